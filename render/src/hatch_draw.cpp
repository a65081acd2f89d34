// Drawing a hatch: the choice between a fill and pattern lines, the
// two-colour gradient in 64 bands, and the pattern's background.

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <string_view>

#include "fill.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/hatch.hpp"

namespace zendral_render::hatch {

using zendral_model::Hatch;

namespace {

namespace utf8 = zendral_base::utf8;

// Turns one hatch into triangles or lines handed to the Builder. The hatch's loops become polygons
// once in draw, and those feed either the even-odd triangulation or the pattern clipping. Geometry
// stays in the hatch's own coordinates, with ctx.transform passed along beside the triangles, so
// limits given in output terms are first brought back through the transform. A plain fill uses the
// caller's ink, while gradient and background colours are resolved here.
constexpr int kGradientBands = 64;

// A gradient or background colour as an ink, resolved the way an entity's
// own colour is: by layer through the entity's effective layer, by block
// through the enclosing reference.
Ink fill_colour_ink(const Ctx& ctx, const Entity& e, const Color& colour) {
    // An entity on layer "0" takes the inherited layer when there is one; a layer with no colour
    // counts as index 7.
    const std::string& layer =
        e.common.layer == "0" && ctx.inherited_layer ? *ctx.inherited_layer : e.common.layer;
    const Color lc = ctx.layer_color(layer).value_or(Color::Index{7});
    const Color& bc = ctx.inherited_color;
    const Color& ref = std::holds_alternative<Color::ByLayer>(colour.value)   ? lc
                       : std::holds_alternative<Color::ByBlock>(colour.value) ? bc
                                                                              : colour;
    Ink ink;
    if (const auto* index = std::get_if<Color::Index>(&ref.value)) {
        ink.aci = index->index;
        ink.fg = index->index == 7;
    } else if (!std::holds_alternative<Color::True>(ref.value)) {
        // A layer or reference colour that is itself by layer or by block.
        ink.aci = 7;
        ink.fg = true;
    }
    // Resolved from the original colour, not from ref; ref only decides the index and the
    // foreground flag.
    ink.rgb = colour.resolve(lc, bc);
    return ink;
}

// Rounds to nearest: 10 towards 20 at t = 0.25 gives 12.5, hence 13. The negated test also sends
// NaN to 0, which a cast to an integer could not handle.
std::uint8_t mixed_channel(std::uint8_t a, std::uint8_t b, double t) {
    const double v = std::round(a + t * (static_cast<double>(b) - a));
    if (!(v > 0.0)) return 0;
    return v >= 255.0 ? 255 : static_cast<std::uint8_t>(v);
}

zendral_color::Rgb mixed(const Ink& a, const Ink& b, double t) {
    return {mixed_channel(a.rgb.r, b.rgb.r, t), mixed_channel(a.rgb.g, b.rgb.g, t),
            mixed_channel(a.rgb.b, b.rgb.b, t)};
}

enum class Shape { Linear, Cylinder, Curved, Spherical, Hemispherical };

// Largest singular value of the transform's linear part: how far the most
// stretched direction grows; 0 when not finite.
double largest_stretch(const Mat3& m) {
    const double a = m.m[0], b = m.m[1], c = m.m[2], d = m.m[3];
    const double sum = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    // The squared singular values add up to sum and multiply to det squared, so root is their
    // difference. Scales 3 and 2 give sum 13, det 6, root 5 and sigma 3. Rounding can push the
    // difference just below zero, hence the clamp.
    const double root = std::sqrt(std::max(0.0, sum * sum - 4.0 * det * det));
    const double sigma = std::sqrt(0.5 * (sum + root));
    return std::isfinite(sigma) ? sigma : 0.0;
}

struct Tri {
    std::array<Vec2, 3> v;
};

// Gives each small triangle a mix s between color1 (0) and color2 (1) from its centroid, gathers
// the triangles by band, then emits one call per band that is used.
void draw_gradient(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Gradient& g,
                   const std::vector<Vec2>& tris) {
    const Ink i1 = fill_colour_ink(ctx, e, g.color1);
    const Ink i2 = fill_colour_ink(ctx, e, g.color2);
    const bool fg = i1.fg && i2.fg;

    // Emitted ahead of the bands and over the whole area, so the early returns below still leave
    // the hatch filled with the middle colour.
    Ink flat{fg, mixed(i1, i2, 0.5), i2.aci};
    b.tris_at(ctx.handle, flat, tris, ctx.transform);

    std::string name = utf8::ascii_upper(utf8::trim(g.name));
    bool inverted = false;
    // The prefix only flips the mix; the rest picks the shape, so "INVCYLINDER" is a reversed
    // cylinder. A name not listed below stays linear.
    if (name.starts_with("INV")) {
        inverted = true;
        name.erase(0, 3);
    }
    Shape shape = Shape::Linear;
    if (name == "CYLINDER") shape = Shape::Cylinder;
    if (name == "CURVED") shape = Shape::Curved;
    if (name == "SPHERICAL") shape = Shape::Spherical;
    if (name == "HEMISPHERICAL") shape = Shape::Hemispherical;

    const double ca = std::cos(g.angle);
    const double sa = std::sin(g.angle);
    // Turns by minus the angle so that u runs along the gradient: at 90 degrees the point (0, 1)
    // becomes u = 1, v = 0.
    const auto to_uv = [&](Vec2 p) { return Vec2{p.x * ca + p.y * sa, p.y * ca - p.x * sa}; };
    Bounds2 box;
    for (Vec2 p : tris) box.add(to_uv(p));
    if (box.is_empty()) return;
    const double w = box.max.x - box.min.x;
    const double h = box.max.y - box.min.y;
    const double extent = std::max(w, h);
    if (!std::isfinite(extent) || extent <= 1e-12) return;

    const bool centred = g.centered;
    const double uc = box.min.x + (centred ? 0.5 : 0.3) * w;
    const double vc =
        shape == Shape::Hemispherical ? box.min.y : box.min.y + (centred ? 0.5 : 0.7) * h;
    // Reaches the farthest side of the box, not its corners. A centred 10 by 10 box has radius 5
    // with corners 7.07 away; their negative mix is clamped to 0 later.
    const double radius =
        std::max({uc - box.min.x, box.max.x - uc, vc - box.min.y, box.max.y - vc, 1e-12});
    const double left = std::max(uc - box.min.x, 1e-12);
    const double right = std::max(box.max.x - uc, 1e-12);

    // Refine breadth first, so that when the budget runs out the area is
    // split evenly rather than one corner finely.
    std::deque<Tri> work;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
        work.push_back({{tris[i], tris[i + 1], tris[i + 2]}});
    const double longest_allowed = extent / 64.0;
    std::array<std::vector<Vec2>, kGradientBands> bands;
    std::size_t placed = 0;
    while (!work.empty()) {
        const Tri t = work.front();
        work.pop_front();
        const std::array<double, 3> len{t.v[0].dist(t.v[1]), t.v[1].dist(t.v[2]),
                                        t.v[2].dist(t.v[0])};
        const std::size_t k =
            static_cast<std::size_t>(std::max_element(len.begin(), len.end()) - len.begin());
        // The current triangle is already off the queue, hence the + 1. A split adds one to the
        // total, so splitting never carries it past the limit; after that the queue drains with
        // triangles placed at the size they have.
        if (len[k] > longest_allowed && placed + work.size() + 1 < kMaxGradientTriangles) {
            // Split the longest edge (from corner k to corner k+1) at its middle.
            const Vec2 a = t.v[k];
            const Vec2 bb = t.v[(k + 1) % 3];
            const Vec2 c = t.v[(k + 2) % 3];
            const Vec2 mid = (a + bb) * 0.5;
            // Both halves keep the corner order, and so the winding, of their parent.
            work.push_back({{a, mid, c}});
            work.push_back({{mid, bb, c}});
            continue;
        }
        ++placed;
        const Vec2 centroid = to_uv((t.v[0] + t.v[1] + t.v[2]) * (1.0 / 3.0));
        const double u = centroid.x;
        // Each side of the centre is scaled by itself, so uc falls at 0.5 even off centre: in a
        // box from 0 to 10 with uc = 3, u = 1.5 gives 0.25 and u = 6.5 gives 0.75.
        const double r = u < uc ? 0.5 * (u - box.min.x) / left : 0.5 + 0.5 * (u - uc) / right;
        double s = r;
        switch (shape) {
        case Shape::Linear:
            break;
        case Shape::Cylinder:
            s = 1.0 - 2.0 * std::fabs(r - 0.5);
            break;
        case Shape::Curved: {
            const double rc = std::clamp(r, 0.0, 1.0);
            // Changes fastest at the start: r = 0.5 already gives 0.75.
            s = 1.0 - (1.0 - rc) * (1.0 - rc);
            break;
        }
        case Shape::Spherical:
        case Shape::Hemispherical:
            s = 1.0 - std::hypot(u - uc, centroid.y - vc) / radius;
            break;
        }
        // Must come before the band is computed: it keeps the index within 0 to 63.
        s = std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 0.0;
        if (inverted) s = 1.0 - s;
        const auto band = static_cast<std::size_t>(std::round(63.0 * s));
        bands[band].insert(bands[band].end(), t.v.begin(), t.v.end());
    }
    for (int i = 0; i < kGradientBands; ++i) {
        const std::vector<Vec2>& band = bands[static_cast<std::size_t>(i)];
        if (band.empty()) continue;
        const double t = i / 63.0;
        // The index cannot be mixed, so it switches halfway: band 31 (t = 0.492) keeps the first
        // colour's, band 32 (t = 0.508) takes the second's.
        const Ink ink{fg, mixed(i1, i2, t), t < 0.5 ? i1.aci : i2.aci};
        b.tris_at(ctx.handle, ink, band, ctx.transform);
    }
}

bool solid_name(std::string_view pattern) {
    return utf8::ascii_iequal(pattern, "SOLID");
}

} // namespace

void draw(Builder& b, const Ctx& ctx, const Entity& e, const Hatch& hatch, const Ink& ink,
          float width, double tolerance) {
    const zendral_model::Drawing& d = *ctx.drawing;
    const std::vector<Polygon> polygons = fill_loops(hatch, tolerance);

    const double sigma = largest_stretch(ctx.transform);
    // Half of min_pattern measured in hatch units along the most stretched direction: 1 under a
    // scale of 4 gives 0.125. A collapsed or non-finite transform gives 0, which turns the density
    // test off.
    double h = sigma > 1e-12 ? b.opts.min_pattern * 0.5 / sigma : 0.0;
    if (!std::isfinite(h)) h = 0.0;
    const bool fills = b.opts.fill;

    // The density test runs last, and only when fills are on; with fills off a dense pattern is
    // still drawn as lines, whereas a solid or gradient hatch draws nothing.
    const bool filled = hatch.solid || solid_name(hatch.pattern) || hatch.gradient ||
                        (fills && h > 0.0 && dense(d, hatch, h));
    if (filled) {
        if (!fills) return;
        const std::vector<Vec2> tris = fill::triangulate_evenodd(polygons);
        if (hatch.gradient)
            draw_gradient(b, ctx, e, *hatch.gradient, tris);
        else
            b.tris_at(ctx.handle, ink, tris, ctx.transform);
        return;
    }

    // Emitted before the pattern lines. A hatch filled for density has already returned and gets
    // no background.
    if (hatch.background && fills) {
        const std::vector<Vec2> tris = fill::triangulate_evenodd(polygons);
        b.tris_at(ctx.handle, fill_colour_ink(ctx, e, *hatch.background), tris, ctx.transform);
    }

    std::optional<Bounds2> window;
    if (b.opts.window) {
        if (const std::optional<Mat3> back = ctx.transform.inverse()) {
            const Bounds2& w = *b.opts.window;
            Bounds2 local;
            // All four corners are needed: turned by 45 degrees, two opposite corners of a square
            // land on one axis and their box would have no area. Without an inverse, no window is
            // passed on.
            for (Vec2 corner : {w.min, Vec2{w.max.x, w.min.y}, w.max, Vec2{w.min.x, w.max.y}})
                local.add(back->apply(corner));
            window = local;
        }
    }
    const std::vector<Piece> pieces =
        pattern_lines_until(d, hatch, polygons, window, h, b.opts.cancel.get());
    // Pattern lines take no linetype.
    for (const Piece& p : pieces) {
        // A piece of a single point is a dot of the pattern and takes no width.
        if (p.size() == 1)
            b.point(ctx, ink, p.front());
        else
            b.polyline(ctx, ink, p, width);
    }
}

} // namespace zendral_render::hatch
