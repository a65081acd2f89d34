/*
 * Creates splines by two methods, a curve fitted through points or a curve from control points,
 * both as one JSON call and as a typed dialogue. The JSON functions check their arguments, build a
 * Spline, add it to the session and return its handle. The two machines gather positions in
 * `points`, and both the preview and the final curve are built afresh from that list, so Undo only
 * has to drop the last point. SplineM passes prompts, input and previews to `delegate` once that
 * is set; otherwise an open `ask` comes before its own point entry.
 */
#include "cmd/draw/spline.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_engine::cmd::spline_cmd {

using nlohmann::json;
using zendral_geom::Spline;
using zendral_geom::Vec2;

namespace {

// The most control points a spline of this command may have (before the
// first is repeated to close it).
constexpr std::size_t kMaxControl = 20000;

// Takes the spline by value so that callers can move a finished curve in instead of copying its
// points.
zendral_model::EntityKind spline_kind(Spline spline) {
    return zendral_model::EntityKind{zendral_model::Boxed<Spline>(std::move(spline))};
}

// `degree` of the JSON forms: a non-negative integer limited to 1..10,
// anything else 3.
std::size_t json_degree(const json& args) {
    const json* d = member(args, "degree");
    std::uint64_t value = 3;
    if (d != nullptr && d->is_number_unsigned()) {
        value = d->get<std::uint64_t>();
    } else if (d != nullptr && d->is_number_integer() && d->get<std::int64_t>() >= 0) {
        // nlohmann::json keeps an integer built from a signed C++ value as signed, even when it is
        // positive, so {"degree", 2} written in C++ arrives here while the same number parsed from
        // text takes the unsigned branch.
        value = static_cast<std::uint64_t>(d->get<std::int64_t>());
    }
    // The clamp runs in 64 bits, before the narrowing to size_t, so a huge number cannot wrap into
    // the range. 0 gives 1, 7 stays 7 and 25 gives 10; a missing value, -2, 2.5 or a string has
    // left the 3 in place.
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(value, 10)));
}

// The control points of the JSON forms, or the error of `command`.
EngineResult<std::vector<Vec2>> json_control(std::string_view command, std::vector<Vec2> control) {
    // The limits count the points as given: 1 fails, 2 and 20000 pass, 20001 fails. run_spline_cv
    // closes the polygon only afterwards, so a closed spline may hold 20001 control points. The
    // lower limit also guarantees that front() exists there.
    if (control.size() < 2 || control.size() > kMaxControl)
        return zendral_base::fail(bad(command, "need 2+ control points"));
    return control;
}

// Adds the spline unless it is not a curve at all (fewer than two points
// reached the fit or the control polygon), which ends the command without
// one, as Enter with too few points does.
EngineResult<Step> add_and_finish(Session& session, Spline spline) {
    // The test has to come before the next statement, which moves the spline away. Ending with
    // Done rather than an error closes the command quietly.
    if (!spline.is_valid()) return Step::Done;
    auto handle = session.add_entity(spline_kind(std::move(spline)));
    if (!handle) return zendral_base::fail(handle.error());
    return Step::Done;
}

// Wraps the curve in a temporary entity with the session's current common properties and does not
// add it to the session. An invalid spline gives an empty list, so the preview shows nothing until
// there are enough points.
std::vector<zendral_model::Entity> preview_of(const Session& session, Spline spline) {
    if (!spline.is_valid()) return {};
    std::vector<zendral_model::Entity> out;
    out.push_back(
        zendral_model::Entity{{}, session.current_common(), spline_kind(std::move(spline))});
    return out;
}

} // namespace

} // namespace zendral_engine::cmd::spline_cmd

namespace zendral_engine::cmd {

using nlohmann::json;
using spline_opts::AskOutcome;
using spline_opts::SplineAsk;
using zendral_base::fail;
using zendral_geom::Spline;
using zendral_geom::Vec2;

// --- SPLINE, fit points ---

EngineResult<JsonValue> draw::run_spline(Session& session, const json& args) {
    constexpr std::string_view kName = "spline";
    // The mere presence of the key decides: a call that has `object` is a conversion, and the
    // `fit` and `control` branches below are not reached.
    if (args.is_object() && args.contains("object")) return spline_opts::run_object(session, args);

    Spline spline;
    // `fit` goes first, so a call that gives both lists is fitted and its `control` is not looked
    // at. For example (0,0), (0,0) counts as one point and fails, while (0,0), (5,5), (5,5) counts
    // as two and passes all three on to the fit.
    if (const auto fit = points_param(args, "fit")) {
        // Repeats count once here, but the fit receives every point: a
        // repeated point marks a corner.
        if (distinct_points(*fit).size() < 2)
            return fail(bad(kName, "need 2+ different fit points"));
        const bool closed = bool_or(args, "closed", false);
        auto options = spline_opts::json_options(session, args);
        if (!options) return fail(options.error());
        spline = Spline::fit_with(*fit, closed, *options);
    } else if (auto control = points_param(args, "control")) {
        // `closed` is not read for this form, which builds the curve from the control points just
        // as they are given; run_spline_cv is the call that closes a control polygon.
        auto points = spline_cmd::json_control(kName, std::move(*control));
        if (!points) return fail(points.error());
        spline = Spline::from_control(std::move(*points), spline_cmd::json_degree(args));
    } else {
        return fail(bad(kName, "`fit` or `control` points are required"));
    }
    auto handle = session.add_entity(spline_cmd::spline_kind(std::move(spline)));
    if (!handle) return fail(handle.error());
    return added(*handle);
}

namespace draw {

EngineResult<Step> SplineM::begin(Session& session) {
    // The knots must be read before the echo, which names them, and before the first preview or
    // add, which hand `fit` to the curve.
    fit.knots = spline_opts::current_knots(session);
    session.echo(UserText("Current settings: Method=Fit   Knots={knots}",
                          {{"knots", std::string(spline_opts::knots_name(fit.knots))}}));
    return Step::Continue;
}

Prompt SplineM::prompt(const Session& session) {
    // The order of these tests is the same as in input(), so the question shown is the one the
    // next answer goes to. Changing one without the other would send answers to the wrong
    // question.
    if (delegate) return delegate->prompt(session);
    if (ask) return ask->prompt(fit, points);
    if (choosing_method)
        return Prompt::make("Enter spline creation method", Accept{.enter = true})
            .kw({"Fit", "CV"})
            .with_default("Fit");
    constexpr Accept kPoint{.point = true, .enter = true};
    const std::size_t n = points.size();
    if (n == 0)
        return Prompt::make("Specify first point", kPoint).kw({"Method", "Knots", "Object"});
    Prompt p = Prompt::make("Enter next point", kPoint);
    // With a single point the curve can still be given its start direction; from two points on,
    // the end direction and Undo are offered instead. The keyword texts, including their odd
    // capitals, must equal those compared in keyword() and SplineAsk::from_keyword.
    if (n == 1) {
        p.keywords = {"start Tangency", "toLerance"};
        p.base = points.front();
        return p;
    }
    p.keywords = {"end Tangency", "toLerance", "Undo"};
    if (n >= 3) p.keywords.emplace_back("Close");
    p.base = points.back();
    return p;
}

EngineResult<Step> SplineM::input(Session& session, Input in) {
    // `in` is moved only on this path, which returns at once; the later branches still read it.
    if (delegate) return delegate->input(session, std::move(in));
    if (ask) return answer(session, in);
    if (choosing_method) return method(session, in);
    // The named lambdas take precedence over the generic last one, which ignores the remaining
    // kinds of input and keeps the command open. Points are stored as they come, repeats included,
    // and Enter asks for an open curve.
    return std::visit(zendral_base::Overloaded{
                          [&](const Input::Point& p) -> EngineResult<Step> {
                              points.push_back(p.p);
                              return Step::Continue;
                          },
                          [&](const Input::Keyword& k) { return keyword(session, k.text); },
                          [](const Input::Text&) -> EngineResult<Step> {
                              return fail(draw2::other(point_or_keyword_required()));
                          },
                          [&](const Input::Enter&) { return add(session, false); },
                          [](const auto&) -> EngineResult<Step> { return Step::Continue; },
                      },
                      in.v);
}

EngineResult<Step> SplineM::keyword(Session& session, const std::string& word) {
    if (word == "Close") return add(session, true);
    if (word == "Undo") {
        // With no points left Undo does nothing, and the command stays open.
        if (!points.empty()) points.pop_back();
    } else if (word == "Method") {
        choosing_method = true;
    } else if (auto opened = SplineAsk::from_keyword(word)) {
        // From here on prompt() and input() go to this question, until answer() clears it or the
        // command ends.
        ask = std::move(*opened);
    } else {
        return fail(draw2::other(UserText("Invalid option keyword.")));
    }
    return Step::Continue;
}

EngineResult<Step> SplineM::answer(Session& session, const Input& in) {
    // The question writes its result straight into `fit`, so the next preview already uses it. An
    // error leaves `ask` set, and the same question stays open for another try.
    auto outcome = ask->input(session, in, fit, points);
    if (!outcome) return fail(outcome.error());
    switch (*outcome) {
    case AskOutcome::stay:
        return Step::Continue;
    case AskOutcome::back:
        ask.reset();
        return Step::Continue;
    case AskOutcome::finish:
        // The question is cleared before the curve is added, so if the session refuses the entity,
        // the user is back at point entry with the points kept.
        ask.reset();
        return add(session, false);
    case AskOutcome::done:
        // A finished object conversion has nothing to add here, so it goes straight to the end of
        // the command.
        break;
    }
    return Step::Done;
}

EngineResult<Step> SplineM::method(Session& session, const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // Any keyword other than CV keeps the fit method.
        if (k->text != "CV") {
            choosing_method = false;
            return Step::Continue;
        }
        // The machine comes from the command table, so this file's fit-point code needs no direct
        // call to it. A row without a starter is reported, and the method question stays open.
        const CommandSpec* row = find_command("spline.cv");
        if (row == nullptr || row->starter == nullptr)
            return fail(draw2::other(UserText("CV: not available yet")));
        auto machine = row->starter(session);
        if (!machine) return fail(machine.error());
        choosing_method = false;
        // begin() is called here because the new machine takes over in the middle of a running
        // command. It becomes the delegate only after begin() succeeds; a failure leaves this
        // machine at point entry. The step returned is the new machine's own.
        auto step = (*machine)->begin(session);
        if (!step) return fail(step.error());
        delegate = std::move(*machine);
        return *step;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) {
        choosing_method = false;
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Text>(in.v))
        return fail(draw2::other(UserText("Invalid option keyword.")));
    // A picked point or other input does not answer the question, which stays open.
    return Step::Continue;
}

EngineResult<Step> SplineM::add(Session& session, bool closed) {
    // Fewer than two points make no curve, open or closed: the command ends
    // without one.
    if (points.size() < 2) return Step::Done;
    return spline_cmd::add_and_finish(session, Spline::fit_with(points, closed, fit));
}

std::vector<zendral_model::Entity> SplineM::preview(const Session& session, Vec2 c) {
    if (delegate) return delegate->preview(session, c);
    if (points.empty()) return {};
    // The preview works on copies of the points and options, so moving the cursor leaves the
    // collected state as it was.
    std::vector<Vec2> pts = points;
    zendral_geom::FitOptions f = fit;
    // A cursor that lies on the fit point gives no direction, so that preview is drawn without the
    // tangent.
    const auto towards = [&](Vec2 from) -> std::optional<Vec2> {
        const Vec2 d = c - from;
        if (d.len() > 1e-12) return d;
        return std::nullopt;
    };
    if (!ask) {
        pts.push_back(c);
    } else {
        // While a question is open the cursor is not a further fit point, and a single point alone
        // makes no curve to show.
        if (pts.size() == 1) return {};
        if (ask->kind == SplineAsk::Kind::StartTangent) f.start_tangent = towards(pts.front());
        if (ask->kind == SplineAsk::Kind::EndTangent) f.end_tangent = towards(pts.back());
    }
    // The preview is drawn open even where Close is on offer.
    return spline_cmd::preview_of(session, Spline::fit_with(pts, false, f));
}

// The new machine has default options only; begin() has to run before points are taken, because it
// fetches the knots.
EngineResult<std::unique_ptr<Interactive>> start_spline(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SplineM>());
}

} // namespace draw

// --- SPLINE, control vertices ---

EngineResult<JsonValue> draw2::run_spline_cv(Session& session, const json& args) {
    constexpr std::string_view kName = "spline.cv";
    auto control = points_param(args, "control");
    if (!control) return fail(bad(kName, "`control` points are required"));
    auto points = spline_cmd::json_control(kName, std::move(*control));
    if (!points) return fail(points.error());
    const bool closed = bool_or(args, "closed", false);
    // Closing repeats the first control point: (0,0), (5,5), (10,0) becomes four points ending in
    // (0,0). from_control is not told about this, so the flag is set by hand after the curve is
    // built.
    if (closed) points->push_back(points->front());
    Spline spline = Spline::from_control(std::move(*points), spline_cmd::json_degree(args));
    spline.closed = closed;
    auto handle = session.add_entity(spline_cmd::spline_kind(std::move(spline)));
    if (!handle) return fail(handle.error());
    return added(*handle);
}

namespace draw2 {

EngineResult<Step> SplineCvM::begin(Session& session) {
    session.echo(UserText("Current settings: Method=CV   Degree={degree}",
                          {{"degree", std::to_string(current_degree())}}));
    return Step::Continue;
}

Prompt SplineCvM::prompt(const Session&) {
    if (asking_degree)
        return Prompt::make("Enter degree of spline", Accept{.number = true, .enter = true})
            .with_default(std::to_string(current_degree()));
    constexpr Accept kPoint{.point = true, .enter = true};
    const std::size_t n = points.size();
    if (n == 0)
        return Prompt::make("Specify first point", kPoint).kw({"Method", "Degree", "Object"});
    Prompt p = Prompt::make("Enter next point", kPoint);
    if (n == 2) p.keywords = {"Undo"};
    if (n >= 3) p.keywords = {"Close", "Undo"};
    p.base = n == 1 ? points.front() : points.back();
    return p;
}

EngineResult<Step> SplineCvM::input(Session& session, Input in) {
    if (asking_degree) {
        if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            const auto v = units::parse_distance(t->text);
            // Written as a negated range so that NaN is refused too. The range is tested before
            // the cut to a whole number: 2.7 becomes 2, while 0.9 and 10.5 are errors that leave
            // the question open.
            if (!v || !(*v >= 1.0 && *v <= 10.0)) return fail(other(UserText("Degree must be 1..10.")));
            degree = static_cast<std::size_t>(*v);
        }
        // Any other answer closes the question as it is.
        asking_degree = false;
        return Step::Continue;
    }
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // Past the limit further points are let go without a word.
        if (points.size() < spline_cmd::kMaxControl) points.push_back(p->p);
        return Step::Continue;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "Close") return add(session, true);
        if (k->text == "Degree") {
            asking_degree = true;
        } else if (k->text == "Undo") {
            if (!points.empty()) points.pop_back();
        } else {
            // Method and Object belong to the fit-point command.
            session.echo(UserText("{option}: use SPLINE for fit points.", {{"option", k->text}}));
        }
        return Step::Continue;
    }
    if (std::holds_alternative<Input::Enter>(in.v)) {
        // Too few points end the command without a curve and without an error.
        if (points.size() < 2) return Step::Done;
        return add(session, false);
    }
    return Step::Continue;
}

EngineResult<Step> SplineCvM::add(Session& session, bool closed) {
    // The repeat of the first point goes into a copy. If adding fails, `points` still holds just
    // what the user placed, and a second Close does not repeat the point twice.
    std::vector<Vec2> control = points;
    if (closed && !control.empty()) control.push_back(control.front());
    Spline spline = Spline::from_control(std::move(control), current_degree());
    spline.closed = closed;
    return spline_cmd::add_and_finish(session, std::move(spline));
}

std::vector<zendral_model::Entity> SplineCvM::preview(const Session& session, Vec2 c) {
    if (points.empty()) return {};
    std::vector<Vec2> control = points;
    // The cursor stands in as the last control point, with the degree in force now, so a changed
    // degree shows at once.
    control.push_back(c);
    return spline_cmd::preview_of(session,
                                  Spline::from_control(std::move(control), current_degree()));
}

// Nothing is read from the session: the degree starts unset and so counts as 3.
EngineResult<std::unique_ptr<Interactive>> start_spline_cv(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SplineCvM>());
}

} // namespace draw2

} // namespace zendral_engine::cmd
