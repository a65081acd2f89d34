// The snap points each entity offers, and the primitives it hands on to the
// kinds that the engine computes itself.
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

#include "snap/snap_curves.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::snap {

namespace {

using zendral_geom::Bounds2;
using zendral_geom::kPi;
using zendral_geom::kTau;
using zendral_geom::Mat3;
using zendral_geom::norm_angle;
using zendral_geom::Segment;

constexpr std::array<double, 4> kQuadrantAngles{0.0, kPi / 2.0, kPi, 3.0 * kPi / 2.0};

std::atomic<DimensionLines> g_dimension_lines{&dimension_lines};

Vec2 xy(zendral_model::Vec3 p) {
    return {p.x, p.y};
}

Vec2 map(const std::optional<Mat3>& m, Vec2 p) {
    return m ? m->apply(p) : p;
}

// An ellipse is an elliptical arc when its sweep is neither (nearly) zero nor
// (nearly) a whole turn.
bool elliptical_arc(const zendral_geom::Ellipse& e) {
    const double sweep = norm_angle(e.end - e.start);
    return sweep > 1e-9 && std::abs(sweep - kTau) >= 1e-9;
}

// Appends the snap points of one primitive, limited to the kinds set in flags. The two bool
// arguments tell whether the entity itself is a point or a ray: a point or ray primitive that
// belongs to another kind of entity gives no node or endpoint.
void prim_points(const Prim& prim, std::uint32_t flags, bool point_entity, bool ray_entity,
                 std::vector<Candidate>& out) {
    auto add = [&](std::uint32_t kind, Vec2 p) {
        if (flags & kind) out.push_back({kind, p});
    };
    if (const Segment* s = prim.get<Segment>()) {
        if (const zendral_geom::Line* l = s->as_line()) {
            add(kEndpoint, l->start);
            add(kEndpoint, l->end);
            add(kMidpoint, l->start.mid(l->end));
        } else if (const zendral_geom::ArcPiece* a = s->as_arc()) {
            const zendral_geom::Arc& arc = a->arc;
            // The ends are offered in the direction in which the piece is travelled, so an arc
            // with forward unset starts at its end point.
            const Vec2 first = a->forward ? arc.start_point() : arc.end_point();
            const Vec2 second = a->forward ? arc.end_point() : arc.start_point();
            add(kEndpoint, first);
            add(kEndpoint, second);
            add(kMidpoint, arc.mid_point());
            add(kCenter, arc.center);
            if (flags & kQuadrant)
                for (double q : kQuadrantAngles)
                    if (arc.contains_angle(q)) add(kQuadrant, arc.point_at(q));
        }
    } else if (const Prim::Circle* c = prim.get<Prim::Circle>()) {
        add(kCenter, c->center);
        // Taken along the axes of the space the primitive is in now, so a circle turned by a
        // transform still offers its rightmost, top, leftmost and bottom points.
        add(kQuadrant, c->center + Vec2{c->radius, 0.0});
        add(kQuadrant, c->center + Vec2{0.0, c->radius});
        add(kQuadrant, c->center + Vec2{-c->radius, 0.0});
        add(kQuadrant, c->center + Vec2{0.0, -c->radius});
    } else if (const Prim::Ellipse* e = prim.get<Prim::Ellipse>()) {
        const bool arc = elliptical_arc(*e);
        if (arc) {
            add(kEndpoint, e->point_at(e->start));
            add(kEndpoint, e->point_at(e->end));
            if (flags & kMidpoint)
                if (auto m = curves::ellipse_mid(*e)) add(kMidpoint, *m);
        }
        add(kCenter, e->center);
        if (flags & kQuadrant) {
            const double sweep = norm_angle(e->end - e->start);
            // A sweep near zero stands for the whole ellipse, so the limit becomes a full turn and
            // all four points pass.
            const double limit = sweep <= 1e-9 ? 6.283185307180586 : sweep + 1e-12;
            for (double q : kQuadrantAngles) {
                // Measuring from the start handles arcs that cross angle zero. For start 3π/2 and
                // end π/2 the sweep is π: the quadrant at 0 is π/2 along and passes, while the one
                // at π is 3π/2 along and is left out.
                const double o = norm_angle(q - e->start);
                // These are ellipse parameters rather than directions from the centre, so the
                // points are the ends of the two axes. The second test keeps a quadrant that
                // rounding placed just before the start.
                if (o <= limit || kTau - o < 1e-12) add(kQuadrant, e->point_at(q));
            }
        }
    } else if (const Prim::Spline* sp = prim.get<Prim::Spline>()) {
        // A closed spline has no ends to offer, and no midpoint between them.
        if (!sp->closed) {
            add(kEndpoint, sp->eval(sp->lo()));
            add(kEndpoint, sp->eval(sp->hi()));
            if (flags & kMidpoint)
                if (auto m = curves::spline_mid(*sp)) add(kMidpoint, *m);
        }
    } else if (const Prim::Point* pt = prim.get<Prim::Point>()) {
        if (point_entity) add(kNode, pt->p);
    } else if (const Prim::Ray* r = prim.get<Prim::Ray>()) {
        if (ray_entity) add(kEndpoint, r->base);
    }
}

// The centroid of the closed polygon through the points; none when its
// doubled area is below 1e-12.
std::optional<Vec2> centroid(const std::vector<Vec2>& pts) {
    if (pts.size() < 3) return std::nullopt;
    double a2 = 0.0;
    Vec2 sum;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec2 p = pts[i], q = pts[(i + 1) % pts.size()];
        // Each edge adds twice the signed area of its triangle with the origin. For the square
        // (0,0), (2,0), (2,2), (0,2), a2 is 8 and sum is (24, 24), which gives (1, 1). A clockwise
        // outline changes the sign of both, so the result is the same.
        const double c = p.x * q.y - q.x * p.y;
        a2 += c;
        sum += (p + q) * c;
    }
    // Guards the division for outlines that collapse to a line or cancel out, and also turns away
    // NaN.
    if (!(std::abs(a2) >= 1e-12)) return std::nullopt;
    return sum / (3.0 * a2);
}

// The text rule: a left-baseline, aligned or fit text is placed by its
// insertion point, any other by its alignment point when it has one.
Vec2 text_point(const zendral_model::Text& t) {
    using zendral_model::HAlign;
    using zendral_model::VAlign;
    const bool by_insert = (t.halign == HAlign::left && t.valign == VAlign::baseline) ||
                           t.halign == HAlign::aligned || t.halign == HAlign::fit;
    if (!by_insert && t.alignPt) return xy(*t.alignPt);
    return xy(t.insert);
}

// True when the map keeps shapes, so that circles stay circles: its two columns have equal length
// and stand at right angles. Turns, mirrorings and even scalings pass; scaling by 2 in x and 3 in
// y does not. sx receives the length of the first column either way, but it is the scale only when
// the result is true.
bool similarity(const Mat3& m, double& sx) {
    const Vec2 c0{m.m[0], m.m[1]}, c1{m.m[2], m.m[3]};
    sx = c0.len();
    const double sy = c1.len(), mx = std::max(sx, sy);
    return std::abs(sx - sy) <= 1e-9 * mx && sx > 0.0 && std::abs(c0.dot(c1)) <= 1e-9 * mx * mx;
}

// Writes a circle or arc as an ellipse of ratio 1, so that xform_ellipse can take it through an
// uneven scaling or a shear.
zendral_geom::Ellipse circle_ellipse(Vec2 c, double r, double start, double end) {
    return {c, {r, 0.0}, 1.0, start, end};
}

} // namespace

void set_dimension_lines(DimensionLines fn) {
    // Null restores the default, so the stored pointer is never null and Sink::dimension calls it
    // without a test.
    g_dimension_lines.store(fn ? fn : &dimension_lines);
}

std::vector<std::vector<Vec2>> dimension_lines(const zendral_model::Drawing& drawing,
                                               const zendral_model::Dimension& dimension) {
    return zendral_render::dim::dimension_in(drawing, dimension).lines;
}

std::string_view kind_name(std::uint32_t kind) {
    static constexpr std::array<std::string_view, 14> kNames{
        "Endpoint",  "Midpoint",     "Center",           "Node",
        "Quadrant",  "Intersection", "Insertion",        "Perpendicular",
        "Tangent",   "Nearest",      "Geometric Center", "Apparent Intersection",
        "Extension", "Parallel"};
    // A kind is a single bit whose position is the index into the table, so the names have to stay
    // in bit order: bit 2 gives "Center". Zero and combinations of bits give "None".
    if (std::popcount(kind) != 1) return "None";
    const auto bit = static_cast<std::size_t>(std::countr_zero(kind));
    return bit < kNames.size() ? kNames[bit] : "None";
}

zendral_geom::Ellipse xform_ellipse(const zendral_geom::Ellipse& e, const Mat3& m) {
    // The map turns the half-axes into p and q, which still trace the ellipse as p·cos t + q·sin t
    // but need not be at right angles.
    const Vec2 p = m.apply_vec(e.major);
    const Vec2 q = m.apply_vec(Vec2{-e.major.y, e.major.x} * e.ratio);
    // Shifting the parameter by u gives the pair that is at right angles, with the longer one
    // first. A unit circle scaled by 3 in y has p = (1, 0) and q = (0, 3); atan2(0, -8) is π, so u
    // is π/2, v1 is (0, 3) and the ratio is 1/3.
    const double u = 0.5 * std::atan2(2.0 * p.dot(q), p.dot(p) - q.dot(q));
    const Vec2 v1 = p * std::cos(u) + q * std::sin(u);
    const Vec2 v2 = q * std::cos(u) - p * std::sin(u);
    zendral_geom::Ellipse out;
    out.center = m.apply(e.center);
    out.major = v1;
    const double l1 = v1.len();
    // Rounding can lift the quotient for a circle slightly above 1, and an ellipse flattened to a
    // point has no quotient at all.
    out.ratio = l1 == 0.0 ? 1.0 : std::min(v2.len() / l1, 1.0);
    const double raw = e.end - e.start;
    const double sweep = norm_angle(raw);
    // A whole ellipse has no meaningful ends, so its range is reset to one full turn instead of
    // being shifted.
    if (!std::isfinite(raw) || sweep <= 1e-9 || std::abs(sweep - kTau) <= 1e-9) {
        out.start = 0.0;
        out.end = kTau;
    } else if (v1.cross(v2) >= 0.0) {
        // The point that had parameter t now has t - u, measured from the new major axis.
        out.start = norm_angle(e.start - u);
        out.end = norm_angle(e.end - u);
    } else {
        // After a mirroring v2 points opposite to the minor axis that the ellipse derives from its
        // major one, so the parameter runs backwards and the ends change places. With u = 0, the
        // range 0 to π/2 becomes 3π/2 to 0.
        out.start = norm_angle(u - e.end);
        out.end = norm_angle(u - e.start);
    }
    return out;
}

// Carries a primitive through an affine map. Circles and arcs keep their type only under a
// similarity; otherwise they turn into ellipses, so callers can't count on getting back the type
// they passed.
Prim xform_prim(const Prim& prim, const Mat3& m) {
    double sx = 0.0;
    const bool sim = similarity(m, sx);
    const bool mirrors = m.det() < 0.0;
    return prim.visit(
        [&](const auto& v) -> Prim {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Segment>) {
                if (const zendral_geom::Line* l = v.as_line())
                    return {Segment::line(m.apply(l->start), m.apply(l->end))};
                const zendral_geom::ArcPiece& a = *v.as_arc();
                if (!sim)
                    return {xform_ellipse(
                        circle_ellipse(a.arc.center, a.arc.radius, a.arc.start, a.arc.end), m)};
                zendral_geom::Arc arc;
                arc.center = m.apply(a.arc.center);
                arc.radius = std::abs(a.arc.radius * sx);
                // The angles are measured again from the mapped end points, which covers turning
                // and mirroring alike.
                const double s = (m.apply(a.arc.start_point()) - arc.center).angle();
                const double e = (m.apply(a.arc.end_point()) - arc.center).angle();
                // A mirroring reverses the turning sense, so the ends are exchanged and the travel
                // flag is flipped with them. An arc from 0° to 90° mirrored in x becomes 90° to
                // 180°, travelled backwards, and its first point is still the image of the old
                // start.
                arc.start = mirrors ? e : s;
                arc.end = mirrors ? s : e;
                return {Segment::arc(arc, mirrors ? !a.forward : a.forward)};
            } else if constexpr (std::is_same_v<T, Prim::Circle>) {
                if (sim) return {Prim::Circle{m.apply(v.center), std::abs(v.radius * sx)}};
                return {xform_ellipse(circle_ellipse(v.center, v.radius, 0.0, kTau), m)};
            } else if constexpr (std::is_same_v<T, Prim::Ellipse>) {
                return {xform_ellipse(v, m)};
            } else if constexpr (std::is_same_v<T, Prim::Spline>) {
                Prim::Spline s = v;
                // Mapping the control points maps the curve exactly under an affine map, so the
                // knots stay as they are.
                for (Vec2& c : s.control) c = m.apply(c);
                for (Vec2& f : s.fit) f = m.apply(f);
                return {std::move(s)};
            } else if constexpr (std::is_same_v<T, Prim::Point>) {
                return {Prim::Point{m.apply(v.p)}};
            } else if constexpr (std::is_same_v<T, Prim::Ray>) {
                // A direction takes no translation. It is brought back to unit length, or set to
                // zero when the map squashes it.
                const Vec2 d = m.apply_vec(v.dir);
                return {
                    Prim::Ray{m.apply(v.base), d.len() > 1e-9 ? d / d.len() : Vec2{}, v.is_ray}};
            } else {
                Prim::Fill f = v;
                for (Vec2& p : f.outline) p = m.apply(p);
                return {std::move(f)};
            }
        });
}

// Collects the snap points and primitives of one entity into the sink, mapped by the transform if
// there is one. Unless whole is set, mapped primitives away from the probe are skipped together
// with their points; untransformed ones are added without that test. Solid corners and geometric
// centres are added regardless of the distance.
void Sink::object(const zendral_model::EntityKind& kind, const std::optional<Mat3>& transform,
                  bool whole) {
    using zendral_model::KindId;
    const KindId id = kind.id();
    if (id == KindId::Hatch && !(flags & kHatches)) return;
    if (flags & kEndpoint) {
        const zendral_model::Solid* solid = kind.get<zendral_model::Solid>();
        // Both kinds keep four-sided fills as corners, so one loop serves them, reading the entity
        // itself and not its primitives.
        if (!solid) solid = kind.get<zendral_model::Trace>();
        if (solid)
            for (const zendral_model::Vec3& c : solid->corners)
                points.push_back({kEndpoint, map(transform, xy(c))});
    }
    const bool point_entity = id == KindId::Point;
    const bool ray_entity = id == KindId::Ray;
    for (const Prim& raw : kind.prims()) {
        if (transform) {
            Prim mapped = xform_prim(raw, *transform);
            if (!whole && !prim_near(mapped, probe, aperture)) continue;
            // The points have to be taken before the primitive is moved into the list.
            prim_points(mapped, flags, point_entity, ray_entity, points);
            prims.push_back(std::move(mapped));
        } else {
            prim_points(raw, flags, point_entity, ray_entity, points);
            prims.push_back(raw);
        }
    }
    if (!(flags & kGeometricCenter)) return;
    // Only closed polylines and closed splines fill the outline; for other kinds it stays empty
    // and centroid returns none.
    std::vector<Vec2> outline;
    if (const auto* pl = kind.get<zendral_model::LwPolyline>(); pl && pl->closed) {
        outline = zendral_geom::Polyline{pl->vertices, true}.tessellate(aperture / 10.0);
    } else if (const auto* sp = kind.get<zendral_geom::Spline>(); sp && sp->closed) {
        outline = sp->tessellate(0.001);
    }
    // An affine map carries a centroid to the centroid of the mapped shape, so mapping the one
    // point is enough.
    if (std::optional<Vec2> c = centroid(outline))
        points.push_back({kGeometricCenter, map(transform, *c)});
}

// Picks the definition points that each kind of dimension uses; those with non-finite coordinates
// are left out. The points are in the dimension's own plane, and Sink::dimension maps them for its
// node snaps.
std::vector<Vec2> dim_def_points(const zendral_model::Dimension& dim) {
    using K = zendral_model::DimKind;
    std::vector<zendral_model::Vec3> raw;
    std::visit(
        [&](const auto& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, K::Angular>)
                raw = {dim.defpt, dim.p13, dim.p14, dim.p15, dim.p16};
            else if constexpr (std::is_same_v<T, K::Angular3P>)
                raw = {dim.defpt, dim.p13, dim.p14, dim.p15};
            else if constexpr (std::is_same_v<T, K::Diameter> || std::is_same_v<T, K::Radius>)
                raw = {dim.defpt, dim.p15};
            else if constexpr (std::is_same_v<T, K::Ordinate>)
                raw = {dim.p13, dim.p14};
            else
                raw = {dim.defpt, dim.p13, dim.p14};
        },
        dim.kind.v);
    std::vector<Vec2> out;
    for (const zendral_model::Vec3& p : raw)
        if (xy(p).is_finite()) out.push_back(xy(p));
    return out;
}

void Sink::dimension(const zendral_model::Drawing& drawing, const zendral_model::Dimension& dim,
                     std::uint32_t& budget, std::span<const std::string> excluded_layers,
                     const std::optional<Mat3>& plane) {
    // Two tests are needed: the lookup may find no entry, and the entry's shared pointer may
    // itself be empty. Either case leads to the drawn lines instead.
    const std::shared_ptr<const zendral_model::Block>* block =
        dim.block ? drawing.block(*dim.block) : nullptr;
    if (block && *block) {
        // A reference made for the purpose places the block where it was
        // drawn: where it is defined, moved by the offset the file gave.
        zendral_model::Insert ref;
        ref.block = *dim.block;
        const Vec2 shift = dim.block_shift();
        // Placing the base on itself leaves the contents where they are, so only the shift moves
        // them: base (10, 5) and shift (2, 0) insert at (12, 5).
        ref.insert = (*block)->base + zendral_model::Vec3{shift.x, shift.y, 0.0};
        // Only the part of the block near the cursor is walked.
        const zendral_geom::Bounds2 near{probe.min - Vec2{aperture, aperture},
                                         probe.max + Vec2{aperture, aperture}};
        block_leaves(
            drawing, ref, plane.value_or(Mat3::identity()), 0, budget, excluded_layers,
            [&](const zendral_model::Entity& leaf, const Mat3& m) {
                // A leaf may have a plane map of its own, which is combined with the placement so
                // that object receives a single transform.
                const std::optional<Mat3> own = zendral_model::entity_plane_map(leaf);
                object(leaf.kind, own ? m.then_before(*own) : m);
            },
            probe.is_valid() ? std::optional(near) : std::nullopt);
    } else {
        // Without a block the dimension snaps to the lines it is drawn with.
        const DimensionLines lines = g_dimension_lines.load();
        // Each line is a copy, so its points can be mapped in place before the snap points and
        // segments are read from it.
        for (std::vector<Vec2> line : lines(drawing, dim)) {
            if (line.empty()) continue;
            for (Vec2& p : line) p = map(plane, p);
            if (flags & kEndpoint) {
                points.push_back({kEndpoint, line.front()});
                points.push_back({kEndpoint, line.back()});
            }
            // Only a plain two-point line has its midpoint offered; a longer one is a chain of
            // segments without a single middle.
            if ((flags & kMidpoint) && line.size() == 2)
                points.push_back({kMidpoint, line[0].mid(line[1])});
            for (std::size_t i = 1; i < line.size(); ++i) {
                Prim seg{Segment::line(line[i - 1], line[i])};
                // The proximity test thins out the segments only; the line's end points above are
                // added in any case.
                if (prim_near(seg, probe, aperture)) prims.push_back(std::move(seg));
            }
        }
    }
    // Added on both paths, with or without a block.
    if (flags & kNode)
        for (Vec2 p : dim_def_points(dim)) points.push_back({kNode, map(plane, p)});
}

// Appends the insertion points of texts, block references, leaders and tolerances, each mapped by
// the transform; other kinds add nothing.
void insertion_points(const zendral_model::EntityKind& kind, std::vector<Candidate>& out,
                      const std::optional<Mat3>& transform) {
    using zendral_model::KindId;
    auto add = [&](Vec2 p) { out.push_back({kInsertion, map(transform, p)}); };
    switch (kind.id()) {
    case KindId::Text:
        add(text_point(*kind.get<zendral_model::Text>()));
        break;
    case KindId::AttDef:
        add(text_point(kind.get<zendral_model::Attrib>()->text));
        break;
    case KindId::MText:
        add(xy(kind.get<zendral_model::MText>()->insert));
        break;
    case KindId::Insert: {
        const auto& ins = *kind.get<zendral_model::Insert>();
        add(xy(ins.insert));
        // Each visible attribute of a block reference adds a point of its own beside that of the
        // reference.
        for (const zendral_model::Attrib& a : ins.attribs)
            if (!a.invisible) add(text_point(a.text));
        break;
    }
    case KindId::MLeader: {
        const auto& ml = *kind.get<zendral_model::MLeader>();
        // A leader can carry a text, a block, both or neither, and gives a point for each one
        // present.
        if (ml.text) add(xy(ml.text->insert));
        if (ml.block) add(xy(ml.block->insert));
        break;
    }
    case KindId::Tolerance:
        add(xy(kind.get<zendral_model::Tolerance>()->insert));
        break;
    default:
        break;
    }
}

} // namespace zendral_engine::snap
