// The Edit commands over the undo history, the selection and the clipboard:
// UNDO with its marks, groups and control modes, U, REDO and MREDO; SELECT,
// SELECTALL, AI_DESELECT and the Clear of the Edit menu; CUTCLIP, COPYCLIP,
// COPYBASE, PASTECLIP, PASTEBLOCK and PASTEORIG.
//
//   run_undo(s, {{"mode", "mark"}});        // {"marks":1, "message":"Mark set", "undoctl":53}
//   run_undo(s, {{"count", 2}});            // {"message":"Move, Line", "undone":["Move","Line"]}
//   run_redo(s, nullptr);                   // {"message":"Line", "redone":["Line"]}
//   run_select(s, {{"window", {{0, 0}, {10, 10}}}});   // {"handles":[...], "selected":n}
//   run_copybase(s, {{"base", {5, 5}}});    // {"copied":2}
//   run_paste(s, {{"at", {105, 5}}});       // {"handles":["2A1","2A2"]}, 100 to the right
#pragma once

#include <cstddef>
#include <cstdint>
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
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::edit {

// --- Undo ---

// The seven ways UNDO works.
enum class UndoMode { Count, Mark, Back, Begin, End, Auto, Control };

// A yes/no argument: a boolean, a whole number (not zero is yes), or one of
// the texts 1/y/on/yes/true and 0/n/no/off/false (trimmed, any case); nothing
// when absent or anything else.
std::optional<bool> on_param(const nlohmann::json& args, std::string_view key);

// {message, undoctl, marks (the live ones)} of the current drawing; the
// message is data (the steps' labels) or a sentence made from a template.
EngineResult<JsonValue> undo_state(const Session& session, std::string message);
EngineResult<JsonValue> undo_state(Session& session, UserText message);

// The error of undoing under UNDO Control None.
EngineError undo_off();

// UNDO: cancels a running command first, then steps back or sets the undo
// control as `mode` says.
EngineResult<JsonValue> run_undo(Session& session, const nlohmann::json& args);
// U: one step back, whatever the arguments.
EngineResult<JsonValue> run_u(Session& session, const nlohmann::json& args);
// REDO: `count` steps again (1 when absent, at most 1000).
EngineResult<JsonValue> run_redo(Session& session, const nlohmann::json& args);
// MREDO: `count` steps, or every step taken back with `all`.
EngineResult<JsonValue> run_mredo(Session& session, const nlohmann::json& args);
// Up to n steps again: {redone, message}.
EngineResult<JsonValue> redo_steps(Session& session, std::size_t n);

EngineResult<std::unique_ptr<Interactive>> start_undo(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_mredo(const Session& session);

// --- Selection ---

EngineResult<JsonValue> run_select(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_selectall(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_deselect(Session& session, const nlohmann::json& args);
// Erases the selected objects that are not locked and empties the selection.
EngineResult<JsonValue> run_clear(Session& session, const nlohmann::json& args);

EngineResult<std::unique_ptr<Interactive>> start_select(const Session& session);

// --- Clipboard ---

// Copies the entities with these handles (model space first, then the
// layouts; unknown handles skipped) and the definitions they use to the
// clipboard, replacing its content even when nothing is found. The base point
// defaults to the lower-left corner of what the copies show. Gives how many
// were copied.
EngineResult<std::size_t> copy_to_clip(Session& session,
                                       std::span<const zendral_model::Handle> handles,
                                       std::optional<zendral_geom::Vec2> base);
// Adds copies of the clipboard's entities, moved by `offset`, to the current
// space, with the definitions they need; the copies become the selection.
// All or nothing.
EngineResult<std::vector<zendral_model::Handle>> paste(Session& session, zendral_geom::Vec2 offset);

// {"cut": n}: copies, then removes, the targets not on locked layers.
EngineResult<JsonValue> run_cut(Session& session, const nlohmann::json& args);
// {"copied": n}
EngineResult<JsonValue> run_copyclip(Session& session, const nlohmann::json& args);
// {"copied": n}, with the base point `base` when it reads as a point.
EngineResult<JsonValue> run_copybase(Session& session, const nlohmann::json& args);
// {"handles": [...]}: the base point on `at`, else the original coordinates.
EngineResult<JsonValue> run_paste(Session& session, const nlohmann::json& args);
// {"block": name, "handle": h}: the clipboard as a new block, inserted at
// `at` (default: the base point).
EngineResult<JsonValue> run_pasteblock(Session& session, const nlohmann::json& args);
// {"handles": [...]} at the original coordinates.
EngineResult<JsonValue> run_pasteorig(Session& session, const nlohmann::json& args);

// Typed COPYBASE: the base point, then the objects (or those selected
// beforehand, taken at once).
class CopyBaseM final : public Interactive {
  public:
    std::string name() const override { return "COPYBASE"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

    std::optional<zendral_geom::Vec2> base;
    machines::SelectPhase phase;
};

enum class PasteMode : std::uint8_t { Paste, Block, Original };

// Typed PASTECLIP, PASTEBLOCK and PASTEORIG: the insertion point, with the
// clipboard following the cursor; PASTEORIG pastes at once.
class PasteM final : public Interactive {
  public:
    explicit PasteM(PasteMode m) : mode(m) {}
    std::string name() const override;
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override;
    std::optional<Drag> drag(const Session& session, zendral_geom::Vec2 from,
                             zendral_geom::Vec2 cursor) override;

    PasteMode mode;
};

EngineResult<std::unique_ptr<Interactive>> start_cutclip(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_copyclip(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_copybase(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_pasteclip(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_pasteblock(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_pasteorig(const Session& session);

} // namespace zendral_engine::cmd::edit
