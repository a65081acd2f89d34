// The typed BATTMAN: a block, then the manager's operations as keywords,
// each change followed by synchronising the references.
#include <cmath>
#include <cstdio>
#include <variant>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/blocks/blocks.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/cmd/blocks/battman.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::blocks::battman {

using zendral_base::fail;
using zendral_model::Block;
using zendral_model::Drawing;

namespace {

EngineError battman_invalid() {
    return EngineError::message(UserText("Invalid option keyword."));
}

// Returns a pointer into the input itself, so it is valid no longer than that input. Keyword and
// typed text are treated alike, which lets a value step read "Yes" whichever way it arrived.
const std::string* battman_text_of(const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return &t->text;
    return nullptr;
}

bool battman_enter(const Input& in) {
    return std::holds_alternative<Input::Enter>(in.v);
}

// Unlike battman_text_of, this gives null for typed text, so callers can tell a recognised option
// from free text. The option and property steps reject anything that gets null here.
const std::string* battman_keyword(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k != nullptr ? &k->text : nullptr;
}

// 2.5 → "2.5", 3 → "3", 0.125 → "0.125": four decimals, then trailing
// zeros and a trailing point dropped.
std::string height_text(double h) {
    // The first call only measures. For 2.5 the text is "2.5000", so n is 6 and the buffer needs 7
    // characters, because snprintf also writes a terminator; the later resize drops it again.
    const int n = std::snprintf(nullptr, 0, "%.4f", h);
    if (n <= 0) return "0";
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.4f", h);
    s.resize(static_cast<std::size_t>(n));
    // Zeros are stripped only when there is a decimal point. The point also stops the loop, so 10
    // goes "10.0000", "10.", "10" and keeps its own zero.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// The block of the first selected reference whose block has non-constant
// attribute definitions: the name the reference stores.
std::optional<std::string> selected_block(const Session& session) {
    auto state = session.state();
    if (!state) return std::nullopt;
    const Drawing& drawing = *(*state)->drawing;
    for (zendral_model::Handle h : (*state)->selection) {
        const zendral_model::EntityPtr* e = drawing.model.get(h);
        // Model space is searched first, then each layout in turn. The loop condition tests e, so
        // it ends at the first hit and does not run at all when the model already held the handle.
        for (std::size_t i = 0; e == nullptr && i < drawing.layouts.size(); ++i)
            e = drawing.layouts[i].entities.get(h);
        const auto* ref = e != nullptr ? (*e)->kind.get<zendral_model::Insert>() : nullptr;
        if (ref != nullptr && attribs::has_attdefs(session, ref->block)) return ref->block;
    }
    return std::nullopt;
}

// Gives a borrowed pointer to a block that the drawing holds through a shared_ptr. Callers copy
// out what they need before they change the block. Null means either no document or no such block.
const Block* battman_block(const Session& session, std::string_view name) {
    auto state = session.state();
    if (!state) return nullptr;
    const std::shared_ptr<const Block>* found = (*state)->drawing->block(name);
    return found != nullptr ? found->get() : nullptr;
}

} // namespace

// Only the first character after trimming decides, in either case: " yes" and "Y" give true,
// "nope" gives false. Empty or other text gives no answer, which value_step turns into an error
// rather than a default.
std::optional<bool> yes(const Input& input) {
    const std::string* text = battman_text_of(input);
    if (text == nullptr) return std::nullopt;
    const std::string_view trimmed = zendral_base::utf8::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    const char c = trimmed.front();
    if (c == 'y' || c == 'Y') return true;
    if (c == 'n' || c == 'N') return false;
    return std::nullopt;
}

// With a suitable reference selected, the block question is skipped and the machine starts at step
// 1. Otherwise it keeps its initial step and asks for a name. The session is const here, so
// clearing the selection is left to begin.
BattmanM BattmanM::make(const Session& session) {
    BattmanM m;
    if (std::optional<std::string> name = selected_block(session)) {
        m.block = std::move(*name);
        m.step = 1;
    }
    return m;
}

// Acts only when make took the block from the selection. It then clears that selection and prints
// the listing that block_step would have printed after a typed name.
EngineResult<Step> BattmanM::begin(Session& session) {
    if (step != 1) return Step::Continue;
    session.set_selection({});
    auto listed = list(session, block);
    if (!listed) return fail(listed.error());
    return Step::Continue;
}

// Echoes the reference count, then one line for each definition. The name shown is the one stored
// in the block, not the spelling passed in.
EngineResult<void> BattmanM::list(Session& session, std::string_view name) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& drawing = *(*state)->drawing;
    const std::shared_ptr<const Block>* found = drawing.block(name);
    if (found == nullptr) return fail(block_not_found(name));
    const Block& def = **found;
    const std::size_t count = attribs::reference_count(drawing, def.name);
    std::vector<UserText::Value> counted{{"name", def.name}, {"n", std::to_string(count)}};
    if (count == 1)
        session.echo(UserText("Block {name}: {n} reference in the drawing.", std::move(counted)));
    else
        session.echo(UserText("Block {name}: {n} references in the drawing.", std::move(counted)));
    // The definitions, one a line, are data.
    std::vector<std::string> lines;
    for (const Def& d : defs(def)) {
        std::string flags;
        if (d.attrib.invisible) flags = "invisible";
        // The separator is added only when "invisible" is already there, so the result is empty,
        // one word, or "invisible, constant". An empty result leaves out the brackets on the line
        // below.
        if (d.attrib.constant) flags += flags.empty() ? "constant" : ", constant";
        lines.push_back("  " + d.attrib.tag + "  prompt \"" + d.attrib.prompt + "\"  default \"" +
                        d.attrib.text.value + "\"" + (flags.empty() ? "" : " (" + flags + ")"));
    }
    for (std::string& line : lines) session.echo(std::move(line));
    return {};
}

// Looks the definition up again on each call instead of keeping a copy, so the defaults offered by
// prompt follow earlier edits. Tags are compared without regard to ASCII case. Nothing is returned
// if the block or the tag is gone.
std::optional<Def> BattmanM::current(const Session& session) const {
    const Block* def = battman_block(session, block);
    if (def == nullptr) return std::nullopt;
    for (Def& d : defs(*def)) {
        if (zendral_base::utf8::ascii_iequal(d.attrib.tag, tag)) return std::move(d);
    }
    return std::nullopt;
}

// The steps are 0 block name, 1 option, 2 tag, 3 property and 4 new value. Step 4 also depends on
// choice, which by then holds the property's index. These numbers must agree with the dispatch in
// input.
Prompt BattmanM::prompt(const Session& session) {
    switch (step) {
    case 1:
        return Prompt::filled("Block {name}: enter an option", {{"name", block}}, {.enter = true})
            .kw({"Edit", "Remove", "moveUp", "moveDown", "Sync", "List", "eXit"})
            .with_default("eXit");
    case 2:
        return Prompt::make("Enter attribute tag", {.text = true, .enter = true});
    case 3:
        return Prompt::filled("Attribute {tag}: enter property to change", {{"tag", tag}},
                              {.enter = true})
            .kw({"Tag", "Prompt", "Default", "Invisible", "Constant", "Height", "Layer", "eXit"})
            .with_default("eXit");
    case 4: {
        // May be empty, so each default below that reads the definition has a fallback: empty
        // text, No, height "0" or layer "0".
        const std::optional<Def> d = current(session);
        const auto yes_no = [](const char* message, bool on) {
            return Prompt::make(message, {.enter = true})
                .kw({"Yes", "No"})
                .with_default(on ? "Yes" : "No");
        };
        switch (choice) {
        case 0:
            return Prompt::make("Enter new tag", {.text = true, .enter = true}).with_default(tag);
        case 1:
            return Prompt::make("Enter new prompt", {.text = true, .enter = true})
                .with_default(d ? d->attrib.prompt : std::string());
        case 2:
            return Prompt::make("Enter new default value", {.text = true, .enter = true})
                .with_default(d ? d->attrib.text.value : std::string());
        case 3:
            return yes_no("Invisible?", d && d->attrib.invisible);
        case 4:
            return yes_no("Constant?", d && d->attrib.constant);
        case 5:
            return Prompt::make("Specify text height", {.number = true, .enter = true})
                .with_default(d ? height_text(d->attrib.text.height) : std::string("0"));
        default:
            return Prompt::make("Enter layer name", {.text = true, .enter = true})
                .with_default(d ? d->layer : std::string("0"));
        }
    }
    default:
        return Prompt::make("Enter name of block to manage", {.text = true, .enter = true})
            .kw({"?"});
    }
}

EngineResult<Step> BattmanM::input(Session& session, Input in) {
    switch (step) {
    case 0:
        return block_step(session, in);
    case 1:
        return option_step(session, in);
    case 2:
        return tag_step(session, in);
    case 3:
        return property_step(in);
    default:
        return value_step(session, in);
    }
}

// Enter ends the command. The "?" keyword lists the candidate blocks and stays on this step. Any
// other text is looked up as a block name, and the step moves on only once the block is known to
// have definitions.
EngineResult<Step> BattmanM::block_step(Session& session, const Input& in) {
    if (battman_enter(in)) return Step::Done;
    const std::string* keyword = battman_keyword(in);
    if (keyword != nullptr && *keyword == "?") {
        const std::vector<std::string> names = attribs::blocks_with_attdefs(session, "*");
        std::string joined;
        for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
        if (names.empty())
            session.echo(UserText("No blocks with attributes."));
        else
            session.echo(UserText("Blocks with attributes: {names}", {{"names", joined}}));
        return Step::Continue;
    }
    const std::string* text = battman_text_of(in);
    if (text == nullptr) return Step::Continue;
    const std::string_view name = zendral_base::utf8::trim(*text);
    if (name.empty()) return Step::Continue;
    if (!session.has_document()) return fail(EngineError::no_document());
    const Block* def = battman_block(session, name);
    if (def == nullptr) return fail(block_not_found(name));
    if (defs(*def).empty()) {
        return fail(EngineError::message(
            UserText("Block \"{name}\" has no attribute definitions.", {{"name", def->name}})));
    }
    // Stores the drawing's own spelling of the name, which later lookups, prompts and changes then
    // use.
    block = def->name;
    step = 1;
    auto listed = list(session, block);
    if (!listed) return fail(listed.error());
    return Step::Continue;
}

EngineResult<Step> BattmanM::option_step(Session& session, const Input& in) {
    if (battman_enter(in)) return Step::Done;
    const std::string* keyword = battman_keyword(in);
    if (keyword == nullptr) return fail(battman_invalid());
    const std::string& k = *keyword;
    if (k == "Edit" || k == "Remove" || k == "moveUp" || k == "moveDown") {
        // For the tag step, choice means 0 Edit, 1 Remove, 2 moveUp and 3 moveDown. The property
        // step later reuses the same field with another meaning, so it must be set here before
        // each move to step 2.
        choice = k == "Edit" ? 0 : k == "Remove" ? 1 : k == "moveUp" ? 2 : 3;
        step = 2;
        return Step::Continue;
    }
    if (k == "Sync") {
        auto done = all_or_nothing(session, [&] { return attribs::sync(session, block); });
        if (!done) return fail(done.error());
        session.echo(attribs::synchronized_text(*done));
        return Step::Continue;
    }
    if (k == "List") {
        auto listed = list(session, block);
        if (!listed) return fail(listed.error());
        return Step::Continue;
    }
    // The keyword left over is eXit, which ends the command just as Enter does.
    return Step::Done;
}

// Resolves the typed tag, then splits on choice: Edit only remembers the tag and goes on to the
// properties, while Remove and the moves change the block at once and return to the options. Enter
// goes back without a change.
EngineResult<Step> BattmanM::tag_step(Session& session, const Input& in) {
    if (battman_enter(in)) {
        step = 1;
        return Step::Continue;
    }
    const std::string* text = battman_text_of(in);
    if (text == nullptr) return Step::Continue;
    const std::string_view typed = zendral_base::utf8::trim(*text);
    if (typed.empty()) return Step::Continue;
    if (!session.has_document()) return fail(EngineError::no_document());
    const Block* def = battman_block(session, block);
    if (def == nullptr) return fail(block_not_found(block));
    auto found = find(*def, typed);
    if (!found) return fail(found.error());
    // A copy of the tag as the definition spells it. Being a copy, it does not depend on def once
    // the change below alters the block.
    std::string stored;
    if (const zendral_model::EntityPtr* e = def->entities.get(*found)) {
        if (const auto* a = (*e)->kind.get<zendral_model::Attrib>()) stored = a->tag;
    }
    if (choice == 0) {
        tag = std::move(stored);
        step = 3;
        return Step::Continue;
    }
    auto done = all_or_nothing(session, [&]() -> EngineResult<std::size_t> {
        auto changed = choice == 1 ? remove(session, block, stored)
                                   : shift(session, block, stored, choice == 2 ? -1 : 1);
        // An error here returns before apply, so the references are not synchronised to a change
        // that did not happen. No rename pair is passed, since neither removing nor moving alters
        // a tag.
        if (!changed) return fail(changed.error());
        return apply(session, block, std::nullopt);
    });
    if (!done) return fail(done.error());
    step = 1;
    return Step::Continue;
}

EngineResult<Step> BattmanM::property_step(const Input& in) {
    if (battman_enter(in)) {
        step = 1;
        return Step::Continue;
    }
    const std::string* keyword = battman_keyword(in);
    if (keyword == nullptr) return fail(battman_invalid());
    // The position in this list becomes choice: Tag is 0, Height is 5, Layer is 6. The order must
    // match the switches in prompt and value_step, and the loop bound must match the length.
    static constexpr std::string_view kProperties[] = {"Tag",      "Prompt", "Default", "Invisible",
                                                       "Constant", "Height", "Layer"};
    for (int i = 0; i < 7; ++i) {
        if (*keyword == kProperties[i]) {
            choice = i;
            step = 4;
            return Step::Continue;
        }
    }
    // eXit is not in the table, so it ends up here and returns to the block's options instead of
    // ending the command.
    step = 1;
    return Step::Continue;
}

// Fills in the one field of Change that choice selects, then edits and synchronises together.
// Enter keeps the present value and writes nothing. Rejected values leave step and choice alone,
// so the same question still stands.
EngineResult<Step> BattmanM::value_step(Session& session, const Input& in) {
    if (battman_enter(in)) {
        step = 3;
        return Step::Continue;
    }
    const std::string* text = battman_text_of(in);
    if (text == nullptr) return Step::Continue;
    Change change;
    switch (choice) {
    case 0:
        change.new_tag = *text;
        break;
    case 1:
        change.prompt = *text;
        break;
    case 2:
        change.default_ = *text;
        break;
    case 3:
    case 4: {
        const std::optional<bool> answer = yes(in);
        if (!answer) return fail(EngineError::message(UserText("Enter Yes or No.")));
        (choice == 3 ? change.invisible : change.constant) = *answer;
        break;
    }
    case 5: {
        const std::optional<double> h = units::parse_distance(*text);
        if (!h) return fail(EngineError::message(UserText("Requires a positive number.")));
        change.height = *h;
        break;
    }
    default:
        change.layer = *text;
        break;
    }
    std::string renamed;
    auto done = all_or_nothing(session, [&]() -> EngineResult<std::size_t> {
        auto edited = edit(session, block, tag, change);
        if (!edited) return fail(edited.error());
        renamed = *edited;
        // The references carry the renamed tag before they are synchronised,
        // so their values stay with it.
        return apply(session, block, std::pair{tag, *edited});
    });
    if (!done) return fail(done.error());
    // The remembered tag changes only after both edit and synchronisation succeed. Otherwise a
    // failed rename would leave the machine looking for a tag the block does not have. Back at
    // step 3, further properties of the same attribute can be changed.
    tag = std::move(renamed);
    step = 3;
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_battman(const Session& session) {
    return std::unique_ptr<Interactive>(std::make_unique<BattmanM>(BattmanM::make(session)));
}

} // namespace zendral_engine::cmd::blocks::battman
