// Recording undo steps on a drawing of one million entities: one command's
// worth of work (copy-on-write change of one entity, then the push), and the
// push alone on a stack already at its limit of 2000 steps.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>

#include "zendral_engine/session/doc_state.hpp"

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

} // namespace
