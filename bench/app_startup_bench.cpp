// The program's start-up as the user meets it: the zendral executable started
// with the sample drawing (or a small drawing file) and the control channel,
// until the window answers with a laid-out canvas and the drawing among its
// drawings (for a file, drawn on the canvas); then it is asked to quit. Reports the wall time to that first frame, the time until the
// control channel first answered, and the process's peak resident memory.
// Needs a display (run it under cmake/with_display.sh); without one it
// reports an error. ZENDRAL_BENCH_APP names another build of the program to
// measure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

struct Run {
    double to_channel = 0.0;
    double to_frame = 0.0;
    double peak_mib = 0.0;
    std::string error;
};

// Starts the program with `args` and waits for a frame whose inspection
// names the drawing `title`, with primitives of it on the canvas when
// `drawn` (the sample is shown from the frame it is opened in).
Run start_once(const std::vector<std::string>& args, const std::string& title, bool drawn) {
    Run run;
    const app_channel::Scratch scratch("zd_startup");
    if (scratch.path.empty()) {
        run.error = "no scratch folder";
        return run;
    }
    const fs::path config = scratch.path / "config";

    const auto t0 = Clock::now();
    const auto give_up = t0 + std::chrono::seconds(60);
    app_channel::App app =
        app_channel::start(app_channel::app_path(), config, args, give_up);
    if (!app.error.empty()) {
        run.error = app.error;
        app_channel::end(app);
        return run;
    }
    run.to_channel = std::chrono::duration<double>(Clock::now() - t0).count();

    bool shown = false;
    while (Clock::now() < give_up) {
        const std::string reply = app_channel::call(*app.conn, app.token, "ui.inspect");
        if (reply.empty()) break;
        if (reply.find("\"canvasRect\":[") != std::string::npos &&
            reply.find("\"title\":\"" + title + "\"") != std::string::npos &&
            (!drawn || app_channel::number_after(reply, "prims").value_or(0) > 0)) {
            shown = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.to_frame = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!shown) run.error = "the window did not show the drawing";

    const app_channel::Ended ended = app_channel::end(app);
    run.peak_mib = static_cast<double>(ended.usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    if (run.error.empty() && !(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0))
        run.error = "the program did not quit cleanly";
    return run;
}

void start_to_first_frame(benchmark::State& state, const std::vector<std::string>& args,
                          const std::string& title, bool drawn) {
    double channel = 0.0;
    double peak = 0.0;
    for (auto _ : state) {
        const Run run = start_once(args, title, drawn);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.to_frame);
        channel += run.to_channel;
        peak = std::max(peak, run.peak_mib);
    }
    state.counters["to_channel_s"] =
        benchmark::Counter(channel, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MiB"] = peak;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    start_to_first_frame(state, {"--sample"}, "Bracket", false);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Started with a small drawing (dxf_gen::mixed of 8 or 61 entities) named on
// the command line, until the first frame that draws it.
void BM_StartWithSmallDrawingToFirstFrame(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const fs::path& file = app_channel::mixed_file(static_cast<std::size_t>(state.range(0)));
    start_to_first_frame(state, {file.string()}, file.filename().string(), true);
}
BENCHMARK(BM_StartWithSmallDrawingToFirstFrame)
    ->Arg(8)
    ->Arg(61)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
