// Placing a table of 1,000 data rows and 5 columns, a title and a header,
// every cell holding text, through the TABLE command's JSON form (one undo
// step, as from the command line or a script), and drawing it into the
// display list the canvas shows. Target: under 50 ms for both together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/space.hpp"

namespace {

constexpr int kRows = 1'000;
constexpr int kCols = 5;

nlohmann::json table_args() {
    nlohmann::json cells = nlohmann::json::array();
    for (int r = 0; r < kRows; ++r) {
        nlohmann::json row = nlohmann::json::array();
        for (int c = 0; c < kCols; ++c)
            row.push_back("R" + std::to_string(r) + "C" + std::to_string(c));
        cells.push_back(std::move(row));
    }
    return {{"at", {0, 0}},
            {"title", "Parts"},
            {"header", {"Name", "Size", "Count", "Mass", "Note"}},
            {"cells", std::move(cells)}};
}

// The canvas at a zoom that shows a few dozen rows at a time.
zendral_render::Options options() {
    zendral_render::Options o;
    o.tolerance = 0.005;
    return o;
}

struct TableSession {
    zendral_engine::Session s = zendral_engine::Session::empty();
    TableSession() { s.new_drawing(true); }
};

void run(benchmark::State& state, bool draw) {
    TableSession t;
    const nlohmann::json args = table_args();
    const zendral_render::Options o = options();
    const auto before = t.s.docs[t.s.current].drawing;
    std::size_t prims = 0;
    for (auto _ : state) {
        auto placed = t.s.execute("table", args);
        if (!placed) std::abort();
        if (draw) {
            const zendral_model::Drawing& d = *t.s.docs[t.s.current].drawing;
            zendral_render::DisplayList l =
                zendral_render::build_space(d, zendral_model::Space::model(), o, false);
            prims = l.prims.size();
            benchmark::DoNotOptimize(l);
        }
        state.PauseTiming();
        // Back to the empty drawing, the table and its undo step freed off the clock.
        t.s.docs[t.s.current].drawing = before;
        t.s.docs[t.s.current].undo.clear();
        state.ResumeTiming();
    }
    if (draw) state.counters["prims"] = static_cast<double>(prims);
}

void BM_PlaceTable1000Rows(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_PlaceTable1000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaceAndDrawTable1000Rows(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_PlaceAndDrawTable1000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
