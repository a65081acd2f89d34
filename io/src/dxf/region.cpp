// Regions as tagged LWPOLYLINE records, both directions.

#include "dxf/region.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/ext/read.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_region {

using zendral_model::HatchLoop;
using zendral_model::Region;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_geom::PolyVertex;

namespace {

// Up to this many vertices in the further loops together, they ride in the
// head record's extended data; beyond it the head would grow too large, and
// the further loops are written as plain polylines instead.
constexpr std::size_t kFewVertices = 300;

// At most this many loops and list vertices are read back from one head
// record, whatever the file claims.
constexpr std::size_t kMaxLoops = 10'000;
constexpr std::size_t kMaxListVertices = 1'000'000;

Tag str(std::int32_t code, std::string s) {
    return {code, Value::Str{std::move(s)}};
}
Tag real(std::int32_t code, double d) {
    return {code, Value::Real{d}};
}
Tag integer(std::int32_t code, std::int64_t i) {
    return {code, Value::Int{i}};
}

double finite_or_0(double d) {
    return std::isfinite(d) ? d : 0.0;
}

// A real group's value as stored, non-finite included (the loop reader drops
// such vertices rather than moving them to 0); other kinds by the number rule.
double raw_real(const Tag& t) {
    if (const auto* r = std::get_if<Value::Real>(&t.value.v)) return r->value;
    return t.f64();
}

bool finite_vertex(const PolyVertex& v) {
    return std::isfinite(v.p.x) && std::isfinite(v.p.y) && std::isfinite(v.bulge);
}

// Whether some 1000 group's trimmed text is exactly the marker.
bool has_marker(const std::vector<Tag>& groups, std::string_view marker) {
    for (const Tag& t : groups) {
        if (t.code == 1000 && zendral_base::utf8::trim(t.str()) == marker) return true;
    }
    return false;
}

// The loops listed in a head record's extended data, appended to `region`
// (which already holds the head's own loop).
void read_listed_loops(const std::vector<Tag>& list, Region& region) {
    std::optional<HatchLoop> building;
    bool outer_read = false;
    std::size_t list_vertices = 0;
    // Whether the latest 1010 became a vertex: the 1020 and 1040 of a vertex
    // dropped at the cap must not land on the vertex before it.
    bool last_kept = false;
    for (const Tag& t : list) {
        if (t.code == 1000 && zendral_base::utf8::trim(t.str()) == "LOOP") {
            if (building) region.loops.push_back(std::move(*building));
            building.reset();
            if (region.loops.size() >= kMaxLoops) return;
            building = HatchLoop{};
            outer_read = false;
            last_kept = false;
        } else if (!building) {
            continue;
        } else if (t.code == 1070) {
            if (!outer_read) building->outer = t.value.as_i64() != 0;
            outer_read = true;
        } else if (t.code == 1010) {
            last_kept = list_vertices < kMaxListVertices;
            if (!last_kept) continue;
            ++list_vertices;
            building->vertices.push_back(PolyVertex::make({raw_real(t), 0.0}));
        } else if (t.code == 1020 && last_kept) {
            building->vertices.back().p.y = raw_real(t);
        } else if (t.code == 1040 && last_kept) {
            building->vertices.back().bulge = raw_real(t);
        }
    }
    if (building) region.loops.push_back(std::move(*building));
}

} // namespace

std::vector<Tag> polyline_tags(std::span<const PolyVertex> vertices) {
    std::vector<Tag> out;
    out.reserve(2 + 3 * vertices.size());
    out.push_back(integer(90, static_cast<std::int64_t>(vertices.size())));
    out.push_back(integer(70, 1));
    for (const PolyVertex& v : vertices) {
        out.push_back(real(10, finite_or_0(v.p.x)));
        out.push_back(real(20, finite_or_0(v.p.y)));
        if (std::isfinite(v.bulge) && v.bulge != 0.0) out.push_back(real(42, v.bulge));
    }
    return out;
}

std::vector<std::vector<Tag>> polylines(const Region& region) {
    std::vector<std::vector<Tag>> out;
    if (region.loops.empty()) return out;

    std::size_t further = 0;
    for (std::size_t i = 1; i < region.loops.size(); ++i)
        further += region.loops[i].vertices.size();
    const bool few = further <= kFewVertices;

    std::vector<Tag> head = polyline_tags(region.loops.front().vertices);
    head.push_back(str(1001, std::string(dxf_ext::kApp)));
    head.push_back(str(1000, "REGION"));
    head.push_back(str(1002, "{"));
    head.push_back(integer(1070, region.loops.front().outer ? 1 : 0));
    if (few) {
        for (std::size_t i = 1; i < region.loops.size(); ++i) {
            const HatchLoop& loop = region.loops[i];
            head.push_back(str(1000, "LOOP"));
            head.push_back(integer(1070, loop.outer ? 1 : 0));
            head.push_back(integer(1071, static_cast<std::int64_t>(loop.vertices.size())));
            for (const PolyVertex& v : loop.vertices) {
                head.push_back(real(1010, finite_or_0(v.p.x)));
                head.push_back(real(1020, finite_or_0(v.p.y)));
                head.push_back(real(1030, 0.0));
                head.push_back(real(1040, finite_or_0(v.bulge)));
            }
        }
    }
    head.push_back(str(1002, "}"));
    out.push_back(std::move(head));

    for (std::size_t i = 1; i < region.loops.size(); ++i) {
        std::vector<Tag> piece = polyline_tags(region.loops[i].vertices);
        if (few) {
            piece.push_back(str(1001, std::string(dxf_ext::kApp)));
            piece.push_back(str(1000, "REGIONPART"));
        }
        out.push_back(std::move(piece));
    }
    return out;
}

std::optional<zendral_model::EntityKind> from_polyline(std::span<const Tag> groups,
                                                     zendral_model::LwPolyline polyline) {
    const std::vector<Tag> ours = dxf_ext::xdata(groups, dxf_ext::kApp);
    if (ours.empty()) return zendral_model::EntityKind{std::move(polyline)};
    // A part's loop is read with its head record.
    if (has_marker(ours, "REGIONPART")) return std::nullopt;
    if (!has_marker(ours, "REGION")) return zendral_model::EntityKind{std::move(polyline)};

    const std::vector<Tag> list = dxf_ext::xdata_list(ours, "REGION");
    Region region;
    HatchLoop first;
    first.vertices = std::move(polyline.vertices);
    first.outer = true;
    for (const Tag& t : list) {
        if (t.code == 1070) {
            first.outer = t.value.as_i64() != 0;
            break;
        }
    }
    region.loops.push_back(std::move(first));
    read_listed_loops(list, region);

    for (HatchLoop& loop : region.loops)
        std::erase_if(loop.vertices, [](const PolyVertex& v) { return !finite_vertex(v); });
    std::erase_if(region.loops, [](const HatchLoop& l) { return l.vertices.size() < 2; });
    return zendral_model::EntityKind{std::move(region)};
}

} // namespace zendral_io::dxf_region
