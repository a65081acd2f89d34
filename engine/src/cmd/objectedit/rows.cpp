// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/objectedit/align.hpp"
#include "cmd/objectedit/blend.hpp"
#include "cmd/objectedit/lengthen.hpp"
#include "cmd/objectedit/ncopy.hpp"
#include "cmd/objectedit/pedit_machine.hpp"
#include "cmd/objectedit/selop.hpp"
#include "cmd/objectedit/splinedit.hpp"
#include "cmd/objectedit/splinedit_machine.hpp"
#include "cmd/objectedit/textedit.hpp"
#include "zendral_engine/cmd/objectedit/pedit.hpp"

namespace zendral_engine::rows {

namespace splinedit = cmd::objectedit::splinedit;

// A row joins a command's name, menu label, menu path and argument summary to two functions: the
// runner, which takes JSON arguments, and the starter, which makes the prompted machine. The
// summary is text for the reader, so a new option must be added both there and in the runner.
// Neighbouring literals are joined without a space, so a piece that ends between two words carries
// its own. "reverse" has an empty menu path, and "chspace" uses a raw string so that the quotes
// round "model" need no escapes. The SPLINEDIT functions come from their own nested namespace.
Rows objectedit_specs() {
    namespace m2 = cmd::objectedit;
    // The rows of the commands built so far take their runner and starter.
    return {
        wired(row<"pedit">(
                  "Polyline", {"Modify", "Object", "Polyline"},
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
              &cmd::objectedit::run_pedit, &cmd::objectedit::start_pedit),
        wired(row<"splinedit">(
                  "Spline", {"Modify", "Object", "Spline"},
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
              &splinedit::run_splinedit, &splinedit::start_splinedit),
        wired(
            row<"lengthen">("Lengthen", {"Modify", "Lengthen"},
                            "{handle, pick?: [x,y] (end), delta? | deltaAngle? (deg) | percent? | "
                            "total? | totalAngle? "
                            "(deg) | to?: [x,y]} ({handle} alone measures)")
                .alias({"len"})
                .machine(),
            &m2::run_lengthen, &m2::start_lengthen),
        wired(row<"align">("Align", {"Modify", "3D Operations", "Align"},
                           "{handles?, s1, d1, s2?, d2?, scale?: bool}")
                  .alias({"al"})
                  .machine(),
              &m2::run_align, &m2::start_align),
        wired(row<"blend">("Blend", {"Modify", "Blend"},
                           "{h1, p1, h2, p2, continuity?: tangent|smooth}")
                  .alias({"blendcurves"})
                  .machine(),
              &m2::run_blend, &m2::start_blend),
        wired(row<"reverse">("Reverse", {}, "{handles?} (lines, polylines, 3D polylines, splines)")
                  .machine(),
              &m2::run_reverse, &m2::start_reverse),
        wired(row<"ncopy">("Copy Nested Objects", {"Modify", "Copy Nested Objects"},
                           "{handle (block reference), pick?: [x,y] (nearest nested object; "
                           "default all), delta? | from,to}")
                  .machine(),
              &m2::run_ncopy, &m2::start_ncopy),
        wired(row<"chspace">("Change Space", {"Modify", "Change Space"},
                             R"~({handles?, to?: "model" | layout name, viewport?: handle})~")
                  .machine(),
              &m2::run_chspace, &m2::start_chspace),
        wired(row<"flatten">("Flatten Objects", {"Modify", "Flatten Objects"},
                             "{handles?} (z = 0, 3D polylines become polylines)")
                  .machine(),
              &m2::run_flatten, &m2::start_flatten),
    };
}

// A run of one row, returned by its own function so that it can be placed apart from the rows
// above. The command answers to its name and to both aliases, all leading to the same runner and
// starter. The name is a template argument, so it is fixed when the program is compiled and cannot
// come from a variable. The two function pointers have to match the types that the wiring expects:
// a runner takes the session and the JSON arguments, a starter takes the session alone. The
// summary lists the kinds of object whose text can be edited; keep it in step with the runner when
// a kind is added.
Rows textedit_specs() {
    return {
        wired(row<"textedit">(
                  "Edit Text...", {"Modify", "Object", "Edit Text..."},
                  "{handle, text} (text, mtext, attribute definitions, dimension text override)")
                  .alias({"ed", "ddedit"})
                  .machine(),
              &cmd::objectedit::run_textedit, &cmd::objectedit::start_textedit),
    };
}

} // namespace zendral_engine::rows
