// The LAYER listing of a drawing of one million lines: every layer with
// whether objects use it, run the way palettes and the control channel run
// it (Session::execute), and the walk that finds the layers in use alone.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::Session;

constexpr int kLayers = 50;

// One million lines spread over 50 layers in runs of 1000, so that the walk
// meets a new layer name every thousand objects, plus the drawing's own two.
Session million_on_layers() {
    zendral_model::Drawing d = zendral_bench::million_lines();
    for (int i = 0; i < kLayers; ++i) d.ensure_layer("Layer " + std::to_string(i));
    std::uint64_t n = 0;
    for (const zendral_model::Handle h : d.model.handles()) {
        const std::string layer = "Layer " + std::to_string((n++ / 1000) % kLayers);
        if (!d.model.modify(h, [&](zendral_model::Entity& x) { x.common.layer = layer; }))
            std::abort();
    }
    Session s = Session::empty();
    s.open_drawing(std::move(d), "Drawing1", std::nullopt);
    return s;
}

void BM_LayerList(benchmark::State& state) {
    Session s = million_on_layers();
    const nlohmann::json args = nlohmann::json::object();
    for (auto _ : state) {
        auto r = s.execute("layer", args);
        if (!r.ok() || r->get().at("layers").size() != kLayers + 2) std::abort();
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * zendral_bench::kMillion));
}
BENCHMARK(BM_LayerList)->Unit(benchmark::kMillisecond);

void BM_UsedLayers(benchmark::State& state) {
    Session s = million_on_layers();
    const zendral_model::Drawing& d = *s.docs[s.current].drawing;
    for (auto _ : state) {
        auto used = zendral_engine::cmd::layer::used_layers(d);
        if (used.size() != kLayers) std::abort();
        benchmark::DoNotOptimize(used);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * zendral_bench::kMillion));
}
BENCHMARK(BM_UsedLayers)->Unit(benchmark::kMillisecond);

} // namespace
