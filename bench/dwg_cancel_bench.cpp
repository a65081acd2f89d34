// Stopping a DWG conversion: the hostile corpus file on which the converter
// runs for minutes is converted on a thread of its own, as the program's
// background opening does, and cancelled once the converter works on it; the
// figure is the time from the cancel to the end of the read, the converter
// killed and its folder removed (what Escape costs the user). Skipped without
// the corpus or the converter (scripts/install-deps.sh installs it).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "zendral_base/cancel.hpp"
#include "zendral_dwg/converter.hpp"

namespace {

const std::string& hang() {
    static const std::string bytes = [] {
        const char* dir = std::getenv("ZENDRAL_CORPUS");
        std::ifstream in(std::string(dir ? dir : "/work/shared/corpus") +
                             "/hostile/dwg_converter_hang.dwg",
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void BM_DwgCancelOfAConverterThatNeverEnds(benchmark::State& state) {
    if (hang().empty()) {
        state.SkipWithError("no corpus: hostile/dwg_converter_hang.dwg is missing");
        return;
    }
    if (!zendral_dwg::converter::installed_script()) {
        state.SkipWithError("the DWG converter is not installed (scripts/install-deps.sh)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        Clock::time_point done;
        std::thread reader([&] {
            const zendral_base::cancel::Scope scope(&cancel);
            auto r = zendral_dwg::converter::ConverterFacility().read_dwg(hang());
            benchmark::DoNotOptimize(r.ok());
            done = Clock::now();
        });
        // Well into the conversion: Node has started and the reader works.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const Clock::time_point asked = Clock::now();
        cancel.store(true);
        reader.join();
        state.SetIterationTime(std::chrono::duration<double>(done - asked).count());
    }
}
BENCHMARK(BM_DwgCancelOfAConverterThatNeverEnds)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
