// Plane edits of kept records: a catalogue of the record kinds whose groups
// the format defines as geometry, and the edit of those groups as the
// format defines them.

#include "zendral_model/kept_transform.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kept_transform_internal.hpp"
#include "ocs_axes.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_record.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/header.hpp"

namespace zendral_model {

using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

// Named, so that its helpers meet no others of the same names where
// several sources are compiled as one.
namespace kept_edit {
namespace {

constexpr double kOneDegree = 0.017453292519943295;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What a group is to the edit.
enum class Role : std::uint8_t {
    WorldPoint, // a point in world coordinates: x here, y at code + 10, z at code + 20
    PlanePoint, // a point in the object coordinates of the record's normal
    Normal,     // the record's normal (its extrusion direction), in world coordinates
    Size,       // a length without a direction of its own: × the size factor
    FlipSize,   // a reference's y scale: × the size factor, negated by a mirror
    Angle,      // degrees in the plane, turning with its x axis as a reference does
    TextAngle,  // degrees in the plane, turning like a text: kept by a mirror
    Horizontal, // degrees: the negated angle of the horizontal direction in the plane
};

struct GroupRule {
    std::int32_t code = 0;
    Role role = Role::Size;
    // Whether an absent group counts as `missing` (a point as the origin) and
    // is written, in its place in the subclass, once the edit changes it.
    bool defaulted = false;
    double missing = 0.0;
};

struct SubclassRule {
    std::string_view marker;
    std::span<const GroupRule> groups;
    // The subclass's groups in the order the format writes them, where an
    // absent defaulted group is put.
    std::span<const std::int32_t> order;
};

struct KindRule {
    std::span<const std::string_view> types;
    std::span<const SubclassRule> subclasses;
    // Drawn by the block its group 2 names, placed at its group 12 point.
    bool picture = false;
};

using R = Role;

constexpr std::string_view kShapeTypes[] = {"SHAPE"};
constexpr GroupRule kShapeGroups[] = {
    {10, R::WorldPoint}, {40, R::Size}, {50, R::TextAngle, true, 0.0}, {210, R::Normal}};
constexpr std::int32_t kShapeOrder[] = {39, 10, 40, 2, 50, 41, 51, 210};
constexpr SubclassRule kShape[] = {{"AcDbShape", kShapeGroups, kShapeOrder}};

// The clip boundary (11, 21) is held in the underlay's own unscaled
// coordinates and follows the reference unchanged.
constexpr std::string_view kUnderlayTypes[] = {"PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY"};
constexpr GroupRule kUnderlayGroups[] = {{10, R::PlanePoint},
                                         {41, R::Size, true, 1.0},
                                         {42, R::FlipSize, true, 1.0},
                                         {43, R::Size, true, 1.0},
                                         {50, R::Angle, true, 0.0},
                                         {210, R::Normal}};
constexpr std::int32_t kUnderlayOrder[] = {340, 10, 41, 42, 43, 50, 210, 280, 281, 282, 11};
constexpr SubclassRule kUnderlay[] = {
    {"AcDbUnderlayReference", kUnderlayGroups, kUnderlayOrder}};

// The groups every dimension shares. The measurement (42), the text's turn
// away from the dimension line (53) and the line spacing stay, as they do
// for the program's own dimensions.
constexpr GroupRule kDimensionGroups[] = {{10, R::WorldPoint},
                                          {11, R::PlanePoint},
                                          {12, R::PlanePoint, true, 0.0},
                                          {51, R::Horizontal},
                                          {210, R::Normal}};
constexpr std::int32_t kDimensionOrder[] = {280, 2,  3,  10, 11, 12, 70, 71, 72, 41,
                                            42,  73, 74, 75, 1,  52, 53, 51, 210};

// The arc's parameters (40, 41) are measured along the arc and stay.
constexpr std::string_view kArcDimensionTypes[] = {"ARC_DIMENSION"};
constexpr GroupRule kArcDimensionGroups[] = {{13, R::WorldPoint},
                                             {14, R::WorldPoint},
                                             {15, R::WorldPoint},
                                             {16, R::WorldPoint},
                                             {17, R::WorldPoint}};
constexpr std::int32_t kArcDimensionOrder[] = {13, 14, 15, 40, 41, 70, 71, 16, 17};
constexpr SubclassRule kArcDimension[] = {
    {"AcDbDimension", kDimensionGroups, kDimensionOrder},
    {"AcDbArcDimension", kArcDimensionGroups, kArcDimensionOrder}};

// The jog angle (40) is the jog's own, measured from the dimension line.
constexpr std::string_view kLargeRadialTypes[] = {"LARGE_RADIAL_DIMENSION"};
constexpr GroupRule kLargeRadialGroups[] = {
    {13, R::WorldPoint}, {14, R::WorldPoint}, {15, R::WorldPoint}};
constexpr std::int32_t kLargeRadialOrder[] = {13, 14, 15, 40};
constexpr SubclassRule kLargeRadial[] = {
    {"AcDbDimension", kDimensionGroups, kDimensionOrder},
    {"AcDbRadialDimensionLarge", kLargeRadialGroups, kLargeRadialOrder}};

// Vertices only: faces, edges and creases are indices and weights.
constexpr std::string_view kMeshTypes[] = {"MESH"};
constexpr GroupRule kMeshGroups[] = {{10, R::WorldPoint}};
constexpr SubclassRule kMesh[] = {{"AcDbSubDMesh", kMeshGroups, {}}};

// Position and target, and the distances where the light's attenuation
// starts and ends; the cone angles are the light's own.
constexpr std::string_view kLightTypes[] = {"LIGHT"};
constexpr GroupRule kLightGroups[] = {
    {10, R::WorldPoint}, {11, R::WorldPoint}, {41, R::Size}, {42, R::Size}};
constexpr SubclassRule kLight[] = {{"AcDbLight", kLightGroups, {}}};

constexpr KindRule kKinds[] = {
    {kShapeTypes, kShape},
    {kUnderlayTypes, kUnderlay},
    {kArcDimensionTypes, kArcDimension, true},
    {kLargeRadialTypes, kLargeRadial, true},
    {kMeshTypes, kMesh},
    {kLightTypes, kLight},
};

// Bodies of the 3D modeler: their geometry is the modeler's own data.
constexpr std::string_view kModelerTypes[] = {
    "3DSOLID",         "REGION",          "BODY",          "SURFACE",      "PLANESURFACE",
    "EXTRUDEDSURFACE", "LOFTEDSURFACE",   "REVOLVEDSURFACE", "SWEPTSURFACE", "NURBSURFACE"};

constexpr const char* kModeler = "3D modeler data cannot be transformed";
constexpr const char* kProxyData = "an application's own data cannot be transformed";
constexpr const char* kNotKnown = "the program does not know the geometry of the kind";
constexpr const char* kUnreadable = "a coordinate, size or angle does not read as a number";
constexpr const char* kBadGraphics = "the proxy graphics do not read";
constexpr const char* kFlat = "the edit collapses the geometry";
constexpr const char* kTooFar = "the edit takes a number out of range";
constexpr const char* kTiltedPicture =
    "the block that draws it lies off the world plane, and only a move carries it";

const KindRule* rule_of(std::string_view type) {
    for (const KindRule& k : kKinds)
        if (std::find(k.types.begin(), k.types.end(), type) != k.types.end()) return &k;
    return nullptr;
}

std::optional<double> number(const RawTag& t) {
    const std::optional<double> v = parse_decimal_f64(zendral_base::utf8::trim(t.value));
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Whether the linear part of the edit is the identity: the edit moves only.
bool is_move(const Mat3& m) {
    return m.m[0] == 1.0 && m.m[1] == 0.0 && m.m[2] == 0.0 && m.m[3] == 1.0;
}

// The groups of one subclass: from the group after its marker to the next
// marker, the extended data or an embedded object.
struct Section {
    std::string_view marker;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The places of a section's own groups: those outside the application
// groups ("{name" to "}"), which are not the record's own.
std::vector<std::size_t> own_groups(const std::vector<RawTag>& tags, const Section& s) {
    std::vector<std::size_t> out;
    bool in_app = false;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        if (tags[i].code == 102) {
            const std::string_view v = zendral_base::utf8::trim(tags[i].value);
            in_app = !v.empty() && v.front() == '{';
            continue;
        }
        if (!in_app) out.push_back(i);
    }
    return out;
}

std::vector<Section> sections_of(const std::vector<RawTag>& tags) {
    std::vector<Section> out{{"", 0, 0}};
    std::size_t i = 0;
    for (; i < tags.size(); ++i) {
        const RawTag& t = tags[i];
        if (t.code >= 1000 || t.code == 101) break;
        if (t.code == 100) {
            out.back().end = i;
            out.push_back({zendral_base::utf8::trim(t.value), i + 1, i + 1});
        }
    }
    out.back().end = i;
    return out;
}

// One group the edit rewrites, with its value as read.
struct Found {
    GroupRule rule;
    std::size_t at = kNone; // the group (the x of a point)
    std::size_t y = kNone;
    std::size_t z = kNone;
    Vec3 value;
};

// A defaulted group the record does not hold, and where it would go.
struct Absent {
    GroupRule rule;
    std::size_t at = 0; // insert before this group
};

// The record's proxy graphics: the group of their size and the run of
// binary chunks after it.
struct Graphics {
    std::size_t size_at = 0;
    std::size_t first = 0; // first chunk
    std::size_t end = 0;   // after the last chunk
    std::vector<std::uint8_t> bytes;
};

// Everything the edit of one record needs, read before anything changes.
struct Reading {
    const KindRule* kind = nullptr;
    std::vector<Found> found;
    std::vector<Absent> absent;
    std::optional<Graphics> graphics;
    Vec3 normal{0.0, 0.0, 1.0};
    std::optional<std::size_t> normal_at;
    std::optional<std::size_t> block_at; // a dimension's group 2
};

const GroupRule* group_rule(const SubclassRule& sub, std::int32_t code) {
    for (const GroupRule& g : sub.groups)
        if (g.code == code) return &g;
    return nullptr;
}

std::ptrdiff_t rank(std::span<const std::int32_t> order, std::int32_t code) {
    const auto it = std::find(order.begin(), order.end(), code);
    return it == order.end() ? -1 : it - order.begin();
}

// Where an absent group of the subclass goes: after the last group that the
// format writes before it (and the y and z of that group when it is a point).
std::size_t place_of(const std::vector<RawTag>& tags, const Section& s,
                     std::span<const std::int32_t> order, std::int32_t code) {
    const std::ptrdiff_t want = rank(order, code);
    std::size_t at = s.begin;
    for (const std::size_t i : own_groups(tags, s)) {
        const RawTag& t = tags[i];
        const std::ptrdiff_t r = rank(order, t.code);
        if (r >= 0 && r < want) {
            at = i + 1;
        } else if (r < 0 && at == i) {
            // The y or z of the point just passed.
            const std::ptrdiff_t of_y = rank(order, t.code - 10);
            const std::ptrdiff_t of_z = rank(order, t.code - 20);
            if ((of_y >= 0 && of_y < want) || (of_z >= 0 && of_z < want)) at = i + 1;
        }
    }
    return at;
}

std::optional<std::uint32_t> u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    if (at + 4 > b.size()) return std::nullopt;
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

// The commands of a proxy graphic: (offset, size, type) of each, when the
// bytes hold exactly the commands their header counts.
struct Command {
    std::size_t at = 0;
    std::size_t size = 0;
    std::uint32_t type = 0;
};

std::optional<std::vector<Command>> commands_of(const std::vector<std::uint8_t>& b) {
    const auto total = u32_at(b, 0);
    const auto count = u32_at(b, 4);
    if (!total || !count || *total != b.size()) return std::nullopt;
    std::vector<Command> out;
    std::size_t at = 8;
    for (std::uint32_t k = 0; k < *count; ++k) {
        const auto size = u32_at(b, at);
        const auto type = u32_at(b, at + 4);
        if (!size || !type || *size < 8 || at + *size > b.size()) return std::nullopt;
        out.push_back({at, *size, *type});
        at += *size;
    }
    if (at != b.size()) return std::nullopt;
    return out;
}

std::optional<Graphics> graphics_of(const std::vector<RawTag>& tags, const Section& entity,
                                    bool& unreadable) {
    for (std::size_t i = entity.begin; i < entity.end; ++i) {
        if (tags[i].code != 92 && tags[i].code != 160) continue;
        Graphics g;
        g.size_at = i;
        g.first = i + 1;
        std::string hex;
        std::size_t j = i + 1;
        for (; j < entity.end && tags[j].code == 310; ++j)
            hex += zendral_base::utf8::trim(tags[j].value);
        g.end = j;
        const std::optional<double> size = number(tags[i]);
        auto bytes = hex_bytes(hex);
        if (!size || !bytes || *size != static_cast<double>(bytes->size()) ||
            !commands_of(*bytes)) {
            unreadable = true;
            return std::nullopt;
        }
        g.bytes = std::move(*bytes);
        return g;
    }
    return std::nullopt;
}

// Reads the record's geometry groups: none (with why) when it cannot.
std::optional<std::string> read(const Unknown& record, Reading& out) {
    const std::string_view type = zendral_base::utf8::trim(record.dxf_type);
    out.kind = rule_of(type);
    if (!out.kind) {
        if (is_modeler_type(type)) return kModeler;
        if (type == "ACAD_PROXY_ENTITY") return kProxyData;
        return kNotKnown;
    }
    const std::vector<RawTag>& tags = record.tags;
    const std::vector<Section> sections = sections_of(tags);
    // A record without subclass markers (as releases before 13 write it)
    // holds every group in one run.
    const bool marked = sections.size() > 1;
    const auto section_of = [&](std::string_view marker) -> const Section* {
        if (!marked) return &sections.front();
        for (const Section& s : sections)
            if (s.marker == marker) return &s;
        return nullptr;
    };

    for (const SubclassRule& sub : out.kind->subclasses) {
        const Section* s = section_of(sub.marker);
        if (!s) return kUnreadable;
        std::vector<std::int32_t> seen;
        std::size_t read_to = 0; // the y and z of a point read with its x
        for (const std::size_t i : own_groups(tags, *s)) {
            if (i < read_to) continue;
            const RawTag& t = tags[i];
            if (out.kind->picture && t.code == 2 && !out.block_at) out.block_at = i;
            const GroupRule* g = group_rule(sub, t.code);
            if (!g) continue;
            Found f;
            f.rule = *g;
            f.at = i;
            const std::optional<double> x = number(t);
            if (!x) return kUnreadable;
            f.value.x = *x;
            const bool point =
                g->role == R::WorldPoint || g->role == R::PlanePoint || g->role == R::Normal;
            if (point) {
                if (i + 1 >= s->end || tags[i + 1].code != t.code + 10) return kUnreadable;
                const std::optional<double> y = number(tags[i + 1]);
                if (!y) return kUnreadable;
                f.y = i + 1;
                f.value.y = *y;
                if (i + 2 < s->end && tags[i + 2].code == t.code + 20) {
                    const std::optional<double> z = number(tags[i + 2]);
                    if (!z) return kUnreadable;
                    f.z = i + 2;
                    f.value.z = *z;
                }
                read_to = (f.z != kNone ? f.z : f.y) + 1;
            }
            if (g->role == R::Normal && !out.normal_at) {
                out.normal = f.value;
                out.normal_at = f.at;
            }
            seen.push_back(t.code);
            out.found.push_back(f);
        }
        for (const GroupRule& g : sub.groups) {
            if (!g.defaulted || std::find(seen.begin(), seen.end(), g.code) != seen.end()) continue;
            out.absent.push_back({g, place_of(tags, *s, sub.order, g.code)});
        }
    }
    if (marked) {
        if (const Section* entity = section_of("AcDbEntity")) {
            bool unreadable = false;
            out.graphics = graphics_of(tags, *entity, unreadable);
            if (unreadable) return kBadGraphics;
        }
    }
    return std::nullopt;
}

bool own_frame(Vec3 normal) {
    return plane_kind(normal) != PlaneKind::World;
}

// The plane edit extended to space and to the record's plane: x and y by the
// matrix, z carried along (scaled by the size factor on a tilted plane, as
// the program's own tilted kinds are), object coordinates through the old
// and the new plane.
struct EditSpace {
    Mat3 m;
    bool identity = false; // the linear part is the identity: a move
    double s = 1.0;
    double zs = 1.0;
    Vec3 normal;
    OcsAxes from;
    OcsAxes to;
    // The plane's own turn of its x axis and whether it reverses.
    double phi = 0.0;
    bool plane_mirror = false;

    // `n` the record's normal, `moved` the normal after the edit. A normal
    // that points up (or is no direction at all) leaves world coordinates.
    EditSpace(const Mat3& mat, Vec3 n, bool tilted, Vec3 moved)
        : m(mat), normal(moved), from(own_frame(n) ? n : Vec3{0.0, 0.0, 1.0}),
          to(own_frame(n) ? moved : Vec3{0.0, 0.0, 1.0}) {
        identity = is_move(m);
        s = std::sqrt(std::fabs(m.det()));
        // A turn's size factor is 1 but for the rounding of cos² + sin²; a
        // reference turned keeps its scales as written.
        if (std::fabs(s - 1.0) <= 4.0 * std::numeric_limits<double>::epsilon()) s = 1.0;
        zs = tilted ? s : 1.0;
        const Vec3 ux = to.to_object(linear(from.x));
        const Vec3 uy = to.to_object(linear(from.y));
        phi = std::atan2(ux.y, ux.x);
        plane_mirror = ux.x * uy.y - ux.y * uy.x < 0.0;
    }
    Vec3 world(Vec3 p) const {
        const Vec2 q = m.apply(p.xy());
        return {q.x, q.y, zs * p.z};
    }
    Vec3 linear(Vec3 v) const {
        const Vec2 q = m.apply_vec(v.xy());
        return {q.x, q.y, zs * v.z};
    }
    Vec3 plane_point(Vec3 p) const { return to.to_object(world(from.to_world(p))); }
    double angle(double degrees, bool text) const {
        if (identity) return degrees;
        const double phi_deg = phi / kOneDegree;
        double a = degrees;
        if (!plane_mirror) {
            a = degrees + phi_deg;
        } else if (!text) {
            a = phi_deg - degrees;
        }
        a = std::fmod(a, 360.0);
        if (a < 0.0) a += 360.0;
        if (a >= 360.0) a = 0.0;
        return a;
    }
};

// The normal after the edit: by the inverse transpose of the linear part of
// the edit in space, as a plane's normal moves. A plane that is not tilted
// keeps its normal: the edit keeps the world's z axis.
Vec3 moved_normal(const Mat3& m, Vec3 n, bool tilted) {
    if (!tilted) return n;
    const double det = m.det();
    const double s = std::sqrt(std::fabs(det));
    const Vec3 u = n.unit();
    return Vec3{(m.m[3] * u.x - m.m[1] * u.y) / det, (-m.m[2] * u.x + m.m[0] * u.y) / det,
                u.z / s}
        .unit();
}

// The new value of one group: for a point all three coordinates, otherwise x.
Vec3 edited(const EditSpace& sp, const GroupRule& rule, Vec3 v) {
    switch (rule.role) {
    case R::WorldPoint:
        return sp.world(v);
    case R::PlanePoint:
        return sp.plane_point(v);
    case R::Normal:
        return sp.normal;
    case R::Size:
        return sp.identity ? v : Vec3{v.x * sp.s, 0.0, 0.0};
    case R::FlipSize:
        if (sp.identity) return v;
        return {v.x * sp.s * (sp.plane_mirror ? -1.0 : 1.0), 0.0, 0.0};
    case R::Angle:
        return {sp.angle(v.x, false), 0.0, 0.0};
    case R::TextAngle:
        return {sp.angle(v.x, true), 0.0, 0.0};
    case R::Horizontal:
        return {sp.identity ? v.x : -sp.angle(-v.x, false), 0.0, 0.0};
    }
    return v;
}

bool is_point(const GroupRule& g) {
    return g.role == R::WorldPoint || g.role == R::PlanePoint || g.role == R::Normal;
}

bool all_finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The edit of a proxy graphic: the world edit as a 4×4 matrix (rows, the
// translation in the last column, as the graphic's own matrices are), put
// around its commands: pushed after the extents, popped at the end. A
// graphic this edit already wrapped has its matrix composed instead, so that
// edits after edits do not grow it.
std::array<double, 16> space_matrix(const EditSpace& sp) {
    const auto& m = sp.m.m;
    return {m[0], m[2], 0.0, m[4], m[1], m[3], 0.0, m[5], 0.0, 0.0, sp.zs, 0.0, 0.0, 0.0, 0.0, 1.0};
}

void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

void append_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

double f64_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint64_t u = 0;
    for (int k = 7; k >= 0; --k) u = (u << 8) | b[at + static_cast<std::size_t>(k)];
    double d = 0.0;
    static_assert(sizeof(d) == sizeof(u));
    std::memcpy(&d, &u, sizeof d);
    return d;
}

void put_f64(std::vector<std::uint8_t>& b, std::size_t at, double d) {
    std::uint64_t u = 0;
    std::memcpy(&u, &d, sizeof d);
    for (int k = 0; k < 8; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(u >> (8 * k));
}

void append_f64(std::vector<std::uint8_t>& b, double d) {
    b.resize(b.size() + 8);
    put_f64(b, b.size() - 8, d);
}

constexpr std::uint32_t kExtents = 1;
constexpr std::uint32_t kPushMatrix = 29;
constexpr std::uint32_t kPushMatrix2 = 30;
constexpr std::uint32_t kPopMatrix = 31;
constexpr std::size_t kMatrixCommand = 8 + 16 * 8;

std::optional<std::vector<std::uint8_t>> edited_graphics(const std::vector<std::uint8_t>& in,
                                                         const EditSpace& sp) {
    const std::optional<std::vector<Command>> cmds = commands_of(in);
    if (!cmds) return std::nullopt;
    if (cmds->empty()) return in;
    std::vector<std::uint8_t> b = in;
    std::size_t first = 0;
    if ((*cmds)[0].type == kExtents && (*cmds)[0].size >= 8 + 48) {
        // The box of the eight corners' images.
        const std::size_t at = (*cmds)[0].at + 8;
        const Vec3 lo{f64_at(b, at), f64_at(b, at + 8), f64_at(b, at + 16)};
        const Vec3 hi{f64_at(b, at + 24), f64_at(b, at + 32), f64_at(b, at + 40)};
        constexpr double kInf = std::numeric_limits<double>::infinity();
        Vec3 mn{kInf, kInf, kInf};
        Vec3 mx{-kInf, -kInf, -kInf};
        for (int k = 0; k < 8; ++k) {
            const Vec3 c = sp.world({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
            mn = {std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z)};
            mx = {std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z)};
        }
        const double box[6] = {mn.x, mn.y, mn.z, mx.x, mx.y, mx.z};
        for (int k = 0; k < 6; ++k) put_f64(b, at + 8 * static_cast<std::size_t>(k), box[k]);
        first = 1;
    }
    const std::array<double, 16> w = space_matrix(sp);

    // A push right after the extents whose pop is the last command wraps the
    // whole graphic: its matrix takes the edit.
    const auto wraps = [&]() {
        if (cmds->size() < first + 2) return false;
        const Command& push = (*cmds)[first];
        if (push.type != kPushMatrix || push.size != kMatrixCommand) return false;
        if (cmds->back().type != kPopMatrix) return false;
        int depth = 0;
        for (std::size_t k = first; k < cmds->size(); ++k) {
            const std::uint32_t t = (*cmds)[k].type;
            if (t == kPushMatrix || t == kPushMatrix2) ++depth;
            if (t == kPopMatrix) --depth;
            if (depth == 0 && k + 1 < cmds->size()) return false;
        }
        return depth == 0;
    };
    if (wraps()) {
        const std::size_t at = (*cmds)[first].at + 8;
        std::array<double, 16> old{};
        for (std::size_t k = 0; k < 16; ++k) old[k] = f64_at(b, at + 8 * k);
        for (std::size_t r = 0; r < 4; ++r) {
            for (std::size_t c = 0; c < 4; ++c) {
                double v = 0.0;
                for (std::size_t k = 0; k < 4; ++k) v += w[r * 4 + k] * old[k * 4 + c];
                put_f64(b, at + 8 * (r * 4 + c), v);
            }
        }
        return b;
    }

    const std::size_t split = first == 0 ? 8 : (*cmds)[0].at + (*cmds)[0].size;
    std::vector<std::uint8_t> out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(split));
    append_u32(out, static_cast<std::uint32_t>(kMatrixCommand));
    append_u32(out, kPushMatrix);
    for (double v : w) append_f64(out, v);
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(split), b.end());
    append_u32(out, 8);
    append_u32(out, kPopMatrix);
    put_u32(out, 0, static_cast<std::uint32_t>(out.size()));
    put_u32(out, 4, static_cast<std::uint32_t>(cmds->size() + 2));
    return out;
}

// The binary chunks of a proxy graphic, as the format writes them: 127 bytes
// to a group.
std::vector<RawTag> chunks(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<RawTag> out;
    for (std::size_t at = 0; at < bytes.size(); at += 127) {
        std::string hex;
        const std::size_t end = std::min(bytes.size(), at + 127);
        hex.reserve(2 * (end - at));
        for (std::size_t k = at; k < end; ++k) {
            hex.push_back(kHex[bytes[k] >> 4]);
            hex.push_back(kHex[bytes[k] & 15]);
        }
        out.push_back({310, std::move(hex)});
    }
    return out;
}

// A group's new text, when its value changed.
void set(RawTag& t, double was, double now) {
    if (now != was) t.value = dynblock::apply::number_text(now);
}

// A run of groups put in at `at` in place of the `erase` groups there.
struct Splice {
    std::size_t at = 0;
    std::size_t erase = 0;
    std::vector<RawTag> groups;
};

struct Plan {
    Reading reading;
    std::optional<EditSpace> space;
    std::vector<Vec3> values; // the new value of each found group
    std::vector<Vec3> defaults; // the new value of each absent group
    std::optional<std::vector<std::uint8_t>> graphics;
};

// Reads the record and works the edit out in full, without changing it: why
// it cannot follow, or none.
std::optional<std::string> plan(const Unknown& record, const Mat3& m, Plan& out) {
    if (auto why = read(record, out.reading)) return why;
    const Reading& r = out.reading;
    const double det = m.det();
    if (!std::isfinite(det) || det == 0.0 ||
        !std::all_of(m.m.begin(), m.m.end(), [](double v) { return std::isfinite(v); }))
        return kFlat;
    const bool tilted = plane_kind(r.normal) == PlaneKind::Tilted;
    const bool move = is_move(m);
    if (r.kind->picture && r.block_at && !move &&
        plane_kind(r.normal) != PlaneKind::World &&
        !zendral_base::utf8::trim(record.tags[*r.block_at].value).empty())
        return kTiltedPicture;
    const Vec3 normal = move ? r.normal : moved_normal(m, r.normal, tilted);
    if (!all_finite(normal)) return kFlat;
    out.space.emplace(m, r.normal, tilted, normal);
    const EditSpace& sp = *out.space;
    for (const Found& f : r.found) {
        const Vec3 v = edited(sp, f.rule, f.value);
        if (!all_finite(v)) return kTooFar;
        out.values.push_back(v);
    }
    for (const Absent& a : r.absent) {
        const Vec3 was = is_point(a.rule) ? Vec3{} : Vec3{a.rule.missing, 0.0, 0.0};
        const Vec3 v = edited(sp, a.rule, was);
        if (!all_finite(v)) return kTooFar;
        out.defaults.push_back(v);
    }
    if (r.graphics) {
        out.graphics = edited_graphics(r.graphics->bytes, sp);
        if (!out.graphics) return kBadGraphics;
    }
    return std::nullopt;
}

// Whether a value the edit gives an absent group is its default but for
// rounding (an angle turned by a frame that turned with it): the group then
// stays absent.
bool same_value(double v, double missing) {
    return std::fabs(v - missing) <= 1e-12 * std::max(1.0, std::fabs(missing));
}

// Writes the planned edit into the record's groups.
void apply(Unknown& record, const Plan& p) {
    std::vector<RawTag>& tags = record.tags;
    const Reading& r = p.reading;
    const auto text = [](double d) { return dynblock::apply::number_text(d); };
    std::vector<Splice> splices;
    for (std::size_t k = 0; k < r.found.size(); ++k) {
        const Found& f = r.found[k];
        const Vec3 v = p.values[k];
        set(tags[f.at], f.value.x, v.x);
        if (!is_point(f.rule)) continue;
        set(tags[f.y], f.value.y, v.y);
        if (f.z != kNone) {
            set(tags[f.z], f.value.z, v.z);
        } else if (v.z != 0.0) {
            splices.push_back({f.y + 1, 0, {{f.rule.code + 20, text(v.z)}}});
        }
    }
    for (std::size_t k = 0; k < r.absent.size(); ++k) {
        const Absent& a = r.absent[k];
        const Vec3 v = p.defaults[k];
        if (is_point(a.rule)) {
            if (same_value(v.x, 0.0) && same_value(v.y, 0.0) && same_value(v.z, 0.0)) continue;
            splices.push_back({a.at,
                               0,
                               {{a.rule.code, text(v.x)},
                                {a.rule.code + 10, text(v.y)},
                                {a.rule.code + 20, text(v.z)}}});
        } else if (!same_value(v.x, a.rule.missing)) {
            splices.push_back({a.at, 0, {{a.rule.code, text(v.x)}}});
        }
    }
    if (r.graphics && p.graphics && *p.graphics != r.graphics->bytes) {
        set(tags[r.graphics->size_at], static_cast<double>(r.graphics->bytes.size()),
            static_cast<double>(p.graphics->size()));
        splices.push_back(
            {r.graphics->first, r.graphics->end - r.graphics->first, chunks(*p.graphics)});
    }
    // From the back, so that each splice finds its place as read.
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice& a, const Splice& b) { return a.at > b.at; });
    for (Splice& s : splices) {
        const auto at = tags.begin() + static_cast<std::ptrdiff_t>(s.at);
        const auto end = tags.erase(at, at + static_cast<std::ptrdiff_t>(s.erase));
        tags.insert(end, std::make_move_iterator(s.groups.begin()),
                    std::make_move_iterator(s.groups.end()));
    }
}

// The block named at `at` copied under a free anonymous name, its content
// carried by the linear part of `m`; the record names the copy.
bool carry(Drawing& drawing, RawTag& name, const Mat3& m) {
    const std::shared_ptr<const Block>* found =
        drawing.block(zendral_base::utf8::trim(name.value));
    if (!found || !*found) return true;
    // Held by its own pointer: the map changes below.
    const std::shared_ptr<const Block> old = *found;
    const std::optional<NewHandles> handles = drawing.take_handles(old->entities.size());
    if (!handles) return false;
    // The picture lies in world coordinates placed at the record's group 12
    // point, which followed the edit whole: the content takes what is left,
    // the linear part.
    Mat3 linear = m;
    linear.m[4] = 0.0;
    linear.m[5] = 0.0;
    Block copy = Block::make(drawing.anonymous_block_name("*D"));
    copy.description = old->description;
    copy.base = old->base;
    copy.annotative = old->annotative;
    copy.explodable = old->explodable;
    copy.units = old->units;
    for (const EntityPtr& e : old->entities) {
        Entity moved = *e;
        moved.handle = (*handles)[copy.entities.size()];
        transform_entity(moved, linear);
        copy.entities.push(std::move(moved));
    }
    name.value = copy.name;
    std::string key = copy.name;
    drawing.blocks[std::move(key)] = std::make_shared<const Block>(std::move(copy));
    return true;
}

} // namespace
} // namespace kept_edit

bool is_modeler_type(std::string_view type) {
    return std::find(std::begin(kept_edit::kModelerTypes), std::end(kept_edit::kModelerTypes),
                     type) != std::end(kept_edit::kModelerTypes);
}

std::optional<std::string> kept_refusal(const Unknown& record, const Mat3& m) {
    kept_edit::Plan p;
    return kept_edit::plan(record, m, p);
}

void transform_kept(Unknown& record, const Mat3& m) {
    kept_edit::Plan p;
    if (!kept_edit::plan(record, m, p)) kept_edit::apply(record, p);
}

std::optional<Vec3> kept_normal(const Unknown& record) {
    kept_edit::Reading r;
    if (kept_edit::read(record, r) || !r.normal_at) return std::nullopt;
    return r.normal;
}

std::optional<std::string> kept_picture(const Unknown& record) {
    kept_edit::Reading r;
    if (kept_edit::read(record, r) || !r.kind->picture || !r.block_at) return std::nullopt;
    const std::string_view name = zendral_base::utf8::trim(record.tags[*r.block_at].value);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

bool carry_kept_picture(Drawing& drawing, Unknown& record, const Mat3& m) {
    if (kept_edit::is_move(m)) return true;
    kept_edit::Reading r;
    if (kept_edit::read(record, r) || !r.kind->picture || !r.block_at) return true;
    if (plane_kind(r.normal) != PlaneKind::World) return true;
    return kept_edit::carry(drawing, record.tags[*r.block_at], m);
}

} // namespace zendral_model
