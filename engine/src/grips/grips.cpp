#include "zendral_engine/grips/grips.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/modify/transform.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine::grips {

using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::Mat3;
using zendral_geom::norm_angle;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::EntityKind;
using zendral_model::LwPolyline;

namespace {

constexpr double kTiny = 1e-9;    // lengths and sweeps that count as nothing
constexpr double kFlat = 1e-12;   // bulges that count as straight

constexpr std::array<std::string_view, 6> kActionNames = {
    "addVertex", "removeVertex", "toArc", "toLine", "lengthen", "radius"};

// What a stretch does with the copy it was given: nothing applies, the
// payload was changed in place, or the whole entity moves by the drag.
enum class Outcome : std::uint8_t { None, Changed, Moved };

void set_xy(Vec3& p, Vec2 q) {
    p.x = q.x;
    p.y = q.y;
}

Vec3 plus(Vec3 p, Vec2 d) {
    return {p.x + d.x, p.y + d.y, p.z};
}

double clamp_ratio(double r) {
    return std::clamp(r, 1e-9, 1.0);
}

bool is_arc_segment(const zendral_geom::PolyVertex& v) {
    return std::fabs(v.bulge) > kFlat;
}

// --- stretch_grip, by kind ------------------------------------------------------
// `at` is where the grip is now, `d` the drag from there to `to`.

struct Drag {
    std::size_t grip;
    Vec2 to;
    const std::vector<Vec2>& grips; // the entity's grips before the drag
    Vec2 at;
    Vec2 d() const { return to - at; }
};

Outcome stretch(zendral_model::Line& e, const Drag& g) {
    if (g.grip == 1) return Outcome::Moved;
    set_xy(g.grip == 0 ? e.a : e.b, g.to);
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Point&, const Drag&) {
    return Outcome::Moved;
}

Outcome stretch(zendral_model::Circle& e, const Drag& g) {
    if (g.grip == 0) return Outcome::Moved;
    const double r = e.center.xy().dist(g.to);
    if (!(r > kTiny)) return Outcome::None;
    e.radius = r;
    return Outcome::Changed;
}

// The three points of the arc with the dragged one replaced: a new arc
// through them, which keeps its centre's elevation.
Outcome stretch(zendral_model::Arc& e, const Drag& g) {
    if (g.grip >= 3) return Outcome::Moved;
    const zendral_geom::Arc now{e.center.xy(), std::fabs(e.radius), norm_angle(e.start),
                                norm_angle(e.end)};
    std::array<Vec2, 3> p = {now.start_point(), now.mid_point(), now.end_point()};
    p[g.grip] = g.to;
    const std::optional<zendral_geom::Arc> arc = zendral_geom::Arc::from_3_points(p[0], p[1], p[2]);
    if (!arc) return Outcome::None;
    set_xy(e.center, arc->center);
    e.radius = arc->radius;
    e.start = arc->start;
    e.end = arc->end;
    return Outcome::Changed;
}

// Grips 1 and 3 sit on the major axis, 2 and 4 on the minor one. An axis
// dragged shorter than the other makes the two exchange parts.
Outcome stretch(zendral_model::Ellipse& e, const Drag& g) {
    if (g.grip == 0) return Outcome::Moved;
    const Vec2 c = e.center.xy();
    const Vec2 major = e.major.xy();
    if (g.grip == 1 || g.grip == 3) {
        const Vec2 v = g.grip == 1 ? g.to - c : c - g.to;
        const double len = v.len();
        if (!(len > kTiny)) return Outcome::None;
        const double m = e.ratio * major.len();
        if (len >= m) {
            e.major = {v.x, v.y, e.major.z};
            e.ratio = clamp_ratio(m / len);
        } else {
            const Vec2 axis = v.perp() * (m / len);
            e.major = {axis.x, axis.y, e.major.z};
            e.ratio = clamp_ratio(len / m);
            shift_params(e);
        }
        return Outcome::Changed;
    }
    const Vec2 u = major.unit();
    const double s = std::fabs(u.cross(g.to - c));
    if (!(s > kTiny)) return Outcome::None;
    const double l = major.len();
    if (l >= s) {
        e.ratio = clamp_ratio(s / l);
    } else {
        const Vec2 axis = u.perp() * s;
        e.major = {axis.x, axis.y, e.major.z};
        e.ratio = clamp_ratio(l / s);
        shift_params(e);
    }
    return Outcome::Changed;
}

// A vertex grip moves its vertex. A midpoint grip bends an arc segment
// through the cursor and carries a straight segment along whole.
Outcome stretch(LwPolyline& e, const Drag& g) {
    const PolyGrip pg = poly_grip(e, g.grip);
    const std::size_t n = e.vertices.size();
    switch (pg.kind) {
    case PolyGrip::Kind::Vertex:
        e.vertices[pg.index].p = g.to;
        return Outcome::Changed;
    case PolyGrip::Kind::Mid: {
        auto& first = e.vertices[pg.index];
        auto& next = e.vertices[(pg.index + 1) % n];
        if (is_arc_segment(first)) {
            first.bulge = cmd::curves::bulge_through(first.p, g.to, next.p);
        } else {
            first.p += g.d();
            if (&next != &first) next.p += g.d();
        }
        return Outcome::Changed;
    }
    case PolyGrip::Kind::None:
        break;
    }
    return Outcome::None;
}

Outcome stretch(zendral_model::Polyline3d& e, const Drag& g) {
    set_xy(e.points[g.grip], g.to);
    return Outcome::Changed;
}

// A fitted spline is fitted again through its moved fit point, the same way
// it was fitted before.
Outcome stretch(zendral_geom::Spline& e, const Drag& g) {
    if (e.fit.empty()) {
        e.control[g.grip] = g.to;
        return Outcome::Changed;
    }
    std::vector<Vec2> fit = e.fit;
    fit[g.grip] = g.to;
    zendral_geom::Spline refit = zendral_geom::Spline::fit_with(fit, e.closed, e.fit_opts);
    if (!refit.is_valid()) return Outcome::None;
    e = std::move(refit);
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Helix& e, const Drag& g) {
    if (g.grip == 0) return Outcome::Moved;
    const Vec2 v = g.to - e.center.xy();
    if (g.grip == 1) {
        if (!(v.len() > kTiny)) return Outcome::None;
        e.baseRadius = v.len();
        e.startAngle = v.angle();
    } else {
        e.topRadius = v.len();
    }
    return Outcome::Changed;
}

// Rays and construction lines keep their base and turn towards the cursor.
Outcome stretch(zendral_model::RayLine& e, const Drag& g) {
    if (g.grip == 0) return Outcome::Moved;
    const Vec2 u = (g.to - e.base.xy()).unit();
    if (u == Vec2{}) return Outcome::None;
    e.dir = {u.x, u.y, 0.0};
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Text&, const Drag&) {
    return Outcome::Moved;
}

Outcome stretch(zendral_model::MText&, const Drag&) {
    return Outcome::Moved;
}

Outcome stretch(zendral_model::Attrib&, const Drag&) {
    return Outcome::Moved;
}

// The insertion grip moves the reference with its attributes; an attribute
// grip moves that attribute alone.
Outcome stretch(zendral_model::Insert& e, const Drag& g) {
    if (g.grip == 0) return Outcome::Moved;
    if (g.grip - 1 >= e.attribs.size()) return Outcome::None;
    zendral_model::Attrib& a = e.attribs[g.grip - 1];
    a.text.insert = plus(a.text.insert, g.d());
    if (a.text.alignPt) a.text.alignPt = plus(*a.text.alignPt, g.d());
    // A multiline attribute shows its own text; it moves with the attribute.
    a.transform_multiline(Mat3::translate(g.d()));
    return Outcome::Changed;
}

// The generated block no longer matches; dropping it has the dimension
// built again. A text placed by hand stays where it is put.
Outcome stretch(zendral_model::Dimension& e, const Drag& g) {
    switch (g.grip) {
    case 0:
        set_xy(e.p13, g.to);
        break;
    case 1:
        set_xy(e.p14, g.to);
        break;
    case 2: {
        set_xy(e.defpt, g.to);
        const auto& k = e.kind.v;
        if (std::holds_alternative<zendral_model::DimKind::Diameter>(k) ||
            std::holds_alternative<zendral_model::DimKind::Radius>(k))
            e.userTextPos = false;
        break;
    }
    default:
        set_xy(e.textMid, g.to);
        e.userTextPos = true;
        break;
    }
    e.block.reset();
    return Outcome::Changed;
}

Outcome stretch(zendral_model::MLine& e, const Drag& g) {
    set_xy(e.vertices[g.grip].p, g.to);
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Leader& e, const Drag& g) {
    set_xy(e.vertices[g.grip], g.to);
    return Outcome::Changed;
}

// The grips are the leader vertices, leader by leader, then the landing,
// which carries the content with it.
Outcome stretch(zendral_model::MLeader& e, const Drag& g) {
    std::size_t k = g.grip;
    for (auto& path : e.leaders) {
        if (k < path.size()) {
            set_xy(path[k], g.to);
            return Outcome::Changed;
        }
        k -= path.size();
    }
    e.landing = plus(e.landing, g.d());
    if (e.text) e.text->insert = plus(e.text->insert, g.d());
    if (e.block) e.block->insert = plus(e.block->insert, g.d());
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Hatch&, const Drag&) {
    return Outcome::Moved;
}

Outcome stretch(zendral_model::Solid& e, const Drag& g) {
    if (g.grip >= 4) return Outcome::None;
    set_xy(e.corners[g.grip], g.to);
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Face3d& e, const Drag& g) {
    if (g.grip >= 4) return Outcome::None;
    set_xy(e.corners[g.grip], g.to);
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Region&, const Drag&) {
    return Outcome::Moved;
}

// A corner is dragged with the opposite corner held: grips 0 and 2, and 1
// and 3, are opposite.
Outcome stretch(zendral_model::Viewport& e, const Drag& g) {
    const std::size_t opposite = (g.grip % 4) ^ 2u;
    if (opposite >= g.grips.size()) return Outcome::None;
    const Vec2 o = g.grips[opposite];
    if (std::fabs(g.to.x - o.x) <= kTiny || std::fabs(g.to.y - o.y) <= kTiny) return Outcome::None;
    set_xy(e.center, g.to.mid(o));
    e.width = std::fabs(g.to.x - o.x);
    e.height = std::fabs(g.to.y - o.y);
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Image&, const Drag&) {
    return Outcome::Moved;
}

Outcome stretch(zendral_model::Wipeout& e, const Drag& g) {
    e.boundary[g.grip] = g.to;
    return Outcome::Changed;
}

// The grip of each further part of a broken table shifts that part alone.
Outcome stretch(zendral_model::Table& e, const Drag& g) {
    if (g.grip == 0 || !e.breaks) return Outcome::Moved;
    std::vector<Vec2>& offsets = e.breaks->offsets;
    if (offsets.size() < g.grip) offsets.resize(g.grip, Vec2{});
    offsets[g.grip - 1] += g.d();
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Tolerance&, const Drag&) {
    return Outcome::Moved;
}

// A vertex grip moves that vertex in x and y, and every face or grid cell
// that uses it follows.
Outcome stretch(zendral_model::PolyMesh& e, const Drag& g) {
    if (g.grip >= e.vertices.size()) return Outcome::None;
    set_xy(e.vertices[g.grip], g.to);
    return Outcome::Changed;
}

Outcome stretch(zendral_model::Unknown&, const Drag&) {
    return Outcome::None;
}

bool all_finite(const std::vector<Vec2>& points) {
    return std::all_of(points.begin(), points.end(), [](Vec2 p) { return p.is_finite(); });
}

// --- grip actions ---------------------------------------------------------------

std::optional<EntityKind> polyline_action(LwPolyline pl, std::size_t grip, GripAction action,
                                          std::optional<Vec2> point) {
    const PolyGrip pg = poly_grip(pl, grip);
    const std::size_t n = pl.vertices.size();
    auto& vs = pl.vertices;
    switch (action) {
    case GripAction::AddVertex: {
        if (!point || pg.index >= n) return std::nullopt;
        vs[pg.index].bulge = 0.0;
        zendral_geom::PolyVertex added = vs[pg.index];
        added.p = *point;
        vs.insert(vs.begin() + static_cast<std::ptrdiff_t>(pg.index) + 1, added);
        break;
    }
    case GripAction::RemoveVertex: {
        vs.erase(vs.begin() + static_cast<std::ptrdiff_t>(pg.index));
        // The segments on either side of the vertex become one straight one.
        if (pg.index > 0) {
            vs[pg.index - 1].bulge = 0.0;
        } else if (pl.closed) {
            vs.back().bulge = 0.0;
        }
        break;
    }
    case GripAction::ToArc: {
        if (!point) return std::nullopt;
        const double b =
            cmd::curves::bulge_through(vs[pg.index].p, *point, vs[(pg.index + 1) % n].p);
        if (!std::isfinite(b) || std::fabs(b) < kFlat) return std::nullopt;
        vs[pg.index].bulge = b;
        break;
    }
    case GripAction::ToLine:
        vs[pg.index].bulge = 0.0;
        break;
    default:
        return std::nullopt;
    }
    return EntityKind{std::move(pl)};
}

std::optional<EntityKind> arc_action(zendral_model::Arc arc, std::size_t grip, GripAction action,
                                     std::optional<Vec2> point, std::optional<double> value) {
    const Vec2 c = arc.center.xy();
    if (action == GripAction::Radius) {
        const double r = value ? *value : (point ? c.dist(*point) : 0.0);
        if (!std::isfinite(r) || !(r > kTiny)) return std::nullopt;
        arc.radius = r;
        return EntityKind{arc};
    }
    if (value) {
        if (!(arc.radius > kTiny)) return std::nullopt;
        const double turn = *value / arc.radius;
        if (grip == 0) {
            arc.start = norm_angle(arc.start - turn);
        } else {
            arc.end = norm_angle(arc.end + turn);
        }
    } else {
        if (!point || !(c.dist(*point) > kTiny)) return std::nullopt;
        const double a = (*point - c).angle();
        (grip == 0 ? arc.start : arc.end) = a;
    }
    // Neither a sliver nor a full turn is an arc.
    double w = norm_angle(arc.end - arc.start);
    if (w <= kTiny) w = kTau;
    if (!(w > kTiny && w < kTau - kTiny)) return std::nullopt;
    return EntityKind{arc};
}

std::optional<EntityKind> line_lengthen(zendral_model::Line line, std::size_t grip,
                                        std::optional<Vec2> point, std::optional<double> value) {
    Vec3& q = grip == 0 ? line.a : line.b;
    const Vec2 e = (grip == 0 ? line.b : line.a).xy();
    const Vec2 u = (q.xy() - e).unit();
    if (u == Vec2{}) return std::nullopt;
    double length = 0.0;
    if (value) {
        length = *value + q.xy().dist(e);
    } else if (point) {
        length = (*point - e).dot(u);
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(length) || !(length > kTiny)) return std::nullopt;
    set_xy(q, e + u * length);
    return EntityKind{line};
}

} // namespace

std::string_view action_name(GripAction action) {
    const auto i = static_cast<std::size_t>(action);
    return i < kActionNames.size() ? kActionNames[i] : std::string_view{};
}

std::optional<GripAction> action_from_json(const nlohmann::json& value) {
    std::string_view name;
    if (value.is_string()) {
        name = value.get_ref<const std::string&>();
    } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
        name = value.begin().key();
    } else {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kActionNames.size(); ++i) {
        if (kActionNames[i] == name) return static_cast<GripAction>(i);
    }
    return std::nullopt;
}

// Vertices and segment midpoints interleave: vertex k, then the midpoint of
// the k-th segment that has a length or a bend, when there is one. With m such
// segments, grips 0 … 2m − 1 alternate vertex and midpoint and the vertices
// after the m-th follow one grip each.
PolyGrip poly_grip(const LwPolyline& polyline, std::size_t grip) {
    const auto& vs = polyline.vertices;
    const std::size_t n = vs.size();
    const std::size_t segments = n == 0 ? 0 : (polyline.closed ? n : n - 1);
    std::vector<std::size_t> mids;
    for (std::size_t s = 0; s < segments; ++s) {
        const auto& v = vs[s];
        if (v.p.dist(vs[(s + 1) % n].p) > kTiny || std::fabs(v.bulge) >= kFlat) mids.push_back(s);
    }
    const std::size_t m = mids.size();
    if (grip < 2 * m) {
        if (grip % 2 == 0) return {PolyGrip::Kind::Vertex, grip / 2};
        return {PolyGrip::Kind::Mid, mids[grip / 2]};
    }
    if (grip - m < n) return {PolyGrip::Kind::Vertex, grip - m};
    return {};
}

std::optional<EntityKind> stretch_grip(const EntityKind& kind, std::size_t grip, Vec2 to) {
    if (!to.is_finite()) return std::nullopt;
    const std::vector<Vec2> points = kind.grips();
    if (grip >= points.size()) return std::nullopt;
    const Drag drag{grip, to, points, points[grip]};
    EntityKind out = kind;
    const Outcome outcome = out.visit([&](auto& payload) { return stretch(payload, drag); });
    switch (outcome) {
    case Outcome::None:
        return std::nullopt;
    case Outcome::Moved:
        out = translated(kind, drag.d());
        break;
    case Outcome::Changed:
        break;
    }
    // A drag between far-apart numbers can overflow; such a shape is no shape.
    if (!all_finite(out.grips())) return std::nullopt;
    return out;
}

namespace {

// The map from where a tilted plane is drawn back to its object coordinates;
// none for a plane seen edge on.
std::optional<Mat3> from_drawn(const Mat3& plane) {
    if (!(std::fabs(plane.det()) > 1e-12)) return std::nullopt;
    return plane.inverse();
}

} // namespace

std::optional<EntityKind> stretch_drawn_grip(const zendral_model::Entity& e, std::size_t grip,
                                             Vec2 to) {
    const std::optional<Mat3> plane = zendral_model::entity_plane_map(e);
    if (!plane) return stretch_grip(e.kind, grip, to);
    if (!to.is_finite()) return std::nullopt;
    if (e.kind.get<zendral_model::Ellipse>()) {
        // Its grips other than the centre would change its shape out of the
        // plane's view; the centre moves it whole, plane and all.
        const std::vector<Vec2> drawn = zendral_model::drawn_grips(e);
        if (grip != 0 || drawn.empty()) return std::nullopt;
        zendral_model::Entity moved = e;
        zendral_model::transform_entity(moved, Mat3::translate(to - drawn[0]));
        return std::move(moved.kind);
    }
    const std::optional<Mat3> back = from_drawn(*plane);
    if (!back) return std::nullopt;
    return stretch_grip(e.kind, grip, back->apply(to));
}

std::optional<Mat3> mode_matrix(GripMode mode, Vec2 base, Vec2 point) {
    const Vec2 v = point - base;
    switch (mode) {
    case GripMode::Stretch:
        return std::nullopt;
    case GripMode::Rotate:
        return Mat3::rotate_about(base, v.angle());
    case GripMode::Scale: {
        const double g = v.len();
        if (!std::isfinite(g) || !(g > kTiny)) return std::nullopt;
        return cmd::modify::scale_about(base, g);
    }
    case GripMode::Mirror:
        if (!(v.len() > kTiny)) return std::nullopt;
        return Mat3::mirror(base, point);
    case GripMode::Move:
        break;
    }
    return Mat3::translate(v);
}

std::vector<GripAction> grip_actions(const EntityKind& kind, std::size_t grip) {
    if (const auto* pl = kind.get<LwPolyline>()) {
        const PolyGrip pg = poly_grip(*pl, grip);
        switch (pg.kind) {
        case PolyGrip::Kind::Vertex:
            if (pl->vertices.size() < 3) return {GripAction::AddVertex};
            return {GripAction::AddVertex, GripAction::RemoveVertex};
        case PolyGrip::Kind::Mid:
            if (is_arc_segment(pl->vertices[pg.index]))
                return {GripAction::AddVertex, GripAction::ToLine};
            return {GripAction::AddVertex, GripAction::ToArc};
        case PolyGrip::Kind::None:
            break;
        }
        return {};
    }
    if (kind.get<zendral_model::Arc>()) {
        if (grip == 0 || grip == 2) return {GripAction::Lengthen};
        if (grip == 1) return {GripAction::Radius};
        return {};
    }
    if (kind.get<zendral_model::Line>()) {
        if (grip == 0 || grip == 2) return {GripAction::Lengthen};
    }
    return {};
}

std::optional<EntityKind> grip_action(const EntityKind& kind, std::size_t grip, GripAction action,
                                      std::optional<Vec2> point, std::optional<double> value) {
    const std::vector<GripAction> offered = grip_actions(kind, grip);
    if (std::find(offered.begin(), offered.end(), action) == offered.end()) return std::nullopt;
    if (point && !point->is_finite()) return std::nullopt;
    if (value && !std::isfinite(*value)) return std::nullopt;
    if (const auto* pl = kind.get<LwPolyline>()) return polyline_action(*pl, grip, action, point);
    if (const auto* arc = kind.get<zendral_model::Arc>())
        return arc_action(*arc, grip, action, point, value);
    if (const auto* line = kind.get<zendral_model::Line>()) return line_lengthen(*line, grip, point, value);
    return std::nullopt;
}

std::optional<EntityKind> drawn_grip_action(const zendral_model::Entity& e, std::size_t grip,
                                            GripAction action, std::optional<Vec2> point,
                                            std::optional<double> value) {
    const std::optional<Mat3> plane = zendral_model::entity_plane_map(e);
    if (!plane) return grip_action(e.kind, grip, action, point, value);
    if (e.kind.get<zendral_model::Ellipse>()) return std::nullopt;
    const std::optional<Mat3> back = from_drawn(*plane);
    if (!back) return std::nullopt;
    if (point) point = back->apply(*point);
    return grip_action(e.kind, grip, action, point, value);
}

std::optional<std::vector<std::optional<std::size_t>>>
vertex_origins(const EntityKind& kind, std::size_t grip, GripAction action) {
    const auto* pl = kind.get<LwPolyline>();
    if (pl == nullptr) return std::nullopt;
    if (action != GripAction::AddVertex && action != GripAction::RemoveVertex) return std::nullopt;
    const std::size_t n = pl->vertices.size();
    const std::size_t at = poly_grip(*pl, grip).index;
    if (at >= n) return std::nullopt;
    std::vector<std::optional<std::size_t>> out;
    for (std::size_t i = 0; i < n; ++i) {
        // The new vertex follows the one whose grip or segment was used.
        if (action == GripAction::RemoveVertex && i == at) continue;
        out.push_back(i);
        if (action == GripAction::AddVertex && i == at) out.push_back(std::nullopt);
    }
    return out;
}

void shift_params(zendral_model::Ellipse& ellipse) {
    const double sweep = norm_angle(ellipse.end - ellipse.start);
    if (!std::isfinite(ellipse.start) || !std::isfinite(ellipse.end)) return;
    if (!(sweep > kTiny) || sweep >= kTau - kTiny) return;
    ellipse.start = norm_angle(ellipse.start - kPi / 2.0);
    ellipse.end = norm_angle(ellipse.end - kPi / 2.0);
}

EntityKind translated(const EntityKind& kind, Vec2 d) {
    EntityKind out = kind;
    out.transform(Mat3::translate(d));
    return out;
}

} // namespace zendral_engine::grips

namespace zendral_engine {

EngineResult<std::vector<zendral_geom::Vec2>> Session::grips_of(zendral_model::Handle handle) const {
    auto s = state();
    if (!s) return zendral_base::fail(s.error());
    const zendral_model::EntityPtr* found = (*s)->drawing->entity(handle);
    if (!found) return zendral_base::fail(EngineError::message(UserText("no such object")));
    return zendral_model::drawn_grips(**found);
}

} // namespace zendral_engine
