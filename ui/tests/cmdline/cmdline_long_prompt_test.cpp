// A Lisp prompt of a million characters, drawn frame by frame in a toolkit
// context without a window: the command bar draws what fits of it, from its
// start, and never lays out or reserves room for the rest.
#include <imgui.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "../docking_frame.hpp"
#include "../headless_context.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::cmdline_long_prompt_test {
namespace {

// Vertices the toolkit holds room for in one frame's draw lists, at most:
// the bar, the canvas and the panels, far less than one glyph quad for each
// of a million characters.
constexpr int kMaxReservedVertices = 400'000;

struct Rig {
    test::HeadlessContext toolkit{ImVec2(1280.0f, 900.0f)};
    CadApp app = CadApp::make(zendral_engine::Session::empty());

    // One frame of the window's docking area; the room its draw lists hold.
    int frame() {
        const ImDrawData& data = test::docking_frame(app);
        int reserved = 0;
        for (int i = 0; i < data.CmdListsCount; ++i) reserved += data.CmdLists[i]->VtxBuffer.Capacity;
        return reserved;
    }

    std::optional<control::Widget> prompt_widget() const {
        for (const control::Widget& w : control::widgets())
            if (w.role == std::string("text") && w.label.starts_with("xxxx")) return w;
        return std::nullopt;
    }
};

TEST(CmdLineLongPrompt, AMillionCharacterLispPromptDrawsWhatFits) {
    Rig rig;
    zendral_engine::Session& s = rig.app.session;
    s.new_drawing(false);
    ASSERT_TRUE(s.cmdline("(progn (setq s \"x\") (repeat 20 (setq s (strcat s s))) (getstring s))"));
    const std::optional<zendral_engine::Prompt> prompt = s.current_prompt();
    ASSERT_TRUE(prompt);
    ASSERT_GE(prompt->display().size(), std::size_t{1} << 20);

    for (int i = 0; i < 3; ++i) EXPECT_LE(rig.frame(), kMaxReservedVertices) << "frame " << i;
    // The line scrolls so that the end drawn and the caret show: it reaches
    // past the bar's left edge, which the line scrolls across, and ends
    // inside the bar.
    const std::optional<control::Widget> shown = rig.prompt_widget();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->clipped);
    EXPECT_LT(shown->rect[0], 0.0f);
    EXPECT_LE(shown->rect[0] + shown->rect[2], ImGui::GetIO().DisplaySize.x);
}

} // namespace
} // namespace zendral_ui::cmdline_long_prompt_test
