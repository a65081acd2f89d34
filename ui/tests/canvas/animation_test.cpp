// The animation preference and the zoom of wheel and pinch input, with and
// without smoothing, down to the canvas's gesture zoom against a session.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "zendral_ui/canvas/animation.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::animation {
namespace {

// Surrounding blanks and letter case are forgiven, so " OFF\t" reads as Off, but a blank inside a
// word is not: "of f" gives no value. Empty text and other words such as "true" also give no
// value, leaving the fallback to the caller.
TEST(AnimationPrefParse, TakesTheThreeNamesLoosely) {
    const struct {
        const char* text;
        std::optional<AnimationPref> want;
    } cases[] = {
        {" OFF\t", AnimationPref::Off}, {"On", AnimationPref::On},
        {"system", AnimationPref::System}, {"", std::nullopt},
        {"true", std::nullopt},          {"of f", std::nullopt},
    };
    // The quotes in the failure text make the empty case and stray blanks visible.
    for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.want) << '"' << c.text << '"';
}

// An explicit On or Off wins over the system value: On holds even with 0, Off even with 1. With
// System, 0 turns animations off, and the unread value 2 counts like 1, so animations run until
// the real choice is known.
TEST(AnimationPrefParse, SystemFollowsTheReduceMotionChoice) {
    EXPECT_TRUE(enabled(AnimationPref::On, 0));
    EXPECT_FALSE(enabled(AnimationPref::Off, 1));
    EXPECT_FALSE(enabled(AnimationPref::System, 0));
    EXPECT_TRUE(enabled(AnimationPref::System, 1));
    EXPECT_TRUE(enabled(AnimationPref::System, 2)); // not read yet
}

// The logical command key in a pattern is met by any one of ctrl, mac_cmd or command, so one
// pattern serves every platform. The relation is one-way, as the plain Ctrl pattern below shows.
TEST(ModifierMatch, CommandPatternTakesCtrlAndBothCommandKeys) {
    const Modifiers command{.command = true};
    EXPECT_TRUE(matches({.ctrl = true}, command));
    EXPECT_TRUE(matches({.mac_cmd = true}, command));
    EXPECT_TRUE(matches({.command = true}, command));
    EXPECT_FALSE(matches({.shift = true}, command));
    // A plain Ctrl pattern does not take the logical command key alone.
    EXPECT_FALSE(matches({.command = true}, {.ctrl = true}));
    // No keys in the pattern: nothing matches, not even no keys.
    EXPECT_FALSE(matches({}, {}));
    EXPECT_FALSE(matches({.alt = true, .shift = true}, {}));
}

// Builds the phase that counts towards scroll and zoom. Start, End and Cancel events are spelled
// out in the table because they must add nothing.
WheelEvent move(float dx, float dy, Modifiers mods = {}, WheelUnit unit = WheelUnit::Points) {
    return WheelEvent{unit, dx, dy, WheelPhase::Move, mods};
}

// Each event is turned into points and summed, and the modifiers then decide where the sum goes.
// Zoom is the exponential of the sum times the speed, so opposite turns cancel exactly and 1 means
// no zoom.
TEST(UnsmoothedWheel, ScrollsAndZoomsByUnitAndModifier) {
    InputOptions o;
    // One line counts as 40 points, so with speed 0.01 a single line zooms by exp(0.4), about
    // 1.49.
    o.line_scroll_points = 40.0f;
    o.scroll_zoom_speed = 0.01f;
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<Event> events;
        float dx, dy, zoom;
    } cases[] = {
        {"one line with the zoom modifier",
         {move(0, 1, {.ctrl = true}, WheelUnit::Lines)}, 0, 0, std::exp(40.0f * 0.01f)},
        {"zoom and horizontal modifier: only zoom",
         {move(0, 10, {.ctrl = true, .shift = true})}, 0, 0, std::exp(0.1f)},
        {"horizontal modifier only", {move(3, 4, {.shift = true})}, 7, 0, 1},
        {"vertical modifier only", {move(3, 4, {.alt = true})}, 0, 7, 1},
        {"both scroll modifiers", {move(3, 4, {.alt = true, .shift = true})}, 3, 4, 1},
        {"a page", {move(0, 1, {}, WheelUnit::Pages)}, 0, 600, 1},
        {"start, end and cancel phases",
         {WheelEvent{WheelUnit::Points, 5, 5, WheelPhase::Start, {}},
          WheelEvent{WheelUnit::Points, 5, 5, WheelPhase::End, {}},
          WheelEvent{WheelUnit::Points, 5, 5, WheelPhase::Cancel, {.ctrl = true}}},
         0, 0, 1},
        {"other events between", {OtherEvent{}, move(1, 2), PinchEvent{3}, move(1, 2)}, 2, 4, 1},
        {"infinite y, finite x", {move(2, 0), move(0, inf)}, 0, 0, 1},
        {"infinite zoom sum", {move(0, inf, {.ctrl = true})}, 0, 0, 1},
        {"zoom sum that underflows to zero", {move(0, -1e6f, {.ctrl = true})}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // The 600 is the page length in points, which is why one page scrolls 600. A sum that is
        // not finite drops the whole scroll, including the finite 2 in x. The underflow case gives
        // exp(-10000), which is 0 as a float and must come back as 1, since a view cannot be
        // scaled by 0.
        const Wheel w = wheel(c.events, o, 600.0f);
        EXPECT_FLOAT_EQ(w.dx, c.dx) << c.name;
        EXPECT_FLOAT_EQ(w.dy, c.dy) << c.name;
        EXPECT_FLOAT_EQ(w.zoom, c.zoom) << c.name;
    }
}

TEST(ZoomDelta, GestureThenSmoothedThenPinchAndWheel) {
    const InputOptions o;
    FrameInput in;
    in.events = {PinchEvent{1.1f}, PinchEvent{0.5f}};
    in.smoothed_zoom = 1.25f;
    // Pinch factors multiply: 1.1 × 0.5 = 0.55. With smoothing off, the 1.25 already in the frame
    // is ignored.
    EXPECT_FLOAT_EQ(zoom_delta(in, o, false), 0.55f);
    EXPECT_FLOAT_EQ(zoom_delta(in, o, true), 1.25f); // the smoothed factor, unchanged

    // A wheel zoom in the same frame multiplies with the pinches instead of replacing them.
    in.events.push_back(move(0, 50, {.ctrl = true}));
    EXPECT_FLOAT_EQ(zoom_delta(in, o, false), 0.55f * std::exp(50.0f * o.scroll_zoom_speed));

    // A multi-touch gesture decides whatever the setting; the first device
    // that reports one.
    in.touch_zoom = {std::nullopt, 0.8f, 2.0f};
    // The empty first entry is skipped and 0.8 is taken. The later 2.0, the pinches, the wheel and
    // the smoothed 1.25 have no say.
    EXPECT_FLOAT_EQ(zoom_delta(in, o, false), 0.8f);
    EXPECT_FLOAT_EQ(zoom_delta(in, o, true), 0.8f);

    // Neutral results for factors that are no zoom.
    for (const std::vector<Event>& events :
         {std::vector<Event>{PinchEvent{0.0f}}, std::vector<Event>{PinchEvent{-2.0f}},
          std::vector<Event>{PinchEvent{std::numeric_limits<float>::infinity()}},
          std::vector<Event>{}}) {
        // A fresh frame is needed here: the touch zoom set above would decide the result and hide
        // the events under test.
        FrameInput f;
        f.events = events;
        EXPECT_FLOAT_EQ(zoom_delta(f, o, false), 1.0f);
    }
}

// Zoom factors multiply over frames, so their logarithms are added up: the sum must reach log 4,
// about 1.386, however the steps are split.
TEST(ZoomSmoother, HandsOutTheWholeZoomOverFramesAndDropsItWhenTheViewMoves) {
    ZoomSmoother s;
    const ZoomSmoother::View v{0, 0, 10};
    double total = std::log(s.step(4.0f, v));
    EXPECT_LT(total, std::log(4.0)); // not all at once
    EXPECT_GT(total, 0.0);
    int frames = 1;
    // The cap of 100 frames makes a smoother that never settles fail the test instead of hanging
    // it. Steps of 1 ask for no new zoom and just draw on what is left.
    while (s.busy() && frames < 100) {
        total += std::log(s.step(1.0f, v));
        ++frames;
    }
    EXPECT_FALSE(s.busy());
    EXPECT_GT(frames, 2);
    EXPECT_NEAR(total, std::log(4.0), 1e-5);

    // A view changed by something else drops what is left.
    s.step(4.0f, v);
    ASSERT_TRUE(s.busy());
    // Records the view as the last zoom left it. The next step is given a view whose first value
    // is 1 instead of 0, so the rest of the zoom no longer belongs to it and is dropped for good,
    // not paused.
    s.left({0, 0, 8});
    EXPECT_FLOAT_EQ(s.step(1.0f, {1, 0, 8}), 1.0f);
    EXPECT_FALSE(s.busy());
    // Non-numbers are no zoom.
    EXPECT_FLOAT_EQ(s.step(std::numeric_limits<float>::quiet_NaN(), v), 1.0f);
}

} // namespace
} // namespace zendral_ui::animation

namespace zendral_ui::canvas {
namespace {

// The canvas state lives as long as the fixture because the unfinished part of a smoothed zoom is
// carried in it from one frame to the next.
struct GestureZoom : ::testing::Test {
    zendral_engine::Session s = zendral_engine::Session::empty();
    CanvasState state;
    const Rect rect{0, 0, 200, 100};
    PointerFrame pointer;

    void SetUp() override {
        s.new_drawing(false);
        s.canvas_size = {200, 100};
        // A height of 10 on a canvas 100 points high gives 10 points per unit.
        ASSERT_TRUE(s.docs[s.current].store_view({{10, 5}, 10}));
        pointer.pos = Vec2{100, 50}; // the view's centre: zooms keep the centre
    }
    double height() { return s.docs[s.current].view().height; }
    // Runs one frame of the gesture zoom. The result tells whether zoom is left over and another
    // frame is wanted, which the tests use as their loop condition.
    bool frame(std::vector<InputEvent> events, bool smooth) {
        return gesture_zoom(state, s, rect, pointer, events, true, smooth);
    }
};

// 50 points zoom by exp(50 / 200), about 1.284, so a view height of 10 ends near 7.788.
const Wheel kCtrlNotch{{0, 50}, {.ctrl = true}};

TEST_F(GestureZoom, WithoutAnimationsTheWholeZoomComesAtOnce) {
    EXPECT_FALSE(frame({kCtrlNotch}, false));
    const double want = 10.0 / std::exp(50.0 / 200.0);
    EXPECT_NEAR(height(), want, 1e-5);
    // An empty frame afterwards must change nothing, which shows that no remainder was kept.
    EXPECT_FALSE(frame({}, false));
    EXPECT_NEAR(height(), want, 1e-5);
    // The plain wheel is the canvas's own wheel zoom, not a gesture.
    EXPECT_FALSE(frame({Wheel{{0, 50}, {}}}, false));
    EXPECT_NEAR(height(), want, 1e-5);
}

TEST_F(GestureZoom, WithAnimationsTheZoomIsSpreadOverFramesToTheSameEnd) {
    EXPECT_TRUE(frame({kCtrlNotch}, true));
    const double first = height();
    EXPECT_LT(first, 10.0);
    // After one frame the height lies strictly between 7.788 and 10: the zoom has begun but is not
    // complete.
    EXPECT_GT(first, 10.0 / std::exp(0.25));
    int frames = 1;
    while (frame({}, true) && frames < 100) ++frames;
    EXPECT_GT(frames, 2);
    // The tolerance is wider than in the unsmoothed test, as the end is reached through many
    // rounded steps.
    EXPECT_NEAR(height(), 10.0 / std::exp(0.25), 1e-4);
}

TEST_F(GestureZoom, AZoomCommandAnswersItsFinalViewAndTheRestOfAGestureIsDropped) {
    ASSERT_TRUE(frame({kCtrlNotch}, true));
    auto reply = s.execute("zoom", {{"mode", "center"}, {"center", {3, 4}}, {"height", 40}});
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_DOUBLE_EQ(height(), 40.0); // at once, not after the gesture's frames
    // The smoother finds a view other than the one it left, so it gives up the remainder and asks
    // for no more frames. Otherwise the old gesture would pull the height away from 40.
    EXPECT_FALSE(frame({}, true));
    EXPECT_DOUBLE_EQ(height(), 40.0);
    EXPECT_EQ(s.docs[s.current].view().center, (Vec2{3, 4}));
}

} // namespace
} // namespace zendral_ui::canvas
