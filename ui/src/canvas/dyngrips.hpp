// Dynamic-block grips on the canvas: the parameter grips of the selected
// references of dynamic blocks, shown next to the ordinary grips as small
// filled figures (a triangle along a linear parameter, a square at a point,
// a downward triangle for a list of values).
//
// A click on a drag grip starts the engine's grip drag; a click on a list
// grip opens a small menu of its values at the grip, and a chosen value is
// set on the reference with `blocks.reference.set`.
//
//   if (auto hit = dyngrips::at(state, session, view, pointer))
//       dyngrips::click(state, session, *hit);
//   ...
//   dyngrips::draw(state, session, shapes, view, view.rect, hover, tokens);
//   dyngrips::menu(app, view);   // once a frame, after the pointer
//
// Sizes are multiples of the session's `gripsize`; every grip is hit within
// its figure's box grown by 3 points. The state (`Cache`, the active grip,
// the open menu) lives in the canvas state.
#pragma once

#include <optional>
#include <vector>

#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/canvas/dyngrips_state.hpp"

namespace zendral_ui {

struct CadApp;

namespace dyngrips {

using canvas::CanvasState;
using canvas::Rect;
using canvas::Shapes;
using canvas::ViewMap;
using zendral_geom::Vec2;

// References looked at per collection, at most.
inline constexpr std::size_t kMaxReferences = 200;
// How far outside its figure's box a grip still counts as under the pointer.
inline constexpr double kHitMargin = 3.0;

// The grips of the selected references on unlocked layers (the first 200
// such references), in selection order; collected anew only when the
// drawing, its revision or the selection changed. Empty, and nothing
// cached, without a drawing.
GripList of_selection(CanvasState& state, const zendral_engine::Session& session);

// The closed figure of a grip around its screen point, for the size unit
// `size` (points): 3 points for linear and list grips, 4 for point grips.
std::vector<Vec2> outline(const ViewMap& view, const DynGrip& grip, float size);

// The first grip whose grown figure box holds the pointer (edges included);
// none without a pointer, or while grips are not shown.
std::optional<Hit> at(CanvasState& state, const zendral_engine::Session& session,
                      const ViewMap& view, std::optional<Vec2> pointer);

// Paints every grip whose screen point lies in `clip`: the active grip hot,
// those under `hover` lit, the others at rest, each outlined.
void draw(CanvasState& state, const zendral_engine::Session& session, Shapes& out,
          const ViewMap& view, const Rect& clip, std::optional<Vec2> hover,
          const theme::Tokens& tokens);

// Acts on a grip `at` found: a list grip opens its menu; a drag grip drops
// the hot grips and starts its drag, an error being echoed.
void click(CanvasState& state, zendral_engine::Session& session, const Hit& hit);

// Shows the open list menu and acts on it: a chosen value is set on the
// reference; a press elsewhere (not the one that opened it) or Escape
// closes it.
void menu(CadApp& app, const ViewMap& view);

} // namespace dyngrips
} // namespace zendral_ui
