// Dimension-style values as DXF groups: a field's JSON value in the form of
// its kind, names turned into record handles, and the normal form of an
// override's value.

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "dxf/ext/write.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_model/dim_style.hpp"

namespace zendral_io::dxf_ext {

using dxf_write::DimValue;
using nlohmann::json;

namespace {

constexpr double kRadPerDeg = 0.017453292519943295;

std::optional<DimValue> real(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return DimValue{DimValue::Real{v}};
}

std::optional<DimValue> integer(std::int64_t v) {
    return DimValue{DimValue::Int{v}};
}

// A whole JSON number that a signed 64-bit integer holds; numbers written
// with a fraction or an exponent are not integers here.
std::optional<DimValue> json_integer(const json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return integer(static_cast<std::int64_t>(u));
    }
    if (value.is_number_integer()) return integer(value.get<std::int64_t>());
    return std::nullopt;
}

std::optional<DimValue> colour(const json& value) {
    const auto c = zendral_color::color_from_json(value);
    if (!c) return std::nullopt;
    return integer(c->to_aci());
}

// The code point of the first character; the full stop for an empty text.
std::optional<DimValue> character(const std::string& text) {
    if (text.empty()) return integer('.');
    std::size_t pos = 0;
    return integer(static_cast<std::int64_t>(zendral_base::utf8::decode(text, pos)));
}

std::optional<DimValue> handle(const dxf_write::NameLookup& lookup, std::string_view name) {
    if (!lookup) return std::nullopt;
    auto found = lookup(name);
    if (!found) return std::nullopt;
    return DimValue{DimValue::HandleText{std::move(*found)}};
}

bool blank(std::string_view text) {
    return zendral_base::utf8::trim(text).empty();
}

} // namespace

std::optional<DimValue> encode(DimVarKind kind, const json& value,
                               const dxf_write::EncodeLookups& lookups) {
    switch (kind) {
    case DimVarKind::Real:
        if (!value.is_number()) return std::nullopt;
        return real(value.get<double>());
    case DimVarKind::Angle:
        if (!value.is_number()) return std::nullopt;
        if (!std::isfinite(value.get<double>())) return std::nullopt;
        return real(value.get<double>() * kRadPerDeg);
    case DimVarKind::Integer:
        return json_integer(value);
    case DimVarKind::Flag:
        if (!value.is_boolean()) return std::nullopt;
        return integer(value.get<bool>() ? 1 : 0);
    case DimVarKind::Colour:
        return colour(value);
    default:
        break;
    }

    // The remaining kinds all take a string.
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    switch (kind) {
    case DimVarKind::Text:
        return DimValue{DimValue::Text{text}};
    case DimVarKind::Character:
        return character(text);
    case DimVarKind::TextStyle:
        return handle(lookups.text_style, text);
    case DimVarKind::ArrowBlock:
        // A blank name is the default arrowhead, which no block stands for.
        if (blank(text)) return DimValue{DimValue::HandleText{"0"}};
        return handle(lookups.arrow_block, text);
    case DimVarKind::Linetype:
        // A blank name is no linetype at all: nothing to write.
        if (blank(text)) return std::nullopt;
        return handle(lookups.linetype, text);
    default:
        break;
    }
    return std::nullopt;
}

std::optional<json> canonical(std::string_view field, const json& value) {
    const auto key = zendral_model::DimStyle::field_name(field);
    if (!key) return std::nullopt;
    // The value goes through the style's own field setter, so that it comes
    // back in the one form a style holds (an integer field from a whole real,
    // a colour in its object form, a variable name's value under its field).
    zendral_model::DimStyle style;
    json one = json::object();
    one[std::string(*key)] = value;
    if (!style.apply_fields(one).empty()) return std::nullopt;
    return zendral_model::field_json_value(style, *key);
}

} // namespace zendral_io::dxf_ext
