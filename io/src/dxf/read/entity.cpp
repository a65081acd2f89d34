// The entity dispatch, the common properties and the object coordinate system.

#include "zendral_io/dxf_entity.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/image.hpp"
#include "dxf/mline.hpp"
#include "dxf/mtext.hpp"
#include "dxf/read/acad_table.hpp"
#include "dxf/read/dimension.hpp"
#include "dxf/read/entity_curves.hpp"
#include "dxf/read/entity_groups.hpp"
#include "dxf/read/hatch.hpp"
#include "dxf/read/helix.hpp"
#include "dxf/read/insert.hpp"
#include "dxf/read/util.hpp"
#include "dxf/region.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_io/dxf_mleader_read.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Color;
using zendral_model::Common;
using zendral_model::EntityKind;
using zendral_model::Lineweight;
using zendral_model::Transparency;

namespace {

// A DXF colour number: 0 by block, 1-255 a palette entry, anything else (256
// included) by layer. Only the low 16 bits count, as in a 16-bit group; a
// negative number (a layer switched off) is by layer whatever its bits.
Color color_number(std::int64_t n) {
    if (n < 0) return Color::ByLayer{};
    const std::uint64_t low = static_cast<std::uint64_t>(n) & 0xFFFFu;
    if (low == 0) return Color::ByBlock{};
    if (low <= 255) return Color::Index{static_cast<std::uint8_t>(low)};
    return Color::ByLayer{};
}

// 0x00RRGGBB; the high byte is the colour's kind in some writers and is not read.
Color true_color(std::int64_t v) {
    const std::uint64_t u = static_cast<std::uint64_t>(v);
    return Color::True{{static_cast<std::uint8_t>((u >> 16) & 0xFFu),
                        static_cast<std::uint8_t>((u >> 8) & 0xFFu),
                        static_cast<std::uint8_t>(u & 0xFFu)}};
}

// The 16-bit lineweight enumeration: -3 default, -2 by block, -1 by layer,
// 0-211 hundredths of a millimetre; any other value falls back to by layer.
Lineweight lineweight(std::int64_t n) {
    const auto w = static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF));
    if (w == -3) return Lineweight::default_weight();
    if (w == -2) return Lineweight::by_block();
    if (w >= 0 && w <= 211) return Lineweight::of_mm100(static_cast<std::uint16_t>(w));
    return Lineweight::by_layer();
}

// The high byte says by layer (0), by block (1) or an alpha value (2); alpha
// 255 is opaque. The model keeps whole per cent and stops at 90.
Transparency transparency(std::int64_t n) {
    const std::uint64_t v = static_cast<std::uint64_t>(n) & 0xFFFFFFFFu;
    const std::uint64_t type = v >> 24;
    if (type == 2) {
        const std::uint64_t alpha = v & 0xFFu;
        const std::uint64_t percent = 100 - (alpha * 100 + 127) / 255;
        return Transparency::of_percent(
            static_cast<std::uint8_t>(std::min<std::uint64_t>(percent, 90)));
    }
    if (type == 1) return Transparency::by_block();
    return Transparency::by_layer();
}

// Every group kept as code and text, so that writing the drawing again gives
// the record back.
zendral_model::Unknown proxy(std::string_view type, std::span<const Tag> groups) {
    zendral_model::Unknown u;
    u.dxf_type = std::string(type);
    u.tags.reserve(groups.size());
    for (const Tag& t : groups) u.tags.push_back({t.code, t.str()});
    return u;
}

EntityParts parts(Common c, zendral_model::EntityKindVariant kind) {
    return {std::move(c), EntityKind{std::move(kind)}};
}

} // namespace

Common common(std::span<const Tag> groups) {
    // One pass notes the first group of every code read here, and where it
    // stands; every entity record passes, so the groups are not searched
    // once for each code.
    static constexpr std::array<std::int32_t, 11> kCodes = {8,  6,   62,  420, 370, 60,
                                                            440, 39, 210, 220, 230};
    // The place of each code in kCodes (its size for any other code): one
    // look for each group rather than a walk over the codes.
    static constexpr auto kSlots = [] {
        std::array<std::uint8_t, 441> slots{};
        slots.fill(static_cast<std::uint8_t>(kCodes.size()));
        for (std::size_t c = 0; c < kCodes.size(); ++c)
            slots[static_cast<std::size_t>(kCodes[c])] = static_cast<std::uint8_t>(c);
        return slots;
    }();
    const auto slot_of = [](std::int32_t code) -> std::size_t {
        if (code < 0 || static_cast<std::size_t>(code) >= kSlots.size()) return kCodes.size();
        return kSlots[static_cast<std::size_t>(code)];
    };
    std::array<const Tag*, kCodes.size()> found{};
    // The linetype scale: other programs write it (with the linetype) after
    // their own subclass marker as well as in the entity part, so a 48
    // anywhere counts, but for the multiline text's own 48 (its column width)
    // and a 48 of an embedded object (after a 101).
    const Tag* scale = nullptr;
    bool own_48 = false;
    bool embedded = false;
    for (const Tag& t : groups) {
        if (t.code == 100) {
            own_48 = t.str() == "AcDbMText";
            continue;
        }
        if (t.code == 101) embedded = true;
        if (t.code == 48) {
            if (!scale && !own_48 && !embedded) scale = &t;
            continue;
        }
        const std::size_t c = slot_of(t.code);
        if (c < kCodes.size() && !found[c]) found[c] = &t;
    }
    const auto slot = [](std::int32_t code) {
        return static_cast<std::size_t>(std::find(kCodes.begin(), kCodes.end(), code) -
                                        kCodes.begin());
    };
    const auto first = [&](std::int32_t code) { return found[slot(code)]; };
    const auto real = [&](std::int32_t code, double missing) {
        const Tag* t = first(code);
        return t ? t->f64() : missing;
    };

    Common c;
    if (const Tag* t = first(8)) c.layer = t->str();
    if (const Tag* t = first(6)) c.linetype = t->str();
    if (const Tag* t = first(62)) c.color = color_number(t->value.as_i64());
    if (const Tag* t = first(420)) c.color = true_color(t->value.as_i64());
    if (const Tag* t = first(370)) c.lineweight = lineweight(t->value.as_i64());
    if (scale) {
        const double s = scale->f64();
        c.ltscale = s > 0.0 ? s : 1.0;
    }
    if (const Tag* t = first(60)) c.visible = t->value.as_i64() != 1;
    if (const Tag* t = first(440)) c.transparency = transparency(t->value.as_i64());
    c.thickness = real(39, 0.0);
    // Stored as read, not normalised: each kind decides what the extrusion means to it.
    c.extrusion = {real(210, 0.0), real(220, 0.0), real(230, 1.0)};
    return c;
}

Vec3 ocs_n(Vec3 normal, Vec3 p) {
    if (std::fabs(normal.x) < 1e-12 && std::fabs(normal.y) < 1e-12 &&
        std::fabs(normal.z - 1.0) < 1e-12)
        return p;
    return zendral_geom::Mat4::ocs(normal).apply(p);
}

std::optional<EntityParts> entity(std::string_view type, std::span<const Tag> groups) {
    if (type == "VIEWPORT" && dxf_ext::is_paper_view(groups)) return std::nullopt;
    Common c = common(groups);
    const T g{groups};
    const Vec3 ex = c.extrusion;
    // Only the reversed plane is brought to world coordinates; a tilted one
    // keeps the object coordinates the record holds.
    const bool reversed = zendral_model::plane_kind(ex) == zendral_model::PlaneKind::Reversed;

    if (type == "LINE") return parts(std::move(c), read_line(g));
    if (type == "POINT") return parts(std::move(c), read_point(g));
    if (type == "CIRCLE") return parts(std::move(c), read_circle(g, ex));
    if (type == "ARC") return parts(std::move(c), read_arc(g, ex));
    if (type == "ELLIPSE") return parts(std::move(c), read_ellipse(g, reversed ? -1.0 : 1.0));
    if (type == "RAY") return parts(std::move(c), zendral_model::Ray{read_ray_line(g)});
    if (type == "XLINE") return parts(std::move(c), zendral_model::XLine{read_ray_line(g)});
    if (type == "SPLINE") return parts(std::move(c), read_spline(g));
    if (type == "LWPOLYLINE") {
        // A region travels as tagged polylines: the head record becomes the
        // region, the parts whose loops it carries give no entity.
        auto kind = dxf_region::from_polyline(groups, read_lwpolyline(g, reversed ? -1.0 : 1.0));
        return kind ? std::optional(EntityParts{std::move(c), std::move(*kind)}) : std::nullopt;
    }
    if (type == "TEXT") return parts(std::move(c), text_from(groups));
    if (type == "INSERT") return parts(std::move(c), read_insert(g, ex));
    if (type == "ATTDEF") return parts(std::move(c), read_attdef(groups));
    if (type == "VIEWPORT") return parts(std::move(c), read_viewport(groups));
    if (type == "SOLID") return parts(std::move(c), read_solid(g, ex));
    if (type == "TRACE") return parts(std::move(c), zendral_model::Trace{read_solid(g, ex)});
    if (type == "3DFACE") return parts(std::move(c), read_face3d(g));
    if (type == "WIPEOUT") return parts(std::move(c), read_wipeout(g));
    if (type == "MTEXT") return parts(std::move(c), mtext_on_plane(groups, ex));
    if (type == "HELIX") return parts(std::move(c), helix(groups));
    if (type == "DIMENSION") return parts(std::move(c), read_dimension(g, ex));
    if (type == "LEADER") return parts(std::move(c), read_leader(g));
    if (type == "TOLERANCE") return parts(std::move(c), read_tolerance(g));
    if (type == "ACAD_TABLE") return parts(std::move(c), acad_table(groups));
    if (type == "MLINE") return parts(std::move(c), dxf_mline::read_entity(groups));
    if (type == "IMAGE") return parts(std::move(c), dxf_image::read_entity(groups));
    if (type == "MULTILEADER" || type == "MLEADER")
        return parts(std::move(c), dxf_mleader::read(groups));
    if (type == "HATCH") {
        auto h = hatch_on_plane(groups, reversed ? -1.0 : 1.0); // a declined hatch gives no entity
        return h ? std::optional(parts(std::move(c), std::move(*h))) : std::nullopt;
    }

    // Everything else is kept whole: types the model has no kind for, the
    // pieces that only the section walker assembles (POLYLINE, VERTEX, ATTRIB,
    // SEQEND).
    return parts(std::move(c), proxy(type, groups));
}

std::optional<EntityParts> entity_from_groups(std::string_view type, std::span<const Tag> groups) {
    const std::string upper = detail::ascii_upper(type);
    // A table made from a list is made as asked or not at all: a size a file
    // could not back is left empty when reading, but a list asking for it is
    // refused.
    if (upper == "ACAD_TABLE" && refused_size(groups)) return std::nullopt;
    return entity(upper, groups);
}

} // namespace zendral_io::dxf_read
