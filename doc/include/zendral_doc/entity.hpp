// The entity record: a handle, the common properties and one of 30 kinds.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "zendral_doc/entity/basic.hpp"
#include "zendral_doc/entity/common.hpp"
#include "zendral_doc/entity/dimension.hpp"
#include "zendral_doc/entity/hatch.hpp"
#include "zendral_doc/entity/helix.hpp"
#include "zendral_doc/entity/insert.hpp"
#include "zendral_doc/entity/leader.hpp"
#include "zendral_doc/entity/mline.hpp"
#include "zendral_doc/entity/region.hpp"
#include "zendral_doc/entity/table.hpp"
#include "zendral_doc/entity/text.hpp"
#include "zendral_doc/entity/tolerance.hpp"
#include "zendral_doc/entity/viewport.hpp"
#include "zendral_doc/handle.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_doc {

struct Prim;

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

// The 30 kinds, in declaration order (the index is the kind's number).
using EntityKindVariant =
    std::variant<Line, Point, Circle, Arc, Ellipse, LwPolyline, Polyline3d, zendral_geom::Spline,
                 Helix, Ray, XLine, Text, MText, Attrib, Insert, Dimension, MLine, Leader, MLeader,
                 Hatch, Solid, Trace, Face3d, Region, Viewport, Image, Wipeout, Table, Tolerance,
                 Unknown>;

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
    Unknown,
};
inline constexpr std::size_t kKindCount = 30;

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
    // The planar drawing primitives of the payload (Prim in entity_ops.hpp).
    std::vector<Prim> prims() const;

    template <class T>
    T* get() {
        return std::get_if<T>(&v);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&v);
    }

    friend bool operator==(const EntityKind&, const EntityKind&) = default;
};

struct Entity {
    Handle handle;
    Common common;
    EntityKind kind;
    friend bool operator==(const Entity&, const Entity&) = default;
};

} // namespace zendral_doc
