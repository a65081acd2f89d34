/*
 * Moves a dimension style between JSON, named overrides and memory, and places a dimension's line
 * to suit its text. One table, kFields, ties each JSON key to a member pointer, and the member's
 * type picks how a value is read and written. Reading a whole style is strict and stops at the
 * first error. apply_fields is lenient: it converts each value to the kind its field holds now,
 * rounds and range checks numbers, and reports the keys it refuses. follow_text stands apart and
 * works on geometry with the style's text settings.
 */
#include "zendral_model/dim_style.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <variant>

#include "zendral_base/json_error.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_model/dim_vars.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/header.hpp"

namespace zendral_model {

using zendral_base::Overloaded;

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

namespace {

using Member = std::variant<std::string DimStyle::*, double DimStyle::*, std::uint8_t DimStyle::*,
                            bool DimStyle::*, Color DimStyle::*, Lineweight DimStyle::*>;

// Pairs a JSON key with the member it fills. The pointer type held in member decides the reader,
// the writer and whether numbers are rounded to 8 bits; the lineweight and range rules go by key
// instead.
struct Field {
    std::string_view key;
    Member member;
};

// Every field in declared order: the order of the array form.
const std::array<Field, 69> kFields{{
    {"name", &DimStyle::name},
    {"scale", &DimStyle::scale},
    {"arrowSize", &DimStyle::arrowSize},
    {"extOffset", &DimStyle::extOffset},
    {"extExtend", &DimStyle::extExtend},
    {"textHeight", &DimStyle::textHeight},
    {"textGap", &DimStyle::textGap},
    {"decimals", &DimStyle::decimals},
    {"angularDecimals", &DimStyle::angularDecimals},
    {"linearFactor", &DimStyle::linearFactor},
    {"textAbove", &DimStyle::textAbove},
    {"textInsideHorizontal", &DimStyle::textInsideHorizontal},
    {"textOutsideHorizontal", &DimStyle::textOutsideHorizontal},
    {"arrowBlock", &DimStyle::arrowBlock},
    {"tickSize", &DimStyle::tickSize},
    {"dimLineColor", &DimStyle::dimLineColor},
    {"extLineColor", &DimStyle::extLineColor},
    {"textColor", &DimStyle::textColor},
    {"textStyle", &DimStyle::textStyle},
    {"post", &DimStyle::post},
    {"centerMark", &DimStyle::centerMark},
    {"zeroSuppression", &DimStyle::zeroSuppression},
    {"linearUnit", &DimStyle::linearUnit},
    {"tolerance", &DimStyle::tolerance},
    {"tolPlus", &DimStyle::tolPlus},
    {"tolMinus", &DimStyle::tolMinus},
    {"baselineSpacing", &DimStyle::baselineSpacing},
    {"annotative", &DimStyle::annotative},
    {"arrowBlock1", &DimStyle::arrowBlock1},
    {"arrowBlock2", &DimStyle::arrowBlock2},
    {"dimLineExtend", &DimStyle::dimLineExtend},
    {"textJust", &DimStyle::textJust},
    {"round", &DimStyle::round},
    {"decimalSeparator", &DimStyle::decimalSeparator},
    {"fractionFormat", &DimStyle::fractionFormat},
    {"limits", &DimStyle::limits},
    {"tolDecimals", &DimStyle::tolDecimals},
    {"tolScale", &DimStyle::tolScale},
    {"tolZeroSuppression", &DimStyle::tolZeroSuppression},
    {"alt", &DimStyle::alt},
    {"altFactor", &DimStyle::altFactor},
    {"altDecimals", &DimStyle::altDecimals},
    {"altPost", &DimStyle::altPost},
    {"altRound", &DimStyle::altRound},
    {"altUnit", &DimStyle::altUnit},
    {"altZeroSuppression", &DimStyle::altZeroSuppression},
    {"angularUnit", &DimStyle::angularUnit},
    {"suppressExt1", &DimStyle::suppressExt1},
    {"suppressExt2", &DimStyle::suppressExt2},
    {"suppressDim1", &DimStyle::suppressDim1},
    {"suppressDim2", &DimStyle::suppressDim2},
    {"fit", &DimStyle::fit},
    {"textInside", &DimStyle::textInside},
    {"suppressOutsideArrows", &DimStyle::suppressOutsideArrows},
    {"forceLineInside", &DimStyle::forceLineInside},
    {"textMove", &DimStyle::textMove},
    {"textVerticalPos", &DimStyle::textVerticalPos},
    {"tolJust", &DimStyle::tolJust},
    {"angularZeroSuppression", &DimStyle::angularZeroSuppression},
    {"arcSymbol", &DimStyle::arcSymbol},
    {"leaderArrowBlock", &DimStyle::leaderArrowBlock},
    {"dimLinetype", &DimStyle::dimLinetype},
    {"extLinetype1", &DimStyle::extLinetype1},
    {"extLinetype2", &DimStyle::extLinetype2},
    {"dimLineweight", &DimStyle::dimLineweight},
    {"extLineweight", &DimStyle::extLineweight},
    {"fixedExt", &DimStyle::fixedExt},
    {"fixedExtLength", &DimStyle::fixedExtLength},
    {"jogAngle", &DimStyle::jogAngle},
}};

// The key must match exactly, case included; DimStyle::field_name() maps looser spellings to it.
// The pointer goes into kFields, so it stays valid, and it is null when nothing matches.
const Field* find_field(std::string_view key) {
    for (const Field& f : kFields)
        if (f.key == key) return &f;
    return nullptr;
}

// The reverse of read_lineweight: the three named weights become negative codes and Mm100 gives
// its hundredths, so 0.25 mm is 25.
std::int64_t lineweight_code(Lineweight w) {
    switch (w.kind) {
    case Lineweight::Kind::ByLayer:
        return -1;
    case Lineweight::Kind::ByBlock:
        return -2;
    case Lineweight::Kind::Default:
        return -3;
    case Lineweight::Kind::Mm100:
        break;
    }
    return w.mm100;
}

// JSON has no infinity or NaN, so such a value is written as null, which read_f64 does not take.
json number_or_null(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// --- reading one value of each kind -------------------------------------------------

Result<double> read_f64(const json& v) {
    // Whole numbers are taken too: 2 reads as 2.0.
    if (!v.is_number()) return fail(je::invalid_type(v, "f64"));
    return v.get<double>();
}

Result<std::uint8_t> read_u8(const json& v) {
    // Unsigned is tested first because is_number_integer() is true for unsigned values as well.
    // The limit is checked on the 64-bit value before narrowing, so 256 is an error and does not
    // wrap to 0. A float such as 2.0 is a wrong type here; adjust() makes floats whole before
    // apply_fields gets this far.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > 255) return fail(je::invalid_value(v, "u8"));
        return static_cast<std::uint8_t>(v.get<std::uint64_t>());
    }
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (n < 0 || n > 255) return fail(je::invalid_value(v, "u8"));
        return static_cast<std::uint8_t>(n);
    }
    return fail(je::invalid_type(v, "u8"));
}

Result<bool> read_bool(const json& v) {
    if (!v.is_boolean()) return fail(je::invalid_type(v, "a boolean"));
    return v.get<bool>();
}

Result<std::string> read_string(const json& v) {
    if (!v.is_string()) return fail(je::invalid_type(v, "a string"));
    return v.get<std::string>();
}

// The integer coding of the style's lineweights: -1 by layer, -2 by block,
// -3 default, 0 and up hundredths of a millimetre.
Result<Lineweight> read_lineweight(const json& v) {
    if (!v.is_number_integer()) return fail(je::invalid_type(v, "i16"));
    std::int64_t n = 0;
    if (v.is_number_unsigned()) {
        // Compared while still unsigned: 18446744073709551615 would turn into -1 in the cast and
        // pass for by layer.
        if (v.get<std::uint64_t>() > 32767) return fail(je::invalid_value(v, "i16"));
        n = static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else {
        n = v.get<std::int64_t>();
        if (n < -32768 || n > 32767) return fail(je::invalid_value(v, "i16"));
    }
    if (n == -1) return Lineweight::by_layer();
    if (n == -2) return Lineweight::by_block();
    if (n == -3) return Lineweight::default_weight();
    // With the named codes taken above, -4 and below mean nothing. What is left is 0 to 32767,
    // which fits the unsigned 16-bit weight.
    if (n < 0) return fail(je::invalid_value(v, "a lineweight code of -3 or more"));
    return Lineweight::of_mm100(static_cast<std::uint16_t>(n));
}

// The value with bytes that are not UTF-8 turned into U+FFFD, for quoting in
// an error message.
json quotable(const std::string& text) {
    return zendral_base::utf8::lossy(text);
}

// Reads v by the type of the member that f points to and stores it only on success, so a failed
// read leaves s as it was. apply_fields depends on this to carry on after a refused value. The
// call to itself happens at most once, since quotable() returns valid UTF-8.
Result<void> read_field(DimStyle& s, const Field& f, const json& v) {
    // A text in any other field is an error that quotes it; keep the quote
    // printable whatever bytes the text holds.
    if (v.is_string() && !std::holds_alternative<std::string DimStyle::*>(f.member) &&
        !zendral_base::utf8::is_valid(v.get_ref<const std::string&>()))
        return read_field(s, f, quotable(v.get_ref<const std::string&>()));
    // There is one case for each alternative of Member; an alternative added without a case does
    // not compile.
    return std::visit(Overloaded{
                          [&](std::string DimStyle::*m) -> Result<void> {
                              auto r = read_string(v);
                              if (!r) return fail(r.error());
                              s.*m = std::move(*r);
                              return {};
                          },
                          [&](double DimStyle::*m) -> Result<void> {
                              auto r = read_f64(v);
                              if (!r) return fail(r.error());
                              s.*m = *r;
                              return {};
                          },
                          [&](std::uint8_t DimStyle::*m) -> Result<void> {
                              auto r = read_u8(v);
                              if (!r) return fail(r.error());
                              s.*m = *r;
                              return {};
                          },
                          [&](bool DimStyle::*m) -> Result<void> {
                              auto r = read_bool(v);
                              if (!r) return fail(r.error());
                              s.*m = *r;
                              return {};
                          },
                          [&](Color DimStyle::*m) -> Result<void> {
                              auto r = zendral_color::color_from_json(v);
                              if (!r) return fail(r.error());
                              s.*m = *r;
                              return {};
                          },
                          [&](Lineweight DimStyle::*m) -> Result<void> {
                              auto r = read_lineweight(v);
                              if (!r) return fail(r.error());
                              s.*m = *r;
                              return {};
                          },
                      },
                      f.member);
}

// The kind of JSON value made here is also what convert() goes by: a finite double or an 8-bit
// member gives a number, a bool a boolean, a text a string. Changing a form here changes how
// apply_fields treats that field.
json field_json(const DimStyle& s, const Field& f) {
    return std::visit(
        Overloaded{
            [&](std::string DimStyle::*m) { return json(s.*m); },
            [&](double DimStyle::*m) { return number_or_null(s.*m); },
            [&](std::uint8_t DimStyle::*m) { return json(static_cast<std::uint64_t>(s.*m)); },
            [&](bool DimStyle::*m) { return json(s.*m); },
            [&](Color DimStyle::*m) { return zendral_color::to_json_value(s.*m); },
            [&](Lineweight DimStyle::*m) { return json(lineweight_code(s.*m)); },
        },
        f.member);
}

// --- apply_fields ---------------------------------------------------------------------

bool is_lineweight_field(std::string_view key) {
    // Told by key because convert() is given only the key. Another lineweight member would have to
    // be added here as well as to kFields.
    return key == "dimLineweight" || key == "extLineweight";
}

bool is_u8_field(const Field& f) {
    return std::holds_alternative<std::uint8_t DimStyle::*>(f.member);
}

// Halves away from zero, then into [lo, hi]; NaN gives 0.
std::int64_t round_clamp(double v, std::int64_t lo, std::int64_t hi) {
    // NaN fails both comparisons below, and casting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    // The limits are tested as doubles before the cast, so huge and infinite values end at lo or
    // hi and the cast sees only what lies between. With 0 and 255, -0.4 gives 0, 2.5 gives 3 and
    // 300.7 gives 255.
    if (r <= static_cast<double>(lo)) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(r);
}

// The given value in the kind of the field's current JSON value.
json convert(const json& current, std::string_view field, const json& given) {
    // Any number other than 0 is true. Text is true for the four words below, in any case, so
    // "off", "no" and unknown words give false and are not refused.
    if (current.is_boolean()) {
        if (given.is_number()) return given.get<double>() != 0.0;
        if (given.is_string()) {
            const std::string lower = zendral_base::utf8::ascii_lower(given.get<std::string>());
            return lower == "1" || lower == "on" || lower == "yes" || lower == "true";
        }
        return given;
    }
    // Covers doubles, 8-bit fields and lineweights. Parsed text becomes a float, so "3" arrives as
    // 3.0 and needs adjust() to make it whole for the integer fields.
    if (current.is_number()) {
        if (given.is_boolean()) return json(std::int64_t{given.get<bool>() ? 1 : 0});
        if (given.is_string()) {
            const std::string& text = given.get_ref<const std::string&>();
            const std::string_view trimmed = zendral_base::utf8::trim(text);
            if (const auto v = parse_decimal_f64(trimmed))
                return std::isfinite(*v) ? json(*v) : json(nullptr);
            // The words become the codes read_lineweight knows. Text that is neither a number nor
            // one of these words goes back unchanged and fails in read_field.
            if (is_lineweight_field(field)) {
                const std::string lower = zendral_base::utf8::ascii_lower(trimmed);
                if (lower == "bylayer") return json(std::int64_t{-1});
                if (lower == "byblock") return json(std::int64_t{-2});
                if (lower == "default") return json(std::int64_t{-3});
            }
        }
        return given;
    }
    if (current.is_string()) {
        if (given.is_number_float()) return zendral_base::json_number(given.get<double>());
        // Asked before is_number_integer(), which is true for unsigned values too; read as signed,
        // a value of 2^63 or more would come out negative.
        if (given.is_number_unsigned()) return std::to_string(given.get<std::uint64_t>());
        if (given.is_number_integer()) return std::to_string(given.get<std::int64_t>());
        return given;
    }
    if (current.is_object()) { // a colour
        if (given.is_number_integer()) {
            const bool in_range =
                given.is_number_unsigned()
                    ? given.get<std::uint64_t>() <= 32767
                    : (given.get<std::int64_t>() >= -32768 && given.get<std::int64_t>() <= 32767);
            // A number outside the signed 16-bit range goes on unchanged, for color_from_json to
            // judge.
            if (!in_range) return given;
            const std::int64_t n = given.is_number_unsigned()
                                       ? static_cast<std::int64_t>(given.get<std::uint64_t>())
                                       : given.get<std::int64_t>();
            // 0 is by block and 1 to 255 an index. Whatever else is in range means by layer, so
            // 256, 300 and -1 all end there.
            if (n == 0) return zendral_color::to_json_value(Color(Color::ByBlock{}));
            if (n >= 1 && n <= 255)
                return zendral_color::to_json_value(
                    Color(Color::Index{static_cast<std::uint8_t>(n)}));
            return zendral_color::to_json_value(Color(Color::ByLayer{}));
        }
        if (given.is_string()) {
            if (const auto c = Color::parse(given.get<std::string>()))
                return zendral_color::to_json_value(*c);
        }
        return given;
    }
    // Reached, for instance, when the field's current value is null because its double is not
    // finite; the given value is then used unconverted.
    return given;
}

// Whole-number fields take rounded numbers: the lineweights clamped to their
// codes, the 8-bit fields to 0..255 (a too large unsigned integer is left to
// fail when read).
void adjust(const Field& f, json& value) {
    // Runs between convert() and in_range(). Floats are clamped and so pass the range check, but
    // ordinary integers are left as they are: 300.0 becomes 211, while the integer 300 is turned
    // down by in_range().
    if (is_lineweight_field(f.key)) {
        if (value.is_number_float()) {
            value = round_clamp(value.get<double>(), -3, 211);
        } else if (value.is_number_unsigned() &&
                   value.get<std::uint64_t>() >= (std::uint64_t{1} << 63)) {
            value = std::int64_t{211};
        }
        return;
    }
    if (is_u8_field(f)) {
        // Negative integers are clamped like floats, so -5 gives 0 and 300.0 gives 255. The
        // integer 300 stays as it is and read_u8 refuses it.
        const bool negative_int = value.is_number_integer() && !value.is_number_unsigned() &&
                                  value.get<std::int64_t>() < 0;
        if (value.is_number_float() || negative_int)
            value = static_cast<std::uint64_t>(round_clamp(value.get<double>(), 0, 255));
    }
}

// The ranges checked where values come in by name.
bool in_range(std::string_view key, double v) {
    // Each test negates what is refused, so look at the comparison for the edges: scale may be 0,
    // textHeight may not, and jogAngle may be exactly 5 or 90. dim_style_from_json does not call
    // this, so these limits hold for apply_fields alone.
    if (key == "scale" || key == "arrowSize" || key == "tickSize" || key == "fixedExtLength")
        return !(v < 0);
    if (key == "textHeight" || key == "tolScale") return !(v <= 0);
    if (key == "fit" || key == "angularZeroSuppression") return !(v > 3);
    if (key == "tolJust" || key == "textMove" || key == "arcSymbol") return !(v > 2);
    if (key == "jogAngle") return !(v < 5 || v > 90);
    if (is_lineweight_field(key)) return !(v < -3 || v > 211);
    return true;
}

} // namespace

// Members not set here keep the defaults DimStyle starts with, so a change to those defaults
// changes this style too.
DimStyle DimStyle::iso25() {
    DimStyle s;
    s.name = "ISO-25";
    s.arrowSize = 2.5;
    s.extOffset = 0.625;
    s.extExtend = 1.25;
    s.textHeight = 2.5;
    s.textGap = 0.625;
    s.decimals = 2;
    s.textAbove = 1;
    s.textInsideHorizontal = false;
    s.textOutsideHorizontal = false;
    s.centerMark = 2.5;
    s.zeroSuppression = 8;
    s.baselineSpacing = 3.75;
    s.forceLineInside = true;
    s.tolJust = 0;
    return s;
}

// Writes every field in the table, including those at their defaults. The JSON object sorts its
// keys, so the order of kFields does not show in the result.
nlohmann::json to_json_value(const DimStyle& s) {
    json out = json::object();
    for (const Field& f : kFields) out[std::string(f.key)] = field_json(s, f);
    return out;
}

// No value means the key is unknown; a JSON null means the field is known but its number is not
// finite.
std::optional<nlohmann::json> field_json_value(const DimStyle& s, std::string_view key) {
    const Field* f = find_field(key);
    if (!f) return std::nullopt;
    return field_json(s, *f);
}

// Fields that are not given keep their defaults in both forms, so {} and [] each give a default
// style.
zendral_base::Result<DimStyle> dim_style_from_json(const nlohmann::json& value) {
    DimStyle s;
    if (value.is_object()) {
        // Goes over the known fields, not the given keys: unknown keys are passed over without an
        // error, and of several bad values the one earliest in kFields is reported.
        for (const Field& f : kFields) {
            const auto it = value.find(f.key);
            if (it == value.end()) continue;
            auto r = read_field(s, f, *it);
            if (!r) return fail(r.error());
        }
        return s;
    }
    if (value.is_array()) {
        if (value.size() > kFields.size())
            return fail(je::invalid_length(value.size(), "fewer elements in array"));
        // Position picks the field, so ["A",2] sets name and scale. Moving an entry in kFields
        // would therefore change what existing arrays mean. A shorter array is fine and leaves the
        // later fields alone.
        for (size_t i = 0; i < value.size(); ++i) {
            auto r = read_field(s, kFields[i], value[i]);
            if (!r) return fail(r.error());
        }
        return s;
    }
    return fail(je::invalid_type(value, "struct DimStyle"));
}

// Maps a variable name or a field name, in any ASCII case, to the exact key spelling. The result
// is the table's own text, so it does not depend on how long the argument lives.
std::optional<std::string_view> DimStyle::field_name(std::string_view name) {
    for (const DimVar& row : kDimVars) {
        if (zendral_base::utf8::ascii_iequal(name, row.var)) return row.field;
        if (zendral_base::utf8::ascii_iequal(name, row.field)) return row.field;
    }
    // Resolves although apply_fields refuses to set it; the caller has to test for it.
    if (zendral_base::utf8::ascii_iequal(name, "name")) return std::string_view("name");
    if (zendral_base::utf8::ascii_iequal(name, "annotative")) return std::string_view("annotative");
    return std::nullopt;
}

// Returns the refused keys as they were given. The others have already been applied, so a partly
// applied list is a normal outcome. An empty object, or a value that is no object, changes nothing
// and reports nothing.
std::vector<std::string> DimStyle::apply_fields(const nlohmann::json& fields) {
    std::vector<std::string> rejected;
    if (!fields.is_object() || fields.empty()) return rejected;

    // Each value is brought into the kind of the field's current JSON value
    // and read into the field alone; the field keeps its value when it does
    // not read. One field at a time keeps a long override list linear.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // Keys come in sorted order. When two spellings lead to one field, both are applied and
        // the later one stays: "Scale" is followed by "scale".
        const std::string& key = it.key();
        const auto field_key = field_name(key);
        // Overrides may not rename the style.
        if (!field_key || *field_key == "name") {
            rejected.push_back(key);
            continue;
        }
        // The pointer is used without a test, so each field name in kDimVars must also be a key in
        // kFields.
        const Field& field = *find_field(*field_key);

        // The field's current value matters to convert() only for its JSON kind, not for its
        // amount.
        json value = convert(field_json(*this, field), field.key, it.value());
        // A non-finite float (possible only in a value built in memory) is what
        // the JSON writer would write as null, which no field reads.
        if (value.is_number_float() && !std::isfinite(value.get<double>())) value = nullptr;
        if (value.is_number()) {
            // Rounding comes before the limits: 3.4 for fit becomes 3 and passes, while 3.5
            // becomes 4 and is refused.
            adjust(field, value);
            if (!in_range(field.key, value.get<double>())) {
                rejected.push_back(key);
                continue;
            }
        }
        // Values still of the wrong kind, and integers too large for the member, fail here and
        // leave the field as it was.
        if (!read_field(*this, field, value)) rejected.push_back(key);
    }
    return rejected;
}

DimStyle DimStyle::with_overrides(const nlohmann::json& overrides) const {
    // Works on a copy, so this style stays untouched. The refused keys are dropped: an override
    // that does not read simply has no effect.
    DimStyle copy = *this;
    if (overrides.is_object() && !overrides.empty()) (void)copy.apply_fields(overrides);
    return copy;
}

// Shifts dim.defpt at right angles to the dimension line so that the line fits the text's
// position; the text itself stays put. It finds the line's direction, then the offset from line to
// text that the style asks for, then the move. Only linear and aligned dimensions are handled, and
// others return unchanged.
void DimStyle::follow_text(Dimension& dim, double scale_fallback) const {
    if (textMove != 0 || !dim.userTextPos) return;

    // Direction of the dimension line.
    Vec2 d;
    // rotation is in radians, and the result has length 1, which the projection at the end needs.
    if (const auto* lin = std::get_if<DimKind::Linear>(&dim.kind.v)) {
        d = {std::cos(lin->rotation), std::sin(lin->rotation)};
    } else if (std::holds_alternative<DimKind::Aligned>(dim.kind.v)) {
        const Vec2 v = dim.p14.xy() - dim.p13.xy();
        const double len = v.len();
        // Points no more than 1e-9 apart give no usable direction; the zero vector is caught by
        // the test below.
        d = len > 1e-9 ? v / len : Vec2{};
    } else {
        return; // no straight dimension line
    }
    if ((d.x == 0.0 && d.y == 0.0) || !d.is_finite()) return;

    // The style's own scale wins when it is positive and finite, then scale_fallback, then 1. A
    // scale of 0 so leaves the choice to the caller.
    double k = 1.0;
    if (scale > 0 && std::isfinite(scale)) {
        k = scale;
    } else if (scale_fallback > 0 && std::isfinite(scale_fallback)) {
        k = scale_fallback;
    }

    // The text reads left to right, or upwards on a vertical line.
    const bool reads_forward = std::fabs(d.x) > 1e-9 ? d.x > 0 : d.y > 0;
    const Vec2 dr = reads_forward ? d : -d;
    // up is dr turned a quarter to the left. A line with d = (-1, 0) is read as (1, 0) and up is
    // (0, 1); a vertical line is read upwards, so up is (-1, 0), to its left.
    const Vec2 up{-dr.y, dr.x};

    // Offset from the dimension line to the text's insertion point.
    Vec2 o;
    if (textAbove == 0) {
        // textVerticalPos counts in scaled text heights; 0 puts the text on the line itself.
        o = up * (textHeight * k * textVerticalPos);
    } else {
        // The gap plus half the text height, both scaled; the sign of textGap plays no part. With
        // the iso25() values and k = 1 this is 0.625 + 1.25 = 1.875.
        const double w = k * std::fabs(textGap) + 0.5 * k * textHeight;
        if (textAbove == 2) {
            // On the side of the line away from the first measured point.
            const double s = d.x * (dim.defpt.y - dim.p13.y) - d.y * (dim.defpt.x - dim.p13.x);
            // s is the cross product of d with the step from p13 to defpt, so its sign tells on
            // which side of p13 the line lies. With d = (1, 0) and defpt 10 above p13, s is 10 and
            // the offset points up. It uses d, not dr, because the side does not depend on the
            // reading direction.
            o = s >= 0 ? Vec2{-d.y, d.x} * w : Vec2{d.y, -d.x} * w;
        } else if (textAbove == 4) {
            o = up * -w;
        } else {
            // Any textAbove other than 0, 2 and 4 ends here, with the text above the line as it
            // reads.
            o = up * w;
        }
    }

    // t runs from defpt to the point the line should pass through, and c is its part at right
    // angles to d. Using only that part keeps defpt from sliding along the line. With d = (1, 0),
    // defpt (10, 5), textMid (4, 9) and o = (0, 1.875), t is (-6, 2.125), c is 2.125 and defpt
    // becomes (10, 7.125).
    const Vec2 t = dim.textMid.xy() - o - dim.defpt.xy();
    const double c = d.x * t.y - d.y * t.x;
    const Vec2 move{-d.y * c, d.x * c};
    // Tested before either coordinate changes, so a move that is NaN or infinite leaves dim as it
    // was.
    if (!move.is_finite()) return;
    dim.defpt.x += move.x;
    dim.defpt.y += move.y;
}

} // namespace zendral_model
