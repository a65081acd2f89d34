// Compact JSON text of a whole value with the system's own number text, so
// that every JSON the system shows or sends writes numbers the same way:
//   json_text({{"x", 1.5e-7}, {"n", 2}})   // {"n":2,"x":1.5e-7}
// Object members come in the value's own (sorted) order; strings that are not
// valid UTF-8 are written with U+FFFD in place of the bad bytes.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace zendral_base {

void append_json_text(std::string& out, const nlohmann::json& value);
std::string json_text(const nlohmann::json& value);

} // namespace zendral_base
