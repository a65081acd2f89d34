// The brand dialogs' texts laid out through the bidirectional labels and
// buttons: a line at a size and tone, placed in the available width, and a
// button of a least size placed the same way.
#pragma once

#include <string_view>

#include "bidi.hpp"

namespace vt_dialogs::detail {

using bidi::Align;
using bidi::Tone;

// A label at `size` points (0: the window's font size) in the direction
// given, aligned in the available width.
void line(std::string_view text, bool rtl, float size, Tone tone, Align align);
// A standard button at least `min_w` × `min_h` points, placed by `align`;
// true when clicked.
bool button(std::string_view text, bool rtl, float min_w, float min_h, Align align);

} // namespace vt_dialogs::detail
