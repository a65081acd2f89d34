// The summary of one constraint that the adding commands return:
//
//   {"expr":"25","id":7,"name":"d1","refs":[{"handle":"280","sub":"start"},…],
//    "type":"HorizontalDistance","value":25.0}
//
// Handles are upper-case hexadecimal text here, parts their labels; "name",
// "expr" and "value" only for a dimensional constraint, "value" null when its
// expression cannot be evaluated to a finite number. An id not in the
// drawing gives {"id": id}. Never fails.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::constraints {

nlohmann::json constraint_json(const zendral_model::Drawing& drawing, std::uint32_t id);

} // namespace zendral_engine::cmd::constraints
