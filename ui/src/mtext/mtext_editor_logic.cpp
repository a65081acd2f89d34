// What the multiline-text editor's controls do to its state, and how its
// text area lays the text out; nothing here draws.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_color/color.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_ui/mtext/mtext_editor.hpp"

namespace zendral_ui::mtext_editor {

namespace utf8 = zendral_base::utf8;
namespace bidi = zendral_fonts::bidi;

namespace {

// Stands in where the model carries no formats at all. It is a named constant so that lay_out can
// bind a reference to it instead of to a temporary.
const CharFmt kUnset{};

std::u32string to_u32(std::string_view text) {
    std::u32string out;
    // The byte count is an upper bound for the number of characters, so the string grows without
    // reallocating. The loop below ends because decode moves pos forward.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) out += utf8::decode(text, pos);
    return out;
}

// A stack is one character in the text. The character kFragmentBase + k stands for entry k of the
// model's fragments, so the range is half open.
bool is_fragment(char32_t c) {
    return c >= zendral_fonts::kFragmentBase &&
           c < zendral_fonts::kFragmentBase + zendral_fonts::kFragmentCount;
}

bool is_word_char(char32_t c) {
    if (utf8::is_white_space(c)) return false;
    // isalnum is defined only for values that fit an unsigned char, so it is asked about ASCII
    // alone. Beyond ASCII, whatever is not white space counts as part of a word.
    if (c < 0x80) return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == U'_';
    return true;
}

// The typing-run undo step ends with anything that is not typing.
void push_undo(State& s, bool typing) {
    Field& f = s.field;
    // During a typing run the newest undo step already holds the model from before the first
    // keystroke, so a whole run is undone at once. Redo was cleared when that step was pushed.
    if (typing && f.typing_run && !f.undo.empty()) return;
    f.undo.push_back(s.model);
    // The oldest step sits at the front and is dropped first.
    if (f.undo.size() > kUndoSteps) f.undo.erase(f.undo.begin());
    f.redo.clear();
    f.typing_run = typing;
}

// The selection replaced by `text`; the cursor behind it.
bool replace_selection(State& s, std::u32string_view text, bool typing) {
    // The common path for typing, pasting, erasing and stacking. Selecting 1 to 3 in "abcd" and
    // giving "X" makes "aXd" with the cursor at 2. On false the model, the cursor and the undo
    // list are as they were.
    const std::size_t n = s.model.text.size();
    const std::size_t a = std::min(lower(s), n);
    const std::size_t b = std::min(upper(s), n);
    if (a == b && text.empty()) return false;
    std::u32string next;
    next.reserve(n - (b - a) + text.size());
    next.append(s.model.text, 0, a);
    next.append(text);
    next.append(s.model.text, b, std::u32string::npos);
    // The limit applies to the resulting length, so a full text can still be edited by replacing a
    // selection with something no longer than itself.
    if (next.size() > zendral_fonts::kMaxEditChars) return false;
    Formatted before = s.model;
    if (!s.model.set_text(next, s.typing_format)) return false;
    // The undo step holds the model as it was; a refused text left none.
    std::swap(before, s.model);
    // push_undo copies s.model, so the old model has to be in place during this call and the new
    // one is swapped back right after it.
    push_undo(s, typing);
    std::swap(before, s.model);
    const std::size_t c = a + text.size();
    s.primary = s.secondary = c;
    s.field.goal_x.reset();
    return true;
}

} // namespace

// --- Sizes and placement ------------------------------------------------------

double text_height(const zendral_model::MText& mtext) {
    // The result is positive and finite even for a height that is zero, negative or not a number,
    // so it can serve as a divisor.
    return mtext.height > 0.0 && std::isfinite(mtext.height) ? mtext.height : 0.2;
}

float font_size(double th, double scale) {
    const double v = th * scale;
    // An infinite product takes the largest size. A NaN compares false and takes the smallest. A
    // height of 0.2 at scale 100 gives 20.
    if (!std::isfinite(v)) return v > 0.0 ? 36.0f : 13.0f;
    return static_cast<float>(std::clamp(v, 13.0, 36.0));
}

float editor_width(const zendral_model::MText& mtext, double scale, float reference_width) {
    // The negated comparison also catches NaN, which a plain test for width <= 0 would let
    // through.
    if (!(mtext.width > 0.0) || !std::isfinite(mtext.width)) return 380.0f;
    // The upper bound never falls below 280, because std::clamp needs ordered bounds. A reference
    // of 1000 allows up to 900, while one of 200 still gives 280.
    const double hi = std::max(280.0, 0.9 * static_cast<double>(reference_width));
    const double w = mtext.width * scale;
    if (!std::isfinite(w)) return static_cast<float>(hi);
    return static_cast<float>(std::clamp(w, 280.0, hi));
}

Vec2 anchor(const zendral_model::MText& mtext, const Box& canvas, Vec2 center, double scale,
            float width, double th) {
    // Attachment points run 1 to 9, row by row from the top left. Zero counts as 1 and larger
    // values as 9. Point 5 gives row 1, column 1: half the width to the left and two text heights
    // up.
    int attach = mtext.attach == 0 ? 1 : std::min<int>(mtext.attach, 9);
    const int i = attach - 1;
    const int row = i / 3;
    const int column = i % 3;
    // The width is in screen units, so it is divided by the scale before it is combined with the
    // insertion point.
    const double cx = mtext.insert.x - column * 0.5 * width / scale;
    const double cy = mtext.insert.y + row * 2.0 * th;
    const double mx = 0.5 * (canvas.min_x + canvas.max_x);
    // Drawing y grows upwards and screen y downwards, hence the minus on the second coordinate
    // only.
    const double my = 0.5 * (canvas.min_y + canvas.max_y);
    return {mx + scale * (cx - center.x), my - scale * (cy - center.y)};
}

Vec2 panel_position(Vec2 a, const Box& r, float width, float head_height, float body_height) {
    // Non-numbers (a view far away) end at the reference's corner.
    const double ax = std::isfinite(a.x) ? a.x : r.min_x;
    const double ay = std::isfinite(a.y) ? a.y : r.min_y;
    // Taking the maximum keeps the clamp's bounds ordered when the panel is wider than the
    // reference. The panel then sits at the left edge.
    const double right = std::max<double>(r.min_x, r.max_x - width - 8.0f);
    // The clamp works on the top of the body, and the head's height is taken off at the end
    // because the head lies above it. With a reference 800 high from 0, a head of 40 and a body of
    // 200, the body's top stays in 40 to 600 and the result in 0 to 560.
    const double top_lo = r.min_y + head_height;
    const double below = std::isfinite(body_height) ? std::max(body_height, 120.0f) : 120.0f;
    const double top_hi = std::max<double>(top_lo, r.max_y - below);
    return {std::clamp<double>(ax, r.min_x, right),
            std::clamp<double>(ay, top_lo, top_hi) - head_height};
}

State fresh(std::string_view style_font) {
    State s;
    // A style font with a dot in its name is passed over and the model keeps its default font.
    if (!style_font.empty() && style_font.find('.') == std::string_view::npos)
        s.model.font = std::string(style_font);
    s.field.want_focus = true;
    return s;
}

// Succeeds only for contents that are nothing but text and paragraph breaks. "one\Ptwo" becomes
// two paragraphs, while any other backslash, even one at the very end, gives nullopt. Empty
// contents give an empty string, not nullopt.
std::optional<std::u32string> plain_paragraphs(std::string_view contents) {
    if (!utf8::is_valid(contents)) return std::nullopt;
    std::u32string out;
    const std::u32string chars = to_u32(contents);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'\\') {
            if (i + 1 < chars.size() && chars[i + 1] == U'P') {
                out += U'\n';
                ++i;
                continue;
            }
            return std::nullopt;
        }
        // Groups, percent codes, raw line breaks and stand-ins for stacks
        // mean more than text.
        if (c == U'{' || c == U'}' || c == U'%' || c == U'\n' || c == U'\r' || is_fragment(c))
            return std::nullopt;
        out += c;
    }
    // Both limits are checked after conversion, so a \P counts as one character and one line feed.
    if (out.size() > zendral_fonts::kMaxEditChars ||
        static_cast<std::size_t>(std::count(out.begin(), out.end(), U'\n')) >
            zendral_fonts::kMaxEditLineFeeds)
        return std::nullopt;
    return out;
}

// --- Selection and formats ----------------------------------------------------

std::size_t lower(const State& s) {
    // The two ends may lie in either order, since extending a selection moves primary and leaves
    // secondary. Neither is clamped here, so callers clamp before they index.
    return std::min(s.primary, s.secondary);
}
std::size_t upper(const State& s) {
    return std::max(s.primary, s.secondary);
}
bool has_selection(const State& s) {
    return s.primary != s.secondary;
}

// Counts the line feeds in front of the offset. In "a\nb" offset 1 is still paragraph 0 and offset
// 2 is paragraph 1. The model must have at least one paragraph, or size() - 1 would wrap around.
std::size_t paragraph_at(const Formatted& m, std::size_t at) {
    const std::size_t end = std::min(at, m.text.size());
    const auto feeds = static_cast<std::size_t>(
        std::count(m.text.begin(), m.text.begin() + static_cast<std::ptrdiff_t>(end), U'\n'));
    return std::min(feeds, m.paras.size() - 1);
}

// For a selection, its first character speaks for the whole, even where the formats are mixed.
CharFmt shown_format(const State& s) {
    if (!has_selection(s)) return s.typing_format;
    const auto& f = s.model.formats;
    if (f.empty()) return kUnset;
    return f[std::min(lower(s), f.size() - 1)];
}

// Without a selection only the format for the next typed text changes, and no undo step is made.
// With one, the edit runs once per selected character under a single undo step.
void change(State& s, const std::function<void(CharFmt&)>& edit) {
    if (!has_selection(s)) {
        edit(s.typing_format);
        return;
    }
    const std::size_t n = s.model.formats.size();
    const std::size_t a = std::min(lower(s), n);
    const std::size_t b = std::min(upper(s), n);
    if (a == b) return;
    push_undo(s, false);
    for (std::size_t i = a; i < b; ++i) edit(s.model.formats[i]);
}

// --- Toolbar actions ----------------------------------------------------------

void toggle(State& s, bool CharFmt::*flag) {
    if (!has_selection(s)) {
        s.typing_format.*flag = !(s.typing_format.*flag);
        return;
    }
    const std::size_t n = s.model.formats.size();
    const std::size_t a = std::min(lower(s), n);
    const std::size_t b = std::min(upper(s), n);
    // The flag is cleared only if each selected character has it. A partly bold selection turns
    // wholly bold first, and a second toggle clears it. The answer is worked out before the edit,
    // which would otherwise change what it tests.
    bool all = a < b;
    for (std::size_t i = a; i < b; ++i) all = all && s.model.formats[i].*flag;
    change(s, [&](CharFmt& f) { f.*flag = !all; });
}

void set_height(State& s, double v, double th) {
    if (!std::isfinite(v) || v <= 0.0) return;
    change(s, [&](CharFmt& f) {
        // A height equal to the text's own is stored as unset, which look shows at the base size.
        if (std::abs(v - th) < 1e-9)
            f.height.reset();
        else
            f.height = v;
    });
}

void align(State& s, std::uint8_t value) {
    auto [first, end] = s.model.paras_of(lower(s), upper(s));
    if (first >= end || end > s.model.paras.size()) return;
    // The paragraph at the start of the selection decides for all of them. If it already has the
    // chosen value, the whole range goes back to 0.
    const std::uint8_t current = s.model.paras[paragraph_at(s.model, lower(s))].align;
    const std::uint8_t next = current == value ? 0 : value;
    push_undo(s, false);
    for (std::size_t p = first; p < end; ++p) s.model.paras[p].align = next;
}

bool insert(State& s, std::u32string_view text) {
    if (!replace_selection(s, text, false)) return false;
    // Marking the cursor as synced makes the next sync_typing_format leave the typing format
    // alone, rather than take it from a neighbouring character.
    s.synced_cursor = s.primary;
    s.cursor_request = s.primary;
    return true;
}

void make_list(State& s, zendral_fonts::para::ListStyle style, double th) {
    const std::size_t chars = s.model.text.size();
    const Formatted before = s.model;
    s.model.make_list(lower(s), upper(s), style, 3.0 * th);
    if (s.model.text.size() == chars && s.model.paras.size() == before.paras.size() &&
        s.model.text == before.text)
        return;
    // Whether the list changed the text is known only afterwards, so the new model is set aside
    // and the old one put back for push_undo to copy.
    Formatted after = std::move(s.model);
    s.model = before;
    push_undo(s, false);
    s.model = std::move(after);
    // The labels moved the text: the cursor goes to the end of the list.
    const auto [first, end] = s.model.paras_of(lower(s), lower(s));
    (void)first;
    std::size_t c = 0, p = 0;
    // Stops on the line feed that closes paragraph end - 1, or at the end of the text. With end at
    // 1 and "ab\ncd", c stops at 2, before the line feed.
    while (c < s.model.text.size() && p < end) {
        if (s.model.text[c] == U'\n') ++p;
        if (p < end) ++c;
    }
    s.primary = s.secondary = std::min(c, s.model.text.size());
}

// "1/2" becomes "\S1/2;". At least one of the three separators must occur. Line feeds, tabs and
// existing stacks are refused, since a stack is a single character within one line.
std::optional<std::string> stack_code(std::u32string_view selected) {
    std::size_t at = std::u32string_view::npos;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const char32_t c = selected[i];
        if (c == U'\n' || c == U'\t' || is_fragment(c)) return std::nullopt;
        if ((c == U'/' || c == U'^' || c == U'#') && at == std::u32string_view::npos) at = i;
    }
    if (at == std::u32string_view::npos) return std::nullopt;
    std::string code = "\\S";
    for (const char32_t c : selected) {
        // The characters that would end the code or open a group are escaped.
        if (c == U'\\' || c == U';' || c == U'{' || c == U'}') code += '\\';
        utf8::append(code, c);
    }
    code += ';';
    return code;
}

bool stack(State& s) {
    const std::size_t n = s.model.text.size();
    const std::size_t a = std::min(lower(s), n);
    const std::size_t b = std::min(upper(s), n);
    auto code = stack_code(std::u32string_view(s.model.text).substr(a, b - a));
    // The new mark's number is the current fragment count, so a full list would push it out of the
    // range is_fragment accepts.
    if (!code || s.model.fragments.size() >= zendral_fonts::kFragmentCount) return false;
    const char32_t mark =
        zendral_fonts::kFragmentBase + static_cast<char32_t>(s.model.fragments.size());
    // The stack keeps the look of its first character.
    const CharFmt keep = s.typing_format;
    // The typing format is what replace_selection hands on for new text, so it is borrowed for the
    // mark and restored whether or not the insert succeeds.
    s.typing_format = a < s.model.formats.size() ? s.model.formats[a] : keep;
    // The code goes in before its mark, so the text never holds a mark without an entry. A refused
    // insert takes it off again.
    s.model.fragments.push_back(*code);
    const bool ok = insert(s, std::u32string(1, mark));
    s.typing_format = keep;
    if (!ok) s.model.fragments.pop_back();
    return ok;
}

// --- Ruler --------------------------------------------------------------------

double ruler_value(float x, float left, float f, double th) {
    // The distance is counted in text heights and snapped to quarters. From left 100 with f at 16,
    // x at 130 is 1.875, which rounds to 2 and returns 2 * th. A zero f gives infinity or NaN,
    // which becomes 0.
    double q = std::round(static_cast<double>(x - left) / f * 4.0) / 4.0;
    if (!std::isfinite(q)) q = 0.0;
    return std::clamp(q, 0.0, 400.0) * th;
}

void drag_indent(State& s, int marker, double v) {
    // The values come from the paragraph at the start of the selection and are then written to
    // each selected paragraph, so they all end up alike.
    const zendral_fonts::ParaProps& cur = s.model.paras[paragraph_at(s.model, lower(s))];
    double left = cur.indent;
    // The first line's indent is stored relative to the left indent. With left at 5, dragging
    // marker 0 to 3 stores -2. Dragging the other marker keeps the offset, so the first line moves
    // along.
    double first = cur.first_indent;
    if (marker == 0)
        first = v - left;
    else
        left = v;
    if (!std::isfinite(left) || !std::isfinite(first)) return;
    auto [p0, p1] = s.model.paras_of(lower(s), upper(s));
    if (p0 >= p1 || p1 > s.model.paras.size()) return;
    const double l = std::clamp(left, 0.0, 1e6);
    // The lower bound of -l keeps the first line from starting left of zero.
    const double fi = std::clamp(first, -l, 1e6);
    for (std::size_t p = p0; p < p1; ++p) {
        s.model.paras[p].indent = l;
        s.model.paras[p].first_indent = fi;
    }
}

void remove_tab(State& s, double v, double th) {
    auto [p0, p1] = s.model.paras_of(lower(s), upper(s));
    if (p0 >= p1 || p1 > s.model.paras.size()) return;
    for (std::size_t p = p0; p < p1; ++p) {
        auto& tabs = s.model.paras[p].tabs;
        // Removes at most one tab per paragraph: the first in the list within 0.6 text heights of
        // v, which is not necessarily the nearest.
        const auto it = std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) {
            return std::abs(t.first - v) <= 0.6 * th;
        });
        if (it != tabs.end()) tabs.erase(it);
    }
}

// --- Text area ----------------------------------------------------------------

Look look(const CharFmt& f, float fs, double th, std::uint32_t strong) {
    Look l;
    l.size = fs;
    // A character's own height scales the base size in proportion: 0.4 in a text of height 0.2
    // doubles it. Without a usable height the base size stands.
    if (f.height && std::isfinite(*f.height) && th > 0.0)
        l.size = static_cast<float>(std::clamp(fs * *f.height / th, 6.0, 120.0));
    l.colour = strong;
    auto rgb = [](zendral_color::Rgb c) {
        // Packed with red in the lowest byte and full alpha on top, so pure red is 0xFF0000FF.
        return 0xFF000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r;
    };
    if (const auto* p = std::get_if<zendral_fonts::PaletteColour>(&f.colour)) {
        // An index of 256 or more takes entry 7, so the palette lookup stays within one byte. A
        // colour that is neither palette nor true colour keeps the strong colour set above.
        const auto index = static_cast<std::uint8_t>(p->index < 256 ? p->index : 7);
        l.colour = rgb(zendral_color::PALETTE[index]);
    } else if (const auto* t = std::get_if<zendral_fonts::TrueColour>(&f.colour)) {
        l.colour = rgb({static_cast<std::uint8_t>((t->rgb >> 16) & 0xFF),
                        static_cast<std::uint8_t>((t->rgb >> 8) & 0xFF),
                        static_cast<std::uint8_t>(t->rgb & 0xFF)});
    }
    // Bold widens each character by 6 % of its size. lay_out adds this to the advance, so line
    // breaking takes it into account.
    if (f.bold) l.spacing = 0.06f * l.size;
    l.italic = f.italic;
    l.underline = f.underline;
    return l;
}

namespace {

// One character before line breaking.
struct Cell {
    // What is measured and drawn, which for Arabic can differ from the character in the text.
    // Cells are indexed from the start of their paragraph.
    char32_t shown;
    float advance;
    float size;
};

// A line's glyphs in visual order; Arabic and Hebrew runs right to left.
void order_line(Line& line, const std::vector<Cell>& cells, std::size_t para_begin,
                const std::u32string& text) {
    const std::size_t n = line.end - line.begin;
    std::vector<std::size_t> order(n);
    std::vector<std::uint8_t> levels;
    bool rtl = false;
    // Levels are computed only when the line holds a right-to-left character. Other lines take the
    // plain order below.
    for (std::size_t i = line.begin; i < line.end && !rtl; ++i)
        rtl = bidi::is_rtl_trigger(text[i]);
    if (rtl) {
        std::string chars;
        for (std::size_t i = line.begin; i < line.end; ++i) utf8::append(chars, text[i]);
        levels = bidi::char_levels(chars, bidi::kAuto);
    }
    // The levels must match the characters one to one, as order and levels are both indexed by
    // position in the line. If the counts differ, the line stays in text order.
    if (levels.size() == n) {
        order = bidi::visual_order(levels);
    } else {
        levels.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) order[i] = i;
    }
    float x = 0.0f;
    line.glyphs.reserve(n);
    for (const std::size_t k : order) {
        const std::size_t i = line.begin + k;
        const Cell& c = cells[i - para_begin];
        // An odd level means right to left. The glyph keeps its offset in the text, which caret_at
        // and hit use to get back from places to characters.
        line.glyphs.push_back(Glyph{i, c.shown, x, c.advance, (levels[k] & 1) != 0});
        x += c.advance;
    }
}

} // namespace

Layout lay_out(const Formatted& m, float fs, double th, float width, const Measure& measure) {
    Layout out;
    const std::u32string& text = m.text;
    const float empty_height = fs * 1.25f;
    float y = 0.0f;
    std::size_t begin = 0;
    std::vector<Cell> cells;
    std::vector<char32_t> para;
    // One pass per paragraph. An empty text still gives one line, and a final line feed gives an
    // empty line after it, so the layout is never without lines.
    while (true) {
        std::size_t end = text.find(U'\n', begin);
        if (end == std::u32string::npos) end = text.size();
        // Joined forms of the paragraph's Arabic letters.
        para.assign(text.begin() + static_cast<std::ptrdiff_t>(begin),
                    text.begin() + static_cast<std::ptrdiff_t>(end));
        std::vector<std::optional<bidi::Form>> forms;
        bool arabic = false;
        for (const char32_t c : para) arabic = arabic || (c >= 0x0600 && c <= 0x06FF);
        if (arabic) forms = bidi::joining_forms(para);
        cells.clear();
        cells.reserve(para.size());
        for (std::size_t i = 0; i < para.size(); ++i) {
            const std::size_t at = begin + i;
            const CharFmt& f = at < m.formats.size() ? m.formats[at]
                               : m.formats.empty()   ? kUnset
                                                     : m.formats.back();
            const Look lk = look(f, fs, th, 0);
            char32_t shown = para[i];
            if (arabic && forms[i])
                if (auto p = bidi::presentation_form(para[i], *forms[i])) shown = *p;
            float adv = 0.0f;
            if (shown == U'\t') {
                // A tab is always as wide as four blanks, wherever it starts.
                adv = measure(U' ', lk.size) * 4.0f;
            } else if (is_fragment(shown)) {
                // A stack: its longer half at 70 % of the size.
                const std::size_t k = shown - zendral_fonts::kFragmentBase;
                const std::string frag = k < m.fragments.size() ? m.fragments[k] : std::string();
                float top = 0.0f, bottom = 0.0f;
                bool lower_half = false;
                // For "\S10/2;" the opening is skipped, "10" counts towards the top and "2"
                // towards the bottom, and the closing semicolon is left out. Only the first
                // separator switches halves.
                std::size_t pos = frag.rfind("\\S", 0) == 0 ? 2 : 0;
                while (pos < frag.size()) {
                    const char32_t c = utf8::decode(frag, pos);
                    if (c == U';' && pos == frag.size()) break;
                    if (!lower_half && (c == U'/' || c == U'^' || c == U'#')) {
                        lower_half = true;
                        continue;
                    }
                    (lower_half ? bottom : top) += measure(c, lk.size * 0.7f);
                }
                adv = std::max(top, bottom) + lk.size * 0.2f;
            } else {
                adv = measure(shown, lk.size) + lk.spacing;
            }
            cells.push_back(Cell{shown, adv, lk.size});
        }
        // Lines: as many characters as fit, broken after the last blank.
        std::size_t i = 0;
        // The body runs at least once, so an empty paragraph gets a line of its own.
        do {
            Line line;
            line.begin = begin + i;
            float w = 0.0f;
            std::size_t j = i;
            std::size_t blank = std::u32string::npos;
            while (j < cells.size()) {
                // The first character is taken even if it is too wide, or the loop would never
                // advance. A blank may hang over the edge. With width 50 and advances of 10, "abc
                // defg" breaks into "abc " and "defg".
                if (j > i && w + cells[j].advance > width && !utf8::is_white_space(para[j])) {
                    if (blank != std::u32string::npos) j = blank + 1;
                    break;
                }
                if (utf8::is_white_space(para[j])) blank = j;
                w += cells[j].advance;
                ++j;
            }
            // The end leaves out the paragraph's line feed. For a wrapped line it equals the next
            // line's begin, which is how hit tells the two apart.
            line.end = begin + j;
            float size = 0.0f;
            for (std::size_t k = i; k < j; ++k) size = std::max(size, cells[k].size);
            if (size == 0.0f) size = fs;
            line.top = y;
            line.ascent = size;
            line.height = std::max(size * 1.25f, i == j ? empty_height : 0.0f);
            order_line(line, cells, begin, text);
            y += line.height;
            out.lines.push_back(std::move(line));
            i = j;
        } while (i < cells.size());
        if (end >= text.size()) break;
        begin = end + 1;
    }
    out.height = y;
    return out;
}

std::pair<std::size_t, float> caret_at(const Layout& l, std::size_t at) {
    std::size_t li = 0;
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        // An offset at a wrap belongs to the line that begins there. This is why hit answers one
        // less for a click right of a wrapped line: the caret would otherwise show on the line
        // below.
        if (l.lines[i].begin > at) break;
        li = i;
    }
    const Line& line = l.lines[li];
    for (const Glyph& g : line.glyphs)
        if (g.index == at) return {li, g.rtl ? g.x + g.advance : g.x};
    // No glyph starts at the offset, as at the end of a line, so the caret takes the far edge of
    // the character before it. For right to left that is its left edge.
    if (at > line.begin)
        for (const Glyph& g : line.glyphs)
            if (g.index + 1 == at) return {li, g.rtl ? g.x : g.x + g.advance};
    return {li, 0.0f};
}

std::size_t hit(const Layout& l, Vec2 p) {
    if (l.lines.empty()) return 0;
    // A point below the text falls on the last line, and one above it on the first.
    std::size_t li = l.lines.size() - 1;
    for (std::size_t i = 0; i < l.lines.size(); ++i)
        if (p.y < l.lines[i].top + l.lines[i].height) {
            li = i;
            break;
        }
    const Line& line = l.lines[li];
    for (const Glyph& g : line.glyphs) {
        // The nearer half decides the side. A glyph at 10 with advance 8 puts 13 before it and 15
        // after it. Right to left swaps the two offsets.
        if (p.x < g.x + g.advance * 0.5f) return g.rtl ? g.index + 1 : g.index;
        if (p.x < g.x + g.advance) return g.rtl ? g.index : g.index + 1;
    }
    // Right of the line: its end, before a wrapped line's break.
    if (li + 1 < l.lines.size() && l.lines[li + 1].begin == line.end && line.end > line.begin)
        return line.end - 1;
    return line.end;
}

bool type_text(State& s, std::string_view text) {
    std::u32string chars;
    // Control characters are dropped, and so are characters in the fragment range, because they
    // would be read as references to stacks.
    for (const char32_t c : to_u32(text)) {
        if (c == U'\r')
            chars += U'\n';
        else if (c == U'\t' || c == U'\n' || (c >= 0x20 && c != 0x7F && !is_fragment(c)))
            chars += c;
    }
    // Input with nothing left after filtering must not reach replace_selection, which would delete
    // the selection.
    if (chars.empty()) return false;
    return replace_selection(s, chars, true);
}

bool erase(State& s, bool forward, bool word) {
    // Without a selection, the part to remove is first selected, then deleted like any other
    // selection.
    if (!has_selection(s)) {
        const std::size_t n = s.model.text.size();
        const std::size_t c = std::min(s.primary, n);
        std::size_t to = c;
        if (forward && c < n) {
            to = c + 1;
            if (word)
                while (to < n && is_word_char(s.model.text[to])) ++to;
        } else if (!forward && c > 0) {
            // In "ab cd" with the cursor at 3, a word back passes over the blank and removes "ab
            // ". From 5 it removes only "cd".
            to = c - 1;
            if (word) {
                while (to > 0 && !is_word_char(s.model.text[to])) --to;
                while (to > 0 && is_word_char(s.model.text[to - 1])) --to;
            }
        }
        if (to == c) return false;
        s.primary = c;
        s.secondary = to;
    }
    return replace_selection(s, U"", false);
}

void move(State& s, Move how, bool extend) {
    const std::u32string& t = s.model.text;
    const std::size_t n = t.size();
    std::size_t c = std::min(s.primary, n);
    const bool sel = has_selection(s);
    switch (how) {
    case Move::Left:
        // With a selection, a plain step only drops it and lands on its near end, without moving a
        // further character.
        if (sel && !extend)
            c = lower(s);
        else if (c > 0)
            --c;
        break;
    case Move::Right:
        if (sel && !extend)
            c = std::min(upper(s), n);
        else if (c < n)
            ++c;
        break;
    // Going left ends at the start of a word, and going right skips the word and the gap after it,
    // so from 0 in "ab cd" it lands on 3.
    case Move::WordLeft:
        while (c > 0 && !is_word_char(t[c - 1])) --c;
        while (c > 0 && is_word_char(t[c - 1])) --c;
        break;
    case Move::WordRight:
        while (c < n && is_word_char(t[c])) ++c;
        while (c < n && !is_word_char(t[c])) ++c;
        break;
    // Home and End look for line feeds, so they go to the ends of the paragraph, not of a wrapped
    // line.
    case Move::Home:
        while (c > 0 && t[c - 1] != U'\n') --c;
        break;
    case Move::End:
        while (c < n && t[c] != U'\n') ++c;
        break;
    case Move::Start:
        c = 0;
        break;
    case Move::Finish:
        c = n;
        break;
    }
    s.primary = c;
    if (!extend) s.secondary = c;
    s.field.goal_x.reset();
    // A moved cursor closes the typing run, so the next typed text gets its own undo step.
    s.field.typing_run = false;
}

void move_line(State& s, const Layout& l, int lines, bool extend) {
    if (l.lines.empty()) return;
    auto [li, x] = caret_at(l, s.primary);
    // The column is remembered from the first vertical move and kept through the following ones,
    // so passing a short line does not lose it. Sideways moves and edits clear it.
    if (!s.field.goal_x) s.field.goal_x = x;
    // Signed, so that going up from the first line gives a negative target rather than wrapping
    // around.
    const long target = static_cast<long>(li) + lines;
    std::size_t c = 0;
    if (target < 0) {
        c = 0;
    } else if (target >= static_cast<long>(l.lines.size())) {
        c = s.model.text.size();
    } else {
        const Line& line = l.lines[static_cast<std::size_t>(target)];
        c = hit(l, Vec2{*s.field.goal_x, line.top + line.height * 0.5});
    }
    s.primary = c;
    if (!extend) s.secondary = c;
    s.field.typing_run = false;
}

void select_all(State& s) {
    s.secondary = 0;
    s.primary = s.model.text.size();
}

std::string selected_utf8(const State& s) {
    const std::size_t n = s.model.text.size();
    const std::size_t a = std::min(lower(s), n);
    const std::size_t b = std::min(upper(s), n);
    std::string out;
    for (std::size_t i = a; i < b; ++i) {
        const char32_t c = s.model.text[i];
        if (is_fragment(c)) {
            // A stack copies as the text it was made from.
            const std::size_t k = c - zendral_fonts::kFragmentBase;
            if (k < s.model.fragments.size()) {
                std::string_view f = s.model.fragments[k];
                // Drops two characters in front and one behind: "\S1/2;" copies as "1/2". Both
                // tests together ensure a length of at least 3, so the subtraction cannot wrap.
                if (f.starts_with("\\S") && f.ends_with(";")) f = f.substr(2, f.size() - 3);
                out += f;
            }
            continue;
        }
        utf8::append(out, c);
    }
    return out;
}

namespace {

// One step back or forward: the model goes onto the other list.
bool step(State& s, std::vector<Formatted>& from, std::vector<Formatted>& to) {
    if (from.empty()) return false;
    // The current model is saved first, so undo and redo only pass models between the two lists
    // and can be repeated in either direction.
    to.push_back(std::move(s.model));
    s.model = std::move(from.back());
    from.pop_back();
    // Typing after an undo has to start a new run, or push_undo would return early and leave the
    // redo list in place.
    s.field.typing_run = false;
    s.primary = s.secondary = std::min(s.primary, s.model.text.size());
    return true;
}

} // namespace

bool undo(State& s) {
    return step(s, s.field.undo, s.field.redo);
}

bool redo(State& s) {
    return step(s, s.field.redo, s.field.undo);
}

void sync_typing_format(State& s, bool text_changed) {
    if (has_selection(s)) return;
    const std::size_t c = s.primary;
    // The cursor moved because of an edit, not by choice, so the typing format stays and only the
    // position is noted.
    if (text_changed) {
        s.synced_cursor = c;
        return;
    }
    if (c == s.synced_cursor) return;
    // The typing format follows the character before the cursor: at 3 it is that of character 2.
    // At the very start there is none before it, so the first character's is taken.
    const auto& f = s.model.formats;
    if (f.empty())
        s.typing_format = CharFmt{};
    else
        s.typing_format = f[std::min(c == 0 ? 0 : c - 1, f.size() - 1)];
    s.synced_cursor = c;
}

} // namespace zendral_ui::mtext_editor
