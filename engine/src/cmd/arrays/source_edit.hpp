// Editing the source objects of an associative array in place: ARRAYEDIT's
// source option puts editable copies of the source block's objects where one
// item is drawn, any command may then change them (or draw more), and
// ARRAYCLOSE either makes them the array's new source or throws them away.
//
// The open edit lives in the drawing itself, on the array block's parameters
// (`ArrayParams::source_edit`), so undo and redo carry it like any other
// change; only ARRAYEDIT refuses to run while one is open.
//
//   open_source(s, array, 0, 0, 0);   // copies over item [0, 0, 0], selected
//   ... MOVE, LINE, ERASE on them ...
//   close_source(s, true);            // {"saved": true}: every item follows
//
//   arrayclose   Save changes to array? [Yes/No] <Yes>: n
//   The changes to the array were discarded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::array::edit {

// The open edit of a drawing: the name of the array block that carries it and
// a copy of its state.
struct OpenEdit {
    std::string block;
    zendral_model::SourceEdit edit;
};

// Places a copy of every source object where item [i, j, level] of the array
// draws it, in the array reference's space, selects the copies, records the
// open edit on the array block and echoes how to finish. Gives the copies'
// handles in the source block's order. Fails, changing nothing, while an edit
// is open ("An array's source objects are being edited; enter ARRAYCLOSE
// first."), for a missing source block ("The array's source block is
// missing.") or item ("The array has no such item."), and with the errors of
// finding the array.
EngineResult<std::vector<zendral_model::Handle>> open_source(Session& session,
                                                             zendral_model::Handle array,
                                                             std::uint32_t i, std::uint32_t j,
                                                             std::uint32_t level);

// The first block, in name order, whose array parameters hold an open edit.
std::optional<OpenEdit> open_edit(const zendral_model::Drawing& drawing);

// Fails with "An array's source objects are being edited; enter ARRAYCLOSE
// first." while an edit is open, and with "no active document" without a
// drawing.
EngineResult<void> refuse_while_editing(const Session& session);

// Ends the open edit: saving turns the edited objects (the surviving copies
// and what was drawn in the array's space since) into the new source block
// and rebuilds the array; discarding erases them. {"saved": bool}.
EngineResult<JsonValue> close_source(Session& session, bool save);

// {save?: bool (default true)} → {"saved": bool}; anything but a boolean
// under "save" saves.
EngineResult<JsonValue> run_arrayclose(Session& session, const nlohmann::json& args);

// The typed ARRAYCLOSE: "Save changes to array? [Yes/No] <Yes>:".
class CloseM final : public Interactive {
  public:
    std::string name() const override { return "ARRAYCLOSE"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_arrayclose(const Session& session);

} // namespace zendral_engine::cmd::array::edit
