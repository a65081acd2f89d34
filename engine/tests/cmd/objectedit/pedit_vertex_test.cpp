// PEDIT's vertex operations: breaking a polyline between two vertices into
// the pieces the drawing gets, straightening a run of vertices, and reading
// the fixed tangents of a fit.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/objectedit/pedit_vertex.hpp"
#include "pedit_fixture.hpp"

namespace {

using namespace zendral_engine::pedit_test;
using json = nlohmann::json;
namespace pv = zendral_engine::cmd::objectedit::pedit_vertex;

// Vertex i at (i, 0) with bulge i/10 and widths i and i + 0.5.
LwPolyline pedit_numbered(std::size_t n, bool closed) {
    LwPolyline pl;
    // Each vertex gets its own numbers, so a vertex that is lost, doubled or out of order shows up
    // in a comparison: vertex 3 is (3, 0) with bulge 0.3 and widths 3 and 3.5. Vertex 0 has bulge
    // 0, so it can't show whether a bulge was kept or cleared.
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(i);
        pl.vertices.push_back({{d, 0}, d / 10, d, d + 0.5});
    }
    pl.closed = closed;
    // BreakMakesThePieces looks for this width, the elevation and the linetype flag on every
    // piece, so changing a value here means changing it there too.
    pl.const_width = 0.75;
    pl.elevation = 4;
    pl.plinegen = true;
    return pl;
}

// Vertices of pedit_numbered by index, the last one of a piece straight and
// without width.
std::vector<PolyVertex> pedit_piece(const std::vector<std::size_t>& indexes) {
    std::vector<PolyVertex> out;
    for (std::size_t i : indexes) {
        const double d = static_cast<double>(i);
        // The formula has to stay the same as in pedit_numbered, as the pieces are compared with
        // vertices cut from that polyline.
        out.push_back({{d, 0}, d / 10, d, d + 0.5});
    }
    // The last vertex of an open piece starts no segment, so its bulge and widths go: for {0, 1}
    // vertex 1 keeps only its point (1, 0), without bulge 0.1. The list of indexes must not be
    // empty, since back() needs an element.
    out.back() = PolyVertex::make(out.back().p);
    return out;
}

TEST(PeditVertex, BreakMakesThePieces) {
    using Pieces = std::vector<std::vector<PolyVertex>>;
    // The marks i and j may come in either order. The pieces stand in the order of the returned
    // handles, the one that keeps the old handle first.
    struct Case {
        const char* name;
        std::size_t n;
        bool closed;
        std::size_t i, j;
        Pieces pieces;
    };
    // Open with marks 1 and 3, the segments 1-2 and 2-3 go and vertex 2 with them, which leaves
    // 0-1 and 3-4. A closed polyline yields one piece that starts at the higher mark and runs
    // through the closing segment to the lower: marks 1 and 2 of four give 2, 3, 0, 1. With one
    // mark at 1 the piece has five vertices, because vertex 1 both starts and ends it.
    const Case cases[] = {
        {"open, between 1 and 3", 5, false, 1, 3, {pedit_piece({0, 1}), pedit_piece({3, 4})}},
        {"open, the marks either way round",
         5,
         false,
         3,
         1,
         {pedit_piece({0, 1}), pedit_piece({3, 4})}},
        {"open, at one vertex: the pieces share it",
         5,
         false,
         2,
         2,
         {pedit_piece({0, 1, 2}), pedit_piece({2, 3, 4})}},
        {"open, a one-vertex head is dropped", 5, false, 0, 2, {pedit_piece({2, 3, 4})}},
        {"closed, at one vertex: opened there", 4, true, 1, 1, {pedit_piece({1, 2, 3, 0, 1})}},
        {"closed, between 0 and 3: the closing segment is left",
         4,
         true,
         0,
         3,
         {pedit_piece({3, 0})}},
        {"closed, between 1 and 2", 4, true, 2, 1, {pedit_piece({2, 3, 0, 1})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeditSheet t;
        const LwPolyline poly = pedit_numbered(c.n, c.closed);
        const Handle h = t.poly(poly, Space::model(), "Walls");
        // A second entity behind the polyline makes the drawing order visible; without it a new
        // piece would be last wherever it was put relative to the polyline's followers.
        const Handle after = t.line({0, 5}, {1, 5});
        auto r = pv::break_poly(t.s, h, poly, c.i, c.j);
        ASSERT_TRUE(r.ok()) << error_text(r);
        // The handles are indexed by piece below, so a wrong count has to stop the test here.
        ASSERT_EQ(r->size(), c.pieces.size());
        EXPECT_EQ(r->front(), h);
        for (std::size_t k = 0; k < c.pieces.size(); ++k) {
            SCOPED_TRACE(k);
            const LwPolyline* got = t.pl((*r)[k]);
            ASSERT_NE(got, nullptr);
            EXPECT_TRUE(pedit_same(got->vertices, c.pieces[k]));
            // A closed source also leaves open pieces.
            EXPECT_FALSE(got->closed);
            EXPECT_EQ(got->const_width, 0.75);
            EXPECT_EQ(got->elevation, 4);
            EXPECT_TRUE(got->plinegen);
            EXPECT_EQ(t.get((*r)[k])->common.layer, "Walls");
        }
        // The added pieces are drawn last, after everything there was.
        std::vector<Handle> order;
        for (const auto& e : *t.drawing().space(Space::model())) order.push_back(e->handle);
        // The first piece stays in the polyline's old place in front of the line. With two pieces
        // the order is polyline, line, second piece.
        std::vector<Handle> want{h, after};
        want.insert(want.end(), r->begin() + 1, r->end());
        EXPECT_EQ(order, want);
    }
}

TEST(PeditVertex, BreakInALayoutStaysThere) {
    PeditSheet t;
    const LwPolyline poly = pedit_numbered(4, false);
    const Handle h = t.poly(poly, Space::paper("Layout1"));
    auto r = pv::break_poly(t.s, h, poly, 1, 2);
    ASSERT_TRUE(r.ok()) << error_text(r);
    ASSERT_EQ(r->size(), 2u);
    // The first piece keeps its handle and its place; the second is a new entity, and it has to go
    // to the space of its source. The empty model space shows that it wasn't put there as well.
    EXPECT_EQ(t.drawing().space_of((*r)[1]), Space::paper("Layout1"));
    EXPECT_EQ(t.count(Space::model()), 0u);
}

TEST(PeditVertex, BreakRefusals) {
    struct Case {
        const char* name;
        std::size_t n;
        bool closed;
        std::size_t i, j;
        const char* message;
    };
    // A piece of one vertex is dropped, so marks 0 and 4 on five open vertices leave only the lone
    // vertices 0 and 4, and nothing would remain. On the empty polyline even index 0 is past the
    // end, and the range message comes before the others.
    const Case cases[] = {
        {"both marks on the first vertex", 5, false, 0, 0,
         "Cannot break a polyline at its end vertex."},
        {"both marks on the last vertex", 5, false, 4, 4,
         "Cannot break a polyline at its end vertex."},
        {"the whole of a two-vertex polyline", 2, false, 0, 1,
         "Breaking there would remove the whole polyline."},
        {"first to last", 5, false, 4, 0, "Breaking there would remove the whole polyline."},
        {"an index past the end", 5, false, 1, 5,
         "invalid parameters for `pedit`: vertex index out of range"},
        {"an empty polyline", 0, true, 0, 0,
         "invalid parameters for `pedit`: vertex index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeditSheet t;
        const LwPolyline poly = pedit_numbered(c.n, c.closed);
        const Handle h = t.poly(poly);
        // Taken before the call, so that a refused break can be shown to leave the drawing as it
        // was.
        const auto before = t.everything();
        auto r = pv::break_poly(t.s, h, poly, c.i, c.j);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.message);
        EXPECT_EQ(t.everything(), before);
    }

    PeditSheet t;
    const LwPolyline poly = pedit_numbered(5, false);
    const Handle locked = t.poly(poly, Space::model(), "Fixed");
    t.lock("Fixed");
    // Marks 1 and 3 break this same polyline in BreakMakesThePieces, so only the locked layer can
    // be the cause of the refusal.
    auto r = pv::break_poly(t.s, locked, poly, 1, 3);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "The object is on a locked layer.");
    r = pv::break_poly(t.s, Handle{0xFFFF}, poly, 1, 3);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no such object");
    EXPECT_EQ(t.count(), 1u);
}

TEST(PeditVertex, StraightenRemovesTheVerticesBetween) {
    struct Case {
        const char* name;
        std::size_t a, b;
        std::vector<PolyVertex> want;
    };
    // Straight where the run starts; the widths stay.
    auto v = [](std::size_t i, bool straight = false) {
        // A straight vertex differs from pedit_numbered in its bulge alone: v(1, true) has bulge 0
        // in place of 0.1 and still widths 1 and 1.5.
        const double d = static_cast<double>(i);
        return PolyVertex{{d, 0}, straight ? 0 : d / 10, d, d + 0.5};
    };
    // From 1 to 4 the vertices 2 and 3 are erased and vertex 1 loses its bulge, so one straight
    // segment joins (1, 0) to (4, 0). Marks 4 and 1 give the same, not the run through the closing
    // segment. Vertex 4 keeps bulge 0.4, which belongs to the segment after it.
    const Case cases[] = {
        {"three ahead: the two between go", 1, 4, {v(0), v(1, true), v(4)}},
        {"either way round", 4, 1, {v(0), v(1, true), v(4)}},
        {"neighbours: nothing goes", 2, 3, {v(0), v(1), v(2, true), v(3), v(4)}},
        {"one vertex: the segment after it", 3, 3, {v(0), v(1), v(2), v(3, true), v(4)}},
        {"the last vertex: its own (closing) segment", 4, 4, {v(0), v(1), v(2), v(3), v(4, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // straighten edits the list in place, so each case needs a new one.
        std::vector<PolyVertex> vertices = pedit_numbered(5, true).vertices;
        auto r = pv::straighten(vertices, c.a, c.b);
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_TRUE(pedit_same(vertices, c.want));
    }
    std::vector<PolyVertex> vertices = pedit_numbered(5, true).vertices;
    // Five vertices end at index 4. The refusal must come before any change, which the comparison
    // at the end checks.
    auto r = pv::straighten(vertices, 5, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid parameters for `pedit`: vertex index out of range");
    EXPECT_TRUE(pedit_same(vertices, pedit_numbered(5, true).vertices));
}

TEST(PeditVertex, TangentsRead) {
    using Tangents = std::vector<std::optional<Vec2>>;
    // The direction (3, 3) has length 3 * sqrt(2), so each part of its unit vector is sqrt(0.5),
    // about 0.7071.
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        json args;
        Tangents want;
    };
    // The result has one slot per vertex, empty where no tangent was given. A direction of (1e-10,
    // 0) fills its slot with a zero vector, while an exact (0, 0) is refused in TangentRefusals.
    const Case cases[] = {
        {"none given", json::object(), {std::nullopt, std::nullopt, std::nullopt}},
        {"null", {{"tangents", nullptr}}, {std::nullopt, std::nullopt, std::nullopt}},
        {"arguments that are not an object",
         json::array({1, 2}),
         {std::nullopt, std::nullopt, std::nullopt}},
        {"an angle in degrees",
         {{"tangents", {{{"index", 1}, {"angle", 90}}}}},
         {std::nullopt, Vec2{std::cos(zendral_geom::kPi / 2), 1}, std::nullopt}},
        {"a direction is made unit",
         {{"tangents", {{{"index", 2}, {"direction", {3, 3}}}}}},
         {std::nullopt, std::nullopt, Vec2{h, h}}},
        {"a direction as typed text",
         {{"tangents", {{{"index", 0}, {"direction", "0,-2"}}}}},
         {Vec2{0, -1}, std::nullopt, std::nullopt}},
        {"a direction wins over an angle",
         {{"tangents", {{{"index", 0}, {"direction", {1, 0}}, {"angle", 90}}}}},
         {Vec2{1, 0}, std::nullopt, std::nullopt}},
        {"an unreadable direction leaves the angle",
         {{"tangents", {{{"index", 0}, {"direction", "east"}, {"angle", 180.0}}}}},
         {Vec2{-1, std::sin(zendral_geom::kPi)}, std::nullopt, std::nullopt}},
        {"a later one at the same index replaces the earlier",
         {{"tangents", {{{"index", 1}, {"angle", 0}}, {{"index", 1}, {"angle", 180}}}}},
         {std::nullopt, Vec2{-1, std::sin(zendral_geom::kPi)}, std::nullopt}},
        {"too short to have a direction, not too short to be given",
         {{"tangents", {{{"index", 0}, {"direction", {1e-10, 0}}}}}},
         {Vec2{0, 0}, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = pv::tangent_param(c.args, 3);
        ASSERT_TRUE(r.ok()) << error_text(r);
        ASSERT_EQ(r->size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            // Whether a slot is filled is settled before either side is dereferenced; an empty
            // slot is different from one that holds (0, 0).
            ASSERT_EQ((*r)[i].has_value(), c.want[i].has_value()) << i;
            if (c.want[i]) {
                EXPECT_TRUE(near(*(*r)[i], *c.want[i])) << i;
            }
        }
    }
}

TEST(PeditVertex, TangentRefusals) {
    const std::string bad = "invalid parameters for `pedit`: ";
    // The index must be a whole-number JSON value: 1.0 is refused although it equals 1, and -1
    // gets the message for a missing index, not the one for the range. The last case shows that a
    // good first entry doesn't save a list with a bad one after it.
    const std::pair<json, std::string> cases[] = {
        {{{"tangents", "up"}}, bad + "`tangents` must be an array of {index, angle | direction}"},
        {{{"tangents", json::array({json::array({1, 2})})}}, bad + "each tangent needs an `index`"},
        {{{"tangents", {7}}}, bad + "each tangent needs an `index`"},
        {{{"tangents", {{{"index", 1.0}, {"angle", 0}}}}}, bad + "each tangent needs an `index`"},
        {{{"tangents", {{{"index", -1}, {"angle", 0}}}}}, bad + "each tangent needs an `index`"},
        // The missing direction is found before the index out of range.
        {{{"tangents", {{{"index", 5}}}}},
         bad + "each tangent needs an `angle` (degrees) or a `direction`"},
        {{{"tangents", {{{"index", 0}, {"angle", "90"}}}}},
         bad + "each tangent needs an `angle` (degrees) or a `direction`"},
        {{{"tangents", {{{"index", 0}, {"direction", {0, 0}}}}}},
         bad + "a tangent direction can't be zero"},
        {{{"tangents", {{{"index", 3}, {"angle", 0}}}}}, bad + "tangent vertex index out of range"},
        {{{"tangents", {{{"index", 0}, {"angle", 0}}, {{"index", 9}, {"angle", 0}}}}},
         bad + "tangent vertex index out of range"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.dump());
        // With three vertices the highest index is 2, so index 3 is the first out of range.
        auto r = pv::tangent_param(args, 3);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), message);
    }
}

} // namespace
