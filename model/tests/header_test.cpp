#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "zendral_model/header.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;
using nlohmann::json;

using zendral_model::test::kInf;
using zendral_model::test::kNaN;

TEST(HeaderNames, NormaliseDollarsAndAsciiCase) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"$$clayer", "CLAYER"},
        {"clayer", "CLAYER"},
        {"DimScale", "DIMSCALE"},
        {"$A$b", "A$B"}, // only leading dollar signs go
        {"$$$", ""},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"}, // é is not folded, t is
        {"x-1_y", "X-1_Y"},
    };
    for (const Case& c : cases) EXPECT_EQ(Header::normalize(c.name), c.key) << c.name;
}

TEST(HeaderNames, EverySpellingReachesOneVariable) {
    Header h = Header::common();
    const HVal* v = h.get("$$clayer");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, HVal(HVal::Str{"0"}));

    h = Header::metric();
    const size_t before = h.vars().size();
    const auto previous = h.set("dimscale", HVal::Real{2.0});
    EXPECT_EQ(previous, std::optional<HVal>(HVal::Real{1.0}));
    EXPECT_EQ(h.vars().size(), before);
    EXPECT_EQ(h.vars().count("DIMSCALE"), 1u);
    EXPECT_EQ(*h.get("DIMSCALE"), HVal(HVal::Real{2.0}));

    EXPECT_EQ(h.set("NEWVAR", HVal::Int{1}), std::nullopt);
    h.set_str("$newvar", "text");
    EXPECT_EQ(*h.get("NEWVAR"), HVal(HVal::Str{"text"}));

    EXPECT_TRUE(h.remove("NEWVAR"));
    EXPECT_EQ(h.get("newvar"), nullptr);
    EXPECT_FALSE(h.remove("NEWVAR"));
}

TEST(HeaderNames, NonAsciiLettersKeepTheirCase) {
    Header h;
    h.set("\xC3\xA9", HVal::Int{1}); // é
    h.set("\xC3\x89", HVal::Int{2}); // É
    EXPECT_EQ(h.vars().size(), 2u);
    EXPECT_EQ(h.i64("\xC3\xA9", 0), 1);
    EXPECT_EQ(h.i64("\xC3\x89", 0), 2);
}

TEST(HeaderNames, DollarOnlyNameIsTheEmptyName) {
    Header h;
    h.set("$$", HVal::Int{5});
    ASSERT_EQ(h.vars().size(), 1u);
    EXPECT_EQ(h.vars().begin()->first, "");
    EXPECT_EQ(h.i64("", 0), 5);
}

TEST(HeaderNames, IterationIsInByteOrder) {
    Header h;
    h.set("b", HVal::Int{1});
    h.set("A", HVal::Int{2});
    h.set("_", HVal::Int{3});
    h.set("a1", HVal::Int{4});
    std::string order;
    for (const auto& [name, value] : h.vars()) order += name + ",";
    EXPECT_EQ(order, "A,A1,B,_,");
}

// Copies share their variables until one changes; a change through any
// path reaches that copy alone, whichever side made it.
TEST(HeaderCopies, ChangeOneCopyOnly) {
    const Header original = Header::metric();
    struct Case {
        const char* label;
        void (*change)(Header&);
    };
    const Case cases[] = {
        {"set existing", [](Header& h) { h.set("DIMSCALE", HVal::Real{4.0}); }},
        {"set new", [](Header& h) { h.set("NEWVAR", HVal::Int{1}); }},
        {"set text", [](Header& h) { h.set_str("clayer", "Walls"); }},
        {"remove", [](Header& h) { EXPECT_TRUE(h.remove("$textsize")); }},
    };
    for (const Case& c : cases) {
        Header copy = original;
        EXPECT_EQ(copy, original) << c.label;
        c.change(copy);
        EXPECT_NE(copy, original) << c.label;
        EXPECT_EQ(original, Header::metric()) << c.label;

        // The other way round: the source changes, the copy keeps its values.
        Header source = Header::metric();
        const Header kept = source;
        c.change(source);
        EXPECT_EQ(kept, Header::metric()) << c.label;
        EXPECT_EQ(source, copy) << c.label;
    }
}

TEST(HeaderCopies, SetGivesBackTheValueOfThisCopy) {
    Header a = Header::metric();
    a.set("DIMSCALE", HVal::Real{2.0});
    Header b = a;
    EXPECT_EQ(b.set("DIMSCALE", HVal::Real{3.0}), std::optional<HVal>(HVal::Real{2.0}));
    EXPECT_EQ(a.set("DIMSCALE", HVal::Real{5.0}), std::optional<HVal>(HVal::Real{2.0}));
    EXPECT_EQ(a.f64("DIMSCALE", 0.0), 5.0);
    EXPECT_EQ(b.f64("DIMSCALE", 0.0), 3.0);
}

// Storing the value a variable already has changes nothing, and values that
// compare equal but read back differently (-0 and 0) are still stored.
TEST(HeaderCopies, SameValueAgainAndSignedZero) {
    Header a;
    a.set("ANGBASE", HVal::Real{0.0});
    const Header b = a;
    EXPECT_EQ(a.set("angbase", HVal::Real{0.0}), std::optional<HVal>(HVal::Real{0.0}));
    EXPECT_EQ(a, b);

    const auto previous = a.set("ANGBASE", HVal::Real{-0.0});
    ASSERT_TRUE(previous.has_value());
    EXPECT_FALSE(std::signbit(std::get<HVal::Real>(previous->value).value));
    EXPECT_TRUE(std::signbit(std::get<HVal::Real>(a.get("ANGBASE")->value).value));
    EXPECT_FALSE(std::signbit(std::get<HVal::Real>(b.get("ANGBASE")->value).value));

    a.set("INSBASE", HVal::Point{{0.0, 0.0, 0.0}});
    a.set("INSBASE", HVal::Point{{0.0, -0.0, 0.0}});
    EXPECT_TRUE(std::signbit(std::get<HVal::Point>(a.get("INSBASE")->value).value.y));
    a.set("NAN", HVal::Real{kNaN});
    EXPECT_EQ(a.set("NAN", HVal::Real{kNaN}).has_value(), true);
    EXPECT_TRUE(std::isnan(std::get<HVal::Real>(a.get("NAN")->value).value));
}

TEST(HeaderCopies, EmptyAndMovedFromHeadersHoldNothing) {
    Header a = Header::common();
    Header b = std::move(a);
    EXPECT_EQ(b, Header::common());
    EXPECT_TRUE(a.vars().empty()); // NOLINT(bugprone-use-after-move): a moved-from header is usable
    EXPECT_EQ(a, Header{});
    EXPECT_EQ(a.get("CLAYER"), nullptr);
    EXPECT_FALSE(a.remove("CLAYER"));
    a.set("CLAYER", HVal::Str{"1"});
    EXPECT_EQ(a.str("clayer", ""), "1");

    // A header whose every variable was removed equals one that never had any.
    Header c;
    c.set("X", HVal::Int{1});
    EXPECT_TRUE(c.remove("x"));
    EXPECT_EQ(c, Header{});
}

struct F64Case {
    const char* label;
    HVal value;
    double expected;
};

TEST(HeaderReaders, F64FallsBackToTheDefault) {
    const F64Case cases[] = {
        {"padded text", HVal::Str{" 2.5 "}, 2.5},
        {"unicode blanks", HVal::Str{"\xC2\xA0\t-1e2\n"}, -100.0},
        {"letters", HVal::Str{"abc"}, -7.0},
        {"text infinity", HVal::Str{"inf"}, -7.0},
        {"real nan", HVal::Real{kNaN}, -7.0},
        {"real infinity", HVal::Real{kInf}, -7.0},
        {"integer", HVal::Int{3}, 3.0},
        {"real", HVal::Real{0.25}, 0.25},
        {"point", HVal::Point{{1, 2, 3}}, -7.0},
    };
    for (const F64Case& c : cases) {
        Header h;
        h.set("V", c.value);
        EXPECT_EQ(h.f64("v", -7.0), c.expected) << c.label;
    }
    EXPECT_EQ(Header().f64("MISSING", -7.0), -7.0);
}

TEST(HeaderReaders, I64RoundsHalvesAwayFromZeroAndSaturates) {
    struct Case {
        const char* label;
        HVal value;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"2.5", HVal::Real{2.5}, 3},
        {"-2.5", HVal::Real{-2.5}, -3},
        {"2.49", HVal::Real{2.49}, 2},
        {"1e300", HVal::Real{1e300}, std::numeric_limits<std::int64_t>::max()},
        {"-1e300", HVal::Real{-1e300}, std::numeric_limits<std::int64_t>::min()},
        {"2^63", HVal::Real{9223372036854775808.0}, std::numeric_limits<std::int64_t>::max()},
        {"nan", HVal::Real{kNaN}, 42},
        {"infinity", HVal::Real{kInf}, 42},
        {"+7", HVal::Str{"+7"}, 7},
        {"padded -12", HVal::Str{"  -12 "}, -12},
        {"7.0", HVal::Str{"7.0"}, 42},
        {"lone plus", HVal::Str{"+"}, 42},
        {"empty", HVal::Str{""}, 42},
        {"two signs", HVal::Str{"+-7"}, 42},
        {"inner blank", HVal::Str{"1 2"}, 42},
        {"max", HVal::Str{"9223372036854775807"}, std::numeric_limits<std::int64_t>::max()},
        {"min", HVal::Str{"-9223372036854775808"}, std::numeric_limits<std::int64_t>::min()},
        {"overflow", HVal::Str{"9223372036854775808"}, 42},
        {"long zeros", HVal::Str{"000000000000000000000001"}, 1},
        {"point", HVal::Point{}, 42},
        {"integer", HVal::Int{-5}, -5},
    };
    for (const Case& c : cases) {
        Header h;
        h.set("V", c.value);
        EXPECT_EQ(h.i64("V", 42), c.expected) << c.label;
    }
    EXPECT_EQ(Header().i64("MISSING", 42), 42);
}

TEST(HeaderReaders, AsF64KeepsNonFiniteRealsButTheHeaderDoesNot) {
    Header h;
    h.set("V", HVal::Real{kInf});
    EXPECT_EQ(h.get("V")->as_f64(), std::optional<double>(kInf));
    EXPECT_EQ(h.f64("V", 1.5), 1.5);

    EXPECT_EQ(HVal(HVal::Str{"x"}).as_f64(), std::nullopt);
    EXPECT_EQ(HVal(HVal::Point{}).as_f64(), std::nullopt);
    const auto nan = HVal(HVal::Str{"NaN"}).as_f64();
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(HeaderReaders, StrOnlyReadsTexts) {
    Header h = Header::common();
    EXPECT_EQ(h.str("CLAYER", "x"), "0");
    EXPECT_EQ(h.str("CECOLOR", "dflt"), "dflt");
    EXPECT_EQ(h.str("INSBASE", "dflt"), "dflt");
    EXPECT_EQ(h.str("MISSING", "dflt"), "dflt");
}

TEST(DecimalText, ReadsTheCommonSyntaxOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"2.5", 2.5},
        {"+2.5", 2.5},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"2.5e-1", 0.25},
        {"INF", kInf},
        {"-Infinity", -kInf},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"123456789e-500", 0.0},
        {"0e999999999999", 0.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e5", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt}, // trimming is the caller's business
        {"infin", std::nullopt},
        {"nan(1)", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal_f64(c.text), c.value) << c.text;
}

TEST(HeaderDefaults, CommonMetricAndImperialSets) {
    const Header common = Header::common();
    EXPECT_EQ(common.vars().size(), 33u);
    EXPECT_EQ(*common.get("ACADVER"), HVal(HVal::Str{"AC1032"}));
    EXPECT_EQ(*common.get("CELWEIGHT"), HVal(HVal::Int{-1}));
    EXPECT_EQ(*common.get("SNAPUNIT"), HVal(HVal::Point{{0.5, 0.5, 0.0}}));
    EXPECT_EQ(*common.get("CANNOSCALE"), HVal(HVal::Str{"1:1"}));
    EXPECT_EQ(*common.get("ANNOALLVISIBLE"), HVal(HVal::Int{1}));
    EXPECT_EQ(common.get("MEASUREMENT"), nullptr);

    const Header metric = Header::metric();
    EXPECT_EQ(metric.vars().size(), 40u);
    EXPECT_EQ(*metric.get("MEASUREMENT"), HVal(HVal::Int{1}));
    EXPECT_EQ(*metric.get("INSUNITS"), HVal(HVal::Int{4}));
    EXPECT_EQ(*metric.get("TEXTSIZE"), HVal(HVal::Real{2.5}));
    EXPECT_EQ(*metric.get("LIMMAX"), HVal(HVal::Point{{420, 297, 0}}));
    EXPECT_EQ(metric.get("CHAMFERA"), nullptr);
    EXPECT_EQ(metric.get("CHAMFERB"), nullptr);

    const Header imperial = Header::imperial();
    EXPECT_EQ(imperial.vars().size(), 42u);
    EXPECT_EQ(*imperial.get("MEASUREMENT"), HVal(HVal::Int{0}));
    EXPECT_EQ(*imperial.get("INSUNITS"), HVal(HVal::Int{1}));
    EXPECT_EQ(*imperial.get("TEXTSIZE"), HVal(HVal::Real{0.2}));
    EXPECT_EQ(*imperial.get("CHAMFERA"), HVal(HVal::Real{0.0}));
    EXPECT_EQ(*imperial.get("LIMMAX"), HVal(HVal::Point{{12, 9, 0}}));

    // Both unit sets keep every common variable.
    for (const auto& [name, value] : common.vars()) {
        EXPECT_EQ(*metric.get(name), value) << name;
        EXPECT_EQ(*imperial.get(name), value) << name;
    }
}

TEST(HValJson, UntaggedForms) {
    struct Case {
        const char* label;
        HVal value;
        const char* text;
    };
    const Case cases[] = {
        {"int", HVal::Int{-1}, "-1"},
        {"real", HVal::Real{2.0}, "2.0"},
        {"small real", HVal::Real{0.1}, "0.1"},
        {"nan", HVal::Real{kNaN}, "null"},
        {"infinity", HVal::Real{-kInf}, "null"},
        {"text", HVal::Str{"a \"b\""}, "\"a \\\"b\\\"\""},
        {"point", HVal::Point{{1, 2.5, 0}}, R"({"x":1.0,"y":2.5,"z":0.0})"},
    };
    for (const Case& c : cases) {
        std::string text;
        append_json(text, c.value);
        EXPECT_EQ(text, c.text) << c.label;
        EXPECT_EQ(to_json_value(c.value), json::parse(c.text)) << c.label;
    }
    EXPECT_TRUE(to_json_value(HVal::Int{-1}).is_number_integer());
    EXPECT_TRUE(to_json_value(HVal::Real{2.0}).is_number_float());
}

} // namespace
