// The command line as the application wires it to the canvas: hot grips keep
// the keyword menu shut, Tab on an empty line asks the canvas for the next
// snap candidate, and the grip and dynamic-input boxes pass keys through
// while nothing is typed into them. Runs without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cmdline_rig.hpp"
#include "canvas/dyninput.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::cmdline {
namespace {

using test::press;
using test::probe_log;
using zendral_engine::Prompt;

CadApp app_at_prompt(Prompt prompt) {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    app.session.extra_commands.push_back(test::probe_row());
    probe_log() = test::ProbeLog{std::move(prompt), {}};
    EXPECT_TRUE(app.session.start("probe"));
    return app;
}

Frame frame_of(std::vector<InputEvent> events) {
    Frame f;
    f.input.events = std::move(events);
    return f;
}

Prompt point_prompt_with_keywords() {
    return Prompt::make("Specify next point", {.point = true}).kw({"Undo", "Close"});
}

TEST(CmdLineCanvas, HotGripsOnTheCanvasKeepTheKeywordMenuShut) {
    struct Case {
        const char* what;
        bool grip_hot;
        bool opens;
    };
    for (const Case& c : {Case{"no grip hot", false, true}, Case{"a grip hot", true, false}}) {
        CadApp app = app_at_prompt(point_prompt_with_keywords());
        if (c.grip_hot) app.canvas.hot_grips.push_back({zendral_model::Handle{1}, 0});
        keyboard(app, frame_of({press(Key::Down)}));
        EXPECT_EQ(app.cmdline.options.has_value(), c.opens) << c.what;
    }

    // A menu that is open closes once a grip turns hot.
    CadApp app = app_at_prompt(point_prompt_with_keywords());
    keyboard(app, frame_of({press(Key::Down)}));
    ASSERT_TRUE(app.cmdline.options);
    app.canvas.hot_grips.push_back({zendral_model::Handle{1}, 0});
    keyboard(app, frame_of({}));
    EXPECT_FALSE(app.cmdline.options);
}

TEST(CmdLineCanvas, TabOnAnEmptyLineCyclesTheCanvasSnapOnlyWithASnapUnderTheCursor) {
    struct Case {
        const char* what;
        bool snap;
        std::string typed;
        bool cycles;
        std::string after; // a typed distance gets the dynamic-input separator
    };
    for (const Case& c : {Case{"snap under the cursor", true, "", true, ""},
                          Case{"no snap", false, "", false, ","},
                          Case{"text typed", true, "12", false, "12,"}}) {
        CadApp app = app_at_prompt(Prompt::make("Specify next point", {.point = true}));
        if (c.snap) {
            zendral_engine::SnapHit hit;
            hit.point = {1, 2};
            hit.kind = 1;
            app.canvas.pending_snap = hit;
        }
        app.cmdline.buffer = c.typed;
        keyboard(app, frame_of({test::text("\t")}));
        EXPECT_EQ(app.canvas.tab_pressed, c.cycles) << c.what;
        EXPECT_EQ(app.cmdline.buffer, c.after) << c.what;
    }
}

TEST(CmdLineCanvas, WithNothingTypedIntoTheBoxesEnterSubmitsTheLineAsTyped) {
    // Dynamic input is on and the prompt takes a point, so Enter first offers
    // the line to the grip dimensions and the dynamic-input completion.
    CadApp app = app_at_prompt(Prompt::make("Specify next point", {.point = true}));
    ASSERT_TRUE(dyn_frame(app));
    app.canvas.cursor = Vec2{7, 8};
    app.cmdline.buffer = "3,4";
    keyboard(app, frame_of({press(Key::Enter)}));
    ASSERT_EQ(probe_log().inputs.size(), 1u);
    EXPECT_EQ(probe_log().inputs[0], (zendral_engine::Input{zendral_engine::Input::Point{{3, 4}}}));
    EXPECT_EQ(app.cmdline.buffer, "");
}

} // namespace
} // namespace zendral_ui::cmdline
