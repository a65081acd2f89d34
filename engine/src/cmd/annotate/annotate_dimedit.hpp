// What the dimension editing commands share: the dimensions among a list of
// handles, one edit applied to each of them, and handles as JSON.
//
//   auto dims = annotate::dims_of(s, {line, dim1, dim2}); // {dim1, dim2}
//   auto n = annotate::edit_dims(s, dims, [](Dimension& d) {
//       d.textRotation = 0; return true; });             // 2; both lose `block`
//   annotate::handles_json({Handle{418}});                // ["1A2"]
#pragma once

#include <functional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Dimension;
}

namespace zendral_engine::cmd::annotate {

// The handles, in order, that name dimensions in model space or a layout of
// the current drawing; empty when no drawing is open.
std::vector<zendral_model::Handle> dims_of(const Session& session,
                                           const std::vector<zendral_model::Handle>& handles);

// Answers whether it changed the dimension.
using DimEdit = std::function<bool(zendral_model::Dimension&)>;

// Applies the edit to every dimension among the handles (other entities are
// skipped) and gives how many it changed; a changed dimension loses its
// geometry block so that it is laid out afresh. A handle that names nothing
// fails with "no such entity" before anything is changed.
EngineResult<std::size_t> edit_dims(Session& session,
                                    const std::vector<zendral_model::Handle>& handles,
                                    const DimEdit& edit);

// How a typed editing command ends after its runner: "{n} dimension(s)
// changed." with the result's `changed` (0 when it has none), and the objects
// no longer selected, so the next command does not take them as its own.
void finish_changed(Session& session, const nlohmann::json& result);

// An array of upper-case hexadecimal handle texts.
nlohmann::json handles_json(const std::vector<zendral_model::Handle>& handles);

} // namespace zendral_engine::cmd::annotate
