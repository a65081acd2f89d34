// The Page Setup Manager and the Plot window drawn in a toolkit context
// without a display: which rows they show, the one `pagesetup` request an
// edit gives, the layout chosen at opening, and the plot window's buttons.
#include "plot/plot_dialog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <imgui.h>

#include "../palette_rig.hpp"
#include "plot/plot_params.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {
namespace plot_dialog_test {

using nlohmann::json;
using test::Toolkit;
using zendral_engine::Session;

// Draws one of the two windows directly, without the dialog host. Requests are collected and never
// run, so the drawing keeps its settings after an edit.
struct Window {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    // Handed to the window, which clears it to close itself. The rig goes on drawing either way,
    // so a test checks this flag and sets it again to reopen.
    bool open = true;
    std::vector<json> sent; // the argument of each `pagesetup` request
    bool plot = false;      // the Plot window, else the Page Setup Manager

    explicit Window(bool is_plot, bool with_drawing = true) : plot(is_plot) {
        if (with_drawing) app.session.new_drawing(true);
        // The callback holds a pointer to this object, so a Window must not be copied or moved
        // once it is built.
        toolkit.content = [this] {
            auto r = plot ? plot_window(app, open) : pagesetup_window(app, open);
            // A frame in which nothing was edited returns no request, so `sent` grows by one entry
            // per edit and not per frame.
            if (r) {
                EXPECT_EQ(r->command, "pagesetup");
                sent.push_back(r->args.get());
            }
        };
    }
    // Needs an open drawing, since the result is used unchecked: do not call it on a Window built
    // with with_drawing false. Each call also touches the session, even if the caller just reads.
    zendral_model::Drawing& drawing() {
        app.session.touch();
        return **app.session.doc_mut();
    }
    bool shows(std::string_view label) {
        return toolkit.widget(label).has_value();
    }
    void click(std::string_view label) {
        // The control is looked up among those already drawn, so the window gets a few frames to
        // appear and settle first.
        toolkit.frames(3);
        toolkit.click(label);
    }
    // Opens the combo box of a row (the row's label shares its text).
    void open_combo(std::string_view row) {
        toolkit.frames(3);
        for (const control::Widget& c : toolkit.all(row)) {
            // The row's caption has the same label and would be found first or as well; the role
            // picks out the box that opens.
            if (std::string_view(c.role) != "combo") continue;
            toolkit.click_at(c.rect[0] + c.rect[2] / 2, c.rect[1] + c.rect[3] / 2);
            // One more frame draws the opened list, so that the caller can click an entry straight
            // away.
            toolkit.frame();
            return;
        }
        ADD_FAILURE() << "no combo box " << row;
    }
};

TEST(PageSetupWindow, WithoutADrawingOrLayoutsItSaysSo) {
    Window none(false, false);
    none.toolkit.frames(2);
    EXPECT_EQ(none.toolkit.labels("text"), (std::vector<std::string>{"Open a drawing first."}));

    Window empty(false);
    empty.drawing().layouts.clear();
    empty.toolkit.frames(2);
    EXPECT_TRUE(empty.shows("This drawing has no layouts."));
    EXPECT_FALSE(empty.shows("Printer/plotter"));
}

TEST(PageSetupWindow, ModelSpaceSelectsTheFirstLayoutByTabOrder) {
    Window w(false);
    auto& layouts = w.drawing().layouts;
    ASSERT_GE(layouts.size(), 2u);
    // The layout stored second gets the lower tab order, so choosing by position in the list would
    // give the wrong name.
    layouts[0].tabOrder = 5;
    layouts[1].tabOrder = 1;
    const std::string first = layouts[1].name;
    w.toolkit.frames(2);
    EXPECT_TRUE(w.shows("Page setup of " + first));
    // The offset rows belong to the Plot window only.
    EXPECT_FALSE(w.shows("X offset (mm)"));
    EXPECT_TRUE(w.shows("Scale"));
}

TEST(PageSetupWindow, AnEditSendsOneKeyForTheSelectedLayout) {
    Window w(false);
    const std::string name = w.drawing().layouts.front().name;
    // Both settings start from values that differ from the ones chosen below; otherwise the clicks
    // would change nothing.
    w.drawing().layouts.front().page.landscape = false;
    w.drawing().layouts.front().page.plotStyleTable = "monochrome.ctb";
    w.click("Landscape");
    ASSERT_EQ(w.sent.size(), 1u);
    // The whole object is compared, so any further key sent along with the edited one would fail
    // here.
    EXPECT_EQ(w.sent[0], (json{{"layout", name}, {"landscape", true}}));

    w.open_combo("Plot style table");
    const auto listed = w.toolkit.all("None");
    // Counts list entries alone, since other controls may carry the label "None" too. Exactly one
    // means the choice is offered without a duplicate.
    const auto none = std::count_if(listed.begin(), listed.end(), [](const control::Widget& c) {
        return std::string_view(c.role) == "item";
    });
    ASSERT_EQ(none, 1);
    w.toolkit.click("None");
    ASSERT_EQ(w.sent.size(), 2u);
    EXPECT_EQ(w.sent[1], (json{{"layout", name}, {"plotStyleTable", "None"}}));
}

TEST(PlotWindow, ModelSpaceShowsOffsetAndScaleAndNoApply) {
    Window w(true);
    w.toolkit.frames(3);
    EXPECT_TRUE(w.shows("X offset (mm)"));
    EXPECT_TRUE(w.shows("Scale"));
    EXPECT_FALSE(w.shows("Apply to Layout"));
    EXPECT_TRUE(w.shows("Preview"));
    w.click("Cancel");
    EXPECT_FALSE(w.open);
    // Cancel closes the window without passing any setting on to a layout.
    EXPECT_TRUE(w.sent.empty());
}

TEST(PlotWindow, ALayoutTargetAppliesItsMainSettingsToTheLayout) {
    Window w(true);
    const std::string name = w.drawing().layouts.front().name;
    // The window starts on model space; choosing a layout takes away the offset and scale rows and
    // brings the Apply button.
    w.open_combo("Layout");
    w.toolkit.click(name);
    w.toolkit.frames(3);
    EXPECT_FALSE(w.shows("X offset (mm)"));
    EXPECT_FALSE(w.shows("Scale"));
    w.click("Apply to Layout");
    ASSERT_EQ(w.sent.size(), 1u);
    const auto& page = w.drawing().layouts.front().page;
    // The page still holds its old values, as the request was not run. With nothing edited, the
    // window must send back just what it read from the layout, all in one request.
    EXPECT_EQ(w.sent[0], (json{{"layout", name},
                               {"paper", page.paper},
                               {"landscape", page.landscape},
                               {"scaleToFit", page.scaleToFit},
                               {"lineweights", page.lineweights},
                               {"plotTransparency", page.plotTransparency}}));
    EXPECT_TRUE(w.open);
}

TEST(PlotWindow, WindowPickClosesItAndTheCornersComeBackIntoTheSameSettings) {
    Window w(true);
    w.open_combo("Plot area");
    w.toolkit.click("Window");
    w.toolkit.frames(3);
    ASSERT_TRUE(w.shows("First corner"));
    w.click("Portrait"); // a setting that must survive the pick
    w.click("Window <");
    EXPECT_FALSE(w.open);
    ASSERT_TRUE(w.app.session.running);
    EXPECT_EQ(w.app.session.running->name, "plotwindow");

    // While the pick runs nothing comes back.
    w.app.ui_state.dialog.reset();
    plot_window_resume(w.app);
    EXPECT_FALSE(w.app.ui_state.dialog);

    // The pick ends with two corners.
    w.app.session.cancel();
    w.app.session.plot_window = zendral_geom::Bounds2{{5, 6}, {50, 60}};
    plot_window_resume(w.app);
    EXPECT_EQ(w.app.ui_state.dialog, std::optional<std::string>("plot"));
    // The corners are taken out of the session when used, which is what keeps the next call from
    // opening the dialog again.
    EXPECT_FALSE(w.app.session.plot_window);
    // The settings live in the toolkit context's temporary store, not in the window, and so
    // outlast its closing during the pick.
    const auto kept = temp<PlotState>(ImGui::GetCurrentContext(), temp_id("plot_state"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->page.plotArea, "window");
    EXPECT_EQ(kept->window, (std::array<std::array<double, 2>, 2>{{{5, 6}, {50, 60}}}));
    w.open = true;
    w.toolkit.frames(3);
    // Portrait was chosen before the pick, so finding it selected shows that reopening did not
    // start from fresh settings.
    EXPECT_TRUE(w.toolkit.widget("Portrait")->selected.value_or(false));
    EXPECT_TRUE(w.shows("plot_window/3"));
    // Only once: the next frame leaves the open dialog alone.
    w.app.ui_state.dialog.reset();
    plot_window_resume(w.app);
    EXPECT_FALSE(w.app.ui_state.dialog);
}

} // namespace plot_dialog_test
} // namespace zendral_ui::managers
