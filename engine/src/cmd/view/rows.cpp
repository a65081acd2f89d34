// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/view/named_views.hpp"
#include "cmd/view/view.hpp"
#include "cmd/view/vports.hpp"

namespace zendral_engine::rows {

// Builds the view family's run of the command table: zooming, panning, redrawing, reading and
// setting the view, switching layouts, named views and tiled viewports. Each entry joins a row's
// text and flags to its runner, and to a starter where the command also asks questions when typed.
// Every row is marked `no_undo` except `view` and `-vports`; `view` can save and delete entries of
// the drawing, so its changes must stay undoable. The zoom, pan and redraw rows are also
// `transparent`, which the regen, layout and named view rows are not. The list order is the table
// order.
Rows view_specs() {
    namespace vw = cmd::view;
    namespace vp = cmd::view::vports;
    namespace nv = cmd::view::named_views;
    // Zoom, pan, regeneration, the view, the shown layout, named views and
    // tiled viewports are built.
    return {
        wired(row<"zoom">(
                  "Zoom", {},
                  "{mode: extents|all|window|previous|in|out|center|dynamic|scale|realtime|object, "
                  "p1?, p2?, center?, height?, factor?, xp?: bool (scale relative to paper space: "
                  "in a viewport, `factor` paper units per model unit), limits?: bool (scale "
                  "relative to the limits)} (center/dynamic: `center` + `height`, or `factor` with "
                  "`xp`/`limits`; realtime: `factor` about the view centre; typed: Enter at the "
                  "first prompt starts Realtime)")
                  .alias({"z"})
                  .machine()
                  .no_undo()
                  .transparent(),
              &vw::run_zoom, &vw::start_zoom),
        wired(row<"zoom.realtime">(
                  "Zoom Realtime", {"View", "Zoom", "Realtime"},
                  "{factor} (> 1 zooms in, about the view centre); interactive: drag up to zoom "
                  "in, down to zoom out, Esc or Enter ends")
                  .machine()
                  .no_undo()
                  .transparent(),
              &vw::run_zoom_realtime, &vw::start_zoom_realtime),
        wired(row<"zoom.dynamic">(
                  "Zoom Dynamic", {"View", "Zoom", "Dynamic"},
                  "{center, height}; interactive: a view box over the drawing extents, a point "
                  "places it, the next sizes it, Enter accepts")
                  .machine()
                  .no_undo()
                  .transparent(),
              &vw::run_zoom_dynamic, &vw::start_zoom_dynamic),
        wired(row<"zoom.previous">("Zoom Previous", {"View", "Zoom", "Previous"}, "")
                  .no_undo()
                  .transparent(),
              &vw::run_zoom_previous),
        wired(row<"zoom.window">("Zoom Window", {"View", "Zoom", "Window"}, "{p1, p2}")
                  .machine()
                  .no_undo()
                  .transparent(),
              &vw::run_zoom, &vw::start_zoom_window),
        wired(row<"zoom.in">("Zoom In", {"View", "Zoom", "In"}, "").no_undo().transparent(),
              &vw::run_zoom_in),
        wired(row<"zoom.out">("Zoom Out", {"View", "Zoom", "Out"}, "").no_undo().transparent(),
              &vw::run_zoom_out),
        wired(row<"zoom.all">("Zoom All", {"View", "Zoom", "All"}, "").no_undo().transparent(),
              &vw::run_zoom_all),
        wired(row<"zoom.extents">("Zoom Extents", {"View", "Zoom", "Extents"}, "")
                  .no_undo()
                  .transparent(),
              &vw::run_zoom_extents),
        wired(row<"zoom.object">("Zoom Object", {"View", "Zoom", "Object"}, "{handles?}")
                  .machine()
                  .no_undo()
                  .transparent(),
              &vw::run_zoom_object, &vw::start_zoom_object),
        wired(row<"pan">("Pan", {"View", "Pan", "Realtime"},
                         "{delta: [dx,dy]} | {from, to} | {center}")
                  .alias({"p"})
                  .machine()
                  .no_undo()
                  .transparent(),
              &vw::run_pan, &vw::start_pan),
        wired(row<"pan.left">("Pan Left", {"View", "Pan", "Left"}, "").no_undo().transparent(),
              &vw::run_pan_left),
        wired(row<"pan.right">("Pan Right", {"View", "Pan", "Right"}, "").no_undo().transparent(),
              &vw::run_pan_right),
        wired(row<"pan.up">("Pan Up", {"View", "Pan", "Up"}, "").no_undo().transparent(),
              &vw::run_pan_up),
        wired(row<"pan.down">("Pan Down", {"View", "Pan", "Down"}, "").no_undo().transparent(),
              &vw::run_pan_down),
        wired(row<"regen">("Regen", {"View", "Regen"}, "").alias({"re"}).no_undo(), &vw::run_regen),
        wired(row<"regenall">("Regen All", {"View", "Regen All"}, "").alias({"rea"}).no_undo(),
              &vw::run_regenall),
        wired(row<"redraw">("Redraw", {"View", "Redraw"}, "").alias({"r"}).no_undo().transparent(),
              &vw::run_redraw),
        wired(row<"view.set">("Set View", {}, "{center: [x,y], height}").no_undo(),
              &vw::run_view_set),
        wired(row<"view.get">("Get View", {}, "").no_undo(), &vw::run_view_get),
        wired(row<"layout.set">("Switch Layout", {}, "{name: \"Model\" | layout name}").no_undo(),
              &vw::run_layout_set),
        wired(row<"view">(
                  "Named Views...", {"View", "Named Views..."},
                  "{option: save|window|restore|delete|list|settings, name? (save/window/restore), "
                  "names?: "
                  "\"a,b*\" | [names] (delete/list; wildcards), p1?, p2? (window), layerSnapshot?: "
                  "bool "
                  "(save: "
                  "default the Layer snapshot setting; settings: change it)} (typed VIEW / -VIEW: "
                  "option "
                  "prompts)")
                  .alias({"v"})
                  .machine(),
              &nv::run_view, &nv::start_view),
        wired(row<"-vports">(
                  "Viewports", {},
                  "{option: single|2|3|4|join|save|restore|delete|list, arrangement?: "
                  "horizontal|vertical (2) "
                  "| horizontal|vertical|above|below|left|right (3; default right), applyTo?: "
                  "current|display "
                  "(default current: split the current tile), name? (save/restore), names? "
                  "(delete/list; "
                  "wildcards), dominant?, join? (tile numbers from 1; dominant defaults to the "
                  "current "
                  "tile)} "
                  "(model space; in a layout: MVIEW)")
                  .machine(),
              &vp::run_vports, &vp::vports_factory),
        wired(row<"vports.activate">("Set Current Viewport", {}, "{index: tile number from 1}")
                  .no_undo(),
              &vp::run_activate),
    };
}

} // namespace zendral_engine::rows
