// The two navigation aids over the canvas: the view cube in the top-right
// corner of model space (a TOP face in a compass ring, a home button and a
// WCS button) and the UCS icon in the bottom-left corner.
//
// The drawing is always seen in plan, so the cube's one navigation is a zoom
// to the drawing extents and the ring only says that rotation is not
// available; the only coordinate system is the world one. Everything the aids
// do goes through `CadApp::run`; they keep no state of their own between
// frames beyond what the toolkit keeps for their widget ids.
//
//   viewcube::overlay(app, canvas_rect);   // once a frame, after the tiles
#pragma once

#include <cstdint>

#include "zendral_geom/vec.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui {

struct CadApp;

namespace viewcube {

using canvas::Rect;
using zendral_geom::Vec2;

// A point in screen points.
struct Point {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Point&, const Point&) = default;
};

// The cube's layout for one frame, in screen points.
struct CubeGeometry {
    Rect face;
    Rect home;
    Rect wcs;
    Rect widget;
    Point centre; // of the compass ring
    float radius = 0.0f;
    friend bool operator==(const CubeGeometry&, const CubeGeometry&) = default;
};

// Where a point lies on the cube.
enum class CubeRegion : std::uint8_t { Face = 0, Home = 1, Ring = 2, None = 255 };

// The layout in the top-right corner of the canvas rectangle.
CubeGeometry layout(const Rect& canvas);

// The home button first (it overlaps the ring's band), then the face, then
// the ring: within 10 points of its radius, both ends included.
CubeRegion hit(const CubeGeometry& g, Vec2 p);

// The origin of the UCS icon's axes in the canvas rectangle.
Vec2 ucs_origin(const Rect& canvas);

// Whether the aids shown over the canvas take the pointer at this point: the
// cube's widget and WCS button in model space while the cube is shown, the
// UCS icon's strips while it is shown. The canvas leaves such points to them.
bool takes_pointer(const CadApp& app, const Rect& canvas, Vec2 p);

// The cube: draws it and handles its widget, its context menu and the WCS
// button's widget, on the current toolkit window.
void show(CadApp& app, const CubeGeometry& g);

// The UCS icon's widgets over its axes (which the caller drew just before).
void ucs_icon(CadApp& app, const Rect& canvas);

// The UCS menu as a drop-down of the widget over `anchor` (below it where
// the window has room, else above), opened by `open`; choosing "Hide UCS
// Icon" hides the icon once the menu is drawn.
void ucs_menu(CadApp& app, const Rect& anchor, bool open);

// What the canvas paints of the aids, in order, once a frame: the UCS icon
// with its widgets while `showUcsIcon` is on, then, in model space while
// `showViewcube` is on, the cube and its WCS button.
void overlay(CadApp& app, const Rect& canvas);

} // namespace viewcube
} // namespace zendral_ui
