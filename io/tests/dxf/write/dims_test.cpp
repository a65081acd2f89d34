// The DIMENSION, LEADER, MULTILEADER and MLINE records, checked as the exact
// group lists written and, where the reader knows the record, read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/ext/write.hpp"
#include "dxf/mline.hpp"
#include "dxf/write/mleader.hpp"
#include "dxf/write/records.hpp"
#include "../entity_test_util.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::DimValue;
using dxf_write::W;
using nlohmann::json;
using test::cat;
using test::expect_groups;
using test::head;
using test::P;
using zendral_model::AssocSnap;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Leader;
using zendral_model::MLeader;
using zendral_dxf::Tag;
using zendral_dxf::Version;
using zendral_geom::kPi;
using zendral_geom::Vec3;
using Tags = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

// The handle that entity_of gives each entity. Records show it as the hex text "2A", and the tests
// key the per-entity maps of Ctx with the same value, so a lookup works only when the writer asks
// by the entity's handle.
constexpr std::uint64_t kHandle = 0x2A;

template <class T>
Entity entity_of(const T& payload) {
    Entity e;
    e.handle = Handle{kHandle};
    e.kind = zendral_model::EntityKind{payload};
    return e;
}

// Runs one payload through the record writer, with "1F" as the owner, and returns the groups. The
// writer and its handle counter are dropped on return, so a test that must look at w.next builds
// its own W.
template <class T>
Tags write(const Drawing& d, const T& payload, const Ctx& ctx = Ctx{}, bool paper = false) {
    W w = W::starting_at(256);
    dxf_write::record(w, d, entity_of(payload), payload, "1F", paper, ctx);
    return w.tags;
}

// A dimension of 4 along x. Its text point (5, 6, 7) is not where the layout would put the text,
// so group 11 tells whether the stored point or the computed one was written.
Dimension linear(double rotation) {
    Dimension d;
    d.kind = {DimKind::Linear{rotation}};
    d.defpt = {1, 2, 0};
    d.textMid = {5, 6, 7};
    d.p13 = {0, 0, 0};
    d.p14 = {4, 0, 0};
    d.measurement = 4.0;
    return d;
}

// ---- DIMENSION ------------------------------------------------------------

TEST(DxfWriteDims, LinearDimensionWholeRecord) {
    Dimension d = linear(kPi / 2);
    d.defpt = {3, 1, 0};
    d.p14 = {0, 4, 0};
    d.block = "*D1";
    d.marks.oblique = kPi / 2; // the same as the rotation: no slant
    Ctx ctx;
    ctx.dimension_blocks[Handle{kHandle}] = "*D3";

    // The text sits centred on the vertical dimension line x = 3, halfway
    // between (3, 0) and (3, 4); the stored text point (5, 6, 7) is not used.
    expect_groups(write(Drawing::bare(), d, ctx),
                  cat({head("DIMENSION", "AcDbDimension"),
                       {S(2, "*D3")},
                       P(10, 3, 1, 0),
                       P(11, 3, 2, 0),
                       {I(70, 32), R(42, 4.0), S(3, "")},
                       {S(100, "AcDbAlignedDimension")},
                       P(13, 0, 0, 0),
                       P(14, 0, 4, 0),
                       {R(50, 90.0), R(52, 0.0), S(100, "AcDbRotatedDimension")}}));
}

// Checks the part of the record that depends on the kind. Group 70 is 32 plus the kind's number,
// plus 64 for an ordinate along x and 128 when the user placed the text: an x ordinate with user
// text gives 38 + 64 + 128 = 230.
TEST(DxfWriteDims, DimensionGroupsByKind) {
    struct Case {
        const char* name;
        DimKind kind;
        std::optional<double> oblique;
        bool user_text;
        Tags tail; // from 70 on, the style name left out
    };
    // Group 52 is the oblique angle less the direction of the dimension line, in degrees and
    // brought into 0 to 360. Oblique 90 on a rotation of 30 gives 60, and 0 on 90 gives -90,
    // written as 270. An aligned dimension has no rotation, so the direction from p13 to p14 is
    // used: (1, 1) to (3, 3) is 45, and 90 - 45 = 45. The arc length and angular cases set an
    // oblique angle too, to show that those kinds write no 52.
    const Case cases[] = {
        {"linear, no slant",
         {DimKind::Linear{0.0}},
         std::nullopt,
         false,
         cat({{I(70, 32), S(100, "AcDbAlignedDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0),
              {R(50, 0.0), S(100, "AcDbRotatedDimension")}})},
        {"linear, slanted",
         {DimKind::Linear{kPi / 6}},
         kPi / 2,
         false,
         cat({{I(70, 32), S(100, "AcDbAlignedDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0),
              {R(50, 30.0), R(52, 60.0), S(100, "AcDbRotatedDimension")}})},
        {"linear, slant below the rotation",
         {DimKind::Linear{kPi / 2}},
         0.0,
         false,
         cat({{I(70, 32), S(100, "AcDbAlignedDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0),
              {R(50, 90.0), R(52, 270.0), S(100, "AcDbRotatedDimension")}})},
        {"aligned: slant from the measured direction",
         {DimKind::Aligned{}},
         kPi / 2,
         false,
         cat({{I(70, 33), S(100, "AcDbAlignedDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0),
              {R(52, 45.0)}})},
        {"aligned without slant",
         {DimKind::Aligned{}},
         std::nullopt,
         true,
         cat({{I(70, 33 + 128), S(100, "AcDbAlignedDimension")}, P(13, 1, 1, 0), P(14, 3, 3, 0)})},
        {"arc length: no slant, marked in own data",
         {DimKind::ArcLength{}},
         1.0,
         false,
         cat({{I(70, 33), S(100, "AcDbAlignedDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0),
              {S(1001, "ZENDRAL"), S(1000, "ARCLEN"), S(1002, "{")},
              P(1010, 5, 5, 0),
              {S(1002, "}")}})},
        {"angular",
         {DimKind::Angular{}},
         1.0,
         false,
         cat({{I(70, 34), S(100, "AcDb2LineAngularDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0),
              P(15, 5, 5, 0),
              P(16, 7, 7, 0)})},
        {"three-point angular",
         {DimKind::Angular3P{}},
         std::nullopt,
         true,
         cat({{I(70, 37 + 128), S(100, "AcDb3PointAngularDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0),
              P(15, 5, 5, 0)})},
        {"diameter",
         {DimKind::Diameter{}},
         std::nullopt,
         false,
         cat({{I(70, 35), S(100, "AcDbDiametricDimension")}, P(15, 5, 5, 0), {R(40, 0.0)}})},
        {"radius",
         {DimKind::Radius{}},
         std::nullopt,
         false,
         cat({{I(70, 36), S(100, "AcDbRadialDimension")}, P(15, 5, 5, 0), {R(40, 0.0)}})},
        {"ordinate along y",
         {DimKind::Ordinate{false}},
         std::nullopt,
         false,
         cat({{I(70, 38), S(100, "AcDbOrdinateDimension")}, P(13, 1, 1, 0), P(14, 3, 3, 0)})},
        {"ordinate along x",
         {DimKind::Ordinate{true}},
         std::nullopt,
         true,
         cat({{I(70, 38 + 64 + 128), S(100, "AcDbOrdinateDimension")},
              P(13, 1, 1, 0),
              P(14, 3, 3, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dimension d;
        d.kind = c.kind;
        d.p13 = {1, 1, 0};
        d.p14 = {3, 3, 0};
        d.p15 = {5, 5, 0};
        d.p16 = {7, 7, 0};
        d.marks.oblique = c.oblique;
        d.userTextPos = c.user_text;
        Tags g = write(Drawing::bare(), d);
        // Drop the head up to and with 11, then 42 and 3 after 70.
        ASSERT_GE(g.size(), 18u);
        // Six head groups, the block name and two points of three groups each make 13, so index 13
        // is group 70.
        Tags tail(g.begin() + 13, g.end());
        // The dimension has no text of its own, so no group 1 stands between 42 and 3. The two
        // asserts confirm this before the erase; with another order it would drop the wrong groups
        // and the comparison would mislead.
        ASSERT_EQ(tail[1].code, 42);
        ASSERT_EQ(tail[2], S(3, ""));
        tail.erase(tail.begin() + 1, tail.begin() + 3);
        expect_groups(tail, c.tail);
    }
}

TEST(DxfWriteDims, OptionalDimensionGroups) {
    Dimension d = linear(0.0);
    d.text = "<> TYP";
    d.style = "Arch";
    d.textRotation = kPi / 4;
    d.userTextPos = true;
    const Tags g = write(Drawing::bare(), d);
    expect_groups(Tags(g.begin() + 6, g.begin() + 18),
                  cat({{S(2, "")},
                       P(10, 1, 2, 0),
                       P(11, 5, 6, 7), // moved by the user: kept as it is
                       {I(70, 32 + 128), R(42, 4.0), S(1, "<> TYP"), S(3, "Arch"), R(53, 45.0)}}));
}

// A command that moves a dimension's points (a stretch, a grip edit) leaves
// the measurement and text point it holds as they were; the record takes
// both from the layout of the dimension as it now stands.
TEST(DxfWriteDims, EditedDimensionWritesItsNewMeasurementAndTextPoint) {
    struct Case {
        const char* name;
        Dimension dim;
        double measured;          // group 42
        std::optional<Vec3> text; // group 11; none: not checked here
    };
    // A horizontal dimension of 4 stretched to 10, its line moved up to y 3.
    Dimension stretched = linear(0.0);
    // The text belongs halfway along the dimension line: x = (0 + 10) / 2 = 5 at the line's new y
    // of 3. The stored point (2, 2) is where it sat before the stretch.
    stretched.textMid = {2, 2, 0};
    stretched.p14 = {10, 0, 0};
    stretched.defpt = {10, 3, 0};
    // An aligned dimension whose second point moved from (4, 0) to (3, 4).
    Dimension turned;
    // The distance from (0, 0) to (3, 4) is 5. defpt lies on p14, so the dimension line runs
    // through the measured points themselves and the text centre is their midpoint, (1.5, 2).
    turned.kind = {DimKind::Aligned{}};
    turned.p13 = {0, 0, 0};
    turned.p14 = {3, 4, 0};
    turned.defpt = {3, 4, 0};
    turned.textMid = {2, 0, 0};
    turned.measurement = 4.0;
    // The same with the text moved by the user: its point stays the user's.
    Dimension moved = turned;
    moved.userTextPos = true;
    moved.textMid = {8, 9, 0};
    // A three-point angle opened from 45 to 90 degrees: 42 is in radians.
    Dimension angle;
    angle.kind = {DimKind::Angular3P{}};
    angle.p15 = {0, 0, 0};
    angle.p13 = {1, 0, 0};
    angle.p14 = {0, 1, 0};
    angle.defpt = {1, 1, 0};
    angle.measurement = kPi / 4;
    // A radius whose circle grew from 1 to 2.5.
    Dimension radius;
    radius.kind = {DimKind::Radius{}};
    radius.defpt = {0, 0, 0};
    radius.p15 = {0, 2.5, 0};
    radius.measurement = 1.0;
    const Case cases[] = {
        {"stretched linear", stretched, 10.0, Vec3{5, 3, 0}},
        {"aligned turned", turned, 5.0, Vec3{1.5, 2, 0}},
        {"aligned, text moved by the user", moved, 5.0, Vec3{8, 9, 0}},
        {"three-point angle", angle, kPi / 2, std::nullopt},
        {"radius", radius, 2.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tags g = write(Drawing::bare(), c.dim);
        std::optional<Vec3> at;
        std::optional<double> measured;
        // Takes the first 11 and the first 42. A point is written as x, y and z in consecutive
        // groups, so the loop stops two short of the end to keep i + 2 in range. 42 is never among
        // the last two, since the style name and the kind's groups follow it.
        for (std::size_t i = 0; i + 2 < g.size(); ++i) {
            if (g[i].code == 11 && !at)
                at = Vec3{g[i].f64(), g[i + 1].f64(), g[i + 2].f64()};
            if (g[i].code == 42 && !measured) measured = g[i].f64();
        }
        ASSERT_TRUE(at && measured);
        EXPECT_NEAR(*measured, c.measured, 1e-12);
        if (c.text) {
            EXPECT_NEAR(at->x, c.text->x, 1e-12);
            EXPECT_NEAR(at->y, c.text->y, 1e-12);
            EXPECT_EQ(at->z, c.text->z);
        }
    }
}

// A name held in the context comes before the one the dimension carries. With neither, group 2 is
// still written, as an empty string, so the groups after it keep their places.
TEST(DxfWriteDims, BlockNameFromContextElseOwn) {
    struct Case {
        const char* name;
        std::optional<std::string> ctx_block;
        std::optional<std::string> own;
        const char* written;
    };
    const Case cases[] = {
        {"generated block", "*D7", "*D2", "*D7"},
        {"own block", std::nullopt, "*D2", "*D2"},
        {"none", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dimension d = linear(0.0);
        d.block = c.own;
        Ctx ctx;
        if (c.ctx_block) ctx.dimension_blocks[Handle{kHandle}] = *c.ctx_block;
        ctx.dimension_blocks[Handle{kHandle + 1}] = "*D99"; // another dimension's
        EXPECT_EQ(write(Drawing::bare(), d, ctx)[6], S(2, c.written));
    }
}

// Of the two objects named in the context, "D1" goes into the extension dictionary list as a 360
// and "D2" into the reactor list as a 330. Both lists stand between the entity's handle and its
// owner, so the head grows from six groups to twelve. The 330 inside the braces is the reactor,
// the one after them the owner.
TEST(DxfWriteDims, AssociativeDimensionReactsToItsObject) {
    Ctx ctx;
    ctx.assoc_objects[Handle{kHandle}] = dxf_write::AssocObj{"D1", "D2", {}, 0};
    const Tags g = write(Drawing::bare(), linear(0.0), ctx);
    EXPECT_EQ(Tags(g.begin(), g.begin() + 12),
              (Tags{S(0, "DIMENSION"), S(5, "2A"), S(102, "{ACAD_REACTORS"), S(330, "D2"),
                      S(102, "}"), S(102, "{ACAD_XDICTIONARY"), S(360, "D1"), S(102, "}"),
                      S(330, "1F"), S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbDimension")}));
}

// The dimension's own data sits under a single "ZENDRAL" name at the very end of the record: the
// arc length point, then the associations, then the marks. The expected lists come from the
// dxf_ext builders, so this test fixes their order and place, not their contents.
TEST(DxfWriteDims, OwnExtendedDataInOrder) {
    Dimension d;
    d.kind = {DimKind::ArcLength{}};
    d.p15 = {1, 2, 3};
    d.assoc = {{"p13", Handle{0x77}, {AssocSnap::End{}}}};
    d.marks.jogLine = Vec3{4, 5, 6};
    // Keys that name no variable, or a style field with no group, write no
    // "ACAD" data at all.
    d.overrides = zendral_base::JsonBox(json{{"name", "Other"}, {"NOTAVAR", 3}});
    const Tags g = write(Drawing::bare(), d);
    const Tags expected = cat({{S(1001, "ZENDRAL")},
                                 dxf_ext::arclen_xdata(d.p15),
                                 dxf_ext::assoc_xdata(d.assoc),
                                 dxf_ext::marks_xdata(d)});
    ASSERT_GE(g.size(), expected.size());
    EXPECT_EQ(Tags(g.end() - static_cast<std::ptrdiff_t>(expected.size()), g.end()), expected);
    for (const Tag& t : g) EXPECT_NE(t, S(1001, "ACAD"));
}

TEST(DxfWriteDims, NoExtendedDataWithoutAnyList) {
    const Tags g = write(Drawing::bare(), linear(0.0));
    for (const Tag& t : g) EXPECT_LT(t.code, 1000);
}

// An encoder for the override tests: numbers and strings as they are, the
// arrow block "_Dot" as handle "A7", any other arrow block unknown.
std::optional<DimValue> fake_value(const zendral_io::dxf_ext::DimVarRow& row, const json& v) {
    using zendral_io::dxf_ext::DimVarKind;
    // The row's kind is tested before the JSON type, because an arrow block's name is a string too
    // and would otherwise come out as Text and not as a handle.
    if (row.kind == DimVarKind::ArrowBlock) {
        if (v == "_Dot") return DimValue{DimValue::HandleText{"A7"}};
        return std::nullopt;
    }
    // Integers go first: is_number also holds for them, so in the other order 3 would become a
    // Real and land in a 1040 group.
    if (v.is_number_integer()) return DimValue{DimValue::Int{v.get<std::int64_t>()}};
    if (v.is_number()) return DimValue{DimValue::Real{v.get<double>()}};
    if (v.is_string()) return DimValue{DimValue::Text{v.get<std::string>()}};
    return std::nullopt;
}

Tags dstyle(std::initializer_list<Tag> pairs) {
    Tags out{S(1001, "ACAD"), S(1000, "DSTYLE"), S(1002, "{")};
    out.insert(out.end(), pairs.begin(), pairs.end());
    out.push_back(S(1002, "}"));
    return out;
}

// Each override becomes a pair: a 1070 group with the group code of the variable, then the value
// in a group that fits its type, 1070 for an integer, 1040 for a real, 1000 for a string and 1005
// for a handle.
TEST(DxfWriteDims, OverridePairs) {
    struct Case {
        const char* name;
        json overrides;
        Tags expected;
    };
    // Pairs come in the order of the JSON keys, which nlohmann::json keeps sorted, so "DIMTXT"
    // precedes "dimclrd" and its 140 comes before 176. When a block for one of the two arrows was
    // written, the pair 173, 1 is added at the end to turn on separate arrows; a skipped block
    // must not add it. Integers have to fit in 16 bits: 32767 passes and 40000 is left out.
    const Case cases[] = {
        {"upper-case keys sort first",
         {{"dimclrd", 0}, {"DIMTXT", 0.25}},
         dstyle({I(1070, 140), R(1040, 0.25), I(1070, 176), I(1070, 0)})},
        {"style field names as keys",
         {{"textHeight", 0.5}, {"post", "mm"}},
         dstyle({I(1070, 3), S(1000, "mm"), I(1070, 140), R(1040, 0.5)})},
        {"separate arrow block known",
         {{"DIMBLK1", "_Dot"}, {"DIMTXT", 0.2}},
         dstyle(
             {I(1070, 343), S(1005, "A7"), I(1070, 140), R(1040, 0.2), I(1070, 173), I(1070, 1)})},
        {"second arrow block",
         {{"arrowBlock2", "_Dot"}},
         dstyle({I(1070, 344), S(1005, "A7"), I(1070, 173), I(1070, 1)})},
        {"the common arrow block sets no separate arrows",
         {{"DIMBLK", "_Dot"}},
         dstyle({I(1070, 342), S(1005, "A7")})},
        {"unknown arrow block skipped, no separate arrows",
         {{"DIMBLK1", "_Unknown"}, {"DIMDEC", 3}},
         dstyle({I(1070, 271), I(1070, 3)})},
        {"16-bit limits",
         {{"decimals", -32768}, {"fit", 32767}},
         dstyle({I(1070, 271), I(1070, -32768), I(1070, 289), I(1070, 32767)})},
        {"integer out of range skipped", {{"decimals", 40000}}, {}},
        {"value without encoding skipped", {{"DIMTXT", nullptr}}, {}},
        {"only unknown keys", {{"NOTAVAR", 1}, {"name", "Standard"}}, {}},
        {"not an object", json::array({1, 2}), {}},
        {"empty", json::object(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expected list means that nothing at all is returned: if no pair survives, the
        // application name and the braces are left out as well.
        EXPECT_EQ(dxf_write::dstyle_xdata(c.overrides, fake_value), c.expected);
    }
}

// The encoder is handed the table row and not the key as it was spelled: "dimscale" and
// "extLinetype1" both reach it under their variable names, with group codes 40 and 346. The calls
// follow the order of the keys, D before d before e.
TEST(DxfWriteDims, OverrideValueSeesItsRow) {
    std::vector<std::string> seen;
    const auto spy = [&](const zendral_io::dxf_ext::DimVarRow& row,
                         const json&) -> std::optional<DimValue> {
        seen.push_back(std::string(row.var) + "/" + std::to_string(row.code));
        return std::nullopt;
    };
    dxf_write::dstyle_xdata({{"dimscale", 2.0}, {"extLinetype1", "DASHED"}, {"DIMJOGANG", 30}},
                            spy);
    EXPECT_EQ(seen, (std::vector<std::string>{"DIMJOGANG/50", "DIMSCALE/40", "DIMLTEX1/346"}));
}

// The names change on the way round: the overrides go in under variable names and come back under
// style field names, DIMTXT as textHeight and DIMTAD as textAbove. So the result is compared with
// a separate object and not with the input.
TEST(DxfWriteDims, OverridePairsReadBack) {
    const json overrides{{"DIMTXT", 0.25}, {"DIMDEC", 3}, {"DIMPOST", "mm"}, {"DIMTAD", 1}};
    const Tags tags = dxf_write::dstyle_xdata(overrides, fake_value);
    const zendral_io::dxf_ext::NameMap none;
    const zendral_io::NamesByHandle no_blocks;
    const json read = zendral_io::dxf_ext::read_dimvar_list(
        zendral_io::dxf_ext::xdata_list(zendral_io::dxf_ext::xdata(tags, "ACAD"), "DSTYLE"),
        {none, no_blocks, none});
    EXPECT_EQ(read,
              (json{{"textHeight", 0.25}, {"decimals", 3}, {"post", "mm"}, {"textAbove", 1}}));
}

// Compares the whole dimension after reading, apart from the few values adjusted below. The entity
// reader restores the ordinary groups; associations, marks and the arc length point live in
// extended data and are put back by the dxf_ext readers.
TEST(DxfWriteDims, DimensionReadsBack) {
    struct Case {
        DimKind kind;
        bool p13_p14; // the points the kind writes
        bool p15;
        bool p16;
    };
    const Case cases[] = {
        {{DimKind::Linear{0.5}}, true, false, false},
        {{DimKind::Aligned{}}, true, false, false},
        {{DimKind::Angular{}}, true, true, true},
        {{DimKind::Angular3P{}}, true, true, false},
        {{DimKind::Diameter{}}, false, true, false},
        {{DimKind::Radius{}}, false, true, false},
        {{DimKind::Ordinate{true}}, true, false, false},
        {{DimKind::ArcLength{}}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.v.index());
        Dimension d;
        d.kind = c.kind;
        d.defpt = {1, 2, 0};
        d.textMid = {3, 4, 0};
        // Only points the kind writes are set. Any other would be lost in the record and break the
        // comparison at the end.
        if (c.p13_p14) {
            d.p13 = {5, 6, 0};
            d.p14 = {7, 8, 0};
        }
        if (c.p15) d.p15 = {9, 10, 0};
        if (c.p16) d.p16 = {11, 12, 0};
        d.text = "R<>";
        d.style = "Mech";
        d.measurement = 2.5;
        d.textRotation = 0.25;
        // Needed for the text point to come back as (3, 4, 0): without the flag the record would
        // carry the point computed by the layout.
        d.userTextPos = true;
        d.block = "*D4";
        d.assoc = {{"defpt", Handle{0x51}, {AssocSnap::OnCircle{1.5}}}};
        d.marks.breaks = {{{1, 1, 0}, 0.5, true}};
        d.marks.inspect = zendral_model::Inspection{1, "L", "R"};

        const Tags g = write(Drawing::bare(), d);
        const Tags record(g.begin() + 1, g.end());
        Dimension back = entity_test::payload<Dimension>("DIMENSION", record);
        back.assoc = dxf_ext::read_assoc(record);
        back.marks = dxf_ext::read_marks(record);
        // An arc length dimension is written as an aligned one, type 33, and only the ARCLEN list
        // in the extended data tells the real kind. For the other kinds read_arclen has to return
        // nothing, or they would turn into arc lengths here.
        if (const auto p15 = dxf_ext::read_arclen(record)) {
            back.kind = {DimKind::ArcLength{}};
            back.p15 = *p15;
        }
        // The measurement is written as the layout measures the points, not
        // as stored (EditedDimensionWritesItsNewMeasurementAndTextPoint).
        EXPECT_TRUE(std::isfinite(back.measurement));
        back.measurement = d.measurement;
        // Angles pass through degrees.
        EXPECT_NEAR(back.textRotation, d.textRotation, 1e-12);
        back.textRotation = d.textRotation;
        // 0.5 radians goes through degrees and back and may differ in the last bits. After the
        // tolerance check the exact value is put back, so that the comparison of the whole
        // dimension can hold.
        if (auto* lin = std::get_if<DimKind::Linear>(&back.kind.v)) {
            EXPECT_NEAR(lin->rotation, 0.5, 1e-12);
            lin->rotation = 0.5;
        }
        EXPECT_EQ(back, d);
    }
}

// ---- LEADER ---------------------------------------------------------------

TEST(DxfWriteDims, LeaderWholeRecordAndReadBack) {
    // Group 71 is the arrowhead flag, 72 the spline flag and 76 the number of vertices, which
    // follow as repeated 10 points. Both flags differ from their defaults, which the plain leader
    // below shows as 1 and 0.
    Leader l;
    l.vertices = {{0, 0, 0}, {2, 1, 0}, {4, 1, 0}};
    l.arrow = false;
    l.spline = true;
    l.style = "Notes";
    const Tags g = write(Drawing::bare(), l);
    EXPECT_EQ(g, cat({head("LEADER", "AcDbLeader"),
                      {S(3, "Notes"), I(71, 0), I(72, 1), I(76, 3)},
                      P(10, 0, 0, 0),
                      P(10, 2, 1, 0),
                      P(10, 4, 1, 0)}));
    EXPECT_EQ(entity_test::payload<Leader>("LEADER", Tags(g.begin() + 1, g.end())), l);

    Leader plain;
    plain.style = "";
    EXPECT_EQ(write(Drawing::bare(), plain),
              cat({head("LEADER", "AcDbLeader"), {S(3, ""), I(71, 1), I(72, 0), I(76, 0)}}));
}

// A leader names the entity it points out, and what kind that is, only when
// the preparation found it written beside the leader; the link read with it
// alone writes nothing.
TEST(DxfWriteDims, LeaderNamesItsAnnotationWhenItIsWritten) {
    Leader l;
    l.vertices = {{0, 0, 0}, {2, 1, 0}};
    l.style = "Notes";
    l.annotation = zendral_model::LeaderAnnotation{Handle{0x513}, Handle{kHandle}};
    const Tags points = cat(P(10, 0, 0, 0), P(10, 2, 1, 0));
    EXPECT_EQ(
        write(Drawing::bare(), l),
        cat({head("LEADER", "AcDbLeader"), {S(3, "Notes"), I(71, 1), I(72, 0), I(76, 2)}, points}));
    // The kind from the context becomes 73, between 72 and 76, and the entity's handle becomes 340
    // after the last point.
    for (const std::int64_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        Ctx ctx;
        ctx.leader_targets[Handle{kHandle}] = dxf_write::LeaderTarget{Handle{0x513}, kind};
        const Tags g = write(Drawing::bare(), l, ctx);
        EXPECT_EQ(g, cat({head("LEADER", "AcDbLeader"),
                          {S(3, "Notes"), I(71, 1), I(72, 0), I(73, kind), I(76, 2)},
                          points,
                          {S(340, "513")}}));
        // Read back, the leader points out the same entity again.
        const Leader back = entity_test::payload<Leader>("LEADER", Tags(g.begin() + 1, g.end()));
        ASSERT_TRUE(back.annotation);
        EXPECT_EQ(back.annotation->entity, Handle{0x513});
        EXPECT_EQ(back.annotation->leader, Handle{kHandle});
    }
}

// ---- MULTILEADER ----------------------------------------------------------

TEST(DxfWriteDims, MultileaderRecordResolvesItsReferences) {
    // The writer turns three names into handles for the body: the multileader style, the text
    // style and the block. The expected body comes from dxf_mleader::entity_tags, so what is
    // tested is the handles passed in, not the groups made from them.
    Drawing d = Drawing::bare();
    MLeader ml;
    ml.leaders = {{{0, 0, 0}, {1, 1, 0}}};
    ml.landing = {2, 1, 0};
    ml.text = zendral_model::MText{};
    ml.text->style = "romans";
    ml.block = zendral_model::Insert{};
    ml.block->block = "tag";

    Ctx ctx;
    // These two maps are keyed in upper case while the multileader says "romans" and "tag", so the
    // writer has to fold a name before the lookup.
    ctx.text_styles["ROMANS"] = "T5";
    ctx.block_handles["TAG"] = "B9";
    // The order counts, because an unknown style takes the first entry, M1. The names keep their
    // spelling, and "CALLOUT" still finds "Callout". With no entry at all the handle written is
    // "0".
    ctx.mleader_styles = {{"Standard", "M1"}, {"Callout", "M2"}};

    struct Case {
        const char* name;
        std::string style;
        bool styles;
        const char* handle;
    };
    const Case cases[] = {
        {"named style", "CALLOUT", true, "M2"},
        {"unknown style: the first", "Other", true, "M1"},
        {"no styles", "Callout", false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ml.style = c.style;
        Ctx here = ctx;
        if (!c.styles) here.mleader_styles.clear();
        const Tags expected = cat({head("MULTILEADER", "AcDbMLeader"),
                                     dxf_mleader::entity_tags(d, ml, {c.handle, "T5", "B9"})});
        EXPECT_EQ(write(d, ml, here), expected);
    }

    // Names the context does not hold give no reference.
    ml.style = "Callout";
    Ctx bare;
    bare.mleader_styles = ctx.mleader_styles;
    EXPECT_EQ(write(d, ml, bare),
              cat({head("MULTILEADER", "AcDbMLeader"),
                   dxf_mleader::entity_tags(d, ml, {"M2", std::nullopt, std::nullopt})}));
}

// Paper space adds 67 with value 1 between the entity's subclass marker and the layer, so the head
// has seven groups here.
TEST(DxfWriteDims, MultileaderInPaperSpace) {
    const Tags g = write(Drawing::bare(), MLeader{}, Ctx{}, true);
    EXPECT_EQ(Tags(g.begin(), g.begin() + 7),
              (Tags{S(0, "MULTILEADER"), S(5, "2A"), S(330, "1F"), S(100, "AcDbEntity"), I(67, 1),
                      S(8, "0"), S(100, "AcDbMLeader")}));
}

// One LEADER of the fallback: handle, the multileader's properties, style,
// arrowhead on, the multileader's spline flag, its points then the landing.
Tags fallback_leader(const std::string& handle, const std::string& style, bool spline,
                       const std::vector<Vec3>& points) {
    // Layer "Notes" and colour 3 are what the test below sets on the multileader, and each leader
    // has to inherit them. Group 76 counts all the points given, so the caller passes the landing
    // as the last one.
    Tags out{S(0, "LEADER"),
               S(5, handle),
               S(330, "1F"),
               S(100, "AcDbEntity"),
               S(8, "Notes"),
               I(62, 3),
               S(100, "AcDbLeader"),
               S(3, style),
               I(71, 1),
               I(72, spline ? 1 : 0),
               I(76, static_cast<std::int64_t>(points.size()))};
    for (const Vec3& p : points) {
        const Tags g = P(10, p.x, p.y, p.z);
        out.insert(out.end(), g.begin(), g.end());
    }
    return out;
}

// For the releases here a multileader is replaced by one LEADER for each of its leader lines.
// Their dimension style is the header's DIMSTYLE if that holds a string, else "Standard"; an
// integer there is treated like a missing value.
TEST(DxfWriteDims, OlderReleasesWriteLeadersInstead) {
    struct Case {
        const char* name;
        Version version;
        std::optional<zendral_model::HVal> dimstyle;
        const char* style;
    };
    const Case cases[] = {
        {"2004, current style", Version::R2004, zendral_model::HVal{zendral_model::HVal::Str{"ISO-25"}},
         "ISO-25"},
        {"2000, no current style", Version::R2000, std::nullopt, "Standard"},
        {"2004, current style not a text", Version::R2004,
         zendral_model::HVal{zendral_model::HVal::Int{3}}, "Standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        if (c.dimstyle) d.header.set("DIMSTYLE", *c.dimstyle);
        MLeader ml;
        // The second line has a single point. The landing is appended to each, so the leaders have
        // 3 and 2 vertices, and even the short one has enough for a line.
        ml.leaders = {{{0, 0, 0}, {1, 1, 0}}, {{5, 0, 0}}};
        ml.landing = {3, 1, 0};
        ml.spline = true;
        Entity e = entity_of(ml);
        e.common.layer = "Notes";
        e.common.color = zendral_color::Color{zendral_color::Color::Index{3}};
        Ctx ctx;
        ctx.version = c.version;

        W w = W::starting_at(256);
        // The writer starts 0x1000 above the counter it is given: 256 is 0x100, which makes
        // 0x1100.
        ASSERT_EQ(w.next, 0x1100u);
        dxf_write::record(w, d, e, ml, "1F", false, ctx);
        EXPECT_EQ(w.tags,
                  cat({fallback_leader("1100", c.style, true, {{0, 0, 0}, {1, 1, 0}, {3, 1, 0}}),
                       fallback_leader("1101", c.style, true, {{5, 0, 0}, {3, 1, 0}})}));
        EXPECT_EQ(w.next, 0x1102u);
    }
}

// At most 64 leaders are written, and the other 6 of the 70 are dropped. The handles show it: the
// last is 0x1100 + 63 = 0x113F.
TEST(DxfWriteDims, FallbackKeepsSixtyFourLeaders) {
    MLeader ml;
    for (int k = 0; k < 70; ++k) ml.leaders.push_back({{double(k), 0, 0}});
    Ctx ctx;
    ctx.version = Version::R2004;
    W w = W::starting_at(256);
    dxf_write::mleader_fallback(w, Drawing::bare(), entity_of(ml), ml, "1F", true, ctx);

    std::vector<std::string> handles;
    int paper = 0;
    for (std::size_t k = 0; k < w.tags.size(); ++k) {
        if (w.tags[k] == S(0, "LEADER")) handles.push_back(w.tags[k + 1].str());
        if (w.tags[k] == I(67, 1)) ++paper;
    }
    ASSERT_EQ(handles.size(), 64u);
    EXPECT_EQ(paper, 64);
    EXPECT_EQ(handles.front(), "1100");
    EXPECT_EQ(handles.back(), "113F");
    // None reuses the multileader's own handle.
    for (const std::string& h : handles) EXPECT_NE(h, "2A");
}

// ---- MLINE ----------------------------------------------------------------

TEST(DxfWriteDims, MultilineHeadThenItsBody) {
    // One context serves both the write and the expected list, so the style handle looked up for
    // "Walls" is the same on both sides.
    zendral_model::MLine ml;
    ml.style = "Walls";
    const Ctx ctx;
    const Tags g = write(Drawing::bare(), ml, ctx);
    EXPECT_EQ(g, cat({head("MLINE", "AcDbMline"),
                      dxf_mline::entity_tags(ml, ctx.mline_plan.handle("Walls"))}));
}

} // namespace
} // namespace zendral_io
