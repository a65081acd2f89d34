// A Lisp program walking a drawing of 1,000,000 entities with ENTNEXT, one
// call per entity, through the real built-in and the evaluator: the first
// call orders the handles of every space, the others go on in the kept order.
// Half of the entities are in model space and half in a layout, interleaved
// by handle, so the order is not the order of any one store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include "zendral_engine/lisp/drawing/entities.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/read.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

namespace lisp = zendral_engine::lisp;
using namespace zendral_model;

constexpr int kEntities = 1'000'000;

zendral_engine::Session big_session() {
    Drawing d = Drawing::bare();
    for (int i = 0; i < kEntities; ++i) {
        const double y = static_cast<double>(i);
        const Space space = i % 2 == 0 ? Space::model() : Space::paper("Layout1");
        (void)d.add(space, Common{}, EntityKind{Line{{0, y, 0}, {10, y, 0}}});
    }
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.open_drawing(std::move(d), "Big", std::nullopt);
    return s;
}

void BM_EntnextWalk(benchmark::State& state) {
    zendral_engine::Session session = big_session();
    lisp::Env env = lisp::Env::fresh();
    // Keeps the last name seen; only special forms and ENTNEXT are called.
    auto forms = lisp::read_all("(setq e (entnext) last e) (while e (setq last e e (entnext e))) last");
    if (!forms.ok()) {
        state.SkipWithError("program does not read");
        return;
    }
    for (auto _ : state) {
        // A fresh environment each time, so each walk orders the handles once.
        env.handle_order = {};
        lisp::Machine m = lisp::Machine::forms(*forms);
        lisp::Ctx ctx{&session, &env};
        lisp::Outcome out = m.run(ctx, std::numeric_limits<std::uint64_t>::max());
        const auto* done = std::get_if<lisp::outcome::Done>(&out);
        if (!done || !done->value.get<lisp::Ename>()) {
            state.SkipWithError("the walk did not end on the last entity");
            return;
        }
        benchmark::DoNotOptimize(done->value);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_EntnextWalk)->Unit(benchmark::kMillisecond);

// The built-in alone, called from C++ with the previous result, without the
// evaluator around it.
void BM_EntnextCalls(benchmark::State& state) {
    zendral_engine::Session session = big_session();
    lisp::Env env = lisp::Env::fresh();
    lisp::Ctx ctx{&session, &env};
    for (auto _ : state) {
        env.handle_order = {};
        lisp::Value e;
        std::int64_t steps = 0;
        while (true) {
            std::vector<lisp::Value> args;
            if (!e.is_nil()) args.push_back(e);
            auto next = lisp::drawing::entnext(ctx, std::move(args));
            auto* value = next.ok() ? std::get_if<lisp::flow::Value>(&next->v) : nullptr;
            if (!value || value->value.is_nil()) break;
            e = std::move(value->value);
            ++steps;
        }
        if (steps != kEntities) {
            state.SkipWithError("the walk missed entities");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_EntnextCalls)->Unit(benchmark::kMillisecond);

// The first call's share of the walk: collecting and ordering every handle.
void BM_HandleOrder(benchmark::State& state) {
    zendral_engine::Session session = big_session();
    lisp::Env env = lisp::Env::fresh();
    for (auto _ : state) {
        env.handle_order = {};
        benchmark::DoNotOptimize(lisp::drawing::handles_in_order(session, env));
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_HandleOrder)->Unit(benchmark::kMillisecond);

} // namespace
