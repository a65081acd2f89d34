// How a drawing becomes PDF pages (and the plotter's PNG and SVG sheets): the
// paper, the placement and scale of the content, the layers, links and fonts,
// and how the document is compressed and titled.
//
//   auto opts = zendral_io::pdf::PdfOptions::from_json(json);  // never fails
//   if (auto bad = zendral_io::pdf::validate_plot_offset_json(json); !bad) ...
//
// Lengths ("width", "height", "offset", "margins") are millimetres; "scale" is
// paper units per drawing unit; "window" is in model-space drawing units.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_geom/bounds.hpp"
#include "zendral_base/result.hpp"
#include "zendral_io/io_error.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::pdf {

// The most links an options list or a document carries.
inline constexpr std::size_t kMaxLinks = 10000;
// The most characters of a plot style table name that are kept.
inline constexpr std::size_t kMaxPlotStyleChars = 260;
// The largest offset, in millimetres either way.
inline constexpr double kMaxOffsetMm = 100000.0;
// The largest margin, in millimetres.
inline constexpr double kMaxMarginMm = 1000.0;

// An entity handle and the address it links to.
using Link = std::pair<zendral_model::Handle, std::string>;

struct PdfOptions {
    // Custom paper, width and height in mm; set only with both positive.
    std::optional<std::array<double, 2>> size;
    bool text_as_geometry = false; // "text": "geometry"
    bool layers = true;
    bool off_layers = false;
    std::vector<Link> links;
    std::optional<std::string> plot_style_table;
    std::optional<std::string> paper;
    std::optional<bool> landscape;
    std::optional<bool> fit;
    std::optional<double> scale;
    std::optional<bool> center;
    std::optional<std::array<double, 2>> offset; // mm, right and up
    std::optional<bool> lineweights;
    bool compress = true;
    std::string title;
    std::optional<zendral_geom::Bounds2> window;
    std::optional<std::array<double, 4>> margins; // mm: left, bottom, right, top
    bool hyperlinks = true;
    std::optional<bool> plot_transparency;

    // The record an options object describes. Missing keys, values of the
    // wrong type and values out of range leave their field at the default; a
    // value that is not an object gives the default record.
    static PdfOptions from_json(const nlohmann::json& options);

    friend bool operator==(const PdfOptions&, const PdfOptions&) = default;
};

// A rectangle from [[x1, y1], [x2, y2]] (corners in any order, finite, with
// width and height above 0); nothing for anything else.
std::optional<zendral_geom::Bounds2> window(const nlohmann::json* value);

// The usable {"handle", "url"} elements among the first 10000 of an array, in
// order, duplicates kept; URLs trimmed of white space.
std::vector<Link> links_json(const nlohmann::json& value);

// The one options error: an "offset" key (null included) that is not two
// finite numbers within ±100000 mm.
zendral_base::Result<void, IoError> validate_plot_offset_json(const nlohmann::json& options);

} // namespace zendral_io::pdf
