// The preview of a grip drag with 500 selected objects: each cursor move asks
// the session for what the running grip edit shows. The time per iteration
// is the cost of one cursor move; it must stay under a frame (16 ms).
//
// The 500 lines fan out from one point and the hot grip is that point, so in
// STRETCH every selected line follows the dragged grip; in MOVE every one is
// moved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::GripRef;
using zendral_engine::Session;
using zendral_geom::Vec2;
using zendral_model::Handle;

constexpr std::size_t kSelected = 500;

// A session editing the shared start grip of kSelected selected lines, at
// the STRETCH prompt, or after `enters` presses of Enter at a later mode.
Session grip_edit(int enters) {
    Session s = Session::empty();
    s.new_drawing(true);
    std::vector<Handle> lines;
    for (std::size_t i = 0; i < kSelected; ++i) {
        const double a = static_cast<double>(i) * 0.0125;
        const zendral_model::Line l{{0.0, 0.0, 0.0}, {100.0 * std::cos(a), 100.0 * std::sin(a), 0.0}};
        auto h = s.add_entity(zendral_model::EntityKind{l});
        if (!h) std::abort();
        lines.push_back(*h);
    }
    s.set_selection(lines);
    if (!s.start_grip_edit({GripRef{lines.front(), 0}}).ok()) std::abort();
    for (int i = 0; i < enters; ++i) {
        if (!s.input(zendral_engine::Input{zendral_engine::Input::Enter{}}).ok()) std::abort();
    }
    if (!s.running) std::abort();
    return s;
}

// The cursor of the i-th move: circling near the grip.
Vec2 cursor(std::size_t i) {
    const double a = static_cast<double>(i % 360) * 0.0174533;
    return {5.0 * std::cos(a), 5.0 * std::sin(a)};
}

void run(benchmark::State& state, int enters) {
    const Session s = grip_edit(enters);
    std::size_t i = 0;
    for (auto _ : state) {
        auto shown = s.preview(cursor(i++));
        // Every line, and the band from the base point.
        if (shown.size() != kSelected + 1) std::abort();
        benchmark::DoNotOptimize(shown);
    }
}

void BM_GripPreviewStretch(benchmark::State& state) {
    run(state, 0);
}
BENCHMARK(BM_GripPreviewStretch)->Unit(benchmark::kMillisecond);

void BM_GripPreviewMove(benchmark::State& state) {
    run(state, 1);
}
BENCHMARK(BM_GripPreviewMove)->Unit(benchmark::kMillisecond);

} // namespace
