// Erasing whole entities and applying one affine matrix to them, in place or
// to copies, and the JSON commands built on that: erase, move, copy, rotate,
// scale and mirror.
//
// How a kind reacts to a matrix is `EntityKind::transform`. Handles that
// name nothing are skipped; entities on locked layers are neither erased nor
// changed in place, but they are copied. A copy goes to the space of its
// source, whatever space is current. A record kept as read that cannot follow
// the matrix (a 3D body, a kind the program does not know) is neither changed
// nor copied: it is left out of the result, and the edit says which stayed
// and why, in its answer and in the history.
//
//   auto moved = modify::transform_entities(s, {h}, Mat3::translate({3, 4}), false);
//   s.execute("copy", {{"handles", {"1A2"}}, {"delta", {10, 0}}, {"count", 3}});
//   // {"handles": ["1A3", "1A4", "1A5"]}
//   s.execute("move", {{"delta", {10, 5}}});
//   // {"moved": 160, "stayed": [{"handle": "D65", "type": "3DSOLID", "reason": "3D
//   //  modeler data cannot be transformed"}, ...], "message": "2 objects stayed ..."}
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/handle.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::modify {

// The most copies one COPY run makes from JSON.
inline constexpr std::size_t kMaxCopyCount = 10000;

// The uniform scale by `factor` about `base` (the base stays fixed).
zendral_geom::Mat3 scale_about(zendral_geom::Vec2 base, double factor);

// Removes the targets that exist and are not locked from the current drawing,
// clears the selection (also when nothing was removed) and returns how many
// were removed. Fails only without a drawing.
EngineResult<std::size_t> erase(Session& session, std::span<const zendral_model::Handle> targets);

// A record kept as read that an edit left where it was (or did not copy).
struct Stayed {
    zendral_model::Handle handle;
    std::string type;   // its DXF record type
    std::string reason; // why it cannot follow the edit
};

// Applies `m` to each target in order. In place: the changed handles (locked
// targets skipped, a target listed twice changed twice). As copies: the new
// handles, each copy appended at the end of its source's space with the
// source's common properties. Kept records that cannot follow `m` are left
// as they are, out of the result, and added to `stayed` when given. A kept
// dimension that turns, scales or mirrors is given a copy of the block that
// draws it, carried with it. The selection is left alone. Fails without a
// drawing, when the handle counter is used up, or when an entity vanishes
// while being changed; what was done before stays done.
EngineResult<std::vector<zendral_model::Handle>>
transform_entities(Session& session, std::span<const zendral_model::Handle> targets,
                   const zendral_geom::Mat3& m, bool copy, std::vector<Stayed>* stayed = nullptr);

// The sentence that says which kept records an edit left out and why, each
// record once: "2 objects stayed where they were: 3DSOLID D65, 3DSOLID D6A
// (3D modeler data cannot be transformed)." (for copies "... were not
// copied: ..."). None when it left none out.
std::optional<std::string> stayed_message(std::span<const Stayed> stayed, bool copies);

// Says it in the history, when there is anything to say.
void echo_stayed(Session& session, std::span<const Stayed> stayed, bool copies);

// Says it in the history and in an edit's answer: `stayed`, one object for
// each record left out ({handle, type, reason}), and `message`, the sentence.
// The answer is left as it is when nothing stayed.
void report_stayed(Session& session, nlohmann::json& answer, std::span<const Stayed> stayed,
                   bool copies);

// JSON runners. Targets come from `handles`, `handle` or the selection.
// {handles?} → {erased}
EngineResult<JsonValue> run_erase(Session& session, const nlohmann::json& args);
// {handles?, delta | from, to} → {moved}
EngineResult<JsonValue> run_move(Session& session, const nlohmann::json& args);
// {handles?, delta | from, to, count?} → {handles}: first copy's handles first
EngineResult<JsonValue> run_copy(Session& session, const nlohmann::json& args);
// {handles?, base, angle (degrees, counter-clockwise), copy?} → {handles}
EngineResult<JsonValue> run_rotate(Session& session, const nlohmann::json& args);
// {handles?, base, factor (> 0), copy?} → {handles}
EngineResult<JsonValue> run_scale(Session& session, const nlohmann::json& args);
// {handles?, p1, p2, erase?} → {handles}: copies, or the sources with erase
EngineResult<JsonValue> run_mirror(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::modify
