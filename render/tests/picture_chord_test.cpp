// The curves of an off-screen picture are cut for the picture: no chord strays
// from its curve by more than a quarter of the picture's pixel, at any zoom
// and however far from the origin the drawing lies, and a curve far smaller
// than a pixel still shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_render {
namespace {
// Named as well: the test sources may be compiled together.
namespace picture_chord_test {

using zendral_geom::Spline;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

constexpr std::uint32_t kWidth = 400;
constexpr std::uint32_t kHeight = 300;
const raster::RasterOptions kStyle{1.0f, 0.0f, {0, 0, 0}, true};

// The exact curve, from t = 0 to t = 1.
using Curve = std::function<Vec2(double)>;

struct Shape {
    EntityKind kind;
    Curve curve;
};

Shape spline_through(Vec2 at, double size) {
    // Seven points wavy within a third of the width, as a drawn freehand curve.
    const double dy[] = {0.0, 0.33, 0.05, 0.3, 0.0, 0.28, 0.1};
    std::vector<Vec2> fit;
    for (int k = 0; k < 7; ++k) fit.push_back(at + Vec2{size * k / 6.0, size * dy[k]});
    const Spline s = Spline::fit_with(fit, false, zendral_geom::FitOptions{});
    return {EntityKind{zendral_model::Boxed<Spline>{s}},
            [s](double t) { return s.eval(s.lo() + t * (s.hi() - s.lo())); }};
}

Shape arc(Vec2 c, double r) {
    const double a0 = 0.3, a1 = 4.0;
    return {EntityKind{zendral_model::Arc{{c.x, c.y, 0}, r, a0, a1}}, [c, r, a0, a1](double t) {
                const double a = a0 + t * (a1 - a0);
                return c + Vec2{r * std::cos(a), r * std::sin(a)};
            }};
}

Shape circle(Vec2 c, double r) {
    return {EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}}, [c, r](double t) {
                const double a = zendral_geom::kTau * t;
                return c + Vec2{r * std::cos(a), r * std::sin(a)};
            }};
}

Shape ellipse(Vec2 c, double r) {
    const zendral_geom::Ellipse e{c, Vec2{r * 0.8, r * 0.6}, 0.3, 0.0, zendral_geom::kTau};
    return {EntityKind{zendral_model::Boxed<zendral_model::Ellipse>{zendral_model::Ellipse{
                {c.x, c.y, 0}, {e.major.x, e.major.y, 0}, e.ratio, e.start, e.end}}},
            [e](double t) { return e.point_at(zendral_geom::kTau * t); }};
}

// The nearest distance from p to the chords of `pts`, looked for from chord
// `from` up to `reach` chords on; `from` follows the nearest, since the curve
// is walked in the chords' order.
double to_chords(const std::vector<Vec2>& pts, Vec2 p, std::size_t& from, std::size_t reach) {
    double best = std::numeric_limits<double>::infinity();
    std::size_t at = from;
    for (std::size_t i = from; i + 1 < pts.size() && i < from + reach; ++i) {
        const Vec2 d = pts[i + 1] - pts[i];
        const double l2 = d.dot(d);
        const double u = l2 > 0.0 ? std::clamp((p - pts[i]).dot(d) / l2, 0.0, 1.0) : 0.0;
        const double dist = (pts[i] + d * u).dist(p);
        if (dist < best) best = dist, at = i;
    }
    from = at;
    return best;
}

// The farthest the curve strays from its chords, and the chords' vertices
// from the curve (by the nearest of a fine sampling), in drawing units.
double chord_error(const std::vector<Vec2>& pts, const Curve& curve) {
    constexpr int kSamples = 20'000;
    double worst = 0.0;
    std::size_t from = 0;
    std::vector<Vec2> fine;
    fine.reserve(kSamples + 1);
    for (int i = 0; i <= kSamples; ++i) {
        fine.push_back(curve(static_cast<double>(i) / kSamples));
        worst = std::max(worst, to_chords(pts, fine.back(), from, 16));
    }
    // The fine sampling is far denser than the chords: its own chords are as
    // near the curve as the test needs. Two of its samples may lie between
    // two vertices, or thousands.
    from = 0;
    const std::size_t reach = 4 * kSamples / std::max<std::size_t>(pts.size(), 1) + 16;
    for (const Vec2& p : pts) {
        worst = std::max(worst, to_chords(fine, p, from, reach));
        from = from >= 8 ? from - 8 : 0;
    }
    return worst;
}

// The points of the entity's one polyline in the list; none when it has no
// polyline or more than one.
std::optional<std::vector<Vec2>> polyline_of(const DisplayList& list, zendral_model::Handle h) {
    std::optional<std::vector<Vec2>> out;
    for (const DPrim& p : list.prims) {
        if (p.handle != h.value || p.kind != kPolyline) continue;
        if (out) return std::nullopt;
        out.emplace(list.points.begin() + p.first, list.points.begin() + p.first + p.count);
    }
    return out;
}

raster::View fit(const Bounds2& drawn) {
    return raster::View::fit(drawn, kWidth, kHeight, 0.05);
}

TEST(PictureChords, StrayNoMoreThanAQuarterPixelAtThePicturesScale) {
    struct Case {
        std::string name;
        Shape shape;
        // The window shown, 400 pixels wide; none: fitted to what is drawn.
        std::optional<Bounds2> window;
    };
    const Vec2 far{3.0e7, -1.2e7};
    const auto around = [](Vec2 c, double w) {
        return Bounds2{c - Vec2{w / 2, w * 0.375}, c + Vec2{w / 2, w * 0.375}};
    };
    std::vector<Case> cases = {
        {"spline, whole", spline_through({0, 0}, 60), std::nullopt},
        {"spline, a crest up close", spline_through({0, 0}, 60), around({10.0, 19.8}, 0.4)},
        {"spline, far away", spline_through(far, 60), std::nullopt},
        {"spline, far away up close", spline_through(far, 60), around(far + Vec2{10, 19.8}, 0.4)},
        {"arc, whole", arc({5, 5}, 10), std::nullopt},
        {"arc, up close", arc({5, 5}, 10), around({5 + 10 * std::cos(1.0), 5 + 10 * std::sin(1.0)},
                                                 0.3)},
        {"circle of a large radius, whole", circle({0, 0}, 5.0e4), std::nullopt},
        {"circle, up close", circle({0, 0}, 10), around({10, 0}, 0.3)},
        {"circle, far away up close", circle(far, 10), around(far + Vec2{0, 10}, 0.3)},
        {"ellipse, whole", ellipse({1, 2}, 20), std::nullopt},
        {"ellipse, up close", ellipse({1, 2}, 20), around({1 + 16, 2 + 12}, 0.3)},
        {"ellipse, far away", ellipse(far, 20), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_metric();
        const auto h = d.add(Space::model(), {}, c.shape.kind);
        ASSERT_TRUE(h.ok());
        const Picture p = c.window ? build_picture(d, Space::model(), Options{},
                                                   raster::View::of_window(*c.window, kWidth, {}))
                                   : build_fitted_picture(d, Space::model(), Options{}, fit);
        const std::optional<std::vector<Vec2>> pts = polyline_of(p.list, *h);
        ASSERT_TRUE(pts);
        ASSERT_GE(pts->size(), 2u);
        const double pixel = 1.0 / p.view.scale;
        // The picture's own pixel, not some other scale's.
        if (c.window) {
            EXPECT_NEAR(pixel, c.window->width() / kWidth, 1e-9 * c.window->width());
        }
        const double error = chord_error(*pts, c.shape.curve);
        EXPECT_LE(error, 0.25 * pixel) << pts->size() << " points, pixel " << pixel;
    }
}

TEST(PictureChords, CurvesFarUnderAPixelStillShow) {
    // A line 100 long sets a pixel of about 0.26; each curve is a tenth of it.
    struct Case {
        const char* name;
        Shape shape;
        Vec2 at;
    };
    const Case cases[] = {
        {"spline", spline_through({30, 10}, 0.03), {30.015, 10.005}},
        {"arc", arc({50, 10}, 0.015), {50, 10}},
        {"circle", circle({70, 10}, 0.015), {70, 10}},
        {"ellipse", ellipse({90, 10}, 0.02), {90, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_metric();
        ASSERT_TRUE(d.add(Space::model(), {},
                          EntityKind{zendral_model::Line{{0, 0, 0}, {100, 0, 0}}})
                        .ok());
        const auto h = d.add(Space::model(), {}, c.shape.kind);
        ASSERT_TRUE(h.ok());
        const Picture p = build_fitted_picture(d, Space::model(), Options{}, fit);
        const std::optional<std::vector<Vec2>> pts = polyline_of(p.list, *h);
        ASSERT_TRUE(pts);
        EXPECT_GE(pts->size(), 2u);
        EXPECT_LE(chord_error(*pts, c.shape.curve), 0.25 / p.view.scale);

        const std::optional<raster::Image> img = raster::render(p.list, p.view, kStyle);
        ASSERT_TRUE(img);
        const double px = (c.at.x - p.view.center.x) * p.view.scale + 0.5 * img->width;
        const double py = 0.5 * img->height - (c.at.y - p.view.center.y) * p.view.scale;
        int lit = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto x = static_cast<std::uint32_t>(std::floor(px) + dx);
                const auto y = static_cast<std::uint32_t>(std::floor(py) + dy);
                const std::size_t at = (std::size_t{y} * img->width + x) * 4;
                lit = std::max({lit, int{img->rgba[at]}, int{img->rgba[at + 1]},
                                int{img->rgba[at + 2]}});
            }
        }
        EXPECT_GT(lit, 0) << "nothing painted near " << px << ", " << py;
    }
}

} // namespace picture_chord_test
} // namespace
} // namespace zendral_render
