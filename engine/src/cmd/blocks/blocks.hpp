// Placing block references: the one road by which INSERT, BLOCK's convert
// step, PASTEBLOCK, the markers of DIVIDE and MEASURE and external-reference
// attach put a reference of a named block into the current space, with an
// attribute for every non-constant attribute definition of the block.
//
//   nlohmann::json values = {{"PART_NO", "A-12"}};
//   auto h = blocks::insert_with(session, "TAG", std::nullopt, values, {5, 0}, 1, 1, kPi / 2);
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_geom {
struct Mat3;
}

namespace zendral_model {
struct Attrib;
struct Block;
struct Insert;
} // namespace zendral_model

namespace zendral_engine::cmd::blocks {

// The reference payload alone, without attributes: block name as the
// definition stores it, scale (x, y, x), rotation in radians as given, one
// column and one row. With a base point `base` (block coordinates) the
// insertion point moves so that this point of the block lands on `at`;
// without one the definition's own base point does.
zendral_model::Insert insert_entity(const zendral_model::Block& def,
                                    std::optional<zendral_geom::Vec2> base, zendral_geom::Vec2 at,
                                    double x_scale, double y_scale, double rotation);

// The attribute a reference carries for one non-constant attribute
// definition: the definition's text and multiline part carried through the
// reference's placement `placement` (block to space coordinates), its tag,
// `invisible` flag and lockPosition mode, the given value; no prompt, no own
// property overrides, and constant, verify and preset cleared. Every road
// that gives a reference its attributes (placing it, synchronising it with
// its block) builds them here, so they agree.
zendral_model::Attrib placed_attribute(const zendral_model::Attrib& definition,
                                       const zendral_geom::Mat3& placement, std::string value);

// Adds a reference of the named block (found as Drawing::block finds it) to
// the current space with the current properties. Each non-constant
// attribute definition becomes an attribute of the reference, placed with
// it; its value is `attedit::value_for(values, tag)`, else the definition's
// default. `values` is a JSON object (any other value counts as empty).
// Fails with "no active document" without a drawing and with
// `Block "NAME" not found.` when the block is missing.
EngineResult<zendral_model::Handle> insert_with(Session& session, std::string_view block,
                                                std::optional<zendral_geom::Vec2> base,
                                                const nlohmann::json& values,
                                                zendral_geom::Vec2 at, double x_scale,
                                                double y_scale, double rotation);

// `Block "NAME" not found.`
EngineError block_not_found(std::string_view name);

} // namespace zendral_engine::cmd::blocks
