// Switching to a layout of 16 viewports over a model of one million
// entities: the time to the first drawn frame, as the canvas builds it when
// the shown space changes. The layout's display list is built on the
// interface thread with the canvas's options (the visible sheet grown by half
// its size, the detail level of the view, text and fills on), then the GPU
// mesh of that list. A 4 × 4 sheet of viewports each shows one sixteenth of
// a 1000 × 1000 grid of short lines, so that the whole model is drawn once
// across them; the second case has every viewport show the whole model.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas.hpp"
#include "zendral_ui/gpu_mesh.hpp"

namespace {

using namespace zendral_model;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

constexpr std::uint32_t kGridSide = 1000; // lines per row and rows: one million
constexpr double kPitch = 4.0;            // model units between grid lines
constexpr int kTilesPerSide = 4;          // 16 viewports
constexpr const char* kSheetName = "Sheet16";

// The grid of short lines, then the layout: an A1 landscape sheet
// (841 × 594 mm) with 16 viewports in a 4 × 4 arrangement. With `whole`,
// every viewport shows the whole grid; else each shows its own tile of it.
Drawing sheet_drawing(bool whole) {
    Drawing d = Drawing::new_metric();
    for (std::uint32_t i = 0; i < kGridSide * kGridSide; ++i) {
        const double x = static_cast<double>(i % kGridSide) * kPitch;
        const double y = static_cast<double>(i / kGridSide) * kPitch;
        Common c;
        c.layer = i % 3 == 0 ? "Walls" : "0";
        if (!d.add(Space::model(), std::move(c),
                   EntityKind{Line{{x, y, 0.0}, {x + 0.5 * kPitch, y + 0.25 * kPitch, 0.0}}})
                 .ok())
            std::abort();
    }
    d.layouts.clear();
    Layout sheet = Layout::make(kSheetName, 1);
    sheet.page.paper = "ISO A1 (594.00 x 841.00 MM)";
    sheet.page.widthMm = 594.0;
    sheet.page.heightMm = 841.0;
    sheet.page.landscape = true;
    d.layouts.push_back(std::move(sheet));

    const double model_side = kGridSide * kPitch;
    const double tile_model = model_side / kTilesPerSide;
    const Vec2 cell{200.0, 140.0}; // paper millimetres per viewport, 4 × 4 on the sheet
    for (int row = 0; row < kTilesPerSide; ++row)
        for (int col = 0; col < kTilesPerSide; ++col) {
            Viewport v;
            v.id = static_cast<std::uint32_t>(2 + row * kTilesPerSide + col);
            v.center = {15.0 + cell.x * (col + 0.5) + 2.0 * col, 15.0 + cell.y * (row + 0.5) + 2.0 * row,
                        0.0};
            v.width = cell.x;
            v.height = cell.y;
            if (whole) {
                v.viewCenter = {model_side / 2.0, model_side / 2.0};
                v.viewHeight = model_side * 1.05;
            } else {
                v.viewCenter = {tile_model * (col + 0.5), tile_model * (row + 0.5)};
                v.viewHeight = tile_model * 1.05;
            }
            if (!d.add(Space::paper(kSheetName), Common{}, EntityKind{v}).ok()) std::abort();
        }
    return d;
}

const Drawing& tiled() {
    static const Drawing d = sheet_drawing(false);
    return d;
}
const Drawing& whole() {
    static const Drawing d = sheet_drawing(true);
    return d;
}

// The canvas's first frame of the layout: the sheet fitted into a 1600 × 1000
// canvas, the list built for the visible area grown by half, and its mesh.
void first_frame(benchmark::State& state, const Drawing& d) {
    const auto sheet = zendral_render::paper::sheet(d, kSheetName);
    if (!sheet) std::abort();
    const Vec2 size = sheet->size;
    const double canvas_h = 1000.0;
    const double visible_h = std::max(size.y, size.x * canvas_h / 1600.0) * 1.05;
    const double visible_w = visible_h * 1600.0 / canvas_h;
    const Vec2 c{size.x / 2.0, size.y / 2.0};
    const Bounds2 visible{c - Vec2{visible_w / 2.0, visible_h / 2.0},
                          c + Vec2{visible_w / 2.0, visible_h / 2.0}};
    const double per_point = visible_h / canvas_h;
    const std::pair<Bounds2, double> views[] = {{visible, per_point}};
    const std::int32_t level = zendral_ui::canvas::detail_level(per_point);

    zendral_render::Options opts;
    opts.window = zendral_ui::canvas::build_area(views);
    opts.tolerance = 0.5 * std::exp2(level);
    opts.min_pattern = 2.0 * std::exp2(level);
    opts.point_view = visible_h;
    opts.text = true;
    opts.fill = true;
    opts.lineweights = false;
    opts.transparency = true;

    std::size_t prims = 0;
    std::size_t bytes = 0;
    double list_ms = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const zendral_render::DisplayList list =
            zendral_render::build_space(d, Space::paper(kSheetName), opts, false);
        list_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                       .count();
        const Vec2 origin = zendral_ui::gpu::mesh_origin(list.bounds, c, visible_h);
        const zendral_ui::gpu::MeshData mesh =
            zendral_ui::gpu::build_mesh(list, {255, 255, 255}, false, origin);
        prims = list.prims.size();
        bytes = mesh.lines.size() + mesh.fills.size() + mesh.quads.size();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["mesh_bytes"] = static_cast<double>(bytes);
    state.counters["list_ms"] = list_ms / static_cast<double>(state.iterations());
}

void BM_LayoutSwitch16Tiles(benchmark::State& state) { first_frame(state, tiled()); }
BENCHMARK(BM_LayoutSwitch16Tiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LayoutSwitch16Whole(benchmark::State& state) { first_frame(state, whole()); }
BENCHMARK(BM_LayoutSwitch16Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
