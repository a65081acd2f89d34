// The session's clicks, windows and selection modes on a real drawing: what
// the user sees once the selection geometry stands behind them.
#include <gtest/gtest.h>

#include <vector>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

#include "../session/session_probe.hpp"

namespace {

using namespace zendral_engine;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_geom::Vec2;
using Handles = std::vector<Handle>;

// Three horizontal lines, ten units long, at heights 0, 10 and 20.
struct SessionSelect : ::testing::Test {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Handles lines;

    void SetUp() override {
        for (double y : {0.0, 10.0, 20.0}) {
            auto& d = make_mut(s.docs[s.current].drawing);
            auto added = d.add(Space::model(), zendral_model::Common{},
                               zendral_model::EntityKind{zendral_model::Line{{0, y, 0}, {10, y, 0}}});
            ASSERT_TRUE(added);
            lines.push_back(*added);
        }
        // A view 100 units high over an 800-pixel canvas: the pick box is a
        // few tenths of a unit.
        s.docs[s.current].set_zoom_frame(View{{5, 10}, 100});
        s.canvas_size = {1200, 800};
    }
};

TEST_F(SessionSelect, IdleClicksPickAddAndRemove) {
    s.settings.pickadd = true;
    ASSERT_TRUE(s.idle_click({5, 0.1}, false));
    EXPECT_EQ(s.selection(), (Handles{lines[0]}));
    ASSERT_TRUE(s.idle_click({5, 10}, false));
    EXPECT_EQ(s.selection(), (Handles{lines[0], lines[1]}));
    // Shift removes.
    ASSERT_TRUE(s.idle_click({5, 0}, true));
    EXPECT_EQ(s.selection(), (Handles{lines[1]}));

    // Without PICKADD a click replaces the selection.
    s.settings.pickadd = false;
    ASSERT_TRUE(s.idle_click({5, 20}, false));
    EXPECT_EQ(s.selection(), (Handles{lines[2]}));
}

TEST_F(SessionSelect, IdleWindowToTheRightSelectsInsideToTheLeftCrossing) {
    s.settings.pickadd = false;
    // A miss starts a window; its other corner to the right keeps to inside.
    ASSERT_TRUE(s.idle_click({-1, -1}, false));
    EXPECT_TRUE(s.window_corner);
    ASSERT_TRUE(s.idle_click({11, 15}, false));
    EXPECT_EQ(s.selection(), (Handles{lines[0], lines[1]}));

    // To the left: a crossing window over the middle of all three.
    ASSERT_TRUE(s.idle_click({6, 25}, false));
    ASSERT_TRUE(s.idle_click({4, -5}, false));
    EXPECT_EQ(s.selection(), lines);
}

// A scripted command at a "Select objects" prompt records the sets it gets.
constexpr int kSlot = 41;

struct SessionSelectPrompt : SessionSelect {
    void SetUp() override {
        SessionSelect::SetUp();
        s.extra_commands = {test::probe_row<kSlot>("tpick", "Pick")};
        test::set_script<kSlot>(
            "TPICK",
            {Prompt::make("Select objects", Accept{.point = true, .select = true, .enter = true})});
        ASSERT_TRUE(s.start("tpick"));
    }
    std::vector<Handles> sets() const {
        std::vector<Handles> out;
        for (const Input& in : test::script<kSlot>().inputs)
            if (const auto* sel = std::get_if<Input::Selection>(&in.v)) out.push_back(sel->handles);
        return out;
    }
};

TEST_F(SessionSelectPrompt, TypedModesSelectFromTheDrawing) {
    ASSERT_TRUE(s.typed("f"));
    ASSERT_TRUE(s.input(test::point(5, -5)));
    ASSERT_TRUE(s.input(test::point(5, 15)));
    ASSERT_TRUE(s.input(test::enter())); // ends the fence
    ASSERT_TRUE(s.typed("wp"));
    for (Vec2 p : {Vec2{-1, 19}, Vec2{11, 19}, Vec2{11, 21}, Vec2{-1, 21}})
        ASSERT_TRUE(s.input(test::point(p.x, p.y)));
    ASSERT_TRUE(s.input(test::enter())); // ends the polygon
    ASSERT_TRUE(s.typed("c"));
    ASSERT_TRUE(s.input(test::point(4, 5)));
    ASSERT_TRUE(s.input(test::point(6, 25)));
    EXPECT_EQ(sets(),
              (std::vector<Handles>{{lines[0], lines[1]}, {lines[2]}, {lines[1], lines[2]}}));
}

TEST_F(SessionSelectPrompt, ClicksPickOrOpenAWindow) {
    ASSERT_TRUE(s.input(test::point(5, 10.1)));
    // A miss opens a window; to the right of its corner it keeps to inside.
    ASSERT_TRUE(s.input(test::point(-1, 15)));
    ASSERT_TRUE(s.input(test::point(11, 25)));
    EXPECT_EQ(sets(), (std::vector<Handles>{{lines[1]}, {lines[2]}}));
}

TEST_F(SessionSelectPrompt, GroupModeSelectsTheNamedGroup) {
    make_mut(s.docs[s.current].drawing)
        .groups.push_back(zendral_model::Group{"Pair", "", {lines[2], lines[0]}, true});
    ASSERT_TRUE(s.typed("g"));
    ASSERT_TRUE(s.typed(" pair"));
    EXPECT_EQ(sets(), (std::vector<Handles>{{lines[2], lines[0]}}));
}

} // namespace
