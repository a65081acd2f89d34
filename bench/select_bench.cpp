// Selection on a drawing of a million entities: building the spatial index,
// then a pick at a point and a window selection through it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "zendral_model/drawing.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/select/spatial.hpp"

namespace {

using namespace zendral_model;
using namespace zendral_engine;

constexpr int kSide = 1000; // a kSide × kSide grid of entities, 10 units apart

// Short lines, with a circle in every seventh cell and a text in every
// eleventh, over a square 10000 units wide.
const Drawing& million() {
    static const Drawing d = [] {
        Drawing out = Drawing::bare();
        for (int i = 0; i < kSide * kSide; ++i) {
            const double x = 10.0 * (i % kSide);
            const double y = 10.0 * (i / kSide);
            EntityKind kind = EntityKind{Line{{x, y, 0}, {x + 4, y + 3, 0}}};
            if (i % 7 == 0) kind = EntityKind{Circle{{x + 2, y + 2, 0}, 2.0}};
            if (i % 11 == 0) {
                Text t;
                t.insert = {x, y, 0};
                t.height = 1.0;
                t.value = "AB";
                kind = EntityKind{t};
            }
            (void)out.add(Space::model(), Common{}, std::move(kind));
        }
        return out;
    }();
    return d;
}

// Every iteration, of every run, sees another DIMSCALE, so nothing cached or
// reusable applies and the whole index is built.
void BM_IndexBuildMillion(benchmark::State& state) {
    Drawing d = million();
    static double scale = 1.0;
    for (auto _ : state) {
        scale += 1e-6;
        d.header.set("DIMSCALE", HVal{HVal::Real{scale}});
        benchmark::DoNotOptimize(spatial::index_store(d, d.model));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_IndexBuildMillion)->Unit(benchmark::kMillisecond);

void BM_PickMillion(benchmark::State& state) {
    const Drawing& d = million();
    (void)spatial::index(d, Space::model()); // built before timing
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> pos(0.0, 10.0 * kSide);
    for (auto _ : state) {
        benchmark::DoNotOptimize(select::pick(d, Space::model(), pos(rng), pos(rng), 0.5));
    }
}
BENCHMARK(BM_PickMillion)->Unit(benchmark::kMicrosecond);

// A window of 100 × 100 units: about a hundred entities inside or crossing.
void BM_WindowMillion(benchmark::State& state) {
    const Drawing& d = million();
    (void)spatial::index(d, Space::model());
    const bool crossing = state.range(0) != 0;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> pos(0.0, 10.0 * kSide - 100.0);
    for (auto _ : state) {
        const double x = pos(rng);
        const double y = pos(rng);
        benchmark::DoNotOptimize(
            select::select_window(d, Space::model(), {{x, y}, {x + 100, y + 100}}, crossing));
    }
}
BENCHMARK(BM_WindowMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
