// Shaped text runs into the display list.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "fill.hpp"
#include "text_mesh.hpp"
#include "zendral_fonts/shaped.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/text.hpp"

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

// The box of the points through `m`; a box (corners) through `m` when given
// a box.
Bounds2 mapped_box(const Mat3& m, std::span<const Vec2> pts) {
    Bounds2 b;
    for (const Vec2 p : pts) b.add(m.apply(p));
    return b;
}

Bounds2 mapped_box(const Mat3& m, const Bounds2& box) {
    if (box.is_empty()) return box;
    const std::array<Vec2, 4> corners{box.min, Vec2{box.max.x, box.min.y}, box.max,
                                      Vec2{box.min.x, box.max.y}};
    return mapped_box(m, corners);
}

bool meets(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// Text far smaller than the output can show: glyph boxes and strokes below
// the detail size are not drawn one by one but joined, while they follow
// each other along a line, into one bar for the whole stretch. A text of
// millions of characters seen whole then costs a few primitives instead of
// one or more per character; a glyph or stroke large enough to show its
// shape ends the bar.
class TinyRun {
  public:
    TinyRun(Builder& b, const Ctx& ctx, const Ink& ink, float width, double size)
        : b_(b), ctx_(ctx), ink_(ink), width_(width), size_(size) {}

    // A stroke whose output box is `box`: taken into the current bar (or
    // one started for it) when it is too small to show; false otherwise.
    bool stroke(const Bounds2& box) {
        if (!(size_ > 0.0) || box.is_empty() || box.width() > size_ || box.height() > size_)
            return false;
        // The bar runs from stroke to stroke as the text goes, whichever way
        // the line is turned.
        if (stroke_bar_ && reaches(stroke_bar_->last, box)) {
            stroke_bar_->end = box.center();
            stroke_bar_->last = box;
            return true;
        }
        flush();
        stroke_bar_ = StrokeBar{box.center(), box.center(), box};
        return true;
    }

    // A glyph at box detail placed by `t` (outline units to output), its
    // mesh box `box` in outline units: taken into the current bar when it
    // lies along the same line, else starts a new bar.
    bool glyph(const Mat3& t, const Bounds2& box) {
        if (box.is_empty()) return true; // nothing to fill
        const double det = t.det();
        if (!std::isfinite(det) || std::abs(det) < 1e-300) return false;
        if (glyph_bar_ && same_line(t)) {
            const Vec2 d = local_offset(t);
            const double along = std::hypot(glyph_t_.m[0], glyph_t_.m[1]);
            const double gap = along > 0.0 ? size_ / along : 0.0;
            const Bounds2 moved{box.min + d, box.max + d};
            if (moved.min.x <= glyph_bar_->max.x + gap && moved.max.x >= glyph_bar_->min.x - gap) {
                glyph_bar_->merge(moved);
                return true;
            }
        }
        flush();
        glyph_t_ = t;
        glyph_bar_ = box;
        return true;
    }

    void flush() {
        if (stroke_bar_) {
            std::array<Vec2, 2> bar{stroke_bar_->start, stroke_bar_->end};
            if (bar[0] == bar[1]) {
                // A single stroke: a dash across the longer side of its box.
                const Bounds2& s = stroke_bar_->last;
                const Vec2 c = s.center();
                bar = s.width() >= s.height()
                          ? std::array<Vec2, 2>{Vec2{s.min.x, c.y}, Vec2{s.max.x, c.y}}
                          : std::array<Vec2, 2>{Vec2{c.x, s.min.y}, Vec2{c.x, s.max.y}};
            }
            // Already in output units: drawn untransformed.
            Ctx plain = ctx_;
            plain.transform = Mat3::identity();
            b_.polyline(plain, ink_, bar, width_);
            stroke_bar_.reset();
        }
        if (glyph_bar_) {
            const Bounds2& g = *glyph_bar_;
            const std::array<Vec2, 6> quad{g.min, Vec2{g.max.x, g.min.y}, g.max, g.min,
                                           g.max, Vec2{g.min.x, g.max.y}};
            b_.tris_at(ctx_.handle, ink_, quad, glyph_t_);
            glyph_bar_.reset();
        }
    }

  private:
    // Within the detail size of the bar, on either side.
    bool reaches(const Bounds2& bar, const Bounds2& box) const {
        return box.min.x <= bar.max.x + size_ && box.max.x >= bar.min.x - size_ &&
               box.min.y <= bar.max.y + size_ && box.max.y >= bar.min.y - size_;
    }

    // The same linear part, and an origin on the bar's baseline (within a
    // thousandth of an em).
    bool same_line(const Mat3& t) const {
        for (int i = 0; i < 4; ++i)
            if (t.m[i] != glyph_t_.m[i]) return false;
        return std::abs(local_offset(t).y) <= 1.0;
    }

    // Where t's origin lies in the bar's frame, outline units.
    Vec2 local_offset(const Mat3& t) const {
        const Mat3& a = glyph_t_;
        const double dx = t.m[4] - a.m[4];
        const double dy = t.m[5] - a.m[5];
        const double det = a.det();
        return {(a.m[3] * dx - a.m[2] * dy) / det, (a.m[0] * dy - a.m[1] * dx) / det};
    }

    Builder& b_;
    const Ctx& ctx_;
    const Ink& ink_;
    float width_;
    double size_;
    // Output units: where the bar starts and ends, and the box of its last
    // stroke.
    struct StrokeBar {
        Vec2 start;
        Vec2 end;
        Bounds2 last;
    };
    std::optional<StrokeBar> stroke_bar_;
    std::optional<Bounds2> glyph_bar_;  // outline units in glyph_t_'s frame
    Mat3 glyph_t_;
};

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
    // Outside plots, features smaller than this (output units) need not show.
    const double detail = plot ? 0.0 : opts.min_pattern * 0.5;
    const std::optional<Bounds2>& window = plot ? std::nullopt : opts.window;
    TinyRun tiny(*this, ctx, ink, width, detail);

    std::size_t vertices = 0;
    for (const auto& stroke : run.polylines) vertices += stroke.size();
    if (!window && detail <= 0.0) {
        make_room(list.points, vertices);
        make_room(list.prims, run.polylines.size());
    }
    for (const auto& stroke : run.polylines) {
        if (!(window || detail > 0.0)) {
            polyline(ctx, ink, stroke, width);
            continue;
        }
        const Bounds2 box = mapped_box(ctx.transform, stroke);
        if (window && !meets(box, *window)) continue;
        if (tiny.stroke(box)) continue;
        polyline(ctx, ink, stroke, width);
    }
    tiny.flush();
    if (run.glyph_fills.empty()) return;

    if (!text_fills_shown(*this, ctx)) {
        for (const auto& rings : run.glyph_fills)
            for (const auto& ring : rings) polyline(ctx, ink, ring, width);
        return;
    }

    // Record indices at or above the sentinels of PlotText::prim cannot be
    // linked to their primitive.
    constexpr std::size_t kMaxLinked = PlotText::kCut;
    std::size_t cursor = 0;
    for (std::size_t k = 0; k < run.glyph_fills.size(); ++k) {
        while (cursor < run.glyphs.size() && run.glyphs[cursor].fill_index < k) ++cursor;
        if (cursor < run.glyphs.size() && run.glyphs[cursor].fill_index == k) {
            const zendral_fonts::TextGlyph& g = run.glyphs[cursor];
            const Mat3 t = glyph_transform(ctx, g);
            const std::array<double, 4> lin{t.m[0], t.m[1], t.m[2], t.m[3]};
            // Glyphs recorded as text keep every detail of their outline,
            // unless they are too small for the plot to show any (their box
            // stands for them, as on the screen).
            double size = detail;
            if (plot)
                size = text::detail_for(lin, opts.tolerance) == text::Detail::box() ? opts.tolerance
                                                                                    : 0.0;
            const text::MeshPtr m = text::mesh(g, lin, size);
            if (window && !meets(mapped_box(t, m->bounds), *window)) continue;
            if (!plot && text::detail_for(lin, size) == text::Detail::box() &&
                tiny.glyph(t, m->bounds))
                continue;
            tiny.flush();
            const std::size_t prim = list.prims.size();
            tris_at(ctx.handle, ink, m->vertices, t);
            if (plot && prim < kMaxLinked && list.prims.size() > prim &&
                m->vertices.size() <= std::numeric_limits<std::uint32_t>::max())
                record_text(*this, ctx, g, prim);
        } else {
            tiny.flush();
            const std::vector<Vec2> tris = fill::triangulate_evenodd(run.glyph_fills[k]);
            tris_at(ctx.handle, ink, tris, ctx.transform);
        }
    }
    tiny.flush();
}

} // namespace zendral_render
