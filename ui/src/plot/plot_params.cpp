/*
 * Turns the Plot window's state into the JSON arguments of `plot`, for a real plot or a PNG
 * preview, and supplies the page handling around it. plot_page makes the private page for a
 * target, apply_page_change puts single edits into it, and plot_params reads the result. The
 * functions keep nothing between calls, and lengths are in millimetres. Numbers that are not
 * finite leave as JSON null.
 */
#include "plot/plot_params.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "plot/page_rows.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {

namespace {

using nlohmann::json;

// Counted in characters, not bytes: 260 two-byte letters take 520 bytes and still fit.
constexpr std::size_t kMostStyleTableChars = 260;
constexpr double kPreviewDots = 1600.0;
constexpr double kPreviewLeastDpi = 50.0;
constexpr double kPreviewMostDpi = 300.0;
constexpr const char* kCaptionDot = " \xC2\xB7 "; // " · "

// JSON has no notation for infinity or NaN, so such a value becomes null here.
json number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json pair(const std::array<double, 2>& p) {
    return json::array({number(p[0]), number(p[1])});
}

// The first `most` characters of a UTF-8 text (a broken byte counts as one).
std::string first_chars(const std::string& text, std::size_t most) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // where a new character starts and splits none. With most = 2, "aéb" counts a and é, then
        // stops at b and returns its first three bytes, "aé".
        if ((byte & 0xC0) != 0x80) {
            if (chars == most) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

} // namespace

json plot_params(const PlotState& state, PlotMode mode, double resolution) {
    const zendral_model::PageSetup& page = state.page;
    json out = json::object();
    out["layout"] = state.layout;
    out["landscape"] = page.landscape;
    out["fit"] = page.scaleToFit;
    out["lineweights"] = page.lineweights;
    out["plotTransparency"] = page.plotTransparency;

    // Needed in both modes: a preview is written as PNG, yet has to leave out the centring and
    // offset just as the SVG plot will.
    const std::string output = zendral_engine::cmd::plotters::page_output(page);

    if (mode == PlotMode::Plot) {
        zendral_engine::cmd::plotters::put_device_args(page, out);
    } else {
        // The preview bypasses the page's device, so the sheet size and margins are passed
        // outright. The resolution argument is used in this mode only.
        out["device"] = "None";
        out["output"] = "png";
        out["resolution"] = number(resolution);
        out["width"] = number(page.widthMm);
        out["height"] = number(page.heightMm);
        json margins = json::array();
        for (double m : page.marginsMm) margins.push_back(number(m));
        out["margins"] = std::move(margins);
    }

    if (!style_table_unset(page.plotStyleTable)) out["plotStyleTable"] = page.plotStyleTable;

    // A layout plots its whole sheet: none of the model-space placement.
    if (state.layout == "Model") {
        out["plotArea"] = page.plotArea;
        // The offset is sent only when centring is off, since a centred plot has no use for it.
        if (output != "svg") {
            out["center"] = state.center;
            if (!state.center) out["offset"] = pair(state.offset);
        }
        // A scale is sent only without fit, and the corners below only for the "window" area.
        if (!page.scaleToFit) out["scale"] = number(page.scale);
        if (page.plotArea == "window")
            out["window"] = json::array({pair(state.window[0]), pair(state.window[1])});
    }
    return out;
}

std::vector<std::string> plot_targets(const zendral_model::Drawing& drawing) {
    std::vector<const zendral_model::Layout*> sorted;
    sorted.reserve(drawing.layouts.size());
    for (const zendral_model::Layout& l : drawing.layouts) sorted.push_back(&l);
    // Equal tabOrder values keep the drawing's order. "Model" is put in front afterwards, so the
    // list is never empty.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
    std::vector<std::string> out{"Model"};
    for (const auto* l : sorted) out.push_back(l->name);
    return out;
}

zendral_model::PageSetup plot_page(const zendral_model::Drawing& drawing,
                                   std::string_view target) {
    for (const zendral_model::Layout& l : drawing.layouts) {
        if (l.name == target) {
            // A copy, so edits in the Plot window do not reach the drawing. The area is set to
            // "layout" whatever was stored, as it is the only one offered for a layout.
            zendral_model::PageSetup page = l.page;
            page.plotArea = "layout";
            return page;
        }
    }
    // Used for Model and for a name that matches no layout. MEASUREMENT 1 marks a metric drawing,
    // which starts on A4; otherwise the default paper of PageSetup stays.
    zendral_model::PageSetup page;
    page.plotArea = "extents";
    page.scaleToFit = true;
    if (drawing.header.i64("MEASUREMENT", 0) == 1) {
        if (const auto* a4 = zendral_render::paper::paper_size("A4")) {
            page.paper = std::string(a4->name);
            page.widthMm = a4->width_mm;
            page.heightMm = a4->height_mm;
        }
    }
    return page;
}

void apply_page_change(zendral_model::PageSetup& page, std::string_view key, const json& value) {
    namespace plotters = zendral_engine::cmd::plotters;
    // A value that is not a boolean counts as false.
    const auto flag = [&value] { return value.is_boolean() && value.get<bool>(); };
    if (key == "device") {
        // On a copy: a refused device may leave half a change behind.
        zendral_model::PageSetup copy = page;
        if (plotters::page_device("plot", json{{"device", value}}, copy)) page = std::move(copy);
    } else if (key == "paper") {
        // The paper is first tried as one of the page's device, on a copy. If that does not settle
        // it, a standard size of that name is used, and a name unknown to both leaves the page as
        // it was.
        zendral_model::PageSetup copy = page;
        const auto settled = plotters::page_device("plot", json{{"paper", value}}, copy);
        if (settled && *settled) {
            page = std::move(copy);
        } else if (value.is_string()) {
            if (const auto* std_paper =
                    zendral_render::paper::paper_size(value.get_ref<const std::string&>())) {
                page.paper = std::string(std_paper->name);
                page.widthMm = std_paper->width_mm;
                page.heightMm = std_paper->height_mm;
            }
        }
    } else if (key == "landscape") {
        page.landscape = flag();
    } else if (key == "scaleToFit") {
        page.scaleToFit = flag();
    } else if (key == "center") {
        page.center = flag();
    } else if (key == "lineweights") {
        page.lineweights = flag();
    } else if (key == "plotTransparency") {
        page.plotTransparency = flag();
    } else if (key == "plotArea") {
        page.plotArea = value.is_string() ? value.get<std::string>() : std::string("extents");
    } else if (key == "scale") {
        if (value.is_number()) {
            // Zero, negative and non-finite scales are ignored and the old one stays; 1:50 arrives
            // as 0.02.
            const double v = value.get<double>();
            if (std::isfinite(v) && v > 0.0) page.scale = v;
        }
    } else if (key == "plotStyleTable") {
        page.plotStyleTable = value.is_string()
                                  ? first_chars(value.get_ref<const std::string&>(),
                                                kMostStyleTableChars)
                                  : std::string();
    }
}

bool plotter_unknown(std::string_view device) {
    const std::string_view name = zendral_base::utf8::trim(device);
    // An empty name or "none" means that no plotter was chosen, which differs from naming a
    // missing one.
    if (name.empty() || zendral_base::utf8::ascii_iequal(name, "none")) return false;
    return !zendral_engine::cmd::plotters::find_device(name).has_value();
}

std::string device_output(const std::vector<zendral_model::plotter::PlotterConfig>& devices,
                          std::string_view device) {
    // Matches without regard to ASCII case but does not trim. A name not in the list, such as an
    // unset device, counts as PDF.
    if (const auto* d = find_choice(devices, device))
        return std::string(zendral_model::plotter::plot_output_name(d->output));
    return "pdf";
}

std::string plot_file_name(std::string_view stem, std::string_view layout,
                           std::string_view ext) {
    // Stem "Plan", layout "A1" and "pdf" give "Plan-A1.pdf"; an empty stem gives "Drawing-A1.pdf".
    std::string out(stem.empty() ? std::string_view("Drawing") : stem);
    out += '-';
    out += layout;
    out += '.';
    out += ext;
    return out;
}

double preview_resolution(const zendral_model::PageSetup& page) {
    // Starting at 1 mm keeps the division below away from zero and negative sides, and NaN sides
    // are skipped.
    double longer = 1.0;
    for (double side : {page.widthMm, page.heightMm})
        if (!std::isnan(side)) longer = std::max(longer, side);
    // Aims at 1600 dots along the longer side. A4 at 297 mm is 11.69 inches, giving about 137 dpi;
    // 1189 mm would give 34 and is raised to 50, and 100 mm would give 406 and is lowered to 300.
    const double r = kPreviewDots / (longer / 25.4);
    return std::clamp(r, kPreviewLeastDpi, kPreviewMostDpi);
}

std::string preview_caption(std::string_view layout, const zendral_model::PageSetup& page) {
    std::string out(layout);
    out += kCaptionDot;
    out += page.paper;
    // Only landscape is named: "A1 · A4 · landscape", but "A1 · A4" for portrait.
    if (page.landscape) {
        out += kCaptionDot;
        out += "landscape";
    }
    return out;
}

std::string sheet_size_text(const zendral_model::PageSetup& page) {
    // Only the label is wanted, so the sheet is laid out in an area of zero size.
    return sheet_layout(page, 0.0f, 0.0f).label;
}

} // namespace zendral_ui::managers
