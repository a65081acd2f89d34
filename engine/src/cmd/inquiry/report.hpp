// Reports in words: LIST (each object's type, layer, space and handle with
// the geometry of the common kinds in fixed columns, the JSON form for the
// others), TIME (the revision count and the undo steps recorded) and STATUS
// (the object count, limits, model extents and the current layer, colour and
// linetype). None of them changes anything.
//
//   run_list(s, {{"handles", {"2A", "2B"}}});  // {"message": "<2A's text>\n\n<2B's text>"}
//   run_time(s, nullptr);                      // {"message": "Drawing revision: 1\nEdits recorded:
//   0"} list_text(s, h);                           // "                  LINE     Layer:
//   \"0\"\n..."
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::inquiry {

// The listing of one object, lines joined by line feeds; empty without a
// drawing, when no store of the current drawing holds the handle, and when
// the listing would pass the 64 MiB that one run of LIST may produce.
std::string list_text(const Session& session, zendral_model::Handle handle);

// list {handles?} (default the selection) → {message}: the listings joined
// by an empty line. Nothing echoed, the selection untouched. Listings longer
// than 64 MiB together fail with "the listing is longer than … characters".
EngineResult<JsonValue> run_list(Session& session, const nlohmann::json& args);

// The typed LIST: the pick-first selection at once, else objects selected
// until Enter; each listing echoed line by line. Past 64 MiB of listings it
// stops with "*Listing stopped*: the listing is longer than … characters.".
class ListM final : public Interactive {
  public:
    std::optional<machines::SelectPhase> phase;

    std::string name() const override { return "LIST"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
    EngineResult<Step> begin(Session& session) override;
};

EngineResult<std::unique_ptr<Interactive>> start_list(const Session& session);

// time → {message}: "Drawing revision: {n}\nEdits recorded: {undo steps}".
EngineResult<JsonValue> run_time(Session& session, const nlohmann::json& args);
// status → {message}: seven lines about the current drawing.
EngineResult<JsonValue> run_status(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::inquiry
