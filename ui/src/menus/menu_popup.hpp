// Drawing a menu of sections inside an open popup of the toolkit.
#pragma once

#include <optional>
#include <string>

#include "zendral_ui/menus/context_menu.hpp"

namespace zendral_ui::menu_popup {

// Draws the sections with a separator between them: items with their
// shortcut text (greyed out when disabled) and submenus. Returns the id of
// the item clicked this frame; the toolkit then closes the popup.
std::optional<std::string> draw(const context_menu::Sections& sections);

} // namespace zendral_ui::menu_popup
