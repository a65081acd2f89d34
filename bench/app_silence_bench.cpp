// The longest the window goes without answering while a user's step runs on
// a large drawing, in the program as the user meets it: the zendral
// executable is started with the control channel, a DXF file of 10,000,
// 100,000 or 1,000,000 random lines across a 10,000-unit sheet is opened and
// its picture left to settle, then the step's preparation (if any) is run
// and settled in turn. A second control connection then sends `ping` after
// `ping` while the first runs the step and asks `ui.inspect` until the
// picture is sharp again. Every request is answered by the interface thread
// between two frames, so the longest wait between two answers of the second
// connection is the longest the window was silent: the figure reported
// (iteration time and the counter silence_ms). The counters also give the
// time from the step's request to the sharp picture and the pings answered
// meanwhile.
// The steps are a table: a new one is a name, the requests that prepare it
// and the request that is the step. A step may instead come a set time
// after the open was answered, while the drawing may still be coming on
// screen, as a user who selects at once meets it.
// Needs a display (run it under cmake/with_display.sh); without one it
// reports an error. ZENDRAL_BENCH_APP names another build of the program to
// measure.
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
#include <vector>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

// One request of the first connection: an `engine.execute` of a command.
struct Request {
    std::string_view command;
    std::string_view params; // JSON object
};

struct Step {
    std::string_view name;
    std::vector<Request> prepare; // each run and settled before the step
    Request run;
    // Set: the step runs this long after the open's answer, not once the
    // drawing rests (the preparation, if any, is not run).
    std::optional<std::chrono::milliseconds> after_open{};
};

const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {"zoom_in", {}, {"zoom", R"({"mode":"in"})"}},
        {"new_line", {}, {"line", R"({"points":[[1000,1000],[9000,8000]]})"}},
        {"select_all", {}, {"selectall", "{}"}},
        {"select_all_after_open", {}, {"selectall", "{}"}, std::chrono::milliseconds(1000)},
        {"move_all", {{"selectall", "{}"}}, {"move", R"({"delta":[10,0]})"}},
        {"undo", {{"line", R"({"points":[[1000,1000],[9000,8000]]})"}}, {"u", "{}"}},
    };
    return table;
}

// Asks `ui.inspect` until the canvas is at rest in a frame drawn after the
// first answer (which may come before the frame that shows the request
// before it); the time of that answer, or none when the channel closed or
// `give_up` passed.
std::optional<Clock::time_point> wait_sharp(int conn, const std::string& token,
                                            Clock::time_point give_up) {
    std::optional<std::uint64_t> first_frame;
    while (Clock::now() < give_up) {
        const std::string reply = app_channel::call(conn, token, "ui.inspect");
        if (reply.empty()) return std::nullopt;
        const std::uint64_t frame = app_channel::number_after(reply, "frame").value_or(0);
        if (!first_frame) first_frame = frame;
        if (frame > *first_frame && app_channel::canvas_sharp(reply)) return Clock::now();
    }
    return std::nullopt;
}

std::string execute_params(const Request& r) {
    return R"({"command":")" + std::string(r.command) + R"(","params":)" + std::string(r.params) +
           "}";
}

app_channel::SilenceRun run_once(const fs::path& file, const Step& step) {
    app_channel::SilenceRun run;
    const app_channel::Scratch scratch("zd_silence_cfg");
    const auto give_up = Clock::now() + std::chrono::seconds(600);
    app_channel::App app;
    run.error = app_channel::open_in_app(app, scratch, file, give_up);
    if (!app.conn) {
        app_channel::end(app);
        return run;
    }
    const int conn = *app.conn;
    const std::string& token = app.token;
    // The wait is the step's preparation: the open has been answered.
    if (step.after_open)
        std::this_thread::sleep_for(*step.after_open);
    else if (run.error.empty() && !wait_sharp(conn, token, give_up))
        run.error = "the drawing never came to rest on the canvas";
    for (const Request& r : step.after_open ? std::vector<Request>{} : step.prepare) {
        if (!run.error.empty()) break;
        const std::string reply =
            app_channel::call(conn, token, "engine.execute", execute_params(r));
        if (!app_channel::succeeded(reply))
            run.error = "the preparation failed: " + reply.substr(0, 200);
        else if (!wait_sharp(conn, token, give_up))
            run.error = "the preparation never came to rest";
    }

    std::optional<int> second;
    if (run.error.empty()) {
        second = app_channel::answering_connection(app);
        if (!second) run.error = "no second control connection is answered";
    }

    if (run.error.empty()) {
        // The second connection pings from before the step until the first
        // has seen the sharp picture; each answer's time is kept.
        app_channel::Pings pings(*second, token);
        const auto t0 = Clock::now();
        const std::string reply =
            app_channel::call(conn, token, "engine.execute", execute_params(step.run));
        std::optional<Clock::time_point> sharp;
        if (!app_channel::succeeded(reply))
            run.error = "the step failed: " + reply.substr(0, 200);
        else
            sharp = wait_sharp(conn, token, give_up);
        pings.finish();
        if (run.error.empty() && !sharp) run.error = "the step never came to rest";
        if (run.error.empty()) app_channel::take_silence(run, pings, t0, *sharp);
    }
    if (second) ::close(*second);
    app_channel::end(app);
    return run;
}

// Iteration time: the longest silence of the window while the step runs.
void BM_Silence(benchmark::State& state, const Step& step) {
    if (!app_channel::display_or_skip(state)) return;
    const fs::path& file = app_channel::lines_file(static_cast<std::size_t>(state.range(0)));
    app_channel::report_silence(state, "sharp_ms", [&] { return run_once(file, step); });
}

const bool registered = [] {
    for (const Step& step : steps()) {
        const std::string name = "BM_Silence/" + std::string(step.name);
        for (const std::int64_t lines : {10'000, 100'000, 1'000'000}) {
            benchmark::RegisterBenchmark(name.c_str(), BM_Silence, step)
                ->Arg(lines)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(lines >= 1'000'000 ? 2 : 3);
        }
    }
    return true;
}();

} // namespace
