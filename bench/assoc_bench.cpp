// The associative-dimension upkeep after one line of a drawing moved, the
// drawing holding 10,000 dimensions tied to the ends of 10,000 lines: the
// hook's whole work (scan, change checks, one rewrite, one copy of the
// drawing), and the same through a MOVE run by Session::execute.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using namespace zendral_model;
using zendral_engine::assoc::DrawingPtr;

constexpr int kDims = 10'000;

struct TiedDrawing {
    DrawingPtr drawing;
    std::vector<Handle> lines;
};

// Line i runs from (0, 2i) to (10, 2i); dimension i measures it and is tied
// to both of its ends.
TiedDrawing tied_drawing() {
    Drawing d = Drawing::bare();
    TiedDrawing out;
    for (int i = 0; i < kDims; ++i) {
        const double y = 2.0 * i;
        const Handle l = *d.add(Space::model(), Common{}, EntityKind{Line{{0, y, 0}, {10, y, 0}}});
        Dimension dim;
        dim.kind = DimKind{DimKind::Linear{0.0}};
        dim.p13 = {0, y, 0};
        dim.p14 = {10, y, 0};
        dim.defpt = {10, y + 1, 0};
        dim.textMid = {5, y + 1, 0};
        dim.assoc = {DimAssoc{"p13", l, AssocSnap{AssocSnap::Start{}}},
                     DimAssoc{"p14", l, AssocSnap{AssocSnap::End{}}}};
        (void)d.add(Space::model(), Common{}, EntityKind{Boxed<Dimension>(std::move(dim))});
        out.lines.push_back(l);
    }
    out.drawing = std::make_shared<const Drawing>(std::move(d));
    return out;
}

void BM_AssocUpdateAfterOneLineMoved(benchmark::State& state) {
    const TiedDrawing t = tied_drawing();
    DrawingPtr moved = t.drawing;
    const Handle line = t.lines[kDims / 2];
    if (!make_mut(moved).modify_entity(line, [](Entity& e) {
            e.kind = EntityKind{Line{{3, 10'000, 0}, {13, 10'000, 0}}};
        }))
        std::abort();
    for (auto _ : state) {
        DrawingPtr now = moved;
        if (zendral_engine::assoc::update(now, *t.drawing) != 1) std::abort();
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_AssocUpdateAfterOneLineMoved)->Unit(benchmark::kMillisecond);

// MOVE of one line, its undo step and all the after-command hooks.
void BM_MoveOneTiedLine(benchmark::State& state) {
    const TiedDrawing t = tied_drawing();
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.open_drawing(*t.drawing, "Drawing1", std::nullopt);
    const nlohmann::json args = {{"handles", {t.lines[kDims / 2].hex()}}, {"delta", {0.5, 0.25}}};
    std::uint64_t i = 0;
    for (auto _ : state) {
        if (!s.execute("move", args).ok()) std::abort();
        if (++i % 64 == 0) {
            state.PauseTiming();
            s.docs[s.current].undo.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MoveOneTiedLine)->Unit(benchmark::kMillisecond);

} // namespace
