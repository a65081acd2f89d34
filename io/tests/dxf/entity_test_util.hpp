// Building group lists by hand for the entity reader tests, and printing them
// in failure messages.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf_test_util.hpp" // printing groups in failure messages
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_entity.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::entity_test {

using zendral_dxf::Tag;
using zendral_dxf::Value;
using Groups = std::vector<Tag>;

// A group as a file holds it, typed by the C++ literal: 1.5 a real, 7 an
// integer, "x" a text.
inline Tag g(std::int32_t code, double v) {
    return {code, Value::Real{v}};
}
inline Tag g(std::int32_t code, int v) {
    return {code, Value::Int{v}};
}
inline Tag g(std::int32_t code, std::int64_t v) {
    return {code, Value::Int{v}};
}
inline Tag g(std::int32_t code, const char* v) {
    return {code, Value::Str{v}};
}
inline Tag flag(std::int32_t code, bool v) {
    return {code, Value::Bool{v}};
}
inline Tag bin(std::int32_t code, const char* hex) {
    return {code, Value::Binary{hex}};
}

// Groups 10/20/30 (or any first code c with c+10, c+20) of a point.
inline void add_point(Groups& out, std::int32_t code, double x, double y, double z) {
    out.push_back(g(code, x));
    out.push_back(g(code + 10, y));
    out.push_back(g(code + 20, z));
}

// One degree in radians, as files give angles in degrees.
inline constexpr double kDeg = 0.017453292519943295;

// The extrusion of an entity drawn in the plane seen from below.
inline const Groups kDown = {g(210, 0.0), g(220, 0.0), g(230, -1.0)};

inline Groups concat(Groups a, const Groups& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The entity of a record that must give one.
inline dxf_read::EntityParts read(std::string_view type, const Groups& groups) {
    std::optional<dxf_read::EntityParts> r = dxf_read::entity(type, groups);
    if (!r) throw std::runtime_error("no entity for " + std::string(type));
    return std::move(*r);
}

// The payload of the wanted kind from a record; fails the test through an
// exception when the kind differs.
template <class K>
K payload(std::string_view type, const Groups& groups) {
    dxf_read::EntityParts p = read(type, groups);
    const K* k = p.second.template get<K>();
    if (!k) throw std::runtime_error("record " + std::string(type) + " gave another kind");
    return *k;
}

} // namespace zendral_io::entity_test
