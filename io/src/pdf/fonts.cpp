// Embedded fonts of a PDF export: which faces the pages show as text, their
// subsets, and the five objects that make one composite font.

#include "pdf/fonts.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "pdf/primitives.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_io::pdf::fonts {
namespace {

// Descriptor and width numbers: whole numbers, halves away from zero.
void font_int(std::string& out, double v) {
    // NaN and infinity have no written form in PDF, so they become 0 and the dictionary stays
    // readable. A value of -212.5 is written as -213.
    num(out, std::isfinite(v) ? std::round(v) : 0.0);
}

// A character the ToUnicode map can carry: surrogates and values beyond
// Unicode become the replacement character.
char32_t font_scalar(char32_t ch) {
    // Surrogate values are only halves of a UTF-16 pair and stand for no character alone, so
    // 0xD800 is replaced just as 0x110000 is.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return U'\uFFFD';
    return ch;
}

// The code space covers two-byte codes, matching the four hex digits written for each glyph id and
// the Identity-H encoding of the Type0 font.
constexpr std::string_view kCmapHead =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
    "<0000> <FFFF>\nendcodespacerange\n";
constexpr std::string_view kCmapTail =
    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
// A CMap allows at most 100 entries in one bfchar block, so 250 glyphs are written as blocks of
// 100, 100 and 50.
constexpr std::size_t kBfcharBlock = 100;

std::string to_unicode_text(const std::map<std::uint16_t, char32_t>& glyphs) {
    std::string out(kCmapHead);
    // The iterator runs on across the blocks while left counts what remains. An empty map writes
    // no block at all, only head and tail.
    auto it = glyphs.begin();
    std::size_t left = glyphs.size();
    while (left > 0) {
        std::size_t n = std::min(left, kBfcharBlock);
        out += std::to_string(n) + " beginbfchar\n";
        for (std::size_t i = 0; i < n; ++i, ++it) {
            out += '<';
            hex4(out, it->first);
            out += "> <";
            utf16_hex(out, it->second);
            out += ">\n";
        }
        out += "endbfchar\n";
        left -= n;
    }
    out += kCmapTail;
    return out;
}

} // namespace

bool shown_as_text(const zendral_render::DisplayList& list, const zendral_render::PlotText& t) {
    // The range test on prim must come before the lookup below, which indexes prims with it.
    if (t.gid == 0 || t.gid > 0xFFFF || t.prim >= list.prims.size()) return false;
    const std::uint8_t kind = list.prims[t.prim].kind;
    if (kind != zendral_render::kTris && kind != zendral_render::kMask) return false;
    if (!std::isfinite(t.origin.x) || !std::isfinite(t.origin.y)) return false;
    return std::all_of(t.matrix.begin(), t.matrix.end(), [](double m) { return std::isfinite(m); });
}

namespace {

// The faces and glyphs shown as text, noted in page order, then embedded.
struct FontGather {
    Fonts out;
    std::vector<std::map<std::uint16_t, char32_t>> glyph_maps;

    // A record the page shows as text (shown_as_text).
    void note(const zendral_render::PlotText& t) {
        // The proposed slot is the current face count, which is the index the push_back below
        // fills. A known key keeps its old slot. faces and glyph_maps must grow together, because
        // one index serves both.
        auto [slot, added] = out.slots.try_emplace({t.font.get(), t.face}, out.faces.size());
        if (added) {
            out.faces.push_back({zendral_fonts::Face{t.font, t.face}, false, 0});
            glyph_maps.emplace_back();
        }
        // The first character seen for a glyph stays.
        glyph_maps[slot->second].try_emplace(static_cast<std::uint16_t>(t.gid), font_scalar(t.ch));
    }

    void note(const zendral_render::DisplayList& list) {
        for (const zendral_render::PlotText& t : list.texts)
            if (shown_as_text(list, t)) note(t);
    }

    Fonts finish() {
        std::size_t total = 0;
        for (std::size_t i = 0; i < out.faces.size(); ++i) {
            FaceSlot& slot = out.faces[i];
            // Faces past the limit stay in the list with embedded false, so font_of returns none
            // for them.
            if (out.fonts.size() >= kMaxFonts) continue;
            std::set<std::uint16_t> ids;
            for (const auto& [gid, ch] : glyph_maps[i]) ids.insert(gid);
            auto bytes = zendral_fonts::subset::subset(slot.face, ids);
            if (!bytes) continue;
            // The subtraction cannot wrap, since total grows only by sizes that passed this test.
            // With 60000000 bytes used, 7108864 remain; a larger subset is skipped, yet a smaller
            // one from a later face can still be taken.
            if (bytes->size() > kMaxFontBytes - total) continue;
            auto info = zendral_fonts::subset::info(slot.face);
            if (!info) continue;
            // Set only after every check has passed. The number is taken before the push_back, so
            // it equals the font's position; if the second of three faces fails, the others get 0
            // and 1.
            slot.embedded = true;
            slot.number = static_cast<std::uint32_t>(out.fonts.size());
            total += bytes->size();
            out.fonts.push_back(
                {std::move(*bytes), std::move(*info), slot.face, std::move(glyph_maps[i])});
        }
        // As a member, out would be copied without the move. The gatherer is spent afterwards, so
        // finish is called once, last.
        return std::move(out);
    }
};

} // namespace

Fonts Fonts::collect(std::span<const SheetPage> pages) {
    FontGather gather;
    for (const SheetPage& page : pages) {
        if (!page.pieces) {
            gather.note(page.display_list);
            continue;
        }
        // These records skip the shown_as_text test, so they must already meet it; note narrows
        // the glyph id to 16 bits.
        for (const zendral_render::PlotText& t : page.pieces->glyphs) gather.note(t);
    }
    return gather.finish();
}

Fonts Fonts::collect_lists(std::span<const zendral_render::DisplayList* const> lists) {
    FontGather gather;
    for (const zendral_render::DisplayList* list : lists)
        if (list) gather.note(*list);
    return gather.finish();
}

// Looks up the face alone, not the glyph. The subset holds just the noted glyphs, so a caller has
// to ask about records that pass shown_as_text.
std::optional<std::uint32_t> Fonts::font_of(const zendral_render::PlotText& text) const {
    if (text.gid == 0 || text.gid > 0xFFFF) return std::nullopt;
    auto it = slots.find({text.font.get(), text.face});
    if (it == slots.end()) return std::nullopt;
    const FaceSlot& slot = faces[it->second];
    if (!slot.embedded) return std::nullopt;
    return slot.number;
}

std::string subset_tag(std::uint64_t hash) {
    std::string out(6, 'A');
    // Each letter takes the whole remaining shifted value modulo 26, not one byte. For hash 256
    // the first letter is 256 % 26 = 22, W, the second 1, B, and the tag is WBAAAA.
    for (std::size_t i = 0; i < 6; ++i) out[i] = static_cast<char>('A' + (hash >> (8 * i)) % 26);
    return out;
}

std::uint64_t subset_hash(const Font& font) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](std::uint8_t byte) {
        h ^= byte;
        h *= 0x100000001b3ull;
    };
    for (char c : font.info.name) mix(static_cast<std::uint8_t>(c));
    // The map is sorted by glyph id, so the hash does not depend on the order in which glyphs were
    // met. The characters are left out of it.
    for (const auto& [gid, ch] : font.glyphs) {
        mix(static_cast<std::uint8_t>(gid >> 8));
        mix(static_cast<std::uint8_t>(gid & 0xFF));
    }
    return h;
}

std::string font_name(const Font& font) {
    return subset_tag(subset_hash(font)) + "+" + font.info.name;
}

std::uint32_t write_font(std::vector<std::string>& objects, const Font& font, bool compress) {
    const std::string name = font_name(font);
    // All references below count from this number, so the five push_backs must keep their order.
    // With 10 objects present, the file is 11, descriptor 12, descendant 13, ToUnicode map 14 and
    // Type0 font 15.
    const auto file_number = static_cast<std::uint32_t>(objects.size() + 1);
    const std::string file_ref = std::to_string(file_number);

    std::string_view program(reinterpret_cast<const char*>(font.subset.data()), font.subset.size());
    // Length1 gives the size of the font program before compression, whatever compress says.
    objects.push_back(stream(program, compress, " /Length1 " + std::to_string(font.subset.size())));

    std::string descriptor =
        "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    font_int(descriptor, font.info.bbox_min[0]);
    descriptor += ' ';
    font_int(descriptor, font.info.bbox_min[1]);
    descriptor += ' ';
    font_int(descriptor, font.info.bbox_max[0]);
    descriptor += ' ';
    font_int(descriptor, font.info.bbox_max[1]);
    descriptor += "] /Ascent ";
    font_int(descriptor, font.info.ascent);
    descriptor += " /Descent ";
    font_int(descriptor, font.info.descent);
    descriptor += " /CapHeight ";
    font_int(descriptor, font.info.cap_height);
    descriptor += " /ItalicAngle ";
    font_int(descriptor, font.info.italic_angle);
    descriptor += " /StemV 80 /FontFile2 " + file_ref + " 0 R >>";
    objects.push_back(std::move(descriptor));

    std::string widths;
    // Each glyph gets its own entry: ids 36 and 40 with advances 600 and 722.4 give "36 [600] 40
    // [722]".
    for (const auto& [gid, ch] : font.glyphs) {
        widths += std::to_string(gid) + " [";
        font_int(widths, zendral_fonts::subset::advance(font.face, gid));
        widths += "] ";
    }
    // Drops the trailing space; pop_back on an empty string would be undefined.
    if (!widths.empty()) widths.pop_back();
    // The identity map uses each character id directly as a glyph id, so the subset has to keep
    // the face's original numbering.
    objects.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                      " /FontDescriptor " +
                      std::to_string(file_number + 1) +
                      " 0 R /CIDToGIDMap /Identity /DW 1000 /W [" + widths + "] >>");

    objects.push_back(stream(to_unicode_text(font.glyphs), compress, ""));

    objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                      " /Encoding /Identity-H /DescendantFonts [" +
                      std::to_string(file_number + 2) + " 0 R] /ToUnicode " +
                      std::to_string(file_number + 3) + " 0 R >>");
    return file_number + 4;
}

} // namespace zendral_io::pdf::fonts
