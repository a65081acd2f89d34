// Select all of a large drawing in the program as the user meets it: the
// zendral executable is started with the control channel, a DXF file of
// random lines across the sheet is opened, and everything is selected,
// either once the picture is whole and the window rests, or as soon as the
// full list of the drawing is on the canvas while its picture is still
// drawn in pieces over frames. A second connection sends `ping` after
// `ping` meanwhile; every request is answered by the interface thread
// between two frames, so the longest wait between two answers is the
// longest the window went silent: the iteration time. Waits that overlap
// the benchmark's own looks at the window's state (which list the whole
// selection) are left out. The counter `rest_s` is the time from the
// request to the first look after which the window rests with the picture
// and the highlight sharp and whole; `ratio` is that time at 100,000 lines
// over that at 10,000. Needs a display (run it under cmake/with_display.sh); without one
// it reports an error. ZENDRAL_BENCH_APP names another build of the program
// to measure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <sys/socket.h>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

// The canvas is sharp and whole, its highlight too, and the window's loop
// had nothing to do before the frame that answered but wait for input or
// for its timer (the caret's blink).
bool at_rest(std::string_view reply) {
    return app_channel::canvas_sharp(reply) &&
           reply.find("\"loopBefore\":\"working\"") == std::string_view::npos;
}

// The longest wait between two answers of `ping` on a connection of its
// own, from its start until `stop`. The interface thread writes the
// window's state that the benchmark looks at, the whole selection among
// it: waits that overlap such a look (`looking` odd, or changed) are the
// benchmark's own and are left out.
struct Pinger {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> looking{0};
    double longest = 0.0;
    std::atomic<std::uint64_t> answers{0};
    std::thread thread;

    void run(int conn, const std::string& token) {
        thread = std::thread([this, conn, token] {
            auto last = Clock::now();
            std::uint64_t looks = looking.load();
            while (!stop.load()) {
                if (app_channel::call(conn, token, "ping").empty()) return;
                const auto now = Clock::now();
                const std::uint64_t looks_now = looking.load();
                if (looks_now == looks && looks % 2 == 0)
                    longest = std::max(longest, app_channel::seconds_between(last, now));
                last = now;
                looks = looks_now;
                ++answers;
            }
        });
    }
    void finish() {
        stop.store(true);
        if (thread.joinable()) thread.join();
    }
};

struct SelectRun {
    double longest = 0.0; // the longest silence after the request
    double rest = 0.0;    // from the request to the window at rest
    std::uint64_t frames = 0;
    std::string error;
};

// `soon`: select as soon as the full list is on the canvas, else once the
// window rests with the picture whole.
SelectRun select_all_once(const fs::path& file, bool soon) {
    SelectRun run;
    const app_channel::Scratch scratch("zd_selectall_cfg");
    const auto give_up = Clock::now() + std::chrono::seconds(600);
    app_channel::App app;
    run.error = app_channel::open_in_app(app, scratch, file, give_up);
    if (!app.conn) {
        app_channel::end(app);
        return run;
    }
    const int conn = *app.conn;
    const std::string& token = app.token;
    const bool shown =
        run.error.empty() &&
        app_channel::wait_drawing_shown(
            conn, token, file,
            [soon](std::string_view reply) {
                return soon ? app_channel::canvas_listed(reply) : at_rest(reply);
            },
            std::chrono::milliseconds(soon ? 2 : 20), give_up);
    if (run.error.empty() && !shown) run.error = "the drawing never came on the canvas";

    const std::optional<int> second =
        run.error.empty() ? app_channel::connect_to(app.port) : std::nullopt;
    if (run.error.empty() && !second) run.error = "no second connection";
    if (run.error.empty()) {
        Pinger pinger;
        const auto t0 = Clock::now();
        pinger.run(*second, token);
        const std::string selected = app_channel::call(conn, token, "engine.execute",
                                                       R"({"command":"selectall","params":{}})");
        if (selected.find("\"ok\":true") == std::string::npos) {
            run.error = "the select all failed: " + selected.substr(0, 200);
        }
        std::optional<std::uint64_t> first_frame;
        std::uint64_t frame = 0;
        bool rested = false;
        while (run.error.empty() && Clock::now() < give_up) {
            // Often while the step is young, a few a second once it has
            // run a while.
            const double since = app_channel::seconds_between(t0, Clock::now());
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::min(0.05, 0.005 + since / 10.0)));
            // Never in the frames right after an answer to the pings: the
            // one that answered the request and those that followed it are
            // measured apart from the looks.
            const std::uint64_t pongs = pinger.answers.load();
            while (!pinger.stop.load() && pinger.answers.load() < pongs + 3 &&
                   Clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            pinger.looking.fetch_add(1);
            const std::string reply = app_channel::call(conn, token, "ui.inspect");
            pinger.looking.fetch_add(1);
            if (reply.empty()) break;
            frame = app_channel::number_after(reply, "frame").value_or(frame);
            if (!first_frame) first_frame = frame;
            if (frame <= *first_frame) continue;
            // Every ping asks for a frame, so that the window rests only
            // once they stop: they do when the picture and the highlight
            // are whole, and the window is then watched until it rests.
            if (app_channel::canvas_sharp(reply)) pinger.finish();
            if (at_rest(reply)) {
                rested = true;
                run.rest = app_channel::seconds_between(t0, Clock::now());
                break;
            }
        }
        pinger.finish();
        run.longest = pinger.longest;
        if (run.error.empty() && !rested) run.error = "the window never came to rest";
        run.frames = first_frame ? frame - *first_frame : 0;
        ::close(*second);
    }
    app_channel::end(app);
    return run;
}

// Iteration time: the longest silence of the window after the request.
void select_all(benchmark::State& state, bool soon) {
    if (!app_channel::display_or_skip(state)) return;
    const fs::path& file = app_channel::lines_file(static_cast<std::size_t>(state.range(0)));
    double rest = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        const SelectRun run = select_all_once(file, soon);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.longest);
        rest += run.rest;
        frames += static_cast<double>(run.frames);
    }
    state.counters["rest_s"] = benchmark::Counter(rest, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

void BM_SelectAllAtRest(benchmark::State& state) {
    select_all(state, false);
}
BENCHMARK(BM_SelectAllAtRest)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_SelectAllSoonAfterOpen(benchmark::State& state) {
    select_all(state, true);
}
BENCHMARK(BM_SelectAllSoonAfterOpen)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The time to rest at 100,000 lines over that at 10,000, runs of the two
// taken in turn so that the machine's load meets both alike.
void BM_SelectAllGrowthPerTenfold(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const fs::path& small = app_channel::lines_file(10'000);
    const fs::path& large = app_channel::lines_file(100'000);
    double ratio = 0.0;
    for (auto _ : state) {
        const SelectRun a = select_all_once(small, false);
        const SelectRun b = select_all_once(large, false);
        if (!a.error.empty() || !b.error.empty()) {
            state.SkipWithError((a.error.empty() ? b.error : a.error).c_str());
            return;
        }
        state.SetIterationTime(b.rest);
        ratio += b.rest / std::max(a.rest, 1e-9);
    }
    state.counters["ratio"] = benchmark::Counter(ratio, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SelectAllGrowthPerTenfold)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
