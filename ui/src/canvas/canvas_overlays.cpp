// The small figures the canvas paints over the drawing while the user works:
// the grips of the selection, the window-selection rubber band, the object
// snap marker with its tooltip, and the drawn cursor.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "zendral_color/color.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"

namespace zendral_ui::canvas {

namespace {

using zendral_engine::Session;

// Grips are looked up for this many selected entities at most.
constexpr std::size_t kMaxGripEntities = 200;
// The pointer lights a grip this far outside its square.
constexpr double kGripHoverMargin = 2.0;
constexpr Color32 kGripHover{255, 127, 159, 255};
constexpr Color32 kGripOutline{16, 48, 128, 255};
constexpr double kCrossingDash = 5.0;
constexpr double kCrossingGap = 3.0;
constexpr float kTooltipSize = 11.5f;
constexpr Color32 kTooltipFill{255, 255, 225, 255};
constexpr Color32 kTooltipInk{0, 0, 0, 255};
// Lower bound of a crosshair arm; it also replaces an arm length that is not finite.
constexpr double kMinArm = 12.0;
// 1 as a 32-bit float rounds it, so that a pickbox of 2/3 still counts.
constexpr double kMinPickbox = 0.9999999701976776;

// `request_prompt` may be unset, so it is tested before the call; unset counts as not waiting.
bool lisp_waits(const Session& session) {
    return session.lisp.request_prompt && session.lisp.request_prompt(session);
}

bool grip_runs(const Session& session) {
    return session.running && session.running->name == "grip";
}

// Dashes along a closed screen outline, the pattern running on round corners.
void dashed_outline(Shapes& out, const std::vector<Vec2>& pts, Color32 color) {
    // `on` and `left` live outside the edge loop, which is what carries a half-finished dash or
    // gap over a corner.
    bool on = true;
    double left = kCrossingDash; // of the current dash or gap
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Vec2 a = pts[i], b = pts[i + 1];
        const double len = (b - a).len();
        // The direction below divides by the length, so a zero-length edge is skipped; the pattern
        // then resumes unchanged on the next edge.
        if (!std::isfinite(len) || len <= 0.0) continue;
        const Vec2 dir = (b - a) / len;
        double at = 0.0;
        while (at < len) {
            // Each step ends at whichever comes first, the end of the dash or gap or the end of
            // the edge. A first edge 12 long gives a dash 0 to 5, a gap 5 to 8 and a dash 8 to 12,
            // and the remaining 1 of that dash opens the next edge.
            const double step = std::min(left, len - at);
            if (on) out.push_back(Segment{a + dir * at, a + dir * (at + step), 1.0f, color});
            at += step;
            left -= step;
            if (left <= 0.0) {
                on = !on;
                left = on ? kCrossingDash : kCrossingGap;
            }
        }
    }
}

} // namespace

// Works by comparing with the previous call through `state.grip_ran`, so it has to be called
// regularly to notice the end of a grip command. Hot grips survive while nothing runs, which lets
// them be picked before the command starts.
void keep_hot_grips(CanvasState& state, const Session& session) {
    const bool grip = grip_runs(session);
    // True just for the first call after the grip command stopped, since `grip_ran` is overwritten
    // below.
    const bool ended = state.grip_ran && !grip;
    const bool other = session.running && !grip;
    if (ended || other || lisp_waits(session) || session.selection_empty()) {
        state.hot_grips.clear();
    }
    if (!grip) state.active_dyn_grip.reset();
    // Stored last: `ended` above needs the value from the previous call.
    state.grip_ran = grip;
}

// A running grip command keeps the grips visible even if LISP waits for input; any other command,
// or a LISP prompt alone, hides them.
bool grips_shown(const Session& session) {
    if (!grip_runs(session) && (session.running || lisp_waits(session))) return false;
    const zendral_engine::Settings& set = session.settings;
    // The document check has to come before `docs` is indexed with `current`.
    if (set.grips == 0 || !session.has_document()) return false;
    const std::size_t selected = session.docs[session.current].selection.size();
    // A limit of 0 means no limit. With a limit of 100, 100 selected entities still show grips and
    // 101 show none at all.
    return set.gripobjlimit == 0 || selected <= set.gripobjlimit;
}

void draw_grips(Shapes& out, const Session& session, const ViewMap& view,
                std::span<const GripRef> hot, std::optional<Vec2> pointer,
                const theme::Tokens& tokens) {
    if (!grips_shown(session)) return;
    const zendral_engine::DocState& doc = session.docs[session.current];
    if (!doc.drawing) return;
    const zendral_model::Drawing& drawing = *doc.drawing;
    // Half the side of the square: a `gripsize` of 5 draws 10 by 10 and lights up within 7 of the
    // centre on each axis.
    const double g = session.settings.gripsize;
    // Beyond the cap the selection order decides: of 300 selected entities, the first 200 get
    // grips.
    const std::size_t n = std::min(doc.selection.size(), kMaxGripEntities);
    for (std::size_t i = 0; i < n; ++i) {
        const Handle handle = doc.selection[i];
        const zendral_model::EntityPtr* e = drawing.entity(handle);
        // A selected handle may have no entity in the drawing; it is passed over and the rest
        // still get their grips.
        if (e == nullptr) continue;
        const std::vector<Vec2> grips = zendral_model::drawn_grips(**e);
        for (std::size_t k = 0; k < grips.size(); ++k) {
            const Vec2 q = view.to_screen(grips[k]);
            // The test is on the centre, so a square near the border may reach past the view
            // rectangle.
            if (!q.is_finite() || !view.rect.contains(q)) continue;
            Color32 fill = tokens.grip;
            // A grip is identified by its entity and its index in `drawn_grips`, so hot references
            // hold as long as that order does. Hot is tested first and wins over hover.
            if (std::find(hot.begin(), hot.end(), GripRef{handle, k}) != hot.end()) {
                fill = tokens.grip_hot;
            } else if (pointer && std::abs(pointer->x - q.x) <= g + kGripHoverMargin &&
                       std::abs(pointer->y - q.y) <= g + kGripHoverMargin) {
                fill = kGripHover;
            }
            const Vec2 lo = q - Vec2{g, g}, hi = q + Vec2{g, g};
            out.push_back(FilledRect{lo, hi, fill});
            out.push_back(Path{{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}, 1.0f, kGripOutline, true});
        }
    }
}

// Scales the colour channels by the opacity as well as setting alpha, so the result is
// premultiplied. At opacity 25 a channel of 200 becomes 50 and alpha becomes 64; opacities above
// 100 count as 100.
Color32 selection_area_fill(std::uint8_t palette_index, std::uint8_t opacity) {
    const zendral_color::Rgb c = zendral_color::palette()[palette_index];
    const double o = std::min<double>(opacity, 100.0) / 100.0;
    const auto byte = [](double v) {
        // The callers add 0.5 to round, which takes a full channel to 255.5; the clamp brings it
        // back into range before the narrowing cast.
        return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    };
    return Color32{byte(c.r * o + 0.5), byte(c.g * o + 0.5), byte(c.b * o + 0.5),
                   byte(o * 255.0 + 0.5)};
}

void draw_window_band(Shapes& out, const Session& session, const ViewMap& view, Vec2 pointer,
                      const theme::Tokens& tokens) {
    if (!session.window_corner) return;
    const Vec2 first = session.window_corner->first;
    const Vec2 under = view.to_world(pointer);
    // The first corner is kept in world coordinates and mapped anew on each call, so it stays on
    // its place in the drawing when the view pans or zooms.
    const Vec2 a = view.to_screen(first);
    const Vec2 b = view.to_screen(under);
    if (!a.is_finite() || !b.is_finite()) return;
    // The drag direction picks the mode: pointer left of the first corner is a crossing selection,
    // right of it or at the same x a window selection.
    const bool crossing = first.x > under.x;
    const zendral_engine::Settings& set = session.settings;
    const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    if (set.selectionarea) {
        out.push_back(FilledRect{
            lo, hi,
            selection_area_fill(crossing ? set.crossingareacolor : set.windowareacolor,
                                set.selectionareaopacity)});
    }
    // The first corner is repeated because `dashed_outline` strokes just the edges between listed
    // points. The solid branch drops the repeat, as its path is closed by flag.
    const std::vector<Vec2> corners{a, {b.x, a.y}, b, {a.x, b.y}, a};
    if (crossing) {
        dashed_outline(out, corners, tokens.select_box_dashed);
    } else {
        out.push_back(Path{{corners.begin(), corners.end() - 1}, 1.0f, tokens.select_box, true});
    }
}

// `size` is the full extent of the figure, centred on `at`. `kind` is compared as a whole value,
// so a combination of kinds matches none of the cases.
void snap_marker(Shapes& out, Vec2 at, float size, std::uint32_t kind, Color32 color) {
    namespace snap = zendral_engine::snap;
    if (!at.is_finite() || !std::isfinite(size) || !(size > 0.0f)) return;
    const double r = size / 2.0;
    const double x = at.x, y = at.y;
    constexpr float kWidth = 2.0f;
    const auto path = [&](std::vector<Vec2> points, bool closed) {
        out.push_back(Path{std::move(points), kWidth, color, closed});
    };
    const auto segment = [&](Vec2 a, Vec2 b) { out.push_back(Segment{a, b, kWidth, color}); };
    const auto circle = [&](double radius) {
        out.push_back(Circle{at, static_cast<float>(radius), kWidth, color});
    };
    const auto diagonals = [&] {
        segment({x - r, y - r}, {x + r, y + r});
        segment({x - r, y + r}, {x + r, y - r});
    };
    const auto square = [&] { path({{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}}, true); };
    switch (kind) {
    case snap::kEndpoint:
        square();
        break;
    case snap::kMidpoint:
        // Screen y runs down, so the apex is on top. With size 10 it lies 5 above the point and
        // the base 4 below.
        path({{x, y - r}, {x + r, y + 0.8 * r}, {x - r, y + 0.8 * r}}, true);
        break;
    case snap::kCenter:
    case snap::kGeometricCenter:
        circle(r);
        break;
    case snap::kNode:
        circle(r);
        diagonals();
        break;
    case snap::kQuadrant:
        path({{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}}, true);
        break;
    case snap::kIntersection:
        diagonals();
        break;
    case snap::kApparentIntersection:
        diagonals();
        square();
        break;
    case snap::kInsertion:
        path({{x - r, y - r}, {x, y - r}, {x, y}, {x + r, y}, {x + r, y + r}, {x - r, y + r},
              {x - r, y - r}},
             false);
        break;
    case snap::kPerpendicular:
        path({{x - r, y - r}, {x - r, y + r}, {x + r, y + r}}, false);
        path({{x - r, y}, {x, y}, {x, y + r}}, false);
        break;
    case snap::kTangent:
        // The smaller circle leaves a gap under the tangent line: with size 10 the line is 5 above
        // the centre and the circle's top 4 above.
        circle(0.8 * r);
        segment({x - r, y - r}, {x + r, y - r});
        break;
    default:
        // No kind, several kinds at once, or a kind without a figure of its
        // own (nearest among them): an hourglass.
        path({{x - r, y - r}, {x + r, y - r}, {x - r, y + r}, {x + r, y + r}, {x - r, y - r}}, false);
        break;
    }
}

void draw_snap(Shapes& out, const zendral_engine::SnapHit& hit, const ViewMap& view, float size,
               const theme::Tokens& tokens, const TextMeasure& measure) {
    const Vec2 at = view.to_screen(hit.point);
    if (!at.is_finite()) return;
    // The marker is drawn before the name is looked at, so a nameless hit still gets its figure,
    // without a tooltip.
    snap_marker(out, at, size, hit.kind, tokens.tracking_point);
    if (hit.name.empty()) return;
    const std::string text(hit.name);
    // Without a measure function the extent is zero and the box shrinks to its padding of 6 by 2;
    // the text is drawn all the same.
    const Vec2 extent = measure ? measure(text, kTooltipSize) : Vec2{0.0, 0.0};
    const Vec2 corner = at + Vec2{10, 10};
    out.push_back(FilledRect{corner, corner + extent + Vec2{6, 2}, kTooltipFill, 2.0f});
    out.push_back(Text{corner + Vec2{3, 1}, kTooltipSize, kTooltipInk, text});
}

void draw_cursor(Shapes& out, const Session& session, const ViewMap& view, Vec2 pointer,
                 const theme::Tokens& tokens) {
    if (!pointer.is_finite()) return;
    const zendral_engine::Settings& set = session.settings;
    const Color32 ink = tokens.canvas_ink;
    // `cursorsize` is a percentage of the view height, per arm: 5 in a view 800 high gives 40,
    // while 1 gives 8 and is raised to 12.
    double arm = set.cursorsize * view.rect.height() / 100.0;
    // The finite test is needed besides the comparison, because NaN compares false with the
    // minimum.
    if (!std::isfinite(arm) || arm < kMinArm) arm = kMinArm;
    // Half the side of the pickbox: a setting of 3 gives 4.5, a square 9 wide.
    const double q = 1.5 * set.pickbox;
    const bool pickbox = session.previews_selection() && std::isfinite(q) && q >= kMinPickbox;
    // The arms start at the edge of the pickbox to leave its inside free; with a gap of 0 they
    // meet at the pointer.
    const double gap = pickbox ? q : 0.0;
    const auto arms = [&](Vec2 d) {
        out.push_back(Segment{pointer - d * arm, pointer - d * gap, 1.0f, ink});
        out.push_back(Segment{pointer + d * gap, pointer + d * arm, 1.0f, ink});
    };
    if (!set.isodraft) {
        arms({1.0, 0.0});
        arms({0.0, 1.0});
    } else {
        // The two axes of the current isometric plane, in degrees on the
        // screen (y down, so the sine turns over).
        const auto [first, second] = [&]() -> std::pair<double, double> {
            switch (set.isoplane) {
            case zendral_engine::IsoPlane::Top:
                return {30.0, 150.0};
            case zendral_engine::IsoPlane::Right:
                return {30.0, 90.0};
            case zendral_engine::IsoPlane::Left:
            default:
                return {90.0, 150.0};
            }
        }();
        for (const double deg : {first, second}) {
            const double a = deg * std::numbers::pi / 180.0;
            // `arms` draws both ways from the pointer, so one angle covers a whole axis: 30
            // degrees gives about (0.87, -0.5), up to the right, and its opposite.
            arms({std::cos(a), -std::sin(a)});
        }
    }
    if (pickbox) {
        const Vec2 lo = pointer - Vec2{q, q}, hi = pointer + Vec2{q, q};
        out.push_back(Path{{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}, 1.0f, ink, true});
    }
}

} // namespace zendral_ui::canvas
