// LENGTHEN's kernel: where each kind's moving end goes for each mode, what
// the length of an object is, and the JSON runner over both.
#include "cmd/objectedit/lengthen.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_engine::cmd::objectedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::norm_angle;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Vec3;
namespace len = lengthen;

// The helpers carry a prefix of their own: the unity build puts them beside
// the helpers of the other object-editing commands.
namespace {

// Works out the new geometry when one end of an open curve moves, and the length of a given
// geometry. lengthen_kind hands the object to the function for its kind, which picks the moving
// end, turns the mode into a new length, sweep or parameter, refuses a result out of range and
// returns fresh geometry without altering its input. measure_len is the reporting side, used both
// for a plain query and for the length after a change. run_lengthen is where the session comes in:
// it reads the entity, computes, and writes last, so a refused change leaves the drawing as it
// was.
constexpr double kLenPi = 3.141592653589793;
constexpr double kLenTau = 6.283185307179586;
// The largest sweep a lengthened arc or elliptical arc may have (exclusive).
constexpr double kLenMaxSweep = kLenTau - 1e-9;

constexpr const char* kLenWrongKind =
    "Select a line, arc, open polyline, elliptical arc or open spline.";
constexpr const char* kLenZeroLine = "Zero-length line.";
constexpr const char* kLenAngleOnly = "Angle options apply to arcs.";
constexpr const char* kLenTooShort = "Lengthening would make the object zero length or negative.";
constexpr const char* kLenArcLimit = "The new arc would be zero length or a full circle.";
constexpr const char* kLenClosedEllipse = "Cannot lengthen a closed ellipse.";
constexpr const char* kLenFullEllipse = "The new elliptical arc would be a full ellipse or longer.";
constexpr const char* kLenArcEnd =
    "The end segment is an arc; explode the polyline or use an open line end.";
constexpr const char* kLenZeroSegment = "Zero-length end segment.";
constexpr const char* kLenClosedSpline = "Cannot lengthen a closed spline.";
constexpr const char* kLenInvalidSpline = "Invalid spline.";
constexpr const char* kLenCannotSpline = "Cannot lengthen that spline.";
constexpr const char* kLenCannotMeasure = "Cannot measure that object.";
constexpr const char* kLenLocked = "The object is on a locked layer.";

// The kernel works in plan view: lines, arcs and ellipses rebuilt through this get z = 0 whatever
// the source had.
Vec3 len_flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// The sweep from a0 to a1, a full turn when it vanishes.
double len_sweep_of(double a0, double a1) {
    // The wrap handles arcs that cross the zero direction: from 350° to 10° the difference is
    // -340°, which becomes a sweep of 20°.
    const double s = norm_angle(a1 - a0);
    return s <= 1e-9 ? kLenTau : s;
}

// Whether the start end moves: only when a pick lies strictly nearer to it.
bool len_start_moves(std::optional<Vec2> pick, Vec2 start, Vec2 end) {
    // Distances are straight-line, not along the curve, so on a strongly bent curve the chosen end
    // need not be the one nearer along it. Without a pick this is false and the end moves.
    return pick && pick->dist(start) < pick->dist(end);
}

// Groups the modes that suit arcs alone, so the other kinds can refuse them with one test.
bool len_is_angle(const LengthenMode& mode) {
    return std::holds_alternative<len::DeltaAngle>(mode) ||
           std::holds_alternative<len::TotalAngle>(mode);
}

// The new length of a straight or curved run of length `length` for the
// length modes; the angle modes and To are the caller's.
double len_new_length(const LengthenMode& mode, double length) {
    // For a length of 10, Delta -3 gives 7, Percent 150 gives 15 and Total 4 gives 4.
    if (const auto* d = std::get_if<len::Delta>(&mode)) return length + d->value;
    if (const auto* p = std::get_if<len::Percent>(&mode)) return length * p->value / 100.0;
    if (const auto* t = std::get_if<len::Total>(&mode)) return t->value;
    // NaN fails the callers' range checks, so a mode that nobody handled ends as a refusal and not
    // as broken geometry.
    return std::nan("");
}

EngineResult<EntityKind> line_lengthened(const zendral_model::Line& line, std::optional<Vec2> pick,
                                         const LengthenMode& mode) {
    const Vec2 a = line.a.xy(), b = line.b.xy();
    const bool moves_a = len_start_moves(pick, a, b);
    // m is the end that moves and f the one that stays; the rest of the function needs no further
    // case split until the result is built.
    const Vec2 m = moves_a ? a : b, f = moves_a ? b : a;
    const double length = m.dist(f);
    // Written as a negation so that a NaN length is refused too; it also protects the division
    // below.
    if (!(length > 1e-9)) return fail(other(kLenZeroLine));
    const Vec2 u = (m - f) / length;
    if (len_is_angle(mode)) return fail(other(kLenAngleOnly));
    // To projects the target on the line's direction, measured from the fixed end. With
    // (0,0)-(10,0) and target (14,3) the result is 14, so the end lands on (14,0). A target behind
    // the fixed end gives a negative value and is refused.
    const double nl = std::holds_alternative<len::To>(mode)
                          ? (std::get<len::To>(mode).point - f).dot(u)
                          : len_new_length(mode, length);
    if (!(nl > 1e-12) || !std::isfinite(nl)) return fail(other(kLenTooShort));
    const Vec2 moved = f + u * nl;
    // The moved point goes back into the slot it came from, so the line keeps its direction.
    return EntityKind{moves_a ? zendral_model::Line{len_flat(moved), len_flat(f)}
                              : zendral_model::Line{len_flat(f), len_flat(moved)}};
}

EngineResult<EntityKind> arc_lengthened(const zendral_model::Arc& arc, std::optional<Vec2> pick,
                                        const LengthenMode& mode) {
    const double a0 = norm_angle(arc.start), a1 = norm_angle(arc.end);
    const double r = std::abs(arc.radius);
    const double s = len_sweep_of(a0, a1);
    const Vec2 c = arc.center.xy();
    const bool moves_start = len_start_moves(pick, Vec2::polar(c, r, a0), Vec2::polar(c, r, a1));
    // Keeps the divisions by the radius defined. With a radius of zero, a nonzero length turns
    // into an enormous sweep, which the range check refuses.
    const double rr = std::max(r, 1e-300);

    double ns = std::nan("");
    double lowest = 1e-12;
    // Everything is expressed as a new sweep. At radius 2, Delta 1 adds 1 / 2 = 0.5 radians;
    // Percent can scale the sweep directly because length is proportional to it at a fixed radius.
    if (const auto* d = std::get_if<len::Delta>(&mode)) ns = s + d->value / rr;
    if (const auto* d = std::get_if<len::DeltaAngle>(&mode)) ns = s + d->value;
    if (const auto* p = std::get_if<len::Percent>(&mode)) ns = s * p->value / 100.0;
    if (const auto* t = std::get_if<len::Total>(&mode)) ns = t->value / rr;
    if (const auto* t = std::get_if<len::TotalAngle>(&mode)) ns = t->value;
    if (const auto* to = std::get_if<len::To>(&mode)) {
        const Vec2 g = to->point - c;
        // Just the direction of the target from the centre counts, not its distance. For an arc
        // from 0° to 90° whose end moves, a target at 135° gives a sweep of 135°; if the start
        // moves, a target at 315° gives 90 - 315 = -225, wrapped to 135°.
        const double theta = norm_angle(std::atan2(g.y, g.x));
        ns = moves_start ? norm_angle(a1 - theta) : norm_angle(theta - a0);
        // A target in the direction of the fixed end wraps to nearly zero or nearly a full turn,
        // so the lower limit is raised to absorb angular rounding.
        lowest = 1e-9;
    }
    // A full turn must be refused because start and end would coincide after wrapping, and
    // len_sweep_of reads that as a whole circle. NaN fails this test as well.
    if (!(ns > lowest && ns < kLenMaxSweep)) return fail(other(kLenArcLimit));
    zendral_model::Arc out{len_flat(c), r, a0, a1};
    if (moves_start) {
        // The fixed end's angle is the anchor: the start is found by going back from a1, the end
        // by going forward from a0.
        out.start = norm_angle(a1 - ns);
    } else {
        out.end = norm_angle(a0 + ns);
    }
    return EntityKind{out};
}

// Drops z from the centre and major axis and keeps the parameters, so lengths and points can be
// computed in the plane.
zendral_geom::Ellipse len_plane_ellipse(const zendral_model::Ellipse& e) {
    return {e.center.xy(), e.major.xy(), e.ratio, e.start, e.end};
}

EngineResult<EntityKind> ellipse_lengthened(const zendral_model::Ellipse& el,
                                            std::optional<Vec2> pick, const LengthenMode& mode) {
    const double raw = el.end - el.start;
    const double s = norm_angle(raw);
    // A whole ellipse can show up as a difference of zero after wrapping or, through rounding, as
    // one just short of a full turn, so both are tested.
    if (!std::isfinite(raw) || s <= 1e-9 || std::abs(s - kLenTau) <= 1e-9)
        return fail(other(kLenClosedEllipse));
    const zendral_geom::Ellipse g = len_plane_ellipse(el);
    const bool moves_start = len_start_moves(pick, g.point_at(el.start), g.point_at(el.end));
    const double length = g.arc_length_from(el.start, s);
    if (len_is_angle(mode)) return fail(other(kLenAngleOnly));

    zendral_model::Ellipse out{len_flat(g.center), len_flat(g.major), el.ratio, el.start, el.end};
    if (const auto* to = std::get_if<len::To>(&mode)) {
        const double tp = g.param_of(to->point);
        // The sweep serves as a check here; what gets stored is the target's parameter itself.
        // With start 0 and a target at parameter π, the sweep is π and the end becomes π.
        const double ns = moves_start ? norm_angle(el.end - tp) : norm_angle(tp - el.start);
        if (!(ns > 1e-9 && ns < kLenMaxSweep) || !std::isfinite(tp))
            return fail(other(kLenTooShort));
        (moves_start ? out.start : out.end) = tp;
        return EntityKind{out};
    }
    const double nl = len_new_length(mode, length);
    if (!std::isfinite(nl) || !(nl > 1e-12)) return fail(other(kLenTooShort));
    // The whole perimeter bounds the new length, since a longer arc would overlap itself. The
    // margin grows with size: a perimeter of 1000 leaves 1e-6.
    const double whole = g.arc_length_from(0.0, kLenTau);
    if (nl >= whole - 1e-9 * std::max(whole, 1.0)) return fail(other(kLenFullEllipse));
    // The length is laid off from the fixed end, and a negative value walks backwards, which is
    // how the start is found from el.end.
    const std::optional<double> t =
        moves_start ? g.param_at_length(el.end, -nl) : g.param_at_length(el.start, nl);
    if (!t) return fail(other(kLenTooShort));
    (moves_start ? out.start : out.end) = norm_angle(*t);
    return EntityKind{out};
}

EngineResult<EntityKind> polyline_lengthened(const zendral_model::LwPolyline& pl,
                                             std::optional<Vec2> pick, const LengthenMode& mode) {
    const std::size_t n = pl.vertices.size();
    // The vertex count must be checked before the end segment is read through n - 2.
    if (pl.closed || n < 2) return fail(other(kLenWrongKind));
    const double length = zendral_geom::Polyline{pl.vertices, false}.len();
    // The moving end is always the last vertex of the working copy.
    const bool reversed = len_start_moves(pick, pl.vertices.front().p, pl.vertices.back().p);
    std::vector<PolyVertex> v =
        reversed ? curves::reverse_vertices(pl.vertices, false) : pl.vertices;

    const Vec2 a = v[n - 2].p, b = v[n - 1].p;
    // A vertex's bulge shapes the segment that follows it, so the last segment's bulge sits on the
    // vertex before the end. Arcs elsewhere in the polyline are no obstacle.
    if (std::abs(v[n - 2].bulge) > 1e-12) return fail(other(kLenArcEnd));
    const double seg = a.dist(b);
    if (!(seg > 1e-9)) return fail(other(kLenZeroSegment));
    const Vec2 d = (b - a) / seg;
    if (len_is_angle(mode)) return fail(other(kLenAngleOnly));

    // Percent and Total measure the whole polyline; the change lands on the
    // end segment alone.
    double ns = std::nan("");
    // For (0,0), (10,0), (10,5) the length is 15 and the end segment 5. Percent 200 gives 5 + (30
    // - 15) = 20, so the end moves to (10,20). Total 8 gives 5 + (8 - 15) = -2 and is refused:
    // shortening never eats into the segment before.
    if (const auto* dl = std::get_if<len::Delta>(&mode)) ns = seg + dl->value;
    if (const auto* p = std::get_if<len::Percent>(&mode))
        ns = seg + (length * p->value / 100.0 - length);
    if (const auto* t = std::get_if<len::Total>(&mode)) ns = seg + (t->value - length);
    if (const auto* to = std::get_if<len::To>(&mode)) ns = (to->point - a).dot(d);
    if (!(ns > 1e-12) || !std::isfinite(ns)) return fail(other(kLenTooShort));
    v[n - 1].p = a + d * ns;
    // Undoes the working reversal so the vertices return to their original order.
    if (reversed) v = curves::reverse_vertices(v, false);

    // Starting from a copy carries over the polyline's other fields; the vertices are then
    // replaced.
    zendral_model::LwPolyline out = pl;
    out.vertices = std::move(v);
    out.closed = false;
    return EntityKind{std::move(out)};
}

EngineResult<EntityKind> spline_lengthened(const zendral_geom::Spline& sp, std::optional<Vec2> pick,
                                           const LengthenMode& mode) {
    if (sp.closed) return fail(other(kLenClosedSpline));
    // Validity comes before the parameter range and the evaluations below, which rely on a usable
    // spline.
    if (!sp.is_valid()) return fail(other(kLenInvalidSpline));
    const double t0 = sp.lo(), t1 = sp.hi();
    const bool moves_start = len_start_moves(pick, sp.eval(t0), sp.eval(t1));
    const double length = sp.length_between(t0, t1);
    if (len_is_angle(mode)) return fail(other(kLenAngleOnly));

    double nl = len_new_length(mode, length);
    if (const auto* to = std::get_if<len::To>(&mode)) {
        const double te = moves_start ? t0 : t1;
        const Vec2 p = sp.eval(te);
        // w points outwards from the moving end. The tangent at the start runs into the curve,
        // hence the minus sign.
        const Vec2 w = moves_start ? -sp.unit_tangent(t0) : sp.unit_tangent(t1);
        const double tp = curves::spline_param_of(sp, to->point);
        // How far the target lies past the end along w. For an end at (10,0) with tangent (1,0)
        // and target (13,2) it is 3, which is added to the current length.
        const double beyond = (to->point - p).dot(w);
        // A target past the end continues the curve; one over the curve cuts it.
        if (std::abs(tp - te) <= (t1 - t0) * 1e-9 && beyond > 1e-9) {
            nl = length + beyond;
        } else {
            // Keeps the part between the target's parameter and the fixed end.
            nl = moves_start ? sp.length_between(tp, t1) : sp.length_between(t0, tp);
        }
    }
    if (!std::isfinite(nl) || !(nl > 1e-9)) return fail(other(kLenTooShort));

    if (nl > length + 1e-12) {
        // The first argument is true when the end is the side to extend, and the second is the
        // added length, not the new total.
        std::optional<zendral_geom::Spline> longer = sp.extended(!moves_start, nl - length);
        if (!longer) return fail(other(kLenCannotSpline));
        return EntityKind{std::move(*longer)};
    }
    // Within rounding of the old length there is nothing to extend or cut, so the spline is
    // returned as it is.
    if (nl >= length - 1e-12) return EntityKind{sp};
    // Cutting keeps nl measured from the fixed end. With length 10 and nl 4, moving the start
    // keeps the last 4 units, found by walking back from t1.
    const std::optional<zendral_geom::Spline> cut =
        moves_start ? sp.sub_between(sp.param_at_length(t1, -nl), t1)
                    : sp.sub_between(t0, sp.param_at_length(t0, nl));
    if (!cut) return fail(other(kLenCannotSpline));
    return EntityKind{*cut};
}

// The length of a chain: straight pieces by their chord, arcs by r × sweep.
std::optional<double> len_chain_length(const EntityKind& kind) {
    const std::optional<curves::Chain> chain = curves::Chain::of(kind);
    if (!chain) return std::nullopt;
    double sum = 0.0;
    for (const zendral_geom::Segment& seg : chain->segments) {
        // A piece that is not an arc is taken to be a line, so the dereference in the other branch
        // depends on Chain producing just these two.
        if (const zendral_geom::ArcPiece* a = seg.as_arc()) {
            sum += std::abs(a->arc.radius) *
                   len_sweep_of(norm_angle(a->arc.start), norm_angle(a->arc.end));
        } else {
            const zendral_geom::Line& l = *seg.as_line();
            sum += l.start.dist(l.end);
        }
    }
    return sum;
}

// Numbers of a JSON result; a value that is not finite is null.
json len_json_number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// The mode the arguments ask for: the first of the numeric keys that holds a
// finite number, else a readable `to` point.
std::optional<LengthenMode> len_mode_of(const json& args) {
    // The order of the tests settles conflicts: with both `delta` and `total` given, `delta` wins.
    // A key holding a non-number or a non-finite number is passed over and the next one is tried.
    if (!args.is_object()) return std::nullopt;
    const auto finite = [&](const char* key) -> std::optional<double> {
        const auto it = args.find(key);
        if (it == args.end() || !it->is_number()) return std::nullopt;
        const double v = it->get<double>();
        return std::isfinite(v) ? std::optional(v) : std::nullopt;
    };
    // Angles arrive in degrees and the modes hold radians: a `deltaAngle` of 90 becomes about
    // 1.5708.
    constexpr double kLenDeg = kLenPi / 180.0;
    if (auto v = finite("delta")) return len::Delta{*v};
    if (auto v = finite("deltaAngle")) return len::DeltaAngle{*v * kLenDeg};
    if (auto v = finite("percent")) return len::Percent{*v};
    if (auto v = finite("total")) return len::Total{*v};
    if (auto v = finite("totalAngle")) return len::TotalAngle{*v * kLenDeg};
    if (auto p = point_param(args, "to")) return len::To{*p};
    return std::nullopt;
}

} // namespace

EngineResult<EntityKind> lengthen_kind(const EntityKind& kind, std::optional<Vec2> pick,
                                       const LengthenMode& mode) {
    if (const auto* l = kind.get<zendral_model::Line>()) return line_lengthened(*l, pick, mode);
    if (const auto* a = kind.get<zendral_model::Arc>()) return arc_lengthened(*a, pick, mode);
    if (const auto* e = kind.get<zendral_model::Ellipse>())
        return ellipse_lengthened(*e, pick, mode);
    if (const auto* p = kind.get<zendral_model::LwPolyline>())
        return polyline_lengthened(*p, pick, mode);
    if (const auto* s = kind.get<zendral_geom::Spline>()) return spline_lengthened(*s, pick, mode);
    // A kind with no branch above gets the same refusal as a closed polyline.
    return fail(other(kLenWrongKind));
}

std::optional<Measured> measure_len(const EntityKind& kind) {
    if (const auto* a = kind.get<zendral_model::Arc>()) {
        // Radius 2 from 0 to π/2 gives a length of about 3.1416 and an angle of about 1.5708.
        const double s = len_sweep_of(norm_angle(a->start), norm_angle(a->end));
        return Measured{std::abs(a->radius) * s, s};
    }
    if (const auto* e = kind.get<zendral_model::Ellipse>()) {
        // When the parameters coincide the sweep becomes a full turn, so a closed ellipse reports
        // its perimeter even though ellipse_lengthened refuses to change it.
        const double l =
            len_plane_ellipse(*e).arc_length_from(e->start, len_sweep_of(e->start, e->end));
        return Measured{std::isfinite(l) ? l : 0.0, std::nullopt};
    }
    // An invalid spline skips this branch and is left to the chain measurement, which may still
    // yield nothing.
    if (const auto* s = kind.get<zendral_geom::Spline>(); s && s->is_valid())
        return Measured{s->length_between(s->lo(), s->hi()), std::nullopt};
    if (const std::optional<double> l = len_chain_length(kind)) return Measured{*l, std::nullopt};
    return std::nullopt;
}

EngineResult<JsonValue> run_lengthen(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad("lengthen", "`handle` is required"));
    // One object is handled per call; further handles are ignored.
    const Handle handle = handles->front();
    auto source = curves::entity(session, handle);
    if (!source) return fail(source.error());

    const std::optional<LengthenMode> mode = len_mode_of(args);
    // Without a mode the call is a query. It is answered before the layer check, so objects on
    // locked layers can still be measured.
    if (!mode) {
        const std::optional<Measured> m = measure_len(source->kind);
        if (!m) return fail(other(kLenCannotMeasure));
        return JsonValue(json{
            {"length", len_json_number(m->length)},
            {"angle", m->angle ? len_json_number(*m->angle * 180.0 / kLenPi) : json(nullptr)}});
    }
    if (curves::is_locked(session, handle)) return fail(other(kLenLocked));
    const std::optional<Vec2> pick = point_param(args, "pick");
    auto changed = lengthen_kind(source->kind, pick, *mode);
    if (!changed) return fail(changed.error());
    // Must be measured before set_kind, which takes the geometry by move.
    const std::optional<Measured> m = measure_len(*changed);
    const double length = m ? m->length : 0.0;
    if (auto w = set_kind(session, handle, std::move(*changed)); !w) return fail(w.error());
    return JsonValue(json{{"handle", handle.hex()}, {"length", len_json_number(length)}});
}

} // namespace zendral_engine::cmd::objectedit
