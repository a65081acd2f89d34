// Block references, attribute definitions, viewports and the planar records.

#include "dxf/read/insert.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/kept/records.hpp"
#include "dxf/read/entity_text.hpp"
#include "zendral_io/dxf_entity.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io::dxf_read {

namespace {

// Viewport status bits (group 90).
constexpr std::int64_t kLocked = 16384;
constexpr std::int64_t kPolygonClip = 65536;
constexpr std::int64_t kOff = 131072;

// Only so many groups of the frozen-layer list are looked at.
constexpr std::size_t kFrozenWindow = 4096;

// The status bits the viewport's own fields stand for, and the one every
// viewport written has.
constexpr std::int64_t kModelledStatus = kLocked | kPolygonClip | kOff | 32768;

// Codes of the viewport's own part that the fields of the viewport hold or
// the writer writes from them: centre, size, status and number, view centre
// and height, flags, clipping boundary and frozen layers.
bool viewport_code_is_ours(std::int32_t code) {
    switch (code) {
    case 10:
    case 20:
    case 30:
    case 40:
    case 41:
    case 68:
    case 69:
    case 12:
    case 22:
    case 45:
    case 90:
    case 340:
    case 331:
    case 341:
        return true;
    default:
        return false;
    }
}

// The groups of the record's "AcDbViewport" part, before its extended data,
// that no field of the viewport holds. Pointers among them (to a named UCS,
// a visual style, a background, a sun) keep the handle of the file read: the
// save names what they point at by the handle it writes it under, and leaves
// out one whose record it does not write. A record without that part
// (release 12 keeps the view in extended data) keeps nothing.
std::vector<zendral_model::RawTag> viewport_kept(std::span<const Tag> groups) {
    std::vector<zendral_model::RawTag> out;
    std::size_t at = 0;
    while (at < groups.size() && !(groups[at].code == 100 && groups[at].str() == "AcDbViewport"))
        ++at;
    for (++at; at < groups.size(); ++at) {
        const Tag& t = groups[at];
        if (t.code >= 1000 || t.code == 100) break;
        if (t.code == 102 || viewport_code_is_ours(t.code)) continue;
        out.push_back(dxf_raw::raw(t));
    }
    return out;
}

// Block reference arrays hold 1 to 10000 columns and rows.
std::uint32_t array_count(const T& g, std::int32_t code) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(g.i(code, 1), 1, 10000));
}

} // namespace

zendral_model::Insert read_insert(const T& g, Vec3 extrusion) {
    zendral_model::Insert r;
    r.block = g.s(2);
    r.insert = g.p(10);
    r.scale = {g.f(41, 1.0), g.f(42, 1.0), g.f(43, 1.0)};
    r.rotation = g.f(50) * kDegToRad;
    r.colSpacing = g.f(44);
    r.rowSpacing = g.f(45);
    r.cols = array_count(g, 70);
    r.rows = array_count(g, 71);

    // A reference seen from below (the reversed plane) is stored as its
    // mirror image in the world plane: the insertion in world coordinates,
    // and the block flipped along its own x. Any other extrusion, tilted ones
    // included, leaves the reference as read, in object coordinates.
    const bool mirrored =
        zendral_model::plane_kind(extrusion) == zendral_model::PlaneKind::Reversed;
    if (mirrored) {
        r.insert = ocs_n(extrusion, r.insert);
        r.scale.x = -r.scale.x;
        r.rotation = -r.rotation;
        r.colSpacing = -r.colSpacing;
    }
    return r;
}

zendral_model::Attrib read_attdef(std::span<const Tag> groups) {
    // The embedded multiline text turns with the extrusion the common
    // properties read, so it is read by the same rule.
    return attrib_fields(groups, true, common(groups).extrusion.z);
}

zendral_model::Viewport read_viewport(std::span<const Tag> groups) {
    const T g{groups};
    zendral_model::Viewport v;
    v.center = g.p(10);
    v.width = g.f(40, 1.0);
    v.height = g.f(41, 1.0);
    v.viewHeight = g.f(45, 1.0);
    v.viewCenter = {g.f(12), g.f(22)};
    // Group 69 is a 16-bit number in DXF; anything outside the model's range
    // is brought to its nearest end rather than wrapped.
    v.id = static_cast<std::uint32_t>(std::clamp<std::int64_t>(g.i(69), 0, UINT32_MAX));

    const std::int64_t status = g.i(90);
    v.locked = (status & kLocked) != 0;
    v.on = (status & kOff) == 0;
    v.keptFlags = static_cast<std::uint32_t>(status & ~kModelledStatus & 0xFFFFFFFF);
    v.kept = viewport_kept(groups);

    const std::vector<Tag> frozen =
        dxf_ext::xdata_list(dxf_ext::xdata(groups, dxf_ext::kApp), "VPFROZEN");
    const std::size_t window = std::min(frozen.size(), kFrozenWindow);
    for (std::size_t k = 0; k < window; ++k)
        if (frozen[k].code == 1000) v.frozenLayers.push_back(frozen[k].str());
    v.layerColors = dxf_ext::read_layer_colors(groups);

    // The clipping boundary counts only for a viewport clipped by a polygon.
    if ((status & kPolygonClip) != 0) {
        if (const Tag* t = g.first(340)) {
            const std::optional<zendral_model::Handle> h = zendral_model::Handle::parse_hex(t->str());
            if (h && h->value != 0) v.clip = h;
        }
    }
    return v;
}

zendral_model::Solid read_solid(const T& g, Vec3 extrusion) {
    // Three corners make a triangle: the fourth repeats the third. The DXF
    // order is kept, third and fourth corners crosswise.
    const Vec3 third = g.p(12);
    const Vec3 read[4] = {g.p(10), g.p(11), third, g.has(13) ? g.p(13) : third};
    zendral_model::Solid s;
    // Brought to world coordinates on the reversed plane only; a tilted
    // solid keeps its object coordinates.
    const bool reversed =
        zendral_model::plane_kind(extrusion) == zendral_model::PlaneKind::Reversed;
    for (std::size_t k = 0; k < 4; ++k)
        s.corners[k] = reversed ? ocs_n(extrusion, read[k]) : read[k];
    return s;
}

zendral_model::Face3d read_face3d(const T& g) {
    zendral_model::Face3d f;
    f.corners = {g.p(10), g.p(11), g.p(12), g.p(13)};
    f.hidden_edges = static_cast<std::uint8_t>(g.i(70) & 0xFF);
    return f;
}

zendral_model::Wipeout read_wipeout(const T& g) {
    const Vec3 o = g.p(10);
    const Vec3 u = g.p(11);
    const Vec3 v = g.p(12);
    // The boundary is given in image coordinates: the image spans -0.5 to
    // 0.5 on both axes, its y growing downwards.
    std::vector<Vec2> clip = g.pts(14);
    const bool unclipped = g.has(280) && g.i(280) == 0;
    // Clipping off: the whole image is masked.
    if (unclipped) clip = {{-0.5, -0.5}, {0.5, 0.5}};
    const bool rectangle = unclipped || (g.has(71) ? g.i(71) == 1 : clip.size() == 2);
    if (rectangle && clip.size() >= 2) {
        // A rectangular clip is given by two opposite corners.
        const Vec2 p = clip[0];
        const Vec2 q = clip[1];
        clip = {p, {q.x, p.y}, q, {p.x, q.y}};
    }
    zendral_model::Wipeout w;
    for (const Vec2 p : clip) {
        const double a = p.x + 0.5;
        const double b = 0.5 - p.y;
        w.boundary.push_back({o.x + u.x * a + v.x * b, o.y + u.y * a + v.y * b});
    }
    return w;
}

} // namespace zendral_io::dxf_read
