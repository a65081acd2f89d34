// The typed -PLOT. The answers change a copy of the sheet's page setup; the
// last one turns it into PLOT's arguments the way the Plot window does and
// runs PLOT, so a typed plot and one from the window make the same file.
#include "cmd/plot/dash_plot.hpp"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/layout/vp_props.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/plotter.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::plotters {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::PageSetup;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kPlotCommand = "plot";
// Enter has to be accepted wherever a value can be kept. A window corner has no default, so
// kCorner takes a point and nothing else.
constexpr Accept kPlotLine{.text = true, .enter = true};
constexpr Accept kCorner{.point = true};

// Whether a page setup's device text means no device.
bool no_device(std::string_view device) {
    // Trimming comes first, so a device text of blanks alone also counts as none. The match with
    // "None" is case-sensitive.
    const std::string_view d = utf8::trim(device);
    return d.empty() || d == "None";
}

// A question-by-question state machine: prompt() words the question that `at` names, and input()
// stores the answer in `page` or a corner and then moves `at` on. A refused answer returns its
// error before `at` moves, so the same question stands and the earlier answers are kept. Only the
// File step plots.
class DashPlot final : public Interactive {
  public:
    // The questions in asking order. A layout goes from Orientation straight to File; the two
    // corners come up only when the area is "window".
    enum class At { Device, Paper, Orientation, Area, Corner1, Corner2, Scale, File };

    std::string name() const override { return "-PLOT"; }
    EngineResult<Step> begin(Session& session) override;
    Prompt prompt(const Session& session) override;
    EngineResult<Step> input(Session& session, Input input) override;

  private:
    At at = At::Device;
    std::string layout = "Model"; // the sheet on screen
    // A private copy that the answers edit. It reaches the plot only through plot_args().
    PageSetup page;
    std::optional<Vec2> corner1;
    std::optional<Vec2> corner2;
    // Built once in begin(), and used when the file question is answered with Enter.
    std::string file_default;

    bool model() const { return layout == "Model"; }
    void list_devices(Session& session) const;
    void list_papers(Session& session) const;
    EngineResult<void> answer_device(const std::string& text);
    EngineResult<void> answer_paper(const std::string& text);
    EngineResult<void> answer_scale(const std::string& text);
    json plot_args(const std::string& path) const;
    At after_orientation() const { return model() ? At::Area : At::File; }
};

EngineResult<Step> DashPlot::begin(Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    // Both tests are needed before the layout is dereferenced. When no layout is shown, or the
    // drawing has none of that name, `layout` stays "Model" and the model space defaults apply.
    if (const auto shown = session.layout_space(); shown && drawing.layout(*shown) != nullptr) {
        layout = *shown;
        page = drawing.layout(*shown)->page;
        page.plotArea = "layout";
    } else {
        // Model space starts as the Plot window starts it: the extents,
        // scaled to fit, on A4 in a metric drawing.
        page.plotArea = "extents";
        page.scaleToFit = true;
        // A missing MEASUREMENT reads as 0, which leaves the paper PageSetup starts with.
        if (drawing.header.i64("MEASUREMENT", 0) == 1) {
            if (const auto* a4 = zendral_render::paper::paper_size("A4")) {
                page.paper = std::string(a4->name);
                page.widthMm = a4->width_mm;
                page.heightMm = a4->height_mm;
            }
        }
    }
    std::string stem = "Drawing";
    if ((*state)->path) {
        const std::filesystem::path p(*(*state)->path);
        const std::string own = p.stem().string();
        // The stem is empty for a path that ends in a separator, and "Drawing" then stands in.
        // Only the last extension is dropped, so "plan.v2.dwg" gives "plan.v2".
        if (!own.empty()) stem = own;
        file_default = (p.parent_path() / stem).string();
    } else {
        file_default = stem;
    }
    // For "/work/plan.dwg" and a layout "Sheet1", with "pdf" from page_output(), this gives
    // "/work/plan-Sheet1.pdf". A drawing without a path gets a bare name with no folder.
    file_default += "-" + layout + "." + page_output(page);
    session.echo(UserText("Plotting {layout}.", {{"layout", layout}}));
    return Step::Continue;
}

// The defaults here are for display: on Enter input() leaves the page value alone and does not
// read the shown text back.
Prompt DashPlot::prompt(const Session&) {
    switch (at) {
    case At::Device:
        return Prompt::make("Enter an output device name", kPlotLine)
            .kw({"?"})
            .with_default(no_device(page.device) ? std::string("None") : page.device);
    case At::Paper:
        return Prompt::make("Enter a paper size", kPlotLine).kw({"?"}).with_default(page.paper);
    case At::Orientation:
        return Prompt::make("Enter the drawing orientation", kPlotLine)
            .kw({"Portrait", "Landscape"})
            .with_default(page.landscape ? "Landscape" : "Portrait");
    case At::Area: {
        std::string area = page.plotArea;
        // Turns the stored "extents" into "Extents", the spelling of the keywords; input() lowers
        // it again. The guard keeps area[0] off an empty string, and the cast is there because
        // toupper is undefined for negative char values.
        if (!area.empty())
            area[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(area[0])));
        return Prompt::make("Enter what to plot", kPlotLine)
            .kw({"Display", "Extents", "Limits", "Window"})
            .with_default(area);
    }
    case At::Corner1:
        return Prompt::make("Specify the first corner of the window", kCorner);
    case At::Corner2: {
        Prompt p = Prompt::make("Specify the opposite corner", kCorner);
        // corner1 is set by now, as input() reaches Corner2 only after storing it.
        p.base = corner1;
        return p;
    }
    case At::Scale: {
        const std::string shown =
            page.scaleToFit ? std::string("Fit") : zendral_base::json_number(page.scale);
        return Prompt::make("Enter the plot scale (plotted millimeters per drawing unit)",
                            kPlotLine)
            .kw({"Fit"})
            .with_default(shown);
    }
    case At::File:
        return Prompt::make("Enter the file name to plot to", kPlotLine).with_default(file_default);
    }
    // Every At value returns above; this gives the function a result on the path after the switch.
    return Prompt::make("", kPlotLine);
}

void DashPlot::list_devices(Session& session) const {
    session.echo(UserText("Output devices: None"));
    for (const std::string& name : device_names()) session.echo("  " + name);
}

void DashPlot::list_papers(Session& session) const {
    session.echo(UserText("Paper sizes:"));
    // The same choice as in answer_paper(): a device that is found offers its own papers,
    // otherwise the general table applies.
    if (const auto device = find_device(page.device)) {
        for (const auto& paper : device->papers) session.echo("  " + paper.name);
        return;
    }
    for (const auto& paper : zendral_render::paper::PAPER_SIZES)
        session.echo("  " + std::string(paper.name));
}

EngineResult<void> DashPlot::answer_device(const std::string& text) {
    // page_device() works on a copy, so a refused name leaves `page` as it was, whatever had been
    // written before the failure.
    PageSetup changed = page;
    auto r = page_device(kPlotCommand, json{{"device", text}}, changed);
    if (!r) return fail(r.error());
    page = std::move(changed);
    return {};
}

EngineResult<void> DashPlot::answer_paper(const std::string& text) {
    if (const auto device = find_device(page.device)) {
        PageSetup changed = page;
        auto r = page_device(kPlotCommand, json{{"paper", text}}, changed);
        if (!r) return fail(r.error());
        // A false result without an error is a refusal too, and becomes the no_paper() message for
        // this device and text.
        if (!*r) return fail(no_paper(kPlotCommand, *device, text));
        page = std::move(changed);
        return {};
    }
    const auto* paper = zendral_render::paper::paper_size(text);
    if (paper == nullptr)
        return fail(
            EngineError::message(UserText("Unknown paper size {paper}.", {{"paper", text}})));
    // Name, width and height are set together so that they describe one sheet. The name is the
    // table's, not the typed spelling.
    page.paper = std::string(paper->name);
    page.widthMm = paper->width_mm;
    page.heightMm = paper->height_mm;
    return {};
}

EngineResult<void> DashPlot::answer_scale(const std::string& text) {
    // A plain number is read too, which the ratio reader leaves to JSON.
    std::optional<double> scale = layout::parse_scale(json(text));
    if (!scale) {
        // Reads "0.5" as 0.5, while zero, negative and non-finite numbers leave `scale` empty and
        // end in the error below. `page` is not touched until a scale is found.
        if (const auto n = zendral_model::parse_decimal_f64(text);
            n && std::isfinite(*n) && *n > 0.0)
            scale = *n;
    }
    if (!scale)
        return fail(
            EngineError::message(UserText("Requires a positive scale: a number, or a ratio such as 1:50.")));
    // Fit must go off with a typed scale, because plot_args() sends the scale only when fit is
    // off.
    page.scaleToFit = false;
    page.scale = *scale;
    return {};
}

// PLOT's arguments from the page, as the Plot window sends them: a layout
// plots its whole sheet, model space carries its area, scale and window.
json DashPlot::plot_args(const std::string& path) const {
    json args = {{"layout", layout},
                 {"landscape", page.landscape},
                 {"fit", page.scaleToFit},
                 {"lineweights", page.lineweights},
                 {"plotTransparency", page.plotTransparency},
                 {"path", path}};
    put_device_args(page, args);
    const std::string_view table = utf8::trim(page.plotStyleTable);
    // An empty table name, or "none" in any ASCII case, leaves the key out altogether.
    if (!table.empty() && !utf8::ascii_iequal(table, "none"))
        args["plotStyleTable"] = page.plotStyleTable;
    if (model()) {
        args["plotArea"] = page.plotArea;
        if (!page.scaleToFit) args["scale"] = page.scale;
        // The corners go out in the order picked, not sorted: (10,5) then (2,8) becomes
        // [[10,5],[2,8]].
        if (page.plotArea == "window" && corner1 && corner2)
            args["window"] = json::array(
                {json::array({corner1->x, corner1->y}), json::array({corner2->x, corner2->y})});
    }
    return args;
}

EngineResult<Step> DashPlot::input(Session& session, Input in) {
    // Tested ahead of everything else, so Escape ends the command at any question, the corners
    // included.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    // Corners are handled before the text is read, since they take only a point; text or Enter
    // here is an error and the corner is asked again.
    if (at == At::Corner1 || at == At::Corner2) {
        const auto* p = std::get_if<Input::Point>(&in.v);
        if (p == nullptr) return fail(EngineError::message(UserText("Requires a point.")));
        if (at == At::Corner1) {
            corner1 = p->p;
            at = At::Corner2;
        } else {
            corner2 = p->p;
            at = At::Scale;
        }
        return Step::Continue;
    }
    // A blank line is Enter; clicks and selections answer nothing here.
    const std::optional<std::string> typed = answer_text(in);
    // Returning without moving `at` leaves the same question open.
    if (!typed && !std::holds_alternative<Input::Enter>(in.v) &&
        !std::holds_alternative<Input::Text>(in.v))
        return Step::Continue;
    const std::string text = typed.value_or(std::string());
    const bool keep = text.empty();
    // Has to be built before `at` moves, because the typed word is matched against the keywords of
    // the question being answered.
    const Prompt shown = prompt(session);
    const std::optional<std::string> word = keep ? std::nullopt : shown.match_keyword(text);

    switch (at) {
    case At::Device:
        // Tested before answer_device(), so "?" is never looked up as a device name. After the
        // list the same question comes again.
        if (word == "?") {
            list_devices(session);
            return Step::Continue;
        }
        if (!keep) {
            if (auto r = answer_device(text); !r) return fail(r.error());
        }
        at = At::Paper;
        return Step::Continue;
    case At::Paper:
        if (word == "?") {
            list_papers(session);
            return Step::Continue;
        }
        if (!keep) {
            if (auto r = answer_paper(text); !r) return fail(r.error());
        }
        at = At::Orientation;
        return Step::Continue;
    case At::Orientation:
        if (!keep) {
            // Only a listed keyword will do here, unlike the device, paper and scale questions,
            // which also take free text.
            if (!word) return fail(EngineError::message(UserText("Invalid option keyword.")));
            page.landscape = *word == "Landscape";
        }
        at = after_orientation();
        return Step::Continue;
    case At::Area:
        if (!keep) {
            if (!word) return fail(EngineError::message(UserText("Invalid option keyword.")));
            // Stored in lower case because the test for "window" below and the one in plot_args()
            // compare with that spelling.
            page.plotArea = utf8::ascii_lower(*word);
        }
        // A window is asked for afresh: the page keeps no corners.
        at = page.plotArea == "window" ? At::Corner1 : At::Scale;
        return Step::Continue;
    case At::Scale:
        // Enter takes neither branch, so both the fit flag and the scale stay as they were.
        if (word == "Fit") {
            page.scaleToFit = true;
        } else if (!keep) {
            if (auto r = answer_scale(text); !r) return fail(r.error());
        }
        at = At::File;
        return Step::Continue;
    case At::File: {
        const std::string path = keep ? file_default : text;
        // A plot that fails (a folder that is not there, a file that may
        // not be replaced) says why and asks for the file again.
        auto plotted = layout::run_plot_row(session, plot_args(path));
        // `at` is still File and `page` is unchanged, so another file name can be tried without
        // answering the rest again.
        if (!plotted) return fail(plotted.error());
        // Made at once: said here. A plot queued behind the window's other
        // writes says it itself when its file is written.
        const json& made = plotted->get();
        // The shape is checked first because a result without a path is possible and must not be
        // read as one; the command ends either way.
        if (made.is_object() && made.contains("path") && made["path"].is_string())
            session.echo(UserText("Plotted {layout} to {file}",
                                  {{"layout", made.value("layout", layout)},
                                   {"file", made["path"].get<std::string>()}}));
        return Step::Done;
    }
    // Answered before the switch, and listed so that it names every At value.
    case At::Corner1:
    case At::Corner2:
        break;
    }
    return Step::Continue;
}

} // namespace

EngineResult<std::unique_ptr<Interactive>> start_dash_plot(const Session&) {
    // Each start makes a fresh object, so no answers carry over from an earlier run. The session
    // is first read in begin().
    return std::unique_ptr<Interactive>(std::make_unique<DashPlot>());
}

} // namespace zendral_engine::cmd::plotters
