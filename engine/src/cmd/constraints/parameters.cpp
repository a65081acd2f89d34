/*
 * Answers one JSON command by listing, setting or deleting parameters of the session's drawing.
 * The two changing paths share one pattern: they copy the current drawing, change and check the
 * copy, build the listing from it and only then put it into the session state. An early return
 * therefore drops the copy and leaves the installed drawing untouched. The listing gives the
 * computed table twice, as rows and as one readable sentence.
 */
#include "cmd/constraints/parameters.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/constraints/errors.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/params.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::constraints {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_constraints::ParamRow;
using zendral_model::Drawing;

namespace {
namespace parameters_local {

// "d1 = 25 (25); w = d1 / 5 (5)", a row without value reading "error".
std::string listing_message(const std::vector<ParamRow>& rows) {
    if (rows.empty()) return "No parameters.";
    std::string out;
    for (const ParamRow& row : rows) {
        if (!out.empty()) out += "; ";
        out += row.name + " = " + row.expr + " (" +
               (row.value ? zendral_constraints::format_value(*row.value) : std::string("error")) +
               ")";
    }
    return out;
}

JsonValue listing(const Drawing& d) {
    const std::vector<ParamRow> rows = zendral_constraints::parameter_table(d);
    json out = json::object();
    out["parameters"] = zendral_constraints::to_json(rows);
    out["message"] = listing_message(rows);
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> remove_parameter(Session& session, const std::string& name) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;

    const auto named = [&](const auto& record) { return record.name == name; };
    // Constraint names are tested first, so such a name gets this advice and not the misleading
    // report that no parameter has it.
    if (std::any_of(d.constraints.begin(), d.constraints.end(), named))
        return fail(EngineError::message(
            "`" + name + "` belongs to a dimensional constraint; delete the constraint instead"));
    // Without this test an unknown name would erase nothing below and still be answered as a
    // success.
    if (std::none_of(d.parametric.parameters.begin(), d.parametric.parameters.end(), named))
        return fail(EngineError::message("no parameter `" + name + "`"));

    auto copy = std::make_shared<Drawing>(d);
    std::erase_if(copy->parametric.parameters, named);
    // Any row left without a value refuses the deletion, also one that was in
    // error before: the table must not be left with a new hole in it.
    for (const ParamRow& row : zendral_constraints::parameter_table(*copy))
        if (!row.value)
            return fail(EngineError::message("`" + name + "` is used by `" + row.name + "`"));

    // The listing is taken while `copy` still owns the drawing; the move on the next line leaves
    // that pointer null.
    JsonValue out = listing(*copy);
    (*session.state_mut())->drawing = std::move(copy);
    return out;
}

EngineResult<JsonValue> set_value(Session& session, const json& args, const std::string& name) {
    std::string expression;
    if (auto text = str_param(args, "expr")) {
        expression = std::string(*text);
    } else if (const json* value = member(args, "value"); value != nullptr && value->is_number()) {
        // A number is turned into text, so both keys reach the solver as an expression; `expr`
        // wins when both are given.
        expression = zendral_constraints::format_value(value->get<double>());
    } else {
        return fail(bad("parameters", "`expr` or `value` is required"));
    }

    auto state = session.state();
    if (!state) return fail(state.error());
    auto copy = std::make_shared<Drawing>(*(*state)->drawing);
    // The solver call and the description lookup share this trimmed name, so " w " and "w" reach
    // the same row.
    const std::string trimmed(zendral_base::utf8::trim(name));
    auto solved = zendral_constraints::set_parameter(*copy, trimmed, expression, {});
    if (!solved) return fail(err(solved.error()));

    // This has to follow the solve: a new name has no record to describe until `set_parameter` has
    // added one. Only user parameters are searched.
    if (auto description = str_param(args, "description")) {
        for (zendral_model::Parameter& p : copy->parametric.parameters)
            if (p.name == trimmed) p.description = std::string(*description);
    }
    JsonValue out = listing(*copy);
    (*session.state_mut())->drawing = std::move(copy);
    return out;
}

} // namespace parameters_local
} // namespace
using namespace parameters_local;

EngineResult<JsonValue> run_parameters(Session& session, const json& args) {
    if (auto name = str_param(args, "delete")) return remove_parameter(session, std::string(*name));
    if (auto name = str_param(args, "name")) return set_value(session, args, std::string(*name));
    auto state = session.state();
    if (!state) return fail(state.error());
    return listing(*(*state)->drawing);
}

} // namespace zendral_engine::cmd::constraints
