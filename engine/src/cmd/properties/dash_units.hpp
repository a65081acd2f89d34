// The typed -UNITS: the drawing's unit settings asked one after another on
// the command line, each with its current value as default, and set together
// when the last is answered.
//
//   -units → length type, length precision, angle type, angle precision,
//            direction of angle 0, clockwise?, insertion units
//
// Enter keeps a value; Escape at any prompt leaves the drawing as it was.
#pragma once

#include <memory>

#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"

namespace zendral_engine::cmd::props {

EngineResult<std::unique_ptr<Interactive>> start_dash_units(const Session& session);

} // namespace zendral_engine::cmd::props
