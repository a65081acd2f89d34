// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/lisp/lisp.hpp"

namespace zendral_engine::rows {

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

} // namespace zendral_engine::rows
