// AUDIT and RECOVER: checking the current drawing, and optionally repairing
// it, and reading a drawing file, repairing it and opening it as a new
// document.
//
// AUDIT repairs a private copy of the drawing; the copy replaces the
// document's drawing (one undo step) only when fixing was asked and something
// was found, so an audit without fix never changes the drawing. RECOVER reads
// through the file hooks (the damaged-file reading when it is installed) and
// adds nothing when the file cannot be read.
//
//   run_audit(session, {{"fix", true}});
//   // {"errors":1,"fixed":1,"issues":[{"fix":"removed","handle":"2A",...}],
//   //  "message":"Model: object 2A: Line has zero length (removed)\n..."}
//   run_recover(session, {{"path", "plan.dxf"}});
//   // {"errors":0,"fixed":0,"index":1,"issues":[],"message":"...","uid":7}
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"

namespace zendral_engine::cmd::audit {

// AUDIT {"fix"?: bool} → the report JSON; "fixed" counts only with fix.
EngineResult<JsonValue> run_audit(Session& session, const nlohmann::json& args);

// RECOVER {"path", "copy"?, "title"?} | {"data": base64, "name"?} → the report
// JSON with the new document's "index" and "uid".
EngineResult<JsonValue> run_recover(Session& session, const nlohmann::json& args);

// Echoes each line of the result's "message", when it has one.
void echo_result(Session& session, const JsonValue& result);

// Typed AUDIT: "Fix any errors detected? [Yes/No] <N>:".
class Audit final : public Interactive {
  public:
    std::string name() const override { return "AUDIT"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

// Typed RECOVER: "Enter name of drawing file to recover:", the whole line a
// path (blanks kept, double quotes around it dropped).
class Recover final : public Interactive {
  public:
    std::string name() const override { return "RECOVER"; }
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;
};

EngineResult<std::unique_ptr<Interactive>> start_audit(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_recover(const Session& session);

// The rows of `audit` and `recover`, in table order.
std::vector<CommandSpec> specs();

} // namespace zendral_engine::cmd::audit
