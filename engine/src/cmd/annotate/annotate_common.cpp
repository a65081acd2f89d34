// The building blocks of the dimension commands: a new dimension record, its
// entry into the drawing, the text-override answer and the picks.
#include "cmd/annotate/annotate.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numbers>

#include <nlohmann/json.hpp>

#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::cmd::annotate {

using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Dimension;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// The points handled here are 2D, so the definition points of a new dimension all lie at z = 0.
Vec3 flat(Vec2 p) { return Vec3{p.x, p.y, 0.0}; }

} // namespace

// Null when no document is open, which callers have to test. The pointer is borrowed from the
// session.
const zendral_model::Drawing* drawing_of(const Session& s) {
    return s.has_document() ? s.docs[s.current].drawing.get() : nullptr;
}

// The name a new dimension gets. A DIMSTYLE that is missing or not a string gives "Standard";
// whether a style of that name exists is not checked here.
std::string style(const Session& session) {
    if (const auto* d = drawing_of(session)) {
        if (const auto* v = d->header.get("DIMSTYLE"))
            if (const auto* text = std::get_if<zendral_model::HVal::Str>(&v->value))
                return text->value;
    }
    return "Standard";
}

// Only builds the record, with the current style name and the drawing's overrides. It is neither
// measured nor part of the drawing until it goes through `add_dim`.
EntityKind dim(const Session& session, zendral_model::DimKind kind, std::string text, Vec2 defpt,
               Vec2 p13, Vec2 p14, Vec2 p15, Vec2 p16) {
    Dimension d;
    d.kind = kind;
    d.defpt = flat(defpt);
    d.p13 = flat(p13);
    d.p14 = flat(p14);
    d.p15 = flat(p15);
    d.p16 = flat(p16);
    d.text = std::move(text);
    d.style = style(session);
    const auto* drawing = drawing_of(session);
    d.overrides = zendral_base::JsonBox(drawing ? drawing->dim_overrides() : nlohmann::json::object());
    return EntityKind{zendral_model::Boxed<Dimension>(std::move(d))};
}

// Association counts as on unless DIMASSOC is the integer 0: a missing variable, one that does not
// read as an integer, and values such as 1 or 2 all leave it on.
bool assoc_enabled(const Session& session) {
    const auto* d = drawing_of(session);
    if (!d) return false;
    const auto* v = d->header.get("DIMASSOC");
    if (!v) return true;
    const auto n = v->as_i64();
    return !n || *n != 0;
}

// Lays the dimension out as the renderer would and stores the results in it. A value that is not
// finite is left out, so the former one stays; other entities, or no document, make this a no-op.
void measure_new(const Session& session, EntityKind& kind) {
    Dimension* dimension = kind.get<Dimension>();
    const zendral_model::Drawing* drawing = drawing_of(session);
    if (!dimension || !drawing) return;
    const zendral_render::dim::DimGeometry g =
        zendral_render::dim::dimension_in(*drawing, *dimension);
    if (std::isfinite(g.measurement)) dimension->measurement = g.measurement;
    // A text position set by the user is kept. Otherwise x and y come from the layout, while z
    // stays as it was.
    if (!dimension->userTextPos && g.text_pos.is_finite())
        dimension->textMid = Vec3{g.text_pos.x, g.text_pos.y, dimension->textMid.z};
}

EngineResult<Handle> add_dim(Session& session, EntityKind kind) {
    // Associations that the caller already supplied are kept. `assoc_enabled` is false without a
    // document, so the drawing dereferenced below is there whenever this condition holds.
    if (auto* dimension = kind.get<Dimension>();
        dimension && dimension->assoc.empty() && assoc_enabled(session)) {
        dimension->assoc =
            assoc::reassociate(*drawing_of(session), session.layout_space(), *dimension);
    }
    measure_new(session, kind);
    auto added = session.add_entity(std::move(kind));
    if (!added) return added;
    // Set only after the entity was added, so a failure leaves the previous dimension as the one
    // to chain from.
    session.last_dim = *added;
    return added;
}

// --- DimText ---

void DimText::keyword(std::string_view keyword) {
    // Both words lead to the same text question. An unknown keyword leaves the pending state as it
    // is.
    if (keyword == "Mtext" || keyword == "Text") pending = Pending::Text;
    else if (keyword == "Angle") pending = Pending::Angle;
}

// Returns true when the input answered a pending question and is used up; false means that nothing
// was pending and the input is the caller's to handle.
bool DimText::answer(Session& session, const Input& input) {
    if (pending == Pending::Nothing) return false;
    const auto* typed = std::get_if<Input::Text>(&input.v);
    if (pending == Pending::Angle) {
        if (!typed) {
            pending = Pending::Nothing;
            return true;
        }
        // An angle that cannot be read leaves the question pending, so it is asked again. Input
        // other than text, such as Enter, closes it above with the old angle kept.
        if (const auto a = session.angle_settings().direction(typed->text); a && std::isfinite(*a)) {
            angle = *a;
            pending = Pending::Nothing;
        } else {
            session.echo(UserText("Requires a valid angle."));
        }
        return true;
    }
    // Enter without text keeps the override entered earlier.
    if (typed) text = typed->text;
    pending = Pending::Nothing;
    return true;
}

std::optional<Prompt> DimText::prompt() const {
    switch (pending) {
    case Pending::Text:
        return Prompt::make("Enter dimension text (<> = measurement)",
                            {.text = true, .enter = true});
    case Pending::Angle:
        return Prompt::make("Specify angle of dimension text", {.number = true, .enter = true});
    case Pending::Nothing:
        break;
    }
    return std::nullopt;
}

// Writes the collected text and angle into a dimension; an entity of another kind passes through
// unchanged.
EntityKind DimText::apply(EntityKind kind) const {
    if (auto* d = kind.get<Dimension>()) {
        d->text = text;
        d->textRotation = angle;
    }
    return kind;
}

// --- Picks ---

std::optional<Handle> pick_at(const Session& session, Vec2 point) {
    const auto* d = drawing_of(session);
    if (!d) return std::nullopt;
    // Turns the pick box from pixels into drawing units, with at least one pixel. A pick box of 3
    // and a pixel size of 0.1 give 1.5 × 3 × 0.1 = 0.45.
    const double tolerance = 1.5 * std::max(session.settings.pickbox, 1.0) * session.pixel_size();
    return select::pick(*d, session.space(), point.x, point.y, tolerance);
}

// Gives an arc as its full circle, dropping the start and end angles. Other entities and unknown
// handles give nothing.
std::optional<CircleOf> circle_of(const Session& session, Handle handle) {
    const auto* d = drawing_of(session);
    if (!d) return std::nullopt;
    const auto* e = d->entity(handle);
    if (!e) return std::nullopt;
    const EntityKind& kind = (*e)->kind;
    if (const auto* c = kind.get<zendral_model::Circle>())
        return CircleOf{{c->center.x, c->center.y}, c->radius};
    if (const auto* a = kind.get<zendral_model::Arc>())
        return CircleOf{{a->center.x, a->center.y}, a->radius};
    return std::nullopt;
}

// Brings an angle into the range from 0 up to but not including 2π: -π/2 becomes 3π/2. An angle
// that is not finite becomes 0.
double normalize_angle(double a) {
    if (!std::isfinite(a)) return 0.0;
    constexpr double kTau = 2.0 * std::numbers::pi;
    double r = std::fmod(a, kTau);
    if (r < 0.0) r += kTau;
    // Adding 2π to a tiny negative remainder such as -1e-20 rounds to exactly 2π, which lies
    // outside the range and has to become 0.
    return r >= kTau ? 0.0 : r;
}

namespace {

double segment_distance(const zendral_geom::Segment& s, Vec2 p) {
    if (const auto* line = s.as_line()) {
        const Vec2 ab = line->end - line->start;
        const double len2 = ab.dot(ab);
        // The foot of the perpendicular, held within the segment. For (0,0)–(10,0) and the point
        // (13,4), t = 1.3 becomes 1 and the distance is 5. A segment no longer than 1e-9 counts as
        // its start point, which avoids dividing by almost zero.
        double t = len2 <= 1e-18 ? 0.0 : (p - line->start).dot(ab) / len2;
        t = std::clamp(t, 0.0, 1.0);
        return (p - (line->start + ab * t)).len();
    }
    return (p - s.as_arc()->arc.closest(p)).len();
}

} // namespace

// `point` matters only for a polyline, where it chooses the nearest segment; a line or an arc is
// returned whole wherever it was picked. Other kinds give nothing.
std::optional<zendral_geom::Segment> segment_at(const Session& session, Handle handle,
                                                Vec2 point) {
    const auto* d = drawing_of(session);
    if (!d) return std::nullopt;
    const auto* e = d->entity(handle);
    if (!e) return std::nullopt;
    const EntityKind& kind = (*e)->kind;
    if (const auto* l = kind.get<zendral_model::Line>())
        return zendral_geom::Segment::line(l->a.xy(), l->b.xy());
    if (const auto* a = kind.get<zendral_model::Arc>()) {
        const zendral_geom::Arc arc{{a->center.x, a->center.y},
                                    std::abs(a->radius),
                                    normalize_angle(a->start),
                                    normalize_angle(a->end)};
        return zendral_geom::Segment::arc(arc, true);
    }
    if (const auto* pl = kind.get<zendral_model::LwPolyline>()) {
        const auto segments = zendral_geom::Polyline{pl->vertices, pl->closed}.segments();
        std::optional<std::size_t> best;
        double best_distance = 0.0;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const double dist = segment_distance(segments[i], point);
            // Total order: a NaN distance never beats a number; ties keep the earlier.
            if (!best || std::strong_order(dist, best_distance) < 0) {
                best = i;
                best_distance = dist;
            }
        }
        // `best` stays unset when the polyline has no segments, and the function then ends with no
        // result.
        if (best) return segments[*best];
    }
    return std::nullopt;
}

} // namespace zendral_engine::cmd::annotate
