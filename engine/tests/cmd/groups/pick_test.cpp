// PICKSTYLE (JSON and typed) and the widening of picks to whole groups: the
// widening rules on their own, then through the session as a user meets them
// (idle clicks with PICKADD and Shift, picks, windows and set words at a
// command's object prompt, and the group-editing commands that get single
// objects).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../session/session_probe.hpp"
#include "cmd/groups/pick.hpp"
#include "group_lines_sheet.hpp"

namespace {
// Its own namespace: the alias `pick` below must not meet another test's
// `pick` in a unity batch.
namespace group_pick {

using namespace zendral_engine::group_test;
using json = nlohmann::json;
using zendral_engine::CommandSpec;
using zendral_engine::Input;
using zendral_engine::Prompt;
using zendral_engine::Session;
namespace pick = zendral_engine::cmd::groups::pick;
namespace probe = zendral_engine::test;

// --- The runner ---

TEST(PickstyleRun, SetsTheValueOrFlipsGroupSelection) {
    struct Case {
        std::uint8_t before;
        json args;
        int value;
        const char* message;
    };
    const Case cases[] = {
        {0, json::object(), 1, "<Group selection on>"},
        {1, json::object(), 0, "<Group selection off>"},
        {3, json::object(), 2, "<Group selection off>"},
        {2, {{"value", nullptr}}, 3, "<Group selection on>"},
        {1, json::array({2}), 0, "<Group selection off>"}, // not an object: flips
        {0, {{"value", 3}}, 3, "<Group selection on>"},
        {0, {{"value", 3u}}, 3, "<Group selection on>"},
        {0, {{"value", "3"}}, 3, "<Group selection on>"},
        {0, {{"value", " 3 "}}, 3, "<Group selection on>"},
        {0, {{"value", "+3"}}, 3, "<Group selection on>"},
        {1, {{"value", "0002"}}, 2, "<Group selection off>"},
        {3, {{"value", 0}}, 0, "<Group selection off>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump() + " on " + std::to_string(c.before));
        LineGroups g;
        g.s.settings.pickstyle = c.before;
        const auto r = pick::run(g.s, c.args);
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->get(), (json{{"message", c.message}, {"value", c.value}}));
        EXPECT_EQ(g.s.settings.pickstyle, c.value);
    }
}

TEST(PickstyleRun, RefusesAnyOtherValueAndKeepsTheSetting) {
    const json bad_values[] = {3.0,
                               -1,
                               4,
                               "-1",
                               "",
                               " ",
                               "+",
                               "1.0",
                               "4",
                               "word",
                               "++1",
                               "3 3",
                               true,
                               json::array(),
                               json::object(),
                               "99999999999999999999999",
                               "18446744073709551619",
                               1e300,
                               "３"};
    for (const json& value : bad_values) {
        SCOPED_TRACE(value.dump());
        LineGroups g;
        g.s.settings.pickstyle = 2;
        const auto r = pick::run(g.s, {{"value", value}});
        EXPECT_EQ(error_text(r),
                  "invalid parameters for `pickstyle`: `value` must be 0, 1, 2 or 3");
        EXPECT_EQ(g.s.settings.pickstyle, 2);
    }
}

TEST(PickstyleRun, IsNoUndoStepAndNeedsNoDrawing) {
    LineGroups g;
    ASSERT_TRUE(g.s.execute("pickstyle", {{"value", 0}}).ok());
    EXPECT_EQ(g.s.settings.pickstyle, 0);
    EXPECT_TRUE(g.s.docs[g.s.current].undo.empty());

    Session bare = Session::empty();
    const auto r = bare.execute("pickstyle", json::object());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(bare.settings.pickstyle, 0); // a new session starts with 1
}

// --- The typed command ---

TEST(PickstyleTyped, AsksUntilAValueIsTakenAndEchoesNothingThen) {
    LineGroups g;
    g.run({"pickstyle"});
    EXPECT_EQ(g.h.prompt(), "PICKSTYLE Enter new value for PICKSTYLE <1>:");
    for (const char* typed : {"5", "-1", "1.5", "x"}) {
        SCOPED_TRACE(typed);
        g.h.echoed();
        g.type({typed});
        EXPECT_EQ(g.h.echoed().back(), "Requires an integer between 0 and 3.");
        EXPECT_EQ(g.h.prompt(), "PICKSTYLE Enter new value for PICKSTYLE <1>:");
    }
    // A point is passed over without a word.
    ASSERT_TRUE(g.h.click({3, 3}).ok());
    EXPECT_EQ(g.h.prompt(), "PICKSTYLE Enter new value for PICKSTYLE <1>:");
    // Enter keeps the value.
    g.type({""});
    EXPECT_EQ(g.h.prompt(), "Command:");
    EXPECT_EQ(g.s.settings.pickstyle, 1);

    g.type({"pickstyle"});
    g.h.echoed();
    g.type({"2"});
    EXPECT_EQ(g.h.prompt(), "Command:");
    EXPECT_EQ(g.s.settings.pickstyle, 2);
    for (const std::string& line : g.h.echoed())
        EXPECT_EQ(line.find("Group selection"), std::string::npos) << line;
    EXPECT_TRUE(g.s.docs[g.s.current].undo.empty());
}

TEST(PickstyleTyped, RunsTransparentlyInsideAnotherCommand) {
    LineGroups g;
    g.type({"line", "0,0", "'pickstyle"});
    EXPECT_EQ(g.h.prompt(), ">>PICKSTYLE Enter new value for PICKSTYLE <1>:");
    g.type({"0"});
    EXPECT_EQ(g.s.settings.pickstyle, 0);
    EXPECT_EQ(g.h.prompt(), "LINE Specify next point or [Undo]:");
    g.type({"5,0", ""});
    EXPECT_EQ(g.count(), 5u);
}

// --- The widening ---

TEST(PickExpand, FollowsTheStyleBitAndTheSelectableFlag) {
    struct Case {
        std::uint8_t style;
        bool selectable;
        std::size_t expected; // how many of b, a, c come back, in that order
    };
    const Case cases[] = {{0, true, 1}, {2, true, 1},  {1, true, 3},
                          {3, true, 3}, {1, false, 1}, {3, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "style " << int(c.style) << " selectable " << c.selectable);
        LineGroups g;
        g.group("G", {g.a, g.b, g.c}, c.selectable);
        g.s.settings.pickstyle = c.style;
        const Handles all = {g.b, g.a, g.c};
        EXPECT_EQ(g.widened({g.b}), Handles(all.begin(), all.begin() + c.expected));
    }
}

TEST(PickExpand, AddsOnlyVisibleMembersOfTheCurrentSpace) {
    LineGroups g;
    g.setup().ensure_layer("frozen");
    g.setup().layer_mut("frozen")->frozen = true;
    g.setup().ensure_layer("off");
    g.setup().layer_mut("off")->on = false;
    const Handle frozen = g.line({0, 40}, {10, 40}, Space::model(), "frozen");
    const Handle off = g.line({0, 50}, {10, 50}, Space::model(), "off");
    const Handle paper = g.line({0, 0}, {5, 5}, Space::paper("Layout1"));
    ASSERT_TRUE(
        g.setup().modify_entity(g.c, [](zendral_model::Entity& e) { e.common.visible = false; }));
    g.setup().hidden.insert(g.d);
    const Handle gone{0xFFFFF};
    g.group("G", {frozen, g.a, off, gone, paper, g.c, g.d, g.b});

    EXPECT_EQ(g.widened({g.a}), (Handles{g.a, g.b}));
    // The pick stays even when it cannot be seen itself.
    EXPECT_EQ(g.widened({frozen}), (Handles{frozen, g.a, g.b}));
    EXPECT_EQ(g.widened({g.d}), (Handles{g.d, g.a, g.b}));

    // In the layout only its own members come in.
    g.s.docs[g.s.current].layout = "Layout1";
    EXPECT_EQ(g.widened({paper}), (Handles{paper}));
    EXPECT_EQ(g.widened({g.a}), (Handles{g.a, paper}));
    // A layout the drawing does not hold widens nothing.
    g.s.docs[g.s.current].layout = "Gone";
    EXPECT_EQ(g.widened({g.a}), (Handles{g.a}));
}

TEST(PickExpand, GroupsInTableOrderOneLevelDeepEachHandleOnce) {
    LineGroups g;
    g.group("G1", {g.b, g.a});
    g.group("Off", {g.a, g.d}, false);
    g.group("G2", {g.c, g.a, g.b});
    g.group("G3", {g.d, g.c});
    // a is in G1 and G2: G1's members first; c comes in from G2 but does not
    // bring G3's d, and the unselectable group adds nothing.
    EXPECT_EQ(g.widened({g.a}), (Handles{g.a, g.b, g.c}));
    // Picked itself, c brings in G2 and G3 in table order.
    EXPECT_EQ(g.widened({g.c}), (Handles{g.c, g.a, g.b, g.d}));
    // Picks keep their order and repeats; added members never repeat one.
    EXPECT_EQ(g.widened({g.b, g.a, g.b}), (Handles{g.b, g.a, g.b, g.c}));
    EXPECT_EQ(g.widened({g.d, g.a}), (Handles{g.d, g.a, g.c, g.b}));
    // An object in no group, and no pick at all.
    const Handle lone = g.line({50, 0}, {60, 0});
    EXPECT_EQ(g.widened({lone}), (Handles{lone}));
    EXPECT_EQ(g.widened({}), Handles{});
}

TEST(PickExpand, NothingWithoutADrawingOrASelectableGroup) {
    LineGroups g;
    g.group("Off", {g.a, g.b}, false);
    EXPECT_EQ(g.widened({g.a}), (Handles{g.a}));
    g.group("G", {g.a, g.b});
    g.s.current = g.s.docs.size();
    EXPECT_EQ(g.widened({g.a}), (Handles{g.a}));
}

// --- Through the session ---

TEST(PickSession, IdleClicksSelectWholeGroups) {
    LineGroups g;
    g.group("G", {g.a, g.b, g.c});
    ASSERT_TRUE(g.s.zoom_extents().ok());

    ASSERT_TRUE(g.s.idle_click({5, 10}, false).ok());
    EXPECT_EQ(g.selection(), (Handles{g.b, g.a, g.c}));

    // With PICKADD on, Shift on an unselected member takes its whole group out.
    g.s.set_selection({g.a, g.c, g.d});
    ASSERT_TRUE(g.s.idle_click({5, 10}, true).ok());
    EXPECT_EQ(g.selection(), (Handles{g.d}));

    // A window around one member brings in the others.
    g.s.set_selection({});
    ASSERT_TRUE(g.s.idle_click({-1, 9}, false).ok());
    ASSERT_TRUE(g.s.idle_click({11, 11}, false).ok());
    EXPECT_EQ(g.selection(), (Handles{g.b, g.a, g.c}));

    g.type({"pickstyle", "0"});
    g.s.set_selection({});
    ASSERT_TRUE(g.s.idle_click({5, 10}, false).ok());
    EXPECT_EQ(g.selection(), (Handles{g.b}));
}

TEST(PickSession, ObjectPromptsWidenPicksWindowsAndSetWords) {
    LineGroups g;
    g.group("G", {g.a, g.c});
    ASSERT_TRUE(g.s.zoom_extents().ok());
    const auto erased = [&] {
        Handles out;
        for (Handle h : {g.a, g.b, g.c, g.d})
            if (!g.exists(h)) out.push_back(h);
        return out;
    };
    const auto undo = [&] { ASSERT_TRUE(g.s.undo().ok()); };

    // One pick.
    g.type({"erase"});
    g.click({5, 20});
    g.type({""});
    EXPECT_EQ(erased(), (Handles{g.a, g.c}));
    undo();

    // A window completed by a second click.
    g.type({"erase"});
    g.click({-1, -1});
    g.click({11, 1});
    g.type({""});
    EXPECT_EQ(erased(), (Handles{g.a, g.c}));
    undo();

    // "last", then "previous".
    g.group("Last", {g.d, g.b});
    g.type({"erase", "l", ""});
    EXPECT_EQ(erased(), (Handles{g.b, g.d}));
    undo();
    g.s.docs[g.s.current].previous_selection = {g.c};
    g.type({"erase", "p", ""});
    EXPECT_EQ(erased(), (Handles{g.a, g.c}));
    undo();

    // A typed selection mode takes exactly what it finds.
    g.type({"erase", "w", "-1,-1", "11,1", ""});
    EXPECT_EQ(erased(), (Handles{g.a}));
}

TEST(PickSession, GroupEditingCommandsGetSingleObjects) {
    for (const char* command : {"-group", "groupedit", "select"}) {
        SCOPED_TRACE(command);
        LineGroups g;
        g.group("G", {g.a, g.b});
        ASSERT_TRUE(g.s.zoom_extents().ok());
        // A stand-in row of that name that records what its prompt is given.
        CommandSpec spec = probe::probe_row<210>(command, "Stand-in");
        g.h.add_command(spec);
        probe::set_script<210>(
            "STAND-IN",
            {Prompt::make("Select objects", {.point = true, .select = true, .enter = true})});
        ASSERT_TRUE(g.s.start(command).ok());
        g.click({5, 0});
        const std::vector<Input>& given = probe::script<210>().inputs;
        ASSERT_EQ(given.size(), 1u);
        const bool single = std::string_view(command) != "select";
        EXPECT_EQ(given[0], probe::selection(single ? Handles{g.a} : Handles{g.a, g.b}));
    }
}

} // namespace group_pick
} // namespace
