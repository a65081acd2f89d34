// Hiding and isolating objects for the session, and SELECTSIMILAR.
#include "cmd/edit/selecttools.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::selecttools {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::KindId;
namespace utf8 = zendral_base::utf8;

namespace {

// The DXF record name of each kind, in kind order; a proxy records its own.
constexpr std::array<std::string_view, zendral_model::kKindCount> kSimilarDxfNames = {
    "LINE",        "POINT",  "CIRCLE",  "ARC",        "ELLIPSE",   "LWPOLYLINE",
    "POLYLINE",    "SPLINE", "HELIX",   "RAY",        "XLINE",     "TEXT",
    "MTEXT",       "ATTDEF", "INSERT",  "DIMENSION",  "MLINE",     "LEADER",
    "MULTILEADER", "HATCH",  "SOLID",   "TRACE",      "3DFACE",    "REGION",
    "VIEWPORT",    "IMAGE",  "WIPEOUT", "ACAD_TABLE", "TOLERANCE", "POLYLINE",
    "",
};

// Shared by the three refusals in run_selectsimilar: not an integer, too large, and negative. 255
// is all eight bits set.
constexpr std::string_view kSimilarMessage =
    "`mode` must be a SELECTSIMILARMODE bit code from 0 to 255";

// Starting from json::array() makes an empty list come out as [] and not null.
// SelectSimilarM::finish passes this output back in as the `handles` argument, so the format must
// stay one that targets can read.
json hex_list(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// The style name that bit 64 compares, for the kinds that have one.
std::optional<std::string_view> object_style(const EntityKind& kind) {
    // The switch on id() has already settled the kind, which is why the pointers from get are used
    // without a null test. The result is a view and not a copy, so it must not outlive the entity.
    switch (kind.id()) {
    case KindId::Text:
        return kind.get<zendral_model::Text>()->style;
    case KindId::MText:
        return kind.get<zendral_model::MText>()->style;
    case KindId::AttDef:
        return kind.get<zendral_model::Attrib>()->text.style;
    case KindId::Dimension:
        return kind.get<zendral_model::Dimension>()->style;
    case KindId::Leader:
        return kind.get<zendral_model::Leader>()->style;
    case KindId::MLeader:
        return kind.get<zendral_model::MLeader>()->style;
    // A hatch has its pattern name compared in place of a style.
    case KindId::Hatch:
        return kind.get<zendral_model::Hatch>()->pattern;
    case KindId::Table:
        return kind.get<zendral_model::Table>()->style;
    // No value differs from an empty name: an empty name is still compared, while a missing one
    // lets same_optional pass.
    default:
        return std::nullopt;
    }
}

// The name that bit 128 compares: a reference's block, an image's name (its
// path when the name is empty).
std::optional<std::string_view> object_name(const EntityKind& kind) {
    // Here get is the test itself, giving null when the entity is of another kind.
    if (const auto* ins = kind.get<zendral_model::Insert>()) return ins->block;
    if (const auto* img = kind.get<zendral_model::Image>())
        return img->name.empty() ? img->path : img->name;
    return std::nullopt;
}

// The tolerance is relative, with a floor for values below 1: at 0.5 a difference up to 1e-9
// counts as equal, at 1000 up to 1e-6. A NaN on either side is never equal.
bool same_scale(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Two optional names: equal ignoring ASCII case; a kind without one passes.
bool same_optional(std::optional<std::string_view> a, std::optional<std::string_view> b) {
    // This is why the style and name bits rule out no lines or circles, which have neither.
    if (!a || !b) return true;
    return utf8::ascii_iequal(*a, *b);
}

// Whether the candidate agrees with the reference in every property `mode`
// names; the types are already known to be equal.
bool agrees(const Entity& c, const Entity& r, std::uint32_t mode) {
    // Each test runs only when its bit is set, so under mode 0 the type alone decides. Under 130
    // the layer and name tests run: two references to block "Door" on layers "Walls" and "WALLS"
    // agree even if their colours differ.
    const zendral_model::Common& a = c.common;
    const zendral_model::Common& b = r.common;
    if ((mode & kSimilarColor) && !(a.color == b.color)) return false;
    if ((mode & kSimilarLayer) && !utf8::ascii_iequal(a.layer, b.layer)) return false;
    if ((mode & kSimilarLinetype) && !utf8::ascii_iequal(a.linetype, b.linetype)) return false;
    if ((mode & kSimilarLtscale) && !same_scale(a.ltscale, b.ltscale)) return false;
    if ((mode & kSimilarLineweight) && !(a.lineweight == b.lineweight)) return false;
    if ((mode & kSimilarPlotStyle) && !utf8::ascii_iequal(a.plotStyle.get(), b.plotStyle.get()))
        return false;
    if ((mode & kSimilarObjectStyle) && !same_optional(object_style(c.kind), object_style(r.kind)))
        return false;
    if ((mode & kSimilarName) && !same_optional(object_name(c.kind), object_name(r.kind)))
        return false;
    return true;
}

// The type a candidate is filed under: its DXF name in ASCII lower case.
std::string type_key(const EntityKind& kind) {
    // Two entries of the name table read "POLYLINE", so those two kinds are filed together and can
    // match each other.
    return utf8::ascii_lower(dxf_type_name(kind));
}

// What `agrees` compares of a reference under `mode`, as one text: two
// references with the same text select the same candidates, so only the
// first of them needs to be tried.
std::string signature(const Entity& r, std::uint32_t mode) {
    // A property compared in `agrees` must also be written here under the same bit. Otherwise two
    // references that differ in it would share a text, and the second would be dropped along with
    // its matches. Under mode 130 a reference to block "Door" on layer "Walls" gives "walls", a
    // null, "=door", a null.
    const zendral_model::Common& c = r.common;
    std::string out;
    // The closing null keeps neighbouring parts apart, so "ab" then "c" differs from "a" then
    // "bc".
    const auto add = [&out](std::string_view part) {
        out += part;
        out += '\0';
    };
    if (mode & kSimilarColor) add(c.color.name() + "/" + std::to_string(c.color.value.index()));
    if (mode & kSimilarLayer) add(utf8::ascii_lower(c.layer));
    if (mode & kSimilarLinetype) add(utf8::ascii_lower(c.linetype));
    // The exact bits are stricter than same_scale, which costs at most an extra reference to try.
    // Formatting the double itself would print six decimals and merge 1.0 with 1.0000001, which
    // same_scale tells apart.
    if (mode & kSimilarLtscale) add(std::to_string(std::bit_cast<std::uint64_t>(c.ltscale)));
    if (mode & kSimilarLineweight) add(c.lineweight.debug());
    if (mode & kSimilarPlotStyle) add(utf8::ascii_lower(c.plotStyle.get()));
    if (mode & kSimilarObjectStyle) {
        const auto style = object_style(r.kind);
        // The "=" prefix keeps a style really named "-" ("=-") distinct from having no style
        // ("-").
        add(style ? "=" + utf8::ascii_lower(*style) : std::string("-"));
    }
    if (mode & kSimilarName) {
        const auto name = object_name(r.kind);
        add(name ? "=" + utf8::ascii_lower(*name) : std::string("-"));
    }
    return out;
}

// Any error of the runner as a failure of the machine's step.
EngineResult<Step> as_step(const EngineResult<JsonValue>& ran, Session& session) {
    // A failed run returns before anything is echoed; a successful one always ends the machine.
    if (!ran) return fail(ran.error());
    const json& value = ran->get();
    echo_message(session, value);
    return Step::Done;
}

} // namespace

std::string_view dxf_type_name(const EntityKind& kind) {
    // The view returned for a proxy points into that proxy and lives no longer than it does; the
    // other names are literals.
    if (const auto* proxy = kind.get<zendral_model::Unknown>()) return proxy->dxf_type;
    // The kind's number is the index, so the table must follow the order of KindId. Too few names
    // would still compile and leave empty ones at the end.
    return kSimilarDxfNames[static_cast<std::size_t>(kind.id())];
}

namespace {

// Zero takes the plural form, "0 objects hidden".
UserText hidden_text(std::size_t count) {
    if (count == 1) return UserText("1 object hidden");
    return UserText("{n} objects hidden", {{"n", std::to_string(count)}});
}

} // namespace

std::string hidden_message(std::size_t count) {
    return hidden_text(count).text();
}

// Works in two passes: a read-only one that picks the handles worth hiding, then a change made
// only if there are some. The count returned is of newly hidden objects, not of handles given.
EngineResult<std::size_t> hide(Session& session, std::vector<Handle> handles) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    std::vector<Handle> kept;
    {
        const Drawing& drawing = *(*state)->drawing;
        std::unordered_set<Handle> seen;
        for (Handle h : handles) {
            // Handles already hidden or not in the drawing are skipped, and `seen` drops repeats
            // while keeping the order. Given A, A and B with B hidden already, only A is kept and
            // the result is 1.
            if (drawing.is_hidden_object(h) || !drawing.entity(h)) continue;
            if (seen.insert(h).second) kept.push_back(h);
        }
    }
    // With nothing to hide, doc_mut is not called at all.
    if (!kept.empty()) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        std::set<Handle>& hidden = (*drawing)->hidden;
        // Handles mostly come in draw order, which is mostly ascending: the
        // end is the right hint then, and costs nothing otherwise.
        for (Handle h : kept) hidden.insert(hidden.end(), h);
    }
    // Also reached when nothing was hidden, so a successful call always leaves the selection empty
    // and no hidden object stays selected.
    session.set_selection({});
    return kept.size();
}

EngineResult<JsonValue> run_hide(Session& session, const json& args) {
    auto chosen = targets(args, session.selection());
    if (!chosen) return fail(chosen.error());
    // Only an empty list is refused. If every object chosen is hidden already, the command
    // succeeds and reports 0.
    if (chosen->empty()) return fail(bad("hideobjects", "select objects to hide"));
    auto count = hide(session, std::move(*chosen));
    if (!count) return fail(count.error());
    return JsonValue(json{{"hidden", *count}, {"message", said_message(session, {hidden_text(*count)})}});
}

EngineResult<JsonValue> run_isolate(Session& session, const json& args) {
    auto chosen = targets(args, session.selection());
    if (!chosen) return fail(chosen.error());
    if (chosen->empty()) return fail(bad("isolateobjects", "select objects to isolate"));
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());

    // Isolating is hiding the complement: every entity walked in the current space that was not
    // chosen.
    std::vector<Handle> others;
    {
        const Drawing& drawing = *(*state)->drawing;
        // Without this test a list of handles that no longer exist would keep nothing back, and
        // the whole space would be hidden.
        if (std::none_of(chosen->begin(), chosen->end(),
                         [&](Handle h) { return drawing.entity(h) != nullptr; }))
            return fail(bad("isolateobjects", "none of the given objects exist"));
        const std::unordered_set<Handle> kept(chosen->begin(), chosen->end());
        if (const zendral_model::EntityStore* store = drawing.space(session.space())) {
            std::size_t walked = 0;
            for (const zendral_model::EntityPtr& e : *store) {
                // The count is compared before it is raised, so exactly kMaxWalked entities are
                // looked at before the walk stops.
                if (walked++ == kMaxWalked) break;
                // Entities already hidden are listed too, and `hide` leaves them out of its count.
                // In a space of five with one chosen and one other already hidden, four are listed
                // and three are reported.
                if (!kept.contains(e->handle)) others.push_back(e->handle);
            }
        }
    }
    auto count = hide(session, std::move(others));
    if (!count) return fail(count.error());
    return JsonValue(json{{"hidden", *count}, {"message", said_message(session, {hidden_text(*count)})}});
}

EngineResult<JsonValue> run_unisolate(Session& session, const json&) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    // Taken before the set is cleared, since the reply needs the number afterwards.
    const std::size_t count = (*state)->drawing->hidden.size();
    // Nothing hidden is a success, answered without asking for a changeable drawing.
    if (count == 0)
        return JsonValue(json{
            {"shown", 0},
            {"message", said_message(session, {UserText("No objects are isolated or hidden.")})}});
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->hidden.clear();
    const std::string message = said_message(
        session, {count == 1 ? UserText("1 object shown")
                             : UserText("{n} objects shown", {{"n", std::to_string(count)}})});
    return JsonValue(json{{"shown", count}, {"message", message}});
}

// The result follows the order of the space, not that of the references. References get no special
// treatment: they are in the result only if the walk meets them, visible, in `space`.
std::vector<Handle> similar_objects(const Drawing& drawing, const zendral_model::Space& space,
                                    std::span<const Handle> references, std::uint32_t mode) {
    // The references filed by type, so that a candidate is held only against
    // those of its own type, in the order they were given.
    std::unordered_map<std::string, std::vector<const Entity*>> by_type;
    std::unordered_set<std::string> seen;
    for (Handle h : references) {
        // The lookup covers the drawing and not just `space`, so a reference from elsewhere still
        // serves as a pattern. Unknown handles are skipped.
        const zendral_model::EntityPtr* found = drawing.entity(h);
        if (!found) continue;
        std::string type = type_key((*found)->kind);
        // With 500 lines on one layer as references and mode 2, only the first is kept, and each
        // candidate line is compared once instead of 500 times.
        if (!seen.insert(type + '\0' + signature(**found, mode)).second) continue;
        // `type` is moved only here, after its last use in the key above. The stored pointers
        // belong to the drawing, which must not change while they are in use.
        by_type[std::move(type)].push_back(found->get());
    }
    std::vector<Handle> out;
    if (by_type.empty()) return out;
    const zendral_model::EntityStore* store = drawing.space(space);
    if (!store) return out;

    std::size_t walked = 0;
    for (const zendral_model::EntityPtr& e : *store) {
        if (walked++ == kMaxWalked) break;
        if (!drawing.is_visible(*e)) continue;
        const auto refs = by_type.find(type_key(e->kind));
        if (refs == by_type.end()) continue;
        // Agreeing with one reference is enough, so several references select the union of their
        // matches.
        if (std::any_of(refs->second.begin(), refs->second.end(),
                        [&](const Entity* r) { return agrees(*e, *r, mode); }))
            out.push_back(e->handle);
    }
    return out;
}

EngineResult<JsonValue> run_selectsimilar(Session& session, const json& args) {
    auto chosen = targets(args, session.selection());
    if (!chosen) return fail(chosen.error());

    // The variable supplies the mode when the argument is absent or null; a given mode holds for
    // this call only and is not stored.
    std::uint32_t mode = session.settings.selectsimilarmode;
    if (const json* given = member(args, "mode"); given && !given->is_null()) {
        // A JSON integer only: 2.0 and "2" are refused like 2.5.
        if (!given->is_number_integer()) return fail(bad("selectsimilar", kSimilarMessage));
        // The JSON library keeps unsigned and signed integers apart, so each is read in its own
        // type. The range is tested at 64 bits, before narrowing: 4294967298 cut to 32 bits first
        // would pass as 2.
        if (given->is_number_unsigned()) {
            const auto v = given->get<std::uint64_t>();
            if (v > 255) return fail(bad("selectsimilar", kSimilarMessage));
            mode = static_cast<std::uint32_t>(v);
        } else {
            const auto v = given->get<std::int64_t>();
            if (v < 0 || v > 255) return fail(bad("selectsimilar", kSimilarMessage));
            mode = static_cast<std::uint32_t>(v);
        }
    }
    // Tested after the mode, so a bad mode is reported even when nothing is selected.
    if (chosen->empty()) return fail(bad("selectsimilar", "select objects to match"));
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());

    std::vector<Handle> found = similar_objects(*(*state)->drawing, session.space(), *chosen, mode);
    if (found.empty())
        return fail(bad("selectsimilar", "none of the given objects exist in the current space"));
    // The matches replace the old selection. Every refusal above returns earlier and leaves it as
    // it was.
    session.set_selection(std::move(found));
    // `found` has been moved from, so the reply is built from the selection the session now holds.
    const std::vector<Handle> selected = session.selection();
    return JsonValue(json{{"selected", selected.size()},
                          {"handles", hex_list(selected)},
                          {"message", said_message(session, {UserText("{n} found", {{"n", std::to_string(selected.size())}})})}});
}

// --- The typed SELECTSIMILAR ---

Prompt SelectSimilarM::prompt(const Session& session) {
    // While `settings` is set the machine asks for a number, offering the current value for Enter;
    // otherwise it shows the selecting phase's prompt with one more keyword.
    if (settings)
        return Prompt::make("Enter properties to match (SELECTSIMILARMODE bit code)",
                            Accept{.number = true, .enter = true})
            .with_default(std::to_string(session.settings.selectsimilarmode));
    return phase.prompt().kw({"SEttings"});
}

EngineResult<Step> SelectSimilarM::begin(Session& session) {
    // With a selection made beforehand the command runs at once and asks nothing. The handles are
    // copied and remembered first, because a successful run replaces the selection.
    if (session.settings.pickfirst && !session.selection_empty()) {
        std::vector<Handle> chosen = session.selection();
        session.remember_selection(chosen);
        auto ran = finish(session, chosen);
        // Refused: the objects stay gathered, to be added to or taken from.
        if (!ran) phase.picked = std::move(chosen);
        return ran;
    }
    phase = machines::SelectPhase{};
    return Step::Continue;
}

EngineResult<Step> SelectSimilarM::input(Session& session, Input in) {
    // Keywords and free text are treated alike. `word` points into `in`, which this call owns, and
    // stays null for every other kind of input.
    const std::string* word = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = &t->text;

    if (settings) {
        // Enter keeps the current mode and goes back to selecting.
        if (std::holds_alternative<Input::Enter>(in.v)) {
            settings = false;
            return Step::Continue;
        }
        // Points, picks and selections mean nothing while a number is asked.
        if (!word) return Step::Continue;
        // The value goes on as text, and sysvars::set decides whether it is valid. If it refuses,
        // `settings` stays true and the number is asked for again.
        auto set = sysvars::set(session, "SELECTSIMILARMODE", json(std::string(utf8::trim(*word))));
        if (!set) return fail(set.error());
        settings = false;
        return Step::Continue;
    }

    // Must come before the phase is fed, or the word would be taken as an answer to the selecting
    // prompt.
    if (word && utf8::ascii_iequal(utf8::trim(*word), "settings")) {
        settings = true;
        return Step::Continue;
    }
    machines::SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    // Ending the selecting with nothing gathered finishes the command quietly, without an error.
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
    return finish(session, std::get<machines::SelectOutcome::Selected>(outcome.v).handles);
}

// Goes through the same runner as the JSON form. No `mode` is passed, so the variable applies,
// including a value just typed under SEttings.
EngineResult<Step> SelectSimilarM::finish(Session& session, const std::vector<Handle>& handles) {
    return as_step(run_selectsimilar(session, json{{"handles", hex_list(handles)}}), session);
}

EngineResult<std::unique_ptr<Interactive>> start_selectsimilar(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelectSimilarM>());
}

EngineResult<std::unique_ptr<Interactive>> start_isolate(const Session&) {
    // The general selecting machine needs only names here; the first is the row's name in the
    // command table and must keep matching it.
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("isolateobjects", "ISOLATEOBJECTS"));
}

EngineResult<std::unique_ptr<Interactive>> start_hide(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("hideobjects", "HIDEOBJECTS"));
}

} // namespace zendral_engine::cmd::selecttools
