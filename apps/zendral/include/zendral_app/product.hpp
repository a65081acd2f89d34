// The product's name and version as the executable shows them.
#pragma once

#include <string>
#include <string_view>

namespace zendral {

inline constexpr std::string_view kProductName = "Vantor CAD";
inline constexpr std::string_view kVersion = ZENDRAL_VERSION;

// "Vantor CAD 0.6.2": the version line and the head of the log's start line.
std::string product_line();

} // namespace zendral
