/*
 * Reduces entities to infinite lines or full circles in the XY plane and finds circles tangent to
 * them. With a known radius, ttr offsets both objects by it, crosses the offsets to get candidate
 * centres and checks every finite candidate against the original objects. For three objects, ttt
 * writes each possible contact as a signed equation and solves for centre and radius by Newton
 * steps over the combinations. Both solvers rate a solution by the summed distance from its touch
 * points to the picks, so touch has to choose the same contact point that the tangency tests
 * assume.
 */
#include "cmd/draw/tangent.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>

#include "zendral_base/overloaded.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::cmd::curves {

using zendral_geom::Vec2;

namespace {

// Elevation is dropped, so objects at different heights are treated as if they lay in one plane.
Vec2 flat(zendral_geom::Vec3 p) {
    return {p.x, p.y};
}

// Distance from q to one polyline piece: to the clamped foot on a straight
// piece, to the nearest point of the arc on an arc piece.
double piece_distance(const zendral_geom::Segment& s, Vec2 q) {
    // A piece that is not a line is taken to be an arc, without a further test.
    if (const zendral_geom::Line* l = s.as_line()) return l->dist(q);
    return s.as_arc()->arc.closest(q).dist(q);
}

// The start of a ray is not kept, so a tangency behind its base point is possible.
TanObj infinite_line(const zendral_model::RayLine& r) {
    const Vec2 base = flat(r.base);
    return TanObj{TanObj::Line{base, base + flat(r.dir)}};
}

std::optional<TanObj> nearest_piece(const zendral_model::LwPolyline& pl, Vec2 q) {
    const zendral_geom::Polyline path{pl.vertices, pl.closed};
    const std::vector<zendral_geom::Segment> pieces = path.segments();
    const zendral_geom::Segment* best = nullptr;
    double best_d = 0.0;
    for (const zendral_geom::Segment& s : pieces) {
        const double d = piece_distance(s, q);
        // Only a strictly nearer piece replaces the current one, so the first
        // of equally near pieces wins; the total order keeps NaN last.
        if (!best || std::strong_order(d, best_d) < 0) {
            best = &s;
            best_d = d;
        }
    }
    // A polyline without segments leaves no best piece and gives no object.
    if (!best) return std::nullopt;
    // The chosen piece is widened to its whole line or circle, so the touch point may lie beyond
    // the ends of the piece.
    if (const zendral_geom::Line* l = best->as_line())
        return TanObj{TanObj::Line{l->start, l->end}};
    const zendral_geom::Arc& a = best->as_arc()->arc;
    return TanObj{TanObj::Circle{a.center, std::fabs(a.radius)}};
}

// How far a circle of radius r centred at x is from touching the object.
double tangency_error(const TanObj& obj, Vec2 x, double r) {
    // Two circles touch at centre distance R + r from outside, or |R − r| when one lies within the
    // other; the smaller miss counts. For R = 5 and r = 2 those distances are 7 and 3, so a centre
    // 6.5 away has an error of 0.5.
    return std::visit(
        zendral_base::Overloaded{
            [&](const TanObj::Circle& c) {
                const double d = x.dist(c.center);
                return std::min(std::fabs(d - (c.radius + r)),
                                std::fabs(d - std::fabs(c.radius - r)));
            },
            [&](const TanObj::Line&) { return std::fabs(x.dist(obj.touch(x, r)) - r); },
        },
        obj.v);
}

// The crossings of two offsets of the objects: candidate centres.
std::vector<Vec2> crossings(const TanObj& a, const TanObj& b) {
    namespace ix = zendral_geom::intersect;
    // Offsetting keeps a line a line and a circle a circle, so three pairings cover the cases.
    const auto* la = std::get_if<TanObj::Line>(&a.v);
    const auto* lb = std::get_if<TanObj::Line>(&b.v);
    const auto* ca = std::get_if<TanObj::Circle>(&a.v);
    const auto* cb = std::get_if<TanObj::Circle>(&b.v);
    std::vector<Vec2> out;
    if (la && lb) {
        if (auto x = ix::line_line_infinite(la->a, la->b, lb->a, lb->b)) out.push_back(x->point);
    } else if (la || lb) {
        // Exactly one of the two is a line in this branch, which makes the other one the circle
        // whichever order they came in.
        const TanObj::Line& l = la ? *la : *lb;
        const TanObj::Circle& c = ca ? *ca : *cb;
        for (const ix::LinePoint& p : ix::line_circle(zendral_geom::Line{l.a, l.b},
                                                      zendral_geom::Circle{c.center, c.radius}))
            out.push_back(p.point);
    } else {
        out = ix::circle_circle({ca->center, ca->radius}, {cb->center, cb->radius});
    }
    return out;
}

// The value and gradient (∂/∂x, ∂/∂y, ∂/∂ρ) of one tangency equation.
struct EqValue {
    double f = 0.0;
    std::array<double, 3> grad{};
};

EqValue evaluate(const TanEq& eq, Vec2 x, double rho) {
    // The normal is a unit vector, so n·X + g is the signed distance from the line. For the x axis
    // run left to right, X = (3, 2) and ρ = 2 give a residual of 0 on side +1 and 4 on side −1.
    if (eq.form == TanEq::Form::line) {
        const double sigma = eq.side;
        return {eq.normal.dot(x) + eq.offset - sigma * rho, {eq.normal.x, eq.normal.y, -sigma}};
    }
    const Vec2 rel = x - eq.center;
    const double d = rel.len();
    // The gradient of |X − c| is the unit vector away from c. The floor on d yields a zero vector
    // when X is the centre itself, where a plain division would give NaN.
    const Vec2 g = rel / std::max(d, 1e-12);
    // The sign of the last gradient entry follows how the distance changes with ρ. Enclosing (r =
    // 2, ρ = 5, distance 3) and outside (r = 2, ρ = 3, distance 5) need more distance as ρ grows;
    // inside (r = 5, ρ = 2, distance 3) needs less, hence +1.
    if (eq.enclosing) return {d + eq.radius - rho, {g.x, g.y, -1.0}};
    if (eq.side > 0) return {d - (eq.radius + rho), {g.x, g.y, -1.0}};
    return {d - (eq.radius - rho), {g.x, g.y, 1.0}};
}

// Expands along the first row; ttt uses it both for the Jacobian and for the column-replaced
// matrices of Cramer's rule.
double det3(const std::array<std::array<double, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

} // namespace

std::optional<TanObj> TanObj::from_kind(const zendral_model::EntityKind& kind, Vec2 q) {
    using Out = std::optional<TanObj>;
    // The generic handler at the end catches the kinds that have no handler of their own and gives
    // no object for them.
    return kind.visit(zendral_base::Overloaded{
        [](const zendral_model::Line& l) -> Out {
            const Vec2 a = flat(l.a), b = flat(l.b);
            // The negated comparison turns away NaN lengths as well as lines too short to have a
            // usable direction.
            if (!(a.dist(b) > 1e-9)) return std::nullopt;
            return TanObj{Line{a, b}};
        },
        [](const zendral_model::Circle& c) -> Out {
            // Offsets and tangency equations count on a radius that is not negative, so the sign
            // is removed here and for arcs.
            return TanObj{Circle{flat(c.center), std::fabs(c.radius)}};
        },
        [](const zendral_model::Arc& a) -> Out {
            return TanObj{Circle{flat(a.center), std::fabs(a.radius)}};
        },
        [&](const zendral_model::LwPolyline& pl) -> Out { return nearest_piece(pl, q); },
        [](const zendral_model::Ray& r) -> Out { return infinite_line(r); },
        [](const zendral_model::XLine& r) -> Out { return infinite_line(r); },
        [](const auto&) -> Out { return std::nullopt; },
    });
}

Vec2 TanObj::touch(Vec2 p, double r) const {
    return std::visit(zendral_base::Overloaded{
                          [&](const Line& l) {
                              const Vec2 d = l.b - l.a;
                              const double l2 = d.dot(d);
                              // The parameter is not clamped to 0..1, because the line is infinite
                              // and the foot may lie outside a and b. A line of almost no length
                              // uses a as its foot.
                              const double t = l2 <= 1e-18 ? 0.0 : (p - l.a).dot(d) / l2;
                              return l.a + d * t;
                          },
                          [&](const Circle& c) {
                              const Vec2 rel = p - c.center;
                              const double d = rel.len();
                              // At the centre no direction is preferred, so +X is taken to keep
                              // the result defined.
                              Vec2 u = d > 1e-9 ? rel / d : Vec2{1.0, 0.0};
                              // A length that overflows to infinity can make the quotient zero,
                              // which would put both ends of the diameter at the centre.
                              if (u == Vec2{}) u = {1.0, 0.0};
                              const Vec2 near = c.center + u * c.radius;
                              const Vec2 far = c.center - u * c.radius;
                              // The far end is needed when the circle sought encloses this one.
                              // For radius 5 at the origin and p = (3, 0), r = 2 picks the near
                              // end (5, 0), at distance 2, while r = 8 picks the far end (−5, 0),
                              // at distance 8.
                              return std::fabs(near.dist(p) - r) <= std::fabs(far.dist(p) - r)
                                         ? near
                                         : far;
                          },
                      },
                      v);
}

std::vector<TanObj> TanObj::offsets(double d) const {
    return std::visit(
        zendral_base::Overloaded{
            [&](const Circle& c) {
                std::vector<TanObj> out{TanObj{Circle{c.center, std::fabs(c.radius + d)}}};
                // The absolute value lets one circle serve two cases: with radius 5, d = 2 gives 3
                // for a circle inside and d = 8 also gives 3 for a circle around it. Equal radii
                // leave nothing to offset to, so that entry is left out.
                const double inner = std::fabs(c.radius - d);
                if (inner > 1e-9) out.push_back(TanObj{Circle{c.center, inner}});
                return out;
            },
            [&](const Line& l) {
                const Vec2 dir = l.b - l.a;
                const double len = dir.len();
                // Too short a line has no direction; its normal becomes zero and both parallels
                // fall onto the line itself.
                const Vec2 n = len > 1e-9 ? dir.perp() / len : Vec2{};
                return std::vector<TanObj>{
                    TanObj{Line{l.a + n * d, l.b + n * d}},
                    TanObj{Line{l.a - n * d, l.b - n * d}},
                };
            },
        },
        v);
}

std::vector<TanEq> eq_variants(const TanObj& obj) {
    return std::visit(zendral_base::Overloaded{
                          [](const TanObj::Circle& c) {
                              TanEq e;
                              e.form = TanEq::Form::circle;
                              e.center = c.center;
                              e.radius = c.radius;
                              // The three variants share centre and radius and differ only in side
                              // and the enclosing flag. evaluate tests enclosing first, so side 0
                              // is not read as inside.
                              TanEq outside = e, inside = e, enclosing = e;
                              outside.side = 1;
                              inside.side = -1;
                              enclosing.side = 0;
                              enclosing.enclosing = true;
                              return std::vector<TanEq>{outside, inside, enclosing};
                          },
                          [](const TanObj::Line& l) {
                              const Vec2 u = (l.b - l.a).unit();
                              TanEq e;
                              e.form = TanEq::Form::line;
                              e.normal = u.perp();
                              // The offset is −n·a, which makes the equation zero on the line. A
                              // line through (0, 3) heading along +X has n = (0, 1) and g = −3, so
                              // it reads y − 3.
                              e.offset = u.y * l.a.x - u.x * l.a.y;
                              TanEq left = e, right = e;
                              left.side = 1;
                              right.side = -1;
                              return std::vector<TanEq>{left, right};
                          },
                      },
                      obj.v);
}

std::optional<zendral_geom::Circle> ttr(const TanObj& o1, Vec2 q1, const TanObj& o2, Vec2 q2,
                                        double r) {
    if (!std::isfinite(r) || !(r > 1e-9)) return std::nullopt;
    // The tolerance grows with the radius but not below 1e-6: a radius of 0.5 allows 1e-6, a
    // radius of 1000 allows 1e-3.
    const double tol = std::max(1.0, r) * 1e-6;
    std::optional<Vec2> best;
    double best_score = 0.0;
    // Two lines give up to four centres. For the x and y axes with r = 2 these are (±2, ±2).
    for (const TanObj& a : o1.offsets(r)) {
        for (const TanObj& b : o2.offsets(r)) {
            for (Vec2 x : crossings(a, b)) {
                if (!x.is_finite()) continue;
                // A crossing counts only if the circle really touches both original objects, not
                // just because the offsets meet there.
                if (tangency_error(o1, x, r) > tol || tangency_error(o2, x, r) > tol) continue;
                // For the axes with r = 2 and picks (3, 0) and (0, 3), centre (2, 2) scores 1 + 1
                // = 2 and centre (−2, 2) scores 5 + 1 = 6, so the first one wins. Equal scores
                // keep the candidate found earlier.
                const double score = o1.touch(x, r).dist(q1) + o2.touch(x, r).dist(q2);
                if (!best || score < best_score) {
                    best = x;
                    best_score = score;
                }
            }
        }
    }
    if (!best) return std::nullopt;
    return zendral_geom::Circle{*best, std::fabs(r)};
}

std::optional<zendral_geom::Circle> ttt(const TanPick& p1, const TanPick& p2, const TanPick& p3) {
    const std::array<const TanPick*, 3> picks{&p1, &p2, &p3};
    // The first starting guess is the centroid of the picks, with their mean distance from it as
    // radius.
    const Vec2 g = (p1.pick + p2.pick + p3.pick) / 3.0;
    const double m = (p1.pick.dist(g) + p2.pick.dist(g) + p3.pick.dist(g)) / 3.0;

    struct Start {
        Vec2 x;
        double rho;
    };
    std::vector<Start> starts{{g, std::max(m, 0.001)}};
    // The circle through the picks is a second start, often close to the answer since the picks
    // lie near the touch points. It is added only when those points define a circle.
    if (auto c = zendral_geom::Circle::from_3_points(p1.pick, p2.pick, p3.pick))
        starts.push_back({c->center, c->radius});

    // fmax takes the other operand when one is NaN.
    const double s = std::fmax(std::fmax(p1.pick.dist(p2.pick), m), 1e-6);
    // The limits scale with the spread of the picks, so small and large drawings are solved alike.
    // For s = 100 the residual is 1e-9 and the radius must lie above 1e-7 and at most 1e8.
    const double residual = 1e-11 * s;
    const double min_radius = 1e-9 * s;
    const double max_radius = 1e6 * s;

    const std::vector<TanEq> v1 = eq_variants(p1.obj);
    const std::vector<TanEq> v2 = eq_variants(p2.obj);
    const std::vector<TanEq> v3 = eq_variants(p3.obj);

    std::optional<zendral_geom::Circle> best;
    double best_score = 0.0;
    for (const TanEq& e1 : v1) {
        for (const TanEq& e2 : v2) {
            for (const TanEq& e3 : v3) {
                const std::array<const TanEq*, 3> eqs{&e1, &e2, &e3};
                for (const Start& start : starts) {
                    Vec2 x = start.x;
                    double rho = start.rho;
                    // The step limit ends a start that neither converges nor breaks down; it then
                    // contributes no candidate.
                    for (int iter = 0; iter < 60; ++iter) {
                        std::array<EqValue, 3> f;
                        double worst = 0.0;
                        for (std::size_t i = 0; i < 3; ++i) {
                            f[i] = evaluate(*eqs[i], x, rho);
                            worst = std::max(worst, std::fabs(f[i].f));
                        }
                        // Convergence is tested before stepping, so a start that already solves
                        // the equations is accepted as it is.
                        if (worst < residual) {
                            // A negative ρ solves the signed equations but is no circle. For a
                            // line, or for outside and inside contact, it amounts to the opposite
                            // side with positive ρ, which is a variant of its own.
                            if (rho > min_radius && rho <= max_radius) {
                                rho = std::fabs(rho);
                                double score = 0.0;
                                for (std::size_t i = 0; i < 3; ++i)
                                    score += picks[i]->obj.touch(x, rho).dist(picks[i]->pick);
                                // A new circle must be better by more than 1e-12, so rounding
                                // differences between starts that reach the same circle do not
                                // replace the earlier one.
                                if (!best || best_score - 1e-12 > score) {
                                    best = zendral_geom::Circle{x, rho};
                                    best_score = score;
                                }
                            }
                            // A converged start is finished even when its radius was out of range,
                            // as further steps would stay at the same root.
                            break;
                        }
                        // One Newton step: J·Δ = −F by Cramer's rule.
                        const std::array<std::array<double, 3>, 3> j{f[0].grad, f[1].grad,
                                                                     f[2].grad};
                        const double det = det3(j);
                        // A Jacobian near singular has no usable step. Three lines parallel to the
                        // x axis show it: their x derivatives are zero, so the determinant is 0
                        // and the start is given up.
                        if (!std::isfinite(det) || std::fabs(det) < 1e-14) break;
                        std::array<double, 3> delta{};
                        for (std::size_t col = 0; col < 3; ++col) {
                            auto jc = j;
                            // Cramer's rule puts −F in the column of the unknown being solved. A
                            // fresh copy of j per column keeps earlier replacements out of the
                            // next determinant.
                            for (std::size_t row = 0; row < 3; ++row) jc[row][col] = -f[row].f;
                            delta[col] = det3(jc) / det;
                        }
                        // Centre and radius move together, after the full step has been computed
                        // from the old values.
                        x = {x.x + delta[0], x.y + delta[1]};
                        rho += delta[2];
                        // A diverged iterate is dropped before it can be evaluated again.
                        if (!x.is_finite() || !std::isfinite(rho)) break;
                    }
                }
            }
        }
    }
    return best;
}

} // namespace zendral_engine::cmd::curves
