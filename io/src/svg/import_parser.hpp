// The state of one SVG import, shared by the element readers and the path
// data reader. Private to the SVG import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "zendral_io/io.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::svg_read {

// An SVG matrix (a b c d e f): (x, y) maps to (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    zendral_geom::Vec2 apply(zendral_geom::Vec2 p) const {
        return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
    }
    zendral_geom::Vec2 linear(zendral_geom::Vec2 p) const {
        return {a * p.x + c * p.y, b * p.x + d * p.y};
    }
    // This after `o`: o applies first.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
};

// A transform attribute; none when any part of it cannot be read.
std::optional<Affine> parse_transform(std::string_view text);

// An attribute's value (entity references already resolved), or none.
std::optional<std::string_view> attr(const pugi::xml_node& element, const char* name);
// Hidden by display="none" or a style holding display:none.
bool hidden(const pugi::xml_node& element);

inline constexpr std::size_t kMaxGroupDepth = 64;
inline constexpr std::size_t kMaxElements = 500'000;
inline constexpr std::size_t kMaxPolyPoints = 100'001;
inline constexpr std::size_t kMaxLayers = 256;
// Points of all elliptical arcs drawn as chords in one document. One arc of
// twenty bytes may become 10,001 points, so without a budget a few megabytes
// of arcs would ask for billions of vertices; this one allows some 400 arcs
// at the finest division and many thousands of ordinary ones.
inline constexpr std::size_t kMaxArcPoints = 4'194'304;

struct Parser {
    zendral_model::Drawing drawing = zendral_model::Drawing::new_metric();
    std::vector<Affine> stack{Affine{}};
    std::string layer = "0";
    std::unordered_set<std::string> known{"0"};
    std::uint8_t next_colour = 1;
    std::size_t count = 0;
    std::size_t arc_points = 0; // spent of kMaxArcPoints

    // A shape element (with its own transform, if any), or nothing for other
    // elements.
    IoResult<void> on_element(const pugi::xml_node& element);
    IoResult<void> shape(const pugi::xml_node& element, std::string_view name);
    void set_layer(std::string_view raw);
    IoResult<void> add(zendral_model::EntityKind kind);

    IoResult<void> line(const pugi::xml_node& element);
    IoResult<void> rect(const pugi::xml_node& element);
    IoResult<void> circle(const pugi::xml_node& element);
    IoResult<void> ellipse(const pugi::xml_node& element);
    IoResult<void> poly_points(const pugi::xml_node& element, bool closed);
    IoResult<void> add_rounded(double cx, double cy, double rx, double ry);
    // Path data ("d"), in path.cpp.
    IoResult<void> path(const pugi::xml_node& element);
};

} // namespace zendral_io::svg_read
