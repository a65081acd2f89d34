/*
 * Keeps values of differing types under toolkit ids, one map per context. `current` finds the map
 * or makes it on first use; `peek` reads without adding, while `slot` adds an empty entry. A
 * returned pointer is good until its entry is forgotten or its context shuts down.
 */
#include "memory.hpp"

#include <imgui_internal.h>

#include <map>
#include <memory>

namespace zendral_ui::dialogs::memory {

namespace {

using Store = std::map<ImGuiID, std::any>;

// One store per toolkit context; a hook on the context's shutdown drops it.
std::map<ImGuiContext*, Store>& stores() {
    static std::map<ImGuiContext*, Store> all;
    return all;
}

void drop(ImGuiContext* ctx, ImGuiContextHook*) {
    stores().erase(ctx);
}

Store* current() {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    if (!ctx) return nullptr;
    auto& all = stores();
    auto it = all.find(ctx);
    // The hook is added together with the map, so later calls do not register `drop` again.
    if (it == all.end()) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = drop;
        ImGui::AddContextHook(ctx, &hook);
        it = all.emplace(ctx, Store{}).first;
    }
    return &it->second;
}

} // namespace

const std::any* peek(ImGuiID id) {
    Store* store = current();
    if (!store) return nullptr;
    const auto it = store->find(id);
    return it == store->end() ? nullptr : &it->second;
}

std::any* slot(ImGuiID id) {
    Store* store = current();
    return store ? &(*store)[id] : nullptr;
}

void forget(ImGuiID id) {
    if (Store* store = current()) store->erase(id);
}

} // namespace zendral_ui::dialogs::memory
