// Turning a drawing's constraints into moved geometry: the constraints are
// split into components that share no object, each component gets its own
// model, prepared records and weights, is solved on its own, and the
// solution is written back only when every component converged.
//
//   auto report = solve(drawing, {.held = {edited}});
//   if (!report) show(report.error().message());
//
// Nothing outlives a call; everything runs on the caller's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_constraints/dof.hpp"
#include "zendral_constraints/errors.hpp"
#include "zendral_constraints/model.hpp"
#include "zendral_constraints/residuals.hpp"
#include "zendral_constraints/sparse.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_constraints {

// Only this many constraints from the front of a drawing's list are looked at.
inline constexpr std::size_t MAX_CONSTRAINTS = 5000;
// The most unknowns of a component, auxiliary ones included.
inline constexpr std::size_t MAX_COMPONENT_UNKNOWNS = 5000;
// Components of at most this many residual rows are solved with the dense
// algebra; larger ones with the sparse one, which is faster from about two
// dozen rows on (bench/constraint_solve_bench.cpp, BM_SmallChainDenseOrSparse).
inline constexpr std::size_t DENSE_ROWS = 24;

struct SolveOptions {
    std::vector<zendral_model::Handle> held;  // stay put: weight 10000
    std::vector<zendral_model::Handle> loose; // give way first: weight 0.01
};

struct SolveReport {
    std::vector<zendral_model::Handle> changed; // written back, component by component
    // Constraints left out because they could not be prepared, in list order.
    std::vector<std::pair<std::uint32_t, std::string>> skipped;
};

// One independent component.
struct Comp {
    model::Model model; // object unknowns, then the constraints' auxiliary ones
    std::vector<residual::Built> built;
    std::vector<double> weights; // one per unknown of model.initial
    double tol = 1e-9;
    // How run() computes its steps. Automatic: the dense row-space algebra
    // for small components, the sparse one (lm::solve_sparse) for large ones
    // and for every component past the dense size limits.
    enum class Linear { Automatic, Dense, Sparse };
    Linear linear = Linear::Automatic;

    struct Run {
        std::vector<double> x;
        bool converged = false;
    };
    // Solves with every record except the one at `skip`; TooLarge past the
    // size limits.
    zendral_base::Result<Run, SolveError> run(std::optional<std::size_t> skip = std::nullopt) const;
    // The ascending unknown positions that may move.
    std::vector<std::size_t> free(std::optional<std::size_t> skip = std::nullopt) const;
    // The ids of the constraints to blame when run() did not converge at x.
    std::vector<std::uint32_t> conflicts(const std::vector<double>& x) const;
    // The records except the one at `skip` as blocks of the sparse solver,
    // each reading the unknowns of the objects it names and its own
    // auxiliary ones. The blocks evaluate this component's records: they are
    // valid while it lives and is not moved.
    lm::Blocks blocks(std::optional<std::size_t> skip = std::nullopt) const;
};

struct Components {
    std::vector<Comp> comps;
    std::vector<std::pair<std::uint32_t, std::string>> skipped;
};

zendral_base::Result<Components, SolveError> build(const zendral_model::Drawing& drawing,
                                              const std::vector<const zendral_model::Constraint*>& constraints,
                                              const SolveOptions& options);

// Prepares one constraint on the model, appending and fitting its auxiliary
// unknowns; a message when it cannot be prepared.
zendral_base::Result<residual::Built> interpret(const zendral_model::Constraint& constraint,
                                                model::Model& model, double value);

// Changes the drawing only on success.
zendral_base::Result<SolveReport, SolveError> solve(zendral_model::Drawing& drawing,
                                                    const SolveOptions& options);

// As solve, but a solution that would shrink a constrained line, circle, arc,
// ellipse, polyline or spline that has a size to nothing is refused with
// Redundant, naming the constraints on that object; nothing is written then.
zendral_base::Result<SolveReport, SolveError> solve_keeping_sizes(zendral_model::Drawing& drawing,
                                                                  const SolveOptions& options);

// The largest absolute residual of each constraint considered, in list order;
// nothing for one that cannot be prepared or evaluated.
std::vector<std::pair<std::uint32_t, std::optional<double>>> residuals(
    const zendral_model::Drawing& drawing);

bool all_satisfied(const zendral_model::Drawing& drawing);

// Gives the named dimensional constraint, or else the named user parameter,
// the expression (creating a user parameter when neither exists) and
// re-solves. Refused while any expression of the drawing fails to evaluate,
// and when the new value makes a constraint unusable that was usable before;
// the drawing changes only on success, expression and geometry together.
zendral_base::Result<SolveReport, SolveError> set_parameter(zendral_model::Drawing& drawing,
                                                            const std::string& name,
                                                            const std::string& expression,
                                                            const SolveOptions& options);

// The value a dimensional constraint of this kind would have on the current
// geometry (drawing units, degrees for angles), or the preparing message.
zendral_base::Result<double> measure(const zendral_model::Drawing& drawing,
                                     const zendral_model::ConstraintKind& kind,
                                     const std::vector<zendral_model::GeomRef>& refs);

namespace dof {
// How far the constraints pin the geometry down, for the requested objects
// (every constrained object when empty); reads the drawing only. Fails only
// when a dimension's expression cannot be evaluated.
zendral_base::Result<DofReport, SolveError> dof(const zendral_model::Drawing& drawing,
                                                const std::vector<zendral_model::Handle>& request);
} // namespace dof

} // namespace zendral_constraints
