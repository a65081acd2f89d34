// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/layers/layer_prompts.hpp"
#include "cmd/layout/layout_manage.hpp"
#include "cmd/properties/props.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"

namespace zendral_engine::rows {

// Builds the layer rows in the order they are listed. In each one, row takes the command name as a
// template argument, then the title, the menu path (empty for a command without one) and the
// argument hint; chained calls add aliases or flags, and wired attaches the handler. A row marked
// machine() also passes a start function, and the two go together: add or remove both. The names
// given to toggle_machine, such as "layfrz", must stay equal to the row names here.
Rows layer_specs() {
    namespace ly = cmd::layer;
    // One hint shared by the commands that need nothing but objects; laymch spells out its own
    // because it takes a layer too. The question mark marks the argument as optional: handlers
    // such as run_laycur hand the session's selection to targets along with `args`. The view
    // points at a string literal, so it stays valid after this function returns.
    const std::string_view handles = "{handles?}";
    // Two pairs of rows are easy to confuse. "layer.delete" refuses a layer that still has
    // objects, while "laydel" deletes the objects along with the layers. "laymcur" makes an
    // object's layer current, while "laycur" moves objects to the layer that is current already.
    // Only "layerstate.list" is marked no_undo(). The "layer" row runs run_list when called with
    // arguments and has start_layer for its prompts. The hints are text for the reader, so a
    // handler that gains or loses an argument needs its hint changed by hand.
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

} // namespace zendral_engine::rows
