// Dimensions given the current style, their own style values and text, and
// their definition points tied to geometry afresh or untied.
#include <algorithm>
#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/annotate_dimedit.hpp"
#include "cmd/annotate/annotate_edit.hpp"
#include "cmd/properties/props_dimstyle.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/header.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Dimension;
using zendral_model::Handle;

namespace {

// False both for a handle that names nothing and for an entity of another kind.
bool update_names_dimension(const zendral_model::Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e != nullptr && (*e)->kind.get<Dimension>() != nullptr;
}

// Changes each dimension among the handles; other entities, and handles that
// name nothing, are passed over. Gives how many dimensions it changed.
EngineResult<std::size_t> update_change_dims(Session& session, const std::vector<Handle>& handles,
                                             const std::function<void(Dimension&)>& change) {
    // The document is opened for writing even when the list is empty or holds no dimension.
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    std::size_t changed = 0;
    // A handle listed twice is changed and counted twice; a caller that needs distinct dimensions
    // has to remove repeats, as run_disassociate does.
    for (Handle h : handles) {
        // Tested before modify_entity, so entities that are not dimensions are not opened for a
        // change and not counted.
        if (!update_names_dimension(**doc, h)) continue;
        auto written = (*doc)->modify_entity(h, [&](zendral_model::Entity& e) {
            if (auto* dim = e.kind.get<Dimension>()) change(*dim);
        });
        if (!written) return fail(EngineError(written.error()));
        ++changed;
    }
    return changed;
}

// A typed override value: a number when the text reads as one (whole numbers
// as integers, which is what the integer style settings take), null for one
// that is not finite, else the text.
json typed_override_value(std::string_view text) {
    // Tells numbers from words: "3" gives the integer 3, "2.5" stays a fraction, and a word such
    // as a block name stays text.
    const std::optional<double> v = zendral_model::parse_decimal_f64(text);
    if (!v) return json(std::string(text));
    if (!std::isfinite(*v)) return json(nullptr);
    // The limit is 2^53. Below it every whole number has an exact double and fits in 64 bits, so
    // the cast loses nothing. "2.0" becomes the integer 2 as well.
    if (std::trunc(*v) == *v && std::fabs(*v) < 9007199254740992.0)
        return json(static_cast<std::int64_t>(*v));
    return json(*v);
}

} // namespace

// --- Update ---

EngineResult<JsonValue> run_update(Session& session, const json& args) {
    auto targets_given = targets(args, session.selection());
    if (!targets_given) return fail(targets_given.error());
    // Read once before the loop, so all dimensions of one call get the same style.
    const std::string name = style(session);
    auto updated = update_change_dims(session, *targets_given, [&](Dimension& dim) {
        // Only the style name changes. The dimension's own overrides stay and still take
        // precedence over the new style; the block is dropped because it shows the old one.
        dim.style = name;
        dim.block.reset();
    });
    if (!updated) return fail(updated.error());
    return JsonValue(json{{"updated", *updated}});
}

// --- Overrides ---

EngineResult<JsonValue> run_override(Session& session, const json& args) {
    // Without `text` there are only style values to set, and the service handles the whole call,
    // including its result. The rest of this function covers a call that also carries text.
    if (!args.is_object() || !args.contains("text")) return props::dim_override(session, args);

    auto targets_given = targets(args, session.selection());
    if (!targets_given) return fail(targets_given.error());
    const json& given_text = args["text"];
    const std::string text = given_text.is_string() ? given_text.get<std::string>() : "";

    json rest = json::object();
    // Takes the style values out of the arguments. The handles are left out because the resolved
    // targets replace them, and `text` because it is not a style value.
    for (auto it = args.begin(); it != args.end(); ++it)
        if (it.key() != "handles" && it.key() != "handle" && it.key() != "text")
            rest[it.key()] = it.value();
    std::optional<json> ignored;
    // Tested before the handles are put in, as `rest` would not be empty afterwards. With text
    // alone the service is not called, and the result then has no `ignored` entry.
    if (!rest.empty()) {
        // The service checks every key and handle before it writes, so a
        // refusal leaves the text unset as well.
        rest["handles"] = handles_json(*targets_given);
        auto overridden = props::dim_override(session, rest);
        if (!overridden) return fail(overridden.error());
        ignored = overridden->get().value("ignored", json::array());
    }

    // The text is written last, after the style values were accepted.
    auto changed = update_change_dims(session, *targets_given, [&](Dimension& dim) {
        dim.text = text;
        dim.block.reset();
    });
    if (!changed) return fail(changed.error());
    // `changed` counts the dimensions that got the text; `ignored` is passed on from the service.
    json result{{"changed", *changed}};
    if (ignored) result["ignored"] = std::move(*ignored);
    return JsonValue(std::move(result));
}

// --- OverrideM ---

Prompt OverrideM::prompt(const Session&) {
    // The stages are tested from the last to the first: choosing objects, the value of a named
    // variable, then the next variable name. `input` tells them apart by the same two members.
    if (phase) return phase->prompt();
    const Accept line{.text = true, .enter = true};
    if (variable) {
        // Only the shown copy is put in capitals; `variable` keeps the typed spelling, which
        // becomes the key sent to the service.
        std::string upper = *variable;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return Prompt::filled("Enter new value for dimension variable {name}",
                              {{"name", std::move(upper)}}, line);
    }
    return Prompt::make("Enter dimension variable name to override", line).kw({"Clear overrides"});
}

namespace {

// The collected overrides sent to the service for the selected objects; done
// when it accepted them.
EngineResult<Step> send_typed_overrides(Session& session, const OverrideM& m,
                                        const std::vector<Handle>& handles) {
    json args = json::object();
    // The names come first, so that `handles` and `clear` are set last and cannot be replaced by a
    // collected name.
    for (const auto& [name, value] : m.overrides) args[name] = value.get();
    args["handles"] = handles_json(handles);
    // Clearing does not drop the values collected before it; both go to the service in one call.
    if (m.clear) args["clear"] = true;
    auto changed = props::dim_override(session, args);
    if (!changed) return fail(changed.error());
    // Reports and finishes only after success. On a refusal the caller gets the error and starts a
    // new selection.
    finish_changed(session, changed->get());
    return Step::Done;
}

} // namespace

EngineResult<Step> OverrideM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;

    // Starts choosing objects, or applies at once when the phase is already done at its start. The
    // collected names, values and `clear` stay in the machine, so a refusal costs only the
    // selection.
    const auto start_selecting = [&]() -> EngineResult<Step> {
        phase = machines::SelectPhase::begin(session);
        if (!phase->done) return Step::Continue;
        // A pick-first selection is the set.
        auto applied = send_typed_overrides(session, *this, phase->picked);
        // The refused set must not stay in a finished phase; a fresh one makes the next prompt ask
        // for objects again.
        if (!applied) phase = machines::SelectPhase{};
        return applied;
    };

    // Once objects are being chosen, every input except Cancel belongs to the selection, so a
    // typed word is no longer read as a variable name.
    if (phase) {
        auto chosen = machines::feed_phase(phase, session, in);
        // No value means that the selection is still going on; an empty list means that it ended
        // with nothing chosen, which closes the command without a change.
        if (!chosen) return Step::Continue;
        if (chosen->empty()) return Step::Done;
        auto applied = send_typed_overrides(session, *this, *chosen);
        // A refused set is selected again from the start.
        if (!applied) phase = machines::SelectPhase{};
        return applied;
    }

    const auto* typed = std::get_if<Input::Text>(&in.v);
    if (variable) {
        // A bare Enter is no value: the question stays, and the variable is neither set nor
        // dropped.
        if (typed == nullptr) return Step::Continue;
        // A name given a second time with the same spelling replaces the earlier value.
        overrides[*variable] =
            JsonValue(typed_override_value(zendral_base::utf8::trim(typed->text)));
        // Reset only after the name has served as the key above; this brings back the question for
        // the next name.
        variable.reset();
        return Step::Continue;
    }

    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // Compared by its beginning, because the keyword offered in the prompt is longer than this
        // word.
        if (!k->text.starts_with("Clear")) return Step::Continue;
        clear = true;
        return start_selecting();
    }
    // Enter ends the list of names. With nothing collected there is nothing to apply, so the
    // command is cancelled instead of asking for objects.
    if (std::holds_alternative<Input::Enter>(in.v)) {
        if (overrides.empty()) return Step::Cancelled;
        return start_selecting();
    }
    if (typed == nullptr) return Step::Continue;
    const std::string_view name = zendral_base::utf8::trim(typed->text);
    // Typed shorthand for the Clear keyword. It has to be tested before the name check, which
    // would otherwise get the single letter as a variable name.
    if (name == "c" || name == "C") {
        clear = true;
        return start_selecting();
    }
    // Used only as a test that the name is known, so a misspelt variable is caught here and not
    // after the objects were chosen. The name is kept as typed.
    if (zendral_model::DimStyle::field_name(name)) {
        variable = std::string(name);
        return Step::Continue;
    }
    session.echo(UserText("Unknown dimension variable \"{name}\".", {{"name", std::string(name)}}));
    return Step::Continue;
}

// --- Associations ---

EngineResult<JsonValue> run_reassociate(Session& session, const json& args) {
    auto targets_given = targets(args, session.selection());
    if (!targets_given) return fail(targets_given.error());
    const std::vector<Handle> dims = dims_of(session, *targets_given);
    auto state = session.state();
    if (!state) return fail(state.error());

    // Every list is found in the drawing as it was before this command, so
    // that one dimension's new associations do not depend on the order.
    std::vector<std::vector<zendral_model::DimAssoc>> found;
    {
        // The lookups rely on dims_of giving only handles of dimensions in this drawing, since
        // neither pointer is tested. `found` gets one list per entry of `dims`, in the same order,
        // and the writing loop pairs them by index.
        const zendral_model::Drawing& before = *(*state)->drawing;
        const assoc::Layout space = session.layout_space();
        for (Handle h : dims)
            found.push_back(
                assoc::reassociate(before, space, *(*before.entity(h))->kind.get<Dimension>()));
    }

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    std::size_t associated = 0;
    std::size_t points = 0;
    for (std::size_t i = 0; i < dims.size(); ++i) {
        if (!update_names_dimension(**doc, dims[i])) continue;
        // The count is taken first because the list is moved into the dimension below.
        const std::size_t count = found[i].size();
        auto written = (*doc)->modify_entity(dims[i], [&](zendral_model::Entity& e) {
            // The new list replaces the old one as a whole. A dimension for which nothing was
            // found is written too and loses the associations it had.
            if (auto* dim = e.kind.get<Dimension>()) dim->assoc = std::move(found[i]);
        });
        if (!written) return fail(EngineError(written.error()));
        // Dimensions and points are counted apart: three dimensions with 2, 0 and 1 points found
        // give associated 2, points 3 and dimensions 3.
        if (count > 0) ++associated;
        points += count;
    }
    return JsonValue(json{
        {"associated", associated},
        {"dimensions", dims.size()},
        {"message", said_message(session, {UserText("{n} of {total} dimension(s) associated.",
                                                    {{"n", std::to_string(associated)},
                                                     {"total", std::to_string(dims.size())}})})},
        {"points", points}});
}

EngineResult<JsonValue> run_disassociate(Session& session, const json& args) {
    auto targets_given = targets(args, session.selection());
    if (!targets_given) return fail(targets_given.error());
    const std::vector<Handle> dims = dims_of(session, *targets_given);
    auto state = session.state();
    if (!state) return fail(state.error());

    // Only dimensions that have associations are written (and counted).
    std::vector<Handle> tied;
    // Like the lookup in run_reassociate, this counts on every handle from dims_of being a
    // dimension. The search in `tied` keeps a handle given twice from being counted twice.
    for (Handle h : dims)
        if (!(*(*state)->drawing->entity(h))->kind.get<Dimension>()->assoc.empty())
            if (std::find(tied.begin(), tied.end(), h) == tied.end()) tied.push_back(h);
    // Only the associations go; the points, the text and the block stay as they are, so the
    // dimension looks the same afterwards.
    auto cleared = update_change_dims(session, tied, [](Dimension& dim) { dim.assoc.clear(); });
    if (!cleared) return fail(cleared.error());
    return JsonValue(
        json{{"disassociated", *cleared},
             {"message", said_message(session, {UserText("{n} disassociated.",
                                                         {{"n", std::to_string(*cleared)}})})}});
}

// --- Starters ---

EngineResult<std::unique_ptr<Interactive>> start_dimoverride(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<OverrideM>());
}

EngineResult<std::unique_ptr<Interactive>> start_dimstyle_update(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("dimstyle.update", "DIMSTYLE"));
}

EngineResult<std::unique_ptr<Interactive>> start_dimreassociate(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("dimreassociate", "DIMREASSOCIATE"));
}

EngineResult<std::unique_ptr<Interactive>> start_dimdisassociate(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("dimdisassociate", "DIMDISASSOCIATE"));
}

} // namespace zendral_engine::cmd::annotate
