// OVERKILL: duplicate and overlapping objects of the current space deleted,
// by JSON and at the command line. Both end in the kernel `overkill`
// (overkill.hpp) and report its counts.
//
//   run_overkill(s, {{"tolerance", 0.01}, {"ignore", {"layer"}}});
//   // {"deleted": 3, "duplicates": 2, "overlapping": 1, "segments": 0, "message": "..."}
//
//   overkill   Select objects: (a window)
//   Enter an option to change [Done/Ignore/tOlerance/Plines/parTial overlap/Endtoend/Associativity] <Done>:
//   2 duplicate(s) deleted
//   1 overlapping object(s) or segment(s) deleted
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cmd/overkill/overkill.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::overkill {

// {handles?, tolerance?, ignore?: [names], plines?, partialOverlap?,
// endToEnd?, associativity?} → {deleted, duplicates, overlapping, segments,
// message}. Every argument is read before anything changes; the first bad
// one fails the command. The selection is left as it is.
EngineResult<JsonValue> run_overkill(Session& session, const nlohmann::json& args);

// The report's two lines: "{n} duplicate(s) deleted" and "{m} overlapping
// object(s) or segment(s) deleted" (m counts the polyline vertices too),
// with " ({k} polyline segment(s))" when vertices were removed.
std::vector<UserText> report_lines(const OverkillReport& report);
// The lines' English texts joined by a line feed.
std::string report_message(const OverkillReport& report);

// The typed OVERKILL: the objects, then the options until Done. The options
// start at their defaults every time the command starts.
class OverkillM final : public Interactive {
  public:
    enum class State {
        Selecting,
        Options,
        Ignore,
        Tolerance,
        Plines,
        PartialOverlap,
        EndToEnd,
        Associativity,
    };

    machines::SelectPhase phase;
    std::vector<zendral_model::Handle> targets;
    Opts opts;
    State state = State::Selecting;

    std::string name() const override { return "OVERKILL"; }
    // A pick-first selection goes straight to the options.
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    EngineResult<Step> option(Session& session, const Input& in);
    EngineResult<Step> ignore(const Input& in);
    EngineResult<Step> tolerance(const Input& in);
    EngineResult<Step> yes_no(const Input& in);
    // Runs the kernel on the chosen objects, echoes its report and clears
    // the selection.
    EngineResult<Step> process(Session& session);
};

EngineResult<std::unique_ptr<Interactive>> start_overkill(const Session& session);

} // namespace zendral_engine::cmd::overkill
