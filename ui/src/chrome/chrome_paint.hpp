// Small painting helpers the chrome shares: token colours at a strength,
// text placed by its left edge or centre, hover tests by rectangle.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

#include "chrome/chrome.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::chrome::detail {

// The toolkit blends straight (not premultiplied) alpha.
ImU32 col(Color32 c);
// The same colour as the toolkit's float colour.
ImVec4 col_vec(Color32 c);
// Every channel, alpha included, times f and rounded: hover fills and lit
// toggles.
Color32 strength(Color32 c, double f);

ImVec2 iv(float x, float y);

// The rectangle shrunk by `by` on every side.
inline Rect inset(const Rect& r, float by) {
    return {r.min_x + by, r.min_y + by, r.max_x - by, r.max_y - by};
}

// The interface text for an English text, in the current interface
// language (English when there is no translation).
std::string tr(std::string_view english);

float text_width(std::string_view text, float size);
// Text with its left edge at x, centred vertically on cy.
void text_left(ImDrawList* dl, std::string_view text, float size, float x, float cy, ImU32 c);
// Text centred on (cx, cy).
void text_centred(ImDrawList* dl, std::string_view text, float size, float cx, float cy, ImU32 c);

// A paragraph from the cursor, wrapped to `width` points, as one item: in a
// right-to-left language broken into lines first, each in visual order.
void paragraph(std::string_view text, float width);

// An invisible clickable area over the rectangle, under the current id.
// True when it was clicked with the primary button.
bool hit_area(const char* id, const Rect& r);

// Whether the pointer is over the rectangle of the current window (and no
// popup or other window covers it).
bool pointer_over(const Rect& r);

// A click on the anchor drawn last toggles its popup. The toolkit closes an
// open popup as soon as the button goes down outside it, so whether it was
// open in the frame before is noted at that moment (under the anchor's id,
// from `note_popup`), and the release then leaves it closed.
void toggle_popup(const char* popup, bool clicked);
// Notes, under the current id, whether the anchor's popup is open this frame.
void note_popup(bool open);

// A fixed window over the rectangle, without padding, border or scrolling;
// the caller paints its background. End with ImGui::End().
void begin_panel(const char* id, const Rect& r);
void end_panel();

} // namespace zendral_ui::chrome::detail
