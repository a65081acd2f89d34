// Viewport clipping: which objects may clip a viewport and the rectangle they
// give, the polygon of a "points" argument, the boundary polyline, the new
// clipped viewport, the viewport under a sheet point, and the "vpclip"
// command run with JSON arguments.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../error_text.hpp"
#include "cmd/layout/vp_clip.hpp"
#include "vp_clip_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/basic.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::clip_test::clip_square;
using zendral_engine::tests::error_text;
using zendral_geom::Bounds2;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
namespace vps = zendral_engine::cmd::layout::viewports;

const std::string kClipBad = "invalid parameters for `vpclip`: ";

// The clip fixture on Layout1, chosen without a command, with the JSON
// command at hand.
struct ClipSheet : zendral_engine::clip_test::ClipFixture {
    ClipSheet() { s.docs[s.current].layout = "Layout1"; }

    zendral_engine::EngineResult<zendral_engine::JsonValue> clip(json args) {
        return s.execute("vpclip", args);
    }
};

// --- check_boundary ---

TEST(VpClipBoundary, ObjectsThatClipAndTheRectangleTheyGive) {
    ClipSheet t;
    const Handle square = t.polyline(clip_square(120, 80, 160, 120));
    // Ends that meet within 1e-9 close an open polyline.
    auto almost = clip_square(0, 0, 10, 10);
    almost.push_back(PolyVertex::make({0, 1e-10}));
    const Handle nearly_closed = t.polyline(almost, false);
    zendral_model::Ellipse full{{0, 0, 0}, {20, 0, 0}, 0.5, 0, 2 * std::numbers::pi};
    const Handle ellipse = t.add(EntityKind{full});
    const auto sheet = Space::paper("Layout1");

    auto b = vps::check_boundary("vpclip", t.h.drawing(), sheet, square);
    ASSERT_TRUE(b.ok()) << error_text(b);
    EXPECT_EQ(*b, (Bounds2{{120, 80}, {160, 120}}));
    b = vps::check_boundary("vpclip", t.h.drawing(), sheet, nearly_closed);
    ASSERT_TRUE(b.ok()) << error_text(b);
    EXPECT_NEAR(b->max.x, 10, 1e-9);
    b = vps::check_boundary("vpclip", t.h.drawing(), sheet, ellipse);
    ASSERT_TRUE(b.ok()) << error_text(b);
    EXPECT_NEAR(b->min.x, -20, 1e-6);
    EXPECT_NEAR(b->max.y, 10, 1e-6);
}

TEST(VpClipBoundary, CircleCoversItsOwnExtents) {
    ClipSheet t;
    const Handle c = t.circle({50, 50}, 10);
    auto b = vps::check_boundary("vpclip", t.h.drawing(), Space::paper("Layout1"), c);
    ASSERT_TRUE(b.ok()) << error_text(b);
    // The 50-sided polygon alone would be narrower than the circle.
    const auto polygon_only = vps::boundary_bounds(t.h.drawing().entity(c)->get()->kind);
    ASSERT_TRUE(polygon_only);
    EXPECT_LT(polygon_only->height(), 20.0);
    EXPECT_DOUBLE_EQ(b->min.x, 40);
    EXPECT_DOUBLE_EQ(b->min.y, 40);
    EXPECT_DOUBLE_EQ(b->max.x, 60);
    EXPECT_DOUBLE_EQ(b->max.y, 60);
}

TEST(VpClipBoundary, RefusalsNameTheReason) {
    ClipSheet t;
    const Handle vp = t.viewport();
    const Handle used = t.polyline(clip_square(0, 0, 10, 10));
    t.link(vp, used);
    const Handle arc = t.add(EntityKind{zendral_model::Arc{{0, 0, 0}, 5, 0, 1}});
    const Handle line = t.add(EntityKind{zendral_model::Line{{0, 0, 0}, {5, 5, 0}}});
    const Handle open = t.polyline(clip_square(0, 0, 10, 10), false);
    const Handle partial =
        t.add(EntityKind{zendral_model::Ellipse{{0, 0, 0}, {20, 0, 0}, 0.5, 0, std::numbers::pi}});
    const Handle huge = t.polyline(clip_square(0, 0, 10'000'001, 5));
    const Handle widest = t.polyline(clip_square(0, 0, 10'000'000, 5));
    const Handle elsewhere = t.polyline(clip_square(0, 0, 10, 10), true, "Layout2");
    const std::string not_closed =
        "invalid parameters for `mview`: the object must be a closed polyline, circle, ellipse "
        "or spline";
    struct Case {
        Handle handle;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {vp, "invalid parameters for `mview`: a viewport can't be a clip boundary"},
        {used, "invalid parameters for `mview`: the object already clips a viewport"},
        {arc, not_closed},
        {line, not_closed},
        {open, not_closed},
        {partial, not_closed},
        {huge, "invalid parameters for `mview`: the viewport is too large"},
        {elsewhere,
         "invalid parameters for `mview`: object " + elsewhere.hex() + " is not in this layout"},
        {Handle{0xABC}, "invalid parameters for `mview`: object ABC is not in this layout"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_text(vps::check_boundary("mview", t.h.drawing(), Space::paper("Layout1"),
                                                 c.handle)),
                  c.expected)
            << c.handle.hex();
    EXPECT_TRUE(vps::check_boundary("mview", t.h.drawing(), Space::paper("Layout1"), widest).ok());
    // A layout is found by its exact name.
    EXPECT_EQ(
        error_text(vps::check_boundary("mview", t.h.drawing(), Space::paper("layout1"), widest)),
        "invalid parameters for `mview`: object " + widest.hex() + " is not in this layout");
}

// --- vertices_param and points_json ---

std::string vertices_text(const std::vector<PolyVertex>& v) {
    std::string out;
    for (const PolyVertex& p : v)
        out +=
            "(" + json(p.p.x).dump() + "," + json(p.p.y).dump() + " b" + json(p.bulge).dump() + ")";
    return out;
}

TEST(VpClipPoints, CleanedVertexLists) {
    struct Case {
        json args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{"points", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
         "(0.0,0.0 b0.0)(10.0,0.0 b0.0)(10.0,10.0 b0.0)(0.0,10.0 b0.0)"},
        {{{"points", {{0, 0}, {0, 0}, {10, 0}, {10, 10}}}},
         "(0.0,0.0 b0.0)(10.0,0.0 b0.0)(10.0,10.0 b0.0)"},
        // A skipped point takes its bulge with it; a short list leaves 0.
        {{{"points", {{0, 0}, {0, 0}, {10, 0}, {10, 10}}}, {"bulges", {0.1, 0.2, 0.3}}},
         "(0.0,0.0 b0.1)(10.0,0.0 b0.3)(10.0,10.0 b0.0)"},
        {{{"points", {"0,0", "10,0", "10,10"}}, {"bulges", nullptr}},
         "(0.0,0.0 b0.0)(10.0,0.0 b0.0)(10.0,10.0 b0.0)"},
        {{{"points", {{0, 0}, {10, 0}, {10, 10}}}, {"bulges", {1, -1000000, 2, 5}}},
         "(0.0,0.0 b1.0)(10.0,0.0 b-1000000.0)(10.0,10.0 b2.0)"},
    };
    for (const Case& c : cases) {
        auto got = vps::vertices_param("vpclip", c.args);
        ASSERT_TRUE(got.ok()) << c.args.dump() << ": " << got.error().text();
        EXPECT_EQ(vertices_text(*got), c.expected) << c.args.dump();
    }
}

TEST(VpClipPoints, RefusedArguments) {
    json many = json::array();
    for (int i = 0; i < 10001; ++i) many.push_back({i, i % 7});
    json bulges_past_limit = json::array();
    for (int i = 0; i < 10000; ++i) bulges_past_limit.push_back(0);
    bulges_past_limit.push_back("not read");
    const std::string not_points = kClipBad + "`points` must be [[x, y], \xE2\x80\xA6]";
    struct Case {
        json args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {json::object(),
         kClipBad + "`points` ([[x, y], \xE2\x80\xA6], at least three) is required"},
        {json::array({{0, 0}}),
         kClipBad + "`points` ([[x, y], \xE2\x80\xA6], at least three) is required"},
        {{{"points", many}}, kClipBad + "at most 10000 points"},
        {{{"points", "0,0 1,1 2,0"}}, not_points},
        {{{"points", {{0, 0}, {1, 0}, {"a", 1}}}}, not_points},
        {{{"points", {{0, 0}, {1, 0}, {1, 1}}}, {"bulges", "0.5"}},
         kClipBad + "`bulges` must be an array of numbers"},
        {{{"points", {{0, 0}, {1, 0}, {1, 1}}}, {"bulges", {1e7}}},
         kClipBad + "`bulges` must be finite numbers"},
        {{{"points", {{0, 0}, {1, 0}, {1, 1}}}, {"bulges", {0, true}}},
         kClipBad + "`bulges` must be finite numbers"},
        {{{"points", {{0, 0}, {10, 0}}}},
         kClipBad + "a polygonal viewport needs at least three distinct points"},
        {{{"points", {{0, 0}, {10, 0}, {0, 0}}}},
         kClipBad + "a polygonal viewport needs at least three distinct points"},
    };
    for (const Case& c : cases) {
        auto got = vps::vertices_param("vpclip", c.args);
        ASSERT_FALSE(got.ok()) << c.args.dump().substr(0, 80);
        EXPECT_EQ(got.error().text(), c.expected) << c.args.dump().substr(0, 80);
    }
    // Bulges past the most points are never read.
    json fine = {{"points", {{0, 0}, {1, 0}, {1, 1}}}, {"bulges", bulges_past_limit}};
    EXPECT_TRUE(vps::vertices_param("vpclip", fine).ok());
}

TEST(VpClipPoints, PointsJsonRoundTrips) {
    std::vector<PolyVertex> v = clip_square(0, 0, 2, 1);
    v[1].bulge = 0.5;
    v[2].start_width = 3; // widths are dropped
    const json out = vps::points_json(v);
    EXPECT_EQ(out, json::parse(R"({"points": [[0.0, 0.0], [2.0, 0.0], [2.0, 1.0], [0.0, 1.0]],
                                   "bulges": [0.0, 0.5, 0.0, 0.0]})"));
    auto back = vps::vertices_param("vpclip", out);
    ASSERT_TRUE(back.ok());
    v[2].start_width = 0;
    EXPECT_EQ(*back, v);
}

// --- boundary_bounds, add_boundary, add_clipped ---

TEST(VpClipPolyline, BoundaryBoundsOfKinds) {
    zendral_model::LwPolyline flat;
    flat.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({10, 0}),
                     PolyVertex::make({20, 0})};
    flat.closed = true;
    EXPECT_FALSE(vps::boundary_bounds(EntityKind{flat}));
    EXPECT_FALSE(vps::boundary_bounds(EntityKind{zendral_model::Arc{{0, 0, 0}, 5, 0, 3}}));
    // A half-circle side: the bulge 1 from (0, 0) to (10, 0) bows below the chord.
    zendral_model::LwPolyline bowed;
    bowed.vertices = clip_square(0, 0, 10, 10);
    bowed.vertices[0].bulge = 1;
    bowed.closed = true;
    const auto b = vps::boundary_bounds(EntityKind{bowed});
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->min.y, -5, 0.05);
    EXPECT_DOUBLE_EQ(b->max.y, 10);
}

TEST(VpClipPolyline, BoundaryCarriesTheCurrentProperties) {
    ClipSheet t;
    t.setup().header.set_str("CLAYER", "Frames");
    t.setup().header.set_str("CELTYPE", "Dashed");
    auto v = clip_square(0, 0, 10, 10);
    v[0].bulge = 0.25;
    auto added = vps::add_boundary(t.s, Space::paper("Layout1"), v);
    ASSERT_TRUE(added.ok()) << added.error().text();
    const auto& e = **t.h.drawing().space(Space::paper("Layout1"))->get(*added);
    EXPECT_EQ(e.common.layer, "Frames");
    EXPECT_EQ(e.common.linetype, "Dashed");
    EXPECT_TRUE(t.h.drawing().layer("Frames") != nullptr);
    const auto* pl = e.kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->vertices, v);
    EXPECT_TRUE(pl->closed);
    EXPECT_FALSE(pl->plinegen);
    EXPECT_EQ(pl->const_width, 0.0);
    EXPECT_EQ(pl->elevation, 0.0);

    Session none = Session::empty();
    EXPECT_EQ(vps::add_boundary(none, Space::paper("Layout1"), v).error().text(),
              "no active document");
}

TEST(VpClipPolyline, AddClippedFitsAndLinks) {
    ClipSheet t;
    t.viewport({0, 0}, 10, 10); // id 2
    auto frozen = zendral_model::Layer::make("Notes");
    frozen.vpFreezeNew = true;
    t.setup().layers.push_back(frozen);
    const Handle square = t.polyline(clip_square(20, 30, 60, 50));
    auto made = vps::add_clipped(t.s, Space::paper("Layout1"), square);
    ASSERT_TRUE(made.ok()) << made.error().text();
    const Viewport& vp = t.vp(*made);
    EXPECT_EQ(vp.clip, square);
    EXPECT_EQ(vp.id, 3u);
    EXPECT_DOUBLE_EQ(vp.center.x, 40);
    EXPECT_DOUBLE_EQ(vp.center.y, 40);
    EXPECT_DOUBLE_EQ(vp.width, 40);
    EXPECT_DOUBLE_EQ(vp.height, 20);
    EXPECT_EQ(vp.frozenLayers, std::vector<std::string>{"Notes"});
    // The boundary now clips a viewport: a second one is refused under "mview".
    const std::size_t before = t.sheet_size();
    auto again = vps::add_clipped(t.s, Space::paper("Layout1"), square);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text(),
              "invalid parameters for `mview`: the object already clips a viewport");
    EXPECT_EQ(t.sheet_size(), before);
}

// --- viewport_at and set_viewports ---

TEST(VpClipPick, TopmostViewportUnderThePoint) {
    ClipSheet t;
    const Handle lower = t.viewport({100, 100}, 100);
    const Handle upper = t.viewport({150, 100}, 100);
    Viewport off;
    off.center = {400, 100, 0};
    off.width = off.height = 100;
    off.viewHeight = 10;
    off.id = 4;
    off.on = false;
    t.add(EntityKind{off});
    // The overlap picks the one drawn last; an edge counts as inside.
    EXPECT_EQ(vps::viewport_at(t.s, {120, 100}), upper);
    EXPECT_EQ(vps::viewport_at(t.s, {60, 100}), lower);
    EXPECT_EQ(vps::viewport_at(t.s, {50, 150}), lower);
    EXPECT_EQ(vps::viewport_at(t.s, {300, 100}), std::nullopt);
    EXPECT_EQ(vps::viewport_at(t.s, {400, 100}), std::nullopt); // switched off
    // Clipped by a circle, the upper one no longer covers the corner of its rectangle.
    const Handle c = t.circle({150, 100}, 20);
    t.link(upper, c);
    EXPECT_EQ(vps::viewport_at(t.s, {195, 145}), std::nullopt);
    EXPECT_EQ(vps::viewport_at(t.s, {140, 100}), upper);
    EXPECT_EQ(vps::viewport_at(t.s, {120, 140}), lower);
    // Model space has no viewports to pick.
    t.s.docs[t.s.current].layout.reset();
    EXPECT_EQ(vps::viewport_at(t.s, {120, 100}), std::nullopt);
}

TEST(VpClipPick, SetViewportsChangesViewportsOnly) {
    ClipSheet t;
    const Handle a = t.viewport();
    const Handle b = t.viewport({300, 100});
    const Handle line = t.add(EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}});
    const auto line_before = *t.h.drawing().entity(line);
    const Handle both[] = {a, line, b};
    auto done = vps::set_viewports(t.s, both, [](Viewport& vp) { vp.locked = true; });
    ASSERT_TRUE(done.ok()) << done.error().text();
    EXPECT_TRUE(t.vp(a).locked);
    EXPECT_TRUE(t.vp(b).locked);
    EXPECT_EQ(*t.h.drawing().entity(line), line_before); // the very same entity

    // A missing entity fails, and the viewports before it stay as they were.
    const auto drawing_before = t.s.docs[t.s.current].drawing;
    const Handle with_missing[] = {a, Handle{0xFFFF}};
    auto failed = vps::set_viewports(t.s, with_missing, [](Viewport& vp) { vp.on = false; });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, drawing_before);
    EXPECT_TRUE(t.vp(a).on);
}

// --- the "vpclip" command with JSON arguments ---

json clip_ok(const zendral_engine::EngineResult<zendral_engine::JsonValue>& r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    return r.ok() ? r->get() : json();
}

// The model point a viewport shows at a sheet point.
Vec2 clip_model_at(const Viewport& vp, Vec2 sheet) {
    const double k = vp.viewHeight / vp.height;
    return vp.viewCenter + (sheet - Vec2{vp.center.x, vp.center.y}) * k;
}

TEST(VpClipRun, RectangleKeepsScaleAndModelInPlace) {
    ClipSheet t;
    const Handle vp = t.viewport(); // 100 x 100 around (150, 100), view height 5000
    const Viewport before = t.vp(vp);
    const Handle square = t.polyline(clip_square(120, 80, 160, 120));
    const json out = clip_ok(t.clip({{"handle", vp.hex()}, {"object", square.hex()}}));
    EXPECT_EQ(out, (json{{"clip", square.hex()}, {"viewport", vp.hex()}}));
    const Viewport& after = t.vp(vp);
    EXPECT_EQ(after.clip, square);
    EXPECT_DOUBLE_EQ(after.width, 40);
    EXPECT_DOUBLE_EQ(after.height, 40);
    EXPECT_DOUBLE_EQ(after.center.x, 140);
    EXPECT_DOUBLE_EQ(after.center.y, 100);
    EXPECT_DOUBLE_EQ(after.viewHeight, 2000);
    EXPECT_DOUBLE_EQ(after.viewCenter.x, -500);
    EXPECT_DOUBLE_EQ(after.viewCenter.y, 0);
    for (const Vec2 p : {Vec2{120, 80}, Vec2{140, 100}, Vec2{160, 117.5}}) {
        EXPECT_NEAR(clip_model_at(after, p).x, clip_model_at(before, p).x, 1e-9);
        EXPECT_NEAR(clip_model_at(after, p).y, clip_model_at(before, p).y, 1e-9);
    }
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Clip Viewport");
}

TEST(VpClipRun, PolygonBecomesTheBoundaryPolyline) {
    ClipSheet t;
    const Handle vp = t.viewport();
    const std::size_t before = t.sheet_size();
    const json out =
        clip_ok(t.clip({{"handle", vp.hex()},
                        {"points", {{120, 80}, {160, 80}, {160, 120}, {120, 120}, {120, 80}}},
                        {"bulges", {0, 0, 0}}}));
    ASSERT_EQ(t.sheet_size(), before + 1);
    const auto boundary = Handle::parse_hex(out["clip"].get<std::string>());
    ASSERT_TRUE(boundary);
    const auto* pl = (*t.h.drawing().entity(*boundary))->kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->vertices, clip_square(120, 80, 160, 120)); // the closing point dropped
    EXPECT_TRUE(pl->closed);
    EXPECT_EQ(t.vp(vp).clip, boundary);
    EXPECT_DOUBLE_EQ(t.vp(vp).viewHeight, 2000);
    EXPECT_DOUBLE_EQ(t.vp(vp).viewCenter.x, -500);
}

TEST(VpClipRun, CircleBoundary) {
    ClipSheet t;
    const Handle vp = t.viewport({50, 50}, 100, 100);
    const Handle c = t.circle({50, 50}, 10);
    clip_ok(t.clip({{"handle", vp.hex()}, {"object", c.hex()}}));
    EXPECT_DOUBLE_EQ(t.vp(vp).center.x, 50);
    EXPECT_DOUBLE_EQ(t.vp(vp).center.y, 50);
    EXPECT_DOUBLE_EQ(t.vp(vp).width, 20);
    EXPECT_DOUBLE_EQ(t.vp(vp).height, 20);
    EXPECT_DOUBLE_EQ(t.vp(vp).viewHeight, 20); // still 1:1
}

TEST(VpClipRun, ReclippingReplacesTheOldBoundary) {
    ClipSheet t;
    const Handle vp = t.viewport();
    const Handle other_vp = t.viewport({400, 100});
    const Handle first = t.circle({150, 100}, 10);
    const Handle second = t.polyline(clip_square(110, 60, 190, 140));
    clip_ok(t.clip({{"handle", vp.hex()}, {"object", first.hex()}}));
    // The same object again, or for another viewport: refused.
    const std::string taken = kClipBad + "the object already clips a viewport";
    EXPECT_EQ(error_text(t.clip({{"handle", vp.hex()}, {"object", first.hex()}})), taken);
    EXPECT_EQ(error_text(t.clip({{"handle", other_vp.hex()}, {"object", first.hex()}})), taken);
    // Another object: the first boundary is deleted.
    clip_ok(t.clip({{"handle", vp.hex()}, {"object", second.hex()}}));
    EXPECT_EQ(t.vp(vp).clip, second);
    EXPECT_FALSE(t.exists(first));
    EXPECT_DOUBLE_EQ(t.vp(vp).width, 80);

    // A link to the viewport itself is no boundary to delete; an integer
    // handle names the object as well as a text does.
    t.link(other_vp, other_vp);
    const Handle third = t.circle({400, 100}, 10);
    clip_ok(t.clip({{"handle", other_vp.hex()}, {"object", third.value}}));
    EXPECT_EQ(t.vp(other_vp).clip, third);
    EXPECT_TRUE(t.exists(other_vp));
}

TEST(VpClipRun, DeleteUnlinksAndRemovesTheBoundary) {
    ClipSheet t;
    const Handle vp = t.viewport();
    const Handle c = t.circle({150, 100}, 10);
    clip_ok(t.clip({{"handle", vp.hex()}, {"object", c.hex()}}));
    const Viewport clipped = t.vp(vp);
    // "delete" wins over an object or points given beside it.
    const Handle unused = t.circle({10, 10}, 5);
    const json out = clip_ok(t.clip({{"handle", vp.hex()},
                                     {"delete", true},
                                     {"object", unused.hex()},
                                     {"points", {{0, 0}, {1, 0}, {1, 1}}}}));
    EXPECT_EQ(out, (json{{"clip", nullptr}, {"viewport", vp.hex()}}));
    EXPECT_FALSE(t.vp(vp).clip);
    EXPECT_FALSE(t.exists(c));
    EXPECT_TRUE(t.exists(unused));
    Viewport expected = clipped;
    expected.clip.reset();
    EXPECT_EQ(t.vp(vp), expected); // rectangle and view kept

    // Now unclipped, and a link to itself is no clip: nothing is deleted.
    const std::string not_clipped = kClipBad + "the viewport is not clipped";
    EXPECT_EQ(error_text(t.clip({{"handle", vp.hex()}, {"delete", true}})), not_clipped);
    t.link(vp, vp);
    EXPECT_EQ(error_text(t.clip({{"handle", vp.hex()}, {"delete", true}})), not_clipped);
    EXPECT_TRUE(t.exists(vp));
    // A "delete" that is not the boolean true counts as false.
    EXPECT_EQ(error_text(t.clip({{"handle", vp.hex()}, {"delete", "yes"}})),
              kClipBad + "pass `object`, `points` or `delete`");
}

TEST(VpClipRun, RefusalsLeaveTheDrawingAsItWas) {
    ClipSheet t;
    const Handle vp = t.viewport();
    const Handle other = t.viewport({400, 100});
    const Handle arc = t.add(EntityKind{zendral_model::Arc{{150, 100, 0}, 5, 0, 1}});
    const Handle elsewhere = t.polyline(clip_square(0, 0, 10, 10), true, "Layout2");
    const std::string h = vp.hex();
    struct Case {
        json args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{"handle", h}, {"object", "xyz"}}, kClipBad + "`object` must be an object handle"},
        {{{"handle", h}, {"object", -3}}, kClipBad + "`object` must be an object handle"},
        {{{"handle", h}, {"object", nullptr}}, kClipBad + "`object` must be an object handle"},
        {{{"handle", h}}, kClipBad + "pass `object`, `points` or `delete`"},
        {{{"handle", h}, {"object", other.hex()}},
         kClipBad + "a viewport can't be a clip boundary"},
        {{{"handle", h}, {"object", arc.hex()}},
         kClipBad + "the object must be a closed polyline, circle, ellipse or spline"},
        {{{"handle", h}, {"object", elsewhere.hex()}},
         kClipBad + "object " + elsewhere.hex() + " is not in this layout"},
        {{{"handle", h}, {"points", {{0, 0}, {10, 0}, {20, 0}}}},
         kClipBad + "the polygon has no area"},
        {{{"handle", h}, {"points", {{0, 0}, {10, 0}}}},
         kClipBad + "a polygonal viewport needs at least three distinct points"},
        {{{"handle", h}, {"points", {{0, 0}, {1, 0}, {1, 1}}}, {"bulges", {1e7}}},
         kClipBad + "`bulges` must be finite numbers"},
        // The polyline is added before its size is checked; it goes again.
        {{{"handle", h}, {"points", {{0, 0}, {20'000'000, 0}, {20'000'000, 10}}}},
         kClipBad + "the viewport is too large"},
        {{{"handle", h}, {"object", arc.hex()}, {"layout", "Layout9"}},
         "invalid parameters for `vpclip`: no layout `Layout9`"},
        {{{"handle", "zz"}, {"object", arc.hex()}},
         "`handle`: \"zz\" is not an object handle (a hex string such as \"1A2\")"},
    };
    for (const Case& c : cases) {
        const auto drawing = t.s.docs[t.s.current].drawing;
        const std::size_t steps = t.s.docs[t.s.current].undo.size();
        const auto got = t.clip(c.args);
        EXPECT_EQ(error_text(got), c.expected) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, drawing) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps) << c.args.dump();
    }
    // The typed machine calls the runner itself, outside the session's rollback.
    const std::size_t before = t.sheet_size();
    const auto direct = vps::run_vpclip(
        t.s, {{"handle", h}, {"points", {{0, 0}, {20'000'000, 0}, {20'000'000, 10}}}});
    EXPECT_EQ(error_text(direct), kClipBad + "the viewport is too large");
    EXPECT_EQ(t.sheet_size(), before);
}

TEST(VpClipRun, WhichViewportIsClipped) {
    ClipSheet t;
    const Handle vp = t.viewport();
    const Handle second = t.viewport({400, 100});
    const Handle line = t.add(EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}});
    const Handle c1 = t.circle({150, 100}, 10);
    const Handle c2 = t.circle({400, 100}, 10);
    const Handle c3 = t.circle({140, 100}, 5);
    const std::string none = kClipBad + "no viewport given (pass `handle` or select a viewport)";
    EXPECT_EQ(error_text(t.clip({{"object", c1.hex()}})), none);

    // The selection, the first viewport in it.
    t.s.set_selection({line, second, vp});
    EXPECT_EQ(clip_ok(t.clip({{"object", c2.hex()}}))["viewport"], second.hex());
    // A selected boundary stands for the viewport it clips.
    t.s.set_selection({c2});
    EXPECT_EQ(clip_ok(t.clip({{"delete", true}}))["viewport"], second.hex());
    t.s.set_selection({});

    // The active viewport, unless `handle` names something else.
    t.s.docs[t.s.current].active_viewport = vp;
    EXPECT_EQ(error_text(t.clip({{"handle", line.hex()}, {"object", c1.hex()}})), none);
    EXPECT_EQ(clip_ok(t.clip({{"handles", {line.hex()}}, {"object", c1.hex()}}))["viewport"],
              vp.hex());
    EXPECT_EQ(clip_ok(t.clip({{"object", c3.hex()}}))["viewport"], vp.hex());
}

TEST(VpClipRun, LayoutsAndTabs) {
    ClipSheet t;
    const Handle vp = t.viewport({150, 100}, 100, 5000, "Layout2");
    const Handle c = t.add(EntityKind{zendral_model::Circle{{150, 100, 0}, 10}}, "Layout2");
    const std::string model_tab =
        "invalid parameters for `vpclip`: ** Command not allowed in Model Tab ** (switch to a "
        "layout or pass `layout`)";
    // On Layout1 the viewport of Layout2 is none of the targets.
    EXPECT_EQ(error_text(t.clip({{"handle", vp.hex()}, {"object", c.hex()}})),
              kClipBad + "no viewport given (pass `handle` or select a viewport)");
    t.s.docs[t.s.current].layout.reset();
    EXPECT_EQ(error_text(t.clip({{"handle", vp.hex()}, {"object", c.hex()}})), model_tab);
    clip_ok(t.clip({{"handle", vp.hex()}, {"object", c.hex()}, {"layout", "LAYOUT2"}}));
    EXPECT_EQ(t.vp(vp).clip, c);

    Session none = Session::empty();
    EXPECT_EQ(error_text(vps::run_vpclip(none, {{"layout", "Layout1"}})), "no active document");
}

TEST(VpClipRun, TheActiveViewportIsNoTargetOnAnotherLayout) {
    ClipSheet t;
    const Handle here = t.viewport();
    const Handle there = t.viewport({150, 100}, 100, 5000, "Layout2");
    const Handle c = t.add(EntityKind{zendral_model::Circle{{150, 100, 0}, 10}}, "Layout2");
    t.s.docs[t.s.current].active_viewport = here;
    const auto drawing = t.s.docs[t.s.current].drawing;
    // Working inside a viewport of Layout1, an object of Layout2 clips none
    // of Layout1's viewports.
    EXPECT_EQ(error_text(t.clip({{"object", c.hex()}, {"layout", "Layout2"}})),
              kClipBad + "no viewport given (pass `handle` or select a viewport)");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, drawing);
    EXPECT_FALSE(t.vp(here).clip);
    // Named, the viewport of Layout2 is clipped as usual.
    clip_ok(t.clip({{"handle", there.hex()}, {"object", c.hex()}, {"layout", "Layout2"}}));
    EXPECT_EQ(t.vp(there).clip, c);
    EXPECT_DOUBLE_EQ(t.vp(here).width, 100);
}

TEST(VpClipRun, ALinkToSomethingElseThanABoundaryOfTheSheetKeepsThatEntity) {
    // Links read from a file may name a viewport or an object of another
    // space; unclipping or reclipping drops the link but deletes no such
    // entity.
    ClipSheet t;
    const Handle vp = t.viewport();
    const Handle neighbour = t.viewport({400, 100});
    auto model_line =
        t.setup().add(Space::model(), {}, EntityKind{zendral_model::Line{{0, 0, 0}, {5, 5, 0}}});
    ASSERT_TRUE(model_line);
    const Handle elsewhere = t.polyline(clip_square(0, 0, 10, 10), true, "Layout2");
    const Handle c = t.circle({150, 100}, 10);
    struct Case {
        Handle linked;
        bool reclip;
    };
    for (const Case& k : {Case{neighbour, false}, Case{*model_line, false}, Case{elsewhere, false},
                          Case{neighbour, true}, Case{*model_line, true}}) {
        t.link(vp, k.linked);
        const json args = k.reclip ? json{{"handle", vp.hex()}, {"object", c.hex()}}
                                   : json{{"handle", vp.hex()}, {"delete", true}};
        clip_ok(t.clip(args));
        EXPECT_TRUE(t.exists(k.linked)) << k.linked.hex();
        EXPECT_EQ(t.vp(vp).clip, k.reclip ? std::optional<Handle>(c) : std::nullopt);
        if (k.reclip) t.link(vp, vp); // frees the circle for the next case
    }
}

} // namespace
