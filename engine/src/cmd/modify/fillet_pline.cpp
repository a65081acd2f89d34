// Fillet and chamfer of polyline corners: two segments of one polyline, an end
// segment with a line, and every corner of a polyline at once.
#include "cmd/modify/fillet_pline.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "../all_or_nothing.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "tilted_plane.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::cmd::objectedit::fillet_pline {

using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using zendral_model::AssocSnap;
using zendral_model::Handle;
using zendral_model::LwPolyline;
using modify::ChamferCut;

namespace {

constexpr double kPi = zendral_geom::kPi;

constexpr const char* kRadiusTooLarge = "Radius is too large.";
constexpr const char* kDistancesTooLarge = "The chamfer distances are too large.";

bool is_zero(Vec2 v) {
    return v.x == 0.0 && v.y == 0.0;
}

Piece piece_to(Vec2 from, Vec2 to) {
    return {(to - from).unit(), from.dist(to)};
}

// The signed angle by which a path turns when it comes in along −u1 and
// leaves along u2; positive for a left turn.
double turning(Vec2 u1, Vec2 u2) {
    return std::atan2(u1.y * u2.x - u1.x * u2.y, -u1.dot(u2));
}

bool is_arc(const PolyVertex& v) {
    return std::abs(v.bulge) > 1e-12;
}

// The segments of a polyline, each with the index of the vertex it starts
// at: a pair of coinciding vertices gives no segment, so the two numberings
// part from the first such pair on.
struct Segments {
    std::vector<Segment> list;
    std::vector<std::size_t> vertex;
};

Segments segments_of(const LwPolyline& pl) {
    Segments out;
    const std::size_t n = pl.vertices.size();
    const std::size_t count = n == 0 ? 0 : (pl.closed ? n : n - 1);
    for (std::size_t i = 0; i < count; ++i) {
        const zendral_geom::Polyline pair{{pl.vertices[i], pl.vertices[(i + 1) % n]}, false};
        for (const Segment& s : pair.segments()) {
            out.list.push_back(s);
            out.vertex.push_back(i);
        }
    }
    return out;
}

double distance_to(const Segment& s, Vec2 p) {
    if (const auto* line = s.as_line()) return line->dist(p);
    return s.as_arc()->arc.closest(p).dist(p);
}

Corner swapped(Corner c) {
    return {c.second, c.first, -c.bulge};
}

// The earlier and the later of two picked segments, and whether one segment
// lies between them.
struct Pair {
    std::size_t a = 0, b = 0;
    bool between = false;
};

std::optional<Pair> ordered(std::size_t i1, std::size_t i2, std::size_t n, bool closed) {
    // The segment `step` places after `from`, if there is one.
    auto after = [&](std::size_t from, std::size_t step) -> std::optional<std::size_t> {
        if (closed) return (from + step) % n;
        if (from + step < n) return from + step;
        return std::nullopt;
    };
    if (after(i1, 1) == i2) return Pair{i1, i2, false};
    if (after(i2, 1) == i1) return Pair{i2, i1, false};
    if (after(i1, 2) == i2) return Pair{i1, i2, true};
    if (after(i2, 2) == i1) return Pair{i2, i1, true};
    return std::nullopt;
}

PolyVertex vertex(Vec2 p, double bulge, const PolyVertex& widths) {
    return {p, bulge, widths.start_width, widths.end_width};
}

// A vertex list being built with, for each vertex, the former vertex it is
// (none for a vertex the command made), so that ties to vertices can follow
// their new numbers.
struct Tracked {
    std::vector<PolyVertex> vertices;
    std::vector<std::optional<std::size_t>> origin;

    // `push_point`, keeping the origin: a vertex that falls onto the last one
    // is that vertex.
    void push(const PolyVertex& v, std::optional<std::size_t> from) {
        const std::size_t before = vertices.size();
        push_point(vertices, v);
        if (vertices.size() > before) {
            origin.push_back(from);
        } else if (!origin.back()) {
            origin.back() = from;
        }
    }
};

// The former vertex among `candidates` that lies where a made vertex lies:
// a cut of no length leaves the corner where it was, and a tie to it holds.
std::optional<std::size_t> same_place(Vec2 p, const std::vector<PolyVertex>& former,
                                      std::span<const std::size_t> candidates) {
    for (const std::size_t i : candidates)
        if (former[i].p.dist(p) <= 1e-12) return i;
    return std::nullopt;
}

} // namespace

EngineResult<Corner> corner(Piece first, Piece second, const std::optional<ChamferCut>& cut,
                            Vec2 at, double radius) {
    const Vec2 u1 = first.dir, u2 = second.dir;
    if (is_zero(u1) || is_zero(u2)) return fail(other(UserText("The segments meet at a kept end; nothing to cut.")));
    const double c = std::clamp(u1.dot(u2), -1.0, 1.0);
    double d1 = 0.0, d2 = 0.0, bulge = 0.0;
    if (cut) {
        if (const auto* d = std::get_if<ChamferCut::Distances>(&cut->v)) {
            d1 = d->d1;
            d2 = d->d2;
        } else {
            const auto& la = std::get<ChamferCut::LengthAngle>(cut->v);
            const double theta = std::acos(c);
            const double s = std::sin(theta + la.angle);
            if (theta + la.angle >= kPi - 1e-9 || std::abs(s) < 1e-12)
                return fail(other(UserText("The chamfer angle does not fit this corner.")));
            d2 = std::sin(la.angle) * la.length / s;
            if (!std::isfinite(d2) || d2 < 0.0) return fail(other(UserText("The chamfer angle does not fit this corner.")));
            d1 = la.length;
        }
    } else if (radius > 1e-12) {
        const double half = std::acos(c) / 2.0;
        if (half < 1e-9 || std::abs(kPi / 2.0 - half) < 1e-9) return fail(other(UserText("The segments are parallel or in line.")));
        d1 = d2 = radius / std::tan(half);
        bulge = std::tan(turning(u1, u2) / 4.0);
    }
    if (!std::isfinite(d1) || !std::isfinite(d2) || d2 > second.length + 1e-9 ||
        d1 > first.length + 1e-9)
        return fail(other(cut ? kDistancesTooLarge : kRadiusTooLarge));
    return Corner{at + u1 * d1, at + u2 * d2, bulge};
}

std::optional<std::size_t> picked_segment(std::span<const Segment> segments, Vec2 point) {
    std::optional<std::size_t> best;
    double nearest = 0.0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const double d = distance_to(segments[i], point);
        if (!best || d < nearest) {
            best = i;
            nearest = d;
        }
    }
    return best;
}

void push_point(std::vector<PolyVertex>& vertices, PolyVertex v) {
    if (!vertices.empty() && vertices.back().p.dist(v.p) <= 1e-12) {
        vertices.back().bulge = v.bulge;
        return;
    }
    vertices.push_back(v);
}

EngineResult<std::optional<Handle>> add_loose(Session& session, Handle source,
                                              const Loose& segment) {
    zendral_model::EntityKind kind;
    if (auto arc = zendral_geom::bulge_to_arc(segment.from, segment.to, segment.bulge)) {
        const zendral_geom::Arc& a = arc->arc;
        kind = zendral_model::EntityKind{
            zendral_model::Arc{{a.center.x, a.center.y, 0.0}, a.radius, a.start, a.end}};
    } else {
        if (segment.from.dist(segment.to) <= 1e-12) return std::optional<Handle>{};
        kind = zendral_model::EntityKind{zendral_model::Line{
            {segment.from.x, segment.from.y, 0.0}, {segment.to.x, segment.to.y, 0.0}}};
    }
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& d = *(*state)->drawing;
    const zendral_model::EntityPtr* e = d.entity(source);
    zendral_model::Common common = e ? (*e)->common : zendral_model::Common{};
    const zendral_model::Space space = d.space_of(source).value_or(session.space());
    auto added = push_entity(session, space, std::move(common), std::move(kind));
    if (!added) return fail(added.error());
    return std::optional<Handle>{*added};
}

EngineResult<std::optional<Handle>> same_polyline(Session& session, Handle handle,
                                                  const LwPolyline& polyline,
                                                  const std::optional<ChamferCut>& cut, bool trim,
                                                  Vec2 p1, Vec2 p2, double radius) {
    const Segments segs = segments_of(polyline);
    const auto i1 = picked_segment(segs.list, p1);
    const auto i2 = picked_segment(segs.list, p2);
    if (!i1 || !i2) return fail(other(UserText("Select two segments.")));
    if (*i1 == *i2) return fail(other(UserText("Select two different segments of the polyline.")));
    const auto pair = ordered(*i1, *i2, segs.list.size(), polyline.closed);
    if (!pair) return fail(other(UserText("The segments must be adjacent or separated by one segment.")));
    const Segment& sa = segs.list[pair->a];
    const Segment& sb = segs.list[pair->b];
    if (!sa.as_line() || !sb.as_line()) return fail(other(UserText("Fillet and chamfer work on straight polyline segments.")));

    Vec2 at = sa.end();
    if (pair->between) {
        const auto cross =
            zendral_geom::intersect::line_line_infinite(sa.start(), sa.end(), sb.start(), sb.end());
        if (!cross) return fail(other(UserText("The segments are parallel.")));
        at = cross->point;
    }
    const Piece on_a = piece_to(at, sa.start());
    const Piece on_b = piece_to(at, sb.end());
    const bool a_first = *i1 == pair->a;
    auto made = a_first ? corner(on_a, on_b, cut, at, radius) : corner(on_b, on_a, cut, at, radius);
    if (!made) return fail(made.error());
    const Corner c = a_first ? *made : swapped(*made);

    if (!trim) return add_loose(session, handle, Loose{c.first, c.second, c.bulge});

    // Work on vertex numbers: a closed polyline is turned so that a starts at
    // vertex 0, which keeps every vertex that stays ahead of b's end.
    std::vector<PolyVertex> v = polyline.vertices;
    const std::size_t n = v.size();
    std::size_t va = segs.vertex[pair->a];
    std::size_t vb = segs.vertex[pair->b];
    const std::size_t turn = polyline.closed ? va : 0;
    if (polyline.closed) {
        std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(va), v.end());
        vb = (vb + n - va) % n;
        va = 0;
    }
    // The number vertex j of the turned list had.
    const auto former = [&](std::size_t j) { return (j + turn) % n; };
    const PolyVertex widths = va + 1 < n ? v[va + 1] : PolyVertex{};
    Tracked out;
    for (std::size_t j = 0; j <= va; ++j) out.push(v[j], former(j));
    // The vertices between a's start and b's end give way to the two cut
    // points, unless a cut point is one of them.
    std::vector<std::size_t> cut_off;
    for (std::size_t j = va + 1; j <= vb && j < n; ++j) cut_off.push_back(former(j));
    out.push(vertex(c.first, c.bulge, widths), same_place(c.first, polyline.vertices, cut_off));
    out.push(vertex(c.second, 0.0, widths), same_place(c.second, polyline.vertices, cut_off));
    for (std::size_t j = vb + 1; j < n; ++j) out.push(v[j], former(j));

    LwPolyline changed = polyline;
    changed.vertices = std::move(out.vertices);
    const zendral_model::EntityKind was{polyline};
    return all_or_nothing(session, [&]() -> EngineResult<std::optional<Handle>> {
        if (auto r = set_kind(session, handle, zendral_model::EntityKind{std::move(changed)}); !r)
            return fail(r.error());
        const assoc::Renumbering moved = assoc::renumbering_by_origin(handle, was, out.origin);
        if (auto r = renumber(session, {&moved, 1}); !r) return fail(r.error());
        return std::optional<Handle>{handle};
    });
}

EngineResult<std::optional<Handle>> polyline_and_line(Session& session,
                                                      const PolylinePart& polyline,
                                                      const LinePart& line, bool polyline_first,
                                                      const std::optional<ChamferCut>& cut,
                                                      double radius, bool trim) {
    const LwPolyline& pl = polyline.geometry;
    const Segments segs = segments_of(pl);
    const auto picked = picked_segment(segs.list, polyline.pick);
    if (!picked) return fail(other(UserText("Select a polyline segment.")));
    const std::size_t last = segs.list.size() - 1;
    if (pl.closed || (*picked != 0 && *picked != last)) return fail(other(UserText("A line fillets or chamfers with an end segment of an open polyline.")));

    // The corner is always made at the end of the vertex list: a polyline
    // picked on its first segment is worked on reversed.
    bool reversed = false;
    if (last == 0) {
        const Segment& only = segs.list.front();
        const auto cross = zendral_geom::intersect::line_line_infinite(only.start(), only.end(),
                                                                       line.start, line.end);
        reversed =
            cross && cross->point.dist(only.start()) < cross->point.dist(only.end());
    } else {
        reversed = *picked == 0;
    }
    std::vector<PolyVertex> v =
        reversed ? curves::reverse_vertices(pl.vertices, false) : pl.vertices;
    const std::size_t n = v.size();
    if (n < 2) return fail(other(UserText("Select a polyline segment.")));
    if (is_arc(v[n - 2])) return fail(other(UserText("Fillet and chamfer work on straight polyline segments.")));

    const Vec2 s = v[n - 2].p, e = v[n - 1].p;
    const auto cross = zendral_geom::intersect::line_line_infinite(s, e, line.start, line.end);
    if (!cross) return fail(other(UserText("Lines are parallel.")));
    const Vec2 x = cross->point;
    const Vec2 toward = line.pick - x;
    const Vec2 kept = (line.end - x).dot(toward) > (line.start - x).dot(toward) ? line.end
                                                                                  : line.start;
    const Piece on_polyline = piece_to(x, s);
    const Piece on_line = piece_to(x, kept);
    auto made = polyline_first ? corner(on_polyline, on_line, cut, x, radius)
                               : corner(on_line, on_polyline, cut, x, radius);
    if (!made) return fail(made.error());
    const Corner c = polyline_first ? *made : swapped(*made);

    if (!trim) return add_loose(session, polyline.handle, Loose{c.first, c.second, c.bulge});

    // Vertex j of the worked list was vertex `former(j)` of the polyline.
    const auto former = [&](std::size_t j) { return reversed ? n - 1 - j : j; };
    const PolyVertex widths = v[n - 1];
    const std::size_t corner_vertex = former(n - 1);
    Tracked out;
    for (std::size_t j = 0; j + 1 < n; ++j) out.push(v[j], former(j));
    const std::size_t line_end = pl.vertices.size(); // the kept end, past the vertices
    // A cut point on the corner is the corner vertex still.
    const auto at_corner = [&](Vec2 p) -> std::optional<std::size_t> {
        if (p.dist(v[n - 1].p) <= 1e-12) return corner_vertex;
        return std::nullopt;
    };
    out.push(vertex(c.first, c.bulge, widths), at_corner(c.first));
    out.push(vertex(c.second, 0.0, widths), at_corner(c.second));
    out.push(vertex(kept, 0.0, widths), line_end);
    if (reversed) {
        std::reverse(out.origin.begin(), out.origin.end());
        out.vertices = curves::reverse_vertices(out.vertices, false);
    }
    LwPolyline changed = pl;
    changed.vertices = std::move(out.vertices);

    // The polyline's vertices keep their ties at their new numbers, and the
    // ties to the line's kept end move to the polyline's vertex there.
    const zendral_model::EntityKind was{pl};
    assoc::Renumbering polyline_moved =
        assoc::renumbering_by_origin(polyline.handle, was, out.origin);
    assoc::Renumbering line_moved = assoc::renumbering_of(
        line.handle, zendral_model::EntityKind{zendral_model::Line{
                         {line.start.x, line.start.y, 0.0}, {line.end.x, line.end.y, 0.0}}});
    line_moved.outline = {polyline.handle};
    for (std::size_t j = 0; j < out.origin.size(); ++j) {
        if (out.origin[j] != line_end) continue;
        const assoc::PointHome home{polyline.handle, AssocSnap{AssocSnap::Vertex{j}}};
        line_moved.points[kept == line.end ? 1 : 0].now = home;
    }
    const std::vector<assoc::Renumbering> moved = {std::move(polyline_moved),
                                                   std::move(line_moved)};

    // The polyline takes the line's place: both changes happen, or neither.
    return all_or_nothing(session, [&]() -> EngineResult<std::optional<Handle>> {
        if (auto r = set_kind(session, polyline.handle, zendral_model::EntityKind{changed}); !r)
            return fail(r.error());
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        if (!(*d)->remove_entity(line.handle)) return fail(other(UserText("no such object")));
        if (auto r = renumber(session, moved); !r) return fail(r.error());
        return std::optional<Handle>{polyline.handle};
    });
}

} // namespace zendral_engine::cmd::objectedit::fillet_pline

namespace zendral_engine::cmd::objectedit {

namespace {

using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

// A polyline picked for the Polyline option, with its checks done.
EngineResult<zendral_model::LwPolyline> polyline_at(Session& session, zendral_model::Handle h) {
    auto e = curves::entity(session, h);
    if (!e) return fail(e.error());
    if (curves::is_locked(session, h)) return fail(other(UserText("The object is on a locked layer.")));
    if (modify::in_tilted_plane(*e)) return fail(modify::tilted_plane_error());
    const auto* pl = e->kind.get<zendral_model::LwPolyline>();
    if (!pl) return fail(other(UserText("Select a 2D polyline.")));
    return *pl;
}

// One corner of a polyline: the vertex with its neighbours, and the unit
// directions towards them.
struct Vertex {
    Vec2 p;
    Vec2 to_prev, to_next;
};

// Each corner vertex of the polyline (the inner ones of an open polyline,
// all of a closed one) that lies between two straight segments and apart from
// both neighbours, by vertex index.
template <class Visit>
void straight_corners(const zendral_model::LwPolyline& pl, Visit&& visit) {
    const auto& v = pl.vertices;
    const std::size_t n = v.size();
    const std::size_t from = pl.closed ? 0 : 1;
    const std::size_t to = pl.closed ? n : n - 1;
    for (std::size_t i = from; i < to; ++i) {
        const PolyVertex& prev = v[(i + n - 1) % n];
        const PolyVertex& next = v[(i + 1) % n];
        if (std::abs(prev.bulge) > 1e-12 || std::abs(v[i].bulge) > 1e-12) continue;
        const Vec2 p = v[i].p;
        if (p.dist(prev.p) <= 1e-9 || p.dist(next.p) <= 1e-9) continue;
        visit(i, Vertex{p, (prev.p - p).unit(), (next.p - p).unit()});
    }
}

// The new vertex list: each vertex with a cut (d1 towards its previous
// vertex, d2 towards its next) becomes two vertices, the first carrying
// `bulges[i]`. Also gives, for each new vertex, the former vertex it is, and
// the number of corners cut.
struct CutCorners {
    std::vector<PolyVertex> vertices;
    std::vector<std::optional<std::size_t>> origin;
    std::size_t count = 0;
};

CutCorners cut_corners(const zendral_model::LwPolyline& pl,
                       const std::vector<std::pair<double, double>>& d,
                       const std::vector<double>& bulges) {
    const auto& v = pl.vertices;
    const std::size_t n = v.size();
    CutCorners out;
    for (std::size_t i = 0; i < n; ++i) {
        if (d[i].first <= 1e-12 && d[i].second <= 1e-12) {
            out.vertices.push_back(v[i]);
            out.origin.push_back(i);
            continue;
        }
        const Vec2 p = v[i].p;
        const Vec2 to_prev = (v[(i + n - 1) % n].p - p).unit();
        const Vec2 to_next = (v[(i + 1) % n].p - p).unit();
        // A cut of no length on one side leaves the corner point itself.
        const auto at_corner = [&](double cut) {
            return cut <= 1e-12 ? std::optional<std::size_t>(i) : std::nullopt;
        };
        out.vertices.push_back(
            {p + to_prev * d[i].first, bulges[i], v[i].start_width, v[i].end_width});
        out.origin.push_back(at_corner(d[i].first));
        out.vertices.push_back({p + to_next * d[i].second, 0.0, v[i].start_width, v[i].end_width});
        out.origin.push_back(at_corner(d[i].second));
        ++out.count;
    }
    return out;
}

// Cuts that would overlap on a segment are both dropped, in vertex order; a
// later check sees what an earlier one dropped.
void drop_overlaps(const zendral_model::LwPolyline& pl, std::vector<std::pair<double, double>>& d) {
    const auto& v = pl.vertices;
    const std::size_t n = v.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t k = (j + 1) % n;
        if (d[j].second + d[k].first > v[j].p.dist(v[k].p) + 1e-9) d[j] = d[k] = {0.0, 0.0};
    }
}

EngineResult<std::size_t> store(Session& session, zendral_model::Handle h,
                                zendral_model::LwPolyline pl, CutCorners cut) {
    // Nothing cut: the drawing is left untouched.
    if (cut.count == 0) return std::size_t{0};
    const zendral_model::EntityKind was{pl};
    pl.vertices = std::move(cut.vertices);
    return all_or_nothing(session, [&]() -> EngineResult<std::size_t> {
        if (auto r = set_kind(session, h, zendral_model::EntityKind{std::move(pl)}); !r)
            return fail(r.error());
        const assoc::Renumbering moved = assoc::renumbering_by_origin(h, was, cut.origin);
        if (auto r = renumber(session, {&moved, 1}); !r) return fail(r.error());
        return cut.count;
    });
}

} // namespace

EngineResult<std::size_t> fillet_polyline(Session& session, zendral_model::Handle handle,
                                          double radius) {
    auto pl = polyline_at(session, handle);
    if (!pl) return fail(pl.error());
    const std::size_t n = pl->vertices.size();
    if (n <= 2) return std::size_t{0};

    // The tangent distance of each corner, the same along both segments.
    std::vector<std::pair<double, double>> t(n, {0.0, 0.0});
    std::vector<double> bulges(n, 0.0);
    straight_corners(*pl, [&](std::size_t i, const Vertex& c) {
        const double half = std::acos(std::clamp(c.to_prev.dot(c.to_next), -1.0, 1.0)) / 2.0;
        if (half < 1e-9 || std::abs(zendral_geom::kPi / 2.0 - half) < 1e-9) return;
        const double d = radius > 1e-12 ? radius / std::tan(half) : 0.0;
        t[i] = {d, d};
        const Vec2 u1 = c.to_prev, u2 = c.to_next;
        bulges[i] = std::tan(std::atan2(u1.y * u2.x - u1.x * u2.y, -u1.dot(u2)) / 4.0);
    });
    drop_overlaps(*pl, t);
    CutCorners cut = cut_corners(*pl, t, bulges);
    return store(session, handle, std::move(*pl), std::move(cut));
}

} // namespace zendral_engine::cmd::objectedit

namespace zendral_engine::cmd::modify {

EngineResult<std::size_t> chamfer_polyline(Session& session, zendral_model::Handle handle,
                                           const ChamferCut& cut) {
    using zendral_base::fail;
    auto pl = objectedit::polyline_at(session, handle);
    if (!pl) return fail(pl.error());
    const std::size_t n = pl->vertices.size();
    if (n <= 2) return std::size_t{0};

    std::vector<std::pair<double, double>> d(n, {0.0, 0.0});
    objectedit::straight_corners(*pl, [&](std::size_t i, const objectedit::Vertex& c) {
        const double dot = c.to_prev.dot(c.to_next);
        if (dot < -0.999999999) return; // the segments run straight on
        if (const auto* two = std::get_if<ChamferCut::Distances>(&cut.v)) {
            d[i] = {two->d1, two->d2};
            return;
        }
        // A length and angle that cannot close this corner leave it sharp.
        const auto& la = std::get<ChamferCut::LengthAngle>(cut.v);
        const double theta = std::acos(std::clamp(dot, -1.0, 1.0));
        const double s = std::sin(theta + la.angle);
        if (theta + la.angle >= zendral_geom::kPi - 1e-9 || std::abs(s) < 1e-12) return;
        const double d2 = std::sin(la.angle) * la.length / s;
        if (!std::isfinite(d2) || d2 < 0.0) return;
        d[i] = {la.length, d2};
    });
    objectedit::drop_overlaps(*pl, d);
    objectedit::CutCorners corners = objectedit::cut_corners(*pl, d, std::vector<double>(n, 0.0));
    return objectedit::store(session, handle, std::move(*pl), std::move(corners));
}

} // namespace zendral_engine::cmd::modify
