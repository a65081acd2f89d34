// The parser of multiline text contents and the paragraph code.

#include "zendral_fonts/mtext_parse.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "mtext_chars.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {

namespace {

namespace utf8 = zendral_base::utf8;
using detail::ascii_digit;

// Bounds on the work and memory of one parse, whatever the input.
constexpr std::size_t kMaxAtoms = 200000;
constexpr std::size_t kMaxFmts = 100000;
constexpr std::size_t kMaxGroups = 256;

constexpr double kDegree = 0.017453292519943295;

// Paragraph numbers (indents, tab positions) beyond this are ignored.
constexpr double kMaxParaNumber = 10000.0;
constexpr std::size_t kMaxTabs = 64;

// The length of the decimal literal at the start of `s` (sign, digits with an
// optional point, optional exponent), or 0 when there is none. The mantissa
// needs one digit at least; an exponent needs digits.
std::size_t literal_length(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && ascii_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && ascii_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp_start = j;
        while (j < s.size() && ascii_digit(s[j])) ++j;
        if (j == exp_start) return 0;
        i = j;
    }
    return i;
}

// Whether a literal that the reader found out of range is too small rather
// than too large: its first significant digit, moved by the exponent, lies
// below the units.
bool underflows(std::string_view s) {
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    long long int_digits = 0;
    long long first_int = -1;  // index of the first significant integer digit
    long long first_frac = -1; // or of the first significant fraction digit
    bool point = false;
    long long frac_index = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            point = true;
        } else if (!point) {
            if (first_int < 0 && s[i] != '0') first_int = int_digits;
            ++int_digits;
        } else {
            if (first_int < 0 && first_frac < 0 && s[i] != '0') first_frac = frac_index;
            ++frac_index;
        }
    }
    const long long lead = first_int >= 0 ? int_digits - 1 - first_int : -(first_frac + 1);
    long long exp = 0;
    if (i < s.size()) {
        ++i;
        const bool neg = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        for (; i < s.size(); ++i) exp = std::min<long long>(exp * 10 + (s[i] - '0'), 1000000000);
        if (neg) exp = -exp;
    }
    return lead + exp < 0;
}

// The unsigned integer argument: ASCII digits after at most one '+', fitting
// in `max`.
std::optional<std::uint32_t> unsigned_arg(std::u32string_view a, std::uint32_t max) {
    const std::string text = detail::to_utf8(a);
    std::string_view s = utf8::trim(text);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        if (!ascii_digit(c)) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

std::optional<double> num32(std::u32string_view a) {
    return num(detail::to_utf8(a));
}

// Everything the parser keeps while it walks the contents.
struct Parser {
    std::u32string_view cs;
    std::size_t i = 0;
    Parsed out;
    std::size_t cur = 0;
    std::vector<std::size_t> saved;
    std::vector<WordSeg> word;

    void flush() {
        if (word.empty()) return;
        out.atoms.push_back(Atom{Atom::Word{std::move(word)}});
        word.clear();
    }

    void add(char32_t c) {
        if (!word.empty() && word.back().second == cur) {
            if (auto* t = std::get_if<Seg::Text>(&word.back().first.v)) {
                utf8::append(t->text, c);
                return;
            }
        }
        Seg::Text t;
        utf8::append(t.text, c);
        word.emplace_back(Seg{std::move(t)}, cur);
    }

    // Every format code: a changed copy of the current format becomes current,
    // even when it equals it.
    template <class F>
    void change(F&& f) {
        if (out.fmts.size() >= kMaxFmts) return;
        Fmt next = out.fmts[cur];
        f(next);
        out.fmts.push_back(std::move(next));
        cur = out.fmts.size() - 1;
    }

    std::u32string_view take_arg(char32_t code) {
        const auto [text, next] = code_arg(code, cs, i);
        i = next;
        return text;
    }

    void stack() {
        Seg::Stack st;
        bool lower = false;
        while (i < cs.size()) {
            char32_t c = cs[i++];
            if (c == U';') break;
            if (c == U'\\') {
                if (i == cs.size()) break;
                c = cs[i++];
            } else if (!lower && (c == U'#' || c == U'/' || c == U'^')) {
                st.sep = static_cast<char>(c);
                lower = true;
                continue;
            }
            utf8::append(lower ? st.lower : st.upper, c);
        }
        word.emplace_back(Seg{std::move(st)}, cur);
    }

    void font(std::u32string_view a) {
        const std::string desc = detail::to_utf8(a);
        const std::size_t bar = desc.find('|');
        const std::string name{utf8::trim(std::string_view{desc}.substr(0, bar))};
        if (name.empty()) return;
        bool bold = false;
        bool italic = false;
        for (std::size_t at = bar; at != std::string::npos;) {
            const std::size_t end = desc.find('|', at + 1);
            const std::string_view field = std::string_view{desc}.substr(
                at + 1, end == std::string::npos ? end : end - at - 1);
            if (field == "b1") bold = true;
            if (field == "i1") italic = true;
            at = end;
        }
        std::optional<TextFont> found;
        if (bold || italic) {
            // A styled face is found under one of three names: "Name bold
            // italic", "Name-bolditalic", or the short file-style "Namebd"
            // ("Namei" for italic alone).
            const std::string style = bold && italic ? "bold italic" : bold ? "bold" : "italic";
            std::string joined = style;
            std::erase(joined, ' ');
            const std::string names[] = {name + " " + style, name + "-" + joined,
                                         name + (bold ? "bd" : "i")};
            for (const std::string& n : names) {
                if (std::optional<Face> face = ttf::find(n)) {
                    found = TextFont{*face};
                    break;
                }
            }
        }
        if (!found) found = TextFont::resolve(name);
        change([&](Fmt& f) {
            f.font = std::move(*found);
            f.bold = bold;
            f.italic = italic;
        });
    }

    void height(std::u32string_view a) {
        const std::string text = detail::to_utf8(a);
        std::string_view s = utf8::trim(text);
        bool relative = false;
        if (!s.empty() && (s.back() == 'x' || s.back() == 'X')) {
            relative = true;
            s.remove_suffix(1);
        }
        const std::optional<double> v = num(s);
        if (!v || !(*v > 0.0 && *v < 1000000.0)) return;
        change([&](Fmt& f) { f.height = relative ? f.height * *v : *v; });
    }

    void width(std::u32string_view a) {
        while (!a.empty() && (a.back() == U'x' || a.back() == U'X')) a.remove_suffix(1);
        const std::optional<double> v = num32(a);
        if (!v || !(*v > 0.01 && *v < 100.0)) return;
        change([&](Fmt& f) { f.width = *v; });
    }

    void code(char32_t c) {
        switch (c) {
        case U'A':
            if (const auto v = unsigned_arg(take_arg(c), 0xFF); v && *v <= 2)
                change([&](Fmt& f) { f.align = static_cast<std::uint8_t>(*v); });
            break;
        case U'C':
            if (const auto v = unsigned_arg(take_arg(c), 0xFFFF)) {
                change([&](Fmt& f) {
                    if (*v >= 1 && *v <= 255)
                        f.colour = PaletteColour{static_cast<std::uint16_t>(*v)};
                    else
                        f.colour = NoColour{};
                });
            }
            break;
        case U'c':
            if (const auto v = unsigned_arg(take_arg(c), 0xFFFFFFFF))
                change([&](Fmt& f) { f.colour = TrueColour{*v & 0xFFFFFFu}; });
            break;
        case U'F':
        case U'f':
            font(take_arg(c));
            break;
        case U'H':
            height(take_arg(c));
            break;
        case U'K':
        case U'k':
            break;
        case U'L':
        case U'l':
            change([&](Fmt& f) { f.underline = c == U'L'; });
            break;
        case U'O':
        case U'o':
            change([&](Fmt& f) { f.overline = c == U'O'; });
            break;
        case U'N':
        case U'P':
            flush();
            out.atoms.push_back(Atom{Atom::Break{cur}});
            break;
        case U'Q':
            if (const auto v = num32(take_arg(c)); v && std::abs(*v) < 85.0)
                change([&](Fmt& f) { f.oblique = *v * kDegree; });
            break;
        case U'S':
            stack();
            break;
        case U'W':
            width(take_arg(c));
            break;
        case U'~':
            add(U'\u00A0');
            break;
        case U'\\':
        case U'{':
        case U'}':
            add(c);
            break;
        default:
            // Unknown codes, and "\p" (read by the paragraph table), go with
            // their argument.
            take_arg(c);
            break;
        }
    }

    void run() {
        while (i < cs.size() && out.atoms.size() <= kMaxAtoms) {
            const char32_t c = cs[i++];
            switch (c) {
            case U'\n':
                flush();
                out.atoms.push_back(Atom{Atom::Break{cur}});
                break;
            case U'\r':
                break;
            case U' ':
                flush();
                out.atoms.push_back(Atom{Atom::Space{cur}});
                break;
            case U'{':
                if (saved.size() < kMaxGroups) saved.push_back(cur);
                break;
            case U'}':
                if (!saved.empty()) {
                    cur = saved.back();
                    saved.pop_back();
                }
                break;
            case U'\\':
                if (i < cs.size()) code(cs[i++]);
                break;
            default:
                add(c);
                break;
            }
        }
        flush();
    }
};

// A paragraph number: "*" is 0, else a number within the paragraph limits.
std::optional<double> para_number(std::string_view s) {
    s = utf8::trim(s);
    if (s == "*") return 0.0;
    const std::optional<double> v = num(s);
    if (!v || std::abs(*v) > kMaxParaNumber) return std::nullopt;
    return v;
}

void add_tab(ParaProps& p, double pos, TabKind kind) {
    if (!(pos >= 0.0) || p.tabs.size() >= kMaxTabs) return;
    // Before the first stop that is not smaller: a stop at an existing
    // position lands before it.
    const auto at =
        std::find_if(p.tabs.begin(), p.tabs.end(), [&](const auto& t) { return !(t.first < pos); });
    p.tabs.insert(at, {pos, kind});
}

std::optional<TabKind> tab_prefix(char c) {
    switch (c) {
    case 'c':
        return TabKind::Center;
    case 'r':
        return TabKind::Right;
    case 'd':
        return TabKind::Decimal;
    default:
        return std::nullopt;
    }
}

// An item read as a further tab stop; false when it is not one and is read
// as an ordinary item instead.
bool further_tab(ParaProps& p, std::string_view item) {
    const char c = item[0];
    if (const std::optional<TabKind> kind = tab_prefix(c)) {
        if (const std::optional<double> pos = para_number(item.substr(1))) add_tab(p, *pos, *kind);
        return true;
    }
    if (ascii_digit(c) || c == '-' || c == '.') {
        const std::optional<double> v = num(item);
        if (!v) return ascii_digit(c);
        if (std::abs(*v) <= kMaxParaNumber) add_tab(p, *v, TabKind::Left);
        return true;
    }
    return false;
}

void para_item(ParaProps& p, std::string_view item, bool& tab_mode) {
    const std::string_view rest = item.substr(1);
    switch (item[0]) {
    case 'i':
        if (const auto v = para_number(rest)) p.first_indent = *v;
        break;
    case 'l':
    case 'r':
    case 'b':
    case 'a': {
        double* field = item[0] == 'l'   ? &p.indent
                        : item[0] == 'r' ? &p.right_indent
                        : item[0] == 'b' ? &p.space_before
                                         : &p.space_after;
        if (const auto v = para_number(rest)) *field = *v <= 0.0 ? 0.0 : *v;
        break;
    }
    case 'q':
        if (rest.empty() || rest[0] == '*') {
            p.align = 0;
        } else {
            constexpr std::string_view kAligns = "lcrjd";
            const std::size_t k = kAligns.find(rest[0]);
            if (k != std::string_view::npos) p.align = static_cast<std::uint8_t>(k + 1);
        }
        break;
    case 't': {
        p.tabs.clear();
        tab_mode = true;
        const std::string_view first = utf8::trim(rest);
        if (first.empty() || first == "*" || first == "z") break;
        if (const std::optional<TabKind> kind = tab_prefix(first[0])) {
            if (const auto pos = para_number(first.substr(1))) add_tab(p, *pos, *kind);
        } else if (const auto pos = para_number(first)) {
            add_tab(p, *pos, TabKind::Left);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

std::pair<std::u32string_view, std::size_t> arg(std::u32string_view chars, std::size_t start) {
    if (start >= chars.size()) return {std::u32string_view{}, start};
    const std::size_t end = chars.find(U';', start);
    if (end == std::u32string_view::npos) return {chars.substr(start), chars.size()};
    return {chars.substr(start, end - start), end + 1};
}

namespace {

enum class NumberKind { none, whole, real, relative };

// What kind of number a code letter takes: whole numbers for the stack
// alignment and the colours, reals for the oblique angle, and reals with an
// optional relative "x" for height, tracking and width.
NumberKind number_kind(char32_t code) {
    switch (code) {
    case U'A':
    case U'C':
    case U'c':
        return NumberKind::whole;
    case U'Q':
        return NumberKind::real;
    case U'H':
    case U'T':
    case U'W':
        return NumberKind::relative;
    default:
        return NumberKind::none;
    }
}

// Whether the character may stand in a terminated argument of this kind.
bool argument_char(NumberKind kind, char32_t c) {
    if (ascii_digit(c) || c == U'+' || c == U'-' || c == U' ' || c == U'\t') return true;
    if (kind == NumberKind::whole) return false;
    if (c == U'.' || c == U'e' || c == U'E') return true;
    return kind == NumberKind::relative && (c == U'x' || c == U'X');
}

// The length of the number of this kind at the start of `s`: a sign and
// digits for whole numbers, a decimal literal for reals, followed by any "x"
// for relative ones.
std::size_t number_length(NumberKind kind, std::u32string_view s) {
    std::size_t i = 0;
    if (kind == NumberKind::whole) {
        if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) ++i;
        const std::size_t digits = i;
        while (i < s.size() && ascii_digit(s[i])) ++i;
        return i == digits ? 0 : i;
    }
    if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && ascii_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == U'.') {
        ++i;
        while (i < s.size() && ascii_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    // An "e" belongs to the number only when digits of an exponent follow it.
    if (i < s.size() && (s[i] == U'e' || s[i] == U'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == U'+' || s[j] == U'-')) ++j;
        const std::size_t exp_start = j;
        while (j < s.size() && ascii_digit(s[j])) ++j;
        if (j > exp_start) i = j;
    }
    if (kind == NumberKind::relative)
        while (i < s.size() && (s[i] == U'x' || s[i] == U'X')) ++i;
    return i;
}

} // namespace

std::pair<std::u32string_view, std::size_t> code_arg(char32_t code, std::u32string_view chars,
                                                     std::size_t start) {
    const NumberKind kind = number_kind(code);
    if (kind == NumberKind::none || start >= chars.size()) return arg(chars, start);
    const std::u32string_view rest = chars.substr(start);
    // Scanned only as far as argument characters go, so that a run of codes
    // is read in one pass whatever follows them.
    std::size_t run = 0;
    while (run < rest.size() && argument_char(kind, rest[run])) ++run;
    if (run < rest.size() && rest[run] == U';') return {rest.substr(0, run), start + run + 1};
    const std::size_t n = number_length(kind, rest);
    const std::size_t next = start + n + (n < rest.size() && rest[n] == U';' ? 1 : 0);
    return {rest.substr(0, n), next};
}

std::optional<double> num(std::string_view text) {
    const std::string_view s = utf8::trim(text);
    if (s.empty() || literal_length(s) != s.size()) return std::nullopt;
    // The reader takes no '+'.
    const std::string_view body = s[0] == '+' ? s.substr(1) : s;
    double v = 0.0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is not finite.
        if (!underflows(s)) return std::nullopt;
        return s[0] == '-' ? -0.0 : 0.0;
    }
    if (r.ec != std::errc{} || r.ptr != body.data() + body.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Parsed parse(std::string_view contents, const Fmt& base) {
    const std::u32string chars = detail::to_chars(contents);
    Parser p;
    p.cs = chars;
    p.out.fmts.push_back(base);
    p.run();
    return std::move(p.out);
}

void ParaProps::apply(std::string_view items) {
    std::string_view s = utf8::trim(items);
    if (!s.empty() && s[0] == 'x') s.remove_prefix(1);
    bool tab_mode = false;
    while (true) {
        const std::size_t comma = s.find(',');
        const std::string_view item = utf8::trim(s.substr(0, comma));
        if (!item.empty() && !(tab_mode && further_tab(*this, item))) {
            tab_mode = false;
            para_item(*this, item, tab_mode);
        }
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
}

std::string ParaProps::code() const {
    using detail::append_number;
    std::string out = "\\px";
    auto item = [&out](std::string_view key, double v) {
        if (out.size() > 3) out += ',';
        out += key;
        append_number(out, v);
    };
    item("i", first_indent);
    item("l", indent);
    if (right_indent > 0.0) item("r", right_indent);
    if (space_before > 0.0) item("b", space_before);
    if (space_after > 0.0) item("a", space_after);
    if (align >= 1 && align <= 5) {
        out += ",q";
        out += "lcrjd"[align - 1];
    }
    for (std::size_t k = 0; k < tabs.size(); ++k) {
        static constexpr const char* kPrefix[] = {"", "c", "r", "d"};
        std::string key = k == 0 ? "t" : "";
        key += kPrefix[static_cast<std::size_t>(tabs[k].second) & 3];
        item(key, tabs[k].first);
    }
    out += ';';
    return out;
}

bool ParaProps::eq(const ParaProps& a, const ParaProps& b) {
    if (!(a.first_indent == b.first_indent && a.indent == b.indent &&
          a.right_indent == b.right_indent && a.space_before == b.space_before &&
          a.space_after == b.space_after && a.align == b.align && a.tabs.size() == b.tabs.size()))
        return false;
    for (std::size_t k = 0; k < a.tabs.size(); ++k)
        if (!(a.tabs[k].first == b.tabs[k].first && a.tabs[k].second == b.tabs[k].second))
            return false;
    return true;
}

void detail::append_number(std::string& out, double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string_view s{buf, r.ec == std::errc{} ? static_cast<std::size_t>(r.ptr - buf) : 0};
    if (s.find('.') != std::string_view::npos) {
        while (s.back() == '0') s.remove_suffix(1);
        if (s.back() == '.') s.remove_suffix(1);
    }
    if (s == "-0") s = "0";
    out += s;
}

} // namespace zendral_fonts
