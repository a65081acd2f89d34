// Opening the Plot window on a drawing of one million lines: each iteration
// opens it anew through the "plot" interface command and draws its first
// frame, which makes fresh settings (the model-space extents for the plot
// window, the target's page), reads the device and style choices and draws
// the rows and the sheet picture. Once from model space, whose lines the
// extents walk, and once from a layout whose paper space holds the million.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"
#include "zendral_ui/managers/managers.hpp"

#include "support/dialog_frames.hpp"

namespace {

using namespace zendral_model;

constexpr std::uint32_t kLines = 1'000'000;

zendral_engine::DocState big_doc(bool in_layout) {
    Drawing d = Drawing::new_metric();
    const Space space = in_layout ? Space::paper(d.layouts.front().name) : Space::model();
    for (std::uint32_t i = 0; i < kLines; ++i) {
        const double x = static_cast<double>(i % 1000) * 0.2;
        const double y = static_cast<double>(i / 1000) * 0.2;
        if (!d.add(space, Common{}, EntityKind{Line{{x, y, 0.0}, {x + 0.1, y, 0.0}}}).ok())
            std::abort();
    }
    return zendral_engine::DocState::make(std::move(d), "Big", std::nullopt);
}

void open_plot(benchmark::State& state, bool in_layout) {
    zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    app.session.docs.push_back(big_doc(in_layout));
    app.session.current = app.session.docs.size() - 1;
    if (in_layout) {
        const std::string layout = (*app.session.state())->drawing->layouts.front().name;
        if (!app.run("layout", nlohmann::json{{"option", "set"}, {"name", layout}}) ||
            app.session.layout_space() != layout) {
            state.SkipWithError("the layout could not be made current");
            return;
        }
    }
    const zendral_bench::Headless toolkit;
    for (auto _ : state) {
        if (!zendral_ui::managers::route(app, "plot", nullptr)) state.SkipWithError("no Plot window");
        zendral_bench::window_frame(app);
    }
    if (app.ui_state.dialog != "plot") state.SkipWithError("the window closed");
}

void OpenPlotOnModelSpace(benchmark::State& state) { open_plot(state, false); }
void OpenPlotOnLayout(benchmark::State& state) { open_plot(state, true); }

BENCHMARK(OpenPlotOnModelSpace)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenPlotOnLayout)->Unit(benchmark::kMillisecond);

} // namespace
