#include "dxf/ext/dimvars.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "dxf/read/util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_model/dim_style.hpp"

namespace zendral_io::dxf_ext {

using nlohmann::json;
using zendral_color::Color;
using zendral_dxf::Tag;

namespace {

// The most groups of one pair list that are looked at.
constexpr std::size_t kListBudget = 8192;

constexpr double kDegPerRad = 57.29577951308232;

// Degrees rounded to nine decimals, half away from zero, so that the
// radians a file stores for a whole angle read back as that angle.
std::optional<json> degrees(double radians) {
    const double deg = radians * kDegPerRad;
    if (!std::isfinite(deg)) return std::nullopt;
    const double scaled = deg * 1e9;
    // So large a number has no fraction left to round.
    if (!std::isfinite(scaled)) return json(deg);
    return json(std::round(scaled) / 1e9);
}

std::optional<json> colour(std::int64_t n) {
    if (n < std::numeric_limits<std::int16_t>::min() ||
        n > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    if (n == 0) return zendral_color::to_json_value(Color(Color::ByBlock{}));
    if (n >= 1 && n <= 255)
        return zendral_color::to_json_value(Color(Color::Index{static_cast<std::uint8_t>(n)}));
    return zendral_color::to_json_value(Color(Color::ByLayer{}));
}

// A printable character: a Unicode scalar value from the space up, the
// control characters DEL to U+009F excluded.
std::optional<json> character(std::int64_t n) {
    const bool scalar = n >= 0 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF);
    if (!scalar || n < 32 || (n >= 127 && n <= 159)) return std::nullopt;
    std::string out;
    zendral_base::utf8::append(out, static_cast<char32_t>(n));
    return json(std::move(out));
}

template <class Names>
std::optional<json> named(const Names& map, const std::string& key) {
    const std::string* name = name_of(map, key);
    if (name == nullptr) return std::nullopt;
    return json(*name);
}

// A handle where "0" or nothing stands for the default (no block, no linetype).
template <class Names>
std::optional<json> named_or_default(const Names& map, const Tag& group) {
    const std::string key = dxf_read::detail::handle_key(group.str());
    if (key.empty() || key == "0") return json(std::string());
    return named(map, key);
}

// The value in the form a dimension style holds it (an integer field from a
// real, a colour from its number...), or none when a style cannot take it.
std::optional<json> as_style_holds(std::string_view field, const json& value) {
    zendral_model::DimStyle style;
    json one = json::object();
    one[std::string(field)] = value;
    if (!style.apply_fields(one).empty()) return std::nullopt;
    return zendral_model::field_json_value(style, field);
}

} // namespace

std::optional<DimField> dim_field(std::int32_t code) {
    for (const DimVarRow& row : kDimVarRows) {
        if (row.code == code) return DimField{row.field, row.kind};
    }
    return std::nullopt;
}

bool kept_style_code(std::int32_t code) {
    return kept_style_code_since_2007(code) || code == 274 || code == 286 || code == 288;
}

bool kept_style_code_since_2007(std::int32_t code) {
    return code == 69 || code == 70;
}

std::optional<json> decode(DimVarKind kind, const Tag& group, const HandleNames& names) {
    switch (kind) {
    case DimVarKind::Real:
        return json(group.f64());
    case DimVarKind::Angle:
        return degrees(group.f64());
    case DimVarKind::Integer:
        return json(group.value.as_i64());
    case DimVarKind::Flag:
        return json(group.value.as_i64() != 0);
    case DimVarKind::Text:
        return json(group.str());
    case DimVarKind::Colour:
        return colour(group.value.as_i64());
    case DimVarKind::Character:
        return character(group.value.as_i64());
    case DimVarKind::TextStyle:
        return named(names.text_styles, dxf_read::detail::handle_key(group.str()));
    case DimVarKind::ArrowBlock:
        return named_or_default(names.blocks, group);
    case DimVarKind::Linetype:
        return named_or_default(names.linetypes, group);
    }
    return std::nullopt;
}

namespace {

// Each (variable code, value group) pair of a pair list, as
// `read_dimvar_list` describes the list; codes outside 32 bits are passed
// over.
template <class F>
void each_pair(const std::vector<Tag>& body, F&& take) {
    std::size_t budget = kListBudget;
    std::size_t i = 0;
    while (i < body.size() && budget > 0) {
        if (body[i].code != 1070) {
            --budget;
            ++i;
            continue;
        }
        // A code without its value group ends the list.
        if (i + 1 >= body.size() || budget == 1) break;
        budget -= 2;
        const std::int64_t code = body[i].value.as_i64();
        const Tag& value = body[i + 1];
        i += 2;
        if (code < std::numeric_limits<std::int32_t>::min() ||
            code > std::numeric_limits<std::int32_t>::max())
            continue;
        take(static_cast<std::int32_t>(code), value);
    }
}

} // namespace

json read_dimvar_list(const std::vector<Tag>& body, const HandleNames& names) {
    json out = json::object();
    each_pair(body, [&](std::int32_t code, const Tag& value) {
        const auto field = dim_field(code);
        if (!field) return;
        const auto decoded = decode(field->kind, value, names);
        if (!decoded) return;
        if (auto held = as_style_holds(field->field, *decoded))
            out[std::string(field->field)] = std::move(*held);
    });
    return out;
}

std::vector<zendral_model::RawTag> read_kept_dimvars(const std::vector<Tag>& body) {
    std::vector<zendral_model::RawTag> out;
    each_pair(body, [&](std::int32_t code, const Tag& value) {
        // Every such variable is a 16-bit integer.
        if (!kept_style_code(code) || value.code != 1070) return;
        zendral_model::RawTag pair{code, std::to_string(value.value.as_i64())};
        const auto same = std::find_if(out.begin(), out.end(),
                                       [&](const zendral_model::RawTag& t) { return t.code == code; });
        if (same != out.end())
            *same = std::move(pair);
        else
            out.push_back(std::move(pair));
    });
    return out;
}

} // namespace zendral_io::dxf_ext
