#include <cmath>

#include "vt_art/vector.hpp"

namespace vt_art::marks {

namespace {

using vector::Circle;
using vector::Geometry;
using vector::MarkShape;
using vector::Polygon;
using vector::Polyline;
using vector::Rgba;
using vector::RoundedRect;

// The mark is drawn on a grid of 256 units per side.
constexpr double kGrid = 256.0;

Vec2 u(double x, double y) {
    return {x / kGrid, y / kGrid};
}

MarkShape shape(Geometry g, Rgba colour, double stroke_units, bool fill) {
    return MarkShape{std::move(g), colour, stroke_units / kGrid, 1.0, fill};
}

} // namespace

vector::Mark vtcad() {
    const Rgba slate{71, 85, 105, 255};
    const Rgba white{255, 255, 255, 255};
    const Rgba yellow{255, 227, 110, 255};

    // The isometric box: the top face's corners (top, right, front, left) and
    // the three lower corners 70 units below the left, front and right ones.
    const Vec2 top = u(168, 52), right = u(220, 82), front = u(168, 112), left = u(116, 82);
    const Vec2 left_low = u(116, 152), front_low = u(168, 182), right_low = u(220, 152);

    // A circle on the top face, seen as an ellipse.
    std::vector<Vec2> ellipse;
    for (int k = 0; k < 64; ++k) {
        const double a = k * 2.0 * 3.14159265358979323846 / 64.0;
        ellipse.push_back(u(168.0 + 24.0 * std::cos(a), 82.0 + 13.5 * std::sin(a)));
    }

    vector::Mark m;
    m.shapes.push_back(
        shape({RoundedRect{56.0 / kGrid, 0.0, u(0, 0), u(256, 256)}}, slate, 2, true));
    m.shapes.push_back(
        shape({RoundedRect{6.0 / kGrid, 0.0, u(44, 52), u(56, 204)}}, white, 2, true));
    m.shapes.push_back(
        shape({RoundedRect{6.0 / kGrid, 0.0, u(68, 52), u(80, 204)}}, white, 2, true));
    m.shapes.push_back(shape({Polygon{{top, right, front, left}}}, white, 11, false));
    m.shapes.push_back(
        shape({Polyline{{left, left_low, front_low, right_low, right}}}, white, 11, false));
    m.shapes.push_back(shape({Polyline{{front, front_low}}}, white, 11, false));
    m.shapes.push_back(shape({Polygon{ellipse}}, white, 9, false));
    // The dimension of the box's lower left edge, offset down and to the left.
    m.shapes.push_back(shape({Polyline{{u(110, 155.5), u(90, 167)}}}, yellow, 4, false));
    m.shapes.push_back(shape({Polyline{{u(162, 185.5), u(142, 197)}}}, yellow, 4, false));
    m.shapes.push_back(shape({Polyline{{u(95, 164), u(147, 194)}}}, yellow, 5, false));
    m.shapes.push_back(
        shape({Polygon{{u(95, 164), u(101.5, 172.5), u(105.5, 165.5)}}}, yellow, 2, true));
    m.shapes.push_back(
        shape({Polygon{{u(147, 194), u(136.5, 192.5), u(140.5, 185.5)}}}, yellow, 2, true));
    return m;
}

} // namespace vt_art::marks
