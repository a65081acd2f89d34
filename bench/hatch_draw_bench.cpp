// Drawing 1,000 ANSI31 hatches, each filling a 100 by 100 square, into the
// display list of the whole model space, as the canvas builds it for a full
// view: every pattern line drawn (no density shortcut), no window clipping.
// Target: under 0.3 s for the whole space.
//
// The metric drawing puts ANSI31's lines 3.175 units apart (about 45 lines a
// hatch); the imperial one 0.125 apart (about 1,130 lines a hatch), the
// worst case of a pattern drawn far denser than it is shown.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;

constexpr int kHatches = 1'000;
constexpr double kSide = 100.0;
constexpr double kPitch = 110.0; // a 10-unit gap between the squares

// Hatch i fills the square of cell (i mod 40, i / 40).
Drawing ansi31_hatches(Drawing d) {
    for (int i = 0; i < kHatches; ++i) {
        const zendral_geom::Vec2 at{kPitch * (i % 40), kPitch * (i / 40)};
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

// What the canvas asks of a full view; pattern lines are all drawn, as when
// the view is close enough to show them.
zendral_render::Options full_view() {
    zendral_render::Options o;
    o.tolerance = 0.01;
    o.min_pattern = 0.0;
    return o;
}

void run_build(benchmark::State& state, const Drawing& d) {
    const zendral_render::Options o = full_view();
    std::size_t points = 0;
    for (auto _ : state) {
        zendral_render::DisplayList l = zendral_render::build_space(d, Space::model(), o, false);
        points = l.points.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["points"] = static_cast<double>(points);
}

void BM_DrawThousandAnsi31HatchesMetric(benchmark::State& state) {
    const Drawing d = ansi31_hatches(Drawing::new_metric());
    run_build(state, d);
}
BENCHMARK(BM_DrawThousandAnsi31HatchesMetric)->Unit(benchmark::kMillisecond);

void BM_DrawThousandAnsi31HatchesImperial(benchmark::State& state) {
    const Drawing d = ansi31_hatches(Drawing::bare());
    run_build(state, d);
}
BENCHMARK(BM_DrawThousandAnsi31HatchesImperial)->Unit(benchmark::kMillisecond);

// The same metric hatches built one after another on one thread.
void BM_DrawThousandAnsi31HatchesOneThread(benchmark::State& state) {
    const Drawing d = ansi31_hatches(Drawing::new_metric());
    const zendral_render::Options o = full_view();
    for (auto _ : state) {
        zendral_render::DisplayList l = zendral_render::build_entities(d, d.model, o);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_DrawThousandAnsi31HatchesOneThread)->Unit(benchmark::kMillisecond);

} // namespace
