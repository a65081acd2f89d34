// HATCHPICK: the picks of the Hatch and Gradient dialog (internal points,
// boundary objects, the pattern origin or a hatch to inherit from), kept in
// the session's `hatch_picks`; it changes nothing in the drawing.
//
//   run_hatchpick(s, {{"points", {{5, 5}}}});   // {"points": [[5, 5]], "handles": []}
#pragma once

#include <cstddef>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/hatch/hatch_picks.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"

namespace zendral_engine::cmd::hatch::pick {

// Points, objects and hatches one run takes at most.
inline constexpr std::size_t kMaxPicks = 1000;

EngineResult<JsonValue> run_hatchpick(Session& session, const nlohmann::json& args);
EngineResult<std::unique_ptr<Interactive>> start_hatchpick(const Session& session);

} // namespace zendral_engine::cmd::hatch::pick
