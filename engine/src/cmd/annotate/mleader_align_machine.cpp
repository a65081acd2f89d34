// The typed MLEADERALIGN: select the objects, choose an option by keyword at
// any later prompt, pick the reference multileader and give the direction
// (or, for distribute, the first and the last position). All geometry and
// every failure of the alignment itself come from `align`.
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "cmd/annotate/mleader_align.hpp"
#include "cmd/annotate/mleader_edit.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::mleader_edit {

using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;

namespace {

constexpr Accept kAlignPointOrEnter{.point = true, .enter = true};

// Makes a fresh phase limited to one object. It is used at the start and again after an empty or
// unsuitable pick, because the phase is replaced rather than reused.
machines::SelectPhase align_reference_pick() {
    machines::SelectPhase phase;
    phase.single = true;
    return phase;
}

// An option not yet chosen gives false here and in the parallel test, which sends the command down
// the path of current.
bool align_distributes(const std::optional<AlignOption>& option) {
    return option && std::holds_alternative<AlignOption::Distribute>(option->v);
}

bool align_parallel(const std::optional<AlignOption>& option) {
    return option && std::holds_alternative<AlignOption::Parallel>(option->v);
}

} // namespace

// The state is not stored as one value but read off the fields, in the same order as `input` tests
// them: objects, spacing, distribute, reference, direction. A change to the order in one must be
// made in the other, or the prompt would ask for something different from what is then read.
Prompt AlignM::prompt(const Session&) {
    if (!selected) return select.prompt();
    if (asking_spacing) {
        return Prompt::make("Specify spacing", Accept{.number = true, .enter = true});
    }
    if (align_distributes(option)) {
        if (!first) return Prompt::make("Specify first point", kAlignPointOrEnter).kw({"Options"});
        Prompt p = Prompt::make("Specify second point", kAlignPointOrEnter);
        p.base = first;
        return p;
    }
    if (!to) {
        return Prompt::make("Select multileader to align to",
                            Accept{.point = true, .select = true, .enter = true})
            .kw({"Options"});
    }
    if (align_parallel(option)) return Prompt::make("Specify direction", kAlignPointOrEnter);
    if (!first) return Prompt::make("Specify direction (first point)", kAlignPointOrEnter);
    Prompt p = Prompt::make("Specify direction (second point)", kAlignPointOrEnter);
    p.base = first;
    return p;
}

// Has to run before the first input, because it is what limits `pick` to a single object. If the
// selection phase is already done, the objects prompt is skipped.
EngineResult<Step> AlignM::begin(Session& session) {
    select = machines::SelectPhase::begin(session);
    pick = align_reference_pick();
    if (select.done) {
        handles = select.picked;
        selected = true;
    }
    return Step::Continue;
}

EngineResult<Step> AlignM::input(Session& session, Input in) {
    // Tested ahead of every phase, so a cancel ends the command even while a spacing is being
    // asked for.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;

    if (!selected) {
        const machines::SelectOutcome outcome = select.feed(session, in);
        if (const auto* chosen = std::get_if<machines::SelectOutcome::Selected>(&outcome.v)) {
            handles = chosen->handles;
            selected = true;
            return Step::Continue;
        }
        // Finishing the selection with nothing in it ends the command without an alignment or an
        // error.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        return Step::Continue;
    }

    // A typed word may arrive as a keyword or as plain text; both are treated alike from here on.
    const std::string* word = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = &t->text;

    // Comes before the option keywords, so a word typed at this prompt is read only as a distance.
    // Enter and points leave the prompt standing, and a bad number asks again.
    if (asking_spacing) {
        if (!word) return Step::Continue;
        const std::optional<double> distance = units::parse_distance(*word);
        if (!distance || !std::isfinite(*distance) || *distance < 0.0) {
            session.echo(UserText("Requires a non-negative number."));
            return Step::Continue;
        }
        // The option changes only once a valid distance is there; until then the earlier choice
        // stays in `option`.
        option = AlignOption{AlignOption::Spacing{*distance}};
        asking_spacing = false;
        return Step::Continue;
    }

    // Choosing an option leaves the objects, the reference and a first point as they are, so the
    // next prompt is simply the one the new option still needs. A word that matches none of these
    // falls through to the steps below.
    if (word) {
        if (kw_is(*word, "Options")) {
            session.echo(UserText("Enter an option [Distribute/make segments Parallel/Specify "
                                  "spacing/Use current spacing]: type D, P, S or U."));
            return Step::Continue;
        }
        if (kw_is(*word, "Distribute")) {
            option = AlignOption{AlignOption::Distribute{}};
            return Step::Continue;
        }
        if (kw_is(*word, "make segments Parallel") || kw_is(*word, "Parallel")) {
            option = AlignOption{AlignOption::Parallel{}};
            return Step::Continue;
        }
        if (kw_is(*word, "Specify spacing")) {
            asking_spacing = true;
            return Step::Continue;
        }
        if (kw_is(*word, "Use current spacing")) {
            option = AlignOption{AlignOption::Current{}};
            return Step::Continue;
        }
    }

    const auto* point = std::get_if<Input::Point>(&in.v);
    // A point of the alignment line: the first is kept, the second finishes.
    const auto line_point = [&](Vec2 p) -> EngineResult<Step> {
        if (!first) {
            first = p;
            return Step::Continue;
        }
        const AlignLine line{*first, p};
        // Cleared before the alignment is tried. If that fails, for example because both points
        // coincide, the machine goes back to asking for the first point, with objects, reference
        // and option kept.
        first.reset();
        return finish(session, line);
    };

    // Comes before the reference step because distribute needs no reference; its two points are
    // positions, not a direction.
    if (align_distributes(option)) {
        if (point) return line_point(point->p);
        return Step::Continue;
    }

    if (!to) {
        const machines::SelectOutcome outcome = pick.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) {
            // Enter does not end the command; the reference is asked again.
            pick = align_reference_pick();
            return Step::Continue;
        }
        const auto* chosen = std::get_if<machines::SelectOutcome::Selected>(&outcome.v);
        if (!chosen) return Step::Continue;
        // Empties the session's selection whether or not the pick turns out to be a multileader.
        session.set_selection({});
        for (Handle h : chosen->handles) {
            if (get_mleader(session, h)) {
                to = h;
                return Step::Continue;
            }
        }
        // Nothing picked was a multileader: `to` stays unset and a fresh phase asks again.
        session.echo(UserText("Select a multileader."));
        pick = align_reference_pick();
        return Step::Continue;
    }

    if (!point) return Step::Continue;
    // Under parallel the reference alone gives the direction; the point only
    // says "go".
    if (align_parallel(option)) return finish(session, std::nullopt);
    return line_point(point->p);
}

EngineResult<Step> AlignM::finish(Session& session, std::optional<AlignLine> line) {
    const AlignOption chosen = option.value_or(AlignOption{AlignOption::Current{}});
    // `line` means nothing under parallel, so one passed by a caller is dropped here.
    if (align_parallel(option)) line.reset();
    auto aligned = align(session, handles, to, chosen, line);
    // Returns before the selection is cleared and with the fields untouched, so the user can go on
    // from the same state.
    if (!aligned) return fail(aligned.error());
    session.set_selection({});
    session.echo(UserText("{n} multileader(s) aligned.", {{"n", std::to_string(*aligned)}}));
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_align(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AlignM>());
}

} // namespace zendral_engine::cmd::mleader_edit
