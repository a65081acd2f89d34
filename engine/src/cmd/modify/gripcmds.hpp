// The JSON face of grip editing: grip.move, grip.stretch, grip.rotate,
// grip.scale, grip.mirror, grip.option and grip, and the several-grip
// stretch that the hot-grip machine shares for its STRETCH mode and preview.
//
// A grip is (entity handle, index into `EntityKind::grips()`). When a grip
// moves, the grips of the other targets that lie on the same point move with
// it, so the ends of two touching lines stay together.
//
//   s.execute("grip.stretch", {{"handle", "1A"}, {"index", 2}, {"to", {5, 5}}});
//   // {"handle": "1A", "handles": ["1A"]}
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::gripcmds {

// The most grips, and the most targets per grip, that one stretch looks at.
inline constexpr std::size_t kMaxGrips = 1000;

// The entities a several-grip stretch changes, each once, with their new
// geometry, in the order they were first mentioned.
using StretchList = std::vector<std::pair<zendral_model::Handle, zendral_model::EntityKind>>;

// Every grip moved by `delta`, with the coincident grips of the targets;
// the drawing is not changed. Empty without a drawing.
StretchList stretched(const Session& session, std::span<const GripRef> grips,
                      std::span<const zendral_model::Handle> targets, zendral_geom::Vec2 delta);

// Writes what `stretched` computes, in place or as copies in the sources'
// spaces; the handles written. All or nothing.
EngineResult<std::vector<zendral_model::Handle>>
stretch_grips(Session& session, std::span<const GripRef> grips,
              std::span<const zendral_model::Handle> targets, zendral_geom::Vec2 delta, bool copy);

// The base point of a move, rotate, scale or mirror: `base` when it is a
// point, else grip `index` of `baseHandle` or of the first target. Errors
// name `cmd`.
EngineResult<zendral_geom::Vec2> base_point(const Session& session, std::string_view cmd,
                                            const nlohmann::json& args,
                                            std::span<const zendral_model::Handle> targets);

// One grip of one entity (`handle`, else the first target) dragged to `to`,
// the coincident grips of the other targets following; {handle, handles}.
// Errors name `cmd`. All or nothing.
EngineResult<JsonValue> stretch(Session& session, std::string_view cmd, const nlohmann::json& args);

// `transform_entities` with the targets, as {handles}. All or nothing.
EngineResult<JsonValue> apply(Session& session, std::span<const zendral_model::Handle> targets,
                              const zendral_geom::Mat3& m, bool copy);

// JSON runners of the rows.
EngineResult<JsonValue> run_grip_move(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_grip_stretch(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_grip_rotate(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_grip_scale(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_grip_mirror(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_grip_option(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_grip(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::gripcmds
