// What the splash hands to an art painter each frame, and the painter's type.
//
// The splash does not know the product's art; the application gives it a
// painter, which draws the mark and the title and says where the title went,
// so the splash can place the rest of its texts around it.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct ImDrawList;

namespace vt_splash {

// A screen rectangle in points, y growing downwards.
struct Rect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;

    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The texts of the splash.
struct SplashText {
    std::string title;
    std::string version;
    std::string stage;
    std::string tagline;
    std::string note;
};

// One frame of the splash as a painter sees it.
struct ArtPaint {
    SplashText text;
    Rect rect;            // the whole splash
    double seconds = 0.0; // since the first painted frame
    double hold = 1.4;    // seconds before the fade begins
    float opacity = 1.0f; // 0 to 1
    bool reduce_motion = false;
};

// Paints mark and title into a draw list; returns the title's rectangle.
using ArtPainterFn = std::function<Rect(ImDrawList&, const ArtPaint&)>;
using ArtPainter = std::shared_ptr<const ArtPainterFn>;

} // namespace vt_splash
