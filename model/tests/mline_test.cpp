// Multiline styles (defaults, cleaning, lookups) and multiline geometry
// (offsets, miters, element lines with cuts, caps, joints, fill).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zendral_model/entity/mline.hpp"

#include "model_test_support.hpp"

namespace zendral_model {
namespace {

using zendral_geom::Arc;
using zendral_geom::Segment;

using zendral_model::test::kNaN;
using zendral_model::test::kInf;
constexpr double kPi = 3.141592653589793;
// Tolerance for computed coordinates, which stay near 10 in size here. Values that are merely
// stored or picked are compared exactly with EXPECT_EQ instead.
constexpr double kEps = 1e-12;

// A macro rather than a function, so that a failure is reported at the line of the check itself.
// The point is evaluated once into v_, and the do/while makes the whole a single statement that
// also works as the body of an unbraced loop.
#define EXPECT_VEC_NEAR(actual, ex, ey)                                                            \
    do {                                                                                           \
        const Vec2 v_ = (actual);                                                                  \
        EXPECT_NEAR(v_.x, (ex), kEps);                                                             \
        EXPECT_NEAR(v_.y, (ey), kEps);                                                             \
    } while (0)

// The colour is ByLayer, so two elements built here differ in offset and linetype alone. Several
// tests use the linetype as a tag to follow an element through sorting.
MLineElement element(double offset, std::string linetype = "ByLayer") {
    return MLineElement{offset, Color::ByLayer{}, std::move(linetype)};
}

std::vector<double> offsets_of(const MLineStyle& s) {
    std::vector<double> out;
    for (const MLineElement& e : s.elements) out.push_back(e.offset);
    return out;
}

MLine straight(MLineJust just = MLineJust::zero, double scale = 1.0, MLineStyle style = {}) {
    return MLine::make(style, {{0, 0}, {10, 0}}, false, just, scale);
}

// ---- Styles ----

TEST(MLineStyle, DefaultStyle) {
    const MLineStyle s = MLineStyle::default_style();
    EXPECT_EQ(s.name, "STANDARD");
    EXPECT_EQ(s.description, "");
    ASSERT_EQ(s.elements.size(), 2u);
    EXPECT_EQ(s.elements[0], element(0.5));
    EXPECT_EQ(s.elements[1], element(-0.5));
    for (const MLineCaps& c : {s.startCaps, s.endCaps}) {
        EXPECT_FALSE(c.line);
        EXPECT_FALSE(c.outerArc);
        EXPECT_FALSE(c.innerArcs);
        EXPECT_EQ(c.angle, 1.5707963267948966);
    }
    EXPECT_FALSE(s.joints);
    EXPECT_FALSE(s.fill.has_value());
}

TEST(MLineStyle, SanitizedElementOffsets) {
    struct Case {
        const char* name;
        std::vector<double> stored;
        std::vector<double> expected;
    };
    // Gives 0, -1, 2, -3 and so on up to 18, -19. Large positive offsets sit at the end, which
    // shows whether the limit of 16 is applied before or after sorting.
    std::vector<double> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(i % 2 ? -i : i);
    // The bound is exclusive: 1e12 and -1e12 are dropped, while 999999999999.0 stays. A style
    // never comes out empty, since a lone element at offset 0 replaces a list from which nothing
    // survives.
    const Case cases[] = {
        {"out of range and non-finite dropped",
         {1e12, -1e12, kNaN, kInf, -kInf, 999999999999.0},
         {999999999999.0}},
        {"sorted largest first", {0.5, -0.5, 1.0}, {1.0, 0.5, -0.5}},
        // The first 16 in stored order survive, whatever their offsets: 16, -17,
        // 18, -19 are dropped although 16 and 18 are the largest.
        {"limit before sorting",
         twenty,
         {14, 12, 10, 8, 6, 4, 2, 0, -1, -3, -5, -7, -9, -11, -13, -15}},
        {"none left gives one zero element", {kNaN, 2e12}, {0.0}},
        {"no elements gives one zero element", {}, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLineStyle s;
        // A default-built style already holds two elements, which would otherwise mix with those
        // of the case.
        s.elements.clear();
        for (double o : c.stored) s.elements.push_back(element(o, "DASHED"));
        const MLineStyle out = s.sanitized();
        EXPECT_EQ(offsets_of(out), c.expected);
    }
}

TEST(MLineStyle, SanitizedFallbackElementIsPlain) {
    MLineStyle s;
    // The dropped element has a colour and linetype of its own, so the check shows that the
    // replacement is a fresh ByLayer element and not the old one with its offset reset.
    s.elements = {MLineElement{kNaN, Color::Index{3}, "DASHED"}};
    const MLineStyle out = s.sanitized();
    ASSERT_EQ(out.elements.size(), 1u);
    EXPECT_EQ(out.elements[0], element(0.0));
}

TEST(MLineStyle, SanitizedSortIsStableAndPutsPositiveZeroFirst) {
    MLineStyle s;
    // The two 0.5 elements must keep their stored order, A then B. The two zeros compare equal as
    // doubles, so a plain stable sort would leave NEG ahead of POS; the expected order needs a
    // comparison that looks at the sign.
    s.elements = {element(-0.0, "NEG"), element(0.5, "A"), element(0.0, "POS"), element(0.5, "B")};
    const MLineStyle out = s.sanitized();
    ASSERT_EQ(out.elements.size(), 4u);
    EXPECT_EQ(out.elements[0].linetype, "A");
    EXPECT_EQ(out.elements[1].linetype, "B");
    EXPECT_EQ(out.elements[2].linetype, "POS");
    EXPECT_EQ(out.elements[3].linetype, "NEG");
    // -0.0 == 0.0 holds, so an equality check could not tell whether the sign survived.
    EXPECT_TRUE(std::signbit(out.elements[3].offset));
}

TEST(MLineStyle, SanitizedCapAngles) {
    const double deg = kPi / 180.0;
    struct Case {
        double in;
        double out;
    };
    // Angles are limited to 10 to 170 degrees: 5 degrees rises to 0.1745 radians and 180 falls to
    // 2.967. A non-finite angle, infinities included, becomes a right angle instead of the nearest
    // limit. An angle inside the range comes back bit for bit.
    const Case cases[] = {
        {5 * deg, 0.17453292519943295}, {180 * deg, 2.9670597283903604}, {kNaN, 1.5707963267948966},
        {-kInf, 1.5707963267948966},    {kInf, 1.5707963267948966},      {45 * deg, 45 * deg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        MLineStyle s;
        s.startCaps.angle = c.in;
        s.endCaps.angle = c.in;
        const MLineStyle out = s.sanitized();
        EXPECT_EQ(out.startCaps.angle, c.out);
        EXPECT_EQ(out.endCaps.angle, c.out);
    }
}

TEST(MLineStyle, SanitizedKeepsEverythingElse) {
    MLineStyle s;
    s.name = "Wall";
    s.description = "double wall";
    s.elements = {MLineElement{-1, Color::Index{1}, "HIDDEN"},
                  MLineElement{1, Color::ByBlock{}, "CENTER"}};
    // The cap angles of 1.0 and 2.0 radians, about 57 and 115 degrees, lie inside the accepted
    // range, so they must pass through unchanged.
    s.startCaps = {true, true, false, 1.0};
    s.endCaps = {false, false, true, 2.0};
    s.joints = true;
    s.fill = Color::Index{7};
    MLineStyle expected = s;
    // Sorting puts offset 1 ahead of -1. This swap is the one difference expected between the
    // stored style and the sanitized one.
    std::swap(expected.elements[0], expected.elements[1]);
    EXPECT_EQ(s.sanitized(), expected);
}

TEST(MLineStyle, FindByName) {
    MLineStyle standard, wall, lower, upper, spaced;
    wall.name = "Wall";
    lower.name = "pipe";
    lower.description = "first";
    upper.name = "PIPE";
    upper.description = "second";
    spaced.name = "Trail ";
    // The results are compared by address, which tells "pipe" from "PIPE". The vector must
    // therefore stay unchanged while the pointers in the table are in use.
    const std::vector<MLineStyle> styles{standard, wall, lower, upper, spaced};

    struct Case {
        const char* request;
        const MLineStyle* found;
    };
    // Case is ignored and the first match wins, so even an exact "PIPE" finds the earlier "pipe".
    // Trimming the request alone means that a style stored as "Trail " cannot be found: the
    // request shrinks to "Trail", which is not equal to the stored name.
    const Case cases[] = {
        {"STANDARD", &styles[0]},
        {"  standard\t", &styles[0]},
        {"\xC2\xA0Standard\xE3\x80\x80", &styles[0]}, // no-break and ideographic spaces
        {"WALL", &styles[1]},
        {"pipe", &styles[2]},
        {"Pipe", &styles[2]},
        {"PIPE", &styles[2]},
        {"Trail", nullptr}, // only the request is trimmed
        {"Trail ", nullptr},
        {"STANDAR", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(find_mline_style(styles, c.request), c.found);
    }
}

TEST(MLineStyle, CurrentStyle) {
    MLineStyle standard, wall;
    // Default_style() has an empty description, so this text shows whether the drawing's own
    // STANDARD was returned or the built-in one.
    standard.description = "the drawing's own";
    wall.name = "Wall";
    const std::vector<MLineStyle> with_standard{wall, standard};
    const std::vector<MLineStyle> without_standard{wall};

    // The lookup falls back in steps: the requested style, then the drawing's STANDARD, then the
    // built-in default. A name that is not found behaves like no name at all.
    EXPECT_EQ(current_mline_style(with_standard, "wall"), wall);
    EXPECT_EQ(current_mline_style(with_standard, std::nullopt), standard);
    EXPECT_EQ(current_mline_style(with_standard, "Missing"), standard);
    EXPECT_EQ(current_mline_style(without_standard, "Missing"), MLineStyle::default_style());
    EXPECT_EQ(current_mline_style(without_standard, std::nullopt), MLineStyle::default_style());
    EXPECT_EQ(current_mline_style({}, "Wall"), MLineStyle::default_style());
}

TEST(MLineStyle, CurrentStyleIsNotSanitized) {
    MLineStyle odd;
    odd.name = "Odd";
    // Stored smallest first, an order that sanitizing would reverse, so the result shows that the
    // style is handed out as stored.
    odd.elements = {element(-3), element(3)};
    const MLineStyle got = current_mline_style({odd}, "Odd");
    EXPECT_EQ(offsets_of(got), (std::vector<double>{-3, 3}));
}

// ---- Construction, offsets, directions, miters ----

TEST(MLine, MakeKeepsAnUnsanitisedStyleCopy) {
    MLineStyle s;
    s.name = "Odd";
    // These offsets are out of sorted order on purpose. The copy in def must match the style as
    // given, and so must its element order, since geometry refers to elements by index.
    s.elements = {element(-1), element(2)};
    const MLine m = MLine::make(s, {{1, 2}, {3, 4}}, true, MLineJust::bottom, 2.5);
    EXPECT_EQ(m.style, "Odd");
    EXPECT_EQ(m.def, s);
    EXPECT_EQ(m.scale, 2.5);
    EXPECT_EQ(m.justification, MLineJust::bottom);
    EXPECT_TRUE(m.closed);
    EXPECT_FALSE(m.noStartCaps);
    EXPECT_FALSE(m.noEndCaps);
    ASSERT_EQ(m.vertices.size(), 2u);
    EXPECT_EQ(m.vertices[0], (MLineVertex{Vec3{1, 2, 0}, {}}));
    EXPECT_EQ(m.vertices[1], (MLineVertex{Vec3{3, 4, 0}, {}}));
}

TEST(MLine, Offsets) {
    MLineStyle three;
    three.elements = {element(0.25), element(1.0), element(-0.5)};
    MLineStyle with_nan;
    with_nan.elements = {element(kNaN), element(0.5), element(-2)};
    MLineStyle none;
    none.elements.clear();
    struct Case {
        const char* name;
        MLineStyle style;
        MLineJust just;
        double scale;
        std::vector<double> expected;
    };
    // An offset is (stored - reference) * scale, where the reference is 0 for zero, the largest
    // offset for top and the smallest for bottom. With top and scale -2, 0.25 becomes (0.25 - 1) *
    // -2 = 1.5. The reference is picked before scaling, so a negative scale mirrors the band about
    // the same element. Results keep the stored element order.
    const Case cases[] = {
        {"zero", three, MLineJust::zero, 1, {0.25, 1.0, -0.5}},
        {"top", three, MLineJust::top, 1, {-0.75, 0.0, -1.5}},
        {"bottom", three, MLineJust::bottom, 1, {0.75, 1.5, 0.0}},
        {"scaled", three, MLineJust::zero, 2, {0.5, 2.0, -1.0}},
        {"mirrored", three, MLineJust::top, -2, {1.5, 0.0, 3.0}},
        {"non-finite scale counts as 1", three, MLineJust::zero, kNaN, {0.25, 1.0, -0.5}},
        {"infinite scale counts as 1", three, MLineJust::bottom, kInf, {0.75, 1.5, 0.0}},
        {"no elements", none, MLineJust::top, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MLine::make(c.style, {}, false, c.just, c.scale).offsets(), c.expected);
    }
    // The NaN offset is skipped when choosing the reference, but stays NaN.
    const std::vector<double> top = MLine::make(with_nan, {}, false, MLineJust::top, 1).offsets();
    // NaN differs from itself, so it needs isnan. The others show the reference: the largest
    // finite offset is 0.5, which gives -2 - 0.5 = -2.5.
    EXPECT_TRUE(std::isnan(top[0]));
    EXPECT_EQ(top[1], 0.0);
    EXPECT_EQ(top[2], -2.5);
    const std::vector<double> bottom =
        MLine::make(with_nan, {}, false, MLineJust::bottom, 1).offsets();
    EXPECT_EQ(bottom[1], 2.5);
    EXPECT_EQ(bottom[2], 0.0);
}

TEST(MLine, DirectionsSkipNothingAndMarkShortSegments) {
    // The segment from (3,4) to itself has no direction and yields (0,0) instead of being left
    // out, so entry i still belongs to the segment that starts at vertex i. An open path has one
    // entry fewer than vertices; closing it adds the segment back to the first.
    const MLine open = MLine::make({}, {{0, 0}, {3, 4}, {3, 4}, {3, 0}}, false, MLineJust::zero, 1);
    const std::vector<Vec2> d = open.directions();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_VEC_NEAR(d[0], 0.6, 0.8);
    EXPECT_EQ(d[1], (Vec2{0, 0}));
    EXPECT_VEC_NEAR(d[2], 0.0, -1.0);

    MLine closed = open;
    closed.closed = true;
    const std::vector<Vec2> dc = closed.directions();
    ASSERT_EQ(dc.size(), 4u);
    EXPECT_VEC_NEAR(dc[3], -1.0, 0.0);

    // A single vertex has no segment, not even when the path is marked closed.
    EXPECT_TRUE(MLine::make({}, {{1, 1}}, true, MLineJust::zero, 1).directions().empty());
}

TEST(MLine, Miters) {
    struct Case {
        const char* name;
        std::vector<Vec2> path;
        bool closed;
        double start_angle;
        double end_angle;
        std::vector<Vec2> expected;
    };
    const double h = kPi / 2;
    // A miter m places an element with offset o at vertex + o * m. At the square corner the
    // normals (0,1) and (-1,0) give (-1,1), which is 1 from both segments. A cap angle tilts the
    // end miter along the path, forwards at the start and backwards at the end, hence (1,1) and
    // (-1,1) for 45 degrees. On a closed path the cap angles of 0.3 have no effect. Where no
    // segment has a direction, the result is (0,1).
    const Case cases[] = {
        {"square ends of a straight path", {{0, 0}, {10, 0}}, false, h, h, {{0, 1}, {0, 1}}},
        {"square corner", {{0, 0}, {10, 0}, {10, 10}}, false, h, h, {{0, 1}, {-1, 1}, {-1, 0}}},
        {"start cap at 45 degrees", {{0, 0}, {10, 0}}, false, kPi / 4, h, {{1, 1}, {0, 1}}},
        {"end cap at 45 degrees", {{0, 0}, {10, 0}}, false, h, kPi / 4, {{0, 1}, {-1, 1}}},
        {"cap angle without sine gives the normal",
         {{0, 0}, {0, 5}},
         false,
         0.0,
         kPi,
         {{-1, 0}, {-1, 0}}},
        {"exact turn back keeps the incoming normal",
         {{0, 0}, {10, 0}, {0, 0}},
         false,
         h,
         h,
         {{0, 1}, {0, 1}, {0, -1}}},
        {"coincident middle vertices share a miter",
         {{0, 0}, {10, 0}, {10, 0}, {10, 10}},
         false,
         h,
         h,
         {{0, 1}, {-1, 1}, {-1, 1}, {-1, 0}}},
        {"closed square",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         true,
         0.3,
         0.3,
         {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}},
        {"all vertices equal", {{2, 2}, {2, 2}, {2, 2}}, false, h, h, {{0, 1}, {0, 1}, {0, 1}}},
        {"one vertex", {{5, 5}}, false, h, h, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLineStyle s;
        s.startCaps.angle = c.start_angle;
        s.endCaps.angle = c.end_angle;
        const std::vector<Vec2> m = MLine::make(s, c.path, c.closed, MLineJust::zero, 1).miters();
        ASSERT_EQ(m.size(), c.expected.size());
        for (std::size_t i = 0; i < m.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_VEC_NEAR(m[i], c.expected[i].x, c.expected[i].y);
        }
    }
}

TEST(MLine, MiterOfANearTurnBackIsCappedAtTwenty) {
    // The path turns back on itself with an opening of about 0.001 radians. An uncapped miter
    // would be about 1 / sin(0.0005) = 2000 long, sending the elements far away from the corner.
    const MLine m = MLine::make({}, {{0, 0}, {10, 0}, {0, 0.01}}, false, MLineJust::zero, 1);
    const Vec2 corner = m.miters()[1];
    EXPECT_NEAR(corner.len(), 20.0, 1e-9);
    // It points along the bisector, to the left of the incoming segment.
    EXPECT_GT(corner.y, 0.0);
    const MLineGeometry g = m.geometry();
    ASSERT_FALSE(g.element_lines.empty());
    // Element 0 has offset 0.5, so the capped miter puts its corner 0.5 * 20 = 10 away from the
    // vertex.
    EXPECT_NEAR((g.element_lines[0].end - Vec2{10, 0}).len(), 10.0, 1e-9);
}

// ---- Geometry ----

struct ExpectedLine {
    // Index of the element in the style's stored order, not its rank across the band.
    std::uint64_t element;
    Vec2 start;
    Vec2 end;
};

// Compares position by position, so the order of the lines is part of what is checked. A failed
// ASSERT leaves just this helper, and the calling test carries on.
void expect_lines(const std::vector<MLineElementLine>& got, const std::vector<ExpectedLine>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].element, want[i].element);
        EXPECT_VEC_NEAR(got[i].start, want[i].start.x, want[i].start.y);
        EXPECT_VEC_NEAR(got[i].end, want[i].end.x, want[i].end.y);
    }
}

// Start and end are taken in the direction of travel, so a reversed segment fails. For an arc the
// two ends do not tell which way it bulges; callers check at(0.5) for that.
void expect_segment(const Segment& s, Vec2 start, Vec2 end) {
    EXPECT_VEC_NEAR(s.start(), start.x, start.y);
    EXPECT_VEC_NEAR(s.end(), end.x, end.y);
}

TEST(MLineGeometry, StraightPathByJustificationAndScale) {
    struct Case {
        const char* name;
        MLineJust just;
        double scale;
        std::vector<ExpectedLine> lines;
    };
    // With offsets 0.5 and -0.5, top moves the band to 0 and -1 and bottom to 1 and 0. A scale of
    // -2 puts element 0 at y = -1, while the output still lists element 0 first.
    const Case cases[] = {
        {"zero", MLineJust::zero, 1, {{0, {0, 0.5}, {10, 0.5}}, {1, {0, -0.5}, {10, -0.5}}}},
        {"top", MLineJust::top, 1, {{0, {0, 0}, {10, 0}}, {1, {0, -1}, {10, -1}}}},
        {"bottom", MLineJust::bottom, 1, {{0, {0, 1}, {10, 1}}, {1, {0, 0}, {10, 0}}}},
        {"mirrored and doubled",
         MLineJust::zero,
         -2,
         {{0, {0, -1}, {10, -1}}, {1, {0, 1}, {10, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MLineGeometry g = straight(c.just, c.scale).geometry();
        expect_lines(g.element_lines, c.lines);
        EXPECT_TRUE(g.cross_segments.empty());
        EXPECT_TRUE(g.fill_polygons.empty());
    }
}

TEST(MLineGeometry, SquareCornerTurnsOnTheMiter) {
    const MLine m = MLine::make({}, {{0, 0}, {10, 0}, {10, 10}}, false, MLineJust::zero, 1);
    // The miter at (10,0) is (-1,1), so element 0 turns at (9.5, 0.5) and element 1 at (10.5,
    // -0.5). The lines come segment by segment, and within a segment in element order.
    expect_lines(m.geometry().element_lines, {{0, {0, 0.5}, {9.5, 0.5}},
                                              {1, {0, -0.5}, {10.5, -0.5}},
                                              {0, {9.5, 0.5}, {9.5, 10}},
                                              {1, {10.5, -0.5}, {10.5, 10}}});
}

TEST(MLineGeometry, CoincidentVerticesLeaveTheirSegmentEmpty) {
    const MLine m =
        MLine::make({}, {{0, 0}, {10, 0}, {10, 0}, {10, 10}}, false, MLineJust::zero, 1);
    // The same four lines as for the plain corner: the zero-length segment adds none, and its two
    // vertices share one miter, so the lines on either side still meet.
    expect_lines(m.geometry().element_lines, {{0, {0, 0.5}, {9.5, 0.5}},
                                              {1, {0, -0.5}, {10.5, -0.5}},
                                              {0, {9.5, 0.5}, {9.5, 10}},
                                              {1, {10.5, -0.5}, {10.5, 10}}});
}

TEST(MLineGeometry, BadPathsGiveNothing) {
    MLineStyle capped;
    capped.startCaps.line = true;
    capped.fill = Color::Index{1};
    const MLine one = MLine::make(capped, {{1, 1}}, false, MLineJust::zero, 1);
    // One non-finite coordinate empties the whole result, including the parts of the path that do
    // not touch that vertex. The cap line and fill are switched on to show that they vanish too.
    const MLine nan = MLine::make(capped, {{0, 0}, {kNaN, 1}, {5, 5}}, false, MLineJust::zero, 1);
    const MLine inf = MLine::make(capped, {{0, kInf}, {5, 5}}, false, MLineJust::zero, 1);
    for (const MLine* m : {&one, &nan, &inf}) {
        const MLineGeometry g = m->geometry();
        EXPECT_TRUE(g.element_lines.empty());
        EXPECT_TRUE(g.cross_segments.empty());
        EXPECT_TRUE(g.fill_polygons.empty());
        EXPECT_TRUE(m->segments().empty());
    }
    // The miter is still reported for a lone vertex; it is the geometry that needs at least two.
    EXPECT_EQ(one.miters(), (std::vector<Vec2>{{0, 1}}));
}

TEST(MLineGeometry, Cuts) {
    struct Case {
        const char* name;
        std::vector<MLineCut> cuts;
        std::vector<ExpectedLine> lines;
    };
    // A cut names an element and a stretch of its line, in either order. Stretches are clamped to
    // the line and merged, so 2 to 4 and 3 to 6 leave a single gap from 2 to 6, and the sliver of
    // 1e-13 between nearly touching cuts yields no line. A non-finite bound voids the cut rather
    // than extending it, and an element index that does not exist is ignored.
    const Case cases[] = {
        {"reversed bounds",
         {{0, 7, 3}},
         {{0, {0, 0.5}, {3, 0.5}}, {0, {7, 0.5}, {10, 0.5}}, {1, {0, -0.5}, {10, -0.5}}}},
        {"whole element", {{0, -5, 15}}, {{1, {0, -0.5}, {10, -0.5}}}},
        {"overlapping",
         {{0, 2, 4}, {0, 3, 6}},
         {{0, {0, 0.5}, {2, 0.5}}, {0, {6, 0.5}, {10, 0.5}}, {1, {0, -0.5}, {10, -0.5}}}},
        {"nearly touching",
         {{0, 2, 4}, {0, 4 + 1e-13, 6}},
         {{0, {0, 0.5}, {2, 0.5}}, {0, {6, 0.5}, {10, 0.5}}, {1, {0, -0.5}, {10, -0.5}}}},
        {"unsorted, on the second element",
         {{1, 8, 9}, {1, 1, 2}},
         {{0, {0, 0.5}, {10, 0.5}},
          {1, {0, -0.5}, {1, -0.5}},
          {1, {2, -0.5}, {8, -0.5}},
          {1, {9, -0.5}, {10, -0.5}}}},
        {"without effect",
         {{0, kNaN, 5}, {0, 1, kInf}, {0, 11, 12}, {0, -3, -1}, {0, 4, 4}, {7, 1, 5}},
         {{0, {0, 0.5}, {10, 0.5}}, {1, {0, -0.5}, {10, -0.5}}}},
        {"from the start", {{0, 0, 3}}, {{0, {3, 0.5}, {10, 0.5}}, {1, {0, -0.5}, {10, -0.5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLine m = straight();
        m.vertices[0].cuts = c.cuts;
        expect_lines(m.geometry().element_lines, c.lines);
    }
}

TEST(MLineGeometry, CutsOfTheLastVertexBelongToTheClosingSegment) {
    MLineStyle s;
    s.startCaps = {true, true, true, 1.0};
    s.endCaps = {true, true, true, 1.0};
    MLine m = MLine::make(s, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, MLineJust::zero, 1);
    // Cuts are measured from the start of the element's own mitred line, not from the vertex. Here
    // that line starts at (0.5, 9.5) and runs down, so a cut from 2 to 4 leaves a gap between y =
    // 7.5 and y = 5.5.
    m.vertices[3].cuts = {{0, 2, 4}};
    const MLineGeometry g = m.geometry();
    expect_lines(g.element_lines, {{0, {0.5, 0.5}, {9.5, 0.5}},
                                   {1, {-0.5, -0.5}, {10.5, -0.5}},
                                   {0, {9.5, 0.5}, {9.5, 9.5}},
                                   {1, {10.5, -0.5}, {10.5, 10.5}},
                                   {0, {9.5, 9.5}, {0.5, 9.5}},
                                   {1, {10.5, 10.5}, {-0.5, 10.5}},
                                   {0, {0.5, 9.5}, {0.5, 7.5}},
                                   {0, {0.5, 5.5}, {0.5, 0.5}},
                                   {1, {-0.5, 10.5}, {-0.5, -0.5}}});
    // A closed band has no ends, so no caps whatever the settings.
    EXPECT_TRUE(g.cross_segments.empty());
}

TEST(MLineGeometry, CapLinesAndArcs) {
    MLineStyle s;
    s.startCaps = {true, true, false, kPi / 2};
    s.endCaps = {true, true, false, kPi / 2};
    const MLineGeometry g = straight(MLineJust::zero, 1, s).geometry();
    ASSERT_EQ(g.cross_segments.size(), 4u);
    // Start: line from the leftmost to the rightmost element, then the half
    // circle that bulges backwards.
    expect_segment(g.cross_segments[0], {0, 0.5}, {0, -0.5});
    const auto* start_arc = g.cross_segments[1].as_arc();
    ASSERT_NE(start_arc, nullptr);
    EXPECT_VEC_NEAR(start_arc->arc.center, 0.0, 0.0);
    EXPECT_NEAR(start_arc->arc.radius, 0.5, kEps);
    // Counterclockwise from the left element at (0, 0.5) through (-0.5, 0) to the right one, so
    // the arc already runs from left to right and forward is true.
    EXPECT_NEAR(start_arc->arc.start, kPi / 2, kEps);
    EXPECT_NEAR(start_arc->arc.end, 3 * kPi / 2, kEps);
    EXPECT_TRUE(start_arc->forward);
    expect_segment(g.cross_segments[1], {0, 0.5}, {0, -0.5});
    EXPECT_VEC_NEAR(g.cross_segments[1].at(0.5), -0.5, 0.0);
    // End: the same, the half circle bulging forwards, still from left to right.
    expect_segment(g.cross_segments[2], {10, 0.5}, {10, -0.5});
    const auto* end_arc = g.cross_segments[3].as_arc();
    ASSERT_NE(end_arc, nullptr);
    EXPECT_VEC_NEAR(end_arc->arc.center, 10.0, 0.0);
    // The counterclockwise half circle through (10.5, 0) starts at the right element. To be
    // travelled from left to right it has to run against that sense, which is why forward is false
    // here.
    EXPECT_NEAR(end_arc->arc.start, 3 * kPi / 2, kEps);
    EXPECT_NEAR(end_arc->arc.end, kPi / 2, kEps);
    EXPECT_FALSE(end_arc->forward);
    expect_segment(g.cross_segments[3], {10, 0.5}, {10, -0.5});
    EXPECT_VEC_NEAR(g.cross_segments[3].at(0.5), 10.5, 0.0);
}

TEST(MLineGeometry, InnerArcsPairElementsInward) {
    struct Case {
        const char* name;
        std::vector<double> offsets;
        bool outer;
        bool inner;
        std::vector<double> radii; // of the start arcs, in order
    };
    // Elements are first ranked by offset, then paired from the outside in: 1.5 with -1.5, then
    // 0.5 with -0.5, whatever order they are stored in. The outer setting governs the first pair
    // and the inner one the rest. A middle element has no partner and gets no arc, and a pair at
    // the same offset would have radius 0 and gets none either.
    const Case cases[] = {
        {"four elements, both", {1.5, -0.5, 0.5, -1.5}, true, true, {1.5, 0.5}},
        {"four elements, inner only", {1.5, -0.5, 0.5, -1.5}, false, true, {0.5}},
        {"four elements, outer only", {1.5, -0.5, 0.5, -1.5}, true, false, {1.5}},
        {"three elements: the middle one gets none", {1, 0, -1}, true, true, {1}},
        {"five elements", {2, 1, 0, -1, -2}, true, true, {2, 1}},
        {"one element", {0.5}, true, true, {}},
        {"two coincident elements", {0.5, 0.5}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLineStyle s;
        s.elements.clear();
        for (double o : c.offsets) s.elements.push_back(element(o));
        s.startCaps.outerArc = c.outer;
        s.startCaps.innerArcs = c.inner;
        MLine m = straight(MLineJust::zero, 1, s);
        m.noEndCaps = true;
        const MLineGeometry g = m.geometry();
        ASSERT_EQ(g.cross_segments.size(), c.radii.size());
        for (std::size_t i = 0; i < c.radii.size(); ++i) {
            const auto* a = g.cross_segments[i].as_arc();
            ASSERT_NE(a, nullptr);
            EXPECT_NEAR(a->arc.radius, c.radii[i], kEps);
            // The offsets are symmetrical about the path, so each arc runs between r and -r with
            // its centre on the first vertex.
            expect_segment(g.cross_segments[i], {0, c.radii[i]}, {0, -c.radii[i]});
        }
    }
}

TEST(MLineGeometry, SuppressedCapsKeepTheirAngle) {
    MLineStyle s;
    s.startCaps = {true, true, true, kPi / 4};
    s.endCaps = {true, false, false, kPi / 2};
    MLine m = straight(MLineJust::zero, 1, s);
    // Suppression affects the drawing of the caps, not the miter at that end, which keeps the
    // style's 45 degrees.
    m.noStartCaps = true;
    const MLineGeometry g = m.geometry();
    ASSERT_EQ(g.cross_segments.size(), 1u);
    expect_segment(g.cross_segments[0], {10, 0.5}, {10, -0.5});
    // The start still ends on the 45° line through the first vertex.
    EXPECT_VEC_NEAR(g.element_lines[0].start, 0.5, 0.5);
    EXPECT_VEC_NEAR(g.element_lines[1].start, -0.5, -0.5);

    m.noEndCaps = true;
    EXPECT_TRUE(m.geometry().cross_segments.empty());
}

TEST(MLineGeometry, SingleElementHasNoCapsOrJointsButAFlatFill) {
    MLineStyle s;
    s.elements = {element(0.25)};
    s.startCaps = {true, true, true, kPi / 2};
    s.endCaps = {true, true, true, kPi / 2};
    s.joints = true;
    s.fill = Color::Index{2};
    const MLine m = MLine::make(s, {{0, 0}, {10, 0}, {10, 10}}, false, MLineJust::zero, 1);
    const MLineGeometry g = m.geometry();
    EXPECT_EQ(g.element_lines.size(), 2u);
    EXPECT_TRUE(g.cross_segments.empty());
    ASSERT_EQ(g.fill_polygons.size(), 1u);
    const std::vector<Vec2>& f = g.fill_polygons[0];
    ASSERT_EQ(f.size(), 6u);
    // The fill outline goes out along the leftmost element and back along the rightmost. With one
    // element both are the same line, so the six points mirror each other and enclose no area.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(f[i], f[5 - i]);
    EXPECT_VEC_NEAR(f[1], 9.75, 0.25);
}

TEST(MLineGeometry, JointsAndFill) {
    MLineStyle s;
    s.joints = true;
    s.fill = Color::Index{5};
    const std::vector<Vec2> path{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

    // An open path has joints at its inner vertices alone, hence two for four vertices. The
    // outline is one polygon: along element 0 to the far end, then back along element 1.
    const MLineGeometry open = MLine::make(s, path, false, MLineJust::zero, 1).geometry();
    ASSERT_EQ(open.cross_segments.size(), 2u);
    expect_segment(open.cross_segments[0], {9.5, 0.5}, {10.5, -0.5});
    expect_segment(open.cross_segments[1], {9.5, 9.5}, {10.5, 10.5});
    ASSERT_EQ(open.fill_polygons.size(), 1u);
    const std::vector<Vec2> outline{{0, 0.5},  {9.5, 0.5},   {9.5, 9.5},   {0, 9.5},
                                    {0, 10.5}, {10.5, 10.5}, {10.5, -0.5}, {0, -0.5}};
    ASSERT_EQ(open.fill_polygons[0].size(), outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_VEC_NEAR(open.fill_polygons[0][i], outline[i].x, outline[i].y);
    }

    // A closed path has a joint at each vertex, the first included. Its fill is two separate
    // rings, the left edge first, both listed in path order instead of one running back. The path
    // runs counterclockwise, so the left edge is the inner ring.
    const MLineGeometry closed = MLine::make(s, path, true, MLineJust::zero, 1).geometry();
    ASSERT_EQ(closed.cross_segments.size(), 4u);
    expect_segment(closed.cross_segments[0], {0.5, 0.5}, {-0.5, -0.5});
    expect_segment(closed.cross_segments[3], {0.5, 9.5}, {-0.5, 10.5});
    ASSERT_EQ(closed.fill_polygons.size(), 2u);
    const std::vector<Vec2> inner{{0.5, 0.5}, {9.5, 0.5}, {9.5, 9.5}, {0.5, 9.5}};
    const std::vector<Vec2> outer{{-0.5, -0.5}, {10.5, -0.5}, {10.5, 10.5}, {-0.5, 10.5}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_VEC_NEAR(closed.fill_polygons[0][i], inner[i].x, inner[i].y);
        EXPECT_VEC_NEAR(closed.fill_polygons[1][i], outer[i].x, outer[i].y);
    }
}

TEST(MLineGeometry, MirroredBandSwapsWhichElementLeads) {
    // With scale −2 the element order is 1, 0: the cap line runs from element 1.
    MLineStyle s;
    s.startCaps.line = true;
    MLine m = straight(MLineJust::zero, -2, s);
    const MLineGeometry g = m.geometry();
    ASSERT_EQ(g.cross_segments.size(), 1u);
    // Scaling moves element 1 to offset 1 and element 0 to -1. Caps start at the leftmost element
    // after scaling, so the line runs downwards just as it would without mirroring.
    expect_segment(g.cross_segments[0], {0, 1}, {0, -1});
}

TEST(MLine, SegmentsListElementPiecesThenCrossSegments) {
    MLineStyle s;
    s.startCaps.line = true;
    s.fill = Color::Index{1};
    const MLine m = MLine::make(s, {{0, 0}, {10, 0}, {10, 10}}, false, MLineJust::zero, 1);
    const std::vector<Segment> segs = m.segments();
    // Two segments with two elements each give four pieces, and the start cap is the fifth. The
    // fill is switched on to show that it adds nothing to this list.
    ASSERT_EQ(segs.size(), 5u);
    const Vec2 ends[5][2] = {{{0, 0.5}, {9.5, 0.5}},
                             {{0, -0.5}, {10.5, -0.5}},
                             {{9.5, 0.5}, {9.5, 10}},
                             {{10.5, -0.5}, {10.5, 10}},
                             {{0, 0.5}, {0, -0.5}}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(segs[i].as_line(), nullptr);
        expect_segment(segs[i], ends[i][0], ends[i][1]);
    }
}

} // namespace
} // namespace zendral_model
