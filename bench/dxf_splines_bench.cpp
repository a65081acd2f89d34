// Opening a drawing of many splines: 1,000, 10,000 and 30,000 splines of 7
// fit points each (the file holds the fit points only, as some programs
// write them, so the reader fits every curve), generated in memory before
// timing and laid out row after row, as a drawing grows.
//   BM_SplinesRead      the DXF read alone, for scale;
//   BM_SplinesExtents   the extents of model space of the read drawing,
//                       what the open frames the first view with and what a
//                       save writes as $EXTMIN/$EXTMAX;
//   BM_SplinesOpen      the read and the extents, what the open does before
//                       the window can frame and draw the drawing;
//   BM_SplinesBoxes     the box of each spline on its own, what the pick
//                       and snap index measures;
//   BM_SplinesRender    the headless picture of the control channel's
//                       `ui.render` at 400 x 300, fitted to what is drawn,
//                       painted and encoded as it paints and encodes it;
//   BM_SplinesPdf       the PDF of the same drawing, as `app.save` writes a
//                       .pdf path, which the picture is measured against.
// The growth from 1k to 30k should stay linear.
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
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_model/extents_cost.hpp"

namespace {

namespace gen = zendral_bench::dxf_gen;

const std::string& file_of(std::size_t count) {
    static std::map<std::size_t, std::string> files;
    auto [at, added] = files.try_emplace(count);
    if (added) at->second = gen::splines(count);
    return at->second;
}

std::optional<zendral_model::Drawing> read_checked(benchmark::State& state, std::size_t count) {
    auto r = zendral_io::dxf_read::read(file_of(count));
    if (!r || r->model.size() != count) {
        state.SkipWithError("the generated file does not read as that many splines");
        return std::nullopt;
    }
    return std::move(*r);
}

void report(benchmark::State& state, std::size_t count) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["file_bytes"] = static_cast<double>(file_of(count).size());
}

void BM_SplinesRead(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    if (!read_checked(state, count)) return;
    for (auto _ : state) {
        std::optional<zendral_model::Drawing> r;
        if (auto read = zendral_io::dxf_read::read(file_of(count))) r.emplace(std::move(*read));
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    report(state, count);
}

void BM_SplinesExtents(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto d = read_checked(state, count);
    if (!d) return;
    for (auto _ : state) benchmark::DoNotOptimize(d->extents(zendral_model::Space::model()));
    report(state, count);
}

// What opening the file costs before the window can frame the first view:
// the read and the extents of model space.
void BM_SplinesOpen(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    if (!read_checked(state, count)) return;
    for (auto _ : state) {
        std::optional<zendral_model::Drawing> r;
        if (auto read = zendral_io::dxf_read::read(file_of(count))) r.emplace(std::move(*read));
        if (!r) std::abort();
        benchmark::DoNotOptimize(r->extents(zendral_model::Space::model()));
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    report(state, count);
}

void BM_SplinesBoxes(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto d = read_checked(state, count);
    if (!d) return;
    const std::size_t before = zendral_model::extents::curve_samples();
    for (auto _ : state) {
        zendral_geom::Bounds2 box;
        for (const zendral_model::EntityPtr& e : d->model.iter())
            box.merge(zendral_model::extents::entity_bounds(*d, *e, 0));
        benchmark::DoNotOptimize(box);
    }
    report(state, count);
    // How many points of each curve were evaluated for its box (its
    // tessellation has about 1,500).
    state.counters["samples_per_spline"] =
        static_cast<double>(zendral_model::extents::curve_samples() - before) /
        static_cast<double>(state.iterations() * count);
}

// As `ui.render` draws a fitted picture of model space.
void BM_SplinesRender(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto d = read_checked(state, count);
    if (!d) return;
    zendral_render::Options opts;
    opts.min_pattern = 0.0;
    opts.text = true;
    opts.fill = true;
    opts.lineweights = false;
    const zendral_render::raster::RasterOptions style{1.0f, 0.0f, {33, 40, 48}, true};
    const auto fit = [](const zendral_geom::Bounds2& drawn) {
        return zendral_render::raster::View::fit(drawn, 400, 300, 0.05);
    };
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = zendral_render::render_fitted_png(*d, zendral_model::Space::model(), opts, fit,
                                                     style);
        if (!png) {
            state.SkipWithError("no picture");
            return;
        }
        bytes = png->png.size();
        benchmark::DoNotOptimize(png->png.data());
    }
    report(state, count);
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

void BM_SplinesPdf(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto d = read_checked(state, count);
    if (!d) return;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = zendral_io::write_framed(*d, "splines.pdf", std::nullopt);
        if (!out) {
            state.SkipWithError(out.error().display().c_str());
            return;
        }
        bytes = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    report(state, count);
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_SplinesRead)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplinesExtents)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplinesOpen)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplinesBoxes)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
// Wall-clock: both draw on worker threads.
BENCHMARK(BM_SplinesRender)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplinesPdf)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
