// A PDF of a drawing of 1,000,000 lines in model space, written with the
// default options (one fitted sheet, layers as optional content, compressed
// streams). Besides the time per document, each run reports its peak memory:
// the most bytes live at once during the export above what was live before it
// (`peak_bytes`), and the size of the PDF (`pdf_bytes`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/alloc_count.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_model/entity.hpp"

namespace {

using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Line;
using zendral_model::Space;

constexpr std::uint64_t kLines = 1'000'000;

// A 1000 x 1000 grid of short lines on eight layers, built once.
const Drawing& million_lines() {
    static const Drawing d = [] {
        Drawing d = Drawing::new_metric();
        for (std::uint64_t i = 0; i < kLines; ++i) {
            const double x = static_cast<double>(i % 1000) * 4.0;
            const double y = static_cast<double>(i / 1000) * 4.0;
            Common c;
            c.layer = "L" + std::to_string(i % 8);
            (void)d.add(Space::model(), std::move(c), EntityKind{Line{{x, y, 0}, {x + 3, y + 1, 0}}});
        }
        return d;
    }();
    return d;
}

void BM_PdfMillionLines(benchmark::State& state) {
    const Drawing& d = million_lines();
    std::size_t peak = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        auto pdf = zendral_io::pdf::pdf_sheets(d, {Space::model()}, zendral_io::pdf::PdfOptions{});
        peak = std::max(peak, alloc_count::peak() - before);
        if (!pdf) {
            state.SkipWithError(pdf.error().display().c_str());
            return;
        }
        size = pdf->size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["pdf_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PdfMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// A million lines from the left edge of a 4000 x 4000 field to its right
// edge, the counterpart of the PNG benchmark of lines across the sheet.
const Drawing& million_long_lines() {
    static const Drawing d = [] {
        Drawing d = Drawing::new_metric();
        std::uint64_t s = 0x2545F4914F6CDD1Dull;
        const auto next = [&] {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
        };
        for (std::uint64_t i = 0; i < kLines; ++i) {
            const Line l{{0, 4000 * next(), 0}, {4000, 4000 * next(), 0}};
            (void)d.add(Space::model(), Common{}, EntityKind{l});
        }
        return d;
    }();
    return d;
}

void BM_PdfMillionLongLines(benchmark::State& state) {
    const Drawing& d = million_long_lines();
    for (auto _ : state) {
        auto pdf = zendral_io::pdf::pdf_sheets(d, {Space::model()}, zendral_io::pdf::PdfOptions{});
        if (!pdf) {
            state.SkipWithError(pdf.error().display().c_str());
            return;
        }
        benchmark::DoNotOptimize(pdf);
    }
}
BENCHMARK(BM_PdfMillionLongLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sheet alone (display list, pens, layers, placement), without the
// content stream and the document: the share of the export spent drawing.
void BM_PdfMillionLinesSheetOnly(benchmark::State& state) {
    const Drawing& d = million_lines();
    const zendral_io::pdf::PdfOptions options;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        auto plan = zendral_io::pdf::plan_items(d, {{Space::model(), options}}, options);
        peak = std::max(peak, alloc_count::peak() - before);
        if (!plan) {
            state.SkipWithError(plan.error().display().c_str());
            return;
        }
        benchmark::DoNotOptimize(plan);
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_PdfMillionLinesSheetOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// A real drawing of the corpus (2.6 MB: blocks, texts, dimensions, hatches),
// as `app.save` writes it to a .pdf path: one sheet of model space.
// ZENDRAL_CORPUS names the corpus folder (default /work/shared/corpus).
void BM_PdfCorpusDrawing(benchmark::State& state) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    const std::filesystem::path path =
        std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : "/work/shared/corpus") /
        "sample_AC1032_ascii.dxf";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto d = zendral_io::dxf_read::read(bytes.str());
    if (!d) {
        state.SkipWithError("the corpus drawing could not be read: set ZENDRAL_CORPUS");
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        auto pdf = zendral_io::pdf::pdf_sheets(*d, {Space::model()}, zendral_io::pdf::PdfOptions{});
        if (!pdf) {
            state.SkipWithError(pdf.error().display().c_str());
            return;
        }
        size = pdf->size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pdf_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PdfCorpusDrawing)->Unit(benchmark::kMillisecond);

} // namespace
