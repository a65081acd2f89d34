// -ATTEDIT: attributes of many references picked by block name, tag and
// value patterns; a global string replacement (JSON and typed) or a
// walk through them one at a time (typed).
#include "cmd/blocks/attedit_cmds.hpp"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::blocks::attedit {

namespace utf8 = zendral_base::utf8;
using nlohmann::json;
using zendral_base::fail;
using zendral_model::Attrib;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Insert;

namespace {

// Picks attributes of block references by three patterns and changes their value, own layer or own
// colour. `matching` turns handles into pairs of handle and index, and `change_attrib` looks the
// attribute up again from such a pair before it writes. `run_global` does this in one call from
// JSON, while `DashAtteditM` gathers the patterns answer by answer, with `state` choosing both the
// prompt and how the next answer is read. `chosen` joins the two halves of that dialog: it needs
// the patterns set, and the `matches` it stores drive either the Option loop or one global
// replacement.
constexpr std::string_view kGlobalCommand = "-attedit";

// Null when the session has no state, which callers treat as no open document. The pointer is
// borrowed and does not keep the drawing alive.
const Drawing* global_drawing_of(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// Null both for an unknown handle and for an object that is no block reference; a caller that must
// tell the two apart has to look up the entity itself, as `change_attrib` does.
const Insert* global_reference_at(const Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e ? (*e)->kind.get<Insert>() : nullptr;
}

// Changes one attribute of a reference through `change`, which answers
// whether it changed anything. The drawing is written only when the
// attribute exists and `would_change` says the change is a real one; a
// reference that is gone fails.
template <class Check, class Change>
EngineResult<bool> change_attrib(Session& session, Handle h, std::size_t index, Check would_change,
                                 Change change) {
    // The checks run on the read-only drawing first, so a change that would do nothing returns
    // false before `doc_mut` is asked for.
    const Drawing* d = global_drawing_of(session);
    if (d == nullptr) return fail(EngineError::no_document());
    // A missing object is an error, while an object of another kind or an index past the end is
    // just "nothing changed" below.
    if (d->entity(h) == nullptr)
        return fail(EngineError(zendral_model::DocError{zendral_model::DocError::NoSuchEntity{h}}));
    const Insert* ref = global_reference_at(*d, h);
    // The order matters: the index is tested before `would_change` may read the attribute at that
    // place.
    if (ref == nullptr || index >= ref->attribs.size() || !would_change(ref->attribs[index]))
        return false;
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    // The reference and the index are looked up again on the entity being modified, because `ref`
    // points to the read-only one and must not be written through.
    auto done = (*writable)->modify_entity(h, [&](Entity& e) {
        if (Insert* insert = e.kind.get<Insert>(); insert && index < insert->attribs.size())
            change(insert->attribs[index]);
    });
    if (!done) return fail(EngineError(done.error()));
    return true;
}

// The pointer refers into `in`, so it is valid only as long as that input is. Null means the
// answer was not a keyword.
const std::string* keyword_text_of(const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return &k->text;
    return nullptr;
}

} // namespace

// --- Matching ---

bool spec_matches(std::string_view spec, std::string_view candidate) {
    // With the spec "DOOR, WIN*" and the candidate "WIN2", the piece "DOOR" misses, `start` moves
    // past the comma, and " WIN*" is trimmed to "WIN*", which hits.
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = spec.find(',', start);
        const std::string_view piece = utf8::trim(
            spec.substr(start, comma == std::string_view::npos ? spec.npos : comma - start));
        // The backslash piece is tested first, since it stands for an empty candidate and must not
        // reach the wildcard matcher as a pattern.
        const bool hit = piece == "\\" ? candidate.empty() : qselect::wildcard(piece, candidate);
        if (hit) return true;
        // The last piece has been tried. After a trailing comma `start` equals the spec's length,
        // which `substr` accepts, so one empty piece is tried too.
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

// Gives the places of attributes, not copies of them: a later change to a value does not update
// the result, and a pair stays listed even when its attribute no longer fits the patterns.
EngineResult<std::vector<Match>> matching(const Session& session, std::span<const Handle> handles,
                                          const Specs& specs, bool include_invisible) {
    const Drawing* d = global_drawing_of(session);
    if (d == nullptr) return fail(EngineError::no_document());
    // ATTMODE 2 shows invisible attributes, so they can be edited too.
    const bool invisible_too = include_invisible || d->header.i64("ATTMODE", 1) == 2;
    std::vector<Match> found;
    for (Handle h : handles) {
        const Insert* ref = global_reference_at(*d, h);
        // The block name is tested once per reference, before its attributes are walked.
        if (ref == nullptr || !spec_matches(specs.block, ref->block)) continue;
        for (std::size_t i = 0; i < ref->attribs.size(); ++i) {
            const Attrib& a = ref->attribs[i];
            // Constant attributes are left out whatever the visibility setting; invisible ones
            // pass only with `invisible_too`.
            if (a.constant || (a.invisible && !invisible_too)) continue;
            if (spec_matches(specs.tag, a.tag) && spec_matches(specs.value, a.text.value))
                found.push_back({h, i});
        }
    }
    return found;
}

EngineResult<std::vector<Handle>> all_in_space(const Session& session) {
    const Drawing* d = global_drawing_of(session);
    if (d == nullptr) return fail(EngineError::no_document());
    std::vector<Handle> handles;
    // A null store leaves the list empty, so the caller sees no targets and not an error.
    if (const zendral_model::EntityStore* store = d->space(session.space())) {
        for (const zendral_model::EntityPtr& e : store->iter()) handles.push_back(e->handle);
    }
    return handles;
}

// --- Changing values ---

std::optional<std::string> replaced(std::string_view value, std::string_view find,
                                    std::string_view replacement) {
    // An empty `find` has to stop here: it would match at every position without moving `from` on,
    // and the loop below would not advance.
    if (find.empty() || value.find(find) == std::string_view::npos) return std::nullopt;
    std::string out;
    std::size_t from = 0;
    // For "abcab" with "ab" to "x": the hit at 0 adds "x" and sets `from` to 2, the hit at 3 adds
    // "c" and "x" and sets `from` to 5, and the last round adds the empty rest, giving "xcx". The
    // search continues in `value`, not in `out`, so inserted text is not searched again.
    while (true) {
        const std::size_t at = value.find(find, from);
        const std::size_t end = at == std::string_view::npos ? value.size() : at;
        out.append(value.substr(from, end - from));
        if (at == std::string_view::npos) break;
        out.append(replacement);
        // Stop as soon as the value is too long: a long replacement of a
        // frequent text must not build a huge string first.
        if (out.size() > kMaxAttribValue) return std::nullopt;
        from = at + find.size();
    }
    // The check in the loop runs before the text after the last hit is added, so the full length
    // is tested once more. Exactly 65536 bytes still pass.
    if (out.size() > kMaxAttribValue) return std::nullopt;
    return out;
}

// Matches are handled in order, and the first failure ends the run with that error. Changes made
// to earlier matches are not undone here; the typed command wraps its calls in `all_or_nothing`
// for that.
EngineResult<std::size_t> replace_all(Session& session, std::span<const Match> matches,
                                      std::string_view find, std::string_view replacement) {
    // Tested before the document, so an empty list gives 0 even when none is open.
    if (matches.empty()) return std::size_t{0};
    if (!session.has_document()) return fail(EngineError::no_document());
    std::size_t changed = 0;
    for (const Match& m : matches) {
        // Filled by the check and consumed by the change: `change_attrib` calls the check first
        // and goes on to the change only when it answered true, so the new text is built once and
        // is present when it is moved out.
        std::optional<std::string> next;
        auto done = change_attrib(
            session, m.handle, m.index,
            [&](const Attrib& a) {
                next = replaced(a.text.value, find, replacement);
                // Replacing "ab" with "ab" yields a text but no difference, so it neither writes
                // nor counts. A result over the length limit is none and is skipped in the same
                // way.
                return next && *next != a.text.value;
            },
            [&](Attrib& a) { a.text.value = std::move(*next); });
        if (!done) return fail(done.error());
        if (*done) ++changed;
    }
    return changed;
}

// Setting the layer or colour the attribute already has writes nothing and still succeeds. The
// layer name is stored as given, so the caller must have looked it up first.
EngineResult<void> set_props(Session& session, Handle handle, std::size_t index,
                             const OwnProp& prop) {
    auto done = change_attrib(
        session, handle, index,
        [&](const Attrib& a) {
            if (const auto* layer = std::get_if<std::string>(&prop)) return a.props.layer != *layer;
            return a.props.color != std::get<Color>(prop);
        },
        [&](Attrib& a) {
            if (const auto* layer = std::get_if<std::string>(&prop)) {
                a.props.layer = *layer;
            } else {
                a.props.color = std::get<Color>(prop);
            }
        });
    if (!done) return fail(done.error());
    return {};
}

EngineError invalid_keyword() {
    return EngineError::message(UserText("Invalid option keyword."));
}

// --- JSON ---

EngineResult<JsonValue> run_global(Session& session, const json& args) {
    // An empty `find` is refused here because `replaced` would quietly change nothing. An absent
    // `replace` becomes the empty text, which deletes the found text.
    const std::optional<std::string_view> find = str_param(args, "find");
    if (!find || find->empty())
        return fail(bad(kGlobalCommand, "`find` (a non-empty string) is required"));
    const std::string replacement(str_param(args, "replace").value_or(""));
    Specs specs;
    specs.block = std::string(str_param(args, "block").value_or("*"));
    specs.tag = std::string(str_param(args, "tag").value_or("*"));
    specs.value = std::string(str_param(args, "value").value_or("*"));

    std::vector<Handle> handles;
    // The presence of either key decides the scope, so a call that names neither works on the
    // whole current space.
    if (args.is_object() && (args.contains("handles") || args.contains("handle"))) {
        auto t = targets(args, session.selection());
        if (!t) return fail(t.error());
        handles = std::move(*t);
    } else {
        auto all = all_in_space(session);
        if (!all) return fail(all.error());
        handles = std::move(*all);
    }
    // True takes invisible attributes in, whatever ATTMODE says.
    auto found = matching(session, handles, specs, true);
    if (!found) return fail(found.error());
    auto changed = replace_all(session, *found, *find, replacement);
    if (!changed) return fail(changed.error());
    return JsonValue(json{{"changed", *changed}});
}

// --- The typed command ---

namespace {

// The effective layer and colour of a matched attribute: its definition's
// properties (or the defaults) under its own overrides, layer "0" showing
// as the reference's own layer.
std::optional<Common> attrib_current_props(const Session& session, const Match& m) {
    const Drawing* d = global_drawing_of(session);
    if (d == nullptr) return std::nullopt;
    const zendral_model::EntityPtr* e = d->entity(m.handle);
    const Insert* ref = e ? (*e)->kind.get<Insert>() : nullptr;
    if (ref == nullptr || m.index >= ref->attribs.size()) return std::nullopt;
    const Attrib& a = ref->attribs[m.index];
    Common base;
    if (const std::shared_ptr<const zendral_model::Block>* def = d->block(ref->block)) {
        // The first definition whose tag equals the attribute's, ignoring ASCII case, supplies the
        // base. With no block or no such definition, `base` keeps the default properties.
        for (const zendral_model::EntityPtr& de : (*def)->entities.iter()) {
            const Attrib* attdef = de->kind.get<Attrib>();
            if (attdef != nullptr && utf8::ascii_iequal(attdef->tag, a.tag)) {
                base = de->common;
                break;
            }
        }
    }
    Common shown = a.props.over(base);
    // Runs after the overrides are applied, so "0" is replaced whether it came from the attribute
    // itself, its definition or the defaults.
    if (shown.layer == "0") shown.layer = (*e)->common.layer;
    return shown;
}

constexpr Accept kAtteditEnterOnly{.enter = true};
constexpr Accept kAtteditTextOrEnter{.text = true, .enter = true};

} // namespace

// Null once `position` is past the last match or the list is empty, so callers test it before use.
const Match* DashAtteditM::current() const {
    return position < matches.size() ? &matches[position] : nullptr;
}

// Changes no state, so it can be asked again after a failed answer. The text depends on `state`,
// the selection phase and, for layer and colour, the current match.
Prompt DashAtteditM::prompt(const Session& session) {
    switch (state) {
    case OneAtATime:
        return Prompt::make("Edit attributes one at a time?", kAtteditEnterOnly)
            .kw({"Yes", "No"})
            .with_default("Y");
    case VisibleOnly:
        return Prompt::make("Edit only attributes visible on screen?", kAtteditEnterOnly)
            .kw({"Yes", "No"})
            .with_default("Y");
    case BlockSpec:
        return Prompt::make("Enter block name pattern", kAtteditTextOrEnter)
            .with_default("*");
    case TagSpec:
        return Prompt::make("Enter attribute tag pattern", kAtteditTextOrEnter)
            .with_default("*");
    case ValueSpec:
        return Prompt::make("Enter attribute value pattern", kAtteditTextOrEnter)
            .with_default("*");
    case SelectAttributes: {
        Prompt p = phase.prompt();
        // While objects are being removed from the selection, the phase's own wording is kept.
        if (!phase.remove) p.message = "Select attributes";
        return p;
    }
    case Option:
        return Prompt::make("Enter an option", kAtteditTextOrEnter)
            .kw({"Value", "Layer", "Color", "Next"})
            .with_default("N");
    case ValueMode:
        return Prompt::make("Enter type of value modification", kAtteditEnterOnly)
            .kw({"Change", "Replace"})
            .with_default("R");
    case NewValue:
        return Prompt::make("Enter new attribute value", kAtteditTextOrEnter);
    case NewLayer: {
        Prompt p = Prompt::make("Enter new layer name", kAtteditTextOrEnter);
        // The default only shows the present layer: Enter in `input` goes back to the options
        // without writing anything.
        if (const Match* m = current()) {
            if (auto props = attrib_current_props(session, *m))
                p = std::move(p).with_default(props->layer);
        }
        return p;
    }
    case NewColor: {
        Prompt p =
            Prompt::make("Enter new color", Accept{.number = true, .text = true, .enter = true})
                .kw({"Truecolor", "COlorbook"});
        // As with the layer, the shown colour is the effective one, and Enter leaves the attribute
        // as it is.
        if (const Match* m = current()) {
            if (auto props = attrib_current_props(session, *m))
                p = std::move(p).with_default(props->color.name());
        }
        return p;
    }
    case TrueColor:
        return Prompt::make("Red, Green, Blue",
                            Accept{.number = true, .text = true, .enter = true});
    case ChangeFrom:
        return Prompt::make("Enter string to change", kAtteditTextOrEnter);
    case ChangeTo:
        return Prompt::make("Enter new string", kAtteditTextOrEnter);
    }
    return Prompt::make("Enter an option", kAtteditTextOrEnter);
}

// Reads the drawing afresh, so after an edit it shows the new value. It is silent when the match
// can no longer be found.
void DashAtteditM::show_current(Session& session) const {
    const Match* m = current();
    const Drawing* d = global_drawing_of(session);
    if (m == nullptr || d == nullptr) return;
    const Insert* ref = global_reference_at(*d, m->handle);
    if (ref == nullptr || m->index >= ref->attribs.size()) return;
    const Attrib& a = ref->attribs[m->index];
    session.echo(a.tag + " = " + a.text.value);
}

// Turns the picked or collected handles into `matches` and chooses the next state, so it must run
// after the three patterns are set.
EngineResult<Step> DashAtteditM::chosen(Session& session, const std::vector<Handle>& handles) {
    // Invisible attributes are asked for only in a global run answered with No to "visible only";
    // `matching` may still admit them through ATTMODE.
    auto found = matching(session, handles, specs, !one_at_a_time && !visible_only);
    if (!found) return fail(found.error());
    matches = std::move(*found);
    // Cleared before the count is tested, so the selection is dropped even when nothing matched.
    session.set_selection({});
    const std::vector<UserText::Value> n{{"n", std::to_string(matches.size())}};
    session.echo(matches.size() == 1 ? UserText("{n} attribute selected.", n)
                                     : UserText("{n} attributes selected.", n));
    if (matches.empty()) return Step::Done;
    if (one_at_a_time) {
        position = 0;
        show_current(session);
        state = Option;
    } else {
        state = ChangeFrom;
    }
    return Step::Continue;
}

// Value, Layer and Color lead to their own prompts and keep `position`, so several changes can be
// made to one attribute before moving on.
EngineResult<Step> DashAtteditM::option(Session& session, const Input& in) {
    if (const std::string* k = keyword_text_of(in)) {
        if (*k == "Value") {
            state = ValueMode;
            return Step::Continue;
        }
        if (*k == "Layer") {
            state = NewLayer;
            return Step::Continue;
        }
        if (*k == "Color") {
            state = NewColor;
            return Step::Continue;
        }
    }
    // The three other keywords have returned by now, so a keyword here means Next, just like
    // Enter.
    if (keyword_text_of(in) != nullptr || std::holds_alternative<Input::Enter>(in.v)) {
        // Next.
        ++position;
        // With three matches, Next at position 2 makes it 3 and ends the command. Otherwise
        // `state` stays at Option for the attribute just shown.
        if (position >= matches.size()) return Step::Done;
        show_current(session);
        return Step::Continue;
    }
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const std::string typed = utf8::ascii_lower(utf8::trim(t->text));
        for (std::string_view name : {"Position", "Height", "Angle", "Style"}) {
            // An abbreviation is enough: "hei" is a prefix of "height" and reports that Height is
            // not available yet. A text that fits none of the four names is an invalid keyword.
            if (utf8::ascii_lower(name).starts_with(typed))
                return fail(EngineError::message(
                    UserText("{option} is not available yet.", {{"option", std::string(name)}})));
        }
        return fail(invalid_keyword());
    }
    return Step::Continue;
}

// Shared by the colour and true colour prompts; `true_only` narrows what is accepted. An error
// leaves `state` alone, so the same question is asked again.
EngineResult<Step> DashAtteditM::color(Session& session, const Input& in, bool true_only) {
    std::string typed;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        typed = std::string(utf8::trim(t->text));
    } else if (!std::holds_alternative<Input::Enter>(in.v)) {
        return Step::Continue;
    }
    // Enter and a blank text both arrive here as an empty string and return to the options with
    // the colour unchanged.
    if (typed.empty()) {
        state = Option;
        return Step::Continue;
    }
    const std::optional<Color> c = Color::parse(typed);
    // Tested before the general parse error, so a valid colour name typed at the Red, Green, Blue
    // prompt gets the message about three values.
    if (true_only && !(c && std::holds_alternative<Color::True>(c->value)))
        return fail(EngineError::message(UserText("Enter three values from 0 to 255, separated by commas.")));
    if (!c) return fail(EngineError::message(UserText("Enter a color name or a number from 0 to 256.")));
    if (const Match* m = current()) {
        auto set =
            all_or_nothing(session, [&] { return set_props(session, m->handle, m->index, *c); });
        if (!set) return fail(set.error());
    }
    state = Option;
    return Step::Continue;
}

EngineResult<Step> DashAtteditM::change_to(Session& session, const std::string& replacement) {
    if (one_at_a_time) {
        // A span of one lets the single edit reuse `replace_all`. It stays empty when there is no
        // current match, which counts as 0 changes.
        std::span<const Match> one;
        if (const Match* m = current()) one = std::span<const Match>(m, 1);
        auto done = all_or_nothing(
            session, [&] { return replace_all(session, one, change_from, replacement); });
        if (!done) return fail(done.error());
        // Cleared only after success, as in the global branch below. The options then return for
        // the same attribute, even when the text was not found in it.
        change_from.clear();
        show_current(session);
        state = Option;
        return Step::Continue;
    }
    auto done = all_or_nothing(
        session, [&] { return replace_all(session, matches, change_from, replacement); });
    // On failure the text to change is kept, so another answer can try again.
    if (!done) return fail(done.error());
    change_from.clear();
    // Counts values that really changed, so it can be lower than the number of attributes reported
    // as selected.
    const std::vector<UserText::Value> n{{"n", std::to_string(*done)}};
    session.echo(*done == 1 ? UserText("{n} attribute changed.", n)
                            : UserText("{n} attributes changed.", n));
    return Step::Done;
}

// One answer advances the dialog by one step. Cases that return an error do so before moving
// `state`, so the user can answer the same prompt again.
EngineResult<Step> DashAtteditM::input(Session& session, Input in) {
    const auto* text = std::get_if<Input::Text>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const std::string* keyword = keyword_text_of(in);

    switch (state) {
    case OneAtATime:
        // Enter takes the offered default, Yes. That path skips the visibility question and goes
        // straight to the patterns.
        if (enter || (keyword && *keyword == "Yes")) {
            one_at_a_time = true;
            state = BlockSpec;
        } else if (keyword) {
            one_at_a_time = false;
            session.echo(UserText("Performing global editing of attribute values."));
            state = VisibleOnly;
        } else {
            return fail(invalid_keyword());
        }
        return Step::Continue;
    case VisibleOnly:
        // This guard also protects the next line, which reads `keyword` whenever the answer was
        // not Enter.
        if (!enter && !keyword) return fail(invalid_keyword());
        visible_only = enter || *keyword == "Yes";
        state = BlockSpec;
        return Step::Continue;
    case BlockSpec:
    case TagSpec:
    case ValueSpec: {
        if (!text && !enter) return Step::Continue;
        const std::string_view trimmed = text ? utf8::trim(text->text) : std::string_view();
        // A blank answer means every value, not the empty one; attributes with an empty value are
        // picked by typing a single backslash.
        std::string spec = trimmed.empty() ? std::string("*") : std::string(trimmed);
        if (state == BlockSpec) {
            specs.block = std::move(spec);
            state = TagSpec;
            return Step::Continue;
        }
        if (state == TagSpec) {
            specs.tag = std::move(spec);
            state = ValueSpec;
            return Step::Continue;
        }
        specs.value = std::move(spec);
        // Both the walk and the visible-only run ask the user to pick objects. Just the global run
        // over invisible attributes too takes the whole space without a selection.
        if (one_at_a_time || visible_only) {
            // Starts from a fresh phase, so nothing from an earlier selection carries over.
            phase = machines::SelectPhase{};
            state = SelectAttributes;
            return Step::Continue;
        }
        auto all = all_in_space(session);
        if (!all) return fail(all.error());
        return chosen(session, *all);
    }
    case SelectAttributes: {
        const machines::SelectOutcome outcome = phase.feed(session, in);
        if (const auto* sel = std::get_if<machines::SelectOutcome::Selected>(&outcome.v))
            return chosen(session, sel->handles);
        // Finishing without a selection goes through `chosen` as well, so the user still sees "0
        // attributes selected." before the command ends.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v))
            return chosen(session, {});
        return Step::Continue;
    }
    case Option:
        return option(session, in);
    case ValueMode:
        // Change asks for an old and a new string; Replace and Enter set the whole value.
        if (keyword && *keyword == "Change") {
            state = ChangeFrom;
        } else if (keyword || enter) {
            state = NewValue;
        } else {
            return fail(invalid_keyword());
        }
        return Step::Continue;
    case NewValue: {
        if (!text && !enter) return Step::Continue;
        // Taken untrimmed, so leading and trailing spaces become part of the value. Enter gives
        // the empty text and so empties the attribute.
        const std::string value = text ? text->text : std::string();
        if (const Match* m = current()) {
            // An equal value is no change and passes without a write; the current line is echoed
            // either way.
            auto set = all_or_nothing(session, [&] {
                return change_attrib(
                    session, m->handle, m->index,
                    [&](const Attrib& a) { return a.text.value != value; },
                    [&](Attrib& a) { a.text.value = value; });
            });
            if (!set) return fail(set.error());
            show_current(session);
        }
        state = Option;
        return Step::Continue;
    }
    case NewLayer: {
        if (!text && !enter) return Step::Continue;
        const std::string typed(text ? utf8::trim(text->text) : std::string_view());
        if (typed.empty()) {
            state = Option;
            return Step::Continue;
        }
        const Drawing* d = global_drawing_of(session);
        if (d == nullptr) return fail(EngineError::no_document());
        // The lookup comes before any write, so an attribute is not given a layer name the drawing
        // lacks.
        const zendral_model::Layer* layer = d->layer(typed);
        if (layer == nullptr)
            return fail(
                EngineError::message(UserText("Cannot find layer \"{name}\".", {{"name", typed}})));
        if (const Match* m = current()) {
            // The name is copied out of the drawing before the edit, since `layer` points into it.
            // It is the layer's own spelling, not what was typed.
            const std::string stored = layer->name;
            auto set = all_or_nothing(
                session, [&] { return set_props(session, m->handle, m->index, stored); });
            if (!set) return fail(set.error());
        }
        state = Option;
        return Step::Continue;
    }
    case NewColor:
        if (keyword && *keyword == "Truecolor") {
            state = TrueColor;
            return Step::Continue;
        }
        // Truecolor has returned above, so a keyword left here is the colour book option.
        if (keyword) return fail(EngineError::message(UserText("Color books are not available yet.")));
        return color(session, in, false);
    case TrueColor:
        return color(session, in, true);
    case ChangeFrom:
        if (!text && !enter) return Step::Continue;
        // Tested untrimmed: a single space is a valid string to change, while Enter or an empty
        // text is refused and asked again.
        if (!text || text->text.empty())
            return fail(EngineError::message(UserText("Requires the string to change.")));
        change_from = text->text;
        state = ChangeTo;
        return Step::Continue;
    case ChangeTo:
        if (!text && !enter) return Step::Continue;
        // Enter means an empty replacement, which deletes the text: "ab" taken out of "abcab"
        // leaves "c".
        return change_to(session, text ? text->text : std::string());
    }
    return Step::Continue;
}

// Needs no session, since the machine starts with default patterns at its first question and meets
// the document later, through `input`.
EngineResult<std::unique_ptr<Interactive>> dash_attedit_spec(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DashAtteditM>());
}

} // namespace zendral_engine::cmd::blocks::attedit
