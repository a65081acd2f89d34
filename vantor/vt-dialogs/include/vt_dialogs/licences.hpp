// The licences view of the About box: each licence document with its name
// and full text, under a heading, with a hint that the text can be selected
// and a "Copy all" button that puts every document on the clipboard. The
// documents are the program's own licence documents, then the licences of the
// libraries and fonts it is built with, taken at build time from the
// copyright files their packages install.
//
//   vt_dialogs::licences::licences_view(vt_dialogs::licences::documents(), true);
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vt_dialogs {

namespace licences {

struct LicenceDoc {
    std::string_view name;
    std::string_view text;
};

// The documents built into the program, in the order they are shown.
std::span<const LicenceDoc> documents();

// What "Copy all" copies: each document's name, two newlines and its text,
// the documents joined by two newlines.
std::string copy_all_text(std::span<const LicenceDoc> docs);

// The height of the documents' list for a window content `height` points
// high: min(480, max(120, height − 240)).
float list_height(float height);

void licences_view(std::span<const LicenceDoc> docs, bool left_to_right);

} // namespace licences
} // namespace vt_dialogs
