// The rows of the command table, group by group in table order.
//
// A row of a family that is not built yet has a runner that reports that its
// command is not available yet, and a row that will have a state machine is
// marked interactive with its starter still empty. The families replace these
// runners and starters as they land (`wired`).
#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/annotate/annoscale.hpp"
#include "zendral_engine/cmd/annotate/annotate_angular.hpp"
#include "zendral_engine/cmd/annotate/annotate_arclen.hpp"
#include "zendral_engine/cmd/annotate/annotate_dimedit_cmds.hpp"
#include "zendral_engine/cmd/annotate/annotate_edit.hpp"
#include "zendral_engine/cmd/annotate/annotate_jog.hpp"
#include "zendral_engine/cmd/annotate/annotate_leader.hpp"
#include "zendral_engine/cmd/annotate/annotate_linear.hpp"
#include "zendral_engine/cmd/annotate/annotate_qdim.hpp"
#include "zendral_engine/cmd/annotate/annotate_radial.hpp"
#include "zendral_engine/cmd/draw/arc.hpp"
#include "zendral_engine/cmd/draw/arc_seq.hpp"
#include "zendral_engine/cmd/blocks/attdef.hpp"
#include "zendral_engine/cmd/blocks/attedit_cmds.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/cmd/upkeep/audit.hpp"
#include "zendral_engine/cmd/upkeep/audit_recovery.hpp"
#include "zendral_engine/cmd/blocks/battman.hpp"
#include "zendral_engine/cmd/blocks/bedit.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/cmd/blocks/block_dynamic.hpp"
#include "zendral_engine/cmd/modify/break.hpp"
#include "zendral_engine/cmd/draw/center.hpp"
#include "zendral_engine/cmd/draw/circle.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/cmd/upkeep/compare.hpp"
#include "zendral_engine/cmd/draw/divide.hpp"
#include "zendral_engine/cmd/draw/draw3d.hpp"
#include "zendral_engine/cmd/draw/draw_line.hpp"
#include "zendral_engine/cmd/draw/draw_pline.hpp"
#include "zendral_engine/cmd/draw/draw_shapes.hpp"
#include "zendral_engine/cmd/blocks/dyngrip.hpp"
#include "zendral_engine/cmd/edit/edit.hpp"
#include "zendral_engine/cmd/file/exchange_export.hpp"
#include "zendral_engine/cmd/file/exchange_import.hpp"
#include "zendral_engine/cmd/plot/exchange_preview.hpp"
#include "zendral_engine/cmd/draw/ellipse.hpp"
#include "zendral_engine/cmd/modify/explode.hpp"
#include "zendral_engine/cmd/blocks/extract.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/modify/fillet.hpp"
#include "zendral_engine/cmd/modify/gripcmds.hpp"
#include "zendral_engine/cmd/modify/griphot.hpp"
#include "zendral_engine/cmd/hatch/hatch_commands.hpp"
#include "zendral_engine/cmd/hatch/hatch_edit.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/cmd/hatch/hatch_pick.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/cmd/blocks/insert.hpp"
#include "zendral_engine/cmd/modify/join.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/cmd/layers/layer_prompts.hpp"
#include "zendral_engine/cmd/layout/layout_manage.hpp"
#include "zendral_engine/cmd/layout/layout_prompts.hpp"
#include "zendral_engine/cmd/lisp/lisp.hpp"
#include "zendral_engine/cmd/properties/matchprop.hpp"
#include "zendral_engine/cmd/annotate/mleader_align.hpp"
#include "zendral_engine/cmd/annotate/mleader_collect.hpp"
#include "zendral_engine/cmd/annotate/mleader_edit.hpp"
#include "zendral_engine/cmd/draw/mline.hpp"
#include "zendral_engine/cmd/draw/mtext.hpp"
#include "zendral_engine/cmd/view/named_views.hpp"
#include "zendral_engine/cmd/modify/offset.hpp"
#include "zendral_engine/cmd/plot/page_setup.hpp"
#include "zendral_engine/cmd/plot/pdfbook.hpp"
#include "zendral_engine/cmd/file/pgp.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"
#include "zendral_engine/cmd/plot/plot_window.hpp"
#include "zendral_engine/cmd/plot/plotstyle.hpp"
#include "zendral_engine/cmd/plot/plotter_manager.hpp"
#include "zendral_engine/cmd/draw/point.hpp"
#include "zendral_engine/cmd/properties/props.hpp"
#include "zendral_engine/cmd/properties/props_dimstyle.hpp"
#include "zendral_engine/cmd/properties/props_linetype.hpp"
#include "zendral_engine/cmd/properties/props_styles.hpp"
#include "zendral_engine/cmd/plot/publish.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/cmd/blocks/refedit.hpp"
#include "zendral_engine/cmd/properties/rename.hpp"
#include "zendral_engine/cmd/draw/revcloud.hpp"
#include "zendral_engine/cmd/file/script.hpp"
#include "zendral_engine/cmd/modify/select_then.hpp"
#include "zendral_engine/cmd/edit/selecttools.hpp"
#include "zendral_engine/cmd/settings/settings.hpp"
#include "zendral_engine/cmd/settings/settings_iso.hpp"
#include "zendral_engine/cmd/draw/spline.hpp"
#include "zendral_engine/cmd/modify/stretch.hpp"
#include "zendral_engine/cmd/tables/table_cells.hpp"
#include "zendral_engine/cmd/draw/tan_circle.hpp"
#include "zendral_engine/cmd/draw/text.hpp"
#include "zendral_engine/cmd/annotate/tolerance.hpp"
#include "zendral_engine/cmd/modify/transform.hpp"
#include "zendral_engine/cmd/modify/trimextend.hpp"
#include "zendral_engine/cmd/view/view.hpp"
#include "zendral_engine/cmd/layout/vp_clip.hpp"
#include "zendral_engine/cmd/layout/vp_create.hpp"
#include "zendral_engine/cmd/layout/vp_layer.hpp"
#include "zendral_engine/cmd/layout/vp_props.hpp"
#include "zendral_engine/cmd/layout/vp_space.hpp"
#include "zendral_engine/cmd/view/vports.hpp"
#include "zendral_engine/cmd/draw/wipeout.hpp"
#include "zendral_engine/cmd/draw/xline.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session.hpp"

namespace zendral_engine {

namespace {

// A command name usable as a template argument, so that each row gets a
// runner of its own that can name its command.
template <std::size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Name N>
EngineResult<JsonValue> not_available_yet(Session&, const nlohmann::json&) {
    return zendral_base::fail(
        EngineError::unavailable(std::string(N.view()), std::string(kNotAvailableYet)));
}

// The clipboard lives in the session; a view that is not a session (a test
// double) has none, so it holds nothing to paste.
std::optional<std::string> clipboard_has_clip(const SessionView& s) {
    if (const auto* session = dynamic_cast<const Session*>(&s))
        return cmd::clipboard::has_clip(*session);
    if (auto reason = has_doc(s)) return reason;
    return std::string("the clipboard is empty");
}
std::optional<std::string> clipboard_can_paste_orig(const SessionView& s) {
    if (const auto* session = dynamic_cast<const Session*>(&s))
        return cmd::clipboard::can_paste_orig(*session);
    return clipboard_has_clip(s);
}

// A row under construction: undoable, not transparent, enabled with a
// drawing, no state machine, until told otherwise.
struct Row {
    CommandSpec spec;
    Row& key(std::string_view shortcut) {
        spec.shortcut = shortcut;
        return *this;
    }
    Row& alias(std::initializer_list<std::string_view> names) {
        spec.aliases = names;
        return *this;
    }
    Row& machine() {
        spec.interactive = true;
        return *this;
    }
    Row& no_undo() {
        spec.undoable = false;
        return *this;
    }
    Row& transparent() {
        spec.transparent = true;
        return *this;
    }
    Row& check(EnabledCheck c) {
        spec.enabled = c;
        return *this;
    }
    operator CommandSpec() const { return spec; }
};

template <Name N>
Row row(std::string_view title, std::initializer_list<std::string_view> menu,
        std::string_view params) {
    Row r;
    r.spec.name = N.view();
    r.spec.title = title;
    r.spec.menu = menu;
    r.spec.params = params;
    r.spec.enabled = &has_doc;
    r.spec.run = &not_available_yet<N>;
    r.spec.undoable = true;
    return r;
}

using Rows = std::vector<CommandSpec>;

// A row of a built family: its runner, and its starter when it has a machine.
CommandSpec wired(CommandSpec spec, Runner run, Starter start = nullptr) {
    spec.run = run;
    spec.starter = start;
    return spec;
}

Rows file_specs() {
    namespace fl = cmd::file;
    // The family is built: each row takes its runner ("script" is its own family).
    return {
        wired(
            row<"new">(
                "New Drawing...", {"File", "New Drawing..."},
                "{metric?: bool, template?: path to a .dwt/.dxf template (\".\" for none; default "
                "QNEWTEMPLATE)}")
                .key("Ctrl+N")
                .alias({"qnew"})
                .no_undo()
                .check(&always),
            &fl::run_new),
        wired(row<"open">("Open...", {"File", "Open..."},
                          "{path} | {data: base64, name} → {index, entities?, warnings: what "
                          "reading left out}")
                  .key("Ctrl+O")
                  .no_undo()
                  .check(&always),
              &fl::run_open),
        wired(row<"close">("Close", {"File", "Close"}, "{index?}").key("Ctrl+W").no_undo(),
              &fl::run_close),
        wired(row<"closeall">("Close All", {"File", "Close All"}, "").no_undo().check(&always),
              &fl::run_closeall),
        wired(row<"qsave">("Save", {"File", "Save"}, "{path?}")
                  .key("Ctrl+S")
                  .alias({"save"})
                  .no_undo(),
              &fl::run_qsave_reporting),
        wired(row<"saveas">("Save As...", {"File", "Save As..."},
                            "{path, version?: 2000|2004|2007|2010|2013|2018, binary?: bool}")
                  .key("Ctrl+Shift+S")
                  .no_undo(),
              &fl::run_saveas_reporting),
        wired(row<"document.switch">("Switch Drawing", {}, "{index}").no_undo().check(&always),
              &fl::run_switch),
        wired(row<"document.bytes">(
                  "Drawing as bytes", {},
                  "{format?: dxf, version?: 2000…2018, binary?: bool} → {data: base64}")
                  .no_undo(),
              &fl::run_bytes),
        wired(row<"script">("Run Script...", {"Tools", "Run Script..."},
                            "{path: script (.scr) file} | {data: base64} → {lines}")
                  .alias({"scr"})
                  .machine()
                  .no_undo(),
              &fl::run_script, &fl::start_script),
    };
}

Rows pgp_specs() {
    namespace pgp = cmd::file::pgp;
    return {
        wired(
            row<"aliasedit">(
                "Command Aliases", {},
                "{file?: path to a .pgp alias file | text?: its contents, set?: {alias: command}, "
                "remove?: [alias], clear?: bool} → {aliases, file, loaded, warnings}")
                .no_undo()
                .check(&always),
            &pgp::run_aliasedit),
        wired(row<"reinit">("Reinitialize", {},
                            "{file? | text?} (default: the alias file loaded last)")
                  .no_undo()
                  .check(&always),
              &pgp::run_reinit),
    };
}

Rows audit_specs() {
    Rows rows = cmd::audit::specs();
    rows.push_back(wired(
        row<"drawingrecovery">("Drawing Recovery Manager...",
                               {"File", "Drawing Utilities", "Drawing Recovery Manager..."},
                               "{action?: list|open|discard (default list), path? (one of the "
                               "listed files)} → {files: [{path, drawing, modified, bytes}]} | "
                               "(open: as RECOVER)")
            .no_undo()
            .check(&always),
        &cmd::audit::run_drawingrecovery));
    return rows;
}

Rows edit_specs() {
    namespace ed = cmd::edit;
    return {
        wired(row<"u">("Undo", {"Edit", "Undo"}, "{}").key("Ctrl+Z").no_undo(), &ed::run_u),
        wired(
            row<"undo">("Undo", {},
                        "{count?: n} | {mode: mark|begin|end} | {mode: back, confirm?: bool (no "
                        "mark: undo everything; default true)} | {mode: auto, on: bool} | {mode: "
                        "control, control: all|none|one|combine|layer, on?: bool (combine/layer)}")
                .machine()
                .no_undo(),
            &ed::run_undo, &ed::start_undo),
        wired(row<"redo">("Redo", {"Edit", "Redo"}, "{count?: n}").key("Ctrl+Shift+Z").no_undo(),
              &ed::run_redo),
        wired(row<"mredo">("Redo", {}, "{count?: n} | {all: true}").machine().no_undo(),
              &ed::run_mredo, &ed::start_mredo),
        wired(row<"cutclip">("Cut", {"Edit", "Cut"}, "{handles?}").key("Ctrl+X").machine(),
              &ed::run_cut, &ed::start_cutclip),
        wired(row<"copyclip">("Copy", {"Edit", "Copy"}, "{handles?}")
                  .key("Ctrl+C")
                  .machine()
                  .no_undo(),
              &ed::run_copyclip, &ed::start_copyclip),
        wired(row<"copybase">("Copy with Base Point", {"Edit", "Copy with Base Point"},
                              "{handles?, base: [x,y]}")
                  .key("Ctrl+Shift+C")
                  .machine()
                  .no_undo(),
              &ed::run_copybase, &ed::start_copybase),
        wired(row<"pasteclip">(
                  "Paste", {"Edit", "Paste"},
                  "{at?: [x,y]} (where the base point lands; default: the original coordinates)")
                  .key("Ctrl+V")
                  .machine()
                  .check(&clipboard_has_clip),
              &ed::run_paste, &ed::start_pasteclip),
        wired(row<"pasteblock">("Paste as Block", {"Edit", "Paste as Block"},
                                "{at?: [x,y]} (insertion point; default: the original coordinates)")
                  .key("Ctrl+Shift+V")
                  .machine()
                  .check(&clipboard_has_clip),
              &ed::run_pasteblock, &ed::start_pasteblock),
        wired(row<"pasteorig">("Paste to Original Coordinates",
                               {"Edit", "Paste to Original Coordinates"},
                               "{} (only into a drawing other than the one copied from)")
                  .machine()
                  .check(&clipboard_can_paste_orig),
              &ed::run_pasteorig, &ed::start_pasteorig),
        wired(row<"erase.selection">("Clear", {"Edit", "Clear"}, "{}")
                  .key("Delete")
                  .check(&has_selection),
              &ed::run_clear),
        wired(row<"selectall">("Select All", {"Edit", "Select All"}, "")
                  .key("Ctrl+A")
                  .alias({"ai_selall"})
                  .no_undo(),
              &ed::run_selectall),
        wired(row<"ai_deselect">("Deselect All", {}, "{}").no_undo(), &ed::run_deselect),
        wired(row<"select">("Select", {},
                            "{handles: [hex]} | {window: [[x,y],[x,y]], crossing?: bool} | {at: "
                            "[x,y]} | {clear: true} | {add?: bool}")
                  .machine()
                  .no_undo(),
              &ed::run_select, &ed::start_select),
    };
}

Rows qselect_specs() {
    namespace qs = cmd::qselect;
    return {
        wired(row<"qselect">(
                  "Quick Select...", {"Edit", "Quick Select..."},
                  "{type?: \"Line\"|\"Circle\"|..., property?, operator?: "
                  "\"=\"|\"!=\"|\">\"|\"<\"|\"*\" "
                  "(wildcard), value?, mode?: new|append|exclude, applyTo?: drawing|selection, "
                  "layer?, color?} → selected handles")
                  .alias({"qs"})
                  .no_undo(),
              &qs::run_qselect),
        wired(row<"qselect.info">(
                  "Quick Select Properties", {},
                  "{applyTo?: drawing|selection, type?} → object types with counts and the "
                  "properties available for `type`")
                  .no_undo(),
              &qs::run_info),
    };
}

Rows selecttools_specs() {
    namespace st = cmd::selecttools;
    return {
        wired(row<"selectsimilar">(
                  "Select Similar", {},
                  "{handles? (default the selection), mode?: SELECTSIMILARMODE bits (1 colour, 2 "
                  "layer, 4 linetype, 8 linetype scale, 16 lineweight, 32 plot style, 64 object "
                  "style, 128 name; default the variable, 130)} → selects every visible object in "
                  "the current space of the same type with those properties: {selected, handles}")
                  .machine()
                  .no_undo(),
              &st::run_selectsimilar, &st::start_selectsimilar),
        wired(row<"isolateobjects">(
                  "Isolate Objects", {"Tools", "Isolate", "Isolate Objects"},
                  "{handles? (default the selection)} → hides every other object of the current "
                  "space for this session: {hidden}")
                  .machine(),
              &st::run_isolate, &st::start_isolate),
        wired(row<"hideobjects">("Hide Objects", {"Tools", "Isolate", "Hide Objects"},
                                 "{handles? (default the selection)} → hides these objects for "
                                 "this session: {hidden}")
                  .machine(),
              &st::run_hide, &st::start_hide),
        wired(row<"unisolateobjects">(
                  "End Object Isolation", {"Tools", "Isolate", "End Object Isolation"},
                  "{} → shows every object ISOLATEOBJECTS or HIDEOBJECTS hid: {shown}"),
              &st::run_unisolate),
    };
}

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

Rows draw_specs() {
    namespace dr = cmd::draw;
    namespace d2 = cmd::draw2;
    // Each command takes its runner and starter as it lands.
    return {
        wired(row<"line">("Line", {"Draw", "Line"}, "{points: [[x,y],...], closed?: bool}")
                  .alias({"l"})
                  .machine(),
              &dr::run_line, &dr::start_line),
        wired(row<"pline">(
                  "Polyline", {"Draw", "Polyline"},
                  "{vertices: [[x,y] | {p:[x,y], bulge, startWidth, endWidth}], closed?, width?}")
                  .alias({"pl"})
                  .machine(),
              &dr::run_pline, &dr::start_pline),
        wired(row<"circle">("Circle", {"Draw", "Circle", "Center, Radius"},
                            "{center, radius} | {center, diameter} | {p1, p2} | {p1, p2, p3}")
                  .alias({"c"})
                  .machine(),
              &cmd::draw::run_circle, &cmd::draw::start_circle),
        wired(row<"arc">(
                  "Arc", {"Draw", "Arc", "3 Points"},
                  "{p1, p2, p3} | {center, radius, start, end (degrees)} | {start, center, end}")
                  .alias({"a"})
                  .machine(),
              &cmd::draw::run_arc, &d2::start_seq<d2::ArcV::ThreePoints>),
        wired(row<"rectang">("Rectangle", {"Draw", "Rectangle"},
                             "{p1, p2 | dimensions: [l, w] (p2 picks the quadrant) | area + "
                             "length|breadth, rotation? "
                             "(deg), fillet?, chamfer?: [d1, d2], width?, elevation?, thickness?}")
                  .alias({"rec", "rectangle"})
                  .machine(),
              &d2::run_rectang2, &d2::start_rectang),
        wired(row<"polygon">("Polygon", {"Draw", "Polygon"},
                             "{sides, center, radius, inscribed?: bool, angle?: deg to a vertex "
                             "(inscribed) or edge "
                             "midpoint (default: bottom edge horizontal)} | {sides, edge: "
                             "[[x,y],[x,y]]}")
                  .alias({"pol"})
                  .machine(),
              &dr::run_polygon, &dr::start_polygon),
        wired(
            row<"ellipse">("Ellipse", {"Draw", "Ellipse", "Center"},
                           "{center, major: [dx,dy], ratio, start?, end? (degrees)} | {isocircle: "
                           "{center, radius | "
                           "diameter, plane?}}")
                .alias({"el"})
                .machine(),
            &dr::run_ellipse, &dr::start_ellipse),
        wired(row<"point">("Point", {"Draw", "Point", "Single Point"},
                           "{at: [x,y]} | {points: [...]}")
                  .alias({"po"})
                  .machine(),
              &dr::run_point, &dr::start_point),
        wired(row<"point.multiple">("Multiple Point", {"Draw", "Point", "Multiple Point"},
                                    "{points: [...]}")
                  .machine(),
              &dr::run_point, &dr::start_point_multiple),
        wired(row<"xline">("Construction Line", {"Draw", "Construction Line"},
                           "{base, through} | {base, angle (degrees)} | {base, hor|ver: true} | "
                           "{vertex, start, end} "
                           "(bisect) | {handle, distance, side} | {handle, through} (offset)")
                  .alias({"xl"})
                  .machine(),
              &d2::run_xline2, &d2::start_xline2),
        wired(row<"ray">("Ray", {"Draw", "Ray"}, "{base, through}").machine(), &dr::run_ray,
              &dr::start_ray),
        wired(row<"spline">(
                  "Spline", {"Draw", "Spline", "Fit Points"},
                  "{fit: [[x,y],...], closed?, knots?: chord|sqrt|uniform, startTangent?, "
                  "endTangent? ([dx,dy]), tolerance?} | {control: [...], degree?} | {object: "
                  "handle|true, handles?} (polyline to spline)")
                  .alias({"spl"})
                  .machine(),
              &cmd::draw::run_spline, &cmd::draw::start_spline),
        wired(row<"donut">("Donut", {"Draw", "Donut"}, "{center, inside, outside}")
                  .alias({"do", "doughnut"})
                  .machine(),
              &dr::run_donut, &dr::start_donut),
        wired(row<"text">("Single Line Text", {"Draw", "Text", "Single Line Text"},
                          "{at, text, height?, rotation? (degrees), justify?: "
                          "L|C|R|M|TL|TC|TR|ML|MC|MR|BL|BC|BR}")
                  .alias({"dt", "dtext"})
                  .machine(),
              &cmd::draw::run_text, &cmd::draw::start_text),
        wired(
            row<"mtext">(
                "Multiline Text", {"Draw", "Text", "Multiline Text..."},
                "{at, text, height?, width?, attach?: 1..9 | justify?: TL..BR, rotation?, style?, "
                "lineSpacing?, lineSpacingExact?, list?: bullet|number|lower|upper, indent?, "
                "firstIndent?, "
                "rightIndent?, tabs?: [..], align?: left|center|right|justify|distributed, "
                "columns?: "
                "{type: "
                "static|dynamic, count?, gutter?, height, heights?, reversed?}} (indents and "
                "tabs in "
                "text "
                "heights; width = one column)")
                .alias({"t", "mt"})
                .machine(),
            &cmd::draw::run_mtext, &cmd::draw::start_mtext),
    };
}

// The drawing variants and further drawing commands.
Rows draw2_specs() {
    namespace d2 = cmd::draw2;
    return {
        wired(row<"arc.sce">("Start, Center, End", {"Draw", "Arc", "Start, Center, End"},
                             "{start, center, end}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartCenterEnd>),
        wired(row<"arc.sca">("Start, Center, Angle", {"Draw", "Arc", "Start, Center, Angle"},
                             "{start, center, angle (degrees, + = CCW)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartCenterAngle>),
        wired(row<"arc.scl">("Start, Center, Length", {"Draw", "Arc", "Start, Center, Length"},
                             "{start, center, length (chord; negative = major arc)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartCenterLength>),
        wired(row<"arc.sea">("Start, End, Angle", {"Draw", "Arc", "Start, End, Angle"},
                             "{start, end, angle (degrees, + = CCW)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartEndAngle>),
        wired(row<"arc.sed">("Start, End, Direction", {"Draw", "Arc", "Start, End, Direction"},
                             "{start, end, direction (degrees | [dx,dy])}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartEndDirection>),
        wired(row<"arc.ser">("Start, End, Radius", {"Draw", "Arc", "Start, End, Radius"},
                             "{start, end, radius (negative = major arc)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartEndRadius>),
        wired(row<"arc.cse">("Center, Start, End", {"Draw", "Arc", "Center, Start, End"},
                             "{center, start, end}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::CenterStartEnd>),
        wired(row<"arc.csa">("Center, Start, Angle", {"Draw", "Arc", "Center, Start, Angle"},
                             "{center, start, angle (degrees)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::CenterStartAngle>),
        wired(row<"arc.csl">("Center, Start, Length", {"Draw", "Arc", "Center, Start, Length"},
                             "{center, start, length (chord)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::CenterStartLength>),
        wired(
            row<"arc.continue">("Continue", {"Draw", "Arc", "Continue"},
                                "{end} (tangent from the last line/arc) | {start, direction, end}")
                .machine(),
            &d2::run_arc_continue, &d2::start_arc_continue),
        wired(row<"circle.cd">("Center, Diameter", {"Draw", "Circle", "Center, Diameter"},
                               "{center, diameter}")
                  .machine(),
              &d2::run_circle_variant, &d2::start_seq<d2::ArcV::CircleCenterDiameter>),
        wired(row<"circle.2p">("2 Points", {"Draw", "Circle", "2 Points"}, "{p1, p2}").machine(),
              &d2::run_circle_variant, &d2::start_seq<d2::ArcV::CircleTwoPoints>),
        wired(
            row<"circle.3p">("3 Points", {"Draw", "Circle", "3 Points"}, "{p1, p2, p3}").machine(),
            &d2::run_circle_variant, &d2::start_seq<d2::ArcV::CircleThreePoints>),
        wired(row<"circle.ttr">("Tan, Tan, Radius", {"Draw", "Circle", "Tan, Tan, Radius"},
                                "{h1, p1, h2, p2, radius} (lines, circles, arcs, polyline "
                                "segments; nearest solution to the picks)")
                  .machine(),
              &cmd::draw2::run_circle_ttr, &cmd::draw2::start_circle_ttr),
        wired(row<"circle.ttt">("Tan, Tan, Tan", {"Draw", "Circle", "Tan, Tan, Tan"},
                                "{h1, p1, h2, p2, h3, p3}")
                  .machine(),
              &cmd::draw2::run_circle_ttt, &cmd::draw2::start_circle_ttt),
        wired(row<"ellipse.axis">(
                  "Axis, End", {"Draw", "Ellipse", "Axis, End"},
                  "{p1, p2, distance} | {p1, p2, p3} (axis endpoints, then half the other axis)")
                  .machine(),
              &cmd::draw2::run_ellipse_axis, &cmd::draw::start_ellipse),
        wired(row<"ellipse.arc">("Elliptical Arc", {"Draw", "Ellipse", "Arc"},
                                 "{center, major: [dx,dy], ratio, start, end (degrees)} | {p1, p2, "
                                 "distance, start, end}")
                  .machine(),
              &cmd::draw2::run_ellipse_arc, &cmd::draw2::start_ellipse_arc),
        wired(row<"divide">("Divide", {"Draw", "Point", "Divide"},
                            "{handle, segments, block?, align?: bool}")
                  .alias({"div"})
                  .machine(),
              &cmd::draw2::run_divide, &cmd::draw2::start_divide),
        wired(row<"measure">("Measure", {"Draw", "Point", "Measure"},
                             "{handle, length, block?, align?: bool, from?: [x,y] (end to "
                             "start at)}")
                  .alias({"me"})
                  .machine(),
              &cmd::draw2::run_measure, &cmd::draw2::start_measure),
        wired(row<"revcloud">(
                  "Rectangular", {"Draw", "Revision Cloud", "Rectangular"},
                  "{p1, p2} | {points: [...]} | {freehand: [...]} | {handle}, arcLength?, style?: "
                  "normal|calligraphy, reverse?")
                  .machine(),
              &cmd::draw2::run_revcloud, &cmd::draw2::start_revcloud),
        wired(row<"revcloud.polygonal">("Polygonal", {"Draw", "Revision Cloud", "Polygonal"},
                                        "{points: [[x,y],...], arcLength?}")
                  .machine(),
              &cmd::draw2::run_revcloud, &cmd::draw2::start_revcloud_polygonal),
        wired(row<"revcloud.freehand">("Freehand", {"Draw", "Revision Cloud", "Freehand"},
                                       "{freehand: [[x,y],...], arcLength?}")
                  .machine(),
              &cmd::draw2::run_revcloud, &cmd::draw2::start_revcloud_freehand),
        wired(row<"wipeout">("Wipeout", {"Draw", "Wipeout"},
                             "{points: [[x,y],...]} | {handle (closed polyline), erase?: bool} | "
                             "{frames: on|off|display}")
                  .machine(),
              &cmd::draw2::run_wipeout, &cmd::draw2::start_wipeout),
        wired(row<"3dpoly">("3D Polyline", {"Draw", "3D Polyline"},
                            "{points: [[x,y,z?],...], closed?}")
                  .alias({"3p"})
                  .machine(),
              &d2::run_3dpoly, &d2::start_3dpoly),
        wired(row<"helix">("Helix", {"Draw", "Helix"},
                           "{center, baseRadius, topRadius?, height?, turns?, ccw?, startAngle? "
                           "(degrees)} → {handle}")
                  .machine(),
              &d2::run_helix, &d2::start_helix),
        wired(row<"spline.cv">("Control Vertices", {"Draw", "Spline", "Control Vertices"},
                               "{control: [[x,y],...], degree?: 1..10 (default 3), closed?}")
                  .machine(),
              &cmd::draw2::run_spline_cv, &cmd::draw2::start_spline_cv),
        wired(row<"centermark">("Center Mark", {"Draw", "Center Mark"},
                                "{handle | handles} (circles/arcs; lines on the CENTER linetype)")
                  .machine(),
              &d2::run_centermark, &d2::start_centermark),
        wired(row<"centerline">("Center Line", {"Draw", "Center Line"}, "{h1, h2} (two lines)")
                  .machine(),
              &d2::run_centerline, &d2::start_centerline),
    };
}

Rows mline_specs() {
    namespace ml = cmd::mline;
    return {
        wired(row<"mline">(
                  "Multiline", {"Draw", "Multiline"},
                  "{points, scale?, justification?: top|zero|bottom, style?, closed?} → {handle}")
                  .alias({"ml"})
                  .machine(),
              &ml::run_mline, &ml::start_mline),
        wired(row<"mlstyle">(
                  "Multiline Style...", {"Format", "Multiline Style..."},
                  "{} → styles | {name, description?, elements?: [{offset, color?, linetype?}], "
                  "fill?: color|false, joints?, startCaps?/endCaps?: {line?, outerArc?, "
                  "innerArcs?, angle? (degrees)}, copyFrom?, current? (default true)} | {delete: "
                  "name} | {name, rename: newName}"),
              &ml::run_mlstyle),
        wired(row<"mledit">(
                  "Multiline...", {"Modify", "Object", "Multiline..."},
                  "{tool: cc|oc|mc|ct|ot|cj, first, p1, second, p2} | {tool: av|dv, handle, "
                  "point} | {tool: cs|ca|wa, handle, p1, p2} (handles of multilines; points pick "
                  "segments and sides)")
                  .alias({"-mledit"})
                  .machine(),
              &ml::run_mledit, &ml::start_mledit),
    };
}

Rows annotate_specs() {
    namespace an = cmd::annotate;
    const std::string_view handles = "{handles?}";
    return {
        wired(row<"dimlinear">("Linear", {"Dimension", "Linear"},
                               "{p1, p2, at, rotation? (degrees; default: horizontal/vertical from "
                               "`at`), text?} | "
                               "{object: hex, at} (associative)")
                  .alias({"dli", "dimlin"})
                  .machine(),
              &cmd::annotate::run_linear, &cmd::annotate::start_linear),
        wired(row<"dimaligned">("Aligned", {"Dimension", "Aligned"}, "{p1, p2, at, text?}")
                  .alias({"dal", "dimali"})
                  .machine(),
              &cmd::annotate::run_aligned, &cmd::annotate::start_aligned),
        wired(row<"dimradius">("Radius", {"Dimension", "Radius"}, "{handle, at?} | {center, point}")
                  .alias({"dra", "dimrad"})
                  .machine(),
              &an::run_radius, &an::start_radius),
        wired(row<"dimdiameter">("Diameter", {"Dimension", "Diameter"},
                                 "{handle, at?} | {center, point}")
                  .alias({"ddi", "dimdia"})
                  .machine(),
              &an::run_diameter, &an::start_diameter),
        wired(row<"dimangular">(
                  "Angular", {"Dimension", "Angular"},
                  "{vertex, p1, p2, at} | {lines: [hex, hex], at} | {arc: hex, at} (associative)")
                  .alias({"dan", "dimang"})
                  .machine(),
              &an::run_angular, &an::start_angular),
        wired(row<"dimarc">("Arc Length", {"Dimension", "Arc Length"}, "{handle, at}")
                  .alias({"dar"})
                  .machine(),
              &an::run_arclen, &an::start_arclen),
        wired(row<"dimordinate">("Ordinate", {"Dimension", "Ordinate"},
                                 "{feature, leader, xtype?: bool}")
                  .alias({"dor", "dimord"})
                  .machine(),
              &cmd::annotate::run_ordinate, &cmd::annotate::start_ordinate),
        wired(row<"dimcontinue">("Continue", {"Dimension", "Continue"},
                                 "{points: [[x,y]...]} (continues the last linear dimension)")
                  .alias({"dco", "dimcont"})
                  .machine(),
              &cmd::annotate::run_continue, &cmd::annotate::start_continue),
        wired(row<"dimbaseline">("Baseline", {"Dimension", "Baseline"},
                                 "{points: [[x,y]...]} (baseline from the last linear dimension)")
                  .alias({"dba", "dimbase"})
                  .machine(),
              &cmd::annotate::run_baseline, &cmd::annotate::start_baseline),
        wired(row<"qdim">(
                  "Quick Dimension", {"Dimension", "Quick Dimension"},
                  "{handles?, at: [x,y] (dimension line position), mode?: "
                  "continuous|staggered|baseline|ordinate|radius|diameter (default continuous), "
                  "vertical?: bool "
                  "(default: from `at`), datum?: [x,y] (baseline and ordinate; default the first "
                  "point, or the "
                  "origin for ordinate), add?: [[x,y]], remove?: [[x,y]] (dimension points; "
                  "removes those within "
                  "`tolerance`)}")
                  .machine(),
              &cmd::annotate::qdim::run, &cmd::annotate::qdim::start),
        wired(row<"dim">("Dimension", {"Dimension", "Dimension"}, "{p1, p2, at}").machine(),
              &cmd::annotate::run_linear, &cmd::annotate::start_linear),
        wired(
            row<"mleader">("Multileader", {"Dimension", "Multileader"},
                           "{points: [[arrow], ..., [landing]] ([location] with leaderType none), "
                           "text?, leaderType?: "
                           "straight|spline|none, block?: name, blockAttach?: center|insertion}")
                .alias({"mld"})
                .machine(),
            &an::run_mleader, &an::start_mleader),
        wired(row<"leader">("Leader", {}, "{points: [[x,y]...], text?}").alias({"lead"}),
              &an::run_leader),
        wired(row<"dimstyle.update">("Update", {"Dimension", "Update"}, handles).machine(),
              &cmd::annotate::run_update, &cmd::annotate::start_dimstyle_update),
        wired(row<"dimoverride">("Override", {"Dimension", "Override"},
                                 "{handles?, <DimStyle fields or DIM* variables: values>, clear?: "
                                 "bool, text?: override "
                                 "text}")
                  .alias({"dov", "dimover"})
                  .machine(),
              &cmd::annotate::run_override, &cmd::annotate::start_dimoverride),
        wired(row<"dimreassociate">("Reassociate Dimensions",
                                    {"Dimension", "Reassociate Dimensions"},
                                    "{handles?} (dimensions; attaches their definition points to "
                                    "the objects under them)")
                  .alias({"dre"})
                  .machine(),
              &cmd::annotate::run_reassociate, &cmd::annotate::start_dimreassociate),
        wired(
            row<"dimdisassociate">("Disassociate Dimensions", {}, handles).alias({"dda"}).machine(),
            &cmd::annotate::run_disassociate, &cmd::annotate::start_dimdisassociate),
        wired(row<"dimtedit.home">("Home", {"Dimension", "Align Text", "Home"}, handles),
              &cmd::annotate::run_tedit_home),
        wired(row<"dimtedit.angle">("Angle", {"Dimension", "Align Text", "Angle"},
                                    "{handles?, angle: degrees}")
                  .machine(),
              &cmd::annotate::run_tedit_angle, &cmd::annotate::start_dimtedit_angle),
        wired(row<"dimtedit.left">("Left", {"Dimension", "Align Text", "Left"}, handles),
              &cmd::annotate::run_tedit_left),
        wired(row<"dimtedit.center">("Center", {"Dimension", "Align Text", "Center"}, handles),
              &cmd::annotate::run_tedit_center),
        wired(row<"dimtedit.right">("Right", {"Dimension", "Align Text", "Right"}, handles),
              &cmd::annotate::run_tedit_right),
        wired(row<"dimtedit">("Dimension Text Edit", {},
                              "{handles?, at?: [x,y], mode?: home|angle|left|center|right, "
                              "angle?}")
                  .alias({"dimted"})
                  .machine(),
              &cmd::annotate::run_dimtedit, &cmd::annotate::start_dimtedit),
        wired(row<"dimspace">("Dimension Space", {"Dimension", "Dimension Space"},
                              "{base: hex, handles: [hex], spacing?: number (default DIMDLI)}")
                  .machine(),
              &cmd::annotate::run_dimspace, &cmd::annotate::start_dimspace),
        // Dimension editing.
        wired(row<"dimedit">(
                  "Dimension Edit", {},
                  "{handles?, mode?: home|new|rotate|oblique (default home), text? (new: \"\" "
                  "or \"<>\" = the "
                  "measurement), angle?: degrees (rotate: text angle; oblique: extension line "
                  "angle, absent = "
                  "none)}")
                  .alias({"ded", "dimed"})
                  .machine(),
              &cmd::annotate::run_dimedit, &cmd::annotate::start_dimedit),
        wired(row<"dimedit.oblique">("Oblique", {"Dimension", "Oblique"},
                                     "{handles?, angle?: degrees}")
                  .machine(),
              &cmd::annotate::run_dimedit_oblique, &cmd::annotate::start_dimedit_oblique),
        wired(row<"dimjogged">(
                  "Jogged", {"Dimension", "Jogged"},
                  "{handle (arc or circle), centerOverride: [x,y], at: [x,y] (dimension line "
                  "location), jog?: [x,y], text?}")
                  .alias({"djo", "jog"})
                  .machine(),
              &cmd::annotate::run_jogged, &cmd::annotate::start_jogged),
        wired(row<"dimjogline">(
                  "Jogged Linear", {"Dimension", "Jogged Linear"},
                  "{handle (linear or aligned dimension), at?: [x,y] (jog location; default "
                  "between the text and the first extension line), remove?: bool}")
                  .alias({"djl"})
                  .machine(),
              &cmd::annotate::run_jogline, &cmd::annotate::start_jogline),
        wired(
            row<"dimbreak">("Dimension Break", {"Dimension", "Dimension Break"},
                            "{handles?, mode?: auto|manual|remove (default auto), objects?: [hex] "
                            "(auto: the objects "
                            "that break; default all crossing objects), first?/second?: [x,y] "
                            "(manual), size?: number "
                            "(default 0.125 × DIMSCALE)}")
                .machine(),
            &cmd::annotate::run_dimbreak, &cmd::annotate::start_dimbreak),
        wired(row<"diminspect">("Inspection", {"Dimension", "Inspection"},
                                "{handles?, shape?: round|angular|none (default round), label?: "
                                "string, rate?: string "
                                "(default \"100%\"), remove?: bool}")
                  .machine(),
              &cmd::annotate::run_diminspect, &cmd::annotate::start_diminspect),
    };
}

Rows mleader_edit_specs() {
    return {
        wired(
            row<"mleaderedit">(
                "Edit Multileader", {},
                "{handle, mode?: add|remove (default add), points?: [[x,y]...] (arrowheads to add; "
                "with "
                "remove, points picking the leaders to remove), index?: number|[number] (remove by "
                "position)}")
                .alias({"mledit"})
                .machine(),
            &cmd::mleader_edit::run_edit, &cmd::mleader_edit::start_edit),
        wired(row<"mleaderedit.add">("Add Leader",
                                     {"Modify", "Object", "Multileader", "Add Leader"},
                                     "{handle, points: [[x,y]...] (arrowhead locations)}")
                  .machine(),
              &cmd::mleader_edit::run_edit_add, &cmd::mleader_edit::start_edit_add),
        wired(row<"mleaderedit.remove">(
                  "Remove Leader", {"Modify", "Object", "Multileader", "Remove Leader"},
                  "{handle, points?: [[x,y]...] (pick the leaders), index?: number|[number]}")
                  .machine(),
              &cmd::mleader_edit::run_edit_remove, &cmd::mleader_edit::start_edit_remove),
        wired(row<"mleaderalign">(
                  "Align Multileaders", {"Modify", "Object", "Multileader", "Align"},
                  "{handles?, option?: current|distribute|parallel|spacing (default current), "
                  "spacing?: number, to?: hex (multileader to align to), direction?: "
                  "[[x,y],[x,y]] | angle?: degrees, points?: [[x,y],[x,y]] (distribute: first "
                  "and last position)}")
                  .alias({"mleadera"})
                  .machine(),
              &cmd::mleader_edit::run_align, &cmd::mleader_edit::start_align),
        wired(row<"mleadercollect">(
                  "Collect Multileaders", {"Modify", "Object", "Multileader", "Collect"},
                  "{handles?, at: [x,y] (top left of the collected blocks), mode?: "
                  "horizontal|vertical|wrap (default horizontal), width?: number (wrap), spacing?: "
                  "number}")
                  .alias({"mleaderc"})
                  .machine(),
              &cmd::mleader_edit::run_collect, &cmd::mleader_edit::start_collect),
    };
}

Rows annoscale_specs() {
    namespace an = cmd::annoscale;
    return {
        wired(row<"scalelistedit">(
                  "Scale List...", {"Format", "Scale List..."},
                  "{add?: {name, ratio: \"paper:drawing\" (e.g. \"1:50\") | paperUnits + "
                  "drawingUnits}, delete?: name | [names], reset?: true | \"metric\" | "
                  "\"imperial\"} → scales, current (no parameters: list only)")
                  .alias({"-scalelistedit"})
                  .machine(),
              &an::run_scalelistedit, &an::start_scalelistedit),
        wired(row<"objectscale">(
                  "Add/Delete Scales...",
                  {"Modify", "Annotative Object Scale", "Add/Delete Scales..."},
                  "{handles?, add?: name | [names], delete?: name | [names]} (scales of the "
                  "drawing's list; an object keeps at least one) → changed, objects")
                  .alias({"-objectscale"})
                  .machine(),
              &an::run_objectscale, &an::start_objectscale),
        wired(row<"aiobjectscaleadd">(
                  "Add Current Scale", {"Modify", "Annotative Object Scale", "Add Current Scale"},
                  "{handles?} (adds the current annotation scale to the annotative objects)")
                  .machine(),
              &an::run_add_current, &an::start_aiobjectscaleadd),
        wired(row<"aiobjectscaleremove">(
                  "Delete Current Scale",
                  {"Modify", "Annotative Object Scale", "Delete Current Scale"},
                  "{handles?} (removes the current annotation scale from the annotative objects; "
                  "an object keeps at least one)")
                  .machine(),
              &an::run_remove_current, &an::start_aiobjectscaleremove),
        wired(row<"annoreset">(
                  "Synchronize Multiple-scale Positions",
                  {"Modify", "Annotative Object Scale", "Synchronize Multiple-scale Positions"},
                  "{handles?} (every scale of an annotative object shares one position)")
                  .machine(),
              &an::run_annoreset, &an::start_annoreset),
        wired(row<"annoupdate">("Annotative Update", {},
                                "{handles?} (makes text, dimensions, multileaders and block "
                                "references annotative or not as their style or block is)")
                  .machine(),
              &an::run_annoupdate, &an::start_annoupdate),
        wired(row<"annovisible.current">(
                  "Current Scale Only", {"View", "Show Annotative Objects", "Current Scale Only"},
                  "{} (ANNOALLVISIBLE 0: annotative objects show only at scales they support)"),
              &an::run_annovisible_current),
        wired(row<"annovisible.all">("All Scales",
                                     {"View", "Show Annotative Objects", "All Scales"},
                                     "{} (ANNOALLVISIBLE 1: every annotative object shows)"),
              &an::run_annovisible_all),
        wired(row<"annovisible.toggle">("Annotation Visibility", {}, "{} (toggles ANNOALLVISIBLE)"),
              &an::run_annovisible_toggle),
    };
}

Rows hatch_specs() {
    return {
        wired(row<"hatch">(
                  "Hatch...", {"Draw", "Hatch..."},
                  "{points?: [[x,y]] (internal points) and/or handles?: [hex] (closed objects), "
                  "pattern?: "
                  "\"ANSI31\", scale?, angle? (degrees), associative? (HPASSOC), separate? "
                  "(HPSEPARATE: "
                  "a hatch "
                  "per point/object), origin?: [x,y] (HPORIGIN) | originMode?: "
                  "\"current\"|\"bottomLeft\"|\"bottomRight\"|\"topLeft\"|\"topRight\"|\"center\" "
                  "(HPORIGINMODE), style?: \"normal\"|\"outer\"|\"ignore\" (HPISLANDDETECTION)} — "
                  "gaps "
                  "up to "
                  "HPGAPTOL close")
                  .alias({"h", "bh", "-hatch"})
                  .machine(),
              &cmd::hatch::run_hatch, &cmd::hatch::start_hatch),
        wired(row<"gradient">(
                  "Gradient...", {"Draw", "Gradient..."},
                  "{points? and/or handles?, name?: "
                  "\"LINEAR\"|\"CYLINDER\"|\"CURVED\"|\"SPHERICAL\"|\"HEMISPHERICAL\" or INV… "
                  "(colours "
                  "swapped), color1?, color2?, angle? (degrees), centered? (default true)}")
                  .alias({"gd"})
                  .machine(),
              &cmd::hatch::run_gradient, &cmd::hatch::start_gradient),
        wired(row<"boundary">("Boundary...", {"Draw", "Boundary..."}, "{points: [[x,y]]}")
                  .alias({"bo", "bpoly"})
                  .machine(),
              &cmd::hatch::run_boundary, &cmd::hatch::start_boundary),
        wired(row<"region">("Region", {"Draw", "Region"}, "{handles?}").alias({"reg"}),
              &cmd::hatch::run_region),
        wired(row<"hatchedit">(
                  "Hatch Edit", {"Modify", "Object", "Hatch..."},
                  "{handles?, pattern?, scale?, angle?, gradient?: {name?, color1?, color2?, "
                  "angle? (degrees), centered?} (makes or changes a gradient fill; `pattern` "
                  "turns it back), associative?: bool (false unlinks; true links each loop to a "
                  "closed object of the same shape, or to `boundary` objects), boundary?: [hex], "
                  "style?, origin? | originMode?, separate?: true, recreate?: "
                  "\"polyline\"|\"region\", associate?: bool (link to the recreated boundary)}")
                  .alias({"he", "-hatchedit"})
                  .machine(),
              &cmd::hatch::edit::run_hatchedit, &cmd::hatch::edit::start_hatchedit),
        wired(row<"hatchpick">("Hatch Pick", {},
                               "{points?: [[x,y]] (internal points), handles?: [hex] (closed "
                               "objects)} (typed: Points, "
                               "Objects, oRigin or Hatch, then the picks): the Hatch and Gradient "
                               "dialog's picks, kept in "
                               "the session; changes nothing")
                  .machine()
                  .no_undo(),
              &cmd::hatch::pick::run_hatchpick, &cmd::hatch::pick::start_hatchpick),
    };
}

Rows overkill_specs() {
    return {
        row<"overkill">(
            "Delete Duplicate Objects", {"Modify", "Delete Duplicate Objects"},
            "{handles? (default: the whole current space), tolerance? (0..1e6, default 1e-6), "
            "ignore?: "
            "[color|layer|linetype|ltscale|lineweight|thickness|transparency|plotStyle], plines?: "
            "bool "
            "(default true), partialOverlap?: bool (default true), endToEnd?: bool (default "
            "false), "
            "associativity?: bool (keep associated objects, default true)} → {deleted, duplicates, "
            "overlapping, segments}")
            .alias({"-overkill"})
            .machine(),
    };
}

Rows blocks_specs() {
    const std::string_view extraction =
        R"~({blocks?: "A*,B" (block names, wildcards, default *), tags?: attribute tags to include (wildcards, default *), handles? (default: the block references in model space and every layout), combine?: bool (default true: identical rows once, with a Count column; false: one row per reference with handle, layer, position and rotation), file?: path (.csv; .txt is tab-separated), at?: [x,y] (insert a table there), title?: table title} → {columns, rows, file?, table?})~";
    return {
        wired(
            row<"block">(
                "Make...", {"Draw", "Block", "Make..."},
                R"~({name, base: [x,y], handles?, keep?: "convert"|"retain"|"delete" (default "convert"), description?, annotative?})~")
                .alias({"b", "bmake"})
                .machine(),
            &cmd::blocks::run_block, &cmd::blocks::start_block),
        wired(
            row<"-block">(
                "Create Block", {},
                R"~({name, base: [x,y], handles?, keep?: "delete"|"retain"|"convert" (default "delete"), description?})~")
                .alias({"-b"})
                .machine(),
            &cmd::blocks::run_dash_block, &cmd::blocks::start_dash_block),
        wired(
            row<"insert">(
                "Block...", {"Insert", "Block..."},
                R"~({name ("*NAME": exploded), file?: DXF/DWG path (defines or redefines block `name`, default the file name, from its model space; base point $INSBASE), at: [x,y], scale?: number | [x, y], rotation? (degrees), basePoint?: [x,y] (block coordinates), attribs?: {TAG: value}, explode?: bool})~")
                .alias({"i", "-insert", "ddinsert"})
                .machine(),
            &cmd::blocks::run_insert, &cmd::blocks::start_insert),
        wired(row<"attdef">("Define Attributes...", {"Draw", "Block", "Define Attributes..."},
                            "{tag, prompt?, default?, at, height?, invisible?}")
                  .alias({"att", "-attdef"})
                  .machine(),
              &cmd::blocks::run_attdef, &cmd::blocks::start_attdef),
        wired(row<"attedit">(
                  "Single...", {"Modify", "Object", "Attribute", "Single..."},
                  "{handle, values: {TAG: value} (tags in any case)} → {changed, unknownTags?}")
                  .alias({"ate", "eattedit"})
                  .machine(),
              &cmd::blocks::attedit::run, &cmd::blocks::attedit::attedit_spec),
        wired(row<"-attedit">(
                  "Global", {"Modify", "Object", "Attribute", "Global"},
                  "{find, replace?, block?, tag?, value? (wildcard specifications, default *), "
                  "handles? "
                  "(default: every block reference in the current space)} → {changed}")
                  .alias({"-ate", "atte"})
                  .machine(),
              &cmd::blocks::attedit::run_global, &cmd::blocks::attedit::dash_attedit_spec),
        wired(row<"wblock">("Write Block", {}, "{path, name? | handles?, base?}").alias({"w"}),
              &cmd::blocks::run_wblock),
        wired(row<"base">("Base", {"Draw", "Block", "Base"}, "{at: [x,y]}"),
              &cmd::blocks::run_base),
        wired(row<"blocks.dynamic">(
                  "Dynamic Block Data", {},
                  R"~({name (a block, or "*Model_Space" for a drawing that is a dynamic block's own)} → {parameters, actions, other} | null (not a dynamic block))~")
                  .no_undo(),
              &cmd::blocks::run_dynamic),
        wired(row<"blocks.reference">(
                  "Dynamic Block Reference", {},
                  "{handle (a block reference)} → {definition, values (by parameter graph id), "
                  "properties: [{name, value, choices}]} | null (not a dynamic block reference)")
                  .no_undo(),
              &cmd::blocks::run_reference),
        wired(row<"blocks.reference.set">(
                  "Set Dynamic Property", {},
                  R"~({handle (a dynamic block reference), name (a custom property as Properties names it: a visibility state, a lookup, a distance or "Position1 X"), value (lengths in drawing units)} → {properties})~"),
              &cmd::blocks::run_reference_set),
        wired(row<"blocks.reference.grips">(
                  "Dynamic Block Grips", {},
                  "{handle} → [{node, part: base|end|at, shape: linear|point|list, at: [x,y], "
                  "dir: [x,y], property, choices?}] (empty: not a dynamic block reference)")
                  .no_undo(),
              &cmd::blocks::dyngrip::run_grips),
        wired(row<"blocks.reference.grip">(
                  "Drag Dynamic Grip", {},
                  "{handle, node (the parameter's graph id), part: base|end|at, to: [x,y] "
                  "(drawing coordinates)} → {properties}: a distance's arrow changes the distance "
                  "(snapped to its values), a position's square moves it"),
              &cmd::blocks::dyngrip::run_grip),
        row<"purge">(
            "Purge", {},
            R"~({type?: all|blocks|dimstyles|groups|layers|linetypes|mleaderstyles|tablestyles|textstyles|zerolength|emptytext (default all: every named type), names?: "A*,B" (default *)} → purged)~")
            .alias({"pu", "-purge"})
            .machine(),
        wired(row<"blocks.list">("List Blocks", {}, "").no_undo(), &cmd::blocks::run_list),
        wired(
            row<"battman">(
                "Block Attribute Manager...",
                {"Modify", "Object", "Attribute", "Block Attribute Manager..."},
                R"~({name, action?: "list" (default) | "edit" | "remove" | "up" | "down" | "order" | "sync", tag? (the definition to edit, remove or move; any case), newTag?, prompt?, default?, invisible?, constant?, height?, layer?, order?: [every tag, in the new order], sync?: bool (default true: existing references follow, as with ATTSYNC)} → {block, attributes: [{tag, prompt, default, invisible, constant, height, layer}], references, synced?})~")
                .machine(),
            &cmd::blocks::battman::run, &cmd::blocks::battman::start_battman),
        wired(row<"attdisp">(
                  "Attribute Display", {},
                  R"~({mode: "normal" | "on" | "off"} (sets ATTMODE to 1 / 2 / 0) → {attmode})~")
                  .machine(),
              &cmd::blocks::attribs::run_attdisp, &cmd::blocks::attribs::start_attdisp),
        wired(row<"attsync">("Synchronize Attributes",
                             {"Modify", "Object", "Attribute", "Synchronize Attributes"},
                             "{name} or {handle} (a reference of the block) → {block, references}")
                  .machine(),
              &cmd::blocks::attribs::run_attsync, &cmd::blocks::attribs::start_attsync),
        wired(
            row<"dataextraction">("Data Extraction...", {"Tools", "Data Extraction..."}, extraction)
                .alias({"dx"})
                .machine(),
            &cmd::blocks::extract::run, &cmd::blocks::extract::start_extract),
        wired(row<"eattext">("Data Extraction...", {}, extraction).machine(),
              &cmd::blocks::extract::run, &cmd::blocks::extract::start_extract),
        // External references.
        row<"xattach">("DWG Reference...", {"Insert", "DWG Reference..."},
                       "{path: DWG/DXF file (saved as given; a relative path is relative to this "
                       "drawing's folder), "
                       "name? (default: the file name), overlay?: bool, at?: [x,y] (default 0,0), "
                       "scale?: number | "
                       "[x, y], rotation? (degrees)} → {name, handle, file}")
            .alias({"xa"})
            .machine(),
        row<"xref">(
            "Reference Manager", {"Window", "Reference Manager"},
            "{} → {xrefs: [{name, path, foundAt, type: Attach|Overlay, status: Loaded|Unloaded|Not "
            "Found|Unresolved|Unreferenced|Not loaded, references, objects}]} (the app opens the "
            "External "
            "References palette instead)")
            .alias({"xr", "externalreferences"})
            .no_undo(),
        row<"-xref">(
            "External References", {},
            R"~({option: "?"|bind|detach|path|unload|reload|overlay|attach|type, names?: "A,B*" (default *), path? (path, attach, overlay), insert?: bool (bind: Insert type), overlay?: bool (type), at?, scale?, rotation? (attach)})~")
            .alias({"-xr"})
            .machine(),
        row<"xbind">(
            "Bind...", {"Modify", "Object", "External Reference", "Bind..."},
            R"~({type: block|dimstyle|layer|linetype|style, names: "XREF|NAME,…" (wildcards) | [names]} → {bound: [names]})~")
            .alias({"-xbind", "xb", "-xb"})
            .machine(),
        row<"xopen">("Open Xref", {"Tools", "Open Xref"}, "{name} | {handles: [xref reference]}")
            .machine()
            .no_undo(),
    };
}

Rows refedit_specs() { return cmd::blocks::refedit::specs(); }

Rows bedit_specs() {
    namespace be = cmd::blocks::bedit;
    return {
        wired(
            row<"bedit">(
                "Block Editor", {"Tools", "Block Editor"},
                R"~({name? ("<Current Drawing>": the drawing itself, a dynamic block's own drawing) | handle? (a block reference: edits its block); default the one selected block reference, create?: bool (a name no block has yet starts a new block; BSAVE creates it)} → {block, new})~")
                .alias({"be", "-bedit"})
                .machine()
                .no_undo()
                .check(&be::not_editing),
            &be::run_bedit, &be::start_bedit),
        wired(row<"bsave">("Save Block", {}, "{} → {block}").no_undo().check(&be::editing),
              &be::run_bsave),
        wired(row<"bsaveas">(
                  "Save Block As", {},
                  "{name, replace?: bool (redefine an existing block of that name)} → {block}")
                  .machine()
                  .no_undo()
                  .check(&be::editing_a_block),
              &be::run_bsaveas, &be::start_bsaveas),
        wired(row<"bclose">("Close Block Editor", {},
                            "{save?: bool (default true; false discards the changes not saved "
                            "into the block)} → {block, saved}")
                  .machine()
                  .no_undo()
                  .check(&be::editing),
              &be::run_bclose, &be::start_bclose),
    };
}

Rows modify_specs() {
    namespace md = cmd::modify;
    // The rows of the commands built so far take their runner and starter.
    return {
        wired(row<"erase">("Erase", {"Modify", "Erase"}, "{handles?: [hex]} (default: selection)")
                  .alias({"e", "delete"})
                  .machine(),
              &md::run_erase, &md::start_erase),
        wired(row<"move">("Move", {"Modify", "Move"},
                          "{handles?, from?: [x,y], to?: [x,y] | delta: [dx,dy]}")
                  .alias({"m"})
                  .machine(),
              &md::run_move, &md::start_move),
        wired(row<"copy">("Copy", {"Modify", "Copy"},
                          "{handles?, delta: [dx,dy] | from,to, count?: n}")
                  .alias({"co", "cp"})
                  .machine(),
              &md::run_copy, &md::start_copy),
        wired(row<"rotate">("Rotate", {"Modify", "Rotate"},
                            "{handles?, base: [x,y], angle (degrees), copy?: bool}")
                  .alias({"ro"})
                  .machine(),
              &md::run_rotate, &md::start_rotate),
        wired(row<"scale">("Scale", {"Modify", "Scale"},
                           "{handles?, base: [x,y], factor, copy?: bool}")
                  .alias({"sc"})
                  .machine(),
              &md::run_scale, &md::start_scale),
        wired(row<"mirror">("Mirror", {"Modify", "Mirror"}, "{handles?, p1, p2, erase?: bool}")
                  .alias({"mi"})
                  .machine(),
              &md::run_mirror, &md::start_mirror),
        wired(row<"stretch">("Stretch", {"Modify", "Stretch"},
                             "{window: [[x,y],[x,y]] | polygon: [[x,y],...] | fence: "
                             "[[x,y],...], delta: [dx,dy]}")
                  .alias({"s"})
                  .machine(),
              &md::run_stretch, &md::start_stretch),
        wired(row<"offset">(
                  "Offset", {"Modify", "Offset"},
                  R"~({handle, distance, side: [x,y], erase?: bool, layer?: "source"|"current"})~")
                  .alias({"o"})
                  .machine(),
              &md::run_offset, &md::start_offset),
        wired(
            row<"trim">(
                "Trim", {"Modify", "Trim"},
                R"~({handle, pick: [x,y] | fence: [[x,y],...] | crossing: [[x,y],[x,y]], edges?: [hex], edgeMode?: "extend"|"none", mode?: "quick"|"standard"})~")
                .alias({"tr"})
                .machine(),
            &cmd::trimextend::run_trim, &cmd::trimextend::start_trim),
        wired(
            row<"extend">(
                "Extend", {"Modify", "Extend"},
                R"~({handle, pick: [x,y] | fence: [[x,y],...] | crossing: [[x,y],[x,y]], edges?: [hex], edgeMode?: "extend"|"none"})~")
                .alias({"ex"})
                .machine(),
            &cmd::trimextend::run_extend, &cmd::trimextend::start_extend),
        wired(row<"fillet">("Fillet", {"Modify", "Fillet"},
                            "{h1, p1, h2, p2, radius?, trim?: bool} (lines, arcs, circles) | "
                            "{handle, polyline: true, radius?}")
                  .alias({"f"})
                  .machine(),
              &md::run_fillet, &md::start_fillet),
        wired(row<"chamfer">("Chamfer", {"Modify", "Chamfer"},
                             "{h1, p1, h2, p2, d1?, d2? | length, angle (degrees), trim?: bool} | "
                             "{handle, polyline: true, d1?, d2? | length, angle}")
                  .alias({"cha"})
                  .machine(),
              &md::run_chamfer, &md::start_chamfer),
        wired(row<"explode">("Explode", {"Modify", "Explode"}, "{handles?}").alias({"x"}).machine(),
              &md::run_explode, &md::start_explode),
        wired(
            row<"break">("Break", {"Modify", "Break"}, "{handle, p1, p2}").alias({"br"}).machine(),
            &md::run_break, &md::start_break),
        wired(row<"breakatpoint">("Break At Point", {"Modify", "Break At Point"}, "{handle, at}"),
              &md::run_breakat),
        wired(row<"join">("Join", {"Modify", "Join"}, "{handles?}").alias({"j"}).machine(),
              &md::run_join, &md::start_join),
    };
}

Rows draworder_specs() {
    return {
        row<"draworder">(
            "Draw Order", {},
            R"~({handles?, order?: "front"|"back"|"above"|"under" (default back), reference?: [hex] (above/under)} → {moved})~")
            .alias({"dr"})
            .machine(),
        row<"draworder.front">("Bring to Front", {"Tools", "Draw Order", "Bring to Front"},
                               "{handles?}")
            .machine(),
        row<"draworder.back">("Send to Back", {"Tools", "Draw Order", "Send to Back"}, "{handles?}")
            .machine(),
        row<"draworder.above">("Bring Above Objects",
                               {"Tools", "Draw Order", "Bring Above Objects"},
                               "{handles?, reference: [hex]}")
            .machine(),
        row<"draworder.under">("Send Under Objects", {"Tools", "Draw Order", "Send Under Objects"},
                               "{handles?, reference: [hex]}")
            .machine(),
        row<"texttofront">(
            "Bring Annotations to Front", {},
            R"~({objects?: "text"|"dimensions"|"leaders"|"all" (default all)} → {moved})~")
            .machine(),
        row<"texttofront.text">(
            "Text Objects Only",
            {"Tools", "Draw Order", "Bring Annotations to Front", "Text Objects Only"},
            "{} → {moved}"),
        row<"texttofront.dimensions">(
            "Dimension Objects Only",
            {"Tools", "Draw Order", "Bring Annotations to Front", "Dimension Objects Only"},
            "{} → {moved}"),
        row<"texttofront.leaders">(
            "Leaders Only", {"Tools", "Draw Order", "Bring Annotations to Front", "Leaders Only"},
            "{} → {moved}"),
        row<"texttofront.all">(
            "All Annotation Objects",
            {"Tools", "Draw Order", "Bring Annotations to Front", "All Annotation Objects"},
            "{} → {moved}"),
        row<"hatchtoback">("Send Hatches to Back", {"Tools", "Draw Order", "Send Hatches to Back"},
                           "{} → {moved}"),
    };
}

Rows array_specs() {
    return {
        row<"array">(
            "Array", {},
            R"~({type?: "rectangular" (default) | "polar" | "path", ...the parameters of arrayrect, arraypolar or arraypath})~")
            .alias({"ar"})
            .machine(),
        row<"arrayrect">(
            "Rectangular Array", {"Modify", "Array", "Rectangular Array"},
            "{handles?, rows, cols, rowSpacing, colSpacing, levels? (1), levelSpacing?, "
            "rowElevation?, "
            "axisAngle? (degrees), base? ([x, y], default the objects' centre), associative?: bool "
            "(default ARRAYASSOCIATIVITY, on)} → {handle (the array, when associative), created "
            "(copies)}")
            .machine(),
        row<"arraypolar">(
            "Polar Array", {"Modify", "Array", "Polar Array"},
            "{handles?, center, count, angle? (degrees, default 360), rotate?: bool, rows? (1), "
            "rowSpacing?, rowElevation?, levels? (1), levelSpacing?, base? ([x, y], default the "
            "first "
            "object's centre), associative?: bool (default ARRAYASSOCIATIVITY, on)} → {handle (the "
            "array, when associative), created (copies)}")
            .machine(),
        row<"arrayedit">(
            "Edit Array", {"Modify", "Object", "Array"},
            R"~({handle, cols?, rows?, colSpacing?, rowSpacing?, axisAngle? (degrees), rowElevation?, levels?, levelSpacing?, items?, angle? (fill, degrees), angleBetween?, rotate?: bool, center? ([x, y]), base? ([x, y], the new base point), reset?: bool, replace?: {handles, base? ([x, y], default the objects' centre), items: [[i, j, level]…] | "source"}, source?: {item? ([i, j, level], default [0, 0, 0])} (places the source objects for editing; ARRAYCLOSE ends)})~")
            .machine(),
        row<"arrayclose">("Close Array Editing", {}, "{save?: bool (default true)}").machine(),
    };
}

Rows modify2_specs() {
    return {
        row<"pedit">("Polyline", {"Modify", "Object", "Polyline"},
                     "{handle | handles, option: "
                     "close|open|join|width|fit|spline|decurve|reverse|ltypegen|vertex, width?, "
                     "handles2? (join), "
                     "fuzz?, action?: move|insert|straighten|break|width|regen, index?, index2? "
                     "(straighten, break), "
                     "to?, startWidth?, endWidth?, tangents?: [{index, angle (deg) | direction}] "
                     "(fit), convert?: "
                     "bool}")
            .alias({"pe"})
            .machine(),
        row<"splinedit">("Spline", {"Modify", "Object", "Spline"},
                         "{handle, option: "
                         "close|open|join|reverse|refit|purge|polyline|move|fitmove|fitadd|"
                         "fitdelete|kink|tangents|"
                         "tolerance|vertexadd|vertexmove|vertexdelete|weight|elevate, handles2? "
                         "(join), fit?, index?, "
                         "to?, before?: bool (fitadd), at? (kink, vertexadd), start?, end? "
                         "(tangent directions; null = "
                         "default), tolerance?, weight?, order? (elevate), precision?}")
            .alias({"spe"})
            .machine(),
        row<"lengthen">("Lengthen", {"Modify", "Lengthen"},
                        "{handle, pick?: [x,y] (end), delta? | deltaAngle? (deg) | percent? | "
                        "total? | totalAngle? "
                        "(deg) | to?: [x,y]} ({handle} alone measures)")
            .alias({"len"})
            .machine(),
        row<"align">("Align", {"Modify", "3D Operations", "Align"},
                     "{handles?, s1, d1, s2?, d2?, scale?: bool}")
            .alias({"al"})
            .machine(),
        row<"blend">("Blend", {"Modify", "Blend"}, "{h1, p1, h2, p2, continuity?: tangent|smooth}")
            .alias({"blendcurves"})
            .machine(),
        row<"reverse">("Reverse", {}, "{handles?} (lines, polylines, 3D polylines, splines)")
            .machine(),
        row<"ncopy">("Copy Nested Objects", {"Modify", "Copy Nested Objects"},
                     "{handle (block reference), pick?: [x,y] (nearest nested object; default "
                     "all), delta? | "
                     "from,to}")
            .machine(),
        row<"chspace">("Change Space", {"Modify", "Change Space"},
                       R"~({handles?, to?: "model" | layout name, viewport?: handle})~")
            .machine(),
        row<"flatten">("Flatten Objects", {"Modify", "Flatten Objects"},
                       "{handles?} (z = 0, 3D polylines become polylines)")
            .machine(),
        row<"arraypath">(
            "Path Array", {"Modify", "Array", "Path Array"},
            "{handles?, path (handle), count? (default 6) | spacing?, align?: bool (default true)}")
            .machine(),
        row<"textedit">(
            "Edit Text...", {"Modify", "Object", "Edit Text..."},
            "{handle, text} (text, mtext, attribute definitions, dimension text override)")
            .alias({"ed", "ddedit"})
            .machine(),
    };
}

Rows groups_specs() {
    return {
        row<"group">("Group", {"Tools", "Group"},
                     "{name? (default: an unnamed group *A1, *A2…), description?, handles? "
                     "(default the selection), "
                     "selectable?: bool (default true)} → {name, members}")
            .alias({"g"})
            .machine(),
        row<"ungroup">(
            "Ungroup", {"Tools", "Ungroup"},
            R"~({name?: "G1" | "G1,G2" | [names]} | {handles?} (default the selection: every group holding one of the objects) → {ungrouped: [names]})~")
            .machine(),
        row<"groupedit">("Group Edit", {},
                         "{name, add?: [handles], remove?: [handles], rename?: new name} → {name, "
                         "members}. Removing "
                         "every member deletes the group.")
            .machine(),
        row<"groups.list">(
            "List Groups", {},
            "{} → {groups: [{name, description, selectable, unnamed, members: [handles]}]}")
            .no_undo(),
        row<"-group">(
            "Group Options", {},
            R"~({option?: "create" (default) | "?" | "order" | "add" | "remove" | "explode" | "rename" | "selectable", name?, ...}: create {name?, description?, handles?, selectable?}; ? {name?: "A*,B" (default *)} → {groups}; order {name, from, to, count?: 1} (0-based positions); add/remove {name, handles? (default the selection)}; explode {name}; rename {name, newName}; selectable {name, selectable?: bool (default: toggle)})~")
            .alias({"-g"})
            .machine(),
        row<"pickstyle">(
            "Group Selection", {},
            "{value?: 0 none | 1 group selection | 2 associative hatch | 3 both} (no value: group "
            "selection on/off) → {value, message}")
            .key("Ctrl+Shift+A")
            .machine()
            .no_undo()
            .transparent()
            .check(&always),
    };
}

Rows gripcmds_specs() {
    namespace gc = cmd::gripcmds;
    return {
        wired(
            row<"grip.move">(
                "Grip Stretch", {},
                R"~({handle?, handles?, index, to} (stretch the grip) | {handles?, index, baseHandle?, to, mode: "move", copy?} (move about the grip))~"),
            &gc::run_grip_move),
        wired(row<"grip.stretch">("Grip Stretch", {},
                                  "{handle?, handles?, index, to} | {grips: [[handle, index], ...] "
                                  "(several hot grips), "
                                  "delta | to (+ base?), handles?, copy?}"),
              &gc::run_grip_stretch),
        wired(
            row<"grip.rotate">("Grip Rotate", {},
                               "{handles?, base | baseHandle+index, angle (degrees) | to, copy?}"),
            &gc::run_grip_rotate),
        wired(row<"grip.scale">("Grip Scale", {},
                                "{handles?, base | baseHandle+index, factor | to, copy?}"),
              &gc::run_grip_scale),
        wired(row<"grip.mirror">(
                  "Grip Mirror", {},
                  "{handles?, base | baseHandle+index, to (second mirror point), copy?}"),
              &gc::run_grip_mirror),
        wired(
            row<"grip.option">(
                "Grip Option", {},
                "{handle, index, option: addVertex|removeVertex|toArc|toLine|lengthen|radius, to? "
                "(point), value? (lengthen: length change; radius)}"),
            &gc::run_grip_option),
        wired(row<"grip">("Grip Edit", {},
                          "interactive: select grips, then the grip modes with [Base "
                          "point/Copy/Undo/Reference/eXit]; JSON: "
                          "use grip.stretch/move/rotate/scale/mirror")
                  .machine(),
              &gc::run_grip, &cmd::griphot::factory),
    };
}

Rows compare_specs() {
    namespace cmp = cmd::file::compare;
    return {
        wired(row<"compare">(
                  "Compare Drawings...", {"Tools", "Compare Drawings..."},
                  "{path} | {data: base64, name} | {document: index or title} → {other, added: "
                  "[{handle, type}], removed, changed: [{handle, other, type, what}], counts: "
                  "{added, removed, changed, common}, regions, truncated, message}")
                  .machine()
                  .no_undo(),
              &cmp::run_compare, &cmp::start_compare),
        wired(row<"compare.next">("Next Change", {},
                                  "→ {region, of}: zoom to the next area with changes")
                  .no_undo(),
              &cmp::run_next),
        wired(row<"compare.previous">("Previous Change", {}, "→ {region, of}").no_undo(),
              &cmp::run_previous),
        wired(row<"compareclose">("Close Comparison", {}, "{}: end the comparison and its overlay")
                  .no_undo(),
              &cmp::run_close),
    };
}

Rows layer_specs() {
    namespace ly = cmd::layer;
    const std::string_view handles = "{handles?}";
    return {
        wired(row<"layer">("Layers", {"Format", "Layers"},
                           "{} → layers, states (typed -LAYER: option prompts)")
                  .alias({"la", "layers", "-layer"})
                  .machine(),
              &ly::run_list, &ly::prompts::start_layer),
        wired(row<"layer.new">("New Layer", {},
                               "{name, color?, linetype?, lineweight? (mm), current?: bool}"),
              &ly::run_new),
        wired(row<"layer.set">("Set Layer Properties", {},
                               "{name, on?, frozen?, locked?, plot?, color?, linetype?, "
                               "lineweight?, transparency?, description?, newVpFreeze?, "
                               "plotStyle? (named plot style), newName?}"),
              &ly::run_set),
        wired(row<"layer.current">("Make Current", {"Format", "Layer Tools", "Make Current"},
                                   "{name}")
                  .alias({"clayer"}),
              &ly::run_current),
        wired(row<"layer.delete">("Delete Layer", {}, "{name}"), &ly::run_delete),
        wired(row<"laymcur">("Make Object's Layer Current", {}, handles), &ly::run_laymcur),
        wired(row<"laymch">("Layer Match", {"Format", "Layer Tools", "Layer Match"},
                            "{handles?, layer}")
                  .machine(),
              &ly::run_laymch, &ly::start_laymch),
        wired(row<"laycur">("Change to Current Layer",
                            {"Format", "Layer Tools", "Change to Current Layer"}, handles)
                  .machine(),
              &ly::run_laycur, &ly::start_laycur),
        wired(row<"layiso">("Isolate Layer", {"Format", "Layer Tools", "Isolate Layer"}, handles),
              &ly::run_layiso),
        wired(row<"layuniso">("Unisolate Layer", {"Format", "Layer Tools", "Unisolate Layer"}, ""),
              &ly::run_layuniso),
        wired(row<"layfrz">("Freeze Layer", {"Format", "Layer Tools", "Freeze Layer"}, handles)
                  .machine(),
              &ly::run_layfrz, &ly::start_layfrz),
        wired(row<"layoff">("Layer Off", {"Format", "Layer Tools", "Layer Off"}, handles).machine(),
              &ly::run_layoff, &ly::start_layoff),
        wired(
            row<"laylck">("Lock Layer", {"Format", "Layer Tools", "Lock Layer"}, handles).machine(),
            &ly::run_laylck, &ly::start_laylck),
        wired(row<"layulk">("Unlock Layer", {"Format", "Layer Tools", "Unlock Layer"}, handles)
                  .machine(),
              &ly::run_layulk, &ly::start_layulk),
        wired(row<"layon">("Turn All Layers On", {}, ""), &ly::run_layon),
        wired(row<"laythw">("Thaw All Layers", {}, ""), &ly::run_laythw),
        wired(row<"layerp">("Previous Layer", {"Format", "Layer Tools", "Previous Layer"}, ""),
              &ly::run_layerp),
        wired(row<"layerstate.save">("Save Layer State", {"Format", "Layer States Manager..."},
                                     "{name}"),
              &ly::run_state_save),
        wired(row<"layerstate.restore">("Restore Layer State", {}, "{name}"),
              &ly::run_state_restore),
        wired(row<"layerstate.list">("List Layer States", {}, "{} → states").no_undo(),
              &ly::run_state_list),
        wired(row<"layerstate.delete">("Delete Layer State", {}, "{name}"), &ly::run_state_delete),
        wired(row<"layerstate.rename">("Rename Layer State", {}, "{from, to}"),
              &ly::run_state_rename),
        wired(row<"laymrg">("Layer Merge", {"Format", "Layer Tools", "Layer Merge"},
                            "{from: [names], to} (the from layers' objects move to `to`, then "
                            "the from layers are deleted)")
                  .machine(),
              &ly::merge::run_laymrg, &ly::merge::start_laymrg),
        wired(row<"laydel">("Layer Delete", {"Format", "Layer Tools", "Layer Delete"},
                            "{names: [...]} (deletes the layers and every object on them)")
                  .machine(),
              &ly::merge::run_laydel, &ly::merge::start_laydel),
    };
}

Rows layout_specs() {
    return {
        wired(row<"layout">("Layout", {},
                            "{option: new|copy|delete|rename|set|list, name?, to?} (typed LAYOUT / "
                            "-LAYOUT: option prompts)")
                  .alias({"lo"})
                  .machine(),
              &cmd::layout::run_layout, &cmd::layout::prompts::start_layout),
        wired(row<"layout.new">("New Layout", {"Insert", "Layout", "New Layout"},
                                "{name?, viewport?: bool (default true)} → {name, viewport}")
                  .machine(),
              &cmd::layout::run_new, &cmd::layout::start_new_layout),
        wired(row<"layout.delete">("Delete Layout", {}, "{name}"), &cmd::layout::run_delete),
        wired(row<"layout.rename">("Rename Layout", {}, "{from?: current layout, to}"),
              &cmd::layout::run_rename),
        wired(row<"layout.copy">("Copy Layout", {}, "{from, to?}"), &cmd::layout::run_copy),
        wired(row<"layout.list">("List Layouts", {}, "→ [{name, tabOrder, page, viewports}]")
                  .no_undo(),
              &cmd::layout::run_list),
        wired(
            row<"mview">("Viewports", {},
                         "{option?: fit|polygonal|object|on|off|lock|restore, p1?, p2? (default: "
                         "printable area), count?: "
                         "1-4, arrangement?: vertical|horizontal|left|right|above|below, points?: "
                         "[[x,y]…] + bulges? "
                         "(polygonal), object? (closed object to clip by), handles? + locked? "
                         "(on/off/lock), name? "
                         "(restore: a model space viewport configuration, default *Active; its "
                         "viewports fill p1-p2 or "
                         "the printable area), layout?}")
                .alias({"mv"})
                .machine(),
            &cmd::layout::run_mview, &cmd::layout::start_mview),
        wired(row<"mview.polygonal">("Polygonal Viewport",
                                     {"View", "Viewports", "Polygonal Viewport"},
                                     "{points: [[x,y]…] (at least three), bulges?, layout?}")
                  .machine(),
              &cmd::layout::run_mview_polygonal, &cmd::layout::start_mview_polygonal),
        wired(row<"vpclip">("Clip Viewport", {"Modify", "Clip", "Viewport"},
                            "{handle?: viewport (default: selected or active), object?: closed "
                            "object | points?: [[x,y]…] "
                            "+ bulges?, delete?: bool, layout?}")
                  .machine(),
              &cmd::layout::viewports::run_vpclip, &cmd::layout::viewports::start_vpclip),
        wired(
            row<"vports">("New Viewports...", {"View", "Viewports", "New Viewports..."},
                          "{count?: 1-4, arrangement?, p1?, p2?, layout?} (typed in the Model tab: "
                          "tiled viewports; "
                          "their JSON form is -vports)")
                .machine(),
            &cmd::layout::run_mview, &cmd::layout::start_vports),
        wired(row<"vports.1">("1 Viewport", {"View", "Viewports", "1 Viewport"},
                              "{p1?, p2?, layout?}")
                  .machine(),
              &cmd::layout::run_vports_1, &cmd::layout::start_vports_1),
        wired(row<"vports.2">("2 Viewports", {"View", "Viewports", "2 Viewports"},
                              "{p1?, p2?, arrangement?: vertical|horizontal, layout?}")
                  .machine(),
              &cmd::layout::run_vports_2, &cmd::layout::start_vports_2),
        wired(row<"vports.3">(
                  "3 Viewports", {"View", "Viewports", "3 Viewports"},
                  "{p1?, p2?, arrangement?: right|left|above|below|vertical|horizontal, layout?}")
                  .machine(),
              &cmd::layout::run_vports_3, &cmd::layout::start_vports_3),
        wired(row<"vports.4">("4 Viewports", {"View", "Viewports", "4 Viewports"},
                              "{p1?, p2?, layout?}")
                  .machine(),
              &cmd::layout::run_vports_4, &cmd::layout::start_vports_4),
        wired(
            row<"viewport.set">(
                "Viewport Properties", {},
                R"~({handle? (default: selected viewports), scale?: paper units per model unit | "1:50", viewHeight?, center?: [x,y], locked?, freeze?: [layer], thaw?: [layer], colors?: {layer: color | null}})~"),
            &cmd::layout::run_viewport_set),
        wired(
            row<"vplayer">(
                "Viewport Layer Freeze", {},
                R"~({handle?, freeze?: [layer], thaw?: [layer], colors?: {layer: color ("red" | 1..255 | "r,g,b") | null to clear}} (typed: option prompts))~")
                .machine(),
            &cmd::layout::run_viewport_set, &cmd::layout::vplayer::start_vplayer),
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
        wired(row<"exportpdf">(
                  "Export to PDF...", {"File", "Export to PDF..."},
                  "{path? (else returns base64 `data`), layout?, paper?, landscape?, fit?, "
                  "scale?, center?: "
                  "bool (Model, default true), offset?: [x,y] mm (Model, when center is "
                  "false; each within "
                  "±100000), lineweights?, plotTransparency?, plotArea?, window?} (as PLOT)")
                  .no_undo(),
              &cmd::layout::run_exportpdf_row),
        wired(row<"mspace">("Model Space (in viewport)", {},
                            "{handle?: viewport, at?: [x,y] paper point inside a viewport} "
                            "(default: the "
                            "last active or "
                            "first viewport)")
                  .alias({"ms"})
                  .no_undo(),
              &cmd::layout::run_mspace),
        wired(row<"pspace">("Paper Space", {}, "").alias({"ps"}).no_undo(),
              &cmd::layout::run_pspace),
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

Rows plotters_specs() {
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

// Commands that stay out of reach in this system say why in their own words.
EngineResult<JsonValue> run_attach(Session&, const nlohmann::json&) {
    return zendral_base::fail(EngineError::message(
        "ATTACH is not available yet: raster images and PDF/DWF/DGN underlays can't be shown yet"));
}
EngineResult<JsonValue> run_share(Session&, const nlohmann::json&) {
    return zendral_base::fail(
        EngineError::message("SHARE is not available yet: there is no online service to share "
                             "through; EXPORT or PUBLISH the drawing and send the file"));
}
EngineResult<JsonValue> run_3dorbit(Session&, const nlohmann::json&) {
    return zendral_base::fail(
        EngineError::message("3DORBIT is not available yet: Zendral draws in 2D (plan view) only"));
}

Rows exchange_specs() {
    Rows rows{
        wired(row<"import">(
                  "Import...", {"File", "Import..."},
                  R"~({path | data: base64, name?: "x.dwg"} (DXF or DWG), at?: [x,y] (default 0,0), scale?: (default 1) → {imported, handles, layers, styles, blocks})~")
                  .alias({"imp"}),
              &cmd::exchange::run_import),
        wired(row<"export">("Export...", {"File", "Export..."},
                            "{path? (else returns base64 `data`), format?: dxf|dwg|svg|png|pdf "
                            "(default: "
                            "the path's "
                            "extension)} → {format, bytes, path? | data}")
                  .alias({"exp"})
                  .no_undo(),
              &cmd::exchange::run_export),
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
        row<"attach">("Attach", {}, "not available yet").no_undo(),
        row<"share">("Share", {}, "not available yet").no_undo(),
        row<"3dorbit">("Orbit", {}, "not available yet").alias({"3do", "orbit"}).no_undo(),
    };
    rows[5].run = &run_attach;
    rows[6].run = &run_share;
    rows[7].run = &run_3dorbit;
    return rows;
}

Rows props_specs() {
    const std::string_view no_in_use = "{name} (not Standard, the current style or one in use)";
    return {
        wired(row<"properties">("Properties", {"Modify", "Properties"},
                                "{handles?} → properties of the selection")
                  .alias({"pr", "props", "ch"})
                  .no_undo(),
              &cmd::props::run_get),
        wired(
            row<"properties.set">(
                "Set Properties", {},
                R"~({handles?, layer?, color?, linetype?, lineweight?, ltscale?, transparency?: "ByLayer" | "ByBlock" | 0..90, visible?, <geometry fields: radius, center, start, end, text, height, rotation…>})~"),
            &cmd::props::run_set),
        wired(row<"matchprop">(
                  "Match Properties", {"Modify", "Match Properties"},
                  "{source, targets?: [hex] (default: selection), properties?: [name] | {name: "
                  "bool} (default: all; names: color, layer, linetype, ltscale, lineweight, "
                  "transparency, thickness, plotStyle, dimension, text, hatch, polyline, viewport, "
                  "table, multileader)} → {changed}")
                  .alias({"ma", "painter"})
                  .machine(),
              &cmd::props::matchprop::run_matchprop, &cmd::props::matchprop::start_matchprop),
        wired(row<"color">("Color...", {"Format", "Color..."},
                           R"~({color: "ByLayer" | "red" | 1..255 | "r,g,b"})~")
                  .alias({"col", "colour"}),
              &cmd::props::run_color),
        wired(
            row<"linetype">(
                "Linetype...", {"Format", "Linetype..."},
                R"~({current?: name, load?: name | "*" (with a file: comma-separated names, wildcards), file?: path to a .lin file | text?: its contents, reload?: bool})~")
                .alias({"lt", "ltype"}),
            &cmd::props::run_linetype),
        wired(row<"hatch.patterns">(
                  "Hatch Patterns", {},
                  "{file?: path to a .pat file | text?: its contents, clear?: bool} → {standard, "
                  "user, added, warnings} (HATCH also takes patternFile | patternText)")
                  .no_undo()
                  .check(&always),
              &cmd::hatch::patfile::run_patterns),
        wired(row<"-linetype">("Linetype", {},
                               "{current?, load?, file? | text?, reload?} (as LINETYPE)")
                  .machine(),
              &cmd::props::run_linetype, &cmd::props::start_dash_linetype),
        wired(row<"lweight">("Lineweight...", {"Format", "Lineweight..."},
                             "{lineweight: mm | ByLayer}")
                  .alias({"lw", "lineweight"}),
              &cmd::props::run_lweight),
        wired(row<"ltscale">("Linetype Scale", {}, "{scale}").alias({"lts"}),
              &cmd::props::run_ltscale),
        wired(
            row<"units">("Units...", {"Format", "Units..."},
                         "{lunits?: 1..5, luprec?: 0..8, aunits?: 0..4, auprec?: 0..8, insunits?}")
                .alias({"un"}),
            &cmd::props::run_units),
        wired(row<"limits">("Drawing Limits", {"Format", "Drawing Limits"},
                            "{min: [x,y], max: [x,y]}"),
              &cmd::props::run_limits),
        wired(row<"style">("Text Style...", {"Format", "Text Style..."},
                           "{name, font?, bigFont?, height?, widthFactor?, oblique? (degrees), "
                           "backwards?, upsideDown?, "
                           "vertical?, annotative?, current?} → styles")
                  .alias({"st"}),
              &cmd::props::run_style),
        wired(row<"style.list">("List Text Styles", {}, "{} → text styles").no_undo(),
              &cmd::props::run_style_list),
        wired(row<"style.rename">("Rename Text Style", {}, "{from, to}"),
              &cmd::props::run_style_rename),
        wired(row<"style.delete">("Delete Text Style", {}, no_in_use),
              &cmd::props::run_style_delete),
        wired(row<"style.current">("Set Current Text Style", {}, "{name}"),
              &cmd::props::run_style_current),
        wired(row<"dimstyle">("Dimension Style...", {"Format", "Dimension Style..."},
                              "{name, current?, <style fields or DIM* variables, e.g. arrowSize / "
                              "DIMASZ, DIMTSZ, DIMBLK, "
                              "DIMTAD, DIMLUNIT…>} → styles")
                  .alias({"d", "dst", "ddim"}),
              &cmd::props::run_dimstyle),
        wired(row<"dimstyle.dimension">("Dimension Style...", {"Dimension", "Dimension Style..."},
                                        "same as `dimstyle`"),
              &cmd::props::run_dimstyle),
        wired(row<"dimstyle.list">("List Dimension Styles", {},
                                   "{name?} → styles (with all variables for `name`)")
                  .no_undo(),
              &cmd::props::run_dimstyle_list),
        wired(row<"dimstyle.rename">("Rename Dimension Style", {}, "{from, to}"),
              &cmd::props::run_dimstyle_rename),
        wired(row<"dimstyle.delete">("Delete Dimension Style", {}, no_in_use),
              &cmd::props::run_dimstyle_delete),
        wired(row<"dimstyle.current">("Set Current Dimension Style", {}, "{name}"),
              &cmd::props::run_dimstyle_current),
        wired(row<"dimstyle.override">(
                  "Dimension Style Override", {},
                  "{handles?, <style fields or DIM* variables: values>, clear?: bool} "
                  "(per-dimension overrides)"),
              &cmd::props::dim_override),
        wired(row<"tablestyle">("Table Style...", {"Format", "Table Style..."},
                                "{name, textHeight?, margin?, title?, header?, current?, "
                                "cellStyle?: {name, …} (see tablestyle.cellstyle)} → styles")
                  .alias({"ts"}),
              &cmd::props::run_tablestyle),
        wired(row<"mleaderstyle">("Multileader Style...", {"Format", "Multileader Style..."},
                                  "{name, arrowSize?, textHeight?, landingGap?, dogleg?, "
                                  "textStyle?, annotative?, current?} "
                                  "→ styles")
                  .alias({"mls"}),
              &cmd::props::run_mleaderstyle),
        wired(row<"ddptype">("Point Style...", {"Format", "Point Style..."}, "{pdmode, pdsize}")
                  .alias({"ptype"}),
              &cmd::props::run_ptype),
        wired(row<"rename">("Rename...", {"Format", "Rename..."},
                            "{table: layer|linetype|style|dimstyle|block|mleaderstyle|tablestyle|"
                            "view|ucs, from, to}")
                  .alias({"ren", "-rename"})
                  .machine(),
              &cmd::props::run_rename, &cmd::props::rename::start_rename),
    };
}

Rows inquiry_specs() {
    namespace iq = cmd::inquiry;
    // The drawing queries are built; the other rows wait for their commands.
    return {
        row<"dist">("Distance", {"Tools", "Inquiry", "Distance"}, "{p1, p2}")
            .alias({"di"})
            .machine()
            .no_undo()
            .transparent(),
        row<"id">("ID Point", {"Tools", "Inquiry", "ID Point"}, "{at}")
            .machine()
            .no_undo()
            .transparent(),
        row<"list">("List", {"Tools", "Inquiry", "List"}, "{handles?}")
            .alias({"li", "ls"})
            .machine()
            .no_undo(),
        row<"area">("Area", {"Tools", "Inquiry", "Area"}, "{points: [[x,y],...]} | {handle}")
            .alias({"aa"})
            .machine()
            .no_undo(),
        row<"time">("Time", {"Tools", "Inquiry", "Time"}, "").no_undo(),
        row<"status">("Status", {"Tools", "Inquiry", "Status"}, "").no_undo(),
        wired(
            row<"drawing.inspect">("Inspect Drawing", {}, "{entities?: bool, limit?: n}").no_undo(),
            &iq::run_inspect),
        wired(row<"entities">(
                  "Query Entities", {},
                  "{type?, layer?, window?: [[x,y],[x,y]], crossing?: bool (default true; false = "
                  "entirely "
                  "inside), limit?, offset?} → {count (all matches), returned, offset, entities}")
                  .no_undo(),
              &iq::run_entities),
        wired(row<"texts">(
                  "Query Texts", {},
                  "{contains?: text (any case), layer?, window?: [[x,y],[x,y]] (by insertion "
                  "point), limit? "
                  "(default 200), offset?} → {count (all matches), returned, offset, texts: "
                  "[{handle, type, layer, "
                  "text, at, height, rotation (degrees), style, tag? (attributes)}]}: the "
                  "readable text of TEXT, "
                  "MTEXT (formatting removed), block attributes and multileaders")
                  .no_undo(),
              &iq::run_texts),
        row<"countlist">("Count List", {},
                         "{space?: all (default)|current|model|<layout>, nested?: bool} → "
                         "per-block counts, as COUNT")
            .no_undo(),
        row<"counttable">("Count Table", {},
                          "{at: [x,y], space?: current (default)|model|all|<layout>, nested?: "
                          "bool} → {handle}: a "
                          "table of the block counts")
            .machine(),
        row<"count">("Count", {"Tools", "Count"},
                     "{block?, object?: handle (count objects like this one), space?: "
                     "current|model|all|<layout> "
                     "(default current), handles?: [...] (count in these objects), nested?: bool "
                     "(default true), "
                     "highlight?: bool} → {blocks: {name: n}, nested: {name: n}, spaces: {space: "
                     "{name: n}}, total} | "
                     "{block, count, nested, handles}, plus `message`")
            .machine()
            .no_undo(),
        // Regions.
        row<"union">("Union", {"Modify", "Solid Editing", "Union"}, "{handles?} (regions)")
            .alias({"uni"})
            .machine(),
        row<"subtract">("Subtract", {"Modify", "Solid Editing", "Subtract"},
                        "{from: [handles], remove: [handles]} (regions)")
            .alias({"su"})
            .machine(),
        row<"intersect">("Intersect", {"Modify", "Solid Editing", "Intersect"},
                         "{handles?} (regions)")
            .alias({"in"})
            .machine(),
        row<"massprop">("Region/Mass Properties", {"Tools", "Inquiry", "Region/Mass Properties"},
                        "{handles?} (regions) → properties of each")
            .machine()
            .no_undo(),
    };
}

Rows settings_specs() {
    namespace st = cmd::settings;
    // The family is built: each row takes its runner (and SETVAR its machine).
    const std::string_view on = "{on?: bool}";
    return {
        wired(row<"ortho">("Ortho Mode", {}, on).key("F8").no_undo().transparent().check(&always),
              &st::run_ortho),
        wired(row<"grid">("Grid Display", {}, on).key("F7").no_undo().transparent().check(&always),
              &st::run_grid),
        wired(row<"snap">("Snap Mode", {}, on).key("F9").no_undo().transparent().check(&always),
              &st::run_snap),
        wired(row<"polar">("Polar Tracking", {}, on)
                  .key("F10")
                  .no_undo()
                  .transparent()
                  .check(&always),
              &st::run_polar),
        wired(row<"otrack">("Object Snap Tracking", {}, on)
                  .key("F11")
                  .no_undo()
                  .transparent()
                  .check(&always),
              &st::run_otrack),
        wired(row<"dynmode">("Dynamic Input", {}, on)
                  .key("F12")
                  .no_undo()
                  .transparent()
                  .check(&always),
              &st::run_dynmode),
        wired(
            row<"lwdisplay">("Show/Hide Lineweight", {}, on).no_undo().transparent().check(&always),
            &st::run_lwdisplay),
        wired(row<"isodraft">(
                  "Isometric Drafting", {},
                  R"~({on?: bool, plane?: "left"|"top"|"right"|"orthographic"} (neither: toggle))~")
                  .machine()
                  .no_undo()
                  .transparent()
                  .check(&always),
              &cmd::settings::iso::run_isodraft, &cmd::settings::iso::start_isodraft),
        wired(row<"isoplane">("Isometric Plane", {},
                              R"~({plane?: "left"|"top"|"right"} (none: the next plane))~")
                  .key("F5")
                  .machine()
                  .no_undo()
                  .transparent()
                  .check(&always),
              &cmd::settings::iso::run_isoplane, &cmd::settings::iso::start_isoplane),
        wired(row<"transparencydisplay">("Show/Hide Transparency", {}, on).no_undo().check(&always),
              &st::run_transparencydisplay),
        wired(row<"qpmode">("Quick Properties", {}, on).no_undo().transparent().check(&always),
              &st::run_qpmode),
        wired(row<"selectioncycling">("Selection Cycling", {}, on).no_undo().check(&always),
              &st::run_selectioncycling),
        wired(row<"osnap">("Object Snap", {},
                           R"~({on?: bool, modes?: ["end","mid",...] | osmode?: n})~")
                  .key("F3")
                  .alias({"os", "ddosnap"})
                  .no_undo()
                  .transparent()
                  .check(&always),
              &st::run_osnap),
        wired(row<"dsettings">("Drafting Settings...", {"Tools", "Drafting Settings..."},
                               "{snapunit?: [x,y], gridunit?: [x,y], polarang? (degrees), "
                               "gridmajor?}")
                  .alias({"ds", "se"})
                  .check(&always),
              &st::run_dsettings),
        wired(row<"setvar">("Set Variable", {"Tools", "Inquiry", "Set Variable"}, "{name, value}")
                  .alias({"set"})
                  .machine()
                  .transparent(),
              &st::run_setvar, &st::start_setvar),
        wired(row<"getvar">("Get Variable", {}, "{name}").no_undo().check(&always),
              &st::run_getvar),
        wired(row<"sysvars">("List System Variables", {}, "").no_undo().check(&always),
              &st::run_sysvars),
    };
}

Rows options_specs() {
    return {
        row<"options">("Options...", {"Tools", "Options..."},
                       "{reset?: bool, OSMODE?, PICKBOX?, APERTURE?, GRIPSIZE?, CURSORSIZE?, "
                       "PICKFIRST?, PICKADD?, …: "
                       "any profile variable}")
            .alias({"op", "preferences"})
            .no_undo()
            .check(&always),
    };
}

Rows utility_specs() {
    return {
        row<"cal">(
            "VeredAzuz", {"Tools", "Inquiry", "Quick"},
            R"~({expr: "(3+4)*2^2" | "dist([0,0],[3,4])", vars?: {x: 1, p: [x, y]}} → {value} | {point} | {convert: {type?: length|area|volume|angle, from, to, value}} → {value} | {units: true} → unit lists | {pick: point|distance|angle|intersection, points})~")
            .alias({"veredazuz", "qc"})
            .machine()
            .no_undo()
            .transparent()
            .check(&always),
        row<"veredazuz.pick">(
            "VeredAzuz Pick", {},
            "{mode: point|distance|angle|intersection, points: [[x,y],...]} → {value} | {point}")
            .machine()
            .no_undo(),
        row<"find">("Find...", {"Edit", "Find..."},
                    "{find, replace?, matchCase?: bool, wholeWord?: bool}"),
        row<"measuregeom">("Measure Geometry", {}, "{mode: distance|radius|angle|area, ...}")
            .no_undo(),
        row<"radius.measure">("Radius", {"Tools", "Inquiry", "Radius"}, "{handle}").no_undo(),
        row<"angle.measure">("Angle", {"Tools", "Inquiry", "Angle"}, "{vertex, p1, p2} | {h1, h2}")
            .no_undo(),
    };
}

Rows table_specs() {
    return {
        row<"table">("Table...", {"Draw", "Table..."},
                     "{at: [x,y], rows (data rows), cols, rowHeight?, colWidth?, cells?: [[text]], "
                     "title?: text, "
                     "header?: [text]}")
            .alias({"tb"})
            .machine(),
        row<"table.set">(
            "Set Table Cell", {},
            R"~({handle, row, col, text? (text starting with = is a formula), formula?: "=Sum(A2:A5)"})~"),
        row<"table.insertrow">("Insert Row", {},
                               "{handle, row? (insert before; default: append), height?}"),
        row<"table.deleterow">("Delete Row", {}, "{handle, row}"),
        row<"table.insertcol">("Insert Column", {},
                               "{handle, col? (insert before; default: append), width?}"),
        row<"table.deletecol">("Delete Column", {}, "{handle, col}"),
        row<"table.merge">("Merge Cells", {}, "{handle, row, col, rows, cols}"),
        row<"table.unmerge">("Unmerge Cells", {}, "{handle, row, col}"),
    };
}

Rows table_cells_specs() {
    return {
        wired(
            row<"tablestyle.cellstyle">(
                "Table Cell Style", {},
                R"~({style? (table style; default current), name (cell style: Title, Header, Data or your own), textStyle?, textHeight?, textColor?, fill?: color | "none", align?: TL|TC|TR|ML|MC|MR|BL|BC|BR or 1..9, margin?, marginH?, marginV?, borders?: {all|outside|inside|top|insideH|bottom|left|insideV|right: {visible?, color?, lineweight? (mm or ByBlock)}}, format?: general|decimal|percent|text, precision? (0..8), merge?: bool, delete?: bool} → cellStyles)~")
                .machine(),
            &cmd::table::cells::run_cellstyle_def, &cmd::table::cells::start_cellstyle),
        row<"table.cellstyle">(
            "Set Table Cell Style", {},
            R"~({handle, style (cell style name; "" = by position), row?, col?, rows?, cols?} (rows without col: the row style))~"),
        row<"table.formula">(
            "Insert Table Formula", {},
            R"~({handle, row, col, function: sum|average|count|min|max|cell|equation, range?: "A2:B5" (default: the cells above), cell?: "A1", expression?: "A1*2"})~"),
        row<"table.recalc">("Recalculate Table Formulas", {},
                            "{handle?} (default: every table) → {changed}"),
        row<"tabledit">("Edit Table Cell", {},
                        "{handle?, at: [x,y] | row+col, text (=… for a formula)}")
            .machine(),
        row<"tableexport">(
            "Export Table", {},
            R"~({handle, path? (.csv), separator?: "," | "\t"} → {csv, rows, cols, path?})~")
            .machine(),
    };
}

Rows table_breaks_specs() {
    return {
        row<"table.break">(
            "Table Breaks", {},
            "{handle, enabled?, direction?: right|left|down, repeatTop?, repeatBottom?, height? "
            "(largest part height), heights?: [first parts], spacing?, resetPositions?: bool} → "
            "{parts}")
            .machine(),
        row<"datalink">(
            "Data Link...", {"Insert", "Data Link..."},
            "{handle, path (.csv, .txt/.tsv tab-separated), startRow? (default: below the title), "
            "remove?: bool} → {rows, cols}"),
        row<"datalinkupdate">("Update Data Links", {},
                              "{handles?} (default: every linked table) → {updated}")
            .machine(),
    };
}

Rows tolerance_specs() {
    return {
        wired(
            row<"tolerance">(
                "Tolerance...", {"Dimension", "Tolerance..."},
                R"~({at: [x,y], symbol?: position|concentricity|symmetry|parallelism|perpendicularity|angularity|cylindricity|flatness|circularity|straightness|surfaceprofile|lineprofile|circularrunout|totalrunout, tol1?: "%%c0.1(M)" | {value, diameter?, material?: M|L|S}, tol2?, datums?: ["A(M)", "B", {letter, material?}] (up to 3), line2?: {symbol?, tol1?, tol2?, datums?}, height? (projected zone), projected?, datumId?, rotation? (degrees), style? (dimension style; default DIMSTYLE), text? (the frame string as in DXF, instead of the fields)})~")
                .alias({"tol"})
                .machine(),
            &cmd::tolerance::run_tolerance, &cmd::tolerance::start_tolerance),
    };
}

Rows constraints_specs() {
    const std::string_view a = "{type: "
                               "coincident|collinear|concentric|fix|parallel|perpendicular|"
                               "horizontal|vertical|tangent|smooth|symmetric|"
                               "equal, h1, p1?, h2?, p2?, h3?, p3?}";
    const std::string_view b =
        R"~({h1, p1?, h2?, p2?, h3?, p3?} (h = handle; p = "start"/"end"/"mid"/"center"/"v<i>"/"seg<i>"/"object" or a pick point [x, y]))~";
    const std::string_view c = "{handles?, tolerance?, angleTolerance? (degrees), types?: [names]}";
    const std::string_view d = "{mode?: show|hide|showall|hideall, handles?}";
    const std::string_view e = "{type: linear|aligned|horizontal|vertical|angular|radius|diameter, "
                               "h1, p1?, h2?, p2?, expr? | value?, name?}";
    const std::string_view f = "{h1, p1?, h2?, p2?, expr? | value?, name?}";
    const std::string_view g = "{handles? | ids?: [n]}";
    const std::string_view h = "{} lists; {name, expr | value, description?} sets (new name = user "
                               "parameter) and re-solves; {delete: name}";
    const std::string_view i = "{infer?, distanceTolerance?, angleTolerance?, autoTypes?: [names], "
                               "barsVisible?, barTransparency?, "
                               "dimsVisible?}";
    const std::string_view j = "{value?: 0|1} sets CONSTRAINTINFER (no value: reports it)";
    const std::string_view k = "{} → constraints, glyph anchors, parameters, settings, dof";
    const std::string_view l = "{handles? | handle?} (default: the selection, else every "
                               "constrained object) → {dof, status: "
                               "unconstrained|under|fully|over|unknown, redundant, constraints, "
                               "objects: [{handle, type, params, dof, "
                               "status}], message}";
    return {
        row<"geomconstraint">("Geometric Constraint", {}, a).alias({"gcon"}).machine(),
        row<"gccoincident">("Coincident",
                            {"Tools", "Parametric", "Geometric Constraints", "Coincident"}, b)
            .machine(),
        row<"gcperpendicular">("Perpendicular",
                               {"Tools", "Parametric", "Geometric Constraints", "Perpendicular"}, b)
            .machine(),
        row<"gcparallel">("Parallel", {"Tools", "Parametric", "Geometric Constraints", "Parallel"},
                          b)
            .machine(),
        row<"gctangent">("Tangent", {"Tools", "Parametric", "Geometric Constraints", "Tangent"}, b)
            .machine(),
        row<"gchorizontal">("Horizontal",
                            {"Tools", "Parametric", "Geometric Constraints", "Horizontal"}, b)
            .machine(),
        row<"gcvertical">("Vertical", {"Tools", "Parametric", "Geometric Constraints", "Vertical"},
                          b)
            .machine(),
        row<"gccollinear">("Collinear",
                           {"Tools", "Parametric", "Geometric Constraints", "Collinear"}, b)
            .machine(),
        row<"gcconcentric">("Concentric",
                            {"Tools", "Parametric", "Geometric Constraints", "Concentric"}, b)
            .machine(),
        row<"gcsmooth">("Smooth", {"Tools", "Parametric", "Geometric Constraints", "Smooth"}, b)
            .machine(),
        row<"gcsymmetric">("Symmetric",
                           {"Tools", "Parametric", "Geometric Constraints", "Symmetric"}, b)
            .machine(),
        row<"gcequal">("Equal", {"Tools", "Parametric", "Geometric Constraints", "Equal"}, b)
            .machine(),
        row<"gcfix">("Fix", {"Tools", "Parametric", "Geometric Constraints", "Fix"}, b).machine(),
        row<"autoconstrain">("AutoConstrain", {"Tools", "Parametric", "AutoConstrain"}, c)
            .machine(),
        row<"constraintbar">("Constraint Bars",
                             {"Tools", "Parametric", "Constraint Bars", "Select Objects"}, d)
            .machine(),
        row<"constraintbar.showall">("Show All Constraint Bars",
                                     {"Tools", "Parametric", "Constraint Bars", "Show All"}, ""),
        row<"constraintbar.hideall">("Hide All Constraint Bars",
                                     {"Tools", "Parametric", "Constraint Bars", "Hide All"}, ""),
        row<"dimconstraint">("Dimensional Constraint", {}, e).alias({"dcon"}).machine(),
        row<"dcaligned">("Aligned", {"Tools", "Parametric", "Dimensional Constraints", "Aligned"},
                         f)
            .machine(),
        row<"dchorizontal">("Horizontal",
                            {"Tools", "Parametric", "Dimensional Constraints", "Horizontal"}, f)
            .machine(),
        row<"dcvertical">("Vertical",
                          {"Tools", "Parametric", "Dimensional Constraints", "Vertical"}, f)
            .machine(),
        row<"dcangular">("Angular", {"Tools", "Parametric", "Dimensional Constraints", "Angular"},
                         f)
            .machine(),
        row<"dcradius">("Radius", {"Tools", "Parametric", "Dimensional Constraints", "Radius"}, f)
            .machine(),
        row<"dcdiameter">("Diameter",
                          {"Tools", "Parametric", "Dimensional Constraints", "Diameter"}, f)
            .machine(),
        row<"dclinear">("Linear", {}, f).machine(),
        row<"dcdisplay">("Dynamic Dimensions",
                         {"Tools", "Parametric", "Dynamic Dimensions", "Select Objects"}, d)
            .machine(),
        row<"dcdisplay.showall">("Show All Dynamic Dimensions",
                                 {"Tools", "Parametric", "Dynamic Dimensions", "Show All"}, ""),
        row<"dcdisplay.hideall">("Hide All Dynamic Dimensions",
                                 {"Tools", "Parametric", "Dynamic Dimensions", "Hide All"}, ""),
        row<"delconstraint">("Delete Constraints", {"Tools", "Parametric", "Delete Constraints"}, g)
            .machine(),
        row<"parameters">("Parameters Manager", {"Tools", "Parametric", "Parameters Manager"}, h)
            .alias({"par", "parametersclose"}),
        row<"constraintsettings">("Constraint Settings",
                                  {"Tools", "Parametric", "Constraint Settings"}, i)
            .alias({"csettings"}),
        row<"constraintinfer">("Infer Constraints", {}, j).machine(),
        row<"constraints.inspect">("Inspect Constraints", {}, k).no_undo(),
        row<"constraints.dof">("Degrees of Freedom", {}, l).no_undo(),
    };
}

Rows lisp_specs() {
    return {
        wired(row<"appload">("Load Application...", {"Tools", "Load Application..."},
                             "{path: .lsp file} | {name, data: base64 | text} → {value?, error?}")
                  .alias({"ap"})
                  .machine()
                  .no_undo(),
              &cmd::lisp::run_appload, &cmd::lisp::start_appload),
        wired(row<"lisp">("Evaluate LISP", {},
                          "{code: LISP source, inputs?: [answers to get… calls: numbers, strings, "
                          "[x,y] points]} → {value "
                          "(printed as prin1), output: lines printed, error?}")
                  .no_undo(),
              &cmd::lisp::run_lisp),
    };
}

} // namespace

std::vector<CommandSpec> build_command_table() {
    // The groups in table order; each appends its rows in its own order.
    Rows (*const groups[])() = {
        file_specs,        pgp_specs,          audit_specs,     edit_specs,        qselect_specs,
        selecttools_specs, view_specs,         draw_specs,      draw2_specs,       mline_specs,
        annotate_specs,    mleader_edit_specs, annoscale_specs, hatch_specs,       overkill_specs,
        blocks_specs,      refedit_specs,      bedit_specs,     modify_specs,      draworder_specs,
        array_specs,       modify2_specs,      groups_specs,    gripcmds_specs,    compare_specs,
        layer_specs,       layout_specs,       plotters_specs,  exchange_specs,    props_specs,
        inquiry_specs,     settings_specs,     options_specs,   utility_specs,     table_specs,
        table_cells_specs, table_breaks_specs, tolerance_specs, constraints_specs, lisp_specs,
    };
    std::vector<CommandSpec> table;
    table.reserve(426);
    for (auto group : groups) {
        Rows rows = group();
        for (CommandSpec& spec : rows) table.push_back(std::move(spec));
    }
    return table;
}

} // namespace zendral_engine
