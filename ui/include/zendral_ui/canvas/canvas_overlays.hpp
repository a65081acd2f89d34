// The drafting feedback the canvas paints over the drawing: the grid and the
// coordinate axes, the grips of the selection, the window-selection rubber
// band, the tracking paths with their label, the object-snap marker with its
// tooltip, and the drawn cursor (crosshair and pickbox).
//
// Each painter appends toolkit shapes in screen points, so the geometry is
// testable without a window:
//
//   Shapes out;
//   canvas::draw_grid(out, session, view, theme::Tokens::get());
//   canvas::draw_cursor(out, session, view, pointer, tokens);
//
// Texts are measured through a `TextMeasure`; the canvas hands in the
// toolkit's font, tests a fixed advance per character.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_engine/snap/snap_tracking.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas {

// The width and height of a text laid out at a size, in points.
using TextMeasure = std::function<Vec2(std::string_view text, float size)>;

// --- Grid and axes ---

// The rectangular or isometric grid (while `gridmode` is on), thinned by
// factors of 5 until its lines lie at least 8 points apart, and always the
// two coordinate axes where they are in view.
void draw_grid(Shapes& out, const zendral_engine::Session& session, const ViewMap& view,
               const theme::Tokens& tokens);

// The rectangular grid alone: lines `spacing` apart (before thinning), every
// `major`-th one major (0 counts as 1). Nothing when a direction would need
// more than 2000 lines.
void draw_rect_grid(Shapes& out, const ViewMap& view, double spacing, std::uint32_t major,
                    const theme::Tokens& tokens);

// The isometric grid of the spacing about the grid frame (base, angle).
void draw_iso_grid(Shapes& out, const ViewMap& view, double spacing, std::uint32_t major,
                   Vec2 base, double angle, const theme::Tokens& tokens);

// The lines y = 0 and x = 0 across the view where they are in it.
void draw_axes(Shapes& out, const ViewMap& view, const theme::Tokens& tokens);

// --- Tracking ---

// The 97 world points of a tracking circle (centre, radius) about the
// tracked point: at most `reach` along the circle to either side, never more
// than the whole circle.
std::vector<Vec2> circle_arc(Vec2 centre, double radius, Vec2 point, double reach);
// The same for an ellipse (centre, major-axis vector, minor-to-major ratio).
std::vector<Vec2> ellipse_arc(Vec2 centre, Vec2 major, double ratio, Vec2 point, double reach);

// The world points a tracking path is drawn through: a line or ray from
// `reach` behind the tracked point (a ray from its origin when that is
// nearer) to `reach` ahead; an arc of a circle or ellipse as above.
std::vector<Vec2> track_path_points(const zendral_engine::snap::tracking::PathShape& shape,
                                    Vec2 point, double reach);

// Dots of radius 1 every 6 points along a screen polyline, the first on its
// first point.
void dotted_path(Shapes& out, std::span<const Vec2> points, Color32 color, const Rect& clip);

// "Polar: 12.5000 < 45°": a path's name, the distance of the point from the
// path's anchor and the direction from the anchor in whole degrees.
std::string tracking_label(const zendral_engine::snap::tracking::Path& path, Vec2 point);

// Markers at the acquired points, then, with a track, its paths up to four
// view heights from the tracked point as dotted lines and arcs, the
// intersection cross and the label box.
void draw_tracking(Shapes& out, const ViewMap& view,
                   std::span<const zendral_engine::snap::tracking::Acquired> acquired,
                   const std::optional<zendral_engine::snap::tracking::Track>& track,
                   const theme::Tokens& tokens, const TextMeasure& measure);

// --- Grips ---

// Forgets the hot grips when grip editing is not under way: another command
// runs, a Lisp request waits, the grip command has just ended, or nothing is
// selected. Call once a frame; it remembers whether grip editing ran, and
// forgets the active dynamic grip whenever grip editing does not run.
void keep_hot_grips(CanvasState& state, const zendral_engine::Session& session);

// Whether the selection's grips are shown: no command (or grip editing)
// runs, `grips` is on and the selection is within `gripobjlimit`.
bool grips_shown(const zendral_engine::Session& session);

// The grips of the first 200 selected entities that lie in the view: squares
// of half-side `gripsize`, hot, under the pointer or at rest.
void draw_grips(Shapes& out, const zendral_engine::Session& session, const ViewMap& view,
                std::span<const GripRef> hot, std::optional<Vec2> pointer,
                const theme::Tokens& tokens);

// --- Window selection ---

// The fill of a selection area: a palette colour premultiplied by the
// opacity in percent (above 100 counts as 100).
Color32 selection_area_fill(std::uint8_t palette_index, std::uint8_t opacity);

// The rubber band from the session's first window corner to the pointer: a
// window (solid outline) or, dragged to the left, a crossing (dashed).
void draw_window_band(Shapes& out, const zendral_engine::Session& session, const ViewMap& view,
                      Vec2 pointer, const theme::Tokens& tokens);

// --- Object snap ---

// The marker of a snap kind, `size` points across, stroked around the screen
// point `at`; a kind of no bit or of several bits gets the generic hourglass.
void snap_marker(Shapes& out, Vec2 at, float size, std::uint32_t kind, Color32 color);

// The marker at the hit's screen position and the tooltip box with its name.
void draw_snap(Shapes& out, const zendral_engine::SnapHit& hit, const ViewMap& view, float size,
               const theme::Tokens& tokens, const TextMeasure& measure);

// --- Cursor ---

// The drawn crosshair at the pointer (on the axes of the isometric plane
// while isometric drafting is on), with the pickbox and its gap while the
// session previews a selection.
void draw_cursor(Shapes& out, const zendral_engine::Session& session, const ViewMap& view,
                 Vec2 pointer, const theme::Tokens& tokens);

} // namespace zendral_ui::canvas
