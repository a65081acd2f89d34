// The colour picker: the one widget through which the interface chooses a
// colour (by layer, by block, a palette index or a true colour). A compact
// swatch-and-name button opens a popup with an "Index Color" tab (the index
// palette as a grid of swatches, plus ByLayer and ByBlock when offered) and a
// "True Color" tab (an RGB picker).
//
// It never changes the drawing: it gives the chosen colour back in the frame
// in which the user chose it, and the caller turns it into a command.
//
//   if (auto c = layers::color_button("layer_color_" + layer.name, layer.color, false, 96))
//       pending = {"layer.set", {{"name", layer.name}, {"color", c->name()}}};
//
// What it keeps between frames (the open tab, an unapplied true colour, the
// popup's state) lives in the toolkit context, under identities made from the
// caller's id text within the current window, so each thing edited keeps its
// own; nothing of it is saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zendral_color/color.hpp"

namespace zendral_ui::layers {

// The button, `width` × 20 points, in the current window: the current
// colour's swatch and name; a click opens or closes the picker below it. The
// colour chosen in this frame (the popup then closes), else none.
// `by_layer_block` offers ByLayer and ByBlock.
std::optional<zendral_color::Color> color_button(std::string_view id,
                                                 const zendral_color::Color& current,
                                                 bool by_layer_block, float width);

// The picker's body, drawn into the current window (the button's popup);
// `identity` is the button's toolkit id, under which the open tab and the
// true colour being edited are kept. The colour chosen in this frame.
std::optional<zendral_color::Color>
color_palette(std::uint32_t identity, const zendral_color::Color& current, bool by_layer_block);

// The index shown by the cell in `column` (0-23) of the grid's row `row`
// (0-9, top first): the rows hold the shade digits 0, 2, 4, 6, 8, 1, 3, 5, 7,
// 9, so the top row is 10, 20 ... 240 and the bottom row 19, 29 ... 249.
std::uint8_t grid_index(int row, int column);

} // namespace zendral_ui::layers
