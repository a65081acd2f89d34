// Measuring and shaping one segment of a multiline-text line: plain text,
// the three kinds of stacked text, and underline and overline over it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "mtext_shared.hpp"
#include "outline_line.hpp"
#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_fonts/place.hpp"

namespace zendral_fonts {

namespace {

// Stacked parts are drawn at this share of the text height.
constexpr double kStackScale = 0.7;

// The stroke font has one weight and one slant. Bold stroke text is drawn
// with a pen this share of the text height wide along the baseline: each
// stroke again at even steps across it. The steps are no wider than the
// smallest size the output shows (a pixel of the screen, a plot's chord
// tolerance), so the copies run together into one heavier line; at least
// kBoldSteps and at most kMaxBoldSteps of them. Letters keep their advances,
// and the text its breaks and its box. Italic stroke text leans by this
// shear over its baseline, on top of the style's obliquing, as the text
// editor leans it. Either is the same on the screen and in every output,
// which all draw these strokes.
constexpr double kBoldPen = 0.06;
constexpr int kBoldSteps = 3;
constexpr int kMaxBoldSteps = 16;
constexpr double kItalicShear = 0.2;

// The obliquing angle of a stroke-font run: the format's own, leaned
// further when the run is italic.
double stroke_oblique(const Fmt& fmt) {
    if (!fmt.italic) return fmt.oblique;
    const double t = std::tan(fmt.oblique);
    return std::atan((std::isfinite(t) ? t : 0.0) + kItalicShear);
}

// The strokes of a bold stroke-font run at height `h`, in the run's own
// frame, drawn across the bold pen: every polyline again at each step, for
// an output that shows sizes down to `detail` (0: unknown).
void embolden(Shaped& run, double h, double detail) {
    const double pen = kBoldPen * line::sane_height(h);
    int steps = kBoldSteps;
    if (std::isfinite(detail) && detail > 0.0)
        steps = static_cast<int>(std::clamp(std::ceil(pen / detail),
                                            static_cast<double>(kBoldSteps),
                                            static_cast<double>(kMaxBoldSteps)));
    const std::size_t n = run.polylines.size();
    run.polylines.reserve(n * static_cast<std::size_t>(steps + 1));
    for (int k = 1; k <= steps; ++k) {
        const double dx = pen * k / steps;
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<Vec2> moved = run.polylines[i];
            for (Vec2& p : moved) p.x += dx;
            run.polylines.push_back(std::move(moved));
        }
    }
}

// The width of a text part: in the outline face when it has one that can be
// read, otherwise in the stroke font.
double text_width(const std::string& text, const Fmt& fmt, double h) {
    if (const Face* face = fmt.font.face()) {
        if (const std::optional<double> w = ttf::width(*face, text, h, fmt.width)) return *w;
    }
    return line_width(text, h, fmt.width);
}

// No move after the segment is shaped.
struct InLine {
    Vec2 operator()(Vec2 p) const { return p; }
};

// Shapes segments in the line's frame and, unless the map is InLine, moves
// them on through the map as Shaped::map would: every point is written once,
// already moved by the part's offset and the map.
template <class Map>
struct SegShaper {
    const Fmt& fmt;
    const Map& map;
    bool glyph_contours = true;
    TextView view; // in drawing coordinates: only once the map places the run
    static constexpr bool kMoves = !std::is_same_v<Map, InLine>;

    // A text part at height `h`, moved to `at` (and on through the map),
    // appended to `out`; an empty part adds nothing.
    void part(Shaped& out, const std::string& text, double h, Vec2 at) const {
        if (text.empty()) return;
        const auto offset = [at](Vec2 p) { return Vec2{p.x + at.x, p.y + at.y}; };
        const auto chain = [&](Vec2 p) { return map(offset(p)); };
        std::optional<Shaped> run;
        if (const Face* face = fmt.font.face())
            run = line::shape_outline(*face, text, h, fmt.width, fmt.oblique, chain, glyph_contours,
                                      view);
        if (!run) {
            const double oblique = stroke_oblique(fmt);
            run = view.active() ? line::stroke_viewed(text, h, fmt.width, oblique, view,
                                                      [&](Vec2 p) { return chain(p); })
                                : shape_stroke(text, h, fmt.width, oblique);
            if (fmt.bold) embolden(*run, h, view.detail);
            line::map_points(*run, chain);
        }
        // Glyph records take the two moves one after the other.
        line::map_records(*run, 0, offset);
        if constexpr (kMoves) line::map_records(*run, 0, map);
        out.extend(std::move(*run));
    }

    void bar(Shaped& out, Vec2 a, Vec2 b) const { out.polylines.push_back({map(a), map(b)}); }

    // The segment of width `S` at pen position `x`.
    Shaped shape(const Seg& seg, double x, double S) const {
        Shaped out;
        const double h = fmt.height;
        if (const auto* t = std::get_if<Seg::Text>(&seg.v)) {
            part(out, t->text, h, {x, 0.0});
        } else {
            const auto& st = std::get<Seg::Stack>(seg.v);
            const double hs = kStackScale * h;
            const double a = text_width(st.upper, fmt, hs);
            const double b = text_width(st.lower, fmt, hs);
            switch (st.sep) {
            case '#':
                part(out, st.upper, hs, {x, 0.4 * h});
                part(out, st.lower, hs, {x + a + 0.5 * h, -0.05 * h});
                bar(out, {x + a + 0.1 * h, -0.1 * h}, {x + a + 0.4 * h, 1.1 * h});
                break;
            case '^': {
                // Align 0 sits on the baseline, 2 hangs below it, others centre.
                const double upper_y = fmt.align == 0 ? 0.8 * h : fmt.align == 2 ? 0.0 : 0.55 * h;
                const double lower_y = fmt.align == 0 ? 0.0 : fmt.align == 2 ? -0.8 * h : -0.25 * h;
                part(out, st.upper, hs, {x, upper_y});
                part(out, st.lower, hs, {x, lower_y});
                break;
            }
            default:
                part(out, st.upper, hs, {x + (S - a) / 2.0, 0.57 * h});
                part(out, st.lower, hs, {x + (S - b) / 2.0, -0.37 * h});
                bar(out, {x, 0.45 * h}, {x + S, 0.45 * h});
                break;
            }
        }
        if (fmt.underline) bar(out, {x, -0.2 * h}, {x + S, -0.2 * h});
        if (fmt.overline) bar(out, {x, 1.2 * h}, {x + S, 1.2 * h});
        return out;
    }
};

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
    const InLine none;
    return SegShaper<InLine>{fmt, none, true, {}}.shape(seg, x, seg_width(seg, fmt));
}

namespace mtext_shared {

Shaped seg_shape_placed(const Seg& seg, const Fmt& fmt, double x, double width, const LineMap& map,
                        bool glyph_contours, const TextView& view) {
    return SegShaper<LineMap>{fmt, map, glyph_contours, view}.shape(seg, x, width);
}

} // namespace mtext_shared

} // namespace zendral_fonts
