// PEDIT Join of 10,000 touching lines and arcs onto a polyline, the pieces
// listed in shuffled order and drawn in both directions, so that each next
// piece may be anywhere in the list: run as the command line, palettes and
// the control channel run it (Session::execute with the handle list), and
// the join kernel alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/objectedit/pedit.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Session;
using zendral_model::Handle;

// The size the figure is asked for; the kernel is also measured at a
// quarter and at four times as many, to show it grows linearly.
constexpr std::size_t kPieces = 10'000;

struct JoinSetup {
    Session session = Session::empty();
    zendral_engine::DrawingPtr untouched;
    Handle target;
    std::vector<Handle> pieces;
    nlohmann::json args;
};

// A polyline from (0,0) to (1,0), then lines of 1 east alternating with
// quarter circles of radius 1 that bend up and down in turn.
JoinSetup make_setup(std::size_t count) {
    using namespace zendral_model;
    constexpr double kPi = zendral_geom::kPi;
    std::vector<EntityKind> kinds;
    double x = 1.0;
    double y = 0.0;
    std::mt19937 rng(67);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            Line l{{x, y, 0.0}, {x + 1.0, y, 0.0}};
            if (rng() % 2) std::swap(l.a, l.b);
            kinds.push_back(EntityKind{l});
            x += 1.0;
        } else if ((i / 2) % 2 == 0) {
            kinds.push_back(EntityKind{Arc{{x, y + 1.0, 0.0}, 1.0, -kPi / 2, 0.0}});
            x += 1.0;
            y += 1.0;
        } else {
            kinds.push_back(EntityKind{Arc{{x, y - 1.0, 0.0}, 1.0, 0.0, kPi / 2}});
            x += 1.0;
            y -= 1.0;
        }
    }
    std::shuffle(kinds.begin(), kinds.end(), rng);

    Drawing d = Drawing::bare();
    LwPolyline start;
    start.vertices = {zendral_geom::PolyVertex::make({0, 0}),
                      zendral_geom::PolyVertex::make({1, 0})};
    JoinSetup s;
    auto target = d.add(Space::model(), Common{}, EntityKind{start});
    if (!target) std::abort();
    s.target = *target;
    nlohmann::json list = nlohmann::json::array();
    for (EntityKind& k : kinds) {
        auto h = d.add(Space::model(), Common{}, std::move(k));
        if (!h) std::abort();
        s.pieces.push_back(*h);
        list.push_back(h->hex());
    }
    s.session.open_drawing(std::move(d), "Drawing1", std::nullopt);
    s.untouched = s.session.docs[s.session.current].drawing;
    s.args = {{"handle", s.target.hex()}, {"option", "join"}, {"handles2", std::move(list)}};
    return s;
}

void restart(JoinSetup& s) {
    s.session.docs[s.session.current].drawing = s.untouched;
    s.session.docs[s.session.current].undo.clear();
}

void BM_PeditJoinCommand(benchmark::State& state) {
    JoinSetup s = make_setup(kPieces);
    for (auto _ : state) {
        state.PauseTiming();
        restart(s);
        state.ResumeTiming();
        auto r = s.session.execute("pedit", s.args);
        if (!r.ok() || r->get().at("joined") != kPieces) std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPieces));
}
BENCHMARK(BM_PeditJoinCommand)->Unit(benchmark::kMillisecond);

void BM_PeditJoinKernel(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    JoinSetup s = make_setup(count);
    for (auto _ : state) {
        state.PauseTiming();
        restart(s);
        state.ResumeTiming();
        auto n = zendral_engine::cmd::objectedit::pedit_join(s.session, s.target, s.pieces, 0.0);
        if (!n.ok() || *n != count) std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_PeditJoinKernel)
    ->Arg(kPieces / 4)
    ->Arg(kPieces)
    ->Arg(kPieces * 4)
    ->Unit(benchmark::kMillisecond);

} // namespace
