// The typed COUNT and COUNTTABLE: each turns one answer into the JSON
// arguments of its runner and echoes the result.
#include <cmath>
#include <memory>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/inquiry/count.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::inquiry::count {

using nlohmann::json;
using zendral_base::fail;

namespace {

// Runs COUNT with the arguments and echoes its message; the command ends.
EngineResult<Step> count_with(Session& session, const json& args) {
    // The false leaves all_by_default off, so arguments without a space or handles count the space
    // the user works in. A failure is returned before anything is echoed.
    auto result = run(session, args, "count", false);
    if (!result) return fail(result.error());
    echo_lines(session, *result);
    return Step::Done;
}

// JSON has no form for NaN or infinity, so such a coordinate becomes null, while 2.5 stays the
// number 2.5.
json coordinate(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

} // namespace

Prompt CountM::prompt(const Session&) {
    return Prompt::make("Select object to count", {.point = true, .select = true, .enter = true})
        .kw({"List", "Spaces"})
        .with_default("List");
}

EngineResult<Step> CountM::input(Session& session, Input input) {
    if (std::holds_alternative<Input::Cancel>(input.v)) return Step::Cancelled;
    if (std::holds_alternative<Input::Enter>(input.v)) return count_with(session, json::object());
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        if (k->text == "Spaces") return count_with(session, json{{"space", "all"}});
        // List, like Enter, passes no arguments and so gets the block totals.
        return count_with(session, json::object());
    }
    if (const auto* picked = std::get_if<Input::Selection>(&input.v)) {
        // An empty selection keeps the question open instead of counting nothing.
        if (picked->handles.empty()) return Step::Continue;
        // One pick, say 2A, becomes the object to match, not the scope: a block reference is
        // counted as its block, anything else by shape, and highlight then selects the matches.
        if (picked->handles.size() == 1)
            return count_with(session,
                              json{{"object", picked->handles.front().hex()}, {"highlight", true}});
        // Several picks become the scope itself, so the block totals cover these objects alone and
        // the selection is not replaced.
        json handles = json::array();
        for (zendral_model::Handle h : picked->handles) handles.push_back(h.hex());
        return count_with(session, json{{"handles", std::move(handles)}});
    }
    // A point that picked nothing, or free text: the question stays.
    return Step::Continue;
}

Prompt CountTableM::prompt(const Session&) {
    return Prompt::make("Specify insertion point", {.point = true, .enter = true});
}

EngineResult<Step> CountTableM::input(Session& session, Input input) {
    if (std::holds_alternative<Input::Cancel>(input.v)) return Step::Cancelled;
    // Enter has no default point here: the command ends and no table is added.
    if (std::holds_alternative<Input::Enter>(input.v)) return Step::Done;
    const auto* p = std::get_if<Input::Point>(&input.v);
    if (p == nullptr) return Step::Continue;
    auto result = run_counttable(
        session, json{{"at", json::array({coordinate(p->p.x), coordinate(p->p.y)})}});
    if (!result) return fail(result.error());
    // Unlike run, run_counttable wraps its JSON in a JsonValue, hence the get().
    echo_lines(session, result->get());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_count(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CountM>());
}

EngineResult<std::unique_ptr<Interactive>> start_counttable(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CountTableM>());
}

} // namespace zendral_engine::cmd::inquiry::count
