// What the entity-creating commands share: the result a JSON runner returns
// after adding one entity, and the plain message a typed machine refuses an
// input with.
//
//   return draw::added(handle);           // {"handle": "2A"}
//   return fail(draw2::other("Requires a distance."));
#pragma once

#include <string_view>

#include "zendral_model/handle.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"

namespace zendral_engine::cmd::draw {

// {"handle": upper-case hexadecimal without prefix or leading zeros}.
JsonValue added(zendral_model::Handle handle);

} // namespace zendral_engine::cmd::draw

namespace zendral_engine::cmd::draw2 {

using draw::added;

// The plain-message error carrying the text unchanged; the session echoes it
// and asks the same question again.
EngineError other(std::string_view text);
EngineError other(UserText said);

} // namespace zendral_engine::cmd::draw2
