// MASSPROP: the plane mass properties of regions, as JSON and as the text
// block the command line shows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inquiry_detail.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/cmd/inquiry/regions.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_engine::cmd::inquiry::regions {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::Region;

namespace {

// The tolerance Region::props follows the loops with.
double props_tolerance(const Region& r) {
    // measurable counts with this tolerance, so it must stay the one Region::props uses, or the
    // budget would be checked against another number of points. A box 60 by 40 gives 100 * 0.00001
    // = 0.001.
    const zendral_geom::Bounds2 b = r.bounds();
    if (b.is_empty()) return 0.000001;
    return std::max((b.width() + b.height()) * 0.00001, 1e-12);
}

// Whether following the region at the props tolerance stays within the
// point budget. Each piece is followed into a scratch list, so counting takes
// no more memory than the largest piece.
bool measurable(const Region& r) {
    const double tol = props_tolerance(r);
    std::size_t total = 0;
    std::vector<Vec2> piece;
    for (const zendral_model::HatchLoop& loop : r.loops) {
        // Every vertex gives at least one point: a quick bound before any arc.
        total += loop.vertices.size();
        if (total > kMaxMassPoints) return false;
    }
    // Starts again from 0, since the vertices counted above come back as the ends of the pieces.
    total = 0;
    for (const zendral_model::HatchLoop& loop : r.loops) {
        const zendral_geom::Polyline path{loop.vertices, true};
        for (const zendral_geom::Segment& s : path.segments()) {
            if (s.as_line() != nullptr) {
                // A straight piece gives just its two ends and needs no scratch list. Joints
                // between pieces are counted twice here, so the total errs on the high side.
                total += 2;
            } else {
                piece.clear();
                s.tessellate(tol, piece);
                total += piece.size();
            }
            if (total > kMaxMassPoints) return false;
        }
    }
    return true;
}

// A direction component: fixed with four decimals, "0" when not finite.
std::string fixed4(double v) {
    if (!std::isfinite(v)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

} // namespace

EngineResult<MassProps> mass_props(const Region& region) {
    if (!measurable(region))
        return fail(EngineError::message(UserText("This region is too complex to measure.")));
    MassProps m;
    m.base = region.props();
    const double a = m.base.area;
    // Without a positive area the quotient has no meaning, so gyration keeps its initial value and
    // mass_text prints 0 for it. With area 8 and moments.x 10.6667 the radius is sqrt(1.3333),
    // about 1.1547.
    if (a > 0.0) {
        m.gyration = {std::sqrt(std::fabs(m.base.moments.x / a)),
                      std::sqrt(std::fabs(m.base.moments.y / a))};
    }
    const double icx = m.base.centroidal_moments.x;
    const double icy = m.base.centroidal_moments.y;
    const double icxy = m.base.centroidal_product;
    // When icxy is 0 and icx equals icy, as for a full disc, both arguments are zero and atan2
    // returns 0, so the directions fall on the X and Y axes; a plain quotient would divide zero by
    // zero.
    m.angle = 0.5 * std::atan2(-2.0 * icxy, icx - icy);
    const double mid = (icx + icy) / 2.0;
    const double half = (icx - icy) / 2.0;
    // This is the radius of Mohr's circle and mid is its centre. As r is not negative, the smaller
    // moment comes first: icx 2, icy 8 and icxy 4 give mid 5, half -3 and r 5, so the moments are
    // 0 and 10.
    const double r = std::sqrt(icxy * icxy + half * half);
    m.principal = {mid - r, mid + r};
    m.direction_i = {std::cos(m.angle), std::sin(m.angle)};
    // direction_i after a quarter turn counterclockwise, so the two are unit vectors at right
    // angles.
    m.direction_j = {-std::sin(m.angle), std::cos(m.angle)};
    return m;
}

json mass_json(Handle handle, const MassProps& m) {
    using detail::number;
    using detail::point;
    const zendral_model::RegionProps& b = m.base;
    // Pairs of values share the form of a point, so the moments and radii are written like the
    // centroid, and principalMoments holds the smaller moment in the first place.
    return json{
        {"handle", handle.hex()},
        {"area", number(b.area)},
        {"perimeter", number(b.perimeter)},
        {"boundingBox", json::array({point(b.bounds.min), point(b.bounds.max)})},
        {"centroid", point(b.centroid)},
        {"momentsOfInertia", point(b.moments)},
        {"productOfInertia", number(b.product)},
        {"radiiOfGyration", point(m.gyration)},
        {"principalMoments", point(m.principal)},
        {"principalDirections", json::array({point(m.direction_i), point(m.direction_j)})},
    };
}

std::string mass_text(const Session& session, const MassProps& m) {
    const zendral_model::RegionProps& b = m.base;
    // Lengths, areas and moments are formatted through the session, while the direction components
    // use fixed4 and do not depend on it.
    const auto d = [&](double v) { return fmt_d(session, v); };
    const bool positive = b.area > 0.0;
    std::string t = "----------------   REGIONS   ----------------\n";
    t += "Area:                    " + d(b.area) + "\n";
    t += "Perimeter:               " + d(b.perimeter) + "\n";
    t += "Bounding box:         X: " + d(b.bounds.min.x) + "  --  " + d(b.bounds.max.x) + "\n";
    t += "                      Y: " + d(b.bounds.min.y) + "  --  " + d(b.bounds.max.y) + "\n";
    t += "Centroid:             X: " + d(b.centroid.x) + "\n";
    t += "                      Y: " + d(b.centroid.y) + "\n";
    t += "Moments of inertia:   X: " + d(b.moments.x) + "\n";
    t += "                      Y: " + d(b.moments.y) + "\n";
    t += "Product of inertia:  XY: " + d(b.product) + "\n";
    t += "Radii of gyration:    X: " + (positive ? d(m.gyration.x) : std::string("0")) + "\n";
    t += "                      Y: " + (positive ? d(m.gyration.y) : std::string("0")) + "\n";
    t += "Principal moments and X-Y directions about centroid:\n";
    t += "                      I: " + d(m.principal.x) + " along [" + fixed4(m.direction_i.x) +
         " " + fixed4(m.direction_i.y) + "]\n";
    t += "                      J: " + d(m.principal.y) + " along [" + fixed4(m.direction_j.x) +
         " " + fixed4(m.direction_j.y) + "]";
    // The block ends without a line break; run_massprop puts one between two blocks.
    return t;
}

EngineResult<JsonValue> run_massprop(Session& session, const json& args) {
    auto t = targets(args, session.selection());
    if (!t) return fail(t.error());
    // read_regions also returns an empty list when there is no document, so without this check the
    // user would be asked to select regions instead.
    if (!session.has_document()) return fail(EngineError::no_document());
    const std::vector<Found> found = read_regions(session, *t);
    if (found.empty()) return fail(EngineError::message(UserText("Select one or more regions.")));

    json regions = json::array();
    std::string message;
    for (const Found& f : found) {
        auto m = mass_props(f.region);
        // One region over the budget fails the whole command, and the results gathered before it
        // are dropped.
        if (!m) return fail(m.error());
        regions.push_back(mass_json(f.handle, *m));
        if (!message.empty()) message += "\n";
        message += mass_text(session, *m);
    }
    return JsonValue(json{{"message", std::move(message)}, {"regions", std::move(regions)}});
}

} // namespace zendral_engine::cmd::inquiry::regions
