// JOIN of many touching lines into one polyline: a staircase of unit lines
// east and north at random, each drawn either way and listed in shuffled
// order, so that the next piece of the chain may be anywhere in the list.
// Run as the command line, palettes and the control channel run it
// (Session::execute with the handle list) at 10,000, 30,000 and 100,000
// lines; the figure asked for is 100,000 under 2 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Session;
using zendral_model::Handle;

struct JoinSetup {
    Session session = Session::empty();
    zendral_engine::DrawingPtr untouched;
    nlohmann::json args;
};

JoinSetup make_setup(std::size_t count) {
    using namespace zendral_model;
    std::mt19937 rng(88);
    std::vector<EntityKind> kinds;
    kinds.reserve(count);
    double x = 0.0;
    double y = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const bool east = rng() % 2 == 0;
        Line l{{x, y, 0.0}, {east ? x + 1.0 : x, east ? y : y + 1.0, 0.0}};
        x = l.b.x;
        y = l.b.y;
        if (rng() % 2) std::swap(l.a, l.b);
        kinds.push_back(EntityKind{l});
    }
    std::shuffle(kinds.begin(), kinds.end(), rng);

    Drawing d = Drawing::bare();
    nlohmann::json list = nlohmann::json::array();
    for (EntityKind& k : kinds) {
        auto h = d.add(Space::model(), Common{}, std::move(k));
        if (!h) std::abort();
        list.push_back(h->hex());
    }
    JoinSetup s;
    s.session.open_drawing(std::move(d), "Drawing1", std::nullopt);
    s.untouched = s.session.docs[s.session.current].drawing;
    s.args = {{"handles", std::move(list)}};
    return s;
}

void BM_JoinLines(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    JoinSetup s = make_setup(count);
    for (auto _ : state) {
        state.PauseTiming();
        s.session.docs[s.session.current].drawing = s.untouched;
        s.session.docs[s.session.current].undo.clear();
        state.ResumeTiming();
        auto r = s.session.execute("join", s.args);
        // Every line joins: one polyline is left.
        if (!r.ok() || s.session.docs[s.session.current].drawing->model.size() != 1) std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_JoinLines)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
