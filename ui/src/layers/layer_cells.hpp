// The Linetype and Lineweight cells of a Layer Properties Manager row: each
// shows the layer's value and opens a menu of choices; a choice queues
// `layer.set` (and, for a built-in linetype the drawing lacks, `linetype`
// {"load"} first) into the manager's pending list.
//
// `lt_sample` paints a linetype's dash pattern along the middle of a
// rectangle; the cell and its menu show every linetype with it.
//
//   canvas::Shapes out;
//   layers::lt_sample(out, {0, 0, 30, 20}, drawing.linetype("DASHED"), ink);
#pragma once

#include <array>
#include <cstdint>

#include "zendral_model/layer.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/layers/layers.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::layers {

// The widths the lineweight menu offers after Default, in hundredths of a
// millimetre.
inline constexpr std::array<std::uint16_t, 24> kStandardLineweights = {
    0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// The elements a sample walks before it stops at the end of a repetition.
inline constexpr std::size_t kSampleElements = 200;

// One repetition of the pattern spans half the rectangle's width; dashes are
// lines 1 wide, dots discs of radius 0.8, gaps nothing. No linetype, or one
// without an element longer than 1e-9, is one solid line.
void lt_sample(canvas::Shapes& out, const canvas::Rect& rect,
               const zendral_model::Linetype* linetype, Color32 color);

// The stroke a lineweight is shown with: hundredths / 100 × 3 within 1 … 7;
// ByLayer, ByBlock and Default 1.
float lineweight_stroke(zendral_model::Lineweight weight);

// The linetype the layer names, looked up ignoring ASCII case; the first
// match, or null.
const zendral_model::Linetype* find_linetype(const std::vector<zendral_model::Linetype>& linetypes,
                                             std::string_view name);

// The `layer.set` value of a lineweight: a width as millimetres (a number),
// anything else its name ("Default").
zendral_base::JsonBox lineweight_value(zendral_model::Lineweight weight);

// The cells, at the toolkit's cursor in the current table column.
void linetype_cell(const zendral_model::Layer& layer, const Listing& shown, Pending& pending);
void lineweight_cell(const zendral_model::Layer& layer, Pending& pending);

} // namespace zendral_ui::layers
