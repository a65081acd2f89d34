// The entity entry: which records become which kinds, the properties every
// entity shares, the object coordinate system and the group lookups.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dxf/read/entity_groups.hpp"
#include "../entity_test_util.hpp"
#include "zendral_dxf/tokenizer.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Color;
using zendral_model::Common;
using zendral_model::KindId;
using zendral_model::Lineweight;
using zendral_model::RawTag;
using zendral_model::Transparency;
using zendral_model::Unknown;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

// An expected value starts from the defaults and states just its differences. The whole Common is
// compared, so a group that also disturbs another property makes its case fail.
Common with(const std::function<void(Common&)>& change) {
    Common c;
    change(c);
    return c;
}

struct CommonCase {
    const char* what;
    Groups groups;
    Common expected;
};

// A lineweight or colour number out of range falls back to by layer instead of moving to the
// nearest limit: 212 is one above the largest lineweight and does not become 211. Transparency
// differs and stops at its limit of 90 %.
TEST(DxfEntityCommon, EachPropertyFromItsGroup) {
    // NaN is neither above nor below 0, so a reader that only replaced scales <= 0 would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CommonCase cases[] = {
        {"no groups: every default", {}, Common{}},
        {"layer", {g(8, "Walls")}, with([](Common& c) { c.layer = "Walls"; })},
        {"the first of two layers", {g(8, "A"), g(8, "B")}, with([](Common& c) { c.layer = "A"; })},
        {"linetype", {g(6, "DASHED")}, with([](Common& c) { c.linetype = "DASHED"; })},
        {"62 = 0 is by block", {g(62, 0)}, with([](Common& c) { c.color = Color::ByBlock{}; })},
        {"62 = 256 is by layer", {g(62, 256)}, Common{}},
        {"62 = 7 is index 7", {g(62, 7)}, with([](Common& c) { c.color = Color::Index{7}; })},
        {"62 = 255", {g(62, 255)}, with([](Common& c) { c.color = Color::Index{255}; })},
        {"a negative 62 is by layer", {g(62, -5)}, Common{}},
        {"only the low 16 bits of 62 count", {g(62, 65536 + 3)}, with([](Common& c) {
             c.color = Color::Index{3};
         })},
        {"420 overrides 62", {g(62, 7), g(420, 0x00FF8000)}, with([](Common& c) {
             // The low 24 bits are red, green and blue from the top: 0xFF8000 splits into FF =
             // 255, 80 = 128 and 00 = 0.
             c.color = Color::True{{255, 128, 0}};
         })},
        {"420 ahead of 62 still wins", {g(420, 0x000A0B0C), g(62, 1)}, with([](Common& c) {
             c.color = Color::True{{10, 11, 12}};
         })},
        {"420 ignores its high byte", {g(420, 0x7F010203)}, with([](Common& c) {
             c.color = Color::True{{1, 2, 3}};
         })},
        {"370 = -3 is default", {g(370, -3)}, with([](Common& c) {
             c.lineweight = Lineweight::default_weight();
         })},
        {"370 = -2 is by block", {g(370, -2)}, with([](Common& c) {
             c.lineweight = Lineweight::by_block();
         })},
        {"370 = -1 is by layer", {g(370, -1)}, Common{}},
        {"370 = 0", {g(370, 0)}, with([](Common& c) { c.lineweight = Lineweight::of_mm100(0); })},
        {"370 = 211 is 2.11 mm", {g(370, 211)}, with([](Common& c) {
             c.lineweight = Lineweight::of_mm100(211);
         })},
        {"370 = 212 is by layer", {g(370, 212)}, Common{}},
        {"370 taken as 16 bits: 65536 + 25", {g(370, 65536 + 25)}, with([](Common& c) {
             c.lineweight = Lineweight::of_mm100(25);
         })},
        {"48 = 2.5", {g(48, 2.5)}, with([](Common& c) { c.ltscale = 2.5; })},
        {"48 = 0 is 1", {g(48, 0.0)}, Common{}},
        {"48 = -2 is 1", {g(48, -2.0)}, Common{}},
        {"48 that does not read is 1", {g(48, "abc")}, Common{}},
        {"48 NaN is 1", {g(48, nan)}, Common{}},
        {"60 = 1 hides", {g(60, 1)}, with([](Common& c) { c.visible = false; })},
        {"60 = 2 leaves visible", {g(60, 2)}, Common{}},
        {"60 = 0 leaves visible", {g(60, 0)}, Common{}},
        {"440 alpha 255 is 0 %", {g(440, 0x020000FF)}, with([](Common& c) {
             c.transparency = Transparency::of_percent(0);
         })},
        {"440 alpha 127 is 50 %", {g(440, 0x0200007F)}, with([](Common& c) {
             // Alpha is opacity, so the share is turned round: (255 - 127) / 255 = 0.502, which is
             // 50 %. By the same sum alpha 0 would be 100 %, above the limit.
             c.transparency = Transparency::of_percent(50);
         })},
        {"440 alpha 0 stops at 90 %", {g(440, 0x02000000)}, with([](Common& c) {
             c.transparency = Transparency::of_percent(90);
         })},
        {"440 type 1 is by block", {g(440, 0x01000000)}, with([](Common& c) {
             // The top byte picks the meaning: 1 is by block, 2 carries an alpha in the low byte,
             // and the 0 and 3 tried below fall back to by layer.
             c.transparency = Transparency::by_block();
         })},
        {"440 type 0 is by layer", {g(440, 0x000000FF)}, Common{}},
        {"440 type 3 is by layer", {g(440, 0x030000FF)}, Common{}},
        {"thickness", {g(39, 0.75)}, with([](Common& c) { c.thickness = 0.75; })},
        {"thickness too large to read is 0", {g(39, "1e999")}, Common{}},
        {"extrusion down", {g(210, 0.0), g(220, 0.0), g(230, -1.0)}, with([](Common& c) {
             c.extrusion = {0, 0, -1};
         })},
        {"extrusion kept as read, not normalised", {g(210, 3.0)}, with([](Common& c) {
             // The missing 220 and 230 take their own defaults, 0 and 1, so a lone 210 = 3 gives a
             // slanted normal.
             c.extrusion = {3, 0, 1};
         })},
    };
    for (const CommonCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dxf_read::common(c.groups), c.expected);
        // The entity entry reads the same properties, whatever the kind.
        EXPECT_EQ(read("LINE", c.groups).first, c.expected);
        EXPECT_EQ(read("3DSOLID", c.groups).first, c.expected);
    }
}

TEST(DxfEntityCommon, LinetypeScaleWhereverOtherProgramsWriteIt) {
    const CommonCase cases[] = {
        {"after the kind's own subclass marker, with the linetype",
         {g(100, "AcDbEntity"), g(8, "0"), g(100, "AcDbCircle"), g(6, "DASHED"), g(48, 0.05)},
         with([](Common& c) {
             c.linetype = "DASHED";
             c.ltscale = 0.05;
         })},
        {"a multiline text's own 48 is its column width",
         {g(100, "AcDbEntity"), g(100, "AcDbMText"), g(48, 12.0)},
         Common{}},
        {"the entity part's 48 beside a column width",
         {g(100, "AcDbEntity"), g(48, 2.0), g(100, "AcDbMText"), g(48, 12.0)},
         with([](Common& c) { c.ltscale = 2.0; })},
        {"an embedded object's 48 is its own",
         {g(100, "AcDbEntity"), g(100, "AcDbAttribute"), g(101, "Embedded Object"),
          g(48, 7.0)},
         Common{}},
    };
    for (const CommonCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dxf_read::common(c.groups), c.expected);
    }
}

TEST(DxfEntityCommon, NumbersWrittenAsTextReadLikeNumbers) {
    // Blanks and tabs around a number are skipped for integers and reals alike. The missing 220
    // still gives 0 between the two extrusion values written as text.
    const Common c = dxf_read::common(Groups{g(48, " 2.5 "), g(39, "\t-4"), g(62, " 3 "),
                                             g(370, "50"), g(210, "0"), g(230, "-1")});
    EXPECT_EQ(c.ltscale, 2.5);
    EXPECT_EQ(c.thickness, -4.0);
    EXPECT_EQ(c.color, Color(Color::Index{3}));
    EXPECT_EQ(c.lineweight, Lineweight::of_mm100(50));
    EXPECT_EQ(c.extrusion, (Vec3{0, 0, -1}));
}

TEST(DxfEntityCommon, FieldsLeftToTheWalkerKeepTheirDefaults) {
    // 390 is a plot-style handle, 1001 starts extended data: neither is read here.
    const Common c =
        dxf_read::common(Groups{g(8, "L"), g(390, "2F"), g(1001, "APP"), g(1000, "x")});
    EXPECT_EQ(c.plotStyle, "ByLayer");
    EXPECT_TRUE(c.annoScales.empty());
    EXPECT_TRUE(c.xdata.empty());
}

TEST(DxfEntityOcs, UpwardNormalReturnsThePointUntouched) {
    const double big = 1.0e300;
    const Vec3 points[] = {{1, 2, 3}, {-0.0, 0.1, -7.25}, {big, -big, big}};
    for (const Vec3 p : points) {
        // Sums over the axes would not return each point exactly: for x = -0.0 the sum -0.0 * 1 +
        // 0.1 * 0 + -7.25 * 0 is +0.0. With the normal (0, 0, 1) the point has to come back as it
        // went in.
        const Vec3 r = dxf_read::ocs_n({0, 0, 1}, p);
        // -0.0 == 0.0 holds, so the comparison below would miss a lost sign; signbit sees it.
        EXPECT_EQ(std::signbit(r.x), std::signbit(p.x));
        EXPECT_EQ(r, p);
    }
}

// The result is x * ax + y * ay + z * n with n made a unit vector, so the normal (0, 0, 2) leaves
// z at 3 instead of giving 6. World z is parallel to a vertical normal and their cross product is
// zero, so there ax comes from world y × n, which is -world x when n points down.
TEST(DxfEntityOcs, OtherNormalsFollowTheArbitraryAxisRule) {
    struct Case {
        Vec3 normal;
        Vec3 in;
        Vec3 out;
    };
    const Case cases[] = {
        // Seen from below: the object x axis is world -x.
        {{0, 0, -1}, {1, 2, 3}, {-1, 2, -3}},
        // The normal's length does not matter.
        {{0, 0, -2}, {1, 2, 3}, {-1, 2, -3}},
        {{0, 0, 2}, {1, 2, 3}, {1, 2, 3}},
        // Along world x: object x is world z × n = world y, object y = n × that = world z.
        {{1, 0, 0}, {1, 2, 3}, {3, 1, 2}},
        // Along world y: object x is world z × n = -world x, object y = world z.
        {{0, 1, 0}, {1, 2, 3}, {-1, 3, 2}},
    };
    for (const Case& c : cases) {
        const Vec3 r = dxf_read::ocs_n(c.normal, c.in);
        EXPECT_NEAR(r.x, c.out.x, 1e-12);
        EXPECT_NEAR(r.y, c.out.y, 1e-12);
        EXPECT_NEAR(r.z, c.out.z, 1e-12);
    }
}

TEST(DxfEntityGroups, PointsAndListsFromTheGroups) {
    const Groups groups = {g(10, 1.0), g(20, 2.0), g(10, 3.0), g(20, 4.0),
                           g(10, 5.0), g(12, 7.0), g(40, "x"), g(40, 0.5)};
    const dxf_read::T t{groups};
    // A trailing x without its y is dropped.
    EXPECT_EQ(t.pts(10), (std::vector<Vec2>{{1, 2}, {3, 4}}));
    // all_f collects by code alone, so the 5 that pts drops for want of a y is in this list.
    EXPECT_EQ(t.all_f(10), (std::vector<double>{1, 3, 5}));
    // An unreadable number keeps its place as 0.
    EXPECT_EQ(t.all_f(40), (std::vector<double>{0, 0.5}));
    // The first of each code; a missing one is 0.
    EXPECT_EQ(t.p(10), (Vec3{1, 2, 0}));
    // An x is enough for a point, with the missing y at 0. Without the code, as for 13, there is
    // no point at all, so a caller can tell an absent point from one at the origin; p gives 0 in
    // both cases.
    EXPECT_EQ(t.plane_pt(12), (Vec2{7, 0}));
    EXPECT_EQ(t.plane_pt(13), std::nullopt);
    EXPECT_EQ(t.f(41, 9.0), 9.0);
    EXPECT_EQ(t.s(1, "none"), "none");
}

TEST(DxfEntityDispatch, EachTypeNameToItsKind) {
    const struct {
        const char* type;
        KindId kind;
    } cases[] = {
        {"LINE", KindId::Line},   {"POINT", KindId::Point},     {"CIRCLE", KindId::Circle},
        {"ARC", KindId::Arc},     {"ELLIPSE", KindId::Ellipse}, {"RAY", KindId::Ray},
        {"XLINE", KindId::XLine}, {"SPLINE", KindId::Spline},   {"LWPOLYLINE", KindId::LwPolyline},
        {"TEXT", KindId::Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // With no groups at all each kind still comes out as itself: a record short of data is
        // filled with defaults instead of turning into Unknown.
        EXPECT_EQ(read(c.type, {}).second.id(), c.kind);
    }
}

// Layer and colour are read from such a record and also stay in its tags. Tags hold text: the
// integer 3 becomes "3", the flag true becomes "1", and binary data is given as hex digits. The
// lists are compared element by element, so the order of the groups has to survive too.
TEST(DxfEntityDispatch, UnmodelledRecordsKeepEveryGroup) {
    Groups groups = {
        g(5, "2A"),      g(8, "Solids"),       g(62, 3),       g(70, 1),          g(10, 1.5),
        flag(290, true), bin(310, "DEADBEEF"), g(1001, "APP"), g(1000, "payload")};
    const std::vector<RawTag> raw = {{5, "2A"},         {8, "Solids"}, {62, "3"},
                                     {70, "1"},         {10, "1.5"},   {290, "1"},
                                     {310, "DEADBEEF"}, {1001, "APP"}, {1000, "payload"}};
    // Types the model has no kind for, a known type in the wrong letter case,
    // and the pieces that only the section walker assembles.
    for (const char* type :
         {"3DSOLID", "REGION", "line", "POLYLINE", "VERTEX", "ATTRIB", "SEQEND"}) {
        SCOPED_TRACE(type);
        const dxf_read::EntityParts p = read(type, groups);
        const Unknown* u = p.second.get<Unknown>();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->dxf_type, type);
        EXPECT_EQ(u->tags, raw);
        EXPECT_EQ(p.first.layer, "Solids");
        EXPECT_EQ(p.first.color, Color(Color::Index{3}));
    }
}

TEST(DxfEntityFromGroups, NameInAnyLetterCase) {
    // The same circle as a record in a file.
    const auto file = zendral_dxf::parse_ascii_with_limit(
        "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nHoles\n10\n1.5\n20\n-2\n30\n0\n40\n0.25\n"
        "0\nENDSEC\n0\nEOF\n",
        1000);
    ASSERT_TRUE(file);
    // Index 0 is the only section of this text, ENTITIES. Its tags are split into records at each
    // group 0, and the circle is the single one.
    const std::vector<zendral_dxf::Section> records =
        zendral_dxf::records(zendral_dxf::sections(*file)[0].tags);
    ASSERT_EQ(records.size(), 1u);
    // This entry matches type names as written, in capitals; entity_from_groups below raises the
    // letter case first and must then give the same pair of properties and geometry.
    const auto from_file = dxf_read::entity(records[0].name, records[0].tags);
    ASSERT_TRUE(from_file);

    const Groups groups = {g(8, "Holes"), g(10, 1.5), g(20, -2.0), g(30, 0.0), g(40, 0.25)};
    for (const char* name : {"circle", "Circle", "CIRCLE"}) {
        SCOPED_TRACE(name);
        const auto r = dxf_read::entity_from_groups(name, groups);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, *from_file);
    }
}

TEST(DxfEntityFromGroups, EmptyLineIsAtTheOriginWithDefaults) {
    const auto r = dxf_read::entity_from_groups("LINE", {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, Common{});
    EXPECT_EQ(r->second.v, (zendral_model::EntityKindVariant{zendral_model::Line{}}));
}

// The bytes of ï pass through the case conversion unchanged and the leading blank stays, so
// neither name matches LINE and both records end as Unknown. dxf_type holds the converted name,
// not the one passed in.
TEST(DxfEntityFromGroups, NamesNotUpperCasedAreNotTrimmedEither) {
    const Groups groups = {g(10, 1.0)};
    const struct {
        const char* name;
        const char* dxf_type;
    } cases[] = {
        {" line", " LINE"},       // blanks stay: no such record type
        {"polyline", "POLYLINE"}, // only the walker assembles polylines
        {"3dSolid", "3DSOLID"},   // unknown types keep the upper-cased name
        {"lïne", "LïNE"},         // only ASCII letters change
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = dxf_read::entity_from_groups(c.name, groups);
        ASSERT_TRUE(r);
        const Unknown* u = r->second.get<Unknown>();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->dxf_type, c.dxf_type);
        // A whole real keeps its decimal point as text: 1.0 is stored as "1.0", not "1".
        EXPECT_EQ(u->tags, (std::vector<RawTag>{{10, "1.0"}}));
    }
}

// Random group lists of every value type, bad numbers included, through every
// reader: nothing may crash or trip the sanitizers, and every record still
// gives its kind.
TEST(DxfEntityHostile, RandomGroupsNeverBreakTheReaders) {
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {
        0.0,    -0.0, 1e308, -1e308, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
        5e-324, 1.0,  -1.0};
    // Among these are numbers too large for a double (1e999), a comma as decimal point, a doubled
    // sign, a hex number and bytes that are not valid UTF-8.
    const char* texts[] = {"",     " ",      "abc", "1e999", "-1e999", "nan",      "inf",
                           "0x10", "  42  ", "--1", "1,5",   "+7",     "\xff\xfe", "2A"};
    // Drawing from a short list makes repeated codes frequent, so the rules for first and later
    // groups are exercised as well.
    const std::int32_t codes[] = {1,  2,  3,  7,  8,   10,  11,  12,  13,  20,  21,  22,  23, 30,
                                  31, 38, 39, 40, 41,  42,  43,  44,  48,  50,  51,  60,  62, 70,
                                  71, 72, 73, 74, 100, 101, 210, 220, 230, 280, 370, 420, 440};
    // With a fixed seed mt19937 gives the same numbers on each run, so a failing round comes back.
    // Adding, removing or reordering a draw changes the lists that follow.
    std::mt19937 rng(20261216);
    auto pick = [&](auto& arr) { return arr[rng() % std::size(arr)]; };
    const struct {
        const char* type;
        KindId kind;
    } types[] = {
        {"LINE", KindId::Line},   {"POINT", KindId::Point},     {"CIRCLE", KindId::Circle},
        {"ARC", KindId::Arc},     {"ELLIPSE", KindId::Ellipse}, {"RAY", KindId::Ray},
        {"XLINE", KindId::XLine}, {"SPLINE", KindId::Spline},   {"LWPOLYLINE", KindId::LwPolyline},
        {"TEXT", KindId::Text},   {"FOO", KindId::Unknown}};
    for (int round = 0; round < 300; ++round) {
        Groups groups;
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) {
            const std::int32_t code = pick(codes);
            switch (rng() % 5) {
            case 0:
                groups.push_back(g(code, pick(specials)));
                break;
            case 1:
                // rng() yields 0 to 4294967295. Widening it before subtracting 2^31 gives
                // -2147483648 to 2147483647, the full range of a signed 32-bit integer, with no
                // unsigned wrap-around.
                groups.push_back(g(code, static_cast<std::int64_t>(rng()) - 2147483648));
                break;
            case 2:
                groups.push_back(g(code, pick(texts)));
                break;
            case 3:
                groups.push_back(flag(code, rng() % 2 == 0));
                break;
            default:
                groups.push_back(bin(code, "00FF"));
                break;
            }
        }
        for (const auto& t : types) {
            const auto r = dxf_read::entity(t.type, groups);
            ASSERT_TRUE(r);
            // Bad data may spoil values but must not change the kind, not even to Unknown.
            EXPECT_EQ(r->second.id(), t.kind);
            // Whatever 48 holds, the scale has to be finite and above 0: infinities, NaN, zeros
            // and negative values from the lists above must not get through.
            EXPECT_TRUE(std::isfinite(r->first.ltscale) && r->first.ltscale > 0.0);
        }
    }
}

} // namespace
} // namespace zendral_io::entity_test
