// Feature control frames as the commands see them: for now, a frame exploded
// into the entities it is drawn with.
//
//   std::vector<Entity> pieces = tolerance::explode(drawing, frame);
#pragma once

#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::tolerance {

// The frame laid out with its dimension style (ASCII case ignored, else the
// default style), as entities: a line for each edge of its boxes, the strokes
// of its symbols (lines, circles, arcs, and a solid for each filled
// triangle), and a single-line text for each run of text, left on its
// baseline, in the style's text style. They carry the frame's common
// properties without annotation scales or extended data; edges take the
// style's dimension-line colour and symbols and texts its text colour when
// those are palette or true colours. Empty for any other kind.
std::vector<zendral_model::Entity> explode(const zendral_model::Drawing& drawing,
                                           const zendral_model::Entity& frame);

} // namespace zendral_engine::cmd::tolerance
