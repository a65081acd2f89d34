// External references as the file commands need them: loading the references
// a freshly opened drawing names.
#pragma once

#include <cstddef>

#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::xref {

// Loads the external references that the drawing of document `index` names.
void after_open(Session& session, std::size_t index);

} // namespace zendral_engine::cmd::xref
