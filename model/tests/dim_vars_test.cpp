#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "zendral_base/json_error.hpp"
#include "zendral_model/dim_vars.hpp"

namespace {

using namespace zendral_model;
using nlohmann::json;

json parse(const char* text) {
    auto r = zendral_base::parse_json(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? *r : json();
}

HVal i(std::int64_t v) {
    return HVal::Int{v};
}
HVal r(double v) {
    return HVal::Real{v};
}
HVal s(const char* v) {
    return HVal::Str{v};
}
HVal pt(double x, double y) {
    return HVal::Point{{x, y, 0}};
}

Header header_with(std::initializer_list<std::pair<const char*, HVal>> vars) {
    Header h;
    for (const auto& [name, value] : vars) h.set(name, value);
    return h;
}

TEST(DimVarTable, PairsEveryStyleFieldButNameAndAnnotativeOnce) {
    std::set<std::string> fields, vars;
    for (const DimVar& row : kDimVars) {
        EXPECT_EQ(Header::normalize(row.var), row.var); // stored names are normalised
        EXPECT_EQ(DimStyle::field_name(row.var), row.field) << row.var;
        EXPECT_EQ(DimStyle::field_name(row.field), row.field) << row.field;
        vars.insert(std::string(row.var));
        fields.insert(std::string(row.field));
    }
    EXPECT_EQ(vars.size(), 67u);

    std::set<std::string> keys;
    const json standard = to_json_value(DimStyle{});
    for (auto it = standard.begin(); it != standard.end(); ++it) keys.insert(it.key());
    keys.erase("name");
    keys.erase("annotative");
    EXPECT_EQ(fields, keys);

    EXPECT_EQ(kDimVars.front().var, "DIMSCALE");
    EXPECT_EQ(kDimVars.back().var, "DIMJOGANG");
}

TEST(DimVarTable, NameFieldsCompareWithoutCase) {
    for (const char* f : {"textStyle", "arrowBlock", "arrowBlock1", "arrowBlock2",
                          "leaderArrowBlock", "dimLinetype", "extLinetype1", "extLinetype2"})
        EXPECT_TRUE(is_dim_name_field(f)) << f;
    for (const char* f : {"post", "altPost", "decimalSeparator", "name", "scale"})
        EXPECT_FALSE(is_dim_name_field(f)) << f;
}

TEST(CurrentDimStyle, FoundByTheDimstyleTextIgnoringAsciiCase) {
    DimStyle lower;
    lower.name = "standard";
    lower.arrowSize = 9;
    DimStyle later = DimStyle::iso25();
    later.name = "ISO-25";
    DimStyle duplicate = DimStyle::iso25();
    duplicate.name = "iso-25";
    duplicate.arrowSize = 7;
    const std::vector<DimStyle> styles{lower, later, duplicate};

    // DIMSTYLE missing, or not a text: "Standard" in any case.
    EXPECT_EQ(current_dim_style(Header{}, styles), &styles[0]);
    EXPECT_EQ(current_dim_style(header_with({{"DIMSTYLE", i(3)}}), styles), &styles[0]);
    // The first match in list order.
    EXPECT_EQ(current_dim_style(header_with({{"DIMSTYLE", s("Iso-25")}}), styles), &styles[1]);
    EXPECT_EQ(current_dim_style(header_with({{"DIMSTYLE", s("Nope")}}), styles), nullptr);
    EXPECT_EQ(current_dim_style(Header{}, {}), nullptr);
}

struct OverrideCase {
    const char* label;
    Header header;
    const char* expected;
};

TEST(DimOverrides, HeaderValuesThatDifferFromTheCurrentStyle) {
    const std::vector<DimStyle> styles{DimStyle{}, DimStyle::iso25()};
    const OverrideCase cases[] = {
        {"equal scale", header_with({{"DIMSCALE", r(1.0)}}), "{}"},
        {"scale 2", header_with({{"DIMSCALE", r(2.0)}}), R"({"scale":2.0})"},
        // The value as the style stores it: an integer scale becomes a float.
        {"integer scale equal", header_with({{"DIMSCALE", i(1)}}), "{}"},
        {"integer scale 3", header_with({{"DIMSCALE", i(3)}}), R"({"scale":3.0})"},
        {"text style in other case", header_with({{"DIMTXSTY", s("STANDARD")}}), "{}"},
        {"other text style", header_with({{"DIMTXSTY", s("Romans")}}), R"({"textStyle":"Romans"})"},
        {"arrow block", header_with({{"DIMBLK", s("_ArchTick")}}), R"({"arrowBlock":"_ArchTick"})"},
        // Case counts for texts that are not names.
        {"post", header_with({{"DIMPOST", s("")}, {"DIMAPOST", s("MM")}}), R"({"altPost":"MM"})"},
        {"point for a number", header_with({{"DIMASZ", pt(1, 2)}}), "{}"},
        {"nan for a number", header_with({{"DIMASZ", r(std::nan(""))}}), "{}"},
        {"out of range", header_with({{"DIMTXT", r(0.0)}}), "{}"},
        {"rounded decimals", header_with({{"DIMDEC", r(2.6)}}), R"({"decimals":3})"},
        {"decimals as text", header_with({{"DIMDEC", s(" 4 ")}}), "{}"},
        {"flag from integer", header_with({{"DIMTIH", i(0)}, {"DIMTOH", i(1)}}),
         R"({"textInsideHorizontal":false})"},
        {"colour numbers", header_with({{"DIMCLRD", i(0)}, {"DIMCLRT", i(1)}}),
         R"({"textColor":{"kind":"index","value":1}})"},
        {"lineweights", header_with({{"DIMLWD", i(-2)}, {"DIMLWE", i(25)}}),
         R"({"extLineweight":25})"},
        {"unrelated variables", header_with({{"CLAYER", s("0")}, {"DIMSTYLE", s("Standard")}}),
         "{}"},
        {"current style is ISO-25",
         header_with({{"DIMSTYLE", s("iso-25")}, {"DIMASZ", r(2.5)}, {"DIMTAD", i(0)}}),
         R"({"textAbove":0})"},
        {"missing style", header_with({{"DIMSTYLE", s("Nope")}, {"DIMSCALE", r(2.0)}}), "{}"},
    };
    for (const OverrideCase& c : cases) {
        const json got = dim_overrides(c.header, styles);
        EXPECT_EQ(got, parse(c.expected)) << c.label;
        // Integers stay integers and floats stay floats.
        EXPECT_EQ(got.dump(), parse(c.expected).dump()) << c.label;
    }
}

TEST(DimOverrides, EveryRowStartsFromTheUnchangedStyle) {
    // Two variables that address one field each report their own value.
    const Header h = header_with({{"DIMSCALE", r(2.0)}, {"DIMASZ", r(0.5)}, {"DIMDEC", i(4)}});
    EXPECT_EQ(dim_overrides(h, {DimStyle{}}), parse(R"({"scale":2.0,"arrowSize":0.5})"));
    EXPECT_TRUE(dim_overrides(h, {}).empty());
}

TEST(DimOverrides, OverridesGiveTheHeaderSettingsBack) {
    // A style seen through the overrides shows what the header asks for.
    const Header h = header_with({{"DIMSTYLE", s("ISO-25")},
                                  {"DIMASZ", r(3.0)},
                                  {"DIMCLRD", i(5)},
                                  {"DIMLWD", s("ByLayer")},
                                  {"DIMTOL", i(1)}});
    const std::vector<DimStyle> styles{DimStyle{}, DimStyle::iso25()};
    const json overrides = dim_overrides(h, styles);
    const DimStyle seen = DimStyle::iso25().with_overrides(overrides);
    DimStyle expected = DimStyle::iso25();
    expected.arrowSize = 3.0;
    expected.dimLineColor = Color::Index{5};
    expected.dimLineweight = Lineweight::by_layer();
    expected.tolerance = true;
    EXPECT_EQ(seen, expected);
}

TEST(SyncDimVars, HeaderVariablesTakeTheStyleValueInTheirOwnAlternative) {
    DimStyle style;
    style.scale = 2.0;
    const std::vector<DimStyle> styles{style};
    struct Case {
        const char* label;
        const char* var;
        HVal held;
        std::optional<HVal> after; // none: removed
    };
    const Case cases[] = {
        {"int arrow size 0.18 is removed", "DIMASZ", i(1), std::nullopt},
        {"real decimals", "DIMDEC", r(0.0), r(4.0)},
        {"int decimals", "DIMDEC", i(0), i(4)},
        {"int scale 2.0", "DIMSCALE", i(0), i(2)},
        {"real scale", "DIMSCALE", r(9.0), r(2.0)},
        {"int flag", "DIMTIH", i(0), i(1)},
        {"real flag is removed", "DIMTIH", r(0.0), std::nullopt},
        {"text style", "DIMTXSTY", s("x"), s("Standard")},
        {"text for a number is removed", "DIMASZ", s("1"), std::nullopt},
        {"int lineweight", "DIMLWD", i(25), i(-2)},
        {"real lineweight", "DIMLWE", r(25.0), r(-2.0)},
        {"int colour is removed", "DIMCLRD", i(3), std::nullopt},
        {"point is removed", "DIMGAP", pt(1, 1), std::nullopt},
        {"text separator", "DIMDSEP", s(","), s(".")},
    };
    for (const Case& c : cases) {
        Header h = header_with({{c.var, c.held}, {"CLAYER", s("0")}});
        sync_dim_vars(h, styles);
        const HVal* got = h.get(c.var);
        if (c.after) {
            ASSERT_NE(got, nullptr) << c.label;
            EXPECT_EQ(*got, *c.after) << c.label;
        } else {
            EXPECT_EQ(got, nullptr) << c.label;
        }
        EXPECT_EQ(*h.get("CLAYER"), s("0")) << c.label;
        EXPECT_EQ(h.vars().size(), c.after ? 2u : 1u) << c.label;
    }
}

TEST(SyncDimVars, IntegersOnlyFromWholeRealsBelow1e15) {
    struct Case {
        double scale;
        std::optional<std::int64_t> stored;
    };
    const Case cases[] = {
        {2.0, 2},
        {-3.0, -3},
        {2.5, std::nullopt},
        {999999999999999.0, 999999999999999},
        {1e15, std::nullopt},
        {-1e15, std::nullopt},
    };
    for (const Case& c : cases) {
        DimStyle style;
        style.scale = c.scale;
        Header h = header_with({{"DIMSCALE", i(0)}});
        sync_dim_vars(h, {style});
        if (c.stored) {
            ASSERT_NE(h.get("DIMSCALE"), nullptr) << c.scale;
            EXPECT_EQ(*h.get("DIMSCALE"), i(*c.stored)) << c.scale;
        } else {
            EXPECT_EQ(h.get("DIMSCALE"), nullptr) << c.scale;
        }
    }
}

TEST(SyncDimVars, NeverAddsAndNeedsACurrentStyle) {
    const std::vector<DimStyle> styles{DimStyle{}, DimStyle::iso25()};

    Header h = header_with({{"DIMSTYLE", s("ISO-25")}, {"DIMSCALE", r(4.0)}});
    sync_dim_vars(h, styles);
    EXPECT_EQ(h, header_with({{"DIMSTYLE", s("ISO-25")}, {"DIMSCALE", r(1.0)}}));

    const Header missing =
        header_with({{"DIMSTYLE", s("Nope")}, {"DIMSCALE", r(4.0)}, {"DIMASZ", pt(0, 0)}});
    Header unchanged = missing;
    sync_dim_vars(unchanged, styles);
    EXPECT_EQ(unchanged, missing);

    // A metric drawing switched to ISO-25 shows the style's sizes.
    Header metric = Header::metric();
    metric.set("DIMSTYLE", s("ISO-25"));
    metric.set("DIMASZ", r(0.18));
    metric.set("DIMTXT", r(0.18));
    sync_dim_vars(metric, styles);
    EXPECT_EQ(metric.f64("DIMASZ", 0), 2.5);
    EXPECT_EQ(metric.f64("DIMTXT", 0), 2.5);
    EXPECT_EQ(metric.f64("DIMSCALE", 0), 1.0);
    EXPECT_TRUE(dim_overrides(metric, styles).empty());
}

} // namespace
