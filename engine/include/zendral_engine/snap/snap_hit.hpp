// The result of one object-snap search, as the canvas draws it and the
// session feeds it to the running command.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zendral_model/handle.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::snap {

// A tangent or perpendicular snap picked before the other end of its line is
// known: the curve (a circle, or the infinite line through two points), the
// marker point on it and the kind bit (0x80 or 0x100). Commands keep a first
// point in this same form, so it is the payload of the deferred input.
using DeferredSnap = Input::Deferred;

namespace viewport {
// The model-space side of a hit found through a paper-space viewport.
struct ViewportPoint {
    zendral_geom::Vec2 model;     // the hit in model space
    zendral_model::Handle viewport; // the viewport entity
    double scale = 1.0;           // paper units per model unit
    friend bool operator==(const ViewportPoint&, const ViewportPoint&) = default;
};
} // namespace viewport

struct SnapHit {
    zendral_geom::Vec2 point; // in the coordinates of the space searched
    std::uint32_t kind = 0;   // one kind bit (0x1 Endpoint ... 0x800 Apparent Intersection)
    // The kind's label: "Endpoint" ...; "Deferred Tangent" or "Deferred
    // Perpendicular" for a deferred hit.
    std::string_view name;
    std::optional<DeferredSnap> deferred;
    std::optional<viewport::ViewportPoint> viewport;
    friend bool operator==(const SnapHit&, const SnapHit&) = default;
};

} // namespace zendral_engine::snap

namespace zendral_engine {
using snap::SnapHit;
}
