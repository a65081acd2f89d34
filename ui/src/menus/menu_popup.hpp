// Drawing a menu of sections inside an open popup of the toolkit.
#pragma once

#include <optional>
#include <string>

#include "menus/context_menu.hpp"

namespace zendral_ui::menu_popup {

// Draws the sections with a separator between them: items with their
// shortcut text (greyed out when disabled) and submenus. Returns the id of
// the item clicked this frame; the toolkit then closes the popup.
std::optional<std::string> draw(const context_menu::Sections& sections);

// Begins the popup, as ImGui::BeginPopup does, with the padding of the menu
// bar's menus: the canvas draws inside a window without padding, which a
// popup begun there would take, and its rows would then reach past the
// popup's edges and its last row past its bottom.
bool begin(const char* id);

} // namespace zendral_ui::menu_popup
