// Defining blocks from objects of the drawing (BLOCK and -BLOCK), writing a
// block or objects to a drawing file of their own (WBLOCK), the drawing's
// insertion base point (BASE) and the list of block definitions, with the name
// and self-reference checks the other block commands share.
//
//   make_block(s, "Door", {a, b}, 0, 0, "convert", "");  // the new reference's handle
//   run_block(s, {{"name", "Door"}, {"base", {0, 0}}, {"keep", "retain"}});
//   // {"block": "Door", "insert": null}
//
//   block           Enter block name or [?]: Door
//   Specify insertion base point or [Annotative]: 0,0
//   Select objects: (pick) <Enter>          Block "Door" defined with 2 object(s).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
class EntityStore;
} // namespace zendral_model

namespace zendral_engine::cmd::blocks {

// The question before a block of that name is defined again, for every
// command that defines one.
inline constexpr const char* kRedefineBlock = "Block \"{name}\" already exists. Redefine it?";

// Whether the text may name a block: at most 255 bytes, something other than
// white space, not starting with "*" and free of < > / \ " : ; ? * | , = and
// the backquote. The name is judged as given, not trimmed.
bool valid_block_name(std::string_view name);

// The block a block reference names; none for every other kind.
std::optional<std::string> referenced_block(const zendral_model::Entity& entity);

// Whether any of the entities refers to the block `name` (ASCII case
// ignored), directly or through the definitions it names. Each definition is
// looked into once, so a drawing whose blocks already refer to each other in
// a ring does not make the walk loop. Only block references count.
bool references_block(const zendral_model::Drawing& drawing,
                      std::span<const zendral_model::Entity> entities, std::string_view name);
bool references_block(const zendral_model::Drawing& drawing,
                      const zendral_model::EntityStore& entities, std::string_view name);

// Stores a definition `name` made of copies of the objects (model space, else
// the first layout that holds each; handles that match nothing are skipped),
// with the base point (x, y) and the description, replacing a definition whose
// name matches ignoring ASCII case under that definition's own name. `keep`:
// "convert" removes the objects and puts a reference at the base point,
// "delete" removes them, "retain" leaves them. Clears the selection. Gives the
// new reference's handle with "convert", none otherwise.
// Fails with the invalid-parameters error of `block` ("invalid block name",
// "no objects selected", `Block "N" references itself.`, `Block "N" is being
// edited in place; finish with REFCLOSE first.`, an unknown `keep`), the
// no-document error or the error of placing the reference; every failure
// leaves the drawing and the selection as they were.
EngineResult<std::optional<zendral_model::Handle>>
make_block(Session& session, std::string_view name, std::span<const zendral_model::Handle> handles,
           double x, double y, std::string_view keep, std::string_view description);

// {name, base?, handles?, keep? (default "convert"), description?, annotative?}
// → {block, insert}: `insert` is the new reference's handle, or null.
EngineResult<JsonValue> run_block(Session& session, const nlohmann::json& args);
// As run_block with `keep` "delete" when the arguments give none.
EngineResult<JsonValue> run_dash_block(Session& session, const nlohmann::json& args);

// The typed BLOCK and -BLOCK: the name (with "?" listing the blocks and a
// question before an existing one is redefined), the base point, then the
// objects (at once when pick-first objects are selected).
class BlockM final : public Interactive {
  public:
    explicit BlockM(bool delete_objects) : delete_objects(delete_objects) {}

    std::optional<zendral_geom::Vec2> base;
    machines::SelectPhase select;
    // A name that names an existing block, waiting for the Yes/No answer.
    std::optional<std::string> pending;
    std::optional<std::string> block_name; // the accepted name
    // -BLOCK: the objects are deleted instead of becoming a reference.
    bool delete_objects = false;

    std::string name() const override { return "BLOCK"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Defines the block from the objects and says so; a failure is echoed.
    // Either way the command ends (cancelled without a name or base point).
    EngineResult<Step> finish(Session& session, const std::vector<zendral_model::Handle>& handles);

  private:
    EngineResult<Step> name_step(Session& session, const Input& input);
    EngineResult<Step> answer_step(const Input& input);
    EngineResult<Step> base_step(Session& session, const Input& input);
};

EngineResult<std::unique_ptr<Interactive>> start_block(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_dash_block(const Session& session);

// A typed scale factor: a distance that is not 0, else the plain error
// "Requires a non-zero number.".
EngineResult<double> nonzero(std::string_view text);

// {path, name? | handles?, base?} → {path, entities, bytes}: writes the block
// `name`, or the objects, to a new drawing file in which the base point (the
// definition's own one for a block, else the origin) is at the origin. The
// current drawing is not changed.
EngineResult<JsonValue> run_wblock(Session& session, const nlohmann::json& args);
// {at: [x,y]} → null: sets the drawing's INSBASE to (x, y, 0).
EngineResult<JsonValue> run_base(Session& session, const nlohmann::json& args);
// → {blocks: [{name, entities, base, description, dynamic}]}: every
// definition that is not anonymous, in name order.
EngineResult<JsonValue> run_list(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::blocks
