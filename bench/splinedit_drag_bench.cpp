// The preview of a SPLINEDIT fit-point drag on a spline of 1,000 fit points:
// each cursor move asks the session for what the running command shows (the
// cross on the marked point, the band to the cursor and the reshaped part of
// the curve). The time per iteration is the cost of one move; it must stay
// under a frame (16 ms). Beside it, the same on a closed spline, whose
// preview fits every point again, and the whole refit of the open one that
// such a preview would pay on each move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "zendral_engine/session/session.hpp"
#include "zendral_geom/spline.hpp"

namespace {

using zendral_engine::Input;
using zendral_engine::Session;
using zendral_geom::Spline;
using zendral_geom::Vec2;

constexpr std::size_t kFitPoints = 1000;
constexpr std::size_t kMoved = kFitPoints / 2;

// A wavy line, or for a closed spline a wavy ring.
std::vector<Vec2> wave(bool closed = false) {
    std::vector<Vec2> points;
    for (std::size_t i = 0; i < kFitPoints; ++i) {
        const double x = static_cast<double>(i);
        const double a = x * 6.283185307179586 / static_cast<double>(kFitPoints);
        points.push_back(
            closed ? Vec2{400.0 * std::cos(a), 300.0 * std::sin(a) + 3.0 * std::sin(x * 0.7)}
                   : Vec2{x, 20.0 * std::sin(x * 0.05) + 3.0 * std::sin(x * 0.7)});
    }
    return points;
}

void must(bool ok) {
    if (!ok) std::abort();
}

// A session at SPLINEDIT's "Specify new location" with fit point kMoved marked.
Session dragging(bool closed) {
    Session s = Session::empty();
    s.new_drawing(true);
    const std::vector<Vec2> points = wave(closed);
    const Spline spline = Spline::fit_with(points, closed, {});
    must(s.add_entity(zendral_model::EntityKind{spline}).ok());
    must(s.cmdline("splinedit").ok());
    must(s.input(Input{Input::Point{points[10]}}).ok());
    must(s.cmdline("f").ok());
    must(s.cmdline("m").ok());
    must(s.cmdline("s").ok());
    must(s.input(Input{Input::Point{points[kMoved]}}).ok());
    must(s.running.has_value());
    return s;
}

// The cursor of the i-th move: circling near the marked point.
Vec2 cursor(std::size_t i, Vec2 around) {
    const double a = static_cast<double>(i % 360) * 0.0174533;
    return around + Vec2{4.0 * std::cos(a), 4.0 * std::sin(a)};
}

void drag(benchmark::State& state, bool closed) {
    const Session s = dragging(closed);
    const Vec2 around = wave(closed)[kMoved];
    std::size_t i = 0;
    for (auto _ : state) {
        auto shown = s.preview(cursor(i++, around));
        // The cross, the band and the reshaped curve.
        if (shown.size() != 4) std::abort();
        benchmark::DoNotOptimize(shown);
    }
}

void BM_SplineditFitDragPreview(benchmark::State& state) {
    drag(state, false);
}
BENCHMARK(BM_SplineditFitDragPreview)->Unit(benchmark::kMillisecond);

// A closed spline's preview is fitted again whole.
void BM_SplineditFitDragPreviewClosed(benchmark::State& state) {
    drag(state, true);
}
BENCHMARK(BM_SplineditFitDragPreviewClosed)->Unit(benchmark::kMillisecond);

void BM_SplineditWholeRefit(benchmark::State& state) {
    std::vector<Vec2> points = wave();
    const Vec2 around = points[kMoved];
    std::size_t i = 0;
    for (auto _ : state) {
        points[kMoved] = cursor(i++, around);
        Spline s = Spline::fit_with(points, false, {});
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SplineditWholeRefit)->Unit(benchmark::kMillisecond);

} // namespace
