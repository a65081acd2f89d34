// Helpers shared by the geometry tests.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_geom::test {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline void expect_near(Vec2 a, Vec2 b, double tol = 1e-12, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// Fit options with only the knot parametrisation set.
inline FitOptions with_knots(KnotParam k) {
    FitOptions o;
    o.knots = k;
    return o;
}

// A spline record as given, without any checks.
inline Spline make_spline(std::size_t degree, std::vector<double> knots, std::vector<Vec2> control,
                          std::vector<double> weights = {}) {
    Spline s;
    s.degree = degree;
    s.knots = std::move(knots);
    s.control = std::move(control);
    s.weights = std::move(weights);
    return s;
}

// Points as exact text, so that a failing comparison reads as coordinates.
inline std::string points_text(const std::vector<Vec2>& points) {
    std::string out;
    char buf[64];
    for (const Vec2& p : points) {
        std::snprintf(buf, sizeof buf, "(%.17g, %.17g) ", p.x, p.y);
        out += buf;
    }
    return out;
}

inline std::string points_text(const std::optional<std::vector<Vec2>>& points) {
    return points ? points_text(*points) : "absent";
}

} // namespace zendral_geom::test
