// The block that draws a dimension for readers that do not lay dimensions out
// themselves, built from the renderer's own layout so that such a reader
// shows what the display shows. The same entities serve the block a
// dimension holds in the drawing and the one a file gets for it.
//
//   std::vector<Entity> d = dim_block_entities(drawing, dim, "Dims");
//   std::vector<Entity> e = dim_block_of(drawing, entity);
#pragma once

#include <string_view>
#include <vector>

#include "zendral_model/entity.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_render::dim {

// Whether a block name is a dimension block's: "*D..." in any letter case.
inline bool dimension_block_name(std::string_view name) {
    return name.size() >= 2 && name[0] == '*' && (name[1] == 'D' || name[1] == 'd');
}

// The dimension as plain entities, all with handle 0, on `layer`, each part
// in the colour, linetype and lineweight its dimension style gives it
// (dimension line and arrowheads, each extension line, the text; ByBlock
// where the style gives none): a LINE per segment of each stroke, a SOLID
// per triangular arrowhead fill (its third corner repeated), then one MTEXT of the plain
// dimension text in the text style of the dimension's style with its
// overrides, centred on the text position. Fills of another shape and an
// empty text give nothing.
std::vector<zendral_model::Entity> dim_block_entities(const zendral_model::Drawing& drawing,
                                                      const zendral_model::Dimension& dimension,
                                                      std::string_view layer);

// The block contents of a dimension entity: dim_block_entities on the
// entity's layer; for a dimension in a tilted plane (which other readers
// place through the dimension's object coordinates) raised to the plane's
// elevation. Empty for an entity that is no dimension.
std::vector<zendral_model::Entity> dim_block_of(const zendral_model::Drawing& drawing,
                                                const zendral_model::Entity& dimension);

} // namespace zendral_render::dim
