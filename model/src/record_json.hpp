// Reading and writing of record fields as JSON, shared by the record sources.
// Private to the library.
//
// A record reads from an object (keys looked up by name, unknown keys
// skipped) or from an array of its values in field order, with the system's
// JSON reading messages. Repeated keys never reach these readers: the text
// parser rejects them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/json_error.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_base/result.hpp"
#include "zendral_model/entity/common.hpp"

namespace zendral_model::record_json {

using nlohmann::json;
using zendral_base::Result;
namespace je = zendral_base::json_error;

// Field readers: each checks the JSON type and stores the value.
Result<void> read(const json& v, std::string& out);
Result<void> read(const json& v, bool& out);
Result<void> read(const json& v, double& out);
Result<void> read(const json& v, std::uint8_t& out);
Result<void> read(const json& v, std::uint16_t& out);
Result<void> read(const json& v, std::uint32_t& out);
Result<void> read(const json& v, std::uint64_t& out);
Result<void> read(const json& v, Color& out);
Result<void> read(const json& v, std::optional<Color>& out);
Result<void> read(const json& v, Lineweight& out);
Result<void> read(const json& v, zendral_geom::Vec2& out);

template <class T>
Result<void> read(const json& v, std::vector<T>& out) {
    if (!v.is_array()) return zendral_base::fail(je::invalid_type(v, "a sequence"));
    std::vector<T> items(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        auto r = read(v[i], items[i]);
        if (!r) return r;
    }
    out = std::move(items);
    return {};
}

// A sequence read item by item with `item` (one value to a Result of the
// item); a value that is not an array is of the wrong type for `expected`,
// and the first item that fails fails the whole. `out` changes only when
// every item reads.
template <class T, class Item>
Result<void> read_items(const json& v, std::vector<T>& out, std::string_view expected, Item item) {
    if (!v.is_array()) return zendral_base::fail(je::invalid_type(v, expected));
    std::vector<T> items;
    items.reserve(v.size());
    for (const json& each : v) {
        auto r = item(each);
        if (!r) return zendral_base::fail(r.error());
        items.push_back(std::move(*r));
    }
    out = std::move(items);
    return {};
}

// One field of a record: its JSON key and how to read its value.
struct Field {
    std::string_view key;
    std::function<Result<void>(const json&)> read;
    bool required = false;
};

template <class T>
Field field(std::string_view key, T& target, bool required = false) {
    return Field{key, [&target](const json& v) { return record_json::read(v, target); }, required};
}

// Reads a record named `name` ("struct Layer"). In the array form a shorter
// array leaves the remaining fields as they are unless one is required, and a
// longer one fails with `too_long` as the expectation.
Result<void> read_record(const json& value, std::string_view name,
                         std::initializer_list<Field> fields,
                         std::string_view too_long = "fewer elements in array");

// An enumeration value given as its exact name or as {"name": null}: the
// index of the name among `names`. Any other value is of the wrong type for
// "enum <type>", and an unknown name fails with the list of names.
Result<std::size_t> read_unit_variant(const json& v, std::span<const std::string_view> names,
                                      std::string_view type);

// The same, stored in `out` as the enumerator of that index.
template <class E, std::size_t N>
Result<void> read_unit_variant(const json& v, E& out, const std::array<std::string_view, N>& names,
                               std::string_view type) {
    auto i = read_unit_variant(v, names, type);
    if (!i) return zendral_base::fail(i.error());
    out = static_cast<E>(*i);
    return {};
}

// Lineweight: "byLayer", "byBlock", "default" or {"mm100":n}.
void append_json(std::string& out, Lineweight lw);
json to_json_value(Lineweight lw);

// A number for a JSON value: null when not finite.
json number(double v);

// Text writing: `"key":` preceded by "," unless it is the first key.
inline void key(std::string& out, std::string_view k, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += k;
    out += "\":";
}
inline void put(std::string& out, bool b) {
    out += b ? "true" : "false";
}
inline void put(std::string& out, double d) {
    zendral_base::append_json_number(out, d);
}
inline void put(std::string& out, std::string_view s) {
    zendral_base::append_json_string(out, s);
}
inline void put(std::string& out, const char* s) {
    zendral_base::append_json_string(out, s);
}
inline void put(std::string& out, const std::string& s) {
    zendral_base::append_json_string(out, s);
}
inline void put_uint(std::string& out, std::uint64_t n) {
    out += std::to_string(n);
}

// The format version a settings file's marker member holds, when the value is
// an object with that member and the member is a non-negative integer.
std::optional<std::uint64_t> file_marker(const json& v, std::string_view key);

} // namespace zendral_model::record_json
