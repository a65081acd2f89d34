// Opening DXF files: a 16 MB file of 100,000 lines and a 13 MB drawing of
// 50,000 entities of mixed kinds, both generated in memory before timing.
// Besides the time per open, every read reports its peak memory: the most
// bytes live at once during the read above what was live before it
// (`peak_bytes`), and that peak over the file size (`peak_over_file`). The
// file's own bytes are held by the caller and not part of the peak;
// `drawing_bytes` is what the finished drawing keeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

#include "support/alloc_count.hpp"
#include "dxf_gen.hpp"
#include "zendral_io/dxf_read.hpp"

namespace {

namespace gen = zendral_bench::dxf_gen;

constexpr std::size_t kLines = 100'000;
constexpr std::size_t kMixed = 50'000;

const std::string& lines_file() {
    static const std::string text = gen::lines(kLines);
    return text;
}

const std::string& mixed_file() {
    static const std::string text = gen::mixed(kMixed);
    return text;
}

// Times one read per iteration; the drawing is freed outside the timing.
void open(benchmark::State& state, const std::string& bytes, std::size_t entities) {
    std::size_t peak = 0;
    std::size_t kept = 0;
    {
        const std::size_t before = alloc_count::start();
        auto r = zendral_io::dxf_read::read(bytes);
        peak = alloc_count::peak() - before;
        kept = alloc_count::live() - before;
        if (!r) {
            state.SkipWithError("the generated file does not read");
            return;
        }
        if (r->model.size() != entities) {
            const std::string msg = "model space holds " + std::to_string(r->model.size()) +
                                    " entities, not " + std::to_string(entities);
            state.SkipWithError(msg.c_str());
            return;
        }
    }
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        {
            auto r = zendral_io::dxf_read::read(bytes);
            benchmark::DoNotOptimize(r);
            peak = std::max(peak, alloc_count::peak() - before);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    const double size = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["file_bytes"] = size;
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_over_file"] = static_cast<double>(peak) / size;
    // What the drawing itself holds after the read: the floor of the peak.
    state.counters["drawing_bytes"] = static_cast<double>(kept);
}

void BM_DxfOpenLines(benchmark::State& state) {
    open(state, lines_file(), kLines);
}
BENCHMARK(BM_DxfOpenLines)->Unit(benchmark::kMillisecond);

void BM_DxfOpenMixed(benchmark::State& state) {
    open(state, mixed_file(), kMixed);
}
BENCHMARK(BM_DxfOpenMixed)->Unit(benchmark::kMillisecond);

} // namespace
