#include "cmd/constraints/autoconstrain.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/constraints/errors.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_constraints/infer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::constraints {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;

namespace {
namespace autoconstrain_local {

// The value of `value`: none when absent or null, else on or off, else an
// error for anything other than 0 and 1.
EngineResult<std::optional<bool>> infer_value(const json& args) {
    const json* v = member(args, "value");
    if (v == nullptr || v->is_null()) return std::optional<bool>{};
    if (v->is_boolean()) return std::optional<bool>{v->get<bool>()};
    if (v->is_number()) {
        const double d = v->get<double>();
        if (d == 0.0 || d == 1.0) return std::optional<bool>{d == 1.0};
    }
    if (v->is_string()) {
        const std::string_view t = zendral_base::utf8::trim(v->get_ref<const std::string&>());
        if (t == "0" || t == "1") return std::optional<bool>{t == "1"};
    }
    return fail(bad("constraintinfer", "`value` must be 0 or 1"));
}

} // namespace autoconstrain_local
} // namespace
using namespace autoconstrain_local;

EngineResult<JsonValue> run_autoconstrain(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad("autoconstrain", "select objects (or pass `handles`)"));
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;

    const zendral_model::ParametricSettings& settings = d.parametric.settings;
    zendral_constraints::inference::InferOptions options;
    options.tolerance = f64_or(args, "tolerance", settings.distanceTolerance);
    options.angle_tolerance = f64_or(args, "angleTolerance", settings.angleTolerance);
    options.types = settings.autoTypes;
    if (const json* types = member(args, "types"); types != nullptr && types->is_array()) {
        // A kind's own spelling where the name is recognised; any other text
        // stays as given and matches a kind only by its display name.
        options.types.clear();
        for (const json& entry : *types) {
            if (!entry.is_string()) continue;
            const std::string& text = entry.get_ref<const std::string&>();
            if (auto kind = kind_from_name(text)) {
                options.types.emplace_back(kind->name());
            } else {
                options.types.push_back(text);
            }
        }
    }

    auto copy = std::make_shared<Drawing>(d);
    const std::vector<std::uint32_t> ids =
        zendral_constraints::inference::autoconstrain(*copy, *handles, options);
    if (!ids.empty()) (*state)->drawing = std::move(copy);

    json out = json::object();
    out["added"] = ids.size();
    out["ids"] = ids;
    // Inference looks at a bounded number of objects; past it the reply
    // says where the run stopped and why rather than count the rest as done.
    constexpr std::size_t kLooked = zendral_constraints::inference::MAX_OBJECTS;
    const std::size_t looked = std::min(handles->size(), kLooked);
    std::vector<UserText::Value> values{{"n", std::to_string(ids.size())},
                                        {"looked", std::to_string(looked)}};
    if (handles->size() > kLooked) {
        values.push_back({"handle", (*handles)[kLooked].hex()});
        values.push_back({"next", std::to_string(kLooked + 1)});
        values.push_back({"total", std::to_string(handles->size())});
        values.push_back({"most", std::to_string(kLooked)});
        out["message"] = said_message(
            session, {UserText("{n} constraint(s) applied to {looked} object(s); stopped before "
                               "object {handle}, number {next} of the {total} selected: one run "
                               "looks at no more than {most} objects",
                               std::move(values))});
    } else {
        out["message"] = said_message(
            session,
            {UserText("{n} constraint(s) applied to {looked} object(s)", std::move(values))});
    }
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_constraintinfer(Session& session, const json& args) {
    auto wanted = infer_value(args);
    if (!wanted) return fail(wanted.error());
    auto state = session.state();
    if (!state) return fail(state.error());
    bool on = (*state)->drawing->parametric.settings.infer;
    if (*wanted && **wanted != on) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->parametric.settings.infer = **wanted;
        on = **wanted;
    }
    json out = json::object();
    out["value"] = on ? 1 : 0;
    out["message"] = std::string("CONSTRAINTINFER = ") + (on ? "1" : "0");
    return JsonValue(std::move(out));
}

// --- InferM ---

Prompt InferM::prompt(const Session& session) {
    bool on = false;
    if (auto state = session.state()) on = (*state)->drawing->parametric.settings.infer;
    return Prompt::make("Enter new value for CONSTRAINTINFER", Accept{.text = true, .enter = true})
        .with_default(on ? "1" : "0");
}

EngineResult<Step> InferM::input(Session& session, Input input) {
    if (std::holds_alternative<Input::Enter>(input.v)) return Step::Done;
    if (std::holds_alternative<Input::Cancel>(input.v)) return Step::Cancelled;
    std::string text;
    if (const auto* t = std::get_if<Input::Text>(&input.v)) {
        text = t->text;
    } else if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        text = k->text;
    } else {
        return Step::Continue; // points, picks and selections change nothing
    }
    const json args = {{"value", std::string(zendral_base::utf8::trim(text))}};
    if (!run_constraintinfer(session, args)) {
        session.echo(UserText("Requires an integer between 0 and 1."));
        return Step::Continue;
    }
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_constraintinfer(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<InferM>());
}

} // namespace zendral_engine::cmd::constraints
