// PREVIEW: model space or a layout on its sheet of paper as a PNG image, for
// the Plot Preview window. The sheet is the layout's page setup (model space:
// the default one, ISO A4 in a metric drawing) with `paper` and `landscape`
// of the arguments applied to a private copy; the drawing is fitted into the
// printable area (model space by default) or drawn at `scale`. No plotter
// device is involved and nothing changes.
//
//   run_preview(s, {{"width", 800}});
//   // {"data": "iVBORw0...", "height": 566, "landscape": true, "layout": "Model",
//   //  "paper": "ISO A4 (210.00 x 297.00 MM)", "width": 800}
//   run_preview(s, {{"layout", "Layout1"}, {"fit", true}, {"paper", "A3"}});
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_engine::cmd::exchange {

// The image width without a usable `width`, and the limits of either side.
inline constexpr std::uint32_t kPreviewDefaultWidth = 1200;
inline constexpr std::uint32_t kPreviewMinSide = 16;
inline constexpr std::uint32_t kPreviewMaxSide = 4096;

// The runner of the "preview" row. Arguments of another type than expected
// count as missing; JSON null previews the current space with every default.
EngineResult<JsonValue> run_preview(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::exchange
