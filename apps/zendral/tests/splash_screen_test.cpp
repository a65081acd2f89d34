// The splash the executable wraps its application in.
#include "zendral_app/splash_screen.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace zendral {
namespace {

// Builds the application directly, without the creator step: an empty session, with the other four
// members value-initialized.
App plain_app() {
    return App{zendral_ui::CadApp::make(zendral_engine::Session::empty()), {}, {}, {}, {}};
}

TEST(SplashScreen, CarriesTheProductTextsAndTheMarkPainter) {
    EnvVar on("VT_NO_SPLASH", nullptr);
    App app = plain_app();
    const vt_splash::WithSplash w = wrap_in_splash(app);
    EXPECT_EQ(w.splash.text.title, "Vantor CAD");
    EXPECT_EQ(w.splash.text.version, "0.6.2");
    EXPECT_EQ(w.splash.text.stage, "Alpha");
    EXPECT_EQ(w.splash.text.tagline, "Computer-aided design");
    EXPECT_EQ(w.splash.text.note, "");
    EXPECT_TRUE(w.splash.art);
    EXPECT_FALSE(w.splash.done);
    // The application's own callbacks are what the wrapper forwards.
    EXPECT_TRUE(w.app.raw_input_hook && w.app.logic && w.app.ui && w.app.quit);
}

TEST(SplashScreen, ReducedMotionFollowsTheSettingReadAtStart) {
    struct Case {
        std::optional<bool> animations_allowed;
        bool reduce;
    };
    // The flag is the opposite of the setting, and an unknown setting counts as animations
    // allowed: true gives false, false gives true, nullopt gives false.
    const Case cases[] = {{true, false}, {false, true}, {std::nullopt, false}};
    for (const Case& c : cases) {
        App app = plain_app();
        // Filled in by hand, so the result depends on the case and not on the desktop the test
        // runs on.
        app.animations.cached = c.animations_allowed;
        EXPECT_EQ(wrap_in_splash(app).splash.reduce_motion, c.reduce);
    }
}

// The splash is still wrapped around the application, but it is already done at the start.
TEST(SplashScreen, OffWhenTheVariableSaysSo) {
    EnvVar off("VT_NO_SPLASH", "1");
    App app = plain_app();
    EXPECT_TRUE(wrap_in_splash(app).splash.done);
}

} // namespace
} // namespace zendral
