// The plotter devices that plotting chooses from: the three built-in devices,
// each offering every standard paper, and the user's own devices kept in the
// plotter store (plotter_store.hpp); the lookup of a device by name; and the
// small pieces the plotter manager builds on.
//
//   find_device(" vantor cad png ");       // the built-in PNG device
//   find_device("Zendral PNG");            // the same device, by its former name
//   find_device("Vantor CAD SVG.plotter.json"); // a device named by its file name
//   find_device("a3 laser");               // the user's "A3 Laser"
//   find_device("None");                   // none: no device
//   unknown_device("plot", "Laser");
//   // invalid parameters for `plot`: unknown plotter `Laser` (devices: Vantor CAD PDF, ...)
//   device_names();   // {"Vantor CAD PDF", "Vantor CAD PNG", "Vantor CAD SVG", "A3 Laser"}
//
// The user's devices are read from the store on every call; nothing is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/error.hpp"
#include "zendral_model/plotter.hpp"

namespace zendral_engine::cmd::plotters {

inline constexpr std::string_view kPdfDevice = "Vantor CAD PDF";
inline constexpr std::string_view kPngDevice = "Vantor CAD PNG";
inline constexpr std::string_view kSvgDevice = "Vantor CAD SVG";

// The names the built-in devices went by before ("Zendral PDF", ...). Page
// setups, drawings and scripts made then name them; those names still find
// the same devices, and a drawing keeps the name it was saved with until its
// page setup is changed.
inline constexpr std::string_view kFormerPdfDevice = "Zendral PDF";
inline constexpr std::string_view kFormerPngDevice = "Zendral PNG";
inline constexpr std::string_view kFormerSvgDevice = "Zendral SVG";

// A built-in device: 300 dots per inch, landscape, every standard paper in
// the standard order under its display name (margins 6.35 mm on the papers
// defined in inches, 5 mm on the metric ones), ISO A4 as its default paper.
// Made afresh on every call.
zendral_model::plotter::PlotterConfig builtin(std::string_view name,
                                              zendral_model::plotter::PlotOutput output,
                                              std::string_view description);

// The PDF, PNG and SVG devices, in that order.
std::vector<zendral_model::plotter::PlotterConfig> builtins();

// The built-in device's name that a name stands for: the name, trimmed, is the
// device's name or its former name in any ASCII case. Empty when it is neither.
//   builtin_name(" zendral pdf ");   // "Vantor CAD PDF"
std::string_view builtin_name(std::string_view name);

// Whether the name, trimmed, is a built-in device's name or former name in
// any ASCII case.
bool is_builtin(std::string_view name);

// Whether two device names stand for the same device: equal ignoring ASCII
// case and the white space around them, or the same built-in device.
bool same_device(std::string_view a, std::string_view b);

// The user's devices: every configuration the store lists (at most 1000
// files) that reads, except those named like a built-in device, sorted by
// their names lowered (full Unicode lowering, stably), and of names equal
// ignoring ASCII case only the first. Unreadable files are skipped silently.
std::vector<zendral_model::plotter::PlotterConfig> user_devices();
// The built-in devices, then the user's.
std::vector<zendral_model::plotter::PlotterConfig> devices();
// The names of `devices`, in the same order.
std::vector<std::string> device_names();

// The device a name stands for: trimmed, a trailing ".plotter.json" cut off,
// compared ignoring ASCII case. A built-in device first; then the file the
// name would be stored under, when the configuration it holds has that name;
// then every user device. None for an empty name, "none" and a name no device
// has.
std::optional<zendral_model::plotter::PlotterConfig> find_device(std::string_view name);

// The invalid-parameters error of `command` for a name no device has:
// "unknown plotter `{name}` (devices: {every device name, comma-separated})".
EngineError unknown_device(std::string_view command, std::string_view name);

// Stores the device in the plotter store under the file name of its name
// (replacing a file of that name). Fails for `plottermanager` with "the
// plotter has no name" or with the store's sentence.
EngineResult<void> save_device(const zendral_model::plotter::PlotterConfig& device);

// The `name` argument: its text trimmed, cut to 100 characters; else, for
// `plottermanager`, "`name` (a plotter name) is required".
EngineResult<std::string> device_name(const nlohmann::json& args);

// {builtin, defaultPaper, description, name, output, papers: the count}.
nlohmann::json summary(const zendral_model::plotter::PlotterConfig& device);

// A size in mm under `key`: none when the arguments lack it; the number when
// it is above 0 and at most 5080; else, for `plottermanager`, "`key` must be
// a size in mm, up to 5080".
EngineResult<std::optional<double>> mm_param(const nlohmann::json& args, std::string_view key);

} // namespace zendral_engine::cmd::plotters

// --- A device applied to a page setup ---

namespace zendral_model {
struct PageSetup;
}

namespace zendral_engine::cmd::plotters {

// The device's paper a name stands for: one of its own papers, or the
// standard paper the name is an alias of ("A3", "Letter") when the device
// offers that one. Null when neither.
const zendral_model::plotter::DevicePaper*
device_paper(const zendral_model::plotter::PlotterConfig& device, std::string_view name);

// The invalid-parameters error of `command` for a paper the device lacks:
// "plotter `{device}` has no paper `{asked}` (papers: {its first 50 papers})".
EngineError no_paper(std::string_view command, const zendral_model::plotter::PlotterConfig& device,
                     std::string_view asked);

// Applies the `device`, `paper` and `landscape` arguments of `command` to a
// page setup. A `device` names the device (empty or "none" sets "None" and
// gives false); without one the page's own device counts, and a page with no
// device is left alone. A device that changes sets the orientation unless
// `landscape` is given. A `paper` the device offers is applied (name, size,
// margins); a named device without `paper` keeps the page's paper when it
// offers it, else takes its default paper. True when the device settled the
// paper; false leaves a `paper` argument to the caller.
//
//   page_device("pagesetup", {{"device", "Vantor CAD PDF"}, {"paper", "A3"}}, page);
//   // true: "ISO A3 (297.00 x 420.00 MM)", 297 x 420 mm, 5 mm margins
//   page_device("pagesetup", {{"paper", "Napkin"}}, page);   // false: no device
//
// Failing after the device is chosen may leave the device name and the
// orientation written: a caller that must not keep half a change works on a
// copy.
EngineResult<bool> page_device(std::string_view command, const nlohmann::json& args,
                               zendral_model::PageSetup& page);

// PLOT's `device` and `paper` arguments for a page setup, as the Plot window
// sends them, set in `args`: the page's device and paper; with no device,
// "None" and the paper when it is a standard one, else "None" and the page's
// size in millimetres (`width`, `height`; null where not finite).
void put_device_args(const zendral_model::PageSetup& page, nlohmann::json& args);

// The file type the page's device makes ("pdf", "png", "svg"): "pdf" when the
// page names no device this program has.
std::string page_output(const zendral_model::PageSetup& page);

} // namespace zendral_engine::cmd::plotters
