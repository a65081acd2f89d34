// The dimension lists of the system's extended data as written, and read back
// by the reader's own list readers.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/ext/write.hpp"
#include "dxf_test_util.hpp"

namespace zendral_io {
namespace {

using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::DimBreak;
using zendral_model::Dimension;
using zendral_model::Handle;
using zendral_model::Inspection;
using zendral_model::JoggedRadius;
using zendral_dxf::Tag;
using zendral_geom::Vec3;
using Tags = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

// A DIMENSION record's tail as the reader sees it: some own groups, then the
// list under the system's application name.
Tags record_with(const Tags& list) {
    // The list readers take a whole record and have to find the list by themselves, so the round
    // trips need the groups that stand before it.
    Tags out{S(100, "AcDbDimension"), S(1001, "ZENDRAL")};
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

DimAssoc assoc(const char* point, std::uint64_t handle, AssocSnap snap) {
    return DimAssoc{point, Handle{handle}, snap};
}

// ---- ASSOC ----------------------------------------------------------------

TEST(DxfExtDimWrite, AssocEntryPerSnapKind) {
    struct Case {
        const char* name;
        AssocSnap snap;
        Tags value; // the groups after the snap number
    };
    // Has no meaning as a position on a circle, and the case below expects 0.0 in its place.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Kinds without a parameter add no group after the snap number. A vertex index has to fit a
    // signed 32-bit integer group, so 5,000,000,000 is written as the largest such value,
    // 2147483647, rather than wrapped to some other vertex.
    const Case cases[] = {
        {"start", {AssocSnap::Start{}}, {}},
        {"end", {AssocSnap::End{}}, {}},
        {"mid", {AssocSnap::Mid{}}, {}},
        {"center", {AssocSnap::Center{}}, {}},
        {"on circle", {AssocSnap::OnCircle{1.25}}, {R(1040, 1.25)}},
        {"on circle, not finite", {AssocSnap::OnCircle{nan}}, {R(1040, 0.0)}},
        {"intersection", {AssocSnap::Intersection{Handle{0xBEEF}}}, {S(1005, "BEEF")}},
        {"vertex", {AssocSnap::Vertex{7}}, {I(1071, 7)}},
        {"vertex above 32 bits", {AssocSnap::Vertex{5'000'000'000ULL}}, {I(1071, 2147483647)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer braces hold the list and an inner pair holds one entry: point name, handle as
        // hex text, snap number. The number is the position of the kind within the variant, so
        // reordering the alternatives would change what is written to files.
        Tags expected{S(1000, "ASSOC"), S(1002, "{"),
                        S(1002, "{"),     S(1000, "p13"),
                        S(1005, "2A"),    I(1070, static_cast<std::int64_t>(c.snap.v.index()))};
        expected.insert(expected.end(), c.value.begin(), c.value.end());
        expected.push_back(S(1002, "}"));
        expected.push_back(S(1002, "}"));
        EXPECT_EQ(dxf_ext::assoc_xdata({assoc("p13", 0x2A, c.snap)}), expected);
    }
}

TEST(DxfExtDimWrite, AssocNumbersSnapsFromZeroToSix) {
    // The numbers are spelled out here, 0 for the first kind and 6 for the last. The test above
    // computes its expected number from the variant and would follow a reordering without failing.
    const Tags tags = dxf_ext::assoc_xdata(
        {assoc("defpt", 1, {AssocSnap::Start{}}), assoc("p14", 2, {AssocSnap::Vertex{3}})});
    EXPECT_EQ(tags, (Tags{S(1000, "ASSOC"), S(1002, "{"), S(1002, "{"), S(1000, "defpt"),
                            S(1005, "1"), I(1070, 0), S(1002, "}"), S(1002, "{"), S(1000, "p14"),
                            S(1005, "2"), I(1070, 6), I(1071, 3), S(1002, "}"), S(1002, "}")}));
}

TEST(DxfExtDimWrite, AssocReadsBackEveryKind) {
    // p13 and p14 occur twice with different entities. Both entries must come back, in order, so
    // the point name does not serve as a unique key.
    const std::vector<DimAssoc> list{
        assoc("defpt", 0x10, {AssocSnap::Start{}}),
        assoc("p13", 0x11, {AssocSnap::End{}}),
        assoc("p14", 0x12, {AssocSnap::Mid{}}),
        assoc("p15", 0x13, {AssocSnap::Center{}}),
        assoc("p16", 0x14, {AssocSnap::OnCircle{4.5}}),
        assoc("p13", 0xABCDEF, {AssocSnap::Intersection{Handle{0x99}}}),
        assoc("p14", 0x15, {AssocSnap::Vertex{12}}),
    };
    EXPECT_EQ(dxf_ext::read_assoc(record_with(dxf_ext::assoc_xdata(list))), list);
}

TEST(DxfExtDimWrite, EmptyAssocStillWritesItsBraces) {
    // An empty list is still a list in the file, unlike the marks, which write no group at all
    // when there are none.
    EXPECT_EQ(dxf_ext::assoc_xdata({}), (Tags{S(1000, "ASSOC"), S(1002, "{"), S(1002, "}")}));
}

// ---- ARCLEN ---------------------------------------------------------------

TEST(DxfExtDimWrite, ArcLengthPointAndRoundTrip) {
    const Vec3 p{3.5, -2.0, 0.75};
    const Tags tags = dxf_ext::arclen_xdata(p);
    EXPECT_EQ(tags, (Tags{S(1000, "ARCLEN"), S(1002, "{"), R(1010, 3.5), R(1020, -2.0),
                            R(1030, 0.75), S(1002, "}")}));
    // The coordinates are exactly representable as doubles and pass through no text here, so the
    // point can be compared for equality.
    EXPECT_EQ(dxf_ext::read_arclen(record_with(tags)), p);
}

TEST(DxfExtDimWrite, ArcLengthNotFiniteIsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each coordinate is treated on its own: the infinite ones of either sign become 0.0 while the
    // finite 1.0 between them is kept.
    const Tags tags = dxf_ext::arclen_xdata({inf, 1.0, -inf});
    EXPECT_EQ(tags, (Tags{S(1000, "ARCLEN"), S(1002, "{"), R(1010, 0.0), R(1020, 1.0),
                            R(1030, 0.0), S(1002, "}")}));
}

// ---- MARKS ----------------------------------------------------------------

TEST(DxfExtDimWrite, NoMarksNoList) {
    Dimension d;
    // Set on its own to show that an oblique angle does not open a MARKS list.
    EXPECT_TRUE(dxf_ext::marks_xdata(d).empty());
    // The oblique angle is written in the record's own groups.
    d.marks.oblique = 0.5;
    EXPECT_TRUE(dxf_ext::marks_xdata(d).empty());
}

TEST(DxfExtDimWrite, EveryMarkInKindOrder) {
    // The marks are assigned in another order than they are written. The output goes jog line,
    // jogged radius, breaks, inspection, with one BREAK heading for each break, and the oblique
    // angle does not appear.
    Dimension d;
    d.marks.oblique = 0.5;
    d.marks.inspect = Inspection{1, "A-1", "100%"};
    d.marks.breaks = {DimBreak{{1, 2, 0}, 0.25, true}, DimBreak{{3, 4, 5}, 0.5, false}};
    d.marks.jogged = JoggedRadius{{10, 11, 0}, {12, 13, 0}};
    d.marks.jogLine = Vec3{7, 8, 9};
    EXPECT_EQ(dxf_ext::marks_xdata(d),
              (Tags{S(1000, "MARKS"), S(1002, "{"),       S(1000, "JOGLINE"), R(1010, 7),
                      R(1020, 8),       R(1030, 9),         S(1000, "JOGGED"),  R(1010, 10),
                      R(1020, 11),      R(1030, 0),         R(1010, 12),        R(1020, 13),
                      R(1030, 0),       S(1000, "BREAK"),   R(1010, 1),         R(1020, 2),
                      R(1030, 0),       R(1040, 0.25),      I(1070, 1),         S(1000, "BREAK"),
                      R(1010, 3),       R(1020, 4),         R(1030, 5),         R(1040, 0.5),
                      I(1070, 0),       S(1000, "INSPECT"), I(1070, 1),         S(1000, "A-1"),
                      S(1000, "100%"),  S(1002, "}")}));
}

TEST(DxfExtDimWrite, MarksReadBack) {
    struct Case {
        const char* name;
        zendral_model::DimMarks marks;
    };
    // Starts from default marks and applies one change, so a case states just the marks it is
    // about. The parameter is generic, which lets each case pass its own lambda.
    auto with = [](auto change) {
        zendral_model::DimMarks m;
        change(m);
        return m;
    };
    // No case sets the oblique angle: the written list leaves it out, so it could not come back
    // from these groups. The last case has an empty inspection label, which must be kept as an
    // empty text and not shift the rate into its place.
    const Case cases[] = {
        {"jog line", with([](auto& m) {
             m.jogLine = Vec3{1, 2, 3};
         })},
        {"jogged", with([](auto& m) {
             m.jogged = JoggedRadius{{1, 1, 0}, {2, 3, 0}};
         })},
        {"breaks", with([](auto& m) {
             m.breaks = {{{1, 2, 0}, 0.25, true}, {{-1, 0, 0}, 3.0, false}};
         })},
        {"inspection", with([](auto& m) {
             m.inspect = Inspection{2, "label", "rate"};
         })},
        {"all", with([](auto& m) {
             m.jogLine = Vec3{1, 2, 0};
             m.jogged = JoggedRadius{{4, 5, 0}, {6, 7, 0}};
             m.breaks = {{{1, 2, 0}, 0.5, false}};
             m.inspect = Inspection{0, "", "x"};
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dimension d;
        d.marks = c.marks;
        EXPECT_EQ(dxf_ext::read_marks(record_with(dxf_ext::marks_xdata(d))), c.marks);
    }
}

TEST(DxfExtDimWrite, AtMostFiveHundredTwelveBreaks) {
    Dimension d;
    // The x coordinate is the number of the break, which lets the check at the end tell which ones
    // were kept.
    for (int k = 0; k < 600; ++k) d.marks.breaks.push_back({{double(k), 0, 0}, 1.0, false});
    const Tags tags = dxf_ext::marks_xdata(d);
    int breaks = 0;
    for (const Tag& t : tags) breaks += t == S(1000, "BREAK") ? 1 : 0;
    EXPECT_EQ(breaks, 512);
    // The first ones are kept: the last break written is number 511.
    ASSERT_GE(tags.size(), 8u);
    // A break takes six groups: its heading, three coordinates, the size and the flag. With the
    // closing brace after it, the last heading is the seventh group from the end and its x the
    // sixth. The size check before this keeps the unsigned subtraction from wrapping.
    EXPECT_EQ(tags[tags.size() - 7], S(1000, "BREAK"));
    EXPECT_EQ(tags[tags.size() - 6], R(1010, 511.0));
}

} // namespace
} // namespace zendral_io
