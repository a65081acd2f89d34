// The built-in plotter devices and the lookup of a device by name.
#include "zendral_engine/cmd/plotters.hpp"

#include <array>
#include <string>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/args.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::Orientation;
using zendral_model::plotter::PlotOutput;
using zendral_model::plotter::PlotterConfig;
namespace utf8 = zendral_base::utf8;

// A device may be named by its configuration file's name as well.
constexpr std::string_view kDeviceFileSuffix = ".plotter.json";

// Margins the built-in devices leave on every side of a paper.
constexpr double kInchPaperMarginMm = 6.35; // a quarter inch
// Taken off each side: an A4 sheet of 210 by 297 mm keeps 200 by 287 mm.
constexpr double kMetricPaperMarginMm = 5.0;

// The text fields are views, so a row must refer to text that lives as long as the program, such
// as a literal.
struct BuiltinRow {
    std::string_view name;
    PlotOutput output;
    std::string_view description;
};

// The order here is the order of `builtins()` and of the names in the `unknown_device` message.
constexpr std::array<BuiltinRow, 3> kBuiltinRows{{
    {kPdfDevice, PlotOutput::pdf, "Vector PDF"},
    {kPngDevice, PlotOutput::png, "Raster PNG image"},
    {kSvgDevice, PlotOutput::svg, "Vector SVG image"},
}};

} // namespace

// The devices differ only in name, output and description; papers, resolution and orientation are
// the same for each. Margins follow the paper's own system, inch or metric.
PlotterConfig builtin(std::string_view name, PlotOutput output, std::string_view description) {
    PlotterConfig device;
    device.name = std::string(name);
    device.description = std::string(description);
    device.output = output;
    device.resolution = zendral_model::plotter::kDefaultResolution;
    device.orientation = Orientation::landscape;
    device.papers.reserve(zendral_render::paper::PAPER_SIZES.size());
    for (const auto& paper : zendral_render::paper::PAPER_SIZES) {
        const double margin = paper.inch ? kInchPaperMarginMm : kMetricPaperMarginMm;
        device.papers.push_back(DevicePaper{std::string(paper.name),
                                            paper.width_mm,
                                            paper.height_mm,
                                            {margin, margin, margin, margin}});
    }
    // Looked up instead of assumed: without an A4 in the paper list, `defaultPaper` keeps its
    // initial value.
    if (const auto* a4 = zendral_render::paper::paper_size("A4"))
        device.defaultPaper = std::string(a4->name);
    return device;
}

// Builds fresh configurations on each call, so a caller may change them freely.
std::vector<PlotterConfig> builtins() {
    std::vector<PlotterConfig> out;
    out.reserve(kBuiltinRows.size());
    for (const BuiltinRow& row : kBuiltinRows)
        out.push_back(builtin(row.name, row.output, row.description));
    return out;
}

// Ignores outer spaces and ASCII case, but unlike `find_device` does not strip the configuration
// file suffix.
bool is_builtin(std::string_view name) {
    const std::string_view trimmed = utf8::trim(name);
    for (const BuiltinRow& row : kBuiltinRows)
        if (utf8::ascii_iequal(trimmed, row.name)) return true;
    return false;
}

// Trims, strips the suffix, then compares. An empty name, "none" and an unknown device all give
// nothing, so a caller that must tell them apart has to test the name itself.
std::optional<PlotterConfig> find_device(std::string_view name) {
    std::string_view wanted = utf8::trim(name);
    if (wanted.ends_with(kDeviceFileSuffix)) wanted.remove_suffix(kDeviceFileSuffix.size());
    if (wanted.empty() || utf8::ascii_iequal(wanted, "none")) return std::nullopt;
    for (const BuiltinRow& row : kBuiltinRows)
        if (utf8::ascii_iequal(wanted, row.name))
            return builtin(row.name, row.output, row.description);
    // Devices the user configures in the settings folder are not read in this
    // build; only the built-in devices answer.
    return std::nullopt;
}

// Lists the devices from the same rows the lookup uses, so the message names exactly those that
// `find_device` accepts.
EngineError unknown_device(std::string_view command, std::string_view name) {
    std::string names;
    for (const BuiltinRow& row : kBuiltinRows) {
        if (!names.empty()) names += ", ";
        names += row.name;
    }
    return bad(command, "unknown plotter `" + std::string(name) + "` (devices: " + names + ")");
}

} // namespace zendral_engine::cmd::plotters
