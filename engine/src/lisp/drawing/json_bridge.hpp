// Lisp values to JSON values and back, where a Lisp value crosses into the
// session (system variables, command arguments and results) and back. Neither
// direction fails: every value of either side has an image on the other.
//
//   to_json((1 "a" 2.5 nil))     // [1, "a", 2.5, null]
//   from_json([[1, 2], "x"])     // ((1 2) "x")
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp::drawing {

// nil as null, numbers as numbers (a REAL that is not finite as null), text as
// a string, a list as an array of its elements (a dotted list's last cdr is
// dropped), and every other kind as its plain printed text.
nlohmann::json to_json(const Value& value);

// null as nil, booleans as 0 and 1, integers as INT within 32 bits and REAL
// beyond, floats as REAL, strings as STR, an array as a proper list (nil when
// empty), and an object as a STR of its compact JSON text.
Value from_json(const nlohmann::json& value);

} // namespace zendral_engine::lisp::drawing
