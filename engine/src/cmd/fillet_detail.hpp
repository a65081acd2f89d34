// What the FILLET and CHAMFER runners and their machine share.
#pragma once

#include <cstdint>
#include <optional>

#include "zendral_model/handle.hpp"
#include "zendral_engine/cmd/fillet.hpp"
#include "zendral_engine/error.hpp"
#include "zendral_engine/session.hpp"

namespace zendral_engine::cmd::modify::detail {

// Every corner of one polyline at once (the Polyline option): not part of the
// system yet, so it says so after the checks every call makes (an open
// drawing, an existing object) and changes nothing.
inline EngineResult<std::int64_t> polyline_corners(Session& session, zendral_model::Handle handle) {
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    if (!(*state)->drawing->entity(handle))
        return zendral_base::fail(EngineError::message("no such object"));
    return zendral_base::fail(EngineError::message(
        "Filleting or chamfering every corner of a polyline is not available yet."));
}

} // namespace zendral_engine::cmd::modify::detail
