// Embedded fonts of PDF exports: which faces and glyphs a document embeds,
// and the five objects written for one font.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/fonts.hpp"
#include "../pdf_test_util.hpp"
#include "../tool_check.hpp"
#include "zendral_fonts/subset.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_io::pdf::fonts {
namespace {

using Bytes = std::vector<std::uint8_t>;
using FontData = std::shared_ptr<const Bytes>;
namespace sub = zendral_fonts::subset;

// A file that cannot be opened yields an empty vector, not a null pointer, so the tests then fail
// in their expectations and not here. Each call allocates new bytes, which count as a separate
// face.
FontData pfont_read(const char* name) {
    std::ifstream in(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name,
                     std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    const std::string bytes = std::move(out).str();
    return std::make_shared<const Bytes>(bytes.begin(), bytes.end());
}

const FontData& pfont_sans() {
    // Read once and shared for the whole run. The tests on sharing a face depend on getting the
    // same pointer each time.
    static const FontData f = pfont_read("DejaVuSans.ttf");
    return f;
}

// One glyph shown as text: (glyph id, character), on a primitive of its own.
struct PfontGlyph {
    FontData font;
    std::uint32_t gid = 0;
    char32_t ch = 0;
    std::uint32_t face = 0;
};

zendral_render::DisplayList pfont_page(const std::vector<PfontGlyph>& glyphs) {
    zendral_render::DisplayList list;
    for (const PfontGlyph& g : glyphs) {
        zendral_render::PlotText t;
        t.font = g.font;
        t.face = g.face;
        t.gid = g.gid;
        t.ch = g.ch;
        // Taken before the push below, so it is the index of the fill about to be added. Record i
        // therefore belongs to primitive i, which lets tests alter one glyph's primitive by the
        // glyph's own position.
        t.prim = static_cast<std::uint32_t>(list.prims.size());
        zendral_render::DPrim fill; // the glyph's outline triangles
        fill.kind = zendral_render::kTris;
        list.prims.push_back(fill);
        list.texts.push_back(t);
    }
    return list;
}

Fonts pfont_collect(const std::vector<zendral_render::DisplayList>& pages) {
    std::vector<const zendral_render::DisplayList*> lists;
    // These pointers refer into the caller's vector, so the pages must not be moved or resized
    // until the collection has returned.
    for (const auto& p : pages) lists.push_back(&p);
    return Fonts::collect_lists(lists);
}

TEST(PdfFonts, PagesSharingAFaceGiveOneFontWithTheUnionOfTheirGlyphs) {
    std::vector<SheetPage> pages(2);
    pages[0].display_list = pfont_page({{pfont_sans(), 36, U'A'}, {pfont_sans(), 37, U'B'}});
    // Glyph 36 again, reached through another character: the first stays.
    pages[1].display_list = pfont_page({{pfont_sans(), 38, U'C'}, {pfont_sans(), 36, U'\u0391'}});
    // Goes through the entry point for sheets; the other tests hand over bare display lists.
    Fonts fonts = Fonts::collect(pages);
    ASSERT_EQ(fonts.fonts.size(), 1u);
    ASSERT_EQ(fonts.faces.size(), 1u);
    EXPECT_TRUE(fonts.faces[0].embedded);
    const Font& f = fonts.fonts[0];
    EXPECT_EQ(f.glyphs, (std::map<std::uint16_t, char32_t>{{36, U'A'}, {37, U'B'}, {38, U'C'}}));
    EXPECT_EQ(f.info.name, "DejaVuSans");
    // Subsetting the same three glyph ids directly must give identical bytes, which shows that the
    // union over both pages was used and not the glyphs of one page.
    EXPECT_EQ(f.subset, *sub::subset({pfont_sans(), 0}, {36, 37, 38}));
    // The lookup depends on the face and not on the character, so the record that reached glyph 36
    // through another letter is found too.
    for (const auto& t : pages[1].display_list.texts) EXPECT_EQ(fonts.font_of(t), 0u);
}

TEST(PdfFonts, RecordsThatCannotBeShownAsTextAreLeftOut) {
    FontData other = pfont_read("DejaVuSerif.ttf");
    // The id 0x10024 has 0x0024, or 36, in its low 16 bits. Cutting it down to a two-byte code
    // would silently show a different glyph, so the record has to be refused.
    zendral_render::DisplayList page = pfont_page({{pfont_sans(), 36, U'A'},
                                                   {other, 0, U'x'},       // glyph 0
                                                   {other, 0x10024, U'y'}, // no two-byte code
                                                   {other, 40, U'z'},      // beyond the primitives
                                                   {other, 41, U'v'},      // names a stroke
                                                   {other, 42, U'w'},      // no finite origin
                                                   {other, 43, U'u'},      // no finite matrix
                                                   {pfont_sans(), 37, U'B'}}); // on a mask: shown
    // The page has eight primitives, 0 to 7, so 8 is the first index out of range.
    page.texts[3].prim = 8;
    page.prims[4].kind = zendral_render::kPolyline;
    // A bad value in a single component is enough to refuse a record; x and the rest of the matrix
    // stay finite.
    page.texts[5].origin.y = std::numeric_limits<double>::quiet_NaN();
    page.texts[6].matrix[3] = std::numeric_limits<double>::infinity();
    page.prims[7].kind = zendral_render::kMask;
    Fonts fonts = pfont_collect({page});
    // The other face shows nothing as text, so it is not even looked at.
    ASSERT_EQ(fonts.faces.size(), 1u);
    EXPECT_EQ(fonts.fonts[0].glyphs, (std::map<std::uint16_t, char32_t>{{36, U'A'}, {37, U'B'}}));
    // Records 0 and 7 pass. The last one sits on a mask, so the kind test must accept masks as
    // well as triangles but not strokes.
    for (std::size_t i = 0; i < page.texts.size(); ++i)
        EXPECT_EQ(shown_as_text(page, page.texts[i]), i == 0 || i == 7) << i;
    EXPECT_EQ(fonts.font_of(page.texts[0]), 0u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(fonts.font_of(page.texts[i]), std::nullopt) << i;
    // Collecting from no pages at all is valid and gives no fonts.
    EXPECT_TRUE(pfont_collect({}).fonts.empty());
}

// DejaVu Sans with its OS/2 licence bits replaced.
FontData pfont_with_fs_type(std::uint16_t fs_type) {
    // Works on a copy, because the shared bytes are const and used by the other tests. The copy's
    // new address also makes it a face of its own.
    Bytes b = *pfont_sans();
    // An sfnt file keeps its table count as a big-endian 16-bit number at byte 4. The table
    // records follow the 12-byte header, 16 bytes each.
    std::size_t n = (std::size_t{b[4]} << 8) | b[5];
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t rec = 12 + 16 * i;
        if (std::string(b.begin() + static_cast<std::ptrdiff_t>(rec),
                        b.begin() + static_cast<std::ptrdiff_t>(rec + 4)) != "OS/2")
            continue;
        // A record holds the tag, a checksum, the offset and the length, four bytes each, so the
        // table's position in the file is in bytes 8 to 11.
        std::size_t off = (std::size_t{b[rec + 8]} << 24) | (std::size_t{b[rec + 9]} << 16) |
                          (std::size_t{b[rec + 10]} << 8) | b[rec + 11];
        // The licence field follows four 16-bit fields in OS/2 and so starts at byte 8, high byte
        // first.
        b[off + 8] = static_cast<std::uint8_t>(fs_type >> 8);
        b[off + 9] = static_cast<std::uint8_t>(fs_type);
    }
    return std::make_shared<const Bytes>(std::move(b));
}

TEST(PdfFonts, FacesThatCannotBeEmbeddedAreDrawnAsOutlines) {
    // The value 2 is the OpenType bit for restricted licence embedding. The outlines are those of
    // DejaVu Sans, so the licence is the one reason to refuse this face.
    FontData restricted = pfont_with_fs_type(0x0002);
    FontData garbage = std::make_shared<const Bytes>(Bytes(500, 0x41));
    zendral_render::DisplayList page = pfont_page(
        {{restricted, 36, U'A'}, {garbage, 5, U'b'}, {nullptr, 7, U'c'}, {pfont_sans(), 36, U'A'}});
    Fonts fonts = pfont_collect({page});
    // Refused faces, the null one included, still get an entry, so the decision is remembered for
    // later glyphs. Font numbers count embedded faces alone, which is why the last face has number
    // 0.
    ASSERT_EQ(fonts.faces.size(), 4u);
    ASSERT_EQ(fonts.fonts.size(), 1u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(fonts.faces[i].embedded) << i;
        EXPECT_EQ(fonts.font_of(page.texts[i]), std::nullopt) << i;
    }
    EXPECT_TRUE(fonts.faces[3].embedded);
    EXPECT_EQ(fonts.font_of(page.texts[3]), 0u);
    EXPECT_EQ(fonts.fonts[0].face.font.get(), pfont_sans().get());
}

TEST(PdfFonts, The65thFaceIsNotEmbedded) {
    // Faces are told apart by the identity of their bytes, not the content.
    std::vector<PfontGlyph> glyphs;
    // The 65 copies are equal byte for byte but have different addresses. If contents were
    // compared, they would collapse into one font and the limit would never be reached.
    for (int i = 0; i < 65; ++i)
        glyphs.push_back({std::make_shared<const Bytes>(*pfont_sans()), 36, U'A'});
    zendral_render::DisplayList page = pfont_page(glyphs);
    Fonts fonts = pfont_collect({page});
    ASSERT_EQ(fonts.fonts.size(), kMaxFonts);
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_TRUE(fonts.faces[i].embedded);
        // Numbers are given in order of first appearance, so glyph i on the page uses font i.
        EXPECT_EQ(fonts.font_of(page.texts[i]), i);
    }
    EXPECT_FALSE(fonts.faces[64].embedded);
    EXPECT_EQ(fonts.font_of(page.texts[64]), std::nullopt);
}

// A TrueType collection of `faces` faces sharing one font whose glyph 1 has
// `glyph_bytes` bytes of data, so that each subset is a little longer.
FontData pfont_heavy_collection(std::size_t glyph_bytes, std::uint32_t faces) {
    auto be16 = [](Bytes& b, std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    };
    auto be32 = [&](Bytes& b, std::uint32_t v) {
        be16(b, v >> 16);
        be16(b, v & 0xFFFF);
    };
    // Two fields are set in this table: a 1 in the low byte at offset 51 selects 32-bit glyph
    // offsets, needed for data of many megabytes, and 0x04 in the high byte at offset 18 makes
    // 0x0400 units per em.
    Bytes head(54, 0);
    head[51] = 1;    // long loca
    head[18] = 0x04; // 1024 units per em
    Bytes maxp(6, 0);
    // Two glyphs in total. The 2 in the horizontal header below promises as many advance entries,
    // and 8 bytes of metrics provide them at 4 bytes each.
    maxp[5] = 2;
    Bytes hhea(36, 0);
    hhea[35] = 2;
    Bytes glyf(12, 0); // glyph 0: one contour header
    glyf[1] = 1;
    // Must run before the write to byte 13, which lies in the part added here, so `glyph_bytes`
    // has to be at least 2.
    glyf.resize(12 + glyph_bytes, 0);
    glyf[13] = 1; // glyph 1: a simple glyph, not parsed
    Bytes loca;
    // Two glyphs need three offsets, the last one marking the end: glyph 0 covers bytes 0 to 11
    // and glyph 1 everything from 12 on.
    for (std::uint32_t v : {0u, 12u, static_cast<std::uint32_t>(glyf.size())}) be32(loca, v);
    std::vector<sub::Table> tables{{sub::tag("glyf"), glyf}, {sub::tag("head"), head},
                                   {sub::tag("hhea"), hhea}, {sub::tag("hmtx"), Bytes(8, 0)},
                                   {sub::tag("loca"), loca}, {sub::tag("maxp"), maxp}};
    Bytes font = sub::sfnt(tables);
    // The collection header points every face at the same font.
    Bytes ttc{'t', 't', 'c', 'f', 0, 1, 0, 0};
    be32(ttc, faces);
    // Size of the collection header: 12 bytes for the tag, version and count, plus a 4-byte offset
    // per face. With three faces the font starts at byte 24.
    std::uint32_t base = 12 + 4 * faces;
    for (std::uint32_t i = 0; i < faces; ++i) be32(ttc, base);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // Table offsets in a collection count from the start of the file and not from the face.
        // Each one must therefore be moved by the size of the header; unpatched, it would point 24
        // bytes too early with three faces.
        std::size_t at = 12 + 16 * t + 8;
        std::uint32_t off = (std::uint32_t{font[at]} << 24) | (std::uint32_t{font[at + 1]} << 16) |
                            (std::uint32_t{font[at + 2]} << 8) | font[at + 3];
        off += base;
        for (int k = 0; k < 4; ++k) font[at + k] = static_cast<std::uint8_t>(off >> (24 - 8 * k));
    }
    ttc.insert(ttc.end(), font.begin(), font.end());
    return std::make_shared<const Bytes>(std::move(ttc));
}

TEST(PdfFonts, AFaceThatWouldPassTheByteLimitIsSkippedButLaterSmallerOnesNot) {
    // Three faces of about 22 MiB each: the third would pass 64 MiB.
    FontData heavy = pfont_heavy_collection(22u << 20, 3);
    zendral_render::DisplayList page = pfont_page(
        {{heavy, 1, U'a', 0}, {heavy, 1, U'a', 1}, {heavy, 1, U'a', 2}, {pfont_sans(), 36, U'A'}});
    Fonts fonts = pfont_collect({page});
    ASSERT_EQ(fonts.faces.size(), 4u);
    EXPECT_TRUE(fonts.faces[0].embedded);
    EXPECT_TRUE(fonts.faces[1].embedded);
    EXPECT_FALSE(fonts.faces[2].embedded);
    ASSERT_TRUE(fonts.faces[3].embedded);
    // The skipped face leaves no gap in the numbering: the fourth face is font 2.
    EXPECT_EQ(fonts.faces[3].number, 2u);
    EXPECT_GT(fonts.fonts[0].subset.size(), 22u << 20);
    EXPECT_EQ(fonts.font_of(page.texts[2]), std::nullopt);
    EXPECT_EQ(fonts.font_of(page.texts[3]), 2u);
}

TEST(PdfFonts, SubsetPrefix) {
    Font f;
    f.info.name = "Font";
    f.glyphs = {{36, U'A'}};
    EXPECT_EQ(subset_tag(subset_hash(f)), "MKNGCS");
    EXPECT_EQ(font_name(f), "MKNGCS+Font");
    // FNV-1a of "Font" 00 24, computed by hand from its definition.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The hash runs over the name and then over each glyph id as two bytes, high byte first, so
    // glyph 36 contributes 00 24.
    for (std::uint8_t b : std::vector<std::uint8_t>{'F', 'o', 'n', 't', 0x00, 0x24})
        h = (h ^ static_cast<std::uint64_t>(b)) * 0x100000001b3ull;
    EXPECT_EQ(subset_hash(f), h);
    EXPECT_EQ(subset_tag(0), "AAAAAA");
    EXPECT_EQ(subset_tag(25), "ZAAAAA");
    // Each letter takes the whole value shifted, not just one byte of it:
    // 257 % 26 = 23, (257 >> 8) % 26 = 1.
    EXPECT_EQ(subset_tag(257), "XBAAAA");

    // Characters do not count, glyphs do.
    Font g = f;
    g.glyphs = {{36, U'Z'}};
    EXPECT_EQ(font_name(g), font_name(f));
    g.glyphs = {{36, U'A'}, {37, U'B'}};
    EXPECT_NE(font_name(g), font_name(f));
}

// The text between "stream\n" and "\nendstream" of an uncompressed stream.
std::string pfont_stream_data(const std::string& body) {
    auto start = body.find(">>\nstream\n");
    // The end is searched from the back, so a font program that happens to contain the same word
    // does not cut the data short.
    auto end = body.rfind("\nendstream");
    // Returns a marker instead of failing, so that the caller's comparison fails and shows it.
    if (start == std::string::npos || end == std::string::npos) return "<not a stream>";
    return body.substr(start + 10, end - start - 10);
}

TEST(PdfFonts, WritesTheFiveObjectsOfOneFont) {
    zendral_render::DisplayList page =
        pfont_page({{pfont_sans(), 36, U'A'}, {pfont_sans(), 68, U'a'}, {pfont_sans(), 3, U' '}});
    Fonts fonts = pfont_collect({page});
    ASSERT_EQ(fonts.fonts.size(), 1u);
    const Font& font = fonts.fonts[0];
    const std::string name = font_name(font);

    // Two objects stand in front, so the font's five become 3 to 7. Numbers inside them must then
    // follow the vector's size and not start from 1.
    std::vector<std::string> objects{"<< /Type /Catalog >>", "<< >>"};
    EXPECT_EQ(write_font(objects, font, false), 7u);
    ASSERT_EQ(objects.size(), 7u);

    const std::string& file = objects[2];
    // A search that may match at position 0 alone, used as a prefix test. Both lengths are equal
    // because nothing is compressed.
    EXPECT_EQ(file.rfind("<< /Length " + std::to_string(font.subset.size()) + " /Length1 " +
                             std::to_string(font.subset.size()) + " >>\nstream\n",
                         0),
              0u)
        << file.substr(0, 80);
    std::string program = pfont_stream_data(file);
    EXPECT_EQ(Bytes(program.begin(), program.end()), font.subset);

    // DejaVu Sans: 2048 units per em, box (-2090, -948) to (3673, 2524),
    // ascent 1901, descent -483, no cap height (OS/2 version 1), so 0.72 of
    // the ascent; advances 1401, 1255, 651.
    EXPECT_EQ(objects[3], "<< /Type /FontDescriptor /FontName /" + name +
                              " /Flags 4 /FontBBox [-1021 -463 1793 1232] /Ascent 928"
                              " /Descent -236 /CapHeight 668 /ItalicAngle 0 /StemV 80"
                              " /FontFile2 3 0 R >>");
    // Advances are scaled in the same way: 1401 becomes 684, 1255 becomes 613 and 651 becomes 318.
    // The identity map means that a character code in the text is the glyph id itself, so the
    // subset has to keep the original ids.
    EXPECT_EQ(objects[4], "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
                              " /Supplement 0 >> /FontDescriptor 4 0 R /CIDToGIDMap /Identity"
                              " /DW 1000 /W [3 [318] 36 [684] 68 [613]] >>");
    EXPECT_EQ(pfont_stream_data(objects[5]),
              "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
              "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
              "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
              "<0000> <FFFF>\nendcodespacerange\n"
              "3 beginbfchar\n<0003> <0020>\n<0024> <0041>\n<0044> <0061>\nendbfchar\n"
              "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    EXPECT_EQ(objects[5].find("/Filter"), std::string::npos);
    EXPECT_EQ(objects[6],
              "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                  " /Encoding /Identity-H /DescendantFonts [5 0 R] /ToUnicode 6 0 R >>");

    // Compressed, both streams carry the filter and the font keeps /Length1.
    std::vector<std::string> packed;
    // Starting from an empty vector the objects are 1 to 5, which also shows that the return value
    // depends on what was there before.
    EXPECT_EQ(write_font(packed, font, true), 5u);
    EXPECT_NE(packed[0].find("/Filter /FlateDecode /Length1 " + std::to_string(font.subset.size())),
              std::string::npos);
    EXPECT_NE(packed[3].find("/Filter /FlateDecode"), std::string::npos);
    // The two descriptors may differ in the number of the font file, 3 against 1, so the
    // comparison stops before it.
    EXPECT_EQ(packed[1].substr(0, packed[1].find("/FontFile2")),
              objects[3].substr(0, objects[3].find("/FontFile2")));
    EXPECT_TRUE(packed[1].ends_with("/FontFile2 1 0 R >>")) << packed[1];
}

TEST(PdfFonts, ToUnicodeBlocksAndSurrogatePairs) {
    Font font;
    font.info.name = "Font";
    // 130 glyphs and one more with a high id make 131 entries. A block of a character map may hold
    // at most 100, so they split into 100 and 31, with glyph 0x64 as the last of the first block.
    for (std::uint16_t g = 1; g <= 130; ++g) font.glyphs[g] = U'A';
    font.glyphs[0x0F3A] = U'\U0001F600';
    std::vector<std::string> objects;
    write_font(objects, font, false);
    ASSERT_EQ(objects.size(), 5u);
    std::string cmap = pfont_stream_data(objects[3]);
    EXPECT_NE(cmap.find("endcodespacerange\n100 beginbfchar\n<0001> <0041>\n"), std::string::npos);
    EXPECT_NE(cmap.find("<0064> <0041>\nendbfchar\n31 beginbfchar\n<0065> <0041>\n"),
              std::string::npos);
    // U+1F600 does not fit into 16 bits. Less 0x10000 it is 0xF600: the upper ten bits, 0x3D, give
    // D83D and the lower ten, 0x200, give DE00.
    EXPECT_NE(cmap.find("<0F3A> <D83DDE00>\nendbfchar\nendcmap\n"), std::string::npos);
    // A face that gives no advance writes 0.
    EXPECT_NE(objects[2].find("/W [1 [0] 2 [0] "), std::string::npos);

    Font empty;
    empty.info.name = "Font";
    objects.clear();
    write_font(objects, empty, false);
    // With no glyphs the block is left out altogether and the width array stays empty, yet the
    // objects are still written.
    EXPECT_EQ(pfont_stream_data(objects[3]).find("beginbfchar"), std::string::npos);
    EXPECT_NE(objects[2].find("/W [] >>"), std::string::npos);
}

TEST(PdfFonts, CharactersThatAreNoUnicodeScalarsBecomeTheReplacementCharacter) {
    zendral_render::DisplayList page =
        pfont_page({{pfont_sans(), 36, char32_t{0xD800}}, {pfont_sans(), 37, char32_t{0x110000}}});
    Fonts fonts = pfont_collect({page});
    ASSERT_EQ(fonts.fonts.size(), 1u);
    EXPECT_EQ(fonts.fonts[0].glyphs,
              (std::map<std::uint16_t, char32_t>{{36, U'\uFFFD'}, {37, U'\uFFFD'}}));
}

TEST(PdfFonts, SameDrawingTwiceGivesTheSameFontObjects) {
    auto once = [] {
        // Page, collection and objects are built anew in each run, so results that depended on
        // allocation addresses or on leftover state could differ between the two.
        zendral_render::DisplayList page =
            pfont_page({{pfont_sans(), 36, U'A'}, {pfont_sans(), 41, U'F'}});
        Fonts fonts = pfont_collect({page});
        std::vector<std::string> objects;
        write_font(objects, fonts.fonts.at(0), true);
        return objects;
    };
    EXPECT_EQ(once(), once());
}

// A one-page document around the font objects, assembled here so that the
// independent PDF tools judge the font alone.
std::string pfont_document(const Font& font, const std::string& content) {
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "", // the page, once the font's number is known
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    // The four objects above are fixed, so the font takes 5 to 9 and its dictionary is 9. The page
    // keeps its place as object 3 with an empty body until that number is known.
    std::uint32_t type0 = write_font(objects, font, true);
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
                 " /Resources << /Font << /F0 " +
                 std::to_string(type0) + " 0 R >> >> >>";
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Recorded before the object is appended, so the offset points at the first digit of its
        // "k 0 obj" line.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        // An entry is exactly 20 bytes, and the buffer has one more for the terminating zero.
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

TEST(PdfFonts, PdfToolsReadTheEmbeddedFontAndItsText) {
    for (const char* tool : {"qpdf", "pdftoppm", "pdftotext", "pdffonts"})
        if (!zendral_io::test::tool_present(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh adds it)";

    // "Aa", then glyph 37 (B) standing for a character beyond the BMP.
    zendral_render::DisplayList page = pfont_page(
        {{pfont_sans(), 36, U'A'}, {pfont_sans(), 68, U'a'}, {pfont_sans(), 37, U'\U0001F600'}});
    Fonts fonts = pfont_collect({page});
    ASSERT_EQ(fonts.fonts.size(), 1u);
    // The codes are glyph ids in hex: 0024 is 36, 0044 is 68 and 0025 is 37. The "a" starts at
    // 56.4 because the advance of "A" is 0.684 * 24 = 16.4 after 40. The letters touch and are
    // read as one word, while the third glyph stands well apart.
    std::string content = "BT\n/F0 1 Tf\n24 0 0 24 40 100 Tm <0024> Tj\n"
                          "24 0 0 24 56.4 100 Tm <0044> Tj\n24 0 0 24 150 100 Tm <0025> Tj\nET\n";
    const zendral_io::test::ScratchDir dir("zendral_pdf_fonts");
    const std::string document = pfont_document(fonts.fonts[0], content);
    const auto file = dir.write("font.pdf", document);
    zendral_io::pdf::test::expect_readers_accept(document, "font_document");

    auto [text_status, text] = zendral_io::test::run_tool("pdftotext -q " + file.string() + " -");
    EXPECT_EQ(text_status, 0) << text;
    EXPECT_NE(text.find("Aa"), std::string::npos) << text;
    // The outline shown is a B, so this character can come only from the font's character map.
    EXPECT_NE(text.find("\xF0\x9F\x98\x80"), std::string::npos) << text; // U+1F600

    auto [fonts_status, listing] = zendral_io::test::run_tool("pdffonts " + file.string());
    EXPECT_EQ(fonts_status, 0) << listing;
    // Must stop the test on failure: the substring below would start at a position that does not
    // exist and throw.
    ASSERT_NE(listing.find(font_name(fonts.fonts[0])), std::string::npos) << listing;
    std::string line = listing.substr(listing.find(font_name(fonts.fonts[0])));
    // Cut to the font's own row, so the words checked next cannot come from the table's heading or
    // another row.
    line = line.substr(0, line.find('\n'));
    EXPECT_NE(line.find("CID TrueType"), std::string::npos) << listing;
    EXPECT_NE(line.find("Identity-H"), std::string::npos) << listing;
    EXPECT_NE(line.find("yes yes yes"), std::string::npos) << listing; // embedded, subset, unicode
}

} // namespace
} // namespace zendral_io::pdf::fonts
