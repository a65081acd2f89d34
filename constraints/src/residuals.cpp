/*
 * Turns one prepared constraint into numbers that are zero when the geometry, read from the
 * solver's vector x through the model, satisfies it. Built::eval calls rows_of, which branches on
 * the frozen form and, where several kinds share a form, on the kind. Scale and target must be
 * settled beforehand, because the rows apply them and do not decide sides again. Built::measure
 * takes the same path with the target set to zero to find the present size. Built::curve_at
 * supplies points and tangents both to the contact rows and to the search for their starting
 * angles.
 */
#include "zendral_constraints/residuals.hpp"

#include <array>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace zendral_constraints::residual {

namespace {

using zendral_model::ConstraintType;
using zendral_model::DistAxis;
constexpr double kPi = zendral_geom::kPi;
constexpr double kTau = zendral_geom::kTau;

// The unit direction of a line, or the raw difference when it is too short to
// have one (the rows then degrade smoothly instead of dividing by zero).
Vec2 direction(Vec2 s, Vec2 e) {
    const Vec2 d = e - s;
    const double l = d.len();
    return l > 1e-12 ? d / l : d;
}

// Into [−π, π); 0 when not finite.
double wrap(double a) {
    if (!std::isfinite(a)) return 0.0;
    // Shifting by half a turn lets fmod do the folding. In degrees, 350 becomes 530, then 170, and
    // comes back as -10.
    double r = std::fmod(a + kPi, kTau);
    // The result of fmod has the sign of its input. In degrees, -190 gives -10 here, which is
    // lifted to 350 and ends as 170.
    if (r < 0) r += kTau;
    return r - kPi;
}

// For ends closer than the limit in direction, d is the tiny raw difference and not a unit vector.
struct Line {
    Vec2 s, e, d; // first point, second point, unit direction
};

// Passes on an unreadable line as empty, so that rows_of can give up on the whole constraint.
std::optional<Line> line_of(const Model& m, std::span<const double> x, const GeomRef& r) {
    const auto l = m.line(x, r);
    if (!l) return std::nullopt;
    return Line{l->first, l->second, direction(l->first, l->second)};
}

// The rows of one constraint (at most four), kept on the stack: eval is the
// solver's inner loop and must not allocate.
class Rows {
  public:
    Rows(std::initializer_list<double> values) {
        for (double v : values) push_back(v);
    }
    void push_back(double v) {
        // A fifth value would be dropped silently, so a form that needs more rows must also
        // enlarge the array.
        if (n_ < v_.size()) v_[n_++] = v;
    }
    std::size_t size() const { return n_; }
    // Not checked against the size, so the caller has to compare the index first.
    double operator[](std::size_t i) const { return v_[i]; }

  private:
    std::array<double, 4> v_{};
    std::size_t n_ = 0;
};

// The rows of one constraint; nothing when a reference cannot be read.
std::optional<Rows> rows_of(const Built& b, const Model& m, std::span<const double> x) {
    const auto& refs = b.refs;
    const auto ref = [&](std::size_t i) -> const GeomRef* {
        // An index past the references gives null, and the readers below turn that into an empty
        // result instead of reading out of bounds.
        return i < refs.size() ? &refs[i] : nullptr;
    };
    const auto point = [&](std::size_t i) -> std::optional<Vec2> {
        return ref(i) ? m.point(x, *ref(i)) : std::nullopt;
    };
    const auto line = [&](std::size_t i) -> std::optional<Line> {
        return ref(i) ? line_of(m, x, *ref(i)) : std::nullopt;
    };
    const auto circle = [&](std::size_t i) -> std::optional<std::pair<Vec2, double>> {
        return ref(i) ? m.circle(x, *ref(i)) : std::nullopt;
    };
    const auto ellipse = [&](std::size_t i) -> std::optional<curves::Ell> {
        return ref(i) ? m.ellipse(x, *ref(i)) : std::nullopt;
    };
    const ConstraintType type = b.kind.type;
    const bool distance = type == ConstraintType::distance;

    return std::visit(
        [&](const auto& f) -> std::optional<Rows> {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, form::PointPoint>) {
                const auto p0 = point(0), p1 = point(1);
                if (!p0 || !p1) return std::nullopt;
                if (type == ConstraintType::symmetric) {
                    const auto axis = line(2);
                    if (!axis) return std::nullopt;
                    const Vec2 mid = p0->mid(*p1);
                    // The first row puts the midpoint on the axis, the second makes the connecting
                    // line perpendicular to it. With the x axis, (3,2) and (5,-2) give 0 and 2:
                    // the midpoint fits, but the points are not opposite each other.
                    return Rows{axis->d.cross(mid - axis->s), (*p1 - *p0).dot(axis->d)};
                }
                return Rows{p0->x - p1->x, p0->y - p1->y};
            } else if constexpr (std::is_same_v<F, form::PointLine>) {
                const auto p = point(f.swapped ? 1 : 0);
                const auto l = line(f.swapped ? 0 : 1);
                if (!p || !l) return std::nullopt;
                const double d = l->d.cross(*p - l->s);
                // The signed distance times the frozen side. A point at -4 with scale -1 and
                // target 4 gives 0, while the mirrored point at +4 gives -8 and is pulled back.
                if (distance) return Rows{d * b.scale - b.target};
                return Rows{d};
            } else if constexpr (std::is_same_v<F, form::PointCircle>) {
                const auto p = point(f.swapped ? 1 : 0);
                const auto c = circle(f.swapped ? 0 : 1);
                if (!p || !c) return std::nullopt;
                // Negative inside the circle and positive outside, so the row changes sign across
                // the curve.
                return Rows{(*p - c->first).len() - c->second};
            } else if constexpr (std::is_same_v<F, form::PointEllipse>) {
                const auto p = point(f.swapped ? 1 : 0);
                const auto e = ellipse(f.swapped ? 0 : 1);
                if (!p || !e) return std::nullopt;
                return Rows{e->on(*p)};
            } else if constexpr (std::is_same_v<F, form::SingleLine> ||
                                 std::is_same_v<F, form::TwoPoints>) {
                Vec2 first, second;
                if constexpr (std::is_same_v<F, form::SingleLine>) {
                    if (const auto l = line(0)) {
                        first = l->s, second = l->e;
                    } else if (const auto e = ellipse(0); e && !distance) {
                        // An ellipse stands for its major axis.
                        if (type == ConstraintType::horizontal) return Rows{-2.0 * e->major.y};
                        if (type == ConstraintType::vertical) return Rows{-2.0 * e->major.x};
                        return std::nullopt;
                    } else {
                        return std::nullopt;
                    }
                } else {
                    const auto p0 = point(0), p1 = point(1);
                    if (!p0 || !p1) return std::nullopt;
                    first = *p0, second = *p1;
                }
                if (type == ConstraintType::horizontal) return Rows{first.y - second.y};
                if (type == ConstraintType::vertical) return Rows{first.x - second.x};
                if (!distance) return std::nullopt;
                double measured = 0.0;
                switch (b.kind.axis) {
                // Only this measure is free of sign. The other two run from the first point to the
                // second and rely on scale to become positive.
                case DistAxis::aligned: measured = (second - first).len(); break;
                case DistAxis::horizontal: measured = second.x - first.x; break;
                case DistAxis::vertical: measured = second.y - first.y; break;
                }
                // Points (0,0) and (3,4) measure 5 when aligned, so a target of 7 gives -2.
                return Rows{measured * b.scale - b.target};
            } else if constexpr (std::is_same_v<F, form::TwoLines>) {
                const auto l0 = line(0), l1 = line(1);
                if (!l0 || !l1) return std::nullopt;
                switch (type) {
                case ConstraintType::collinear:
                    // Both ends of the second line are measured from the first, so neither an
                    // offset nor a tilt can remain.
                    return Rows{l0->d.cross(l1->s - l0->s), l0->d.cross(l1->e - l0->s)};
                case ConstraintType::parallel:
                // The sine of the angle between the lines, which is zero for opposite directions
                // too. The order in which a line's ends are stored therefore does not matter.
                case ConstraintType::smooth: return Rows{l0->d.cross(l1->d)};
                case ConstraintType::perpendicular: return Rows{l0->d.dot(l1->d)};
                case ConstraintType::equal:
                    return Rows{(l0->e - l0->s).len() - (l1->e - l1->s).len()};
                case ConstraintType::angular:
                    // The difference is wrapped so that it stays small across the half turn. In
                    // degrees, an angle of 179 against a wanted -179 gives 358, which becomes -2
                    // and not almost a full turn.
                    return Rows{wrap(std::atan2(l0->d.cross(l1->d), l0->d.dot(l1->d)) -
                                     b.scale * b.target)};
                default: return std::nullopt;
                }
            } else if constexpr (std::is_same_v<F, form::OneArc>) {
                const auto sweep = ref(0) ? m.arc_sweep(x, *ref(0)) : std::nullopt;
                if (!sweep) return std::nullopt;
                // Not wrapped, because a sweep may reach a full turn and wrapping would make that
                // equal to no sweep.
                return Rows{*sweep - b.target};
            } else if constexpr (std::is_same_v<F, form::OneCircle>) {
                const auto c = circle(0);
                if (!c) return std::nullopt;
                if (type == ConstraintType::diameter) return Rows{2.0 * c->second - b.target};
                return Rows{c->second - b.target};
            } else if constexpr (std::is_same_v<F, form::TwoCircles>) {
                if (type == ConstraintType::concentric) {
                    // The centre is sought as a circle, then as an ellipse, and last as a plain
                    // point, matching the mix that preparation accepts.
                    const auto centre = [&](std::size_t i) -> std::optional<Vec2> {
                        if (const auto c = circle(i)) return c->first;
                        if (const auto e = ellipse(i)) return e->center;
                        return point(i);
                    };
                    const auto c0 = centre(0), c1 = centre(1);
                    if (!c0 || !c1) return std::nullopt;
                    return Rows{c0->x - c1->x, c0->y - c1->y};
                }
                const auto k0 = circle(0), k1 = circle(1);
                if (!k0 || !k1) return std::nullopt;
                const auto [c0, r0] = *k0;
                const auto [c1, r1] = *k1;
                switch (type) {
                case ConstraintType::tangent:
                    // Touching from outside, the centres are the sum of the radii apart. From
                    // inside it is their difference, which the sign in target keeps positive for
                    // the circle that was larger at the start.
                    if (b.scale > 0) return Rows{(c0 - c1).len() - (r0 + r1)};
                    return Rows{(c0 - c1).len() - (r0 - r1) * b.target};
                case ConstraintType::equal: return Rows{r0 - r1};
                case ConstraintType::symmetric: {
                    const auto axis = line(2);
                    if (!axis) return std::nullopt;
                    const Vec2 mid = c0.mid(c1);
                    // The centres follow the same two rows as symmetric points, and the last row
                    // keeps the radii equal.
                    return Rows{axis->d.cross(mid - axis->s), (c1 - c0).dot(axis->d), r0 - r1};
                }
                default: return std::nullopt;
                }
            } else if constexpr (std::is_same_v<F, form::ThreeLines>) {
                const auto l0 = line(0), l1 = line(1), axis = line(2);
                if (!l0 || !l1 || !axis) return std::nullopt;
                const Vec2 a0 = l0->s, a1 = l0->e;
                // Uses the pairing frozen during preparation. Choosing the nearer ends here again
                // could make the rows jump in the middle of a solve.
                const Vec2 b0 = f.swapped ? l1->e : l1->s;
                const Vec2 b1 = f.swapped ? l1->s : l1->e;
                return Rows{axis->d.cross(a0.mid(b0) - axis->s), (b0 - a0).dot(axis->d),
                            axis->d.cross(a1.mid(b1) - axis->s), (b1 - a1).dot(axis->d)};
            } else if constexpr (std::is_same_v<F, form::LineCircle>) {
                const auto l = line(f.swapped ? 1 : 0);
                const auto c = circle(f.swapped ? 0 : 1);
                if (!l || !c) return std::nullopt;
                // With scale 1 and radius 2, a centre 3 to the left gives 1, and one 2 to the
                // right gives -4. Only the tangent position on the original side is a zero.
                return Rows{b.scale * l->d.cross(c->first - l->s) - c->second};
            } else if constexpr (std::is_same_v<F, form::LineEllipse>) {
                const auto l = line(f.swapped ? 1 : 0);
                const auto e = ellipse(f.swapped ? 0 : 1);
                if (!l || !e) return std::nullopt;
                // Together these two parts give how far the ellipse reaches at right angles to the
                // line, which takes the place of a radius. For major (4,0) and ratio 0.5, a
                // horizontal line gives 0 and 2, so a reach of 2, and a vertical one gives 4 and
                // 0, so a reach of 4.
                const double across = e->major.cross(l->d);
                const double along = e->ratio * e->major.dot(l->d);
                return Rows{b.scale * l->d.cross(e->center - l->s) -
                            std::sqrt(across * across + along * along)};
            } else if constexpr (std::is_same_v<F, form::CurveContact>) {
                const std::size_t at = b.aux_at;
                // The two contact angles are unknowns stored in x from aux_at on. If x does not
                // hold both, there are no rows.
                if (std::size_t{at} + 2 > x.size()) return std::nullopt;
                const auto a = Built::curve_at(refs, 0, m, x, x[at]);
                const auto c = Built::curve_at(refs, 1, m, x, x[at + 1]);
                if (!a || !c) return std::nullopt;
                // Tangents have the length of the curve's speed, so they are scaled to one to keep
                // the third row independent of size. A vanishing tangent becomes zero instead of
                // being divided.
                const auto unit = [](Vec2 t) { return t.len() > 1e-9 ? t / t.len() : Vec2{}; };
                return Rows{a->first.x - c->first.x, a->first.y - c->first.y,
                            unit(a->second).cross(unit(c->second))};
            } else if constexpr (std::is_same_v<F, form::SplineEnd>) {
                // The form stores which reference is the spline, and the other one is read as a
                // line, circle or ellipse in that order.
                const std::size_t other = f.spline == 0 ? 1 : 0;
                if (!ref(f.spline) || !ref(other)) return std::nullopt;
                const auto fr = m.end_frame(x, *ref(f.spline), f.at_end);
                if (!fr) return std::nullopt;
                if (const auto l = line(other))
                    return Rows{l->d.cross(fr->point - l->s), fr->tangent.cross(l->d)};
                if (const auto c = circle(other)) {
                    Vec2 n = fr->point - c->first;
                    // At the centre of the circle there is no radial direction, and the tiny raw
                    // vector is kept to avoid dividing by zero.
                    if (n.len() > 1e-12) n = n / n.len();
                    // A tangent of the circle is perpendicular to its radius, hence the dot
                    // product here where the line uses a cross product.
                    return Rows{(fr->point - c->first).len() - c->second, fr->tangent.dot(n)};
                }
                if (const auto e = ellipse(other))
                    return Rows{e->on(fr->point), fr->tangent.dot(e->normal(fr->point))};
                return std::nullopt;
            } else if constexpr (std::is_same_v<F, form::EndToEnd>) {
                if (!ref(0) || !ref(1)) return std::nullopt;
                // The ends were chosen during preparation and stay the same even if another pair
                // comes closer while solving.
                const auto f0 = m.end_frame(x, *ref(0), f.first_at_end);
                const auto f1 = m.end_frame(x, *ref(1), f.second_at_end);
                if (!f0 || !f1) return std::nullopt;
                // The direction leaving the first curve and the one entering the second.
                const Vec2 t0 = f.first_at_end ? f0->tangent : -f0->tangent;
                const Vec2 t1 = f.second_at_end ? -f1->tangent : f1->tangent;
                Rows rows{f0->point.x - f1->point.x, f0->point.y - f1->point.y, t0.cross(t1)};
                if (f.smooth) {
                    // Running along a curve backwards reverses the sign of its curvature, so it is
                    // flipped under the same condition as the tangent. A curvature of 0.5 at a
                    // start joint counts as -0.5 for the first curve.
                    const double k0 = f.first_at_end ? f0->curvature : -f0->curvature;
                    const double k1 = f.second_at_end ? -f1->curvature : f1->curvature;
                    rows.push_back(k0 - k1);
                }
                return rows;
            } else if constexpr (std::is_same_v<F, form::FixPoint>) {
                const auto p = point(0);
                if (!p) return std::nullopt;
                // Compared with the position stored at preparation, not with the previous step, so
                // the point cannot drift.
                return Rows{p->x - f.held.x, p->y - f.held.y};
            } else {
                // A form added to the variant without a branch of its own stops the build here.
                static_assert(std::is_same_v<F, form::Locked>);
                // No rows, which differs from the empty result of an unreadable reference.
                return Rows{};
            }
        },
        b.form);
}

} // namespace

// Appends to out without clearing it, so the rows of several constraints can follow each other.
// Exactly as many values as rows says are added, with zeros in place of unreadable ones, which
// keeps the positions of later rows fixed.
void Built::eval(const Model& model, std::span<const double> x, std::vector<double>& out) const {
    const auto r = rows_of(*this, model, x);
    for (std::uint32_t i = 0; i < rows; ++i) out.push_back(r && i < r->size() ? (*r)[i] : 0.0);
}

double Built::measure(const Model& model, std::span<const double> x) const {
    // Without rows nothing would be appended, and front() below needs at least one value.
    if (rows == 0) return 0.0;
    Built probe = *this;
    // Without a target the first row is the measured size, apart from the sign that scale gave it.
    // A horizontal distance of -6 with scale -1 comes out as 6. Working on a copy leaves the
    // constraint itself unchanged.
    probe.target = 0.0;
    std::vector<double> out;
    probe.eval(model, x, out);
    const double v = std::abs(out.front());
    // Angles are in radians inside the rows, while callers give and receive degrees.
    return kind.type == ConstraintType::angular ? v * 180.0 / kPi : v;
}

// Returns the point at parameter t and the derivative there, which is not of unit length. An arc
// is treated as its full circle, since t is not limited to the sweep. Empty for a reference that
// is neither circle nor ellipse.
std::optional<std::pair<Vec2, Vec2>> Built::curve_at(const std::vector<GeomRef>& refs,
                                                     std::size_t which, const Model& model,
                                                     std::span<const double> x, double t) {
    if (which >= refs.size()) return std::nullopt;
    const double c = std::cos(t), s = std::sin(t);
    if (const auto k = model.circle(x, refs[which])) {
        const auto [centre, r] = *k;
        // Centre (1,1), radius 2 and a quarter turn give the point (1,3) and the tangent (-2,0).
        return std::pair{centre + r * Vec2{c, s}, r * Vec2{-s, c}};
    }
    if (const auto e = model.ellipse(x, refs[which])) {
        // The minor axis is the major one turned by a right angle and shortened by the ratio. t
        // therefore counts along these two axes and is in general not the angle seen from the
        // centre.
        const Vec2 minor = e->ratio * e->major.perp();
        return std::pair{e->center + c * e->major + s * minor, c * minor - s * e->major};
    }
    return std::nullopt;
}

} // namespace zendral_constraints::residual
