// The steps a user takes on a whole large drawing, each run the way the
// command line, the menus and the control channel run it (Session::execute,
// with its argument reading, after-command checks and undo step): select all,
// move everything, and the undo of that move, on 100,000 and 1,000,000
// lines. The interface draws a frame after each step; the figure to keep
// within a frame's budget and within 11x per tenfold is the step's time.
// Also the session's summary with everything selected, and the part of it
// that `ui.inspect` makes between two frames: the summary without the
// selection's texts and a copy of the selected handles, which the
// connection's thread then writes out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::Session;

Session lines(std::int64_t count) {
    Drawing d = Drawing::bare();
    for (std::int64_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i % 1000) * 10.0;
        const double y = static_cast<double>(i / 1000) * 10.0;
        if (!d.add(Space::model(), Common{}, EntityKind{Line{{x, y, 0.0}, {x + 7.0, y + 3.0, 0.0}}})
                 .ok())
            std::abort();
    }
    Session s = Session::empty();
    s.open_drawing(std::move(d), "Drawing1", std::nullopt);
    return s;
}

void check(bool good) {
    if (!good) std::abort();
}

void BM_SelectAll(benchmark::State& state) {
    Session s = lines(state.range(0));
    const nlohmann::json none = nlohmann::json::object();
    for (auto _ : state) {
        state.PauseTiming();
        s.set_selection({});
        state.ResumeTiming();
        auto r = s.execute("selectall", none);
        check(r.ok() && r->get().at("selected") == state.range(0));
    }
}
BENCHMARK(BM_SelectAll)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Each iteration moves all of the drawing once more. Without `keep_undo`
// the undo stack is emptied outside the timing so that the steps it holds
// stay few, and the copies of a move reuse what the step before freed. With
// it, as the program runs, every step is kept and each move's copies go to
// memory not used before; a few moves only, since each keeps a copy of the
// drawing's objects.
void move_all(benchmark::State& state, bool keep_undo) {
    Session s = lines(state.range(0));
    check(s.execute("selectall", nlohmann::json::object()).ok());
    const nlohmann::json args = {{"delta", {10.0, 0.0}}};
    for (auto _ : state) {
        auto r = s.execute("move", args);
        check(r.ok() && r->get().at("moved") == state.range(0));
        if (keep_undo) continue;
        state.PauseTiming();
        s.docs[s.current].undo.clear();
        state.ResumeTiming();
    }
}

void BM_MoveAll(benchmark::State& state) {
    move_all(state, false);
}
BENCHMARK(BM_MoveAll)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_MoveAllUndoKept(benchmark::State& state) {
    move_all(state, true);
}
BENCHMARK(BM_MoveAllUndoKept)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// The undo of a move of everything, which gives the drawing and the
// selection back as they were before it.
void BM_UndoMoveAll(benchmark::State& state) {
    Session s = lines(state.range(0));
    check(s.execute("selectall", nlohmann::json::object()).ok());
    const nlohmann::json args = {{"delta", {10.0, 0.0}}};
    for (auto _ : state) {
        state.PauseTiming();
        check(s.execute("move", args).ok());
        state.ResumeTiming();
        auto r = s.execute("u", nlohmann::json::object());
        check(r.ok());
    }
}
BENCHMARK(BM_UndoMoveAll)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_SummaryWithAllSelected(benchmark::State& state) {
    Session s = lines(state.range(0));
    check(s.execute("selectall", nlohmann::json::object()).ok());
    for (auto _ : state) {
        zendral_engine::JsonValue summary = s.summary();
        check(summary.get().at("selection").size() == static_cast<std::size_t>(state.range(0)));
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_SummaryWithAllSelected)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_SummaryBetweenFramesWithAllSelected(benchmark::State& state) {
    Session s = lines(state.range(0));
    check(s.execute("selectall", nlohmann::json::object()).ok());
    for (auto _ : state) {
        zendral_engine::JsonValue summary = s.summary_but_selection();
        std::vector<zendral_model::Handle> chosen = s.docs[s.current].selection;
        check(chosen.size() == static_cast<std::size_t>(state.range(0)));
        benchmark::DoNotOptimize(summary);
        benchmark::DoNotOptimize(chosen.data());
    }
}
BENCHMARK(BM_SummaryBetweenFramesWithAllSelected)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
