/*
 * Checks the text and JSON forms of constraints, of the parts they refer to and of the parametric
 * settings. The JSON tests write a value with append_json, turn the text into json with the parse
 * helper and read it back with the matching *_from_json function, so writer and reader are held to
 * each other and, in two tests, to literal strings. A table of short inputs then fixes what the
 * readers accept and refuse. The later tests do the same for Sub, where parse() must understand
 * what label() writes, and for the display names. No state passes from one test to another.
 */
#include "zendral_model/constraint.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "zendral_base/json_error.hpp"

namespace {

using namespace zendral_model;
using nlohmann::json;

// A malformed text records a failure without stopping the test. Null is returned in that case,
// because reading through the empty result would be undefined.
json parse(const std::string& text) {
    auto v = zendral_base::parse_json(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? *v : json();
}

// One reference has a part without an index and the other a vertex with index 2, so a single value
// shows both written forms.
Constraint distance_constraint() {
    Constraint c;
    c.id = 7;
    c.kind = {ConstraintType::distance, DistAxis::horizontal};
    c.refs = {{Handle{640}, {SubKind::start, 0}}, {Handle{641}, {SubKind::vertex, 2}}};
    c.name = "d1";
    c.expr = "25";
    return c;
}

TEST(ConstraintJson, FileFormKeepsFieldOrderAndDecimalHandles) {
    std::string out;
    append_json(out, distance_constraint());
    // The text itself is compared, not a parsed object: json sorts its keys, which would hide a
    // change in field order.
    EXPECT_EQ(out, R"({"id":7,"kind":{"distance":"horizontal"},"refs":[{"handle":640,"sub":)"
                   R"({"kind":"start"}},{"handle":641,"sub":{"kind":"vertex","index":2}}],)"
                   R"("name":"d1","expr":"25"})");
    auto back = constraint_from_json(parse(out));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, distance_constraint());
}

TEST(ConstraintJson, DefaultParametricText) {
    std::string out;
    append_json(out, Parametric{});
    // Whole floats keep their decimal point (1.0) while barTransparency is a plain integer (50). A
    // change to any default shown here changes this string.
    EXPECT_EQ(out, R"({"parameters":[],"settings":{"infer":false,"distanceTolerance":0.05,)"
                   R"("angleTolerance":1.0,"autoTypes":["Coincident","Collinear","Parallel",)"
                   R"("Perpendicular","Horizontal","Vertical","Tangent","Concentric","Equal"],)"
                   R"("barsVisible":true,"barExceptions":[],"dimsVisible":true,)"
                   R"("dimExceptions":[],"barTransparency":50}})");
    auto back = parametric_from_json(parse(out));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, Parametric{});
}

TEST(ConstraintJson, EveryFieldRoundTrips) {
    std::vector<Constraint> list;
    // Walks the enum by number, so diameter must have the highest value and there must be no gaps.
    // A type added after it is not covered until this bound moves.
    for (int t = 0; t <= static_cast<int>(ConstraintType::diameter); ++t) {
        Constraint c;
        c.id = static_cast<std::uint32_t>(t + 1);
        c.kind.type = static_cast<ConstraintType>(t);
        if (c.kind.type == ConstraintType::distance) c.kind.axis = DistAxis::vertical;
        // The handle is the largest 64-bit value, which neither a double nor a signed integer can
        // hold exactly, so a reader that goes through either one fails here.
        for (int s = 0; s <= static_cast<int>(SubKind::segment); ++s)
            c.refs.push_back({Handle{~0ull}, {static_cast<SubKind>(s), 4294967295u}});
        list.push_back(c);
    }
    Parametric p;
    // The quotes and the backslash have to be escaped on writing, and the non-ASCII letter has to
    // come back unchanged.
    p.parameters = {{"width", "2*d1", "the \"outer\" width \\ é"}, {"h", "3", ""}};
    // The values set from here on differ from the defaults in DefaultParametricText. A key lost on
    // the way would come back at its default and fail the comparison.
    p.settings.infer = true;
    p.settings.distanceTolerance = 1e-7;
    p.settings.angleTolerance = 45;
    p.settings.autoTypes = {"Fix"};
    p.settings.barsVisible = false;
    p.settings.barExceptions = {Handle{1}, Handle{0xABCDEF}};
    p.settings.dimExceptions = {Handle{2}};
    p.settings.barTransparency = 255;

    std::string text;
    append_json(text, list);
    auto list_back = constraints_from_json(parse(text));
    ASSERT_TRUE(list_back.ok()) << list_back.error();
    EXPECT_EQ(*list_back, list);

    // append_json adds to the string it is given. Without this the second document would follow
    // the first and the text would not parse.
    text.clear();
    append_json(text, p);
    auto p_back = parametric_from_json(parse(text));
    ASSERT_TRUE(p_back.ok()) << p_back.error();
    EXPECT_EQ(*p_back, p);
}

// The tables record only success or failure; samples after them check the values read. A type is a
// word or an object with one key, and a distance needs its axis. Type names are case-sensitive. An
// id must be an integer within 32 bits, so 4294967296 and 1.0 both fail. A constraint or reference
// may also be an array in field order, but a part as the array ["whole"] inside a reference object
// is refused. A vertex needs an index; whole refuses 0 but takes null.
TEST(ConstraintJson, ReadingForms) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Constraints.
    const Case constraints[] = {
        {R"({"id":1,"kind":"fix","refs":[{"handle":640}]})", true},
        {R"({"kind":"fix","refs":[],"id":1,"color":3})", true}, // any order, unknown key
        {R"({"id":1,"kind":{"coincident":null},"refs":[]})", true},
        {R"({"id":1,"kind":{"distance":"aligned"},"refs":[]})", true},
        {R"({"id":1,"kind":{"distance":{"vertical":null}},"refs":[]})", true},
        {R"([1,"radius",[[640,["vertex",3]]],"r1","5"])", true},
        {R"([1,"fix",[]])", true},
        {R"({"id":1,"kind":"fix"})", false}, // refs missing
        {R"({"id":1,"kind":"distance","refs":[]})", false},
        {R"({"id":1,"kind":{"distance":null},"refs":[]})", false},
        {R"({"id":1,"kind":"Coincident","refs":[]})", false},
        {R"({"id":-1,"kind":"fix","refs":[]})", false},
        {R"({"id":4294967296,"kind":"fix","refs":[]})", false},
        {R"({"id":1.0,"kind":"fix","refs":[]})", false},
        {R"({"id":1,"kind":"fix","refs":[{"handle":"A"}]})", false},
        {R"({"id":1,"kind":"fix","refs":[{"sub":{"kind":"whole"}}]})", false},
        {R"({"id":1,"kind":"fix","refs":[{"handle":1,"sub":{"kind":"vertex"}}]})", false},
        {R"({"id":1,"kind":"fix","refs":[{"handle":1,"sub":{"kind":"whole","index":0}}]})", false},
        {R"({"id":1,"kind":"fix","refs":[{"handle":1,"sub":{"kind":"whole","index":null}}]})",
         true},
        {R"({"id":1,"kind":"fix","refs":[{"handle":1,"sub":["whole"]}]})", false},
        {R"({"id":1,"kind":"fix","refs":[],"name":3})", false},
    };
    for (const Case& c : constraints) {
        // The parse helper fails on malformed text, so a slip in a table entry cannot pass as a
        // proper refusal.
        EXPECT_EQ(constraint_from_json(parse(c.text)).ok(), c.ok) << c.text;
    }

    // A reference without a part is to the whole object; a constraint without
    // name and expression has both empty.
    auto c = constraint_from_json(parse(R"({"id":9,"kind":"fix","refs":[{"handle":640}]})"));
    ASSERT_TRUE(c.ok());
    // at() throws on an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ(c->refs.at(0).handle.value, 640u);
    EXPECT_EQ(c->refs.at(0).sub.kind, SubKind::whole);
    EXPECT_TRUE(c->name.empty() && c->expr.empty());

    // Settings.
    const Case settings[] = {
        {"{}", true},
        {R"({"infer":true,"color":1})", true},
        {R"({"angleTolerance":2})", true},
        {R"({"barTransparency":300})", false},
        {R"({"infer":1})", false},
        {R"({"barExceptions":[-1]})", false},
    };
    // Unlike a constraint, the settings have no required key. A barTransparency of 255 round-trips
    // above, while 300 is refused here.
    for (const Case& s : settings) {
        EXPECT_EQ(parametric_settings_from_json(parse(s.text)).ok(), s.ok) << s.text;
    }
    auto s = parametric_settings_from_json(parse(R"({"infer":true,"angleTolerance":2})"));
    ASSERT_TRUE(s.ok());
    // Comparing with a default object changed in two fields shows that absent keys keep their
    // defaults.
    ParametricSettings want;
    want.infer = true;
    want.angleTolerance = 2.0;
    EXPECT_EQ(*s, want);

    // Parameters need a name and an expression.
    EXPECT_TRUE(parametric_from_json(parse(R"({"parameters":[{"name":"a","expr":"1"}]})")).ok());
    // The text accepted above leaves out a parameter's third field and the settings, so both are
    // optional, but expr is not.
    EXPECT_FALSE(parametric_from_json(parse(R"({"parameters":[{"name":"a"}]})")).ok());
}

} // namespace

namespace {

// An empty want means that parse() must refuse the text.
struct SubText {
    const char* text;
    std::optional<Sub> want;
};

// Blanks around the text and letter case do not matter, and blank text means the whole object. A
// vertex or segment needs a number, with at most one plus sign, that fits 32 bits: v4294967295 is
// read and v4294967296 is refused. The letter s has two meanings: alone it is the start, with
// digits a segment, and "s+" is neither.
TEST(SubParse, ReadsPartsAsUsersNameThem) {
    const SubText cases[] = {
        {"  V12  ", Sub{SubKind::vertex, 12}},
        {"seg 3", Sub{SubKind::segment, 3}},
        {"s3", Sub{SubKind::segment, 3}},
        {"S", Sub{SubKind::start, 0}},
        {"segment7", Sub{SubKind::segment, 7}},
        {"vertex 0", Sub{SubKind::vertex, 0}},
        {"v+7", Sub{SubKind::vertex, 7}},
        {"centre", Sub{SubKind::center, 0}},
        {"MIDPOINT", Sub{SubKind::mid, 0}},
        {"object", Sub{SubKind::whole, 0}},
        {"e", Sub{SubKind::end, 0}},
        {"v4294967295", Sub{SubKind::vertex, 4294967295u}},
        {"", Sub{SubKind::whole, 0}},
        {" \t ", Sub{SubKind::whole, 0}},
        {"v", std::nullopt},
        {"vertex", std::nullopt},
        {"segment", std::nullopt},
        {"seg", std::nullopt},
        {"v-1", std::nullopt},
        {"v1 2", std::nullopt},
        {"v4294967296", std::nullopt},
        {"v99999999999999999999", std::nullopt},
        {"e1", std::nullopt},
        {"mid point", std::nullopt},
        {"w", std::nullopt},
        {"v++1", std::nullopt},
        {"s+", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = Sub::parse(c.text);
        // Stops unless both sides agree on having a value, so want is dereferenced below only when
        // it holds one.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << '"' << c.text << '"';
        if (got) {
            EXPECT_EQ(got->kind, c.want->kind) << c.text;
            EXPECT_EQ(got->index, c.want->index) << c.text;
        }
    }
}

// parse() takes several spellings of a part but label() writes one: v or seg joined to the index,
// or the bare word for the other kinds.
TEST(SubLabel, WritesTextThatParsesBack) {
    const std::pair<Sub, const char*> cases[] = {
        {{SubKind::whole, 0}, "whole"},   {{SubKind::start, 0}, "start"},
        {{SubKind::end, 0}, "end"},       {{SubKind::mid, 0}, "mid"},
        {{SubKind::center, 0}, "center"}, {{SubKind::vertex, 0}, "v0"},
        {{SubKind::segment, 12}, "seg12"}, {{SubKind::vertex, 4294967295u}, "v4294967295"},
    };
    for (const auto& [sub, text] : cases) {
        EXPECT_EQ(sub.label(), text);
        const auto back = Sub::parse(sub.label());
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, sub) << text;
    }
}

TEST(ConstraintKindName, GivesDisplayNames) {
    EXPECT_EQ((ConstraintKind{ConstraintType::fix}).name(), "Fix");
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((ConstraintKind{ConstraintType::distance, DistAxis::vertical}).name(),
              "VerticalDistance");
    EXPECT_EQ((ConstraintKind{ConstraintType::distance, DistAxis::horizontal}).name(),
              "HorizontalDistance");
    EXPECT_EQ((ConstraintKind{ConstraintType::distance, DistAxis::aligned}).name(), "Aligned");
    EXPECT_EQ((ConstraintKind{ConstraintType::diameter}).name(), "Diameter");
    // The default inference list is spelled by these names.
    const ParametricSettings defaults;
    // autoTypes holds plain strings that the compiler cannot tie to ConstraintType. If a type's
    // name changes and the list does not, this search fails.
    for (const auto& t : defaults.autoTypes) {
        bool found = false;
        for (int k = 0; k <= static_cast<int>(ConstraintType::diameter); ++k)
            found = found || ConstraintKind{static_cast<ConstraintType>(k)}.name() == t;
        EXPECT_TRUE(found) << t;
    }
}

} // namespace
