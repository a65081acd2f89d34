// Tiled model viewports: which tiles model space is divided into right now.
//
// The tiling lives in the drawing as the viewport configuration named
// "*Active" (any ASCII case; the first one with two or more tiles counts).
// The document remembers beside it each tile's view and the current tile
// (`DocState::tiles`) as long as the rectangles still match; the current tile
// always shows the document's model view.
//
//   auto [tiles, current] = vports::live(doc, 1200, 800);
//   session.click_tile(1);   // the second tile becomes current
#pragma once

#include <cstddef>
#include <vector>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_engine/doc_state.hpp"

namespace zendral_engine::cmd::view::vports {

// The configuration that divides model space: the first named "*Active"
// with two or more tiles; none when model space is undivided.
const zendral_model::VportConfig* active_config(const zendral_model::Drawing& drawing);

// The live tiles and the index of the current one, for a canvas of the given
// size in pixels (the current tile's, or the whole canvas when undivided).
// Always at least one tile: undivided model space is one full tile.
struct Live {
    std::vector<zendral_model::VportTile> tiles;
    std::size_t current = 0;
};
Live live(const DocState& doc, double width, double height);

} // namespace zendral_engine::cmd::view::vports
