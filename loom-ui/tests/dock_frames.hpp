// Frames of the dock surface without a window system: a host window at the
// top-left of an 800 × 600 display holds the docked tree, and the pointer,
// the primary and secondary buttons and the Escape and arrow keys are where
// the test puts them. Panels are names: "canvas" may do nothing, the others
// everything, unless a test says otherwise; limits are (0, 0) to 1,000,000
// unless set. The bodies record where and in which order they were drawn.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access_log.hpp"
#include "docking_notation.hpp"
#include "loom_ui/docking_surface.hpp"
#include "loom_ui/docking_surface_impl.hpp"

namespace loom_ui::test {

using Id = std::string;

struct RecordingContent : docking::surface::DockContent<Id> {
    std::vector<std::pair<Id, ScreenRect>> bodies;
    // Extra tab-menu entries, by panel.
    std::map<Id, std::string> extra_entry;
    float header_width = 0.0f;
    std::vector<ScreenRect> headers;
    // Bodies that fill themselves with a child area holding one button, as
    // the application's panels do, and the panels whose button is held.
    bool child_areas = false;
    std::vector<Id> held;

    void body(const Id& panel, const ScreenRect& rect) override {
        bodies.emplace_back(panel, rect);
        if (!child_areas) return;
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        if (avail.x <= 0.0f || avail.y <= 0.0f) return;
        ImGui::BeginChild("inner", avail, false, ImGuiWindowFlags_NoScrollbar);
        ImGui::InvisibleButton("fill", avail);
        if (ImGui::IsItemActive()) held.push_back(panel);
        ImGui::EndChild();
    }
    void panel_menu(const Id& panel) override {
        const auto it = extra_entry.find(panel);
        if (it == extra_entry.end()) return;
        ImGui::MenuItem(it->second.c_str());
        access_log::record_last_item(it->second, "menuitem", std::nullopt);
    }
    float group_header_width(std::span<const Id>, const Id&, bool, float) override {
        return header_width;
    }
    void group_header(const ScreenRect& rect, std::span<const Id>, const Id&, bool) override {
        headers.push_back(rect);
    }

    std::optional<ScreenRect> body_of(const Id& panel) const {
        for (const auto& [p, r] : bodies)
            if (p == panel) return r;
        return std::nullopt;
    }
    std::vector<Id> order() const {
        std::vector<Id> out;
        for (const auto& [p, r] : bodies) out.push_back(p);
        return out;
    }
};

struct DockFrames {
    static constexpr int kEscape = 27;
    static constexpr int kLeft = 40;
    static constexpr int kRight = 41;
    static constexpr int kUp = 42;
    static constexpr int kDown = 43;

    ImGuiContext* ctx = ImGui::CreateContext();
    // The host window's size: the docked tree's available rectangle.
    ImVec2 host{800, 600};
    ImVec2 pointer{-FLT_MAX, -FLT_MAX};
    bool down = false;
    bool right_down = false;
    std::vector<int> keys;

    docking::surface::DockStyle style;
    std::map<Id, docking::Permissions> perms;
    std::map<Id, docking::surface::PanelLimits> limits;
    std::vector<ScreenRect> blocked;
    std::optional<Id> raise;
    std::uint32_t area_id = ImHashStr("test-docking");
    RecordingContent content;
    // Runs in the host window after the surface, in the same frame.
    std::function<void()> after;

    DockFrames() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        io.KeyMap[ImGuiKey_Space] = 32;
        io.KeyMap[ImGuiKey_Escape] = kEscape;
        io.KeyMap[ImGuiKey_LeftArrow] = kLeft;
        io.KeyMap[ImGuiKey_RightArrow] = kRight;
        io.KeyMap[ImGuiKey_UpArrow] = kUp;
        io.KeyMap[ImGuiKey_DownArrow] = kDown;
        ImGui::GetStyle().AntiAliasedLines = false;
        ImGui::GetStyle().AntiAliasedFill = false;
        ImGui::NewFrame();
        ImGui::Render();
        style = docking::surface::DockStyle::from_ui();
    }
    ~DockFrames() { ImGui::DestroyContext(ctx); }
    DockFrames(const DockFrames&) = delete;
    DockFrames& operator=(const DockFrames&) = delete;

    docking::Permissions permissions_of(const Id& p) const {
        const auto it = perms.find(p);
        if (it != perms.end()) return it->second;
        if (p == "canvas") return {};
        return {true, true, true, true};
    }

    // One frame of the surface over `layout`.
    docking::surface::DockOutput<Id> frame(const docking::Layout<Id>& layout) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        io.MouseDown[1] = right_down;
        for (const int k : {kEscape, kLeft, kRight, kUp, kDown})
            io.KeysDown[k] = std::find(keys.begin(), keys.end(), k) != keys.end();
        content.bodies.clear();
        content.headers.clear();
        content.held.clear();
        ImGui::NewFrame();
        access_log::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(host);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("dock-host", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleVar(2);
        docking::surface::DockArea<Id> area{blocked, area_id, raise};
        auto out = std::move(area).show_with_limits(
            layout, style, [](const Id& p) { return p; },
            [this](const Id& p) { return permissions_of(p); },
            [this](const Id& p) {
                const auto it = limits.find(p);
                return it == limits.end() ? docking::surface::PanelLimits{} : it->second;
            },
            content);
        if (after) after();
        ImGui::End();
        ImGui::Render();
        return out;
    }

    docking::surface::DockOutput<Id> frame(std::string_view layout) {
        return frame(docking_notation::parse(layout));
    }

    // Pointer at p, then pressed there, each in a frame of its own.
    docking::surface::DockOutput<Id> press(ImVec2 p, std::string_view layout) {
        pointer = p;
        frame(layout);
        down = true;
        return frame(layout);
    }
    docking::surface::DockOutput<Id> release(std::string_view layout) {
        down = false;
        return frame(layout);
    }
    // A key pressed in one frame and let go in the next; the first frame's output.
    docking::surface::DockOutput<Id> tap(int key, std::string_view layout) {
        keys.push_back(key);
        auto out = frame(layout);
        keys.erase(std::find(keys.begin(), keys.end(), key));
        frame(layout);
        return out;
    }

    // The controls of the last frame with that role, first drawn first.
    static std::vector<access_log::Widget> widgets(const char* role) {
        std::vector<access_log::Widget> out;
        for (const access_log::Widget& w : access_log::widgets())
            if (std::string_view(w.role) == role) out.push_back(w);
        return out;
    }
    static std::optional<access_log::Widget> widget(std::string_view label, const char* role) {
        for (const access_log::Widget& w : access_log::widgets())
            if (w.label == label && std::string_view(w.role) == role) return w;
        return std::nullopt;
    }
    // The centre of a control of the last frame, in whole points as the
    // toolkit keeps the pointer.
    static ImVec2 centre_of(std::string_view label, const char* role) {
        const auto w = widget(label, role);
        EXPECT_TRUE(w.has_value()) << label << " " << role;
        if (!w) return ImVec2(-1, -1);
        return ImVec2(std::floor(w->rect[0] + w->rect[2] * 0.5f),
                      std::floor(w->rect[1] + w->rect[3] * 0.5f));
    }
};

// Actions as text, to compare with the expected ones in a table.
inline std::string action_text(const docking::Action<Id>& a) {
    using A = docking::Action<Id>;
    using docking_notation::number_text;
    auto rect = [](const docking::Rect& r) {
        return number_text(r[0]) + "," + number_text(r[1]) + "," + number_text(r[2]) + "," +
               number_text(r[3]);
    };
    return std::visit(
        [&](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, A::Move>) {
                std::string where;
                if (const auto* t = std::get_if<docking::Placement<Id>::Tab>(&k.placement.kind))
                    where = "tab" + (t->before ? " before " + *t->before : std::string());
                else {
                    static const char* zones[] = {"center", "left", "right", "top", "bottom"};
                    where = zones[static_cast<int>(
                        std::get<docking::Placement<Id>::Split>(k.placement.kind).zone)];
                }
                return "move " + k.panel + " " + where + " of " + k.anchor;
            } else if constexpr (std::is_same_v<K, A::Float>) {
                return "float " + k.panel + " @" + rect(k.rect);
            } else if constexpr (std::is_same_v<K, A::Close>) {
                return "close " + k.panel;
            } else if constexpr (std::is_same_v<K, A::Activate>) {
                return "activate " + k.panel;
            } else if constexpr (std::is_same_v<K, A::MoveFloating>) {
                return "place " + k.panel + " @" + rect(k.rect);
            } else if constexpr (std::is_same_v<K, A::ResizeSplit>) {
                std::string path;
                for (const bool b : k.path) path += b ? "1" : "0";
                return "resize split [" + path + "] " + number_text(k.size.value);
            } else if constexpr (std::is_same_v<K, A::SetStackOpen>) {
                return std::string(k.open ? "open " : "collapse ") + k.panel;
            } else if constexpr (std::is_same_v<K, A::ResizeStack>) {
                return "weigh " + k.panel + " " + (k.height ? number_text(*k.height) : "none");
            } else {
                return "other";
            }
        },
        a.kind);
}

inline std::vector<std::string> actions_text(const docking::surface::DockOutput<Id>& out) {
    std::vector<std::string> v;
    for (const auto& a : out.actions) v.push_back(action_text(a));
    return v;
}

} // namespace loom_ui::test
