#include "zendral_model/extents.hpp"
#include "zendral_model/extents_cost.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/gdt.hpp"

namespace zendral_model {

using zendral_geom::Bounds2;
using zendral_geom::Mat3;
using zendral_geom::Vec2;

namespace extents {

namespace {

using zendral_base::utf8::count;

std::array<Vec2, 4> corners(const Bounds2& b) {
    return {Vec2{b.min.x, b.min.y}, Vec2{b.max.x, b.min.y}, Vec2{b.max.x, b.max.y},
            Vec2{b.min.x, b.max.y}};
}

Bounds2 moved(const Bounds2& b, Vec2 d) {
    Bounds2 out;
    for (Vec2 p : corners(b)) out.add(p + d);
    return out;
}

// Whether an entity inside a block (or a dimension's block) counts. Unlike
// Drawing::is_visible, hidden objects are not consulted and layer "0" always
// passes: the content of a block on layer "0" takes the reference's layer.
bool counts_in_block(const Drawing& d, const Entity& e) {
    if (e.kind.id() == KindId::AttDef) return false;
    if (!e.common.visible) return false;
    if (e.common.layer == "0") return true;
    const Layer* l = d.layer(e.common.layer);
    return !l || (l->on && !l->frozen);
}

// The merge of the boxes of a block's entities that count, each at `depth`
// inside `chain` (which ends with the block).
Bounds2 block_content(const Drawing& d, const Block& block, std::uint32_t depth,
                      const BlockChain& chain, BlockBoxCache& cache) {
    Bounds2 box;
    for (const EntityPtr& e : block.entities.iter())
        if (counts_in_block(d, *e)) box.merge(bounds_in(d, *e, depth, chain, cache));
    return box;
}

// The key part of a block entered from `chain`: the blocks of the chain on a
// cycle with it, looked for only once a walk sharing the cache has cut a
// cycle (until then no block entered lay on one: BlockCycles::met). False
// when the block measures empty: it is on the chain (a cycle cut), or it lies
// on a cycle and the cycles' measurements are spent.
bool cycle_part(const Drawing& d, const Block& block, const BlockChain& chain,
                BlockBoxCache& cache, std::vector<const Block*>& part) {
    if (!cache.cycles.enters(chain, block)) return false;
    if (cache.cycles.met()) part = cache.cycles.shared(d, block, chain);
    return part.empty() || cache.cycle_measures < kMaxCycleMeasures;
}

// The blocks a block's content enters, each once.
std::vector<const Block*> entered_blocks(const Drawing& d, const Block& block) {
    std::vector<const Block*> out;
    std::unordered_set<const Block*> seen;
    for (const EntityPtr& e : block.entities.iter()) {
        const std::string* name = entered_block(*e);
        if (!name) continue;
        const std::shared_ptr<const Block>* found = d.block(*name);
        if (found && *found && seen.insert(found->get()).second) out.push_back(found->get());
    }
    return out;
}

} // namespace

// The content is read for the cycles only once a second block with it comes.
const Block& shared_content_block(const Drawing& d, const Block& block, BlockBoxCache& cache) {
    if (auto it = cache.measured_as.find(&block); it != cache.measured_as.end())
        return *it->second;
    const Block* out = &block;
    const auto slices = block.entities.chunk_slices();
    if (!slices.empty()) {
        std::vector<const void*> chunks;
        chunks.reserve(slices.size());
        for (const auto& [id, entities] : slices) chunks.push_back(id);
        const auto [from, to] = cache.contents.equal_range(chunks.front());
        const auto same = std::find_if(from, to, [&](const auto& c) { return c.second.chunks == chunks; });
        if (same == to) {
            // The first block met with this content: measured as itself
            // whether or not it lies on a cycle.
            SharedContent first;
            first.chunks = std::move(chunks);
            first.first = &block;
            const void* at = first.chunks.front();
            cache.contents.emplace(at, std::move(first));
        } else {
            SharedContent& c = same->second;
            if (!c.scanned) {
                // A second block with this content: now the cycles count.
                c.entered = entered_blocks(d, block);
                c.scanned = true;
                if (cache.cycles.on_cycle(d, *c.first, c.entered)) c.first = nullptr;
            }
            if (!cache.cycles.on_cycle(d, block, c.entered)) {
                if (!c.first) c.first = &block;
                out = c.first;
            }
        }
    }
    cache.measured_as.emplace(&block, out);
    return *out;
}

namespace {

// Keeps a measurement of a block entered from `chain`, under the name of the
// block it is measured as. A cycle met while it was taken makes its key hold
// the cycle's part of the chain.
template <class Map, class T>
void keep(Map& map, const Drawing& d, const Block& block, const Block& as, std::uint32_t depth,
          const BlockChain& chain, BlockBoxCache& cache, T value) {
    std::vector<const Block*> part;
    if (cache.cycles.met()) part = cache.cycles.shared(d, block, chain);
    if (!part.empty()) ++cache.cycle_measures;
    map.emplace(BlockBoxKey{as.name, depth, std::move(part)}, value);
}

// The box of a block's content entered from `depth` and `chain`, measured
// once per block record and depth (and the chain's part on a cycle with the
// block) however many references and dimensions enter it, and once for all
// the blocks on no cycle that hold one content.
Bounds2 block_box(const Drawing& d, const Block& block, std::uint32_t depth,
                  const BlockChain& chain, BlockBoxCache& cache) {
    std::vector<const Block*> part;
    if (!cycle_part(d, block, chain, cache, part)) return {};
    const Block& as = part.empty() ? shared_content_block(d, block, cache) : block;
    if (auto it = cache.boxes.find(BlockBoxKeyView{as.name, depth, part}); it != cache.boxes.end())
        return it->second;
    const Bounds2 local = block_content(d, block, depth + 1, chain.with(block), cache);
    keep(cache.boxes, d, block, as, depth, chain, cache, local);
    return local;
}

// A straight piece spans its end points; a NaN anywhere leaves it out, while
// an infinite end stays in the box so that broken geometry shows.
Bounds2 segment_box(Vec2 a, Vec2 b) {
    if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y)) return {};
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

thread_local std::size_t tessellations = 0;
thread_local std::size_t samples = 0;

Bounds2 prim_box(const Prim& prim) {
    return prim.visit(zendral_base::Overloaded{
        [](const Prim::Seg& s) -> Bounds2 {
            if (const auto* l = s.as_line()) return segment_box(l->start, l->end);
            return s.as_arc()->arc.bounds();
        },
        [](const Prim::Circle& c) -> Bounds2 {
            const Vec2 r{c.radius, c.radius};
            return {c.center - r, c.center + r};
        },
        [](const Prim::Ellipse& e) { return e.bounds(); },
        [](const Prim::Spline& s) {
            // The box of the curve's fine tessellation, the same to the bit,
            // from the few samples that can reach its edges.
            ++tessellations;
            return s.tessellation_bounds(0.001, &samples);
        },
        [](const Prim::Point& p) {
            Bounds2 b;
            b.add(p.p);
            return b;
        },
        [](const Prim::Ray&) { return Bounds2{}; },
        [](const Prim::Fill& f) { return Bounds2::from_points(f.outline); },
    });
}

Bounds2 prims_box(const EntityKind& kind) {
    Bounds2 box;
    for (const Prim& p : kind.prims()) {
        const Bounds2 b = prim_box(p);
        if (b.is_valid()) box.merge(b);
    }
    return box;
}

// The centre line with its bulge arcs, widened by the segment widths.
Bounds2 lwpolyline_box(const LwPolyline& pl) {
    Bounds2 box = zendral_geom::Polyline{pl.vertices, pl.closed}.bounds();
    const std::size_t n = pl.vertices.size();
    const std::size_t segments = n == 0 ? 0 : (pl.closed ? n : n - 1);
    const auto half = [](double w) { return std::isfinite(w) && w > 0.0 ? w / 2.0 : 0.0; };

    std::vector<Vec2> qs;
    for (std::size_t i = 0; i < segments; ++i) {
        const auto& v0 = pl.vertices[i];
        const auto& v1 = pl.vertices[(i + 1) % n];
        double w0, w1;
        if (pl.const_width > 0.0) {
            w0 = w1 = std::isinf(pl.const_width) ? 0.0 : pl.const_width / 2.0;
        } else {
            w0 = half(v0.start_width);
            w1 = half(v0.end_width);
        }
        if (w0 == 0.0 && w1 == 0.0) continue;

        const Vec2 p0 = v0.p, p1 = v1.p;
        const auto arc = zendral_geom::bulge_to_arc(p0, p1, v0.bulge);
        if (!arc) {
            const Vec2 d = p1 - p0;
            const double len = d.len();
            if (!(len > 1e-9)) continue;
            const Vec2 nrm = Vec2{-d.y, d.x} / len;
            for (Vec2 p : {p0 + nrm * w0, p0 - nrm * w0, p1 + nrm * w1, p1 - nrm * w1}) box.add(p);
            continue;
        }

        const Vec2 c = arc->arc.center;
        const double r = arc->arc.radius;
        const double t = (r + std::max(w0, w1)) * 1e-4;
        qs.clear();
        arc->arc.tessellate(t, qs);
        const std::size_t k = qs.size();
        const double last = static_cast<double>(std::max<std::size_t>(k, 2) - 1);
        Bounds2 own;
        for (std::size_t j = 0; j < k; ++j) {
            double s = static_cast<double>(j) / last;
            // The counter-clockwise sweep of a backward piece starts at its end.
            if (!arc->forward) s = 1.0 - s;
            const double h = w0 + (w1 - w0) * s;
            const Vec2 off = qs[j] - c;
            const double len = off.len();
            const Vec2 u = len > 1e-9 ? off / len : Vec2{};
            own.add(c + u * (r + h));
            own.add(c + u * (r - h));
        }
        if (own.is_empty()) continue;
        own.min -= Vec2{t, t};
        own.max += Vec2{t, t};
        box.merge(own);
    }
    return box;
}

Bounds2 attribute_box(const Attrib& a) {
    if (const auto m = a.multiline_text()) return mtext_box(*m);
    return text_box(a.text, count(a.text.value));
}

Bounds2 insert_box(const Drawing& d, const Insert& ins, std::uint32_t depth,
                   const BlockChain& chain, BlockBoxCache& cache) {
    if (depth >= kMaxDepth) return {};
    Bounds2 box = reference_bounds(d, ins, depth, chain, cache);
    for (const Attrib& a : ins.attribs)
        if (!a.invisible) box.merge(attribute_box(a));
    return box;
}

// The definition points of each kind of dimension.
void dimension_points(const Dimension& dim, Bounds2& box) {
    std::visit(zendral_base::Overloaded{
                   [&](const DimKind::Angular&) {
                       for (const Vec3& p : {dim.defpt, dim.p13, dim.p14, dim.p15, dim.p16})
                           box.add(p.xy());
                   },
                   [&](const DimKind::Angular3P&) {
                       for (const Vec3& p : {dim.defpt, dim.p13, dim.p14, dim.p15}) box.add(p.xy());
                   },
                   [&](const DimKind::Diameter&) {
                       for (const Vec3& p : {dim.defpt, dim.p15}) box.add(p.xy());
                   },
                   [&](const DimKind::Radius&) {
                       for (const Vec3& p : {dim.defpt, dim.p15}) box.add(p.xy());
                   },
                   [&](const DimKind::Ordinate&) {
                       for (const Vec3& p : {dim.p13, dim.p14}) box.add(p.xy());
                   },
                   // linear, aligned, arc length
                   [&](const auto&) {
                       for (const Vec3& p : {dim.defpt, dim.p13, dim.p14}) box.add(p.xy());
                   },
               },
               dim.kind.v);
}

Bounds2 dimension_box(const Drawing& d, const Dimension& dim, std::uint32_t depth,
                      const BlockChain& chain, BlockBoxCache& cache) {
    Bounds2 box;
    dimension_points(dim, box);
    if (dim.userTextPos) box.add(dim.textMid.xy());

    // Room for the text and arrows around the definition points.
    const double dimscale = d.header.f64("DIMSCALE", 1.0);
    double h;
    if (const DimStyle* style = d.dim_style(dim.style)) {
        const DimStyle seen = style->with_overrides(dim.overrides.get());
        const double k = std::isfinite(seen.scale) && seen.scale > 0.0 ? seen.scale
                         : dimscale > 0.0                              ? dimscale
                                                                       : 1.0;
        h = seen.textHeight * k;
    } else {
        h = 0.18 * std::max(dimscale, 1e-9);
    }
    if (box.is_valid()) {
        box.min -= Vec2{2.5 * h, 2.5 * h};
        box.max += Vec2{2.5 * h, 2.5 * h};
    }

    // A dimension's block lies in drawing coordinates, moved only by the
    // offset another program placed it at. Its content box is the one a
    // reference at this depth would use, so it shares that cache entry:
    // blocks whose dimensions enter the same block again must not be
    // measured once per path through them.
    if (dim.block && depth < kMaxDepth) {
        if (const auto* block = d.block(*dim.block)) {
            Bounds2 content = block_box(d, **block, depth, chain, cache);
            if (content.is_valid()) {
                const Vec2 shift = dim.block_shift();
                content.min += shift;
                content.max += shift;
            }
            box.merge(content);
        }
    }
    return box;
}

Bounds2 mleader_box(const Drawing& d, const Entity& e, const MLeader& ml, std::uint32_t depth,
                    const BlockChain& chain, BlockBoxCache& cache) {
    Bounds2 box;
    for (const auto& path : ml.leaders)
        for (const Vec3& p : path) box.add(p.xy());
    box.add(ml.landing.xy());
    if (ml.text) {
        box.add(ml.text->insert.xy());
        if (!blank(ml.text->contents)) box.merge(mtext_box(*ml.text));
    }
    if (ml.block) {
        // The block content is measured as a reference of the multileader's
        // own level, not one level deeper.
        const Entity content{e.handle, e.common, EntityKind{*ml.block}};
        box.merge(bounds_in(d, content, depth, chain, cache));
    }
    return box;
}

Bounds2 table_box(const Table& t) {
    if (t.breaks && t.breaks->enabled) {
        const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
        const bool limited =
            usable(t.breaks->height) ||
            std::any_of(t.breaks->heights.begin(), t.breaks->heights.end(), usable);
        if (limited) return t.bounds();
    }
    double w = 0.0, h = 0.0;
    for (double v : t.colWidths) w += v;
    for (double v : t.rowHeights) h += v;
    const double x0 = t.insert.x, y0 = t.insert.y;
    double x1 = x0 + w, y1 = y0 - h;
    if (std::isnan(x1)) x1 = x0;
    if (std::isnan(y1)) y1 = y0;
    return {{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}};
}

Bounds2 tolerance_box(const Drawing& d, const Tolerance& tol) {
    const auto [height, gap] = tol.text_size(d);
    const Vec2 dir = tol.dir.xy();
    const double angle = dir.is_finite() && dir.len() > 1e-12
                             ? zendral_geom::norm_angle(std::atan2(dir.y, dir.x))
                             : 0.0;
    return gdt::layout_frame(tol.text, frame_text_width, tol.insert.x, tol.insert.y, angle, height,
                             gap)
        .bounds;
}

Bounds2 image_box(const Image& im) {
    const Vec2 p = im.insert.xy();
    const Vec2 u = im.u.xy() * im.size.x;
    const Vec2 v = im.v.xy() * im.size.y;
    const std::array<Vec2, 4> pts{p, p + u, p + v, p + u + v};
    return Bounds2::from_points(pts);
}

// One measurement with the annotation decision at depth 0.
Bounds2 measure(const Drawing& d, const Entity& e, std::uint32_t depth, BlockBoxCache& cache) {
    if (depth > 0) return bounds_in(d, e, depth, cache);
    const AnnoDisplay shown = d.anno_draw(e);
    if (std::holds_alternative<AnnoDisplay::Hidden>(shown.v)) return {};
    if (const auto* s = std::get_if<AnnoDisplay::Scaled>(&shown.v))
        return bounds_in(d, anno::anno_scaled(e, s->factor), 0, cache);
    return bounds_in(d, e, 0, cache);
}

} // namespace

Bounds2 placed_box(const Bounds2& box, const Mat3& m) {
    Bounds2 out;
    if (!box.is_valid()) return out;
    for (Vec2 p : corners(box)) out.add(m.apply(p));
    return out;
}

Bounds2 block_bounds(const Drawing& d, const Block& block, std::uint32_t depth,
                     const BlockChain& chain, BlockBoxCache& cache) {
    if (depth >= kMaxDepth) return {};
    return block_box(d, block, depth, chain, cache);
}

bool block_reaches_far(const Drawing& d, const Block& block, std::uint32_t depth,
                       const BlockChain& chain, BlockBoxCache& cache) {
    if (depth >= kMaxDepth) return false;
    std::vector<const Block*> part;
    if (!cycle_part(d, block, chain, cache, part)) return false;
    const Block& as = part.empty() ? shared_content_block(d, block, cache) : block;
    if (auto it = cache.far.find(BlockBoxKeyView{as.name, depth, part}); it != cache.far.end())
        return it->second;
    const BlockChain inside = chain.with(block);
    const auto enters = [&](const std::string& name) {
        const auto* found = d.block(name);
        return found && *found && block_reaches_far(d, **found, depth + 1, inside, cache);
    };
    bool far = false;
    for (const EntityPtr& e : block.entities.iter()) {
        if (!counts_in_block(d, *e)) continue;
        const KindId k = e->kind.id();
        if (k == KindId::Ray || k == KindId::XLine) {
            far = true;
        } else if (const auto* ins = e->kind.get<Insert>()) {
            far = enters(ins->block);
        } else if (const auto* dim = e->kind.get<Dimension>()) {
            far = dim->block && enters(*dim->block);
        } else if (const auto* ml = e->kind.get<MLeader>()) {
            far = ml->block && enters(ml->block->block);
        } else if (const auto* t = e->kind.get<Table>()) {
            far = t->keptBlock && enters(t->keptBlock->block);
        }
        if (far) break;
    }
    // Nested content lies one level deeper, so no walk comes back to this
    // entry before it is filled.
    keep(cache.far, d, block, as, depth, chain, cache, far);
    return far;
}

Bounds2 reference_bounds(const Drawing& d, const Insert& ins, std::uint32_t depth,
                         const BlockChain& chain, BlockBoxCache& cache) {
    if (depth >= kMaxDepth) return {};
    Bounds2 box;
    if (const auto* found = d.block(ins.block)) {
        const Block& block = **found;
        box = placed_box(block_box(d, block, depth, chain, cache), ins.transform(block.base.xy()));
    }

    // Every cell of an array is the first cell moved by a combination of the
    // column and row steps, so the cells at the four corners of the grid
    // bound them all, whatever the rotation.
    if (box.is_valid() && (ins.cols >= 2 || ins.rows >= 2)) {
        const Mat3 rot = Mat3::rotate(ins.rotation);
        const double cols = std::max<std::uint32_t>(ins.cols, 1) - 1;
        const double rows = std::max<std::uint32_t>(ins.rows, 1) - 1;
        const Vec2 dc = rot.apply_vec({ins.colSpacing * cols, 0.0});
        const Vec2 dr = rot.apply_vec({0.0, ins.rowSpacing * rows});
        const Bounds2 first = box;
        for (Vec2 v : {dc, dr, dc + dr}) box.merge(moved(first, v));
    }
    return box;
}

Bounds2 bounds_in(const Drawing& d, const Entity& e, std::uint32_t depth, BlockBoxCache& cache) {
    return bounds_in(d, e, depth, BlockChain{}, cache);
}

Bounds2 bounds_in(const Drawing& d, const Entity& e, std::uint32_t depth, const BlockChain& chain,
                  BlockBoxCache& cache) {
    // A tilted plane's payload is measured in its object coordinates and
    // placed as the plane is seen from above.
    const std::optional<Mat3> plane = entity_plane_map(e);
    const Bounds2 box = e.kind.visit(zendral_base::Overloaded{
        [&](const LwPolyline& pl) { return lwpolyline_box(pl); },
        [&](const Text& t) { return blank(t.value) ? Bounds2{} : text_box(t, count(t.value)); },
        [&](const MText& m) { return blank(m.contents) ? Bounds2{} : mtext_box(m); },
        // An attribute definition shows its tag, blank or not.
        [&](const Attrib& a) { return text_box(a.text, count(a.tag)); },
        [&](const Insert& ins) { return insert_box(d, ins, depth, chain, cache); },
        [&](const Dimension& dim) { return dimension_box(d, dim, depth, chain, cache); },
        [&](const MLeader& ml) { return mleader_box(d, e, ml, depth, chain, cache); },
        [&](const Image& im) { return image_box(im); },
        [&](const Table& t) {
            const std::optional<Insert> ref = t.kept_reference();
            return ref ? insert_box(d, *ref, depth, chain, cache) : table_box(t);
        },
        [&](const Tolerance& tol) { return tolerance_box(d, tol); },
        [&](const auto&) { return prims_box(e.kind); },
    });
    return plane ? placed_box(box, *plane) : box;
}

std::size_t curve_tessellations() {
    return tessellations;
}

std::size_t curve_samples() {
    return samples;
}

Bounds2 entity_bounds(const Drawing& d, const Entity& e, std::uint32_t depth) {
    BlockBoxCache cache;
    return measure(d, e, depth, cache);
}

} // namespace extents

namespace {

// The box of a spline's control points when every weight is positive and
// every point finite: a curve with positive weights never leaves the convex
// hull of its control points, and a spline that does not make a curve is
// drawn as its control points. None when the box bounds nothing.
std::optional<Bounds2> control_box(const zendral_geom::Spline& s) {
    if (s.control.empty()) return std::nullopt;
    for (const double w : s.weights)
        if (!(w > 0.0) || !std::isfinite(w)) return std::nullopt;
    Bounds2 box;
    for (const Vec2& p : s.control) {
        if (!p.is_finite()) return std::nullopt;
        box.add(p);
    }
    return box;
}

// How far out a spline whose control points span `hull` may reach on `side`
// (0 left, 1 below, 2 right, 3 above), as a coordinate that grows outwards.
// Points of the curve are sums of control points by weights that add up to
// one, so rounding may take one a little past the hull: the reach allows
// for that.
double reach(const Bounds2& hull, int side) {
    const double big = std::max({std::fabs(hull.min.x), std::fabs(hull.min.y),
                                 std::fabs(hull.max.x), std::fabs(hull.max.y)});
    const double slack = 1e-12 * big;
    switch (side) {
    case 0:
        return -(hull.min.x - slack);
    case 1:
        return -(hull.min.y - slack);
    case 2:
        return hull.max.x + slack;
    default:
        return hull.max.y + slack;
    }
}

// The edge of `box` on `side`, as reach measures it.
double edge(const Bounds2& box, int side) {
    switch (side) {
    case 0:
        return -box.min.x;
    case 1:
        return -box.min.y;
    case 2:
        return box.max.x;
    default:
        return box.max.y;
    }
}

// Merges the boxes of the splines into `box`, measuring (tessellating) only
// those that can still widen it. A spline whose control box lies inside the
// box adds nothing, so the splines are taken side by side, most reaching
// first: once the next one on a side no longer reaches past the box there,
// none of the rest does, and the box only grows. The result is the box of
// measuring them all.
void merge_splines(const Drawing& d, const std::vector<const Entity*>& splines, Bounds2& box,
                   extents::BlockBoxCache& cache) {
    struct Bounded {
        const Entity* e;
        Bounds2 hull;
        bool measured = false;
    };
    std::vector<Bounded> bounded;
    bounded.reserve(splines.size());
    for (const Entity* e : splines) {
        // Annotative scaling changes the curve measured; such a spline is
        // measured as it is drawn.
        std::optional<Bounds2> hull;
        if (std::holds_alternative<AnnoDisplay::Plain>(d.anno_draw(*e).v))
            hull = control_box(*e->kind.get<zendral_geom::Spline>());
        if (hull) {
            bounded.push_back({e, *hull});
            continue;
        }
        const Bounds2 b = extents::measure(d, *e, 0, cache);
        if (b.is_valid()) box.merge(b);
    }
    std::vector<std::uint32_t> order(bounded.size());
    std::vector<double> out(bounded.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    for (int side = 0; side < 4; ++side) {
        for (std::size_t i = 0; i < bounded.size(); ++i) out[i] = reach(bounded[i].hull, side);
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return out[a] > out[b]; });
        for (const std::uint32_t i : order) {
            Bounded& s = bounded[i];
            if (s.measured) continue;
            if (box.is_valid() && !(out[i] > edge(box, side))) break;
            s.measured = true;
            const Bounds2 b = extents::measure(d, *s.e, 0, cache);
            if (b.is_valid()) box.merge(b);
        }
    }
}

} // namespace

namespace {

// Spaces this large measure their plain entities on every core.
constexpr std::size_t kParallelExtents = 8192;

// Kinds measured by their own geometry alone: no block, text or cache is
// looked at, so any thread may measure them and the box is the same.
bool plain_kind(KindId k) {
    return k == KindId::Line || k == KindId::LwPolyline || k == KindId::Circle ||
           k == KindId::Arc || k == KindId::Point;
}

} // namespace

Bounds2 Drawing::extents(const Space& where) const {
    Bounds2 box;
    const EntityStore* store = space(where);
    if (!store) return box;
    // One cache for the whole space: a block is measured once, however many
    // references it has.
    extents::BlockBoxCache cache;
    // Splines are measured last, and only those that can still widen the
    // box: measuring one means tessellating it (merge_splines).
    std::vector<const Entity*> splines;
    // In a large space the plain entities are measured side by side first;
    // a box is the same whatever order its parts are merged in.
    const bool parallel = store->size() >= kParallelExtents;
    std::vector<const Entity*> plain;
    for (const EntityPtr& e : store->iter()) {
        if (parallel && plain_kind(e->kind.id())) {
            plain.push_back(e.get());
            continue;
        }
        if (!is_visible(*e)) continue;
        if (e->kind.id() == KindId::Spline) {
            splines.push_back(e.get());
            continue;
        }
        const Bounds2 b = extents::measure(*this, *e, 0, cache);
        if (b.is_valid()) box.merge(b);
    }
    if (!plain.empty()) {
        const Bounds2 measured = tbb::parallel_reduce(
            tbb::blocked_range<std::size_t>(0, plain.size(), 4096), Bounds2{},
            [&](const tbb::blocked_range<std::size_t>& r, Bounds2 part) {
                extents::BlockBoxCache unused; // plain kinds look at no block
                for (std::size_t i = r.begin(); i != r.end(); ++i) {
                    if (!is_visible(*plain[i])) continue;
                    const Bounds2 b = extents::measure(*this, *plain[i], 0, unused);
                    if (b.is_valid()) part.merge(b);
                }
                return part;
            },
            [](Bounds2 a, const Bounds2& b) {
                if (b.is_valid()) a.merge(b);
                return a;
            });
        if (measured.is_valid()) box.merge(measured);
    }
    merge_splines(*this, splines, box, cache);
    return box;
}

} // namespace zendral_model
