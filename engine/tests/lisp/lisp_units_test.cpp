// RTOS, ANGTOS, DISTOF, ANGTOF and TRANS against a real session: the texts
// of every unit mode, the fall-back to the drawing's unit variables, DIMZIN
// zero suppression, and the argument errors.
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "lisp_selection_fixture.hpp"

namespace {

using lisp_test::SessionLisp;
namespace lisp = zendral_engine::lisp;

// A program and its exact result text, so digits, unit marks and error wording all count.
struct TextCase {
    const char* program;
    const char* expected; // printed readably, or "error: ..."
};

// Each case in a new session; `setup` runs first (the new drawing suppresses
// trailing zeros, DIMZIN 8, so the plain decimal cases clear it).
void expect_texts(std::span<const TextCase> cases, const char* setup = "") {
    // Settings made by a row or by the setup end with its session, so rows cannot affect one
    // another through the unit variables.
    for (const TextCase& c : cases) {
        SessionLisp ls;
        // Errors come back as text, so a mistyped setup would otherwise go unnoticed and the row
        // would run with the wrong settings.
        ASSERT_FALSE(ls.eval(setup).starts_with("error")) << setup;
        EXPECT_EQ(ls.eval(c.program), c.expected) << c.program;
    }
}

// The REAL a program gives, NaN when it gives anything else.
double real_of(SessionLisp& ls, const char* program) {
    // Works on the outcome and not on printed text, so the comparison is not limited by the digits
    // that printing shows.
    const lisp::Outcome out = ls.run(program);
    if (const auto* done = std::get_if<lisp::outcome::Done>(&out)) {
        // An INT does not pass as a REAL: it falls through to the failure below.
        if (const auto* r = done->value.get<lisp::Real>()) return r->value;
    }
    ADD_FAILURE() << program << " gave " << lisp_test::outcome_text(out);
    // Comparisons with NaN are false, so the caller's tolerance check fails too.
    return std::nan("");
}

struct ValueCase {
    const char* program;
    double expected;
};

void expect_values(std::span<const ValueCase> cases) {
    for (const ValueCase& c : cases) {
        SessionLisp ls;
        // The tolerance absorbs the last-digit differences that conversions through pi can bring.
        EXPECT_NEAR(real_of(ls, c.program), c.expected, 1e-12) << c.program;
    }
}

// Degrees to radians, the unit in which angtof returns its angles.
constexpr double kDeg = std::numbers::pi / 180.0;

// Precision is held between 0 and 8: asking for 12 gives eight places and -3 gives none. Ties
// round to even in decimal text (0.125 to 0.12, 0.375 to 0.38), but 18.5 inches in whole
// architectural inches rounds up to 1'-7". A negative number that rounds to zero loses its sign.
TEST(LispRtos, EveryModeWithExplicitModeAndPrecision) {
    // In modes 4 and 5 the precision is a power of two for the denominator: 1 means halves and 2
    // quarters, with the fraction reduced. In modes 3 and 4 the number is in inches, so 18.5 is
    // one foot and 6.5 inches.
    const TextCase cases[] = {
        // 1 scientific
        {"(rtos 150 1 4)", R"("1.5000E2")"},
        {"(rtos 0.001 1 2)", R"("1.00E-3")"},
        {"(rtos -150 1 1)", R"("-1.5E2")"},
        // 2 decimal: exactly p places, exact ties to the even digit
        {"(rtos 1.0 2 2)", R"("1.00")"},
        {"(rtos 1234.5678 2 3)", R"("1234.568")"},
        {"(rtos 0.125 2 2)", R"("0.12")"},
        {"(rtos 0.375 2 2)", R"("0.38")"},
        {"(rtos 2.5 2 0)", R"("2")"},
        {"(rtos -7 2 1)", R"("-7.0")"},
        {"(rtos 1.0 2 12)", R"("1.00000000")"},
        {"(rtos 1.0 2 -3)", R"("1")"},
        {"(rtos -0.0001 2 2)", R"("0.00")"},
        {"(rtos -0.4 2 0)", R"("0")"},
        // 3 engineering
        {"(rtos 18.5 3 2)", R"("1'-6.50\"")"},
        {"(rtos -30 3 1)", R"("-2'-6.0\"")"},
        // 4 architectural
        {"(rtos 18.5 4 1)", R"("1'-6 1/2\"")"},
        {"(rtos 18.5 4 0)", R"("1'-7\"")"},
        {"(rtos 24 4 4)", R"("2'-0\"")"},
        {"(rtos -18.75 4 2)", R"("-1'-6 3/4\"")"},
        // 5 fractional
        {"(rtos 2.75 5 2)", R"("2 3/4")"},
        {"(rtos 3 5 2)", R"("3")"},
        {"(rtos -0.5 5 3)", R"("-0 1/2")"},
    };
    // Without this the new drawing would print 1.0 as "1" instead of "1.00".
    expect_texts(cases, "(setvar \"dimzin\" 0)");
}

// The value 4 drops the leading zero, 8 drops trailing zeros after the point, and 12 does both; 3
// has no effect on decimal text. A result of zero keeps one digit, and the zero of 10 stays
// because it is not a decimal place.
TEST(LispRtos, DimzinSuppressesZerosOfDecimalText) {
    const TextCase cases[] = {
        {"(setvar \"dimzin\" 8) (rtos 1.0 2 2)", R"("1")"},
        {"(setvar \"dimzin\" 8) (rtos 10.0 2 2)", R"("10")"},
        {"(setvar \"dimzin\" 8) (rtos 10.0 2 0)", R"("10")"},
        {"(setvar \"dimzin\" 8) (rtos 1.25 2 4)", R"("1.25")"},
        {"(setvar \"dimzin\" 8) (rtos 0.0 2 2)", R"("0")"},
        {"(setvar \"dimzin\" 4) (rtos 0.5 2 3)", R"(".500")"},
        {"(setvar \"dimzin\" 4) (rtos -0.5 2 3)", R"("-.500")"},
        {"(setvar \"dimzin\" 4) (rtos 0.0 2 0)", R"("0")"},
        {"(setvar \"dimzin\" 4) (rtos 10.5 2 1)", R"("10.5")"},
        {"(setvar \"dimzin\" 12) (rtos 0.5 2 3)", R"(".5")"},
        {"(setvar \"dimzin\" 12) (rtos 0.0 2 3)", R"("0")"},
        {"(setvar \"dimzin\" 3) (rtos 0.5 2 2)", R"("0.50")"},
        // Only the decimal mode is touched.
        {"(setvar \"dimzin\" 12) (rtos 18.5 4 1)", R"("1'-6 1/2\"")"},
    };
    // No setup is needed here, as each row sets DIMZIN itself.
    expect_texts(cases);
}

// An argument that is not an INT is treated as left out and raises no error: mode 2.0 with LUNITS
// 4 still prints feet and inches, and a precision of "3" as a string gives way to LUPREC. Mode and
// precision fall back separately, so one can be given and the other taken from the drawing.
TEST(LispRtos, LeftOutOrNonIntegerModeAndPrecisionComeFromTheDrawing) {
    const TextCase cases[] = {
        {"(setvar \"lunits\" 2) (setvar \"luprec\" 4) (rtos 5)", R"("5.0000")"},
        {"(setvar \"lunits\" 4) (setvar \"luprec\" 1) (rtos 18.5)", R"("1'-6 1/2\"")"},
        {"(setvar \"lunits\" 4) (setvar \"luprec\" 1) (rtos 18.5 2.0)", R"("1'-6 1/2\"")"},
        {"(setvar \"lunits\" 4) (setvar \"luprec\" 1) (rtos 18.5 nil 2)", R"("1'-6 1/2\"")"},
        {"(setvar \"luprec\" 1) (rtos 2.25 2)", R"("2.2")"},
        {"(setvar \"luprec\" 1) (rtos 2.25 2 \"3\")", R"("2.2")"},
        {"(setvar \"lunits\" 1) (rtos 150 nil 1)", R"("1.5E2")"},
    };
    expect_texts(cases, "(setvar \"dimzin\" 0)");
}

// A mode that is an INT but outside 1 to 5 is an error, while an out-of-range precision is
// adjusted.
TEST(LispRtos, Errors) {
    const TextCase cases[] = {
        {"(rtos 1.0 6)", "error: bad argument value: rtos mode 6"},
        {"(rtos 1.0 0)", "error: bad argument value: rtos mode 0"},
        {"(rtos 1.0 -2 2)", "error: bad argument value: rtos mode -2"},
        {"(rtos \"1\")", R"(error: bad argument type: numberp: "1")"},
        {"(rtos nil 2 2)", "error: bad argument type: numberp: nil"},
        {"(rtos)", "error: too few arguments"},
        {"(rtos 1 2 3 4)", "error: too many arguments"},
    };
    expect_texts(cases);
}

// The angle 7.068... is a full turn plus 45 degrees and prints as 45.0. In mode 1 the precision
// decides how many fields appear: 0 gives degrees, 2 adds minutes and 4 adds seconds. Surveyor's
// units measure from north or south towards east or west, so 30 degrees from the x axis becomes N
// 60 E and 210 degrees becomes S 60 W.
TEST(LispAngtos, EveryModeAndTheDrawingDefaults) {
    const TextCase cases[] = {
        // 0 decimal degrees, taken modulo a full turn
        {"(angtos pi 0 2)", R"("180.00")"},
        {"(angtos -3.141592653589793 0 0)", R"("180")"},
        {"(angtos 7.0685834705770345 0 1)", R"("45.0")"},
        // 1 degrees, minutes, seconds
        {"(angtos 0.7853981633974483 1 0)", R"("45d")"},
        {"(angtos 0.7941248096574199 1 2)", R"("45d30'")"},
        {"(angtos 0.7941248096574199 1 4)", R"("45d30'0\"")"},
        // 2 grads, 3 radians
        {"(angtos pi 2 1)", R"("200.0g")"},
        {"(angtos pi 3 3)", R"("3.142r")"},
        // 4 surveyor's units, one case per quadrant
        {"(angtos 0.5235987755982988 4 1)", R"("N 60.0d E")"},
        {"(angtos 2.0943951023931953 4 0)", R"("N 30d W")"},
        {"(angtos 3.6651914291880923 4 0)", R"("S 60d W")"},
        {"(angtos 5.759586531581287 4 0)", R"("S 60d E")"},
        // Any other mode writes decimal degrees.
        {"(angtos pi 9 1)", R"("180.0")"},
        {"(angtos pi -1 0)", R"("180")"},
        // Left out, or not an INT: AUNITS and AUPREC.
        {"(setvar \"aunits\" 3) (setvar \"auprec\" 2) (angtos pi)", R"("3.14r")"},
        {"(setvar \"aunits\" 2) (setvar \"auprec\" 2) (angtos pi 3.0 \"x\")", R"("200.00g")"},
        {"(setvar \"auprec\" 3) (angtos pi 0)", R"("180.000")"},
        {"(angtos \"x\")", R"(error: bad argument type: numberp: "x")"},
        {"(angtos)", "error: too few arguments"},
        {"(angtos 1 0 0 0)", "error: too many arguments"},
    };
    // These run with the new drawing's DIMZIN of 8, and trailing zeros still appear, so angles are
    // not subject to that suppression.
    expect_texts(cases);
}

// Feet and inches are added in inches, so 1'-6 1/2" is 12 + 6.5 = 18.5. A leading minus covers the
// whole distance: -1'-6 is -18, not -6. The mode does not restrict the notation, as text with an
// exponent reads under mode 2 and a mode of 7 is accepted.
TEST(LispDistof, ReadsEveryDistanceNotation) {
    const ValueCase cases[] = {
        {"(distof \"2.5\")", 2.5},           {"(distof \"2.5\" 7)", 2.5},
        {"(distof \" 3 \" 4)", 3.0},         {"(distof \"1.5E2\" 2)", 150.0},
        {"(distof \"-4\")", -4.0},           {"(distof \"1'6\")", 18.0},
        {"(distof \"1'-6 1/2\\\"\")", 18.5}, {"(distof \"2'\")", 24.0},
        {"(distof \"-1'-6\")", -18.0},
    };
    expect_values(cases);
    // Text that cannot be read gives nil, and so does a number too large for a double. An argument
    // that is not a string is an error.
    const TextCase texts[] = {
        {"(distof \"abc\")", "nil"},
        {"(distof \"\")", "nil"},
        {"(distof \"1e999\")", "nil"},
        {"(distof 2.5)", "error: bad argument type: stringp: 2.5"},
        {"(distof)", "error: too few arguments"},
        {"(distof \"1\" 2 3)", "error: too many arguments"},
    };
    expect_texts(texts);
}

// A suffix in the text decides the unit: 100g is 90 degrees whatever AUNITS says. Without one
// AUNITS applies, so 50 read as grads is 45 degrees. ANGBASE is added, 90 + 30 = 120, and ANGDIR 1
// reverses the sense, giving -30. Text starting with "<<" skips the base, as a bearing does.
TEST(LispAngtof, ReadsAnglesInTheDrawingsConventions) {
    const ValueCase cases[] = {
        {"(angtof \"90\")", 90 * kDeg},
        {"(angtof \"90\" 3)", 90 * kDeg}, // the mode argument is not examined
        {"(angtof \"100g\")", 90 * kDeg},
        {"(angtof \"1.5r\")", 1.5},
        {"(angtof \"45d30'\")", 45.5 * kDeg},
        {"(setvar \"aunits\" 2) (angtof \"50\")", 45 * kDeg},
        {"(setvar \"aunits\" 3) (angtof \"1\")", 1.0},
        // Base and direction turn a relative angle; a bearing stays absolute.
        {"(setvar \"angbase\" 90) (angtof \"30\")", 120 * kDeg},
        {"(setvar \"angdir\" 1) (angtof \"30\")", -30 * kDeg},
        {"(setvar \"angbase\" 90) (angtof \"N45dE\")", 45 * kDeg},
        {"(setvar \"angbase\" 90) (angtof \"<<30\")", 30 * kDeg},
    };
    expect_values(cases);
    // As with distof, unreadable text gives nil and a wrong type is an error, so a caller can tell
    // bad input from a misuse of the function.
    const TextCase texts[] = {
        {"(angtof \"abc\")", "nil"},
        {"(angtof \"\")", "nil"},
        {"(angtof 90)", "error: bad argument type: stringp: 90"},
        {"(angtof)", "error: too few arguments"},
        {"(angtof \"1\" 0 0)", "error: too many arguments"},
    };
    expect_texts(texts);
}

// The coordinate system codes used here leave the point unchanged. Integers come back as REALs and
// a missing third coordinate becomes 0.0. Lists of one or four numbers are rejected, and the error
// prints the value as it was given.
TEST(LispTrans, GivesThePointBackAsThreeReals) {
    const TextCase cases[] = {
        {"(trans '(1 2) 0 1)", "(1.0 2.0 0.0)"},
        {"(trans '(1 2 3) 1 0 t)", "(1.0 2.0 3.0)"},
        {"(trans '(1.5 -2 0.25) 2 0)", "(1.5 -2.0 0.25)"},
        {"(trans '(1 2) 0)", "error: too few arguments"},
        {"(trans '(1 2) 0 1 t nil)", "error: too many arguments"},
        {"(trans '(1) 0 1)", "error: bad argument type: 2D/3D point: (1)"},
        {"(trans '(1 2 3 4) 0 1)", "error: bad argument type: 2D/3D point: (1 2 3 4)"},
        {"(trans \"1,2\" 0 1)", R"(error: bad argument type: 2D/3D point: "1,2")"},
    };
    expect_texts(cases);
}

} // namespace
