// Where the window opens and how large it may be: the size asked for, cut
// down to the part of the screen that windows may use (the desktop's panels
// and docks left out), and centred there.
//
//   WindowFit fit = fit_window({1600, 1000}, {900, 560}, {0, 0, 1280, 1024});
//   // fit.size == {1280, 1000}, fit.position == {0, 12}, fit.minimum == {900, 560}
#pragma once

namespace zendral_ui {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct WindowPoint {
    int x = 0;
    int y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// A rectangle of the screen in the window system's coordinates; a second
// display may start anywhere, also left of or above the first.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What the window manager draws around the window's inner area.
struct FrameBorders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

struct WindowFit {
    WindowSize size;      // inner size
    WindowPoint position; // inner top-left corner
    WindowSize minimum;   // the minimum inner size, no larger than `size`
};

// The inner size is `wanted` with each side cut down so that the window with
// its borders fits `usable`; it never grows and never goes below one point.
// The minimum size is `minimum` cut down the same way, so a screen smaller
// than the minimum still gets a window that fits. The window is centred in
// `usable` (borders included). An empty area (a display that reports none)
// leaves the size and minimum as asked, at the area's corner.
WindowFit fit_window(WindowSize wanted, WindowSize minimum, ScreenArea usable,
                     FrameBorders borders = {});

} // namespace zendral_ui
