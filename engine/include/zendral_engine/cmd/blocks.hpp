// Placing a block reference from code: the markers of DIVIDE and MEASURE, and
// later the block commands, insert a named block at a point with its
// attributes filled in.
//
//   auto h = blocks::insert_with(session, "TICK", {}, {}, {5, 0}, 1, 1, kPi / 2);
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "zendral_engine/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::blocks {

// Attribute values by tag.
using AttributeValues = std::map<std::string, std::string, std::less<>>;

// Adds a reference to the named block (found as Drawing::block finds it) to
// the current space at `at`, with those scale factors and rotation (radians).
// Each non-constant attribute definition of the block becomes an attribute of
// the reference, placed with it, whose value is taken by tag from `values`,
// else from `more_values`, else the definition's default. Fails with "no
// active document" without a drawing and with `Block "NAME" not found.` when
// the block is missing.
EngineResult<zendral_model::Handle> insert_with(Session& session, std::string_view block,
                                                const AttributeValues& values,
                                                const AttributeValues& more_values,
                                                zendral_geom::Vec2 at, double x_scale,
                                                double y_scale, double rotation);

// `Block "NAME" not found.`
EngineError block_not_found(std::string_view name);

} // namespace zendral_engine::cmd::blocks
