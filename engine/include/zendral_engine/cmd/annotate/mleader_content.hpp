// What a new multileader carries at its landing and how its leaders are
// drawn: the content options of MLEADER, read from its JSON arguments or
// gathered by its typed machine, and put into the payload the command built.
//
//   auto c = json_content(s, {{"leaderType", "none"}, {"block", " door "}});
//   // c->block == "DOOR" (the stored spelling), c->attach_center == true
//   auto kind = apply(s, std::move(made), *c);
//   // no leaders, dogleg 0, the block's extents centred on the landing
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::mleader_content {

// How the leader lines are drawn; JSON words "straight", "spline", "none".
enum class LeaderType : std::uint8_t { Straight = 0, Spline = 1, None = 2 };

struct MLeaderContent {
    // The stored name of the block that becomes the content; none keeps the
    // content as the command built it (multiline text or nothing).
    std::optional<std::string> block;
    // The block's extents centred on the anchor; else its insertion point there.
    bool attach_center = true;
    LeaderType leader_type = LeaderType::Straight;

    friend bool operator==(const MLeaderContent&, const MLeaderContent&) = default;
};

// The keys "leaderType", "block" and "blockAttach" of MLEADER's arguments;
// every other key is left to the command. Errors are invalid-parameters
// errors of `mleader`.
EngineResult<MLeaderContent> json_content(const Session& session, const nlohmann::json& args);

// The name under which the current drawing stores the block a typed name
// means: trimmed, exact spelling first, then ignoring ASCII case. Anonymous
// blocks ("*...") are never found.
EngineResult<std::string> block_name(const Session& session, std::string_view typed);

// The multileader with the options put in; any other kind comes back as it
// is. Changes nothing in the drawing.
EngineResult<zendral_model::EntityKind>
apply(const Session& session, zendral_model::EntityKind kind, const MLeaderContent& content);

} // namespace zendral_engine::cmd::mleader_content
