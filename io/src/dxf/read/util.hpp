// Small helpers shared by the phases of the DXF reader.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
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

// Walks the entries of a dictionary record: a code-3 group's text is the
// name waiting for the next 350 or 360 group, whose text, trimmed and
// upper-cased, is the handle of the object listed under it. `f(name, handle)`
// returns false to stop the walk.
template <class F>
void dictionary_entries(std::span<const zendral_dxf::Tag> tags, F&& f) {
    std::optional<std::string> pending;
    for (const auto& t : tags) {
        if (t.code == 3) {
            pending = t.str();
        } else if ((t.code == 350 || t.code == 360) && pending) {
            std::string name = std::move(*pending);
            pending.reset();
            if (!f(std::move(name), handle_key(t.str()))) return;
        }
    }
}

// The record types that make up the file's structure rather than its
// contents.
inline bool structural_type(std::string_view type) {
    for (const std::string_view s :
         {"SECTION", "ENDSEC", "EOF", "TABLE", "ENDTAB", "BLOCK", "ENDBLK", "CLASS"}) {
        if (type == s) return true;
    }
    return false;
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
