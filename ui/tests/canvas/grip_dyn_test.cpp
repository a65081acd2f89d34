// The grip dimension boxes while a line's end grip is dragged: which boxes
// show, Tab and Enter at the command line, the held cursor and the painted
// boxes. Runs without a window.
#include "canvas/grip_dyn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../cmdline_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui {
namespace {

using cmdline::test::probe_log;
using zendral_engine::GripRef;
using zendral_engine::Input;
using zendral_engine::Prompt;
using zendral_engine::grip_dims::GripDimKind;
using zendral_geom::Vec2;
using Stored = std::vector<std::pair<std::size_t, std::string>>;

Vec2 measure(std::string_view text, float size) {
    return {6.0 * static_cast<double>(text.size()), size};
}

Prompt drag_prompt(GripRef grip) {
    Prompt p = Prompt::make("Specify stretch point", {.point = true}).kw({"Copy"});
    p.grip = grip;
    return p;
}

// A line from (0,0) to (10,0) whose end grip the running command drags, with
// every grip dimension shown: Length, LengthChange, Angle, AngleChange.
struct GripDynApp : ::testing::Test {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    zendral_model::Handle line;

    void SetUp() override {
        app.session.new_drawing(false);
        app.session.settings.dynmode = true;
        app.session.settings.dyndivis = 2;
        app.session.settings.dyndigrip = 31;
        auto h = app.session.add_entity(
            zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}});
        ASSERT_TRUE(h);
        line = *h;
        app.session.extra_commands.push_back(cmdline::test::probe_row());
        probe_log() = cmdline::test::ProbeLog{drag_prompt({line, 2}), {}};
        ASSERT_TRUE(app.session.start("probe"));
        app.canvas.cursor = Vec2{0, 20};
    }

    void type_tab(const std::string& text) {
        app.cmdline.buffer = text;
        cmdline::tab(app);
    }
};

TEST_F(GripDynApp, BoxesFollowTheDraggedGrip) {
    const auto boxes = grip_dyn::dims(app);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[2].kind, GripDimKind::Angle);
    EXPECT_EQ(app.canvas.grip_dyn.grip, (GripRef{line, 2}));

    type_tab("5");
    EXPECT_EQ(app.canvas.grip_dyn.values, (Stored{{0, "5"}}));
    // Another grip discards the stored values.
    probe_log().prompt = drag_prompt({line, 0});
    ASSERT_EQ(grip_dyn::dims(app).size(), 4u);
    EXPECT_EQ(app.canvas.grip_dyn.grip, (GripRef{line, 0}));
    EXPECT_TRUE(app.canvas.grip_dyn.values.empty());
    // No grip named: nothing shown, nothing held.
    type_tab("5");
    probe_log().prompt = Prompt::make("Specify point", {.point = true});
    EXPECT_TRUE(grip_dyn::dims(app).empty());
    EXPECT_EQ(app.canvas.grip_dyn, grip_dyn::GripDyn{});
}

TEST_F(GripDynApp, TabStoresTheTypedValueAndMovesTheFocus) {
    type_tab("50");
    EXPECT_EQ(app.canvas.grip_dyn.values, (Stored{{0, "50"}}));
    EXPECT_EQ(app.canvas.grip_dyn.focus, 1u);
    EXPECT_EQ(app.cmdline.buffer, "");
    // Text that does not read moves the focus on and stays in the command line.
    type_tab("abc");
    EXPECT_EQ(app.canvas.grip_dyn.focus, 2u);
    EXPECT_EQ(app.cmdline.buffer, "abc");
    // An empty line only moves the focus, round to the first box.
    type_tab("");
    type_tab("");
    EXPECT_EQ(app.canvas.grip_dyn.focus, 0u);
    // Typing into a stored box replaces its text, which goes to the end.
    type_tab("");
    type_tab(" 30 ");
    type_tab("");
    type_tab("");
    type_tab("40");
    EXPECT_EQ(app.canvas.grip_dyn.values, (Stored{{1, "30"}, {0, "40"}}));
}

TEST_F(GripDynApp, TypedValuesPutTheTextBeingTypedLast) {
    type_tab("50");
    type_tab("30");
    app.canvas.grip_dyn.focus = 0;
    app.cmdline.buffer = "7";
    const auto boxes = grip_dyn::dims(app);
    EXPECT_EQ(grip_dyn::values(app, boxes), (grip_dyn::Typed{{1, 30.0}, {0, 7.0}}));
    app.cmdline.buffer = " ";
    EXPECT_EQ(grip_dyn::values(app, boxes), (grip_dyn::Typed{{0, 50.0}, {1, 30.0}}));
}

TEST_F(GripDynApp, EnterSendsTheResolvedPoint) {
    // A distance of 50 and a length change of 30 around the same far end do
    // not meet: the grip goes onto the first circle, towards the cursor.
    type_tab("50");
    app.cmdline.buffer = "30";
    cmdline::submit(app);
    ASSERT_EQ(probe_log().inputs.size(), 1u);
    EXPECT_EQ(probe_log().inputs[0], (Input{Input::Point{{0, 50}}}));
    EXPECT_EQ(app.cmdline.buffer, "");
    EXPECT_EQ(app.canvas.grip_dyn, grip_dyn::GripDyn{});
}

TEST_F(GripDynApp, EnterIsLeftToTheCommandLineWithNothingToResolve) {
    // Nothing typed or stored.
    EXPECT_FALSE(grip_dyn::submit(app));
    // Text that does not read for the focused box.
    app.cmdline.buffer = "Copy";
    EXPECT_FALSE(grip_dyn::submit(app));
    EXPECT_EQ(app.cmdline.buffer, "Copy");
    // Without dynamic input nothing is shown and nothing taken.
    app.session.settings.dynmode = false;
    app.cmdline.buffer = "5";
    EXPECT_FALSE(grip_dyn::tab(app));
    EXPECT_FALSE(grip_dyn::submit(app));
    EXPECT_TRUE(probe_log().inputs.empty());
}

TEST_F(GripDynApp, TypedValuesHoldTheCursor) {
    EXPECT_FALSE(grip_dyn::constrain(app, {6, 8}));
    type_tab("5");
    const auto held = grip_dyn::constrain(app, {6, 8});
    ASSERT_TRUE(held);
    EXPECT_NEAR(held->x, 3, 1e-9);
    EXPECT_NEAR(held->y, 4, 1e-9);
    // With a length and an angle of 90° the grip sits straight above: an
    // empty Tab passes the length-change box on to the angle box.
    type_tab("");
    type_tab("90");
    const auto both = grip_dyn::constrain(app, {6, 8});
    ASSERT_TRUE(both);
    EXPECT_NEAR(both->x, 0, 1e-9);
    EXPECT_NEAR(both->y, 5, 1e-9);
}

TEST_F(GripDynApp, TypedAnglesFollowTheDrawingsAngleSettings) {
    auto& h = zendral_model::make_mut(app.session.docs[app.session.current].drawing).header;
    h.set("ANGDIR", zendral_model::HVal{zendral_model::HVal::Int{1}});
    const auto boxes = grip_dyn::dims(app);
    // A clockwise drawing: a direction of 90 points down, a change of 90 turns
    // clockwise.
    const auto dir = grip_dyn::read(app.session, boxes[2], "90");
    ASSERT_TRUE(dir);
    EXPECT_NEAR(std::sin(*dir), -1.0, 1e-12);
    EXPECT_NEAR(*grip_dyn::read(app.session, boxes[3], " 90 "), -std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(grip_dyn::read(app.session, boxes[0], "1e400"), std::nullopt);
    EXPECT_EQ(grip_dyn::read(app.session, boxes[0], "5'"), 60.0);
}

TEST(GripDynLive, LiveTextsMeasureFromTheAnchor) {
    using zendral_engine::grip_dims::GripDim;
    const std::pair<std::int64_t, std::int64_t> decimal2{2, 2};
    struct Case {
        GripDim box;
        Vec2 cursor;
        std::string want;
    };
    const Case cases[] = {
        {{{0, 0}, 10, GripDimKind::Length}, {3, 4}, "5.00"},
        {{{0, 0}, 10, GripDimKind::LengthChange}, {3, 4}, "-5.00"},
        {{{0, 0}, 2, GripDimKind::Radius}, {0, 3}, "3.00"},
        {{{0, 0}, 0, GripDimKind::Angle}, {0, -5}, "270\xC2\xB0"},
        {{{0, 0}, 0, GripDimKind::AngleChange}, {-5, 0}, "180\xC2\xB0"},
        {{{0, 0}, 0.5, GripDimKind::AngleChange}, {1, 0}, "-28.6\xC2\xB0"},
        {{{0, 0}, 0, GripDimKind::Angle}, {2, 3}, "56.3\xC2\xB0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grip_dyn::live_text(c.box, c.cursor, decimal2), c.want)
            << static_cast<int>(c.box.kind);
    }
}

TEST_F(GripDynApp, DrawPaintsABoxPerDimensionAndMarksStoredOnes) {
    canvas::Shapes out;
    EXPECT_FALSE(grip_dyn::draw(app, out, measure)); // no view yet
    EXPECT_TRUE(out.empty());
    // One point per unit, the world origin at the screen point (200, 200).
    app.canvas.view = canvas::ViewMap{canvas::Rect{0, 0, 400, 400}, {0, 0}, 1.0};
    app.canvas.cursor = Vec2{0, 0}; // on the anchor: dimensions offset upwards
    type_tab("12");
    ASSERT_TRUE(grip_dyn::draw(app, out, measure));

    const theme::Tokens& t = theme::Tokens::get();
    std::vector<canvas::FilledRect> boxes;
    std::vector<canvas::Text> texts;
    std::vector<canvas::Segment> lines;
    for (const canvas::Shape& s : out) {
        if (const auto* f = std::get_if<canvas::FilledRect>(&s); f && f->color == t.strip_bg) {
            boxes.push_back(*f);
        }
        if (const auto* x = std::get_if<canvas::Text>(&s)) texts.push_back(*x);
        if (const auto* l = std::get_if<canvas::Segment>(&s); l && l->color == t.text_dim) {
            lines.push_back(*l);
        }
    }
    ASSERT_EQ(boxes.size(), 4u);
    ASSERT_EQ(texts.size(), 4u);
    // The stored distance: its text in the strong colour, 11 points wider
    // than its text needs (12 + 10 + 11 = 33 → at least 40).
    EXPECT_EQ(texts[0].text, "12");
    EXPECT_EQ(texts[0].color, t.text);
    EXPECT_DOUBLE_EQ(boxes[0].max.x - boxes[0].min.x, 40.0);
    // The live length change in the faint colour.
    EXPECT_EQ(texts[1].color, t.text_muted);
    // Linear dimensions 24 and 48 points above the anchor on the screen.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].a, (Vec2{200, 176}));
    EXPECT_EQ(lines[1].a, (Vec2{200, 152}));
    // The stored box carries a padlock; the focused box a caret.
    const auto padlocks = std::count_if(out.begin(), out.end(), [&t](const canvas::Shape& s) {
        const auto* f = std::get_if<canvas::FilledRect>(&s);
        return f && f->color == t.accent;
    });
    EXPECT_EQ(padlocks, 1);
}

} // namespace
} // namespace zendral_ui
