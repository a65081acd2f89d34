// The helix curve: every draw, snap, extent and DXF write of a helix asks for
// its spline, so a helix of many turns must stay cheap to ask.
#include <benchmark/benchmark.h>

#include "zendral_model/entity/helix.hpp"

namespace {

using zendral_model::Helix;

Helix helix(double turns) {
    Helix h;
    h.baseRadius = 10.0;
    h.topRadius = 25.0;
    h.height = 200.0;
    h.turns = turns;
    h.startAngle = 0.3;
    return h;
}

// The spline and heights of a helix with the given number of turns (4 to
// 4000 fit intervals).
void BM_HelixSpline3(benchmark::State& state) {
    const Helix h = helix(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        auto s = h.spline3();
        benchmark::DoNotOptimize(s.first.control.data());
        benchmark::DoNotOptimize(s.second.data());
    }
}
BENCHMARK(BM_HelixSpline3)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// The fit points alone, for comparison with the fit.
void BM_HelixFitPoints(benchmark::State& state) {
    const Helix h = helix(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        auto p = h.fit_points();
        benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_HelixFitPoints)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
