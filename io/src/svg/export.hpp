// SVG export: a display list as one single-line SVG document on a white page,
// y turned upward, every stroke one width.
//
//   std::string doc = zendral_io::svg::export_list(list, std::nullopt);
//   std::string sheet = zendral_io::svg::export_window_with(d, space, window, true);
//
// The export never fails and keeps no state.
#pragma once

#include <optional>
#include <string>

#include "zendral_geom/bounds.hpp"

namespace zendral_model {
struct Drawing;
struct Space;
} // namespace zendral_model
namespace zendral_render {
struct DisplayList;
}

namespace zendral_io::svg {

// The document's bytes. The window (drawing units), when given and ordered
// on both axes, is the area shown without margin; otherwise the list's bounds
// with a 2 % margin.
std::string export_list(const zendral_render::DisplayList& list,
                        std::optional<zendral_geom::Bounds2> window);

// The space drawn with lineweights off and transparency plotted as asked, then
// exported as `export_list` does.
std::string export_window_with(const zendral_model::Drawing& drawing,
                               const zendral_model::Space& space,
                               std::optional<zendral_geom::Bounds2> window, bool transparency);

} // namespace zendral_io::svg
