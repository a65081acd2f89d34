// The typed LAYMRG and LAYDEL: the layers to remove are chosen by picking
// objects or typing names, merging then asks for the layer that receives the
// objects, and after a warning and a Yes the command's JSON runner does the
// work. The machine uses the runners' own lookup and refusals, so the typed
// and the JSON forms refuse the same layers with the same words; it changes
// the drawing only through the runner.
#include <algorithm>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/layer.hpp"

namespace zendral_engine::cmd::layer::merge {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;
namespace utf8 = zendral_base::utf8;

namespace {

// The picking stages take a point, a selection or Enter; the typing stages further down take a
// number or free text, so that a layer with a numeric name such as 0 can be typed as well.
constexpr Accept kRemovePick{.point = true, .select = true, .enter = true};
constexpr Accept kRemoveTyped{.number = true, .text = true, .enter = true};

// Gives a borrowed pointer that the caller must not free, and null when the session has no state
// to read; the callers here treat null as nothing found.
const Drawing* remove_drawing(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// Letter case is ignored, so `Walls` and `WALLS` count as the same layer, both when a source is
// added twice and when the target is compared with the sources.
bool remove_holds(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names)
        if (utf8::ascii_iequal(n, name)) return true;
    return false;
}

} // namespace

// The keyword list is more than display: `input` calls this again to decide whether typed text is
// a keyword. Offering Undo only once a source exists therefore also means that typed `Undo` is an
// invalid selection before then.
Prompt LayerRemove::prompt(const Session&) {
    switch (stage) {
    case Stage::PickSources: {
        Prompt p = Prompt::make(delete_mode ? "Select object on layer to delete"
                                            : "Select object on layer to merge",
                                kRemovePick);
        if (sources.empty()) return std::move(p).kw({"Name"});
        return std::move(p).kw({"Name", "Undo"});
    }
    case Stage::TypeSources:
        return Prompt::make("Enter layer name", kRemoveTyped);
    case Stage::PickTarget:
        return Prompt::make("Select object on target layer", kRemovePick).kw({"Name"});
    case Stage::TypeTarget:
        return Prompt::make("Enter target layer name", kRemoveTyped);
    case Stage::Confirm:
        return Prompt::make("", Accept{.enter = true}).kw({"Yes", "No"}).with_default("No");
    }
    return Prompt::make("", Accept{.enter = true});
}

void LayerRemove::echo_sources(Session& session) const {
    std::string list;
    for (const std::string& name : sources) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    session.echo(UserText("Selected layers: {names}.", {{"names", list}}));
}

namespace {

// The layer a typed name (trimmed) names, with the drawing it was found in;
// says so and gives nothing when there is none.
const zendral_model::Layer* typed_layer(Session& session, std::string_view name,
                                        const Drawing*& drawing) {
    drawing = remove_drawing(session);
    if (!drawing) return nullptr;
    const std::string wanted(utf8::trim(name));
    const zendral_model::Layer* record = drawing->layer(wanted);
    if (!record) session.echo(UserText("Layer \"{name}\" not found.", {{"name", wanted}}));
    return record;
}

} // namespace

// Keeps the record's own spelling rather than the typed one, so ` walls ` is stored as `Walls`
// when that is the record's name. An unknown or refused layer leaves the list as it was; a
// duplicate is not added again, but the list is still echoed.
void LayerRemove::add_source(Session& session, std::string_view name) {
    const Drawing* drawing = nullptr;
    const zendral_model::Layer* record = typed_layer(session, name, drawing);
    if (!record) return;
    // Checked as each layer is named, so one refused layer in a list or a selection does not stop
    // the others from being added.
    if (auto refusal = source_refusal(*drawing, record->name, delete_mode)) {
        session.echo(*refusal);
        return;
    }
    if (!remove_holds(sources, record->name)) sources.push_back(record->name);
    echo_sources(session);
}

// Moves on to the confirmation only when the layer is accepted. A refusal leaves `stage` alone, so
// the caller must already have set the stage to return to.
void LayerRemove::set_target(Session& session, std::string_view name) {
    const Drawing* drawing = nullptr;
    const zendral_model::Layer* record = typed_layer(session, name, drawing);
    if (!record) return;
    // A bar in the name marks a layer that came in with an external reference, as in `plan|WALL`.
    if (record->name.find('|') != std::string::npos) {
        session.echo(UserText("Cannot merge into xref-dependent layer \"{name}\".",
                              {{"name", record->name}}));
        return;
    }
    if (remove_holds(sources, record->name)) {
        session.echo(
            UserText("Cannot merge layer \"{name}\" into itself.", {{"name", record->name}}));
        return;
    }
    target = record->name;
    confirm(session);
}

// Reached from the source picking when deleting and from `set_target` when merging. The sources
// must not be empty by then, and a merge must have its target set.
void LayerRemove::confirm(Session& session) {
    session.echo(UserText("******** WARNING ********"));
    // The same test as in `apply`, so the warning describes the form of the command that will run.
    // Change the two together.
    if (!delete_mode && target) {
        std::vector<UserText::Value> v{{"names", quoted_names(sources)}, {"name", *target}};
        session.echo(
            sources.size() == 1
                ? UserText("You are about to merge layer {names} into layer \"{name}\".", v)
                : UserText("You are about to merge layers {names} into layer \"{name}\".", v));
    } else {
        std::vector<UserText::Value> v{{"names", quoted_names(sources)}};
        session.echo(sources.size() == 1
                         ? UserText("You are about to delete layer {names} and every object on it "
                                    "from this drawing.",
                                    v)
                         : UserText("You are about to delete layers {names} and every object on it "
                                    "from this drawing.",
                                    v));
    }
    session.echo(UserText("Do you wish to continue?"));
    stage = Stage::Confirm;
}

// Names come back in the order first met, without repeats: objects on A, B and a give A, B.
// Handles that no longer lead to an entity are skipped. The order matters because the target stage
// uses the first name.
std::vector<std::string> LayerRemove::layers_of(const Session& session,
                                                const std::vector<Handle>& handles) const {
    std::vector<std::string> names;
    const Drawing* drawing = remove_drawing(session);
    if (!drawing) return names;
    zendral_model::FoldedSet seen;
    for (Handle h : handles) {
        const zendral_model::EntityPtr* e = drawing->entity(h);
        if (e && seen.insert((*e)->common.layer).second) names.push_back((*e)->common.layer);
    }
    return names;
}

// Splits on commas and skips blank pieces: `A,,B` has size 4, gives A from 0 to 1, nothing from 2
// to 2, then B from 3 to 4, and stops with start at 5.
void LayerRemove::typed_list(Session& session, std::string_view text) {
    std::size_t taken = 0;
    std::size_t start = 0;
    while (start <= text.size() && taken < kMaxTypedNames) {
        // Without a further comma the search gives npos, which is held to the text's size; the
        // last piece then ends there and the next start lies past the end, ending the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = utf8::trim(text.substr(start, comma - start));
        if (!piece.empty()) {
            add_source(session, piece);
            // Refused, unknown and repeated names count towards the limit too; blank pieces do
            // not.
            ++taken;
        }
        start = comma + 1;
    }
    stage = Stage::PickSources;
}

// Looks the command up by name, builds the arguments its runner expects and hands over. A runner's
// error is passed on unchanged, and its message is echoed only on success.
EngineResult<Step> LayerRemove::apply(Session& session) {
    const std::string_view command = delete_mode ? "laydel" : "laymrg";
    const CommandSpec* spec = find_command(command);
    if (!spec) return fail(EngineError::unknown_command(std::string(command)));
    if (!spec->run)
        return fail(EngineError::unavailable(std::string(command), UserText("not available yet")));

    json list = json::array();
    // The names are copied, so the chosen sources are still there if the runner fails.
    for (const std::string& name : sources) list.push_back(name);
    json args;
    if (!delete_mode && target) {
        args = json{{"from", std::move(list)}, {"to", *target}};
    } else {
        args = json{{"names", std::move(list)}};
    }
    auto result = spec->run(session, args);
    if (!result) return fail(result.error());
    echo_message(session, result->get());
    return Step::Done;
}

// First sorts the input into selection, keyword, text or Enter, then acts on it by stage. Cancel
// is answered before any stage sees it, and nothing in the drawing has changed by then.
EngineResult<Step> LayerRemove::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const auto* selection = std::get_if<Input::Selection>(&in.v);
    // A keyword, or text that the picking stages read as one of theirs.
    std::optional<std::string> keyword;
    const std::string* text = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) keyword = k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        text = &t->text;
        // The typing stages leave text alone, so a layer that is itself called `Name` or `Undo`
        // can still be typed there.
        if (stage == Stage::PickSources || stage == Stage::PickTarget)
            keyword = prompt(session).match_keyword(t->text);
    }

    switch (stage) {
    case Stage::PickSources:
        if (selection) {
            for (const std::string& name : layers_of(session, selection->handles))
                add_source(session, name);
        } else if (keyword == "Name") {
            stage = Stage::TypeSources;
        } else if (keyword == "Undo") {
            // The Undo keyword can also arrive as a keyword input, which is not checked against
            // the prompt, so the empty list is guarded here.
            if (!sources.empty()) sources.pop_back();
            echo_sources(session);
        } else if (keyword || text) {
            session.echo(UserText("*Invalid selection*"));
        } else if (enter) {
            if (sources.empty()) return Step::Done;
            if (delete_mode) {
                confirm(session);
            } else {
                stage = Stage::PickTarget;
            }
        }
        return Step::Continue;

    case Stage::TypeSources:
        // A keyword arriving here is read as layer names, like any other text.
        if (keyword) {
            typed_list(session, *keyword);
        } else if (text) {
            typed_list(session, *text);
        } else if (enter) {
            stage = Stage::PickSources;
        }
        return Step::Continue;

    case Stage::PickTarget:
        if (selection) {
            const std::vector<std::string> names = layers_of(session, selection->handles);
            // A selection spanning several layers uses the layer of its first object. If none of
            // the handles can be resolved, the prompt is simply repeated.
            if (!names.empty()) set_target(session, names.front());
        } else if (keyword == "Name") {
            stage = Stage::TypeTarget;
        } else if (keyword || text) {
            session.echo(UserText("*Invalid selection*"));
        } else if (enter) {
            return Step::Done;
        }
        return Step::Continue;

    case Stage::TypeTarget: {
        const std::string* name = keyword ? &*keyword : text;
        if (name) {
            // Must come before `set_target`, which moves on to `Confirm` when it accepts the name;
            // set afterwards, it would throw that away and skip the question. After a refusal the
            // user is back at picking.
            stage = Stage::PickTarget;
            set_target(session, *name);
        } else if (enter) {
            stage = Stage::PickTarget;
        }
        return Step::Continue;
    }

    case Stage::Confirm:
        // Only the exact keyword `Yes` runs the command; any other keyword ends it without a
        // change, as does Enter, matching the prompt's default of No.
        if (keyword) return *keyword == "Yes" ? apply(session) : EngineResult<Step>(Step::Done);
        if (enter) return Step::Done;
        session.echo(UserText("Enter Yes or No."));
        return Step::Continue;
    }
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_laymrg(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LayerRemove>(false));
}

EngineResult<std::unique_ptr<Interactive>> start_laydel(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LayerRemove>(true));
}

} // namespace zendral_engine::cmd::layer::merge
