// An idle window: the zendral executable shows a drawing of the corpus and
// is then left alone. Reports the share of one core the whole process (every
// thread, the GL driver's among them) uses over ten seconds in which nothing
// is asked of it, after a rest that lets the start-up and the open settle.
// Nothing is sent on the control channel while measuring, since every
// request is answered after a frame.
// A second measure types a move of all of the drawing at the command line
// and measures the three seconds that follow its frames, while the caret
// blinks for input that no longer comes.
// A third opens the save dialog over the drawing and leaves it untouched:
// the share of a core over ten seconds while it stands with its name field
// holding the keyboard, and the frames its loop ran meanwhile.
// Needs a display (run it under cmake/with_display.sh, whose screen size is
// ZENDRAL_TEST_SCREEN); ZENDRAL_CORPUS names the corpus folder,
// ZENDRAL_BENCH_APP another build of the program to measure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app_channel.hpp"

namespace {

namespace fs = std::filesystem;
namespace app_channel = zendral_bench::app_channel;
using Clock = app_channel::Clock;

constexpr auto kSettle = std::chrono::seconds(12);
constexpr auto kAfterLook = std::chrono::seconds(2);
constexpr auto kMeasured = std::chrono::seconds(10);
constexpr auto kBlinkMeasured = std::chrono::seconds(3);

// Seconds of processor time the process has used so far (user and system,
// all threads), from /proc; none once it is gone.
std::optional<double> cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // The command name in brackets may hold spaces: fields count after it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip; // state … cmajflt
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (!(fields >> utime >> stime)) return std::nullopt;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The program's processor time over `length` of wall time, and the wall
// time it took; none when the processor time cannot be read.
struct Stretch {
    double cpu = 0.0;
    double wall = 0.0;
};
std::optional<Stretch> measure(pid_t pid, Clock::duration length) {
    const std::optional<double> start = cpu_seconds(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(length);
    const std::optional<double> stop = cpu_seconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!start || !stop) return std::nullopt;
    return Stretch{*stop - *start, wall};
}

// The frame counter an inspection reports.
double frame_of(const std::string& reply) {
    const std::string key = "\"frame\":";
    const std::size_t at = reply.find(key);
    return at == std::string::npos ? 0.0 : std::atof(reply.c_str() + at + key.size());
}

// The program's cost at rest, looked at through `conn` before and after:
// the processor time over `kMeasured`, once the look before has settled,
// and the frames run meanwhile. The look after is answered one frame later,
// so that frame is not counted. None when the processor time cannot be read.
struct Rest {
    Stretch stretch;
    double frames = 0.0;
};
std::optional<Rest> rest_of(const app_channel::App& app, int conn) {
    const std::string before = app_channel::call(conn, app.token, "ui.inspect");
    std::this_thread::sleep_for(kAfterLook);
    const std::optional<Stretch> stretch = measure(app.pid, kMeasured);
    const std::string after = app_channel::call(conn, app.token, "ui.inspect");
    if (!stretch) return std::nullopt;
    return Rest{*stretch, frame_of(after) - frame_of(before) - 1.0};
}

// The share of a core and the frames at rest, averaged over the iterations.
void report_rests(benchmark::State& state, double share, double frames) {
    state.counters["core_share"] = benchmark::Counter(share, benchmark::Counter::kAvgIterations);
    state.counters["frames_in_rest"] =
        benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

// The program started on a scratch configuration with the drawing open;
// none, with the benchmark skipped and the program ended, when a step fails.
std::optional<app_channel::App>
open_program(benchmark::State& state, const app_channel::Scratch& scratch, const fs::path& file) {
    if (scratch.path.empty()) {
        state.SkipWithError("no scratch folder");
        return std::nullopt;
    }
    const auto give_up = Clock::now() + std::chrono::seconds(300);
    app_channel::App app =
        app_channel::start(app_channel::app_path(), scratch.path / "config", {}, give_up);
    if (!app.error.empty()) {
        state.SkipWithError(app.error.c_str());
        app_channel::end(app);
        return std::nullopt;
    }
    const std::string opened =
        app_channel::call(*app.conn, app.token, "app.open", "{\"path\":\"" + file.string() + "\"}");
    if (opened.find("\"ok\":true") == std::string::npos) {
        state.SkipWithError(("the open failed: " + opened.substr(0, 200)).c_str());
        app_channel::end(app);
        return std::nullopt;
    }
    return app;
}

void BM_IdleWindowWithADrawing(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const std::optional<fs::path> file =
        app_channel::corpus_file_or_skip(state, "sample_AC1009_ascii.dxf");
    if (!file) return;
    double share = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        const app_channel::Scratch scratch("zd_idle_cfg");
        std::optional<app_channel::App> program = open_program(state, scratch, *file);
        if (!program) return;
        app_channel::App& app = *program;
        std::this_thread::sleep_for(kSettle);
        const std::optional<Rest> rest = rest_of(app, *app.conn);
        app_channel::end(app);
        if (!rest) {
            state.SkipWithError("the program's processor time could not be read");
            return;
        }
        share += rest->stretch.cpu / rest->stretch.wall;
        state.SetIterationTime(rest->stretch.cpu);
        frames += rest->frames;
    }
    report_rests(state, share, frames);
}
BENCHMARK(BM_IdleWindowWithADrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The caret blinks for a while after the last typed key: the window's cost
// over three seconds of it, after a typed move of all of a zoomed-in
// drawing and two seconds for the move's own frames.
void BM_CaretBlinkingAfterATypedMove(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const std::optional<fs::path> file =
        app_channel::corpus_file_or_skip(state, "sample_AC1021_ascii.dxf");
    if (!file) return;
    double share = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        const app_channel::Scratch scratch("zd_blink_cfg");
        std::optional<app_channel::App> program = open_program(state, scratch, *file);
        if (!program) return;
        app_channel::App& app = *program;
        const auto call = [&](const std::string& method, const std::string& params) {
            return app_channel::call(*app.conn, app.token, method, params);
        };
        call("engine.execute", R"({"command":"zoom","params":{"mode":"window","p1":[0,0],)"
                               R"("p2":[2500,2500]}})");
        call("engine.execute", R"({"command":"selectall","params":{}})");
        std::this_thread::sleep_for(kSettle);
        for (const char* line : {"move", "0,0", "10,0"}) {
            call("ui.text", std::string(R"({"text":")") + line + "\"}");
            call("ui.key", R"({"key":"enter"})");
        }
        std::this_thread::sleep_for(kAfterLook);
        const std::string before = call("ui.inspect", "null");
        const std::optional<Stretch> blinking = measure(app.pid, kBlinkMeasured);
        const std::string after = call("ui.inspect", "null");
        app_channel::end(app);
        if (!blinking) {
            state.SkipWithError("the program's processor time could not be read");
            return;
        }
        share += blinking->cpu / blinking->wall;
        state.SetIterationTime(blinking->cpu);
        frames += frame_of(after) - frame_of(before) - 1.0;
    }
    state.counters["core_share"] = benchmark::Counter(share, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CaretBlinkingAfterATypedMove)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The save dialog open over a drawing and left alone: the window's cost
// over ten seconds once the dialog has found its place.
void BM_IdleSaveDialog(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    const std::optional<fs::path> file =
        app_channel::corpus_file_or_skip(state, "sample_AC1009_ascii.dxf");
    if (!file) return;
    double share = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        const app_channel::Scratch scratch("zd_idle_dialog_cfg");
        std::optional<app_channel::App> program = open_program(state, scratch, *file);
        if (!program) return;
        app_channel::App& app = *program;
        std::this_thread::sleep_for(kSettle);
        // SAVEAS is answered once the dialog closes: it waits on a
        // connection of its own while another looks and, at the end, cancels.
        const std::optional<int> driver = app_channel::answering_connection(app);
        if (!driver) {
            app_channel::end(app);
            state.SkipWithError("no second control connection is answered");
            return;
        }
        std::thread typed([&] {
            (void)app_channel::call(*app.conn, app.token, "cmdline.input", R"({"text":"saveas"})");
        });
        const auto give_up = Clock::now() + std::chrono::seconds(120);
        const bool shown =
            app_channel::settled_rect(*driver, app.token, "File name", "field", give_up)
                .has_value();
        const std::optional<Rest> rest = shown ? rest_of(app, *driver) : std::nullopt;
        (void)app_channel::call(*driver, app.token, "ui.key", R"({"key":"Escape"})");
        typed.join();
        ::close(*driver);
        app_channel::end(app);
        if (!shown) {
            state.SkipWithError("the save dialog never showed");
            return;
        }
        if (!rest) {
            state.SkipWithError("the program's processor time could not be read");
            return;
        }
        share += rest->stretch.cpu / rest->stretch.wall;
        state.SetIterationTime(rest->stretch.cpu);
        frames += rest->frames;
    }
    report_rests(state, share, frames);
}
BENCHMARK(BM_IdleSaveDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
