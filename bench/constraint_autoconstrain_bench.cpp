// AUTOCONSTRAIN on staircases of lines, each step's end on the next step's
// start, alternately level and upright: a run finds the coincident corners
// and the level and upright steps, and is offered (and refuses) parallel
// pairs up to the cap on proposals. Measured on 200 selected steps, the most
// one run looks at, and on 1,000 selected steps, of which it looks at the
// first 200; once on exact steps, where nothing moves, and once on steps
// whose corners are a little apart and out of true, so that each accepted
// constraint moves the geometry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "zendral_constraints/infer.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace {

namespace zm = zendral_model;
using zm::Handle;

struct Staircase {
    zm::Drawing drawing;
    std::vector<Handle> steps;
};

// `steps` lines from the origin; with `rough`, every corner is off by up to
// a hundredth of a unit, within the inference tolerance.
Staircase staircase(int steps, bool rough) {
    Staircase s{zm::Drawing::new_metric(), {}};
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < steps; ++i) {
        const bool level = i % 2 == 0;
        const double length = 4.0 + (i % 3);
        const double off = rough ? 0.01 * ((i * 7) % 5 - 2) / 2.0 : 0.0;
        const double nx = level ? x + length : x + off;
        const double ny = level ? y + off : y + length;
        const auto h = s.drawing.add(zm::Space::model(), zm::Common{},
                                     zm::EntityKind{zm::Line{{x, y, 0}, {nx, ny, 0}}});
        if (!h) std::abort();
        s.steps.push_back(*h);
        x = nx + off;
        y = ny - off;
    }
    return s;
}

void BM_AutoconstrainStaircase(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    const Staircase start = staircase(steps, state.range(1) != 0);
    std::size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zm::Drawing d = start.drawing;
        state.ResumeTiming();
        const auto ids = zendral_constraints::inference::autoconstrain(d, start.steps, {});
        added = ids.size();
        benchmark::DoNotOptimize(d);
    }
    state.counters["added"] = static_cast<double>(added);
}
BENCHMARK(BM_AutoconstrainStaircase)
    ->ArgsProduct({{200, 1000}, {0, 1}})
    ->ArgNames({"selected", "rough"})
    ->Unit(benchmark::kMillisecond);

} // namespace
