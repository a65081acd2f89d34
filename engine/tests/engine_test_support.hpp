// Values shared by the engine's tests.
#pragma once

#include <limits>

namespace zendral_engine::test {

// Non-finite inputs that every command, parser and snap must refuse.
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace zendral_engine::test
