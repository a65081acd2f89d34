// The overlay in toolkit frames without a window: a double click on a
// dimensional label opens its editor (replacing a pending one), the editor
// commits with Enter through the parameters command, trimmed, and closes
// without a command on Escape or a click elsewhere; a drawing without
// constraints drops a pending edit.
#include <gtest/gtest.h>

#include <imgui.h>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace zendral_ui::parametric {
namespace inplace_test {

namespace m = zendral_model;
using nlohmann::json;
using test::calls;
using test::calls_of;
using test::recording;

// Each test builds a Rig, drives it with mouse and key state written straight into the toolkit's
// input, and reads the results from the overlay's cache, the drawn widgets and the recorded
// command calls. Input takes effect only when a frame is drawn, so the helpers that press or type
// draw frames themselves. The cache carries the pending edit from one frame to the next, and its
// query counter shows when the drawing was examined again. The recorded calls are shared by all
// rigs, so the constructor clears them.
constexpr int kEscapeKey = 27;

// An application with a drawing of two lines, each with an aligned
// dimensional constraint (d1 = 8, d2 = 5), its parameters command recording
// its calls, and frames that draw the overlay over a full-window canvas.
struct Rig {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    test::Toolkit kit;
    ViewMap view{{0, 0, 1000, 900}, {4, 2}, 40.0};

    Rig() {
        calls().clear();
        // The toolkit looks up Escape through this map, so key(kEscapeKey) has an effect only once
        // the index is set.
        ImGui::GetIO().KeyMap[ImGuiKey_Escape] = kEscapeKey;
        app.session.new_drawing(false);
        app.session.extra_commands.push_back(recording<"parameters">());
        m::Drawing* d = *app.session.doc_mut();
        const m::Sub whole{m::SubKind::whole, 0};
        const auto a = *d->add(m::Space::model(), m::Common{},
                               m::EntityKind{m::Line{{0, 0, 0}, {8, 0, 0}}});
        const auto b = *d->add(m::Space::model(), m::Common{},
                               m::EntityKind{m::Line{{0, 4, 0}, {5, 4, 0}}});
        const m::ConstraintKind aligned{m::ConstraintType::distance, m::DistAxis::aligned};
        // The expressions match the drawn lengths: the first line runs from x = 0 to 8, the second
        // from 0 to 5. The labels the tests look for, such as d1=8.0000, carry these values.
        d->constraints = {{1, aligned, {{a, whole}}, "d1", "8"},
                          {2, aligned, {{b, whole}}, "d2", "5"}};
        app.session.touch();
    }

    void frame() {
        ImGui::NewFrame();
        control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 900));
        ImGui::Begin("canvas", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        draw_overlay(app, ImGui::GetWindowDrawList(), view);
        ImGui::End();
        ImGui::Render();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    Cache& cache() { return *app.parametric; }

    // Searches what the last frame drew and returns a copy of the first match, so a result goes
    // stale once another frame moves or drops the widget.
    std::optional<control::Widget> widget(std::string_view label) {
        for (const control::Widget& w : control::widgets())
            if (w.label == label) return w;
        return std::nullopt;
    }
    void double_click(std::string_view label) {
        // Well apart from any click before.
        frames(30);
        const auto w = widget(label);
        // A failed assertion leaves only this helper; the calling test goes on, which is why the
        // tests then check the pending edit themselves.
        ASSERT_TRUE(w) << label;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(w->rect[0] + w->rect[2] / 2, w->rect[1] + w->rect[3] / 2);
        // The pointer rests on the label for a frame before the press, so the label is already
        // hovered when the button goes down.
        frame();
        // The toolkit finds clicks by comparing the button with the frame before, so each press
        // and each release needs a frame of its own. Setting both before one frame would show no
        // click.
        for (int i = 0; i < 2; ++i) {
            io.MouseDown[0] = true;
            frame();
            io.MouseDown[0] = false;
            frame();
        }
    }
    void key(int k) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[k] = true;
        frame();
        io.KeysDown[k] = false;
        frame();
    }
    void type(std::string_view text) {
        // The cast keeps a byte above 127 from turning negative on its way to the wider character
        // type. Each byte is queued as one character, so the text has to be ASCII.
        for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
        frame();
    }
};

TEST(ParametricInPlace, TheRealQueriesRunOnceForARevision) {
    Rig r;
    r.frames(3);
    ASSERT_EQ(r.cache().queries, 1u);
    EXPECT_EQ(r.cache().glyphs.size(), 2u) << "constraints.inspect answered";
    EXPECT_FALSE(r.cache().dof.status.empty()) << "constraints.dof answered";
    r.frames(5);
    EXPECT_EQ(r.cache().queries, 1u) << "the queries leave the revision as it was";
    // The constraints are the same as before; the new revision alone makes the queries run again,
    // and the two frames after it add one run, not two.
    r.app.session.touch();
    r.frames(2);
    EXPECT_EQ(r.cache().queries, 2u);
}

TEST(ParametricInPlace, ADoubleClickOnALabelOpensItsEditorAndEnterCommits) {
    Rig r;
    r.double_click("d1=8.0000");
    ASSERT_TRUE(r.cache().act);
    EXPECT_EQ(r.cache().act->name, "d1");
    EXPECT_EQ(r.cache().act->expr, "8");
    const auto label = r.widget("d1=8.0000");
    ASSERT_TRUE(label);
    EXPECT_NEAR(r.cache().act->pos.x, label->rect[0], 1e-3) << "the box's left edge";
    EXPECT_NEAR(r.cache().act->pos.y, label->rect[1] + label->rect[3] / 2, 1e-3);
    r.frames(2);
    EXPECT_TRUE(r.widget("d1")) << "the editor's field";
    EXPECT_TRUE(calls_of("parameters").empty());

    // The expression opens selected: typing replaces it.
    r.type("d2*2");
    EXPECT_EQ(r.cache().act->expr, "d2*2") << "the buffer survives from frame to frame";
    r.key(test::kEnterKey);
    EXPECT_FALSE(r.cache().act);
    const auto sent = calls_of("parameters");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args, (json{{"name", "d1"}, {"expr", "d2*2"}}));
}

TEST(ParametricInPlace, TheCommittedTextIsTrimmedAndAnEmptyOneIsSentToo) {
    Rig r;
    r.double_click("d2=5.0000");
    r.frames(2);
    r.type("  12  ");
    r.key(test::kEnterKey);
    ASSERT_EQ(calls_of("parameters").size(), 1u);
    EXPECT_EQ(calls_of("parameters")[0].args, (json{{"name", "d2"}, {"expr", "12"}}));

    calls().clear();
    const std::size_t lines = r.app.session.history.size();
    r.double_click("d1=8.0000");
    r.frames(2);
    ImGuiIO& io = ImGui::GetIO();
    // The rig maps Escape but not Backspace, so the index is set here before key(8) uses it.
    io.KeyMap[ImGuiKey_Backspace] = 8;
    // The expression opens selected, so a single Backspace removes all of it and Enter commits an
    // empty text.
    r.key(8);
    r.key(test::kEnterKey);
    ASSERT_EQ(calls_of("parameters").size(), 1u);
    EXPECT_EQ(calls_of("parameters")[0].args, (json{{"name", "d1"}, {"expr", ""}}));
    EXPECT_GT(r.app.session.history.size(), lines) << "the refusal is written to the history";
}

TEST(ParametricInPlace, EscapeOrAClickElsewhereClosesWithoutACommand) {
    Rig r;
    r.double_click("d1=8.0000");
    r.frames(2);
    r.type("99");
    r.key(kEscapeKey);
    EXPECT_FALSE(r.cache().act);

    r.double_click("d1=8.0000");
    r.frames(2);
    ASSERT_TRUE(r.cache().act);
    r.type("99");
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(900, 800);
    // Moving and pressing are separate frames, so the press is seen at the new position and not
    // over the editor.
    r.frame();
    io.MouseDown[0] = true;
    r.frame();
    io.MouseDown[0] = false;
    r.frames(2);
    EXPECT_FALSE(r.cache().act);
    // Nothing clears the calls between the two halves, so this covers the Escape as well as the
    // click.
    EXPECT_TRUE(calls_of("parameters").empty());
}

TEST(ParametricInPlace, AnotherDoubleClickReplacesThePendingEditAndNoConstraintsDropIt) {
    Rig r;
    r.double_click("d1=8.0000");
    ASSERT_TRUE(r.cache().act);
    // The editor stands over part of the canvas; the other label is far
    // enough away to be double-clicked.
    r.double_click("d2=5.0000");
    ASSERT_TRUE(r.cache().act);
    EXPECT_EQ(r.cache().act->name, "d2");
    EXPECT_TRUE(calls_of("parameters").empty()) << "leaving the first editor commits nothing";

    (*r.app.session.doc_mut())->constraints.clear();
    // The constraints were cleared directly on the drawing, not through a command, so the revision
    // has to be moved on by hand for the overlay to query again.
    r.app.session.touch();
    r.frame();
    EXPECT_FALSE(r.cache().act);
    EXPECT_FALSE(r.widget("d2"));
}

} // namespace inplace_test
} // namespace zendral_ui::parametric
