// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/plot/dash_plot.hpp"
#include "cmd/plot/exchange_preview.hpp"
#include "cmd/plot/page_setup.hpp"
#include "cmd/plot/pdfbook.hpp"
#include "cmd/plot/plot_window.hpp"
#include "cmd/plot/plotstyle.hpp"
#include "cmd/plot/plotter_manager.hpp"
#include "cmd/plot/publish.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"

namespace zendral_engine::rows {

// Builds four rows. Both `plot` and `-plot` run `run_plot_row`, so a call with JSON arguments
// takes the same route under either name. `-plot` alone also passes `start_dash_plot`, which
// supplies its typed prompts. `exportpdf` has a handler of its own, though its help text refers
// back to PLOT for the meaning of the shared arguments.
Rows page_plot_specs() {
    // The order in this list is the order of the table, so a row put in the middle moves those
    // after it. `pagesetup` is the one row here without `.no_undo()`. The raw strings end only at
    // `)~"`, so help text can hold quotes and parentheses as they are. The help of `exportpdf` is
    // made of adjacent literals joined without a separator, so each piece has to bring its own
    // space or punctuation.
    return {
        wired(
            row<"pagesetup">(
                "Page Setup Manager...", {"File", "Page Setup Manager..."},
                R"~({layout?: current, device?: plotter name (PLOTTERMANAGER) | "None", paper?: the device's paper | "A4"|"A3"|"Letter"|"ANSI B"|…, width?, height? (mm), landscape?, margins?: [l,b,r,t] mm, lineweights?, plotArea?, scale?, scaleToFit?, center?, plotStyleTable?: "monochrome.ctb"|"grayscale.ctb"|"default.ctb"|"None"|…, displayPlotStyles?: bool, plotTransparency?: bool})~"),
            &cmd::layout::run_pagesetup),
        wired(
            row<"plot">(
                "Print...", {"File", "Print..."},
                R"~({path? (else returns base64 `data`), layout?: current|"Model", paper?, landscape?, fit?: bool, scale?: number | "1:50", center?: bool (Model, default true), offset?: [x,y] mm (Model, when center is false; each within ±100000), lineweights?: bool, plotTransparency?: bool (default: the page setup's; PLOTTRANSPARENCYOVERRIDE 0/2 overrides it), plotArea?: extents|display|limits|window (Model) | layout, window?: [[x1,y1],[x2,y2]]} (typed or from the menu: the Plot dialog))~")
                .key("Ctrl+P")
                .alias({"print"})
                .no_undo(),
            &cmd::layout::run_plot_row),
        wired(row<"-plot">("Plot", {},
                           "as PLOT (typed: device, paper, orientation, plot area and scale in "
                           "model space, then the file, each defaulting to the sheet's page setup)")
                  .machine()
                  .no_undo(),
              &cmd::layout::run_plot_row, &cmd::plotters::start_dash_plot),
        wired(row<"exportpdf">(
                  "Export to PDF...", {"File", "Export to PDF..."},
                  "{path? (else returns base64 `data`), layout?, paper?, landscape?, fit?, "
                  "scale?, center?: "
                  "bool (Model, default true), offset?: [x,y] mm (Model, when center is "
                  "false; each within "
                  "±100000), lineweights?, plotTransparency?, plotArea?, window?} (as PLOT)")
                  .no_undo(),
              &cmd::layout::run_exportpdf_row),
    };
}

// Both handlers report as well as change: `plotstyle` without a name reports the current style,
// and `stylesmanager` without an action lists the tables. Neither row carries `.no_undo()`, since
// other arguments to the same command edit the drawing. Whether a given call counts as a change is
// therefore left to the handler.
Rows plot_styles_specs() {
    // The help of `stylesmanager` is kept by hand beside `kManagerActions`, so a new action has to
    // be added in both places and in the error text of `manager_action`. The help names the main
    // spellings only: for `kind` the handler also takes "ctb" and "stb", in any letter case.
    return {
        wired(
            row<"plotstyle">(
                "Plot Style...", {"Format", "Plot Style..."},
                R"~({name?: "ByLayer"|"ByBlock"|style name, handles?|handle? (default: the selection; nothing selected sets the current plot style for new objects, CPLOTSTYLE)} (no name: reports the current style and the named styles))~"),
            &cmd::layout::plotstyle::run_plotstyle),
        wired(
            row<"stylesmanager">(
                "Plot Style Manager...", {"File", "Plot Styles..."},
                R"~({action?: list (default)|get|new|set|delete|load|save, name?: table ("x.ctb"/"x.stb"), kind?: colorDependent|named (new), from?: table to copy (new), description?, style?: {name, color?: "#rrggbb"|null, grayscale?, screening?: 0-100, linetype?: name|null, lineweight?: mm|null, end?, join?, fill?, description?} (set), removeStyle?: name (set, named tables), path? (load/save; save without one returns `text`), text? (load)})~"),
            &cmd::layout::plotstyle::run_stylesmanager),
    };
}

// These rows pass two functions each: a run function for a call with arguments and a start
// function for the typed prompts. `plottermanager` and `-plottermanager` share both, so a change
// to either function shows under both names.
Rows plotters_specs() {
    // An empty menu path `{}` keeps `plotwindow` and `-plottermanager` out of the menus;
    // `plottermanager` is the row with a File entry. The two manager rows also carry the same
    // `always` check, and should be edited together to stay alike.
    return {
        wired(
            row<"plotwindow">(
                "Plot Window", {},
                R"~({p1: [x,y], p2: [x,y]} (typed: two corners): the window the Plot dialog's "Window <" plots, kept in the session)~")
                .machine()
                .no_undo(),
            &cmd::plotters::run_plotwindow, &cmd::plotters::start_plotwindow),
        wired(row<"plottermanager">(
                  "Plotter Manager...", {"File", "Plotter Manager..."},
                  "{action?: list (default)|get|new|set|delete|load|save, name?: device, "
                  "from?: device to copy (new), output?: pdf|png|svg, description?, "
                  "resolution?: dpi, orientation?: portrait|landscape, defaultPaper?, "
                  "paper?: {name, width, height (mm), margins?: [l,b,r,t] mm} (set: add or "
                  "replace), removePaper?: name (set), text? (load), path? (save: native "
                  "only; without it returns `text`)} (typed: option prompts)")
                  .machine()
                  .no_undo()
                  .check(&always),
              &cmd::plotters::run_plottermanager, &cmd::plotters::start_plottermanager),
        wired(row<"-plottermanager">("Plotter Manager", {},
                                     "as PLOTTERMANAGER (typed: option prompts)")
                  .machine()
                  .no_undo()
                  .check(&always),
              &cmd::plotters::run_plottermanager, &cmd::plotters::start_plottermanager),
    };
}

// These rows pass only a run function, without a starter for typed prompts. All three are marked
// `.no_undo()`, as they produce images or PDF data from the drawing instead of editing it.
Rows exchange_plot_specs() {
    // The part of the help after the arrow gives the shape of the result. For `publish` and
    // `pdfbook` it depends on the input: with a path each entry holds `path`, without one it holds
    // `data`. `preview` takes no path and returns its PNG as `data`.
    return {
        wired(
            row<"preview">(
                "Plot Preview", {"File", "Plot Preview"},
                R"~({layout?: current|"Model", paper?, landscape?, fit?, scale?, lineweights?, plotTransparency?, width?: pixels (default 1200)} → {data: base64 PNG, width, height, layout, paper})~")
                .alias({"pre"})
                .no_undo(),
            &cmd::exchange::run_preview),
        wired(
            row<"publish">(
                "Batch Publish...", {"File", "Batch Publish..."},
                R"~({path?: "NAME.pdf" (writes NAME-<sheet>.pdf per sheet; else returns base64 `data` per sheet), layouts?: [name | "Model"] (default: Model if it has objects, then every layout in tab order)} → {sheets: [{layout, bytes, path? | data}]})~")
                .no_undo(),
            &cmd::exchange::run_publish),
        wired(
            row<"pdfbook">(
                "Sheet Books to PDF...", {"File", "Sheet Books to PDF..."},
                R"~({path?: "DIR/NAME^NAME2.pdf" (default: the drawing's file; a `^` splits the name into one book name per row of frames; else returns base64 `data` per book), names?: [book names], frameHeight?: mm (default 297), unit?: mm per drawing unit (default 1)} → {books: [{name, pages, bytes, path? | data}], skipped}: closed polylines of the frame height in model space are sheet frames; each row (same lower edge, bottom to top) is one PDF, its frames left to right one page each on the paper (ISO A-series, either orientation) they match)~")
                .alias({"printpdf", "pdfb"})
                .no_undo(),
            &cmd::exchange::run_pdfbook),
    };
}

} // namespace zendral_engine::rows
