// One face of an installed outline font file: the file's bytes, loaded once
// by the font database and shared by reference count, and the face's index
// inside the file (collections hold several).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zendral_fonts {

using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct Face {
    FontBytes font;
    std::uint32_t index = 0;

    // The same face: the same shared bytes (not merely equal ones) and index.
    friend bool operator==(const Face& a, const Face& b) {
        return a.font.get() == b.font.get() && a.index == b.index;
    }

    // The face's names, normalized (see ttf::norm).
    std::vector<std::string> names() const;
    // Whether the face's character map gives the character a glyph.
    bool has_glyph(char32_t ch) const;
    // Whether the face's glyph substitution table has an initial, medial or
    // final form feature (so it joins Arabic letters by itself).
    bool has_joining_features() const;
};

} // namespace zendral_fonts
