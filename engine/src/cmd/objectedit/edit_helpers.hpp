// What the object-editing commands share: adding an entity made from another
// one to a chosen space, and replacing one entity's geometry in place.
//
//   auto arc = objectedit::push_entity(s, *d.space_of(h1), source.common, Arc{...});
//   auto ok = objectedit::set_kind(s, h, EntityKind{trimmed});
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"

namespace zendral_engine::cmd::objectedit {

// The plain-message error that carries `text`.
EngineError other(std::string_view text);
EngineError other(UserText said);

// Adds a new entity with the next handle at the end of `space`'s store of the
// current drawing, creating its layer when none matches.
EngineResult<zendral_model::Handle> push_entity(Session& session, const zendral_model::Space& space,
                                                zendral_model::Common common,
                                                zendral_model::EntityKind kind);

// Replaces the geometry of an entity of the current drawing, keeping its
// handle and common properties.
EngineResult<void> set_kind(Session& session, zendral_model::Handle handle,
                            zendral_model::EntityKind kind);

// The polyline form of a line (two vertices) or an arc (two vertices, the
// first carrying the arc's bulge), open and without widths; a copy of a
// polyline's own payload; nothing for any other kind.
std::optional<zendral_model::LwPolyline> as_lwpoly(const zendral_model::EntityKind& kind);

// Brings what names points of the changed entities along (`assoc::renumber`)
// in the current drawing; call it right after the change.
EngineResult<void> renumber(Session& session, std::span<const assoc::Renumbering> changes);

} // namespace zendral_engine::cmd::objectedit
