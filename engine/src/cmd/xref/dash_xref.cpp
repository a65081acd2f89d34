// -XREF: one option at a time over the references of the current drawing,
// by JSON and typed. The options call the loading, unloading, detaching,
// binding and attaching operations of this family; what they add is the
// choice of references, the result lines and the JSON results.
//
//   Command: -XREF
//   Enter an option or [?/Bind/Detach/Path/Unload/Reload/Overlay/Attach] <Attach>: U
//   Enter xref name(s) to unload: A*
//   Xref "A1" unloaded.
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/xref/bind.hpp"
#include "cmd/xref/machine.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::xref {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::utf8::lossy;
using zendral_model::Drawing;

namespace {

constexpr std::string_view kDashXref = "-xref";

// Overlay has no value of its own: its words map to Attach, and run_dash_xref tells the two apart
// again by the word. Type has words in the table below but is not among the keywords the typed
// prompt offers.
enum class Option { List, Reload, Unload, Detach, Bind, Path, Type, Attach };

// Compares whole words exactly, so the caller must trim and lower-case first, as run_dash_xref
// does. " Unload " arrives as "unload" and is found, while a part of a word such as "un" gives
// nullopt.
std::optional<Option> option_of(std::string_view word) {
    struct Row {
        std::string_view word;
        Option option;
    };
    static constexpr Row kRows[] = {
        {"?", Option::List},        {"list", Option::List},     {"r", Option::Reload},
        {"reload", Option::Reload}, {"u", Option::Unload},      {"unload", Option::Unload},
        {"d", Option::Detach},      {"detach", Option::Detach}, {"b", Option::Bind},
        {"bind", Option::Bind},     {"p", Option::Path},        {"path", Option::Path},
        {"type", Option::Type},     {"a", Option::Attach},      {"attach", Option::Attach},
        {"o", Option::Attach},      {"overlay", Option::Attach},
    };
    for (const Row& r : kRows)
        if (r.word == word) return r.option;
    return std::nullopt;
}

json names_json(const std::vector<std::string>& names) {
    // Starts as an array so that an empty list comes out as [] and not as null. The names go
    // through lossy because nlohmann::json throws when it dumps a string that is not valid UTF-8.
    json out = json::array();
    for (const std::string& n : names) out.push_back(lossy(n));
    return out;
}

json outcome_json(const load::Outcome& o) {
    return json{{"name", lossy(o.name)},
                {"status", zendral_model::xref_status_text(o.status)},
                {"detail", lossy(o.detail)}};
}

void echo_bound(Session& session, const std::vector<std::string>& names) {
    // Called once the bound copy has replaced the drawing, so a bind that failed part of the way
    // prints none of these lines.
    for (const std::string& n : names)
        session.echo(UserText("Xref \"{name}\" bound.", {{"name", n}}));
}

// The definition under its exact key, made private for a change.
zendral_model::Block* definition_mut(Drawing& d, const std::string& name) {
    // Returns null when no block has this exact key. The pointer leads into the map's own entry,
    // so it must not be kept across an erase of that entry.
    auto it = d.blocks.find(name);
    return it == d.blocks.end() ? nullptr : &zendral_model::make_mut(it->second);
}

EngineResult<JsonValue> list_option(Session& session, const json& args,
                                    const std::optional<std::string>& host) {
    // Without a "names" argument every reference is listed. The drawing is reached through the
    // read-only state and not through doc_mut, since listing changes nothing.
    std::string pattern = "*";
    if (auto given = str_param(args, "names")) pattern = std::string(*given);
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& d = *(*state)->drawing;
    json rows = json::array();
    for (const std::string& name : matching(d, pattern))
        if (const auto* b = d.block(name)) rows.push_back(describe(d, **b, host));
    return JsonValue(json{{"xrefs", std::move(rows)}});
}

// Reloads each reference in place; a load that fails is an outcome, not an error.
EngineResult<std::vector<load::Outcome>> reload_each(Session& session,
                                                     const std::vector<std::string>& names,
                                                     const std::optional<std::string>& host,
                                                     const std::optional<std::string>& new_path) {
    // One pass: a file that several of the references name is read once.
    load::ReadCache cache;
    std::vector<load::Outcome> outcomes;
    // The names are handled in order, and the document is asked for again each time round. With
    // new_path set, all of them get the same path.
    for (const std::string& name : names) {
        auto doc = session.doc_mut();
        if (!doc) return fail(EngineError::no_document());
        // The path is stored before the load so that the load already reads the new file. It is
        // not put back here when that load fails: the definition keeps the new path and the
        // failure is reported as an outcome.
        if (new_path) {
            if (zendral_model::Block* b = definition_mut(**doc, name)) b->path = *new_path;
        }
        // One call can give several outcomes, so they are appended to the common list and its
        // length need not match the number of names.
        std::vector<load::Outcome> one = load::load(**doc, name, host, &cache);
        outcomes.insert(outcomes.end(), std::make_move_iterator(one.begin()),
                        std::make_move_iterator(one.end()));
    }
    return outcomes;
}

} // namespace

EngineResult<JsonValue> run_dash_xref(Session& session, const json& args) {
    // A call without "option" keeps "?" and so lists the references instead of failing.
    std::string word = "?";
    if (auto given = str_param(args, "option"))
        word = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*given));
    // The path of the current drawing, handed on to the loads and to describe. It stays empty when
    // there is no document; that is no error at this point, because the options report a missing
    // document themselves.
    std::optional<std::string> host;
    if (auto state = session.state()) host = (*state)->path;

    const std::optional<Option> option = option_of(word);
    if (!option)
        return fail(
            bad(kDashXref, UserText("unknown option \"{word}\"", {{"word", std::string(word)}})));

    switch (*option) {
    case Option::List: return list_option(session, args, host);

    case Option::Reload: {
        auto names = named(session, args);
        if (!names) return fail(names.error());
        auto outcomes = reload_each(session, *names, host, std::nullopt);
        if (!outcomes) return fail(outcomes.error());
        echo_all(session, *outcomes);
        // echo_all has been given every outcome, but those with an empty name belong to no
        // reference that could be shown, so they get no row in the JSON.
        json rows = json::array();
        for (const load::Outcome& o : *outcomes)
            if (!o.name.empty()) rows.push_back(outcome_json(o));
        return JsonValue(json{{"xrefs", std::move(rows)}});
    }

    case Option::Unload: {
        auto names = named(session, args);
        if (!names) return fail(names.error());
        for (const std::string& name : *names) {
            auto doc = session.doc_mut();
            if (!doc) return fail(EngineError::no_document());
            load::unload(**doc, name);
            session.echo(UserText("Xref \"{name}\" unloaded.", {{"name", name}}));
        }
        return JsonValue(json{{"unloaded", names_json(*names)}});
    }

    case Option::Detach: {
        auto names = named(session, args);
        if (!names) return fail(names.error());
        // Sums what detach returns for each name: two references giving 3 and 2 report 5.
        std::uint64_t erased = 0;
        for (const std::string& name : *names) {
            auto doc = session.doc_mut();
            if (!doc) return fail(EngineError::no_document());
            erased += load::detach(**doc, name);
            session.echo(UserText("Xref \"{name}\" detached.", {{"name", name}}));
        }
        // The erased references may have been selected.
        session.set_selection({});
        return JsonValue(json{{"detached", names_json(*names)}, {"erased", erased}});
    }

    case Option::Bind: {
        auto names = named(session, args);
        if (!names) return fail(names.error());
        // Chooses how dependent symbols are named: by default PLAN|Walls becomes PLAN$0$Walls,
        // with insert it becomes Walls.
        const bool insert = bool_or(args, "insert", false);
        auto state = session.state();
        if (!state) return fail(EngineError::no_document());
        // All or nothing: every reference is bound on a copy first.
        Drawing copy = *(*state)->drawing;
        // The binds run one after another on the same copy, so a later one sees the names an
        // earlier one made and avoids or merges with them. If A binds but B is not loaded, the
        // return here drops the copy and A stays a reference in the drawing too.
        for (const std::string& name : *names) {
            auto bound = bind::bind(copy, name, insert);
            if (!bound) return fail(bad(kDashXref, bound.error()));
        }
        // The document is opened for change after all binds have succeeded, so a refused bind
        // never gets this far.
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        **doc = std::move(copy);
        echo_bound(session, *names);
        return JsonValue(json{{"bound", names_json(*names)}});
    }

    case Option::Path: {
        // A NUL would end the name at the system and name another file.
        auto given = path_param(kDashXref, args, "path");
        if (!given) return fail(given.error());
        std::string path;
        if (*given) path = std::string(zendral_base::utf8::trim(**given));
        // A missing path and one of blanks alone both end up empty here and are refused before any
        // name is looked up.
        if (path.empty()) return fail(bad(kDashXref, "`path` is required"));
        auto names = named(session, args);
        if (!names) return fail(names.error());
        auto outcomes = reload_each(session, *names, host, path);
        if (!outcomes) return fail(outcomes.error());
        echo_all(session, *outcomes);
        // Gives back the names and the path. The load outcomes go to echo_all and are not part of
        // this JSON, unlike the rows of Reload.
        return JsonValue(json{{"xrefs", names_json(*names)}, {"path", lossy(path)}});
    }

    case Option::Type: {
        const bool overlay = bool_or(args, "overlay", false);
        auto names = named(session, args);
        if (!names) return fail(names.error());
        // Only the flag changes; the contents stay as loaded.
        for (const std::string& name : *names) {
            auto doc = session.doc_mut();
            if (!doc) return fail(EngineError::no_document());
            // A definition that already has the type is not copied.
            const auto it = std::as_const(**doc).blocks.find(name);
            if (it == (*doc)->blocks.end() || it->second->overlay == overlay) continue;
            // The pointer needs no null check: the same exact key was found in the map just above.
            definition_mut(**doc, name)->overlay = overlay;
        }
        return JsonValue(json{{"xrefs", names_json(*names)}, {"type", overlay ? "Overlay" : "Attach"}});
    }

    case Option::Attach: {
        // Indexing a JSON array or scalar by a string key throws, so arguments that are not an
        // object are passed on untouched.
        if (!args.is_object()) return run_xattach(session, args);
        json with = args;
        // The option word decides, overwriting any "overlay" the caller sent: "o" and "overlay"
        // give true, "a" and "attach" give false.
        with["overlay"] = word.starts_with('o');
        return run_xattach(session, with);
    }
    }
    // Every case above returns, so this is reached only by a value outside the enum, and it gives
    // the function a result on that path.
    return fail(
        bad(kDashXref, UserText("unknown option \"{word}\"", {{"word", std::string(word)}})));
}

// Runs an option for the typed stages with three possible results: a value, an empty optional when
// the parameters were refused and the message has been echoed, or an error of another kind passed
// on. Callers must check the optional before reading it.
EngineResult<std::optional<JsonValue>> run_option(Session& session, json args) {
    auto result = run_dash_xref(session, args);
    if (result) return std::optional<JsonValue>(std::move(*result));
    if (const auto* p = std::get_if<EngineError::InvalidParams>(&result.error().v)) {
        session.echo(p->message);
        return std::optional<JsonValue>();
    }
    return fail(result.error());
}

EngineResult<std::unique_ptr<Interactive>> start_dash_xref(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<XrefM>("-XREF", XrefM::XStage{XrefM::Choose{}}));
}

// --- The typed stages before the file --------------------------------------

Prompt XrefM::option_prompt(const Session& session) const {
    // The stages are tested in turn and the last is taken with std::get, which throws for any
    // other alternative. Call this only in the Choose, Names, PathNames or NewPath stage, not in
    // File.
    if (std::holds_alternative<Choose>(stage))
        return Prompt::make("Enter an option", {.enter = true})
            .kw({"?", "Bind", "Detach", "Path", "Unload", "Reload", "Overlay", "Attach"})
            .with_default("Attach");
    if (const auto* names = std::get_if<Names>(&stage)) {
        // Listing alone offers "*" as a default. The verbs that change the drawing offer none,
        // since an empty answer to them ends the command.
        if (names->verb == "?")
            return Prompt::make("Enter xref(s) to list", {.text = true, .enter = true}).with_default("*");
        const std::string& verb = names->verb;
        return Prompt::make(verb == "bind"     ? "Enter xref name(s) to bind"
                            : verb == "detach" ? "Enter xref name(s) to detach"
                            : verb == "unload" ? "Enter xref name(s) to unload"
                                               : "Enter xref name(s) to reload",
                            {.text = true, .enter = true});
    }
    if (std::holds_alternative<PathNames>(stage))
        return Prompt::make("Edit path for which xref(s)", {.text = true, .enter = true});
    const auto& next = std::get<NewPath>(stage).names;
    const std::string first = next.empty() ? std::string() : next.front();
    // Offers the stored path as the default; it stays empty when there is no document, no such
    // block or no path on it.
    std::string current;
    if (auto state = session.state(); state && !first.empty()) {
        if (const auto* b = (*state)->drawing->block(first); b && (*b)->path) current = *(*b)->path;
    }
    return Prompt::filled("Enter new path for \"{name}\"", {{"name", first}},
                          {.text = true, .enter = true})
        .with_default(std::move(current));
}

EngineResult<Step> XrefM::option_input(Session& session, Input in) {
    // Cancel ends the command in any of these stages. Paths already changed for earlier references
    // are not taken back here.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;

    if (std::holds_alternative<Choose>(stage)) {
        std::optional<std::string> word;
        if (std::holds_alternative<Input::Enter>(in.v)) {
            word = "Attach";
        } else if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            word = k->text;
        } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            // Typed text is matched against the same prompt the user was shown, so the accepted
            // words and the offered keywords cannot drift apart. A miss leaves the stage at
            // Choose.
            word = option_prompt(session).match_keyword(t->text);
            if (!word) {
                session.echo(UserText("Invalid option keyword."));
                return Step::Continue;
            }
        } else {
            return Step::Continue;
        }
        // The verbs are stored in the lower-case form that option_of accepts, because they are
        // later sent as the "option" argument, and option_prompt compares against the same
        // spelling. Attach takes the final branch.
        if (*word == "?") stage = Names{"?"};
        else if (*word == "Bind") stage = Names{"bind"};
        else if (*word == "Detach") stage = Names{"detach"};
        else if (*word == "Unload") stage = Names{"unload"};
        else if (*word == "Reload") stage = Names{"reload"};
        else if (*word == "Path") stage = PathNames{};
        else if (*word == "Overlay") stage = File{true};
        else stage = File{false};
        return Step::Continue;
    }

    if (const auto* names = std::get_if<Names>(&stage)) {
        const std::string verb = names->verb;
        std::string pattern = answer_text(in).value_or("");
        if (pattern.empty()) {
            // Enter at a bind, detach, unload or reload prompt does nothing and ends, so a bare
            // Enter cannot act on every reference.
            if (verb != "?") return Step::Done;
            pattern = "*";
        }
        auto result = all_or_nothing(
            session, [&] { return run_option(session, json{{"option", verb}, {"names", pattern}}); });
        if (!result) return fail(result.error());
        // The inner optional is empty when run_option has already echoed a refusal; list is then
        // given a null pointer.
        if (verb == "?") list(session, *result ? &(*result)->get() : nullptr);
        return Step::Done;
    }

    if (std::holds_alternative<PathNames>(stage)) {
        const std::string text = answer_text(in).value_or("");
        if (text.empty()) return Step::Done;
        auto state = session.state();
        if (!state) return fail(EngineError::no_document());
        // The pattern is resolved once, and the resulting names are then asked about one by one in
        // the NewPath stage.
        std::vector<std::string> chosen = matching(*(*state)->drawing, text);
        if (chosen.empty()) {
            session.echo(UserText("No xref matches \"{name}\".", {{"name", text}}));
            return Step::Done;
        }
        stage = NewPath{std::move(chosen)};
        return Step::Continue;
    }

    auto& next = std::get<NewPath>(stage).names;
    if (next.empty()) return Step::Done;
    // Copied before the erase, which would otherwise change or destroy the string. The name leaves
    // the list before its path is tried, so after an error the next prompt moves on to the
    // following reference.
    const std::string name = next.front();
    next.erase(next.begin());
    const std::string text = answer_text(in).value_or("");
    if (!text.empty()) {
        // Each answer is an operation of its own, so a failure for one reference does not touch
        // the paths set for those before it. An empty answer skips the reference and leaves its
        // path alone.
        auto result = all_or_nothing(session, [&] {
            return run_option(session, json{{"option", "path"}, {"names", name}, {"path", text}});
        });
        if (!result) {
            // With no name left there is nothing to ask again.
            if (next.empty()) {
                session.echo_text(result.error());
                return Step::Done;
            }
            return fail(result.error());
        }
    }
    // With A1 and A2 chosen, the answer for A1 leaves one name and continues; the answer for A2
    // empties the list and ends the command.
    return next.empty() ? Step::Done : Step::Continue;
}

} // namespace zendral_engine::cmd::xref
