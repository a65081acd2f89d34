// Values the dialogs keep from frame to frame but not from run to run, under
// toolkit ids, for as long as the toolkit context lives: the Drawing Units
// dialog's edited values, the About box's face, the credits' view, the text
// of a focused field. Each context has its own memory, forgotten when the
// context is destroyed.
//
//   if (const Values* v = memory::find<Values>(id)) ...;
//   memory::put(id, values);
//   memory::forget(id);
#pragma once

#include <imgui.h>

#include <any>
#include <utility>

namespace zendral_ui::dialogs::memory {

// What the current context keeps under an id, or null (also without a
// context); `slot` makes an empty entry when there is none.
const std::any* peek(ImGuiID id);
std::any* slot(ImGuiID id);
void forget(ImGuiID id);

template <typename T>
const T* find(ImGuiID id) {
    const std::any* kept = peek(id);
    return kept ? std::any_cast<T>(kept) : nullptr;
}

template <typename T>
void put(ImGuiID id, T value) {
    if (std::any* kept = slot(id)) *kept = std::move(value);
}

} // namespace zendral_ui::dialogs::memory
