// The typed -GROUP: its prompts and what each input does at each of them.
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cmd/groups/dash.hpp"
#include "cmd/groups/groups.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::groups::dash {

namespace utf8 = zendral_base::utf8;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;
using Option = DashGroupM::Option;
using Stage = DashGroupM::Stage;

namespace {

// For the questions answered by a keyword or a bare Enter.
constexpr Accept kEnter{.enter = true};
// Enter is let through as well, and each stage gives it its own meaning: no name at a Create, an
// empty description, or the end of the command for the other options.
constexpr Accept kText{.text = true, .enter = true};
constexpr Accept kNumber{.number = true, .enter = true};

// The pointer does not own the drawing, and the local `state` is gone on return. Each handler
// therefore fetches it anew instead of keeping one from an earlier answer. Null means the session
// gave no state; index(), list() and name_given() turn that into no_document().
const Drawing* drawing_now(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

std::string in_quotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The option a keyword of the first prompt names; none for "?".
std::optional<Option> option_of(std::string_view keyword) {
    // Lower-cased first because the prompt spells its keywords in mixed case: "REName" becomes
    // "rename" and matches below.
    const std::string k = utf8::ascii_lower(keyword);
    if (k == "create") return Option::Create;
    if (k == "order") return Option::Order;
    if (k == "add") return Option::Add;
    if (k == "remove") return Option::Remove;
    if (k == "explode") return Option::Explode;
    if (k == "rename") return Option::Rename;
    if (k == "selectable") return Option::Selectable;
    return std::nullopt;
}

// The pointer looks into `in` and lasts no longer than it. Typed text and Enter both give null.
const std::string* keyword_of(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k ? &k->text : nullptr;
}

bool is_enter(const Input& in) {
    return std::holds_alternative<Input::Enter>(in.v);
}

// The typed text, trimmed; none for any other input (Enter included).
std::optional<std::string> typed(const Input& in) {
    const auto* t = std::get_if<Input::Text>(&in.v);
    if (t == nullptr) return std::nullopt;
    // Text of nothing but blanks gives an empty string, not none, so callers can still tell it
    // from Enter.
    return std::string(utf8::trim(t->text));
}

// A whole number from 0 up read from typed text; none for anything else.
std::optional<double> whole(std::string_view text) {
    const std::optional<double> v = units::parse_distance(text);
    // A parsed 12 passes; 2.5 fails because its floor is 2, and -1 fails the sign test. There is
    // no upper limit here. The value stays a double so that position() and count() can compare it
    // with their own limit before casting to size_t.
    if (!v || *v < 0.0 || std::floor(*v) != *v) return std::nullopt;
    return v;
}

// The listing's line of one group: every handle of its member list counts.
std::string listed(const zendral_model::Group& g) {
    // A group "Walls" with the description "outer" and 3 members reads "Walls: outer, 3 object(s),
    // selectable". Without a description its part goes together with its comma: "Walls: 3
    // object(s), selectable".
    std::string line = g.name + ": ";
    if (!g.description.empty()) line += g.description + ", ";
    line += std::to_string(g.members.size()) + " object(s), ";
    line += g.selectable ? "selectable" : "not selectable";
    return line;
}

} // namespace

// The machine remembers the group by name and looks its place up again for each use, so no step
// relies on an index taken at an earlier prompt. It fails if the group cannot be found any more.
EngineResult<std::size_t> DashGroupM::index(const Session& session) const {
    const Drawing* d = drawing_now(session);
    if (d == nullptr) return fail(EngineError::no_document());
    const std::string wanted = group.value_or("");
    if (auto i = find(*d, wanted)) return *i;
    return fail(bad("-group", UserText("no group named {name}",
                                       {{"name", std::string(in_quotes(utf8::trim(wanted)))}})));
}

// A group that cannot be found counts as 0 members, the same as an empty one. Callers have to cope
// with 0 without taking 1 from it.
std::size_t DashGroupM::members(const Session& session) const {
    auto i = index(session);
    // drawing_now() needs no null test of its own here: index() succeeds only if there is a
    // drawing.
    return i ? drawing_now(session)->groups[*i].members.size() : 0;
}

// The question follows from `stage`, with `option`, `group` and the drawing filling in the words.
// Each default shown has to agree with what the matching handler does on Enter, since the handlers
// choose that themselves.
Prompt DashGroupM::prompt(const Session& session) {
    switch (stage) {
    case Stage::Choosing:
        return Prompt::make("Enter a group option", kEnter)
            .kw({"?", "Order", "Add", "Remove", "Explode", "REName", "Selectable", "Create"})
            .with_default("Create");
    // The "*" is what the user sees; on Enter, list() passes an empty string to patterns(), not a
    // "*".
    case Stage::Listing:
        return Prompt::make("Enter group name(s) to list", kText).with_default("*");
    // Every option passes through this stage. Rename alone says "old", because it asks for a
    // second name later.
    case Stage::Naming:
        return Prompt::make(
                   option == Option::Rename ? "Enter old group name" : "Enter a group name", kText)
            .kw({"?"});
    case Stage::Describing:
        return Prompt::make("Enter a group description", kText);
    case Stage::Selecting: {
        // The phase words its own question while it is taking objects out of the pick
        // (`phase.remove`), so the message is replaced just in the other mode. Create keeps the
        // phase's wording throughout.
        Prompt p = phase.prompt();
        if (!phase.remove && option == Option::Add)
            p.message = "Select objects to add to the group";
        if (!phase.remove && option == Option::Remove)
            p.message = "Select objects to remove from the group";
        return p;
    }
    case Stage::Renaming:
        return Prompt::make("Enter new group name", kText).kw({"?"});
    case Stage::Confirming: {
        const auto i = index(session);
        // If the group is gone this is false and the question reads "not selectable"; confirm() is
        // where the failed lookup is reported.
        const bool selectable = i && drawing_now(session)->groups[*i].selectable;
        const std::string who = group.value_or("");
        return Prompt::filled(selectable ? "Group {name} is selectable. Make it unselectable?"
                                         : "Group {name} is not selectable. Make it selectable?",
                              {{"name", who}}, kEnter)
            .kw({"Yes", "No"})
            .with_default("Y");
    }
    case Stage::FirstPosition:
    case Stage::TargetPosition: {
        const std::size_t n = members(session);
        // Positions count from 0, so 5 members show as 0-4. The test for 0 is needed because n is
        // unsigned: 0 - 1 would wrap round to a huge number.
        const std::string highest = std::to_string(n == 0 ? 0 : n - 1);
        return Prompt::filled(stage == Stage::FirstPosition
                                  ? "Enter the position of the first object to move (0-{highest})"
                                  : "Enter the position to move it to (0-{highest})",
                              {{"highest", highest}}, kNumber);
    }
    case Stage::Count:
        return Prompt::make("Number of objects to move", kNumber).with_default("1");
    }
    // Reached if `stage` holds none of the values above, so that every path returns a prompt.
    return Prompt::make("Enter a group option", kEnter);
}

// Hands the answer to the handler of the present stage. A handler moves on by setting `stage` and
// returning Continue; Continue with the stage unchanged puts the same question again. Done ends
// the command, and a failed result carries the error out.
EngineResult<Step> DashGroupM::input(Session& session, Input in) {
    switch (stage) {
    case Stage::Choosing:
        return choose(session, in);
    case Stage::Listing:
        return list(session, in);
    case Stage::Naming:
        return name_given(session, in);
    case Stage::Describing:
        return describe(session, in);
    case Stage::Selecting:
        return gather(session, in);
    case Stage::Renaming:
        return new_name(session, in);
    case Stage::Confirming:
        return confirm(session, in);
    case Stage::FirstPosition:
    case Stage::TargetPosition:
        return position(session, in);
    case Stage::Count:
        return count(session, in);
    }
    return Step::Continue;
}

EngineResult<Step> DashGroupM::choose(Session& session, const Input& in) {
    // Enter takes the prompt's default, Create.
    if (is_enter(in)) {
        option = Option::Create;
        stage = Stage::Naming;
        return Step::Continue;
    }
    if (const std::string* k = keyword_of(in)) {
        // Tested ahead of option_of(), which has no option for "?". This way leads to list(),
        // which ends the command, while a "?" at a naming prompt lists the groups and asks again.
        if (*k == "?") {
            stage = Stage::Listing;
            return Step::Continue;
        }
        if (const auto chosen = option_of(*k)) {
            option = *chosen;
            stage = Stage::Naming;
            return Step::Continue;
        }
    }
    // The stage is left alone, so the option prompt comes back.
    session.echo(UserText("Invalid option keyword."));
    return Step::Continue;
}

EngineResult<Step> DashGroupM::list(Session& session, const Input& in) {
    // Enter and any other input that is not text both become an empty string here; patterns()
    // decides what that matches.
    const std::string text = typed(in).value_or("");
    const Drawing* d = drawing_now(session);
    if (d == nullptr) return fail(EngineError::no_document());
    const std::vector<std::string> wanted = patterns(text);
    // Tells a drawing where nothing matched, or that has no groups, from one where lines were
    // echoed.
    bool any = false;
    for (const zendral_model::Group& g : d->groups) {
        if (!matching(wanted, g.name)) continue;
        session.echo(listed(g));
        any = true;
    }
    if (!any) session.echo(UserText("No matching groups found."));
    return Step::Done;
}

// Create needs a name that is still free, the other options one that exists, so the two are judged
// by opposite tests. Either way named() then picks the next stage.
EngineResult<Step> DashGroupM::name_given(Session& session, const Input& in) {
    if (const std::string* k = keyword_of(in); k && *k == "?") {
        if (auto listed_all = echo_list(session); !listed_all) return fail(listed_all.error());
        return Step::Continue;
    }
    const std::optional<std::string> text = typed(in);
    if (option == Option::Create) {
        // Enter or "*" asks for a group without a given name. The reset leaves `group` empty,
        // selected() then passes no name to create(), and the name that comes back is the one
        // echoed.
        if (is_enter(in) || (text && *text == "*")) {
            group.reset();
            return named(session);
        }
        if (!text) return Step::Continue;
        // Validity and duplicates are tested here so that a refused name is answered at once,
        // before the user has typed a description and picked objects.
        if (!valid_name(*text)) {
            session.echo(UserText("\"{name}\" is not a valid group name.", {{"name", *text}}));
            return Step::Continue;
        }
        const Drawing* d = drawing_now(session);
        if (d == nullptr) return fail(EngineError::no_document());
        if (find(*d, *text)) {
            session.echo(UserText("A group named \"{name}\" already exists.", {{"name", *text}}));
            return Step::Continue;
        }
        group = *text;
        return named(session);
    }
    // For an option that works on an existing group, Enter ends the command with nothing changed.
    if (is_enter(in)) return Step::Done;
    if (!text) return Step::Continue;
    const Drawing* d = drawing_now(session);
    if (d == nullptr) return fail(EngineError::no_document());
    const auto i = find(*d, *text);
    if (!i) {
        session.echo(UserText("No group named \"{name}\".", {{"name", *text}}));
        return Step::Continue;
    }
    // The name is taken from the drawing rather than from the typed text, so later lookups and
    // messages use the group's own spelling.
    group = d->groups[*i].name;
    return named(session);
}

// Called once `group` is settled. Each option but Explode needs more answers and just gets its
// next stage; Explode has all it needs and runs to the end here.
EngineResult<Step> DashGroupM::named(Session& session) {
    switch (option) {
    case Option::Create:
        stage = Stage::Describing;
        break;
    case Option::Rename:
        stage = Stage::Renaming;
        break;
    case Option::Selectable:
        stage = Stage::Confirming;
        break;
    case Option::Order:
        stage = Stage::FirstPosition;
        break;
    case Option::Add:
    case Option::Remove:
        // Objects picked earlier are not taken: these always ask.
        phase = machines::SelectPhase{};
        stage = Stage::Selecting;
        break;
    case Option::Explode: {
        auto i = index(session);
        if (!i) return fail(i.error());
        // ungroup() takes a list of indexes, so the single one is wrapped in an array.
        const std::size_t chosen[] = {*i};
        auto names = ungroup(session, chosen);
        if (!names) return fail(names.error());
        for (const std::string& n : *names)
            session.echo(UserText("Group {name} ungrouped.", {{"name", n}}));
        return Step::Done;
    }
    }
    return Step::Continue;
}

// Input that is not text, Enter included, gives an empty description. A Create can finish here:
// with objects already selected and pickfirst on, the selecting stage is skipped.
EngineResult<Step> DashGroupM::describe(Session& session, const Input& in) {
    description = typed(in).value_or("");
    stage = Stage::Selecting;
    phase = machines::SelectPhase{};
    // Kept as a vector of its own, because selected() clears the session's selection before it
    // uses the handles.
    const std::vector<Handle> preselected = session.selection();
    if (!preselected.empty() && session.settings.pickfirst) {
        session.remember_selection(preselected);
        return selected(session, preselected);
    }
    return Step::Continue;
}

// Feeds the phase until it reports a result. Selected hands the objects to selected(), Empty ends
// the command without touching a group, and anything else keeps the phase collecting.
EngineResult<Step> DashGroupM::gather(Session& session, const Input& in) {
    const machines::SelectOutcome outcome = phase.feed(session, in);
    if (const auto* done = std::get_if<machines::SelectOutcome::Selected>(&outcome.v))
        return selected(session, done->handles);
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
    return Step::Continue;
}

// Carries out Create, Add or Remove. It returns a plain Step, so a failure is echoed and the
// command ends as Done instead of passing the error out.
Step DashGroupM::selected(Session& session, const std::vector<Handle>& handles) {
    // Comes before the work, so the selection is cleared whether or not the change succeeds.
    session.set_selection({});
    const auto said = [&](const EngineError& e) {
        session.echo_text(e);
        return Step::Done;
    };
    // Create has to branch off before index(): its group does not exist yet, and the lookup would
    // fail.
    if (option == Option::Create) {
        const std::optional<std::string_view> name =
            group ? std::optional<std::string_view>(*group) : std::nullopt;
        auto made = create(session, name, description, true, handles);
        if (!made) return said(made.error());
        // The name comes from create(), since `group` is empty for an unnamed group. The count is
        // of the handles passed in, whereas Add and Remove report the number their call returned.
        session.echo(UserText("Group {name} created with {n} object(s).",
                              {{"name", *made}, {"n", std::to_string(handles.size())}}));
        return Step::Done;
    }
    auto i = index(session);
    if (!i) return said(i.error());
    if (option == Option::Add) {
        auto added = add_members(session, *i, handles);
        if (!added) return said(added.error());
        session.echo(UserText("{n} object(s) added.", {{"n", std::to_string(*added)}}));
        return Step::Done;
    }
    // Only Remove is left by now.
    auto removed = remove_members(session, *i, handles);
    if (!removed) return said(removed.error());
    // Taking out the last member deletes the group, so the message does not give a count.
    if (removed->deleted)
        session.echo(UserText("The group has no objects left and was deleted."));
    else
        session.echo(UserText("{n} object(s) removed.", {{"n", std::to_string(removed->removed)}}));
    return Step::Done;
}

// Asks until a name is accepted or Enter leaves the old one in place.
EngineResult<Step> DashGroupM::new_name(Session& session, const Input& in) {
    if (const std::string* k = keyword_of(in); k && *k == "?") {
        if (auto listed_all = echo_list(session); !listed_all) return fail(listed_all.error());
        return Step::Continue;
    }
    if (is_enter(in)) return Step::Done;
    const std::optional<std::string> text = typed(in);
    if (!text) return Step::Continue;
    // `group` still holds the old name, which is what the lookup needs.
    auto i = index(session);
    if (!i) return fail(i.error());
    // A refused name is echoed and the stage kept, so the user can try another without starting
    // over.
    if (auto done = rename(session, *i, *text); !done) {
        session.echo_text(done.error());
        return Step::Continue;
    }
    // `group` is not updated by the rename, so it still supplies the old name for the message.
    session.echo(UserText("Group {name} renamed to {new_name}.",
                          {{"name", group.value_or("")}, {"new_name", *text}}));
    return Step::Done;
}

EngineResult<Step> DashGroupM::confirm(Session& session, const Input& in) {
    const std::string* k = keyword_of(in);
    if (k && *k == "No") return Step::Done;
    // Enter counts as the default "Y". Input that is neither Yes, No nor Enter puts the question
    // again.
    if (!is_enter(in) && !(k && *k == "Yes")) return Step::Continue;
    auto i = index(session);
    if (!i) return fail(i.error());
    // Asked for only after Yes and a successful lookup, so a No never requests write access. The
    // flag is flipped rather than set, which fits both wordings of the question.
    auto w = session.doc_mut();
    if (!w) return fail(w.error());
    (*w)->groups[*i].selectable = !(*w)->groups[*i].selectable;
    return Step::Done;
}

// Serves both position prompts: the first valid answer goes to `from`, the second to `to`. Enter
// at either ends the command with the order unchanged.
EngineResult<Step> DashGroupM::position(Session& session, const Input& in) {
    if (is_enter(in)) return Step::Done;
    const std::optional<std::string> text = typed(in);
    if (!text) return Step::Continue;
    const std::size_t n = members(session);
    const std::optional<double> v = whole(*text);
    // With 5 members, 0 to 4 pass and 5 is refused. With 0 members every number is refused.
    // Comparing as doubles before the casts below keeps out values that size_t could not hold.
    if (!v || *v >= static_cast<double>(n)) {
        session.echo(UserText("Requires a whole number between 0 and {most}.",
                              {{"most", std::to_string(n == 0 ? 0 : n - 1)}}));
        return Step::Continue;
    }
    if (stage == Stage::FirstPosition) {
        from = static_cast<std::size_t>(*v);
        stage = Stage::TargetPosition;
    } else {
        to = static_cast<std::size_t>(*v);
        stage = Stage::Count;
    }
    return Step::Continue;
}

EngineResult<Step> DashGroupM::count(Session& session, const Input& in) {
    // Enter moves one object, the default shown, and skips the range test.
    std::size_t moved = 1;
    if (!is_enter(in)) {
        const std::optional<std::string> text = typed(in);
        if (!text) return Step::Continue;
        const std::size_t n = members(session);
        // The run starts at `from` and cannot go past the last member: with 5 members and `from`
        // 3, at most 2 can move. If the group now has no member at `from`, the limit is 0 instead
        // of an unsigned wrap, and every typed number is refused.
        const std::size_t most = n > from ? n - from : 0;
        const std::optional<double> v = whole(*text);
        if (!v || *v < 1.0 || *v > static_cast<double>(most)) {
            session.echo(UserText("Requires a whole number between 1 and {most}.",
                                  {{"most", std::to_string(most)}}));
            return Step::Continue;
        }
        moved = static_cast<std::size_t>(*v);
    }
    auto i = index(session);
    if (!i) return fail(i.error());
    // How `to` fits with the count is not tested here but left to reorder(). Its refusal is echoed
    // and ends the command, with no new question.
    if (auto done = reorder(session, *i, from, to, moved); !done) {
        session.echo_text(done.error());
    } else {
        session.echo(UserText("Group reordered."));
    }
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DashGroupM>());
}

} // namespace zendral_engine::cmd::groups::dash
