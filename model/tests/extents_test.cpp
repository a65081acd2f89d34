#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zendral_model/extents.hpp"
#include "zendral_model/extents_cost.hpp"
#include "zendral_model/gdt.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Bounds2;
using zendral_geom::kPi;
using zendral_geom::Mat3;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

using zendral_model::test::kInf;
using zendral_model::test::kNaN;

void expect_box(const Bounds2& b, Vec2 min, Vec2 max, const std::string& what = "",
                double tol = 1e-9) {
    ASSERT_TRUE(b.is_valid()) << what;
    EXPECT_NEAR(b.min.x, min.x, tol) << what;
    EXPECT_NEAR(b.min.y, min.y, tol) << what;
    EXPECT_NEAR(b.max.x, max.x, tol) << what;
    EXPECT_NEAR(b.max.y, max.y, tol) << what;
}

Bounds2 box(Vec2 min, Vec2 max) {
    return {min, max};
}

Entity entity(EntityKind kind, Common common = {}) {
    return Entity{Handle{1}, std::move(common), std::move(kind)};
}

Bounds2 bounds(const Drawing& d, EntityKind kind, Common common = {}) {
    return extents::entity_bounds(d, entity(std::move(kind), std::move(common)), 0);
}

Line line(Vec2 a, Vec2 b) {
    return Line{{a.x, a.y, 0}, {b.x, b.y, 0}};
}

Text text(const std::string& value, Vec2 at, double height = 1.0) {
    Text t;
    t.value = value;
    t.insert = {at.x, at.y, 0};
    t.height = height;
    return t;
}

Insert ref(const std::string& block, Vec2 at, double rotation = 0.0) {
    Insert ins;
    ins.block = block;
    ins.insert = {at.x, at.y, 0};
    ins.rotation = rotation;
    return ins;
}

// A block of the given entities, in block coordinates, with handles from 1000.
void put_block(Drawing& d, const std::string& name, std::vector<Entity> entities, Vec3 base = {}) {
    auto b = std::make_shared<Block>(Block::make(name));
    b->base = base;
    std::uint64_t h = 1000;
    for (Entity& e : entities) {
        e.handle = Handle{h++};
        b->entities.push(std::move(e));
    }
    d.blocks[name] = std::move(b);
}

Handle add(Drawing& d, EntityKind kind, Common common = {}, const Space& where = Space::model()) {
    auto h = d.add(where, std::move(common), std::move(kind));
    EXPECT_TRUE(h.ok());
    return *h;
}

Common on_layer(const std::string& layer) {
    Common c;
    c.layer = layer;
    return c;
}

TEST(SpaceExtents, EmptyWhenNothingBounded) {
    Drawing d = Drawing::bare();
    EXPECT_TRUE(d.extents(Space::model()).is_empty());
    add(d, EntityKind{Ray{RayLine{{0, 0, 0}, {1, 0, 0}}}});
    add(d, EntityKind{XLine{RayLine{{5, 5, 0}, {0, 1, 0}}}});
    EXPECT_TRUE(d.extents(Space::model()).is_empty());
    EXPECT_TRUE(d.extents(Space::paper("NoSuchLayout")).is_empty());
}

TEST(SpaceExtents, MergesShownEntitiesOfOneSpace) {
    Drawing d = Drawing::bare();
    d.layers.push_back(Layer::make("Frozen"));
    d.layers.back().frozen = true;
    d.layers.push_back(Layer::make("Off"));
    d.layers.back().on = false;

    add(d, EntityKind{line({0, 0}, {10, 5})});
    add(d, EntityKind{line({100, 100}, {101, 101})}, on_layer("frozen"));
    add(d, EntityKind{line({-100, -100}, {-99, -99})}, on_layer("Off"));
    Common invisible;
    invisible.visible = false;
    add(d, EntityKind{line({0, 0}, {0, 200})}, invisible);
    const Handle hidden = add(d, EntityKind{line({0, 0}, {300, 0})});
    d.hidden.insert(hidden);
    // An entity on a layer the drawing lacks shows.
    add(d, EntityKind{Circle{{20, 0, 0}, 1}}, on_layer("Unlisted"));
    ASSERT_EQ(d.layers.back().name, "Unlisted"); // made by add; take it out again
    d.layers.pop_back();
    add(d, EntityKind{line({0, 0}, {1000, 1000})}, {}, Space::paper("Layout1"));

    expect_box(d.extents(Space::model()), {0, -1}, {21, 5});
    expect_box(d.extents(Space::paper("Layout1")), {0, 0}, {1000, 1000});
    // Layouts are named byte for byte here.
    EXPECT_TRUE(d.extents(Space::paper("layout1")).is_empty());
}

TEST(SpaceExtents, AnnotationHiddenAtTheCurrentScaleAddsNothing) {
    Drawing d = Drawing::new_metric();
    d.header.set_str("CANNOSCALE", "1:20");
    d.header.set("ANNOALLVISIBLE", HVal::Int{0});
    add(d, EntityKind{line({0, 0}, {1, 1})});
    Common anno;
    anno.annoScales = {AnnoScale::make("1:50", 1, 50)};
    const Handle t = add(d, EntityKind{text("ABCD", {50, 50})}, anno);

    EXPECT_TRUE(extents::entity_bounds(d, **d.entity(t), 0).is_empty());
    expect_box(d.extents(Space::model()), {0, 0}, {1, 1});

    // At its own scale it shows at 50 times its paper height.
    d.header.set_str("CANNOSCALE", "1:50");
    expect_box(extents::entity_bounds(d, **d.entity(t), 0), {50, 50}, {50 + 4 * 45.0, 100});
    // As block content (depth above 0) annotation plays no part.
    expect_box(extents::entity_bounds(d, **d.entity(t), 1), {50, 50}, {53.6, 51});
}

// Splines inside what the other entities cover add nothing; one that reaches
// past them widens the box by its curve, not by its control points; a
// negative weight can pull the curve outside its control points' hull.
TEST(SpaceExtents, SplinesCountByTheirCurve) {
    auto spline = [](std::vector<Vec2> control, std::vector<double> weights = {}) {
        zendral_geom::Spline s;
        s.degree = 2;
        s.control = std::move(control);
        s.weights = std::move(weights);
        s.knots = {0, 0, 0, 1, 1, 1};
        return EntityKind{s};
    };
    Drawing d = Drawing::bare();
    add(d, EntityKind{line({0, 0}, {10, 10})});
    add(d, spline({{1, 1}, {5, 9}, {9, 1}}));
    expect_box(d.extents(Space::model()), {0, 0}, {10, 10});

    // The quadratic's peak is halfway to its middle control point.
    add(d, spline({{0, 10}, {5, 20}, {10, 10}}));
    expect_box(d.extents(Space::model()), {0, 0}, {10, 15});

    Drawing w = Drawing::bare();
    add(w, EntityKind{line({0, 0}, {10, 10})});
    add(w, spline({{1, 1}, {5, 9}, {9, 1}}, {1.0, -0.5, 1.0}));
    const Bounds2 got = w.extents(Space::model());
    EXPECT_LT(got.min.y, 0.0); // the curve dips below its control points
}

TEST(SpaceExtents, ALargeSpaceIsTheBoxOfEachShownEntity) {
    // Many more entities than a space measured on one core holds: every
    // plain kind, with the widest of each side at a different place in the
    // store, hidden ones beyond all of them, and references, texts and
    // splines among them.
    Drawing d = Drawing::bare();
    d.layers.push_back(Layer::make("Off"));
    d.layers.back().on = false;
    put_block(d, "B", {Entity{Handle{1}, {}, EntityKind{line({0, 0}, {2, 1})}}});
    Common invisible;
    invisible.visible = false;
    std::vector<Handle> hide;
    const int n = 30'000;
    for (int i = 0; i < n; ++i) {
        const double x = (i * 7919 % 1000) * 0.1;
        const double y = (i * 4099 % 800) * 0.1;
        switch (i % 9) {
        case 0: add(d, EntityKind{line({x, y}, {x + 1, y + 2})}); break;
        case 1: add(d, EntityKind{Circle{{x, y, 0}, 0.5}}); break;
        case 2: add(d, EntityKind{Arc{{x, y, 0}, 0.5, 0.0, 1.0}}); break;
        case 3: add(d, EntityKind{Point{{x, y, 0}, 0.0}}); break;
        case 4: {
            LwPolyline p;
            p.vertices = {zendral_geom::PolyVertex::make({x, y}),
                          zendral_geom::PolyVertex::make({x + 0.5, y - 0.5})};
            add(d, EntityKind{p});
            break;
        }
        case 5: add(d, EntityKind{ref("B", {x, y}, 0.3)}); break;
        case 6: add(d, EntityKind{line({x, y}, {x + 5000, y})}, on_layer("Off")); break;
        case 7: add(d, EntityKind{line({x, y}, {x, y - 7000})}, invisible); break;
        default: hide.push_back(add(d, EntityKind{Circle{{x, y, 0}, 9000}})); break;
        }
    }
    for (const Handle h : hide) d.hidden.insert(h);
    add(d, EntityKind{line({-40, 3}, {-39, 3})});     // the left edge, early
    add(d, EntityKind{Point{{5, 400, 0}, 0.0}});      // the top, at the end
    zendral_geom::Spline s;
    s.degree = 2;
    s.control = {{0, -30}, {5, -90}, {10, -30}};
    s.knots = {0, 0, 0, 1, 1, 1};
    add(d, EntityKind{s});                            // the bottom, by its curve
    Bounds2 want;
    for (const auto& e : d.model.iter()) {
        if (!d.is_visible(*e)) continue;
        const Bounds2 b = extents::entity_bounds(d, *e, 0);
        if (b.is_valid()) want.merge(b);
    }
    const Bounds2 got = d.extents(Space::model());
    EXPECT_EQ(got.min.x, want.min.x);
    EXPECT_EQ(got.min.y, want.min.y);
    EXPECT_EQ(got.max.x, want.max.x);
    EXPECT_EQ(got.max.y, want.max.y);
    expect_box(got, {-40, -60}, {want.max.x, 400});
}

// Splines of every make, row after row as a drawing grows, with the other
// kinds among them: the box of the space is the box of each spline's own
// box, the one its pick, snap and zoom of the one spline use, to the bit,
// and it holds each whole curve. It measures few of the curves: a spline
// whose control points lie inside what is already measured cannot widen it.
TEST(SpaceExtents, SplinesOfEveryMakeMeasuredOnlyWhereTheyWiden) {
    using zendral_geom::Spline;
    // Waves of a different phase and height each.
    const auto wave = [](Vec2 at, int points) {
        std::vector<Vec2> p;
        const double phase = at.x * 0.37 + at.y * 0.11;
        for (int k = 0; k < points; ++k)
            p.push_back(at + Vec2{10.0 * k,
                                  (4.0 + 4.0 * std::sin(phase * 2.3)) * std::sin(1.3 * k + phase)});
        return p;
    };
    const auto make = [&](int i, Vec2 at) {
        switch (i % 6) {
        case 0:
            return Spline::fit_with(wave(at, 7), false, {});
        case 1:
            return Spline::fit_with(wave(at, 7), true, {});
        case 2:
            return Spline::from_control(wave(at, 9), 3);
        case 3: { // rational, positive weights
            Spline s = Spline::from_control(wave(at, 6), 2);
            s.weights = {1.0, 3.0, 0.5, 2.0, 1.0, 0.25};
            return s;
        }
        case 4:
            return *Spline::from_conic_arc(at, {12, 0}, {0, 7}, 0.3, 5.9);
        default: { // closed by its control points, the ends meeting
            std::vector<Vec2> p = wave(at, 8);
            p.push_back(p.front());
            Spline s = Spline::from_control(std::move(p), 3);
            s.closed = true;
            return s;
        }
        }
    };
    Drawing d = Drawing::bare();
    const int n = 1200;
    for (int i = 0; i < n; ++i) {
        const Vec2 at{80.0 * (i % 40), 40.0 * (i / 40)};
        add(d, EntityKind{make(i, at)});
        if (i % 100 == 7) add(d, EntityKind{line(at, at + Vec2{3, -2})});
    }
    // A weight below zero pulls the curve out of its control points' hull:
    // that one is measured whatever lies around it.
    Spline pulled = Spline::from_control({{100, 100}, {140, 200}, {180, 100}}, 2);
    pulled.weights = {1.0, -0.7, 1.0};
    add(d, EntityKind{pulled});

    Bounds2 want;
    for (const auto& e : d.model.iter()) want.merge(extents::entity_bounds(d, *e, 0));
    const std::size_t before = extents::curve_tessellations();
    const Bounds2 got = d.extents(Space::model());
    const std::size_t measured = extents::curve_tessellations() - before;
    EXPECT_EQ(got.min.x, want.min.x);
    EXPECT_EQ(got.min.y, want.min.y);
    EXPECT_EQ(got.max.x, want.max.x);
    EXPECT_EQ(got.max.y, want.max.y);
    EXPECT_LT(got.min.y, 0.0); // the pulled curve dips below the first row
    EXPECT_LE(measured, std::size_t{n / 20}) << "of " << n << " splines";

    // Each curve, sampled far more finely than it is tessellated, stays
    // within the tessellation's chord error of the box.
    const double tol = 1e-3;
    for (const auto& e : d.model.iter()) {
        const Spline* s = e->kind.get<Spline>();
        if (!s) continue;
        for (int k = 0; k <= 2500; ++k) {
            const Vec2 p = s->eval(s->lo() + (s->hi() - s->lo()) * k / 2500.0);
            ASSERT_GE(p.x, got.min.x - tol);
            ASSERT_GE(p.y, got.min.y - tol);
            ASSERT_LE(p.x, got.max.x + tol);
            ASSERT_LE(p.y, got.max.y + tol);
        }
    }
}

// The box of each spline on its own, what the pick and snap index holds for
// it: the box of its fine tessellation to the bit, measured from a small
// share of that tessellation's points for curves through fit points.
TEST(EntityBounds, SplineBoxIsItsTessellationsFromFewOfItsPoints) {
    using zendral_geom::Spline;
    Drawing d = Drawing::bare();
    for (int i = 0; i < 300; ++i) {
        const Vec2 at{80.0 * (i % 20) - 700.0, 40.0 * (i / 20) - 200.0};
        std::vector<Vec2> fit;
        for (int k = 0; k < 7; ++k)
            fit.push_back(
                at + Vec2{10.0 * k + std::sin(7.0 * i + k), 10.0 + 10.0 * std::sin(1.7 * k + i)});
        add(d, EntityKind{Spline::fit_with(fit, i % 4 == 3, {})});
    }
    std::size_t points = 0;
    const std::size_t before = extents::curve_samples();
    for (const auto& e : d.model.iter()) {
        const Spline& s = *e->kind.get<Spline>();
        const std::vector<Vec2> pts = s.tessellate(0.001);
        points += pts.size();
        const Bounds2 want = Bounds2::from_points(pts);
        const Bounds2 got = extents::entity_bounds(d, *e, 0);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.min.x),
                  std::bit_cast<std::uint64_t>(want.min.x));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.min.y),
                  std::bit_cast<std::uint64_t>(want.min.y));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.max.x),
                  std::bit_cast<std::uint64_t>(want.max.x));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.max.y),
                  std::bit_cast<std::uint64_t>(want.max.y));
    }
    const std::size_t evaluated = extents::curve_samples() - before;
    EXPECT_LT(evaluated * 4, points) << evaluated << " of " << points << " points evaluated";
}

TEST(EntityBounds, PrimitiveKinds) {
    const Drawing d = Drawing::bare();
    zendral_geom::Spline spline;
    spline.degree = 1;
    spline.control = {{0, 0}, {4, 2}};
    spline.knots = {0, 0, 1, 1};
    Solid solid;
    solid.corners = {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 3, 0}, Vec3{2, 3, 0}};
    struct Case {
        const char* what;
        EntityKind kind;
        Bounds2 expected;
    };
    const Case cases[] = {
        {"line", EntityKind{line({3, 4}, {-1, 2})}, box({-1, 2}, {3, 4})},
        {"point", EntityKind{Point{{7, 8, 9}}}, box({7, 8}, {7, 8})},
        {"circle", EntityKind{Circle{{1, 1, 0}, 2}}, box({-1, -1}, {3, 3})},
        {"quarter arc", EntityKind{Arc{{0, 0, 0}, 2, 0, kPi / 2}}, box({0, 0}, {2, 2})},
        {"ellipse", EntityKind{Ellipse{{0, 0, 0}, {3, 0, 0}, 0.5, 0, 0}},
         box({-3, -1.5}, {3, 1.5})},
        {"spline", EntityKind{spline}, box({0, 0}, {4, 2})},
        {"3D polyline ignores z",
         EntityKind{Polyline3d{{{0, 0, 5}, {2, -1, -5}, {1, 3, 0}}, false}}, box({0, -1}, {2, 3})},
        {"solid", EntityKind{solid}, box({0, 0}, {2, 3})},
        {"wipeout", EntityKind{Wipeout{{{1, 1}, {4, 1}, {4, 5}}}}, box({1, 1}, {4, 5})},
    };
    for (const Case& c : cases)
        expect_box(bounds(d, c.kind), c.expected.min, c.expected.max, c.what);

    EXPECT_TRUE(bounds(d, EntityKind{Point{{kNaN, 0, 0}}}).is_empty());
    EXPECT_TRUE(bounds(d, EntityKind{Unknown{}}).is_empty());
    EXPECT_TRUE(bounds(d, EntityKind{Ray{RayLine{{0, 0, 0}, {1, 1, 0}}}}).is_empty());
    // Broken geometry stays visible to the check after a command: an infinite
    // end gives a valid box with an infinite corner.
    const Bounds2 broken = bounds(d, EntityKind{line({0, 0}, {kInf, 1})});
    EXPECT_TRUE(broken.is_valid());
    EXPECT_EQ(broken.max.x, kInf);
    EXPECT_TRUE(bounds(d, EntityKind{line({0, 0}, {kNaN, 1})}).is_empty());
}

LwPolyline straight(double const_width, double w0, double w1) {
    LwPolyline pl;
    pl.vertices = {PolyVertex{{0, 0}, 0, w0, w1}, PolyVertex{{10, 0}, 0, 0, 0}};
    pl.const_width = const_width;
    return pl;
}

TEST(EntityBounds, LightweightPolylineWidths) {
    const Drawing d = Drawing::bare();
    struct Case {
        const char* what;
        LwPolyline pl;
        Bounds2 expected;
    };
    const Case cases[] = {
        {"constant width", straight(2, 0, 0), box({0, -1}, {10, 1})},
        {"constant width wins over vertex widths", straight(2, 8, 8), box({0, -1}, {10, 1})},
        {"no width: the centre line", straight(0, 0, 0), box({0, 0}, {10, 0})},
        {"tapering from nothing", straight(0, 0, 2), box({0, -1}, {10, 1})},
        {"infinite constant width counts as none", straight(kInf, 0, 0), box({0, 0}, {10, 0})},
        {"NaN constant width falls to the vertex widths", straight(kNaN, 4, 4),
         box({0, -2}, {10, 2})},
        {"non-finite and negative vertex widths count as none", straight(0, -4, kInf),
         box({0, 0}, {10, 0})},
    };
    for (const Case& c : cases)
        expect_box(bounds(d, EntityKind{c.pl}), c.expected.min, c.expected.max, c.what);

    // A closed square: the closing piece is widened too.
    LwPolyline square;
    square.vertices = {PolyVertex::make({0, 0}), PolyVertex::make({4, 0}), PolyVertex::make({4, 4}),
                       PolyVertex::make({0, 4})};
    square.closed = true;
    square.const_width = 1;
    expect_box(bounds(d, EntityKind{square}), {-0.5, -0.5}, {4.5, 4.5});
}

// The exact outline of a wide arc about (1, 0) of radius 1 over the lower
// half, sampled densely: the half width runs linearly from h_pi at angle π to
// h_2pi at angle 2π.
Bounds2 wide_lower_half(double h_pi, double h_2pi) {
    Bounds2 b;
    const int n = 200000;
    for (int i = 0; i <= n; ++i) {
        const double s = static_cast<double>(i) / n;
        const double a = kPi + kPi * s;
        const double h = h_pi + (h_2pi - h_pi) * s;
        const Vec2 u{std::cos(a), std::sin(a)};
        b.add(Vec2{1, 0} + u * (1 + h));
        b.add(Vec2{1, 0} + u * (1 - h));
    }
    return b;
}

// The box holds the exact outline and exceeds it by at most the tessellation
// tolerance.
void expect_covers_tightly(const Bounds2& got, const Bounds2& exact, double t,
                           const std::string& what) {
    EXPECT_LE(got.min.x, exact.min.x) << what;
    EXPECT_LE(got.min.y, exact.min.y) << what;
    EXPECT_GE(got.max.x, exact.max.x) << what;
    EXPECT_GE(got.max.y, exact.max.y) << what;
    EXPECT_NEAR(got.min.x, exact.min.x, t + 1e-9) << what;
    EXPECT_NEAR(got.min.y, exact.min.y, t + 1e-9) << what;
    EXPECT_NEAR(got.max.x, exact.max.x, t + 1e-9) << what;
    EXPECT_NEAR(got.max.y, exact.max.y, t + 1e-9) << what;
}

TEST(EntityBounds, WidePolylineArcs) {
    const Drawing d = Drawing::bare();
    // A half circle from (0, 0) to (2, 0) about (1, 0), bending below the chord
    // (counter-clockwise from the start), 0.2 wide.
    LwPolyline half;
    half.vertices = {PolyVertex{{0, 0}, 1.0, 0, 0}, PolyVertex::make({2, 0})};
    half.const_width = 0.2;
    expect_covers_tightly(bounds(d, EntityKind{half}), wide_lower_half(0.1, 0.1), 1.1e-4,
                          "constant width");

    // The same arc run backwards (negative bulge from (2, 0) to (0, 0)),
    // tapering from nothing at (2, 0) to 0.4 at (0, 0): the width at each end
    // belongs to that end. The taper bulges the outer edge a little past
    // x = 2 near the narrow end, and below y = −1.1 past the bottom.
    LwPolyline taper;
    taper.vertices = {PolyVertex{{2, 0}, -1.0, 0, 0.4}, PolyVertex::make({0, 0})};
    expect_covers_tightly(bounds(d, EntityKind{taper}), wide_lower_half(0.2, 0.0), 1.2e-4, "taper");
}

TEST(EntityBounds, TextKinds) {
    const Drawing d = Drawing::bare();
    expect_box(bounds(d, EntityKind{text("ABCD", {0, 0})}), {0, 0}, {3.6, 1});
    // Characters are code points, not bytes.
    expect_box(bounds(d, EntityKind{text("\xc3\xa9t\xc3\xa9", {0, 0})}), {0, 0}, {2.7, 1});
    EXPECT_TRUE(bounds(d, EntityKind{text("  \\~ \\~", {0, 0})}).is_empty());
    EXPECT_TRUE(bounds(d, EntityKind{text("", {0, 0})}).is_empty());
    expect_box(bounds(d, EntityKind{text("\\P", {0, 0})}), {0, 0}, {1.8, 1});

    MText m;
    m.height = 1;
    m.contents = "AB\\PCDE";
    expect_box(bounds(d, EntityKind{m}), {0, -3.32}, {2.4, 0});
    m.contents = "\\~ ";
    EXPECT_TRUE(bounds(d, EntityKind{m}).is_empty());

    // An attribute definition shows its tag, one character wide when empty.
    Attrib def;
    def.text = text("a long default value", {0, 0});
    def.tag = "";
    expect_box(bounds(d, EntityKind{def}), {0, 0}, {0.9, 1});
    def.tag = "TAG";
    expect_box(bounds(d, EntityKind{def}), {0, 0}, {2.7, 1});
}

TEST(EntityBounds, RasterImageCorners) {
    const Drawing d = Drawing::bare();
    Image im;
    im.insert = {1, 1, 0};
    im.u = {0.5, 0.5, 0};
    im.v = {-0.5, 0.5, 0};
    im.size = {4, 2};
    im.clipping = true;
    im.clip = {{0, 0}, {1, 1}};
    expect_box(bounds(d, EntityKind{im}), {0, 1}, {3, 4});
}

TEST(EntityBounds, TableWithoutAndWithBreaks) {
    const Drawing d = Drawing::bare();
    Table t;
    t.colWidths = {1, 2};
    t.rowHeights = {0.5};
    expect_box(bounds(d, EntityKind{t}), {0, -0.5}, {3, 0});

    Table neg = t;
    neg.insert = {10, 10, 0};
    neg.colWidths = {-4};
    expect_box(bounds(d, EntityKind{neg}), {6, 9.5}, {10, 10});
    Table nan = t;
    nan.colWidths = {kNaN};
    expect_box(bounds(d, EntityKind{nan}), {0, -0.5}, {0, 0});

    Table broken;
    broken.colWidths = {2};
    broken.rowHeights = {1, 1, 1, 1};
    broken.breaks = TableBreak{};
    broken.breaks->enabled = true;
    broken.breaks->height = 2;
    const Bounds2 parts = broken.bounds();
    ASSERT_TRUE(parts.is_valid());
    EXPECT_NE(parts, box({0, -4}, {2, 0})); // the parts lie side by side
    EXPECT_EQ(bounds(d, EntityKind{broken}), parts);

    // Breaks without a usable height, or switched off, leave the table whole.
    broken.breaks->height = kNaN;
    broken.breaks->heights = {0, -1};
    expect_box(bounds(d, EntityKind{broken}), {0, -4}, {2, 0});
    broken.breaks->heights = {0, 2};
    EXPECT_EQ(bounds(d, EntityKind{broken}), broken.bounds());
    broken.breaks->enabled = false;
    expect_box(bounds(d, EntityKind{broken}), {0, -4}, {2, 0});
}

TEST(EntityBounds, FeatureControlFrameFollowsItsDirection) {
    const Drawing d = Drawing::bare();
    Tolerance tol;
    tol.insert = {3, 4, 0};
    tol.text = "{\\Fgdt;j}%%v0.5%%vA";
    const auto [h, gap] = tol.text_size(d);
    const auto layout = [&](double angle) {
        return gdt::layout_frame(tol.text, extents::frame_text_width, 3, 4, angle, h, gap).bounds;
    };
    struct Case {
        const char* what;
        Vec3 dir;
        double angle;
    };
    const Case cases[] = {
        {"along x", {1, 0, 0}, 0},
        {"no direction", {0, 0, 0}, 0},
        {"non-finite direction", {kNaN, 1, 0}, 0},
        {"along y", {0, 2, 0}, kPi / 2},
        {"down", {0, -1, 0}, 3 * kPi / 2},
    };
    for (const Case& c : cases) {
        tol.dir = c.dir;
        const Bounds2 want = layout(c.angle);
        ASSERT_TRUE(want.is_valid()) << c.what;
        expect_box(bounds(d, EntityKind{tol}), want.min, want.max, c.what);
    }
}

Dimension linear(Vec2 p13, Vec2 p14, Vec2 defpt, const std::string& style) {
    Dimension dim;
    dim.kind.v = DimKind::Linear{0.0};
    dim.p13 = {p13.x, p13.y, 0};
    dim.p14 = {p14.x, p14.y, 0};
    dim.defpt = {defpt.x, defpt.y, 0};
    dim.textMid = {5, 40, 0};
    dim.p15 = {100, 100, 0};
    dim.style = style;
    return dim;
}

TEST(EntityBounds, DimensionPointsWithRoomForText) {
    Drawing d = Drawing::bare();
    const Dimension plain = linear({0, 0}, {10, 0}, {0, 0}, "NoSuchStyle");
    expect_box(bounds(d, EntityKind{plain}), {-0.45, -0.45}, {10.45, 0.45});

    // The style's text height times its scale; an override changes the scale.
    Dimension styled = plain;
    styled.style = "standard";
    styled.overrides.get() = nlohmann::json{{"DIMSCALE", 2}};
    expect_box(bounds(d, EntityKind{styled}), {-0.9, -0.9}, {10.9, 0.9}, "override");
    // A style scale of 0 falls back to the header's DIMSCALE.
    styled.overrides.get() = nlohmann::json{{"scale", 0}};
    d.header.set("DIMSCALE", HVal::Real{4});
    expect_box(bounds(d, EntityKind{styled}), {-1.8, -1.8}, {11.8, 1.8}, "DIMSCALE");
    // Without a style the header's DIMSCALE scales the default height.
    expect_box(bounds(d, EntityKind{plain}), {-1.8, -1.8}, {11.8, 1.8}, "no style");

    d.header.remove("DIMSCALE");
    Dimension placed = plain;
    placed.userTextPos = true;
    expect_box(bounds(d, EntityKind{placed}), {-0.45, -0.45}, {10.45, 40.45}, "user text");

    Dimension radius = plain;
    radius.kind.v = DimKind::Radius{};
    radius.p15 = {3, 4, 0};
    expect_box(bounds(d, EntityKind{radius}), {-0.45, -0.45}, {3.45, 4.45}, "radius");
    Dimension ordinate = plain;
    ordinate.kind.v = DimKind::Ordinate{};
    ordinate.defpt = {-50, -50, 0};
    expect_box(bounds(d, EntityKind{ordinate}), {-0.45, -0.45}, {10.45, 0.45}, "ordinate");
    Dimension angular = plain;
    angular.kind.v = DimKind::Angular{};
    angular.p16 = {-7, 0, 0};
    expect_box(bounds(d, EntityKind{angular}), {-7.45, -0.45}, {100.45, 100.45}, "angular");
}

TEST(EntityBounds, DimensionBlockIsInDrawingCoordinates) {
    Drawing d = Drawing::bare();
    d.layers.push_back(Layer::make("Off"));
    d.layers.back().on = false;
    Attrib def;
    def.tag = "TAG";
    def.text = text("", {-500, -500});
    put_block(d, "*D1",
              {entity(EntityKind{line({20, 20}, {30, 30})}),
               entity(EntityKind{line({-90, 0}, {0, 0})}, on_layer("Off")),
               entity(EntityKind{def})});
    Dimension dim = linear({0, 0}, {10, 0}, {0, 0}, "None");
    dim.block = "*d1";
    expect_box(bounds(d, EntityKind{dim}), {-0.45, -0.45}, {30, 30});

    // Inside a block at the nesting limit the dimension's block is not entered.
    expect_box(extents::entity_bounds(d, entity(EntityKind{dim}), extents::kMaxDepth),
               {-0.45, -0.45}, {10.45, 0.45});
}

TEST(EntityBounds, BlockReferencePlacement) {
    Drawing d = Drawing::bare();
    put_block(d, "Box", {entity(EntityKind{line({0, 0}, {2, 1})})}, {1, 0, 0});
    Insert ins = ref("box", {10, 10}, kPi / 2);
    ins.scale = {2, 3, 100};
    // Local (−1, 0)–(1, 1) scaled to (−2, 0)–(2, 3), turned a quarter:
    // (−3, −2)–(0, 2), then moved to (10, 10).
    expect_box(bounds(d, EntityKind{ins}), {7, 8}, {10, 12});
}

TEST(EntityBounds, BlockContentFilter) {
    Drawing d = Drawing::bare();
    d.layers[0].frozen = true; // layer "0"
    d.layers.push_back(Layer::make("Frozen"));
    d.layers.back().frozen = true;
    Common invisible;
    invisible.visible = false;
    Attrib def;
    def.tag = "NUMBER";
    def.text = text("", {50, 50});
    put_block(d, "B",
              {entity(EntityKind{line({0, 0}, {1, 1})}), // layer "0" counts
               entity(EntityKind{line({0, 0}, {-9, 0})}, on_layer("frozen")),
               entity(EntityKind{line({0, 0}, {9, 0})}, invisible),
               entity(EntityKind{def}), // attribute definitions never count
               entity(EntityKind{line({0, 0}, {0, -3})}, on_layer("Elsewhere"))});
    // Hidden objects are a matter of the drawing's own entities only.
    d.hidden.insert(Handle{1004});
    expect_box(bounds(d, EntityKind{ref("B", {0, 0})}), {0, -3}, {1, 1});
}

TEST(EntityBounds, BlockReferenceAttributes) {
    Drawing d = Drawing::bare();
    Insert ins = ref("Missing", {0, 0});
    Attrib shown;
    shown.text = text("AB", {10, 0});
    Attrib invisible;
    invisible.text = text("XXXXXXXXXX", {-100, -100});
    invisible.invisible = true;
    ins.attribs = {shown, invisible};
    // A missing block leaves the attributes.
    expect_box(bounds(d, EntityKind{ins}), {10, 0}, {11.8, 1});

    // A multiline attribute is boxed as its multiline text; no blank test.
    Attrib multi;
    multi.text = text(" ", {0, 0});
    multi.multiline = MultilineAttrib{};
    multi.multiline->mtext.insert = {0, 20, 0};
    multi.multiline->mtext.height = 1;
    multi.multiline->mtext.contents = "A\\PB";
    multi.multiline->readAs = "A\nB";
    ins.attribs = {multi};
    // The value " " no longer reads as the stored text: one piece of 1 character.
    expect_box(bounds(d, EntityKind{ins}), {0, 20 - 1.66}, {0.8, 20});
    multi.text.value = "A\nB";
    ins.attribs = {multi};
    expect_box(bounds(d, EntityKind{ins}), {0, 20 - 3.32}, {0.8, 20});

    // Beyond the nesting limit even the attributes add nothing.
    ins.attribs = {shown};
    EXPECT_TRUE(extents::entity_bounds(d, entity(EntityKind{ins}), extents::kMaxDepth).is_empty());
}

// A block holding references to itself (any fan-out) shows its own content
// once: the references inside repeat the block they stand in and are cut.
// Blocks that enter each other are cut where the first comes back.
TEST(EntityBounds, ACycleOfBlocksIsCutAtItsFirstRepetition) {
    Drawing d = Drawing::bare();
    put_block(d, "Loop",
              {entity(EntityKind{line({0, 0}, {1, 0})}), entity(EntityKind{ref("Loop", {1, 0})}),
               entity(EntityKind{ref("LOOP", {1, 0})})});
    expect_box(bounds(d, EntityKind{ref("Loop", {0, 0})}), {0, 0}, {1, 0});

    // A shows a unit line and B 10 along; B a line of 2 and A 100 along.
    put_block(d, "A", {entity(EntityKind{line({0, 0}, {1, 0})}), entity(EntityKind{ref("B", {10, 0})})});
    put_block(d, "B", {entity(EntityKind{line({0, 0}, {2, 0})}), entity(EntityKind{ref("A", {100, 0})})});
    expect_box(bounds(d, EntityKind{ref("A", {0, 0})}), {0, 0}, {12, 0});
    expect_box(bounds(d, EntityKind{ref("B", {0, 0})}), {0, 0}, {101, 0});
    // What B shows depends on where the walk comes from: entered from A it
    // stops at A, entered from X (outside the cycle) it shows A once.
    put_block(d, "X", {entity(EntityKind{ref("B", {0, 0})}), entity(EntityKind{ref("A", {1000, 0})})});
    extents::BlockBoxCache cache;
    expect_box(extents::bounds_in(d, entity(EntityKind{ref("X", {0, 0})}), 0, cache), {0, 0},
               {1012, 0});
    expect_box(extents::bounds_in(d, entity(EntityKind{ref("A", {0, 0})}), 0, cache), {0, 0},
               {12, 0});
    expect_box(extents::bounds_in(d, entity(EntityKind{ref("B", {0, 0})}), 0, cache), {0, 0},
               {101, 0});
}

TEST(EntityBounds, ArrayOfReferences) {
    Drawing d = Drawing::bare();
    put_block(d, "Unit", {entity(EntityKind{line({0, 0}, {1, 1})})});

    Insert row = ref("Unit", {0, 0}, kPi / 2);
    row.cols = 3;
    row.rows = 1;
    row.colSpacing = 10;
    // The first cell (−1, 0)–(0, 1) and the last one 20 further up.
    expect_box(bounds(d, EntityKind{row}), {-1, 0}, {0, 21});

    // A single cell ignores the spacings.
    Insert single = row;
    single.cols = 0;
    single.rowSpacing = 100;
    expect_box(bounds(d, EntityKind{single}), {-1, 0}, {0, 1});
}

TEST(EntityBounds, RotatedArrayCoversEveryCell) {
    Drawing d = Drawing::bare();
    put_block(d, "Unit", {entity(EntityKind{line({0, 0}, {1, 1})})});
    Insert grid = ref("Unit", {5, 5}, kPi / 4);
    grid.cols = 3;
    grid.rows = 3;
    grid.colSpacing = 10;
    grid.rowSpacing = 4;

    // Every cell placed one by one.
    Bounds2 want;
    const Mat3 rot = Mat3::rotate(grid.rotation);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            const Vec2 off = rot.apply_vec({10.0 * c, 4.0 * r});
            Insert cell = grid;
            cell.cols = cell.rows = 1;
            cell.insert = {5 + off.x, 5 + off.y, 0};
            want.merge(bounds(d, EntityKind{cell}));
        }
    }
    expect_box(bounds(d, EntityKind{grid}), want.min, want.max);

    // The cells at (last column, first row) and (first column, last row) reach
    // well beyond the first and the last cell: at 45° they set the x extremes.
    Insert first = grid, last = grid;
    first.cols = first.rows = last.cols = last.rows = 1;
    const Vec2 end = rot.apply_vec({20, 8});
    last.insert = {5 + end.x, 5 + end.y, 0};
    Bounds2 ends = bounds(d, EntityKind{first});
    ends.merge(bounds(d, EntityKind{last}));
    EXPECT_LT(want.min.x, ends.min.x - 5);
    EXPECT_GT(want.max.x, ends.max.x + 5);
}

TEST(EntityBounds, MultileaderLeadersTextAndBlock) {
    Drawing d = Drawing::bare();
    put_block(d, "Tag", {entity(EntityKind{Circle{{0, 0, 0}, 1}})});
    MLeader ml;
    ml.leaders = {{{-5, -5, 7}, {-1, 0, 0}}};
    ml.landing = {0, 0, 0};
    expect_box(bounds(d, EntityKind{ml}), {-5, -5}, {0, 0});

    ml.text = MText{};
    ml.text->insert = {2, 8, 0};
    ml.text->height = 1;
    ml.text->contents = " ";
    // Blank text adds its insertion point only.
    expect_box(bounds(d, EntityKind{ml}), {-5, -5}, {2, 8});
    ml.text->contents = "AB";
    expect_box(bounds(d, EntityKind{ml}), {-5, -5}, {3.6, 8});

    ml.block = ref("Tag", {10, 0});
    expect_box(bounds(d, EntityKind{ml}), {-5, -5}, {11, 8});
    // The block content is measured at the multileader's own depth, so it
    // still shows one level below the nesting limit.
    expect_box(extents::entity_bounds(d, entity(EntityKind{ml}), extents::kMaxDepth - 1), {-5, -5},
               {11, 8});
    expect_box(extents::entity_bounds(d, entity(EntityKind{ml}), extents::kMaxDepth), {-5, -5},
               {3.6, 8});
}

TEST(BlockBoxCache, OneEntryPerBlockAndDepth) {
    Drawing d = Drawing::bare();
    put_block(d, "Inner", {entity(EntityKind{line({0, 0}, {1, 1})})});
    put_block(d, "Outer",
              {entity(EntityKind{ref("inner", {0, 0})}), entity(EntityKind{ref("INNER", {5, 0})})});
    extents::BlockBoxCache cache;
    const Bounds2 b = extents::bounds_in(d, entity(EntityKind{ref("outer", {0, 0})}), 0, cache);
    expect_box(b, {0, 0}, {6, 1});
    // Keyed by the block record's own name: spellings share one entry.
    ASSERT_EQ(cache.boxes.size(), 2u);
    expect_box(cache.boxes.at(extents::BlockBoxKey{"Outer", 0, {}}), {0, 0}, {6, 1});
    expect_box(cache.boxes.at(extents::BlockBoxKey{"Inner", 1, {}}), {0, 0}, {1, 1});

    // A filled entry is used as it stands, not measured again.
    cache.boxes.at(extents::BlockBoxKey{"Outer", 0, {}}) = box({0, 0}, {100, 100});
    expect_box(extents::bounds_in(d, entity(EntityKind{ref("Outer", {1, 1})}), 0, cache), {1, 1},
               {101, 101});
    // A fresh measurement starts with its own cache.
    expect_box(extents::entity_bounds(d, entity(EntityKind{ref("Outer", {1, 1})}), 0), {1, 1},
               {7, 2});
}

// Every block's content is measured once per depth however many references
// reach it: ten references per block over nine levels (a billion leaves), a
// chain of 20,000 blocks each referring to the next (only sixteen levels are
// entered), and a dimension block holding two dimensions that show the same
// block again (every path through them would be 2^16 walks).
TEST(BlockBoxCache, WalksShareOneMeasurementPerBlockAndDepth) {
    Drawing fan = Drawing::bare();
    put_block(fan, "F0", {entity(EntityKind{line({0, 0}, {1, 1})})});
    for (int k = 1; k <= 9; ++k) {
        std::vector<Entity> refs;
        for (int i = 0; i < 10; ++i)
            refs.push_back(entity(EntityKind{ref("F" + std::to_string(k - 1), {double(i), 0})}));
        put_block(fan, "F" + std::to_string(k), std::move(refs));
    }
    extents::BlockBoxCache cache;
    expect_box(extents::bounds_in(fan, entity(EntityKind{ref("F9", {0, 0})}), 0, cache), {0, 0},
               {82, 1});
    EXPECT_EQ(cache.boxes.size(), 10u);

    Drawing chain = Drawing::bare();
    constexpr int kBlocks = 20'000;
    for (int i = 0; i < kBlocks; ++i)
        put_block(chain, "C" + std::to_string(i),
                  {entity(EntityKind{line({0, 0}, {1, 0})}),
                   entity(EntityKind{ref("C" + std::to_string(i + 1), {1, 0})})});
    cache = {};
    expect_box(extents::bounds_in(chain, entity(EntityKind{ref("C0", {0, 0})}), 0, cache), {0, 0},
               {16, 0});
    EXPECT_EQ(cache.boxes.size(), std::size_t{extents::kMaxDepth});

    Drawing dims = Drawing::bare();
    Dimension inner = linear({0, 0}, {10, 0}, {0, 0}, "None");
    inner.block = "*D";
    put_block(dims, "*D",
              {entity(EntityKind{line({0, 0}, {3, 4})}), entity(EntityKind{inner}),
               entity(EntityKind{inner})});
    cache = {};
    expect_box(extents::bounds_in(dims, entity(EntityKind{inner}), 0, cache), {-0.45, -0.45},
               {10.45, 4});
    // The dimensions inside show the block they stand in: cut there.
    EXPECT_EQ(cache.boxes.size(), 1u);
}

// A copy of block `name` called `copy` whose entities are the same storage,
// as every reference of one file holds the file's contents.
void share_block(Drawing& d, const std::string& name, const std::string& copy) {
    Block b = **d.block(name);
    b.name = copy;
    d.blocks[copy] = std::make_shared<Block>(std::move(b));
}

// The drawing with the entities of every block in a storage of its own.
Drawing unshared(const Drawing& d) {
    Drawing out = d;
    for (auto& [name, block] : out.blocks) {
        Block b = *block;
        EntityStore own;
        for (const EntityPtr& e : block->entities.iter()) own.push(*e);
        b.entities = std::move(own);
        block = std::make_shared<Block>(std::move(b));
    }
    return out;
}

void expect_same_box(const Bounds2& got, const Bounds2& want, const std::string& what) {
    EXPECT_EQ(got.min.x, want.min.x) << what;
    EXPECT_EQ(got.min.y, want.min.y) << what;
    EXPECT_EQ(got.max.x, want.max.x) << what;
    EXPECT_EQ(got.max.y, want.max.y) << what;
}

// A hundred blocks holding one content of fifty lines (B places C0 … C99 3
// apart): the content is measured once, its box and whether it reaches far
// kept in one entry each, and the box of the space is the one of measuring
// every copy on its own.
TEST(BlockBoxCache, BlocksHoldingOneContentMeasureItOnce) {
    Drawing d = Drawing::bare();
    std::vector<Entity> lines;
    for (int i = 0; i < 50; ++i) lines.push_back(entity(EntityKind{line({0, double(i)}, {1, double(i)})}));
    put_block(d, "C0", std::move(lines));
    std::vector<Entity> refs;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "C" + std::to_string(i);
        if (i > 0) share_block(d, "C0", name);
        refs.push_back(entity(EntityKind{ref(name, {3.0 * i, 0})}));
    }
    put_block(d, "B", std::move(refs));

    extents::BlockBoxCache cache;
    expect_box(extents::bounds_in(d, entity(EntityKind{ref("B", {0, 0})}), 0, cache), {0, 0},
               {298, 49});
    EXPECT_EQ(cache.boxes.size(), 2u);
    EXPECT_FALSE(extents::block_reaches_far(d, **d.block("B"), 0, {}, cache));
    EXPECT_EQ(cache.far.size(), 2u);
    // Entered at another depth, the copies share the entry of that depth.
    for (int i = 99; i >= 0; --i)
        (void)extents::bounds_in(d, entity(EntityKind{ref("C" + std::to_string(i), {0, 0})}), 0, cache);
    EXPECT_EQ(cache.boxes.size(), 3u);

    add(d, EntityKind{ref("B", {0, 0})});
    add(d, EntityKind{ref("C57", {0, 100})});
    expect_box(d.extents(Space::model()), {0, 0}, {298, 149});
    expect_same_box(d.extents(Space::model()), unshared(d).extents(Space::model()), "shared");
}

// Blocks holding one content where a cycle runs through one of them and not
// the other: each shows what a copy of its own would, met in either order.
// X stands at 0 and Y at 2000. In the first drawing the content refers to
// Y, so Y enters itself (cut at once: a unit line) while X shows Y once; in
// the second it refers to N, which refers to X, so X lies on a cycle (cut
// where X comes back) and Y does not (it shows X, which shows N once more).
TEST(BlockBoxCache, SharedContentOnACycleShowsItsOwn) {
    struct Case {
        const char* what;
        std::vector<Entity> content;
        std::vector<Entity> n;
        Bounds2 want;
    };
    const Case cases[] = {
        {"the content enters Y",
         {entity(EntityKind{line({0, 0}, {1, 0})}), entity(EntityKind{ref("Y", {10, 0})})},
         {},
         box({0, 0}, {2001, 0})},
        {"the content enters N, which enters X",
         {entity(EntityKind{line({0, 0}, {1, 0})}), entity(EntityKind{ref("N", {10, 0})})},
         {entity(EntityKind{line({0, 0}, {2, 0})}), entity(EntityKind{ref("X", {100, 0})})},
         box({0, 0}, {2111, 0})},
    };
    for (const Case& c : cases) {
        for (const bool x_first : {true, false}) {
            const std::string what = std::string(c.what) + (x_first ? ", X first" : ", Y first");
            Drawing d = Drawing::bare();
            put_block(d, "X", c.content);
            share_block(d, "X", "Y");
            if (!c.n.empty()) put_block(d, "N", c.n);
            if (x_first) add(d, EntityKind{ref("X", {0, 0})});
            add(d, EntityKind{ref("Y", {2000, 0})});
            if (!x_first) add(d, EntityKind{ref("X", {0, 0})});
            const Bounds2 got = d.extents(Space::model());
            expect_box(got, c.want.min, c.want.max, what);
            expect_same_box(got, unshared(d).extents(Space::model()), what);
        }
    }
}

// The leaf points of a reference expanded instance by instance: every cell of
// every array, every nested reference, each line and polyline vertex carried
// through the placements that lead to it.
void expand(const Drawing& d, const Insert& ins, const Mat3& outer, Bounds2& out) {
    const auto* found = d.block(ins.block);
    ASSERT_NE(found, nullptr);
    const Block& block = **found;
    const Mat3 place = ins.transform(block.base.xy());
    const Mat3 turn = Mat3::rotate(ins.rotation);
    for (std::uint32_t r = 0; r < std::max(ins.rows, 1u); ++r) {
        for (std::uint32_t c = 0; c < std::max(ins.cols, 1u); ++c) {
            const Vec2 off = turn.apply_vec({c * ins.colSpacing, r * ins.rowSpacing});
            const Mat3 m = outer.then_before(Mat3::translate(off).then_before(place));
            for (const EntityPtr& e : block.entities.iter()) {
                if (const auto* l = e->kind.get<Line>()) {
                    out.add(m.apply(l->a.xy()));
                    out.add(m.apply(l->b.xy()));
                } else if (const auto* pl = e->kind.get<LwPolyline>()) {
                    for (const PolyVertex& v : pl->vertices) out.add(m.apply(v.p));
                } else if (const auto* nested = e->kind.get<Insert>()) {
                    expand(d, *nested, m, out);
                }
            }
        }
    }
}

// Blocks of straight pieces: "Leaf" a triangle and a line, "Mid" Leaf scaled,
// mirrored, turned a quarter and as an array, "Top" Mid mirrored and as an
// array of its own.
Drawing nested_fixture() {
    Drawing d = Drawing::bare();
    LwPolyline tri;
    tri.vertices = {PolyVertex{{0, 0}}, PolyVertex{{3, 0}}, PolyVertex{{1, 2}}};
    tri.closed = true;
    put_block(d, "Leaf", {entity(EntityKind{tri}), entity(EntityKind{line({-1, 1}, {2, 5})})},
              {1, 1, 0});
    Insert scaled = ref("Leaf", {10, 0});
    scaled.scale = {2, 0.5, 1};
    Insert mirrored = ref("Leaf", {0, 10});
    mirrored.scale = {-1, 3, 1};
    Insert grid = ref("Leaf", {-20, -5}, kPi / 2);
    grid.cols = 3;
    grid.rows = 2;
    grid.colSpacing = 6;
    grid.rowSpacing = -4;
    put_block(d, "Mid",
              {entity(EntityKind{scaled}), entity(EntityKind{mirrored}),
               entity(EntityKind{ref("Leaf", {4, 4}, kPi)}), entity(EntityKind{grid})},
              {2, -1, 0});
    Insert flipped = ref("Mid", {50, 50}, -kPi / 2);
    flipped.scale = {1, -2, 1};
    Insert row = ref("Mid", {0, -60}, kPi);
    row.cols = 4;
    row.colSpacing = 35;
    put_block(d, "Top", {entity(EntityKind{flipped}), entity(EntityKind{row})});
    return d;
}

// Measured through the blocks' boxes, references whose placements move,
// scale, mirror or turn by quarter turns (arrays of them too) have exactly
// the box of their expanded content.
TEST(BlockBounds, PlacedBoxesEqualTheExpandedContent) {
    const Drawing d = nested_fixture();
    struct Case {
        const char* what;
        Insert ins;
    };
    Insert stretched = ref("Top", {-7, 3}, kPi / 2);
    stretched.scale = {-0.5, 4, 1};
    Insert arrays = ref("Mid", {100, 0}, 3 * kPi / 2);
    arrays.cols = 2;
    arrays.rows = 3;
    arrays.colSpacing = 40;
    arrays.rowSpacing = 25;
    const Case cases[] = {
        {"plain", ref("Top", {0, 0})},
        {"moved and turned a half", ref("Top", {1e3, -2e3}, kPi)},
        {"mirrored, stretched, turned a quarter", stretched},
        {"array of arrays", arrays},
    };
    for (const Case& c : cases) {
        Bounds2 want;
        expand(d, c.ins, Mat3::identity(), want);
        extents::BlockBoxCache cache;
        const Bounds2 got = extents::bounds_in(d, entity(EntityKind{c.ins}), 0, cache);
        expect_box(got, want.min, want.max, c.what, 1e-9 * (1 + std::abs(want.max.x)));
        // And the whole space the same way.
        Drawing space = d;
        add(space, EntityKind{c.ins});
        expect_box(space.extents(Space::model()), want.min, want.max, c.what,
                   1e-9 * (1 + std::abs(want.max.x)));
    }
}

// Other turns place the box of the block, not its content: the box of the
// turned box's corners. It bounds the content and is a little larger.
TEST(BlockBounds, OtherTurnsTakeTheBoxOfTheTurnedBox) {
    const Drawing d = nested_fixture();
    const Insert turned = ref("Top", {5, 5}, kPi / 6);
    Bounds2 expanded;
    expand(d, turned, Mat3::identity(), expanded);
    extents::BlockBoxCache cache;
    const Bounds2 got = extents::entity_bounds(d, entity(EntityKind{turned}), 0);
    const Block& top = **d.block("Top");
    const Bounds2 local = extents::block_bounds(d, top, 0, {}, cache);
    const Bounds2 placed = extents::placed_box(local, turned.transform(top.base.xy()));
    expect_box(got, placed.min, placed.max);
    EXPECT_LE(got.min.x, expanded.min.x);
    EXPECT_LE(got.min.y, expanded.min.y);
    EXPECT_GE(got.max.x, expanded.max.x);
    EXPECT_GE(got.max.y, expanded.max.y);
    EXPECT_GT(got.width() * got.height(), expanded.width() * expanded.height());

    // The box of a box carried through a placement.
    expect_box(extents::placed_box(box({0, 0}, {2, 1}), Mat3::rotate(kPi / 2)), {-1, 0}, {0, 2});
    expect_box(extents::placed_box(box({0, 0}, {2, 2}), Mat3::rotate(kPi / 4)),
               {-std::sqrt(2.0), 0}, {std::sqrt(2.0), 2 * std::sqrt(2.0)});
    EXPECT_TRUE(extents::placed_box(Bounds2{}, Mat3::identity()).is_empty());
}

// A reference's box over its cells, without its attributes; nothing for a
// missing block or past the nesting limit.
TEST(BlockBounds, ReferenceBoundsLeaveAttributesOut) {
    const Drawing d = nested_fixture();
    Insert row = ref("Leaf", {0, 0});
    row.cols = 3;
    row.colSpacing = 10;
    Attrib far;
    far.text = text("FAR", {500, 500});
    row.attribs = {far};
    extents::BlockBoxCache cache;
    // Leaf spans (-1, 0)-(3, 5) around its base (1, 1): (-2, -1)-(2, 4).
    expect_box(extents::reference_bounds(d, row, 0, {}, cache), {-2, -1}, {22, 4});
    EXPECT_GT(extents::entity_bounds(d, entity(EntityKind{row}), 0).max.x, 500);
    EXPECT_TRUE(extents::reference_bounds(d, ref("Missing", {0, 0}), 0, {}, cache).is_empty());
    EXPECT_TRUE(extents::reference_bounds(d, row, extents::kMaxDepth, {}, cache).is_empty());
    // Nor for a reference standing in its own block.
    const zendral_model::BlockChain inside = zendral_model::BlockChain{}.with(**d.block("Leaf"));
    EXPECT_TRUE(extents::reference_bounds(d, row, 1, inside, cache).is_empty());
}

// Construction lines and rays have no box, so a block holding one anywhere
// in its nesting is known as reaching every box; what does not count in a
// block (a frozen layer, beyond the nesting limit) does not make it so.
TEST(BlockBounds, ContentWithRaysReachesFar) {
    Drawing d = Drawing::bare();
    d.layers.push_back(Layer::make("Frozen"));
    d.layers.back().frozen = true;
    put_block(d, "Ray", {entity(EntityKind{Ray{{{0, 0, 0}, {1, 0, 0}}}})});
    put_block(d, "FrozenRay",
              {entity(EntityKind{XLine{{{0, 0, 0}, {0, 1, 0}}}}, on_layer("Frozen")),
               entity(EntityKind{line({0, 0}, {1, 1})})});
    put_block(d, "Holder", {entity(EntityKind{line({0, 0}, {1, 1})}),
                            entity(EntityKind{ref("FrozenRay", {0, 0})}),
                            entity(EntityKind{ref("Ray", {5, 5})})});
    put_block(d, "Outer", {entity(EntityKind{ref("Holder", {0, 0})})});
    Dimension dim = linear({0, 0}, {10, 0}, {0, 0}, "None");
    dim.block = "Ray";
    put_block(d, "WithDimension", {entity(EntityKind{dim})});

    extents::BlockBoxCache cache;
    const auto far = [&](const char* name, std::uint32_t depth) {
        return extents::block_reaches_far(d, **d.block(name), depth, {}, cache);
    };
    EXPECT_TRUE(far("Ray", 0));
    EXPECT_FALSE(far("FrozenRay", 0));
    EXPECT_TRUE(far("Outer", 0));
    EXPECT_TRUE(far("WithDimension", 0));
    // Holder's ray sits one level below it: at the last level it is not drawn.
    EXPECT_TRUE(far("Holder", extents::kMaxDepth - 2));
    EXPECT_FALSE(far("Holder", extents::kMaxDepth - 1));
    EXPECT_FALSE(far("Ray", extents::kMaxDepth));
    // Once per block and depth.
    const std::size_t entries = cache.far.size();
    EXPECT_TRUE(far("Outer", 0));
    EXPECT_EQ(cache.far.size(), entries);
}

} // namespace
