// PEDIT typed at the command line: pick one polyline (or a line or an arc,
// which it offers to turn into one), then choose options until Enter. The
// options edit through the same kernel as the JSON form (`pedit_apply`,
// `pedit_join`); the command's own Undo steps back one change at a time, and
// the whole command is one undo step of the drawing.
//
//   pedit   Select polyline or [Multiple]: (pick)
//   Enter an option [Close/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo]: j
//   Select objects: (lines and arcs) Enter
//   3 segments added to polyline
#pragma once

#include <memory>

#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"

namespace zendral_engine::cmd::objectedit {

// The starter of the `pedit` row: a new machine at its first question.
EngineResult<std::unique_ptr<Interactive>> start_pedit(const Session& session);

} // namespace zendral_engine::cmd::objectedit
