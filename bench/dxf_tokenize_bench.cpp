// The DXF tokenizer against the whole read, on the 16 MB file of 100,000
// lines the open benchmark reads (generated in memory before timing):
// - the groups of the file one at a time with their typed values, as the
//   reader takes them (the tokenizer);
// - the groups with no value decoded (codes and line ends only), as the
//   reader's first pass takes them when it reads a file in two passes (a
//   damaged one, or one whose table entities name blocks read before them);
// - the whole file as one list of groups;
// - the whole read into a drawing.
// Targets: the tokenizer at least 400 MB/s, the whole read at most twice the
// tokenizer's time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "dxf_gen.hpp"
#include "zendral_dxf/codepage.hpp"
#include "zendral_dxf/tag_reader.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_io/dxf_read.hpp"

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

const std::string& lines_file() {
    static const std::string text = zendral_bench::dxf_gen::lines(100'000);
    return text;
}

void per_byte(benchmark::State& state, const std::string& bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

template <class Want>
std::uint64_t read_all(const std::string& bytes, Want want) {
    zendral_dxf::codepage::Decoded decoded;
    auto reader = zendral_dxf::TagReader::open(bytes, kNoLimit, decoded);
    if (!reader) std::abort();
    zendral_dxf::Tag t;
    std::uint64_t n = 0;
    for (;;) {
        auto got = reader->next(t, want);
        if (!got) std::abort();
        if (!*got) break;
        benchmark::DoNotOptimize(t);
        ++n;
    }
    return n;
}

void BM_TokenizeLinesStream(benchmark::State& state) {
    const std::string& bytes = lines_file();
    for (auto _ : state) benchmark::DoNotOptimize(read_all(bytes, nullptr));
    per_byte(state, bytes);
}
BENCHMARK(BM_TokenizeLinesStream)->Unit(benchmark::kMillisecond);

void BM_TokenizeLinesCodesOnly(benchmark::State& state) {
    const std::string& bytes = lines_file();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_all(
            bytes, +[](std::int32_t) { return false; }));
    per_byte(state, bytes);
}
BENCHMARK(BM_TokenizeLinesCodesOnly)->Unit(benchmark::kMillisecond);

void BM_TokenizeLinesList(benchmark::State& state) {
    const std::string& bytes = lines_file();
    std::size_t groups = 0;
    for (auto _ : state) {
        auto tags = zendral_dxf::parse_with_limit(bytes, kNoLimit);
        if (!tags) std::abort();
        groups = tags->size();
        benchmark::DoNotOptimize(tags);
    }
    per_byte(state, bytes);
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_TokenizeLinesList)->Unit(benchmark::kMillisecond);

void BM_ReadLines(benchmark::State& state) {
    const std::string& bytes = lines_file();
    for (auto _ : state) {
        auto r = zendral_io::dxf_read::read(bytes);
        if (!r) std::abort();
        benchmark::DoNotOptimize(r);
        state.PauseTiming(); // the drawing is freed outside the timing
        { auto gone = std::move(r); }
        state.ResumeTiming();
    }
    per_byte(state, bytes);
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

} // namespace
