#include "lisp/drawing/units.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace zendral_engine::lisp::drawing {

namespace {

using zendral_base::fail;

// An integer system variable; the default when it is missing or holds
// anything but an integer.
std::int64_t int_sysvar(const Session* session, std::string_view name, std::int64_t fallback) {
    if (!session) return fallback;
    const std::optional<nlohmann::json> value = sysvars::get(*session, name);
    if (!value || !value->is_number_integer()) return fallback;
    return value->get<std::int64_t>();
}

std::optional<double> number_of(const Value& v) {
    if (const Int* n = v.get<Int>()) return n->value;
    if (const Real* x = v.get<Real>()) return x->value;
    return std::nullopt;
}

// An optional INT argument; anything else (nil included) leaves the choice to
// the system variable.
std::int64_t int_arg_or(const std::vector<Value>& args, std::size_t index, const Session* session,
                        std::string_view variable, std::int64_t fallback) {
    if (index < args.size()) {
        if (const Int* n = args[index].get<Int>()) return n->value;
    }
    return int_sysvar(session, variable, fallback);
}

Flow text_flow(std::string text) {
    return flow_value(Value::str(std::move(text)));
}

Flow real_or_nil(std::optional<double> x) {
    return flow_value(x ? Value::real(*x) : Value());
}

} // namespace

std::string decimal_distance(double x, std::int64_t precision, std::int64_t dimzin) {
    const int p = static_cast<int>(std::clamp<std::int64_t>(precision, 0, 8));
    // Matches the other unit modes, which write a non-finite value as zero.
    if (!std::isfinite(x)) x = 0.0;
    // printf rounds the exact binary value, an exact tie to the even digit.
    const int size = std::snprintf(nullptr, 0, "%.*f", p, x);
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", p, x);
    text.resize(static_cast<std::size_t>(size));

    if (text.size() >= 2 && text.starts_with("-0") &&
        text.find_first_not_of("-.0") == std::string::npos)
        text.erase(0, 1);
    if ((dimzin & 8) != 0 && text.find('.') != std::string::npos) {
        while (text.ends_with('0')) text.pop_back();
        if (text.ends_with('.')) text.pop_back();
    }
    if ((dimzin & 4) != 0 && text.size() >= 2) {
        if (text.starts_with("0."))
            text.erase(0, 1);
        else if (text.starts_with("-0."))
            text.erase(1, 1);
    }
    return text;
}

FlowResult rtos(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 3)) return fail(*e);
    const std::optional<double> x = number_of(args[0]);
    if (!x) return fail(LispError::bad_arg("numberp", args[0]));
    const std::int64_t mode = int_arg_or(args, 1, ctx.session, "LUNITS", 2);
    const std::int64_t precision = int_arg_or(args, 2, ctx.session, "LUPREC", 4);
    if (mode < 1 || mode > 5)
        return fail(LispError::catchable("bad argument value: rtos mode " + std::to_string(mode)));
    if (mode != 2) return text_flow(units::format_distance(*x, mode, precision));
    return text_flow(decimal_distance(*x, precision, int_sysvar(ctx.session, "DIMZIN", 0)));
}

FlowResult angtos(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 3)) return fail(*e);
    const std::optional<double> angle = number_of(args[0]);
    if (!angle) return fail(LispError::bad_arg("numberp", args[0]));
    const std::int64_t mode = int_arg_or(args, 1, ctx.session, "AUNITS", 0);
    const std::int64_t precision = int_arg_or(args, 2, ctx.session, "AUPREC", 0);
    return text_flow(units::format_angle(*angle, mode, precision));
}

// The mode argument of DISTOF and ANGTOF is accepted and not used: the text
// decides its own notation.
FlowResult distof(Ctx&, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 2)) return fail(*e);
    auto text = string(args[0]);
    if (!text) return fail(text.error());
    return real_or_nil(units::parse_distance(*text));
}

FlowResult angtof(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 2)) return fail(*e);
    auto text = string(args[0]);
    if (!text) return fail(text.error());
    const units::AngleSettings settings =
        ctx.session ? ctx.session->angle_settings() : units::AngleSettings{};
    return real_or_nil(settings.direction(*text));
}

// The coordinate-system codes and the displacement flag are accepted and not
// examined: the point comes back as it is, as three REALs.
FlowResult trans(Ctx&, std::vector<Value> args) {
    if (auto e = arity(args.size(), 3, 4)) return fail(*e);
    const std::optional<zendral_geom::Vec3> p = args[0].as_point();
    if (!p) return fail(LispError::bad_arg("2D/3D point", args[0]));
    return flow_value(Value::point({p->x, p->y, p->z}));
}

} // namespace zendral_engine::lisp::drawing
