// PROPERTIES: the drawing's defaults for new objects when nothing is
// targeted, the property record of each kind with its measures, bounds and
// annotation scales, and the target lookup through model space and layouts.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/properties/props.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_geom::PolyVertex;
using zendral_model::Arc;
using zendral_model::Circle;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::Space;
using zendral_model::Text;
using zendral_model::Transparency;

constexpr double kQueryPi = 3.141592653589793;

// Reads through `Session::execute`, so the tests check the record as a caller of the command
// receives it.
struct QuerySheet : Sheet {
    // A failed call is only noted as a failure and gives a null json, so the test runs on. Looking
    // a key up in that null with `at`, as `record` does, then throws.
    json get(const json& args) {
        auto r = s.execute("properties", args);
        EXPECT_TRUE(r.ok()) << error_text(r);
        return r.ok() ? r->get() : json();
    }
    // Gives the entity these annotation scales (of the metric list).
    void scales(Handle h, const std::vector<std::string>& names) {
        std::vector<zendral_model::AnnoScale> list;
        // Each name is dereferenced unchecked, so it must stand in the drawing's own scale list.
        for (const std::string& n : names) list.push_back(*drawing().anno_scale(n));
        // The list replaces the one the entity had. A failing ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(
            setup()
                .modify_entity(h, [&](zendral_model::Entity& e) { e.common.annoScales = list; })
                .ok());
    }
    json record(Handle h) {
        const json out = get({{"handles", {h.hex()}}});
        // Unknown handles are left out of `objects`, so a handle that names nothing makes `at(0)`
        // throw instead of giving an empty record.
        return out.at("objects").at(0);
    }
};

// No annotation scales are set here, so the text starts as not annotative until `scales` gives it
// some.
EntityKind query_text_kind() {
    Text t;
    t.insert = {1, 2, 0};
    t.height = 2.5;
    t.value = "NOTE";
    return EntityKind{std::move(t)};
}

EntityKind query_polyline_kind(std::vector<zendral_geom::Vec2> points, bool closed) {
    LwPolyline pl;
    // The three values after the point stay 0, and the lengths expected below are sums of straight
    // segments, such as 3 + 4 = 7.
    for (zendral_geom::Vec2 p : points) pl.vertices.push_back(PolyVertex{p, 0, 0, 0});
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}

TEST(PropsQueryDefaults, NothingTargetedGivesTheDefaultsOfNewObjects) {
    QuerySheet t;
    auto& header = t.setup().header;
    header.set("CECOLOR", HVal::Int{1});
    header.set("CLAYER", HVal::Str{"Walls"});
    header.set("CELTYPE", HVal::Str{"DASHED"});
    header.set("CELTSCALE", HVal::Real{0.5});
    header.set("CELWEIGHT", HVal::Int{35});
    header.set("TEXTSTYLE", HVal::Str{"Notes"});
    header.set("DIMSTYLE", HVal::Str{"ISO-25"});
    header.set("TEXTSIZE", HVal::Real{3.5});
    // Colour and lineweight come out as display texts, 1 as "Red" and 35 hundredths of a
    // millimetre as "0.35 mm", while the scale and the text height stay numbers.
    const json expected = {{"color", "Red"},
                           {"dimStyle", "ISO-25"},
                           {"layer", "Walls"},
                           {"linetype", "DASHED"},
                           {"linetypeScale", 0.5},
                           {"lineweight", "0.35 mm"},
                           {"selection", "No selection"},
                           {"textHeight", 3.5},
                           {"textStyle", "Notes"}};
    EXPECT_EQ(t.get(nullptr), expected);
    // An empty list of handles is no target at all.
    EXPECT_EQ(t.get({{"handles", json::array()}}), expected);
    // A json object iterates in sorted key order, so this pins the exact set of names, not the
    // order in which the command fills them in.
    std::vector<std::string> keys;
    const json defaults = t.get(nullptr);
    for (const auto& [key, value] : defaults.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"color", "dimStyle", "layer", "linetype", "linetypeScale",
                                        "lineweight", "selection", "textHeight", "textStyle"}));
}

TEST(PropsQueryDefaults, MissingOrOddVariablesFallBack) {
    QuerySheet t;
    auto& header = t.setup().header;
    // These variables are taken out of the header altogether, while `CLAYER` below is kept with a
    // value of the wrong type. Both ways must end in a default, not in an error.
    for (const char* name :
         {"CECOLOR", "CELWEIGHT", "CELTSCALE", "TEXTSIZE", "CELTYPE", "TEXTSTYLE", "DIMSTYLE"})
        header.remove(name);
    header.set("CLAYER", HVal::Int{5}); // not a text
    const json out = t.get(nullptr);
    EXPECT_EQ(out["color"], "ByLayer");
    EXPECT_EQ(out["lineweight"], "ByLayer");
    EXPECT_EQ(out["linetypeScale"], 1.0);
    EXPECT_EQ(out["textHeight"], 0.2);
    EXPECT_EQ(out["layer"], "0");
    EXPECT_EQ(out["linetype"], "ByLayer");
    EXPECT_EQ(out["textStyle"], "Standard");
    EXPECT_EQ(out["dimStyle"], "Standard");
}

TEST(PropsQueryDefaults, ColourWeightAndNumberRules) {
    struct Case {
        const char* var;
        HVal value;
        const char* key;
        json expected;
    };
    // The low 16 bits of 65537 are 1, hence Red, and those of 65536 + 9 are 9, hence 0.09 mm. A
    // text is trimmed and read as a number, so " 3 " is Green but the name "red" falls back to
    // ByLayer. The weight 212 also falls back instead of showing as 2.12 mm, and an infinite scale
    // or a point becomes 1.0.
    const std::vector<Case> cases = {
        {"CECOLOR", HVal::Int{0}, "color", "ByBlock"},
        {"CECOLOR", HVal::Int{7}, "color", "White"},
        {"CECOLOR", HVal::Int{256}, "color", "ByLayer"},
        {"CECOLOR", HVal::Int{65536}, "color", "ByBlock"}, // only the low 16 bits count
        {"CECOLOR", HVal::Int{65537}, "color", "Red"},
        {"CECOLOR", HVal::Str{" 3 "}, "color", "Green"},
        {"CECOLOR", HVal::Real{7.9}, "color", "White"}, // a real is cut, not rounded
        {"CECOLOR", HVal::Str{"red"}, "color", "ByLayer"},
        {"CELWEIGHT", HVal::Int{-3}, "lineweight", "Default"},
        {"CELWEIGHT", HVal::Int{-2}, "lineweight", "ByBlock"},
        {"CELWEIGHT", HVal::Int{25}, "lineweight", "0.25 mm"},
        {"CELWEIGHT", HVal::Int{212}, "lineweight", "ByLayer"},
        {"CELWEIGHT", HVal::Int{65536 + 9}, "lineweight", "0.09 mm"},
        {"CELTSCALE", HVal::Str{" 2.5 "}, "linetypeScale", 2.5},
        {"CELTSCALE", HVal::Str{"big"}, "linetypeScale", 1.0},
        {"CELTSCALE", HVal::Int{3}, "linetypeScale", 3.0},
        {"CELTSCALE", HVal::Real{std::numeric_limits<double>::infinity()}, "linetypeScale", 1.0},
        {"CELTSCALE", HVal::Point{{1, 2, 3}}, "linetypeScale", 1.0},
        {"TEXTSIZE", HVal::Str{"4"}, "textHeight", 4.0},
    };
    for (const Case& c : cases) {
        // A new sheet for each case keeps a variable set by one case from reaching the next.
        QuerySheet t;
        t.set(c.var, c.value);
        EXPECT_EQ(t.get(nullptr)[c.key], c.expected) << c.var << " " << c.key;
    }
}

TEST(PropsQueryRecord, ALineRecordHoldsExactlyItsKeys) {
    QuerySheet t;
    const Handle h = t.add(EntityKind{Line{{0, 0, 0}, {3, 4, 0}}}, Space::model(), "Walls",
                           zendral_model::Color::Index{1});
    // The whole object is compared, so a key too many fails as surely as a missing one; a line
    // must not show `annotative`, for example. The angle is in degrees, about 53.13 for the 3-4-5
    // triangle, and is compared exactly, without a tolerance.
    const json expected = {
        {"angle", std::atan2(4.0, 3.0) * 57.29577951308232},
        {"bounds", {{0.0, 0.0}, {3.0, 4.0}}},
        {"color", "Red"},
        {"geometry",
         {{"type", "line"},
          {"a", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
          {"b", {{"x", 3.0}, {"y", 4.0}, {"z", 0.0}}}}},
        {"handle", h.hex()},
        {"layer", "Walls"},
        {"length", 5.0},
        {"linetype", "ByLayer"},
        {"lineweight", "ByLayer"},
        {"ltscale", 1.0},
        {"transparency", "ByLayer"},
        {"type", "Line"},
        {"visible", true},
    };
    EXPECT_EQ(t.record(h), expected);
}

TEST(PropsQueryRecord, MeasuresOfLinesCirclesArcsAndPolylines) {
    QuerySheet t;
    struct Case {
        const char* what;
        EntityKind kind;
        json expected; // the keys to compare
        std::vector<std::string> absent;
    };
    // The arc length is radius times sweep, 2 · π/2 = π for the quarter arc. An arc from 270° to
    // 90° runs counterclockwise through 0 and sweeps 180°. The closed square counts its closing
    // side, 4 · 2 = 8, and its area keeps the sign of the direction, so clockwise gives −4.
    const std::vector<Case> cases = {
        {"a line straight down", EntityKind{Line{{0, 0, 0}, {0, -1, 0}}}, {{"angle", 270.0}}, {}},
        {"a line to the west", EntityKind{Line{{1, 1, 0}, {0, 1, 0}}}, {{"angle", 180.0}}, {}},
        {"z plays no part in the length",
         EntityKind{Line{{0, 0, 0}, {3, 4, 12}}},
         {{"length", 5.0}},
         {}},
        {"a zero-length line points east",
         EntityKind{Line{{2, 2, 0}, {2, 2, 0}}},
         {{"length", 0.0}, {"angle", 0.0}},
         {"annotative"}},
        {"a unit circle",
         EntityKind{Circle{{0, 0, 0}, 1.0}},
         {{"diameter", 2.0}, {"circumference", 6.283185307179586}, {"area", kQueryPi}},
         {}},
        {"a quarter arc",
         EntityKind{Arc{{0, 0, 0}, 2.0, 0.0, kQueryPi / 2}},
         {{"totalAngle", 90.0}, {"arcLength", kQueryPi}},
         {}},
        {"an arc through 0",
         EntityKind{Arc{{0, 0, 0}, 1.0, 3 * kQueryPi / 2, kQueryPi / 2}},
         {{"totalAngle", 180.0}},
         {}},
        {"equal angles are a whole turn",
         EntityKind{Arc{{0, 0, 0}, 3.0, 1.0, 1.0}},
         {{"totalAngle", 360.0}, {"arcLength", 2 * kQueryPi * 3.0}},
         {}},
        {"an open polyline has no area",
         query_polyline_kind({{0, 0}, {3, 0}, {3, 4}}, false),
         {{"length", 7.0}},
         {"area"}},
        {"a clockwise square has a negative area",
         query_polyline_kind({{0, 0}, {0, 2}, {2, 2}, {2, 0}}, true),
         {{"length", 8.0}, {"area", -4.0}},
         {}},
    };
    for (const Case& c : cases) {
        // All cases share one drawing; each record is fetched by its own handle, so entities added
        // earlier don't disturb it.
        const json record = t.record(t.add(c.kind));
        for (const auto& [key, value] : c.expected.items()) {
            // This has to stop the test: `[]` with a missing key on a const json is undefined
            // behaviour, so the next check may only run when the key is there.
            ASSERT_TRUE(record.contains(key)) << c.what << ": " << key;
            EXPECT_NEAR(record[key].get<double>(), value.get<double>(), 1e-12)
                << c.what << ": " << key;
        }
        for (const std::string& key : c.absent) EXPECT_FALSE(record.contains(key)) << c.what;
    }
}

TEST(PropsQueryRecord, AnnotationScalesOnlyForKindsThatCarryThem) {
    QuerySheet t;
    const json text = t.record(t.add(query_text_kind()));
    // A text without scales still carries both keys, as false and an empty list. A line lacks them
    // entirely, which lets a caller tell "not annotative" from "cannot be annotative".
    EXPECT_EQ(text["annotative"], false);
    EXPECT_EQ(text["annotativeScales"], json::array());
    EXPECT_EQ(text["type"], "Text");
    EXPECT_EQ(text["geometry"]["type"], "text");
    const json line = t.record(t.line({0, 0}, {1, 0}));
    EXPECT_FALSE(line.contains("annotative"));
    EXPECT_FALSE(line.contains("annotativeScales"));

    const Handle scaled = t.add(query_text_kind());
    t.scales(scaled, {"1:1", "1:2"});
    const json record = t.record(scaled);
    EXPECT_EQ(record["annotative"], true);
    // The names come back in the order in which they were given to the entity.
    EXPECT_EQ(record["annotativeScales"], json::array({"1:1", "1:2"}));
}

TEST(PropsQueryRecord, AnAnnotativeTextHiddenAtTheCurrentScaleHasNoBounds) {
    QuerySheet t;
    // With this variable at 0, an annotative object is shown only at scales it supports. The text
    // supports 1:2 alone, so it is hidden at 1:1 and has no extents to report.
    t.set("ANNOALLVISIBLE", HVal::Int{0});
    t.set("CANNOSCALE", HVal::Str{"1:1"});
    const Handle h = t.add(query_text_kind());
    t.scales(h, {"1:2"});
    EXPECT_FALSE(t.record(h).contains("bounds"));
    // Only the current scale changes here, not the text, so the bounds must be worked out against
    // the header at each query.
    t.set("CANNOSCALE", HVal::Str{"1:2"});
    EXPECT_TRUE(t.record(h).contains("bounds"));
}

TEST(PropsQueryRecord, NumbersThatAreNotFiniteComeOutAsNull) {
    QuerySheet t;
    const double inf = std::numeric_limits<double>::infinity();
    // The infinite radius runs on into the diameter and the area. JSON has no way to write
    // infinity, so each of these must be null while the rest of the record stays usable.
    const Handle h = t.add(EntityKind{Circle{{0, 0, 0}, inf}});
    const json record = t.record(h);
    EXPECT_TRUE(record["diameter"].is_null());
    EXPECT_TRUE(record["area"].is_null());
    EXPECT_TRUE(record["geometry"]["radius"].is_null());
    EXPECT_EQ(record["type"], "Circle");
}

TEST(PropsQueryTargets, ListsFoundTargetsInOrderAcrossSpaces) {
    QuerySheet t;
    const Handle a = t.line({0, 0}, {1, 0});
    const Handle paper = t.line({0, 0}, {2, 0}, Space::paper("Layout2"));
    const json out =
        t.get({{"handles", {paper.hex(), "FFFFF", a.hex(), a.hex()}}}); // FFFFF names nothing
    // Four handles go in and three records come out: the unknown one is skipped without an error,
    // and the repeated one is listed twice.
    EXPECT_EQ(out["count"], 3);
    ASSERT_EQ(out["objects"].size(), 3u);
    EXPECT_EQ(out["objects"][0]["handle"], paper.hex());
    EXPECT_EQ(out["objects"][1], out["objects"][2]);
    EXPECT_EQ(out["objects"][1]["handle"], a.hex());

    // Handles that name nothing still count as a target, so the answer is an empty list and not
    // the defaults that an empty `handles` array gives.
    EXPECT_EQ(t.get({{"handles", {"FFFFF"}}}), (json{{"count", 0}, {"objects", json::array()}}));
    // One handle, or the selection.
    EXPECT_EQ(t.get({{"handle", a.hex()}})["count"], 1);
    // Without handles in the arguments the selection is the target, and it may reach across
    // spaces.
    t.s.set_selection({a, paper});
    EXPECT_EQ(t.get(nullptr)["count"], 2);
}

TEST(PropsQueryTargets, BadHandlesFailAndNothingIsRecorded) {
    QuerySheet t;
    // A lone string is not taken as a list of one. The message quotes the value as JSON, with its
    // quotation marks.
    auto r = t.s.execute("properties", {{"handles", "1A"}});
    EXPECT_EQ(error_text(r), "`handles` must be an array of object handles, got \"1A\"");
    r = t.s.execute("properties", {{"handles", {"zz"}}});
    EXPECT_EQ(error_text(r),
              "`handles`: \"zz\" is not an object handle (a hex string such as \"1A2\")");

    t.line({0, 0}, {1, 0});
    // A query must neither put another drawing in the document nor leave an undo step behind.
    const auto before = t.s.docs[t.s.current].drawing;
    EXPECT_TRUE(t.s.execute("properties", json::object()).ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());
}

TEST(PropsQueryTargets, NoDrawingOpen) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    // The runner called directly reports the lack of a document itself. Through `execute` the
    // session turns the command down first, with its own wording.
    EXPECT_EQ(error_text(zendral_engine::cmd::props::run_get(s, nullptr)), "no active document");
    EXPECT_EQ(error_text(s.execute("properties", nullptr)),
              "command `properties` is not available right now: no drawing open");
}

TEST(PropsQueryTransparency, PercentagesAreNumbersTheRestIsText) {
    using zendral_engine::cmd::props::transparency_value;
    // A percentage must stay a JSON number, since json(40) and json("40") are not equal.
    EXPECT_EQ(transparency_value(Transparency::of_percent(40)), json(40));
    EXPECT_EQ(transparency_value(Transparency::by_block()), json("ByBlock"));
    EXPECT_EQ(transparency_value(Transparency::by_layer()), json("ByLayer"));
}

} // namespace
