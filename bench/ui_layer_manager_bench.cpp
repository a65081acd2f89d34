// What the Layer Properties Manager lists for a drawing of one million lines
// on 2,000 layers: the whole build (the walk for the used layers, the sort
// by lowered name, the filter and the search), a new search over the kept
// walk, a look-up that finds everything kept, and a whole toolkit frame of
// the open window without a new revision.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"
#include "zendral_ui/layers/layers.hpp"
#include "support/dialog_frames.hpp"

namespace {

using namespace zendral_model;

constexpr std::uint32_t kLines = 1'000'000;
constexpr std::uint32_t kLayers = 2'000;

zendral_engine::DocState big_doc() {
    Drawing d = Drawing::bare();
    for (std::uint32_t i = 0; i < kLayers; ++i) d.layers.push_back(Layer::make("Layer-" + std::to_string(i)));
    for (std::uint32_t i = 0; i < kLines; ++i) {
        Common c;
        // Half the layers hold objects.
        c.layer = "Layer-" + std::to_string(i % (kLayers / 2));
        const double x = static_cast<double>(i % 1000);
        const double y = static_cast<double>(i / 1000);
        if (!d.add(Space::model(), std::move(c), EntityKind{Line{{x, y, 0.0}, {x + 0.5, y, 0.0}}}).ok())
            std::abort();
    }
    return zendral_engine::DocState::make(std::move(d), "Big", std::nullopt);
}

const zendral_engine::DocState& doc() {
    static const zendral_engine::DocState d = big_doc();
    return d;
}

void BuildListing(benchmark::State& state) {
    zendral_ui::layers::LpmState s;
    s.filter = zendral_ui::layers::LayerFilter::AllUsed;
    s.search = "layer-1*";
    (void)doc(); // the drawing is made outside the measured loop
    for (auto _ : state) benchmark::DoNotOptimize(zendral_ui::layers::build_listing(doc(), s));
}
BENCHMARK(BuildListing)->Unit(benchmark::kMillisecond);

// Each iteration types another search: the walk is kept, the list is not.
void NewSearchOverTheKeptWalk(benchmark::State& state) {
    zendral_ui::layers::LpmState s;
    (void)zendral_ui::layers::listing(doc(), s);
    bool flip = false;
    for (auto _ : state) {
        s.search = (flip = !flip) ? "layer-1?" : "layer-2?";
        benchmark::DoNotOptimize(zendral_ui::layers::listing(doc(), s).layers.size());
    }
}
BENCHMARK(NewSearchOverTheKeptWalk)->Unit(benchmark::kMicrosecond);

// The listing of an unchanged document: nothing is built.
void UnchangedListing(benchmark::State& state) {
    zendral_ui::layers::LpmState s;
    (void)zendral_ui::layers::listing(doc(), s);
    for (auto _ : state) benchmark::DoNotOptimize(zendral_ui::layers::listing(doc(), s).walk);
}
BENCHMARK(UnchangedListing);

// The window open on the drawing, frame after frame with no new revision:
// the toolbar, the filter pane, the table and the status row are drawn, and
// the listing is reused.
void UnchangedWindowFrame(benchmark::State& state) {
    zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    app.session.docs.push_back(doc()); // shares the drawing
    app.session.current = app.session.docs.size() - 1;
    app.ui_state.dialog = "layers";
    const zendral_bench::Headless toolkit;
    zendral_bench::window_frame(app); // builds the listing
    const std::uint64_t walk = zendral_ui::layers::listing(app.session.docs[app.session.current],
                                                           zendral_ui::layers::state())
                                   .walk;
    for (auto _ : state) zendral_bench::window_frame(app);
    if (app.ui_state.dialog != "layers") state.SkipWithError("the window closed");
    if (zendral_ui::layers::listing(app.session.docs[app.session.current],
                                    zendral_ui::layers::state())
            .walk != walk)
        state.SkipWithError("the drawing was walked again");
}
BENCHMARK(UnchangedWindowFrame)->Unit(benchmark::kMillisecond);

} // namespace
