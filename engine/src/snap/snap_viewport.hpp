// Object snap through the viewports of a layout: in paper space the model
// geometry that a viewport shows snaps too, mapped onto the sheet, with its
// model point and the viewport kept in the hit.
//
//   paper = scale·(model − viewCenter) + center
//   model = (paper − center)/scale + viewCenter
//
// Pure functions; a viewport whose numbers give no positive finite scale and
// finite boxes is ignored, and a hit that cannot be placed inside the
// viewport is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::snap::viewport {

// One paper-space viewport prepared for snapping.
struct Projection {
    const zendral_model::Viewport* vp = nullptr; // borrowed from the drawing
    zendral_model::Handle handle;
    double scale = 1.0;          // paper units per model unit
    zendral_geom::Bounds2 model; // the part of model space the viewport shows
    zendral_geom::Bounds2 paper; // the viewport on the sheet

    // None for the sheet's own viewport (id 1) and for a viewport whose
    // centres, sizes, scale or boxes are not usable.
    static std::optional<Projection> make(const zendral_model::Viewport& vp,
                                          zendral_model::Handle handle);

    zendral_geom::Vec2 to_paper(zendral_geom::Vec2 model_point) const;
    zendral_geom::Vec2 to_model(zendral_geom::Vec2 paper_point) const;

    // A model-space hit moved onto the sheet, its deferred curve too, with
    // `viewport` set; none when it falls outside the viewport's paper box.
    std::optional<SnapHit> hit(const SnapHit& model_hit) const;
};

// The viewports of the layout (named byte for byte) whose paper box meets
// the box cursor ± aperture, in draw order: at most the first 256 viewport
// entities are looked at; hidden ones, those on frozen layers and those
// switched off are skipped. Empty in model space.
std::vector<Projection> near(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                             double x, double y, double aperture);

// The search of model space through the viewports near the cursor; gives the
// better of `best` and the hits found there (the earlier on equal scores).
std::optional<SnapHit> pass(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                            std::uint32_t mode, std::optional<zendral_geom::Vec2> base,
                            bool allow_deferred, double x, double y, double aperture,
                            std::optional<SnapHit> best);

} // namespace zendral_engine::snap::viewport
