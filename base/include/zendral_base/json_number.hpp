// The JSON number text of the whole system: the shortest decimal text that
// reads back to the same double, whole numbers with a fractional part ("2.0"),
// large and small magnitudes in exponent form ("1e+16", "1.5e-7"), and "null"
// for a non-finite value.
#pragma once

#include <string>

namespace zendral_base {

void append_json_number(std::string& out, double value);
std::string json_number(double value);

} // namespace zendral_base
