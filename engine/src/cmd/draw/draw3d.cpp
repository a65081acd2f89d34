/*
 * Creates 3D polylines and helices, each from JSON arguments in one call or from a series of
 * prompts. The polyline machine keeps its entity in the drawing while points arrive: each accepted
 * point or undo updates the list and then brings the entity into line with it. The helix machine
 * works the other way round, collecting centre, radii and options in its fields and adding one
 * entity when the height is known. Its next question follows from which fields are still unset,
 * unless a side question about turns or twist is open.
 */
#include "cmd/draw/draw3d.hpp"

#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/helix.hpp"

namespace zendral_engine::cmd::draw2 {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Helix;
using zendral_model::HelixConstrain;
using zendral_model::Polyline3d;

namespace {

constexpr std::string_view kPoly3dName = "3dpoly";
constexpr std::string_view kHelixName = "helix";
// Limits the height on both routes, and the radii on the JSON route.
constexpr double kHelixMaxSize = 1e12;
constexpr double kHelixMaxTurns = 500.0;

std::string helix_four_decimals(double v) {
    return units::format_distance(v, 2, 4);
}

} // namespace

// --- 3DPOLY ---

std::optional<Vec3> point3_value(const json& value) {
    if (!value.is_array() || value.size() < 2) return std::nullopt;
    if (!value[0].is_number() || !value[1].is_number()) return std::nullopt;
    const double x = value[0].get<double>();
    const double y = value[1].get<double>();
    // A third element that is missing or not a number counts as 0, so [1, 2] and [1, 2, "a"] both
    // give (1, 2, 0). Elements after the third are ignored.
    const double z = value.size() >= 3 && value[2].is_number() ? value[2].get<double>() : 0.0;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
    return Vec3{x, y, z};
}

EngineResult<JsonValue> run_3dpoly(Session& session, const json& args) {
    constexpr std::string_view kNeedPoints = "`points` needs 2 or more [x,y,z] points";
    const json* list = member(args, "points");
    if (list == nullptr || !list->is_array()) return fail(bad(kPoly3dName, kNeedPoints));
    Polyline3d poly;
    for (const json& element : *list) {
        // Elements that are not points are skipped, not refused. Only the number of usable points
        // decides below, so three entries with one bad one still make a polyline of two points.
        if (auto p = point3_value(element)) poly.points.push_back(*p);
        // Past the limit the list is refused anyway: stop collecting.
        if (poly.points.size() > kMaxPoly3dPoints) break;
    }
    if (poly.points.size() < 2 || poly.points.size() > kMaxPoly3dPoints)
        return fail(bad(kPoly3dName, kNeedPoints));
    const json* closed = member(args, "closed");
    // Only a JSON true closes the polyline; 1 or "true" leaves it open.
    poly.closed = closed != nullptr && closed->is_boolean() && closed->get<bool>();
    auto handle = session.add_entity(EntityKind{std::move(poly)});
    if (!handle) return fail(handle.error());
    return added(*handle);
}

Prompt Poly3dM::prompt(const Session&) {
    const Accept accept{.point = true, .enter = true};
    if (points.empty()) return Prompt::make("Specify start point of polyline", accept);
    // Closing is offered from three points on, when the closing segment no longer retraces the
    // only one.
    Prompt p = points.size() >= 3
                   ? Prompt::make("Specify endpoint of line", accept).kw({"Close", "Undo"})
                   : Prompt::make("Specify endpoint of line", accept).kw({"Undo"});
    p.base = points.back();
    return p;
}

EngineResult<void> Poly3dM::sync(Session& session, bool closed) {
    // Makes the drawing match `points`: no entity below two points, a new one at two, and the same
    // one rewritten after that. `handle` is set exactly while this machine has an entity in the
    // drawing. Here an undo has gone back to a single point.
    if (handle && points.size() < 2) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->remove_entity(*handle);
        // Forgotten together with the entity, so that the next point adds a new one instead of
        // modifying one that is gone.
        handle.reset();
        return {};
    }
    if (points.size() < 2) return {};
    Polyline3d poly;
    poly.points.reserve(points.size());
    // The prompts deliver plane points, so every vertex gets z = 0; other heights come only
    // through JSON.
    for (const Vec2 p : points) poly.points.push_back({p.x, p.y, 0.0});
    poly.closed = closed;
    if (handle) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        // Only the geometry is replaced, so the entity keeps its handle and common properties from
        // one point to the next.
        auto changed = (*drawing)->modify_entity(
            *handle, [&poly](Entity& e) { e.kind = EntityKind{std::move(poly)}; });
        if (!changed) return fail(EngineError(changed.error()));
        return {};
    }
    auto added_handle = session.add_entity(EntityKind{std::move(poly)});
    if (!added_handle) return fail(added_handle.error());
    // Stored only after the add has succeeded, which keeps a failed add from looking like an
    // existing entity.
    handle = *added_handle;
    return {};
}

EngineResult<Step> Poly3dM::input(Session& session, Input in) {
    // Nothing is left to write, because every accepted point has already been synced.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    if (const auto* kw = std::get_if<Input::Keyword>(&in.v)) {
        if (kw->text == "Undo") {
            // With no points left this does nothing, and `sync` then has nothing to do either.
            if (!points.empty()) points.pop_back();
            // Relative input goes on from where the rubber band now starts.
            if (!points.empty()) session.last_point = points.back();
            if (auto r = sync(session, false); !r) return fail(r.error());
            return Step::Continue;
        }
        if (kw->text == "Close") {
            // The points are unchanged; the entity is written once more with the closed flag set.
            if (auto r = sync(session, true); !r) return fail(r.error());
            return Step::Done;
        }
        return Step::Continue;
    }
    if (const auto* pt = std::get_if<Input::Point>(&in.v)) {
        // A point on top of the last one would add a segment of no length. Such a point, or one
        // past the limit, is dropped without an error and the question is asked again.
        const bool repeated = !points.empty() && points.back().dist(pt->p) <= 1e-12;
        if (repeated || points.size() >= kMaxPoly3dPoints) return Step::Continue;
        points.push_back(pt->p);
        if (auto r = sync(session, false); !r) {
            // Takes the point back when the drawing could not be updated, so list and entity stay
            // in step.
            points.pop_back();
            return fail(r.error());
        }
        return Step::Continue;
    }
    return Step::Continue;
}

std::vector<Entity> Poly3dM::preview(const Session& session, Vec2 cursor) {
    if (points.empty()) return {};
    // Only the segment being drawn is previewed, as the earlier ones are already in the drawing.
    const Vec2 last = points.back();
    return {
        Entity{{},
               session.current_common(),
               EntityKind{zendral_model::Line{{last.x, last.y, 0.0}, {cursor.x, cursor.y, 0.0}}}}};
}

EngineResult<std::unique_ptr<Interactive>> start_3dpoly(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<Poly3dM>());
}

// --- HELIX ---

EngineResult<JsonValue> run_helix(Session& session, const json& args) {
    auto center = point_req(kHelixName, args, "center");
    if (!center) return fail(center.error());
    auto base = f64_req(kHelixName, args, "baseRadius");
    if (!base) return fail(base.error());
    // Without a top radius the helix keeps the base radius all the way up.
    const double top = f64_or(args, "topRadius", *base);
    const json* turns_value = member(args, "turns");
    const double turns =
        turns_value != nullptr && turns_value->is_number() ? turns_value->get<double>() : 3.0;
    // A top radius of 0 is accepted and gives a helix that narrows to a point, while the base must
    // be greater than 0. The negated form also refuses NaN.
    if (!(turns > 0.0 && turns <= kHelixMaxTurns && *base > 0.0 && top >= 0.0))
        return fail(bad(kHelixName, "radii must be positive and turns in (0, 500]"));
    const double height = f64_or(args, "height", 1.0);
    // Only the magnitude of the height is limited, so a negative height passes.
    if (std::fabs(height) > kHelixMaxSize || *base > kHelixMaxSize || top > kHelixMaxSize)
        return fail(bad(kHelixName, "sizes are out of range"));

    Helix helix;
    helix.center = {center->x, center->y, 0.0};
    helix.baseRadius = *base;
    helix.topRadius = top;
    helix.height = height;
    helix.turns = turns;
    // JSON gives the angle in degrees and the helix stores radians: 90 becomes pi/2.
    helix.startAngle = f64_or(args, "startAngle", 0.0) * (zendral_geom::kPi / 180.0);
    helix.constrain = HelixConstrain::height;
    helix.ccw = bool_or(args, "ccw", true);
    auto handle = session.add_entity(EntityKind{helix.sanitized()});
    if (!handle) return fail(handle.error());
    return added(*handle);
}

EngineResult<Step> HelixM::begin(Session& session) {
    // `turns` stays unset until the user gives a number, and 3 stands in for it here, in the
    // prompts and in `build`.
    session.echo(UserText("Number of turns = {turns}     Twist={twist}",
                          {{"turns", helix_four_decimals(turns.value_or(3.0))},
                           {"twist", clockwise ? "CW" : "CCW"}}));
    return Step::Continue;
}

Prompt HelixM::prompt(const Session&) {
    constexpr Accept kNumber{.number = true, .enter = true};
    constexpr Accept kSize{.point = true, .number = true, .enter = true};
    // An open side question comes before the main sequence, and `input` tests in the same order,
    // so prompt and answer always refer to the same question.
    switch (question) {
    case Question::turns:
        return Prompt::make("Enter number of turns", kNumber)
            .with_default(helix_four_decimals(turns.value_or(3.0)));
    case Question::twist:
        // Any word answers: only "CW" makes the helix clockwise.
        return Prompt::make("Enter twist direction of helix", {.text = true, .enter = true})
            .kw({"CW", "CCW"})
            .with_default("CCW");
    case Question::turn_height:
        return Prompt::make("Specify distance between turns", kNumber);
    case Question::none:
        break;
    }
    // From here on the first unset field decides: centre, base radius, top radius, then height.
    if (!center)
        return Prompt::make("Specify center point of base", {.point = true, .enter = true});
    Prompt p;
    if (!base_radius) {
        p = diameter ? Prompt::make("Specify base diameter", kSize)
                     : Prompt::make("Specify base radius", kSize).kw({"Diameter"});
        // The same 1 is shown for radius and diameter; `base_input` halves it when a diameter was
        // asked for.
        p.default_ = helix_four_decimals(1.0);
    } else if (!top_radius) {
        p = diameter ? Prompt::make("Specify top diameter", kSize)
                     : Prompt::make("Specify top radius", kSize).kw({"Diameter"});
        p.default_ = helix_four_decimals(*base_radius);
    } else {
        p = Prompt::make("Specify helix height", kSize)
                .kw({"Axis endpoint", "Turns", "turn Height", "tWist"})
                .with_default(helix_four_decimals(1.0));
    }
    // Distances for radii and height may be shown by a point, measured from the centre.
    p.base = center;
    return p;
}

EngineResult<Step> HelixM::input(Session& session, Input in) {
    if (question != Question::none) return side_question(session, in);
    if (!center) {
        // Anything but a point, Enter included, is ignored and the centre is asked for again.
        if (const auto* pt = std::get_if<Input::Point>(&in.v)) center = pt->p;
        return Step::Continue;
    }
    if (!base_radius) return base_input(in);
    if (!top_radius) return top_input(in);
    return height_input(session, in);
}

EngineResult<Step> HelixM::side_question(Session& session, const Input& in) {
    const auto* typed = std::get_if<Input::Text>(&in.v);
    switch (question) {
    case Question::turns:
        if (typed) {
            const auto v = units::parse_distance(typed->text);
            // A refused number leaves `question` set, so the turns are asked for again. Input
            // other than text skips this block and keeps the current count.
            if (!v || !(*v > 0.0 && *v <= kHelixMaxTurns))
                return fail(other(UserText("Turns must be in (0, 500].")));
            turns = *v;
        }
        question = Question::none;
        return Step::Continue;
    case Question::twist: {
        std::string_view word;
        if (const auto* kw = std::get_if<Input::Keyword>(&in.v)) {
            word = kw->text;
        } else if (typed) {
            word = typed->text;
        } else {
            question = Question::none;
            return Step::Continue;
        }
        // Setting this bit turns an ASCII capital into its small letter, so "CW", "cw" and "Cw"
        // all match. Together with the length test, "CCW" does not.
        const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
        clockwise = word.size() == 2 && lower(word[0]) == 'c' && lower(word[1]) == 'w';
        question = Question::none;
        return Step::Continue;
    }
    case Question::turn_height: {
        // Cleared before the text is checked, so after a bad distance the height prompt comes
        // back, not this question.
        question = Question::none;
        if (!typed) return Step::Continue;
        const auto d = units::parse_distance(typed->text);
        if (!d) return fail(other(UserText("Requires a distance.")));
        // The spacing fixes the total height, so this answer finishes the command without asking
        // for it: a distance of 2 with the default 3 turns gives a height of 6.
        return build(session, *d * turns.value_or(3.0));
    }
    case Question::none:
        break;
    }
    return Step::Continue;
}

EngineResult<Step> HelixM::base_input(const Input& in) {
    const auto positive = [] { return other(UserText("Requires a positive distance.")); };
    if (const auto* kw = std::get_if<Input::Keyword>(&in.v)) {
        if (kw->text != "Diameter") return fail(positive());
        // Sets the flag only; the base is still unset, so the same question returns in its
        // diameter form.
        diameter = true;
        return Step::Continue;
    }
    // The radius is what gets stored, so an answer given as a diameter is halved: 8 becomes 4.
    const double factor = diameter ? 0.5 : 1.0;
    if (const auto* pt = std::get_if<Input::Point>(&in.v)) {
        const Vec2 d = pt->p - *center;
        const double r = d.len();
        // A pick on the centre has neither a radius nor a direction to start from.
        if (!(r > 0.0) || !std::isfinite(r)) return fail(positive());
        // The picked point also says where the spiral starts.
        start_angle = zendral_geom::norm_angle(std::atan2(d.y, d.x));
        base_radius = r * factor;
    } else if (const auto* typed = std::get_if<Input::Text>(&in.v)) {
        const auto v = units::parse_distance(typed->text);
        if (!v || !(*v > 0.0)) return fail(positive());
        base_radius = *v * factor;
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        // Enter accepts the 1 shown in the prompt, which is a radius of 1 or, as a diameter, a
        // radius of 0.5.
        base_radius = factor;
    } else {
        return fail(positive());
    }
    // Cleared so that the top question starts out asking for a radius again.
    diameter = false;
    return Step::Continue;
}

EngineResult<Step> HelixM::top_input(const Input& in) {
    const auto distance = [] { return other(UserText("Requires a distance.")); };
    if (const auto* kw = std::get_if<Input::Keyword>(&in.v)) {
        if (kw->text != "Diameter") return fail(distance());
        diameter = true;
        return Step::Continue;
    }
    const double factor = diameter ? 0.5 : 1.0;
    if (const auto* pt = std::get_if<Input::Point>(&in.v)) {
        // Unlike the base, the top may be 0, so a pick on the centre is accepted and the start
        // angle is not touched.
        top_radius = pt->p.dist(*center) * factor;
    } else if (const auto* typed = std::get_if<Input::Text>(&in.v)) {
        const auto v = units::parse_distance(typed->text);
        // The negated test refuses NaN and negative values but lets 0 through.
        if (!v || !(*v >= 0.0)) return fail(distance());
        top_radius = *v * factor;
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        top_radius = base_radius;
    } else {
        return fail(distance());
    }
    return Step::Continue;
}

EngineResult<Step> HelixM::height_input(Session& session, const Input& in) {
    if (const auto* kw = std::get_if<Input::Keyword>(&in.v)) {
        // The keywords only open a side question. The next prompt and input then go to it, and the
        // height is asked for again afterwards unless the side question builds the helix.
        if (kw->text == "Turns") question = Question::turns;
        if (kw->text == "tWist") question = Question::twist;
        if (kw->text == "turn Height") question = Question::turn_height;
        // "Axis endpoint" is offered but sets nothing: the height is asked again.
        return Step::Continue;
    }
    // Takes the height of 1 that the prompt shows as its default.
    if (std::holds_alternative<Input::Enter>(in.v)) return build(session, 1.0);
    // A pick counts by its distance from the base centre, so it cannot give a negative height.
    if (const auto* pt = std::get_if<Input::Point>(&in.v))
        return build(session, pt->p.dist(*center));
    if (const auto* typed = std::get_if<Input::Text>(&in.v)) {
        // Text that is not a distance falls through to the error below.
        if (const auto v = units::parse_distance(typed->text)) return build(session, *v);
    }
    return fail(other(UserText("Requires a distance.")));
}

EngineResult<Step> HelixM::build(Session& session, double height) {
    // Every route to a finished helix passes here, with centre and base radius already set. On a
    // refusal the fields stay as they are, so another height can be given without starting over.
    if (!std::isfinite(height) || std::fabs(height) > kHelixMaxSize)
        return fail(other(UserText("Requires a distance.")));
    Helix helix;
    helix.center = {center->x, center->y, 0.0};
    helix.baseRadius = *base_radius;
    helix.topRadius = top_radius.value_or(*base_radius);
    helix.height = height;
    helix.turns = turns.value_or(3.0);
    helix.startAngle = start_angle.value_or(0.0);
    helix.constrain = HelixConstrain::height;
    // The twist question records clockwise, while the entity stores the opposite sense.
    helix.ccw = !clockwise;
    auto handle = session.add_entity(EntityKind{helix.sanitized()});
    if (!handle) return fail(handle.error());
    return Step::Done;
}

std::vector<Entity> HelixM::preview(const Session& session, Vec2 cursor) {
    // Nothing is shown before the centre is known, nor while the height is asked for, as the
    // cursor then no longer changes the outline seen from above.
    if (!center || top_radius) return {};
    const double r = cursor.dist(*center);
    EntityKind kind;
    // While the base radius is open, a circle through the cursor stands for it. After that a flat
    // spiral runs from the base radius to the cursor's distance.
    if (!base_radius) {
        kind = EntityKind{zendral_model::Circle{{center->x, center->y, 0.0}, r}};
    } else {
        Helix flat;
        flat.center = {center->x, center->y, 0.0};
        flat.baseRadius = *base_radius;
        flat.topRadius = r;
        // Zero height keeps the spiral in the base plane, since only the radii are being chosen.
        flat.height = 0.0;
        flat.turns = turns.value_or(3.0);
        flat.startAngle = start_angle.value_or(0.0);
        flat.constrain = HelixConstrain::height;
        flat.ccw = !clockwise;
        kind = EntityKind{flat.sanitized()};
    }
    return {Entity{{}, session.current_common(), std::move(kind)}};
}

EngineResult<std::unique_ptr<Interactive>> start_helix(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<HelixM>());
}

} // namespace zendral_engine::cmd::draw2
