// Copy, cut and paste keystrokes in a real (virtual) window: the shell turns
// them into events carrying the system clipboard's text, except while a text
// field edits with them. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "../window_rig.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui {
namespace {

using test::have_display;

// SDL_zero leaves every field not set below at zero, the scancode among them, so a handler can
// tell these keys apart only by keysym.sym and the modifiers.
void push_sdl_key(SDL_Keycode key, std::uint16_t mods, bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mods;
    SDL_PushEvent(&e);
}

// Both halves are queued at once, so the release is already waiting when the press is read.
void press_sdl_key(SDL_Keycode key, std::uint16_t mods) {
    push_sdl_key(key, mods, true);
    push_sdl_key(key, mods, false);
}

// The clipboard events one frame brought, as "copy", "cut" or "paste:<text>".
void note_clipboard_events(const Frame& f, std::vector<std::string>& seen) {
    for (const InputEvent& e : f.input.events) {
        if (std::holds_alternative<Copy>(e)) seen.push_back("copy");
        if (std::holds_alternative<Cut>(e)) seen.push_back("cut");
        if (const auto* p = std::get_if<Paste>(&e)) seen.push_back("paste:" + p->text);
    }
}

TEST(ClipboardWindow, KeystrokesBecomeCopyCutAndPasteWithTheSystemText) {
    if (!have_display()) GTEST_SKIP() << "no display";
    std::vector<std::string> seen;
    int frames = 0;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        test::pin_gl_driver();
        ShellApp app;
        // The hooks run after this creation lambda has returned, so they may capture the test's
        // own locals but not app, which would dangle.
        app.raw_input_hook = [&](RawInput&) {
            // The counter rises in logic, so the keys go in after exactly one logic call and are
            // not pushed again later.
            if (frames != 1) return;
            SDL_SetClipboardText("from another program");
            // Shift does not stop Ctrl+C from counting as a copy, and the next line shows that the
            // right Ctrl key serves as well as the left.
            press_sdl_key(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT);
            press_sdl_key(SDLK_v, KMOD_RCTRL);
            press_sdl_key(SDLK_x, KMOD_LCTRL | KMOD_RALT); // AltGr+X types
            press_sdl_key(SDLK_x, KMOD_LCTRL);
            // Ctrl+Z is no clipboard key and must add nothing to seen.
            press_sdl_key(SDLK_z, KMOD_LCTRL);
        };
        app.logic = [&](Frame& f) {
            ++frames;
            note_clipboard_events(f, seen);
            f.request_repaint();
            // The push happens at frames == 1 and the window closes at 13, which gives the events
            // twelve logic calls to arrive in. The repaint request keeps frames coming without
            // real input.
            f.close = frames > 12;
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(seen, (std::vector<std::string>{"copy", "paste:from another program", "cut"}));
}

TEST(ClipboardWindow, ATextFieldPastesForItselfAndTheApplicationSeesNoPaste) {
    if (!have_display()) GTEST_SKIP() << "no display";
    std::vector<std::string> seen;
    char field[64] = "";
    int frames = 0;
    const auto result = shell::run(ShellOptions{}, [&](const CreationContext&) {
        test::pin_gl_driver();
        ShellApp app;
        app.raw_input_hook = [&](RawInput&) {
            // The field has had the keyboard for a few frames by now.
            if (frames != 4) return;
            ImGui::SetClipboardText("typed by paste");
            press_sdl_key(SDLK_v, KMOD_LCTRL);
        };
        app.logic = [&](Frame& f) {
            ++frames;
            note_clipboard_events(f, seen);
            f.request_repaint();
            f.close = frames > 14;
        };
        app.ui = [&](Frame&) {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::Begin("zd_clip_field");
            // Focus is requested only at the start; the paste waits until frames is 4, when the
            // field is already active.
            if (frames <= 2) ImGui::SetKeyboardFocusHere();
            ImGui::InputText("##field", field, sizeof field);
            ImGui::End();
        };
        return app;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(seen.empty());
    // An exact match also shows that the text went in once, since a second paste would have
    // doubled it.
    EXPECT_STREQ(field, "typed by paste");
}

} // namespace
} // namespace zendral_ui
