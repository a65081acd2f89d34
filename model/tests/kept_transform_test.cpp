// Plane edits of records kept as read: each kind whose groups the format
// gives as geometry, under a move, a turn, a scale and a mirror, and the
// records that cannot follow an edit, which stay exactly as read.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/kept_transform.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Mat3;

// Groups written "code value|code value|...".
std::vector<RawTag> groups(std::string_view text) {
    std::vector<RawTag> out;
    while (!text.empty()) {
        const std::size_t bar = text.find('|');
        const std::string_view item = text.substr(0, bar);
        const std::size_t space = item.find(' ');
        out.push_back({std::stoi(std::string(item.substr(0, space))),
                       space == std::string_view::npos ? "" : std::string(item.substr(space + 1))});
        text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    }
    return out;
}

std::string listing(const std::vector<RawTag>& tags) {
    std::string out;
    for (const RawTag& t : tags) out += std::to_string(t.code) + " " + t.value + "|";
    return out;
}

// The same codes in the same order, numbers within 1e-9 and other texts
// equal.
::testing::AssertionResult same_groups(const std::vector<RawTag>& got,
                                       const std::vector<RawTag>& want) {
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        if (got[i].code != want[i].code) {
            same = false;
            break;
        }
        const auto a = parse_decimal_f64(got[i].value);
        const auto b = parse_decimal_f64(want[i].value);
        same = (a && b) ? std::fabs(*a - *b) <= 1e-9 : got[i].value == want[i].value;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n got: " << listing(got)
                                         << "\nwant: " << listing(want);
}

const Mat3 kMove = Mat3::translate({10.0, 5.0});
const Mat3 kTurn = Mat3::rotate(std::acos(-1.0) / 2.0); // a quarter turn about the origin
const Mat3 kTwice = Mat3::scale(2.0, 2.0);
const Mat3 kMirrorY = Mat3::mirror({0.0, 0.0}, {0.0, 1.0}); // x -> -x

struct Case {
    const char* name;
    const char* type;
    const char* in;
    Mat3 m;
    const char* out;
};

// The shape's insertion point is a world point, its size a length and its
// angle turns as a text's does (kept by a mirror, which keeps it readable).
// The underlay is placed as a block reference is: its point in the object
// coordinates of its normal, its scales multiplied, a mirror negating its y
// scale. A group the record leaves out that the edit changes is written in
// its place, and the clip boundary stays in the underlay's own coordinates.
const Case kCases[] = {
    {"shape moved", "SHAPE",
     "5 889|100 AcDbEntity|8 0|100 AcDbShape|10 15.25|20 -20.5|30 0.0|40 1.0|2 MY-SHAPE", kMove,
     "5 889|100 AcDbEntity|8 0|100 AcDbShape|10 25.25|20 -15.5|30 0.0|40 1.0|2 MY-SHAPE"},
    {"shape turned", "SHAPE",
     "100 AcDbEntity|100 AcDbShape|10 1|20 2|30 3|40 1.5|2 S|50 30|41 0.8|51 15", kTurn,
     "100 AcDbEntity|100 AcDbShape|10 -2|20 1|30 3|40 1.5|2 S|50 120|41 0.8|51 15"},
    {"shape turned, its angle written after its name", "SHAPE",
     "100 AcDbEntity|100 AcDbShape|10 1|20 2|30 0|40 1.5|2 S|41 0.8", kTurn,
     "100 AcDbEntity|100 AcDbShape|10 -2|20 1|30 0|40 1.5|2 S|50 90|41 0.8"},
    {"shape mirrored keeps its angle", "SHAPE",
     "100 AcDbEntity|100 AcDbShape|10 1|20 2|30 0|40 1.5|2 S|50 30", kMirrorY,
     "100 AcDbEntity|100 AcDbShape|10 -1|20 2|30 0|40 1.5|2 S|50 30"},
    {"shape scaled", "SHAPE", "100 AcDbEntity|100 AcDbShape|10 1|20 2|30 0|40 1.5|2 S", kTwice,
     "100 AcDbEntity|100 AcDbShape|10 2|20 4|30 0|40 3|2 S"},
    {"shape of a release without subclass markers", "SHAPE", "5 889|8 0|10 1|20 2|30 0|40 1|2 S",
     kTurn, "5 889|8 0|10 -2|20 1|30 0|40 1|2 S|50 90"},
    {"underlay moved", "PDFUNDERLAY",
     "100 AcDbEntity|160 8|310 0800000000000000|100 AcDbUnderlayReference|340 D06|10 16.25|20 "
     "15|30 0|280 3|281 100|282 0",
     kMove,
     "100 AcDbEntity|160 8|310 0800000000000000|100 AcDbUnderlayReference|340 D06|10 26.25|20 "
     "20|30 0|280 3|281 100|282 0"},
    {"underlay turned", "PDFUNDERLAY",
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 1|20 2|30 0|280 3", kTurn,
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 -2|20 1|30 0|50 90|280 3"},
    {"underlay scaled", "DWFUNDERLAY",
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 1|20 2|30 0|42 3|280 3|11 0.5|21 "
     "0.25|11 4|21 3",
     kTwice,
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 2|20 4|30 0|41 2|42 6|43 2|280 3|11 "
     "0.5|21 0.25|11 4|21 3"},
    {"underlay mirrored", "DGNUNDERLAY",
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 1|20 2|30 0|41 2|42 2|43 2|50 30|280 3",
     kMirrorY,
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 -1|20 2|30 0|41 2|42 -2|43 2|50 "
     "150|280 3"},
    // The normal (0, 1, 0) has object x along −x, y along z: object (1, 2, 3)
    // lies at (−1, 3, 2), and a move by (10, 5) puts it at object (−9, 2, 8).
    {"underlay on a vertical plane moved", "PDFUNDERLAY",
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 1|20 2|30 3|50 30|210 0|220 1|230 0",
     kMove,
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 -9|20 2|30 8|50 30|210 0|220 1|230 0"},
    // A quarter turn about z takes that plane to the normal (−1, 0, 0), whose
    // object axes are the old ones turned with it: object values stay.
    {"underlay on a vertical plane turned", "PDFUNDERLAY",
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 1|20 2|30 3|50 30|210 0|220 1|230 0",
     kTurn,
     "100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 1|20 2|30 3|50 30|210 -1|220 0|230 0"},
    // The dimension's block is placed at its group 12 point, which the record
    // leaves out at the origin: the move writes it, after the text point.
    {"arc-length dimension moved", "ARC_DIMENSION",
     "100 AcDbEntity|100 AcDbDimension|280 0|2 *D1|3 EZ|10 8.5|20 8.5|30 0|11 8.75|21 8.75|31 "
     "0|70 40|71 5|1 <>|100 AcDbArcDimension|13 10|23 0|33 0|14 0|24 10|34 0|15 0|25 0|35 0|40 "
     "0|41 0|70 0|71 0|16 0|26 0|36 0|17 0|27 0|37 0",
     kMove,
     "100 AcDbEntity|100 AcDbDimension|280 0|2 *D1|3 EZ|10 18.5|20 13.5|30 0|11 18.75|21 "
     "13.75|31 0|12 10|22 5|32 0|70 40|71 5|1 <>|100 AcDbArcDimension|13 20|23 5|33 0|14 10|24 "
     "15|34 0|15 10|25 5|35 0|40 0|41 0|70 0|71 0|16 10|26 5|36 0|17 10|27 5|37 0"},
    {"arc-length dimension turned", "ARC_DIMENSION",
     "100 AcDbEntity|100 AcDbDimension|2 *D1|10 1|20 2|30 0|11 3|21 4|31 0|12 1|22 0|32 0|70 "
     "40|53 10|51 -30|100 AcDbArcDimension|13 10|23 0|33 0|14 0|24 10|34 0|15 0|25 0|35 0|40 "
     "0.5|41 1.5",
     kTurn,
     "100 AcDbEntity|100 AcDbDimension|2 *D1|10 -2|20 1|30 0|11 -4|21 3|31 0|12 0|22 1|32 0|70 "
     "40|53 10|51 -120|100 AcDbArcDimension|13 0|23 10|33 0|14 -10|24 0|34 0|15 0|25 0|35 0|40 "
     "0.5|41 1.5"},
    {"large radial dimension mirrored", "LARGE_RADIAL_DIMENSION",
     "100 AcDbEntity|100 AcDbDimension|2 *D2|10 1|20 2|30 0|11 3|21 4|31 0|70 9|100 "
     "AcDbRadialDimensionLarge|13 5|23 6|33 0|14 7|24 8|34 0|15 9|25 1|35 0|40 0.785",
     kMirrorY,
     "100 AcDbEntity|100 AcDbDimension|2 *D2|10 -1|20 2|30 0|11 -3|21 4|31 0|70 9|100 "
     "AcDbRadialDimensionLarge|13 -5|23 6|33 0|14 -7|24 8|34 0|15 -9|25 1|35 0|40 0.785"},
    // Vertices are points; the vertex and face counts (92, 93) and the face
    // list are not.
    {"mesh moved", "MESH",
     "100 AcDbEntity|100 AcDbSubDMesh|71 2|72 0|91 0|92 2|10 1|20 2|30 3|10 4|20 5|30 6|93 "
     "3|90 2|90 0|90 1",
     kMove,
     "100 AcDbEntity|100 AcDbSubDMesh|71 2|72 0|91 0|92 2|10 11|20 7|30 3|10 14|20 10|30 6|93 "
     "3|90 2|90 0|90 1"},
    {"light scaled", "LIGHT",
     "100 AcDbEntity|100 AcDbLight|90 1|1 L|70 3|10 1|20 2|30 3|11 4|21 5|31 0|41 1|42 10|50 "
     "45|51 50",
     kTwice,
     "100 AcDbEntity|100 AcDbLight|90 1|1 L|70 3|10 2|20 4|30 3|11 8|21 10|31 0|41 2|42 20|50 "
     "45|51 50"},
    // Application groups and extended data are not the record's geometry.
    {"groups of applications and extended data stay", "SHAPE",
     "102 {ACAD_REACTORS|10 5|20 5|102 }|100 AcDbEntity|100 AcDbShape|10 1|20 2|30 0|40 1|2 "
     "S|1001 APP|1010 1|1020 2|1030 0",
     kMove,
     "102 {ACAD_REACTORS|10 5|20 5|102 }|100 AcDbEntity|100 AcDbShape|10 11|20 7|30 0|40 1|2 "
     "S|1001 APP|1010 1|1020 2|1030 0"},
};

TEST(KeptTransform, EachKindFollowsTheEditAsTheFormatDefinesIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Unknown before{c.type, groups(c.in)};
        EXPECT_EQ(kept_refusal(before, c.m), std::nullopt);
        EntityKind k{before};
        k.transform(c.m);
        EXPECT_TRUE(same_groups(k.get<Unknown>()->tags, groups(c.out)));
        EXPECT_EQ(k.get<Unknown>()->dxf_type, c.type);
    }
}

// A move changes nothing but positions: sizes and angles keep their texts.
TEST(KeptTransform, AMoveRewritesOnlyPositions) {
    const Unknown before{"PDFUNDERLAY",
                         groups("100 AcDbEntity|100 AcDbUnderlayReference|340 D06|10 1|20 2|30 "
                                "0|41 0.1|42 0.1|43 0.1|50 33.3")};
    EntityKind k{before};
    k.transform(kMove);
    const std::vector<RawTag>& after = k.get<Unknown>()->tags;
    ASSERT_EQ(after.size(), before.tags.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i].code == 10 || after[i].code == 20) continue;
        EXPECT_EQ(after[i], before.tags[i]);
    }
    EXPECT_EQ(after[3], (RawTag{10, "11"}));
    EXPECT_EQ(after[4], (RawTag{20, "7"}));
}

// The normal of a tilted record is carried with it, and the entity's own
// extrusion follows its groups.
TEST(KeptTransform, TheEntityExtrusionFollowsTheRecordsNormal) {
    Entity e;
    e.kind = EntityKind{Unknown{"SHAPE", groups("100 AcDbEntity|100 AcDbShape|10 1|20 2|30 3|40 "
                                                "1|2 S|210 0|220 1|230 0")}};
    e.common.extrusion = {0.0, 1.0, 0.0};
    transform_entity(e, kTurn);
    EXPECT_NEAR(e.common.extrusion.x, -1.0, 1e-12);
    EXPECT_NEAR(e.common.extrusion.y, 0.0, 1e-12);
    EXPECT_NEAR(e.common.extrusion.z, 0.0, 1e-12);
    // A world point: turned as it stands.
    EXPECT_TRUE(same_groups(e.kind.get<Unknown>()->tags,
                            groups("100 AcDbEntity|100 AcDbShape|10 -2|20 1|30 3|40 1|2 S|210 "
                                   "-1|220 0|230 0")));
}

struct Refusal {
    const char* name;
    const char* type;
    const char* in;
    Mat3 m;
    const char* why;
};

const Refusal kRefusals[] = {
    {"a 3D solid", "3DSOLID", "100 AcDbEntity|100 AcDbModelerGeometry|290 1|2 {abc}", kMove,
     "3D modeler data cannot be transformed"},
    {"a region", "REGION", "100 AcDbEntity|100 AcDbModelerGeometry|1 data", kTurn,
     "3D modeler data cannot be transformed"},
    {"a proxy entity", "ACAD_PROXY_ENTITY", "100 AcDbEntity|100 AcDbProxyEntity|90 498|10 1|20 2",
     kMove, "an application's own data cannot be transformed"},
    {"a kind the program does not know", "AEC_WALL", "100 AcDbEntity|10 1|20 2", kMove,
     "the program does not know the geometry of the kind"},
    {"a point that does not read", "SHAPE", "100 AcDbEntity|100 AcDbShape|10 x|20 2|30 0|40 1",
     kMove, "a coordinate, size or angle does not read as a number"},
    {"a point without its y", "MESH", "100 AcDbEntity|100 AcDbSubDMesh|92 1|10 1|30 0", kMove,
     "a coordinate, size or angle does not read as a number"},
    {"a subclass that is missing", "PDFUNDERLAY", "100 AcDbEntity|10 1|20 2|30 0", kMove,
     "a coordinate, size or angle does not read as a number"},
    {"proxy graphics shorter than they say", "MESH",
     "100 AcDbEntity|160 16|310 0800000000000000|100 AcDbSubDMesh|92 1|10 1|20 2|30 3", kMove,
     "the proxy graphics do not read"},
    {"an edit without size", "SHAPE", "100 AcDbEntity|100 AcDbShape|10 1|20 2|30 0|40 1",
     Mat3::scale(0.0, 0.0), "the edit collapses the geometry"},
    {"a number taken out of range", "SHAPE", "100 AcDbEntity|100 AcDbShape|10 1e308|20 2|30 0",
     Mat3::scale(10.0, 10.0), "the edit takes a number out of range"},
    {"a tilted dimension turned", "ARC_DIMENSION",
     "100 AcDbEntity|100 AcDbDimension|2 *D1|10 1|20 2|30 0|11 3|21 4|31 0|210 0|220 1|230 "
     "0|100 AcDbArcDimension|13 1|23 0|33 0",
     kTurn, "the block that draws it lies off the world plane, and only a move carries it"},
};

TEST(KeptTransform, RecordsThatCannotFollowStayAsRead) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        const Unknown before{r.type, groups(r.in)};
        EXPECT_EQ(kept_refusal(before, r.m), std::optional<std::string>(r.why));
        EntityKind k{before};
        k.transform(r.m);
        EXPECT_EQ(*k.get<Unknown>(), before);
    }
    // The tilted dimension follows a move: its block moves with its point.
    const Unknown tilted{"ARC_DIMENSION", groups(kRefusals[std::size(kRefusals) - 1].in)};
    EXPECT_EQ(kept_refusal(tilted, kMove), std::nullopt);
}

// --- Proxy graphics ---

void put_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void put_f64(std::vector<std::uint8_t>& b, double d) {
    std::uint64_t u = 0;
    std::memcpy(&u, &d, sizeof d);
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
}
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
    return v;
}
double f64_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint64_t u = 0;
    for (int k = 7; k >= 0; --k) u = (u << 8) | b[at + static_cast<std::size_t>(k)];
    double d = 0.0;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// A graphic of its extents (two corners) and one line of a polyline command.
std::vector<std::uint8_t> graphic() {
    std::vector<std::uint8_t> b;
    put_u32(b, 0); // the total, set below
    put_u32(b, 2);
    put_u32(b, 8 + 48);
    put_u32(b, 1);
    for (double v : {1.0, 2.0, 0.0, 3.0, 4.0, 0.0}) put_f64(b, v);
    put_u32(b, 8 + 4 + 48);
    put_u32(b, 6);
    put_u32(b, 2);
    for (double v : {1.0, 2.0, 0.0, 3.0, 4.0, 0.0}) put_f64(b, v);
    const std::uint32_t n = static_cast<std::uint32_t>(b.size());
    for (int k = 0; k < 4; ++k) b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(n >> (8 * k));
    return b;
}

std::string hex(const std::vector<std::uint8_t>& b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t c : b) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

std::vector<std::uint8_t> graphic_of(const std::vector<RawTag>& tags) {
    std::string text;
    for (const RawTag& t : tags)
        if (t.code == 310) text += t.value;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The graphic keeps its commands and gains the edit as a matrix around them
// (rows, the translation last), its extents box moved; a second edit
// composes with the first rather than wrapping again.
TEST(KeptTransform, ProxyGraphicsFollowTheEdit) {
    const std::vector<std::uint8_t> g = graphic();
    const Unknown mesh{"MESH", groups("100 AcDbEntity|160 " + std::to_string(g.size()) + "|310 " +
                                      hex(g) + "|100 AcDbSubDMesh|92 1|10 1|20 2|30 0")};
    EntityKind k{mesh};
    k.transform(kMove);
    const std::vector<RawTag>& tags = k.get<Unknown>()->tags;
    const std::vector<std::uint8_t> once = graphic_of(tags);
    ASSERT_EQ(once.size(), g.size() + 136 + 8);
    EXPECT_EQ(tags[1], (RawTag{160, std::to_string(once.size())}));
    EXPECT_EQ(u32_at(once, 0), once.size());
    EXPECT_EQ(u32_at(once, 4), 4u);
    // The extents: (11, 7, 0) to (13, 9, 0).
    EXPECT_EQ(f64_at(once, 16), 11.0);
    EXPECT_EQ(f64_at(once, 24), 7.0);
    EXPECT_EQ(f64_at(once, 40), 13.0);
    EXPECT_EQ(f64_at(once, 48), 9.0);
    // The matrix after them, then the polyline as it was, then its end.
    const std::size_t push = 8 + 56;
    EXPECT_EQ(u32_at(once, push), 136u);
    EXPECT_EQ(u32_at(once, push + 4), 29u);
    const double want[16] = {1, 0, 0, 10, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(f64_at(once, push + 8 + 8 * i), want[i]) << i;
    EXPECT_TRUE(std::equal(g.begin() + 64, g.end(), once.begin() + push + 136));
    EXPECT_EQ(u32_at(once, once.size() - 8), 8u);
    EXPECT_EQ(u32_at(once, once.size() - 4), 31u);

    k.transform(kTurn);
    const std::vector<std::uint8_t> twice = graphic_of(k.get<Unknown>()->tags);
    ASSERT_EQ(twice.size(), once.size());
    // The turn after the move: (x, y) -> (-y - 5, x + 10).
    const double composed[16] = {0, -1, 0, -5, 1, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(f64_at(twice, push + 8 + 8 * i), composed[i], 1e-12) << i;
}

// More than 127 bytes of graphics go into one group of 127 bytes after
// another, as the format writes them.
TEST(KeptTransform, ProxyGraphicsAreWrittenInChunks) {
    const std::vector<std::uint8_t> g = graphic();
    const Unknown mesh{"MESH", groups("100 AcDbEntity|92 " + std::to_string(g.size()) + "|310 " +
                                      hex(g) + "|100 AcDbSubDMesh|92 1|10 1|20 2|30 0")};
    EntityKind k{mesh};
    k.transform(kMove);
    std::vector<std::size_t> sizes;
    for (const RawTag& t : k.get<Unknown>()->tags)
        if (t.code == 310) sizes.push_back(t.value.size() / 2);
    // 124 bytes, a matrix of 136 and its end of 8: 268 in all.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{127, 127, 14}));
    EXPECT_EQ(k.get<Unknown>()->tags[1].code, 92);
}

// --- The block that draws a kept dimension ---

Drawing drawing_with_picture() {
    Drawing d;
    Block b = Block::make("*D1");
    Entity line;
    line.handle = Handle{0x50};
    line.kind = EntityKind{Line{{10.0, 0.0, 0.0}, {10.0, 2.0, 0.0}}};
    b.entities.push(std::move(line));
    d.blocks["*D1"] = std::make_shared<const Block>(std::move(b));
    d.next_handle = 0x100;
    return d;
}

const char* kArcDimension = "100 AcDbEntity|100 AcDbDimension|2 *D1|10 1|20 2|30 0|11 3|21 4|31 "
                            "0|70 40|100 AcDbArcDimension|13 10|23 0|33 0";

TEST(KeptTransform, ATurnGivesAKeptDimensionAPictureOfItsOwn) {
    Drawing d = drawing_with_picture();
    Unknown dim{"ARC_DIMENSION", groups(kArcDimension)};
    const Mat3 turn = Mat3::rotate_about({1.0, 1.0}, std::acos(-1.0) / 2.0);
    EntityKind k{dim};
    k.transform(turn);
    Unknown& moved = *k.get<Unknown>();
    ASSERT_TRUE(carry_kept_picture(d, moved, turn));
    EXPECT_EQ(moved.tags[2], (RawTag{2, "*D2"}));
    const auto* copy = d.block("*D2");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ((*copy)->entities.size(), 1u);
    const Entity& line = **(*copy)->entities.begin();
    EXPECT_EQ(line.handle, Handle{0x100});
    EXPECT_EQ(d.next_handle, 0x101u);
    // The content turned about the origin: drawn at the group 12 point, the
    // turn's image of the origin, it lies where the turn puts the old one.
    const Line* l = line.kind.get<Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->a.x, 0.0, 1e-12);
    EXPECT_NEAR(l->a.y, 10.0, 1e-12);
    EXPECT_NEAR(l->b.x, -2.0, 1e-12);
    EXPECT_NEAR(l->b.y, 10.0, 1e-12);
    const std::vector<RawTag> want =
        groups("100 AcDbEntity|100 AcDbDimension|2 *D2|10 0|20 1|30 0|11 -2|21 3|31 0|12 2|22 "
               "0|32 0|70 40|100 AcDbArcDimension|13 2|23 10|33 0");
    EXPECT_TRUE(same_groups(moved.tags, want));
    // The old picture stays for whoever else names it.
    const Line* old = (*d.block("*D1"))->entities.begin()->get()->kind.get<Line>();
    EXPECT_EQ(old->a, (Vec3{10.0, 0.0, 0.0}));
}

TEST(KeptTransform, AMoveCarriesTheDimensionsPictureByItsPoint) {
    Drawing d = drawing_with_picture();
    Unknown dim{"ARC_DIMENSION", groups(kArcDimension)};
    EntityKind k{dim};
    k.transform(kMove);
    ASSERT_TRUE(carry_kept_picture(d, *k.get<Unknown>(), kMove));
    EXPECT_EQ(k.get<Unknown>()->tags[2], (RawTag{2, "*D1"}));
    EXPECT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.next_handle, 0x100u);
}

TEST(KeptTransform, AtTheTopAPicturesCopyTakesAHandleNothingHolds) {
    Drawing d = drawing_with_picture();
    d.next_handle = std::numeric_limits<std::uint64_t>::max();
    d.model.push(Entity{Handle{0x100}, Common{}, EntityKind{Line{{0, 0, 0}, {1, 0, 0}}}});
    Unknown dim{"ARC_DIMENSION", groups(kArcDimension)};
    EntityKind k{dim};
    k.transform(kTurn);
    ASSERT_TRUE(carry_kept_picture(d, *k.get<Unknown>(), kTurn));
    const auto* copy = d.block("*D2");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ((*copy)->entities.size(), 1u);
    EXPECT_EQ((*(*copy)->entities.begin())->handle, Handle{0x101});
    EXPECT_EQ(d.next_handle, std::numeric_limits<std::uint64_t>::max());
}

TEST(KeptTransform, APictureNeedsHandlesForItsCopy) {
    // The counter at the top and no handle free below it.
    Drawing d = drawing_with_picture();
    d.next_handle = std::numeric_limits<std::uint64_t>::max();
    d.free_from = std::numeric_limits<std::uint64_t>::max();
    Unknown dim{"ARC_DIMENSION", groups(kArcDimension)};
    const Unknown before = dim;
    EXPECT_FALSE(carry_kept_picture(d, dim, kTurn));
    EXPECT_EQ(dim, before);
    EXPECT_EQ(d.blocks.size(), 1u);
}

} // namespace
