// The commands of the calculator: the JSON runners of `cal` and
// `veredazuz.pick`, and their typed machines CAL and VEREDAZUZ. None of them
// changes the drawing.
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/inquiry/cal.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::utility {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

EngineError cal_error(std::string message) {
    return EngineError::invalid_params("cal", std::move(message));
}

// The "vars" object, or an empty one.
const json& vars_of(const json& args) {
    // Static because the function returns a reference: the fallback has to outlive the call. The
    // other branch points into `args`, so the result may not be kept longer than `args`. A "vars"
    // of another type counts as no variables, not as an error.
    static const json kNone = json::object();
    const json* vars = member(args, "vars");
    return vars != nullptr && vars->is_object() ? *vars : kNone;
}

// A value's JSON object with its text under "message".
JsonValue answer(const calc::Val& value) {
    json out = value.json();
    // The message is rounded for display while "value" or "point" keeps the full doubles: 1/3
    // gives the message "0.3333333333" beside 0.3333333333333333.
    out["message"] = value.text();
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_convert(const json& args, const json& request) {
    const json& vars = vars_of(args);
    // A request that is not an object ends in the "`convert.value` is required" failure below, so
    // the `str_param` calls further down see objects only.
    const json* given = request.is_object() ? member(request, "value") : nullptr;
    if (given == nullptr || given->is_null()) return fail(cal_error("`convert.value` is required"));
    double value = 0.0;
    if (given->is_number()) {
        value = given->get<double>();
    } else if (given->is_string()) {
        // A string is evaluated as an expression with the caller's variables, so "1/2" converts
        // 0.5. A point result can't be converted and is refused.
        auto v = calc::eval_val(given->get_ref<const std::string&>(), vars);
        if (!v) return fail(cal_error(v.error()));
        if (v->is_point()) return fail(cal_error("the result is a point, not a number"));
        value = std::get<double>(v->v);
    } else {
        return fail(cal_error("`convert.value` must be a number or an expression"));
    }
    const std::optional<std::string_view> from = str_param(request, "from");
    if (!from) return fail(cal_error("`convert.from` is required"));
    const std::optional<std::string_view> to = str_param(request, "to");
    if (!to) return fail(cal_error("`convert.to` is required"));
    const std::optional<std::string_view> type = str_param(request, "type");

    // An absent type is passed on as an empty optional, which makes `convert` search its tables
    // for one that holds both units.
    auto r = calc::convert(type, *from, *to, value);
    if (!r) return fail(cal_error(r.error()));
    // The message shows the evaluated amount, not the expression, and the units as the caller
    // spelled them: "1/2" from in to mm reads "0.5 in = 12.7 mm".
    const std::string message = calc::num_text(value) + " " + std::string(*from) + " = " +
                                calc::num_text(*r) + " " + std::string(*to);
    // JSON has no infinity or NaN, so a conversion that overflows answers null under "value" while
    // the message still says "inf".
    return JsonValue(
        json{{"message", message}, {"value", std::isfinite(*r) ? json(*r) : json(nullptr)}});
}

EngineResult<JsonValue> run_pick(const json& args, const json& mode) {
    // A mode that is not a string takes the same path as an unknown word and gets the same
    // failure.
    const std::optional<calc::Pick::Mode> pick =
        mode.is_string() ? calc::Pick::parse(mode.get_ref<const std::string&>()) : std::nullopt;
    if (!pick) return fail(cal_error("`pick` must be point, distance, angle or intersection"));
    const std::optional<std::vector<Vec2>> points = points_param(args, "points");
    if (!points) return fail(cal_error("`points` must be a list of [x, y] points"));
    // The number of points is not checked here; `Pick::value` compares it with what the mode needs
    // and words the failure.
    auto value = calc::Pick::value(*pick, *points);
    if (!value) return fail(cal_error(value.error()));
    return answer(*value);
}

// The shortest text that reads back as the same number, for the command a
// transparent CAL answers.
std::string exact_text(double n) {
    // The shortest round-trip form of a double takes at most 24 characters, so the buffer can't
    // run out and the error code needs no check. For 1/3 this gives "0.3333333333333333", where
    // `num_text` would stop at ten decimals and lose precision.
    char buf[64];
    const auto done = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, done.ptr);
}

// CAL: one expression, its value echoed. When it interrupted another
// command, the value is then that command's answer, as if typed there: a
// number in full precision, a point as a point.
class CalM final : public Interactive {
  public:
    std::string name() const override { return "CAL"; }

    Prompt prompt(const Session&) override {
        return Prompt::make(">> Expression", {.text = true, .enter = true});
    }

    EngineResult<Step> input(Session& session, Input in) override {
        const auto* typed = std::get_if<Input::Text>(&in.v);
        if (typed == nullptr) return Step::Done;
        const std::string_view text = zendral_base::utf8::trim(typed->text);
        if (text.empty()) return Step::Done;
        // No variables exist here: of the bare names only `pi` and `e` resolve, any other fails as
        // unknown.
        auto value = calc::eval_val(text, json::object());
        if (!value) {
            // A bad expression is echoed and ends CAL without reaching `hand_back`, so an
            // interrupted command is not given an answer.
            session.echo(UserText("CAL: {error}", {{"error", value.error()}}));
            return Step::Done;
        }
        // Echoed before the hand-back so that the value stands ahead of whatever the resumed
        // command echoes in turn.
        session.echo(value->text());
        if (session.suspended) hand_back(session, *value);
        return Step::Done;
    }

  private:
    static void hand_back(Session& session, const calc::Val& value) {
        // Has to come first: the answer below is meant for the interrupted command, which must be
        // current again to receive it.
        session.resume_suspended();
        // A point goes in as a pick, with no trip through text. A number goes in as typed text,
        // and `eval_val` has already refused infinities and NaN, so the text is a plain number.
        EngineResult<void> given = value.is_point()
                                       ? session.input(Input{Input::Point{std::get<Vec2>(value.v)}})
                                       : session.typed(exact_text(std::get<double>(value.v)));
        // A command that failed unforeseen has said so already.
        if (!given && !std::holds_alternative<EngineError::Internal>(given.error().v)) {
            // `input` reports Done whatever happens here, so a refusal by the resumed command
            // would be lost if it were not echoed.
            session.echo_text(given.error());
        }
    }
};

// VEREDAZUZ: a measurement, then its points picked one by one.
class PickM final : public Interactive {
  public:
    std::string name() const override { return "VEREDAZUZ"; }

    Prompt prompt(const Session&) override {
        constexpr Accept kPick{.point = true, .enter = true};
        Prompt p = [&] {
            // A point is accepted even before a mode is chosen; `input` then settles on Point.
            if (!mode_) {
                return Prompt::make("Get from the drawing", kPick)
                    .kw({"Point", "Distance", "Angle", "Intersection"});
            }
            switch (*mode_) {
            case calc::Pick::Mode::Point:
                return Prompt::make("Specify point", kPick);
            case calc::Pick::Mode::Distance:
            case calc::Pick::Mode::Angle:
                return Prompt::make(
                    points_.empty() ? "Specify first point" : "Specify second point", kPick);
            case calc::Pick::Mode::Intersection:
                break;
            }
            static constexpr const char* kLines[] = {
                "Specify first point of first line", "Specify second point of first line",
                "Specify first point of second line", "Specify second point of second line"};
            // While the command runs the size is 0 to 3, since the fourth point ends it; the clamp
            // keeps the index inside the table even if a prompt is asked for after that.
            return Prompt::make(kLines[std::min<std::size_t>(points_.size(), 3)], kPick);
        }();
        // An odd count means a segment has its first end only, so that end becomes the base. For
        // an intersection this holds after one and three points; after two, the next pick starts a
        // new line and has no base.
        if (points_.size() % 2 == 1) p.base = points_.back();
        return p;
    }

    EngineResult<Step> input(Session& session, Input in) override {
        if (const auto* picked = std::get_if<Input::Point>(&in.v)) {
            if (!mode_) mode_ = calc::Pick::Mode::Point;
            points_.push_back(picked->p);
            if (points_.size() < calc::Pick::count(*mode_)) return Step::Continue;
            // The count is exact at this point, so what can still fail is a point that is not
            // finite or, for an intersection, parallel lines. The failure's text is then echoed in
            // place of the result.
            auto value = calc::Pick::value(*mode_, points_);
            session.echo(UserText("VeredAzuz: {result}",
                                  {{"result", value ? value->text() : value.error()}}));
            return Step::Done;
        }
        if (const auto* keyword = std::get_if<Input::Keyword>(&in.v)) {
            // The mode is fixed once set, and later keywords are ignored. A keyword that `parse`
            // does not know leaves it unset, so the first prompt is shown again.
            if (!mode_) mode_ = calc::Pick::parse(keyword->text);
            return Step::Continue;
        }
        // Enter ends the command without a measurement, even when some points have been picked.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        return Step::Continue;
    }

    std::vector<zendral_model::Entity> preview(const Session& session, Vec2 cursor) override {
        // The same parity rule as the base point in `prompt`: a rubber line is drawn from the last
        // pick to the cursor only while a segment is half given.
        if (points_.size() % 2 == 0) return {};
        const Vec2 from = points_.back();
        return {zendral_model::Entity{{},
                                      session.current_common(),
                                      zendral_model::EntityKind{zendral_model::Line{
                                          {from.x, from.y, 0.0}, {cursor.x, cursor.y, 0.0}}}}};
    }

  private:
    // Never holds a point while `mode_` is empty, because `input` sets the mode before storing the
    // first one.
    std::vector<Vec2> points_;
    std::optional<calc::Pick::Mode> mode_;
};

} // namespace

EngineResult<JsonValue> run_cal(Session&, const json& args) {
    // The forms are tried in the order units, convert, pick, expr, and the first one present wins.
    // `units` counts only when it is true, so {"units": false, "expr": "1+1"} still evaluates to
    // 2.
    if (const json* units = member(args, "units");
        units != nullptr && units->is_boolean() && units->get<bool>()) {
        return JsonValue(json{{"units", calc::units_json()}});
    }
    // An explicit null counts as absent, here and for `pick`, so a caller may send all the keys
    // and fill in one.
    if (const json* request = member(args, "convert"); request != nullptr && !request->is_null()) {
        return run_convert(args, *request);
    }
    if (const json* mode = member(args, "pick"); mode != nullptr && !mode->is_null()) {
        return run_pick(args, *mode);
    }
    const std::optional<std::string_view> expr = str_param(args, "expr");
    if (!expr) return fail(cal_error("`expr` is required"));
    auto value = calc::eval_val(*expr, vars_of(args));
    if (!value) return fail(cal_error(value.error()));
    return answer(*value);
}

EngineResult<JsonValue> run_veredazuz_pick(Session& session, const json& args) {
    const json* mode = member(args, "mode");
    const json* points = member(args, "points");
    // Rebuilt from scratch so that other keys in `args`, such as "units" or "convert", can't
    // divert `run_cal` from its pick branch. A missing or non-string mode becomes "point"; an
    // unknown string is passed on and fails there.
    const json request{
        {"pick", mode != nullptr && mode->is_string() ? *mode : json("point")},
        {"points", points != nullptr ? *points : json(nullptr)},
    };
    return run_cal(session, request);
}

// Nothing is decided about transparency at the start: `CalM` looks at `session.suspended` once the
// expression has been evaluated.
EngineResult<std::unique_ptr<Interactive>> start_cal(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CalM>());
}

EngineResult<std::unique_ptr<Interactive>> start_veredazuz_pick(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PickM>());
}

} // namespace zendral_engine::cmd::utility
