/*
 * Feeds dimension style records to the DXF reader and compares the styles that come out with
 * expected values. Most tests build a TABLES section from group lists, read it into a drawing and
 * compare whole styles, so a field that the expected value leaves alone must have kept its
 * default. Styles name text styles, blocks and linetypes by handle, and those records stand behind
 * them in the section, which works only if handles are resolved with the whole section at hand.
 * The last two tests read sample drawings from disk and skip themselves when these are absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../io_test_util.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io {
namespace {

using test::Groups;
using test::join;
using test::read_groups;
using test::section;
using zendral_color::Color;
using zendral_model::DimStyle;
using zendral_model::Drawing;
using zendral_model::Lineweight;

// Puts the 0 group that starts a record in front of the given groups and returns a new list, so
// that records can be joined into a section.
Groups rec(const std::string& type, const Groups& groups) {
    Groups out{{0, type}};
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}

// The records whose handles dimension styles name. They come after the
// dimension styles, as in the files of other programs.
const Groups kNamedRecords = join({
    rec("LTYPE", {{5, "6D9"}, {2, "DASHED"}}),
    rec("STYLE", {{5, "11"}, {2, "Standard"}, {3, "txt"}}),
    rec("STYLE", {{5, "2A"}, {2, "Romans"}, {3, "romans.shx"}}),
    rec("BLOCK_RECORD", {{5, "C80"}, {2, "_ArchTick"}}),
    rec("BLOCK_RECORD", {{5, "C81"}, {2, "_Dot"}}),
});

TEST(DxfReadDimStyles, RecordGroupsExtrasAndHandles) {
    // One style drawn from three places: its own groups, our DIMVARS list and the annotative
    // marker. DIMVARS holds pairs, a 1070 with the group code and a 1040 with its value, so 49
    // then 2.5 sets the fixed extension length, and 41 then 0.3 overrides the 0.2 above.
    const Groups arch{
        {0, "DIMSTYLE"},
        {105, "39A"},
        {100, "AcDbDimStyleTableRecord"},
        {2, "Arch"},
        {70, "0"},
        {41, "0.2"},
        {140, "0.25"},
        {77, "1"},
        {77, "2"}, // a later group of a code wins
        {176, "1"},
        {278, "44"},
        {340, "2a"},
        {342, "C80"},
        {343, "0"},
        {345, "6D9"},
        {371, "13"},
        {271, "300"}, // more decimals than a style holds
        {1001, "ZENDRAL"},
        {1000, "DIMVARS"},
        {1002, "{"},
        {1070, "49"},
        {1040, "2.5"},
        {1070, "41"}, // replaces the record's own group
        {1040, "0.3"},
        {1002, "}"},
        {1001, "AcadAnnotative"},
        {1000, "AnnotativeData"},
        {1002, "{"},
        {1070, "1"},
        {1070, "1"},
        {1002, "}"},
        // Groups after the extended data are no variables.
        {40, "9"},
    };
    const Drawing d = read_groups(section("TABLES", join({arch, kNamedRecords})));

    // Whole styles are compared, so the groups with no line below are tested too: the 300
    // decimals, the null handle in 343 and the late 40 = 9 must all leave the defaults in place.
    DimStyle expected;
    expected.name = "Arch";
    expected.annotative = true;
    expected.arrowSize = 0.3;
    expected.textHeight = 0.25;
    expected.textAbove = 2;
    expected.dimLineColor = Color::Index{1};
    // 278 holds a character code, and 44 is the comma.
    expected.decimalSeparator = ",";
    // The file writes the handle as "2a" and the record as "2A"; they must match regardless of
    // case.
    expected.textStyle = "Romans";
    expected.arrowBlock = "_ArchTick";
    expected.dimLinetype = "DASHED";
    expected.dimLineweight = Lineweight::of_mm100(13);
    expected.fixedExtLength = 2.5;
    // The lookup ignores case as well, while the style keeps the spelling "Arch".
    const DimStyle* got = d.dim_style("arch");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, expected);
    EXPECT_FALSE(d.dropped_records.contains("TABLES"));
}

TEST(DxfReadDimStyles, ReferencesTheFileDoesNotDefineKeepTheDefaults) {
    const Drawing d = read_groups(
        section("TABLES", join({rec("DIMSTYLE", {{2, "Loose"},
                                                 {340, "FFFF"},
                                                 {342, "DEAD"},
                                                 {341, " "},
                                                 {346, "C80"}, // a block, not a linetype
                                                 {176, "70000"},
                                                 {41, "0.5"}}),
                                kNamedRecords})));
    // Only the name and the arrow size get through. FFFF and DEAD match no record, a blank is no
    // handle, C80 exists but is of the wrong kind, and 70000 is no colour index. A bad group costs
    // its own field, not the style.
    DimStyle expected;
    expected.name = "Loose";
    expected.arrowSize = 0.5;
    const DimStyle* got = d.dim_style("Loose");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, expected);
}

TEST(DxfReadDimStyles, SameNameReplacesInPlace) {
    const Drawing d = read_groups(
        section("TABLES", join({
                              rec("DIMSTYLE", {{2, "STANDARD"}, {140, "2.5"}, {340, "11"}}),
                              rec("DIMSTYLE", {{2, "B"}, {41, "1"}}),
                              rec("DIMSTYLE", {{2, "b"}, {42, "2"}}),
                              kNamedRecords,
                          })));
    // A new drawing already has its Standard style, and names match without regard to case.
    // STANDARD therefore takes over the first slot, and B and b share the second.
    ASSERT_EQ(d.dim_styles.size(), 2u);
    DimStyle standard;
    standard.name = "STANDARD";
    standard.textHeight = 2.5;
    EXPECT_EQ(d.dim_styles[0], standard);
    // The second record replaces the first as a whole.
    DimStyle b;
    // The arrow size of 1 from the first record must not survive here, so the expected style sets
    // only the name and the extension offset.
    b.name = "b";
    b.extOffset = 2.0;
    EXPECT_EQ(d.dim_styles[1], b);
}

TEST(DxfReadDimStyles, RecordsWithoutANameAreLeftOut) {
    const Drawing d = read_groups(section(
        "TABLES", join({rec("DIMSTYLE", {{41, "1"}}), rec("DIMSTYLE", {{2, ""}, {41, "1"}})})));
    // The one style left is the built-in default. Nameless records add nothing and are not counted
    // as dropped either.
    ASSERT_EQ(d.dim_styles.size(), 1u);
    EXPECT_EQ(d.dim_styles[0], DimStyle{});
    EXPECT_TRUE(d.dropped_records.empty());
}

// The sample drawings define six dimension styles; from the 2000 release on
// their references are handles.
TEST(DxfReadDimStyles, CorpusSamples) {
    const std::filesystem::path dir = test::corpus_dir();
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no sample corpus at " << dir;
    int seen = 0;
    for (const char* release : {"AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
        for (const char* form : {"ascii", "binary"}) {
            const std::string name = std::string("sample_") + release + "_" + form + ".dxf";
            // A partial corpus is fine: missing files are passed over, and seen tells at the end
            // whether there was anything to check.
            if (!std::filesystem::exists(dir / name)) continue;
            ++seen;
            const auto r = test::read_file(dir / name);
            ASSERT_TRUE(r) << name;
            const Drawing& d = *r;
            std::vector<std::string> names;
            for (const auto& s : d.dim_styles) names.push_back(s.name);
            EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Annotative", "ISO-25",
                                                       "custom_dim_style", "Beschriftung",
                                                       "custom_style_ltypes"}))
                << name;
            // The comparison above does not stop the test, so a wrong count has to be caught
            // before the fixed indexes below.
            if (names.size() != 6) continue;

            EXPECT_EQ(d.dim_styles[0], DimStyle{}) << name;
            EXPECT_TRUE(d.dim_styles[1].annotative) << name;
            EXPECT_EQ(d.dim_styles[1].scale, 0.0) << name;

            const DimStyle& iso = d.dim_styles[2];
            EXPECT_FALSE(iso.annotative) << name;
            EXPECT_EQ(iso.arrowSize, 2.5) << name;
            EXPECT_EQ(iso.textHeight, 2.5) << name;
            EXPECT_EQ(iso.decimals, 2) << name;
            EXPECT_EQ(iso.textAbove, 1) << name;
            EXPECT_EQ(iso.zeroSuppression, 8) << name;
            EXPECT_EQ(iso.decimalSeparator, ",") << name;
            EXPECT_TRUE(iso.forceLineInside) << name;
            EXPECT_EQ(iso.textStyle, "Standard") << name;

            const DimStyle& custom = d.dim_styles[3];
            EXPECT_EQ(custom.dimLineColor, Color(Color::Index{86})) << name;
            EXPECT_EQ(custom.extLineColor, Color(Color::Index{183})) << name;
            EXPECT_EQ(custom.textColor, Color(Color::Index{151})) << name;

            EXPECT_TRUE(d.dim_styles[4].annotative) << name;

            const DimStyle& ltypes = d.dim_styles[5];
            EXPECT_EQ(ltypes.arrowBlock, "_BoxBlank") << name;
            EXPECT_EQ(ltypes.dimLineweight, Lineweight::of_mm100(15)) << name;
            EXPECT_EQ(ltypes.dimLineColor, Color(Color::Index{4})) << name;
            // Before 2007 the linetypes live in another program's extended
            // data, which is not read.
            if (std::string(release) >= "AC1021") {
                // The release codes have the same length and prefix, so comparing them as text
                // puts them in release order.
                EXPECT_EQ(ltypes.dimLinetype, "BATTING") << name;
                EXPECT_FALSE(ltypes.extLinetype1.empty()) << name;
                EXPECT_FALSE(ltypes.extLinetype2.empty()) << name;
            }
            EXPECT_FALSE(d.dropped_records.contains("TABLES")) << name;
        }
    }
    // Without this a folder with no matching samples would look like a pass.
    if (seen == 0) GTEST_SKIP() << "no sample_*.dxf in " << dir;
}

// A release 12 file has no handles in its records: the first style
// replaces the built-in one under its upper-case name.
TEST(DxfReadDimStyles, CorpusSampleOfRelease12) {
    const std::filesystem::path path = test::corpus_dir() / "sample_AC1009_ascii.dxf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto r = dxf_read::read(test::file_bytes(path));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->dim_styles.size(), 6u);
    EXPECT_EQ(r->dim_styles[0].name, "STANDARD");
    EXPECT_EQ(r->dim_styles[0].arrowSize, 0.18);
    EXPECT_EQ(r->dim_styles[2].name, "ISO-25");
    EXPECT_EQ(r->dim_styles[2].arrowSize, 2.5);
}

} // namespace
} // namespace zendral_io
