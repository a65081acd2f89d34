// Keeping a drawing's constraint list sound: names for new dimensional
// constraints, and the search for the existing constraints that a refused
// one duplicates.
//
//   std::string n = next_name(drawing, {ConstraintType::distance});   // "d1", "d2", ...
//   auto culprits = redundant_with(built, order, j, cols, new_id);    // ids for ids_text
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_constraints/residuals.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_constraints {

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
