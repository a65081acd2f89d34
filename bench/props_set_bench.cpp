// PROPERTIES.SET of a colour on 100,000 lines of a drawing of one million,
// run the way the properties palette and the control channel run it: through
// Session::execute with a list of hexadecimal handles, the argument reading,
// the checks of every target, the after-command checks and the recorded undo
// step.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/handle.hpp"

namespace {

using zendral_engine::Session;

constexpr std::uint64_t kChanged = 100'000;
// The lines from the middle of the drawing.
constexpr std::uint64_t kFirstChanged = zendral_bench::kFirstHandle + 400'000;

nlohmann::json colour_args(int colour) {
    nlohmann::json handles = nlohmann::json::array();
    for (std::uint64_t i = 0; i < kChanged; ++i)
        handles.push_back(zendral_model::Handle{kFirstChanged + i}.hex());
    return {{"handles", std::move(handles)}, {"color", colour}};
}

void check_changed(const zendral_engine::EngineResult<zendral_engine::JsonValue>& r) {
    if (!r.ok() || r->get().at("changed") != kChanged) std::abort();
}

// Each iteration sets another colour on the same lines, so every run really
// changes them. Every 16 steps the undo stack is emptied outside the timing,
// so the memory the recorded steps hold stays bounded.
void BM_PropertiesSetColour(benchmark::State& state) {
    Session s = Session::empty();
    s.open_drawing(zendral_bench::million_lines(), "Drawing1", std::nullopt);
    const nlohmann::json red = colour_args(1);
    const nlohmann::json blue = colour_args(5);
    std::uint64_t i = 0;
    for (auto _ : state) {
        check_changed(s.execute("properties.set", i % 2 == 0 ? red : blue));
        if (++i % 16 == 0) {
            state.PauseTiming();
            s.docs[s.current].undo.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kChanged));
}
BENCHMARK(BM_PropertiesSetColour)->Unit(benchmark::kMillisecond);

} // namespace
