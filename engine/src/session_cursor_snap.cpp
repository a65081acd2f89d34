// The cursor snapping of a point prompt: object snap first, then the snap
// lattice, then the orthogonal constraint from the prompt's base point. An
// object snap hit wins over everything after it.
#include <cmath>

#include "zendral_engine/cursor_snap.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_engine/snap.hpp"
#include "zendral_engine/snap_iso.hpp"
#include "zendral_engine/spatial.hpp"

namespace zendral_engine {

using zendral_geom::Vec2;

std::optional<double> last_segment_angle(std::optional<Vec2> base,
                                         const std::optional<std::pair<Vec2, Vec2>>& segment) {
    if (!base || !segment) return std::nullopt;
    const auto& [start, end] = *segment;
    if (!(base->dist(end) <= (end.len() + 1.0) * 1e-9)) return std::nullopt;
    return zendral_geom::norm_angle(std::atan2(end.y - start.y, end.x - start.x));
}

CursorSnap Session::snap_cursor(const CursorQuery& query, Vec2 cursor) {
    const Settings drafting = drafting_settings();
    if (!has_document() || !cursor.is_finite()) return CursorSnap{{}, cursor, false};
    const zendral_doc::Drawing& drawing = *docs[current].drawing;
    // Model space while working through a viewport of the layout.
    const zendral_doc::Space where = space();

    // Large stores are searched through their spatial index.
    const std::optional<spatial::IndexPtr> index = spatial::index(drawing, where);
    const std::uint32_t mode = drafting.osmode | (drafting.osnaphatch ? snap::kHatches : 0u);
    std::optional<SnapHit> hit =
        snap::osnap_with_neighborhood(drawing, where, index.value_or(nullptr), mode, query.base,
                                      cursor.x, cursor.y, query.aperture, query.allow_deferred)
            .first;
    if (hit) {
        const Vec2 at = hit->point;
        return CursorSnap{std::move(hit), at, false};
    }

    // The lattice: in the isometric style its spacing is SNAPUNIT's y alone.
    Vec2 p = cursor;
    if (drafting.snapmode && !drafting.polarsnap) {
        const auto [base, angle] = snap::grid_frame(drawing);
        p = drafting.isodraft ? snap::iso::lattice_snap(cursor, drafting.snapunit.y, base, angle)
                              : snap::rect_snap(cursor, drafting.snapunit, base, angle);
    }

    // The constraint reads the session's own settings, whose snap unit is
    // not the drawing's SNAPUNIT. A base point that is no number holds
    // nothing.
    if (query.base && query.base->is_finite() && drafting.orthomode && !query.no_ortho)
        p = snap::iso::ortho(settings, *query.base, p);
    return CursorSnap{{}, p, false};
}

} // namespace zendral_engine
