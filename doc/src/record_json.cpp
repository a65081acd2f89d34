/*
 * Converts between JSON values and C++ fields, reporting bad input through Result. Each read
 * overload checks the kind of value first and assigns its output only on success. read_record
 * applies a list of such readers to an object or to a positional array, so one list of fields
 * serves both forms. In the other direction, append_json adds text to a string and to_json_value
 * builds a JSON value, using the spellings that read accepts.
 */
#include "record_json.hpp"

#include <cmath>
#include <limits>

#include "zendral_color/color_json.hpp"

namespace zendral_doc::record_json {

using zendral_base::fail;

namespace {

// An unsigned integer of at most `max`; a negative integer is out of range, a
// fraction or any other kind of value is of the wrong type.
Result<std::uint64_t> read_unsigned(const json& v, std::uint64_t max, std::string_view expected) {
    // This test comes first because is_number_integer is also true for unsigned values; a number
    // above the int64 maximum would turn negative in the signed branch.
    if (v.is_number_unsigned()) {
        const std::uint64_t n = v.get<std::uint64_t>();
        if (n > max) return fail(je::invalid_value(v, expected));
        return n;
    }
    // Parsed negatives arrive here, and so do values built in code from a signed int, so a
    // positive 5 must be accepted too.
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        // The sign is tested before the cast: -1 would become the largest uint64 and pass a 64-bit
        // limit.
        if (n < 0 || static_cast<std::uint64_t>(n) > max)
            return fail(je::invalid_value(v, expected));
        return static_cast<std::uint64_t>(n);
    }
    return fail(je::invalid_type(v, expected));
}

template <class T>
Result<void> read_uint(const json& v, T& out, std::string_view expected) {
    // The limit comes from T, so the cast below cannot truncate. For a uint8_t, 255 is read, 256
    // is an invalid value and 2.0 an invalid type.
    auto n = read_unsigned(v, std::numeric_limits<T>::max(), expected);
    if (!n) return fail(n.error());
    out = static_cast<T>(*n);
    return {};
}

constexpr std::string_view kLineweight = "enum Lineweight";

} // namespace

Result<void> read(const json& v, std::string& out) {
    if (!v.is_string()) return fail(je::invalid_type(v, "a string"));
    out = v.get<std::string>();
    return {};
}

Result<void> read(const json& v, bool& out) {
    if (!v.is_boolean()) return fail(je::invalid_type(v, "a boolean"));
    out = v.get<bool>();
    return {};
}

Result<void> read(const json& v, double& out) {
    // Integers count as numbers, so 3 is read as 3.0; null and numeric strings are refused.
    if (!v.is_number()) return fail(je::invalid_type(v, "f64"));
    out = v.get<double>();
    return {};
}

Result<void> read(const json& v, std::uint8_t& out) {
    return read_uint(v, out, "u8");
}
Result<void> read(const json& v, std::uint16_t& out) {
    return read_uint(v, out, "u16");
}
Result<void> read(const json& v, std::uint32_t& out) {
    return read_uint(v, out, "u32");
}
Result<void> read(const json& v, std::uint64_t& out) {
    return read_uint(v, out, "u64");
}

Result<void> read(const json& v, Color& out) {
    auto c = zendral_color::color_from_json(v);
    if (!c) return fail(c.error());
    out = *c;
    return {};
}

Result<void> read(const json& v, std::optional<Color>& out) {
    auto c = zendral_color::optional_color_from_json(v);
    if (!c) return fail(c.error());
    out = *c;
    return {};
}

Result<void> read(const json& v, Lineweight& out) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "byLayer") {
            out = Lineweight::by_layer();
        } else if (s == "byBlock") {
            out = Lineweight::by_block();
        } else if (s == "default") {
            out = Lineweight::default_weight();
        } else if (s == "mm100") {
            // mm100 is a known name but needs a number with it, so the bare string gets its own
            // message and not the unknown-variant one.
            return fail(std::string("invalid type: unit variant, expected newtype variant"));
        } else {
            return fail(je::unknown_variant(s, {"byLayer", "byBlock", "default", "mm100"}));
        }
        return {};
    }
    if (v.is_object()) {
        // The single key picks the variant, so an empty object or one with two keys is ambiguous
        // and refused.
        if (v.size() != 1) return fail(je::invalid_value(v, "map with a single key"));
        const auto it = v.begin();
        const std::string& k = it.key();
        const json& payload = it.value();
        if (k == "mm100") {
            std::uint16_t n = 0;
            auto r = read(payload, n);
            if (!r) return r;
            out = Lineweight::of_mm100(n);
            return {};
        }
        if (k == "byLayer" || k == "byBlock" || k == "default") {
            if (!payload.is_null())
                return fail(je::invalid_type(payload, "unit variant Lineweight::" + k));
            Lineweight lw;
            // {"byLayer": null} means the same as "byLayer". The key is passed on as a JSON
            // string, which the branch above handles, so the recursion goes one level deep.
            auto r = read(json(k), lw);
            if (!r) return r;
            out = lw;
            return {};
        }
        return fail(je::unknown_variant(k, {"byLayer", "byBlock", "default", "mm100"}));
    }
    return fail(je::invalid_type(v, kLineweight));
}

Result<void> read(const json& v, zendral_geom::Vec2& out) {
    auto p = zendral_geom::vec2_from_json(v);
    if (!p) return fail(p.error());
    out = *p;
    return {};
}

// Fields are written as they are read, so a failure partway leaves the earlier ones changed; pass
// fields of a record that can be thrown away. Unknown object keys are ignored, and an absent
// optional field keeps the value it had. A key present with null still goes to its reader.
Result<void> read_record(const json& value, std::string_view name,
                         std::initializer_list<Field> fields, std::string_view too_long) {
    if (value.is_object()) {
        // Present values are checked before absent required keys.
        for (const Field& f : fields) {
            const auto it = value.find(f.key);
            if (it == value.end()) continue;
            auto r = f.read(*it);
            if (!r) return r;
        }
        for (const Field& f : fields) {
            if (f.required && !value.contains(f.key)) return fail(je::missing_field(f.key));
        }
        return {};
    }
    // In an array the order of fields decides which element goes where, so reordering the list
    // changes the accepted format.
    if (value.is_array()) {
        size_t i = 0;
        for (const Field& f : fields) {
            // The array may stop early if only optional fields are left: with three fields, the
            // last optional, two elements are enough. The loop goes on so that a required field
            // further back is still noticed.
            if (i >= value.size()) {
                if (f.required) {
                    return fail(je::invalid_length(value.size(), std::string(name) + " with " +
                                                                     std::to_string(fields.size()) +
                                                                     " elements"));
                }
                ++i;
                continue;
            }
            auto r = f.read(value[i]);
            if (!r) return r;
            ++i;
        }
        // Checked last, so a bad element is reported before a surplus one.
        if (value.size() > fields.size()) return fail(je::invalid_length(value.size(), too_long));
        return {};
    }
    return fail(je::invalid_type(value, name));
}

void append_json(std::string& out, Lineweight lw) {
    switch (lw.kind) {
    case Lineweight::Kind::ByLayer:
        out += "\"byLayer\"";
        return;
    case Lineweight::Kind::ByBlock:
        out += "\"byBlock\"";
        return;
    case Lineweight::Kind::Default:
        out += "\"default\"";
        return;
    // A weight of 25 is written as {"mm100":25}, the object form that read takes apart.
    case Lineweight::Kind::Mm100:
        out += "{\"mm100\":";
        out += std::to_string(lw.mm100);
        out += '}';
        return;
    }
}

json to_json_value(Lineweight lw) {
    switch (lw.kind) {
    case Lineweight::Kind::ByLayer:
        return "byLayer";
    case Lineweight::Kind::ByBlock:
        return "byBlock";
    case Lineweight::Kind::Default:
        return "default";
    case Lineweight::Kind::Mm100:
        // The double braces make an object with one pair; single braces would make a two-element
        // array.
        return json{{"mm100", lw.mm100}};
    }
    return nullptr;
}

// JSON has no NaN or infinity, so such values become null.
json number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

} // namespace zendral_doc::record_json
