// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/hatch/hatch_commands.hpp"
#include "cmd/hatch/hatch_edit.hpp"
#include "cmd/hatch/hatch_pick.hpp"

namespace zendral_engine::rows {

// Builds the table rows for the hatch family, pairing command names, menu paths and help texts
// with the functions that carry them out. Each row is wired to a run function, the path for JSON
// arguments. The rows marked as machines also get a start function, which opens the typed
// dialogue, so the mark and the second function have to be added or removed together. Region has
// neither and works from its arguments alone. The pick row has an empty menu path and opts out of
// undo, because it only changes the session.
Rows hatch_specs() {
    // The help texts promise what the argument readers do, so change both together.
    // HatchSettings::from, for one, takes the `angle` argument in degrees, so 90 becomes about
    // 1.571 radians, while HPANG is used as stored. A given `origin` wins over `originMode`, and a
    // style or mode word it does not know is passed over in favour of the header variable named in
    // brackets.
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

} // namespace zendral_engine::rows
