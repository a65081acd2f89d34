// The canvas's right-click menus in the toolkit: the command menu with the
// timing of a right-click during a command, and the idle menu.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "menu_popup.hpp"
#include "menus/context_menu.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::context_menu {

namespace {

constexpr const char* kCommandMenu = "zd_command_menu";
constexpr const char* kCanvasMenu = "zd_canvas_menu";

// The right-click's press lives in the toolkit's per-window memory until the
// release takes it out.
std::optional<Press> load_press() {
    ImGuiStorage* store = ImGui::GetStateStorage();
    const ImGuiID id = ImGui::GetID("zd_command_menu_press");
    if (store->GetInt(id, 0) == 0) return std::nullopt;
    Press press{store->GetFloat(id + 1), Vec2{store->GetFloat(id + 2), store->GetFloat(id + 3)}};
    // The stamp is kept as an int, bit for bit: a float would round it.
    if (store->GetInt(id + 4, 0) != 0)
        press.stamp = static_cast<std::uint32_t>(store->GetInt(id + 5, 0));
    return press;
}

void store_press(const std::optional<Press>& press) {
    ImGuiStorage* store = ImGui::GetStateStorage();
    const ImGuiID id = ImGui::GetID("zd_command_menu_press");
    store->SetInt(id, press ? 1 : 0);
    if (!press) return;
    store->SetFloat(id + 1, static_cast<float>(press->time));
    store->SetFloat(id + 2, static_cast<float>(press->pos.x));
    store->SetFloat(id + 3, static_cast<float>(press->pos.y));
    store->SetInt(id + 4, press->stamp ? 1 : 0);
    store->SetInt(id + 5, static_cast<int>(press->stamp.value_or(0)));
}

// The stamp of the frame's right-button press or release. A frame changes a
// button at most once (see `split_frame`), so the last such event is it.
std::optional<std::uint32_t> right_button_stamp(const std::vector<InputEvent>& events) {
    std::optional<std::uint32_t> stamp;
    for (const InputEvent& e : events) {
        const auto* b = std::get_if<PointerButton>(&e);
        if (b != nullptr && b->button == Button::Secondary) stamp = b->time_ms;
    }
    return stamp;
}

} // namespace

bool in_command(CadApp& app, bool hovered, bool secondary_click,
                const std::vector<InputEvent>& events) {
    RightClick click;
    click.pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    click.released = ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    // The press time goes through the same float the memory keeps.
    click.time = static_cast<float>(ImGui::GetTime());
    if (ImGui::IsMousePosValid()) {
        const ImVec2 pos = ImGui::GetIO().MousePos;
        click.pointer = Vec2{pos.x, pos.y};
    }
    click.hovered = hovered;
    if (click.pressed || click.released) click.stamp = right_button_stamp(events);
    std::optional<Press> press = load_press();
    const bool open = opens_command_menu(app, press, click);
    store_press(press);

    if (!in_command_state(app)) return false;
    if (open) ImGui::OpenPopup(kCommandMenu);
    std::optional<std::string> chosen;
    if (menu_popup::begin(kCommandMenu)) {
        if (auto sections = command_entries(app)) chosen = menu_popup::draw(*sections);
        ImGui::EndPopup();
    }
    if (chosen) choose(app, *chosen);
    return hovered && secondary_click && !open && app.time_sensitive_right_click &&
           in_command_state(app);
}

void show(CadApp& app, bool open_now) {
    if (open_now) ImGui::OpenPopup(kCanvasMenu);
    if (!menu_popup::begin(kCanvasMenu)) return;
    const bool snap = app.snap_menu;
    const std::optional<std::string> chosen =
        menu_popup::draw(snap ? snap_entries(app) : entries(app));
    ImGui::EndPopup();
    if (!chosen) return;
    if (!snap) {
        choose(app, *chosen);
    } else if (*chosen == "dsettings") {
        app.cmdline.buffer.clear();
        app.start("dsettings");
    } else {
        // A snap word answers the prompt; what is typed stays.
        (void)app.run_cmdline(*chosen);
    }
}

} // namespace zendral_ui::context_menu
