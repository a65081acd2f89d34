// Lisp conversions between numbers and the drawing's unit texts, and the
// coordinate-system transformation. Mode and precision come from the
// arguments or, when left out, from LUNITS/LUPREC and AUNITS/AUPREC; decimal
// distances follow the DIMZIN zero-suppression bits 4 (leading) and 8
// (trailing).
//
//   (rtos 18.5 4 1)     ; "1'-6 1/2\""
//   (angtos pi 0 2)     ; "180.00"
//   (distof "1'6")      ; 18.0
//   (angtof "90")       ; pi/2 with the default angle conventions
//   (trans '(1 2) 0 1)  ; (1.0 2.0 0.0)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lisp/drawing/commands.hpp"

namespace zendral_engine::lisp::drawing {

// A decimal distance with `precision` (limited to 0..8) places, the DIMZIN
// bits applied; a negative number that rounds to zero loses its sign.
std::string decimal_distance(double x, std::int64_t precision, std::int64_t dimzin);

FlowResult rtos(Ctx& ctx, std::vector<Value> args);
FlowResult angtos(Ctx& ctx, std::vector<Value> args);
FlowResult distof(Ctx& ctx, std::vector<Value> args);
FlowResult angtof(Ctx& ctx, std::vector<Value> args);
FlowResult trans(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp::drawing
