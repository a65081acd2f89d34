// The Constraint Settings window: the boxes and fields show the drawing's
// settings, each edit gives one `constraintsettings` request with the one key
// that changed, the kind list rebuilt in its fixed order, number fields that
// send only finite numbers, and the window without a drawing.
#include "parametric/constraint_settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/managers/manager_fields.hpp"

namespace zendral_ui::managers {
namespace csettings_test {

using nlohmann::json;
using test::Toolkit;
using zendral_engine::Session;
using zendral_model::ParametricSettings;

// Draws the settings window in a test toolkit and compares the requests it returns with the edits
// made. The content callback calls constraint_settings in each drawn frame and keeps the arguments
// of any request in `sent`, without running it, so an edit made here leaves the drawing's settings
// as they were. Tests change the settings through settings(), draw, click or type, and then
// compare `sent`. Two tests check the helpers behind the kind list and the number fields from
// tables. The last test calls csettings_dialog instead, so edits reach the engine and its undo
// list.
struct Window {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    bool open = true;
    std::vector<json> sent; // the argument of each request, in order

    explicit Window(bool with_drawing = true) {
        if (with_drawing) app.session.new_drawing(false);
        // The callback holds `this`, so a Window has to stay where it was built; a copied or moved
        // one would still draw into the old object.
        toolkit.content = [this] {
            if (auto r = constraint_settings(app.session, open)) {
                EXPECT_EQ(r->command, "constraintsettings");
                sent.push_back(r->args.get());
            }
        };
    }
    // Needs an open drawing, since doc_mut() is dereferenced unchecked. touch() runs before the
    // caller writes through the reference, so finish the writes before drawing the next frame.
    ParametricSettings& settings() {
        app.session.touch();
        return (*app.session.doc_mut())->parametric.settings;
    }
    // Whether the box of that label is ticked in the frame drawn now.
    bool ticked(std::string_view label) {
        // Draws first, so a setting changed just before the call is already in the box that is
        // read.
        toolkit.frame();
        const auto w = toolkit.widget(label);
        EXPECT_TRUE(w) << label;
        // A label that is not found reads as unticked, but the expectation above has failed by
        // then, so a misspelt label cannot pass as an unticked box.
        return w && w->selected.value_or(false);
    }
    // A window that appears fits itself to its contents in its first frames
    // and takes no clicks meanwhile.
    void click(std::string_view label) {
        toolkit.frames(2);
        toolkit.click(label);
    }
    void type_into(std::string_view field, std::string_view text) {
        toolkit.frames(2);
        // Selecting everything first makes the typed text replace the shown number instead of
        // joining it.
        toolkit.select_all_and_type(field, text);
        toolkit.press_enter();
    }
};

TEST(CsettingsKinds, TickedIgnoresCaseAndTogglingRebuildsTheFixedOrder) {
    EXPECT_TRUE(has_kind({"parallel"}, "Parallel"));
    // The whole name has to match; a kind that merely begins with the right letters does not
    // count.
    EXPECT_FALSE(has_kind({"Parallels"}, "Parallel"));
    struct Case {
        std::vector<std::string> types;
        const char* toggled;
        bool ticked;
        std::vector<std::string> sent;
    };
    // The result is built from the fixed list, not by appending. Ticking Vertical on {equal,
    // Smooth, COINCIDENT} gives Coincident, Vertical, Equal: the list's order and spelling, with
    // Smooth dropped because it has no box. Repeated names collapse to one.
    const Case cases[] = {
        {{"Coincident", "Fix"}, "Parallel", true, {"Coincident", "Parallel"}},
        {{"Parallel"}, "Parallel", false, {}},
        {{"equal", "Smooth", "COINCIDENT"}, "Vertical", true, {"Coincident", "Vertical", "Equal"}},
        {{"Tangent", "Tangent"}, "Coincident", true, {"Coincident", "Tangent"}},
        {{}, "Equal", true, {"Equal"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggled_kinds(c.types, c.toggled, c.ticked), c.sent) << c.toggled;
}

TEST(CsettingsNumbers, OnlyFiniteDecimalNumbersAreRead) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The whole text has to be a decimal number: "2x" and "0x10" are refused, not read as 2 and 0.
    // One leading plus is accepted, "+-3" is not, and "1e999" is refused because it overflows a
    // double.
    const Case cases[] = {
        {"2", 2.0},
        {"-0.5", -0.5},
        {"+3", 3.0},
        {"1e-3", 0.001},
        {"33.7", 33.7},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"2x", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"+-3", std::nullopt},
        {"0x10", std::nullopt},
        {"+", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_number(c.text), c.value) << c.text;
    EXPECT_EQ(number_text(0.05), "0.05");
    EXPECT_EQ(number_text(50), "50");
}

TEST(CsettingsWindow, WithoutADrawingItSaysSoAndSendsNothing) {
    Window w(false);
    w.toolkit.frames(2);
    const auto texts = w.toolkit.labels("text");
    EXPECT_EQ(texts, (std::vector<std::string>{"Open a drawing first."}));
    EXPECT_TRUE(w.toolkit.labels("checkbox").empty());
    EXPECT_TRUE(w.sent.empty());
}

TEST(CsettingsWindow, ShowsTheDrawingsSettingsInOrder) {
    Window w;
    ParametricSettings& s = w.settings();
    s.infer = true;
    s.barsVisible = false;
    s.dimsVisible = true;
    // "Fix" has no box and shows nowhere, while the lower-case "parallel" still ticks its box, so
    // exactly two of the nine kinds are ticked below.
    s.autoTypes = {"Coincident", "Fix", "parallel"};
    s.barTransparency = 30;
    w.toolkit.frame();
    EXPECT_EQ(w.toolkit.labels("checkbox"),
              (std::vector<std::string>{"Infer geometric constraints", "Show constraint bars",
                                        "Show dynamic constraints", "Coincident", "Collinear",
                                        "Parallel", "Perpendicular", "Horizontal", "Vertical",
                                        "Tangent", "Concentric", "Equal"}));
    EXPECT_TRUE(w.ticked("Infer geometric constraints"));
    EXPECT_FALSE(w.ticked("Show constraint bars"));
    EXPECT_TRUE(w.ticked("Show dynamic constraints"));
    for (std::string_view kind : kAutoKinds)
        EXPECT_EQ(w.ticked(kind), kind == "Coincident" || kind == "Parallel") << kind;
    EXPECT_EQ(w.toolkit.labels("field"),
              (std::vector<std::string>{"csettings_transp", "csettings_dist", "csettings_angle"}));
    for (const char* shown : {"Geometric", "Constraint bar transparency (%)", "Dimensional",
                              "AutoConstrain", "Constraint types AUTOCONSTRAIN applies",
                              "Distance tolerance", "Angle tolerance (degrees)"}) {
        const auto texts = w.toolkit.labels("text");
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;
    }
    // Three kinds to a row.
    const auto at = [&](std::string_view label) { return w.toolkit.widget(label)->rect; };
    // Coincident and Parallel are first and third, so they share a top edge; Perpendicular is
    // fourth and starts the next row at Coincident's left edge.
    EXPECT_FLOAT_EQ(at("Coincident")[1], at("Parallel")[1]);
    EXPECT_GT(at("Perpendicular")[1], at("Parallel")[1]);
    EXPECT_FLOAT_EQ(at("Coincident")[0], at("Perpendicular")[0]);
    // All the frames drawn above were without input, and showing the settings must not by itself
    // produce a request.
    EXPECT_TRUE(w.sent.empty());
}

TEST(CsettingsWindow, EachBoxSendsItsOneKey) {
    struct Case {
        const char* box;
        json sent;
    };
    // The first three rows rely on a new drawing's defaults: infer off, both kinds of display on.
    // Unticking Coincident sends an empty array because "Fix" is dropped in the rebuild as well.
    const std::vector<Case> cases = {
        {"Infer geometric constraints", {{"infer", true}}},
        {"Show constraint bars", {{"barsVisible", false}}},
        {"Show dynamic constraints", {{"dimsVisible", false}}},
        {"Parallel", {{"autoTypes", {"Coincident", "Parallel"}}}},
        {"Coincident", {{"autoTypes", json::array()}}},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps `sent` to the requests of one click.
        Window w;
        w.settings().autoTypes = {"Coincident", "Fix"};
        w.click(c.box);
        EXPECT_EQ(w.sent, (std::vector<json>{c.sent})) << c.box;
    }
}

TEST(CsettingsWindow, NumberFieldsSendFiniteNumbersOnly) {
    struct Case {
        const char* field;
        const char* typed;
        std::vector<json> sent;
    };
    // 90 and 120 go out as typed: the window does not clamp, the command does, as the live test
    // shows. The last row types the default transparency, so there is no change to send.
    const std::vector<Case> cases = {
        {"csettings_angle", "2", {{{"angleTolerance", 2.0}}}},
        {"csettings_angle", "90", {{{"angleTolerance", 90.0}}}},
        {"csettings_angle", "abc", {}},
        {"csettings_dist", "0.25", {{{"distanceTolerance", 0.25}}}},
        {"csettings_transp", "120", {{{"barTransparency", 120.0}}}},
        {"csettings_transp", "50", {}}, // unchanged
    };
    for (const Case& c : cases) {
        Window w;
        w.type_into(c.field, c.typed);
        EXPECT_EQ(w.sent, c.sent) << c.field << " " << c.typed;
    }
}

// Through the manager dispatch, the engine's own command stores each edit,
// clamped, and the window shows the stored value from the next frame on.
TEST(CsettingsLive, EditsAreStoredClampedAndShown) {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    Toolkit toolkit;
    bool open = true;
    toolkit.content = [&] { csettings_dialog(app, open); };
    // Returns a copy read afresh at each call, so every expectation sees what is stored at that
    // moment.
    const auto settings = [&] {
        return app.session.docs[app.session.current].drawing->parametric.settings;
    };
    const auto& undo = app.session.docs[app.session.current].undo;

    toolkit.frames(2);
    // Counted after the opening frames, so the tests compare differences and do not depend on what
    // a new drawing leaves in the undo list.
    const std::size_t steps = undo.size();
    toolkit.click("Infer geometric constraints");
    EXPECT_TRUE(settings().infer);
    EXPECT_EQ(undo.size(), steps + 1);
    toolkit.frame();
    EXPECT_EQ(toolkit.widget("Infer geometric constraints")->selected, true);

    toolkit.select_all_and_type("csettings_transp", "120");
    toolkit.press_enter();
    // 120 is stored as 90, the upper limit for transparency; the angle of 90 below likewise
    // becomes 45.
    EXPECT_EQ(settings().barTransparency, 90);
    toolkit.select_all_and_type("csettings_angle", "90");
    toolkit.press_enter();
    EXPECT_EQ(settings().angleTolerance, 45.0);
    toolkit.select_all_and_type("csettings_transp", "");
    // Taken after the field is emptied and before Enter, so the comparison covers the commit
    // alone.
    const std::size_t before = undo.size();
    toolkit.press_enter(); // an emptied field commits nothing
    EXPECT_EQ(undo.size(), before);
    EXPECT_EQ(settings().barTransparency, 90);
}

} // namespace csettings_test
} // namespace zendral_ui::managers
