// The `style` object of STYLESMANAGER's set action, applied to one plot
// style: each key present changes one field, in a fixed order, and the first
// bad value ends the edit.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/plot/plotstyle.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_model/plot_style_file.hpp"

namespace zendral_engine::cmd::layout::plotstyle {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::EndStyle;
using zendral_model::FillStyle;
using zendral_model::JoinStyle;
using zendral_model::PlotStyle;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kEditCommand = "stylesmanager";
constexpr double kEditMostScreening = 100.0;
// Given in millimetres, the unit of the input. The style itself keeps hundredths, so this ceiling
// is stored as 211.
constexpr double kEditMostLineweightMm = 2.11;
constexpr double kEditHundredthsPerMm = 100.0;

// A number within 0 and `most`, as a double.
std::optional<double> edit_number(const json& value, double most) {
    // Text is refused even when it reads as a number: "50" fails where 50 passes. The finite and
    // range tests matter because edit_style rounds the result and casts it to a small unsigned
    // type, and casting a value outside that type's range is undefined behaviour.
    if (!value.is_number()) return std::nullopt;
    const double n = value.get<double>();
    if (!std::isfinite(n) || n < 0.0 || n > most) return std::nullopt;
    return n;
}

// Declared without a body, so an enumeration with no specialisation below fails to compile. Each
// specialisation pairs a reader, whose nullopt means a bad value, with the refusal that
// edit_style_field reports for it; a name added to a reader has to be added to its message too.
template <class E>
struct EditField;

template <>
struct EditField<EndStyle> {
    static constexpr std::string_view message =
        "`end` must be object, butt, square, round or diamond";
    static std::optional<EndStyle> read(const json& v) {
        return zendral_model::plotstyle::end_style_from_json(v);
    }
};

template <>
struct EditField<JoinStyle> {
    static constexpr std::string_view message =
        "`join` must be object, miter, bevel, round or diamond";
    static std::optional<JoinStyle> read(const json& v) {
        return zendral_model::plotstyle::join_style_from_json(v);
    }
};

template <>
struct EditField<FillStyle> {
    static constexpr std::string_view message =
        "`fill` must be object, solid, checkerboard, crosshatch, diamonds, horizontalBars, "
        "slantLeft, slantRight, squareDots or verticalBars";
    static std::optional<FillStyle> read(const json& v) {
        return zendral_model::plotstyle::fill_style_from_json(v);
    }
};

// The colour a text names: any number of leading '#', then "rrggbb" with
// blanks around it.
std::optional<zendral_color::Rgb> edit_color(std::string_view text) {
    while (text.starts_with('#')) text.remove_prefix(1);
    // The reader takes a JSON value, so the text is wrapped in one. Its answer has two layers, a
    // failed read and a read that holds no colour; both become nullopt, which edit_style turns
    // into its `color` refusal. "##ff0000" reaches the reader as "ff0000".
    auto read = zendral_model::plotstyle::rgb_hex::deserialize(json(std::string(text)));
    if (!read || !*read) return std::nullopt;
    return **read;
}

// Writes to `out` only for a key that is present and valid. A missing key arrives as an empty
// optional and leaves the field as it was.
template <class E>
EngineResult<void> edit_enum(const json& value, std::string_view key, E& out) {
    auto read = edit_style_field<E>(value, key);
    if (!read) return fail(read.error());
    if (*read) out = **read;
    return {};
}

} // namespace

// Absent and cleared are kept apart because edit_style leaves the field alone for the first and
// empties it for the second: {} gives KeyMissing, {"color": null} gives Cleared.
EngineResult<TextEdit> style_text(const json& style, std::string_view key) {
    const json* value = member(style, key);
    if (value == nullptr) return TextEdit{KeyMissing{}};
    if (value->is_null()) return TextEdit{Cleared{}};
    if (!value->is_string())
        return fail(bad(kEditCommand, "`" + std::string(key) + "` must be a string or null"));
    const std::string& given = value->get_ref<const std::string&>();
    const std::string_view trimmed = utf8::trim(given);
    // Only the text as given means "take the object's own": " object " is a
    // name.
    if (trimmed.empty() || utf8::ascii_iequal(given, "object")) return TextEdit{Cleared{}};
    // Trimming comes before the cut, so leading blanks use up none of the 255 characters. The copy
    // lets the result outlive the JSON that `trimmed` points into.
    return TextEdit{std::string(utf8::first_chars(trimmed, kMostNameChars))};
}

template <class E>
EngineResult<std::optional<E>> edit_style_field(const json& style, std::string_view key) {
    const json* value = member(style, key);
    if (value == nullptr) return std::optional<E>();
    // A null is not singled out here but handed to the reader like other values. An empty answer
    // from the reader means a bad value, while the empty optional returned above means a missing
    // key, so the two must not be merged.
    const std::optional<E> read = EditField<E>::read(*value);
    if (!read) return fail(bad(kEditCommand, EditField<E>::message));
    return read;
}

// The header declares the template but its body is here, so other source files can link only to
// the instantiations listed here. A further enumeration needs an EditField specialisation and its
// own line.
template EngineResult<std::optional<EndStyle>> edit_style_field<EndStyle>(const json&,
                                                                          std::string_view);
template EngineResult<std::optional<JoinStyle>> edit_style_field<JoinStyle>(const json&,
                                                                            std::string_view);
template EngineResult<std::optional<FillStyle>> edit_style_field<FillStyle>(const json&,
                                                                            std::string_view);

EngineResult<void> edit_style(PlotStyle& style, const json& value) {
    auto color = style_text(value, "color");
    if (!color) return fail(color.error());
    // KeyMissing matches neither branch, so an absent key changes nothing. Linetype and
    // description below split the same way.
    if (std::holds_alternative<Cleared>(*color)) {
        style.color.reset();
    } else if (const auto* text = std::get_if<std::string>(&*color)) {
        const auto rgb = edit_color(*text);
        if (!rgb) return fail(bad(kEditCommand, "`color` must be \"#rrggbb\" or null"));
        style.color = *rgb;
    }

    auto linetype = style_text(value, "linetype");
    if (!linetype) return fail(linetype.error());
    if (std::holds_alternative<Cleared>(*linetype)) {
        style.linetype.reset();
    } else if (auto* text = std::get_if<std::string>(&*linetype)) {
        style.linetype = std::move(*text);
    }

    auto description = style_text(value, "description");
    if (!description) return fail(description.error());
    if (std::holds_alternative<Cleared>(*description)) {
        // The description is a plain string with no unset state, so clearing leaves it empty. The
        // text "object" clears it too, since style_text treats its keys alike.
        style.description.clear();
    } else if (auto* text = std::get_if<std::string>(&*description)) {
        style.description = std::move(*text);
    }

    if (const json* grayscale = member(value, "grayscale")) {
        // There is no reset value for this key: null, 0 and 1 are refused along with other
        // non-booleans.
        if (!grayscale->is_boolean())
            return fail(bad(kEditCommand, "`grayscale` must be true or false"));
        style.grayscale = grayscale->get<bool>();
    }

    if (const json* screening = member(value, "screening")) {
        const auto percent = edit_number(*screening, kEditMostScreening);
        if (!percent) return fail(bad(kEditCommand, "`screening` must be 0 to 100"));
        // Halves round away from zero, so 49.5 becomes 50. The limit of 100 checked above keeps
        // the cast within eight bits.
        style.screening = static_cast<std::uint8_t>(std::round(*percent));
    }

    if (const json* lineweight = member(value, "lineweight")) {
        // The text is compared untrimmed, so " object " is not a reset; it falls to edit_number,
        // which refuses it as not being a number.
        if (lineweight->is_null() ||
            (lineweight->is_string() &&
             utf8::ascii_iequal(lineweight->get_ref<const std::string&>(), "object"))) {
            style.lineweight.reset();
        } else {
            const auto mm = edit_number(*lineweight, kEditMostLineweightMm);
            if (!mm) return fail(bad(kEditCommand, "`lineweight` must be 0 to 2.11 mm or null"));
            // Rounding, not truncating, keeps a product that lands just under a whole number from
            // losing a hundredth. 0.5 mm is kept as 50 and 0.125 mm as 13.
            style.lineweight = static_cast<std::uint16_t>(std::round(*mm * kEditHundredthsPerMm));
        }
    }

    if (auto done = edit_enum(value, "end", style.end); !done) return done;
    if (auto done = edit_enum(value, "join", style.join); !done) return done;
    return edit_enum(value, "fill", style.fill);
}

} // namespace zendral_engine::cmd::layout::plotstyle
