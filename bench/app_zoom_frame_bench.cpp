// The frames after a zoom of a large drawing, in the program as the user
// meets it: the zendral executable is started with the control channel, a
// DXF file of 100,000 or 1,000,000 lines is opened and shown whole, then the
// view is zoomed in and the channel is asked for the window's state again
// and again until the sharp picture of the new view is on the screen. Each
// request is answered by the interface thread between two frames, so the
// longest wait for an answer is the longest the window went without
// answering: the figure reported. The counters give the time from the zoom
// to the settled frame and how many frames the window drew meanwhile.
// Needs a display (run it under cmake/with_display.sh); without one it
// reports an error. ZENDRAL_BENCH_APP names another build of the program to
// measure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

struct ZoomRun {
    double longest = 0.0; // the longest wait for an answer after the zoom
    double settled = 0.0; // from the zoom request to the answer that saw it sharp
    std::uint64_t frames = 0;
    std::string error;
};

ZoomRun zoom_once(const fs::path& file) {
    ZoomRun run;
    const app_channel::Scratch scratch("zd_zoomframe_cfg");
    const auto give_up = Clock::now() + std::chrono::seconds(600);
    app_channel::App app;
    run.error = app_channel::open_in_app(app, scratch, file, give_up);
    if (!app.conn) {
        app_channel::end(app);
        return run;
    }
    const int conn = *app.conn;
    const std::string& token = app.token;
    const bool shown = run.error.empty() &&
                       app_channel::wait_drawing_shown(
                           conn, token, file,
                           [](std::string_view reply) { return app_channel::canvas_sharp(reply); },
                           std::chrono::milliseconds(20), give_up);
    if (run.error.empty() && !shown) run.error = "the drawing never came to rest on the canvas";

    if (run.error.empty()) {
        const auto t0 = Clock::now();
        const std::string zoomed =
            app_channel::call(conn, token, "engine.execute",
                              R"({"command":"zoom","params":{"mode":"realtime","factor":1.3}})");
        if (zoomed.find("\"ok\":true") == std::string::npos) {
            run.error = "the zoom failed: " + zoomed.substr(0, 200);
        }
        auto last = Clock::now();
        run.longest = app_channel::seconds_between(t0, last);
        std::optional<std::uint64_t> first_frame;
        std::uint64_t frame = 0;
        bool sharp = false;
        while (run.error.empty() && Clock::now() < give_up) {
            const std::string reply = app_channel::call(conn, token, "ui.inspect");
            const auto now = Clock::now();
            if (reply.empty()) break;
            run.longest = std::max(run.longest, app_channel::seconds_between(last, now));
            last = now;
            frame = app_channel::number_after(reply, "frame").value_or(frame);
            if (!first_frame) first_frame = frame;
            // The first answer may come before the zoom's own frame was
            // drawn; the sharp one is of a later frame.
            if (frame > *first_frame && app_channel::canvas_sharp(reply)) {
                sharp = true;
                run.settled = app_channel::seconds_between(t0, now);
                break;
            }
        }
        if (run.error.empty() && !sharp) run.error = "the zoom never came to rest";
        run.frames = first_frame ? frame - *first_frame : 0;
    }
    app_channel::end(app);
    return run;
}

// Iteration time: the longest the window went without answering after the
// zoom.
void BM_LongestFrameAfterZoom(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const fs::path& file = app_channel::lines_file(static_cast<std::size_t>(state.range(0)));
    double settled = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        const ZoomRun run = zoom_once(file);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.longest);
        settled += run.settled;
        frames += static_cast<double>(run.frames);
    }
    state.counters["sharp_after_s"] =
        benchmark::Counter(settled, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LongestFrameAfterZoom)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_LongestFrameAfterZoom)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
