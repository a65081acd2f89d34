// BOUNDARY: closed polylines around picked points (outline first, then its
// islands), its argument errors and limits, and a call that fails part way
// leaving the drawing as it was; the typed BOUNDARY, one pick at a time.
// REGION: closed objects become regions in place, the rest is passed over.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/hatch/hatch_commands.hpp"
#include "zendral_model/entity/region.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

EntityKind bcmd_circle(Vec2 c, double r) {
    return EntityKind{zendral_model::Circle{{c.x, c.y, 0.0}, r}};
}

EntityKind bcmd_polyline(std::vector<PolyVertex> vertices, bool closed) {
    zendral_model::LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}

// A square of four lines with its lower left corner at `at`.
std::vector<Handle> bcmd_square(Sheet& d, Vec2 at, double size) {
    const Vec2 a = at, b{at.x + size, at.y}, c{at.x + size, at.y + size}, e{at.x, at.y + size};
    return {d.line(a, b), d.line(b, c), d.line(c, e), d.line(e, a)};
}

// A small closed triangle with its corner at `at`.
EntityKind bcmd_triangle(Vec2 at) {
    return bcmd_polyline({PolyVertex{at, 0, 0, 0}, PolyVertex{{at.x + 0.5, at.y}, 0, 0, 0},
                          PolyVertex{{at.x, at.y + 0.5}, 0, 0, 0}},
                         true);
}

const zendral_model::LwPolyline* bcmd_made(const Sheet& d, const json& hex) {
    const std::optional<Handle> h = Handle::parse_hex(hex.get<std::string>());
    if (!h) return nullptr;
    return d.kind<zendral_model::LwPolyline>(*h);
}

std::vector<Vec2> bcmd_points(const zendral_model::LwPolyline& pl) {
    std::vector<Vec2> out;
    for (const PolyVertex& v : pl.vertices) out.push_back(v.p);
    return out;
}

TEST(HatchBoundaryCmds, OutlinesTheAreaAndItsIslands) {
    Sheet d;
    bcmd_square(d, {0, 0}, 10);
    d.add(bcmd_circle({5, 5}, 2));
    d.set("CLAYER", zendral_model::HVal{zendral_model::HVal::Str{"Outlines"}});
    const std::size_t before = d.count();

    auto r = d.s.execute("boundary", {{"points", {{1, 1}}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const json& out = r->get();
    EXPECT_EQ(out["message"], "BOUNDARY created 2 polyline(s)");
    ASSERT_EQ(out["handles"].size(), 2u);
    EXPECT_EQ(d.count(), before + 2);

    // The outline first: the square, closed, on the current layer.
    const auto* outline = bcmd_made(d, out["handles"][0]);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->closed);
    ASSERT_EQ(outline->vertices.size(), 4u);
    for (const Vec2 corner : {Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}}) {
        const auto pts = bcmd_points(*outline);
        EXPECT_TRUE(
            std::any_of(pts.begin(), pts.end(), [&](Vec2 p) { return p.dist(corner) < 1e-9; }))
            << corner.x << "," << corner.y;
    }
    const Handle first = *Handle::parse_hex(out["handles"][0].get<std::string>());
    EXPECT_EQ(d.get(first)->common.layer, "Outlines");

    // Then the circle as two half circles.
    const auto* island = bcmd_made(d, out["handles"][1]);
    ASSERT_NE(island, nullptr);
    EXPECT_TRUE(island->closed);
    ASSERT_EQ(island->vertices.size(), 2u);
    EXPECT_TRUE(zendral_engine::edit_test::near(island->vertices[0].p, {3, 5}));
    EXPECT_TRUE(zendral_engine::edit_test::near(island->vertices[1].p, {7, 5}));
    EXPECT_EQ(island->vertices[0].bulge, 1.0);
    EXPECT_EQ(island->vertices[1].bulge, 1.0);

    // One undo step takes both away.
    ASSERT_TRUE(d.s.undo().ok());
    EXPECT_EQ(d.count(), before);
}

TEST(HatchBoundaryCmds, PointsGivenAsTextAndAnEmptyList) {
    Sheet d;
    bcmd_square(d, {0, 0}, 10);
    auto r = d.s.execute("boundary", {{"points", {"2,3"}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get()["message"], "BOUNDARY created 1 polyline(s)");

    auto none = d.s.execute("boundary", {{"points", json::array()}});
    ASSERT_TRUE(none.ok()) << error_text(none);
    EXPECT_EQ(none->get(),
              (json{{"handles", json::array()}, {"message", "BOUNDARY created 0 polyline(s)"}}));
}

TEST(HatchBoundaryCmds, ArgumentErrors) {
    Sheet d;
    bcmd_square(d, {0, 0}, 10);
    json too_many = json::array();
    // Elements that are no points: the count is refused before they are read.
    for (int i = 0; i < 257; ++i) too_many.push_back("nowhere");
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {json::object(), "invalid parameters for `boundary`: `points` is required"},
        {nullptr, "invalid parameters for `boundary`: `points` is required"},
        {json::array({1, 2}), "invalid parameters for `boundary`: `points` is required"},
        {{{"points", "5,5"}}, "invalid parameters for `boundary`: `points` is required"},
        {{{"points", {{5, 5}, "north"}}},
         "invalid parameters for `boundary`: `points` is required"},
        {{{"points", {{5, nullptr}}}}, "invalid parameters for `boundary`: `points` is required"},
        {{{"points", too_many}},
         "invalid parameters for `boundary`: at most 256 points per call (got 257)"},
    };
    const std::size_t before = d.count();
    for (const auto& c : cases) {
        auto r = d.s.execute("boundary", c.args);
        EXPECT_EQ(error_text(r), c.error) << c.args.dump();
    }
    EXPECT_EQ(d.count(), before);
}

TEST(HatchBoundaryCmds, WithoutADrawing) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    auto r = zendral_engine::cmd::hatch::run_boundary(s, {{"points", {{5, 5}}}});
    EXPECT_EQ(error_text(r), "no active document");
    auto row = s.execute("boundary", {{"points", {{5, 5}}}});
    EXPECT_EQ(error_text(row), "command `boundary` is not available right now: no drawing open");
}

// A later point that finds nothing takes back what the earlier points made,
// whether the call comes through the session or straight to the runner.
TEST(HatchBoundaryCmds, AFailingPointLeavesTheDrawingAsItWas) {
    for (const bool through_session : {true, false}) {
        Sheet d;
        bcmd_square(d, {0, 0}, 10);
        const auto drawing_before = d.s.docs[d.s.current].drawing;
        const json args = {{"points", {{5, 5}, {500, 500}}}};
        auto r = through_session ? d.s.execute("boundary", args)
                                 : zendral_engine::cmd::hatch::run_boundary(d.s, args);
        EXPECT_EQ(error_text(r), "Valid hatch boundary not found.") << through_session;
        EXPECT_EQ(d.s.docs[d.s.current].drawing, drawing_before) << through_session;
        EXPECT_EQ(d.count(), 4u);
    }
}

// 1024 polylines may come from one call, not one more: a square holding
// 1023 triangles gives exactly that many, and any further point passes it.
TEST(HatchBoundaryCmds, PolylineCapUndoesTheWholeCall) {
    Sheet d;
    bcmd_square(d, {0, 0}, 100);
    for (int i = 0; i < 1023; ++i)
        d.add(bcmd_triangle({1.0 + (i % 32) * 3.0, 1.0 + (i / 32) * 3.0}));
    bcmd_square(d, {200, 0}, 10);
    const std::size_t before = d.count();
    const auto drawing_before = d.s.docs[d.s.current].drawing;

    auto over = d.s.execute("boundary", {{"points", {{99.5, 99.5}, {205, 5}}}});
    EXPECT_EQ(error_text(over), "invalid parameters for `boundary`: more than 1024 boundary "
                                "polylines in one call; split the work");
    EXPECT_EQ(d.s.docs[d.s.current].drawing, drawing_before);

    auto at_cap = zendral_engine::cmd::hatch::run_boundary(d.s, {{"points", {{99.5, 99.5}}}});
    ASSERT_TRUE(at_cap.ok()) << error_text(at_cap);
    EXPECT_EQ(at_cap->get()["message"], "BOUNDARY created 1024 polyline(s)");
    EXPECT_EQ(d.count(), before + 1024);
}

TEST(HatchBoundaryCmds, TypedEachPickOnItsOwn) {
    Sheet d;
    bcmd_square(d, {0, 0}, 10);
    d.add(bcmd_circle({5, 5}, 2));
    bcmd_square(d, {20, 0}, 10);
    d.type({"boundary"});
    EXPECT_EQ(d.h.prompt(), "BOUNDARY Pick internal point:");
    ASSERT_TRUE(d.h.click({1, 1}).ok());
    EXPECT_TRUE(d.said("BOUNDARY created 2 polyline(s)"));
    ASSERT_TRUE(d.h.click({500, 500}).ok());
    EXPECT_TRUE(d.said("Valid hatch boundary not found."));
    ASSERT_TRUE(d.h.click({25, 5}).ok());
    EXPECT_TRUE(d.said("BOUNDARY created 1 polyline(s)"));
    EXPECT_EQ(d.h.prompt(), "BOUNDARY Pick internal point:");
    d.type({""});
    EXPECT_EQ(d.h.prompt(), "Command:");
    EXPECT_EQ(d.count(), 9u + 3u);
    // The whole run is one undo step.
    ASSERT_TRUE(d.s.undo().ok());
    EXPECT_EQ(d.count(), 9u);
}

TEST(HatchBoundaryCmds, RegionConvertsClosedObjectsInPlace) {
    Sheet d;
    const Handle circle = d.add(bcmd_circle({5, 5}, 2), zendral_model::Space::model(), "Parts",
                                zendral_model::Color::Index{3});
    const Handle line = d.line({0, 0}, {10, 0});
    const std::vector<PolyVertex> outline = {
        PolyVertex{{0, 0}, 0, 0, 0}, PolyVertex{{10, 0}, 0.5, 0, 0}, PolyVertex{{10, 5}, 0, 0, 0}};
    const Handle closed = d.add(bcmd_polyline(outline, true));
    const Handle open = d.add(bcmd_polyline(outline, false));
    const EntityKind line_before = d.get(line)->kind;
    const zendral_model::Common circle_common = d.get(circle)->common;

    auto r = d.s.execute(
        "region", {{"handles", {circle.hex(), line.hex(), closed.hex(), open.hex(), "FFFF"}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), (json{{"message", "2 Region(s) created."}}));

    const auto* from_circle = d.kind<zendral_model::Region>(circle);
    ASSERT_NE(from_circle, nullptr);
    ASSERT_EQ(from_circle->loops.size(), 1u);
    const std::vector<PolyVertex> halves = {PolyVertex{{3, 5}, 1, 0, 0},
                                            PolyVertex{{7, 5}, 1, 0, 0}};
    EXPECT_EQ(from_circle->loops[0], (zendral_model::HatchLoop{halves, true, {}}));
    EXPECT_EQ(d.get(circle)->common, circle_common);

    const auto* from_polyline = d.kind<zendral_model::Region>(closed);
    ASSERT_NE(from_polyline, nullptr);
    EXPECT_EQ(from_polyline->loops, (std::vector<zendral_model::HatchLoop>{{outline, true, {}}}));

    EXPECT_EQ(d.get(line)->kind, line_before);
    EXPECT_NE(d.kind<zendral_model::LwPolyline>(open), nullptr);
    EXPECT_EQ(d.count(), 4u);
}

TEST(HatchBoundaryCmds, RegionTypedTakesTheSelection) {
    Sheet d;
    const Handle a = d.add(bcmd_circle({5, 5}, 2));
    const Handle b = d.add(bcmd_circle({20, 5}, 2));
    d.s.set_selection({a});
    d.type({"region"});
    EXPECT_TRUE(d.said("1 Region(s) created."));
    EXPECT_NE(d.kind<zendral_model::Region>(a), nullptr);
    EXPECT_NE(d.kind<zendral_model::Circle>(b), nullptr);

    d.s.set_selection({});
    auto none = d.s.execute("region", nullptr);
    ASSERT_TRUE(none.ok()) << error_text(none);
    EXPECT_EQ(none->get()["message"], "0 Region(s) created.");
    // The same object twice is converted once: the second time it is a region.
    auto twice = d.s.execute("region", {{"handles", {b.hex(), b.hex()}}});
    ASSERT_TRUE(twice.ok()) << error_text(twice);
    EXPECT_EQ(twice->get()["message"], "1 Region(s) created.");

    auto malformed = d.s.execute("region", {{"handles", "1A"}});
    EXPECT_EQ(error_text(malformed).rfind("`handles` must be an array of object handles, got ", 0),
              0u)
        << error_text(malformed);
}

} // namespace
