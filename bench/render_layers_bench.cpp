// Display lists of a model space of one million lines, all on one layer or
// spread over 5,000 layers of the drawing's table. Every entity resolves its
// layer (visibility, colour, lineweight, linetype) by name, so the second case
// shows what a name lookup costs against a large table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "zendral_model/drawing.hpp"
#include "zendral_render/space.hpp"

namespace {

using namespace zendral_model;

constexpr std::uint64_t kLines = 1'000'000;
constexpr std::uint64_t kLayers = 5'000;

// A bare drawing with `layers` layers "L0" ... created in the table (colours
// and lineweights varied), and the lines on them in turn.
Drawing lines_on_layers(std::uint64_t layers) {
    Drawing d = Drawing::bare();
    for (std::uint64_t i = 0; i < layers; ++i) {
        Layer l = Layer::make("L" + std::to_string(i));
        l.color = Color::Index{static_cast<std::uint8_t>(1 + i % 250)};
        l.lineweight = Lineweight::of_mm100(static_cast<std::uint16_t>(i % 4 * 25));
        d.layers.push_back(std::move(l));
    }
    for (std::uint64_t i = 0; i < kLines; ++i) {
        const double x = static_cast<double>(i % 1000) * 4.0;
        const double y = static_cast<double>(i / 1000) * 4.0;
        Common c;
        c.layer = "L" + std::to_string(i % layers);
        // Names as users type them: the case differs from the table's.
        if (i % 2 == 1) c.layer[0] = 'l';
        if (!d.add(Space::model(), std::move(c), EntityKind{Line{{x, y, 0}, {x + 3, y + 1, 0}}})
                 .ok())
            std::abort();
    }
    return d;
}

void build(benchmark::State& state, const Drawing& d) {
    zendral_render::Options o;
    o.tolerance = 0.01;
    zendral_render::DisplayList l;
    for (auto _ : state) {
        l = zendral_render::build_space(d, Space::model(), o, false);
        benchmark::DoNotOptimize(l.prims.data());
    }
    state.counters["prims"] = static_cast<double>(l.prims.size());
    state.counters["layers"] = static_cast<double>(d.layers.size());
}

void BM_LinesOneLayer(benchmark::State& state) {
    static const Drawing d = lines_on_layers(1);
    build(state, d);
}
BENCHMARK(BM_LinesOneLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LinesFiveThousandLayers(benchmark::State& state) {
    static const Drawing d = lines_on_layers(kLayers);
    build(state, d);
}
BENCHMARK(BM_LinesFiveThousandLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
