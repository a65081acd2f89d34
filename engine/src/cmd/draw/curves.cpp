/*
 * Looks entities up through the session's current state and changes nothing. Each function fetches
 * the state for itself. When there is none, the copying lookup returns the error while the others
 * answer none or false, so a caller that needs the reason must use the former.
 */
#include "cmd/draw/curves.hpp"

#include <algorithm>

#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::curves {

using zendral_model::Handle;

EngineResult<zendral_model::Entity> entity(const Session& session, Handle handle) {
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    const zendral_model::EntityPtr* found = (*state)->drawing->entity(handle);
    if (!found) return zendral_base::fail(EngineError::message(UserText("no such object")));
    return **found;
}

std::optional<Handle> pick_at(const Session& session, zendral_geom::Vec2 point) {
    auto state = session.state();
    if (!state) return std::nullopt;
    // The floor of 1 keeps a pickbox of 0 from shrinking the aperture to nothing.
    const double aperture = std::max(session.settings.pickbox, 1.0) * session.pixel_size() * 1.5;
    return select::pick(*(*state)->drawing, session.space(), point.x, point.y, aperture);
}

bool on_locked_layer(const Session& session, Handle handle) {
    auto state = session.state();
    if (!state) return false;
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    const zendral_model::EntityPtr* e = drawing.entity(handle);
    if (e == nullptr) return false;
    const zendral_model::Layer* layer = drawing.layer((*e)->common.layer);
    // An entity whose layer is not found counts as unlocked.
    return layer && layer->locked;
}

bool is_locked(const Session& session, Handle handle) {
    if (on_locked_layer(session, handle)) return true;
    auto state = session.state();
    if (!state) return false;
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    if (!drawing.refedit) return false;
    const auto& working = drawing.refedit->working;
    // With an empty working list this is true, so a reference edit that holds no objects locks
    // every entity.
    return std::none_of(working.begin(), working.end(),
                        [&](const zendral_model::WorkItem& w) { return w.host == handle; });
}

} // namespace zendral_engine::cmd::curves
