// STRETCH of a crossing window holding 100,000 lines of a drawing of one
// million, run the way the command line, palettes and the control channel
// run it: through Session::execute, with the window selection, the argument
// reading, the after-command checks and the recorded undo step.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::Session;

constexpr std::uint64_t kStretched = 100'000;

// Line i runs from (i, 0) to (i + 1, 1): the window from x = 400000.5 to
// 499999.5 meets lines 400000 to 499999, and holds both ends of all of them
// but the two at its sides.
nlohmann::json stretch_args(double dy) {
    return {{"window", {{400000.5, -1.0}, {499999.5, 2.0}}}, {"delta", {0.0, dy}}};
}

void check_stretched(const zendral_engine::EngineResult<zendral_engine::JsonValue>& r) {
    if (!r.ok() || r->get().at("stretched") != kStretched) std::abort();
}

Session million() {
    Session s = Session::empty();
    s.open_drawing(zendral_bench::million_lines(), "Drawing1", std::nullopt);
    return s;
}

// Each iteration stretches the drawing the previous one left, up and then
// down again, so the window keeps holding the same lines and the spatial
// index has to follow every change. Every 16 steps the undo stack is emptied
// outside the timing, so the memory the recorded steps hold stays bounded.
void BM_StretchWindow(benchmark::State& state) {
    Session s = million();
    const nlohmann::json up = stretch_args(0.25);
    const nlohmann::json down = stretch_args(-0.25);
    std::uint64_t i = 0;
    for (auto _ : state) {
        check_stretched(s.execute("stretch", i % 2 == 0 ? up : down));
        if (++i % 16 == 0) {
            state.PauseTiming();
            s.docs[s.current].undo.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kStretched));
}
BENCHMARK(BM_StretchWindow)->Unit(benchmark::kMillisecond);

// The same stretch on a drawing the canvas has shown before: each iteration
// starts again from the untouched drawing, whose spatial index is built.
void BM_StretchShownDrawing(benchmark::State& state) {
    Session s = million();
    const zendral_engine::DrawingPtr shown = s.docs[s.current].drawing;
    const nlohmann::json args = stretch_args(0.25);
    for (auto _ : state) {
        state.PauseTiming();
        s.docs[s.current].drawing = shown;
        s.docs[s.current].undo.clear();
        state.ResumeTiming();
        check_stretched(s.execute("stretch", args));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kStretched));
}
BENCHMARK(BM_StretchShownDrawing)->Unit(benchmark::kMillisecond);

} // namespace
