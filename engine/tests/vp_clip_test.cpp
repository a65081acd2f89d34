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

#include "zendral_engine/cmd/vp_clip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/basic.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_geom::Bounds2;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
namespace vps = zendral_engine::cmd::layout::viewports;

// The start of each refusal expected when "vpclip" is passed as the command name. The name comes
// from the caller: the check_boundary refusals further down pass "mview" and expect that name
// between the backticks instead.
const std::string kClipBad = "invalid parameters for `vpclip`: ";

// With x0 < x1 and y0 < y1 the corners run counter-clockwise from the lower left, and the tests
// rely on that order: vertex 0 starts the bottom side and vertex 1 the right side, so a bulge set
// on one of them bends that side. The first corner isn't repeated at the end; closing is left to
// the polyline's flag.
std::vector<PolyVertex> clip_square(double x0, double y0, double x1, double y1) {
    return {PolyVertex::make({x0, y0}), PolyVertex::make({x1, y0}), PolyVertex::make({x1, y1}),
            PolyVertex::make({x0, y1})};
}

// A session on Layout1 whose objects are added straight to the sheet.
struct ClipSheet {
    // Must stay declared before `s`: members are initialised in declaration order, and `s` is
    // bound to the session that `h` holds.
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // Makes the sheet current, which viewport_at depends on: once the layout is reset it finds no
    // viewport at all.
    ClipSheet() { s.docs[s.current].layout = "Layout1"; }

    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }

    // Objects land on the sheet in the order of the calls, and the picking test counts on this,
    // since the viewport added last is the topmost. The check is an EXPECT because ASSERT macros
    // can't be used in a function that returns a value.
    Handle add(EntityKind kind, const std::string& layout = "Layout1") {
        auto added = setup().add(Space::paper(layout), {}, std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    // The worked example's viewport: 100 × 100 around (150, 100) at 1:50.
    Handle viewport(Vec2 center = {150, 100}, double size = 100, double view_height = 5000,
                    const std::string& layout = "Layout1") {
        Viewport vp;
        vp.center = {center.x, center.y, 0};
        // The scale follows from size and view height: 5000 model units shown over 100 paper units
        // is 50 to 1.
        vp.width = vp.height = size;
        vp.viewCenter = {0, 0};
        vp.viewHeight = view_height;
        // A fixed number, so each viewport made here carries the same id. AddClippedFitsAndLinks
        // needs it to be 2, as it expects the next viewport to get 3.
        vp.id = 2;
        return add(EntityKind{vp}, layout);
    }
    Handle polyline(std::vector<PolyVertex> vertices, bool closed = true,
                    const std::string& layout = "Layout1") {
        zendral_model::LwPolyline pl;
        pl.vertices = std::move(vertices);
        pl.closed = closed;
        return add(EntityKind{pl}, layout);
    }
    Handle circle(Vec2 c, double r) { return add(EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}}); }
    // Writes the link on the viewport alone and leaves the boundary object untouched, so whether
    // an object is already used as a boundary has to be found from the viewports. The first handle
    // must be a viewport's, because the result of get is dereferenced unchecked.
    void link(Handle viewport, Handle clip) {
        auto done = setup().modify_entity(viewport, [clip](zendral_model::Entity& e) {
            e.kind.get<Viewport>()->clip = clip;
        });
        EXPECT_TRUE(done);
    }

    // The handle must name an existing viewport. The reference points into the drawing, so read it
    // before the next change and fetch it again afterwards.
    const Viewport& vp(Handle x) const { return *(*h.drawing().entity(x))->kind.get<Viewport>(); }
    bool exists(Handle x) const { return h.drawing().entity(x) != nullptr; }
    std::size_t sheet_size() const { return h.drawing().space(Space::paper("Layout1"))->size(); }
    zendral_engine::EngineResult<zendral_engine::JsonValue> clip(json args) {
        return s.execute("vpclip", args);
    }
};

// Gives a fixed text for a success, so that comparing it with an expected refusal fails with a
// readable message instead of asking a good result for its error.
std::string clip_error(const zendral_engine::EngineResult<Bounds2>& r) {
    return r.ok() ? std::string("(no error)") : r.error().text();
}

// --- check_boundary ---

TEST(VpClipBoundary, ObjectsThatClipAndTheRectangleTheyGive) {
    ClipSheet t;
    const Handle square = t.polyline(clip_square(120, 80, 160, 120));
    // Ends that meet within 1e-9 close an open polyline.
    auto almost = clip_square(0, 0, 10, 10);
    almost.push_back(PolyVertex::make({0, 1e-10}));
    // Passed as not closed, so only the meeting ends can make it acceptable: the fifth vertex lies
    // 1e-10 from the first, inside the 1e-9 allowed.
    const Handle nearly_closed = t.polyline(almost, false);
    // A full sweep from 0 to 2π with a half axis of 20 along x and a ratio of 0.5, so the half
    // height is 10. That gives the -20 and 10 expected below. The same ellipse swept only to π is
    // refused in RefusalsNameTheReason.
    zendral_model::Ellipse full{{0, 0, 0}, {20, 0, 0}, 0.5, 0, 2 * std::numbers::pi};
    const Handle ellipse = t.add(EntityKind{full});
    const auto sheet = Space::paper("Layout1");

    auto b = vps::check_boundary("vpclip", t.h.drawing(), sheet, square);
    ASSERT_TRUE(b.ok()) << clip_error(b);
    EXPECT_EQ(*b, (Bounds2{{120, 80}, {160, 120}}));
    b = vps::check_boundary("vpclip", t.h.drawing(), sheet, nearly_closed);
    ASSERT_TRUE(b.ok()) << clip_error(b);
    EXPECT_NEAR(b->max.x, 10, 1e-9);
    b = vps::check_boundary("vpclip", t.h.drawing(), sheet, ellipse);
    ASSERT_TRUE(b.ok()) << clip_error(b);
    EXPECT_NEAR(b->min.x, -20, 1e-6);
    EXPECT_NEAR(b->max.y, 10, 1e-6);
}

TEST(VpClipBoundary, CircleCoversItsOwnExtents) {
    ClipSheet t;
    const Handle c = t.circle({50, 50}, 10);
    auto b = vps::check_boundary("vpclip", t.h.drawing(), Space::paper("Layout1"), c);
    ASSERT_TRUE(b.ok()) << clip_error(b);
    // The 50-sided polygon alone would be narrower than the circle.
    const auto polygon_only = vps::boundary_bounds(t.h.drawing().entity(c)->get()->kind);
    ASSERT_TRUE(polygon_only);
    // The height is compared because the width might not show the difference. With a corner at
    // angle 0, 50 sides put another at 180° and the width is the full 20, but 90° falls halfway
    // between two corners, so the height is about 20 · cos 3.6° = 19.96.
    EXPECT_LT(polygon_only->height(), 20.0);
    // check_boundary has to give the circle's exact extents, 50 ± 10 both ways, rather than those
    // of the polygon.
    EXPECT_DOUBLE_EQ(b->min.x, 40);
    EXPECT_DOUBLE_EQ(b->min.y, 40);
    EXPECT_DOUBLE_EQ(b->max.x, 60);
    EXPECT_DOUBLE_EQ(b->max.y, 60);
}

TEST(VpClipBoundary, RefusalsNameTheReason) {
    ClipSheet t;
    const Handle vp = t.viewport();
    const Handle used = t.polyline(clip_square(0, 0, 10, 10));
    // Has to come before the checks: without this link `used` would be an ordinary closed square
    // and would be accepted.
    t.link(vp, used);
    const Handle arc = t.add(EntityKind{zendral_model::Arc{{0, 0, 0}, 5, 0, 1}});
    const Handle line = t.add(EntityKind{zendral_model::Line{{0, 0, 0}, {5, 5, 0}}});
    const Handle open = t.polyline(clip_square(0, 0, 10, 10), false);
    const Handle partial =
        t.add(EntityKind{zendral_model::Ellipse{{0, 0, 0}, {20, 0, 0}, 0.5, 0, std::numbers::pi}});
    // One unit over the largest width. `widest`, at exactly 10,000,000, is accepted below, so the
    // limit itself is allowed.
    const Handle huge = t.polyline(clip_square(0, 0, 10'000'001, 5));
    const Handle widest = t.polyline(clip_square(0, 0, 10'000'000, 5));
    // A valid closed square, so its being on Layout2 is the only ground for refusing it.
    const Handle elsewhere = t.polyline(clip_square(0, 0, 10, 10), true, "Layout2");
    const std::string not_closed =
        "invalid parameters for `mview`: the object must be a closed polyline, circle, ellipse "
        "or spline";
    struct Case {
        Handle handle;
        std::string expected;
    };
    // An object on another sheet and a handle that names nothing get the same message, with the
    // handle in hexadecimal.
    const std::vector<Case> cases = {
        {vp, "invalid parameters for `mview`: a viewport can't be a clip boundary"},
        {used, "invalid parameters for `mview`: the object already clips a viewport"},
        {arc, not_closed},
        {line, not_closed},
        {open, not_closed},
        {partial, not_closed},
        {huge, "invalid parameters for `mview`: the viewport is too large"},
        {elsewhere, "invalid parameters for `mview`: object " + elsewhere.hex() +
                        " is not in this layout"},
        {Handle{0xABC}, "invalid parameters for `mview`: object ABC is not in this layout"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip_error(vps::check_boundary("mview", t.h.drawing(), Space::paper("Layout1"),
                                                 c.handle)),
                  c.expected)
            << c.handle.hex();
    EXPECT_TRUE(vps::check_boundary("mview", t.h.drawing(), Space::paper("Layout1"), widest).ok());
    // A layout is found by its exact name.
    EXPECT_EQ(clip_error(vps::check_boundary("mview", t.h.drawing(), Space::paper("layout1"),
                                             widest)),
              "invalid parameters for `mview`: object " + widest.hex() + " is not in this layout");
}

// --- vertices_param and points_json ---

std::string vertices_text(const std::vector<PolyVertex>& v) {
    // Numbers go through JSON's own output, which keeps a decimal part on whole doubles: 10 is
    // written as 10.0. The expected texts below depend on that form.
    std::string out;
    for (const PolyVertex& p : v)
        out += "(" + json(p.p.x).dump() + "," + json(p.p.y).dump() + " b" + json(p.bulge).dump() +
               ")";
    return out;
}

TEST(VpClipPoints, CleanedVertexLists) {
    struct Case {
        json args;
        std::string expected;
    };
    // In the first case the closing point that repeats the start is dropped, leaving four. In the
    // third, points 0 and 1 coincide, so point 1 goes together with bulge 0.2; (10, 0) keeps its
    // own 0.3, and point 3 has no bulge in the list and gets 0. Points may also be "x,y" strings,
    // a null `bulges` counts as none given, and the surplus bulge 5 in the last case is ignored.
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
    // One point more than the 10000 allowed. Each x differs from the one before, so no two
    // neighbours coincide and dropping repeats couldn't bring the list under the limit.
    for (int i = 0; i < 10001; ++i) many.push_back({i, i % 7});
    json bulges_past_limit = json::array();
    for (int i = 0; i < 10000; ++i) bulges_past_limit.push_back(0);
    // This string sits at index 10000, just past the last bulge that could belong to a point. If
    // it were read, the list would be refused for holding something other than a number.
    bulges_past_limit.push_back("not read");
    // A hex escape runs on through any hex digits after it, so the text directly behind \xA6 must
    // not begin with one; here a bracket ends it.
    const std::string not_points = kClipBad + "`points` must be [[x, y], \xE2\x80\xA6]";
    struct Case {
        json args;
        std::string expected;
    };
    // An array in place of the argument object is treated like a missing `points`. A bulge of 1e7
    // is refused although -1000000 is accepted above, and `true` doesn't pass as a number. The
    // last case has three points but only two distinct ones, because the closing repeat is dropped
    // before they are counted.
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
        // The text is cut to 80 characters because the case with 10001 points would otherwise
        // flood the output.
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
    // A bulge is written for every vertex, zeros included, so the two arrays have equal length and
    // match by index.
    const json out = vps::points_json(v);
    EXPECT_EQ(out, json::parse(R"({"points": [[0.0, 0.0], [2.0, 0.0], [2.0, 1.0], [0.0, 1.0]],
                                   "bulges": [0.0, 0.5, 0.0, 0.0]})"));
    auto back = vps::vertices_param("vpclip", out);
    ASSERT_TRUE(back.ok());
    // The width was lost on the way through JSON, so it is put back to 0 here before whole
    // vertices are compared.
    v[2].start_width = 0;
    EXPECT_EQ(*back, v);
}

// --- boundary_bounds, add_boundary, add_clipped ---

TEST(VpClipPolyline, BoundaryBoundsOfKinds) {
    zendral_model::LwPolyline flat;
    flat.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({10, 0}),
                     PolyVertex::make({20, 0})};
    // Closed, so that it is the lack of any area that leaves it without bounds: all three points
    // lie on y = 0.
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
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180°. On a chord of 10
    // the radius is 5, and the arc reaches down to y = -5. The tolerance leaves room for an arc
    // followed by short straight pieces.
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
    // The test only names "Frames" in the header and never adds such a layer, so adding the
    // boundary has to bring it into the drawing.
    EXPECT_TRUE(t.h.drawing().layer("Frames") != nullptr);
    const auto* pl = e.kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->vertices, v);
    EXPECT_TRUE(pl->closed);
    EXPECT_FALSE(pl->plinegen);
    EXPECT_EQ(pl->const_width, 0.0);
    EXPECT_EQ(pl->elevation, 0.0);

    // An empty session has no document to add to, so the call must come back with an error rather
    // than a handle.
    Session none = Session::empty();
    EXPECT_EQ(vps::add_boundary(none, Space::paper("Layout1"), v).error().text(),
              "no active document");
}

TEST(VpClipPolyline, AddClippedFitsAndLinks) {
    ClipSheet t;
    t.viewport({0, 0}, 10, 10); // id 2
    auto frozen = zendral_model::Layer::make("Notes");
    // A layer marked this way must turn up in the frozen layers of a newly made viewport, which is
    // checked below.
    frozen.vpFreezeNew = true;
    t.setup().layers.push_back(frozen);
    const Handle square = t.polyline(clip_square(20, 30, 60, 50));
    auto made = vps::add_clipped(t.s, Space::paper("Layout1"), square);
    ASSERT_TRUE(made.ok()) << made.error().text();
    const Viewport& vp = t.vp(*made);
    // The viewport takes the rectangle of its boundary: x from 20 to 60 and y from 30 to 50 give
    // the centre (40, 40), width 40 and height 20. Its id is one above the 2 already on the sheet.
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
    // A refused call must leave no half-made viewport behind on the sheet.
    EXPECT_EQ(t.sheet_size(), before);
}

// --- viewport_at and set_viewports ---

TEST(VpClipPick, TopmostViewportUnderThePoint) {
    ClipSheet t;
    // Covers x from 50 to 150, while `upper` covers 100 to 200, both with y from 50 to 150. They
    // overlap for x from 100 to 150, which is where (120, 100) lies.
    const Handle lower = t.viewport({100, 100}, 100);
    const Handle upper = t.viewport({150, 100}, 100);
    // Built by hand since the helper has no way to switch a viewport off. It covers x from 350 to
    // 450, so (400, 100) would hit it if it were on.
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
    // Inside the rectangle of `upper` but about 64 from the circle's centre, and beyond the right
    // edge of `lower` at 150, so nothing is left to pick.
    EXPECT_EQ(vps::viewport_at(t.s, {195, 145}), std::nullopt);
    EXPECT_EQ(vps::viewport_at(t.s, {140, 100}), upper);
    // Lies in both rectangles but 50 from the circle's centre, whose radius is 20. The pick has to
    // fall through to the viewport below instead of stopping at the topmost rectangle.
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
    // The line stands between the two viewports, so `b` is only locked if the call passes over the
    // line and carries on.
    const Handle both[] = {a, line, b};
    auto done = vps::set_viewports(t.s, both, [](Viewport& vp) { vp.locked = true; });
    ASSERT_TRUE(done.ok()) << done.error().text();
    EXPECT_TRUE(t.vp(a).locked);
    EXPECT_TRUE(t.vp(b).locked);
    EXPECT_EQ(*t.h.drawing().entity(line), line_before); // the very same entity

    // A missing entity fails, and the viewports before it stay as they were.
    const auto drawing_before = t.s.docs[t.s.current].drawing;
    // The valid viewport comes first on purpose: a call that changed viewports as it went would
    // have switched `a` off before meeting the missing handle.
    const Handle with_missing[] = {a, Handle{0xFFFF}};
    auto failed = vps::set_viewports(t.s, with_missing, [](Viewport& vp) { vp.on = false; });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, drawing_before);
    EXPECT_TRUE(t.vp(a).on);
}

} // namespace
