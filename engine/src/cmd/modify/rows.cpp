// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/blocks/dyngrip.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "cmd/modify/break.hpp"
#include "cmd/modify/explode.hpp"
#include "cmd/modify/fillet.hpp"
#include "cmd/modify/gripcmds.hpp"
#include "cmd/modify/join.hpp"
#include "cmd/modify/offset.hpp"
#include "cmd/modify/select_then.hpp"
#include "cmd/modify/stretch.hpp"
#include "cmd/modify/transform.hpp"
#include "cmd/modify/trimextend.hpp"
#include "zendral_engine/cmd/modify/griphot.hpp"

namespace zendral_engine::rows {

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

} // namespace zendral_engine::rows
