// Constraint glyphs, the padlock and arrowheads as canvas shapes.
#include "parametric/parametric_glyph.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zendral_ui::parametric {

namespace {

using canvas::FilledRect;
using canvas::Path;
using canvas::Segment;

// Stroke widths are not multiplied by the grid scale, so these lines keep their thickness whatever
// the size of the glyph rectangle.
constexpr float kStroke = 1.4f;

// Grid points of a glyph rectangle: (a, b) on a 16 × 16 grid over it.
struct Grid {
    double x0 = 0.0;
    double y0 = 0.0;
    double sx = 1.0; // width / 16
    double sy = 1.0; // height / 16

    // In a 14 × 14 rectangle one unit is 0.875, so at(8, 8) lies 7 to the right of and 7 below the
    // top-left corner.
    Vec2 at(double a, double b) const { return {x0 + a * sx, y0 + b * sy}; }
    // Radii follow the width alone, so circles stay round in a stretched cell.
    float r(double units) const { return static_cast<float>(units * sx); }
};

void line(Shapes& out, const Grid& g, double a0, double b0, double a1, double b1, float width,
          Color32 c) {
    out.push_back(Segment{g.at(a0, b0), g.at(a1, b1), width, c});
}

void dot(Shapes& out, const Grid& g, double a, double b, double radius, Color32 c) {
    out.push_back(canvas::Circle{g.at(a, b), g.r(radius), 1.0f, c, true});
}

void ring(Shapes& out, const Grid& g, double a, double b, double radius, Color32 c) {
    out.push_back(canvas::Circle{g.at(a, b), g.r(radius), kStroke, c, false});
}

void triangle(Shapes& out, Vec2 p, Vec2 q, Vec2 s, Color32 c) {
    const Vec2 pts[] = {p, q, s};
    fill_convex(out, pts, c);
}

} // namespace

void fill_convex(Shapes& out, std::span<const Vec2> points, Color32 color) {
    // Fewer than three points enclose no area, so nothing is added to the shapes.
    if (points.size() < 3) return;
    canvas::Mesh mesh;
    mesh.vertices.assign(points.begin(), points.end());
    mesh.colors.assign(points.size(), color);
    // Builds a triangle fan around point 0, which covers the outline correctly only if it is
    // convex. Four points give the triangles (0, 1, 2) and (0, 2, 3).
    for (std::uint32_t i = 1; i + 1 < points.size(); ++i) {
        mesh.indices.insert(mesh.indices.end(), {0u, i, i + 1});
    }
    out.push_back(std::move(mesh));
}

// `kind` is matched exactly, including case, so callers must pass the untranslated name. A name
// without a branch here gets a plain ring.
void paint_glyph(Shapes& out, const Rect& r, std::string_view kind, Color32 c) {
    const Grid g{r.min_x, r.min_y, r.width() / 16.0, r.height() / 16.0};
    if (kind == "Fix") {
        // The lock takes a single scale, the horizontal one, so it keeps its proportions in a
        // stretched rectangle.
        lock(out, {r.min_x, r.min_y}, g.sx, c);
    } else if (kind == "Equal") {
        line(out, g, 3, 6, 13, 6, 1.6f, c);
        line(out, g, 3, 10.5, 13, 10.5, 1.6f, c);
    } else if (kind == "Smooth") {
        Path wave{{}, kStroke, c, false};
        // Thirteen points trace one full sine period from x = 2 to x = 14. At i = 3 the sine is 1
        // and y is 3.5, the crest; at i = 9 y is 12.5, the trough.
        for (int i = 0; i <= 12; ++i) {
            wave.points.push_back(g.at(2.0 + i, 8.0 - 4.5 * std::sin(2.0 * std::numbers::pi * i / 12.0)));
        }
        out.push_back(std::move(wave));
    } else if (kind == "Tangent") {
        ring(out, g, 8, 10, 4, c);
        // The ring's top is at y = 10 - 4 = 6, just 0.4 units from this line. At the usual small
        // sizes the two strokes therefore touch.
        line(out, g, 1.5, 5.6, 14.5, 5.6, kStroke, c);
    } else if (kind == "Parallel") {
        line(out, g, 3, 13, 9, 3, kStroke, c);
        line(out, g, 7, 13, 13, 3, kStroke, c);
    } else if (kind == "Vertical") {
        line(out, g, 8, 2, 8, 14, kStroke, c);
        line(out, g, 5, 2, 11, 2, kStroke, c);
        line(out, g, 5, 14, 11, 14, kStroke, c);
    } else if (kind == "Collinear") {
        line(out, g, 2, 13, 14, 3, kStroke, c);
        // The dot centres lie on the line above, which falls by 10 units over 12: at x = 4 it is
        // at 13 - 3.33 / 2, about 11.3. Moving the line means recomputing them.
        dot(out, g, 4, 11.3, 1.6, c);
        dot(out, g, 8, 8, 1.6, c);
        dot(out, g, 12, 4.7, 1.6, c);
    } else if (kind == "Symmetric") {
        line(out, g, 8, 2, 8, 4.4, kStroke, c);
        line(out, g, 8, 6, 8, 8.4, kStroke, c);
        line(out, g, 8, 10, 8, 12.4, kStroke, c);
        triangle(out, g.at(6.5, 4), g.at(6.5, 12), g.at(1.5, 8), c);
        // Mirrors the left triangle about x = 8. The last two corners are swapped so that both
        // triangles keep the same winding.
        triangle(out, g.at(9.5, 4), g.at(14.5, 8), g.at(9.5, 12), c);
    } else if (kind == "Coincident") {
        line(out, g, 2, 13, 8, 8, kStroke, c);
        line(out, g, 8, 8, 14, 12, kStroke, c);
        dot(out, g, 8, 8, 2.4, c);
    } else if (kind == "Horizontal") {
        line(out, g, 2, 8, 14, 8, kStroke, c);
        line(out, g, 2, 5, 2, 11, kStroke, c);
        line(out, g, 14, 5, 14, 11, kStroke, c);
    } else if (kind == "Concentric") {
        ring(out, g, 8, 8, 6, c);
        ring(out, g, 8, 8, 2.6, c);
    } else if (kind == "Perpendicular") {
        line(out, g, 8, 3, 8, 13, kStroke, c);
        line(out, g, 2.5, 13, 13.5, 13, kStroke, c);
    } else {
        out.push_back(canvas::Circle{r.center(), g.r(5), kStroke, c, false});
    }
}

void lock(Shapes& out, Vec2 top_left, double unit, Color32 c) {
    const auto at = [&](double a, double b) {
        return Vec2{top_left.x + a * unit, top_left.y + b * unit};
    };
    out.push_back(FilledRect{at(3.5, 7), at(12.5, 14), c, 1.0f});
    // The stroke grows with the lock but stops shrinking below a unit of 0.8, so it never gets
    // thinner than 1.12.
    Path shackle{{}, static_cast<float>(std::max(unit, 0.8) * 1.4), c, false};
    // Half an ellipse in ten steps, from (11, 7) over the crest at (8, 3) to (5, 7). Both ends
    // rest on the top edge of the body at y = 7.
    for (int i = 0; i <= 10; ++i) {
        const double t = i * std::numbers::pi / 10.0;
        shackle.points.push_back(at(8.0 + 3.0 * std::cos(t), 7.0 - 4.0 * std::sin(t)));
    }
    out.push_back(std::move(shackle));
}

void arrow(Shapes& out, Color32 c, Vec2 tip, Vec2 from) {
    // Single precision, as the painter works in it.
    float dx = static_cast<float>(tip.x - from.x);
    float dy = static_cast<float>(tip.y - from.y);
    const float len = std::sqrt(dx * dx + dy * dy);
    // The floor prevents a division by zero when `tip` and `from` coincide. The direction is then
    // zero and the triangle collapses into a point.
    const float d = std::max(len, 0.001f);
    dx /= d;
    dy /= d;
    // The head has a fixed size, 8 long and 5 wide, however far away `from` is. With tip (10, 0)
    // and from (0, 0) the base is (2, 0) and the rear corners are (2, 2.5) and (2, -2.5).
    const Vec2 base{tip.x - 8.0 * dx, tip.y - 8.0 * dy};
    const Vec2 p{2.5 * -dy, 2.5 * dx};
    triangle(out, tip, base + p, base - p, c);
}

} // namespace zendral_ui::parametric
