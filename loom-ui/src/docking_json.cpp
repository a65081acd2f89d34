/*
 * Reads and writes the docking model's JSON: plain values, records and tagged unions. A union
 * value is either a bare name or an object whose single key is the name and whose value is the
 * content; read_tag turns both forms into an index into a name table plus a pointer to the
 * content, which the content helpers then check. Readers return an error instead of throwing on a
 * wrong type, and the public functions at the end are built from them. Only form is checked here,
 * while ranges are left to validation such as usable_size.
 */
#include "loom_ui/docking_json.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "loom_ui/docking_json_impl.hpp"
#include "zendral_base/json_error.hpp"

namespace loom_ui::docking {

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

namespace json_detail {

namespace {

// Position in these tables is the link to the code: zones, axes and size rules are cast between
// enumerator and index, so each table must keep the order of its enumeration. Reordering one side
// alone would silently change the meaning of stored layouts.
const std::initializer_list<std::string_view> kZoneNames = {"Center", "Left", "Right", "Top",
                                                            "Bottom"};
const std::initializer_list<std::string_view> kAxisNames = {"Horizontal", "Vertical"};
const std::initializer_list<std::string_view> kSizeNames = {"Ratio", "FixedFirst", "FixedSecond"};
const std::initializer_list<std::string_view> kPlacementNames = {"Tab", "Split"};
const std::initializer_list<std::string_view> kNodeNames = {"Split", "Tabs", "Stack"};
const std::initializer_list<std::string_view> kActionNames = {
    "Move",   "Float",        "Close",       "Activate",     "Open",
    "OpenAt", "MoveFloating", "ResizeSplit", "SetStackOpen", "ResizeStack"};

std::string_view nth(std::initializer_list<std::string_view> names, std::size_t i) {
    // No range check: the index must be below the table's length.
    return *(names.begin() + static_cast<std::ptrdiff_t>(i));
}

std::initializer_list<std::string_view> names_of(Union which) {
    switch (which) {
    case Union::Placement:
        return kPlacementNames;
    case Union::Node:
        return kNodeNames;
    case Union::Action:
        return kActionNames;
    }
    return kActionNames;
}

// The nearest 32-bit value; beyond the largest finite one (by more than half
// a step) the conversion gives an infinity, which validation refuses.
float to_f32(double d) {
    // Converting a double outside the range of float is undefined in C++, so these values are
    // rounded by hand. 3.4028235e38 lies just above FLT_MAX but below the halfway point and
    // becomes FLT_MAX; 1e39 becomes infinity.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
        const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
        if (std::fabs(d) >= halfway) return d > 0 ? HUGE_VALF : -HUGE_VALF;
        return d > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(d);
}

Result<Tagged> read_tag(const json& v, std::initializer_list<std::string_view> names) {
    // The bare string "Left" leaves the content pointer null, while {"Ratio": 0.5} points it at
    // the 0.5 inside the given value. That value must therefore outlive the returned tag.
    const std::string* name = nullptr;
    Tagged out;
    if (v.is_string()) {
        name = &v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        if (v.size() != 1) return fail(je::invalid_value(v, "map with a single key"));
        name = &v.begin().key();
        out.content = &v.begin().value();
    } else {
        return fail(je::invalid_type(v, "string or map"));
    }
    std::size_t i = 0;
    for (std::string_view n : names) {
        if (n == *name) {
            out.index = i;
            return out;
        }
        ++i;
    }
    return fail(je::unknown_variant(*name, names));
}

// A name with no content, or with null.
template <class E>
Result<E> read_name(const json& v, std::initializer_list<std::string_view> names) {
    auto tag = read_tag(v, names);
    if (!tag) return fail(tag.error());
    // Both "Left" and {"Left": null} are accepted; {"Left": 1} is refused.
    if (tag->content != nullptr && !tag->content->is_null())
        return fail(je::invalid_type(*tag->content, "unit variant"));
    return static_cast<E>(tag->index);
}

} // namespace

// --- Values ---

json f32_json(float v) {
    // JSON has no NaN or infinity, so they become null, which read_optional_f32 takes as no value
    // and read_f32 refuses.
    if (!std::isfinite(v)) return nullptr;
    // Widening to double is exact, so reading the number back yields the same float.
    return static_cast<double>(v);
}

json optional_f32_json(std::optional<float> v) {
    return v ? f32_json(*v) : json(nullptr);
}

json rect_json(const Rect& r) {
    return json::array({f32_json(r[0]), f32_json(r[1]), f32_json(r[2]), f32_json(r[3])});
}

Read read_f32(const json& v, float& out) {
    // Integers count as numbers too: 3 reads as 3.0.
    if (!v.is_number()) return fail(je::invalid_type(v, "f32"));
    out = to_f32(v.get<double>());
    return {};
}

Read read_optional_f32(const json& v, std::optional<float>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    // Read into a local first, so a failure leaves the caller's value as it was.
    float f = 0.0f;
    if (Read r = read_f32(v, f); !r) return r;
    out = f;
    return {};
}

Read read_index(const json& v, std::size_t& out) {
    // The library also reports unsigned numbers as integers, so this test comes first; otherwise
    // values above the signed 64-bit range would go through the signed read. A number such as 2.0
    // is stored as floating point and is refused.
    if (v.is_number_unsigned()) {
        out = static_cast<std::size_t>(v.get<std::uint64_t>());
        return {};
    }
    if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        if (i < 0) return fail(je::invalid_value(v, "usize"));
        out = static_cast<std::size_t>(i);
        return {};
    }
    return fail(je::invalid_type(v, "usize"));
}

Read read_bool(const json& v, bool& out) {
    if (!v.is_boolean()) return fail(je::invalid_type(v, "a boolean"));
    out = v.get<bool>();
    return {};
}

// Demands an array of exactly `count` elements; `expected` words the error for a wrong type or a
// short array, while a long one gets a fixed text.
Read check_length(const json& v, std::size_t count, std::string_view expected) {
    if (!v.is_array()) return fail(je::invalid_type(v, expected));
    if (v.size() < count) return fail(je::invalid_length(v.size(), expected));
    if (v.size() > count) return fail(je::invalid_length(v.size(), "fewer elements in array"));
    return {};
}

Read read_rect(const json& v, Rect& out) {
    if (Read r = check_length(v, 4, "an array of length 4"); !r) return r;
    Rect rect{};
    for (std::size_t i = 0; i < 4; ++i)
        if (Read r = read_f32(v[i], rect[i]); !r) return r;
    // Assigned only once all four numbers are read, so a bad element never leaves a half-read
    // rectangle.
    out = rect;
    return {};
}

Read read_path(const json& v, std::vector<bool>& out) {
    if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
    std::vector<bool> path;
    for (const json& step : v) {
        bool second = false;
        if (Read r = read_bool(step, second); !r) return r;
        path.push_back(second);
    }
    // As with rectangles, the caller's path is replaced only after every step proved to be a
    // boolean.
    out = std::move(path);
    return {};
}

Read read_split_size(const json& v, SplitSize& out) {
    auto s = split_size_from_json(v);
    if (!s) return fail(s.error());
    out = *s;
    return {};
}

// --- Records ---

Read read_fields(const json& object, std::span<const Field> fields) {
    // Tracks which fields occurred, so that the second pass can report a required one that is
    // missing. Keys matching no field are ignored, and an absent optional field keeps whatever its
    // target already held. Fields are read straight into their targets, so an error can leave
    // earlier ones already changed.
    std::vector<bool> seen(fields.size(), false);
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != it.key()) continue;
            if (Read r = fields[i].read(it.value()); !r) return r;
            seen[i] = true;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && fields[i].required) return fail(je::missing_field(fields[i].key));
    return {};
}

Read read_record(const json& v, std::string_view name, std::span<const Field> fields,
                 std::size_t least) {
    // A record may also be an array holding its fields in the order of `fields`. With 5 fields and
    // `least` 3, arrays of 3 to 5 elements pass, and the targets of the trailing fields stay
    // untouched. In this form `least` decides what may be left out, not the `required` flags.
    if (v.is_object()) return read_fields(v, fields);
    if (!v.is_array()) return fail(je::invalid_type(v, "struct " + std::string(name)));
    if (v.size() < least)
        return fail(je::invalid_length(v.size(), "struct " + std::string(name) + " with " +
                                                     std::to_string(fields.size()) + " elements"));
    if (v.size() > fields.size())
        return fail(je::invalid_length(v.size(), "fewer elements in array"));
    for (std::size_t i = 0; i < v.size(); ++i)
        if (Read r = fields[i].read(v[i]); !r) return r;
    return {};
}

// --- Tagged unions ---

std::string_view variant_name(Union which, std::size_t index) {
    return nth(names_of(which), index);
}

Result<Tagged> read_tag(const json& v, Union which) {
    return read_tag(v, names_of(which));
}

Result<const json*> newtype_content(const Tagged& tag) {
    // Only a bare name is refused here. {"Ratio": null} does have content and passes, leaving the
    // null to the reader of that content.
    if (tag.content == nullptr)
        return fail(std::string("invalid type: unit variant, expected newtype variant"));
    return tag.content;
}

Result<const json*> struct_content(const Tagged& tag) {
    if (tag.content == nullptr)
        return fail(std::string("invalid type: unit variant, expected struct variant"));
    // Unlike read_record, this takes an object only, never the positional array form.
    if (!tag.content->is_object()) return fail(je::invalid_type(*tag.content, "struct variant"));
    return tag.content;
}

json tagged(std::string_view name, json content) {
    // The inverse of read_tag for a name with content: "Ratio" and 0.5 give {"Ratio": 0.5}.
    json out = json::object();
    out[std::string(name)] = std::move(content);
    return out;
}

} // namespace json_detail

using namespace json_detail;

// --- Writing ---

json to_json(Zone zone) {
    return std::string(nth(kZoneNames, static_cast<std::size_t>(zone)));
}

json to_json(SplitAxis axis) {
    return std::string(nth(kAxisNames, static_cast<std::size_t>(axis)));
}

json to_json(SplitSize size) {
    return tagged(nth(kSizeNames, static_cast<std::size_t>(size.rule)), f32_json(size.value));
}

// --- Reading ---

Result<Zone> zone_from_json(const json& value) {
    return read_name<Zone>(value, kZoneNames);
}

Result<SplitAxis> axis_from_json(const json& value) {
    return read_name<SplitAxis>(value, kAxisNames);
}

Result<std::vector<bool>> path_from_json(const json& value) {
    std::vector<bool> path;
    if (Read r = read_path(value, path); !r) return fail(r.error());
    return path;
}

Result<SplitSize> split_size_from_json(const json& value) {
    auto tag = read_tag(value, kSizeNames);
    if (!tag) return fail(tag.error());
    auto content = newtype_content(*tag);
    if (!content) return fail(content.error());
    // The index is the rule itself: {"FixedFirst": 240} has index 1 and gives that rule with the
    // value 240. A ratio of 7 is read without complaint, as its range is for usable_size to judge.
    SplitSize size{static_cast<SplitSize::Rule>(tag->index), 0.0f};
    if (Read r = read_f32(**content, size.value); !r) return fail(r.error());
    return size;
}

} // namespace loom_ui::docking
