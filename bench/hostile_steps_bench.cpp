// The hostile drawings from the open to the quit, step by step, as the
// program meets them: every DXF and SVG file of the hostile corpus, the
// reference bomb's host (xref_bomb/A.dxf, its references loaded from its
// folder) and the same bomb with 20,000 lines in C.
//
// Each round times, in the order the program runs them:
//   read_ms   the file's bytes into a drawing (the reader thread's part);
//   adopt_ms  the read drawing made the current document on the interface
//             thread: set up and fitted, its references loaded and the view
//             fitted again to what they brought (one frame);
//   load_ms   the loading of the references alone, on a fresh read;
//   fit_ms    the extents of model space alone, on the loaded drawing;
//   zoom_ms   the canvas's zoom to extents after the open;
//   list_ms   the longest of the canvas's frames that bring its list up to
//             date (a stand-in first for a large model space); `full_ms` is
//             the time until the full list is installed (a regen thread
//             builds it while the frames go on);
//   paint_ms  the canvas's shapes of that list;
//   close_ms  closing the document;
//   quit_ms   the session's end, with what it held.
// `slowest_ms` is the longest of the interface thread's steps (read, adopt,
// zoom, list, paint, close, quit); the time of the round is their sum.
// Every one of them should stay well under a second.
//
// The folder is ZENDRAL_HOSTILE_DIR when set, else the shared corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/hostile_files.hpp"
#include "zendral_base/result.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace {

namespace fs = std::filesystem;
namespace fl = zendral_engine::cmd::file;
namespace canvas = zendral_ui::canvas;
using zendral_engine::Session;
using Clock = std::chrono::steady_clock;

// Files are read through the io layer, which picks the reader by the name.
void install_io() {
    static const bool done = [] {
        fl::IO.set(fl::IoHooks{
            [](std::string_view bytes, std::string_view name) -> fl::ReadResult {
                auto d = zendral_io::read(bytes, name);
                if (!d) return zendral_base::fail(d.error().display());
                return std::move(*d);
            },
            nullptr, nullptr});
        return true;
    }();
    (void)done;
}

double ms_of(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Steps {
    double read = 0, adopt = 0, load = 0, fit = 0, zoom = 0, list = 0, full = 0, paint = 0,
           close = 0, quit = 0;
    std::size_t prims = 0;
    std::size_t shapes = 0;

    double interface_sum() const { return read + adopt + zoom + list + paint + close + quit; }
    double slowest() const { return std::max({read, adopt, zoom, list, paint, close, quit}); }
};

constexpr canvas::Rect kCanvas{0, 0, 1600, 1000};

// One round from the open to the quit; false (with `error` set) when a step
// failed.
bool round(const fs::path& file, Steps& out, std::string& error) {
    auto session = std::make_unique<Session>(Session::empty());
    Session& s = *session;
    s.canvas_size = {kCanvas.width(), kCanvas.height()};

    std::optional<zendral_base::Result<fl::ReadFile, std::string>> read;
    out.read = ms_of([&] { read.emplace(fl::read_file(file.string())); });
    if (!*read) {
        error = "read failed: " + read->error();
        return false;
    }
    bool adopted = false;
    out.adopt = ms_of([&] { adopted = static_cast<bool>(s.finish_open(std::move(**read))); });
    if (!adopted) {
        error = "the open failed";
        return false;
    }

    // The two heavy parts of the adoption again, each on its own.
    auto again = fl::read_file(file.string());
    if (!again) {
        error = "read failed";
        return false;
    }
    out.load = ms_of([&] {
        (void)zendral_engine::cmd::xref::load::load_all(again->drawing, file.string());
    });
    const zendral_model::Drawing& loaded = *s.docs[s.current].drawing;
    out.fit = ms_of([&] { benchmark::DoNotOptimize(loaded.extents(zendral_model::Space::model())); });

    out.zoom = ms_of([&] { (void)s.zoom_extents(); });

    // Frames until the canvas holds the full list of the view.
    auto canvas_state = std::make_unique<canvas::CanvasState>();
    canvas::CanvasState& c = *canvas_state;
    const canvas::ViewMap view = canvas::ViewMap::of_view(kCanvas, s.docs[s.current].view());
    const std::vector<std::pair<zendral_geom::Bounds2, double>> views{
        {view.visible(), 1.0 / view.scale}};
    const auto first = Clock::now();
    const auto give_up = first + std::chrono::minutes(5);
    out.list = 0;
    for (;;) {
        out.list = std::max(out.list, ms_of([&] { canvas::keep_list(c, s, views); }));
        if (c.main_list && c.list_current && !c.stand_in) break;
        if (Clock::now() > give_up) {
            error = "the canvas never held the full list";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out.full = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    out.prims = c.main_list->prims.size();

    canvas::Shapes shapes;
    out.paint = ms_of([&] {
        canvas::draw_list(shapes, view, *c.main_list, {33, 40, 48}, false,
                          canvas::prim_boxes(*c.main_list));
    });
    out.shapes = shapes.size();

    // The canvas lets go of its list with the document.
    canvas_state.reset();
    bool closed = false;
    out.close = ms_of([&] { closed = static_cast<bool>(s.execute("close", nlohmann::json::object())); });
    if (!closed) {
        error = "close failed";
        return false;
    }
    out.quit = ms_of([&] { session.reset(); });
    return true;
}

void BM_Steps(benchmark::State& state, const fs::path& file) {
    install_io();
    Steps sum;
    double slowest = 0.0;
    for (auto _ : state) {
        Steps r;
        std::string error;
        if (!round(file, r, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(r.interface_sum() / 1000.0);
        const auto add = [](double& a, double b) { a += b; };
        add(sum.read, r.read);
        add(sum.adopt, r.adopt);
        add(sum.load, r.load);
        add(sum.fit, r.fit);
        add(sum.zoom, r.zoom);
        add(sum.list, r.list);
        add(sum.full, r.full);
        add(sum.paint, r.paint);
        add(sum.close, r.close);
        add(sum.quit, r.quit);
        slowest = std::max(slowest, r.slowest());
        sum.prims = r.prims;
        sum.shapes = r.shapes;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = sum.read / n;
    state.counters["adopt_ms"] = sum.adopt / n;
    state.counters["load_ms"] = sum.load / n;
    state.counters["fit_ms"] = sum.fit / n;
    state.counters["zoom_ms"] = sum.zoom / n;
    state.counters["list_ms"] = sum.list / n;
    state.counters["full_ms"] = sum.full / n;
    state.counters["paint_ms"] = sum.paint / n;
    state.counters["close_ms"] = sum.close / n;
    state.counters["quit_ms"] = sum.quit / n;
    state.counters["slowest_ms"] = slowest;
    state.counters["prims"] = static_cast<double>(sum.prims);
    state.counters["shapes"] = static_cast<double>(sum.shapes);
}

void BM_BombSteps(benchmark::State& state) {
    const bench_support::Bomb bomb(static_cast<int>(state.range(0)));
    BM_Steps(state, bomb.dir / "A.dxf");
}

const bool registered = [] {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& ent : fs::directory_iterator(bench_support::hostile_dir(), ec)) {
        const fs::path ext = ent.path().extension();
        if (ext == ".dxf" || ext == ".svg") files.push_back(ent.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        benchmark::RegisterBenchmark(("Steps/" + f.filename().string()).c_str(), BM_Steps, f)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("Steps/xref_bomb", BM_BombSteps)
        ->Arg(2000)
        ->Arg(20000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    return true;
}();

} // namespace
