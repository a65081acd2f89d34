// Naming the blocks a drawing brings in: an anonymous block whose name and
// first numbers are taken searches a million taken names of its prefix.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "zendral_engine/cmd/file/exchange_adopt.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace {

namespace exchange = zendral_engine::cmd::exchange;

// *X and *X1 to *X999999: the first free number is the last one there is.
const std::set<std::string>& million_taken() {
    static const std::set<std::string> taken = [] {
        std::set<std::string> out{"*X"};
        for (int n = 1; n < 1'000'000; ++n) out.insert("*X" + std::to_string(n));
        return out;
    }();
    return taken;
}

void BM_BlockNamesMillionTaken(benchmark::State& state) {
    zendral_model::Drawing source = zendral_model::Drawing::bare();
    source.blocks["*X"] =
        std::make_shared<const zendral_model::Block>(zendral_model::Block::make("*X"));
    for (auto _ : state) {
        state.PauseTiming();
        std::set<std::string> taken = million_taken();
        state.ResumeTiming();
        const exchange::NameMap names = exchange::block_names(source, std::move(taken));
        if (names.names.size() != 1 || names.names.begin()->second != "*X1000000") std::abort();
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_BlockNamesMillionTaken)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
