// The drawn paths of multileader lines.

#include "zendral_model/entity/leader.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_model {

using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::Spline;

std::vector<std::vector<Vec2>> MLeader::leader_paths() const {
    std::vector<std::vector<Vec2>> out;
    out.reserve(leaders.size());
    for (const std::vector<Vec3>& line : leaders) {
        std::vector<Vec2> path;
        path.reserve(line.size() + 1);
        for (const Vec3& p : line) path.push_back(p.xy());
        path.push_back(landing.xy());
        // A smooth leader needs three points for a curve that is more than its chord.
        if (spline && path.size() >= 3) {
            FitOptions opts;
            opts.knots = KnotParam::Chord;
            path = Spline::fit_with(path, false, opts).tessellate(0.001);
        }
        out.push_back(std::move(path));
    }
    return out;
}

} // namespace zendral_model
