// Making paper-space viewports and finding them again: the record and number
// of a new viewport, the division of a sheet rectangle among one to four
// viewports and their creation, the viewports a list of handles designates,
// and whether a sheet point lies inside a viewport.
//
//   auto made = add_viewports(session, Space::paper("Layout1"), {{0, 0}, {200, 100}}, 2, "");
//   // two viewports side by side, sharing the line x = 100
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::layout {

// Adds `count` (1 to 4) viewports dividing `rect` (paper units) to the
// paper space `space`, numbered one after another; gives their handles in
// creation order. Errors name the command "mview", whoever calls; a failure
// leaves the drawing as it was.
EngineResult<std::vector<zendral_model::Handle>>
add_viewports(Session& session, const zendral_model::Space& space,
              const zendral_geom::Bounds2& rect, int count, std::string_view arrangement);

// The rectangles of `count` viewports dividing `rect`, in creation order.
// Two default to side by side, three to two stacked on the left and one on
// the right; `arrangement` (lower-cased, not trimmed) picks another division.
std::vector<zendral_geom::Bounds2> split(const zendral_geom::Bounds2& rect, int count,
                                         std::string_view arrangement);

} // namespace zendral_engine::cmd::layout

namespace zendral_engine::cmd::layout::viewports {

// A new viewport filling `rect`, showing the whole model, with the layers
// marked for freezing in new viewports frozen.
zendral_model::Viewport new_viewport(const zendral_model::Drawing& drawing,
                                     const zendral_geom::Bounds2& rect, std::uint32_t id);

// One more than the largest viewport number in any layout, at least 2.
std::uint32_t next_viewport_id(const zendral_model::Drawing& drawing);

// The viewports of one space that the handles designate: a viewport itself,
// or a clip boundary its viewport. Each once, in order of first designation.
std::vector<zendral_model::Handle> viewports_in(const zendral_model::Drawing& drawing,
                                                const zendral_model::Space& space,
                                                std::span<const zendral_model::Handle> handles);

// `value` with the member set when it is an object; otherwise unchanged.
nlohmann::json with(nlohmann::json value, std::string_view key, nlohmann::json member);

// Whether a sheet point lies inside the viewport (its clip outline when it
// has one, else its rectangle; edges count as inside).
bool contains(const zendral_model::Drawing& drawing, zendral_model::Handle handle,
              const zendral_model::Viewport& vp, zendral_geom::Vec2 point);

} // namespace zendral_engine::cmd::layout::viewports
