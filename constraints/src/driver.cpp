// The solve driver: components, weights, auxiliary fits, conflict naming and
// the all-or-nothing write-back.
#include "zendral_constraints/driver.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "zendral_constraints/params.hpp"
#include "zendral_constraints/solve.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_constraints {

namespace driver_detail {
namespace {

using zendral_model::Constraint;
using zendral_model::ConstraintType;
using zendral_model::Handle;

// Steps scale with the inverse weight: against an ordinary unknown of weight 1, a held one moves
// 10000 times less readily, a loose one 100 times more and an auxiliary one 1000 times more.
constexpr double kHeldWeight = 10000.0;
constexpr double kLooseWeight = 0.01;
constexpr double kAuxWeight = 0.001;
// Bounds one walk up the parent chain in build, which answers TooLarge when it is exceeded.
constexpr std::size_t kMaxFindSteps = 100000;
// Up to this many records, conflicts solves again without each one in turn; beyond it, only
// suspects are probed, and only if they number at most the smaller limit.
constexpr std::size_t kMaxProbed = 48;
constexpr std::size_t kMaxProbedLarge = 12;
constexpr unsigned kMaxIter = 200;

// These types take their value from an expression; value_of gives the others 0 without evaluating
// anything.
bool dimensional(const Constraint& c) {
    switch (c.kind.type) {
        case ConstraintType::distance:
        case ConstraintType::angular:
        case ConstraintType::radius:
        case ConstraintType::diameter:
            return true;
        default:
            return false;
    }
}

// The largest finite magnitude; NaN entries are ignored.
double largest(const std::vector<double>& x) {
    // An empty vector gives 0, which callers raise to at least 1 before scaling a tolerance by it.
    double m = 0.0;
    for (double v : x)
        if (!std::isnan(v)) m = std::max(m, std::abs(v));
    return m;
}

// Largest absolute residual of one record; non-finite rows count as +inf.
double worst(const residual::Built& b, const model::Model& m, std::span<const double> x) {
    std::vector<double> rows;
    b.eval(m, x, rows);
    double w = 0.0;
    // Once w is infinite a later finite row cannot lower it, since the maximum keeps the infinity.
    for (double r : rows) w = std::isfinite(r) ? std::max(w, std::abs(r)) : std::numeric_limits<double>::infinity();
    return w;
}

bool contains(const std::vector<Handle>& list, Handle h) {
    return std::find(list.begin(), list.end(), h) != list.end();
}

// Gives each unknown the base weight of its object, then multiplies those that are not plain
// lengths by a squared size, so that their changes are charged on a scale comparable with a shift
// of position.
std::vector<double> weights_of(const model::Model& m, const SolveOptions& options) {
    const std::size_t n = m.initial.size();
    std::vector<double> w(n, 1.0);
    const auto& x = m.initial;
    // Multiplies instead of assigning, so the held or loose base survives: a held arc of radius 10
    // gets 10000 * 100 = 1e6 on its scaled entries. Indices past the vector are ignored.
    const auto scale = [&](std::size_t i, double s) {
        if (i < n) w[i] *= s;
    };
    const auto val = [&](std::size_t i) { return i < n ? x[i] : 0.0; };
    std::size_t slots_end = 0;
    for (const model::Slot& s : m.slots) {
        // An object listed both as held and as loose counts as held.
        const double base = contains(options.held, s.handle)    ? kHeldWeight
                            : contains(options.loose, s.handle) ? kLooseWeight
                                                                : 1.0;
        for (std::size_t i = s.at; i < std::size_t{s.at} + s.len && i < n; ++i) w[i] = base;
        slots_end = std::max<std::size_t>(slots_end, std::size_t{s.at} + s.len);
        std::visit(
            [&](const auto& k) {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, model::slot::Arc>) {
                    // Entries 3 and 4 are weighted by the square of the radius; the floor of 1e-6
                    // keeps the weight above zero when the radius is near 0.
                    const double r = val(s.at + 2);
                    scale(s.at + 3, std::max(r * r, 1e-6));
                    scale(s.at + 4, std::max(r * r, 1e-6));
                } else if constexpr (std::is_same_v<K, model::slot::Ellipse>) {
                    const double mx = val(s.at + 2), my = val(s.at + 3);
                    // The squared length of the axis, with a floor on each part: (3, 4) gives 25.
                    const double f = std::max(mx * mx, 1e-6) + std::max(my * my, 1e-6);
                    scale(s.at + 4, f);
                    // Entries 5 and 6 are scaled only for an arc; otherwise those positions could
                    // fall into the next object's slot.
                    if (k.arc) {
                        scale(s.at + 5, f);
                        scale(s.at + 6, f);
                    }
                } else if constexpr (std::is_same_v<K, model::slot::Rigid>) {
                    // The farthest point decides, with a minimum of 1: a point at (3, 4) makes the
                    // factor 25. A body without an entry in the map keeps 1.
                    double f = 1.0;
                    if (const auto it = m.rigid.find(s.handle); it != m.rigid.end())
                        for (const auto& p : it->second) f = std::max(f, p.x * p.x + p.y * p.y);
                    scale(s.at + 2, f);
                }
            },
            s.kind);
    }
    // Auxiliary unknowns (where curves touch) settle first.
    for (std::size_t i = m.slots.empty() ? 0 : slots_end; i < n; ++i) w[i] = kAuxWeight;
    return w;
}

// A handle is repeated for each reference to it; nothing is removed here.
std::vector<Handle> handles_of(const std::vector<const Constraint*>& cs) {
    std::vector<Handle> hs;
    for (const Constraint* c : cs)
        for (const auto& r : c->refs) hs.push_back(r.handle);
    return hs;
}

// The value a constraint is prepared with: its evaluated expression, or 0.
zendral_base::Result<double, SolveError> value_of(expr::Env& env, const Constraint& c) {
    if (!dimensional(c)) return 0.0;
    return constraint_value(env, c);
}

} // namespace
} // namespace driver_detail

using driver_detail::worst;

// Prepares one constraint for evaluation at the given value. If it needs auxiliary unknowns, they
// are appended to model.initial and settled there, so the model grows with each such call, and
// anything sized by that vector must be computed after the last one.
zendral_base::Result<residual::Built> interpret(const zendral_model::Constraint& constraint,
                                                model::Model& model, double value) {
    // Preparing only reads the vector: no copy of it per constraint, which
    // for a large component would cost more than the solve.
    auto built = residual::Built::prepare(constraint, model, model.initial, value);
    if (!built || built->aux.empty()) return built;
    residual::Built b = std::move(built).value();
    const std::size_t n = model.initial.size();
    const std::size_t a = b.aux.size();
    // Checked before the insertion, so a refusal leaves the vector at its old length.
    if (n + a > MAX_COMPONENT_UNKNOWNS) return zendral_base::fail("constraint system too large");
    model.initial.insert(model.initial.end(), b.aux.begin(), b.aux.end());
    // The record finds its own unknowns through this offset: with 10 unknowns present and 2 new
    // ones, aux_at is 10 and the free list is {10, 11}.
    b.aux_at = static_cast<std::uint32_t>(n);
    std::vector<std::size_t> free(a);
    for (std::size_t i = 0; i < a; ++i) free[i] = n + i;
    // Only the new unknowns move: the geometry stays, the contact settles.
    const lm::Residual f = [&](const std::vector<double>& v, std::vector<double>& out) {
        b.eval(model, v, out);
    };
    const std::vector<double> w(model.initial.size(), 1.0);
    // Convergence is not asked for, because the fit only supplies a starting point; a poor one
    // shows up in the residual evaluated later.
    auto fitted = lm::solve(f, model.initial, free, 1e-14, w, 60);
    model.initial = std::move(fitted.x);
    return b;
}

// Lists the positions in model.initial that may move, in ascending order: with 4 unknowns and
// position 1 locked, {0, 2, 3}. Skipping a lock record releases what it alone locked, so probing
// without it tests the system truly without that constraint.
std::vector<std::size_t> Comp::free(std::optional<std::size_t> skip) const {
    std::vector<bool> movable(model.initial.size(), true);
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (skip && *skip == i) continue;
        if (!std::holds_alternative<residual::form::Locked>(built[i].form)) continue;
        for (const auto& r : built[i].refs)
            if (const auto idx = model.lock_indices(r))
                for (std::size_t k : *idx)
                    if (k < movable.size()) movable[k] = false;
    }
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < movable.size(); ++i)
        if (movable[i]) out.push_back(i);
    return out;
}

// Describes the records as row blocks with the unknowns each may read, which lets a solver work
// block by block. The evaluator holds a pointer to this component, so the result must not outlive
// it.
lm::Blocks Comp::blocks(std::optional<std::size_t> skip) const {
    lm::Blocks out;
    std::vector<std::size_t> records;
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (skip && *skip == i) continue;
        const residual::Built& b = built[i];
        records.push_back(i);
        out.rows.push_back(b.rows);
        // Takes every unknown of each referenced object, whether or not the record uses it, and
        // repeats positions when two references share an object.
        std::vector<std::size_t> reads;
        for (const auto& r : b.refs)
            if (const model::Slot* s = model.slot_of(r.handle))
                for (std::size_t k = 0; k < s->len; ++k) reads.push_back(std::size_t{s->at} + k);
        for (std::size_t k = 0; k < b.aux.size(); ++k) reads.push_back(std::size_t{b.aux_at} + k);
        out.reads.push_back(std::move(reads));
    }
    // Block numbers close the gap left by a skipped record: skipping 1 of 3 makes blocks 0 and 1
    // stand for records 0 and 2.
    out.eval = [this, records = std::move(records)](std::size_t block, std::span<const double> x,
                                                    std::vector<double>& rows) {
        built[records[block]].eval(model, x, rows);
    };
    return out;
}

// Solves the component, optionally without one record. It starts from model.initial and changes
// nothing in the component, so repeated probes do not influence each other. Failing to converge is
// not an error here: the best vector comes back with converged false, and only size produces an
// error.
zendral_base::Result<Comp::Run, SolveError> Comp::run(std::optional<std::size_t> skip) const {
    const auto fr = free(skip);
    std::size_t rows = 0;
    for (std::size_t i = 0; i < built.size(); ++i)
        if (!skip || *skip != i) rows += built[i].rows;
    // Computed in floating point: the product of large counts must not wrap.
    const bool dense_fits =
        rows <= lm::MAX_ROWS &&
        static_cast<double>(fr.size()) * static_cast<double>(rows) * static_cast<double>(rows) <= 4e8;
    Linear use = linear;
    // Small systems go dense and the rest sparse. The cost bound is unknowns times rows squared:
    // 1000 unknowns with 500 rows cost 2.5e8 and pass, 2000 unknowns cost 5e8 and do not.
    if (use == Linear::Automatic) use = dense_fits && rows <= DENSE_ROWS ? Linear::Dense : Linear::Sparse;
    if (use == Linear::Dense) {
        // An explicit request for the dense solver is refused past its bounds instead of being
        // switched to the sparse one.
        if (!dense_fits) return zendral_base::fail(SolveError{SolveError::TooLarge{}});
        auto r = lm::solve_dense(blocks(skip), model.initial, fr, tol, weights, driver_detail::kMaxIter);
        return Run{std::move(r.x), r.converged};
    }
    // Past the sparse bounds the factor alone would exhaust time or memory.
    auto s = lm::solve_sparse(blocks(skip), model.initial, fr, tol, weights, driver_detail::kMaxIter);
    if (s.too_large) return zendral_base::fail(SolveError{SolveError::TooLarge{}});
    return Run{std::move(s.result.x), s.result.converged};
}

// Names the constraints to blame for a failed solve, where x is the vector that solve ended with.
// A constraint is named first if the rest converges without it; if no probe succeeds, those that x
// leaves clearly unsatisfied are named.
std::vector<std::uint32_t> Comp::conflicts(const std::vector<double>& x) const {
    std::vector<std::uint32_t> ids;
    if (!built.empty() && built.size() <= driver_detail::kMaxProbed) {
        for (std::size_t i = 0; i < built.size(); ++i) {
            const auto r = run(i);
            if (r && r->converged) ids.push_back(built[i].id);
        }
        // The list is empty when no single removal helps, for instance with two independent
        // contradictions in one component; the residuals then decide.
        if (!ids.empty()) return ids;
    }
    // The margin of 10 times the tolerance passes over rows that only just miss it. Records
    // without rows have nothing to violate.
    std::vector<std::size_t> suspects;
    for (std::size_t i = 0; i < built.size(); ++i)
        if (built[i].rows > 0 && worst(built[i], model, x) > 10 * tol) suspects.push_back(i);
    // In a large component the unsatisfied rows are few: probing just those
    // names the constraints whose removal lets the rest hold, rather than
    // every row the least-squares compromise left off. Each probe is a whole
    // solve of the component, hence the smaller count.
    if (built.size() > driver_detail::kMaxProbed && suspects.size() <= driver_detail::kMaxProbedLarge) {
        for (std::size_t i : suspects) {
            const auto r = run(i);
            if (r && r->converged) ids.push_back(built[i].id);
        }
        if (!ids.empty()) return ids;
    }
    // Last resort: every suspect is named, which may still be an empty list.
    for (std::size_t i : suspects) ids.push_back(built[i].id);
    return ids;
}

// Splits the constraints into components that share no object, so each can be solved alone with
// its own model, weights and tolerance. An expression that cannot be evaluated fails the whole
// build, while a constraint that cannot be interpreted is only set aside with its message.
zendral_base::Result<Components, SolveError> build(
    const zendral_model::Drawing& drawing,
    const std::vector<const zendral_model::Constraint*>& constraints, const SolveOptions& options) {
    using zendral_model::Handle;
    auto environment = env(drawing);
    const std::size_t n = constraints.size();
    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i) parent[i] = i;
    bool gave_up = false;
    // Returns the root that stands for the group of i. When the step limit is hit it returns a
    // node that may not be a root, so gave_up must be checked before the result is relied on.
    const auto find = [&](std::size_t i) {
        for (std::size_t steps = 0; parent[i] != i; ++steps) {
            if (steps >= driver_detail::kMaxFindSteps) {
                gave_up = true;
                break;
            }
            parent[i] = parent[parent[i]]; // path splitting
            i = parent[i];
        }
        return i;
    };
    // Remembers the first constraint naming each object, and later ones are joined to it. With 0
    // on A and B, 1 on C, and 2 on B and C, constraint 2 joins 0 through B and then 1 through C,
    // giving one component.
    std::unordered_map<Handle, std::size_t> first;
    for (std::size_t i = 0; i < n; ++i)
        for (const auto& r : constraints[i]->refs) {
            const auto [it, fresh] = first.try_emplace(r.handle, i);
            if (fresh) continue;
            const std::size_t a = find(i), b = find(it->second);
            if (a != b) parent[a] = b;
        }
    if (gave_up) return zendral_base::fail(SolveError{SolveError::TooLarge{}});

    // The ordered map makes the order of components depend only on the input list, and inside a
    // group the constraints keep their list order.
    std::map<std::size_t, std::vector<const zendral_model::Constraint*>> groups;
    for (std::size_t i = 0; i < n; ++i) groups[find(i)].push_back(constraints[i]);

    // Positions in the given list, so that skipped constraints are reported
    // in list order rather than component order.
    std::unordered_map<const zendral_model::Constraint*, std::size_t> position;
    for (std::size_t i = 0; i < n; ++i) position.try_emplace(constraints[i], i);
    std::vector<std::pair<std::size_t, std::pair<std::uint32_t, std::string>>> skipped;

    Components out;
    for (const auto& [root, group] : groups) {
        Comp comp;
        comp.model = model::Model::build(drawing, driver_detail::handles_of(group));
        for (const auto* c : group) {
            const auto value = driver_detail::value_of(environment, *c);
            if (!value) return zendral_base::fail(value.error());
            // Interpreting may append unknowns to comp.model, which is why weights and tolerance
            // wait until the loop has ended.
            auto b = interpret(*c, comp.model, *value);
            if (b)
                comp.built.push_back(std::move(b).value());
            else
                skipped.push_back({position[c], {c->id, b.error()}});
        }
        // A group whose constraints were all set aside yields no component, so its objects are
        // left as they are.
        if (comp.built.empty()) continue;
        comp.weights = driver_detail::weights_of(comp.model, options);
        // The tolerance follows the size of the numbers: a largest magnitude of 5000 gives 5e-6,
        // and below 1 it stays at 1e-9.
        comp.tol = 1e-9 * std::max(1.0, driver_detail::largest(comp.model.initial));
        out.comps.push_back(std::move(comp));
    }
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& s : skipped) out.skipped.push_back(std::move(s.second));
    return out;
}

namespace {
// Takes at most the first MAX_CONSTRAINTS. The pointers lead into the drawing's own vector and
// last only while that vector is not resized.
std::vector<const zendral_model::Constraint*> considered(const zendral_model::Drawing& drawing) {
    std::vector<const zendral_model::Constraint*> cs;
    for (std::size_t i = 0; i < drawing.constraints.size() && i < MAX_CONSTRAINTS; ++i)
        cs.push_back(&drawing.constraints[i]);
    return cs;
}
} // namespace

namespace {
// Which solutions a solve takes: any that meets the constraints, or only one
// that also leaves every object that had a size with one.
enum class Sizes { Any, Kept };

// The held objects give way a little under their weight, so an edit that the
// other objects could follow only by shrinking one of them to nothing leaves
// it merely tiny (a circle of 5 comes out at 0.00025). Solved once more with
// the held objects as good as immovable, such an object shrinks to nothing,
// while one that the edit only makes small keeps that size.
std::optional<zendral_model::Handle> lost_when_held_still(Comp& c, const SolveOptions& options) {
    constexpr double kStill = 1e8; // on top of the held weight
    // The run below reads c.weights, so the stiffened values are put there for its duration and
    // the originals restored before any result is looked at.
    const std::vector<double> weights = c.weights;
    bool holds = false;
    for (const model::Slot& s : c.model.slots) {
        if (!driver_detail::contains(options.held, s.handle)) continue;
        holds = true;
        for (std::size_t i = s.at; i < std::size_t{s.at} + s.len && i < c.weights.size(); ++i)
            c.weights[i] *= kStill;
    }
    // With nothing held, the second solve would merely repeat the first.
    if (!holds) return std::nullopt;
    const auto r = c.run();
    c.weights = weights;
    // A stiffened solve that fails proves no loss, so the solution already found stands.
    if (!r || !r->converged) return std::nullopt;
    return model::collapsed_object(c.model, r->x);
}

// Works in two passes: each component is solved and checked first, and only then is any written
// back. An error in the last component therefore leaves the drawing as untouched as one in the
// first.
zendral_base::Result<SolveReport, SolveError> solve_with(zendral_model::Drawing& drawing,
                                                         const SolveOptions& options, Sizes sizes) {
    auto built = build(drawing, considered(drawing), options);
    if (!built) return zendral_base::fail(built.error());
    std::vector<std::vector<double>> solutions;
    for (Comp& c : built->comps) {
        auto r = c.run();
        if (!r) return zendral_base::fail(r.error());
        if (!r->converged) return zendral_base::fail(SolveError{SolveError::Conflict{c.conflicts(r->x)}});
        if (sizes == Sizes::Kept) {
            // The solution at hand is checked first; the extra solve is spent only when it shows
            // no loss.
            std::optional<zendral_model::Handle> lost = model::collapsed_object(c.model, r->x);
            if (!lost) lost = lost_when_held_still(c, options);
            if (lost) {
                // Refused as over-constraining, as adding such a constraint
                // is; the constraints on the object that would vanish are named.
                std::vector<std::uint32_t> ids;
                for (const auto& b : c.built)
                    if (std::any_of(b.refs.begin(), b.refs.end(),
                                    [&](const auto& ref) { return ref.handle == *lost; }))
                        ids.push_back(b.id);
                return zendral_base::fail(SolveError{SolveError::Redundant{std::move(ids)}});
            }
        }
        solutions.push_back(std::move(r->x));
    }
    SolveReport report;
    // Index i pairs a component with its solution, because the loop above either stored one for
    // each component or returned.
    for (std::size_t i = 0; i < built->comps.size(); ++i) {
        const auto written = built->comps[i].model.write_back(drawing, solutions[i]);
        report.changed.insert(report.changed.end(), written.begin(), written.end());
    }
    report.skipped = std::move(built->skipped);
    return report;
}
} // namespace

zendral_base::Result<SolveReport, SolveError> solve(zendral_model::Drawing& drawing,
                                                    const SolveOptions& options) {
    // A solution that shrinks an object to nothing is accepted here as long as the constraints
    // hold.
    return solve_with(drawing, options, Sizes::Any);
}

zendral_base::Result<SolveReport, SolveError> solve_keeping_sizes(zendral_model::Drawing& drawing,
                                                                  const SolveOptions& options) {
    return solve_with(drawing, options, Sizes::Kept);
}

// Gives one entry per considered constraint, in drawing order, holding its worst row on the
// current geometry, or nothing when its value or the constraint itself cannot be used.
std::vector<std::pair<std::uint32_t, std::optional<double>>> residuals(
    const zendral_model::Drawing& drawing) {
    auto environment = env(drawing);
    std::vector<const zendral_model::Constraint*> all;
    for (const auto& c : drawing.constraints) all.push_back(&c);
    // One model serves all constraints, unlike in build. Each interpret call may lengthen its
    // vector, so the record is evaluated at once against the vector as it then stands.
    auto m = model::Model::build(drawing, driver_detail::handles_of(all));
    std::vector<std::pair<std::uint32_t, std::optional<double>>> out;
    for (const auto* c : considered(drawing)) {
        std::optional<double> r;
        if (const auto value = driver_detail::value_of(environment, *c))
            if (const auto b = interpret(*c, m, *value)) r = worst(*b, m, m.initial);
        out.emplace_back(c->id, r);
    }
    return out;
}

// Constraints without a residual are passed over, so an unusable one does not make the drawing
// count as unsatisfied.
bool all_satisfied(const zendral_model::Drawing& drawing) {
    std::vector<const zendral_model::Constraint*> all;
    for (const auto& c : drawing.constraints) all.push_back(&c);
    const auto m = model::Model::build(drawing, driver_detail::handles_of(all));
    // Ten times looser than the tolerance for a solve over the same magnitudes, so that rounding
    // does not turn a solved drawing into an unsatisfied one: a largest magnitude of 200 allows
    // 2e-6 where the solver aims at 2e-7.
    const double tol =
        m.initial.empty() ? 1e-8 : std::max(1.0, driver_detail::largest(m.initial)) * 1e-9 * 10;
    for (const auto& [id, r] : residuals(drawing))
        if (r && !(*r <= tol)) return false;
    return true;
}

// Builds the same components as a solve, with default options, and hands them to report without
// solving, so the freedom is that of the geometry as it stands.
zendral_base::Result<dof::DofReport, SolveError> dof::dof(
    const zendral_model::Drawing& drawing, const std::vector<zendral_model::Handle>& request) {
    auto built = build(drawing, considered(drawing), {});
    if (!built) return zendral_base::fail(built.error());
    std::vector<Component> components;
    for (Comp& comp : built->comps) {
        Component c;
        // All that is copied out of comp must be taken before it is moved into the shared pointer
        // below.
        c.x = comp.model.initial;
        c.free = comp.free();
        c.records = comp.built.size();
        for (const auto& b : comp.built) c.rows += b.rows;
        c.objects = object_spans(drawing, comp.model);
        // The residual owns its records: the components outlive this loop.
        const auto k = std::make_shared<const Comp>(std::move(comp));
        c.residual = [k](const std::vector<double>& x, std::vector<double>& out) {
            for (const auto& b : k->built) b.eval(k->model, x, out);
        };
        // Called on the shared copy, because the evaluator keeps a bare pointer to the object it
        // came from. The wrapper below also captures k, which keeps that object alive as long as
        // the blocks are.
        c.blocks = k->blocks();
        c.blocks.eval = [k, eval = std::move(c.blocks.eval)](std::size_t block, std::span<const double> x,
                                                             std::vector<double>& out) {
            eval(block, x, out);
        };
        components.push_back(std::move(c));
    }
    return report(components, request,
                  [&](zendral_model::Handle h) { return lone_object(drawing, h); });
}

namespace {
// An input of blanks only ends with a equal to b and gives an empty string. The unsigned char
// matters because isspace is undefined for negative values other than EOF.
std::string trimmed(const std::string& t) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t a = 0, b = t.size();
    while (a < b && blank(static_cast<unsigned char>(t[a]))) ++a;
    while (b > a && blank(static_cast<unsigned char>(t[b - 1]))) --b;
    return t.substr(a, b - a);
}
} // namespace

// Tries the new expression on a copy of the drawing and assigns the copy back only after every
// check and the solve have passed, so any error leaves the caller's drawing as it was.
zendral_base::Result<SolveReport, SolveError> set_parameter(zendral_model::Drawing& drawing,
                                                            const std::string& name,
                                                            const std::string& expression,
                                                            const SolveOptions& options) {
    using zendral_base::fail;
    if (!expr::valid_name(name))
        return fail(SolveError{SolveError::Other{"invalid parameter name `" + name + "`"}});
    // A syntax error is caught before the drawing is copied and is reported under the parameter's
    // name.
    if (const auto parsed = expr::parse(expression); !parsed)
        return fail(SolveError{SolveError::Param{name, parsed.error().message()}});

    zendral_model::Drawing copy = drawing;
    const std::string stored = trimmed(expression);
    auto& cs = copy.constraints;
    auto& ps = copy.parametric.parameters;
    // A constraint of that name takes the expression first, then an existing parameter; if neither
    // exists, a new parameter is added.
    if (auto c = std::find_if(cs.begin(), cs.end(), [&](const auto& k) { return k.name == name; });
        c != cs.end())
        c->expr = stored;
    else if (auto p = std::find_if(ps.begin(), ps.end(), [&](const auto& k) { return k.name == name; });
             p != ps.end())
        p->expr = stored;
    else
        ps.push_back({name, stored, ""});

    // The whole table is checked, not just the changed row, since other expressions may refer to
    // this name. An error in any row refuses the change.
    for (const ParamRow& row : parameter_table(copy))
        if (row.error)
            return fail(SolveError{SolveError::Other{"parameter `" + row.name + "`: " + *row.error}});

    // A new value that the geometry could meet only by losing an object is
    // refused as a new constraint like that would be.
    auto report = solve_with(copy, options, Sizes::Kept);
    if (!report) return report;
    if (!report->skipped.empty()) {
        // A new value may not make a constraint unusable that was usable before.
        std::vector<std::uint32_t> before;
        // Building the unchanged drawing with the same options shows which constraints were
        // already set aside; only newly skipped ones refuse the change. If that build fails, the
        // list stays empty and any skipped constraint does.
        if (const auto old = build(drawing, considered(drawing), options))
            for (const auto& s : old->skipped) before.push_back(s.first);
        for (const auto& [id, message] : report->skipped)
            if (std::find(before.begin(), before.end(), id) == before.end())
                return fail(SolveError{SolveError::Invalid{id, message}});
    }
    drawing = std::move(copy);
    return report;
}

// Uses a temporary constraint that never enters the drawing, and works on a model of just the
// referenced objects.
zendral_base::Result<double> measure(const zendral_model::Drawing& drawing,
                                     const zendral_model::ConstraintKind& kind,
                                     const std::vector<zendral_model::GeomRef>& refs) {
    zendral_model::Constraint c;
    c.kind = kind;
    c.refs = refs;
    std::vector<zendral_model::Handle> handles;
    for (const auto& r : refs) handles.push_back(r.handle);
    auto m = model::Model::build(drawing, handles);
    // Preparing a record takes a value although none is known yet, so 1.0 is passed.
    const auto b = interpret(c, m, 1.0);
    if (!b) return zendral_base::fail(b.error());
    // The vector is read after interpret, so it includes any auxiliary unknowns settled there.
    return b->measure(m, m.initial);
}

} // namespace zendral_constraints
