#include "cmd/constraints/inspect.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/constraints/errors.hpp"
#include "cmd/constraints/settings.hpp"
#include "zendral_constraints/bar.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/params.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::constraints {

using json = nlohmann::json;

namespace {
namespace inspect_local {

// The stored records as one JSON value: the file form read back, so the
// result carries exactly what the drawing stores.
json records_json(const zendral_model::Drawing& d) {
    std::string text;
    zendral_model::append_json(text, d.constraints);
    return json::parse(text);
}

// The answers both queries last gave, for the drawing they were asked about.
// Each answer is a function of the drawing alone, and the canvas overlay asks
// both after every revision of the document, which a drag move or a zoom
// makes without changing the drawing; remembering them spares the
// degrees-of-freedom analysis, the costliest work of both, which inspection
// and the report would otherwise each run. Holding the drawing is what makes its
// address a sound key: a shared drawing is copied before anyone changes it,
// so while the memo holds it nobody changes it in place, and no other drawing
// can come to live at its address.
struct DofAnswer {
    std::vector<zendral_model::Handle> request;
    EngineResult<JsonValue> answer;
};

// Requests remembered for one drawing: the overlay's empty one and a few
// selections.
constexpr std::size_t kRememberedRequests = 8;

struct Memo {
    DrawingPtr drawing;
    std::optional<JsonValue> inspected;
    std::vector<DofAnswer> dof; // oldest first
};

// The memo of this drawing, emptied when it was about another one. One per
// thread, like the session that asks.
Memo& memo_for(const DrawingPtr& drawing) {
    thread_local Memo memo;
    if (memo.drawing != drawing) memo = Memo{drawing, std::nullopt, {}};
    return memo;
}

// The report for the request, as `constraints.dof` answers it.
const EngineResult<JsonValue>& dof_answer(Memo& memo,
                                          const std::vector<zendral_model::Handle>& request) {
    for (const DofAnswer& a : memo.dof)
        if (a.request == request) return a.answer;
    auto report = zendral_constraints::dof::dof(*memo.drawing, request);
    EngineResult<JsonValue> answer =
        report ? EngineResult<JsonValue>(JsonValue(zendral_constraints::dof::to_json(*report)))
               : EngineResult<JsonValue>(zendral_base::fail(err(report.error())));
    if (memo.dof.size() >= kRememberedRequests) memo.dof.erase(memo.dof.begin());
    memo.dof.push_back({request, std::move(answer)});
    return memo.dof.back().answer;
}

json inspected(Memo& memo) {
    const zendral_model::Drawing& d = *memo.drawing;
    json dof = nullptr;
    if (const EngineResult<JsonValue>& report = dof_answer(memo, {}); report.ok()) {
        const json& full = report.value().get();
        dof = json::object();
        for (const char* key : {"dof", "status", "redundant", "message"}) dof[key] = full.at(key);
    }

    json out = json::object();
    out["constraints"] = records_json(d);
    out["glyphs"] = zendral_constraints::to_json(zendral_constraints::glyphs(d));
    out["parameters"] = zendral_constraints::to_json(zendral_constraints::parameter_table(d));
    out["settings"] = settings_json(d.parametric.settings);
    out["satisfied"] = zendral_constraints::all_satisfied(d);
    out["dof"] = std::move(dof);
    return out;
}

} // namespace inspect_local
} // namespace
using namespace inspect_local;

EngineResult<JsonValue> run_inspect(Session& session, const json&) {
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    Memo& memo = memo_for((*state)->drawing);
    if (!memo.inspected) memo.inspected = JsonValue(inspected(memo));
    return *memo.inspected;
}

EngineResult<JsonValue> run_dof(Session& session, const json& args) {
    auto request = targets(args, session.selection());
    if (!request) return zendral_base::fail(request.error());
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    return dof_answer(memo_for((*state)->drawing), *request);
}

} // namespace zendral_engine::cmd::constraints
