// The JSON summary of one constraint, as the adding commands return it.
#include "cmd/constraints/summary.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_constraints/params.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::constraints {

using nlohmann::json;
using zendral_model::ConstraintType;

// Looks the constraint up by id in a linear search and builds the object in stages, so an unknown
// id still returns an object holding just that id.
json constraint_json(const zendral_model::Drawing& drawing, std::uint32_t id) {
    json out = json::object();
    out["id"] = id;
    const auto& list = drawing.constraints;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const zendral_model::Constraint& c) { return c.id == id; });
    if (it == list.end()) return out;
    out["type"] = std::string(it->kind.name());
    json refs = json::array();
    for (const auto& r : it->refs)
        refs.push_back({{"handle", r.handle.hex()}, {"sub", r.sub.label()}});
    out["refs"] = std::move(refs);
    // Relies on the enum order: kinds from distance onward carry a name and an expression, so a
    // new geometric kind must be placed before it.
    if (it->kind.type >= ConstraintType::distance) {
        out["name"] = it->name;
        out["expr"] = it->expr;
        auto environment = zendral_constraints::env(drawing);
        const auto value = zendral_constraints::constraint_value(environment, *it);
        // ok() is tested before the value is read; a failed or non-finite evaluation becomes null.
        out["value"] = value.ok() && std::isfinite(*value) ? json(*value) : json(nullptr);
    }
    return out;
}

} // namespace zendral_engine::cmd::constraints
