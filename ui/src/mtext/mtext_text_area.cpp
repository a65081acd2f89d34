// The multiline-text editor's text area: a text field of our own, drawn
// character by character with the draw list, because each character shows
// its own size, colour and decoration. The frame's ordered input gives its
// keys, typed text (the input method's too) and clipboard events.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/platform/input.hpp"
#include "zendral_ui/mtext/mtext_editor.hpp"
#include "zendral_ui/shell.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::mtext_editor {

namespace {

namespace u8 = zendral_base::utf8;
using loom_ui::toolkit_colour;

constexpr float kPad = 4.0f;
constexpr float kRowsShown = 5.0f;
constexpr float kRowsMost = 16.0f;
constexpr float kItalicShear = 0.2f;

// The interface font's advance of a character drawn at `size`.
float advance(const ImFont* font, char32_t c, float size) {
    const ImWchar w = c <= 0xFFFF ? static_cast<ImWchar>(c) : static_cast<ImWchar>(0xFFFD);
    const ImFontGlyph* g = const_cast<ImFont*>(font)->FindGlyph(w);
    return g == nullptr ? 0.0f : g->AdvanceX * size / font->FontSize;
}

// Whether the keys of this frame leave the clipboard to the events that the
// shell adds after them.
bool has_clipboard_events(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events)
        if (std::holds_alternative<Copy>(e) || std::holds_alternative<Cut>(e) ||
            std::holds_alternative<Paste>(e))
            return true;
    return false;
}

// One key press in the field; true when the text changed.
bool key(State& s, const KeyEvent& k, const Layout& layout, float page, bool clipboard_events) {
    const bool ctrl = k.mods.ctrl || k.mods.super;
    const bool shift = k.mods.shift;
    switch (k.key) {
    case Key::Left:
        move(s, ctrl ? Move::WordLeft : Move::Left, shift);
        return false;
    case Key::Right:
        move(s, ctrl ? Move::WordRight : Move::Right, shift);
        return false;
    case Key::Up:
        move_line(s, layout, -1, shift);
        return false;
    case Key::Down:
        move_line(s, layout, 1, shift);
        return false;
    case Key::PageUp:
    case Key::PageDown: {
        const int rows = std::max(1, static_cast<int>(page));
        move_line(s, layout, k.key == Key::PageUp ? -rows : rows, shift);
        return false;
    }
    case Key::Home:
        move(s, ctrl ? Move::Start : Move::Home, shift);
        return false;
    case Key::End:
        move(s, ctrl ? Move::Finish : Move::End, shift);
        return false;
    case Key::Backspace:
        return erase(s, false, ctrl);
    case Key::Delete:
        return erase(s, true, ctrl);
    case Key::Enter:
    case Key::KeypadEnter:
        // With the command modifier it finishes the editor instead.
        return !ctrl && type_text(s, "\n");
    case Key::Tab:
        return !ctrl && type_text(s, "\t");
    case Key::A:
        if (ctrl) select_all(s);
        return false;
    case Key::Z:
        if (!ctrl) return false;
        return shift ? redo(s) : undo(s);
    case Key::Y:
        return ctrl && redo(s);
    case Key::C:
    case Key::X:
        if (!ctrl || clipboard_events || !has_selection(s)) return false;
        ImGui::SetClipboardText(selected_utf8(s).c_str());
        return k.key == Key::X && erase(s, false, false);
    case Key::V:
        if (!ctrl || clipboard_events) return false;
        if (const char* text = ImGui::GetClipboardText()) return type_text(s, text);
        return false;
    default:
        return false;
    }
}

// Draws one character; italics lean the glyph's vertices over its baseline.
void draw_char(ImDrawList* dl, const ImFont* font, const Look& lk, ImVec2 at, float baseline,
               char32_t c, bool bold) {
    char bytes[8] = {};
    std::string s;
    u8::append(s, c);
    std::copy_n(s.data(), std::min<std::size_t>(s.size(), 7), bytes);
    const int first = dl->VtxBuffer.Size;
    dl->AddText(font, lk.size, at, lk.colour, bytes);
    // The bold face of the interface font is the same face drawn twice.
    if (bold) dl->AddText(font, lk.size, ImVec2(at.x + lk.size * 0.04f, at.y), lk.colour, bytes);
    if (lk.italic)
        for (int i = first; i < dl->VtxBuffer.Size; ++i)
            dl->VtxBuffer[i].pos.x += (baseline - dl->VtxBuffer[i].pos.y) * kItalicShear;
}

// A stacked fraction: the upper half over the lower one, a bar between for "/".
void draw_stack(ImDrawList* dl, const ImFont* font, const Look& lk, ImVec2 at, float width,
                std::string_view code) {
    if (code.starts_with("\\S")) code.remove_prefix(2);
    if (code.ends_with(";")) code.remove_suffix(1);
    std::size_t split = code.find_first_of("/^#");
    if (split == std::string_view::npos) split = code.size();
    const std::string top(code.substr(0, split));
    const std::string bottom(split < code.size() ? code.substr(split + 1) : std::string_view());
    const float size = lk.size * 0.7f;
    const ImVec2 tsz = font->CalcTextSizeA(size, 1e9f, 0.0f, top.c_str());
    const ImVec2 bsz = font->CalcTextSizeA(size, 1e9f, 0.0f, bottom.c_str());
    const float mid = at.y + lk.size * 0.55f;
    dl->AddText(font, size, ImVec2(at.x + (width - tsz.x) * 0.5f, mid - size), lk.colour,
                top.c_str());
    dl->AddText(font, size, ImVec2(at.x + (width - bsz.x) * 0.5f, mid), lk.colour,
                bottom.c_str());
    if (split < code.size() && code[split] == '/')
        dl->AddLine(ImVec2(at.x + 1.0f, mid), ImVec2(at.x + width - 1.0f, mid), lk.colour, 1.0f);
}

} // namespace

void text_box(State& s, const Frame& frame, double th, float fs, float width) {
    Field& f = s.field;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiIO& io = ImGui::GetIO();
    const ImFont* font = ImGui::GetFont();
    const theme::Tokens tk = theme::Tokens::get();
    const ImU32 strong = toolkit_colour(tk.text);

    // The toolbar's cursor, after it put in a symbol.
    if (s.cursor_request) {
        s.primary = s.secondary = std::min(*s.cursor_request, s.model.text.size());
        s.cursor_request.reset();
    }
    s.primary = std::min(s.primary, s.model.text.size());
    s.secondary = std::min(s.secondary, s.model.text.size());

    const float inner = std::max(1.0f, width - 2.0f * kPad);
    const Measure measure = [font](char32_t c, float size) { return advance(font, c, size); };
    // Laid out when first needed, and again after an edit: a keystroke
    // frame lays the text out once.
    Layout layout;
    bool stale = true;
    auto laid_out = [&]() -> const Layout& {
        if (stale) {
            layout = lay_out(s.model, fs, th, inner, measure);
            f.content_height = layout.height;
            stale = false;
        }
        return layout;
    };
    if (f.content_height <= 0.0f) laid_out();

    const float row = fs * 1.25f;
    // The height the text took in the last layout; it grows with the text.
    const float height =
        std::clamp(f.content_height, kRowsShown * row, kRowsMost * row) + 2.0f * kPad;
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ImRect bb(p0, ImVec2(p0.x + width, p0.y + height));
    const ImGuiID id = ImGui::GetID("mtext_editor_text");
    ImGui::ItemSize(bb);
    // A field the toolkit skips (the panel's first, hidden frame) still takes
    // the frame's keys; it only goes undrawn.
    const bool shown = ImGui::ItemAdd(bb, id);
    if (shown) control::record_last_item("mtext_editor_text", "field", std::nullopt);
    const bool hovered = shown && ImGui::ItemHoverable(bb, id);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);

    // The keyboard: a click elsewhere gives it away; a new editor takes it,
    // as does a click inside or a change from the toolbar. The request comes
    // last: the click that opened the editor (a double click on a text) lands
    // before the panel was there.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !hovered) f.focused = false;
    if (f.want_focus || (s.model.text.empty() && s.model.formats.empty() && !f.focused &&
                         !ImGui::IsAnyItemActive())) {
        f.focused = true;
        f.want_focus = false;
    }

    auto local = [&](ImVec2 m) {
        return Vec2{m.x - bb.Min.x - kPad, m.y - bb.Min.y - kPad + f.scroll};
    };
    bool changed = false;

    // The pointer: a click places the cursor (Shift extends), a double click
    // takes the word, a drag selects.
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        f.focused = true;
        ImGui::SetActiveID(id, ImGui::GetCurrentWindow());
        ImGui::FocusWindow(ImGui::GetCurrentWindow());
        const std::size_t at = hit(laid_out(), local(io.MousePos));
        const bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        s.primary = at;
        if (!io.KeyShift) s.secondary = at;
        if (twice) {
            move(s, Move::WordLeft, false);
            const std::size_t a = s.primary;
            s.primary = at;
            move(s, Move::WordRight, true);
            s.secondary = a;
            s.primary = std::min(s.primary, s.model.text.size());
        }
        f.dragging = !twice;
        f.goal_x.reset();
        f.typing_run = false;
    }
    if (f.dragging) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && ImGui::IsMousePosValid())
            s.primary = hit(laid_out(), local(io.MousePos));
        else
            f.dragging = false;
    }
    if (g.ActiveId == id && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) ImGui::ClearActiveID();
    if (hovered && io.MouseWheel != 0.0f) f.scroll -= io.MouseWheel * row * 3.0f;

    // The keyboard's events, in the order they came.
    if (f.focused) {
        const bool clipboard_events = has_clipboard_events(frame.input.events);
        const float page = (height - 2.0f * kPad) / row;
        for (const InputEvent& e : frame.input.events) {
            bool edit = false;
            if (const auto* k = std::get_if<KeyEvent>(&e)) {
                if (k->pressed && k->key != Key::Escape) {
                    const bool lines = k->key == Key::Up || k->key == Key::Down ||
                                       k->key == Key::PageUp || k->key == Key::PageDown;
                    edit = key(s, *k, lines ? laid_out() : layout, page, clipboard_events);
                }
            } else if (const auto* t = std::get_if<TextInput>(&e)) {
                edit = type_text(s, t->text);
            } else if (const auto* p = std::get_if<Paste>(&e)) {
                edit = type_text(s, p->text);
            } else if (std::holds_alternative<Copy>(e) || std::holds_alternative<Cut>(e)) {
                if (has_selection(s)) {
                    ImGui::SetClipboardText(selected_utf8(s).c_str());
                    if (std::holds_alternative<Cut>(e)) edit = erase(s, false, false);
                }
            }
            if (edit) {
                changed = true;
                stale = true;
            }
        }
        // Keys and typed text are the field's, not the command line's.
        g.WantTextInputNextFrame = 1;
    }

    laid_out();
    if (!shown) {
        sync_typing_format(s, changed);
        return;
    }
    // The caret stays in sight.
    const auto [caret_line, caret_x] = caret_at(layout, s.primary);
    const Line& cl = layout.lines[caret_line];
    const float view_h = height - 2.0f * kPad;
    if (changed || f.focused) {
        if (cl.top < f.scroll) f.scroll = cl.top;
        if (cl.top + cl.height > f.scroll + view_h) f.scroll = cl.top + cl.height - view_h;
    }
    f.scroll = std::clamp(f.scroll, 0.0f, std::max(0.0f, layout.height - view_h));

    // Drawing.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(bb.Min, bb.Max, toolkit_colour(tk.field_bg));
    dl->AddRect(bb.Min, bb.Max, toolkit_colour(f.focused ? tk.accent : tk.border));
    dl->PushClipRect(ImVec2(bb.Min.x + 1.0f, bb.Min.y + 1.0f),
                     ImVec2(bb.Max.x - 1.0f, bb.Max.y - 1.0f), true);
    const float ox = bb.Min.x + kPad;
    const float oy = bb.Min.y + kPad - f.scroll;
    const std::size_t a = lower(s);
    const std::size_t b = upper(s);
    const ImU32 selection = toolkit_colour(tk.selection_bg);
    const float ratio = font->FontSize > 0.0f ? font->Ascent / font->FontSize : 0.8f;
    f.script.clear();
    for (const Line& line : layout.lines) {
        if (oy + line.top + line.height < bb.Min.y) continue;
        if (oy + line.top > bb.Max.y) break;
        const float top = oy + line.top;
        const float baseline = top + line.ascent * (0.125f + ratio);
        for (const Glyph& gl : line.glyphs) {
            if (gl.index >= a && gl.index < b)
                dl->AddRectFilled(ImVec2(ox + gl.x, top), ImVec2(ox + gl.x + gl.advance, top + line.height),
                                  selection);
        }
        for (const Glyph& gl : line.glyphs) {
            const CharFmt& cf = gl.index < s.model.formats.size() ? s.model.formats[gl.index]
                                                                  : CharFmt{};
            const Look lk = look(cf, fs, th, strong);
            if (gl.shown >= 0x0250) u8::append(f.script, gl.shown);
            const ImVec2 at(ox + gl.x, baseline - lk.size * ratio);
            if (gl.shown >= zendral_fonts::kFragmentBase &&
                gl.shown < zendral_fonts::kFragmentBase + zendral_fonts::kFragmentCount) {
                const std::size_t k = gl.shown - zendral_fonts::kFragmentBase;
                if (k < s.model.fragments.size())
                    draw_stack(dl, font, lk, at, gl.advance, s.model.fragments[k]);
            } else if (gl.shown != U'\t' && gl.shown != U' ') {
                draw_char(dl, font, lk, at, baseline, gl.shown, cf.bold);
            }
            if (lk.underline)
                dl->AddLine(ImVec2(ox + gl.x, baseline + 1.5f),
                            ImVec2(ox + gl.x + gl.advance, baseline + 1.5f), lk.colour, 1.0f);
        }
    }
    if (f.focused) {
        const float x = ox + caret_x;
        const float top = oy + cl.top;
        dl->AddLine(ImVec2(x, top + 1.0f), ImVec2(x, top + cl.height - 1.0f), strong, 1.0f);
        f.caret = Vec2{x, top};
        f.caret_height = cl.height;
    }
    dl->PopClipRect();

    sync_typing_format(s, changed);
}

} // namespace zendral_ui::mtext_editor
