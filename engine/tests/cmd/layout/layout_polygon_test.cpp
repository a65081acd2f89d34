// The polygonal boundary step: points, duplicate clicks, tangent arcs and the
// direction they continue in, undo, closing straight or along the tangent,
// the vertex limit, refused words, the prompts and the rubber band; and the
// step driven through a session by typed points and keywords.
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/layout/layout_polygon.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"

namespace {

using zendral_engine::Input;
using zendral_engine::cmd::layout::viewports::PolygonInput;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::LwPolyline;

Input poly_pt(double x, double y) {
    return Input{Input::Point{{x, y}}};
}
Input poly_kw(std::string text) {
    return Input{Input::Keyword{std::move(text)}};
}
Input poly_text(std::string text) {
    return Input{Input::Text{std::move(text)}};
}
Input poly_enter() {
    return Input{Input::Enter{}};
}

// Feeds inputs that must all be taken without finishing the polygon.
void poly_feed(PolygonInput& poly, const std::vector<Input>& inputs) {
    for (const Input& in : inputs) {
        auto r = poly.input(in);
        ASSERT_TRUE(r) << r.error().text();
        ASSERT_FALSE(r->has_value());
    }
}

// Each vertex as its point and bulge, rounded, for whole-list comparisons.
struct PolyVx {
    double x, y, bulge;
    friend bool operator==(const PolyVx&, const PolyVx&) = default;
};
std::ostream& operator<<(std::ostream& os, const PolyVx& v) {
    return os << "(" << v.x << ", " << v.y << ", bulge " << v.bulge << ")";
}
std::vector<PolyVx> poly_vx_of(const std::vector<PolyVertex>& vs) {
    auto r9 = [](double v) { return std::round(v * 1e9) / 1e9; };
    std::vector<PolyVx> out;
    for (const PolyVertex& v : vs) {
        EXPECT_EQ(v.start_width, 0.0);
        EXPECT_EQ(v.end_width, 0.0);
        out.push_back({r9(v.p.x), r9(v.p.y), r9(v.bulge)});
    }
    return out;
}

std::string poly_error(PolygonInput& poly, const Input& in) {
    auto r = poly.input(in);
    return r ? std::string("(accepted)") : r.error().text();
}

TEST(PolygonInput, ThreePointsAndEnterCloseATriangle) {
    PolygonInput poly;
    poly_feed(poly, {poly_pt(0, 0), poly_pt(4, 0), poly_pt(4, 3)});
    auto done = poly.input(poly_enter());
    ASSERT_TRUE(done);
    ASSERT_TRUE(done->has_value());
    EXPECT_EQ(poly_vx_of(**done), (std::vector<PolyVx>{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}));
    EXPECT_TRUE(poly.vertices.empty());
    EXPECT_FALSE(poly.arc);

    // "close" (any case, trimmed) finishes the same way.
    poly_feed(poly, {poly_pt(0, 0), poly_pt(1, 0), poly_pt(1, 1)});
    auto closed = poly.input(poly_text("  CLOSE "));
    ASSERT_TRUE(closed && closed->has_value());
    EXPECT_EQ((*closed)->size(), 3u);
}

TEST(PolygonInput, APointOnTheLastVertexAddsNothing) {
    PolygonInput poly;
    poly_feed(poly, {poly_pt(0, 0), poly_pt(0, 0), poly_pt(1e-12, 0), poly_pt(2e-12, 0),
                     poly_pt(5, 5), poly_pt(5, 5)});
    EXPECT_EQ(poly_vx_of(poly.vertices), (std::vector<PolyVx>{{0, 0, 0}, {0, 0, 0}, {5, 5, 0}}));
    EXPECT_EQ(poly.vertices[1].p.x, 2e-12); // 2e-12 away counts as a new point
}

TEST(PolygonInput, TangentArcsBendFromTheLastDirection) {
    PolygonInput poly;
    // Leaving (0, 0) along +x, a point at (0, 2) is a half circle to the left.
    poly_feed(poly, {poly_pt(0, 0), poly_kw("Arc"), poly_pt(0, 2)});
    EXPECT_EQ(poly_vx_of(poly.vertices), (std::vector<PolyVx>{{0, 0, 1}, {0, 2, 0}}));
    // The half circle arrives heading −x: straight ahead is a straight arc,
    // then a point a quarter turn to the left is another half circle.
    poly_feed(poly, {poly_pt(-2, 2), poly_pt(-2, 0)});
    EXPECT_EQ(poly_vx_of(poly.vertices),
              (std::vector<PolyVx>{{0, 0, 1}, {0, 2, 0}, {-2, 2, 1}, {-2, 0, 0}}));
    // Back to lines: the next point is straight whatever its direction.
    poly_feed(poly, {poly_kw("Line"), poly_pt(-5, 7)});
    EXPECT_EQ(poly.vertices[3].bulge, 0.0);

    // A turn to the right gives a negative bulge: heading +x from (2, 0),
    // the point (4, -2) is a quarter circle clockwise (turn −45°).
    PolygonInput right;
    poly_feed(right, {poly_pt(0, 0), poly_pt(2, 0), poly_text("a"), poly_pt(4, -2)});
    EXPECT_NEAR(right.vertices[1].bulge, std::tan(-std::numbers::pi / 8), 1e-12);
}

TEST(PolygonInput, AnArcBehindTheTangentIsRefusedAndChangesNothing) {
    PolygonInput poly;
    poly_feed(poly, {poly_pt(0, 0), poly_pt(1, 0), poly_kw("Arc")});
    const PolygonInput before = poly;
    EXPECT_EQ(poly_error(poly, poly_pt(-1, 0)), "Invalid arc endpoint.");
    EXPECT_EQ(poly_vx_of(poly.vertices), poly_vx_of(before.vertices));
    EXPECT_TRUE(poly.arc);
    // Just off the line behind is still a valid (nearly full) arc.
    poly_feed(poly, {poly_pt(-1, 1e-3)});
    EXPECT_EQ(poly.vertices.size(), 3u);
    EXPECT_GT(poly.vertices[1].bulge, 1000.0);
}

TEST(PolygonInput, UndoRemovesTheLastVertexAndStraightensTheOneBefore) {
    PolygonInput poly;
    poly_feed(poly, {poly_pt(0, 0), poly_kw("Arc"), poly_pt(0, 2), poly_kw("Undo")});
    EXPECT_EQ(poly_vx_of(poly.vertices), (std::vector<PolyVx>{{0, 0, 0}}));
    EXPECT_TRUE(poly.arc); // arc mode is kept
    poly_feed(poly, {poly_text("u"), poly_text("U"), poly_kw("Undo")});
    EXPECT_TRUE(poly.vertices.empty());
    EXPECT_EQ(poly.prompt().message, "Specify start point");
}

TEST(PolygonInput, ClosingNeedsThreePoints) {
    PolygonInput poly;
    EXPECT_EQ(poly_error(poly, poly_enter()), "A polygonal boundary needs at least three points.");
    poly_feed(poly, {poly_pt(0, 0), poly_pt(1, 0)});
    for (const Input& in : {poly_enter(), poly_kw("Close"), poly_text("c")})
        EXPECT_EQ(poly_error(poly, in), "A polygonal boundary needs at least three points.");
    EXPECT_EQ(poly_vx_of(poly.vertices), (std::vector<PolyVx>{{0, 0, 0}, {1, 0, 0}}));
    auto direct = poly.close();
    ASSERT_FALSE(direct);
    EXPECT_EQ(poly.vertices.size(), 2u);
}

TEST(PolygonInput, ClosingInArcModeFollowsTheTangentWhenItCan) {
    struct Case {
        const char* what;
        std::vector<Vec2> points; // then "arc" and close
        double closing_bulge;
    } const cases[] = {
        // Heading +y at (2, 2), back to (0, 0) turns by 135°.
        {"tangent arc", {{0, 0}, {2, 0}, {2, 2}}, std::tan(3 * std::numbers::pi / 8)},
        // The first vertex lies straight behind the last segment.
        {"straight behind", {{0, 0}, {1, 1}, {2, 2}}, 0.0},
        // Within 1e-6 of a full turn: drawn straight, not refused.
        {"nearly behind", {{0, 0}, {1, 1}, {2, 2 + 1e-7}}, 0.0},
    };
    for (const Case& c : cases) {
        PolygonInput poly;
        for (Vec2 p : c.points) poly_feed(poly, {poly_pt(p.x, p.y)});
        poly_feed(poly, {poly_kw("Arc")});
        auto done = poly.input(poly_kw("Close"));
        ASSERT_TRUE(done && done->has_value()) << c.what;
        const auto& vs = **done;
        ASSERT_EQ(vs.size(), 3u) << c.what;
        EXPECT_NEAR(vs[2].bulge, c.closing_bulge, 1e-9) << c.what;
        EXPECT_EQ(vs[0].bulge, 0.0) << c.what;
        EXPECT_EQ(vs[1].bulge, 0.0) << c.what;
        EXPECT_TRUE(poly.vertices.empty()) << c.what;
        EXPECT_FALSE(poly.arc) << c.what;
    }
}

TEST(PolygonInput, TheTenThousandAndFirstPointIsRefused) {
    PolygonInput poly;
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(poly.input(poly_pt(i, i % 2)));
    ASSERT_EQ(poly.vertices.size(), 10000u);
    EXPECT_EQ(poly_error(poly, poly_pt(-1, -1)), "At most 10000 points.");
    EXPECT_EQ(poly.vertices.size(), 10000u);
    // A repeat of the last point is still silently ignored, and closing works.
    EXPECT_EQ(poly_error(poly, poly_pt(9999, 1)), "(accepted)");
    auto done = poly.input(poly_enter());
    ASSERT_TRUE(done && done->has_value());
    EXPECT_EQ((*done)->size(), 10000u);
}

TEST(PolygonInput, RefusedWordsAndIgnoredInputs) {
    PolygonInput poly;
    // "arc" needs a vertex to be tangent to.
    for (const Input& in : {poly_kw("Arc"), poly_text("a"), poly_text("xyz"), poly_text("")})
        EXPECT_EQ(poly_error(poly, in), "Requires a point or option keyword.");
    EXPECT_FALSE(poly.arc);
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(poly_error(poly, poly_pt(kNan, 0)), "Requires a point or option keyword.");
    EXPECT_EQ(poly_error(poly, poly_pt(0, kInf)), "Requires a point or option keyword.");
    EXPECT_TRUE(poly.vertices.empty());

    poly_feed(poly, {poly_pt(1, 1), poly_text(" ARC "),
                     Input{Input::Selection{{zendral_model::Handle{0x2A}}}}});
    EXPECT_TRUE(poly.arc);
    EXPECT_EQ(poly_error(poly, poly_text("arcs")), "Requires a point or option keyword.");
    poly_feed(poly, {poly_text("LINE")});
    EXPECT_FALSE(poly.arc);
    EXPECT_EQ(poly_vx_of(poly.vertices), (std::vector<PolyVx>{{1, 1, 0}}));
}

TEST(PolygonInput, PromptsFollowTheState) {
    PolygonInput poly;
    EXPECT_EQ(poly.prompt().display(), "Specify start point:");
    EXPECT_FALSE(poly.prompt().base);
    EXPECT_TRUE(poly.prompt().accept.point);
    EXPECT_TRUE(poly.prompt().accept.enter);
    EXPECT_FALSE(poly.prompt().default_);

    poly_feed(poly, {poly_pt(1, 2)});
    EXPECT_EQ(poly.prompt().display(), "Specify next point or [Arc/Close/Undo]:");
    EXPECT_EQ(poly.prompt().base, (Vec2{1, 2}));

    poly_feed(poly, {poly_kw("Arc"), poly_pt(3, 2)});
    EXPECT_EQ(poly.prompt().display(), "Specify endpoint of arc or [Line/Close/Undo]:");
    EXPECT_EQ(poly.prompt().base, (Vec2{3, 2}));
    EXPECT_TRUE(poly.prompt().accept.point);
    EXPECT_TRUE(poly.prompt().accept.enter);
}

LwPolyline poly_shown(const PolygonInput& poly, Vec2 cursor) {
    auto shown = poly.preview(cursor);
    EXPECT_EQ(shown.size(), 1u);
    if (shown.empty()) return {};
    const auto* pl = shown[0].kind.get<LwPolyline>();
    EXPECT_TRUE(pl);
    return pl ? *pl : LwPolyline{};
}

TEST(PolygonInput, PreviewIsTheClosedPolygonThroughTheCursor) {
    PolygonInput poly;
    EXPECT_TRUE(poly.preview({1, 1}).empty());

    poly_feed(poly, {poly_pt(0, 0), poly_pt(2, 0)});
    LwPolyline straight = poly_shown(poly, {2, 2});
    EXPECT_TRUE(straight.closed);
    EXPECT_EQ(poly_vx_of(straight.vertices),
              (std::vector<PolyVx>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));

    // In arc mode the last segment bends towards the cursor; the stored
    // vertices stay as they were.
    poly_feed(poly, {poly_kw("Arc")});
    EXPECT_EQ(poly_vx_of(poly_shown(poly, {2, 2}).vertices),
              (std::vector<PolyVx>{{0, 0, 0}, {2, 0, 1}, {2, 2, 0}}));
    EXPECT_EQ(poly.vertices[1].bulge, 0.0);
    // Behind the tangent, or on the last vertex: the segment stays straight.
    EXPECT_EQ(poly_vx_of(poly_shown(poly, {-1, 0}).vertices),
              (std::vector<PolyVx>{{0, 0, 0}, {2, 0, 0}, {-1, 0, 0}}));
    EXPECT_EQ(poly_vx_of(poly_shown(poly, {2, 0}).vertices),
              (std::vector<PolyVx>{{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}));
}

// A typed command around the collector: it draws the finished boundary as a
// closed polyline, the way the viewport commands take it.
class PolyBoundaryM final : public zendral_engine::Interactive {
  public:
    PolygonInput poly;
    std::string name() const override { return "T.POLYBOUNDARY"; }
    zendral_engine::Prompt prompt(const zendral_engine::Session&) override { return poly.prompt(); }
    zendral_engine::EngineResult<zendral_engine::Step> input(zendral_engine::Session& s,
                                                             Input in) override {
        auto r = poly.input(in);
        if (!r) return zendral_base::fail(r.error());
        if (!r->has_value()) return zendral_engine::Step::Continue;
        LwPolyline pl;
        pl.vertices = std::move(**r);
        pl.closed = true;
        auto added = s.add_entity(zendral_model::EntityKind{std::move(pl)});
        if (!added) return zendral_base::fail(added.error());
        return zendral_engine::Step::Done;
    }
    std::vector<zendral_model::Entity> preview(const zendral_engine::Session&,
                                               Vec2 cursor) override {
        return poly.preview(cursor);
    }
};

zendral_engine::EngineResult<std::unique_ptr<zendral_engine::Interactive>>
start_poly_boundary(const zendral_engine::Session&) {
    return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<PolyBoundaryM>());
}

TEST(PolygonInput, TypedPointsAndKeywordsThroughASession) {
    zendral_engine::testing::Harness h;
    zendral_engine::CommandSpec row;
    row.name = "t.polyboundary";
    row.title = "Test Polygon Boundary";
    row.interactive = true;
    row.starter = &start_poly_boundary;
    row.enabled = &zendral_engine::has_doc;
    row.undoable = true;
    h.add_command(row);

    ASSERT_TRUE(h.type("t.polyboundary").ok());
    EXPECT_EQ(h.prompt(), "T.POLYBOUNDARY Specify start point:");
    ASSERT_TRUE(h.type("0,0").ok());
    ASSERT_TRUE(h.type("10,0").ok());
    ASSERT_TRUE(h.type("a").ok());
    EXPECT_EQ(h.prompt(), "T.POLYBOUNDARY Specify endpoint of arc or [Line/Close/Undo]:");
    h.echoed();
    // Straight back along the last segment: refused, and the step goes on.
    (void)h.type("-5,0");
    EXPECT_EQ(h.echoed().back(), "Invalid arc endpoint.");
    ASSERT_TRUE(h.type("10,10").ok());
    ASSERT_TRUE(h.type("l").ok());
    ASSERT_TRUE(h.type("0,10").ok());
    ASSERT_TRUE(h.type("c").ok());
    EXPECT_EQ(h.prompt(), "Command:");

    std::vector<PolyVx> drawn;
    for (const auto& e : h.drawing().model)
        if (const auto* pl = e->kind.get<LwPolyline>()) {
            EXPECT_TRUE(pl->closed);
            drawn = poly_vx_of(pl->vertices);
        }
    EXPECT_EQ(drawn, (std::vector<PolyVx>{{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 0}}));
}

} // namespace
