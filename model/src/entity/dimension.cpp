// Dimension records: their definition points by name, the points that new
// dimensions tie to geometry, and the points that association snaps denote.

#include <cmath>
#include <utility>

#include "zendral_base/overloaded.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_model {

using zendral_base::Overloaded;

using zendral_geom::norm_angle;

namespace {

// An arc as the snaps read it: |radius| and angles brought into [0, 2π).
zendral_geom::Arc snap_arc(const Arc& a) {
    return {a.center.xy(), std::fabs(a.radius), norm_angle(a.start), norm_angle(a.end)};
}

std::optional<Vec2> line_point(const Line& l, const AssocSnap& snap, const EntityKind* other) {
    const Vec2 a = l.a.xy(), b = l.b.xy();
    return std::visit(Overloaded{
                          [&](AssocSnap::Start) -> std::optional<Vec2> { return a; },
                          [&](AssocSnap::End) -> std::optional<Vec2> { return b; },
                          [&](AssocSnap::Mid) -> std::optional<Vec2> { return a.mid(b); },
                          [&](const AssocSnap::Intersection&) -> std::optional<Vec2> {
                              const Line* o = other ? other->get<Line>() : nullptr;
                              if (!o) return std::nullopt;
                              const auto x = zendral_geom::intersect::line_line_infinite(
                                  a, b, o->a.xy(), o->b.xy());
                              if (!x) return std::nullopt;
                              return x->point;
                          },
                          [](const auto&) -> std::optional<Vec2> { return std::nullopt; },
                      },
                      snap.v);
}

std::optional<Vec2> arc_point(const Arc& arc, const AssocSnap& snap) {
    const zendral_geom::Arc g = snap_arc(arc);
    return std::visit(Overloaded{
                          [&](AssocSnap::Start) -> std::optional<Vec2> { return g.start_point(); },
                          [&](AssocSnap::End) -> std::optional<Vec2> { return g.end_point(); },
                          [&](AssocSnap::Mid) -> std::optional<Vec2> { return g.mid_point(); },
                          [&](AssocSnap::Center) -> std::optional<Vec2> { return g.center; },
                          [&](const AssocSnap::OnCircle& s) -> std::optional<Vec2> {
                              // The radius as stored, like a circle's.
                              return Vec2::polar(g.center, arc.radius, s.angle);
                          },
                          [](const auto&) -> std::optional<Vec2> { return std::nullopt; },
                      },
                      snap.v);
}

std::optional<Vec2> polyline_point(const LwPolyline& pl, const AssocSnap& snap) {
    const auto& vs = pl.vertices;
    return std::visit(Overloaded{
                          [&](AssocSnap::Start) -> std::optional<Vec2> {
                              if (vs.empty()) return std::nullopt;
                              return vs.front().p;
                          },
                          [&](AssocSnap::End) -> std::optional<Vec2> {
                              if (vs.empty()) return std::nullopt;
                              return vs.back().p;
                          },
                          [&](const AssocSnap::Vertex& s) -> std::optional<Vec2> {
                              if (s.index >= vs.size()) return std::nullopt;
                              return vs[s.index].p;
                          },
                          [](const auto&) -> std::optional<Vec2> { return std::nullopt; },
                      },
                      snap.v);
}

} // namespace

std::optional<Vec2> AssocSnap::point_on(const EntityKind& target, const EntityKind* other) const {
    if (const Line* l = target.get<Line>()) return line_point(*l, *this, other);
    if (const Point* p = target.get<Point>()) {
        if (std::holds_alternative<Start>(v) || std::holds_alternative<Center>(v)) return p->p.xy();
        return std::nullopt;
    }
    if (const Circle* c = target.get<Circle>()) {
        if (std::holds_alternative<Center>(v)) return c->center.xy();
        if (const OnCircle* s = std::get_if<OnCircle>(&v))
            return Vec2::polar(c->center.xy(), c->radius, s->angle);
        return std::nullopt;
    }
    if (const Arc* a = target.get<Arc>()) return arc_point(*a, *this);
    if (const LwPolyline* pl = target.get<LwPolyline>()) return polyline_point(*pl, *this);
    return std::nullopt;
}

AssocSnap AssocSnap::on_circle(Vec2 center, Vec2 point) {
    return {OnCircle{norm_angle(std::atan2(point.y - center.y, point.x - center.x))}};
}

const Vec3* Dimension::point(std::string_view name) const {
    if (name == "defpt") return &defpt;
    if (name == "text") return &textMid;
    if (name == "p13") return &p13;
    if (name == "p14") return &p14;
    if (name == "p15") return &p15;
    if (name == "p16") return &p16;
    return nullptr;
}

Vec3* Dimension::point(std::string_view name) {
    return const_cast<Vec3*>(std::as_const(*this).point(name));
}

std::vector<std::string_view> Dimension::tied_points() const {
    return std::visit(
        Overloaded{
            [](DimKind::Linear) -> std::vector<std::string_view> {
                return {"p13", "p14"};
            },
            [](DimKind::Aligned) -> std::vector<std::string_view> {
                return {"p13", "p14"};
            },
            [](DimKind::Angular) -> std::vector<std::string_view> {
                return {"p13", "p14", "defpt", "p15"};
            },
            [](DimKind::Angular3P) -> std::vector<std::string_view> {
                return {"p13", "p14", "p15"};
            },
            [](DimKind::ArcLength) -> std::vector<std::string_view> {
                return {"p13", "p14", "p15"};
            },
            [](DimKind::Ordinate) -> std::vector<std::string_view> { return {"p13"}; },
            [](DimKind::Diameter) -> std::vector<std::string_view> {
                return {"defpt", "p15"};
            },
            [](DimKind::Radius) -> std::vector<std::string_view> {
                return {"defpt", "p15"};
            },
        },
        kind.v);
}

} // namespace zendral_model
