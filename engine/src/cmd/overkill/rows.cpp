// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/overkill/command.hpp"

namespace zendral_engine::rows {

Rows overkill_specs() {
    return {
        wired(row<"overkill">(
                  "Delete Duplicate Objects", {"Modify", "Delete Duplicate Objects"},
                  "{handles? (default: the whole current space), tolerance? (0..1e6, default "
                  "1e-6), ignore?: "
                  "[color|layer|linetype|ltscale|lineweight|thickness|transparency|plotStyle], "
                  "plines?: bool (default true), partialOverlap?: bool (default true), endToEnd?: "
                  "bool (default false), associativity?: bool (keep associated objects, default "
                  "true)} → {deleted, duplicates, overlapping, segments}")
                  .alias({"-overkill"})
                  .machine(),
              &cmd::overkill::run_overkill, &cmd::overkill::start_overkill),
    };
}

} // namespace zendral_engine::rows
