// The plotter devices that plotting chooses from: the three built-in devices,
// each offering every standard paper, and the lookup of a device by name.
//
//   find_device(" zendral png ");          // the built-in PNG device
//   find_device("Zendral SVG.plotter.json"); // a device named by its file name
//   find_device("None");                   // none: no device
//   unknown_device("plot", "Laser");
//   // invalid parameters for `plot`: unknown plotter `Laser` (devices: Zendral PDF, ...)
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "zendral_engine/error.hpp"
#include "zendral_model/plotter.hpp"

namespace zendral_engine::cmd::plotters {

inline constexpr std::string_view kPdfDevice = "Zendral PDF";
inline constexpr std::string_view kPngDevice = "Zendral PNG";
inline constexpr std::string_view kSvgDevice = "Zendral SVG";

// A built-in device: 300 dots per inch, landscape, every standard paper in
// the standard order under its display name (margins 6.35 mm on the papers
// defined in inches, 5 mm on the metric ones), ISO A4 as its default paper.
// Made afresh on every call.
zendral_model::plotter::PlotterConfig builtin(std::string_view name,
                                              zendral_model::plotter::PlotOutput output,
                                              std::string_view description);

// The PDF, PNG and SVG devices, in that order.
std::vector<zendral_model::plotter::PlotterConfig> builtins();

// Whether the name, trimmed, is a built-in device's name in any ASCII case.
bool is_builtin(std::string_view name);

// The device a name stands for: trimmed, a trailing ".plotter.json" cut off,
// compared ignoring ASCII case. None for an empty name, "none" and a name no
// device has.
std::optional<zendral_model::plotter::PlotterConfig> find_device(std::string_view name);

// The invalid-parameters error of `command` for a name no device has:
// "unknown plotter `{name}` (devices: {every device name, comma-separated})".
EngineError unknown_device(std::string_view command, std::string_view name);

} // namespace zendral_engine::cmd::plotters
