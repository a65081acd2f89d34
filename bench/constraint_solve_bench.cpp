// The constraint solver on a sketch of 1,000 constraints over 500 lines and
// 125 arcs: a chain of 125 rectangles, each closed by four coincident corners
// with a vertical right side, an arc in its bottom left corner tangent to the
// two sides there, and joined to the rectangle before by its bottom left
// corner kept level with that rectangle's bottom right corner, so that the
// whole chain is one component (1,500 residual rows over 2,625 unknowns).
// Solved from a start where every point is moved off its place, and
// re-solved after one end point is dragged, with the dragged line held.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_constraints/driver.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace {

namespace zm = zendral_model;
using zm::ConstraintType;
using zm::Handle;
using zm::SubKind;

constexpr int kRectangles = 125;

struct Chain {
    zm::Drawing d = zm::Drawing::new_metric();
    std::size_t lines = 0;
    std::size_t arcs = 0;
    std::uint32_t next = 1;

    Handle add(zm::EntityKind k) { return *d.add(zm::Space::model(), zm::Common{}, std::move(k)); }
    Handle line(double ax, double ay, double bx, double by) {
        ++lines;
        return add({zm::Line{{ax, ay, 0}, {bx, by, 0}}});
    }
    Handle arc(double cx, double cy, double r, double a0, double a1) {
        ++arcs;
        return add({zm::Arc{{cx, cy, 0}, r, a0, a1}});
    }
    void constrain(ConstraintType type, std::vector<zm::GeomRef> refs) {
        zm::Constraint c;
        c.id = next++;
        c.kind = zm::ConstraintKind{type};
        c.refs = std::move(refs);
        d.constraints.push_back(std::move(c));
    }
};

zm::GeomRef start(Handle h) { return {h, {SubKind::start, 0}}; }
zm::GeomRef end(Handle h) { return {h, {SubKind::end, 0}}; }
zm::GeomRef whole(Handle h) { return {h, {SubKind::whole, 0}}; }

constexpr double kPi = 3.141592653589793;

// The chain with every point `off` away from where the constraints want it,
// alternately up and down, so that the start needs real solving.
zm::Drawing chain(double off, int rectangles = kRectangles) {
    Chain c;
    Handle previous_bottom{};
    for (int i = 0; i < rectangles; ++i) {
        const double x = 3.0 * i;
        const double o = (i % 2 == 0) ? off : -off;
        const Handle bottom = c.line(x, 0, x + 2 + o, o);
        const Handle right = c.line(x + 2 - o, o, x + 2, 1 + o);
        const Handle top = c.line(x + 2 + o, 1, x - o, 1 + o);
        const Handle left = c.line(x + o, 1 - o, x, 0);
        // The quarter of a radius 0.4 circle in the bottom left corner.
        const Handle corner = c.arc(x + 0.4 + o, 0.4 - o, 0.4 + o / 2, kPi + o, 1.5 * kPi - o);
        c.constrain(ConstraintType::coincident, {end(bottom), start(right)});
        c.constrain(ConstraintType::coincident, {end(right), start(top)});
        c.constrain(ConstraintType::coincident, {end(top), start(left)});
        c.constrain(ConstraintType::coincident, {end(left), start(bottom)});
        c.constrain(ConstraintType::tangent, {whole(bottom), whole(corner)});
        c.constrain(ConstraintType::tangent, {whole(left), whole(corner)});
        c.constrain(ConstraintType::vertical, {whole(right)});
        // The link to the rectangle before: the right end of its bottom and
        // the left end of this rectangle's bottom on one horizontal line.
        if (i > 0) c.constrain(ConstraintType::horizontal, {end(previous_bottom), start(bottom)});
        else c.constrain(ConstraintType::horizontal, {whole(bottom)});
        previous_bottom = bottom;
    }
    if (rectangles == kRectangles && (c.d.constraints.size() != 1000 || c.lines != 500 || c.arcs != 125))
        std::abort();
    return std::move(c.d);
}

void BM_SolveChainFromPerturbedStart(benchmark::State& state) {
    const zm::Drawing start_drawing = chain(0.05);
    for (auto _ : state) {
        state.PauseTiming();
        zm::Drawing d = start_drawing;
        state.ResumeTiming();
        const auto r = zendral_constraints::solve(d, {});
        if (!r) state.SkipWithError(r.error().message().c_str());
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_SolveChainFromPerturbedStart)->Unit(benchmark::kMillisecond);

void BM_ResolveAfterOneDraggedPoint(benchmark::State& state) {
    zm::Drawing solved = chain(0.05);
    if (const auto first = zendral_constraints::solve(solved, {}); !first) {
        state.SkipWithError(first.error().message().c_str());
        return;
    }
    // The first rectangle's right side, its top end dragged up a little.
    const Handle dragged = solved.constraints.front().refs.back().handle;
    for (auto _ : state) {
        state.PauseTiming();
        zm::Drawing d = solved;
        const auto dragged_up = d.modify_entity(dragged, [](zm::Entity& e) {
            if (auto* l = std::get_if<zm::Line>(&e.kind.v)) l->b.y += 0.25;
        });
        if (!dragged_up) std::abort();
        state.ResumeTiming();
        const auto r = zendral_constraints::solve(d, {.held = {dragged}, .loose = {}});
        if (!r) state.SkipWithError(r.error().message().c_str());
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_ResolveAfterOneDraggedPoint)->Unit(benchmark::kMillisecond);

// Where the dense row-space algebra stops paying: short chains (12 rows per
// rectangle) solved from a perturbed start by either path.
void BM_SmallChainDenseOrSparse(benchmark::State& state) {
    const zm::Drawing d = chain(0.05, static_cast<int>(state.range(0)));
    std::vector<const zm::Constraint*> list;
    for (const auto& c : d.constraints) list.push_back(&c);
    auto comps = zendral_constraints::build(d, list, {});
    if (!comps || comps->comps.size() != 1) std::abort();
    auto& comp = comps->comps.front();
    comp.linear = state.range(1) == 0 ? zendral_constraints::Comp::Linear::Dense
                                      : zendral_constraints::Comp::Linear::Sparse;
    for (auto _ : state) {
        const auto r = comp.run();
        if (!r || !r->converged) state.SkipWithError("not solved");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SmallChainDenseOrSparse)
    ->ArgsProduct({{1, 2, 5, 10, 20}, {0, 1}})
    ->ArgNames({"rectangles", "sparse"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
