// The OBJECTS section scan: what it collects of each object type, and the
// annotation scales, layouts and xrecord texts it reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/read/objects.hpp"
#include "../../io_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_dxf/tokenizer.hpp"

namespace zendral_io {
namespace {

using dxf_read::LayoutRecord;
using dxf_read::Objects;
using test::dxf_text;
using test::Groups;
using test::join;
using test::section;
using zendral_model::Handle;
using zendral_model::PageSetup;
using zendral_dxf::Tag;

// The groups of an OBJECTS section body, typed as a file gives them.
std::vector<Tag> section_tags(const Groups& body) {
    // The body is wrapped in a complete little file with one OBJECTS section and an EOF, so the
    // section at index 0 is the body under test. Values pass through the real tokenizer and get
    // their types from it, not from the test.
    const auto text = dxf_text(join({section("OBJECTS", body), {{0, "EOF"}}}));
    auto tags = zendral_dxf::parse_with_limit(text, 10'000'000);
    EXPECT_TRUE(tags);
    return zendral_dxf::sections(*tags).at(0).tags;
}

// The two outputs of one objects_section call. Layouts are collected in a list of their own beside
// Objects, so tests look for them in `layouts`, while paper views read from layout records end up
// in `objects`.
struct Scan {
    Objects objects;
    std::vector<LayoutRecord> layouts;
};

// Both outputs start empty for each call, so whatever a test finds came from its own body and
// nothing carries over between tests.
Scan scan(const Groups& body) {
    Scan s;
    dxf_read::objects_section(section_tags(body), s.objects, s.layouts);
    return s;
}

// The groups of one record (without its code-0 group).
std::vector<Tag> record_tags(const Groups& groups) {
    // A placeholder code-0 group opens the record, because records are split at code 0. Its name
    // does not show in the result. Since these tags take the same route through the tokenizer as
    // those of scan, the two can be compared with ==.
    Groups body{{0, "RECORD"}};
    body.insert(body.end(), groups.begin(), groups.end());
    return zendral_dxf::records(section_tags(body)).at(0).tags;
}

TEST(DxfObjectsDictionary, EntriesNameTheObjectsTheyPointTo) {
    // A dictionary gives a name (3) and then the handle it belongs to (350 or 360). "B" replaces
    // the pending "A" and is used up by 1F, so handle 20 finds no name. The second dictionary
    // points to 1f again, and its "Renamed" replaces "B". Type names are matched exactly: the
    // entries of ACDBDICTIONARYWDFLT, "dictionary" and "Dictionary" are not collected.
    const Scan s = scan({{0, "DICTIONARY"}, {5, "C"},          {3, "A"},
                         {3, "B"},          {350, "1F"},       {350, "20"}, // no name pending
                         {3, "Spaced"},     {350, " 2a "},     {3, " Kept as written "},
                         {360, "2b"},       {0, "DICTIONARY"}, {5, "D"},
                         {3, "Renamed"},    {350, "1f"},       {0, "ACDBDICTIONARYWDFLT"},
                         {3, "Defaulted"},  {350, "30"},       {0, "dictionary"},
                         {3, "LowerCase"},  {350, "31"},       {0, "Dictionary"},
                         {3, "MixedCase"},  {350, "32"}});
    // Handles 20, 30, 31 and 32 must leave no entry, which the lookups below would not reveal.
    EXPECT_EQ(s.objects.entry_names.size(), 3u);
    for (const auto& [handle, name] :
         {std::pair{"1F", "Renamed"}, {"2A", "Spaced"}, {"2B", " Kept as written "}}) {
        // Entries are keyed by handle, trimmed and in upper case, so " 2a " is found as "2A". The
        // name keeps its spaces. The ASSERT has to come before the next line, which dereferences
        // the result.
        ASSERT_NE(s.objects.entry_names.find(handle), nullptr) << handle;
        EXPECT_EQ(*s.objects.entry_names.find(handle), name) << handle;
    }
}

TEST(DxfObjectsScales, ReadScaleTakesNameAndUnits) {
    struct Case {
        const char* what;
        Groups groups;
        std::optional<zendral_model::AnnoScale> want;
    };
    // The longest name accepted is 255 bytes; the case with one more "n" shows that a longer one
    // refuses the scale instead of being cut.
    const std::string name255(255, 'n');
    // A scale needs a name that is not blank after trimming and two positive units. The first
    // group of each code counts, so the later "x" and "9" change nothing. In the last case both
    // units are valid doubles, but 1e300 / 1e-300 would be 1e600, far beyond the largest double of
    // about 1.8e308.
    const Case cases[] = {
        {"complete", {{300, " 1:50 "}, {140, "1"}, {141, "50"}}, {{"1:50", 1.0, 50.0}}},
        {"first groups",
         {{300, "1:2"}, {140, "1"}, {141, "2"}, {300, "x"}, {141, "9"}},
         {{"1:2", 1, 2}}},
        {"255 bytes", {{300, name255}, {140, "2"}, {141, "1"}}, {{name255, 2, 1}}},
        {"256 bytes", {{300, name255 + "n"}, {140, "2"}, {141, "1"}}, std::nullopt},
        {"blank name", {{300, "  "}, {140, "1"}, {141, "1"}}, std::nullopt},
        {"no name", {{140, "1"}, {141, "1"}}, std::nullopt},
        {"no paper units", {{300, "1:1"}, {141, "1"}}, std::nullopt},
        {"no drawing units", {{300, "1:1"}, {140, "1"}}, std::nullopt},
        {"zero units", {{300, "1:0"}, {140, "1"}, {141, "0"}}, std::nullopt},
        {"negative units", {{300, "-1:1"}, {140, "-1"}, {141, "1"}}, std::nullopt},
        {"unreadable units", {{300, "x:1"}, {140, "x"}, {141, "1"}}, std::nullopt},
        {"quotient overflows", {{300, "huge"}, {140, "1e-300"}, {141, "1e300"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // read_scale is called directly, so a refused record shows as nullopt. Through scan it
        // would only be an absent list entry.
        EXPECT_EQ(dxf_ext::read_scale(record_tags(c.groups)), c.want);
    }
}

TEST(DxfObjectsScales, NamesRepeatedInAnotherCaseAreDropped) {
    // Of the five records two remain. "1:TEN" equals "1:Ten" but for case, so the first one stays
    // and the units 1 and 99 are lost. "bad" has zero paper units, and the record typed "scale" in
    // lower case is not scanned.
    const Scan s = scan({{0, "SCALE"},   {300, "1:Ten"}, {140, "1"},   {141, "10"},  {0, "SCALE"},
                         {300, "1:TEN"}, {140, "1"},     {141, "99"},  {0, "SCALE"}, {300, "bad"},
                         {140, "0"},     {141, "1"},     {0, "scale"}, {300, "1:2"}, {140, "1"},
                         {141, "2"},     {0, "SCALE"},   {300, "2:1"}, {140, "2"},   {141, "1"}});
    // Vector equality also checks the order: scales stay in the order of the file.
    const std::vector<zendral_model::AnnoScale> want{{"1:Ten", 1, 10}, {"2:1", 2, 1}};
    EXPECT_EQ(s.objects.scales, want);
}

TEST(DxfObjectsScales, AtMostAThousandScales) {
    Groups body;
    // The names are all different, so the rule against repeated names drops nothing and only the
    // limit can.
    for (int i = 1; i <= 1001; ++i) {
        body.insert(
            body.end(),
            {{0, "SCALE"}, {300, "1:" + std::to_string(i)}, {140, "1"}, {141, std::to_string(i)}});
    }
    const Scan s = scan(body);
    ASSERT_EQ(s.objects.scales.size(), 1000u);
    // The last entry being 1:1000 shows that the first thousand are kept and the 1001st is
    // ignored.
    EXPECT_EQ(s.objects.scales.back().name, "1:1000");
}

// Groups, styles, associations, xrecords and image definitions are kept
// whole under their handle for the steps after the section walk.
TEST(DxfObjectsKept, RecordsKeptWholeUnderTheirHandles) {
    const Scan s = scan({{0, "GROUP"},    {5, " 4a "},         {300, "Doors"},   {0, "TABLESTYLE"},
                         {5, "4b"},       {0, "MLEADERSTYLE"}, {44, "0.5"},      {0, "DIMASSOC"},
                         {5, "4D"},       {330, "4E"},         {0, "XRECORD"},   {5, "5a"},
                         {1, "first"},    {0, "XRECORD"},      {5, "5A"},        {1, "second"},
                         {0, "IMAGEDEF"}, {5, "60"},           {1, "image.png"}, {0, "Group"},
                         {5, "61"}});
    // The record typed "Group" at the end of the body is not counted, as type names are matched
    // with their case.
    ASSERT_EQ(s.objects.groups.size(), 1u);
    EXPECT_EQ(s.objects.groups[0].handle, "4A");
    // Only the `handle` field is trimmed and put in upper case. The tags stay as the tokenizer
    // gave them, with the handle group still among them.
    EXPECT_EQ(s.objects.groups[0].tags, record_tags({{5, " 4a "}, {300, "Doors"}}));
    ASSERT_EQ(s.objects.table_styles.size(), 1u);
    EXPECT_EQ(s.objects.table_styles[0].handle, "4B");
    // A record without a handle keeps the empty handle.
    ASSERT_EQ(s.objects.mleader_styles.size(), 1u);
    EXPECT_EQ(s.objects.mleader_styles[0].handle, "");
    EXPECT_EQ(s.objects.mleader_styles[0].tags, record_tags({{44, "0.5"}}));
    ASSERT_EQ(s.objects.dim_assocs.size(), 1u);
    // Associations are kept as bare tag lists with no handle field beside them, so their handle
    // has to be read from group 5 of the tags.
    EXPECT_EQ(s.objects.dim_assocs[0], record_tags({{5, "4D"}, {330, "4E"}}));
    // The later xrecord of a handle replaces the earlier one.
    ASSERT_EQ(s.objects.xrecords.size(), 1u);
    // "5a" and "5A" become the same key, which is why two records leave one entry.
    EXPECT_EQ(s.objects.xrecords.at("5A"), record_tags({{5, "5A"}, {1, "second"}}));
    ASSERT_EQ(s.objects.image_defs.size(), 1u);
    EXPECT_EQ(s.objects.image_defs[0].handle, "60");
    EXPECT_EQ(s.objects.image_defs[0].tags, record_tags({{5, "60"}, {1, "image.png"}}));
}

TEST(DxfObjectsXrecordText, TextOfTheXrecordADictionaryNames) {
    // The lookup goes from the name to a handle in the dictionary entries, and from that handle to
    // a kept xrecord. The text joins groups 1 and 3 in file order, skipping the 2 between them:
    // "ab" and "cd" give "abcd".
    const Scan s =
        scan({{0, "DICTIONARY"}, {3, "PAYLOAD"}, {350, "a1"},        {3, "EMPTY"}, {350, "A2"},
              {3, "MISSING"},    {350, "A3"},    {3, "NOT_XRECORD"}, {350, "A4"},  {0, "XRECORD"},
              {5, "A1"},         {1, "ab"},      {2, "x"},           {3, "cd"},    {0, "XRECORD"},
              {5, "A2"},         {70, "1"},      {0, "GROUP"},       {5, "A4"},    {1, "no"}});
    EXPECT_EQ(dxf_read::xrecord_text(s.objects, "PAYLOAD"), "abcd");
    // An xrecord without text groups gives an empty text, which callers can tell apart from
    // nullopt for no xrecord at all.
    EXPECT_EQ(dxf_read::xrecord_text(s.objects, "EMPTY"), "");
    EXPECT_EQ(dxf_read::xrecord_text(s.objects, "MISSING"), std::nullopt);
    // A4 does exist, but as a GROUP, and only xrecords are searched.
    EXPECT_EQ(dxf_read::xrecord_text(s.objects, "NOT_XRECORD"), std::nullopt);
    // Entry names are compared with their case, unlike scale names.
    EXPECT_EQ(dxf_read::xrecord_text(s.objects, "payload"), std::nullopt);
    EXPECT_EQ(dxf_read::xrecord_text(s.objects, "UNLISTED"), std::nullopt);
}

// The text stops growing once it is longer than 64 MiB: a group is still
// added while the text is exactly that long.
TEST(DxfObjectsXrecordText, StopsOncePast64MiB) {
    constexpr std::size_t kMiB64 = 64u * 1024u * 1024u;
    // Objects is filled by hand, so no file text of this size has to be built and tokenized.
    Objects o;
    // The pair is handle first, then name, the reverse of the order in which a dictionary record
    // gives them.
    o.entry_names = {{"B0", "BIG"}};
    auto str = [](std::int32_t code, std::string s) {
        return Tag{code, zendral_dxf::Value::Str{std::move(s)}};
    };
    // The first group brings the text to exactly 64 MiB, so "x" is still added. The text is then
    // one byte over, and "y" is left out.
    o.xrecords["B0"] = {str(1, std::string(kMiB64, 'a')), str(3, "x"), str(1, "y")};
    const auto text = dxf_read::xrecord_text(o, "BIG");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), kMiB64 + 1);
    EXPECT_EQ(text->back(), 'x');
}

TEST(DxfObjectsSortTable, PairsOfEntityAndSortHandle) {
    // Groups before the marker are not read as table data: 5 "70" is no sort handle, and 330 "99"
    // is no owner. After it, each 331 names an entity and the next 5 gives its sort handle. A1
    // gets 2, A2 gets 1, "zz" leaves nothing for the 3, and A3 is used up by its unreadable sort
    // handle, so the 4 has no entity either. At the end A1 changes from 2 to 9.
    const Scan s = scan({{0, "SORTENTSTABLE"},
                         {5, "70"},
                         {102, "{ACAD_REACTORS"},
                         {330, "99"},
                         {102, "}"},
                         {100, "AcDbSortentsTable"},
                         {330, " 1f "},
                         {5, "7"}, // no entity pending: nothing
                         {331, "A1"},
                         {5, "2"},
                         {331, "a2"},
                         {5, "1"},
                         {331, "zz"}, // unparsable: nothing pending
                         {5, "3"},
                         {331, "A3"},
                         {5, "zz"}, // unparsable sort handle: dropped
                         {5, "4"},  // the pending entity was used up
                         {331, "A1"},
                         {5, "9"}}); // a repeated entity takes the newer value
    ASSERT_EQ(s.objects.sort_tables.size(), 1u);
    EXPECT_EQ(s.objects.sort_tables[0].owner, "1F");
    // The keys are numeric handles, so "a2" in the file is 0xA2 here, while the owner stays text
    // in upper case. A3 must not appear.
    const std::unordered_map<Handle, std::uint64_t> want{{Handle{0xA1}, 9}, {Handle{0xA2}, 1}};
    EXPECT_EQ(s.objects.sort_tables[0].keys, want);
}

TEST(DxfObjectsSortTable, TablesWithoutMarkerOwnerOrEntriesAreDropped) {
    // The third table has its 330 before the marker, where it does not count as the owner. The
    // fourth has marker and owner, but neither handle of its pair can be parsed, so it has no
    // entries. The fifth writes the marker in lower case, which is not recognized.
    const Scan s = scan({
        {0, "SORTENTSTABLE"},
        {330, "1F"},
        {331, "A1"},
        {5, "1"}, // no marker
        {0, "SORTENTSTABLE"},
        {100, "AcDbSortentsTable"},
        {331, "A1"},
        {5, "1"}, // no owner
        {0, "SORTENTSTABLE"},
        {330, "1F"},
        {100, "AcDbSortentsTable"},
        {331, "A1"},
        {5, "1"},
        {0, "SORTENTSTABLE"},
        {100, "AcDbSortentsTable"},
        {330, "1F"},
        {331, "x"},
        {5, "y"},
        {0, "SORTENTSTABLE"},
        {100, "acdbsortentstable"},
        {330, "1F"},
        {331, "A1"},
        {5, "1"},
    });
    EXPECT_TRUE(s.objects.sort_tables.empty());
}

// The wipeout frame setting: group 70 of the variables' own subclass, taken
// only when it is one of the three settings.
TEST(DxfObjectsWipeoutVariables, FrameSettingOrNone) {
    struct Case {
        const char* label;
        Groups groups;
        std::optional<std::int64_t> frame;
    };
    const Groups head{{0, "WIPEOUTVARIABLES"}, {5, "A0"}, {330, "C"}};
    // The lambda copies `head` before adding the tail, so no case sees the groups of another.
    const auto with = [&](Groups tail) {
        Groups g = head;
        g.insert(g.end(), tail.begin(), tail.end());
        return g;
    };
    // With a marker in the record, only a 70 after it counts; without one, the whole record is
    // searched. That is why "no marker" reads 0 while a 70 standing before the marker gives
    // nothing. Values outside 0 to 2 are dropped and not clamped to the nearest setting.
    const Case cases[] = {
        {"off", with({{100, "AcDbWipeoutVariables"}, {70, "0"}}), 0},
        {"on", with({{100, "AcDbWipeoutVariables"}, {70, "1"}}), 1},
        {"shown, not plotted", with({{100, "AcDbWipeoutVariables"}, {70, "2"}}), 2},
        {"no marker", with({{70, "0"}}), 0},
        {"out of range", with({{100, "AcDbWipeoutVariables"}, {70, "3"}}), std::nullopt},
        {"negative", with({{100, "AcDbWipeoutVariables"}, {70, "-1"}}), std::nullopt},
        {"no frame group", with({{100, "AcDbWipeoutVariables"}}), std::nullopt},
        {"a 70 before the marker is not the frame",
         with({{70, "1"}, {100, "AcDbWipeoutVariables"}}), std::nullopt},
        {"other kinds are not read", {{0, "RASTERVARIABLES"}, {5, "A0"}, {70, "0"}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(c.groups).objects.wipeout_frame, c.frame) << c.label;
}

TEST(DxfObjectsLayout, NameTabOrderAndBlockRecord) {
    // The first record repeats codes on both sides of the layout marker. "Setup name" and tab
    // order 9 belong to the plot settings and must not reach the layout's name and order. The 331
    // after the block record must not replace it.
    const Scan s = scan({
        {0, "LAYOUT"},
        {5, "50"},
        {102, "{ACAD_REACTORS"},
        {330, "1A"},
        {102, "}"},
        {330, "1A"},
        {100, "AcDbPlotSettings"},
        {1, "Setup name"},
        {71, "9"},
        {100, "AcDbLayout"},
        {1, "Sheet 1"},
        {70, "1"},
        {71, "4294967298"},
        {330, "5d "},
        {331, "5E"},
        // Without the marker the whole record is the layout part.
        {0, "LAYOUT"},
        {1, "Bare"},
        {71, "-1"},
        {2, "SomeDevice"},
        {44, "100"},
        {45, "200"},
        // No name, no tab order, no block record.
        {0, "LAYOUT"},
        {100, "AcDbLayout"},
    });
    ASSERT_EQ(s.layouts.size(), 3u);
    EXPECT_EQ(s.layouts[0].name, "Sheet 1");
    // 4294967298 is 2^32 + 2, which leaves 2.
    EXPECT_EQ(s.layouts[0].tab_order, 2u);       // the low 32 bits
    EXPECT_EQ(s.layouts[0].block_record, "5D "); // the last 330, upper case, not trimmed
    EXPECT_EQ(s.layouts[1].name, "Bare");
    // -1 wraps to the largest unsigned 32-bit value and is not refused.
    EXPECT_EQ(s.layouts[1].tab_order, 0xFFFFFFFFu);
    // With no marker the whole record is the layout part, so its device and paper size groups are
    // not taken as plot settings.
    EXPECT_EQ(s.layouts[1].page, PageSetup{});
    // An empty layout still gets its record, with empty strings and tab order 0, so the list has
    // one element for each LAYOUT in the body.
    EXPECT_EQ(s.layouts[2].name, "");
    EXPECT_EQ(s.layouts[2].tab_order, 0u);
    EXPECT_EQ(s.layouts[2].block_record, "");
    EXPECT_TRUE(s.objects.paper_views.empty());
}

// The plot settings before the layout marker, over the default page setup.
TEST(DxfObjectsLayout, PageSetupFromPlotSettings) {
    const PageSetup def;
    // Each expected page is the default one with a few fields changed, so a case also checks that
    // its groups touch nothing else.
    auto with = [&](auto change) {
        PageSetup p = def;
        change(p);
        return p;
    };
    struct Case {
        const char* what;
        Groups plot;
        PageSetup want;
    };
    const Case cases[] = {
        {"no groups", {}, def},
        {"device trimmed", {{2, " Plotter.pc3 "}}, with([](auto& p) { p.device = "Plotter.pc3"; })},
        {"no device", {{2, "NONE_DEVICE"}}, with([](auto& p) { p.device = "None"; })},
        {"blank device", {{2, "  "}}, with([](auto& p) { p.device = "None"; })},
        {"paper with underscores", {{4, "ISO_A4_(210.00_x_297.00_MM) "}}, with([](auto& p) {
             // Underscores become spaces, but the trailing space stays: paper names are not
             // trimmed, while device names are.
             p.paper = "ISO A4 (210.00 x 297.00 MM) ";
         })},
        {"empty paper", {{4, ""}}, def},
        {"paper lying down", {{44, "297"}, {45, "210"}, {73, "0"}}, with([](auto& p) {
             // The size is stored upright, the shorter side as width, and the direction goes into
             // `landscape`. Paper wider than high is landscape when not turned: 297 x 210 with
             // rotation 0 becomes 210 x 297, landscape.
             p.widthMm = 210;
             p.heightMm = 297;
             p.landscape = true;
         })},
        {"paper lying down, turned", {{44, "297"}, {45, "210"}, {73, "1"}}, with([](auto& p) {
             // A quarter turn cancels the paper's own lying position, so the same sheet is now
             // portrait.
             p.widthMm = 210;
             p.heightMm = 297;
             p.landscape = false;
         })},
        {"paper upright, turned 270", {{44, "210"}, {45, "297"}, {73, "3"}}, with([](auto& p) {
             // Upright paper becomes landscape with an odd number of quarter turns; 3 acts like 1
             // here.
             p.widthMm = 210;
             p.heightMm = 297;
             p.landscape = true;
         })},
        {"paper upright, upside down", {{44, "210"}, {45, "297"}, {73, "2"}}, with([](auto& p) {
             // Two quarter turns leave the direction as it was.
             p.widthMm = 210;
             p.heightMm = 297;
             p.landscape = false;
         })},
        {"zero width", {{44, "0"}, {45, "297"}}, def},
        {"width out of range", {{44, "100001"}, {45, "297"}, {73, "0"}}, with([](auto& p) {
             // 100001 is over the limit, so width and height both keep their defaults. The
             // rotation is still read, and with no usable size an even one gives portrait.
             p.landscape = false;
         })},
        {"no height", {{44, "210"}, {73, "2"}}, with([](auto& p) { p.landscape = false; })},
        {"margins", {{40, "-1"}, {41, "200000"}, {42, "0"}, {43, "100000"}}, with([](auto& p) {
             // Groups 40 to 43 fill the four margins in this order, each checked alone. -1 and
             // 200000 are out of range and leave 6.35, while 0 and 100000 are the accepted ends of
             // the range.
             p.marginsMm = {6.35, 6.35, 0, 100000};
         })},
        {"plot areas", {{74, "1"}}, with([](auto& p) { p.plotArea = "extents"; })},
        {"plot area display", {{74, "0"}}, with([](auto& p) { p.plotArea = "display"; })},
        {"plot area limits", {{74, "2"}}, with([](auto& p) { p.plotArea = "limits"; })},
        {"plot area window", {{74, "4"}}, with([](auto& p) { p.plotArea = "window"; })},
        {"named view", {{74, "3"}}, def},
        {"layout information", {{74, "5"}}, def},
        {"plot style table", {{7, " mono.ctb"}}, with([](auto& p) {
             // The leading space is kept, as the style table name is not trimmed.
             p.plotStyleTable = " mono.ctb";
         })},
        {"flags",
         {{70, "150"}}, // 2, 4, 16 and 128
         with([](auto& p) {
             // 150 is 2 + 4 + 16 + 128. The 16 selects a standard scale, but without a group 75 it
             // changes nothing. In the cases below, 144 is 16 + 128: a 75 of 0 then means scale to
             // fit, and a 75 of 16 leaves the default scale.
             p.showPlotStyles = true;
             p.center = true;
             p.lineweights = true;
         })},
        {"flags without lineweights", {{70, "0"}}, with([](auto& p) { p.lineweights = false; })},
        {"scale to fit", {{70, "144"}, {75, "0"}}, with([](auto& p) { p.scaleToFit = true; })},
        {"standard scale", {{70, "144"}, {75, "16"}}, def},
        {"custom scale", {{142, "1"}, {143, "50"}, {147, "9"}}, with([](auto& p) {
             // The quotient 1 / 50 = 0.02 wins over the factor 9 in group 147. The factor is used
             // when the quotient is not usable, as with the zero divisor in the next case, and it
             // must be positive itself; otherwise the default scale stays.
             p.scale = 0.02;
         })},
        {"custom scale falls to the factor",
         {{142, "1"}, {143, "0"}, {147, "4"}},
         with([](auto& p) { p.scale = 4; })},
        {"no usable scale", {{142, "1"}, {143, "0"}}, def},
        {"negative factor", {{147, "-2"}}, def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Groups body{{0, "LAYOUT"}, {100, "AcDbPlotSettings"}};
        body.insert(body.end(), c.plot.begin(), c.plot.end());
        // The layout part's own groups never reach the page setup.
        body.insert(body.end(), {{100, "AcDbLayout"}, {1, "L"}, {70, "1"}, {4, "Own"}, {74, "4"}});
        const Scan s = scan(body);
        ASSERT_EQ(s.layouts.size(), 1u);
        EXPECT_EQ(s.layouts[0].page, c.want);
    }
}

TEST(DxfObjectsLayout, PaperViewFromOwnExtendedData) {
    // The view is read only from extended data under the application name, compared without case
    // or outer spaces. The 9s under "OTHER" are ignored although they follow a PSVIEW too. Within
    // the right data, "paperview" is passed over and "psview" accepted in any case.
    const Scan s = scan({
        {0, "LAYOUT"},
        {100, "AcDbLayout"},
        {1, "Sheet"},
        {1001, "OTHER"},
        {1000, "PSVIEW"},
        {1002, "{"},
        {1010, "9"},
        {1020, "9"},
        {1040, "9"},
        {1002, "}"},
        {1001, " zendral "},
        {1000, "paperview"},
        {1000, "psview"},
        {1002, "{"},
        {1010, "1.5"},
        {1020, "2.5"},
        {1030, "0"},
        {1040, "30"},
        {1002, "}"},
        // Incomplete view.
        {0, "LAYOUT"},
        {100, "AcDbLayout"},
        {1, "NoHeight"},
        {1001, "ZENDRAL"},
        {1000, "PSVIEW"},
        {1002, "{"},
        {1010, "1"},
        {1020, "2"},
        {1002, "}"},
        // View without a layout name.
        {0, "LAYOUT"},
        {100, "AcDbLayout"},
        {1001, "ZENDRAL"},
        {1000, "PSVIEW"},
        {1002, "{"},
        {1010, "1"},
        {1020, "2"},
        {1040, "3"},
        {1002, "}"},
    });
    // The second layout lacks the height (1040) and the third has no name for the view to refer
    // to, so neither gives a view.
    ASSERT_EQ(s.objects.paper_views.size(), 1u);
    const auto& v = s.objects.paper_views[0];
    EXPECT_EQ(v.layout, "Sheet");
    EXPECT_EQ(v.cx, 1.5);
    EXPECT_EQ(v.cy, 2.5);
    EXPECT_EQ(v.height, 30.0);
    // A refused view does not cost the layout: all three are still listed.
    EXPECT_EQ(s.layouts.size(), 3u);
}

// An OBJECTS section of every scanned type, cut short and damaged: the read
// either fails with a message or gives a drawing, never crashes.
TEST(DxfObjectsBroken, DamagedSectionsNeverCrash) {
    const std::string good = dxf_text(join({
        section("OBJECTS", {{0, "DICTIONARY"},
                            {5, "C"},
                            {3, "ZENDRAL_HANDSEED"},
                            {350, "D"},
                            {0, "XRECORD"},
                            {5, "D"},
                            {1, "4000"},
                            {0, "SCALE"},
                            {300, "1:2"},
                            {140, "1"},
                            {141, "2"},
                            {0, "SORTENTSTABLE"},
                            {100, "AcDbSortentsTable"},
                            {330, "1F"},
                            {331, "20"},
                            {5, "1"},
                            {0, "LAYOUT"},
                            {100, "AcDbPlotSettings"},
                            {2, "none_device"},
                            {44, "297"},
                            {45, "210"},
                            {73, "1"},
                            {142, "1"},
                            {143, "2"},
                            {100, "AcDbLayout"},
                            {1, "Sheet"},
                            {71, "1"},
                            {330, "58"},
                            {1001, "ZENDRAL"},
                            {1000, "PSVIEW"},
                            {1002, "{"},
                            {1010, "1"},
                            {1020, "2"},
                            {1040, "3"},
                            {1002, "}"},
                            {0, "GROUP"},
                            {5, "E"},
                            {340, "20"}}),
        {{0, "EOF"}},
    }));
    // The undamaged text must read first. Otherwise the loops below could pass on input that is
    // refused early for some other reason.
    ASSERT_TRUE(dxf_read::read(good));
    // A successful read of damaged bytes is fine. On failure the error must hold a Message with
    // text; std::get throws for any other alternative, which fails the test too.
    auto check = [](const std::string& bytes) {
        auto r = dxf_read::read(bytes);
        if (!r) {
            EXPECT_FALSE(std::get<IoError::Message>(r.error().v).text.empty());
        }
    };
    // The cuts start with the empty text and fall at every third byte, so they land inside codes
    // and values as well as between groups.
    for (std::size_t cut = 0; cut < good.size(); cut += 3) check(good.substr(0, cut));
    std::string flipped = good;
    // The damage adds up, as `flipped` is never reset: each pass reads a text with one more
    // changed byte. XOR with 0x5A turns "0" into "j" and a line feed into "P", so codes become
    // unreadable and lines run together, shifting the pairing of codes and values after them.
    for (std::size_t i = 0; i < flipped.size(); i += 5) {
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        check(flipped);
    }
}

} // namespace
} // namespace zendral_io
