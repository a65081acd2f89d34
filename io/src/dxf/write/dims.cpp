// The entity records of dimensions, leaders, multileaders and multilines.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/ext/write.hpp"
#include "dxf/mline.hpp"
#include "dxf/write/common.hpp"
#include "dxf/write/mleader.hpp"
#include "dxf/write/records.hpp"
#include "dxf/write/util.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_render/dim_layout.hpp"
#include "zendral_render/dim_text.hpp"

namespace zendral_io::dxf_write {

namespace utf8 = zendral_base::utf8;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Vec3;
using zendral_dxf::Tag;

namespace {

// Older releases get at most this many LEADER records for one multileader.
constexpr std::size_t kMaxFallbackLeaders = 64;
// The group codes of the separate first and second arrow blocks.
constexpr std::int32_t kArrowBlock1 = 343;
constexpr std::int32_t kArrowBlock2 = 344;

// Where the dimension text sits and the value the dimension measures.
struct TextPlacement {
    zendral_geom::Vec2 pos;
    double measurement = 0.0;
};

// The text point and the measurement come from the layout of the dimension
// as it stands, never from the values it holds: a command that moved a point
// or changed the style leaves those stale. The layout here runs on the style
// the dimension names (its overrides are applied inside the layout) and the
// built-in stroke font, so the record does not depend on the fonts installed
// on the machine that writes it.
TextPlacement text_placement(const Drawing& drawing, const Dimension& dim) {
    const zendral_model::DimStyle* named = drawing.dim_style(dim.style);
    const zendral_model::DimStyle style = named ? *named : zendral_model::DimStyle{};
    const zendral_render::DimTextFont stroke_font{};
    const double header_scale = drawing.header.f64("DIMSCALE", 1.0);
    const zendral_render::dim::DimGeometry g =
        zendral_render::dim::dimension_geometry_with(dim, style, stroke_font, header_scale);
    return {g.text_pos, g.measurement};
}

std::int64_t dimension_type(const Dimension& dim) {
    const std::int64_t type = std::visit(
        zendral_base::Overloaded{
            [](const DimKind::Linear&) -> std::int64_t { return 32; },
            [](const DimKind::Aligned&) -> std::int64_t { return 33; },
            [](const DimKind::Angular&) -> std::int64_t { return 34; },
            [](const DimKind::Diameter&) -> std::int64_t { return 35; },
            [](const DimKind::Radius&) -> std::int64_t { return 36; },
            [](const DimKind::Angular3P&) -> std::int64_t { return 37; },
            [](const DimKind::Ordinate& o) -> std::int64_t { return o.x_type ? 38 + 64 : 38; },
            // Arc length has no type of its own; its extended data marks it.
            [](const DimKind::ArcLength&) -> std::int64_t { return 33; },
        },
        dim.kind.v);
    return dim.userTextPos ? type + 128 : type;
}

void oblique(W& w, const Dimension& dim, double reference) {
    const bool has = dim.marks.oblique.has_value();
    oblique_52(w, has, has ? *dim.marks.oblique : 0.0, reference);
}

// The kind's groups; `at` gives the points as the record holds them (in world
// coordinates), `dim` the angles.
void kind_groups(W& w, const Dimension& dim, const Dimension& at) {
    std::visit(zendral_base::Overloaded{
                   [&](const DimKind::Linear& lin) {
                       w.s(100, "AcDbAlignedDimension");
                       w.p(13, at.p13);
                       w.p(14, at.p14);
                       w.f(50, degrees(lin.rotation));
                       oblique(w, dim, lin.rotation);
                       w.s(100, "AcDbRotatedDimension");
                   },
                   [&](const DimKind::Aligned&) {
                       w.s(100, "AcDbAlignedDimension");
                       w.p(13, at.p13);
                       w.p(14, at.p14);
                       // The extension lines' slant is kept relative to the
                       // direction of the measured points.
                       oblique(w, dim,
                               zendral_geom::norm_angle(
                                   std::atan2(dim.p14.y - dim.p13.y, dim.p14.x - dim.p13.x)));
                   },
                   [&](const DimKind::ArcLength&) {
                       w.s(100, "AcDbAlignedDimension");
                       w.p(13, at.p13);
                       w.p(14, at.p14);
                   },
                   [&](const DimKind::Angular&) {
                       w.s(100, "AcDb2LineAngularDimension");
                       w.p(13, at.p13);
                       w.p(14, at.p14);
                       w.p(15, at.p15);
                       w.p(16, at.p16);
                   },
                   [&](const DimKind::Angular3P&) {
                       w.s(100, "AcDb3PointAngularDimension");
                       w.p(13, at.p13);
                       w.p(14, at.p14);
                       w.p(15, at.p15);
                   },
                   [&](const DimKind::Diameter&) {
                       w.s(100, "AcDbDiametricDimension");
                       w.p(15, at.p15);
                       w.f(40, 0.0);
                   },
                   [&](const DimKind::Radius&) {
                       w.s(100, "AcDbRadialDimension");
                       w.p(15, at.p15);
                       w.f(40, 0.0);
                   },
                   [&](const DimKind::Ordinate&) {
                       w.s(100, "AcDbOrdinateDimension");
                       w.p(13, at.p13);
                       w.p(14, at.p14);
                   },
               },
               dim.kind.v);
}

const dxf_ext::DimVarRow* override_row(std::string_view key) {
    const std::optional<std::string_view> field = zendral_model::DimStyle::field_name(key);
    if (!field) return nullptr;
    for (const dxf_ext::DimVarRow& row : dxf_ext::kDimVarRows)
        if (row.field == *field) return &row;
    return nullptr;
}

// The system's own extended data of a dimension: arc-length marker,
// associations, marks.
std::vector<Tag> own_xdata(const Dimension& dim) {
    std::vector<Tag> out;
    const auto append = [&](std::vector<Tag> part) {
        out.insert(out.end(), part.begin(), part.end());
    };
    if (std::holds_alternative<DimKind::ArcLength>(dim.kind.v))
        append(dxf_ext::arclen_xdata(dim.p15));
    if (!dim.assoc.empty()) append(dxf_ext::assoc_xdata(dim.assoc));
    append(dxf_ext::marks_xdata(dim));
    return out;
}

} // namespace

OverrideValue override_value(const Ctx& ctx) {
    return [lookups = ctx.encode()](const dxf_ext::DimVarRow& row,
                                    const nlohmann::json& value) -> std::optional<DimValue> {
        const std::optional<nlohmann::json> canonical = dxf_ext::canonical(row.field, value);
        if (!canonical) return std::nullopt;
        return dxf_ext::encode(row.kind, *canonical, lookups);
    };
}

std::vector<Tag> dstyle_xdata(const nlohmann::json& overrides, const OverrideValue& value,
                              const std::vector<zendral_model::RawTag>& kept) {
    static const nlohmann::json kNone = nlohmann::json::object();
    W pairs;
    bool separate_arrows = false;
    // An object visits its keys in byte order.
    for (const auto& [key, v] : (overrides.is_object() ? overrides : kNone).items()) {
        const dxf_ext::DimVarRow* row = override_row(key);
        if (row == nullptr) continue;
        const std::optional<DimValue> encoded = value(*row, v);
        if (!encoded) continue;
        // The pair list holds 16-bit integers only.
        if (const auto* n = std::get_if<DimValue::Int>(&encoded->v))
            if (n->value < -32768 || n->value > 32767) continue;
        pairs.i(1070, row->code);
        pairs.dimval(row->code, *encoded, true);
        if (row->code == kArrowBlock1 || row->code == kArrowBlock2) separate_arrows = true;
    }
    for (const zendral_model::RawTag& g : kept) {
        std::int64_t n = 0;
        const char* end = g.value.data() + g.value.size();
        const auto [at, error] = std::from_chars(g.value.data(), end, n);
        if (error != std::errc{} || at != end || n < -32768 || n > 32767) continue;
        pairs.i(1070, g.code);
        pairs.i(1070, n);
    }
    if (pairs.tags.empty()) return {};
    if (separate_arrows) {
        // DIMSAH: the separate arrow blocks are in use.
        pairs.i(1070, 173);
        pairs.i(1070, 1);
    }

    W w;
    w.s(1001, "ACAD");
    w.s(1000, "DSTYLE");
    w.s(1002, "{");
    w.tags.insert(w.tags.end(), pairs.tags.begin(), pairs.tags.end());
    w.s(1002, "}");
    return std::move(w.tags);
}

std::optional<Dimension> in_file_order(const Dimension& dim) {
    if (!std::holds_alternative<DimKind::Angular3P>(dim.kind.v)) return std::nullopt;
    if (zendral_render::dim::angle_from_first(dim.p15.xy(), dim.p13.xy(), dim.p14.xy(),
                                              dim.defpt.xy()))
        return std::nullopt;
    Dimension out = dim;
    std::swap(out.p13, out.p14);
    for (zendral_model::DimAssoc& tie : out.assoc) {
        if (tie.point == "p13")
            tie.point = "p14";
        else if (tie.point == "p14")
            tie.point = "p13";
    }
    return out;
}

void record(W& w, const Drawing& drawing, const Entity& e, const Dimension& as_held,
            std::string_view owner, bool paper, const Ctx& ctx) {
    const std::optional<Dimension> turned = in_file_order(as_held);
    const Dimension& dim = turned ? *turned : as_held;
    w.s(0, "DIMENSION");
    std::optional<ExtensionPair> ext;
    if (const auto it = ctx.assoc_objects.find(e.handle); it != ctx.assoc_objects.end())
        ext = ExtensionPair{it->second.dictionary, it->second.dimassoc};
    common_x(w, e, owner, paper, "AcDbDimension", ext);

    std::string block;
    if (const auto it = ctx.dimension_blocks.find(e.handle); it != ctx.dimension_blocks.end())
        block = it->second;
    else if (dim.block)
        block = *dim.block;
    w.s(2, block);

    // A tilted dimension is held in the object coordinates of its plane; its
    // definition points go out in world coordinates, its text position (and
    // the block it names) in the plane's.
    const bool tilted =
        zendral_model::plane_kind(e.common.extrusion) == zendral_model::PlaneKind::Tilted;
    Dimension at = dim;
    if (tilted) {
        const zendral_geom::Mat4 o = zendral_geom::Mat4::ocs(e.common.extrusion);
        for (Vec3* p : {&at.defpt, &at.p13, &at.p14, &at.p15, &at.p16}) *p = o.apply(*p);
    }
    const TextPlacement placed = text_placement(drawing, dim);
    w.p(10, at.defpt);
    w.p(11, dim.userTextPos ? dim.textMid
                            : Vec3{placed.pos.x, placed.pos.y, tilted ? dim.defpt.z : 0.0});
    // The offset the block was placed at goes with the block read: one drawn
    // here stands where the definition points are.
    if (dim.blockOffset && !ctx.drawn_dimension_blocks.contains(e.handle))
        w.p(12, *dim.blockOffset);
    w.i(70, dimension_type(dim));
    w.f(42, placed.measurement);
    if (!dim.text.empty()) w.s(1, dim.text);
    w.s(3, dim.style);
    if (dim.textRotation != 0.0) w.f(53, degrees(dim.textRotation));
    if (tilted) w.p(210, e.common.extrusion);
    kind_groups(w, dim, at);

    const std::vector<Tag> dstyle =
        dstyle_xdata(dim.overrides.get(), override_value(ctx), dim.keptOverrides);
    w.tags.insert(w.tags.end(), dstyle.begin(), dstyle.end());
    const std::vector<Tag> own = own_xdata(dim);
    if (!own.empty()) {
        w.s(1001, dxf_ext::kApp);
        w.tags.insert(w.tags.end(), own.begin(), own.end());
    }
}

void record(W& w, const Drawing& drawing, const Entity& e, const zendral_model::Leader& leader,
            std::string_view owner, bool paper, const Ctx& ctx) {
    (void)drawing;
    w.s(0, "LEADER");
    common_x(w, e, owner, paper, "AcDbLeader");
    w.s(3, leader.style);
    w.i(71, leader.arrow ? 1 : 0);
    w.i(72, leader.spline ? 1 : 0);
    // The text (or frame, or block reference) it points out, when that is
    // written beside it; without one a reader takes the leader for one
    // without annotation.
    const auto target = ctx.leader_targets.find(e.handle);
    const bool linked = target != ctx.leader_targets.end();
    if (linked) w.i(73, target->second.kind);
    w.i(76, static_cast<std::int64_t>(leader.vertices.size()));
    for (const Vec3& v : leader.vertices) w.p(10, v);
    if (linked) w.s(340, target->second.entity.hex());
}

void record(W& w, const Drawing& drawing, const Entity& e, const zendral_model::MLeader& ml,
            std::string_view owner, bool paper, const Ctx& ctx) {
    if (ctx.version < zendral_dxf::Version::R2007) {
        mleader_fallback(w, drawing, e, ml, owner, paper, ctx);
        return;
    }
    w.s(0, "MULTILEADER");
    common_x(w, e, owner, paper, "AcDbMLeader");

    dxf_mleader::Refs refs;
    refs.style = Ctx::named(ctx.mleader_styles, ml.style);
    if (ml.text) refs.text_style = ctx.style(ml.text->style);
    if (ml.block) {
        const auto it = ctx.block_handles.find(utf8::ascii_upper(ml.block->block));
        if (it != ctx.block_handles.end()) refs.block = it->second;
    }
    const std::vector<Tag> body = dxf_mleader::entity_tags(drawing, ml, refs);
    w.tags.insert(w.tags.end(), body.begin(), body.end());
}

void record(W& w, const Drawing& drawing, const Entity& e, const zendral_model::MLine& ml,
            std::string_view owner, bool paper, const Ctx& ctx) {
    (void)drawing;
    w.s(0, "MLINE");
    common_x(w, e, owner, paper, "AcDbMline");
    const std::vector<Tag> body =
        dxf_mline::entity_tags(ml, ctx.mline_plan.handle(ml.style), e.common.extrusion);
    w.tags.insert(w.tags.end(), body.begin(), body.end());
}

std::uint64_t mleader_fallback_records(const zendral_model::MLeader& ml) {
    return std::min(ml.leaders.size(), kMaxFallbackLeaders) + (ml.text ? 1 : 0) + (ml.block ? 1 : 0);
}

void mleader_fallback(W& w, const Drawing& drawing, const Entity& e, const zendral_model::MLeader& ml,
                      std::string_view owner, bool paper, const Ctx& ctx) {
    std::string style = "Standard";
    if (const zendral_model::HVal* v = drawing.header.get("DIMSTYLE"))
        if (const auto* s = std::get_if<zendral_model::HVal::Str>(&v->value)) style = s->value;

    // Each piece is a record of its own with a handle of its own; the
    // multileader's handle is not reused.
    const auto piece = [&](zendral_model::EntityKind kind) {
        Entity out;
        out.handle = zendral_model::Handle{w.allocate()};
        w.stand_ins[e.handle].push_back(out.handle.value);
        out.common = e.common;
        out.kind = std::move(kind);
        return out;
    };

    const std::size_t n = std::min(ml.leaders.size(), kMaxFallbackLeaders);
    for (std::size_t k = 0; k < n; ++k) {
        zendral_model::Leader leader;
        leader.vertices = ml.leaders[k];
        leader.vertices.push_back(ml.landing);
        leader.arrow = true;
        leader.spline = ml.spline;
        leader.style = style;
        const Entity one = piece(zendral_model::EntityKind{leader});
        record(w, drawing, one, leader, owner, paper, ctx);
    }
    if (ml.text) {
        const Entity one =
            piece(zendral_model::EntityKind{zendral_model::Boxed<zendral_model::MText>{*ml.text}});
        record(w, drawing, one, *ml.text, owner, paper, ctx);
    }
    if (ml.block) {
        const Entity one =
            piece(zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Insert>{*ml.block}});
        record(w, drawing, one, *ml.block, owner, paper, ctx);
    }
}

} // namespace zendral_io::dxf_write
