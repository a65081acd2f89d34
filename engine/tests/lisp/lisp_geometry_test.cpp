/*
 * Checks POLAR, DISTANCE, ANGLE and INTERS by evaluating one call per case and comparing the
 * printed result. The tables cover which arguments count as points, the order in which errors are
 * found, when z takes part, and results at the edge of a range or tolerance.
 */
#include <gtest/gtest.h>
#include <span>

#include "lisp_eval_fixture.hpp"
#include "zendral_engine/lisp/env.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::eval_text;

// Gives each case a fresh environment, so no case can lean on a variable set by another. A span
// lets tables of different lengths share the loop.
void geometry_cases(std::span<const Case> cases) {
    for (const Case& c : cases) {
        Env env = Env::fresh();
        EXPECT_EQ(eval_text(env, c.program), c.expected) << c.program;
    }
}

TEST(LispGeometry, PointArgumentsAreListsOfTwoOrThreeNumbers) {
    // The error shows the whole argument, not the element at fault. With several bad points the
    // leftmost is reported: A before B, and Y before X.
    const Case cases[] = {
        {"(polar '(1 2 3 4) 0 1)", "error: bad argument type: 2D/3D point: (1 2 3 4)"},
        {"(polar '(1) 0 1)", "error: bad argument type: 2D/3D point: (1)"},
        {"(polar nil 0 1)", "error: bad argument type: 2D/3D point: nil"},
        {"(polar 5 0 1)", "error: bad argument type: 2D/3D point: 5"},
        {"(polar '(1 \"a\") 0 1)", "error: bad argument type: 2D/3D point: (1 \"a\")"},
        {"(polar '(1 2 . 3) 0 1)", "error: bad argument type: 2D/3D point: (1 2 . 3)"},
        {"(distance 'a 'b)", "error: bad argument type: 2D/3D point: A"},
        {"(distance '(0 0) 'b)", "error: bad argument type: 2D/3D point: B"},
        {"(angle '(0 0) '(1 (2)))", "error: bad argument type: 2D/3D point: (1 (2))"},
        {"(inters '(0 0) '(2 2) '(0 2) 'x)", "error: bad argument type: 2D/3D point: X"},
        {"(inters '(0 0) '(2 2) 'y 'x)", "error: bad argument type: 2D/3D point: Y"},
        // The count is tested before any argument.
        {"(polar 'a)", "error: too few arguments"},
        {"(polar '(0 0) 0 1 2)", "error: too many arguments"},
        {"(distance '(0 0))", "error: too few arguments"},
        {"(distance 'a 'b 'c)", "error: too many arguments"},
        {"(angle)", "error: too few arguments"},
        {"(angle '(0 0) '(1 1) '(2 2))", "error: too many arguments"},
        {"(inters '(0 0) '(1 1) '(0 1))", "error: too few arguments"},
        {"(inters '(0 0) '(2 2) '(0 2) '(2 0) nil 1)", "error: too many arguments"},
    };
    geometry_cases(cases);
}

TEST(LispGeometry, Polar) {
    // Integers come back as reals, and z is passed through when the point has one, even if it is
    // 0. Tiny remainders are not rounded away: the cosine of half pi is about 6.12e-17, and times
    // 2.5 that prints as 1.53081e-016. A negative distance goes the opposite way.
    const Case cases[] = {
        {"(polar '(1 2) 0 3)", "(4.0 2.0)"},
        {"(polar '(1 2 5) 0 3)", "(4.0 2.0 5.0)"},
        {"(polar '(1 2 0) 0 3)", "(4.0 2.0 0.0)"},
        {"(polar '(1 1) pi 1)", "(0.0 1.0)"},
        {"(polar '(0 0) (/ pi 2) 2.5)", "(1.53081e-016 2.5)"},
        {"(polar '(0 0) 0 -2)", "(-2.0 0.0)"},
        {"(polar '(0 0) 'a 1)", "error: bad argument type: numberp: A"},
        {"(polar '(0 0) 0 \"x\")", "error: bad argument type: numberp: \"x\""},
        {"(polar '(0 0) nil nil)", "error: bad argument type: numberp: nil"},
    };
    geometry_cases(cases);
}

TEST(LispGeometry, DistanceIsPlanarUnlessBothPointsAre3D) {
    // With z on both sides 3, 4 and 12 give 13. If either point lacks z, the other's 12 is dropped
    // and the result is 5.
    const Case cases[] = {
        {"(distance '(0 0) '(3 4))", "5.0"},
        {"(distance '(0 0 0) '(3 4 12))", "13.0"},
        {"(distance '(0 0) '(3 4 12))", "5.0"},
        {"(distance '(0 0 0) '(3 4))", "5.0"},
        {"(distance '(1 1) '(1 1))", "0.0"},
        {"(distance '(-1.5 0) '(1.5 0))", "3.0"},
    };
    geometry_cases(cases);
}

TEST(LispGeometry, AngleRunsFromZeroToTwoPi) {
    // Negative directions are brought into the range by adding a full turn: (1 -1) lies at -pi/4
    // and gives 5.49779. Quarter turns are compared with = since printing would hide small
    // differences. Points equal in x and y give 0.0, as z is ignored. The last case uses ATAN with
    // -1 to tell the zeros apart: a positive zero gives pi, a negative one would give -pi.
    const Case cases[] = {
        {"(angle '(0 0) '(1 0))", "0.0"},
        {"(= (angle '(0 0) '(0 1)) (/ pi 2))", "T"},
        {"(= (angle '(0 0) '(-1 0)) pi)", "T"},
        {"(= (angle '(0 0) '(0 -1)) (* 1.5 pi))", "T"},
        {"(angle '(0 0) '(1 -1))", "5.49779"},
        {"(angle '(1 1) '(0 0))", "3.92699"},
        {"(angle '(2 2) '(2 2))", "0.0"},
        {"(angle '(0 0 0) '(0 0 5))", "0.0"},
        {"(angle '(0 0 9) '(1 1 -4))", "0.785398"},
        // A direction along negative zero gives a positive zero, not -0.0.
        {"(atan (angle '(0 0) '(1 -0.0)) -1)", "3.14159"},
    };
    geometry_cases(cases);
}

TEST(LispGeometry, Inters) {
    // Leaving out the fifth argument or giving a non-nil one keeps the crossing within both
    // segments; an explicit nil extends them to full lines. A first segment ending at 0.5 would
    // have to be doubled to reach (1 1), so it gives nil unless extended. Ending 1e-11 short is
    // still accepted, 1e-6 short is not. Parallel, overlapping and zero-length segments give nil.
    // A z is returned when all four points have one: halfway from 0 to 4 is 2.0.
    const Case cases[] = {
        {"(inters '(0 0) '(2 2) '(0 2) '(2 0))", "(1.0 1.0)"},
        // The crossing lies exactly at the end of the first segment.
        {"(inters '(0 0) '(1 1) '(0 2) '(2 0))", "(1.0 1.0)"},
        {"(inters '(0 0) '(0.5 0.5) '(0 2) '(2 0))", "nil"},
        {"(inters '(0 0) '(0.5 0.5) '(0 2) '(2 0) nil)", "(1.0 1.0)"},
        {"(inters '(0 0) '(0.5 0.5) '(0 2) '(2 0) 1)", "nil"},
        {"(inters '(0 0) '(0.5 0.5) '(0 2) '(2 0) t)", "nil"},
        // Off the second segment only.
        {"(inters '(0 0) '(4 4) '(0 2) '(0.5 1.5))", "nil"},
        {"(inters '(0 0) '(4 4) '(0 2) '(0.5 1.5) nil)", "(1.0 1.0)"},
        // Within the parameter tolerance past the end.
        {"(inters '(0 0) '(0.99999999999 0.99999999999) '(0 2) '(2 0))", "(1.0 1.0)"},
        {"(inters '(0 0) '(0.999999 0.999999) '(0 2) '(2 0))", "nil"},
        {"(inters '(0 0) '(1 0) '(0 1) '(1 1))", "nil"},
        {"(inters '(0 0) '(2 0) '(1 0) '(3 0))", "nil"},
        {"(inters '(0 0) '(0 0) '(0 2) '(2 0) nil)", "nil"},
        {"(inters '(0 0 0) '(2 2 4) '(0 2 7) '(2 0 9))", "(1.0 1.0 2.0)"},
        {"(inters '(0 0 0) '(2 2 4) '(0 2 7) '(2 0))", "(1.0 1.0)"},
        {"(inters '(0 0) '(2 2 4) '(0 2 7) '(2 0 9))", "(1.0 1.0)"},
        // z follows the first line only, also outside the segment.
        {"(inters '(0 0 0) '(1 1 1) '(0 4 5) '(4 0 5) nil)", "(2.0 2.0 2.0)"},
    };
    geometry_cases(cases);
}

} // namespace
