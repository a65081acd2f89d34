// Labels of a right-to-left interface in the order the toolkit must draw
// them. The toolkit shapes each run of Arabic script and turns that run right
// to left itself, but lays a whole label out left to right: left alone, the
// words of an Arabic phrase come out in reverse. `shown` reorders a label as
// one right-to-left paragraph (the bidirectional algorithm of the text
// engine), mirrors the brackets of right-to-left runs, and hands every run of
// Arabic script back in logical order for the toolkit to turn.
//
//   ImGui::TextUnformatted(i18n::shown(label).c_str());
//   control::record_last_text(label); // the logical text
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_ui::i18n {

// Whether the current language is written right to left.
bool right_to_left();
// Whether the text reads as a right-to-left paragraph, as `shown` orders it:
// the current language is written right to left and the text holds a
// right-to-left character. Where its line starts follows from it.
bool right_to_left(std::string_view text);
// The label as the toolkit must be given it in the current language: the
// visual form in a right-to-left language when it holds a right-to-left
// character, else the label itself. An id after "##" is kept as it is.
std::string shown(std::string_view label);
// The visual form of one line for the toolkit, whatever the language.
std::string visual_for_toolkit(std::string_view line);
// A paragraph broken greedily at spaces into lines no wider than `width`
// (as `measure` gives a text's width; a word wider than that stays alone on
// its line), each line then as `shown` gives it. The toolkit's own wrapping
// would put the end of a reordered paragraph on its first line, so a
// wrapped right-to-left text is broken in logical order first.
std::vector<std::string> shown_lines(std::string_view text, float width,
                                     const std::function<float(std::string_view)>& measure);

} // namespace zendral_ui::i18n
