/*
 * Finds snap points in model space for a cursor on a sheet, by working through the viewports under
 * it. near picks the viewports whose sheet box meets the aperture box and turns each into a
 * Projection; pass then carries cursor, base point and aperture into model units, runs the
 * ordinary snap search there and brings a hit back with Projection::hit. Candidates compete in
 * paper units, so viewports of different scales and the hit passed in as `best` can be compared. A
 * Projection borrows its viewport, so the drawing must outlive it unchanged.
 */
#include "snap/snap_viewport.hpp"

#include <cmath>
#include <variant>

#include "zendral_engine/snap/snap.hpp"

namespace zendral_engine::snap::viewport {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

// The most viewport entities of one layout looked at per search.
constexpr std::size_t kMaxViewports = 256;

bool positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

bool finite_box(const Bounds2& b) {
    return b.min.is_finite() && b.max.is_finite();
}

// Boxes that only touch along an edge or at a corner count as meeting.
bool meets(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool inside(const Bounds2& b, Vec2 p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y;
}

// Endpoints and intersections are favoured as in the search of one space.
double score(const SnapHit& h, double cx, double cy, double aperture) {
    // The lowest score wins. With an aperture of 10 the bonus is 1.5, so an endpoint at distance 5
    // scores 3.5 and beats another kind of hit at distance 4.
    const double d = std::hypot(h.point.x - cx, h.point.y - cy);
    return (h.kind == kEndpoint || h.kind == kIntersection) ? d - 0.15 * aperture : d;
}

} // namespace

std::optional<Projection> Projection::make(const zendral_model::Viewport& vp,
                                           zendral_model::Handle handle) {
    if (vp.id == 1) return std::nullopt;
    const Vec2 center{vp.center.x, vp.center.y};
    if (!center.is_finite() || !vp.viewCenter.is_finite()) return std::nullopt;
    if (!positive_finite(vp.width) || !positive_finite(vp.height)) return std::nullopt;
    if (!positive_finite(vp.viewHeight)) return std::nullopt;
    // Both heights measure the same strip, once on the sheet and once in the model: height 100
    // showing a viewHeight of 200 gives scale 0.5.
    const double scale = vp.height / vp.viewHeight;
    // to_model and the model box divide by the scale, so a scale so tiny that its inverse
    // overflows is refused as well.
    if (!positive_finite(scale) || !positive_finite(1.0 / scale)) return std::nullopt;
    const Vec2 half{vp.width / 2.0, vp.height / 2.0};
    Projection p;
    p.vp = &vp;
    p.handle = handle;
    p.scale = scale;
    // The model box takes its width from the paper shape: a 150 by 100 viewport at scale 0.5 shows
    // 300 by 200 model units around viewCenter.
    p.model = Bounds2{vp.viewCenter - half / scale, vp.viewCenter + half / scale};
    p.paper = Bounds2{center - half, center + half};
    if (!finite_box(p.model) || !finite_box(p.paper)) return std::nullopt;
    return p;
}

Vec2 Projection::to_paper(Vec2 m) const {
    const Vec2 center{vp->center.x, vp->center.y};
    return (m - vp->viewCenter) * scale + center;
}

Vec2 Projection::to_model(Vec2 p) const {
    const Vec2 center{vp->center.x, vp->center.y};
    return (p - center) / scale + vp->viewCenter;
}

std::optional<SnapHit> Projection::hit(const SnapHit& model_hit) const {
    const Vec2 at = to_paper(model_hit.point);
    // A point exactly on the viewport's border is kept.
    if (!at.is_finite() || !inside(paper, at)) return std::nullopt;
    SnapHit out = model_hit;
    out.point = at;
    out.viewport = ViewportPoint{model_hit.point, handle, scale};
    if (out.deferred) {
        DeferredSnap& d = *out.deferred;
        if (auto* line = std::get_if<DeferredSegment>(&d.curve)) {
            line->start = to_paper(line->start);
            line->end = to_paper(line->end);
            if (!line->start.is_finite() || !line->end.is_finite()) return std::nullopt;
        } else if (auto* circle = std::get_if<DeferredCircle>(&d.curve)) {
            circle->center = to_paper(circle->center);
            // The scale is the same on both axes and nothing is rotated, so a circle stays a
            // circle: radius 4 at scale 0.5 becomes 2.
            circle->radius *= scale;
            if (!circle->center.is_finite() || !positive_finite(circle->radius))
                return std::nullopt;
        }
        // The pick must be in the same sheet coordinates as the curve just moved, or the two would
        // no longer belong together.
        d.pick = at;
    }
    return out;
}

std::vector<Projection> near(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                             double x, double y, double aperture) {
    std::vector<Projection> out;
    const std::string* name = space.layout();
    if (name == nullptr) return out;
    const zendral_model::Layout* layout = nullptr;
    for (const zendral_model::Layout& l : drawing.layouts) {
        if (l.name == *name) {
            layout = &l;
            break;
        }
    }
    if (layout == nullptr) return out;
    const Bounds2 probe{{x - aperture, y - aperture}, {x + aperture, y + aperture}};
    std::size_t seen = 0;
    for (const zendral_model::EntityPtr& e : layout->entities) {
        const auto* vp = e->kind.get<zendral_model::Viewport>();
        if (vp == nullptr) continue;
        // Counted before the visibility tests, so hidden viewports use up the limit too.
        if (++seen > kMaxViewports) break;
        // A viewport switched off or hidden shows no model space, so nothing
        // in it can be aimed at; a layer that is merely off leaves the
        // viewport showing.
        if (!e->common.visible || !vp->on || drawing.is_hidden_object(e->handle)) continue;
        if (const zendral_model::Layer* layer = drawing.layer(e->common.layer);
            layer && layer->frozen)
            continue;
        std::optional<Projection> p = Projection::make(*vp, e->handle);
        if (!p || !p->paper.is_valid() || !meets(p->paper, probe)) continue;
        out.push_back(*p);
    }
    return out;
}

std::optional<SnapHit> pass(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                            std::uint32_t mode, std::optional<Vec2> base, bool allow_deferred,
                            double x, double y, double aperture, std::optional<SnapHit> best) {
    const std::vector<Projection> views = near(drawing, space, x, y, aperture);
    if (views.empty()) return best;
    // Large model stores will be searched through their spatial index; until
    // it exists the model store is scanned.
    const SpatialIndexPtr index;
    for (const Projection& p : views) {
        const Vec2 cursor = p.to_model({x, y});
        const std::optional<Vec2> model_base =
            base ? std::optional<Vec2>(p.to_model(*base)) : std::nullopt;
        // The aperture is a sheet distance: 10 at scale 0.5 reaches 20 model units, which covers
        // the same area on the sheet.
        const double model_aperture = aperture / p.scale;
        if (!positive_finite(model_aperture) || !cursor.is_finite() ||
            (model_base && !model_base->is_finite()))
            continue;
        auto found = osnap_in_with_prims(drawing, zendral_model::Space::model(), index, mode,
                                         model_base, cursor.x, cursor.y, model_aperture,
                                         allow_deferred, p.vp->frozenLayers, p.model);
        // The search may come back empty as a whole or without a hit; either way the next viewport
        // is tried.
        if (!found || !found->first) continue;
        std::optional<SnapHit> mapped = p.hit(*found->first);
        if (!mapped) continue;
        // Both scores are taken on the sheet around the original cursor. The strict comparison
        // lets the earlier hit stand on a tie, `best` from the caller first of all.
        if (!best || score(*mapped, x, y, aperture) < score(*best, x, y, aperture))
            best = std::move(mapped);
    }
    return best;
}

} // namespace zendral_engine::snap::viewport
