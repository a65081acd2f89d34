// The PNG and SVG outputs of the plot devices: a sheet laid out by the page
// setup and placement rules of PDF sheets, then rasterised or written as SVG.
#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "svg/export.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_io/plotter.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_render/pen.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io::plotter {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::PageSetup;
using zendral_model::Space;

namespace {

constexpr double kPlotterMaxPageSideMm = 100000.0;
constexpr double kPngToleranceFraction = 0.2; // of an output pixel
constexpr double kSvgToleranceMm = 0.05;      // on paper
constexpr double kMinTolerance = 1e-9;        // drawing units
constexpr zendral_color::Rgb kPngBackground{255, 255, 255};

bool plotter_positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

bool plotter_ordered(const Bounds2& b) {
    return b.min.x <= b.max.x && b.min.y <= b.max.y;
}

// The paper of a page setup in paper units, its printable area and the unit.
struct PlotterSheet {
    pdf::SheetFrame frame;
    bool lineweights = true;
    bool transparency = false;
    std::shared_ptr<const zendral_model::PlotStyleTable> styles;
};

PlotterSheet plotter_sheet(const Drawing& drawing, const Space& space, const PageSetup& page,
                           const pdf::PdfOptions& options) {
    const double u = zendral_render::paper::paper_unit_mm(drawing, page);
    const auto side = [](double mm, double fallback) {
        return plotter_positive_finite(mm) ? std::min(mm, kPlotterMaxPageSideMm) : fallback;
    };
    const double a = side(page.widthMm, 215.9);
    const double b = side(page.heightMm, 279.4);
    const double w_mm = page.landscape ? std::max(a, b) : std::min(a, b);
    const double h_mm = page.landscape ? std::min(a, b) : std::max(a, b);
    const Vec2 paper{w_mm / u, h_mm / u};
    const auto margin = [&](std::size_t i) {
        const double m = page.marginsMm[i];
        return std::isfinite(m) && m > 0.0 ? m / u : 0.0;
    };
    Bounds2 printable{{0.0, 0.0}, paper};
    if (paper.x > margin(0) + margin(2) && paper.y > margin(1) + margin(3)) {
        printable = {{margin(0), margin(1)}, {paper.x - margin(2), paper.y - margin(3)}};
    }

    PlotterSheet out;
    out.frame = {printable, paper, u};
    out.lineweights = options.lineweights.value_or(space.is_model() ? true : page.lineweights);
    out.transparency = options.plot_transparency.value_or(page.plotTransparency);
    if (auto table = zendral_model::plotstyle::plot_style_table(drawing, page.plotStyleTable)) {
        out.styles = std::make_shared<const zendral_model::PlotStyleTable>(std::move(*table));
    }
    return out;
}

// A layout space under the name the drawing stores, since the renderer
// matches layout names exactly while the page setup ignores ASCII case.
Space plotter_stored_space(const Drawing& drawing, const Space& space) {
    if (space.is_model()) return space;
    for (const zendral_model::Layout& l : drawing.layouts) {
        if (zendral_base::utf8::ascii_iequal(l.name, *space.layout())) return Space::paper(l.name);
    }
    return space;
}

// The model-space window of the options when its corners are ordered.
std::optional<Bounds2> plotter_window(const Space& space, const pdf::PdfOptions& options) {
    if (!space.is_model() || !options.window || !plotter_ordered(*options.window)) {
        return std::nullopt;
    }
    return options.window;
}

// What the page shows, for the texts: a page fitted to what is drawn holds
// all of it (the chord tolerance on paper, `paper_tolerance`, tells them how
// small it may be shown), a window's page the paper around the window.
struct PlotterView {
    double paper_tolerance = 0.0;
    std::optional<Bounds2> window;
};

zendral_render::DisplayList plotter_build(const Drawing& drawing, const Space& space,
                                          const PlotterSheet& sheet, double tolerance,
                                          const PlotterView& view) {
    zendral_render::Options render;
    render.plot_styles = sheet.styles;
    render.tolerance = tolerance;
    if (view.paper_tolerance > 0.0)
        render.fitted = pdf::sheet_fitted(view.paper_tolerance, sheet.frame.printable);
    render.window = view.window;
    render.lineweights = sheet.lineweights;
    render.transparency = sheet.transparency;
    return zendral_render::build_space(drawing, space, render, true);
}

// What the PNG and the SVG devices start from: the options, the space under
// the name the drawing stores and its sheet.
struct PlotterStart {
    pdf::PdfOptions options;
    Space where;
    PlotterSheet sheet;
};

IoResult<PlotterStart> plotter_start(const Drawing& drawing, const Space& space,
                                     const json& json_options) {
    pdf::PdfOptions options = pdf::PdfOptions::from_json(json_options);
    auto setup = pdf::page_for(drawing, space, options);
    if (!setup) return fail(setup.error());
    Space where = plotter_stored_space(drawing, space);
    PlotterSheet sheet = plotter_sheet(drawing, where, *setup, options);
    return PlotterStart{std::move(options), std::move(where), std::move(sheet)};
}

} // namespace

IoResult<std::string> png(const Drawing& drawing, const Space& space, const json& json_options) {
    auto start = plotter_start(drawing, space, json_options);
    if (!start) return fail(start.error());
    const auto& [options, where, sheet] = *start;
    const double u = sheet.frame.unit_mm;

    auto size = raster_size(sheet.frame.paper, u, resolution_option(json_options));
    if (!size) return fail(size.error());
    const double ppk = size->pixels_per_unit;

    // A layout is fitted only when asked; otherwise its paper space is drawn
    // one to one and the "scale" option does not apply.
    const bool placed = where.is_model() || options.fit.value_or(false);
    const bool fit = options.fit.value_or(true);
    const std::optional<Bounds2> window = plotter_window(where, options);
    const auto scale_for = [&](const Bounds2& region) {
        return placed ? pdf::placement_scale(region, fit, sheet.frame.printable, options) : 1.0;
    };

    double s = 1.0;
    if (placed) s = scale_for(window.value_or(drawing.extents(where)));
    const double tolerance = std::max(kPngToleranceFraction / (s * ppk), kMinTolerance);

    PlotterView shown;
    if (placed && fit && !window && ppk > 0.0) shown.paper_tolerance = kPngToleranceFraction / ppk;
    if (placed && window)
        shown.window = pdf::sheet_paper_window(where, *window, true, s, sheet.frame, options);
    zendral_render::DisplayList list = plotter_build(drawing, where, sheet, tolerance, shown);
    const Bounds2 region = window.value_or(list.bounds);
    s = scale_for(region);
    zendral_render::pen::apply(list, u * s);

    const Vec2 c =
        ppk == 0.0 ? Vec2{0.0, 0.0} : Vec2{size->width / (2.0 * ppk), size->height / (2.0 * ppk)};
    zendral_render::raster::View view{c, ppk, size->width, size->height};
    if (placed) {
        const auto [origin, target] = pdf::placement(where, region, true, sheet.frame, options);
        const Vec2 shift =
            s == 0.0 ? Vec2{0.0, 0.0} : Vec2{(c.x - target.x) / s, (c.y - target.y) / s};
        view.center = {origin.x + shift.x, origin.y + shift.y};
        view.scale = s * ppk;
    }

    const zendral_render::raster::RasterOptions style{
        1.0f, sheet.lineweights ? static_cast<float>(ppk / u) : 0.0f, kPngBackground, true};
    auto bytes = zendral_render::raster::render_png(list, view, style);
    if (!bytes) return fail(IoError::message("render failed"));
    return std::string(bytes->begin(), bytes->end());
}

IoResult<std::string> svg(const Drawing& drawing, const Space& space, const json& json_options) {
    auto start = plotter_start(drawing, space, json_options);
    if (!start) return fail(start.error());
    const auto& [options, where, sheet] = *start;

    if (!where.is_model()) {
        // The whole sheet, in paper units; no pens, lineweights or margins.
        const Bounds2 whole{{0.0, 0.0}, sheet.frame.paper};
        return svg::export_window_with(drawing, where, whole, sheet.transparency);
    }

    const double u = sheet.frame.unit_mm;
    const bool fit = options.fit.value_or(true);
    const std::optional<Bounds2> window = plotter_window(where, options);
    const auto scale_for = [&](const Bounds2& region) {
        return pdf::placement_scale(region, fit, sheet.frame.printable, options);
    };
    double s = scale_for(window.value_or(drawing.extents(where)));
    double tolerance = std::max(kSvgToleranceMm / (s * u), kMinTolerance);
    if (std::isinf(tolerance)) tolerance = 0.001;

    // The SVG keeps all of a window's drawing (its view box is the window);
    // a fitted one measures its texts against the page.
    PlotterView shown;
    if (fit && !window) shown.paper_tolerance = kSvgToleranceMm / u;
    zendral_render::DisplayList list = plotter_build(drawing, where, sheet, tolerance, shown);
    s = scale_for(window.value_or(list.bounds));
    zendral_render::pen::apply(list, u * s);
    // The SVG keeps drawing coordinates: scale, centre and offset do not
    // move the content (which is why `route` refuses "center": false).
    return svg::export_list(list, window);
}

} // namespace zendral_io::plotter
