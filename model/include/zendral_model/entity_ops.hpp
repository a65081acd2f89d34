// Operations that apply to an entity of any kind, without knowing its kind:
//
// - EntityKind::transform(m): a plane affine transform applied in place.
//   Points take the full matrix; axis and direction vectors its linear part;
//   lengths without a direction of their own (radii, widths, text heights,
//   block scale factors, spacings) the single size factor √|det|, so a circle
//   stays a circle and a text keeps its proportions. Angles are derived anew
//   and brought into [0, 2π). A transform with a negative determinant mirrors:
//   arcs swap their ends, bulges change sign, a block reference negates its
//   y scale, a single-line text keeps its angle.
// - EntityKind::grips(): the grip points, in a fixed order per kind; grip
//   editing and stretching map a grip index back to a defining point.
// - EntityKind::prims(): the planar primitives that measure and outline the
//   entity (extents, selection, snapping, the renderer). Exact curves, no
//   tessellation, x and y only; a block reference, text or table stands as
//   its insertion point.
//
// None of them fails, keeps state or consults anything beyond the payload.
#pragma once

#include <type_traits>
#include <variant>
#include <vector>

#include "zendral_model/boxed.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_model {

// One planar drawing primitive.
struct Prim {
    // A line segment or a circular arc piece.
    using Seg = zendral_geom::Segment;
    using Circle = zendral_geom::Circle;
    using Ellipse = zendral_geom::Ellipse;
    using Spline = zendral_geom::Spline;
    // An isolated point standing for the entity's position.
    struct Point {
        Vec2 p;
        friend bool operator==(const Point&, const Point&) = default;
    };
    // An unbounded line through base along dir (unit length or zero); with
    // is_ray it starts at base and runs along dir only.
    struct Ray {
        Vec2 base;
        Vec2 dir;
        bool is_ray = true;
        friend bool operator==(const Ray&, const Ray&) = default;
    };
    // A filled polygon, closed from the last point to the first, filled by the
    // even-odd rule.
    struct Fill {
        std::vector<Vec2> outline;
        friend bool operator==(const Fill&, const Fill&) = default;
    };

    // The spline sits in a box: held in place it would make every primitive
    // three times the size of a segment, and a hatch of many islands makes
    // hundreds of thousands of primitives, nearly all of them segments. Reach
    // the alternatives through get and visit, which look through the box;
    // std::visit on v itself would hand a visitor the box.
    std::variant<Seg, Circle, Ellipse, Boxed<Spline>, Point, Ray, Fill> v;

    // The alternative if it is a T, else null (get<Spline>() gives the
    // spline in the box).
    template <class T>
    const T* get() const {
        if constexpr (std::is_same_v<T, Spline>) {
            const auto* box = std::get_if<Boxed<Spline>>(&v);
            return box ? box->get() : nullptr;
        } else {
            return std::get_if<T>(&v);
        }
    }

    // Calls f with the alternative (const T&, never the spline's box) and
    // returns what f returns.
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit([&](const auto& held) -> decltype(auto) { return f(unboxed(held)); }, v);
    }

    friend bool operator==(const Prim&, const Prim&) = default;
};

// A primitive is one cache line: the large and rare alternatives are boxed.
static_assert(sizeof(Prim) <= 64, "a large primitive alternative is not boxed");

} // namespace zendral_model
