// A counting loop of one million steps evaluated through the evaluator
// machine with the installed built-ins: REPEAT, SETQ and 1+ on every turn.
// The time per iteration is what a tight Lisp loop costs a user's program.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>
#include <variant>

#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/read.hpp"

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

} // namespace
