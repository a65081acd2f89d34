// Whether an entity lies in a selection window, as the window and crossing
// selections and the inquiry queries decide it.
//
//   Bounds2 window{{0, 0}, {10, 10}};
//   select::in_window(drawing, line, std::nullopt, window, false, tol);  // entirely inside
//   select::in_window(drawing, line, std::nullopt, window, true, tol);   // or crossing an edge
#pragma once

#include <optional>

#include "zendral_doc/drawing.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_engine::select {

// Without crossing: the entity's bounds (given, or measured when absent) lie
// within the window, edges included; rays and construction lines never do.
// With crossing: also when an outline of the entity, made at `tolerance`,
// has a point in the window or meets one of its edges, or the window lies
// inside a text, multiline text or block reference, or inside the fill of a
// 2D solid or trace. Entities with empty bounds (other than rays and
// construction lines) are never in a window.
//
// Block references, dimensions and multileaders are outlined by their bounds
// rectangle, and hatches by their boundary.
bool in_window(const zendral_doc::Drawing& drawing, const zendral_doc::Entity& entity,
               std::optional<zendral_geom::Bounds2> bounds, const zendral_geom::Bounds2& window,
               bool crossing, double tolerance);

} // namespace zendral_engine::select
