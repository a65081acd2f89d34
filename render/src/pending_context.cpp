// Placeholder until block references land; removed by them.
#include <cstdlib>

#include "zendral_render/context.hpp"

namespace zendral_render {
void insert(Builder&, const Ctx&, const Entity&, const zendral_doc::Insert&, const Ink&) {
    std::abort();
}
} // namespace zendral_render
