// Faces of font files and the questions asked of one face, read with
// FreeType; names normalized with ICU's full lower-case mapping.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <unicode/ucasemap.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "zendral_base/utf8.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace {

namespace utf8 = zendral_base::utf8;

constexpr std::uint32_t kMaxCollectionFaces = 32;

// Each byte is widened to 32 bits before its shift, because a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}
std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// FreeType objects are not shared between threads: each thread has its own
// library and a few faces it opened last, which keep their bytes alive.
struct OpenFace {
    // FreeType reads from this buffer for as long as the face is open and makes no copy. Holding
    // it also keeps its address from being reused, so comparing pointers in get identifies the
    // font reliably.
    FontBytes font;
    std::uint32_t index = 0;
    FT_Face face = nullptr;
    bool unicode_cmap = false; // a cmap of 4 bytes or more and a Unicode subtable
};

// The open faces are ordered from most to least recently used. A pointer returned by get holds
// only until the next get on the same thread, which may reorder, evict or reallocate the entries.
class FaceCache {
  public:
    FaceCache() {
        if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    // Faces are closed before the library that owns them, and the byte buffers go last, when the
    // vector is destroyed after this body.
    ~FaceCache() {
        for (auto& f : open_) FT_Done_Face(f.face);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;

    // Opens a face of the bytes without keeping it; the caller closes it.
    FT_Face open_raw(const std::vector<std::uint8_t>& bytes, std::uint32_t index) {
        if (!lib_ || bytes.empty()) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(lib_, bytes.data(), static_cast<FT_Long>(bytes.size()),
                               static_cast<FT_Long>(index), &face) != 0)
            return nullptr;
        return face;
    }

    // The face, opened once and kept among the last few used.
    const OpenFace* get(const Face& f) {
        if (!f.font) return nullptr;
        for (std::size_t i = 0; i < open_.size(); ++i) {
            if (open_[i].font.get() == f.font.get() && open_[i].index == f.index) {
                // Moves the hit to the front and shifts the entries before it back by one: with a,
                // b, c open, a hit on c (i = 2) gives c, a, b.
                std::rotate(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(i),
                            open_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return &open_.front();
            }
        }
        // A face that fails to open is not remembered, so asking for it again tries again.
        FT_Face face = open_raw(*f.font, f.index);
        if (!face) return nullptr;
        OpenFace entry{f.font, f.index, face, false};
        FT_ULong cmap_len = 0;
        // With a null buffer and a length of 0, FreeType only reports the table's size. It selects
        // a Unicode charmap by itself when opening a face, so looking at the current charmap is
        // enough.
        if (FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, TTAG_cmap, 0, nullptr, &cmap_len) == 0 &&
            cmap_len >= 4)
            entry.unicode_cmap = face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE;
        if (open_.size() == kKept) {
            // The face must be closed before its entry is popped, since the entry may hold the
            // last reference to the bytes the face reads.
            FT_Done_Face(open_.back().face);
            open_.pop_back();
        }
        open_.insert(open_.begin(), std::move(entry));
        return &open_.front();
    }

  private:
    static constexpr std::size_t kKept = 8;
    FT_Library lib_ = nullptr;
    std::vector<OpenFace> open_;
};

FaceCache& cache() {
    // One cache per thread means no lock is needed around FreeType calls; its faces are closed
    // when the thread ends.
    thread_local FaceCache c;
    return c;
}

void append_utf16be(std::string& out, std::string_view bytes) {
    std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>((static_cast<std::uint8_t>(bytes[2 * i]) << 8) |
                                     static_cast<std::uint8_t>(bytes[2 * i + 1]));
    };
    for (std::size_t i = 0; i < n; ++i) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra increment below skips the low half, which would otherwise be read
            // again as an unpaired surrogate.
            utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            utf8::append(out, utf8::kReplacement);
        } else {
            utf8::append(out, u);
        }
    }
    // An odd last byte is half a code unit, so it becomes one replacement character.
    if (bytes.size() % 2 != 0) utf8::append(out, utf8::kReplacement);
}

// Mac OS Roman, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

} // namespace

namespace ttf::detail {

// None means an encoding that is not handled, while an empty record in a handled encoding gives an
// empty string.
std::optional<std::string> decode_name(std::uint16_t platform, std::uint16_t encoding,
                                       std::string_view bytes) {
    std::string out;
    // Unicode platform, and Windows symbol, BMP and full-repertoire records.
    if (platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10))) {
        append_utf16be(out, bytes);
        return out;
    }
    if (platform == 1 && encoding == 0) {
        for (char c : bytes) {
            auto b = static_cast<std::uint8_t>(c);
            // The table starts at byte 0x80, so 0x8E reads entry 14, U+00E9.
            utf8::append(out, b < 0x80 ? char32_t{b} : char32_t{kMacRoman[b - 0x80]});
        }
        return out;
    }
    return std::nullopt;
}

bool gsub_has_joining(std::span<const std::uint8_t> t) {
    if (t.size() < 10) return false;
    // Bytes 6 and 7 of a GSUB header hold the offset of the feature list, counted from the start
    // of the table.
    std::size_t list = be16(t.data() + 6);
    // The comparison with the size comes before the subtraction, which would otherwise wrap around
    // for an offset past the end.
    if (list == 0 || list > t.size() || t.size() - list < 2) return false;
    std::size_t count = be16(t.data() + list);
    // A feature record takes 6 bytes, a 4-byte tag and a 2-byte offset. In a table of 30 bytes
    // with the list at 10, 18 bytes follow the count, so at most 3 records pass.
    if (count * 6 > t.size() - list - 2) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* tag = t.data() + list + 2 + 6 * i;
        std::string_view s(reinterpret_cast<const char*>(tag), 4);
        if (s == "init" || s == "medi" || s == "fina") return true;
    }
    return false;
}

} // namespace ttf::detail

std::vector<std::string> Face::names() const {
    std::vector<std::string> out;
    const OpenFace* f = cache().get(*this);
    if (!f || !FT_IS_SFNT(f->face)) return out;
    FT_UInt count = FT_Get_Sfnt_Name_Count(f->face);
    // The outer loop fixes the order of the result: family names (1), then typographic family
    // names (16), then full names (4). Names repeated across platforms or languages stay in the
    // list more than once.
    for (FT_UShort id : {FT_UShort{1}, FT_UShort{16}, FT_UShort{4}}) {
        for (FT_UInt i = 0; i < count; ++i) {
            FT_SfntName rec;
            if (FT_Get_Sfnt_Name(f->face, i, &rec) != 0 || rec.name_id != id) continue;
            // The record's string is not null-terminated, so its length has to be passed along.
            std::string_view raw(reinterpret_cast<const char*>(rec.string), rec.string_len);
            if (auto text = ttf::detail::decode_name(rec.platform_id, rec.encoding_id, raw))
                out.push_back(ttf::norm(*text));
        }
    }
    return out;
}

bool Face::has_glyph(char32_t ch) const {
    const OpenFace* f = cache().get(*this);
    // Glyph index 0 is the font's missing-glyph shape, so it counts as not having the character.
    return f && f->unicode_cmap && FT_Get_Char_Index(f->face, static_cast<FT_ULong>(ch)) != 0;
}

bool Face::has_joining_features() const {
    const OpenFace* f = cache().get(*this);
    if (!f || !FT_IS_SFNT(f->face)) return false;
    FT_ULong len = 0;
    if (FT_Load_Sfnt_Table(f->face, TTAG_GSUB, 0, nullptr, &len) != 0) return false;
    std::vector<std::uint8_t> gsub(len);
    // A length of 0 would turn the second call into another size query, so an empty table is
    // answered first.
    if (len == 0 || FT_Load_Sfnt_Table(f->face, TTAG_GSUB, 0, gsub.data(), &len) != 0) return false;
    return ttf::detail::gsub_has_joining(gsub);
}

namespace ttf {

std::vector<Face> faces(const FontBytes& bytes) {
    std::vector<Face> out;
    if (!bytes || bytes->size() < 12) return out;
    const std::vector<std::uint8_t>& b = *bytes;
    // Faces are opened here only as a test and closed at once, bypassing the cache so that listing
    // a collection does not evict faces in use.
    auto opens = [&](std::uint32_t index) {
        FT_Face face = cache().open_raw(b, index);
        bool ok = face && FT_IS_SFNT(face);
        if (face) FT_Done_Face(face);
        return ok;
    };
    if (b[0] == 't' && b[1] == 't' && b[2] == 'c' && b[3] == 'f') {
        // Held in 64 bits so that 4 * n cannot wrap: a count of 0x40000000 would give 0 in 32 bits
        // and pass the size check.
        std::uint64_t n = be32(b.data() + 8);
        if (12 + 4 * n > b.size()) return out;
        auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, kMaxCollectionFaces));
        for (std::uint32_t i = 0; i < take; ++i)
            if (opens(i)) out.push_back(Face{bytes, i});
        return out;
    }
    if (opens(0)) out.push_back(Face{bytes, 0});
    return out;
}

std::string norm(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '-' && c != '_') kept.push_back(c);
    kept = utf8::lossy(kept);
    if (kept.empty()) return kept;

    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &err),
                                                             &ucasemap_close);
    if (U_FAILURE(err)) return kept;
    // "DejaVu Sans" is 10 bytes without its blank, so it gets a buffer of 34 and comes out as
    // "dejavusans".
    std::string out(kept.size() * 3 + 4, '\0');
    int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                     kept.data(), static_cast<int32_t>(kept.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        // ICU functions return at once when the error code already holds a failure, so it is
        // cleared before the retry, which uses the length the first call reported.
        err = U_ZERO_ERROR;
        out.assign(static_cast<std::size_t>(n), '\0');
        n = ucasemap_utf8ToLower(map.get(), out.data(), n, kept.data(),
                                 static_cast<int32_t>(kept.size()), &err);
    }
    if (U_FAILURE(err)) return kept;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace ttf
} // namespace zendral_fonts
