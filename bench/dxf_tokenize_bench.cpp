// The DXF tokenizer against the whole read, on the 16 MB file of 100,000
// lines the open benchmark reads (generated in memory before timing):
// - the groups of the file one at a time with their typed values, as the
//   reader takes them (the tokenizer);
// - the groups with no value decoded (codes and line ends only), as the
//   reader's first pass takes them when it reads a file in two passes (a
//   damaged one, or one whose table entities name blocks read before them);
// - the whole file as one list of groups;
// - the whole read into a drawing.
// The same file with every real written in full (17 digits, as some other
// programs write them) is read by the tokenizer and by the floor: a minimal
// reader of code and value lines that converts each real with
// std::from_chars and nothing else.
// The tokenizer and the floor are also timed in pairs, one right after the
// other on the same file and in turns as to which goes first, so that the
// two see the same load: the median of the pairs' ratios is the counter
// over_floor (thread CPU time, which a busy machine's waits do not count).
// Targets: the tokenizer at least 400 MB/s, the whole read at most twice the
// tokenizer's time, the tokenizer within 1.3 times the floor on both files.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

const std::string& exact_lines_file() {
    static const std::string text = zendral_bench::dxf_gen::lines_exact(100'000);
    return text;
}

// The floor: code lines and value lines split at their line feeds, reals
// (codes 10 to 59) and integers (60 to 99) converted with from_chars, other
// values skipped.
double minimal_tokenize(const std::string& bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    double sum = 0.0;
    const auto line = [&](const char*& from) {
        const char* const start = from;
        const auto left = static_cast<std::size_t>(end - from);
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', left));
        if (lf == nullptr) lf = end;
        from = lf == end ? end : lf + 1;
        const char* stop = lf;
        if (stop != start && stop[-1] == '\r') --stop;
        return std::pair{start, stop};
    };
    while (p < end) {
        auto [cs, ce] = line(p);
        while (cs != ce && *cs == ' ') ++cs;
        int code = 0;
        std::from_chars(cs, ce, code);
        auto [vs, ve] = line(p);
        if (code >= 10 && code <= 59) {
            double v = 0.0;
            std::from_chars(vs, ve, v);
            sum += v;
        } else if (code >= 60 && code <= 99) {
            long v = 0;
            std::from_chars(vs, ve, v);
            sum += static_cast<double>(v);
        }
    }
    return sum;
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
    // Step by step, as the reader takes them.
    for (;;) {
        const auto got = reader->step(t, want);
        if (got == zendral_dxf::TagReader::Step::failed) std::abort();
        if (got == zendral_dxf::TagReader::Step::end) break;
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

void BM_TokenizeExactLinesStream(benchmark::State& state) {
    const std::string& bytes = exact_lines_file();
    for (auto _ : state) benchmark::DoNotOptimize(read_all(bytes, nullptr));
    per_byte(state, bytes);
}
BENCHMARK(BM_TokenizeExactLinesStream)->Unit(benchmark::kMillisecond);

void BM_FloorLines(benchmark::State& state) {
    const std::string& bytes = lines_file();
    for (auto _ : state) benchmark::DoNotOptimize(minimal_tokenize(bytes));
    per_byte(state, bytes);
}
BENCHMARK(BM_FloorLines)->Unit(benchmark::kMillisecond);

void BM_FloorExactLines(benchmark::State& state) {
    const std::string& bytes = exact_lines_file();
    for (auto _ : state) benchmark::DoNotOptimize(minimal_tokenize(bytes));
    per_byte(state, bytes);
}
BENCHMARK(BM_FloorExactLines)->Unit(benchmark::kMillisecond);

// The CPU time this thread has used, in seconds.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void tokenizer_over_floor(benchmark::State& state, const std::string& bytes) {
    std::vector<double> ratios;
    bool floor_first = false;
    for (auto _ : state) {
        double tokenizer = 0.0, floor = 0.0;
        for (int turn = 0; turn < 2; ++turn) {
            const double start = thread_seconds();
            if ((turn == 0) == floor_first) {
                benchmark::DoNotOptimize(minimal_tokenize(bytes));
                floor = thread_seconds() - start;
            } else {
                benchmark::DoNotOptimize(read_all(bytes, nullptr));
                tokenizer = thread_seconds() - start;
            }
        }
        floor_first = !floor_first;
        if (floor > 0.0) ratios.push_back(tokenizer / floor);
    }
    if (!ratios.empty()) {
        const auto mid = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
        std::nth_element(ratios.begin(), mid, ratios.end());
        state.counters["over_floor"] = *mid;
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_LinesTokenizerOverFloor(benchmark::State& state) {
    tokenizer_over_floor(state, lines_file());
}
BENCHMARK(BM_LinesTokenizerOverFloor)->Unit(benchmark::kMillisecond);

void BM_ExactLinesTokenizerOverFloor(benchmark::State& state) {
    tokenizer_over_floor(state, exact_lines_file());
}
BENCHMARK(BM_ExactLinesTokenizerOverFloor)->Unit(benchmark::kMillisecond);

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
