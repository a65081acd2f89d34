// The plotter's own options and the image size of a sheet; the outputs
// themselves are in plotter.cpp.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_io/plotter.hpp"

namespace zendral_io::plotter {

using nlohmann::json;
using zendral_base::fail;

namespace {

constexpr double kMaxMarginOptionMm = 1000.0;
constexpr std::size_t kMarginElementsLooked = 5;

const json* plotter_member(const json& options, const char* key) {
    if (!options.is_object()) return nullptr;
    const auto it = options.find(key);
    return it == options.end() ? nullptr : &*it;
}

} // namespace

IoResult<PlotOutput> route(const zendral_model::Space& space, const json& options) {
    const json* output = plotter_member(options, "output");
    // The SVG output keeps drawing coordinates, so it cannot honour an offset
    // placement of model space; refuse rather than ignore "center": false.
    if (space.is_model() && output && output->is_string()) {
        const std::string& text = output->get_ref<const std::string&>();
        const json* center = plotter_member(options, "center");
        if (text.size() == 3 && zendral_base::utf8::ascii_iequal(text, "svg") && center &&
            center->is_boolean() && !center->get<bool>()) {
            return fail(IoError::message("model-space plot offsets are not supported for SVG; "
                                         "choose PDF/PNG or center the plot"));
        }
    }
    if (!output || !output->is_string()) return PlotOutput::pdf;
    const std::string kind = zendral_base::utf8::ascii_lower(output->get_ref<const std::string&>());
    if (kind == "pdf") return PlotOutput::pdf;
    if (kind == "png") return PlotOutput::png;
    if (kind == "svg") return PlotOutput::svg;
    return fail(IoError::unsupported(kind));
}

std::optional<std::array<double, 4>> margins_option(const json& options) {
    const json* margins = plotter_member(options, "margins");
    if (!margins || !margins->is_array()) return std::nullopt;
    std::vector<double> numbers;
    const std::size_t looked = std::min(margins->size(), kMarginElementsLooked);
    for (std::size_t i = 0; i < looked; ++i) {
        const json& e = (*margins)[i];
        if (e.is_number()) numbers.push_back(e.get<double>());
    }
    if (numbers.size() != 4) return std::nullopt;
    std::array<double, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const double m = numbers[i];
        if (!std::isfinite(m) || m < 0.0 || m > kMaxMarginOptionMm) return std::nullopt;
        out[i] = m + 0.0; // a negative zero counts as 0
    }
    return out;
}

double resolution_option(const json& options) {
    const json* value = plotter_member(options, "resolution");
    double dpi = kDefaultResolution;
    if (value && value->is_number()) {
        const double v = value->get<double>();
        if (std::isfinite(v)) dpi = v;
    }
    return std::clamp(dpi, kMinResolution, kMaxResolution);
}

IoResult<RasterSize> raster_size(zendral_geom::Vec2 paper, double unit_mm, double dpi) {
    const double ppu = dpi * unit_mm / 25.4;
    const double w = paper.x * ppu;
    const double h = paper.y * ppu;
    // The limits are applied before any pixel exists: a sheet too big for
    // them is drawn at a proportionally lower resolution.
    const double k = std::min({std::sqrt(kMaxImagePixels / std::max(w * h, 1.0)),
                               kMaxImageSide / std::max(std::max(w, h), 1.0), 1.0});
    if (!(k > 0.0)) return fail(IoError::message("the sheet is too large to plot as an image"));
    const double ppk = ppu * k;
    const auto side = [ppk](double paper_side) {
        const double px = std::round(paper_side * ppk); // halves away from zero
        // NaN falls to 1 as well: comparisons with it are false.
        if (!(px >= 1.0)) return std::uint32_t{1};
        return static_cast<std::uint32_t>(std::min(px, kMaxImageSide));
    };
    return RasterSize{ppk, side(paper.x), side(paper.y)};
}

} // namespace zendral_io::plotter
