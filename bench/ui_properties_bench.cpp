// One toolkit frame of the Properties palette with 100,000 or 1,000,000
// objects selected (lines and circles on four layers): a steady frame, where neither the
// drawing nor the selection changed since the frame before, and the frame
// right after the selection changed, which works the palette's values out
// again.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/palettes/properties.hpp"
#include "support/dialog_frames.hpp"

namespace {

using namespace zendral_model;

constexpr std::uint32_t kLayers = 4;

// An application whose one drawing holds the objects, every one selected.
struct Selected {
    zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    std::vector<Handle> all;

    explicit Selected(std::uint32_t objects) {
        // The palette's work itself, as long as it takes: worked out in the
        // frame at every size here, where the program does it off the frame
        // for a large selection.
        zendral_ui::palettes::work_out_off_thread_from(std::numeric_limits<std::size_t>::max());
        app.session.new_drawing(false);
        auto drawing = app.session.doc_mut();
        if (!drawing) std::abort();
        Drawing& d = **drawing;
        for (std::uint32_t i = 0; i < kLayers; ++i)
            d.layers.push_back(Layer::make("Layer-" + std::to_string(i)));
        all.reserve(objects);
        for (std::uint32_t i = 0; i < objects; ++i) {
            Common c;
            c.layer = "Layer-" + std::to_string(i % kLayers);
            const double x = static_cast<double>(i % 1000);
            const double y = static_cast<double>(i / 1000);
            EntityKind kind = i % 2 == 0 ? EntityKind{Line{{x, y, 0.0}, {x + 0.5, y, 0.0}}}
                                         : EntityKind{Circle{{x, y, 0.0}, 0.25}};
            const auto h = d.add(Space::model(), std::move(c), std::move(kind));
            if (!h) std::abort();
            all.push_back(*h);
        }
        app.session.touch();
        app.session.set_selection(all);
    }
};

// One frame: the palette inside a 320-point panel at the window's left.
void frame(zendral_ui::CadApp& app, const zendral_ui::palettes::RowSets& rows) {
    ImGui::NewFrame();
    zendral_ui::control::begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(320, 860));
    ImGui::Begin("panel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    zendral_ui::palettes::properties_section(app, rows);
    ImGui::End();
    ImGui::Render();
}

std::uint64_t builds() {
    const auto* held = zendral_ui::palettes::held_palette();
    return held != nullptr ? held->builds : 0;
}

std::uint32_t objects(const benchmark::State& state) {
    return static_cast<std::uint32_t>(state.range(0));
}

void SteadyFrame(benchmark::State& state) {
    Selected s(objects(state));
    const zendral_bench::Headless toolkit(ImVec2(1000, 900));
    const zendral_ui::palettes::RowSets rows;
    frame(s.app, rows); // the one frame that works the values out
    const std::uint64_t before = builds();
    for (auto _ : state) frame(s.app, rows);
    // A steady frame that worked the values out again measured the wrong
    // thing.
    if (builds() != before) state.SkipWithError("the palette worked its values out again");
    state.counters["selected"] =
        static_cast<double>(s.app.session.docs[s.app.session.current].selection.size());
}
BENCHMARK(SteadyFrame)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Each iteration swaps `other` in for the selection, and back, before its
// frame.
void frames_after_swaps(benchmark::State& state, Selected& s, std::vector<Handle> other) {
    const zendral_bench::Headless toolkit(ImVec2(1000, 900));
    const zendral_ui::palettes::RowSets rows;
    std::vector<Handle>& selection = s.app.session.docs[s.app.session.current].selection;
    frame(s.app, rows);
    const std::uint64_t before = builds();
    for (auto _ : state) {
        selection.swap(other);
        frame(s.app, rows);
    }
    if (builds() - before != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("a changed selection did not work the values out again");
}

// Another selection of all the objects, in the opposite order.
void FrameAfterSelectionChange(benchmark::State& state) {
    Selected s(objects(state));
    frames_after_swaps(state, s, std::vector<Handle>(s.all.rbegin(), s.all.rend()));
}
BENCHMARK(FrameAfterSelectionChange)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same after select all, whose selection is in the drawing's order: all
// the objects or all but the last one.
void FrameAfterSelectAll(benchmark::State& state) {
    Selected s(objects(state));
    frames_after_swaps(state, s, std::vector<Handle>(s.all.begin(), s.all.end() - 1));
}
BENCHMARK(FrameAfterSelectAll)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
