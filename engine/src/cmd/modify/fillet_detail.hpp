// What the FILLET and CHAMFER runners and their machine share.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "cmd/modify/fillet.hpp"
#include "cmd/modify/fillet_pline.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::modify::detail {

// Every corner of one polyline at once (the Polyline option): chamfered with
// the cut when there is one, else filleted with the radius.
inline EngineResult<std::size_t> polyline_corners(Session& session, zendral_model::Handle handle,
                                                  const std::optional<ChamferCut>& cut,
                                                  double radius) {
    if (cut) return chamfer_polyline(session, handle, *cut);
    return objectedit::fillet_polyline(session, handle, radius);
}

// A chamfer cuts nothing off backwards: a negative distance or length is
// refused before anything changes.
inline EngineResult<void> non_negative(const ChamferCut& cut) {
    const bool negative =
        std::visit(zendral_base::Overloaded{
                       [](const ChamferCut::Distances& d) { return d.d1 < 0.0 || d.d2 < 0.0; },
                       [](const ChamferCut::LengthAngle& la) { return la.length < 0.0; }},
                   cut.v);
    if (negative) return zendral_base::fail(bad("chamfer", "chamfer distances must be >= 0"));
    return {};
}

} // namespace zendral_engine::cmd::modify::detail
