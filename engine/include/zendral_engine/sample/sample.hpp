// The demonstration drawing that the sample option opens: a mounting bracket
// in imperial units, shown in a front view (plate with rounded corners, four
// holes with centre marks, a boss with a bore and a hidden circle, a slot) and
// a hatched section A-A, dimensioned, with notes, a title block and a border.
//
//   Drawing d = sample::bracket();   // 46 model-space entities, layer "Outline" current
#pragma once

#include <cstdint>
#include <string>

#include "zendral_model/drawing.hpp"

namespace zendral_engine::sample {

// The finished bracket drawing; changes no other state.
zendral_model::Drawing bracket();

// The default common properties on the given layer.
zendral_model::Common on(std::string layer);

// The default layer record with that name, palette colour, linetype and
// lineweight (hundredths of a millimetre).
zendral_model::Layer layer(std::string name, std::uint8_t color_index, std::string linetype,
                         std::uint16_t lineweight);

} // namespace zendral_engine::sample
