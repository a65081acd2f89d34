// The bidirectional labels and buttons of the brand dialogs.
#include "bidi.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "zendral_base/utf8.hpp"
#include "zendral_ui/control/control.hpp"

namespace vt_dialogs::bidi {

namespace utf8 = zendral_base::utf8;

namespace {

// Decodes up front because resolving neutrals and reversing runs need to index characters, not
// bytes. The loop ends only because decode moves pos past what it has read.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(utf8::decode(text, pos));
    return out;
}

bool has_arabic(std::string_view text) {
    for (char32_t c : code_points(text))
        if (arabic_script(c)) return true;
    return false;
}

// Measures on a single line: FLT_MAX with a wrap width of 0 keeps the toolkit from wrapping. A
// null font becomes the current one, and the galley keeps that resolved font, so painting does not
// depend on which font is current by then.
Galley galley(std::string text, const Font& font) {
    ImFont* f = font.font != nullptr ? font.font : ImGui::GetFont();
    const ImVec2 size =
        f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return Galley{std::move(text), size.x, size.y, Font{f, font.size}};
}

float galley_width(std::string_view text, const Font& font) {
    return galley(std::string(text), font).width;
}

} // namespace

// The first range also holds the Arabic-Indic digits and separators, so a caller that needs those
// apart must test them before or beside this, as classify does.
bool arabic_script(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

// The digit test has to come first: U+0661 lies inside 0600 to 06FF, so arabic_script would
// otherwise make it Rtl, and numbers would join the right-to-left run around them.
Class classify(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
        return Class::Ltr;
    // U+066B and U+066C (the Arabic decimal and thousands separators) stay
    // neutral.
    if (arabic_script(c) && c != 0x066B && c != 0x066C) return Class::Rtl;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Class::Ltr;
    if (c < 0x00AA) return Class::Neutral;
    // Letters of any script but Arabic count as left to right here: é gives Ltr, while « and – are
    // not alphabetic and give Neutral.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ? Class::Ltr
                                                                          : Class::Neutral;
}

// In a right-to-left run the opening bracket stands at the right end, so its glyph has to be
// swapped for the text to look enclosed.
char32_t mirror(char32_t c) {
    switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '<': return '>';
    case '>': return '<';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return c;
    }
}

// Works in two passes: first every character gets a definite direction, then neighbours of like
// direction are gathered into pieces. The pieces stay in logical order; visual_order arranges them
// later.
std::vector<Piece> pieces(std::string_view line, bool rtl_base) {
    const std::vector<char32_t> chars = code_points(line);
    const Class base = rtl_base ? Class::Rtl : Class::Ltr;
    std::vector<Class> cls(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) cls[i] = classify(chars[i]);
    // A run of neutrals takes the class of its neighbours when both agree,
    // else the base class; the line's ends count as the base class.
    for (std::size_t i = 0; i < cls.size();) {
        if (cls[i] != Class::Neutral) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < cls.size() && cls[end] == Class::Neutral) ++end;
        // The character before is already settled, because a run of neutrals is resolved as a
        // whole and skipped, so before is never Neutral.
        const Class before = i == 0 ? base : cls[i - 1];
        const Class after = end == cls.size() ? base : cls[end];
        // In "a, b" the comma and space lie between two Ltr letters and become Ltr even in a
        // right-to-left line; between a Latin and an Arabic letter they take the base direction.
        const Class resolved = before == after ? before : base;
        std::fill(cls.begin() + static_cast<std::ptrdiff_t>(i),
                  cls.begin() + static_cast<std::ptrdiff_t>(end), resolved);
        i = end;
    }
    std::vector<Piece> out;
    bool previous_arabic = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const bool rtl = cls[i] == Class::Rtl;
        const bool space = chars[i] == U' ';
        const bool arabic = arabic_script(chars[i]);
        // Every space is a piece of its own, so "a  b" gives four pieces and wrapping can count
        // and trim spaces singly. A right-to-left run is also cut where Arabic script meets other
        // characters, because piece_galleys must reverse the latter itself but not the former.
        const bool starts = out.empty() || rtl != out.back().rtl || space || out.back().space ||
                            (rtl && arabic != previous_arabic);
        if (starts) out.push_back(Piece{{}, rtl, space});
        utf8::append(out.back().text, chars[i]);
        previous_arabic = arabic;
    }
    return out;
}

// Gives each piece an embedding level, then reverses every stretch at or above each level, from
// the highest down to 1. Left-to-right text is level 2 in a right-to-left line, so it is reversed
// twice and still reads forwards.
std::vector<std::size_t> visual_order(const std::vector<Piece>& line, bool rtl_base) {
    std::vector<int> level(line.size());
    int highest = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        level[i] = line[i].rtl ? 1 : (rtl_base ? 2 : 0);
        highest = std::max(highest, level[i]);
    }
    std::vector<std::size_t> order(line.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // With a right-to-left base and pieces R, L, L the levels are 1, 2, 2. Pass 2 turns the order
    // 0 1 2 into 0 2 1, and pass 1 turns that into 1 2 0: both L pieces in reading order, with R
    // to their right.
    for (int l = highest; l >= 1; --l) {
        for (std::size_t i = 0; i < order.size();) {
            // Levels are looked up through order, since an earlier pass may already have moved the
            // pieces.
            if (level[order[i]] < l) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && level[order[end]] >= l) ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}

// Returns the galleys from left to right, so the caller can place them one after another whatever
// the piece's direction.
std::vector<Galley> piece_galleys(const Piece& piece, const Font& font) {
    const std::vector<char32_t> chars = code_points(piece.text);
    const bool arabic = has_arabic(piece.text);
    std::vector<Galley> out;
    if (piece.rtl) {
        // The toolkit turns Arabic script right to left itself; any other
        // right-to-left run is reversed here.
        std::string text;
        if (arabic) {
            for (char32_t c : chars) utf8::append(text, mirror(c));
        } else {
            // Reversed and mirrored together: "(!" becomes "!)".
            for (auto it = chars.rbegin(); it != chars.rend(); ++it) utf8::append(text, mirror(*it));
        }
        out.push_back(galley(std::move(text), font));
    } else if (arabic) {
        // Arabic-Indic digits one by one, so that the toolkit keeps them left
        // to right.
        for (char32_t c : chars) {
            // The split covers the whole piece, so Latin letters joined to such digits also get a
            // galley each.
            std::string one;
            utf8::append(one, c);
            out.push_back(galley(std::move(one), font));
        }
    } else {
        out.push_back(galley(piece.text, font));
    }
    return out;
}

// Empty text still yields one line of the font's height, so a label without text keeps its row.
BidiLayout BidiLayout::make(std::string_view text, bool rtl_base, const Font& font,
                            float max_width) {
    const Galley one_space = galley(" ", font);
    const float line_height = one_space.height;
    // The advance a space adds between two letters, at least one point, so that words can never
    // run together.
    const float space_width = std::max(galley_width("a a", font) - galley_width("aa", font), 1.0f);

    BidiLayout out;
    std::size_t start_of_line = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start_of_line);
        // Without a further newline nl is npos; the length is then larger than the rest, and
        // substr cuts it to the end of the text.
        const std::string_view one = text.substr(start_of_line, nl - start_of_line);

        const std::vector<Piece> ps = pieces(one, rtl_base);
        std::vector<std::vector<Galley>> galleys(ps.size());
        std::vector<float> widths(ps.size(), 0.0f);
        for (std::size_t i = 0; i < ps.size(); ++i) {
            if (ps[i].space) {
                // Space pieces get a width but no galley: they move x along and are never painted.
                widths[i] = space_width * static_cast<float>(utf8::count(ps[i].text));
                continue;
            }
            galleys[i] = piece_galleys(ps[i], font);
            for (const Galley& g : galleys[i]) widths[i] += g.width;
        }

        // Greedy wrapping at the spaces of the base direction.
        const auto is_break = [&](std::size_t i) { return ps[i].space && ps[i].rtl == rtl_base; };
        // Spaces against the base direction do not break, so an English phrase inside an Arabic
        // line stays together as one word. Each range is a half-open span of piece indices.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        std::size_t start = 0;
        std::size_t pos = 0;
        float running = 0.0f;
        while (pos < ps.size()) {
            while (pos < ps.size() && is_break(pos)) running += widths[pos++];
            if (pos == ps.size()) break;
            const std::size_t word = pos;
            float word_width = 0.0f;
            while (pos < ps.size() && !is_break(pos)) word_width += widths[pos++];
            bool filled = false;
            // True once the current line holds something other than spaces. Without it, leading
            // spaces before an overlong word would be split off as a blank line.
            for (std::size_t i = start; i < word; ++i) filled = filled || !ps[i].space;
            // With widths 60, 5 and 50 and a limit of 100, the second word would reach 115: the
            // range closes before it and the new line starts at 50. The space stays at the end of
            // the closed range and is trimmed below.
            if (running + word_width > max_width && word != start && filled) {
                ranges.emplace_back(start, word);
                start = word;
                running = word_width;
            } else {
                running += word_width;
            }
        }
        // The last range, or the only one when nothing wrapped; it is empty for an empty line,
        // which still gets its height.
        ranges.emplace_back(start, ps.size());

        for (auto [from, to] : ranges) {
            while (from < to && ps[from].space) ++from;
            while (to > from && ps[to - 1].space) --to;
            // Reordering happens per wrapped line and after trimming; done before wrapping, it
            // would put words of a right-to-left text on the wrong lines.
            std::vector<Piece> kept(ps.begin() + static_cast<std::ptrdiff_t>(from),
                                    ps.begin() + static_cast<std::ptrdiff_t>(to));
            Line line;
            float x = 0.0f;
            float tallest = 0.0f;
            for (std::size_t k : visual_order(kept, rtl_base)) {
                const std::size_t i = from + k;
                if (ps[i].space) {
                    x += widths[i];
                    continue;
                }
                for (const Galley& g : galleys[i]) {
                    line.galleys.emplace_back(g, x);
                    x += g.width;
                    tallest = std::max(tallest, g.height);
                }
            }
            line.width = x;
            // The extra 2 points are the gap below the line; paint takes them off again when it
            // centres galleys vertically, so the two values must change together.
            line.height = std::max(line_height, tallest) + 2.0f;
            out.width = std::max(out.width, line.width);
            out.height += line.height;
            out.lines.push_back(std::move(line));
        }
        if (nl == std::string_view::npos) break;
        // A text that ends in a newline comes round once more with an empty rest and gains an
        // empty last line.
        start_of_line = nl + 1;
    }
    return out;
}

void BidiLayout::paint(ImDrawList* dl, const Rect& r, Align align, unsigned colour) const {
    float top = r.min_y;
    for (const Line& line : lines) {
        float left = r.min_x;
        if (align == Align::Centre) left = (r.min_x + r.max_x) / 2.0f - line.width / 2.0f;
        if (align == Align::Right) left = r.max_x - line.width;
        for (const auto& [g, x] : line.galleys) {
            if (g.text.empty()) continue;
            const float y = top + (line.height - 2.0f - g.height) / 2.0f;
            // The size measured with, not the draw list's current one: a
            // heading or small print is painted as large as it was laid out.
            ImFont* f = g.font.font != nullptr ? g.font.font : ImGui::GetFont();
            dl->AddText(f, g.font.size, ImVec2(left + x, y), colour, g.text.data(),
                        g.text.data() + g.text.size());
        }
        top += line.height;
    }
}

namespace {

ImU32 tone_colour(Tone tone) {
    const ImGuiStyle& style = ImGui::GetStyle();
    switch (tone) {
    case Tone::Normal: return ImGui::GetColorU32(ImGuiCol_Text);
    case Tone::Strong: {
        // The text colour pushed halfway to white (to black on a light
        // style), as active widgets show it.
        const ImVec4 c = style.Colors[ImGuiCol_Text];
        // Weighted brightness of the text colour: light text means a dark style, so it is pushed
        // towards white, and dark text towards black.
        const float lum = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
        const float to = lum >= 0.5f ? 1.0f : 0.0f;
        return ImGui::GetColorU32(ImVec4((c.x + to) / 2, (c.y + to) / 2, (c.z + to) / 2, c.w));
    }
    case Tone::Weak: return ImGui::GetColorU32(ImGuiCol_TextDisabled);
    }
    return ImGui::GetColorU32(ImGuiCol_Text);
}

// Guards only the drawing. Callers still lay out and register their item, so the layout does not
// shift when it is scrolled out of view.
bool paintable(const ImRect& r) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    return !w->SkipItems && ImGui::IsRectVisible(r.Min, r.Max);
}

} // namespace

bool label(std::string_view text, bool rtl_base, const Font& font, Tone tone, Align align) {
    const ImU32 colour = tone_colour(tone);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 10.0f);
    const BidiLayout layout = BidiLayout::make(text, rtl_base, font, width);
    // A centred label claims the full width so that its lines centre in the content region; the
    // others claim only the text's width, which also limits where they count as hovered.
    const ImVec2 size(align == Align::Centre ? width : std::min(layout.width, width), layout.height);
    // Read before ItemSize, which moves the cursor on to the next item.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect r(at, ImVec2(at.x + size.x, at.y + size.y));
    ImGui::ItemSize(size);
    const bool added = ImGui::ItemAdd(r, 0);
    if (added && paintable(r))
        layout.paint(ImGui::GetWindowDrawList(), Rect{r.Min.x, r.Min.y, r.Max.x, r.Max.y}, align,
                     colour);
    // Under an id of its own text: the label's item has none, and labels
    // recorded under the same one would replace each other.
    zendral_ui::control::record_last_text(text);
    return added && ImGui::IsItemHovered();
}

bool button(std::string_view text, bool rtl_base, ButtonKind kind, float min_width,
            float min_height) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const Font font{ImGui::GetFont(), ImGui::GetFontSize()};
    const BidiLayout layout = BidiLayout::make(text, rtl_base, font, FLT_MAX);
    // The text with its padding sets the least size; the caller's minimum and the standard frame
    // height can only enlarge it.
    const ImVec2 size(std::max({layout.width + 2 * style.FramePadding.x, min_width, 0.0f}),
                      std::max({layout.height + 2 * style.FramePadding.y, min_height,
                                ImGui::GetFrameHeight()}));
    // The id comes from the text, so two buttons with the same text need separate id scopes.
    const ImGuiID id = ImGui::GetID(text.data(), text.data() + text.size());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect r(at, ImVec2(at.x + size.x, at.y + size.y));
    ImGui::ItemSize(size);
    // A clipped button leaves here, so it is neither painted nor reported to the control channel.
    if (!ImGui::ItemAdd(r, id)) return false;
    bool hovered = false;
    bool held = false;
    const bool clicked = ImGui::ButtonBehavior(r, id, &hovered, &held);

    if (paintable(r)) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Left empty, these draw nothing: an unselected button at rest shows only its text.
        std::optional<ImU32> fill;
        std::optional<ImU32> stroke;
        ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
        const ImU32 standard = ImGui::GetColorU32(held ? ImGuiCol_ButtonActive
                                                  : hovered ? ImGuiCol_ButtonHovered
                                                            : ImGuiCol_Button);
        switch (kind) {
        case ButtonKind::Standard:
            fill = standard;
            stroke = ImGui::GetColorU32(ImGuiCol_Border);
            break;
        case ButtonKind::Accent:
            // The pressed shade is the base colour at 85 % opacity.
            fill = held ? IM_COL32(2, 132, 199, 217)
                        : hovered ? IM_COL32(14, 154, 223, 255) : IM_COL32(2, 132, 199, 255);
            ink = IM_COL32(255, 255, 255, 255);
            break;
        case ButtonKind::Unselected:
            if (hovered || held) {
                fill = standard;
                stroke = ImGui::GetColorU32(ImGuiCol_Border);
            }
            break;
        case ButtonKind::Selected:
            fill = ImGui::GetColorU32(ImGuiCol_Header);
            stroke = ImGui::GetColorU32(ImGuiCol_Border);
            break;
        }
        if (fill) dl->AddRectFilled(r.Min, r.Max, *fill, style.FrameRounding);
        if (stroke) dl->AddRect(r.Min, r.Max, *stroke, style.FrameRounding);
        // The rectangle has exactly the layout's size, because paint starts at the top and does
        // not centre the block vertically itself.
        const ImVec2 c((r.Min.x + r.Max.x) / 2, (r.Min.y + r.Max.y) / 2);
        layout.paint(dl,
                     Rect{c.x - layout.width / 2, c.y - layout.height / 2, c.x + layout.width / 2,
                          c.y + layout.height / 2},
                     Align::Centre, ink);
    }
    // Stays empty for Standard and Accent, which have no on or off state to report.
    std::optional<bool> selected;
    if (kind == ButtonKind::Unselected) selected = false;
    if (kind == ButtonKind::Selected) selected = true;
    zendral_ui::control::record_last_item(text, "button", selected);
    return clicked;
}

} // namespace vt_dialogs::bidi
