// The Drawing Units and Drafting Settings dialogs drawn by the dialog host in
// a toolkit context without a window: what they show, and what reaches the
// drawing and the session when a control changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "../dialog_rig.hpp"
#include "dialogs/dialogs.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::dialogs {
namespace units_test {

using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::HVal;

struct UnitsDialog : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());

    void open_drawing(Drawing d) { app.session.open_drawing(std::move(d), "u.dxf", std::nullopt); }
    // Looks up the current document on each call, so a check after a click reads what the drawing
    // holds by then. A drawing must be open, because the index is used directly.
    const zendral_model::Header& header() const {
        return app.session.docs[app.session.current].drawing->header;
    }
    void open() {
        app.ui_state.dialog = "units";
        rig.frames(app, 2);
        ASSERT_TRUE(rig.widget("OK"));
    }
};

TEST_F(UnitsDialog, AHeaderWithoutTheVariablesShowsTheDefaultsAndOkWritesThem) {
    open_drawing(Drawing::bare());
    // The variable must be absent at the start, or the values found after OK could have been there
    // already. The fallback -1 in the checks below matches none of the expected codes, so a
    // variable that was not written fails.
    ASSERT_EQ(header().get("LUNITS"), nullptr);
    open();
    // Decimal with four places, degrees without decimals.
    EXPECT_TRUE(rig.widget("1.5000,2.0039,0.0000", "text"));
    EXPECT_TRUE(rig.widget("45", "text"));
    rig.click(app, "OK");
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_EQ(header().i64("LUNITS", -1), 2);
    EXPECT_EQ(header().i64("LUPREC", -1), 4);
    EXPECT_EQ(header().i64("AUNITS", -1), 0);
    EXPECT_EQ(header().i64("AUPREC", -1), 0);
    EXPECT_EQ(header().i64("INSUNITS", -1), 1);
}

TEST_F(UnitsDialog, ChangingTheTypeRelabelsThePrecisionsAndTheSampleInTheSameFrame) {
    open_drawing(Drawing::bare());
    open();
    // Precision 4 now means 1/2^4 = 1/16 inch. 2.0039 is about 32.06 sixteenths, which rounds to
    // 32, so the sample shows a plain 2\".
    rig.choose(app, "units_lunits", "Architectural");
    // Feet and inches, to the nearest sixteenth at the precision kept (4).
    EXPECT_TRUE(rig.widget("0'-1 1/2\",0'-2\",0'-0\"", "text"));
    rig.click(app, "units_luprec");
    EXPECT_TRUE(rig.widget("0'-1 1/2\"", "item"));
    EXPECT_FALSE(rig.widget("1.5000", "item"));
    // The second entry, precision 1: halves of an inch.
    const auto items = rig.labels("item");
    // One entry for each precision from 0 to 8.
    ASSERT_EQ(items.size(), 9u);
    const auto second = control::widgets();
    for (const control::Widget& w : second) {
        // Looking for the label alone is ambiguous: 1 1/2 inches reads the same at each precision
        // from halves down, as fractions are reduced. Precision 0 has whole inches and cannot show
        // it, so the first match is precision 1. The click goes to that item's own rectangle, and
        // the loop stops before it reaches the others.
        if (w.role == std::string_view("item") && w.label == "0'-1 1/2\"") {
            rig.click_at(app, ImVec2(w.rect[0] + 20, w.rect[1] + w.rect[3] / 2));
            break;
        }
    }
    rig.choose(app, "units_aunits", "Radians");
    rig.choose(app, "units_insunits", "Millimeters");
    rig.click(app, "OK");
    // The header stores codes, not texts: Architectural is 4, Radians is 3 and Millimeters is 4 in
    // its own list.
    EXPECT_EQ(header().i64("LUNITS", -1), 4);
    EXPECT_EQ(header().i64("LUPREC", -1), 1);
    EXPECT_EQ(header().i64("AUNITS", -1), 3);
    EXPECT_EQ(header().i64("INSUNITS", -1), 4);
    // OK changes several variables but must leave a single undo entry, so one undo takes back the
    // whole dialog.
    EXPECT_EQ(app.session.docs[app.session.current].undo.size(), 1u);
}

// The edit shows in the sample straight away but must stay out of the header until OK. Reopening
// then shows decimals again, which proves that the abandoned choice was dropped and not merely
// left unsaved.
TEST_F(UnitsDialog, CancelLeavesTheHeaderAndTheNextOpeningReadsItAgain) {
    open_drawing(Drawing::bare());
    open();
    rig.choose(app, "units_lunits", "Scientific");
    EXPECT_TRUE(rig.widget("1.5000E0,2.0039E0,0.0000E0", "text"));
    rig.click(app, "Cancel");
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_EQ(header().get("LUNITS"), nullptr);
    open();
    EXPECT_TRUE(rig.widget("1.5000,2.0039,0.0000", "text"));
}

TEST_F(UnitsDialog, ClosingByAnotherRouteAlsoForgetsTheEdits) {
    open_drawing(Drawing::bare());
    open();
    rig.choose(app, "units_lunits", "Scientific");
    ASSERT_TRUE(app.run("ui.dialog.close", nullptr));
    // Closing by command bypasses the Cancel button. This frame without a dialog lets the edits be
    // forgotten before the window opens again.
    rig.frame(app);
    open();
    EXPECT_TRUE(rig.widget("1.5000,2.0039,0.0000", "text"));
}

TEST_F(UnitsDialog, ACodeOutsideTheListIsSentUnchangedAndTheCommandClampsIt) {
    Drawing d = Drawing::bare();
    // 6 lies just past the last linear unit code, 5, so no entry of the list stands for it.
    d.header.set("LUNITS", HVal{HVal::Int{6}});
    open_drawing(std::move(d));
    open();
    rig.click(app, "OK");
    const std::int64_t stored = header().i64("LUNITS", -1);
    // Any code from 1 to 5 passes, so the test does not fix which one is chosen. The fallback -1
    // would fail, so the variable must also still exist.
    EXPECT_GE(stored, 1);
    EXPECT_LE(stored, 5);
}

TEST_F(UnitsDialog, OkWithoutADrawingEchoesTheRefusal) {
    open();
    const std::size_t before = app.session.history.size();
    rig.click(app, "OK");
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_GT(app.session.history.size(), before);
}

// No drawing is opened here: these controls edit the session's settings and have to work without
// one.
struct DraftingDialog : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());
    void open() {
        app.ui_state.dialog = "dsettings";
        rig.frames(app, 2);
        ASSERT_TRUE(rig.widget("Ortho (F8)"));
    }
};

TEST_F(DraftingDialog, CheckBoxesAndRadiosEditTheSessionSettings) {
    open();
    const auto& s = app.session.settings;
    struct Case {
        // Reads one flag or bit from the settings, so a case does not depend on what the other
        // cases changed.
        const char* control;
        std::function<bool(const zendral_engine::Settings&)> holds;
    };
    const Case cases[] = {
        {"Snap On (F9)", [](const auto& st) { return st.snapmode; }},
        {"Isometric snap", [](const auto& st) { return st.isodraft; }},
        {"PolarSnap", [](const auto& st) { return st.polarsnap; }},
        {"Ortho (F8)", [](const auto& st) { return st.orthomode; }},
        {"Cartesian (x, y)", [](const auto& st) { return st.dynpiCartesian; }},
        {"Track using all polar angle settings", [](const auto& st) { return (st.polarFlags & 2) != 0; }},
        {"Relative to last segment", [](const auto& st) { return (st.polarFlags & 1) != 0; }},
        {"Parallel", [](const auto& st) { return (st.osmode & 8192) != 0; }},
    };
    for (const Case& c : cases) {
        // Each setting must be off before its click, otherwise the check after it would pass
        // without the control doing anything. The cases share one session, and s is a reference,
        // so it shows each change at once.
        ASSERT_FALSE(c.holds(s)) << c.control;
        rig.click(app, c.control);
        EXPECT_TRUE(c.holds(s)) << c.control;
    }
    EXPECT_EQ(app.ui_state.dialog, "dsettings");
}

// Switching object snap off sets the bit 0x4000 beside the mode bits and leaves those alone. That
// is how a second click brings back exactly the former value, and why the Endpoint box still shows
// its own bit (1) while snapping is off.
TEST_F(DraftingDialog, ObjectSnapOffKeepsTheModes) {
    open();
    auto& s = app.session.settings;
    const std::uint32_t modes = s.osmode;
    rig.click(app, "Object Snap On (F3)");
    EXPECT_EQ(s.osmode, modes | 0x4000u);
    ASSERT_TRUE(rig.widget("Endpoint"));
    EXPECT_EQ(rig.widget("Endpoint")->selected, (modes & 1) != 0);
    rig.click(app, "Object Snap On (F3)");
    EXPECT_EQ(s.osmode, modes);
}

// The two rows hang on different switches: the polar distance follows polarsnap, the Relative
// radio follows dynmode.
TEST_F(DraftingDialog, InertRowsFollowTheirSwitch) {
    open();
    app.session.settings.dynmode = false;
    // The setting was changed behind the dialog's back, so a frame must be drawn before the
    // widgets show it.
    rig.frame(app);
    EXPECT_FALSE(rig.widget("polardist")->enabled);
    EXPECT_FALSE(rig.widget("Relative", "radio")->enabled);
    // A click on a disabled control must leave the setting as it was.
    rig.click(app, "Relative", "radio");
    EXPECT_FALSE(app.session.settings.dynpiAbsolute);
    app.session.settings.polarsnap = true;
    rig.frame(app);
    EXPECT_TRUE(rig.widget("polardist")->enabled);
}

TEST_F(DraftingDialog, IncrementAngleStoresTheChoiceAndShowsIt) {
    open();
    rig.choose(app, "polarang", "22.5");
    // The list shows degrees and the setting holds radians: 22.5 degrees is stored as about
    // 0.3927. To mark the current entry the dialog has to match that value back to its item.
    EXPECT_DOUBLE_EQ(app.session.settings.polarang, 22.5 * 0.017453292519943295);
    rig.click(app, "polarang");
    EXPECT_EQ(rig.widget("22.5", "item")->selected, true);
    EXPECT_EQ(rig.widget("90", "item")->selected, false);
    rig.click(app, "30");
    rig.click(app, "polarang");
    EXPECT_EQ(rig.widget("30", "item")->selected, true);
}

TEST_F(DraftingDialog, AdditionalAnglesApplyAsSoonAsTheyParse) {
    open();
    auto& s = app.session.settings;
    rig.click(app, "Additional angles");
    // Bit 4 of polarFlags switches the additional angles on; the angles themselves are kept in a
    // separate list.
    EXPECT_EQ(s.polarFlags & 4u, 4u);
    rig.type(app, "polaraddang", "15;45");
    ASSERT_EQ(s.polaraddang.size(), 2u);
    // Typed in degrees, stored in radians: 15 becomes pi/12 and 45 becomes pi/4.
    EXPECT_NEAR(s.polaraddang[0], std::numbers::pi / 12, 1e-12);
    EXPECT_NEAR(s.polaraddang[1], std::numbers::pi / 4, 1e-12);
    // Eleven angles, or a word, do not parse: the list stays.
    rig.type(app, "polaraddang", "1;2;3;4;5;6;7;8;9;10;11");
    EXPECT_EQ(s.polaraddang.size(), 2u);
    // The text counts as a whole. Keeping the valid 15 and dropping the word would leave one
    // angle, not two.
    rig.type(app, "polaraddang", "15;x");
    EXPECT_EQ(s.polaraddang.size(), 2u);
}

TEST_F(DraftingDialog, MovingASpacingRunsSetvarOnTheDrawing) {
    app.session.open_drawing(Drawing::bare(), "d.dxf", std::nullopt);
    open();
    const auto w = rig.widget("snap_x");
    ASSERT_TRUE(w);
    ImGuiIO& io = ImGui::GetIO();
    // The rectangle holds x, y, width and height, so this is the middle of the control.
    io.MousePos = ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
    // Hovering, pressing, dragging and releasing each get a frame of their own, because the
    // toolkit detects clicks and drags from the change in input between frames.
    rig.frame(app);
    io.MouseDown[0] = true;
    rig.frame(app);
    io.MousePos.x += 40;
    rig.frame(app);
    io.MouseDown[0] = false;
    rig.frame(app);
    const auto after = app.session.drafting_settings();
    // The check asks only for an increase, because the step per pixel belongs to the control. Snap
    // y and grid x must stay at 0.5: moving one spacing does not carry the others along.
    EXPECT_GT(after.snapunit.x, 0.5);
    EXPECT_DOUBLE_EQ(after.snapunit.y, 0.5);
    EXPECT_DOUBLE_EQ(after.gridunit.x, 0.5);
}

} // namespace units_test
} // namespace zendral_ui::dialogs
