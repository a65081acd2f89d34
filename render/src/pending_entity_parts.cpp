// Placeholder until the per-kind drawing lands; removed by it.
#include <cstdlib>

#include "zendral_render/context.hpp"

namespace zendral_render {
void entity_parts(Builder&, const Ctx&, const Entity&) { std::abort(); }
} // namespace zendral_render
