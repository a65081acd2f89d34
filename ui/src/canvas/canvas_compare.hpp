// The drawing comparison overlay: while the session holds a comparison of
// the shown space, the canvas dims the drawing, draws the objects only in
// this drawing and this drawing's version of changed objects in green over
// the other drawing's versions in red, outlines the change areas (the
// current one heavier) and shows a bar with the counts and the buttons that
// step through the areas and end the comparison.
//
// The two highlight lists are built only when the document, the comparison
// or the zoom level (a power of two) changes, not every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/session/comparison.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/canvas/canvas.hpp"

struct ImDrawList;

namespace zendral_ui::canvas::compare {

// The most objects drawn on each side; the counts in the bar stay complete.
inline constexpr std::size_t kMaxDrawn = 20'000;

// The comparison the overlay shows now: the session's, when it belongs to
// the current document, was made in the space the document shows and no
// paper-space viewport is active. Null otherwise.
const zendral_engine::Comparison* shown(const zendral_engine::Session& session);

// The veil over the drawing: the model background (premultiplied) with each
// component at three quarters, rounded.
Color32 veil(Color32 model_background);

// log2 of the scale rounded half away from zero; 0 for what is no number.
std::int32_t zoom_level(double scale);

// The highlight lists and what they were built for.
struct Cache {
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    const void* other = nullptr; // identity of the other drawing
    std::size_t total = 0;       // only here + only there + changed
    std::int32_t level = 0;
    std::shared_ptr<const DisplayList> here; // none: never built
    std::shared_ptr<const DisplayList> there;
    std::uint64_t builds = 0; // how often the lists were built
    ListPaint here_paint;
    ListPaint there_paint;

    // Builds both lists unless they serve this document revision,
    // comparison and scale (screen points per world unit); true when built.
    bool update(const zendral_engine::DocState& doc, const zendral_engine::Comparison& c,
                double scale);
};

// The screen rectangle of each change area that meets the canvas (edges
// included), grown by 6 points, with its outline width: 2.5 for the current
// area, else 1.
std::vector<std::pair<Rect, float>>
outlines(const ViewMap& view, const zendral_engine::Comparison& c, const Rect& canvas);

// The bar's area counter: "2/5", or an en dash for no current area ("–/5");
// empty without areas.
std::string counter(const zendral_engine::Comparison& c);

// Draws the overlay on the canvas and the bar over it, and runs the
// command of a clicked bar button. Does nothing when `shown` is null.
void paint(CadApp& app, ImDrawList* dl, const ViewMap& view, const Rect& canvas);

} // namespace zendral_ui::canvas::compare
