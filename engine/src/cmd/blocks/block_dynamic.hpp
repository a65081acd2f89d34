// The block commands that reach dynamic blocks by JSON: a definition's
// evaluation graph, a reference's values and custom properties, and setting
// one of those properties.
//
//   run_dynamic(s, {{"name", "Door"}});                 // {actions, other, parameters} | null
//   run_reference(s, {{"handle", "2A"}});               // {definition, properties, values} | null
//   run_reference_set(s, {{"handle", "2A"}, {"name", "Width"}, {"value", 12}});
//   // {properties: [...]}, or the model's message as the invalid-parameters error
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "zendral_model/handle.hpp"

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::blocks {

// The reference named by the arguments' "handle": hexadecimal text or a
// non-negative integer; none for anything else.
std::optional<zendral_model::Handle> reference_handle(const nlohmann::json& args);

// The reference's custom properties as a JSON array; empty when it is not a
// reference of a dynamic block.
nlohmann::json reference_properties(const zendral_model::Drawing& drawing, zendral_model::Handle h);

// {name: a block, or "*Model_Space"} → the graph as JSON, or null when the
// block is not a dynamic block.
EngineResult<JsonValue> run_dynamic(Session& session, const nlohmann::json& args);

// {handle} → {definition, values (by graph node id), properties}, or null when
// the block reference is not one of a dynamic block.
EngineResult<JsonValue> run_reference(Session& session, const nlohmann::json& args);

// {handle, name, value: number or text} → {properties}: the change is made on
// a copy that becomes the current drawing only when it succeeds.
EngineResult<JsonValue> run_reference_set(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::blocks
