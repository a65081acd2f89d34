// Keeping associative hatches on their boundary objects: after every command
// that changed the drawing, the loops of hatches whose objects changed are
// found again from those objects; where that is no longer possible the hatch
// keeps its outline and stops being associative.
//
//   auto messages = update(doc.drawing, *before);
//   // "Hatch 2A: its boundary was erased; the hatch is no longer associative."
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"

namespace zendral_engine::cmd::hatch::assoc {

// Brings the associative hatches of `drawing` up to date with their objects
// as they changed since `before`. Gives one line per association dropped
// with a reason. `drawing` is copied only when something changes.
std::vector<std::string> update(std::shared_ptr<const zendral_model::Drawing>& drawing,
                                const zendral_model::Drawing& before);
// The same for the given entities of `drawing` only, in draw order: those
// that may be associative hatches (the others are passed over).
std::vector<std::string> update(std::shared_ptr<const zendral_model::Drawing>& drawing,
                                const zendral_model::Drawing& before,
                                std::span<const zendral_model::EntityPtr> candidates);

// Why a loop could not be found again.
enum class RefillError { Erased, NoArea };

// The loop found again from its source objects as they are in `current`;
// `old` holds them as they were, to carry the inside of an outer loop along.
zendral_base::Result<std::vector<zendral_geom::PolyVertex>, RefillError>
refill(const zendral_model::Drawing& old, const zendral_model::Drawing& current,
       const zendral_model::HatchLoop& loop);

// Whether two closed outlines are the same shape: bounds within 1e-4 of the
// first one's size, areas within that squared.
bool same_shape(const std::vector<zendral_geom::PolyVertex>& a,
                const std::vector<zendral_geom::PolyVertex>& b);

} // namespace zendral_engine::cmd::hatch::assoc
