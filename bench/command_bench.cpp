// One JSON command on a drawing of one million lines, run through the session
// as palettes, scripts and the control channel run it: the availability check,
// the runner (which moves one line), the after-command work, the check for
// infinite numbers and the undo step. The time per iteration is the latency of
// one small editing command on a large drawing.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::CommandSpec;
using zendral_engine::DocState;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_engine::Session;

constexpr std::uint64_t kCount = zendral_bench::kMillion;
constexpr std::uint64_t kFirst = zendral_bench::kFirstHandle;
using zendral_bench::million_lines;

// Moves the line named by `handle` up by one unit.
EngineResult<JsonValue> nudge(Session& session, const nlohmann::json& args) {
    auto targets = zendral_engine::targets(args, {});
    if (!targets) return zendral_base::fail(targets.error());
    auto drawing = session.doc_mut();
    if (!drawing) return zendral_base::fail(drawing.error());
    for (const Handle h : *targets) {
        auto moved = (*drawing)->modify_entity(h, [](Entity& e) {
            if (auto* line = e.kind.get<Line>()) {
                line->a.y += 1.0;
                line->b.y += 1.0;
            }
        });
        if (!moved) return zendral_base::fail(moved.error());
    }
    return JsonValue(nlohmann::json{{"moved", targets->size()}});
}

CommandSpec nudge_spec() {
    CommandSpec spec;
    spec.name = "bench.nudge";
    spec.title = "Nudge";
    spec.params = "{handle: hex}";
    spec.enabled = &zendral_engine::has_doc;
    spec.run = &nudge;
    spec.undoable = true;
    return spec;
}

// Each iteration runs the command on a line spread over the chunks, so every
// command copies a different chunk and index shard. Every 256 commands the
// undo stack is emptied outside the timing, which keeps the memory held by
// the private copies of the steps bounded.
void run_commands(benchmark::State& state, bool undoable) {
    Session session = Session::empty();
    session.docs.push_back(DocState::make(million_lines(), "Drawing1", std::nullopt));
    session.current = 0;
    CommandSpec spec = nudge_spec();
    spec.undoable = undoable;

    std::uint64_t i = 0;
    for (auto _ : state) {
        const Handle h{kFirst + (i * 7919) % kCount};
        const nlohmann::json args = {{"handle", h.hex()}};
        auto r = session.execute(spec, args);
        if (!r) std::abort();
        benchmark::DoNotOptimize(r);
        if (++i % 256 == 0) {
            state.PauseTiming();
            // One step per undoable command, none otherwise.
            if (session.docs[0].undo.size() != (undoable ? 256u : 0u)) std::abort();
            session.docs[0].undo.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The whole command: the change, the check of the changed chunk for infinite
// numbers and the undo step.
void BM_JsonCommandWithUndoStep(benchmark::State& state) {
    run_commands(state, true);
}
BENCHMARK(BM_JsonCommandWithUndoStep)->Unit(benchmark::kMicrosecond);

// The same command marked not undoable: no check and no undo step, which
// shows what those two cost.
void BM_JsonCommandWithoutUndo(benchmark::State& state) {
    run_commands(state, false);
}
BENCHMARK(BM_JsonCommandWithoutUndo)->Unit(benchmark::kMicrosecond);

} // namespace
