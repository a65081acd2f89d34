// MOVE of 100,000 selected lines in a drawing of one million, run the way the
// command line, palettes and the control channel run it: through
// Session::execute, with the argument reading, the after-command checks and
// the recorded undo step; and the same move followed by its undo.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::Session;

constexpr std::uint64_t kSelected = 100'000;

// A session whose current drawing holds the million lines, with every tenth
// one selected: the selection touches every chunk of the store.
Session million_with_selection() {
    Session s = Session::empty();
    s.open_drawing(zendral_bench::million_lines(), "Drawing1", std::nullopt);
    std::vector<Handle> chosen;
    chosen.reserve(kSelected);
    for (std::uint64_t i = 0; i < kSelected; ++i)
        chosen.push_back(Handle{zendral_bench::kFirstHandle + i * 10});
    s.set_selection(std::move(chosen));
    return s;
}

void check_moved(const zendral_engine::EngineResult<zendral_engine::JsonValue>& r) {
    if (!r.ok() || r->get().at("moved") != kSelected) std::abort();
}

// Each iteration moves the selection once more. Every 16 steps the undo
// stack is emptied outside the timing, so the memory the recorded steps hold
// stays bounded.
void BM_MoveSelected(benchmark::State& state) {
    Session s = million_with_selection();
    const nlohmann::json args = {{"delta", {1.0, 0.5}}};
    std::uint64_t i = 0;
    for (auto _ : state) {
        check_moved(s.execute("move", args));
        if (++i % 16 == 0) {
            state.PauseTiming();
            s.docs[s.current].undo.clear();
            state.ResumeTiming();
        }
    }
    if (s.docs[s.current].undo.empty() && i % 16 != 0) std::abort();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSelected));
}
BENCHMARK(BM_MoveSelected)->Unit(benchmark::kMillisecond);

// The move and then the undo that puts the drawing back.
void BM_MoveThenUndo(benchmark::State& state) {
    Session s = million_with_selection();
    const nlohmann::json args = {{"delta", {1.0, 0.5}}};
    const std::vector<Handle> chosen = s.selection();
    for (auto _ : state) {
        // Undo gives back the selection of its own step; the next move takes
        // the same objects again.
        state.PauseTiming();
        s.set_selection(chosen);
        state.ResumeTiming();
        check_moved(s.execute("move", args));
        auto undone = s.undo();
        if (!undone.ok() || undone->value_or("") != "Move") std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSelected));
}
BENCHMARK(BM_MoveThenUndo)->Unit(benchmark::kMillisecond);

} // namespace
