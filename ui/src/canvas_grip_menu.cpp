// The grip menu's entries in the toolkit's popup.
#include <imgui.h>

#include <string>

#include "zendral_ui/canvas_dyninput.hpp"

namespace zendral_ui::canvas {

namespace {

// The interface-language lookup. No catalog is installed yet, and a text
// without a translation shows as it is.
std::string tr(std::string_view text) {
    return std::string(text);
}

} // namespace

void grip_menu(std::span<const GripAction> actions, std::uint8_t& choice) {
    for (const GripMenuEntry& e : grip_menu_entries(actions)) {
        // MenuItem closes the popup when clicked.
        if (ImGui::MenuItem(tr(e.text).c_str())) choice = e.code;
    }
}

} // namespace zendral_ui::canvas
