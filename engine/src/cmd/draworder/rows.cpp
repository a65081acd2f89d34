// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/draworder/draworder.hpp"

namespace zendral_engine::rows {

// Every row has no shortcut, is enabled with a drawing open, makes one undo
// step and is not transparent: the defaults `row` gives.
Rows draworder_specs() {
    namespace dr = cmd::draworder;
    return {
        wired(row<"draworder">(
                  "Draw Order", {},
                  R"~({handles?, order?: "front"|"back"|"above"|"under" (default back), reference?: [hex] (above/under)} → {moved})~")
                  .alias({"dr"})
                  .machine(),
              &dr::run_draworder, &dr::start_draworder),
        wired(row<"draworder.front">("Bring to Front", {"Tools", "Draw Order", "Bring to Front"},
                                     "{handles?}")
                  .machine(),
              &dr::run_front, &dr::start_front),
        wired(row<"draworder.back">("Send to Back", {"Tools", "Draw Order", "Send to Back"},
                                    "{handles?}")
                  .machine(),
              &dr::run_back, &dr::start_back),
        wired(row<"draworder.above">("Bring Above Objects",
                                     {"Tools", "Draw Order", "Bring Above Objects"},
                                     "{handles?, reference: [hex]}")
                  .machine(),
              &dr::run_above, &dr::start_above),
        wired(row<"draworder.under">("Send Under Objects",
                                     {"Tools", "Draw Order", "Send Under Objects"},
                                     "{handles?, reference: [hex]}")
                  .machine(),
              &dr::run_under, &dr::start_under),
        wired(row<"texttofront">(
                  "Bring Annotations to Front", {},
                  R"~({objects?: "text"|"dimensions"|"leaders"|"all" (default all)} → {moved})~")
                  .machine(),
              &dr::run_texttofront, &dr::start_texttofront),
        wired(row<"texttofront.text">(
                  "Text Objects Only",
                  {"Tools", "Draw Order", "Bring Annotations to Front", "Text Objects Only"},
                  "{} → {moved}"),
              &dr::run_texttofront_text),
        wired(row<"texttofront.dimensions">(
                  "Dimension Objects Only",
                  {"Tools", "Draw Order", "Bring Annotations to Front", "Dimension Objects Only"},
                  "{} → {moved}"),
              &dr::run_texttofront_dimensions),
        wired(row<"texttofront.leaders">(
                  "Leaders Only",
                  {"Tools", "Draw Order", "Bring Annotations to Front", "Leaders Only"},
                  "{} → {moved}"),
              &dr::run_texttofront_leaders),
        wired(row<"texttofront.all">(
                  "All Annotation Objects",
                  {"Tools", "Draw Order", "Bring Annotations to Front", "All Annotation Objects"},
                  "{} → {moved}"),
              &dr::run_texttofront_all),
        wired(row<"hatchtoback">("Send Hatches to Back",
                                 {"Tools", "Draw Order", "Send Hatches to Back"}, "{} → {moved}"),
              &dr::run_hatchtoback),
    };
}

} // namespace zendral_engine::rows
