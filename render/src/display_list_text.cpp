// Shaped text runs into the display list.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "zendral_fonts/shaped.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/fill.hpp"
#include "zendral_render/text.hpp"
#include "zendral_render/text_mesh.hpp"

namespace zendral_render {

namespace {

// Room for `n` more entries, growing at least geometrically: a long line of
// text brings all its strokes at once, and growing the list for it in one
// step spares copying every vertex before it again and again, while many
// short runs still cost no more than appending one entry at a time.
template <class T>
void make_room(std::vector<T>& v, std::size_t n) {
    if (n <= v.capacity() - v.size()) return;
    v.reserve(std::max(v.size() + n, 2 * v.capacity()));
}

// Outline units (1000 per em) of the glyph to output coordinates.
Mat3 glyph_transform(const Ctx& ctx, const zendral_fonts::TextGlyph& g) {
    const Mat3 place{{g.matrix[0] / 1000.0, g.matrix[1] / 1000.0, g.matrix[2] / 1000.0,
                      g.matrix[3] / 1000.0, g.origin.x, g.origin.y}};
    return ctx.transform.then_before(place);
}

// Remembers the glyph just drawn as primitive `prim` as real text.
void record_text(Builder& b, const Ctx& ctx, const zendral_fonts::TextGlyph& g, std::size_t prim) {
    const DPrim& d = b.list.prims[prim];
    PlotText t;
    for (std::size_t i = d.first; i < std::size_t{d.first} + d.count; ++i)
        t.bounds.add(b.list.tris[i]);
    t.font = g.font;
    t.face = g.face_index;
    t.outline = static_cast<std::uint32_t>(g.fill_index);
    t.origin = ctx.transform.apply(g.origin);
    const Vec2 x = ctx.transform.apply_vec({g.matrix[0], g.matrix[1]});
    const Vec2 y = ctx.transform.apply_vec({g.matrix[2], g.matrix[3]});
    t.matrix = {x.x, x.y, y.x, y.y};
    t.ch = g.ch;
    t.gid = g.glyph_id;
    t.prim = static_cast<std::uint32_t>(prim);
    t.vertices = d.count;
    b.list.texts.push_back(std::move(t));
}

} // namespace

// TEXTFILL: only a readable 0 outlines text that fills would show.
bool text_fills_shown(const Builder& b, const Ctx& ctx) {
    if (!b.opts.fill) return false;
    if (!ctx.drawing) return true;
    const zendral_model::HVal* v = ctx.drawing->header.get("TEXTFILL");
    if (!v) return true;
    const std::optional<std::int64_t> n = v->as_i64();
    return !n || *n != 0;
}

void Builder::shaped(const Ctx& ctx, const Ink& ink, const zendral_fonts::Shaped& run,
                     float width) {
    std::size_t vertices = 0;
    for (const auto& stroke : run.polylines) vertices += stroke.size();
    make_room(list.points, vertices);
    make_room(list.prims, run.polylines.size());
    for (const auto& stroke : run.polylines) polyline(ctx, ink, stroke, width);
    if (run.glyph_fills.empty()) return;

    if (!text_fills_shown(*this, ctx)) {
        for (const auto& rings : run.glyph_fills)
            for (const auto& ring : rings) polyline(ctx, ink, ring, width);
        return;
    }

    // Glyphs recorded as text must keep every detail of their outline.
    const double detail = plot ? 0.0 : opts.min_pattern * 0.5;
    // Record indices at or above the sentinels of PlotText::prim cannot be
    // linked to their primitive.
    constexpr std::size_t kMaxLinked = PlotText::kCut;
    std::size_t cursor = 0;
    for (std::size_t k = 0; k < run.glyph_fills.size(); ++k) {
        while (cursor < run.glyphs.size() && run.glyphs[cursor].fill_index < k) ++cursor;
        if (cursor < run.glyphs.size() && run.glyphs[cursor].fill_index == k) {
            const zendral_fonts::TextGlyph& g = run.glyphs[cursor];
            const Mat3 t = glyph_transform(ctx, g);
            const text::MeshPtr m = text::mesh(g, {t.m[0], t.m[1], t.m[2], t.m[3]}, detail);
            const std::size_t prim = list.prims.size();
            tris_at(ctx.handle, ink, m->vertices, t);
            if (plot && prim < kMaxLinked && list.prims.size() > prim &&
                m->vertices.size() <= std::numeric_limits<std::uint32_t>::max())
                record_text(*this, ctx, g, prim);
        } else {
            const std::vector<Vec2> tris = fill::triangulate_evenodd(run.glyph_fills[k]);
            tris_at(ctx.handle, ink, tris, ctx.transform);
        }
    }
}

} // namespace zendral_render
