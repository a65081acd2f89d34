// The hostile drawings: small files whose block references fan out over many
// levels, nest into cycles or form huge arrays. Each file is timed for the
// steps that stand between opening it and its first picture: reading, the
// extents of model space (zoom to extents), building model space's display
// list, and painting that list to a 1600 × 1000 PNG. Every step should stay
// well under a second whatever the block structure.
//
// The folder is ZENDRAL_HOSTILE_DIR when set, else the shared corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/hostile_files.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace {

namespace fs = std::filesystem;
using zendral_model::Drawing;
using zendral_model::Space;
namespace raster = zendral_render::raster;

using bench_support::hostile_dir;
using bench_support::slurp;

std::optional<Drawing> open(const std::string& bytes) {
    auto r = zendral_io::dxf_read::read(bytes);
    if (!r) return std::nullopt;
    return std::move(*r);
}

void BM_Read(benchmark::State& state, const fs::path& file) {
    const std::string bytes = slurp(file);
    for (auto _ : state) {
        auto d = open(bytes);
        if (!d) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(&*d);
    }
}

void BM_Extents(benchmark::State& state, const fs::path& file) {
    const auto d = open(slurp(file));
    if (!d) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        const auto box = d->extents(Space::model());
        benchmark::DoNotOptimize(box);
    }
}

void BM_BuildSpace(benchmark::State& state, const fs::path& file) {
    const auto d = open(slurp(file));
    if (!d) {
        state.SkipWithError("read failed");
        return;
    }
    std::size_t prims = 0;
    std::size_t vertices = 0;
    std::uint64_t units = 0;
    for (auto _ : state) {
        const zendral_render::DisplayList l =
            zendral_render::build_space(*d, Space::model(), {}, false);
        prims = l.prims.size();
        vertices = l.points.size() + l.tris.size();
        units = l.inserts;
        benchmark::DoNotOptimize(l.prims.data());
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["units"] = static_cast<double>(units);
}

// Open, zoom to extents, build and paint: what the first frame costs.
void BM_FirstPicture(benchmark::State& state, const fs::path& file) {
    const std::string bytes = slurp(file);
    for (auto _ : state) {
        const auto d = open(bytes);
        if (!d) {
            state.SkipWithError("read failed");
            return;
        }
        zendral_geom::Bounds2 box = d->extents(Space::model());
        if (box.is_empty()) box = {{0, 0}, {1, 1}};
        const zendral_render::DisplayList l =
            zendral_render::build_space(*d, Space::model(), {}, false);
        const raster::View view = raster::View::fit(box, 1600, 1000, 0.05);
        const auto png = raster::render_png(l, view, {1.0f, 0.0f, {33, 40, 48}, true});
        if (!png) {
            state.SkipWithError("no picture");
            return;
        }
        benchmark::DoNotOptimize(png->data());
    }
}

const bool registered = [] {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& ent : fs::directory_iterator(hostile_dir(), ec))
        if (ent.path().extension() == ".dxf") files.push_back(ent.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string name = f.stem().string();
        benchmark::RegisterBenchmark(("Read/" + name).c_str(), BM_Read, f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Extents/" + name).c_str(), BM_Extents, f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BuildSpace/" + name).c_str(), BM_BuildSpace, f)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("FirstPicture/" + name).c_str(), BM_FirstPicture, f)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
