// The typed BLOCK and -BLOCK, and the typed-number check of block insertion.
#include <string>
#include <utility>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks {

using zendral_base::fail;
using zendral_model::Handle;

namespace {

// The text of a typed answer: free text, or a keyword the session matched.
const std::string* block_answer_text(const Input& input) {
    if (const auto* t = std::get_if<Input::Text>(&input.v)) return &t->text;
    if (const auto* k = std::get_if<Input::Keyword>(&input.v)) return &k->text;
    // A point or a bare Enter carries no text, so the callers test for null first. The pointer
    // reaches into the Input and is good only as long as that Input lives.
    return nullptr;
}

// "Defined blocks: A, b" (anonymous definitions left out), or "(none)".
UserText defined_blocks(const zendral_model::Drawing& drawing) {
    std::string list;
    for (const auto& [key, def] : drawing.blocks) {
        if (def->anonymous) continue;
        // The comma goes in by what the list already holds, not by position, so a skipped
        // anonymous definition leaves no stray separator.
        if (!list.empty()) list += ", ";
        list += def->name;
    }
    if (list.empty()) return UserText("Defined blocks: (none)");
    return UserText("Defined blocks: {names}", {{"names", list}});
}

} // namespace

// There is no step counter: the stage is read from which of block_name, pending and base are set.
// input() tests the same fields in the same order, so the two must change together.
Prompt BlockM::prompt(const Session&) {
    if (!block_name && !pending) {
        return Prompt::make("Enter block name", Accept{.text = true}).kw({"?"});
    }
    // A name waits in pending only when a block of that name exists, so this question comes up for
    // a redefinition and not for a new name.
    if (!block_name) {
        return Prompt::filled(kRedefineBlock, {{"name", *pending}},
                              Accept{.text = true, .enter = true})
            .kw({"Yes", "No"})
            .with_default("N");
    }
    if (!base) {
        return Prompt::make("Specify insertion base point", Accept{.point = true})
            .kw({"Annotative"});
    }
    return select.prompt();
}

EngineResult<Step> BlockM::input(Session& session, Input in) {
    if (!block_name && !pending) return name_step(session, in);
    if (!block_name) return answer_step(in);
    if (!base) return base_step(session, in);

    // From here on block_name and base are both set, and the selection phase gets the input until
    // it reports a selection or an empty one.
    const machines::SelectOutcome outcome = select.feed(session, in);
    if (const auto* done = std::get_if<machines::SelectOutcome::Selected>(&outcome.v)) {
        return finish(session, done->handles);
    }
    // Enter with nothing selected: the definition is refused for want of
    // objects, which says what went wrong.
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) {
        return finish(session, {});
    }
    return Step::Continue;
}

// Sorts the answer into four cases. A listing or an invalid name sets nothing, so the name is
// asked again; a known name goes to pending and a new one to block_name.
EngineResult<Step> BlockM::name_step(Session& session, const Input& in) {
    const std::string* typed = block_answer_text(in);
    if (typed == nullptr) return Step::Continue;
    const std::string text(zendral_base::utf8::trim(*typed));
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;

    // The question mark is tested before the name check, so it lists the blocks whatever that
    // check would say of it.
    if (text == "?") {
        session.echo(defined_blocks(drawing));
    } else if (!valid_block_name(text)) {
        session.echo(UserText("Invalid block name."));
    } else if (drawing.block(text) != nullptr) {
        pending = text;
    } else {
        block_name = text;
    }
    return Step::Continue;
}

EngineResult<Step> BlockM::answer_step(const Input& in) {
    // Emptying pending before the answer is read means that every reply but a yes leaves both
    // names unset, which brings back the name prompt.
    std::optional<std::string> answer = std::exchange(pending, std::nullopt);
    const std::string* typed = block_answer_text(in);
    if (typed == nullptr) return Step::Continue;
    const std::string lowered = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*typed));
    // The first letter decides: "Y", "yes" and the keyword Yes all accept. Enter has no text and
    // has already returned above, which makes it count as No, the default shown.
    if (lowered.starts_with('y')) block_name = std::move(answer);
    return Step::Continue;
}

EngineResult<Step> BlockM::base_step(Session& session, const Input& in) {
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (point == nullptr) return Step::Continue;
    base = point->p;
    // With pickfirst on, objects selected before the command serve as the answer to the selection
    // prompt, and the definition is made at once.
    const std::vector<Handle> picked = session.selection();
    if (!picked.empty() && session.settings.pickfirst) {
        session.remember_selection(picked);
        return finish(session, picked);
    }
    // Starts a fresh selection phase, so that nothing from an earlier one is carried into this
    // definition.
    select = machines::SelectPhase{};
    return Step::Continue;
}

EngineResult<Step> BlockM::finish(Session& session, const std::vector<Handle>& handles) {
    // Guards the two dereferences below; without a name or a base point there is nothing to
    // define.
    if (!block_name || !base) return Step::Cancelled;
    auto made = make_block(session, *block_name, handles, base->x, base->y,
                           delete_objects ? "delete" : "convert", "");
    // A refused definition is told as a message and ends the command with Done, not with an error,
    // so the user must start again to retry.
    if (!made) {
        session.echo(made.error());
        return Step::Done;
    }
    session.echo(UserText("Block \"{name}\" defined with {n} object(s).",
                          {{"name", *block_name}, {"n", std::to_string(handles.size())}}));
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_block(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BlockM>(false));
}

EngineResult<std::unique_ptr<Interactive>> start_dash_block(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BlockM>(true));
}

EngineResult<double> nonzero(std::string_view text) {
    const std::optional<double> value = units::parse_distance(text);
    // Text that is no distance and an exact zero get the same message. The test is for zero alone,
    // so a parsed -2 or 0.001 passes.
    if (!value || *value == 0.0) return fail(EngineError::message(UserText("Requires a non-zero number.")));
    return *value;
}

} // namespace zendral_engine::cmd::blocks
