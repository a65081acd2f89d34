// The typed block editor commands: BEDIT, BSAVEAS and BCLOSE.
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/blocks/bedit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/blockedit/blockedit.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::cmd::blocks::bedit {

using zendral_base::fail;
using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::trim;

namespace {

// The text of a typed answer or keyword, trimmed; none for other input.
std::optional<std::string> bedit_typed(const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return std::string(trim(k->text));
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return std::string(trim(t->text));
    return std::nullopt;
}

bool bedit_is_enter(const Input& in) {
    return std::holds_alternative<Input::Enter>(in.v);
}

// Changes only ASCII a to z, so "yes" gives 'Y' whatever the locale. Empty text gives '\0', which
// matches neither 'Y' nor 'N', so callers need no empty check of their own.
char bedit_first_upper(const std::string& text) {
    if (text.empty()) return '\0';
    const char c = text.front();
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The blocks BEDIT can open, in the order of the block table (the names are
// data; only their absence is told in words).
void echo_editable_blocks(Session& session) {
    auto state = session.state();
    // A session without a drawing gets the same message as a drawing with nothing to edit; "?"
    // does not fail.
    if (!state) return session.echo(UserText("No blocks to edit."));
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    std::string names;
    for (const auto& [key, block] : drawing.blocks) {
        // The editor's own refusal check filters the list, so a block that it refuses is not
        // offered here.
        if (blockedit::refusal(drawing, block->name)) continue;
        if (!names.empty()) names += ", ";
        names += block->name;
    }
    if (names.empty()) return session.echo(UserText("No blocks to edit."));
    session.echo(std::move(names));
}

// Null both without a drawing and while the editor is closed. The pointer leads into the document
// state and not to a copy, so read from it before making a call that changes the session.
const BlockEdit* current_edit(const Session& session) {
    auto state = session.state();
    if (!state || !(*state)->block_edit) return nullptr;
    return &*(*state)->block_edit;
}

} // namespace

// --- BEDIT ---

EngineResult<Step> BeditM::begin(Session& session) {
    const std::optional<std::string> block = selected_reference(session);
    // With no reference selected, or several, the command goes on to its prompt. Once a single one
    // is found the prompt is skipped, and a failure to open it is returned as the command's error.
    if (!block) return Step::Continue;
    auto opened = open(session, *block, false);
    if (!opened) return fail(opened.error());
    return Step::Done;
}

Prompt BeditM::prompt(const Session&) {
    return Prompt::make("Enter block name or select a block reference [?]",
                        {.point = true, .text = true, .select = true, .enter = true});
}

EngineResult<Step> BeditM::input(Session& session, Input in) {
    if (bedit_is_enter(in)) return Step::Done;
    if (const auto* picked = std::get_if<Input::Selection>(&in.v)) {
        auto state = session.state();
        if (!state) return fail(state.error());
        // The first handle that leads to a block decides and the rest are ignored: for a line, a
        // reference to "A" and a reference to "B", "A" is opened.
        for (zendral_model::Handle h : picked->handles) {
            std::optional<std::string> block = block_of(*(*state)->drawing, h);
            if (!block) continue;
            auto opened = open(session, *block, false);
            if (!opened) return fail(opened.error());
            return Step::Done;
        }
        // Reached for an empty selection too, since the loop then finds nothing.
        return fail(EngineError::message(UserText("Select a block reference.")));
    }
    const std::optional<std::string> text = bedit_typed(in);
    // Input without text, such as a picked point, leaves the command waiting at the same prompt.
    if (!text) return Step::Continue;
    if (*text == "?") {
        echo_editable_blocks(session);
        return Step::Continue;
    }
    // `create` is false, so a mistyped name cannot start a new block from this prompt.
    auto opened = open(session, *text, false);
    if (!opened) return fail(opened.error());
    return Step::Done;
}

// --- BSAVEAS ---

Prompt BsaveasM::prompt(const Session&) {
    // `pending` tells which of the two questions is being asked: unset for the name, set for the
    // confirmation. The prompt and `input` must both go by it.
    if (!pending) return Prompt::make("Enter block name", {.text = true, .enter = true});
    return Prompt::filled(kRedefineBlock, {{"name", *pending}}, {.enter = true})
        .kw({"Yes", "No"})
        .with_default("N");
}

EngineResult<Step> BsaveasM::input(Session& session, Input in) {
    // Only an answer starting with Y saves. Enter carries no text, so it ends the command without
    // saving, in line with the default "N"; so does any other answer.
    if (pending) {
        const std::optional<std::string> answer = bedit_typed(in);
        if (answer && bedit_first_upper(*answer) == 'Y') return save(session, *pending, true);
        return Step::Done;
    }
    if (bedit_is_enter(in)) return Step::Done;
    const auto* typed = std::get_if<Input::Text>(&in.v);
    if (typed == nullptr) return Step::Continue;
    const std::string name(trim(typed->text));
    const BlockEdit* edit = current_edit(session);
    auto state = session.state();
    if (!state) return fail(state.error());
    // The edited block's own name needs no confirmation. The comparison ignores case, so typing
    // "door" while editing "DOOR" saves straight away, as does a name that no block has.
    const bool same = edit != nullptr && ascii_iequal(name, edit->block_name);
    if (same || (*state)->drawing->block(name) == nullptr) return save(session, name, false);
    // Checked with `replace` set before the question is asked, so a target that may not be
    // redefined is refused now and not after the user has said Yes.
    if (EngineResult<void> checked = check_save_as(session, name, true); !checked)
        return fail(checked.error());
    pending = name;
    return Step::Continue;
}

// Both ways through `input` end here, so typed and JSON saves follow the same rules.
EngineResult<Step> BsaveasM::save(Session& session, const std::string& name, bool replace) {
    auto saved = run_bsaveas(session, nlohmann::json{{"name", name}, {"replace", replace}});
    if (!saved) return fail(saved.error());
    return Step::Done;
}

// --- BCLOSE ---

EngineResult<Step> BcloseM::begin(Session& session) {
    auto state = session.state();
    const BlockEdit* edit = current_edit(session);
    // A current drawing that differs from the editor's baseline counts as unsaved work and leads
    // to the question. Otherwise `close` runs at once with nothing to save; it also gets the case
    // where no editor is open, and its result is passed on.
    if (state && edit != nullptr && (*state)->drawing != edit->baseline) return Step::Continue;
    auto closed = close(session, false);
    if (!closed) return fail(closed.error());
    return Step::Done;
}

Prompt BcloseM::prompt(const Session& session) {
    const BlockEdit* edit = current_edit(session);
    const std::string name = edit != nullptr ? edit->block_name : std::string();
    return Prompt::filled("Save changes to block \"{name}\"?", {{"name", name}}, {.enter = true})
        .kw({"Yes", "No"})
        .with_default("Y");
}

EngineResult<Step> BcloseM::input(Session& session, Input in) {
    std::optional<std::string> answer = bedit_typed(in);
    // Enter takes the default "Y". This has to come before the test for a missing answer, which
    // would otherwise ask again.
    if (bedit_is_enter(in)) answer = "Y";
    if (!answer) return Step::Continue;
    const char first = bedit_first_upper(*answer);
    // An unclear answer is refused and not taken as No, because No discards the changes. Empty
    // text ends up here as well.
    if (first != 'Y' && first != 'N') return fail(EngineError::message(UserText("Enter Yes or No.")));
    auto closed = close(session, first == 'Y');
    if (!closed) return fail(closed.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_bedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BeditM>());
}

// Each start makes a new machine, so `pending` is unset and the name is asked for first.
EngineResult<std::unique_ptr<Interactive>> start_bsaveas(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BsaveasM>());
}

EngineResult<std::unique_ptr<Interactive>> start_bclose(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BcloseM>());
}

} // namespace zendral_engine::cmd::blocks::bedit
