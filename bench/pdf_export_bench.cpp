// A PDF of a drawing of 1,000,000 lines in model space, written with the
// default options (one fitted sheet, layers as optional content, compressed
// streams). Besides the time per document, each run reports its peak memory:
// the most bytes live at once during the export above what was live before it
// (`peak_bytes`), and the size of the PDF (`pdf_bytes`).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "zendral_io/pdf/plan.hpp"
#include "zendral_model/entity.hpp"

// A counting global allocator: every allocation of the process goes through
// malloc and adds its usable size to the live count. The benchmarks run on one
// thread, so plain counters do.
namespace {

std::size_t g_live = 0;
std::size_t g_peak = 0;

void* counted(void* p) {
    if (!p) return nullptr;
    g_live += malloc_usable_size(p);
    g_peak = std::max(g_peak, g_live);
    return p;
}

void* allocate(std::size_t n) {
    void* p = counted(std::malloc(n == 0 ? 1 : n));
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocate_aligned(std::size_t n, std::align_val_t al) {
    const auto a = static_cast<std::size_t>(al);
    const std::size_t rounded = (std::max<std::size_t>(n, 1) + a - 1) / a * a;
    void* p = counted(std::aligned_alloc(a, rounded));
    if (!p) throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted(std::malloc(n == 0 ? 1 : n));
}
void* operator new(std::size_t n, std::align_val_t al) {
    return allocate_aligned(n, al);
}
void* operator new[](std::size_t n, std::align_val_t al) {
    return allocate_aligned(n, al);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}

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
        const std::size_t before = g_live;
        g_peak = g_live;
        auto pdf = zendral_io::pdf::pdf_sheets(d, {Space::model()}, zendral_io::pdf::PdfOptions{});
        peak = std::max(peak, g_peak - before);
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

// The sheet alone (display list, pens, layers, placement), without the
// content stream and the document: the share of the export spent drawing.
void BM_PdfMillionLinesSheetOnly(benchmark::State& state) {
    const Drawing& d = million_lines();
    const zendral_io::pdf::PdfOptions options;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = g_live;
        g_peak = g_live;
        auto plan = zendral_io::pdf::plan_items(d, {{Space::model(), options}}, options);
        peak = std::max(peak, g_peak - before);
        if (!plan) {
            state.SkipWithError(plan.error().display().c_str());
            return;
        }
        benchmark::DoNotOptimize(plan);
    }
    state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_PdfMillionLinesSheetOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
