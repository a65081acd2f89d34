// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/file/exchange_export.hpp"
#include "cmd/file/exchange_import.hpp"
#include "cmd/file/pgp.hpp"
#include "cmd/file/script.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/cmd/upkeep/compare.hpp"

#include <nlohmann/json.hpp>

namespace zendral_engine::rows {

// Builds the command rows for drawing files, command aliases, exchange and three commands that can
// only answer with a refusal. The four functions share no state, and each returns its own list,
// whose order is the order of its rows. In the first three lists a row goes through wired together
// with its runner; the last one sets the runners on the finished rows instead. The script row
// alone hands wired a second function, start_script, because the typed command has to ask for the
// file name that a JSON call passes in its arguments.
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
    // The third text of a row states the arguments and, after the arrow, the answer, so it has to
    // change together with the runner it describes.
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

// Of the two rows only export is marked no_undo: it hands out a file or bytes, while import
// reports handles, layers, styles and blocks brought into the drawing.
Rows exchange_specs() {
    // The import text is a raw string so that the quotes around its example file name need no
    // escaping.
    return {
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
    };
}

namespace {

// Commands that stay out of reach in this system say why in their own words.
EngineResult<JsonValue> run_attach(Session&, const nlohmann::json&) {
    // The parameters stay unnamed because nothing is read from them: the refusal is the same for
    // whatever arguments and drawing the call comes with.
    return zendral_base::fail(
        EngineError::message(UserText("ATTACH is not available yet: raster images and PDF/DWF/DGN "
                                      "underlays can't be shown yet")));
}
// This refusal also points to other commands, so its wording depends on EXPORT and PUBLISH keeping
// their names.
EngineResult<JsonValue> run_share(Session&, const nlohmann::json&) {
    return zendral_base::fail(EngineError::message(
        UserText("SHARE is not available yet: there is no online service to share "
                 "through; EXPORT or PUBLISH the drawing and send the file")));
}
// The aliases 3do and orbit lead here too, so the text gives the command's full name whichever was
// typed.
EngineResult<JsonValue> run_3dorbit(Session&, const nlohmann::json&) {
    return zendral_base::fail(EngineError::message(
        UserText("3DORBIT is not available yet: Vantor CAD draws in 2D (plan view) only")));
}

} // namespace

// Makes the rows first and attaches their runners afterwards, by position.
Rows exchange_more_specs() {
    Rows rows{
        row<"attach">("Attach", {}, "not available yet").no_undo(),
        row<"share">("Share", {}, "not available yet").no_undo(),
        row<"3dorbit">("Orbit", {}, "not available yet").alias({"3do", "orbit"}).no_undo(),
    };
    // Index 0 is attach, 1 is share and 2 is 3dorbit, as listed above. A row inserted or moved
    // there without changing these lines would answer with another command's refusal.
    rows[0].run = &run_attach;
    rows[1].run = &run_share;
    rows[2].run = &run_3dorbit;
    return rows;
}

} // namespace zendral_engine::rows
