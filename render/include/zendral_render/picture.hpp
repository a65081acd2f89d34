// Off-screen pictures (the control channel's render, PNG export): the list
// built for the picture's view as the canvas builds its own for the
// window's view (see `Options::window` and `min_pattern`), so that only what
// the picture can show is laid out and letters smaller than its pixels
// become bars, however long the text.
//
//   Picture p = build_fitted_picture(drawing, Space::model(), options,
//       [&](const Bounds2& drawn) { return raster::View::fit(drawn, w, h, 0.05); });
//   auto png = raster::render_png(p.list, p.view, style);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_model {
struct Drawing;
struct Space;
} // namespace zendral_model

namespace zendral_render {

struct Picture {
    DisplayList list;
    raster::View view;
};

// The options of a picture through `view`: without a window of their own,
// the rectangle the view shows; linetype patterns and letters judged by its
// pixel, and the chord tolerance a twelfth of its pixel whatever the options
// asked (curves are cut once, as finely as the picture can show). Unchanged
// for a view that has no finite pixel.
Options picture_options(const Options& options, const raster::View& view);

// The space as seen through `view`.
Picture build_picture(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                      const Options& options, const raster::View& view);

// The space fitted into a picture by `fit`, which takes the box of what is
// drawn to the view that shows it. The view is not known before the list is
// built, so the list is built for the view of the drawing's extents, with
// every run of text judged as a fitted plot judges it (a run shows no
// longer than the picture's diagonal; see `Options::fitted`); when what is
// drawn proves much smaller than the extents, it is built again for the
// closer view, whose letters may show. Its curves are cut to a twelfth of
// the pixel of the view painted, or finer.
Picture build_fitted_picture(const zendral_model::Drawing& drawing,
                             const zendral_model::Space& space, const Options& options,
                             const std::function<raster::View(const Bounds2&)>& fit);

// The PNG file bytes of `build_fitted_picture`'s picture as
// `raster::render_png` paints it, byte for byte, and its view. A model space
// built in chunks side by side is drawn twice, a few chunks at a time: once
// for the box of what is drawn and once to paint, so that its whole list is
// never held (a drawing of many finely tessellated curves takes a fraction
// of the memory, for a second drawing pass). None when painting fails.
struct PicturePng {
    std::vector<std::uint8_t> png;
    raster::View view;
};
std::optional<PicturePng> render_fitted_png(const zendral_model::Drawing& drawing,
                                            const zendral_model::Space& space,
                                            const Options& options,
                                            const std::function<raster::View(const Bounds2&)>& fit,
                                            const raster::RasterOptions& style);

} // namespace zendral_render
