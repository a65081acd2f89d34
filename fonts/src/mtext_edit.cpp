#include "zendral_fonts/mtext_edit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "mtext_chars.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_fonts {

// A named namespace: the library is compiled in unity batches, where file-local
// names of other sources share the same scope.
namespace edit {
namespace {

constexpr std::size_t kMaxTabs = 64;
constexpr double kTabTolerance = 1e-6;
constexpr double kMaxPosition = 1000000.0;

std::size_t line_feeds(std::u32string_view s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), U'\n'));
}

const CharFmt kPlain{};

// The format of character `i`, plain when the list runs out.
const CharFmt& fmt_at(const std::vector<CharFmt>& formats, std::size_t i) {
    return i < formats.size() ? formats[i] : kPlain;
}

// A run's text: the three code characters escaped, fragment placeholders
// replaced by their fragment (or nothing), everything else as it is.
void append_run_text(std::string& out, std::u32string_view chars,
                     const std::vector<std::string>& fragments) {
    for (const char32_t c : chars) {
        if (c == U'\\' || c == U'{' || c == U'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= kFragmentBase && c < kFragmentBase + kFragmentCount) {
            const std::size_t k = c - kFragmentBase;
            if (k < fragments.size()) out += fragments[k];
        } else {
            zendral_base::utf8::append(out, c);
        }
    }
}

void append_codes(std::string& out, const CharFmt& f, const std::string& base_font) {
    if (f.underline) out += "\\L";
    if (f.overline) out += "\\O";
    if (f.bold || f.italic || f.font) {
        out += "\\f";
        // The characters that would end or split the code are dropped.
        for (const char c : f.font ? *f.font : base_font)
            if (c != '\\' && c != '{' && c != '|' && c != '}' && c != ';') out += c;
        out += f.bold ? "|b1" : "|b0";
        out += f.italic ? "|i1" : "|i0";
        out += ';';
    }
    if (f.height) {
        out += "\\H";
        detail::append_number(out, *f.height);
        out += ';';
    }
    if (const auto* p = std::get_if<PaletteColour>(&f.colour)) {
        out += "\\C" + std::to_string(p->index) + ';';
    } else if (const auto* t = std::get_if<TrueColour>(&f.colour)) {
        out += "\\c" + std::to_string(t->rgb) + ';';
    }
}

// A paragraph code builds on the properties in force, and the code of a set
// of properties only states what differs from the defaults; so before it,
// the properties it cannot take back (right indent, spacing, alignment, tab
// stops) are reset when the last written paragraph had them and this one
// does not. Without this a paragraph after a centred or tabbed one would read
// back centred or tabbed.
void append_para_code(std::string& out, const ParaProps& last, const ParaProps& next) {
    std::string reset;
    auto item = [&reset](std::string_view v) {
        reset += reset.empty() ? "\\px" : ",";
        reset += v;
    };
    if (last.right_indent > 0.0 && !(next.right_indent > 0.0)) item("r0");
    if (last.space_before > 0.0 && !(next.space_before > 0.0)) item("b0");
    if (last.space_after > 0.0 && !(next.space_after > 0.0)) item("a0");
    if (last.align >= 1 && last.align <= 5 && !(next.align >= 1 && next.align <= 5)) item("q*");
    // Last: the items after a tab item are read as further stops.
    if (!last.tabs.empty() && next.tabs.empty()) item("t");
    if (!reset.empty()) out += reset + ';';
    out += next.code();
}

} // namespace
} // namespace edit

bool CharFmt::plain() const {
    return !height && !font && std::holds_alternative<NoColour>(colour) && !bold && !italic &&
           !underline && !overline;
}

bool CharFmt::eq(const CharFmt& a, const CharFmt& b) {
    if (a.height.has_value() != b.height.has_value()) return false;
    if (a.height && !(*a.height == *b.height)) return false; // NaN never equals
    return a.font == b.font && a.colour == b.colour && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.overline == b.overline;
}

bool Formatted::set_text(std::u32string_view new_text, const CharFmt& fmt) {
    const std::u32string_view old_text = text;
    if (new_text == old_text) return true;
    const std::size_t new_feeds = edit::line_feeds(new_text);
    if (new_text.size() > kMaxEditChars || new_feeds > kMaxEditLineFeeds) return false;

    const std::size_t old_len = old_text.size();
    const std::size_t new_len = new_text.size();
    std::size_t i = 0;
    while (i < old_len && i < new_len && old_text[i] == new_text[i]) ++i;
    std::size_t s = 0;
    while (s < old_len - i && s < new_len - i &&
           old_text[old_len - 1 - s] == new_text[new_len - 1 - s])
        ++s;
    const std::size_t old_end = old_len - s;
    const std::size_t new_end = new_len - s;

    // Paragraphs: those whose line feeds went are removed, each new line feed
    // copies the properties of the paragraph where the change starts.
    const std::size_t p = edit::line_feeds(old_text.substr(0, i));
    const std::size_t r = edit::line_feeds(old_text.substr(i, old_end - i));
    const std::size_t n = edit::line_feeds(new_text.substr(i, new_end - i));
    if (r > 0 && p + 1 < paras.size()) {
        const std::size_t gone = std::min(r, paras.size() - (p + 1));
        paras.erase(paras.begin() + static_cast<std::ptrdiff_t>(p + 1),
                    paras.begin() + static_cast<std::ptrdiff_t>(p + 1 + gone));
    }
    if (n > 0) {
        const ParaProps from = paras.empty()      ? ParaProps{}
                               : p < paras.size() ? paras[p]
                                                  : paras.back();
        const std::size_t at = std::min(p + 1, paras.size());
        paras.insert(paras.begin() + static_cast<std::ptrdiff_t>(at), n, from);
    }

    // Formats: the replaced characters' entries go, each inserted character
    // gets a copy of `fmt`.
    const std::size_t cut_from = std::min(i, formats.size());
    const std::size_t cut_to = std::min(old_end, formats.size());
    formats.erase(formats.begin() + static_cast<std::ptrdiff_t>(cut_from),
                  formats.begin() + static_cast<std::ptrdiff_t>(cut_to));
    formats.insert(formats.begin() + static_cast<std::ptrdiff_t>(cut_from), new_end - i, fmt);

    text.assign(new_text);
    if (paras.empty()) paras.emplace_back();
    return true;
}

bool Formatted::set_text_utf8(std::string_view new_text, const CharFmt& fmt) {
    // A text too long in bytes is too long in characters too (UTF-8 takes at
    // most four bytes per character and at least one).
    if (new_text.size() > 4 * kMaxEditChars) return false;
    return set_text(detail::to_chars(new_text), fmt);
}

std::pair<std::size_t, std::size_t> Formatted::paras_of(std::size_t a, std::size_t b) const {
    const std::u32string_view t = text;
    const std::size_t la = edit::line_feeds(t.substr(0, std::min(a, t.size())));
    const std::size_t lb = edit::line_feeds(t.substr(0, std::min(std::max(a, b), t.size())));
    const std::size_t last = paras.empty() ? 0 : paras.size() - 1;
    return {std::min(la, last), std::min(lb, last) + 1};
}

void Formatted::add_tab(std::size_t a, std::size_t b, TabKind kind, double pos) {
    if (!std::isfinite(pos) || pos < 0.0 || pos > edit::kMaxPosition) return;
    const auto [first, end] = paras_of(a, b);
    if (first >= end || end > paras.size()) return;
    for (std::size_t k = first; k < end; ++k) {
        auto& tabs = paras[k].tabs;
        if (tabs.size() >= edit::kMaxTabs) continue;
        const bool near = std::any_of(tabs.begin(), tabs.end(), [pos](const auto& t) {
            return std::abs(t.first - pos) <= edit::kTabTolerance;
        });
        if (near) continue;
        const auto at = std::find_if(tabs.begin(), tabs.end(),
                                     [pos](const auto& t) { return !(t.first < pos); });
        tabs.insert(at, {pos, kind});
    }
}

void Formatted::make_list(std::size_t a, std::size_t b, para::ListStyle style, double indent) {
    const double x =
        std::isfinite(indent) && indent > 0.0 ? std::min(indent, edit::kMaxPosition) : 3.0;
    const auto [first, end] = paras_of(a, b);

    std::u32string new_text;
    std::vector<CharFmt> new_formats;
    new_text.reserve(text.size());
    new_formats.reserve(text.size());
    std::size_t start = 0; // the first character of paragraph k
    for (std::size_t k = 0;; ++k) {
        if (k > 0) {
            new_text.push_back(U'\n');
            new_formats.push_back(edit::fmt_at(formats, start - 1));
        }
        std::size_t stop = text.find(U'\n', start);
        if (stop == std::u32string::npos) stop = text.size();
        if (k >= first && k < end) {
            // The label takes the look of the paragraph's first character,
            // or of its line feed, or of the model's last character.
            const CharFmt& look = start < formats.size() ? formats[start]
                                  : formats.empty()      ? edit::kPlain
                                                         : formats.back();
            const std::u32string label = detail::to_chars(style.label(k - first)) + U'\t';
            new_text += label;
            new_formats.insert(new_formats.end(), label.size(), look);
            if (new_text.size() > kMaxEditChars) return;
        }
        new_text.append(text, start, stop - start);
        for (std::size_t c = start; c < stop; ++c) new_formats.push_back(edit::fmt_at(formats, c));
        if (stop == text.size()) break;
        start = stop + 1;
    }
    if (new_text.size() > kMaxEditChars) return;

    text = std::move(new_text);
    formats = std::move(new_formats);
    for (std::size_t k = first; k < end && k < paras.size(); ++k) {
        ParaProps item;
        item.first_indent = -x;
        item.indent = x;
        item.tabs = {{x, TabKind::Left}};
        paras[k] = std::move(item);
    }
}

std::string Formatted::to_contents() const {
    std::string out;
    ParaProps last_written = DEFAULT_PROPS;
    std::size_t pos = 0;
    for (std::size_t k = 0;; ++k) {
        if (k > 0) out += "\\P";
        if (k < paras.size() && !ParaProps::eq(paras[k], last_written)) {
            edit::append_para_code(out, last_written, paras[k]);
            last_written = paras[k];
        }
        std::size_t stop = text.find(U'\n', pos);
        if (stop == std::u32string::npos) stop = text.size();
        while (pos < stop) {
            std::size_t run_end = pos + 1;
            if (pos < formats.size())
                while (run_end < stop && run_end < formats.size() &&
                       CharFmt::eq(formats[run_end], formats[pos]))
                    ++run_end;
            const CharFmt& f = edit::fmt_at(formats, pos);
            const std::u32string_view run = std::u32string_view{text}.substr(pos, run_end - pos);
            if (f.plain()) {
                edit::append_run_text(out, run, fragments);
            } else {
                out += '{';
                edit::append_codes(out, f, font);
                edit::append_run_text(out, run, fragments);
                out += '}';
            }
            pos = run_end;
        }
        if (stop == text.size()) break;
        pos = stop + 1;
    }
    return out;
}

std::string Formatted::text_utf8() const {
    return detail::to_utf8(text);
}

} // namespace zendral_fonts
