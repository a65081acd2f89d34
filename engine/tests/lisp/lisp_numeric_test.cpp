/*
 * Runs short programs through the evaluator and compares the printed value or error text with
 * tables of expected results. The tables go through one helper that gives each program a fresh
 * environment, so the order of the cases does not matter. Numbers are checked by their printed
 * form, which shows whether a result is an integer or a real but only about six digits of it;
 * where more matters, the program compares values itself. The last test looks at the outcome
 * object instead, for a property the text does not show.
 */
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <variant>

#include "lisp_eval_fixture.hpp"
#include "zendral_engine/lisp/env.hpp"

namespace {

using namespace zendral_engine::lisp;
using lisp_test::Case;
using lisp_test::eval_text;

// An infinite and a not-a-number real, made by arithmetic that may overflow.
constexpr const char* kInfSetup = "(setq inf (* 1e200 1e200)) ";
// The product would be 1e400, beyond the largest double of about 1.8e308, so it becomes infinite,
// and infinity minus infinity is not a number. The trailing space separates the setup from the
// program appended to it.
constexpr const char* kNaNSetup = "(setq nan (- (* 1e200 1e200) (* 1e200 1e200))) ";

// Each program runs after `setup` in a fresh drawing environment with the
// real built-ins.
void numeric_cases(std::span<const Case> cases, const char* setup = "") {
    for (const Case& c : cases) {
        // A new environment for each case keeps a variable set by one program, or by the setup,
        // from reaching the next.
        Env env = Env::fresh();
        // The setup is evaluated as part of the same text, and the expected text is that of the
        // program's own last form. A failure names the program alone.
        EXPECT_EQ(eval_text(env, std::string(setup) + c.program), c.expected) << c.program;
    }
}

// One real anywhere makes the whole call real: (/ 7 2 1.0) is 3.5, where dividing the integers
// first would give 3.0. Integer division drops the fraction toward zero, so -7 by 2 is -3. A
// single argument to / comes back unchanged, even 0, with no reciprocal taken.
TEST(LispNumeric, ArithmeticPicksIntegersOrRealsForTheWholeCall) {
    const Case cases[] = {
        {"(+)", "0"},
        {"(*)", "1"},
        {"(-)", "0"},
        {"(/)", "error: too few arguments"},
        {"(- 5)", "-5"},
        {"(/ 5)", "5"},
        {"(/ 0)", "0"},
        {"(/ 4.0)", "4.0"},
        {"(+ 1 2 3)", "6"},
        {"(- 10 1 2)", "7"},
        {"(* 2 3 4)", "24"},
        {"(+ 1 2.5)", "3.5"},
        {"(- 1 0.25)", "0.75"},
        {"(/ 7 2)", "3"},
        {"(/ -7 2)", "-3"},
        {"(/ 7 -2)", "-3"},
        {"(/ 7 2.0)", "3.5"},
        {"(/ 7 2 1.0)", "3.5"},
        {"(/ 100 2 5)", "10"},
        // The sign of a negated real zero survives: the arc tangent shows it.
        {"(atan (- 0.0) -1)", "-3.14159"},
        {"(atan (- 0) -1)", "3.14159"},
    };
    numeric_cases(cases);
}

// Results keep their low 32 bits: 65537 squared is 4295098369, less 4294967296 leaves 131073, and
// 3 to the power 21 is 10460353203, less twice 4294967296 leaves 1870418611. Dividing -2147483648
// by -1, or taking its remainder, is undefined for a C++ int and can stop the process, so both
// need an answer that does not come from the plain operator.
TEST(LispNumeric, IntegersWrapAroundAt32Bits) {
    const Case cases[] = {
        {"(+ 2147483647 1)", "-2147483648"},
        {"(- -2147483648 1)", "2147483647"},
        {"(* 65536 65536)", "0"},
        {"(* 65537 65537)", "131073"},
        {"(* -2147483648 -1)", "-2147483648"},
        {"(- -2147483648)", "-2147483648"},
        {"(/ -2147483648 -1)", "-2147483648"},
        {"(1+ 2147483647)", "-2147483648"},
        {"(1- -2147483648)", "2147483647"},
        {"(abs -2147483648)", "-2147483648"},
        {"(expt 2 31)", "-2147483648"},
        {"(expt 2 32)", "0"},
        {"(expt 3 21)", "1870418611"},
        {"(rem -2147483648 -1)", "0"},
    };
    numeric_cases(cases);
}

// When several arguments are wrong, the leftmost problem is reported: (+ 'a "b") names A. Negative
// zero counts as a zero divisor too. An infinite product is an ordinary result that can be negated
// and printed, but sqrt refuses it.
TEST(LispNumeric, DivisionByZeroAndKindErrors) {
    const Case cases[] = {
        {"(/ 1 0)", "error: divide by zero"},
        {"(/ 1.0 0.0)", "error: divide by zero"},
        {"(/ 1.0 -0.0)", "error: divide by zero"},
        {"(/ 0 5)", "0"},
        // Real arithmetic folds from the left: the zero divisor is met first.
        {"(/ 1 0 'a)", "error: divide by zero"},
        {"(+ 1 \"a\")", "error: bad argument type: numberp: \"a\""},
        {"(+ 'a \"b\")", "error: bad argument type: numberp: A"},
        {"(- nil)", "error: bad argument type: numberp: nil"},
        {"(* 1.5 '(1 2))", "error: bad argument type: numberp: (1 2)"},
        {"(/ 'x)", "error: bad argument type: numberp: X"},
        // No overflow check on reals.
        {"(* 1e200 1e200)", "1.#INF"},
        {"(- (* 1e200 1e200))", "-1.#INF"},
        {"(sqrt (* 1e200 1e200))", "error: function undefined for argument"},
    };
    numeric_cases(cases);
}

// The quotient is cut toward zero, so -7 by 3 is -2 with -1 left over. More arguments fold from
// the left: 17 by 10 leaves 7, and 7 by 4 leaves 3. One argument comes back as it is, but must
// still be a number.
TEST(LispNumeric, RemainderTakesTheSignOfTheDividend) {
    const Case cases[] = {
        {"(rem 7 3)", "1"},
        {"(rem -7 3)", "-1"},
        {"(rem -7 2)", "-1"},
        {"(rem 7 -3)", "1"},
        {"(rem 7 -1)", "0"},
        {"(rem 17 10 4)", "3"},
        {"(rem 7.5 2)", "1.5"},
        {"(rem -7.5 2)", "-1.5"},
        {"(rem 7 2.5)", "2.0"},
        {"(rem 5 0)", "error: divide by zero"},
        {"(rem 5.0 0.0)", "error: divide by zero"},
        {"(rem 9)", "9"},
        {"(rem 9.5)", "9.5"},
        {"(rem)", "error: too few arguments"},
        {"(rem \"a\")", "error: bad argument type: numberp: \"a\""},
        {"(rem 5 'b)", "error: bad argument type: numberp: B"},
    };
    numeric_cases(cases);
}

// A real among the arguments makes the result of min or max real even when an integer wins: (max 3
// 2.0) is 3.0. The abs of negative zero must lose its sign, which atan shows by giving plus rather
// than minus pi. The abs of an integer stays an integer.
TEST(LispNumeric, IncrementAbsMinMax) {
    const Case cases[] = {
        {"(1+ 1)", "2"},
        {"(1- 1)", "0"},
        {"(1+ 1.5)", "2.5"},
        {"(1- 1.5)", "0.5"},
        {"(1+ \"a\")", "error: bad argument type: numberp: \"a\""},
        {"(1+)", "error: too few arguments"},
        {"(1- 1 2)", "error: too many arguments"},
        {"(abs -5)", "5"},
        {"(abs 5)", "5"},
        {"(abs -2.5)", "2.5"},
        {"(atan (abs -0.0) -1)", "3.14159"},
        {"(abs 'a)", "error: bad argument type: numberp: A"},
        {"(abs)", "error: too few arguments"},
        {"(max 1 5 3)", "5"},
        {"(min 1 2.0)", "1.0"},
        {"(max 1 2.0)", "2.0"},
        {"(max 3 2.0)", "3.0"},
        {"(max 2)", "2"},
        {"(min -2147483648 2147483647)", "-2147483648"},
        {"(max)", "error: too few arguments"},
        {"(min)", "error: too few arguments"},
        {"(min 3 'a)", "error: bad argument type: numberp: A"},
        {"(max \"a\" 1)", "error: bad argument type: numberp: \"a\""},
    };
    numeric_cases(cases);

    // A NaN never replaces the running value and is never replaced.
    const Case nan_cases[] = {
        {"(max 1 nan 2)", "2.0"},
        {"(min 1 nan 0)", "0.0"},
        {"(max nan 5)", "-1.#IND"},
    };
    // In (max 1 nan 2) the running value stays 1 past the NaN and then becomes 2. It prints as 2.0
    // because the NaN is itself a real.
    numeric_cases(nan_cases, kNaNSetup);
}

// The order of checks differs between functions. With no argument sqrt complains about nil not
// being a number, while exp, cos and atan report the count. A result too large for a double is an
// error, as in (exp 1000), but one too small quietly becomes 0.0. With two arguments atan uses
// both signs to pick the quadrant, so 1 and -1 give three quarters of pi. The cases written with =
// compare the full doubles, not the six printed digits.
TEST(LispNumeric, TranscendentalFunctions) {
    const Case cases[] = {
        {"(sqrt 4)", "2.0"},
        {"(sqrt 2.25)", "1.5"},
        {"(sqrt -0.0)", "0.0"},
        {"(sqrt -1)", "error: function undefined for argument"},
        // The domain is checked before the count.
        {"(sqrt -1 2)", "error: function undefined for argument"},
        {"(sqrt 4 2)", "error: too many arguments"},
        {"(sqrt)", "error: bad argument type: numberp: nil"},
        {"(sqrt \"4\")", "error: bad argument type: numberp: \"4\""},
        {"(log 1)", "0.0"},
        {"(log (exp 2))", "2.0"},
        {"(log 0)", "error: function undefined for argument"},
        {"(log -0.0)", "error: function undefined for argument"},
        {"(log -1)", "error: function undefined for argument"},
        {"(log 'a 1)", "error: bad argument type: numberp: A"},
        {"(log 1 2)", "error: too many arguments"},
        {"(exp 0)", "1.0"},
        {"(exp 1)", "2.71828"},
        {"(exp -1000)", "0.0"},
        {"(exp 1000)", "error: function undefined for argument"},
        {"(exp)", "error: too few arguments"},
        {"(exp 1 2)", "error: too many arguments"},
        {"(exp \"1\")", "error: bad argument type: numberp: \"1\""},
        {"(sin 0)", "0.0"},
        {"(cos 0)", "1.0"},
        {"(sin (/ pi 2))", "1.0"},
        {"(cos pi)", "-1.0"},
        {"(sin (* 1e200 1e200))", "error: function undefined for argument"},
        {"(cos (* 1e200 1e200))", "error: function undefined for argument"},
        {"(sin 'a)", "error: bad argument type: numberp: A"},
        {"(cos)", "error: too few arguments"},
        {"(= (atan 1) (/ pi 4))", "T"},
        {"(atan -1)", "-0.785398"},
        {"(atan 1 -1)", "2.35619"},
        {"(= (atan 0 -1) pi)", "T"},
        {"(atan -1 0)", "-1.5708"},
        {"(atan (* 1e200 1e200))", "1.5708"},
        {"(atan)", "error: too few arguments"},
        {"(atan 1 2 3)", "error: too many arguments"},
        {"(atan 'a)", "error: bad argument type: numberp: A"},
        {"(atan 1 'b)", "error: bad argument type: numberp: B"},
    };
    numeric_cases(cases);
}

// Two integers give an integer power unless the exponent is negative: 2 to the power -1 is the
// real 0.5. The function fix cuts toward zero and gives an integer only if the cut value fits 32
// bits: 2147483647.9 becomes 2147483647, while 2147483648.0 stays a real.
TEST(LispNumeric, PowersAndConversions) {
    const Case cases[] = {
        {"(expt 2 10)", "1024"},
        {"(expt -2 3)", "-8"},
        {"(expt 0 0)", "1"},
        {"(expt 7 0)", "1"},
        {"(expt 2 -1)", "0.5"},
        {"(expt 2.0 3)", "8.0"},
        {"(expt 4 0.5)", "2.0"},
        {"(expt 0 -1)", "error: function undefined for argument"},
        {"(expt -8 0.5)", "error: function undefined for argument"},
        {"(expt 10 400.0)", "error: function undefined for argument"},
        {"(expt 2)", "error: too few arguments"},
        {"(expt 2 3 4)", "error: too many arguments"},
        {"(expt 'a 'b)", "error: bad argument type: numberp: A"},
        {"(expt 2 'b)", "error: bad argument type: numberp: B"},
        {"(fix 3.7)", "3"},
        {"(fix -3.7)", "-3"},
        {"(fix 5)", "5"},
        {"(fix 2147483647.9)", "2147483647"},
        {"(fix -2147483648.9)", "-2147483648"},
        {"(fix 1e10)", "1.0e+010"},
        {"(type (fix 2147483648.0))", "REAL"},
        {"(fix \"1\")", "error: bad argument type: numberp: \"1\""},
        {"(fix)", "error: too few arguments"},
        {"(float 5)", "5.0"},
        {"(float 2.5)", "2.5"},
        {"(type (float -2147483648))", "REAL"},
        {"(float 'a)", "error: bad argument type: numberp: A"},
        {"(float 1 2)", "error: too many arguments"},
    };
    numeric_cases(cases);
    // Neither a NaN nor an infinity has an integer to be cut to, so fix must hand back a real.
    // Converting such a double to an int is undefined in C++.
    const Case nan_case[] = {{"(type (fix nan))", "REAL"}};
    numeric_cases(nan_case, kNaNSetup);
    const Case inf_case[] = {{"(fix inf)", "1.#INF"}, {"(fix (- inf))", "-1.#INF"}};
    numeric_cases(inf_case, kInfSetup);
}

// These functions take integers only; even 1.0 is refused. The divisor shared by -2147483648 and 0
// would be 2147483648, which does not fit, and the result is 2147483647 instead. Shifts fill with
// zeros: -1 has 32 one bits, and moving them right by 28 leaves four, or 15. Counts of 32 and
// beyond give 0, which C++ shifts do not promise, and a count of -2147483648 cannot be negated as
// an int.
TEST(LispNumeric, IntegerBitFunctions) {
    const Case cases[] = {
        {"(gcd 12 -18)", "6"},
        {"(gcd 0 5)", "5"},
        {"(gcd 7 13)", "1"},
        {"(gcd -2147483648 6)", "2"},
        {"(gcd -2147483648 0)", "2147483647"},
        {"(gcd 0 0)", "error: bad argument value: 0"},
        {"(gcd 1.0 2)", "error: bad argument type: fixnump: 1.0"},
        {"(gcd 2 1.0)", "error: bad argument type: fixnump: 1.0"},
        {"(gcd 1)", "error: too few arguments"},
        {"(gcd 1 2 3)", "error: too many arguments"},
        {"(logand)", "0"},
        {"(logand 7)", "7"},
        {"(logand 12 10)", "8"},
        {"(logand 15 6 12)", "4"},
        {"(logand -1 -2147483648)", "-2147483648"},
        {"(logior)", "0"},
        {"(logior 12 10)", "14"},
        {"(logior 1 -2147483648)", "-2147483647"},
        {"(logand 1 2.0)", "error: bad argument type: fixnump: 2.0"},
        {"(logior \"a\" 1.0)", "error: bad argument type: fixnump: \"a\""},
        {"(~ 0)", "-1"},
        {"(~ -1)", "0"},
        {"(~ 2147483647)", "-2147483648"},
        {"(~ 1.0)", "error: bad argument type: fixnump: 1.0"},
        {"(~)", "error: too few arguments"},
        {"(~ 1 2)", "error: too many arguments"},
        {"(lsh 1 4)", "16"},
        {"(lsh 16 -4)", "1"},
        {"(lsh -1 -28)", "15"},
        {"(lsh -1 -1)", "2147483647"},
        {"(lsh 1 31)", "-2147483648"},
        {"(lsh 3 31)", "-2147483648"},
        {"(lsh 1 32)", "0"},
        {"(lsh 1 -32)", "0"},
        {"(lsh -1 2147483647)", "0"},
        {"(lsh -1 -2147483648)", "0"},
        {"(lsh 5 0)", "5"},
        {"(lsh 7)", "7"},
        {"(lsh)", "0"},
        {"(lsh 1 2 3)", "error: too many arguments"},
        {"(lsh 1.0)", "error: bad argument type: fixnump: 1.0"},
        {"(lsh 1 2.0)", "error: bad argument type: fixnump: 2.0"},
        {"(lsh 'a 2.0)", "error: bad argument type: fixnump: A"},
    };
    numeric_cases(cases);
}

// Only neighbours are compared, so (/= 1 2 1) is T although the first and last are equal. A lone
// argument has no partner and gives T without a check of its kind, as 'a shows. Bytes compare as
// unsigned values: the accented letter starts with C3 in UTF-8, above the 7A of z, where a signed
// char would put it below.
TEST(LispNumeric, ComparisonsWalkNeighbouringPairs) {
    const Case cases[] = {
        {"(= 1 1.0 1)", "T"},
        {"(= 1 1 2)", "nil"},
        {"(= 5)", "T"},
        {"(= 'a)", "T"},
        {"(=)", "error: too few arguments"},
        {"(<)", "error: too few arguments"},
        {"(< 1 2 3)", "T"},
        {"(< 1 3 2)", "nil"},
        {"(< 1 1)", "nil"},
        {"(<= 1 1 2)", "T"},
        {"(> 3 2 2)", "nil"},
        {"(> 3 2 1)", "T"},
        {"(>= 3 3 1)", "T"},
        {"(>= 1 2)", "nil"},
        {"(/= 1 2 1)", "T"},
        {"(/= 1 1.0)", "nil"},
        {"(< -2147483648 2147483647)", "T"},
        // Strings compare as bytes, case-sensitive, a prefix first.
        {"(= \"ab\" \"ab\")", "T"},
        {"(= \"ab\" \"AB\")", "nil"},
        {"(< \"B\" \"a\")", "T"},
        {"(< \"a\" \"ab\")", "T"},
        {"(> \"a\" \"ab\")", "nil"},
        {"(< \"\" \"a\")", "T"},
        {"(> \"\u00e9\" \"z\")", "T"},
        {"(< \"a\" \"b\" \"c\")", "T"},
        // A string beside a number fails on the string.
        {"(= \"1\" 1)", "error: bad argument type: numberp: \"1\""},
        {"(= 1 \"1\")", "error: bad argument type: numberp: \"1\""},
        {"(< 'a 1)", "error: bad argument type: numberp: A"},
        // The first failing pair ends the call before later kinds are looked at.
        {"(< 2 1 \"a\")", "nil"},
        {"(< 1 2 \"a\")", "error: bad argument type: numberp: \"a\""},
    };
    numeric_cases(cases);

    // Comparing a NaN is an error, not a false result, but only if its pair is reached: 2 < 1
    // already fails in (< 2 1 nan), which gives nil. The two predicates answer nil without an
    // error.
    const Case nan_cases[] = {
        {"(= nan nan)", "error: bad argument value"},
        {"(< 1 nan)", "error: bad argument value"},
        {"(/= nan 1)", "error: bad argument value"},
        {"(< 2 1 nan)", "nil"},
        {"(minusp nan)", "nil"},
        {"(zerop nan)", "nil"},
    };
    numeric_cases(nan_cases, kNaNSetup);
}

// There is no tolerance around zero: 1e-300 is not zero. Both zerop and minusp insist on a number,
// while numberp takes a value of any kind and fails only on the argument count.
TEST(LispNumeric, Predicates) {
    const Case cases[] = {
        {"(zerop 0)", "T"},
        {"(zerop 0.0)", "T"},
        {"(zerop -0.0)", "T"},
        {"(zerop 1e-300)", "nil"},
        {"(zerop 'a)", "error: bad argument type: numberp: A"},
        {"(zerop)", "error: too few arguments"},
        {"(minusp -1)", "T"},
        {"(minusp -0.5)", "T"},
        {"(minusp -0.0)", "nil"},
        {"(minusp 0)", "nil"},
        {"(minusp \"-1\")", "error: bad argument type: numberp: \"-1\""},
        {"(numberp 1)", "T"},
        {"(numberp 1.5)", "T"},
        {"(numberp \"1\")", "nil"},
        {"(numberp nil)", "nil"},
        {"(numberp '(1))", "nil"},
        {"(numberp 1 2)", "error: too many arguments"},
        {"(numberp)", "error: too few arguments"},
    };
    numeric_cases(cases);
}

// One program for each kind of failure: division, domain, argument type, argument value and NaN
// comparison.
TEST(LispNumeric, ErrorsAreCatchable) {
    const char* programs[] = {
        "(/ 1 0)", "(sqrt -1)", "(+ 'a)", "(gcd 0 0)", "(lsh 1.0)", "(= nil nil)",
        "(< (- (* 1e200 1e200) (* 1e200 1e200)) 1)",
    };
    for (const char* program : programs) {
        Env env = Env::fresh();
        // The outcome itself is needed here, because the flag that tells whether a program may
        // catch the error is not part of the message.
        const Outcome out = lisp_test::run_text(env, program);
        const auto* failed = std::get_if<outcome::Failed>(&out);
        // The pointer is null if the program did not fail, so the test must stop before reading
        // the error through it.
        ASSERT_NE(failed, nullptr) << program;
        EXPECT_FALSE(failed->error.uncatchable) << program;
    }
}

} // namespace
