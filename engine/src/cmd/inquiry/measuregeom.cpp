// The measuring commands: radius.measure, angle.measure and measuregeom,
// which passes its request on to the distance, radius, angle or area one.
#include "cmd/inquiry/measuregeom.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "inquiry_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/intersect.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::utility {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
namespace detail = cmd::inquiry::detail;

namespace {

// A number with exactly four decimals, whatever the drawing's units.
std::string four_decimals(double v) {
    return units::format_distance(v, 2, 4);
}

// The point under the key, when the key is there and holds a point value.
std::optional<Vec2> point_at(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (v == nullptr) return std::nullopt;
    return point_value(*v);
}

// The handle under the key, when it is a hexadecimal text.
std::optional<zendral_model::Handle> hex_at(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return zendral_model::Handle::parse_hex(v->get_ref<const std::string&>());
}

// The line with the handle, looked up in model space and then in each
// layout's space.
const zendral_model::Line* line_of(const zendral_model::Drawing& d, zendral_model::Handle h) {
    const std::optional<detail::Found> found = detail::find_entity(d, h);
    return found ? found->entity->kind.get<zendral_model::Line>() : nullptr;
}

// The end of the line farther from v; the end point when both are as far.
Vec2 far_end(const zendral_model::Line& line, Vec2 v) {
    const Vec2 start{line.a.x, line.a.y};
    const Vec2 end{line.b.x, line.b.y};
    return (start - v).len() > (end - v).len() ? start : end;
}

} // namespace

EngineResult<JsonValue> run_measuregeom(Session& session, const json& args) {
    std::string mode = "distance";
    if (const json* m = member(args, "mode"); m != nullptr && m->is_string())
        mode = zendral_base::utf8::ascii_lower(m->get_ref<const std::string&>());
    if (mode == "d" || mode == "distance") return session.execute("dist", args);
    if (mode == "ar" || mode == "area") return session.execute("area", args);
    if (mode == "r" || mode == "radius") return run_radius(session, args);
    if (mode == "a" || mode == "angle") return run_angle(session, args);
    return fail(bad("measuregeom", "mode must be distance, radius, angle or area"));
}

EngineResult<JsonValue> run_radius(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad("radius.measure", "`handle` is required"));
    auto st = session.state();
    if (!st) return fail(EngineError::no_document());

    const std::optional<detail::Found> found =
        detail::find_entity(*(*st)->drawing, handles->front());
    std::optional<double> r;
    if (found) {
        if (const auto* c = found->entity->kind.get<zendral_model::Circle>()) r = c->radius;
        if (const auto* a = found->entity->kind.get<zendral_model::Arc>()) r = a->radius;
    }
    if (!r) return fail(bad("radius.measure", "select an arc or circle"));

    json out = json::object();
    out["diameter"] = detail::number(2.0 * *r);
    out["message"] = "Radius = " + four_decimals(*r) + "\nDiameter = " + four_decimals(2.0 * *r);
    out["radius"] = detail::number(*r);
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_angle(Session& session, const json& args) {
    Vec2 v;
    Vec2 a;
    Vec2 b;
    const std::optional<Vec2> vertex = point_at(args, "vertex");
    const std::optional<Vec2> p1 = point_at(args, "p1");
    const std::optional<Vec2> p2 = point_at(args, "p2");
    if (vertex && p1 && p2) {
        v = *vertex;
        a = *p1;
        b = *p2;
    } else {
        const std::optional<zendral_model::Handle> h1 = hex_at(args, "h1");
        const std::optional<zendral_model::Handle> h2 = hex_at(args, "h2");
        if (!h1 || !h2) return fail(bad("angle.measure", "give {vertex,p1,p2} or {h1,h2}"));
        auto st = session.state();
        if (!st) return fail(EngineError::no_document());
        const zendral_model::Drawing& d = *(*st)->drawing;
        const zendral_model::Line* first = line_of(d, *h1);
        if (first == nullptr) return fail(bad("angle.measure", "h1 is not a line"));
        const zendral_model::Line* second = line_of(d, *h2);
        if (second == nullptr) return fail(bad("angle.measure", "h2 is not a line"));

        const auto crossing = zendral_geom::intersect::line_line_infinite(
            {first->a.x, first->a.y}, {first->b.x, first->b.y}, {second->a.x, second->a.y},
            {second->b.x, second->b.y});
        if (!crossing) return fail(bad("angle.measure", "lines are parallel"));
        v = crossing->point;
        a = far_end(*first, v);
        b = far_end(*second, v);
    }

    // Both directions and their difference in [0, 2π); the arctangent of a
    // zero vector is 0, so a ray of no length counts as the direction 0.
    const Vec2 va = a - v;
    const Vec2 vb = b - v;
    const double to_b = zendral_geom::norm_angle(std::atan2(vb.y, vb.x));
    const double to_a = zendral_geom::norm_angle(std::atan2(va.y, va.x));
    double degrees = zendral_geom::norm_angle(to_b - to_a) * detail::kDegreesPerRadian;
    // The smaller of the two angles between the rays, whatever their order.
    if (degrees > 180.0) degrees = 360.0 - degrees;

    json out = json::object();
    out["angle"] = detail::number(degrees);
    out["message"] = "Angle = " + four_decimals(degrees) + "\xC2\xB0";
    return JsonValue(std::move(out));
}

} // namespace zendral_engine::cmd::utility
