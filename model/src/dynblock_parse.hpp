// The number readers and section splitting that the dynamic-block readers
// share. Private to the library.
//
// Kept groups are outside text: a number that does not read is "none" here
// and the callers fall back to their defaults, never to an error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model::dynblock::parse {

// A signed 32-bit decimal integer: white space trimmed, one optional sign,
// then digits only; none on anything else or on overflow.
std::optional<std::int32_t> i32(std::string_view text);

// A finite decimal floating-point number, white space trimmed; none for
// anything else, infinities and NaN included.
std::optional<double> real(std::string_view text);

// The shortest decimal text that reads back to the same double (10, 0.1).
std::string shortest(double value);

// One subclass section of a record: its name and the groups after its
// group 100 up to the next one.
struct Section {
    std::string_view name;
    std::span<const RawTag> groups;
};

// The record's groups split at every group 100; the first section has the
// empty name and holds the groups before the first marker.
std::vector<Section> sections(std::span<const RawTag> groups);

// The first section of that name (ASCII case ignored); none when missing.
std::optional<std::span<const RawTag>> find_section(const std::vector<Section>& sections,
                                                    std::string_view name);

// Reads one section front to back. The budget bounds the group visits of a
// record whose reads keep missing, so a record lacking what is asked for
// costs time linear in its size.
struct Cursor {
    std::span<const RawTag> groups;
    std::size_t position = 0;
    std::uint64_t spent = 0;
    std::uint64_t budget = 0;

    explicit Cursor(std::span<const RawTag> section);

    const RawTag* find(std::int32_t code);
    std::int32_t int_(std::int32_t code);
    double real(std::int32_t code);
    std::string_view string(std::int32_t code);
    std::vector<Handle> handles(std::int32_t code, std::size_t n);
    void skip(std::int32_t code) { find(code); }
    double optional_z(std::int32_t code);
    std::size_t count(std::int32_t code);
    zendral_geom::Vec3 point(std::int32_t x, std::int32_t y, std::int32_t z);
};

} // namespace zendral_model::dynblock::parse
