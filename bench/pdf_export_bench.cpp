// A PDF of a drawing of 1,000,000 lines in model space, written with the
// default options (one fitted sheet, layers as optional content, compressed
// streams). Besides the time per document, each run reports its peak memory:
// the most bytes live at once during the export above what was live before it
// (`peak_bytes`), and the size of the PDF (`pdf_bytes`).
//
// A second drawing holds 50,000 multiline texts of two lines (a bold first
// line, as the generated mixed drawings write them) in the stroke font,
// which the PDF draws as strokes: nearly all of its operators are glyph
// paths, so the deflate of the content streams weighs heavily in the
// document's time. Its run also reports what the drawing itself keeps live
// (`drawing_bytes`), against which the export's own peak is weighed; the
// sheet alone reports its peak and what the finished page keeps
// (`sheet_bytes`).
//
// A large model-space page is drawn in pieces as it is written; the `Whole`
// runs write the same page from its whole display list, as the writer did
// before, to be compared with in turn. Each run also reports the process's
// peak resident size so far (`max_rss_bytes`): run one benchmark per process
// (--benchmark_filter) for it to be that benchmark's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include "pdf/document.hpp"
#include "pdf/fonts.hpp"
#include "support/alloc_count.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_model/entity.hpp"

namespace {

using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Line;
using zendral_model::MText;
using zendral_model::Space;

constexpr std::uint64_t kLines = 1'000'000;

// The process's peak resident size so far.
double max_rss_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0; // kilobytes on Linux
}

// The PDF of model space with the default options, its page built from its
// whole display list.
std::string whole_pdf(const Drawing& d) {
    const zendral_io::pdf::PdfOptions options;
    auto pages = zendral_io::pdf::sheets(d, {{Space::model(), options}}, {},
                                         zendral_io::pdf::SheetDraw::whole);
    if (!pages) return {};
    const auto fonts = zendral_io::pdf::fonts::Fonts::collect(*pages);
    return zendral_io::pdf::assemble(d.layers.records(), *pages, fonts, true, "Model");
}

// One export, `Whole` or drawn in pieces; its peak and size.
template <bool Whole>
void run_pdf(benchmark::State& state, const Drawing& d) {
    std::size_t peak = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        std::string pdf;
        if constexpr (Whole) {
            pdf = whole_pdf(d);
        } else {
            auto made =
                zendral_io::pdf::pdf_sheets(d, {Space::model()}, zendral_io::pdf::PdfOptions{});
            if (!made) {
                state.SkipWithError(made.error().display().c_str());
                return;
            }
            pdf = std::move(*made);
        }
        peak = std::max(peak, alloc_count::peak() - before);
        size = pdf.size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["pdf_bytes"] = static_cast<double>(size);
    state.counters["max_rss_bytes"] = max_rss_bytes();
}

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
    run_pdf<false>(state, million_lines());
}
BENCHMARK(BM_PdfMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PdfMillionLinesWhole(benchmark::State& state) {
    run_pdf<true>(state, million_lines());
}
BENCHMARK(BM_PdfMillionLinesWhole)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
    run_pdf<false>(state, million_long_lines());
}
BENCHMARK(BM_PdfMillionLongLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PdfMillionLongLinesWhole(benchmark::State& state) {
    run_pdf<true>(state, million_long_lines());
}
BENCHMARK(BM_PdfMillionLongLinesWhole)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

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

constexpr std::uint64_t kMTexts = 50'000;

struct MTextDrawing {
    Drawing drawing;
    std::size_t bytes = 0; // live while the drawing is built and kept
};

// 100 columns by 500 rows of two-line notes, each on one of eight layers.
const MTextDrawing& fifty_thousand_mtexts() {
    static const MTextDrawing made = [] {
        const std::size_t before = alloc_count::live();
        MTextDrawing m{Drawing::new_metric(), 0};
        for (std::uint64_t i = 0; i < kMTexts; ++i) {
            MText t;
            t.insert = {static_cast<double>(i % 100) * 70.0, static_cast<double>(i / 100) * 12.0,
                        0};
            t.height = 2.5;
            t.width = 60.0;
            t.style = "Standard";
            t.contents = "{\\fArial|b1|i0|c0|p34;Note " + std::to_string(i) +
                         "}\\PSee the detail on sheet 4 for the fixing.";
            Common c;
            c.layer = "T" + std::to_string(i % 8);
            if (!m.drawing.add(Space::model(), std::move(c), EntityKind{std::move(t)}).ok())
                std::abort();
        }
        m.bytes = alloc_count::live() - before;
        return m;
    }();
    return made;
}

void BM_PdfFiftyThousandMTexts(benchmark::State& state) {
    const MTextDrawing& m = fifty_thousand_mtexts();
    run_pdf<false>(state, m.drawing);
    state.counters["drawing_bytes"] = static_cast<double>(m.bytes);
}
BENCHMARK(BM_PdfFiftyThousandMTexts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PdfFiftyThousandMTextsWhole(benchmark::State& state) {
    const MTextDrawing& m = fifty_thousand_mtexts();
    run_pdf<true>(state, m.drawing);
    state.counters["drawing_bytes"] = static_cast<double>(m.bytes);
}
BENCHMARK(BM_PdfFiftyThousandMTextsWhole)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The same PDF exported to a file: written through the safe replace as it
// is made, its compressed streams never held whole.
void BM_PdfFiftyThousandMTextsFile(benchmark::State& state) {
    const MTextDrawing& m = fifty_thousand_mtexts();
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / "zendral-bench-mtexts.pdf";
    const zendral_io::pdf::PdfOptions options;
    std::size_t peak = 0;
    std::uint64_t size = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        auto written =
            zendral_io::pdf::pdf_items_file(m.drawing, {{Space::model(), options}}, options,
                                            target.string());
        peak = std::max(peak, alloc_count::peak() - before);
        if (!written) {
            state.SkipWithError(written.error().display().c_str());
            return;
        }
        size = *written;
    }
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["pdf_bytes"] = static_cast<double>(size);
    state.counters["max_rss_bytes"] = max_rss_bytes();
    state.counters["drawing_bytes"] = static_cast<double>(m.bytes);
}
BENCHMARK(BM_PdfFiftyThousandMTextsFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The sheet of the same drawing alone: its pieces measured (the page is
// drawn again as it is written), and what the finished page keeps.
void BM_PdfFiftyThousandMTextsSheetOnly(benchmark::State& state) {
    const MTextDrawing& m = fifty_thousand_mtexts();
    const zendral_io::pdf::PdfOptions options;
    std::size_t peak = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        const std::size_t before = alloc_count::start();
        auto plan = zendral_io::pdf::plan_items(m.drawing, {{Space::model(), options}}, options);
        peak = std::max(peak, alloc_count::peak() - before);
        kept = alloc_count::live() - before;
        if (!plan) {
            state.SkipWithError(plan.error().display().c_str());
            return;
        }
        benchmark::DoNotOptimize(plan);
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["sheet_bytes"] = static_cast<double>(kept); // the finished pages
}
BENCHMARK(BM_PdfFiftyThousandMTextsSheetOnly)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
