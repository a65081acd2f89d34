// Resizable windows that are never narrower than their contents: the width
// the contents reached in one frame is kept and asked of the window from the
// next frame on, so translated texts widen the window instead of being cut.
// Interface thread only.
//
//   managers::fit_next_window("pstyle");
//   if (ImGui::Begin(...)) { ...contents...; managers::keep_window_fit("pstyle"); }
//   ImGui::End();
#pragma once

#include <string_view>

namespace zendral_ui::managers {

// Before the window's Begin: at least the kept width (no wider than the
// screen), any height; the user may still make it wider.
void fit_next_window(std::string_view key);

// Inside the window, after its contents: keeps the width they reached when
// that is more than the window has (the widest so far), with
// `reach_x` (a screen x) for a child window that cannot widen its parent, and
// moves the window left when it would now stand past the screen's right edge.
void keep_window_fit(std::string_view key, float reach_x = 0.0f);

// The screen x the current window's contents reach, with its right padding
// and vertical scroll bar: what a child window reports to keep_window_fit.
float contents_reach();

} // namespace zendral_ui::managers
