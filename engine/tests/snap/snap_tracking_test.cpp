// Object snap tracking and polar tracking: polar angle lists, the
// configuration, path geometry, candidates and their acquisition, tracking
// paths, the tracked point, distance steps and typed distances along a track.
#include "zendral_engine/snap/snap_tracking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/snap/snap.hpp"

#include "../session/session_probe.hpp"
#include "../engine_test_support.hpp"

namespace {

using namespace zendral_engine::snap::tracking;
namespace snap = zendral_engine::snap;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Prim;
using zendral_model::Space;
using zendral_engine::Settings;
using zendral_engine::SnapHit;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using Angles = std::vector<double>;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;

double deg(double d) {
    return d * std::numbers::pi / 180.0;
}

// Keeps the given order, which matters because angles_are compares position by position.
Angles degs(std::initializer_list<double> ds) {
    Angles out;
    for (double d : ds) out.push_back(deg(d));
    return out;
}

::testing::AssertionResult angles_are(const Angles& got, const Angles& want) {
    // Compares plain differences without wrapping around the turn: -90 and 270 degrees are
    // different here. The lists under test must therefore be normalised as well as ordered.
    bool ok = got.size() == want.size();
    for (std::size_t i = 0; ok && i < got.size(); ++i) ok = std::abs(got[i] - want[i]) < 1e-12;
    if (ok) return ::testing::AssertionSuccess();
    // The failure text gives degrees, as the tables do, though the lists hold radians.
    auto out = ::testing::AssertionFailure() << "got degrees:";
    for (double a : got) out << ' ' << a * 180.0 / std::numbers::pi;
    return out;
}

::testing::AssertionResult near_point(std::optional<Vec2> got, Vec2 want, double tol = 1e-9) {
    // A missing point is a failure of its own and never reaches the dereference below. The
    // tolerance is on the distance between the points, and a NaN coordinate fails it.
    if (!got) return ::testing::AssertionFailure() << "no point";
    if (got->dist(want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got->x << ", " << got->y << ")";
}

// The name can be left out, as many tests care about the position alone.
Acquired snap_at(Vec2 p, std::string_view name = "Endpoint") {
    return Acquired{Acquired::Snap{name, p}};
}
Acquired temporary(Vec2 p) {
    return Acquired{Acquired::Temporary{p}};
}
PathShape ray(Vec2 origin, Vec2 dir) {
    return PathShape{PathShape::Ray{origin, dir}};
}
PathShape path_line(Vec2 point, Vec2 dir) {
    return PathShape{PathShape::Line{point, dir}};
}
// The false flag means an unlimited circle, so the two angles after it play no part.
PathShape path_circle(Vec2 c, double r) {
    return PathShape{PathShape::Circle{false, 0, 0, c, r}};
}
// The angles are those of the arc, and the path is the rest of the circle. With 0 and 90 degrees
// the path holds the point at 180 degrees but not the one at 45.
PathShape gap_of_arc(Vec2 c, double r, double start, double end) {
    return PathShape{PathShape::Circle{true, start, end, c, r}};
}
Prim seg(Vec2 a, Vec2 b) {
    return Prim{Segment::line(a, b)};
}
// Takes the name from kind_name, so the names expected in the candidates below are the ones the
// snap code gives to its own hits.
SnapHit hit_at(Vec2 p, std::uint32_t kind) {
    return SnapHit{p, kind, snap::kind_name(kind), {}, {}};
}

// --- Polar angles and the configuration ---

TEST(PolarAngles, IncrementsAdditionalAnglesAndBase) {
    // One row of settings and the full list that has to come out. Angles are in radians once they
    // pass through deg.
    struct Case {
        const char* what;
        Angles additional;
        double increment;
        double base;
        Angles want;
    };
    // Multiples of the increment come first, starting at the base, and the additional angles
    // follow. The list is not sorted: a base of -90 with steps of 180 gives 270 and then 90. A
    // step of 100 stops at 300, since 400 would pass the full turn. The additional angle 450 is
    // reduced to 90 before it is compared, so it is dropped as a repeat.
    const Case cases[] = {
        {"quarter turns", {}, deg(90), 0, degs({0, 90, 180, 270})},
        {"steps that do not divide the turn", {}, deg(100), 0, degs({0, 100, 200, 300})},
        {"turned by the base", {}, deg(90), deg(30), degs({30, 120, 210, 300})},
        {"an additional angle comes last", degs({45}), deg(90), 0, degs({0, 90, 180, 270, 45})},
        {"additional angles turn with the base", degs({45}), deg(90), deg(10),
         degs({10, 100, 190, 280, 55})},
        {"an additional increment is not repeated", degs({90, 450}), deg(90), 0,
         degs({0, 90, 180, 270})},
        {"no increment gives the base alone", degs({45}), 0, deg(20), degs({20, 65})},
        {"a tiny increment counts as none", {}, 1e-7, 0, degs({0})},
        {"a negative increment counts as none", {}, -deg(90), 0, degs({0})},
        {"a non-finite increment counts as none", {}, kNaN, deg(5), degs({5})},
        {"a non-finite base counts as 0", {}, deg(180), kInf, degs({0, 180})},
        {"non-finite additional angles are skipped",
         {kNaN, deg(30), kInf},
         deg(180),
         0,
         degs({0, 180, 30})},
        {"negative base normalised", {}, deg(180), -deg(90), degs({270, 90})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(angles_are(polar_angles(c.additional, c.increment, c.base), c.want)) << c.what;
}

TEST(PolarAngles, NeverMoreThan360) {
    const Angles extra = degs({0.5, 1.5, 2.5});
    // A step of 1e-5 radians would make over 600,000 angles and one of half a degree 720. Both
    // have to stop at 360.
    EXPECT_EQ(polar_angles(extra, 1e-5, 0).size(), 360u);
    EXPECT_EQ(polar_angles(extra, deg(0.5), 0).size(), 360u);
    // Whole degrees fill the list; the additional angles find no room.
    const Angles one = polar_angles(extra, deg(1), 0);
    // The size must be certain before the last element is read.
    ASSERT_EQ(one.size(), 360u);
    EXPECT_DOUBLE_EQ(one.back(), deg(359));
    // 359 steps leave room for one of them.
    const Angles almost = polar_angles(extra, deg(360.0 / 359.0), 0);
    ASSERT_EQ(almost.size(), 360u);
    // The first additional angle, 0.5 degrees, takes the last free place, and 1.5 and 2.5 are left
    // out.
    EXPECT_DOUBLE_EQ(almost.back(), deg(0.5));
}

TEST(TrackConfig, PolarModeBits) {
    // A row gives the flag bits, the two switches and the last segment's angle, then the expected
    // polar angles, the angles used at acquired points, and whether Shift acquires.
    struct Case {
        const char* what;
        std::uint32_t flags;
        bool polarmode;
        bool ortho;
        std::optional<double> last;
        Angles polar;
        Angles track;
        bool key;
    };
    const Angles quarters = degs({0, 90, 180, 270});
    // As the rows show, bit 1 measures polar angles from the last segment, bit 2 uses polar angles
    // at acquired points, bit 4 adds the additional angles and bit 8 makes Shift acquire. With
    // bits 1 and 2 together the acquired points still get 0, 90, 180 and 270: the turn by the last
    // segment reaches the polar rays but not them. With polar mode off or ortho on the polar list
    // is empty, and acquired points keep the quarter turns even when bit 2 is set.
    const Case cases[] = {
        {"plain", 0, true, false, deg(30), quarters, quarters, false},
        {"from the last segment", 1, true, false, deg(30), degs({30, 120, 210, 300}), quarters,
         false},
        {"last segment without an angle", 1, true, false, std::nullopt, quarters, quarters, false},
        {"last segment angle not finite", 1, true, false, kNaN, quarters, quarters, false},
        {"polar angles for acquired points", 3, true, false, deg(30), degs({30, 120, 210, 300}),
         quarters, false},
        {"additional angles", 4, true, false, std::nullopt, degs({0, 90, 180, 270, 45}), quarters,
         false},
        {"additional angles for acquired points too", 6, true, false, std::nullopt,
         degs({0, 90, 180, 270, 45}), degs({0, 90, 180, 270, 45}), false},
        {"shift acquires", 8, true, false, std::nullopt, quarters, quarters, true},
        {"polar off", 0, false, false, std::nullopt, {}, quarters, false},
        {"ortho on", 2, true, true, std::nullopt, {}, quarters, false},
    };
    for (const Case& c : cases) {
        Settings s;
        s.polarFlags = c.flags;
        s.polarmode = c.polarmode;
        s.orthomode = c.ortho;
        s.polarang = deg(90);
        // Set for every row, so 45 degrees may appear just where bit 4 is on.
        s.polaraddang = degs({45});
        // Neither value depends on the flags. They are carried over unchanged, which the checks
        // below confirm for each row.
        s.osmode = 0x1025;
        s.otrack = false;
        const TrackConfig t = TrackConfig::relative_to(s, 0.0, c.last);
        EXPECT_TRUE(angles_are(t.polar, c.polar)) << c.what;
        EXPECT_TRUE(angles_are(t.track_angles, c.track)) << c.what;
        EXPECT_EQ(t.key_acquire, c.key) << c.what;
        EXPECT_EQ(t.osmode, 0x1025u) << c.what;
        EXPECT_FALSE(t.otrack) << c.what;
    }
}

TEST(TrackConfig, AngleBaseTurnsPolarRaysButNotTheOrthogonalOnes) {
    Settings s;
    s.polarang = deg(90);
    const TrackConfig t = TrackConfig::relative_to(s, deg(10), std::nullopt);
    EXPECT_TRUE(angles_are(t.polar, degs({10, 100, 190, 280})));
    EXPECT_TRUE(angles_are(t.track_angles, degs({0, 90, 180, 270})));
    // With bit 2 the acquired points take the polar angles, and the angle base of 10 degrees now
    // turns their rays too.
    s.polarFlags = 2;
    EXPECT_TRUE(angles_are(TrackConfig::relative_to(s, deg(10), std::nullopt).track_angles,
                           degs({10, 100, 190, 280})));
}

// --- Path geometry ---

TEST(PathShape, Feet) {
    const PathShape ell{PathShape::Ellipse{false, 0, 0, {0, 0}, {4, 0}, 0.5}};
    const PathShape quarter_gap{PathShape::Ellipse{true, 0, deg(90), {0, 0}, {4, 0}, 0.5}};
    struct Case {
        const char* what;
        PathShape shape;
        Vec2 p;
        std::optional<Vec2> want;
    };
    // A foot is the point of the path nearest to p, and there is none where the path does not hold
    // it. A ray has no foot at its own origin, and the centre of a circle has none because no
    // direction is nearest. For the limited curves the foot must fall in the gap: (-2, 0) goes to
    // (-5, 0), while (1, 1) would land at 45 degrees, on the arc itself. Equal start and end
    // angles leave no gap to land in.
    const Case cases[] = {
        {"ray in front", ray({1, 1}, {1, 0}), {4, 3}, Vec2{4, 1}},
        {"ray behind its origin", ray({1, 1}, {1, 0}), {0, 3}, std::nullopt},
        {"ray at its origin", ray({1, 1}, {1, 0}), {1, 3}, std::nullopt},
        {"line behind its point", path_line({1, 1}, {1, 0}), {-5, 3}, Vec2{-5, 1}},
        {"circle", path_circle({0, 0}, 5), {0, -2}, Vec2{0, -5}},
        {"circle at its centre", path_circle({0, 0}, 5), {0, 0}, std::nullopt},
        {"gap of an arc from 0 to 90", gap_of_arc({0, 0}, 5, 0, deg(90)), {-2, 0}, Vec2{-5, 0}},
        {"the arc itself", gap_of_arc({0, 0}, 5, 0, deg(90)), {1, 1}, std::nullopt},
        {"zero sweep holds nothing", gap_of_arc({0, 0}, 5, 1, 1), {-2, 0}, std::nullopt},
        {"ellipse on its minor axis", ell, {0, 5}, Vec2{0, 2}},
        {"ellipse on its major axis", ell, {-9, 0}, Vec2{-4, 0}},
        {"elliptical gap", quarter_gap, {0, -3}, Vec2{0, -2}},
        {"elliptical arc itself", quarter_gap, {3, 3}, std::nullopt},
        {"non-finite point", path_line({1, 1}, {1, 0}), {kNaN, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Presence is checked both ways, so a foot where none is expected fails as well.
        const std::optional<Vec2> f = c.shape.foot(c.p);
        if (c.want)
            EXPECT_TRUE(near_point(f, *c.want, 1e-12)) << c.what;
        else
            EXPECT_FALSE(f) << c.what;
    }
}

TEST(PathShape, EllipseFootIsThePerpendicularFoot) {
    // The major axis (3, 4) has length 5 and the minor half axis is 5 * 0.4 = 2. With the shifted
    // centre and the tilt, a foot worked out in the wrong frame cannot pass by chance.
    const PathShape ell{PathShape::Ellipse{false, 0, 0, {1, 2}, {3, 4}, 0.4}};
    // The same ellipse as plain geometry, whole because start equals end. It serves as an
    // independent check on the foot.
    const zendral_geom::Ellipse g{{1, 2}, {3, 4}, 0.4, 0, 0};
    // The points are two outside, one inside near the centre and one far away.
    for (const Vec2 p : {Vec2{9, 1}, Vec2{-3, 7}, Vec2{1.5, 2.2}, Vec2{40, -30}}) {
        const std::optional<Vec2> f = ell.foot(p);
        ASSERT_TRUE(f);
        // On the ellipse, and the line to p meets it at a right angle.
        const double t = g.param_of(*f);
        EXPECT_LT(g.point_at(t).dist(*f), 1e-9);
        // Both vectors are of unit length, so the dot product is the cosine of the angle between
        // the tangent and the line to p, and the bound means the same at every distance.
        EXPECT_LT(std::abs(g.derivative(t).unit().dot((p - *f).unit())), 1e-9);
        // No chord vertex of a fine tessellation is nearer.
        std::vector<Vec2> pts;
        // A right angle also occurs at feet that are not the nearest, such as the one on the far
        // side. Comparing the distances rules those out.
        g.tessellate(1e-4, pts);
        for (Vec2 q : pts) EXPECT_GE(q.dist(p), f->dist(p) - 1e-9);
    }
}

TEST(PathShape, ContainsOnlyTheGapOfALimitedCurve) {
    const PathShape gap = gap_of_arc({0, 0}, 5, 0, deg(90));
    EXPECT_TRUE(gap.contains(Vec2::polar({0, 0}, 5, deg(180))));
    EXPECT_TRUE(gap.contains(Vec2::polar({0, 0}, 5, deg(359))));
    EXPECT_FALSE(gap.contains(Vec2::polar({0, 0}, 5, deg(45))));
    // The two ends belong to the arc and not to the gap, so a path never holds the point it was
    // extended from by this test.
    EXPECT_FALSE(gap.contains(Vec2::polar({0, 0}, 5, 0)));
    EXPECT_FALSE(gap.contains(Vec2::polar({0, 0}, 5, deg(90))));
    // A ray holds its origin and a hair behind it.
    EXPECT_TRUE(ray({0, 0}, {1, 0}).contains({-1e-10, 3}));
    // The tolerance behind the origin lies between 1e-10 and 1e-8. The points are 3 units off the
    // ray, which shows that contains judges the position along it and not the distance from it.
    EXPECT_FALSE(ray({0, 0}, {1, 0}).contains({-1e-8, 3}));
    // A line is unlimited both ways, and an unlimited circle holds every angle.
    EXPECT_TRUE(path_line({0, 0}, {1, 0}).contains({-1e8, 0}));
    EXPECT_TRUE(path_circle({0, 0}, 1).contains({0, 1}));
}

TEST(PathShape, Finiteness) {
    struct Case {
        const char* what;
        PathShape shape;
        bool want;
    };
    // Apart from NaN and infinity, shapes too small or too flat to compute with are refused. A
    // radius of 1e-8 passes and 1e-9 does not; an axis ratio of 1e9 passes while 2e9 and 1e-9 do
    // not. A ray or an ellipse needs an axis of some length.
    const Case cases[] = {
        {"ray", ray({0, 0}, {1, 0}), true},
        {"ray without direction", ray({0, 0}, {0, 0}), false},
        {"ray at infinity", ray({kInf, 0}, {1, 0}), false},
        {"line with NaN direction", path_line({0, 0}, {kNaN, 1}), false},
        {"circle", path_circle({0, 0}, 1e-8), true},
        {"circle too small", path_circle({0, 0}, 1e-9), false},
        {"circle with NaN radius", path_circle({0, 0}, kNaN), false},
        {"ellipse", PathShape{PathShape::Ellipse{false, 0, 0, {0, 0}, {1, 0}, 1e9}}, true},
        {"ellipse too flat", PathShape{PathShape::Ellipse{false, 0, 0, {0, 0}, {1, 0}, 1e-9}},
         false},
        {"ellipse ratio too large", PathShape{PathShape::Ellipse{false, 0, 0, {0, 0}, {1, 0}, 2e9}},
         false},
        {"ellipse without axis", PathShape{PathShape::Ellipse{false, 0, 0, {0, 0}, {0, 0}, 1}},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shape.is_finite(), c.want) << c.what;
}

TEST(PathShape, SegmentsForTheExtendedCrossingTest) {
    // A piece one unit long stands for the whole ray, because the crossing test extends it.
    EXPECT_EQ(ray({1, 2}, {0, 1}).segments(),
              (std::vector<Segment>{Segment::line({1, 2}, {1, 3})}));
    // Half a circle is enough for the same reason. A negative radius is taken by its size, so -3
    // gives an arc of radius 3.
    EXPECT_EQ(
        path_circle({1, 2}, -3).segments(),
        (std::vector<Segment>{Segment::arc(zendral_geom::Arc{{1, 2}, 3, 0, deg(180)}, true)}));
    // A limited ellipse gives chords over its gap only, from the arc's end
    // round to its start.
    const PathShape gap{PathShape::Ellipse{true, 0, deg(90), {0, 0}, {4, 0}, 0.5}};
    const std::vector<Segment> segs = gap.segments();
    // Guards the reads of the first and last element below and makes sure the gap was split
    // finely.
    ASSERT_GT(segs.size(), 8u);
    EXPECT_TRUE(near_point(segs.front().start(), {0, 2}));
    EXPECT_TRUE(near_point(segs.back().end(), {4, 0}));
    // Starts at the second chord, because the first one begins at the arc's own end, a point the
    // gap does not contain.
    for (std::size_t i = 1; i + 1 < segs.size(); ++i) EXPECT_TRUE(gap.contains(segs[i].start()));
}

// --- Sameness and acquisition ---

TEST(Acquired, Sameness) {
    // Extends to the right from (5, 0), the same point as the snap it is compared with.
    const Acquired ext{Acquired::Extension{ray({5, 0}, {1, 0}), "Endpoint", {5, 0}}};
    auto par = [](Vec2 p, Vec2 d) { return Acquired{Acquired::Parallel{p, d}}; };
    auto app = [](PathShape s, Vec2 p) { return Acquired{Acquired::Apparent{s, p}}; };
    struct Case {
        const char* what;
        Acquired a;
        Acquired b;
        bool want;
    };
    // Snaps are the same by position, whatever their names, and the tolerance grows with the
    // coordinates: 1e-4 apart at a million is the same, 1e-7 apart near the origin is not. An
    // extension equals a snap at its end, in both orders. Parallels and carriers are compared as
    // lines or circles, so another point on them or the opposite direction makes no difference.
    // Items of other kinds stay apart even on one line.
    const Case cases[] = {
        {"snaps at one point", snap_at({5, 0}), snap_at({5, 0}, "Midpoint"), true},
        {"snaps within the scaled tolerance", snap_at({1e6, 0}), snap_at({1e6 + 1e-4, 0}), true},
        {"snaps apart", snap_at({1, 0}), snap_at({1, 1e-7}), false},
        {"snap and extension", snap_at({5, 0}), ext, true},
        {"extension and snap", ext, snap_at({5, 0}), true},
        {"snap and temporary", snap_at({5, 0}), temporary({5, 0}), false},
        {"temporaries", temporary({5, 0}), temporary({5, 0}), true},
        {"parallels on one line", par({0, 0}, {1, 0}), par({7, 0}, {-1, 0}), true},
        {"parallels on two lines", par({0, 0}, {1, 0}), par({7, 1}, {1, 0}), false},
        {"crossing lines", par({0, 0}, {1, 0}), par({0, 0}, {0, 1}), false},
        {"one circle", app(path_circle({1, 1}, 2), {3, 1}), app(path_circle({1, 1}, 2), {1, 3}), true},
        {"two radii", app(path_circle({1, 1}, 2), {3, 1}), app(path_circle({1, 1}, 2.1), {1, 3}), false},
        {"one carrier line", app(path_line({0, 0}, {0, 1}), {0, 0}), app(path_line({0, 9}, {0, 1}), {0, 9}),
         true},
        {"circle and line", app(path_circle({0, 0}, 1), {1, 0}), app(path_line({1, 0}, {0, 1}), {1, 0}),
         false},
        {"parallel and apparent line", par({0, 0}, {1, 0}), app(path_line({0, 0}, {1, 0}), {0, 0}),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(Acquired::same(c.a, c.b), c.want) << c.what;
}

// The hover arguments are the candidate, key mode, whether Shift is down, and the time in seconds.
// A true result means that a dwell is still running, and so that the same position must be looked
// at again later.
TEST(Tracker, DwellAcquiresThenRemoves) {
    Tracker t;
    const std::optional<Acquired> end = snap_at({10, 0});
    EXPECT_TRUE(t.hover(end, false, false, 0.0));
    EXPECT_TRUE(t.hover(end, false, false, 0.39));
    EXPECT_TRUE(t.acquired.empty());
    // The limit itself counts: at exactly 0.4 the item is taken and there is nothing left to wait
    // for.
    EXPECT_FALSE(t.hover(end, false, false, 0.4));
    EXPECT_EQ(t.acquired, std::vector<Acquired>{*end});
    // Resting on longer does not toggle it again.
    EXPECT_FALSE(t.hover(end, false, false, 5.0));
    // The item is handled once for each visit. If the dwell ran on, the list would switch between
    // holding the item and not every 0.4 seconds.
    EXPECT_EQ(t.acquired.size(), 1u);
    // Leaving and resting on it again for 0.4 seconds removes it.
    EXPECT_FALSE(t.hover(std::nullopt, false, false, 5.1));
    // The clock starts here at 6.0 and not when the item was first acquired, so the removal is due
    // at 6.4.
    EXPECT_TRUE(t.hover(end, false, false, 6.0));
    EXPECT_EQ(t.acquired.size(), 1u);
    EXPECT_FALSE(t.hover(end, false, false, 6.4));
    EXPECT_TRUE(t.acquired.empty());
}

TEST(Tracker, DwellStartsAgainOnAnotherCandidateOrAnUnusableTime) {
    Tracker t;
    EXPECT_TRUE(t.hover(snap_at({0, 0}), false, false, 0.0));
    EXPECT_TRUE(t.hover(snap_at({1, 0}), false, false, 0.3)); // another one: clock restarts
    // Here 0.6 seconds have passed since the first call but 0.3 on this candidate, which is too
    // few.
    EXPECT_TRUE(t.hover(snap_at({1, 0}), false, false, 0.6));
    EXPECT_TRUE(t.acquired.empty());
    // A time that cannot be compared must neither acquire nor stop the dwell for good. The next
    // call, at 9.0, starts the clock afresh, and 0.4 seconds later the item is taken.
    EXPECT_TRUE(t.hover(snap_at({1, 0}), false, false, kNaN));
    EXPECT_TRUE(t.hover(snap_at({1, 0}), false, false, 9.0)); // the stored time was NaN
    EXPECT_FALSE(t.hover(snap_at({1, 0}), false, false, 9.4));
    EXPECT_EQ(t.acquired, std::vector<Acquired>{snap_at({1, 0})});
}

TEST(Tracker, ShiftAcquiresInKeyMode) {
    Tracker t;
    const std::optional<Acquired> end = snap_at({10, 0});
    // Resting never acquires.
    EXPECT_FALSE(t.hover(end, true, false, 0.0));
    EXPECT_FALSE(t.hover(end, true, false, 9.0));
    EXPECT_TRUE(t.acquired.empty());
    // Shift acquires at once; holding it does not toggle again.
    EXPECT_FALSE(t.hover(end, true, true, 9.1));
    EXPECT_EQ(t.acquired.size(), 1u);
    EXPECT_FALSE(t.hover(end, true, true, 9.2));
    EXPECT_EQ(t.acquired.size(), 1u);
    // Another candidate clears the block; back on the first, Shift removes it.
    EXPECT_FALSE(t.hover(snap_at({0, 0}), true, false, 9.3));
    EXPECT_FALSE(t.hover(end, true, true, 9.4));
    EXPECT_TRUE(t.acquired.empty());
}

TEST(Tracker, KeepsTheSevenNewest) {
    Tracker t;
    // Eight different points, so the eighth pushes out the oldest, at (0, 0).
    for (int i = 0; i < 8; ++i) t.toggle(snap_at({double(i), 0}));
    ASSERT_EQ(t.acquired.size(), 7u);
    EXPECT_EQ(t.acquired.front(), snap_at({1, 0}));
    EXPECT_EQ(t.acquired.back(), snap_at({7, 0}));
    // Toggling one that is there takes it out.
    t.toggle(snap_at({4, 0}, "Midpoint"));
    EXPECT_EQ(t.acquired.size(), 6u);
    // The list was 1 to 7 and has lost 4, so index 3 now holds 5. The order of the others is kept.
    EXPECT_EQ(t.acquired[3], snap_at({5, 0}));
    // Temporary points count towards the limit too.
    t.acquire_temporary({20, 0});
    t.acquire_temporary({21, 0});
    EXPECT_EQ(t.acquired.size(), 7u);
    EXPECT_EQ(t.acquired.front(), snap_at({2, 0}));
    EXPECT_EQ(t.acquired.back(), temporary({21, 0}));
}

TEST(Tracker, TemporaryPointsAreAddedOnce) {
    Tracker t;
    // Unlike toggle, a second call at the same spot leaves the point in place. The second point is
    // 1e-12 away and counts as the same, and points that are not finite are refused.
    t.acquire_temporary({3, 4});
    t.acquire_temporary({3, 4 + 1e-12});
    t.acquire_temporary({kNaN, 4});
    t.acquire_temporary({kInf, 4});
    EXPECT_EQ(t.acquired, std::vector<Acquired>{temporary({3, 4})});
    // A snap at the same spot is something else.
    t.toggle(snap_at({3, 4}));
    EXPECT_EQ(t.acquired.size(), 2u);
}

// --- Candidates under the cursor ---

// The same kind of item with the same names and shapes, points within 1e-12.
::testing::AssertionResult matches(const std::optional<Acquired>& got,
                                   const std::optional<Acquired>& want) {
    // Two empty values match. If one is empty the result is a failure, and the dereferences below
    // are not reached.
    if (!got || !want) {
        if (got.has_value() == want.has_value()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (got ? "unexpected candidate" : "no candidate");
    }
    // The index is compared as well because Acquired::same accepts a snap and an extension at one
    // point as equal, which would hide a candidate of the wrong kind.
    if (got->v.index() != want->v.index() || !Acquired::same(*got, *want))
        return ::testing::AssertionFailure() << "another item, variant " << got->v.index();
    // Adds what Acquired::same ignores: names, the extension's shape, and the exact point on a
    // parallel or carrier. A temporary point has nothing more to compare and stays true.
    bool ok = true;
    if (const auto* g = got->get<Acquired::Snap>()) {
        const auto* w = want->get<Acquired::Snap>();
        ok = g->name == w->name && g->point.dist(w->point) <= 1e-12;
    } else if (const auto* g = got->get<Acquired::Extension>()) {
        const auto* w = want->get<Acquired::Extension>();
        ok = g->name == w->name && g->shape == w->shape && g->point.dist(w->point) <= 1e-12;
    } else if (const auto* g = got->get<Acquired::Parallel>()) {
        const auto* w = want->get<Acquired::Parallel>();
        ok = g->point.dist(w->point) <= 1e-12 && g->dir.dist(w->dir) <= 1e-12;
    } else if (const auto* g = got->get<Acquired::Apparent>()) {
        const auto* w = want->get<Acquired::Apparent>();
        // The index of the shape is enough here, since Acquired::same has already compared the two
        // carriers.
        ok = g->shape.v.index() == w->shape.v.index() && g->point.dist(w->point) <= 1e-12;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "names, shapes or points differ";
}

TEST(Candidate, FromPrimitives) {
    const std::vector<Prim> a_line{seg({0, 0}, {10, 0})};
    const std::vector<Prim> a_circle{Prim{Prim::Circle{{0, 0}, 5}}};
    const std::vector<Prim> an_arc{
        Prim{Segment::arc(zendral_geom::Arc{{0, 0}, 5, 0, deg(90)}, true)}};
    // The false flag makes the primitive run both ways from its point, as a construction line
    // does.
    const std::vector<Prim> an_xline{Prim{Prim::Ray{{0, 0}, {0, 1}, false}}};
    const std::optional<SnapHit> none;
    const Acquired line_end{Acquired::Extension{ray({10, 0}, {1, 0}), "Endpoint", {10, 0}}};
    // The base flag tells whether there is a base point to draw a parallel through. The aperture
    // is 0.5 in every row.
    struct Case {
        const char* what;
        std::optional<SnapHit> hit;
        std::uint32_t osmode;
        bool otrack;
        bool base;
        std::vector<Prim> prims;
        Vec2 cursor;
        std::optional<Acquired> want;
    };
    // The mode bits in play are 0x800 apparent, 0x1000 extension, 0x2000 parallel and 0x4000 for
    // object snap off, which disables the other three. The cursor (10.3, 0.2) is 0.36 from the
    // line's end and finds it, while (10.6, 0.2) is 0.63 away and does not. A hit that is not at
    // an end keeps the extension from being offered, and it becomes a candidate itself if otrack
    // is on. Parallels and carriers take the point of the object nearest to the cursor.
    const Case cases[] = {
        {"the end of a line to extend", none, 0x1000, false, false, a_line, {10.3, 0.2}, line_end},
        {"the start of a line to extend",
         none,
         0x1000,
         false,
         false,
         a_line,
         {-0.3, 0.2},
         Acquired{Acquired::Extension{ray({0, 0}, {-1, 0}), "Endpoint", {0, 0}}}},
        {"end too far", none, 0x1000, false, false, a_line, {10.6, 0.2}, std::nullopt},
        {"extension with the hit's name",
         hit_at({10, 0}, snap::kEndpoint),
         0x1001,
         true,
         false,
         a_line,
         {9, 0.2},
         line_end},
        {"a hit elsewhere wins over the end",
         hit_at({10, 0.3}, snap::kIntersection),
         0x1020,
         true,
         false,
         a_line,
         {10, 0.3},
         snap_at({10, 0.3}, "Intersection")},
        {"a hit elsewhere without otrack",
         hit_at({10, 0.3}, snap::kIntersection),
         0x1020,
         false,
         false,
         a_line,
         {10, 0.3},
         std::nullopt},
        {"object snap off: no extension",
         hit_at({10, 0}, snap::kEndpoint),
         0x5001,
         true,
         false,
         a_line,
         {10, 0},
         snap_at({10, 0})},
        {"a hit without extension mode",
         hit_at({5, 0}, snap::kMidpoint),
         0x2,
         true,
         false,
         a_line,
         {5, 0},
         snap_at({5, 0}, "Midpoint")},
        {"a nearest hit counts as none",
         hit_at({5, 0}, snap::kNearest),
         0x2200,
         true,
         true,
         a_line,
         {5, 0.2},
         Acquired{Acquired::Parallel{{5, 0}, {1, 0}}}},
        {"parallel needs a base", none, 0x2000, true, false, a_line, {5, 0.2}, std::nullopt},
        {"apparent carrier of a line",
         none,
         0x800,
         false,
         false,
         a_line,
         {5, 0.2},
         Acquired{Acquired::Apparent{path_line({5, 0}, {1, 0}), {5, 0}}}},
        {"apparent carrier of a circle",
         none,
         0x2800,
         false,
         true,
         a_circle,
         {0, 5.2},
         Acquired{Acquired::Apparent{path_circle({0, 0}, 5), {0, 5}}}},
        {"an arc has no direction to run parallel to", none, 0x2800, false, true, an_arc,
         Vec2::polar({0, 0}, 5.2, deg(45)),
         Acquired{Acquired::Apparent{path_circle({0, 0}, 5), Vec2::polar({0, 0}, 5, deg(45))}}},
        {"parallel to a construction line",
         none,
         0x2000,
         false,
         true,
         an_xline,
         {0.2, 50},
         Acquired{Acquired::Parallel{{0, 50}, {0, 1}}}},
        {"object snap off", none, 0x6800, true, true, a_line, {5, 0.2}, std::nullopt},
        {"nothing within the aperture", none, 0x2800, true, true, a_line, {5, 0.6}, std::nullopt},
        {"the end of an arc to extend",
         none,
         0x1000,
         false,
         false,
         an_arc,
         {0.2, 5.1},
         Acquired{Acquired::Extension{gap_of_arc({0, 0}, 5, 0, deg(90)), "Endpoint",
                                      Vec2::polar({0, 0}, 5, deg(90))}}},
        {"a whole circle has no end", none, 0x1000, true, false, a_circle, {5, 0.1}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(
            matches(candidate_from_prims(c.hit, c.osmode, c.otrack, c.base, c.prims, c.cursor, 0.5),
                    c.want))
            << c.what;
}

TEST(Candidate, NearestEndOfAnyPrimitiveWins) {
    // Two lines meeting near the cursor: the end strictly nearer wins, and
    // an equally near later end does not replace the first.
    const std::vector<Prim> prims{seg({0, 0}, {10, 0}), seg({11, 0}, {20, 0})};
    // Extension is the one mode switched on and there is no hit, so a candidate found here holds
    // an extension.
    auto end_of = [&](Vec2 cursor) {
        const auto c = candidate_from_prims(std::nullopt, 0x1000, false, false, prims, cursor, 0.5);
        return c ? std::optional<Vec2>(c->get<Acquired::Extension>()->point) : std::nullopt;
    };
    EXPECT_EQ(end_of({10.25, 0}), (Vec2{10, 0}));
    EXPECT_EQ(end_of({10.75, 0}), (Vec2{11, 0}));
    // Both ends are 0.5 away, which also shows that a distance equal to the aperture still counts.
    EXPECT_EQ(end_of({10.5, 0}), (Vec2{10, 0}));
}

TEST(Candidate, EndsOfCurves) {
    // Returns nothing both when there is no candidate and when it is of another kind, so the
    // checks below need to test one thing.
    auto extension = [](const Prim& p, Vec2 cursor) -> std::optional<Acquired::Extension> {
        const auto c = candidate_from_prims(std::nullopt, 0x1000, false, false,
                                            std::vector<Prim>{p}, cursor, 0.5);
        if (!c || !c->get<Acquired::Extension>()) return std::nullopt;
        return *c->get<Acquired::Extension>();
    };
    // A clamped spline leaves along its end legs.
    const zendral_geom::Spline clamped =
        zendral_geom::Spline::from_control({{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 3);
    // Checks that the ray starts exactly at the end found and has a unit direction. An assertion
    // that fails in here leaves the lambda and not the whole test.
    auto leaves = [](const std::optional<Acquired::Extension>& e, Vec2 at, Vec2 dir) {
        ASSERT_TRUE(e);
        EXPECT_TRUE(near_point(e->point, at));
        const PathShape::Ray* r = e->shape.get<PathShape::Ray>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->origin, e->point);
        EXPECT_TRUE(near_point(r->dir, dir.unit(), 1e-12));
    };
    // The first leg runs from (0, 0) to (1, 1), and the extension goes on outward, against it. At
    // the other end it follows the last leg, from (2, 1) to (3, 0).
    leaves(extension(Prim{clamped}, {0.1, 0.1}), {0, 0}, {-1, -1});
    leaves(extension(Prim{clamped}, {3.1, 0}), {3, 0}, {1, -1});
    // Without clamped ends the direction comes from just inside the curve.
    const zendral_geom::Spline open{
        2, {0, 1, 2, 3, 4, 5}, {{0, 0}, {2, 0}, {4, 0}}, {}, {}, false, {}, {}, {}};
    // Degree 2 with knots 0 to 5 makes the curve run over parameters 2 to 3 alone. Its ends are
    // the middles of the control legs, (1, 0) and (3, 0), and not the outer control points, so
    // ends read from the control points would be missed by 1.
    leaves(extension(Prim{open}, {1.1, 0}), {1, 0}, {-1, 0});
    leaves(extension(Prim{open}, {2.9, 0}), {3, 0}, {1, 0});
    // A closed or unusable spline has no end to extend.
    zendral_geom::Spline closed = clamped;
    closed.closed = true;
    EXPECT_FALSE(extension(Prim{closed}, {0.1, 0.1}));
    zendral_geom::Spline broken = clamped;
    // Four control points of degree 3 need eight knots. With seven the curve cannot be evaluated,
    // and it has to be passed over quietly.
    broken.knots.pop_back();
    EXPECT_FALSE(extension(Prim{broken}, {0.1, 0.1}));

    // An elliptical arc continues along its gap; a whole ellipse has no end.
    const zendral_geom::Ellipse arc{{0, 0}, {4, 0}, 0.5, 0, deg(90)};
    auto e = extension(Prim{arc}, {0.1, 2.1});
    ASSERT_TRUE(e);
    EXPECT_TRUE(near_point(e->point, {0, 2}));
    // The shape keeps the arc's own range, 0 to 90 degrees, with the limiting flag set. The path
    // is then the remaining three quarters.
    EXPECT_EQ(e->shape, (PathShape{PathShape::Ellipse{true, 0, deg(90), {0, 0}, {4, 0}, 0.5}}));
    EXPECT_FALSE(extension(Prim{zendral_geom::Ellipse{{0, 0}, {4, 0}, 0.5, 0, 0}}, {4, 0.1}));
    // A degenerate line has no direction to extend in.
    EXPECT_FALSE(extension(seg({1, 1}, {1, 1}), {1, 1}));
}

// Gives each test an empty drawing, with helpers for lines in model space and for a configuration.
struct DrawingFixture : ::testing::Test {
    Drawing d = Drawing::bare();
    // Returns void because the assertion needs that. A failure here ends this helper and not the
    // test that calls it.
    void add_line(Vec2 a, Vec2 b) {
        ASSERT_TRUE(
            d.add(Space::model(), {}, EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}));
    }
    // Sets the rays of acquired points to the quarter turns and leaves the polar angles alone, so
    // tests that want polar rays set c.polar themselves.
    TrackConfig config(std::uint32_t osmode, bool otrack) const {
        TrackConfig c;
        c.osmode = osmode;
        c.otrack = otrack;
        c.track_angles = degs({0, 90, 180, 270});
        return c;
    }
};

TEST_F(DrawingFixture, CandidateGathersItsOwnPrimitives) {
    add_line({0, 0}, {10, 0});
    const Vec2 cursor{10.2, 0.1};
    // The arguments are the hit, the configuration, the base, the cursor and the aperture. Here
    // there is neither a hit nor a base, and the line has to be found in the drawing.
    const auto got = candidate(d, Space::model(), std::nullopt, config(0x1000, false), std::nullopt,
                               cursor, 0.5);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Acquired{Acquired::Extension{ray({10, 0}, {1, 0}), "Endpoint", {10, 0}}}));
    // Nothing to look for, no usable aperture, a lost cursor or a missing layout.
    EXPECT_FALSE(
        candidate(d, Space::model(), std::nullopt, config(0x1, false), std::nullopt, cursor, 0.5));
    // The bit 0x4000 overrides the extension bit that is set beside it.
    EXPECT_FALSE(candidate(d, Space::model(), std::nullopt, config(0x5000, false), std::nullopt,
                           cursor, 0.5));
    EXPECT_FALSE(candidate(d, Space::model(), std::nullopt, config(0x1000, true), std::nullopt,
                           cursor, 0.0));
    EXPECT_FALSE(candidate(d, Space::model(), std::nullopt, config(0x1000, true), std::nullopt,
                           {kNaN, 0}, 0.5));
    EXPECT_FALSE(candidate(d, Space::paper("Nowhere"), std::nullopt, config(0x1000, true),
                           std::nullopt, cursor, 0.5));
    // With only object snap tracking on the hit is the candidate.
    EXPECT_EQ(candidate(d, Space::model(), hit_at({10, 0}, snap::kEndpoint), config(0x1, true),
                        std::nullopt, cursor, 0.5),
              snap_at({10, 0}));
}

// --- Paths ---

TEST(Paths, InOrderAndBySettings) {
    Tracker t;
    const Acquired ext{Acquired::Extension{ray({10, 0}, {1, 0}), "Endpoint", {10, 0}}};
    // One item of each kind. The last is not finite and must give no path, without disturbing
    // those before it.
    t.acquired = {
        Acquired{Acquired::Parallel{{5, 5}, {1, 0}}},
        Acquired{Acquired::Apparent{path_line({0, 9}, {1, 0}), {0, 9}}},
        temporary({3, 3}),
        snap_at({7, 7}, "Midpoint"),
        ext,
        Acquired{Acquired::Apparent{path_line({kNaN, 9}, {1, 0}), {kNaN, 9}}}, // dropped
    };
    // Two polar angles and a single tracking angle keep the expected list short: every acquired
    // point gives one ray, straight up. The mode 0x3800 is apparent, extension and parallel
    // together.
    TrackConfig c;
    c.polar = degs({0, 180});
    c.track_angles = degs({90});
    c.osmode = 0x3800;
    c.otrack = true;
    const Vec2 base{1, 1};

    using Row = std::tuple<std::string_view, std::uint8_t, Vec2, PathShape>;
    // Flattens each path to a tuple, which compares label, kind, anchor and shape in one step.
    auto rows = [](const std::vector<Path>& ps) {
        std::vector<Row> out;
        for (const Path& p : ps) out.emplace_back(p.label, p.kind, p.anchor, p.shape);
        return out;
    };
    // Computed as a cosine and a sine and not written as {0, 1}, because the shapes are compared
    // exactly and the cosine of 90 degrees in floating point is not quite zero.
    const Vec2 up{std::cos(deg(90)), std::sin(deg(90))};
    // Polar rays come first. A parallel gives two rays, one each way, and they start at the base
    // (1, 1) and not at the acquired point (5, 5). The extension gives its tracking ray first and
    // then the extension itself. The numbers are the path kinds: 0 polar, 1 tracking, 2 extension,
    // 3 parallel, 4 apparent.
    const std::vector<Row> all{
        {"Polar", 0, base, ray(base, {1, 0})},
        {"Polar", 0, base, ray(base, {std::cos(deg(180)), std::sin(deg(180))})},
        {"Parallel", 3, base, ray(base, {1, 0})},
        {"Parallel", 3, base, ray(base, {-1, 0})},
        {"Apparent Intersection", 4, {0, 9}, path_line({0, 9}, {1, 0})},
        {"Temporary track point", 1, {3, 3}, ray({3, 3}, up)},
        {"Midpoint", 1, {7, 7}, ray({7, 7}, up)},
        {"Endpoint", 1, {10, 0}, ray({10, 0}, up)},
        {"Extension", 2, {10, 0}, ray({10, 0}, {1, 0})},
    };
    EXPECT_EQ(rows(t.paths(c, base)), all);

    // Without a base: no polar rays and no parallels.
    EXPECT_EQ(rows(t.paths(c, std::nullopt)), std::vector<Row>(all.begin() + 4, all.end()));
    EXPECT_EQ(rows(t.paths(c, Vec2{kNaN, 0})), std::vector<Row>(all.begin() + 4, all.end()));

    // Without object snap tracking only temporary points give rays; the mode
    // bits switch parallels, carriers and extensions, and 0x4000 all three.
    c.otrack = false;
    c.osmode = 0x1000;
    // What is left is the polar pair, the temporary point's ray and the extension. The snap and
    // the end of the extension lose their tracking rays.
    EXPECT_EQ(rows(t.paths(c, base)), (std::vector<Row>{all[0], all[1], all[5], all[8]}));
    c.osmode = 0x7800;
    c.otrack = true;
    // The three modes are off through 0x4000, but the rays from acquired points depend on otrack
    // and remain.
    EXPECT_EQ(rows(t.paths(c, base)), (std::vector<Row>{all[0], all[1], all[5], all[6], all[7]}));
}

// --- Tracking ---

TEST_F(DrawingFixture, SinglePathOnlyWithinThePickDistance) {
    Tracker t;
    TrackConfig c = config(0, false);
    c.polar = degs({0, 90});
    const Vec2 base{0, 0};
    // An aperture of 0.5 and a pick distance of 0.1. The aperture limits crossings, and the
    // smaller pick distance limits a path taken alone.
    auto at = [&](Vec2 cursor) { return t.track(d, Space::model(), c, base, cursor, 0.5, 0.1); };

    const auto got = at({5, 0.05});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->point, (Vec2{5, 0}));
    EXPECT_FALSE(got->label);
    ASSERT_EQ(got->paths.size(), 1u);
    EXPECT_EQ(got->paths[0].label, "Polar");
    // The tracker keeps the result, since a distance typed later is measured along it.
    EXPECT_EQ(t.last_track, got);

    // Within the aperture but beyond the pick distance.
    EXPECT_FALSE(at({5, 0.3}));
    // A move that tracks nothing must clear the stored track, or a typed distance would follow a
    // path the cursor has left.
    EXPECT_FALSE(t.last_track);
    // Too near the anchor.
    EXPECT_FALSE(at({0.05, 0.01}));
    // At x = 0.05 but four units up, the foot on the 90 degree ray is well away from the base, so
    // it counts.
    EXPECT_TRUE(near_point(at({0.05, 4})->point, {0, 4}, 1e-12));
}

TEST_F(DrawingFixture, UnusableInputTracksNothing) {
    Tracker t;
    // A stored track is put in first, and again after each row, so the check can tell that every
    // refusal clears it.
    t.last_track = Track{};
    TrackConfig c = config(0, false);
    c.polar = degs({0});
    struct Case {
        const char* what;
        Vec2 cursor;
        double aperture;
        double pick;
    };
    const Case cases[] = {
        {"cursor not finite", {kNaN, 0}, 0.5, 0.1}, {"aperture zero", {5, 0}, 0, 0.1},
        {"aperture infinite", {5, 0}, kInf, 0.1},   {"pick NaN", {5, 0}, 0.5, kNaN},
        {"pick negative", {5, 0}, 0.5, -1},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(t.track(d, Space::model(), c, Vec2{0, 0}, k.cursor, k.aperture, k.pick))
            << k.what;
        EXPECT_FALSE(t.last_track) << k.what;
        t.last_track = Track{};
    }
}

TEST_F(DrawingFixture, CrossingOfTwoPaths) {
    Tracker t;
    t.acquired = {snap_at({10, 5})};
    // Only the paths themselves can meet here: with osmode 0 no crossing with objects is looked
    // for.
    TrackConfig c = config(0, true);
    c.polar = degs({0});
    const Vec2 base{0, 0};
    // The cursor is 0.2 from either path, too far to pick one alone, but 0.28 from the crossing at
    // (10, 0) and so within the aperture.
    const auto got = t.track(d, Space::model(), c, base, {10.2, 0.2}, 0.5, 0.1);
    ASSERT_TRUE(got);
    EXPECT_TRUE(near_point(got->point, {10, 0}, 1e-12));
    EXPECT_FALSE(got->label);
    ASSERT_EQ(got->paths.size(), 2u);
    EXPECT_EQ(got->paths[0].label, "Polar");
    EXPECT_EQ(got->paths[1].label, "Endpoint");
    // Of the four rays from (10, 5) it is the one pointing down that meets the polar ray.
    EXPECT_EQ(got->paths[1].shape, ray({10, 5}, {std::cos(deg(270)), std::sin(deg(270))}));
    // Two paths give no single direction for a typed distance to follow.
    EXPECT_FALSE(got->along());

    // Farther than the aperture from the cursor the crossing is ignored, and
    // the nearest path within the pick distance is taken.
    const auto single = t.track(d, Space::model(), c, base, {10.6, 0.05}, 0.5, 0.1);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->paths.size(), 1u);
    EXPECT_EQ(single->point, (Vec2{10.6, 0}));
}

TEST_F(DrawingFixture, PathsFromOneAnchorNeverCross) {
    // The ray straight down from the arc's end meets the arc's gap at
    // (0, -5), but both come from the same acquired end.
    Tracker t;
    t.acquired = {
        Acquired{Acquired::Extension{gap_of_arc({0, 0}, 5, 0, deg(90)), "Endpoint", {0, 5}}}};
    const TrackConfig c = config(0x1000, true);
    // The cursor is 0.05 from the downward ray and about 0.04 from the circle, so with no crossing
    // allowed the extension is the nearer path and wins.
    const auto got = t.track(d, Space::model(), c, std::nullopt, {0.05, -5.04}, 0.5, 0.1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->paths.size(), 1u);
    EXPECT_FALSE(got->label);
    EXPECT_EQ(got->paths[0].kind, kExtensionPath);

    // From a second anchor the crossing is found.
    t.acquired.push_back(snap_at({-3, -5}));
    const auto crossing = t.track(d, Space::model(), c, std::nullopt, {0.05, -5.04}, 0.5, 0.1);
    ASSERT_TRUE(crossing);
    ASSERT_EQ(crossing->paths.size(), 2u);
    EXPECT_TRUE(near_point(crossing->point, {0, -5}, 1e-12));
}

TEST_F(DrawingFixture, ApparentCrossingOfTwoCarriers) {
    Tracker t;
    // A line along y = 3 and another along x = 8. They meet at (8, 3), where neither object need
    // reach.
    t.acquired = {Acquired{Acquired::Apparent{path_line({0, 3}, {1, 0}), {0, 3}}},
                  Acquired{Acquired::Apparent{path_line({8, 0}, {0, 1}), {8, 0}}}};
    const auto got =
        t.track(d, Space::model(), config(0x800, false), std::nullopt, {8.2, 3.1}, 0.5, 0.1);
    ASSERT_TRUE(got);
    EXPECT_TRUE(near_point(got->point, {8, 3}, 1e-12));
    // The label sets this point apart from a crossing of ordinary paths, which carries none.
    EXPECT_EQ(got->label, "Apparent Intersection");
    // A carrier alone is never a track of its own.
    EXPECT_FALSE(
        t.track(d, Space::model(), config(0x800, false), std::nullopt, {20, 3.01}, 0.5, 0.1));
}

TEST_F(DrawingFixture, CrossingOfAnEllipticalExtensionAndAPolarRay) {
    Tracker t;
    t.acquired = {Acquired{Acquired::Extension{
        PathShape{PathShape::Ellipse{true, 0, deg(90), {0, 0}, {4, 0}, 0.5}}, "Endpoint", {0, 2}}}};
    TrackConfig c = config(0x1000, false);
    c.polar = degs({0});
    // The base lies to the left of the ellipse, so the ray meets it first at (-4, 0), which is in
    // the gap, and then at (4, 0).
    const auto got = t.track(d, Space::model(), c, Vec2{-10, 0}, {-4.1, 0.1}, 0.5, 0.1);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->paths.size(), 2u);
    EXPECT_EQ(got->paths[1].kind, kExtensionPath);
    // Wider than the 1e-12 used for lines and arcs, because a limited ellipse is given as chords
    // by segments(), and chords run slightly inside the curve.
    EXPECT_TRUE(near_point(got->point, {-4, 0}, 0.004));
    // The ray meets the ellipse again at (4, 0), the arc's own start: not in
    // the gap, so only the ray is tracked there.
    const auto start = t.track(d, Space::model(), c, Vec2{-10, 0}, {4.05, 0.05}, 0.5, 0.1);
    ASSERT_TRUE(start);
    // The ray is 0.05 from the cursor and is picked by itself.
    EXPECT_EQ(start->paths.size(), 1u);
    EXPECT_EQ(start->paths[0].kind, kPolarPath);
}

TEST_F(DrawingFixture, CrossingsWithObjects) {
    add_line({10, -5}, {10, 5});  // crossed by the polar ray
    add_line({20, 0.6}, {20, 5}); // reaches the ray's line only when extended
    TrackConfig c = config(0, false);
    c.polar = degs({0});
    const Vec2 base{0, 0};
    struct Case {
        const char* what;
        std::uint32_t osmode;
        Vec2 cursor;
        std::optional<Vec2> point;
        std::optional<std::string_view> label;
    };
    // Bit 0x20 finds real crossings and 0x800 those that need the object extended, and neither
    // does the work of the other. The cursor (10.1, 0.3) is 0.32 from its crossing and too far
    // from the ray to pick it alone, so a row without a crossing gives nothing. At (10.45, 0.45)
    // the distance is 0.64. In the last row the ray is 0.05 away and is taken without a label.
    const Case cases[] = {
        {"on the object", 0x20, {10.1, 0.3}, Vec2{10, 0}, "Intersection"},
        {"on the object, apparent only", 0x800, {10.1, 0.3}, std::nullopt, std::nullopt},
        {"on the object, object snap off", 0x4020, {10.1, 0.3}, std::nullopt, std::nullopt},
        {"on the extension", 0x800, {20.1, 0.3}, Vec2{20, 0}, "Apparent Intersection"},
        {"on the extension, intersection only", 0x20, {20.1, 0.3}, std::nullopt, std::nullopt},
        {"beyond the aperture", 0x20, {10.45, 0.45}, std::nullopt, std::nullopt},
        // Without a crossing the path itself, within the pick distance.
        {"on the path", 0x20, {20.1, 0.05}, Vec2{20.1, 0}, std::nullopt},
    };
    Tracker t;
    for (const Case& k : cases) {
        c.osmode = k.osmode;
        const auto got = t.track(d, Space::model(), c, base, k.cursor, 0.5, 0.1);
        // The sizes of both sides must agree before either is read. Rows that expect nothing end
        // here.
        ASSERT_EQ(got.has_value(), k.point.has_value()) << k.what;
        if (!got) continue;
        EXPECT_EQ(got->point, *k.point) << k.what;
        EXPECT_EQ(got->label, k.label) << k.what;
        // The object crossed is not a path of its own, so the polar ray is the single entry and
        // the label tells of the crossing.
        EXPECT_EQ(got->paths.size(), 1u) << k.what;
    }
}

TEST_F(DrawingFixture, ObjectCrossingNearTheAnchorDoesNotCount) {
    // The cursor used below is 0.21 from the crossing, inside the aperture, and 0.15 from the ray,
    // outside the pick distance. An empty result can therefore come just from leaving out the
    // crossing.
    add_line({0.05, -5}, {0.05, 5});
    Tracker t;
    TrackConfig c = config(0x20, false);
    c.polar = degs({0});
    // The crossing (0.05, 0) lies within the pick distance of the base.
    EXPECT_FALSE(t.track(d, Space::model(), c, Vec2{0, 0}, {0.2, 0.15}, 0.5, 0.1));
}

// --- Distance steps and typed distances ---

Path polar_path(Vec2 anchor, Vec2 dir) {
    // The path starts at its own anchor, from which polar_snap counts its steps.
    return Path{ray(anchor, dir), "Polar", anchor, kPolarPath};
}

TEST(PolarSnap, WholeStepsFromTheAnchor) {
    // Three straight paths on the same line through the origin, which differ in shape and kind, so
    // different results come from the kind of path and not from its position.
    const Path east = polar_path({0, 0}, {1, 0});
    const Path carrier{path_line({0, 0}, {1, 0}), "Apparent Intersection", {0, 0}, kApparentPath};
    const Path whole_line{path_line({0, 0}, {1, 0}), "Parallel", {0, 0}, kParallelPath};
    struct Case {
        const char* what;
        Track track;
        double distance;
        std::optional<Vec2> want;
    };
    // The distance from the anchor is divided by the step and rounded: 12.4 / 5 = 2.48 gives 2
    // steps and 10, 12.5 / 5 = 2.5 gives 3 and 15. On a ray 1.2 / 5 rounds to 0 and is raised to
    // 1, because the anchor itself is no useful point. A line allows 0 and negative counts: -7.6 /
    // 5 = -1.52 gives -2. Crossings, labelled points, carriers, curves and unusable steps are left
    // as they are.
    const Case cases[] = {
        {"12.4 snaps to 10", Track{{east}, {12.4, 0}, std::nullopt}, 5, Vec2{10, 0}},
        {"12.5 rounds away from zero", Track{{east}, {12.5, 0}, std::nullopt}, 5, Vec2{15, 0}},
        {"at least one step on a ray", Track{{east}, {1.2, 0}, std::nullopt}, 5, Vec2{5, 0}},
        {"a line may go back", Track{{whole_line}, {-7.6, 0}, std::nullopt}, 5, Vec2{-10, 0}},
        {"a line may stay at its anchor", Track{{whole_line}, {1.2, 0}, std::nullopt}, 5,
         Vec2{0, 0}},
        {"a crossing", Track{{east, east}, {12.4, 0}, std::nullopt}, 5, std::nullopt},
        {"a labelled point", Track{{east}, {12.4, 0}, "Intersection"}, 5, std::nullopt},
        {"an apparent carrier", Track{{carrier}, {12.4, 0}, std::nullopt}, 5, std::nullopt},
        {"a curve",
         Track{
             {Path{path_circle({0, 0}, 5), "Extension", {5, 0}, kExtensionPath}}, {0, 5}, std::nullopt},
         5, std::nullopt},
        {"no distance", Track{{east}, {12.4, 0}, std::nullopt}, 1e-9, std::nullopt},
        {"distance NaN", Track{{east}, {12.4, 0}, std::nullopt}, kNaN, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = polar_snap(c.track, c.distance);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->point, *c.want) << c.what;
        // Snapping moves the point along the path and keeps the path, so a distance typed
        // afterwards still has one to follow.
        EXPECT_EQ(got->paths, c.track.paths) << c.what;
        EXPECT_FALSE(got->label) << c.what;
    }
}

TEST(Along, OnlyForOneUnlabelledStraightPath) {
    const Path east = polar_path({1, 1}, {1, 0});
    // Gives the anchor and the unit direction from it to the tracked point: (4, 5) minus (1, 1) is
    // (3, 4), of length 5. The point is set off the eastward ray on purpose, which shows that the
    // direction comes from the point and not from the path.
    EXPECT_EQ((Track{{east}, {4, 5}, std::nullopt}.along()),
              (std::pair{Vec2{1, 1}, Vec2{0.6, 0.8}}));
    EXPECT_FALSE((Track{{east, east}, {4, 1}, std::nullopt}.along()));
    EXPECT_FALSE((Track{{east}, {4, 1}, "Intersection"}.along()));
    EXPECT_FALSE((Track{{east}, {1, 1}, std::nullopt}.along())); // no direction
    EXPECT_FALSE((Track{{east}, {kInf, 1}, std::nullopt}.along()));
    EXPECT_FALSE(
        (Track{{Path{path_circle({0, 0}, 5), "Extension", {5, 0}, kExtensionPath}}, {0, 5}, std::nullopt}
             .along()));
}

// --- In the session ---

constexpr int kSlot = 24;

// Runs a command that waits for points, with its base at (0, 5), over a drawing that holds a
// single line. The inputs the command receives are recorded, so the tests can read the points it
// was given.
struct InSession : ::testing::Test {
    zendral_engine::testing::Harness h;
    // A reference into the harness, which has to be declared first so that it exists when this is
    // bound.
    zendral_engine::Session& s = h.session();

    void SetUp() override {
        namespace t = zendral_engine::test;
        zendral_engine::Prompt p = zendral_engine::Prompt::make(
            "Specify next point", zendral_engine::Accept{.point = true, .enter = true});
        p.base = Vec2{0, 5};
        // The script has to be in place before the command is started below, and the same slot
        // number links the script, the command row and the recorded inputs.
        t::set_script<kSlot>("T.TRACK", {p});
        h.add_command(t::probe_row<kSlot>("t.track", "Track"));
        ASSERT_TRUE(s.add_entity(EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}}));
        ASSERT_TRUE(h.type("t.track").ok());
    }
    // Picks the point inputs out of everything the command has received, in the order they came.
    std::vector<Vec2> points() const {
        std::vector<Vec2> out;
        for (const zendral_engine::Input& in : zendral_engine::test::script<kSlot>().inputs)
            if (const auto* p = std::get_if<zendral_engine::Input::Point>(&in.v))
                out.push_back(p->p);
        return out;
    }
    // One pointer move as the cursor pipeline makes it: candidate, dwell,
    // track; the canvas then keeps the tracked point as the cursor.
    std::optional<Track> move(Vec2 cursor, double time) {
        const Settings settings = s.drafting_settings();
        // No angle base and no last segment, so the angles come straight from the session's
        // settings.
        const TrackConfig config = TrackConfig::relative_to(settings, 0.0, std::nullopt);
        const Vec2 base{0, 5};
        const auto hit = snap::osnap(h.drawing(), Space::model(), settings.osmode, base, false,
                                     cursor.x, cursor.y, 0.5);
        const auto cand = candidate(h.drawing(), Space::model(), hit, config, base, cursor, 0.5);
        // Comes before the track is computed, so an item acquired by this very move already gives
        // its rays.
        s.tracker.hover(cand, config.key_acquire, false, time);
        if (hit) {
            // An object snap wins over tracking. The old track has to go as well, or a distance
            // typed now would be measured along it and not from the base.
            s.tracker.last_track.reset();
            s.cursor = hit->point;
            return std::nullopt;
        }
        auto track = s.tracker.track(h.drawing(), Space::model(), config, base, cursor, 0.5, 0.1);
        // A typed distance off any track takes its direction from this cursor, so it is set
        // whether or not something was tracked.
        s.cursor = track ? track->point : cursor;
        return track;
    }
};

TEST_F(InSession, TypedDistanceFollowsTheTrack) {
    // Rest on the line's end until it is acquired, then move out along it.
    EXPECT_FALSE(move({10.1, 0.1}, 1.0));
    EXPECT_FALSE(move({10.1, 0.1}, 1.5));
    ASSERT_EQ(s.tracker.acquired.size(), 1u);
    const auto track = move({13, 0.05}, 2.0);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->point, (Vec2{13, 0}));
    // The 4 is measured from the acquired end at (10, 0), which gives (14, 0), and not from the
    // tracked point at (13, 0) or the base.
    ASSERT_TRUE(h.type("4").ok());
    EXPECT_EQ(points(), (std::vector<Vec2>{{14, 0}}));
    // Acquisitions other than temporary points live on.
    EXPECT_EQ(s.tracker.acquired.size(), 1u);

    // Off the track, a typed distance runs from the base towards the cursor.
    EXPECT_FALSE(move({3, 9}, 3.0));
    ASSERT_TRUE(h.type("10").ok());
    EXPECT_EQ(points().back(), (Vec2{6, 13}));
}

TEST_F(InSession, TemporaryTrackPointServesTheNextPointOnly) {
    // An ordinary acquisition is put in beforehand to show that it outlives the temporary one.
    s.tracker.acquired = {snap_at({10, 0})};
    ASSERT_TRUE(h.type("tt").ok());
    ASSERT_TRUE(h.click({2, 2}).ok());
    // The click after tt goes to the tracker, and the command must not see it as its next point.
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(s.tracker.acquired, (std::vector<Acquired>{snap_at({10, 0}), temporary({2, 2})}));

    // Straight up from the temporary point, 5 units.
    const auto track = move({2.05, 6}, 1.0);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->paths[0].label, "Temporary track point");
    // Five units up from the temporary point (2, 2), not from the base, lead to (2, 7).
    ASSERT_TRUE(h.type("5").ok());
    ASSERT_EQ(points().size(), 1u);
    EXPECT_TRUE(near_point(points()[0], {2, 7}, 1e-12));
    // Giving the point uses up the temporary one. If it stayed, its rays would also catch the
    // cursor for the points that follow.
    EXPECT_EQ(s.tracker.acquired, std::vector<Acquired>{snap_at({10, 0})});
}

} // namespace
