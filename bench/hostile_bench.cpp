// The hostile drawings: small files whose block references fan out over many
// levels, nest into cycles or form huge arrays. Each file is timed for the
// steps that stand between opening it and its first picture: reading, the
// extents of model space (zoom to extents), building model space's display
// list, and painting that list to a 1600 × 1000 PNG. Every step should stay
// well under a second whatever the block structure.
//
// The folder is ZENDRAL_HOSTILE_DIR when set, else the shared corpus.
//
// Beside them, extremes that outside tools and crashes make: the queries of
// the control channel on one polyline of a million vertices (the bounded
// reply against the whole record it used to be), and a save into a folder
// crowded with files, which first deletes what killed runs left there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/hostile_files.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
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

// --- Control-channel queries of one huge polyline ---

zendral_engine::Session session_with_polyline(std::size_t vertices) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.open_drawing(Drawing::bare(), "Huge", std::nullopt);
    zendral_model::LwPolyline pl;
    pl.vertices.reserve(vertices);
    for (std::size_t i = 0; i < vertices; ++i)
        pl.vertices.push_back(zendral_geom::PolyVertex::make({double(i), double(i % 7)}));
    (void)(*s.doc_mut())->add(Space::model(), {}, zendral_model::EntityKind{std::move(pl)});
    return s;
}

// drawing.inspect (or `entities`) with its default limit, and the reply
// line the channel writes; `entities_off` measures the rest of the snapshot.
void BM_QueryHugePolyline(benchmark::State& state, const char* command, bool entities_off) {
    zendral_engine::Session s = session_with_polyline(static_cast<std::size_t>(state.range(0)));
    const nlohmann::json args =
        entities_off ? nlohmann::json{{"entities", false}} : nlohmann::json::object();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = s.execute(command, args);
        if (!r.ok()) {
            state.SkipWithError("query failed");
            return;
        }
        bytes = r->get().dump().size();
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_QueryHugePolyline, inspect, "drawing.inspect", false)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryHugePolyline, inspect_without_entities, "drawing.inspect", true)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryHugePolyline, entities, "entities", false)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The whole record of the polyline, as the queries answered before their
// limit counted the vertices.
void BM_WholeSummaryHugePolyline(benchmark::State& state) {
    zendral_engine::Session s = session_with_polyline(static_cast<std::size_t>(state.range(0)));
    const zendral_model::Entity& e = **(*s.state())->drawing->model.begin();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = zendral_engine::cmd::inquiry::entity_summary(e).dump().size();
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WholeSummaryHugePolyline)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// --- A save into a crowded folder ---

// Replacing one file in a folder of `range(0)` other files, a few of them
// temporary files of ended and running processes: the sweep that comes with
// every save reads the whole folder.
void BM_SaveIntoACrowdedFolder(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "zendral-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    for (long i = 0; i < state.range(0); ++i)
        std::ofstream(dir / ("plan-" + std::to_string(i) + ".dxf")) << "x";
    std::ofstream(dir / ("plan-0.dxf.zendral-tmp." + zendral_base::disk::process_tag() +
                         ".a1b2c3d4"))
        << "live";
    const std::string target = (dir / "plan.dxf").string();
    const std::string bytes(64 * 1024, 'x');
    for (auto _ : state) {
        auto saved = zendral_base::disk::replace_file(target, bytes);
        if (!saved) {
            state.SkipWithError("save failed");
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_SaveIntoACrowdedFolder)->Arg(10)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
