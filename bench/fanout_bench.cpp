// The deep fan-out drawings of the hostile corpus (fanout_AxB: A references
// per block, B levels, so A^B instances of the innermost block) taken through
// what a plain open, a zoom to extents and the first frames cost the program:
// reading the file into a session, the zoom command's extents (and the view
// cube's "zoom.extents"), the canvas's display list for the view it leaves
// (built as the canvas builds it when it has no list yet, on the interface
// thread), the canvas's GPU mesh of that list, its paint through the
// toolkit's shapes, the hover pick and the object snap at the view's centre,
// and `drawing.inspect`. The same steps are also measured after the top
// reference is exploded ("Exploded/"): its references then stand in model
// space side by side, each an outermost reference of its own. Every step
// should stay well under a second, however deep the drawing fans out.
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
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "support/hostile_files.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace {

namespace fs = std::filesystem;
namespace canvas = zendral_ui::canvas;
using zendral_engine::Session;
using zendral_geom::Bounds2;
using zendral_model::Space;

// The canvas the benchmarks look through, in screen points.
constexpr float kWidth = 1600.0f;
constexpr float kHeight = 1000.0f;
constexpr std::array<std::uint8_t, 3> kBackground{33, 40, 48};

using bench_support::hostile_dir;
using bench_support::slurp;

// A session with the file open as its only drawing; none when it does not read.
std::optional<Session> open(const std::string& bytes) {
    auto r = zendral_io::dxf_read::read(bytes);
    if (!r) return std::nullopt;
    Session s = Session::empty();
    zendral_engine::select::install(s.aids);
    s.canvas_size = {kWidth, kHeight};
    s.open_drawing(std::move(*r), "fanout", std::nullopt);
    return s;
}

bool zoom_extents(Session& s) {
    return s.execute("zoom", nlohmann::json{{"mode", "extents"}}).ok();
}

canvas::ViewMap view_of(const Session& s) {
    return canvas::ViewMap::of_view(canvas::Rect{0.0f, 0.0f, kWidth, kHeight},
                                    s.docs[s.current].view());
}

// The main list as the canvas makes it for the session's view when it has
// none: the first frame after opening, on the interface thread.
canvas::CanvasState canvas_list(const Session& s) {
    canvas::CanvasState state;
    const canvas::ViewMap view = view_of(s);
    const std::vector<std::pair<Bounds2, double>> views{{view.visible(), 1.0 / view.scale}};
    canvas::keep_list(state, s, views);
    return state;
}

// Explodes everything in model space (the top reference of these files)
// and zooms to extents again.
bool explode_all(Session& s) {
    return s.execute("selectall", nlohmann::json::object()).ok() &&
           s.execute("explode", nlohmann::json::object()).ok() && zoom_extents(s);
}

// The session opened and zoomed to extents (exploded first when asked), for
// the steps that follow.
std::optional<Session> prepared(benchmark::State& state, const fs::path& file,
                                bool exploded = false) {
    std::optional<Session> s = open(slurp(file));
    if (!s || !zoom_extents(*s) || (exploded && !explode_all(*s))) {
        state.SkipWithError("open, zoom or explode failed");
        return std::nullopt;
    }
    return s;
}

void BM_Open(benchmark::State& state, const fs::path& file) {
    const std::string bytes = slurp(file);
    for (auto _ : state) {
        std::optional<Session> s = open(bytes);
        if (!s) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(&*s);
    }
}

// The zoom command's extents, and the view cube's Home (its own command row).
void BM_Zoom(benchmark::State& state, const fs::path& file, const char* command) {
    std::optional<Session> s = prepared(state, file);
    if (!s) return;
    const nlohmann::json args =
        std::string_view(command) == "zoom" ? nlohmann::json{{"mode", "extents"}} : nlohmann::json::object();
    for (auto _ : state) {
        if (!s->execute(command, args).ok()) {
            state.SkipWithError("zoom failed");
            return;
        }
    }
}

void BM_CanvasList(benchmark::State& state, const fs::path& file, bool exploded) {
    std::optional<Session> s = prepared(state, file, exploded);
    if (!s) return;
    std::size_t prims = 0;
    std::uint64_t units = 0;
    for (auto _ : state) {
        const canvas::CanvasState c = canvas_list(*s);
        if (!c.main_list) {
            state.SkipWithError("no list");
            return;
        }
        prims = c.main_list->prims.size();
        units = c.main_list->inserts;
        benchmark::DoNotOptimize(c.main_list->prims.data());
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["units"] = static_cast<double>(units);
}

void BM_CanvasMesh(benchmark::State& state, const fs::path& file) {
    std::optional<Session> s = prepared(state, file);
    if (!s) return;
    const canvas::CanvasState c = canvas_list(*s);
    const canvas::ViewMap view = view_of(*s);
    const zendral_geom::Vec2 origin =
        zendral_ui::gpu::mesh_origin(c.main_list->bounds, view.center, kHeight / view.scale);
    for (auto _ : state) {
        auto mesh = zendral_ui::gpu::build_mesh(*c.main_list, kBackground, false, origin);
        benchmark::DoNotOptimize(&mesh);
    }
}

void BM_CanvasPaint(benchmark::State& state, const fs::path& file) {
    std::optional<Session> s = prepared(state, file);
    if (!s) return;
    const canvas::CanvasState c = canvas_list(*s);
    const canvas::ViewMap view = view_of(*s);
    std::size_t shapes = 0;
    for (auto _ : state) {
        const std::vector<Bounds2> boxes = canvas::prim_boxes(*c.main_list);
        canvas::Shapes out;
        canvas::draw_list(out, view, *c.main_list, kBackground, false, boxes);
        shapes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["shapes"] = static_cast<double>(shapes);
}

// What a click (or the hover preview) at the view's centre selects.
void BM_Pick(benchmark::State& state, const fs::path& file, bool exploded) {
    std::optional<Session> s = prepared(state, file, exploded);
    if (!s) return;
    const canvas::ViewMap view = view_of(*s);
    const double size = s->settings.pickbox * 1.5 / view.scale;
    bool found = false;
    for (auto _ : state) {
        const auto hit = s->aids.pick(*s, view.center, size);
        found = hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["found"] = found ? 1.0 : 0.0;
}

// The object snap of a point prompt at the view's centre (endpoints,
// midpoints, nearest).
void BM_Snap(benchmark::State& state, const fs::path& file, bool exploded) {
    std::optional<Session> s = prepared(state, file, exploded);
    if (!s) return;
    const canvas::ViewMap view = view_of(*s);
    const double aperture = 10.0 / view.scale;
    const zendral_model::Drawing& d = *s->docs[s->current].drawing;
    const std::uint32_t mode = zendral_engine::snap::kEndpoint | zendral_engine::snap::kMidpoint |
                               zendral_engine::snap::kNearest;
    for (auto _ : state) {
        const auto hit = zendral_engine::snap::osnap(d, Space::model(), mode, std::nullopt, false,
                                                     view.center.x, view.center.y, aperture);
        benchmark::DoNotOptimize(hit);
    }
}

void BM_Inspect(benchmark::State& state, const fs::path& file) {
    std::optional<Session> s = prepared(state, file);
    if (!s) return;
    for (auto _ : state) {
        auto r = s->execute("drawing.inspect", nlohmann::json::object());
        if (!r) {
            state.SkipWithError("inspect failed");
            return;
        }
        benchmark::DoNotOptimize(&*r);
    }
}

// The explode of the top reference with the zoom to extents after it.
void BM_Explode(benchmark::State& state, const fs::path& file) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Session> s = prepared(state, file);
        state.ResumeTiming();
        if (!s) return;
        if (!explode_all(*s)) {
            state.SkipWithError("explode failed");
            return;
        }
    }
}

// A window selection over the middle half of the view, after the explode:
// every reference there is outlined near the window.
void BM_Select(benchmark::State& state, const fs::path& file) {
    std::optional<Session> s = prepared(state, file, true);
    if (!s) return;
    const canvas::ViewMap view = view_of(*s);
    const Bounds2 vis = view.visible();
    const zendral_geom::Vec2 q = (vis.max - vis.min) * 0.25;
    const Bounds2 window{vis.min + q, vis.max - q};
    std::size_t found = 0;
    for (auto _ : state) {
        for (bool crossing : {false, true}) {
            const auto got = zendral_engine::select::select_window(
                *s->docs[s->current].drawing, Space::model(), window, crossing);
            found = got.size();
            benchmark::DoNotOptimize(got.data());
        }
    }
    state.counters["found"] = static_cast<double>(found);
}

// Open, zoom to extents, the canvas's list and mesh, and one hover pick.
void BM_FirstFrame(benchmark::State& state, const fs::path& file) {
    const std::string bytes = slurp(file);
    for (auto _ : state) {
        std::optional<Session> s = open(bytes);
        if (!s || !zoom_extents(*s)) {
            state.SkipWithError("open or zoom failed");
            return;
        }
        const canvas::CanvasState c = canvas_list(*s);
        const canvas::ViewMap view = view_of(*s);
        auto mesh = zendral_ui::gpu::build_mesh(
            *c.main_list, kBackground, false,
            zendral_ui::gpu::mesh_origin(c.main_list->bounds, view.center, kHeight / view.scale));
        const auto hit = s->aids.pick(*s, view.center, s->settings.pickbox * 1.5 / view.scale);
        benchmark::DoNotOptimize(&mesh);
        benchmark::DoNotOptimize(hit);
    }
}

const bool registered = [] {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& ent : fs::directory_iterator(hostile_dir(), ec)) {
        const std::string name = ent.path().filename().string();
        if (name.starts_with("fanout_") && ent.path().extension() == ".dxf")
            files.push_back(ent.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string name = f.stem().string();
        const auto ms = [](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        ms(benchmark::RegisterBenchmark(("Open/" + name).c_str(), BM_Open, f));
        ms(benchmark::RegisterBenchmark(("ZoomExtents/" + name).c_str(), BM_Zoom, f, "zoom"));
        ms(benchmark::RegisterBenchmark(("ViewCubeHome/" + name).c_str(), BM_Zoom, f,
                                        "zoom.extents"));
        ms(benchmark::RegisterBenchmark(("CanvasList/" + name).c_str(), BM_CanvasList, f, false));
        ms(benchmark::RegisterBenchmark(("CanvasMesh/" + name).c_str(), BM_CanvasMesh, f));
        ms(benchmark::RegisterBenchmark(("CanvasPaint/" + name).c_str(), BM_CanvasPaint, f));
        ms(benchmark::RegisterBenchmark(("Pick/" + name).c_str(), BM_Pick, f, false));
        ms(benchmark::RegisterBenchmark(("Snap/" + name).c_str(), BM_Snap, f, false));
        ms(benchmark::RegisterBenchmark(("Inspect/" + name).c_str(), BM_Inspect, f));
        ms(benchmark::RegisterBenchmark(("FirstFrame/" + name).c_str(), BM_FirstFrame, f));
        ms(benchmark::RegisterBenchmark(("Exploded/Explode/" + name).c_str(), BM_Explode, f));
        ms(benchmark::RegisterBenchmark(("Exploded/CanvasList/" + name).c_str(), BM_CanvasList, f,
                                        true));
        ms(benchmark::RegisterBenchmark(("Exploded/Pick/" + name).c_str(), BM_Pick, f, true));
        ms(benchmark::RegisterBenchmark(("Exploded/Snap/" + name).c_str(), BM_Snap, f, true));
        ms(benchmark::RegisterBenchmark(("Exploded/Select/" + name).c_str(), BM_Select, f));
    }
    return true;
}();

} // namespace
