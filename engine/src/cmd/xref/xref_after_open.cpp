// The step that OPEN runs on every opened document. Loading the referenced
// drawings belongs to the external-reference commands; until they are built a
// drawing's references stay unloaded, which is how the reader leaves them.
#include "zendral_engine/cmd/xref/xref.hpp"

namespace zendral_engine::cmd::xref {

void after_open(Session&, std::size_t) {}

} // namespace zendral_engine::cmd::xref
