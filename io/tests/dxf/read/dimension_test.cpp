// Dimensions, leaders and feature control frames: the records alone, the
// extras the section walker adds from a dimension's extended data, and a
// small file end to end.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/read/walker.hpp"
#include "../entity_test_util.hpp"
#include "../../io_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Handle;
using zendral_model::Leader;
using zendral_model::Tolerance;
using zendral_geom::kPi;
using zendral_geom::Vec3;

// ----------------------------------------------------------------- DIMENSION

TEST(DxfDimension, KindFromTheTypeFlags) {
    // The loop appends 50 = 90 to each record, so a linear kind must come back with that angle in
    // radians, while the other kinds show that they carry no trace of it.
    const DimKind linear90{DimKind::Linear{90 * kDeg}};
    // Also the fallback: 7, 9 and 15 name no kind of their own and read as aligned, so a record
    // with an odd type still yields a dimension.
    const DimKind aligned{DimKind::Aligned{}};
    const struct {
        const char* what;
        Groups type; // besides 50 = 90
        DimKind kind;
        bool user_text_pos;
    } cases[] = {
        {"no type", {}, linear90, false},
        {"0", {g(70, 0)}, linear90, false},
        {"block-referenced flag only (32)", {g(70, 32)}, linear90, false},
        {"user text position (128)", {g(70, 128)}, linear90, true},
        {"1", {g(70, 1)}, aligned, false},
        {"33", {g(70, 33)}, aligned, false},
        {"2", {g(70, 2)}, {DimKind::Angular{}}, false},
        {"3", {g(70, 3)}, {DimKind::Diameter{}}, false},
        {"4", {g(70, 4)}, {DimKind::Radius{}}, false},
        {"5", {g(70, 5)}, {DimKind::Angular3P{}}, false},
        {"6", {g(70, 6)}, {DimKind::Ordinate{false}}, false},
        {"70 (64 + 6)", {g(70, 70)}, {DimKind::Ordinate{true}}, false},
        {"166 (128 + 32 + 6)", {g(70, 166)}, {DimKind::Ordinate{false}}, true},
        {"7", {g(70, 7)}, aligned, false},
        {"8", {g(70, 8)}, {DimKind::ArcLength{}}, false},
        {"9", {g(70, 9)}, aligned, false},
        {"15", {g(70, 15)}, aligned, false},
        {"type as text", {g(70, " 33 ")}, aligned, false},
    };
    // Group 70 packs the kind together with flags. 166 is 128 + 32 + 6: the 6 selects ordinate, 64
    // is not set, so the ordinate flag is false, and 128 sets the user text position. In 70 = 64 +
    // 6 the 64 turns the ordinate flag on instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Dimension d = payload<Dimension>("DIMENSION", concat(c.type, {g(50, 90.0)}));
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.userTextPos, c.user_text_pos);
    }
}

// The eighteen coordinates all differ, so a reader that swaps two points or two axes fails on the
// exact member it got wrong.
TEST(DxfDimension, PointsTextAndStyle) {
    Groups groups = {g(8, "DIMS"), g(70, 1),    g(1, "<> mm"), g(3, "ISO-25"),
                     g(42, 12.5),  g(53, 30.0), g(2, "*D5")};
    add_point(groups, 10, 1, 2, 3);
    add_point(groups, 11, 4, 5, 6);
    add_point(groups, 13, 7, 8, 9);
    add_point(groups, 14, 10, 11, 12);
    add_point(groups, 15, 13, 14, 15);
    add_point(groups, 16, 16, 17, 18);
    const auto [common, kind] = read("DIMENSION", groups);
    // The layer belongs to the part common to all entities, which read returns beside the kind, so
    // it is not looked up in the Dimension.
    EXPECT_EQ(common.layer, "DIMS");
    const Dimension* d = kind.get<Dimension>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->defpt, (Vec3{1, 2, 3}));
    EXPECT_EQ(d->textMid, (Vec3{4, 5, 6}));
    EXPECT_EQ(d->p13, (Vec3{7, 8, 9}));
    EXPECT_EQ(d->p14, (Vec3{10, 11, 12}));
    EXPECT_EQ(d->p15, (Vec3{13, 14, 15}));
    EXPECT_EQ(d->p16, (Vec3{16, 17, 18}));
    EXPECT_EQ(d->text, "<> mm");
    EXPECT_EQ(d->style, "ISO-25");
    EXPECT_EQ(d->measurement, 12.5);
    // Angles are degrees in the record and radians in the model: 30 becomes pi / 6. The conversion
    // may round, hence the tolerant comparison, while the values above are taken over unchanged
    // and compared exactly.
    EXPECT_DOUBLE_EQ(d->textRotation, kPi / 6);
    EXPECT_EQ(d->block, "*D5");
    // The extended data is the walker's to read.
    EXPECT_TRUE(d->overrides.empty());
    EXPECT_TRUE(d->assoc.empty());
    EXPECT_TRUE(d->marks.empty());
}

// A record with no groups at all is still a dimension. A missing 70 counts as type 0, which makes
// it linear, and a missing 50 as angle 0.
TEST(DxfDimension, DefaultsOfAnEmptyRecord) {
    const Dimension d = payload<Dimension>("DIMENSION", {});
    EXPECT_EQ(d.kind, (DimKind{DimKind::Linear{0.0}}));
    EXPECT_EQ(d.style, "Standard");
    EXPECT_EQ(d.text, "");
    EXPECT_FALSE(d.block);
    EXPECT_EQ(d.defpt, Vec3{});
    EXPECT_EQ(d.measurement, 0.0);
    EXPECT_FALSE(d.userTextPos);
    // An empty block name is no block.
    EXPECT_FALSE(payload<Dimension>("DIMENSION", {g(2, "")}).block);
    // The entity functions' spelling reaches the same reader.
    const auto lower = dxf_read::entity_from_groups("dimension", Groups{g(70, 4)});
    // The result is dereferenced next, so a name the reader does not know must end the test here.
    ASSERT_TRUE(lower);
    EXPECT_NE(lower->second.get<Dimension>(), nullptr);
}

TEST(DxfDimension, TextPositionSeenFromBelowInWorldCoordinates) {
    // The three points start out equal, so a difference after the read can only come from how each
    // one is treated, not from the input.
    Groups groups;
    add_point(groups, 10, 1, 2, 0);
    add_point(groups, 11, 1, 2, 0);
    add_point(groups, 13, 1, 2, 0);
    const Dimension up = payload<Dimension>("DIMENSION", groups);
    EXPECT_EQ(up.textMid, (Vec3{1, 2, 0}));
    // A tilted normal with a positive z leaves the point as read too.
    EXPECT_EQ(payload<Dimension>("DIMENSION", concat(groups, {g(210, 0.6), g(230, 0.8)})).textMid,
              (Vec3{1, 2, 0}));

    // With the normal (0, 0, -1) the DXF arbitrary axis rule gives the plane an x axis of (-1, 0,
    // 0) and a y axis of (0, 1, 0). The stored text point (1, 2, 0) is therefore (-1, 2, 0) in
    // world coordinates.
    const Dimension down =
        payload<Dimension>("DIMENSION", concat(groups, {g(210, 0.0), g(220, 0.0), g(230, -1.0)}));
    EXPECT_EQ(down.textMid, (Vec3{-1, 2, 0}));
    // Only the text position: the other points are world points already.
    EXPECT_EQ(down.defpt, (Vec3{1, 2, 0}));
    EXPECT_EQ(down.p13, (Vec3{1, 2, 0}));
}

// ----------------------------------------------------------------- LEADER

TEST(DxfLeader, VerticesInThePlaneAndFlags) {
    // A 10 opens a new vertex and the 20 after it completes it. The last 10 = 9 never gets its 20
    // and yields no vertex, and the 30 = 5 of the others is dropped, which leaves z at 0.
    Groups groups = {g(10, 1.0), g(20, 2.0), g(30, 5.0), g(10, 3.0),
                     g(20, 4.0), g(30, 5.0), g(10, 9.0)}; // a trailing x without y
    const Leader l = payload<Leader>("LEADER", groups);
    EXPECT_EQ(l.vertices, (std::vector<Vec3>{{1, 2, 0}, {3, 4, 0}}));
    // With neither 71 nor 72 in the record the leader has an arrow and straight segments, so only
    // an explicit 71 = 0 takes the arrow away.
    EXPECT_TRUE(l.arrow);
    EXPECT_FALSE(l.spline);
    EXPECT_EQ(l.style, "Standard");

    // Repeated flags resolve to the first one: 71 = 0 then 1 gives no arrow, 72 = 1 then 0 gives a
    // spline. Dimension styles do the opposite and let the last group of a code win.
    const struct {
        const char* what;
        Groups flags;
        bool arrow;
        bool spline;
    } cases[] = {
        {"71 = 0 has no arrow", {g(71, 0)}, false, false},
        {"71 = 1 has one", {g(71, 1)}, true, false},
        {"72 = 1 is a spline", {g(72, 1)}, true, true},
        {"72 = 0 is straight", {g(72, 0)}, true, false},
        {"the first group counts", {g(71, 0), g(71, 1), g(72, 1), g(72, 0)}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Leader f = payload<Leader>("LEADER", concat(c.flags, {g(3, "Notes")}));
        EXPECT_EQ(f.arrow, c.arrow);
        EXPECT_EQ(f.spline, c.spline);
        EXPECT_EQ(f.style, "Notes");
    }
}

// The entity a leader points out is the one its 340 names, tied to the
// leader's own handle.
TEST(DxfLeader, TheAnnotationItNamesTiedToItsOwnHandle) {
    // An annotation needs two usable handles, the 340 and the leader's own 5. Both are hexadecimal
    // text, so "513" is 0x513 and "a0" is 0xA0. The first member is the entity pointed out, the
    // second the leader. A zero, unreadable or missing handle on either side gives no annotation
    // rather than half of one.
    const struct {
        const char* what;
        Groups groups;
        std::optional<zendral_model::LeaderAnnotation> want;
    } cases[] = {
        {"its text",
         {g(5, "512"), g(340, "513")},
         zendral_model::LeaderAnnotation{zendral_model::Handle{0x513},
                                         zendral_model::Handle{0x512}}},
        {"the first 340 counts",
         {g(5, "512"), g(340, "a0"), g(340, "513")},
         zendral_model::LeaderAnnotation{zendral_model::Handle{0xA0},
                                         zendral_model::Handle{0x512}}},
        {"none", {g(5, "512")}, std::nullopt},
        {"a null pointer", {g(5, "512"), g(340, "0")}, std::nullopt},
        {"no handle", {g(340, "x1")}, std::nullopt},
        {"no handle of its own", {g(340, "513")}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(payload<Leader>("LEADER", c.groups).annotation, c.want);
    }
}

// ----------------------------------------------------------------- TOLERANCE

TEST(DxfTolerance, DirectionAsWrittenOrTheXAxis) {
    // Only the length in the xy plane decides whether a direction is usable. In the "too short"
    // case z is 1, yet x = 1e-13 and y = 0 leave next to nothing in the plane, so the x axis
    // stands in. A usable direction keeps its length and its z, as (3, 4, 5) shows.
    const struct {
        const char* what;
        Groups dir;
        Vec3 want;
    } cases[] = {
        {"missing", {}, {1, 0, 0}},
        {"zero", {g(11, 0.0), g(21, 0.0)}, {1, 0, 0}},
        {"too short", {g(11, 1e-13), g(21, 0.0), g(31, 1.0)}, {1, 0, 0}},
        {"not a number", {g(11, "x"), g(21, "y")}, {1, 0, 0}},
        {"along y, not normalised", {g(11, 0.0), g(21, 2.0)}, {0, 2, 0}},
        {"with its z", {g(11, 3.0), g(21, 4.0), g(31, 5.0)}, {3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(payload<Tolerance>("TOLERANCE", c.dir).dir, c.want);
    }
}

// Formatting codes inside the frame text pass through the reader untouched; nothing is unescaped
// or interpreted here. The second record has no groups and shows the defaults for style and text.
TEST(DxfTolerance, InsertStyleAndText) {
    Groups groups = {g(1, "{\\Fgdt;j}%%v0.1"), g(3, "GDT")};
    add_point(groups, 10, 5, 6, 7);
    const Tolerance t = payload<Tolerance>("TOLERANCE", groups);
    EXPECT_EQ(t.insert, (Vec3{5, 6, 7}));
    EXPECT_EQ(t.style, "GDT");
    EXPECT_EQ(t.text, "{\\Fgdt;j}%%v0.1");
    const Tolerance bare = payload<Tolerance>("TOLERANCE", {});
    EXPECT_EQ(bare.style, "Standard");
    EXPECT_EQ(bare.text, "");
}

// A binary file breaks the rows with line feeds; the frame keeps "^J", as an
// ASCII file writes it, so the rows survive a save in either form.
TEST(DxfTolerance, LineFeedsBetweenRowsBecomeCaretJ) {
    // A carriage return and line feed pair is a single row break, so "a\r\nb" must give one caret
    // pair and no stray return. A return on its own is left as it is, and text that already has
    // "^J" is not changed a second time.
    const std::pair<const char*, const char*> cases[] = {
        {"a%%vb\nc", "a%%vb^Jc"},
        {"a\r\nb", "a^Jb"},
        {"a^Jb", "a^Jb"},
        {"\n", "^J"},
        {"a\rb", "a\rb"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(payload<Tolerance>("TOLERANCE", {g(1, in)}).text, want) << in;
}

TEST(DxfTolerance, TextCutAt4096Characters) {
    // Characters, not bytes: a two-byte character is never split.
    std::string accents;
    // 4100 accented letters are 8200 bytes. Cut at 4096 characters, 8192 bytes remain, which is
    // why the expected substring is 2 * 4096 long. A limit counted in bytes would stop at half of
    // that.
    for (int k = 0; k < 4100; ++k) accents += "\xC3\xA9"; // é
    const std::string cut = payload<Tolerance>("TOLERANCE", {g(1, accents.c_str())}).text;
    EXPECT_EQ(cut, accents.substr(0, 2 * 4096));

    // The edges of the limit: exactly 4096 characters come back whole, and 4098 lose only the last
    // two.
    const std::string exact(4096, 'x');
    EXPECT_EQ(payload<Tolerance>("TOLERANCE", {g(1, exact.c_str())}).text, exact);
    const std::string longer = exact + "yz";
    EXPECT_EQ(payload<Tolerance>("TOLERANCE", {g(1, longer.c_str())}).text, exact);
}

// ----------------------------------------------------------------- multileaders

// Both record names read as the multileader kind; the record's own groups
// are its codec's business (mleader_test.cpp).
TEST(DxfMLeader, BothRecordNamesReadAsMultileaders) {
    // Groups 300 and 301 open and close the context, and the 10 = 3 lies inside it. Without a 20
    // and a 30 the other coordinates stay 0, so the landing is expected at (3, 0, 0).
    const Groups groups = {g(8, "NOTES"), g(100, "AcDbMLeader"), g(300, "CONTEXT_DATA{"),
                           g(40, 1.0), g(10, 3.0), g(301, "}")};
    for (const char* type : {"MLEADER", "MULTILEADER"}) {
        SCOPED_TRACE(type);
        const auto [common, kind] = read(type, groups);
        EXPECT_EQ(common.layer, "NOTES");
        const auto* ml = kind.get<zendral_model::MLeader>();
        ASSERT_NE(ml, nullptr);
        EXPECT_EQ(ml->landing, (Vec3{3, 0, 0}));
        EXPECT_EQ(ml->style, "Standard");
    }
}

// ----------------------------------------------------------------- walker extras

// The dimension that the walker makes of one DIMENSION record.
Dimension walked(const Groups& groups) {
    // The walker adds to a drawing, so each call starts from a bare one and no state passes from
    // one case to the next.
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    dxf_read::Rx rx;
    std::uint64_t unread = 0;
    const std::vector<zendral_dxf::Section> recs = {{"DIMENSION", groups}};
    const auto out = dxf_read::parse_entities(recs, d, rx, unread);
    // The fatal ASSERT macros work only in functions that return void. An exception ends the test
    // as a failure just as well, and it guarantees to callers that they get a real dimension.
    if (out.size() != 1) throw std::runtime_error("no single entity");
    const Dimension* dim = out[0].entity.kind.get<Dimension>();
    if (!dim) throw std::runtime_error("no dimension");
    // dim points into out, which is destroyed on return, so the dimension has to be handed back as
    // a copy.
    return *dim;
}

// A dimension from (0, 0) to (10, 10) of the given type, with its 52 group.
Groups measured(int type, Groups more) {
    // The two points put the measured line at 45 degrees, the base of the aligned angles expected
    // below. The caller's groups come last, so that extended data in them stays behind the
    // record's own groups.
    Groups groups = {g(70, type)};
    add_point(groups, 13, 0, 0, 0);
    add_point(groups, 14, 10, 10, 0);
    return concat(groups, more);
}

// The stored angle is the direction of the measured line plus group 52, brought into one turn. The
// base is 45 degrees for the aligned cases and group 50 for the linear ones: 45 + 30 = 75, 45 -
// 150 = -105, which is 255, and 350 + 30 = 380, which is 20. A 52 that is a multiple of 180 in
// these cases leaves the lines as they are and gives no value.
TEST(DxfDimensionExtras, ObliqueExtensionLines) {
    const struct {
        const char* what;
        Groups groups;
        std::optional<double> oblique; // degrees
    } cases[] = {
        {"aligned, 52 = 30", measured(1, {g(52, 30.0)}), 75.0},
        {"aligned, 52 = 180", measured(1, {g(52, 180.0)}), std::nullopt},
        {"aligned, 52 = 0", measured(1, {g(52, 0.0)}), std::nullopt},
        {"aligned, no 52", measured(1, {}), std::nullopt},
        {"aligned, 52 = -150", measured(1, {g(52, -150.0)}), 255.0},
        {"aligned, 52 = 390", measured(1, {g(52, 390.0)}), 75.0},
        {"aligned, 52 = -360", measured(1, {g(52, -360.0)}), std::nullopt},
        {"aligned read from type 7", measured(7, {g(52, 30.0)}), 75.0},
        {"linear at 90, 52 = 30", measured(0, {g(50, 90.0), g(52, 30.0)}), 120.0},
        {"linear at 350, 52 = 30", measured(0, {g(50, 350.0), g(52, 30.0)}), 20.0},
        {"angular has no extension lines to tilt", measured(2, {g(52, 30.0)}), std::nullopt},
        {"ordinate neither", measured(6, {g(52, 30.0)}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Dimension d = walked(c.groups);
        // Presence is compared first and ends the test on a mismatch, so the value below is only
        // dereferenced when both sides have one.
        ASSERT_EQ(d.marks.oblique.has_value(), c.oblique.has_value());
        if (c.oblique) {
            EXPECT_NEAR(*d.marks.oblique, *c.oblique * kDeg, 1e-12);
        }
    }
    // An aligned dimension without length measures along the x axis.
    const Dimension flat = walked({g(70, 1), g(52, 30.0)});
    // Both points are missing, so they coincide at the origin and the line has no direction of its
    // own. The base is then 0, and 0 + 30 gives 30 instead of 75.
    ASSERT_TRUE(flat.marks.oblique);
    EXPECT_NEAR(*flat.marks.oblique, 30 * kDeg, 1e-12);
}

TEST(DxfDimensionExtras, AssociationsMarksAndArcLengthFromExtendedData) {
    // Two applications share the extended data: an empty ACAD list first, which must not hide ours
    // behind it. In ASSOC the outer braces hold the list and the inner pair one entry: point name,
    // entity handle, snap number. MARKS is left open at the end, because the break's point is
    // still to be added.
    Groups groups =
        measured(1, {g(52, 30.0), g(1001, "ACAD"), g(1000, "DSTYLE"), g(1002, "{"), g(1002, "}"),
                     g(1001, "ZENDRAL"), g(1000, "ASSOC"), g(1002, "{"), g(1002, "{"),
                     g(1000, "p13"), g(1005, "2F"), g(1070, 1), g(1002, "}"), g(1002, "}"),
                     g(1000, "MARKS"), g(1002, "{"), g(1000, "BREAK")});
    add_point(groups, 1010, 5, 5, 0);
    // The rest of the break follows its point, and only then the brace that closes MARKS. Moving
    // this above the add_point call would put the point outside the list.
    groups.insert(groups.end(), {g(1040, 0.5), g(1070, 1), g(1002, "}")});

    const Dimension d = walked(groups);
    EXPECT_EQ(d.kind, (DimKind{DimKind::Aligned{}}));
    EXPECT_EQ(d.assoc, (std::vector<DimAssoc>{{"p13", Handle{0x2F}, {AssocSnap::End{}}}}));
    ASSERT_EQ(d.marks.breaks.size(), 1u);
    EXPECT_EQ(d.marks.breaks[0].at, (Vec3{5, 5, 0}));
    // The oblique angle of the record's own groups joins the marks of the list.
    ASSERT_TRUE(d.marks.oblique);
    EXPECT_NEAR(*d.marks.oblique, 75 * kDeg, 1e-12);

    // The arc-length marker makes any dimension an arc-length one, its point
    // the arc point; an arc-length dimension has no oblique lines.
    Groups arc = measured(1, {g(52, 30.0), g(1001, "ZENDRAL"), g(1000, "ARCLEN"), g(1002, "{")});
    // The point must go in before the closing brace, since it is the content of the ARCLEN list.
    // It ends up in p15, where a type 8 record keeps its own arc point.
    add_point(arc, 1010, 3, 4, 0);
    arc.push_back(g(1002, "}"));
    const Dimension a = walked(arc);
    EXPECT_EQ(a.kind, (DimKind{DimKind::ArcLength{}}));
    EXPECT_EQ(a.p15, (Vec3{3, 4, 0}));
    EXPECT_FALSE(a.marks.oblique);
    EXPECT_TRUE(a.assoc.empty());

    // Without our data nothing changes: a type-8 record stays arc length
    // with its own 15 point.
    Groups own = {g(70, 8)};
    add_point(own, 15, 1, 1, 0);
    const Dimension o = walked(own);
    EXPECT_EQ(o.kind, (DimKind{DimKind::ArcLength{}}));
    EXPECT_EQ(o.p15, (Vec3{1, 1, 0}));
    EXPECT_TRUE(o.marks.empty());
}

// ----------------------------------------------------------------- hostile

// Random groups, our list names and bad numbers through the readers and the
// walker's additions: nothing may crash or trip the sanitizers, and what
// comes back keeps its bounds.
TEST(DxfDimensionHostile, RandomGroupsNeverBreakTheReaders) {
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0,  -0.0, 1e308, -inf, std::numeric_limits<double>::quiet_NaN(),
                               -1.0, 0.5,  30.0,  180.0};
    // Braces, list names, bytes that are not valid UTF-8 and numbers too large for their type are
    // mixed on purpose, so that lists nest, break off and hold the wrong content.
    const char* texts[] = {"",        " ",
                           "{",       "}",
                           "ZENDRAL", "ASSOC",
                           "MARKS",   "ARCLEN",
                           "BREAK",   "JOGGED",
                           "JOGLINE", "INSPECT",
                           "p13",     "defpt",
                           "2A",      "nan",
                           "1e999",   "VPCOLORS",
                           "ARRAY",   "Red",
                           "\xff",    "99999999999999999999"};
    // 1000 and 1002 appear twice to make names and braces more frequent, which gets more rounds
    // into the nested parts of the list readers.
    const std::int32_t codes[] = {1,    2,    3,    10,   11,   13,   14,   15,   20,   21,   23,
                                  30,   31,   42,   50,   52,   53,   70,   71,   72,   230,  1000,
                                  1000, 1001, 1002, 1002, 1005, 1010, 1020, 1030, 1040, 1070, 1071};
    // A fixed seed makes a failing round repeatable. The engine's sequence is set by the C++
    // standard, and taking remainders avoids the library distributions, whose results may differ
    // between implementations.
    std::mt19937 rng(20261216);
    auto pick = [&](auto& arr) { return arr[rng() % std::size(arr)]; };
    for (int round = 0; round < 300; ++round) {
        Groups groups;
        // Between 0 and 79 groups, so an empty record can occur as well.
        const int n = static_cast<int>(rng() % 80);
        for (int k = 0; k < n; ++k) {
            // Half the records open one of our lists somewhere, so that the
            // list readers see bodies of random groups.
            if (round % 2 == 0 && k == n / 2) {
                // VPCOLORS and ARRAY do not belong to dimensions; they are here for the two direct
                // reader calls at the end of the round.
                const char* lists[] = {"ASSOC", "MARKS", "ARCLEN", "VPCOLORS", "ARRAY"};
                groups.insert(groups.end(),
                              {g(1001, "ZENDRAL"), g(1000, pick(lists)), g(1002, "{")});
            }
            const std::int32_t code = pick(codes);
            // The value's type is drawn independently of the code, so a coordinate may hold text
            // and a name may hold a number.
            switch (rng() % 3) {
            case 0:
                groups.push_back(g(code, pick(specials)));
                break;
            case 1:
                // The remainder is unsigned, so it is cast before the subtraction; otherwise small
                // values would wrap around. The result runs from -4 to 11.
                groups.push_back(g(code, static_cast<std::int64_t>(rng() % 16) - 4));
                break;
            default:
                groups.push_back(g(code, pick(texts)));
                break;
            }
        }
        // walked throws unless exactly one dimension comes back, so each round also checks that
        // bad groups never cost the record itself.
        const Dimension d = walked(groups);
        if (d.marks.oblique) {
            // The angle stays in the half-open range from 0 to a full turn. A NaN fails both
            // comparisons, so it cannot slip through either.
            EXPECT_GE(*d.marks.oblique, 0.0);
            EXPECT_LT(*d.marks.oblique, 2 * kPi);
        }
        for (const auto& b : d.marks.breaks) EXPECT_GT(b.size, 0.0);
        if (d.marks.inspect) {
            EXPECT_LE(d.marks.inspect->shape, 2);
        }
        const Tolerance t = payload<Tolerance>("TOLERANCE", groups);
        // The fallback to the x axis holds for random input too: the direction never comes back
        // too short in the plane to give an angle.
        EXPECT_GT(std::hypot(t.dir.x, t.dir.y), 1e-12);
        // These results are not looked at; the calls only have to return.
        payload<Leader>("LEADER", groups);
        dxf_ext::read_array(groups);
        dxf_ext::read_layer_colors(groups);
    }
}

// ----------------------------------------------------------------- whole file

TEST(DxfDimensionFile, AnnotationsReadEndToEnd) {
    const std::string bytes = zendral_io::test::fixture_bytes("annotations.dxf");
    ASSERT_FALSE(bytes.empty());
    auto r = dxf_read::read(bytes);
    ASSERT_TRUE(r);
    const zendral_model::Drawing& d = *r;

    // The reference in the return type matters. Without it the lambda would return a copy of the
    // kind, and the pointers that get takes from it below would dangle. The throw names the
    // handle, so a missing entity is easy to find.
    const auto kind_of = [&](std::uint64_t h) -> const zendral_model::EntityKind& {
        const auto* e = d.model.get(Handle{h});
        if (!e) throw std::runtime_error("no entity " + Handle{h}.hex());
        return e->get()->kind;
    };

    const Dimension* dim = kind_of(0x40).get<Dimension>();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->kind, (DimKind{DimKind::Aligned{}}));
    EXPECT_EQ(dim->p13, (Vec3{0, 0, 0}));
    EXPECT_EQ(dim->p14, (Vec3{10, 10, 0}));
    EXPECT_EQ(dim->style, "ISO-25");
    EXPECT_EQ(dim->block, "*D1");
    // The ACAD DSTYLE list: 41 (arrow size) = 2.5.
    EXPECT_EQ(dim->overrides.get(), (nlohmann::json{{"arrowSize", 2.5}}));
    // Both measured points are tied to the same entity, 0x41, one to its start and one to its end,
    // and the order of the list is part of the comparison.
    EXPECT_EQ(dim->assoc, (std::vector<DimAssoc>{{"p13", Handle{0x41}, {AssocSnap::Start{}}},
                                                 {"p14", Handle{0x41}, {AssocSnap::End{}}}}));
    ASSERT_TRUE(dim->marks.jogLine);
    EXPECT_EQ(*dim->marks.jogLine, (Vec3{5, 6, 0}));
    ASSERT_TRUE(dim->marks.oblique);
    // The line from p13 to p14 runs at 45 degrees, so 75 means another 30 from the record's
    // oblique angle.
    EXPECT_NEAR(*dim->marks.oblique, 75 * kDeg, 1e-12);

    const Dimension* arc = kind_of(0x42).get<Dimension>();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->kind, (DimKind{DimKind::ArcLength{}}));
    EXPECT_EQ(arc->p15, (Vec3{2, 8, 0}));

    const Leader* leader = kind_of(0x43).get<Leader>();
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->vertices, (std::vector<Vec3>{{0, 0, 0}, {4, 3, 0}, {6, 3, 0}}));
    EXPECT_FALSE(leader->arrow);
    EXPECT_TRUE(leader->spline);

    const Tolerance* tol = kind_of(0x44).get<Tolerance>();
    ASSERT_NE(tol, nullptr);
    EXPECT_EQ(tol->dir, (Vec3{0, 1, 0}));
    EXPECT_EQ(tol->text, "{\\Fgdt;n}%%v0.05");

    const auto* ml = kind_of(0x45).get<zendral_model::MLeader>();
    ASSERT_NE(ml, nullptr);
    // A multileader without leaders, text or block is still kept as an entity.
    EXPECT_TRUE(ml->leaders.empty());
    EXPECT_FALSE(ml->text || ml->block);

    // Paper space: the viewport with its layer colours; the layout's own
    // view is no entity and is not counted.
    ASSERT_EQ(d.layouts.size(), 1u);
    ASSERT_EQ(d.layouts[0].entities.size(), 1u);
    const auto* vp =
        d.layouts[0].entities.get(Handle{0x51})->get()->kind.get<zendral_model::Viewport>();
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(vp->frozenLayers, (std::vector<std::string>{"Hidden"}));
    // Pairs in a vector rather than a map, so the order of the overrides is checked as well.
    const std::vector<std::pair<std::string, zendral_color::Color>> colors = {
        {"Walls", zendral_color::Color::Index{1}}, {"Doors", zendral_color::Color::Index{5}}};
    EXPECT_EQ(vp->layerColors, colors);
    EXPECT_TRUE(d.dropped_records.empty());
}

} // namespace
} // namespace zendral_io::entity_test
