// The hostile drawings: small files whose block references fan out over many
// levels, nest into cycles or form huge arrays. Each file is timed for the
// steps that stand between opening it and its first picture: reading, the
// extents of model space (zoom to extents), building model space's display
// list, and painting that list to a 1600 × 1000 PNG. Every step should stay
// well under a second whatever the block structure.
//
// Long scripts too: 10,000 to 100,000 lines that each draw a circle, typed
// or with JSON arguments, fed to a session from start to end. The time per
// line must not grow with the length of the script.
//
// The folder is ZENDRAL_HOSTILE_DIR when set, else the shared corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/hostile_files.hpp"
#include "zendral_engine/session.hpp"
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

// A script of `lines` circles, each a typed command line or a line with JSON
// arguments.
std::string circle_script(std::int64_t lines, bool json) {
    std::string text;
    for (std::int64_t i = 0; i < lines; ++i) {
        const std::string x = std::to_string(i % 1000);
        const std::string y = std::to_string(i / 1000);
        if (json)
            text += "circle {\"center\": [" + x + ", " + y + "], \"radius\": 0.4}\n";
        else
            text += "circle " + x + "," + y + " 0.4\n";
    }
    return text;
}

void BM_Script(benchmark::State& state, bool json) {
    const std::string text = circle_script(state.range(0), json);
    for (auto _ : state) {
        // Only the feeding is timed, not making and dropping the session.
        state.PauseTiming();
        auto session = std::make_unique<zendral_engine::Session>(zendral_engine::Session::empty());
        session->new_drawing(true);
        state.ResumeTiming();
        if (auto fed = session->script(text); !fed) {
            state.SkipWithError(fed.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(session->docs.front().drawing.get());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_Script, typed, false)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Script, json, true)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
