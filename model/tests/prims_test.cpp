#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "zendral_base/overloaded.hpp"
#include "zendral_model/entity_ops.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::Segment;

using zendral_model::test::kNaN;
using zendral_model::test::kInf;

using zendral_model::test::K;

bool near(Vec2 a, Vec2 b, double tol) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// Line pieces compare their ends within the tolerance; everything else exactly.
bool same(const Prim& a, const Prim& b, double tol) {
    const auto* sa = a.get<Prim::Seg>();
    const auto* sb = b.get<Prim::Seg>();
    if (sa && sb && sa->as_line() && sb->as_line()) {
        return near(sa->start(), sb->start(), tol) && near(sa->end(), sb->end(), tol);
    }
    return a == b;
}

::testing::AssertionResult same_prims(const Prims& actual, const Prims& expected,
                                      double tol = 1e-12) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " primitives, expected " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!same(actual[i], expected[i], tol))
            return ::testing::AssertionFailure() << "primitive " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

Prim seg(Vec2 a, Vec2 b) {
    return Prim{Segment::line(a, b)};
}

Prim pt(Vec2 p) {
    return Prim{Prim::Point{p}};
}

PolyVertex vx(double x, double y, double bulge = 0.0) {
    return PolyVertex{{x, y}, bulge, 0.5, 0.5};
}

Prims square_pieces() {
    return {seg({0, 0}, {2, 0}), seg({2, 0}, {2, 2}), seg({2, 2}, {0, 2}), seg({0, 2}, {0, 0})};
}

zendral_geom::Spline sample_spline() {
    zendral_geom::Spline s;
    s.degree = 2;
    s.knots = {0, 0, 0, 1, 1, 1};
    s.control = {{0, 0}, {1, 1}, {2, 0}};
    s.weights = {1, 0.5, 1};
    s.fit = {{0, 0}, {2, 0}};
    return s;
}

TEST(Prims, EveryKind) {
    struct Case {
        EntityKind kind;
        Prims prims;
    };
    std::vector<Case> cases;
    cases.push_back({K(Line{{1, 2, 3}, {4, 5, 6}}), {seg({1, 2}, {4, 5})}});
    cases.push_back({K(Point{{1, 2, 3}, 0.4}), {pt({1, 2})}});
    cases.push_back({K(Circle{{1, 2, 3}, -1.5}), {Prim{Prim::Circle{{1, 2}, 1.5}}}});
    cases.push_back({K(Arc{{1, 1, 0}, -2.0, -kPi / 2, 7.0}),
                     {Prim{Segment::arc({{1, 1}, 2.0, kTau - kPi / 2, 7.0 - kTau}, true)}}});
    // Taken over as stored, even outside [0, 2π).
    cases.push_back({K(Ellipse{{1, 2, 3}, {2, 1, 4}, 0.5, -1.0, 9.0}),
                     {Prim{Prim::Ellipse{{1, 2}, {2, 1}, 0.5, -1.0, 9.0}}}});
    cases.push_back({K(LwPolyline{{vx(0, 0), vx(2, 0), vx(2, 2), vx(0, 2)}, true, 3.0, 7.0, false}),
                     square_pieces()});
    cases.push_back({K(Polyline3d{{{0, 0, 1}, {2, 0, 2}, {2, 2, 3}}, true}),
                     {seg({0, 0}, {2, 0}), seg({2, 0}, {2, 2}), seg({2, 2}, {0, 0})}});
    cases.push_back({K(sample_spline()), {Prim{sample_spline()}}});
    {
        const Helix h{{1, 1, 0}, 1.0, 1.0, 2.0, 1.0, 0.0, true, HelixConstrain::turnHeight};
        cases.push_back({K(h), {Prim{h.spline3().first}}});
    }
    cases.push_back({K(Ray{{{1, 2, 9}, {3, 4, 5}}}), {Prim{Prim::Ray{{1, 2}, {0.6, 0.8}, true}}}});
    cases.push_back({K(XLine{{{1, 2, 9}, {0, -2, 0}}}), {Prim{Prim::Ray{{1, 2}, {0, -1}, false}}}});
    {
        Text t;
        t.insert = {3, 4, 0};
        t.alignPt = Vec3{9, 9, 0};
        t.halign = HAlign::right;
        cases.push_back({K(t), {pt({3, 4})}});
    }
    {
        MText m;
        m.insert = {5, 6, 0};
        m.width = 40;
        cases.push_back({K(m), {pt({5, 6})}});
    }
    {
        Attrib a;
        a.text.insert = {7, 8, 0};
        cases.push_back({K(a), {pt({7, 8})}});
    }
    {
        Insert i;
        i.insert = {2, 3, 0};
        i.attribs = {Attrib{}};
        i.cols = 5;
        cases.push_back({K(i), {pt({2, 3})}});
    }
    {
        Dimension d;
        d.kind.v = DimKind::Aligned{};
        d.defpt = {4, 4, 0};
        d.p13 = {0, 0, 0};
        cases.push_back({K(d), {pt({4, 4})}});
    }
    {
        // Elements at ±0.5 about the vertices; positive offsets lie to the
        // left of the direction of travel.
        MLine m;
        m.justification = MLineJust::zero;
        m.vertices = {MLineVertex{{0, 0, 0}, {}}, MLineVertex{{4, 0, 0}, {}}};
        cases.push_back({K(m), {seg({0, 0.5}, {4, 0.5}), seg({0, -0.5}, {4, -0.5})}});
    }
    cases.push_back({K(Leader{{{0, 0, 0}, {1, 1, 0}, {3, 1, 0}}, true, false, ""}),
                     {seg({0, 0}, {1, 1}), seg({1, 1}, {3, 1})}});
    {
        MLeader m;
        m.leaders = {{{0, 0, 0}, {1, 1, 0}}, {{0, 2, 0}, {1, 1.5, 0}}};
        m.landing = {2, 1, 0};
        m.dogleg = 1.0;
        m.text = MText{};
        m.block = Insert{};
        m.block->insert = {5, 5, 0};
        cases.push_back({K(m), {seg({0, 0}, {1, 1}), seg({0, 2}, {1, 1.5}), pt({5, 5})}});
    }
    {
        Hatch h;
        h.solid = true;
        h.loops = {HatchLoop{{vx(0, 0), vx(2, 0), vx(2, 2), vx(0, 2)}, true, {}}};
        h.patternLines = {PatternLine{45, {0, 0}, {0, 1}, {}}};
        cases.push_back({K(h), square_pieces()});
    }
    const std::array<Vec3, 4> c4{{{0, 0, 1}, {2, 0, 1}, {0, 1, 1}, {2, 1, 1}}};
    const Prim fill{Prim::Fill{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}};
    cases.push_back({K(Solid{c4}), {fill}});
    cases.push_back({K(Trace{{c4}}), {fill}});
    cases.push_back(
        {K(Face3d{c4, 15}),
         {seg({0, 0}, {2, 0}), seg({2, 0}, {0, 1}), seg({0, 1}, {2, 1}), seg({2, 1}, {0, 0})}});
    cases.push_back({K(Region{{HatchLoop{{vx(0, 0), vx(2, 0), vx(2, 2), vx(0, 2)}, true, {}}}}),
                     square_pieces()});
    {
        Viewport v;
        v.center = {1, 1, 0};
        v.width = 2;
        v.height = 2;
        cases.push_back({K(v), square_pieces()});
    }
    {
        Image im;
        im.insert = {1, 1, 0};
        im.size = {100, 100};
        cases.push_back({K(im), {pt({1, 1})}});
    }
    cases.push_back({K(Wipeout{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}), square_pieces()});
    {
        Table t;
        t.insert = {2, 9, 0};
        t.colWidths = {10, 10};
        t.rowHeights = {5};
        cases.push_back({K(t), {pt({2, 9})}});
    }
    cases.push_back({K(Tolerance{{3, 3, 0}, {1, 0, 0}, "", "x"}), {pt({3, 3})}});
    {
        // Two triangles sharing the diagonal 1-3: hidden in the first and
        // shown in the second, it is drawn once, where the second gives it;
        // the edge from 4 back to 1 is hidden.
        PolyMesh mesh;
        mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        mesh.faces = {{1, 2, -3, 0}, {3, -4, 1, 0}};
        cases.push_back(
            {K(mesh),
             {seg({0, 0}, {2, 0}), seg({2, 0}, {2, 2}), seg({2, 2}, {0, 2}), seg({0, 0}, {2, 2})}});
    }
    cases.push_back({K(Unknown{"X", {{1, "y"}}}), {}});

    ASSERT_EQ(cases.size(), kKindCount);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(static_cast<std::size_t>(cases[i].kind.id()), i);
        EXPECT_TRUE(same_prims(cases[i].kind.prims(), cases[i].prims)) << cases[i].kind.tag();
    }
}

// A 3 by 4 grid: 3 rows of 3 edges and 2 rows of 4 between them when open;
// closing in n adds the edge back to each row's start, in m the edges from
// the last row back to the first. A grid larger than its vertex list, or a
// face that names a vertex past it, draws nothing.
TEST(Prims, PolygonMeshGridAndBadIndices) {
    PolyMesh grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) grid.vertices.push_back({double(j), double(i), 0.0});
    grid.m = 3;
    grid.n = 4;
    struct Case {
        bool closed_m;
        bool closed_n;
        std::size_t edges;
    };
    for (const Case c : {Case{false, false, 17}, Case{false, true, 20}, Case{true, false, 21},
                         Case{true, true, 24}}) {
        PolyMesh m = grid;
        m.closed_m = c.closed_m;
        m.closed_n = c.closed_n;
        EXPECT_EQ(m.edges().size(), c.edges) << c.closed_m << c.closed_n;
        EXPECT_EQ(K(m).prims().size(), c.edges);
    }
    const auto edges = grid.edges();
    EXPECT_EQ(edges.front(), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(edges[1], (std::pair<std::size_t, std::size_t>{0, 4}));

    PolyMesh big = grid;
    big.m = 4;
    EXPECT_TRUE(big.edges().empty());

    PolyMesh face;
    face.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    face.faces = {{1, 2, 4, 0}, {1, 2, 3, 3}};
    // The second face, its corner 3 given twice: three edges, no zero one.
    EXPECT_EQ(face.edges().size(), 3u);
}

TEST(Prims, HelixSplineStartsAtTheHelixStart) {
    const Helix h{{1, 1, 0}, 2.0, 3.0, 2.0, 1.5, kPi / 2, true, HelixConstrain::turnHeight};
    const Prims p = K(h).prims();
    ASSERT_EQ(p.size(), 1u);
    const auto* s = p[0].get<Prim::Spline>();
    ASSERT_NE(s, nullptr);
    const Vec2 start = s->eval(s->lo());
    EXPECT_NEAR(start.x, 1.0, 1e-9);
    EXPECT_NEAR(start.y, 3.0, 1e-9);
}

TEST(Prims, PolylineBulgesBecomeArcPieces) {
    const Prims p = K(LwPolyline{{vx(0, 0, 1.0), vx(2, 0)}, false, 0, 0, false}).prims();
    ASSERT_EQ(p.size(), 1u);
    const auto* s = p[0].get<Prim::Seg>();
    ASSERT_NE(s, nullptr);
    const auto* arc = s->as_arc();
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->arc.center.x, 1.0, 1e-12);
    EXPECT_NEAR(arc->arc.center.y, 0.0, 1e-12);
    EXPECT_NEAR(arc->arc.radius, 1.0, 1e-12);
    EXPECT_NEAR(s->start().x, 0.0, 1e-12);
    EXPECT_NEAR(s->end().x, 2.0, 1e-12);
    EXPECT_NEAR(s->at(0.5).y, -1.0, 1e-12);

    // Coincident vertices give no piece; an open polyline no closing piece.
    EXPECT_EQ(K(LwPolyline{{vx(0, 0), vx(0, 0), vx(1, 0)}, false, 0, 0, false}).prims(),
              (Prims{seg({0, 0}, {1, 0})}));
}

TEST(Prims, ChainsOfOnePointOrNone) {
    EXPECT_EQ(K(Polyline3d{{{1, 2, 3}}, true}).prims(), (Prims{seg({1, 2}, {1, 2})}));
    EXPECT_TRUE(K(Polyline3d{{{1, 2, 3}}, false}).prims().empty());
    EXPECT_TRUE(K(Polyline3d{{}, true}).prims().empty());
    EXPECT_TRUE(K(Polyline3d{{}, false}).prims().empty());
    EXPECT_EQ(K(Wipeout{{{1, 2}}}).prims(), (Prims{seg({1, 2}, {1, 2})}));
    EXPECT_TRUE(K(Wipeout{}).prims().empty());
    EXPECT_TRUE(K(Leader{{{1, 1, 0}}, true, false, ""}).prims().empty());
}

TEST(Prims, TriangularFaceKeepsFourEdges) {
    const std::array<Vec3, 4> tri{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}};
    EXPECT_EQ(K(Face3d{tri, 0}).prims(), (Prims{seg({0, 0}, {1, 0}), seg({1, 0}, {0, 1}),
                                                seg({0, 1}, {0, 1}), seg({0, 1}, {0, 0})}));
}

TEST(Prims, ArcAnglesBroughtIntoRange) {
    struct Case {
        double start;
        double expected;
    };
    const Case cases[] = {{-kPi / 2, 3 * kPi / 2},
                          {kNaN, 0.0},
                          {kInf, 0.0},
                          {-kInf, 0.0},
                          {kTau, 0.0},
                          {-1e-17, 0.0}};
    for (const Case& c : cases) {
        const Prims p = K(Arc{{0, 0, 0}, 1.0, c.start, 1.0}).prims();
        ASSERT_EQ(p.size(), 1u);
        const auto* arc = p[0].get<Prim::Seg>()->as_arc();
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->arc.start, c.expected) << c.start;
        EXPECT_EQ(arc->arc.end, 1.0);
        EXPECT_TRUE(arc->forward);
    }
}

TEST(Prims, RayDirections) {
    // The z of the direction is dropped before it is measured.
    EXPECT_EQ(K(Ray{{{1, 1, 0}, {0, 0, 5}}}).prims(),
              (Prims{Prim{Prim::Ray{{1, 1}, {0, 0}, true}}}));
    EXPECT_EQ(K(XLine{{{0, 0, 0}, {1e-10, 0, 0}}}).prims(),
              (Prims{Prim{Prim::Ray{{0, 0}, {0, 0}, false}}}));
    EXPECT_EQ(K(Ray{{{0, 0, 0}, {kNaN, 1, 0}}}).prims(),
              (Prims{Prim{Prim::Ray{{0, 0}, {0, 0}, true}}}));
}

TEST(Prims, MultileaderPieces) {
    MLeader m;
    m.leaders = {{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}, {{0, 2, 0}, {1, 2, 0}}};
    const Prims leaders{seg({0, 0}, {1, 0}), seg({0, 1}, {1, 1}), seg({0, 2}, {1, 2})};
    EXPECT_EQ(K(m).prims(), leaders);
    m.block = Insert{};
    m.block->insert = {3, 3, 0};
    Prims with_block = leaders;
    with_block.push_back(pt({3, 3}));
    EXPECT_EQ(K(m).prims(), with_block);
}

TEST(Prims, HatchLoopsAreClosed) {
    Hatch h;
    h.loops = {HatchLoop{{vx(0, 0), vx(1, 0), vx(0, 1)}, true, {}},
               HatchLoop{{vx(5, 5), vx(6, 5)}, false, {}}};
    EXPECT_EQ(K(h).prims(), (Prims{seg({0, 0}, {1, 0}), seg({1, 0}, {0, 1}), seg({0, 1}, {0, 0}),
                                   seg({5, 5}, {6, 5}), seg({6, 5}, {5, 5})}));
}

// Each loop is read as a closed bulge path, piece for piece as the geometry
// library makes one: arcs with their direction, coincident points skipped
// unless bulged, a lone vertex, an empty loop, a bend too slight to be an arc
// and a bulge that is not a number.
TEST(Prims, HatchOutlineIsEachLoopAsAClosedPath) {
    Hatch h;
    h.loops = {
        HatchLoop{{vx(0, 0, 1.0), vx(2, 0), vx(2, 2, -0.5), vx(0, 2)}, true, {}},
        HatchLoop{{vx(5, 5), vx(5, 5), vx(6, 5), vx(5, 5)}, false, {}},
        HatchLoop{{vx(7, 7, 0.3), vx(7, 7)}, false, {}},
        HatchLoop{{vx(9, 9)}, false, {}},
        HatchLoop{{vx(9, 9, 0.5)}, false, {}},
        HatchLoop{{}, false, {}},
        HatchLoop{{vx(0, 0, 1e-13), vx(1, 0, kNaN), vx(1, 1), vx(1, 1 + 1e-10)}, false, {}},
        // Within the tolerance on each axis: only the length decides.
        HatchLoop{{vx(3, 3), vx(3, 3 + 1.5e-9), vx(3 + 7e-10, 3 + 2.2e-9)}, false, {}},
    };
    Prims expected;
    for (const HatchLoop& l : h.loops)
        for (Segment& s : zendral_geom::Polyline{l.vertices, true}.segments())
            expected.push_back(Prim{std::move(s)});
    // The table above holds every rule: arcs both ways, skipped and kept pieces.
    ASSERT_EQ(expected.size(), 13u);
    EXPECT_EQ(K(h).prims(), expected);
}

// The spline is held out of line; get and visit reach it, copies are deep
// and compare by value.
TEST(Prims, SplineHeldInABox) {
    const Prim p{sample_spline()};
    const auto* s = p.get<Prim::Spline>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s, sample_spline());
    EXPECT_EQ(p.get<Prim::Seg>(), nullptr);
    EXPECT_EQ(seg({0, 0}, {1, 0}).get<Prim::Spline>(), nullptr);

    const auto kind = [](const Prim& q) {
        return q.visit(zendral_base::Overloaded{
            [](const Prim::Spline& sp) { return static_cast<int>(sp.control.size()); },
            [](const auto&) { return -1; },
        });
    };
    EXPECT_EQ(kind(p), 3);
    EXPECT_EQ(kind(seg({0, 0}, {1, 0})), -1);

    const Prim copy = p;
    ASSERT_NE(copy.get<Prim::Spline>(), nullptr);
    EXPECT_NE(copy.get<Prim::Spline>(), s);
    EXPECT_EQ(copy, p);
    zendral_geom::Spline other = sample_spline();
    other.control[1] = {1, 2};
    EXPECT_NE(Prim{other}, p);
    EXPECT_EQ(K(sample_spline()).prims(), (Prims{p}));
}

TEST(Prims, ViewportRectangle) {
    const Prims rect{seg({0, 0}, {2, 0}), seg({2, 0}, {2, 2}), seg({2, 2}, {0, 2}),
                     seg({0, 2}, {0, 0})};
    Viewport v;
    v.center = {1, 1, 0};
    v.width = -2;
    v.height = -2;
    EXPECT_EQ(K(v).prims(), rect);
    // A NaN half of a pair yields to the other: ∞ − ∞ on the left, ∞ on the
    // right.
    v.center = {kInf, 1, 0};
    v.width = kInf;
    v.height = 2;
    const Prims p = K(v).prims();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].get<Prim::Seg>()->start(), (Vec2{kInf, 0}));
    EXPECT_EQ(p[1].get<Prim::Seg>()->end(), (Vec2{kInf, 2}));
}

// Only a fill and a spline hold memory; a list of them among plain pieces
// keeps that memory through growth, copies, appends and assignments, and
// says so, so that it ends them when it ends.
TEST(PrimList, KnowsWhetherItsPrimitivesHoldMemory) {
    const Prim fill{Prim::Fill{{{0, 0}, {1, 0}, {1, 1}}}};
    const Prim spline{sample_spline()};
    EXPECT_TRUE(holds_memory(fill));
    EXPECT_TRUE(holds_memory(spline));
    for (const Prim& plain :
         {seg({0, 0}, {1, 0}), Prim{Segment::arc({{0, 0}, 1, 0, 1}, true)},
          Prim{Prim::Circle{{0, 0}, 1}}, Prim{Prim::Ellipse{{0, 0}, {1, 0}, 0.5, 0, 1}}, pt({1, 1}),
          Prim{Prim::Ray{{0, 0}, {1, 0}, true}}})
        EXPECT_FALSE(holds_memory(plain));

    Prims plain{seg({0, 0}, {1, 0}), pt({2, 2})};
    EXPECT_FALSE(plain.any_holds_memory());

    // Growth moves the owned primitives along several times.
    Prims list;
    for (int i = 0; i < 300; ++i) {
        const double x = i;
        list.push_back(i == 7 ? fill : i % 50 == 3 ? spline : seg({x, 0}, {x, 1}));
    }
    EXPECT_TRUE(list.any_holds_memory());
    ASSERT_EQ(list.size(), 300u);
    EXPECT_EQ(list[7], fill);
    EXPECT_EQ(*list[253].get<Prim::Spline>(), sample_spline());
    EXPECT_EQ(list[299], seg({299, 0}, {299, 1}));

    // A copy is deep: it outlives the list it came from.
    const Prims copy = list;
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.any_holds_memory());
    ASSERT_EQ(copy.size(), 300u);
    EXPECT_TRUE(copy.any_holds_memory());
    EXPECT_EQ(copy[7], fill);
    EXPECT_NE(copy[253].get<Prim::Spline>(), nullptr);

    // An append moves everything over, and what the source held with it.
    Prims tail{spline, fill};
    plain.append(std::move(tail));
    EXPECT_TRUE(tail.empty());
    EXPECT_FALSE(tail.any_holds_memory());
    EXPECT_TRUE(plain.any_holds_memory());
    EXPECT_EQ(plain, (Prims{seg({0, 0}, {1, 0}), pt({2, 2}), spline, fill}));

    // Assignment ends what the list held and takes what it is given.
    plain = copy;
    EXPECT_EQ(plain, copy);
    plain = Prims{pt({3, 3})};
    EXPECT_EQ(plain, (Prims{pt({3, 3})}));
    EXPECT_FALSE(plain.any_holds_memory());
    Prims moved = Prims{copy};
    plain = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(plain, copy);
    EXPECT_TRUE(plain.any_holds_memory());
}

} // namespace
