// Whether editing commands that cut or lengthen the objects they work on
// (FILLET, CHAMFER) leave those objects trimmed, read from TRIMMODE.
#pragma once

#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::modify {

// True unless the current drawing's TRIMMODE reads as the integer 0; true
// without a drawing, without the variable and for a value that is no integer.
bool trim_mode(const Session& session);

} // namespace zendral_engine::cmd::modify
