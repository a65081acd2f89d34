// DIST and ID: their JSON runners, texts and typed machines.
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "inquiry_detail.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/cmd/inquiry/measure.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::inquiry {

using nlohmann::json;
using snap::viewport::ViewportPoint;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

// The sum of the distances between consecutive points.
double running_total(std::span<const Vec2> points) {
    // The loop starts at the second point, so an empty or single-point path adds up to 0; (0,0),
    // (3,4), (3,10) gives 5 + 6 = 11.
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) total += (points[i] - points[i - 1]).len();
    return total;
}

// The viewport record of the point being fed, when it was picked through a
// paper-space viewport onto model geometry.
std::optional<ViewportPoint> current_record(const Session& session) {
    if (session.input_snap) return session.input_snap->viewport;
    return std::nullopt;
}

zendral_model::Entity shape(zendral_model::EntityKind kind) {
    return zendral_model::Entity{zendral_model::Handle{}, zendral_model::Common{}, std::move(kind)};
}

} // namespace

// Builds the text that both run_dist and DistM::input show. The points are planar, so the angle
// from the XY plane and Delta Z are fixed at 0.
std::string dist_text(const Session& session, Vec2 p1, Vec2 p2) {
    const Vec2 d = p2 - p1;
    // Finite coordinates can still overflow when subtracted, for example 1e308 and -1e308, so the
    // differences are tested before any value is formatted.
    if (!std::isfinite(d.len()) || !std::isfinite(d.x) || !std::isfinite(d.y))
        return detail::kTooLargeToShow;
    return "Distance = " + fmt_d(session, d.len()) +
           ",  Angle in XY Plane = " + fmt_a(session, xy_angle(d.x, d.y)) +
           ",  Angle from XY Plane = 0\nDelta X = " + fmt_d(session, d.x) +
           ",  Delta Y = " + fmt_d(session, d.y) + ",   Delta Z = " + fmt_d(session, 0.0);
}

std::string id_text(const Session& session, Vec2 at) {
    return "X = " + fmt_d(session, at.x) + "     Y = " + fmt_d(session, at.y) +
           "     Z = " + fmt_d(session, 0.0);
}

// p1 is read before p2, so when both are unusable the error is about p1. The drawing's units shape
// only the message; the angle field is in degrees. From (0,0) to (0,-2) the fields are dx 0, dy
// -2, distance 2 and angle 270.
EngineResult<JsonValue> run_dist(Session& session, const json& args) {
    auto p1 = point_req("dist", args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req("dist", args, "p2");
    if (!p2) return fail(p2.error());
    const Vec2 d = *p2 - *p1;
    json out = json::object();
    out["angle"] = detail::number(xy_angle(d.x, d.y) * detail::kDegreesPerRadian);
    out["distance"] = detail::number(d.len());
    out["dx"] = detail::number(d.x);
    out["dy"] = detail::number(d.y);
    out["message"] = dist_text(session, *p1, *p2);
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_id(Session& session, const json& args) {
    auto at = point_req("id", args, "at");
    if (!at) return fail(at.error());
    // Stored only once the argument has been accepted, so a failed call leaves the previous last
    // point in place.
    session.last_point = *at;
    json out = json::object();
    out["message"] = id_text(session, *at);
    out["x"] = detail::number(at->x);
    out["y"] = detail::number(at->y);
    return JsonValue(std::move(out));
}

// --- DistM ---

std::optional<std::vector<Vec2>> DistM::model_path() const {
    // Model coordinates count only when every point has a record of one and the same viewport; a
    // single point without one, or from another viewport, yields nullopt and the callers fall back
    // to the sheet points in path. Testing the first record here also makes the dereference below
    // valid.
    if (records.empty() || !records.front()) return std::nullopt;
    const zendral_model::Handle viewport = records.front()->viewport;
    std::vector<Vec2> out;
    out.reserve(records.size());
    for (const auto& r : records) {
        if (!r || r->viewport != viewport) return std::nullopt;
        out.push_back(r->model);
    }
    return out;
}

Prompt DistM::prompt(const Session&) {
    // Tested first because length is a sub-state of the path mode: multiple() sets it, and
    // typed_length() clears it once the entry is dealt with.
    if (length) return Prompt::make("Specify length of line", {.number = true, .enter = true});
    const Accept point{.point = true, .enter = true};
    if (!path) {
        if (!first) return Prompt::make("Specify first point", point);
        Prompt p = Prompt::make("Specify second point", point).kw({"Multiple points"});
        p.base = first;
        return p;
    }
    // Total becomes the default only when there is a segment to add up; once Undo has gone back to
    // one point, the prompt below returns.
    if (path->size() >= 2) {
        Prompt p = Prompt::make("Specify next point", point)
                       .kw({"Arc", "Length", "Undo", "Total"})
                       .with_default("Total");
        p.base = path->back();
        return p;
    }
    Prompt p = Prompt::make("Specify second point", point).kw({"Arc", "Length", "Undo"});
    if (!path->empty()) p.base = path->front();
    return p;
}

// Needs path to be set, since it is dereferenced when there is no model path.
void DistM::echo_total(Session& session) const {
    const auto model = model_path();
    const double total = model ? running_total(*model) : running_total(*path);
    if (std::isfinite(total))
        session.echo(UserText("Distance = {distance}", {{"distance", fmt_d(session, total)}}));
    else
        session.echo(UserText("The result is too large to show."));
}

EngineResult<Step> DistM::input(Session& session, Input input) {
    // A set path means that Multiple points was chosen; from then on first and first_record are no
    // longer consulted.
    if (path)
        return length ? typed_length(session, std::move(input))
                      : multiple(session, std::move(input));
    if (!first) {
        if (const auto* p = std::get_if<Input::Point>(&input.v)) {
            first = p->p;
            // Taken together with the point because the record belongs to the point now being fed;
            // at the second pick it would describe that one instead.
            first_record = current_record(session);
            return Step::Continue;
        }
        if (std::holds_alternative<Input::Enter>(input.v)) return Step::Done;
        return Step::Continue;
    }
    if (const auto* p = std::get_if<Input::Point>(&input.v)) {
        const std::optional<ViewportPoint> now = current_record(session);
        // Both picks through the same viewport: the model distance behind them.
        const bool through_one = first_record && now && first_record->viewport == now->viewport;
        const std::string text = through_one ? dist_text(session, first_record->model, now->model)
                                             : dist_text(session, *first, p->p);
        echo_lines(session, text);
        return Step::Done;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&input.v); k && k->text == "Multiple points") {
        // The path opens with the point already picked, and records gets its entry in the same
        // step: the two vectors must stay equal in length, index for index, through every later
        // change.
        path = std::vector<Vec2>{*first};
        records = {first_record};
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(input.v)) return Step::Done;
    return Step::Continue;
}

// Extends the path by a typed length along its last direction, measured in the model when the
// whole path runs through one viewport and on the sheet otherwise. On an error length stays set,
// so prompt() still asks for a length.
EngineResult<Step> DistM::typed_length(Session& session, Input input) {
    const std::optional<std::vector<Vec2>> model = model_path();
    auto next = length_input(model ? std::span<const Vec2>(*model) : std::span<const Vec2>(*path),
                             std::move(input));
    if (!next) return fail(next.error());
    // No point came back, as with a bare Enter: the path stays as it was and the command returns
    // to picking points.
    if (!next->has_value()) {
        length = false;
        return Step::Continue;
    }
    const Vec2 m = **next;
    Vec2 picked = m;
    std::optional<ViewportPoint> record;
    if (model && records.back()) {
        // The sheet point that lies where the model point shows through the
        // same viewport, so that the path on paper follows the model path.
        const ViewportPoint& last = *records.back();
        // With scale 0.5, a step of (10, 0) in the model becomes (5, 0) on the sheet.
        picked = path->back() + (m - last.model) * last.scale;
        // Recording m keeps model_path() whole, so the next total and direction still come from
        // model coordinates.
        record = ViewportPoint{m, last.viewport, last.scale};
    }
    // Tested before either vector grows, so a refused point leaves path and records matching.
    if (!std::isfinite(picked.x) || !std::isfinite(picked.y))
        return fail(EngineError::invalid_params("dist", UserText("the next point is too large")));
    path->push_back(picked);
    records.push_back(record);
    echo_total(session);
    length = false;
    return Step::Continue;
}

EngineResult<Step> DistM::multiple(Session& session, Input input) {
    if (const auto* p = std::get_if<Input::Point>(&input.v)) {
        path->push_back(p->p);
        records.push_back(current_record(session));
        echo_total(session);
        return Step::Continue;
    }
    // Enter ends the command just as Total does, even with one point, where the total is 0.
    if (std::holds_alternative<Input::Enter>(input.v)) {
        echo_total(session);
        return Step::Done;
    }
    const auto* k = std::get_if<Input::Keyword>(&input.v);
    if (k == nullptr) return Step::Continue;
    if (k->text == "Undo") {
        // The first point stays.
        if (path->size() > 1) {
            path->pop_back();
            records.pop_back();
        }
    } else if (k->text == "Total") {
        echo_total(session);
        return Step::Done;
    } else if (k->text == "Length") {
        length = true;
    } else {
        session.echo(UserText("{option}: not available yet", {{"option", k->text}}));
    }
    return Step::Continue;
}

// The cursor is added only to the returned shape, not to path, so moving it changes no state.
// Before the first point the result is empty.
std::vector<zendral_model::Entity> DistM::preview(const Session&, Vec2 cursor) {
    std::vector<zendral_model::Entity> out;
    if (path) {
        zendral_model::LwPolyline pl;
        pl.vertices.reserve(path->size() + 1);
        for (Vec2 p : *path) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
        pl.vertices.push_back(zendral_geom::PolyVertex::make(cursor));
        out.push_back(shape(zendral_model::EntityKind{std::move(pl)}));
    } else if (first) {
        out.push_back(shape(zendral_model::EntityKind{
            zendral_model::Line{{first->x, first->y, 0.0}, {cursor.x, cursor.y, 0.0}}}));
    }
    return out;
}

// --- IdM ---

Prompt IdM::prompt(const Session&) {
    return Prompt::make("Specify point", {.point = true, .enter = true});
}

// Any input ends the command; only a point prints coordinates first.
EngineResult<Step> IdM::input(Session& session, Input input) {
    if (const auto* p = std::get_if<Input::Point>(&input.v))
        echo_lines(session, id_text(session, p->p));
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_dist(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DistM>());
}

EngineResult<std::unique_ptr<Interactive>> start_id(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<IdM>());
}

} // namespace zendral_engine::cmd::inquiry
