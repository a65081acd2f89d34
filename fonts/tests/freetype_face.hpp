// A font file opened with FreeType, the independent reader the tests check
// our font output against: glyph ids, unscaled and unhinted outlines with
// their advances, and the parts of composite glyphs.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <utility>
#include <vector>

namespace zendral_fonts::test {

// A glyph as FreeType loads it unscaled and unhinted.
struct FreeTypeGlyph {
    std::vector<std::pair<long, long>> points;
    long advance = 0;
    friend bool operator==(const FreeTypeGlyph&, const FreeTypeGlyph&) = default;
};

// The first face of font bytes that it keeps; get() is null when FreeType
// cannot open them.
class FreeTypeFace {
  public:
    explicit FreeTypeFace(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
        if (FT_Init_FreeType(&lib_) != 0) return;
        if (FT_New_Memory_Face(lib_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0,
                               &face_) != 0)
            face_ = nullptr;
    }
    ~FreeTypeFace() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face get() const { return face_; }

    std::uint16_t gid(char32_t ch) const {
        return static_cast<std::uint16_t>(FT_Get_Char_Index(face_, ch));
    }

    // The glyph's outline points and advance; none and 0 for a glyph that
    // does not load.
    FreeTypeGlyph glyph(std::uint32_t g) const {
        FreeTypeGlyph out;
        if (FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return out;
        const FT_Outline& o = face_->glyph->outline;
        for (int i = 0; i < o.n_points; ++i) out.points.emplace_back(o.points[i].x, o.points[i].y);
        out.advance = face_->glyph->advance.x;
        return out;
    }

    // The glyph ids of a composite glyph's components; empty for a simple one.
    std::vector<std::uint32_t> components(std::uint32_t g) const {
        std::vector<std::uint32_t> out;
        if (FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0) return out;
        if (face_->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) return out;
        for (FT_UInt i = 0; i < face_->glyph->num_subglyphs; ++i) {
            FT_Int index = 0, p1 = 0, p2 = 0;
            FT_UInt flags = 0;
            FT_Matrix m;
            if (FT_Get_SubGlyph_Info(face_->glyph, i, &index, &flags, &p1, &p2, &m) == 0)
                out.push_back(static_cast<std::uint32_t>(index));
        }
        return out;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

} // namespace zendral_fonts::test
