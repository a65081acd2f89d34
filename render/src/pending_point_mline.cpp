// Placeholder until point figures land; removed by them.
#include <cstdlib>

#include "zendral_render/point.hpp"

namespace zendral_render {
namespace point {
Figure figure(std::int64_t, double, Vec2, double, double) { std::abort(); }
} // namespace point
} // namespace zendral_render
