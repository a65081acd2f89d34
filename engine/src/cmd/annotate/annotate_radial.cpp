// Radius and diameter dimensions: the point on the circle, the record, the
// JSON runners and the typed machine.
#include "cmd/annotate/annotate_radial.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// Without a placement point the dimension line points up and to the right.
constexpr Vec2 kRadialDefaultDirection{0.7071067811865476, 0.7071067811865475};

// Centre and circle point this close are no radius at all.
constexpr double kRadialSamePoint = 1e-12;

std::string_view radial_command(bool diameter) {
    return diameter ? "dimdiameter" : "dimradius";
}

} // namespace

// Scales the vector to `toward` down or up to the radius: centre (0, 0), radius 5 and toward (6,
// 8) give h = 10, factor 0.5 and the point (3, 4).
Vec2 point_on_circle(Vec2 center, double radius, Vec2 toward) {
    const Vec2 d = toward - center;
    const double h = d.len();
    // A negative stored radius still means a circle of that size; its sign
    // must not flip the point to the far side.
    if (h > 1e-9) return center + d * (std::abs(radius) / h);
    // Returning the centre is the sign for "no direction". The JSON runner and the typed machine
    // both compare the result with the centre and refuse the dimension, so a change here must keep
    // the two points equal.
    return center;
}

EntityKind radial_kind(const Session& session, bool diameter, Vec2 center, Vec2 on_circle,
                       std::optional<Vec2> placement) {
    // For a diameter the definition point is the circle point mirrored through the centre: centre
    // (1, 1) and circle point (4, 5) give (-2, -3). For a radius it is the centre itself.
    const Vec2 defpt = diameter ? center * 2.0 - on_circle : center;
    const DimKind kind = diameter ? DimKind{DimKind::Diameter{}} : DimKind{DimKind::Radius{}};
    EntityKind made = dim(session, kind, "", defpt, {}, {}, on_circle, {});
    // Strictly less, so a placement on the circle or beyond it sets only the direction. With
    // radius 5 about (0, 0), a placement at (1, 1) holds the text, while (3, 4) lies at distance 5
    // and does not.
    if (placement && placement->dist(center) < on_circle.dist(center)) {
        // The pointer is used untested because `dim` is relied on to build a Dimension.
        auto* d = made.get<Dimension>();
        d->textMid = Vec3{placement->x, placement->y, 0.0};
        d->userTextPos = true;
    }
    return made;
}

EngineResult<JsonValue> radial(Session& session, const json& args, bool diameter) {
    const std::string_view cmd = radial_command(diameter);
    Vec2 center;
    Vec2 on_circle;
    std::optional<Vec2> placement;
    const auto explicit_center = point_param(args, "center");
    const auto explicit_point = point_param(args, "point");
    // Both points must be given; with only one of them the call falls through to the handle path
    // and that point is not used. In this branch `at` is not read either, so the text stays where
    // the style puts it.
    if (explicit_center && explicit_point) {
        center = *explicit_center;
        on_circle = *explicit_point;
    } else {
        auto handles = targets(args, session.selection());
        if (!handles) return fail(handles.error());
        // Of several handles only the first one gets a dimension.
        if (handles->empty()) return fail(bad(cmd, "`handle` of a circle/arc, or {center, point}"));
        const auto circle = circle_of(session, handles->front());
        if (!circle) return fail(bad(cmd, "object is not a circle or arc"));
        placement = point_param(args, "at");
        center = circle->center;
        // Without `at` the direction is 45 degrees: a circle of radius 10 about (0, 0) is touched
        // at about (7.07, 7.07).
        on_circle = point_on_circle(center, circle->radius,
                                    placement ? *placement : center + kRadialDefaultDirection);
    }
    // Catches equal explicit points, a zero radius and an `at` on the centre alike. It stands
    // before add_dim, so a refused call adds nothing.
    if (center.dist(on_circle) <= kRadialSamePoint)
        return fail(bad(cmd, "`point` must differ from `center`"));
    auto added = add_dim(session, radial_kind(session, diameter, center, on_circle, placement));
    if (!added) return fail(added.error());
    return JsonValue(json{{"handle", added->hex()}});
}

EngineResult<JsonValue> run_radius(Session& session, const json& args) {
    return radial(session, args, false);
}

EngineResult<JsonValue> run_diameter(Session& session, const json& args) {
    return radial(session, args, true);
}

// --- The typed DIMRADIUS and DIMDIAMETER ---

EntityKind RadialM::kind(const Session& session, Vec2 center, double radius, Vec2 cursor) const {
    // The cursor serves twice, as the direction of the circle point and as the placement that may
    // hold the text. Both `input` and `preview` build through here, so the dimension added matches
    // the one last previewed at that point.
    return text.apply(
        radial_kind(session, diameter, center, point_on_circle(center, radius, cursor), cursor));
}

Prompt RadialM::prompt(const Session&) {
    // An open question of the text options comes before the machine's own prompts, in the same
    // order in which `input` hands out the answers.
    if (auto pending = text.prompt()) return *pending;
    constexpr Accept kPointOrEnter{.point = true, .enter = true};
    if (!circle) return Prompt::make("Select arc or circle", kPointOrEnter);
    Prompt p = Prompt::make("Specify dimension line location", kPointOrEnter)
                   .kw({"Mtext", "Text", "Angle"});
    p.base = circle->center;
    return p;
}

EngineResult<Step> RadialM::input(Session& session, Input in) {
    // The text options see the input first. Otherwise an Enter that answers their question would
    // reach the next line and cancel the command.
    if (text.answer(session, in)) return Step::Continue;
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
    if (circle) {
        // The keyword only changes the state of `text`; the circle stays chosen, and the location
        // is asked for again once the text options are settled.
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            text.keyword(k->text);
            return Step::Continue;
        }
        const auto* point = std::get_if<Input::Point>(&in.v);
        if (!point) return Step::Continue;
        // A location on the centre gives no direction, so no dimension line;
        // the prompt stays for another point.
        if (point_on_circle(circle->center, circle->radius, point->p).dist(circle->center) <=
            kRadialSamePoint)
            return fail(
                EngineError::message(UserText("The dimension line location must differ from the center.")));
        // The same call as in `preview`, with the placed point instead of the cursor.
        auto added = add_dim(session, kind(session, circle->center, circle->radius, point->p));
        if (!added) return fail(added.error());
        return Step::Done;
    }
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (!point) return Step::Continue;
    const std::optional<Handle> hit = pick_at(session, point->p);
    // A pick that hits nothing and a pick of another kind of object both end as nullopt and get
    // the same message.
    std::optional<CircleOf> found = hit ? circle_of(session, *hit) : std::nullopt;
    if (!found) {
        session.echo(UserText("Object selected is not a circle or arc."));
        return Step::Continue;
    }
    // Setting `circle` moves the machine to its second stage. From here on the centre and radius
    // are read from this value, not looked up by handle again.
    circle = found;
    return Step::Continue;
}

std::vector<zendral_model::Entity> RadialM::preview(const Session& session, Vec2 cursor) {
    if (!circle) return {};
    std::vector<zendral_model::Entity> out;
    // A temporary entity with the session's current common properties; it is returned for drawing
    // and not added to the document.
    out.push_back(zendral_model::Entity{
        {}, session.current_common(), kind(session, circle->center, circle->radius, cursor)});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_radius(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RadialM>(false));
}

EngineResult<std::unique_ptr<Interactive>> start_diameter(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<RadialM>(true));
}

} // namespace zendral_engine::cmd::annotate
