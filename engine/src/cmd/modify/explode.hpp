// EXPLODE: compound entities replaced by the simpler entities they are drawn
// with. Polylines and regions become lines and arcs, block references copies
// of their block's contents, multiline text single-line texts, dimensions
// lines, solids and a multiline text, helixes splines, and multilines and
// feature control frames what their own modules explode them into.
//
// `explode_kind` only computes the pieces; `explode` replaces entities of the
// current drawing by their pieces, each in the space of the entity it came
// from; `run_explode` is the JSON command.
//
//   auto pieces = modify::explode_kind(drawing, entity);   // none: not exploded
//   s.execute("explode", {{"handles", {"1A2"}}});          // {"handles": ["1A5", "1A6"]}
#pragma once

#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::modify {

// The pieces that replace the entity, in order; none when its kind is not
// exploded (or a block reference names no block, or it does not explode in
// its plane). A tilted polyline's or multiline text's pieces stay in its
// plane. The pieces carry the
// entity's common properties without its annotation scales and extended
// data, except a block's contents, which keep their own (see block_piece),
// and the pieces of multilines and feature control frames, which take theirs
// from the modules that build them. Handles stay unassigned (0, or a block
// entity's own handle). The drawing is only read.
std::optional<std::vector<zendral_model::Entity>>
explode_kind(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity);

// Whether the entity's pieces can be made where it is drawn: every entity
// but a block reference or a dimension in a tilted plane, whose pieces would
// have to be taken into space one by one.
bool explodes_in_plane(const zendral_model::Entity& e);

// One entity of a block definition as a piece of a reference to the block:
// transformed by `placement`, on the reference's layer when it lies on layer
// "0", and in the reference's colour when its colour is by block. Nothing
// else is resolved.
zendral_model::Entity block_piece(const zendral_model::Entity& inner,
                                  const zendral_geom::Mat3& placement,
                                  const zendral_model::Common& reference);

// Explodes the targets in order: each one that exists, is not on a locked
// layer and is exploded is removed, and its pieces are added with new handles
// at the end of the space that held it. Returns the new handles in creation
// order and clears the selection. Fails without a drawing (once a target not
// on a locked layer is reached) or when the handle counter runs out; a
// failure leaves the drawing and the selection as they were.
EngineResult<std::vector<zendral_model::Handle>>
explode(Session& session, std::span<const zendral_model::Handle> targets);

// {handles?} (default: the selection) → {handles}: the new pieces.
EngineResult<JsonValue> run_explode(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::modify
