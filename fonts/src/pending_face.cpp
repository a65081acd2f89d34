// Placeholder until the font database lands; removed by it.
#include <cstdlib>

#include "zendral_fonts/face.hpp"

namespace zendral_fonts {
std::vector<std::string> Face::names() const { std::abort(); }
bool Face::has_glyph(char32_t) const { std::abort(); }
bool Face::has_joining_features() const { std::abort(); }
} // namespace zendral_fonts
