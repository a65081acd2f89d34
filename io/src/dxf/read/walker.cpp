// The entity-section walker: records in, pending entities out.

#include "dxf/read/walker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "dxf/ext/dimvars.hpp"
#include "dxf/ext/read.hpp"
#include "dxf/image.hpp"
#include "dxf/kept/table_cells.hpp"
#include "dxf/mtext.hpp"
#include "dxf/read/acad_table.hpp"
#include "dxf/read/entity_groups.hpp"
#include "dxf/read/entity_text.hpp"
#include "dxf/read/util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/dxf_entity.hpp"
#include "zendral_io/dxf_mleader_read.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Entity;
using zendral_model::Handle;
using zendral_dxf::Section;

namespace {

constexpr std::uint64_t kMaxHandle = std::numeric_limits<std::uint64_t>::max();

// The counter's value as a new handle; the counter then grows, stopping at
// the largest value.
Handle take_handle(std::uint64_t& next_handle) {
    const Handle h{next_handle};
    if (next_handle < kMaxHandle) ++next_handle;
    return h;
}

// A handle the file gives: the counter moves past it.
void note_handle(std::uint64_t& next_handle, Handle h) {
    if (h.value >= next_handle) next_handle = h.value == kMaxHandle ? kMaxHandle : h.value + 1;
}

// A record kept whole names the first group of an extended-data code that
// stands before its extended data (which begins at an application name,
// 1001): such a group belongs to no application, and a save leaves it out.
void note_stray_group(const zendral_model::Unknown& kept, Handle handle,
                      std::vector<std::string>& notes) {
    for (const zendral_model::RawTag& t : kept.tags) {
        if (t.code == 1001) return;
        if (t.code < 1000) continue;
        notes.push_back(kept.dxf_type + " " + handle.hex() + " holds a group " +
                        std::to_string(t.code) +
                        " before its extended data, which belongs to no application: the group "
                        "was left out and the rest of the record kept");
        return;
    }
}

// How many handle groups (5) a record holds of its own, outside application
// groups and before its extended data: one for every entity. A record kept
// as read is written back under the handle the save gives it, so one that
// holds more (an object's list of handles, as a sort table keeps) could not
// be written whole.
std::size_t own_handle_groups(std::span<const Tag> groups) {
    std::size_t n = 0;
    bool in_app = false;
    for (const Tag& t : groups) {
        if (t.code == 1001) break;
        if (t.code == 102) {
            const std::string text = t.str();
            const std::string_view s = zendral_base::utf8::trim(text);
            in_app = !s.empty() && s.front() == '{';
        } else if (t.code == 5 && !in_app) {
            ++n;
        }
    }
    return n;
}

// The plot style of the entity subclass: the first 390 between the
// "AcDbEntity" marker and the next subclass marker, by its handle.
std::optional<std::string> plot_style(std::span<const Tag> groups, const Rx& names, Rx& rx) {
    bool inside = false;
    for (const Tag& t : groups) {
        if (t.code == 100) {
            if (inside) return std::nullopt;
            // Compared where the text is held, without a copy.
            const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
            inside = text ? text->value == "AcDbEntity" : t.str() == "AcDbEntity";
        } else if (inside && t.code == 390) {
            rx.plot_style_asked = true;
            const auto it = names.plot_style_names.find(detail::handle_key(t.str()));
            if (it == names.plot_style_names.end()) return std::nullopt;
            return it->second;
        }
    }
    return std::nullopt;
}

struct Vertex {
    Vec3 p;
    double bulge = 0.0;
    double start_width = 0.0;
    double end_width = 0.0;
};

// The faces of a polyface mesh that can be drawn: those whose corners all
// name vertices of the list, with two corners or more. A record of two
// corners is an edge of the mesh, which is kept and drawn as that edge.
std::vector<std::array<std::int32_t, 4>>
polyface_faces(std::size_t vertex_count, const std::vector<std::array<std::int64_t, 4>>& faces) {
    std::vector<std::array<std::int32_t, 4>> out;
    for (const auto& idx : faces) {
        std::array<std::int32_t, 4> face{};
        std::size_t corners = 0;
        bool dropped = false;
        for (std::size_t k = 0; k < idx.size(); ++k) {
            const std::int64_t i = idx[k];
            if (i == 0) continue;
            // |i| without overflow at the smallest value, which is out of range anyway.
            const std::uint64_t mag =
                i < 0 ? static_cast<std::uint64_t>(-(i + 1)) + 1 : static_cast<std::uint64_t>(i);
            if (mag - 1 >= vertex_count || mag > std::numeric_limits<std::int32_t>::max()) {
                dropped = true;
                break;
            }
            face[k] = static_cast<std::int32_t>(i);
            ++corners;
        }
        if (dropped || corners < 2) continue;
        out.push_back(face);
    }
    return out;
}

// The size (M, N) of a polygon mesh: 71/72 matching the vertex count, else
// 73/74 matching it, else 71/72 covering no more than there are.
std::optional<std::pair<std::uint64_t, std::uint64_t>> mesh_size(const T& g, std::size_t count) {
    auto pair_of = [&](std::int32_t a,
                       std::int32_t b) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
        if (!g.has(a) || !g.has(b)) return std::nullopt;
        const std::int64_t m = g.i(a);
        const std::int64_t n = g.i(b);
        if (m <= 1 || n <= 1) return std::nullopt;
        return std::pair{static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(n)};
    };
    auto product = [](std::pair<std::uint64_t, std::uint64_t> s) -> std::optional<std::uint64_t> {
        if (s.first > kMaxHandle / s.second) return std::nullopt;
        return s.first * s.second;
    };
    for (const auto& codes : {std::pair{71, 72}, std::pair{73, 74}}) {
        if (auto s = pair_of(codes.first, codes.second)) {
            if (auto p = product(*s); p && *p == count) return s;
        }
    }
    if (auto s = pair_of(71, 72)) {
        if (auto p = product(*s); p && *p <= count) return s;
    }
    return std::nullopt;
}

// A small integer group as the mesh keeps it; one out of range is 0.
std::int16_t small(const T& g, std::int32_t code) {
    const std::int64_t v = g.i(code);
    return v < std::numeric_limits<std::int16_t>::min() ||
                   v > std::numeric_limits<std::int16_t>::max()
               ? 0
               : static_cast<std::int16_t>(v);
}

// A polyface mesh (flag 64) or a polygon mesh (flag 16) as one entity; none
// when it has no face to draw: a polyface mesh whose face records are all
// unusable, or a polygon mesh whose size cannot be told. A polyface mesh
// with vertices and no face record at all is what the file holds: it draws
// nothing, but it is kept and saved as it came rather than lost unseen. A
// smoothed polygon mesh (flag 4) keeps its control grid as its frame when
// the grid's size (71 by 72) matches the control vertices given.
std::optional<zendral_model::PolyMesh>
read_mesh(const T& g, std::int64_t flags, const std::vector<Vertex>& vertices,
          const std::vector<Vertex>& frame, const std::vector<std::array<std::int64_t, 4>>& faces) {
    zendral_model::PolyMesh mesh;
    if (flags & 64) {
        mesh.faces = polyface_faces(vertices.size(), faces);
        const bool faceless = faces.empty() && !vertices.empty();
        if (mesh.faces.empty() && !faceless) return std::nullopt;
    } else {
        const auto size = mesh_size(g, vertices.size());
        if (!size || size->first > std::numeric_limits<std::uint32_t>::max() ||
            size->second > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        mesh.m = static_cast<std::uint32_t>(size->first);
        mesh.n = static_cast<std::uint32_t>(size->second);
        mesh.closed_m = (flags & 1) != 0;
        mesh.closed_n = (flags & 32) != 0;
        mesh.smooth_m = small(g, 73);
        mesh.smooth_n = small(g, 74);
        mesh.smooth_type = small(g, 75);
        const std::int64_t fm = g.i(71);
        const std::int64_t fn = g.i(72);
        if ((flags & 4) && !frame.empty() && fm > 1 && fn > 1 &&
            fm <= std::numeric_limits<std::int16_t>::max() &&
            fn <= std::numeric_limits<std::int16_t>::max() &&
            static_cast<std::uint64_t>(fm * fn) == frame.size()) {
            mesh.frame_m = static_cast<std::uint32_t>(fm);
            mesh.frame_n = static_cast<std::uint32_t>(fn);
            mesh.frame.reserve(frame.size());
            for (const Vertex& v : frame) mesh.frame.push_back(v.p);
        }
    }
    mesh.vertices.reserve(vertices.size());
    for (const Vertex& v : vertices) mesh.vertices.push_back(v.p);
    if (!mesh.frame.empty()) mesh.tie_frame();
    return mesh;
}

// The vertices of a two-dimensional polyline as the kind keeps them: seen
// from below (the reversed plane), mirrored about the world y axis into
// world coordinates; a tilted one keeps its object coordinates.
std::vector<zendral_geom::PolyVertex> plane_vertices(const std::vector<Vertex>& vertices,
                                                     bool mirrored) {
    std::vector<zendral_geom::PolyVertex> out;
    out.reserve(vertices.size());
    for (const auto& v : vertices) {
        zendral_geom::PolyVertex pv;
        pv.p = {mirrored ? -v.p.x : v.p.x, v.p.y};
        pv.bulge = mirrored ? -v.bulge : v.bulge;
        pv.start_width = v.start_width;
        pv.end_width = v.end_width;
        out.push_back(pv);
    }
    return out;
}

// Whether every vertex has the width w at both ends.
bool all_of_width(const std::vector<zendral_geom::PolyVertex>& vertices, double w) {
    return std::all_of(vertices.begin(), vertices.end(), [w](const zendral_geom::PolyVertex& v) {
        return v.start_width == w && v.end_width == w;
    });
}

// What a POLYLINE record and its vertices make: one kind; none for a mesh
// with nothing to draw. Consumes the VERTEX records after records[i] (and a
// SEQEND after them); `next` is set to the first record not consumed. A
// spline-fit polyline (flag 4) is drawn through its fitted vertices and
// keeps its frame control vertices (vertex flag 16) as its frame; elsewhere
// those are passed by. A two-dimensional curve-fit polyline (flag 2) keeps
// which of its vertices the fit added (vertex flag 1) and the tangents it
// gives (vertex flag 2, group 50 in degrees).
std::optional<zendral_model::EntityKind> assemble_polyline(std::span<const Section> records,
                                                           std::size_t i,
                                                           const zendral_model::Common& c,
                                                           std::size_t& next) {
    const T g{records[i].tags};
    const std::int64_t flags = g.i(70);
    std::vector<Vertex> vertices;
    std::vector<Vertex> frame;
    std::vector<std::array<std::int64_t, 4>> faces;
    const bool curve_fit = (flags & 2) && !(flags & (4 | 8 | 16 | 64));
    std::vector<zendral_model::CurveFitVertex> fit;
    std::size_t j = i + 1;
    for (; j < records.size() && records[j].name == "VERTEX"; ++j) {
        const T v{records[j].tags};
        const std::int64_t vf = v.i(70);
        if ((vf & 128) && !(vf & 64)) {
            faces.push_back({v.i(71), v.i(72), v.i(73), v.i(74)});
            continue;
        }
        // A vertex that gives no width of its own takes the polyline's
        // default start and end widths; no number is no width.
        const auto width = [&](std::int32_t code) {
            const double w = v.has(code) ? v.f(code) : g.f(code);
            return w > 0.0 ? w : 0.0;
        };
        const Vertex read{{v.f(10), v.f(20), v.f(30)}, v.f(42), width(40), width(41)};
        if (vf & 16) {
            if (flags & 4) frame.push_back(read);
        } else {
            vertices.push_back(read);
            if (curve_fit) {
                zendral_model::CurveFitVertex f;
                f.added = (vf & 1) != 0;
                if (vf & 2) f.tangent = v.f(50) * kDegToRad;
                fit.push_back(f);
            }
        }
    }
    if (j < records.size() && records[j].name == "SEQEND") ++j;
    next = j;

    if ((flags & 64) || (flags & 16)) {
        auto mesh = read_mesh(g, flags, vertices, frame, faces);
        if (!mesh) return std::nullopt;
        return zendral_model::EntityKind{
            zendral_model::Boxed<zendral_model::PolyMesh>(std::move(*mesh))};
    }
    if (flags & 8) {
        zendral_model::Polyline3d p;
        for (const auto& v : vertices) p.points.push_back(v.p);
        p.closed = (flags & 1) != 0;
        if (!frame.empty()) {
            for (const auto& v : frame) p.frame.push_back(v.p);
            p.curve_type = small(g, 75);
            p.tie_frame();
        }
        return zendral_model::EntityKind{std::move(p)};
    }
    const bool mirrored =
        zendral_model::plane_kind(c.extrusion) == zendral_model::PlaneKind::Reversed;
    zendral_model::LwPolyline lw;
    lw.vertices = plane_vertices(vertices, mirrored);
    lw.frame = plane_vertices(frame, mirrored);
    lw.closed = (flags & 1) != 0;
    lw.plinegen = (flags & 128) != 0;
    lw.heavy = true;
    lw.elevation = g.f(30);
    // One width all along is the constant width; any other widths stay with
    // their vertices (the frame's too).
    const double w = lw.vertices.empty() ? 0.0 : lw.vertices.front().start_width;
    if (w > 0.0 && all_of_width(lw.vertices, w)) {
        lw.const_width = w;
        for (zendral_geom::PolyVertex& v : lw.vertices) v.start_width = v.end_width = 0.0;
        if (all_of_width(lw.frame, w))
            for (zendral_geom::PolyVertex& v : lw.frame) v.start_width = v.end_width = 0.0;
    }
    if (!lw.frame.empty()) {
        lw.curve_type = small(g, 75);
        lw.tie_frame();
    } else if (curve_fit && !fit.empty()) {
        // Seen from below, a tangent turns as the vertices do.
        if (mirrored)
            for (zendral_model::CurveFitVertex& f : fit)
                if (f.tangent) f.tangent = zendral_geom::norm_angle(zendral_geom::kPi - *f.tangent);
        lw.curve_fit = std::move(fit);
        lw.tie_frame();
    }
    return zendral_model::EntityKind{std::move(lw)};
}

// The oblique angle of a linear or aligned dimension's extension lines: the
// direction of the dimension line turned by its group 52 (degrees). None for
// other kinds, and when 52 is a multiple of 180, which sets no angle.
std::optional<double> oblique_angle(const zendral_model::Dimension& dim, const T& g) {
    double base = 0.0;
    if (const auto* lin = std::get_if<zendral_model::DimKind::Linear>(&dim.kind.v)) {
        base = lin->rotation;
    } else if (std::holds_alternative<zendral_model::DimKind::Aligned>(dim.kind.v)) {
        base = zendral_geom::norm_angle(std::atan2(dim.p14.y - dim.p13.y, dim.p14.x - dim.p13.x));
    } else {
        return std::nullopt;
    }
    const double v = g.f(52);
    double r = std::fmod(v, 180.0);
    if (r < 0.0) r += 180.0;
    if (r == 0.0 || r >= 180.0) return std::nullopt;
    return zendral_geom::norm_angle(base + v * kDegToRad);
}

// What a dimension keeps in its extended data: overrides, associations, the
// arc-length marker and the marks, then the oblique angle of its own groups.
void dimension_extras(std::span<const Tag> groups, zendral_model::Dimension& dim, const Rx& rx) {
    const std::vector<Tag> dstyle =
        dxf_ext::xdata_list(dxf_ext::xdata(groups, "ACAD"), "DSTYLE");
    dim.overrides = zendral_base::JsonBox(dxf_ext::read_dimvar_list(
        dstyle, {rx.text_style_names, rx.block_names, rx.linetype_names}));
    dim.keptOverrides = dxf_ext::read_kept_dimvars(dstyle);
    dim.assoc = dxf_ext::read_assoc(groups);
    if (const auto p15 = dxf_ext::read_arclen(groups)) {
        dim.kind = {zendral_model::DimKind::ArcLength{}};
        dim.p15 = *p15;
    }
    dim.marks = dxf_ext::read_marks(groups);
    if (const auto oblique = oblique_angle(dim, T{groups})) dim.marks.oblique = oblique;
}

// A table names the block that draws it for other programs; the table draws
// itself, so that block is not kept among the drawing's blocks, unless the
// table has no cells and is drawn by it. A table that the system wrote
// carries its own TABLE list; any other has its table style bound after the
// OBJECTS section, by the style handle of its 342 group.
void table_extras(std::span<const Tag> groups, Handle handle, zendral_model::Table& table,
                  const Rx& names, Rx& rx) {
    const T g{groups};
    // The blocks that block cells show, by their block records; such a block
    // is in use like the block of a reference.
    for (const std::string& block : dxf_table::name_block_cells(table, [&](std::string_view h) {
             return names.block_names.find(detail::handle_key(h));
         }))
        rx.used_blocks.insert(detail::ascii_upper(block));
    if (const Tag* block = g.first(2); block != nullptr && !table.keptBlock)
        rx.table_blocks.insert(detail::ascii_upper(block->str()));
    for (const Tag& t : dxf_ext::xdata(groups, dxf_ext::kApp)) {
        if (t.code == 1000 && t.str() == "TABLE") return;
    }
    const Tag* style = g.first(342);
    rx.table_refs.emplace_back(handle, style ? detail::handle_key(style->str()) : std::string());
}

// The groups of a record's block reference part: from its AcDbBlockReference
// marker to the next subclass marker; none when it has no such marker.
std::span<const Tag> block_reference_part(std::span<const Tag> groups) {
    std::size_t from = 0;
    while (from < groups.size() &&
           !(groups[from].code == 100 && groups[from].str() == "AcDbBlockReference"))
        ++from;
    if (from == groups.size()) return {};
    std::size_t to = from + 1;
    while (to < groups.size() && groups[to].code != 100) ++to;
    return groups.subspan(from, to - from);
}

// A table record that holds no cells but names the block that draws it, as
// converters of other formats write the tables of newer releases: that block
// is all that is left of the table's drawing, so it is kept and the table is
// drawn from it, turned as the table's direction and scaled as the record's
// block reference part says, rather than as a table that draws nothing. None
// for any other record.
std::optional<zendral_model::TableKeptBlock>
block_of_cellless_table(std::span<const Tag> groups, const zendral_model::Table& table) {
    if (!table.cells.empty() && !table.colWidths.empty()) return std::nullopt;
    // A size the reader refused is said so on its own; that table stays.
    if (refused_size(groups)) return std::nullopt;
    const T g{groups};
    const Tag* block = g.first(2);
    if (block == nullptr || block->str().empty()) return std::nullopt;
    zendral_model::TableKeptBlock kept;
    kept.block = block->str();
    if (g.has(11)) {
        const double x = g.f(11);
        const double y = g.f(21);
        if (x != 0.0 || y != 0.0)
            kept.rotation = zendral_geom::norm_angle(std::atan2(y, x));
    }
    // A scale that is missing, zero or not finite is taken as 1.
    const T ref{block_reference_part(groups)};
    const auto factor = [&](std::int32_t code) {
        const double v = ref.f(code, 1.0);
        return v != 0.0 ? v : 1.0;
    };
    kept.scale = {factor(41), factor(42), factor(43)};
    return kept;
}

// The per-kind additions that need the read context.
void entity_extras(std::string_view type, std::span<const Tag> groups, Entity& e, const Rx& names,
                   Rx& rx) {
    if (type == "DIMENSION") {
        if (auto* dim = e.kind.get<zendral_model::Dimension>()) dimension_extras(groups, *dim, names);
    } else if (type == "INSERT") {
        if (const auto* ins = e.kind.get<zendral_model::Insert>())
            rx.used_blocks.insert(detail::ascii_upper(ins->block));
    } else if (type == "VIEWPORT") {
        auto* vp = e.kind.get<zendral_model::Viewport>();
        if (!vp || !vp->frozenLayers.empty()) return;
        for (const Tag& t : groups) {
            if (t.code >= 1000) break;
            // 331 is the frozen-layer group of the format; 341 is read too,
            // for the files saved before it was written so.
            if (t.code != 331 && t.code != 341) continue;
            const auto it = names.layer_names.find(detail::handle_key(t.str()));
            if (it != names.layer_names.end()) vp->frozenLayers.push_back(it->second);
        }
    } else if (type == "ACAD_TABLE") {
        if (auto* t = e.kind.get<zendral_model::Table>())
            table_extras(groups, e.handle, *t, names, rx);
    } else if (type == "IMAGE") {
        // Bound to its definition once OBJECTS has been read.
        dxf_image::link(groups, rx.image_links);
    } else if (type == "MTEXT") {
        // The further columns of a set come in records of their own.
        if (std::optional<mtext_dxf::ColumnSet> set = mtext_dxf::column_set(groups);
            set && !set->linked.empty())
            rx.mtext_columns.emplace_back(e.handle, std::move(set->linked));
        // A frame another program drew as polylines of their own is the
        // text's frame: the text draws it, moves and goes with it, and is
        // saved with it as any framed text is.
        const std::vector<Handle> borders = mtext_dxf::border_handles(groups);
        auto* m = e.kind.get<zendral_model::MText>();
        if (!borders.empty() && m != nullptr) {
            if (!m->fill) m->fill = zendral_model::MTextFill{};
            m->fill->flags |= zendral_model::MTextFill::kFrame;
            rx.mtext_borders.insert(borders.begin(), borders.end());
        }
    }
}

// A multileader takes its text style and block names now that the tables are
// known, and waits for its style and attributes; its content block counts as
// referenced. Returns its place among the waiting ones.
std::optional<std::size_t> mleader_extras(std::string_view type, std::span<const Tag> groups,
                                          Entity& e, const Rx& names, Rx& rx) {
    if (type != "MULTILEADER" && type != "MLEADER") return std::nullopt;
    auto* ml = e.kind.get<zendral_model::MLeader>();
    if (ml == nullptr) return std::nullopt;
    rx.mleader_waiting.push_back(
        dxf_mleader::resolve(groups, *ml, names.text_style_names, names.block_names));
    if (ml->block) rx.used_blocks.insert(detail::ascii_upper(ml->block->block));
    return rx.mleader_waiting.size() - 1;
}

} // namespace

zendral_model::Attrib attrib_record(std::span<const Tag> groups, std::string_view base_layer) {
    const T g{groups};
    const zendral_model::Common c = common(groups);
    zendral_model::Attrib a = attrib_fields(groups, false, c.extrusion.z);

    const std::string layer = g.s(8);
    if (!layer.empty() && !zendral_base::utf8::ascii_iequal(layer, base_layer))
        a.props.layer = layer;
    if (g.has(62) || g.has(420)) a.props.color = c.color;
    if (std::string lt = g.s(6); !lt.empty()) a.props.linetype = std::move(lt);
    if (g.has(370)) a.props.lineweight = c.lineweight;

    // The record it came from, for what the file keeps of that record; the
    // walk names the reference once the reference has its handle.
    if (const Tag* h = g.first(5)) {
        const std::optional<Handle> handle = Handle::parse_hex(h->str());
        if (handle && handle->value != 0)
            a.readFrom = zendral_model::AttribRecord{*handle, Handle{}, a.text.insert,
                                                     a.text.height, a.text.rotation};
    }
    return a;
}

std::uint64_t keep_handles_unique(std::vector<PendingEntity>& entities,
                                  std::unordered_set<Handle>& seen, zendral_model::Drawing& d) {
    std::uint64_t dropped = 0;
    // Kept entities are moved down over removed ones, in place.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entities.size(); ++k) {
        auto& p = entities[k];
        if (seen.contains(p.entity.handle)) p.entity.handle = take_handle(d.next_handle);
        // Only with the counter at the top of the range can the new handle be
        // taken too; the entity then has no handle of its own left, and would
        // replace the earlier one if it were kept.
        if (!seen.insert(p.entity.handle).second) {
            ++dropped;
            continue;
        }
        if (kept != k) entities[kept] = std::move(p);
        ++kept;
    }
    entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(kept), entities.end());
    return dropped;
}

std::vector<PendingEntity> parse_entities(std::span<const Section> records, zendral_model::Drawing& d,
                                          Rx& rx, std::uint64_t& unread) {
    std::vector<PendingEntity> out;
    // Every record but the pieces the walk consumes or skips gives an entity
    // (unknown types as proxies), so this reserves no more than is filled,
    // apart from the few records a reader declines.
    std::size_t expected = 0;
    for (const Section& r : records)
        expected += r.name == "VERTEX" || r.name == "ATTRIB" || r.name == "SEQEND" ? 0 : 1;
    out.reserve(expected);
    walk_entities(records, d, rx, unread, out);
    std::unordered_set<Handle> seen;
    unread = detail::saturating_add(unread, keep_handles_unique(out, seen, d));
    return out;
}

void walk_entities(std::span<const Section> records, zendral_model::Drawing& d, Rx& rx,
                   std::uint64_t& unread, std::vector<PendingEntity>& out) {
    walk_entities(records, WalkInto{d.next_handle, d.notes, rx, rx}, unread, out);
}

void walk_entities(std::span<const Section> records, const WalkInto& into, std::uint64_t& unread,
                   std::vector<PendingEntity>& out) {
    Rx& rx = into.rx;
    auto count_unread = [&] { unread = detail::saturating_add(unread, 1); };

    std::size_t i = 0;
    while (i < records.size()) {
        const Section& rec = records[i];
        const std::string_view type = rec.name;
        const std::span<const Tag> groups{rec.tags};
        const T g{groups};
        std::size_t next = i + 1;

        std::optional<std::string> owner = dxf_ext::owner(groups);
        const bool paper = g.has(67) && g.i(67) == 1;
        std::optional<Handle> handle;
        if (const Tag* h = g.first(5)) {
            const auto* text = std::get_if<zendral_dxf::Value::Str>(&h->value.v);
            handle = text ? Handle::parse_hex(text->value) : Handle::parse_hex(h->str());
            // Handle 0 is the null handle, which pointers use for "none": the
            // entity is numbered as one without a handle.
            if (handle && handle->value == 0) handle.reset();
        }

        // No entity of a name the file's structure uses: as a kept record
        // it would be written where it ends a section or block for every
        // reader of the file.
        if (type.empty() || detail::structural_type(type)) {
            count_unread();
            ++rx.structural_records[std::string(type)];
            i = next;
            continue;
        }

        std::optional<EntityParts> parts = entity(type, groups);
        if (parts) {
            if (auto ps = plot_style(groups, into.names, rx))
                parts->first.plotStyle = std::move(*ps);
        }
        if (type == "ACAD_TABLE") {
            if (std::optional<std::string> note = refused_size(groups))
                into.notes.push_back(std::move(*note));
        }

        if (type == "INSERT") {
            if (g.has(66) && g.i(66) == 1) {
                const std::string base_layer = parts ? parts->first.layer : common(groups).layer;
                std::vector<zendral_model::Attrib> attribs;
                for (; next < records.size() && records[next].name == "ATTRIB"; ++next)
                    attribs.push_back(attrib_record(records[next].tags, base_layer));
                if (next < records.size() && records[next].name == "SEQEND") ++next;
                if (parts) {
                    if (auto* ins = parts->second.get<zendral_model::Insert>())
                        ins->attribs = std::move(attribs);
                }
            }
        } else if (type == "POLYLINE") {
            const zendral_model::Common c = common(groups);
            std::optional<zendral_model::EntityKind> kind = assemble_polyline(records, i, c, next);
            if (!kind) {
                count_unread();
                i = next;
                continue;
            }
            std::string plot = parts ? parts->first.plotStyle.get() : c.plotStyle.get();
            parts = EntityParts{c, std::move(*kind)};
            parts->first.plotStyle = std::move(plot);
        } else if (type == "VERTEX" || type == "ATTRIB") {
            count_unread();
            i = next;
            continue;
        } else if (type == "SEQEND") {
            i = next;
            continue;
        }

        if (!parts) {
            if (type == "HATCH") count_unread();
            i = next;
            continue;
        }
        if (parts->second.get<zendral_model::Unknown>() && own_handle_groups(groups) > 1) {
            into.notes.push_back("the " + std::string(type) + " record " +
                                 (handle ? handle->hex() : std::string("without a handle")) +
                                 " was left out: it holds more than one handle group (5), and a "
                                 "record kept as read is written back with its own handle alone");
            count_unread();
            i = next;
            continue;
        }

        // Built in its place in the list: an entity moved there would be
        // moved and destroyed once more.
        PendingEntity& p = out.emplace_back();
        p.owner = std::move(owner);
        p.paper = paper;
        Entity& e = p.entity;
        if (handle) {
            e.handle = *handle;
            note_handle(into.next_handle, *handle);
        } else {
            e.handle = take_handle(into.next_handle);
            p.numbered = true;
            ++rx.handles_taken;
        }
        e.common = std::move(parts->first);
        e.kind = std::move(parts->second);
        if (const auto* kept = e.kind.get<zendral_model::Unknown>())
            note_stray_group(*kept, e.handle, into.notes);
        if (auto* ins = e.kind.get<zendral_model::Insert>()) {
            for (zendral_model::Attrib& a : ins->attribs)
                if (a.readFrom) a.readFrom->reference = e.handle;
        }
        if (type == "ACAD_TABLE") {
            auto* table = e.kind.get<zendral_model::Table>();
            if (std::optional<zendral_model::TableKeptBlock> kept =
                    table ? block_of_cellless_table(groups, *table) : std::nullopt) {
                into.notes.push_back("table " + e.handle.hex() +
                                     ": its cells could not be read; it is drawn from its block "
                                     "\"" + kept->block + "\"");
                rx.used_blocks.insert(detail::ascii_upper(kept->block));
                // Nothing of a grid is left to lay out or edit.
                table->rowHeights.clear();
                table->colWidths.clear();
                table->cells.clear();
                table->rowStyles.clear();
                table->breaks.reset();
                table->keptBlock = std::move(kept);
            }
        }
        entity_extras(type, groups, e, into.names, rx);
        p.mleader = mleader_extras(type, groups, e, into.names, rx);
        i = next;
    }
}

} // namespace zendral_io::dxf_read
