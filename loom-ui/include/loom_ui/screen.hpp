// Points and rectangles in the GUI toolkit's screen space: points, x growing
// to the right and y downwards, as the widgets of the docking library and the
// dock surface lay themselves out.
#pragma once

namespace loom_ui {

struct ScreenPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A rectangle by its corners; an empty one has no width or height.
struct ScreenRect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;

    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

} // namespace loom_ui
