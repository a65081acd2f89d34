// The geometry of dimensional constraint annotations.
#include "zendral_ui/parametric/parametric_annotation.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>

#include "../chrome/chrome_paint.hpp"
#include "parametric/parametric_glyph.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"

namespace zendral_ui::parametric {

namespace {

using canvas::FilledRect;
using canvas::Path;
using canvas::Segment;
using chrome::detail::tr;
using zendral_model::Arc;
using zendral_model::Circle;
using zendral_model::ConstraintType;
using zendral_model::DistAxis;
using zendral_model::Entity;
using zendral_model::GeomRef;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::Point;
using zendral_model::SubKind;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Cosine and sine of 45 degrees, so a step of r * kDiag in both x and y from a centre ends on the
// circle of radius r.
constexpr double kDiag = 0.7071067811865476;

// Null both for an unknown handle and for a handle whose stored pointer is empty, so callers need
// a single check.
const Entity* find(const zendral_model::Drawing& d, zendral_model::Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e != nullptr && *e ? e->get() : nullptr;
}

Vec2 xy(const zendral_geom::Vec3& p) {
    return {p.x, p.y};
}

Vec2 mid(Vec2 a, Vec2 b) {
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

// An angle reduced into [0, 2π); a non-finite one counts as 0.
double reduced(double a) {
    if (!std::isfinite(a)) return 0.0;
    // `fmod` keeps the sign of its first operand: -π/2 stays -π/2 here and becomes 3π/2 on the
    // next line.
    double r = std::fmod(a, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    // A tiny negative remainder such as -1e-20 plus 2π rounds to 2π itself, which the half-open
    // range excludes.
    if (r >= kTwoPi) r = 0.0;
    return r;
}

// Vertex i and the one after it; the closing segment of a closed polyline
// ends at vertex 0.
std::optional<std::pair<Vec2, Vec2>> poly_segment(const LwPolyline& p, std::uint32_t i) {
    const std::size_t n = p.vertices.size();
    // Three vertices give an open polyline segments 0 and 1; index 2 exists only when it is closed
    // and runs from vertex 2 back to vertex 0. A single vertex has no segment either way.
    if (i >= n) return std::nullopt;
    if (i + 1 < n) return std::pair{p.vertices[i].p, p.vertices[i + 1].p};
    if (p.closed && n > 1) return std::pair{p.vertices[i].p, p.vertices[0].p};
    return std::nullopt;
}

// The segment a single reference names: a whole line, or a polyline segment.
std::optional<std::pair<Vec2, Vec2>> ref_segment(const zendral_model::Drawing& d,
                                                 const GeomRef& ref) {
    const Entity* e = find(d, ref.handle);
    if (e == nullptr) return std::nullopt;
    // A reference to a line's start, end or middle names a point, not a segment, and gets none
    // here.
    if (const Line* l = e->kind.get<Line>(); l && ref.sub.kind == SubKind::whole) {
        return std::pair{xy(l->a), xy(l->b)};
    }
    if (const LwPolyline* p = e->kind.get<LwPolyline>(); p && ref.sub.kind == SubKind::segment) {
        return poly_segment(*p, ref.sub.index);
    }
    return std::nullopt;
}

double length(Vec2 v) {
    return std::hypot(v.x, v.y);
}

// A world point to the screen.
struct Screen {
    const ViewMap& view;
    Vec2 operator()(Vec2 w) const { return view.to_screen(w); }
};

// Finds the dimension line d1-d2 in world coordinates, `off` away from the measured points, then
// builds the screen segments from it. `label_at` is written last, so an early return leaves it
// empty and the caller makes no label box.
void distance_lines(Annotation& a, const Screen& scr, DistAxis axis, Vec2 p1, Vec2 p2, double off,
                    std::optional<Vec2>& label_at) {
    Vec2 d1;
    Vec2 d2;
    switch (axis) {
    case DistAxis::aligned: {
        const Vec2 delta = p2 - p1;
        const double len = length(delta);
        // Written as a negated comparison so that a NaN length also returns here.
        if (!(len >= 1e-12)) return;
        // Between 1e-12 and 1e-9 the direction counts as zero, so the offset vanishes and the
        // dimension line lies on the measured points themselves.
        const Vec2 u = len > 1e-9 ? Vec2{delta.x / len, delta.y / len} : Vec2{0.0, 0.0};
        // Above a measured segment that is not vertical, to the left of a vertical one.
        const bool flip = u.x < -1e-9 || (std::abs(u.x) <= 1e-9 && u.y < 0.0);
        // Direction (1,0) gives the normal (0,1), and the flipped (-1,0) gives (0,1) as well, so
        // swapping the two references does not move the line to the other side.
        const Vec2 n = flip ? Vec2{u.y, -u.x} : Vec2{-u.y, u.x};
        d1 = p1 + Vec2{off * n.x, off * n.y};
        d2 = p2 + Vec2{off * n.x, off * n.y};
        break;
    }
    case DistAxis::horizontal: {
        // Measured from the point with the larger y: (0,0) and (10,4) with `off` 2 give a line at
        // y = 6 from x = 0 to x = 10.
        const double y = std::max(p1.y, p2.y) + off;
        d1 = {p1.x, y};
        d2 = {p2.x, y};
        break;
    }
    case DistAxis::vertical: {
        const double x = std::max(p1.x, p2.x) + off;
        d1 = {x, p1.y};
        d2 = {x, p2.y};
        break;
    }
    }
    const std::pair<Vec2, Vec2> ext[] = {{scr(p1), scr(d1)}, {scr(p2), scr(d2)}};
    for (const auto& [from, to] : ext) {
        const Vec2 e = to - from;
        const double len = length(e);
        // The extension line runs 4 screen units past the dimension line. The overshoot is added
        // after the conversion to the screen, so it does not change with zoom; a line too short to
        // have a direction gets none.
        const Vec2 end = len > 0.001 ? to + Vec2{4.0 * e.x / len, 4.0 * e.y / len} : to;
        a.lines.push_back(Segment{from, end, 1.0f, a.color});
    }
    const Vec2 s1 = scr(d1);
    const Vec2 s2 = scr(d2);
    a.lines.push_back(Segment{s1, s2, 1.0f, a.color});
    // A dimension line of 18 screen units or less is drawn without arrows.
    if (length(s2 - s1) > 18.0) {
        arrow(a.lines, a.color, s1, s2);
        arrow(a.lines, a.color, s2, s1);
    }
    label_at = mid(s1, s2);
}

// Draws along the 45 degree diagonal, from the centre for a radius or from the opposite side of
// the circle for a diameter. The label offset is added to the screen point, so it stays the same
// at any zoom.
void radial_lines(Annotation& a, const Screen& scr, bool diameter, Vec2 c, double r,
                  std::optional<Vec2>& label_at) {
    const double o = r * kDiag;
    const Vec2 p = scr(c + Vec2{o, o});
    const Vec2 s = scr(diameter ? c - Vec2{o, o} : c);
    a.lines.push_back(Segment{s, p, 1.0f, a.color});
    arrow(a.lines, a.color, p, s);
    if (diameter) arrow(a.lines, a.color, s, p);
    label_at = p + Vec2{18.0, -12.0};
}

void angular_lines(Annotation& a, const Screen& scr, std::pair<Vec2, Vec2> sa,
                   std::pair<Vec2, Vec2> sb, double off, std::optional<Vec2>& label_at) {
    const auto [a1, a2] = sa;
    const auto [b1, b2] = sb;
    const Vec2 da = a2 - a1;
    const Vec2 db = b2 - b1;
    // The cross product equals |da| * |db| * sin(angle), so scaling the limit by both lengths
    // makes the next test depend on the angle alone. Parallel segments have no crossing to centre
    // the arc on and leave `label_at` empty; a NaN fails the comparison and returns too.
    const double c = da.x * db.y - da.y * db.x;
    if (!(std::abs(c) >= 1e-12 * std::max(length(da), 1e-12) * std::max(length(db), 1e-12))) return;
    // Position of the crossing along the first segment's line, which may lie beyond its ends:
    // (0,0)-(2,0) and (5,-1)-(5,1) give c = 4, t = 2.5 and the crossing (5,0).
    const double t = ((b1.x - a1.x) * db.y - (b1.y - a1.y) * db.x) / c;
    const Vec2 x = a1 + Vec2{t * da.x, t * da.y};
    if (!std::isfinite(x.x) || !std::isfinite(x.y)) return;
    // The end of each segment farther from the crossing, the second on a tie.
    const auto far_angle = [&](Vec2 p, Vec2 q) {
        const Vec2 e = length(p - x) > length(q - x) ? p : q;
        return reduced(std::atan2(e.y - x.y, e.x - x.x));
    };
    const double al1 = far_angle(a1, a2);
    const double al2 = far_angle(b1, b2);
    // Brought into [-π, π] so the arc takes the shorter way round: from 350 to 10 degrees the
    // difference -340 becomes +20. Both angles come out of `reduced`, so they are finite and the
    // loops end after at most one turn.
    double sweep = al2 - al1;
    while (sweep > std::numbers::pi) sweep -= kTwoPi;
    while (sweep < -std::numbers::pi) sweep += kTwoPi;
    const double rho = 1.6 * off;
    Path arc{{}, 1.0f, a.color, false};
    // The 24 steps give 25 points; the indices 0, 2, 22 and 24 used for the arrows below depend on
    // that number.
    for (int i = 0; i <= 24; ++i) {
        const double th = al1 + i * sweep / 24.0;
        arc.points.push_back(scr(x + Vec2{rho * std::cos(th), rho * std::sin(th)}));
    }
    // The arrow points are copied out before `arc` is moved into the list, which leaves its own
    // points unusable.
    const Vec2 first = arc.points[0];
    const Vec2 third = arc.points[2];
    const Vec2 last = arc.points[24];
    const Vec2 third_last = arc.points[22];
    a.lines.push_back(std::move(arc));
    arrow(a.lines, a.color, first, third);
    arrow(a.lines, a.color, last, third_last);
    const double phi = al1 + sweep / 2.0;
    label_at = scr(x + Vec2{1.35 * rho * std::cos(phi), 1.35 * rho * std::sin(phi)});
}

// Every point of the shape within a million points of the screen's origin.
bool drawable(const canvas::Shape& shape) {
    // NaN and infinite coordinates fail these comparisons, so they count as out of range too.
    const auto near = [](Vec2 p) { return std::abs(p.x) < 1e6 && std::abs(p.y) < 1e6; };
    if (const auto* s = std::get_if<Segment>(&shape)) return near(s->a) && near(s->b);
    if (const auto* p = std::get_if<Path>(&shape))
        return std::all_of(p->points.begin(), p->points.end(), near);
    if (const auto* m = std::get_if<canvas::Mesh>(&shape))
        return std::all_of(m->vertices.begin(), m->vertices.end(), near);
    return true;
}

// The whole trimmed text has to be one number: "12.5" and "1e3" pass, "12.5mm" and "d1*2" do not.
// `from_chars` also accepts "inf" and "nan", which the final check turns down.
bool is_decimal_number(std::string_view text) {
    const std::string_view t = zendral_base::utf8::trim(text);
    if (t.empty()) return false;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc{} && end == t.data() + t.size() && std::isfinite(v);
}

// The fallback stands in both for a missing variable and for one whose value has no integer form.
std::int64_t header_int(const zendral_model::Drawing& d, std::string_view name,
                        std::int64_t fallback) {
    const zendral_model::HVal* v = d.header.get(name);
    if (v == nullptr) return fallback;
    return v->as_i64().value_or(fallback);
}

bool is_dimensional(ConstraintType t) {
    return t == ConstraintType::distance || t == ConstraintType::angular ||
           t == ConstraintType::radius || t == ConstraintType::diameter;
}

// The exception list reverses the general setting: a listed entity hides its dimensions while they
// are shown, and shows them while they are hidden. One listed reference is enough for the whole
// constraint.
bool dims_shown(const zendral_model::ParametricSettings& s, const zendral_model::Constraint& c) {
    const bool listed = std::any_of(c.refs.begin(), c.refs.end(), [&](const GeomRef& r) {
        return std::find(s.dimExceptions.begin(), s.dimExceptions.end(), r.handle) !=
               s.dimExceptions.end();
    });
    return s.dimsVisible != listed;
}

} // namespace

// The point that stands for a reference, or none when the entity is gone or has no such part.
// Points and circles ignore the sub-kind, while a line taken whole is represented by its middle.
std::optional<Vec2> ref_point(const zendral_model::Drawing& d, const GeomRef& ref) {
    const Entity* e = find(d, ref.handle);
    if (e == nullptr) return std::nullopt;
    const SubKind sub = ref.sub.kind;
    if (const Line* l = e->kind.get<Line>()) {
        if (sub == SubKind::start) return xy(l->a);
        if (sub == SubKind::end) return xy(l->b);
        if (sub == SubKind::mid || sub == SubKind::whole) return mid(xy(l->a), xy(l->b));
        return std::nullopt;
    }
    if (const Point* p = e->kind.get<Point>()) return xy(p->p);
    if (const Circle* c = e->kind.get<Circle>()) return xy(c->center);
    if (const Arc* a = e->kind.get<Arc>()) {
        const Vec2 c = xy(a->center);
        const double r = std::abs(a->radius);
        const auto on = [&](double ang) { return c + Vec2{r * std::cos(ang), r * std::sin(ang)}; };
        const double start = reduced(a->start);
        if (sub == SubKind::start) return on(start);
        if (sub == SubKind::end) return on(reduced(a->end));
        if (sub == SubKind::mid) {
            // The sweep runs in the direction of growing angle, through zero if need be: 350 to 10
            // degrees is 20, with the middle at 0. Equal ends count as a full turn, which puts the
            // middle opposite the start.
            const double s = reduced(reduced(a->end) - start);
            return on(start + (s <= 1e-9 ? std::numbers::pi : s / 2.0));
        }
        // Other sub-kinds of an arc, the whole arc among them, resolve to its centre.
        return c;
    }
    if (const LwPolyline* p = e->kind.get<LwPolyline>()) {
        if (sub == SubKind::vertex) {
            if (ref.sub.index >= p->vertices.size()) return std::nullopt;
            return p->vertices[ref.sub.index].p;
        }
        if (sub == SubKind::segment) {
            const auto seg = poly_segment(*p, ref.sub.index);
            if (!seg) return std::nullopt;
            return mid(seg->first, seg->second);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Fixed notation without trailing zeros: with two decimals 12.5 gives "12.5" and 90 gives "90".
std::string trim_num(int decimals, double value) {
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 20), value);
    // `snprintf` returns a negative number on failure and the untruncated length otherwise; the
    // clamp turns both into a valid length, with failure giving an empty text.
    std::string out(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
    // Without a decimal point the zeros are significant: "100" must not become "1".
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        while (!out.empty() && out.back() == '.') out.pop_back();
    }
    return out;
}

// The extra 22 units of width hold the lock and the margins: a text of 40 by 12 gets a box of 62
// by 16, with the lock 3 from the left and 1.5 from the top, and the text starting at 19, which
// leaves 3 on its right.
LabelBox label_box(Vec2 at, Vec2 text_size) {
    const double w = text_size.x + 22.0;
    const double h = text_size.y + 4.0;
    LabelBox b;
    b.box = {static_cast<float>(at.x - w / 2.0), static_cast<float>(at.y - h / 2.0),
             static_cast<float>(at.x + w / 2.0), static_cast<float>(at.y + h / 2.0)};
    b.lock_at = {b.box.min_x + 3.0, b.box.min_y + (b.box.height() - 13.0) / 2.0};
    b.text_at = Vec2{b.box.min_x + 19.0, b.box.min_y + 2.0};
    return b;
}

// Builds annotations in the order of the drawing's constraints. The constraint supplies name,
// expression and references; its glyph, matched by id, supplies the measured value and whether it
// is satisfied.
std::vector<Annotation> annotations(const zendral_model::Drawing& d, std::span<const Glyph> glyphs,
                                    const ViewMap& view, const TextMeasure& measure) {
    std::vector<Annotation> out;
    std::unordered_map<std::uint32_t, const Glyph*> by_id;
    // With duplicate ids the first glyph wins. The map points into `glyphs`, which outlives it.
    for (const Glyph& g : glyphs) by_id.try_emplace(g.id, &g);
    const zendral_model::ParametricSettings& settings = d.parametric.settings;
    const std::int64_t lunits = header_int(d, "LUNITS", 2);
    const std::int64_t luprec = header_int(d, "LUPREC", 4);
    // 26 screen units expressed in world units, so at scale 2 the offset is 13. The lower bound
    // keeps a zero scale from dividing by zero.
    const double off = 26.0 / std::max(view.scale, 1e-300);
    const Screen scr{view};
    // A label just outside the view is still kept, since its box may reach into it.
    const Rect grown{view.rect.min_x - 40.0f, view.rect.min_y - 40.0f, view.rect.max_x + 40.0f,
                     view.rect.max_y + 40.0f};

    std::size_t seen = 0;
    for (const zendral_model::Constraint& c : d.constraints) {
        if (!is_dimensional(c.kind.type)) continue;
        // Counted before the visibility check, so hidden dimensional constraints use up the limit
        // too.
        if (++seen > kMaxAnnotations) break;
        if (!dims_shown(settings, c)) continue;

        Annotation a;
        a.id = c.id;
        a.kind = std::string(c.kind.name());
        a.name = c.name;
        a.expr = c.expr;
        const auto g = by_id.find(c.id);
        const Glyph* glyph = g == by_id.end() ? nullptr : g->second;
        // A constraint without a glyph is drawn in the normal colour, not as failing.
        a.color = glyph != nullptr && !glyph->satisfied ? kDimFailing : kDimNormal;
        std::string value = c.expr;
        // The measured value replaces a plain number only; a formula such as "d1*2" stays in the
        // label as typed. An angular constraint d1 typed as "90" and measured at 90 reads
        // "d1=90°".
        if (glyph != nullptr && glyph->value && is_decimal_number(c.expr)) {
            value = c.kind.type == ConstraintType::angular
                        ? trim_num(2, *glyph->value) + "\u00B0"
                        : zendral_engine::units::format_distance(*glyph->value, lunits, luprec);
        }
        a.label = c.name + "=" + value;

        std::optional<Vec2> label_at;
        switch (c.kind.type) {
        case ConstraintType::distance: {
            std::optional<std::pair<Vec2, Vec2>> pts;
            // With two or more references the first two must both resolve to points; there is no
            // falling back to a segment. A lone reference has to name a segment, whose ends are
            // measured.
            if (c.refs.size() >= 2) {
                const auto p1 = ref_point(d, c.refs[0]);
                const auto p2 = ref_point(d, c.refs[1]);
                if (p1 && p2) pts = std::pair{*p1, *p2};
            } else if (c.refs.size() == 1) {
                pts = ref_segment(d, c.refs[0]);
            }
            if (pts) distance_lines(a, scr, c.kind.axis, pts->first, pts->second, off, label_at);
            break;
        }
        case ConstraintType::radius:
        case ConstraintType::diameter: {
            if (c.refs.empty()) break;
            const Entity* e = find(d, c.refs[0].handle);
            if (e == nullptr) break;
            const bool dia = c.kind.type == ConstraintType::diameter;
            if (const Circle* ci = e->kind.get<Circle>()) {
                radial_lines(a, scr, dia, xy(ci->center), ci->radius, label_at);
            } else if (const Arc* ar = e->kind.get<Arc>()) {
                radial_lines(a, scr, dia, xy(ar->center), ar->radius, label_at);
            }
            break;
        }
        case ConstraintType::angular: {
            if (c.refs.size() < 2) break;
            const auto sa = ref_segment(d, c.refs[0]);
            const auto sb = ref_segment(d, c.refs[1]);
            if (sa && sb) angular_lines(a, scr, *sa, *sb, off, label_at);
            break;
        }
        default:
            break;
        }
        if (label_at && grown.contains(*label_at)) {
            a.box = label_box(*label_at, measure(a.label, 11.5f));
            if (a.label.empty()) a.box->text_at.reset();
        }
        // Geometry far off (or beyond the range of numbers) on the screen is
        // left undrawn rather than handed to the painter.
        if (!std::all_of(a.lines.begin(), a.lines.end(), drawable)) a.lines.clear();
        // Added even when it has neither lines nor a box, so the result still carries its id, name
        // and expression.
        out.push_back(std::move(a));
    }
    return out;
}

// The order of the shapes matters: the nearly opaque box covers the lines beneath it, and the lock
// and text go on top. An annotation without a box still has its lines painted.
void paint_annotation(Shapes& out, const Annotation& a, Color32 model_bg) {
    out.insert(out.end(), a.lines.begin(), a.lines.end());
    if (!a.box) return;
    const Rect& b = a.box->box;
    out.push_back(FilledRect{{b.min_x, b.min_y}, {b.max_x, b.max_y}, fade(model_bg, 0.85), 2.0f});
    lock(out, a.box->lock_at, 13.0 / 16.0, a.color);
    // The size has to match the one given to `measure` in `annotations`, or the text no longer
    // fits its box.
    if (a.box->text_at) out.push_back(canvas::Text{*a.box->text_at, 11.5f, a.color, a.label});
}

// Shows the expression as typed, where the label may show the measured value instead. Only the
// kind is translated, along with the sentence around it.
std::string label_tip(const Annotation& a) {
    const std::pair<std::string_view, std::string> v[] = {
        {"kind", tr(a.kind)}, {"name", a.name}, {"expression", a.expr}};
    return fill(tr("{kind} constraint {name} = {expression}  (double-click to edit)"), v);
}

} // namespace zendral_ui::parametric
