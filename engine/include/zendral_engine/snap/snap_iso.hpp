// The snap and grid frame of a drawing, the isometric drafting planes, the
// lines of the isometric grid, the rectangular and isometric snap lattices
// and the orthogonal constraint. Pure functions; none of them fails: unusable
// input leaves points unsnapped and gives no grid lines.
//
//   auto [base, angle] = snap::grid_frame(drawing);       // SNAPBASE, SNAPANG
//   snap::iso::lattice_snap({9, 4.9}, 10, base, angle);   // (8.660254037844386, 5)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_engine/sysvars/settings.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::snap {

// The base point (SNAPBASE, else the origin) and the angle in radians
// (SNAPANG in degrees, else 0) of the snap lattice and the grid.
std::pair<zendral_geom::Vec2, double> grid_frame(const zendral_model::Drawing& drawing);

// The rectangular lattice: the point's offset from the base, measured along
// the axes turned by the angle, rounded to whole multiples of the spacing
// (halves away from zero). A component whose spacing is not above 1e-12 stays.
zendral_geom::Vec2 rect_snap(zendral_geom::Vec2 p, zendral_geom::Vec2 spacing,
                             zendral_geom::Vec2 base, double angle);

} // namespace zendral_engine::snap

namespace zendral_engine::snap::iso {

// A plane name or a prefix of one ("l", "TOP", " ri "), trimmed and in any
// letter case; the first of left, top, right it begins wins. None for the
// empty text and for anything else.
std::optional<IsoPlane> parse_plane(std::string_view text);

// The plane's two axes in degrees, first then second: left 150/90, top
// 150/30, right 90/30. They do not turn with SNAPANG.
std::pair<double, double> plane_axes(IsoPlane plane);

// One line of the isometric grid, clipped to the view.
struct GridLine {
    zendral_geom::Vec2 start;
    zendral_geom::Vec2 end;
    bool major = false;
    friend bool operator==(const GridLine&, const GridLine&) = default;
};

// The lines of the three families (30°, 90°, 150° plus the frame angle)
// through the isometric lattice of the spacing about the base, clipped to the
// view: the 30° family first, then 90° and 150°, each in ascending order.
// Every `major`-th line from the base is major (0 counts as 1). Empty when a
// family would need more than 2000 lines or the input is unusable.
std::vector<GridLine> grid_lines(const zendral_geom::Bounds2& view, std::uint32_t major,
                                 double spacing, zendral_geom::Vec2 base, double angle);

// The nearest point of the isometric lattice b + R(angle)·(i·m, i·s/2 + j·s),
// m = s·cos 30°; the point unchanged when the spacing is unusable.
zendral_geom::Vec2 lattice_snap(zendral_geom::Vec2 p, double spacing, zendral_geom::Vec2 base,
                                double angle);

// The cursor held to the horizontal or the vertical through the base, or in
// the isometric style to the axis of the current plane it leans to most.
zendral_geom::Vec2 constrain(const Settings& settings, zendral_geom::Vec2 base,
                             zendral_geom::Vec2 cursor);

// `constrain`, and in the isometric style with snap on, the length from the
// base rounded to whole multiples of the snap unit's y.
zendral_geom::Vec2 ortho(const Settings& settings, zendral_geom::Vec2 base,
                         zendral_geom::Vec2 cursor);

} // namespace zendral_engine::snap::iso
