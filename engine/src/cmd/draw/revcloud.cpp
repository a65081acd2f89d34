/*
 * Draws revision clouds: a boundary is sampled at roughly even steps, and the samples become a
 * closed polyline in which every piece is an arc of the same bulge. The JSON run and the typed
 * command differ in how they gather the boundary, then share cloud_vertices(), apply_style() and
 * cloud_kind(). A cloud made around an existing object takes over its properties and replaces it.
 * The typed command keeps its points and a few mode flags between inputs; prompt() and input()
 * must test those flags in the same order, or an answer would be read for the wrong question.
 */
#include "cmd/draw/revcloud.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw2 {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::LwPolyline;

namespace {

constexpr std::string_view kRevcloud = "revcloud";
// Clouds are held to about this many arcs, and boundaries to this many points.
constexpr std::size_t kMaxArcs = 20000;
// Each arc rises by half of half its chord: samples 1 apart give an arc that stands 0.25 off the
// boundary.
constexpr double kBulge = 0.5; // an arc of 4·atan(0.5) ≈ 106°
// Past this many vertices the preview shows the plain boundary instead.
constexpr std::size_t kPreviewLimit = 2000;


std::string four_decimals(double v) {
    return units::format_distance(v, 2, 4);
}

// Counts rounded to the nearest whole number, halves away from zero, within
// [lo, hi].
std::size_t rounded_count(double v, std::size_t lo, std::size_t hi) {
    const double r = std::round(v);
    // The test is negated so that NaN lands on lo. Both limits are checked before the cast,
    // because converting a double outside the integer's range is undefined. With lo = 1, 0.3 gives
    // 1 and 2.5 gives 3.
    if (!(r >= static_cast<double>(lo))) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<std::size_t>(r);
}

// The calligraphy style: every arc widens from 0 to 0.15 of the arc length.
void apply_style(std::vector<PolyVertex>& vertices, bool calligraphy, double arc_length) {
    if (!calligraphy) return;
    for (PolyVertex& v : vertices) {
        v.start_width = 0.0;
        // Follows the requested arc length, not the actual spacing: 0.5 gives an end width of
        // 0.075 on every arc, even where rounding or the arc limit changed the spacing.
        v.end_width = 0.15 * arc_length;
    }
}

EntityKind cloud_kind(std::vector<PolyVertex> vertices) {
    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

// The cloud takes the place of the object it was drawn around: its layer,
// colour and every other common property, and the object goes.
EngineResult<void> replace_object(Session& session, Handle cloud, Handle source) {
    // The source is read first, so a missing one fails before the drawing is touched. It is
    // removed last, after its properties have been copied to the cloud.
    auto original = curves::entity(session, source);
    if (!original) return fail(original.error());
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    auto changed =
        (*drawing)->modify_entity(cloud, [&](Entity& e) { e.common = original->common; });
    if (!changed) return fail(EngineError(changed.error()));
    (*drawing)->remove_entity(source);
    return {};
}

// A circle as a regular polygon whose sides stay within 0.001 of its radius
// (71 sides at any size), first point repeated at the end.
std::vector<Vec2> circle_outline(Vec2 c, double r) {
    std::size_t n = 1;
    // A radius that is tiny or not finite keeps n = 1, which yields two coinciding points or
    // non-finite ones; cloud_vertices() then finds no area.
    if (r > 1e-9 && std::isfinite(r)) {
        const double t = std::max(0.001 * r, 1e-6 * r);
        // The angle whose chord strays from the circle by t. Since t is 0.001·r, the radius
        // cancels out: 2·acos(0.999) ≈ 0.0894, and 2π / 0.0894 ≈ 70.2 rounds up to 71 sides.
        const double step = 2.0 * std::acos(1.0 - t / r);
        n = step <= 1e-6 ? 4096
                         : std::min<std::size_t>(4096, static_cast<std::size_t>(
                                                           std::ceil(zendral_geom::kTau / step)));
    }
    std::vector<Vec2> out;
    out.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        const double a = zendral_geom::kTau * static_cast<double>(i) / static_cast<double>(n);
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

} // namespace

// --- The cloud ---

std::optional<std::vector<PolyVertex>> cloud_vertices(std::span<const Vec2> boundary, bool per_edge,
                                                      bool reverse, double arc_length) {
    // Drops points that are not finite and repeats of the point before, and later a closing point
    // equal to the first. Edges of no length would otherwise still receive an arc each.
    std::vector<Vec2> pts;
    for (const Vec2 p : boundary) {
        if (!p.is_finite()) continue;
        if (!pts.empty() && pts.back().dist(p) <= 1e-9) continue;
        pts.push_back(p);
    }
    if (pts.size() < 2) return std::nullopt;
    while (pts.size() > 1 && pts.back().dist(pts.front()) <= 1e-9) pts.pop_back();
    if (pts.size() < 3) return std::nullopt;

    // The area is signed, so besides points on one line, a figure of eight whose two halves cancel
    // is refused too. The negated test also catches NaN.
    const double area = zendral_geom::shoelace(pts);
    if (!(std::fabs(area) >= 1e-12)) return std::nullopt;
    // Counter-clockwise, so that positive bulges bend every arc outwards.
    if (area < 0.0) std::reverse(pts.begin(), pts.end());

    const std::size_t n = pts.size();
    double perimeter = 0.0;
    // The modulo brings in the closing edge from the last point to the first, so callers may leave
    // the boundary open.
    for (std::size_t i = 0; i < n; ++i) perimeter += pts[i].dist(pts[(i + 1) % n]);

    if (!(arc_length > 0.0) || !std::isfinite(arc_length)) return std::nullopt;
    // Widens the spacing for long boundaries so that the arc limit holds: a perimeter of 100000 at
    // arc length 0.5 would need 200000 arcs, so the spacing becomes 5.
    const double a = std::max(arc_length, perimeter / static_cast<double>(kMaxArcs));

    std::vector<Vec2> samples;
    // Splits each edge on its own, so every corner is a sample and sharp shapes keep their
    // corners. An edge of 10 at spacing 3 gets 3 arcs of 3.33, and an edge of 1 still gets one.
    if (per_edge) {
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 from = pts[i];
            const Vec2 to = pts[(i + 1) % n];
            const std::size_t k = rounded_count(from.dist(to) / a, 1, kMaxArcs);
            // Stops short of the edge's end, which is the first sample of the next edge.
            for (std::size_t j = 0; j < k; ++j)
                samples.push_back(from +
                                  (to - from) * (static_cast<double>(j) / static_cast<double>(k)));
        }
    } else {
        // Spaces the samples along the whole perimeter instead, so they may fall on either side of
        // a corner. A perimeter of 40 at spacing 3 gives 13 arcs of about 3.08.
        curves::Chain chain;
        chain.closed = true;
        for (std::size_t i = 0; i < n; ++i)
            chain.segments.push_back(Segment::line(pts[i], pts[(i + 1) % n]));
        // At least three, since fewer samples could not enclose an area.
        const std::size_t count = rounded_count(perimeter / a, 3, kMaxArcs);
        std::vector<double> distances;
        distances.reserve(count);
        // Starts at distance 0 and leaves out the full perimeter, which is the same point again.
        for (std::size_t m = 0; m < count; ++m)
            distances.push_back(static_cast<double>(m) * perimeter / static_cast<double>(count));
        for (const curves::PointDir& at : chain.at_lengths(distances)) samples.push_back(at.first);
    }

    std::vector<PolyVertex> out;
    out.reserve(samples.size());
    // Reversing flips the sign of the bulge, so the arcs bend inwards; the order of the points
    // stays counter-clockwise.
    for (const Vec2 p : samples) out.push_back({p, reverse ? -kBulge : kBulge, 0.0, 0.0});
    return out;
}

// Gives the boundary of an object as points. Open polylines and open splines match none of the
// tests and end in the error, like any other kind.
EngineResult<std::vector<Vec2>> object_outline(const Session& session, Handle handle) {
    auto found = curves::entity(session, handle);
    if (!found) return fail(found.error());
    const EntityKind& kind = found->kind;
    if (const auto* c = kind.get<zendral_model::Circle>())
        return circle_outline(c->center.xy(), std::fabs(c->radius));
    if (const auto* e = kind.get<zendral_model::Ellipse>()) {
        const zendral_geom::Ellipse g{e->center.xy(), e->major.xy(), e->ratio, e->start, e->end};
        std::vector<Vec2> pts;
        // The value passed scales with the ellipse, whereas polylines and splines below get a flat
        // 0.001 in drawing units.
        g.tessellate(0.001 * g.major.len(), pts);
        return pts;
    }
    if (const auto* pl = kind.get<LwPolyline>(); pl && pl->closed)
        return zendral_geom::Polyline{pl->vertices, true}.tessellate(0.001);
    if (const auto* s = kind.get<zendral_geom::Spline>(); s && s->closed)
        return s->tessellate(0.001);
    return fail(other(UserText("Select a closed polyline, circle, ellipse or closed spline.")));
}

double default_arc_length(const Session& session) {
    auto state = session.state();
    if (!state) return 0.5;
    const zendral_model::Header& header = (*state)->drawing->header;
    const zendral_model::HVal* measurement = header.get("MEASUREMENT");
    const double base = measurement && measurement->as_i64() == 1 ? 15.0 : 0.5;
    // A stored arc length wins over the base value unless it is not a finite number. The floor at
    // the end turns a stored 0 or negative value into 1e-6, because cloud_vertices() refuses
    // lengths that are not positive.
    double a = base;
    if (const zendral_model::HVal* stored = header.get("REVCLOUDARCLEN")) {
        const std::optional<double> v = stored->as_f64();
        a = v && std::isfinite(*v) ? *v : base;
    }
    return std::max(a, 1e-6);
}

// --- JSON ---

EngineResult<JsonValue> run_revcloud(Session& session, const json& args) {
    double arc_length = default_arc_length(session);
    if (const json* v = member(args, "arcLength"); v && v->is_number()) {
        const double given = v->get<double>();
        // A length that is zero, negative or not finite is ignored, and the drawing's default
        // stays in force.
        if (given > 0.0 && std::isfinite(given)) arc_length = given;
    }
    const bool reverse = bool_or(args, "reverse", false);
    const std::optional<std::string_view> style = str_param(args, "style");
    // Case does not matter, and any other style name gives the plain cloud without an error.
    const bool calligraphy = style && zendral_base::utf8::ascii_iequal(*style, "calligraphy");

    std::vector<Vec2> boundary;
    bool per_edge = true;
    std::optional<Handle> source;
    const auto p1 = point_param(args, "p1");
    const auto p2 = point_param(args, "p2");
    // The forms are tried in a fixed order, and the first that reads wins: corners, points,
    // freehand, handle. A lone p1 or p2 is ignored.
    if (p1 && p2) {
        // Walks round the rectangle: (0, 0) and (4, 3) give (0, 0), (4, 0), (4, 3), (0, 3).
        boundary = {*p1, {p2->x, p1->y}, *p2, {p1->x, p2->y}};
    } else if (auto points = points_param(args, "points")) {
        boundary = std::move(*points);
    } else if (auto freehand = points_param(args, "freehand")) {
        boundary = std::move(*freehand);
        per_edge = false;
    } else if (const json* h = member(args, "handle"); h && handle_value(*h)) {
        source = handle_value(*h);
        auto outline = object_outline(session, *source);
        if (!outline) return fail(outline.error());
        boundary = std::move(*outline);
        // An outline is made of many short sides, and splitting per edge would put at least one
        // arc on each. A circle of radius 1 would get 71 arcs; spaced along the perimeter at 0.5
        // it gets 13.
        per_edge = false;
    } else {
        return fail(bad(kRevcloud, "give {p1, p2}, {points}, {freehand} or {handle}"));
    }
    if (boundary.size() > kMaxArcs) return fail(bad(kRevcloud, "too many points"));

    auto vertices = cloud_vertices(boundary, per_edge, reverse, arc_length);
    if (!vertices) return fail(bad(kRevcloud, "the boundary needs an area"));
    apply_style(*vertices, calligraphy, arc_length);
    auto cloud = session.add_entity(cloud_kind(std::move(*vertices)));
    if (!cloud) return fail(cloud.error());
    // The cloud must exist before this step, since the properties are copied onto it by handle.
    if (source) {
        if (auto replaced = replace_object(session, *cloud, *source); !replaced)
            return fail(replaced.error());
    }
    return added(*cloud);
}

// --- The typed command ---

RevcloudM::RevcloudM(const Session& session, Mode mode)
    : arc_length(default_arc_length(session)), mode(mode) {}

// The boundary as it would be with one more point, which preview() fills with the cursor and
// finish() leaves out. In rectangular mode the first two points are opposite corners; with fewer
// than two, the points come back as they are.
std::vector<Vec2> RevcloudM::boundary(std::optional<Vec2> extra) const {
    std::vector<Vec2> out = points;
    if (extra) out.push_back(*extra);
    if (mode == Mode::rectangular && out.size() >= 2) {
        const Vec2 a = out[0];
        const Vec2 b = out[1];
        return {a, {b.x, a.y}, b, {a.x, b.y}};
    }
    return out;
}

EngineResult<Step> RevcloudM::begin(Session& session) {
    // Indexed by the numeric value of Mode, so the order here must follow the enumeration.
    static constexpr const char* kModes[] = {"Rectangular", "Polygonal", "Freehand"};
    // One arc length serves as both minimum and maximum in the echo.
    const std::string a = four_decimals(arc_length);
    session.echo(
        UserText("Minimum arc length: {min}   Maximum arc length: {max}   Style: {style}   "
                 "Type: {type}",
                 {{"min", a},
                  {"max", a},
                  {"style", calligraphy ? "Calligraphy" : "Normal"},
                  {"type", kModes[static_cast<int>(mode)]}}));
    return Step::Continue;
}

Prompt RevcloudM::prompt(const Session&) {
    constexpr Accept kPoint{.point = true, .enter = true};
    // The pending sub-questions come before the points, because they can be opened by keyword at
    // the first prompt.
    if (asking_arc)
        return Prompt::make("Specify minimum length of arc", {.number = true, .enter = true})
            .with_default(four_decimals(arc_length));
    if (asking_style)
        return Prompt::make("Select arc style", {.enter = true})
            .kw({"Normal", "Calligraphy"})
            .with_default("Normal");
    if (object_mode) return Prompt::make("Select object", kPoint);

    if (points.empty()) {
        const char* message = mode == Mode::rectangular ? "Specify first corner point"
                              : mode == Mode::polygonal ? "Specify start point"
                                                        : "Specify first point";
        // The option keywords are offered while no point has been given. The default matches
        // input(), where Enter without points switches to object selection.
        return Prompt::make(message, kPoint)
            .kw({"Arc length", "Object", "Rectangular", "Polygonal", "Freehand", "Style"})
            .with_default("Object");
    }
    Prompt p;
    switch (mode) {
    case Mode::rectangular:
        p = Prompt::make("Specify opposite corner", kPoint);
        p.base = points.front();
        return p;
    case Mode::polygonal:
        p = Prompt::make("Specify next point", kPoint);
        // Offered from the second point on, so that undoing leaves a point for the next prompt to
        // start from.
        if (points.size() >= 2) p.keywords = {"Undo"};
        p.base = points.back();
        return p;
    case Mode::freehand:
        break;
    }
    p = Prompt::make("Guide crosshairs along cloud path", kPoint);
    p.base = points.back();
    return p;
}

EngineResult<Step> RevcloudM::input(Session& session, Input in) {
    const auto* point = std::get_if<Input::Point>(&in.v);
    const auto* keyword = std::get_if<Input::Keyword>(&in.v);
    const auto* text = std::get_if<Input::Text>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);

    if (asking_arc) {
        if (text) {
            const std::optional<double> v = units::parse_distance(text->text);
            // A refused value returns with asking_arc still set, so the same question comes up
            // again.
            if (!v || !(*v > 0.0)) return fail(other(UserText("Requires a positive value.")));
            // Also writes the length to the drawing header, where default_arc_length() finds it
            // for the next cloud. The member changes only once the drawing could be opened for
            // writing.
            auto drawing = session.doc_mut();
            if (!drawing) return fail(drawing.error());
            (*drawing)->header.set("REVCLOUDARCLEN", zendral_model::HVal::Real{*v});
            arc_length = *v;
        }
        // Enter arrives here without text and keeps the current length.
        asking_arc = false;
        return Step::Continue;
    }
    if (asking_style) {
        if (keyword || text) {
            const std::string& answer = keyword ? keyword->text : text->text;
            // Only the first letter counts: "c" or "Calligraphy" selects that style, and any other
            // answer selects the normal one.
            calligraphy = !answer.empty() && (answer.front() == 'c' || answer.front() == 'C');
        }
        asking_style = false;
        return Step::Continue;
    }
    if (object_mode) {
        // A failed pick leaves object_mode set, so another object can be picked; Enter ends the
        // command without a cloud.
        if (point) return pick_object(session, point->p);
        if (enter) return Step::Done;
        return Step::Continue;
    }

    if (point) {
        points.push_back(point->p);
        // The second corner completes a rectangle without Enter. In the other modes the cloud is
        // finished by force once the 20001st point arrives.
        if ((mode == Mode::rectangular && points.size() == 2) || points.size() > kMaxArcs)
            return finish(session);
        return Step::Continue;
    }
    if (keyword) {
        const std::string& k = keyword->text;
        if (k == "Arc length") {
            asking_arc = true;
        } else if (k == "Style") {
            asking_style = true;
        } else if (k == "Object") {
            object_mode = true;
        } else if (k == "Rectangular") {
            mode = Mode::rectangular;
        } else if (k == "Polygonal") {
            mode = Mode::polygonal;
        } else if (k == "Freehand") {
            mode = Mode::freehand;
        } else if (k == "Undo" && !points.empty()) {
            points.pop_back();
        }
        return Step::Continue;
    }
    if (enter) {
        // With points present Enter closes the cloud; before the first point it takes the prompt's
        // default.
        if (!points.empty()) return finish(session);
        object_mode = true; // the prompt's default
    }
    return Step::Continue;
}

EngineResult<Step> RevcloudM::finish(Session& session) {
    // Freehand paths are sampled along their whole length, because their points lie where the
    // cursor happened to pass; corners given on purpose are kept by the per-edge split.
    auto vertices =
        cloud_vertices(boundary(std::nullopt), mode != Mode::freehand, false, arc_length);
    // The points are left as they were, so in polygonal mode more can be added and Enter tried
    // again.
    if (!vertices) return fail(other(UserText("The revision cloud needs at least three points enclosing an area.")));
    apply_style(*vertices, calligraphy, arc_length);
    auto cloud = session.add_entity(cloud_kind(std::move(*vertices)));
    if (!cloud) return fail(cloud.error());
    session.echo(UserText("Revision cloud finished."));
    return Step::Done;
}

EngineResult<Step> RevcloudM::pick_object(Session& session, Vec2 at) {
    const std::optional<Handle> hit = curves::pick_at(session, at);
    if (!hit) return fail(other(UserText("*Invalid selection*")));
    auto outline = object_outline(session, *hit);
    if (!outline) return fail(outline.error());
    // The outline and the arcs are worked out before the drawing is changed, so an unsuitable
    // object costs nothing.
    auto vertices = cloud_vertices(*outline, false, false, arc_length);
    if (!vertices) return fail(other(UserText("The object has no area.")));
    apply_style(*vertices, calligraphy, arc_length);
    // Adding the cloud, copying the properties and removing the object run as one unit. The
    // vertices are moved out inside the lambda, so it can do its work only once.
    auto done = all_or_nothing(session, [&]() -> EngineResult<void> {
        auto cloud = session.add_entity(cloud_kind(std::move(*vertices)));
        if (!cloud) return fail(cloud.error());
        return replace_object(session, *cloud, *hit);
    });
    if (!done) return fail(done.error());
    session.echo(UserText("Revision cloud finished."));
    return Step::Done;
}

std::vector<Entity> RevcloudM::preview(const Session& session, Vec2 cursor) {
    // There is nothing to show before the first point, or while an object is being picked.
    if (points.empty() || object_mode) return {};
    // Uses the same calls as finish(), with the cursor as an extra point, so the arcs shown are
    // those that ending there would give. The calligraphy widths are not applied.
    auto vertices = cloud_vertices(boundary(cursor), mode != Mode::freehand, false, arc_length);
    EntityKind kind;
    // A cloud of 2000 vertices or more falls back to the plain path, as does a boundary without an
    // area, such as one point and the cursor in polygonal mode.
    if (vertices && vertices->size() < kPreviewLimit) {
        kind = cloud_kind(std::move(*vertices));
    } else {
        // Too few points for an area, or too many arcs to redraw at every
        // move: the path itself, open.
        LwPolyline pl;
        for (const Vec2 p : points) pl.vertices.push_back(PolyVertex::make(p));
        pl.vertices.push_back(PolyVertex::make(cursor));
        kind = EntityKind{std::move(pl)};
    }
    return {Entity{{}, session.current_common(), std::move(kind)}};
}

// The three starters differ only in the mode; the constructor reads the arc length from the
// drawing each time.
EngineResult<std::unique_ptr<Interactive>> start_revcloud(const Session& session) {
    return std::unique_ptr<Interactive>(
        std::make_unique<RevcloudM>(session, RevcloudM::Mode::rectangular));
}

EngineResult<std::unique_ptr<Interactive>> start_revcloud_polygonal(const Session& session) {
    return std::unique_ptr<Interactive>(
        std::make_unique<RevcloudM>(session, RevcloudM::Mode::polygonal));
}

EngineResult<std::unique_ptr<Interactive>> start_revcloud_freehand(const Session& session) {
    return std::unique_ptr<Interactive>(
        std::make_unique<RevcloudM>(session, RevcloudM::Mode::freehand));
}

} // namespace zendral_engine::cmd::draw2
