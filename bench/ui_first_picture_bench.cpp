// The first picture of a large drawing, as the canvas makes it on a GL that
// rasterises on the processor: the stand-in list and its mesh built from the
// drawing, and the mesh's lines drawn into the picture's pixels, for the
// open benchmark's drawings of 100,000 and 1,000,000 lines (read from DXF)
// at their zoom to extents on a canvas of 1,000 by 800 pixels. Each step
// alone, and the two one after the other as the first frame runs them.
// Iterations reuse the memory the one before freed, where the program's
// first frame writes fresh memory, whose pages the kernel clears as they are
// first touched; GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 gives
// every large array fresh pages, as there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>

#include "dxf_gen.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_ui/canvas/canvas_rebuild.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_line_picture.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

// Named rather than anonymous: the benchmarks are also compiled in unity
// batches, where another's names would clash.
namespace first_picture_bench {

namespace gpu = zendral_ui::gpu;
namespace rebuild = zendral_ui::canvas::rebuild;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

const zendral_model::Drawing* drawing(std::size_t lines) {
    static std::map<std::size_t, std::unique_ptr<zendral_model::Drawing>> read;
    auto& d = read[lines];
    if (!d) {
        auto r = zendral_io::dxf_read::read(zendral_bench::dxf_gen::lines(lines));
        if (!r) return nullptr;
        d = std::make_unique<zendral_model::Drawing>(std::move(*r));
    }
    return d.get();
}

// The drawing of the benchmark's argument, or none with the benchmark skipped.
const zendral_model::Drawing* drawing_or_skip(benchmark::State& state) {
    const zendral_model::Drawing* d = drawing(static_cast<std::size_t>(state.range(0)));
    if (d == nullptr) state.SkipWithError("the drawing was not read");
    return d;
}

// What the canvas asks of the stand-in at the zoom to extents: the options
// of its main list and the mesh of the view.
struct Ask {
    zendral_render::Options options;
    rebuild::MeshRequest mesh;
    gpu::MeshDetail detail;
    double scale = 1.0; // pixels per world unit
    Vec2 center;
};

Ask ask(const zendral_model::Drawing& d) {
    const Bounds2 box = rebuild::stand_in(d, {}).bounds;
    Ask a;
    a.center = box.center();
    a.scale = std::min(kWidth / box.width(), kHeight / box.height()) / 1.05;
    const double per_pixel = 1.0 / a.scale;
    const double level = std::floor(std::log2(per_pixel));
    const Vec2 half{kWidth * per_pixel, kHeight * per_pixel}; // the view, grown by half each way
    const Bounds2 area{a.center - half, a.center + half};
    a.options.window = area;
    a.options.tolerance = 0.5 * std::exp2(level);
    a.options.min_pattern = 2.0 * std::exp2(level);
    a.options.point_view = kHeight * per_pixel;
    a.options.text = true;
    a.options.fill = true;
    a.options.lineweights = false;
    a.mesh.view_center = a.center;
    a.mesh.visible_height = kHeight * per_pixel;
    a.detail.speck = std::exp2(level);
    a.detail.window = area;
    return a;
}

std::array<float, 20> view_of(const Ask& a, const rebuild::BuiltMesh& m) {
    gpu::CanvasCallback cb;
    cb.scale = static_cast<float>(a.scale);
    cb.center = {kWidth / 2.0f, kHeight / 2.0f};
    cb.offset = {static_cast<float>(m.origin.x - a.center.x),
                 static_cast<float>(m.origin.y - a.center.y)};
    return gpu::view_uniform(cb, kWidth, kHeight, 1.0f, false);
}

constexpr gpu::PixelRect kRect{0, 0, kWidth, kHeight};

void BM_FirstPictureStandIn(benchmark::State& state) {
    const zendral_model::Drawing* d = drawing_or_skip(state);
    if (d == nullptr) return;
    const Ask a = ask(*d);
    for (auto _ : state) {
        rebuild::Built built = rebuild::stand_in_built(*d, a.options, a.mesh, a.detail);
        benchmark::DoNotOptimize(built.mesh->mesh.lines.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FirstPictureDraw(benchmark::State& state) {
    const zendral_model::Drawing* d = drawing_or_skip(state);
    if (d == nullptr) return;
    const Ask a = ask(*d);
    const rebuild::Built built = rebuild::stand_in_built(*d, a.options, a.mesh, a.detail);
    const std::array<float, 20> u = view_of(a, *built.mesh);
    for (auto _ : state) {
        auto pixels = gpu::line_picture(built.mesh->mesh, u, kRect);
        if (!pixels) {
            state.SkipWithError("the picture was refused");
            return;
        }
        benchmark::DoNotOptimize(pixels->data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FirstPicture(benchmark::State& state) {
    const zendral_model::Drawing* d = drawing_or_skip(state);
    if (d == nullptr) return;
    const Ask a = ask(*d);
    for (auto _ : state) {
        rebuild::Built built = rebuild::stand_in_built(*d, a.options, a.mesh, a.detail);
        auto pixels = gpu::line_picture(built.mesh->mesh, view_of(a, *built.mesh), kRect);
        if (!pixels) {
            state.SkipWithError("the picture was refused");
            return;
        }
        benchmark::DoNotOptimize(pixels->data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 100,000 and 1,000,000 lines, in milliseconds of wall time.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_FirstPictureStandIn)->Apply(sizes);
BENCHMARK(BM_FirstPictureDraw)->Apply(sizes);
BENCHMARK(BM_FirstPicture)->Apply(sizes);

} // namespace first_picture_bench
