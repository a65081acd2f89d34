// The entity record writers, one overload of `record` per payload kind. Each
// appends the whole record of its kind (from its 0 group on, with the common
// groups and any sub-records) to `w`; `entity` picks the overload by kind.
//
//   e.kind.visit([&](const auto& payload) { record(w, drawing, e, payload, owner, paper, ctx); });
#pragma once

#include <string_view>

#include "zendral_doc/drawing.hpp"
#include "zendral_doc/entity.hpp"
#include "zendral_io/dxf_write.hpp"

namespace zendral_io::dxf_write {

#define ZENDRAL_DXF_RECORD(T)                                                                      \
    void record(W& w, const zendral_doc::Drawing& drawing, const zendral_doc::Entity& e,           \
                const T& payload, std::string_view owner, bool paper, const Ctx& ctx)

// Curves and points.
ZENDRAL_DXF_RECORD(zendral_doc::Line);
ZENDRAL_DXF_RECORD(zendral_doc::Point);
ZENDRAL_DXF_RECORD(zendral_doc::Circle);
ZENDRAL_DXF_RECORD(zendral_doc::Arc);
ZENDRAL_DXF_RECORD(zendral_doc::Ellipse);
ZENDRAL_DXF_RECORD(zendral_doc::LwPolyline);
ZENDRAL_DXF_RECORD(zendral_doc::Polyline3d);
ZENDRAL_DXF_RECORD(zendral_geom::Spline);
ZENDRAL_DXF_RECORD(zendral_doc::Helix);
ZENDRAL_DXF_RECORD(zendral_doc::Ray);
ZENDRAL_DXF_RECORD(zendral_doc::XLine);
// Text, block references and attributes.
ZENDRAL_DXF_RECORD(zendral_doc::Text);
ZENDRAL_DXF_RECORD(zendral_doc::MText);
ZENDRAL_DXF_RECORD(zendral_doc::Attrib);
ZENDRAL_DXF_RECORD(zendral_doc::Insert);
// Dimensions, leaders, multileaders and multilines.
ZENDRAL_DXF_RECORD(zendral_doc::Dimension);
ZENDRAL_DXF_RECORD(zendral_doc::MLine);
ZENDRAL_DXF_RECORD(zendral_doc::Leader);
ZENDRAL_DXF_RECORD(zendral_doc::MLeader);
// Hatches, solids, faces, regions, viewports, images, wipeouts, tables and
// tolerances.
ZENDRAL_DXF_RECORD(zendral_doc::Hatch);
ZENDRAL_DXF_RECORD(zendral_doc::Solid);
ZENDRAL_DXF_RECORD(zendral_doc::Trace);
ZENDRAL_DXF_RECORD(zendral_doc::Face3d);
ZENDRAL_DXF_RECORD(zendral_doc::Region);
ZENDRAL_DXF_RECORD(zendral_doc::Viewport);
ZENDRAL_DXF_RECORD(zendral_doc::Image);
ZENDRAL_DXF_RECORD(zendral_doc::Wipeout);
ZENDRAL_DXF_RECORD(zendral_doc::Table);
ZENDRAL_DXF_RECORD(zendral_doc::Tolerance);
// Proxy entities are put back by the foreign-data finisher; nothing here.
ZENDRAL_DXF_RECORD(zendral_doc::Unknown);

#undef ZENDRAL_DXF_RECORD

} // namespace zendral_io::dxf_write
