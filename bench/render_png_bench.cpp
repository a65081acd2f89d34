// PNG output of a large drawing: 100,000 mixed entities (lines, circles, arcs,
// polylines with and without widths, solids) built into a display list once,
// then rasterised to 1600 × 1000 and encoded. The second benchmark paints a
// hand-made list of the same size without the builder, so a change in the
// rasteriser shows apart from changes in what the builder produces. Times are
// wall-clock: the rasteriser paints bands of rows on worker threads. The last
// two paint a million lines from the drawing to the PNG, as the PDF export
// benchmark writes them: its grid of short lines, and lines that cross the
// whole sheet (each reaching every band of rows).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Vec2;
using zendral_render::DisplayList;
using zendral_render::DPrim;
namespace raster = zendral_render::raster;

constexpr int kEntities = 100'000;
constexpr std::uint32_t kWidth = 1600;
constexpr std::uint32_t kHeight = 1000;

// A fixed linear congruential sequence: the same drawing on every run.
struct Lcg {
    std::uint64_t s = 0x2545F4914F6CDD1Dull;
    double next() { // [0, 1)
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
};

// Entities scattered over a 1600 × 1000 field, sizes up to a few percent of it.
Drawing mixed_drawing() {
    Drawing d = Drawing::new_metric();
    Lcg r;
    for (int i = 0; i < kEntities; ++i) {
        const double x = 1600 * r.next();
        const double y = 1000 * r.next();
        const double s = 2 + 30 * r.next();
        Common c;
        c.color = Color::Index{static_cast<std::uint8_t>(1 + i % 7)};
        EntityKind kind;
        switch (i % 5) {
        case 0:
            kind = EntityKind{
                Line{{x, y, 0}, {x + s * (r.next() - 0.5), y + s * (r.next() - 0.5), 0}}};
            break;
        case 1:
            kind = EntityKind{Circle{{x, y, 0}, s / 2}};
            break;
        case 2:
            kind = EntityKind{Arc{{x, y, 0}, s / 2, 6.28 * r.next(), 6.28 * r.next()}};
            break;
        case 3: {
            LwPolyline p;
            const int n = 3 + i % 6;
            for (int k = 0; k < n; ++k) {
                zendral_geom::PolyVertex v =
                    zendral_geom::PolyVertex::make({x + s * r.next(), y + s * r.next()});
                if (k % 3 == 1) v.bulge = 0.5;
                p.vertices.push_back(v);
            }
            if (i % 4 == 3) p.const_width = s / 20;
            p.closed = i % 2 == 0;
            kind = EntityKind{std::move(p)};
            break;
        }
        default:
            kind = EntityKind{
                Solid{{{{x, y, 0}, {x + s, y, 0}, {x, y + s / 2, 0}, {x + s, y + s / 2, 0}}}}};
            break;
        }
        if (!d.add(Space::model(), std::move(c), std::move(kind)).ok()) std::abort();
    }
    return d;
}

const raster::RasterOptions kPngExport{1.0f, 0.0f, {33, 40, 48}, true};

void BM_RenderPngOfMixedDrawing(benchmark::State& state) {
    const Drawing d = mixed_drawing();
    const DisplayList list =
        zendral_render::build_space(d, Space::model(), zendral_render::Options{}, false);
    const raster::View view = raster::View::fit(list.bounds, kWidth, kHeight, 0.05);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = raster::render_png(list, view, kPngExport);
        if (!png) std::abort();
        bytes = png->size();
        benchmark::DoNotOptimize(png->data());
    }
    state.counters["prims"] = static_cast<double>(list.prims.size());
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderPngOfMixedDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 primitives straight into a list: polylines of 2 to 64 points (the
// longer ones round like tessellated circles) and two-triangle fills.
DisplayList synthetic_list() {
    DisplayList l;
    Lcg r;
    for (int i = 0; i < kEntities; ++i) {
        const double x = 1600 * r.next();
        const double y = 1000 * r.next();
        const double s = 2 + 30 * r.next();
        DPrim d;
        d.rgb = {static_cast<std::uint8_t>(40 * (i % 7)), 200, static_cast<std::uint8_t>(i % 256)};
        if (i % 5 == 4) {
            d.kind = zendral_render::kTris;
            d.first = static_cast<std::uint32_t>(l.tris.size());
            d.count = 6;
            l.tris.insert(l.tris.end(), {{x, y},
                                         {x + s, y},
                                         {x + s, y + s / 2},
                                         {x, y},
                                         {x + s, y + s / 2},
                                         {x, y + s / 2}});
        } else {
            const int n = i % 5 == 1 ? 64 : 2 + i % 7;
            d.kind = zendral_render::kPolyline;
            d.first = static_cast<std::uint32_t>(l.points.size());
            d.count = static_cast<std::uint32_t>(n);
            for (int k = 0; k < n; ++k) {
                const double a = 6.283185307179586 * k / (n - 1);
                l.points.push_back({x + s / 2 * std::cos(a), y + s / 2 * std::sin(a)});
            }
        }
        l.prims.push_back(d);
    }
    l.bounds = zendral_geom::Bounds2::from_points(l.points);
    return l;
}

void BM_RenderPngOfHandMadeList(benchmark::State& state) {
    const DisplayList list = synthetic_list();
    const raster::View view = raster::View::fit(list.bounds, kWidth, kHeight, 0.05);
    for (auto _ : state) {
        const auto png = raster::render_png(list, view, kPngExport);
        if (!png) std::abort();
        benchmark::DoNotOptimize(png->data());
    }
}
BENCHMARK(BM_RenderPngOfHandMadeList)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kMillion = 1'000'000;

// The PDF export benchmark's drawing: a 1000 × 1000 grid of short lines.
Drawing short_lines() {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < kMillion; ++i) {
        const double x = (i % 1000) * 4.0;
        const double y = (i / 1000) * 4.0;
        if (!d.add(Space::model(), Common{}, EntityKind{Line{{x, y, 0}, {x + 3, y + 1, 0}}}).ok())
            std::abort();
    }
    return d;
}

// Lines from the left edge of a 4000 × 4000 field to its right edge.
Drawing long_lines() {
    Drawing d = Drawing::new_metric();
    Lcg r;
    for (int i = 0; i < kMillion; ++i) {
        const Line l{{0, 4000 * r.next(), 0}, {4000, 4000 * r.next(), 0}};
        if (!d.add(Space::model(), Common{}, EntityKind{l}).ok()) std::abort();
    }
    return d;
}

// From the drawing to the PNG bytes, display list included, as the PDF
// benchmark counts its sheet.
void png_of_drawing(benchmark::State& state, const Drawing& d) {
    for (auto _ : state) {
        const DisplayList list =
            zendral_render::build_space(d, Space::model(), zendral_render::Options{}, false);
        const raster::View view = raster::View::fit(list.bounds, kWidth, kHeight, 0.05);
        const auto png = raster::render_png(list, view, kPngExport);
        if (!png) std::abort();
        benchmark::DoNotOptimize(png->data());
    }
}

void BM_RenderPngMillionShortLines(benchmark::State& state) {
    png_of_drawing(state, short_lines());
}
BENCHMARK(BM_RenderPngMillionShortLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RenderPngMillionLongLines(benchmark::State& state) {
    png_of_drawing(state, long_lines());
}
BENCHMARK(BM_RenderPngMillionLongLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
