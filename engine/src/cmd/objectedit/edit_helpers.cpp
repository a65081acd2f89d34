/*
 * Shared steps for the editing commands: making errors from messages, turning simple curves into
 * polylines, and changing the drawing. The functions that write first ask the session for its
 * mutable document and return its error before touching anything.
 */
#include "cmd/objectedit/edit_helpers.hpp"

#include <string>
#include <utility>

#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::objectedit {

using zendral_base::fail;

// The text is copied, so the view need not outlive the call.
EngineError other(std::string_view text) {
    return EngineError::message(std::string(text));
}

EngineError other(UserText said) {
    return EngineError::message(std::move(said));
}

EngineResult<zendral_model::Handle> push_entity(Session& session, const zendral_model::Space& space,
                                                zendral_model::Common common,
                                                zendral_model::EntityKind kind) {
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    // Layout names match exactly; nothing changes for a space that is not there.
    if (!(*d)->space(space)) return fail(other(UserText("no such space")));
    // Both values are moved into the document, so neither may be used after this call.
    auto added = (*d)->add(space, std::move(common), std::move(kind));
    if (!added) return fail(EngineError(added.error()));
    return *added;
}

// Replaces only the geometry; the entity is edited in place and this code leaves its other fields
// alone.
EngineResult<void> set_kind(Session& session, zendral_model::Handle handle,
                            zendral_model::EntityKind kind) {
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    // The callback moves out of kind, so it can deliver the value only once.
    auto changed = (*d)->modify_entity(
        handle, [&kind](zendral_model::Entity& e) { e.kind = std::move(kind); });
    if (!changed) return fail(EngineError(changed.error()));
    return {};
}

// A polyline is returned as a copy with its closed flag and widths intact. Kinds other than
// polyline, line and arc give nothing.
std::optional<zendral_model::LwPolyline> as_lwpoly(const zendral_model::EntityKind& kind) {
    if (const auto* pl = kind.get<zendral_model::LwPolyline>()) return *pl;
    if (!kind.get<zendral_model::Line>() && !kind.get<zendral_model::Arc>()) return std::nullopt;
    // A line or an arc keeps its path; the polyline lies at elevation 0.
    const std::optional<curves::Chain> chain = curves::Chain::of(kind);
    if (!chain) return std::nullopt;
    zendral_model::LwPolyline out;
    // Only the vertices are set; every other field keeps its default.
    out.vertices = chain->vertices();
    return out;
}

// An error can come only from getting the document; the renumbering itself reports nothing back
// here.
EngineResult<void> renumber(Session& session, std::span<const assoc::Renumbering> changes) {
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    assoc::renumber(**d, changes);
    return {};
}

} // namespace zendral_engine::cmd::objectedit
