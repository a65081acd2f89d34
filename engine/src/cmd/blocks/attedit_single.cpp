// ATTEDIT: the values of one block reference's attributes, by JSON or typed.
#include "cmd/blocks/attedit_cmds.hpp"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::blocks::attedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Insert;

namespace {

EngineError attedit_pick_reference() {
    return EngineError::message(UserText("Select a block reference."));
}

EngineError attedit_no_entity(Handle h) {
    return EngineError(zendral_model::DocError{zendral_model::DocError::NoSuchEntity{h}});
}

// Null covers both a handle the drawing does not hold and an entity of another kind, so a caller
// that must tell the two apart also asks `entity`. The result points into `d` and is not to be
// kept across a write to the drawing.
const Insert* single_reference_at(const Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e ? (*e)->kind.get<Insert>() : nullptr;
}

} // namespace

// --- JSON ---

EngineResult<JsonValue> run(Session& session, const json& args) {
    auto picked = targets(args, session.selection());
    if (!picked) return fail(picked.error());
    if (picked->empty()) return fail(bad("attedit", "`handle` is required"));
    // Only the first handle is used; further ones are ignored without an error.
    const Handle target = picked->front();
    // A missing `values`, or one that is not an object, stands as an empty object instead of
    // raising an error. Being a named object and not a temporary, it lets `values` bind by
    // reference without copying what the caller passed.
    static const json kNoValues = json::object();
    const json* given = member(args, "values");
    const json& values = given != nullptr && given->is_object() ? *given : kNoValues;

    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& before = *(*state)->drawing;
    if (before.entity(target) == nullptr) return fail(attedit_no_entity(target));

    // The drawing is copied only when some attribute takes a value, so a
    // run that names no tag of the reference leaves no undo step.
    std::size_t changed = 0;
    // An entity that exists but is no block reference is not an error here: this part is skipped
    // and the result reports `changed` as 0.
    if (const Insert* ref = single_reference_at(before, target)) {
        bool any = false;
        for (const zendral_model::Attrib& a : ref->attribs) any = any || value_for(values, a.tag);
        if (any) {
            auto d = session.doc_mut();
            if (!d) return fail(d.error());
            auto done = (*d)->modify_entity(target, [&](Entity& e) {
                Insert* insert = e.kind.get<Insert>();
                if (insert == nullptr) return;
                for (zendral_model::Attrib& a : insert->attribs) {
                    if (std::optional<std::string> v = value_for(values, a.tag)) {
                        a.text.value = std::move(*v);
                        // Counts the attributes that were given a value, even one equal to the
                        // value they had. Two attributes sharing a tag both take the value and
                        // count as 2.
                        ++changed;
                    }
                }
            });
            if (!done) return fail(EngineError(done.error()));
        }
    }
    json result = {{"changed", changed}};
    with_unknown_tags(session, target, values, result);
    return JsonValue(std::move(result));
}

// --- The typed command ---

EngineResult<Step> AtteditM::begin(Session& session) {
    // The selection the user made first (a block picked before Edit
    // Attributes... of its shortcut menu) is taken as the pick; one that
    // holds no reference with attributes to edit leaves the question.
    if (session.settings.pickfirst && !session.selection_empty()) {
        const std::vector<Handle> picked = session.selection();
        // An error from `choose` is dropped, not shown; with `chosen` empty, `prompt` goes on to
        // ask for a pick.
        if (auto r = choose(session, picked); !r) {
            chosen.reset();
            editable.clear();
        }
    }
    return Step::Continue;
}

// `chosen` and the number of `entered` values decide the question: without `chosen` it asks for a
// reference, afterwards for the attribute at index `entered.size()`. With 3 editable attributes
// and 1 value entered, it asks about `editable[1]`. The size test keeps that index in range.
Prompt AtteditM::prompt(const Session&) {
    if (!chosen || entered.size() >= editable.size()) {
        return Prompt::make("Select block reference",
                            Accept{.point = true, .select = true, .enter = true});
    }
    const Editable& next = editable[entered.size()];
    return Prompt::filled("Enter value for {tag}", {{"tag", next.tag}},
                          Accept{.text = true, .enter = true})
        .with_default(next.value);
}

// Until a reference is chosen, Enter ends the command, text or a keyword is an error, a selection
// goes to `choose`, and anything else leaves the question standing. After that each text or Enter
// adds exactly one entry, so `entered[i]` belongs to `editable[i]`, and the last one leads to
// `apply`.
EngineResult<Step> AtteditM::input(Session& session, Input in) {
    if (!chosen) {
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        if (std::holds_alternative<Input::Keyword>(in.v) ||
            std::holds_alternative<Input::Text>(in.v)) {
            return fail(attedit_pick_reference());
        }
        if (const auto* sel = std::get_if<Input::Selection>(&in.v))
            return choose(session, sel->handles);
        return Step::Continue;
    }
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        // Kept exactly as given: blanks around a value are part of it.
        entered.push_back(t->text);
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        // Enter keeps the default shown, which is the value read when the reference was chosen.
        // The index is in range because `apply` runs and the command ends as soon as both lists
        // have the same length.
        entered.push_back(editable[entered.size()].value);
    } else {
        return Step::Continue;
    }
    if (entered.size() < editable.size()) return Step::Continue;
    return apply(session);
}

// Takes the first picked reference with at least one attribute that is not constant. Picking a
// line, then a reference with constant attributes only, then an ordinary one settles on the third.
// The members are written only on success, and `met_reference` selects which of the two errors
// explains a failure.
EngineResult<Step> AtteditM::choose(Session& session, const std::vector<Handle>& picked) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;
    bool met_reference = false;
    for (Handle h : picked) {
        const Insert* ref = single_reference_at(d, h);
        if (ref == nullptr) continue;
        met_reference = true;
        std::vector<Editable> list;
        for (std::size_t i = 0; i < ref->attribs.size(); ++i) {
            const zendral_model::Attrib& a = ref->attribs[i];
            // The position in the reference's full attribute list is kept because constants are
            // left out: with a constant first and an ordinary attribute second,
            // `editable[0].index` is 1.
            if (!a.constant) list.push_back({i, a.tag, a.text.value});
        }
        if (list.empty()) continue;
        chosen = h;
        editable = std::move(list);
        entered.clear();
        return Step::Continue;
    }
    if (met_reference)
        return fail(
            EngineError::message(UserText("That block reference has no editable attributes.")));
    return fail(attedit_pick_reference());
}

EngineResult<Step> AtteditM::apply(Session& session) {
    const Handle target = *chosen;
    auto applied = all_or_nothing(session, [&]() -> EngineResult<void> {
        auto state = session.state();
        if (!state) return fail(state.error());
        const Insert* ref = single_reference_at(*(*state)->drawing, target);
        // An entity that is gone since the pick is an error. One that is present but no longer a
        // reference leaves `ref` null, so the loop below finds no difference and nothing is
        // written.
        if ((*state)->drawing->entity(target) == nullptr) return fail(attedit_no_entity(target));
        // A value equal to the present one is no change; when nothing
        // differs the drawing is left untouched.
        bool differs = false;
        for (std::size_t i = 0; ref != nullptr && i < editable.size(); ++i) {
            const std::size_t at = editable[i].index;
            differs =
                differs || (at < ref->attribs.size() && ref->attribs[at].text.value != entered[i]);
        }
        if (!differs) return {};
        // Asking for the writable drawing may replace the one `ref` points into, so the writes
        // below look the reference up again inside `modify_entity` and repeat the index check.
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        for (std::size_t i = 0; i < editable.size(); ++i) {
            auto done = (*d)->modify_entity(target, [&](Entity& e) {
                Insert* insert = e.kind.get<Insert>();
                const std::size_t at = editable[i].index;
                if (insert == nullptr || at >= insert->attribs.size()) return;
                std::string& value = insert->attribs[at].text.value;
                if (value != entered[i]) value = entered[i];
            });
            if (!done) return fail(EngineError(done.error()));
        }
        return {};
    });
    // The command ends either way; a failure has put the drawing back.
    if (!applied) session.echo(applied.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> attedit_spec(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AtteditM>());
}

} // namespace zendral_engine::cmd::blocks::attedit
