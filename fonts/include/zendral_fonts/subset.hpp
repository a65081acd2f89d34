// TrueType subsets of outline faces for embedding in PDF output: the face's
// embedding permission, a font file that keeps only the glyphs used (under
// their own glyph ids), the values of a font descriptor and glyph advances.
//
//   if (auto bytes = subset::subset(face, {36, 37})) embed(*bytes);
//   std::optional<subset::FontInfo> info = subset::info(face);
//
// All functions are pure: they read the face's shared bytes and build new
// buffers. Nothing reads past a table or a glyph, whatever the font holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_fonts/face.hpp"

namespace zendral_fonts::subset {

// A subset font and its rebuilt glyf table are each at most this long.
constexpr std::size_t kMaxBytes = 0x2000000;
// Components read from one composite glyph at most.
constexpr std::size_t kMaxComponents = 256;

// What the face's licence bits (OS/2 fsType) allow.
enum class Embedding : std::uint8_t {
    Allowed = 0,
    Restricted = 1,   // restricted licence embedding
    NoSubsetting = 2, // only the whole font may be embedded
    BitmapOnly = 3,   // only bitmaps may be embedded
    Unreadable = 4,   // not opened, or no glyf, loca or head table
};

struct NotEmbeddable {
    Embedding verdict = Embedding::Unreadable;
    friend bool operator==(const NotEmbeddable&, const NotEmbeddable&) = default;
};
// A missing or malformed table: "head", "maxp", "loca" or "hhea/hmtx".
struct BadTable {
    std::string table;
    friend bool operator==(const BadTable&, const BadTable&) = default;
};
// The subset or its glyf table would exceed kMaxBytes.
struct TooLarge {
    friend bool operator==(const TooLarge&, const TooLarge&) = default;
};
using SubsetError = std::variant<NotEmbeddable, BadTable, TooLarge>;

// The error as a sentence, for logs.
std::string describe(const SubsetError& error);

// Font descriptor values; lengths in thousandths of an em.
struct FontInfo {
    std::string name; // at most 63 ASCII letters, digits and '-'; "Font" when none
    std::array<double, 2> bbox_min{};
    std::array<double, 2> bbox_max{};
    double ascent = 0.0;
    double descent = 0.0; // negative below the baseline
    double cap_height = 0.0;
    double italic_angle = 0.0; // degrees, as the font gives it
    friend bool operator==(const FontInfo&, const FontInfo&) = default;
};

// One table of an sfnt file: its tag (the four bytes read big-endian, see
// tag()) and its bytes.
struct Table {
    std::uint32_t tag = 0;
    std::vector<std::uint8_t> bytes;
};

constexpr std::uint32_t tag(const char (&t)[5]) {
    return (std::uint32_t{static_cast<std::uint8_t>(t[0])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(t[1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(t[2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(t[3])};
}

// The embedding permission of the face.
Embedding embedding(const Face& face);

// A TrueType font file holding glyph 0, the requested glyphs below the face's
// glyph count and the components of composite glyphs among them, each under
// its own glyph id (the others are empty), with the tables glyf, head, loca,
// maxp, hhea, hmtx and, when present, cvt, fpgm and prep.
zendral_base::Result<std::vector<std::uint8_t>, SubsetError>
subset(const Face& face, const std::set<std::uint16_t>& glyphs);

// An sfnt file of the tables, which are sorted by tag; with a head table its
// checkSumAdjustment is set so that the whole file sums to 0xB1B0AFBA.
std::vector<std::uint8_t> sfnt(std::span<const Table> tables);

// The num_glyphs + 1 glyph offsets of a loca table (short offsets are stored
// halved), each clamped to glyf_len; none when the table holds fewer entries.
std::optional<std::vector<std::uint32_t>> loca_offsets(std::span<const std::uint8_t> loca,
                                                       bool long_format, std::uint32_t num_glyphs,
                                                       std::size_t glyf_len);

// The font descriptor values of the face; none when it cannot be opened.
std::optional<FontInfo> info(const Face& face);

// The advance width of the glyph in thousandths of an em; 0 when unknown.
double advance(const Face& face, std::uint16_t glyph);

} // namespace zendral_fonts::subset
