// The two ways a run of entities is drawn into a builder: one after another
// on the calling thread, or in chunks of kChunk by parallel workers whose
// lists are merged in chunk order. Both give the same list as long as the
// block-expansion budget is not exhausted; the space and viewport builds pick
// one, and tests compare them.
#pragma once

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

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

// Asks for huge pages behind a large merged array. The merge writes every
// byte of the final list once, and a list of a million entities is a few
// hundred megabytes: faulting that in 4 KiB pages costs more than drawing
// it (on virtual machines especially). Only a hint; nothing depends on it.
template <class T>
inline void prefer_huge_pages([[maybe_unused]] const std::vector<T>& v) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kMin = std::size_t{32} << 20;
    const std::size_t bytes = v.capacity() * sizeof(T);
    if (bytes < kMin) return;
    const auto start = reinterpret_cast<std::uintptr_t>(v.data());
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kPage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// Which entities of the run are drawn; null draws all.
using Take = std::function<bool(const zendral_model::Entity&)>;

// Draws the entities in order into `b`, each in `shared` (copied) when given,
// else in a fresh top-level context tagged with its handle.
void draw_in_order(Builder& b, const zendral_model::Drawing& drawing,
                   std::span<const zendral_model::Entity* const> entities, const Ctx* shared,
                   const Take& take);

// Draws the entities in chunks of `per_chunk`, one worker builder per chunk
// (the options of `b`, no plot styles, not plotting, one block-expansion
// counter shared by the workers of this call), and appends the chunk lists
// to `b`'s list in chunk order.
void draw_in_chunks(Builder& b, const zendral_model::Drawing& drawing,
                    std::span<const zendral_model::Entity* const> entities, const Ctx* shared,
                    const Take& take, std::size_t per_chunk);

// About what drawing the entity costs, in lines: a text or a dimension is
// shaped and stroked letter by letter, a hatch or a block reference drawn
// out, at a hundred times a line's cost and more.
std::size_t draw_weight(const zendral_model::Entity& e);

// Draws the entities as draw_in_chunks does (no shared context, all of
// them), a group of chunks at a time, handing each group's chunk lists to
// `take` in order and dropping them when it returns: the lists of all the
// groups joined are draw_in_chunks' list, and no more than a group's is held.
void draw_in_pieces(Builder& b, const zendral_model::Drawing& drawing,
                    std::span<const zendral_model::Entity* const> entities,
                    const std::function<void(std::span<const DisplayList* const>)>& take);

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
