// A HATCH record taken group by group as the file is read gives what the
// record held whole gives: the same hatch (or none), the same common
// properties, owner and kept data, while the record keeps only a few groups
// of its boundary. And a file read through either reader gives the loops it
// was written with.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/kept/read.hpp"
#include "dxf/read/hatch.hpp"
#include "dxf/read/place.hpp"
#include "../entity_test_util.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"

// Named as well: the test sources may be compiled together.
namespace zendral_io::hatch_stream_test {
namespace {

using entity_test::concat;
using entity_test::g;
using entity_test::Groups;
using zendral_dxf::Tag;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Hatch;
using zendral_model::HatchLoop;

// Handle, owner, subclass marker and layer, as they stand ahead of the hatch's own part. The 330
// here comes before those of the boundary; the case that drops it makes a source handle the first
// 330 of the record.
const Groups kEntityPart = {g(5, "2A"), g(330, "1F"), g(100, "AcDbEntity"), g(8, "HATCHES")};
// The 10, 20 and 30 groups are the elevation point and share their codes with the boundary's
// vertices, so their place before the 91 is what tells them apart. The extrusion is (0, 0, 1), so
// nothing is mirrored.
const Groups kHatchPart = {
    g(100, "AcDbHatch"), g(10, 0.0),  g(20, 0.0),     g(30, 0.0), g(210, 0.0),
    g(220, 0.0),         g(230, 1.0), g(2, "ANSI31"), g(70, 0),   g(71, 1)};
// Style, pattern, one seed point, and extended data of another program that
// the kept data takes.
const Groups kTail = {
    g(75, 1),    g(76, 1),   g(52, 0.0), g(41, 1.0),          g(77, 0),       g(78, 1),
    g(53, 45.0), g(43, 0.0), g(44, 0.0), g(45, -0.1),         g(46, 0.1),     g(79, 0),
    g(98, 1),    g(10, 0.5), g(20, 0.5), g(1001, "OTHERAPP"), g(1000, "kept")};

// Puts the path count between the head and the boundary, where both ways of reading look for it.
// `paths` is written as given and need not match `boundary`; several cases depend on announcing
// more than is there.
Groups record(const Groups& head, std::int64_t paths, const Groups& boundary,
              const Groups& tail = kTail) {
    Groups out = head;
    out.push_back(g(91, paths));
    return concat(concat(out, boundary), tail);
}

Groups record(std::int64_t paths, const Groups& boundary, const Groups& tail = kTail) {
    return record(concat(kEntityPart, kHatchPart), paths, boundary, tail);
}

// A closed polyline path of 13 groups: the flags (2, or 3 when outer), no bulges, four vertices
// counterclockwise from (x, y) with side 1, and a source count of 0.
Groups square(double x, double y, bool outer = false) {
    return {g(92, outer ? 3 : 2),
            g(72, 0),
            g(73, 1),
            g(93, 4),
            g(10, x),
            g(20, y),
            g(10, x + 1),
            g(20, y),
            g(10, x + 1),
            g(20, y + 1),
            g(10, x),
            g(20, y + 1),
            g(97, 0)};
}

Groups squares(int n) {
    Groups out;
    for (int i = 0; i < n; ++i) {
        // Only the first square is outer. The step of 2 leaves a gap of 1 between unit squares: n
        // = 3 puts them at x = 0, 2 and 4.
        const Groups one = square(2.0 * i, 0.0, i == 0);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// The record as the file reader hands it on: streamed from its groups, with
// a check that the source is never asked again once it has said it is done.
Groups streamed(const Groups& groups) {
    std::size_t at = 0;
    bool done = false;
    Groups out;
    // The source hands over one group per call and returns false at the end. It works on a copy of
    // the groups, so the caller still has the whole record to compare with.
    dxf_read::hatch_record(
        [&](Tag& t) {
            EXPECT_FALSE(done) << "a group was asked for after the record's end";
            if (at == groups.size()) {
                done = true;
                return false;
            }
            t = groups[at++];
            return true;
        },
        out);
    EXPECT_EQ(at, groups.size()) << "the record was not read to its end";
    return out;
}

// Both arguments are the same record, once whole and once as the stream left it. Each reader runs
// on both and only the answers are compared, so two records that are both declined count as equal.
// What the right answer is, hatch_test.cpp checks.
void expect_same_reading(const Groups& whole, const Groups& stream) {
    EXPECT_EQ(dxf_read::hatch(stream, stream), dxf_read::hatch(whole, whole));
    EXPECT_EQ(dxf_read::entity("HATCH", stream), dxf_read::entity("HATCH", whole));
    EXPECT_EQ(dxf_ext::owner(stream), dxf_ext::owner(whole));
    const auto kept = dxf_raw::Capture::candidate("HATCH", stream, false);
    const auto want = dxf_raw::Capture::candidate("HATCH", whole, false);
    // A mismatch ends this helper, not the calling test. It has to come before the fields are
    // compared, since with only one of the two present the other would be dereferenced while
    // empty.
    ASSERT_EQ(kept.has_value(), want.has_value());
    if (kept) {
        EXPECT_EQ(kept->handle, want->handle);
        EXPECT_EQ(kept->xdictionary, want->xdictionary);
        EXPECT_EQ(kept->reactors, want->reactors);
        EXPECT_EQ(kept->own, want->own);
    }
}

TEST(DxfHatchStream, ReadsAsTheWholeRecord) {
    // A quarter circle, with its angles in degrees and 73 = 1 for counterclockwise. The four edges
    // use many of the same codes for different things: 40 is a radius here, an axis ratio in the
    // ellipse and a knot in the spline.
    const Groups arc = {g(72, 2),   g(10, 0.0),  g(20, 0.0), g(40, 1.0),
                        g(50, 0.0), g(51, 90.0), g(73, 1)};
    const Groups ellipse = {g(72, 3),   g(10, 0.0), g(20, 0.0),   g(11, 2.0), g(21, 0.0),
                            g(40, 0.5), g(50, 0.0), g(51, 180.0), g(73, 0)};
    // Four control points of degree 3 take 4 + 3 + 1 = 8 knots, which is what 95 says. The closing
    // 97 counts fit points, none here, and is not the path's source count.
    const Groups spline = {g(72, 4),   g(94, 3),    g(73, 0),   g(74, 0),   g(95, 8),   g(96, 4),
                           g(40, 0.0), g(40, 0.0),  g(40, 0.0), g(40, 0.0), g(40, 1.0), g(40, 1.0),
                           g(40, 1.0), g(40, 1.0),  g(10, 0.0), g(20, 0.0), g(10, 1.0), g(20, 1.0),
                           g(10, 2.0), g(20, -1.0), g(10, 3.0), g(20, 0.0), g(97, 0)};
    const Groups line = {g(72, 1), g(10, 3.0), g(20, 0.0), g(11, 0.0), g(21, 0.0)};
    // One edge path of four edges, then its source count and two handles. These 330 groups have
    // the same code as the owner, so a reader that drops or keeps the wrong one would change the
    // owner found.
    const Groups edges =
        concat(concat(concat(concat({g(92, 1), g(93, 4)}, arc), ellipse), concat(spline, line)),
               {g(97, 2), g(330, "A1"), g(330, "B2")});
    // Without a 330 in the entity part, the first one in the record is A1, a source of the first
    // path. The owner found in the streamed record must still be the one found in the whole
    // record.
    const Groups head_without_owner =
        concat({g(5, "2A"), g(100, "AcDbEntity"), g(8, "L")}, kHatchPart);
    // Has no AcDbHatch marker, so the 91 that follows does not stand in a hatch part.
    const Groups entity_part_only = concat(kEntityPart, {g(2, "SOLID"), g(70, 1)});
    // The 102 group is opened and never closed, so the 91 and the paths after it lie inside the
    // application group.
    const Groups open_group =
        concat(concat(kEntityPart, kHatchPart), {g(102, "{ACAD_REACTORS"), g(330, "9")});
    // Each case names what is unusual about its record. Some announce too much, some stop early
    // and some put foreign groups between two paths, where the stream must neither lose them nor
    // take them for boundary. The two huge counts, 2^62 paths and 2^40 vertices, have to end with
    // the groups that are there.
    const struct {
        const char* what;
        Groups groups;
    } cases[] = {
        {"islands", record(40, squares(40))},
        {"edges of every kind, with sources", record(2, concat(edges, square(5, 5)))},
        {"the record ends inside a loop",
         record(3, squares(2),
                {g(92, 2), g(72, 0), g(73, 1), g(93, 4), g(10, 0.0), g(20, 0.0), g(10, 1.0)})},
        {"more paths announced than given", record(5, squares(3))},
        {"no paths announced", record(0, {})},
        {"no path count", concat(concat(kEntityPart, kHatchPart), kTail)},
        {"other groups between the paths",
         record(2, concat(concat(square(0, 0), {g(62, 3), g(47, 0.5)}), square(3, 0)))},
        {"a subclass marker inside the boundary",
         record(2, concat(concat(square(0, 0), {g(100, "AcDbOther")}), square(3, 0)))},
        {"extended data inside the boundary",
         record(2, concat(concat(square(0, 0), {g(1001, "APP"), g(1000, "v")}), square(3, 0)))},
        {"an application group inside the boundary",
         record(2,
                concat(concat(square(0, 0), {g(102, "{ACAD_REACTORS"), g(330, "9"), g(102, "}")}),
                       square(3, 0)))},
        {"the pattern inside the boundary",
         record(2,
                concat(concat(square(0, 0), {g(78, 1), g(53, 30.0), g(43, 1.0)}), square(3, 0)))},
        {"the first owner is a source handle",
         record(head_without_owner, 1, concat(edges, {g(330, "C3")}))},
        {"no hatch part: kept whole", record(entity_part_only, 2, squares(2))},
        {"inside an open application group: kept whole", record(open_group, 2, squares(2))},
        {"a path count far beyond the groups", record(std::int64_t{1} << 62, squares(2))},
        {"a vertex count far beyond the groups",
         record(1, {g(92, 2), g(72, 0), g(93, std::int64_t{1} << 40), g(10, 0.0), g(20, 0.0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Groups s = streamed(c.groups);
        expect_same_reading(c.groups, s);
        // Streaming may add one group of its own, the one standing for the boundary it has read,
        // and otherwise must not make the record longer.
        EXPECT_LE(s.size(), c.groups.size() + 1);
    }
}

TEST(DxfHatchStream, KeepsOnlyAFewGroupsOfTheBoundary) {
    // The boundary is 500 * 13 = 6,500 groups. The limit below comes to 4 + 10 + 17 + 12 = 43, so
    // keeping even a few whole paths would fail.
    const Groups whole = record(500, squares(500));
    const Groups s = streamed(whole);
    const std::optional<Hatch> h = dxf_read::hatch(s, s);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->loops.size(), 500u);
    // The head, the tail, one group for the read boundary and the first of
    // each of the boundary's codes.
    EXPECT_LT(s.size(), kEntityPart.size() + kHatchPart.size() + kTail.size() + 12);
}

TEST(DxfHatchStream, PathsPastTheLimitAreLeftInTheRecord) {
    // Of 100,001 paths the first 100,000 are the hatch's loops, whichever
    // way the record is read.
    Groups boundary;
    // The bound is inclusive, which gives 100,001 paths. Each has a single vertex whose x is its
    // index, so the last loop kept shows exactly where reading stopped: x = 99,999.
    for (int i = 0; i <= 100'000; ++i) {
        const Groups p = {g(92, 2), g(72, 0), g(93, 1), g(10, static_cast<double>(i)), g(20, 0.0)};
        boundary.insert(boundary.end(), p.begin(), p.end());
    }
    const Groups whole = record(100'001, boundary);
    const Groups s = streamed(whole);
    const std::optional<Hatch> h = dxf_read::hatch(s, s);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->loops.size(), 100'000u);
    EXPECT_EQ(h->loops.back().vertices, (std::vector<PolyVertex>{PolyVertex::make({99'999, 0})}));
    EXPECT_EQ(h, dxf_read::hatch(whole, whole));
    // The 500,005 groups of the boundary shrink to fewer than 100, although one path lies past the
    // limit.
    EXPECT_LT(s.size(), 100u);
}

// A drawing of one hatch of `n` square islands in an outer square, among
// lines so that the section is cut into pieces around it.
zendral_model::Drawing islands(int n) {
    zendral_model::Drawing d = zendral_model::Drawing::new_metric();
    // ASSERT_TRUE returns without a value when it fails, so it can stand in this lambda but not in
    // islands itself, which returns a drawing and uses EXPECT_TRUE for the hatch.
    const auto add_line = [&](double y) {
        zendral_model::Line l;
        l.a = {0, y, 0};
        l.b = {1, y, 0};
        ASSERT_TRUE(d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{l}).ok());
    };
    for (int i = 0; i < 50; ++i) add_line(-i);
    Hatch h;
    h.pattern = "ANSI31";
    const auto square_loop = [](Vec2 at, double side, bool outer) {
        HatchLoop loop;
        loop.outer = outer;
        for (const Vec2 p : {at, at + Vec2{side, 0}, at + Vec2{side, side}, at + Vec2{0, side}})
            loop.vertices.push_back(PolyVertex::make(p));
        return loop;
    };
    // The outer square is one of the n loops, leaving n - 1 islands. For n = 3 its side is 7 and
    // the unit islands start at x = 1 and 3; none touches another or the outer edge.
    h.loops.push_back(square_loop({0, 0}, 2.0 * n + 1, true));
    for (int i = 1; i < n; ++i) h.loops.push_back(square_loop({2.0 * i - 1, 1}, 1, false));
    EXPECT_TRUE(d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{h}).ok());
    for (int i = 0; i < 50; ++i) add_line(i + 100);
    return d;
}

// Gives the loops of the first hatch in model space, or an empty list when there is none. A lost
// hatch therefore shows up as a difference in loops.
std::vector<HatchLoop> loops_of(const zendral_model::Drawing& d) {
    for (const zendral_model::EntityPtr& e : d.model)
        if (const Hatch* h = e->kind.get<Hatch>()) return h->loops;
    return {};
}

TEST(DxfHatchStream, FilesGiveTheLoopsTheyWereWrittenWith) {
    const zendral_model::Drawing d = islands(3'000);
    const std::vector<HatchLoop> want = loops_of(d);
    // Makes sure the drawing really holds its hatch; otherwise an empty list on both sides would
    // pass the comparisons below.
    ASSERT_EQ(want.size(), 3'000u);
    for (const bool binary : {false, true}) {
        const std::string bytes = dxf_write::file_bytes(d, zendral_dxf::Version::R2018, binary);
        // In order, and in pieces small enough that the hatch falls in one.
        for (const std::size_t piece : {std::size_t{0}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(binary ? "binary" : "ASCII") + ", pieces of " +
                         std::to_string(piece));
            auto r = dxf_read::read_in_pieces(bytes, dxf_read::kWalkBatch, piece);
            ASSERT_TRUE(r) << r.error().display();
            EXPECT_EQ(loops_of(*r), want);
            // The loops alone would not show a line lost or read twice where the section is cut,
            // so the number of entities is compared as well.
            EXPECT_EQ(r->model.size(), d.model.size());
        }
    }
}

} // namespace
} // namespace zendral_io::hatch_stream_test
