// The cursor snapping of a point prompt: object snap first, then the snap
// lattice, then the orthogonal constraint from the prompt's base point. An
// object snap hit wins over everything after it.
#include <cmath>

#include "zendral_engine/snap/cursor_snap.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_engine/snap/snap_iso.hpp"
#include "zendral_engine/select/spatial.hpp"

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
    namespace tr = snap::tracking;
    const Settings drafting = drafting_settings();
    if (!has_document() || !cursor.is_finite()) return CursorSnap{{}, {}, cursor, false};
    const zendral_model::Drawing& drawing = *docs[current].drawing;
    // Model space while working through a viewport of the layout.
    const zendral_model::Space where = space();

    // Polar angles may follow the segment just drawn.
    const tr::TrackConfig config = tr::TrackConfig::relative_to(
        drafting, angle_settings().base, last_segment_angle(query.base, last_segment));

    // Large stores are searched through their spatial index.
    const std::optional<spatial::IndexPtr> index = spatial::index(drawing, where);
    const std::uint32_t mode = drafting.osmode | (drafting.osnaphatch ? snap::kHatches : 0u);
    auto [hit, prims] =
        snap::osnap_with_neighborhood(drawing, where, index.value_or(nullptr), mode, query.base,
                                      cursor.x, cursor.y, query.aperture, query.allow_deferred);

    // The candidate to acquire reuses what object snap gathered, except with
    // hatches in the search: hatches never give tracking candidates.
    std::optional<tr::Acquired> candidate;
    const bool tracks_objects =
        drafting.otrack ||
        ((drafting.osmode & (snap::kApparentIntersection | snap::kExtension | snap::kParallel)) &&
         !(drafting.osmode & snap::kOff));
    if (!prims || drafting.osnaphatch) {
        candidate = tr::candidate(drawing, where, hit, config, query.base, cursor, query.aperture);
    } else if (tracks_objects && query.aperture > 0.0 && std::isfinite(query.aperture)) {
        candidate =
            tr::candidate_from_prims(hit, drafting.osmode, drafting.otrack, query.base.has_value(),
                                     *prims, cursor, query.aperture);
    }
    const bool repaint =
        tracker.hover(candidate, config.key_acquire, query.acquire_key, query.time);

    if (hit) {
        tracker.last_track.reset();
        const Vec2 at = hit->point;
        return CursorSnap{std::move(hit), {}, at, repaint};
    }

    // The lattice: in the isometric style its spacing is SNAPUNIT's y alone.
    Vec2 p = cursor;
    if (drafting.snapmode && !drafting.polarsnap) {
        const auto [base, angle] = snap::grid_frame(drawing);
        p = drafting.isodraft ? snap::iso::lattice_snap(cursor, drafting.snapunit.y, base, angle)
                              : snap::rect_snap(cursor, drafting.snapunit, base, angle);
    }

    // Tracking searches from the lattice point; with the polar snap type the
    // point found moves in steps of POLARDIST (or SNAPUNIT's x).
    if (std::optional<tr::Track> track =
            tracker.track(drawing, where, config, query.base, p, query.aperture, query.pick)) {
        if (drafting.snapmode && drafting.polarsnap) {
            const double step = drafting.polardist > 0.0 ? drafting.polardist : drafting.snapunit.x;
            if (std::optional<tr::Track> stepped = tr::polar_snap(*track, step)) {
                track = std::move(stepped);
                tracker.last_track = track;
            }
        }
        const Vec2 at = track->point;
        return CursorSnap{{}, std::move(track), at, repaint};
    }

    // The constraint reads the session's own settings, whose snap unit is
    // not the drawing's SNAPUNIT. A base point that is no number holds
    // nothing.
    if (query.base && query.base->is_finite() && drafting.orthomode && !query.no_ortho)
        p = snap::iso::ortho(settings, *query.base, p);
    return CursorSnap{{}, {}, p, repaint};
}

} // namespace zendral_engine
