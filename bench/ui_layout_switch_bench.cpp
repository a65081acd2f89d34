// Switching to a layout of 16 viewports over a model of one million
// entities: the time to the first drawn frame, from the `layout.set` row to
// the main mesh, through the canvas's own upkeep of its display list (built
// on the interface thread when the shown space changes, for the visible
// sheet grown by half its size at the detail level of the view) and its mesh
// build; only the upload to the GPU is left out. A 4 × 4 sheet of viewports each shows one
// sixteenth of a 1000 × 1000 grid of short lines, so that the whole model is drawn once across
// them; the second case has every viewport show the whole model.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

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
            v.center = {15.0 + cell.x * (col + 0.5) + 2.0 * col,
                        15.0 + cell.y * (row + 0.5) + 2.0 * row, 0.0};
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

// The session showing the drawing's model space on a 1600 × 1000 canvas.
zendral_engine::Session session_of(const Drawing& d) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.new_drawing(true);
    // The copy shares the entity store's chunks with the drawing built once.
    s.docs[s.current].drawing = std::make_shared<const Drawing>(d);
    s.canvas_size = {1600.0, 1000.0};
    return s;
}

// One switch as the canvas lives it: the layout chosen through the
// `layout.set` row, then the canvas's first frame of it, the display list
// kept (built on the interface thread, since the shown space changed) for
// the view the switch stored, and the main mesh built from it. The model is
// shown again, with a canvas that has never drawn, before each switch.
void first_frame(benchmark::State& state, const Drawing& d) {
    zendral_engine::Session s = session_of(d);
    const zendral_ui::canvas::Rect canvas{0.0f, 0.0f, 1600.0f, 1000.0f};
    std::size_t prims = 0;
    std::size_t bytes = 0;
    double list_ms = 0.0;
    double mesh_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.execute("layout.set", nlohmann::json{{"name", "Model"}}).ok()) std::abort();
        auto canvas_state = std::make_unique<zendral_ui::canvas::CanvasState>();
        state.ResumeTiming();

        if (!s.execute("layout.set", nlohmann::json{{"name", kSheetName}}).ok()) std::abort();
        const zendral_engine::DocState& doc = s.docs[s.current];
        const auto view = zendral_ui::canvas::ViewMap::of_view(canvas, doc.view());
        const std::pair<Bounds2, double> views[] = {{view.visible(), 1.0 / view.scale}};
        zendral_ui::canvas::keep_list(*canvas_state, s, views, std::nullopt);
        if (!canvas_state->main_list || !canvas_state->main_list->sheet) std::abort();
        const zendral_render::DisplayList& list = *canvas_state->main_list;
        const Vec2 origin =
            zendral_ui::gpu::mesh_origin(list.bounds, view.center, view.rect.height() / view.scale);
        zendral_ui::canvas::build_main_mesh(*canvas_state, list, {255, 255, 255}, false, origin);

        state.PauseTiming();
        prims = list.prims.size();
        {
            const auto& slot = *canvas_state->main_mesh;
            bytes = slot.mesh ? slot.mesh->lines.size() + slot.mesh->fills.size() +
                                    slot.mesh->quads.size()
                              : 0;
        }
        list_ms += canvas_state->build_ms;
        mesh_ms += canvas_state->mesh_ms;
        canvas_state.reset();
        state.ResumeTiming();
    }
    state.counters["prims"] = static_cast<double>(prims);
    state.counters["mesh_bytes"] = static_cast<double>(bytes);
    state.counters["list_ms"] = list_ms / static_cast<double>(state.iterations());
    state.counters["mesh_ms"] = mesh_ms / static_cast<double>(state.iterations());
}

void BM_LayoutSwitch16Tiles(benchmark::State& state) {
    first_frame(state, tiled());
}
BENCHMARK(BM_LayoutSwitch16Tiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LayoutSwitch16Whole(benchmark::State& state) {
    first_frame(state, whole());
}
BENCHMARK(BM_LayoutSwitch16Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
