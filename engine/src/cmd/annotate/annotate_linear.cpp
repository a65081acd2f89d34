// DIMLINEAR, DIMALIGNED (and DIM) and DIMORDINATE: their JSON runners, the
// origins an object gives, and the typed machines.
#include "cmd/annotate/annotate_linear.hpp"

#include <cmath>
#include <numbers>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::DimKind;
using zendral_model::Dimension;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// Creates linear, aligned and ordinate dimensions by two routes. The JSON runners read all
// arguments in one call, while the typed machines gather them over several inputs. Both routes
// meet in `linear_kind` or `ordinate_dim`, which build the dimension, and in `add_dim`, which adds
// it. Each machine uses one `build` for its preview and for the final click, so both follow the
// same rules. `prompt` and `input` test the pending states in the same order, and a new state has
// to be placed alike in both, or an answer would go to the wrong question.
constexpr double kDegree = 0.017453292519943295;
constexpr const char* kNotAnObject = "`object` must be a line, arc, circle or polyline segment";

using Origins = std::pair<Vec2, Vec2>;

Origins horizontal_diameter(Vec2 center, double radius) {
    return {{center.x - radius, center.y}, {center.x + radius, center.y}};
}

// The two origins an entity gives. The JSON runner takes a circle's
// horizontal diameter before anything else; the typed pick only falls back
// on it when the entity has no segment (an arc always has one).
std::optional<Origins> origins_of(const Session& session, Handle handle, bool circle_first) {
    const auto* d = drawing_of(session);
    if (!d) return std::nullopt;
    const auto* e = d->entity(handle);
    if (!e) return std::nullopt;
    const EntityKind& kind = (*e)->kind;
    if (circle_first) {
        if (const auto* c = kind.get<zendral_model::Circle>())
            return horizontal_diameter(c->center.xy(), c->radius);
    }
    // Only the first segment counts, so a polyline of several pieces is dimensioned along its
    // first one.
    if (auto ends = object_extent(kind)) return ends;
    if (!circle_first) {
        if (const auto c = circle_of(session, handle)) return horizontal_diameter(c->center, c->radius);
    }
    return std::nullopt;
}

EntityKind linear_kind(const Session& session, bool aligned, std::optional<double> rotation,
                       std::string text, Vec2 p1, Vec2 p2, Vec2 at) {
    // An aligned dimension ignores `rotation`. A linear one without a fixed rotation derives it
    // from `at`, so during a preview it can switch between horizontal and vertical as the cursor
    // moves.
    const DimKind kind = aligned ? DimKind{DimKind::Aligned{}}
                                 : DimKind{DimKind::Linear{rotation.value_or(default_rotation(p1, p2, at))}};
    return dim(session, kind, std::move(text), at, p1, p2, {}, {});
}

JsonValue handle_result(Handle h) { return JsonValue(json{{"handle", h.hex()}}); }

// "Dimension text = 10": the text the new dimension shows, as the renderer
// lays it out with the dimension's style and overrides.
void echo_dimension_text(Session& session) {
    const auto* d = drawing_of(session);
    if (!d || !session.last_dim) return;
    const auto* e = d->entity(*session.last_dim);
    if (!e) return;
    const auto* dimension = (*e)->kind.get<Dimension>();
    if (!dimension) return;
    session.echo(UserText("Dimension text = {text}",
                          {{"text", zendral_render::dim::dimension_in(*d, *dimension).plain}}));
}

std::vector<Entity> preview_of(const Session& session, EntityKind kind) {
    std::vector<Entity> out;
    out.push_back(Entity{{}, session.current_common(), std::move(kind)});
    return out;
}

} // namespace

// The y test includes the ends of the span and the x test excludes them. For origins (0,0) and
// (10,5), `at` (-3,5) is level and beside, giving π/2 and a measure of 5. `at` (5,2) lies between
// the origins and (5,8) above them; both give 0 and a measure of 10.
double default_rotation(Vec2 p1, Vec2 p2, Vec2 at) {
    // fmin/fmax keep the number when the other coordinate is NaN.
    const double y_lo = std::fmin(p1.y, p2.y), y_hi = std::fmax(p1.y, p2.y);
    const double x_lo = std::fmin(p1.x, p2.x), x_hi = std::fmax(p1.x, p2.x);
    const bool level = at.y >= y_lo && at.y <= y_hi;
    const bool beside = at.x < x_lo || at.x > x_hi;
    return level && beside ? std::numbers::pi / 2.0 : 0.0;
}

// Only the sizes of the offsets count, not their signs: from (0,0), a leader to (3,-4) compares 4
// with 3 and measures X, just as (3,4) does. A NaN offset compares false and measures Y.
bool ordinate_x_type(Vec2 feature, Vec2 leader) {
    return std::abs(leader.y - feature.y) > std::abs(leader.x - feature.x);
}

std::optional<zendral_geom::Segment> first_segment(const EntityKind& kind) {
    for (const zendral_model::Prim& prim : kind.prims())
        if (const auto* seg = prim.get<zendral_model::Prim::Seg>()) return *seg;
    return std::nullopt;
}

std::optional<std::pair<Vec2, Vec2>> object_extent(const EntityKind& kind) {
    const auto seg = first_segment(kind);
    if (!seg) return std::nullopt;
    // A clockwise arc piece starts at the arc's end angle; start() and end()
    // follow the direction of travel.
    return std::pair{seg->start(), seg->end()};
}

EntityKind ordinate_dim(const Session& session, bool x_type, Vec2 feature, Vec2 leader) {
    // Feature and leader take the two places where `linear_kind` passes its origins, and the
    // location is a fixed (0,0). The text starts empty; `OrdinateM::build` lays the typed text
    // options over it afterwards.
    return dim(session, DimKind{DimKind::Ordinate{x_type}}, "", {0.0, 0.0}, feature, leader, {},
               {});
}

// --- JSON runners ---

EngineResult<JsonValue> run_linear(Session& session, const json& args) {
    constexpr std::string_view cmd = "dimlinear";
    std::optional<Origins> origins;
    if (const json* object = member(args, "object")) {
        // An `object` that does not read as a handle is passed over and p1 and p2 are required
        // instead. One that does read as a handle but gives no origins is an error, even if p1 and
        // p2 are present.
        if (const auto h = handle_value(*object)) {
            origins = origins_of(session, *h, true);
            if (!origins) return fail(bad(cmd, kNotAnObject));
        }
    }
    if (!origins) {
        auto p1 = point_req(cmd, args, "p1");
        if (!p1) return fail(p1.error());
        auto p2 = point_req(cmd, args, "p2");
        if (!p2) return fail(p2.error());
        origins = Origins{*p1, *p2};
    }
    // The arguments are read before anything is added, so the first bad one is reported and the
    // drawing stays unchanged.
    auto at = point_req(cmd, args, "at");
    if (!at) return fail(at.error());
    std::optional<double> rotation;
    if (const json* r = member(args, "rotation"); r && r->is_number()) {
        // A rotation that is no finite number would put NaN into the drawing;
        // it counts as absent, like a rotation of another type.
        if (const double deg = r->get<double>(); std::isfinite(deg)) rotation = deg * kDegree;
    }
    std::string text(str_param(args, "text").value_or(""));
    auto h = add_dim(session, linear_kind(session, false, rotation, std::move(text), origins->first,
                                          origins->second, *at));
    if (!h) return fail(h.error());
    return handle_result(*h);
}

EngineResult<JsonValue> run_aligned(Session& session, const json& args) {
    constexpr std::string_view cmd = "dimaligned";
    auto p1 = point_req(cmd, args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req(cmd, args, "p2");
    if (!p2) return fail(p2.error());
    auto at = point_req(cmd, args, "at");
    if (!at) return fail(at.error());
    std::string text(str_param(args, "text").value_or(""));
    auto h = add_dim(session,
                     linear_kind(session, true, std::nullopt, std::move(text), *p1, *p2, *at));
    if (!h) return fail(h.error());
    return handle_result(*h);
}

EngineResult<JsonValue> run_ordinate(Session& session, const json& args) {
    constexpr std::string_view cmd = "dimordinate";
    auto feature = point_req(cmd, args, "feature");
    if (!feature) return fail(feature.error());
    auto leader = point_req(cmd, args, "leader");
    if (!leader) return fail(leader.error());
    std::optional<bool> x_type;
    // An `xtype` that is not a boolean counts as absent, and the direction of the leader then
    // decides.
    if (const json* x = member(args, "xtype"); x && x->is_boolean()) x_type = x->get<bool>();
    auto h = add_dim(session, ordinate_dim(session, x_type.value_or(ordinate_x_type(*feature, *leader)),
                                           *feature, *leader));
    if (!h) return fail(h.error());
    return handle_result(*h);
}

// --- LinearM ---

EntityKind LinearM::build(const Session& session, Vec2 at) const {
    return text.apply(linear_kind(session, aligned, rotation, "", points.at(0), points.at(1), at));
}

Prompt LinearM::prompt(const Session&) {
    constexpr Accept kPointOrEnter{.point = true, .enter = true};
    if (asking_angle)
        return Prompt::make("Specify angle of dimension line", {.number = true, .enter = true});
    // A question opened by one of the text options goes before the point prompts, matching the
    // place of `text.answer` in `input`.
    if (auto pending = text.prompt()) return std::move(*pending);
    if (selecting) return Prompt::make("Select object to dimension", kPointOrEnter);
    if (points.empty())
        return Prompt::make("Specify first extension line origin", kPointOrEnter)
            .with_default("select object");
    if (points.size() == 1) {
        Prompt p = Prompt::make("Specify second extension line origin", kPointOrEnter);
        p.base = points.front();
        return p;
    }
    // Horizontal, Vertical and Rotated are offered only while the rotation is open. An aligned
    // dimension has none to choose, and after one of them has fixed it the short list is shown.
    if (!aligned && !rotation)
        return Prompt::make("Specify dimension line location", kPointOrEnter)
            .kw({"Mtext", "Text", "Angle", "Horizontal", "Vertical", "Rotated"});
    return Prompt::make("Specify dimension line location", kPointOrEnter)
        .kw({"Mtext", "Text", "Angle"});
}

EngineResult<Step> LinearM::input(Session& session, Input in) {
    // Reached after Rotated. A valid angle fixes the rotation and returns to the location prompt,
    // and an invalid one repeats the question.
    if (asking_angle) {
        if (const auto* typed = std::get_if<Input::Text>(&in.v)) {
            const auto a = session.angle_settings().direction(typed->text);
            // The finite check keeps NaN and infinity out of `rotation`, which goes into the
            // dimension as it is.
            if (a && std::isfinite(*a)) {
                rotation = *a;
                asking_angle = false;
            } else {
                session.echo(UserText("Requires a valid angle."));
            }
        } else {
            // An answer that is not text, such as Enter, drops the question and leaves `rotation`
            // as it was before.
            asking_angle = false;
        }
        return Step::Continue;
    }
    // While a text question is open, `text` takes the input first, so that the answer is not read
    // as an origin or a location.
    if (text.answer(session, in)) return Step::Continue;

    const auto* point = std::get_if<Input::Point>(&in.v);
    if (selecting) {
        if (!point) return Step::Continue;
        const auto hit = pick_at(session, point->p);
        // A miss, or an object without origins, leaves `selecting` on, so the user can pick again.
        if (!hit) {
            session.echo(UserText("*Invalid selection*"));
            return Step::Continue;
        }
        // False makes a segment win over the circle fallback: a picked arc is dimensioned between
        // its end points, not across its diameter.
        const auto origins = origins_of(session, *hit, false);
        if (!origins) {
            session.echo(UserText("Object cannot be dimensioned this way."));
            return Step::Continue;
        }
        // The object supplies both origins at once, so the next prompt is already the one for the
        // dimension line location.
        points = {origins->first, origins->second};
        selecting = false;
        return Step::Continue;
    }
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    // Enter means "select object" only while no origin is given. With one or two origins it
    // reaches the end of this method and cancels.
    if (points.empty() && enter) {
        selecting = true;
        return Step::Continue;
    }
    if (point && points.size() < 2) {
        points.push_back(point->p);
        return Step::Continue;
    }
    if (point) {
        // Both origins are known by now, because points below that count were stored above; this
        // click places the dimension line.
        auto h = add_dim(session, build(session, point->p));
        if (!h) return fail(h.error());
        echo_dimension_text(session);
        return Step::Done;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // A fixed rotation takes the place of the one derived from the cursor. Horizontal stores
        // 0.0, which is not the same as leaving `rotation` empty: a click beside the origins then
        // stays horizontal.
        if (k->text == "Horizontal") rotation = 0.0;
        else if (k->text == "Vertical") rotation = std::numbers::pi / 2.0;
        else if (k->text == "Rotated") asking_angle = true;
        else text.keyword(k->text);
        return Step::Continue;
    }
    if (enter) return Step::Cancelled;
    return Step::Continue;
}

std::vector<Entity> LinearM::preview(const Session& session, Vec2 cursor) {
    // Depends only on the number of origins, so the dimension stays visible while a text or angle
    // question is open. While an object is being selected there are no origins and nothing is
    // shown.
    if (points.size() == 2) return preview_of(session, build(session, cursor));
    if (points.size() == 1) {
        const Vec2 a = points.front();
        return preview_of(session,
                          EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {cursor.x, cursor.y, 0.0}}});
    }
    return {};
}

// --- OrdinateM ---

EntityKind OrdinateM::build(const Session& session, Vec2 leader) const {
    // Both callers make sure `feature` is set before they come here, so the zero point is only a
    // formal fallback.
    const Vec2 f = feature.value_or(Vec2{});
    // Xdatum or Ydatum settles the axis for good. With Automatic it is decided anew for each
    // leader position, so the preview can change from X to Y as the cursor moves.
    const bool x_type = datum == Datum::X    ? true
                        : datum == Datum::Y ? false
                                            : ordinate_x_type(f, leader);
    return text.apply(ordinate_dim(session, x_type, f, leader));
}

Prompt OrdinateM::prompt(const Session&) {
    constexpr Accept kPointOrEnter{.point = true, .enter = true};
    if (auto pending = text.prompt()) return std::move(*pending);
    if (!feature) return Prompt::make("Specify feature location", kPointOrEnter);
    // Once a datum has been chosen, Xdatum and Ydatum are no longer listed.
    Prompt p = datum == Datum::Automatic
                   ? Prompt::make("Specify leader endpoint", kPointOrEnter)
                         .kw({"Xdatum", "Ydatum", "Mtext", "Text", "Angle"})
                   : Prompt::make("Specify leader endpoint", kPointOrEnter)
                         .kw({"Mtext", "Text", "Angle"});
    p.base = *feature;
    return p;
}

EngineResult<Step> OrdinateM::input(Session& session, Input in) {
    if (text.answer(session, in)) return Step::Continue;
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    const auto* point = std::get_if<Input::Point>(&in.v);
    // Before the feature is known only a point or Enter has an effect: the point becomes the
    // feature, and Enter cancels.
    if (!feature) {
        if (point) feature = point->p;
        return enter ? Step::Cancelled : Step::Continue;
    }
    // With the feature set, a point is the leader endpoint and ends the command. If adding fails,
    // the error is returned and the feature and datum stay as they were.
    if (point) {
        auto h = add_dim(session, build(session, point->p));
        if (!h) return fail(h.error());
        return Step::Done;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "Xdatum") datum = Datum::X;
        else if (k->text == "Ydatum") datum = Datum::Y;
        else text.keyword(k->text);
        return Step::Continue;
    }
    return enter ? Step::Cancelled : Step::Continue;
}

std::vector<Entity> OrdinateM::preview(const Session& session, Vec2 cursor) {
    // There is no rubber band before the feature; after it, each cursor position shows the
    // complete dimension.
    if (!feature) return {};
    return preview_of(session, build(session, cursor));
}

// --- Starters ---

EngineResult<std::unique_ptr<Interactive>> start_linear(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<LinearM>());
}

EngineResult<std::unique_ptr<Interactive>> start_aligned(const Session&) {
    auto m = std::make_unique<LinearM>();
    // DIMALIGNED runs on the same machine. The flag changes the reported name, the kind that is
    // built and the keywords on offer.
    m->aligned = true;
    return std::unique_ptr<Interactive>(std::move(m));
}

EngineResult<std::unique_ptr<Interactive>> start_ordinate(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<OrdinateM>());
}

} // namespace zendral_engine::cmd::annotate
