/*
 * Handles the options of the fit-point spline and turns existing polylines into splines, for typed
 * and JSON use alike. A SplineAsk is made from a keyword, shows its prompt, writes the answer into
 * the caller's FitOptions and returns an AskOutcome that tells the caller to stay, go back, finish
 * the curve or end. Both conversion paths read the entity, refuse locked layers, let
 * polyline_spline build a curve or give a reason, and have convert_objects store the result under
 * the same handle. The typed path skips unsuitable objects, while the JSON path stops at the first
 * one.
 */
#include "cmd/draw/spline_opts.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::spline_opts {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::FitOptions;
using zendral_geom::KnotParam;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

constexpr std::string_view kCommand = "spline";
// Two points this close are one point.
constexpr double kSamePoint = 1e-12;
// The most vertices a polyline may have to be converted.
constexpr std::size_t kMaxVertices = 20000;

EngineError plain(std::string text) {
    return EngineError::message(std::move(text));
}

EngineError plain(UserText said) {
    return EngineError::message(std::move(said));
}

// Lets a picked keyword and a typed word be handled alike. The pointer leads into `in` and is
// valid only as long as that lives; it is null for other input, Enter included.
const std::string* text_or_keyword(const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return &t->text;
    return nullptr;
}

// A reference point's tangent answer: the unit vector towards a point, or
// along a typed direction; none for input that is neither (nor Enter).
EngineResult<std::optional<Vec2>> tangent_answer(const Session& session, const Input& in,
                                                 Vec2 reference) {
    Vec2 d;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // From a reference of (0,0) the point (3,4) gives (0.6, 0.8): only the direction is kept,
        // not the distance.
        d = p->p - reference;
        if (d.len() < kSamePoint)
            return fail(plain(UserText("The tangent point must differ from the fit point.")));
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto angle = session.angle_settings().direction(t->text);
        if (!angle) return fail(plain(UserText("Requires a point or an angle.")));
        // The angle is in radians, as cos and sin require; 0 gives (1, 0).
        d = {std::cos(*angle), std::sin(*angle)};
    } else {
        // An empty optional inside a successful result means "no answer yet", which is different
        // from the errors above: the caller keeps the question open without a message.
        return std::optional<Vec2>{};
    }
    // Vec2::unit gives the zero vector for lengths of 1e-9 or less.
    return std::optional<Vec2>{d.unit()};
}

// What the command line says of an object `polyline_spline` leaves, a whole
// sentence for each of its reasons.
UserText spline_not_converted(std::string_view reason) {
    // The texts compared here must match those polyline_spline returns, letter for letter. A
    // reason that is reworded only there still reaches the user, but through the general sentence
    // at the end.
    if (reason == "it has arc segments")
        return UserText("Object not converted: it has arc segments.");
    if (reason == "it is not planar") return UserText("Object not converted: it is not planar.");
    if (reason == "it is not a polyline")
        return UserText("Object not converted: it is not a polyline.");
    if (reason == "it has too few or too many vertices")
        return UserText("Object not converted: it has too few or too many vertices.");
    if (reason == "it has too few vertices to close")
        return UserText("Object not converted: it has too few vertices to close.");
    return UserText("Object not converted: {reason}.", {{"reason", std::string(reason)}});
}

// Converts the selected objects one by one, echoing what was skipped.
EngineResult<AskOutcome> convert_selected(Session& session, const std::vector<Handle>& handles,
                                          const FitOptions& fit) {
    // Counts only the objects really replaced. With three selected, one locked and one with arcs,
    // two messages appear, followed by a count of 1.
    std::size_t converted = 0;
    for (const Handle h : handles) {
        auto e = curves::entity(session, h);
        // Failing to read an entity, unlike a locked layer or an unsuitable shape, ends the whole
        // conversion with an error.
        if (!e) return fail(e.error());
        if (curves::is_locked(session, h)) {
            session.echo(UserText("1 object was on a locked layer."));
            continue;
        }
        auto made = polyline_spline(e->kind, fit);
        if (const auto* reason = std::get_if<std::string>(&made)) {
            session.echo(spline_not_converted(*reason));
            continue;
        }
        // The drawing is requested for writing only once there is a curve to store, so skipped
        // objects do not get this far.
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        if (auto done = convert_objects(**drawing, h, std::get<Spline>(made)); !done)
            return fail(done.error());
        ++converted;
    }
    session.echo(
        UserText("{n} object(s) converted to splines", {{"n", std::to_string(converted)}}));
    // The selection is cleared even when nothing was converted.
    session.set_selection({});
    return AskOutcome::done;
}

} // namespace

std::string_view knots_name(KnotParam knots) {
    // The names returned are the same as the keywords of the Knots question, so its default is one
    // of the choices offered. Chord leaves the switch and shares the final return, which also
    // covers a value outside the enumerators.
    switch (knots) {
    case KnotParam::Chord:
        break;
    case KnotParam::SqrtChord:
        return "Square root";
    case KnotParam::Uniform:
        return "Uniform";
    }
    return "Chord";
}

KnotParam current_knots(const Session& session) {
    auto state = session.state();
    // Without a session state there is no header to read, so the setting falls back to Chord
    // instead of failing.
    if (!state) return KnotParam::Chord;
    std::string text = "0";
    // The number is turned into text because parse_knot_param takes text. A missing variable or
    // one that is not an integer is read as "0", and a number the parser does not know gives
    // Chord. SplineAsk::input writes the enumerator's numeric value to this variable, so the
    // parser's numbers and the enumerators must agree.
    if (const zendral_model::HVal* v = (*state)->drawing->header.get("SPLKNOTS"))
        if (const auto n = v->as_i64()) text = std::to_string(*n);
    return zendral_geom::parse_knot_param(text).value_or(KnotParam::Chord);
}

// --- The sub-questions ---

std::optional<SplineAsk> SplineAsk::from_keyword(std::string_view keyword) {
    // The keywords are compared exactly, capitals included, so they must match the lists
    // SplineM::prompt offers. An unknown word gives no question, which SplineM::keyword reports as
    // an invalid option.
    SplineAsk ask;
    if (keyword == "Knots") {
        ask.kind = Kind::Knots;
    } else if (keyword == "Object") {
        ask.kind = Kind::Object;
    } else if (keyword == "toLerance") {
        ask.kind = Kind::Tolerance;
    } else if (keyword == "end Tangency") {
        ask.kind = Kind::EndTangent;
    } else if (keyword == "start Tangency") {
        ask.kind = Kind::StartTangent;
    } else {
        return std::nullopt;
    }
    return ask;
}

Prompt SplineAsk::prompt(const FitOptions& fit, const std::vector<Vec2>& points) const {
    constexpr Accept kTangent{.point = true, .number = true, .enter = true};
    Prompt p;
    switch (kind) {
    case Kind::Knots:
        return Prompt::make("Enter knot parameterization", Accept{.enter = true})
            .kw({"Chord", "Square root", "Uniform"})
            .with_default(std::string(knots_name(fit.knots)));
    case Kind::StartTangent:
        p = Prompt::make("Specify start tangent", kTangent);
        // The base is the point from which input() measures the tangent, so the prompt and the
        // answer refer to the same place. Without points there is no base.
        if (!points.empty()) p.base = points.front();
        return p;
    case Kind::EndTangent:
        p = Prompt::make("Specify end tangent", kTangent);
        if (!points.empty()) p.base = points.back();
        return p;
    case Kind::Tolerance:
        return Prompt::make("Specify a fit tolerance", Accept{.number = true, .enter = true})
            .with_default(units::format_distance(fit.tolerance, 2, 4));
    case Kind::Object:
        // The object question has no value to show as a default; its text depends on whether the
        // selection is adding or removing objects.
        break;
    }
    return Prompt::make(phase.remove ? "Remove objects" : "Select spline-fit polylines to convert",
                        Accept{.point = true, .select = true, .enter = true});
}

EngineResult<AskOutcome> SplineAsk::input(Session& session, const Input& in, FitOptions& fit,
                                          const std::vector<Vec2>& points) {
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    switch (kind) {
    case Kind::Knots: {
        const std::string* word = text_or_keyword(in);
        // A word must name a parameterization, Enter keeps the present one, and other input leaves
        // the question open. The choice counts for this curve through `fit` and for later commands
        // through the header variable that current_knots reads.
        if (word) {
            const auto knots = zendral_geom::parse_knot_param(*word);
            if (!knots) return fail(plain(UserText("Invalid option keyword.")));
            fit.knots = *knots;
        } else if (!enter) {
            return AskOutcome::stay;
        }
        // Enter confirms the value, which is written all the same.
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->header.set("SPLKNOTS",
                               zendral_model::HVal::Int{static_cast<std::int64_t>(fit.knots)});
        return AskOutcome::back;
    }
    case Kind::StartTangent:
    case Kind::EndTangent: {
        const bool start = kind == Kind::StartTangent;
        // Binding the chosen member once lets the code below serve both tangents. Enter clears it,
        // so a tangent set earlier can be taken back.
        std::optional<Vec2>& tangent = start ? fit.start_tangent : fit.end_tangent;
        if (enter) {
            tangent.reset();
        } else {
            Vec2 reference{0.0, 0.0};
            if (!points.empty()) reference = start ? points.front() : points.back();
            auto answer = tangent_answer(session, in, reference);
            if (!answer) return fail(answer.error());
            // Two layers are tested: the line above catches a refused answer, this one input that
            // was no answer at all. Only then may both be dereferenced.
            if (!*answer) return AskOutcome::stay;
            tangent = **answer;
        }
        // A start tangent comes before the remaining points, so point entry goes on; an end
        // tangent is the last thing asked, and the caller then adds the curve.
        return start ? AskOutcome::back : AskOutcome::finish;
    }
    case Kind::Tolerance: {
        // Enter keeps the tolerance offered as the default.
        if (enter) return AskOutcome::back;
        const auto* t = std::get_if<Input::Text>(&in.v);
        if (!t) return AskOutcome::stay;
        const auto v = units::parse_distance(t->text);
        // -0 is taken (as 0); NaN fails the comparison.
        if (!v || !std::isfinite(*v) || !(*v >= 0.0))
            return fail(plain(UserText("Requires a non-negative number.")));
        // Adding 0.0 turns -0 into +0 and leaves other values as they are, so the prompt's default
        // cannot show a minus sign before zero.
        fit.tolerance = *v + 0.0;
        return AskOutcome::back;
    }
    case Kind::Object:
        break;
    }
    // Only the Object question reaches this point. The selection may take several inputs: it stays
    // open while it continues, an empty one ends the command, and a finished one is converted at
    // once with the options set so far.
    const machines::SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
        return AskOutcome::stay;
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return AskOutcome::done;
    return convert_selected(session, std::get<machines::SelectOutcome::Selected>(outcome.v).handles,
                            fit);
}

// --- Conversion ---

std::variant<Spline, std::string> polyline_spline(const EntityKind& kind, const FitOptions& fit) {
    std::vector<Vec2> points;
    bool closed = false;
    if (const auto* pl = kind.get<zendral_model::LwPolyline>()) {
        for (const zendral_geom::PolyVertex& v : pl->vertices) {
            // One curved segment rules out the whole polyline, because only the vertex positions
            // go into the fit and the arc would be lost.
            if (std::fabs(v.bulge) > kSamePoint) return std::string("it has arc segments");
            points.push_back(v.p);
        }
        closed = pl->closed;
    } else if (const auto* p3 = kind.get<zendral_model::Polyline3d>()) {
        for (const zendral_geom::Vec3& v : p3->points) {
            // Heights are compared with the first point rather than the previous one, so a slow
            // climb in tiny steps is caught as well. An empty list never enters the loop, so
            // front() is not called on it. Only x and y are kept.
            if (std::fabs(v.z - p3->points.front().z) > 1e-9)
                return std::string("it is not planar");
            points.push_back({v.x, v.y});
        }
        closed = p3->closed;
    } else {
        return std::string("it is not a polyline");
    }
    points = distinct_points(points);
    // A closed square stored as five vertices, the last equal to the first, is cut to four;
    // otherwise the closed fit would meet the same point twice in a row.
    if (closed && points.size() >= 3 && points.back().dist(points.front()) <= kSamePoint)
        points.pop_back();
    // The limits apply after repeats are removed, so a polyline with many coincident vertices is
    // judged by what is left.
    if (points.size() < 2 || points.size() > kMaxVertices)
        return std::string("it has too few or too many vertices");
    // Closed (0,0), (5,0), (0,0) loses its last vertex above and ends here with two points, which
    // enclose nothing.
    if (closed && points.size() == 2) return std::string("it has too few vertices to close");
    return Spline::fit_with(points, closed, fit);
}

EngineResult<void> convert_objects(zendral_model::Drawing& drawing, Handle handle,
                                   const Spline& spline) {
    // Only the kind is replaced, so the entity keeps its handle and its other members, and
    // references to the handle still find it. The spline is copied in, leaving the caller's curve
    // intact.
    auto done = drawing.modify_entity(handle, [&](zendral_model::Entity& e) {
        e.kind = EntityKind{zendral_model::Boxed<Spline>(spline)};
    });
    if (!done) return fail(EngineError(done.error()));
    return {};
}

// --- JSON ---

EngineResult<FitOptions> json_options(const Session& session, const json& args) {
    FitOptions fit;
    const json* knots = member(args, "knots");
    // A missing or null `knots` means the drawing's own setting, the same start value as in the
    // typed command.
    if (knots == nullptr || knots->is_null()) {
        fit.knots = current_knots(session);
    } else {
        std::optional<KnotParam> parsed;
        if (knots->is_string()) {
            parsed = zendral_geom::parse_knot_param(knots->get_ref<const std::string&>());
        } else if (knots->is_number_unsigned()) {
            // Numbers go through text because the parser takes text, and both integer forms of
            // nlohmann::json are accepted. A negative number, a fraction or another type leaves
            // `parsed` empty and is refused below.
            parsed = zendral_geom::parse_knot_param(std::to_string(knots->get<std::uint64_t>()));
        } else if (knots->is_number_integer() && knots->get<std::int64_t>() >= 0) {
            parsed = zendral_geom::parse_knot_param(std::to_string(knots->get<std::int64_t>()));
        }
        if (!parsed)
            return fail(bad(kCommand, "`knots` must be \"chord\", \"sqrt\" or \"uniform\""));
        fit.knots = *parsed;
    }

    if (const json* tol = member(args, "tolerance"); tol != nullptr && tol->is_number()) {
        const double v = tol->get<double>();
        // A value that is not a number or not finite is ignored and leaves the default tolerance,
        // whereas a negative one is an error.
        if (std::isfinite(v)) {
            if (v < 0.0) return fail(bad(kCommand, "`tolerance` must be zero or positive"));
            fit.tolerance = v + 0.0;
        }
    }

    // Both tangents share one loop through pointers into `fit`, and the key is put into the
    // message so the caller can see which one was refused. A missing or null value leaves that
    // tangent unset.
    for (const auto& [key, slot] : {std::pair{"startTangent", &fit.start_tangent},
                                    std::pair{"endTangent", &fit.end_tangent}}) {
        const json* value = member(args, key);
        if (value == nullptr || value->is_null()) continue;
        const auto d = point_value(*value);
        // The negated comparison also refuses a NaN length. [3, 4] passes and is stored as (0.6,
        // 0.8); [0, 0] has no direction and fails.
        if (!d || !(d->len() > kSamePoint))
            return fail(
                bad(kCommand, std::string("`") + key + "` must be a non-zero direction [dx, dy]"));
        *slot = d->unit();
    }
    return fit;
}

EngineResult<JsonValue> run_object(Session& session, const json& args) {
    const json* object = member(args, "object");
    if (object == nullptr) return fail(bad(kCommand, "`object` is required"));
    std::vector<Handle> handles;
    // Only `true` means the objects named in the arguments or selected in the session; any other
    // value, `false` included, is tried as a single handle.
    if (object->is_boolean() && object->get<bool>()) {
        auto found = targets(args, session.selection());
        if (!found) return fail(found.error());
        handles = std::move(*found);
        if (handles.empty())
            return fail(bad(kCommand,
                            "no polyline to convert: give `object` a handle or select polylines"));
    } else if (const auto h = handle_value(*object)) {
        handles.push_back(*h);
    } else {
        return fail(bad(kCommand, "`object` must be a handle or true"));
    }

    // The options are read before the loop, so a wrong one is reported before any object has been
    // changed.
    auto fit = json_options(session, args);
    if (!fit) return fail(fit.error());

    json done = json::array();
    for (const Handle h : handles) {
        auto e = curves::entity(session, h);
        if (!e) return fail(e.error());
        // A locked layer or an unsuitable shape is an error that ends the call here, where
        // convert_selected would echo a line and go on with the next object.
        if (curves::is_locked(session, h)) return fail(plain(UserText("The object is on a locked layer.")));
        auto made = polyline_spline(e->kind, *fit);
        if (const auto* reason = std::get_if<std::string>(&made))
            return fail(plain("Object " + h.hex() + " not converted: " + *reason + "."));
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        if (auto ok = convert_objects(**drawing, h, std::get<Spline>(made)); !ok)
            return fail(ok.error());
        // The handles listed are the ones that came in, since the conversion keeps them; they
        // follow the order of the targets.
        done.push_back(h.hex());
    }
    // The doubled braces hold one name and value pair, which nlohmann::json reads as an object
    // with the single member `handles`, not as an array.
    return JsonValue(json{{"handles", std::move(done)}});
}

} // namespace zendral_engine::cmd::spline_opts
