/*
 * Answers geometric and lookup questions about multileaders and matches typed option words,
 * without changing the drawing. The nearest leader is found by measuring the point against each
 * stretch of a leader's path, closed by the landing. Lookups hand back a copy, so edits to it do
 * not reach the drawing by themselves.
 */
#include "cmd/annotate/mleader_edit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cmd/annotate/annotate.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::mleader_edit {

using zendral_geom::Vec2;

namespace {

// Clamping `t` keeps the nearest point on the segment: from (0, 0) to (4, 0), the point (7, 4)
// gives t = 1.75, cut to 1, and distance 5. Coinciding ends give the distance to `a`.
double mledit_segment_distance(Vec2 a, Vec2 b, Vec2 q) {
    const Vec2 d = b - a;
    const double dd = d.dot(d);
    double t = dd > 0.0 ? (q - a).dot(d) / dd : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Vec2 off = q - (a + d * t);
    return std::hypot(off.x, off.y);
}

} // namespace

std::optional<std::size_t> nearest_leader(const zendral_model::MLeader& ml, Vec2 q) {
    std::optional<std::size_t> best;
    double best_d = std::numeric_limits<double>::infinity();
    const Vec2 landing = ml.landing.xy();
    for (std::size_t i = 0; i < ml.leaders.size(); ++i) {
        const auto& pts = ml.leaders[i];
        double d = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const Vec2 a = pts[k].xy();
            // The last point connects to the landing, so even a one-point leader has a segment to
            // measure.
            const Vec2 b = k + 1 < pts.size() ? pts[k + 1].xy() : landing;
            const double s = mledit_segment_distance(a, b, q);
            if (!std::isnan(s) && s < d) d = s;
        }
        if (std::isfinite(d) && d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

std::optional<Vec2> segment_dir(const zendral_model::MLeader& ml) {
    if (ml.leaders.empty() || ml.leaders.front().empty()) return std::nullopt;
    const Vec2 d = ml.landing.xy() - ml.leaders.front().back().xy();
    const double len = d.len();
    // Written as a negation so that a NaN length is refused too.
    if (!(len > 1e-12)) return std::nullopt;
    if (len > 1e-9) return d / len;
    return Vec2{0.0, 0.0};
}

std::optional<zendral_model::MLeader> get_mleader(const Session& session,
                                                  zendral_model::Handle handle) {
    const zendral_model::Drawing* d = annotate::drawing_of(session);
    if (!d) return std::nullopt;
    const auto* e = d->entity(handle);
    if (!e) return std::nullopt;
    if (const auto* ml = (*e)->kind.get<zendral_model::MLeader>()) return *ml;
    return std::nullopt;
}

bool kw_is(std::string_view typed, std::string_view word) {
    const std::string t = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(typed));
    // Text longer than the word cannot be its beginning: "v" picks "Vertical", "verticals" does
    // not.
    if (t.empty() || t.size() > word.size()) return false;
    return zendral_base::utf8::ascii_lower(word.substr(0, t.size())) == t;
}

} // namespace zendral_engine::cmd::mleader_edit
