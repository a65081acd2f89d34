// SVG path data: the "d" grammar parsed into subpaths of lines, cubics and
// elliptical arcs, then drawn under the current transform as polylines (arcs
// as bulges, or as chords where the transform is not conformal) and cubic
// splines.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <variant>

#include "svg/import_parser.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_io/svg_read.hpp"

namespace zendral_io::svg_read {

using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

// Turns the "d" text of one path element into drawing entities in two passes. The first resolves
// the text to subpaths in absolute path units, with relative coordinates, shorthand curves and
// quadratics already rewritten. The second walks those segments under the top transform of the
// stack and hands polylines and splines to Parser::add, so an error in the text surfaces before
// the path has added an entity. The second pass tracks two positions side by side: pen in drawing
// units and prev in path units. The budget for arc points lives in Parser and so carries over from
// one path to the next.
constexpr double kPathEps = 2.220446049250313e-16;
constexpr double kTwoPi = 2 * std::numbers::pi;
// Counts calls of run, so implicit repeats count and Z does not: "M0 0 1 1 2 2Z" spends three.
constexpr std::size_t kMaxCommands = 100'000;
constexpr std::size_t kMaxSubpathSegs = 100'001;
constexpr std::size_t kMaxBuilt = 100'001;

struct SegLine {
    Vec2 end;
};
struct SegCubic {
    Vec2 c1, c2, end;
};
// The end point is absolute, but radii and rotation (in degrees) stay in path units. The centre is
// worked out while drawing, because the two ways of drawing an arc derive it in different units.
struct SegArc {
    bool large = false, sweep = false;
    double rx = 0, ry = 0, rotation = 0;
    Vec2 end;
};
using Seg = std::variant<SegLine, SegCubic, SegArc>;

// Segments store just their end, so a segment begins where the one before it ended, and the first
// one begins at start.
struct Subpath {
    std::vector<Seg> segs;
    Vec2 start;
    bool closed = false;
};

IoError svgp_error(const char* text) {
    return IoError::message(text);
}

bool svgp_is_sep(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}
bool svgp_is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Compiles because the three segment types share a member named end; a type added to Seg needs one
// too.
Vec2 svgp_seg_end(const Seg& s) {
    return std::visit([](const auto& v) { return v.end; }, s);
}

// Phase 1: the text as subpaths.
IoResult<std::vector<Subpath>> svgp_parse(std::string_view d) {
    std::vector<Subpath> done;
    Subpath open;
    Vec2 cur, start;
    char cmd = 0;
    // Absolute control points of the previous curve. They mean something just while the matching
    // flag below is set.
    Vec2 last_c2, last_q;
    bool was_cubic = false, was_quad = false;
    std::size_t executed = 0;
    Numbers nums{d};

    // A subpath without segments is dropped: "M0 0M5 5L6 6" yields one subpath. Storing one
    // replaces open with a blank, so the caller has to set open.start again afterwards.
    const auto finish = [&](bool closed) {
        if (open.segs.empty()) return;
        open.closed = closed;
        done.push_back(std::move(open));
        open = Subpath{};
    };
    const auto push = [&](Seg s) -> IoResult<void> {
        open.segs.push_back(std::move(s));
        if (open.segs.size() > kMaxSubpathSegs) {
            return fail(svgp_error("SVG: path has too many segments"));
        }
        return {};
    };
    // The command's arguments; missing ones are an error.
    const auto args = [&](double* out, int n) -> IoResult<void> {
        for (int i = 0; i < n; ++i) {
            const auto v = nums.next_num();
            if (!v) return fail(svgp_error("SVG: path command is missing coordinates"));
            out[i] = *v;
        }
        return {};
    };
    const auto run = [&](char c) -> IoResult<void> {
        if (executed >= kMaxCommands) return fail(svgp_error("SVG: path has too many segments"));
        ++executed;
        const bool rel = c >= 'a' && c <= 'z';
        const char up = static_cast<char>(rel ? c - 'a' + 'A' : c);
        // The point before this command. Relative coordinates are measured from this copy, so a
        // case may assign cur without shifting the offsets it still has to read.
        const Vec2 p = cur;
        const auto at = [&](double x, double y) {
            return rel ? Vec2{p.x + x, p.y + y} : Vec2{x, y};
        };
        double a[7] = {};
        bool cubic = false, quad = false;
        IoResult<void> r{};
        switch (up) {
        case 'M':
            if (auto e = args(a, 2); !e) return e;
            finish(false);
            start = cur = at(a[0], a[1]);
            open.start = start;
            // M returns early and skips the flag update after the switch, so it clears the flags
            // here; an S or T right after a move then has no control point to mirror.
            was_cubic = was_quad = false;
            return {};
        case 'L':
            if (auto e = args(a, 2); !e) return e;
            cur = at(a[0], a[1]);
            r = push(SegLine{cur});
            break;
        case 'H':
            if (auto e = args(a, 1); !e) return e;
            cur = {rel ? p.x + a[0] : a[0], p.y};
            r = push(SegLine{cur});
            break;
        case 'V':
            if (auto e = args(a, 1); !e) return e;
            cur = {p.x, rel ? p.y + a[0] : a[0]};
            r = push(SegLine{cur});
            break;
        case 'C': {
            if (auto e = args(a, 6); !e) return e;
            const Vec2 c1 = at(a[0], a[1]), c2 = at(a[2], a[3]);
            cur = at(a[4], a[5]);
            last_c2 = c2;
            cubic = true;
            r = push(SegCubic{c1, c2, cur});
            break;
        }
        case 'S': {
            if (auto e = args(a, 4); !e) return e;
            // Mirrors the last control point about the current point: with p at (10, 0) and
            // last_c2 at (8, 3), c1 is (12, -3). After anything but C or S, c1 falls on p.
            const Vec2 c1 = was_cubic ? Vec2{2 * p.x - last_c2.x, 2 * p.y - last_c2.y} : p;
            const Vec2 c2 = at(a[0], a[1]);
            cur = at(a[2], a[3]);
            last_c2 = c2;
            cubic = true;
            r = push(SegCubic{c1, c2, cur});
            break;
        }
        case 'Q':
        case 'T': {
            Vec2 q;
            if (up == 'Q') {
                if (auto e = args(a, 4); !e) return e;
                q = at(a[0], a[1]);
                cur = at(a[2], a[3]);
            } else {
                if (auto e = args(a, 2); !e) return e;
                q = was_quad ? Vec2{2 * p.x - last_q.x, 2 * p.y - last_q.y} : p;
                cur = at(a[0], a[1]);
            }
            // Stored for T as well, so a chain of T commands keeps mirroring the previous mirrored
            // point.
            last_q = q;
            quad = true;
            // The quadratic as the cubic that draws it.
            const Vec2 c1{p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)};
            // Both control points lie two thirds of the way from an end point to q: from (0, 0) to
            // (6, 0) with q at (3, 3) they are (2, 2) and (4, 2).
            const Vec2 c2{cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y)};
            r = push(SegCubic{c1, c2, cur});
            break;
        }
        case 'A': {
            if (auto e = args(a, 7); !e) return e;
            cur = at(a[5], a[6]);
            // The arguments arrive as rx, ry, rotation, large, sweep, x, y. A negative radius
            // counts by its size, and a flag is set by a value other than zero.
            r = push(SegArc{a[3] != 0, a[4] != 0, std::abs(a[0]), std::abs(a[1]), a[2], cur});
            break;
        }
        default:
            break;
        }
        // Updated after the switch, because S and T above still need to know what the previous
        // command was.
        was_cubic = cubic;
        was_quad = quad;
        return r;
    };

    while (true) {
        while (nums.pos < d.size() && svgp_is_sep(d[nums.pos])) ++nums.pos;
        if (nums.pos >= d.size()) break;
        const char c = d[nums.pos];
        if (!svgp_is_letter(c)) {
            // The arguments of the current command are consumed below; a
            // number here has no command to belong to.
            return fail(svgp_error("SVG: path data does not start with a command"));
        }
        ++nums.pos;
        if (c == 'Z' || c == 'z') {
            // Closing puts the current point back at the subpath's start. Commands that follow
            // without an M open a new subpath there, which is why open.start is set again after
            // finish has blanked it.
            finish(true);
            cur = start;
            open.start = start;
            cmd = 0;
            continue;
        }
        // c is known to be a letter here, so strchr cannot match the terminating null.
        if (!std::strchr("MLHVCSQTAmlhvcsqta", c)) {
            return fail(IoError::message(std::string("SVG: unknown path command `") + c + "`"));
        }
        cmd = c;
        if (auto r = run(cmd); !r) return fail(r.error());
        // Further pairs after a move are lines: "M0 0 5 0" is a move followed by a line to (5, 0).
        if (cmd == 'M') cmd = 'L';
        if (cmd == 'm') cmd = 'l';
        // Further numbers repeat the command.
        while (true) {
            // Looks ahead on a copy so that run reads the same number again. A leftover number
            // that does not complete a set, as in "L1 2 3", passes this look and then fails as
            // missing coordinates.
            Numbers peek = nums;
            if (!peek.next_num()) break;
            if (auto r = run(cmd); !r) return fail(r.error());
        }
    }
    finish(false);
    return done;
}

// Δ in [0, 2π) turned into the signed sweep the flags ask for.
double svgp_adjust_sweep(double delta, bool sweep, bool large) {
    // A quarter turn, π/2, stays π/2 with sweep set and becomes -3π/2 without it. A zero angle is
    // ambiguous, so large picks between a full turn and a sliver that is not zero.
    if (sweep) {
        if (delta <= kPathEps) return large ? kTwoPi : kPathEps;
        return delta;
    }
    const double turned = delta - kTwoPi;
    if (turned == -kTwoPi) return large ? -kTwoPi : -kPathEps;
    return turned;
}

// Brings an angle into [0, 2π): -π/2 becomes 3π/2. The last test is needed because a tiny negative
// remainder plus 2π can round to exactly 2π.
double svgp_reduce(double a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    if (a >= kTwoPi) a = 0;
    return a;
}

// Signed angle from u to v, positive when counter-clockwise: from (1, 0) to (0, 1) it is π/2. The
// floor on the lengths avoids dividing by zero, and the clamp keeps rounding from pushing the
// cosine outside the range of acos.
double svgp_angle(Vec2 u, Vec2 v) {
    constexpr double kTiny = 2.2250738585072014e-308;
    const double lu = std::max(std::hypot(u.x, u.y), kTiny);
    const double lv = std::max(std::hypot(v.x, v.y), kTiny);
    const double cosine = std::clamp((u.x * v.x + u.y * v.y) / (lu * lv), -1.0, 1.0);
    const double a = std::acos(cosine);
    return u.x * v.y - u.y * v.x < 0 ? -a : a;
}

} // namespace

IoResult<void> Parser::path(const pugi::xml_node& element) {
    const auto d = attr(element, "d");
    if (!d) return {};
    auto parsed = svgp_parse(*d);
    if (!parsed) return fail(parsed.error());

    const Affine t = stack.back();
    // Squared lengths of the images of the two unit vectors. Equal lengths at right angles mean
    // circles stay circles: scale(2,-2) gives 4 and 4 with determinant -4, so it is conformal,
    // scales by 2 and mirrors; scale(2,1) gives 4 and 1 and is not.
    const double uu = t.a * t.a + t.b * t.b, vv = t.c * t.c + t.d * t.d;
    const double tol = 1e-9 * std::max(uu + vv, 1.0);
    const double det = t.a * t.d - t.b * t.c;
    const bool conformal =
        std::abs(uu - vv) <= tol && std::abs(t.a * t.c + t.b * t.d) <= tol && det != 0;
    const double scale = std::sqrt(std::abs(det));
    const bool mirrors = det < 0;

    for (const Subpath& sub : *parsed) {
        std::vector<zendral_geom::PolyVertex> poly;
        std::vector<Vec2> ctrl;
        Vec2 pen = t.apply(sub.start);
        Vec2 prev = sub.start; // the previous end point, in path units

        // Fewer than two vertices make no entity. Only the last polyline of a closed subpath may
        // be marked closed; those cut off earlier by a curve or a chorded arc stay open.
        const auto emit_poly = [&](bool final) -> IoResult<void> {
            if (poly.size() >= 2) {
                zendral_model::LwPolyline pl;
                pl.vertices = std::move(poly);
                pl.closed = final && sub.closed;
                if (auto r = add(zendral_model::EntityKind{std::move(pl)}); !r) return r;
            }
            poly.clear();
            return {};
        };
        // Neighbouring cubics share an end point, so one takes 4 control points and two in a row
        // take 7.
        const auto emit_ctrl = [&]() -> IoResult<void> {
            if (ctrl.size() >= 4) {
                auto spline = zendral_geom::Spline::from_control(std::move(ctrl), 3);
                if (auto r = add(zendral_model::EntityKind{
                        zendral_model::Boxed<zendral_geom::Spline>{std::move(spline)}});
                    !r) {
                    return r;
                }
            }
            ctrl.clear();
            return {};
        };
        const auto vertex = [](Vec2 p) { return zendral_geom::PolyVertex::make(p); };

        for (const Seg& seg : sub.segs) {
            if (const auto* line = std::get_if<SegLine>(&seg)) {
                // The first vertex is the pen, so a polyline that begins after a curve starts at
                // that curve's end.
                if (poly.empty()) poly.push_back(vertex(pen));
                pen = t.apply(line->end);
                poly.push_back(vertex(pen));
            } else if (const auto* cubic = std::get_if<SegCubic>(&seg)) {
                if (auto r = emit_poly(false); !r) return r;
                // Checked before anything is added: the first cubic brings its start point and
                // three more, a later one just three.
                if (ctrl.size() + (ctrl.empty() ? 4 : 3) > kMaxBuilt) {
                    return fail(svgp_error("SVG: one path has too many curve points"));
                }
                if (ctrl.empty()) ctrl.push_back(pen);
                ctrl.push_back(t.apply(cubic->c1));
                ctrl.push_back(t.apply(cubic->c2));
                pen = t.apply(cubic->end);
                ctrl.push_back(pen);
            } else {
                const SegArc& arc = std::get<SegArc>(seg);
                if (conformal) {
                    double r = arc.rx * scale;
                    const Vec2 s = pen, e = t.apply(arc.end);
                    const double chord = std::hypot(e.x - s.x, e.y - s.y);
                    if (std::isfinite(r) && r > 0 && chord > kPathEps) {
                        // A radius too short to span the end points grows to half the chord, which
                        // makes the arc a half circle.
                        r = std::max(r, chord / 2);
                        double h = std::sqrt(std::max(r * r - chord * chord / 4, 0.0));
                        // A mirroring transform reverses the direction of travel, so the sweep
                        // flag is turned over with it.
                        const bool sweep = mirrors ? !arc.sweep : arc.sweep;
                        if (sweep == arc.large) h = -h;
                        // The centre sits h from the chord's midpoint, square to the chord. From
                        // (0, 0) to (6, 0) with r = 5, h is 4; sweep without large puts the centre
                        // at (3, 4), delta near 73.7 degrees and the bulge at 1/3.
                        const Vec2 c{(s.x + e.x) / 2 + h * -(e.y - s.y) / chord,
                                     (s.y + e.y) / 2 + h * (e.x - s.x) / chord};
                        const double raw =
                            std::atan2(e.y - c.y, e.x - c.x) - std::atan2(s.y - c.y, s.x - c.x);
                        const double delta = svgp_adjust_sweep(svgp_reduce(raw), sweep, arc.large);
                        if (poly.empty()) poly.push_back(vertex(s));
                        // A bulge belongs to the vertex its segment starts from, so it has to be
                        // set before the end vertex is pushed.
                        poly.back().bulge = std::tan(delta / 4);
                        poly.push_back(vertex(e));
                        pen = e;
                    }
                } else if (arc.rx > 0 && arc.ry > 0 &&
                           std::hypot(arc.end.x - prev.x, arc.end.y - prev.y) > kPathEps) {
                    // Entities gathered so far go out first, because the chords start a polyline
                    // of their own.
                    if (auto r = emit_poly(false); !r) return r;
                    if (auto r = emit_ctrl(); !r) return r;
                    // Endpoint to centre parameterisation, in path units.
                    const double phi = arc.rotation * std::numbers::pi / 180;
                    const double cp = std::cos(phi), sp = std::sin(phi);
                    const double hx = (prev.x - arc.end.x) / 2, hy = (prev.y - arc.end.y) / 2;
                    const double x1 = cp * hx + sp * hy, y1 = -sp * hx + cp * hy;
                    double rx = arc.rx, ry = arc.ry;
                    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
                    // Radii too small to reach both ends are enlarged in proportion: for radii of
                    // 1 and ends 4 apart, lambda is 4 and both become 2, with the centre at the
                    // midpoint.
                    if (lambda > 1) {
                        rx *= std::sqrt(lambda);
                        ry *= std::sqrt(lambda);
                    }
                    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
                    const double den =
                        std::max(rx * rx * y1 * y1 + ry * ry * x1 * x1, 2.2250738585072014e-308);
                    double coef = std::sqrt(std::max(num, 0.0) / den);
                    if (arc.large == arc.sweep) coef = -coef;
                    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
                    const Vec2 centre{cp * cxp - sp * cyp + (prev.x + arc.end.x) / 2,
                                      sp * cxp + cp * cyp + (prev.y + arc.end.y) / 2};
                    const Vec2 u{(x1 - cxp) / rx, (y1 - cyp) / ry};
                    const Vec2 v{(-x1 - cxp) / rx, (-y1 - cyp) / ry};
                    const double theta1 = svgp_angle({1, 0}, u);
                    const double delta =
                        svgp_adjust_sweep(svgp_reduce(svgp_angle(u, v)), arc.sweep, arc.large);
                    const double written = std::max(arc.rx, arc.ry);
                    std::size_t pieces = 8;
                    // The step is the angle whose chord strays 0.05 path units from a circle of
                    // the larger written radius. A half turn at radius 10 has a step near 0.2 and
                    // takes 16 pieces; smaller radii keep the minimum of 8.
                    if (written > 0.05) {
                        const double step =
                            2 * std::max(std::acos(1 - std::min(0.05 / written, 1.0)), 1e-6);
                        const double n = std::ceil(std::abs(delta) / step);
                        // Radii beyond the range of numbers leave no angle to divide.
                        if (!std::isnan(n)) {
                            pieces = static_cast<std::size_t>(std::clamp(n, 8.0, 10000.0));
                        }
                    }
                    // Tested before the points are built, so an arc beyond the budget costs no
                    // memory.
                    if (arc_points + pieces + 1 > kMaxArcPoints) {
                        return fail(IoError::message("SVG: elliptical arcs need more than " +
                                                     std::to_string(kMaxArcPoints) + " points"));
                    }
                    arc_points += pieces + 1;
                    poly.push_back(vertex(pen));
                    for (std::size_t i = 0; i <= pieces; ++i) {
                        const double th =
                            theta1 + static_cast<double>(i) * delta / static_cast<double>(pieces);
                        const Vec2 q{centre.x + rx * cp * std::cos(th) - ry * sp * std::sin(th),
                                     centre.y + rx * sp * std::cos(th) + ry * cp * std::sin(th)};
                        poly.push_back(vertex(t.apply(q)));
                    }
                    // The pen takes the end point as written, not the last computed vertex, so
                    // rounding in the angles does not shift the next segment.
                    pen = t.apply(arc.end);
                }
            }
            // Moves on in path units, since the chorded arc above works out its centre before the
            // transform is applied.
            prev = svgp_seg_end(seg);
            if (poly.size() > kMaxBuilt) {
                return fail(svgp_error("SVG: one path has too many vertices"));
            }
        }
        if (auto r = emit_poly(true); !r) return r;
        if (auto r = emit_ctrl(); !r) return r;
    }
    return {};
}

} // namespace zendral_io::svg_read
