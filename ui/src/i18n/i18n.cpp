// The language table, the catalog parser, the lookups, the preference and the
// right-to-left labels reordered for the toolkit.
#include "zendral_ui/i18n/i18n.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "chrome/theme_fonts.hpp"
#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

// The catalogs are compiled in from ui/src/i18n/catalogs/<code>.tsv.
namespace zendral_ui::i18n::catalogs {
// Declares a byte array and its length as a pair: `ZENDRAL_CATALOG(kUk)` gives `kUk` and
// `kUkSize`. The array is declared without a bound, so its length can only come from the second
// name.
#define ZENDRAL_CATALOG(name)                                                                      \
    extern const unsigned char name[];                                                             \
    extern const std::size_t name##Size;
ZENDRAL_CATALOG(kUk)
ZENDRAL_CATALOG(kPtBr)
ZENDRAL_CATALOG(kDe)
ZENDRAL_CATALOG(kEs)
ZENDRAL_CATALOG(kCs)
ZENDRAL_CATALOG(kRu)
ZENDRAL_CATALOG(kFr)
ZENDRAL_CATALOG(kZh)
ZENDRAL_CATALOG(kIt)
ZENDRAL_CATALOG(kKo)
ZENDRAL_CATALOG(kSv)
ZENDRAL_CATALOG(kAr)
#undef ZENDRAL_CATALOG
} // namespace zendral_ui::i18n::catalogs

namespace zendral_ui::i18n {

namespace {

// A view over the bytes, not a copy. The size travels with it, so no terminating NUL is needed.
std::string_view text_of(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

// Row order matters: `code` and `preference_name` take the row at the preference's value minus
// one, and `cells` pairs its maps with the rows by position. The last number of a row is how many
// different indexes its plural rule can return, for instance 6 for `plural_arabic`, which returns
// 0 to 5.
std::array<Language, 13> build_table() {
    using namespace catalogs;
    // English has an empty catalog because the source texts are English already; `catalog` turns
    // that into a null map.
    return {{
        {"en", "English", {}, plural_en, 2},
        {"uk", "Українська", text_of(kUk, kUkSize), plural_uk, 3},
        {"pt-BR", "Português (Brasil)", text_of(kPtBr, kPtBrSize), plural_pt, 2},
        {"de", "Deutsch", text_of(kDe, kDeSize), plural_en, 2},
        {"es", "Español", text_of(kEs, kEsSize), plural_en, 2},
        {"cs", "Čeština", text_of(kCs, kCsSize), plural_cs, 3},
        {"ru", "Русский", text_of(kRu, kRuSize), plural_uk, 3},
        {"fr", "Français", text_of(kFr, kFrSize), plural_pt, 2},
        {"zh", "简体中文", text_of(kZh, kZhSize), plural_en, 2},
        {"it", "Italiano", text_of(kIt, kItSize), plural_en, 2},
        {"ko", "한국어", text_of(kKo, kKoSize), plural_ko, 1},
        {"sv", "Svenska", text_of(kSv, kSvSize), plural_en, 2},
        {"ar", "العربية", text_of(kAr, kArSize), plural_arabic, 6},
    }};
}

// Built on the first call and kept until the program ends, so the pointers from `language` and the
// span from `languages` stay valid.
const std::array<Language, 13>& table() {
    static const std::array<Language, 13> t = build_table();
    return t;
}

// One lookup map per record, built once.
struct Cell {
    // A `once_flag` can be neither copied nor moved, so the cells are created in place inside the
    // static array of `cells`.
    std::once_flag once;
    Map map;
};
std::array<Cell, 13>& cells() {
    static std::array<Cell, 13> c;
    return c;
}

// Each thread has its own current language and starts in English; `set_current` on one thread
// changes nothing on another.
thread_local std::string tl_current = "en";

// The part of a code before its first "-" ("pt" of "pt-BR").
std::string_view primary(std::string_view code) {
    // Without a hyphen `find` gives npos and `substr` returns the whole code, so "de" stays "de".
    return code.substr(0, code.find('-'));
}

// Folds only A to Z, whatever the C locale; other bytes must match exactly.
bool equal_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Falls back to the label itself, so the result may view the caller's text and must not outlive
// it. `found` tells a miss from a translation that equals its source, which `tr_menu` relies on.
std::string_view lookup(std::string_view code, std::string_view context, std::string_view label,
                        bool& found) {
    found = false;
    const Map* map = catalog(code);
    if (map == nullptr) return label;
    const auto it = map->find(Key{context, label});
    if (it == map->end()) return label;
    found = true;
    return it->second;
}

} // namespace

// --- Plural rules -------------------------------------------------------------

std::size_t plural_en(std::uint64_t n) {
    return n == 1 ? 0 : 1;
}
// Zero goes with one here: 0 and 1 give form 0, 2 gives form 1. The French row uses this rule too.
std::size_t plural_pt(std::uint64_t n) {
    return n <= 1 ? 0 : 1;
}
// 1 gives form 0, 2 to 4 give form 1, and the rest, zero included, form 2. Only the whole number
// counts, so 22 gives form 2, unlike in `plural_uk`.
std::size_t plural_cs(std::uint64_t n) {
    if (n == 1) return 0;
    if (n >= 2 && n <= 4) return 1;
    return 2;
}
// Decides by the last digits, with 11 to 14 as exceptions: 21 gives form 0 but 11 gives 2; 22
// gives form 1 but 12 gives 2; 0 gives 2.
std::size_t plural_uk(std::uint64_t n) {
    const std::uint64_t m10 = n % 10;
    const std::uint64_t m100 = n % 100;
    if (m10 == 1 && m100 != 11) return 0;
    if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return 1;
    return 2;
}
std::size_t plural_ko(std::uint64_t) {
    return 0;
}
// 0, 1 and 2 have a form each; larger numbers go by their last two digits: 103 gives 3, 111 gives
// 4, and 100 and 102 both give 5.
std::size_t plural_arabic(std::uint64_t n) {
    if (n <= 2) return static_cast<std::size_t>(n);
    const std::uint64_t m100 = n % 100;
    if (m100 >= 3 && m100 <= 10) return 3;
    if (m100 >= 11) return 4;
    return 5;
}

// --- Table and catalogs -------------------------------------------------------

std::span<const Language> languages() {
    return table();
}

// The match is exact, case included; an unknown code gives null, which callers must check.
const Language* language(std::string_view code) {
    for (const Language& l : table())
        if (l.code == code) return &l;
    return nullptr;
}

std::size_t KeyHash::operator()(const Key& k) const noexcept {
    // FNV-1a over the context, a separator no text holds, and the source.
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::string_view s) {
        // Bytes are taken as unsigned, so those of non-ASCII UTF-8 text are not sign-extended
        // before the XOR.
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    mix(k.context);
    // Without this step the pairs "me", "nu" and "menu", "" would feed the same bytes and always
    // collide.
    h ^= 0x09; // TAB never occurs inside a field
    h *= 1099511628211ull;
    mix(k.source);
    return static_cast<std::size_t>(h);
}

// Reads one entry per line: context, source and translation, parted by tabs. Empty lines and lines
// starting with "#" are skipped but still counted, so reported line numbers match the text. A bad
// line is reported and parsing goes on with the next.
Parsed parse(std::string_view text) {
    Parsed out;
    std::size_t line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++line_no;
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A CR just before the LF belongs to the line break.
        if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        // On a last line without a line break, `end` is the text's size, so this steps past it and
        // ends the loop.
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;

        std::array<std::string_view, 3> fields;
        std::size_t count = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            // With no further tab, `tab - start` is a huge count that `substr` cuts off at the end
            // of the line.
            const std::string_view field = line.substr(start, tab - start);
            // Fields beyond the third are counted but not stored, so a line with too many stays
            // within the array and is refused below by its count.
            if (count < fields.size()) fields[count] = field;
            ++count;
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        // An empty context is valid, since `tr` looks labels up under one; an empty source or
        // translation is not.
        if (count != 3 || fields[1].empty() || fields[2].empty()) {
            out.problems.push_back("line " + std::to_string(line_no) +
                                   ": expected context, source, translation");
            continue;
        }
        // On a duplicate key the later line wins, and the duplicate is reported as well.
        const auto [it, inserted] = out.map.insert_or_assign(Key{fields[0], fields[1]}, fields[2]);
        (void)it;
        if (!inserted)
            out.problems.push_back("line " + std::to_string(line_no) + ": duplicate key " +
                                   std::string(fields[1]));
    }
    return out;
}

// Null means either an unknown code or a language without a catalog; the lookups answer both with
// the English text. The map is parsed on the first request. Threads asking at the same moment wait
// in `call_once`, and later reads need no lock because the map is not changed again.
const Map* catalog(std::string_view code) {
    const auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].code != code) continue;
        if (t[i].catalog.empty()) return nullptr;
        Cell& cell = cells()[i];
        // The problems are for the catalog tests; a faulty line loses only
        // its own translation.
        std::call_once(cell.once, [&] { cell.map = parse(t[i].catalog).map; });
        return &cell.map;
    }
    return nullptr;
}

// --- Lookups ------------------------------------------------------------------

std::string_view current() {
    return tl_current;
}

// Rewrites the string that `current` returns a view of, so such a view must not be kept across a
// change of language.
void set_current(std::string_view code) {
    if (tl_current != code) tl_current.assign(code);
}

std::string_view tr(std::string_view code, std::string_view label) {
    bool found = false;
    return lookup(code, {}, label, found);
}

std::string_view t(std::string_view label) {
    return tr(tl_current, label);
}

// A heading may have a translation of its own under the context "menu"; without one it takes the
// plain translation of the same word, and failing that stays English.
std::string_view tr_menu(std::string_view code, std::string_view heading) {
    bool found = false;
    const std::string_view menu = lookup(code, "menu", heading, found);
    return found ? menu : tr(code, heading);
}

// Translates the template first, then fills each `{name}` in one pass from left to right. With n =
// 3, "{n} of {x}" gives "3 of {x}": a name without an argument stays as written. Inserted values
// are not scanned again, so braces inside a value are kept literally.
std::string format(std::string_view english, std::span<const Arg> args) {
    const std::string_view text = t(english);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (true) {
        const std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const std::size_t close = text.find('}', open + 1);
        // An opening brace that is never closed is plain text, along with everything after it.
        if (close == std::string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const Arg* arg = nullptr;
        // If two arguments share a name, the first is used.
        for (const Arg& a : args) {
            if (a.first == name) {
                arg = &a;
                break;
            }
        }
        if (arg != nullptr)
            out.append(arg->second);
        else
            out.append(text.substr(open, close - open + 1));
        i = close + 1;
    }
    return out;
}

std::string format(std::string_view english, std::initializer_list<Arg> args) {
    return format(english, std::span<const Arg>(args.begin(), args.size()));
}

// Picks the form for `n` from the catalog entry stored under "@plural" and the singular, whose
// forms are joined by "|". For "a|b|c" and index 1, the first pass moves `start` past "a|" and the
// second returns "b". An entry with too few pieces falls through to the English forms.
std::string_view counted_form(const Map* map, PluralRule rule, std::uint64_t n,
                              std::string_view singular, std::string_view plural) {
    const std::size_t k = rule(n);
    if (map != nullptr) {
        const auto it = map->find(Key{"@plural", singular});
        if (it != map->end()) {
            const std::string_view forms = it->second;
            std::size_t start = 0;
            for (std::size_t piece = 0;; ++piece) {
                const std::size_t bar = forms.find('|', start);
                if (piece == k) return forms.substr(start, bar - start);
                if (bar == std::string_view::npos) break;
                start = bar + 1;
            }
        }
    }
    // Tests `n` itself rather than `k`, because `k` numbers the forms of the catalog's language,
    // not the two English ones.
    return n == 1 ? singular : plural;
}

// Chooses the form for `n`, then lets `format` put the digits in place of `{n}`.
std::string count(std::uint64_t n, std::string_view singular, std::string_view plural) {
    const Language* lang = language(tl_current);
    const std::string_view form = counted_form(catalog(tl_current),
                                               lang != nullptr ? lang->plural : plural_en, n,
                                               singular, plural);
    // The largest 64-bit number has 20 digits, so `to_chars` cannot run out of room and its error
    // code needs no check.
    std::array<char, 24> digits{};
    const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    const Arg arg{"n", std::string_view(digits.data(), static_cast<std::size_t>(r.ptr - digits.data()))};
    // An English form still goes through the ordinary look-up.
    return format(form, std::span<const Arg>(&arg, 1));
}

// --- Locale tags and the preference -------------------------------------------

std::optional<std::string_view> locale_language(std::string_view tag) {
    while (!tag.empty() && is_space(tag.front())) tag.remove_prefix(1);
    while (!tag.empty() && is_space(tag.back())) tag.remove_suffix(1);
    // Keeps only what precedes the first separator: "pt_PT.UTF-8" becomes "pt" and matches the row
    // "pt-BR". Region and script play no part, so "zh-TW" gives "zh".
    const std::string_view part = tag.substr(0, tag.find_first_of("-_.@"));
    // An empty or blank tag, or one that starts with a separator, names no language.
    if (part.empty()) return std::nullopt;
    for (const Language& l : table())
        if (equal_ascii_folded(primary(l.code), part)) return l.code;
    return std::nullopt;
}

// The inverse of `parse_preference`. A value beyond the table reads as "auto" instead of indexing
// past its end.
std::string_view code(Preference pref) {
    if (pref == Preference::Auto) return "auto";
    const std::size_t i = static_cast<std::size_t>(pref) - 1;
    return i < table().size() ? table()[i].code : std::string_view("auto");
}

// Compares with what `code` returns, so the match is case-sensitive: "de" is accepted, "DE" is
// not.
std::optional<Preference> parse_preference(std::string_view text) {
    for (std::size_t i = 0; i < kPreferenceCount; ++i) {
        const auto pref = static_cast<Preference>(i);
        if (code(pref) == text) return pref;
    }
    return std::nullopt;
}

// Lists the codes that `parse_preference` accepts, parted by commas with " or " before the last.
std::string codes() {
    std::string out;
    for (std::size_t i = 0; i < kPreferenceCount; ++i) {
        if (i > 0) out += i + 1 == kPreferenceCount ? " or " : ", ";
        out += code(static_cast<Preference>(i));
    }
    return out;
}

// A fixed preference ignores the system's tags. For Auto the first tag with a table row wins, so
// the tags' order matters: "de_AT" before "fr" gives "de". Unsupported tags are passed over, and
// English is the last resort.
std::string resolve(Preference pref, std::span<const std::string> system_tags) {
    if (pref != Preference::Auto) return std::string(code(pref));
    for (const std::string& tag : system_tags)
        if (auto lang = locale_language(tag)) return std::string(*lang);
    return "en";
}

// The Korean name is given in Hangul only when a font can show it: the CJK font covers it, or a
// Korean font was found and Korean is the current language. Otherwise the name is in Latin
// letters.
std::string preference_name(Preference pref, bool cjk_covers_hangul, bool korean_font) {
    if (pref == Preference::Auto) return std::string(t("Auto (system language)"));
    if (pref == Preference::Ko) {
        const bool hangul = cjk_covers_hangul || (tl_current == "ko" && korean_font);
        return hangul ? "한국어" : "Korean";
    }
    // Auto has to be dealt with before this point, since taking one from its value would not give
    // a row.
    return std::string(table()[static_cast<std::size_t>(pref) - 1].name);
}

std::string preference_name(Preference pref) {
    // Reading the fonts is needed for Korean alone.
    if (pref != Preference::Ko) return preference_name(pref, false, false);
    const theme::FoundFonts& found = theme::found_fonts();
    return preference_name(pref, found.cjk_covers_hangul, found.korean.has_value());
}

} // namespace zendral_ui::i18n

// --- Right-to-left labels for the toolkit ---

namespace zendral_ui::i18n {

namespace {

// The characters the toolkit treats as Arabic script and turns right to left
// as a run.
bool turned_by_toolkit(char32_t c) {
    // These are Unicode's Arabic blocks, including the presentation forms. Hebrew is outside them,
    // so its runs are left in visual order.
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

} // namespace

bool right_to_left() {
    return current() == "ar";
}

bool right_to_left(std::string_view text) {
    return right_to_left() && zendral_fonts::bidi::has_rtl(text);
}

// Take two Arabic words, written here as "XY ZW". Visual order gives "WZ YX"; reversing each run
// gives "ZW XY". The toolkit then turns each run again, and the screen shows "WZ YX", which reads
// correctly from the right.
std::string visual_for_toolkit(std::string_view line) {
    if (!zendral_fonts::bidi::has_rtl(line)) return std::string(line);
    std::vector<char32_t> chars;
    for (std::size_t pos = 0; pos < line.size();)
        chars.push_back(zendral_base::utf8::decode(line, pos));
    const std::vector<std::uint8_t> levels =
        zendral_fonts::bidi::char_levels(line, zendral_fonts::bidi::kRtl);
    // Levels are looked up by character index below, so if the two counts differ the line is
    // returned unchanged.
    if (levels.size() != chars.size()) return std::string(line);
    // The line as it reads on screen from left to right, brackets of the
    // right-to-left runs mirrored.
    std::vector<char32_t> seen;
    seen.reserve(chars.size());
    for (std::size_t i : zendral_fonts::bidi::visual_order(levels)) {
        const char32_t c = chars[i];
        // An odd level marks right-to-left text. `u_charMirror` returns a character without a
        // mirror image unchanged, so it can be applied to all of them.
        const bool rtl = (levels[i] % 2) == 1;
        seen.push_back(rtl ? static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c))) : c);
    }
    // Each run of Arabic script goes back to logical order: the toolkit turns
    // it right to left again as it shapes it.
    for (std::size_t i = 0; i < seen.size();) {
        if (!turned_by_toolkit(seen[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < seen.size() && turned_by_toolkit(seen[end])) ++end;
        std::reverse(seen.begin() + static_cast<std::ptrdiff_t>(i),
                     seen.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    std::string out;
    out.reserve(line.size());
    for (char32_t c : seen) zendral_base::utf8::append(out, c);
    return out;
}

std::string shown(std::string_view label) {
    if (!right_to_left()) return std::string(label);
    // A "###" id is caught as well, since the search stops at its first "#"; the whole mark is
    // appended again at the end, and the widget keeps its identity.
    const std::size_t id = label.find("##");
    const std::string_view text = label.substr(0, id);
    std::string out;
    // Line by line: each line of a label is a paragraph of its own.
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        out += visual_for_toolkit(text.substr(start, nl - start));
        if (nl == std::string_view::npos) break;
        out += '\n';
        start = nl + 1;
    }
    if (id != std::string_view::npos) out += label.substr(id);
    return out;
}

// With a width of 7 and one unit per character, "one two three" breaks into "one two" and "three".
// Widths are measured on the logical text, before `shown` reorders the line. An empty paragraph
// still yields one empty line, so blank lines survive.
std::vector<std::string> shown_lines(std::string_view text, float width,
                                     const std::function<float(std::string_view)>& measure) {
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        const std::string_view para = text.substr(start, nl - start);
        // Greedy: the longest run of whole words from `from` that fits.
        std::size_t from = 0;
        while (true) {
            std::size_t end = para.size();
            if (measure(para.substr(from)) > width) {
                std::size_t fit = std::string_view::npos;
                for (std::size_t sp = para.find(' ', from); sp != std::string_view::npos;
                     sp = para.find(' ', sp + 1)) {
                    // Only the first space after a word ends a line.
                    if (sp == from || para[sp - 1] == ' ') continue;
                    // Stops at the first prefix that is too wide, taking it that a longer one
                    // would not fit either.
                    if (measure(para.substr(from, sp - from)) > width) break;
                    fit = sp;
                }
                // A word wider than the line stays alone on it.
                if (fit == std::string_view::npos)
                    fit = para.find(' ', para.find_first_not_of(' ', from));
                if (fit != std::string_view::npos) end = fit;
            }
            out.push_back(shown(para.substr(from, end - from)));
            if (end >= para.size()) break;
            // The spaces at a break are dropped. `end` lies beyond `from` here, so each pass moves
            // forward.
            from = end;
            while (from < para.size() && para[from] == ' ') ++from;
            // Only spaces were left, and they make no line of their own.
            if (from >= para.size()) break;
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

} // namespace zendral_ui::i18n
