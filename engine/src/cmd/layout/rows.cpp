// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/layout/layout_manage.hpp"
#include "cmd/layout/layout_prompts.hpp"
#include "cmd/layout/vp_clip.hpp"
#include "cmd/layout/vp_create.hpp"
#include "cmd/layout/vp_layer.hpp"
#include "cmd/layout/vp_props.hpp"
#include "cmd/layout/vp_space.hpp"
#include "cmd/modify/transform.hpp"
#include "cmd/properties/rename.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"

namespace zendral_engine::rows {

// Builds the layout and viewport rows of the command table, each pairing a command name, title,
// menu path and argument summary with the code that carries it out. The second argument of wired
// is the runner, which takes JSON arguments and does the work; the third, where present, is a
// starter that makes the object asking for the same answers prompt by prompt. In layout_specs a
// row has a starter exactly when it is marked machine, so the mark and the third argument must be
// added or removed together. For vpclip, the object from start_vpclip finishes by calling
// run_vpclip, so both ways in end in one place.
Rows layout_specs() {
    // Some rows share a runner, so a change to it reaches more than one command. The rows mview
    // and vports both lead to run_mview and differ in their starter, while viewport.set and
    // vplayer both lead to run_viewport_set, where vplayer describes just handle, freeze, thaw and
    // colors and adds prompts. The argument text is a plain string beside the function pointer and
    // nothing in the row ties the two together: a key added to run_viewport_set has to be written
    // by hand into each of the two texts it concerns. The raw strings let those texts hold quotes
    // such as "1:50" unescaped.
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
    };
}

// The two switches between model and paper space form a run of their own, apart from layout_specs,
// so the table can place them elsewhere. Neither row has a starter or the machine mark: typed or
// not, they go straight to their runner, and mspace has to manage when neither handle nor at is
// given.
Rows space_specs() {
    // Both rows carry no_undo, as layout.list does above, because stepping into or out of a
    // viewport is a change of where one works. A row whose runner comes to edit entities should
    // not keep that mark. The short forms ms and ps are aliases of these same rows, not rows of
    // their own.
    return {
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
    };
}

} // namespace zendral_engine::rows
