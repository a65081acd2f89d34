// PLOT and EXPORTPDF: a space of the current drawing, or chosen sheets of it,
// as PDF, PNG or SVG bytes from the plot hook, written to a file or handed
// back as base64 text. A run has two stages: `plot_options` lets the device
// fill in the output kind, resolution and paper; `run_plot` picks the space
// and the sheets, checks and completes the options, plots and delivers.
//
//   auto options = plot_options(s, {{"device", "Vantor CAD PNG"}}, "plot");
//   // {"height": 297, "landscape": true, "margins": [5, 5, 5, 5], "output": "png",
//   //  "resolution": 300, "width": 210}
//   run_plot(s, *options, "plot");
//   // {"bytes": 5120, "data": "iVBORw0...", "layout": "Model", "pages": 1}
//   run_plot(s, {{"layouts", "all"}, {"path", "/tmp/set.pdf"}}, "exportpdf");
//   // {"bytes": 48213, "layout": "Layout1", "pages": 2, "path": "/tmp/set.pdf"}
//
// Neither command changes the drawing or the session.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::plotters {

// The options for the plot hook: a copy of the arguments (an empty object for
// anything else) completed by the device the arguments name, or else the
// device of the plotted layout's page setup. The device removes `device` and
// sets `output` (always "pdf" under "exportpdf") and `resolution`; a `paper`
// it offers, or in model space its default paper, becomes `width`, `height`
// and `margins`, and model space takes the device's orientation as
// `landscape` unless the arguments give one.
EngineResult<nlohmann::json> plot_options(const Session& session, const nlohmann::json& args,
                                          std::string_view command);

// Whether objects plot with their transparency: PLOTTRANSPARENCYOVERRIDE 0
// says no and 2 says yes; otherwise a boolean `plotTransparency` of the
// options, else none (the page setup decides).
std::optional<bool> plot_transparency(const Session& session, const nlohmann::json& options);

} // namespace zendral_engine::cmd::plotters

namespace zendral_engine::cmd::layout {

// The most sheets one plot takes.
inline constexpr std::size_t kMostPlotSheets = 256;

// Every sheet of the drawing: "Model" first when model space holds anything,
// then every layout in tab order (equal tab orders keep the stored order).
std::vector<std::string> all_sheets(const zendral_model::Drawing& drawing);

// Plots with options from `plot_options`: the space of `layout` (else the
// current space), the sheets of `layouts`, `offset`, `scale`, `plotArea` and
// `window` checked and completed, then the plot hook. The bytes replace the
// file `path` as a save does (a temporary file and a rename; a link is
// written through, a FIFO, device, folder or read-only file refused), or come
// back as base64 `data`; {"bytes", "data" | "path", "layout", "pages"}.
// The file is made from a snapshot of the drawing, off the interface thread
// while runs yield (session/writes.hpp).
EngineResult<JsonValue> run_plot(Session& session, const nlohmann::json& options,
                                 std::string_view command);

// A plot checked and ready to make: the file its bytes go to (or none), made
// from a snapshot of the drawing, and the answer's fields known before the
// bytes are ("layout", "pages").
struct PreparedPlot {
    writes::Output output;
    JsonValue result;
};
// `run_plot` up to the bytes: every check, and the snapshot.
EngineResult<PreparedPlot> prepare_plot(const Session& session, const nlohmann::json& options,
                                        std::string_view command);
// The answer of a prepared plot once its file is made: the prepared fields
// with "bytes" and "path" or base64 "data".
JsonValue plotted(const JsonValue& prepared, writes::Made& made);

// The runners of the "plot" and "exportpdf" rows: `plot_options`, then
// `run_plot`, under the row's name.
EngineResult<JsonValue> run_plot_row(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_exportpdf_row(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::layout
