// Values the plot windows keep between frames, per toolkit context and id,
// for the whole run (never saved); dropped with the context.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zendral_ui::managers::detail {

// Raised by each opening of the Plot window; a plot state made for another
// value is stale.
inline std::atomic<std::uint32_t> PLOT_GEN{0};

inline std::map<const ImGuiContext*, std::map<std::string, std::any, std::less<>>>&
plot_memory() {
    static std::map<const ImGuiContext*, std::map<std::string, std::any, std::less<>>> held;
    return held;
}

inline std::map<std::string, std::any, std::less<>>& plot_held() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto [at, made] = plot_memory().try_emplace(context);
    if (made && context != nullptr) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { plot_memory().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
    }
    return at->second;
}

template <class T> std::optional<T> plot_temp(std::string_view id) {
    auto& held = plot_held();
    const auto at = held.find(id);
    if (at == held.end()) return std::nullopt;
    if (const T* value = std::any_cast<T>(&at->second)) return *value;
    return std::nullopt;
}

template <class T> void plot_set_temp(std::string_view id, T value) {
    plot_held().insert_or_assign(std::string(id), std::any(std::move(value)));
}

} // namespace zendral_ui::managers::detail
