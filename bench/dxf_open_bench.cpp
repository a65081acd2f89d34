// Opening DXF files: a 16 MB file of 100,000 lines and a 13 MB drawing of
// 50,000 entities of mixed kinds, both generated in memory before timing;
// and the 2018 sample drawing of the corpus, ASCII and binary, whose tables
// and binary values the generated files do not hold (skipped without the
// corpus).
// Besides the time per open, every read reports its peak memory: the most
// bytes live at once during the read above what was live before it
// (`peak_bytes`), and that peak over the file size (`peak_over_file`). The
// file's own bytes are held by the caller and not part of the peak;
// `drawing_bytes` is what the finished drawing keeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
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

// A file of the corpus (ZENDRAL_CORPUS, else /work/shared/corpus); empty
// when it is not there.
std::string corpus_file(const std::string& name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    std::ifstream in(std::string(dir ? dir : "/work/shared/corpus") + "/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Times one read per iteration; the drawing is freed outside the timing.
// `entities` is what model space must hold; without it, what the first
// read finds is reported.
void open(benchmark::State& state, const std::string& bytes,
          std::optional<std::size_t> entities) {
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
        if (entities && r->model.size() != *entities) {
            const std::string msg = "model space holds " + std::to_string(r->model.size()) +
                                    " entities, not " + std::to_string(*entities);
            state.SkipWithError(msg.c_str());
            return;
        }
        entities = r->model.size();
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
    state.counters["entities"] = static_cast<double>(entities.value_or(0));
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

void BM_DxfOpenSample(benchmark::State& state, const char* name) {
    static std::map<std::string, std::string> files;
    auto [at, added] = files.try_emplace(name);
    if (added) at->second = corpus_file(name);
    if (at->second.empty()) {
        state.SkipWithError((std::string("no corpus: ") + name + " is missing").c_str());
        return;
    }
    open(state, at->second, std::nullopt);
}
BENCHMARK_CAPTURE(BM_DxfOpenSample, ascii_2018, "sample_AC1032_ascii.dxf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxfOpenSample, binary_2018, "sample_AC1032_binary.dxf")
    ->Unit(benchmark::kMillisecond);

} // namespace
