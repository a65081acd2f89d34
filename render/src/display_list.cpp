/*
 * Builds flat lists of drawing primitives and joins finished lists into one. The Builder methods
 * let an optional styler change the ink, map vertices through a matrix and push one primitive
 * whose first and count select a run in either the point or the triangle array. The pens array
 * runs parallel to the primitives but may stop short, so a row has to be written before its
 * primitive is pushed. Joining shifts vertex and primitive indices by what the target already
 * holds.
 */
#include "zendral_render/display_list.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "zendral_model/plot_style.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/plotstyle.hpp"

namespace zendral_render {

namespace {

std::uint32_t index32(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

// Room for `extra` more elements, growing geometrically: reserving the exact
// size on every append would copy the whole list each time.
template <class T>
void grow(std::vector<T>& v, std::size_t extra) {
    // With size and capacity both 100, one extra element reserves 200, while 150 extra reserve the
    // 250 needed.
    const std::size_t need = v.size() + extra;
    if (need > v.capacity()) v.reserve(std::max(need, v.capacity() * 2));
}

// Maps and appends the vertices; only finite ones grow the bounds.
void push_mapped(std::vector<Vec2>& out, Bounds2& bounds, std::span<const Vec2> in, const Mat3& m) {
    for (const Vec2& p : in) {
        const Vec2 q = m.apply(p);
        out.push_back(q);
        bounds.add(q);
    }
}

// Records the pen row of the primitive about to be pushed, when the style
// that governs it asks for a special end, join or fill.
void pen_row(Builder& b, const Ink& ink) {
    if (!b.styler) return;
    const zendral_model::PlotStyle* s = b.styler->style_for(ink, b.named);
    if (!s) return;
    const pen::Pen p{static_cast<std::uint8_t>(s->end), static_cast<std::uint8_t>(s->join),
                     static_cast<std::uint8_t>(s->fill)};
    // A default pen gets no row, so a list that needs no special pens keeps the array empty.
    if (p == pen::Pen{}) return;
    // Pads skipped primitives with default rows so the new row gets the index its primitive is
    // about to take: with 5 primitives and 2 rows, rows 2 to 4 become defaults and the new one is
    // row 5.
    b.list.pens.resize(b.list.prims.size());
    b.list.pens.push_back(p);
}

DPrim make_prim(const Builder& b, std::uint64_t handle, const Ink& ink, float width,
                std::uint8_t kind, std::size_t first, std::size_t count) {
    DPrim d;
    d.handle = handle;
    d.width = width;
    d.first = index32(first);
    d.count = index32(count);
    d.rgb = {ink.rgb.r, ink.rgb.g, ink.rgb.b};
    d.transparency = b.transparency;
    d.kind = kind;
    d.fg = ink.fg;
    return d;
}

} // namespace

void Builder::point(const Ctx& ctx, const Ink& ink, Vec2 p) {
    Ink styled = ink;
    if (styler) styled = styler->apply(ink, named, opts.lineweights, 0.0f).first;
    // Read before the vertices go in, because it marks where this primitive's run starts.
    const std::size_t first = list.points.size();
    push_mapped(list.points, list.bounds, std::span(&p, 1), ctx.transform);
    list.prims.push_back(make_prim(*this, ctx.handle.value, styled, 0.0f, kPoint, first, 1));
}

void Builder::polyline(const Ctx& ctx, const Ink& ink, std::span<const Vec2> pts, float width) {
    // Has to come before pen_row: a row recorded for a dropped polyline could end up on the next
    // primitive.
    if (pts.size() < 2) return;
    pen_row(*this, ink);
    Ink styled = ink;
    // The styler gets the unstyled ink, as pen_row did, so both look up the same input. Without a
    // styler the caller's width stands.
    if (styler) std::tie(styled, width) = styler->apply(ink, named, opts.lineweights, width);
    const std::size_t first = list.points.size();
    push_mapped(list.points, list.bounds, pts, ctx.transform);
    list.prims.push_back(
        make_prim(*this, ctx.handle.value, styled, width, kPolyline, first, pts.size()));
}

// The count stored is in vertices, not triangles: two triangles give 6.
void Builder::tris_at(Handle handle, const Ink& ink, std::span<const Vec2> tris, const Mat3& m) {
    if (tris.size() < 3) return;
    pen_row(*this, ink);
    Ink styled = ink;
    if (styler) styled = styler->apply(ink, named, opts.lineweights, 0.0f).first;
    const std::size_t first = list.tris.size();
    push_mapped(list.tris, list.bounds, tris, m);
    list.prims.push_back(make_prim(*this, handle.value, styled, 0.0f, kTris, first, tris.size()));
}

// Appends vertices under a ready-made primitive, bypassing styler, matrix and pen rows; only
// first, count and kind of the template are replaced.
void push_raw(Builder& b, const DPrim& tmpl, std::uint8_t kind, std::span<const Vec2> vertices) {
    const bool triangles = kind == kTris || kind == kMask;
    const std::size_t need = kind == kPolyline ? 2 : triangles ? 3 : 1;
    if (vertices.size() < need) return;
    std::vector<Vec2>& target = triangles ? b.list.tris : b.list.points;
    const std::size_t first = target.size();
    // Copied as they are: even the identity transform would turn an infinite
    // coordinate's partner into NaN (0 × ∞) and -0 into +0.
    target.insert(target.end(), vertices.begin(), vertices.end());
    for (const Vec2& p : vertices) b.list.bounds.add(p);
    DPrim d = tmpl;
    d.first = index32(first);
    d.count = index32(vertices.size());
    d.kind = kind;
    b.list.prims.push_back(d);
}

// The old sizes are saved first because each shift below is relative to what dst held before the
// call. Texts are moved out of src; the other arrays are copied.
void append(DisplayList& dst, DisplayList&& src) {
    const std::size_t prims = dst.prims.size();
    const std::size_t points = dst.points.size();
    const std::size_t tris = dst.tris.size();
    if (!src.pens.empty()) dst.pens.resize(prims);

    grow(dst.prims, src.prims.size());
    for (DPrim d : src.prims) {
        // With 10 points already in dst, a polyline starting at 4 in src starts at 14 here.
        d.first += index32(d.kind == kTris || d.kind == kMask ? tris : points);
        dst.prims.push_back(d);
    }
    dst.points.insert(dst.points.end(), src.points.begin(), src.points.end());
    dst.tris.insert(dst.tris.end(), src.tris.begin(), src.tris.end());
    dst.layers.insert(dst.layers.end(), src.layers.begin(), src.layers.end());
    grow(dst.texts, src.texts.size());
    for (PlotText& t : src.texts) {
        // kRelink and kCut are markers rather than primitive indices, so shifting them would
        // destroy their meaning.
        if (t.prim != PlotText::kRelink && t.prim != PlotText::kCut) t.prim += index32(prims);
        dst.texts.push_back(std::move(t));
    }
    dst.pens.insert(dst.pens.end(), src.pens.begin(), src.pens.end());
    dst.bounds.merge(src.bounds);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Saturates at the maximum; comparing against the remaining room keeps the test itself from
    // wrapping.
    dst.inserts = src.inserts > max - dst.inserts ? max : dst.inserts + src.inserts;
    dst.held = src.held > max - dst.held ? max : dst.held + src.held;
}

void append_all(DisplayList& dst, std::vector<DisplayList>& parts) {
    // Where each part's primitives and vertices land.
    struct At {
        std::size_t prims = 0, points = 0, tris = 0;
    };
    // Running totals, with one extra entry for the final sizes: 4 primitives in dst and parts of 3
    // and 2 give 4, 7, 9.
    std::vector<At> at(parts.size() + 1);
    at[0] = At{dst.prims.size(), dst.points.size(), dst.tris.size()};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const DisplayList& l = parts[k];
        at[k + 1] = At{at[k].prims + l.prims.size(), at[k].points + l.points.size(),
                       at[k].tris + l.tris.size()};
    }
    // All resizing happens before the parallel loop, so no task can move the storage under
    // another, and each part writes its own separate range without locks.
    dst.prims.resize(at.back().prims);
    dst.points.resize(at.back().points);
    dst.tris.resize(at.back().tris);
    tbb::parallel_for(std::size_t{0}, parts.size(), [&](std::size_t k) {
        const DisplayList& l = parts[k];
        const std::uint32_t points = index32(at[k].points);
        const std::uint32_t tris = index32(at[k].tris);
        DPrim* out = dst.prims.data() + at[k].prims;
        for (DPrim d : l.prims) {
            d.first += d.kind == kTris || d.kind == kMask ? tris : points;
            *out++ = d;
        }
        std::copy(l.points.begin(), l.points.end(), dst.points.begin() + at[k].points);
        std::copy(l.tris.begin(), l.tris.end(), dst.tris.begin() + at[k].tris);
    });
    // The rest is small (plotted lists only) and kept in order as append
    // keeps it.
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        DisplayList& l = parts[k];
        // The primitives already have their final count here, so padding goes to this part's start
        // rather than to dst.prims.size().
        if (!l.pens.empty()) dst.pens.resize(at[k].prims);
        dst.layers.insert(dst.layers.end(), l.layers.begin(), l.layers.end());
        grow(dst.texts, l.texts.size());
        for (PlotText& t : l.texts) {
            if (t.prim != PlotText::kRelink && t.prim != PlotText::kCut) t.prim += index32(at[k].prims);
            dst.texts.push_back(std::move(t));
        }
        dst.pens.insert(dst.pens.end(), l.pens.begin(), l.pens.end());
        dst.bounds.merge(l.bounds);
        dst.inserts = l.inserts > max - dst.inserts ? max : dst.inserts + l.inserts;
        dst.held = l.held > max - dst.held ? max : dst.held + l.held;
        // Drops the part's contents once merged; the vector keeps its length but holds empty
        // lists.
        l = DisplayList{};
    }
}

} // namespace zendral_render
