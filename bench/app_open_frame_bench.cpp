// Opening a drawing in the program as the user meets it: the zendral
// executable is started with the control channel and, once its window has
// come to rest, asked to open a DXF file
// of 100,000 or 1,000,000 lines, and watched until the opened drawing is on
// the canvas. Reports, from the start of the open request, the time until
// the request answered (the read), until the first frame showed the drawing
// (a canvas list of its primitives drawn), and until the canvas's full list
// was installed (no background build left and no stand-in list shown).
// The same for small drawings of 8 and 61 entities, and for real drawings
// of the corpus (one of 2.6 MB, and every one under 1 MB; ZENDRAL_CORPUS
// names the folder), with the time from the read's answer to the first
// frame that shows it beside it.
// Needs a display (run it under cmake/with_display.sh); without one it
// reports an error. ZENDRAL_BENCH_APP names another build of the program to
// measure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

struct OpenRun {
    double answered = 0.0;
    double first_frame = 0.0;
    double full_list = 0.0;
    double render = 0.0;      // the headless render after the full list, when asked
    double hover = 0.0;       // from a pointer move over the drawing to the frame after it
    double open_rss_mb = 0.0; // the program's largest resident size once the full list is in
    double max_rss_mb = 0.0;  // of the program, over its whole run
    std::string error;
};

// The largest resident size a running process has had (VmHWM), 0 when it
// cannot be read.
double peak_resident_mb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        return static_cast<double>(std::strtoull(line.c_str() + 6, nullptr, 10)) / 1024.0;
    }
    return 0.0;
}

// `render`: once the full list is in, the pointer is moved over the drawing
// and the drawing is rendered off screen (`ui.render`, fitted, 1600 x 1000),
// as a picture of it is made.
OpenRun open_once(const fs::path& file, bool render = false) {
    OpenRun run;
    const app_channel::Scratch scratch("zd_openframe_cfg");
    if (scratch.path.empty()) {
        run.error = "no scratch folder";
        return run;
    }
    const fs::path config = scratch.path / "config";
    const auto give_up = Clock::now() + std::chrono::seconds(300);
    app_channel::App app =
        app_channel::start(app_channel::app_path(), config, {}, give_up);
    if (!app.error.empty()) {
        run.error = app.error;
        app_channel::end(app);
        return run;
    }
    const int conn = *app.conn;
    const std::string& token = app.token;
    // The window is up, laid out and has come to rest before the open
    // starts, as when the user opens a drawing: a request finds that the
    // window's loop waited (for input or a timer) before the frame that
    // answers it. Each request brings a few frames of its own, so the
    // requests come ever further apart, until one finds the window at rest.
    app_channel::wait_laid_out(conn, token, give_up);
    for (auto pause = std::chrono::milliseconds(50); Clock::now() < give_up;
         pause = std::min(pause * 2, std::chrono::milliseconds(2000))) {
        std::this_thread::sleep_for(pause);
        const std::string reply = app_channel::call(conn, token, "ui.inspect");
        if (reply.empty() || reply.find("\"loopBefore\":\"working\"") == std::string::npos) break;
    }
    // That request's own frames (its answer's, then the few that settle
    // it) are let pass, so that the open finds the window waiting, as the
    // user's does, instead of queued behind the end of a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const std::string title = "\"title\":\"" + file.filename().string() + "\"";
    const auto t0 = Clock::now();
    const std::string opened =
        app_channel::call(conn, token, "app.open", "{\"path\":\"" + file.string() + "\"}");
    run.answered = app_channel::seconds_since(t0);
    // A read longer than the channel's wait (a sanitizer build's, of a
    // million lines) answers "may-have-run" and goes on: the read is then
    // taken as done by the first reply that names the drawing.
    const bool waited_out = opened.find("\"may-have-run\"") != std::string::npos;
    if (opened.find("\"ok\":true") == std::string::npos && !waited_out) {
        run.error = "the open failed: " + opened.substr(0, 200);
    }
    bool named = !waited_out;
    // Each reply comes after a frame: the first that shows primitives of the
    // opened drawing, then the first whose list is the full one.
    bool first = false;
    bool full = false;
    while (run.error.empty() && Clock::now() < give_up) {
        const std::string reply = app_channel::call(conn, token, "ui.inspect");
        if (reply.empty()) break;
        if (!named && reply.find(title) != std::string::npos) {
            named = true;
            run.answered = app_channel::seconds_since(t0);
        }
        const bool this_drawing = reply.find(title) != std::string::npos &&
                                  app_channel::number_after(reply, "prims").value_or(0) > 0;
        if (!this_drawing) continue;
        if (!first) {
            first = true;
            run.first_frame = app_channel::seconds_since(t0);
        }
        if (reply.find("\"building\":false") != std::string::npos &&
            reply.find("\"standIn\":true") == std::string::npos) {
            full = true;
            run.full_list = app_channel::seconds_since(t0);
            break;
        }
    }
    if (run.error.empty() && !full) run.error = "the canvas never showed the full list";
    run.open_rss_mb = peak_resident_mb(app.pid);
    if (run.error.empty() && render) {
        // The first pointer move over a large drawing looks for an object
        // snap under it through the drawing's spatial index, built then.
        const auto h0 = Clock::now();
        (void)app_channel::call(conn, token, "ui.move", "{\"x\":640,\"y\":400}");
        (void)app_channel::call(conn, token, "ui.inspect");
        run.hover = app_channel::seconds_since(h0);
    }
    if (run.error.empty() && render) {
        const auto r0 = Clock::now();
        const std::string reply = app_channel::call(
            conn, token, "ui.render", "{\"width\":1600,\"height\":1000,\"fit\":true}");
        run.render = app_channel::seconds_since(r0);
        if (reply.find("\"ok\":true") == std::string::npos)
            run.error = "the render failed: " + reply.substr(0, 200);
    }

    const app_channel::Ended ended = app_channel::end(app);
    run.max_rss_mb = static_cast<double>(ended.usage.ru_maxrss) / 1024.0;
    return run;
}

// Opens `file` once an iteration; the iteration time runs from the open's
// start to the first frame of the drawing. Counters: when the read answered,
// how long after that the first frame came, when the full list was in, the
// program's largest resident size; with `render`, the headless render's time.
void open_to_first_frame(benchmark::State& state, const fs::path& file, bool render = false) {
    double answered = 0.0;
    double after_read = 0.0;
    double full = 0.0;
    double rendered = 0.0;
    double hovered = 0.0;
    double open_rss = 0.0;
    double rss = 0.0;
    for (auto _ : state) {
        const OpenRun run = open_once(file, render);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.first_frame);
        answered += run.answered;
        after_read += run.first_frame - run.answered;
        full += run.full_list;
        rendered += run.render;
        hovered += run.hover;
        open_rss = std::max(open_rss, run.open_rss_mb);
        rss = std::max(rss, run.max_rss_mb);
    }
    const auto avg = [](double v) {
        return benchmark::Counter(v, benchmark::Counter::kAvgIterations);
    };
    state.counters["open_answered_s"] = avg(answered);
    state.counters["frame_after_read_s"] = avg(after_read);
    state.counters["full_list_s"] = avg(full);
    state.counters["open_rss_mb"] = open_rss;
    state.counters["max_rss_mb"] = rss;
    if (render) {
        state.counters["render_s"] = avg(rendered);
        state.counters["first_hover_s"] = avg(hovered);
    }
}

void BM_OpenToFirstFrame(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    open_to_first_frame(state, app_channel::lines_file(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OpenToFirstFrame)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenToFirstFrame)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Many splines of 7 fit points (dxf_gen::splines), each fitted by the read,
// then rendered off screen: growth from 1,000 to 30,000 should stay linear.
void BM_OpenSplinesToFirstFrame(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    open_to_first_frame(state, app_channel::splines_file(static_cast<std::size_t>(state.range(0))),
                        true);
}
BENCHMARK(BM_OpenSplinesToFirstFrame)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Small drawings, of 8 and 61 entities (a few multiline texts among the
// latter), as most drawings a user opens are: the time to the first frame
// is then the window's own, its frames and the first list, not the read.
void BM_OpenSmallToFirstFrame(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    open_to_first_frame(state, app_channel::mixed_file(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_OpenSmallToFirstFrame)
    ->Arg(8)
    ->Arg(61)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Opens the corpus's drawing `name` (a path under ZENDRAL_CORPUS).
void open_corpus_to_first_frame(benchmark::State& state, const char* name) {
    if (!app_channel::display_or_skip(state)) return;
    const std::optional<fs::path> file = app_channel::corpus_file_or_skip(state, name);
    if (!file) return;
    open_to_first_frame(state, *file);
}

void BM_OpenCorpusToFirstFrame(benchmark::State& state) {
    open_corpus_to_first_frame(state, "sample_AC1015_ascii.dxf");
}
BENCHMARK(BM_OpenCorpusToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Every real drawing of the corpus under 1 MB, each a benchmark of its own
// named by its path in the corpus: a handful of model-space entities among
// the blocks, tables and objects their programs wrote, as most drawings a
// user opens are. Left out: hostile/, and geolocation/, whose drawings hold
// nothing in model space (no frame shows a primitive of them to wait for).
const bool small_corpus_registered = [] {
    const fs::path root = app_channel::corpus_file("");
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(root);
        if (rel.begin() != rel.end() &&
            (*rel.begin() == "hostile" || *rel.begin() == "geolocation")) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code size_ec;
        if (it->is_regular_file(size_ec) && it->path().extension() == ".dxf" &&
            it->file_size(size_ec) < (std::uintmax_t{1} << 20) && !size_ec)
            names.push_back(rel.generic_string());
    }
    std::sort(names.begin(), names.end());
    // Without the corpus one of its drawings stands in, to say it is missing.
    if (names.empty()) names.push_back("dynamic-blocks/BLOCKVISIBILITYPARAMETER.dxf");
    for (const std::string& name : names) {
        benchmark::RegisterBenchmark(("BM_OpenSmallCorpusToFirstFrame/" + name).c_str(),
                                     [name](benchmark::State& state) {
                                         open_corpus_to_first_frame(state, name.c_str());
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    return true;
}();

} // namespace
