// An associative rectangular array of 1000 × 1000 items of a small source (a
// line and a circle): made through the array core, and drawn into a display
// list, where every item is a replay of the source block's drawing rather
// than an entity of its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/detail/space_build.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;
namespace array = zendral_engine::cmd::array;

constexpr std::uint32_t kSide = 1000;

ArrayParams grid() {
    ArrayParams p;
    p.source = "*";
    p.kind = RectArray{kSide, kSide, 4.0, 4.0, 0.0, 0.0};
    return p;
}

// A session holding the line and the circle to array, MAXARRAY raised to the
// million items.
struct ArraySession {
    zendral_engine::Session s = zendral_engine::Session::empty();
    std::vector<Handle> objects;
    ArraySession() {
        s.new_drawing(true);
        s.settings.maxarray = 10'000'000;
        for (EntityKind k : {EntityKind{Line{{0, 0, 0}, {3, 0, 0}}},
                             EntityKind{Circle{{1.5, 1.5, 0}, 1.0}}}) {
            auto h = s.add_entity(std::move(k));
            if (!h) std::abort();
            objects.push_back(*h);
        }
    }
};

void BM_CreateAssociative1000x1000(benchmark::State& state) {
    ArraySession a;
    const auto before = a.s.docs[a.s.current].drawing;
    for (auto _ : state) {
        auto made = array::create(a.s, a.objects, grid(), true, {0.0, 0.0});
        if (!made) std::abort();
        benchmark::DoNotOptimize(made.ok());
        state.PauseTiming();
        // Back to the two objects; the array drawing is freed off the clock.
        a.s.docs[a.s.current].drawing = before;
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(kSide) * kSide;
}
BENCHMARK(BM_CreateAssociative1000x1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drawing that holds the array, made once.
const Drawing& array_drawing() {
    static const std::shared_ptr<const Drawing> d = [] {
        ArraySession a;
        if (!array::create(a.s, a.objects, grid(), true, {0.0, 0.0})) std::abort();
        return a.s.docs[a.s.current].drawing;
    }();
    return *d;
}

zendral_render::Options options() {
    zendral_render::Options o;
    o.tolerance = 0.01; // a canvas at a modest zoom
    return o;
}

// The model space's display list, as the canvas builds it.
void BM_DrawArraySpace(benchmark::State& state) {
    const Drawing& d = array_drawing();
    const zendral_render::Options o = options();
    zendral_render::DisplayList l;
    for (auto _ : state) {
        l = zendral_render::build_space(d, Space::model(), o, false);
        benchmark::DoNotOptimize(l.prims.data());
    }
    state.counters["prims"] = static_cast<double>(l.prims.size());
    state.counters["model_entities"] = static_cast<double>(d.model.size());
}
BENCHMARK(BM_DrawArraySpace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on the calling thread, with the work the references cost: items
// replayed from the source block's drawing, not drawn entity by entity.
void BM_DrawArrayInsertStats(benchmark::State& state) {
    const Drawing& d = array_drawing();
    const zendral_render::Options o = options();
    std::vector<const Entity*> es;
    for (const auto& e : d.model.iter()) es.push_back(e.get());
    zendral_render::InsertStats stats;
    std::size_t prims = 0;
    for (auto _ : state) {
        zendral_render::Builder b(o);
        zendral_render::detail::draw_in_order(b, d, es, nullptr, nullptr);
        stats = zendral_render::insert_stats(b);
        prims = b.list.prims.size();
        benchmark::DoNotOptimize(b.list.prims.data());
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["drawn"] = static_cast<double>(stats.drawn);
    state.counters["replayed"] = static_cast<double>(stats.replayed);
    state.counters["entities"] = static_cast<double>(stats.entities);
    state.counters["boxed"] = static_cast<double>(stats.boxed);
    state.counters["coincident"] = static_cast<double>(stats.coincident);
}
BENCHMARK(BM_DrawArrayInsertStats)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
