// Laying a linetype's dash pattern along a line of points.
//
//   Linetype lt = Linetype::simple("DASHED", "", {0.5, -0.25});
//   auto pieces = linetype::apply({{0, 0}, {2, 0}}, lt, 1.0, 0.0);
//   // pieces == {{(0,0),(0.5,0)}, {(0.75,0),(1.25,0)}, {(1.5,0),(2,0)}}
//
// A piece of one point is a dot; a piece of two or more points is a dash,
// drawn as an open polyline. The pattern always starts afresh at the first
// point. Nothing here fails: whatever cannot or need not be dashed comes back
// continuous.
#pragma once

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "zendral_model/styles.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_render::linetype {

// A pattern that repeats more often than this along one line is drawn solid.
inline constexpr double kMaxRepeats = 50000.0;
// Element changes after which the walk gives up and draws the line solid.
inline constexpr long kMaxSteps = 2000000;

// Cuts the points into dashes and dots. `scale` that is not finite and
// positive counts as 1. `min_pattern` is a length in the points' own
// coordinates below which a whole pattern is not worth drawing (the display
// resolution over the block transformation's scale; 0 in file output).
// The continuous fall-back is the whole point list as a single piece.
std::vector<std::vector<zendral_geom::Vec2>> apply(const std::vector<zendral_geom::Vec2>& points,
                                                   const zendral_model::Linetype& lt, double scale,
                                                   double min_pattern);

// The pen-down stretches (start, end) of distance along a path of the given
// length; a dot is a stretch with start == end. None tells the caller to draw
// the whole path continuous; an empty list (a pattern of gaps only) draws
// nothing.
std::optional<std::vector<std::pair<double, double>>>
ranges(double length, const zendral_model::Linetype& lt, double scale, double min_pattern);

// Puts a copy of a linetype text in place: turns a position by `theta`
// radians about the origin, then moves it by `at`. A glyph's matrix columns
// follow as map(origin + column) − map(origin).
struct RunTransform {
    double c = 1.0; // cos theta
    double n = 0.0; // sin theta
    zendral_geom::Vec2 at;

    static RunTransform make(double theta, zendral_geom::Vec2 at) {
        return {std::cos(theta), std::sin(theta), at};
    }
    zendral_geom::Vec2 operator()(zendral_geom::Vec2 p) const {
        return {c * p.x - n * p.y + at.x, n * p.x + c * p.y + at.y};
    }
};

} // namespace zendral_render::linetype
