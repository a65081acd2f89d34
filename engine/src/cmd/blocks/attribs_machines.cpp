// The typed ATTDISP and ATTSYNC.
#include <utility>
#include <variant>

#include "../all_or_nothing.hpp"
#include "../machine_detail.hpp"
#include "cmd/blocks/blocks.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::attribs {

using zendral_base::fail;

namespace {

EngineError attribs_invalid_keyword() {
    return EngineError::message(UserText("Invalid option keyword."));
}

// The text of a keyword or typed text; none for other inputs.
const std::string* attribs_text_of(const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return &t->text;
    return nullptr;
}

bool attribs_is_enter(const Input& in) {
    return std::holds_alternative<Input::Enter>(in.v);
}

UserText attribs_no_defs(std::string_view block) {
    return UserText("Block \"{name}\" has no attribute definitions.",
                    {{"name", std::string(block)}});
}

using zendral_engine::cmd::detail::comma_joined;

} // namespace

// --- ATTDISP ---

Prompt AttdispM::prompt(const Session& session) {
    // Stays empty when there is no state or no ATTMODE in the header. An empty optional equals
    // neither 2 nor 0, so Normal is then offered as the default, as it is for 1.
    std::optional<std::int64_t> mode;
    if (auto state = session.state()) {
        if (const zendral_model::HVal* v = (*state)->drawing->header.get("ATTMODE"))
            mode = v->as_i64();
    }
    const char* current = mode == 2 ? "ON" : mode == 0 ? "OFF" : "Normal";
    return Prompt::make("Enter attribute visibility setting", {.enter = true})
        .kw({"Normal", "ON", "OFF"})
        .with_default(current);
}

// Enter keeps the present setting and ends without a write. Keywords and typed text are treated
// alike, both going through `attmode`; other kinds of input leave the question standing.
EngineResult<Step> AttdispM::input(Session& session, Input in) {
    if (attribs_is_enter(in)) return Step::Done;
    const std::string* text = attribs_text_of(in);
    if (text == nullptr) return Step::Continue;
    const std::optional<int> mode = attmode(*text);
    if (!mode) return fail(attribs_invalid_keyword());
    auto set = set_attmode(session, *mode);
    if (!set) return fail(set.error());
    return Step::Done;
}

// --- ATTSYNC ---

Prompt AttsyncM::prompt(const Session&) {
    // The numbers are shared with `input`: 0 asks for an option, 1 for a pattern to list, 2 for a
    // block name, 3 for a selection and 4 for confirmation of `block`. A new state needs a case in
    // both, since an unknown number shows the option question here.
    switch (state) {
    case 1:
        return Prompt::make("Enter block(s) to list", {.text = true, .enter = true})
            .with_default("*");
    case 2:
        return Prompt::make("Enter name of block to sync", {.text = true, .enter = true}).kw({"?"});
    case 3:
        return Prompt::make("Select a block", {.point = true, .select = true, .enter = true});
    case 4:
        return Prompt::filled("ATTSYNC block {name}?", {{"name", block}}, {.enter = true})
            .kw({"Yes", "No"})
            .with_default("Yes");
    default:
        return Prompt::make("Enter an option", {.enter = true})
            .kw({"?", "Name", "Select"})
            .with_default("Select");
    }
}

// One route goes from 0 to 2 and on to `finish`, the other from 0 over 3 and 4 to `finish`. State
// 1 is a side trip that returns to the state held in `back`.
EngineResult<Step> AttsyncM::input(Session& session, Input in) {
    const auto* keyword = std::get_if<Input::Keyword>(&in.v);
    switch (state) {
    case 0:
        // Options are recognised as keywords only; typed text that did not arrive as a keyword
        // ends in the error below.
        if (keyword != nullptr && keyword->text == "Name") {
            state = 2;
        } else if (keyword != nullptr && keyword->text == "?") {
            state = 1;
            // The listing returns to the question it was called from: 0 here, 2 when `?` is given
            // at the name question.
            back = 0;
        } else if (keyword != nullptr || attribs_is_enter(in)) {
            // Enter and keywords other than Name and `?` lead here, matching the default Select.
            // The fresh phase keeps anything from an earlier selection out of this one.
            phase = machines::SelectPhase{};
            state = 3;
        } else {
            return fail(attribs_invalid_keyword());
        }
        return Step::Continue;

    case 1: {
        const std::string* text = attribs_text_of(in);
        if (text == nullptr && !attribs_is_enter(in)) return Step::Continue;
        // Enter and blank text both come out as an empty pattern, which becomes `*` as the prompt
        // offers.
        std::string patterns(text ? zendral_base::utf8::trim(*text) : std::string_view());
        if (patterns.empty()) patterns = "*";
        const std::vector<std::string> names = blocks_with_attdefs(session, patterns);
        if (names.empty())
            session.echo(UserText("No blocks with attributes match."));
        else
            session.echo(
                UserText("Blocks with attributes: {names}", {{"names", comma_joined(names)}}));
        state = back;
        return Step::Continue;
    }

    case 2: {
        // Tested before the text is read, because `attribs_text_of` returns keywords as well and
        // `?` would be looked up as a block name.
        if (keyword != nullptr && keyword->text == "?") {
            state = 1;
            back = 2;
            return Step::Continue;
        }
        if (attribs_is_enter(in)) return Step::Done;
        const std::string* text = attribs_text_of(in);
        if (text == nullptr) return Step::Continue;
        const std::string_view name = zendral_base::utf8::trim(*text);
        // Blank text repeats the question, whereas Enter has already ended the command above.
        if (name.empty()) return Step::Continue;
        // `name` is a view into `in`, which lives until this call returns.
        return finish(session, name);
    }

    case 3: {
        // The phase may need several inputs to complete a selection; until then the machine stays
        // in state 3. An empty selection ends the command.
        const machines::SelectOutcome outcome = phase.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        return selected(session, std::get<machines::SelectOutcome::Selected>(outcome.v).handles);
    }

    case 4:
        if (keyword != nullptr && keyword->text == "No") return Step::Done;
        if ((keyword != nullptr && keyword->text == "Yes") || attribs_is_enter(in))
            return finish(session, block);
        return fail(attribs_invalid_keyword());
    }
    return Step::Continue;
}

// The session's selection and the phase are cleared before anything is checked, so an error leaves
// state 3 ready for another pick. The first block reference among the picked entities decides, and
// other entities are passed over.
EngineResult<Step> AttsyncM::selected(Session& session,
                                      const std::vector<zendral_model::Handle>& picked) {
    session.set_selection({});
    phase = machines::SelectPhase{};
    std::optional<std::string> name;
    if (auto state_now = session.state()) {
        for (zendral_model::Handle h : picked) {
            const zendral_model::EntityPtr* e = (*state_now)->drawing->entity(h);
            const auto* ref = e != nullptr ? (*e)->kind.get<zendral_model::Insert>() : nullptr;
            if (ref != nullptr) {
                name = ref->block;
                break;
            }
        }
    }
    if (!name) return fail(EngineError::message(UserText("That object is not a block reference.")));
    if (!has_attdefs(session, *name)) return fail(EngineError::message(attribs_no_defs(*name)));
    // Kept in the machine because the confirmation arrives as a later input, and both the question
    // and `finish` read the name from here.
    block = std::move(*name);
    state = 4;
    return Step::Continue;
}

// A typed name arrives here without having been looked up, so the block is checked even though
// `selected` has already done so for a pick. A block without definitions is refused because `sync`
// would give its references an empty attribute list.
EngineResult<Step> AttsyncM::finish(Session& session, std::string_view name) {
    auto state_now = session.state();
    if (!state_now) return fail(state_now.error());
    const std::shared_ptr<const zendral_model::Block>* found = (*state_now)->drawing->block(name);
    if (found == nullptr) return fail(block_not_found(name));
    if (!has_attdefs(session, name))
        return fail(EngineError::message(attribs_no_defs((*found)->name)));
    auto done = all_or_nothing(session, [&] { return sync(session, name); });
    if (!done) return fail(done.error());
    // Reached only when `sync` succeeded, so the message gives the count of a completed run.
    session.echo(synchronized_text(*done));

    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_attdisp(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AttdispM>());
}

EngineResult<std::unique_ptr<Interactive>> start_attsync(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AttsyncM>());
}

} // namespace zendral_engine::cmd::blocks::attribs
