/*
 * Compares the dimension variables of a header with the dimension style that the header names as
 * current, and brings them into line with it. One direction reports, as a JSON object keyed by
 * style field, the header values that differ from the style; the other writes the style's values
 * over the header's. Both walk the kDimVars table, which pairs a header variable with a style
 * field, and both leave everything as it is when the named style is not in the list.
 */
#include "zendral_model/dim_vars.hpp"

#include "zendral_base/utf8.hpp"
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace zendral_model {

using nlohmann::json;

namespace {

// Equality as JSON values where an integer and a real never match, whatever
// their values: a setting stored as 2 is not the same setting as 2.0.
bool same_json(const json& a, const json& b) {
    // Numbers are settled before the type check below, because the JSON library gives signed and
    // unsigned integers different types: a 5 stored as each would otherwise count as different.
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() != b.is_number_float()) return false;
        return a == b;
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!same_json(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        // With equal sizes and unique keys, finding each key of one object in the other is enough;
        // no second pass the other way is needed.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !same_json(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

// A style value in the alternative a header variable holds, or none when that
// alternative cannot hold it.
std::optional<HVal> in_alternative(const HVal& held, const json& v) {
    if (std::holds_alternative<HVal::Int>(held.value)) {
        // Must stay ahead of the is_number_integer test, which is true for unsigned values too. A
        // value above the signed maximum gives none instead of wrapping to a negative number.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
            return HVal::Int{static_cast<std::int64_t>(v.get<std::uint64_t>())};
        }
        if (v.is_number_integer()) return HVal::Int{v.get<std::int64_t>()};
        if (v.is_number_float()) {
            const double f = v.get<double>();
            // A whole real is taken as an integer: 3.0 gives 3, while 2.5 gives none. The 1e15
            // bound keeps the cast well inside the 64-bit range, and NaN and the infinities fail
            // it.
            if (std::fabs(f) < 1e15 && f == std::trunc(f))
                return HVal::Int{static_cast<std::int64_t>(f)};
            return std::nullopt;
        }
        if (v.is_boolean()) return HVal::Int{v.get<bool>() ? 1 : 0};
        return std::nullopt;
    }
    if (std::holds_alternative<HVal::Real>(held.value)) {
        if (v.is_number()) return HVal::Real{v.get<double>()};
        return std::nullopt;
    }
    if (std::holds_alternative<HVal::Str>(held.value)) {
        if (v.is_string()) return HVal::Str{v.get<std::string>()};
        return std::nullopt;
    }
    return std::nullopt; // a point holds no style setting
}

} // namespace

// These fields hold names, so dim_overrides compares them without regard to ASCII case; other text
// fields must match exactly.
bool is_dim_name_field(std::string_view field) {
    return field == "textStyle" || field == "arrowBlock" || field == "arrowBlock1" ||
           field == "arrowBlock2" || field == "leaderArrowBlock" || field == "dimLinetype" ||
           field == "extLinetype1" || field == "extLinetype2";
}

// The first style that matches wins. The result points into `styles`, so it must not be used after
// that vector changes.
const DimStyle* current_dim_style(const Header& header, const std::vector<DimStyle>& styles) {
    const std::string name = header.str("DIMSTYLE", "Standard");
    for (const DimStyle& s : styles)
        if (zendral_base::utf8::ascii_iequal(s.name, name)) return &s;
    return nullptr;
}

nlohmann::json dim_overrides(const Header& header, const std::vector<DimStyle>& styles) {
    json result = json::object();
    const DimStyle* style = current_dim_style(header, styles);
    if (!style) return result;

    const json base = to_json_value(*style);
    for (const DimVar& row : kDimVars) {
        const HVal* held = header.get(row.var);
        if (!held) continue;

        // Each row starts from the unchanged style, so rows never see each other.
        const std::string key(row.field);
        // The header value is put through the style's own apply_fields and read back as JSON, so
        // both sides are compared in the form the style stores. A row for which apply_fields
        // returns anything is left out of the result.
        DimStyle copy = *style;
        if (!copy.apply_fields(json{{key, to_json_value(*held)}}).empty()) continue;

        const json stored = to_json_value(copy);
        const auto value = stored.find(key);
        if (value == stored.end()) continue;

        const auto base_value = base.find(key);
        // A field that the unchanged style does not write at all has nothing to be compared with,
        // so it counts as an override.
        if (base_value != base.end()) {
            if (value->is_string() && base_value->is_string() && is_dim_name_field(key) &&
                zendral_base::utf8::ascii_iequal(value->get_ref<const std::string&>(),
                                                 base_value->get_ref<const std::string&>()))
                continue;
            if (same_json(*value, *base_value)) continue;
        }
        result[key] = *value;
    }
    return result;
}

// The kind of value a variable already holds decides what can be written to it: a style's true
// goes into an integer variable as 1.
void sync_dim_vars(Header& header, const std::vector<DimStyle>& styles) {
    const DimStyle* style = current_dim_style(header, styles);
    if (!style) return;

    const json values = to_json_value(*style);
    for (const DimVar& row : kDimVars) {
        const HVal* held = header.get(row.var);
        if (!held) continue; // never adds a variable

        const auto v = values.find(row.field);
        std::optional<HVal> next;
        if (v != values.end()) next = in_alternative(*held, *v);
        if (next) {
            header.set(row.var, std::move(*next));
        } else {
            // Reached when the style has no such field or its value does not fit the variable. The
            // old value would otherwise stay behind although the style did not supply it.
            header.remove(row.var);
        }
    }
}

} // namespace zendral_model
