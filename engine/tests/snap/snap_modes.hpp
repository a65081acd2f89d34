// One-letter names of the object snap modes, as the snap tests combine them.
#pragma once

#include <cstdint>

#include "zendral_engine/snap/snap.hpp"

namespace zendral_engine::snap_test {

inline constexpr std::uint32_t E = snap::kEndpoint, M = snap::kMidpoint, C = snap::kCenter,
                               N = snap::kNode, Q = snap::kQuadrant, X = snap::kIntersection,
                               I = snap::kInsertion, P = snap::kPerpendicular, T = snap::kTangent,
                               NEAR = snap::kNearest, G = snap::kGeometricCenter,
                               A = snap::kApparentIntersection;

} // namespace zendral_engine::snap_test
