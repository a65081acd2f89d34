// TrueType subsets for PDF embedding: every subset is opened again with
// FreeType and compared glyph by glyph with its source face.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "font_fixture.hpp"
#include "freetype_face.hpp"
#include "zendral_fonts/subset.hpp"

namespace zendral_fonts {
namespace {

namespace sub = subset;
using Bytes = std::vector<std::uint8_t>;
using test::FreeTypeFace;
using test::FreeTypeGlyph;

// Sfnt files store numbers with the highest byte first. Each byte is widened before its shift, so
// a top byte of 0x80 or more cannot reach the sign bit of an int. Nothing is checked here: bytes
// at to at + 3 must exist.
std::uint32_t fsub_be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}
std::uint16_t fsub_be16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
// Overwrites two bytes that must already exist, unlike fsub_push16, which grows the buffer. Bits
// of v above the low sixteen are dropped.
void fsub_put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void fsub_push16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// The highest byte comes first, so 0x68656164 gives "head". Spaces stay, which is why keys such as
// "cvt " and "CFF " have four characters.
std::string fsub_tag_text(std::uint32_t t) {
    return {static_cast<char>(t >> 24), static_cast<char>(t >> 16), static_cast<char>(t >> 8),
            static_cast<char>(t)};
}

// The tables of a plain (non-collection) sfnt file, keyed by tag.
std::map<std::string, Bytes> fsub_tables(const Bytes& file) {
    std::map<std::string, Bytes> out;
    // The 12-byte header holds the table count at byte 4. Records of 16 bytes follow, with tag,
    // checksum, offset and length at bytes 0, 4, 8 and 12 of each, so record 2 starts at 12 + 32 =
    // 44.
    std::size_t n = fsub_be16(file, 4);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t rec = 12 + 16 * i;
        // Offsets count from the start of the file and are used unchecked, so the input must be a
        // well-formed plain file. The bytes are copied out, which lets a test change a table
        // without touching its source.
        std::size_t off = fsub_be32(file, rec + 8);
        std::size_t len = fsub_be32(file, rec + 12);
        out[fsub_tag_text(fsub_be32(file, rec))] =
            Bytes(file.begin() + static_cast<std::ptrdiff_t>(off),
                  file.begin() + static_cast<std::ptrdiff_t>(off + len));
    }
    return out;
}

// The way back from fsub_tables: a test takes a font apart, changes or drops a table and has
// sub::sfnt lay it out again with fresh offsets and checksums. Names need at least four
// characters.
Bytes fsub_build(const std::map<std::string, Bytes>& tables) {
    std::vector<sub::Table> list;
    for (const auto& [name, bytes] : tables) {
        // The fifth byte is a closing zero, giving the array the same shape as the four-letter
        // literals passed to sub::tag elsewhere.
        char t[5] = {name[0], name[1], name[2], name[3], 0};
        list.push_back({sub::tag(t), bytes});
    }
    // An sfnt directory is in ascending order of the tag as a number, so the list is put in that
    // order before it is written.
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
    return sub::sfnt(list);
}

// The face shares ownership of the bytes, so a temporary vector can be passed and the font still
// lives as long as the face. Index 0 is the sole face of a plain file.
Face fsub_face(Bytes bytes, std::uint32_t index = 0) {
    return {std::make_shared<const Bytes>(std::move(bytes)), index};
}

const Bytes& fsub_dejavu_sans() {
    // Read once, at the first call, and shared by the tests through a const reference. A test that
    // needs a changed font works on a copy.
    static const Bytes bytes = test::read_file(test::kDejaVu / "DejaVuSans.ttf");
    return bytes;
}

// Every glyph of the subset compared with the source: the kept ones have the
// same points and advance, the others no points (advances stay: hmtx is
// copied whole).
void fsub_expect_kept(const Bytes& source, const Bytes& subset_bytes,
                      const std::set<std::uint32_t>& kept) {
    FreeTypeFace src(source);
    FreeTypeFace out(subset_bytes);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(out.get(), nullptr) << "FreeType cannot open the subset";
    // A subset keeps the glyph ids of its source, with dropped glyphs left as empty slots. Equal
    // counts are therefore required, and the loop can use one id for both faces.
    ASSERT_EQ(out.get()->num_glyphs, src.get()->num_glyphs);
    for (std::uint32_t g = 0; g < static_cast<std::uint32_t>(src.get()->num_glyphs); ++g) {
        FreeTypeGlyph a = src.glyph(g);
        FreeTypeGlyph b = out.glyph(g);
        if (kept.count(g)) {
            EXPECT_EQ(b, a) << "glyph " << g;
        } else {
            EXPECT_TRUE(b.points.empty()) << "glyph " << g << " should be empty";
            EXPECT_EQ(b.advance, a.advance) << "glyph " << g;
        }
    }
}

TEST(FontSubset, KeepsExactlyTheRequestedGlyphsAndGlyphZero) {
    FreeTypeFace src(fsub_dejavu_sans());
    std::set<std::uint16_t> want{src.gid(U'A'), src.gid(U'g'), src.gid(U'%')};
    // Were one of these characters to share a glyph with another, the set would shrink. Three
    // distinct glyphs without components mean that the expected result is exactly these three and
    // glyph 0.
    ASSERT_EQ(want.size(), 3u);
    for (std::uint16_t g : want) ASSERT_TRUE(src.components(g).empty());

    auto out = sub::subset(fsub_face(fsub_dejavu_sans()), want);
    ASSERT_TRUE(out) << sub::describe(out.error());
    // Glyph 0, the missing-glyph shape, is expected although it was not asked for.
    std::set<std::uint32_t> kept{0};
    kept.insert(want.begin(), want.end());
    fsub_expect_kept(fsub_dejavu_sans(), *out, kept);

    // Only the outline and metric tables travel; maxp and hmtx unchanged.
    auto source_tables = fsub_tables(fsub_dejavu_sans());
    auto tables = fsub_tables(*out);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tables) names.push_back(name);
    // These six are required. The three hinting tables are expected just where the source has
    // them, and the sort below matches the order in which the map gave the names.
    std::vector<std::string> expected{"glyf", "head", "hhea", "hmtx", "loca", "maxp"};
    for (const char* opt : {"cvt ", "fpgm", "prep"})
        if (source_tables.count(opt)) expected.push_back(opt);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tables["maxp"], source_tables["maxp"]);
    EXPECT_EQ(tables["hmtx"], source_tables["hmtx"]);
    // The full hmtx stays in the subset, so the saving has to come from the outlines and the
    // tables left out.
    EXPECT_LT(out->size(), fsub_dejavu_sans().size() / 10);
}

TEST(FontSubset, CompositeGlyphPullsItsComponents) {
    FreeTypeFace src(fsub_dejavu_sans());
    // The first of a few accented capitals that the face builds from parts.
    std::uint16_t accented = 0;
    for (char32_t ch : {U'\u00C1', U'\u00C5', U'\u00C9', U'\u01FA', U'\u1EA0'}) {
        if (!src.components(src.gid(ch)).empty()) {
            accented = src.gid(ch);
            break;
        }
    }
    // Zero means that none of the candidates was a composite. Without this stop the test would go
    // on with glyph 0 and prove nothing about components.
    ASSERT_NE(accented, 0) << "the fixture face has no composite accented capital";

    // The closure, followed independently through FreeType.
    std::set<std::uint32_t> kept{0, accented};
    std::vector<std::uint32_t> todo{accented};
    // The kept set also serves as the record of visited glyphs: an id is queued just when it was
    // newly inserted, so shared or nested components are followed once and the loop ends.
    while (!todo.empty()) {
        std::uint32_t g = todo.back();
        todo.pop_back();
        for (std::uint32_t c : src.components(g))
            if (kept.insert(c).second) todo.push_back(c);
    }
    // Glyph 0, the accented letter and at least two parts, such as a base letter and its accent.
    ASSERT_GE(kept.size(), 4u);

    auto out = sub::subset(fsub_face(fsub_dejavu_sans()), {accented});
    ASSERT_TRUE(out) << sub::describe(out.error());
    fsub_expect_kept(fsub_dejavu_sans(), *out, kept);

    auto tables = fsub_tables(*out);
    std::uint32_t n = fsub_be16(tables["maxp"], 4);
    // The loca table has one entry more than there are glyphs, so that the last glyph has an end
    // as well. At four bytes an entry, 10 glyphs would take 44 bytes.
    EXPECT_EQ(tables["loca"].size(), 4 * (std::size_t{n} + 1)); // long offsets
    // Bytes 50 and 51 of head give the loca format, where 1 means four-byte offsets. A reader
    // would misread loca if this disagreed with its size.
    EXPECT_EQ(fsub_be16(tables["head"], 50), 1);
    // The closing loca entry is the end of glyf, so no bytes are left over after the last glyph.
    EXPECT_EQ(fsub_be32(tables["loca"], 4 * n), tables["glyf"].size());
}

TEST(FontSubset, EmptySetAndIdsBeyondTheFaceKeepOnlyGlyphZero) {
    FreeTypeFace src(fsub_dejavu_sans());
    auto n = static_cast<std::uint32_t>(src.get()->num_glyphs);
    // Valid ids run from 0 to n - 1. With n below 0xFFFF, both n, the first id outside, and
    // 0xFFFF, the largest the type holds, lie beyond the face and are distinct.
    ASSERT_LT(n, 0xFFFFu);
    for (const std::set<std::uint16_t>& want :
         {std::set<std::uint16_t>{},
          std::set<std::uint16_t>{static_cast<std::uint16_t>(n), 0xFFFF}}) {
        auto out = sub::subset(fsub_face(fsub_dejavu_sans()), want);
        ASSERT_TRUE(out);
        fsub_expect_kept(fsub_dejavu_sans(), *out, {0});
    }
}

// The file's words sum to the magic constant and every table record's
// checksum matches its table.
TEST(FontSubset, WrittenFilePassesTheChecksumTest) {
    auto out = sub::subset(fsub_face(fsub_dejavu_sans()), {36, 37, 38});
    ASSERT_TRUE(out);
    // The sum below reads whole four-byte words, so a size that is not a multiple of four would
    // take it past the end.
    ASSERT_EQ(out->size() % 4, 0u);
    std::uint32_t sum = 0;
    // The unsigned sum wraps at 32 bits, which is how sfnt checksums are defined.
    for (std::size_t i = 0; i < out->size(); i += 4) sum += fsub_be32(*out, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu);

    std::size_t n = fsub_be16(*out, 4);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t rec = 12 + 16 * i;
        std::uint32_t t = fsub_be32(*out, rec);
        // Strictly greater, so a tag written twice fails as well as one out of order. The start
        // value of 0 lets the first record pass.
        EXPECT_GT(t, previous) << "table records sorted by tag";
        previous = t;
        Bytes table(out->begin() + fsub_be32(*out, rec + 8),
                    out->begin() + fsub_be32(*out, rec + 8) + fsub_be32(*out, rec + 12));
        // Bytes 8 to 11 of head hold the adjustment that brings the whole file to the constant. It
        // depends on the other checksums, so the checksum of head is taken with these bytes as
        // zero.
        if (fsub_tag_text(t) == "head") table[8] = table[9] = table[10] = table[11] = 0;
        while (table.size() % 4) table.push_back(0);
        std::uint32_t check = 0;
        for (std::size_t k = 0; k < table.size(); k += 4) check += fsub_be32(table, k);
        EXPECT_EQ(fsub_be32(*out, rec + 4), check) << fsub_tag_text(t);
        EXPECT_EQ(fsub_be32(*out, rec + 8) % 4, 0u) << fsub_tag_text(t);
    }
}

TEST(FontSubset, SfntSetsTheAdjustmentOfAHeadHandedInWithAnyValue) {
    // A head table is 54 bytes long. The adjustment is set to 0xFFFFFFFF first, so the sum comes
    // out right only if sfnt replaces what it was given.
    Bytes head(54, 3);
    head[8] = head[9] = head[10] = head[11] = 0xFF;
    // Seven and 54 bytes are both odd sizes for four-byte words, so both tables need padding.
    // "abcd" sorts before "head", which makes head the second record.
    std::vector<sub::Table> list{{sub::tag("abcd"), Bytes(7, 9)}, {sub::tag("head"), head}};
    Bytes file = sub::sfnt(list);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 4) sum += fsub_be32(file, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    head[8] = head[9] = head[10] = head[11] = 0;
    // Padded with zeros from 54 to 56 bytes, as in the file, so that the last word can be read.
    head.resize(56, 0);
    std::uint32_t check = 0;
    for (std::size_t i = 0; i < head.size(); i += 4) check += fsub_be32(head, i);
    // The second record starts at 12 + 16 = 28 and its checksum lies four bytes further, at 32.
    EXPECT_EQ(fsub_be32(file, 12 + 16 + 4), check);
}

TEST(FontSubset, OffsetTableSearchFields) {
    struct Case {
        std::size_t tables;
        std::uint16_t search_range, entry_selector, range_shift;
    };
    // The search range is 16 times the largest power of two not above the table count, the
    // selector is that power's exponent, and the shift is what remains of 16 times the count. Nine
    // tables give 8 * 16 = 128, 3 and 144 - 128 = 16. Exact powers of two leave a shift of 0.
    for (const Case& c : {Case{1, 16, 0, 0}, Case{2, 32, 1, 0}, Case{3, 32, 1, 16},
                          Case{4, 64, 2, 0}, Case{9, 128, 3, 16}, Case{16, 256, 4, 0}}) {
        std::vector<sub::Table> list;
        for (std::size_t i = 0; i < c.tables; ++i)
            list.push_back({static_cast<std::uint32_t>(0x41414141u + i), Bytes(i + 1, 7)});
        Bytes file = sub::sfnt(list);
        EXPECT_EQ(fsub_be32(file, 0), 0x00010000u);
        EXPECT_EQ(fsub_be16(file, 4), c.tables);
        EXPECT_EQ(fsub_be16(file, 6), c.search_range) << c.tables;
        EXPECT_EQ(fsub_be16(file, 8), c.entry_selector) << c.tables;
        EXPECT_EQ(fsub_be16(file, 10), c.range_shift) << c.tables;
        // Data: each table padded to four bytes, offsets following on.
        std::size_t expect_offset = 12 + 16 * c.tables;
        // Table i holds i + 1 bytes, so the lengths cover each remainder by four. A length of 5
        // takes (5 + 3) / 4 * 4 = 8 bytes, while its record still says 5.
        for (std::size_t i = 0; i < c.tables; ++i) {
            EXPECT_EQ(fsub_be32(file, 12 + 16 * i + 8), expect_offset);
            EXPECT_EQ(fsub_be32(file, 12 + 16 * i + 12), i + 1);
            expect_offset += (i + 1 + 3) / 4 * 4;
        }
        // The last table is padded too, so the file ends on a four-byte boundary.
        EXPECT_EQ(file.size(), expect_offset);
    }
}

TEST(FontSubset, LicenceBitsDecideEmbedding) {
    struct Case {
        std::uint16_t fs_type;
        sub::Embedding verdict;
    };
    auto base = fsub_tables(fsub_dejavu_sans());
    // Needed before the write below: asking the map for a missing table would create an empty one,
    // with no byte 8 to overwrite.
    ASSERT_TRUE(base.count("OS/2"));
    // Where several bits are set, the order of the verdicts shows. 0x0102 is Restricted although
    // it also forbids subsetting, and 0x0302, which adds the bitmap bit, is BitmapOnly.
    for (const Case& c :
         {Case{0x0000, sub::Embedding::Allowed}, Case{0x0002, sub::Embedding::Restricted},
          Case{0x0004, sub::Embedding::Allowed}, Case{0x0008, sub::Embedding::Allowed},
          Case{0x0100, sub::Embedding::NoSubsetting}, Case{0x0102, sub::Embedding::Restricted},
          Case{0x0108, sub::Embedding::NoSubsetting}, Case{0x0200, sub::Embedding::BitmapOnly},
          Case{0x0302, sub::Embedding::BitmapOnly}}) {
        auto tables = base;
        // Bytes 8 and 9 of OS/2 hold the embedding licence bits.
        fsub_put16(tables["OS/2"], 8, c.fs_type);
        Face face = fsub_face(fsub_build(tables));
        EXPECT_EQ(sub::embedding(face), c.verdict) << std::hex << c.fs_type;
        auto out = sub::subset(face, {36});
        if (c.verdict == sub::Embedding::Allowed) {
            EXPECT_TRUE(out) << std::hex << c.fs_type;
        } else {
            // A refusal carries the verdict itself, so a caller can tell the reasons apart.
            ASSERT_FALSE(out);
            EXPECT_EQ(out.error(), sub::SubsetError{sub::NotEmbeddable{c.verdict}});
        }
    }
}

// Faces missing or spoiling one table, and bytes that are no font at all.
TEST(FontSubset, MissingOrBrokenTablesGiveTheirError) {
    auto base = fsub_tables(fsub_dejavu_sans());
    // Both lambdas start from a fresh copy of the sound tables, so a case differs from a working
    // font in one table and its error can be put down to that table.
    auto without = [&](const std::string& name) {
        auto t = base;
        t.erase(name);
        return fsub_build(t);
    };
    auto with = [&](const std::string& name, Bytes bytes) {
        auto t = base;
        t[name] = std::move(bytes);
        return fsub_build(t);
    };
    // Half the bytes leave too few offsets for the glyph count in maxp, which counts as a broken
    // table. A face with no loca at all is unreadable instead.
    Bytes short_loca = base["loca"];
    short_loca.resize(short_loca.size() / 2);
    std::map<std::string, Bytes> cff_only{{"CFF ", Bytes(64, 1)},
                                          {"head", base["head"]},
                                          {"maxp", base["maxp"]},
                                          {"hhea", base["hhea"]}};
    // The directory at the front stays whole, but tables in the second half now lie past the end
    // of the file.
    Bytes out_of_range = fsub_dejavu_sans();
    out_of_range.resize(out_of_range.size() / 2);

    struct Case {
        const char* what;
        Bytes font;
        sub::SubsetError error;
    };
    const sub::SubsetError unreadable = sub::NotEmbeddable{sub::Embedding::Unreadable};
    // Two kinds of error are told apart: a face with outlines but a missing or short table names
    // that table, while a face whose outlines or head cannot be found is not embeddable. hhea and
    // hmtx share one name since neither is of use alone. The short head is cut to 53 bytes, one
    // below its full size.
    std::vector<Case> cases{
        {"no hmtx", without("hmtx"), sub::BadTable{"hhea/hmtx"}},
        {"no hhea", without("hhea"), sub::BadTable{"hhea/hmtx"}},
        {"no maxp", without("maxp"), sub::BadTable{"maxp"}},
        {"short maxp", with("maxp", Bytes(5, 0)), sub::BadTable{"maxp"}},
        {"short head", with("head", Bytes(base["head"].begin(), base["head"].begin() + 53)),
         sub::BadTable{"head"}},
        {"short loca", with("loca", short_loca), sub::BadTable{"loca"}},
        {"no glyf (CFF outlines)", fsub_build(cff_only), unreadable},
        {"no loca", without("loca"), unreadable},
        {"no head", without("head"), unreadable},
        {"empty file", Bytes{}, unreadable},
        {"not a font", Bytes(100, 0x55), unreadable},
        {"tables past the end", out_of_range, unreadable},
        {"directory past the end",
         Bytes(fsub_dejavu_sans().begin(), fsub_dejavu_sans().begin() + 40), unreadable},
    };
    for (const Case& c : cases) {
        auto out = sub::subset(fsub_face(c.font), {36, 37});
        ASSERT_FALSE(out) << c.what;
        EXPECT_EQ(out.error(), c.error) << c.what << ": " << sub::describe(out.error());
    }
    // A face with no font bytes behind it gets a verdict like the broken files above.
    EXPECT_EQ(sub::embedding(Face{}), sub::Embedding::Unreadable);
    // A collection face that does not exist.
    EXPECT_EQ(sub::embedding(fsub_face(fsub_dejavu_sans(), 1)), sub::Embedding::Unreadable);
}

TEST(FontSubset, FaceWithoutOs2IsSubset) {
    auto tables = fsub_tables(fsub_dejavu_sans());
    tables.erase("OS/2");
    Bytes font = fsub_build(tables);
    // With no OS/2 table there are no licence bits to forbid anything, so the face counts as
    // allowed.
    EXPECT_EQ(sub::embedding(fsub_face(font)), sub::Embedding::Allowed);
    auto out = sub::subset(fsub_face(font), {36});
    ASSERT_TRUE(out);
    fsub_expect_kept(font, *out, {0, 36});
}

TEST(FontSubset, FaceOfACollection) {
    Bytes sans = fsub_dejavu_sans();
    Bytes serif = test::read_file(test::kDejaVu / "DejaVuSerif.ttf");
    // Both fonts go into one file, and index 1 picks the second. Comparing the result with the
    // serif file alone shows that the outlines came from the chosen face and that the subset opens
    // as a plain font.
    Bytes ttc = test::collection({sans, serif}, 2);
    auto out = sub::subset(fsub_face(ttc, 1), {36});
    ASSERT_TRUE(out);
    fsub_expect_kept(serif, *out, {0, 36});
}

// A tiny hand-made TrueType face: glyph i has the bytes glyphs[i].
Bytes fsub_tiny_font(const std::vector<Bytes>& glyphs) {
    // head, maxp and hhea are borrowed from a real font and patched, so the tests need to make
    // just the tables they are about.
    auto base = fsub_tables(fsub_dejavu_sans());
    std::map<std::string, Bytes> t;
    t["head"] = base["head"];
    fsub_put16(t["head"], 50, 0); // short loca
    Bytes glyf, loca;
    for (const Bytes& g : glyphs) {
        // A short loca entry holds half the offset, so each glyph must start at an even byte,
        // hence the padding after it. A first glyph of 12 bytes makes the second entry 6. A glyph
        // of odd length thereby gains a zero byte.
        fsub_push16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
        glyf.insert(glyf.end(), g.begin(), g.end());
        while (glyf.size() % 2) glyf.push_back(0);
    }
    fsub_push16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
    t["glyf"] = glyf;
    t["loca"] = loca;
    t["maxp"] = base["maxp"];
    // The glyph count in maxp and the metric count at byte 34 of hhea must both match the new
    // glyphs, or loca and hmtx would look too short.
    fsub_put16(t["maxp"], 4, static_cast<std::uint32_t>(glyphs.size()));
    t["hhea"] = base["hhea"];
    fsub_put16(t["hhea"], 34, static_cast<std::uint32_t>(glyphs.size()));
    t["hmtx"] = Bytes(4 * glyphs.size(), 0);
    return fsub_build(t);
}

// A composite glyph record: header, then (flags, glyph id, two byte args)
// for each component.
Bytes fsub_composite(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& parts) {
    // A contour count of -1 marks a composite. The four zero values after it are the bounding box.
    Bytes g{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    for (auto [flags, id] : parts) {
        fsub_push16(g, flags);
        fsub_push16(g, id);
        // Both byte arguments are zero and go in as one 16-bit push, so a component takes six
        // bytes. The flags passed in must not ask for word arguments, which would need two more.
        fsub_push16(g, 0);
    }
    return g;
}

// Which glyph slots of a subset hold data.
std::set<std::uint32_t> fsub_nonempty(const Bytes& subset_bytes) {
    // Reads loca as four-byte offsets, so it fits the output of sub::subset but not the short loca
    // of fsub_tiny_font. A slot is empty when its offset equals the next one.
    auto t = fsub_tables(subset_bytes);
    std::set<std::uint32_t> out;
    std::uint32_t n = fsub_be16(t["maxp"], 4);
    for (std::uint32_t g = 0; g < n; ++g)
        if (fsub_be32(t["loca"], 4 * (g + 1)) > fsub_be32(t["loca"], 4 * g)) out.insert(g);
    return out;
}

TEST(FontSubset, HostileCompositesStayInsideTheirGlyph) {
    // The flag that says another component follows. Its absence ends the list.
    const std::uint16_t more = 0x0020;
    Bytes simple{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // one contour, no points
    struct Case {
        const char* what;
        std::vector<Bytes> glyphs;
        std::set<std::uint16_t> want;
        std::set<std::uint32_t> kept;
    };
    // The record is 10 + 6 + 6 = 22 bytes and is cut to 18. The flags of the second component
    // remain, but its id does not, so glyph 2 is kept and glyph 3 is not.
    Bytes cut = fsub_composite({{more, 2}, {more, 3}});
    cut.resize(cut.size() - 4); // the second component's id lies past the end
    Bytes header_only = fsub_composite({});
    // fsub_tiny_font pads this to two bytes, FF 00. Read as a contour count that is negative, so
    // the glyph looks like a composite whose header is cut short.
    Bytes one_byte{0xFF};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> many;
    // The ids run from 2 to 300 and then return to 2, and even the last entry claims that more
    // follow. The 256 components that are followed have the ids 2 to 257, so glyphs 258 to 300
    // come out empty.
    for (int i = 0; i < 300; ++i) many.push_back({more, static_cast<std::uint16_t>(2 + i % 299)});
    std::vector<Bytes> wide(301, simple);
    wide[1] = fsub_composite(many);
    std::set<std::uint32_t> first_256{0, 1};
    for (std::uint32_t i = 0; i < 256; ++i) first_256.insert(2 + i);

    std::vector<Case> cases{
        {"components that name each other",
         {simple, fsub_composite({{more, 2}}), fsub_composite({{0, 1}})},
         {1},
         {0, 1, 2}},
        {"a component naming itself", {simple, fsub_composite({{0, 1}})}, {1}, {0, 1}},
        {"component ids beyond the face",
         {simple, fsub_composite({{more, 7}, {0, 0xFFFF}})},
         {1},
         {0, 1}},
        {"a component cut off by the glyph's end", {simple, cut, simple, simple}, {1}, {0, 1, 2}},
        {"a composite of only its header", {simple, header_only, simple}, {1}, {0, 1}},
        {"a glyph of one byte", {simple, one_byte}, {1}, {0, 1}},
        {"more than 256 components", wide, {1}, first_256},
    };
    // Odd composites do not make the subset fail: the references that can be read and lie inside
    // the face are followed, and the requested glyph itself is kept.
    for (const Case& c : cases) {
        auto out = sub::subset(fsub_face(fsub_tiny_font(c.glyphs)), c.want);
        ASSERT_TRUE(out) << c.what << ": " << sub::describe(out.error());
        EXPECT_EQ(fsub_nonempty(*out), c.kept) << c.what;
    }
}

TEST(FontSubset, LocaOffsets) {
    // Four two-byte entries, 0, 5, 5 and 60, hold halved offsets and come out doubled. The
    // repeated 10 is an empty glyph.
    Bytes short_loca{0, 0, 0, 5, 0, 5, 0, 60};
    EXPECT_EQ(sub::loca_offsets(short_loca, false, 3, 1000),
              (std::vector<std::uint32_t>{0, 10, 10, 120}));
    // Offsets past the end of glyf are clamped to it.
    EXPECT_EQ(sub::loca_offsets(short_loca, false, 3, 50),
              (std::vector<std::uint32_t>{0, 10, 10, 50}));
    // The last entry is the largest 32-bit value and is clamped to the glyf size, 100.
    Bytes long_loca{0, 0, 0, 0, 0, 0, 0, 12, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(sub::loca_offsets(long_loca, true, 2, 100), (std::vector<std::uint32_t>{0, 12, 100}));
    // Three glyphs need four entries, 16 bytes in the long form, and there are 12. In the next
    // check four glyphs need five short entries, 10 bytes, and there are 8.
    EXPECT_EQ(sub::loca_offsets(long_loca, true, 3, 100), std::nullopt);
    EXPECT_EQ(sub::loca_offsets(short_loca, false, 4, 100), std::nullopt);
    EXPECT_EQ(sub::loca_offsets({}, true, 0, 100), std::nullopt);
    // Even with no glyphs the closing entry is required: four bytes are enough here, while the
    // empty table above is refused.
    Bytes one{0, 0, 0, 0};
    EXPECT_EQ(sub::loca_offsets(one, true, 0, 0), (std::vector<std::uint32_t>{0}));
}

TEST(FontSubset, InfoOfDejaVuSans) {
    FreeTypeFace src(fsub_dejavu_sans());
    // PDF font values are in thousandths of an em, so font units are scaled by 1000 over the units
    // per em. With 2048 units, 1024 would become 500.
    double k = 1000.0 / src.get()->units_per_EM;
    auto info = sub::info(fsub_face(fsub_dejavu_sans()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "DejaVuSans");
    EXPECT_DOUBLE_EQ(info->bbox_min[0], src.get()->bbox.xMin * k);
    EXPECT_DOUBLE_EQ(info->bbox_min[1], src.get()->bbox.yMin * k);
    EXPECT_DOUBLE_EQ(info->bbox_max[0], src.get()->bbox.xMax * k);
    EXPECT_DOUBLE_EQ(info->bbox_max[1], src.get()->bbox.yMax * k);
    EXPECT_DOUBLE_EQ(info->ascent, src.get()->ascender * k);
    EXPECT_DOUBLE_EQ(info->descent, src.get()->descender * k);
    // Descent keeps its sign and lies below the baseline, so it must be negative.
    EXPECT_LT(info->descent, 0.0);
    EXPECT_GT(info->cap_height, 600.0);
    EXPECT_LT(info->cap_height, info->ascent);
    EXPECT_EQ(info->italic_angle, 0.0);

    auto oblique = sub::info(fsub_face(test::read_file(test::kDejaVu / "DejaVuSans-Oblique.ttf")));
    ASSERT_TRUE(oblique);
    EXPECT_EQ(oblique->name, "DejaVuSans-Oblique");
    // The angle is counted counter-clockwise from the vertical, so a face leaning to the right has
    // a negative one.
    EXPECT_LT(oblique->italic_angle, -5.0);

    EXPECT_EQ(sub::info(fsub_face(Bytes(100, 0x55))), std::nullopt);
    EXPECT_EQ(sub::info(Face{}), std::nullopt);
}

TEST(FontSubset, UpperIndexBitsKeepTheDefaultInstance) {
    // Bits above 16 of a face index would name a variation instance; the
    // subset carries the default outlines, so its descriptor values and
    // widths are the default instance's as well.
    Face plain = fsub_face(fsub_dejavu_sans());
    // The low sixteen bits are 0 and pick the same face as plain, while the next bit up is set.
    // Both faces share one font.
    Face instance{plain.font, 0x10000};
    // Checked first, since the next line dereferences the results.
    ASSERT_TRUE(sub::subset(instance, {36}));
    EXPECT_EQ(*sub::subset(instance, {36}), *sub::subset(plain, {36}));
    EXPECT_EQ(sub::info(instance), sub::info(plain));
    EXPECT_GT(sub::advance(instance, 36), 0.0);
    EXPECT_EQ(sub::advance(instance, 36), sub::advance(plain, 36));
}

// A name table with one Windows English PostScript name (UTF-16BE).
Bytes fsub_name_table(const std::u16string& ps_name) {
    Bytes t;
    fsub_push16(t, 0);  // format
    fsub_push16(t, 1);  // count
    // The strings start after the 6-byte header and one 12-byte record, 6 + 12 = 18.
    fsub_push16(t, 18); // string storage offset
    // One record: platform 3, encoding 1, language 0x0409, name id 6 for the PostScript name, the
    // length in bytes, two for each UTF-16 unit, and an offset of 0 into the storage.
    for (std::uint32_t v :
         {3u, 1u, 0x0409u, 6u, static_cast<std::uint32_t>(2 * ps_name.size()), 0u})
        fsub_push16(t, v);
    for (char16_t c : ps_name) fsub_push16(t, c);
    return t;
}

TEST(FontSubset, NameKeepsLettersDigitsAndHyphens) {
    struct Case {
        std::u16string ps_name;
        std::string name;
    };
    // Longer than the limit, so that the cut to 63 characters shows. The other cases drop spaces,
    // dots and accented letters, and a name with nothing left becomes "Font".
    std::u16string long_name(80, u'x');
    for (const Case& c :
         {Case{u"Sans Bold.Italic", "SansBoldItalic"}, Case{u"Mono-2 \u00C9t\u00E9", "Mono-2t"},
          Case{u". .", "Font"}, Case{long_name, std::string(63, 'x')}}) {
        auto tables = fsub_tables(fsub_dejavu_sans());
        tables["name"] = fsub_name_table(c.ps_name);
        auto info = sub::info(fsub_face(fsub_build(tables)));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->name, c.name);
    }
    auto tables = fsub_tables(fsub_dejavu_sans());
    // A face without a name table gets the same fallback as one whose name has no usable
    // character.
    tables.erase("name");
    auto info = sub::info(fsub_face(fsub_build(tables)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Font");
}

TEST(FontSubset, AdvanceInThousandthsOfAnEm) {
    FreeTypeFace src(fsub_dejavu_sans());
    double k = 1000.0 / src.get()->units_per_EM;
    Face face = fsub_face(fsub_dejavu_sans());
    for (char32_t ch : {U'A', U'i', U'W', U' '}) {
        std::uint16_t g = src.gid(ch);
        EXPECT_DOUBLE_EQ(sub::advance(face, g), static_cast<double>(src.glyph(g).advance) * k);
    }
    // The two letters differ in width, so a function that gave one width for all glyphs would fail
    // here.
    EXPECT_GT(sub::advance(face, src.gid(U'W')), sub::advance(face, src.gid(U'i')));
    // An id beyond the face gives 0, not the advance of the last glyph. Bytes that are no font
    // give 0 as well, so a caller cannot tell either from a glyph of zero width.
    EXPECT_EQ(sub::advance(face, 0xFFFF), 0.0);
    EXPECT_EQ(sub::advance(fsub_face(Bytes(100, 0x55)), 36), 0.0);
}

} // namespace
} // namespace zendral_fonts
