// Plane affine transforms of entity payloads, one fixed rule per kind.

#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "kept_transform_internal.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_model {

using zendral_geom::kTau;
using zendral_geom::Mat3;
using zendral_geom::norm_angle;

namespace {

// What every rule needs from the matrix, worked out once before any field
// changes.
struct Xf {
    const Mat3& m;
    bool mirror; // the transform reverses orientation: det < 0, strictly
    double s;    // size factor of lengths without a direction: √|det|
    double phi;  // angle of the image of the x axis

    explicit Xf(const Mat3& mat)
        : m(mat), mirror(mat.det() < 0.0), s(std::sqrt(std::fabs(mat.det()))),
          phi(norm_angle(std::atan2(mat.m[1], mat.m[0]))) {}

    Vec2 pt(Vec2 p) const { return m.apply(p); }
    // x and y through the full map, z carried along.
    Vec3 pt(Vec3 p) const {
        const Vec2 q = m.apply(p.xy());
        return {q.x, q.y, p.z};
    }
    Vec2 vec(Vec2 v) const { return m.apply_vec(v); }
    void point(Vec3& p) const { p = pt(p); }
    void length(double& v) const { v *= s; }
};

// The angle of a vector by the angle rule.
double angle_of(Vec2 v) {
    return norm_angle(std::atan2(v.y, v.x));
}

void apply(Line& e, const Xf& x) {
    x.point(e.a);
    x.point(e.b);
}

void apply(Point& e, const Xf& x) {
    x.point(e.p);
}

void apply(Circle& e, const Xf& x) {
    x.point(e.center);
    x.length(e.radius);
}

// The ends are found again from the images of the old end points; a mirror
// reverses the direction of travel, so the ends swap.
void apply(Arc& e, const Xf& x) {
    const Vec2 c = e.center.xy();
    const Vec2 start_pt = Vec2::polar(c, e.radius, e.start);
    const Vec2 end_pt = Vec2::polar(c, e.radius, e.end);
    x.point(e.center);
    x.length(e.radius);
    const Vec2 nc = e.center.xy();
    const double a_start = angle_of(x.pt(start_pt) - nc);
    const double a_end = angle_of(x.pt(end_pt) - nc);
    e.start = x.mirror ? a_end : a_start;
    e.end = x.mirror ? a_start : a_end;
}

void apply(Ellipse& e, const Xf& x) {
    const Vec2 c = e.center.xy();
    const Vec2 major = e.major.xy();
    const double k = e.ratio;
    x.point(e.center);
    const Vec2 nmajor = x.vec(major);
    e.major = {nmajor.x, nmajor.y, 0.0};

    // A full ellipse keeps its parameters; so does one whose sweep is no number.
    const double d = e.end - e.start;
    if (!std::isfinite(d)) return;
    double r = std::fmod(d, kTau);
    if (r < 0.0) r += kTau;
    if (r >= kTau || r <= 1e-9 || std::fabs(r - kTau) < 1e-9) return;

    const Vec2 minor = major.perp() * k;
    const auto old_point = [&](double t) { return c + major * std::cos(t) + minor * std::sin(t); };
    const zendral_geom::Ellipse mapped{e.center.xy(), nmajor, k, 0.0, kTau};
    const double p0 = mapped.param_of(x.pt(old_point(e.start)));
    const double p1 = mapped.param_of(x.pt(old_point(e.end)));
    e.start = x.mirror ? p1 : p0;
    e.end = x.mirror ? p0 : p1;
}

void apply(LwPolyline& e, const Xf& x) {
    // A frame or a curve fit moves with the vertices it belongs to, and
    // still belongs.
    const bool framed = e.framed() || e.curve_fitted();
    for (std::vector<PolyVertex>* list : {&e.vertices, &e.frame}) {
        for (PolyVertex& v : *list) {
            v.p = x.pt(v.p);
            x.length(v.start_width);
            x.length(v.end_width);
            if (x.mirror) v.bulge = -v.bulge;
        }
    }
    for (CurveFitVertex& v : e.curve_fit)
        if (v.tangent)
            v.tangent = angle_of(x.vec(Vec2{std::cos(*v.tangent), std::sin(*v.tangent)}));
    x.length(e.const_width);
    if (framed) e.tie_frame();
}

void apply(Polyline3d& e, const Xf& x) {
    const bool framed = e.framed();
    for (Vec3& p : e.points) x.point(p);
    for (Vec3& p : e.frame) x.point(p);
    if (framed) e.tie_frame();
}

void apply(zendral_geom::Spline& e, const Xf& x) {
    e.transform(x.m);
}

void apply(Helix& e, const Xf& x) {
    const Vec2 p0 = Vec2::polar(e.center.xy(), e.baseRadius, e.startAngle);
    x.point(e.center);
    x.length(e.baseRadius);
    x.length(e.topRadius);
    x.length(e.height);
    e.startAngle = angle_of(x.pt(p0) - e.center.xy());
    if (x.mirror) e.ccw = !e.ccw;
}

void apply(RayLine& e, const Xf& x) {
    x.point(e.base);
    const Vec2 d = x.vec(e.dir.xy()).unit();
    e.dir = {d.x, d.y, 0.0};
}

// Position and size of a text, shared by the single-line text rule and the
// attributes of a block reference, which differ only in their angle.
void place_text(Text& t, const Xf& x) {
    x.point(t.insert);
    if (t.alignPt) x.point(*t.alignPt);
    x.length(t.height);
}

// A single-line text keeps its angle under a mirror so that it still reads
// left to right.
void apply(Text& e, const Xf& x) {
    place_text(e, x);
    e.rotation = norm_angle(x.mirror ? e.rotation : e.rotation + x.phi);
}

void scale_mtext(MText& e, const Xf& x) {
    x.point(e.insert);
    x.length(e.height);
    x.length(e.width);
    if (e.columns) {
        x.length(e.columns->gutter);
        x.length(e.columns->height);
        for (double& h : e.columns->heights) x.length(h);
    }
}

void apply(MText& e, const Xf& x) {
    scale_mtext(e, x);
    e.rotation = norm_angle(e.rotation + x.phi);
}

void carry_multiline(std::optional<MultilineAttrib>& ml, const Xf& x) {
    if (ml) apply(ml->mtext, x);
}

void apply(Attrib& e, const Xf& x) {
    apply(e.text, x);
    carry_multiline(e.multiline, x);
}

void apply(Insert& e, const Xf& x) {
    x.point(e.insert);
    x.length(e.scale.x);
    x.length(e.scale.y);
    x.length(e.scale.z);
    const double r = norm_angle(e.rotation + x.phi);
    e.rotation = r;
    if (x.mirror) {
        // A mirrored block is the block turned the other way with its y axis
        // flipped.
        e.scale.y = -e.scale.y;
        e.rotation = norm_angle(2.0 * x.phi - r);
    }
    // Attributes turn with the reference, mirror or not.
    for (Attrib& a : e.attribs) {
        place_text(a.text, x);
        a.text.rotation = norm_angle(a.text.rotation + x.phi);
        carry_multiline(a.multiline, x);
    }
    x.length(e.colSpacing);
    x.length(e.rowSpacing);
}

void apply(Dimension& e, const Xf& x) {
    x.point(e.defpt);
    x.point(e.textMid);
    x.point(e.p13);
    x.point(e.p14);
    x.point(e.p15);
    x.point(e.p16);
    if (auto* lin = std::get_if<DimKind::Linear>(&e.kind.v)) {
        lin->rotation = norm_angle(lin->rotation + x.phi);
    }
    DimMarks& mk = e.marks;
    if (mk.oblique) {
        mk.oblique = norm_angle(x.mirror ? 2.0 * x.phi - *mk.oblique : x.phi + *mk.oblique);
    }
    if (mk.jogLine) x.point(*mk.jogLine);
    if (mk.jogged) {
        x.point(mk.jogged->center);
        x.point(mk.jogged->jog);
    }
    for (DimBreak& b : mk.breaks) {
        x.point(b.at);
        x.length(b.size);
    }
    // The drawn block no longer matches the definition points; the one
    // drawn again in its place stands where they are.
    e.block.reset();
    e.blockOffset.reset();
}

void apply(MLine& e, const Xf& x) {
    for (MLineVertex& v : e.vertices) {
        x.point(v.p);
        for (MLineCut& c : v.cuts) {
            x.length(c.start);
            x.length(c.end);
        }
    }
    // Offsets are measured to the left of the direction of travel; a mirror
    // turns left into right.
    e.scale *= x.mirror ? -x.s : x.s;
}

void apply(Leader& e, const Xf& x) {
    for (Vec3& p : e.vertices) x.point(p);
}

void apply(MLeader& e, const Xf& x) {
    for (auto* paths : {&e.leaders, &e.hiddenLeaders}) {
        for (auto& path : *paths) {
            for (Vec3& p : path) x.point(p);
        }
    }
    x.point(e.landing);
    // The text keeps its angle: it stays where the landing puts it.
    if (e.text) scale_mtext(*e.text, x);
    if (e.block) apply(*e.block, x);
}

void apply_loops(std::vector<HatchLoop>& loops, const Xf& x) {
    for (HatchLoop& l : loops) {
        for (PolyVertex& v : l.vertices) {
            v.p = x.pt(v.p);
            if (x.mirror) v.bulge = -v.bulge;
        }
    }
}

void apply(Hatch& e, const Xf& x) {
    apply_loops(e.loops, x);
    x.length(e.scale);
    e.angle = norm_angle(e.angle + x.phi);
    e.origin = x.pt(e.origin);
}

void apply(Solid& e, const Xf& x) {
    for (Vec3& p : e.corners) x.point(p);
}

void apply(Face3d& e, const Xf& x) {
    for (Vec3& p : e.corners) x.point(p);
}

void apply(Region& e, const Xf& x) {
    apply_loops(e.loops, x);
}

void apply(Viewport& e, const Xf& x) {
    x.point(e.center);
    x.length(e.width);
    x.length(e.height);
}

void apply(Image& e, const Xf& x) {
    x.point(e.insert);
    const Vec2 u = x.vec(e.u.xy());
    const Vec2 v = x.vec(e.v.xy());
    e.u = {u.x, u.y, 0.0};
    e.v = {v.x, v.y, 0.0};
}

void apply(Wipeout& e, const Xf& x) {
    for (Vec2& p : e.boundary) p = x.pt(p);
}

// A table has no direction of its own: a rotation moves its insertion point
// and its columns still run along x. One drawn by its kept block turns,
// scales and mirrors as a reference to that block does.
void apply(Table& e, const Xf& x) {
    if (std::optional<Insert> ref = e.kept_reference()) {
        apply(*ref, x);
        e.insert = ref->insert;
        e.keptBlock->rotation = ref->rotation;
        e.keptBlock->scale = ref->scale;
        return;
    }
    if (e.breaks) {
        TableBreak& b = *e.breaks;
        for (double& h : b.heights) x.length(h);
        for (Vec2& o : b.offsets) o = x.vec(o);
        x.length(b.height);
        x.length(b.spacing);
    }
    x.point(e.insert);
    for (double& w : e.colWidths) x.length(w);
    for (double& h : e.rowHeights) x.length(h);
    x.length(e.textHeight);
    if (e.keptTextHeights)
        for (double& h : e.keptTextHeights->heights) x.length(h);
}

// The frame keeps its reading direction under a mirror, like a text.
void apply(Tolerance& e, const Xf& x) {
    x.point(e.insert);
    const Vec3 d = e.dir;
    const bool usable = std::isfinite(d.x) && std::isfinite(d.y) && std::hypot(d.x, d.y) > 1e-12;
    const double a = usable ? angle_of(d.xy()) : 0.0;
    const double n = norm_angle(x.mirror ? a : a + x.phi);
    e.dir = {std::cos(n), std::sin(n), 0.0};
}

void apply(PolyMesh& e, const Xf& x) {
    const bool framed = e.framed();
    for (Vec3& p : e.vertices) x.point(p);
    for (Vec3& p : e.frame) x.point(p);
    if (framed) e.tie_frame();
}

// A record kept as read follows the edit as far as its kind allows.
void apply(Unknown& e, const Xf& x) {
    transform_kept(e, x.m);
}

} // namespace

void EntityKind::transform(const Mat3& m) {
    const Xf x(m);
    visit([&](auto& payload) { apply(payload, x); });
}

MultilineAttrib MultilineAttrib::transformed(const Mat3& m) const {
    MultilineAttrib out = *this;
    apply(out.mtext, Xf(m));
    return out;
}

void Attrib::transform_multiline(const Mat3& m) {
    carry_multiline(multiline, Xf(m));
}

} // namespace zendral_model
