// A stand-in's first picture drawn on the processor: `line_picture` over the
// mesh of 100,000 or 1,000,000 short lines spread over a canvas of 752 by 892
// pixels, as the lines of the open benchmark's drawing lie at its zoom to
// extents (10,000 units square, each line up to 50 units from its start
// each way), in 20 colours.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_line_picture.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace {

namespace gpu = zendral_ui::gpu;

constexpr int kWidth = 752;
constexpr int kHeight = 892;
constexpr double kSpan = 10'000.0;

void put_f32(std::vector<std::uint8_t>& out, float v) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Mesh coordinates relative to the drawing's centre, as the canvas makes them.
gpu::MeshData lines(std::size_t count) {
    gpu::MeshData m;
    m.lines.reserve(count * 2 * gpu::kLineStride);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> at(-kSpan / 2, kSpan / 2);
    std::uniform_real_distribution<double> step(-50.0, 50.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = at(rng), y = at(rng);
        const std::uint8_t k = static_cast<std::uint8_t>(i % 20);
        const std::array<std::uint8_t, 4> c{static_cast<std::uint8_t>(40 + k * 10), 200,
                                            static_cast<std::uint8_t>(250 - k * 10), 255};
        for (const double v : {x, y}) put_f32(m.lines, static_cast<float>(v));
        m.lines.insert(m.lines.end(), c.begin(), c.end());
        for (const double v : {x + step(rng), y + step(rng)})
            put_f32(m.lines, static_cast<float>(v));
        m.lines.insert(m.lines.end(), c.begin(), c.end());
    }
    return m;
}

void BM_LinePicture(benchmark::State& state) {
    const gpu::MeshData mesh = lines(static_cast<std::size_t>(state.range(0)));
    gpu::CanvasCallback cb;
    cb.scale = static_cast<float>(kHeight / kSpan);
    cb.center = {kWidth / 2.0f, kHeight / 2.0f};
    const std::array<float, 20> u = gpu::view_uniform(cb, kWidth, kHeight, 1.0f, false);
    const gpu::PixelRect rect{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        auto pixels = gpu::line_picture(mesh, u, rect);
        if (!pixels) {
            state.SkipWithError("the picture was refused");
            return;
        }
        benchmark::DoNotOptimize(pixels->data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinePicture)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
