// Placeholder until point figures and multilines land; removed by them.
#include <cstdlib>

#include "zendral_render/mline.hpp"

namespace zendral_render {
namespace mline {
void draw(Builder&, const Ctx&, const zendral_doc::Entity&, const zendral_doc::MLine&, const Ink&,
          float, double) {
    std::abort();
}
void stroke(Builder&, const Ctx&, const Ink&, const zendral_doc::Linetype*, std::span<const Vec2>,
            float, double, double) {
    std::abort();
}
} // namespace mline
} // namespace zendral_render
