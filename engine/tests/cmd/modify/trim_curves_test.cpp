// TRIM and EXTEND of ellipses, elliptical arcs and splines: where the cuts
// fall, which part stays, which end moves, and what is refused.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "trimextend_fixture.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_geom/vec.hpp"

namespace {

using namespace trim_fixture;
using json = nlohmann::json;
using zendral_geom::Spline;

using zendral_geom::kPi;
constexpr double kTau = zendral_geom::kTau;
// Where the line x = 2 crosses the ellipse x = 6 cos t, y = 3 sin t.
const double kAtX2 = std::acos(1.0 / 3.0);
// Where the line y = -1 crosses it (below the axis).
const double kBelow = kPi + std::asin(1.0 / 3.0);

// The ellipse of centre (0, 0) and semi-axes 6 (along x) and 3, at z = 2 so
// that the pieces show they are flattened.
EntityKind ellipse(double start, double end) {
    return EntityKind{zendral_model::Ellipse{{0, 0, 2}, {6, 0, 2}, 0.5, start, end}};
}

// A straight cubic spline from a to b.
EntityKind straight_spline(Vec2 a, Vec2 b) {
    return EntityKind{Spline::from_line(3, a, b)};
}

// A closed spline through eight points of the circle of radius 5 about the
// origin, starting at (5, 0) and running counter-clockwise.
EntityKind round_spline() {
    std::vector<Vec2> points;
    for (int i = 0; i < 8; ++i) points.push_back(Vec2::polar({0, 0}, 5, i * kPi / 4));
    Spline s = Spline::fit_with(points, true, zendral_geom::FitOptions{});
    s.closed = true;
    return EntityKind{std::move(s)};
}

struct Edge {
    Vec2 a, b;
};

Handle add_with_edges(TrimSheet& sh, EntityKind object, const std::vector<Edge>& edges) {
    const Handle h = sh.add(std::move(object), Space::model(), "Curves");
    for (const Edge& e : edges) sh.line(e.a, e.b);
    return h;
}

json trim_at(TrimSheet& sh, Handle h, Vec2 pick) {
    auto r = sh.s.execute("trim", {{"handle", h.hex()}, {"pick", {pick.x, pick.y}}});
    EXPECT_TRUE(r.ok()) << r.error().text();
    return r.ok() ? r->get() : json();
}

// The new pieces a trim result names, as entities.
std::vector<zendral_model::Entity> pieces(const TrimSheet& sh, const json& result) {
    std::vector<zendral_model::Entity> out;
    for (const json& hex : result.at("handles")) {
        const zendral_model::EntityPtr* e =
            sh.view().entity(*Handle::parse_hex(hex.get<std::string>()));
        if (e) out.push_back(**e);
    }
    return out;
}

// An ellipse piece is the same ellipse, flat, between new parameters.
::testing::AssertionResult is_ellipse_piece(const zendral_model::Entity& e, double start,
                                            double end) {
    const auto* el = e.kind.get<zendral_model::Ellipse>();
    if (!el) return ::testing::AssertionFailure() << "not an ellipse: " << e.kind.tag();
    if (!(el->center == zendral_geom::Vec3{0, 0, 0}) || !(el->major == zendral_geom::Vec3{6, 0, 0}) ||
        el->ratio != 0.5)
        return ::testing::AssertionFailure() << "the ellipse itself changed";
    if (!close_to(el->start, start) || !close_to(el->end, end))
        return ::testing::AssertionFailure()
               << "from " << el->start << " to " << el->end << ", expected " << start << " to "
               << end;
    if (e.common.layer != "Curves") return ::testing::AssertionFailure() << "layer not copied";
    return ::testing::AssertionSuccess();
}

const Spline& spline_of(const zendral_model::EntityKind& kind) {
    static const Spline none;
    const Spline* s = kind.get<Spline>();
    EXPECT_NE(s, nullptr) << kind.tag();
    return s ? *s : none;
}
Vec2 start_of(const Spline& s) {
    return s.eval(s.lo());
}
Vec2 end_of(const Spline& s) {
    return s.eval(s.hi());
}

TEST(TrimCurves, FullEllipseKeepsWhatLiesBeyondTheCutsAroundThePick) {
    struct Case {
        const char* name;
        Vec2 pick;
        double start, end;
    };
    // The line x = 2 cuts at kAtX2 and 2π − kAtX2; the piece runs from the
    // cut after the picked stretch round to the cut before it.
    const Case cases[] = {
        {"picked right, across the seam", {5, 0}, kAtX2, kTau - kAtX2},
        {"picked left", {-5, 0}, kTau - kAtX2, kAtX2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimSheet sh;
        const Handle h = add_with_edges(sh, ellipse(0, kTau), {{{2, -10}, {2, 10}}});
        const auto got = pieces(sh, trim_at(sh, h, c.pick));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(is_ellipse_piece(got[0], c.start, c.end));
        EXPECT_FALSE(sh.kind(h));
    }

    // A circle edge: the cut points are refined onto the circle itself.
    TrimSheet sh;
    const Handle h = sh.add(ellipse(0, kTau), Space::model(), "Curves");
    sh.circle({6, 0}, 2);
    const auto got = pieces(sh, trim_at(sh, h, {6, 0}));
    ASSERT_EQ(got.size(), 1u);
    const auto& el = *got[0].kind.get<zendral_model::Ellipse>();
    const zendral_geom::Ellipse g{{0, 0}, {6, 0}, 0.5, el.start, el.end};
    EXPECT_TRUE(close_to(g.start_point().dist({6, 0}), 2.0, 1e-12));
    EXPECT_TRUE(close_to(g.end_point().dist({6, 0}), 2.0, 1e-12));
    EXPECT_TRUE(close_to(el.start + el.end, kTau, 1e-12)) << "the kept part is the left one";
    EXPECT_GT(g.start_point().y, 0.0);
}

TEST(TrimCurves, EllipticalArcPiecesAroundThePick) {
    struct Case {
        const char* name;
        Vec2 pick;
        std::vector<std::pair<double, double>> kept;
    };
    // The upper half, cut by x = 2 and x = -2.
    const Case cases[] = {
        {"between the cuts", {0, 3}, {{0, kAtX2}, {kPi - kAtX2, kPi}}},
        {"before the first cut", {5.5, 1}, {{kAtX2, kPi}}},
        // The gap of the arc counts as its end.
        {"in the gap", {0, -3}, {{0, kPi - kAtX2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimSheet sh;
        const Handle h =
            add_with_edges(sh, ellipse(0, kPi), {{{2, -10}, {2, 10}}, {{-2, -10}, {-2, 10}}});
        const auto got = pieces(sh, trim_at(sh, h, c.pick));
        ASSERT_EQ(got.size(), c.kept.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(is_ellipse_piece(got[i], c.kept[i].first, c.kept[i].second)) << i;
    }
}

TEST(TrimCurves, OpenSplinePiecesEndOnTheEdges) {
    {
        TrimSheet sh;
        const Handle h = add_with_edges(sh, straight_spline({0, 0}, {10, 0}),
                                        {{{3, -5}, {3, 5}}, {{7, -5}, {7, 5}}});
        const auto got = pieces(sh, trim_at(sh, h, {5, 0}));
        ASSERT_EQ(got.size(), 2u);
        const Spline& first = spline_of(got[0].kind);
        const Spline& second = spline_of(got[1].kind);
        EXPECT_TRUE(close_to(start_of(first), {0, 0}));
        EXPECT_TRUE(close_to(end_of(first), {3, 0}));
        EXPECT_TRUE(close_to(start_of(second), {7, 0}));
        EXPECT_TRUE(close_to(end_of(second), {10, 0}));
        EXPECT_FALSE(first.closed || second.closed);
    }
    // A curved spline crossed once by x = 5, picked before the crossing: the
    // piece from the crossing to the end stays.
    TrimSheet sh;
    const Spline curved = Spline::from_control({{0, 0}, {3, 6}, {7, -6}, {10, 0}}, 3);
    const Handle h = add_with_edges(sh, EntityKind{curved}, {{{5, -10}, {5, 10}}});
    const auto got = pieces(sh, trim_at(sh, h, curved.eval(curved.lo() + 0.1)));
    ASSERT_EQ(got.size(), 1u);
    const Spline& piece = spline_of(got[0].kind);
    EXPECT_NEAR(start_of(piece).x, 5.0, 1e-9);
    EXPECT_TRUE(close_to(end_of(piece), {10, 0}));
}

TEST(TrimCurves, ClosedSplineBecomesOneOpenSpline) {
    struct Case {
        const char* name;
        Vec2 pick;
        double start_y_sign; // which crossing of x = 2 the piece starts at
        Vec2 passes, misses;
    };
    const Case cases[] = {
        // Picked between the two cuts: the part across the seam at (5, 0) stays.
        {"picked between the cuts", {-5, 0}, -1.0, {5, 0}, {-5, 0}},
        // Picked on the seam side: the part between the cuts stays.
        {"picked on the seam side", {5, 0}, 1.0, {-5, 0}, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimSheet sh;
        const Handle h = add_with_edges(sh, round_spline(), {{{2, -10}, {2, 10}}});
        const auto got = pieces(sh, trim_at(sh, h, c.pick));
        ASSERT_EQ(got.size(), 1u);
        const Spline& piece = spline_of(got[0].kind);
        EXPECT_FALSE(piece.closed);
        EXPECT_NEAR(start_of(piece).x, 2.0, 1e-9);
        EXPECT_NEAR(end_of(piece).x, 2.0, 1e-9);
        EXPECT_GT(start_of(piece).y * c.start_y_sign, 4.0);
        EXPECT_LT(end_of(piece).y * c.start_y_sign, -4.0);
        EXPECT_LT(zendral_engine::cmd::curves::kind_distance(got[0].kind, c.passes), 1e-3);
        EXPECT_GT(zendral_engine::cmd::curves::kind_distance(got[0].kind, c.misses), 1.0);
    }
}

TEST(TrimCurves, ExtendMovesTheNearerEndOfAnEllipticalArc) {
    struct Case {
        const char* name;
        std::vector<Edge> edges;
        Vec2 pick;
        double start, end;
    };
    const std::vector<Edge> below = {{{-10, -1}, {10, -1}}};
    const Case cases[] = {
        {"end moves", below, {-6, 0.5}, 0, kBelow},
        {"start moves", below, {6, 0.5}, kTau - std::asin(1.0 / 3.0), kPi},
        // x = 0 also crosses the arc itself at π/2; only the crossing off the
        // arc bounds it.
        {"crossing on the arc ignored", {{{0, -10}, {0, 10}}}, {-6, 0.5}, 0, 3 * kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimSheet sh;
        const Handle h = add_with_edges(sh, ellipse(0, kPi), c.edges);
        auto r = sh.s.execute("extend", {{"handle", h.hex()}, {"pick", {c.pick.x, c.pick.y}}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_TRUE(is_ellipse_piece(*sh.view().entity(h)->get(), c.start, c.end));
    }
}

TEST(TrimCurves, ExtendLengthensASplineAlongItsEndTangent) {
    struct Case {
        const char* name;
        Vec2 pick;
        Vec2 start, end;
    };
    const Case cases[] = {
        {"end", {9, 1}, {0, 0}, {15, 0}},
        {"start", {1, 1}, {-5, 0}, {10, 0}},
        // Unlike the other kinds, a spline lengthens its end on a tie.
        {"tie", {5, 3}, {0, 0}, {15, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimSheet sh;
        const Handle h = add_with_edges(sh, straight_spline({0, 0}, {10, 0}),
                                        {{{15, -5}, {15, 5}}, {{-5, -5}, {-5, 5}}});
        auto r = sh.s.execute("extend", {{"handle", h.hex()}, {"pick", {c.pick.x, c.pick.y}}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        const Spline& s = spline_of(*sh.kind(h));
        EXPECT_TRUE(close_to(start_of(s), c.start));
        EXPECT_TRUE(close_to(end_of(s), c.end));
        EXPECT_EQ(sh.view().entity(h)->get()->common.layer, "Curves");
    }
}

TEST(TrimCurves, RefusalsLeaveTheDrawingAsItWas) {
    struct Case {
        const char* name;
        EntityKind object;
        std::vector<Edge> edges;
        bool extending;
        const char* message;
    };
    Spline broken = Spline::from_line(3, {0, 0}, {10, 0});
    broken.knots.pop_back();
    Spline point_like = Spline::from_control({{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 3);
    const std::vector<Edge> cross_x5 = {{{5, -10}, {5, 10}}};
    const Case cases[] = {
        {"full ellipse crossed once", ellipse(0, kTau), {{{0, 1}, {10, 1}}}, false,
         "Ellipse must intersect cutting edges at two or more points."},
        {"elliptical arc not crossed", ellipse(0, kPi / 2), {{{20, -5}, {20, 5}}}, false,
         "Object does not intersect a cutting edge."},
        {"open spline not crossed", straight_spline({0, 0}, {4, 0}), cross_x5, false,
         "Object does not intersect a cutting edge."},
        {"closed spline crossed once", round_spline(), {{{0, 0}, {0, 10}}}, false,
         "Spline must intersect cutting edges at two or more points."},
        {"invalid spline, trim", EntityKind{broken}, cross_x5, false, "Invalid spline."},
        {"ray", EntityKind{zendral_model::Ray{{{0, 0, 0}, {1, 0, 0}}}}, cross_x5, false,
         "Cannot trim that object."},
        {"full ellipse", ellipse(1, 1 + kTau), cross_x5, true, "Cannot extend a closed ellipse."},
        {"closed spline", round_spline(), cross_x5, true, "Cannot extend a closed spline."},
        {"invalid spline, extend", EntityKind{broken}, cross_x5, true, "Invalid spline."},
        {"spline without direction", EntityKind{point_like}, cross_x5, true,
         "The spline has no direction at that end."},
        {"spline with nothing ahead", straight_spline({0, 0}, {4, 0}), {{{-10, 5}, {10, 5}}}, true,
         "Object does not intersect an edge."},
        // The only crossing lies on the arc itself.
        {"elliptical arc crossed on itself", ellipse(0, kPi), {{{0, 0}, {0, 10}}}, true,
         "Object does not intersect an edge."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimSheet sh;
        const Handle h = add_with_edges(sh, c.object, c.edges);
        const auto before = sh.s.docs[sh.s.current].drawing;
        auto r = sh.s.execute(c.extending ? "extend" : "trim",
                              {{"handle", h.hex()}, {"pick", {5, 0.5}}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.message);
        EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before);
    }
}

TEST(TrimCurves, TypedTrimOfAnEllipse) {
    TrimSheet sh;
    const Handle h = add_with_edges(sh, ellipse(0, kTau), {{{2, -10}, {2, 10}}});
    // Quick mode: every other object cuts; the click lands on the ellipse.
    ASSERT_TRUE(sh.h.type("trim").ok());
    ASSERT_TRUE(sh.h.click({6, 0}).ok());
    ASSERT_TRUE(sh.h.enter().ok());
    EXPECT_FALSE(sh.kind(h));
    std::vector<const zendral_model::Entity*> ellipses;
    for (const zendral_model::EntityPtr& e : *sh.view().space(Space::model()))
        if (e->kind.get<zendral_model::Ellipse>()) ellipses.push_back(e.get());
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_TRUE(is_ellipse_piece(*ellipses[0], kAtX2, kTau - kAtX2));
    EXPECT_EQ(*sh.s.undo(), std::optional<std::string>("Trim"));
    EXPECT_TRUE(sh.kind(h));
}

} // namespace
