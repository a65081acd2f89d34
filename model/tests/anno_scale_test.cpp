/*
 * Checks annotation scales on their own, apart from any drawing: the built-in lists, the factor
 * computed from the two unit values, lookup by name, the choice of the current scale, switching
 * entities to annotative, and JSON in both directions. The cases sit in tables that a loop runs
 * through, with the row index or a label in the failure message. Positions in the built-in lists
 * are part of what is checked, since other expectations refer to entries by index.
 */
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "zendral_base/json_error.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/entity.hpp"

namespace {

using namespace zendral_model;

TEST(AnnoScale, MetricList) {
    const auto scales = anno::metric_scales();
    struct Row {
        const char* name;
        double paper, drawing, factor;
    };
    // The factor is drawing units divided by paper units, so 1:50 gives 50 and the enlarging 2:1
    // gives 0.5.
    const Row rows[] = {
        {"1:1", 1, 1, 1},        {"1:2", 1, 2, 2},    {"1:4", 1, 4, 4},     {"1:5", 1, 5, 5},
        {"1:8", 1, 8, 8},        {"1:10", 1, 10, 10}, {"1:16", 1, 16, 16},  {"1:20", 1, 20, 20},
        {"1:30", 1, 30, 30},     {"1:40", 1, 40, 40}, {"1:50", 1, 50, 50},  {"1:100", 1, 100, 100},
        {"2:1", 2, 1, 0.5},      {"4:1", 4, 1, 0.25}, {"8:1", 8, 1, 0.125}, {"10:1", 10, 1, 0.1},
        {"100:1", 100, 1, 0.01},
    };
    // Fatal on purpose: the loop indexes rows by the size of scales, and a longer list would read
    // past the table.
    ASSERT_EQ(scales.size(), std::size(rows));
    for (size_t i = 0; i < scales.size(); ++i) {
        EXPECT_EQ(scales[i].name, rows[i].name) << i;
        EXPECT_EQ(scales[i].paperUnits, rows[i].paper) << i;
        EXPECT_EQ(scales[i].drawingUnits, rows[i].drawing) << i;
        EXPECT_DOUBLE_EQ(scales[i].factor(), rows[i].factor) << i;
    }
}

TEST(AnnoScale, ImperialListAddsSixteenArchitecturalScales) {
    const auto metric = anno::metric_scales();
    const auto scales = anno::imperial_scales();
    // The 17 metric scales come first and unchanged, followed by 16 architectural ones. The fatal
    // check also keeps the index 17 + i below within the list.
    ASSERT_EQ(scales.size(), 33u);
    for (size_t i = 0; i < metric.size(); ++i) EXPECT_EQ(scales[i], metric[i]);
    struct Row {
        const char* name;
        double paper, factor;
    };
    // The paper side is in inches and the drawing side is one foot, 12 inches: a quarter inch to
    // the foot gives 12 / 0.25 = 48.
    const Row rows[] = {
        {R"(1/128" = 1'-0")", 0.0078125, 1536},
        {R"(1/64" = 1'-0")", 0.015625, 768},
        {R"(1/32" = 1'-0")", 0.03125, 384},
        {R"(1/16" = 1'-0")", 0.0625, 192},
        {R"(3/32" = 1'-0")", 0.09375, 128},
        {R"(1/8" = 1'-0")", 0.125, 96},
        {R"(3/16" = 1'-0")", 0.1875, 64},
        {R"(1/4" = 1'-0")", 0.25, 48},
        {R"(3/8" = 1'-0")", 0.375, 32},
        {R"(1/2" = 1'-0")", 0.5, 24},
        {R"(3/4" = 1'-0")", 0.75, 16},
        {R"(1" = 1'-0")", 1, 12},
        {R"(1-1/2" = 1'-0")", 1.5, 8},
        {R"(3" = 1'-0")", 3, 4},
        {R"(6" = 1'-0")", 6, 2},
        {R"(1'-0" = 1'-0")", 12, 1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const AnnoScale& s = scales[17 + i];
        EXPECT_EQ(s.name, rows[i].name) << i;
        EXPECT_EQ(s.paperUnits, rows[i].paper) << i;
        EXPECT_EQ(s.drawingUnits, 12.0) << i;
        // Exact comparison works because these paper sizes are sums of powers of two and the
        // quotients are whole numbers.
        EXPECT_EQ(s.factor(), rows[i].factor) << i;
    }
}

TEST(AnnoScale, FactorNeedsPositiveFiniteUnits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double paper, drawing;
        bool has;
        double factor;
    };
    // Both units must be positive and finite, and so must their quotient. Otherwise there is no
    // factor, and factor() answers 1, so a caller that has to tell a real 1 from the fallback must
    // ask has_factor().
    const Case cases[] = {
        {1, 50, true, 50},         {4, 1, true, 0.25},        {0, 1, false, 1},
        {1, 0, false, 1},          {-1, 2, false, 1},         {inf, 1, false, 1},
        {1, nan, false, 1},        {1e-300, 1e300, false, 1}, // the quotient overflows
        {1e300, 1e-300, false, 1},                            // the quotient underflows to zero
    };
    for (const Case& c : cases) {
        const AnnoScale s = AnnoScale::make("s", c.paper, c.drawing);
        // Unusable units are stored as given, not corrected. The drawing units are not compared;
        // the NaN in one case would not equal even itself.
        EXPECT_EQ(s.paperUnits, c.paper);
        EXPECT_EQ(s.has_factor(), c.has) << c.paper << " " << c.drawing;
        EXPECT_EQ(s.factor(), c.factor) << c.paper << " " << c.drawing;
    }
}

TEST(AnnoScale, FindTrimsAndFoldsAsciiCase) {
    const auto scales = anno::imperial_scales();
    const AnnoScale* s = anno::find_scale(scales, " 1:20\t");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, &scales[7]); // the list entry itself
    // The name is matched as text, so a leading zero is enough to miss.
    EXPECT_EQ(anno::find_scale(scales, "1:020"), nullptr);
    EXPECT_EQ(anno::find_scale({}, "1:1"), nullptr);

    // The first two names differ only in ASCII case, which makes both of them match "detail".
    const std::vector<AnnoScale> named{AnnoScale::make("Detail", 1, 5),
                                       AnnoScale::make("DETAIL", 1, 10),
                                       AnnoScale::make("Éa", 1, 2)};
    EXPECT_EQ(anno::find_scale(named, "detail"), &named[0]); // the first match wins
    EXPECT_EQ(anno::find_scale(named, "\xC2\xA0"
                                      "Éa"),
              &named[2]);                              // no-break space trimmed
    EXPECT_EQ(anno::find_scale(named, "éa"), nullptr); // é is not folded
}

TEST(AnnoScale, CurrentScaleResolution) {
    const auto imperial = anno::imperial_scales();
    const AnnoScale one = AnnoScale::make("1:1", 1, 1);
    struct Case {
        const char* what;
        std::vector<AnnoScale> scales;
        std::optional<std::string_view> cannoscale;
        AnnoScale expected;
    };
    // A nullopt stands for a variable that is not text. An unknown name or nullopt leads to the
    // list's own 1:1 if there is one, with whatever units it has, and otherwise to a new 1:1. When
    // the first match has no factor, the search does not go on to a later usable entry of the same
    // name: the result is 1:1. Units of -1 and -50 would divide to 50, but negative units are
    // unusable all the same.
    const Case cases[] = {
        {"blanks around", imperial, " 1:50 ", imperial[10]},
        {"any ASCII case", {AnnoScale::make("Half", 1, 2)}, "HALF", AnnoScale::make("Half", 1, 2)},
        {"not the same text", imperial, "1:050", imperial[0]},
        {"empty list", {}, "1:50", one},
        {"not text", imperial, std::nullopt, imperial[0]},
        {"not text, no 1:1 in the list", {AnnoScale::make("1:50", 1, 50)}, std::nullopt, one},
        {"1:1 with other units is taken as listed",
         {AnnoScale::make("1:1", 2, 2)},
         std::nullopt,
         AnnoScale::make("1:1", 2, 2)},
        {"first match unusable",
         {AnnoScale::make("1:50", 0, 50), AnnoScale::make("1:50", 1, 50)},
         "1:50",
         one},
        {"negative units", {AnnoScale::make("x", -1, -50)}, "x", one},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anno::current_scale(c.scales, c.cannoscale), c.expected) << c.what;
    }
}

// Takes both arguments by value and moves them in, so each entity in the loops below owns its own
// copy of the kind.
Entity entity_of(EntityKindVariant kind, std::vector<AnnoScale> scales = {}) {
    Entity e;
    e.kind.v = std::move(kind);
    e.common.annoScales = std::move(scales);
    return e;
}

TEST(AnnoScale, SetAnnotativeOnlyOnCapableKindsWithoutScales) {
    const AnnoScale s50 = AnnoScale::make("1:50", 1, 50);
    const AnnoScale s1 = AnnoScale::make("1:1", 1, 1);

    // The dimension record has no default constructor; build it from its kind.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    const Dimension dim{.kind = DimKind{DimKind::Aligned{}}};
#pragma GCC diagnostic pop
    const EntityKindVariant capable[] = {Text{}, MText{}, Insert{}, dim, MLeader{}, Hatch{}};
    for (const auto& k : capable) {
        Entity e = entity_of(k);
        EXPECT_TRUE(anno::annotation_capable(e)) << e.kind.tag();
        // An entity without scales receives exactly the one passed in.
        anno::set_annotative(e, true, s50);
        EXPECT_EQ(e.common.annoScales, std::vector<AnnoScale>{s50}) << e.kind.tag();
    }
    const EntityKindVariant others[] = {Line{}, Circle{}, Attrib{}, Leader{}, MLine{}, Table{}};
    for (const auto& k : others) {
        Entity e = entity_of(k);
        EXPECT_FALSE(anno::annotation_capable(e)) << e.kind.tag();
        // For the other kinds, switching on does nothing and reports nothing; a caller that needs
        // to know asks annotation_capable first.
        anno::set_annotative(e, true, s50);
        EXPECT_TRUE(e.common.annoScales.empty()) << e.kind.tag();
    }

    Entity text = entity_of(Text{}, {s1});
    // The entity is annotative already, so switching on again neither adds 1:50 nor replaces its
    // 1:1.
    anno::set_annotative(text, true, s50);
    EXPECT_EQ(text.common.annoScales, std::vector<AnnoScale>{s1});

    // Off empties the list of any kind, even one that could not be made annotative.
    anno::set_annotative(text, false, s50);
    EXPECT_TRUE(text.common.annoScales.empty());
    Entity line = entity_of(Line{}, {s1, s50});
    anno::set_annotative(line, false, s1);
    EXPECT_TRUE(line.common.annoScales.empty());
}

TEST(AnnoScale, SupportsScaleFoldsCaseButDoesNotTrim) {
    Common c;
    // "Detail A" has the units of 1:20, yet "1:20" is not supported: names are compared here, not
    // factors. Unlike find_scale, the padded " 1:1 " fails too, so a caller has to trim the name
    // beforehand.
    c.annoScales = {AnnoScale::make("1:1", 1, 1), AnnoScale::make("Detail A", 1, 20)};
    EXPECT_TRUE(c.supports_scale("1:1"));
    EXPECT_TRUE(c.supports_scale("detail a"));
    EXPECT_TRUE(c.supports_scale("DETAIL A"));
    EXPECT_FALSE(c.supports_scale(" 1:1 "));
    EXPECT_FALSE(c.supports_scale("1:20"));
    EXPECT_FALSE(Common{}.supports_scale("1:1"));
}

TEST(AnnoScale, JsonWritesNameThenUnits) {
    std::string text;
    append_json(text, AnnoScale::make(R"(1/4" = 1'-0")", 0.25, 12));
    EXPECT_EQ(text, R"({"name":"1/4\" = 1'-0\"","paperUnits":0.25,"drawingUnits":12.0})");

    // append_json adds to the end of the string, so the earlier output has to be cleared first.
    text.clear();
    append_json(text, std::vector<AnnoScale>{
                          AnnoScale::make("1:1", 1, 1),
                          AnnoScale::make("x", std::numeric_limits<double>::infinity(), 2)});
    // JSON has no infinity, so an infinite unit is written as null. Whole numbers keep their ".0".
    EXPECT_EQ(text, R"([{"name":"1:1","paperUnits":1.0,"drawingUnits":1.0},)"
                    R"({"name":"x","paperUnits":null,"drawingUnits":2.0}])");

    // The keys come out in alphabetical order here because a nlohmann::json object sorts them; the
    // text written by append_json keeps the order name, paper units, drawing units.
    EXPECT_EQ(to_json_value(AnnoScale::make("1:2", 1, 2)).dump(),
              R"({"drawingUnits":2.0,"name":"1:2","paperUnits":1.0})");
}

TEST(AnnoScale, JsonReading) {
    struct Case {
        const char* text;
        const char* error; // empty when the read succeeds
    };
    // An object may list its keys in any order and carry unknown ones, which are ignored. An array
    // is read by position and must have exactly three elements. Numbers may be written as
    // integers, but a number in quotes is refused, and so is a number as the name. The messages
    // are compared word for word, so any change of wording has to be made here too.
    const Case cases[] = {
        {R"({"name":"1:50","paperUnits":1,"drawingUnits":50})", ""},
        {R"({"drawingUnits":50.0,"extra":[1],"paperUnits":1,"name":"1:50"})", ""},
        {R"(["1:50",1,50])", ""},
        {R"({"name":"1:50","paperUnits":1})", "missing field `drawingUnits`"},
        {R"({"paperUnits":1,"drawingUnits":50})", "missing field `name`"},
        {R"(["1:50",1])", "invalid length 2, expected struct AnnoScale with 3 elements"},
        {R"(["1:50",1,50,4])", "invalid length 4, expected fewer elements in array"},
        {R"({"name":"1:50","paperUnits":"1","drawingUnits":50})",
         R"(invalid type: string "1", expected f64)"},
        {R"({"name":50,"paperUnits":1,"drawingUnits":50})",
         "invalid type: integer `50`, expected a string"},
        {R"("1:50")", R"(invalid type: string "1:50", expected struct AnnoScale)"},
    };
    for (const Case& c : cases) {
        // Parsing and reading are separate steps: each text in the table is valid JSON, so the
        // errors expected here come from anno_scale_from_json alone.
        auto v = zendral_base::parse_json(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        auto s = anno_scale_from_json(*v);
        if (*c.error == '\0') {
            ASSERT_TRUE(s.ok()) << c.text << ": " << s.error();
            EXPECT_EQ(*s, AnnoScale::make("1:50", 1, 50)) << c.text;
        } else {
            ASSERT_FALSE(s.ok()) << c.text;
            EXPECT_EQ(s.error(), c.error) << c.text;
        }
    }
    // A key repeated in the text is refused by the parser.
    EXPECT_FALSE(
        zendral_base::parse_json(R"({"name":"a","name":"b","paperUnits":1,"drawingUnits":1})")
            .ok());

    // Round trip of the whole imperial list; its names contain inch marks, which must be escaped
    // on writing and restored on reading.
    std::string text;
    append_json(text, anno::imperial_scales());
    auto v = zendral_base::parse_json(text);
    ASSERT_TRUE(v.ok());
    auto back = anno_scales_from_json(*v);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, anno::imperial_scales());
    // A list must be a JSON array: even an empty object is an error and is not read as an empty
    // list.
    EXPECT_FALSE(anno_scales_from_json(nlohmann::json::object()).ok());
}

} // namespace
