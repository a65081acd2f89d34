// The two ways a run of entities is drawn into a builder: one after another
// on the calling thread, or in chunks of kChunk by parallel workers whose
// lists are merged in chunk order. Both give the same list as long as the
// block-expansion budget is not exhausted; the space and viewport builds pick
// one, and tests compare them.
#pragma once

#include <functional>
#include <optional>
#include <span>

#include "zendral_render/display_list.hpp"
#include "zendral_render/plotstyle.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
struct Space;
} // namespace zendral_model

namespace zendral_render::detail {

// The styler of the plot-style table a build of the space applies, if any.
std::optional<plotstyle::Styler> styler_for(const zendral_model::Drawing& drawing,
                                            const zendral_model::Space& space, const Options& options,
                                            bool plotting);

// Which entities of the run are drawn; null draws all.
using Take = std::function<bool(const zendral_model::Entity&)>;

// Draws the entities in order into `b`, each in `shared` (copied) when given,
// else in a fresh top-level context tagged with its handle.
void draw_in_order(Builder& b, const zendral_model::Drawing& drawing,
                   std::span<const zendral_model::Entity* const> entities, const Ctx* shared,
                   const Take& take);

// Draws the entities in chunks of kChunk, one worker builder per chunk (the
// options of `b`, no plot styles, not plotting, one block-expansion counter
// shared by the workers of this call), and appends the chunk lists to `b`'s
// list in chunk order.
void draw_in_chunks(Builder& b, const zendral_model::Drawing& drawing,
                    std::span<const zendral_model::Entity* const> entities, const Ctx* shared,
                    const Take& take);

// Moves the glyph records of a viewport's list `from` that name one of its
// primitives to the layout list `to`, to be re-linked once clipped: the
// record's position in `to` plus one goes into the upper half of its
// primitive's handle and the record's `prim` becomes PlotText::kRelink.
// Records with a sentinel `prim` are dropped; `from` keeps no records.
void take_glyphs(DisplayList& from, DisplayList& to);

// Finishes the primitives a viewport appended to a plotted layout list (those
// from the length of `layers` on): each pushes the layer index held in the
// lower half of its handle, re-links the glyph record named by the upper half
// when its triangles came through the clip unchanged (else marks it
// PlotText::kCut), and gets handle 0. Records from `texts_before` on that
// found no primitive are marked PlotText::kCut.
void finish_plotted(DisplayList& list, std::size_t texts_before);

} // namespace zendral_render::detail
