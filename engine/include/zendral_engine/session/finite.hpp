// Finding entities that a command left with infinite or undefined numbers.
//
// Only what the command touched is examined: stores, chunks, entities and
// block definitions that are still the very same shared pieces as before the
// command are skipped without a look inside, so the cost follows the size of
// the change, and bad data that was already in the drawing (read from a file,
// say) does not make later commands fail.
#pragma once

#include <optional>

#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::finite {

// An entity fails when a number its JSON would carry is infinite or NaN, or
// when its displayed box is ordered but reaches infinity. `drawing` is the
// drawing the entity lives in (for the box of block references and the like).
bool entity_fails(const zendral_model::Drawing& drawing, const zendral_model::Entity& entity);

// Whether the entity's failing depends on nothing a command may change
// beside it: no block it shows or that its style makes (inserts,
// dimensions, multileaders, tables, tolerances), no annotation scale. Such
// an entity can be checked wherever it is made.
bool stands_alone(const zendral_model::Entity& entity);

// A whole space a command made anew and checked entity by entity as it made
// each one (a move of everything), so that the check after the command need
// not read them all once more. Every entity of `made` stands alone and
// passed `entity_fails`; `source` is the store the space held before.
struct Checked {
    zendral_model::Space space;
    zendral_model::EntityStore source;
    zendral_model::EntityStore made;
};

// The first entity of `after` (a store of `drawing`) that is new or changed
// against `before` and fails; none when nothing changed or nothing fails.
std::optional<zendral_model::Handle> changed_non_finite(const zendral_model::EntityStore* before,
                                                      const zendral_model::EntityStore& after,
                                                      const zendral_model::Drawing& drawing);

// The first failing entity the step from `before` to `after` created or
// changed: model space, then each layout (matched by name, ASCII case
// folded), then each block definition in name order.
// `checked`, when the space it names held `source` before the step, stands
// for that space's store of `before`: what it vouches for is not read again.
std::optional<zendral_model::Handle> first_non_finite(const zendral_model::Drawing& before,
                                                    const zendral_model::Drawing& after,
                                                    const Checked* checked = nullptr);

} // namespace zendral_engine::finite
