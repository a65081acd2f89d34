// The multiline-text editor's panel, toolbar and ruler. The text area is in
// mtext_text_area.cpp; what the controls do is in mtext_editor_logic.cpp.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chrome/theme_fonts.hpp"
#include "i18n/rtl.hpp"
#include "zendral_color/color.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/mtext/mtext_editor.hpp"
#include "zendral_ui/platform/input.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::mtext_editor {

namespace {

using loom_ui::toolkit_colour;

// The editor's state between frames: one per toolkit context, under the
// fixed id "mtext_editor_state", so it goes with the context it was made in.
struct Stored {
    // The context that was current when the state was made; `stored_state` compares it, so the
    // text of one context does not turn up in another.
    ImGuiContext* context = nullptr;
    ImGuiID id = 0;
    std::optional<State> state;
};
// One slot for each thread. Opening the editor under another context overwrites whatever the slot
// still held.
thread_local Stored tl_stored;

ImGuiID state_id() {
    return ImHashStr("mtext_editor_state");
}

// Null means that the editor is not open in the current context. The pointer goes into the
// thread's slot, so it must not be used after `forget`.
State* stored_state() {
    if (tl_stored.context != ImGui::GetCurrentContext() || tl_stored.id != state_id())
        return nullptr;
    return tl_stored.state ? &*tl_stored.state : nullptr;
}

// Clears the state alone; the context and id stay, and `stored_state` still answers null because
// the optional is empty.
void forget() {
    tl_stored.state.reset();
}

std::string tr(std::string_view english) {
    return std::string(i18n::t(english));
}

// Asks about the item submitted last, so it has to be called before the next control. The "%s"
// keeps a percent sign in a translated text from being read as a format.
void hover(const std::string& text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(text).c_str());
}

ImU32 palette_u32(std::uint8_t index) {
    const zendral_color::Rgb c = zendral_color::PALETTE[index];
    return IM_COL32(c.r, c.g, c.b, 255);
}

// The colour a format shows in the colour button.
ImVec4 shown_colour(const CharFmt& f) {
    // Indices from 256 up have no place in the palette's eight-bit range and are shown as colour
    // 7.
    if (const auto* p = std::get_if<zendral_fonts::PaletteColour>(&f.colour))
        return ImGui::ColorConvertU32ToFloat4(
            palette_u32(static_cast<std::uint8_t>(p->index < 256 ? p->index : 7)));
    // Splits the packed value from the top byte down: 0xFF8000 becomes red 1.0, green 128/255 and
    // blue 0.
    if (const auto* t = std::get_if<zendral_fonts::TrueColour>(&f.colour))
        return ImVec4(static_cast<float>((t->rgb >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((t->rgb >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(t->rgb & 0xFF) / 255.0f, 1.0f);
    // A format without a colour of its own shows in the theme's text colour.
    return ImGui::GetStyleColorVec4(ImGuiCol_Text);
}

// A selectable button whose label is drawn in its own way.
enum class Face : std::uint8_t { Bold, Italic, Underline, Strike, Plain };

// The selectable has a hidden label and supplies the hit area and the highlight; the visible label
// is painted over it through the draw list, where the strokes for each face can be added.
bool toggle_button(const char* label, bool on, Face face) {
    // The width must stay equal to the 22 used in `toggles_width`, or groups would wrap at the
    // wrong place.
    const ImVec2 size(22.0f, 0.0f);
    // Read before the selectable is submitted, because that moves the cursor on and the label must
    // be painted where the button began.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Selectable((std::string("##") + label).c_str(), on,
                                           ImGuiSelectableFlags_None, size);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    const ImVec2 ts = ImGui::CalcTextSize(label);
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 p(at.x + (size.x - ts.x) * 0.5f, at.y);
    dl->AddText(p, ink, label);
    switch (face) {
    case Face::Bold:
        // Bold is imitated by painting the label a second time, one pixel to the right.
        dl->AddText(ImVec2(p.x + 1.0f, p.y), ink, label);
        break;
    case Face::Italic:
        dl->AddLine(ImVec2(p.x + ts.x, p.y + 1.0f), ImVec2(p.x, p.y + h - 1.0f), ink, 1.0f);
        break;
    case Face::Underline:
        dl->AddLine(ImVec2(p.x, p.y + h), ImVec2(p.x + ts.x, p.y + h), ink, 1.0f);
        break;
    case Face::Strike:
        dl->AddLine(ImVec2(p.x, p.y + h * 0.55f), ImVec2(p.x + ts.x, p.y + h * 0.55f), ink,
                    1.0f);
        break;
    case Face::Plain:
        break;
    }
    return clicked;
}

// The width of `count` toggle buttons side by side, the toolbar's groups:
// a group goes to the next row whole, so no button of it is cut at the
// editor's edge.
float toggles_width(std::size_t count) {
    // Four buttons take 4 * 22 + 3 * 2 = 94 pixels. The count must be at least 1, because `count -
    // 1` is unsigned and would wrap at 0.
    return static_cast<float>(count) * 22.0f + static_cast<float>(count - 1) * 2.0f;
}

// Continues the row when the next control fits and starts a new row otherwise. With the cursor at
// 300 and the right edge at 380, a group of 94 would end at 394 and so wraps.
void same_line_wrapped(float next_width) {
    ImGui::SameLine();
    // The content region is measured from the window's corner while the cursor is in screen
    // coordinates, hence the window position added here.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (ImGui::GetCursorScreenPos().x + next_width > right) ImGui::NewLine();
}

void separator() {
    same_line_wrapped(8.0f);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x + 3.0f, p.y + 3.0f),
                                        ImVec2(p.x + 3.0f, p.y + h - 3.0f),
                                        ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
    // A line in the draw list takes no room, so this empty item reserves it and gives the next
    // `SameLine` something to follow.
    ImGui::Dummy(ImVec2(6.0f, h));
}

constexpr std::array<const char*, 6> kFonts{"Arial",   "Times New Roman", "Courier New",
                                            "Verdana", "Georgia",         "Calibri"};

// The input the editor takes in the frame it opens in: only what came after
// the last Enter pressed in that frame. The command line drew first and took
// that Enter, with everything typed before it, to end the answer that opened
// the editor (a typed corner); given to the text as well, it would start the
// text with an empty paragraph.
Frame input_after_opening(const Frame& frame) {
    // Only the input is copied; the other members of the result keep their defaults, so it serves
    // for reading events and not for asking a repaint.
    Frame out;
    out.input = frame.input;
    const std::vector<InputEvent>& events = frame.input.events;
    std::size_t from = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // For the events "5", Enter, "a" the start becomes 2 and only "a" is kept. Without an
        // Enter it stays 0 and all events pass; the release of the key does not count.
        const auto* k = std::get_if<KeyEvent>(&events[i]);
        if (k != nullptr && k->pressed && (k->key == Key::Enter || k->key == Key::KeypadEnter))
            from = i + 1;
    }
    out.input.events.assign(events.begin() + static_cast<std::ptrdiff_t>(from), events.end());
    return out;
}

} // namespace

// --- Toolbar ------------------------------------------------------------------

void toolbar(State& s, double th) {
    // A copy taken before any control runs, so a change made further down shows in the toolbar
    // from the next frame.
    const CharFmt shown = shown_format(s);
    // Set by the controls that act in one click; at the end it sends the keyboard back to the
    // text. The height field and the colour picker leave it alone, because taking the focus would
    // break off a drag or typing in them.
    bool changed = false;

    // The panel has no window padding, so this item makes the left margin and gives the first row
    // its height.
    ImGui::Dummy(ImVec2(4.0f, ImGui::GetFrameHeight()));

    // Font.
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120.0f);
    const std::string face = shown.font ? *shown.font : s.model.font;
    const bool font_open = ImGui::BeginCombo("##mtext_font", face.c_str());
    control::record_last_item("mtext_font", "combo", std::nullopt);
    if (font_open) {
        // A font of the selection that is not in the fixed list is added at the end, so that the
        // list can show it as chosen.
        std::vector<std::string> names(kFonts.begin(), kFonts.end());
        if (shown.font && std::find(names.begin(), names.end(), *shown.font) == names.end())
            names.push_back(*shown.font);
        for (const std::string& name : names) {
            const bool chosen = ImGui::Selectable(name.c_str(), name == face);
            control::record_last_item(name, "item", name == face);
            if (chosen) {
                change(s, [&](CharFmt& f) { f.font = name; });
                changed = true;
            }
        }
        ImGui::EndCombo();
    }

    // Height: the field keeps the keyboard while it is dragged or typed in.
    same_line_wrapped(70.0f);
    ImGui::SetNextItemWidth(70.0f);
    // Text without a height of its own shows the height of the whole object.
    double h = shown.height ? *shown.height : th;
    // The range and the drag step follow the object's height: for 2.5 they are 0.125 to 125 in
    // steps of 0.05. The clamp flag holds typed values to the same range.
    const double lo = 0.05 * th;
    const double hi = 50.0 * th;
    if (ImGui::DragScalar("##mtext_height", ImGuiDataType_Double, &h,
                          static_cast<float>(0.02 * th), &lo, &hi, "%.4g",
                          ImGuiSliderFlags_AlwaysClamp))
        set_height(s, h, th);
    control::record_last_item("mtext_height", "field", std::nullopt);
    hover(tr("Text height"));

    separator();

    struct Flag {
        const char* label;
        std::string tip;
        // A pointer to the member lets one loop both read the flag from the shown format and hand
        // it to `toggle`.
        bool CharFmt::*flag;
        Face face;
    };
    const std::array<Flag, 4> flags{{{"B", tr("Bold"), &CharFmt::bold, Face::Bold},
                                     {"I", tr("Italic"), &CharFmt::italic, Face::Italic},
                                     {"U", tr("Underline"), &CharFmt::underline, Face::Underline},
                                     {"O", tr("Overline"), &CharFmt::overline, Face::Strike}}};
    bool first = true;
    for (const Flag& f : flags) {
        // The first button asks for the room of the whole group; the others follow at a fixed gap
        // of 2 without a check, which is what keeps the group in one row.
        if (first)
            same_line_wrapped(toggles_width(flags.size()));
        else
            ImGui::SameLine(0.0f, 2.0f);
        first = false;
        const bool clicked = toggle_button(f.label, shown.*(f.flag), f.face);
        control::record_last_item(f.label, "selectable", shown.*(f.flag));
        if (clicked) {
            toggle(s, f.flag);
            changed = true;
        }
        hover(f.tip);
    }

    // Colour.
    same_line_wrapped(ImGui::CalcTextSize("A\xE2\x96\xBE").x + 2.0f * ImGui::GetStyle().FramePadding.x);
    // Pushed around the button alone, so the popup's own texts keep the normal colour.
    ImGui::PushStyleColor(ImGuiCol_Text, shown_colour(shown));
    const bool colour_menu = ImGui::Button("A\xE2\x96\xBE##mtext_colour");
    ImGui::PopStyleColor();
    control::record_last_item("A\xE2\x96\xBE", "button", std::nullopt);
    hover(tr("Text color"));
    // The request opens the popup once; `BeginPopup` below then runs on every frame and reports
    // whether it is still open.
    if (colour_menu) ImGui::OpenPopup("mtext_colour_menu");
    if (ImGui::BeginPopup("mtext_colour_menu")) {
        const bool by_layer = ImGui::Button(i18n::shown(tr("ByLayer")).c_str());
        control::record_last_item("ByLayer", "button", std::nullopt);
        if (by_layer) {
            // ByLayer is stored as the absence of a colour, not as a colour value.
            change(s, [](CharFmt& f) { f.colour = zendral_fonts::NoColour{}; });
            changed = true;
            ImGui::CloseCurrentPopup();
        }
        for (std::uint8_t i = 1; i <= 7; ++i) {
            if (i > 1) ImGui::SameLine(0.0f, 3.0f);
            // All swatches share the label "##swatch", so the number has to tell their ids apart.
            ImGui::PushID(i);
            // Kept from before the button, which is invisible and moves the cursor; the coloured
            // square is painted at this place afterwards.
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const bool picked = ImGui::InvisibleButton("##swatch", ImVec2(18.0f, 18.0f));
            control::record_last_item("mtext_colour_" + std::to_string(i), "button", std::nullopt);
            if (picked) {
                change(s, [i](CharFmt& f) { f.colour = zendral_fonts::PaletteColour{i}; });
                changed = true;
                ImGui::CloseCurrentPopup();
            }
            ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 18.0f, p.y + 18.0f),
                                                      palette_u32(i), 2.0f);
            ImGui::PopID();
        }
        // With no colour set the picker starts from white, not from the theme's text colour that
        // the button shows.
        ImVec4 c = std::holds_alternative<zendral_fonts::NoColour>(shown.colour)
                       ? ImVec4(1, 1, 1, 1)
                       : shown_colour(shown);
        // The picker writes three floats starting at `c.x`, so red, green and blue land in x, y
        // and z.
        if (ImGui::ColorEdit3("##mtext_rgb", &c.x,
                              ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha)) {
            auto byte = [](float v) {
                // Clamps before scaling so that a value out of range cannot spill into the
                // neighbouring byte; 0.5 gives 127.5 and rounds to 128.
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            // Packs in the order `shown_colour` unpacks: 1.0, 0.5 and 0 become 0xFF8000.
            const std::uint32_t rgb = (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
            change(s, [rgb](CharFmt& f) { f.colour = zendral_fonts::TrueColour{rgb}; });
        }
        ImGui::EndPopup();
    }

    separator();

    // Alignment of the paragraphs.
    const std::uint8_t current = s.model.paras[paragraph_at(s.model, lower(s))].align;
    // The values 1 to 4 are compared with the `align` of the paragraph at the selection's lower
    // end; any other value lights none of the buttons.
    struct Align {
        const char* label;
        const char* name; // the control's name for the control channel
        std::string tip;
        std::uint8_t value;
    };
    const std::array<Align, 4> aligns{{{"\xE2\x87\xA4", "Left", tr("Left"), 1},
                                       {"\xE2\x86\x94", "Center", tr("Center"), 2},
                                       {"\xE2\x87\xA5", "Right", tr("Right"), 3},
                                       {"\xE2\x89\xA1", "Justify", tr("Justify"), 4}}};
    first = true;
    for (const Align& a : aligns) {
        if (first)
            same_line_wrapped(toggles_width(aligns.size()));
        else
            ImGui::SameLine(0.0f, 2.0f);
        first = false;
        const bool clicked = toggle_button(a.label, current == a.value, Face::Plain);
        control::record_last_item(a.name, "selectable", current == a.value);
        if (clicked) {
            align(s, a.value);
            changed = true;
        }
        hover(a.tip);
    }

    separator();

    // Lists, the stack and symbols.
    auto button = [&](const char* label, const char* name, const std::string& tip) {
        // Text width plus the padding on both sides is the width the button will take, so the wrap
        // is decided before it is drawn.
        same_line_wrapped(ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x);
        const bool clicked = ImGui::Button(label);
        control::record_last_item(name, "button", std::nullopt);
        hover(tip);
        return clicked;
    };
    if (button("\xE2\x80\xA2\xE2\x89\xA1", "Bulleted list", tr("Bulleted list"))) {
        make_list(s, zendral_fonts::para::ListStyle::Bullet, th);
        changed = true;
    }
    if (button("1\xE2\x89\xA1", "Numbered list", tr("Numbered list"))) {
        make_list(s, zendral_fonts::para::ListStyle::Number, th);
        changed = true;
    }
    if (button("a/b", "Stack the selected fraction", tr("Stack the selected fraction"))) {
        stack(s);
        changed = true;
    }
    struct Symbol {
        const char* label;
        const char* name;
        std::string tip;
        const char32_t* text;
    };
    const std::array<Symbol, 4> symbols{
        {{"\xE2\x87\xA5|", "Insert tab", tr("Insert tab"), U"\t"},
         {"\xC2\xB0", "Degree", tr("Degree"), U"\u00B0"},
         {"\xC2\xB1", "Plus/minus", tr("Plus/minus"), U"\u00B1"},
         {"\xE2\x8C\x80", "Diameter", tr("Diameter"), U"\u2300"}}};
    for (const Symbol& sym : symbols) {
        ImGui::PushID(sym.name);
        if (button(sym.label, sym.name, sym.tip)) {
            insert(s, sym.text);
            changed = true;
        }
        ImGui::PopID();
    }

    // Asked for once at the end, so that typing goes on in the text area after a click in the
    // toolbar.
    if (changed) s.field.want_focus = true;
}

// --- Ruler --------------------------------------------------------------------

void ruler(State& s, float f, float width, double th) {
    // Here `f` is the number of pixels for one text height and `th` that height in the drawing's
    // units; tabs and indents are stored in the latter. Both are divisors below and must be above
    // zero.
    const theme::Tokens tk = theme::Tokens::get();
    const ImU32 faint = toolkit_colour(tk.text_muted);
    const ImU32 accent = toolkit_colour(tk.accent);
    const ImU32 normal = toolkit_colour(tk.text);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    const ImVec2 r0 = ImGui::GetCursorScreenPos();
    // Both mouse buttons are named because an invisible button reacts to the left one alone by
    // default, and the right one removes tab stops.
    ImGui::InvisibleButton("##mtext_ruler", ImVec2(width, 20.0f),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    control::record_last_item("mtext_ruler", "button", std::nullopt);
    const bool over = ImGui::IsItemHovered();
    // Space on the focused ruler counts as a left click; the tab stop still goes to where the
    // mouse stands.
    const bool left_click = ImGui::IsItemClicked(ImGuiMouseButton_Left) ||
                            (ImGui::IsItemFocused() && ImGui::IsKeyPressed(ImGuiKey_Space));
    const bool right_click = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    if (over)
        ImGui::SetTooltip(
            "%s", i18n::shown(tr("Click the ruler to add a tab stop, right-click to remove one"))
                      .c_str());
    const ImVec2 r1(r0.x + width, r0.y + 20.0f);
    dl->AddRectFilled(r0, r1, toolkit_colour(tk.control_bg), 0.0f);

    // Scale in text heights.
    dl->AddLine(ImVec2(r0.x + 0.5f, r1.y), ImVec2(r0.x + 0.5f, r1.y - 7.0f), faint, 1.0f);
    // At a width of 400 and 16 pixels for a text height there are 25 ticks, with the long,
    // numbered ones at 5, 10, 15, 20 and 25. The cap of 400 limits the drawing work when the text
    // is tiny, and keeps the numbers within `digits`.
    const int n = std::min(400, static_cast<int>(std::floor(width / f)));
    for (int v = 1; v <= n; ++v) {
        const float x = r0.x + static_cast<float>(v) * f;
        const bool major = v % 5 == 0;
        dl->AddLine(ImVec2(x, r1.y), ImVec2(x, r1.y - (major ? 7.0f : 3.0f)), faint, 1.0f);
        if (major) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%d", v);
            dl->AddText(ImGui::GetFont(), 8.0f, ImVec2(x + 2.0f, r0.y + 1.0f), faint, digits);
        }
    }

    // A copy, so the tab stops and both markers are drawn from the values at the start of the
    // frame even when a drag changes the model below.
    const zendral_fonts::ParaProps para = s.model.paras[paragraph_at(s.model, lower(s))];
    // Turns a stored position into a screen x: 5 units at a text height of 2.5 and 16 pixels for
    // each height lie 32 pixels from the left edge.
    auto at = [&](double p) { return r0.x + static_cast<float>(p / th) * f; };
    for (const auto& [pos, kind] : para.tabs) {
        (void)kind;
        // Every tab stop is drawn as the same small corner, whatever its kind.
        const float x = at(pos);
        const ImVec2 pts[3] = {ImVec2(x, r1.y - 9.0f), ImVec2(x, r1.y - 2.0f),
                               ImVec2(x + 4.0f, r1.y - 2.0f)};
        dl->AddPolyline(pts, 3, accent, ImDrawFlags_None, 1.5f);
    }

    // The two indent markers; a drag writes the indents every frame.
    const ImGuiIO& io = ImGui::GetIO();
    // The mouse position as a ruler value, shared by the indent drag and by adding and removing
    // tab stops.
    const double v = ruler_value(io.MousePos.x, r0.x, f, th);
    bool moved = false;
    // The first line's indent is relative to the paragraph's: an indent of 5 with a first indent
    // of -2.5 puts the upper marker at 2.5, a hanging indent.
    const std::array<ImVec2, 2> centres{ImVec2(at(para.first_indent + para.indent), r0.y + 5.0f),
                                        ImVec2(at(para.indent), r1.y - 5.0f)};
    // The markers are placed by moving the cursor back over the ruler; it is restored after the
    // loop so that the text area starts below the strip.
    const ImVec2 saved = ImGui::GetCursorScreenPos();
    for (int marker = 0; marker < 2; ++marker) {
        const ImVec2 c = centres[static_cast<std::size_t>(marker)];
        ImGui::SetCursorScreenPos(ImVec2(c.x - 5.0f, c.y - 5.0f));
        ImGui::PushID("mtext_indent");
        ImGui::PushID(marker);
        ImGui::InvisibleButton("##marker", ImVec2(10.0f, 10.0f));
        control::record_last_item(marker == 0 ? "mtext_indent_first" : "mtext_indent_left",
                                  "button", std::nullopt);
        const bool hot = ImGui::IsItemHovered() || ImGui::IsItemActive();
        // The threshold of 0 drops the usual minimum distance, so small corrections of an indent
        // count as well.
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f) &&
            ImGui::IsMousePosValid()) {
            const double before_left = para.indent, before_first = para.first_indent;
            drag_indent(s, marker, v);
            // Looked up again from the model, since `para` is a copy and would not show what the
            // drag did.
            const auto& now = s.model.paras[paragraph_at(s.model, lower(s))];
            moved = moved || now.indent != before_left || now.first_indent != before_first;
        }
        ImGui::PopID();
        ImGui::PopID();
        const ImU32 ink = hot ? accent : normal;
        if (marker == 0)
            dl->AddTriangleFilled(ImVec2(c.x - 4.0f, r0.y + 1.0f), ImVec2(c.x + 4.0f, r0.y + 1.0f),
                                  ImVec2(c.x, r0.y + 9.0f), ink);
        else
            dl->AddTriangleFilled(ImVec2(c.x - 4.0f, r1.y - 1.0f), ImVec2(c.x + 4.0f, r1.y - 1.0f),
                                  ImVec2(c.x, r1.y - 9.0f), ink);
    }
    ImGui::SetCursorScreenPos(saved);

    // A frame in which a marker moved adds or removes no tab stop, so dragging an indent does not
    // leave one behind. The mouse must also be within the strip's width, as a press of Space can
    // come with the mouse elsewhere.
    if (!moved && ImGui::IsMousePosValid() && io.MousePos.x >= r0.x && io.MousePos.x <= r1.x) {
        if (left_click) s.model.add_tab(lower(s), upper(s), zendral_fonts::TabKind::Left, v);
        if (right_click) remove_tab(s, v, th);
    }
}

// --- The panel ----------------------------------------------------------------

void show(CadApp& app, Frame& frame) {
    zendral_engine::Session& session = app.session;
    // The running command decides whether the panel exists: it must be editing a multiline text,
    // and its prompt must take text and no point. As soon as that stops being so, the state is
    // dropped along with any text not yet handed over.
    std::optional<zendral_model::MText> mtext;
    if (session.running && session.running->machine)
        mtext = session.running->machine->editing_mtext();
    const auto prompt = mtext ? session.current_prompt() : std::nullopt;
    if (!mtext || !prompt || !prompt->accept.text || prompt->accept.point) {
        forget();
        return;
    }

    // The canvas's placement, or the middle of the window at a scale of 20.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    Box ref{vp->WorkPos.x, vp->WorkPos.y, vp->WorkPos.x + vp->WorkSize.x,
            vp->WorkPos.y + vp->WorkSize.y};
    double scale = 20.0;
    const std::optional<canvas::ViewMap>& view = app.canvas.view;
    if (view) {
        ref = Box{static_cast<float>(view->rect.min_x), static_cast<float>(view->rect.min_y),
                  static_cast<float>(view->rect.max_x), static_cast<float>(view->rect.max_y)};
        // The floor keeps a scale of zero out of the sizes computed from it below.
        scale = std::max(view->scale, 1e-6);
    }

    // Text that is already there (TEXTEDIT on a multiline text) is edited
    // here only when it holds plain paragraphs; formatted contents are left
    // to the command line, which gives them back unchanged.
    State* stored = stored_state();
    // Noted now, because `stored` is filled in further down and would no longer tell the first
    // frame from later ones.
    const bool opening = stored == nullptr;
    std::optional<std::u32string> existing;
    if (stored == nullptr && !mtext->contents.empty()) {
        existing = plain_paragraphs(mtext->contents);
        // No state is made in this case, so the question is asked again on the next frame and the
        // panel stays hidden.
        if (!existing) return;
    }
    if (stored == nullptr) {
        // Stays empty when there is no drawing or the text's style is not found in it.
        std::string font;
        if (session.current < session.docs.size() && session.docs[session.current].drawing)
            if (const auto* style = session.docs[session.current].drawing->text_style(mtext->style))
                font = style->font;
        tl_stored.context = ImGui::GetCurrentContext();
        tl_stored.id = state_id();
        tl_stored.state = fresh(font);
        stored = &*tl_stored.state;
        if (existing) {
            stored->model.set_text(*existing, CharFmt{});
            // Both ends of the selection go to the end of the text: nothing is selected and typing
            // continues after the last character.
            stored->primary = stored->secondary = stored->synced_cursor = existing->size();
        }
    }
    State& s = *stored;
    // Filtered in the opening frame alone; later frames read the real events. The copy lives until
    // the function returns, as `input` refers to it in the text area and in the key loop.
    const std::optional<Frame> opened_input =
        opening ? std::optional<Frame>(input_after_opening(frame)) : std::nullopt;
    const Frame& input = opened_input ? *opened_input : frame;

    const double th = text_height(*mtext);
    const float fs = font_size(th, scale);
    const float width = editor_width(*mtext, scale, ref.max_x - ref.min_x);
    const Vec2 a = view ? anchor(*mtext, ref, view->center, scale, width, th)
                        : Vec2{0.5 * (ref.min_x + ref.max_x), 0.5 * (ref.min_y + ref.max_y)};
    // The two heights were measured while drawing the previous frame, because this frame's are not
    // known until its controls are laid out.
    const Vec2 pos = panel_position(a, ref, width, s.head_height, s.body_height);

    const theme::Tokens tk = theme::Tokens::get();
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(pos.x), static_cast<float>(pos.y)));
    // A height of 0 leaves it to the toolkit to fit the window to its contents.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    // `Begin` reads these styles, and they are popped right after it so that popups and controls
    // inside keep the normal ones. The counts given to the two pops must match the pushes.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, toolkit_colour(tk.panel_bg));
    ImGui::PushStyleColor(ImGuiCol_Border, toolkit_colour(tk.accent));
    bool ok = false;
    bool cancel = false;
    ImGui::Begin("##mtext_editor_area", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    // In front of the canvas and the command line for as long as it is open.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const float top = ImGui::GetCursorPosY();
    toolbar(s, th);
    ruler(s, fs, width, th);
    s.head_height = ImGui::GetCursorPosY() - top;
    text_box(s, input, th, fs, width);
    // Letters of other scripts are baked into the interface font as they
    // come, and shown from a later frame on.
    // The toolbar's "≡" is beyond the interface font's ranges too.
    if (theme::want_characters(s.field.script + "\xE2\x89\xA1")) {
        // Rebuilding the fonts does not change what this frame has already laid out, so a repaint
        // is requested to show the new letters without waiting for input.
        theme::install_fonts(ImGui::GetCurrentContext(), app.language());
        frame.request_repaint();
    }
    ImGui::Dummy(ImVec2(4.0f, 0.0f));
    ImGui::SameLine();
    ok = ImGui::Button((i18n::shown(tr("OK")) + "##mtext_ok").c_str());
    control::record_last_item("OK", "button", std::nullopt);
    ImGui::SameLine();
    cancel = ImGui::Button((i18n::shown(tr("Cancel")) + "##mtext_cancel").c_str());
    control::record_last_item("Cancel", "button", std::nullopt);
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit_colour(tk.text_dim));
#if defined(__APPLE__)
    ImGui::TextUnformatted(i18n::shown(tr("\xE2\x8C\x98\xE2\x86\xA9 to finish")).c_str());
#else
    ImGui::TextUnformatted(i18n::shown(tr("Ctrl+Enter to finish")).c_str());
#endif
    ImGui::PopStyleColor();
    // What lies below the text area's top, down to the panel's bottom edge
    // (the cursor now stands one item spacing below the button row).
    s.body_height = ImGui::GetCursorPosY() - top - s.head_height;
    ImGui::End();

    // Keys of this frame: Escape cancels whatever else happened.
    bool escape = false;
    bool finish = false;
    for (const InputEvent& e : input.input.events) {
        const auto* k = std::get_if<KeyEvent>(&e);
        if (k == nullptr || !k->pressed) continue;
        if (k->key == Key::Escape) escape = true;
#if defined(__APPLE__)
        const bool command = k->mods.super;
#else
        const bool command = k->mods.ctrl;
#endif
        // Enter without the command modifier belongs to the text and does not close the panel.
        if ((k->key == Key::Enter || k->key == Key::KeypadEnter) && command) finish = true;
    }
    // Escape wins over a click on OK and over the finishing key in the same frame, and the
    // finishing key wins over a click on Cancel.
    if (escape) {
        cancel = true;
        ok = false;
    } else if (finish) {
        ok = true;
        cancel = false;
    }

    if (ok) {
        // Taken out before `forget`, which destroys the state that `s` refers to; `s` must not be
        // used after it. An empty text gives empty contents without asking the model.
        const std::string contents = s.model.text.empty() ? std::string() : s.model.to_contents();
        forget();
        // For "mtext" with the text "abc" the session gets the text and then Enter; for another
        // command it gets the text alone, and for an emptied text just Enter. The running command
        // is tested again afterwards, since the text may have ended it.
        if (!contents.empty())
            (void)session.input(zendral_engine::Input{zendral_engine::Input::Text{contents}});
        // MTEXT ends with Enter; another command (TEXTEDIT) gets it only
        // for an emptied text, which keeps the words it had.
        if (session.running && (session.running->name == "mtext" || contents.empty()))
            (void)session.input(zendral_engine::Input{zendral_engine::Input::Enter{}});
        frame.request_repaint();
    } else if (cancel) {
        // The state goes first, so the typed text is discarded and a later editor starts afresh.
        forget();
        session.cancel();
        frame.request_repaint();
    }
}

} // namespace zendral_ui::mtext_editor
