// Drawing 1,000 ANSI31 hatches, each filling a 100 by 100 square, into the
// display list of the whole model space, as the canvas builds it for a full
// view. Target: under 0.3 s for the whole space.
//
// The squares lie in a 40 by 25 grid, 4,390 by 2,740 units, shown whole on a
// canvas 1,600 pixels wide. In the metric drawing ANSI31's lines are 3.175
// units (about a pixel) apart, about 45 lines a hatch, and are all drawn; in
// the imperial one they are 0.125 apart, far denser than the pixels, and
// the canvas fills those hatches instead. The last cases draw every
// imperial line regardless (about 1,130 a hatch, 1.13 million in all): the
// worst case of the pattern sweep and of the display list's growth.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;

constexpr int kHatches = 1'000;
constexpr int kColumns = 40;
constexpr double kSide = 100.0;
constexpr double kPitch = 110.0; // a 10-unit gap between the squares
constexpr double kCanvasPixels = 1600.0;

// Hatch i fills the square of cell (i mod 40, i / 40).
Drawing ansi31_hatches(Drawing d) {
    for (int i = 0; i < kHatches; ++i) {
        const zendral_geom::Vec2 at{kPitch * (i % kColumns), kPitch * (i / kColumns)};
        HatchLoop loop;
        loop.outer = true;
        for (const zendral_geom::Vec2 p :
             {at, at + zendral_geom::Vec2{kSide, 0}, at + zendral_geom::Vec2{kSide, kSide},
              at + zendral_geom::Vec2{0, kSide}})
            loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
        Hatch h;
        h.pattern = "ANSI31";
        h.loops.push_back(std::move(loop));
        if (!d.add(Space::model(), Common{}, EntityKind{std::move(h)}).ok()) std::abort();
    }
    return d;
}

// The options the canvas gives a view of the whole grid: chords and the
// shortest pattern shown by the pixel size, the view as the window.
zendral_render::Options full_view() {
    const double width = kPitch * kColumns;
    const double height = kPitch * (kHatches / kColumns);
    const double scale = kCanvasPixels / width; // pixels per unit
    zendral_render::Options o;
    o.tolerance = 0.5 / scale;
    o.min_pattern = 2.0 / scale;
    o.window = zendral_geom::Bounds2{{0, 0}, {width, height}};
    return o;
}

// Every pattern line drawn, whatever its density, without a window.
zendral_render::Options every_line() {
    zendral_render::Options o;
    o.tolerance = 0.01;
    o.min_pattern = 0.0;
    return o;
}

// The whole space, in parallel chunks as the canvas builds it.
void run_space(benchmark::State& state, const Drawing& d, const zendral_render::Options& o) {
    std::size_t points = 0, tris = 0;
    for (auto _ : state) {
        zendral_render::DisplayList l = zendral_render::build_space(d, Space::model(), o, false);
        points = l.points.size();
        tris = l.tris.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["tris"] = static_cast<double>(tris);
}

// The same hatches one after another on one thread: the work itself, apart
// from how many cores are free.
void run_one_thread(benchmark::State& state, const Drawing& d, const zendral_render::Options& o) {
    for (auto _ : state) {
        zendral_render::DisplayList l = zendral_render::build_entities(d, d.model, o);
        benchmark::DoNotOptimize(l);
    }
}

void BM_FullViewMetric(benchmark::State& state) {
    run_space(state, ansi31_hatches(Drawing::new_metric()), full_view());
}
BENCHMARK(BM_FullViewMetric)->Unit(benchmark::kMillisecond);

void BM_FullViewMetricOneThread(benchmark::State& state) {
    run_one_thread(state, ansi31_hatches(Drawing::new_metric()), full_view());
}
BENCHMARK(BM_FullViewMetricOneThread)->Unit(benchmark::kMillisecond);

void BM_FullViewImperial(benchmark::State& state) {
    run_space(state, ansi31_hatches(Drawing::bare()), full_view());
}
BENCHMARK(BM_FullViewImperial)->Unit(benchmark::kMillisecond);

void BM_EveryLineImperial(benchmark::State& state) {
    run_space(state, ansi31_hatches(Drawing::bare()), every_line());
}
BENCHMARK(BM_EveryLineImperial)->Unit(benchmark::kMillisecond);

void BM_EveryLineImperialOneThread(benchmark::State& state) {
    run_one_thread(state, ansi31_hatches(Drawing::bare()), every_line());
}
BENCHMARK(BM_EveryLineImperialOneThread)->Unit(benchmark::kMillisecond);

} // namespace
