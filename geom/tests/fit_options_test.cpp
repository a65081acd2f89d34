/*
 * Checks how fit options are read from text, cleaned up, compared and written as JSON. Parsing and
 * clean-up run over tables of input and expected result, with the failing input printed where a
 * message is given. The clean-up tests read their results from the value that sanitized() returns.
 * The JSON tests hold the text form to exact strings and then check that the value tree carries
 * the same content.
 */
#include "zendral_geom/fit_options.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "geom_test_support.hpp"

namespace {

using namespace zendral_geom::test;

using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::parse_knot_param;
using zendral_geom::Vec2;

// An expected nullopt means the text is refused, which is a different result from falling back on
// Chord.
struct ParseCase {
    const char* text;
    std::optional<KnotParam> expected;
};

TEST(KnotParamParse, ReadsTheKnownWordsAfterTrimmingAndLowering) {
    // "  SQUARE ROOT \t" is trimmed and lowered to "square root", which matches. The whole
    // remaining text has to match: "chordal" fails although it begins with "chord", and a doubled
    // inner space is not collapsed.
    const ParseCase cases[] = {
        {"chord", KnotParam::Chord},
        {"C", KnotParam::Chord},
        {"0", KnotParam::Chord},
        {"sqrt", KnotParam::SqrtChord},
        {"SquareRoot", KnotParam::SqrtChord},
        {"  SQUARE ROOT \t", KnotParam::SqrtChord},
        {"Centripetal", KnotParam::SqrtChord},
        {"s", KnotParam::SqrtChord},
        {"1", KnotParam::SqrtChord},
        {"uniform", KnotParam::Uniform},
        {"U", KnotParam::Uniform},
        {"2", KnotParam::Uniform},
        // Unicode white space (no-break space, ideographic space) is trimmed too.
        {"\xC2\xA0uniform\xE3\x80\x80", KnotParam::Uniform},
        {"chordal", std::nullopt},
        {"square  root", std::nullopt},
        {"3", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        // Only ASCII letters are lowered.
        {"\xC3\x9Aniform", std::nullopt},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(parse_knot_param(c.text), c.expected) << c.text;
}

TEST(KnotParamName, NamesEachVariant) {
    EXPECT_STREQ(zendral_geom::knot_param_name(KnotParam::Chord), "Chord");
    EXPECT_STREQ(zendral_geom::knot_param_name(KnotParam::SqrtChord), "SqrtChord");
    EXPECT_STREQ(zendral_geom::knot_param_name(KnotParam::Uniform), "Uniform");
}

struct TangentCase {
    std::optional<Vec2> given;
    std::optional<Vec2> expected;
};

// {3, 4} has length 5 and becomes {0.6, 0.8}. Both limits belong to the lower side: length 1e-12
// is dropped and length 1e-9 gives the zero vector, so a tangent that is present may still have no
// direction.
TEST(FitOptionsSanitized, TangentsBecomeUnitVectorsOrAreDropped) {
    const TangentCase cases[] = {
        {std::nullopt, std::nullopt},
        {Vec2{3.0, 4.0}, Vec2{0.6, 0.8}},
        {Vec2{0.0, -2.0}, Vec2{0.0, -1.0}},
        // Longer than 1e-12 but not longer than 1e-9: stays, as the zero vector.
        {Vec2{1e-10, 0.0}, Vec2{0.0, 0.0}},
        {Vec2{0.0, 1e-9}, Vec2{0.0, 0.0}},
        {Vec2{1e-13, 0.0}, std::nullopt},
        {Vec2{1e-12, 0.0}, std::nullopt},
        {Vec2{0.0, 0.0}, std::nullopt},
        {Vec2{kNaN, 1.0}, std::nullopt},
        {Vec2{1.0, kInf}, std::nullopt},
    };
    for (const TangentCase& c : cases) {
        FitOptions o;
        // Both ends get the same input, so a rule applied to one end alone would fail here.
        o.start_tangent = c.given;
        o.end_tangent = c.given;
        const FitOptions s = o.sanitized();
        EXPECT_EQ(s.start_tangent, c.expected);
        EXPECT_EQ(s.end_tangent, c.expected);
    }
}

// An infinite tolerance becomes 0, not a very large value, and 1e-300 stays: small tolerances have
// no cut-off as tangents do.
TEST(FitOptionsSanitized, ToleranceBecomesAFiniteNonNegativeValue) {
    const std::pair<double, double> cases[] = {
        {0.5, 0.5},  {0.0, 0.0},  {-0.0, 0.0},  {-1.0, 0.0},
        {kNaN, 0.0}, {kInf, 0.0}, {-kInf, 0.0}, {1e-300, 1e-300},
    };
    for (auto [given, expected] : cases) {
        FitOptions o;
        o.tolerance = given;
        const double t = o.sanitized().tolerance;
        EXPECT_EQ(t, expected) << given;
        // -0.0 == 0.0 holds, so the comparison above cannot tell them apart; the sign bit can.
        EXPECT_FALSE(std::signbit(t)) << given;
    }
}

TEST(FitOptionsSanitized, KeepsTheParametrisation) {
    FitOptions o;
    o.knots = KnotParam::Uniform;
    o.start_tangent = Vec2{0.0, 5.0};
    o.tolerance = 2.0;
    const FitOptions s = o.sanitized();
    EXPECT_EQ(s.knots, KnotParam::Uniform);
    EXPECT_EQ(s.start_tangent, (Vec2{0.0, 1.0}));
    EXPECT_EQ(s.end_tangent, std::nullopt);
    EXPECT_EQ(s.tolerance, 2.0);
}

TEST(FitOptionsEquality, ComparesFieldsNumerically) {
    FitOptions a, b;
    EXPECT_EQ(a, b);
    a.start_tangent = Vec2{-0.0, 1.0};
    EXPECT_NE(a, b);
    // The start tangents now differ in the sign of a zero, which numeric comparison ignores.
    b.start_tangent = Vec2{0.0, 1.0};
    EXPECT_EQ(a, b);
    // NaN is unequal to itself, so options with a NaN tolerance do not match even with all other
    // fields equal.
    a.tolerance = kNaN;
    b.tolerance = kNaN;
    EXPECT_NE(a, b);
}

TEST(FitOptionsJson, DefaultText) {
    std::string out;
    append_json(out, FitOptions{});
    EXPECT_EQ(out, R"({"knots":"Chord","start_tangent":null,"end_tangent":null,"tolerance":0.0})");
}

TEST(FitOptionsJson, TextWithTangentsAndValueTreeAgree) {
    FitOptions o;
    o.knots = KnotParam::SqrtChord;
    o.start_tangent = Vec2{1.0, 0.0};
    o.end_tangent = Vec2{0.6, -0.8};
    o.tolerance = 0.25;
    std::string out;
    append_json(out, o);
    EXPECT_EQ(out, R"({"knots":"SqrtChord","start_tangent":{"x":1.0,"y":0.0},)"
                   R"("end_tangent":{"x":0.6,"y":-0.8},"tolerance":0.25})");
    const nlohmann::json v = to_json_value(o);
    // Comparing parsed values ignores key order, which differs between the two forms.
    EXPECT_EQ(v, nlohmann::json::parse(out));
    // nlohmann::json keeps object keys sorted by default, so "end_tangent" comes before "knots"
    // here.
    EXPECT_EQ(v.dump(), R"({"end_tangent":{"x":0.6,"y":-0.8},"knots":"SqrtChord",)"
                        R"("start_tangent":{"x":1.0,"y":0.0},"tolerance":0.25})");
}

TEST(FitOptionsJson, NonFiniteToleranceIsNull) {
    FitOptions o;
    o.knots = KnotParam::Uniform;
    o.tolerance = kInf;
    std::string out;
    append_json(out, o);
    EXPECT_EQ(out,
              R"({"knots":"Uniform","start_tangent":null,"end_tangent":null,"tolerance":null})");
    // dump() would print an infinite number as null as well, so this looks at the type stored in
    // the tree.
    EXPECT_TRUE(to_json_value(o)["tolerance"].is_null());
}

} // namespace
