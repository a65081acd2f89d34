// The result a drawing command's JSON runner gives after adding one entity:
// {"handle": "2A"}, the handle in upper-case hexadecimal.
#pragma once

#include "zendral_doc/handle.hpp"
#include "zendral_engine/command_table.hpp"

namespace zendral_engine::cmd::draw {

JsonValue added(zendral_doc::Handle handle);

} // namespace zendral_engine::cmd::draw

namespace zendral_engine::cmd::draw2 {

JsonValue added(zendral_doc::Handle handle);

} // namespace zendral_engine::cmd::draw2
