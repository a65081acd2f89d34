// How deep each loop of a hatch lies among the others, for the island styles
// that fill only the outer loops.
#pragma once

#include <cstddef>
#include <vector>

#include "zendral_render/hatch.hpp"

namespace zendral_render::hatch {

// Which loops are inside at most `allowed` other loops, each tested at the
// midpoint of its first edge longer than 1e-12 (a loop without one is
// kept). Past kMaxIslandWork ring points tested, the loops not yet decided
// are kept.
std::vector<bool> nesting_filter(const std::vector<Polygon>& loops, std::size_t allowed);

} // namespace zendral_render::hatch
