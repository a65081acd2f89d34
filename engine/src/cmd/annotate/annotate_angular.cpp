// Angular dimensions: the crossing of two lines and the ends that bound the
// chosen angle, the JSON runner's three forms and the typed machine.
#include "cmd/annotate/annotate_angular.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

constexpr std::string_view kAngularCmd = "dimangular";
EngineError angle_end_on_vertex() {
    return EngineError::message(UserText("The angle endpoints must differ from the vertex."));
}

// The entity kind of a handle in model space or any layout.
const EntityKind* angular_entity(const Session& s, Handle h) {
    const auto* d = drawing_of(s);
    if (!d) return nullptr;
    const auto* e = d->entity(h);
    return e ? &(*e)->kind : nullptr;
}

std::optional<AngularM::Line> angular_line_of(const Session& s, Handle h) {
    const auto* kind = angular_entity(s, h);
    const auto* line = kind ? kind->get<zendral_model::Line>() : nullptr;
    if (!line) return std::nullopt;
    return AngularM::Line{line->a.xy(), line->b.xy()};
}

// The end of a line farther from the vertex (its end when both are as far).
Vec2 angular_far_end(const AngularM::Line& line, Vec2 vertex) {
    return line.first.dist(vertex) <= line.second.dist(vertex) ? line.second : line.first;
}

// The vertex and arc endpoints of an arc: centre, start and end points on
// the absolute radius with the angles brought into [0, 2π).
AngleGeometry arc_angle(Vec2 center, double radius, double start, double end) {
    const double r = std::abs(radius);
    return {center, Vec2::polar(center, r, normalize_angle(start)),
            Vec2::polar(center, r, normalize_angle(end))};
}

// An angle with an endpoint on its vertex has no direction to measure from.
bool angle_degenerate(const AngleGeometry& g) {
    return g.p1.dist(g.vertex) <= 1e-12 || g.p2.dist(g.vertex) <= 1e-12;
}

JsonValue angular_handle_json(Handle h) {
    return JsonValue(json{{"handle", h.hex()}});
}

} // namespace

std::optional<Vec2> line_crossing(Vec2 s1, Vec2 e1, Vec2 s2, Vec2 e2) {
    const Vec2 d1 = e1 - s1;
    const Vec2 d2 = e2 - s2;
    const double cross = d1.cross(d2);
    if (!(std::abs(cross) >= std::max(d1.len() * d2.len(), 1e-300) * 1e-14)) return std::nullopt;
    const double t = (s2 - s1).cross(d2) / cross;
    return s1 + d1 * t;
}

AngleEnd angle_end(Vec2 start, Vec2 end, Vec2 vertex, int side) {
    const Vec2 along = (end - start).unit();
    // Where each end lies along the line, measured from the vertex.
    const double at_start = (start - vertex).dot(along);
    const double at_end = (end - vertex).dot(along);
    const bool start_far = start.dist(vertex) > end.dist(vertex);
    const double far = start_far ? at_start : at_end;
    const double half = side > 0 ? 1.0 : side < 0 ? -1.0 : (far < 0.0 ? -1.0 : 1.0);
    // An end on the vertex points nowhere; it lies in neither half.
    const double reach = 1e-9 * std::max(1.0, start.dist(end));
    const bool start_in = at_start * half > reach;
    const bool end_in = at_end * half > reach;
    if (start_in && (!end_in || at_start * half > at_end * half)) return AngleEnd{start, true};
    if (end_in) return AngleEnd{end, false};
    const double length = (start_far ? start : end).dist(vertex);
    return AngleEnd{vertex + along * (half * length), start_far, true};
}

std::optional<LinesAngle> lines_angle(AngularM::Line first, AngularM::Line second, Vec2 arc_point) {
    const auto vertex = line_crossing(first.first, first.second, second.first, second.second);
    if (!vertex) return std::nullopt;
    // The arc point, from the vertex, written as a·d1 + b·d2 along the two
    // lines' directions: it lies in the angle between the half of the first
    // line that a's sign gives and the half of the second that b's sign
    // gives. A point on one of the lines (a or b is 0) lies on the edge of
    // two angles; that line bounds it with the half of its far end.
    const Vec2 d1 = first.second - first.first;
    const Vec2 d2 = second.second - second.first;
    const Vec2 w = arc_point - *vertex;
    const double det = d1.cross(d2);
    const auto sign = [](double v) { return v > 0.0 ? 1 : v < 0.0 ? -1 : 0; };
    const AngleEnd e1 = angle_end(first.first, first.second, *vertex, sign(w.cross(d2) / det));
    const AngleEnd e2 = angle_end(second.first, second.second, *vertex, sign(d1.cross(w) / det));
    // Each of the four angles is less than a half turn: it runs
    // counter-clockwise from the end on its clockwise side to the other.
    if ((e1.point - *vertex).cross(e2.point - *vertex) >= 0.0)
        return LinesAngle{*vertex, e1, e2, false};
    return LinesAngle{*vertex, e2, e1, true};
}

AngleGeometry counter_clockwise(AngleGeometry g, Vec2 arc_point) {
    const Vec2 r1 = g.p1 - g.vertex;
    const Vec2 r2 = g.p2 - g.vertex;
    const Vec2 u = arc_point - g.vertex;
    if (u.len() <= 1e-12) return g;
    // Whether the turn counter-clockwise from p1 to p2 passes the arc point:
    // within a half turn it must lie left of p1's ray and right of p2's;
    // beyond one, anywhere but right of p1's and left of p2's.
    const bool left_of_first = r1.cross(u) >= 0.0;
    const bool right_of_second = u.cross(r2) >= 0.0;
    const bool passes =
        r1.cross(r2) >= 0.0 ? left_of_first && right_of_second : left_of_first || right_of_second;
    if (!passes) std::swap(g.p1, g.p2);
    return g;
}

Vec2 toward_quadrant(Vec2 vertex, Vec2 arc_point, Vec2 quadrant) {
    const double to_quadrant = quadrant.dist(vertex);
    const double to_arc = arc_point.dist(vertex);
    if (!(to_quadrant > 1e-12 && to_arc > 1e-12)) return arc_point;
    return vertex + (quadrant - vertex) * (to_arc / to_quadrant);
}

std::optional<EntityKind> angular_from_lines(const Session& session, Handle first, Handle second,
                                             Vec2 arc_point) {
    const auto l1 = angular_line_of(session, first);
    const auto l2 = angular_line_of(session, second);
    if (!l1 || !l2) return std::nullopt;
    const auto angle = lines_angle(*l1, *l2, arc_point);
    if (!angle) return std::nullopt;
    const AngleEnd& from = angle->from;
    const AngleEnd& to = angle->to;
    EntityKind made = dim(session, DimKind{DimKind::Angular3P{}}, "", arc_point, from.point,
                          to.point, angle->vertex, {});
    if (assoc_enabled(session)) {
        const auto end_snap = [](const AngleEnd& e) {
            return e.start ? AssocSnap{AssocSnap::Start{}} : AssocSnap{AssocSnap::End{}};
        };
        // An end on a line's extension is no point of the line: it has nothing
        // to follow, and tied to an end of the line it would turn the
        // dimension into another angle at the first change of the lines.
        auto& assoc = made.get<Dimension>()->assoc;
        const Handle from_line = angle->from_second ? second : first;
        const Handle to_line = angle->from_second ? first : second;
        if (!from.extended) assoc.push_back(DimAssoc{"p13", from_line, end_snap(from)});
        if (!to.extended) assoc.push_back(DimAssoc{"p14", to_line, end_snap(to)});
        assoc.push_back(DimAssoc{"p15", first, AssocSnap{AssocSnap::Intersection{second}}});
    }
    return made;
}

EngineResult<JsonValue> run_angular(Session& session, const json& args) {
    // Two lines.
    if (const json* lines = member(args, "lines"); lines && lines->is_array()) {
        std::vector<Handle> handles;
        for (const json& element : *lines)
            if (auto h = handle_value(element)) handles.push_back(*h);
        if (handles.size() < 2) return fail(bad(kAngularCmd, "`lines` needs two line handles"));
        auto at = point_req(kAngularCmd, args, "at");
        if (!at) return fail(at.error());
        auto made = angular_from_lines(session, handles[0], handles[1], *at);
        if (!made) return fail(bad(kAngularCmd, "objects must be two non-parallel lines"));
        auto added = add_dim(session, std::move(*made));
        if (!added) return fail(added.error());
        return angular_handle_json(*added);
    }
    // An arc: the angle it subtends at its centre.
    if (const json* arc = member(args, "arc")) {
        if (const auto h = handle_value(*arc)) {
            auto at = point_req(kAngularCmd, args, "at");
            if (!at) return fail(at.error());
            if (!session.has_document()) return fail(EngineError::no_document());
            const auto* kind = angular_entity(session, *h);
            const auto* a = kind ? kind->get<zendral_model::Arc>() : nullptr;
            if (!a) return fail(bad(kAngularCmd, "object is not an arc"));
            const AngleGeometry g = arc_angle(a->center.xy(), a->radius, a->start, a->end);
            if (angle_degenerate(g)) return fail(bad(kAngularCmd, "the arc has no radius"));
            const AngleGeometry o = counter_clockwise(g, *at);
            auto added = add_dim(session, dim(session, DimKind{DimKind::Angular3P{}}, "", *at, o.p1,
                                              o.p2, o.vertex, {}));
            if (!added) return fail(added.error());
            return angular_handle_json(*added);
        }
    }
    // A vertex and two endpoints.
    auto vertex = point_req(kAngularCmd, args, "vertex");
    if (!vertex) return fail(vertex.error());
    auto p1 = point_req(kAngularCmd, args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req(kAngularCmd, args, "p2");
    if (!p2) return fail(p2.error());
    auto at = point_req(kAngularCmd, args, "at");
    if (!at) return fail(at.error());
    if (angle_degenerate({*vertex, *p1, *p2}))
        return fail(bad(kAngularCmd, "`p1` and `p2` must differ from `vertex`"));
    const AngleGeometry o = counter_clockwise({*vertex, *p1, *p2}, *at);
    auto added = add_dim(
        session, dim(session, DimKind{DimKind::Angular3P{}}, "", *at, o.p1, o.p2, o.vertex, {}));
    if (!added) return fail(added.error());
    return angular_handle_json(*added);
}

// --- The typed DIMANGULAR ---

std::optional<AngleGeometry> AngularM::geometry() const {
    if (arc) return arc;
    if (vertex_mode && points.size() >= 3) return AngleGeometry{points[0], points[1], points[2]};
    if (first && second) {
        const auto vertex =
            line_crossing(first->first, first->second, second->first, second->second);
        if (!vertex) return std::nullopt;
        return AngleGeometry{*vertex, angular_far_end(*first, *vertex),
                             angular_far_end(*second, *vertex)};
    }
    return std::nullopt;
}

std::optional<AngleGeometry> AngularM::geometry_at(Vec2 arc_point) const {
    if (arc || !first || !second) {
        const auto g = geometry();
        if (!g) return std::nullopt;
        return counter_clockwise(*g, arc_point);
    }
    const auto angle = lines_angle(*first, *second, arc_point);
    if (!angle) return std::nullopt;
    return AngleGeometry{angle->vertex, angle->from.point, angle->to.point};
}

Prompt AngularM::prompt(const Session&) {
    if (auto pending = text.prompt()) return *pending;
    constexpr Accept kPointOrEnter{.point = true, .enter = true};
    if (asking_quadrant) return Prompt::make("Specify quadrant", kPointOrEnter);
    if (geometry())
        return Prompt::make("Specify dimension arc line location", kPointOrEnter)
            .kw({"Mtext", "Text", "Angle", "Quadrant"});
    if (vertex_mode) {
        static constexpr const char* kVertexPrompts[] = {"Specify angle vertex",
                                                         "Specify first angle endpoint",
                                                         "Specify second angle endpoint"};
        return Prompt::make(kVertexPrompts[std::min<std::size_t>(points.size(), 2)], kPointOrEnter);
    }
    if (!first)
        return Prompt::make("Select arc, circle, line", kPointOrEnter)
            .with_default("specify vertex");
    return Prompt::make("Select second line", kPointOrEnter);
}

EngineResult<Step> AngularM::input(Session& session, Input in) {
    if (text.answer(session, in)) return Step::Continue;
    const auto* point = std::get_if<Input::Point>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    if (asking_quadrant) {
        if (point) quadrant = point->p;
        asking_quadrant = false;
        return Step::Continue;
    }
    if (geometry()) {
        if (point) return place(session, point->p);
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            if (k->text == "Quadrant")
                asking_quadrant = true;
            else
                text.keyword(k->text);
            return Step::Continue;
        }
        return enter ? Step::Cancelled : Step::Continue;
    }
    if (vertex_mode) {
        if (point) {
            // An endpoint on the vertex gives no direction; ask again at once
            // rather than after the arc location.
            if (!points.empty() && point->p.dist(points.front()) <= 1e-12)
                return fail(angle_end_on_vertex());
            points.push_back(point->p);
        }
        return enter ? Step::Cancelled : Step::Continue;
    }
    if (point) return pick(session, point->p);
    if (enter) {
        if (first) return Step::Cancelled;
        vertex_mode = true;
    }
    return Step::Continue;
}

EngineResult<Step> AngularM::pick(Session& session, Vec2 at) {
    const std::optional<Handle> hit = pick_at(session, at);
    if (!hit) {
        session.echo(UserText("*Invalid selection*"));
        return Step::Continue;
    }
    if (!first) {
        const auto* kind = angular_entity(session, *hit);
        if (const auto* c = kind ? kind->get<zendral_model::Circle>() : nullptr) {
            const zendral_geom::Circle circle{c->center.xy(), std::abs(c->radius)};
            vertex_mode = true;
            points = {circle.center, circle.closest(at)};
            return Step::Continue;
        }
    }
    const auto segment = segment_at(session, *hit, at);
    if (const auto* line = segment ? segment->as_line() : nullptr) {
        if (!first) {
            first = Line{line->start, line->end};
            handles = {*hit};
        } else {
            // A later line replaces the second one, and its handle the second
            // handle, so that the lines and the handles always name the same
            // entities.
            second = Line{line->start, line->end};
            handles.resize(1);
            handles.push_back(*hit);
        }
        return Step::Continue;
    }
    if (const auto* piece = segment ? segment->as_arc() : nullptr; piece && !first) {
        arc = AngleGeometry{piece->arc.center, piece->arc.start_point(), piece->arc.end_point()};
        return Step::Continue;
    }
    session.echo(UserText("Select an arc, circle or line."));
    return Step::Continue;
}

EngineResult<Step> AngularM::place(Session& session, Vec2 at) {
    const AngleGeometry g = *geometry();
    if (angle_degenerate(g)) return fail(angle_end_on_vertex());
    const Vec2 arc_point = quadrant ? toward_quadrant(g.vertex, at, *quadrant) : at;
    std::optional<EntityKind> made;
    if (handles.size() == 2 && !arc)
        made = angular_from_lines(session, handles[0], handles[1], arc_point);
    if (!made) {
        const AngleGeometry at_arc = geometry_at(arc_point).value_or(g);
        made = dim(session, DimKind{DimKind::Angular3P{}}, "", arc_point, at_arc.p1, at_arc.p2,
                   at_arc.vertex, {});
    }
    auto added = add_dim(session, text.apply(std::move(*made)));
    if (!added) return fail(added.error());
    return Step::Done;
}

std::vector<zendral_model::Entity> AngularM::preview(const Session& session, Vec2 cursor) {
    const auto g = geometry();
    if (!g) return {};
    const Vec2 arc_point = quadrant ? toward_quadrant(g->vertex, cursor, *quadrant) : cursor;
    // The angle a click here would add.
    const AngleGeometry shown = geometry_at(arc_point).value_or(*g);
    std::vector<zendral_model::Entity> out;
    out.push_back(zendral_model::Entity{{},
                                        session.current_common(),
                                        text.apply(dim(session, DimKind{DimKind::Angular3P{}}, "",
                                                       arc_point, shown.p1, shown.p2,
                                                       shown.vertex, {}))});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_angular(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AngularM>());
}

} // namespace zendral_engine::cmd::annotate
