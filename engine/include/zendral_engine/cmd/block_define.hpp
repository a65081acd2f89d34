// Checks that every command which names or fills a block shares: whether a
// text may name a block, whether entities would make a block contain itself,
// and the typed non-zero factor of the INSERT prompts.
//
//   valid_block_name("Door");                       // true
//   valid_block_name("A/B");                        // false: "/" is refused
//   references_block(drawing, entities, "Door");    // true when any of them shows Door
//   nonzero("0");                                   // "Requires a non-zero number."
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zendral_engine/error.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::blocks {

// True when the name may name a block: at most 255 bytes, not blank once
// trimmed, not starting with "*", and free of < > / \ " : ; ? * | , = and the
// backquote. The name is judged as given; only the blank test trims it.
bool valid_block_name(std::string_view name);

// True when one of the entities refers to the block `name` (ASCII case
// ignored), directly or through the definitions of the blocks it refers to,
// to any depth. Each definition is opened once, so cycles already in the
// drawing end the walk. Only block references count.
bool references_block(const zendral_model::Drawing& drawing,
                      std::span<const zendral_model::Entity> entities, std::string_view name);

// The block a block reference names; none for any other kind.
std::optional<std::string> referenced_block(const zendral_model::Entity& e);

// A typed distance that reads and is not 0; else the plain message
// "Requires a non-zero number.".
EngineResult<double> nonzero(std::string_view text);

} // namespace zendral_engine::cmd::blocks
