// What the cells of a layer row share: their height, text size and corner
// rounding, and the identity each cell's widgets are made under.
#pragma once

#include <imgui.h>

#include <string>

namespace zendral_ui::layers::detail {

inline constexpr float kCellHeight = 20.0f;
inline constexpr float kTextSize = 12.5f;
inline constexpr float kRounding = 2.0f;

// A cell's widgets are told apart by a fixed part and the layer's name, so
// a name holding "##" or "###" cannot clash with the toolkit's id markers.
inline void push_identity(const char* fixed, const std::string& name) {
    ImGui::PushID(fixed);
    ImGui::PushID(name.data(), name.data() + name.size());
}

inline void pop_identity() {
    ImGui::PopID();
    ImGui::PopID();
}

} // namespace zendral_ui::layers::detail
