// Recording undo steps on a drawing of one million entities: one command's
// worth of work (copy-on-write change of one entity, then the push), and the
// push alone on a stack already at its limit of 2000 steps. Then a script's
// pace on a new drawing: 30,000 steps that each add a circle, the stack at its
// limit for most of them, through the model alone and through the session
// (each line typed as a script types it).
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::DocState;
using zendral_engine::Snapshot;

constexpr std::uint64_t kCount = zendral_bench::kMillion;
constexpr std::uint64_t kFirst = zendral_bench::kFirstHandle;
using zendral_bench::million_lines;

// Each iteration is what a command that moves one line leaves behind: the
// drawing taken for writing (copied, sharing all but the touched chunk), the
// entity changed, and the state before recorded as one undo step. Every 256
// steps the stack is emptied outside the timing, which keeps the memory held
// by the private chunk and index copies of the steps bounded.
void BM_ChangeOneThenPushUndo(benchmark::State& state) {
    DocState doc = DocState::make(million_lines(), "Drawing1", std::nullopt);
    std::uint64_t i = 0;
    for (auto _ : state) {
        const Handle h{kFirst + (i * 7919) % kCount}; // spread over the chunks
        Snapshot before{"Move", doc.selection, doc.drawing};
        auto r = make_mut(doc.drawing).modify_entity(h, [](Entity& e) {
            e.kind.get<Line>()->a.y += 1.0;
        });
        if (!r.ok()) std::abort();
        doc.push_undo(std::move(before));
        if (++i % 256 == 0) {
            state.PauseTiming();
            doc.undo.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ChangeOneThenPushUndo)->Unit(benchmark::kMicrosecond);

// The push alone with the stack full: the redo stack is emptied, the oldest
// step dropped and the marks lowered.
void BM_PushUndoAtLimit(benchmark::State& state) {
    DocState doc = DocState::make(million_lines(), "Drawing1", std::nullopt);
    for (std::size_t k = 0; k < zendral_engine::kMaxUndo; ++k)
        doc.push_undo(Snapshot{"Move", {}, doc.drawing});
    doc.undo_mark();
    for (auto _ : state) doc.push_undo(Snapshot{"Move", doc.selection, doc.drawing});
    if (doc.undo.size() != zendral_engine::kMaxUndo) std::abort();
}
BENCHMARK(BM_PushUndoAtLimit)->Unit(benchmark::kMicrosecond);

constexpr int kScriptLines = 30'000;

// What each line of a circle script leaves in the model: the drawing taken
// for writing, a circle added, the drawing before pushed as an undo step
// (the oldest one dropped once 2000 are kept).
void BM_CircleStepsOnNewDrawing(benchmark::State& state) {
    for (auto _ : state) {
        DocState doc = DocState::make(Drawing::new_metric(), "Drawing1", std::nullopt);
        for (int i = 0; i < kScriptLines; ++i) {
            auto before = doc.drawing;
            auto added = make_mut(doc.drawing)
                             .add(Space::model(), Common{},
                                  EntityKind{Circle{{static_cast<double>(i), 0.0, 0.0}, 0.4}});
            if (!added) std::abort();
            doc.push_undo(Snapshot{"Circle", {}, std::move(before)});
        }
        state.PauseTiming();
        doc = DocState::make(Drawing::bare(), "Drawing1", std::nullopt);
        state.ResumeTiming();
    }
    state.counters["linesPerSecond"] = benchmark::Counter(
        static_cast<double>(kScriptLines) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CircleStepsOnNewDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same lines typed into a session as a script types them: the command
// started, its answers parsed, the after-command work and the undo step.
void BM_CircleLinesThroughSession(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int i = 0; i < kScriptLines; ++i)
        lines.push_back("circle " + std::to_string(i) + ",0 0.4");
    for (auto _ : state) {
        state.PauseTiming();
        zendral_engine::Session session = zendral_engine::Session::empty();
        session.new_drawing(true);
        state.ResumeTiming();
        for (const std::string& line : lines)
            if (!session.input_line(line, true)) std::abort();
        state.PauseTiming();
        if (session.docs.at(session.current).drawing->model.size() != lines.size()) std::abort();
        session = zendral_engine::Session::empty();
        state.ResumeTiming();
    }
    state.counters["linesPerSecond"] = benchmark::Counter(
        static_cast<double>(kScriptLines) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CircleLinesThroughSession)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
