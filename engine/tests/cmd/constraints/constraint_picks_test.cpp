// Kind names, dimensional families, and the resolution of picks into
// constraint references.
#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/constraints/errors.hpp"
#include "cmd/constraints/picks.hpp"
#include "constraint_fixture.hpp"
#include "zendral_constraints/errors.hpp"

namespace constraint_picks_test {

using namespace zendral_engine::cmd::constraints;
using constraint_fixture::SolverSheet;
using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::ConstraintKind;
using zendral_model::ConstraintType;
using zendral_model::DistAxis;
using zendral_model::GeomRef;
using zendral_model::Handle;
using zendral_model::Sub;
using zendral_model::SubKind;

// Follows names and picks through the stages that turn them into constraint references. Names
// become constraint kinds, `hint_param` reads a JSON value as a hint, `resolve` joins an object, a
// hint and a want into one reference or a sentence of refusal, and `build_refs` does this for the
// whole list of picks a constraint kind needs. Each test that needs geometry draws it in its own
// `SolverSheet`. No test here executes a command; the functions are called directly.
TEST(ConstraintNames, GeometricKindsByName) {
    // Case and outer blanks are ignored, and the prefix may repeat, so "gcgcfix" still reads as
    // fix. What is left must be a complete geometric name: the shortened "par", the longer "fixed"
    // and the dimensional "distance" all give nothing.
    const std::pair<const char*, std::optional<ConstraintType>> cases[] = {
        {"GCFIX", ConstraintType::fix},
        {"  fix ", ConstraintType::fix},
        {"gcgcfix", ConstraintType::fix},
        {"Parallel", ConstraintType::parallel},
        {"gcSymmetric", ConstraintType::symmetric},
        {"COINCIDENT", ConstraintType::coincident},
        {"gc", std::nullopt},
        {"", std::nullopt},
        {"fixed", std::nullopt},
        {"par", std::nullopt},
        {"distance", std::nullopt},
        {"dcfix", std::nullopt},
    };
    for (const auto& [text, type] : cases) {
        const auto kind = kind_from_name(text);
        // Fatal on a mismatch, because the check below dereferences `kind` whenever a type is
        // expected.
        ASSERT_EQ(kind.has_value(), type.has_value()) << text;
        if (type) {
            EXPECT_EQ(kind->type, *type) << text;
        }
    }
}

TEST(ConstraintNames, DimensionalFamiliesByName) {
    // Two families have a second name: "distance" means aligned and "radial" means radius. The
    // repeated prefix is accepted as for geometric names, but only `dc` counts here, so "gcradius"
    // is refused.
    const std::pair<const char*, std::optional<DcKind>> cases[] = {
        {"distance", DcKind::Aligned},
        {"ALigned", DcKind::Aligned},
        {"angle", DcKind::Angular},
        {"radial", DcKind::Radius},
        {"dcradius", DcKind::Radius},
        {" LInear ", DcKind::Linear},
        {"dcdcvertical", DcKind::Vertical},
        {"Diameter", DcKind::Diameter},
        {"diam", std::nullopt},
        {"dc", std::nullopt},
        {"gcradius", std::nullopt},
    };
    for (const auto& [text, family] : cases) EXPECT_EQ(dc_from_name(text), family) << text;
}

TEST(ConstraintNames, LinearTakesTheLargerAxisAndTheOthersTheirOwn) {
    SolverSheet sheet;
    // 3 across and 3 up is a tie, which goes to horizontal.
    const Handle even = sheet.line({0, 0}, {3, 3});
    const Handle tall = sheet.line({0, 0}, {1, 3});
    // The tall line drawn backwards, with differences of -1 and -3. Comparing them with their
    // signs would make -1 the larger and give horizontal; the vertical result expected below shows
    // that sizes are compared.
    const Handle back = sheet.line({1, 3}, {0, 0});
    const ConstraintKind across{ConstraintType::distance, DistAxis::horizontal};
    const ConstraintKind up{ConstraintType::distance, DistAxis::vertical};
    // A default `Sub` stands for the whole object, not for one of its points.
    auto whole = [](Handle h) { return std::vector<GeomRef>{{h, Sub{}}}; };
    EXPECT_EQ(dc_kind(sheet.now(), DcKind::Linear, whole(even)), across);
    EXPECT_EQ(dc_kind(sheet.now(), DcKind::Linear, whole(tall)), up);
    EXPECT_EQ(dc_kind(sheet.now(), DcKind::Linear, whole(back)), up);
    // A measurement that fails counts as 0 both ways: horizontal.
    EXPECT_EQ(dc_kind(sheet.now(), DcKind::Linear, whole(Handle{0x999})), across);
    EXPECT_EQ(dc_kind(sheet.now(), DcKind::Aligned, whole(tall)),
              (ConstraintKind{ConstraintType::distance, DistAxis::aligned}));
    // The kind follows from the family alone here: a line has no diameter, yet nothing is refused
    // at this stage. Whether the object fits is checked when picks are resolved.
    EXPECT_EQ(dc_kind(sheet.now(), DcKind::Diameter, whole(tall)).type, ConstraintType::diameter);
}

TEST(ConstraintNames, SolverErrorsKeepTheirSentence) {
    const zendral_constraints::SolveError e{zendral_constraints::SolveError::TooLarge{}};
    // The solver's sentence is passed on as a plain message, without the "invalid parameters for"
    // opening that parameter errors carry.
    const zendral_engine::EngineError engine = err(e);
    EXPECT_TRUE(std::holds_alternative<zendral_engine::EngineError::Message>(engine.v));
    EXPECT_EQ(engine.text(), "constraint system too large to solve");
}

TEST(ConstraintPicks, HintsFromJson) {
    struct Case {
        json value;
        // The alternative held says what to expect: no hint, a named part, a position, or the text
        // of the error.
        std::variant<std::monostate, Sub, Vec2, std::string> expected;
    };
    // A name may carry an index, as " V12 " does for vertex 12, and a position may be text or an
    // array. An unknown name and a value of the wrong type get different sentences, and both
    // sentences name the command and the key.
    const Case cases[] = {
        {json(nullptr), std::monostate{}},
        {json(""), Sub{}},
        {json("seg1"), Sub{SubKind::segment, 1}},
        {json(" V12 "), Sub{SubKind::vertex, 12}},
        {json("1,2"), Vec2{1, 2}},
        {json::array({3, 4}), Vec2{3, 4}},
        {json("nowhere"), std::string("invalid parameters for `geomconstraint`: `p1`: unknown "
                                      "point `nowhere`")},
        {json(true), std::string("invalid parameters for `geomconstraint`: `p1` must be a point "
                                 "name or [x, y]")},
        {json(7), std::string("invalid parameters for `geomconstraint`: `p1` must be a point "
                              "name or [x, y]")},
    };
    for (const Case& c : cases) {
        const auto hint = hint_param("geomconstraint", json{{"p1", c.value}}, "p1");
        if (const auto* text = std::get_if<std::string>(&c.expected)) {
            ASSERT_FALSE(hint.ok()) << c.value;
            EXPECT_EQ(hint.error().text(), *text);
            // A refused value holds no hint, so the checks below must not read one.
            continue;
        }
        ASSERT_TRUE(hint.ok()) << c.value;
        if (std::holds_alternative<std::monostate>(c.expected)) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(*hint));
        }
        if (const auto* s = std::get_if<Sub>(&c.expected)) {
            EXPECT_EQ(std::get<Sub>(*hint), *s);
        }
        if (const auto* p = std::get_if<Vec2>(&c.expected)) {
            EXPECT_EQ(std::get<Vec2>(*hint), *p);
        }
    }
    // No key and no object read as no hint.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*hint_param("x", json::object(), "p1")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*hint_param("x", json(3), "p1")));
}

TEST(ConstraintPicks, NearAPointOrTheObjectBySize) {
    SolverSheet sheet;
    const Handle short_line = sheet.line({0, 0}, {10, 0});
    const Handle long_line = sheet.line({0, 10}, {40, 10});
    // 2.5 past the end: beyond max(2, 1.5) for the short line, within 6 for the long one.
    auto short_ref = resolve(sheet.now(), short_line, Hint{Vec2{12.5, 0}}, Want::PointOrObject, 1);
    auto long_ref = resolve(sheet.now(), long_line, Hint{Vec2{42.5, 10}}, Want::PointOrObject, 1);
    ASSERT_TRUE(short_ref && long_ref);
    // The short line's pick reaches no point and falls back to the whole object instead of
    // failing. Its limit of 1.5 is 0.15 of the length 10, and the long line's 6 is 0.15 of 40.
    EXPECT_EQ(short_ref->sub, Sub{});
    EXPECT_EQ(long_ref->sub, Sub{SubKind::end});

    const Handle c = sheet.circle({50, 50}, 5);
    // 0.2 from the centre takes the centre. The next pick lies on the rim, 5 away from it, and
    // takes the circle itself.
    EXPECT_EQ(resolve(sheet.now(), c, Hint{Vec2{50.2, 50}}, Want::PointOrObject, 0.1)->sub,
              Sub{SubKind::center});
    EXPECT_EQ(resolve(sheet.now(), c, Hint{Vec2{55, 50}}, Want::PointOrObject, 0.1)->sub, Sub{});
    // A point slot takes the nearest point however far, and the first one without a pick.
    EXPECT_EQ(resolve(sheet.now(), short_line, Hint{Vec2{6, 30}}, Want::Point, 0.1)->sub,
              Sub{SubKind::mid});
    EXPECT_EQ(resolve(sheet.now(), short_line, Hint{}, Want::Point, 0.1)->sub, Sub{SubKind::start});
}

TEST(ConstraintPicks, SegmentsOfPolylines) {
    SolverSheet sheet;
    // Segments count from 0 in vertex order: bottom 0, right 1, top 2, and 3 back from (0, 5) to
    // the first vertex. The pick at (4, 5.1) is 0.1 from the top one, well within 0.45.
    const Handle rect = sheet.polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true);
    auto top = resolve(sheet.now(), rect, Hint{Vec2{4, 5.1}}, Want::Line, 0.45);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->sub, (Sub{SubKind::segment, 2}));
    // The closing segment exists on a closed polyline.
    EXPECT_EQ(resolve(sheet.now(), rect, Hint{Vec2{-0.1, 2}}, Want::Line, 0.45)->sub,
              (Sub{SubKind::segment, 3}));
    // A named part is taken as it is, and checked only against the want.
    EXPECT_EQ(resolve(sheet.now(), rect, Hint{Sub{SubKind::segment, 9}}, Want::Line, 1)->sub,
              (Sub{SubKind::segment, 9}));
    // `start` names a point, which cannot fill a slot for a line, so the sentence belonging to
    // that slot comes back.
    auto start = resolve(sheet.now(), rect, Hint{Sub{SubKind::start}}, Want::Line, 1);
    ASSERT_FALSE(start);
    EXPECT_EQ(start.error(), "Select a line or polyline segment");

    // Two vertices, marked closed: a closing segment would only run back over the first, so a
    // single line part is counted.
    const Handle open = sheet.polyline({{0, 0}, {1, 0}}, true);
    EXPECT_EQ(line_parts((*sheet.now().entity(open))->kind).size(), 1u);
    // Without vertices there is no part to refer to, so even the widest want is refused, and the
    // sentence names the kind of object.
    const Handle empty = sheet.polyline({}, false);
    auto none = resolve(sheet.now(), empty, Hint{}, Want::Any, 1);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "cannot use this Polyline here");
}

TEST(ConstraintPicks, WrongObjectsAreNamed) {
    SolverSheet sheet;
    const Handle l = sheet.line({0, 0}, {1, 0});
    const Handle e = sheet.ellipse({0, 0}, {4, 0}, 0.5);
    const Handle a = sheet.arc({0, 0}, 2, 0, 1);
    const Handle t = sheet.text({0, 0});
    struct Case {
        Handle h;
        Want want;
        std::string error; // empty: accepted
    };
    // The two wants overlap only in the ellipse: an arc counts as curved but not as a line or
    // ellipse, and a line the other way round. A missing object and a text are refused even under
    // `Want::Any`, and the missing handle 255 is reported in hexadecimal as FF.
    const Case cases[] = {
        {e, Want::LineOrEllipse, ""},
        {a, Want::LineOrEllipse, "Select a line, polyline segment or ellipse"},
        {l, Want::Curved, "Select an arc, circle or ellipse"},
        {e, Want::Curved, ""},
        {a, Want::Line, "Select a line or polyline segment"},
        {Handle{255}, Want::Any, "no such object FF"},
        {t, Want::Any, "Text objects cannot be constrained"},
    };
    for (const Case& c : cases) {
        auto r = resolve(sheet.now(), c.h, Hint{}, c.want, 1);
        EXPECT_EQ(r.ok() ? std::string() : r.error(), c.error) << c.h.hex();
    }
}

TEST(ConstraintPicks, ArcPointsWrapAroundTheTurn) {
    SolverSheet sheet;
    // From 270° to 90° counter-clockwise: the middle is at 0°.
    const Handle a = sheet.arc({1, 1}, -2, 1.5 * std::numbers::pi, -1.5 * std::numbers::pi);
    // The radius of -2 counts by its size: the start at 270° has y = 1 - 2 = -1, where a signed
    // radius would give 3. The end angle of -270° is the same direction as 90°, so its y is 1 + 2
    // = 3.
    const auto points = object_points(sheet.now(), a, (*sheet.now().entity(a))->kind);
    ASSERT_EQ(points.size(), 4u);
    // The points come in a fixed order, start, end, mid, centre, and the indexes below rely on it.
    EXPECT_EQ(points[0].first, Sub{SubKind::start});
    EXPECT_NEAR(points[0].second.y, -1, 1e-12);
    EXPECT_NEAR(points[1].second.y, 3, 1e-12);
    EXPECT_EQ(points[2].first, Sub{SubKind::mid});
    EXPECT_NEAR(points[2].second.x, 3, 1e-12);
    EXPECT_NEAR(points[2].second.y, 1, 1e-12);
    EXPECT_EQ(points[3].second, (Vec2{1, 1}));
}

TEST(ConstraintPicks, ClosestPointsLeaveMidpointsOut) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0});
    const Handle b = sheet.line({10.5, 0}, {20, 5});
    // Every pair of ends lies 1 apart, as the midpoints do: the first pair wins.
    const Handle c = sheet.line({0, 1}, {10, 1});
    // The end of `a` at (10, 0) and the start of `b` at (10.5, 0) are 0.5 apart, closer than the
    // other pairs of ends.
    auto ab = closest_points(sheet.now(), a, b);
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->first, (GeomRef{a, Sub{SubKind::end}}));
    EXPECT_EQ(ab->second, (GeomRef{b, Sub{SubKind::start}}));
    EXPECT_EQ(closest_points(sheet.now(), a, c)->first.sub, Sub{SubKind::start});

    const Handle c1 = sheet.circle({0, 0}, 1);
    const Handle c2 = sheet.circle({5, 0}, 2);
    // A circle has no ends, so its centre is what it offers for pairing.
    auto circles = closest_points(sheet.now(), c1, c2);
    ASSERT_TRUE(circles);
    EXPECT_EQ(circles->first.sub, Sub{SubKind::center});
    EXPECT_EQ(circles->second.sub, Sub{SubKind::center});
    EXPECT_FALSE(closest_points(sheet.now(), c1, Handle{0x999}));
}

TEST(ConstraintPicks, SlotsOfEachKind) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0});
    // Rises by 1, so the starts of the two lines are 5 apart and the ends 6. That leaves one
    // nearest pair for the coincident case further down: start to start.
    const Handle b = sheet.line({0, 5}, {10, 6});
    const ConstraintKind symmetric{ConstraintType::symmetric};
    // The number of picks is checked against the kind: symmetric takes three, and two are refused
    // with the count in the sentence.
    auto few = build_refs(sheet.s, symmetric, {{a, {}}, {b, {}}});
    ASSERT_FALSE(few);
    EXPECT_EQ(few.error(), "Symmetric needs 3 object(s)");
    // Horizontal with three picks: the first two as points.
    auto h = build_refs(sheet.s, {ConstraintType::horizontal},
                        {{a, Hint{Vec2{9, 0}}}, {b, Hint{Vec2{0, 5}}}, {b, {}}});
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, (std::vector<GeomRef>{{a, Sub{SubKind::end}}, {b, Sub{SubKind::start}}}));
    // One pick is a whole line.
    EXPECT_EQ(*build_refs(sheet.s, {ConstraintType::horizontal}, {{a, {}}}),
              (std::vector<GeomRef>{{a, Sub{}}}));
    // Two coincident picks without hints join the nearest ends.
    EXPECT_EQ(*build_refs(sheet.s, {ConstraintType::coincident}, {{a, {}}, {b, {}}}),
              (std::vector<GeomRef>{{a, Sub{SubKind::start}}, {b, Sub{SubKind::start}}}));
    auto fix = build_refs(sheet.s, {ConstraintType::fix}, {{a, {}}});
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->size(), 1u);

    // A session without a document is refused with its own sentence, although `a` is a handle from
    // another session's drawing.
    zendral_engine::Session empty = zendral_engine::Session::empty();
    EXPECT_EQ(build_refs(empty, {ConstraintType::fix}, {{a, {}}}).error(), "no active document");
}

} // namespace constraint_picks_test
