// LINETYPE from JSON (library loads and the current linetype) and the typed
// -LINETYPE.
#include "cmd/properties/props_linetype.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/library.hpp"

namespace zendral_engine::cmd::props {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Linetype;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kLinetypeCommand = "linetype";
// Every question of the typed dialogue takes free text or Enter, and linetype_answer turns both
// into a string.
constexpr Accept kLinetypeLine{.text = true, .enter = true};
constexpr std::size_t kListNameWidth = 20;

// CELTYPE as -LINETYPE shows it.
std::string current_linetype(const Drawing& d) {
    // Used for display only: a drawing without a CELTYPE text is shown as ByLayer, and nothing is
    // written to it.
    return d.header.str("CELTYPE", "ByLayer");
}

// Looks in the drawing and in the linetypes about to be added, which lets one run_linetype call
// load a linetype and make it current. Names match ignoring ASCII case.
bool has_linetype(const Drawing& d, const std::vector<Linetype>& more, std::string_view name) {
    if (d.linetype(name) != nullptr) return true;
    return std::any_of(more.begin(), more.end(),
                       [&](const Linetype& lt) { return utf8::ascii_iequal(lt.name, name); });
}

// The library list holds all the standard names, including those already loaded, so a caller has
// to compare the two lists to see what is left to load.
json linetype_result(const Drawing& d) {
    json loaded = json::array();
    for (const Linetype& lt : d.linetypes)
        loaded.push_back(json{{"name", lt.name}, {"description", lt.description}});
    json library = json::array();
    for (const Linetype& lt : zendral_model::library::standard_linetypes())
        library.push_back(lt.name);
    return json{{"loaded", std::move(loaded)}, {"library", std::move(library)}};
}

// The trimmed answer of a typed input, "" for Enter; none for inputs that
// are not text (points, picks, selections).
std::optional<std::string> linetype_answer(const Input& in) {
    // A keyword is treated just like typed text, so choosing Load and typing "load" lead to the
    // same branch in input.
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return std::string(utf8::trim(t->text));
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return std::string(utf8::trim(k->text));
    if (std::holds_alternative<Input::Enter>(in.v)) return std::string();
    return std::nullopt;
}

} // namespace

// A non-null `file` or `text` hands the whole call to linfile::run. Otherwise `load` and `current`
// are resolved against the drawing as it is, and both must pass before anything is written.
// DashLinetype calls this too, for library loads and for Set.
EngineResult<JsonValue> run_linetype(Session& session, const json& args) {
    const json* file = member(args, "file");
    const json* text = member(args, "text");
    if ((file != nullptr && !file->is_null()) || (text != nullptr && !text->is_null()))
        return linfile::run(session, args);

    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;

    // Everything is checked before the drawing is touched.
    std::vector<Linetype> to_add;
    if (const auto load = str_param(args, "load")) {
        const bool all = *load == "*";
        for (Linetype& lt : zendral_model::library::standard_linetypes_for(d)) {
            if (!all && !utf8::ascii_iequal(lt.name, *load)) continue;
            // A loaded linetype is never replaced or added twice here; with "*" this leaves just
            // the missing ones.
            if (d.linetype(lt.name) != nullptr) continue;
            to_add.push_back(std::move(lt));
        }
        // An empty list is an error only if the name is neither in the library nor loaded. Asking
        // for a loaded linetype, or for "*" when all are present, succeeds without a change.
        if (to_add.empty() && !all && d.linetype(*load) == nullptr) {
            return fail(bad(kLinetypeCommand, UserText("linetype `{name}` not found in the library",
                                                       {{"name", std::string(*load)}})));
        }
    }
    const auto current = str_param(args, "current");
    // ByLayer and ByBlock are valid without an entry in the linetype table; any other name needs
    // one, or has to be among those being added.
    if (current && !utf8::ascii_iequal(*current, "ByLayer") &&
        !utf8::ascii_iequal(*current, "ByBlock") && !has_linetype(d, to_add, *current)) {
        return fail(bad(kLinetypeCommand, UserText("linetype `{name}` is not loaded",
                                                   {{"name", std::string(*current)}})));
    }

    // CELTYPE set to the very text it holds is no change (and no undo step).
    const HVal* celtype = d.header.get("CELTYPE");
    const bool new_current =
        current && !(celtype != nullptr && *celtype == HVal(HVal::Str{std::string(*current)}));
    // Returning before doc_mut keeps a call that changes nothing from touching the drawing.
    if (to_add.empty() && !new_current) return JsonValue(linetype_result(d));

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    for (Linetype& lt : to_add) (*drawing)->linetypes.push_back(std::move(lt));
    if (new_current) (*drawing)->header.set_str("CELTYPE", *current);
    // Built from the writable drawing so that the linetypes just added are listed; `d` was taken
    // before the write.
    return JsonValue(linetype_result(**drawing));
}

// ---- -LINETYPE

void DashLinetype::list(Session& session) {
    session.echo(UserText("Loaded linetypes:"));
    auto state = session.state();
    if (!state) return;
    // The drawing is held while lines are echoed.
    const DrawingPtr drawing = (*state)->drawing;
    for (const Linetype& lt : drawing->linetypes) {
        std::string line = lt.name;
        // Padding counts characters, not bytes, so names with non-ASCII letters line up too. A
        // 6-character name gets 14 spaces, then the separator; one of 20 or more is not cut and
        // gets the separator alone.
        const std::size_t chars = utf8::count(lt.name);
        if (chars < kListNameWidth) line.append(kListNameWidth - chars, ' ');
        session.echo(line + " " + lt.description);
    }
}

EngineResult<Step> DashLinetype::begin(Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    session.echo(
        UserText("Current linetype: \"{name}\"", {{"name", current_linetype(*(*state)->drawing)}}));
    return Step::Continue;
}

// Builds the question from `at` and `pending` alone and changes neither, so after an input that is
// passed over the same question appears again.
Prompt DashLinetype::prompt(const Session& session) {
    switch (at) {
    case At::Option:
        return Prompt::make("Enter an option", kLinetypeLine).kw({"?", "Load", "Set"});
    case At::Names:
        return Prompt::make("Enter linetype(s) to load", kLinetypeLine);
    case At::File:
        return Prompt::make("Enter name of linetype file", kLinetypeLine)
            .with_default("built-in library");
    case At::Reload: {
        // back() on an empty vector is undefined, hence the empty name when nothing is pending.
        const std::string name = pending.empty() ? std::string() : pending.back().name;
        return Prompt::filled("Linetype {name} is already loaded. Reload it?", {{"name", name}},
                              kLinetypeLine)
            .kw({"Yes", "No"})
            .with_default("Yes");
    }
    case At::Set: {
        auto state = session.state();
        // The default is only shown. Enter at this question makes input go back to the options
        // without writing CELTYPE, which leaves the current linetype as displayed.
        return Prompt::make("Specify linetype name", kLinetypeLine)
            .kw({"?"})
            .with_default(state ? current_linetype(*(*state)->drawing) : std::string());
    }
    }
    return Prompt::make("Enter an option", kLinetypeLine);
}

// Moves the dialogue on by changing `at`. Typing "l", then "A,B", then Enter goes from Option
// through Names to File, loads both from the library and returns to Option. Enter at Option ends
// the command.
EngineResult<Step> DashLinetype::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const std::optional<std::string> text = linetype_answer(in);
    // Points, picks and selections are passed over and the question stays open.
    if (!text) return Step::Continue;

    switch (at) {
    case At::Option: {
        if (text->empty()) return Step::Done;
        const std::string word = utf8::ascii_lower(*text);
        if (word == "load" || word == "l") {
            at = At::Names;
        } else if (word == "set" || word == "s") {
            at = At::Set;
        } else if (word == "?") {
            list(session);
        } else {
            session.echo(UserText("Invalid option keyword."));
        }
        return Step::Continue;
    }
    case At::Names:
        if (text->empty()) {
            at = At::Option;
        } else {
            // Kept as typed until the file question is answered, because only then is it known
            // whether a file or the library will be searched.
            names = *text;
            at = At::File;
        }
        return Step::Continue;
    case At::File:
        return text->empty() ? from_library(session) : from_file(session, *text);
    case At::Reload:
        return answer_reload(session, *text);
    case At::Set:
        if (text->empty()) {
            at = At::Option;
            return Step::Continue;
        }
        if (*text == "?") {
            list(session);
            return Step::Continue;
        }
        // run_linetype does the checking and the writing. Its refusal is echoed and the dialogue
        // goes back to the options instead of ending.
        if (auto set = run_linetype(session, json{{"current", *text}}); !set)
            session.echo_text(set.error());
        at = At::Option;
        return Step::Continue;
    }
    return Step::Continue;
}

// Adds the chosen linetypes that are new at once and queues those already loaded in `pending`, for
// answer_reload to settle one by one.
EngineResult<Step> DashLinetype::from_file(Session& session, const std::string& path) {
    auto given = support_text(kLinetypeCommand, json{{"file", path}}, "file", "text");
    if (!given) {
        session.echo_text(given.error());
        // `at` is still File, so after a failed read the user is asked for a file name again.
        return Step::Continue;
    }
    linfile::Loaded report;
    const std::string text = *given ? std::move((*given)->text) : std::string();
    std::vector<Linetype> chosen = linfile::read(text, names, report);
    for (const UserText& w : report.warnings) session.echo(w);
    // Marks how many warnings have been echoed; the loop after the additions starts here, so only
    // those that linfile::put appended are shown then.
    const std::size_t shown = report.warnings.size();
    if (chosen.empty())
        session.echo(UserText("No linetype matching {names} in {file}.",
                              {{"names", names}, {"file", path}}));

    auto state = session.state();
    if (!state) return fail(state.error());
    // Drops what an earlier load may have queued, so that only linetypes from this file are asked
    // about.
    pending.clear();
    for (Linetype& lt : chosen) {
        if ((*state)->drawing->linetype(lt.name) != nullptr) {
            pending.push_back(std::move(lt));
            continue;
        }
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        linfile::put(**drawing, lt, false, report);
    }
    for (std::size_t i = shown; i < report.warnings.size(); ++i) session.echo(report.warnings[i]);
    for (const std::string& name : report.added)
        session.echo(UserText("Linetype {name} loaded.", {{"name", name}}));

    // Asked about from the back, so in file order.
    std::reverse(pending.begin(), pending.end());
    // If A, B and C were all loaded, the queue now reads C, B, A, and taking from the back asks
    // about A first.
    at = pending.empty() ? At::Option : At::Reload;
    return Step::Continue;
}

EngineResult<Step> DashLinetype::from_library(Session& session) {
    // Splits at commas. For "A, B" the first piece ends at 1 and the second runs to the size, 4,
    // which sets pos to 5 and stops the loop. After a trailing comma pos equals the size, which
    // substr still allows, and the empty piece is skipped.
    for (std::size_t pos = 0; pos <= names.size();) {
        const std::size_t comma = std::min(names.find(',', pos), names.size());
        const std::string piece(utf8::trim(std::string_view(names).substr(pos, comma - pos)));
        pos = comma + 1;
        if (piece.empty()) continue;
        auto state = session.state();
        if (!state) return fail(state.error());
        // run_linetype succeeds both for a fresh load and for a linetype already there, so the
        // growth of the table is what tells the two messages apart.
        const std::size_t before = (*state)->drawing->linetypes.size();
        auto loaded = run_linetype(session, json{{"load", piece}});
        if (!loaded) {
            // A name that fails is reported and the remaining names are still tried.
            session.echo_text(loaded.error());
        } else if (session.docs[session.current].drawing->linetypes.size() > before) {
            session.echo(UserText("Linetype(s) {names} loaded.", {{"names", piece}}));
        } else {
            session.echo(UserText("Linetype {name} is already loaded.", {{"name", piece}}));
        }
    }
    at = At::Option;
    return Step::Continue;
}

EngineResult<Step> DashLinetype::answer_reload(Session& session, const std::string& text) {
    // Only the first letter counts: "n", "No" and "nope" decline, while Enter and any other text
    // reload.
    const bool no = !text.empty() && std::tolower(static_cast<unsigned char>(text.front())) == 'n';
    if (pending.empty()) {
        at = At::Option;
        return Step::Continue;
    }
    if (!no) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error()); // the question stays
        linfile::Loaded unshown;
        // The entry is passed while still in the queue because its name is needed for the message
        // below. Warnings gathered in this report are not echoed.
        linfile::put(**drawing, pending.back(), true, unshown);
        session.echo(UserText("Linetype {name} reloaded.", {{"name", pending.back().name}}));
    }
    // Yes and No both use up the entry, which brings up the next question; after the last one the
    // dialogue returns to the options.
    pending.pop_back();
    if (pending.empty()) at = At::Option;
    return Step::Continue;
}

// Each start makes its own dialogue object, so typed names and pending reloads do not carry over
// from one run to the next.
EngineResult<std::unique_ptr<Interactive>> start_dash_linetype(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DashLinetype>());
}

} // namespace zendral_engine::cmd::props
