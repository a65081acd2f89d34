// DIMCONTINUE and DIMBASELINE: the next dimension of a chain, the spacing of
// baseline dimensions, the JSON runner that adds many at once and the typed
// machine that adds one per click.
#include <cmath>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/annotate/annotate_dimedit.hpp"
#include "cmd/annotate/annotate_linear.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::DimKind;
using zendral_model::Dimension;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// Zero and negative values fail as well as NaN and infinity, so a zero scale counts as not set and
// the next source is tried.
bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

// The direction the dimension line of a linear or aligned dimension runs.
Vec2 chain_direction(const Dimension& d) {
    // A linear dimension keeps the angle of its line whatever its origins are. An aligned one
    // follows them: p13 (0,0) and p14 (3,4) give (0.6,0.8). Origins that coincide give the zero
    // vector, with which a baseline dimension gets no offset in `chained`.
    if (const auto* linear = std::get_if<DimKind::Linear>(&d.kind.v))
        return {std::cos(linear->rotation), std::sin(linear->rotation)};
    const Vec2 span = d.p14.xy() - d.p13.xy();
    const double len = span.len();
    return len > 1e-9 ? span * (1.0 / len) : Vec2{0.0, 0.0};
}

EntityKind boxed_dim(Dimension d) { return EntityKind{zendral_model::Boxed<Dimension>(std::move(d))}; }

// Puts the session's last dimension back along with the drawing when a chain
// fails: the drawing rolls back, so the handles made meanwhile name nothing.
template <class Change>
auto chain_all_or_nothing(Session& session, Change&& change) {
    // Must be read before the change runs, because every dimension added to the chain overwrites
    // `last_dim`.
    const std::optional<Handle> last = session.last_dim;
    auto result = all_or_nothing(session, std::forward<Change>(change));
    if (!result.ok()) session.last_dim = last;
    return result;
}

} // namespace

// The dimension a chain may go on from, or null when there is no document, the handle no longer
// names an entity, or it names something other than a linear or aligned dimension. The pointer
// leads into the drawing, so callers look it up again after each addition and do not keep it.
const Dimension* last_linear(const Session& session) {
    const auto* d = drawing_of(session);
    if (!d || !session.last_dim) return nullptr;
    const auto* e = d->entity(*session.last_dim);
    if (!e) return nullptr;
    const auto* dim = (*e)->kind.get<Dimension>();
    if (!dim) return nullptr;
    const bool linear = std::holds_alternative<DimKind::Linear>(dim->kind.v) ||
                        std::holds_alternative<DimKind::Aligned>(dim->kind.v);
    return linear ? dim : nullptr;
}

// The distance between stacked dimension lines in drawing units: the style's spacing times the
// scale, so 0.38 at scale 2 gives 0.76. The previous dimension's own overrides are laid over its
// style, and an unknown style name counts as a default `DimStyle`.
double baseline_spacing(const Session& session, const Dimension& previous) {
    constexpr double kFallback = 0.38;
    const auto* d = drawing_of(session);
    if (!d) return kFallback;
    const zendral_model::DimStyle* named = d->dim_style(previous.style);
    const zendral_model::DimStyle style =
        (named ? *named : zendral_model::DimStyle{}).with_overrides(previous.overrides.get());
    double scale = 1.0;
    // The style's scale comes first, then DIMSCALE from the header, then 1. A value that is zero,
    // negative or not finite is passed over at each stage.
    if (positive_finite(style.scale)) {
        scale = style.scale;
    } else if (const auto* v = d->header.get("DIMSCALE")) {
        if (const auto s = v->as_f64(); s && positive_finite(*s)) scale = *s;
    }
    const double spacing = style.baselineSpacing * scale;
    return std::isfinite(spacing) ? spacing : kFallback;
}

// Builds the next link without touching the drawing, so the runner, the click and the preview
// share one geometry. The caller still has to measure it, since the measurement copied here
// belongs to the previous dimension.
Dimension chained(const Session& session, const Dimension& previous, bool baseline, Vec2 point) {
    // Kind, text position, p15/p16, measurement, text rotation, style and
    // overrides come along; text, block, placement, associations and marks
    // start afresh.
    Dimension next;
    next.kind = previous.kind;
    next.textMid = previous.textMid;
    next.p15 = previous.p15;
    next.p16 = previous.p16;
    next.measurement = previous.measurement;
    next.textRotation = previous.textRotation;
    next.style = previous.style;
    next.overrides = previous.overrides;

    const Vec2 defpt = previous.defpt.xy();
    if (baseline) {
        // The line moves away from the first origin, at right angles to its own direction. With
        // direction (1,0), p13 (0,0), defpt (0,5) and spacing 0.38, s = 5 and the new defpt is
        // (0,5.38); with defpt (0,-5), s = -5 and it is (0,-5.38). The first origin itself stays,
        // so every link measures from it.
        const Vec2 d = chain_direction(previous);
        const Vec2 p13 = previous.p13.xy();
        const Vec2 n{-d.y, d.x};
        // Which side of the first origin the dimension line lies on; on the
        // line itself counts as the left of d.
        const double s = d.x * (defpt.y - p13.y) - d.y * (defpt.x - p13.x);
        const double spacing = baseline_spacing(session, previous);
        const double k = s >= 0.0 ? spacing : -spacing;
        const Vec2 moved = defpt + n * k;
        next.defpt = {moved.x, moved.y, 0.0};
        next.p13 = {p13.x, p13.y, 0.0};
    } else {
        // A continued dimension stays on the same dimension line and starts where the previous one
        // ended: the old p14 becomes the new p13.
        next.defpt = {defpt.x, defpt.y, 0.0};
        next.p13 = {previous.p14.x, previous.p14.y, 0.0};
    }
    next.p14 = {point.x, point.y, 0.0};
    return next;
}

// All points are parsed before the drawing changes, so a malformed one is refused with nothing
// added. An empty list succeeds with no handles, even when there is no dimension to chain from,
// because that is looked up once per point.
EngineResult<JsonValue> chain_run(Session& session, const json& args, bool baseline) {
    const std::string_view cmd = baseline ? "dimbaseline" : "dimcontinue";
    const json* list = member(args, "points");
    if (!list || !list->is_array()) return fail(bad(cmd, "`points` is required"));
    // Tested before the reserve, so an oversized list is refused before memory is set aside for
    // it.
    if (list->size() > kMaxChainPoints) return fail(bad(cmd, "at most 100000 `points` per call"));
    std::vector<Vec2> points;
    points.reserve(list->size());
    for (const json& value : *list) {
        const auto p = point_value(value);
        if (!p) return fail(bad(cmd, "`points` must be a list of points"));
        points.push_back(*p);
    }
    const auto* drawing = drawing_of(session);
    if (!drawing) return fail(EngineError::no_document());

    // One index for the whole call: the points are many, the space is the same.
    std::optional<assoc::SnapIndex> snaps;
    if (assoc_enabled(session)) snaps = assoc::SnapIndex::build(*drawing, session.layout_space());

    return chain_all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        std::vector<Handle> made;
        made.reserve(points.size());
        for (const Vec2 p : points) {
            // Looked up afresh on each round, since the dimension just added is the one to go on
            // from. Starting from 0–10, the points 25 and 40 give 10–25 and 25–40 when continuing,
            // and 0–25 and 0–40 from a baseline.
            const Dimension* previous = last_linear(session);
            if (!previous) return fail(bad(cmd, "no linear dimension to continue"));
            Dimension next = chained(session, *previous, baseline, p);
            if (snaps)
                next.assoc = snaps->auto_assoc({{"p13", next.p13.xy()}, {"p14", next.p14.xy()}});
            EntityKind kind = boxed_dim(std::move(next));
            // Replaces the measurement carried over from the previous dimension; it has to come
            // before the entity is handed to the session.
            measure_new(session, kind);
            auto h = session.add_entity(std::move(kind));
            if (!h) return fail(h.error());
            // Moves the chain on by one link. If a later point fails, `chain_all_or_nothing`
            // restores the old value.
            session.last_dim = *h;
            made.push_back(*h);
        }
        return JsonValue(json{{"handles", handles_json(made)}});
    });
}

EngineResult<JsonValue> run_continue(Session& session, const json& args) {
    return chain_run(session, args, false);
}

EngineResult<JsonValue> run_baseline(Session& session, const json& args) {
    return chain_run(session, args, true);
}

// --- ChainM ---

EngineResult<Step> ChainM::begin(Session& session) {
    // With nothing to chain from, the machine ends at once with a message to the user and not with
    // an error.
    if (last_linear(session)) return Step::Continue;
    session.echo(UserText("No linear dimension to continue. Create one with DIMLINEAR first."));
    return Step::Done;
}

Prompt ChainM::prompt(const Session& session) {
    if (selecting)
        return Prompt::make(baseline ? "Select base dimension" : "Select continued dimension",
                            {.point = true, .enter = true});
    Prompt p = Prompt::make("Specify a second extension line origin", {.point = true, .enter = true})
                   .kw({"Select", "Undo"})
                   .with_default("Select");
    // The base is the origin the new dimension will start from, the same point that `chained` uses
    // as its p13.
    if (const Dimension* previous = last_linear(session))
        p.base = baseline ? previous->p13.xy() : previous->p14.xy();
    return p;
}

EngineResult<Step> ChainM::input(Session& session, Input in) {
    if (selecting) return select(session, in);
    // Enter takes the default, Select: the next dimension to chain from.
    if (std::holds_alternative<Input::Enter>(in.v)) {
        selecting = true;
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "Select") selecting = true;
        // `created` holds only what this machine added, so Undo cannot reach dimensions that were
        // there before it started; with none left it does nothing.
        if (k->text == "Undo" && !created.empty()) {
            const Handle undone = created.back();
            auto d = session.doc_mut();
            if (!d) return fail(d.error());
            (*d)->remove_entity(undone);
            created.pop_back();
            session.last_dim = created.empty() ? std::nullopt : std::optional{created.back()};
        }
        return Step::Continue;
    }
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (!point) return Step::Continue;
    const Dimension* previous = last_linear(session);
    // Tested on every click and not only in `begin`, because the last dimension can be gone by
    // now.
    if (!previous) return fail(EngineError::message(UserText("no linear dimension")));
    // `add_dim` finds the associations, measures the dimension and sets `last_dim`, so the next
    // click chains from this one without further steps here.
    auto h = add_dim(session, boxed_dim(chained(session, *previous, baseline, point->p)));
    if (!h) return fail(h.error());
    created.push_back(*h);
    return Step::Continue;
}

EngineResult<Step> ChainM::select(Session& session, const Input& in) {
    // Enter at the point prompt leads here, so pressing it twice ends the command.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (!point) return Step::Continue;
    const std::optional<Handle> hit = pick_at(session, point->p);
    if (!hit) {
        session.echo(UserText("*Invalid selection*"));
        return Step::Continue;
    }
    // The picked dimension is the one the next point chains from.
    const std::optional<Handle> last = session.last_dim;
    // The pick is put into `last_dim` on trial, so that `last_linear` can judge it by the same
    // test the chain uses. If it fails, the old value returns and the chain can still go on from
    // there.
    session.last_dim = hit;
    if (!last_linear(session)) {
        session.last_dim = last;
        session.echo(UserText("Select a linear or aligned dimension."));
        return Step::Continue;
    }
    selecting = false;
    return Step::Continue;
}

// Runs the same `chained` as a click, with the cursor as the point, so the shape shown is the one
// a click would build. Nothing is added and `last_dim` stays as it is.
std::vector<Entity> ChainM::preview(const Session& session, Vec2 cursor) {
    if (selecting) return {};
    const Dimension* previous = last_linear(session);
    if (!previous) return {};
    std::vector<Entity> out;
    out.push_back(Entity{{}, session.current_common(),
                         boxed_dim(chained(session, *previous, baseline, cursor))});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_continue(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<ChainM>());
}

EngineResult<std::unique_ptr<Interactive>> start_baseline(const Session&) {
    auto m = std::make_unique<ChainM>();
    // This flag is the only difference between the two commands; the machine reads it for its
    // prompts and passes it to `chained`.
    m->baseline = true;
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd::annotate
