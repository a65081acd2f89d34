// NCOPY: objects nested inside a block reference copied out into the current
// space as independent objects, optionally displaced. The reference and its
// block definition are never changed.
//
// A leaf is one entity of a block definition carried into drawing
// coordinates through every block reference on the way down, with its own
// properties unchanged (by-block values stay by-block).
//
//   auto leaves = objectedit::leaves_of(s, insert_handle);   // in definition order
//   s.execute("ncopy", {{"handle", "1A2"}, {"from", {0, 0}}, {"to", {5, 0}}});
//   // {"handles": ["1A5", "1A6"]}
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit {

// References deeper than this are not expanded (the picked one is depth 0).
inline constexpr unsigned kNcopyMaxDepth = 15;
// The walk expands no reference once this many leaves are collected; the
// typed command keeps at most this many chosen ones.
inline constexpr std::size_t kNcopyMaxLeaves = 20000;
// The most chosen leaves the preview draws.
inline constexpr std::size_t kNcopyMaxPreview = 500;

struct NcopyLeaf {
    zendral_model::Common common;
    zendral_model::EntityKind kind; // in drawing coordinates
};

// The leaves of the block reference `handle`: "no such object", "Select a
// block reference." for another kind.
EngineResult<std::vector<NcopyLeaf>> leaves_of(const Session& session,
                                               zendral_model::Handle handle);

// Appends the leaves of `reference` (whose parent places it by `parent`) at
// `depth`, attribute definitions left out and nested references expanded in
// place; nothing for a missing block, past the depth limit or once the list
// is full.
void nested_leaves(const zendral_model::Drawing& drawing, const zendral_model::Insert& reference,
                   const zendral_geom::Mat3& parent, unsigned depth, std::vector<NcopyLeaf>& out);

// The leaf whose geometry lies nearest the point (the earlier one on a tie);
// none for an empty list.
std::optional<NcopyLeaf> nearest_leaf(const std::vector<NcopyLeaf>& leaves,
                                      zendral_geom::Vec2 point);

// Adds each leaf moved by `delta` at the end of the current space, in order,
// and returns the new handles. A failure leaves the drawing as it was.
EngineResult<std::vector<zendral_model::Handle>>
place_copies(Session& session, const std::vector<NcopyLeaf>& leaves, zendral_geom::Vec2 delta);

// {handle (block reference), pick?, delta? | from, to} → {handles}.
EngineResult<JsonValue> run_ncopy(Session& session, const nlohmann::json& args);

// The typed NCOPY: nested objects picked one by one, then a base point and a
// second point (or a displacement).
class NcopyM final : public Interactive {
  public:
    std::optional<zendral_geom::Vec2> base;
    std::vector<NcopyLeaf> picked;
    bool placing = false;

    std::string name() const override { return "NCOPY"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    // Empties the selection.
    EngineResult<Step> begin(Session& session) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;

  private:
    EngineResult<Step> place(Session& session, zendral_geom::Vec2 delta);
};

EngineResult<std::unique_ptr<Interactive>> start_ncopy(const Session& session);

} // namespace zendral_engine::cmd::objectedit
