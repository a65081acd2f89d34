// Values shared by the renderer's tests.
#pragma once

#include <limits>

namespace zendral_render::test {

// Non-finite coordinates and sizes, which drawing must skip without a trace.
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace zendral_render::test
