// Helices.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zendral_model/entity/common.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_model {

enum class HelixConstrain : std::uint8_t { turnHeight, turns, height };

struct Helix {
    Vec3 center;
    double baseRadius = 1.0;
    double topRadius = 1.0;
    double height = 1.0;
    double turns = 3.0;
    double startAngle = 0.0;
    bool ccw = true;
    HelixConstrain constrain = HelixConstrain::turnHeight;

    // The helix with every value in a safe range: non-finite values replaced,
    // radii made non-negative, magnitudes at most 1e12, turns in [0.001, 500].
    Helix sanitized() const;

    // Points on the spiral at equal steps of turn: 8 intervals per turn, at
    // least 4 and at most 4000 in all, both ends included.
    std::vector<Vec3> fit_points() const;

    // The curve of the helix: a plan spline through the plan fit points and
    // one height per control point of it. Safe to call from several threads.
    std::pair<zendral_geom::Spline, std::vector<double>> spline3() const;

    friend bool operator==(const Helix&, const Helix&) = default;
};

} // namespace zendral_model
