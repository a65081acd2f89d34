// The sparse solver against the dense one, and the driver on large sketches:
// solved to tolerance, conflicts named, degrees of freedom counted, hostile
// sizes refused.
#include "zendral_constraints/sparse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chain_sketch.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/edit.hpp"
#include "zendral_model/drawing.hpp"

namespace sparse_test {
namespace {

using namespace zendral_constraints;
namespace zm = zendral_model;
using test::Chain;
using test::chain_sketch;
using test::end_of;
using test::start_of;
using test::whole;
using zm::ConstraintType;
using zm::DistAxis;
using zm::Handle;

std::vector<std::size_t> all_free(std::size_t n) {
    std::vector<std::size_t> f(n);
    for (std::size_t i = 0; i < n; ++i) f[i] = i;
    return f;
}

double largest_gap(const std::vector<double>& a, const std::vector<double>& b) {
    double g = a.size() == b.size() ? 0.0 : INFINITY;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) g = std::max(g, std::abs(a[i] - b[i]));
    return g;
}

// Small block systems with their unknowns, weights and free positions.
struct System {
    const char* name;
    std::vector<double> x0;
    std::vector<double> weights;
    std::vector<std::size_t> free;
    lm::Blocks blocks;
};

std::vector<System> systems() {
    using X = std::span<const double>;
    using Out = std::vector<double>;
    std::vector<System> out;
    {
        // A point pinned, a second one to its right, a third at distance 2
        // from the second and level with it: under-constrained, curved.
        System s{"pinned chain", {0.3, 1.7, 2.5, 2.4, 4.0, 3.1}, {}, all_free(6), {}};
        s.blocks.rows = {2, 1, 1, 1};
        s.blocks.reads = {{0, 1}, {0, 2}, {2, 3, 4, 5}, {3, 5}};
        s.blocks.eval = [](std::size_t b, X x, Out& r) {
            switch (b) {
            case 0: r.push_back(x[0] - 1); r.push_back(x[1] - 2); break;
            case 1: r.push_back(x[2] - x[0] - 3); break;
            case 2: r.push_back((x[4] - x[2]) * (x[4] - x[2]) + (x[5] - x[3]) * (x[5] - x[3]) - 4); break;
            default: r.push_back(x[5] - x[3]); break;
            }
        };
        out.push_back(std::move(s));
    }
    {
        // One sum to cancel between a heavy and a light unknown, and a
        // held unknown that no row may move.
        System s{"weighted", {0.0, 0.0, 5.0}, {10000.0, 1.0, 1.0}, {0, 1}, {}};
        s.blocks.rows = {1, 1};
        s.blocks.reads = {{0, 1}, {1, 2}};
        s.blocks.eval = [](std::size_t b, X x, Out& r) {
            r.push_back(b == 0 ? x[0] + x[1] - 1 : x[1] * x[2] - x[1] * 5);
        };
        out.push_back(std::move(s));
    }
    {
        // The same condition twice: redundant but consistent.
        System s{"repeated", {1.0, 4.0, -2.0}, {}, all_free(3), {}};
        s.blocks.rows = {1, 1, 1};
        s.blocks.reads = {{0, 1}, {1, 2}, {0, 1}};
        s.blocks.eval = [](std::size_t b, X x, Out& r) {
            r.push_back(b == 1 ? x[1] + x[2] : x[0] * x[0] - x[1]);
        };
        out.push_back(std::move(s));
    }
    {
        // Contradictory: both end at the least-squares compromise.
        System s{"contradictory", {0.0, 0.0}, {}, all_free(2), {}};
        s.blocks.rows = {1, 1, 1};
        s.blocks.reads = {{0}, {0}, {1}};
        s.blocks.eval = [](std::size_t b, X x, Out& r) {
            r.push_back(b == 0 ? x[0] - 1 : b == 1 ? x[0] - 2 : x[1] - 3);
        };
        out.push_back(std::move(s));
    }
    return out;
}

TEST(SparseSolver, AgreesWithTheDenseSolver) {
    for (const System& s : systems()) {
        SCOPED_TRACE(s.name);
        const lm::Residual all = s.blocks.residual();
        const std::size_t m = s.blocks.row_count();
        // The block Jacobian is the dense one, number for number.
        EXPECT_EQ(lm::sparse_jacobian_dense(s.blocks, s.x0, s.free), lm::jacobian(all, s.x0, s.free, m));

        const lm::SolveResult dense = lm::solve(all, s.x0, s.free, 1e-10, s.weights, 200);
        // The dense algebra on blocks is the dense solver, number for number.
        const lm::SolveResult blocked = lm::solve_dense(s.blocks, s.x0, s.free, 1e-10, s.weights, 200);
        EXPECT_EQ(blocked.x, dense.x);
        EXPECT_EQ(blocked.converged, dense.converged);
        const lm::SparseSolve sparse = lm::solve_sparse(s.blocks, s.x0, s.free, 1e-10, s.weights, 200);
        ASSERT_FALSE(sparse.too_large);
        EXPECT_EQ(sparse.result.converged, dense.converged);
        EXPECT_LE(largest_gap(sparse.result.x, dense.x), 1e-9);

        // Ranks at the start and at the solution.
        for (const auto* x : {&s.x0, &dense.x}) {
            const auto rank = lm::sparse_rank(s.blocks, *x, s.free);
            ASSERT_TRUE(rank);
            EXPECT_EQ(*rank, lm::rank_qr(lm::jacobian(all, *x, s.free, m), m, s.free.size()));
        }
    }
    const System weighted = systems()[1];
    const auto r = lm::solve_sparse(weighted.blocks, weighted.x0, weighted.free, 1e-12, weighted.weights, 200);
    ASSERT_TRUE(r.result.converged);
    EXPECT_NEAR(r.result.x[1], 1.0, 1e-3); // the light one gave way
    EXPECT_EQ(r.result.x[2], 5.0);         // not free
    const auto repeated = lm::sparse_rank(systems()[2].blocks, systems()[2].x0, all_free(3));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(*repeated, 2u);
}

TEST(SparseSolver, RefusesAHubBeforeItsFirstJacobian) {
    // Every row reads the same two unknowns: J·D·Jᵀ is full, 3000 × 3000.
    lm::Blocks hub;
    int calls = 0;
    hub.rows.assign(1500, 2);
    hub.reads.assign(1500, {0, 1});
    hub.eval = [&calls](std::size_t, std::span<const double> x, std::vector<double>& r) {
        ++calls;
        r.push_back(x[0]);
        r.push_back(x[1]);
    };
    const std::vector<double> x0{1.0, 2.0};
    const auto s = lm::solve_sparse(hub, x0, all_free(2), 1e-9, {}, 200);
    EXPECT_TRUE(s.too_large);
    EXPECT_FALSE(s.result.converged);
    EXPECT_EQ(s.result.x, x0);
    EXPECT_EQ(calls, 1500); // the start's residual, once
    EXPECT_FALSE(lm::sparse_rank(hub, x0, all_free(2)));
    EXPECT_EQ(calls, 1500);
    // Where it already holds there is nothing to solve.
    const auto held = lm::solve_sparse(hub, {0.0, 0.0}, all_free(2), 1e-9, {}, 200);
    EXPECT_FALSE(held.too_large);
    EXPECT_TRUE(held.result.converged);
}

TEST(SparseSolver, RefusesAFactorPastItsBounds) {
    // A 120 × 120 grid of unknowns, each row the difference of two
    // neighbours: sparse rows, but a factor of tens of millions of entries.
    constexpr std::size_t side = 120;
    lm::Blocks grid;
    int calls = 0;
    for (std::size_t i = 0; i < side; ++i)
        for (std::size_t j = 0; j < side; ++j) {
            if (j + 1 < side) grid.reads.push_back({i * side + j, i * side + j + 1});
            if (i + 1 < side) grid.reads.push_back({i * side + j, (i + 1) * side + j});
        }
    grid.rows.assign(grid.reads.size(), 1);
    grid.eval = [&](std::size_t b, std::span<const double> x, std::vector<double>& r) {
        ++calls;
        r.push_back(x[grid.reads[b][1]] - x[grid.reads[b][0]] - 1);
    };
    const std::vector<double> x0(side * side, 0.0);
    EXPECT_TRUE(lm::solve_sparse(grid, x0, all_free(side * side), 1e-9, {}, 200).too_large);
    EXPECT_EQ(calls, static_cast<int>(grid.rows.size())); // the start's residual, once
    EXPECT_FALSE(lm::sparse_rank(grid, x0, all_free(side * side)));
    EXPECT_EQ(calls, static_cast<int>(grid.rows.size()));
}

// Small sketches of the driver's kinds, solved by both paths.
struct Sketch {
    const char* name;
    std::function<void(test::SketchDrawing&, std::vector<zm::Constraint>&)> make;
};

zm::Constraint make_c(std::uint32_t id, zm::ConstraintKind kind, std::vector<zm::GeomRef> refs,
                      std::string expr = {}) {
    zm::Constraint c;
    c.id = id;
    c.kind = kind;
    c.refs = std::move(refs);
    c.expr = std::move(expr);
    return c;
}

const zm::ConstraintKind kCoincident{ConstraintType::coincident};
const zm::ConstraintKind kTangent{ConstraintType::tangent};
const zm::ConstraintKind kAligned{ConstraintType::distance, DistAxis::aligned};

std::vector<Sketch> sketches() {
    using S = test::SketchDrawing;
    using L = std::vector<zm::Constraint>;
    return {
        {"rectangle",
         [](S& s, L& c) {
             const Handle b = s.line({0, 0}, {10, 0.4}), r = s.line({10.3, 0.2}, {10.1, 5});
             const Handle t = s.line({9.8, 5.2}, {0.2, 4.7}), l = s.line({-0.3, 5}, {0.1, 0.2});
             c.push_back(make_c(1, kCoincident, {end_of(b), start_of(r)}));
             c.push_back(make_c(2, kCoincident, {end_of(r), start_of(t)}));
             c.push_back(make_c(3, kCoincident, {end_of(t), start_of(l)}));
             c.push_back(make_c(4, kCoincident, {end_of(l), start_of(b)}));
             c.push_back(make_c(5, {ConstraintType::horizontal}, {whole(b)}));
             c.push_back(make_c(6, {ConstraintType::parallel}, {whole(b), whole(t)}));
             c.push_back(make_c(7, {ConstraintType::parallel}, {whole(l), whole(r)}));
             c.push_back(make_c(8, {ConstraintType::perpendicular}, {whole(b), whole(l)}));
         }},
        {"slot by tangents",
         [](S& s, L& c) {
             const Handle l0 = s.line({0, 0.2}, {10, -0.1}), l1 = s.line({10.2, 4}, {0.1, 4.3});
             const Handle cr = s.add({zm::Arc{{10, 2, 0}, 2.2, -1.5707963267948966, 1.5707963267948966}});
             const Handle cl = s.add({zm::Arc{{0, 2, 0}, 1.8, 1.5707963267948966, 4.71238898038469}});
             c.push_back(make_c(1, kCoincident, {end_of(l0), start_of(cr)}));
             c.push_back(make_c(2, kCoincident, {end_of(cr), start_of(l1)}));
             c.push_back(make_c(3, kCoincident, {end_of(l1), start_of(cl)}));
             c.push_back(make_c(4, kCoincident, {end_of(cl), start_of(l0)}));
             std::uint32_t id = 5;
             for (const Handle l : {l0, l1})
                 for (const Handle k : {cr, cl}) c.push_back(make_c(id++, kTangent, {whole(l), whole(k)}));
         }},
        {"triangle by distances",
         [](S& s, L& c) {
             const Handle a = s.line({0, 0}, {2.8, 0.3}), b = s.line({3.1, 0}, {3.3, 4.2});
             const Handle h = s.line({2.9, 3.8}, {0.2, 0.1});
             c.push_back(make_c(1, kCoincident, {end_of(a), start_of(b)}));
             c.push_back(make_c(2, kCoincident, {end_of(b), start_of(h)}));
             c.push_back(make_c(3, kCoincident, {end_of(h), start_of(a)}));
             c.push_back(make_c(4, kAligned, {whole(a)}, "3"));
             c.push_back(make_c(5, kAligned, {whole(b)}, "4"));
             c.push_back(make_c(6, kAligned, {whole(h)}, "5"));
         }},
        {"ellipses touching, a fixed line",
         [](S& s, L& c) {
             const Handle e1 = s.add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{0, 0, 0}, {4, 0, 0}, 0.5, 0, 6.283185307179586})});
             const Handle e2 = s.add({zm::Boxed<zm::Ellipse>(zm::Ellipse{{8.7, 0.4, 0}, {0, 4, 0}, 0.5, 0, 6.283185307179586})});
             const Handle l = s.line({-5, -3}, {5, -2.6});
             c.push_back(make_c(1, kTangent, {whole(e1), whole(e2)}));
             c.push_back(make_c(2, kTangent, {whole(l), whole(e1)}));
             c.push_back(make_c(3, {ConstraintType::fix}, {whole(l)}));
             c.push_back(make_c(4, {ConstraintType::horizontal}, {whole(e2)}));
         }},
        {"contradictory lengths",
         [](S& s, L& c) {
             const Handle a = s.line({0, 0}, {5, 1});
             c.push_back(make_c(1, {ConstraintType::horizontal}, {whole(a)}));
             c.push_back(make_c(2, kAligned, {whole(a)}, "5"));
             c.push_back(make_c(3, kAligned, {whole(a)}, "7"));
         }},
    };
}

TEST(SparseDriver, BothPathsAgreeOnTheSketches) {
    for (const Sketch& k : sketches()) {
        SCOPED_TRACE(k.name);
        test::SketchDrawing s;
        k.make(s, s.d.constraints);
        std::vector<const zm::Constraint*> list;
        for (const auto& c : s.d.constraints) list.push_back(&c);
        auto comps = build(s.d, list, {});
        ASSERT_TRUE(comps);
        ASSERT_EQ(comps->comps.size(), 1u);
        Comp& comp = comps->comps[0];
        comp.linear = Comp::Linear::Dense;
        const auto dense = comp.run();
        const auto dense_blame = dense->converged ? std::vector<std::uint32_t>{} : comp.conflicts(dense->x);
        comp.linear = Comp::Linear::Sparse;
        const auto sparse = comp.run();
        ASSERT_TRUE(dense && sparse);
        EXPECT_EQ(sparse->converged, dense->converged);
        if (dense->converged) {
            // The objects' unknowns; the contact parameters behind them lie
            // where the residuals hardly depend on them.
            const std::size_t geometry_end = comp.model.slots.back().at + comp.model.slots.back().len;
            const auto cut = [&](const std::vector<double>& x) {
                return std::vector<double>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(geometry_end));
            };
            // Rounding differs between the two factorisations, and where
            // degrees of freedom remain the solution may drift along them by
            // a few tolerances; it stays within ten.
            EXPECT_LE(largest_gap(cut(sparse->x), cut(dense->x)), 10 * comp.tol);
        } else {
            EXPECT_EQ(comp.conflicts(sparse->x), dense_blame);
        }
    }
}

// The drawing's line and arc values, to tell whether anything moved.
std::vector<double> geometry(const Chain& c) {
    std::vector<double> out;
    for (const auto& k : c.cells) {
        for (const Handle h : {k.bottom, k.right, k.top, k.left}) {
            const auto l = *(*c.s.d.entity(h))->kind.get<zm::Line>();
            out.insert(out.end(), {l.a.x, l.a.y, l.b.x, l.b.y});
        }
        const auto a = *(*c.s.d.entity(k.corner))->kind.get<zm::Arc>();
        out.insert(out.end(), {a.center.x, a.center.y, a.radius, a.start, a.end});
    }
    return out;
}

TEST(SparseDriver, SolvesALargeChainToTolerance) {
    Chain c = chain_sketch(125, 0.05);
    ASSERT_EQ(c.s.d.constraints.size(), 1000u);
    ASSERT_FALSE(all_satisfied(c.s.d));
    const auto r = solve(c.s.d, {});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(r->skipped.empty());
    EXPECT_EQ(r->changed.size(), 625u);
    EXPECT_TRUE(all_satisfied(c.s.d));
    for (const auto& [id, res] : residuals(c.s.d)) {
        ASSERT_TRUE(res) << id;
        EXPECT_LE(*res, 1e-9 * 400) << id;
    }
    // Each corner arc still sits in its own corner: tangent to the bottom
    // from above, one radius away.
    for (const auto& k : c.cells) {
        const auto a = *(*c.s.d.entity(k.corner))->kind.get<zm::Arc>();
        const auto l = *(*c.s.d.entity(k.bottom))->kind.get<zm::Line>();
        const zendral_geom::Vec2 d = zendral_geom::Vec2{l.b.x - l.a.x, l.b.y - l.a.y}.unit();
        EXPECT_NEAR(d.cross({a.center.x - l.a.x, a.center.y - l.a.y}), a.radius, 1e-6);
    }

    // A dragged end re-solves from the solution, the dragged line held.
    const Handle dragged = c.cells[0].right;
    ASSERT_TRUE(c.s.d.modify_entity(dragged, [](zm::Entity& e) {
        if (auto* l = std::get_if<zm::Line>(&e.kind.v)) l->b.y += 0.25;
    }));
    const double dragged_y = (*c.s.d.entity(dragged))->kind.get<zm::Line>()->b.y;
    const auto again = solve(c.s.d, {.held = {dragged}, .loose = {}});
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_TRUE(all_satisfied(c.s.d));
    EXPECT_NEAR((*c.s.d.entity(dragged))->kind.get<zm::Line>()->b.y, dragged_y, 1e-3);
}

TEST(SparseDriver, NamesTheConflictingConstraintsOfALargeChain) {
    for (const bool fixed_sides : {false, true}) {
        SCOPED_TRACE(fixed_sides);
        Chain c = chain_sketch(125, 0.05);
        const auto& cell = c.cells[60];
        // The ids of that rectangle's joints at the ends of its bottom.
        const std::uint32_t bottom_right = 60 * 8 + 1, left_bottom = 60 * 8 + 4;
        std::vector<std::uint32_t> blamed;
        if (fixed_sides) {
            // Fixed sides hold the bottom's ends: a length cannot hold with
            // both joints, and leaving out any one of the three resolves it.
            ASSERT_TRUE(solve(c.s.d, {}));
            c.constrain({ConstraintType::fix}, {whole(cell.right)});
            c.constrain({ConstraintType::fix}, {whole(cell.left)});
            blamed = {bottom_right, left_bottom, c.constrain(kAligned, {whole(cell.bottom)}, "2.2")};
        } else {
            // Two lengths of one side: either one may go.
            blamed.push_back(c.constrain(kAligned, {whole(cell.bottom)}, "2"));
            blamed.push_back(c.constrain(kAligned, {whole(cell.bottom)}, "2.5"));
        }
        const std::vector<double> before = geometry(c);
        const auto r = solve(c.s.d, {});
        ASSERT_FALSE(r);
        const auto* conflict = std::get_if<SolveError::Conflict>(&r.error().v);
        ASSERT_TRUE(conflict) << r.error().message();
        // None of the chain's other constraints is named.
        EXPECT_EQ(conflict->ids, blamed);
        EXPECT_EQ(geometry(c), before);
    }
}

TEST(SparseDriver, CountsDegreesOfFreedomOfALargeChain) {
    Chain c = chain_sketch(125, 0.0);
    // 2,625 unknowns, 1,500 independent rows, past the dense limits.
    const auto r = dof::dof(c.s.d, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dof, 1125u);
    EXPECT_EQ(r->redundant, 0u);
    EXPECT_EQ(r->status, dof::DofStatus::Under);
    EXPECT_EQ(r->message, "1125 degrees of freedom remaining");
    ASSERT_EQ(r->objects.size(), 625u);
    EXPECT_EQ(r->objects[0].status, dof::DofStatus::Unknown); // own counts are dense only

    // The first rectangle's bottom made level twice more.
    c.constrain({ConstraintType::horizontal}, {whole(c.cells[0].bottom)});
    c.constrain({ConstraintType::horizontal}, {start_of(c.cells[0].bottom), end_of(c.cells[0].bottom)});
    const auto over = dof::dof(c.s.d, {});
    ASSERT_TRUE(over);
    EXPECT_EQ(over->redundant, 2u);
    EXPECT_EQ(over->dof, 1125u);
    EXPECT_EQ(over->message, "Over-constrained: 2 redundant equations");
}

// An arc at each top right corner of an exact chain, its start joined to the
// right side's top end and tangent to that side: at the exact geometry the
// tangency repeats what the joint says to first order, one redundant row
// per arc.
void join_tangent_arcs(Chain& c) {
    for (auto& k : c.cells) {
        const auto r = *(*c.s.d.entity(k.right))->kind.get<zm::Line>();
        const Handle arc = c.s.add({zm::Arc{{r.b.x - 0.3, r.b.y, 0}, 0.3, 0, 1.5707963267948966}});
        c.constrain(kCoincident, {end_of(k.right), start_of(arc)});
        c.constrain(kTangent, {whole(k.right), whole(arc)});
    }
}

TEST(SparseDriver, SparseRankMatchesTheDenseRankOnAChain) {
    for (const int variant : {0, 1, 2}) {
        SCOPED_TRACE(variant);
        Chain c = chain_sketch(12, variant == 2 ? 0.0 : 0.02);
        if (variant == 1) {
            c.constrain({ConstraintType::horizontal}, {whole(c.cells[5].bottom)});
            c.constrain({ConstraintType::horizontal}, {end_of(c.cells[4].bottom), start_of(c.cells[5].bottom)});
        }
        if (variant == 2) join_tangent_arcs(c);
        std::vector<const zm::Constraint*> list;
        for (const auto& k : c.s.d.constraints) list.push_back(&k);
        const auto comps = build(c.s.d, list, {});
        ASSERT_TRUE(comps);
        ASSERT_EQ(comps->comps.size(), 1u);
        const Comp& comp = comps->comps[0];
        const lm::Blocks blocks = comp.blocks();
        const auto free = comp.free();
        const std::size_t m = blocks.row_count();
        const auto j = lm::jacobian(blocks.residual(), comp.model.initial, free, m);
        // The blocks read every unknown their records depend on.
        EXPECT_EQ(lm::sparse_jacobian_dense(blocks, comp.model.initial, free), j);
        const auto rank = lm::sparse_rank(blocks, comp.model.initial, free);
        ASSERT_TRUE(rank);
        EXPECT_EQ(*rank, lm::rank_qr(j, m, free.size()));
        EXPECT_EQ(m - *rank, variant == 0 ? 0u : variant == 1 ? 1u : 12u);
    }
}

TEST(SparseDriver, AddingToALargeChainRefusesWhatIsAlreadySaid) {
    Chain c = chain_sketch(125, 0.0);
    const auto& first = c.cells[0];
    // The first bottom is level already; its ends level again say nothing.
    zm::Constraint level;
    level.kind = {ConstraintType::horizontal};
    level.refs = {start_of(first.bottom), end_of(first.bottom)};
    const std::size_t count = c.s.d.constraints.size();
    const auto refused = add(c.s.d, level, {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(std::holds_alternative<SolveError::Redundant>(refused.error().v)) << refused.error().message();
    EXPECT_EQ(c.s.d.constraints.size(), count);

    // A lock of a corner arc that a side's tangency already pins is not
    // redundant: the arc may still slide and grow.
    zm::Constraint lock;
    lock.kind = {ConstraintType::fix};
    lock.refs = {whole(c.cells[7].corner)};
    ASSERT_TRUE(add(c.s.d, lock, {}));
    // Locking it twice is.
    EXPECT_FALSE(add(c.s.d, lock, {}));
    // With its top fixed, a rectangle's vertical right side holds where its
    // bottom ends across: a lock on the bottom fixes that twice.
    lock.refs = {whole(c.cells[10].top)};
    const auto top_fixed = add(c.s.d, lock, {});
    ASSERT_TRUE(top_fixed) << top_fixed.error().message();
    lock.refs = {whole(c.cells[10].bottom)};
    const auto pinned = add(c.s.d, lock, {});
    ASSERT_FALSE(pinned);
    EXPECT_TRUE(std::holds_alternative<SolveError::Redundant>(pinned.error().v)) << pinned.error().message();

    // A new length is solved into the chain.
    zm::Constraint length;
    length.kind = kAligned;
    length.refs = {whole(c.cells[90].top)};
    length.expr = "2.5";
    const auto id = add(c.s.d, length, {.held = {c.cells[90].top}, .loose = {}});
    ASSERT_TRUE(id) << id.error().message();
    const auto top = *(*c.s.d.entity(c.cells[90].top))->kind.get<zm::Line>();
    EXPECT_NEAR(std::hypot(top.b.x - top.a.x, top.b.y - top.a.y), 2.5, 1e-8);
    EXPECT_TRUE(all_satisfied(c.s.d));
}

TEST(SparseDriver, RefusesHostileSizesAndLeavesTheDrawing) {
    // 1,900 points all drawn onto one: 3,800 rows that all share the centre.
    test::SketchDrawing s;
    const Handle centre = s.add({zm::Point{{0, 0, 0}}});
    for (int i = 0; i < 1900; ++i) {
        const Handle p = s.add({zm::Point{{double(i % 50), double(i / 50), 0}}});
        s.d.constraints.push_back(make_c(std::uint32_t(i + 1), kCoincident, {whole(centre), whole(p)}));
    }
    const zm::Drawing before = s.d;
    const auto r = solve(s.d, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "constraint system too large to solve");
    EXPECT_EQ((*s.d.entity(Handle{centre}))->kind.get<zm::Point>()->p.x, 0.0);
    const auto d = dof::dof(s.d, {});
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->dof);
    EXPECT_EQ(d->message, "Too large to analyse");
}

} // namespace
} // namespace sparse_test
