// Lisp through the evaluator machine and the session.
//
// - A counting loop of one million steps with the installed built-ins:
//   REPEAT, SETQ and 1+ on every turn. The time per iteration is what a tight
//   Lisp loop costs a user's program.
// - One chunk of steps of a program that reverses a list of n elements again
//   and again: how far a slice between frames can run past its time, since
//   it looks at the clock after each chunk. A step that reverses a long list
//   counts as the work it does, so the chunk stays short however long the
//   list.
// - A batch run (as the `lisp` command runs one) of 300 reverses of a list of
//   200,000 elements under a step limit of 50,000,000: how far it gets before
//   the limit stops it, and how long that takes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <variant>

#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine::lisp;

void BM_LispRepeatIncrement(benchmark::State& state) {
    auto forms = read_all("(setq i 0) (repeat 1000000 (setq i (1+ i)))");
    if (!forms) std::abort();
    for (auto _ : state) {
        Env env = Env::fresh();
        Machine machine = Machine::forms(*forms);
        Ctx ctx{nullptr, &env};
        Outcome out = machine.run(ctx, std::numeric_limits<std::uint64_t>::max());
        const auto* done = std::get_if<outcome::Done>(&out);
        if (!done || !done->value.get<Int>() || done->value.get<Int>()->value != 1'000'000)
            std::abort();
        benchmark::DoNotOptimize(done->value);
    }
}
BENCHMARK(BM_LispRepeatIncrement)->Unit(benchmark::kMillisecond);

// A list of n integers, made without evaluating n steps.
std::string list_program(std::int64_t n) {
    return "(setq l nil) (repeat " + std::to_string(n) + " (setq l (cons 1 l)))";
}

void BM_LispChunkOfReverses(benchmark::State& state) {
    auto setup = read_all(list_program(state.range(0)));
    auto loop = read_all("(setq k 0) (while t (reverse l) (setq k (1+ k)))");
    if (!setup || !loop) std::abort();
    Env env = Env::fresh();
    {
        Machine made = Machine::forms(*setup);
        Ctx ctx{nullptr, &env};
        if (!std::holds_alternative<outcome::Done>(
                made.run(ctx, std::numeric_limits<std::uint64_t>::max())))
            std::abort();
    }
    Machine machine = Machine::forms(*loop);
    for (auto _ : state) {
        Ctx ctx{nullptr, &env};
        Outcome out = machine.run(ctx, kChunkSteps);
        if (!std::holds_alternative<outcome::Parked>(out)) std::abort();
    }
    const Value k = lookup(env, Sym::make("K"));
    state.counters["reversesPerChunk"] =
        k.get<Int>() ? static_cast<double>(k.get<Int>()->value) / static_cast<double>(state.iterations())
                     : 0.0;
}
BENCHMARK(BM_LispChunkOfReverses)
    ->Arg(2'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LispBatchReversesToLimit(benchmark::State& state) {
    const std::string program =
        list_program(200'000) + " (setq n 0) (repeat 300 (reverse l) (setq n (1+ n)))";
    bool stopped = false;
    std::string reversed;
    for (auto _ : state) {
        state.PauseTiming();
        zendral_engine::Session session = zendral_engine::Session::empty();
        session.new_drawing(true);
        session.lisp_state->step_limit = 50'000'000;
        state.ResumeTiming();
        auto ran = session.lisp_eval(program, false, true, {});
        if (!ran || !*ran) std::abort();
        stopped = (*ran)->failed();
        reversed = to_text(session.lisp_var("N"), true);
    }
    state.counters["stoppedByLimit"] = stopped ? 1.0 : 0.0;
    state.counters["reverses"] = std::atof(reversed.c_str());
}
BENCHMARK(BM_LispBatchReversesToLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
