// Closeness checks shared by the engine's tests: a point or a number within a
// tolerance of the one expected, reported with both values when it is not.
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "zendral_geom/vec.hpp"

namespace zendral_engine::test {

inline ::testing::AssertionResult near(double got, double want, double tol = 1e-9) {
    if (std::abs(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not " << want << " within " << tol;
}

inline ::testing::AssertionResult near(zendral_geom::Vec2 got, zendral_geom::Vec2 want,
                                       double tol = 1e-9) {
    if (std::abs(got.x - want.x) <= tol && std::abs(got.y - want.y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") is not (" << want.x
                                         << ", " << want.y << ") within " << tol;
}

} // namespace zendral_engine::test
