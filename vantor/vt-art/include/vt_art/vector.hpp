// The product's vector art: a few shape kinds in the unit square of a mark
// (0 to 1 on both axes, y downwards), their outlines, and the painting of a
// whole mark into a screen rectangle through the GUI toolkit's draw list.
//
//   const vt_art::vector::Mark mark = vt_art::marks::vtcad();
//   mark.paint(draw_list, {x0, y0, x1, y1}, vt_art::header_frame(n, false, t), 1.0f);
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "vt_splash/art_paint.hpp"
#include "zendral_geom/vec.hpp"

struct ImDrawList;

namespace vt_art {

using zendral_geom::Vec2;
using Rect = vt_splash::Rect;

// The animation of a mark at one moment: per shape how much of its outline
// and of its fill shows (0 to 1), how far the whole has faded in, the turn
// of the header's lattice (radians) and the phase of its sweep (0 to 1).
struct HeaderFrame {
    std::vector<float> stroke;
    std::vector<float> fill;
    float fade = 0.0f;
    float spin = 0.0f;
    float sweep = 0.0f;
};

// The animation at time `x` for a mark of `shape_count` shapes: outlines draw
// on one after another within 1.2 time units, fills ease in after them, all
// complete at 1.75. With reduced motion everything is complete at once.
HeaderFrame header_frame(std::size_t shape_count, bool reduce_motion, double x);

namespace vector {

struct RoundedRect {
    double radius = 0.0;
    double angle = 0.0; // rotation about the centre, radians
    Vec2 min;
    Vec2 max;
};
struct Circle {
    double radius = 0.0;
    Vec2 centre;
};
struct Polygon {
    std::vector<Vec2> points;
};
struct Polyline {
    std::vector<Vec2> points;
};

struct Geometry {
    std::variant<RoundedRect, Circle, Polygon, Polyline> shape;

    // The outline: closed (ending on its first point) for every kind but the
    // polyline, which is given back as it is.
    std::vector<Vec2> points() const;
};

// The points as a closed outline: near-repeats (closer than 1e-7) dropped,
// trailing points that come back to the start dropped, the first point
// appended once.
std::vector<Vec2> close(const std::vector<Vec2>& points);

// Triangles of a closed outline (its closing point is ignored) by ear
// clipping; empty when the outline has fewer than three points or cannot be
// clipped (it crosses itself, or is degenerate).
std::vector<std::array<Vec2, 3>> triangulate(const std::vector<Vec2>& outline);

// The first `progress` (0 to 1) of the outline's length as a path; the last
// point interpolated on the segment where the length runs out.
std::vector<Vec2> partial_path(const std::vector<Vec2>& outline, double progress);

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

struct MarkShape {
    Geometry geometry;
    Rgba colour;
    double stroke_width = 0.0; // fraction of the mark's side
    double opacity = 1.0;
    bool fill = false;
};

struct Mark {
    std::vector<MarkShape> shapes; // later shapes paint over earlier ones

    // Paints the mark into the rectangle as `frame` shows it, at `opacity`.
    // Nothing for an empty rectangle or an opacity that is not positive.
    void paint(ImDrawList& painter, const Rect& rect, const HeaderFrame& frame,
               float opacity) const;
};

} // namespace vector

namespace marks {

// The product mark: a slate tile with two bars and an isometric box with a
// circle on its top face, dimensioned in yellow.
vector::Mark vtcad();

} // namespace marks

} // namespace vt_art
