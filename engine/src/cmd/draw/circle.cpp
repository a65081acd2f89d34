/*
 * Turns four descriptions of a circle (centre with radius or diameter, two points, three points,
 * tangent to objects) into a circle entity in the session. The two JSON runners read everything
 * from one argument object, check the radius and add the entity at once. The typed command
 * collects its input step by step: `prompt` asks according to the mode and the points held so far,
 * `input` sends each answer to `point`, `text` or `enter`, and these end in `finish_circle`. Once
 * a delegate is set, `prompt`, `input` and `preview` pass everything on to it. The header variable
 * CIRCLERAD carries the last radius from one command to the next.
 */
#include "cmd/draw/circle.hpp"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "cmd/draw/tan_circle.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_geom::Circle;
using zendral_geom::Vec2;

namespace {

constexpr std::string_view kName = "circle";

EngineError message(UserText said) {
    return EngineError::message(std::move(said));
}

// Model circles are three-dimensional, so the flat centre gets z = 0. The absolute value means
// that a negative radius never reaches the model from here.
EntityKind circle_kind(const Circle& c) {
    return EntityKind{zendral_model::Circle{{c.center.x, c.center.y, 0.0}, std::fabs(c.radius)}};
}

// The final check of both JSON runners.
EngineResult<void> check_radius(double r) {
    // Written as a negated comparison so that NaN is refused too: NaN > 1e-12 is false. Infinity
    // passes that comparison and needs its own test.
    if (!(r > 1e-12) || std::isinf(r)) return fail(bad(kName, "radius must be positive"));
    return {};
}

// The circle of `p1`, `p2` and, when it is a point, `p3`: through the three
// points or on the diameter p1–p2. None when p1 or p2 is not a point.
std::optional<EngineResult<Circle>> circle_of_points(const json& args) {
    // The two layers of the result differ in meaning: an empty optional says the arguments do not
    // have this form, so the caller reports its own usage message, while a failure inside it says
    // the form was right but gives no circle.
    const auto p1 = point_param(args, "p1");
    const auto p2 = point_param(args, "p2");
    if (!p1 || !p2) return std::nullopt;
    if (const auto p3 = point_param(args, "p3")) {
        // Three collinear points are an error; they do not fall back to the circle on the diameter
        // p1–p2.
        if (auto c = Circle::from_3_points(*p1, *p2, *p3)) return EngineResult<Circle>(*c);
        return EngineResult<Circle>(fail(bad(kName, "points are collinear")));
    }
    return EngineResult<Circle>(Circle::from_2_points(*p1, *p2));
}

// Serves only the prompt's default, so a session without state reads as 0.0, meaning nothing
// remembered, instead of an error. `enter` reads the same variable itself because there the error
// has to be reported.
double remembered_radius(const Session& session) {
    auto state = session.state();
    if (!state) return 0.0;
    return (*state)->drawing->header.f64("CIRCLERAD", 0.0);
}

} // namespace

// --- JSON ---

EngineResult<JsonValue> draw::run_circle(Session& session, const json& args) {
    Circle circle;
    // A valid `center` settles the form: from here a missing size is an error, even if `p1` and
    // `p2` are given as well.
    if (const auto center = point_param(args, "center")) {
        auto radius = size_param(kName, args, "radius", false);
        if (!radius) return fail(radius.error());
        double r = 0.0;
        // `radius` wins when both sizes are present, and `diameter` is then not even read. Signs
        // are dropped: radius -3 gives 3, diameter -4 gives 2.
        if (*radius) {
            r = std::fabs(**radius);
        } else {
            auto diameter = size_param(kName, args, "diameter", false);
            if (!diameter) return fail(diameter.error());
            if (!*diameter) return fail(bad(kName, "`radius` or `diameter` is required"));
            r = std::fabs(**diameter * 0.5);
        }
        circle = {*center, r};
    } else if (auto points = circle_of_points(args)) {
        if (!*points) return fail(points->error());
        circle = **points;
    } else {
        return fail(bad(kName, "give {center, radius} or {p1, p2[, p3]}"));
    }
    if (auto ok = check_radius(circle.radius); !ok) return fail(ok.error());
    auto handle = session.add_entity(circle_kind(circle));
    if (!handle) return fail(handle.error());
    return added(*handle);
}

EngineResult<JsonValue> draw2::run_circle_variant(Session& session, const json& args) {
    Circle circle;
    const auto center = point_param(args, "center");
    const json* diameter = member(args, "diameter");
    // Unlike `run_circle`, a centre without a numeric diameter does not fail here but falls
    // through to the point forms, so {center, p1, p2} still gives the two-point circle.
    if (center && diameter && diameter->is_number()) {
        circle = {*center, std::fabs(diameter->get<double>() * 0.5)};
    } else if (auto points = circle_of_points(args)) {
        if (!*points) return fail(points->error());
        circle = **points;
    } else {
        return fail(bad(kName, "give {center, diameter}, {p1, p2} or {p1, p2, p3}"));
    }
    if (auto ok = check_radius(circle.radius); !ok) return fail(ok.error());
    auto handle = session.add_entity(circle_kind(circle));
    if (!handle) return fail(handle.error());
    // CIRCLERAD is written only after the entity was accepted, so a refused circle leaves the
    // remembered radius alone.
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("CIRCLERAD", zendral_model::HVal::Real{circle.radius});
    return added(*handle);
}

// Does not test the radius: `point`, `text` and `enter` refuse a vanishing size before they call
// it, and a new caller must do the same. The entity is added first, so a refusal there leaves
// CIRCLERAD unchanged.
EngineResult<void> draw::finish_circle(Session& session, const Circle& circle) {
    auto handle = session.add_entity(circle_kind(circle));
    if (!handle) return fail(handle.error());
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("CIRCLERAD", zendral_model::HVal::Real{std::fabs(circle.radius)});
    return {};
}

// --- The typed command ---

namespace draw {

Prompt CircleM::prompt(const Session& session) {
    if (delegate) return delegate->prompt(session);
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kDistance{.point = true, .number = true, .enter = true};
    const std::size_t n = points.size();
    std::optional<Vec2> last;
    if (n > 0) last = points.back();
    Prompt p;
    switch (mode) {
    case Mode::center:
        if (n == 0)
            return Prompt::make("Specify center point for circle", kPoint)
                .kw({"3P", "2P", "Ttr (tan tan radius)"});
        if (diameter) {
            p = Prompt::make("Specify diameter of circle", kDistance);
        } else {
            p = Prompt::make("Specify radius of circle", kDistance).kw({"Diameter"});
            // The default is offered only for the radius. After Diameter the prompt shows none,
            // since the stored value is a radius and would be misread as a diameter.
            if (const double r = remembered_radius(session); r > 0.0)
                p.default_ = units::format_distance(r, 2, 4);
        }
        p.base = points.front();
        return p;
    case Mode::three_points: {
        static constexpr const char* kMessages[] = {"Specify first point on circle",
                                                    "Specify second point on circle",
                                                    "Specify third point on circle"};
        // The index is capped at 2, so the message lookup stays inside the array whatever the
        // number of points held.
        p = Prompt::make(kMessages[std::min<std::size_t>(n, 2)], kPoint);
        p.base = last;
        return p;
    }
    case Mode::two_points:
        p = Prompt::make(n == 0 ? "Specify first end point of circle's diameter"
                                : "Specify second end point of circle's diameter",
                         kPoint);
        p.base = last;
        return p;
    // `input` sets this mode together with the delegate, which answers at the top of the function,
    // so the empty prompt below is only a fallback.
    case Mode::tangent:
        break;
    }
    return Prompt::make("", kPoint);
}

EngineResult<Step> CircleM::input(Session& session, Input in) {
    // The delegate check comes first because after the handover this object's own points and mode
    // no longer describe the state of the command.
    if (delegate) return delegate->input(session, std::move(in));
    return std::visit(zendral_base::Overloaded{
                          [&](const Input::Point& p) { return point(session, p.p); },
                          [&](const Input::Keyword& k) -> EngineResult<Step> {
                              if (k.text == "3P") {
                                  mode = Mode::three_points;
                              } else if (k.text == "2P") {
                                  mode = Mode::two_points;
                              } else if (k.text == "Diameter") {
                                  diameter = true;
                              } else {
                                  // Every keyword other than the three above lands here, so a new
                                  // option needs its own branch before this one.
                                  delegate = std::make_unique<draw2::TanCircleM>(true);
                                  mode = Mode::tangent;
                              }
                              return Step::Continue;
                          },
                          [&](const Input::Text& t) { return text(session, t.text); },
                          [&](const Input::Enter&) { return enter(session); },
                          [](const auto&) -> EngineResult<Step> {
                              return fail(message(point_or_keyword_required()));
                          },
                      },
                      in.v);
}

EngineResult<Step> CircleM::point(Session& session, Vec2 p) {
    // A second point on top of the first would give radius zero in these two modes. The
    // three-point mode is left out because `from_3_points` judges its points once all three are
    // there.
    const bool first_held = !points.empty() && (mode == Mode::center || mode == Mode::two_points);
    if (first_held && points.front().dist(p) <= 1e-12) return fail(message(UserText("Value must be positive and nonzero.")));
    points.push_back(p);
    std::optional<Circle> circle;
    if (mode == Mode::two_points && points.size() == 2) {
        circle = Circle::from_2_points(points[0], points[1]);
    } else if (mode == Mode::three_points && points.size() == 3) {
        circle = Circle::from_3_points(points[0], points[1], points[2]);
        if (!circle) {
            // The rejected third point is taken back so that the command still holds two points
            // and asks for the third again. The same is done below when the circle cannot be
            // added.
            points.pop_back();
            return fail(message(UserText("Invalid arc or circle for these values.")));
        }
    } else if (mode == Mode::center && points.size() == 2) {
        // With the centre at (0, 0) and a pick at (4, 0), d is 4: the radius is 4, or 2 after
        // Diameter.
        const double d = points[0].dist(p);
        circle = Circle{points[0], std::fabs(diameter ? d * 0.5 : d)};
    }
    if (!circle) return Step::Continue;
    if (auto done = finish_circle(session, *circle); !done) {
        points.pop_back();
        return fail(done.error());
    }
    return Step::Done;
}

EngineResult<Step> CircleM::text(Session& session, const std::string& typed) {
    // A typed number means something only as a size, so it needs the centre mode with the centre
    // already given. Each refusal leaves the state untouched and the same prompt comes up again.
    if (mode != Mode::center) return fail(message(UserText("Invalid point.")));
    if (points.empty()) return fail(message(UserText("Point or option keyword required.")));
    const auto v = units::parse_distance(typed);
    if (!v) return fail(message(UserText("Requires numeric distance or second point.")));
    const double r = diameter ? *v * 0.5 : *v;
    // Typed negative sizes are refused, unlike in the JSON runners, which drop the sign.
    if (!(r > 0.0)) return fail(message(UserText("Value must be positive and nonzero.")));
    if (auto done = finish_circle(session, {points.front(), std::fabs(r)}); !done)
        return fail(done.error());
    return Step::Done;
}

EngineResult<Step> CircleM::enter(Session& session) {
    // Enter has a meaning only when the centre is held and the size is awaited; at every other
    // prompt it ends the command without a circle.
    if (mode != Mode::center || points.size() != 1) return Step::Cancelled;
    auto state = session.state();
    if (!state) return fail(state.error());
    // The remembered radius is a radius, also after Diameter was chosen.
    const double r = (*state)->drawing->header.f64("CIRCLERAD", 0.0);
    // No radius remembered: Enter has no value to take.
    if (!(r > 0.0)) return fail(message(UserText("Value must be positive and nonzero.")));
    if (auto done = finish_circle(session, {points.front(), r}); !done) return fail(done.error());
    return Step::Done;
}

std::vector<Entity> CircleM::preview(const Session& session, Vec2 c) {
    if (delegate) return delegate->preview(session, c);
    std::vector<EntityKind> kinds;
    const std::size_t n = points.size();
    if (mode == Mode::center && n >= 1) {
        const Vec2 o = points.front();
        const double d = o.dist(c);
        kinds.push_back(circle_kind({o, diameter ? d * 0.5 : d}));
        kinds.push_back(EntityKind{zendral_model::Line{{o.x, o.y, 0.0}, {c.x, c.y, 0.0}}});
    } else if ((mode == Mode::three_points || mode == Mode::two_points) && n == 1) {
        kinds.push_back(circle_kind(Circle::from_2_points(points[0], c)));
    } else if (mode == Mode::three_points && n == 2) {
        // While the cursor is in line with the two points there is no circle, and the preview is
        // empty.
        if (auto circle = Circle::from_3_points(points[0], points[1], c))
            kinds.push_back(circle_kind(*circle));
    }
    std::vector<Entity> out;
    const zendral_model::Common common = session.current_common();
    for (EntityKind& kind : kinds) out.push_back(Entity{{}, common, std::move(kind)});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_circle(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CircleM>());
}

} // namespace draw

} // namespace zendral_engine::cmd
