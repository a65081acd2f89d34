// SVG export of a display list.

#include "svg/export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io::svg {

namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_render::DisplayList;
using zendral_render::DPrim;

// Every number of the document: fixed notation with `decimals` digits.
void svg_put_fixed(std::string& out, double v, int decimals) {
    // The longest finite double has 309 digits before the point, so with a sign and the six
    // decimals used here it still fits in 400 characters. An infinity or NaN would come out as a
    // word, so callers must test coordinates before they get here.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

// The value is written as it stands, with no escaping, so it must not contain quotes, ampersands
// or angle brackets. Callers pass literals and hex colours.
void svg_put_attr(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void svg_put_num_attr(std::string& out, const char* name, double v) {
    out += ' ';
    out += name;
    out += "=\"";
    svg_put_fixed(out, v, 6);
    out += '"';
}

// The midpoint of a and b without overflowing their sum.
double svg_mid(double a, double b) {
    // With opposite signs b - a could overflow, so each end is halved first. With equal signs the
    // difference is in range: 1.7e308 and 1.5e308 give 1.6e308.
    if ((a < 0) != (b < 0)) return a / 2 + b / 2;
    return a + (b - a) / 2;
}

// The values that place the drawing on the page, computed once per document.
struct SvgFrame {
    bool padded = true;
    double x0 = 0, ytop = 1;
    double W = 1, H = 1;
    double u = 0;
    double cx = 0, cy = 0;

    // SVG counts y downwards from the top, so y is measured from ytop. With x0 = 8 and ytop = 72,
    // the drawing point (10, 70) lands at (2, 2).
    Vec2 map(Vec2 p) const { return {p.x - x0, ytop - p.y}; }
};

SvgFrame svg_frame(const DisplayList& list, const std::optional<Bounds2>& window) {
    SvgFrame f;
    const auto ordered = [](const Bounds2& b) { return b.min.x <= b.max.x && b.min.y <= b.max.y; };
    Bounds2 area = list.bounds;
    // A window with its corners out of order is ignored: the list's bounds are used and the margin
    // stays.
    if (window && ordered(*window)) {
        area = *window;
        f.padded = false;
    }
    bool placed = false;
    if (ordered(area)) {
        // A floor keeps a flat or single-point area from giving a zero page side, since W is later
        // a divisor.
        const double w = std::max(area.width(), 1e-9);
        const double h = std::max(area.height(), 1e-9);
        // The margin is 2% of the longer side on all four sides: an area of 100 by 50 gets 2 and
        // becomes a page of 104 by 54.
        const double m = f.padded ? 0.02 * std::max(w, h) : 0.0;
        f.x0 = area.min.x - m;
        f.ytop = area.max.y + m;
        f.W = w + 2 * m;
        f.H = h + 2 * m;
        f.cx = svg_mid(area.min.x, area.max.x);
        f.cy = svg_mid(area.min.y, area.max.y);
        // An area wider than the range of numbers, with its margin, cannot be
        // written as a viewBox; it is treated as empty so that the document
        // stays valid.
        placed = std::isfinite(f.x0) && std::isfinite(f.ytop) && std::isfinite(f.W) &&
                 std::isfinite(f.H);
    }
    if (!placed) {
        const double m = f.padded ? 0.02 : 0.0;
        f.x0 = 0, f.ytop = 1;
        f.W = 1 + 2 * m, f.H = 1 + 2 * m;
        f.cx = f.cy = 0;
    }
    // Stroke width and dot radius in drawing units. As the page is shown 1600 pixels wide, a
    // landscape one gets strokes of about 1.07 pixels whatever the drawing's size.
    f.u = std::max(f.W, f.H) / 1500;
    return f;
}

void svg_put_colour(std::string& out, const char* name, const DPrim& p, bool page_fill) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::array<std::uint8_t, 3> rgb = p.rgb;
    // The page fill comes before the foreground test, so a mask stays white even when its
    // primitive is flagged fg.
    if (page_fill) rgb = {255, 255, 255};
    // The page is white, so colours that contrast with the background are black.
    else if (p.fg)
        rgb = {0, 0, 0};
    std::string v = "#";
    for (std::uint8_t c : rgb) {
        v += kHex[c >> 4];
        v += kHex[c & 15];
    }
    svg_put_attr(out, name, v);
}

void svg_put_opacity(std::string& out, const DPrim& p) {
    if (p.transparency == 0) return;
    // Transparency is capped at 90, so a primitive never fades out fully. The percentage is then
    // rounded to a step of 255: transparency 50 gives alpha 128, written as 0.50.
    const int percent = 100 - std::min<int>(p.transparency, 90);
    const int alpha = (percent * 255 + 50) / 100;
    out += " opacity=\"";
    svg_put_fixed(out, alpha / 255.0, 2);
    out += '"';
}

bool svg_finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The primitive's vertices, or none when its range leaves its list.
std::span<const Vec2> svg_range(const std::vector<Vec2>& list, const DPrim& p) {
    // The sum is formed in 64 bits, so that a narrower first and count cannot wrap round to a
    // small value and pass the check.
    if (std::uint64_t{p.first} + p.count > list.size()) return {};
    return std::span<const Vec2>(list).subspan(p.first, p.count);
}

void svg_put_prim(std::string& out, const DisplayList& list, const DPrim& p, const SvgFrame& f) {
    // Non-finite vertices cannot be written as SVG numbers; they are left out
    // (a triangle or line with one is left out whole) so the file stays valid.
    switch (p.kind) {
    case zendral_render::kPolyline: {
        out += "<polyline";
        svg_put_attr(out, "fill", "none");
        svg_put_colour(out, "stroke", p, false);
        svg_put_opacity(out, p);
        svg_put_num_attr(out, "stroke-width", f.u);
        svg_put_attr(out, "stroke-linecap", "round");
        svg_put_attr(out, "stroke-linejoin", "round");
        out += " points=\"";
        for (Vec2 v : svg_range(list.points, p)) {
            const Vec2 q = f.map(v);
            // The neighbours of a skipped vertex are joined directly; the polyline is not split.
            if (!svg_finite(q)) continue;
            svg_put_fixed(out, q.x, 6);
            out += ',';
            svg_put_fixed(out, q.y, 6);
            out += ' ';
        }
        out += "\"/>";
        return;
    }
    case zendral_render::kTris:
    case zendral_render::kMask: {
        const bool mask = p.kind == zendral_render::kMask;
        out += "<path";
        svg_put_colour(out, "fill", p, mask);
        // A mask takes no opacity, because it has to cover fully what was written before it.
        if (!mask) svg_put_opacity(out, p);
        out += " d=\"";
        const auto tris = svg_range(list.tris, p);
        // One or two vertices left over at the end are ignored: 7 vertices give two triangles. All
        // triangles share one path, so the opacity applies to them as a whole and overlaps do not
        // darken.
        for (std::size_t i = 0; i + 3 <= tris.size(); i += 3) {
            const Vec2 a = f.map(tris[i]), b = f.map(tris[i + 1]), c = f.map(tris[i + 2]);
            if (!svg_finite(a) || !svg_finite(b) || !svg_finite(c)) continue;
            const Vec2 corners[3] = {a, b, c};
            for (int k = 0; k < 3; ++k) {
                out += k == 0 ? 'M' : 'L';
                svg_put_fixed(out, corners[k].x, 6);
                out += ' ';
                svg_put_fixed(out, corners[k].y, 6);
            }
            out += 'Z';
        }
        out += "\"/>";
        return;
    }
    case zendral_render::kPoint: {
        const auto pts = svg_range(list.points, p);
        if (pts.empty()) return;
        const Vec2 q = f.map(pts[0]);
        if (!svg_finite(q)) return;
        out += "<circle";
        svg_put_num_attr(out, "cx", q.x);
        svg_put_num_attr(out, "cy", q.y);
        svg_put_num_attr(out, "r", f.u);
        svg_put_colour(out, "fill", p, false);
        svg_put_opacity(out, p);
        out += "/>";
        return;
    }
    case zendral_render::kXLine:
    case zendral_render::kRay:
    case 6: {
        const auto pts = svg_range(list.points, p);
        if (pts.size() < 2) return;
        // The second vertex is a direction, not a point on the page, so it is scaled by reach and
        // never mapped by itself.
        const Vec2 base = pts[0], dir = pts[1];
        // For a unit direction this is longer than the page diagonal, so a line based on the page
        // runs off it.
        double reach = 2 * (f.W + f.H);
        // A window may lie far from the base, so that distance is added. For a 100 by 50 window
        // centred on (50, 25), a base at (1050, 25) pointing left gets 1300 and ends at x = -250,
        // past the window; 300 alone would stop at 750.
        if (!f.padded) reach += std::hypot(base.x - f.cx, base.y - f.cy);
        const Vec2 end{base.x + reach * dir.x, base.y + reach * dir.y};
        // An even kind runs both ways from its base, an odd one only forwards.
        const Vec2 start =
            p.kind % 2 == 0 ? Vec2{base.x - reach * dir.x, base.y - reach * dir.y} : base;
        const Vec2 a = f.map(start), b = f.map(end);
        if (!svg_finite(a) || !svg_finite(b)) return;
        out += "<line";
        svg_put_num_attr(out, "x1", a.x);
        svg_put_num_attr(out, "y1", a.y);
        svg_put_num_attr(out, "x2", b.x);
        svg_put_num_attr(out, "y2", b.y);
        svg_put_colour(out, "stroke", p, false);
        svg_put_opacity(out, p);
        svg_put_num_attr(out, "stroke-width", f.u);
        out += "/>";
        return;
    }
    default:
        return;
    }
}

} // namespace

std::string export_list(const DisplayList& list, std::optional<Bounds2> window) {
    const SvgFrame f = svg_frame(list, window);
    std::string out;
    // Only an estimate to save reallocations; the text may grow past it.
    out.reserve(256 + list.prims.size() * 96 + list.points.size() * 24 + list.tris.size() * 24);
    out += "<svg";
    svg_put_attr(out, "xmlns", "http://www.w3.org/2000/svg");
    out += " viewBox=\"0 0 ";
    svg_put_fixed(out, f.W, 6);
    out += ' ';
    svg_put_fixed(out, f.H, 6);
    out += '"';
    svg_put_attr(out, "width", "1600");
    out += " height=\"";
    // The height follows the page's proportions: 104 by 54 gives 831 pixels.
    svg_put_fixed(out, std::round(f.H * 1600 / f.W), 0);
    out += "\">";
    // SVG paints in document order, so the white page must come first and the primitives keep the
    // list's order, on which masks depend.
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>";
    for (const DPrim& p : list.prims) svg_put_prim(out, list, p, f);
    out += "</svg>";
    return out;
}

// The window goes to export_list alone: build_space is not told of it, and the viewBox does the
// cropping.
std::string export_window_with(const zendral_model::Drawing& drawing,
                               const zendral_model::Space& space, std::optional<Bounds2> window,
                               bool transparency) {
    zendral_render::Options options;
    options.lineweights = false;
    options.transparency = transparency;
    const DisplayList list = zendral_render::build_space(drawing, space, options, false);
    return export_list(list, window);
}

} // namespace zendral_io::svg
