// What the drawing runners and machines of the variant commands answer with:
// the result object of an added entity, and the plain refusal a machine gives
// for an input it cannot use (the session echoes it and asks again).
//
//   return added(*handle);            // {"handle": "2A"}
//   return fail(other("Invalid end point."));
#pragma once

#include <string>

#include "zendral_engine/cmd/added.hpp"
#include "zendral_engine/error.hpp"

namespace zendral_engine::cmd::draw2 {

// The plain-message error carrying the text unchanged.
EngineError other(std::string text);

} // namespace zendral_engine::cmd::draw2
