// HATCH at one internal point in drawings of about 56,000 and 100,000
// entities: the boundary search alone (`loops_at`, which looks at the
// objects near the pick first and widens from there), and the whole command
// run the way palettes and the control channel run it, through
// Session::execute with its checks, the added hatch and the recorded undo
// step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::Session;
using zendral_geom::Vec2;

constexpr int kPerRow = 160;

// `squares` unit squares of four lines on a grid of pitch 2 from the origin,
// and left of them a rectangle (-50,-50)-(-10,-10) of four lines holding a
// circle of radius 5 at (-30,-30): 4 × squares + 5 entities. The pick lands
// between the rectangle and the circle, so the hatch has one island.
Session grid_session(int squares) {
    using namespace zendral_model;
    Drawing d = Drawing::bare();
    const auto line = [&d](Vec2 a, Vec2 b) {
        if (!d.add(Space::model(), Common{}, EntityKind{Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}})
                 .ok())
            std::abort();
    };
    const auto square = [&line](Vec2 lo, Vec2 hi) {
        line(lo, {hi.x, lo.y});
        line({hi.x, lo.y}, hi);
        line(hi, {lo.x, hi.y});
        line({lo.x, hi.y}, lo);
    };
    for (int i = 0; i < squares; ++i) {
        const Vec2 lo{2.0 * (i % kPerRow), 2.0 * (i / kPerRow)};
        square(lo, lo + Vec2{1.0, 1.0});
    }
    square({-50.0, -50.0}, {-10.0, -10.0});
    if (!d.add(Space::model(), Common{}, EntityKind{Circle{{-30.0, -30.0, 0.0}, 5.0}}).ok())
        std::abort();
    Session s = Session::empty();
    s.open_drawing(std::move(d), "Drawing1", std::nullopt);
    return s;
}

constexpr Vec2 kPick{-45.0, -45.0};

void BM_HatchLoopsAt(benchmark::State& state) {
    const int squares = static_cast<int>(state.range(0));
    const Session s = grid_session(squares);
    for (auto _ : state) {
        auto loops = zendral_engine::cmd::hatch::loops_at(s, kPick);
        if (!loops.ok() || loops->size() != 2) std::abort();
        benchmark::DoNotOptimize(loops);
    }
    state.counters["entities"] = 4.0 * squares + 5.0;
}
// 56,005 and 100,001 entities.
BENCHMARK(BM_HatchLoopsAt)->Arg(14'000)->Arg(24'999)->Unit(benchmark::kMillisecond);

// Each iteration hatches the untouched drawing again.
void BM_HatchRunOnePoint(benchmark::State& state) {
    const int squares = static_cast<int>(state.range(0));
    Session s = grid_session(squares);
    const zendral_engine::DrawingPtr untouched = s.docs[s.current].drawing;
    const nlohmann::json args = {{"points", {{kPick.x, kPick.y}}}};
    for (auto _ : state) {
        state.PauseTiming();
        s.docs[s.current].drawing = untouched;
        s.docs[s.current].undo.clear();
        state.ResumeTiming();
        auto r = s.execute("hatch", args);
        if (!r.ok() || r->get().at("handles").size() != 1) std::abort();
    }
    state.counters["entities"] = 4.0 * squares + 5.0;
}
BENCHMARK(BM_HatchRunOnePoint)->Arg(14'000)->Arg(24'999)->Unit(benchmark::kMillisecond);

} // namespace
