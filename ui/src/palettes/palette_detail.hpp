// Shared by the palette widgets: what they keep between frames that the
// toolkit's own storage cannot hold (texts, lists), one value per toolkit
// context, made on first use and dropped when the context shuts down; and the
// label their controls are listed under.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <string_view>

#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::palettes::detail {

// The swatch written before a colour's name in colour rows and menus (U+25A0).
inline constexpr std::string_view kSwatch = "\xE2\x96\xA0";

template <class T>
std::map<const ImGuiContext*, T>& all_held() {
    static std::map<const ImGuiContext*, T> held;
    return held;
}

// The current context's value of type T.
template <class T>
T& held() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto [at, made] = all_held<T>().try_emplace(context);
    if (made && context != nullptr) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { all_held<T>().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
    }
    return at->second;
}

// The current context's value, or null when it has none yet.
template <class T>
const T* held_if_any() {
    const auto& all = all_held<T>();
    const auto at = all.find(ImGui::GetCurrentContext());
    return at == all.end() ? nullptr : &at->second;
}

// The label of the property row being drawn, else `own`: a row's controls
// are listed on the control channel under the row's label.
std::string_view listed_label(std::string_view own);

// Lays out a band that takes no input, with an id of its own made from the
// label, so that the control channel lists it; whether the pointer is over it.
bool band(std::string_view label, const canvas::Rect& r);

// Right after the anchor item: a click on it opens the popup, or closes it
// when it was open as the click began (the toolkit closes a popup when the
// button goes down outside it, so the release alone would open it again).
void toggle_popup(const char* popup, bool clicked);

// A plain button showing the text exactly as it is: names may hold "##",
// which the toolkit's own buttons would take as the start of an id.
bool text_button(std::string_view text);

// A button showing `shown` (text and toolkit id), listed on the control
// channel under `label`, with a tooltip when there is one; a disabled one
// takes no clicks.
bool listed_button(std::string_view label, const std::string& shown, bool enabled,
                   std::string_view tooltip = {}, bool small = false);

// Whether a button of the translated `label` still fits beside the last item
// of the current window's row.
bool fits_beside(std::string_view label);

} // namespace zendral_ui::palettes::detail
