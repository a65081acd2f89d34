// What measuring boxes costs, for the tests that bound it.
#pragma once

#include <cstddef>

namespace zendral_model::extents {

// How many spline curves this thread has tessellated to measure boxes so
// far. Measuring a spline means tessellating it, so the extents of a space
// measure only the splines that can still widen its box.
std::size_t curve_tessellations();
// How many points of those curves it evaluated for them: a curve's box is
// found from the few of its samples that can reach the box's edges.
std::size_t curve_samples();

} // namespace zendral_model::extents
