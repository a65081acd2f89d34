/*
 * Turns the input built-ins into requests and user input back into Lisp values. A built-in parses
 * its arguments, and wait() combines them with the settings initget left in the environment,
 * clearing those settings so that they serve one request. The resulting GetRequest travels to the
 * evaluator inside a flow::Wait. Its prompt() says what to show and accept, and answer() maps an
 * input to a value, to Again with a message, or to FirstPoint when a second point is needed. The
 * request itself remembers that first point between answers.
 */
#include "zendral_engine/lisp/input.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using zendral_geom::Vec3;
using FlowResult = zendral_base::Result<Flow, LispError>;
namespace utf8 = zendral_base::utf8;

constexpr double kTwoPi = 6.283185307179586;
constexpr std::string_view kSecondPoint = "Specify second point: ";
constexpr std::string_view kSelectObject = "Select object: ";

// Builds a three-element list with z fixed at 0.0, whatever height the source had.
Value point_value(double x, double y) {
    return Value::list({Value::real(x), Value::real(y), Value::real(0.0)});
}

// fmod keeps the sign of its argument, so a negative remainder needs one more turn: -0.5 becomes
// about 5.783.
double full_turn(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0.0 ? a + kTwoPi : a;
}

// The message of a request that takes a message alone.
zendral_base::Result<std::string, LispError> input_message_only(const std::vector<Value>& args) {
    // The count is checked before the type. A missing or nil message becomes an empty string,
    // which prompt() may replace with a default.
    if (args.size() > 1) return fail(too_many());
    if (args.empty() || args[0].is_nil()) return std::string();
    if (const Str* s = args[0].get<Str>()) return std::string(s->view());
    return fail(LispError::bad_arg("stringp", args[0]));
}

struct PointAndMessage {
    std::optional<Vec3> base;
    std::string message;
};

// Accepts the point and the message in either order and tells them apart by type; a repeated one
// replaces the earlier. The corner flag changes nothing but the error reported for an argument
// that is neither a string nor a list.
zendral_base::Result<PointAndMessage, LispError>
input_point_and_message(const std::vector<Value>& args, bool corner) {
    PointAndMessage out;
    for (const Value& arg : args) {
        if (arg.is_nil()) continue;
        if (const Str* s = arg.get<Str>()) {
            out.message = std::string(s->view());
        } else if (arg.kind() == Kind::List) {
            auto p = arg.as_point();
            if (!p) return fail(LispError::bad_arg("2D/3D point", arg));
            out.base = *p;
        } else {
            return fail(LispError::bad_arg(corner ? "2D/3D point" : "stringp", arg));
        }
    }
    // Checked after the loop, so with three arguments a wrong type is reported ahead of the count.
    if (args.size() > 2) return fail(too_many());
    return out;
}

FlowResult input_request(Ctx& ctx, GetKind kind, bool flag, std::string message,
                         std::optional<Vec3> base) {
    // Argument errors must be returned before this point, because wait() consumes the initget
    // settings and the pending output. The meaning of flag depends on the kind: for Angle it
    // leaves the angle base out, for String it lets spaces through.
    GetRequest request = wait(ctx.session, *ctx.env, kind, flag, std::move(message), base);
    return Flow{flow::Wait{need::Request{std::move(request)}}};
}

FlowResult input_with_point(Ctx& ctx, const std::vector<Value>& args, GetKind kind, bool flag) {
    auto parsed = input_point_and_message(args, kind == GetKind::Corner);
    if (!parsed) return fail(parsed.error());
    // A corner needs its opposite point, so a missing or nil base counts as too few arguments,
    // while the other point kinds may go without one.
    if (kind == GetKind::Corner && !parsed->base) return fail(too_few());
    return input_request(ctx, kind, flag, std::move(parsed->message), parsed->base);
}

FlowResult input_with_message(Ctx& ctx, const std::vector<Value>& args, GetKind kind) {
    auto message = input_message_only(args);
    if (!message) return fail(message.error());
    return input_request(ctx, kind, false, std::move(*message), std::nullopt);
}

// The message shown when Enter is refused by bit 1.
std::string_view enter_refused(GetKind kind) {
    switch (kind) {
    case GetKind::Dist:
    case GetKind::Angle:
    case GetKind::Real:
        return kNeedNumber;
    case GetKind::Int:
        return kNeedInteger;
    case GetKind::Kword:
        return kBadKeyword;
    default:
        return kBadPoint;
    }
}

// A signed 32-bit decimal integer with an optional sign.
std::optional<std::int64_t> read_int(std::string_view t) {
    std::string_view digits = t;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    // Checking the digits by hand after a single sign refuses input such as "+-5" and "12a".
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // from_chars accepts a leading minus but not a plus. t cannot be empty here because digits was
    // not.
    if (t.front() == '+') t.remove_prefix(1);
    std::int32_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // A value beyond 32 bits, such as 3000000000, makes from_chars report an error and so counts
    // as unreadable.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return n;
}

// An ordinary decimal float: sign, fraction, exponent; finite.
std::optional<double> read_real(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    // from_chars would also accept words such as "inf" and "nan"; this character filter keeps them
    // out.
    for (char c : t) {
        const bool ok =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) return std::nullopt;
    }
    double x = 0.0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    // The end check refuses partly read text: for "1e", parsing stops after the 1. A value too
    // large for a double, such as 1e999, fails through ec.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(x)) return std::nullopt;
    return x;
}

} // namespace

// --- The request ---

Prompt GetRequest::prompt() const {
    Prompt p;
    // Once a first point is stored, its fixed wording replaces the caller's message, and the point
    // replaces any base below. point() makes the same choice of origin, so prompt and result
    // agree.
    if (first) {
        p.message = std::string(kSecondPoint);
    } else if (message.empty() && kind == GetKind::Entsel) {
        p.message = std::string(kSelectObject);
    } else {
        p.message = message;
    }
    if (first) {
        p.base = zendral_geom::Vec2{first->x, first->y};
    } else if (base) {
        p.base = zendral_geom::Vec2{base->x, base->y};
    }
    p.keywords = keywords;
    const bool pointy = kind == GetKind::Point || kind == GetKind::Corner ||
                        kind == GetKind::Dist || kind == GetKind::Angle || kind == GetKind::Entsel;
    p.accept.point = pointy;
    p.accept.number = kind == GetKind::Dist || kind == GetKind::Angle || kind == GetKind::Real ||
                      kind == GetKind::Int;
    // Keywords or bit 128 open even a numeric or point request to text, since answer() may then
    // return a string.
    p.accept.text =
        kind == GetKind::String || kind == GetKind::Kword || (bits & 128) != 0 || !keywords.empty();
    // Enter is let through even under bit 1, because answer() is where it gets refused with the
    // message that fits the kind.
    p.accept.enter = true;
    p.raw = true;
    return p;
}

// Applies the initget limits to a typed number: bit 2 refuses zero and bit 4 refuses negatives, so
// zero passes when bit 4 is set alone.
Answer GetRequest::check_number(std::int32_t bits, bool integer, double x) {
    if ((bits & 2) != 0 && x == 0.0) return Again{std::string(kValueNonzero)};
    if ((bits & 4) != 0 && x < 0.0) return Again{std::string(kValuePositive)};
    if (!integer) return Value::real(x);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamping first keeps the cast defined, since converting a double outside the target range is
    // undefined behaviour.
    return Value::integer(static_cast<std::int32_t>(std::clamp(x, lo, hi)));
}

// Being const, this cannot store a first point. It returns FirstPoint instead, and answer()
// records it, so the same pick is measured from that origin next time.
Answer GetRequest::point(Session& session, Vec3 p) const {
    switch (kind) {
    case GetKind::Point:
    case GetKind::Corner:
        return point_value(p.x, p.y);
    case GetKind::Dist: {
        // A point picked earlier takes precedence over the base argument. With neither, this pick
        // becomes the origin and no value is produced yet.
        const std::optional<Vec3> origin = first ? first : base;
        if (!origin) return FirstPoint{p};
        double d2 = (p.x - origin->x) * (p.x - origin->x) + (p.y - origin->y) * (p.y - origin->y);
        // answer() passes points with z 0, so the height difference is just the origin's z. From
        // base (0 0 12) to pick (3 4), the sum is 9 + 16 + 144 = 169 and the distance 13; with bit
        // 64 it is 5.
        if ((bits & 64) == 0) d2 += origin->z * origin->z;
        if ((bits & 2) != 0 && d2 == 0.0) return Again{std::string(kValueNonzero)};
        return Value::real(std::sqrt(d2));
    }
    case GetKind::Angle: {
        const std::optional<Vec3> origin = first ? first : base;
        if (!origin) return FirstPoint{p};
        double a = std::atan2(p.y - origin->y, p.x - origin->x);
        // The angle is made relative to the session's base unless flag is set. With a base of a
        // quarter turn, a pick straight up gives 0. The subtraction can go below zero, so
        // full_turn has to follow it.
        if (!flag) a -= session.lisp_angbase();
        a = full_turn(a);
        if ((bits & 2) != 0 && a == 0.0) return Again{std::string(kValueNonzero)};
        if ((bits & 4) != 0 && a < 0.0) return Again{std::string(kValuePositive)};
        return Value::real(a);
    }
    case GetKind::Real:
        return Again{std::string(kNeedNumber)};
    case GetKind::Int:
        return Again{std::string(kNeedInteger)};
    case GetKind::String:
        return Again{std::string(kNeedString)};
    case GetKind::Kword:
        return Again{std::string(kBadKeyword)};
    case GetKind::Entsel: {
        auto doc = session.state();
        // A missing document becomes an Again with the error's text, not a Lisp error.
        if (!doc) return Again{doc.error().text()};
        const DocState& d = **doc;
        // Scales the pickbox from the canvas to the view: a view height of 100 on a canvas 500
        // high with a pickbox of 5 gives an aperture of 1. The lower limits of 1.0 prevent
        // division by zero and an empty aperture.
        const double aperture = d.view().height / std::max(session.canvas_size.y, 1.0) *
                                std::max(session.settings.pickbox, 1.0);
        const auto hit = select::pick(*d.drawing, d.edit_space(), p.x, p.y, aperture);
        if (!hit) return Again{std::string(kMissed)};
        // The result pairs the entity with the picked point, the same shape answer() builds from a
        // selection.
        return Value::list({Value(Ename{*hit}), point_value(p.x, p.y)});
    }
    }
    return Again{std::string(kBadPoint)};
}

Answer GetRequest::answer(Session& session, const Input& input) {
    // This default stands for inputs that no branch turns into something else, for example an
    // empty selection or a selection given to a kind other than Entsel.
    Answer out = Again{std::string(kBadPoint)};
    if (const auto* p = std::get_if<Input::Point>(&input.v)) {
        out = point(session, Vec3{p->p.x, p->p.y, 0.0});
    } else if (const auto* d = std::get_if<Input::Deferred>(&input.v)) {
        out = point(session, Vec3{d->pick.x, d->pick.y, 0.0});
    } else if (const auto* k = std::get_if<Input::Keyword>(&input.v)) {
        out = Value::str(k->text);
    } else if (const auto* s = std::get_if<Input::Selection>(&input.v)) {
        // Only the first handle counts when several are selected, and the point comes from
        // session.last_point.
        if (kind == GetKind::Entsel && !s->handles.empty()) {
            out = Value::list({Value(Ename{s->handles.front()}),
                               point_value(session.last_point.x, session.last_point.y)});
        }
    } else if (std::holds_alternative<Input::Enter>(input.v)) {
        // String is tested before bit 1, so Enter gives an empty string there even when bit 1 is
        // set. For the other kinds Enter gives nil unless the bit refuses it.
        if (kind == GetKind::String) {
            out = Value::str(std::string());
        } else if ((bits & 1) != 0) {
            out = Again{std::string(enter_refused(kind))};
        } else {
            out = Value();
        }
    } else if (std::holds_alternative<Input::Cancel>(input.v)) {
        out = Again{"*Cancel*"};
    } else if (const auto* t = std::get_if<Input::Text>(&input.v)) {
        const std::string& text = t->text;
        // Keywords are tried before the kind reads the text, so a keyword that looks like a number
        // wins over the number.
        if (!keywords.empty()) {
            Prompt with_keywords;
            with_keywords.keywords = keywords;
            std::optional<std::string> keyword = with_keywords.match_keyword(text);
            // The text is tried as typed first, and then without its underscore, so "_Yes" can
            // match the keyword Yes.
            if (!keyword && text.starts_with('_')) {
                keyword = with_keywords.match_keyword(std::string_view(text).substr(1));
            }
            if (keyword) return Value::str(std::move(*keyword));
        }
        // A text the kind cannot read: given back as typed under bit 128.
        auto refused = [&](std::string_view message) -> Answer {
            // Only unreadable text gets here. A number that was read but breaks bit 2 or 4 is
            // asked for again even under bit 128.
            if ((bits & 128) != 0) return Value::str(text);
            return Again{std::string(message)};
        };
        // Used by the Real and Int cases; the distance and angle parsers get the text untrimmed,
        // and String keeps its outer spaces.
        const std::string_view trimmed = utf8::trim(text);
        switch (kind) {
        case GetKind::Dist:
            if (auto d = units::parse_distance(text)) {
                out = check_number(bits, false, *d);
            } else {
                out = refused(kNeedDistance);
            }
            break;
        case GetKind::Angle:
            if (auto a = session.angle_settings().direction(text)) {
                double angle = flag ? *a : *a - session.lisp_angbase();
                // The angle is wrapped before it is checked, so a typed minus a quarter turn
                // becomes 4.712 and passes bit 4.
                out = check_number(bits, false, full_turn(angle));
            } else {
                out = refused(kNeedAngle);
            }
            break;
        case GetKind::Real:
            if (auto x = read_real(trimmed)) {
                out = check_number(bits, false, *x);
            } else {
                out = refused(kNeedNumber);
            }
            break;
        case GetKind::Int:
            if (auto n = read_int(trimmed)) {
                // Typed integers are held to 16 bits although read_int accepts 32: 40000 is read,
                // then refused with the range message.
                if (*n < -32768 || *n > 32767) {
                    out = Again{std::string(kIntRange)};
                } else {
                    out = check_number(bits, true, static_cast<double>(*n));
                }
            } else {
                out = refused(kNeedInteger);
            }
            break;
        case GetKind::String:
            // Without flag the text ends at its first space, so "two words" gives "two". With no
            // space, find returns npos and substr keeps everything.
            out = Value::str(flag ? text : text.substr(0, text.find(' ')));
            break;
        case GetKind::Kword:
            out = Again{std::string(kBadKeyword)};
            // Reaching this case means no keyword matched. It does not go through refused, so bit
            // 128 has no effect here.
            break;
        default:
            out = refused(kBadPoint);
            break;
        }
    }
    // Storing the point moves the request to its second step: prompt() changes, and the next point
    // has an origin. As first is then set, FirstPoint is not returned again.
    if (auto* f = std::get_if<FirstPoint>(&out)) first = f->point;
    return out;
}

// Session may be null; the pending output then stays in the environment, while the initget
// settings are consumed either way.
GetRequest wait(Session* session, Env& env, GetKind kind, bool flag, std::string message,
                std::optional<Vec3> base) {
    // The exchange empties the stored settings, so the next request starts from defaults unless
    // initget runs again.
    const Initget setting = std::exchange(env.initget, std::nullopt).value_or(Initget{});
    // Text printed before the request shows above its prompt.
    const std::string output = session ? std::exchange(env.output, std::string()) : std::string();
    std::size_t from = 0;
    while (session && from < output.size()) {
        // When no newline is left, find returns npos and min turns it into the end of the text.
        // Empty lines are skipped: "a\n\nb" echoes a and b.
        const std::size_t feed = std::min(output.find('\n', from), output.size());
        if (feed > from) {
            session->echo(output.substr(from, feed - from));
            env.echoed = session->history.size();
        }
        from = feed + 1;
    }
    GetRequest request;
    request.base = base;
    request.message = std::move(message);
    request.keywords = setting.keywords;
    request.bits = setting.bits;
    request.kind = kind;
    request.flag = flag;
    return request;
}

// --- The built-ins ---

FlowResult initget(Ctx& ctx, std::vector<Value> args) {
    // Collected in a local and stored at the end, so a bad argument leaves the earlier settings in
    // place. A call without arguments stores defaults over them.
    Initget setting;
    for (const Value& arg : args) {
        if (arg.is_nil()) continue;
        if (const Int* n = arg.get<Int>()) {
            setting.bits = n->value;
        } else if (const Str* s = arg.get<Str>()) {
            // A later string replaces the keywords of an earlier one instead of adding to them.
            setting.keywords.clear();
            const std::string_view text = s->view();
            std::size_t at = 0;
            while (at < text.size()) {
                const std::size_t start = text.find_first_not_of(" \t\r\n\f\v", at);
                if (start == std::string_view::npos) break;
                // For "Yes No" the first pass takes positions 0 to 3 and the second 4 to 6; the
                // last word has no blank after it, so min supplies the end.
                const std::size_t end =
                    std::min(text.find_first_of(" \t\r\n\f\v", start), text.size());
                setting.keywords.emplace_back(text.substr(start, end - start));
                at = end;
            }
        } else {
            return fail(LispError::bad_arg("stringp", arg));
        }
    }
    ctx.env->initget = std::move(setting);
    return flow_value(Value());
}

FlowResult getpoint(Ctx& ctx, std::vector<Value> args) {
    return input_with_point(ctx, args, GetKind::Point, false);
}
FlowResult getcorner(Ctx& ctx, std::vector<Value> args) {
    return input_with_point(ctx, args, GetKind::Corner, false);
}
FlowResult getdist(Ctx& ctx, std::vector<Value> args) {
    return input_with_point(ctx, args, GetKind::Dist, false);
}
FlowResult getangle(Ctx& ctx, std::vector<Value> args) {
    return input_with_point(ctx, args, GetKind::Angle, false);
}
// Differs from getangle in the flag alone, which makes the result ignore the session's angle base.
FlowResult getorient(Ctx& ctx, std::vector<Value> args) {
    return input_with_point(ctx, args, GetKind::Angle, true);
}
FlowResult getreal(Ctx& ctx, std::vector<Value> args) {
    return input_with_message(ctx, args, GetKind::Real);
}
FlowResult getint(Ctx& ctx, std::vector<Value> args) {
    return input_with_message(ctx, args, GetKind::Int);
}
FlowResult getkword(Ctx& ctx, std::vector<Value> args) {
    return input_with_message(ctx, args, GetKind::Kword);
}
FlowResult entsel(Ctx& ctx, std::vector<Value> args) {
    return input_with_message(ctx, args, GetKind::Entsel);
}

FlowResult getstring(Ctx& ctx, std::vector<Value> args) {
    if (args.size() > 2) return fail(too_many());
    bool spaces = false;
    std::string message;
    // A lone string is the message, and any other lone value is the spaces switch. With two
    // arguments the first is always the switch, so even a string there turns spaces on.
    if (args.size() == 1) {
        if (const Str* s = args[0].get<Str>()) {
            message = std::string(s->view());
        } else {
            spaces = !args[0].is_nil();
        }
    } else if (args.size() == 2) {
        spaces = !args[0].is_nil();
        if (const Str* s = args[1].get<Str>()) {
            message = std::string(s->view());
        } else if (!args[1].is_nil()) {
            return fail(LispError::bad_arg("stringp", args[1]));
        }
    }
    return input_request(ctx, GetKind::String, spaces, std::move(message), std::nullopt);
}

} // namespace zendral_engine::lisp
