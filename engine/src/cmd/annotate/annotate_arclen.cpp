// Arc length dimensions: the arc read from the drawing, its narrowing to two
// points, the JSON runner and the typed machine.
#include "cmd/annotate/annotate_arclen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::DimKind;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// The JSON runner and the typed command both read a handle into an `ArcSpan`, build the dimension
// with `arclen_kind` and store it through `add_dim`. Only the typed command can narrow the span
// first. Its progress lives in `text`, `partial` and `arc`, and `prompt` and `input` test these in
// the same order, so a change to one order needs the same change in the other.
constexpr std::string_view kArcLenCmd = "dimarc";
constexpr double kArcLenTurn = 2.0 * std::numbers::pi;

} // namespace

std::optional<ArcSpan> arc_span_of(const Session& session, Handle handle) {
    if (!session.has_document()) return std::nullopt;
    const auto* e = session.docs[session.current].drawing->entity(handle);
    const auto* a = e ? (*e)->kind.get<zendral_model::Arc>() : nullptr;
    if (!a) return std::nullopt;
    return ArcSpan{a->center.xy(), std::abs(a->radius), normalize_angle(a->start),
                   normalize_angle(a->end)};
}

std::optional<ArcSpan> narrow_arc(const ArcSpan& arc, Vec2 a, Vec2 b) {
    // Normalizing handles an arc that passes angle 0: from 350° to 20° the sweep is 30°.
    double sweep = normalize_angle(arc.end - arc.start);
    if (sweep <= 1e-9) sweep = kArcLenTurn; // a closed arc
    // How far round from the arc's start the point's direction lies.
    const auto along = [&](Vec2 p) {
        // Measured from the arc's start, not from angle 0: on an arc starting at 350°, a point at
        // 10° gives 20°.
        double t = normalize_angle(
            normalize_angle(std::atan2(p.y - arc.center.y, p.x - arc.center.x)) - arc.start);
        // On a closed arc the start direction therefore counts as 360°; on an open one the next
        // line turns it back into 0.
        if (t <= 1e-9) t = kArcLenTurn;
        // Outside the arc the shorter way round decides. On an arc from 0° to 90°, 200° is 110°
        // past the end and 160° before the start, so it becomes 90°; 300° becomes 0. A tie goes to
        // the start.
        if (t > sweep) t = t - sweep < kArcLenTurn - t ? sweep : 0.0;
        return t;
    };
    const double ta = along(a);
    const double tb = along(b);
    // Sorting makes the order of the two picks irrelevant.
    const double lo = std::min(ta, tb);
    const double hi = std::max(ta, tb);
    // Equal angles in an `ArcSpan` mean a whole circle, so an empty part must not be returned as a
    // span. Two points beyond the same end also stop here: 100° and 120° on an arc from 0° to 90°
    // both become 90°.
    if (hi - lo <= 1e-9) return std::nullopt;
    return ArcSpan{arc.center, arc.radius, normalize_angle(lo + arc.start),
                   normalize_angle(hi + arc.start)};
}

// The end points are computed from the span, so a narrowed arc is measured between its new ends.
// For a closed arc the two points coincide.
EntityKind arclen_kind(const Session& session, const ArcSpan& arc, Vec2 at) {
    return dim(session, DimKind{DimKind::ArcLength{}}, "", at,
               Vec2::polar(arc.center, arc.radius, arc.start),
               Vec2::polar(arc.center, arc.radius, arc.end), arc.center, {});
}

EngineResult<JsonValue> run_arclen(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad(kArcLenCmd, "`handle` of an arc is required"));
    auto at = point_req(kArcLenCmd, args, "at");
    if (!at) return fail(at.error());
    // Checked before the lookup, which also gives none without a document and would then be
    // reported as "not an arc".
    if (!session.has_document()) return fail(EngineError::no_document());
    // Only the first handle is used; further ones are ignored.
    const auto arc = arc_span_of(session, handles->front());
    if (!arc) return fail(bad(kArcLenCmd, "object is not an arc"));
    // Written as a negation so that a NaN radius is refused too.
    if (!(arc->radius > 0.0)) return fail(bad(kArcLenCmd, "the arc has no radius"));
    auto added = add_dim(session, arclen_kind(session, *arc, *at));
    if (!added) return fail(added.error());
    return JsonValue(json{{"handle", added->hex()}});
}

// --- The typed DIMARC ---

Prompt ArcLenM::prompt(const Session&) {
    if (auto pending = text.prompt()) return *pending;
    constexpr Accept kPointOrEnter{.point = true, .enter = true};
    if (partial) {
        if (partial->empty())
            return Prompt::make("Specify first point for arc length dimension", kPointOrEnter);
        Prompt p = Prompt::make("Specify second point for arc length dimension", kPointOrEnter);
        p.base = partial->front();
        return p;
    }
    if (!arc) return Prompt::make("Select arc or polyline arc segment", kPointOrEnter);
    return Prompt::make("Specify arc length dimension location", kPointOrEnter)
        .kw({"Mtext", "Text", "Angle", "Partial"});
}

EngineResult<Step> ArcLenM::input(Session& session, Input in) {
    if (text.answer(session, in)) return Step::Continue;
    const auto* point = std::get_if<Input::Point>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    if (partial) {
        // Enter leaves Partial with the arc as it was and does not cancel the command.
        if (enter) {
            partial.reset();
        } else if (point && partial->empty()) {
            partial->push_back(point->p);
        } else if (point) {
            // `arc` is set here, since the Partial keyword is reached only after a pick. A second
            // Partial narrows the part already kept, not the original arc.
            if (auto narrowed = narrow_arc(*arc, partial->front(), point->p))
                arc = narrowed;
            else
                session.echo(UserText("The two points must be different."));
            partial.reset();
        }
        return Step::Continue;
    }
    if (!arc) {
        if (enter) return Step::Cancelled;
        if (!point) return Step::Continue;
        const std::optional<Handle> hit = pick_at(session, point->p);
        // A miss or another kind of entity leaves `arc` empty, so the same question is asked
        // again.
        arc = hit ? arc_span_of(session, *hit) : std::nullopt;
        if (!arc) session.echo(UserText("Select an arc."));
        return Step::Continue;
    }
    if (point) {
        auto added = add_dim(session, text.apply(arclen_kind(session, *arc, point->p)));
        if (!added) return fail(added.error());
        return Step::Done;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // An empty list differs from none: it means that the first point is awaited.
        if (k->text == "Partial")
            partial.emplace();
        else
            text.keyword(k->text);
        return Step::Continue;
    }
    return enter ? Step::Cancelled : Step::Continue;
}

std::vector<zendral_model::Entity> ArcLenM::preview(const Session& session, Vec2 cursor) {
    if (!arc || partial) return {};
    std::vector<zendral_model::Entity> out;
    // Built by the same calls as the placed dimension, but never added to the drawing.
    out.push_back(zendral_model::Entity{
        {}, session.current_common(), text.apply(arclen_kind(session, *arc, cursor))});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_arclen(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ArcLenM>());
}

} // namespace zendral_engine::cmd::annotate
