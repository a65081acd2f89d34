// The aligned texts the brand dialogs lay out: one line (or a wrapped block)
// at a size, in a tone of the theme, placed left, centred or right in the
// available width.
#pragma once

#include <string_view>

namespace vt_dialogs::detail {

enum class Tone { Strong, Normal, Weak };
enum class Place { Left, Center, Right };

// A single line of text at `size` points (0: the window's font size).
void line(std::string_view text, float size, Tone tone, Place place);
// A button at least `min_w` × `min_h` points, placed like `line`; recorded
// for the control channel under `record`.
bool button(std::string_view record, std::string_view text, float min_w, float min_h,
            Place place);

} // namespace vt_dialogs::detail
