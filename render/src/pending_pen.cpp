// Placeholder until plot-style pens land; removed by them.
#include <cstdlib>

#include "zendral_render/pen.hpp"

namespace zendral_render::pen {
// Ends the process on any call. A program links either these definitions or those in pen.cpp,
// since two of the same function break the one-definition rule.
void apply(DisplayList&, double) { std::abort(); }
std::vector<Vec2> stroke(std::span<const Vec2>, std::uint8_t, std::uint8_t, double) {
    std::abort();
}
void cap(std::vector<Vec2>&, std::uint8_t, Vec2, Vec2, double) { std::abort(); }
std::optional<std::vector<Vec2>> pattern(std::span<const Vec2>, std::uint8_t, double&, double) {
    std::abort();
}
void round_fan(std::vector<Vec2>&, Vec2, double, Vec2, Vec2) { std::abort(); }
} // namespace zendral_render::pen
