// Small helpers shared by the phases of the DXF reader.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_read::detail {

using zendral_base::utf8::ascii_upper;

// A handle text as the reader keys it: trimmed and upper-cased.
inline std::string handle_key(std::string_view text) {
    return ascii_upper(zendral_base::utf8::trim(text));
}

// The first group with the code, or null.
inline const zendral_dxf::Tag* first(const std::vector<zendral_dxf::Tag>& tags, std::int32_t code) {
    for (const auto& t : tags) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// Adds to the count of dropped records under `key`; nothing when n is 0.
inline void count_dropped(std::map<std::string, std::uint64_t>& counts, std::string_view key,
                          std::uint64_t n) {
    if (n == 0) return;
    auto& slot = counts[std::string(key)];
    slot = saturating_add(slot, n);
}

} // namespace zendral_io::dxf_read::detail
