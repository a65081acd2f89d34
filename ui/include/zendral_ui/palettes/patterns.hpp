// Picking a hatch pattern by name: the list of the patterns a hatch can take,
// the built-in ones in library order and then those loaded from pattern
// files, in a scroll area 372 points wide. Drawn inside an open menu or
// popup, which the caller closes once a name was picked.
//
//   if (begin_menu_button(hatch.pattern)) {
//       if (auto name = patterns::menu(hatch.pattern)) { send(*name); ImGui::CloseCurrentPopup(); }
//       end_menu_button();
//   }
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_ui::palettes::patterns {

inline constexpr float kMenuWidth = 372.0f;

// Every pattern name the engine knows, in the order the menu lists them.
std::vector<std::string> names();

// The list, with the current pattern marked (ASCII case ignored); the name
// clicked in this frame, or nothing.
std::optional<std::string> menu(std::string_view current);

} // namespace zendral_ui::palettes::patterns
