// Dimension layout: the steps every kind shares (sizes, end marks, extension
// lines, breaks, the inspection frame, the text layout) and the geometry of
// each dimension kind.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "units.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/mtext.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_arrowhead.hpp"
#include "zendral_render/dim_layout.hpp"
#include "zendral_render/dim_text.hpp"

namespace zendral_render::dim {

namespace {
namespace lay {

using zendral_geom::Vec2;
using zendral_model::Dimension;
using zendral_model::DimStyle;

constexpr double kPi = std::numbers::pi;

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The sizes every step reads, resolved once.
struct Setup {
    DimStyle s;
    // Held by reference, so the font must outlive the Setup.
    const DimTextFont& font;
    double k = 1.0;  // overall scale
    double a = 0.0;  // arrow size
    double ts = 0.0; // tick size; tick mode when positive
    double g = 0.0;  // gap around the text
    double th = 0.0; // text height
    double wf = 1.0; // width factor
    Arrowhead k1;
    Arrowhead k2;
};

// One set of parameters serves both measuring and the final layout; if they differed, the gaps
// worked out from the measured size would not match the drawn text. The point given is the middle
// of the text.
zendral_fonts::MTextParams text_params(const Setup& c, Vec2 at, double rotation) {
    zendral_fonts::MTextParams p;
    p.insert = at;
    p.height = c.th;
    p.width = 0.0;
    p.rotation = rotation;
    p.line_spacing = 1.0;
    p.attach = 5;
    p.face = c.font.font;
    p.width_factor = c.wf;
    p.oblique = c.font.oblique;
    return p;
}

// The width and height of a text laid out unturned; (0, 0) when empty.
Vec2 measure(const Setup& c, std::string_view text) {
    if (text.empty()) return {0, 0};
    const zendral_fonts::MTextLayout l =
        zendral_fonts::mtext::layout_mtext_with(text, text_params(c, {0, 0}, 0.0));
    // Written as negated tests so that NaN bounds, as well as bounds that enclose nothing, give
    // (0, 0).
    if (!(l.min.x <= l.max.x) || !(l.min.y <= l.max.y)) return {0, 0};
    return l.max - l.min;
}

// Half the extent along the unit vector n of a w by h box turned by rho.
double half_extent(Vec2 n, double rho, double w, double h) {
    const Vec2 along{std::cos(rho), std::sin(rho)};
    const Vec2 up{-std::sin(rho), std::cos(rho)};
    return (std::fabs(n.dot(up)) * h + std::fabs(n.dot(along)) * w) * 0.5;
}

// A direction's angle turned so text along it reads left to right or bottom
// to top.
double readable_angle(Vec2 d) {
    double t = std::atan2(d.y, d.x);
    if (t < 0.0) t += 2.0 * kPi;
    if (t >= 2.0 * kPi) t -= 2.0 * kPi;
    if (t > kPi / 2 + 1e-9 && t <= 3 * kPi / 2 + 1e-9) t -= kPi;
    return t;
}

// Draws the end mark of kind `kind` with its tip at p, pointing along d;
// returns how far a dimension line ending at p stops short of it.
double end_mark(DimGeometry& g, const Setup& c, Arrowhead kind, Vec2 p, Vec2 d) {
    if (c.ts > 0.0) {
        // Ticks lean the same way at both ends whichever way the line runs.
        if (d.x < -1e-12 || (std::fabs(d.x) <= 1e-12 && d.y < 0.0)) d = -d;
        // This is d turned by 45° counter-clockwise and lengthened by √2: (1, 0) gives (1, 1). It
        // is then brought to length 1, so the tick reaches ts to each side of p.
        const Vec2 q{d.x - d.y, d.x + d.y};
        const double ql = q.len();
        const Vec2 w = ql <= 1e-9 ? Vec2{0, 0} : q / ql;
        g.dim({p - c.ts * w, p + c.ts * w});
        return 0.0;
    }
    const ArrowGeom ag = arrowhead(kind, p, d, c.a);
    for (const auto& line : ag.lines) g.dim(line);
    for (std::size_t i = 0; i + 2 < ag.tris.size(); i += 3)
        g.fills.push_back({ag.tris[i], ag.tris[i + 1], ag.tris[i + 2]});
    // The line stops short of hollow marks so that it does not show inside them. With an arrow
    // size of 2.5 that is 2.5 for a blank arrowhead, 0.625 for a blank dot and 1.25 for an origin
    // mark.
    switch (kind.kind) {
    case Arrowhead::ClosedBlank:
    case Arrowhead::DatumBlank:
        return c.a;
    case Arrowhead::DotBlank:
    case Arrowhead::BoxBlank:
        return c.a / 4;
    case Arrowhead::Origin:
    case Arrowhead::Origin2:
        return c.a / 2;
    default:
        return 0.0;
    }
}

// The extension line from origin e towards dimension point p.
std::optional<std::vector<Vec2>> extension_line(const Setup& c, Vec2 e, Vec2 p) {
    const double len = (p - e).len();
    if (!(len >= 1e-12)) return std::nullopt;
    const Vec2 u = (p - e) / len;
    const double exo = c.s.extOffset * c.k;
    const double fxl = c.s.fixedExtLength * c.k;
    const bool fixed = c.s.fixedExt && std::isfinite(fxl) && fxl >= 0.0 && fxl < len - exo;
    return std::vector<Vec2>{fixed ? p - fxl * u : e + exo * u, p + c.s.extExtend * c.k * u};
}

bool tick_kind(Arrowhead k) {
    return k.kind == Arrowhead::Oblique || k.kind == Arrowhead::ArchTick ||
           k.kind == Arrowhead::Integral || k.kind == Arrowhead::None;
}

// Works in order: the ends P1 and P2 on the dimension line, the text, the extension lines, what
// fits, the text position, and last the line pieces and marks. Later steps read text_in and
// arrows_in, so the fit must be settled before anything is placed. Text placed by the user keeps
// the text_pos it came with.
void linear_geometry(DimGeometry& g, const Setup& c, const Dimension& dim) {
    const DimStyle& s = c.s;
    const Vec2 D = dim.defpt.xy();
    const Vec2 E1 = dim.p13.xy();
    const Vec2 E2 = dim.p14.xy();
    const bool user = dim.userTextPos;

    // 1. Measuring direction.
    Vec2 d{0, 0};
    // A linear dimension measures along its own rotation, an aligned one from E1 to E2. Points
    // that coincide leave d at zero, and the x axis steps in because everything below needs a unit
    // vector.
    if (const auto* lin = std::get_if<zendral_model::DimKind::Linear>(&dim.kind.v)) {
        d = {std::cos(lin->rotation), std::sin(lin->rotation)};
    } else {
        const double l = (E2 - E1).len();
        if (l > 1e-9) d = (E2 - E1) / l;
    }
    if (!finite(d) || (d.x == 0.0 && d.y == 0.0)) d = {1, 0};

    // 2. Where the extension lines meet the dimension line.
    Vec2 P1 = D + ((E1 - D).dot(d)) * d;
    Vec2 P2 = D + ((E2 - D).dot(d)) * d;
    if (dim.marks.oblique) {
        const double phi = *dim.marks.oblique;
        const Vec2 o{std::cos(phi), std::sin(phi)};
        const double dxo = d.cross(o);
        // Moves each origin along the oblique direction instead. In the example above an angle of
        // 45° puts P1 at (7, 5). A direction almost parallel to the line has no usable crossing,
        // so the square feet stay.
        if (finite(o) && std::fabs(d.y * o.x - d.x * o.y) > 1e-6) {
            P1 = D + ((E1 - D).cross(o) / dxo) * d;
            P2 = D + ((E2 - D).cross(o) / dxo) * d;
        }
    }

    // 3. The value and the text.
    const double m = std::fabs((E2 - E1).dot(d));
    g.measurement = m;
    g.text = linear_text(dim, s, "", m);
    const double L = (P2 - P1).len();

    // 4. Extension lines.
    if (!s.suppressExt1) g.ext_n(extension_line(c, E1, P1), false);
    if (!s.suppressExt2) g.ext_n(extension_line(c, E2, P2), true);

    // 5. Line direction and text size.
    Vec2 u = d;
    if (L > 1e-9) {
        const Vec2 cand = (P2 - P1) / L;
        if (finite(cand) && !(cand.x == 0.0 && cand.y == 0.0)) u = cand;
    }
    const Vec2 size = measure(c, g.text);
    const double w = size.x;
    const double h = size.y;
    const bool has_text = w > 0.0;

    // 6. Room for the arrows.
    const bool tick_like = c.ts > 0.0 || (tick_kind(c.k1) && tick_kind(c.k2));
    const double room = tick_like ? 0.0 : c.a;
    const bool fits = tick_like || 2.0 * c.a + 1e-9 < L;

    // 7-8. Rotations and vertical mode.
    const double alpha = readable_angle(u);
    const double rho_in = s.textInsideHorizontal ? 0.0 : alpha;
    const double rho_out = s.textOutsideHorizontal ? 0.0 : alpha;
    const int tad = s.textAbove;
    const double v = tad == 0 && std::isfinite(s.textVerticalPos) ? s.textVerticalPos : 0.0;
    const bool centred = tad == 0 && std::fabs(v) < 0.7;

    // 9-10. Fit.
    double e = half_extent(u, rho_in, w, h);
    if (centred) e += c.g;
    const double need = 2.0 * room + 2.0 * e;
    const int j = std::min<int>(s.textJust, 4);
    bool text_in = true;
    bool arrows_in = fits;
    double rho = rho_in;
    if (need <= L) {
        arrows_in = fits || (j < 3 && has_text && !user);
    } else if (!has_text || user || j >= 3) {
        // text inside, arrows inside when they fit
    } else if (s.textInside) {
        arrows_in = false;
    } else {
        // Decides what moves out when both do not fit. On a line of 15, with the need of 17 above,
        // the arrows fit alone, so the default case moves the text; case 1 moves the arrows and
        // keeps the text, as 12 is within 15.
        switch (s.fit) {
        case 0:
            text_in = false;
            arrows_in = false;
            break;
        case 2:
            text_in = false;
            break;
        case 1:
            arrows_in = false;
            text_in = 2.0 * e <= L;
            break;
        default:
            if (fits || 2.0 * e > L) {
                text_in = false;
            } else {
                arrows_in = false;
            }
            break;
        }
        if (!text_in) rho = rho_out;
    }
    g.text_rotation = rho;

    // 11. Anchor on the line.
    const double e_fin = half_extent(u, rho, w, h);
    // Text outside starts past P2 by two arrow sizes, the length the outside arrow and its tail
    // take, plus the gap. With j 1 or 2 it stays near one end and leaves room for the arrow, one
    // more arrow size and the gap.
    Vec2 A = (P1 + P2) * 0.5;
    if (!text_in) {
        A = P2 + u * (2.0 * std::max(c.a, c.ts) + c.g + e_fin);
    } else if (j == 1) {
        A = P1 + u * (room + c.a + c.g + e_fin);
    } else if (j == 2) {
        A = P2 - u * (room + c.a + c.g + e_fin);
    }

    // 12. Normals.
    const double side = (D.y - E1.y) * u.x - (D.x - E1.x) * u.y;
    const Vec2 left{-u.y, u.x};
    const Vec2 nD = side >= 0.0 ? left : -left;
    bool reads_along = false;
    // Level text on a vertical line would give a dot product near zero whose sign is only
    // rounding, so this case asks for u.y instead.
    if (std::fabs(rho) < 1e-12) {
        reads_along = std::fabs(u.x) <= 1e-9 ? u.y > 0.0 : u.x > 0.0;
    } else {
        reads_along = u.x * std::cos(rho) + u.y * std::sin(rho) >= 0.0;
    }
    const Vec2 nU = reads_along ? left : -left;

    // 13. Offset from the line.
    Vec2 V;
    if (tad == 0) {
        V = nU * (v * c.th);
    } else if (tad == 2) {
        V = nD * (half_extent(nD, rho, w, h) + c.g);
    } else if (tad == 4) {
        V = -nU * (half_extent(nU, rho, w, h) + c.g);
    } else {
        V = nU * (half_extent(nU, rho, w, h) + c.g);
    }

    // 14. Text position.
    if (j >= 3 && has_text && !user) {
        const Vec2 E = j == 3 ? E1 : E2;
        const Vec2 P = j == 3 ? P1 : P2;
        const Vec2 sd = j == 3 ? -u : u;
        const double pl = (P - E).len();
        const Vec2 q = pl > 0.0 ? (P - E) / pl : nD;
        g.text_rotation = readable_angle(q);
        g.text_pos = P + q * (w * 0.5 + s.extExtend * c.k + c.g) + sd * (h * 0.5 + c.g);
    } else if (!user) {
        g.text_pos = A + V;
    }

    // 15-16. Line pieces, clipped to the halves that are not suppressed.
    const double x = tick_like ? s.dimLineExtend * c.k : 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    // Bounds as distances from P1 along u. With L 10 and the first half suppressed, a piece from 0
    // to 10 becomes 5 to 10. With both halves suppressed the bounds meet at L / 2, so every
    // clipped piece shrinks to nothing and is dropped.
    const double lo = s.suppressDim1 ? L / 2 : -inf;
    const double hi = s.suppressDim2 ? L / 2 : inf;
    const auto clipped = [&](Vec2 b1, Vec2 b2) {
        const double t1 = (b1 - P1).dot(u);
        const double t2 = (b2 - P1).dot(u);
        const double c1 = std::clamp(t1, lo, hi);
        const double c2 = std::clamp(t2, lo, hi);
        if (!(std::fabs(c2 - c1) > 1e-12)) return;
        g.dim({c1 == t1 ? b1 : P1 + c1 * u, c2 == t2 ? b2 : P1 + c2 * u});
    };
    const bool gap = centred && has_text && text_in && j <= 2 && !user;
    // Leaves an opening around the text. On a line of 20 with centred text 10 wide and a gap of 1,
    // the pieces are 0 to 4 and 16 to 20. Where the text reaches past an end of the line, that
    // side gets no piece.
    const auto gapped = [&](Vec2 b1, Vec2 b2) {
        if (!gap) {
            clipped(b1, b2);
            return;
        }
        const double cpos = (A - P1).dot(u);
        const double gh = half_extent(u, rho, w, h) + c.g;
        if (cpos - gh > (b1 - P1).dot(u) + 1e-9) clipped(b1, P1 + (cpos - gh) * u);
        if (cpos + gh < (b2 - P1).dot(u) - 1e-9) clipped(P1 + (cpos + gh) * u, b2);
    };
    // How far the line runs on towards text placed outside.
    const auto to_text = [&](Vec2 from) {
        // text_in is false only when the fit step moved the text, so text_pos − V is A here. The
        // line ends one gap before the text, 2 · max(c.a, c.ts) past P2; starting after a tail of
        // 2 · c.a, something is added only when ticks are larger than arrows.
        const double cl = ((g.text_pos - V - (e_fin + c.g) * u) - from).dot(u);
        if (!text_in && cl > 0.0) clipped(from, from + cl * u);
    };

    if (arrows_in) {
        // 17.
        const double t1 = s.suppressDim1 ? 0.0 : end_mark(g, c, c.k1, P1, -u);
        const double t2 = s.suppressDim2 ? 0.0 : end_mark(g, c, c.k2, P2, u);
        gapped(P1 + (t1 - x) * u, P2 - (t2 - x) * u);
        to_text(P2);
    } else {
        // 18.
        const double s2 = 2.0 * c.a;
        if (!s.suppressOutsideArrows) {
            if (!s.suppressDim1) end_mark(g, c, c.k1, P1, u);
            if (!s.suppressDim2) end_mark(g, c, c.k2, P2, -u);
            clipped(P1 - s2 * u, P1);
            clipped(P2, P2 + s2 * u);
        }
        if (s.forceLineInside) gapped(P1, P2);
        to_text(s.suppressOutsideArrows ? P2 : P2 + s2 * u);
    }

    // 19. Leader to text the user moved away from the line.
    if (user && s.textMove == 1 && has_text) {
        const Vec2 M = (P1 + P2) * 0.5;
        const Vec2 T = g.text_pos;
        const Vec2 r{std::cos(rho), std::sin(rho)};
        if (std::fabs((T - M).cross(u)) > h * 0.5 + c.g + 1e-9) {
            const double sigma = (M - T).dot(r) >= 0.0 ? 1.0 : -1.0;
            g.dim({M, T + sigma * (c.g + w * 0.5) * r});
        }
    }

    // 20. Jog line.
    if (dim.marks.jogLine) {
        const Vec2 J = dim.marks.jogLine->xy();
        const Vec2 Q = P1 + ((J - P1).dot(u)) * u;
        const double sz = 1.5 * c.th;
        if (sz > 0.0 && finite(Q)) {
            // The opening must be cut before the zigzag is added, or the cut would remove the
            // zigzag as well. A text height of 2 opens 1.5 to each side of Q, and the middle
            // stroke then crosses from +1.5 to -1.5 within 0.75 along the line.
            g.cut(CutRoles::Dimension, Q, sz / 2);
            const double hs = sz / 2;
            g.dim({Q - hs * u, Q - (hs / 4) * u + hs * left, Q + (hs / 4) * u - hs * left,
                   Q + hs * u});
        }
    }
}

// Ordinate dimensions: a leader from the feature to its end, the text beyond
// the end along the leader.
void ordinate_geometry(DimGeometry& g, const Setup& c, const Dimension& dim, bool x_type) {
    const Vec2 F = dim.p13.xy();
    const Vec2 Le = dim.p14.xy();
    const Vec2 O = dim.defpt.xy();
    // Only one coordinate counts: F (12, 7) with O (2, 3) gives 10 for the x type and 4 otherwise.
    const double m = x_type ? std::fabs(F.x - O.x) : std::fabs(F.y - O.y);
    g.measurement = m;
    g.text = linear_text(dim, c.s, "", m);
    const Vec2 size = measure(c, g.text);
    g.dim({F, Le});
    if (x_type) g.text_rotation = kPi / 2;
    if (dim.userTextPos) return;
    const double len = (Le - F).len();
    Vec2 q = len > 1e-9 ? (Le - F) / len : Vec2{0, 0};
    if (q.x == 0.0 && q.y == 0.0) q = x_type ? Vec2{0, 1} : Vec2{1, 0};
    g.text_pos = Le + q * (size.x * 0.5 + c.g);
}

// Radius and diameter dimensions (the jogged radius aside).
void radial_geometry(DimGeometry& g, const Setup& c, const Dimension& dim, bool diameter) {
    const DimStyle& s = c.s;
    const Vec2 P = dim.p15.xy();
    Vec2 C = dim.defpt.xy();
    double r = (P - C).len();
    double value = r;
    // For a diameter, defpt and p15 are opposite points on the circle: (0, 0) and (10, 0) give the
    // centre (5, 0), r 5 and the value 10. For a radius defpt is the centre itself.
    if (diameter) {
        C = (dim.defpt.xy() + P) * 0.5;
        r = (dim.defpt.xy() - P).len() * 0.5;
        value = 2.0 * r;
    }
    g.measurement = value;
    g.text = linear_text(dim, s, diameter ? "%%c" : "R", value);

    const double len = (P - C).len();
    Vec2 u{1, 0};
    if (len > 1e-9 && finite((P - C) / len)) u = (P - C) / len;
    const Vec2 E = C + r * u;
    const Vec2 S = diameter ? C - r * u : C;
    const Vec2 size = measure(c, g.text);
    const double w = size.x;
    const double h = size.y;
    const bool user = dim.userTextPos;

    Vec2 T = dim.textMid.xy();
    const bool inside = user && (T - C).len() < r;
    double rho = 0.0;
    if (inside) {
        rho = s.textInsideHorizontal ? 0.0 : readable_angle(u);
        const double half = w > 0.0 ? half_extent(u, rho, w, h) + c.g : 0.0;
        // The text's position along the line from S. A diameter is drawn up to cc − half and again
        // from cc + half, a radius only from cc + half outwards; without text half is 0 and no
        // opening is left.
        const double cc = (T - S).dot(u);
        if (diameter) {
            if (cc - half > 0.0) g.dim({S, S + (cc - half) * u});
            end_mark(g, c, c.k1, S, -u);
        }
        if ((E - S).len() > cc + half) g.dim({S + std::max(cc + half, 0.0) * u, E});
    } else {
        if (!user) T = E + u * (3.0 * std::max(c.a, c.ts));
        if (s.forceLineInside) {
            g.dim({S, E});
            if (diameter) end_mark(g, c, c.k1, S, -u);
        }
        g.dim({E, T});
    }
    end_mark(g, c, c.k2, E, u);

    if (inside) {
        g.text_rotation = rho;
    } else if (s.textOutsideHorizontal) {
        g.text_rotation = 0.0;
        const double sigma = u.x >= 0.0 ? 1.0 : -1.0;
        if (!user) g.text_pos = T + Vec2{sigma * (w * 0.5 + c.g), 0.0};
    } else {
        g.text_rotation = readable_angle(u);
        if (!user) g.text_pos = T + u * (w * 0.5 + c.g);
    }

    // The centre mark, along the drawing axes whatever the direction.
    if (!s.forceLineInside && (T - C).len() >= r && std::isfinite(s.centerMark) &&
        s.centerMark != 0.0) {
        const double m = std::fabs(s.centerMark) * c.k;
        g.ext({{C.x - m, C.y}, {C.x + m, C.y}});
        g.ext({{C.x, C.y - m}, {C.x, C.y + m}});
        // A negative centerMark adds centre lines to the cross. With m 1 and r 5 the cross reaches
        // 1 each way and the four lines run from 2 to 6; on a circle too small for them only the
        // cross is drawn.
        if (s.centerMark < 0.0 && 2.0 * m < r) {
            g.ext({C + Vec2{2 * m, 0}, C + Vec2{r + m, 0}});
            g.ext({C - Vec2{2 * m, 0}, C - Vec2{r + m, 0}});
            g.ext({C + Vec2{0, 2 * m}, C + Vec2{0, r + m}});
            g.ext({C - Vec2{0, 2 * m}, C - Vec2{0, r + m}});
        }
    }
}

// A jogged radius: the radius line runs from the point on the circle to the
// jog, crosses over and ends at the override centre.
void jogged_geometry(DimGeometry& g, const Setup& c, const Dimension& dim,
                     const zendral_model::JoggedRadius& jog) {
    const DimStyle& s = c.s;
    const Vec2 C = dim.defpt.xy();
    const Vec2 P = dim.p15.xy();
    const double r = (P - C).len();
    Vec2 u{1, 0};
    if (r > 1e-9 && finite((P - C) / r)) u = (P - C) / r;
    g.measurement = r;
    g.text = linear_text(dim, s, "R", r);
    if (!std::isfinite(r)) return;
    const Vec2 size = measure(c, g.text);

    const double deg = std::isfinite(s.jogAngle) ? std::clamp(s.jogAngle, 5.0, 90.0) : 45.0;
    const double tj = std::tan(deg * kPi / 180.0);
    const Vec2 O = jog.center.xy();
    const Vec2 J = jog.jog.xy();
    const double o = (O.y - C.y) * u.x - (O.x - C.x) * u.y;
    const double t = std::min(r, std::max((J - C).dot(u), 0.0));
    // The jog crosses the offset o over a length of 2 · b, which gives it the slope of the jog
    // angle: an offset of 4 at 45° makes b 2. Since o is (O − C) · n, the last leg to O runs
    // parallel to the radius.
    const double b = std::fabs(o) / std::max(tj, 1e-6) * 0.5;
    const Vec2 n{-u.y, u.x};
    g.dim({P, C + (t + b) * u, C + (t - b) * u + o * n, O});
    end_mark(g, c, c.k2, P, u);

    const Vec2 T = dim.userTextPos ? dim.textMid.xy() : P + u * (3.0 * std::max(c.a, c.ts));
    if ((T - C).len() > r) g.dim({P, T});
    const double rho = s.textOutsideHorizontal ? 0.0 : readable_angle(u);
    g.text_rotation = rho;
    if (!dim.userTextPos) {
        const Vec2 dir{std::cos(rho), std::sin(rho)};
        const double sigma = u.dot(dir) < 0.0 ? -1.0 : 1.0;
        g.text_pos = T + sigma * (size.x * 0.5 + c.g) * dir;
    }
}

// An angle in [0, 2π); one that is not finite counts as 0.
double turn_angle(double a) {
    if (!std::isfinite(a)) return 0.0;
    a = std::fmod(a, 2.0 * kPi);
    if (a < 0.0) a += 2.0 * kPi;
    // Adding a whole turn to a tiny negative angle can round to exactly 2π, which must come back
    // as 0.
    return a >= 2.0 * kPi ? 0.0 : a;
}

// Arc-length dimensions: a concentric arc over the measured one, always
// counter-clockwise from its first end to its second.
void arc_length_geometry(DimGeometry& g, const Setup& c, const Dimension& dim) {
    const DimStyle& s = c.s;
    const Vec2 C = dim.p15.xy();
    const Vec2 E1 = dim.p13.xy();
    const Vec2 E2 = dim.p14.xy();
    const double R = (C - E1).len();
    double rd = (C - dim.defpt.xy()).len();
    if (!(rd > 1e-9)) rd = 1e-9;
    const double a1 = turn_angle(std::atan2(E1.y - C.y, E1.x - C.x));
    const double a2 = turn_angle(std::atan2(E2.y - C.y, E2.x - C.x));
    double sweep = turn_angle(a2 - a1);
    // Ends in one direction mean a full circle. The value uses the measured radius R, so 10 over a
    // quarter turn gives about 15.708; rd only places the drawn arc.
    if (sweep <= 1e-9) sweep = 2.0 * kPi;
    g.measurement = R * sweep;
    g.text = linear_text(dim, s, s.arcSymbol == 0 ? "\u2312" : "", R * sweep);

    std::vector<Vec2> arc;
    zendral_geom::Arc{C, rd, a1, a2}.tessellate(rd * 0.001, arc);
    g.dim(std::move(arc));
    const Vec2 Q1 = C + rd * Vec2{std::cos(a1), std::sin(a1)};
    const Vec2 Q2 = C + rd * Vec2{std::cos(a2), std::sin(a2)};
    g.ext_n(extension_line(c, E1, Q1), false);
    g.ext_n(extension_line(c, E2, Q2), true);
    const auto along = [](Vec2 v) {
        const double l = v.len();
        return l > 1e-9 ? v / l : Vec2{0, 0};
    };
    end_mark(g, c, c.k1, Q1, along({(Q1 - C).y, -(Q1 - C).x}));
    end_mark(g, c, c.k2, Q2, along({-(Q2 - C).y, (Q2 - C).x}));

    const double mid = sweep <= 1e-9 ? a1 + kPi : a1 + sweep / 2;
    const Vec2 M = C + rd * Vec2{std::cos(mid), std::sin(mid)};
    const Vec2 un = along(M - C);
    const double rho = s.textInsideHorizontal ? 0.0 : readable_angle({-un.y, un.x});
    g.text_rotation = rho;
    if (!dim.userTextPos) g.text_pos = M + un * (c.th * 0.5 + c.g);

    // The symbol needs text_pos and rho, so it comes after the text is placed: half an ellipse in
    // 13 points above the upper edge.
    if (s.arcSymbol == 1) {
        const Vec2 size = measure(c, g.text);
        const Vec2 d{std::cos(rho), std::sin(rho)};
        const Vec2 n{-std::sin(rho), std::cos(rho)};
        const double half = std::max(size.x * 0.5, c.th * 0.5);
        const Vec2 B = g.text_pos + (c.g * 0.5 + size.y * 0.5) * n;
        std::vector<Vec2> symbol;
        for (int i = 0; i <= 12; ++i) {
            const double e = i / 6.0 - 1.0;
            symbol.push_back(B + (half * e) * d +
                             (0.35 * c.th * std::sqrt(std::max(1 - e * e, 0.0))) * n);
        }
        g.dim(std::move(symbol));
    }
}

// How far a line given by two points runs from `C` along the unit direction
// `u`: the larger of its points' distances along it, below 0 when the whole
// line lies behind the vertex.
double reach_along(Vec2 C, Vec2 u, Vec2 a, Vec2 b) {
    return std::max((a - C).dot(u), (b - C).dot(u));
}

// Angular dimensions: an arc about the vertex on the side of the arc
// location, extension lines out to it and the text outside it.
void angular_geometry(DimGeometry& g, const Setup& c, const Dimension& dim, bool three_point) {
    const DimStyle& s = c.s;
    Vec2 P1 = dim.p13.xy();
    Vec2 P2 = dim.p14.xy();
    Vec2 C = dim.p15.xy();
    Vec2 A = dim.defpt.xy();
    // How far the measured geometry runs out along each side of the angle;
    // an extension line bridges the rest of the way to the arc.
    double reach1 = 0.0;
    double reach2 = 0.0;
    bool reaches_known = false;
    if (!three_point) {
        const Vec2 l1 = dim.p13.xy();
        const Vec2 d1 = dim.p14.xy() - l1;
        const Vec2 l2 = dim.defpt.xy();
        const Vec2 d2 = dim.p15.xy() - l2;
        const double cr = d1.cross(d2);
        P1 = dim.p14.xy();
        P2 = dim.p15.xy();
        A = dim.p16.xy();
        // The limit grows with the lengths of the lines, and its floor is above zero so that a
        // line without length also counts as parallel.
        const bool parallel = std::fabs(cr) < 1e-14 * std::max(1e-300, d1.len() * d2.len());
        // The crossing of the two lines. From (0, 0) along (10, 0) and from (4, -3) along (0, 6),
        // cr is 60 and the factor 24 / 60 = 0.4, so C is (4, 0).
        C = parallel ? P1 : l1 + ((l2 - l1).cross(d2) / cr) * d1;
        // A line drawn from the vertex has its chosen point on the vertex,
        // where it gives no direction at all (the angle would be measured
        // against the x axis instead of that line): its other point, on the
        // same line, gives the ray.
        if (!parallel) {
            if ((P1 - C).len() <= 1e-9 * std::max(1.0, d1.len())) P1 = l1;
            if ((P2 - C).len() <= 1e-9 * std::max(1.0, d2.len())) P2 = l2;
            // Two crossing lines make four angles, each bounded by one side
            // of each line; which side of the vertex a line's points lie on
            // says nothing about which angle is measured. The arc location
            // picks it: written as a·(P1 − C) + b·(P2 − C), it lies in the
            // angle between the side of the first line that a's sign gives
            // and the side of the second that b's sign gives.
            const Vec2 v1 = P1 - C;
            const Vec2 v2 = P2 - C;
            const Vec2 w = A - C;
            const double det = v1.cross(v2);
            if (std::isfinite(det) && det != 0.0) {
                // With v1 (1, 0), v2 (0, 1) and w (-1, 2), det is 1 and the first test gives -1,
                // so P1 is mirrored through C; the second gives 2 and P2 stays.
                if (w.cross(v2) / det < 0.0) P1 = C - v1;
                if (v1.cross(w) / det < 0.0) P2 = C - v2;
            }
            const auto unit = [](Vec2 v) {
                const double l = v.len();
                return l > 1e-9 ? v / l : Vec2{0, 0};
            };
            // Measured after the sides are chosen, since mirroring a side changes the sign of the
            // distances. Points 3 and 8 behind the vertex give -3, the nearer one.
            reach1 = reach_along(C, unit(P1 - C), l1, dim.p14.xy());
            reach2 = reach_along(C, unit(P2 - C), l2, dim.p15.xy());
            reaches_known = true;
        }
    }
    if (!reaches_known) {
        reach1 = (P1 - C).len();
        reach2 = (P2 - C).len();
    }
    const double r = (A - C).len();
    const double rr = r > 1e-9 ? r : 1e-9;
    const double a1 = turn_angle(std::atan2(P1.y - C.y, P1.x - C.x));
    const double a2 = turn_angle(std::atan2(P2.y - C.y, P2.x - C.x));
    // The arc is taken counter-clockwise, so start and end swap when A lies off the way from P1 to
    // P2. Q1 and mark k1 still belong to the first side either way.
    const bool from_first = angle_from_first(C, P1, P2, A);
    const double start = from_first ? a1 : a2;
    const double end = from_first ? a2 : a1;
    double angle = turn_angle(end - start);
    if (angle <= 1e-9) angle = 2.0 * kPi;
    g.measurement = angle;

    const std::string value =
        units::format_angle(s.angularUnit, s.angularDecimals,
                            static_cast<std::uint8_t>((s.angularZeroSuppression & 3) * 4), angle);
    // User text follows the same rules as in linear_text, but no tolerance, alternate units or
    // post text are added to an angle.
    std::string text = value;
    if (!dim.text.empty()) {
        text.clear();
        if (!zendral_base::utf8::trim(dim.text).empty()) {
            std::string_view rest = dim.text;
            for (std::size_t at = rest.find("<>"); at != std::string_view::npos;
                 at = rest.find("<>")) {
                text.append(rest.substr(0, at));
                text.append(value);
                rest.remove_prefix(at + 2);
            }
            text.append(rest);
        }
    }
    g.text = inspected(text, dim);

    std::vector<Vec2> arc;
    zendral_geom::Arc{C, rr, start, end}.tessellate(rr * 0.001, arc);
    g.dim(std::move(arc));
    const Vec2 Q1 = C + rr * Vec2{std::cos(a1), std::sin(a1)};
    const Vec2 Q2 = C + rr * Vec2{std::cos(a2), std::sin(a2)};
    const auto along = [](Vec2 v) {
        const double l = v.len();
        return l > 1e-9 ? v / l : Vec2{0, 0};
    };
    if (!s.suppressExt1) {
        // With rr 10, a measured line reaching 8 gets its extension from there outwards. One
        // reaching 15 is held at 10, which is Q1 itself, so there is no length left to draw.
        const Vec2 O1 = C + std::min(reach1, rr) * along(Q1 - C);
        g.ext_n(extension_line(c, O1, Q1), false);
    }
    if (!s.suppressExt2) {
        const Vec2 O2 = C + std::min(reach2, rr) * along(Q2 - C);
        g.ext_n(extension_line(c, O2, Q2), true);
    }
    // Away from the arc: clockwise at its start, counter-clockwise at its end.
    const auto away = [&](Vec2 q, bool at_start) {
        const Vec2 v = q - C;
        return along(at_start ? Vec2{v.y, -v.x} : Vec2{-v.y, v.x});
    };
    end_mark(g, c, c.k1, Q1, away(Q1, from_first));
    end_mark(g, c, c.k2, Q2, away(Q2, !from_first));

    const Vec2 size = measure(c, g.text);
    const double sweep = turn_angle(end - start);
    // sweep is taken anew and is still 0 for a full circle, where angle was set to 2π; the text
    // then goes opposite the start.
    const double mid = sweep <= 1e-9 ? start + kPi : start + sweep / 2;
    const Vec2 M = C + rr * Vec2{std::cos(mid), std::sin(mid)};
    const Vec2 un = along(M - C);
    const double rho = s.textInsideHorizontal ? 0.0 : readable_angle({-un.y, un.x});
    g.text_rotation = rho;
    if (!dim.userTextPos) g.text_pos = M + un * (half_extent(un, rho, size.x, size.y) + c.g);
}

// The frame of an inspection dimension around its text.
void inspection_frame(DimGeometry& g, const Setup& c, const zendral_model::Inspection& mark) {
    if (mark.shape > 1 || g.text.empty()) return;
    const Vec2 size = measure(c, g.text);
    const double W = size.x;
    const double H = size.y;
    const Vec2 T = g.text_pos;
    const double rho = g.text_rotation;
    const Vec2 d{std::cos(rho), std::sin(rho)};
    const Vec2 n{-std::sin(rho), std::cos(rho)};
    const double hw = W * 0.5 + c.g;
    const double hh = H * 0.5 + c.g;

    // The width of the two spaces that inspected puts between the parts, found as the difference
    // between two letters with and without them.
    const double sep = std::max(measure(c, "x  x").x - 2.0 * measure(c, "x").x, 0.0);
    const double lw = measure(c, mark.label).x;
    const double rw = measure(c, mark.rate).x;
    const int parts = (mark.label.empty() ? 0 : 1) + (mark.rate.empty() ? 0 : 1);
    // x walks along the text from its left edge. A label 10 wide, a value of 20, a rate of 8 and
    // sep 4 make W 46: the dividers fall at -11 and 13, in the middle of the spaces.
    double x = -W / 2;
    const auto divider = [&](double at) { g.dim({T + at * d - hh * n, T + at * d + hh * n}); };
    if (!mark.label.empty()) {
        x += lw;
        divider(x + sep / 2);
        x += sep;
    }
    if (!mark.rate.empty()) {
        const double vw = std::max(W - lw - rw - parts * sep, 0.0);
        divider(x + vw + sep / 2);
    }
    g.dim({T - hw * d + hh * n, T + hw * d + hh * n});
    g.dim({T - hw * d - hh * n, T + hw * d - hh * n});
    for (const double sigma : {-1.0, 1.0}) {
        if (mark.shape == 1) {
            g.dim({T + sigma * hw * d + hh * n, T + sigma * (hw + hh) * d,
                   T + sigma * hw * d - hh * n});
        } else {
            // The half circle has radius hh and runs from the top corner (i 0) over the outermost
            // point (i 6) to the bottom corner (i 12), so it meets both long sides.
            std::vector<Vec2> half;
            for (int i = 0; i <= 12; ++i) {
                const double th = i * kPi / 12;
                half.push_back(T + sigma * (hw + hh * std::sin(th)) * d + hh * std::cos(th) * n);
            }
            g.dim(std::move(half));
        }
    }
}

} // namespace lay
} // namespace

// True when the arc point is met on the counter-clockwise way from first to second. With these at
// 0° and 90°, a point at 45° gives true, while one at 200° gives false and the arc then runs 270°
// from second to first. The last test accepts a point a rounding error before first.
bool angle_from_first(zendral_geom::Vec2 vertex, zendral_geom::Vec2 first,
                      zendral_geom::Vec2 second, zendral_geom::Vec2 arc_point) {
    using zendral_geom::Vec2;
    const auto direction = [&](Vec2 p) {
        return lay::turn_angle(std::atan2(p.y - vertex.y, p.x - vertex.x));
    };
    const double a1 = direction(first);
    const double sweep = lay::turn_angle(direction(second) - a1);
    const double off = lay::turn_angle(direction(arc_point) - a1);
    // Ends in one direction bound a whole turn.
    const double turn = 2.0 * lay::kPi;
    const double bound = sweep <= 1e-9 ? turn + 1e-12 : sweep + 1e-12;
    return off <= bound || turn - off < 1e-12;
}

// Runs in a fixed order: sizes, layout by kind, text rotation, breaks, inspection frame, glyphs.
// Breaks come before the frame so that they do not cut it, and the glyphs come last because they
// need the final text, position and rotation.
DimGeometry dimension_geometry_with(const zendral_model::Dimension& dim,
                                    const zendral_model::DimStyle& style, const DimTextFont& font,
                                    double header_scale) {
    using zendral_geom::Vec2;
    // The values are positional and follow the order of the fields in Setup.
    lay::Setup c{
        style.with_overrides(dim.overrides.get()), font, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, {}, {}};
    const zendral_model::DimStyle& s = c.s;
    // The style's scale wins, then the header's; one that is not finite or not above zero is
    // passed over, and 1 is the last resort.
    c.k = std::isfinite(s.scale) && s.scale > 0.0             ? s.scale
          : std::isfinite(header_scale) && header_scale > 0.0 ? header_scale
                                                              : 1.0;
    c.a = s.arrowSize * c.k;
    c.ts = s.tickSize * c.k;
    c.g = std::fabs(s.textGap) * c.k;
    // A height fixed by the font is used as it is, without the overall scale.
    c.th = font.height > 0.0 ? font.height : s.textHeight * c.k;
    c.wf = std::isfinite(font.width_factor) && font.width_factor > 0.0 ? font.width_factor : 1.0;
    c.k1 = Arrowhead::parse(s.arrowBlock1.empty() ? s.arrowBlock : s.arrowBlock1);
    c.k2 = Arrowhead::parse(s.arrowBlock2.empty() ? s.arrowBlock : s.arrowBlock2);

    DimGeometry g;
    g.text_height = c.th;
    g.text_pos = dim.textMid.xy();
    g.text_rotation = 0.0;
    using K = zendral_model::DimKind;
    if (std::holds_alternative<K::Linear>(dim.kind.v) ||
        std::holds_alternative<K::Aligned>(dim.kind.v)) {
        lay::linear_geometry(g, c, dim);
    } else if (const auto* ord = std::get_if<K::Ordinate>(&dim.kind.v)) {
        lay::ordinate_geometry(g, c, dim, ord->x_type);
    } else if (std::holds_alternative<K::Diameter>(dim.kind.v)) {
        lay::radial_geometry(g, c, dim, true);
    } else if (std::holds_alternative<K::Angular>(dim.kind.v) ||
               std::holds_alternative<K::Angular3P>(dim.kind.v)) {
        lay::angular_geometry(g, c, dim, std::holds_alternative<K::Angular3P>(dim.kind.v));
    } else if (std::holds_alternative<K::ArcLength>(dim.kind.v)) {
        lay::arc_length_geometry(g, c, dim);
    } else if (std::holds_alternative<K::Radius>(dim.kind.v)) {
        if (dim.marks.jogged) {
            lay::jogged_geometry(g, c, dim, *dim.marks.jogged);
        } else {
            lay::radial_geometry(g, c, dim, false);
        }
    }

    // A rotation of 0 means none was given, so the layout's own angle stays.
    if (std::isfinite(dim.textRotation) && dim.textRotation != 0.0)
        g.text_rotation = dim.textRotation;
    for (const zendral_model::DimBreak& b : dim.marks.breaks)
        g.cut(CutRoles::All, b.at.xy(), b.size * 0.5);
    if (dim.marks.inspect) lay::inspection_frame(g, c, *dim.marks.inspect);

    g.plain = decode_value(g.text);
    if (!g.text.empty()) {
        zendral_fonts::MTextLayout l = zendral_fonts::mtext::layout_mtext_with(
            g.text, lay::text_params(c, g.text_pos, g.text_rotation));
        for (zendral_fonts::MTextPiece& piece : l.pieces) {
            // fill_index counts within one piece, so it moves up by the outlines already
            // collected: with 5 there, index 2 becomes 7. base must be read before this piece's
            // fills are added.
            const std::size_t base = g.text_outlines.size();
            for (auto& stroke : piece.shaped.polylines) g.text_strokes.push_back(std::move(stroke));
            for (auto& fill : piece.shaped.glyph_fills) g.text_outlines.push_back(std::move(fill));
            for (zendral_fonts::TextGlyph& glyph : piece.shaped.glyphs) {
                glyph.fill_index += base;
                g.text_glyphs.push_back(std::move(glyph));
            }
        }
    }
    return g;
}

DimGeometry dimension_in(const zendral_model::Drawing& drawing,
                         const zendral_model::Dimension& dim) {
    const zendral_model::DimStyle* named = drawing.dim_style(dim.style);
    const zendral_model::DimStyle base = named ? *named : zendral_model::DimStyle{};
    // The overrides are applied here only to find the text style; the layout
    // applies them again to the style it is given.
    const DimTextFont font = dim_text(drawing, base.with_overrides(dim.overrides.get()));
    const zendral_model::HVal* h = drawing.header.get("DIMSCALE");
    // A missing or non-numeric DIMSCALE counts as 1.
    const double header_scale = h ? h->as_f64().value_or(1.0) : 1.0;
    return dimension_geometry_with(dim, base, font, header_scale);
}

} // namespace zendral_render::dim
