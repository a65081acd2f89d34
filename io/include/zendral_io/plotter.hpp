// The output of the plot devices: a sheet of the drawing as PDF, PNG or SVG,
// chosen by the options' "output".
//
//   auto bytes = zendral_io::plotter::plot(drawing, Space::paper("Layout1"),
//                                          {{"output", "png"}, {"resolution", 600}});
//
// The PNG and SVG outputs lay the drawing out on the sheet by the page setup
// and placement rules of PDF sheets. Nothing here changes the caller's drawing
// or keeps state; an error returns no bytes.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "zendral_base/disk_file.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/plotter.hpp"

namespace zendral_io::plotter {

using zendral_model::plotter::PlotOutput;

inline constexpr double kDefaultResolution = 300.0;
inline constexpr double kMinResolution = 50.0;
inline constexpr double kMaxResolution = 2400.0;
// A sheet whose image would pass either limit is rendered at a lower
// resolution instead of failing.
inline constexpr double kMaxImagePixels = 40'000'000.0;
inline constexpr double kMaxImageSide = 16'384.0;

// A plot of the space with the options: PDF, PNG or SVG by "output" (PDF
// when absent or not a string); an unknown output is `Unsupported` with its
// lower-cased name. For a layout, a valid "margins" replaces its page-setup
// margins for this plot only.
IoResult<std::string> plot(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                           const nlohmann::json& options);
// The same plot handed to `put` as it is made: a PDF object by object, so
// that a large page's compressed streams are never held whole; a PNG or SVG
// whole once made. Fails as `plot` fails, before anything is put; a put that
// fails ends the plot (its caller knows why).
IoResult<void> plot_to(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                       const nlohmann::json& options, const zendral_base::disk::Put& put);
// The sheet as a PNG image on white at the "resolution" option.
IoResult<std::string> png(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                          const nlohmann::json& options);
// The sheet as an SVG document: a layout's whole sheet in paper units, model
// space in drawing coordinates.
IoResult<std::string> svg(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                          const nlohmann::json& options);

// The output `plot` chooses once the offset check has passed: the SVG refusal
// of model space with "center" false, PDF for options that are not an object,
// then the "output" kind.
IoResult<PlotOutput> route(const zendral_model::Space& space, const nlohmann::json& options);

// The four margins of a "margins" option (left, bottom, right, top, mm): of
// the first five elements those that are numbers, exactly four of them, each
// finite and within 0 ... 1000. None otherwise.
std::optional<std::array<double, 4>> margins_option(const nlohmann::json& options);

// Dots per inch from "resolution": any finite JSON number, else 300; kept
// within 50 ... 2400.
double resolution_option(const nlohmann::json& options);

// The pixel size of a sheet's image.
struct RasterSize {
    double pixels_per_unit = 0.0; // image pixels per paper unit, after any reduction
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// The image of a sheet of `paper` paper units at `dpi`, `unit_mm` millimetres
// per paper unit, reduced as far as the pixel limits need. Fails with "the
// sheet is too large to plot as an image" when no resolution fits.
IoResult<RasterSize> raster_size(zendral_geom::Vec2 paper, double unit_mm, double dpi);

} // namespace zendral_io::plotter
