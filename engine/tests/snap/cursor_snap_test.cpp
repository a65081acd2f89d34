// The cursor snapping of a point prompt: object snap before the lattice,
// the lattice spacings of both styles, the orthogonal constraint from the
// prompt's base point, and the last segment's direction.
#include "zendral_engine/snap/cursor_snap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"

#include "../engine_test_support.hpp"
#include "../near.hpp"

namespace {

using namespace zendral_engine;
using zendral_model::EntityKind;
using zendral_model::HVal;
using zendral_model::Space;
using zendral_geom::kPi;
using zendral_geom::Vec2;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;
// An endpoint mode stays set beside the off bit, so the rows that use this show that the off bit
// alone silences object snap, even with the cursor within reach of a line's end.
constexpr std::uint32_t kNoSnap = snap::kOff | snap::kEndpoint;

using zendral_engine::test::near;

// Each test gets a fresh harness and drives its session directly. The order of the two members
// matters: s refers into h, so h has to be constructed first. The helpers put entities and header
// variables into the drawing, and at() asks the session for the snapped point with fixed
// distances.
struct CursorSnapping : ::testing::Test {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // Dereferences the result without testing it, so a drawing has to be open when this or any
    // helper built on it is called.
    zendral_model::Drawing& doc() { return **s.doc_mut(); }
    void add(EntityKind kind) {
        *doc().add(Space::model(), zendral_model::Common{}, std::move(kind));
    }
    void line(Vec2 a, Vec2 b) { add(EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}}); }
    // Header points are stored with three components; the z of 0 fills the one that the flat snap
    // variables have no use for.
    void header_point(const char* name, Vec2 p) {
        doc().header.set(name, HVal{HVal::Point{{p.x, p.y, 0}}});
    }
    // The distances in the tests are chosen against these two values: an object snap point must
    // lie within 1.0 of the cursor, a tracking ray within 0.5. The query's other members, such as
    // the time and allow_deferred, keep their defaults, so a test that needs them builds its own
    // query.
    CursorSnap at(Vec2 cursor, std::optional<Vec2> base = std::nullopt, bool no_ortho = false) {
        CursorQuery q;
        q.base = base;
        q.aperture = 1.0;
        q.pick = 0.5;
        q.no_ortho = no_ortho;
        return s.snap_cursor(q, cursor);
    }
};

// Ortho with this base would turn (3.3, 4.7) into (0, 4.7), and the lattice could move it too.
// Both are switched on so that an unchanged point proves neither ran without a drawing.
TEST(CursorSnapNoDrawing, TheCursorComesBackUnchanged) {
    Session s = Session::empty();
    CursorQuery q;
    q.aperture = 1.0;
    q.base = Vec2{0, 0};
    s.settings.orthomode = true;
    s.settings.snapmode = true;
    // The expected value reads: no hit, no track, the cursor as given, no repaint. The comparison
    // is exact, not within a tolerance.
    EXPECT_EQ(s.snap_cursor(q, {3.3, 4.7}), (CursorSnap{{}, {}, {3.3, 4.7}, false}));
}

TEST_F(CursorSnapping, ANonFiniteCursorComesBackUnchanged) {
    line({0, 0}, {10, 5});
    s.settings.snapmode = true;
    s.settings.orthomode = true;
    // One component NaN, one infinite, then both not finite: a single bad component is enough to
    // leave the other one alone as well.
    for (const Vec2 cursor : {Vec2{kNaN, 1}, Vec2{1, kInf}, Vec2{-kInf, kNaN}}) {
        const CursorSnap r = at(cursor, Vec2{0, 0});
        EXPECT_FALSE(r.hit);
        EXPECT_FALSE(r.repaint);
        EXPECT_EQ(std::isnan(r.point.x), std::isnan(cursor.x));
        // NaN is unequal even to itself, so such a component is compared only through isnan above.
        // An infinite one equals itself and can be compared directly.
        if (!std::isnan(cursor.x)) {
            EXPECT_EQ(r.point.x, cursor.x);
        }
        if (!std::isnan(cursor.y)) {
            EXPECT_EQ(r.point.y, cursor.y);
        }
    }
}

// The line (0, 0)–(10, 5) is in the drawing for every case; the aperture is 1.
TEST_F(CursorSnapping, PrecedenceOfSnapLatticeAndOrtho) {
    // One row holds the whole state that decides the result, so that no row depends on the one
    // before it. An empty snapunit or snapbase means that the variable is absent from the header,
    // not that it is zero.
    struct Case {
        const char* what;
        std::uint32_t osmode;
        bool snapmode;
        bool polarsnap;
        bool isodraft;
        bool orthomode;
        std::optional<Vec2> snapunit; // SNAPUNIT in the header
        std::optional<Vec2> snapbase; // SNAPBASE in the header
        std::optional<Vec2> base;     // the prompt's base point
        bool no_ortho;
        Vec2 cursor;
        Vec2 want;
        std::uint32_t kind; // 0: no hit
    };
    // Worked rows: with spacing 0.25, 10.3 is 41.2 steps and 5.2 is 20.8, which round to 41 and
    // 21, giving (10.25, 5.25). Ortho then drops y to the base's 0 but keeps x at 10.25 rather
    // than 10.3, which shows that the lattice came first. From SNAPBASE (0.1, 0.2), the cursor
    // (2.4, 3.5) is (2.3, 3.3) away, rounds to (2, 3) and lands on (2.1, 3.2). Ortho from (1, 1)
    // to (6, 2) compares 5 across with 1 up and keeps the longer, horizontal way.
    const Case cases[] = {
        {"the endpoint wins over lattice and ortho",
         snap::kEndpoint,
         true,
         false,
         false,
         true,
         Vec2{0.25, 0.25},
         std::nullopt,
         Vec2{0, 0},
         false,
         {10.3, 5.2},
         {10, 5},
         snap::kEndpoint},
        {"without object snap the lattice",
         kNoSnap,
         true,
         false,
         false,
         false,
         Vec2{0.25, 0.25},
         std::nullopt,
         std::nullopt,
         false,
         {10.3, 5.2},
         {10.25, 5.25},
         0},
        {"the lattice point is then held to the axis",
         kNoSnap,
         true,
         false,
         false,
         true,
         Vec2{0.25, 0.25},
         std::nullopt,
         Vec2{0, 0},
         false,
         {10.3, 5.2},
         {10.25, 0},
         0},
        {"the polar snap type does not move to the lattice",
         kNoSnap,
         true,
         true,
         false,
         false,
         Vec2{0.25, 0.25},
         std::nullopt,
         std::nullopt,
         false,
         {10.3, 5.2},
         {10.3, 5.2},
         0},
        {"snap off leaves the cursor",
         kNoSnap,
         false,
         false,
         false,
         false,
         Vec2{0.25, 0.25},
         std::nullopt,
         std::nullopt,
         false,
         {10.3, 5.2},
         {10.3, 5.2},
         0},
        {"standard style: each component its own spacing",
         kNoSnap,
         true,
         false,
         false,
         false,
         Vec2{2, 3},
         std::nullopt,
         std::nullopt,
         false,
         {2.9, 4.4},
         {2, 3},
         0},
        {"the lattice starts at SNAPBASE",
         kNoSnap,
         true,
         false,
         false,
         false,
         Vec2{1, 1},
         Vec2{0.1, 0.2},
         std::nullopt,
         false,
         {2.4, 3.5},
         {2.1, 3.2},
         0},
        {"isometric style: the spacing is SNAPUNIT's y",
         kNoSnap,
         true,
         false,
         true,
         false,
         Vec2{10, 2},
         std::nullopt,
         std::nullopt,
         false,
         {9.9, 5.9},
         {6 * std::sqrt(3.0), 6},
         0},
        {"SNAPUNIT (0, 1) counts as (0.5, 0.5)",
         kNoSnap,
         true,
         false,
         false,
         false,
         Vec2{0, 1},
         std::nullopt,
         std::nullopt,
         false,
         {0.3, 0.8},
         {0.5, 1.0},
         0},
        {"ortho: horizontal from the base",
         kNoSnap,
         false,
         false,
         false,
         true,
         std::nullopt,
         std::nullopt,
         Vec2{1, 1},
         false,
         {6, 2},
         {6, 1},
         0},
        {"ortho: vertical from the base",
         kNoSnap,
         false,
         false,
         false,
         true,
         std::nullopt,
         std::nullopt,
         Vec2{1, 1},
         false,
         {2, 7},
         {1, 7},
         0},
        {"ortho needs a base point",
         kNoSnap,
         false,
         false,
         false,
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         {6, 2},
         {6, 2},
         0},
        {"a prompt without ortho never gets it",
         kNoSnap,
         false,
         false,
         false,
         true,
         std::nullopt,
         std::nullopt,
         Vec2{1, 1},
         true,
         {6, 2},
         {6, 2},
         0},
        {"ortho off",
         kNoSnap,
         false,
         false,
         false,
         false,
         std::nullopt,
         std::nullopt,
         Vec2{1, 1},
         false,
         {6, 2},
         {6, 2},
         0},
        {"a base that is no number holds nothing",
         kNoSnap,
         false,
         false,
         false,
         true,
         std::nullopt,
         std::nullopt,
         Vec2{kNaN, 1},
         false,
         {6, 2},
         {6, 2},
         0},
    };
    // Resting on a snap point would start acquiring it for tracking.
    s.settings.otrack = false;
    for (const Case& c : cases) {
        // The drawing is shared by all rows, so a variable set by an earlier row must go first.
        // Otherwise the rows with no SNAPUNIT would inherit the (0, 1) of the row before them.
        doc().header.remove("SNAPUNIT");
        doc().header.remove("SNAPBASE");
        if (c.snapunit) header_point("SNAPUNIT", *c.snapunit);
        if (c.snapbase) header_point("SNAPBASE", *c.snapbase);
        // Adds the line on the first pass only; later rows find the model filled and reuse it.
        if (s.docs[s.current].drawing->model.size() == 0) line({0, 0}, {10, 5});
        s.settings.osmode = c.osmode;
        s.settings.snapmode = c.snapmode;
        s.settings.polarsnap = c.polarsnap;
        s.settings.isodraft = c.isodraft;
        s.settings.orthomode = c.orthomode;
        const CursorSnap r = at(c.cursor, c.base, c.no_ortho);
        EXPECT_TRUE(near(r.point, c.want)) << c.what;
        EXPECT_FALSE(r.repaint) << c.what;
        // A kind of 0 stands for no hit at all, so presence is checked first, and the hit's
        // members are read only where there is one.
        EXPECT_EQ(r.hit.has_value(), c.kind != 0) << c.what;
        if (r.hit) {
            EXPECT_EQ(r.hit->kind, c.kind) << c.what;
            EXPECT_EQ(r.hit->name, snap::kind_name(c.kind)) << c.what;
            // Exact on purpose: the point returned is the hit's own, with no lattice or ortho step
            // applied after it.
            EXPECT_EQ(r.hit->point, r.point) << c.what;
        }
    }
}

// In the isometric style the constraint rounds the length from the base to
// the session's own snap unit, not to the drawing's SNAPUNIT that spaces the
// lattice: the lattice point (2√3, −2) of spacing 4 is held to the 30° axis
// of the right plane at length 2, a whole multiple of 0.5 but not of 4.
TEST_F(CursorSnapping, IsometricOrthoRoundsToTheSessionsSnapUnit) {
    s.settings.osmode = kNoSnap;
    s.settings.snapmode = true;
    s.settings.isodraft = true;
    s.settings.isoplane = IsoPlane::Right;
    s.settings.orthomode = true;
    s.settings.snapunit = {0.5, 0.5};
    // The isometric lattice takes its spacing from y, here 4. The x of 1 and the session's 0.5
    // both differ from it, so a mix-up of the three would change the result.
    header_point("SNAPUNIT", {1, 4});
    // The lattice point (2√3, −2) projected on the direction (cos 30°, sin 30°) gives 3 − 1 = 2,
    // and 2 along that axis is (√3, 1). Rounded to the drawing's 4, the length could only be a
    // multiple of 4, never 2.
    EXPECT_TRUE(near(at({3.4, -1.9}, Vec2{0, 0}).point, {std::sqrt(3.0), 1}));
}

TEST_F(CursorSnapping, ObjectSnapModesReachTheSearch) {
    // A solid hatch with a corner at (4, 0), a circle about (20, 0).
    zendral_model::Hatch hatch;
    hatch.solid = true;
    hatch.pattern = "SOLID";
    hatch.loops.push_back(zendral_model::HatchLoop{{zendral_geom::PolyVertex::make({0, 0}),
                                                  zendral_geom::PolyVertex::make({4, 0}),
                                                  zendral_geom::PolyVertex::make({4, 2})},
                                                 true,
                                                 {}});
    add(EntityKind{zendral_model::Boxed<zendral_model::Hatch>{hatch}});
    add(EntityKind{zendral_model::Circle{{20, 0, 0}, 1}});
    // With the lattice off, object snap alone decides what these queries return.
    s.settings.snapmode = false;

    s.settings.osmode = snap::kEndpoint;
    // The cursor is about 0.14 from the corner, well inside the aperture, so only this setting
    // keeps the hatch from being found.
    s.settings.osnaphatch = false;
    EXPECT_FALSE(at({4.1, 0.1}).hit);
    s.settings.osnaphatch = true;
    const CursorSnap corner = at({4.1, 0.1});
    ASSERT_TRUE(corner.hit);
    EXPECT_EQ(corner.point, (Vec2{4, 0}));

    // Tangent without a base point: only a prompt that takes deferred
    // points gets the deferred marker.
    s.settings.osmode = snap::kTangent;
    // The cursor is 0.2 outside the circle's rightmost point (21, 0), so the miss comes from the
    // missing base point and not from the distance.
    EXPECT_FALSE(at({21.2, 0}).hit);
    CursorQuery q;
    q.aperture = 1.0;
    q.allow_deferred = true;
    const CursorSnap deferred = s.snap_cursor(q, {21.2, 0});
    ASSERT_TRUE(deferred.hit);
    EXPECT_EQ(deferred.hit->name, "Deferred Tangent");
    EXPECT_TRUE(deferred.hit->deferred);
    EXPECT_EQ(deferred.point, (Vec2{21, 0}));

    // Object snap switched off as a whole, or a zero aperture, finds nothing.
    s.settings.osmode = snap::kEndpoint | snap::kOff;
    EXPECT_FALSE(at({4.1, 0.1}).hit);
    // Clears the off bit again and leaves osnaphatch on, so the corner would be found if the
    // aperture were not zero.
    s.settings.osmode = snap::kEndpoint;
    q.aperture = 0.0;
    EXPECT_FALSE(s.snap_cursor(q, {4.1, 0.1}).hit);
}

TEST_F(CursorSnapping, LargeStoresSnapThroughTheirIndex) {
    // Line i runs from 3i to 3i + 1, so the last one ends at 298 + 600 = 898 and a gap of 2
    // separates neighbours. The first cursor below is about 0.36 from that end; the second is
    // about 1.53 away, beyond the aperture of 1.
    for (int i = 0; i < 300; ++i) line({i * 3.0, 0}, {i * 3.0 + 1, 0});
    s.settings.osmode = snap::kEndpoint;
    const CursorSnap r = at({898.2, 0.3});
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.point, (Vec2{898, 0}));
    EXPECT_FALSE(at({899.5, 0.3}).hit);
}

TEST_F(CursorSnapping, OnlyTheCurrentSpaceIsSearched) {
    line({0, 0}, {10, 5});
    zendral_model::Drawing& d = doc();
    // front() on an empty list is undefined, so the test stops here if the drawing has no layout.
    ASSERT_FALSE(d.layouts.empty());
    const std::string name = d.layouts.front().name;
    *d.add(Space::paper(name), zendral_model::Common{},
           EntityKind{zendral_model::Line{{50, 50, 0}, {60, 50, 0}}});
    s.settings.osmode = snap::kEndpoint;
    s.settings.snapmode = false;
    ASSERT_TRUE(at({10.2, 5.1}).hit);
    EXPECT_FALSE(at({50.2, 50.1}).hit);
    // Naming a layout makes its paper space the current one. The same two cursors then swap
    // results, which shows that the model line is no longer searched.
    s.docs[s.current].layout = name;
    EXPECT_FALSE(at({10.2, 5.1}).hit);
    const CursorSnap paper = at({50.2, 50.1});
    ASSERT_TRUE(paper.hit);
    EXPECT_EQ(paper.point, (Vec2{50, 50}));
}

TEST(LastSegmentAngle, OnlyWhenTheBaseContinuesTheSegment) {
    using Seg = std::optional<std::pair<Vec2, Vec2>>;
    struct Case {
        const char* what;
        std::optional<Vec2> base;
        Seg segment;
        std::optional<double> want;
    };
    // From (1, 1) to (4, 5) is (3, 4), hence atan2(4, 3). Straight down, atan2 gives −π/2, which
    // becomes 1.5π once a full turn is added. A gap of 5e-4 passes at 1e6 while 1e-5 fails near 5,
    // so no single fixed tolerance would satisfy both rows: it has to grow with the coordinates.
    const Case cases[] = {
        {"from its end", Vec2{4, 5}, Seg{{{1, 1}, {4, 5}}}, std::atan2(4.0, 3.0)},
        {"downwards reads in [0, 2π)", Vec2{0, -2}, Seg{{{0, 0}, {0, -2}}}, 1.5 * kPi},
        {"within the tolerance of a far end", Vec2{1e6 + 5e-4, 0}, Seg{{{0, 0}, {1e6, 0}}}, 0.0},
        {"beyond the tolerance", Vec2{4, 5.00001}, Seg{{{1, 1}, {4, 5}}}, std::nullopt},
        {"from its start", Vec2{1, 1}, Seg{{{1, 1}, {4, 5}}}, std::nullopt},
        {"no base point", std::nullopt, Seg{{{1, 1}, {4, 5}}}, std::nullopt},
        {"no segment", Vec2{4, 5}, std::nullopt, std::nullopt},
        {"a base that is no number", Vec2{kNaN, 5}, Seg{{{1, 1}, {4, 5}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = last_segment_angle(c.base, c.segment);
        // Stops the test on a mismatch, because the comparison below dereferences both optionals.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_NEAR(*got, *c.want, 1e-15) << c.what;
        }
    }
}

// Asks for two points, the second from the first.
class TwoPointsM : public Interactive {
  public:
    std::string name() const override { return "T.TWO"; }
    Prompt prompt(const Session&) override {
        Prompt p = Prompt::make("Specify point", Accept{.point = true});
        // Empty at the first prompt, so that one has no base; the second prompt carries the first
        // point.
        p.base = first_;
        return p;
    }
    EngineResult<Step> input(Session&, Input in) override {
        const auto* p = std::get_if<Input::Point>(&in.v);
        // Ends the command on anything that is not a point, and on the second point, which is not
        // stored. Only the first point continues to another prompt.
        if (p == nullptr || first_) return Step::Done;
        first_ = p->p;
        return Step::Continue;
    }

  private:
    std::optional<Vec2> first_;
};

EngineResult<std::unique_ptr<Interactive>> start_two_points(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TwoPointsM>());
}

// A snapped click fed to a prompt with a base point records the segment
// that the next prompt continues.
TEST_F(CursorSnapping, ASnappedClickRecordsTheLastSegment) {
    line({0, 0}, {10, 5});
    CommandSpec spec;
    spec.name = "t.two";
    spec.title = "Two";
    spec.interactive = true;
    spec.starter = &start_two_points;
    spec.enabled = &has_doc;
    h.add_command(spec);
    ASSERT_TRUE(h.type("t.two").ok());
    // Becomes the base of the second prompt, and so the start of the segment checked below.
    ASSERT_TRUE(h.click({2, 1}).ok());

    s.settings.osmode = snap::kEndpoint;
    const CursorSnap snapped = at({10.2, 4.9}, Vec2{2, 1});
    ASSERT_TRUE(snapped.hit);
    SnappedClick click;
    click.hit = snapped.hit;
    // The input and the click's own point both carry the snapped point, not the raw cursor (10.2,
    // 4.9), so the command receives exactly the line's end.
    click.input = Input{Input::Point{snapped.point}};
    click.point = snapped.point;
    ASSERT_TRUE(s.input_snapped(std::move(click)).ok());
    ASSERT_TRUE(s.last_segment);
    // The segment runs from the prompt's base to the snapped end, and it is still there after the
    // second point has finished the command.
    EXPECT_EQ(*s.last_segment, (std::pair{Vec2{2, 1}, Vec2{10, 5}}));
    EXPECT_EQ(s.last_point, (Vec2{10, 5}));
    EXPECT_NEAR(*last_segment_angle(Vec2{10, 5}, s.last_segment), std::atan2(4.0, 8.0), 1e-15);
}

} // namespace

namespace {

// Tracking takes part in the pipeline: polar rays from the base point,
// distance steps with the polar snap type, acquisition by resting.
TEST_F(CursorSnapping, PolarTrackingStepsAlongTheRayAndObjectSnapClearsTheTrack) {
    s.settings.osmode = kNoSnap;
    s.settings.otrack = false;
    s.settings.polarmode = true;
    s.settings.polarang = kPi / 2.0;
    s.settings.snapmode = true;
    s.settings.polarsnap = true;
    // The step is counted along the ray from the base: 12.4 / 5 is 2.48, which rounds to 2 steps.
    s.settings.polardist = 5.0;

    // 12.4 along the 0° ray, 0.2 off it: within the pick distance, stepped to 10.
    const CursorSnap tracked = at({12.4, 0.2}, Vec2{0, 0});
    ASSERT_TRUE(tracked.track);
    EXPECT_FALSE(tracked.hit);
    EXPECT_TRUE(near(tracked.point, {10, 0}));
    EXPECT_EQ(tracked.track->paths.front().label, "Polar");
    // The track is also kept in the session's tracker, where it outlives the call; the end of this
    // test relies on that.
    ASSERT_TRUE(s.tracker.last_track);
    EXPECT_TRUE(near(s.tracker.last_track->point, {10, 0}));

    // Without a base point there is no ray, and the polar snap type leaves the
    // cursor off the lattice.
    const CursorSnap free = at({12.4, 0.2});
    EXPECT_FALSE(free.track);
    EXPECT_TRUE(near(free.point, {12.4, 0.2}));

    // An object snap hit wins and forgets the track.
    at({12.4, 0.2}, Vec2{0, 0});
    s.settings.osmode = snap::kEndpoint;
    // Starts about 0.14 from the cursor, so the endpoint is in reach while the polar ray is still
    // there to compete with it.
    line({12.3, 0.3}, {20, 5});
    const CursorSnap snapped = at({12.4, 0.2}, Vec2{0, 0});
    ASSERT_TRUE(snapped.hit);
    EXPECT_FALSE(snapped.track);
    EXPECT_TRUE(near(snapped.point, {12.3, 0.3}));
    EXPECT_FALSE(s.tracker.last_track);
}

TEST_F(CursorSnapping, RestingOnASnapPointAsksForFramesUntilItIsAcquired) {
    s.settings.osmode = snap::kEndpoint;
    s.settings.otrack = true;
    line({0, 0}, {10, 0});
    CursorQuery q;
    q.aperture = 1.0;
    q.pick = 0.5;
    // The query supplies the time, so the test plays the rest through without waiting. Resting
    // since 1.0 is too short at 1.3 and long enough at 1.45, and the repaint requests stop once
    // the point is acquired.
    q.time = 1.0;
    EXPECT_TRUE(s.snap_cursor(q, {10.1, 0.1}).repaint);
    q.time = 1.3;
    EXPECT_TRUE(s.snap_cursor(q, {10.1, 0.1}).repaint);
    q.time = 1.45;
    EXPECT_FALSE(s.snap_cursor(q, {10.1, 0.1}).repaint);
    EXPECT_EQ(s.tracker.acquired.size(), 1u);
    // Resting on longer does not take it back.
    q.time = 3.0;
    EXPECT_FALSE(s.snap_cursor(q, {10.1, 0.1}).repaint);
    EXPECT_EQ(s.tracker.acquired.size(), 1u);

    // The acquired end now gives a horizontal ray: a point right of it, off
    // every object, lies on the track.
    const CursorSnap tracked = at({15, 0.2});
    ASSERT_TRUE(tracked.track);
    // The cursor is 5 from the line's end, too far for object snap, but only 0.2 off the
    // horizontal through (10, 0). No base point is given, so the ray can only come from the
    // acquired point.
    EXPECT_TRUE(near(tracked.point, {15, 0}));
}

} // namespace
