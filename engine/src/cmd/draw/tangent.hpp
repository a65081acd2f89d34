// Circles tangent to picked objects: the solvers' view of a picked entity
// (`TanObj`) and the two solvers, tangent-tangent-radius (`ttr`) and
// tangent-tangent-tangent (`ttt`). Both return the solution whose touch
// points lie nearest the user's picks. Nothing here reads the session.
//
//   auto a = TanObj::from_kind(line_kind, {2, 0});     // the infinite line
//   auto b = TanObj::from_kind(circle_kind, {9, 1});   // the whole circle
//   auto c = ttr(*a, {2, 0}, *b, {9, 1}, 1.5);         // a circle of radius 1.5, or none
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::curves {

// A picked object as the tangency solvers see it: an infinite line or a full
// circle.
struct TanObj {
    // The infinite line through a and b (b − a gives its direction).
    struct Line {
        zendral_geom::Vec2 a;
        zendral_geom::Vec2 b;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Circle {
        zendral_geom::Vec2 center;
        double radius = 0.0; // never negative
        friend bool operator==(const Circle&, const Circle&) = default;
    };

    std::variant<Line, Circle> v;

    // The object of an entity picked at q: a line (longer than 1e-9), a ray or
    // construction line as its infinite line, a circle or arc as its whole
    // circle, a lightweight polyline as the segment nearest q (the first of
    // equally near ones). None for every other kind.
    static std::optional<TanObj> from_kind(const zendral_model::EntityKind& kind,
                                           zendral_geom::Vec2 q);

    // Where a circle (p, r) touches the object: the foot of the perpendicular
    // on a line; on a circle the end of the diameter through p whose distance
    // from p is nearer r (the near side on a tie).
    zendral_geom::Vec2 touch(zendral_geom::Vec2 p, double r) const;

    // The objects at distance d: a circle's outer then (when its radius stays
    // above 1e-9) inner concentric circle; a line's left then right parallel.
    std::vector<TanObj> offsets(double d) const;

    friend bool operator==(const TanObj&, const TanObj&) = default;
};

// One way a circle of unknown centre X and radius ρ can touch an object, as an
// equation F(X, ρ) = 0.
//   circle, side +1:  |X − c| = r + ρ  (outside)
//   circle, side −1:  |X − c| = r − ρ  (inside)
//   circle, enclosing: |X − c| = ρ − r (the circle sought encloses it)
//   line, side σ:      n·X + g = σ·ρ   (n the unit normal, left of a → b)
struct TanEq {
    enum class Form { circle, line };
    Form form = Form::circle;
    zendral_geom::Vec2 center; // circle form
    double radius = 0.0;       // circle form
    zendral_geom::Vec2 normal; // line form; zero for a line 1e-9 long or shorter
    double offset = 0.0;       // line form: g
    int side = 0;              // +1, −1, or 0 when enclosing
    bool enclosing = false;

    friend bool operator==(const TanEq&, const TanEq&) = default;
};

// The tangency variants of an object, in the order the three-object solver
// tries them: outside, inside, enclosing for a circle; left, right for a line.
std::vector<TanEq> eq_variants(const TanObj& obj);

// The circle of radius r tangent to both objects whose touch points lie
// nearest the picks; none for r not finite or not above 1e-9, or when no
// such circle exists.
std::optional<zendral_geom::Circle> ttr(const TanObj& o1, zendral_geom::Vec2 q1, const TanObj& o2,
                                        zendral_geom::Vec2 q2, double r);

// One object with the point it was picked at.
struct TanPick {
    TanObj obj;
    zendral_geom::Vec2 pick;
    friend bool operator==(const TanPick&, const TanPick&) = default;
};

// The circle tangent to three objects whose touch points lie nearest the
// picks, found by Newton iteration from every combination of tangency
// variants; none when no start converges to an acceptable radius.
std::optional<zendral_geom::Circle> ttt(const TanPick& p1, const TanPick& p2, const TanPick& p3);

} // namespace zendral_engine::cmd::curves
