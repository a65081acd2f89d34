#include "dialogs/text_focus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <map>

namespace zendral_ui::text_focus {

namespace {

// Frames in a row that keep keys back for fields still opening. A field gets
// the keyboard two frames after it asked; one that never does (its window
// went away, a popup took the focus) must not keep the keys from everything
// else for long.
constexpr int kMaxHeldFrames = 8;

struct State {
    bool asked = false;      // `focus_next` ran; the next field is the one asking
    ImGuiID waiting = 0;     // the field that asked and has not got the keyboard yet
    bool opening = false;    // something said in this frame that a field is opening
    int held_in_a_row = 0;
    bool hold = false;       // what the last `end_frame` said
};

std::map<const ImGuiContext*, State>& records() {
    static std::map<const ImGuiContext*, State> held;
    return held;
}

// One record per toolkit context (a modal dialog draws with a context of its
// own), dropped when its context shuts down.
State& state() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto [at, made] = records().try_emplace(context);
    if (made && context != nullptr) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { records().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
    }
    return at->second;
}

} // namespace

void expect() {
    state().opening = true;
}

void focus_next() {
    ImGui::SetKeyboardFocusHere();
    state().asked = true;
}

void after_field() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr) return;
    State& s = state();
    const ImGuiID id = g->LastItemData.ID;
    if (s.asked) {
        s.waiting = id;
        s.asked = false;
    }
    if (s.waiting == 0 || s.waiting != id) return;
    // The toolkit skips the characters of the frame in which a field takes
    // the keyboard, and gives it the next frame's: once it holds the
    // keyboard at the end of a frame, the keys may come.
    if (g->ActiveId == id)
        s.waiting = 0;
    else
        s.opening = true;
}

bool end_frame() {
    State& s = state();
    s.held_in_a_row = s.opening ? s.held_in_a_row + 1 : 0;
    s.hold = s.opening && s.held_in_a_row <= kMaxHeldFrames;
    s.opening = false;
    s.asked = false;
    return s.hold;
}

bool holding() {
    return state().hold;
}

} // namespace zendral_ui::text_focus
