// The calculator's expression language: values of expressions and the texts
// they are shown with, every error word for word, variables, and texts that
// are too long or too deeply nested.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/inquiry/cal.hpp"

namespace {

using nlohmann::json;
using zendral_engine::cmd::utility::calc::eval_val;
using zendral_engine::cmd::utility::calc::num_text;
using zendral_engine::cmd::utility::calc::Val;
using zendral_geom::Vec2;

// An object with no keys, so any name but the constants `pi` and `e` is unknown under it. It is
// also what `shown` uses when a test passes no variables.
const json kNoVars = json::object();

// Of one kind, and equal within 1e-12.
bool same_value(const Val& a, const Val& b) {
    // The kinds must match before anything is read: `std::get` throws `std::bad_variant_access`
    // when asked for the alternative the variant does not hold.
    if (a.is_point() != b.is_point()) return false;
    // The tolerance is absolute, not relative. NaN is never the same as anything here, not even
    // NaN, and neither are two equal infinities, since their difference is NaN.
    if (!a.is_point()) return std::abs(std::get<double>(a.v) - std::get<double>(b.v)) <= 1e-12;
    const Vec2 p = std::get<Vec2>(a.v);
    const Vec2 q = std::get<Vec2>(b.v);
    // Each coordinate has its own tolerance; the distance between the points is not measured.
    return std::abs(p.x - q.x) <= 1e-12 && std::abs(p.y - q.y) <= 1e-12;
}

// The value's text, or "error: " and the message.
std::string shown(const std::string& expr, const json& vars = kNoVars) {
    // Only one of value and message exists, so the result is tested before either is read. A test
    // can then pass any expression to `shown` without checking for failure first.
    auto v = eval_val(expr, vars);
    return v ? v->text() : "error: " + v.error();
}

// The rows fix precedence and grouping as well as results. Powers bind tighter than a leading sign
// and group from the right: `-2^2` is -(2^2) = -4, `2^3^2` is 2^9 = 512, and `2^-2^2` is 2^-(2^2)
// = 1/16. Subtraction and division group from the left, so `10-2-3` is 5.
TEST(CalEval, ExpressionsGiveTheirValues) {
    struct Case {
        const char* expr;
        Val want;
        const char* text;
    };
    const double pi = 3.141592653589793;
    // Between two points `*` is the dot product (1*3 + 2*4 = 11) and `&` the cross product (1*1 -
    // 0*0 = 1). A third coordinate is read and dropped. `[2<90]` is polar, with the angle in
    // degrees; its x is 2*cos(90°), which floating point leaves at about 1.2e-16 instead of 0, and
    // the text shows that.
    const Case cases[] = {
        {"(3+4)*2^2", Val::num(28), "28"},
        {"dist([0,0],[3,4])", Val::num(5), "5"},
        {"[1,2]+[3,4]", Val::point({4, 6}), "4,6"},
        {"[1,2]-[3,5]", Val::point({-2, -3}), "-2,-3"},
        {"[1,2]*[3,4]", Val::num(11), "11"},
        {"[1,0]&[0,1]", Val::num(1), "1"},
        {"[2,3]*2", Val::point({4, 6}), "4,6"},
        {"2*[2,3]", Val::point({4, 6}), "4,6"},
        {"[2,4]/4", Val::point({0.5, 1}), "0.5,1"},
        {"-[1,2]", Val::point({-1, -2}), "-1,-2"},
        {"[1,2,3]", Val::point({1, 2}), "1,2"},
        {"[2<0]", Val::point({2, 0}), "2,0"},
        {"[2<90]", Val::point({1.2246467991473532e-16, 2}), "1.2246467991473532e-16,2"},
        {"[ 1 + 1 , 2 * 3 ]", Val::point({2, 6}), "2,6"},
        {"-2^2", Val::num(-4), "-4"},
        {"2^3^2", Val::num(512), "512"},
        {"(2^3)^2", Val::num(64), "64"},
        {"+-3", Val::num(-3), "-3"},
        {"--3", Val::num(3), "3"},
        {"-+-+3", Val::num(3), "3"},
        {"2 ^ -1", Val::num(0.5), "0.5"},
        {"2^-2^2", Val::num(0.0625), "0.0625"},
        {"10-2-3", Val::num(5), "5"},
        {"8/2/2", Val::num(2), "2"},
        {"2*3+4*5", Val::num(26), "26"},
        {"1 - -2", Val::num(3), "3"},
        {"\t1 +\n2\r\f", Val::num(3), "3"},
        {"1e5", Val::num(100000), "100000"},
        {"1E+2+2.5e-1", Val::num(100.25), "100.25"},
        {".5+5.", Val::num(5.5), "5.5"},
        {"0.1+0.2", Val::num(0.1 + 0.2), "0.3"},
        {"1/3", Val::num(1.0 / 3.0), "0.3333333333"},
        {"PI", Val::num(pi), "3.1415926536"},
        {"e", Val::num(2.718281828459045), "2.7182818285"},
        {"SIN(30)", Val::num(0.49999999999999994), "0.5"},
        {"1/(1e308*10)", Val::num(0), "0"}, // an infinite step is fine on the way
        {"1e-999", Val::num(0), "0"},
    };
    for (const Case& c : cases) {
        auto v = eval_val(c.expr, kNoVars);
        // A failed result has no value to dereference below, so the first failure ends the test.
        // The message after `<<` is evaluated only on failure, so `error()` is not asked of a good
        // result.
        ASSERT_TRUE(v.ok()) << c.expr << ": " << v.error();
        // Value and text are checked apart because the text rounds: `SIN(30)` is
        // 0.49999999999999994 but reads "0.5", so the text alone would hide a change in the last
        // digits.
        EXPECT_EQ(*v, c.want) << c.expr;
        EXPECT_EQ(v->text(), c.text) << c.expr;
    }
}

TEST(CalEval, FunctionsWorkInDegreesAndAnyCase) {
    struct Case {
        const char* expr;
        Val want;
    };
    const double pi = 3.141592653589793;
    // `atan` with two arguments takes y, then x, and can be negative: `atan(-1,-1)` is -135, while
    // `ang([-1,-1])` gives the same direction as 225. With three points, `ang` has its vertex
    // first and turns counterclockwise from the second to the third, so swapping those two makes
    // 90 into 270. `round` takes halves away from zero. `min` and `max` pass over a NaN in either
    // position. `ill` extends its lines past the given points, and a negative `pld` distance goes
    // backwards: (1,1) - 5*(3/5, 4/5) = (-2,-3).
    const Case cases[] = {
        {"cos(60)", Val::num(std::cos(60 * 0.017453292519943295))},
        {"Tan(45)", Val::num(std::tan(45 * 0.017453292519943295))},
        {"asin(1)", Val::num(90)},
        {"acos(0)", Val::num(90)},
        {"atan(1)", Val::num(45)},
        {"atan(1, -1)", Val::num(135)},
        {"atan(-1,-1)", Val::num(-135)},
        {"sqrt(16)", Val::num(4)},
        {"sqr(-3)", Val::num(9)},
        {"abs(-2)", Val::num(2)},
        {"abs([3,4])", Val::num(5)},
        {"ln(e)", Val::num(1)},
        {"log(1000)", Val::num(std::log10(1000.0))},
        {"exp(0)", Val::num(1)},
        {"exp10(3)", Val::num(1000)},
        {"pow(2,10)", Val::num(1024)},
        {"round(2.5)", Val::num(3)},
        {"round(-2.5)", Val::num(-3)},
        {"round(2.4)", Val::num(2)},
        {"trunc(-2.7)", Val::num(-2)},
        {"r2d(pi)", Val::num(180)},
        {"d2r(180)", Val::num(pi)},
        {"min(3,1,2)", Val::num(1)},
        {"max(3,1,2,8,-1,0,7,6)", Val::num(8)},
        {"min(sqrt(-1), 2)", Val::num(2)},
        {"max(2, sqrt(-1))", Val::num(2)},
        {"vec([1,1],[4,5])", Val::point({3, 4})},
        {"vec1([0,0],[0,5])", Val::point({0, 1})},
        {"ang([-1,-1])", Val::num(225)},
        {"ang([1,1],[1,3])", Val::num(90)},
        {"ang([0,0],[1,0],[0,1])", Val::num(90)},
        {"ang([0,0],[0,1],[1,0])", Val::num(270)},
        {"ang([0,0])", Val::num(0)},
        {"ill([0,0],[2,2],[0,2],[2,0])", Val::point({1, 1})},
        {"ill([0,0],[1,0],[5,-1],[5,1])", Val::point({5, 0})},
        {"plt([0,0],[10,0],0.25)", Val::point({2.5, 0})},
        {"pld([0,0],[0,10],3)", Val::point({0, 3})},
        {"pld([1,1],[4,5],-5)", Val::point({-2, -3})},
        {"rot([2,1],[1,1],180)", Val::point({1 + std::cos(pi), 1 + std::sin(pi)})},
        {"rot([1,0],[0,0],90)", Val::point({std::cos(pi / 2), std::sin(pi / 2)})},
    };
    for (const Case& c : cases) {
        auto v = eval_val(c.expr, kNoVars);
        ASSERT_TRUE(v.ok()) << c.expr << ": " << v.error();
        // These results go through degree conversions and math library calls, so they are compared
        // within the tolerance of `same_value`.
        EXPECT_TRUE(same_value(*v, c.want)) << c.expr << " gave " << v->text();
    }
}

// Many rows fix which error is reported first. Arguments are evaluated before the function name is
// looked up, so `foo(bar)` complains of `bar`. A ninth argument is refused before the function's
// own count is checked, and `pld` notices equal points before a third argument of the wrong kind.
// Names are reported in lower case.
TEST(CalEval, ErrorsAreWordForWord) {
    const std::pair<const char*, const char*> cases[] = {
        {"1/0", "division by zero"},
        {"1/-0", "division by zero"},
        {"[1,2]/0", "division by zero"},
        {"[1,2]/[1,1]", "/ needs a number, not a point"},
        {"1/[1,1]", "/ needs a number, not a point"},
        {"1+[1,2]", "can't add or subtract a number and a point"},
        {"[1,2]-3", "can't add or subtract a number and a point"},
        {"2&[1,2]", "& needs a point, not a number"},
        // The left side fails before the right side is read.
        {"2&nothing", "& needs a point, not a number"},
        {"[1,2]&3", "& needs a point, not a number"},
        {"[1,2]^2", "^ needs a number, not a point"},
        {"2^[1,2]", "^ needs a number, not a point"},
        {"2pi", "unexpected `pi`"},
        {"1e", "unexpected `e`"},
        {"1 2", "unexpected `2`"},
        {"(1))", "unexpected `)`"},
        {"3 + 4 )  rest", "unexpected `)  rest`"},
        {"", "expected a number"},
        {"   ", "expected a number"},
        {"1+", "expected a number"},
        {"*2", "expected a number"},
        {"#", "expected a number"},
        {"\v1", "expected a number"},
        {"\xc3\xa9", "expected a number"},
        {"(1+2", "missing )"},
        {"[1 2]", "missing ,"},
        {"[1,2", "missing ]"},
        {"[1,2,3,4]", "missing ]"},
        {"[1<90", "missing ]"},
        {"sin(30", "missing ,"},
        {"sin(30 40)", "missing ,"},
        {"1.2.3", "bad number `1.2.3`"},
        {".", "bad number `.`"},
        {"1..e5", "bad number `1..e5`"},
        {"[[1,2],3]", "a point coordinate needs a number, not a point"},
        {"[1,[1,2]]", "a point coordinate needs a number, not a point"},
        {"[1,2,[3,4]]", "a point coordinate needs a number, not a point"},
        {"[[1,2]<3]", "a point coordinate needs a number, not a point"},
        {"[1<[1,2]]", "a polar angle needs a number, not a point"},
        {"foo", "unknown name `foo`"},
        {"FOO+1", "unknown name `foo`"},
        {"foo(1)", "unknown function `foo`"},
        {"e(1)", "unknown function `e`"},
        {"foo(bar)", "unknown name `bar`"},
        {"min()", "`min` takes 1\u20138 argument(s)"},
        {"atan()", "`atan` takes 1\u20132 argument(s)"},
        {"ang(  )", "`ang` takes 1\u20133 argument(s)"},
        {"sin(1,2)", "`sin` takes 1 argument(s)"},
        {"dist([0,0])", "`dist` takes 2 argument(s)"},
        {"rot([0,0],[1,1])", "`rot` takes 3 argument(s)"},
        {"ill([0,0])", "`ill` takes 4 argument(s)"},
        {"max(1,2,3,4,5,6,7,8,9)", "too many arguments to `max`"},
        {"SIN(1,2,3,4,5,6,7,8,9)", "too many arguments to `sin`"},
        {"sin([1,2])", "sin needs a number, not a point"},
        {"Abs(1)+min(1,[1,2])", "min needs a number, not a point"},
        {"dist(1,[0,0])", "dist needs a point, not a number"},
        {"ang([0,0],1)", "ang needs a point, not a number"},
        {"rot([0,0],[1,1],[2,2])", "rot needs a number, not a point"},
        {"vec1([1,1],[1,1])", "vec1 of two equal points"},
        {"pld([1,1],[1,1],[1,1])", "pld of two equal points"},
        {"pld([0,0],[1,1],[1,1])", "pld needs a number, not a point"},
        {"ill([0,0],[1,0],[0,1],[1,1])", "the lines are parallel"},
        {"ill([0,0],[0,0],[0,1],[1,1])", "the lines are parallel"},
        {"sqrt(-1)", "result is not a finite number"},
        {"1e308*10", "result is not a finite number"},
        {"1e999", "result is not a finite number"},
        {"[1e308*10,1]", "result is not a finite number"},
        {"max(sqrt(-1),sqrt(-1))", "result is not a finite number"},
    };
    for (const auto& [expr, message] : cases) {
        // An expression that wrongly succeeds gives its value's text without the prefix, so it
        // fails the comparison too.
        EXPECT_EQ(shown(expr), std::string("error: ") + message) << expr;
    }
}

// The lookup works with the name in lower case, and that is what an exact key means: `AB` finds
// the key "ab" (5) although "AB" is also there and sorts before it.
TEST(CalEval, VariablesAreNumbersAndPointsFoundByName) {
    EXPECT_EQ(shown("x*3", {{"X", 2}}), "6");
    EXPECT_EQ(shown("p", {{"p", {3, 4, 5}}}), "3,4");
    EXPECT_EQ(shown("p+[1,1]", {{"p", {1.5, 2}}}), "2.5,3");
    // An exact key wins; otherwise the first key in byte order that matches
    // without regard to case.
    EXPECT_EQ(shown("AB", {{"ab", 5}, {"AB", 1}}), "5");
    // No key is exactly "ab", so byte order decides: `A` (0x41) comes before `a` (0x61), and "Ab"
    // is taken.
    EXPECT_EQ(shown("ab", {{"aB", 2}, {"Ab", 1}}), "1");
    // "e" and "pi" are the constants whatever the variables hold.
    EXPECT_EQ(shown("e+pi", {{"e", 5}, {"pi", 5}}), "5.859874482");
    // A usable value is a number or an array of numbers long enough for a point. Anything else
    // reads as an unknown name, with no error of its own, and so does a variables value that is an
    // array instead of an object.
    const char* unusable[] = {
        R"({"x": "text"})", R"({"x": [1]})",      R"({"x": true})", R"({"x": [1, "a"]})",
        R"({"x": null})",   R"({"x": {"a": 1}})", R"([1, 2])",
    };
    for (const char* vars : unusable) {
        EXPECT_EQ(shown("x", json::parse(vars)), "error: unknown name `x`") << vars;
    }
    // An exact key with an unusable value is not passed over for another.
    EXPECT_EQ(shown("x", {{"x", "no"}, {"X", 1}}), "error: unknown name `x`");
}

TEST(CalEval, NumbersAreShownWithTenDecimalsOrScientific) {
    // Plain notation rounds to ten decimals and drops trailing zeros, so eleven nines after the
    // point become "1". The rows bracket the switch to scientific form: 999999999999999 and
    // 0.000001 are plain, 1e15 and 1e-7 are not. Scientific form keeps all the digits the number
    // needs instead of rounding to ten decimals, and negative zero loses its sign.
    const std::pair<double, const char*> cases[] = {
        {28, "28"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.3333333333"},
        {-1.5, "-1.5"},
        {0, "0"},
        {-0.0, "0"},
        {std::nan(""), "NaN"},
        {1e15, "1e15"},
        {999999999999999, "999999999999999"},
        {0.000001, "0.000001"},
        {0.0000001, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-2.5e20, "-2.5e20"},
        {1.2246467991473532e-16, "1.2246467991473532e-16"},
        {1e300, "1e300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {0.99999999999, "1"},
        {123456.7890123456, "123456.7890123456"},
    };
    // Comparing texts lets the NaN row pass, as NaN equals nothing, and tells "0" from "-0", which
    // are equal as numbers.
    for (const auto& [n, text] : cases) EXPECT_EQ(num_text(n), text) << n;
}

TEST(CalEval, ValuesAsJson) {
    EXPECT_EQ(Val::num(28).json().dump(), R"({"value":28.0})");
    EXPECT_EQ(Val::point({3, 4}).json().dump(), R"({"point":[3.0,4.0]})");
    // JSON has no NaN or infinity, and the library writes them as null. The values are built
    // directly because `eval_val` would refuse them as results.
    EXPECT_EQ(Val::num(std::nan("")).json().dump(), R"({"value":null})");
    EXPECT_EQ(Val::point({1, std::numeric_limits<double>::infinity()}).json().dump(),
              R"({"point":[1.0,null]})");
}

TEST(CalEval, LongAndDeepTextsAreRefusedCleanly) {
    // The length limit is on bytes, white space included.
    EXPECT_EQ(shown(std::string(9999, ' ') + "7"), "7");
    // One byte over: 10000 spaces and the digit make 10001, while the line above is exactly at the
    // limit of 10000.
    EXPECT_EQ(shown(std::string(10000, ' ') + "7"), "error: expression too long");
    // Length is checked before nesting, so this reports the length although it is also far too
    // deep.
    EXPECT_EQ(shown(std::string(20'000'000, '(')), "error: expression too long");

    const auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
    EXPECT_EQ(shown(nested(199)), "1");
    // 199 levels are the most accepted. The parentheses balance here, so depth alone causes the
    // error.
    EXPECT_EQ(shown(nested(200)), "error: expression too deeply nested");
    EXPECT_EQ(shown(std::string(5000, '(')), "error: expression too deeply nested");
    // Brackets count towards the depth like parentheses. At 5000 bytes both texts are within the
    // length limit, so it is the depth that stops them.
    EXPECT_EQ(shown(std::string(5000, '[')), "error: expression too deeply nested");
    std::string calls;
    // Function calls nest too: 2000 of them take 8000 bytes, again short enough to reach the depth
    // check.
    for (int i = 0; i < 2000; ++i) calls += "abs(";
    EXPECT_EQ(shown(calls), "error: expression too deeply nested");

    // Signs and powers do not nest: thousands of them read in loops.
    EXPECT_EQ(shown(std::string(9999, '-') + "1"), "-1");
    // An even number of minus signs cancels out, where the odd 9999 above leaves -1. Both texts
    // are exactly 10000 bytes.
    EXPECT_EQ(shown(std::string(9998, '-') + "+1"), "1");
    // The loop adds 3333 powers, 1 + 3*3333 = 10000 bytes. One to any power is 1, so the result
    // does not depend on the count.
    std::string powers = "1";
    while (powers.size() + 3 <= 10000) powers += "^-1";
    EXPECT_EQ(shown(powers), "1");
    // The loop stops at 9999 bytes with 4999 additions, and 1 + 4999 = 5000 shows that none was
    // lost.
    std::string sums = "1";
    while (sums.size() + 2 <= 10000) sums += "+1";
    EXPECT_EQ(shown(sums), "5000");
}

} // namespace
