// The entity record: a handle, the common properties and one of 31 kinds.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "zendral_model/boxed.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/entity/helix.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/entity/mline.hpp"
#include "zendral_model/entity/region.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_model/entity/tolerance.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_model {

struct Prim;
class Prims;

// The payload of an entity whose DXF record type the model does not represent.
struct Unknown {
    std::string dxf_type;
    std::vector<RawTag> tags;
    friend bool operator==(const Unknown&, const Unknown&) = default;
};

// Two pairs of kinds share a payload record; the variant index tells them
// apart, so they are distinct wrapper types here.
struct Ray : RayLine {};
struct XLine : RayLine {};
struct Trace : Solid {};

// The 31 kinds, in declaration order (the index is the kind's number).
// Payloads larger than 56 bytes sit in a box, so that the variant, and with
// it every entity, is sized by the largest small payload rather than by the
// largest of all. Code reaches the payloads through EntityKind::get and
// EntityKind::visit, which look through the box; std::visit on the variant
// itself would hand a visitor the box, and a catch-all branch would take it.
using EntityKindVariant =
    std::variant<Line, Point, Circle, Arc, Boxed<Ellipse>, Boxed<LwPolyline>, Boxed<Polyline3d>,
                 Boxed<zendral_geom::Spline>, Boxed<Helix>, Ray, XLine, Boxed<Text>,
                 Boxed<MText>, Boxed<Attrib>, Boxed<Insert>, Boxed<Dimension>, Boxed<MLine>,
                 Boxed<Leader>, Boxed<MLeader>, Boxed<Hatch>, Boxed<Solid>, Boxed<Trace>,
                 Boxed<Face3d>, Region, Boxed<Viewport>, Boxed<Image>, Wipeout, Boxed<Table>,
                 Boxed<Tolerance>, Boxed<PolyMesh>, Unknown>;

namespace detail {
template <class T, class V>
inline constexpr bool kAlternative = false;
template <class T, class... Ts>
inline constexpr bool kAlternative<T, std::variant<Ts...>> = (std::is_same_v<T, Ts> || ...);
} // namespace detail

enum class KindId : std::uint8_t {
    Line,
    Point,
    Circle,
    Arc,
    Ellipse,
    LwPolyline,
    Polyline3d,
    Spline,
    Helix,
    Ray,
    XLine,
    Text,
    MText,
    AttDef,
    Insert,
    Dimension,
    MLine,
    Leader,
    MLeader,
    Hatch,
    Solid,
    Trace,
    Face3d,
    Region,
    Viewport,
    Image,
    Wipeout,
    Table,
    Tolerance,
    PolyMesh,
    Unknown,
};
inline constexpr std::size_t kKindCount = 31;

struct EntityKind {
    EntityKindVariant v;

    KindId id() const { return static_cast<KindId>(v.index()); }
    // The display name: "Line", "Polyline", "Block Reference", "Proxy" ...
    const char* type_name() const;
    // The JSON tag: "line", "lwPolyline", "insert", "unknown" ...
    const char* tag() const;

    // Applies a plane affine transform to the payload in place; handle and
    // common properties are the entity's business and stay as they are.
    void transform(const zendral_geom::Mat3& m);
    // The grip points in the fixed order of the kind; grip editing relies on
    // the index of each grip.
    std::vector<Vec2> grips() const;
    // The planar drawing primitives of the payload (Prim and Prims in
    // entity_ops.hpp).
    Prims prims() const;

    // The payload if it is of kind T, else null. T is the payload type,
    // boxed or not (get<Dimension>(), get<Line>()).
    template <class T>
    T* get() {
        if constexpr (detail::kAlternative<Boxed<T>, EntityKindVariant>) {
            auto* box = std::get_if<Boxed<T>>(&v);
            return box ? box->get() : nullptr;
        } else {
            return std::get_if<T>(&v);
        }
    }
    template <class T>
    const T* get() const {
        if constexpr (detail::kAlternative<Boxed<T>, EntityKindVariant>) {
            const auto* box = std::get_if<Boxed<T>>(&v);
            return box ? box->get() : nullptr;
        } else {
            return std::get_if<T>(&v);
        }
    }

    // Calls f with the payload (T& or const T&, never its box) and returns
    // what f returns.
    template <class F>
    decltype(auto) visit(F&& f) {
        return std::visit([&](auto& held) -> decltype(auto) { return f(unboxed(held)); }, v);
    }
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit([&](const auto& held) -> decltype(auto) { return f(unboxed(held)); }, v);
    }

    friend bool operator==(const EntityKind&, const EntityKind&) = default;
};

struct Entity {
    Handle handle;
    Common common;
    EntityKind kind;
    friend bool operator==(const Entity&, const Entity&) = default;
};

// Every entity of a large drawing pays this; a payload that grows past the
// boxing threshold belongs in a box rather than in the variant.
static_assert(sizeof(EntityKind) <= 64, "a large entity payload is not boxed");
static_assert(sizeof(Entity) <= 224, "the entity record grew");

} // namespace zendral_model
