// Grip dimensions: the lengths, angles and radii shown around a grip while it
// is dragged with dynamic input on, and the point that values typed into them
// give for the grip. Nothing here changes a drawing.
//
//   std::vector<GripDim> dims = grip_dims::grip_dims(session); // Length 10, ...
//   Vec2 to = grip_dims::resolve(dims, {{0, 5.0}}, cursor);   // 5 from the anchor
//
// Typed values reach `resolve` in drawing units and radians; parsing them
// with the drawing's units is the caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::grip_dims {

using zendral_geom::Vec2;

// What a dimension measures; the value is the kind's bit in DYNDIGRIP as
// 1 << value.
enum class GripDimKind : std::uint8_t { Length, LengthChange, Angle, AngleChange, Radius };

// One dimension at the grip: measured from `anchor` (a neighbouring point or
// a circle's centre); `value` a distance, or a direction in [0, 2π).
struct GripDim {
    Vec2 anchor;
    double value = 0.0;
    GripDimKind kind = GripDimKind::Length;

    friend bool operator==(const GripDim&, const GripDim&) = default;
};

// The points one typed value allows.
struct Locus {
    struct Circle {
        double radius = 0.0;
        Vec2 center;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    struct Ray {
        Vec2 origin;
        Vec2 dir; // unit length
        friend bool operator==(const Ray&, const Ray&) = default;
    };
    std::variant<Circle, Ray> shape;

    // The point of the locus nearest `p`.
    Vec2 nearest(Vec2 p) const;
    // The common points of two loci (a ray's points before its origin count
    // within 1e-9); none for parallel rays and concentric circles.
    static std::vector<Vec2> crossings(const Locus& a, const Locus& b);

    friend bool operator==(const Locus&, const Locus&) = default;
};

// The dimensions of the grip the current prompt drags: empty unless DYNMODE
// is on and the prompt names a grip of an entity of model space or a layout.
// DYNDIVIS 0 keeps the first, 1 the first two, otherwise those whose kinds
// DYNDIGRIP enables.
std::vector<GripDim> grip_dims(const Session& session);

// The grip position the typed (dimension index, value) pairs give for the
// cursor: the first two usable values become loci; one locus gives its point
// nearest the cursor, two their crossing nearest the cursor (else the first
// locus alone); none the cursor itself.
Vec2 resolve(std::span<const GripDim> dims, std::span<const std::pair<std::size_t, double>> typed,
             Vec2 cursor);

} // namespace zendral_engine::grip_dims
