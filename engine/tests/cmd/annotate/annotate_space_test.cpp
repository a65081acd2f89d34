// DIMSPACE: the order in which dimensions are stacked, the exact definition
// points they end at, the automatic spacing, the argument errors, and the
// typed command.
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_edit.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_geom::Vec3;

// A horizontal base from (0,0) to (10,0) whose dimension line lies 1 above.
struct SpaceSheet : DimSheet {
    // The third point fixes the dimension line, here y = 1, so expected positions in these tests
    // count from 1 and not from the origins at y = 0. The initializer runs after the DimSheet part
    // is built, which makes the base the first entity on the sheet.
    Handle base = linear({0, 0}, {10, 0}, {5, 1});

    // Takes args by value because the base handle is written into it; a base given by the caller
    // would be overwritten.
    EngineResult<JsonValue> space(json args) {
        args["base"] = base.hex();
        return s.execute("dimspace", args);
    }
    // Leaves out z, so a test that cares about elevation has to compare the whole defpt.
    Vec2 at(Handle h) const { return dim(h).defpt.xy(); }
};

// Slot n, counted from 1, lies at base line + n * spacing. With distances 2, 5 and 3 and spacing
// 1, a goes to y = 2, c to y = 3 and b to y = 4, whatever the order of the handles.
TEST(DimSpace, StacksByDistanceFromTheBase) {
    SpaceSheet sheet;
    // Dimension lines 2, 5 and 3 above the base's line, given in that order.
    const Handle a = sheet.linear({1, 0}, {4, 0}, {2, 3});
    const Handle b = sheet.linear({0, 0}, {9, 0}, {7, 6});
    const Handle c = sheet.linear({2, 0}, {8, 0}, {4, 4});
    auto r = sheet.space({{"handles", {a.hex(), b.hex(), c.hex()}}, {"spacing", 1}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"spaced", 3}}));
    // Nearest first: a, then c, then b; each keeps its place along the line.
    EXPECT_EQ(sheet.at(a), (Vec2{2, 2}));
    EXPECT_EQ(sheet.at(c), (Vec2{4, 3}));
    EXPECT_EQ(sheet.at(b), (Vec2{7, 4}));
    EXPECT_EQ(sheet.at(sheet.base), (Vec2{5, 1}));
}

// Distances are signed. The line at y = -2 is -3 from the base line at y = 1 and sorts before the
// one at +4, so it crosses over to 1 + 2 = 3 and the other gets 1 + 4 = 5, where it already was.
TEST(DimSpace, BringsDimensionsFromTheOtherSideFirst) {
    SpaceSheet sheet;
    const Handle above = sheet.linear({0, 0}, {10, 0}, {3, 5});
    Dimension below_dim = dimension_of(DimKind{DimKind::Linear{0.0}}, {6, -2}, {0, 0}, {10, 0});
    below_dim.defpt.z = 4; // flattened
    // A hand-placed text belongs to the old line position, so moving the dimension has to drop it.
    below_dim.userTextPos = true;
    below_dim.textMid = {6, -2.5, 0};
    below_dim.block = "*D7";
    const Handle below = sheet.add_dimension(below_dim);
    auto r = sheet.space({{"handles", {above.hex(), below.hex()}}, {"spacing", 2}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(sheet.dim(below).defpt, (Vec3{6, 3, 0}));
    EXPECT_EQ(sheet.at(above), (Vec2{3, 5}));
    EXPECT_FALSE(sheet.dim(below).userTextPos);
    EXPECT_TRUE(sheet.dim(below).block); // drawn again
}

TEST(DimSpace, FollowsTheBaseDirectionAndSide) {
    // A vertical aligned base whose line lies left of its origins: the stack
    // grows to the left.
    DimSheet sheet;
    // The line is at x = -2 with origins at x = 0, so the positive side is the left. The other
    // line at x = -5 is 3 away and moves to x = -2 - 1 = -3, keeping its y of 3.
    const Handle base = sheet.aligned({0, 0}, {0, 10}, {-2, 5});
    const Handle far = sheet.aligned({0, 0}, {0, 4}, {-5, 3});
    auto r = sheet.s.execute("dimspace",
                             {{"base", base.hex()}, {"handles", {far.hex()}}, {"spacing", 1}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_TRUE(near(sheet.dim(far).defpt.xy(), {-3, 3}, 1e-12));

    // A horizontal base whose line lies below its origins stacks downwards.
    const Handle low = sheet.linear({0, 0}, {10, 0}, {5, -1});
    // Here the base line is at y = -1, below its origins, so the first slot is -1 - 1 = -2.
    const Handle lower = sheet.linear({0, 0}, {10, 0}, {5, -4});
    r = sheet.s.execute("dimspace",
                        {{"base", low.hex()}, {"handles", {lower.hex()}}, {"spacing", 1}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(sheet.dim(lower).defpt.xy(), (Vec2{5, -2}));
}

// Zero is a real spacing and puts the lines on top of the base's. A missing, negative or
// non-numeric value falls back to the automatic spacing, even the text "3", which is not
// converted.
TEST(DimSpace, SpacingZeroAutomaticAndScaled) {
    struct Case {
        const char* what;
        json spacing; // null: left out
        json base_overrides;
        // Automatic spacing follows the base's own settings: baselineSpacing 0.5 times scale 2 is
        // 1.0, and the expected step is twice that, 2.0.
        double step;
    };
    const Case cases[] = {
        {"zero", 0, json::object(), 0.0},
        {"missing", nullptr, json::object(), 0.76},
        {"negative", -1, json::object(), 0.76},
        {"text", "3", json::object(), 0.76},
        {"own DIMDLI and scale", nullptr, {{"baselineSpacing", 0.5}, {"scale", 2}}, 2.0},
    };
    for (const Case& c : cases) {
        SpaceSheet sheet;
        // The overrides go on the base alone; the two dimensions that move keep theirs, so the
        // step can only come from the base.
        ASSERT_TRUE(sheet.setup().modify_entity(sheet.base, [&](zendral_model::Entity& e) {
            e.kind.get<Dimension>()->overrides = zendral_base::JsonBox(c.base_overrides);
        }));
        const Handle a = sheet.linear({0, 0}, {10, 0}, {1, 3});
        const Handle b = sheet.linear({0, 0}, {10, 0}, {8, 7});
        // Listed farthest first, so the result also depends on sorting: a is 2 from the base line
        // and b is 6.
        json args{{"handles", {b.hex(), a.hex()}}};
        if (!c.spacing.is_null()) args["spacing"] = c.spacing;
        auto r = sheet.space(args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << error_text(r);
        EXPECT_TRUE(near(sheet.at(a), {1, 1 + c.step}, 1e-12)) << c.what;
        EXPECT_TRUE(near(sheet.at(b), {8, 1 + 2 * c.step}, 1e-12)) << c.what;
    }
}

// Unsuitable handles are passed over without an error, are not counted in "spaced" and take up no
// slot: a, last in the list, still lands in the first one at y = 2.
TEST(DimSpace, LeavesOutTheBaseAndOtherKinds) {
    SpaceSheet sheet;
    const Handle a = sheet.linear({0, 0}, {10, 0}, {1, 9});
    const Handle r = sheet.radius({20, 20}, {25, 20});
    const Handle line = sheet.line({0, 5}, {10, 5});
    auto done = sheet.space(
        {{"handles", {sheet.base.hex(), r.hex(), line.hex(), a.hex()}}, {"spacing", 1}});
    ASSERT_TRUE(done.ok()) << error_text(done);
    EXPECT_EQ(done->get(), json({{"spaced", 1}}));
    EXPECT_EQ(sheet.at(a), (Vec2{1, 2}));
    EXPECT_EQ(sheet.at(sheet.base), (Vec2{5, 1}));
    EXPECT_EQ(sheet.dim(r).defpt.xy(), (Vec2{20, 20}));
}

TEST(DimSpace, RefusesBadBasesAndChangesNothing) {
    SpaceSheet sheet;
    const Handle a = sheet.linear({0, 0}, {10, 0}, {1, 9});
    const Handle angular = sheet.add_dimension(
        dimension_of(DimKind{DimKind::Angular3P{}}, {3, 3}, {5, 0}, {0, 5}, {0, 0}));
    const Handle line = sheet.line({0, 5}, {10, 5});
    const std::string p = "invalid parameters for `dimspace`: ";
    // Covers a base that is absent or cannot be read as a handle: null, bad hex, a negative or
    // fractional number, or arguments that are no object at all. A readable handle that leads to
    // no dimension gets the other message.
    const std::string required = p + "`base` dimension is required";
    const std::string not_dim = p + "`base` is not a dimension";
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {json::object(), required},
        {{{"base", nullptr}}, required},
        {{{"base", "zz"}}, required},
        {{{"base", -3}}, required},
        {{{"base", 2.5}}, required},
        {json::array({a.hex()}), required},
        {{{"base", line.hex()}, {"handles", {a.hex()}}}, not_dim},
        {{{"base", "FFFF"}, {"handles", {a.hex()}}}, not_dim},
        {{{"base", angular.hex()}, {"handles", {a.hex()}}},
         p + "base must be a linear or aligned dimension"},
        {{{"base", sheet.base.hex()}, {"handles", "1A"}},
         "`handles` must be an array of object handles, got \"1A\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_text(sheet.s.execute("dimspace", c.args)), c.error) << c.args.dump();
    // Checked once after all the cases, since any one of them moving a would leave it away from y
    // = 9.
    EXPECT_EQ(sheet.at(a), (Vec2{1, 9}));

    // The base as an integer handle works like its hexadecimal text.
    auto by_number = sheet.s.execute(
        "dimspace", {{"base", sheet.base.value}, {"handles", {a.hex()}}, {"spacing", 1}});
    ASSERT_TRUE(by_number.ok()) << error_text(by_number);
    EXPECT_EQ(sheet.at(a), (Vec2{1, 2}));

    // The base "2A" reads as a handle, so the error comes from the absent document and not from
    // the argument check.
    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_dimspace(none, {{"base", "2A"}})), "no active document");
}

TEST(DimSpace, OrdersByTotalOrderKeepingTies) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Handle h1{1}, h2{2}, h3{3}, h4{4}, h5{5}, h6{6};
    EXPECT_EQ(
        an::dimspace_order({{h1, 2.0}, {h2, 0.0}, {h3, -0.0}, {h4, 2.0}, {h5, nan}, {h6, -nan}}),
        (std::vector<Handle>{h6, h3, h2, h1, h4, h5}));
}

TEST(DimSpace, TypedCommandAsksBaseDimensionsAndValue) {
    SpaceSheet sheet;
    const Handle a = sheet.linear({0, 0}, {10, 0}, {1, 6});
    const Handle b = sheet.linear({0, 0}, {10, 0}, {2, 3});
    const Handle line = sheet.line({0, 5}, {10, 5});
    sheet.type({"dimspace"});
    EXPECT_EQ(sheet.h.prompt(), "DIMSPACE Select base dimension:");
    // An object that is not a dimension is refused at once and the same prompt returns, so the
    // command survives a wrong pick.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{line}}}).ok());
    EXPECT_TRUE(sheet.said("Select a dimension."));
    EXPECT_EQ(sheet.h.prompt(), "DIMSPACE Select base dimension:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.base}}}).ok());
    EXPECT_EQ(sheet.h.prompt(), "DIMSPACE Select dimensions to space:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{a, b}}}).ok());
    // Enter closes the selection of dimensions and moves on to the value.
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMSPACE Enter value or [Auto] <Auto>:");
    // Typed input is stricter than the JSON form: a negative number is refused and asked again
    // instead of meaning automatic.
    sheet.type({"-2"});
    EXPECT_TRUE(sheet.said("Requires a non-negative number or Auto."));
    EXPECT_EQ(sheet.h.prompt(), "DIMSPACE Enter value or [Auto] <Auto>:");
    sheet.type({"1.5"});
    EXPECT_TRUE(sheet.said("2 dimension(s) spaced."));
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    // b is 2 from the base line and a is 5, so b takes 1 + 1.5 = 2.5 and a takes 1 + 3 = 4.
    EXPECT_EQ(sheet.at(b), (Vec2{2, 2.5}));
    EXPECT_EQ(sheet.at(a), (Vec2{1, 4}));
    EXPECT_TRUE(sheet.s.selection().empty());
}

TEST(DimSpace, TypedAutoAndEnterUseTheAutomaticSpacing) {
    for (const std::string answer : {"auto", "A", ""}) {
        SpaceSheet sheet;
        const Handle a = sheet.linear({0, 0}, {10, 0}, {1, 6});
        sheet.type({"dimspace"});
        ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.base}}}).ok());
        ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{a}}}).ok());
        // The first empty line ends the selection and the second entry answers the value prompt,
        // where an empty answer takes the default, Auto. The line lands at 1 + 0.76 = 1.76.
        sheet.type({"", answer});
        EXPECT_TRUE(sheet.said("1 dimension(s) spaced.")) << answer;
        EXPECT_TRUE(near(sheet.at(a), {1, 1.76}, 1e-12)) << answer;
    }
}

TEST(DimSpace, TypedEndsWithoutBaseOrOnARefusedBase) {
    SpaceSheet sheet;
    const Handle a = sheet.linear({0, 0}, {10, 0}, {1, 6});
    // Enter at the base prompt ends the command, as there is nothing to measure from.
    sheet.type({"dimspace", ""});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.at(a), (Vec2{1, 6}));

    // A radius base is taken, then refused by the runner when applied: the
    // value is asked again and nothing moves.
    const Handle r = sheet.radius({20, 20}, {25, 20});
    // The pick only asks for some dimension; whether it is linear or aligned is settled when the
    // spacing is applied. The error therefore appears after the value has been typed, and the
    // command stays at that prompt.
    sheet.type({"dimspace"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{r}}}).ok());
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{a}}}).ok());
    sheet.type({"", "1"});
    EXPECT_TRUE(sheet.said("DIMSPACE: base must be a linear or aligned "
                           "dimension"));
    EXPECT_EQ(sheet.h.prompt(), "DIMSPACE Enter value or [Auto] <Auto>:");
    EXPECT_EQ(sheet.at(a), (Vec2{1, 6}));
}

} // namespace
} // namespace zendral_engine::dim_test
