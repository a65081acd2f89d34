// Fitting splines through many points, and sampling the result.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "zendral_geom/fit_options.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/spline_fit.hpp"

namespace {

using zendral_geom::FitOptions;
using zendral_geom::Spline;
using zendral_geom::Vec2;

// A wavy loop of n points (the first and last are distinct).
std::vector<Vec2> wavy(std::size_t n) {
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The angle stops at 6(n-1)/n, short of a full turn of about 6.283, so the ends never
        // meet: with n = 100 the last angle is 5.94. An n of 0 gives an empty list and never
        // reaches the division.
        const double a = 6.0 * static_cast<double>(i) / static_cast<double>(n);
        pts.push_back(
            {std::cos(a) * (100 + 7 * std::sin(9 * a)), std::sin(a) * (80 + 5 * std::cos(13 * a))});
    }
    return pts;
}

// The argument is the number of fit points. They are made once, before the loop, so only the fit
// is timed.
void BM_FitOpen(benchmark::State& state) {
    const std::vector<Vec2> pts = wavy(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Spline::fit_with(pts, false, FitOptions{}));
}
BENCHMARK(BM_FitOpen)->Arg(100)->Arg(4001)->Unit(benchmark::kMillisecond);

void BM_FitOpenWithTangents(benchmark::State& state) {
    const std::vector<Vec2> pts = wavy(static_cast<std::size_t>(state.range(0)));
    FitOptions o;
    // Both tangents have length 1. The first point is (100, 0), since the sine terms vanish at
    // angle 0.
    o.start_tangent = Vec2{0, 1};
    o.end_tangent = Vec2{1, 0};
    for (auto _ : state) benchmark::DoNotOptimize(Spline::fit_with(pts, false, o));
}
BENCHMARK(BM_FitOpenWithTangents)->Arg(4001)->Unit(benchmark::kMillisecond);

void BM_FitClosed(benchmark::State& state) {
    const std::vector<Vec2> pts = wavy(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Spline::fit_with(pts, true, FitOptions{}));
}
// The same sizes as the open fit, so the two can be compared directly.
BENCHMARK(BM_FitClosed)->Arg(100)->Arg(4001)->Unit(benchmark::kMillisecond);

// The least-squares search at its largest size.
void BM_FitWithinTolerance(benchmark::State& state) {
    // The point count is fixed here; the benchmark's argument chooses between an open fit (0) and
    // a closed one (1).
    const std::vector<Vec2> pts = wavy(300);
    FitOptions o;
    o.tolerance = 0.05;
    const bool closed = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(Spline::fit_with(pts, closed, o));
}
BENCHMARK(BM_FitWithinTolerance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Tessellate(benchmark::State& state) {
    // The fit is done once before the loop, leaving only the tessellation timed.
    const Spline s = Spline::fit_with(wavy(static_cast<std::size_t>(state.range(0))), false, {});
    for (auto _ : state) benchmark::DoNotOptimize(s.tessellate(0.01));
}
BENCHMARK(BM_Tessellate)->Arg(100)->Arg(4001)->Unit(benchmark::kMillisecond);

} // namespace
