// The machines the ARRAY command hands its objects over to, made with the
// objects already selected and at their first step after the selection.
#pragma once

#include <memory>
#include <vector>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::array {

// A polar array machine at its centre step (its `ready` run).
EngineResult<std::unique_ptr<Interactive>> hand_to_polar(Session& session,
                                                         std::vector<zendral_model::Handle> objects);
// A path array machine asking for the path.
EngineResult<std::unique_ptr<Interactive>> hand_to_path(Session& session,
                                                        std::vector<zendral_model::Handle> objects);

} // namespace zendral_engine::cmd::array
