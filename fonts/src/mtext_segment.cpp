// Measuring and shaping one segment of a multiline-text line: plain text,
// the three kinds of stacked text, and underline and overline over it.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_fonts/place.hpp"

namespace zendral_fonts {

namespace {

// Stacked parts are drawn at this share of the text height.
constexpr double kStackScale = 0.7;

// The width of a text part: in the outline face when it has one that can be
// read, otherwise in the stroke font.
double text_width(const std::string& text, const Fmt& fmt, double h) {
    if (const Face* face = fmt.font.face()) {
        if (const std::optional<double> w = ttf::width(*face, text, h, fmt.width)) return *w;
    }
    return line_width(text, h, fmt.width);
}

// The run of a text part at height `h`, moved to `at`.
Shaped text_run(const std::string& text, const Fmt& fmt, double h, Vec2 at) {
    if (text.empty()) return {};
    std::optional<Shaped> run;
    if (const Face* face = fmt.font.face())
        run = ttf::shape(*face, text, h, fmt.width, fmt.oblique);
    if (!run) run = shape_stroke(text, h, fmt.width, fmt.oblique);
    run->map([at](Vec2 p) { return Vec2{p.x + at.x, p.y + at.y}; });
    return std::move(*run);
}

void append_part(Shaped& out, const std::string& text, const Fmt& fmt, double h, Vec2 at) {
    Shaped run = text_run(text, fmt, h, at);
    out.extend(std::move(run));
}

void append_line(Shaped& out, Vec2 a, Vec2 b) {
    out.polylines.push_back({a, b});
}

} // namespace

double seg_width(const Seg& seg, const Fmt& fmt) {
    const double h = fmt.height;
    if (const auto* t = std::get_if<Seg::Text>(&seg.v)) return text_width(t->text, fmt, h);
    const auto& st = std::get<Seg::Stack>(seg.v);
    const double hs = kStackScale * h;
    const double a = text_width(st.upper, fmt, hs);
    const double b = text_width(st.lower, fmt, hs);
    // std::max(a, b) keeps `a` when `b` is NaN.
    switch (st.sep) {
    case '#':
        return 0.5 * h + a + b;
    case '^':
        return std::max(a, b);
    default:
        return 0.2 * h + std::max(a, b);
    }
}

Shaped seg_shape(const Seg& seg, const Fmt& fmt, double x) {
    Shaped out;
    const double h = fmt.height;
    const double S = seg_width(seg, fmt);
    if (const auto* t = std::get_if<Seg::Text>(&seg.v)) {
        append_part(out, t->text, fmt, h, {x, 0.0});
    } else {
        const auto& st = std::get<Seg::Stack>(seg.v);
        const double hs = kStackScale * h;
        const double a = text_width(st.upper, fmt, hs);
        const double b = text_width(st.lower, fmt, hs);
        switch (st.sep) {
        case '#':
            append_part(out, st.upper, fmt, hs, {x, 0.4 * h});
            append_part(out, st.lower, fmt, hs, {x + a + 0.5 * h, -0.05 * h});
            append_line(out, {x + a + 0.1 * h, -0.1 * h}, {x + a + 0.4 * h, 1.1 * h});
            break;
        case '^': {
            // Align 0 sits on the baseline, 2 hangs below it, others centre.
            const double upper_y = fmt.align == 0 ? 0.8 * h : fmt.align == 2 ? 0.0 : 0.55 * h;
            const double lower_y = fmt.align == 0 ? 0.0 : fmt.align == 2 ? -0.8 * h : -0.25 * h;
            append_part(out, st.upper, fmt, hs, {x, upper_y});
            append_part(out, st.lower, fmt, hs, {x, lower_y});
            break;
        }
        default:
            append_part(out, st.upper, fmt, hs, {x + (S - a) / 2.0, 0.57 * h});
            append_part(out, st.lower, fmt, hs, {x + (S - b) / 2.0, -0.37 * h});
            append_line(out, {x, 0.45 * h}, {x + S, 0.45 * h});
            break;
        }
    }
    if (fmt.underline) append_line(out, {x, -0.2 * h}, {x + S, -0.2 * h});
    if (fmt.overline) append_line(out, {x, 1.2 * h}, {x + S, 1.2 * h});
    return out;
}

} // namespace zendral_fonts
