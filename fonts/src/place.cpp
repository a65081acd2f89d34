// Single-line shaping in the stroke font and in outline faces, the width of a
// line without building it, and the placement of a shaped line.

#include "zendral_fonts/place.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "outline_line.hpp"
#include "shape.hpp"
#include "stroke.hpp"
#include "text_view.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_fonts/glyph.hpp"

namespace zendral_fonts {

namespace {

namespace utf8 = zendral_base::utf8;

using line::sane_height;
using line::sane_width_factor;
using line::shear_of;

// The run of the complex shaper; a null face asks for the stroke font.
std::optional<Shaped> complex_run(const Face* face, std::string_view text, double h, double wf,
                                  double oblique) {
    std::optional<Face> f;
    if (face) f = *face;
    return complex::shape(f, text, h, wf, oblique);
}

// The map of a line's own frame into drawing coordinates: offset, mirror,
// rotate, move to the anchor.
struct ToDrawing {
    Vec2 anchor;
    double c = 1.0;
    double sn = 0.0;
    double sx = 1.0;
    double sy = 1.0;
    double dx = 0.0;
    double dy = 0.0;
    Vec2 turn(Vec2 v) const { return Vec2{c * v.x - sn * v.y, sn * v.x + c * v.y}; }
    Vec2 operator()(Vec2 q) const { return anchor + turn({sx * (q.x + dx), sy * (q.y + dy)}); }
};

// A point map that leaves points as they are.
struct Unmoved {
    Vec2 operator()(Vec2 p) const { return p; }
};

} // namespace

// ---------------------------------------------------------------- stroke font

namespace {

// shape_stroke; without `record_contours` a fallback glyph that gets a
// record gets an empty fill entry (see TextPlacement::glyph_contours).
Shaped stroke_line(std::string_view text, double height, double width_factor, double oblique,
                   bool record_contours, const TextView& view = {},
                   const std::function<Vec2(Vec2)>& to_drawing = {}) {
    const double h = sane_height(height);
    const double wf = sane_width_factor(width_factor);
    const double s = shear_of(oblique);
    const double u = h / stroke::kCapUnits;
    const double g = stroke::kSpacing * u * wf;

    if (bidi::has_rtl(text)) {
        if (std::optional<Shaped> run = complex_run(nullptr, text, h, wf, oblique))
            return std::move(*run);
    }

    Shaped run;
    double x = 0.0;
    double trailing = g; // spacing after the last glyph, taken off the advance
    std::optional<double> under_start;
    std::optional<double> over_start;
    const double under_y = -0.2 * h;
    const double over_y = 1.2 * h;

    // Only what the view lets through is drawn (see TextView); the run's
    // own frame goes to drawing coordinates through `to_drawing`.
    const bool viewed = view.active() && to_drawing;
    line::ViewFilter filter(
        viewed ? view : TextView{}, [&](Vec2 p) { return to_drawing ? to_drawing(p) : p; }, h, s,
        false, viewed && view.fitted > 0.0 ? line_width(text, h, wf) : 0.0);
    const auto close_bar = [&] {
        if (const auto bar = filter.take())
            run.polylines.push_back({{bar->first, 0.5 * h}, {bar->second, 0.5 * h}});
    };

    // Under- and overlines run from where a character turns them on to
    // where one turns them off, at the pen position `x` of that character.
    const auto track_lines = [&](const DecodedChar& d) {
        if (d.underline && !under_start) {
            under_start = x;
        } else if (!d.underline && under_start) {
            run.polylines.push_back({{*under_start, under_y}, {x, under_y}});
            under_start.reset();
        }
        if (d.overline && !over_start) {
            over_start = x;
        } else if (!d.overline && over_start) {
            run.polylines.push_back({{*over_start, over_y}, {x, over_y}});
            over_start.reset();
        }
    };

    for (const DecodedChar& d : decode_controls(text)) {
        if (stroke::is_invisible_format(d.ch)) continue;
        double a = stroke::advance(d.ch, h);
        if (filter.active()) {
            // Stroke glyphs and boxes take their advance; a character of a
            // fallback face goes the usual way, as its advance is its own.
            const std::optional<StrokeGlyph> sg = stroke::glyph(d.ch);
            const bool blank = utf8::is_white_space(d.ch);
            if (sg || blank || !ttf::fallback_glyph(d.ch)) {
                const double next = x + a * wf;
                const double lo = std::min(x, next);
                const double hi = std::max(x, next);
                const bool shown = filter.shown(lo, hi);
                if (!shown) close_bar();
                if (shown && filter.tiny() && !blank) filter.cover(lo, hi);
                if (!shown || filter.tiny()) {
                    trailing = g;
                    track_lines(d);
                    x = next;
                    continue;
                }
            }
        }
        if (std::optional<StrokeGlyph> sg = stroke::glyph(d.ch)) {
            draw_stroke_glyph(run.polylines, sg->strokes, x, u, wf, s);
            trailing = g;
        } else if (utf8::is_white_space(d.ch)) {
            trailing = g;
        } else if (std::optional<GlyphPtr> fb = ttf::fallback_glyph(d.ch)) {
            const GlyphOutline& o = **fb;
            // Wide East Asian glyphs fill the em and sit a little above the
            // baseline; others get capitals as tall as the stroke font's.
            const double k = stroke_fallback_metrics(d.ch, o.cap_height, h);
            const double y0 = stroke::is_east_asian_wide(d.ch) ? 0.12 * h : 0.0;
            if (!o.contours->empty()) {
                std::optional<TextGlyph> record =
                    ttf::text_glyph_at(o, d.ch, x + s * y0, y0, k, wf, s);
                std::vector<Contour> placed;
                if (record_contours || !record)
                    placed = ttf::place_glyph_at(*o.contours, x, y0, k, wf, s);
                run.push_glyph(std::move(placed), std::move(record));
            }
            a = k * o.advance;
            trailing = 0.0;
        } else {
            missing_glyph_box(run.polylines, x, h, u * wf);
            trailing = g;
        }

        track_lines(d);
        x += a * wf;
    }

    close_bar();
    run.advance = std::max(x - trailing, 0.0);
    if (under_start) run.polylines.push_back({{*under_start, under_y}, {run.advance, under_y}});
    if (over_start) run.polylines.push_back({{*over_start, over_y}, {run.advance, over_y}});
    return run;
}

} // namespace

Shaped shape_stroke(std::string_view text, double height, double width_factor, double oblique) {
    return stroke_line(text, height, width_factor, oblique, true);
}

namespace line {

Shaped stroke_viewed(std::string_view text, double height, double width_factor, double oblique,
                     const TextView& view, const std::function<Vec2(Vec2)>& to_drawing) {
    return stroke_line(text, height, width_factor, oblique, true, view, to_drawing);
}

} // namespace line

double line_width(std::string_view text, double height, double width_factor) {
    if (bidi::has_rtl(text)) {
        if (std::optional<Shaped> run = complex_run(nullptr, text, sane_height(height),
                                                    sane_width_factor(width_factor), 0.0))
            return run->advance;
    }

    const double h = height;
    const double wf = width_factor;
    double w = 0.0;
    bool last_is_outline = false;
    for (const DecodedChar& d : decode_controls(text)) {
        if (stroke::is_invisible_format(d.ch)) continue;
        last_is_outline = false;
        if (std::optional<StrokeGlyph> sg = stroke::glyph(d.ch)) {
            w += (sg->width + stroke::kSpacing) / stroke::kCapUnits * h * wf;
        } else if (utf8::is_white_space(d.ch)) {
            w += 2.0 / 3.0 * h * wf;
        } else if (std::optional<GlyphPtr> fb = ttf::fallback_glyph(d.ch)) {
            w += (*fb)->advance * stroke_fallback_metrics(d.ch, (*fb)->cap_height, h) * wf;
            last_is_outline = true;
        } else {
            w += (stroke::kBoxUnits + stroke::kSpacing) / stroke::kCapUnits * h * wf;
        }
    }
    // Stroke glyphs and boxes carry their spacing after them; the line ends
    // at the last glyph drawn, not after its spacing.
    if (!last_is_outline) w -= stroke::kSpacing / stroke::kCapUnits * h * wf;
    return std::max(w, 0.0);
}

// ---------------------------------------------------------------- outline faces

namespace ttf {

std::optional<Shaped> shape(const Face& face, std::string_view text, double height,
                            double width_factor, double oblique) {
    return line::shape_outline(face, text, height, width_factor, oblique, Unmoved{});
}

std::optional<double> width(const Face& face, std::string_view text, double height,
                            double width_factor) {
    if (!line::opens(face)) return std::nullopt;
    if (bidi::has_rtl(text)) {
        if (std::optional<Shaped> run = complex_run(&face, text, height, width_factor, 0.0))
            return run->advance;
    }

    const double wf = sane_width_factor(width_factor);
    double w = 0.0;
    // The glyphs of the ASCII characters met so far, looked up once each.
    std::array<GlyphPtr, 128> ascii;
    for (const DecodedChar& d : decode_controls(text)) {
        if (stroke::is_invisible_format(d.ch)) continue;
        GlyphPtr g;
        if (d.ch < ascii.size()) {
            GlyphPtr& slot = ascii[d.ch];
            if (!slot) slot = glyph_or_fallback(face, d.ch);
            g = slot;
        } else {
            g = glyph_or_fallback(face, d.ch);
        }
        w += g->advance * height / g->cap_height * wf;
    }
    return w;
}

} // namespace ttf

// ---------------------------------------------------------------- placement

namespace {

enum HAlign : std::uint8_t {
    kLeft = 0,
    kCenter = 1,
    kRight = 2,
    kAligned = 3,
    kMiddle = 4,
    kFit = 5
};
enum VAlign : std::uint8_t { kBaseline = 0, kBottom = 1, kVMiddle = 2, kTop = 3 };

} // namespace

std::pair<Shaped, Bounds2> place(const TextFont& font, std::string_view text,
                                 const TextPlacement& p) {
    double h = sane_height(p.height);
    double theta = std::isfinite(p.rotation) ? p.rotation : 0.0;
    double wf = p.width_factor;
    const Face* face = font.face();

    // Aligned and fit text spans the two points: its direction becomes the
    // rotation, and the height (aligned) or the width factor (fit) stretches
    // the natural width to their distance.
    const bool justified = p.halign == kAligned || p.halign == kFit;
    if (justified && p.align_pt) {
        const Vec2 d = *p.align_pt - p.insert;
        const double dist = d.len();
        theta = zendral_geom::norm_angle(std::atan2(d.y, d.x));
        std::optional<double> w;
        if (face) w = ttf::width(*face, text, h, wf);
        if (!w) w = line_width(text, h, wf);
        if (dist > 1e-12 && *w > 1e-12) {
            if (p.halign == kAligned)
                h *= dist / *w;
            else
                wf *= dist / *w;
        }
    }

    Vec2 anchor = p.insert;
    if (p.align_pt) {
        const bool to_align = p.halign == kCenter || p.halign == kRight || p.halign == kMiddle ||
                              (p.halign == kLeft && p.valign != kBaseline);
        if (to_align) anchor = *p.align_pt;
    }

    double dy = 0.0;
    if (p.halign == kMiddle) {
        dy = -h / 2.0;
    } else if (p.valign == kBottom) {
        dy = h / 3.0;
    } else if (p.valign == kVMiddle) {
        dy = -h / 2.0;
    } else if (p.valign == kTop) {
        dy = -h;
    }
    // The horizontal offset of centred and right-aligned text needs the
    // advance, known only once the line is shaped.
    const bool needs_advance = p.halign == kCenter || p.halign == kMiddle || p.halign == kRight;

    ToDrawing to_drawing;
    to_drawing.anchor = anchor;
    to_drawing.c = std::cos(theta);
    to_drawing.sn = std::sin(theta);
    to_drawing.sx = p.backwards ? -1.0 : 1.0;
    to_drawing.sy = p.upside_down ? -1.0 : 1.0;
    to_drawing.dy = dy;

    // Outline text whose offset is known up front is shaped straight into
    // drawing coordinates; other runs are shaped first and moved after.
    //
    // A view needs every glyph's final place while shaping: the advance is
    // then measured first.
    const auto offset_for = [&](double adv) {
        if (p.halign == kCenter || p.halign == kMiddle) to_drawing.dx = -adv / 2.0;
        if (p.halign == kRight) to_drawing.dx = -adv;
    };
    const bool viewed = p.view.active();
    std::optional<Shaped> shaped;
    bool placed = false;
    bool offset_known = false;
    if (face) {
        if (needs_advance && viewed) {
            if (const std::optional<double> w = ttf::width(*face, text, h, wf)) {
                offset_for(*w);
                offset_known = true;
            }
        }
        if (needs_advance && !offset_known) {
            shaped =
                line::shape_outline(*face, text, h, wf, p.oblique, Unmoved{}, p.glyph_contours);
        } else {
            shaped = line::shape_outline(*face, text, h, wf, p.oblique, to_drawing,
                                         p.glyph_contours, p.view);
            placed = shaped.has_value();
        }
    }
    if (!shaped) {
        if (viewed) {
            // The points are moved after shaping; the view is judged on the
            // places they will take.
            ToDrawing ahead = to_drawing;
            if (needs_advance && !offset_known) {
                const double w = line_width(text, sane_height(h), sane_width_factor(wf));
                ahead.dx = p.halign == kRight ? -w : -w / 2.0;
            }
            shaped = stroke_line(text, h, wf, p.oblique, p.glyph_contours, p.view,
                                 [&](Vec2 q) { return ahead(q); });
        } else {
            shaped = stroke_line(text, h, wf, p.oblique, p.glyph_contours);
        }
        offset_known = false;
    }
    Shaped run = std::move(*shaped);
    const double adv = run.advance;

    if (!offset_known) offset_for(adv);

    if (!placed) line::map_points(run, to_drawing);
    for (TextGlyph& g : run.glyphs) {
        g.origin = to_drawing(g.origin);
        const double sx = to_drawing.sx;
        const double sy = to_drawing.sy;
        const Vec2 ax = to_drawing.turn({sx * g.matrix[0], sy * g.matrix[1]});
        const Vec2 ay = to_drawing.turn({sx * g.matrix[2], sy * g.matrix[3]});
        g.matrix = {ax.x, ax.y, ay.x, ay.y};
    }

    Bounds2 cell;
    for (Vec2 corner : {Vec2{0.0, -h / 3.0}, Vec2{adv, -h / 3.0}, Vec2{adv, h}, Vec2{0.0, h}})
        cell.add(to_drawing(corner));
    return {std::move(run), cell};
}

} // namespace zendral_fonts
