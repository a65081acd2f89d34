// What the drawing keeps of dynamic blocks. Their parameters and actions are
// not evaluated yet; a definition read from a file still says whether it is
// one, through the dynamic-block data its block record carries.
//
//   dynblock::is_dynamic_block(drawing, "Door");  // true for a file's dynamic "Door"
#pragma once

#include <string_view>

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::dynblock {

// True when the block record of the definition (name matched trimmed and
// ignoring ASCII case, as records are kept) has an extension dictionary that
// the drawing kept and that holds the dynamic-block entry.
bool is_dynamic_block(const zendral_model::Drawing& drawing, std::string_view block);

} // namespace zendral_engine::dynblock
