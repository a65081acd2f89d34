// Tessellation of arcs, ellipses and bulge polylines: the inner loop of
// rendering, extents and snapping.
#include <benchmark/benchmark.h>

#include <vector>

#include "zendral_geom/curve.hpp"

namespace {

using namespace zendral_geom;

void BM_ArcTessellate(benchmark::State& state) {
    const Arc arc{{0, 0}, 100.0, 0.3, 5.9};
    const double tolerance = 1.0 / static_cast<double>(state.range(0));
    std::vector<Vec2> out;
    for (auto _ : state) {
        out.clear();
        arc.tessellate(tolerance, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ArcTessellate)->Arg(10)->Arg(100)->Arg(10000);

void BM_EllipseTessellate(benchmark::State& state) {
    const Ellipse e{{0, 0}, {100, 20}, 0.4, 0.0, 0.0};
    std::vector<Vec2> out;
    for (auto _ : state) {
        out.clear();
        e.tessellate(0.01, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EllipseTessellate);

void BM_PolylineTessellate(benchmark::State& state) {
    Polyline p;
    for (int i = 0; i < 1000; ++i)
        p.vertices.push_back({{static_cast<double>(i), (i % 2) * 3.0}, (i % 3) * 0.4, 0, 0});
    p.closed = true;
    for (auto _ : state) benchmark::DoNotOptimize(p.tessellate(0.01));
}
BENCHMARK(BM_PolylineTessellate);

} // namespace
