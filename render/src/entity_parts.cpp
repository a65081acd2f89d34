// The renderer's one switch over the entity kinds: how an entity shows at
// the annotation scale, its common properties resolved once, and its
// geometry turned into display primitives.

#include "entity_parts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <variant>

#include "fill.hpp"
#include "linetype.hpp"
#include "linetype_text.hpp"
#include "mline.hpp"
#include "point.hpp"
#include "wide.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_model/anno_display.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/dim_arrowhead.hpp"
#include "zendral_render/hatch.hpp"
#include "zendral_render/plotstyle.hpp"
#include "zendral_render/table.hpp"
#include "zendral_render/text.hpp"
#include "zendral_render/tolerance.hpp"

namespace zendral_render {

using zendral_model::KindId;
using zendral_model::Prim;

namespace {

constexpr std::uint8_t kMaxTransparency = 90;
constexpr std::size_t kMaxCircleSegments = 4096;

// A header integer read leniently; none when absent or unreadable.
std::optional<std::int64_t> header_int(const Drawing& d, std::string_view name) {
    const zendral_model::HVal* v = d.header.get(name);
    return v ? v->as_i64() : std::nullopt;
}

// FILLMODE: only a readable 0 turns fills off.
bool fills_on(const Builder& b, const Drawing& d) {
    return b.opts.fill && header_int(d, "FILLMODE") != std::optional<std::int64_t>(0);
}

// How an annotative entity drawn at depth 0 shows. In its own space the
// drawing's current annotation scale decides; in a viewport's contents (no
// owner handle) the viewport's scale picks the matching annotation scale.
zendral_model::AnnoDisplay anno_display(const Ctx& ctx, const Entity& e) {
    using zendral_model::AnnoDisplay;
    const Drawing& d = *ctx.drawing;
    if (ctx.handle.value != 0) return d.anno_draw(e);
    const double v = 1.0 / ctx.scale();
    for (const zendral_model::AnnoScale& s : e.common.annoScales)
        if (zendral_model::anno::same_factor(s.factor(), v)) return {AnnoDisplay::Scaled{v}};
    if (header_int(d, "ANNOALLVISIBLE") == std::optional<std::int64_t>(0))
        return {AnnoDisplay::Hidden{}};
    return {AnnoDisplay::Scaled{e.common.annoScales.front().factor()}};
}

std::uint8_t entity_transparency(const Ctx& ctx, const Common& c, const Resolved& r) {
    std::uint8_t t = 0;
    switch (c.transparency.kind) {
    case zendral_model::Transparency::Kind::ByLayer:
        t = r.layer_transparency;
        break;
    case zendral_model::Transparency::Kind::ByBlock:
        t = ctx.inherited_transparency;
        break;
    case zendral_model::Transparency::Kind::Percent:
        t = c.transparency.percent;
        break;
    }
    return std::min(t, kMaxTransparency);
}

std::vector<Vec2> tessellated(const zendral_geom::Segment& s, double tolerance) {
    std::vector<Vec2> pts;
    s.tessellate(tolerance, pts);
    return pts;
}

// A construction line or ray, written straight into the list: consumers clip
// it to their view, so it neither is cut nor grows the bounds.
void infinite(Builder& b, const Ctx& ctx, const Working& w, const Prim::Ray& r) {
    const Vec2 base = ctx.transform.apply(r.base);
    const Vec2 dir = ctx.transform.apply_vec(r.dir).unit();
    Ink ink = w.ink;
    if (b.styler) ink = b.styler->apply(w.ink, b.named, b.opts.lineweights, 0.0f).first;
    DPrim d;
    d.handle = ctx.handle.value;
    d.width = 0.0f;
    d.first = static_cast<std::uint32_t>(b.list.points.size());
    d.count = 2;
    d.rgb = {ink.rgb.r, ink.rgb.g, ink.rgb.b};
    d.fg = ink.fg;
    d.transparency = b.transparency;
    d.kind = r.is_ray ? kRay : kXLine;
    b.list.points.push_back(base);
    b.list.points.push_back(dir);
    b.list.prims.push_back(d);
}

// The planar primitives of the simple kinds, each piece stroked by itself.
void draw_prims(Builder& b, const Ctx& ctx, const Working& w, std::span<const Prim> prims) {
    for (const Prim& p : prims) {
        p.visit(zendral_base::Overloaded{
                    [&](const Prim::Seg& s) { stroke(b, ctx, w, tessellated(s, w.tolerance)); },
                    [&](const Prim::Circle& c) {
                        stroke(b, ctx, w, circle_points(c.center, c.radius, w.tolerance));
                    },
                    [&](const Prim::Ellipse& el) {
                        std::vector<Vec2> pts;
                        el.tessellate(w.tolerance, pts);
                        stroke(b, ctx, w, pts);
                    },
                    [&](const Prim::Spline& s) { stroke(b, ctx, w, s.tessellate(w.tolerance)); },
                    [&](const Prim::Point&) {},
                    [&](const Prim::Ray& r) { infinite(b, ctx, w, r); },
                    [&](const Prim::Fill& f) {
                        const std::vector<Vec2> tris = fill::triangulate_evenodd({f.outline});
                        b.tris_at(ctx.handle, w.ink, tris, ctx.transform);
                    },
                });
    }
}

void draw_point(Builder& b, const Ctx& ctx, const Working& w, const zendral_model::Point& p) {
    const Drawing& d = *ctx.drawing;
    const double size = point_size(d, b.opts.point_view / ctx.scale());
    const std::int64_t mode = header_int(d, "PDMODE").value_or(0);
    const point::Figure f = point::figure(mode, size, p.p.xy(), p.angle, w.tolerance);
    if (f.dot) b.point(ctx, w.ink, p.p.xy());
    for (const std::vector<Vec2>& line : f.lines) b.polyline(ctx, w.ink, line, w.width);
}

bool is_wide(const zendral_model::LwPolyline& pl) {
    if (pl.const_width > 0.0) return true;
    return std::any_of(pl.vertices.begin(), pl.vertices.end(),
                       [](const auto& v) { return v.start_width > 0.0 || v.end_width > 0.0; });
}

void draw_polyline(Builder& b, const Ctx& ctx, const Working& w,
                   const zendral_model::LwPolyline& pl) {
    const zendral_geom::Polyline path{pl.vertices, pl.closed};
    if (is_wide(pl) && fills_on(b, *ctx.drawing)) {
        if (!w.linetype) {
            b.tris_at(ctx.handle, w.ink, fill::wide_polyline(pl, w.tolerance), ctx.transform);
            return;
        }
        const wide::Dashed dashes =
            wide::dashed(pl, *w.linetype, w.tolerance, w.ltscale, w.min_pattern);
        b.tris_at(ctx.handle, w.ink, dashes.triangles, ctx.transform);
        for (const std::vector<Vec2>& piece : dashes.pieces) {
            if (piece.size() == 1)
                b.point(ctx, w.ink, piece.front());
            else
                b.polyline(ctx, w.ink, piece, w.width);
        }
        return;
    }
    // A wide polyline without fills shows its centre line; a thin one with a
    // linetype and without plinegen restarts the pattern at every vertex.
    if (is_wide(pl) || pl.plinegen || !w.linetype) {
        stroke(b, ctx, w, path.tessellate(w.tolerance));
        return;
    }
    for (const zendral_geom::Segment& s : path.segments())
        stroke(b, ctx, w, tessellated(s, w.tolerance));
}

// Two triangles when filled, else the outline through corners 1, 2, 4, 3.
void draw_solid(Builder& b, const Ctx& ctx, const Working& w, const zendral_model::Solid& s) {
    const Vec2 c1 = s.corners[0].xy();
    const Vec2 c2 = s.corners[1].xy();
    const Vec2 c3 = s.corners[2].xy();
    const Vec2 c4 = s.corners[3].xy();
    if (fills_on(b, *ctx.drawing)) {
        const std::vector<Vec2> tris{c1, c2, c4, c1, c4, c3};
        b.tris_at(ctx.handle, w.ink, tris, ctx.transform);
    } else {
        const std::vector<Vec2> outline{c1, c2, c4, c3, c1};
        b.polyline(ctx, w.ink, outline, w.width);
    }
}

// A raster image shows as its frame and the frame's two diagonals.
void draw_image(Builder& b, const Ctx& ctx, const Working& w, const zendral_model::Image& im) {
    const Vec2 a = im.insert.xy();
    const Vec2 bb = a + im.u.xy() * im.size.x;
    const Vec2 c = bb + im.v.xy() * im.size.y;
    const Vec2 d = a + im.v.xy() * im.size.y;
    const std::vector<Vec2> frame{a, bb, c, d, a};
    const std::vector<Vec2> diag1{a, c};
    const std::vector<Vec2> diag2{bb, d};
    b.polyline(ctx, w.ink, frame, w.width);
    b.polyline(ctx, w.ink, diag1, w.width);
    b.polyline(ctx, w.ink, diag2, w.width);
}

void draw_wipeout(Builder& b, const Ctx& ctx, const Working& w, const zendral_model::Wipeout& wo) {
    if (b.opts.fill) {
        const std::size_t before = b.list.prims.size();
        b.tris_at(ctx.handle, w.ink, fill::triangulate_evenodd({wo.boundary}), ctx.transform);
        if (b.list.prims.size() > before) b.list.prims.back().kind = kMask;
    }
    const std::int64_t frame = header_int(*ctx.drawing, "WIPEOUTFRAME").value_or(1);
    if (frame == 0 || (frame == 2 && b.plot)) return;
    std::vector<Vec2> outline = wo.boundary;
    if (!outline.empty()) outline.push_back(outline.front());
    b.polyline(ctx, w.ink, outline, w.width);
}

// A dimension with a block shows that block's entities in place (moved by
// the offset the file placed it at); each one spends a unit of the
// block-expansion budget shared with block references. One without a block (annotative ones among them: their block is dropped
// when they are scaled) is drawn from its definition points.
void draw_dimension(Builder& b, const Ctx& ctx, const Entity& e, const Working& w,
                    const zendral_model::Dimension& dim) {
    const std::shared_ptr<const zendral_model::Block>* block =
        dim.block ? ctx.drawing->block(*dim.block) : nullptr;
    if (!block) {
        dimension(b, ctx, e, dim, w.linetype, w.width, w.ltscale);
        return;
    }
    if (ctx.depth >= kMaxDepth) return;
    // A dimension inside its own block (directly or through references) is
    // a cycle, cut where it comes back.
    if (!block_cycles(b).enters(ctx.chain, **block)) return;
    // The block stands where another program placed it, or where the
    // definition points are.
    Ctx sub = sub_ctx(ctx, e, Mat3::translate(dim.block_shift()));
    sub.chain = ctx.chain.with(**block);
    for (const zendral_model::EntityPtr& inner : (*block)->entities) {
        if (b.list.inserts != std::numeric_limits<std::uint64_t>::max()) ++b.list.inserts;
        if (b.shared_inserts) {
            if (b.shared_inserts->fetch_add(1, std::memory_order_relaxed) >= kInsertBudget) return;
        } else if (b.list.inserts > kInsertBudget) {
            return;
        }
        entity(b, sub, *inner);
    }
}

// Leader arrowheads grow with the style's DIMSCALE, else the header's; a
// leader without a style keeps the default style's factor of 1.
double leader_arrow_scale(const Drawing& d, const zendral_model::DimStyle* style) {
    if (!style) return 1.0;
    auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (positive(style->scale)) return style->scale;
    if (const zendral_model::HVal* v = d.header.get("DIMSCALE")) {
        const std::optional<double> h = v->as_f64();
        if (h && positive(*h)) return *h;
    }
    return 1.0;
}

void draw_leader(Builder& b, const Ctx& ctx, const Working& w, const zendral_model::Leader& l) {
    std::vector<Vec2> pts;
    pts.reserve(l.vertices.size());
    for (const zendral_geom::Vec3& v : l.vertices) pts.push_back(v.xy());
    // One curve, so a linetype's dashes run on through the vertices.
    stroke(b, ctx, w, pts);
    if (pts.size() < 2 || !l.arrow) return;

    const zendral_model::DimStyle* style = ctx.drawing->dim_style(l.style);
    double size = 0.18;
    dim::Arrowhead kind; // closed filled
    if (style) {
        size = style->arrowSize;
        kind = dim::Arrowhead::parse(style->leaderArrowBlock);
    }
    size *= leader_arrow_scale(*ctx.drawing, style);
    const Vec2 v = pts[0] - pts[1];
    const double len = v.len();
    const Vec2 dir = len > 1e-9 ? v * (1.0 / len) : Vec2{0, 0};
    const dim::ArrowGeom g = dim::arrowhead(kind, pts[0], dir, size);
    for (const std::vector<Vec2>& line : g.lines) b.polyline(ctx, w.ink, line, w.width);
    b.tris_at(ctx.handle, w.ink, g.tris, ctx.transform);
}

// The horizontal landing line from the landing point, `dogleg` long, away
// from the content's insertion point.
void landing_line(Builder& b, const Ctx& ctx, const Working& w, Vec2 landing, double content_x,
                  double dogleg) {
    const double d = landing.x > content_x ? -dogleg : dogleg;
    const std::vector<Vec2> line{landing, {landing.x + d, landing.y}};
    b.polyline(ctx, w.ink, line, w.width);
}

void draw_mleader(Builder& b, const Ctx& ctx, const Entity& e, const Working& w,
                  const zendral_model::MLeader& ml) {
    const std::vector<std::vector<Vec2>> paths = ml.leader_paths();
    for (const std::vector<Vec2>& path : paths) {
        // Leader lines ignore the linetype.
        b.polyline(ctx, w.ink, path, w.width);
        if (path.size() < 2) continue;
        // A plain filled arrow of the stored size, whatever the style says.
        const Vec2 v = path[0] - path[1];
        const double len = v.len();
        const Vec2 u = len > 1e-9 ? v * (1.0 / len) : Vec2{0, 0};
        const double s = ml.arrowSize;
        const Vec2 base = path[0] - u * s;
        const Vec2 n{-u.y, u.x};
        const std::vector<Vec2> tri{path[0], base + n * (s / 6), base - n * (s / 6)};
        b.tris_at(ctx.handle, w.ink, tri, ctx.transform);
    }
    const Vec2 landing = ml.landing.xy();
    if (ml.text) {
        // Shown even without leaders or dogleg: a line of length 0 then.
        landing_line(b, ctx, w, landing, ml.text->insert.x, ml.dogleg);
        // The text shows whatever the text switch says.
        mtext(b, ctx, *ml.text, w.ink, w.width);
        return;
    }
    if (ml.block) {
        if (ml.dogleg > 0.0 && !ml.leaders.empty())
            landing_line(b, ctx, w, landing, ml.block->insert.x, ml.dogleg);
        insert(b, ctx, e, *ml.block, w.ink);
    }
}

} // namespace

void stroke(Builder& b, const Ctx& ctx, const Working& w, const std::vector<Vec2>& points) {
    if (points.size() < 2) return;
    if (!w.linetype) {
        b.polyline(ctx, w.ink, points, w.width);
        return;
    }
    for (const std::vector<Vec2>& piece :
         linetype::apply(points, *w.linetype, w.ltscale, w.min_pattern)) {
        if (piece.size() == 1)
            b.point(ctx, w.ink, piece.front());
        else
            b.polyline(ctx, w.ink, piece, w.width);
    }
    if (!b.opts.text) return;
    for (const zendral_fonts::Shaped& run :
         linetype_text::texts(*ctx.drawing, points, *w.linetype, w.ltscale, w.min_pattern))
        b.shaped(ctx, w.ink, run, w.width);
}

std::vector<Vec2> circle_points(Vec2 center, double radius, double tolerance) {
    const double r = std::fabs(radius);
    std::size_t n = 1;
    if (std::isfinite(r) && r > 1e-9) {
        // A NaN tolerance falls to the floor of a millionth of the radius.
        double e = r * 1e-6;
        if (tolerance > e) e = tolerance;
        const double c = std::clamp(1.0 - std::min(r, e) / r, -1.0, 1.0);
        const double theta = 2.0 * std::acos(c);
        if (theta <= 1e-6) {
            n = kMaxCircleSegments;
        } else {
            const double segments = std::ceil(zendral_geom::kTau / theta);
            n = segments >= static_cast<double>(kMaxCircleSegments)
                    ? kMaxCircleSegments
                    : std::max<std::size_t>(1, static_cast<std::size_t>(segments));
        }
    }
    std::vector<Vec2> pts;
    pts.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = zendral_geom::kTau * static_cast<double>(i) / static_cast<double>(n);
        pts.push_back({center.x + r * std::cos(a), center.y + r * std::sin(a)});
    }
    // Closed exactly: sin(2π) is not quite 0 in floating point.
    pts.push_back(pts.front());
    return pts;
}

double point_size(const Drawing& drawing, double reference) {
    double size = 0.0;
    if (const zendral_model::HVal* v = drawing.header.get("PDSIZE")) {
        const std::optional<double> f = v->as_f64();
        if (f && std::isfinite(*f)) size = *f;
    }
    if (size > 0.0) return size;
    if (size == 0.0) return reference * 0.05;
    return reference * (-size / 100.0);
}

void entity_parts(Builder& b, const Ctx& ctx, const Entity& e) {
    const KindId kind = e.kind.id();

    if (ctx.depth == 0 && !e.common.annoScales.empty() &&
        zendral_model::anno::annotation_capable(e)) {
        const zendral_model::AnnoDisplay show = anno_display(ctx, e);
        if (std::holds_alternative<zendral_model::AnnoDisplay::Hidden>(show.v)) return;
        if (const auto* s = std::get_if<zendral_model::AnnoDisplay::Scaled>(&show.v)) {
            Entity copy = zendral_model::anno::anno_scaled(e, s->factor);
            copy.common.annoScales.clear();
            entity_parts(b, ctx, copy);
            return;
        }
    }

    const Resolved r = resolve_common(ctx, e.common, b.plot);
    if (!r.visible) return;
    if (b.opts.transparency) b.transparency = entity_transparency(ctx, e.common, r);

    Working w;
    w.linetype = r.linetype;
    w.ltscale = r.ltscale;
    w.ink = r.ink;
    // The plot style's linetype lives in the styler, which hands out a copy.
    std::optional<zendral_model::Linetype> styled;
    if (b.styler) {
        std::visit(zendral_base::Overloaded{
                       [](const plotstyle::KeepLinetype&) {},
                       [&](const plotstyle::Continuous&) { w.linetype = nullptr; },
                       [&](const zendral_model::Linetype& lt) {
                           styled = lt;
                           w.linetype = &*styled;
                       },
                   },
                   b.styler->linetype(r.ink, b.named));
    }
    const double scale = ctx.scale();
    w.tolerance = b.opts.tolerance / scale;
    w.min_pattern = b.opts.min_pattern / scale;
    w.width = b.opts.lineweights ? r.width : 0.0f;

    switch (kind) {
    case KindId::Point:
        draw_point(b, ctx, w, *e.kind.get<zendral_model::Point>());
        return;
    case KindId::LwPolyline:
        draw_polyline(b, ctx, w, *e.kind.get<zendral_model::LwPolyline>());
        return;
    case KindId::Solid:
        draw_solid(b, ctx, w, *e.kind.get<zendral_model::Solid>());
        return;
    case KindId::Trace:
        draw_solid(b, ctx, w, *e.kind.get<zendral_model::Trace>());
        return;
    case KindId::Text:
        // No linetype applies to text.
        if (b.opts.text) {
            const zendral_model::Text& t = *e.kind.get<zendral_model::Text>();
            // With fills shown, glyphs kept as text are drawn from their
            // records: their contours are not needed.
            b.shaped(ctx, w.ink,
                     place_text_entity(*ctx.drawing, t, t.value, !text_fills_shown(b, ctx),
                                       text_view(b, ctx)),
                     w.width);
        }
        return;
    case KindId::MText:
        if (b.opts.text) mtext(b, ctx, *e.kind.get<zendral_model::MText>(), w.ink, w.width);
        return;
    case KindId::AttDef: {
        // A definition shows its tag, whatever the text switch says.
        const zendral_model::Attrib& a = *e.kind.get<zendral_model::Attrib>();
        b.shaped(ctx, w.ink,
                 place_text_entity(*ctx.drawing, a.text, a.tag, !text_fills_shown(b, ctx)),
                 w.width);
        return;
    }
    case KindId::Leader:
        draw_leader(b, ctx, w, *e.kind.get<zendral_model::Leader>());
        return;
    case KindId::MLeader:
        draw_mleader(b, ctx, e, w, *e.kind.get<zendral_model::MLeader>());
        return;
    case KindId::Insert:
        insert(b, ctx, e, *e.kind.get<zendral_model::Insert>(), w.ink);
        return;
    case KindId::Dimension:
        draw_dimension(b, ctx, e, w, *e.kind.get<zendral_model::Dimension>());
        return;
    case KindId::Hatch:
        hatch::draw(b, ctx, e, *e.kind.get<zendral_model::Hatch>(), w.ink, w.width, w.tolerance);
        return;
    case KindId::MLine:
        mline::draw(b, ctx, e, *e.kind.get<zendral_model::MLine>(), w.ink, w.width, w.tolerance);
        return;
    case KindId::Tolerance:
        // Frames are drawn solid: no linetype applies.
        tolerance::draw(b, ctx, e, *e.kind.get<zendral_model::Tolerance>(), w.width, w.tolerance);
        return;
    case KindId::Table: {
        const zendral_model::Table& t = *e.kind.get<zendral_model::Table>();
        // One whose cells could not be read is drawn by its kept block, as a
        // reference to that block in its place would be.
        if (const std::optional<zendral_model::Insert> ref = t.kept_reference()) {
            insert(b, ctx, e, *ref, w.ink);
            return;
        }
        // Borders and fills carry their own colours and lineweights; no
        // linetype applies.
        table::draw(b, ctx, e, t, w.ink, w.width);
        return;
    }
    case KindId::Image:
        draw_image(b, ctx, w, *e.kind.get<zendral_model::Image>());
        return;
    case KindId::Wipeout:
        draw_wipeout(b, ctx, w, *e.kind.get<zendral_model::Wipeout>());
        return;
    case KindId::Unknown:
        // Proxies keep their data only; they show nothing.
        return;
    default:
        // Lines, circles, arcs, ellipses, splines, helices, 3D polylines,
        // rays, construction lines, 3D faces, regions and viewport frames:
        // their planar primitives, each one stroked by itself.
        draw_prims(b, ctx, w, e.kind.prims());
        return;
    }
}

} // namespace zendral_render
