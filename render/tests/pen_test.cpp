#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zendral_render/pen.hpp"

#include "render_test_support.hpp"

namespace zendral_render::pen {
namespace {

using Tris = std::vector<Vec2>;
using zendral_geom::kPi;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;
const double kRootHalf = std::sqrt(0.5);

double signed_area(Vec2 a, Vec2 b, Vec2 c) {
    return (b - a).cross(c - a) / 2;
}

// Sum of the triangle areas (overlaps counted twice).
double area(const Tris& t) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += std::abs(signed_area(t[i], t[i + 1], t[i + 2]));
    return sum;
}

// Every triangle handed out is counter-clockwise and not degenerate.
void expect_ccw(const Tris& t) {
    ASSERT_EQ(t.size() % 3, 0u);
    for (std::size_t i = 0; i < t.size(); i += 3)
        EXPECT_GT(signed_area(t[i], t[i + 1], t[i + 2]), 0.0) << "triangle " << i / 3;
}

void expect_points(const Tris& got, const Tris& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "vertex " << i;
    }
}

Tris tail(const Tris& t, std::size_t from_triangle) {
    return Tris(t.begin() + static_cast<std::ptrdiff_t>(from_triangle * 3), t.end());
}

double max_dist(const Tris& t, Vec2 c) {
    double d = 0;
    for (const Vec2 p : t) d = std::max(d, p.dist(c));
    return d;
}

// ---- strokes: bodies, joins, caps ----

TEST(PenStroke, RightAngleMiterGivesBodiesThenTheTip) {
    const Tris pts{{0, 0}, {10, 0}, {10, 10}};
    const Tris got = stroke(pts, 1, 1, 1.0);
    // Bodies segment by segment, then the miter at (10, 0) with its tip on the
    // outer (right) side at √2·h; butt ends add nothing.
    expect_points(got, {{0, 1},
                        {0, -1},
                        {10, -1},
                        {0, 1},
                        {10, -1},
                        {10, 1},
                        {9, 0},
                        {11, 0},
                        {11, 10},
                        {9, 0},
                        {11, 10},
                        {9, 10},
                        {10, 0},
                        {10, -1},
                        {11, -1},
                        {10, 0},
                        {11, -1},
                        {11, 0}});
    EXPECT_NEAR(Vec2(11, -1).dist({10, 0}), std::sqrt(2.0), 1e-15);
    expect_ccw(got);
}

TEST(PenStroke, JoinStylesAtARightAngle) {
    struct Case {
        std::uint8_t join;
        std::size_t triangles;
        double area;
        double reach; // furthest join vertex from the corner
    };
    const double fan = 6 * 0.5 * std::sin(kPi / 12); // six 15° slices of a unit disc
    const Case cases[] = {
        {1, 2, 1.0, std::sqrt(2.0)},               // miter: the corner square
        {2, 1, 0.5, 1.0},                          // bevel
        {4, 2, 0.5 + (std::sqrt(0.5) - 0.5), 1.0}, // bevel plus the point out to h
        {3, 6, fan, 1.0},                          // round: a quarter fan
        {0, 6, fan, 1.0},                          // object draws round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.join));
        const Tris got = stroke(Tris{{0, 0}, {10, 0}, {10, 10}}, 1, c.join, 1.0);
        expect_ccw(got);
        const Tris joins = tail(got, 4);
        EXPECT_EQ(joins.size(), c.triangles * 3);
        EXPECT_NEAR(area(joins), c.area, 1e-12);
        EXPECT_NEAR(max_dist(joins, {10, 0}), c.reach, 1e-12);
        // The join fills the outer corner, right of the left turn.
        for (const Vec2 p : joins) EXPECT_TRUE(p.x >= 10 - 1e-12 && p.y <= 1e-12);
    }
}

TEST(PenStroke, SharpTurnsBevelBeyondTheMiterLimit) {
    struct Case {
        double turn_deg;
        std::size_t join_triangles;
        double reach;
    };
    const Case cases[] = {
        {160, 2, 1.0 / std::cos(80 * kPi / 180)}, // q ≈ 5.76, still a miter
        {175, 1, 1.0},                            // q ≈ 22.9, bevelled
        {-175, 1, 1.0},                           // the same turning right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn_deg);
        const double a = c.turn_deg * kPi / 180;
        const Tris got = stroke(
            Tris{{0, 0}, {10, 0}, Vec2{10, 0} + Vec2{std::cos(a), std::sin(a)} * 10}, 1, 1, 1.0);
        const Tris joins = tail(got, 4);
        EXPECT_EQ(joins.size(), c.join_triangles * 3);
        EXPECT_NEAR(max_dist(joins, {10, 0}), c.reach, 1e-9);
    }
}

TEST(PenStroke, StraightRunHasNoJoin) {
    // Collinear points going on: only bodies; doubling back is not straight on.
    EXPECT_EQ(stroke(Tris{{0, 0}, {5, 0}, {10, 0}}, 1, 3, 1.0).size(), 4u * 3);
    EXPECT_GT(stroke(Tris{{0, 0}, {5, 0}, {0, 0.5}}, 1, 3, 1.0).size(), 4u * 3);
}

TEST(PenStroke, EndCaps) {
    struct Case {
        std::uint8_t end;
        std::size_t triangles;
        double area;
        double min_x, max_x;
    };
    const double half_disc = 12 * 0.5 * std::sin(kPi / 12);
    const Case cases[] = {
        {1, 2, 20, 0, 10},                   // butt
        {2, 6, 20 + 2 * 2, -1, 11},          // square: h by 2h each end
        {4, 4, 20 + 2 * 1, -1, 11},          // diamond: a point h out
        {3, 26, 20 + 2 * half_disc, -1, 11}, // round: 12 slices each end
        {0, 26, 20 + 2 * half_disc, -1, 11}, // object draws round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.end));
        const Tris got = stroke(Tris{{0, 0}, {10, 0}}, c.end, 0, 1.0);
        expect_ccw(got);
        EXPECT_EQ(got.size(), c.triangles * 3);
        EXPECT_NEAR(area(got), c.area, 1e-12);
        double lo = kInf, hi = -kInf;
        for (const Vec2 p : got) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        EXPECT_NEAR(lo, c.min_x, 1e-12);
        EXPECT_NEAR(hi, c.max_x, 1e-12);
    }
}

TEST(PenStroke, CapTrianglesFaceOutwards) {
    Tris sq;
    cap(sq, 2, {0, 0}, {1, 0}, 1.0);
    expect_points(sq, {{0, 1}, {0, -1}, {1, -1}, {0, 1}, {1, -1}, {1, 1}});

    Tris round;
    cap(round, 3, {5, 5}, {0, -1}, 2.0);
    EXPECT_EQ(round.size(), 12u * 3);
    for (const Vec2 p : round) {
        EXPECT_LE(p.y, 5 + 1e-12); // on the side the direction points to
        EXPECT_LE(p.dist({5, 5}), 2 + 1e-12);
    }
    // From one side point to the other.
    for (const Vec2 side : {Vec2{3, 5}, Vec2{7, 5}}) {
        const auto at_side = [&](Vec2 p) { return p.dist(side) < 1e-12; };
        EXPECT_NE(std::find_if(round.begin(), round.end(), at_side), round.end());
    }

    // A zero direction leaves only degenerate triangles, which are dropped.
    for (std::uint8_t end : {2, 4}) {
        Tris none;
        cap(none, end, {1, 1}, {0, 0}, 1.0);
        EXPECT_TRUE(none.empty()) << int(end);
    }
}

TEST(PenStroke, CoincidentPointsGiveADotShapedByTheEnd) {
    const Tris same{{3, 4}, {3, 4}, {3, 4}};
    const Tris disc = stroke(same, 3, 1, 2.0);
    EXPECT_EQ(disc.size(), 24u * 3);
    EXPECT_NEAR(area(disc), 24 * 0.5 * 4 * std::sin(kPi / 12), 1e-12);
    EXPECT_NEAR(max_dist(disc, {3, 4}), 2.0, 1e-12);

    const Tris square = stroke(same, 2, 1, 2.0);
    EXPECT_NEAR(area(square), 16.0, 1e-12); // side 2h
    double lo = kInf, hi = -kInf;
    for (const Vec2 p : square)
        lo = std::min({lo, p.x - 3, p.y - 4}), hi = std::max({hi, p.x - 3, p.y - 4});
    EXPECT_NEAR(lo, -2, 1e-12);
    EXPECT_NEAR(hi, 2, 1e-12);

    EXPECT_TRUE(stroke(same, 1, 1, 2.0).empty()); // butt: nothing to show
}

TEST(PenStroke, ClosedWhenFirstAndLastMeet) {
    const Tris square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // Four bodies, four round joins of six slices, no caps.
    const Tris round = stroke(square, 3, 3, 1.0);
    EXPECT_EQ(round.size(), (8u + 4 * 6) * 3);
    // Miter: the bodies plus a unit corner square at each vertex.
    const Tris miter = stroke(square, 3, 1, 1.0);
    EXPECT_EQ(miter.size(), (8u + 4 * 2) * 3);
    EXPECT_NEAR(area(miter), 4 * 10 * 2 + 4 * 1.0, 1e-12);
    expect_ccw(miter);

    // The same path left open: three joins and two caps.
    const Tris open{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}};
    EXPECT_EQ(stroke(open, 3, 3, 1.0).size(), (8u + 3 * 6 + 2 * 12) * 3);
    // Two points that coincide are a dot, not a closed stroke.
    EXPECT_EQ(stroke(Tris{{1, 1}, {1, 1}}, 3, 3, 1.0).size(), 24u * 3);
}

TEST(PenStroke, CleaningDropsNearDuplicatesAndNonFinitePoints) {
    const Tris clean{{0, 0}, {10, 0}, {10, 5}};
    const Tris want = stroke(clean, 3, 1, 2.0);
    EXPECT_EQ(stroke(Tris{{0, 0}, {1e-9, 0}, {10, 0}, {10, 5}}, 3, 1, 2.0), want);
    EXPECT_EQ(
        stroke(Tris{{0, 0}, {kNaN, 1}, {10, 0}, {kInf, 0}, {10, 5}, {10, 5 + 1e-9}}, 3, 1, 2.0),
        want);
    // Further apart than 1e-9·h the point stays, and so does its join.
    EXPECT_NE(stroke(Tris{{0, 0}, {1e-8, 1e-8}, {10, 0}, {10, 5}}, 3, 1, 2.0), want);
}

TEST(PenStroke, NothingWithoutAHalfWidthOrPoints) {
    for (double h : {0.0, -1.0, kNaN, kInf}) {
        EXPECT_TRUE(stroke(Tris{{0, 0}, {1, 0}}, 3, 3, h).empty()) << h;
    }
    EXPECT_TRUE(stroke(Tris{}, 3, 3, 1.0).empty());
    EXPECT_TRUE(stroke(Tris{{kNaN, 0}, {0, kInf}}, 3, 3, 1.0).empty());
}

TEST(PenStroke, RoundFanGoesTheShortWayRound) {
    Tris ccw;
    round_fan(ccw, {1, 1}, 2.0, {1, 0}, {0, 3});
    EXPECT_EQ(ccw.size(), 6u * 3);
    expect_ccw(ccw);
    for (const Vec2 p : ccw) EXPECT_TRUE(p.x >= 1 - 1e-12 && p.y >= 1 - 1e-12);

    Tris cw;
    round_fan(cw, {0, 0}, 1.0, {0, 1}, {1, 0});
    EXPECT_EQ(cw.size(), 6u * 3);
    expect_ccw(cw);
    for (const Vec2 p : cw) EXPECT_TRUE(p.x >= -1e-12 && p.y >= -1e-12);

    // Across the ±π seam: from 170° to −170° is 20° the positive way.
    Tris seam;
    const double a = 170 * kPi / 180;
    round_fan(seam, {0, 0}, 1.0, {std::cos(a), std::sin(a)}, {std::cos(a), -std::sin(a)});
    EXPECT_EQ(seam.size(), 2u * 3); // ⌈20 ÷ 180 × 12⌉ steps
    for (std::size_t i = 0; i < seam.size(); i += 3)
        for (std::size_t k = 1; k < 3; ++k) EXPECT_LT(seam[i + k].x, -0.98);
}

// ---- patterns ----

struct Fam {
    Vec2 n, m; // m zero for one-way
    double s, w;
    bool checker;
};

// Whether every vertex of the triangle lies in one strip (one cell) of the
// family, found from the triangle's centroid.
bool in_family(const Fam& f, Vec2 a, Vec2 b, Vec2 c) {
    const Vec2 g = (a + b + c) / 3.0;
    const auto band = [&](Vec2 dir) { return std::floor(g.dot(dir) / f.s); };
    const auto inside = [&](Vec2 dir, double k) {
        for (const Vec2 p : {a, b, c}) {
            const double t = p.dot(dir);
            if (t < k * f.s - 1e-9 || t > k * f.s + f.w + 1e-9) return false;
        }
        return true;
    };
    const double k = band(f.n);
    if (!inside(f.n, k)) return false;
    if (f.m == Vec2{}) return true;
    const double j = band(f.m);
    if (!inside(f.m, j)) return false;
    return !f.checker || std::fmod(std::abs(k + j), 2.0) == 0.0;
}

void expect_in_families(const Tris& t, const std::vector<Fam>& fams) {
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        bool any = false;
        for (const Fam& f : fams) any = any || in_family(f, t[i], t[i + 1], t[i + 2]);
        EXPECT_TRUE(any) << "triangle " << i / 3 << " at (" << t[i].x << ", " << t[i].y << ")";
    }
}

// The square o·(n + t) + [0, side]·n + [0, side]·t as two triangles.
Tris square_in(Vec2 n, Vec2 t, double o, double side) {
    const Vec2 p0 = (n + t) * o;
    const Vec2 p1 = p0 + n * side, p2 = p1 + t * side, p3 = p0 + t * side;
    return {p0, p1, p2, p0, p2, p3};
}

TEST(PenPattern, FamiliesByFillCode) {
    const double r = kRootHalf;
    const double third = 1.0 / 3;
    struct Case {
        std::uint8_t fill;
        Vec2 n, t; // the square's frame
        double side;
        std::vector<Fam> fams;
        double area;
    };
    // Squares start 0.1 mm into the frame so that no edge lies on a band
    // boundary; the areas are the covered fractions worked out band by band.
    const Case cases[] = {
        {2, {1, 0}, {0, 1}, 2, {{{1, 0}, {0, 1}, 0.5, 0.5, true}}, 2.0},
        {3, {1, 0}, {0, 1}, 10, {{{0, 1}, {}, 1, 0.2, false}, {{1, 0}, {}, 1, 0.2, false}}, 40.0},
        {4, {r, r}, {r, -r}, 1.4, {{{r, r}, {r, -r}, 0.7, 0.35, false}}, 0.49},
        {5, {0, 1}, {1, 0}, 3, {{{0, 1}, {}, 1, third, false}}, 3.0},
        {6, {r, r}, {-r, r}, 3, {{{r, r}, {}, 1, third, false}}, 3.0},
        {7, {r, -r}, {r, r}, 3, {{{r, -r}, {}, 1, third, false}}, 3.0},
        {8, {1, 0}, {0, 1}, 1, {{{1, 0}, {0, 1}, 0.5, 0.2, false}}, 0.16},
        {9, {1, 0}, {0, 1}, 3, {{{1, 0}, {}, 1, third, false}}, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fill));
        double budget = kCellBudget;
        const auto got = pattern(square_in(c.n, c.t, 0.1, c.side), c.fill, budget, 1.0);
        ASSERT_TRUE(got);
        expect_ccw(*got);
        EXPECT_NEAR(area(*got), c.area, 1e-9);
        expect_in_families(*got, c.fams);
        EXPECT_LT(budget, kCellBudget);
    }
}

TEST(PenPattern, CrosshatchedTriangleHasThinStripsEveryMillimetre) {
    // A right triangle 10 mm across: the strips 0.2 mm wide cut from it,
    // per family Σ 0.2·(10 − k) − 0.02 over k = 0..9.
    double budget = kCellBudget;
    const auto got = pattern(Tris{{0, 0}, {10, 0}, {0, 10}}, 3, budget, 1.0);
    ASSERT_TRUE(got);
    EXPECT_NEAR(area(*got), 2 * 10.8, 1e-9);
    expect_in_families(*got, {{{0, 1}, {}, 1, 0.2, false}, {{1, 0}, {}, 1, 0.2, false}});
}

TEST(PenPattern, CheckerCellsAlternate) {
    double budget = kCellBudget;
    const auto got = pattern(square_in({1, 0}, {0, 1}, 0.0, 1.0), 2, budget, 1.0);
    ASSERT_TRUE(got);
    // Cell (0,0) and (1,1) are covered, (1,0) and (0,1) are not.
    double filled[2][2] = {};
    for (std::size_t i = 0; i < got->size(); i += 3) {
        const Vec2 g = ((*got)[i] + (*got)[i + 1] + (*got)[i + 2]) / 3.0;
        filled[int(g.x / 0.5)][int(g.y / 0.5)] +=
            signed_area((*got)[i], (*got)[i + 1], (*got)[i + 2]);
    }
    EXPECT_NEAR(filled[0][0], 0.25, 1e-12);
    EXPECT_NEAR(filled[1][1], 0.25, 1e-12);
    EXPECT_EQ(filled[1][0], 0.0);
    EXPECT_EQ(filled[0][1], 0.0);
}

TEST(PenPattern, ScaleIsDrawingUnitsPerMillimetre) {
    // At two units per millimetre the crosshatch strips are 0.4 wide every 2.
    double budget = kCellBudget;
    const auto got = pattern(square_in({1, 0}, {0, 1}, 0.2, 20), 3, budget, 2.0);
    ASSERT_TRUE(got);
    EXPECT_NEAR(area(*got), 4 * 40.0, 1e-9);
    expect_in_families(*got, {{{0, 1}, {}, 2, 0.4, false}, {{1, 0}, {}, 2, 0.4, false}});
}

TEST(PenPattern, CellBudgetIsCountedPerTriangleBeforeClipping) {
    // Bands ⌊0⌋ − 1 .. ⌊10⌋: twelve cells per triangle of horizontal bars.
    const Tris two{{0, 0}, {10, 0}, {0, 10}, {0, 0}, {10, 10}, {10, 0}};
    double budget = 24;
    EXPECT_TRUE(pattern(two, 5, budget, 1.0));
    EXPECT_EQ(budget, 0.0);

    budget = 23; // the second triangle no longer fits: no pattern at all,
    EXPECT_FALSE(pattern(two, 5, budget, 1.0));
    EXPECT_EQ(budget, 11.0); // but the first one's cells stay spent

    // Two-way families count bands times cross bands: 4 × 4 on a unit square.
    budget = 100;
    EXPECT_TRUE(pattern(Tris{{0, 0}, {1, 0}, {1, 1}}, 8, budget, 1.0));
    EXPECT_EQ(budget, 84.0);
    // Crosshatch counts each family: 2 + 2.
    budget = 100;
    EXPECT_TRUE(pattern(Tris{{0.5, 0.5}, {0.9, 0.5}, {0.5, 0.9}}, 3, budget, 1.0));
    EXPECT_EQ(budget, 96.0);
}

TEST(PenPattern, SkippedInputsAndNoneResults) {
    const Tris tri{{0, 0}, {3, 0}, {0, 3}};
    double budget = kCellBudget;
    const auto want = pattern(tri, 9, budget, 1.0);
    ASSERT_TRUE(want);
    const double spent = kCellBudget - budget;

    // A non-finite triangle and a trailing incomplete group add nothing and
    // cost nothing.
    Tris noisy{{kNaN, 0}, {1, 1}, {2, 0}};
    noisy.insert(noisy.end(), tri.begin(), tri.end());
    noisy.push_back({5, 5});
    budget = kCellBudget;
    EXPECT_EQ(pattern(noisy, 9, budget, 1.0), want);
    EXPECT_EQ(kCellBudget - budget, spent);
    // A clockwise triangle gives the same pattern.
    budget = kCellBudget;
    const auto cw = pattern(Tris{{0, 0}, {0, 3}, {3, 0}}, 9, budget, 1.0);
    ASSERT_TRUE(cw);
    EXPECT_NEAR(area(*cw), area(*want), 1e-12);

    for (double e : {0.0, -1.0, kNaN, kInf}) {
        budget = kCellBudget;
        EXPECT_FALSE(pattern(tri, 9, budget, e)) << e;
    }
    // Band numbers that overflow (1.5e308 ÷ 0.5), and band numbers too large
    // to step through one by one, leave the fill solid.
    const Tris huge{{0, 0}, {1.5e308, 0}, {0, 1}};
    budget = kCellBudget;
    EXPECT_FALSE(pattern(huge, 8, budget, 1.0));
    budget = kCellBudget;
    EXPECT_FALSE(pattern(Tris{{1e17, 0}, {1e17 + 64, 0}, {1e17, 1}}, 9, budget, 1.0));
    // Codes without a pattern keep the fill solid.
    for (std::uint8_t code : {0, 1, 10}) {
        budget = kCellBudget;
        EXPECT_FALSE(pattern(tri, code, budget, 1.0)) << int(code);
    }
}

// ---- applying a list's pens ----

DisplayList one_polyline(float width, Pen pen, Tris pts = {{0, 0}, {10, 0}, {10, 10}}) {
    DisplayList list;
    list.tris = {{-1, -1}, {-2, -1}, {-1, -2}}; // someone else's triangles
    list.points = pts;
    DPrim p;
    p.handle = 0x2A;
    p.width = width;
    p.count = static_cast<std::uint32_t>(pts.size());
    p.rgb = {1, 2, 3};
    p.transparency = 40;
    p.kind = kPolyline;
    p.fg = true;
    list.prims.push_back(p);
    list.pens.push_back(pen);
    return list;
}

TEST(PenApply, WidePolylinesBecomeTheirStroke) {
    struct Case {
        float width;
        Pen pen;
        bool stroked;
    };
    const Case cases[] = {
        {0.25f, {3, 3, 0}, false},                           // at the threshold: stays a line
        {0.26f, {3, 3, 0}, true},  {0.26f, {0, 1, 0}, true}, // a join alone is enough
        {0.26f, {2, 0, 0}, true},                            // so is an end
        {5.0f, {0, 0, 4}, false},                            // object end and join: never stroked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DisplayList list = one_polyline(c.width, c.pen);
        const DisplayList before = list;
        apply(list, 1.0);
        EXPECT_TRUE(list.pens.empty());
        if (!c.stroked) {
            EXPECT_EQ(list.prims, before.prims);
            EXPECT_EQ(list.tris, before.tris);
            continue;
        }
        const Tris want = stroke(before.points, c.pen.end, c.pen.join, c.width * 0.5);
        DPrim p = before.prims[0];
        p.kind = kTris;
        p.width = 0;
        p.first = 3;
        p.count = static_cast<std::uint32_t>(want.size());
        ASSERT_EQ(list.prims.size(), 1u);
        EXPECT_EQ(list.prims[0], p);
        EXPECT_EQ(Tris(list.tris.begin(), list.tris.begin() + 3), before.tris);
        EXPECT_EQ(tail(list.tris, 1), want);
        EXPECT_EQ(list.points, before.points);
    }
}

TEST(PenApply, HalfWidthFollowsMillimetresPerUnit) {
    // 1 mm wide at 2 mm per unit: half a unit across, over a 10-unit line.
    DisplayList list = one_polyline(1.0f, {1, 1, 0}, {{0, 0}, {10, 0}});
    apply(list, 2.0);
    EXPECT_NEAR(area(tail(list.tris, 1)), 5.0, 1e-12);
}

TEST(PenApply, InvalidUnitOnlyDropsThePens) {
    for (double u : {0.0, -1.0, kNaN, kInf}) {
        DisplayList list = one_polyline(1.0f, {3, 3, 0});
        const DisplayList before = list;
        apply(list, u);
        EXPECT_TRUE(list.pens.empty()) << u;
        EXPECT_EQ(list.prims, before.prims) << u;
        EXPECT_EQ(list.tris, before.tris) << u;
    }
}

TEST(PenApply, OnlyMatchingKindsChange) {
    DisplayList list;
    list.tris = square_in({1, 0}, {0, 1}, 0.1, 3);
    list.points = {{0, 0}, {5, 0}};
    const auto prim = [](std::uint8_t kind, std::uint32_t first, std::uint32_t count, float w) {
        DPrim p;
        p.kind = kind;
        p.first = first;
        p.count = count;
        p.width = w;
        return p;
    };
    list.prims = {
        prim(kTris, 0, 6, 0),     // bars: patterned
        prim(kMask, 0, 6, 0),     // masks keep solid
        prim(kPolyline, 0, 2, 1), // a fill code does not stroke a line
        prim(kTris, 0, 6, 0),     // an end code does not pattern triangles
        prim(kTris, 0, 6, 0),     // no row: untouched
    };
    list.pens = {{0, 0, 9}, {0, 0, 9}, {0, 0, 9}, {3, 3, 0}};
    const DisplayList before = list;
    apply(list, 1.0);

    double budget = kCellBudget;
    const auto bars = pattern(before.tris, 9, budget, 1.0);
    ASSERT_TRUE(bars);
    EXPECT_EQ(list.prims[0].kind, kTris);
    EXPECT_EQ(list.prims[0].first, 6u);
    EXPECT_EQ(list.prims[0].count, bars->size());
    EXPECT_EQ(tail(list.tris, 2), *bars);
    for (std::size_t i = 1; i < before.prims.size(); ++i)
        EXPECT_EQ(list.prims[i], before.prims[i]) << i;
}

TEST(PenApply, RowsBeyondThePrimitivesAreIgnored) {
    DisplayList list = one_polyline(1.0f, {3, 3, 0});
    list.pens.push_back({3, 3, 9});
    list.pens.push_back({3, 3, 9});
    apply(list, 1.0);
    EXPECT_EQ(list.prims.size(), 1u);
    EXPECT_EQ(list.prims[0].kind, kTris);
    EXPECT_TRUE(list.pens.empty());
}

TEST(PenApply, CellBudgetIsSharedAlongTheList) {
    // Square dots every 0.5 mm: a sliver spanning 0..499 in x and y needs
    // 1000 × 1000 cells. Two of them spend the whole budget of 2,000,000; the
    // small fill after them stays solid.
    DisplayList list;
    list.tris = {{0, 0}, {499, 499}, {499, 498.5}, {0.1, 0.1}, {0.4, 0.1}, {0.1, 0.4}};
    const auto tri = [](std::uint32_t first) {
        DPrim p;
        p.kind = kTris;
        p.first = first;
        p.count = 3;
        return p;
    };
    list.prims = {tri(0), tri(0), tri(3)};
    list.pens = {{0, 0, 8}, {0, 0, 8}, {0, 0, 8}};
    apply(list, 1.0);
    EXPECT_EQ(list.prims[0].first, 6u);
    EXPECT_GT(list.prims[0].count, 0u);
    EXPECT_EQ(list.prims[1].first, 6u + list.prims[0].count);
    EXPECT_EQ(list.prims[1].count, list.prims[0].count);
    EXPECT_EQ(list.prims[2], tri(3)); // over budget: solid
}

} // namespace
} // namespace zendral_render::pen
