// The user profile of the application object, the theme cells the frame logic
// writes, and the GPU fault record with the notice it leads to.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../env_var.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using zendral_engine::Session;

// The guard lives only while make runs, which is when the variable is read. A value set in the
// environment of the test run thus can't switch systemCursor on.
CadApp fresh() {
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    return CadApp::make(Session::empty());
}

TEST(Profile, DefaultsAndARoundTrip) {
    CadApp app = fresh();
    {
        // The system variables are checked by number and by one sample, then removed, so that the
        // remaining members can be compared as exact text. The number has to be changed whenever a
        // variable joins or leaves the profile.
        nlohmann::json defaults = nlohmann::json::parse(app.profile_json());
        EXPECT_EQ(defaults.at("sysvars").size(), 38u);
        EXPECT_EQ(defaults.at("sysvars").at("OSMODE"), 4133);
        defaults.erase("sysvars");
        EXPECT_EQ(defaults.dump(),
                  R"({"modelBackground":null,"paperBackground":null,"selectionColor":null,)"
                  R"("snapMarkerSize":11.0,"systemCursor":false,)"
                  R"("timeSensitiveRightClick":true,"version":1})");
    }

    app.ui_state.systemCursor = true;
    app.model_background_color = Color32{0xff, 0x00, 0x7f, 255};
    app.selection_color = Color32{1, 2, 3, 255};
    app.snap_marker_size = 17.5f;
    app.time_sensitive_right_click = false;
    // The system variables are set by loading a profile that holds nothing else, which must leave
    // the members assigned above alone.
    app.load_profile(R"({"sysvars":{"OSMODE":4133,"PICKBOX":5}})");
    const std::string text = app.profile_json();
    // Colours are written as six hex digits without the alpha: 0xff, 0x00, 0x7f gives #ff007f.
    EXPECT_NE(text.find(R"("modelBackground":"#ff007f")"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(text).at("sysvars").at("PICKBOX"), 5.0) << text;

    CadApp back = fresh();
    back.load_profile(text);
    EXPECT_TRUE(back.ui_state.systemCursor);
    EXPECT_EQ(back.model_background_color, app.model_background_color);
    EXPECT_EQ(back.paper_background_color, std::nullopt);
    EXPECT_EQ(back.selection_color, app.selection_color);
    EXPECT_EQ(back.snap_marker_size, 17.5f);
    EXPECT_FALSE(back.time_sensitive_right_click);
    // Writing the loaded profile again must give the same text, which also covers the system
    // variables that are not checked one by one.
    EXPECT_EQ(back.profile_json(), text);
}

TEST(Profile, BadMembersAreSkippedOneByOne) {
    CadApp app = fresh();
    // Both colours are set beforehand so that a skipped member, which keeps its colour, can be
    // told from null, which clears it.
    app.selection_color = Color32{9, 9, 9, 255};
    app.paper_background_color = Color32{7, 7, 7, 255};
    // "##A0b1C2" is usable, as repeated hash signs and mixed case are accepted. "#12345" is one
    // digit short, 4 is below the smallest marker size, "no" is not a boolean and the system
    // variables are not an object.
    app.load_profile(R"({"modelBackground":"##A0b1C2","paperBackground":null,)"
                     R"("selectionColor":"#12345","snapMarkerSize":4,)"
                     R"("timeSensitiveRightClick":"no","sysvars":[1]})");
    EXPECT_EQ(app.model_background_color, (Color32{0xa0, 0xb1, 0xc2, 255}));
    EXPECT_EQ(app.paper_background_color, std::nullopt); // null clears
    EXPECT_EQ(app.selection_color, (Color32{9, 9, 9, 255}));
    EXPECT_EQ(app.snap_marker_size, 11.0f);
    EXPECT_TRUE(app.time_sensitive_right_click);

    struct Size {
        const char* json;
        float expected;
    };
    // The range is 5 to 31 with both ends included. A size outside it is dropped, not moved to the
    // nearest end: 31.5 leaves 11, not 31. 1e400 is too large for a double and leaves the default
    // too.
    for (const Size& c : {Size{"31", 31.0f}, Size{"5", 5.0f}, Size{"31.5", 11.0f},
                          Size{"4.99", 11.0f}, Size{"\"12\"", 11.0f}, Size{"1e400", 11.0f}}) {
        CadApp a = fresh();
        a.load_profile(std::string(R"({"snapMarkerSize":)") + c.json + "}");
        EXPECT_EQ(a.snap_marker_size, c.expected) << c.json;
    }
}

TEST(Profile, StoredFalseKeepsASystemCursorTheEnvironmentAskedFor) {
    // Unlike in fresh(), the variable is set while make runs, and it stays set during the load.
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", "1");
    CadApp app = CadApp::make(Session::empty());
    ASSERT_TRUE(app.ui_state.systemCursor);
    app.load_profile(R"({"systemCursor":false})");
    EXPECT_TRUE(app.ui_state.systemCursor);
}

TEST(Profile, TextsThatAreNoObjectOrTooLongChangeNothing) {
    // Valid JSON filled up with spaces to exactly 65536 bytes, the longest text that is accepted.
    // One more space changes only the length, so a refusal can have no other cause.
    const std::string padded = [] {
        std::string t = R"({"snapMarkerSize":20})";
        return t + std::string(65536 - t.size(), ' ');
    }();
    ASSERT_EQ(padded.size(), 65536u);
    struct Case {
        std::string text;
        float expected;
    };
    const std::vector<Case> cases = {
        {"", 11.0f},           {"{broken", 11.0f},
        {"[1,2]", 11.0f},      {"\"text\"", 11.0f},
        {"null", 11.0f},       {padded, 20.0f},
        {padded + " ", 11.0f}, {R"({"snapMarkerSize":20})", 20.0f},
    };
    for (const Case& c : cases) {
        CadApp app = fresh();
        const std::string before = app.profile_json();
        app.load_profile(c.text);
        EXPECT_EQ(app.snap_marker_size, c.expected) << c.text.substr(0, 40) << " " << c.text.size();
        // A text that is refused must leave the whole profile as it was, not just the marker size.
        if (c.expected == 11.0f) {
            EXPECT_EQ(app.profile_json(), before);
        }
    }
}

TEST(Logic, WritesTheThemeCellsEveryFrame) {
    CadApp app = fresh();
    app.ui_state.theme = ThemePref::Light;
    app.paper_background_color = Color32{250, 240, 230, 255};
    app.snap_marker_size = 15.0f;
    Frame frame;
    // The theme cells are globals shared by the process, and logic() copies the application's
    // values into them.
    app.logic(frame);
    EXPECT_EQ(theme::ACTIVE, theme::Theme::Light);
    EXPECT_EQ(theme::CANVAS, app.canvas_settings());
    EXPECT_EQ(theme::Tokens::get().paper_bg, (Color32{250, 240, 230, 255}));
    // The applied theme is kept as a number, 1 for light and 0 for dark.
    EXPECT_EQ(app.applied_theme, 1);

    // Cells changed behind the application's back are put right next frame;
    // following the system on a desktop that does not say gives dark.
    theme::CANVAS = theme::Canvas{};
    app.ui_state.theme = ThemePref::System;
    Frame next;
    app.logic(next);
    EXPECT_EQ(theme::CANVAS.snap_marker_size, 15.0f);
    EXPECT_EQ(theme::ACTIVE, theme::Theme::Dark);
    EXPECT_EQ(app.applied_theme, 0);
    EXPECT_TRUE(app.applied_follow_system);

    // The same preference now gives light, because this frame reports a light system.
    Frame light;
    light.system_light = true;
    app.logic(light);
    EXPECT_EQ(theme::ACTIVE, theme::Theme::Light);
    // Put back by hand, or later tests in this process would start with a marker size of 15.
    theme::CANVAS = theme::Canvas{};
}

TEST(GpuFaults, EachNewErrorOrTheLossGivesOneReport) {
    gpu::GpuFaults faults;
    EXPECT_EQ(faults.take(), std::nullopt);
    faults.error("first");
    faults.error("second");
    // Two errors before a take merge into one report with the newest text and the total count.
    // Taking it clears what is pending but not the count.
    EXPECT_EQ(faults.take(), (gpu::FaultReport{"second", 2, false}));
    EXPECT_EQ(faults.take(), std::nullopt);

    // A device dropped on purpose is no fault and gives no report. A real loss does, with its own
    // text, and the count stays 2 because a loss is not counted as an error.
    faults.device_lost(gpu::LossReason::Destroyed, "dropped on purpose");
    EXPECT_EQ(faults.take(), std::nullopt);
    faults.device_lost(gpu::LossReason::Other, "device reset");
    EXPECT_EQ(faults.take(), (gpu::FaultReport{"device reset", 2, true}));
    EXPECT_EQ(faults.take(), std::nullopt);
}

TEST(GpuFaults, ErrorsFromOtherThreadsAreAllCounted) {
    gpu::GpuFaults faults;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 250 errors each must add up to 1000. Increments that overwrite
            // each other would give less.
            for (int i = 0; i < 250; ++i) faults.error("flood");
        });
    // Joined before the take, so that the report sees the errors of all the threads.
    for (auto& t : threads) t.join();
    const auto report = faults.take();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->count, 1000u);
}

TEST(GpuFaults, TheTickOpensTheNoticeOnlyForSomethingNew) {
    CadApp app = fresh();
    Frame quiet;
    app.gpu_fault_tick(quiet);
    EXPECT_FALSE(app.gpu_notice);
    EXPECT_FALSE(quiet.repaint_after);

    app.gpu_faults->error("out of memory");
    Frame frame;
    app.gpu_fault_tick(frame);
    ASSERT_TRUE(app.gpu_notice);
    EXPECT_EQ(*app.gpu_notice, (GpuNotice{"out of memory", 1, false, 0}));
    // A delay of zero asks for the next frame at once, so the notice shows without waiting for
    // input.
    EXPECT_EQ(frame.repaint_after, 0.0);

    // Dismissed, it stays away until a new fault.
    app.gpu_notice.reset();
    Frame again;
    app.gpu_fault_tick(again);
    EXPECT_FALSE(app.gpu_notice);
    app.gpu_faults->device_lost(gpu::LossReason::Other, "lost");
    // The loss opens the notice again although the earlier error was already reported and
    // dismissed.
    app.gpu_fault_tick(again);
    ASSERT_TRUE(app.gpu_notice);
    EXPECT_TRUE(app.gpu_notice->lost);
}

TEST(GpuFaults, NoticeTexts) {
    // The number of errors is named only when it is above one. Once the device is lost the count
    // is left out, and the text says that a restart is needed.
    EXPECT_EQ(autosave::notice_fault_text(GpuNotice{"m", 1, false, 0}),
              "The graphics driver reported an error. Vantor CAD kept running, but the drawing "
              "may not display correctly.");
    EXPECT_EQ(autosave::notice_fault_text(GpuNotice{"m", 3, false, 0}),
              "The graphics driver reported an error (3 times). Vantor CAD kept running, but the "
              "drawing may not display correctly.");
    EXPECT_EQ(autosave::notice_fault_text(GpuNotice{"m", 3, true, 0}),
              "The graphics device stopped working (a driver reset or a GPU that stopped "
              "responding). Vantor CAD can't draw again until it restarts.");
    // None, one and several drawings each have their own wording, and only the last names a
    // number.
    EXPECT_EQ(autosave::notice_saved_text(0), "Nothing needed autosaving.");
    EXPECT_EQ(autosave::notice_saved_text(1),
              "A recovery copy of the open drawing with unsaved changes was autosaved.");
    EXPECT_EQ(autosave::notice_saved_text(12),
              "Recovery copies of 12 drawings with unsaved changes were autosaved.");
}

} // namespace
} // namespace zendral_ui
