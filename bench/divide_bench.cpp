// DIVIDE on a long polyline: 20,000 vertices, straight and bulged pieces in
// turn, cut into the largest count of 32,767 segments. The marker positions
// come from one forward walk over the pieces; the command run adds the 32,766
// point markers and records the undo step as a JSON run does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/cmd/draw/divide.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::DocState;
using zendral_engine::Session;
namespace curves = zendral_engine::cmd::curves;

constexpr std::size_t kVertices = 20000;
constexpr std::size_t kSegments = 32767;

// A zigzag whose every third piece is an arc.
EntityKind long_polyline() {
    LwPolyline pl;
    pl.vertices.reserve(kVertices);
    for (std::size_t i = 0; i < kVertices; ++i) {
        const double x = static_cast<double>(i);
        const double y = (i % 2 == 0) ? 0.0 : 1.5;
        pl.vertices.push_back({{x, y}, (i % 3 == 0) ? 0.4 : 0.0, 0.0, 0.0});
    }
    return EntityKind{std::move(pl)};
}

void BM_DividePositions(benchmark::State& state) {
    const auto chain = curves::Chain::of(long_polyline());
    if (!chain) std::abort();
    for (auto _ : state) {
        auto points = zendral_engine::cmd::draw2::divide_points(*chain, kSegments);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["pieces"] = static_cast<double>(chain->segments.size());
}
BENCHMARK(BM_DividePositions)->Unit(benchmark::kMillisecond);

// The same positions looked up one by one from the start of the path, which
// is what the walk replaces: marks × pieces steps.
void BM_DividePositionsOneByOne(benchmark::State& state) {
    const auto chain = curves::Chain::of(long_polyline());
    if (!chain) std::abort();
    const double total = chain->len();
    for (auto _ : state) {
        std::vector<curves::PointDir> points;
        for (std::size_t i = 1; i < kSegments; ++i) {
            const double d = (static_cast<double>(i) * total) / static_cast<double>(kSegments);
            if (auto p = chain->at_length(d)) points.push_back(*p);
        }
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_DividePositionsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole JSON run through the session: the chain built from the entity,
// the positions, 32,766 point entities added and one undo step. Each run is
// undone outside the timing so that every iteration starts from one entity.
void BM_DivideCommand(benchmark::State& state) {
    Drawing drawing = Drawing::bare();
    auto added = drawing.add(Space::model(), Common{}, long_polyline());
    if (!added) std::abort();
    Session session = Session::empty();
    session.docs.push_back(DocState::make(std::move(drawing), "Drawing1", std::nullopt));
    session.current = 0;
    const nlohmann::json args = {{"handle", added->hex()}, {"segments", kSegments}};
    for (auto _ : state) {
        auto r = session.execute("divide", args);
        if (!r) std::abort();
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        if (!session.undo()) std::abort();
        state.ResumeTiming();
    }
    state.counters["markers"] = static_cast<double>(kSegments - 1);
}
BENCHMARK(BM_DivideCommand)->Unit(benchmark::kMillisecond);

} // namespace
