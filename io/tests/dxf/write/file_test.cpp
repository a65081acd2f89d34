/*
 * Tests how a whole file's group list is finished and written. count_classes and mark_xrefs change
 * a list in place, so their tests build short lists by hand and compare the entire list
 * afterwards, which also shows that nothing else was touched. save_release picks the release from
 * the header. The remaining tests run tags_for on a drawing and check rules that hold across
 * sections, such as unique handles, the seed and the section order. dwg_bridge is checked as the
 * text form of such a list, with one release declared and another followed by the records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "../../io_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/header.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "test_data_dir.hpp"

namespace zendral_io {
namespace {

using test::cat;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_dxf::Tag;
using zendral_dxf::Version;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using Tags = std::vector<Tag>;

// A CLASS record with no count yet: a 90 group and no 91.
Tags klass(std::string record) {
    // Group 90 is at index 4 and the record has 7 groups, so a count inserted after 90 lands at
    // index 5 and makes 8. Tests below rely on these numbers.
    return {S(0, "CLASS"),     S(1, std::move(record)),
            S(2, "AcDbThing"), S(3, "ObjectDBX Classes"),
            I(90, 0),          I(280, 0),
            I(281, 0)};
}

TEST(DxfWriteClassCounts, EachClassCountsTheRecordsOfItsName) {
    // Three scales in different case and one widget. Only code 0 groups name records, so the class
    // name in group 1 of a CLASS is not counted.
    const Tags records{S(0, "SECTION"), S(2, "OBJECTS"),   S(0, "SCALE"),  S(0, "scale"),
                       S(0, "Scale"),   S(0, "ZZ_WIDGET"), S(0, "ENDSEC"), S(0, "EOF")};
    // The count goes into the first 91 if there is one, else into a new 91 right behind 90. In the
    // fourth case the 91 stands before 90 and holds a text; it gives way to the integer 3 where it
    // stands, and the second 91 is left alone.
    const struct {
        Tags klass;
        Tags expected;
        const char* why;
    } cases[] = {
        {klass("SCALE"),
         {S(0, "CLASS"), S(1, "SCALE"), S(2, "AcDbThing"), S(3, "ObjectDBX Classes"), I(90, 0),
          I(91, 3), I(280, 0), I(281, 0)},
         "record types in any case count; 91 follows 90"},
        {klass("zz_widget"),
         {S(0, "CLASS"), S(1, "zz_widget"), S(2, "AcDbThing"), S(3, "ObjectDBX Classes"), I(90, 0),
          I(91, 1), I(280, 0), I(281, 0)},
         "a lower-case class name, a record put back among the others"},
        {klass("HELIX"),
         {S(0, "CLASS"), S(1, "HELIX"), S(2, "AcDbThing"), S(3, "ObjectDBX Classes"), I(90, 0),
          I(91, 0), I(280, 0), I(281, 0)},
         "no record of the class"},
        {{S(0, "CLASS"), S(1, "SCALE"), S(91, "x"), S(90, "1"), S(91, "9")},
         {S(0, "CLASS"), S(1, "SCALE"), I(91, 3), S(90, "1"), S(91, "9")},
         "the first 91 is replaced, nothing inserted"},
        {{S(0, "CLASS"), S(1, "SCALE"), S(2, "AcDbScale")},
         {S(0, "CLASS"), S(1, "SCALE"), S(2, "AcDbScale")},
         "neither 90 nor 91: left without a count"},
        {{S(0, "CLASS"), S(2, "AcDbThing"), I(90, 0)},
         {S(0, "CLASS"), S(2, "AcDbThing"), I(90, 0), I(91, 0)},
         "no name: counts nothing"},
    };
    for (const auto& c : cases) {
        Tags tags = cat({{S(0, "SECTION"), S(2, "CLASSES")}, c.klass, {S(0, "ENDSEC")}, records});
        dxf_write::count_classes(tags);
        EXPECT_EQ(tags,
                  cat({{S(0, "SECTION"), S(2, "CLASSES")}, c.expected, {S(0, "ENDSEC")}, records}))
            << c.why;
    }
}

// Each insertion moves the classes behind it by one group, so positions taken before the first
// insertion no longer fit. Each class still has to get its own count: 1, 2 and 1.
TEST(DxfWriteClassCounts, ConsecutiveClassesEachGetTheirOwnCount) {
    Tags tags = cat({klass("SCALE"),
                     klass("LINE"),
                     klass("SCALE"),
                     {S(0, "LINE"), S(0, "LINE"), S(0, "SCALE")}});
    dxf_write::count_classes(tags);
    std::vector<std::int64_t> counts;
    for (const Tag& t : tags)
        if (t.code == 91) counts.push_back(t.value.as_i64());
    EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 2, 1}));
    EXPECT_EQ(tags.size(), 3 * 8 + 3u);
}

// CLASS records wherever they are in the list, mixed with the records they
// count: those holding a 91 group have it replaced in place, the others get one
// after their 90, and every count is of the whole list.
TEST(DxfWriteClassCounts, ClassesAnywhereInTheListAreCounted) {
    const Tags counted{S(0, "CLASS"), S(1, "LINE"), I(90, 0), I(91, 0), I(280, 0)};
    // As records, LINE occurs 2 times and SCALE 3 times, some before and some after the classes
    // that count them. Classes with a 91 keep their length and those without grow by one, so the
    // shift differs from class to class.
    Tags tags = cat({klass("SCALE"),
                     {S(0, "LINE")},
                     counted,
                     {S(0, "SCALE"), S(0, "LINE")},
                     klass("LINE"),
                     {S(0, "SCALE"), S(0, "SCALE")},
                     counted});
    dxf_write::count_classes(tags);
    const Tags expected_counted{S(0, "CLASS"), S(1, "LINE"), I(90, 0), I(91, 2), I(280, 0)};
    Tags scale = klass("SCALE");
    scale.insert(scale.begin() + 5, I(91, 3));
    Tags line = klass("LINE");
    line.insert(line.begin() + 5, I(91, 2));
    EXPECT_EQ(tags, cat({scale,
                         {S(0, "LINE")},
                         expected_counted,
                         {S(0, "SCALE"), S(0, "LINE")},
                         line,
                         {S(0, "SCALE"), S(0, "SCALE")},
                         expected_counted}));
}

// Records written as the bytes are made stand in the list as one code-0
// marker with an integer value: it counts as no record, and the records it
// stands for come in by type.
TEST(DxfWriteClassCounts, RecordsOutsideTheListCountByType) {
    // LINE has 1 record in the list and 4 outside, 5 in all; MTEXT has 1 and 2, which make 3. The
    // key "line" is in lower case and still meets the class LINE. SOLID has none on either side
    // and gets 0.
    Tags tags = cat({klass("LINE"), klass("MTEXT"), klass("SOLID"),
                     {S(0, "LINE"), I(0, 0), S(0, "MTEXT")}});
    dxf_write::count_classes(tags, {{"line", 4}, {"MTEXT", 2}});
    std::vector<std::int64_t> counts;
    for (const Tag& t : tags)
        if (t.code == 91) counts.push_back(t.value.as_i64());
    EXPECT_EQ(counts, (std::vector<std::int64_t>{5, 3, 0}));
    EXPECT_EQ(tags.size(), 3 * 8 + 3u);
    // The marker must still be in its place: three classes of 8 groups, then one LINE, then the
    // marker.
    EXPECT_EQ(tags[3 * 8 + 1], I(0, 0));
}

// A written BLOCK record of the given name and flags.
Tags block_record(std::string name, std::int64_t flags) {
    return {S(0, "BLOCK"), S(5, "30"),
            S(330, "1F"),  S(100, "AcDbEntity"),
            S(8, "0"),     S(100, "AcDbBlockBegin"),
            S(2, name),    I(70, flags),
            R(10, 0),      R(20, 0),
            R(30, 0),      S(3, name),
            S(1, "")};
}

// The record with its last group, the path, set.
Tags with_path(Tags record, std::string path) {
    record.back() = S(1, std::move(path));
    return record;
}

// Drops the blocks a bare drawing comes with, so only those given can match a name. Each is stored
// under its name as spelled.
Drawing with_blocks(std::initializer_list<Block> blocks) {
    Drawing d = Drawing::bare();
    d.blocks.clear();
    for (const Block& b : blocks) d.blocks[b.name] = std::make_shared<Block>(b);
    return d;
}

Block xref(std::string name, std::string path, bool overlay) {
    Block b = Block::make(std::move(name));
    b.path = std::move(path);
    b.overlay = overlay;
    return b;
}

TEST(DxfWriteXrefs, ExternalReferenceBlocksGetTheirPathAndFlags) {
    const Drawing d = with_blocks({xref("site", "plans/site.dxf", false),
                                   xref("Grid", "grid.dxf", true), Block::make("DOOR")});
    // Flags are added as bits: 4 for an external reference and 12 for an overlay, which is 4 + 8.
    // So 1 becomes 13 for Grid, and 1 becomes 5 in the last case. That case also shows where
    // marking begins: groups 1 and 70 ahead of the name are kept, those behind it are changed, and
    // the later 2 group DOOR does not end it.
    const struct {
        Tags before;
        Tags after;
        const char* why;
    } cases[] = {
        {block_record("SITE", 0), with_path(block_record("SITE", 4), "plans/site.dxf"),
         "a lower-case block name matches its upper-case record"},
        {block_record("grid", 1), with_path(block_record("grid", 13), "grid.dxf"),
         "an overlay adds 12 and keeps the other bits"},
        {block_record("DOOR", 0), block_record("DOOR", 0), "an ordinary block"},
        {{S(0, "BLOCK_RECORD"), S(2, "SITE"), I(70, 0), S(1, "")},
         {S(0, "BLOCK_RECORD"), S(2, "SITE"), I(70, 0), S(1, "")},
         "only BLOCK records"},
        {{S(0, "BLOCK"), S(1, "x"), I(70, 2), S(2, "SITE"), S(1, ""), S(2, "DOOR"), I(70, 1)},
         {S(0, "BLOCK"), S(1, "x"), I(70, 2), S(2, "SITE"), S(1, "plans/site.dxf"), S(2, "DOOR"),
          I(70, 5)},
         "from the matching 2 group on; later 2 groups are ignored"},
    };
    for (const auto& c : cases) {
        Tags tags = cat({{S(0, "SECTION"), S(2, "BLOCKS")}, c.before, {S(0, "ENDSEC")}});
        dxf_write::mark_xrefs(tags, d);
        EXPECT_EQ(tags, cat({{S(0, "SECTION"), S(2, "BLOCKS")}, c.after, {S(0, "ENDSEC")}}))
            << c.why;
    }

    // Without external references nothing is touched.
    Tags tags = block_record("SITE", 0);
    dxf_write::mark_xrefs(tags, with_blocks({Block::make("SITE")}));
    EXPECT_EQ(tags, block_record("SITE", 0));
}

TEST(DxfWriteSaveRelease, TheReleaseTheHeaderNames) {
    // The text is trimmed and read without regard to case, so " ac1027 " is 2013. AC1009, older
    // than 2000, is raised to 2000. A missing value, an unknown text such as "R14" or a value that
    // is no text gives 2018.
    const struct {
        std::optional<HVal> acadver;
        Version expected;
    } cases[] = {
        {std::nullopt, Version::R2018},
        {HVal{HVal::Str{"AC1018"}}, Version::R2004},
        {HVal{HVal::Str{" ac1027 "}}, Version::R2013},
        {HVal{HVal::Str{"AC1009"}}, Version::R2000},
        {HVal{HVal::Str{"R14"}}, Version::R2018},
        {HVal{HVal::Int{1018}}, Version::R2018},
    };
    for (const auto& c : cases) {
        Drawing d = Drawing::bare();
        if (c.acadver) d.header.set("ACADVER", *c.acadver);
        EXPECT_EQ(dxf_write::save_release(d), c.expected);
    }
}

// --- Whole runs (need every section writer) ---

// Records as (type, handle) where the record carries a 5 or 105 group; the
// HEADER section's seed value is no record's handle.
std::vector<std::pair<std::string, std::string>> handled_records(const Tags& tags) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // $HANDSEED is a group 5 in the HEADER section, and no code 0 group stands between it and
        // SECTION. Without this skip it would be taken for the section's handle.
        if (tags[i].code != 0 || tags[i].str() == "SECTION") continue;
        // Looks no further than the next code 0 group and takes the first handle found. Group 105
        // is the form DIMSTYLE records use.
        for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 0; ++k) {
            if (tags[k].code == 5 || tags[k].code == 105) {
                out.emplace_back(tags[i].str(), tags[k].str());
                break;
            }
        }
    }
    return out;
}

std::string seed_of(const Tags& tags) {
    // The value is the group after the variable's name, so the search starts at 1 to have a group
    // before it. Without the variable the result is empty.
    for (std::size_t i = 1; i < tags.size(); ++i)
        if (tags[i - 1].code == 9 && tags[i - 1].str() == "$HANDSEED") return tags[i].str();
    return {};
}

// Splits at LF and drops one CR before it, so both line endings give the same lines. A final line
// break adds no empty line.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

TEST(DxfWriteFile, EmptyDrawingMatchesTheGoldenFile) {
    const Tags tags = dxf_write::tags_for(Drawing::bare(), Version::R2018, Version::R2018);
    const std::string actual = zendral_dxf::write_ascii_as(tags, true);
    const std::filesystem::path golden = zendral_test::data_dir() / "empty_2018.dxf";
    const std::string expected = test::file_bytes(golden);
    if (actual == expected) return;

    // Left beside the golden file for inspection.
    std::ofstream(golden.string() + ".actual", std::ios::binary) << actual;
    ASSERT_FALSE(expected.empty()) << "missing " << golden;
    const auto a = text_lines(actual);
    const auto e = text_lines(expected);
    for (std::size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
        ASSERT_EQ(a[i], e[i]) << "first difference at line " << i + 1;
    }
    ASSERT_EQ(a.size(), e.size()) << "one file is a prefix of the other";
}

TEST(DxfWriteFile, HandlesAreUniqueAndTheSeedFollowsTheLast) {
    const struct {
        // The counter comes from the drawing and the run starts 0x1000 above it: 256 is 0x100 and
        // gives 1100, 0x2000 gives 3000.
        std::uint64_t counter;
        const char* model_space;
    } cases[] = {{256, "1100"}, {0x2000, "3000"}};
    for (const auto& c : cases) {
        Drawing d = Drawing::bare();
        d.next_handle = c.counter;
        const Tags tags = dxf_write::tags_for(d, Version::R2018, Version::R2018);
        const auto records = handled_records(tags);

        std::set<std::string> seen;
        std::uint64_t top = 0;
        for (const auto& [type, handle] : records) {
            EXPECT_TRUE(seen.insert(handle).second) << type << " " << handle << " twice";
            // Compared as numbers, since hex texts of different length do not sort by value.
            top = std::max(
                top, zendral_model::Handle::parse_hex(handle).value_or(zendral_model::Handle{}).value);
        }
        // The seed is the next free handle, one above the highest in use, so handles given out
        // from it later cannot collide.
        EXPECT_EQ(seed_of(tags), zendral_model::Handle{top + 1}.hex());

        // The first handle of the run is the model space's block record.
        const auto ms =
            std::find(records.begin(), records.end(),
                      std::pair<std::string, std::string>{"BLOCK_RECORD", c.model_space});
        EXPECT_NE(ms, records.end()) << c.counter;
    }
}

TEST(DxfWriteFile, SectionsComeInFileOrderAndTheListEndsWithEof) {
    const Tags tags = dxf_write::tags_for(Drawing::bare(), Version::R2013, Version::R2013);
    std::vector<std::string> sections;
    for (std::size_t i = 0; i + 1 < tags.size(); ++i)
        if (tags[i].code == 0 && tags[i].str() == "SECTION") sections.push_back(tags[i + 1].str());
    EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS",
                                                  "ENTITIES", "OBJECTS"}));
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[tags.size() - 2], S(0, "ENDSEC"));
    EXPECT_EQ(tags.back(), S(0, "EOF"));
    // Every class gets its count.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == 0 && tags[i].str() == "CLASS") {
            bool counted = false;
            for (std::size_t k = i + 1; k < tags.size() && tags[k].code != 0; ++k)
                counted = counted || tags[k].code == 91;
            EXPECT_TRUE(counted) << "class at " << i;
        }
    }
}

TEST(DxfWriteFile, ExternalReferenceBlockIsMarkedInTheFile) {
    Drawing d = Drawing::bare();
    Block b = xref("Site", "site.dxf", true);
    d.blocks[b.name] = std::make_shared<Block>(b);
    const Tags tags = dxf_write::tags_for(d, Version::R2018, Version::R2018);
    bool found = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 0 || tags[i].str() != "BLOCK") continue;
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        // The search ends with the record, so the name of the next record cannot be taken for this
        // one's.
        const auto name = std::find_if(tags.begin() + static_cast<std::ptrdiff_t>(i),
                                       tags.begin() + static_cast<std::ptrdiff_t>(end),
                                       [](const Tag& t) { return t.code == 2; });
        if (name->str() != "Site") continue;
        found = true;
        for (std::size_t k = i + 1; k < end; ++k) {
            if (tags[k].code == 70) {
                EXPECT_EQ(tags[k], I(70, 12));
            }
            if (tags[k].code == 1) {
                EXPECT_EQ(tags[k], S(1, "site.dxf"));
            }
        }
    }
    // The checks above run only if the block is met, so this fails when it is not written at all.
    EXPECT_TRUE(found);
}

TEST(DxfWriteFile, DwgBridgeDeclaresRelease2000AndEscapesText) {
    Drawing d = Drawing::bare();
    // The layer name holds a letter outside ASCII, which must appear in the text only in its
    // escaped form, \U+00E4.
    d.ensure_layer("Wände");
    const std::string text = dxf_write::dwg_bridge(d, Version::R2013);
    EXPECT_NE(text.find("$ACADVER\r\n  1\r\nAC1015\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Wände"), std::string::npos);
    EXPECT_NE(text.find("W\\U+00E4nde"), std::string::npos);
    // The records themselves follow the target release.
    const Tags tags = dxf_write::tags_for(d, Version::R2000, Version::R2013);
    // In tags_for the second argument is the release the file declares, the third the one its
    // records follow. Writing with false gives the escaped text, so the bridge equals these two
    // steps put together.
    EXPECT_EQ(zendral_dxf::write_ascii_as(tags, false), text);
}

} // namespace
} // namespace zendral_io
