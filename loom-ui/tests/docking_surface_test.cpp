// The docked tree on the dock surface: what stops it drawing, the limits of
// groups, splits and stacks, where bodies, headers and dividers go, and the
// actions of split handles, stack dividers, collapse buttons, tabs, tab
// menus and the overflow menu.
#include "loom_ui/docking_surface.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <string>
#include <vector>

#include "dock_frames.hpp"

namespace docking_surface_test {
namespace {

using namespace loom_ui::docking;
using namespace loom_ui::docking::surface;
using docking_notation::parse;
using docking_notation::parse_node;
using loom_ui::test::action_text;
using loom_ui::test::actions_text;
using loom_ui::test::DockFrames;
using loom_ui::test::Id;
using R = loom_ui::ScreenRect;
using Strings = std::vector<std::string>;

// NaN compares false with every number, so a range check such as width < 0 lets it pass. The rows
// that use it ask the surface to catch it all the same.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

void expect_rect(const R& got, const R& want, const std::string& what) {
    EXPECT_NEAR(got.min_x, want.min_x, 0.01f) << what;
    EXPECT_NEAR(got.min_y, want.min_y, 0.01f) << what;
    EXPECT_NEAR(got.max_x, want.max_x, 0.01f) << what;
    EXPECT_NEAR(got.max_y, want.max_y, 0.01f) << what;
}

// x, y, width, height of a control.
void expect_widget_rect(const access_log::Widget& w, const R& want, const std::string& what) {
    // The logged rectangle ends in a size while want gives corners, so a header at 0, 137 sized
    // 400 by 26 is compared as {0, 137, 400, 163}.
    expect_rect({w.rect[0], w.rect[1], w.rect[0] + w.rect[2], w.rect[1] + w.rect[3]}, want, what);
}

// --- What stops the surface ---

struct Refusal {
    const char* what;
    // Spoils one setting of an otherwise usable frame. Rows that leave it empty are refused for
    // their layout text instead.
    std::function<void(DockFrames&)> set_up;
    const char* layout;
    DockError error;
};

TEST(DockSurface, AnUnusableLayoutStyleOrRectangleDrawsNothingAndGivesOnlyTheError) {
    const std::vector<Refusal> cases = {
        {"a panel twice", [](DockFrames&) {}, "[a a]", DockError::DuplicatePanel},
        {"an active tab past the end", [](DockFrames&) {}, "[a b]!5", DockError::ActiveOutOfBounds},
        {"a tab height of 0", [](DockFrames& f) { f.style.tab_height = 0.0f; }, "[a b]",
         DockError::InvalidGeometry},
        {"a negative gap", [](DockFrames& f) { f.style.gap = -1.0f; }, "H([a] | [b])",
         DockError::InvalidGeometry},
        {"a smallest extent of 5000", [](DockFrames& f) { f.style.min_extent = 5000.0f; }, "[a b]",
         DockError::InvalidGeometry},
        {"a font size of 0", [](DockFrames& f) { f.style.font.size = 0.0f; }, "[a b]",
         DockError::InvalidGeometry},
        {"a separator width that is no number",
         [](DockFrames& f) { f.style.separator.width = kNan; }, "[a b]",
         DockError::InvalidGeometry},
        {"an area 2,000,000 points wide",
         [](DockFrames& f) { f.host = ImVec2(2'000'000.0f, 600.0f); }, "[a b]",
         DockError::InvalidGeometry},
    };
    for (const Refusal& c : cases) {
        DockFrames f;
        c.set_up(f);
        f.pointer = ImVec2(100, 100);
        const auto out = f.frame(c.layout);
        // An ASSERT, since the next line dereferences the optional. It ends the whole test at the
        // first row without an error, while the EXPECTs below let the other rows run.
        ASSERT_TRUE(out.error.has_value()) << c.what;
        EXPECT_EQ(*out.error, c.error) << c.what;
        EXPECT_TRUE(out.actions.empty()) << c.what;
        EXPECT_FALSE(out.activated || out.moving || out.dropped_window) << c.what;
        EXPECT_TRUE(f.content.bodies.empty()) << c.what;
        EXPECT_TRUE(DockFrames::widgets("tab").empty()) << c.what;
    }
}

// No tree is a valid layout, unlike the refusals above: the error stays empty as well. The last
// check covers controls of every role, not just tabs.
TEST(DockSurface, AnEmptyLayoutDrawsNothingAndGivesNothing) {
    DockFrames f;
    const auto out = f.frame("-");
    EXPECT_FALSE(out.error.has_value());
    EXPECT_TRUE(out.actions.empty());
    EXPECT_TRUE(f.content.bodies.empty());
    EXPECT_TRUE(access_log::widgets().empty());
}

// --- Limits ---

struct LimitsCase {
    const char* what;
    const char* node;
    // Panels left out get a default PanelLimits, as a does in the stack row.
    std::map<Id, PanelLimits> limits;
    float min_extent;
    PanelLimits want;
};

// The tab strip or stack header is 26 high and the gap 4. A group adds the strip to its largest
// body: 26 + 40 = 66, or 26 + 96 = 122. Side by side, 300 + 4 + 220 = 524; one above the other,
// 126 + 4 + 76 = 206. The stack has three headers and two open bodies, 78 + 80 = 158, and the 500
// of its closed b does not count. Where a maximum of 100 meets a minimum of 300, the minimum wins.
TEST(DockLimits, GroupsStacksAndSplitsCombineTheirPanelsLimits) {
    constexpr float M = kMaxExtent;
    auto min_w = [](float w) { return PanelLimits{{w, 0}, {M, M}}; };
    auto min_h = [](float h) { return PanelLimits{{0, h}, {M, M}}; };
    const std::vector<LimitsCase> cases = {
        {"a lone canvas has no tab strip",
         "[canvas]",
         {{"canvas", {{100, 80}, {M, M}}}},
         40,
         {{100, 80}, {M, M}}},
        {"the wider minimum wins",
         "[a b]",
         {{"a", min_w(300)}, {"b", min_w(220)}},
         40,
         {{300, 66}, {M, M}}},
        {"the smallest extent raises small minimums",
         "[a b]",
         {{"a", min_w(50)}, {"b", min_w(50)}},
         96,
         {{96, 122}, {M, M}}},
        {"an empty group", "[]", {}, 40, {{0, 26}, {M, M}}},
        {"the maximum is raised to the minimum",
         "[a]",
         {{"a", {{300, 0}, {100, 50}}}},
         40,
         {{300, 66}, {300, 76}}},
        {"side by side adds the widths and the gap",
         "H([a] | [b])",
         {{"a", min_w(300)}, {"b", min_w(220)}},
         40,
         {{524, 66}, {M, M}}},
        {"one above the other adds the heights",
         "V([a] | [b])",
         {{"a", min_h(100)}, {"b", min_h(50)}},
         40,
         {{40, 206}, {M, M}}},
        {"a stack counts headers and open bodies",
         "{a b- c}",
         {{"b", min_h(500)}, {"c", {{0, 0}, {300, M}}}},
         40,
         {{40, 158}, {300, M}}},
        {"an empty stack", "{}", {}, 40, {{0, 0}, {M, M}}},
    };
    for (const LimitsCase& c : cases) {
        DockFrames f;
        f.style.min_extent = c.min_extent;
        const Layout<Id> layout;
        const std::function<std::string(const Id&)> label = [](const Id& p) { return p; };
        const std::function<Permissions(const Id&)> perms = [&](const Id& p) {
            return f.permissions_of(p);
        };
        const std::function<PanelLimits(const Id&)> limits = [&](const Id& p) {
            const auto it = c.limits.find(p);
            return it == c.limits.end() ? PanelLimits{} : it->second;
        };
        // node_limits takes its node as an argument, so the layout handed to the renderer can stay
        // empty.
        const Renderer<Id> r{ImGui::GetCurrentContext(),
                             {},
                             {},
                             {},
                             {},
                             f.area_id,
                             f.style,
                             layout,
                             label,
                             perms,
                             limits,
                             f.content,
                             std::nullopt};
        const PanelLimits got = r.node_limits(parse_node(c.node));
        EXPECT_FLOAT_EQ(got.min.width, c.want.min.width) << c.what;
        EXPECT_FLOAT_EQ(got.min.height, c.want.min.height) << c.what;
        EXPECT_FLOAT_EQ(got.max.width, c.want.max.width) << c.what;
        EXPECT_FLOAT_EQ(got.max.height, c.want.max.height) << c.what;
    }
}

// --- Where things go ---

TEST(DockLayoutOnScreen, ALoneCanvasFillsItsGroupWithoutATabStrip) {
    // The body starts at y 0 and not at 26, where a tab strip would have put it. 800 by 600 is the
    // area a DockFrames has unless the test sets host.
    DockFrames f;
    f.frame("[canvas]");
    ASSERT_TRUE(f.content.body_of("canvas"));
    expect_rect(*f.content.body_of("canvas"), {0, 0, 800, 600}, "canvas body");
    EXPECT_TRUE(DockFrames::widgets("tab").empty());
}

TEST(DockLayoutOnScreen, AStackGivesEachHeaderItsHeightAndSharesTheRestAmongOpenBodies) {
    // Three headers of 26 leave 300 - 78 = 222, which the two open bodies share as 111 each: a's
    // runs from 26 to 137 and c's from 189 to 300. The closed b takes its header's height and
    // nothing more.
    DockFrames f;
    f.host = ImVec2(400, 300);
    f.frame("{a b- c}");
    ASSERT_TRUE(f.content.body_of("a") && f.content.body_of("c"));
    EXPECT_FALSE(f.content.body_of("b"));
    expect_rect(*f.content.body_of("a"), {0, 26, 400, 137}, "first body");
    expect_rect(*f.content.body_of("c"), {0, 189, 400, 300}, "third body");
    const auto headers = DockFrames::widgets("tab");
    ASSERT_EQ(headers.size(), 3u);
    expect_widget_rect(headers[0], {0, 0, 400, 26}, "first header");
    expect_widget_rect(headers[1], {0, 137, 400, 163}, "collapsed header");
    expect_widget_rect(headers[2], {0, 163, 400, 189}, "third header");
    // One divider, between the first and the third entry.
    const auto dividers = DockFrames::widgets("splitter");
    ASSERT_EQ(dividers.size(), 1u);
    EXPECT_EQ(dividers[0].label, "Resize panels");
    EXPECT_NEAR(dividers[0].rect[1] + dividers[0].rect[3] * 0.5f, 137.0f, 4.0f);
}

TEST(DockLayoutOnScreen, AStackTooShortForItsHeadersSharesItAmongThem) {
    // Three headers would need 78 points and have 40, so each gets 13.33. Nothing is left for
    // bodies, and without bodies there is nothing for a divider to resize.
    DockFrames f;
    f.host = ImVec2(400, 40);
    f.frame("{a b c}");
    EXPECT_TRUE(f.content.bodies.empty());
    const auto headers = DockFrames::widgets("tab");
    ASSERT_EQ(headers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        expect_widget_rect(headers[i], {0, 40.0f / 3 * i, 400, 40.0f / 3 * (i + 1)},
                           "header " + std::to_string(i));
    EXPECT_TRUE(DockFrames::widgets("splitter").empty());
}

// The gap leaves 262 - 4 = 258 points for minimums of 300 and 220. Both shrink by 258 / 520, to
// about 148.8 and 109.2. The layout's ratio of 0.5 would give 129 each, so the check tells the two
// rules apart.
TEST(DockLayoutOnScreen, MinimumsThatDoNotFitShrinkInProportion) {
    DockFrames f;
    f.host = ImVec2(262, 300);
    f.limits = {{"a", {{300, 0}, {kMaxExtent, kMaxExtent}}},
                {"b", {{220, 0}, {kMaxExtent, kMaxExtent}}}};
    f.frame("H([a] | [b])");
    ASSERT_TRUE(f.content.body_of("a") && f.content.body_of("b"));
    const float first = 258.0f * 300.0f / 520.0f;
    expect_rect(*f.content.body_of("a"), {0, 26, first, 300}, "first side");
    expect_rect(*f.content.body_of("b"), {first + 4, 26, 262, 300}, "second side");
}

// The room is taken from the right end of the strip: 100 asked in 800 gives 700 to 800, and 5000
// is cut to the whole strip. For 0, a negative width or NaN the header is not drawn at all, so no
// rectangle is recorded.
TEST(DockLayoutOnScreen, TheGroupHeaderGetsTheRoomItAsksForWithinTheStrip) {
    struct Case {
        float asked;
        std::optional<R> given;
    };
    const std::vector<Case> cases = {
        {100, R{700, 0, 800, 26}}, {5000, R{0, 0, 800, 26}}, {0, std::nullopt},
        {-20, std::nullopt},       {kNan, std::nullopt},
    };
    for (const Case& c : cases) {
        DockFrames f;
        f.content.header_width = c.asked;
        f.frame("[a b]");
        const std::string what = "asked " + std::to_string(c.asked);
        ASSERT_EQ(f.content.headers.size(), c.given ? 1u : 0u) << what;
        if (c.given) expect_rect(f.content.headers[0], *c.given, what);
    }
}

// --- Handles and dividers ---

struct HandleDrag {
    const char* what;
    const char* layout;
    std::map<Id, PanelLimits> limits;
    ImVec2 press;
    ImVec2 moved_by;
    std::string want;
};

// In 800 points less the gap of 4, a ratio of 0.5 puts the first side at 398 of 796. Moving by
// -100 gives 298 / 796; by -300 it stops at a's 300, and by 300 at 796 - 220 = 576. A fixed size
// is reported in points, 200 + 50 = 250. The nested split is 600 high, so its first side goes from
// 298 to 348 of 596, and [1] is the path to the second child.
TEST(DockHandles, DraggingASplitHandleResizesItsSplitWithinTheSidesLimits) {
    const PanelLimits wide300{{300, 0}, {kMaxExtent, kMaxExtent}};
    const PanelLimits wide220{{220, 0}, {kMaxExtent, kMaxExtent}};
    const std::vector<HandleDrag> cases = {
        {"free",
         "H([a] | [b])",
         {},
         {400, 300},
         {-100, 0},
         "resize split [] " + docking_notation::number_text(298.0f / 796.0f)},
        {"stops at the first side's minimum",
         "H([a] | [b])",
         {{"a", wide300}, {"b", wide220}},
         {400, 300},
         {-300, 0},
         "resize split [] " + docking_notation::number_text(300.0f / 796.0f)},
        {"stops at the second side's minimum",
         "H([a] | [b])",
         {{"a", wide300}, {"b", wide220}},
         {400, 300},
         {300, 0},
         "resize split [] " + docking_notation::number_text(576.0f / 796.0f)},
        {"a fixed size keeps its rule",
         "H<200([a] | [b])",
         {},
         {202, 300},
         {50, 0},
         "resize split [] 250"},
        {"a nested split names its path",
         "H([a] | V([b] | [c]))",
         {},
         {600, 300},
         {0, 50},
         "resize split [1] " + docking_notation::number_text(348.0f / 596.0f)},
    };
    for (const HandleDrag& c : cases) {
        DockFrames f;
        f.limits = c.limits;
        // The button goes down on the handle first and the pointer moves in a later frame; a
        // pointer already moved would press something else. The layout text stays the same
        // throughout, so the action is not applied and the size it names counts from the starting
        // size.
        f.press(c.press, c.layout);
        f.pointer = ImVec2(c.press.x + c.moved_by.x, c.press.y + c.moved_by.y);
        const auto out = f.frame(c.layout);
        EXPECT_EQ(actions_text(out), Strings{c.want}) << c.what;
        f.release(c.layout);
    }
}

TEST(DockHandles, DraggingAStackDividerReweighsTheTwoEntriesItParts) {
    DockFrames f;
    f.host = ImVec2(400, 300);
    // Open bodies of 124 each; the divider runs along y 150, over the
    // second header's top.
    f.press(ImVec2(200, 152), "{a b}");
    f.pointer = ImVec2(200, 172);
    const auto out = f.frame("{a b}");
    ASSERT_EQ(out.actions.size(), 2u);
    const auto* upper = std::get_if<Action<Id>::ResizeStack>(&out.actions[0].kind);
    const auto* lower = std::get_if<Action<Id>::ResizeStack>(&out.actions[1].kind);
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->panel, "a");
    EXPECT_EQ(lower->panel, "b");
    // 248 points for 80 weight units: 20 points are 20 / 3.1 units.
    EXPECT_NEAR(*upper->height, 40.0 + 20.0 / 3.1, 1e-4);
    EXPECT_NEAR(*lower->height, 40.0 - 20.0 / 3.1, 1e-4);

    // Dragged far down it stops where the lower body keeps its smallest extent.
    f.pointer = ImVec2(200, 290);
    // The button is still down, so this goes on with the same drag. The lower body keeps 40 of the
    // 248 points, which leaves the upper 208, or 67.1 units; any pull of more than 84 points ends
    // there.
    const auto far = f.frame("{a b}");
    ASSERT_EQ(far.actions.size(), 2u);
    EXPECT_NEAR(*std::get<Action<Id>::ResizeStack>(far.actions[0].kind).height, 208.0 / 3.1, 1e-3);
    f.release("{a b}");
}

// A handle's grab zone reaches over the bodies beside it, whose child areas
// the toolkit would hover instead; the handle takes the pointer over its whole
// zone, and the bodies keep it everywhere else.
TEST(DockHandles, AHandleTakesThePointerOverTheBodiesItsGrabZoneCovers) {
    struct Case {
        const char* what;
        const char* layout;
        ImVec2 host;
        ImVec2 press;
        ImVec2 moved_by;
        Strings want;
        // The panels whose bodies got the press. Every row expects either actions or a held body,
        // so the handle and the body cannot both react.
        std::vector<Id> held;
    };
    // The same 298 as for a press at the middle of the gap: how far the pointer moved counts, not
    // where in the zone it was pressed. Presses at 396 and 404 therefore share this text.
    const std::string split = "resize split [] " + docking_notation::number_text(298.0f / 796.0f);
    const std::string upper = "weigh a " + docking_notation::number_text(
                                               static_cast<float>(40.0 + 20.0 / 3.1));
    const std::string lower = "weigh b " + docking_notation::number_text(
                                               static_cast<float>(40.0 - 20.0 / 3.1));
    // "H([a] | [b])" 800 wide: a's body ends at x 398, b's starts at 402, the
    // handle senses 395 to 405. "{a b}" 300 tall: a's body ends at y 150, the
    // divider senses 146 to 154.
    const std::vector<Case> cases = {
        {"2 points inside the first side", "H([a] | [b])", {800, 600}, {396, 300}, {-100, 0},
         {split}, {}},
        {"2 points inside the second side", "H([a] | [b])", {800, 600}, {404, 300}, {-100, 0},
         {split}, {}},
        {"2 points inside the upper body", "{a b}", {400, 300}, {200, 148}, {0, 20},
         {upper, lower}, {}},
        {"past the handle's zone in the first side", "H([a] | [b])", {800, 600}, {392, 300},
         {-100, 0}, {}, {"a"}},
        {"past the handle's zone in the second side", "H([a] | [b])", {800, 600}, {408, 300},
         {-100, 0}, {}, {"b"}},
        {"above the divider's zone", "{a b}", {400, 300}, {200, 144}, {0, 20}, {}, {"a"}},
    };
    for (const Case& c : cases) {
        DockFrames f;
        f.host = c.host;
        // Makes the bodies child areas, which compete with the handle for the pointer. Without
        // them the rows inside a body would not test who wins.
        f.content.child_areas = true;
        f.press(c.press, c.layout);
        f.pointer = ImVec2(c.press.x + c.moved_by.x, c.press.y + c.moved_by.y);
        const auto out = f.frame(c.layout);
        EXPECT_EQ(actions_text(out), c.want) << c.what;
        EXPECT_EQ(f.content.held, c.held) << c.what;
        f.release(c.layout);
    }
}

TEST(DockHandles, ACollapseButtonClickTogglesItsEntryAndNothingElse) {
    struct Case {
        ImVec2 at;
        std::string want;
    };
    // "{a b-}" 300 tall: a's header at the top, b's at the bottom.
    const std::vector<Case> cases = {{{391, 13}, "collapse a"}, {{391, 287}, "open b"}};
    // Headers are 26 high, so a's centre is at y 13 and that of b, closed at the bottom, at 287; x
    // 391 is near the right edge, where the button sits. Actions of press and release are gathered
    // together, so a second toggle or an added activate would fail the comparison.
    for (const Case& c : cases) {
        DockFrames f;
        f.host = ImVec2(400, 300);
        Strings got;
        for (const auto& a : f.press(c.at, "{a b-}").actions) got.push_back(action_text(a));
        for (const auto& a : f.release("{a b-}").actions) got.push_back(action_text(a));
        EXPECT_EQ(got, Strings{c.want});
    }
}

// --- Tabs and their menus ---

TEST(DockTabs, ClickingATabActivatesItsPanelAndClickingABodyReportsIt) {
    DockFrames f;
    // Drawn once before the click, since centre_of looks the tab up among the controls already
    // logged.
    f.frame("[a b]");
    const ImVec2 tab = DockFrames::centre_of("b", "tab");
    f.press(tab, "[a b]");
    const auto clicked = f.release("[a b]");
    EXPECT_EQ(actions_text(clicked), Strings{"activate b"});
    EXPECT_EQ(clicked.activated, std::optional<Id>("b"));

    // The text still shows a as the active tab because the earlier activate was not applied, so
    // the body under the pointer is a's. A press there names its panel but gives no action, as
    // that panel is already shown.
    const auto in_body = f.press(ImVec2(400, 300), "[a b]");
    EXPECT_TRUE(in_body.actions.empty());
    EXPECT_EQ(in_body.activated, std::optional<Id>("a"));
    f.release("[a b]");
}

// Right-clicks the panel's tab; the menu is open after.
void open_tab_menu(DockFrames& f, const Id& panel, std::string_view layout) {
    // The first frame logs the tab so that it can be found, and the next lets the pointer rest on
    // it before the button goes down. Press and release need a frame each to count as a click. The
    // last two give the menu time to open and be laid out before a caller reads it.
    f.frame(layout);
    f.pointer = DockFrames::centre_of(panel, "tab");
    f.frame(layout);
    f.right_down = true;
    f.frame(layout);
    f.right_down = false;
    f.frame(layout);
    f.frame(layout);
}

// Labels in the order they were logged, with submenu buttons (menu) among the plain entries
// (menuitem). The list is empty when no menu is open, which other tests use to see that one has
// closed.
Strings menu_entries() {
    Strings out;
    for (const auto& w : access_log::widgets())
        if (std::string_view(w.role) == "menuitem" || std::string_view(w.role) == "menu")
            out.push_back(w.label);
    return out;
}

// With the first flag alone the menu has Move to group, with the third alone Close panel; the
// fourth is set in both rows and adds no entry. canvas has its extra entry in every row, yet it
// shows in the first row alone, where the menu is canvas's own. There a shares the group, since a
// lone canvas would have no tab to click.
TEST(DockTabs, ATabMenuOffersWhatThePanelAllowsInOrder) {
    struct Case {
        const char* what;
        const char* layout;
        Id panel;
        std::optional<Permissions> perms;
        Strings want;
    };
    const std::vector<Case> cases = {
        {"no permission: only the caller's entries",
         "[canvas a]",
         "canvas",
         std::nullopt,
         {"Zoom here"}},
        {"everything allowed",
         "[a canvas]",
         "a",
         std::nullopt,
         {"Float panel", "Move to group", "Close panel"}},
        {"movable only",
         "[a canvas]",
         "a",
         Permissions{true, false, false, true},
         {"Move to group"}},
        {"closable only",
         "[a canvas]",
         "a",
         Permissions{false, false, true, true},
         {"Close panel"}},
    };
    for (const Case& c : cases) {
        DockFrames f;
        f.content.extra_entry["canvas"] = "Zoom here";
        if (c.perms) f.perms[c.panel] = *c.perms;
        open_tab_menu(f, c.panel, c.layout);
        EXPECT_EQ(menu_entries(), c.want) << c.what;
    }
}

TEST(DockTabs, MoveToGroupListsTheOtherPanelsThatTakeTabs) {
    // a is left out as the panel being moved and canvas as one that takes no tabs. b is offered
    // although it already shares a's group.
    DockFrames f;
    const char* layout = "H([a b] | [c canvas])";
    open_tab_menu(f, "a", layout);
    f.pointer = DockFrames::centre_of("Move to group", "menu");
    // The pointer rests on the button for a few frames because the submenu opens by hovering, not
    // by a click.
    for (int i = 0; i < 4; ++i) f.frame(layout);
    // A submenu's entries are listed before its own button.
    EXPECT_EQ(menu_entries(), (Strings{"Float panel", "b", "c", "Move to group", "Close panel"}));
}

TEST(DockTabs, ChoosingATabMenuEntryGivesItsAction) {
    struct Case {
        const char* entry;
        bool in_submenu;
        std::string want;
    };
    // The left group is 398 wide: floated, it moves 24 right and is held on
    // screen, which it fills from top to bottom.
    const std::vector<Case> cases = {
        {"Float panel", false, "float a @24,0,398,600"},
        {"Close panel", false, "close a"},
        {"c", true, "move a tab of c"},
    };
    for (const Case& c : cases) {
        DockFrames f;
        const char* layout = "H([a b] | [c])";
        open_tab_menu(f, "a", layout);
        if (c.in_submenu) {
            f.pointer = DockFrames::centre_of("Move to group", "menu");
            for (int i = 0; i < 4; ++i) f.frame(layout);
        }
        f.pointer = DockFrames::centre_of(c.entry, "menuitem");
        // Actions are gathered from the hover, the press and the release alike, so the test also
        // fails if hovering already acts or if one click acts twice.
        Strings got;
        for (int i = 0; i < 2; ++i)
            for (const auto& a : f.frame(layout).actions) got.push_back(action_text(a));
        f.down = true;
        for (const auto& a : f.frame(layout).actions) got.push_back(action_text(a));
        for (const auto& a : f.release(layout).actions) got.push_back(action_text(a));
        EXPECT_EQ(got, Strings{c.want}) << c.entry;
        f.frame(layout);
        EXPECT_TRUE(menu_entries().empty()) << c.entry << ": the menu closes";
    }
}

TEST(DockTabs, TabsThatDoNotFitAreOfferedByTheOverflowButton) {
    DockFrames f;
    f.host = ImVec2(200, 300);
    const char* layout = "[first second third fourth fifth sixth seventh]";
    f.frame(layout);
    // Which tabs fit depends on the width of the font's letters, so the hidden ones are worked out
    // from what was drawn and not written down. They keep the layout's order, and the menu must
    // list them in it.
    Strings drawn;
    for (const auto& w : DockFrames::widgets("tab")) drawn.push_back(w.label);
    const Strings all = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh"};
    Strings hidden;
    for (const auto& p : all)
        if (std::find(drawn.begin(), drawn.end(), p) == drawn.end()) hidden.push_back(p);
    // Guards the rest of the test: if all tabs fitted there would be no overflow button to press,
    // and hidden.back() would be undefined.
    ASSERT_FALSE(hidden.empty());
    ASSERT_EQ(drawn.front(), "first");

    f.press(DockFrames::centre_of("Panels", "button"), layout);
    f.release(layout);
    f.frame(layout);
    EXPECT_EQ(menu_entries(), hidden);

    f.pointer = DockFrames::centre_of(hidden.back(), "menuitem");
    f.frame(layout);
    f.down = true;
    f.frame(layout);
    const auto chosen = f.release(layout);
    EXPECT_EQ(actions_text(chosen), Strings{"activate " + hidden.back()});
    EXPECT_EQ(chosen.activated, std::optional<Id>(hidden.back()));
}

// Whether the last frame drew the glyphs of `text` in the toolkit's font as
// consecutive quads of one draw list.
bool drawn(std::string_view text) {
    // ImGui draws a glyph as four vertices, the top left one first, with the glyph's place in the
    // font texture as uv. The text is looked for as the run of those uv corners. Invisible glyphs
    // such as the space get no quad and are skipped, so a text of nothing but spaces is reported
    // as not drawn.
    const ImFont& font = *ImGui::GetIO().Fonts->Fonts[0];
    std::vector<ImVec2> uvs;
    for (const char c : text) {
        const ImFontGlyph* g = font.FindGlyph(static_cast<ImWchar>(c));
        if (g != nullptr && g->Visible) uvs.emplace_back(g->U0, g->V0);
    }
    const ImDrawData* data = ImGui::GetDrawData();
    if (uvs.empty() || data == nullptr) return false;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
        const int n = static_cast<int>(uvs.size());
        // Steps by one vertex, not four, since shapes with other vertex counts may come before the
        // text. The bound keeps the last glyph's first vertex inside the buffer: for three glyphs
        // i, i + 4 and i + 8 are read. The uvs are copied from the font unchanged, so comparing
        // them exactly works.
        for (int i = 0; i + 4 * (n - 1) < v.Size; ++i) {
            bool all = true;
            for (int k = 0; k < n && all; ++k)
                all = v[i + 4 * k].uv.x == uvs[static_cast<std::size_t>(k)].x &&
                      v[i + 4 * k].uv.y == uvs[static_cast<std::size_t>(k)].y;
            if (all) return true;
        }
    }
    return false;
}

TEST(DockTabs, TitlesAreDrawnAsTheStyleMapsThemAndListedAsTheyAre) {
    // Run with and without a drawn_text that puts ~ around each title. The glyphs must follow the
    // mapping, while labels, and so every lookup by name, stay the panel's own in both runs.
    for (const bool mapped : {false, true}) {
        const std::string what = mapped ? "mapped" : "as given";
        DockFrames f;
        if (mapped)
            f.style.drawn_text = [](std::string_view t) { return "~" + std::string(t) + "~"; };
        const auto shown = [&](const std::string& t) { return mapped ? "~" + t + "~" : t; };
        const char* layout = "H([a b] | [c canvas])";
        f.frame(layout);
        const auto tab = DockFrames::widget("b", "tab");
        ASSERT_TRUE(tab.has_value()) << what;
        // The width comes from the drawn text plus 24 points around it. Measured from the label
        // instead, a mapped ~b~ would get a tab too narrow for it.
        EXPECT_NEAR(tab->rect[2], surface::detail::text_size(f.style, shown("b")).width + 24.0f,
                    0.01f)
            << what << ": the tab is as wide as what it draws";
        EXPECT_TRUE(drawn(shown("b"))) << what;
        // Needed beside the check above, because a search for b alone also succeeds inside ~b~.
        // This one fails if the mapping is applied when none is set.
        EXPECT_EQ(drawn("~b~"), mapped) << what;

        open_tab_menu(f, "a", layout);
        f.pointer = DockFrames::centre_of("Move to group", "menu");
        for (int i = 0; i < 4; ++i) f.frame(layout);
        EXPECT_EQ(menu_entries(),
                  (Strings{"Float panel", "b", "c", "Move to group", "Close panel"}))
            << what;
        EXPECT_TRUE(drawn(shown("c"))) << what;
        EXPECT_TRUE(drawn(shown("Move to group"))) << what;
        EXPECT_EQ(drawn("~c~"), mapped) << what;

        // The entry is chosen by what it lists, whatever it draws.
        f.pointer = DockFrames::centre_of("c", "menuitem");
        Strings got;
        for (int i = 0; i < 2; ++i)
            for (const auto& a : f.frame(layout).actions) got.push_back(action_text(a));
        f.down = true;
        for (const auto& a : f.frame(layout).actions) got.push_back(action_text(a));
        for (const auto& a : f.release(layout).actions) got.push_back(action_text(a));
        EXPECT_EQ(got, Strings{"move a tab of c"}) << what;
    }
}

TEST(DockTabs, TabsAreNamedByTheirPanelsLabelsForTheControlChannel) {
    DockFrames f;
    // Properties is open, as it has no - in the text, and that is the state both its header and
    // its collapse button report as selected. The two share one label, so the role is what tells
    // them apart in a lookup.
    f.frame("H({Layers Properties} | [canvas])");
    const auto tab = DockFrames::widget("Properties", "tab");
    ASSERT_TRUE(tab.has_value());
    EXPECT_EQ(tab->selected, std::optional<bool>(true));
    const auto collapse = DockFrames::widget("Properties", "button");
    ASSERT_TRUE(collapse.has_value());
    EXPECT_EQ(collapse->selected, std::optional<bool>(true));
}

} // namespace
} // namespace docking_surface_test
