// Lisp programs and scripts in the program as the user meets them: the
// zendral executable is started with the control channel, and work that runs
// a slice a frame is sent through `engine.execute` (a Lisp program) or
// `cmdline.script` (a script), while the window goes on drawing frames.
//
// - A counting loop, `(repeat n (setq x 1))`, in the interpreter alone (the
//   `lisp` command's run in a session of this process, outside any frame
//   loop) and through `engine.execute`:
//   steps a second of each, and the share of the interpreter's speed the
//   program keeps (`shareOfInterpreter`, the interpreter's time over the
//   program's, each iteration measuring both back to back).
// - A script of 30,000 simple lines (a circle each, or a Lisp assignment
//   each) through `cmdline.script`, on a drawing of its own: lines a second.
//
// Needs a display (run it under cmake/with_display.sh); without one it
// reports an error. ZENDRAL_BENCH_APP names another build of the program to
// measure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <variant>

#include "app_channel.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/read.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

namespace app_channel = zendral_bench::app_channel;
namespace lisp = zendral_engine::lisp;
using Clock = app_channel::Clock;

std::string counting_loop(std::int64_t n) {
    return "(setq x 0) (repeat " + std::to_string(n) + " (setq x 1))";
}

// The steps the program takes, counted by a machine of its own (the session
// keeps no count of a run that ended).
std::uint64_t steps_of(const std::string& program) {
    auto forms = lisp::read_all(program);
    if (!forms) std::abort();
    lisp::Env env = lisp::Env::fresh();
    lisp::Machine machine = lisp::Machine::forms(*forms);
    lisp::Ctx ctx{nullptr, &env};
    if (!std::holds_alternative<lisp::outcome::Done>(
            machine.run(ctx, std::numeric_limits<std::uint64_t>::max())))
        std::abort();
    return machine.steps_used;
}

// The seconds the interpreter takes to run the program to its end in a
// session of this process, outside any frame loop (as the `lisp` command runs
// it without a window).
double interpreter_alone(const std::string& program) {
    zendral_engine::Session session = zendral_engine::Session::empty();
    session.new_drawing(true);
    session.lisp_state->step_limit = std::numeric_limits<std::uint64_t>::max();
    const auto t0 = Clock::now();
    auto ran = session.lisp_eval(program, false, true, {});
    const double seconds = app_channel::seconds_since(t0);
    if (!ran || !*ran || (*ran)->failed()) std::abort();
    return seconds;
}

// The program, started on an empty drawing with a configuration folder of
// its own, once its window is up and laid out.
struct Program {
    app_channel::Scratch scratch{"zd_lisppace"};
    app_channel::App app;
    std::string error;

    Program() {
        if (scratch.path.empty()) {
            error = "no scratch folder";
            return;
        }
        const auto give_up = Clock::now() + std::chrono::seconds(300);
        app = app_channel::start(app_channel::app_path(), scratch.path / "config",
                                 {}, give_up);
        if (!app.error.empty()) {
            error = app.error;
            return;
        }
        while (Clock::now() < give_up) {
            const std::string reply = call("ui.inspect");
            if (reply.empty() || reply.find("\"canvasRect\":[") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        error = "the window was never laid out";
    }
    ~Program() { app_channel::end(app); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string call(const std::string& method, const std::string& params = "null") {
        return app_channel::call(*app.conn, app.token, method, params);
    }
};

bool replied_ok(const std::string& reply) {
    return reply.find("\"ok\":true") != std::string::npos;
}

void BM_LispInterpreterAlone(benchmark::State& state) {
    const std::string program = counting_loop(state.range(0));
    const std::uint64_t steps = steps_of(program);
    double seconds = 0.0;
    for (auto _ : state) {
        const double took = interpreter_alone(program);
        state.SetIterationTime(took);
        seconds += took;
    }
    state.counters["stepsPerSecond"] =
        seconds > 0.0 ? static_cast<double>(steps * state.iterations()) / seconds : 0.0;
}
BENCHMARK(BM_LispInterpreterAlone)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_LispThroughEngineExecute(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    Program p;
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    const std::string program = counting_loop(state.range(0));
    const std::string params = R"({"command":"lisp","params":{"code":")" + program + R"("}})";
    const std::uint64_t steps = steps_of(program);
    double alone_seconds = 0.0;
    double seconds = 0.0;
    for (auto _ : state) {
        alone_seconds += interpreter_alone(program);
        const auto t0 = Clock::now();
        const std::string reply = p.call("engine.execute", params);
        const double took = app_channel::seconds_since(t0);
        state.SetIterationTime(took);
        if (!replied_ok(reply)) {
            state.SkipWithError(("the program failed: " + reply.substr(0, 200)).c_str());
            return;
        }
        seconds += took;
    }
    state.counters["stepsPerSecond"] =
        seconds > 0.0 ? static_cast<double>(steps * state.iterations()) / seconds : 0.0;
    state.counters["shareOfInterpreter"] = seconds > 0.0 ? alone_seconds / seconds : 0.0;
}
BENCHMARK(BM_LispThroughEngineExecute)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// 30,000 lines: a circle each (arg 0), or a Lisp assignment each (arg 1).
std::string script_of(bool lisp_lines) {
    std::string text;
    for (int i = 0; i < 30'000; ++i) {
        text += lisp_lines ? "(setq x " + std::to_string(i) + ")\\n"
                           : "circle " + std::to_string(i) + ",0 0.4\\n";
    }
    return text;
}

void BM_ScriptThroughControlChannel(benchmark::State& state) {
    if (!app_channel::display_or_skip(state)) return;
    Program p;
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    const std::string params = R"({"text":")" + script_of(state.range(0) == 1) + R"("})";
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::string reply = p.call("cmdline.script", params);
        const double took = app_channel::seconds_since(t0);
        state.SetIterationTime(took);
        if (!replied_ok(reply)) {
            state.SkipWithError(("the script failed: " + reply.substr(0, 200)).c_str());
            return;
        }
        seconds += took;
    }
    state.counters["linesPerSecond"] =
        seconds > 0.0 ? 30'000.0 * static_cast<double>(state.iterations()) / seconds : 0.0;
}
BENCHMARK(BM_ScriptThroughControlChannel)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
