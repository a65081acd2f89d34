/*
 * Reads JSON values into typed fields and whole records, and reports a mismatch as an error Result
 * instead of throwing. `read_record` hands each value to its field's reader, which for plain types
 * is one of the `read` overloads; these store into their target only after the value has passed.
 * Enumerations go through `read_unit_variant`, which yields an index into a list of names, and
 * `file_marker` finds the version number of a settings file.
 */
#include "record_json.hpp"

#include "zendral_model/entity_json.hpp"

#include <cmath>
#include <limits>

#include "zendral_color/color_json.hpp"

namespace zendral_model::record_json {

using zendral_base::fail;

namespace {

// An unsigned integer of at most `max`; a negative integer is out of range, a
// fraction or any other kind of value is of the wrong type.
Result<std::uint64_t> read_unsigned(const json& v, std::uint64_t max, std::string_view expected) {
    // nlohmann keeps parsed non-negative integers as unsigned; the signed branch below serves
    // negative ones and values built in code from signed integers.
    if (v.is_number_unsigned()) {
        const std::uint64_t n = v.get<std::uint64_t>();
        if (n > max) return fail(je::invalid_value(v, expected));
        return n;
    }
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        // The sign is tested before the cast, which would turn -1 into a huge number.
        if (n < 0 || static_cast<std::uint64_t>(n) > max)
            return fail(je::invalid_value(v, expected));
        return static_cast<std::uint64_t>(n);
    }
    return fail(je::invalid_type(v, expected));
}

template <class T>
Result<void> read_uint(const json& v, T& out, std::string_view expected) {
    // The limit comes from the target type, so the cast below loses nothing: for a `std::uint8_t`,
    // 255 passes and 300 is an invalid value.
    auto n = read_unsigned(v, std::numeric_limits<T>::max(), expected);
    if (!n) return fail(n.error());
    out = static_cast<T>(*n);
    return {};
}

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
    // Integers pass as well: 210 reads as 210.0.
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
    // One dereference opens the Result; what it holds is itself an optional and may be empty.
    out = *c;
    return {};
}

Result<void> read(const json& v, Lineweight& out) {
    auto lw = zendral_model::lineweight_from_json(v);
    if (!lw) return fail(lw.error());
    out = *lw;
    return {};
}

Result<void> read(const json& v, zendral_geom::Vec2& out) {
    auto p = zendral_geom::vec2_from_json(v);
    if (!p) return fail(p.error());
    out = *p;
    return {};
}

// Fields are written one by one as they are read, so after a failure the earlier ones already hold
// new values. A caller that must keep its old record reads into a fresh one, as
// `plotter_paper_from_json` does.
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
    if (value.is_array()) {
        size_t i = 0;
        // Values are matched by position, so the order of `fields` is part of the array format.
        for (const Field& f : fields) {
            if (i >= value.size()) {
                if (f.required) {
                    return fail(je::invalid_length(value.size(), std::string(name) + " with " +
                                                                     std::to_string(fields.size()) +
                                                                     " elements"));
                }
                // The loop goes on past the end of the array because a later field may still be
                // required.
                ++i;
                continue;
            }
            auto r = f.read(value[i]);
            if (!r) return r;
            ++i;
        }
        // Checked after the values, so a bad value within the known fields is reported before the
        // excess length.
        if (value.size() > fields.size()) return fail(je::invalid_length(value.size(), too_long));
        return {};
    }
    return fail(je::invalid_type(value, name));
}

void append_json(std::string& out, Lineweight lw) {
    // The namespace is spelled out because an unqualified call would find this very function too.
    zendral_model::append_json(out, lw);
}

json to_json_value(Lineweight lw) {
    return zendral_model::to_json_value(lw);
}

json number(double v) {
    // JSON has no form for NaN or infinity. The reader for `double` refuses null, so such a number
    // does not read back.
    return std::isfinite(v) ? json(v) : json(nullptr);
}

Result<std::size_t> read_unit_variant(const json& v, std::span<const std::string_view> names,
                                      std::string_view type) {
    std::string found;
    if (v.is_string()) {
        found = v.get<std::string>();
    } else if (v.is_object() && v.size() == 1) {
        found = v.begin().key();
        // The member's value must be null: {"pdf": null} names "pdf", while {"pdf": 1} is an error
        // about the 1.
        if (!v.begin().value().is_null()) {
            return fail(je::invalid_type(v.begin().value(), "unit variant"));
        }
    } else {
        return fail(je::invalid_type(v, "enum " + std::string(type)));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Compared exactly, case included: "PDF" does not match "pdf".
        if (names[i] == found) return i;
    }
    std::string detail = "unknown variant `" + found + "`, expected ";
    // Two names read "expected `portrait` or `landscape`", three read "expected one of `pdf`,
    // `png`, `svg`".
    detail += names.size() == 2 ? "" : "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) detail += names.size() == 2 ? " or " : ", ";
        detail += "`" + std::string(names[i]) + "`";
    }
    return fail(detail);
}

std::optional<std::uint64_t> file_marker(const json& v, std::string_view key) {
    if (!v.is_object()) return std::nullopt;
    const auto it = v.find(key);
    if (it == v.end()) return std::nullopt;
    // The number must be stored as an integer: 1.0, "1" and -1 all count as no marker.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

} // namespace zendral_model::record_json
