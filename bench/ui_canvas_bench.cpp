// The canvas's work for a new view of a display list of one million short
// lines: the primitive boxes worked out once per list, and the shapes of a
// view at the extents (every line under a screen point) and zoomed in
// (nearly every line outside the view).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zendral_ui/canvas/canvas.hpp"

namespace {

using namespace zendral_ui::canvas;
using zendral_geom::Vec2;

constexpr std::uint32_t kLines = 1'000'000;

// A 1000 × 1000 grid of lines 0.5 long, 4 apart, in 250 colours.
const DisplayList& grid() {
    static const DisplayList list = [] {
        DisplayList l;
        l.prims.reserve(kLines);
        l.points.reserve(2 * kLines);
        for (std::uint32_t i = 0; i < kLines; ++i) {
            const Vec2 a{static_cast<double>(i % 1000) * 4.0, static_cast<double>(i / 1000) * 4.0};
            DPrim p;
            p.kind = zendral_render::kPolyline;
            p.handle = i + 1;
            p.first = static_cast<std::uint32_t>(l.points.size());
            p.count = 2;
            p.rgb = {static_cast<std::uint8_t>(i % 250), 100, 200};
            l.points.push_back(a);
            l.points.push_back(a + Vec2{0.5, 0.25});
            l.prims.push_back(p);
            l.bounds.add(a);
        }
        return l;
    }();
    return list;
}

// 1600 × 900 points showing the whole grid, or a 40-unit-high part of it.
ViewMap view(double height) {
    return ViewMap::of_view(Rect{0, 0, 1600, 900}, zendral_engine::View{{2000, 2000}, height});
}

void BM_PrimBoxes(benchmark::State& state) {
    const DisplayList& l = grid();
    for (auto _ : state) benchmark::DoNotOptimize(prim_boxes(l));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_PrimBoxes)->Unit(benchmark::kMillisecond);

void BM_DrawListNewView(benchmark::State& state) {
    const DisplayList& l = grid();
    const std::vector<zendral_geom::Bounds2> boxes = prim_boxes(l);
    const ViewMap v = view(static_cast<double>(state.range(0)));
    std::size_t shapes = 0;
    for (auto _ : state) {
        Shapes out;
        draw_list(out, v, l, {34, 40, 47}, false, boxes);
        shapes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["shapes"] = static_cast<double>(shapes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_DrawListNewView)->Arg(4200)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace
