#include "zendral_engine/cmd/constraints/inspect.hpp"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_constraints/bar.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/params.hpp"
#include "zendral_engine/args.hpp"
#include "zendral_engine/cmd/constraints/errors.hpp"
#include "zendral_engine/cmd/constraints/settings.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_model/drawing.hpp"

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

} // namespace inspect_local
} // namespace
using namespace inspect_local;

EngineResult<JsonValue> run_inspect(Session& session, const json&) {
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    const zendral_model::Drawing& d = *(*state)->drawing;

    json dof = nullptr;
    if (auto report = zendral_constraints::dof::dof(d, {})) {
        const json full = zendral_constraints::dof::to_json(*report);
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
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_dof(Session& session, const json& args) {
    auto request = targets(args, session.selection());
    if (!request) return zendral_base::fail(request.error());
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    auto report = zendral_constraints::dof::dof(*(*state)->drawing, *request);
    if (!report) return zendral_base::fail(err(report.error()));
    return JsonValue(zendral_constraints::dof::to_json(*report));
}

} // namespace zendral_engine::cmd::constraints
