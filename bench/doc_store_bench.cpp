// The entity store and the drawing at one million entities: filling (one by
// one, and in one bulk append), finding by handle, taking a snapshot copy, and changing one entity after a copy.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;

constexpr std::uint64_t kCount = 1'000'000;

Entity line(std::uint64_t h) {
    Entity e;
    e.handle = Handle{h};
    e.kind.v = Line{{static_cast<double>(h), 0.0, 0.0}, {static_cast<double>(h) + 1.0, 1.0, 0.0}};
    return e;
}

// Built once and shared by the benchmarks that only read it or copy it.
const Drawing& million() {
    static const Drawing d = [] {
        Drawing d = Drawing::bare();
        for (std::uint64_t i = 0; i < kCount; ++i)
            if (!d.add(Space::model(), Common{}, line(0).kind).ok()) std::abort();
        return d;
    }();
    return d;
}

void BM_PushMillion(benchmark::State& state) {
    // One untimed fill first, so that the timed ones reuse memory the process
    // already has instead of measuring the system's first touch of new pages.
    {
        EntityStore warm;
        for (std::uint64_t h = 1; h <= kCount; ++h) warm.push(line(h));
    }
    for (auto _ : state) {
        EntityStore s;
        for (std::uint64_t h = 1; h <= kCount; ++h) s.push(line(h));
        benchmark::DoNotOptimize(s);
        state.PauseTiming(); // leave the teardown out
        s = EntityStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_PushMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same million in one bulk append, made by a function on every core.
void BM_AppendMillion(benchmark::State& state) {
    {
        EntityStore warm;
        warm.append(kCount, [](std::size_t k) { return line(k + 1); });
    }
    for (auto _ : state) {
        EntityStore s;
        s.append(kCount, [](std::size_t k) { return line(k + 1); });
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        s = EntityStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_AppendMillion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A million already listed, as a reader holds them, appended at once.
void BM_AppendMillionFromAList(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Entity> list;
        list.reserve(kCount);
        for (std::uint64_t h = 1; h <= kCount; ++h) list.push_back(line(h));
        EntityStore s;
        state.ResumeTiming();
        s.append(std::move(list));
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        s = EntityStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_AppendMillionFromAList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_GetByHandle(benchmark::State& state) {
    const Drawing& d = million();
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<std::uint64_t> pick(256, 256 + kCount - 1);
    std::vector<Handle> handles(4096);
    for (Handle& h : handles) h = Handle{pick(rng)};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.model.get(handles[i++ & 4095]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_GetByHandle);

void BM_CopyDrawing(benchmark::State& state) {
    const Drawing& d = million();
    for (auto _ : state) {
        Drawing copy = d;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyDrawing)->Unit(benchmark::kMicrosecond);

void BM_CopyThenModifyOne(benchmark::State& state) {
    const Drawing& d = million();
    std::uint64_t h = 256;
    for (auto _ : state) {
        Drawing copy = d;
        auto r = copy.modify_entity(Handle{h}, [](Entity& e) { e.common.layer = "Changed"; });
        benchmark::DoNotOptimize(r);
        h = 256 + (h * 7919) % kCount;
    }
}
BENCHMARK(BM_CopyThenModifyOne)->Unit(benchmark::kMicrosecond);

} // namespace
