// Choosing one name out of a list: a menu button whose caption is the current
// value; opened, it lists the names in the caller's order, and a click on one
// gives that name back to the row and closes the menu. The row builds and
// sends its own command.
//
//   std::vector<std::string> names = {"ByLayer", "ByBlock"};
//   names.insert(names.end(), linetypes.begin(), linetypes.end());
//   if (auto picked = pick_menu(current, names)) pending = {"linetype", {{"current", *picked}}};
//
// "ByLayer" and "ByBlock" (exactly so spelled) are shown translated, as the
// caption and as entries, and always given back in English.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_ui::palettes {

// The text a name is shown as: the translation of exactly "ByLayer" or
// "ByBlock", every other name as it is.
std::string display_name(std::string_view name);

// A button showing `caption`; a click opens its menu below it (and a second
// click closes it). Inside an open menu it is a submenu entry instead. True
// while the menu is open: fill it, then call end_menu_button().
// `ImGui::CloseCurrentPopup()` inside closes it.
bool begin_menu_button(std::string_view caption);
void end_menu_button();

// The name picked in this frame, or nothing.
std::optional<std::string> pick_menu(std::string_view current, const std::vector<std::string>& names);

} // namespace zendral_ui::palettes
