// The keys pressed while the close prompt asks, in a real (virtual) window:
// they are the prompt's, and the command line behind it never sees them (an
// Enter there would start the command last used again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../prompt_rig.hpp"
#include "../window_rig.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {
namespace {

using test::Step;
using zendral_engine::Session;

// A drawing with unsaved changes, and the command line's last command
// ("tkw") run to its end, so that an Enter at an idle line would repeat it.
CadApp changed_drawing_after_a_command() {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    rig::add_prompting_commands(app.session);
    EXPECT_TRUE(app.run_cmdline("tkw"));
    EXPECT_TRUE(app.run_cmdline(""));
    EXPECT_FALSE(app.session.running.has_value());
    auto& doc = app.session.docs[app.session.current];
    doc.drawing = std::make_shared<const zendral_model::Drawing>(*doc.drawing);
    EXPECT_TRUE(doc.is_dirty());
    return app;
}

KeyEvent down(Key k) {
    return KeyEvent{k, true, false, {}};
}
KeyEvent up(Key k) {
    return KeyEvent{k, false, false, {}};
}

TEST(ClosePromptKeys, KeysPressedAtThePromptDoNotReachTheCommandLine) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        std::vector<std::vector<KeyEvent>> presses; // given one step each
        bool still_asking;                          // the prompt is up after them
        bool repeated;                              // the last command ran again
    };
    const Key enter = Key::Enter;
    const Key escape = Key::Escape;
    const std::vector<Case> cases = {
        {"Enter twice", {{down(enter), up(enter)}, {down(enter), up(enter)}}, true, false},
        {"keypad Enter", {{down(Key::KeypadEnter), up(Key::KeypadEnter)}}, true, false},
        // Both go down in the frame whose Escape cancels the prompt: the
        // Enter was the prompt's too.
        {"Escape and Enter together", {{down(escape), down(enter), up(escape), up(enter)}}, false,
         false},
        // Once the prompt has gone the line is the user's again.
        {"Escape, then Enter", {{down(escape), up(escape)}, {down(enter), up(enter)}}, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadApp app = changed_drawing_after_a_command();
        const std::size_t history = app.session.history.size();
        std::vector<Step> steps;
        steps.push_back({[&](RawInput&) { app.request_close(std::nullopt); },
                         [&](Frame&) {
                             ASSERT_TRUE(app.closing) << "no close prompt";
                             EXPECT_TRUE(app.closing->asking);
                         }});
        for (const std::vector<KeyEvent>& keys : c.presses) {
            steps.push_back({[keys](RawInput& raw) {
                                 for (const KeyEvent& k : keys) raw.events.push_back(k);
                             },
                             nullptr});
        }
        test::drive(app, std::move(steps));
        EXPECT_EQ(app.closing.has_value() && app.closing->asking.has_value(), c.still_asking);
        EXPECT_EQ(app.session.docs.size(), 1u) << "the drawing was closed";
        EXPECT_EQ(app.session.running.has_value(), c.repeated);
        EXPECT_EQ(app.session.history.size(), history + (c.repeated ? 1 : 0))
            << "the command line echoed: " << testing::PrintToString(app.session.history);
    }
}

} // namespace
} // namespace zendral_ui
