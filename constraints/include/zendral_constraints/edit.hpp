// Keeping a drawing's constraint list sound. A constraint enters only
// through `add`, which checks that it can be kept, solves its component and
// moves that component's geometry, all or nothing; `purge_invalid` drops the
// constraints that lost their objects.
//
//   auto id = add(drawing, c, {.held = {first}});   // the new id, or why not
//   auto gone = purge_invalid(drawing);             // after objects were erased
//
// Everything runs on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/errors.hpp"
#include "zendral_constraints/residuals.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_model {
enum class KindId : std::uint8_t;
}

namespace zendral_model {
struct Drawing;
}

namespace zendral_constraints {

// Adds the constraint (taken by value; its id is replaced) when it can be
// kept, and returns its new id. A dimensional constraint with an empty name
// is named by `next_name`, one with a blank expression holds its measured
// value; a geometric one loses name and expression. Only the new
// constraint's component is solved and written back; on any failure the
// drawing is left exactly as it was.
zendral_base::Result<std::uint32_t, SolveError> add(zendral_model::Drawing& drawing,
                                                    zendral_model::Constraint constraint,
                                                    const SolveOptions& options = {});

// Whether objects of the kind can be constrained: lines, points, circles,
// arcs, ellipses, lightweight polylines, splines and block references.
bool constrainable(zendral_model::KindId kind);

// Whether the constraint fits the drawing: its objects are in model space or
// a layout and of a kind that can be constrained, and its references fit its
// kind. Expressions are not evaluated. The message says what is wrong.
zendral_base::Result<void> validate(const zendral_model::Drawing& drawing,
                                    const zendral_model::Constraint& constraint);

// Removes every constraint that `validate` refuses, each judged on the
// drawing as it stood before any removal; the others keep order and ids.
// Returns the removed ids in their former order.
std::vector<std::uint32_t> purge_invalid(zendral_model::Drawing& drawing);

// The name prefix of a dimensional kind: "d" for every distance, "ang",
// "rad", "dia"; empty for a geometric kind.
std::string_view name_prefix(const zendral_model::ConstraintKind& kind);

// The first of prefix1 … prefix100000 that no constraint and no user
// parameter of the drawing bears (exact comparison). The search starts at 1
// every time, so a number freed by a deleted constraint comes back. When
// all are taken the answer is prefix + "_x", free or not. Empty for a
// geometric kind.
std::string next_name(const zendral_model::Drawing& drawing,
                      const zendral_model::ConstraintKind& kind);

// The ids of the records that a new, redundant record collides with.
// `component` is the whole component's records; `order` holds its other
// records followed by the new one last, and `j` is the Jacobian of the rows
// of `order`, evaluated in that order, over `cols` columns (row-major).
//
// For fewer than 50 records in `order`, each other record with rows whose
// removal would let the new one add its full row count to the rank is named,
// in `order`'s order. Otherwise, or when no single record is to blame, the
// answer is the ids of the component's other records that refer to any
// object the new record refers to, in the component's order.
std::vector<std::uint32_t> redundant_with(const std::vector<residual::Built>& component,
                                          const std::vector<residual::Built>& order,
                                          const std::vector<double>& j, std::size_t cols,
                                          std::uint32_t new_id);

} // namespace zendral_constraints
