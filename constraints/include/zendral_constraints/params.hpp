// What the names in expressions mean for one drawing, and the table of its
// parameters.
//
// A drawing's user parameters and its named dimensional constraints share
// one namespace: `env` defines every such name, and the constraint's
// definition wins over a parameter's of the same name. `constraint_value`
// evaluates one dimensional constraint there; `parameter_table` lists every
// dimensional constraint and user parameter with its value or its error.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_constraints/errors.hpp"
#include "zendral_constraints/expr.hpp"
#include "zendral_model/constraint.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_constraints {

// The environment of a drawing: its user parameters in list order, then its
// named dimensional constraints in list order; a later name replaces an
// earlier one. Built for one operation and dropped with it.
expr::Env env(const zendral_model::Drawing& drawing);

// The value of a dimensional constraint. Fails with SolveError::Param,
// labelled with the constraint's name or "#<id>" when it has none.
zendral_base::Result<double, SolveError> constraint_value(expr::Env& environment,
                                                          const zendral_model::Constraint& constraint);

// One row of the parameter table.
struct ParamRow {
    std::string name; // empty for an unnamed dimensional constraint
    std::string expr; // as stored
    std::optional<double> value;      // present exactly when `error` is absent
    std::optional<std::string> error; // the evaluation error's message
    std::string kind;                 // "dimensional" or "user"
    std::optional<std::uint32_t> constraint; // the id of a dimensional row
    // The kind's display name for a dimensional row, the parameter's own
    // description for a user row.
    std::string description;

    friend bool operator==(const ParamRow&, const ParamRow&) = default;
};

// Dimensional constraints first, in constraint order, then user parameters,
// in parameter order; one environment serves the whole table.
std::vector<ParamRow> parameter_table(const zendral_model::Drawing& drawing);

// An object of the seven keys; absent optionals are null.
nlohmann::json to_json(const ParamRow& row);
nlohmann::json to_json(const std::vector<ParamRow>& rows);

// A number as expression text: six decimals, trailing zeros and point
// dropped, never "-0" (25, 12.5, 0.333333).
std::string format_value(double value);

} // namespace zendral_constraints
