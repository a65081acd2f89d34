// The branded header of the About box: a band of brand art, the product's
// name, version and stage, its tagline, a link to its web page, the
// trademark line and the button to the licences. It reports what was
// clicked; the About box acts on it.
//
//   auto action = vt_dialogs::branded_about::branded_about_contents(
//       zendral_ui::about::info(true), true, ImGui::GetTime(), false);
#pragma once

#include "zendral_ui/dialogs/about.hpp"

namespace vt_dialogs::branded_about {

using zendral_ui::about::AboutAction;
using zendral_ui::about::AboutInfo;

// The link's text: the address without every leading "https://".
std::string_view link_text(std::string_view url);

AboutAction branded_about_contents(const AboutInfo& info, bool left_to_right, double seconds,
                                   bool reduce_motion);

} // namespace vt_dialogs::branded_about
