// Helpers that every command working on existing entities shares: an entity
// fetched by handle, the entity under a point, the locked-object test and a
// handle read from JSON.
//
//   auto e = curves::entity(session, h);          // a copy, or "no such object"
//   if (curves::is_locked(session, h)) ...        // on a locked layer, or outside a reference edit
//   auto picked = curves::pick_at(session, {3, 4});
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::curves {

// A copy of a stored entity of the current drawing, looked up in model space
// and then in each layout's store in layout order. Changing it changes nothing
// in the drawing. Fails with the no-document error without a drawing and with
// "no such object" when no store holds the handle.
EngineResult<zendral_model::Entity> entity(const Session& session, zendral_model::Handle handle);

// The entity under a point of the current space, chosen as a click picks, with
// an aperture of max(PICKBOX, 1) × 1.5 pixels; none without a drawing or hit.
std::optional<zendral_model::Handle> pick_at(const Session& session, zendral_geom::Vec2 point);

// Whether the entity may not be changed: it lies on a locked layer (names
// compared ignoring ASCII case), or a reference edit is in progress and the
// entity is not one of its working objects. False without a drawing.
bool is_locked(const Session& session, zendral_model::Handle handle);

// Whether the entity lies on a locked layer; the working set of a reference
// edit plays no part. Commands that change objects whatever the edit leave
// the objects outside the working set to the reference edit's check after
// the command, which refuses the whole command with its message.
bool on_locked_layer(const Session& session, zendral_model::Handle handle);

// A handle read from JSON (see `handle_value` in args.hpp).
using zendral_engine::handle_value;

} // namespace zendral_engine::cmd::curves
