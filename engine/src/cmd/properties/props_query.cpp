// The `properties` query: one property record per target object, or the
// drawing's defaults for new objects when nothing is targeted.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/properties/props.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::props {

using nlohmann::json;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Header;
using zendral_model::HVal;
using zendral_model::KindId;
using zendral_model::Lineweight;

namespace {

constexpr double kQueryTau = 6.283185307179586;
constexpr double kQueryPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
// An arc whose sweep comes out this small is a whole circle: its two angles
// are the same angle.
constexpr double kFullTurnSweep = 1e-9;

// A finite number, else null.
json query_number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// The angle brought into [0, 2π); a non-finite angle gives 0.
double query_wrap(double radians) {
    return zendral_geom::norm_angle(radians);
}

// The whole-number value of a header variable: an integer as it is, a real
// cut towards zero, a text read as an integer.
std::optional<std::int64_t> header_integer(const Header& header, std::string_view name) {
    const HVal* v = header.get(name);
    if (!v) return std::nullopt;
    if (const auto* real = std::get_if<HVal::Real>(&v->value)) {
        if (!std::isfinite(real->value)) return std::nullopt;
        constexpr double kLimit = 9.2e18; // inside the 64-bit range
        const double cut = std::trunc(real->value);
        if (cut >= kLimit) return std::numeric_limits<std::int64_t>::max();
        if (cut <= -kLimit) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(cut);
    }
    return v->as_i64();
}

// CECOLOR: 0 ByBlock, 1..255 an index, anything else (256 included) ByLayer;
// only the low 16 bits of the number count.
Color current_color(const Header& header) {
    const std::int64_t raw = header_integer(header, "CECOLOR").value_or(256);
    const auto low = static_cast<std::uint16_t>(static_cast<std::uint64_t>(raw) & 0xFFFFu);
    if (low == 0) return Color::ByBlock{};
    if (low <= 255) return Color::Index{static_cast<std::uint8_t>(low)};
    return Color::ByLayer{};
}

// CELWEIGHT: −3 Default, −2 ByBlock, 0..211 hundredths of a millimetre,
// anything else (−1 included) ByLayer; the low 16 bits read as signed.
Lineweight current_lineweight(const Header& header) {
    const std::int64_t raw = header_integer(header, "CELWEIGHT").value_or(-1);
    const auto low = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint64_t>(raw) & 0xFFFFu));
    if (low == -3) return Lineweight::default_weight();
    if (low == -2) return Lineweight::by_block();
    if (low >= 0 && low <= 211) return Lineweight::of_mm100(static_cast<std::uint16_t>(low));
    return Lineweight::by_layer();
}

// What a new object would get: the current colour, layer, linetype,
// lineweight, linetype scale, styles and text height.
json current_defaults(const Header& header) {
    json out = json::object();
    out["selection"] = "No selection";
    out["color"] = current_color(header).name();
    out["layer"] = header.str("CLAYER", "0");
    out["linetype"] = header.str("CELTYPE", "ByLayer");
    out["linetypeScale"] = header.f64("CELTSCALE", 1.0);
    out["lineweight"] = current_lineweight(header).name();
    out["textStyle"] = header.str("TEXTSTYLE", "Standard");
    out["dimStyle"] = header.str("DIMSTYLE", "Standard");
    out["textHeight"] = header.f64("TEXTSIZE", 0.2);
    return out;
}

// The measures that the record of some kinds carries beside its geometry.
void add_measures(json& out, const zendral_model::EntityKind& kind) {
    if (const auto* line = kind.get<zendral_model::Line>()) {
        const double dx = line->b.x - line->a.x;
        const double dy = line->b.y - line->a.y;
        out["length"] = query_number(std::hypot(dx, dy));
        out["angle"] = query_number(query_wrap(std::atan2(dy, dx)) * kDegreesPerRadian);
    } else if (const auto* circle = kind.get<zendral_model::Circle>()) {
        const double r = circle->radius;
        out["diameter"] = query_number(2.0 * r);
        out["circumference"] = query_number(kQueryTau * r);
        out["area"] = query_number(r * r * kQueryPi);
    } else if (const auto* arc = kind.get<zendral_model::Arc>()) {
        const double sweep = query_wrap(arc->end - arc->start);
        const bool full = sweep <= kFullTurnSweep;
        out["arcLength"] = query_number(arc->radius * (full ? kQueryTau : sweep));
        out["totalAngle"] = query_number(full ? 360.0 : sweep * kDegreesPerRadian);
    } else if (const auto* pl = kind.get<zendral_model::LwPolyline>()) {
        const zendral_geom::Polyline path{pl->vertices, pl->closed};
        out["length"] = query_number(path.len());
        if (pl->closed) out["area"] = query_number(path.area());
    }
}

} // namespace

json entity_props(const Drawing& drawing, const Entity& entity) {
    const zendral_model::Common& c = entity.common;
    json out = json::object();
    out["handle"] = entity.handle.hex();
    out["type"] = entity.kind.type_name();
    out["layer"] = c.layer;
    out["color"] = c.color.name();
    out["linetype"] = c.linetype;
    out["lineweight"] = c.lineweight.name();
    out["ltscale"] = query_number(c.ltscale);
    out["transparency"] = transparency_value(c.transparency);
    out["visible"] = c.visible;
    if (zendral_model::anno::annotation_capable(entity)) {
        const std::vector<zendral_model::AnnoScale>& scales = c.annoScales.get();
        json names = json::array();
        for (const zendral_model::AnnoScale& s : scales) names.push_back(s.name);
        out["annotative"] = !scales.empty();
        out["annotativeScales"] = std::move(names);
    }
    out["geometry"] = zendral_model::to_json_value(entity.kind);
    const zendral_geom::Bounds2 box = zendral_model::extents::entity_bounds(drawing, entity, 0);
    if (box.is_valid()) {
        out["bounds"] =
            json::array({json::array({query_number(box.min.x), query_number(box.min.y)}),
                         json::array({query_number(box.max.x), query_number(box.max.y)})});
    }
    add_measures(out, entity.kind);
    return out;
}

EngineResult<JsonValue> run_get(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return zendral_base::fail(handles.error());
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    const Drawing& drawing = *(*state)->drawing;
    if (handles->empty()) return JsonValue(current_defaults(drawing.header));

    json objects = json::array();
    for (zendral_model::Handle h : *handles) {
        // Model space first, then each layout; block contents are not searched.
        if (const zendral_model::EntityPtr* e = drawing.entity(h))
            objects.push_back(entity_props(drawing, **e));
    }
    json out = json::object();
    out["count"] = objects.size();
    out["objects"] = std::move(objects);
    return JsonValue(std::move(out));
}

} // namespace zendral_engine::cmd::props
