// The PNG and the PDF of the same drawing, as `app.save` writes them to a
// .png path (2400 x 1600) and a .pdf path (one sheet of model space): lines
// over a 10,000-unit field at 10,000, 100,000 and 1,000,000, the mixed
// drawing (lines, polylines, circles, arcs, texts, hatches, blocks) and lines
// between two random points of the field (each crossing most bands of rows of
// the picture) at the same sizes, and 10,000 ANSI31 hatches, each filling a
// 100-unit square of a 100 by 100 grid. Each drawing is made once; the
// figures are the writing alone, wall-clock, since both outputs draw on
// worker threads.
//
// The PNG's two halves are also timed apart, on the display list and view
// `write_framed` paints (checked against its bytes): the painting of the
// bands alone, with the strokes it hands Cairo and the processor time of all
// its threads, and the encoding of the finished picture alone on one thread,
// which is the least the PNG can take while its bytes stay the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "dxf_gen.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_bench::pdf_png_pair {
namespace {

using zendral_model::Drawing;

// As `write_framed` paints a PNG.
const zendral_render::raster::RasterOptions kPngStyle{1.0f, 0.0f, {33, 40, 48}, true};

enum class Kind { Lines, Mixed, LongLines, Hatches };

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
    if (it == made.end() && kind == Kind::Hatches) {
        Drawing d = Drawing::new_metric();
        for (std::size_t i = 0; i < count; ++i) {
            const zendral_geom::Vec2 at{110.0 * static_cast<double>(i % 100),
                                        110.0 * static_cast<double>(i / 100)};
            zendral_model::HatchLoop loop;
            loop.outer = true;
            for (const zendral_geom::Vec2 p :
                 {at, at + zendral_geom::Vec2{100, 0}, at + zendral_geom::Vec2{100, 100},
                  at + zendral_geom::Vec2{0, 100}})
                loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
            zendral_model::Hatch h;
            h.pattern = "ANSI31";
            h.loops.push_back(std::move(loop));
            if (!d.add(zendral_model::Space::model(), zendral_model::Common{},
                       zendral_model::EntityKind{std::move(h)})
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
void BM_PngOfHatches(benchmark::State& state) {
    write_as(state, Kind::Hatches, "hatches.png");
}
void BM_PdfOfHatches(benchmark::State& state) {
    write_as(state, Kind::Hatches, "hatches.pdf");
}

namespace raster = zendral_render::raster;

// The list and view of the drawing's PNG, framed as `write_framed` frames it;
// none when painting them does not give the bytes it writes.
const zendral_render::Picture* picture_of(Kind kind, std::size_t count) {
    static std::map<std::pair<Kind, std::size_t>, std::optional<zendral_render::Picture>> made;
    const auto key = std::pair{kind, count};
    auto it = made.find(key);
    if (it == made.end()) {
        const Drawing& d = drawing_of(kind, count);
        zendral_render::Options options;
        options.lineweights = false;
        options.transparency = true;
        const auto fit = [](const zendral_geom::Bounds2& drawn) {
            const double scale =
                0.95 * std::min(zendral_io::kPngWidth / std::max(drawn.width(), 1e-9),
                                zendral_io::kPngHeight / std::max(drawn.height(), 1e-9));
            return raster::View{drawn.center(), scale, zendral_io::kPngWidth,
                                zendral_io::kPngHeight};
        };
        zendral_render::Picture p =
            zendral_render::build_fitted_picture(d, zendral_model::Space::model(), options, fit);
        const auto written = zendral_io::write_framed(d, "check.png", std::nullopt);
        const auto painted = raster::render_png(p.list, p.view, kPngStyle);
        const bool same =
            written && painted && std::string(painted->begin(), painted->end()) == *written;
        it = made.emplace(key, same ? std::optional(std::move(p)) : std::nullopt).first;
    }
    return it->second ? &*it->second : nullptr;
}

void paint_of(benchmark::State& state, Kind kind) {
    const zendral_render::Picture* p = picture_of(kind, static_cast<std::size_t>(state.range(0)));
    if (!p) {
        state.SkipWithError("the list painted here is not the one write_framed paints");
        return;
    }
    const raster::detail::PaintCounts before = raster::detail::paint_counts();
    const std::clock_t cpu = std::clock();
    for (auto _ : state) {
        auto img = raster::render(p->list, p->view, kPngStyle);
        if (!img) {
            state.SkipWithError("no image");
            return;
        }
        benchmark::DoNotOptimize(img->rgba.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] =
        static_cast<double>(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC / n;
    state.counters["strokes"] =
        static_cast<double>(raster::detail::paint_counts().strokes - before.strokes) / n;
}

void encode_of(benchmark::State& state, Kind kind) {
    const zendral_render::Picture* p = picture_of(kind, static_cast<std::size_t>(state.range(0)));
    const std::optional<raster::Image> img =
        p ? raster::render(p->list, p->view, kPngStyle) : std::nullopt;
    if (!img) {
        state.SkipWithError("the list painted here is not the one write_framed paints");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = raster::detail::encode(*img);
        if (!png) {
            state.SkipWithError("not encoded");
            return;
        }
        bytes = png->size();
        benchmark::DoNotOptimize(png->data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PaintOfLines(benchmark::State& state) {
    paint_of(state, Kind::Lines);
}
void BM_PaintOfLongLines(benchmark::State& state) {
    paint_of(state, Kind::LongLines);
}
void BM_EncodeOfLines(benchmark::State& state) {
    encode_of(state, Kind::Lines);
}
void BM_EncodeOfLongLines(benchmark::State& state) {
    encode_of(state, Kind::LongLines);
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
BENCHMARK(BM_PaintOfLines)->Apply(line_sizes);
BENCHMARK(BM_EncodeOfLines)->Apply(line_sizes);
BENCHMARK(BM_PaintOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_EncodeOfLongLines)->Apply(line_sizes);
BENCHMARK(BM_PngOfMixed)->Apply(line_sizes);
BENCHMARK(BM_PdfOfMixed)->Apply(line_sizes);
BENCHMARK(BM_PngOfHatches)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfOfHatches)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zendral_bench::pdf_png_pair
