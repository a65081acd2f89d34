// The QDIM command: the JSON runner that plans, associates and adds the
// dimensions, and the typed machine with its options and live preview.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/annotate_dimedit.hpp"
#include "cmd/annotate/annotate_qdim.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::annotate::qdim {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// Turns the arguments of one call into planned dimensions and adds them to the drawing as a unit.
// In the runner the data passes from handles to points and circles, through the added and then the
// removed points, into the planner, and from there through association to insertion. The typed
// machine gathers the same inputs prompt by prompt, packs them as JSON when a position is picked
// and hands them to that runner. Its preview repeats the collecting, editing and planning on each
// call but adds nothing to the drawing, so both paths must keep the same order of steps.
constexpr std::string_view kQdimCmd = "qdim";

// An "add" or "remove" list: its first kMaxEditPoints points, or nothing at
// all when any element is not a point.
std::vector<Vec2> qdim_edit_points(const json& args, std::string_view key) {
    auto points = points_param(args, key);
    if (!points) return {};
    if (points->size() > kMaxEditPoints) points->resize(kMaxEditPoints);
    // The list sits inside the optional, so without the move it would be copied on return.
    return std::move(*points);
}

// Every point within `tolerance` of a remove point goes; the last point
// takes the place of each removed one.
void qdim_remove_points(std::vector<Vec2>& points, const std::vector<Vec2>& removed,
                        double tolerance) {
    for (const Vec2 r : removed) {
        // The loop repeats because lines that share an end point each contribute it. With points
        // A, B, A, C and A to remove, the first pass gives C, B, A and the second C, B. Each pass
        // shortens the list by one, so it ends.
        while (const auto i = nearest(points, r, tolerance)) {
            // This loses the collection order. The planner sorts along the axis anyway, but among
            // points stacked across the axis it keeps whichever comes first after this shuffle.
            points[*i] = points.back();
            points.pop_back();
        }
    }
}

// The points of each planned dimension that tie it to the geometry.
std::vector<std::pair<std::string, Vec2>> qdim_tied(const Dimension& d) {
    // The planner leaves p13 and p14 of a radial dimension at zero; only p15 is a point on the
    // circle, so only p15 may be tied.
    if (std::holds_alternative<DimKind::Radius>(d.kind.v) ||
        std::holds_alternative<DimKind::Diameter>(d.kind.v))
        return {{"p15", d.p15.xy()}};
    // The p14 of an ordinate is the leader end out at the picked position, not a point of the
    // geometry.
    if (std::holds_alternative<DimKind::Ordinate>(d.kind.v)) return {{"p13", d.p13.xy()}};
    return {{"p13", d.p13.xy()}, {"p14", d.p14.xy()}};
}

json qdim_point_json(Vec2 p) {
    // JSON has no infinity or NaN, so such a coordinate is written as null: (inf, 2) becomes
    // [null, 2].
    const auto coord = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    return json::array({coord(p.x), coord(p.y)});
}

json qdim_points_json(const std::vector<Vec2>& points) {
    json out = json::array();
    for (const Vec2 p : points) out.push_back(qdim_point_json(p));
    return out;
}

} // namespace

// --- The runner ---

EngineResult<JsonValue> run(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    // Checked before any object is broken down into points, so an oversized call fails early.
    if (handles->size() > kMaxObjects)
        return fail(bad(kQdimCmd, "at most " + std::to_string(kMaxObjects) + " objects per call"));
    auto at = point_req(kQdimCmd, args, "at");
    if (!at) return fail(at.error());

    Mode mode = Mode::Continuous;
    Orientation orientation = Orientation::Open;
    std::optional<Vec2> datum;
    if (args.is_object() && !args.empty()) {
        if (const auto word = str_param(args, "mode")) {
            const auto parsed = Mode::parse(*word);
            // An unknown word fails the call instead of falling back to Continuous, which is only
            // the default for a missing mode.
            if (!parsed)
                return fail(bad(kQdimCmd, "unknown mode `" + std::string(*word) +
                                              "` (continuous, staggered, baseline, ordinate, "
                                              "radius, diameter)"));
            mode = *parsed;
        }
        // There are three outcomes: true is vertical, false is horizontal, and a missing or
        // non-boolean value stays Open, which lets the planner decide from the position.
        if (const json* v = member(args, "vertical"); v && v->is_boolean())
            orientation = v->get<bool>() ? Orientation::Vertical : Orientation::Horizontal;
        datum = point_param(args, "datum");
    }

    auto found = geometry(session, *handles);
    if (!found) return fail(found.error());
    std::vector<Vec2> points = std::move(found->points);
    // Added points go in after the collected ones and before the removal, so a remove point can
    // also take out an added point.
    const std::vector<Vec2> added = qdim_edit_points(args, "add");
    points.insert(points.end(), added.begin(), added.end());

    // The default grows with the distance of the position from the origin, and the 1.0 keeps it
    // above zero at the origin itself. For a position of (3, 4) it is (5 + 1) * 1e-6, or 6e-6.
    double tolerance = (at->len() + 1.0) * 1e-6;
    if (const json* t = member(args, "tolerance"); t && t->is_number()) {
        const double v = t->get<double>();
        // Zero is accepted and removes exact matches only. A negative or non-finite number leaves
        // the default in place.
        if (std::isfinite(v) && v >= 0.0) tolerance = v;
    }
    qdim_remove_points(points, qdim_edit_points(args, "remove"), tolerance);

    // Planning changes nothing in the drawing, so a failure up to this point needs no undoing.
    auto planned = plan(session, points, found->circles, *at, mode, orientation, datum);
    if (!planned) return fail(planned.error());

    if (assoc_enabled(session)) {
        const zendral_model::Drawing* d = drawing_of(session);
        if (!d) return fail(EngineError::no_document());
        // One index for the whole run: the dimensions are many, the space one.
        const auto snaps = assoc::SnapIndex::build(*d, session.layout_space());
        // The association is stored in the planned record, so it has to be set before the record
        // is moved into the drawing below.
        for (EntityKind& kind : *planned)
            if (Dimension* dimension = kind.get<Dimension>())
                dimension->assoc = snaps.auto_assoc(qdim_tied(*dimension));
    }

    // A failure part way leaves neither dimensions nor a last dimension that
    // names one of them.
    const std::optional<Handle> last = session.last_dim;
    // The body moves the planned records out one by one, so the plan is used up afterwards and
    // cannot be run again.
    auto result = all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        std::vector<Handle> made;
        made.reserve(planned->size());
        for (EntityKind& kind : *planned) {
            // Must come before the next line, which moves the record away.
            measure_new(session, kind);
            auto h = session.add_entity(std::move(kind));
            if (!h) return fail(h.error());
            // Overwritten on each pass, so after a full run it names the last dimension in plan
            // order.
            session.last_dim = *h;
            made.push_back(*h);
        }
        return JsonValue(json{{"handles", handles_json(made)}});
    });
    if (!result) session.last_dim = last;
    return result;
}

// --- QDimM ---

EngineResult<Step> QDimM::begin(Session& session) {
    phase = machines::SelectPhase::begin(session);
    // With objects already picked, the prompt goes straight to the position, since that is the
    // initial state.
    if (phase.done) handles = phase.picked;
    return Step::Continue;
}

Prompt QDimM::prompt(const Session&) {
    constexpr Accept kPointOrEnter{.point = true, .enter = true};
    if (!phase.done)
        return Prompt::make(phase.remove ? "Remove objects" : "Select geometry to dimension",
                            {.point = true, .select = true, .enter = true});
    switch (state) {
    case State::Position:
        // The default shown is the layout in force, so a layout keyword shows up in the next
        // prompt.
        return Prompt::make("Specify dimension line position", kPointOrEnter)
            .kw({"Continuous", "Staggered", "Baseline", "Ordinate", "Radius", "Diameter",
                 "datumPoint", "Edit", "seTtings"})
            .with_default(std::string(mode.keyword()));
    case State::Datum:
        return Prompt::make("Select new datum point", kPointOrEnter);
    case State::EditRemove:
        return Prompt::make("Indicate dimension point to remove", kPointOrEnter)
            .kw({"Add", "eXit"})
            .with_default("eXit");
    case State::EditAdd:
        return Prompt::make("Indicate dimension point to add", kPointOrEnter)
            .kw({"Remove", "eXit"})
            .with_default("eXit");
    case State::Settings:
        return Prompt::make("Associative dimension priority", {.text = true, .enter = true})
            .kw({"Endpoint", "Intersection"})
            .with_default("Endpoint");
    }
    return Prompt::make("", kPointOrEnter);
}

EngineResult<Step> QDimM::input(Session& session, Input in) {
    if (!phase.done) {
        const machines::SelectOutcome outcome = phase.feed(session, in);
        if (const auto* selected = std::get_if<machines::SelectOutcome::Selected>(&outcome.v)) {
            handles = selected->handles;
            state = State::Position;
            return Step::Continue;
        }
        // Enter with nothing selected: nothing to dimension.
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        return Step::Continue;
    }

    const auto* point = std::get_if<Input::Point>(&in.v);
    const auto* keyword = std::get_if<Input::Keyword>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    switch (state) {
    case State::Position:
        if (point) {
            // A pick goes through the JSON runner, so typed and scripted calls share the same
            // limits and the same rollback.
            auto result = run(session, params(point->p));
            if (!result) return fail(result.error());
            const json& made = result->get().at("handles");
            session.echo(
                UserText("{n} dimension(s) created.", {{"n", std::to_string(made.size())}}));
            // Cleared only after success; a failed run returns above and leaves the selection and
            // the chosen options alone.
            session.set_selection({});
            return Step::Done;
        }
        if (enter) return Step::Cancelled;
        if (keyword) {
            // The three option words must match exactly. Anything else is tried as a layout, and a
            // word that is no layout leaves the current one and asks again.
            if (keyword->text == "Edit")
                state = State::EditRemove;
            else if (keyword->text == "seTtings")
                state = State::Settings;
            else if (keyword->text == "datumPoint")
                state = State::Datum;
            else if (const auto m = Mode::parse(keyword->text))
                mode = *m;
        }
        return Step::Continue;
    case State::Datum:
        if (point) {
            // The datum is kept for the rest of the command and sent with every layout, though the
            // planner reads it for Baseline and Ordinate only.
            datum = point->p;
            state = State::Position;
        }
        if (enter) return Step::Cancelled;
        return Step::Continue;
    case State::EditRemove:
    case State::EditAdd:
        if (point) {
            if (state == State::EditAdd) {
                add_points.push_back(point->p);
            } else {
                // Only recorded here; the matching points are dropped when the preview or the
                // runner next collects them. The state stays, so several points can be picked in a
                // row.
                remove_points.push_back(point->p);
                // A pick removes what lies under the pick box; the distance
                // only ever grows.
                const double pick = std::max(session.settings.pickbox, 1.0) * session.pixel_size();
                // One distance serves all remove points, so it must suit the widest pick. A pick
                // box of 5 at a pixel size of 0.1 gives 0.5, and a later pick at 0.01 gives 0.05
                // and leaves 0.5 standing.
                tolerance = std::max(tolerance, pick);
            }
        } else if (enter || (keyword && keyword->text == "eXit")) {
            state = State::Position;
        } else if (keyword && keyword->text == "Add") {
            state = State::EditAdd;
        } else if (keyword && keyword->text == "Remove") {
            state = State::EditRemove;
        }
        return Step::Continue;
    case State::Settings:
        // The priority is asked for but not kept: associations always come
        // from the snap points under the dimension points.
        if (keyword || enter || std::holds_alternative<Input::Text>(in.v)) state = State::Position;
        return Step::Continue;
    }
    return Step::Continue;
}

std::vector<Entity> QDimM::preview(const Session& session, Vec2 cursor) {
    // Any reason not to show a preview, errors included, gives an empty list and no message.
    if (!phase.done || state != State::Position || handles.size() > kMaxPreviewObjects) return {};
    auto found = geometry(session, handles);
    if (!found || found->points.size() > kMaxPreviewPoints) return {};
    std::vector<Vec2> points = std::move(found->points);
    // Same order and same helper as in the runner; a change to one without the other would make
    // the preview differ from the result.
    points.insert(points.end(), add_points.begin(), add_points.end());
    qdim_remove_points(points, remove_points, tolerance);
    // Open matches the runner here, because the arguments built by params carry no "vertical".
    auto planned = plan(session, points, found->circles, cursor, mode, Orientation::Open, datum);
    if (!planned) return {};
    std::vector<Entity> out;
    out.reserve(planned->size());
    const zendral_model::Common common = session.current_common();
    for (EntityKind& kind : *planned) out.push_back(Entity{{}, common, std::move(kind)});
    return out;
}

json QDimM::params(Vec2 at) const {
    // The mode goes out as the word that Mode::parse reads back. A non-finite tolerance becomes
    // null, which the runner ignores in favour of its own default.
    json args{{"handles", handles_json(handles)},
              {"at", qdim_point_json(at)},
              {"mode", std::string(mode.word())},
              {"add", qdim_points_json(add_points)},
              {"remove", qdim_points_json(remove_points)},
              {"tolerance", std::isfinite(tolerance) ? json(tolerance) : json(nullptr)}};
    // The key is left out when no datum was picked, so that the runner's datum stays empty too.
    if (datum) args["datum"] = qdim_point_json(*datum);
    return args;
}

EngineResult<std::unique_ptr<Interactive>> start(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<QDimM>());
}

} // namespace zendral_engine::cmd::annotate::qdim
