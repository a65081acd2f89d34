// QSELECT over one million entities of mixed kinds (lines, circles, arcs,
// polylines and text on four layers), run the way the Quick Select dialog
// runs it: through Session::execute, the new selection included. One
// condition on a common property (the layer), one on a kind's own value
// (the radius) with and without a type filter, and QSELECT.INFO over the
// same drawing.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Session;
using namespace zendral_model;

constexpr std::array<const char*, 4> kLayers = {"0", "Walls", "Doors", "Text"};

// Kinds in turn: line, circle, arc, polyline, text.
Drawing mixed_million() {
    Drawing d = Drawing::bare();
    for (const char* name : kLayers) d.ensure_layer(name);
    for (std::uint64_t i = 0; i < zendral_bench::kMillion; ++i) {
        const double x = static_cast<double>(i % 1000);
        const double y = static_cast<double>(i / 1000);
        Common c;
        c.layer = kLayers[i % kLayers.size()];
        EntityKind kind;
        switch (i % 5) {
        case 0:
            kind = EntityKind{Line{{x, y, 0}, {x + 1, y + 1, 0}}};
            break;
        case 1:
            kind = EntityKind{Circle{{x, y, 0}, 1.0 + static_cast<double>((i / 5) % 10)}};
            break;
        case 2:
            kind = EntityKind{Arc{{x, y, 0}, 2.0, 0.0, 1.5}};
            break;
        case 3: {
            LwPolyline pl;
            pl.vertices = {{{x, y}, 0, 0, 0}, {{x + 1, y}, 0, 0, 0}, {{x + 1, y + 1}, 0, 0, 0}};
            kind = EntityKind{std::move(pl)};
            break;
        }
        default: {
            Text t;
            t.insert = {x, y, 0};
            t.height = 0.25;
            t.value = "T" + std::to_string(i);
            kind = EntityKind{std::move(t)};
            break;
        }
        }
        if (!d.add(Space::model(), c, std::move(kind)).ok()) std::abort();
    }
    return d;
}

Session& session() {
    static Session s = [] {
        Session out = Session::empty();
        out.open_drawing(mixed_million(), "Drawing1", std::nullopt);
        return out;
    }();
    return s;
}

void run(benchmark::State& state, const nlohmann::json& args, std::uint64_t expected) {
    Session& s = session();
    for (auto _ : state) {
        auto r = s.execute("qselect", args);
        if (!r.ok() || r->get().at("selected") != expected) std::abort();
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * zendral_bench::kMillion));
}

void BM_QselectLayer(benchmark::State& state) {
    run(state, {{"property", "layer"}, {"operator", "="}, {"value", "walls"}}, 250'000);
}
BENCHMARK(BM_QselectLayer)->Unit(benchmark::kMillisecond);

void BM_QselectCircleRadius(benchmark::State& state) {
    // Radii 1 to 10 in turn: 6 to 10 are above 5.
    run(state, {{"type", "Circle"}, {"property", "radius"}, {"operator", ">"}, {"value", 5}},
        100'000);
}
BENCHMARK(BM_QselectCircleRadius)->Unit(benchmark::kMillisecond);

void BM_QselectRadiusAnyType(benchmark::State& state) {
    // Circles and arcs have a radius (the arcs' 2 is not above 5).
    run(state, {{"property", "radius"}, {"operator", ">"}, {"value", 5}}, 100'000);
}
BENCHMARK(BM_QselectRadiusAnyType)->Unit(benchmark::kMillisecond);

void BM_QselectInfo(benchmark::State& state) {
    Session& s = session();
    for (auto _ : state) {
        auto r = s.execute("qselect.info", nlohmann::json::object());
        if (!r.ok() || r->get().at("count") != zendral_bench::kMillion) std::abort();
    }
}
BENCHMARK(BM_QselectInfo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
