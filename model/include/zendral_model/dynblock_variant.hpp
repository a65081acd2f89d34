// Building the block variant a changed dynamic block reference shows: the
// planning of which entities of the current block move, stretch or change
// visibility, a new anonymous block holding the result, the reference
// pointed at it and its values recorded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_model/dynblock.hpp"

namespace zendral_model {
struct Drawing;
class EntityStore;
} // namespace zendral_model

namespace zendral_model::dynblock::apply {

// Applies `changes` to the reference: on success the drawing holds the
// variant, the reference names it and its values are recorded; on failure
// the message, and the drawing is as it was.
std::optional<std::string> apply(Drawing& drawing, Handle reference, std::string_view definition,
                                 const std::map<std::int32_t, reference::Value>& stored,
                                 const Changes& changes, std::int32_t changed);

// Rebuilds the boundaries of the store's associative hatches after their
// boundary objects moved.
void refill_hatches(EntityStore& store);

// Removes an anonymous variant block no reference names any more.
void drop_if_unused(Drawing& drawing, std::string_view block);

// (element tag, handle) of the store's entities, in store order: the
// element number when the entity has one, else 1,000,000 plus its position.
std::vector<std::pair<std::int64_t, Handle>> by_tag(const Drawing& drawing, const EntityStore& store);

} // namespace zendral_model::dynblock::apply
