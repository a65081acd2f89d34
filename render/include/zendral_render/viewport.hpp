// What a paper-space viewport shows: model space mapped into its rectangle,
// culled, drawn with its frozen layers and colour overrides, pens applied and
// clipped to its rectangle or clip polygon.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "zendral_model/handle.hpp"
#include "zendral_render/clip.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Drawing;
struct Space;
struct Viewport;
} // namespace zendral_model

namespace zendral_render {

// A rectangle, or a clip polygon (which knows its own bounding box).
using ClipRegion = std::variant<Bounds2, const clip::PolyClip*>;

// Appends the viewport's contents to the layout's builder; `rect` bounds the
// clip region.
void contents(Builder& out, const zendral_model::Drawing& drawing, const zendral_model::Viewport& vp,
              const Bounds2& rect, const ClipRegion& region);
namespace detail {
// How many model-space entities `contents` would draw for the viewport: what
// a layout build sizes its list by before drawing its viewports.
std::size_t entities_shown(Builder& out, const zendral_model::Drawing& drawing,
                           const zendral_model::Viewport& vp, const Bounds2& rect);
} // namespace detail

// The clip polygon of a clipped viewport; none for an unclipped one or a
// missing boundary.
std::optional<clip::PolyClip> viewport_clip(const zendral_model::Drawing& drawing, Handle viewport,
                                            const zendral_model::Viewport& vp);
// Appends the source's primitives, clipped to the region.
void append_clipped(Builder& out, const DisplayList& src, const ClipRegion& region);
// The contents of one viewport of a space on their own; empty when it shows
// nothing.
DisplayList viewport_content(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                             Handle viewport, const Bounds2& rect, const Options& options);

} // namespace zendral_render
