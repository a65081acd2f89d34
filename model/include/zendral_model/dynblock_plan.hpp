// Planning the edits of a block variant: from a dynamic block's graph and
// the new values of its parameters, which entities of the block a reference
// shows now move (whole or some of their vertices) and by how much, which
// other parameters the actions carry along, which entities a visibility
// state shows, and how far each attribute definition moved.
//
// Entities are matched between the definition and the current block by
// element tag (`by_tag`). Only move and stretch actions change geometry.
//
//   Plan p = plan(drawing, graph, definition, current, stored, changes);
//   for (const auto& [h, moves] : p.moves) ...
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/dynblock.hpp"

namespace zendral_model {
struct Drawing;
struct Block;
struct EntityKind;
} // namespace zendral_model

namespace zendral_model::dynblock::apply {

// One planned displacement of an entity: all of it, or only the listed
// vertices. Block coordinates.
struct Move {
    std::optional<std::vector<std::int32_t>> vertices;
    Vec2 d;
    friend bool operator==(const Move&, const Move&) = default;
};

struct Plan {
    // The changes plus the parameters the actions carried along, by node.
    std::map<std::int32_t, Val> values;
    // By handle of an entity of the current block, in planned order.
    std::map<Handle, std::vector<Move>> moves;
    // The visible flag each controlled entity of the current block gets.
    std::map<Handle, bool> visibility;
    // The summed moves of each attribute definition, by upper-case tag.
    std::map<std::string, Vec2> attributes;
    friend bool operator==(const Plan&, const Plan&) = default;

    // The two lookup steps that complete a request's changes before the
    // planning above (defined with the requests, dynblock_apply.cpp).
    //
    // Forward: after a linear or visibility parameter changed, each lookup
    // table whose input column reads `property` of `node` picks its first
    // matching row and sets its lookup parameter, then looks that value up.
    static std::optional<std::string> chain(Changes& changes, const DynamicBlock& graph,
                                            const std::map<std::int32_t, reference::Value>& stored,
                                            std::int32_t node, std::string_view property);
    // Reverse: sets every column of the first row of each table (but the
    // skipped action) whose lookup column for `node` holds `text`; true when
    // any row was applied.
    static zendral_base::Result<bool> lookup(Changes& changes, const DynamicBlock& graph,
                                             const std::map<std::int32_t, reference::Value>& stored,
                                             std::int32_t node, std::string_view text,
                                             std::optional<std::size_t> skip);
};

// The displacement an action's two connections read from the changes,
// turned by its angle offset and scaled by its multiplier (0 counts as 1).
// (0, 0) for actions other than move and stretch.
Vec2 displacement(const Action& action, const std::vector<Parameter>& parameters,
                  const std::map<std::int32_t, reference::Value>& stored, const Changes& changes);

// Whether the point lies in a stretch frame: no frame or one point holds
// everything, two points are opposite corners (edges inside), more form a
// polygon filled by the even-odd rule.
bool inside_frame(const std::vector<Vec2>& frame, Vec2 p);

// Plans the edits of the current block (the block the reference shows) for
// these changes.
Plan plan(const Drawing& drawing, const DynamicBlock& graph, const Block& definition,
          const Block& current, const std::map<std::int32_t, reference::Value>& stored,
          const Changes& changes);

// Applies planned moves, in order, to an entity's geometry: listed vertices
// of lines and lightweight polylines, else the whole entity.
void apply_moves(EntityKind& kind, const std::vector<Move>& moves);

} // namespace zendral_model::dynblock::apply
