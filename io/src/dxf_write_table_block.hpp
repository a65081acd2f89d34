// The contents of the anonymous block the writer makes for each table: the
// table's cell fills, border lines and cell texts as plain entities, taken
// from the renderer's table geometry so that a reader that shows the block
// shows what the display shows.
//
//   std::vector<Entity> e = table_block_entities(drawing, table, "Tables");
#pragma once

#include <string_view>
#include <vector>

#include "zendral_model/entity.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_io::dxf_write {

// All with handle 0, on `layer`, coloured ByBlock unless the geometry gives a
// colour: one SOLID per fill, one LINE per border line (with its colour and
// lineweight), then one MTEXT per cell text that is not empty, in that order.
// A text whose style the drawing lacks (ASCII case ignored) is written in
// "Standard".
std::vector<zendral_model::Entity> table_block_entities(const zendral_model::Drawing& drawing,
                                                        const zendral_model::Table& table,
                                                        std::string_view layer);

} // namespace zendral_io::dxf_write
