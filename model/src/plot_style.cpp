/*
 * Builds plot style tables and brings them into a regular form, and finds a table by name for a
 * drawing. Tables come in two kinds: a colour-dependent one has 255 styles identified by position,
 * a named one has unique names with Normal in front. The sanitizing step first trims and limits
 * the single fields and then repairs the list for its kind, since the repair compares names in
 * their final form. A lookup tries the drawing's own tables before the built-in ones, which are
 * made afresh on each call.
 */
#include "zendral_model/plot_style.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unordered_set>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_model {

namespace {

namespace utf8 = zendral_base::utf8;

constexpr std::size_t kMaxChars = 255;
constexpr std::size_t kColorStyles = 255;
constexpr std::size_t kMaxNamedStyles = 1024;
constexpr std::uint8_t kMaxScreening = 100;
constexpr std::uint16_t kMaxLineweight = 211;

std::string cut(std::string_view text) {
    return std::string(utf8::first_chars(text, kMaxChars));
}

// Trims before cutting, so that leading blanks don't use up the character limit.
std::string trim_cut(std::string_view text) {
    return cut(utf8::trim(text));
}

// The key under which two style names count as the same: the full Unicode
// lower-case form. Text that is not valid UTF-8 is compared as it is, so that
// two different malformed names are never merged through U+FFFD.
std::string lower_key(const std::string& name) {
    if (!utf8::is_valid(name)) return name;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The size test must come first: with a tail longer than the text the unsigned subtraction would
// wrap and substr would throw.
bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Drops unnamed styles and later duplicates, limits the count and makes sure that Normal comes
// first. Expects names already trimmed and cut, because cutting can make two long names equal.
void repair_named(std::vector<PlotStyle>& styles) {
    std::vector<PlotStyle> kept;
    // A set, not a list: a table read from a file may hold hundreds of
    // thousands of styles before it is cut to 1024.
    std::unordered_set<std::string> keys;
    kept.reserve(styles.size());
    for (PlotStyle& s : styles) {
        if (s.name.empty()) continue;
        // The first style with a given key wins: of "Thick" and "THICK" in that order, only
        // "Thick" stays.
        if (!keys.insert(lower_key(s.name)).second) continue;
        kept.push_back(std::move(s));
    }
    if (kept.size() > kMaxNamedStyles) kept.resize(kMaxNamedStyles);

    // Exactly the six ASCII letters in any case: an accented look-alike is a
    // different style.
    const auto normal = std::find_if(kept.begin(), kept.end(), [](const PlotStyle& s) {
        return utf8::ascii_iequal(s.name, "normal");
    });
    if (normal != kept.end()) {
        // Moves Normal to the front and keeps the order of the rest: A, B, Normal, C becomes
        // Normal, A, B, C.
        std::rotate(kept.begin(), normal, normal + 1);
    } else {
        kept.insert(kept.begin(), PlotStyle::object("Normal"));
        // Inserting into a full list gives 1025 styles, so the last one is dropped and Normal
        // stays.
        if (kept.size() > kMaxNamedStyles) kept.resize(kMaxNamedStyles);
    }
    // Settles the spelling, since the search also accepts forms such as "NORMAL".
    kept.front().name = "Normal";
    styles = std::move(kept);
}

// Position decides which colour a style belongs to, so the incoming names are overwritten. A list
// of 10 styles gets 245 defaults appended, and one of 300 loses its last 45.
void repair_color_dependent(std::vector<PlotStyle>& styles) {
    if (styles.size() > kColorStyles) styles.resize(kColorStyles);
    while (styles.size() < kColorStyles) styles.push_back(PlotStyle::object(""));
    for (std::size_t i = 0; i < styles.size(); ++i) {
        styles[i].name = "Color_" + std::to_string(i + 1);
    }
}

} // namespace

PlotStyle PlotStyle::object(std::string name) {
    PlotStyle s;
    s.name = std::move(name);
    return s;
}

PlotStyleTable PlotStyleTable::named(std::string name, std::string description,
                                     std::vector<PlotStyle> styles) {
    PlotStyleTable t;
    t.name = std::move(name);
    t.description = std::move(description);
    t.kind = PlotStyleKind::named;
    t.styles.reserve(styles.size() + 1);
    // Goes in ahead of the caller's styles, so a style of the caller that is also called Normal is
    // discarded as the duplicate.
    t.styles.push_back(PlotStyle::object("Normal"));
    for (PlotStyle& s : styles) t.styles.push_back(std::move(s));
    return sanitized(std::move(t));
}

PlotStyleTable PlotStyleTable::color_dependent(std::string name, std::string description,
                                               const std::function<void(PlotStyle&)>& adjust) {
    PlotStyleTable t;
    t.name = std::move(name);
    t.description = std::move(description);
    t.kind = PlotStyleKind::colorDependent;
    t.styles.reserve(kColorStyles);
    for (std::size_t i = 1; i <= kColorStyles; ++i) {
        PlotStyle s = PlotStyle::object("Color_" + std::to_string(i));
        // An empty function means no adjustment; calling it would throw std::bad_function_call.
        if (adjust) adjust(s);
        t.styles.push_back(std::move(s));
    }
    return t;
}

std::optional<PlotStyleTable> PlotStyleTable::builtin(std::string_view name) {
    std::string key = utf8::ascii_lower(utf8::trim(name));
    // A name without either ending is taken as colour-dependent: " Monochrome " becomes
    // "monochrome.ctb", while the named table needs its ".stb" written out. The resulting key also
    // becomes the name of the table.
    if (!ends_with(key, ".ctb") && !ends_with(key, ".stb")) key += ".ctb";

    constexpr zendral_color::Rgb kBlack{0, 0, 0};
    if (key == "default.ctb") {
        return color_dependent(key, "Object colours, linetypes and lineweights", {});
    }
    if (key == "monochrome.ctb") {
        return color_dependent(key, "Every colour prints black",
                               [&](PlotStyle& s) { s.color = kBlack; });
    }
    if (key == "grayscale.ctb") {
        return color_dependent(key, "Every colour prints as the grey of its luminance",
                               [](PlotStyle& s) { s.grayscale = true; });
    }
    if (key == "default.stb") {
        PlotStyle black = PlotStyle::object("Black");
        black.color = kBlack;
        PlotStyle screened = PlotStyle::object("Screened 50%");
        screened.screening = 50;
        PlotStyle thick = PlotStyle::object("Thick");
        thick.lineweight = 50;
        return named(key, "Normal keeps object properties; Black, Screened 50% and Thick",
                     {std::move(black), std::move(screened), std::move(thick)});
    }
    if (key == "monochrome.stb") {
        PlotStyle screened = PlotStyle::object("Screened 50%");
        screened.color = kBlack;
        screened.screening = 50;
        PlotStyleTable t =
            named(key, "Normal prints black; Screened 50% prints grey", {std::move(screened)});
        // Set after the table is built, because named() itself supplies the Normal style and
        // guarantees that it is at the front.
        t.styles.front().color = kBlack;
        return t;
    }
    return std::nullopt;
}

PlotStyleTable PlotStyleTable::sanitized(PlotStyleTable table) {
    table.name = trim_cut(table.name);
    table.description = cut(table.description);
    for (PlotStyle& s : table.styles) {
        s.name = trim_cut(s.name);
        s.description = cut(s.description);
        s.screening = std::min(s.screening, kMaxScreening);
        // An absent lineweight stays absent; a present one is only limited from above, so 300
        // becomes 211.
        if (s.lineweight) s.lineweight = std::min(*s.lineweight, kMaxLineweight);
        if (s.linetype) {
            std::string lt = trim_cut(*s.linetype);
            if (lt.empty()) {
                // A linetype that is blank after trimming counts as not set, so later code need
                // not handle an empty name.
                s.linetype.reset();
            } else {
                s.linetype = std::move(lt);
            }
        }
    }
    if (table.kind == PlotStyleKind::named) {
        repair_named(table.styles.records_mut());
    } else {
        repair_color_dependent(table.styles.records_mut());
    }
    return table;
}

namespace plotstyle {

std::optional<PlotStyleTable> plot_style_table(const Drawing& drawing, std::string_view name) {
    const std::string_view trimmed = utf8::trim(name);
    if (trimmed.empty() || utf8::ascii_iequal(trimmed, "none")) return std::nullopt;
    // The drawing's table hides a built-in one of the same name. The caller gets its own copy, not
    // a pointer into the drawing.
    if (const PlotStyleTable* t = drawing.plot_style_tables.find(trimmed)) return *t;
    return PlotStyleTable::builtin(trimmed);
}

std::vector<std::string> plot_style_table_names(const Drawing& drawing) {
    std::vector<std::string> names;
    // An upper bound: built-in names hidden by the drawing's tables are not added.
    names.reserve(drawing.plot_style_tables.size() + plotstyle::kBuiltinTableNames.size());
    for (const PlotStyleTable& t : drawing.plot_style_tables) names.push_back(t.name);
    // The built-in names differ from each other, so a built-in name is listed
    // already only when the drawing has a table of that name.
    for (std::string_view b : plotstyle::kBuiltinTableNames)
        if (!drawing.plot_style_tables.find(b)) names.emplace_back(b);
    return names;
}

} // namespace plotstyle

} // namespace zendral_model
