// Regions as tagged LWPOLYLINE records: the groups written, and the regions
// read back from a whole file and from damaged extended data.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dxf/region.hpp"
#include "entity_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::HatchLoop;
using zendral_model::LwPolyline;
using zendral_model::Region;
using zendral_geom::PolyVertex;

// NaN never equals itself, so it serves only as input; the expected values hold what became of it.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The last two values stay 0 because the records carry no groups for them; a region built with
// other values there could not come back the same.
PolyVertex v(double x, double y, double bulge = 0.0) {
    return {{x, y}, bulge, 0.0, 0.0};
}

// The corners run counterclockwise from (x, y) for a positive side. The first one is not repeated
// at the end, since closing is the record's flag 70 and not a fifth vertex.
HatchLoop square(double x, double y, double side, bool outer) {
    return {{v(x, y), v(x + side, y), v(x + side, y + side), v(x, y + side)}, outer, {}};
}

// A loop of n vertices on a circle around (50, 50).
HatchLoop ring(std::size_t n, bool outer) {
    HatchLoop loop;
    loop.outer = outer;
    // Stopping before n leaves out the point at the full turn, which would double the first. The
    // coordinates are mostly not round numbers, so a ring also tries how doubles survive the ASCII
    // text.
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
        loop.vertices.push_back(v(50 + 10 * std::cos(a), 50 + 10 * std::sin(a)));
    }
    return loop;
}

// The DXF file made of one LWPOLYLINE record per body, written by the tag
// writer, read back: the entities of model space in order.
std::vector<zendral_model::EntityKind> write_and_read(const std::vector<Groups>& bodies) {
    Groups file = {g(0, "SECTION"), g(2, "ENTITIES")};
    // Each record gets a handle of its own, counted up in hex: 100, 101 and so on.
    int handle = 0x100;
    for (const Groups& body : bodies) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", handle++);
        file = concat(file, {g(0, "LWPOLYLINE"), g(5, hex), g(100, "AcDbEntity"), g(8, "0"),
                             g(100, "AcDbPolyline")});
        // The body follows the AcDbPolyline marker directly, as it begins with the polyline's own
        // groups and ends with the extended data.
        file = concat(file, body);
    }
    file = concat(file, {g(0, "ENDSEC"), g(0, "EOF")});
    auto r = dxf_read::read(zendral_dxf::write_ascii_as(file, true));
    std::vector<zendral_model::EntityKind> out;
    // ASSERT macros need a function returning void, so a failed read is recorded here and gives an
    // empty list; the size checks of the callers then end the test.
    if (!r) {
        ADD_FAILURE() << "read failed";
        return out;
    }
    // The kinds are copied out because the drawing that was read goes away when this function
    // returns.
    for (const auto& e : r->model) out.push_back(e->kind);
    return out;
}

TEST(DxfRegion, OneLoopWritesOneMarkedPolyline) {
    const Region region{{{{v(0, 0), v(4, 0, 0.5), v(4, 3)}, true, {}}}};
    // Group 42 follows only the vertex that has a bulge. The 1070 inside the braces is the outer
    // flag of the polyline's own loop.
    const Groups want = {g(90, 3),   g(70, 1),           g(10, 0.0),        g(20, 0.0),
                         g(10, 4.0), g(20, 0.0),         g(42, 0.5),        g(10, 4.0),
                         g(20, 3.0), g(1001, "ZENDRAL"), g(1000, "REGION"), g(1002, "{"),
                         g(1070, 1), g(1002, "}")};
    const auto bodies = dxf_region::polylines(region);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], want);
    EXPECT_TRUE(dxf_region::polylines(Region{}).empty());
}

// A coordinate that is not finite is written as 0 and its vertex stays, so the count in group 90
// still matches the points. A NaN bulge is left out just as a zero one is, and the 1.0 pair of the
// first vertex yields no group.
TEST(DxfRegion, PolylineTagsWriteOnlyFiniteValuesAndRealBulges) {
    const std::vector<PolyVertex> vertices = {
        {{kNan, 2}, 0.0, 1.0, 1.0}, {{3, INFINITY}, kNan, 0.0, 0.0}, {{5, 6}, -1.0, 0.0, 0.0}};
    const Groups want = {g(90, 3),   g(70, 1),   g(10, 0.0), g(20, 2.0), g(10, 3.0),
                         g(20, 0.0), g(10, 5.0), g(20, 6.0), g(42, -1.0)};
    EXPECT_EQ(dxf_region::polyline_tags(vertices), want);
}

TEST(DxfRegion, HoleRidesInTheHeadAndItsOwnRecordIsAPart) {
    Region region{{square(0, 0, 10, true), square(2, 2, 3, false)}};
    // A bulge on the outer loop makes the comparison at the end cover group 42 as well as the
    // hole's list.
    region.loops[0].vertices[1].bulge = 0.25;
    const auto bodies = dxf_region::polylines(region);
    ASSERT_EQ(bodies.size(), 2u);

    // In the list, 1070 is 0 for a hole and 1071 gives the vertex count. Unlike group 42 in the
    // polyline, 1040 is written for every vertex, also when the bulge is 0.
    Groups head_xdata = {g(1001, "ZENDRAL"), g(1000, "REGION"), g(1002, "{"), g(1070, 1),
                         g(1000, "LOOP"),    g(1070, 0),        g(1071, 4)};
    for (const PolyVertex& p : region.loops[1].vertices)
        head_xdata =
            concat(head_xdata, {g(1010, p.p.x), g(1020, p.p.y), g(1030, 0.0), g(1040, p.bulge)});
    head_xdata.push_back(g(1002, "}"));
    EXPECT_EQ(bodies[0], concat(dxf_region::polyline_tags(region.loops[0].vertices), head_xdata));
    EXPECT_EQ(bodies[1], concat(dxf_region::polyline_tags(region.loops[1].vertices),
                                {g(1001, "ZENDRAL"), g(1000, "REGIONPART")}));

    const auto read = write_and_read(bodies);
    // The hole has a record of its own, but its REGIONPART mark makes the reader skip it. Without
    // that the hole would appear twice, in the region and as a polyline.
    ASSERT_EQ(read.size(), 1u);
    const Region* back = read[0].get<Region>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, region);
}

TEST(DxfRegion, ManyHoleVerticesAreWrittenAsPlainPolylines) {
    struct Case {
        std::size_t first_hole, second_hole;
        bool carried;
    };
    // The limit is on the hole vertices taken together: 150 + 150 = 300 still travel in the head,
    // while 301 do not, whether split over two holes or in one. A second_hole of 0 means no second
    // hole.
    const Case cases[] = {{150, 150, true}, {150, 151, false}, {301, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_hole << " + " << c.second_hole);
        Region region{{square(0, 0, 100, true), ring(c.first_hole, false)}};
        if (c.second_hole > 0) region.loops.push_back(ring(c.second_hole, false));
        const auto bodies = dxf_region::polylines(region);
        ASSERT_EQ(bodies.size(), region.loops.size());

        const auto read = write_and_read(bodies);
        if (c.carried) {
            ASSERT_EQ(read.size(), 1u);
            ASSERT_NE(read[0].get<Region>(), nullptr);
            EXPECT_EQ(*read[0].get<Region>(), region);
            continue;
        }
        // The head keeps only its own loop; every further loop is a polyline.
        ASSERT_EQ(read.size(), region.loops.size());
        ASSERT_NE(read[0].get<Region>(), nullptr);
        EXPECT_EQ(read[0].get<Region>()->loops, std::vector<HatchLoop>{region.loops[0]});
        // These records carry no part mark, or the reader would drop them and the holes would be
        // lost altogether.
        for (std::size_t i = 1; i < read.size(); ++i) {
            const LwPolyline* pl = read[i].get<LwPolyline>();
            ASSERT_NE(pl, nullptr);
            EXPECT_TRUE(pl->closed);
            EXPECT_EQ(pl->vertices.size(), region.loops[i].vertices.size());
        }
    }
}

// The LWPOLYLINE record of a square with the given extended data, through
// the entity reader.
std::optional<dxf_read::EntityParts> polyline_record(const Groups& xdata) {
    Groups groups = {g(100, "AcDbPolyline"),
                     g(90, 4),
                     g(70, 1),
                     g(10, 0.0),
                     g(20, 0.0),
                     g(10, 10.0),
                     g(20, 0.0),
                     g(10, 10.0),
                     g(20, 10.0),
                     g(10, 0.0),
                     g(20, 10.0)};
    // The groups go to the entity reader without passing through file text, so NaN values and
    // unclosed lists reach it exactly as given.
    return dxf_read::entity("LWPOLYLINE", concat(groups, xdata));
}

TEST(DxfRegion, UnmarkedPolylinesStayPolylines) {
    // The last case shows that the marker word must match in letter case, although the application
    // name need not, as the next test shows.
    const std::vector<Groups> cases = {
        {},
        {g(1001, "OTHER"), g(1000, "REGION"), g(1002, "{"), g(1070, 1), g(1002, "}")},
        {g(1001, "ZENDRAL"), g(1000, "SOMETHING")},
        {g(1001, "ZENDRAL"), g(1000, "region"), g(1002, "{"), g(1002, "}")},
    };
    for (const Groups& xdata : cases) {
        SCOPED_TRACE(testing::PrintToString(xdata));
        const auto parts = polyline_record(xdata);
        ASSERT_TRUE(parts);
        const LwPolyline* pl = parts->second.get<LwPolyline>();
        ASSERT_NE(pl, nullptr);
        EXPECT_EQ(pl->vertices.size(), 4u);
        EXPECT_TRUE(pl->closed);
    }
}

// The application name is matched ignoring case and the marker without its surrounding spaces. If
// either failed, the record would come back as a plain polyline instead of nothing.
TEST(DxfRegion, PartsGiveNoEntity) {
    EXPECT_FALSE(polyline_record({g(1001, "zendral"), g(1000, " REGIONPART ")}));
}

// The loops of the region that a head square with this extended data gives.
std::vector<HatchLoop> loops_of(const Groups& xdata) {
    const auto parts = polyline_record(xdata);
    if (!parts) {
        ADD_FAILURE() << "no entity";
        return {};
    }
    const Region* r = parts->second.get<Region>();
    if (!r) {
        ADD_FAILURE() << "not a region";
        return {};
    }
    return r->loops;
}

// The spaces around the marker make every list built here pass through the trimming too.
Groups head(const Groups& list) {
    return concat(concat({g(1001, "ZENDRAL"), g(1000, " REGION "), g(1002, "{")}, list),
                  {g(1002, "}")});
}

// Must stay the same square, in the same vertex order, as the points in polyline_record, since the
// expected loops start with it.
const HatchLoop kLoopHead = square(0, 0, 10, true);

TEST(DxfRegion, DamagedLoopDataLosesOnlyWhatIsDamaged) {
    struct Case {
        const char* what;
        Groups xdata;
        std::vector<HatchLoop> want;
    };
    HatchLoop outer_head = kLoopHead;
    HatchLoop hole_head = kLoopHead;
    hole_head.outer = false;
    // A 1070 before the first LOOP belongs to the head, which is outer by default; a listed loop
    // is a hole by default. Each 1010 starts a vertex with y and bulge 0, and 1020 and 1040 fill
    // in the latest one. So 1020 9, 1070 1, 1070 0, 1010 1, 1020 2, 1010 3 gives an outer loop of
    // (1, 2) and (3, 0). The 1071 count may be missing.
    const Case cases[] = {
        {"no loop list: the head alone, outer",
         {g(1001, "ZENDRAL"), g(1000, "REGION")},
         {outer_head}},
        {"no brace after the marker",
         {g(1001, "ZENDRAL"), g(1000, "REGION"), g(1070, 0), g(1000, "LOOP"), g(1010, 1.0),
          g(1020, 1.0), g(1010, 2.0), g(1020, 2.0)},
         {outer_head}},
        {"head marked as a hole", head({g(1070, 0)}), {hole_head}},
        {"a loop of one point is dropped",
         head({g(1070, 1), g(1000, "LOOP"), g(1070, 0), g(1071, 1), g(1010, 1.0), g(1020, 1.0)}),
         {outer_head}},
        {"unclosed list read to the end",
         {g(1001, "ZENDRAL"), g(1000, "REGION"), g(1002, "{"), g(1070, 1), g(1000, "LOOP"),
          g(1010, 1.0), g(1020, 2.0), g(1040, 0.5), g(1010, 3.0), g(1020, 4.0)},
         {outer_head, {{v(1, 2, 0.5), v(3, 4)}, false, {}}}},
        {"only the first outer flag of a loop counts; a y before any point is lost",
         head({g(1070, 1), g(1000, "LOOP"), g(1020, 9.0), g(1070, 1), g(1070, 0), g(1010, 1.0),
               g(1020, 2.0), g(1010, 3.0)}),
         {outer_head, {{v(1, 2), v(3, 0)}, true, {}}}},
        {"non-finite list vertices are dropped, and a loop left with one point with them",
         head({g(1070, 1), g(1000, "LOOP"), g(1010, 1.0), g(1020, kNan), g(1010, 2.0), g(1020, 2.0),
               g(1010, 3.0), g(1020, 3.0), g(1040, INFINITY), g(1000, "LOOP"), g(1010, 5.0),
               g(1020, 5.0), g(1010, 6.0), g(1020, 6.0)}),
         {outer_head, {{v(5, 5), v(6, 6)}, false, {}}}},
        {"groups before the first loop marker start no loop",
         head({g(1070, 1), g(1010, 1.0), g(1020, 1.0), g(1010, 2.0), g(1020, 2.0)}),
         {outer_head}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loops_of(c.xdata), c.want);
    }
}

// The rule that a loop needs two points holds for the head as well. The listed loop then comes
// first but stays a hole; it does not inherit the head's outer flag.
TEST(DxfRegion, HeadWithTooFewPointsKeepsTheListedLoops) {
    const Groups groups = {g(100, "AcDbPolyline"),
                           g(10, 1.0),
                           g(20, 1.0),
                           g(1001, "ZENDRAL"),
                           g(1000, "REGION"),
                           g(1002, "{"),
                           g(1070, 1),
                           g(1000, "LOOP"),
                           g(1010, 5.0),
                           g(1020, 5.0),
                           g(1010, 6.0),
                           g(1020, 6.0),
                           g(1002, "}")};
    const auto parts = dxf_read::entity("LWPOLYLINE", groups);
    ASSERT_TRUE(parts);
    ASSERT_NE(parts->second.get<Region>(), nullptr);
    EXPECT_EQ(parts->second.get<Region>()->loops,
              (std::vector<HatchLoop>{{{v(5, 5), v(6, 6)}, false, {}}}));
}

TEST(DxfRegion, AtMostTenThousandLoopsAreRead) {
    Groups list = {g(1070, 1)};
    for (int i = 0; i < 10'005; ++i) {
        list.push_back(g(1000, "LOOP"));
        list.push_back(g(1010, 1.0));
        list.push_back(g(1020, double(i)));
        // The second point, (2, 0), is there because a loop of one point would be dropped.
        list.push_back(g(1010, 2.0));
    }
    const auto loops = loops_of(head(list));
    ASSERT_EQ(loops.size(), 10'000u);
    // The head counts towards the limit, so 9,999 listed loops fit. They are numbered from 0,
    // which makes 9,998 the y of the last one kept.
    EXPECT_EQ(loops.back().vertices.front().p.y, 9'998.0);
}

TEST(DxfRegion, ListVerticesStopAtAMillionAndTheRestLeaveTheKeptOnesAlone) {
    Groups groups = {g(1001, "ZENDRAL"), g(1000, "REGION"), g(1002, "{"), g(1070, 1),
                     g(1000, "LOOP")};
    constexpr std::size_t kCap = 1'000'000;
    groups.reserve(groups.size() + kCap + 8);
    for (std::size_t i = 0; i < kCap; ++i) groups.push_back(g(1010, 1.0));
    // A vertex beyond the cap: its y and bulge belong to it, not to the last
    // vertex kept.
    groups.push_back(g(1010, 7.0));
    groups.push_back(g(1020, 8.0));
    groups.push_back(g(1040, 0.5));
    groups.push_back(g(1002, "}"));

    // The empty polyline stands for a head without points, so only the listed loop can remain.
    const auto kind = dxf_region::from_polyline(groups, LwPolyline{});
    ASSERT_TRUE(kind);
    const Region* r = kind->get<Region>();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->loops.size(), 1u); // the empty head loop is gone
    ASSERT_EQ(r->loops[0].vertices.size(), kCap);
    // Had the groups of the surplus vertex been applied to the last one kept, it would read (1, 8)
    // with bulge 0.5.
    EXPECT_EQ(r->loops[0].vertices.back(), v(1, 0));
}

} // namespace
} // namespace zendral_io::entity_test
