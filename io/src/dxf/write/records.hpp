// The entity record writers, one overload of `record` per payload kind. Each
// appends the whole record of its kind (from its 0 group on, with the common
// groups and any sub-records) to `w`; `entity` picks the overload by kind.
//
//   e.kind.visit([&](const auto& payload) { record(w, drawing, e, payload, owner, paper, ctx); });
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "dxf/ext/dimvars.hpp"
#include "dxf/write/state.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_write {

#define ZENDRAL_DXF_RECORD(T)                                                                      \
    void record(W& w, const zendral_model::Drawing& drawing, const zendral_model::Entity& e,           \
                const T& payload, std::string_view owner, bool paper, const Ctx& ctx)

// Curves and points.
ZENDRAL_DXF_RECORD(zendral_model::Line);
ZENDRAL_DXF_RECORD(zendral_model::Point);
ZENDRAL_DXF_RECORD(zendral_model::Circle);
ZENDRAL_DXF_RECORD(zendral_model::Arc);
ZENDRAL_DXF_RECORD(zendral_model::Ellipse);
ZENDRAL_DXF_RECORD(zendral_model::LwPolyline);
ZENDRAL_DXF_RECORD(zendral_model::Polyline3d);
ZENDRAL_DXF_RECORD(zendral_model::PolyMesh);
ZENDRAL_DXF_RECORD(zendral_geom::Spline);
ZENDRAL_DXF_RECORD(zendral_model::Helix);
ZENDRAL_DXF_RECORD(zendral_model::Ray);
ZENDRAL_DXF_RECORD(zendral_model::XLine);
// Text, block references and attributes.
ZENDRAL_DXF_RECORD(zendral_model::Text);
ZENDRAL_DXF_RECORD(zendral_model::MText);
ZENDRAL_DXF_RECORD(zendral_model::Attrib);
ZENDRAL_DXF_RECORD(zendral_model::Insert);
// Dimensions, leaders, multileaders and multilines.
ZENDRAL_DXF_RECORD(zendral_model::Dimension);
ZENDRAL_DXF_RECORD(zendral_model::MLine);
ZENDRAL_DXF_RECORD(zendral_model::Leader);
ZENDRAL_DXF_RECORD(zendral_model::MLeader);
// Hatches, solids, faces, regions, viewports, images, wipeouts, tables and
// tolerances.
ZENDRAL_DXF_RECORD(zendral_model::Hatch);
ZENDRAL_DXF_RECORD(zendral_model::Solid);
ZENDRAL_DXF_RECORD(zendral_model::Trace);
ZENDRAL_DXF_RECORD(zendral_model::Face3d);
ZENDRAL_DXF_RECORD(zendral_model::Region);
ZENDRAL_DXF_RECORD(zendral_model::Viewport);
ZENDRAL_DXF_RECORD(zendral_model::Image);
ZENDRAL_DXF_RECORD(zendral_model::Wipeout);
ZENDRAL_DXF_RECORD(zendral_model::Table);
ZENDRAL_DXF_RECORD(zendral_model::Tolerance);
// Proxy entities are put back by the foreign-data finisher; nothing here.
ZENDRAL_DXF_RECORD(zendral_model::Unknown);

#undef ZENDRAL_DXF_RECORD

// A multileader for releases that have no MULTILEADER record: one LEADER per
// leader line (at most 64), then its text as MTEXT and its block content as
// INSERT, each with a new handle and the multileader's properties.
// How many records `mleader_fallback` writes for the multileader.
// The dimension as the file holds it: a three-point angle's ends in the
// order the format fixes, counter-clockwise from the first (13) to the
// second (14) through the angle shown, which a reader that measures from the
// points alone takes; its ties to the ends go with them. None when the
// dimension is held in that order already (every other kind is).
std::optional<zendral_model::Dimension> in_file_order(const zendral_model::Dimension& dim);

std::uint64_t mleader_fallback_records(const zendral_model::MLeader& mleader);

void mleader_fallback(W& w, const zendral_model::Drawing& drawing, const zendral_model::Entity& e,
                      const zendral_model::MLeader& mleader, std::string_view owner, bool paper,
                      const Ctx& ctx);

// The group value of one dimension override for its row of the variable
// table; none leaves the entry out.
using OverrideValue =
    std::function<std::optional<DimValue>(const dxf_ext::DimVarRow&, const nlohmann::json&)>;

// What the DIMENSION record uses: the value normalised for its field, then
// encoded by the row's kind through the lookups of `ctx`.
OverrideValue override_value(const Ctx& ctx);

// 1001 "ACAD", 1000 "DSTYLE" and the braced (1070 code, value) pairs of a
// dimension's overrides, in key order, then the pairs kept as read for the
// settings no field holds (`Dimension::keptOverrides`, integers); 1070 173,
// 1070 1 after them when a separate arrow block was written. Empty when no
// entry gives a value.
std::vector<zendral_dxf::Tag> dstyle_xdata(const nlohmann::json& overrides,
                                           const OverrideValue& value,
                                           const std::vector<zendral_model::RawTag>& kept = {});

} // namespace zendral_io::dxf_write
