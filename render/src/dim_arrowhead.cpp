#include "zendral_render/dim_arrowhead.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "zendral_base/utf8.hpp"

namespace zendral_render::dim {

namespace {

constexpr std::array<std::string_view, Arrowhead::kCount> kBlockNames{
    "_ClosedFilled", "_ClosedBlank", "_Closed",     "_Dot",      "_DotSmall",
    "_DotBlank",     "_Oblique",     "_ArchTick",   "_Open",     "_Open90",
    "_Open30",       "_Origin",      "_Origin2",    "_Small",    "_BoxFilled",
    "_BoxBlank",     "_DatumFilled", "_DatumBlank", "_Integral", "_None",
};

// Every spelling a name may take once normalised, with its kind.
constexpr std::array<std::pair<std::string_view, Arrowhead::Kind>, 30> kSpellings{{
    {"closedfilled", Arrowhead::ClosedFilled},
    {"filled", Arrowhead::ClosedFilled},
    {"closedblank", Arrowhead::ClosedBlank},
    {"blank", Arrowhead::ClosedBlank},
    {"closed", Arrowhead::Closed},
    {"dot", Arrowhead::Dot},
    {"dotsmall", Arrowhead::DotSmall},
    {"dotblank", Arrowhead::DotBlank},
    {"oblique", Arrowhead::Oblique},
    {"archtick", Arrowhead::ArchTick},
    {"architecturaltick", Arrowhead::ArchTick},
    {"tick", Arrowhead::ArchTick},
    {"open", Arrowhead::Open},
    {"open90", Arrowhead::Open90},
    {"rightangle", Arrowhead::Open90},
    {"open30", Arrowhead::Open30},
    {"origin", Arrowhead::Origin},
    {"originindicator", Arrowhead::Origin},
    {"origin2", Arrowhead::Origin2},
    {"originindicator2", Arrowhead::Origin2},
    {"small", Arrowhead::Small},
    {"boxfilled", Arrowhead::BoxFilled},
    {"boxblank", Arrowhead::BoxBlank},
    {"box", Arrowhead::BoxBlank},
    {"datumfilled", Arrowhead::DatumFilled},
    {"datumtrianglefilled", Arrowhead::DatumFilled},
    {"datumblank", Arrowhead::DatumBlank},
    {"datumtriangle", Arrowhead::DatumBlank},
    {"integral", Arrowhead::Integral},
    {"none", Arrowhead::None},
}};

bool ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

Arrowhead Arrowhead::parse(std::string_view name) {
    std::string_view rest = zendral_base::utf8::trim(name);
    while (!rest.empty() && rest.front() == '_') rest.remove_prefix(1);
    std::string key;
    for (char c : rest)
        if (ascii_alnum(c)) key += c;
    key = zendral_base::utf8::ascii_lower(key);
    for (const auto& [spelling, kind] : kSpellings)
        if (spelling == key) return Arrowhead{kind};
    return Arrowhead{ClosedFilled};
}

std::string_view Arrowhead::block_name() const {
    const auto code = static_cast<std::uint8_t>(kind);
    return code < kCount ? kBlockNames[code] : kBlockNames[None];
}

} // namespace zendral_render::dim

namespace zendral_render::dim {

namespace {

using zendral_geom::Vec2;

Vec2 turned(Vec2 d, double c, double s) {
    return {c * d.x - s * d.y, s * d.x + c * d.y};
}

std::vector<Vec2> circle(Vec2 t, double r) {
    std::vector<Vec2> pts;
    pts.reserve(25);
    for (int i = 0; i < 24; ++i) {
        const double a = zendral_geom::kTau * i / 24.0;
        pts.push_back({t.x + r * std::cos(a), t.y + r * std::sin(a)});
    }
    // Closed exactly.
    pts.push_back(pts.front());
    return pts;
}

std::vector<Vec2> disc(Vec2 t, double r) {
    const std::vector<Vec2> ring = circle(t, r);
    std::vector<Vec2> tris;
    tris.reserve(72);
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        tris.push_back(t);
        tris.push_back(ring[i]);
        tris.push_back(ring[i + 1]);
    }
    return tris;
}

// The slant of the tick-like kinds: the direction turned by 45°, pointing
// right (or up) whichever way the line runs, so that both ends of a line
// slant the same way on the sheet.
Vec2 slant(Vec2 d) {
    Vec2 v{d.x - d.y, d.x + d.y};
    if (v.x < -1e-12 || (std::fabs(v.x) <= 1e-12 && v.y < 0)) v = Vec2{-v.x, -v.y};
    const double len = std::hypot(v.x, v.y);
    return len > 1e-9 ? Vec2{v.x / len, v.y / len} : Vec2{0, 0};
}

} // namespace

ArrowGeom arrowhead(Arrowhead a, Vec2 t, Vec2 d, double size) {
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || (d.x == 0.0 && d.y == 0.0)) d = {1, 0};
    const double s = std::isfinite(size) ? std::fabs(size) : 0.0;
    const Vec2 n{-d.y, d.x};
    const Vec2 b = t - d * s;
    ArrowGeom g;
    switch (a.kind) {
    case Arrowhead::ClosedFilled:
        g.tris = {t, b + n * (s / 6), b - n * (s / 6)};
        break;
    case Arrowhead::ClosedBlank:
    case Arrowhead::Closed:
        g.lines.push_back({t, b + n * (s / 6), b - n * (s / 6), t});
        if (a.kind == Arrowhead::Closed) g.lines.push_back({b, t});
        break;
    case Arrowhead::Dot:
        g.tris = disc(t, s / 4);
        break;
    case Arrowhead::DotSmall:
        g.tris = disc(t, s / 8);
        break;
    case Arrowhead::DotBlank:
        g.lines.push_back(circle(t, s / 4));
        break;
    case Arrowhead::Oblique: {
        const Vec2 w = slant(d);
        g.lines.push_back({t - w * (s / 2), t + w * (s / 2)});
        break;
    }
    case Arrowhead::ArchTick: {
        const Vec2 w = slant(d);
        const Vec2 q = Vec2{-w.y, w.x} * (s / 16);
        const Vec2 p = t - w * (s / 2);
        const Vec2 c = t + w * (s / 2);
        g.tris = {p - q, c - q, c + q, p - q, c + q, p + q};
        break;
    }
    case Arrowhead::Open: {
        // tan α = 1/6: the open arrow has the closed one's flanks.
        const double ca = 0.9863939238321437;
        const double sa = 0.1643989873053573;
        g.lines.push_back({t - turned(d, ca, sa) * s, t, t - turned(d, ca, -sa) * s});
        break;
    }
    case Arrowhead::Open90: {
        const double h = std::sqrt(0.5);
        const double l = s / std::sqrt(2.0);
        g.lines.push_back({t - turned(d, h, h) * l, t, t - turned(d, h, -h) * l});
        break;
    }
    case Arrowhead::Open30: {
        const double c = std::cos(zendral_geom::kPi / 12);
        const double sn = std::sin(zendral_geom::kPi / 12);
        g.lines.push_back({t - turned(d, c, sn) * s, t, t - turned(d, c, -sn) * s});
        break;
    }
    case Arrowhead::Origin:
        g.lines.push_back(circle(t, s / 2));
        break;
    case Arrowhead::Origin2:
        g.lines.push_back(circle(t, s / 2));
        g.lines.push_back(circle(t, s / 4));
        break;
    case Arrowhead::Small: {
        const Vec2 b2 = t - d * (s / 2);
        g.tris = {t, b2 + n * (s / 12), b2 - n * (s / 12)};
        break;
    }
    case Arrowhead::BoxFilled:
    case Arrowhead::BoxBlank: {
        const double k = s / 4;
        const Vec2 c1 = t - d * k - n * k;
        const Vec2 c2 = t + d * k - n * k;
        const Vec2 c3 = t + d * k + n * k;
        const Vec2 c4 = t - d * k + n * k;
        if (a.kind == Arrowhead::BoxFilled)
            g.tris = {c1, c2, c3, c1, c3, c4};
        else
            g.lines.push_back({c1, c2, c3, c4, c1});
        break;
    }
    case Arrowhead::DatumFilled:
        g.tris = {t + n * (s / 2), t - n * (s / 2), b};
        break;
    case Arrowhead::DatumBlank:
        g.lines.push_back({t + n * (s / 2), t - n * (s / 2), b, t + n * (s / 2)});
        break;
    case Arrowhead::Integral: {
        const Vec2 w = slant(d);
        const Vec2 wp{-w.y, w.x};
        std::vector<Vec2> pts;
        for (int i = -8; i <= 8; ++i) {
            const double u = i / 8.0;
            pts.push_back(t + w * (u * s / 2) + wp * (0.12 * s * std::sin(zendral_geom::kPi * u)));
        }
        g.lines.push_back(std::move(pts));
        break;
    }
    case Arrowhead::None:
        break;
    }
    return g;
}

} // namespace zendral_render::dim
