// Texts of complex linetypes, shaped once per call and placed at every
// repeat of the pattern along the path.

#include "linetype_text.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "linetype.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render::linetype_text {

namespace {

using zendral_geom::Vec2;

// One text of the pattern, shaped at the origin (baseline left, rotation 0).
struct Element {
    // Kept unmoved and unturned; `texts` copies it for each placement and maps only the copy.
    zendral_fonts::Shaped run;
    // Lengths 0.5 and -0.25 at scale 2 end at 1.0 and 1.5, since gaps count by their absolute
    // length.
    double pattern_offset = 0.0; // pattern position of the element's end
    double rotation = 0.0;
    bool absolute = false;
    Vec2 offset; // (along, across) the line, scaled
};

// NaN, infinity, zero and negatives all become 1, so a bad factor drops out of a product instead
// of spoiling it.
double positive_or_one(double v) {
    return std::isfinite(v) && v > 0.0 ? v : 1.0;
}

// Dereferences `el.text` unchecked, so call it only for an element that passed `has_text`.
std::optional<zendral_fonts::Shaped> shape_element(const zendral_model::Drawing& drawing,
                                                   const zendral_model::DashElement& el,
                                                   double scale) {
    const zendral_model::TextStyle style =
        text_style(drawing, el.style ? std::string_view(*el.style) : "Standard");
    const double height = positive_or_one(style.height) * positive_or_one(el.scale) * scale;
    // Each factor is positive and finite by now, but their product can still overflow to infinity
    // or underflow to zero.
    if (!std::isfinite(height) || height <= 0.0) return std::nullopt;
    zendral_fonts::TextPlacement p;
    p.insert = {0, 0};
    p.height = height;
    p.width_factor = positive_or_one(style.widthFactor);
    p.oblique = std::isfinite(style.oblique) ? style.oblique : 0.0;
    p.backwards = style.backwards;
    p.upside_down = style.upsideDown;
    const zendral_fonts::TextFont font = zendral_fonts::TextFont::resolve(style.font);
    return zendral_fonts::place(font, *el.text, p).first;
}

// Trimming serves this test only; `shape_element` passes the text on with its outer spaces.
bool has_text(const zendral_model::DashElement& el) {
    return el.text && !zendral_base::utf8::trim(*el.text).empty();
}

} // namespace

std::vector<zendral_fonts::Shaped> texts(const zendral_model::Drawing& drawing,
                                         const std::vector<Vec2>& points,
                                         const zendral_model::Linetype& linetype, double scale,
                                         double min_pattern) {
    if (points.size() < 2) return {};
    bool any = false;
    for (const zendral_model::DashElement& el : linetype.elements) any = any || has_text(el);
    if (!any) return {};

    scale = positive_or_one(scale);
    double repeat = 0.0;
    for (const zendral_model::DashElement& el : linetype.elements)
        repeat += std::fabs(el.length) * scale;
    // A NaN or infinite element length ends here. The lower bound keeps the division below and the
    // step of the placing loop away from zero.
    if (!std::isfinite(repeat) || repeat <= 1e-12 || repeat < min_pattern) return {};

    std::vector<double> lengths;
    lengths.reserve(points.size() - 1);
    double path = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        lengths.push_back(points[i].dist(points[i + 1]));
        path += lengths.back();
    }
    if (!std::isfinite(path) || path / repeat > kMaxRepeats) return {};

    std::vector<Element> elements;
    double at = 0.0;
    for (const zendral_model::DashElement& el : linetype.elements) {
        // Advances before the text test, so elements without text still push later ones along.
        at += std::fabs(el.length) * scale;
        if (!has_text(el)) continue;
        std::optional<zendral_fonts::Shaped> run = shape_element(drawing, el, scale);
        if (!run) continue;
        Element e;
        e.run = std::move(*run);
        e.pattern_offset = at;
        e.rotation = std::isfinite(el.rotation) ? el.rotation : 0.0;
        e.absolute = el.absoluteRotation;
        // One bad offset drops both, leaving the text on the line.
        if (std::isfinite(el.offsetX) && std::isfinite(el.offsetY))
            e.offset = Vec2{el.offsetX, el.offsetY} * scale;
        elements.push_back(std::move(e));
    }
    if (elements.empty()) return {};

    // The last segment that has a length takes whatever lies just beyond it.
    std::size_t last = lengths.size();
    // Rounding can put `t` slightly past the path's end. Stopping the search at this segment keeps
    // trailing zero-length ones, which have no direction, from being chosen.
    for (std::size_t i = lengths.size(); i-- > 0;) {
        if (lengths[i] > 1e-15) {
            last = i;
            break;
        }
    }
    if (last == lengths.size()) return {};

    std::vector<zendral_fonts::Shaped> out;
    std::size_t seg = 0;
    double before = 0.0; // path length before segment `seg`
    // Each repeat's start is worked out afresh rather than summed, so that
    // texts far along a long path do not drift.
    for (double rounds = 0.0, r = 0.0; path >= r; r = ++rounds * repeat) {
        // With lengths 0.5 and -0.25, text on the second and a path of 2, texts land at 0.75 and
        // 1.5; the next, at 2.25, ends the call.
        for (const Element& el : elements) {
            const double t = r + el.pattern_offset;
            // The slack keeps a text due exactly at the path's end despite rounding. Positions
            // grow along the pattern, so the first one beyond the end finishes everything.
            if (t > path + 1e-9 || out.size() >= kMaxTexts) return out;
            // `seg` and `before` carry over between texts, so the segments are walked once in all.
            // The strict comparison leaves a text that falls on a corner with the segment ending
            // there.
            while (seg < lengths.size() &&
                   (lengths[seg] <= 1e-15 || (t > before + lengths[seg] && seg != last))) {
                before += lengths[seg];
                ++seg;
            }
            if (seg >= lengths.size()) return out;
            // The division is sound because the search above passes over segments of 1e-15 or
            // less.
            const Vec2 u = (points[seg + 1] - points[seg]) * (1.0 / lengths[seg]);
            const Vec2 n{-u.y, u.x};
            const Vec2 pos = points[seg] + u * (t - before) + u * el.offset.x + n * el.offset.y;
            double angle = el.rotation;
            if (!el.absolute) {
                double dir = std::atan2(u.y, u.x);
                // Brings the direction into one positive turn: a line heading straight down gives
                // 3π/2 rather than -π/2.
                if (dir < 0.0) dir += zendral_geom::kTau;
                angle += dir;
            }
            zendral_fonts::Shaped placed = el.run;
            placed.map(linetype::RunTransform::make(angle, pos));
            out.push_back(std::move(placed));
        }
    }
    return out;
}

} // namespace zendral_render::linetype_text
