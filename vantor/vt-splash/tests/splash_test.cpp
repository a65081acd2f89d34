// The splash's timing, its switch, the frame it paints over the application
// (read back from the toolkit's draw data) and the wrapper's forwarding.
#include "vt_splash/splash.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "env_var.hpp"
#include "vt_splash/color.hpp"

#include "../../vt-art/tests/draw_rig.hpp"

namespace vt_splash {
namespace {

using namespace std::chrono_literals;

// The cast cuts s to whole clock ticks. Equal arguments give equal time points, so the tests can
// compare fade_start with at() exactly instead of within a tolerance.
Clock::time_point at(Clock::time_point t0, double s) {
    return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// make() reads the variable once and keeps the answer in done, so the guard has to stand before
// that call but need not outlive this function. The splash comes back switched on and not yet
// started.
Splash fresh() {
    EnvVar on(kNoSplashVariable, nullptr);
    return Splash::make({"Vantor CAD", "0.6.2", "Alpha", "Computer-aided design", ""});
}

TEST(SplashSwitch, OnlyUnsetEmptyAndZeroLeaveTheSplashOn) {
    struct Case {
        const char* value;
        bool off;
    };
    // The value is compared with "0" as a whole string and never parsed. That is why "00" and " 0"
    // switch the splash off, and so does "false".
    const Case cases[] = {{nullptr, false}, {"", false},  {"0", false}, {"1", true},
                          {"false", true},  {"00", true}, {" 0", true}, {"no", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::string("\"") + c.value + "\"" : "unset");
        EXPECT_EQ(no_splash_value(c.value), c.off);
        // The same value now goes through the environment, so make() is checked together with the
        // plain function above.
        EnvVar v(kNoSplashVariable, c.value);
        const Splash s = Splash::make({"T", "1", "", "", ""});
        EXPECT_EQ(s.done, c.off);
        EXPECT_FALSE(s.start);
        EXPECT_FALSE(s.fade_start);
        EXPECT_FALSE(s.art);
        EXPECT_EQ(s.text.title, "T");
    }
}

TEST(SplashTiming, HeldFromTheFirstFrameThenFadedLinearly) {
    Splash s = fresh();
    // If time counted from creation, the first step would already be 10 s in, past hold and fade,
    // and would return nothing instead of 1.
    const Clock::time_point t0 = Clock::now() + 10s; // creation is not the start
    struct Step {
        double at;
        std::optional<float> opacity;
    };
    // The hold lasts 1.4 s and the fade 0.35 s. At 1.4875 the fade is 0.0875 / 0.35 = 0.25
    // through, which leaves 0.75. At 1.74 it leaves 1 - 0.34 / 0.35 = 0.02857. At 1.75 the
    // fraction reaches 1, which gives no value rather than an opacity of 0.
    const Step steps[] = {
        {0.0, 1.0f},   {0.6, 1.0f},      {1.4, 1.0f},          {1.4875, 0.75f},
        {1.575, 0.5f}, {1.74, 0.02857f}, {1.75, std::nullopt},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE("t = " + std::to_string(st.at));
        const auto got = s.advance(at(t0, st.at));
        // A mismatch ends the test here, so inside the if below both optionals are known to hold a
        // value.
        ASSERT_EQ(got.has_value(), st.opacity.has_value());
        if (got) {
            EXPECT_NEAR(*got, *st.opacity, 1e-4);
        }
    }
    EXPECT_EQ(s.start, t0);
    EXPECT_TRUE(s.done);
    // Over for good, even for a clock that went back.
    EXPECT_FALSE(s.advance(t0));
}

TEST(SplashTiming, AClickOrKeyDuringTheHoldStartsTheFadeAndLaterOnesChangeNothing) {
    Splash s = fresh();
    const Clock::time_point t0 = Clock::now();
    s.skip(t0); // before the first frame: nothing to skip
    EXPECT_FALSE(s.fade_start);

    ASSERT_EQ(s.advance(t0), 1.0f);
    s.skip(at(t0, 0.5));
    ASSERT_EQ(s.fade_start, at(t0, 0.5));
    // The fade now counts from the click: (0.675 - 0.5) / 0.35 = 0.5. It is over at 0.5 + 0.35 =
    // 0.85, well before the hold would have run out.
    EXPECT_NEAR(*s.advance(at(t0, 0.675)), 0.5f, 1e-4);
    s.skip(at(t0, 0.7)); // during the fade
    EXPECT_EQ(s.fade_start, at(t0, 0.5));
    EXPECT_FALSE(s.advance(at(t0, 0.85)));
    EXPECT_TRUE(s.done);

    // Once the hold has run out a click does not restart anything.
    Splash late = fresh();
    ASSERT_TRUE(late.advance(t0));
    // At 1.5 the fade has been running since 1.4 and the opacity is about 0.71. Storing 1.5 as
    // fade_start would make the splash jump back to full opacity, so skip() ignores times past the
    // hold.
    late.skip(at(t0, 1.5));
    EXPECT_FALSE(late.fade_start);
}

// A toolkit frame without a window, and what the splash window painted.
class ToolkitFrame : public vt_art_test::DrawRig {
  public:
    // The fixed 1200 by 800 size is what the positions expected in the paint tests rest on.
    explicit ToolkitFrame(zendral_ui::theme::Theme theme = zendral_ui::theme::Theme::Dark)
        : DrawRig(theme, ImVec2(1200.0f, 800.0f)) {}

    // The vertices the splash window painted.
    static const ImVector<ImDrawVert>* splash_vertices() {
        // The lookup goes by name in the current ImGui context. It finds nothing until paint_at()
        // has begun the window once, so null means the splash has not painted in this context.
        ImGuiWindow* w = ImGui::FindWindowByName("vt_splash");
        return w != nullptr ? &w->DrawList->VtxBuffer : nullptr;
    }
    // Counts vertices, not shapes, and compares the whole colour including alpha, so a faded
    // colour must be given premultiplied. A missing window also counts as 0.
    static int count_colour(ImU32 col) {
        int n = 0;
        if (const auto* v = splash_vertices()) {
            for (const ImDrawVert& x : *v) n += x.col == col ? 1 : 0;
        }
        return n;
    }
};

TEST(SplashPaint, CoversTheWindowInTheStylesBackgroundAndAsksForTheNextFrame) {
    struct Case {
        zendral_ui::theme::Theme theme;
        ImU32 background;
    };
    const Case cases[] = {{zendral_ui::theme::Theme::Dark, IM_COL32(16, 20, 24, 255)},
                          {zendral_ui::theme::Theme::Light, IM_COL32(244, 247, 249, 255)}};
    for (const Case& c : cases) {
        ToolkitFrame tk(c.theme);
        Splash s = fresh();
        zendral_ui::Frame frame;
        ASSERT_TRUE(s.paint_at(frame, Clock::now()));
        const auto* v = ToolkitFrame::splash_vertices();
        ASSERT_NE(v, nullptr);
        ASSERT_GE(v->Size, 4);
        // The background rectangle is the first thing drawn into a window that has no background
        // of its own, so it owns the first four vertices. They run clockwise from the top left: 0
        // is the top left corner and 2 the bottom right.
        EXPECT_EQ((*v)[0].col, c.background);
        EXPECT_EQ((*v)[0].pos.x, 0.0f);
        EXPECT_EQ((*v)[2].pos.x, 1200.0f);
        EXPECT_EQ((*v)[2].pos.y, 800.0f);
        // Without art the splash holds still: its next frame is the fade's.
        ASSERT_TRUE(frame.repaint_after);
        EXPECT_NEAR(*frame.repaint_after, kHold, 0.05);
    }
}

// The splash asks for frames at a display's pace while it moves, and for
// none while it holds still, however fast the window could draw.
TEST(SplashTiming, TheNextFrameComesAtTheAnimationsPaceOrWhenTheFadeBegins) {
    // This painter is never called here, because next_frame_in() only looks at whether one is set.
    // One instance can therefore serve all the cases.
    const ArtPainter art = std::make_shared<const ArtPainterFn>(
        [](ImDrawList&, const ArtPaint&) { return Rect{}; });
    struct Case {
        const char* what;
        bool with_art;
        bool reduce_motion;
        double at;               // seconds after the first frame
        std::optional<double> skipped_at;
        double next;             // seconds to the next frame
    };
    // A still splash waits out the rest of the hold, for example 1.4 - 0.2 = 1.2 s. With only
    // 0.001 s left the wait is raised to kFrameSeconds. In the last case the click at 0.3 has
    // begun the fade, so 0.4 already runs at frame pace.
    const Case cases[] = {
        {"moving art during the hold", true, false, 0.2, std::nullopt, kFrameSeconds},
        {"no art during the hold", false, false, 0.2, std::nullopt, kHold - 0.2},
        {"reduced motion during the hold", true, true, 1.0, std::nullopt, kHold - 1.0},
        {"still, just before the fade", false, false, kHold - 0.001, std::nullopt, kFrameSeconds},
        {"still, fading", false, false, kHold + 0.1, std::nullopt, kFrameSeconds},
        {"reduced motion, fading after a click", true, true, 0.4, 0.3, kFrameSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Splash s = fresh();
        if (c.with_art) s.art = art;
        s.reduce_motion = c.reduce_motion;
        const Clock::time_point t0 = Clock::now();
        // This must come first: without a start, skip() does nothing and next_frame_in() returns
        // 0.
        ASSERT_TRUE(s.advance(t0));
        if (c.skipped_at) s.skip(at(t0, *c.skipped_at));
        EXPECT_NEAR(s.next_frame_in(at(t0, c.at)), c.next, 1e-6);
    }
}

TEST(SplashPaint, FadingColoursArePremultipliedByTheOpacity) {
    ToolkitFrame tk;
    Splash s = fresh();
    const Clock::time_point t0 = Clock::now();
    // With start set by hand, one paint can land in the middle of the fade. Otherwise the first
    // paint would take its own time as the start and draw at full opacity.
    s.start = t0;
    zendral_ui::Frame frame;
    ASSERT_TRUE(s.paint_at(frame, at(t0, 1.575))); // half way through the fade
    // 16, 20, 24, 255 times 0.5, rounded: 8, 10, 12, 128, given straight.
    EXPECT_EQ(toolkit_color(premultiply({16, 20, 24}, 0.5f)), IM_COL32(16, 20, 24, 128));
    EXPECT_EQ((*ToolkitFrame::splash_vertices())[0].col, IM_COL32(16, 20, 24, 128));
}

TEST(SplashPaint, AKeyPressDuringTheHoldStartsTheFade) {
    ToolkitFrame tk;
    Splash s = fresh();
    const Clock::time_point t0 = Clock::now();
    zendral_ui::Frame quiet;
    ASSERT_TRUE(s.paint_at(quiet, t0));
    EXPECT_FALSE(s.fade_start);

    zendral_ui::Frame keyed;
    keyed.input.events.push_back(zendral_ui::KeyEvent{zendral_ui::Key::Escape, true, false, {}});
    // The key is looked at after painting, so this frame is still drawn at full opacity and the
    // fade shows from the next one.
    ASSERT_TRUE(s.paint_at(keyed, at(t0, 0.3)));
    EXPECT_EQ(s.fade_start, at(t0, 0.3));
    // The key stays in the frame for the application.
    EXPECT_EQ(keyed.input.events.size(), 1u);
}

TEST(SplashPaint, TheArtPainterGetsTheFrameAndPlacesTheTitle) {
    ToolkitFrame tk;
    Splash s = fresh();
    std::vector<ArtPaint> calls;
    s.art = std::make_shared<const ArtPainterFn>([&](ImDrawList&, const ArtPaint& rec) {
        calls.push_back(rec);
        return Rect{500, 300, 700, 340};
    });
    s.reduce_motion = true;
    const Clock::time_point t0 = Clock::now();
    s.start = t0;
    zendral_ui::Frame frame;
    // The painter's seconds count from the start and run on through the fade; they do not stop at
    // the hold.
    ASSERT_TRUE(s.paint_at(frame, at(t0, 1.4875)));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].seconds, 1.4875, 1e-6);
    EXPECT_EQ(calls[0].hold, 1.4);
    EXPECT_NEAR(calls[0].opacity, 0.75f, 1e-4);
    EXPECT_TRUE(calls[0].reduce_motion);
    EXPECT_EQ(calls[0].rect, (Rect{0, 0, 1200, 800}));
    EXPECT_EQ(calls[0].text.tagline, "Computer-aided design");

    // The stage badge, in the accent colour, starts 10 points right of the
    // title and 11 above its middle.
    const ImU32 accent = toolkit_color(premultiply({8, 145, 178}, 0.75f));
    // The painter above draws nothing, so any vertex in this colour belongs to the badge. The
    // monogram, which also uses the accent, is not drawn when art is set.
    EXPECT_GT(ToolkitFrame::count_colour(accent), 0);
    float min_x = 1e9f;
    float min_y = 1e9f;
    for (const ImDrawVert& v : *ToolkitFrame::splash_vertices()) {
        if (v.col != accent) continue;
        min_x = std::min(min_x, v.pos.x);
        min_y = std::min(min_y, v.pos.y);
    }
    // The returned title ends at x = 700, and 700 + 10 = 710. Its middle is (300 + 340) / 2 = 320,
    // and 320 - 11 = 309. The tolerance leaves room for anti-aliasing, which moves the coloured
    // vertices half a pixel inwards.
    EXPECT_NEAR(min_x, 710.0f, 1.0f);
    EXPECT_NEAR(min_y, 309.0f, 1.0f);
}

TEST(SplashPaint, AnEmptyStageDrawsNoBadge) {
    ToolkitFrame tk;
    Splash s = fresh();
    s.text.stage.clear();
    // Art is needed here: without it the monogram tile would be drawn in the same accent and the
    // count could not be 0.
    s.art = std::make_shared<const ArtPainterFn>([](ImDrawList&, const ArtPaint&) {
        return Rect{500, 300, 700, 340};
    });
    zendral_ui::Frame frame;
    ASSERT_TRUE(s.paint_at(frame, Clock::now()));
    EXPECT_EQ(ToolkitFrame::count_colour(IM_COL32(8, 145, 178, 255)), 0);
}

TEST(SplashPaint, ADoneSplashPaintsNothingAndAsksForNothing) {
    ToolkitFrame tk;
    EnvVar off(kNoSplashVariable, "1");
    Splash s = Splash::make({"T", "1", "", "", ""});
    zendral_ui::Frame frame;
    // advance() gives no opacity, so paint_at() returns before it begins a window or requests a
    // repaint. It tests done before it sets start, which therefore stays empty.
    EXPECT_FALSE(s.paint_at(frame, Clock::now()));
    EXPECT_EQ(ToolkitFrame::splash_vertices(), nullptr);
    EXPECT_FALSE(frame.repaint_after);
    EXPECT_FALSE(s.start);
}

TEST(WithSplash, ForwardsEveryMemberAndPaintsAfterTheApplicationsDrawing) {
    ToolkitFrame tk;
    std::vector<std::string> calls;
    zendral_ui::ShellApp app;
    app.raw_input_hook = [&](zendral_ui::RawInput& raw) {
        calls.push_back("raw");
        // The event added here is counted further down, which shows that the hook works on the
        // caller's object.
        raw.events.push_back(zendral_ui::TextInput{"x"});
    };
    app.logic = [&](zendral_ui::Frame&) { calls.push_back("logic"); };
    app.ui = [&](zendral_ui::Frame&) {
        calls.push_back("ui");
        // The splash is not painted yet when the application draws.
        EXPECT_EQ(ImGui::FindWindowByName("vt_splash"), nullptr);
    };
    app.quit = [&] {
        calls.push_back("quit");
        return true;
    };

    WithSplash w{app, fresh()};
    // The first painter adds 1 and the second 10, so a total of 10 means the second ran once and
    // the first not at all.
    int painted = 0;
    w.with_art(std::make_shared<const ArtPainterFn>([&](ImDrawList&, const ArtPaint&) {
                   ++painted;
                   return Rect{};
               }),
               false);
    // A later painter replaces the earlier one.
    w.with_art(std::make_shared<const ArtPainterFn>([&](ImDrawList&, const ArtPaint& rec) {
                   painted += 10;
                   EXPECT_TRUE(rec.reduce_motion);
                   return Rect{};
               }),
               true);
    // The wrapper moves into shared state that the new ui callback keeps alive, so w is not needed
    // afterwards. Only ui is replaced; the other callbacks are the application's own.
    zendral_ui::ShellApp s = shell_app(std::move(w));

    zendral_ui::RawInput raw;
    s.raw_input_hook(raw);
    EXPECT_EQ(raw.events.size(), 1u);
    zendral_ui::Frame frame;
    s.logic(frame);
    s.ui(frame);
    EXPECT_TRUE(s.quit());
    EXPECT_EQ(calls, (std::vector<std::string>{"raw", "logic", "ui", "quit"}));
    EXPECT_EQ(painted, 10);
    EXPECT_NE(ImGui::FindWindowByName("vt_splash"), nullptr);
    // With reduced motion the splash holds still until its fade.
    ASSERT_TRUE(frame.repaint_after);
    EXPECT_NEAR(*frame.repaint_after, kHold, 0.05);
}

TEST(WithSplash, OnceOffOnlyTheApplicationDraws) {
    ToolkitFrame tk;
    EnvVar off(kNoSplashVariable, "yes");
    int drawn = 0;
    zendral_ui::ShellApp app;
    app.ui = [&](zendral_ui::Frame&) { ++drawn; };
    // The wrapper's ui still calls the application first, then sees done and leaves paint_at()
    // out, so no window appears and no repaint is requested.
    zendral_ui::ShellApp s = shell_app(WithSplash{app, Splash::make({"T", "", "", "", ""})});
    zendral_ui::Frame frame;
    s.ui(frame);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(ImGui::FindWindowByName("vt_splash"), nullptr);
    EXPECT_FALSE(frame.repaint_after);
    EXPECT_FALSE(s.logic); // members the application left empty stay empty
}

} // namespace
} // namespace vt_splash
