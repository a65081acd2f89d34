// The plot hook's entry: checks the options, applies a layout's plot margins
// and hands the sheet to the PDF, PNG or SVG output.
#include <nlohmann/json.hpp>

#include <optional>

#include "zendral_base/utf8.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_io/plotter.hpp"

namespace zendral_io::plotter {

using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Space;

namespace {

// A layout's plot margins replace its page-setup margins in a private copy;
// the copy shares the entity stores, so its cost does not grow with the
// drawing, and the caller's drawing is left alone. None: the drawing as it is.
std::optional<Drawing> with_plot_margins(const Drawing& drawing, const Space& space,
                                         const nlohmann::json& options) {
    std::optional<Drawing> with_margins;
    if (const std::string* name = space.layout(); name && options.is_object()) {
        if (const auto margins = margins_option(options)) {
            with_margins = drawing;
            for (zendral_model::Layout& l : with_margins->layouts) {
                if (zendral_base::utf8::ascii_iequal(l.name, *name)) {
                    l.page.marginsMm = *margins;
                    break;
                }
            }
        }
    }
    return with_margins;
}

// The output the options choose, once the offset check has passed.
IoResult<PlotOutput> checked_output(const Space& space, const nlohmann::json& options) {
    if (auto offset = pdf::validate_plot_offset_json(options); !offset) {
        return fail(offset.error());
    }
    return route(space, options);
}

} // namespace

IoResult<std::string> plot(const Drawing& drawing, const Space& space,
                           const nlohmann::json& options) {
    auto output = checked_output(space, options);
    if (!output) return fail(output.error());
    const std::optional<Drawing> with_margins = with_plot_margins(drawing, space, options);
    const Drawing& source = with_margins ? *with_margins : drawing;

    switch (*output) {
    case PlotOutput::png:
        return png(source, space, options);
    case PlotOutput::svg:
        return svg(source, space, options);
    case PlotOutput::pdf:
        break;
    }
    return pdf::plot(source, space, options);
}

IoResult<void> plot_to(const Drawing& drawing, const Space& space, const nlohmann::json& options,
                       const zendral_base::disk::Put& put) {
    auto output = checked_output(space, options);
    if (!output) return fail(output.error());
    if (*output != PlotOutput::pdf) {
        // An image is made whole before it is compressed.
        auto bytes = plot(drawing, space, options);
        if (!bytes) return fail(bytes.error());
        (void)put(*bytes);
        return {};
    }
    const std::optional<Drawing> with_margins = with_plot_margins(drawing, space, options);
    auto made = pdf::plot_to(with_margins ? *with_margins : drawing, space, options, put);
    if (!made) return fail(made.error());
    return {};
}

} // namespace zendral_io::plotter
