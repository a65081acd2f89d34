// The typed PEDIT: the first question, the conversion offer, the main menu
// with its width and join questions, and the command's own Undo. The vertex
// editor's states are in pedit_vertex/vertex_editor.cpp.
#include "pedit_machine.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/objectedit/pedit.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::objectedit {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::EntityKind;
using zendral_model::Handle;

// Drives the typed command as a state machine: prompt() words the question for the current
// `state`, input() routes the reply to that state's handler, and the handler acts and moves
// `state` on. A target comes from a single selected entity or from a pick, and a line or an arc
// passes through the conversion offer before the menu. Edits made from the menu push the old
// geometry on `snapshots` before they write, and undo() pops it again. The vertex editor's states
// fall to the default branches, which hand the call to the vertex methods.
constexpr std::string_view kPeditMenuInvalidKeyword = "Invalid option keyword.";
constexpr std::string_view kPeditNoPolyline = "No polyline.";
constexpr std::string_view kPeditBadWidth = "Requires a non-negative width.";

bool pedit_is_line_or_arc(const EntityKind& kind) {
    return kind.get<zendral_model::Line>() != nullptr || kind.get<zendral_model::Arc>() != nullptr;
}

// A JSON number, or null when it is not finite.
json pedit_number(double v) {
    // JSON has no way to write NaN or infinity, so null stands in for them.
    return std::isfinite(v) ? json(v) : json(nullptr);
}

} // namespace

// Keyword and typed text are read alike, so the handlers need not care which of the two arrived.
// Only the ends are trimmed: "  Edit Vertex " becomes "edit vertex" with its inner blank kept. An
// empty reply is still a word, so a caller must test empty() before it looks at front().
std::optional<std::string> pedit_reply_word(const Input& in) {
    std::string_view text;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        text = k->text;
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        text = t->text;
    } else {
        return std::nullopt;
    }
    return zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
}

std::optional<double> pedit_width_text(std::string_view text) {
    const std::optional<double> v = units::parse_distance(text);
    // NaN needs its own test because `NaN < 0.0` is false and would let it through. A distance of
    // 0 is accepted, -1 is not.
    if (!v || std::isnan(*v) || *v < 0.0) return std::nullopt;
    return *v;
}

// Hands out a copy, so a caller such as decurve() can alter the result freely; the drawing changes
// only once set_kind writes it back.
std::optional<zendral_model::LwPolyline> PeditM::poly(const Session& session) const {
    if (!target) return std::nullopt;
    auto e = curves::entity(session, *target);
    if (!e) return std::nullopt;
    const auto* p = e->kind.get<zendral_model::LwPolyline>();
    if (p == nullptr) return std::nullopt;
    return *p;
}

// Pushes nothing when the target cannot be read. A caller that wants to roll back must therefore
// remember the stack's size beforehand instead of popping one entry blindly.
void PeditM::snapshot(const Session& session) {
    if (!target) return;
    if (auto e = curves::entity(session, *target)) snapshots.push_back(e->kind);
}

json PeditM::tangents_json(const Session& session) const {
    json out = json::array();
    const std::optional<zendral_model::LwPolyline> p = poly(session);
    if (!p) return out;
    for (std::size_t i = 0; i < p->vertices.size(); ++i) {
        const zendral_geom::Vec2 at = p->vertices[i].p;
        for (const PeditTangent& t : vertex_tangents) {
            // Tangents are matched by position, not by a stored index, so they still find their
            // vertex after others are inserted or removed before it. Two vertices at the same
            // point both get the tangent, and where two stored tangents share a point the earlier
            // one wins because the loop stops at the first match.
            if (t.point.dist(at) > 1e-9) continue;
            out.push_back(
                json{{"index", i},
                     {"direction", {pedit_number(t.direction.x), pedit_number(t.direction.y)}}});
            break;
        }
    }
    return out;
}

EngineResult<void> PeditM::undo_split(Session& session) {
    // The stack's length tells whether the newest Break is the next change to undo. If a Break
    // left 3 snapshots and two more options made it 5, the first two undos find 5 and 4 and delete
    // nothing; the third finds 3 and removes the added pieces. Breaks nest in the same order as
    // the snapshots, so looking at the last one is enough.
    if (splits.empty() || splits.back().count != snapshots.size()) return {};
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    // A handle already gone is passed over.
    for (Handle h : splits.back().handles) (*d)->remove_entity(h);
    splits.pop_back();
    return {};
}

EngineResult<void> PeditM::apply(Session& session, std::string_view option, const json& args) {
    if (!target) return fail(other(kPeditNoPolyline));
    // The old size is kept because snapshot() may push one entry or none. Cutting back to it after
    // a failure suits both cases and keeps the next Undo from being spent on a change that never
    // happened.
    const std::size_t before = snapshots.size();
    snapshot(session);
    auto done = pedit_apply(session, *target, option, args);
    if (!done) {
        snapshots.resize(before);
        return fail(done.error());
    }
    return {};
}

// Sets `target` and the next state together. For a line or an arc `picked_vertices` stays as it is
// here, since there are no polyline vertices yet; convert_input() fills it after the conversion.
bool PeditM::take(const Session& session, Handle handle, const EntityKind& kind) {
    if (pedit_is_line_or_arc(kind)) {
        target = handle;
        state = PeditState::ConvertOffer;
        return true;
    }
    if (kind.get<zendral_model::LwPolyline>() != nullptr) {
        target = handle;
        // A spline-fit polyline's own vertices are its frame, a curve-fit
        // one's those the fit did not add.
        if (auto p = poly(session)) picked_vertices = p->placed_vertices();
        state = PeditState::MainOption;
        return true;
    }
    return false;
}

EngineResult<Step> PeditM::begin(Session& session) {
    const std::vector<Handle> chosen = session.selection();
    // With no selection or several objects the machine stays at its first question. A single
    // object of an unsuitable kind does the same, as the result of take() is ignored and no error
    // is raised.
    if (chosen.size() != 1) return Step::Continue;
    auto e = curves::entity(session, chosen.front());
    if (!e) return fail(e.error());
    (void)take(session, chosen.front(), e->kind);
    return Step::Continue;
}

Prompt PeditM::prompt(const Session& session) {
    switch (state) {
    case PeditState::PickPolyline:
        return Prompt::make("Select polyline", {.point = true, .enter = true}).kw({"Multiple"});
    case PeditState::ConvertOffer:
        // Any word is an answer: one that begins with n declines.
        return Prompt::make("Object selected is not a polyline. Do you want to turn it into one?",
                            {.text = true, .enter = true})
            .kw({"Yes", "No"})
            .with_default("Y");
    case PeditState::MainOption: {
        // Read afresh for each prompt, so the first word follows the polyline's present state
        // after a close, an open or an undo. An unreadable target counts as not closed and shows
        // "Close". The word is only a hint: option_input() accepts both in either state.
        const std::optional<zendral_model::LwPolyline> p = poly(session);
        const bool closed = p && p->closed;
        // Text, so that a blank stays inside "edit vertex" and "ltype gen".
        return Prompt::make("Enter an option", {.text = true, .enter = true})
            .kw({closed ? "Open" : "Close", "Join", "Width", "Edit vertex", "Fit", "Spline",
                 "Decurve", "Ltype gen", "Reverse", "Undo"});
    }
    case PeditState::AllWidth:
        return Prompt::make("Specify new width for all segments", {.number = true, .enter = true});
    case PeditState::JoinSelect:
        return select.prompt();
    default:
        return vertex_prompt(session);
    }
}

EngineResult<Step> PeditM::input(Session& session, Input in) {
    switch (state) {
    case PeditState::PickPolyline:
        return pick_input(session, in);
    case PeditState::ConvertOffer:
        return convert_input(session, in);
    case PeditState::MainOption:
        return option_input(session, in);
    case PeditState::AllWidth:
        return width_input(session, in);
    case PeditState::JoinSelect:
        return join_input(session, in);
    default:
        return vertex_input(session, in);
    }
}

std::vector<zendral_model::Entity> PeditM::preview(const Session& session,
                                                   zendral_geom::Vec2 cursor) {
    switch (state) {
    case PeditState::PickPolyline:
    case PeditState::ConvertOffer:
    case PeditState::MainOption:
    case PeditState::AllWidth:
    case PeditState::JoinSelect:
        return {};
    default:
        return vertex_preview(session, cursor);
    }
}

EngineResult<Step> PeditM::pick_input(Session& session, const Input& in) {
    if (const auto* point = std::get_if<Input::Point>(&in.v)) {
        const std::optional<Handle> hit = curves::pick_at(session, point->p);
        if (!hit) return fail(other(UserText("*Invalid selection*")));
        auto e = curves::entity(session, *hit);
        if (!e) return fail(e.error());
        if (!take(session, *hit, e->kind)) {
            // A refused pick leaves no target behind and `state` unchanged, so the next point is
            // treated as a new pick.
            target.reset();
            return fail(other(UserText("Object selected is not a polyline.")));
        }
        // The target shows highlighted while it is edited.
        session.set_selection({*hit});
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Keyword>(in.v))
        return fail(other(UserText("Select one polyline (Multiple is available through the JSON form).")));
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
    return Step::Continue;
}

EngineResult<Step> PeditM::convert_input(Session& session, const Input& in) {
    // Only a word starting with "n" declines, so "no" and "nope" both end the command with the
    // object untouched. Enter gives no word and an empty text has no first letter; both go on to
    // convert, in line with the default "Y".
    if (const std::optional<std::string> word = pedit_reply_word(in);
        word && !word->empty() && word->front() == 'n')
        return Step::Done;
    if (!target) return fail(other(UserText("No object.")));
    auto e = curves::entity(session, *target);
    if (!e) return fail(e.error());
    std::optional<zendral_model::LwPolyline> converted = as_lwpoly(e->kind);
    if (!converted) return fail(other(UserText("Cannot convert.")));
    // Copied before `converted` is moved into the entity, and stored in `picked_vertices` only
    // after set_kind succeeds, so a failed write leaves both that field and `state` as they were.
    std::vector<zendral_geom::PolyVertex> vertices = converted->vertices;
    // No snapshot: the command's Undo stops at the converted polyline.
    if (auto r = set_kind(session, *target, EntityKind{std::move(*converted)}); !r)
        return fail(r.error());
    picked_vertices = std::move(vertices);
    state = PeditState::MainOption;
    return Step::Continue;
}

EngineResult<Step> PeditM::option_input(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) {
        session.set_selection({});
        return Step::Done;
    }
    const std::optional<std::string> word = pedit_reply_word(in);
    if (!word) return Step::Continue; // a point or a selection
    const std::string& w = *word;
    // A reply must be the single letter or the whole word: "w" and "width" match, "wid" is refused
    // as an invalid keyword, and so is an empty text.
    const auto is = [&w](std::string_view letter, std::string_view full) {
        return w == letter || w == full;
    };
    EngineResult<void> done{};
    if (is("c", "close")) {
        done = apply(session, "close", json::object());
    } else if (is("o", "open")) {
        done = apply(session, "open", json::object());
    } else if (is("j", "join")) {
        // A fresh selection phase, so that objects gathered for an earlier join are not carried
        // into this one.
        select = machines::SelectPhase{};
        state = PeditState::JoinSelect;
    } else if (is("w", "width")) {
        state = PeditState::AllWidth;
    } else if (is("e", "edit vertex")) {
        // The vertex editor always opens at the first vertex, whatever vertex it was left on
        // before.
        current = 0;
        state = PeditState::VertexOption;
    } else if (is("f", "fit")) {
        // The list is built at this moment because its indices refer to the vertices as they are
        // now; an earlier edit may have shifted them.
        done = apply(session, "fit", json{{"tangents", tangents_json(session)}});
    } else if (is("s", "spline")) {
        done = apply(session, "spline", json::object());
    } else if (is("r", "reverse")) {
        done = apply(session, "reverse", json::object());
    } else if (is("l", "ltype gen")) {
        // No "on": the kernel toggles the flag.
        done = apply(session, "ltypegen", json::object());
    } else if (is("d", "decurve")) {
        done = decurve(session);
    } else if (is("u", "undo")) {
        done = undo(session);
    } else {
        return fail(other(kPeditMenuInvalidKeyword));
    }
    // On failure `state` has not moved, so the menu question stands. Join, Width and Edit vertex
    // cannot fail here, as they only switch state and leave `done` at success.
    if (!done) return fail(done.error());
    return Step::Continue;
}

EngineResult<Step> PeditM::width_input(Session& session, const Input& in) {
    const auto* text = std::get_if<Input::Text>(&in.v);
    // Enter, or any other reply that is not text, returns to the menu without touching the widths.
    // A text that is no valid width fails below with `state` still at AllWidth, so the same
    // question is put again.
    if (text == nullptr) {
        state = PeditState::MainOption;
        return Step::Continue;
    }
    const std::optional<double> width = pedit_width_text(text->text);
    if (!width) return fail(other(kPeditBadWidth));
    if (auto r = apply(session, "width", json{{"width", *width}}); !r) return fail(r.error());
    state = PeditState::MainOption;
    return Step::Continue;
}

EngineResult<Step> PeditM::join_input(Session& session, const Input& in) {
    const machines::SelectOutcome outcome = select.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    const auto* chosen = std::get_if<machines::SelectOutcome::Selected>(&outcome.v);
    // The selection ended without objects to join, so the menu returns with the polyline and the
    // snapshot stack unchanged.
    if (chosen == nullptr) {
        state = PeditState::MainOption;
        return Step::Continue;
    }
    // A refused join asks for objects afresh.
    select = machines::SelectPhase{};
    if (!target) return fail(other(kPeditNoPolyline));
    snapshot(session);
    auto joined = pedit_join(session, *target, chosen->handles, 0.0);
    if (!joined) return fail(joined.error());
    session.echo(UserText("{n} segments added to polyline", {{"n", std::to_string(*joined)}}));
    session.set_selection({*target});
    state = PeditState::MainOption;
    return Step::Continue;
}

// Rebuilds the polyline from `picked_vertices` instead of asking the kernel, while settings such
// as the closed flag are kept from the present geometry. A polyline picked with 4 vertices and
// joined up to 7 comes back with 4. Without stored vertices the kernel's own "decurve" runs.
EngineResult<void> PeditM::decurve(Session& session) {
    if (!target) return fail(other(kPeditNoPolyline));
    const std::size_t before = snapshots.size();
    snapshot(session);
    const std::optional<zendral_model::LwPolyline> now = poly(session);
    if (!now || !picked_vertices) {
        // apply() takes its own snapshot, so the one just pushed must go first; otherwise this
        // single change would need two undos.
        snapshots.resize(before);
        return apply(session, "decurve", json::object());
    }
    // Back to the vertices as picked, every segment straight: what Fit,
    // Spline, Join and the vertex editor added since is dropped.
    zendral_model::LwPolyline straight = *now;
    straight.vertices = *picked_vertices;
    for (zendral_geom::PolyVertex& v : straight.vertices) v.bulge = 0.0;
    straight.frame.clear();
    straight.curve_fit.clear();
    straight.curve_type = 0;
    return set_kind(session, *target, EntityKind{std::move(straight)});
}

EngineResult<void> PeditM::undo(Session& session) {
    // The Break's pieces must go before the pop below, because undo_split() compares against the
    // stack's length while the Break's snapshot is still on it. If the deletion fails, the
    // snapshot stays and the geometry is not restored.
    if (auto r = undo_split(session); !r) return r;
    if (snapshots.empty()) return {};
    EntityKind previous = std::move(snapshots.back());
    snapshots.pop_back();
    if (!target) return {};
    return set_kind(session, *target, std::move(previous));
}

EngineResult<std::unique_ptr<Interactive>> start_pedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PeditM>());
}

} // namespace zendral_engine::cmd::objectedit
