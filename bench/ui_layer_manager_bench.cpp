// What the Layer Properties Manager lists for a drawing of one million lines
// on 2,000 layers: the whole build (the walk for the used layers, the sort
// by lowered name, the filter and the search), a new search over the kept
// walk, and a frame that finds everything kept.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "zendral_engine/doc_state.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/layers.hpp"

namespace {

using namespace zendral_model;

constexpr std::uint32_t kLines = 1'000'000;
constexpr std::uint32_t kLayers = 2'000;

zendral_engine::DocState big_doc() {
    Drawing d = Drawing::bare();
    for (std::uint32_t i = 0; i < kLayers; ++i) d.layers.push_back(Layer::make("Layer-" + std::to_string(i)));
    for (std::uint32_t i = 0; i < kLines; ++i) {
        Common c;
        // Half the layers hold objects.
        c.layer = "Layer-" + std::to_string(i % (kLayers / 2));
        const double x = static_cast<double>(i % 1000);
        const double y = static_cast<double>(i / 1000);
        if (!d.add(Space::model(), std::move(c), EntityKind{Line{{x, y, 0.0}, {x + 0.5, y, 0.0}}}).ok())
            std::abort();
    }
    return zendral_engine::DocState::make(std::move(d), "Big", std::nullopt);
}

const zendral_engine::DocState& doc() {
    static const zendral_engine::DocState d = big_doc();
    return d;
}

void BuildListing(benchmark::State& state) {
    zendral_ui::layers::LpmState s;
    s.filter = zendral_ui::layers::LayerFilter::AllUsed;
    s.search = "layer-1*";
    (void)doc(); // the drawing is made outside the measured loop
    for (auto _ : state) benchmark::DoNotOptimize(zendral_ui::layers::build_listing(doc(), s));
}
BENCHMARK(BuildListing)->Unit(benchmark::kMillisecond);

// Each iteration types another search: the walk is kept, the list is not.
void NewSearchOverTheKeptWalk(benchmark::State& state) {
    zendral_ui::layers::LpmState s;
    (void)zendral_ui::layers::listing(doc(), s);
    bool flip = false;
    for (auto _ : state) {
        s.search = (flip = !flip) ? "layer-1?" : "layer-2?";
        benchmark::DoNotOptimize(zendral_ui::layers::listing(doc(), s).layers.size());
    }
}
BENCHMARK(NewSearchOverTheKeptWalk)->Unit(benchmark::kMicrosecond);

// An unchanged frame: nothing is built.
void UnchangedFrame(benchmark::State& state) {
    zendral_ui::layers::LpmState s;
    (void)zendral_ui::layers::listing(doc(), s);
    for (auto _ : state) benchmark::DoNotOptimize(zendral_ui::layers::listing(doc(), s).walk);
}
BENCHMARK(UnchangedFrame);

} // namespace
