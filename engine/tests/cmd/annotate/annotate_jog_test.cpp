// Jogs in dimensions: the jogged radius dimension of DIMJOGGED (its points
// worked by hand), the jog line of DIMJOGLINE (its default place, removal),
// every refusal, the typed commands and what the renderer makes of the marks.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_jog.hpp"
#include "dim_fixture.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;

Vec2 jog_xy(const zendral_geom::Vec3& p) {
    return p.xy();
}

// The dimension a runner answered with.
Handle jog_answered(const EngineResult<JsonValue>& r) {
    EXPECT_TRUE(r.ok()) << error_text(r);
    if (!r.ok()) return Handle{};
    const json& out = r.value().get();
    EXPECT_EQ(out.size(), 1u) << out.dump();
    return Handle::parse_hex(out.at("handle").get<std::string>()).value_or(Handle{});
}

// --- DIMJOGGED by JSON ---

TEST(DimJoggedJson, PointsFollowTheCircleTheOverrideAndTheLocation) {
    struct Case {
        const char* what;
        json extra;    // added to handle and centerOverride (20, 20)
        Vec2 p15, jog; // expected
        bool text_at_location;
    };
    const Case cases[] = {
        // The jog goes halfway between the override and the circle point.
        {"outside", {{"at", {10, 0}}}, {5, 0}, {12.5, 10}, true},
        {"inside", {{"at", {3, 0}}}, {5, 0}, {12.5, 10}, false},
        // A given jog is kept as it is, far from the line or not.
        {"jog given", {{"at", {0, -8}}, {"jog", {100, -50}}}, {0, -5}, {100, -50}, true},
        {"typed points", {{"at", "0,10"}, {"jog", {{"x", 1}, {"y", 2}}}}, {0, 5}, {1, 2}, true},
        // Not a point: the default jog.
        {"jog unreadable", {{"at", {-6, 0}}, {"jog", "here"}}, {-5, 0}, {7.5, 10}, true},
    };
    for (const Case& c : cases) {
        DimSheet sheet;
        const Handle circle = sheet.circle({0, 0}, 5);
        json args = {{"handle", circle.hex()}, {"centerOverride", {20, 20}}};
        args.update(c.extra);
        const Handle h = jog_answered(an::run_jogged(sheet.s, args));
        const Dimension& d = sheet.dim(h);
        EXPECT_TRUE(std::holds_alternative<DimKind::Radius>(d.kind.v)) << c.what;
        EXPECT_TRUE(near(jog_xy(d.defpt), {0, 0})) << c.what;
        EXPECT_TRUE(near(jog_xy(d.p15), c.p15)) << c.what;
        EXPECT_TRUE(near(jog_xy(d.p13), {0, 0}) && near(jog_xy(d.p14), {0, 0}) &&
                    near(jog_xy(d.p16), {0, 0}))
            << c.what;
        ASSERT_TRUE(d.marks.jogged) << c.what;
        EXPECT_TRUE(near(jog_xy(d.marks.jogged->center), {20, 20})) << c.what;
        EXPECT_TRUE(near(jog_xy(d.marks.jogged->jog), c.jog)) << c.what;
        EXPECT_EQ(d.userTextPos, c.text_at_location) << c.what;
        const Vec2 at = point_value(args["at"]).value();
        EXPECT_TRUE(near(jog_xy(d.textMid), c.text_at_location ? at : sheet.laid_out_text(d))) << c.what;
        EXPECT_EQ(d.text, "") << c.what;
        EXPECT_EQ(d.style, "ISO-25") << c.what; // the metric drawing's current style
        EXPECT_EQ(sheet.s.last_dim, h) << c.what;
    }
}

TEST(DimJoggedJson, ArcsCountAsWholeCirclesAndTextIsKept) {
    DimSheet sheet;
    // A quarter arc; the location lies beyond its end, on the whole circle.
    const Handle arc = sheet.arc({2, 1}, 4, 0.0, std::numbers::pi / 2);
    const Handle h = jog_answered(an::run_jogged(sheet.s, {{"handles", {arc.hex()}},
                                                           {"centerOverride", {2, 9}},
                                                           {"at", {2, -9}},
                                                           {"text", "R<> TYP"}}));
    const Dimension& d = sheet.dim(h);
    EXPECT_TRUE(near(jog_xy(d.p15), {2, -3}));
    EXPECT_TRUE(near(jog_xy(d.marks.jogged->jog), {2, 3}));
    EXPECT_EQ(d.text, "R<> TYP");
    // Associated with the arc: its centre and the point on it.
    EXPECT_EQ(d.assoc.size(), 2u);
}

TEST(DimJoggedJson, TheSelectionServesWithoutHandlesAndOnlyTheFirstTargetCounts) {
    DimSheet sheet;
    const Handle circle = sheet.circle({0, 0}, 5);
    const Handle other = sheet.circle({100, 0}, 1);
    sheet.s.set_selection({circle, other});
    const Handle h =
        jog_answered(an::run_jogged(sheet.s, {{"centerOverride", {20, 20}}, {"at", {10, 0}}}));
    EXPECT_TRUE(near(jog_xy(sheet.dim(h).defpt), {0, 0}));
}

TEST(DimJoggedJson, RefusalsNameWhatIsWrongAndAddNothing) {
    DimSheet sheet;
    const Handle circle = sheet.circle({0, 0}, 5);
    const Handle flat = sheet.circle({50, 0}, 0);
    const Handle line = sheet.line({0, 0}, {10, 0});
    const std::string c = circle.hex();
    const json ok_points = {{"centerOverride", {20, 20}}, {"at", {10, 0}}};
    const auto with = [&](json a) {
        a.update(ok_points);
        return a;
    };
    const std::pair<json, std::string> cases[] = {
        {ok_points, "invalid parameters for `dimjogged`: `handle` of an arc or circle is required"},
        // The first target decides, even with a circle behind it.
        {with({{"handles", {line.hex(), c}}}),
         "invalid parameters for `dimjogged`: object is not a circle or arc"},
        {with({{"handle", "FFFF"}}),
         "invalid parameters for `dimjogged`: object is not a circle or arc"},
        // The override is read before the location.
        {{{"handle", c}},
         "invalid parameters for `dimjogged`: `centerOverride` ([x, y]) is required"},
        {{{"handle", c}, {"centerOverride", "nowhere"}, {"at", {1, 1}}},
         "invalid parameters for `dimjogged`: `centerOverride` ([x, y]) is required"},
        {{{"handle", c}, {"centerOverride", {1, 1}}},
         "invalid parameters for `dimjogged`: `at` ([x, y]) is required"},
        {{{"handle", c}, {"centerOverride", {20, 20}}, {"at", {0, 0}}},
         "invalid parameters for `dimjogged`: `at` must differ from the centre"},
        {{{"handle", c}, {"centerOverride", {20, 20}}, {"at", {0, 5e-10}}},
         "invalid parameters for `dimjogged`: `at` must differ from the centre"},
        {with({{"handle", flat.hex()}}),
         "invalid parameters for `dimjogged`: `at` must differ from the centre"},
        {with({{"handles", 5}}), "`handles` must be an array of object handles, got 5"},
    };
    const std::size_t before = sheet.count();
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(error_text(sheet.s.execute("dimjogged", args)), message) << args.dump();
        EXPECT_EQ(sheet.count(), before) << args.dump();
        EXPECT_FALSE(sheet.s.last_dim) << args.dump();
    }
}

TEST(DimJoggedKind, NoDimensionWithoutADirectionOrARadius) {
    DimSheet sheet;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(an::jogged_kind(sheet.s, std::nullopt, "", {0, 0}, 5, {9, 9}, {0, 0}));
    EXPECT_FALSE(an::jogged_kind(sheet.s, std::nullopt, "", {0, 0}, -1, {9, 9}, {3, 0}));
    EXPECT_FALSE(an::jogged_kind(sheet.s, std::nullopt, "", {0, 0}, nan, {9, 9}, {3, 0}));
    EXPECT_FALSE(an::jogged_kind(sheet.s, std::nullopt, "", {0, 0}, inf, {9, 9}, {3, 0}));
    // Just outside the circle by more than 1e-9: the text goes to the location.
    const auto kind = an::jogged_kind(sheet.s, std::nullopt, "", {0, 0}, 5, {9, 9}, {5 + 1e-8, 0});
    ASSERT_TRUE(kind);
    EXPECT_TRUE(kind->get<Dimension>()->userTextPos);
    const auto on = an::jogged_kind(sheet.s, std::nullopt, "", {0, 0}, 5, {9, 9}, {5, 0});
    ASSERT_TRUE(on);
    EXPECT_FALSE(on->get<Dimension>()->userTextPos);
}

// --- DIMJOGLINE by JSON ---

// A horizontal linear dimension from (0,0) to (10,0) with its line at y = 5.
struct JogSheet : DimSheet {
    Handle horizontal(bool text_at_5_5 = true) {
        Dimension d = dimension_of(DimKind{DimKind::Linear{0.0}}, {10, 5}, {0, 0}, {10, 0});
        if (text_at_5_5) {
            d.textMid = at3({5, 5});
            d.userTextPos = true;
        }
        d.block = "*D7";
        return add_dimension(d);
    }
};

TEST(DimJogLineJson, TheDefaultJogLiesHalfwayFromTheFirstExtensionLineToTheText) {
    struct Case {
        const char* what;
        Dimension d;
        Vec2 jog;
    };
    Dimension user_text = dimension_of(DimKind{DimKind::Linear{0.0}}, {10, 5}, {0, 0}, {10, 0});
    user_text.textMid = at3({5, 5});
    user_text.userTextPos = true;
    // The text moved off the line: only its place along the line counts.
    Dimension moved = user_text;
    moved.textMid = at3({8, 9});
    // A vertical dimension: rotation 90°, first origin (0,0), line at x = -3.
    Dimension vertical =
        dimension_of(DimKind{DimKind::Linear{std::numbers::pi / 2}}, {-3, 10}, {0, 0}, {0, 10});
    vertical.textMid = at3({-3, 4});
    vertical.userTextPos = true;
    // Aligned along (0.6, 0.8), its line 5 off to the left, text 5 along.
    Dimension aligned = dimension_of(DimKind{DimKind::Aligned{}}, {-4, 3}, {0, 0}, {6, 8});
    aligned.textMid = at3({-1, 7});
    aligned.userTextPos = true;
    // Text where the style puts it: centred over the middle of the line.
    Dimension styled = dimension_of(DimKind{DimKind::Linear{0.0}}, {10, 5}, {0, 0}, {10, 0});
    const Case cases[] = {
        {"text at (5, 5)", user_text, {2.5, 5}},
        {"text moved", moved, {4, 5}},
        {"vertical", vertical, {-3, 2}},
        {"aligned", aligned, {-2.5, 5}},
        {"style places the text", styled, {2.5, 5}},
    };
    for (const Case& c : cases) {
        DimSheet sheet;
        const Handle h = sheet.add_dimension(c.d);
        EXPECT_EQ(jog_answered(an::run_jogline(sheet.s, {{"handle", h.hex()}})), h) << c.what;
        const auto& jog = sheet.dim(h).marks.jogLine;
        ASSERT_TRUE(jog) << c.what;
        EXPECT_TRUE(near(jog_xy(*jog), c.jog, 1e-9)) << c.what;
        EXPECT_EQ(jog->z, 0.0) << c.what;
    }
}

TEST(DimJogLineJson, AGivenLocationIsStoredAndRemovalTakesTheJogOff) {
    JogSheet sheet;
    const Handle h = sheet.horizontal();
    EXPECT_EQ(jog_answered(sheet.s.execute("dimjogline", {{"handle", h.hex()}, {"at", "7,6"}})), h);
    EXPECT_EQ(sheet.dim(h).marks.jogLine, (zendral_geom::Vec3{7, 6, 0}));
    EXPECT_TRUE(sheet.dim(h).block); // drawn again

    // An unreadable location counts as none: the default place.
    ASSERT_TRUE(sheet.setup()
                    .modify_entity(
                        h, [](zendral_model::Entity& e) { e.kind.get<Dimension>()->block = "*D7"; })
                    .ok());
    jog_answered(an::run_jogline(sheet.s, {{"handle", h.hex()}, {"at", {"x", 1}}}));
    EXPECT_EQ(sheet.dim(h).marks.jogLine, (zendral_geom::Vec3{2.5, 5, 0}));

    // Only the value true removes.
    jog_answered(an::run_jogline(sheet.s, {{"handle", h.hex()}, {"at", {1, 5}}, {"remove", 1}}));
    EXPECT_EQ(sheet.dim(h).marks.jogLine, (zendral_geom::Vec3{1, 5, 0}));
    ASSERT_TRUE(sheet.setup()
                    .modify_entity(
                        h, [](zendral_model::Entity& e) { e.kind.get<Dimension>()->block = "*D7"; })
                    .ok());
    EXPECT_EQ(jog_answered(an::run_jogline(sheet.s, {{"handle", h.hex()}, {"remove", true}})), h);
    EXPECT_FALSE(sheet.dim(h).marks.jogLine);
    EXPECT_FALSE(sheet.dim(h).block);
    EXPECT_TRUE(sheet.dim(h).marks.empty());
    // Removing what is not there still succeeds.
    EXPECT_EQ(jog_answered(an::run_jogline(sheet.s, {{"handle", h.hex()}, {"remove", true}})), h);
}

TEST(DimJogLineJson, OnlyTheFirstDimensionAmongTheTargetsIsEdited) {
    JogSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 1});
    const Handle first = sheet.horizontal();
    const Handle second = sheet.horizontal();
    sheet.s.set_selection({line, first, second});
    EXPECT_EQ(jog_answered(an::run_jogline(sheet.s, {{"at", {3, 5}}})), first);
    EXPECT_TRUE(sheet.dim(first).marks.jogLine);
    EXPECT_FALSE(sheet.dim(second).marks.jogLine);
    EXPECT_TRUE(sheet.dim(second).block);
}

TEST(DimJogLineJson, RefusalsNameWhatIsWrongAndChangeNothing) {
    JogSheet sheet;
    const Handle line = sheet.line({0, 0}, {10, 0});
    const Handle radius = sheet.radius({0, 0}, {5, 0});
    const Handle angular =
        sheet.add_dimension(dimension_of(DimKind{DimKind::Angular3P{}}, {3, 3}, {5, 0}, {0, 5}));
    const Handle degenerate = sheet.add_dimension(
        dimension_of(DimKind{DimKind::Aligned{}}, {1, 1}, {2, 2}, {2, 2 + 1e-10}));
    Dimension nan_rotation =
        dimension_of(DimKind{DimKind::Linear{std::numeric_limits<double>::quiet_NaN()}}, {5, 5},
                     {0, 0}, {10, 0});
    const Handle spinning = sheet.add_dimension(nan_rotation);
    const Handle linear = sheet.horizontal();
    const std::string kTakes =
        "invalid parameters for `dimjogline`: only linear and aligned dimensions take a jog";
    const std::pair<json, std::string> cases[] = {
        {json::object(),
         "invalid parameters for `dimjogline`: `handle` of a linear or aligned dimension is "
         "required"},
        {{{"handles", {line.hex(), "FFFF"}}},
         "invalid parameters for `dimjogline`: `handle` of a linear or aligned dimension is "
         "required"},
        {{{"handle", radius.hex()}}, kTakes},
        {{{"handle", angular.hex()}, {"remove", true}}, kTakes},
        {{{"handle", degenerate.hex()}, {"at", {1, 1}}}, kTakes},
        {{{"handle", spinning.hex()}}, kTakes},
        // The first dimension decides, even with a linear one behind it.
        {{{"handles", {radius.hex(), linear.hex()}}}, kTakes},
        {{{"handle", -3}}, "`handle`: -3 is not an object handle (a hex string such as \"1A2\")"},
    };
    const auto before = sheet.s.docs[sheet.s.current].drawing;
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(error_text(sheet.s.execute("dimjogline", args)), message) << args.dump();
        EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << args.dump();
    }
}

TEST(DimJogLineJson, APlaceThatCannotBeWorkedOutAsksForAt) {
    JogSheet sheet;
    const double inf = std::numeric_limits<double>::infinity();
    const Handle h =
        sheet.add_dimension(dimension_of(DimKind{DimKind::Linear{0.0}}, {inf, 5}, {0, 0}, {10, 0}));
    EXPECT_EQ(error_text(an::run_jogline(sheet.s, {{"handle", h.hex()}})),
              "invalid parameters for `dimjogline`: the dimension's points give no place for the "
              "jog; give `at`");
    EXPECT_FALSE(sheet.dim(h).marks.jogLine);
    // Given a place, or asked to remove, it needs none.
    jog_answered(an::run_jogline(sheet.s, {{"handle", h.hex()}, {"at", {4, 5}}}));
    jog_answered(an::run_jogline(sheet.s, {{"handle", h.hex()}, {"remove", true}}));
    EXPECT_FALSE(sheet.dim(h).marks.jogLine);
}

// --- The renderer draws what is stored ---

TEST(DimJogDrawing, TheJoggedLineEndsAtTheOverrideAndTheJogLineBreaksTheDimensionLine) {
    JogSheet sheet;
    const Handle circle = sheet.circle({0, 0}, 5);
    const Handle jogged = jog_answered(an::run_jogged(
        sheet.s, {{"handle", circle.hex()}, {"centerOverride", {20, 20}}, {"at", {10, 0}}}));
    const auto g = zendral_render::dim::dimension_in(sheet.drawing(), sheet.dim(jogged));
    bool reaches_override = false;
    for (const auto& stroke : g.lines)
        reaches_override = reaches_override || near(stroke.back(), {20, 20});
    EXPECT_TRUE(reaches_override);

    const Handle linear = sheet.horizontal();
    const auto plain = zendral_render::dim::dimension_in(sheet.drawing(), sheet.dim(linear));
    jog_answered(an::run_jogline(sheet.s, {{"handle", linear.hex()}, {"at", {3, 5}}}));
    const auto with_jog = zendral_render::dim::dimension_in(sheet.drawing(), sheet.dim(linear));
    // Nothing of the dimension line is left right at the jog but the symbol.
    EXPECT_GT(with_jog.lines.size(), plain.lines.size());
}

// --- Typed DIMJOGGED ---

TEST(DimJoggedTyped, FourPicksAddTheDimension) {
    DimSheet sheet;
    sheet.circle({0, 0}, 5);
    ASSERT_TRUE(sheet.h.type("dimjogged").ok());
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Select arc or circle:");
    ASSERT_TRUE(sheet.h.click({0, 5}).ok());
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Specify center location override:");
    sheet.type({"20,20"});
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Specify dimension line location or [Mtext/Text/Angle]:");
    sheet.type({"10,0"});
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Specify jog location:");
    sheet.type({"12,9"});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(jog_xy(d.p15), {5, 0}));
    EXPECT_EQ(d.marks.jogged->center, (zendral_geom::Vec3{20, 20, 0}));
    EXPECT_EQ(d.marks.jogged->jog, (zendral_geom::Vec3{12, 9, 0}));
    EXPECT_TRUE(d.userTextPos);
    EXPECT_EQ(d.text, "");
    EXPECT_EQ(d.textRotation, 0.0);
}

TEST(DimJoggedTyped, TextOptionsGoIntoTheDimension) {
    DimSheet sheet;
    sheet.circle({0, 0}, 5);
    ASSERT_TRUE(sheet.h.type("dimjogged").ok());
    ASSERT_TRUE(sheet.h.click({5, 0}).ok());
    sheet.type({"20,20", "T"});
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Enter dimension text (<> = measurement):");
    sheet.type({"R<> TYP", "a"});
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Specify angle of dimension text:");
    sheet.type({"sideways"});
    EXPECT_TRUE(sheet.said("Requires a valid angle."));
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Specify angle of dimension text:");
    sheet.type({"30"});
    // Enter at the text question keeps the text and returns to the location.
    sheet.type({"t", ""});
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Specify dimension line location or [Mtext/Text/Angle]:");
    sheet.type({"10,0", "12,9"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.text, "R<> TYP");
    EXPECT_NEAR(d.textRotation, std::numbers::pi / 6, 1e-12);
}

TEST(DimJoggedTyped, WrongPicksAndEnterEndOrAskAgain) {
    DimSheet sheet;
    sheet.circle({0, 0}, 5);
    sheet.line({20, 0}, {30, 0});
    ASSERT_TRUE(sheet.h.type("dimjogged").ok());
    ASSERT_TRUE(sheet.h.click({25, 0}).ok());
    EXPECT_TRUE(sheet.said("Object selected is not a circle or arc."));
    ASSERT_TRUE(sheet.h.click({50, 50}).ok()); // nothing there
    EXPECT_TRUE(sheet.said("Object selected is not a circle or arc."));
    EXPECT_EQ(sheet.h.prompt(), "DIMJOGGED Select arc or circle:");

    // Enter at any prompt cancels, nothing added.
    const std::vector<std::string> before_enter[] = {
        {}, {"@"}, {"@", "20,20"}, {"@", "20,20", "10,0"}};
    for (const auto& lines : before_enter) {
        sheet.h.echoed();
        ASSERT_TRUE(sheet.h.type("dimjogged").ok());
        for (const std::string& l : lines) {
            if (l == "@")
                ASSERT_TRUE(sheet.h.click({-5, 0}).ok()); // the circle
            else
                sheet.type({l});
        }
        sheet.type({""});
        EXPECT_TRUE(sheet.said("*Cancel*")) << lines.size();
        EXPECT_EQ(sheet.count(), 2u);
        EXPECT_EQ(sheet.h.prompt(), "Command:");
    }

    // The location at the centre: the jog pick ends the command quietly.
    ASSERT_TRUE(sheet.h.type("dimjogged").ok());
    ASSERT_TRUE(sheet.h.click({5, 0}).ok());
    sheet.type({"20,20", "0,0"});
    sheet.h.echoed();
    sheet.type({"3,3"});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.count(), 2u);
    for (const std::string& line : sheet.h.echoed())
        EXPECT_EQ(line.find("DIMJOGGED"), std::string::npos) << line;
}

TEST(DimJoggedTyped, ThePreviewShowsTheDimensionAsItWouldBe) {
    DimSheet sheet;
    an::JoggedM m;
    EXPECT_TRUE(m.preview(sheet.s, {10, 0}).empty());
    m.circle = an::CircleOf{{0, 0}, 5};
    EXPECT_TRUE(m.preview(sheet.s, {10, 0}).empty());
    m.center_override = Vec2{20, 20};
    m.text.text = "X";
    // The cursor is the location; the jog goes halfway.
    auto shown = m.preview(sheet.s, {10, 0});
    ASSERT_EQ(shown.size(), 1u);
    const auto* d = shown[0].kind.get<Dimension>();
    EXPECT_EQ(d->textMid, (zendral_geom::Vec3{10, 0, 0}));
    EXPECT_TRUE(near(jog_xy(d->marks.jogged->jog), {12.5, 10}));
    EXPECT_EQ(d->text, "X");
    EXPECT_TRUE(m.preview(sheet.s, {0, 0}).empty()); // no direction
    // Once the location is fixed the cursor is the jog.
    m.location = Vec2{0, 8};
    shown = m.preview(sheet.s, {3, 4});
    ASSERT_EQ(shown.size(), 1u);
    d = shown[0].kind.get<Dimension>();
    EXPECT_TRUE(near(jog_xy(d->p15), {0, 5}));
    EXPECT_TRUE(near(jog_xy(d->marks.jogged->jog), {3, 4}));
    EXPECT_EQ(sheet.count(), 0u);
}

// --- Typed DIMJOGLINE ---

struct JogLineRun : JogSheet {
    void select(std::vector<Handle> handles) {
        ASSERT_TRUE(s.input(Input{Input::Selection{std::move(handles)}}).ok());
    }
};

TEST(DimJogLineTyped, ThePickedDimensionTakesTheJogWhereTheUserSays) {
    JogLineRun run;
    const Handle h = run.horizontal();
    ASSERT_TRUE(run.h.type("dimjogline").ok());
    EXPECT_EQ(run.h.prompt(), "DIMJOGLINE Select dimension to add jog or [Remove]:");
    ASSERT_TRUE(run.h.click({3, 5}).ok()); // on the dimension line
    EXPECT_EQ(run.h.prompt(), "DIMJOGLINE Specify jog location (or press ENTER):");
    run.type({"7,5"});
    EXPECT_EQ(run.h.prompt(), "Command:");
    EXPECT_EQ(run.dim(h).marks.jogLine, (zendral_geom::Vec3{7, 5, 0}));

    // Enter: the runner's default place.
    ASSERT_TRUE(run.h.type("dimjogline").ok());
    run.select({h});
    run.type({""});
    EXPECT_EQ(run.dim(h).marks.jogLine, (zendral_geom::Vec3{2.5, 5, 0}));
}

TEST(DimJogLineTyped, TheFirstLinearOrAlignedDimensionOfASelectionIsChosen) {
    JogLineRun run;
    const Handle radius = run.radius({0, 0}, {5, 0});
    const Handle aligned = run.aligned({0, 0}, {6, 8}, {-4, 3});
    const Handle line = run.line({50, 0}, {60, 0});
    ASSERT_TRUE(run.h.type("dimjogline").ok());
    run.select({line});
    EXPECT_TRUE(run.said("Select a linear or aligned dimension."));
    run.select({}); // a pick on empty space
    EXPECT_TRUE(run.h.echoed().empty());
    EXPECT_EQ(run.h.prompt(), "DIMJOGLINE Select dimension to add jog or [Remove]:");
    run.select({radius, aligned});
    run.type({"1,1"});
    EXPECT_EQ(run.dim(aligned).marks.jogLine, (zendral_geom::Vec3{1, 1, 0}));
    EXPECT_FALSE(run.dim(radius).marks.jogLine);
}

TEST(DimJogLineTyped, RemoveTakesTheJogOffAtOnce) {
    JogLineRun run;
    const Handle h = run.horizontal();
    jog_answered(an::run_jogline(run.s, {{"handle", h.hex()}}));
    ASSERT_TRUE(run.h.type("dimjogline").ok());
    run.type({"r"});
    EXPECT_EQ(run.h.prompt(), "DIMJOGLINE Select jog to remove:");
    run.select({h});
    EXPECT_EQ(run.h.prompt(), "Command:");
    EXPECT_FALSE(run.dim(h).marks.jogLine);
}

TEST(DimJogLineTyped, EnterCancelsAndARefusalKeepsThePrompt) {
    JogLineRun run;
    const Handle degenerate =
        run.add_dimension(dimension_of(DimKind{DimKind::Aligned{}}, {1, 1}, {2, 2}, {2, 2}));
    ASSERT_TRUE(run.h.type("dimjogline").ok());
    run.type({""});
    EXPECT_TRUE(run.said("*Cancel*"));
    EXPECT_EQ(run.h.prompt(), "Command:");

    ASSERT_TRUE(run.h.type("dimjogline").ok());
    run.select({degenerate});
    run.type({""});
    EXPECT_TRUE(run.said(
        "DIMJOGLINE: only linear and aligned dimensions take a jog"));
    EXPECT_EQ(run.h.prompt(), "DIMJOGLINE Specify jog location (or press ENTER):");
    EXPECT_FALSE(run.dim(degenerate).marks.jogLine);
}

} // namespace
} // namespace zendral_engine::dim_test
