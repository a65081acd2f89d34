// Small pieces shared by the entity record writers: the angle factor, long
// text cut into groups, and groups built elsewhere added to the list.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_write.hpp"

namespace zendral_io::dxf_write {

// Radians (the drawing) to degrees (the file).
inline constexpr double kDegrees = 57.29577951308232;

// Text longer than this many characters goes out in several groups.
inline constexpr std::size_t kPieceChars = 250;

// Splits text into pieces of at most `n` characters, never inside a UTF-8
// sequence (a character being one sequence, however many bytes it takes).
// Empty text gives one empty piece.
inline std::vector<std::string_view> pieces(std::string_view text, std::size_t n) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < text.size()) {
        zendral_base::utf8::decode(text, pos);
        if (++count == n && pos < text.size()) {
            out.push_back(text.substr(start, pos - start));
            start = pos;
            count = 0;
        }
    }
    out.push_back(text.substr(start));
    return out;
}

inline void append(W& w, const std::vector<zendral_dxf::Tag>& tags) {
    w.tags.insert(w.tags.end(), tags.begin(), tags.end());
}

} // namespace zendral_io::dxf_write
