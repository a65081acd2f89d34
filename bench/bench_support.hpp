// Drawings the benchmarks share.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "zendral_model/drawing.hpp"

namespace zendral_bench {

constexpr std::uint64_t kMillion = 1'000'000;
constexpr std::uint64_t kFirstHandle = 256; // the first handle of a new drawing

// A bare drawing with one million short lines in model space, handles
// kFirstHandle onwards.
inline zendral_model::Drawing million_lines() {
    using namespace zendral_model;
    Drawing d = Drawing::bare();
    for (std::uint64_t i = 0; i < kMillion; ++i) {
        const double x = static_cast<double>(i);
        if (!d.add(Space::model(), Common{}, EntityKind{Line{{x, 0.0, 0.0}, {x + 1.0, 1.0, 0.0}}})
                 .ok())
            std::abort();
    }
    return d;
}

} // namespace zendral_bench
