// Values shared by the drawing model's tests.
#pragma once

#include <limits>
#include <utility>

#include "zendral_model/entity.hpp"

namespace zendral_model::test {

// Non-finite inputs that every reader and constructor of the model must refuse.
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An entity kind from one of its alternatives, for tables of cases.
inline EntityKind K(EntityKindVariant v) {
    return EntityKind{std::move(v)};
}

} // namespace zendral_model::test
