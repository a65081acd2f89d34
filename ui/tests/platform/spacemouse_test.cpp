// The 3D-mouse commands as the application runs them: navigation frames and
// their limits, the settings command, calibration, and the settings loader.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../dialog_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/platform/spacemouse.hpp"

namespace zendral_ui::spacemouse {
namespace {

using nlohmann::json;
using zendral_engine::View;

// A drawing on a 1600 × 800 canvas showing the view around (0, 0), height 10.
CadApp app_with_view(View view = {{0.0, 0.0}, 10.0}) {
    // The drawing has to exist before state_mut can yield a state to set the view on. The history
    // is emptied last, so that any entry found later was added by the command under test.
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    app.session.canvas_size = {1600.0, 800.0};
    auto st = app.session.state_mut();
    EXPECT_TRUE(st && (*st)->set_view_quiet(view));
    (*st)->previous_views.clear();
    return app;
}

// Dereferences the state unchecked, so call it only on an app that has a drawing open.
View view_of(CadApp& app) {
    return (*app.session.state_mut())->view();
}

// Success yields a fixed text, so a test that expects an error fails with a readable difference
// and never asks a successful result for its error.
std::string error_of(const RunResult& r) {
    return r ? std::string("(no error)") : r.error();
}

TEST(SpaceMouseNavigate, MovesTheViewByFractionsOfItsSize) {
    struct Case {
        const char* args;
        double cx, cy, height;
    };
    // The centre moves against the pan, and by the height held before the zoom. For pan [0.25,
    // -0.25] and zoom 2, x is -0.25 · 10 · 2 = -5, y is 0.25 · 10 = 2.5, and the height becomes 10
    // / 2 = 5. The values 0.25, 0.5 and 2 are also the limits themselves, which are still
    // accepted. Unknown fields such as "extra" are ignored.
    const Case cases[] = {
        // Pan fractions of the visible width (height × aspect 2) and height.
        {R"({"pan": [0.1, 0], "zoom": 1})", -2.0, 0.0, 10.0},
        {R"({"pan": [0.25, -0.25], "zoom": 2})", -5.0, 2.5, 5.0},
        {R"({"pan": [0, 0.2], "zoom": 0.5})", 0.0, -2.0, 20.0},
        {R"({"pan": [-0.25, 0], "zoom": 1, "extra": true})", 5.0, 0.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CadApp app = app_with_view();
        const RunResult r = app.run("ui.spacemouse.navigate", json::parse(c.args));
        ASSERT_TRUE(r) << r.error();
        // The answer reports the view after the move, and the checks below make sure that the
        // stored view agrees with it.
        EXPECT_EQ(r->get(), (json{{"center", {c.cx, c.cy}}, {"height", c.height}}));
        const View v = view_of(app);
        EXPECT_DOUBLE_EQ(v.center.x, c.cx);
        EXPECT_DOUBLE_EQ(v.center.y, c.cy);
        EXPECT_DOUBLE_EQ(v.height, c.height);
        // Not a step of the zoom-previous history.
        EXPECT_TRUE((*app.session.state_mut())->previous_views.empty());
    }
}

TEST(SpaceMouseNavigate, RefusesMalformedAndOutOfLimitFramesWithoutMoving) {
    constexpr const char* kShape = "Expected {pan: [x, y], zoom: factor}";
    constexpr const char* kLimits = "3D mouse navigation frame is outside its limits";
    struct Case {
        const char* args;
        const char* error;
    };
    // Wrong types, a wrong pan length or a missing zoom give the shape error. Well-formed numbers
    // give the limits error when a pan part exceeds 0.25 in either direction or the zoom leaves
    // 0.5 to 2.
    const Case cases[] = {
        {R"({"pan": [0, 0, 0], "zoom": 1})", kShape},
        {R"({"pan": [0, 0]})", kShape},
        {R"({"pan": ["0", 0], "zoom": 1})", kShape},
        {R"({"pan": [0, 0], "zoom": "1"})", kShape},
        {R"({"pan": {"x": 0, "y": 0}, "zoom": 1})", kShape},
        {R"([[0, 0], 1])", kShape},
        {"null", kShape},
        {R"({"pan": [0.2501, 0], "zoom": 1})", kLimits},
        {R"({"pan": [0, -0.26], "zoom": 1})", kLimits},
        {R"({"pan": [0, 0], "zoom": 0.49})", kLimits},
        {R"({"pan": [0, 0], "zoom": 2.0001})", kLimits},
        {R"({"pan": [0, 0], "zoom": -1})", kLimits},
        {R"({"pan": [1e308, 0], "zoom": 1})", kLimits},
    };
    // Frames are validated before the enabled setting is looked at, so a bad frame is refused even
    // while navigation is switched off.
    for (const bool enabled : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.args) + (enabled ? " enabled" : " disabled"));
            CadApp app = app_with_view();
            app.spacemouse.settings.enabled = enabled;
            EXPECT_EQ(error_of(app.run("ui.spacemouse.navigate", json::parse(c.args))),
                      c.error);
            EXPECT_EQ(view_of(app), (View{{0.0, 0.0}, 10.0}));
        }
    }
}

TEST(SpaceMouseNavigate, DisabledLeavesTheViewAndAnswersNull) {
    CadApp app = app_with_view();
    app.spacemouse.settings.enabled = false;
    // This frame is within the limits, so the null answer comes from the disabled setting alone.
    // The nested braces become a JSON object because each inner pair starts with a string, while
    // {0.1, 0.1} becomes an array.
    const RunResult r = app.run("ui.spacemouse.navigate", {{"pan", {0.1, 0.1}}, {"zoom", 2}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->get().is_null());
    EXPECT_EQ(view_of(app), (View{{0.0, 0.0}, 10.0}));
}

TEST(SpaceMouseNavigate, ClampsTheHeightAndNeedsADrawing) {
    // Halving 1.5e-9 would give 7.5e-10, which is below the smallest height, so the result is
    // exactly 1e-9.
    CadApp app = app_with_view({{3.0, 4.0}, 1.5e-9});
    const RunResult r = app.run("ui.spacemouse.navigate", {{"pan", {0, 0}}, {"zoom", 2}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->get()["height"], 1e-9);
    EXPECT_EQ(view_of(app).height, 1e-9);

    // At the other end, 9e11 / 0.5 would be 1.8e12 and is cut to 1e12.
    CadApp big = app_with_view({{0.0, 0.0}, 9e11});
    ASSERT_TRUE(big.run("ui.spacemouse.navigate", {{"pan", {0, 0}}, {"zoom", 0.5}}));
    EXPECT_EQ(view_of(big).height, 1e12);

    // The frame itself is valid here, so the error can only come from the absent drawing.
    CadApp none = CadApp::make(zendral_engine::Session::empty());
    EXPECT_EQ(error_of(none.run("ui.spacemouse.navigate", {{"pan", {0, 0}}, {"zoom", 1}})),
              "no active document");
}

TEST(SpaceMouseNavigate, AFlatCanvasCountsAsOnePointHigh) {
    CadApp app = app_with_view();
    // Dividing by a height of 0 would give no usable aspect, so 1 stands in for it and the aspect
    // becomes 100 / 1 = 100.
    app.session.canvas_size = {100.0, 0.0};
    const RunResult r = app.run("ui.spacemouse.navigate", {{"pan", {0.1, 0}}, {"zoom", 1}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_DOUBLE_EQ(view_of(app).center.x, -100.0); // 0.1 · 10 · 100
}

TEST(SpaceMouseCommand, AnswersTheStateAndOpensTheDialogForNull) {
    CadApp app = app_with_view();
    const RunResult r = app.run("ui.spacemouse", nullptr);
    ASSERT_TRUE(r) << r.error();
    // A fresh app shows the defaults that the later tests rely on: enabled, pan speed 0.8, zoom
    // speed 1.6 and no reversed zoom. Device and detail are null until something sets them.
    EXPECT_EQ(r->get(), json::parse(R"({"settings": {"enabled": true, "panSpeed": 0.8,
        "zoomSpeed": 1.6, "reverseZoom": false}, "status": "unavailable", "device": null,
        "detail": null})"));
    EXPECT_EQ(app.ui_state.dialog, "spacemouse");

    CadApp other = app_with_view();
    other.spacemouse.status = Status::Connected;
    other.spacemouse.device = "SpaceNavigator";
    // Arguments that are neither null nor an object with settings are not an error; the command
    // just answers with the state.
    const RunResult s = other.run("ui.spacemouse", json::array({1, 2}));
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->get()["status"], "connected");
    EXPECT_EQ(s->get()["device"], "SpaceNavigator");
    EXPECT_FALSE(other.ui_state.dialog); // only null opens it
}

TEST(SpaceMouseCommand, SettingsAreReplacedWholeOrNotAtAll) {
    // Each field differs from its default, so a value wrongly kept from before, or wrongly reset
    // after a refusal, shows up in the comparison.
    const Settings custom{false, 2.0, 0.5, true};
    // A null error means that the settings are accepted. For a refused case, expected is custom,
    // the value held before.
    struct Case {
        const char* settings;
        Settings expected;
        const char* error;
    };
    // An array fills the fields in the order enabled, panSpeed, zoomSpeed, reverseZoom. [false]
    // therefore sets only the first and leaves the rest at their defaults, while a fifth element
    // is refused. The speed limits 0.1 and 3.0 are themselves allowed.
    const Case cases[] = {
        // Missing fields take the defaults, not the values held before.
        {R"({"panSpeed": 3.0})", Settings{true, 3.0, 1.6, false}, nullptr},
        {R"([false])", Settings{false, 0.8, 1.6, false}, nullptr},
        {R"([true, 0.1, 3, true])", Settings{true, 0.1, 3.0, true}, nullptr},
        {R"({"other": 1})", Settings{}, nullptr},
        {R"({"zoomSpeed": 0.05})", custom, "3D mouse sensitivity must be between 0.1 and 3.0"},
        {R"({"panSpeed": 3.0001})", custom, "3D mouse sensitivity must be between 0.1 and 3.0"},
        {R"({"enabled": "yes"})", custom, "invalid type: string \"yes\", expected a boolean"},
        {R"([true, 1, 1, false, 1])", custom,
         "invalid length 5, expected fewer elements in array"},
        {R"("on")", custom, "invalid type: string \"on\", expected struct Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        CadApp app = app_with_view();
        app.spacemouse.settings = custom;
        const RunResult r = app.run("ui.spacemouse", {{"settings", json::parse(c.settings)}});
        if (c.error) {
            EXPECT_EQ(error_of(r), c.error);
        } else {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->get()["settings"], to_json(c.expected));
        }
        // This is checked after success and failure alike, since a refused command must leave no
        // field changed.
        EXPECT_EQ(app.spacemouse.settings, c.expected);

        // The loader itself behaves the same.
        State state;
        // Starts from the same custom values as the command did, so both paths have to end in the
        // same settings.
        state.settings = custom;
        const auto loaded = state.load_settings(json::parse(c.settings));
        EXPECT_EQ(static_cast<bool>(loaded), c.error == nullptr);
        EXPECT_EQ(state.settings, c.expected);
    }
}

TEST(SpaceMouseCommand, CalibrationNeedsAConnectedDevice) {
    // These are the states in which calibration is refused; the request flag must then stay down
    // as well.
    for (const Status status : {Status::Unavailable, Status::Searching, Status::OpenFailed,
                                Status::Disconnected, Status::Error}) {
        SCOPED_TRACE(std::string(status_name(status)));
        CadApp app = app_with_view();
        app.spacemouse.status = status;
        EXPECT_EQ(error_of(app.run("ui.spacemouse.calibrate", nullptr)),
                  "Connect a 3D mouse before calibrating");
        EXPECT_FALSE(app.spacemouse.calibration_requested);
    }
    // A device that is already calibrating counts as connected, so a repeated request is accepted.
    // The arguments are ignored, and the command's visible effect is the raised flag.
    for (const Status status : {Status::Calibrating, Status::Connected}) {
        CadApp app = app_with_view();
        app.spacemouse.status = status;
        const RunResult r = app.run("ui.spacemouse.calibrate", json{{"ignored", 1}});
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->get().is_null());
        EXPECT_TRUE(app.spacemouse.calibration_requested);
    }
}

TEST(SpaceMouseCommand, StatusTextsAndOtherIdsAreLeftAlone) {
    EXPECT_EQ(status_text(Status::Searching), "No supported 3D mouse found");
    EXPECT_EQ(status_text(Status::OpenFailed),
              "3D mouse busy, possibly 3DxWare or missing device permissions");
    CadApp app = app_with_view();
    // Sharing the prefix is not enough: route answers false both for an unknown name after the dot
    // and for a longer word, and leaves them unhandled.
    EXPECT_FALSE(route(app, "ui.spacemouse.other", nullptr));
    EXPECT_FALSE(route(app, "ui.spacemousex", nullptr));
}

// The dialog shows each speed beside its slider's track, where the grab,
// wherever the value puts it, never covers the figures.
TEST(SpaceMouseDialog, EachSpeedIsShownBesideItsSlider) {
    test::DialogRig rig;
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    // The two speeds differ so that each text search below can match only its own row. 1.5 is
    // expected as "1.50", because the dialog shows two decimals.
    app.spacemouse.settings.panSpeed = 1.25;
    app.spacemouse.settings.zoomSpeed = 1.5;
    app.ui_state.dialog = "spacemouse";
    // ImGui lays out a window partly from sizes measured in the frame before, so a few frames pass
    // before the positions are read.
    rig.frames(app, 3);
    for (const auto& [label, value] :
         {std::pair{"Pan sensitivity", "1.25"}, std::pair{"Zoom sensitivity", "1.50"}}) {
        const auto slider = rig.widget(label, "slider");
        const auto shown = rig.widget(value, "text");
        ASSERT_TRUE(slider) << label;
        ASSERT_TRUE(shown) << label;
        // A rect holds left, top, width and height. The figures must start at or beyond the
        // slider's right edge, and their top must lie above the slider's bottom edge.
        EXPECT_GE(shown->rect[0], slider->rect[0] + slider->rect[2]) << label;
        EXPECT_LT(shown->rect[1], slider->rect[1] + slider->rect[3])
            << label << ": on the slider's row";
    }
}

TEST(SpaceMousePrefs, TheStoredSettingsGoThroughTheLoader) {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.load_prefs(R"({"spacemouse":[false,2.5],"theme":"light"})");
    // The array form works in stored preferences too: false and 2.5 fill the first two fields, and
    // the others take the defaults 1.6 and false.
    EXPECT_EQ(app.spacemouse.settings, (Settings{false, 2.5, 1.6, false}));
    const std::string text = app.prefs_json();
    // Saving uses the object form whatever form was loaded, with the keys in alphabetical order,
    // so reverseZoom comes before zoomSpeed.
    EXPECT_NE(text.find(R"("spacemouse":{"enabled":false,"panSpeed":2.5,"reverseZoom":false,)"
                        R"("zoomSpeed":1.6})"),
              std::string::npos)
        << text;
    // Loading the saved text into a fresh app must give equal settings, which shows that the array
    // read above and the object written here mean the same.
    CadApp back = CadApp::make(zendral_engine::Session::empty());
    back.load_prefs(text);
    EXPECT_EQ(back.spacemouse.settings, app.spacemouse.settings);
    // A refused value keeps what was there.
    back.load_prefs(R"({"spacemouse":{"panSpeed":0.05}})");
    // 0.05 is under the lower limit of 0.1, so the loader refuses it and the pan speed stays at
    // 2.5.
    EXPECT_EQ(back.spacemouse.settings, app.spacemouse.settings);
}

} // namespace
} // namespace zendral_ui::spacemouse
