// Tying the loops of an existing hatch to the closed objects they follow, so
// that the associative upkeep can find them again when the objects change.
#include <cstddef>
#include <optional>
#include <vector>

#include "cmd/hatch/hatch_assoc.hpp"
#include "cmd/hatch/hatch_edit.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::cmd::hatch::edit {

using zendral_geom::Bounds2;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::HatchLoop;

namespace {

// Whether the object is a closed outline of the loop's shape, standing where
// the loop's outline (with bounds `place`) stands. The cheap corner tests
// come first; only objects that pass them are traced and compared.
bool link_matches(const Drawing& drawing, const Entity& candidate, Handle hatch_handle,
                  const HatchLoop& loop, const Bounds2& place, double tol) {
    if (candidate.handle == hatch_handle) return false;
    const Bounds2 shown = zendral_model::extents::entity_bounds(drawing, candidate, 0);
    // Written so that a NaN distance (two empty boxes) fails.
    if (!((shown.min - place.min).len() <= tol)) return false;
    if (!((shown.max - place.max).len() <= tol)) return false;
    const auto traced = closed_loop(candidate.kind);
    return traced && assoc::same_shape(*traced, loop.vertices);
}

} // namespace

std::size_t link(const Drawing& drawing, Handle hatch_handle, zendral_model::Hatch& hatch,
                 const std::optional<std::vector<Handle>>& boundary, std::size_t& budget) {
    // Without a list the candidates are the hatch's own space, in draw order.
    const zendral_model::EntityStore* own_space = nullptr;
    if (!boundary) {
        if (const auto space = drawing.space_of(hatch_handle)) own_space = drawing.space(*space);
    }

    std::size_t missing = 0;
    for (HatchLoop& loop : hatch.loops) {
        if (!boundary && !loop.sources.empty()) continue;
        if (budget == 0) {
            ++missing;
            continue;
        }
        --budget;

        const Bounds2 place = Bounds2::from_points(outline(loop));
        const double size = place.is_empty() ? 0.0 : place.width() + place.height();
        // The corner test only spares the tracing of objects that stand
        // elsewhere; `same_shape` judges the place within 1e-4 of the size.
        // The outline is flattened (chords at 0.001, ellipse loops at a
        // thousandth of their size), so its bounds fall short of the object's
        // drawn bounds by that much, more than 1e-4 of a small loop: the
        // corners are allowed that slack as well, or a loop made from a
        // circle or an ellipse could never find it again.
        const double tol = 1e-4 * (1.0 + size) + 1e-3 * (1.0 + size);

        std::optional<Handle> found;
        if (boundary) {
            for (Handle h : *boundary) {
                const zendral_model::EntityPtr* e = drawing.entity(h);
                if (e && link_matches(drawing, **e, hatch_handle, loop, place, tol)) {
                    found = h;
                    break;
                }
            }
        } else if (own_space) {
            for (const zendral_model::EntityPtr& e : own_space->iter()) {
                if (link_matches(drawing, *e, hatch_handle, loop, place, tol)) {
                    found = e->handle;
                    break;
                }
            }
        }
        if (found) {
            loop.sources = {*found};
        } else {
            ++missing;
        }
    }

    bool all_sourced = true;
    for (const HatchLoop& loop : hatch.loops) all_sourced = all_sourced && !loop.sources.empty();
    hatch.associative = missing == 0 && all_sourced;
    return missing;
}

} // namespace zendral_engine::cmd::hatch::edit
