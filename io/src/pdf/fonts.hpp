// Real text in PDF output: the faces and glyphs that an export's pages show
// as text, each face embedded once as a TrueType subset inside a composite
// (Type0 / CIDFontType2) font addressed by the face's own glyph ids.
//
//   Fonts fonts = Fonts::collect(pages);
//   for (const Font& f : fonts.fonts) resources.push_back(write_font(objects, f, compress));
//   if (auto n = fonts.font_of(text)) ... "/F" + *n ...; else draw its triangles
//
// Nothing here fails an export: a face that cannot be embedded (licence,
// unreadable tables, the limits below) is left out, and its glyphs are drawn
// from their outlines instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zendral_fonts/face.hpp"
#include "zendral_fonts/subset.hpp"

namespace zendral_render {
struct DisplayList;
struct PlotText;
} // namespace zendral_render

namespace zendral_io::pdf {

struct SheetPage;

namespace fonts {

// Embedded faces per document, and subset bytes per document, at most.
constexpr std::size_t kMaxFonts = 64;
constexpr std::size_t kMaxFontBytes = 67108864;

// One embedded face; its font number is its position in Fonts::fonts.
struct Font {
    std::vector<std::uint8_t> subset;         // the TrueType subset file
    zendral_fonts::subset::FontInfo info;     // name, box and metrics, 1/1000 em
    zendral_fonts::Face face;                 // the source face, for advance widths
    std::map<std::uint16_t, char32_t> glyphs; // glyph id -> the character it shows
};

// A face seen in the pages' text: the shared font bytes (compared by
// identity, not content) with the face index, and whether it is embedded.
struct FaceSlot {
    zendral_fonts::Face face;
    bool embedded = false;
    std::uint32_t number = 0; // font number when embedded
};

struct Fonts {
    std::vector<Font> fonts;     // in font-number order
    std::vector<FaceSlot> faces; // every face seen, in order of first use
    // Face key (identity of the shared font bytes, face index) -> its slot.
    std::map<std::pair<const void*, std::uint32_t>, std::size_t> slots;

    // Gathers the glyphs shown as text over all pages of one export, in page
    // order, and embeds each face that can be. Only records that a page can
    // show as text count (see shown_as_text), so a subset holds no glyph
    // that no page shows.
    static Fonts collect(std::span<const SheetPage> pages);
    // The same over the pages' display lists.
    static Fonts collect_lists(std::span<const zendral_render::DisplayList* const> lists);

    // The font number that shows this text record as text: none when its
    // face is not embedded or its glyph id is 0 or above 0xFFFF (then the
    // glyph is drawn from its triangles).
    std::optional<std::uint32_t> font_of(const zendral_render::PlotText& text) const;
};

// Whether the page can show the record as text with an embedded font: a
// glyph id from 1 to 0xFFFF, the glyph's own primitive on the page and a
// filled one (kind 3 or 4; path operators cannot go inside a text object),
// and a finite origin and matrix. Other records are drawn as outlines.
bool shown_as_text(const zendral_render::DisplayList& list, const zendral_render::PlotText& text);

// Appends the five objects of one font to the document's object list (object
// number = position + 1): font file, descriptor, CIDFontType2 descendant,
// ToUnicode map and Type0 font; returns the number of the Type0 font.
// `compress` deflates the two streams.
std::uint32_t write_font(std::vector<std::string>& objects, const Font& font, bool compress);

// Six capital letters derived from a 64-bit hash.
std::string subset_tag(std::uint64_t hash);
// The FNV-1a hash of the face name and the glyph ids (two bytes each, high
// byte first, ascending) that subset_tag turns into the font's prefix.
std::uint64_t subset_hash(const Font& font);
// The font's PDF name: its subset prefix, "+" and the face name.
std::string font_name(const Font& font);

} // namespace fonts
} // namespace zendral_io::pdf
