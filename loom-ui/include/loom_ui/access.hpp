// How the widgets of the docking library describe themselves. Right after the
// toolkit adds a widget's item, the widget hands its accessible label, its
// role ("tab", "button", "splitter", "menu", "menuitem") and, where it has
// one, its selected state to the receiver that the application set; the
// receiver reads the rest (identity, rectangle, enabled state) from the
// toolkit's last item. Without a receiver the descriptions go nowhere.
//
//   access::set_receiver(&list_control);   // once, before drawing
//   ...
//   ImGui::ItemAdd(bb, id);
//   access::describe_last_item(label, "tab", selected);
#pragma once

#include <optional>
#include <string_view>

namespace loom_ui::access {

using Receiver = void (*)(std::string_view label, const char* role, std::optional<bool> selected);

// Replaces the receiver; null sets none.
void set_receiver(Receiver receiver);
Receiver receiver();

// The item the toolkit added last, described to the receiver.
void describe_last_item(std::string_view label, const char* role, std::optional<bool> selected);

} // namespace loom_ui::access
