// The system's own extended data on records: owner handles, the paper-view
// mark, and the ARRAY, ASSOC, MARKS, ARCLEN and VPCOLORS lists.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/ext/read.hpp"
#include "../entity_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_color::Color;
using zendral_model::ArrayParams;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::DimBreak;
using zendral_model::DimMarks;
using zendral_model::Handle;
using zendral_geom::Vec3;

// A record's own groups, then the ZENDRAL section holding `body`.
Groups ours(const Groups& body) {
    // The ACAD section in front carries a 1000 text of its own, so a read succeeds only if it
    // picks the section by its application name and not by its position.
    return concat({g(8, "0"), g(1001, "ACAD"), g(1000, "OTHER")},
                  concat({g(1001, "ZENDRAL")}, body));
}

// A named list: 1000 name, 1002 "{", the body, 1002 "}".
Groups list(const char* name, const Groups& body) {
    // The name and both braces add three groups around the body. Tests that insert into a finished
    // record, or count groups up to a limit, depend on this layout.
    return concat(concat({g(1000, name), g(1002, "{")}, body), {g(1002, "}")});
}

// One point takes three groups: x under 1010, y under 1020 and z under 1030. The window test for
// MARKS counts on exactly three.
void add_xdata_point(Groups& out, double x, double y, double z) {
    add_point(out, 1010, x, y, z);
}

// --------------------------------------------------------------- lookups

TEST(DxfExtOwner, FirstOwnerOutsideBracePairsBeforeExtendedData) {
    // The wanted owner is the group's text as it stands: " 1b " keeps its blanks and its lower
    // case. The AA values sit inside brace pairs and must not come back, and a record without an
    // owner of its own gives nullopt, not an empty text.
    const struct {
        const char* what;
        Groups groups;
        std::optional<std::string> owner;
    } cases[] = {
        {"reactors first",
         {g(5, "2A"), g(102, "{ACAD_REACTORS"), g(330, "AA"), g(102, "}"), g(330, "1B")},
         "1B"},
        {"pair opened after leading blanks",
         {g(102, "  {ACAD_XDICTIONARY"), g(330, "AA"), g(102, "}"), g(330, " 1b ")},
         " 1b "},
        {"a 102 that opens nothing closes the pair",
         {g(102, "{A"), g(102, "B"), g(330, "C1")},
         "C1"},
        {"only after the extended data", {g(8, "0"), g(1001, "APP"), g(330, "CC")}, std::nullopt},
        {"only inside a pair", {g(102, "{A"), g(330, "AA")}, std::nullopt},
        {"no groups", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the table row in a failure message, since all rows share the one check below.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dxf_ext::owner(c.groups), c.owner);
    }
}

TEST(DxfExtList, BraceTextsAreComparedTrimmed) {
    // Depth by depth: " { " opens the list, the next "{" goes one deeper, "} " comes back to the
    // list and " }" closes it. Without trimming, the list would not open at " { ", and "} " would
    // not balance the inner brace.
    const Groups groups = {g(1000, "L"), g(1002, " { "), g(1000, "a"),
                           g(1002, "{"), g(1000, "b"),   g(1002, "} "),
                           g(1000, "c"), g(1002, " }"),  g(1000, "after")};
    // The name is asked for as "l" but stored as "L", so list names match in either letter case.
    // The groups start without a 1001, so this lookup works on whatever groups it is handed.
    const Groups body = dxf_ext::xdata_list(groups, "l");
    // The five groups are a, "{", b, "}" and c: inner braces stay in the body, the list's own
    // braces and "after" do not. The check stops the test here because front() and back() need a
    // body that is not empty.
    ASSERT_EQ(body.size(), 5u);
    EXPECT_EQ(body.front().str(), "a");
    EXPECT_EQ(body.back().str(), "c");
}

// --------------------------------------------------------------- ARRAY

// The ARRAY list of a block record with the JSON text cut into the pieces.
Groups array_record(const std::vector<std::string>& pieces) {
    Groups body;
    // One 1000 group per piece, in the order given; the reader has to join them again before it
    // can parse anything.
    for (const auto& p : pieces) body.push_back(g(1000, p.c_str()));
    return ours(list("ARRAY", body));
}

TEST(DxfExtArray, RectangularParametersFromJoinedPieces) {
    // The source name holds a backslash, stored as the \u005c escape and cut
    // in the middle of it; groups of other codes between pieces are passed by.
    Groups groups =
        array_record({R"({"source":"A\u00)", R"(5cB","kind":{"type":"rect","cols":3,"rows":2,)",
                      R"("colSpacing":10.0,"rowSpacing":5,"axisAngle":0.5,"rowElevation":1.0},)",
                      R"("levels":4,"levelSpacing":2.5,"extra":[1,2]})"});
    // From the end backwards stand the closing brace, the fourth piece and the third, so the 1070
    // group lands between the second and third pieces, in the middle of the "kind" object.
    groups.insert(groups.end() - 3, g(1070, 7));
    const std::optional<ArrayParams> a = dxf_ext::read_array(groups);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->source, "A\\B");
    // The values stand in the order of the JSON keys: columns, rows, column spacing, row spacing,
    // axis angle, row elevation. The row spacing is written as 5 without a decimal point and still
    // reads as 5.0, and the unknown key "extra" does no harm.
    const zendral_model::RectArray want{3, 2, 10.0, 5.0, 0.5, 1.0};
    EXPECT_EQ(a->kind, zendral_model::ArrayKind{want});
    EXPECT_EQ(a->levels, 4u);
    EXPECT_EQ(a->level_spacing, 2.5);
    EXPECT_TRUE(a->replaced.empty());
    EXPECT_FALSE(a->source_edit);
}

TEST(DxfExtArray, PolarParametersWithDefaultsAndReplacedItems) {
    // The two literals have no comma between them, so this is a single piece. "replaced" comes
    // before "source" to show that the order of keys does not matter.
    const auto a = dxf_ext::read_array(array_record(
        {R"({"replaced":[{"i":1,"j":0,"block":"OTHER"}],"source":"S",)"
         R"("kind":{"type":"polar","center":{"x":-10.0,"y":0},"items":6,"fill":360,"rotate":true}})"}));
    ASSERT_TRUE(a);
    // Starts from the model's own defaults and sets just what the JSON gives, so the comparison
    // also checks that the members left out keep their defaults.
    zendral_model::PolarArray want;
    want.center = {-10.0, 0.0};
    want.items = 6;
    want.fill = 360.0;
    want.rotate = true;
    EXPECT_EQ(a->kind, zendral_model::ArrayKind{want}); // one ring, no spacing or elevation
    EXPECT_EQ(a->levels, 1u);
    EXPECT_EQ(a->level_spacing, 0.0);
    // The JSON gives i, j and block. The third number of the item is not in it and comes out as 0.
    EXPECT_EQ(a->replaced, (std::vector<zendral_model::ReplacedItem>{{1, 0, 0, "OTHER"}}));
}

TEST(DxfExtArray, ArrayOfValuesForm) {
    // Here the parameters go by position: source, kind, then levels. Values left off the end take
    // their defaults, and a row spacing of 0 is accepted.
    const auto a = dxf_ext::read_array(array_record(
        {R"(["S",{"type":"rect","cols":2,"rows":1,"colSpacing":1,"rowSpacing":0},3])"}));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->source, "S");
    EXPECT_EQ(a->levels, 3u);
}

TEST(DxfExtArray, UnreadableOrUnusableParametersGiveNone) {
    // Two columns by two rows make 4 items per level, which the limit cases rely on: 2500001
    // levels give 10000004 items, just over ten million, and 2500000 levels give exactly ten
    // million.
    const std::string rect =
        R"("kind":{"type":"rect","cols":2,"rows":2,"colSpacing":1,"rowSpacing":1})";
    // Some rows do not parse into parameters at all; others parse but describe nothing usable,
    // such as no columns, no levels or a blank source. Both end the same way, with no parameters
    // instead of partly filled ones. 4294967296 is 2^32, one more than an unsigned 32-bit count
    // can hold.
    const struct {
        const char* what;
        std::string json;
    } cases[] = {
        {"not JSON", "{\"source\":"},
        {"kind missing", R"({"source":"S"})"},
        {"type in another letter case",
         R"({"source":"S","kind":{"type":"Rect","cols":2,"rows":2,"colSpacing":1,"rowSpacing":1}})"},
        {"a required member of the kind missing",
         R"({"source":"S","kind":{"type":"rect","cols":2,"rows":2,"colSpacing":1}})"},
        {"a count beyond 32 bits", R"({"source":"S","levels":4294967296,)" + rect + "}"},
        {"a negative count", R"({"source":"S","levels":-1,)" + rect + "}"},
        {"a text where a number belongs", R"({"source":"S","levelSpacing":"1",)" + rect + "}"},
        {"a key given twice", R"({"source":"S","source":"T",)" + rect + "}"},
        {"no columns",
         R"({"source":"S","kind":{"type":"rect","cols":0,"rows":2,"colSpacing":1,"rowSpacing":1}})"},
        {"no levels", R"({"source":"S","levels":0,)" + rect + "}"},
        {"more than ten million items", R"({"source":"S","levels":2500001,)" + rect + "}"},
        {"a blank source", R"({"source":" \t ",)" + rect + "}"},
        {"a replaced item without block",
         R"({"source":"S","replaced":[{"i":0,"j":0}],)" + rect + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(dxf_ext::read_array(array_record({c.json})));
    }
    // Ten million items exactly are still usable.
    EXPECT_TRUE(
        dxf_ext::read_array(array_record({R"({"source":"S","levels":2500000,)" + rect + "}"})));
}

TEST(DxfExtArray, MissingListOrPiecesBeyondTheWindow) {
    const std::string json =
        R"({"source":"S","kind":{"type":"rect","cols":2,"rows":2,"colSpacing":1,"rowSpacing":1}})";
    // Not under our application, or the list name without its brace.
    EXPECT_FALSE(dxf_ext::read_array(Groups{g(1001, "OTHER"), g(1000, "ARRAY"), g(1002, "{"),
                                            g(1000, json.c_str()), g(1002, "}")}));
    EXPECT_FALSE(dxf_ext::read_array(ours({g(1000, "ARRAY"), g(1000, json.c_str())})));

    // Only the first 4096 groups of the list count: the closing piece at
    // position 4097 is cut off and the text no longer reads.
    Groups body(4095, g(1070, 0));
    // The opening piece and the 4095 fillers make 4096 groups, so the piece pushed next is number
    // 4097. What is left inside the window is the first 20 characters, which are not complete
    // JSON.
    body.insert(body.begin(), g(1000, json.substr(0, 20).c_str()));
    body.push_back(g(1000, json.substr(20).c_str()));
    EXPECT_FALSE(dxf_ext::read_array(ours(list("ARRAY", body))));
    // Taking out one filler moves the closing piece to position 4096. It reads again, so the
    // window is counted from the first group after the opening brace, without the name and the
    // brace.
    body.erase(body.begin() + 1);
    EXPECT_TRUE(dxf_ext::read_array(ours(list("ARRAY", body))));
}

TEST(DxfExtArray, BlockRecordsKeepParametersUnderTheUpperCaseName) {
    const std::string json =
        R"({"source":"*U3","kind":{"type":"rect","cols":4,"rows":1,"colSpacing":2,"rowSpacing":0}})";
    // Three block records: *u7 with a readable list, Plain without extended data, and Broken,
    // whose JSON is a lone "{". The last two must leave no entry and must not disturb the first.
    const Groups body =
        concat(concat({g(0, "BLOCK_RECORD"), g(5, "1F"), g(2, "*u7")},
                      ours(list("ARRAY", {g(1000, json.c_str())}))),
               {g(0, "BLOCK_RECORD"), g(5, "20"), g(2, "Plain"), g(0, "BLOCK_RECORD"), g(5, "21"),
                g(2, "Broken"), g(1001, "ZENDRAL"), g(1000, "ARRAY"), g(1002, "{"), g(1000, "{"),
                g(1002, "}")});
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    dxf_read::Rx rx;
    dxf_read::tables(body, d, rx);
    ASSERT_EQ(rx.array_params.size(), 1u);
    // The parameters are filed under the upper-case name, while block_names, looked up by handle
    // below, keeps the name as written, "*u7". Code that goes from one to the other has to convert
    // the name first.
    const auto it = rx.array_params.find("*U7");
    ASSERT_NE(it, rx.array_params.end());
    EXPECT_EQ(it->second.source, "*U3");
    ASSERT_NE(rx.block_names.find("1F"), nullptr);
    EXPECT_EQ(*rx.block_names.find("1F"), "*u7");
}

// --------------------------------------------------------------- ASSOC

Groups entry(const char* point, const Groups& rest) {
    // An entry is a brace pair inside the list's own pair. After the point name come the object's
    // handle under 1005 and the snap number under 1070, then whatever that kind of snap needs.
    return concat(concat({g(1002, "{"), g(1000, point)}, rest), {g(1002, "}")});
}

TEST(DxfExtAssoc, EveryKindOfSnap) {
    Groups body;
    for (const Groups& e : {
             entry("defpt", {g(1005, "1A"), g(1070, 0)}),
             entry(" p13 ", {g(1005, "1b"), g(1070, 1)}),
             entry("p14", {g(1005, "1C"), g(1070, 2)}),
             entry("p15", {g(1005, "1D"), g(1070, 3)}),
             entry("p16", {g(1005, "1E"), g(1070, 4), g(1040, 1.25), g(1040, 9.0)}),
             entry("p13", {g(1005, "2A"), g(1070, 5), g(1005, "2B")}),
             entry("p14", {g(1005, "3A"), g(1070, 6), g(1071, 4)}),
         })
        body = concat(body, e);
    // Snap numbers 0 to 6 map to the kinds in this order. Number 4 takes the first 1040 as its
    // angle and leaves the 9.0, number 5 takes a second 1005 and number 6 a 1071. " p13 " is
    // trimmed and "1b" reads as hexadecimal in lower case. Point names that occur twice both stay,
    // in the order of the list.
    const std::vector<DimAssoc> want = {
        {"defpt", Handle{0x1A}, {AssocSnap::Start{}}},
        {"p13", Handle{0x1B}, {AssocSnap::End{}}},
        {"p14", Handle{0x1C}, {AssocSnap::Mid{}}},
        {"p15", Handle{0x1D}, {AssocSnap::Center{}}},
        {"p16", Handle{0x1E}, {AssocSnap::OnCircle{1.25}}},
        {"p13", Handle{0x2A}, {AssocSnap::Intersection{Handle{0x2B}}}},
        {"p14", Handle{0x3A}, {AssocSnap::Vertex{4}}},
    };
    EXPECT_EQ(dxf_ext::read_assoc(ours(list("ASSOC", body))), want);
}

TEST(DxfExtAssoc, BrokenEntriesAreSkippedAlone) {
    const DimAssoc good{"defpt", Handle{0x10}, {AssocSnap::Start{}}};
    const Groups good_entry = entry("defpt", {g(1005, "10"), g(1070, 0)});
    // Blanks around a point name are forgiven, as the test above shows, but another letter case is
    // not. A snap whose extra value is missing or unreadable drops its entry instead of falling
    // back to a simpler snap.
    const struct {
        const char* what;
        Groups groups;
    } cases[] = {
        {"point name in upper case", entry("P13", {g(1005, "1A"), g(1070, 0)})},
        {"unknown point name", entry("text", {g(1005, "1A"), g(1070, 0)})},
        {"no point name", {g(1002, "{"), g(1005, "1A"), g(1070, 0), g(1002, "}")}},
        {"no handle that reads", entry("p13", {g(1005, "xyz"), g(1070, 0)})},
        {"no snap number", entry("p13", {g(1005, "1A")})},
        {"snap number 7", entry("p13", {g(1005, "1A"), g(1070, 7)})},
        {"negative snap number", entry("p13", {g(1005, "1A"), g(1070, -1)})},
        {"on circle without angle", entry("p13", {g(1005, "1A"), g(1070, 4)})},
        {"intersection with one handle", entry("p13", {g(1005, "1A"), g(1070, 5), g(1005, "zz")})},
        {"vertex without index", entry("p13", {g(1005, "1A"), g(1070, 6)})},
        {"vertex with a negative index", entry("p13", {g(1005, "1A"), g(1070, 6), g(1071, -2)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The broken entry stands between two good ones. Getting both back shows that skipping
        // uses up exactly the broken entry's groups and that reading goes on at the right place.
        const Groups body = concat(concat(good_entry, c.groups), good_entry);
        EXPECT_EQ(dxf_ext::read_assoc(ours(list("ASSOC", body))),
                  (std::vector<DimAssoc>{good, good}));
    }
}

TEST(DxfExtAssoc, EntryBoundsAndLimits) {
    // A handle text that does not read is passed over for the next one; loose
    // groups between entries are passed over; an entry ends at any brace
    // group, and the last one may run to the end of the list.
    const Groups body = {g(1000, "loose"), g(1002, "{"), g(1000, "p13"), g(1005, "nope"),
                         g(1005, "2A"),    g(1070, 5),   g(1005, "2B"),  g(1002, "x"),
                         g(1070, 9),       g(1002, "{"), g(1000, "p14"), g(1005, "3"),
                         g(1070, 1)};
    // The list braces are left open, so the body runs to the end.
    const Groups groups = ours(concat({g(1000, "ASSOC"), g(1002, "{")}, body));
    // In the first entry "nope" is no handle, so 2A becomes the object and 2B the partner of the
    // intersection. The "x" ends that entry, which leaves the 1070 of 9 loose; otherwise 9 could
    // be taken for a snap number. The second entry has no closing brace and still counts.
    const std::vector<DimAssoc> want = {
        {"p13", Handle{0x2A}, {AssocSnap::Intersection{Handle{0x2B}}}},
        {"p14", Handle{0x3}, {AssocSnap::End{}}},
    };
    EXPECT_EQ(dxf_ext::read_assoc(groups), want);

    Groups many;
    const Groups one = entry("p15", {g(1005, "5"), g(1070, 3)});
    for (int k = 0; k < 4100; ++k) many.insert(many.end(), one.begin(), one.end());
    // The limit here is on entries, not on groups: each entry takes 5 groups, so 4096 of them span
    // 20480 groups, far more than the windows of ARRAY and MARKS.
    EXPECT_EQ(dxf_ext::read_assoc(ours(list("ASSOC", many))).size(), 4096u);
    EXPECT_TRUE(dxf_ext::read_assoc(Groups{g(8, "0")}).empty());
}

// --------------------------------------------------------------- MARKS

TEST(DxfExtMarks, EveryKindOfMark) {
    // Marks have no braces of their own. A keyword text starts each one, and the groups behind it
    // are its values.
    Groups body = {g(1000, "JOGLINE")};
    add_xdata_point(body, 1, 2, 3);
    body.push_back(g(1000, "JOGGED"));
    add_xdata_point(body, 4, 5, 6);
    add_xdata_point(body, 7, 8, 9);
    body.push_back(g(1000, "BREAK"));
    add_xdata_point(body, 10, 11, 0);
    body.insert(body.end(), {g(1040, 0.5), g(1070, 1), g(1000, "BREAK")});
    add_xdata_point(body, 12, 13, 0);
    body.insert(body.end(), {g(1040, 0.25), g(1070, 0)});
    // The two texts of an inspection use code 1000, the same as the keywords, so they are told
    // apart from keywords by their place after the shape number.
    body.insert(body.end(), {g(1000, "INSPECT"), g(1070, 2), g(1000, "CHECK"), g(1000, "100%")});

    const DimMarks m = dxf_ext::read_marks(ours(list("MARKS", body)));
    EXPECT_FALSE(m.oblique);
    EXPECT_EQ(m.jogLine, (Vec3{1, 2, 3}));
    ASSERT_TRUE(m.jogged);
    EXPECT_EQ(m.jogged->center, (Vec3{4, 5, 6}));
    EXPECT_EQ(m.jogged->jog, (Vec3{7, 8, 9}));
    // Breaks add up in the order of the list, unlike the other marks, which hold one value each.
    EXPECT_EQ(m.breaks,
              (std::vector<DimBreak>{{{10, 11, 0}, 0.5, true}, {{12, 13, 0}, 0.25, false}}));
    ASSERT_TRUE(m.inspect);
    EXPECT_EQ(*m.inspect, (zendral_model::Inspection{2, "CHECK", "100%"}));
}

TEST(DxfExtMarks, BrokenMarksAreSkippedAlone) {
    auto breaks_of = [](const Groups& body) {
        return dxf_ext::read_marks(ours(list("MARKS", body))).breaks;
    };
    // Builds a break whose point is complete, so that the tail alone decides whether it is kept.
    auto brk = [](Groups tail) {
        Groups b = {g(1000, "BREAK")};
        add_xdata_point(b, 1, 2, 3);
        return concat(b, tail);
    };
    // Size 0, or no 1040 group: no break; no 1070 group: automatic is off.
    EXPECT_TRUE(breaks_of(brk({g(1040, 0.0), g(1070, 1)})).empty());
    EXPECT_TRUE(breaks_of(brk({g(1070, 1)})).empty());
    EXPECT_TRUE(breaks_of(brk({g(1040, -1.0)})).empty());
    // The first break has no 1070 and stays not automatic; the second has 5 there, which turns
    // automatic on just as 1 does.
    EXPECT_EQ(breaks_of(concat(brk({g(1040, 2.0)}), brk({g(1040, 3.0), g(1070, 5)}))),
              (std::vector<DimBreak>{{{1, 2, 3}, 2.0, false}, {{1, 2, 3}, 3.0, true}}));
    // A point cut short.
    EXPECT_TRUE(breaks_of({g(1000, "BREAK"), g(1010, 1.0), g(1020, 2.0), g(1040, 1.0)}).empty());

    // Keywords are matched exactly: a blank or another letter case makes none.
    for (const char* word : {" BREAK", "break"}) {
        Groups other = brk({g(1040, 1.0)});
        // Replaces the keyword alone. The point and the size behind it are good, so an empty
        // result can come only from the word. Texts here are not trimmed, unlike braces and the
        // point names of ASSOC.
        other[0] = g(1000, word);
        EXPECT_TRUE(breaks_of(other).empty()) << word;
    }

    // An inspection of shape 3 is ignored; the later of two jogged radii wins.
    Groups body = {g(1000, "INSPECT"), g(1070, 3), g(1000, "A"), g(1000, "B"), g(1000, "JOGGED")};
    add_xdata_point(body, 1, 1, 1);
    add_xdata_point(body, 2, 2, 2);
    body.push_back(g(1000, "JOGGED"));
    add_xdata_point(body, 3, 3, 3);
    add_xdata_point(body, 4, 4, 4);
    body.push_back(g(1000, "JOGGED")); // incomplete: changes nothing
    add_xdata_point(body, 5, 5, 5);
    const DimMarks m = dxf_ext::read_marks(ours(list("MARKS", body)));
    EXPECT_FALSE(m.inspect);
    ASSERT_TRUE(m.jogged);
    // The second radius, (3,3,3) with (4,4,4), has replaced the first. The third has one point out
    // of two, so it neither overwrites the center with (5,5,5) nor clears the mark.
    EXPECT_EQ(m.jogged->center, (Vec3{3, 3, 3}));
    EXPECT_EQ(m.jogged->jog, (Vec3{4, 4, 4}));
    EXPECT_FALSE(m.jogLine);
}

TEST(DxfExtMarks, OnlyTheFirst4096GroupsAreLookedAt) {
    // After 4092 other groups a jog line's z is the window's last group;
    // after one more it lies beyond the window and the jog line is absent.
    for (const auto& [filler, present] : {std::pair{4092, true}, std::pair{4093, false}}) {
        Groups body(static_cast<std::size_t>(filler), g(1070, 0));
        body.push_back(g(1000, "JOGLINE"));
        add_xdata_point(body, 1, 2, 3);
        // With 4092 fillers the sum is 4092 + 1 keyword + 3 coordinates = 4096. With 4093 the z is
        // group 4097, and the point is then dropped as a whole, not read with a z of 0.
        EXPECT_EQ(dxf_ext::read_marks(ours(list("MARKS", body))).jogLine.has_value(), present)
            << filler;
    }
    EXPECT_TRUE(dxf_ext::read_marks(Groups{g(8, "0")}).empty());
}

// --------------------------------------------------------------- ARCLEN

TEST(DxfExtArclen, PointOfTheList) {
    Groups full;
    add_xdata_point(full, 1.5, 2.5, 3.5);
    EXPECT_EQ(dxf_ext::read_arclen(ours(list("ARCLEN", full))), (Vec3{1.5, 2.5, 3.5}));
    // The coordinates are found by their codes, so y may come before x, and a missing z counts as
    // 0.
    EXPECT_EQ(dxf_ext::read_arclen(ours(list("ARCLEN", {g(1020, 2.0), g(1010, 1.0)}))),
              (Vec3{1, 2, 0}));
    // A value that does not read counts as 0.
    EXPECT_EQ(dxf_ext::read_arclen(ours(list("ARCLEN", {g(1010, "x"), g(1020, 2.0)}))),
              (Vec3{0, 2, 0}));
    // x and y must both be there. A missing y gives no point, while a y or x that is present but
    // unreadable would count as 0, as in the check above.
    EXPECT_FALSE(dxf_ext::read_arclen(ours(list("ARCLEN", {g(1010, 1.0), g(1030, 2.0)}))));
    EXPECT_FALSE(dxf_ext::read_arclen(ours(list("ARCLEN", {}))));
    EXPECT_FALSE(dxf_ext::read_arclen(ours({g(1000, "ARCLEN"), g(1010, 1.0), g(1020, 2.0)})));
}

// --------------------------------------------------------------- VPCOLORS

TEST(DxfExtLayerColors, PairsOfLayerAndColourName) {
    // Only 1000 texts take part in the pairing, so the 1070 between the first two pairs does not
    // shift it. "Glass" with "no colour" uses up both texts, which keeps "Roof" with its own
    // colour, and "Odd" is left without a partner.
    const Groups body = {g(1000, "Walls"),     g(1000, "Red"),     g(1070, 4),
                         g(1000, " Doors "),   g(1000, "Color 8"), g(1000, "Glass"),
                         g(1000, "no colour"), g(1000, "Roof"),    g(1000, "255,128,0"),
                         g(1000, "Odd")};
    // Layer names come back untouched, with the blanks around " Doors " kept. Colours may be a
    // name, a numbered colour or a red, green, blue triple.
    const std::vector<std::pair<std::string, Color>> want = {
        {"Walls", Color::Index{1}},
        {" Doors ", Color::Index{8}},
        {"Roof", Color::True{{255, 128, 0}}},
    };
    EXPECT_EQ(dxf_ext::read_layer_colors(ours(list("VPCOLORS", body))), want);
    EXPECT_TRUE(dxf_ext::read_layer_colors(Groups{g(8, "0")}).empty());
}

TEST(DxfExtLayerColors, TextsFromTheFirst8192Groups) {
    // After 8190 fillers "A" and "Blue" are groups 8191 and 8192, the last inside the window, and
    // "B" is already outside. The fillers are not texts, yet they count towards the window.
    Groups body(8190, g(1070, 0));
    body.insert(body.end(), {g(1000, "A"), g(1000, "Blue"), g(1000, "B"), g(1000, "Green")});
    const auto got = dxf_ext::read_layer_colors(ours(list("VPCOLORS", body)));
    // Stops the test if the size is wrong, because got[0] below needs an element to exist.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "A");
}

} // namespace
} // namespace zendral_io::entity_test
