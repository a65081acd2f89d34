// The PNG and the PDF of the same drawing, as `app.save` writes them to a
// .png path (2400 x 1600) and a .pdf path (one sheet of model space): lines
// over a 10,000-unit field at 10,000, 100,000 and 1,000,000, and the mixed
// drawing (lines, polylines, circles, arcs, texts, hatches, blocks) at 10,000,
// and lines between two random points of the field (each crossing most bands
// of rows of the picture) at the same sizes. Each drawing is made once; the
// figures are the writing alone, wall-clock, since both outputs draw on
// worker threads.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "dxf_gen.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_bench::pdf_png_pair {
namespace {

using zendral_model::Drawing;

enum class Kind { Lines, Mixed, LongLines };

const Drawing& drawing_of(Kind kind, std::size_t count) {
    static std::map<std::pair<Kind, std::size_t>, Drawing> made;
    const auto key = std::pair{kind, count};
    auto it = made.find(key);
    if (it == made.end() && kind == Kind::LongLines) {
        Drawing d = Drawing::new_metric();
        zendral_bench::dxf_gen::detail::Rng rng;
        for (std::size_t i = 0; i < count; ++i) {
            const zendral_model::Line l{{rng.in(0, 10000), rng.in(0, 10000), 0},
                                        {rng.in(0, 10000), rng.in(0, 10000), 0}};
            if (!d.add(zendral_model::Space::model(), zendral_model::Common{},
                       zendral_model::EntityKind{l})
                     .ok())
                std::abort();
        }
        it = made.emplace(key, std::move(d)).first;
    }
    if (it == made.end()) {
        const std::string text = kind == Kind::Lines ? zendral_bench::dxf_gen::lines(count)
                                                     : zendral_bench::dxf_gen::mixed(count);
        auto d = zendral_io::dxf_read::read(text);
        if (!d) std::abort();
        it = made.emplace(key, std::move(*d)).first;
    }
    return it->second;
}

void write_as(benchmark::State& state, Kind kind, const char* path) {
    const Drawing& d = drawing_of(kind, static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = zendral_io::write_framed(d, path, std::nullopt);
        if (!out) {
            state.SkipWithError(out.error().display().c_str());
            return;
        }
        bytes = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PngOfLines(benchmark::State& state) {
    write_as(state, Kind::Lines, "lines.png");
}
void BM_PdfOfLines(benchmark::State& state) {
    write_as(state, Kind::Lines, "lines.pdf");
}
void BM_PngOfLongLines(benchmark::State& state) {
    write_as(state, Kind::LongLines, "long.png");
}
void BM_PdfOfLongLines(benchmark::State& state) {
    write_as(state, Kind::LongLines, "long.pdf");
}
void BM_PngOfMixed(benchmark::State& state) {
    write_as(state, Kind::Mixed, "mixed.png");
}
void BM_PdfOfMixed(benchmark::State& state) {
    write_as(state, Kind::Mixed, "mixed.pdf");
}

// Each size of line drawing, in wall-clock milliseconds: the bands are
// painted on several threads.
void line_sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PngOfLines)->Apply(line_sizes);
BENCHMARK(BM_PdfOfLines)->Apply(line_sizes);
BENCHMARK(BM_PngOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_PdfOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_PngOfMixed)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfOfMixed)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zendral_bench::pdf_png_pair
