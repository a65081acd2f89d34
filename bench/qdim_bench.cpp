// The QDIM preview for one cursor move: 1,000 selected objects (the most the
// preview takes) of a drawing of 100,000, collected, planned and turned into
// preview dimensions, as the canvas asks for it on every move. The target is
// one frame: under 16 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::Session;

constexpr int kObjects = 100'000;
constexpr int kSelected = 1'000;

// Object i stands at x = 3i: a line from (3i, 0) to (3i + 1, 2) or, for the
// radius run, an arc of radius 1 about (3i, 0) from 0 to 90 degrees; either
// gives two points, so 1,000 of them give the preview's 2,000 points. Every
// hundredth object is selected.
Session qdim_session(bool arcs) {
    Drawing d = Drawing::new_metric();
    std::vector<Handle> selected;
    for (int i = 0; i < kObjects; ++i) {
        const double x = 3.0 * i;
        EntityKind kind = arcs ? EntityKind{Arc{{x, 0, 0}, 1.0, 0.0, std::numbers::pi / 2}}
                               : EntityKind{Line{{x, 0, 0}, {x + 1, 2, 0}}};
        auto h = d.add(Space::model(), Common{}, std::move(kind));
        if (!h) std::abort();
        if (i % (kObjects / kSelected) == 0) selected.push_back(*h);
    }
    Session s = Session::empty();
    s.open_drawing(std::move(d), "Drawing1", std::nullopt);
    s.set_selection(selected);
    if (!s.cmdline("qdim").ok()) std::abort();
    return s;
}

void preview_moves(benchmark::State& state, Session& s, std::size_t expected) {
    double y = 5.0;
    for (auto _ : state) {
        // A new cursor position each move, above the objects.
        y = y > 50.0 ? 5.0 : y + 0.25;
        auto shown = s.preview({150'000.0, y});
        if (shown.size() != expected) std::abort();
        benchmark::DoNotOptimize(shown);
    }
}

void BM_QdimPreviewContinuous(benchmark::State& state) {
    Session s = qdim_session(false);
    // 2,000 points, no two at the same x: 1,999 dimensions.
    preview_moves(state, s, 2 * kSelected - 1);
}
BENCHMARK(BM_QdimPreviewContinuous)->Unit(benchmark::kMillisecond);

void BM_QdimPreviewBaseline(benchmark::State& state) {
    Session s = qdim_session(false);
    if (!s.cmdline("b").ok()) std::abort();
    preview_moves(state, s, 2 * kSelected - 1);
}
BENCHMARK(BM_QdimPreviewBaseline)->Unit(benchmark::kMillisecond);

void BM_QdimPreviewRadius(benchmark::State& state) {
    Session s = qdim_session(true);
    if (!s.cmdline("r").ok()) std::abort();
    preview_moves(state, s, kSelected);
}
BENCHMARK(BM_QdimPreviewRadius)->Unit(benchmark::kMillisecond);

} // namespace
