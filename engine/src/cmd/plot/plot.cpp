// PLOT and EXPORTPDF: the options a device completes, the checks and
// completions of the plot itself, the plot hook and the delivery of its bytes.
// Nothing here changes the drawing or the session, so a failure at any step
// leaves both as they were.
#include "zendral_engine/cmd/plot/plot.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "cmd/layout/layout_lookup.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "cmd/layout/vp_props.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::PageSetup;
using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::Orientation;
using zendral_model::plotter::PlotterConfig;
namespace utf8 = zendral_base::utf8;

// The sheet on screen: the current layout tab, also while the user works in
// model space through one of its viewports (a plot of what is shown is a
// plot of the sheet), else model space.
zendral_model::Space plot_shown_space(const Session& session) {
    // The layout name is moved into the Space, so the result owns its name and does not depend on
    // the session afterwards.
    if (auto layout = session.layout_space())
        return zendral_model::Space::paper(std::move(*layout));
    return zendral_model::Space::model();
}

// The page setup of the layout that is plotted: the layout a text `layout`
// names, else the current layout tab. Null for model space, and for a name
// no layout has (the plot itself refuses that name).
EngineResult<const PageSetup*> plot_page(const Session& session, const json& args) {
    const PageSetup* none = nullptr;
    std::string name;
    // Three outcomes follow: the word "model" in any letter case gives null, another name is
    // looked up in the drawing, and no name falls back to the tab on screen.
    if (const auto layout = str_param(args, "layout")) {
        if (utf8::ascii_iequal(*layout, "model")) return none;
        name = std::string(*layout);
    } else {
        const zendral_model::Space current = plot_shown_space(session);
        if (current.is_model()) return none;
        // Dereferenced without a test because a space that is not model space carries a layout
        // name; the model case has returned just above.
        name = *current.layout();
    }
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    const zendral_model::Layout* found = (*doc)->drawing->layout(name);
    // An unknown layout name looks like model space to plot_options, which goes on completing the
    // options. The mistake is reported later, when plot_space resolves the same name in
    // prepare_plot.
    return found != nullptr ? &found->page : none;
}

} // namespace

// Turns a device into the plain output, resolution, paper size and margins that prepare_plot hands
// to the plot hook. The device named in the arguments goes before the one in the layout's page
// setup; with neither, the options come back as they were given. Arguments are copied first, so
// the caller's JSON is not altered.
EngineResult<json> plot_options(const Session& session, const json& args,
                                std::string_view command) {
    // A `device` that is not a text is left for the plot hook to ignore.
    std::optional<std::string_view> device_name;
    if (const auto given = str_param(args, "device")) device_name = utf8::trim(*given);

    auto page = plot_page(session, args);
    if (!page) return fail(page.error());

    std::optional<PlotterConfig> device;
    // A given name decides alone: an empty text or "none" means no device even when the page setup
    // has one, and an unknown name is an error.
    if (device_name) {
        if (!device_name->empty() && !utf8::ascii_iequal(*device_name, "none")) {
            device = find_device(*device_name);
            if (!device) return fail(unknown_device(command, *device_name));
        }
    } else if (*page != nullptr) {
        // An unknown device in the page setup is not an error, unlike one the caller typed: the
        // plot then goes on without a device. A drawing that names a printer absent here can still
        // be plotted.
        device = find_device((*page)->device);
    }

    json options = args.is_object() ? args : json::object();
    if (!device) return options;

    // The device has been resolved to the values set below, so its name is dropped from what the
    // hook receives.
    options.erase("device");
    // EXPORTPDF takes the resolution and paper of the device but keeps PDF as its output, even
    // when the device itself writes another format.
    options["output"] = command == "exportpdf"
                            ? std::string("pdf")
                            : std::string(zendral_model::plotter::plot_output_name(device->output));
    // Replaces a resolution the caller gave: once a device is in use, its own value counts.
    options["resolution"] = device->resolution;

    // The paper is chosen in this order: the one asked for by name, which the device must have;
    // then the layout's own, for which no size is written; then, for model space, the device's
    // default.
    const DevicePaper* paper = nullptr;
    if (const auto asked = str_param(args, "paper")) {
        paper = device_paper(*device, *asked);
        if (paper == nullptr) return fail(no_paper(command, *device, *asked));
    } else if (*page != nullptr) {
        // The layout's own paper stands; the device only chose the output.
        return options;
    } else {
        paper = device->default_paper();
        // A device without a default paper still leaves its output and resolution in the options;
        // only size, margins and orientation stay as the caller gave them.
        if (paper == nullptr) return options;
    }
    // From here the sheet is described by numbers, so the paper name goes and any width, height or
    // margins of the caller are overwritten.
    options.erase("paper");
    options["width"] = paper->width;
    options["height"] = paper->height;
    options["margins"] =
        json::array({paper->margins[0], paper->margins[1], paper->margins[2], paper->margins[3]});
    // The device's orientation is only a default for model space. A layout does not get it, and a
    // `landscape` from the caller stands, even when it is false.
    if (*page == nullptr && member(args, "landscape") == nullptr)
        options["landscape"] = device->orientation == Orientation::landscape;
    return options;
}

// The session's override wins over the option: 0 gives false and 2 gives true whatever the caller
// asked. With another value a boolean option is used, and nothing is returned when there is none,
// which makes prepare_plot remove the key.
std::optional<bool> plot_transparency(const Session& session, const json& options) {
    switch (session.settings.plotTransparencyOverride) {
    case 0:
        return false;
    case 2:
        return true;
    default:
        break;
    }
    const json* given = member(options, "plotTransparency");
    if (given != nullptr && given->is_boolean()) return given->get<bool>();
    return std::nullopt;
}

} // namespace zendral_engine::cmd::plotters

namespace zendral_engine::cmd::layout {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Space;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kPlotLayoutsMessage =
    "`layouts` must be a list of layout names or \"all\"";
constexpr std::string_view kPlotOffsetMessage =
    "`offset` must contain exactly two finite millimetre values within ±100000";
constexpr std::string_view kPlotSvgOffsetMessage =
    "model-space plot offsets are not supported for SVG; choose PDF/PNG or center the plot";
constexpr std::string_view kPlotScaleMessage =
    "`scale` must be positive: paper units per drawing unit, or a ratio such as \"1:50\"";
constexpr std::string_view kPlotLayoutAreaMessage =
    "a layout plots its whole sheet: `plotArea` must be layout";
constexpr std::string_view kPlotModelAreaMessage =
    "`plotArea` must be extents, display, limits or window (layouts: layout)";
constexpr std::string_view kPlotWindowMessage =
    "`plotArea` window needs `window`: [[x1, y1], [x2, y2]]";

// Applied to the absolute value of each offset component, so both -100000 and 100000 are still
// accepted.
constexpr double kPlotMaxOffsetMm = 100000.0;
// In drawing units. A window side must be longer than this, so two nearly equal coordinates count
// as an empty area.
constexpr double kPlotMinAreaSide = 1e-9;
// The limits of a drawing whose header has none.
constexpr Vec2 kPlotDefaultLimMin{0.0, 0.0};
constexpr Vec2 kPlotDefaultLimMax{12.0, 9.0};

// The sheets of a `layouts` option; none without one. The plot hook reads
// the option itself: the list only decides the result and the limits.
EngineResult<std::optional<std::vector<std::string>>>
plot_sheets(const Session& session, const json& options, std::string_view command) {
    const json* given = member(options, "layouts");
    // No `layouts` gives an empty optional, not an empty list: the caller then plots one space,
    // while an empty list is refused below.
    if (given == nullptr) return std::optional<std::vector<std::string>>();
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    const Drawing& drawing = *(*doc)->drawing;

    std::vector<std::string> sheets;
    if (given->is_string() && utf8::ascii_iequal(given->get_ref<const std::string&>(), "all")) {
        // The text "all" stands for the list all_sheets builds; any other value, a different text
        // included, goes to sheet_names to be checked.
        sheets = all_sheets(drawing);
    } else {
        auto named = sheet_names(command, drawing, *given, kPlotLayoutsMessage);
        if (!named) return fail(named.error());
        sheets = std::move(*named);
    }
    // Reached with "all" when model space is empty and the drawing has no layouts. prepare_plot
    // relies on this check when it takes the first sheet of the list.
    if (sheets.empty()) return fail(bad(command, "there are no sheets to plot"));
    if (sheets.size() > kMostPlotSheets)
        return fail(bad(command, "at most 256 sheets fit in one PDF"));
    return std::optional<std::vector<std::string>>(std::move(sheets));
}

// The space a text `layout` names (the stored name of a layout), else the
// sheet on screen.
EngineResult<Space> plot_space(const Session& session, const json& options,
                               std::string_view command) {
    const auto layout = str_param(options, "layout");
    // A `layout` that is not given as text therefore plots what is on screen instead of failing.
    if (!layout) return plotters::plot_shown_space(session);
    if (utf8::ascii_iequal(*layout, "model")) return Space::model();
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    auto stored = layout_name(command, *(*doc)->drawing, *layout);
    if (!stored) return fail(stored.error());
    return Space::paper(std::move(*stored));
}

// The type is tested before the value is read, because reading a number from a text would throw.
// [10, -5] passes; [10], [10, "5"] and [10, 100001] do not.
bool plot_offset_ok(const json& offset) {
    if (!offset.is_array() || offset.size() != 2) return false;
    return std::all_of(offset.begin(), offset.end(), [](const json& v) {
        if (!v.is_number()) return false;
        const double mm = v.get<double>();
        return std::isfinite(mm) && std::abs(mm) <= kPlotMaxOffsetMm;
    });
}

// The region of model space the screen shows: the stored model-space view
// (else the view of a space never shown) at the canvas's proportions.
EngineResult<Bounds2> plot_display(const Session& session) {
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    // Stays in use when no stored view belongs to model space; the loop stops at the first one
    // that does.
    View view = kDefaultView;
    for (const auto& [space, stored] : (*doc)->views) {
        if (space.is_model()) {
            view = stored;
            break;
        }
    }
    const Vec2 canvas = session.canvas_size;
    // A canvas without a usable size, such as 0 by 0 before anything is shown, would divide by
    // zero; the region is then a square with the view's height as its side.
    const bool proportioned =
        std::isfinite(canvas.x) && std::isfinite(canvas.y) && canvas.x > 0.0 && canvas.y > 0.0;
    // The view stores only a height, so the width follows from the canvas. A height of 9 on a
    // canvas of 1600 by 800 gives 9 * 1600 / 800 = 18, hence a region reaching 9 to each side of
    // the centre and 4.5 above and below it.
    const double width = proportioned ? view.height * canvas.x / canvas.y : view.height;
    const Vec2 half{width / 2.0, view.height / 2.0};
    return Bounds2{view.center - half, view.center + half};
}

// Falls back both when the variable is absent and when it holds something other than a point. Each
// corner is looked up by itself, so a header with only LIMMIN is combined with the default upper
// corner (12, 9).
Vec2 plot_limit(const Drawing& drawing, std::string_view name, Vec2 fallback) {
    const zendral_model::HVal* value = drawing.header.get(name);
    if (value == nullptr) return fallback;
    const auto* point = std::get_if<zendral_model::HVal::Point>(&value->value);
    return point != nullptr ? point->value.xy() : fallback;
}

// The model-space window a text `plotArea` names; none for the whole sheet
// of a layout, for the extents, and without a text `plotArea` (a `window`
// then goes to the plot hook as given).
EngineResult<std::optional<Bounds2>> plot_window(const Session& session, const json& options,
                                                 const Space& space, std::string_view command) {
    const auto given = str_param(options, "plotArea");
    if (!given) return std::optional<Bounds2>();
    const std::string area = utf8::ascii_lower(*given);
    // The space decides which words are valid: a layout takes only "layout", and model space
    // refuses that word with the message at the end of the chain.
    if (!space.is_model()) {
        if (area == "layout") return std::optional<Bounds2>();
        return fail(bad(command, kPlotLayoutAreaMessage));
    }

    Vec2 a;
    Vec2 b;
    if (area == "extents") {
        return std::optional<Bounds2>();
    } else if (area == "display") {
        auto shown = plot_display(session);
        if (!shown) return fail(shown.error());
        a = shown->min;
        b = shown->max;
    } else if (area == "limits") {
        auto doc = session.state();
        if (!doc) return fail(doc.error());
        a = plot_limit(*(*doc)->drawing, "LIMMIN", kPlotDefaultLimMin);
        b = plot_limit(*(*doc)->drawing, "LIMMAX", kPlotDefaultLimMax);
    } else if (area == "window") {
        const json* window = member(options, "window");
        // The array's shape is checked before its elements are read, and the second point is read
        // only when the first one is valid. Elements after the second are ignored.
        const std::optional<Vec2> p = window != nullptr && window->is_array() && window->size() >= 2
                                          ? point_value((*window)[0])
                                          : std::nullopt;
        const std::optional<Vec2> q = p ? point_value((*window)[1]) : std::nullopt;
        if (!p || !q) return fail(bad(command, kPlotWindowMessage));
        a = *p;
        b = *q;
    } else {
        return fail(bad(command, kPlotModelAreaMessage));
    }

    // The corners may come in either order: (10, 0) and (0, 20) become (0, 0) to (10, 20). The
    // limits of the header pass through here too, so swapped ones are put in order as well.
    const Bounds2 window{{std::min(a.x, b.x), std::min(a.y, b.y)},
                         {std::max(a.x, b.x), std::max(a.y, b.y)}};
    const bool finite = std::isfinite(window.min.x) && std::isfinite(window.min.y) &&
                        std::isfinite(window.max.x) && std::isfinite(window.max.y);
    // Display, limits and window share this test, so a drawing whose two limits are equal is
    // refused just like a window picked with no width.
    if (!finite || !(window.max.x - window.min.x > kPlotMinAreaSide) ||
        !(window.max.y - window.min.y > kPlotMinAreaSide))
        return fail(bad(command, "the plot area is empty"));
    return std::optional<Bounds2>(window);
}

} // namespace

// The order of this list is the page order for "all": model space first if it has entities, then
// layouts by tab order. The sort is stable, so layouts with equal tab orders keep their order in
// the drawing. Tabs B (2) and A (1) beside a filled model give Model, A, B.
std::vector<std::string> all_sheets(const Drawing& drawing) {
    std::vector<const zendral_model::Layout*> layouts;
    layouts.reserve(drawing.layouts.size());
    for (const zendral_model::Layout& l : drawing.layouts) layouts.push_back(&l);
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
    std::vector<std::string> out;
    out.reserve(layouts.size() + 1);
    if (!drawing.model.empty()) out.emplace_back("Model");
    for (const zendral_model::Layout* l : layouts) out.push_back(l->name);
    return out;
}

// Checks everything that can be refused before any plotting starts, and returns the work as
// functions to be run later along with the part of the result already known. No bytes are made
// here, so the caller decides when that happens.
EngineResult<PreparedPlot> prepare_plot(const Session& session, const json& options,
                                        std::string_view command) {
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->plot) return fail(bad(command, file::kNoPlotting));

    auto sheets = plot_sheets(session, options, command);
    if (!sheets) return fail(sheets.error());
    auto space = plot_space(session, options, command);
    if (!space) return fail(space.error());

    // A working copy of the options: the checks below read `options`, and the values they
    // normalize replace those in `hook`.
    json hook = options.is_object() ? options : json::object();

    if (const json* offset = member(options, "offset");
        offset != nullptr && !plot_offset_ok(*offset))
        return fail(bad(command, kPlotOffsetMessage));

    // An SVG plot of model space is refused only when `center` is explicitly false; without that
    // key the plot goes on.
    if (space->is_model()) {
        const auto output = str_param(options, "output");
        const json* center = member(options, "center");
        if (output && utf8::ascii_iequal(*output, "svg") && center != nullptr &&
            center->is_boolean() && !center->get<bool>())
            return fail(bad(command, kPlotSvgOffsetMessage));
    }

    if (const json* scale = member(options, "scale")) {
        const std::optional<double> value = parse_scale(*scale);
        if (!value) return fail(bad(command, kPlotScaleMessage));
        // The hook receives a number here, whether the caller wrote one or a ratio as text.
        hook["scale"] = *value;
    }

    auto window = plot_window(session, options, *space, command);
    if (!window) return fail(window.error());
    // Two levels are tested: the result above for an error, this optional for a window. With no
    // window computed, a `window` in the options reaches the hook unchanged.
    if (*window) {
        const Bounds2& w = **window;
        hook["window"] =
            json::array({json::array({w.min.x, w.min.y}), json::array({w.max.x, w.max.y})});
    }

    // The key is removed when neither the override nor a boolean option decides, so a value of
    // another type, such as a text, does not reach the hook.
    if (const std::optional<bool> transparency = plotters::plot_transparency(session, options))
        hook["plotTransparency"] = *transparency;
    else
        hook.erase("plotTransparency");

    auto doc = session.state();
    if (!doc) return fail(doc.error());
    // Plotted from the drawing as it is now, whatever is done to it while
    // the bytes are made.
    const DrawingPtr snapshot = (*doc)->drawing;

    json result = json::object();
    // Several sheets are reported under the name of the first: `layouts` of ["A", "B"] gives
    // layout "A" and pages 2.
    if (*sheets) {
        result["layout"] = (*sheets)->front();
        result["pages"] = (*sheets)->size();
    } else {
        const std::string* layout = space->layout();
        result["layout"] = layout != nullptr ? *layout : std::string("Model");
        result["pages"] = 1;
    }
    std::optional<std::string> target;
    if (const auto path = str_param(options, "path")) target = std::string(*path);
    // The plot of a file is written as it is made.
    const json to_hook = target ? hook : json();
    writes::Output output{std::string(command), {}, std::move(target),
                          [snapshot, space = *space, hook = std::move(hook)]() -> writes::Bytes {
                              return file::plot(*snapshot, space, hook);
                          },
                          {}, {}};
    // Only a plot with a target gets the function that writes through `put` piece by piece; one
    // without a path has just the function returning all its bytes.
    if (output.target) {
        output.make_to = [snapshot, space = *space,
                          hook = to_hook](const zendral_base::disk::Put& put) {
            return file::plot_to(*snapshot, space, hook, put);
        };
    }
    return PreparedPlot{std::move(output), JsonValue(std::move(result))};
}

// `bytes` is the size of the plot itself, not of the longer base64 text. A result has either
// `path` or `data`, never both.
JsonValue plotted(const JsonValue& prepared, writes::Made& made) {
    json result = prepared.get();
    result["bytes"] = made.size;
    if (made.target) {
        result["path"] = *made.target;
    } else {
        result["data"] = file::base64_encode(made.bytes);
    }
    return JsonValue(std::move(result));
}

EngineResult<JsonValue> run_plot(Session& session, const json& options, std::string_view command) {
    auto prepared = prepare_plot(session, options, command);
    if (!prepared) return fail(prepared.error());
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    // The target and the layout name are copied out now because the output and the result they
    // come from are moved into the work below, while the closing message still needs them.
    const std::optional<std::string> target = prepared->output.target;
    const std::string layout = prepared->result.get().value("layout", std::string("Model"));

    writes::Work work;
    work.verb = writes::Verb::Plotting;
    work.name = target ? writes::shown_name(*target) : (*doc)->name;
    work.outputs.push_back(std::move(prepared->output));
    // Runs after the outputs are made and adds size and destination to the result that
    // prepare_plot began. It owns that result, since this function's locals may be gone by then.
    work.finish = [result = std::move(prepared->result)](
                      Session&, std::vector<writes::Made> made) -> EngineResult<JsonValue> {
        if (made.empty()) return fail(bad("plot", "nothing was plotted"));
        return plotted(result, made.front());
    };
    // Only a plot to a file gets this line; one returned as data has no path to show.
    if (target)
        work.done_line = UserText("Plotted {layout} to {path}", {{"layout", layout}, {"path", *target}});
    return writes::perform(session, std::move(work));
}

namespace {

// The device is resolved first because prepare_plot checks the completed options, for instance the
// output the device chose against the SVG rule.
EngineResult<JsonValue> plot_adapter(Session& session, const json& args, std::string_view command) {
    auto options = plotters::plot_options(session, args, command);
    if (!options) return fail(options.error());
    return run_plot(session, *options, command);
}

} // namespace

EngineResult<JsonValue> run_plot_row(Session& session, const json& args) {
    return plot_adapter(session, args, "plot");
}

// Differs from PLOT only in the command name, which fixes the output when a device is used and
// appears in the error messages.
EngineResult<JsonValue> run_exportpdf_row(Session& session, const json& args) {
    return plot_adapter(session, args, "exportpdf");
}

} // namespace zendral_engine::cmd::layout
