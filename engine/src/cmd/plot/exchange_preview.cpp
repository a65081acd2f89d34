// PREVIEW: the sheet of a space drawn as a PNG image. The page setup is a
// private copy and the display list is built for this call only, so nothing
// of the drawing, its layouts or the session changes.
#include "cmd/plot/exchange_preview.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/layout/layout_lookup.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_engine::cmd::exchange {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::PageSetup;
using zendral_model::Space;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kPreview = "preview";

constexpr double kPreviewMaxSideMm = 100000.0;
constexpr double kPreviewDefaultWidthMm = 215.9;
constexpr double kPreviewDefaultHeightMm = 279.4;
constexpr double kPreviewMinExtent = 1e-12;     // drawing units, when fitting
constexpr double kPreviewMinWindow = 1e-9;      // drawing units, when rendering
constexpr double kPreviewFallbackTolerance = 0.01;
constexpr zendral_color::Rgb kPreviewPaper{255, 255, 255};

bool preview_positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// A key's boolean; none when it is missing or not a boolean.
std::optional<bool> preview_flag(const json& args, std::string_view key) {
    const json* value = member(args, key);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

// The space a text `layout` names: "model" in any ASCII case, else a layout
// under its stored name. Without one, the space the user works in.
EngineResult<Space> preview_space(const Session& session, const Drawing& drawing,
                                  const json& args) {
    const auto layout = str_param(args, "layout");
    if (!layout) return session.space();
    if (utf8::ascii_iequal(*layout, "model")) return Space::model();
    auto stored = layout::layout_name(kPreview, drawing, *layout);
    if (!stored) return fail(stored.error());
    return Space::paper(std::move(*stored));
}

// The page: model space's default page setup (ISO A4 in a metric drawing),
// else a copy of the layout's; then `paper` and `landscape`.
EngineResult<PageSetup> preview_page(const Drawing& drawing, const Space& space,
                                     const json& args) {
    PageSetup page;
    if (space.is_model()) {
        if (zendral_render::paper::paper_unit_mm(drawing) == 1.0) {
            if (const auto* a4 = zendral_render::paper::paper_size("A4")) {
                page.paper = std::string(a4->name);
                page.widthMm = a4->width_mm;
                page.heightMm = a4->height_mm;
            }
        }
    } else if (const zendral_model::Layout* layout = drawing.layout(*space.layout())) {
        page = layout->page;
    }
    if (const auto name = str_param(args, "paper")) {
        const auto* paper = zendral_render::paper::paper_size(*name);
        if (paper == nullptr)
            return fail(bad(kPreview, "unknown paper size `" + std::string(*name) + "`"));
        page.paper = std::string(paper->name);
        page.widthMm = paper->width_mm;
        page.heightMm = paper->height_mm;
    }
    if (const auto landscape = preview_flag(args, "landscape")) page.landscape = *landscape;
    return page;
}

// The sheet in drawing units: its size after orientation and the printable
// area inside the margins (the whole sheet when the margins leave none).
struct PreviewSheet {
    Vec2 size;
    Bounds2 printable;
};

PreviewSheet preview_sheet(const PageSetup& page, double unit_mm) {
    const auto side = [](double mm, double fallback) {
        return preview_positive_finite(mm) ? std::min(mm, kPreviewMaxSideMm) : fallback;
    };
    const double a = side(page.widthMm, kPreviewDefaultWidthMm);
    const double b = side(page.heightMm, kPreviewDefaultHeightMm);
    const double w = (page.landscape ? std::max(a, b) : std::min(a, b)) / unit_mm;
    const double h = (page.landscape ? std::min(a, b) : std::max(a, b)) / unit_mm;
    const auto margin = [&](std::size_t i) {
        const double m = page.marginsMm[i];
        return std::isfinite(m) && m >= 0.0 ? m / unit_mm : 0.0;
    };
    const double left = margin(0);
    const double bottom = margin(1);
    const double right = margin(2);
    const double top = margin(3);
    PreviewSheet sheet{{w, h}, {{0.0, 0.0}, {w, h}}};
    if (left + right < w && bottom + top < h)
        sheet.printable = {{left, bottom}, {w - right, h - top}};
    return sheet;
}

// The image width: a non-negative integer `width` within the side limits,
// else the default.
std::uint32_t preview_width(const json& args) {
    const json* given = member(args, "width");
    if (given == nullptr) return kPreviewDefaultWidth;
    std::uint64_t asked = 0;
    if (given->is_number_unsigned()) {
        asked = given->get<std::uint64_t>();
    } else if (given->is_number_integer() && given->get<std::int64_t>() >= 0) {
        asked = static_cast<std::uint64_t>(given->get<std::int64_t>());
    } else {
        return kPreviewDefaultWidth;
    }
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(asked, kPreviewMinSide, kPreviewMaxSide));
}

// The height for the sheet's proportions, rounded half away from zero.
std::uint32_t preview_height(std::uint32_t width, Vec2 sheet) {
    const double exact = std::round(width * sheet.y / sheet.x);
    if (!std::isfinite(exact)) return width;
    return static_cast<std::uint32_t>(std::clamp(exact, static_cast<double>(kPreviewMinSide),
                                                 static_cast<double>(kPreviewMaxSide)));
}

// The scale that fits a region into the printable area; 1 when that is not
// a positive finite number.
double preview_fit_scale(const Bounds2& region, const Bounds2& printable) {
    const double rw = std::max(region.max.x - region.min.x, kPreviewMinExtent);
    const double rh = std::max(region.max.y - region.min.y, kPreviewMinExtent);
    const double s = std::min((printable.max.x - printable.min.x) / rw,
                              (printable.max.y - printable.min.y) / rh);
    return preview_positive_finite(s) ? s : 1.0;
}

} // namespace

EngineResult<JsonValue> run_preview(Session& session, const json& args) {
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    const Drawing& drawing = *(*doc)->drawing;

    auto space = preview_space(session, drawing, args);
    if (!space) return fail(space.error());
    auto page = preview_page(drawing, *space, args);
    if (!page) return fail(page.error());
    const bool model = space->is_model();

    const double unit_mm = zendral_render::paper::paper_unit_mm(drawing, *page);
    const PreviewSheet sheet = preview_sheet(*page, unit_mm);
    const bool lineweights = preview_flag(args, "lineweights").value_or(model || page->lineweights);
    const bool transparency =
        plotters::plot_transparency(session, args).value_or(page->plotTransparency);
    const bool fit = preview_flag(args, "fit").value_or(model);

    const std::uint32_t width = preview_width(args);
    const std::uint32_t height = preview_height(width, sheet.size);

    // A first scale sets the curve tolerance to half a pixel.
    double s = 1.0;
    if (const json* scale = member(args, "scale"); scale != nullptr && scale->is_number())
        if (const double given = scale->get<double>(); preview_positive_finite(given)) s = given;
    if (fit) {
        if (const Bounds2 extents = drawing.extents(*space); !extents.is_empty())
            s = preview_fit_scale(extents, sheet.printable);
    }
    double tolerance = 0.5 / (s * width / sheet.size.x);
    if (!preview_positive_finite(tolerance)) tolerance = kPreviewFallbackTolerance;

    zendral_render::Options options;
    options.tolerance = tolerance;
    options.lineweights = lineweights;
    options.transparency = transparency;
    // A fitted sheet holds all that is drawn: its texts measure themselves
    // against it, at half a pixel of the sheet.
    if (fit) {
        const double diagonal = std::hypot(sheet.printable.width(), sheet.printable.height());
        const double fitted = 0.5 * sheet.size.x / width / diagonal;
        if (preview_positive_finite(fitted)) options.fitted = fitted;
    }
    const zendral_render::DisplayList list =
        zendral_render::build_space(drawing, *space, options, true);

    // Sheet point = p + (drawing point - c) * s.
    Vec2 c{0.0, 0.0};
    Vec2 p{0.0, 0.0};
    if (!model && !fit) {
        // Paper space scaled from the sheet's lower-left corner.
    } else {
        if (!list.bounds.is_empty()) {
            c = list.bounds.center();
            if (fit) s = preview_fit_scale(list.bounds, sheet.printable);
        } else if (fit) {
            s = 1.0;
        }
        p = sheet.printable.center();
    }

    const auto to_drawing = [&](Vec2 corner) {
        if (s == 0.0) return c;
        return Vec2{(corner.x - p.x) / s + c.x, (corner.y - p.y) / s + c.y};
    };
    const Vec2 a = to_drawing({0.0, 0.0});
    const Vec2 b = to_drawing(sheet.size);
    const Bounds2 window{{std::min(a.x, b.x), std::min(a.y, b.y)},
                         {std::max(a.x, b.x), std::max(a.y, b.y)}};
    if (!std::isfinite(window.min.x) || !std::isfinite(window.min.y) ||
        !std::isfinite(window.max.x) || !std::isfinite(window.max.y))
        return fail(bad(kPreview, "the drawing is too large to preview at this scale"));

    const double ww = std::max(window.max.x - window.min.x, kPreviewMinWindow);
    const double wh = std::max(window.max.y - window.min.y, kPreviewMinWindow);
    double pixels = std::min(width / ww, height / wh);
    if (!preview_positive_finite(pixels)) pixels = 1.0;
    double lw_px_per_mm = lineweights ? width / (sheet.size.x * unit_mm) : 0.0;
    if (!std::isfinite(lw_px_per_mm)) lw_px_per_mm = 0.0;

    const zendral_render::raster::View view{window.center(), pixels, width, height};
    const zendral_render::raster::RasterOptions style{
        1.0f, static_cast<float>(lw_px_per_mm), kPreviewPaper, true};
    const auto png = zendral_render::raster::render_png(list, view, style);
    if (!png) return fail(bad(kPreview, "rendering the preview failed"));

    const std::string* layout = space->layout();
    json result = {
        {"data", file::base64_encode(std::string_view(
                     reinterpret_cast<const char*>(png->data()), png->size()))},
        {"height", height},
        {"landscape", page->landscape},
        {"layout", layout != nullptr ? *layout : std::string("Model")},
        {"paper", page->paper},
        {"width", width},
    };
    return JsonValue(std::move(result));
}

} // namespace zendral_engine::cmd::exchange
