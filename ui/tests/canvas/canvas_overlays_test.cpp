// The geometry of the canvas's feedback figures: grid and axes, tracking
// paths and their labels, grips, the window rubber band, the snap marker
// with its tooltip, and the drawn cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "zendral_engine/snap/snap.hpp"
#include "zendral_engine/snap/snap_iso.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"

namespace zendral_ui::canvas {
namespace {

using zendral_engine::Session;
namespace tracking = zendral_engine::snap::tracking;

template <class T>
std::vector<T> all_of(const Shapes& shapes) {
    std::vector<T> out;
    for (const Shape& s : shapes) {
        if (const auto* v = std::get_if<T>(&s)) out.push_back(*v);
    }
    return out;
}

// A view of `w` × `h` points at the top left of the screen, centred on the
// world point `c` at `scale` points per unit.
ViewMap make_view(float w, float h, Vec2 c, double scale) {
    return ViewMap{Rect{0.0f, 0.0f, w, h}, c, scale};
}

const theme::Tokens& tokens() {
    return theme::dark_tokens();
}

// Texts 6 points a character and as high as their size.
Vec2 measure(std::string_view text, float size) {
    return {6.0 * static_cast<double>(text.size()), size};
}

// --- Grid and axes ---

std::vector<Segment> vertical(const Shapes& shapes) {
    std::vector<Segment> out;
    for (const Segment& s : all_of<Segment>(shapes)) {
        if (s.a.x == s.b.x) out.push_back(s);
    }
    return out;
}

TEST(CanvasGrid, IsThinnedByFivesUntilLinesAreEightPointsApart) {
    struct Case {
        double spacing;
        double scale;
        double gap; // screen points between neighbouring lines
    } cases[] = {
        {0.5, 10.0, 25.0}, // 5 points: drawn at 2.5
        {0.5, 1.0, 12.5},  // 0.5 points: 2.5 is still 2.5 points, 12.5 is enough
        {0.5, 20.0, 10.0}, // already far enough apart
        {1.0, 8.0, 8.0},   // exactly 8 points stays
    };
    for (const Case& c : cases) {
        Shapes out;
        const ViewMap view = make_view(400, 300, {0.3, 0.2}, c.scale);
        draw_rect_grid(out, view, c.spacing, 5, tokens());
        const std::vector<Segment> v = vertical(out);
        ASSERT_GE(v.size(), 3u) << c.scale;
        // Each line lies on the whole point nearest its own coordinate, so
        // neighbours are the gap apart to within a point.
        const double unit = c.gap / c.scale; // world units between lines
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double line = std::round(view.to_world(v[i].a).x / unit) * unit;
            const double exact = view.to_screen({line, 0.0}).x;
            EXPECT_EQ(v[i].a.x, std::floor(v[i].a.x)) << c.spacing << " at " << c.scale;
            EXPECT_LE(std::abs(v[i].a.x - exact), 0.5 + 1e-9);
            if (i > 0) {
                EXPECT_NEAR(v[i].a.x - v[i - 1].a.x, c.gap, 1.0) << c.spacing << " at " << c.scale;
            }
        }
        // Every line spans the whole view.
        EXPECT_EQ(v.front().a.y, 0.0);
        EXPECT_EQ(v.front().b.y, 300.0);
    }
}

// A grid line falling at a fraction of a point is drawn on the nearest row or
// column of pixels (crisp, one pixel wide), never between two.
TEST(CanvasGrid, LinesOfAViewOffThePixelGridLieOnWholePoints) {
    Shapes out;
    // Centred off the pixel grid: 1-unit lines at 12.5 points.
    draw_rect_grid(out, make_view(400, 300, {0.37, 0.21}, 12.5), 1.0, 5, tokens());
    const std::vector<Segment> all = all_of<Segment>(out);
    ASSERT_GT(all.size(), 40u);
    for (const Segment& s : all) {
        const bool upright = s.a.x == s.b.x;
        const double across = upright ? s.a.x : s.a.y;
        EXPECT_EQ(across, std::round(across)) << "a line between pixel rows or columns";
        EXPECT_TRUE(upright || s.a.y == s.b.y);
    }
}

TEST(CanvasGrid, EveryMajorthLineIsMajorAndZeroMeansEveryLine) {
    const ViewMap view = make_view(200, 200, {0.0, 0.0}, 10.0); // 1-unit lines, 10 points
    for (const std::uint32_t major : {0u, 1u, 4u}) {
        Shapes out;
        draw_rect_grid(out, view, 1.0, major, tokens());
        const std::vector<Segment> v = vertical(out);
        ASSERT_FALSE(v.empty());
        for (const Segment& s : v) {
            const long k = std::lround(view.to_world(s.a).x);
            const bool expect_major = major <= 1 || k % static_cast<long>(major) == 0;
            EXPECT_EQ(s.color, expect_major ? tokens().grid_major : tokens().grid_minor)
                << "line " << k << " with gridmajor " << major;
        }
    }
    // Lines whose coordinate only nearly meets a multiple of the major
    // spacing (0.1 × 30 is not 3.0 exactly) are major all the same.
    Shapes out;
    draw_rect_grid(out, make_view(400, 400, {0.0, 0.0}, 100.0), 0.1, 10, tokens());
    std::size_t majors = 0;
    for (const Segment& s : vertical(out)) majors += s.color == tokens().grid_major;
    EXPECT_EQ(majors, 5u); // -2, -1, 0, 1, 2
}

TEST(CanvasGrid, MoreThan2000LinesInADirectionDrawNoGrid) {
    // 1-unit lines at 8 points: a 15976-point view spans 1999 lines, one of
    // 15992 points needs 2001.
    Shapes fits;
    draw_rect_grid(fits, make_view(15976, 100, {0.0, 0.0}, 8.0), 1.0, 5, tokens());
    EXPECT_EQ(vertical(fits).size(), 1999u);
    Shapes cut;
    draw_rect_grid(cut, make_view(15992, 100, {0.0, 0.0}, 8.0), 1.0, 5, tokens());
    EXPECT_TRUE(cut.empty());
}

Session session_with_drawing() {
    Session s = Session::empty();
    s.new_drawing(false);
    return s;
}

void set_grid_unit(Session& s, Vec2 unit) {
    auto d = s.doc_mut();
    ASSERT_TRUE(d);
    (*d)->header.set("GRIDUNIT", zendral_model::HVal::Point{{unit.x, unit.y, 0.0}});
}

TEST(CanvasGrid, TheAxesAreDrawnWithTheGridOffAndPastTheLineLimit) {
    Session s = session_with_drawing();
    set_grid_unit(s, {1.0, 1.0});
    const ViewMap huge = make_view(15992, 100, {0.0, 0.0}, 8.0);
    const ViewMap normal = make_view(400, 300, {10.0, 5.0}, 10.0);
    struct Case {
        bool gridmode;
        ViewMap view;
        std::size_t segments;
    } cases[] = {
        {true, huge, 2},    // too many lines: only the axes
        {false, normal, 2}, // grid off: only the axes
        {true, normal, 2 + 41 + 31},
    };
    for (const Case& c : cases) {
        s.settings.gridmode = c.gridmode;
        Shapes out;
        draw_grid(out, s, c.view, tokens());
        ASSERT_EQ(out.size(), c.segments) << c.gridmode;
        // The axes come last, over the grid lines.
        const auto& x_axis = std::get<Segment>(out[out.size() - 2]);
        const auto& y_axis = std::get<Segment>(out.back());
        EXPECT_EQ(x_axis.color, tokens().axis_x);
        EXPECT_EQ(y_axis.color, tokens().axis_y);
        const Vec2 origin = c.view.to_screen({0.0, 0.0});
        EXPECT_EQ(x_axis.a, (Vec2{0.0, origin.y}));
        EXPECT_EQ(x_axis.b, (Vec2{c.view.rect.max_x, origin.y}));
        EXPECT_EQ(y_axis.a, (Vec2{origin.x, 0.0}));
        EXPECT_EQ(y_axis.b, (Vec2{origin.x, c.view.rect.max_y}));
    }
    // An origin out of view has no axes.
    s.settings.gridmode = false;
    Shapes none;
    draw_grid(none, s, make_view(400, 300, {1000.0, 1000.0}, 10.0), tokens());
    EXPECT_TRUE(none.empty());
}

TEST(CanvasGrid, ZeroGridSpacingFallsBackToTheSnapSpacing) {
    Session s = session_with_drawing();
    set_grid_unit(s, {0.0, 0.0});
    {
        auto d = s.doc_mut();
        ASSERT_TRUE(d);
        (*d)->header.set("SNAPUNIT", zendral_model::HVal::Point{{2.0, 2.0, 0.0}});
    }
    Shapes out;
    draw_grid(out, s, make_view(400, 300, {0.5, 0.5}, 10.0), tokens());
    const std::vector<Segment> v = vertical(out);
    ASSERT_GE(v.size(), 3u);
    EXPECT_NEAR(v[1].a.x - v[0].a.x, 20.0, 1e-9);
}

TEST(CanvasGrid, IsometricLinesAreThinnedByTheirOnScreenDistance) {
    // 0.866 × 0.5 × 10 = 4.3 points apart: drawn at 2.5 (21.7 points).
    const ViewMap view = make_view(300, 200, {0.0, 0.0}, 10.0);
    Shapes out;
    draw_iso_grid(out, view, 0.5, 5, {0.0, 0.0}, 0.0, tokens());
    const auto expected = zendral_engine::snap::iso::grid_lines(view.visible(), 5, 2.5, {}, 0.0);
    ASSERT_FALSE(expected.empty());
    const std::vector<Segment> got = all_of<Segment>(out);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].a, view.to_screen(expected[i].start));
        EXPECT_EQ(got[i].color, expected[i].major ? tokens().grid_major : tokens().grid_minor);
    }
    // With isometric drafting on, the session's grid is the isometric one.
    Session s = session_with_drawing();
    set_grid_unit(s, {0.5, 0.5});
    s.settings.isodraft = true;
    Shapes iso;
    draw_grid(iso, s, view, tokens());
    EXPECT_EQ(iso.size(), expected.size() + 2); // and the axes
}

// --- Tracking ---

tracking::Path path_of(tracking::PathShape shape, std::string_view label, Vec2 anchor) {
    return tracking::Path{std::move(shape), label, anchor, 0};
}

TEST(CanvasTracking, StraightPathsReachFourViewHeightsFromTheTrackedPoint) {
    // A view height of 100 units: paths reach 400 from the tracked point.
    struct Case {
        tracking::PathShape shape;
        Vec2 first;
        Vec2 last;
    } cases[] = {
        // A ray from 10 view heights behind is drawn from 4 behind.
        {{tracking::PathShape::Ray{{-1000.0, 0.0}, {1.0, 0.0}}}, {-400.0, 0.0}, {400.0, 0.0}},
        // From its origin when that is nearer.
        {{tracking::PathShape::Ray{{-100.0, 0.0}, {1.0, 0.0}}}, {-100.0, 0.0}, {400.0, 0.0}},
        // Never behind the point when the origin lies ahead.
        {{tracking::PathShape::Ray{{50.0, 0.0}, {1.0, 0.0}}}, {0.0, 0.0}, {400.0, 0.0}},
        {{tracking::PathShape::Line{{0.0, 7.0}, {0.0, 1.0}}}, {0.0, -400.0}, {0.0, 400.0}},
    };
    for (const Case& c : cases) {
        const std::vector<Vec2> pts = track_path_points(c.shape, {0.0, 0.0}, 400.0);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[0], c.first);
        EXPECT_EQ(pts[1], c.last);
    }
    // The canvas takes the reach from the view: 100 points high at one point
    // per unit. Dots run from the ray's start, 400 points left of the point.
    const ViewMap view = make_view(1000, 100, {0.0, 0.0}, 1.0);
    const tracking::Track track{
        {path_of({tracking::PathShape::Ray{{-1000.0, 0.0}, {1.0, 0.0}}}, "Polar", {0.0, 0.0})},
        {0.0, 0.0},
        {}};
    Shapes out;
    draw_tracking(out, view, {}, track, tokens(), measure);
    const std::vector<Circle> dots = all_of<Circle>(out);
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front().center, view.to_screen({-400.0, 0.0}));
    EXPECT_EQ(dots.size(), 800u / 6u + 1u);
    for (const Circle& d : dots) {
        EXPECT_TRUE(d.filled);
        EXPECT_EQ(d.radius, 1.0f);
        EXPECT_EQ(d.color, tokens().tracking_point);
    }
}

TEST(CanvasTracking, ArcsHave97PointsAndAreCappedAtAWholeCircle) {
    // A radius of 100 with a reach of 400: the sweep would be 4 radians to
    // either side, it stops at π.
    const std::vector<Vec2> full = circle_arc({0.0, 0.0}, 100.0, {0.0, 100.0}, 400.0);
    ASSERT_EQ(full.size(), 97u);
    EXPECT_NEAR(full.front().x, full.back().x, 1e-9);
    EXPECT_NEAR(full.front().y, full.back().y, 1e-9);
    EXPECT_NEAR(full.front().y, -100.0, 1e-9); // opposite the tracked point
    EXPECT_NEAR(full[48].x, 0.0, 1e-9);         // the middle is the tracked point
    EXPECT_NEAR(full[48].y, 100.0, 1e-9);
    // A large circle: 400 along it each way, 400 / 1000 radians.
    const std::vector<Vec2> part = circle_arc({0.0, 0.0}, 1000.0, {1000.0, 0.0}, 400.0);
    ASSERT_EQ(part.size(), 97u);
    EXPECT_NEAR(std::atan2(part.front().y, part.front().x), -0.4, 1e-12);
    EXPECT_NEAR(std::atan2(part.back().y, part.back().x), 0.4, 1e-12);
    // A tracked point at the centre starts at angle 0.
    EXPECT_NEAR(circle_arc({0.0, 0.0}, 100.0, {0.0, 0.0}, 400.0)[48].x, 100.0, 1e-9);
}

TEST(CanvasTracking, EllipseArcsRunThroughTheTrackedPoint) {
    // Major axis 10 along x turned by 90°, half as wide.
    const Vec2 major{0.0, 10.0};
    const Vec2 at{-5.0, 0.0}; // the end of the minor axis: parameter 90°
    const std::vector<Vec2> pts = ellipse_arc({0.0, 0.0}, major, 0.5, at, 2.5);
    ASSERT_EQ(pts.size(), 97u);
    EXPECT_NEAR(pts[48].x, at.x, 1e-9);
    EXPECT_NEAR(pts[48].y, at.y, 1e-9);
    // Half-sweep 2.5 / (0.5 × 10) = 0.5 radians of parameter.
    EXPECT_NEAR(pts.front().x, -5.0 * std::sin(std::numbers::pi / 2 - 0.5), 1e-9);
    EXPECT_NEAR(pts.front().y, 10.0 * std::cos(std::numbers::pi / 2 - 0.5), 1e-9);
    // A degenerate major axis starts at parameter 0 and gives no numbers
    // that break the path.
    EXPECT_EQ(ellipse_arc({0.0, 0.0}, {0.0, 0.0}, 0.5, at, 2.5).size(), 97u);
}

TEST(CanvasTracking, DotsAreSixPointsApartAroundCorners) {
    Shapes out;
    const Vec2 pts[] = {{10.0, 10.0}, {14.0, 10.0}, {14.0, 30.0}};
    dotted_path(out, pts, tokens().tracking_point, Rect{0, 0, 100, 100});
    const std::vector<Circle> dots = all_of<Circle>(out);
    ASSERT_EQ(dots.size(), 5u); // at 0, 6, 12, 18 and 24 of 24 points
    EXPECT_EQ(dots[0].center, (Vec2{10.0, 10.0}));
    EXPECT_EQ(dots[1].center, (Vec2{14.0, 12.0}));
    EXPECT_EQ(dots[4].center, (Vec2{14.0, 30.0}));
    // Outside the view no dots are made, but the spacing runs on.
    Shapes clipped;
    const Vec2 long_line[] = {{-1000.0, 50.0}, {1000.0, 50.0}};
    dotted_path(clipped, long_line, tokens().tracking_point, Rect{0, 0, 100, 100});
    const std::vector<Circle> inside = all_of<Circle>(clipped);
    ASSERT_FALSE(inside.empty());
    EXPECT_LT(inside.size(), 20u);
    for (const Circle& d : inside) EXPECT_EQ(std::fmod(d.center.x + 1000.0, 6.0), 0.0);
}

TEST(CanvasTracking, LabelsGiveDistanceAndWholeDegreesFromTheAnchor) {
    const tracking::PathShape ray{tracking::PathShape::Ray{{0.0, 0.0}, {1.0, 0.0}}};
    struct Case {
        std::string_view label;
        Vec2 anchor;
        Vec2 point;
        std::string text;
    } cases[] = {
        {"Polar", {0.0, 0.0}, {0.0, 0.0}, "Polar: 0.0000 < 0°"},
        {"Extension", {1.0, 1.0}, {1.0, 1.0}, "Extension: 0.0000 < 0°"},
        {"Polar", {0.0, 0.0}, {3.0, 4.0}, "Polar: 5.0000 < 53°"},
        {"Parallel", {2.0, 2.0}, {3.0, 1.0}, "Parallel: 1.4142 < 315°"},
        // 359.6° rounds up to a whole turn, which is 0.
        {"Polar", {0.0, 0.0}, {1.0, -0.007}, "Polar: 1.0000 < 0°"},
        {"Polar", {0.0, 0.0}, {-2.5, 0.0}, "Polar: 2.5000 < 180°"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tracking_label(path_of(ray, c.label, c.anchor), c.point), c.text);
    }
}

TEST(CanvasTracking, AcquiredPointsAreMarkedEvenWithoutATrack) {
    const ViewMap view = make_view(200, 100, {0.0, 0.0}, 1.0);
    const std::vector<tracking::Acquired> acquired{
        {tracking::Acquired::Snap{"Endpoint", {10.0, 0.0}}},
        {tracking::Acquired::Parallel{{-20.0, 10.0}, {1.0, 0.0}}},
    };
    Shapes out;
    draw_tracking(out, view, acquired, std::nullopt, tokens(), measure);
    const std::vector<Segment> s = all_of<Segment>(out);
    ASSERT_EQ(s.size(), 4u);
    ASSERT_EQ(out.size(), 4u); // nothing else without a track
    const Vec2 c = view.to_screen({10.0, 0.0});
    EXPECT_EQ(s[0].a, (c + Vec2{-4, 0}));
    EXPECT_EQ(s[0].b, (c + Vec2{4, 0}));
    EXPECT_EQ(s[1].a, (c + Vec2{0, -4}));
    EXPECT_EQ(s[1].b, (c + Vec2{0, 4}));
    const Vec2 p = view.to_screen({-20.0, 10.0});
    EXPECT_EQ(s[2].a, (p + Vec2{-5, 3}));
    EXPECT_EQ(s[2].b, (p + Vec2{-1, -5}));
    EXPECT_EQ(s[3].a, (p + Vec2{1, 3}));
    EXPECT_EQ(s[3].b, (p + Vec2{5, -5}));
    for (const Segment& seg : s) EXPECT_EQ(seg.color, tokens().tracking_point);
}

TEST(CanvasTracking, ACrossingGetsTheCrossAndOneLabelBoxForAllPaths) {
    const ViewMap view = make_view(200, 100, {0.0, 0.0}, 1.0);
    const tracking::PathShape horizontal{tracking::PathShape::Line{{0.0, 0.0}, {1.0, 0.0}}};
    const tracking::PathShape upright{tracking::PathShape::Line{{5.0, 0.0}, {0.0, 1.0}}};
    const tracking::Track crossing{
        {path_of(horizontal, "Polar", {0.0, 0.0}), path_of(upright, "Extension", {5.0, -5.0})},
        {5.0, 0.0},
        "Intersection"};
    Shapes out;
    draw_tracking(out, view, {}, crossing, tokens(), measure);
    const Vec2 s = view.to_screen({5.0, 0.0});
    const std::vector<Segment> cross = all_of<Segment>(out);
    ASSERT_EQ(cross.size(), 2u);
    EXPECT_EQ(cross[0].a, (s + Vec2{-4, -4}));
    EXPECT_EQ(cross[0].b, (s + Vec2{4, 4}));
    EXPECT_EQ(cross[1].a, (s + Vec2{4, -4}));
    EXPECT_EQ(cross[1].b, (s + Vec2{-4, 4}));
    const std::vector<Text> texts = all_of<Text>(out);
    ASSERT_EQ(texts.size(), 1u);
    const std::string text = "Polar: 5.0000 < 0°, Extension: 5.0000 < 90°, Intersection";
    EXPECT_EQ(texts[0].text, text);
    EXPECT_EQ(texts[0].size, 11.5f);
    EXPECT_EQ(texts[0].color, (Color32{32, 32, 32, 255}));
    const std::vector<FilledRect> box = all_of<FilledRect>(out);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].min, (s + Vec2{16, 18}));
    EXPECT_EQ(box[0].max, (s + Vec2{16, 18} + measure(text, 11.5f) + Vec2{8, 4}));
    EXPECT_EQ(box[0].color, (Color32{244, 244, 244, 255}));
    EXPECT_EQ(box[0].rounding, 2.0f);
    EXPECT_EQ(texts[0].pos, (box[0].min + Vec2{4, 2}));
    // The box is painted under its text.
    EXPECT_TRUE(std::holds_alternative<Text>(out.back()));

    // One path without an extra label: no cross.
    const tracking::Track single{{path_of(horizontal, "Polar", {0.0, 0.0})}, {5.0, 0.0}, {}};
    Shapes one;
    draw_tracking(one, view, {}, single, tokens(), measure);
    EXPECT_TRUE(all_of<Segment>(one).empty());
    ASSERT_EQ(all_of<Text>(one).size(), 1u);
    EXPECT_EQ(all_of<Text>(one)[0].text, "Polar: 5.0000 < 0°");
}

// --- Grips ---

// A session whose drawing holds `n` lines, all selected.
Session selected_lines(std::size_t n) {
    Session s = session_with_drawing();
    std::vector<Handle> handles;
    for (std::size_t i = 0; i < n; ++i) {
        const double y = static_cast<double>(i % 50);
        const auto h = s.add_entity(zendral_model::EntityKind{
            zendral_model::Line{{0.0, y, 0.0}, {10.0, y, 0.0}}});
        EXPECT_TRUE(h);
        if (h) handles.push_back(*h);
    }
    s.set_selection(handles);
    return s;
}

std::size_t grip_count(const Shapes& out) {
    return all_of<FilledRect>(out).size();
}

TEST(CanvasGripShapes, AtMost200EntitiesAndNoneBeyondTheObjectLimit) {
    Session s = selected_lines(250);
    const ViewMap view = make_view(400, 400, {5.0, 25.0}, 5.0);
    const std::size_t per_line =
        (*s.docs[s.current].drawing->entity(s.docs[s.current].selection[0]))->kind.grips().size();
    ASSERT_GT(per_line, 0u);
    struct Case {
        std::uint32_t limit;
        std::uint8_t grips;
        std::size_t drawn;
    } cases[] = {
        {0, 1, 200 * per_line}, // no limit: the first 200
        {100, 1, 0},            // 250 selected is above the limit
        {250, 1, 200 * per_line},
        {0, 0, 0}, // grips off
    };
    for (const Case& c : cases) {
        s.settings.gripobjlimit = c.limit;
        s.settings.grips = c.grips;
        Shapes out;
        draw_grips(out, s, view, {}, std::nullopt, tokens());
        EXPECT_EQ(grip_count(out), c.drawn) << c.limit;
    }
}

TEST(CanvasGripShapes, HoverWithinTwoPointsAndHotGripsKeepTheirColour) {
    Session s = selected_lines(1);
    s.settings.gripsize = 5.0;
    const ViewMap view = make_view(400, 400, {5.0, 0.0}, 10.0);
    const Handle h = s.docs[s.current].selection[0];
    const Vec2 end = view.to_screen({0.0, 0.0}); // grip 0, the start point
    const GripRef hot[] = {GripRef{h, 0}};
    const Color32 hover{255, 127, 159, 255};
    struct Case {
        Vec2 pointer;
        bool hot;
        Color32 fill;
    } cases[] = {
        {end + Vec2{7.0, 0.0}, false, hover},   // on the grown square's edge
        {end + Vec2{-7.0, 7.0}, false, hover},  // its corner
        {end + Vec2{7.01, 0.0}, false, tokens().grip},
        {end, true, tokens().grip_hot},         // hot under the pointer
        {end + Vec2{50, 50}, true, tokens().grip_hot},
    };
    for (const Case& c : cases) {
        Shapes out;
        draw_grips(out, s, view, c.hot ? std::span<const GripRef>(hot) : std::span<const GripRef>{},
                   c.pointer, tokens());
        const std::vector<FilledRect> fills = all_of<FilledRect>(out);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills[0].min, (end - Vec2{5, 5}));
        EXPECT_EQ(fills[0].max, (end + Vec2{5, 5}));
        EXPECT_EQ(fills[0].color, c.fill) << c.pointer.x << "," << c.pointer.y;
        const std::vector<Path> outlines = all_of<Path>(out);
        ASSERT_EQ(outlines.size(), fills.size());
        EXPECT_EQ(outlines[0].color, (Color32{16, 48, 128, 255}));
        EXPECT_TRUE(outlines[0].closed);
        // The other grips stay at rest.
        for (std::size_t i = 1; i < fills.size(); ++i) EXPECT_EQ(fills[i].color, tokens().grip);
    }
    // Grips outside the view are skipped; one on its edge is drawn.
    Shapes out;
    draw_grips(out, s, make_view(400, 400, {-20.0, 0.0}, 10.0), {}, std::nullopt, tokens());
    EXPECT_EQ(grip_count(out), 1u);
}

TEST(CanvasGripShapes, HotGripsAreForgottenWhenGripEditingIsNotUnderWay) {
    Session s = selected_lines(2);
    const Handle h = s.docs[s.current].selection[0];
    CanvasState state;
    state.hot_grips = {GripRef{h, 1}};
    keep_hot_grips(state, s); // idle with a selection: kept
    EXPECT_EQ(state.hot_grips.size(), 1u);
    ASSERT_TRUE(s.start("line"));
    EXPECT_FALSE(grips_shown(s));
    keep_hot_grips(state, s); // another command runs
    EXPECT_TRUE(state.hot_grips.empty());
    s.cancel();
    EXPECT_TRUE(grips_shown(s));

    // The grip command just ended.
    state.hot_grips = {GripRef{h, 1}};
    state.grip_ran = true;
    keep_hot_grips(state, s);
    EXPECT_TRUE(state.hot_grips.empty());
    EXPECT_FALSE(state.grip_ran);

    // Nothing selected.
    state.hot_grips = {GripRef{h, 1}};
    s.set_selection({});
    keep_hot_grips(state, s);
    EXPECT_TRUE(state.hot_grips.empty());
}

// --- Window selection ---

TEST(CanvasWindowBand, TheFillIsThePaletteColourAtTheOpacity) {
    struct Case {
        std::uint8_t index;
        std::uint8_t opacity;
        Color32 fill;
    } cases[] = {
        {1, 100, {255, 0, 0, 255}}, {1, 250, {255, 0, 0, 255}}, // above 100 counts as 100
        {1, 0, {0, 0, 0, 0}},       {1, 25, {64, 0, 0, 64}},
        {5, 50, {0, 0, 128, 128}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selection_area_fill(c.index, c.opacity), c.fill) << int(c.opacity);
    }
}

TEST(CanvasWindowBand, DraggedLeftIsACrossingWithDashesAndRightAWindow) {
    Session s = session_with_drawing();
    s.settings.windowareacolor = 5;
    s.settings.crossingareacolor = 1;
    s.settings.selectionareaopacity = 100;
    const ViewMap view = make_view(400, 400, {0.0, 0.0}, 1.0);
    s.window_corner = std::pair{Vec2{0.0, 0.0}, false};
    const Vec2 first = view.to_screen({0.0, 0.0});
    struct Case {
        Vec2 pointer; // screen
        bool crossing;
    } cases[] = {
        {first + Vec2{-40, 24}, true},
        {first + Vec2{40, 24}, false},
        {first + Vec2{0, 24}, false}, // no width: a window
    };
    for (const Case& c : cases) {
        Shapes out;
        draw_window_band(out, s, view, c.pointer, tokens());
        ASSERT_FALSE(out.empty());
        const auto& fill = std::get<FilledRect>(out.front());
        EXPECT_EQ(fill.color, c.crossing ? (Color32{255, 0, 0, 255}) : (Color32{0, 0, 255, 255}));
        EXPECT_EQ(fill.min, (Vec2{std::min(first.x, c.pointer.x), first.y}));
        EXPECT_EQ(fill.max, (Vec2{std::max(first.x, c.pointer.x), c.pointer.y}));
        if (!c.crossing) {
            ASSERT_EQ(out.size(), 2u);
            const auto& outline = std::get<Path>(out[1]);
            EXPECT_EQ(outline.color, tokens().select_box);
            EXPECT_TRUE(outline.closed);
            EXPECT_EQ(outline.points.size(), 4u);
            continue;
        }
        // Dashes of 5 with gaps of 3 running round the 40 × 24 outline: 128
        // points make 16 periods.
        const std::vector<Segment> dashes = all_of<Segment>(out);
        double drawn = 0.0;
        for (const Segment& d : dashes) {
            EXPECT_EQ(d.color, tokens().select_box_dashed);
            drawn += (d.b - d.a).len();
        }
        EXPECT_NEAR(drawn, 16 * 5.0, 1e-9);
        EXPECT_EQ(dashes[0].a, first);
        EXPECT_EQ(dashes[0].b, (first + Vec2{-5, 0}));
        EXPECT_EQ(dashes[1].a, (first + Vec2{-8, 0}));
    }
    // No fill with the selection area off.
    s.settings.selectionarea = false;
    Shapes out;
    draw_window_band(out, s, view, first + Vec2{40, 24}, tokens());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Path>(out[0]));
}

// --- Object snap ---

// The shapes of a marker as text, so that kinds can be compared.
std::string outline_of(std::uint32_t kind) {
    Shapes out;
    snap_marker(out, {100, 50}, 10.0f, kind, Color32{});
    std::string text;
    const auto pt = [&](Vec2 p) {
        text += std::to_string(std::lround(p.x - 100)) + "," + std::to_string(std::lround(p.y - 50)) + " ";
    };
    for (const Shape& s : out) {
        if (const auto* seg = std::get_if<Segment>(&s)) {
            text += "seg ";
            pt(seg->a);
            pt(seg->b);
        } else if (const auto* path = std::get_if<Path>(&s)) {
            text += path->closed ? "closed " : "open ";
            for (Vec2 p : path->points) pt(p);
        } else if (const auto* c = std::get_if<Circle>(&s)) {
            text += "circle " + std::to_string(c->radius) + " ";
        } else {
            text += "other ";
        }
        text += "| ";
    }
    return text;
}

TEST(CanvasSnapMarkerShapes, KindsFollowTheTableAndMixedKindsTakeTheLastShape) {
    namespace snap = zendral_engine::snap;
    // r = 5.
    const std::string hourglass = "open -5,-5 5,-5 -5,5 5,5 -5,-5 | ";
    struct Case {
        std::uint32_t kind;
        std::string outline;
    } cases[] = {
        {snap::kEndpoint, "closed -5,-5 5,-5 5,5 -5,5 | "},
        {snap::kMidpoint, "closed 0,-5 5,4 -5,4 | "},
        {snap::kCenter, "circle 5.000000 | "},
        {snap::kGeometricCenter, "circle 5.000000 | "},
        {snap::kNode, "circle 5.000000 | seg -5,-5 5,5 | seg -5,5 5,-5 | "},
        {snap::kQuadrant, "closed 0,-5 5,0 0,5 -5,0 | "},
        {snap::kIntersection, "seg -5,-5 5,5 | seg -5,5 5,-5 | "},
        {snap::kApparentIntersection,
         "seg -5,-5 5,5 | seg -5,5 5,-5 | closed -5,-5 5,-5 5,5 -5,5 | "},
        {snap::kInsertion, "open -5,-5 0,-5 0,0 5,0 5,5 -5,5 -5,-5 | "},
        {snap::kPerpendicular, "open -5,-5 -5,5 5,5 | open -5,0 0,0 0,5 | "},
        {snap::kTangent, "circle 4.000000 | seg -5,-5 5,-5 | "},
        {snap::kNearest, hourglass},
        {48, hourglass}, // quadrant and intersection at once
        {0, hourglass},
    };
    for (const Case& c : cases) EXPECT_EQ(outline_of(c.kind), c.outline) << c.kind;
    Shapes out;
    snap_marker(out, {0, 0}, 10.0f, snap::kEndpoint, tokens().tracking_point);
    EXPECT_EQ(std::get<Path>(out[0]).width, 2.0f);
}

TEST(CanvasSnapMarkerShapes, TheTooltipBoxSitsBelowRightOfTheMarker) {
    const ViewMap view = make_view(200, 100, {0.0, 0.0}, 1.0);
    const zendral_engine::SnapHit hit{{10.0, 5.0}, zendral_engine::snap::kMidpoint, "Midpoint", {}, {}};
    Shapes out;
    draw_snap(out, hit, view, 11.0f, tokens(), measure);
    const Vec2 at = view.to_screen({10.0, 5.0});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(std::get<Path>(out[0]).points[0], (at + Vec2{0, -5.5}));
    const auto& box = std::get<FilledRect>(out[1]);
    EXPECT_EQ(box.min, (at + Vec2{10, 10}));
    EXPECT_EQ(box.max, (at + Vec2{10, 10} + measure("Midpoint", 11.5f) + Vec2{6, 2}));
    EXPECT_EQ(box.color, (Color32{255, 255, 225, 255}));
    EXPECT_EQ(box.rounding, 2.0f);
    const auto& text = std::get<Text>(out[2]);
    EXPECT_EQ(text.text, "Midpoint");
    EXPECT_EQ(text.pos, (at + Vec2{13, 11}));
    EXPECT_EQ(text.size, 11.5f);
    EXPECT_EQ(text.color, (Color32{0, 0, 0, 255}));
}

// --- Cursor ---

TEST(CanvasCursor, ArmsFollowCursorSizeWithATwelvePointMinimum) {
    Session s = session_with_drawing();
    s.settings.pickbox = 0.0; // no gap
    const Vec2 p{100, 80};
    struct Case {
        double cursorsize;
        float height;
        double arm;
    } cases[] = {{5.0, 200.0f, 12.0}, {50.0, 200.0f, 100.0}, {100.0, 300.0f, 300.0}};
    for (const Case& c : cases) {
        s.settings.cursorsize = c.cursorsize;
        Shapes out;
        draw_cursor(out, s, make_view(400, c.height, {0.0, 0.0}, 1.0), p, tokens());
        const std::vector<Segment> arms = all_of<Segment>(out);
        ASSERT_EQ(arms.size(), 4u);
        EXPECT_EQ(arms[0].a, (p - Vec2{c.arm, 0}));
        EXPECT_EQ(arms[1].b, (p + Vec2{c.arm, 0}));
        EXPECT_EQ(arms[2].a, (p - Vec2{0, c.arm}));
        EXPECT_EQ(arms[3].b, (p + Vec2{0, c.arm}));
        for (const Segment& a : arms) {
            EXPECT_EQ(a.color, tokens().canvas_ink);
            EXPECT_EQ(a.width, 1.0f);
        }
    }
}

TEST(CanvasCursor, ThePickboxNeedsOnePointAndLeavesAGap) {
    Session s = session_with_drawing();
    ASSERT_TRUE(s.previews_selection());
    const Vec2 p{100, 80};
    const ViewMap view = make_view(400, 400, {0.0, 0.0}, 1.0);
    struct Case {
        double pickbox;
        bool box;
        double q;
    } cases[] = {
        {0.5, false, 0.0},              // 0.75: neither box nor gap
        {1.0, true, 1.5},               // a box 3 points wide
        {2.0 / 3.0, true, 1.0},         // 1 within rounding
        {std::nan(""), false, 0.0},
    };
    for (const Case& c : cases) {
        s.settings.pickbox = c.pickbox;
        Shapes out;
        draw_cursor(out, s, view, p, tokens());
        const std::vector<Segment> arms = all_of<Segment>(out);
        ASSERT_EQ(arms.size(), 4u);
        EXPECT_NEAR(arms[0].b.x, p.x - c.q, 1e-9) << c.pickbox;
        EXPECT_NEAR(arms[1].a.x, p.x + c.q, 1e-9) << c.pickbox;
        const std::vector<Path> box = all_of<Path>(out);
        ASSERT_EQ(box.size(), c.box ? 1u : 0u) << c.pickbox;
        if (c.box) {
            EXPECT_NEAR(box[0].points[0].x, p.x - c.q, 1e-9);
            EXPECT_NEAR(box[0].points[2].y, p.y + c.q, 1e-9);
            EXPECT_TRUE(box[0].closed);
        }
    }
    // While a command asks for a point, no pickbox.
    s.settings.pickbox = 3.0;
    ASSERT_TRUE(s.start("line"));
    Shapes out;
    draw_cursor(out, s, view, p, tokens());
    EXPECT_TRUE(all_of<Path>(out).empty());
    EXPECT_EQ(all_of<Segment>(out)[0].b, p);
}

TEST(CanvasCursor, IsometricCrosshairsFollowThePlane) {
    Session s = session_with_drawing();
    s.settings.pickbox = 0.0;
    s.settings.isodraft = true;
    s.settings.cursorsize = 50.0;
    const Vec2 p{100, 100};
    const ViewMap view = make_view(400, 200, {0.0, 0.0}, 1.0); // arms of 100
    struct Case {
        zendral_engine::IsoPlane plane;
        double first;
        double second;
    } cases[] = {{zendral_engine::IsoPlane::Left, 90.0, 150.0},
                 {zendral_engine::IsoPlane::Top, 30.0, 150.0},
                 {zendral_engine::IsoPlane::Right, 30.0, 90.0}};
    for (const Case& c : cases) {
        s.settings.isoplane = c.plane;
        Shapes out;
        draw_cursor(out, s, view, p, tokens());
        const std::vector<Segment> arms = all_of<Segment>(out);
        ASSERT_EQ(arms.size(), 4u);
        const double angles[] = {c.first, c.second};
        for (int i = 0; i < 2; ++i) {
            const double a = angles[i] * std::numbers::pi / 180.0;
            // On the screen y grows downwards.
            const Vec2 far = p + Vec2{std::cos(a), -std::sin(a)} * 100.0;
            EXPECT_NEAR(arms[2 * i + 1].b.x, far.x, 1e-9) << angles[i];
            EXPECT_NEAR(arms[2 * i + 1].b.y, far.y, 1e-9) << angles[i];
            EXPECT_NEAR((arms[2 * i].a - p).len(), 100.0, 1e-9);
        }
    }
}

} // namespace
} // namespace zendral_ui::canvas
