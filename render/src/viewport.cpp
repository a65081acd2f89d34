#include "zendral_render/viewport.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/detail/space_build.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_render/pen.hpp"
#include "zendral_render/plotstyle.hpp"
#include "zendral_render/space.hpp"

namespace zendral_render {

using zendral_model::KindId;

namespace {

bool positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

bool finite_box(const Bounds2& r) {
    return r.is_valid() && r.min.is_finite() && r.max.is_finite();
}

bool overlaps(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The vertices of a primitive; none when its range lies outside the list.
std::span<const Vec2> vertices_of(const DisplayList& l, const DPrim& p) {
    const std::vector<Vec2>& v = p.kind == kTris || p.kind == kMask ? l.tris : l.points;
    if (std::size_t{p.first} + p.count > v.size()) return {};
    return std::span(v).subspan(p.first, p.count);
}

// The model-space window the viewport looks at: the clip region's bounding
// rectangle taken back through the view, with a margin so that entities whose
// estimated box falls just short of the edge are still drawn.
Bounds2 view_window(const zendral_model::Viewport& vp, const Bounds2& rect, double s) {
    // An empty rectangle clips everything away: only what is never culled is drawn.
    if (rect.is_empty()) return Bounds2::empty();
    const Vec2 half{rect.width() / (2.0 * s), rect.height() / (2.0 * s)};
    const Vec2 vc{vp.viewCenter.x, vp.viewCenter.y};
    const Vec2 c = vc + (rect.center() - Vec2{vp.center.x, vp.center.y}) / s;
    Bounds2 w{c - half, c + half};
    if (w.is_valid()) {
        const double m = 0.1 * std::max(half.x, half.y);
        w.min -= Vec2{m, m};
        w.max += Vec2{m, m};
    }
    return w;
}

// Room for `extra` more elements, growing geometrically: the layout list
// takes the viewports' primitives one viewport after another.
template <class T>
void reserve_growing(std::vector<T>& v, std::size_t extra) {
    const std::size_t need = v.size() + extra;
    if (need <= v.capacity()) return;
    v.reserve(std::max(need, v.capacity() * 2));
    detail::prefer_huge_pages(v);
}

} // namespace

namespace detail {
// How a model-space entity is culled against a viewport's window.
enum class ViewportCull : std::uint8_t {
    ByBox,  // drawn when its box overlaps the window
    Always, // infinite lines, and entities without a box
    Never,  // viewports of model space are not drawn inside viewports
};
} // namespace detail
using detail::ViewportCull;

// Every viewport of a layout looks at the same model space: its entities are
// listed and measured once per build, in parallel, instead of once per
// viewport (16 viewports over a million entities measured them 16 million
// times).
struct detail::ModelBoxes {
    const Drawing* drawing = nullptr;
    std::vector<const Entity*> entities; // model space in draw order
    std::vector<Bounds2> boxes;
    std::vector<ViewportCull> cull;
};

namespace {

std::shared_ptr<const detail::ModelBoxes> measure_model(const Drawing& drawing) {
    auto m = std::make_shared<detail::ModelBoxes>();
    m->drawing = &drawing;
    m->entities.reserve(drawing.model.size());
    for (const auto& e : drawing.model.iter()) m->entities.push_back(e.get());
    const std::size_t n = m->entities.size();
    m->boxes.assign(n, Bounds2::empty());
    m->cull.assign(n, ViewportCull::Always);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, kChunk),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                              const Entity& e = *m->entities[i];
                              switch (e.kind.id()) {
                              case KindId::Viewport:
                                  m->cull[i] = ViewportCull::Never;
                                  continue;
                              case KindId::Ray:
                              case KindId::XLine:
                                  continue;
                              default:
                                  break;
                              }
                              m->boxes[i] = zendral_model::extents::entity_bounds(drawing, e, 0);
                              if (!m->boxes[i].is_empty()) m->cull[i] = ViewportCull::ByBox;
                          }
                      });
    return m;
}

} // namespace

void detail::take_glyphs(DisplayList& from, DisplayList& to) {
    for (PlotText& t : from.texts) {
        if (t.prim >= from.prims.size()) continue; // the two sentinels, or stale
        if (to.texts.size() >= PlotText::kCut) continue;
        const std::uint64_t slot = to.texts.size() + 1;
        DPrim& p = from.prims[t.prim];
        p.handle = (p.handle & 0xFFFFFFFFu) | (slot << 32);
        t.prim = PlotText::kRelink;
        to.texts.push_back(std::move(t));
    }
    from.texts.clear();
}

namespace {

// The scale of a viewport that can show model space (paper units per model
// unit); none for one switched off or without a usable size or view.
std::optional<double> viewport_scale(const zendral_model::Viewport& vp) {
    if (!vp.on) return std::nullopt;
    if (!positive_finite(vp.width) || !positive_finite(vp.height) ||
        !positive_finite(vp.viewHeight))
        return std::nullopt;
    const Vec2 center{vp.center.x, vp.center.y};
    if (!center.is_finite() || !vp.viewCenter.is_finite()) return std::nullopt;
    const double s = vp.height / vp.viewHeight;
    if (!positive_finite(s)) return std::nullopt;
    return s;
}

// The measured model space of the build, measured now on its first use.
const detail::ModelBoxes& model_of(Builder& out, const Drawing& drawing) {
    if (!out.model_boxes || out.model_boxes->drawing != &drawing)
        out.model_boxes = measure_model(drawing);
    return *out.model_boxes;
}

// Whether a viewport looking at `window` draws the i-th model-space entity:
// its box meets the window, or it is an infinite line or has no box.
bool in_view(const detail::ModelBoxes& model, std::size_t i, const Bounds2& window) {
    switch (model.cull[i]) {
    case ViewportCull::Never:
        return false;
    case ViewportCull::Always:
        return true;
    case ViewportCull::ByBox:
        break;
    }
    return window.is_valid() && overlaps(window, model.boxes[i]);
}

} // namespace

std::size_t detail::entities_shown(Builder& out, const Drawing& drawing,
                                   const zendral_model::Viewport& vp, const Bounds2& rect) {
    const std::optional<double> s = viewport_scale(vp);
    if (!s) return 0;
    const Bounds2 window = view_window(vp, rect, *s);
    const detail::ModelBoxes& model = model_of(out, drawing);
    std::size_t n = 0;
    for (std::size_t i = 0; i < model.entities.size(); ++i) n += in_view(model, i, window) ? 1 : 0;
    return n;
}

void contents(Builder& out, const Drawing& drawing, const zendral_model::Viewport& vp,
              const Bounds2& rect, const ClipRegion& region) {
    if (out.list.inserts >= kInsertBudget) return;
    const std::optional<double> scale = viewport_scale(vp);
    if (!scale) return;
    const double s = *scale;
    const Vec2 center{vp.center.x, vp.center.y};
    const Vec2 view_center = vp.viewCenter;
    const Bounds2 window = view_window(vp, rect, s);

    Ctx ctx = Ctx::top(drawing, Handle{0});
    ctx.viewport_layers = std::make_shared<const ViewportLayers>(
        ViewportLayers::make(vp.frozenLayers, vp.layerColors));
    ctx.transform =
        Mat3{{s, 0.0, 0.0, s, center.x - s * view_center.x, center.y - s * view_center.y}};
    // With PSLTSCALE on, dashes are measured on the paper, whatever the zoom.
    ctx.ltscale_factor = drawing.header.i64("PSLTSCALE", 1) != 0 ? 1.0 / s : 1.0;

    Builder local(out.opts);
    local.styler = out.styler;
    local.plot = out.plot;

    const detail::ModelBoxes& model = model_of(out, drawing);
    std::vector<const Entity*> entities;
    for (std::size_t i = 0; i < model.entities.size(); ++i)
        if (in_view(model, i, window)) entities.push_back(model.entities[i]);
    if (out.styler || out.plot || entities.size() < kParallelMin) {
        detail::draw_in_order(local, drawing, entities, &ctx, nullptr);
    } else {
        detail::draw_in_chunks(local, drawing, entities, &ctx, nullptr, kChunk);
    }

    detail::take_glyphs(local.list, out.list);
    // Lineweights in the units of the sheet the viewport stands on.
    pen::apply(local.list,
               out.list.sheet ? out.list.sheet->unit_mm : paper::paper_unit_mm(drawing));
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    out.list.inserts =
        local.list.inserts > max - out.list.inserts ? max : out.list.inserts + local.list.inserts;
    out.list.held = local.list.held > max - out.list.held ? max : out.list.held + local.list.held;
    append_clipped(out, local.list, region);
}

std::optional<clip::PolyClip> viewport_clip(const Drawing& drawing, Handle viewport,
                                            const zendral_model::Viewport& vp) {
    if (!vp.clip || *vp.clip == viewport) return std::nullopt;
    const zendral_model::EntityPtr* found = drawing.model.get(*vp.clip);
    for (std::size_t i = 0; !found && i < drawing.layouts.size(); ++i)
        found = drawing.layouts[i].entities.get(*vp.clip);
    if (!found) return std::nullopt;
    const std::optional<std::vector<Vec2>> outline = clip::boundary_polygon((*found)->kind);
    if (!outline) return std::nullopt;
    return clip::PolyClip::make(*outline);
}

void append_clipped(Builder& out, const DisplayList& src, const ClipRegion& region) {
    const Bounds2* rect = std::get_if<Bounds2>(&region);
    const clip::PolyClip* poly = rect ? nullptr : std::get<const clip::PolyClip*>(region);
    if (!rect && !poly) return;

    reserve_growing(out.list.prims, src.prims.size());
    reserve_growing(out.list.points, src.points.size());
    reserve_growing(out.list.tris, src.tris.size());
    for (const DPrim& p : src.prims) {
        const std::span<const Vec2> v = vertices_of(src, p);
        switch (p.kind) {
        case kPolyline: {
            // Most of what a viewport shows lies wholly inside its rectangle:
            // copied straight, without building clipped pieces.
            if (rect && std::all_of(v.begin(), v.end(), [&](Vec2 q) {
                    return q.x >= rect->min.x && q.x <= rect->max.x && q.y >= rect->min.y &&
                           q.y <= rect->max.y;
                })) {
                push_raw(out, p, kPolyline, v);
                break;
            }
            const auto pieces = rect ? clip::clip_polyline(v, *rect) : poly->clip_polyline(v);
            for (const auto& piece : pieces) push_raw(out, p, kPolyline, piece);
            break;
        }
        case kXLine:
        case kRay: {
            if (v.size() < 2) break;
            const auto seg =
                clip::clip_infinite(p.kind == kRay, rect ? *rect : poly->bounds, v[0], v[1]);
            if (!seg) break;
            if (rect) {
                push_raw(out, p, kPolyline, *seg);
            } else {
                for (const auto& piece : poly->clip_polyline(*seg))
                    push_raw(out, p, kPolyline, piece);
            }
            break;
        }
        case kPoint: {
            if (v.empty()) break;
            const Vec2 q = v[0];
            const bool in = rect ? q.x >= rect->min.x && q.x <= rect->max.x && q.y >= rect->min.y &&
                                       q.y <= rect->max.y
                                 : poly->contains(q.x, q.y);
            if (in) push_raw(out, p, kPoint, v.first(1));
            break;
        }
        case kTris:
        case kMask: {
            const std::vector<Vec2> kept =
                rect ? clip::clip_triangles(v, *rect) : poly->clip_triangles(v);
            push_raw(out, p, p.kind, kept);
            break;
        }
        default:
            break;
        }
    }
}

DisplayList viewport_content(const Drawing& drawing, const zendral_model::Space& space,
                             Handle viewport, const Bounds2& rect, const Options& options) {
    const zendral_model::EntityStore* store = drawing.space(space);
    if (!store) return {};
    const zendral_model::EntityPtr* found = store->get(viewport);
    if (!found) return {};
    const Entity& e = **found;
    const zendral_model::Viewport* vp = e.kind.get<zendral_model::Viewport>();
    if (!vp || vp->id == 1 || !vp->on || drawing.is_hidden_object(e.handle)) return {};
    if (const zendral_model::Layer* l = drawing.layer(e.common.layer); l && l->frozen) return {};
    if (!finite_box(rect)) return {};

    const Options opts = with_point_view(drawing, space, options);
    const std::optional<plotstyle::Styler> styler = detail::styler_for(drawing, space, opts, false);
    Builder b(opts);
    b.styler = styler ? &*styler : nullptr;
    contents(b, drawing, *vp, rect, ClipRegion{rect});
    return std::move(b.list);
}

} // namespace zendral_render
