// The typed -PLOT: the settings of one plot of the sheet on screen asked on
// the command line, each with the sheet's page setup as default (model
// space: extents, scaled to fit), then plotted as PLOT plots.
//
//   -plot → device [?], paper [?], orientation, what to plot and the scale
//           (model space only), the file to write
//
// Enter keeps a value; Escape plots nothing. The page setup itself is never
// changed.
#pragma once

#include <memory>

#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"

namespace zendral_engine::cmd::plotters {

EngineResult<std::unique_ptr<Interactive>> start_dash_plot(const Session& session);

} // namespace zendral_engine::cmd::plotters
