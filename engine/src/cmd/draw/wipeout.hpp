// WIPEOUT: a polygon that masks what lies beneath it, given by its corners or
// by a closed polyline of straight pieces (which may then be erased); the same
// command sets how the frames of all wipeouts show (WIPEOUTFRAME).
//
//   run_wipeout(s, {{"points", {{0, 0}, {1, 0}, {1, 1}}}});   // {"handle": "2A"}
//   run_wipeout(s, {{"handle", "2A"}, {"erase", true}});
//   run_wipeout(s, {{"frames", "off"}});                       // {"WIPEOUTFRAME": 0}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::draw2 {

// {points} | {handle, erase?} | {frames} → {"handle"} or {"WIPEOUTFRAME"}.
EngineResult<JsonValue> run_wipeout(Session& session, const nlohmann::json& args);

// A wipeout with the corners of a closed polyline without arcs, which is then
// removed when `erase`. A polyline enclosing no area is refused with
// "A wipeout needs three or more points enclosing an area.".
EngineResult<zendral_model::Handle>
wipeout_from_polyline(Session& session, zendral_model::Handle polyline, bool erase);

// Stores WIPEOUTFRAME from "0"/"off", "1"/"on" or "2"/"d"/"display"/"display
// but not plot" (trimmed, any case) and gives the mode.
EngineResult<std::int64_t> set_frames(Session& session, std::string_view text);

class WipeoutM final : public Interactive {
  public:
    std::optional<zendral_model::Handle> source;
    std::vector<zendral_geom::Vec2> points;
    // 0 corners, 1 the polyline, 2 erase it or not, 3 the frames mode.
    int step = 0;

    std::string name() const override { return "WIPEOUT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
};

EngineResult<std::unique_ptr<Interactive>> start_wipeout(const Session& session);

} // namespace zendral_engine::cmd::draw2
