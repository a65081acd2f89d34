// Editing a block definition in place through one of its references
// (REFEDIT), changing what is being edited (REFSET) and ending the edit
// (REFCLOSE), with the after-command check that keeps every other command
// inside the working set while an edit is open.
//
// Opening an edit copies every entity of the block into the reference's space
// at the reference's placement, under new handles: the chosen ones form the
// working set, the others are faded copies (70 % transparent) that show the
// rest of the block. The reference itself is hidden. The edit state lives in
// the drawing (`Drawing::refedit`), so undo and redo carry it.
//
//   run_refedit(s, {{"handles", {"1A2"}}});
//   // {"block": "Door", "insert": "1A2", "working": ["1F0", "1F1"], "faded": 0}
//   run_refset(s, {{"remove", {"1F1"}}});   // {"added": 0, "removed": 1, "working": ["1F0"]}
//   run_refclose(s, {{"option", "save"}});  // {"block": "Door", "objects": 2, "saved": true}
//
//   refclose   Enter option [Save/Discard reference changes] <Save>: d
//   Reference changes discarded.
#pragma once

#include <memory>
#include <optional>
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
#include "zendral_geom/mat.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
struct RefEdit;
} // namespace zendral_model

namespace zendral_engine::cmd::blocks::refedit {

// The rows `refedit`, `refset` and `refclose`, in that order.
std::vector<CommandSpec> specs();

// The enabled check of `refset` and `refclose`: "no drawing open", "no block
// reference is being edited (REFEDIT)", or nothing while an edit is open.
std::optional<UserText> editing(const SessionView& session);

// --- Opening an edit ---

// {handle? | handles? | name?, objects?} → {block, insert, working, faded}:
// opens an edit on the first block reference among the targets (or the first
// reference of the block `name`), with the block entities `objects` names
// (default all) in the working set, which becomes the selection.
EngineResult<JsonValue> run_refedit(Session& session, const nlohmann::json& args);

// A copy of the entity for the drawing: transformed by `placement`, under
// `handle`, and 70 % transparent when `fade` is set.
zendral_model::Entity to_host(const zendral_model::Entity& entity,
                              const zendral_geom::Mat3& placement, zendral_model::Handle handle,
                              bool fade);
// A copy of a drawing object for the block: transformed by the inverse
// placement, under `handle`.
zendral_model::Entity to_block(const zendral_model::Entity& entity,
                               const zendral_geom::Mat3& inverse, zendral_model::Handle handle);

// Appends the entity at the top of the edit's space, first making its layer
// (which the edit then remembers in `made_layers`). Fails with the
// invalid-parameters error of `refedit` "the space of the reference is gone"
// when the edit's layout no longer exists.
EngineResult<void> put(zendral_model::Drawing& drawing, zendral_model::RefEdit& edit,
                       zendral_model::Entity entity);

// --- The working set ---

// The handles under `key`: none for a missing key or null, else an array of
// hexadecimal texts or non-negative integers, repeats kept. Fails with the
// invalid-parameters error of `refset`.
EngineResult<std::vector<zendral_model::Handle>> handle_list(const nlohmann::json& args,
                                                             std::string_view key);

// Adds and removes working-set members → {working, added, removed}. Every
// check comes before any change; a failure changes nothing.
EngineResult<JsonValue> apply_refset(Session& session,
                                     const std::vector<zendral_model::Handle>& add,
                                     const std::vector<zendral_model::Handle>& remove);

// {add?, remove?} or {handles, mode?: "add" | "remove"} → {working, added, removed}.
EngineResult<JsonValue> run_refset(Session& session, const nlohmann::json& args);

// The typed REFSET: Add or Remove, then the objects.
class RefsetM final : public Interactive {
  public:
    enum class Mode { none, add, remove };

    machines::SelectPhase phase;
    Mode mode = Mode::none;

    std::string name() const override { return "REFSET"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Applies the objects in the mode, echoes "N object(s) in the working
    // set.", clears the selection and ends the command.
    static EngineResult<Step> finish(Session& session, Mode mode,
                                     const std::vector<zendral_model::Handle>& handles);
};

// --- Ending an edit ---

// Save writes the working set back into the block definition through the
// inverse placement; Discard drops it. Either way the copies go, the
// reference shows as before and the selection is cleared → {block, saved,
// objects}. A failure leaves the drawing and the edit as they were.
EngineResult<JsonValue> close(Session& session, bool save);

// {option?: "save" | "discard" | save?: bool} → {block, saved, objects}.
EngineResult<JsonValue> run_refclose(Session& session, const nlohmann::json& args);

// The typed REFCLOSE: Save or Discard.
class RefcloseM final : public Interactive {
  public:
    std::string name() const override { return "REFCLOSE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// After every command while an edit is open: a command that removed or
// replaced an object outside the working set is undone whole and the message
// says why; objects the command created join the working set. Commands of the
// edit itself and rows that are not undoable are never looked at.
std::optional<std::string> after_command(Session& session,
                                         const std::shared_ptr<const zendral_model::Drawing>& before,
                                         std::string_view command);

EngineResult<std::unique_ptr<Interactive>> start_refedit(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_refset(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_refclose(const Session& session);

} // namespace zendral_engine::cmd::blocks::refedit
