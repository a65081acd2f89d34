// The blocks that draw the dimensions of a drawing's spaces, kept up as
// commands change them.
#pragma once

#include <cstdint>
#include <optional>

#include "zendral_engine/session/services.hpp"

namespace zendral_engine {
class Session;
}

namespace zendral_engine::cmd::annotate {

// After a command: each dimension of model space or a layout that the
// command added or changed and that has no block (edits drop it), or whose
// definition, layer or plane changed, gets the block that draws it as the
// display lays it out, and so does every dimension whose dimension style,
// text style or the drawing's DIMSCALE changed. A block the dimension names
// that the drawing lacks is made under that name, and a "*D" block it had is
// filled again under its name; otherwise the block takes the first "*D" name
// no block holds. A dimension added with a block of its own keeps it. Nothing happens unless the current document (with `doc`, that
// document only) changed.
void dim_blocks_after(Session& s, const DrawingPtr* before, std::optional<std::uint64_t> doc);

} // namespace zendral_engine::cmd::annotate
