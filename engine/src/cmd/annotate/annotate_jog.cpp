// DIMJOGGED and DIMJOGLINE by JSON: the jogged radius dimension built from a
// circle, its centre override and the dimension line location, and the jog
// line set on (or taken off) a linear or aligned dimension.
#include "cmd/annotate/annotate_jog.hpp"

#include <cmath>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_layout.hpp"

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

constexpr std::string_view kJoggedCmd = "dimjogged";
constexpr std::string_view kJogLineCmd = "dimjogline";

Vec3 jog_flat(Vec2 p) {
    return Vec3{p.x, p.y, 0.0};
}

// The direction of the dimension line of a linear or aligned dimension; none
// for every other kind and for a line without a usable direction (an aligned
// dimension whose two origins coincide, a rotation that is not finite).
std::optional<Vec2> jog_line_direction(const Dimension& d) {
    Vec2 u{0.0, 0.0};
    if (const auto* linear = std::get_if<DimKind::Linear>(&d.kind.v)) {
        u = Vec2{std::cos(linear->rotation), std::sin(linear->rotation)};
    } else if (std::holds_alternative<DimKind::Aligned>(d.kind.v)) {
        const Vec2 span = d.p14.xy() - d.p13.xy();
        const double len = span.len();
        if (len > 1e-9) u = span / len;
    } else {
        return std::nullopt;
    }
    if (!u.is_finite() || (u.x == 0.0 && u.y == 0.0)) return std::nullopt;
    return u;
}

// Where a jog goes when none is given: halfway between the foot of the first
// extension line on the dimension line and the text, measured along the line.
// The text position is the one the dimension is drawn with. None when the
// definition points give no finite place.
std::optional<Vec2> default_jog_location(const zendral_model::Drawing& drawing, const Dimension& d,
                                         Vec2 u) {
    const Vec2 text = zendral_render::dim::dimension_in(drawing, d).text_pos;
    const Vec2 defpt = d.defpt.xy();
    const Vec2 foot = defpt + u * (d.p13.xy() - defpt).dot(u);
    const double along = (text - foot).dot(u);
    const Vec2 at = foot.mid(foot + u * along);
    if (!at.is_finite()) return std::nullopt;
    return at;
}

} // namespace

std::optional<EntityKind> jogged_kind(const Session& session, std::optional<Vec2> jog,
                                      std::string text, Vec2 center, double radius,
                                      Vec2 center_override, Vec2 at) {
    const Vec2 d = at - center;
    const double h = d.len();
    // `!(h > …)` also refuses a NaN distance; an infinite one gives no direction.
    if (!(h > 1e-9) || !std::isfinite(h)) return std::nullopt;
    const Vec2 u = d / h;
    if (!(radius > 0.0) || !u.is_finite()) return std::nullopt;
    const Vec2 on_circle = center + u * radius;
    // An infinite radius (a damaged circle) puts the point nowhere.
    if (!on_circle.is_finite()) return std::nullopt;
    const Vec2 jog_at = jog ? *jog : center_override.mid(on_circle);

    EntityKind kind =
        dim(session, DimKind{DimKind::Radius{}}, std::move(text), center, {}, {}, on_circle, {});
    auto* dimension = kind.get<Dimension>();
    dimension->marks.jogged =
        zendral_model::JoggedRadius{jog_flat(center_override), jog_flat(jog_at)};
    // Outside the circle the text sits where the user put it; inside, the
    // style places it.
    if (h > radius + 1e-9) {
        dimension->textMid = jog_flat(at);
        dimension->userTextPos = true;
    }
    return kind;
}

EngineResult<JsonValue> run_jogged(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad(kJoggedCmd, "`handle` of an arc or circle is required"));
    // An arc counts as its whole circle.
    const std::optional<CircleOf> circle = circle_of(session, handles->front());
    if (!circle) return fail(bad(kJoggedCmd, "object is not a circle or arc"));
    auto center_override = point_req(kJoggedCmd, args, "centerOverride");
    if (!center_override) return fail(center_override.error());
    auto at = point_req(kJoggedCmd, args, "at");
    if (!at) return fail(at.error());
    const std::optional<Vec2> jog = point_param(args, "jog");
    const std::optional<std::string_view> text = str_param(args, "text");

    auto kind = jogged_kind(session, jog, text ? std::string(*text) : std::string(), circle->center,
                            circle->radius, *center_override, *at);
    if (!kind) return fail(bad(kJoggedCmd, "`at` must differ from the centre"));
    auto added = add_dim(session, std::move(*kind));
    if (!added) return fail(added.error());
    return JsonValue(json{{"handle", added->hex()}});
}

EngineResult<JsonValue> run_jogline(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    const std::vector<Handle> dims = dims_of(session, *handles);
    if (dims.empty())
        return fail(bad(kJogLineCmd, "`handle` of a linear or aligned dimension is required"));
    if (!session.has_document()) return fail(EngineError::no_document());

    // Only the first dimension takes the jog, whatever else was selected.
    const Handle handle = dims.front();
    const zendral_model::Drawing& drawing = *session.docs[session.current].drawing;
    const zendral_model::EntityPtr* entity = drawing.entity(handle);
    const Dimension* dimension = entity ? (*entity)->kind.get<Dimension>() : nullptr;
    if (!dimension) return fail(bad(kJogLineCmd, "not a dimension"));
    const std::optional<Vec2> u = jog_line_direction(*dimension);
    if (!u) return fail(bad(kJogLineCmd, "only linear and aligned dimensions take a jog"));

    const bool remove = bool_or(args, "remove", false);
    std::optional<Vec2> location;
    if (!remove) {
        location = point_param(args, "at");
        if (!location) location = default_jog_location(drawing, *dimension, *u);
        if (!location)
            return fail(
                bad(kJogLineCmd, "the dimension's points give no place for the jog; give `at`"));
    }

    auto changed = edit_dims(session, {handle}, [&](Dimension& d) {
        if (location) {
            d.marks.jogLine = jog_flat(*location);
        } else {
            d.marks.jogLine.reset();
        }
        return true;
    });
    if (!changed) return fail(changed.error());
    return JsonValue(json{{"handle", handle.hex()}});
}

} // namespace zendral_engine::cmd::annotate
