// Dimensions, leaders and feature control frames.

#include "dxf/read/dimension.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_base/utf8.hpp"
#include "zendral_io/dxf_entity.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::dxf_read {

using zendral_model::DimKind;

namespace {

// A feature control frame keeps at most this many characters of text.
constexpr std::size_t kMaxToleranceChars = 4096;

// The kind from the low four bits of the type value. The codes that name
// no kind of their own read as aligned.
DimKind dim_kind(const T& g, std::int64_t type) {
    switch (type & 15) {
    case 0:
        return {DimKind::Linear{g.f(50) * kDegToRad}};
    case 2:
        return {DimKind::Angular{}};
    case 3:
        return {DimKind::Diameter{}};
    case 4:
        return {DimKind::Radius{}};
    case 5:
        return {DimKind::Angular3P{}};
    case 6:
        return {DimKind::Ordinate{(type & 64) != 0}};
    case 8:
        return {DimKind::ArcLength{}};
    default:
        return {DimKind::Aligned{}};
    }
}

} // namespace

zendral_model::Dimension read_dimension(const T& g, Vec3 extrusion) {
    zendral_model::Dimension d;
    const std::int64_t type = g.i(70);
    d.kind = dim_kind(g, type);
    d.userTextPos = (type & 128) != 0;
    d.defpt = g.p(10);
    // The text position is the one point DXF gives in the object coordinate
    // system; seen from below it is brought to world coordinates.
    d.textMid = extrusion.z < 0.0 ? ocs_n(extrusion, g.p(11)) : g.p(11);
    d.p13 = g.p(13);
    d.p14 = g.p(14);
    d.p15 = g.p(15);
    d.p16 = g.p(16);
    // A tilted dimension is held, as the other planar kinds are, in the
    // object coordinates of its plane; its definition points come in world
    // coordinates.
    if (zendral_model::plane_kind(extrusion) == zendral_model::PlaneKind::Tilted) {
        const zendral_geom::Mat4 o = zendral_geom::Mat4::ocs(extrusion);
        const auto to_object = [&o](Vec3 w) {
            return Vec3{o.m[0] * w.x + o.m[4] * w.y + o.m[8] * w.z,
                        o.m[1] * w.x + o.m[5] * w.y + o.m[9] * w.z,
                        o.m[2] * w.x + o.m[6] * w.y + o.m[10] * w.z};
        };
        for (Vec3* p : {&d.defpt, &d.p13, &d.p14, &d.p15, &d.p16}) *p = to_object(*p);
    }
    d.text = g.s(1);
    d.style = g.s(3, kDefaultStyle);
    d.measurement = g.f(42);
    d.textRotation = g.f(53) * kDegToRad;
    // The anonymous block that draws the dimension in other programs; the
    // system draws from the definition points and only keeps the name.
    if (std::string block = g.s(2); !block.empty()) d.block = std::move(block);
    // Where that block is placed (baseline and continued dimensions of some
    // programs draw their block away from the definition points and move it
    // back by this), in object coordinates: seen from below brought to world
    // coordinates, in a tilted plane kept in the plane's own, as the
    // definition points are held.
    if (g.has(12)) {
        const bool reversed =
            zendral_model::plane_kind(extrusion) == zendral_model::PlaneKind::Reversed;
        d.blockOffset = reversed ? ocs_n(extrusion, g.p(12)) : g.p(12);
    }
    return d;
}

zendral_model::Leader read_leader(const T& g) {
    zendral_model::Leader l;
    for (const Vec2 p : g.pts(10)) l.vertices.push_back({p.x, p.y, 0.0});
    l.arrow = !g.has(71) || g.i(71) != 0;
    l.spline = g.has(72) && g.i(72) != 0;
    l.style = g.s(3, kDefaultStyle);
    // The entity the leader points out (group 340), tied to this record by
    // its own handle; "0" or a text that is no handle links nothing.
    const auto handle_of = [&](std::int32_t code) -> std::optional<zendral_model::Handle> {
        const Tag* t = g.first(code);
        const auto h = t ? zendral_model::Handle::parse_hex(t->str()) : std::nullopt;
        if (!h || h->value == 0) return std::nullopt;
        return h;
    };
    const auto entity = handle_of(340);
    const auto self = entity ? handle_of(5) : std::nullopt;
    if (entity && self) l.annotation = zendral_model::LeaderAnnotation{*entity, *self};
    return l;
}

zendral_model::Tolerance read_tolerance(const T& g) {
    zendral_model::Tolerance t;
    const double x = g.f(11);
    const double y = g.f(21);
    // The frame's x axis as written, not normalised; a missing or degenerate
    // one is the world x axis.
    if (std::isfinite(x) && std::isfinite(y) && std::hypot(x, y) > 1e-12) {
        t.dir = {x, y, g.f(31)};
    } else {
        t.dir = {1.0, 0.0, 0.0};
    }
    t.insert = g.p(10);
    t.style = g.s(3, kDefaultStyle);
    // Binary files hold the frame's row breaks as line feeds, ASCII files as
    // "^J", the form the frame text keeps: a line feed would become a space
    // in an ASCII file and join the rows.
    const std::string read = g.s(1);
    std::string text;
    for (const char c : zendral_base::utf8::first_chars(read, kMaxToleranceChars)) {
        if (c == '\n') {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            text += "^J";
        } else {
            text += c;
        }
    }
    t.text = std::move(text);
    return t;
}

} // namespace zendral_io::dxf_read
