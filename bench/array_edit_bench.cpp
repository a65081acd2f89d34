// ARRAYEDIT changing the column count of an associative rectangular array of
// 100 × 100 items (10,000 item references in its block), the way the command
// line and the control channel run it; each step goes from 100 to 101
// columns or back, so every one regenerates the array block, points the
// reference at it and drops the old block. The target is under 50 ms a step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::Session;

// A drawing with one associative array of 100 × 100 copies of a line and a
// circle, as a file would bring it.
Drawing array_drawing(Handle& reference) {
    Drawing d = Drawing::bare();
    auto source = std::make_shared<Block>(Block::make("*U1"));
    source->entities.push(Entity{Handle{d.next_handle++}, {}, EntityKind{Line{{0, 0, 0}, {4, 0, 0}}}});
    source->entities.push(Entity{Handle{d.next_handle++}, {}, EntityKind{Circle{{2, 2, 0}, 1}}});
    d.blocks["*U1"] = source;

    ArrayParams params;
    params.source = "*U1";
    params.kind = RectArray{100, 100, 10, 10, 0, 0};
    auto items = params.item_entities(d);
    if (!items) std::abort();
    auto block = std::make_shared<Block>(Block::make("*U2"));
    block->entities.reserve(items->size());
    for (Entity& e : *items) block->entities.push(std::move(e));
    block->array = std::move(params);
    d.blocks["*U2"] = block;

    Insert ins;
    ins.block = "*U2";
    auto added = d.add(Space::model(), Common{}, EntityKind{std::move(ins)});
    if (!added) std::abort();
    reference = *added;
    return d;
}

// Each iteration changes the count once. Every 16 steps the undo stack is
// emptied outside the timing, so the memory the recorded steps hold stays
// bounded.
void BM_ArrayEditCount(benchmark::State& state) {
    Session s = Session::empty();
    Handle reference;
    s.open_drawing(array_drawing(reference), "Drawing1", std::nullopt);
    const nlohmann::json wider = {{"handle", reference.hex()}, {"cols", 101}};
    const nlohmann::json back = {{"handle", reference.hex()}, {"cols", 100}};
    std::uint64_t i = 0;
    for (auto _ : state) {
        auto r = s.execute("arrayedit", i % 2 == 0 ? wider : back);
        if (!r.ok()) std::abort();
        if (++i % 16 == 0) {
            state.PauseTiming();
            s.docs[s.current].undo.clear();
            state.ResumeTiming();
        }
    }
    // The array still stands for the count of the last step.
    const Drawing& d = *s.docs[s.current].drawing;
    const auto* entity = d.entity(reference);
    if (!entity) std::abort();
    const auto params = d.array_params(**entity);
    if (!params || std::get<RectArray>(params->kind).cols != (i % 2 == 1 ? 101u : 100u)) std::abort();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 10'000));
}
BENCHMARK(BM_ArrayEditCount)->Unit(benchmark::kMillisecond);

// The runner alone, without the session's checks and undo step around it.
void BM_ArrayEditRunner(benchmark::State& state) {
    Session s = Session::empty();
    Handle reference;
    s.open_drawing(array_drawing(reference), "Drawing1", std::nullopt);
    const nlohmann::json wider = {{"handle", reference.hex()}, {"cols", 101}};
    const nlohmann::json back = {{"handle", reference.hex()}, {"cols", 100}};
    std::uint64_t i = 0;
    for (auto _ : state) {
        auto r = zendral_engine::cmd::array::edit::run_arrayedit(s, i++ % 2 == 0 ? wider : back);
        if (!r.ok()) std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 10'000));
}
BENCHMARK(BM_ArrayEditRunner)->Unit(benchmark::kMillisecond);

} // namespace
