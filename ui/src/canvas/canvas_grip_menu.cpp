// The grip menu's entries in the toolkit's popup.
#include <imgui.h>

#include <string>

#include "canvas/canvas_dyninput.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::canvas {

void grip_menu(std::span<const GripAction> actions, std::uint8_t& choice) {
    for (const GripMenuEntry& e : grip_menu_entries(actions)) {
        // MenuItem closes the popup when clicked.
        if (ImGui::MenuItem(i18n::shown(i18n::t(e.text)).c_str())) choice = e.code;
    }
}

} // namespace zendral_ui::canvas
