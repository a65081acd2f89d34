// The resize handle: how far drags, arrow keys and assistive requests move
// it, what makes it inert, how it paints and how it is listed.
#include "loom_ui/layout_resize.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <limits>
#include <optional>
#include <vector>

#include "widget_frames.hpp"

namespace loom_ui::layout::resize {
namespace {

using test::extent;
using test::in_colour;
using test::vertices_of;
using test::WidgetFrames;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each state colour uses a different channel, so the colour of a vertex tells which state painted
// it.
constexpr Color32 kHover{200, 0, 0, 255};
constexpr Color32 kDrag{0, 200, 0, 255};
constexpr Color32 kFocus{0, 0, 200, 255};

// IM_COL32 packs the channels in the order ImGui is built with, so the result can be compared
// directly with the colours in its vertices.
ImU32 u32(Color32 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

// The strip between a left pane ending at x 100 and a right one from 104.
ResizeHandle split_handle(SplitAxis axis = SplitAxis::Horizontal) {
    // Both orientations put the strip at 100..104 along their own axis, which lets one set of
    // pointer positions serve the two.
    const ScreenRect strip =
        axis == SplitAxis::Horizontal ? ScreenRect{100, 0, 104, 300} : ScreenRect{0, 100, 400, 104};
    // The range is value 200 between 40 and 600, the grab margin is 3 and the step is 8; the
    // expected distances below are worked out from these. The identity is a plain hash that does
    // not depend on the window's ID stack, so tests can send requests and compare the focus
    // without drawing the handle first.
    return ResizeHandle{Range{200, 40, 600}, ImHashStr("split.resize"), "Resize", strip,
                        kHover, kDrag, kFocus, 3.0f, 8.0f, axis};
}

// One frame's answer of the handle and what it drew.
struct Shown {
    Moved moved;
    std::vector<ImDrawVert> drawn;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
};

// Draws one handle frame after frame and keeps its answers. `last` holds the latest frame, while
// `distances` gains one entry for each call of frame(). Tests that call tk.frame themselves leave
// `distances` alone, and several expected lists rely on that.
struct Rig {
    WidgetFrames tk;
    ResizeHandle handle = split_handle();
    Shown last;
    std::vector<float> distances;
    // Drawn after the handle: a button to its right and one below it, for
    // the arrow keys to move the focus to.
    bool neighbours = false;
    ImGuiID below = 0;

    // The request queue is shared by the whole process, so it is emptied both before and after; a
    // leftover request would move the handle in the next test.
    Rig() { clear_requests(); }
    ~Rig() { clear_requests(); }

    void frame() {
        tk.frame([&] {
            // Set before the handle is shown, so that a different cursor afterwards can only come
            // from it.
            ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
            // Only what show() draws is captured. The buttons below come after it and stay out of
            // `drawn`, which lets tests require that nothing was painted.
            last.drawn = vertices_of([&] { last.moved = handle.show(); });
            last.cursor = ImGui::GetMouseCursor();
            if (neighbours) {
                ImGui::SetCursorScreenPos(ImVec2(150, 140));
                ImGui::Button("right");
                ImGui::SetCursorScreenPos(ImVec2(95, 250));
                ImGui::Button("below");
                // GetItemID refers to the last submitted item, so this must directly follow the
                // button it is meant for.
                below = ImGui::GetItemID();
            }
        });
        distances.push_back(last.moved.distance);
    }
    void at(float x, float y) {
        tk.pointer = ImVec2(x, y);
        frame();
    }
    bool focused() const { return GImGui->NavId == handle.id; }
};

TEST(ResizeHandle, ADragReportsThePointersMovementAlongTheAxisEachFrame) {
    for (const SplitAxis axis : {SplitAxis::Horizontal, SplitAxis::Vertical}) {
        const bool h = axis == SplitAxis::Horizontal;
        Rig rig;
        rig.handle = split_handle(axis);
        // (along, across): the strip is at 100..104 along the axis.
        const auto at = [&](float along, float across) {
            // Swaps the coordinates for the vertical handle, so the same steps and the same
            // expected list apply to both axes.
            h ? rig.at(along, across) : rig.at(across, along);
        };
        at(60, 150);
        at(102, 150);
        EXPECT_TRUE(rig.last.moved.response.hovered);
        rig.tk.down = true;
        at(102, 150); // the press moves nothing
        EXPECT_TRUE(rig.last.moved.response.dragged);
        EXPECT_TRUE(rig.focused()) << "a drag takes the keyboard focus";
        at(132, 160);
        at(122, 20); // across the strip is no movement; beyond it still drags
        at(122, 20);
        rig.tk.down = false;
        at(150, 20);
        // One entry per frame: approach, hover, press, 132 - 102 = 30, 122 - 132 = -10, no
        // movement, release. Each is the step since the previous frame, not the distance from the
        // press. The pointer jumps from 122 to 150 in the release frame, and that jump is not
        // reported.
        EXPECT_EQ(rig.distances, (std::vector<float>{0, 0, 0, 30, -10, 0, 0})) << h;
        EXPECT_FALSE(rig.last.moved.response.dragged);
        EXPECT_FALSE(rig.last.moved.response.changed);
    }
}

TEST(ResizeHandle, TheGrabMarginWidensWhereADragCanStart) {
    struct Case {
        float x;
        bool grabs;
    };
    // A margin of 3 on either side of 100..104 gives 97..107. The left end still grabs at exactly
    // 97, while 96 and 108 lie just outside.
    for (const Case c : {Case{97, true}, Case{106.5f, true}, Case{96, false}, Case{108, false}}) {
        Rig rig;
        rig.at(c.x, 150);
        rig.tk.down = true;
        rig.frame();
        // Moves on by 20 in either case. A press that began outside the margin must not turn into
        // a drag later.
        rig.at(c.x + 20, 150);
        EXPECT_EQ(rig.last.moved.response.dragged, c.grabs) << c.x;
        EXPECT_EQ(rig.last.moved.distance, c.grabs ? 20.0f : 0.0f) << c.x;
    }
}

TEST(ResizeHandle, ItSensesOnlyInsideTheClipRectangle) {
    Rig rig;
    rig.tk.frame([] {});
    const auto clipped = [&] {
        // The strip runs from y 0 to 300, but only the part down to 100 is inside the clip
        // rectangle. A handle scrolled partly out of view must not react where it cannot be seen.
        ImGui::PushClipRect(ImVec2(0, 0), ImVec2(400, 100), true);
        rig.last.moved = rig.handle.show();
        ImGui::PopClipRect();
    };
    rig.tk.pointer = ImVec2(102, 150);
    rig.tk.down = true;
    rig.tk.frame(clipped);
    rig.tk.pointer = ImVec2(120, 150);
    rig.tk.frame(clipped);
    EXPECT_FALSE(rig.last.moved.response.dragged);
    // The button is let go for a frame so that the press at y 50 is a new one. Otherwise the
    // button would still be held from the press outside the clip.
    rig.tk.down = false;
    rig.tk.frame(clipped);
    rig.tk.pointer = ImVec2(102, 50);
    rig.tk.down = true;
    rig.tk.frame(clipped);
    rig.tk.pointer = ImVec2(120, 50);
    rig.tk.frame(clipped);
    EXPECT_EQ(rig.last.moved.distance, 18.0f);
}

TEST(ResizeHandle, ItFillsTheStripByStateAndShowsTheResizeCursor) {
    Rig rig;
    rig.at(60, 150);
    EXPECT_TRUE(rig.last.drawn.empty()) << "at rest nothing is painted";
    EXPECT_EQ(rig.last.cursor, ImGuiMouseCursor_Arrow);

    rig.at(98, 150); // in the grab margin: the fill is the strip only
    EXPECT_TRUE(rig.last.moved.response.hovered);
    EXPECT_FALSE(rig.last.moved.response.focused) << "never the window's default focus";
    const auto hover = in_colour(rig.last.drawn, u32(kHover));
    ASSERT_FALSE(hover.empty());
    // Equal counts mean that every vertex drawn has the hover colour, so nothing else was painted
    // along with it.
    EXPECT_EQ(hover.size(), rig.last.drawn.size());
    // The pointer is at x 98, in the margin, yet the fill covers 100..104 and not 97..107: the
    // margin can be grabbed but is not shown.
    const ImRect box = extent(hover);
    EXPECT_EQ(box.Min.x, 100.0f);
    EXPECT_EQ(box.Min.y, 0.0f);
    EXPECT_EQ(box.Max.x, 104.0f);
    EXPECT_EQ(box.Max.y, 300.0f);
    EXPECT_EQ(rig.last.cursor, ImGuiMouseCursor_ResizeEW);

    rig.tk.down = true;
    rig.frame();
    // The drag goes on far outside the strip and its margin, and the drag colour replaces the
    // hover colour instead of lying over it.
    rig.at(40, 150); // dragged far off the strip
    EXPECT_FALSE(in_colour(rig.last.drawn, u32(kDrag)).empty());
    EXPECT_TRUE(in_colour(rig.last.drawn, u32(kHover)).empty());
    EXPECT_EQ(rig.last.cursor, ImGuiMouseCursor_ResizeEW);

    rig.tk.down = false;
    rig.frame(); // released: it keeps the keyboard focus
    EXPECT_TRUE(rig.last.moved.response.focused);
    // The pointer is still at x 40, so the handle is no longer hovered and the focus colour is
    // what remains to be seen.
    EXPECT_FALSE(in_colour(rig.last.drawn, u32(kFocus)).empty());
    EXPECT_EQ(rig.last.cursor, ImGuiMouseCursor_Arrow);

    Rig vertical;
    vertical.handle = split_handle(SplitAxis::Vertical);
    vertical.at(200, 102);
    EXPECT_EQ(vertical.last.cursor, ImGuiMouseCursor_ResizeNS);
}

TEST(ResizeHandle, ArrowKeysAlongTheAxisStepItAndKeepTheFocus) {
    Rig rig;
    rig.neighbours = true;
    rig.frame();
    rig.tk.focus = rig.handle.id;
    rig.frame();
    ASSERT_TRUE(rig.focused());
    // Drops the entries from the frames that only set up the focus, so the lists below start with
    // the first key.
    rig.distances.clear();

    // One frame with the key down and two without, giving three distances per press. The key
    // counts as released before the next one, and a focus move has time to take effect before it
    // is checked.
    const auto press = [&](int key) {
        rig.tk.keys = {key};
        rig.frame();
        rig.tk.keys.clear();
        rig.frame();
        rig.frame();
    };
    press(WidgetFrames::kRight);
    press(WidgetFrames::kLeft);
    EXPECT_EQ(rig.distances, (std::vector<float>{8, 0, 0, -8, 0, 0}));
    EXPECT_TRUE(rig.focused()) << "right and left do not move the focus to the right button";

    rig.tk.ctrl = true;
    press(WidgetFrames::kRight);
    rig.tk.ctrl = false;
    EXPECT_EQ(rig.distances.back(), 0.0f);
    // The last three entries belong to this press, and the first of them is the frame in which the
    // key went down, the one where a step would have appeared.
    EXPECT_EQ(rig.distances.at(rig.distances.size() - 3), 0.0f) << "no step with a modifier";

    // Across the axis the keys are the toolkit's: down reaches the button below.
    rig.distances.clear();
    press(WidgetFrames::kDown);
    EXPECT_EQ(rig.distances, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(GImGui->NavId, rig.below);
}

TEST(ResizeHandle, AVerticalHandleStepsWithUpAndDown) {
    Rig rig;
    rig.handle = split_handle(SplitAxis::Vertical);
    rig.frame();
    rig.tk.focus = rig.handle.id;
    rig.frame();
    rig.distances.clear();
    // Screen y grows downward, so down is +8 and up is -8. Left lies across this handle's axis and
    // gives 0. There are two frames per key here, hence six entries.
    for (const int key : {WidgetFrames::kDown, WidgetFrames::kUp, WidgetFrames::kLeft}) {
        rig.tk.keys = {key};
        rig.frame();
        rig.tk.keys.clear();
        rig.frame();
    }
    EXPECT_EQ(rig.distances, (std::vector<float>{8, 0, -8, 0, 0, 0}));
}

TEST(ResizeHandle, AssistiveRequestsStepOrSetTheValueWithinItsRange) {
    using Kind = AccessRequest::Kind;
    struct Case {
        const char* what;
        std::vector<AccessRequest::Kind> kinds;
        std::vector<double> values;
        float want;
    };
    // The identity is the same for every handle from split_handle, so it can be taken once,
    // outside the loop.
    const std::uint32_t id = split_handle().id;
    // The result is always a distance from the current value of 200. Setting 1000 is clamped to
    // 600 and reports 400; setting -5 is clamped to 40 and reports -160. Steps do not use the
    // request's number. Requests in the same frame add up, 8 + 8 = 16.
    const std::vector<Case> cases = {
        {"increment", {Kind::Increment}, {0}, 8},
        {"decrement", {Kind::Decrement}, {0}, -8},
        {"two increments in one frame", {Kind::Increment, Kind::Increment}, {0, 0}, 16},
        {"set beyond the maximum", {Kind::SetValue}, {1000}, 400},
        {"set below the minimum", {Kind::SetValue}, {-5}, -160},
        {"set within the range", {Kind::SetValue}, {250}, 50},
        {"set to the value", {Kind::SetValue}, {200}, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.frame();
        for (std::size_t i = 0; i < c.kinds.size(); ++i)
            request({id, c.kinds[i], c.values[i]});
        rig.frame();
        EXPECT_EQ(rig.last.moved.distance, c.want) << c.what;
        // Setting the value it already has consumes the request but is no change, so a caller does
        // not store a size that did not move.
        EXPECT_EQ(rig.last.moved.response.changed, c.want != 0.0f) << c.what;
        EXPECT_EQ(pending_requests(), 0u) << c.what;
        // The range still says 200, because the test does not apply the distance. A request left
        // in the queue would therefore report the same movement again.
        rig.frame();
        EXPECT_EQ(rig.last.moved.distance, 0.0f) << c.what << ": taken once";
    }
}

TEST(ResizeHandle, RequestsItCannotActOnStayQueued) {
    using Kind = AccessRequest::Kind;
    Rig rig;
    // Without a range there is no current value to measure from and no limits to clamp to, so
    // SetValue cannot be turned into a distance. It waits instead of being lost.
    rig.handle.range.reset();
    rig.frame();
    request({rig.handle.id, Kind::SetValue, 300});       // no range
    request({rig.handle.id + 1, Kind::Increment, 0});    // another widget
    rig.handle.range = Range{200, 40, 600};
    // With the range back, 300 - 200 = 100 is reported. The other widget's request stays where it
    // is, which leaves it and the NaN one in the count below.
    rig.frame();
    EXPECT_EQ(rig.last.moved.distance, 100.0f) << "with a range again the value is set";
    request({rig.handle.id, Kind::SetValue, kNan});
    rig.frame();
    EXPECT_EQ(rig.last.moved.distance, 0.0f);
    EXPECT_EQ(pending_requests(), 2u) << "the NaN value and the other widget's";

    clear_requests();
    // 300 requests against a limit of 256, so 44 are discarded. The limit keeps requests that no
    // widget takes from piling up without end.
    for (int i = 0; i < 300; ++i) request({rig.handle.id, Kind::Increment, 0});
    EXPECT_EQ(pending_requests(), 256u) << "the oldest go first";
}

TEST(ResizeHandle, AnUnusableHandleIsInertButKeepsItsIdentity) {
    struct Case {
        const char* what;
        void (*change)(ResizeHandle&);
    };
    // Each change spoils a single field of a usable handle. Lambdas without captures convert to
    // the plain function pointer that Case holds.
    const std::vector<Case> cases = {
        {"a step of 0", [](ResizeHandle& h) { h.step = 0; }},
        {"a NaN step", [](ResizeHandle& h) { h.step = kNan; }},
        {"a strip without width (no gap)", [](ResizeHandle& h) { h.rect.max_x = h.rect.min_x; }},
        {"an inverted strip", [](ResizeHandle& h) { h.rect.max_y = -1; }},
        {"a NaN corner", [](ResizeHandle& h) { h.rect.min_x = kNan; }},
        {"an infinite corner", [](ResizeHandle& h) { h.rect.max_y = kInf; }},
        {"a negative grab", [](ResizeHandle& h) { h.grab = -1; }},
        {"a grab past 4096", [](ResizeHandle& h) { h.grab = 5000; }},
        {"a range with min above max", [](ResizeHandle& h) { h.range = Range{200, 600, 40}; }},
        {"a range with a NaN value", [](ResizeHandle& h) { h.range = Range{kNan, 40, 600}; }},
        {"no identity", [](ResizeHandle& h) { h.id = 0; }},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.change(rig.handle);
        // Starts at 1 so that the row without an identity proves something: its expected 0 must
        // really have come from ImGui.
        ImGuiID item = 1;
        // Goes around rig.frame(), so this frame adds nothing to `distances` and the list below
        // holds just the three that follow.
        rig.tk.frame([&] {
            rig.last.moved = rig.handle.show();
            item = ImGui::GetItemID();
        });
        EXPECT_EQ(item, rig.handle.id) << c.what;
        // From here on the handle gets everything at once: a request, the focus, a press, an arrow
        // key and a drag. A usable one would answer to these; this one must ignore them and leave
        // the request in the queue.
        request({rig.handle.id, AccessRequest::Kind::Increment, 0});
        rig.tk.focus = rig.handle.id;
        rig.at(102, 150);
        rig.tk.down = true;
        rig.tk.keys = {WidgetFrames::kRight};
        rig.frame();
        rig.at(130, 150);
        EXPECT_FALSE(rig.last.moved.response.active) << c.what;
        EXPECT_FALSE(rig.last.moved.response.dragged) << c.what;
        EXPECT_FALSE(rig.last.moved.response.hovered) << c.what;
        EXPECT_TRUE(rig.last.drawn.empty()) << c.what;
        EXPECT_EQ(rig.distances, (std::vector<float>{0, 0, 0})) << c.what;
        EXPECT_EQ(pending_requests(), 1u) << c.what;
    }
}

// With a NaN corner the strip cannot be given to the layout as it is. The handle stands in the
// layout as an empty rectangle at the cursor, so what follows is not pushed aside, and it does not
// appear in the list for assistive tools.
TEST(ResizeHandle, AnUnusableHandleTakesNoRoomAtTheCursor) {
    Rig rig;
    rig.handle.step = 0;
    rig.handle.rect = {kNan, 0, 104, 300};
    rig.tk.frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(30, 40));
        rig.last.moved = rig.handle.show();
    });
    EXPECT_EQ(rig.last.moved.response.rect, (ScreenRect{30, 40, 30, 40}));
    EXPECT_TRUE(access_log::widgets().empty());
}

// The handle itself is usable; only its surroundings are disabled. The same press and move would
// otherwise report 130 - 102 = 28.
TEST(ResizeHandle, InADisabledRegionItIsInert) {
    Rig rig;
    rig.tk.disabled = true;
    rig.at(102, 150);
    rig.tk.down = true;
    rig.frame();
    rig.at(130, 150);
    EXPECT_FALSE(rig.last.moved.response.active);
    EXPECT_EQ(rig.last.moved.distance, 0.0f);
    EXPECT_TRUE(rig.last.drawn.empty());
}

TEST(ResizeHandle, ItIsListedAsASplitterUnderItsLabel) {
    Rig rig;
    rig.frame();
    const std::vector<access_log::Widget> listed = access_log::widgets();
    // Fatal, because the lines below index the first entry.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].label, "Resize");
    EXPECT_STREQ(listed[0].role, "splitter");
    EXPECT_TRUE(listed[0].enabled);
    // The sensitive area: the strip and its grab margin (the window clips it
    // top and bottom).
    EXPECT_EQ(listed[0].rect[0], 97.0f);
    // The rectangle is listed as position and size, so this is a width: 4 for the strip plus 3 on
    // each side.
    EXPECT_EQ(listed[0].rect[2], 10.0f);
}

} // namespace
} // namespace loom_ui::layout::resize
