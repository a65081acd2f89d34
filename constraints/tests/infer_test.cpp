/*
 * Checks how geometric relations are read off a drawing and proposed as constraints. The tests
 * build a small drawing through InferSketch, run collect, infer, infer_placed or autoconstrain on
 * its handles, and mostly compare the outcome as lines of text. Order is part of what is compared,
 * because autoconstrain adds proposals one after another and refuses those that earlier ones
 * already imply. infer relates the given objects to each other, while infer_placed takes newly
 * placed objects and their neighbours as two separate lists. Only autoconstrain changes the
 * drawing.
 */
#include "zendral_constraints/infer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_constraints::inference;
namespace zm = zendral_model;
using zendral_geom::kPi;

// Serves both as a coordinate and as a tolerance in the tests below.
constexpr double kInferNaN = std::numeric_limits<double>::quiet_NaN();

// A drawing whose objects have short names, so proposals read as text:
// "Coincident a.end b.start".
struct InferSketch {
    zm::Drawing d = zm::Drawing::new_metric();
    // Filled by add and read by ref to turn handles back into names; the drawing itself is not
    // told the names.
    std::map<zm::Handle, std::string> names;

    Handle add(const std::string& name, zm::EntityKind k) {
        const Handle h = *d.add(zm::Space::model(), zm::Common{}, std::move(k));
        names[h] = name;
        return h;
    }
    Handle line(const std::string& name, double ax, double ay, double bx, double by) {
        return add(name, {zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    Handle circle(const std::string& name, double x, double y, double r) {
        return add(name, {zm::Circle{{x, y, 0}, r}});
    }
    // The angles are radians and are stored as given, so a test can pass negative ones or more
    // than a full turn.
    Handle arc(const std::string& name, double x, double y, double r, double s, double e) {
        return add(name, {zm::Arc{{x, y, 0}, r, s, e}});
    }
    Handle point(const std::string& name, double x, double y) {
        return add(name, {zm::Point{{x, y, 0}}});
    }
    // With closed set, a last segment runs from the final vertex back to the first, so four
    // vertices give seg0 to seg3.
    Handle poly(const std::string& name, std::vector<zendral_geom::PolyVertex> v, bool closed) {
        zm::LwPolyline p;
        p.vertices = std::move(v);
        p.closed = closed;
        return add(name, {p});
    }

    // A reference to a whole object is written as its bare name, and one to a part as name and
    // label, such as "r.seg0". A handle that was not added through this sketch shows as hex.
    std::string ref(const GeomRef& r) const {
        const auto it = names.find(r.handle);
        const std::string n = it == names.end() ? r.handle.hex() : it->second;
        return r.sub.kind == zm::SubKind::whole ? n : n + "." + r.sub.label();
    }
    std::vector<std::string> text(const std::vector<Constraint>& cs) const {
        std::vector<std::string> out;
        for (const Constraint& c : cs) {
            // Proposals are not yet part of a drawing, so they must carry id 0 and neither name
            // nor expression. Checking it here covers every test that compares through text().
            EXPECT_EQ(c.id, 0u);
            EXPECT_TRUE(c.name.empty() && c.expr.empty());
            std::string s(c.kind.name());
            // References are written in stored order, so a proposal with its two objects swapped
            // fails the comparison.
            for (const GeomRef& r : c.refs) s += " " + ref(r);
            out.push_back(s);
        }
        return out;
    }
};

// A bulge of 0 is a straight segment; any other value bends the segment that starts at this
// vertex.
zendral_geom::PolyVertex pv(double x, double y, double bulge = 0.0) {
    zendral_geom::PolyVertex p;
    p.p = {x, y};
    p.bulge = bulge;
    return p;
}

using InferTexts = std::vector<std::string>;

// Tolerances the upkeep after commands uses.
const InferOptions kExactInfer{{}, 1e-9, 1e-7};

TEST(Infer, CornerOfTwoLinesGivesCoincidenceBeforePerpendicular) {
    InferSketch s;
    const Handle a = s.line("a", 0, 0, 4, 0);
    const Handle b = s.line("b", 4, 0, 4, 3);
    // Empty options mean default tolerances and no restriction on kinds. Proposals come grouped by
    // kind, not by pair of objects.
    EXPECT_EQ(s.text(infer(s.d, {a, b}, {})),
              (InferTexts{"Coincident a.end b.start", "Horizontal a", "Vertical b",
                     "Perpendicular a b"}));
    // Kind names match whatever their letter case; other kinds are dropped.
    EXPECT_EQ(s.text(infer(s.d, {a, b}, {{"coincident", "PERPENDICULAR"}, 0.05, 1})),
              (InferTexts{"Coincident a.end b.start", "Perpendicular a b"}));
    // A list holding only a kind that is never inferred gives nothing; it does not fall back to
    // all kinds.
    EXPECT_TRUE(infer(s.d, {a, b}, {{"Fix"}, 0.05, 1}).empty());
}

TEST(Infer, ClosedRectangleGivesAxesCornersOppositeSidesAndNoCoincidence) {
    InferSketch s;
    const Handle r = s.poly("r", {pv(0, 0), pv(4, 0), pv(4, 2), pv(0, 2)}, true);
    // Neighbouring segments share a vertex already, so no Coincident is proposed for the corners.
    // Of the six pairs of sides, the four adjacent ones are perpendicular and the two opposite
    // ones are parallel and of equal length, 4 and 2.
    EXPECT_EQ(s.text(infer(s.d, {r}, {})),
              (InferTexts{"Horizontal r.seg0", "Vertical r.seg1", "Horizontal r.seg2",
                     "Vertical r.seg3", "Perpendicular r.seg0 r.seg1",
                     "Perpendicular r.seg0 r.seg3", "Perpendicular r.seg1 r.seg2",
                     "Perpendicular r.seg2 r.seg3", "Parallel r.seg0 r.seg2",
                     "Parallel r.seg1 r.seg3", "Equal r.seg0 r.seg2", "Equal r.seg1 r.seg3"}));
}

TEST(Infer, CollinearOnlyWhenTheSecondLineLiesOnTheFirst) {
    InferSketch s;
    const Handle a = s.line("a", 0, 0, 4, 0);
    const Handle b = s.line("b", 1, 0, 3, 0);   // on a
    const Handle c = s.line("c", 6, 0, 8, 0);   // same line, beyond a's end
    const Handle d = s.line("d", 0, 1, 3, 4);   // 45 degrees
    // Both kinds are asked for, but a collinear pair is not reported as parallel as well.
    EXPECT_EQ(s.text(infer(s.d, {a, b}, {{"Collinear", "Parallel"}, 0.05, 1})),
              (InferTexts{"Collinear a b"}));
    // b covers x from 1 to 3 and c from 6 to 8. They share an infinite line, but c does not lie on
    // b, so the pair counts as parallel only; both are 2 long, hence Equal.
    EXPECT_EQ(s.text(infer(s.d, {b, c}, {{"Collinear", "Parallel", "Equal"}, 0.05, 1})),
              (InferTexts{"Parallel b c", "Equal b c"}));
    // Equal is remembered whatever the angle.
    EXPECT_EQ(s.text(infer(s.d, {c, b, d}, {{"Equal"}, 0.05, 1})), (InferTexts{"Equal c b"}));
}

TEST(Infer, TolerancesAreClampedAndDefaulted) {
    InferSketch s;
    const Handle diag = s.line("diag", 0, 0, 1, 1);
    const double t = 0.5 * kPi / 180.0; // half a degree
    // A line of length 10 raised by half a degree: inside the default of 1 degree, outside the
    // 0.25 tried in the last row.
    const Handle tilt = s.line("tilt", 0, 5, 10 * std::cos(t), 5 + 10 * std::sin(t));
    const Handle flat = s.line("flat", 0, 9, 10, 9);
    const Handle p = s.point("p", 20, 0);
    // The gap of 0.04 passes a tolerance of 0.05 and fails one of 0.01.
    const Handle q = s.point("q", 20.04, 0);
    const std::vector<Handle> all{diag, tilt, flat, p, q};
    // Limits the kinds so that relations such as Parallel between the lines stay out of the
    // expected lists.
    const std::vector<std::string> kinds{"Horizontal", "Vertical", "Coincident"};
    struct Case {
        // The tolerance is a distance in drawing units and the angle is in degrees, unlike the
        // radians used to draw tilt.
        double tolerance, angle;
        InferTexts expected;
    };
    const Case cases[] = {
        // 45 degrees is horizontal before it is vertical; above 45 acts as 45.
        {0.05, 45, {"Coincident p q", "Horizontal diag", "Horizontal tilt", "Horizontal flat"}},
        {0.05, 80, {"Coincident p q", "Horizontal diag", "Horizontal tilt", "Horizontal flat"}},
        // Negative tolerances act as 0: only exact relations.
        {-1, -3, {"Horizontal flat"}},
        // Not a number: 0.05 units and 1 degree.
        {kInferNaN, kInferNaN, {"Coincident p q", "Horizontal tilt", "Horizontal flat"}},
        {0.01, 0.25, {"Horizontal flat"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.text(infer(s.d, all, {kinds, c.tolerance, c.angle})), c.expected)
            << c.tolerance << " " << c.angle;
}

TEST(Infer, CirclesShareCentresTouchAndMatchRadii) {
    InferSketch s;
    const Handle c = s.circle("c", 0, 0, 2);
    const Handle a = s.arc("a", 0, 0, 2, 0, kPi / 2);
    // The centres are 5 apart, the sum of the radii 2 + 3.
    const Handle outer = s.circle("outer", 5, 0, 3);  // touches c from outside
    // The centres are 1 apart, the difference of the radii 2 - 1.
    const Handle inner = s.circle("inner", 0, 1, 1);  // touches c from inside
    const Handle far = s.circle("far", 40, 0, 1);
    // Same centre and radius: concentric (never tangent) and equal.
    EXPECT_EQ(s.text(infer(s.d, {c, a}, {{"Concentric", "Tangent", "Equal"}, 0.05, 1})),
              (InferTexts{"Concentric c a", "Equal c a"}));
    // outer and inner do not touch: their centres are about 5.1 apart, while the radii add up to
    // 4. inner and far are equal because only the radius of 1 counts, not the distance between
    // them.
    EXPECT_EQ(s.text(infer(s.d, {c, outer, inner, far}, {{"Concentric", "Tangent", "Equal"}, 0.05, 1})),
              (InferTexts{"Tangent c outer", "Tangent c inner", "Equal inner far"}));
}

TEST(Infer, LineTangentOnlyWhereTheFootLiesOnTheSegment) {
    InferSketch s;
    const Handle c = s.circle("c", 0, 0, 1);
    // The lines at y = 1 are exactly one radius from the centre, and the foot of the centre on
    // them is (0, 1). That point is within across, but beside only begins at x = 2.
    const Handle across = s.line("across", -5, 1, 5, 1);
    const Handle beside = s.line("beside", 2, 1, 5, 1);   // foot of the centre off the segment
    // Crosses the circle through its centre, so its distance is 0 instead of the radius.
    const Handle through = s.line("through", -5, 0, 5, 0);
    // The line is named first in a tangency, although the circle comes first in the handles.
    EXPECT_EQ(s.text(infer(s.d, {c, across, beside, through}, {{"Tangent"}, 0.05, 1})),
              (InferTexts{"Tangent across c"}));
}

TEST(Infer, FarAwayAndOverflowingGeometryGivesOnlyTrueRelations) {
    InferSketch s;
    // The differences are finite at about 1e300, but their squares would overflow, so lengths and
    // angles must be found without plain squaring for these lines to be recognised.
    const Handle a = s.line("a", 1e300, 1e300, 2e300, 1e300);
    const Handle b = s.line("b", 1e300, 2e300, 2e300, 2e300);
    // Its direction overflows: no angle can be measured, so no axis relation.
    const Handle wide = s.line("wide", -1e308, 5, 1e308, 5);
    // p and q are too far apart for a double to hold the difference, and an infinite distance must
    // not pass as a near one.
    const Handle p = s.point("p", -1e308, -1e308);
    const Handle q = s.point("q", 1e308, 1e308);
    EXPECT_EQ(s.text(infer(s.d, {a, b, wide, p, q}, {})),
              (InferTexts{"Horizontal a", "Horizontal b", "Parallel a b", "Equal a b"}));
    EXPECT_EQ(s.text(infer_placed(s.d, {wide, p}, {a, b, q}, kExactInfer)), InferTexts{});
}

TEST(Collect, GathersWhatEachKindOffersAndSkipsTheRest) {
    InferSketch s;
    // Vertex 1 carries the bulge, so it is seg1, from (2, 0) to (4, 0), that is curved. An open
    // polyline offers only its two outer vertices as points.
    const Handle open = s.poly("open", {pv(0, 0), pv(2, 0, 0.5), pv(4, 0), pv(4, 4)}, false);
    // One vertex makes no segment, and this polyline adds no point either.
    const Handle single = s.poly("single", {pv(0, 0)}, false);
    // One coordinate that is not a number drops the whole line, including its good start point.
    const Handle broken = s.line("broken", 0, 0, kInferNaN, 1);
    // The radius is used as 2. The start at -π/2 is the same direction as 3π/2, which gives (1, 1
    // - 2) = (1, -1), and the end gives (1 - 2, 1) = (-1, 1).
    const Handle a = s.arc("a", 1, 1, -2, -kPi / 2, 5 * kPi); // negative radius, odd angles
    const Handle text = s.add("text", {zm::Boxed<zm::Text>(zm::Text{})});
    // The third handle belongs to no object, and open is listed again at the end.
    const Geo g = collect(s.d, {open, single, zm::Handle{0xFFFFF}, broken, a, text, open});

    std::vector<std::string> pts, lines, circles;
    for (const auto& p : g.points) pts.push_back(s.ref(p.ref));
    for (const auto& l : g.lines) lines.push_back(s.ref(l.ref));
    for (const auto& c : g.circles) circles.push_back(s.ref(c.ref));
    // The bulged segment 1 is not a line; a repeated handle adds nothing.
    EXPECT_EQ(pts, (InferTexts{"open.v0", "open.v3", "a.start", "a.end"}));
    // Segments keep their own numbers when one is skipped, so seg2 still refers to the right part
    // of the polyline.
    EXPECT_EQ(lines, (InferTexts{"open.seg0", "open.seg2"}));
    EXPECT_EQ(circles, (InferTexts{"a"}));
    EXPECT_NEAR(g.points[2].at.x, 1.0, 1e-12); // |radius| at 3π/2
    EXPECT_NEAR(g.points[2].at.y, -1.0, 1e-12);
    EXPECT_NEAR(g.points[3].at.x, -1.0, 1e-12); // 5π reduces to π
    EXPECT_NEAR(g.points[3].at.y, 1.0, 1e-12);
}

TEST(Collect, BoundsObjectsEntriesAndProposals) {
    InferSketch s;
    // Only the first 200 handles count, missing ones included.
    std::vector<Handle> handles(200, zm::Handle{0xFFFFF});
    // This is handle number 201, so it falls outside the limit although it is the first that
    // exists.
    handles.push_back(s.line("late", 0, 0, 1, 0));
    EXPECT_TRUE(collect(s.d, handles).lines.empty());

    // 150 polylines of 10 straight segments: the line list stops at 1000.
    std::vector<Handle> polys;
    // Eleven vertices in a zigzag make ten segments each, 1500 in all, which is more than the list
    // may hold.
    for (int i = 0; i < 150; ++i) {
        std::vector<zendral_geom::PolyVertex> vs;
        for (int k = 0; k < 11; ++k) vs.push_back(pv(k, 3.0 * i + (k % 2)));
        polys.push_back(s.poly("p" + std::to_string(i), vs, false));
    }
    EXPECT_EQ(collect(s.d, polys).lines.size(), MAX_ENTRIES);
    // Two ends for each of the 150 polylines. A full line list must not stop the points of later
    // objects from being gathered.
    EXPECT_EQ(collect(s.d, polys).points.size(), 300u);

    // 70 points in one place make 2415 pairs; 2000 are proposed.
    std::vector<Handle> pts;
    for (int i = 0; i < 70; ++i) pts.push_back(s.point("q" + std::to_string(i), 50, 50));
    // The pairs number 70 * 69 / 2 = 2415, so the result has to be cut off at the limit.
    EXPECT_EQ(infer(s.d, pts, {}).size(), MAX_PROPOSALS);
}

TEST(InferPlaced, OrdersEndPointsThenPartsThenTheRestThenPointsOnObjects) {
    InferSketch s;
    const Handle n1 = s.line("n1", 0, 0, 4, 0);
    const Handle n2 = s.circle("n2", 10, 10, 2);
    const Handle n3 = s.circle("n3", 10, 10, 3); // concentric with n2: neighbours only
    // Its end lies on the centre of both n2 and n3, but only the match with n2 is proposed.
    const Handle p1 = s.line("p1", 4, 0, 10, 10);
    // Starts at the middle of n1, which is a named part, so it is joined to n1.mid and not to the
    // line as a whole.
    const Handle p2 = s.line("p2", 2, 0, 2, -3);
    const Handle p3 = s.point("p3", 1, 0);
    // p3 lies on n1 at x = 1, which is neither an end nor the middle, so it is left to the last
    // step and tied to the whole line. n2 and n3 share a centre, but a relation between two
    // neighbours is not proposed.
    EXPECT_EQ(s.text(infer_placed(s.d, {p1, p2, p3}, {n1, n2, n3}, kExactInfer)),
              (InferTexts{"Coincident p1.start n1.end", "Coincident p1.end n2.center",
                     "Coincident p2.start n1.mid", "Vertical p2", "Perpendicular p2 n1",
                     "Coincident p3 n1"}));
    // Without Coincident neither points on objects nor T-junctions are sought.
    EXPECT_EQ(s.text(infer_placed(s.d, {p1, p2, p3}, {n1, n2, n3},
                                  {{"Vertical", "Perpendicular"}, 1e-9, 1e-7})),
              (InferTexts{"Vertical p2"}));
}

TEST(InferPlaced, TJunctionsAndPointsOnObjects) {
    InferSketch s;
    const Handle base = s.line("base", 0, 0, 6, 0);
    const Handle post = s.line("post", 1, 0, 1, 5);        // stands on base
    const Handle lean = s.line("lean", 4, 0, 5, 2);        // touches, not square
    const Handle corner = s.line("corner", 6, 0, 6, -2);   // meets base's end at a right angle
    // The two Perpendicular lines come from different steps. corner shares an end with base and is
    // found with the angle relations, while post meets base in mid-line and is found later as a
    // T-junction, just before the points on objects. lean leans in the direction (1, 2), so only
    // its start point is tied to base.
    EXPECT_EQ(s.text(infer_placed(s.d, {post, lean, corner}, {base}, kExactInfer)),
              (InferTexts{"Coincident corner.start base.end", "Vertical post", "Vertical corner",
                     "Perpendicular corner base", "Parallel post corner",
                     "Perpendicular post base",
                     "Coincident post.start base", "Coincident lean.start base"}));
    // Exact tolerances after commands: a near miss is no relation.
    const Handle near = s.line("near", 1, 1e-3, 1, 5);
    // near starts 0.001 above base, a million times the tolerance of 1e-9, so it does not touch;
    // its own direction is exact and still counts.
    EXPECT_EQ(s.text(infer_placed(s.d, {near}, {base}, kExactInfer)), (InferTexts{"Vertical near"}));
}

TEST(InferPlaced, ArcsCatchPointsOnlyWithinTheirSpan) {
    struct Case {
        const char* what;
        double start, end;
        double x, y;
        bool caught;
    };
    // A point at (r, r) is at distance 2 from the origin, since 2 + 2 = 4, and so lies on the
    // arc's circle at 45 degrees.
    const double r = std::sqrt(2.0);
    // All the points lie on the full circle, so only the span decides. The arc from 3π/2 to π/4
    // passes through angle zero and contains (r, -r) at 7π/4; a plain check of start <= angle <=
    // end would miss it.
    const Case cases[] = {
        {"inside the quarter", 0, kPi / 2, r, r, true},
        {"outside the quarter", 0, kPi / 2, -2, 0, false},
        {"across zero", 3 * kPi / 2, kPi / 4, r, -r, true},
        {"zero sweep is a full turn", 1, 1, -2, 0, true},
    };
    // A new drawing for each row keeps earlier arcs and points out of the result.
    for (const Case& c : cases) {
        InferSketch s;
        const Handle a = s.arc("a", 0, 0, 2, c.start, c.end);
        const Handle p = s.point("p", c.x, c.y);
        const InferTexts expected = c.caught ? InferTexts{"Coincident p a"} : InferTexts{};
        EXPECT_EQ(s.text(infer_placed(s.d, {p}, {a}, {{}, 1e-6, 1e-7})), expected) << c.what;
    }
    InferSketch s;
    const Handle c = s.circle("c", 0, 0, 2);
    const Handle p = s.point("p", -2, 0);
    // The same point that missed the quarter arc is caught here, as a circle has no span to fall
    // outside of.
    EXPECT_EQ(s.text(infer_placed(s.d, {p}, {c}, kExactInfer)), (InferTexts{"Coincident p c"}));
}

TEST(InferPlaced, AJoinedEndPointIsNotAlsoPutOnAnObject) {
    InferSketch s;
    const Handle a = s.line("a", 0, 0, 4, 0);
    // As long as a on purpose: the last check asks for Equal, and infer_placed must leave it out
    // even though the lengths match.
    const Handle b = s.line("b", 4, 0, 4, 4);
    const Handle c = s.line("c", 4, 0, 8, 3); // shares the corner, lies on nothing else
    // The start of c also lies on a and b as whole lines, but being joined to their end points is
    // enough. That a.end and b.start coincide is not reported, since both belong to neighbours.
    EXPECT_EQ(s.text(infer_placed(s.d, {c}, {a, b}, {{"Coincident"}, 1e-9, 1e-7})),
              (InferTexts{"Coincident c.start a.end", "Coincident c.start b.start"}));
    // Relations among neighbours alone, and kinds the upkeep never adds, go.
    EXPECT_EQ(s.text(infer_placed(s.d, {b}, {a}, {{"Equal", "Horizontal", "Vertical"}, 1e-9, 1e-7})),
              (InferTexts{"Vertical b"}));
}

TEST(AutoConstrain, AddsEachProposalThatStillTakesAwayFreedomInOrder) {
    InferSketch s;
    const Handle a = s.line("a", 0, 0, 4, 0);
    const Handle b = s.line("b", 4, 0, 4, 3);
    // Perpendicular comes last and is already implied by Horizontal and
    // Vertical, so it is refused without a word.
    const std::vector<std::uint32_t> ids = autoconstrain(s.d, {a, b}, {});
    // The returned ids are those of the constraints really stored, in the order added; the refused
    // proposal is missing from them.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
    InferTexts added;
    // Reads the drawing's own list instead of the return value, to prove that the constraints were
    // stored with their ids.
    for (const Constraint& c : s.d.constraints) {
        std::string t = std::to_string(c.id) + " " + std::string(c.kind.name());
        for (const GeomRef& r : c.refs) t += " " + s.ref(r);
        added.push_back(t);
    }
    EXPECT_EQ(added, (InferTexts{"1 Coincident a.end b.start", "2 Horizontal a", "3 Vertical b"}));
    // The geometry already held: nothing moved.
    const zm::EntityPtr* ea = s.d.entity(a);
    // The pointer must be checked before the next step dereferences it twice to reach the line.
    ASSERT_NE(ea, nullptr);
    const auto* la = std::get_if<zm::Line>(&(*ea)->kind.v);
    ASSERT_NE(la, nullptr);
    // Compared exactly: the end was drawn at 4, and adding relations that already hold must not
    // shift it even by rounding.
    EXPECT_EQ(la->b.x, 4.0);
    // A second run finds only what is there already.
    EXPECT_TRUE(autoconstrain(s.d, {a, b}, {}).empty());
    // The count confirms that the second run stored no duplicates, beyond returning an empty list.
    EXPECT_EQ(s.d.constraints.size(), 3u);
}

} // namespace
