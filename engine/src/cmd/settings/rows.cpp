// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/settings/settings.hpp"
#include "cmd/settings/settings_iso.hpp"
#include "zendral_engine/cmd/settings/options.hpp"

namespace zendral_engine::rows {

// Nearly all these rows act on the session and so are marked no_undo and always enabled. Two
// differ on purpose or by default: dsettings stays undoable, as its runner can write the SNAPUNIT
// and GRIDUNIT spacings of the drawing, and setvar keeps both defaults of row(), undoable and
// enabled only with a drawing. A new row that leaves out check(&always) is likewise tied to an
// open drawing.
Rows settings_specs() {
    namespace st = cmd::settings;
    // The family is built: each row takes its runner (and SETVAR its machine).
    const std::string_view on = "{on?: bool}";
    // The rows sharing the `on` text describe an optional boolean, and their runners flip the flag
    // when it is missing, which is what lets a bare function key act as a switch. transparent() is
    // set row by row: transparencydisplay, selectioncycling, dsettings, getvar and sysvars go
    // without it. isodraft, isoplane and setvar pair machine() with a starter as the third
    // argument of wired(); for the others the starter stays null.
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

// Has no machine, so everything goes through run_options: without arguments it lists the profile,
// with an object it changes it.
Rows options_specs() {
    // The help text names only some variables; PROFILE_VARS decides which are accepted, and
    // `reset` is handled apart from them.
    return {
        wired(row<"options">("Options...", {"Tools", "Options..."},
                             "{reset?: bool, OSMODE?, PICKBOX?, APERTURE?, GRIPSIZE?, CURSORSIZE?, "
                             "PICKFIRST?, PICKADD?, …: "
                             "any profile variable}")
                  .alias({"op", "preferences"})
                  .no_undo()
                  .check(&always),
              &cmd::options::run_options),
    };
}

} // namespace zendral_engine::rows
