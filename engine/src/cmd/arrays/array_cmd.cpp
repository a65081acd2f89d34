// ARRAY: the type choice and its hand-over, and the JSON form that passes
// its arguments on to the chosen type's runner.
#include "cmd/arrays/array_cmd.hpp"

#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/arrays/rect.hpp"
#include "handover.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::array {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;

namespace {

using zendral_engine::cmd::detail::is_enter;

// Works on ASCII letters alone, whatever the locale, so the bytes of other UTF-8 characters pass
// unchanged.
std::string array_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

EngineResult<JsonValue> run_array(Session& session, const json& args) {
    std::string type = "rectangular";
    // A missing `type`, or one that is not a string, falls back to rectangular; a string that
    // names no type is an error further down.
    if (args.is_object()) {
        const auto it = args.find("type");
        if (it != args.end() && it->is_string()) type = it->get<std::string>();
    }
    type = array_lower(std::move(type));
    std::string command;
    if (type == "r" || type == "rect" || type == "rectangular") command = "arrayrect";
    else if (type == "po" || type == "polar") command = "arraypolar";
    else if (type == "pa" || type == "path") command = "arraypath";
    else return fail(bad("array", R"(`type` must be "rectangular", "polar" or "path")"));
    // The runner is found through the command table and gets the arguments whole, `type` included.
    // An absent entry or one without a runner is reported as an unknown command.
    const CommandSpec* spec = find_command(command);
    if (!spec || !spec->run) return fail(EngineError::unknown_command(command));
    return spec->run(session, args);
}

EngineResult<Step> ArrayM::begin(Session& session) {
    const std::vector<Handle> current = session.selection();
    // With objects already selected and pick-first on, the selection dialogue is skipped and the
    // next prompt is the type.
    if (!current.empty() && session.settings.pickfirst) {
        session.remember_selection(current);
        objects = current;
        selected = true;
        return Step::Continue;
    }
    select = machines::SelectPhase{};
    return Step::Continue;
}

Prompt ArrayM::prompt(const Session& session) {
    // Once `handed` is set, each call here and in the methods below goes to that machine first,
    // and this object's own state no longer matters.
    if (handed) return handed->prompt(session);
    if (selected) {
        return Prompt::make("Enter array type", {.enter = true})
            .kw({"Rectangular", "PAth", "POlar"})
            .with_default("Rectangular");
    }
    return select.prompt();
}

EngineResult<Step> ArrayM::input(Session& session, Input in) {
    if (handed) return handed->input(session, std::move(in));
    if (!selected) {
        const machines::SelectOutcome outcome = select.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        // Ending the selection with nothing chosen finishes the command without an error.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        objects = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
        selected = true;
        return Step::Continue;
    }
    std::string type;
    // Enter stands for the default. Anything else that is not a keyword fails and changes no
    // state, so the type can still be answered.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) type = k->text;
    else if (is_enter(in)) type = "Rectangular";
    else return fail(EngineError::message(UserText("Invalid option keyword.")));

    // Keywords are compared in the exact spelling the prompt lists them in, capitals included. Any
    // keyword other than these two goes on to the rectangular machine.
    if (type == "PAth" || type == "POlar") {
        auto machine = type == "PAth" ? hand_to_path(session, objects)
                                      : hand_to_polar(session, objects);
        // `handed` is set only after success, and `objects` is passed on without being moved out,
        // so a failed hand-over leaves the type prompt and the selection usable.
        if (!machine) return fail(machine.error());
        handed = std::move(*machine);
        return Step::Continue;
    }
    // The rectangular machine is filled in by hand: its objects and `selected` must be set before
    // `ready` runs. The step `ready` returns becomes the answer to this input, and a failure
    // leaves `handed` empty.
    auto rect = std::make_unique<RectM>();
    rect->objects = objects;
    rect->selected = true;
    auto step = rect->ready(session);
    if (!step) return fail(step.error());
    handed = std::move(rect);
    return *step;
}

std::vector<zendral_model::Entity> ArrayM::preview(const Session& session,
                                                   zendral_geom::Vec2 cursor) {
    // There is nothing to show or drag until a type has been chosen.
    if (!handed) return {};
    return handed->preview(session, cursor);
}

std::optional<Drag> ArrayM::drag(const Session& session, zendral_geom::Vec2 from,
                                 zendral_geom::Vec2 cursor) {
    if (!handed) return std::nullopt;
    return handed->drag(session, from, cursor);
}

EngineResult<std::unique_ptr<Interactive>> start_array(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ArrayM>());
}

} // namespace zendral_engine::cmd::array
