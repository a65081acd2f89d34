// The block editor's commands: BEDIT opens a block definition, a new block
// or the drawing itself ("<Current Drawing>") in the block editor; BSAVE
// writes the edited contents back into the block; BSAVEAS writes them into
// a block of another name and goes on editing that one; BCLOSE leaves the
// editor, saving or discarding. The editor itself is DocState's
// (blockedit.hpp); while it is open the layout, viewport and space commands
// are refused.
//
//   run_bedit(s, {{"name", "door"}});     // {"block": "DOOR", "new": false}
//   run_bsaveas(s, {{"name", "DOOR2"}});  // {"block": "DOOR2"}
//   run_bclose(s, {{"save", false}});     // {"block": "DOOR2", "saved": false}
//
//   bedit   Enter block name or select a block reference [?]: door
//   Block Editor: editing "DOOR". BSAVE saves it into the drawing; BCLOSE closes the editor.
//   bclose  Save changes to block "DOOR"? [Yes/No] <Y>:
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::blocks::bedit {

// --- Enabled checks ---

// Refuses without a drawing and while the editor is open.
std::optional<UserText> not_editing(const SessionView& session);
// Refuses without a drawing and while the editor is closed.
std::optional<UserText> editing(const SessionView& session);
// `editing`, and refuses while the editor is on the drawing itself.
std::optional<UserText> editing_a_block(const SessionView& session);

// The message that refuses the layout, viewport and space command `command`
// (table name) while the current drawing's editor is open; none otherwise.
std::optional<UserText> refused_in_editor(const Session& session, std::string_view command);

// --- Choosing the block ---

// The block a block reference edits: for an anonymous variant of a dynamic
// block, the dynamic block's own definition when the kept data names it;
// else the block the reference names. None for a handle that names no block
// reference of model space or a layout.
std::optional<std::string> block_of(const zendral_model::Drawing& drawing,
                                    zendral_model::Handle handle);
// The block of the one selected block reference; none when no or several
// selected objects are block references.
std::optional<std::string> selected_reference(const Session& session);

// --- Operations ---

// Opens the editor on the block (a new block when `create` is set and no
// block has the name), zooms to its extents with some margin and echoes what
// BSAVE and BCLOSE do → {block, new}.
EngineResult<JsonValue> open(Session& session, std::string_view name, bool create);
// Leaves the editor, saving unsaved changes first when `save` is set
// → {block, saved}.
EngineResult<JsonValue> close(Session& session, bool save);
// Whether the edited block may be saved under `name` (invalid names,
// existing blocks without `replace`, external and anonymous targets fail).
EngineResult<void> check_save_as(const Session& session, std::string_view name, bool replace);

// --- JSON runners ---

// {name? | handle?, create?} → {block, new}
EngineResult<JsonValue> run_bedit(Session& session, const nlohmann::json& args);
// {} → {block}
EngineResult<JsonValue> run_bsave(Session& session, const nlohmann::json& args);
// {name, replace?} → {block}
EngineResult<JsonValue> run_bsaveas(Session& session, const nlohmann::json& args);
// {save?} → {block, saved}
EngineResult<JsonValue> run_bclose(Session& session, const nlohmann::json& args);

// --- Typed commands ---

// BEDIT: opens the one selected block reference's block at once, else asks
// for a block name or a reference ("?" lists the blocks that can be edited).
class BeditM final : public Interactive {
  public:
    std::string name() const override { return "BEDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
};

// BSAVEAS: asks for the name, and whether to redefine an existing block.
class BsaveasM final : public Interactive {
  public:
    std::optional<std::string> pending; // the name waiting for the confirmation

    std::string name() const override { return "BSAVEAS"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    // Runs the BSAVEAS runner with the name and the replace flag.
    EngineResult<Step> save(Session& session, const std::string& name, bool replace);
};

// BCLOSE: closes at once when nothing is unsaved, else asks whether to save.
class BcloseM final : public Interactive {
  public:
    std::string name() const override { return "BCLOSE"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
};

EngineResult<std::unique_ptr<Interactive>> start_bedit(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_bsaveas(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_bclose(const Session& session);

} // namespace zendral_engine::cmd::blocks::bedit
