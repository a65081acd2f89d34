// DRAWORDER of 100,000 objects in a drawing of one million lines, run as the
// command line and the control channel run it (Session::execute, with the
// after-command hooks and the recorded undo step): every tenth line, so that
// the objects touch every chunk of the store, sent to the back, brought to
// the front and placed above one line in the middle; and the store's own
// block move the command makes, alone.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/store.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::Session;

constexpr std::uint64_t kMoved = 100'000;

std::vector<Handle> every_tenth() {
    std::vector<Handle> out;
    out.reserve(kMoved);
    for (std::uint64_t i = 0; i < kMoved; ++i)
        out.push_back(Handle{zendral_bench::kFirstHandle + i * 10});
    return out;
}

nlohmann::json args_of(const char* order) {
    nlohmann::json handles = nlohmann::json::array();
    for (Handle h : every_tenth()) handles.push_back(h.hex());
    nlohmann::json args = {{"handles", std::move(handles)}, {"order", order}};
    // Directly above the line in the middle of the drawing, which is not moved.
    args["reference"] = {Handle{zendral_bench::kFirstHandle + 500'001}.hex()};
    return args;
}

void run(benchmark::State& state, const char* order) {
    Session s = Session::empty();
    s.open_drawing(zendral_bench::million_lines(), "Drawing1", std::nullopt);
    const nlohmann::json args = args_of(order);
    std::uint64_t i = 0;
    for (auto _ : state) {
        const auto r = s.execute("draworder", args);
        if (!r.ok() || r->get().at("moved") != kMoved) std::abort();
        // The undo steps hold drawings that share most of the store; they are
        // let go now and then, outside the timing.
        if (++i % 16 == 0) {
            state.PauseTiming();
            s.docs[s.current].undo.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMoved));
}

void BM_DrawOrderBack(benchmark::State& state) {
    run(state, "back");
}
BENCHMARK(BM_DrawOrderBack)->Unit(benchmark::kMillisecond);

void BM_DrawOrderFront(benchmark::State& state) {
    run(state, "front");
}
BENCHMARK(BM_DrawOrderFront)->Unit(benchmark::kMillisecond);

void BM_DrawOrderAbove(benchmark::State& state) {
    run(state, "above");
}
BENCHMARK(BM_DrawOrderAbove)->Unit(benchmark::kMillisecond);

// The store's block move alone, on a copy that shares every chunk with the
// drawing, as a command's private copy does.
void BM_StoreMoveBlock(benchmark::State& state) {
    const Drawing d = zendral_bench::million_lines();
    const std::vector<Handle> moved = every_tenth();
    for (auto _ : state) {
        EntityStore copy = d.model;
        if (copy.move_block(moved, std::nullopt, false) != kMoved) std::abort();
        state.PauseTiming();
        copy = EntityStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMoved));
}
BENCHMARK(BM_StoreMoveBlock)->Unit(benchmark::kMillisecond);

} // namespace
