// Shaping a line in an outline face straight into the coordinates where it
// is drawn. Placing and the multiline layouts move every point of a run once
// or twice after shaping it; here each point goes through the whole chain of
// maps as it is written, so a point is stored once, with exactly the value
// the separate passes give (the same operations in the same order).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "shape.hpp"
#include "stroke.hpp"
#include "text_view.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_fonts/glyph.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_fonts/shaped.hpp"

namespace zendral_fonts::line {

inline double sane_height(double h) {
    return std::isfinite(h) && h > 0.0 ? h : 1.0;
}

inline double sane_width_factor(double wf) {
    return std::isfinite(wf) && std::fabs(wf) > 1e-6 ? wf : 1.0;
}

// The slant as a shear; an angle that is not a number slants nothing.
inline double shear_of(double oblique) {
    const double t = std::tan(oblique);
    return std::isnan(t) ? 0.0 : std::clamp(t, -10.0, 10.0);
}

// Whether the face's bytes hold a face the font reader can open: the
// outline cache gives an outline without font bytes when they do not.
inline bool opens(const Face& face) {
    return ttf::outline(face, GlyphKey::GlyphId{0})->font != nullptr;
}

// Every point of the run's polylines and glyph fills through `f`.
template <class F>
void map_points(Shaped& run, const F& f) {
    for (auto& pl : run.polylines)
        for (Vec2& p : pl) p = f(p);
    for (auto& fill : run.glyph_fills)
        for (Contour& c : fill)
            for (Vec2& p : c) p = f(p);
}

// The glyph records from `first` on through `f`, as Shaped::map moves them:
// the origin is mapped, each matrix column is the difference of the mapped
// tip and the mapped origin.
template <class F>
void map_records(Shaped& run, std::size_t first, const F& f) {
    for (std::size_t i = first; i < run.glyphs.size(); ++i) {
        TextGlyph& g = run.glyphs[i];
        const Vec2 o = f(g.origin);
        const Vec2 x = f(g.origin + Vec2{g.matrix[0], g.matrix[1]}) - o;
        const Vec2 y = f(g.origin + Vec2{g.matrix[2], g.matrix[3]}) - o;
        g.origin = o;
        g.matrix = {x.x, x.y, y.x, y.y};
    }
}

// Points read through a map: lets a vector be built at its final size
// straight from the source points (random access, so the size is known
// without a walk).
template <class F>
struct Mapped {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Vec2;
    using difference_type = std::ptrdiff_t;
    using pointer = const Vec2*;
    using reference = Vec2;

    const Vec2* p = nullptr;
    const F* f = nullptr;

    Vec2 operator*() const { return (*f)(*p); }
    Vec2 operator[](difference_type n) const { return (*f)(p[n]); }
    Mapped& operator++() {
        ++p;
        return *this;
    }
    Mapped operator++(int) {
        Mapped old = *this;
        ++p;
        return old;
    }
    Mapped& operator--() {
        --p;
        return *this;
    }
    Mapped operator--(int) {
        Mapped old = *this;
        --p;
        return old;
    }
    Mapped& operator+=(difference_type n) {
        p += n;
        return *this;
    }
    Mapped& operator-=(difference_type n) {
        p -= n;
        return *this;
    }
    friend Mapped operator+(Mapped a, difference_type n) { return a += n; }
    friend Mapped operator+(difference_type n, Mapped a) { return a += n; }
    friend Mapped operator-(Mapped a, difference_type n) { return a -= n; }
    friend difference_type operator-(const Mapped& a, const Mapped& b) { return a.p - b.p; }
    friend bool operator==(const Mapped& a, const Mapped& b) { return a.p == b.p; }
    friend auto operator<=>(const Mapped& a, const Mapped& b) { return a.p <=> b.p; }
};

// ttf::shape with every point of polylines and glyph fills written through
// `post`; the glyph records stay in the run's own frame for the caller to
// move. Nothing when the face cannot be opened. Glyphs and decorations come
// in the same order as from ttf::shape. Without `record_contours` a glyph
// that gets a record gets an empty fill entry (see TextPlacement).
template <class Post>
std::optional<Shaped> shape_outline(const Face& face, std::string_view text, double height,
                                    double width_factor, double oblique, const Post& post,
                                    bool record_contours = true, const TextView& view = {}) {
    if (!opens(face)) return std::nullopt;
    if (bidi::has_rtl(text)) {
        std::optional<Face> f = face;
        if (std::optional<Shaped> run = complex::shape(f, text, height, width_factor, oblique)) {
            map_points(*run, post);
            return run;
        }
    }

    const double h = sane_height(height);
    const double wf = sane_width_factor(width_factor);
    const double s = shear_of(oblique);
    const Post f = post; // a local copy keeps its values in registers

    const std::vector<DecodedChar> decoded = decode_controls(text);
    bool decorated = false;
    for (const DecodedChar& d : decoded) decorated = decorated || d.underline || d.overline;

    // A fitted plot judges the letters by the whole run's length.
    double length = 0.0;
    if (view.fitted > 0.0) length = ttf::width(face, text, height, width_factor).value_or(0.0);
    ViewFilter filter(view, f, h, s, true, length);
    // A bar of a tiny line, closed: one filled rectangle without a record.
    const auto close_bar = [&](Shaped& out) {
        const auto bar = filter.take();
        if (!bar) return;
        const auto [x0, x1] = *bar;
        out.push_glyph({Contour{f(Vec2{x0, 0.0}), f(Vec2{x1, 0.0}), f(Vec2{x1, h}), f(Vec2{x0, h}),
                                f(Vec2{x0, 0.0})}},
                       std::nullopt);
    };

    Shaped run;
    // Only what the view lets through is kept; a text far larger than the
    // output holds a few records, not one per character.
    if (!filter.active()) {
        run.glyph_fills.reserve(decoded.size());
        run.glyphs.reserve(decoded.size());
    }
    std::vector<DecorationSpan> spans;
    if (decorated) spans.reserve(decoded.size());
    // The glyphs of the ASCII characters met so far, looked up once each.
    std::array<GlyphPtr, 128> ascii;
    double x = 0.0;
    for (const DecodedChar& d : decoded) {
        if (stroke::is_invisible_format(d.ch)) continue;
        GlyphPtr g;
        if (d.ch < ascii.size()) {
            GlyphPtr& slot = ascii[d.ch];
            if (!slot) slot = ttf::glyph_or_fallback(face, d.ch);
            g = slot;
        } else {
            g = ttf::glyph_or_fallback(face, d.ch);
        }
        const double k = h / g->cap_height;
        const std::vector<Contour>& contours = *g->contours;
        const bool inked = !contours.empty() && !zendral_base::utf8::is_white_space(d.ch);
        if (filter.active()) {
            const double next = x + g->advance * k * wf;
            if (!filter.shown(std::min(x, next), std::max(x, next))) {
                close_bar(run);
                if (decorated) spans.push_back({x, next, d.underline, d.overline});
                x = next;
                continue;
            }
            if (filter.tiny()) {
                if (inked) filter.cover(std::min(x, next), std::max(x, next));
                if (decorated) spans.push_back({x, next, d.underline, d.overline});
                x = next;
                continue;
            }
        }
        if (inked) {
            std::optional<TextGlyph> record = ttf::text_glyph_at(*g, d.ch, x, 0.0, k, wf, s);
            std::vector<Contour> placed;
            if (record_contours || !record) {
                // As ttf::place_glyph_at at (x, 0), then `f`; each ring is
                // made at its size in one go, with no filling beforehand.
                const double wk = wf * k;
                auto at = [&](Vec2 p) {
                    const double y = 0.0 + k * p.y;
                    return f(Vec2{x + wk * p.x + s * y, y});
                };
                placed.reserve(contours.size());
                for (const Contour& c : contours)
                    placed.emplace_back(Mapped<decltype(at)>{c.data(), &at},
                                        Mapped<decltype(at)>{c.data() + c.size(), &at});
            }
            run.push_glyph(std::move(placed), std::move(record));
        }
        const double adv = g->advance * k;
        if (decorated) spans.push_back({x, x + adv * wf, d.underline, d.overline});
        x += adv * wf;
    }
    close_bar(run);
    for (auto& seg : decorations(spans, h)) {
        for (Vec2& p : seg) p = f(p);
        run.polylines.push_back(std::move(seg));
    }
    run.advance = x;
    return run;
}

// The line in the stroke font as shape_stroke shapes it, with only what
// `view` lets through (see TextView); `to_drawing` takes the run's own frame
// to drawing coordinates, where the view is given. The points stay in the
// run's frame.
Shaped stroke_viewed(std::string_view text, double height, double width_factor, double oblique,
                     const TextView& view, const std::function<Vec2(Vec2)>& to_drawing);

} // namespace zendral_fonts::line
