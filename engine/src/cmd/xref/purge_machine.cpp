// -PURGE typed: the kind, the names, and either one run or a question for
// each candidate, kind after kind.
//
//   Command: -PURGE
//   Enter type of unused objects to purge [Blocks/.../All]: LA
//   Enter name(s) to purge <*>:
//   Verify each name to be purged? [Yes/No] <Y>:
//   Purge layer "Walls"? [Yes/No] <N>: Y
//   Deleting layer "Walls".
#include "../all_or_nothing.hpp"
#include "cmd/xref/purge.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::purge {

using zendral_base::fail;

namespace {

// The question for one name, whole for each kind so that it reads as one
// sentence in every language.
const char* confirm_prompt_text(Kind kind) {
    switch (kind) {
    case Kind::Blocks:
        return "Purge block \"{name}\"?";
    case Kind::DimStyles:
        return "Purge dimension style \"{name}\"?";
    case Kind::Groups:
        return "Purge group \"{name}\"?";
    case Kind::Layers:
        return "Purge layer \"{name}\"?";
    case Kind::Linetypes:
        return "Purge linetype \"{name}\"?";
    case Kind::MLeaderStyles:
        return "Purge multileader style \"{name}\"?";
    case Kind::MLineStyles:
        return "Purge multiline style \"{name}\"?";
    case Kind::TableStyles:
        return "Purge table style \"{name}\"?";
    case Kind::TextStyles:
        return "Purge text style \"{name}\"?";
    case Kind::ZeroLength:
        return "Purge zero-length object \"{name}\"?";
    case Kind::EmptyText:
        return "Purge empty text object \"{name}\"?";
    // All does not get its own wording because input replaces it with the kinds in kAllKinds
    // before any question is asked.
    case Kind::Unsupported:
    case Kind::All:
        break;
    }
    return "Purge object \"{name}\"?";
}

std::vector<std::string> all_keywords() {
    std::vector<std::string> out;
    for (const KeywordRow& row : keyword_rows()) out.emplace_back(row.keyword);
    return out;
}

// Gives null for any answer that is not a keyword. The pointer goes into `in`, so it holds only
// while that input is alive and unchanged.
const std::string* keyword(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k ? &k->text : nullptr;
}

} // namespace

EngineResult<std::unique_ptr<Interactive>> start(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PurgeM>());
}

Prompt PurgeM::prompt(const Session&) {
    if (std::holds_alternative<Type>(stage))
        return Prompt::make("Enter type of unused objects to purge", {.enter = true})
            .kw(all_keywords());
    if (std::holds_alternative<Names>(stage))
        return Prompt::make("Enter name(s) to purge", {.number = true, .text = true, .enter = true})
            .with_default("*");
    if (std::holds_alternative<Verify>(stage))
        return Prompt::make("Verify each name to be purged?", {.enter = true})
            .kw({"Yes", "No"})
            .with_default("Y");
    // The last stage left is Confirm. Its queue has a front because next_confirm opens this stage
    // only with names found, and input asks again only while names remain.
    const Confirm& c = std::get<Confirm>(stage);
    return Prompt::filled(confirm_prompt_text(c.kind), {{"name", c.queue.front()}}, {.enter = true})
        .kw({"Yes", "No"})
        .with_default("N");
}

// The stages run Type, Names, Verify, Confirm. A rejected answer returns a failure without
// changing the stage, so the same question still stands.
EngineResult<Step> PurgeM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const std::string* word = keyword(in);

    // A failure of a run leaves the drawing as it was and asks for the kind again.
    auto run_kind = [&](Kind kind, const std::string& names) -> EngineResult<Step> {
        auto done =
            all_or_nothing(session, [&] { return purge_kind(session, kind, names, report); });
        if (!done) {
            // The report is dropped with the failed run, since its lines would tell of deletions
            // that did not last. `names` may refer into the Verify held by `stage`, so it must not
            // be read once `stage` is assigned.
            session.echo_text(done.error());
            report = {};
            stage = Type{};
            return Step::Continue;
        }
        return finish(session);
    };

    if (std::holds_alternative<Type>(stage)) {
        if (enter) return Step::Done;
        const std::optional<Kind> kind = word ? kind_of(*word) : std::nullopt;
        if (!kind) return fail(EngineError::message(UserText("Invalid option keyword.")));
        // These two kinds skip the name and verify questions and run at once over every name.
        if (*kind == Kind::ZeroLength || *kind == Kind::EmptyText) return run_kind(*kind, "*");
        if (norm(*word) == "orphaneddata") return run_kind(Kind::Unsupported, "*");
        stage = Names{*kind};
        return Step::Continue;
    }

    if (const auto* names = std::get_if<Names>(&stage)) {
        // An answer without text, such as Enter, keeps the "*" that the prompt shows as its
        // default.
        std::string text = "*";
        if (std::optional<std::string> typed = answer_text(in)) text = std::move(*typed);
        // The new Verify is built in full, reading names->kind, before the assignment destroys the
        // Names that `names` points to.
        stage = Verify{names->kind, std::move(text)};
        return Step::Continue;
    }

    if (auto* verify = std::get_if<Verify>(&stage)) {
        // No means no question for each name: everything that matches goes in one run. Yes and
        // Enter both lead to the single questions.
        if (word && *word == "No") return run_kind(verify->kind, verify->names);
        if (!enter && !word) return fail(EngineError::message(UserText("Enter Yes or No.")));
        // A single kind becomes a list of one, so next_confirm handles it and All in the same way.
        std::vector<Kind> kinds;
        if (verify->kind == Kind::All)
            kinds.assign(kAllKinds.begin(), kAllKinds.end());
        else
            kinds.push_back(verify->kind);
        const std::string names = verify->names;
        return next_confirm(session, std::move(kinds), names);
    }

    Confirm& c = std::get<Confirm>(stage);
    const bool yes = word && *word == "Yes";
    // Enter counts as No here, in line with the default N, so only an explicit Yes deletes.
    if (!yes && !enter && !(word && *word == "No"))
        return fail(EngineError::message(UserText("Enter Yes or No.")));
    if (yes) {
        const std::string name = c.queue.front();
        // Each Yes is a run of its own, so a failure here does not take back names purged by
        // earlier answers.
        auto gone = all_or_nothing(session, [&] { return purge_one(session, c.kind, name); });
        if (!gone) {
            session.echo_text(gone.error());
            report = {};
            stage = Type{};
            return Step::Continue;
        }
        // A false result means that nothing was purged, so no line is shown. Otherwise the line is
        // echoed at once and taken off the report, or next_confirm or finish would echo it a
        // second time.
        if (*gone) {
            report.add(c.kind, name);
            session.echo(report.lines.back());
            report.lines.pop_back();
        }
    }
    c.queue.pop_front();
    if (!c.queue.empty()) return Step::Continue;
    report.summary(c.kind);
    // Both are moved out first because `c` lives inside `stage`, which next_confirm may replace.
    std::vector<Kind> rest = std::move(c.rest);
    std::string names = std::move(c.names);
    return next_confirm(session, std::move(rest), std::move(names));
}

EngineResult<Step> PurgeM::next_confirm(Session& session, std::vector<Kind> kinds,
                                        std::string names) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The drawing is read again when each kind's turn comes, so the search sees what earlier
        // answers have already removed.
        auto state = session.state();
        if (!state) return fail(state.error());
        std::vector<std::string> found = matching(*(*state)->drawing, kinds[i], names);
        if (found.empty()) {
            report.summary(kinds[i]);
            continue;
        }
        // The rest starts after the current kind: with three kinds and the first match at i = 1,
        // it holds only the third. Moving `names` inside the loop is fine because this branch
        // returns.
        Confirm next{kinds[i],
                     {found.begin(), found.end()},
                     {kinds.begin() + std::ptrdiff_t(i) + 1, kinds.end()},
                     std::move(names)};
        stage = std::move(next);
        for (const UserText& line : report.lines) session.echo(line);
        report.lines.clear();
        return Step::Continue;
    }
    return finish(session);
}

Step PurgeM::finish(Session& session) {
    for (const UserText& line : report.lines) session.echo(line);
    report.lines.clear();
    // The selection is emptied so that it cannot keep an object that was just purged.
    session.set_selection({});
    return Step::Done;
}

} // namespace zendral_engine::cmd::purge
