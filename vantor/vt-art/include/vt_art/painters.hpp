// The two painters of the product mark: the splash's (the mark drawing itself
// on above the product name) and the About box's header band (a soft field,
// a slowly turning lattice of stars, a baseline with a travelling highlight,
// and the mark). Both are pure functions of the time they are given.
#pragma once

#include "vt_art/vector.hpp"
#include "vt_splash/art_paint.hpp"

namespace vt_art {

struct SplashArt {
    vector::Mark mark;

    // Paints the mark and the title for one splash frame; returns the
    // title's rectangle.
    Rect paint(ImDrawList& painter, const vt_splash::ArtPaint& record) const;
};

struct Header {
    vector::Mark mark;

    // Paints the header band into the rectangle at `seconds`.
    void paint_rect(ImDrawList& painter, const Rect& rect, bool reduce_motion,
                    double seconds) const;
};

// The splash's art painter: the product mark, built afresh on every call.
vt_splash::ArtPainter splash_painter();

} // namespace vt_art
