// Preparing a constraint for solving: the geometry is read once, and every
// choice that must survive the solve (which side, which direction, which
// ends, which pairing) is frozen into the Built record here, so that the
// solver cannot flip a circle across a line or a dimension to its opposite.
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_constraints/residuals.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_constraints::residual {

// Named so that these helpers stay apart from the residuals' own in one unity batch.
namespace prep {
namespace {

using zendral_base::fail;
using zendral_base::Result;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_model::ConstraintType;
using zendral_model::DistAxis;
using zendral_model::SubKind;

// Starting value for the nearest-candidate searches below. They also test whether a best exists
// yet, so the first finite distance wins whatever this value is.
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string needs(const ConstraintKind& kind, std::string_view what) {
    return std::string(kind.name()) + " needs " + std::string(what);
}

// Ends no more than 1e-12 apart give the raw difference instead of a unit vector. Cross products
// with it then come out near zero rather than NaN.
Vec2 direction(Vec2 s, Vec2 e) {
    const Vec2 d = e - s;
    const double l = d.len();
    return l > 1e-12 ? d / l : d;
}

// The ends of a curve a joint may use, given the part named.
std::vector<bool> candidate_ends(const GeomRef& r) {
    // True stands for the end of the curve and false for its start. A reference that names neither
    // offers both, start first, and since the searches replace a candidate only by a strictly
    // nearer one, a tie goes to the start.
    if (r.sub.kind == SubKind::end) return {true};
    if (r.sub.kind == SubKind::start) return {false};
    return {false, true};
}

// Asks what a reference can be read as at the position x. Indices are not checked against the size
// of refs, so the number of references has to be tested before a probe. It holds refs by reference
// and must not be used once the owning Built has been moved from.
struct Look {
    const Model& m;
    std::span<const double> x;
    const std::vector<GeomRef>& refs;

    bool point(std::size_t i) const { return m.point(x, refs[i]).has_value(); }
    bool line(std::size_t i) const { return m.line(x, refs[i]).has_value(); }
    bool circle(std::size_t i) const { return m.circle(x, refs[i]).has_value(); }
    bool ellipse(std::size_t i) const { return m.ellipse(x, refs[i]).has_value(); }
    bool spline(std::size_t i) const { return m.is_spline(refs[i]); }
};

// The centre side of a line: −1 right of it, +1 on it or left.
double side(const Model& m, std::span<const double> x, const GeomRef& line, Vec2 centre) {
    // Dereferenced without a test below, so a caller must already know that the reference reads as
    // a line.
    const auto l = m.line(x, line);
    const Vec2 d = direction(l->first, l->second);
    // For a line from (0,0) to (10,0) and a centre at (3,-2) the cross product is -2, so the side
    // is -1. The tangent row multiplies by this sign, which makes the distance count as +2 for as
    // long as the centre stays on that side.
    return d.cross(centre - l->first) < 0 ? -1.0 : 1.0;
}

// Needs two references, which choose_form has checked. Splines are handled first because they are
// joined at an end. The remaining pairs are tried in order and the first match wins.
Result<Built> tangent_or_smooth(Built b, const Model& m, std::span<const double> x) {
    const Look g{m, x, b.refs};
    const bool smooth = b.kind.type == ConstraintType::smooth;
    if (g.spline(0) || g.spline(1)) {
        // Smooth compares curvature at a joint, so with a spline involved it needs two ends that
        // meet, even when the partner is a line or an arc. Tangent needs that only between two
        // splines.
        if (smooth || (g.spline(0) && g.spline(1))) {
            std::optional<form::EndToEnd> best;
            double best_d = kInf;
            for (const bool e0 : candidate_ends(b.refs[0]))
                for (const bool e1 : candidate_ends(b.refs[1])) {
                    // Up to four pairings are compared, and the one whose ends lie closest now is
                    // kept. An end for which the model gives no frame drops out, so naming an
                    // unusable end leads to the failure below.
                    const auto f0 = m.end_frame(x, b.refs[0], e0);
                    const auto f1 = m.end_frame(x, b.refs[1], e1);
                    if (!f0 || !f1) continue;
                    const double d = f0->point.dist(f1->point);
                    // A NaN distance would fail the comparison and slip in as best, so it is
                    // rejected first.
                    if (!std::isfinite(d) || (best && d >= best_d)) continue;
                    best = form::EndToEnd{e0, e1, smooth};
                    best_d = d;
                }
            if (!best)
                return fail(std::string(b.kind.name()) +
                            " needs an open spline and a line, arc, elliptical arc, polyline "
                            "segment or open spline");
            b.form = *best;
            // Two rows make the points meet, one aligns the directions, and smooth adds one for
            // curvature.
            b.rows = smooth ? 4 : 3;
            return b;
        }
        // The index of the spline is stored in the form, since the constraint may name its two
        // references in either order.
        const std::uint8_t s = g.spline(0) ? 0 : 1;
        const std::size_t other = s == 0 ? 1 : 0;
        std::optional<form::SplineEnd> best;
        double best_d = kInf;
        for (const bool e : candidate_ends(b.refs[s])) {
            const auto fr = m.end_frame(x, b.refs[s], e);
            if (!fr) continue;
            const Vec2 p = fr->point;
            // Only the two ends of the same spline are compared with each other, so the measure
            // may differ by kind of partner. A line counts as unbounded: for one along the x axis,
            // an end at (20,3) is 3 away even if the segment stops at x = 10.
            double d = kInf;
            if (const auto l = m.line(x, b.refs[other]))
                d = std::abs(direction(l->first, l->second).cross(p - l->first));
            else if (const auto c = m.circle(x, b.refs[other]))
                d = std::abs((p - c->first).len() - c->second);
            else if (const auto el = m.ellipse(x, b.refs[other]))
                d = std::abs(el->on(p));
            else
                continue;
            if (!std::isfinite(d) || (best && d >= best_d)) continue;
            best = form::SplineEnd{e, s};
            best_d = d;
        }
        if (!best)
            return fail("Tangent needs an open spline and a line, circle, arc, ellipse or spline");
        b.form = *best;
        // One row puts the spline end on the other curve, the other aligns its tangent.
        b.rows = 2;
        return b;
    }

    // The forms below have one row, except for the curve contact, which raises this to three.
    b.rows = 1;
    if (g.line(0) && g.circle(1)) {
        b.form = form::LineCircle{false};
        // Frozen now, because during the solve the centre may move and a side worked out again
        // could change between steps.
        b.scale = side(m, x, b.refs[0], m.circle(x, b.refs[1])->first);
        return b;
    }
    if (g.line(1) && g.circle(0)) {
        b.form = form::LineCircle{true};
        b.scale = side(m, x, b.refs[1], m.circle(x, b.refs[0])->first);
        return b;
    }
    if (g.circle(0) && g.circle(1)) {
        const auto c0 = *m.circle(x, b.refs[0]);
        const auto c1 = *m.circle(x, b.refs[1]);
        const double dist = c0.first.dist(c1.first);
        b.form = form::TwoCircles{};
        // A centre distance below the larger radius is taken as one circle inside the other (-1),
        // otherwise as touching from outside (+1). Radii 5 and 2 with centres 2.5 apart give -1,
        // and the solve then aims for a distance of 3, not 7.
        b.scale = dist < std::max(std::abs(c0.second), std::abs(c1.second)) ? -1.0 : 1.0;
        // Used by the inside case to keep the difference of radii positive: radii 2 and 5 give (2
        // - 5) * -1 = 3. It also fixes which circle is the outer one.
        b.target = c1.second > c0.second ? -1.0 : 1.0;
        return b;
    }
    if (g.line(0) && g.ellipse(1)) {
        b.form = form::LineEllipse{false};
        b.scale = side(m, x, b.refs[0], m.ellipse(x, b.refs[1])->center);
        return b;
    }
    if (g.line(1) && g.ellipse(0)) {
        b.form = form::LineEllipse{true};
        b.scale = side(m, x, b.refs[1], m.ellipse(x, b.refs[0])->center);
        return b;
    }
    // Two circles have returned above, so at least one ellipse is involved. The contact is
    // described by one angle on each curve, and these become extra unknowns starting from the
    // sampled guess.
    if ((g.circle(0) || g.ellipse(0)) && (g.circle(1) || g.ellipse(1))) {
        const auto guess = Built::contact_guess(b.refs, m, x);
        if (!guess) return fail(std::string(b.kind.name()) + " could not find where the curves touch");
        b.form = form::CurveContact{};
        // Two rows bring the points at the two angles together, the third makes the tangents
        // parallel.
        b.rows = 3;
        b.aux = {guess->first, guess->second};
        return b;
    }
    // Between two lines smooth comes down to equal direction. The single row does not pull their
    // ends together.
    if (smooth && g.line(0) && g.line(1)) {
        b.form = form::TwoLines{};
        return b;
    }
    return fail(needs(b.kind, "a line and a circle/arc/ellipse, two curves, or a spline end and a curve"));
}

// The form and rows by kind; target and scale are settled afterwards.
Result<Built> choose_form(Built b, const Model& m, std::span<const double> x) {
    // Within a kind the tests run from top to bottom and the first reading that fits decides the
    // form, so their order matters.
    const Look g{m, x, b.refs};
    const std::size_t n = b.refs.size();
    const ConstraintKind kind = b.kind;
    // Sets form and row count together. The count has to match what rows_of returns for that form
    // and kind, since eval fills missing rows with zero and drops surplus ones.
    const auto set = [&](Form f, std::uint32_t rows) -> Result<Built> {
        b.form = f;
        b.rows = rows;
        return b;
    };
    switch (kind.type) {
        case ConstraintType::coincident:
            // Comes before the probes, which index the references unchecked.
            if (n != 2) return fail(needs(kind, "two references"));
            if (g.point(0) && g.point(1)) return set(form::PointPoint{}, 2);
            if (g.point(0) && g.line(1)) return set(form::PointLine{false}, 1);
            if (g.point(1) && g.line(0)) return set(form::PointLine{true}, 1);
            if (g.point(0) && g.circle(1)) return set(form::PointCircle{false}, 1);
            if (g.point(1) && g.circle(0)) return set(form::PointCircle{true}, 1);
            if (g.point(0) && g.ellipse(1)) return set(form::PointEllipse{false}, 1);
            if (g.point(1) && g.ellipse(0)) return set(form::PointEllipse{true}, 1);
            return fail(needs(kind, "two points, or a point and a line/circle/arc/ellipse"));
        case ConstraintType::collinear:
        case ConstraintType::parallel:
        case ConstraintType::perpendicular:
            if (n == 2 && g.line(0) && g.line(1))
                return set(form::TwoLines{}, kind.type == ConstraintType::collinear ? 2 : 1);
            return fail(needs(kind, "two lines"));
        case ConstraintType::concentric: {
            // One side may be a plain point, but not both. The form is shared with circle pairs
            // even for ellipses and points, because only the centres are read.
            const auto round = [&](std::size_t i) { return g.circle(i) || g.ellipse(i); };
            if (n == 2 && (round(0) || g.point(0)) && (round(1) || g.point(1)) &&
                (round(0) || round(1)))
                return set(form::TwoCircles{}, 2);
            return fail(needs(kind, "two circles, arcs or ellipses"));
        }
        case ConstraintType::fix:
            if (n != 1) return fail(needs(kind, "one reference"));
            // An object with lock indices gets no equations at all. A plain point is instead held
            // by two rows at the position it has now.
            if (m.lock_indices(b.refs[0])) return set(form::Locked{}, 0);
            if (const auto p = m.point(x, b.refs[0])) return set(form::FixPoint{*p}, 2);
            return fail(needs(kind, "a point or an object"));
        case ConstraintType::horizontal:
        case ConstraintType::vertical:
            if (n == 1 && (g.line(0) || g.ellipse(0))) return set(form::SingleLine{}, 1);
            if (n == 2 && g.point(0) && g.point(1)) return set(form::TwoPoints{}, 1);
            return fail(needs(kind, "a line, an ellipse or two points"));
        case ConstraintType::tangent:
        case ConstraintType::smooth:
            if (n != 2) return fail(needs(kind, "two objects"));
            return tangent_or_smooth(std::move(b), m, x);
        case ConstraintType::symmetric: {
            // The third reference is the symmetry line, and the probes on it rely on the count
            // being tested first.
            if (n != 3 || !g.line(2)) return fail(needs(kind, "two objects and a symmetry line"));
            if (g.point(0) && g.point(1)) return set(form::PointPoint{}, 2);
            if (g.line(0) && g.line(1)) {
                const auto [a0, a1] = *m.line(x, b.refs[0]);
                const auto [b0, b1] = *m.line(x, b.refs[1]);
                const auto [s0, s1] = *m.line(x, b.refs[2]);
                const auto mir = [&](Vec2 p) { return p.mirror(s0, s1); };
                // Decides which ends mirror each other. Across the y axis, a line from (1,0) to
                // (1,5) and one from (-1,5) to (-1,0) cost 5 + 5 as given and 0 when exchanged, so
                // swapped is true.
                const bool swapped = mir(a0).dist(b0) + mir(a1).dist(b1) >
                                     mir(a0).dist(b1) + mir(a1).dist(b0);
                return set(form::ThreeLines{swapped}, 4);
            }
            // Two rows for the centres and one for equal radii.
            if (g.circle(0) && g.circle(1)) return set(form::TwoCircles{}, 3);
            return fail(needs(kind, "two points, lines or circles and a symmetry line"));
        }
        case ConstraintType::equal:
            if (n != 2) return fail(needs(kind, "two objects"));
            if (g.line(0) && g.line(1)) return set(form::TwoLines{}, 1);
            if (g.circle(0) && g.circle(1)) return set(form::TwoCircles{}, 1);
            return fail(needs(kind, "two lines or two circles/arcs"));
        case ConstraintType::distance:
            if (n == 1 && g.line(0)) return set(form::SingleLine{}, 1);
            if (n == 2 && g.point(0) && g.point(1)) return set(form::TwoPoints{}, 1);
            // A point and a line have only a perpendicular distance, so horizontal and vertical
            // dimensions are refused for them.
            if (n == 2 && kind.axis == DistAxis::aligned) {
                if (g.point(0) && g.line(1)) return set(form::PointLine{false}, 1);
                if (g.point(1) && g.line(0)) return set(form::PointLine{true}, 1);
            }
            return fail(needs(kind, "a line or two points"));
        case ConstraintType::angular:
            if (n == 1 && m.arc_sweep(x, b.refs[0])) return set(form::OneArc{}, 1);
            if (n == 2 && g.line(0) && g.line(1)) return set(form::TwoLines{}, 1);
            return fail(needs(kind, "two lines or an arc"));
        case ConstraintType::radius:
        case ConstraintType::diameter:
            if (n == 1 && g.circle(0)) return set(form::OneCircle{}, 1);
            return fail(needs(kind, "a circle or arc"));
    }
    // The cases above all return, so this answers a type that is not among them.
    return fail(needs(kind, "references it can use"));
}

} // namespace
} // namespace prep


// Chooses the form first and then settles scale and target, which depend on it. The value is in
// degrees for an angular constraint and is ignored by kinds that carry none. x must hold the
// geometry as it stands before the solve.
zendral_base::Result<Built> Built::prepare(const zendral_model::Constraint& constraint, const Model& model,
                             std::span<const double> x, double value) {
    Built b;
    b.refs = constraint.refs;
    b.id = constraint.id;
    b.kind = constraint.kind;
    auto chosen = prep::choose_form(std::move(b), model, x);
    if (!chosen) return chosen;
    b = std::move(chosen).value();

    const std::string name(b.kind.name());
    switch (b.kind.type) {
        case zendral_model::ConstraintType::distance: {
            // An aligned length between two points has no sign to keep. Horizontal, vertical and
            // point-to-line distances do.
            const bool signed_axis = b.kind.axis != zendral_model::DistAxis::aligned ||
                                     std::holds_alternative<form::PointLine>(b.form);
            if (signed_axis) {
                // Keep the side or direction the geometry has now.
                std::vector<double> trial;
                // Has to run before target is set, so that the row shows the sign of the measured
                // distance alone. From x = 10 to x = 4 the measure is -6, which gives scale -1,
                // and a value of 6 is then met without moving anything.
                b.eval(model, x, trial);
                b.scale = !trial.empty() && trial.front() < 0 ? -1.0 : 1.0;
            }
            // Zero is allowed. A negative value is refused because the direction is carried by
            // scale.
            if (!std::isfinite(value) || value < 0) return zendral_base::fail(name + " value must be non-negative");
            b.target = value;
            break;
        }
        case zendral_model::ConstraintType::angular: {
            const bool arc = std::holds_alternative<form::OneArc>(b.form);
            if (!arc) {
                // Both lines can be read, since otherwise choose_form would have failed.
                const auto l0 = *model.line(x, b.refs[0]);
                const auto l1 = *model.line(x, b.refs[1]);
                const Vec2 d0 = prep::direction(l0.first, l0.second), d1 = prep::direction(l1.first, l1.second);
                // Keeps the turning sense from the first line to the second. Directions (1,0) and
                // (0,-1) give a negative angle, so a value of 90 holds the second line at -90
                // degrees.
                b.scale = std::atan2(d0.cross(d1), d0.dot(d1)) < 0 ? -1.0 : 1.0;
            }
            const double t = value * zendral_geom::kPi / 180.0;
            // Two lines can differ by at most half a turn, while an arc may sweep a full one.
            if (!std::isfinite(t) || std::abs(t) > (arc ? zendral_geom::kTau : zendral_geom::kPi)) return zendral_base::fail("angle out of range");
            b.target = t;
            break;
        }
        case zendral_model::ConstraintType::radius:
        case zendral_model::ConstraintType::diameter:
            // Unlike a distance, a radius or diameter of zero is refused. The negated comparison
            // is also false-proof against NaN.
            if (!std::isfinite(value) || !(value > 0)) return zendral_base::fail(name + " value must be positive");
            b.target = value;
            break;
        // Must leave scale and target alone, because tangency has already set them in choose_form.
        default:
            break;
    }
    return b;
}

// Samples both curves and returns the angles of the closest pair, as a starting point for the
// solver and not as the exact contact. Empty when there are fewer than two references or one of
// them is neither circle nor ellipse.
std::optional<std::pair<double, double>> Built::contact_guess(const std::vector<GeomRef>& refs,
                                                              const Model& model,
                                                              std::span<const double> x) {
    if (refs.size() < 2) return std::nullopt;
    const auto samples = [&](std::size_t which) {
        std::vector<std::pair<double, Vec2>> out;
        for (int i = 0; i < 72; ++i) {
            // Steps of 5 degrees from 0 to 355, so i = 18 is a quarter turn. The full turn is left
            // out because it repeats the first sample.
            const double t = i * zendral_geom::kPi / 36.0;
            if (const auto p = curve_at(refs, which, model, x, t)) out.emplace_back(t, p->first);
        }
        return out;
    };
    const auto s0 = samples(0);
    const auto s1 = samples(1);
    std::optional<std::pair<double, double>> best;
    double best_d = prep::kInf;
    for (const auto& [t0, p0] : s0)
        for (const auto& [t1, p1] : s1) {
            const double d = p0.dist(p1);
            // Equal distances keep the earlier pair, so the same geometry gives the same guess
            // each time.
            if (!std::isfinite(d) || (best && d >= best_d)) continue;
            best = std::pair{t0, t1};
            best_d = d;
        }
    return best;
}

} // namespace zendral_constraints::residual
