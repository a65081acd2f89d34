// The 3D-mouse link: its status without the spacenav daemon, how the cap's
// motion becomes navigation frames, and when the left button may zoom to the
// extents.
#include "zendral_app/spacemouse_link.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

using zendral::extents_allowed;
using zendral::Motion;
using zendral::nav_frame;
using zendral::SpaceMouseLink;
namespace sm = zendral_ui::spacemouse;

TEST(SpaceMouseLink, WithoutTheDaemonItKeepsSearchingQuietly) {
    std::error_code ec;
    if (std::filesystem::exists("/var/run/spnav.sock", ec))
        GTEST_SKIP() << "a spacenav daemon is running here";
    SpaceMouseLink link = SpaceMouseLink::start();
    EXPECT_EQ(link.status(), sm::Status::Searching);

    zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    // Frames need not come for it; the daemon is looked for again between
    // frames a few seconds on, with no frame asked for while none is found.
    EXPECT_FALSE(link.poll(app, true));
    const zendral_ui::shell::Watch look = link.watch();
    EXPECT_FALSE(look.frame);
    ASSERT_TRUE(look.again);
    EXPECT_GE(*look.again, 1.0);
    EXPECT_EQ(app.spacemouse.status, sm::Status::Searching);
    EXPECT_FALSE(app.spacemouse.device);
    // Searching is not news for the status line.
    EXPECT_FALSE(app.status);
    // Nothing to calibrate: the command refuses, and a request left in the
    // state goes nowhere.
    const auto r = app.run("ui.spacemouse.calibrate", nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Connect a 3D mouse before calibrating");
    app.spacemouse.calibration_requested = true;
    link.poll(app, true);
    EXPECT_FALSE(app.spacemouse.calibration_requested);
    EXPECT_EQ(app.spacemouse.status, sm::Status::Searching);

    // Moved, the link keeps its state.
    SpaceMouseLink moved = std::move(link);
    EXPECT_EQ(moved.status(), sm::Status::Searching);
}

TEST(SpaceMouseMotion, SidewaysPansAndPushingOrTwistingZooms) {
    const Motion rest{};
    const sm::Settings defaults;
    struct Case {
        Motion motion;
        double pan_x, pan_y, zoom;
    };
    const double in = std::exp(0.03 * 1.6);
    const Case cases[] = {
        {{350, 0, 0, 0, 0, 0}, 0.02 * 0.8, 0.0, 1.0},  // right
        {{0, 0, -350, 0, 0, 0}, 0.0, 0.02 * 0.8, 1.0}, // away from the user
        {{0, -350, 0, 0, 0, 0}, 0.0, 0.0, in},         // pushed down
        {{0, 0, 0, 0, -350, 0}, 0.0, 0.0, in},         // twisted
        {{0, 350, 0, 0, 0, 0}, 0.0, 0.0, 1.0 / in},    // pulled up
        {{-175, 0, 175, 0, 0, 0}, -0.008, -0.008, 1.0},
        {{9000, 0, 0, 0, 0, 0}, 0.02 * 0.8, 0.0, 1.0}, // beyond full scale
    };
    for (const Case& c : cases) {
        const auto f = nav_frame(c.motion, rest, defaults);
        ASSERT_TRUE(f);
        EXPECT_NEAR(f->pan_x, c.pan_x, 1e-12);
        EXPECT_NEAR(f->pan_y, c.pan_y, 1e-12);
        EXPECT_NEAR(f->zoom, c.zoom, 1e-12);
    }
    // At rest, within the dead zone, or at the calibrated resting position.
    EXPECT_FALSE(nav_frame(Motion{}, rest, defaults));
    EXPECT_FALSE(nav_frame(Motion{5, -5, 11, 0, 3, 0}, rest, defaults));
    EXPECT_FALSE(nav_frame(Motion{40, 30, 0, 0, 0, 0}, Motion{40, 30, 0, 0, 0, 0}, defaults));
    // Rotation about the other axes does nothing.
    EXPECT_FALSE(nav_frame(Motion{0, 0, 0, 350, 0, 350}, rest, defaults));
}

TEST(SpaceMouseMotion, TheSettingsScaleAndReverseWithinTheLimits) {
    const Motion push_right{350, -350, 0, 0, 0, 0};
    sm::Settings fast{true, 3.0, 3.0, false};
    const auto f = nav_frame(push_right, Motion{}, fast);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->pan_x, 0.06, 1e-12);
    EXPECT_NEAR(f->zoom, std::exp(0.09), 1e-12);
    fast.reverseZoom = true;
    EXPECT_NEAR(nav_frame(push_right, Motion{}, fast)->zoom, std::exp(-0.09), 1e-12);
    // Whatever the speeds, the frame stays within what navigation accepts.
    const sm::Settings wild{true, 1e9, -1e9, false};
    const auto w = nav_frame(Motion{350, -350, 350, 0, -350, 0}, Motion{}, wild);
    ASSERT_TRUE(w);
    EXPECT_LE(std::abs(w->pan_x), 0.25);
    EXPECT_LE(std::abs(w->pan_y), 0.25);
    EXPECT_GE(w->zoom, 0.5);
    EXPECT_LE(w->zoom, 2.0);
}

TEST(SpaceMouseButtons, ZoomExtentsOnlyOverAFocusedCanvasAtRest) {
    zendral_ui::CadApp ready = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    ready.session.new_drawing(false);
    ready.canvas.shown = true;
    EXPECT_TRUE(extents_allowed(ready, true, false));
    EXPECT_FALSE(extents_allowed(ready, false, false)); // window not focused
    EXPECT_FALSE(extents_allowed(ready, true, true));   // a popup is open

    const auto with = [&](auto change) {
        zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
        app.session.new_drawing(false);
        app.canvas.shown = true;
        change(app);
        return extents_allowed(app, true, false);
    };
    EXPECT_FALSE(with([](auto& a) { a.spacemouse.settings.enabled = false; }));
    EXPECT_FALSE(with([](auto& a) { a.ui_state.startTab = true; }));
    EXPECT_FALSE(with([](auto& a) { a.session.docs.clear(); }));
    EXPECT_FALSE(with([](auto& a) { a.ui_state.dialog = "spacemouse"; }));
    EXPECT_FALSE(with([](auto& a) { a.closing = zendral_ui::CloseState{}; }));
    EXPECT_FALSE(with([](auto& a) { a.canvas.shown = false; }));
}

} // namespace
