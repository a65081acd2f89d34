// The value kind of every group code, as one table for the codes files use
// and ranges past it: shared by the public lookup and the tokenizer, which
// asks for each group it reads and so wants the lookup inlined.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zendral_dxf/tag.hpp"

namespace zendral_dxf::detail {

constexpr ValueKind kind_by_ranges(std::int32_t code) {
    const auto in = [code](std::int32_t lo, std::int32_t hi) { return code >= lo && code <= hi; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return ValueKind::Real;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
        in(1060, 1070))
        return ValueKind::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return ValueKind::Int32;
    if (in(160, 169)) return ValueKind::Int64;
    if (in(290, 299)) return ValueKind::Bool;
    if (in(310, 319) || code == 1004) return ValueKind::Binary;
    return ValueKind::Str;
}

// Every code up to the last listed one.
inline constexpr std::int32_t kTabledKinds = 1072;

inline constexpr std::array<ValueKind, kTabledKinds> kKinds = [] {
    std::array<ValueKind, kTabledKinds> t{};
    for (std::int32_t c = 0; c < kTabledKinds; ++c)
        t[static_cast<std::size_t>(c)] = kind_by_ranges(c);
    return t;
}();

inline ValueKind kind_of_code(std::int32_t code) {
    if (code >= 0 && code < kTabledKinds) return kKinds[static_cast<std::size_t>(code)];
    return kind_by_ranges(code);
}

} // namespace zendral_dxf::detail
