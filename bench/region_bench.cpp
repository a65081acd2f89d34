// UNION of two regions of 1,000 straight edges each. Target: under 50 ms.
//
// The regions are two 1,000-sided polygons side by side whose boundaries never
// meet, so every one of the 1,000,000 pairs of edges is examined before the
// loops are kept: the worst case of the meeting test at this size. The
// "nested" case puts the smaller polygon inside the larger one, where each
// edge box overlaps many others and the box filter helps least.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/inquiry/regions.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/region.hpp"

namespace {

namespace rg = zendral_engine::cmd::inquiry::regions;
using zendral_model::HatchLoop;
using zendral_model::Region;

constexpr int kEdges = 1'000;

Region polygon(zendral_geom::Vec2 centre, double radius) {
    HatchLoop loop;
    loop.outer = true;
    for (int i = 0; i < kEdges; ++i) {
        const double t = 2.0 * std::numbers::pi * i / kEdges;
        loop.vertices.push_back(zendral_geom::PolyVertex::make(
            {centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)}));
    }
    return Region{{loop}};
}

// The pair of regions of one case: beside each other, or one inside the other.
std::pair<Region, Region> regions(bool nested) {
    if (nested) return {polygon({0, 0}, 100), polygon({0, 0}, 50)};
    return {polygon({0, 0}, 100), polygon({300, 0}, 100)};
}

void BM_Combine(benchmark::State& state) {
    const auto [a, b] = regions(state.range(0) != 0);
    for (auto _ : state) {
        auto r = rg::combine(a.loops, b, rg::Op::Union);
        if (!r.ok()) state.SkipWithError("combine failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Combine)->Arg(0)->Arg(1)->ArgName("nested")->Unit(benchmark::kMillisecond);

// The whole command: reading the regions, combining, and writing the result
// to the drawing; a fresh drawing for each run is made outside the timing.
void BM_RunUnion(benchmark::State& state) {
    const auto [a, b] = regions(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        zendral_engine::Session s = zendral_engine::Session::empty();
        s.open_drawing(zendral_model::Drawing::bare(), "Bench", std::nullopt);
        zendral_model::Drawing* d = *s.doc_mut();
        const auto ha = d->add(zendral_model::Space::model(), {}, zendral_model::EntityKind{a});
        const auto hb = d->add(zendral_model::Space::model(), {}, zendral_model::EntityKind{b});
        const nlohmann::json args = {{"handles", {ha->hex(), hb->hex()}}};
        state.ResumeTiming();
        auto r = rg::run_union(s, args);
        if (!r.ok()) state.SkipWithError("union failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RunUnion)->Arg(0)->Arg(1)->ArgName("nested")->Unit(benchmark::kMillisecond);

} // namespace
