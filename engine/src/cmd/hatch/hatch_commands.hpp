// HATCH and GRADIENT fill areas found around picked points or made from
// selected closed objects; BOUNDARY outlines picked areas with closed
// polylines; REGION turns closed objects into regions in place.
//
//   run_hatch(s, {{"points", {{5, 5}}}});       // {"handle": "2F", "handles": ["2F"]}
//   run_gradient(s, {{"handles", {"1A"}}, {"name", "cylinder"}});
//   run_boundary(s, {{"points", {{5, 5}}}});    // {"handles": [...], "message": ...}
//
//   hatch   Current pattern: ANSI31  Scale: 1.0000  Angle: 0
//   Pick internal point or [Select objects/Undo/seTtings/Pattern/sCale/...]: 5,5
//   Analyzing the selected data... 2 loop(s)
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::hatch {

EngineResult<JsonValue> run_hatch(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_gradient(Session& session, const nlohmann::json& args);
// What both end in, once HATCH has loaded pattern files and checked the name.
EngineResult<JsonValue> make(Session& session, const nlohmann::json& args, bool gradient);

// Adds one hatch per group (separate on: repeated groups once) or one hatch
// for all loops, each at the front of its space's draw order.
EngineResult<std::vector<zendral_model::Handle>>
add_hatches(Session& session, const HatchSettings& settings,
            std::vector<std::vector<zendral_model::HatchLoop>> groups);

// The typed HATCH and GRADIENT.
EngineResult<std::unique_ptr<Interactive>> start_hatch(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_gradient(const Session& session);

// BOUNDARY: {points} → {handles, message}. At most 256 points and 1024
// polylines per call.
EngineResult<JsonValue> run_boundary(Session& session, const nlohmann::json& args);
EngineResult<std::unique_ptr<Interactive>> start_boundary(const Session& session);

// REGION: {handles?} (else the selection) → {message}.
EngineResult<JsonValue> run_region(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::hatch
