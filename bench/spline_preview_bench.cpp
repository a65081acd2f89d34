// The rubber band of the typed SPLINE command while it holds 1,000 fit
// points: each cursor move asks the session for the preview, which fits the
// spline through the points and the cursor. The time per iteration is the
// cost of one cursor move; it must stay well under a frame (16 ms).
// `BM_SplinePreviewDrawn` adds the tessellation the canvas draws the curve
// from, at the canvas's tolerance (half a pixel) for a view of the whole curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "zendral_engine/session/session.hpp"
#include "zendral_geom/spline.hpp"

namespace {

using zendral_engine::Input;
using zendral_engine::Session;
using zendral_geom::Vec2;

constexpr int kFitPoints = 1000;

// A session running SPLINE with kFitPoints fit points along a wave.
Session spline_with_points() {
    Session s = Session::empty();
    s.new_drawing(true);
    if (!s.cmdline("spline").ok()) std::abort();
    for (int i = 0; i < kFitPoints; ++i) {
        const double x = static_cast<double>(i);
        if (!s.input(Input{Input::Point{{x, 10.0 * std::sin(x * 0.05)}}}).ok()) std::abort();
    }
    if (!s.running) std::abort();
    return s;
}

// The cursor of the i-th move: circling past the last point.
Vec2 cursor(std::size_t i) {
    const double a = static_cast<double>(i % 360) * 0.0174533;
    return {kFitPoints + 20.0 * std::cos(a), 20.0 * std::sin(a)};
}

void BM_SplinePreview(benchmark::State& state) {
    const Session s = spline_with_points();
    std::size_t i = 0;
    for (auto _ : state) {
        auto shown = s.preview(cursor(i++));
        if (shown.size() != 1) std::abort();
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_SplinePreview)->Unit(benchmark::kMillisecond);

void BM_SplinePreviewDrawn(benchmark::State& state) {
    const Session s = spline_with_points();
    std::size_t i = 0;
    for (auto _ : state) {
        auto shown = s.preview(cursor(i++));
        const auto* spline = shown.at(0).kind.get<zendral_geom::Spline>();
        if (spline == nullptr) std::abort();
        // Half a pixel of a 1,000-unit-wide view on a 1,200-pixel canvas.
        auto points = spline->tessellate(0.4);
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_SplinePreviewDrawn)->Unit(benchmark::kMillisecond);

} // namespace
