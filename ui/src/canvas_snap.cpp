// The object snap marker: one outline per snap kind, so that the kind reads
// at a glance without its label.
#include <cmath>

#include "zendral_engine/snap.hpp"
#include "zendral_ui/canvas.hpp"

namespace zendral_ui::canvas {

namespace snap = zendral_engine::snap;

void snap_marker(Shapes& out, Vec2 at, float size, std::uint32_t kind, Color32 color) {
    if (!at.is_finite() || !std::isfinite(size) || !(size > 0.0f)) return;
    const double h = size / 2.0;
    constexpr float kWidth = 2.0f;
    // Corners from the top left, clockwise on screen (y down).
    const Vec2 tl = at + Vec2{-h, -h}, tr = at + Vec2{h, -h};
    const Vec2 br = at + Vec2{h, h}, bl = at + Vec2{-h, h};
    const auto path = [&](std::vector<Vec2> points, bool closed) {
        out.push_back(Path{std::move(points), kWidth, color, closed});
    };
    const auto segment = [&](Vec2 a, Vec2 b) { out.push_back(Segment{a, b, kWidth, color}); };
    const auto circle = [&](double r) {
        out.push_back(Circle{at, static_cast<float>(r), kWidth, color});
    };
    switch (kind) {
    case snap::kEndpoint:
        path({tl, tr, br, bl}, true);
        break;
    case snap::kMidpoint:
        path({at + Vec2{0, -h}, br, bl}, true);
        break;
    case snap::kCenter:
        circle(h);
        break;
    case snap::kGeometricCenter:
        circle(h * 0.6);
        segment(at + Vec2{-h, 0}, at + Vec2{h, 0});
        segment(at + Vec2{0, -h}, at + Vec2{0, h});
        break;
    case snap::kNode:
        circle(h);
        segment(at + Vec2{-h, -h} * 0.7, at + Vec2{h, h} * 0.7);
        segment(at + Vec2{-h, h} * 0.7, at + Vec2{h, -h} * 0.7);
        break;
    case snap::kQuadrant:
        path({at + Vec2{0, -h}, at + Vec2{h, 0}, at + Vec2{0, h}, at + Vec2{-h, 0}}, true);
        break;
    case snap::kIntersection:
        segment(tl, br);
        segment(bl, tr);
        break;
    case snap::kApparentIntersection:
        path({tl, tr, br, bl}, true);
        segment(tl, br);
        segment(bl, tr);
        break;
    case snap::kInsertion:
        // Two overlapping squares, the upper left one whole.
        path({tl, at + Vec2{h * 0.3, -h}, at + Vec2{h * 0.3, h * 0.3}, at + Vec2{-h, h * 0.3}},
             true);
        path({at + Vec2{h * 0.3, -h * 0.3}, at + Vec2{h, -h * 0.3}, br, at + Vec2{-h * 0.3, h},
              at + Vec2{-h * 0.3, h * 0.3}},
             false);
        break;
    case snap::kPerpendicular:
        // A right angle with its corner mark.
        path({tl, bl, br}, false);
        path({at + Vec2{-h, 0}, at, at + Vec2{0, h}}, false);
        break;
    case snap::kTangent:
        circle(h * 0.75);
        segment(tl, tr);
        break;
    case snap::kNearest:
        // An hourglass.
        path({tl, tr, bl, br}, true);
        break;
    default:
        // A kind without a marker of its own: a cross.
        segment(at + Vec2{-h, 0}, at + Vec2{h, 0});
        segment(at + Vec2{0, -h}, at + Vec2{0, h});
        break;
    }
}

} // namespace zendral_ui::canvas
