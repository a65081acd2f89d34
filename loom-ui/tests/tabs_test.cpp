// Tabs in a strip: which fit and how wide, which overflow, and the tab
// widget's rectangle, clicks, drags, keyboard focus and accessible entry.
#include "loom_ui/tabs.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "widget_frames.hpp"

namespace loom_ui::tabs {
namespace {

using test::extent;
using test::in_colour;
using test::vertices_of;
using test::WidgetFrames;

using Placed = std::vector<std::pair<std::size_t, float>>;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Equal indices in the same order, widths within 0.01.
void expect_placed(const Placed& got, const Placed& want, const char* what) {
    // Guards the indexing below. A failed ASSERT here leaves only this helper, so the calling test
    // carries on with its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << what << " #" << i;
        EXPECT_NEAR(got[i].second, want[i].second, 0.01f) << what << " #" << i;
    }
}

// --- Fitting ---

struct StripCase {
    const char* what;
    std::vector<float> widths;
    // May lie past the end of widths; the last tab is then expected to be the active one.
    std::size_t active;
    float available;
    // Index and width of each shown tab, in strip order even when the active tab was given its
    // place first.
    Placed visible;
    std::vector<std::size_t> hidden;
    // 0 when the strip shows no button, which can happen even with hidden tabs if there is no room
    // at all.
    float overflow_width;
};

// Worked case: four tabs of 60, the last active, in a strip of 150. The button leaves 128. Counted
// at the minimum of 40, the active tab and tabs 0 and 1 take 120, and tab 2 would make 160, so it
// is hidden. The three shown tabs then share the 128 at 42.67 each. A tab narrower than 40 counts
// at its own width, which is how a last tab of 10 still fits after a wider one was hidden.
TEST(TabFit, KeepsWhatFitsSqueezesThenOverflowsAroundTheActiveTab) {
    // Every strip: a minimum tab width of 40 and an overflow button 22 wide.
    const std::vector<StripCase> cases = {
        {"all fit", {50, 50}, 0, 120, {{0, 50}, {1, 50}}, {}, 0},
        {"all fit exactly", {60, 60}, 1, 120, {{0, 60}, {1, 60}}, {}, 0},
        {"squeezed to a common cap",
         {100, 100, 100},
         0,
         250,
         {{0, 250.0f / 3}, {1, 250.0f / 3}, {2, 250.0f / 3}},
         {},
         0},
        {"a narrow tab keeps its width",
         {100, 30, 100},
         0,
         200,
         {{0, 85}, {1, 30}, {2, 85}},
         {},
         0},
        {"the active tab first, then in order",
         {60, 60, 60, 60},
         3,
         150,
         {{0, 128.0f / 3}, {1, 128.0f / 3}, {3, 128.0f / 3}},
         {2},
         22},
        {"an active index past the end is the last tab",
         {60, 60, 60, 60},
         99,
         150,
         {{0, 128.0f / 3}, {1, 128.0f / 3}, {3, 128.0f / 3}},
         {2},
         22},
        {"only the active tab, squeezed into the budget",
         {100, 100, 100, 100},
         2,
         100,
         {{2, 78}},
         {0, 1, 3},
         22},
        {"the active tab stays even when it alone is too wide",
         {100, 100},
         0,
         50,
         {{0, 28}},
         {1},
         22},
        {"a later, narrower tab still fits",
         {60, 60, 60, 10},
         0,
         120,
         {{0, 44}, {1, 44}, {3, 10}},
         {2},
         22},
        {"a single tab takes the whole strip", {300}, 0, 120, {{0, 120}}, {}, 0},
        {"no room: the active tab at 0 and no button", {50, 50}, 1, 0, {{1, 0}}, {0}, 0},
        {"a negative strip is no room", {50, 50}, 0, -10, {{0, 0}}, {1}, 0},
        {"no tabs", {}, 0, 100, {}, {}, 0},
        {"undefined and infinite widths count as 0",
         {kNan, 50, kInf},
         0,
         60,
         {{0, 0}, {1, 50}, {2, 0}},
         {},
         0},
        {"a width over the limit counts as 1,000,000",
         {2e6f, 10},
         1,
         50,
         {{0, 40}, {1, 10}},
         {},
         0},
    };
    for (const StripCase& c : cases) {
        // The qualifier is needed: inside its own initializer, plain fit would name the variable
        // being declared, not the function.
        const TabFit fit = tabs::fit(c.widths, c.active, c.available, 40, 22);
        expect_placed(fit.visible, c.visible, c.what);
        EXPECT_EQ(fit.hidden, c.hidden) << c.what;
        EXPECT_EQ(fit.overflow_width, c.overflow_width) << c.what;

        // Every tab once, and the shown ones within the room beside the button.
        std::vector<int> seen(c.widths.size(), 0);
        // Summed in double so that adding up the 32-bit widths does not bring in a rounding error
        // of its own.
        double sum = 0.0;
        for (const auto& [index, width] : fit.visible) {
            // Must stop before the increment, since a bad index would write outside seen.
            ASSERT_LT(index, c.widths.size()) << c.what;
            ++seen[index];
            sum += width;
        }
        for (const std::size_t index : fit.hidden) {
            ASSERT_LT(index, c.widths.size()) << c.what;
            ++seen[index];
        }
        // A count of 0 is a lost tab and 2 is one listed twice or both shown and hidden.
        for (const int n : seen) EXPECT_EQ(n, 1) << c.what;
        // Stricter than the 0.01 tolerance above. 128 / 3 rounded to the nearest float lies
        // slightly above the true third, so three such widths would exceed 128 and fail here. The
        // max turns a negative strip into a room of 0.
        EXPECT_LE(sum, std::max(0.0, static_cast<double>(c.available)) - fit.overflow_width)
            << c.what;
    }
}

// A strip of 15 is narrower than the button's 22, so the button takes all 15 and the active tab is
// kept at width 0.
TEST(TabFit, TheOverflowButtonIsNoWiderThanTheStrip) {
    const std::vector<float> widths{100, 100, 100};
    const TabFit fit = tabs::fit(widths, 0, 15, 40, 22);
    EXPECT_EQ(fit.overflow_width, 15.0f);
    expect_placed(fit.visible, {{0, 0}}, "budget 0");
    // An unusable button width is no button.
    EXPECT_EQ(tabs::fit(widths, 0, 100, 40, kNan).overflow_width, 0.0f);
}

// The indices choose which tabs to lay out and in what order. That order is also the order of the
// result, and decides which tabs come up short when the minimum cannot be met.
struct SqueezeCase {
    const char* what;
    std::vector<float> widths;
    std::vector<std::size_t> indices;
    float available;
    float min_width;
    Placed placed;
};

// The cap is the width at which the tabs just fill the room: 100, 60 and 20 in 140 give a cap of
// 60, as 60 + 60 + 20 = 140. Three tabs of 100 in a room of 100 would get 33.3 each, below the
// minimum of 40, so the cap stays at 40 and the tabs take 40, 40 and the remaining 20.
TEST(TabSqueeze, OneCapForAllLaidOutAgainstTheRoomLeft) {
    const std::vector<SqueezeCase> cases = {
        {"nothing shrinks when all fit", {30, 20}, {0, 1}, 100, 40, {{0, 30}, {1, 20}}},
        {"the given order is kept", {100, 100, 100}, {2, 0}, 150, 40, {{2, 75}, {0, 75}}},
        {"the widest shrink first", {100, 60, 20}, {0, 1, 2}, 140, 40, {{0, 60}, {1, 60}, {2, 20}}},
        {"no tab below the minimum: the last ones get less",
         {100, 100, 100},
         {0, 1, 2},
         100,
         40,
         {{0, 40}, {1, 40}, {2, 20}}},
        {"down to 0", {100, 100, 100}, {0, 1, 2}, 60, 40, {{0, 40}, {1, 20}, {2, 0}}},
        {"a tab narrower than the minimum keeps its width",
         {10, 100},
         {0, 1},
         50,
         40,
         {{0, 10}, {1, 40}}},
        {"an index past the widths is a tab of width 0", {50}, {0, 5}, 100, 40, {{0, 50}, {5, 0}}},
        {"no indices", {50}, {}, 100, 40, {}},
        {"an undefined room is none", {50, 50}, {0, 1}, kNan, 40, {{0, 0}, {1, 0}}},
    };
    for (const SqueezeCase& c : cases)
        expect_placed(squeeze(c.widths, c.indices, c.available, c.min_width), c.placed, c.what);
}

TEST(TabSqueeze, WidthsNeverAddUpToMoreThanTheRoom) {
    // Caps that are not whole numbers, where widths rounded up to 32-bit
    // reals could add up to a little more than the room.
    struct Strip {
        std::vector<float> widths;
        float room;
    };
    // In each strip the widths add up to more than the room, so the cap is in force and the sum
    // should come close to the room from below.
    const std::vector<Strip> strips = {
        {{408.70279f, 11.388236f, 9.9143963f, 74.084412f, 359.69891f}, 139.24257f},
        {{14.959517f, 115.57291f, 89.428421f, 292.64597f, 430.64343f, 399.42102f}, 1070.4429f},
        {{100, 100, 100}, 250},
        {{1e6f, 333.3f, 1e6f, 77.7f, 1e6f}, 0.1f},
        {{1e6f, 333.3f, 1e6f, 77.7f, 1e6f}, 999'999.9f},
    };
    for (const Strip& s : strips) {
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < s.widths.size(); ++i) all.push_back(i);
        double sum = 0.0;
        // The minimum of 0 keeps the cap from being raised, so the sum depends on the cap and its
        // rounding alone.
        for (const auto& [index, width] : squeeze(s.widths, all, s.room, 0.0f)) sum += width;
        EXPECT_LE(sum, static_cast<double>(s.room)) << s.room;
        // And not much less: the cap is close, and so is each rounding.
        EXPECT_GT(sum, static_cast<double>(s.room) * (1.0 - 1e-6) - 0.01) << s.room;
    }
}

// --- The tab widget ---

constexpr Color32 kFace{30, 60, 90, 255};
// Differs from the fill colour, so in_colour can tell outline vertices from those of the face.
constexpr Color32 kFocus{0, 200, 0, 255};

// Packs the colour the way ImDrawVert stores it, so it can be compared with a vertex's col.
ImU32 u32(Color32 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

// The id is a plain hash of the string, not seeded by the window's ID stack, so a test can hand
// tab.id to WidgetFrames::focus outside a frame.
Tab strip_tab(Sense sense = {.click = true, .drag = true, .focusable = true}) {
    return Tab{ImHashStr("tab.layers"), "Layers", Stroke{1.0f, kFocus}, true, sense};
}

// The tab shown at `rect` with a painter that fills it; what it answered,
// what it drew and what the painter was given.
struct TabShown {
    Response response;
    std::vector<ImDrawVert> drawn;
    // One entry per call of the painter, so its size tells whether and how often the tab was
    // painted.
    std::vector<Response> painted;
};

// Must run inside WidgetFrames::frame, because vertices_of reads the current window's draw list.
// The result covers one call; tests that need several frames collect the responses themselves.
TabShown show(const Tab& tab, const ScreenRect& rect) {
    TabShown out;
    out.drawn = vertices_of([&] {
        out.response = tab.show_at(rect, [&](ImDrawList* dl, const Response& r) {
            out.painted.push_back(r);
            dl->AddRectFilled(ImVec2(r.rect.min_x, r.rect.min_y),
                              ImVec2(r.rect.max_x, r.rect.max_y), u32(kFace));
        });
    });
    return out;
}

// Each rectangle must come back as the default one, with no painting, no vertices and no
// accessible entry, while the item id is still submitted.
TEST(TabWidget, AnUnusableRectangleBecomesEmptyAndInert) {
    const std::vector<ScreenRect> rects = {
        {10, 10, 10, 36},        // no width
        {10, 36, 90, 10},        // negative height
        {10, 10, 2'000'010, 36}, // too wide
        {kNan, 10, 90, 36},      {10, 10, kInf, 36},
    };
    for (const ScreenRect& rect : rects) {
        WidgetFrames tk;
        const Tab tab = strip_tab();
        TabShown shown;
        ImGuiID item = 0;
        const auto draw = [&] {
            shown = show(tab, rect);
            // Read straight after the tab, while it is still the last item; outside the frame the
            // value would no longer be the tab's.
            item = ImGui::GetItemID();
        };
        // A frame before any input lets the window exist: Dear ImGui picks the hovered window in
        // NewFrame from windows it already knows.
        tk.frame(draw);
        // (20, 20) lies inside several of these rectangles as given, so the missing hover and
        // click come from the rectangle being refused, not from a pointer that is elsewhere.
        tk.click(ImVec2(20, 20), draw);
        EXPECT_EQ(shown.response.rect, ScreenRect{}) << rect.min_x << " " << rect.max_x;
        EXPECT_FALSE(shown.response.enabled) << rect.min_x << " " << rect.max_x;
        EXPECT_FALSE(shown.response.clicked) << rect.min_x << " " << rect.max_x;
        EXPECT_FALSE(shown.response.hovered) << rect.min_x << " " << rect.max_x;
        EXPECT_TRUE(shown.painted.empty()) << rect.min_x << " " << rect.max_x;
        EXPECT_TRUE(shown.drawn.empty()) << rect.min_x << " " << rect.max_x;
        // The widget is there under its identity, with nothing to show.
        EXPECT_EQ(item, tab.id);
        EXPECT_TRUE(access_log::widgets().empty());
    }
}

TEST(TabWidget, AClickSelectsADragStartsOnceAndEndsWithoutAClick) {
    WidgetFrames tk;
    const Tab tab = strip_tab();
    const ScreenRect rect{10, 10, 90, 36};
    TabShown shown;
    // Keeps the response of each frame, since shown holds only the last one.
    std::vector<Response> frames;
    const auto draw = [&] {
        shown = show(tab, rect);
        frames.push_back(shown.response);
    };
    tk.frame(draw);
    ASSERT_EQ(shown.painted.size(), 1u);
    EXPECT_TRUE(shown.response.enabled);
    EXPECT_EQ(shown.response.rect, rect);
    // With no focus the tab itself adds no shapes: each vertex belongs to the painter's fill.
    EXPECT_EQ(in_colour(shown.drawn, u32(kFace)).size(), shown.drawn.size());

    tk.pointer = ImVec2(30, 20);
    tk.frame(draw);
    EXPECT_TRUE(shown.response.hovered);
    EXPECT_TRUE(shown.painted.at(0).hovered); // the painter sees the same response
    EXPECT_FALSE(shown.response.clicked);

    // click draws a press frame and a release frame. The response left in shown is that of the
    // release, which is where a click is reported.
    tk.click(ImVec2(30, 20), draw);
    EXPECT_TRUE(shown.response.clicked);
    EXPECT_FALSE(shown.response.dragged);

    // Press, move past the drag threshold, move on, release over the tab.
    frames.clear();
    // The pointer is still at x = 30 from the click, so the steps below are 2, 20 and 40 away from
    // the press.
    tk.down = true;
    tk.frame(draw);
    for (const float x : {32.0f, 50.0f, 70.0f}) {
        tk.pointer = ImVec2(x, 20);
        tk.frame(draw);
    }
    tk.down = false;
    tk.frame(draw);
    ASSERT_EQ(frames.size(), 5u);
    // Pairs of dragged and drag_started for the press, x = 32, 50 and 70, and the release. The
    // move of 2 is not yet a drag, 50 starts it, 70 continues it without a second start, and the
    // release reports neither a drag nor a click.
    const std::vector<std::pair<bool, bool>> drag = {
        {false, false}, {false, false}, {true, true}, {true, false}, {false, false}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].dragged, drag[i].first) << "frame " << i;
        EXPECT_EQ(frames[i].drag_started, drag[i].second) << "frame " << i;
        EXPECT_FALSE(frames[i].clicked) << "frame " << i;
    }

    // The next plain click is a click again.
    tk.click(ImVec2(70, 20), draw);
    EXPECT_TRUE(shown.response.clicked);
}

// The same press, move by 20 and release is played for each sense. A tab that cannot be dragged
// still clicks after the move, and hover is reported even with an empty sense.
TEST(TabWidget, TheSenseDecidesWhatTheTabReactsTo) {
    struct Case {
        const char* what;
        Sense sense;
        bool clicked;
        bool dragged;
    };
    const std::vector<Case> cases = {
        {"clicks only: a moved press still clicks", {.click = true}, true, false},
        {"drags only", {.drag = true}, false, true},
        {"nothing", {}, false, false},
    };
    for (const Case& c : cases) {
        WidgetFrames tk;
        const Tab tab = strip_tab(c.sense);
        bool clicked = false;
        bool dragged = false;
        bool hovered = false;
        const auto draw = [&] {
            // The tab is shown without a painter here, as only its response matters.
            const Response r = tab.show_at({10, 10, 90, 36}, nullptr);
            // Gathered over the frames, because a drag shows up while the button is held and a
            // click only on release.
            clicked = clicked || r.clicked;
            dragged = dragged || r.dragged;
            hovered = hovered || r.hovered;
        };
        tk.frame(draw);
        tk.pointer = ImVec2(20, 20);
        tk.down = true;
        tk.frame(draw);
        tk.pointer = ImVec2(40, 20);
        tk.frame(draw);
        tk.down = false;
        tk.frame(draw);
        EXPECT_EQ(clicked, c.clicked) << c.what;
        EXPECT_EQ(dragged, c.dragged) << c.what;
        EXPECT_TRUE(hovered) << c.what;
    }
}

// The clip ends at x = 50, so only 30 to 50 of the tab can be hit. A click at 70 is inside its
// rectangle but clipped away; one at 40 is inside both.
TEST(TabWidget, ItSensesOnlyInsideTheClipRectangle) {
    WidgetFrames tk;
    const Tab tab = strip_tab();
    Response r;
    const auto draw = [&] {
        ImGui::PushClipRect(ImVec2(0, 0), ImVec2(50, 300), true);
        r = tab.show_at({30, 10, 90, 36}, nullptr);
        ImGui::PopClipRect();
    };
    tk.frame(draw);
    tk.click(ImVec2(70, 20), draw);
    EXPECT_FALSE(r.clicked);
    EXPECT_FALSE(r.hovered);
    tk.click(ImVec2(40, 20), draw);
    EXPECT_TRUE(r.clicked);
}

TEST(TabWidget, KeyboardFocusIsOutlinedInsideTheTabAndTheSpaceKeyClicks) {
    WidgetFrames tk;
    const Tab tab = strip_tab();
    // Captured by reference in draw, so changing it later resizes the tab in the following frames.
    ScreenRect rect{10, 10, 50, 15}; // 40 × 5
    TabShown shown;
    int clicks = 0;
    const auto draw = [&] {
        shown = show(tab, rect);
        // Counted over frames, so that a click reported twice for one key press would be noticed.
        clicks += shown.response.clicked ? 1 : 0;
    };
    tk.frame(draw);
    EXPECT_FALSE(shown.response.focused);

    // A click takes the focus without showing it.
    tk.click(ImVec2(20, 12), draw);
    EXPECT_TRUE(shown.response.focused);
    EXPECT_TRUE(in_colour(shown.drawn, u32(kFocus)).empty());

    // Shown, the outline runs 2 inside the edges, as wide as half the inset
    // height allows.
    tk.pointer = ImVec2(-100, -100);
    // Used up by the next frame, which also switches on the navigation highlight. That highlight
    // is what separates this case from the focus taken by the click above.
    tk.focus = tab.id;
    tk.frame(draw);
    EXPECT_TRUE(shown.response.focused);
    const auto ring = in_colour(shown.drawn, u32(kFocus));
    ASSERT_FALSE(ring.empty());
    const ImRect box = extent(ring);
    // Inset by 2, the 40 × 5 tab leaves a box from (12, 12) to (48, 13), 1 high. The stroke of 1
    // is cut to half of that, 0.5, and reaches 0.25 to either side of the line.
    EXPECT_NEAR(box.Min.x, 12.0f - 0.25f, 1e-3f);
    EXPECT_NEAR(box.Min.y, 12.0f - 0.25f, 1e-3f);
    EXPECT_NEAR(box.Max.x, 48.0f + 0.25f, 1e-3f);
    EXPECT_NEAR(box.Max.y, 13.0f + 0.25f, 1e-3f);

    // Drops the earlier mouse click, so that only the press and release of the space key are
    // counted.
    clicks = 0;
    tk.space = true;
    tk.frame(draw);
    tk.space = false;
    tk.frame(draw);
    EXPECT_EQ(clicks, 1);

    // A tab 4 high has no room for it.
    rect = {10, 10, 50, 14};
    tk.focus = tab.id;
    tk.frame(draw);
    EXPECT_TRUE(shown.response.focused);
    EXPECT_TRUE(in_colour(shown.drawn, u32(kFocus)).empty());
}

TEST(TabWidget, TheFocusOutlineTakesItsStrokeOrTheStylesHighlight) {
    struct Case {
        const char* what;
        std::optional<Stroke> stroke;
        ImU32 colour;
        // How far the outline reaches beyond its centre line: a stroke of 3 gives 1.5, and the
        // style's highlight is drawn 1 wide, giving 0.5.
        std::optional<float> half_width; // none: no outline
    };
    // Reading a style colour needs a context, and no WidgetFrames exists yet, so a temporary one
    // supplies the default style and is destroyed before the cases run.
    const ImU32 highlight = [] {
        ImGuiContext* ctx = ImGui::CreateContext();
        const ImU32 c = ImGui::GetColorU32(ImGuiCol_NavHighlight);
        ImGui::DestroyContext(ctx);
        return c;
    }();
    const std::vector<Case> cases = {
        {"its own stroke", Stroke{3.0f, kFocus}, u32(kFocus), 1.5f},
        {"the style's highlight", std::nullopt, highlight, 0.5f},
        {"a stroke of width 0", Stroke{0.0f, kFocus}, u32(kFocus), std::nullopt},
        {"an infinite stroke", Stroke{kInf, kFocus}, u32(kFocus), std::nullopt},
        {"an undefined stroke", Stroke{kNan, kFocus}, u32(kFocus), std::nullopt},
    };
    for (const Case& c : cases) {
        WidgetFrames tk;
        Tab tab = strip_tab();
        tab.focus_stroke = c.stroke;
        TabShown shown;
        const auto draw = [&] { shown = show(tab, {10, 10, 90, 36}); };
        tk.frame(draw);
        tk.focus = tab.id;
        tk.frame(draw);
        // Checked first, so that a missing outline below is due to the stroke and not to missing
        // focus.
        ASSERT_TRUE(shown.response.focused) << c.what;
        const auto ring = in_colour(shown.drawn, c.colour);
        if (!c.half_width) {
            EXPECT_TRUE(ring.empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(ring.empty()) << c.what;
        const ImRect box = extent(ring);
        // The inset box runs from 12 to 88 across and 12 to 34 down. With the stroke of 3 the
        // outline therefore starts at x = 10.5 and ends at y = 35.5.
        EXPECT_NEAR(box.Min.x, 12.0f - *c.half_width, 1e-3f) << c.what;
        EXPECT_NEAR(box.Max.y, 34.0f + *c.half_width, 1e-3f) << c.what;
    }
}

TEST(TabWidget, ATabThatTakesNoFocusNeverHoldsOrOutlinesIt) {
    WidgetFrames tk;
    const Tab tab = strip_tab({.click = true, .drag = true});
    TabShown shown;
    const auto draw = [&] { shown = show(tab, {10, 10, 90, 36}); };
    tk.frame(draw);
    tk.click(ImVec2(20, 20), draw);
    EXPECT_TRUE(shown.response.clicked);
    EXPECT_FALSE(shown.response.focused);
    // Forces the focus onto the tab's id from outside; the tab must still report none and draw no
    // outline.
    tk.focus = tab.id;
    tk.frame(draw);
    EXPECT_FALSE(shown.response.focused);
    EXPECT_TRUE(in_colour(shown.drawn, u32(kFocus)).empty());
}

TEST(TabWidget, ItIsListedAsATabWithItsSelectedStateAndIsInertInADisabledRegion) {
    for (const bool disabled : {false, true}) {
        WidgetFrames tk;
        tk.disabled = disabled;
        Tab tab = strip_tab();
        // Selected goes opposite to disabled, so the two runs cover both values of the listed
        // selected state.
        tab.selected = !disabled;
        TabShown shown;
        const auto draw = [&] { shown = show(tab, {10, 10, 90, 36}); };
        tk.frame(draw);
        tk.click(ImVec2(20, 20), draw);
        EXPECT_EQ(shown.response.clicked, !disabled);
        EXPECT_EQ(shown.response.enabled, !disabled);
        EXPECT_EQ(shown.painted.size(), 1u); // painted all the same
        const std::vector<access_log::Widget> listed = access_log::widgets();
        // Three frames have been drawn by now, so a single entry also shows that the list does not
        // pile up from frame to frame.
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].label, "Layers");
        // Wrapped in a string_view so that the text of the role is compared.
        EXPECT_EQ(std::string_view(listed[0].role), "tab");
        EXPECT_EQ(listed[0].selected, !disabled);
        EXPECT_EQ(listed[0].enabled, !disabled);
        // The entry holds x, y, width and height, unlike ScreenRect with its two corners: 90 - 10
        // = 80 and 36 - 10 = 26.
        EXPECT_EQ(listed[0].rect, (std::array<float, 4>{10, 10, 80, 26}));
    }
}

// Id 0 means no identity in Dear ImGui. Unlike a tab with an unusable rectangle, this one is still
// painted; it just neither hovers nor clicks.
TEST(TabWidget, ATabWithoutIdentitySensesNothing) {
    WidgetFrames tk;
    Tab tab = strip_tab();
    tab.id = 0;
    TabShown shown;
    const auto draw = [&] { shown = show(tab, {10, 10, 90, 36}); };
    tk.frame(draw);
    tk.click(ImVec2(20, 20), draw);
    EXPECT_FALSE(shown.response.clicked);
    EXPECT_FALSE(shown.response.hovered);
    EXPECT_EQ(shown.painted.size(), 1u);
}

} // namespace
} // namespace loom_ui::tabs
