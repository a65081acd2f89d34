// The Plot dialog's working state and what it is turned into: the JSON
// arguments of the `plot` command (or of the raster plot behind a preview),
// the starting page of each plot target, and one page-row change applied to
// the private page.
//
//   PlotState s{"Model", plot_page(drawing, "Model"), {{{0, 0}, {100, 50}}}};
//   app.run("plot", plot_params(s, PlotMode::Plot));
//   apply_page_change(s.page, "paper", "A3");
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/block.hpp"
#include "zendral_model/plotter.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_ui::managers {

struct PlotState {
    std::string layout;                               // "Model" or a layout name
    zendral_model::PageSetup page;                    // private copy for this plot
    std::array<std::array<double, 2>, 2> window{{{0.0, 0.0}, {12.0, 9.0}}}; // model units
    std::array<double, 2> offset{0.0, 0.0};           // mm from the printable lower left
    std::uint32_t gen = 0;                            // the plot generation it was made in
    bool center = true;                               // centre instead of `offset`
};

enum class PlotMode : unsigned char { Plot, Preview };

// The arguments of `plot` for the state; `resolution` (dots per inch) is
// used in mode Preview only. Never fails; numbers that are not finite
// become null.
nlohmann::json plot_params(const PlotState& state, PlotMode mode, double resolution = 0.0);

// "Model", then the layouts in tab order (equal tab orders in drawing order).
std::vector<std::string> plot_targets(const zendral_model::Drawing& drawing);

// The page a target starts from: the layout's page setup plotting its whole
// sheet, or for model space the default page plotting the extents fitted to
// the paper (ISO A4 in a metric drawing).
zendral_model::PageSetup plot_page(const zendral_model::Drawing& drawing,
                                   std::string_view target);

// One change reported by the page rows, applied to the private page. Values
// that do not fit leave the page as it was (or as the key's rule says).
void apply_page_change(zendral_model::PageSetup& page, std::string_view key,
                       const nlohmann::json& value);

// Whether the page names a plotter this program does not have (one the
// `plot` command would refuse): a name that is neither blank nor "none",
// ignoring case and surrounding blanks, and that no device answers to.
bool plotter_unknown(std::string_view device);

// The output kind among the offered devices ("pdf", "png" or "svg"); "pdf"
// for a device not found.
std::string device_output(const std::vector<zendral_model::plotter::PlotterConfig>& devices,
                          std::string_view device);

// The default file name of a plot: "{stem}-{layout}.{ext}".
std::string plot_file_name(std::string_view stem, std::string_view layout,
                           std::string_view ext);

// The dots per inch of a preview: 1600 dots along the longer side, within 50 ... 300.
double preview_resolution(const zendral_model::PageSetup& page);

// "{layout} · {paper}", with " · landscape" for a landscape page.
std::string preview_caption(std::string_view layout, const zendral_model::PageSetup& page);

// "{W} × {H} mm" of the sheet as it lies, each with one decimal.
std::string sheet_size_text(const zendral_model::PageSetup& page);

} // namespace zendral_ui::managers
