// The hostile drawings: small files whose block references fan out over many
// levels, nest into cycles or form huge arrays, or lie far from the origin.
// Each file is timed for the steps that stand between opening it and its
// first picture: reading, the extents of model space (zoom to extents),
// building model space's display list, and painting that list to a
// 1600 × 1000 PNG; the far drawings (SVG too) also for the canvas's first
// frame after the zoom, with the grid, the isometric grid and a tracking
// path. Cycles of two blocks with fan-out 5 and 50 ("Cycle/") are generated
// and timed through every walk over block content: drawing, plotting,
// extents, object snap, a pick and a crossing window, and an explode with
// the drawing after it. Every step should stay well under a second whatever
// the block structure or the coordinates.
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

#include <nlohmann/json.hpp>

#include "support/hostile_files.hpp"
#include "zendral_engine/select.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_engine/snap.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/svg_read.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas.hpp"
#include "zendral_ui/canvas_overlays.hpp"
#include "zendral_ui/theme.hpp"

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

std::optional<Drawing> open_file(const fs::path& file) {
    if (file.extension() != ".svg") return open(slurp(file));
    auto r = zendral_io::svg_read::read(slurp(file));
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

// --- The canvas's first frame of a far drawing ---

namespace canvas = zendral_ui::canvas;
using zendral_engine::Session;

// Open, zoom to extents, and the canvas's figures of that view: its display
// list painted, the grid (rectangular, then isometric) and a polar tracking
// path with its circle through the far point.
void BM_FarFrame(benchmark::State& state, const fs::path& file) {
    std::size_t shapes = 0;
    for (auto _ : state) {
        std::optional<Drawing> d = open_file(file);
        if (!d) {
            state.SkipWithError("read failed");
            return;
        }
        Session s = Session::empty();
        s.canvas_size = {1600, 1000};
        s.open_drawing(std::move(*d), "far", std::nullopt);
        s.settings.gridmode = true;
        if (!s.execute("zoom", nlohmann::json{{"mode", "extents"}})) {
            state.SkipWithError("zoom failed");
            return;
        }
        const canvas::ViewMap view =
            canvas::ViewMap::of_view(canvas::Rect{0, 0, 1600, 1000}, s.docs[s.current].view());
        canvas::CanvasState c;
        canvas::keep_list(c, s, std::vector<std::pair<zendral_geom::Bounds2, double>>{
                                    {view.visible(), 1.0 / view.scale}});
        canvas::Shapes out;
        if (c.main_list)
            canvas::draw_list(out, view, *c.main_list, {33, 40, 48}, false,
                              canvas::prim_boxes(*c.main_list));
        for (bool iso : {false, true}) {
            s.settings.isodraft = iso;
            canvas::draw_grid(out, s, view, zendral_ui::theme::dark_tokens());
        }
        namespace tracking = zendral_engine::snap::tracking;
        tracking::Track track;
        track.point = view.center;
        track.paths.push_back({{tracking::PathShape::Line{view.center, {1, 0}}}, "Polar", view.center});
        tracking::PathShape::Circle around;
        around.centre = view.center;
        around.radius = 0.5 * view.rect.height() / view.scale;
        track.paths.push_back({{around}, "Extension", view.center});
        canvas::draw_tracking(out, view, {}, track, zendral_ui::theme::dark_tokens(), nullptr);
        shapes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["shapes"] = static_cast<double>(shapes);
}

// --- Cycles of blocks with fan-out ---

// Block C0 holds `fanout` references to C1 (0.37 apart from x = 2), C1 a
// circle and a reference back to C0; model space one reference to C0, `top`.
struct CycleDrawing {
    Session s = Session::empty();
    zendral_model::Handle top;
};

CycleDrawing cycle_drawing(int fanout) {
    CycleDrawing out;
    Session& s = out.s;
    zendral_engine::select::install(s.aids);
    s.canvas_size = {1600, 1000};
    s.new_drawing(false);
    Drawing& d = **s.doc_mut();
    const auto block = [&](const std::string& name, std::vector<zendral_model::EntityKind> kinds) {
        auto b = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        for (auto& k : kinds) {
            zendral_model::Entity e;
            e.handle = zendral_model::Handle{d.next_handle++};
            e.kind = std::move(k);
            b->entities.push(std::move(e));
        }
        d.blocks[name] = std::move(b);
    };
    const auto ref = [](const std::string& name, double x) {
        zendral_model::Insert ins;
        ins.block = name;
        ins.insert = {x, 0, 0};
        return zendral_model::EntityKind{ins};
    };
    std::vector<zendral_model::EntityKind> refs;
    for (int i = 0; i < fanout; ++i) refs.push_back(ref("C1", 2.0 + 0.37 * i));
    block("C0", std::move(refs));
    block("C1", {zendral_model::EntityKind{zendral_model::Circle{{0, 0, 0}, 1.0}}, ref("C0", 2.0)});
    out.top = s.add_entity(ref("C0", 0.0)).value();
    return out;
}

enum class Walk { Draw, Plot, Extents, Snap, Pick, Crossing, Explode };

void BM_Cycle(benchmark::State& state, int fanout, Walk walk) {
    CycleDrawing cycle = cycle_drawing(fanout);
    const Session& s = cycle.s;
    std::size_t count = 0;
    for (auto _ : state) {
        const Drawing& d = *s.docs[s.current].drawing;
        switch (walk) {
        case Walk::Draw:
        case Walk::Plot:
            count = zendral_render::build_space(d, Space::model(), {}, walk == Walk::Plot).prims.size();
            break;
        case Walk::Extents: {
            const auto box = d.extents(Space::model());
            benchmark::DoNotOptimize(box);
            break;
        }
        case Walk::Snap: {
            const auto hit = zendral_engine::snap::osnap(d, Space::model(),
                                                         zendral_engine::snap::kCenter, std::nullopt,
                                                         false, 3.0, 0.0, 2.0);
            count = hit ? 1 : 0;
            break;
        }
        case Walk::Pick:
            count = zendral_engine::select::pick(d, Space::model(), 3.0, 0.0, 2.0) ? 1 : 0;
            break;
        case Walk::Crossing:
            count = zendral_engine::select::select_window(d, Space::model(), {{2.5, -0.5}, {3.5, 0.5}},
                                                          true)
                        .size();
            break;
        case Walk::Explode: {
            state.PauseTiming();
            CycleDrawing fresh = cycle_drawing(fanout);
            state.ResumeTiming();
            if (!fresh.s.execute("explode", nlohmann::json{{"handles", {fresh.top.hex()}}})) {
                state.SkipWithError("explode failed");
                return;
            }
            count = zendral_render::build_space(*fresh.s.docs[fresh.s.current].drawing,
                                                Space::model(), {}, false)
                        .prims.size();
            break;
        }
        }
    }
    state.counters["count"] = static_cast<double>(count);
}

const bool registered = [] {
    std::vector<fs::path> files;
    std::error_code ec;
    std::vector<fs::path> far;
    for (const auto& ent : fs::directory_iterator(hostile_dir(), ec)) {
        if (ent.path().extension() == ".dxf") files.push_back(ent.path());
        if (ent.path().filename().string().starts_with("far_")) far.push_back(ent.path());
    }
    std::sort(files.begin(), files.end());
    std::sort(far.begin(), far.end());
    for (const fs::path& f : far) {
        benchmark::RegisterBenchmark(("FarFrame/" + f.filename().string()).c_str(), BM_FarFrame, f)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    const std::pair<const char*, Walk> walks[] = {
        {"Draw", Walk::Draw},   {"Plot", Walk::Plot},         {"Extents", Walk::Extents},
        {"Snap", Walk::Snap},   {"Pick", Walk::Pick},         {"Crossing", Walk::Crossing},
        {"Explode", Walk::Explode}};
    for (int fanout : {5, 50}) {
        for (const auto& [name, walk] : walks) {
            benchmark::RegisterBenchmark(
                ("Cycle/" + std::string(name) + "/fanout" + std::to_string(fanout)).c_str(), BM_Cycle,
                fanout, walk)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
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
