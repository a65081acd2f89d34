// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/inquiry/cal.hpp"
#include "cmd/inquiry/count.hpp"
#include "cmd/inquiry/find.hpp"
#include "cmd/inquiry/measuregeom.hpp"
#include "cmd/inquiry/report.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/cmd/inquiry/measure.hpp"
#include "zendral_engine/cmd/inquiry/regions.hpp"

namespace zendral_engine::rows {

// A row is built as a chain: row<"name"> takes the title, the menu path and a hint of the
// arguments and result, the calls after it add aliases and flags, and wired attaches the
// functions. Rows marked .machine() hand wired two pointers, the JSON runner and then the starter
// of the typed form; the others hand it the runner alone, so the flag and the second pointer are
// added or dropped together. The rows that only report carry .no_undo(), while counttable, union,
// subtract and intersect do not; a reporting command that begins to edit the drawing has to drop
// the flag.
Rows inquiry_specs() {
    namespace iq = cmd::inquiry;
    namespace rg = cmd::inquiry::regions;
    // The measuring and reporting commands and the drawing queries are built;
    // the other rows wait for their commands.
    return {
        wired(row<"dist">("Distance", {"Tools", "Inquiry", "Distance"}, "{p1, p2}")
                  .alias({"di"})
                  .machine()
                  .no_undo()
                  .transparent(),
              &iq::run_dist, &iq::start_dist),
        wired(row<"id">("ID Point", {"Tools", "Inquiry", "ID Point"}, "{at}")
                  .machine()
                  .no_undo()
                  .transparent(),
              &iq::run_id, &iq::start_id),
        wired(row<"list">("List", {"Tools", "Inquiry", "List"}, "{handles?}")
                  .alias({"li", "ls"})
                  .machine()
                  .no_undo(),
              &iq::run_list, &iq::start_list),
        wired(row<"area">("Area", {"Tools", "Inquiry", "Area"}, "{points: [[x,y],...]} | {handle}")
                  .alias({"aa"})
                  .machine()
                  .no_undo(),
              &iq::run_area, &iq::start_area),
        wired(row<"time">("Time", {"Tools", "Inquiry", "Time"}, "").no_undo(), &iq::run_time),
        wired(row<"status">("Status", {"Tools", "Inquiry", "Status"}, "").no_undo(),
              &iq::run_status),
        wired(
            row<"drawing.inspect">("Inspect Drawing", {}, "{entities?: bool, limit?: n}").no_undo(),
            &iq::run_inspect),
        wired(row<"entities">(
                  "Query Entities", {},
                  "{type?, layer?, window?: [[x,y],[x,y]], crossing?: bool (default true; false = "
                  "entirely "
                  "inside), limit?, offset?} → {count (all matches), returned, offset, entities}")
                  .no_undo(),
              &iq::run_entities),
        wired(row<"texts">(
                  "Query Texts", {},
                  "{contains?: text (any case), layer?, window?: [[x,y],[x,y]] (by insertion "
                  "point), limit? "
                  "(default 200), offset?} → {count (all matches), returned, offset, texts: "
                  "[{handle, type, layer, "
                  "text, at, height, rotation (degrees), style, tag? (attributes)}]}: the "
                  "readable text of TEXT, "
                  "MTEXT (formatting removed), block attributes and multileaders")
                  .no_undo(),
              &iq::run_texts),
        wired(row<"countlist">("Count List", {},
                               "{space?: all (default)|current|model|<layout>, nested?: bool} → "
                               "per-block counts, as COUNT")
                  .no_undo(),
              &iq::count::run_countlist),
        wired(row<"counttable">("Count Table", {},
                                "{at: [x,y], space?: current (default)|model|all|<layout>, "
                                "nested?: bool} → {handle}: a table of the block counts")
                  .machine(),
              &iq::count::run_counttable, &iq::count::start_counttable),
        wired(row<"count">("Count", {"Tools", "Count"},
                     "{block?, object?: handle (count objects like this one), space?: "
                     "current|model|all|<layout> "
                     "(default current), handles?: [...] (count in these objects), nested?: bool "
                     "(default true), "
                     "highlight?: bool} → {blocks: {name: n}, nested: {name: n}, spaces: {space: "
                     "{name: n}}, total} | "
                     "{block, count, nested, handles}, plus `message`")
                  .machine()
                  .no_undo(),
              &iq::count::run_count, &iq::count::start_count),
        // Regions.
        wired(row<"union">("Union", {"Modify", "Solid Editing", "Union"}, "{handles?} (regions)")
                  .alias({"uni"})
                  .machine(),
              &rg::run_union, &rg::start_union),
        wired(row<"subtract">("Subtract", {"Modify", "Solid Editing", "Subtract"},
                              "{from: [handles], remove: [handles]} (regions)")
                  .alias({"su"})
                  .machine(),
              &rg::run_subtract, &rg::start_subtract),
        wired(row<"intersect">("Intersect", {"Modify", "Solid Editing", "Intersect"},
                               "{handles?} (regions)")
                  .alias({"in"})
                  .machine(),
              &rg::run_intersect, &rg::start_intersect),
        wired(row<"massprop">("Region/Mass Properties",
                              {"Tools", "Inquiry", "Region/Mass Properties"},
                              "{handles?} (regions) → properties of each")
                  .machine()
                  .no_undo(),
              &rg::run_massprop, &rg::start_massprop),
    };
}

// The functions wired here come from cmd::utility, not from cmd::inquiry as in inquiry_specs,
// although their headers lie in the same folder. The two veredazuz rows have a typed form and so
// pass a starter after the runner; find, measuregeom, radius.measure and angle.measure run from
// JSON arguments alone. find is the one row of this list without .no_undo(), since its optional
// `replace` makes it more than a query. cal is the only one that is .transparent() and that sets a
// .check. angle.measure takes either a vertex with two points or two handles, and its hint lists
// both forms.
Rows utility_specs() {
    // The order of the entries is the order of the rows in the table, so a new row goes where the
    // table expects it and not simply at the end. The hint of the first row is a raw string with
    // the delimiter ~ because its text contains a parenthesis directly followed by a quote, in
    // "dist([0,0],[3,4])"; a plain R"( literal would end there. Hints split over several literals
    // are joined with nothing between them, so the space at a break belongs inside one of the
    // pieces: "{value} | " and "{point}" give "{value} | {point}".
    return {
        wired(
            row<"cal">(
                "VeredAzuz", {"Tools", "Inquiry", "Quick"},
                R"~({expr: "(3+4)*2^2" | "dist([0,0],[3,4])", vars?: {x: 1, p: [x, y]}} → {value} | {point} | {convert: {type?: length|area|volume|angle, from, to, value}} → {value} | {units: true} → unit lists | {pick: point|distance|angle|intersection, points})~")
                .alias({"veredazuz", "qc"})
                .machine()
                .no_undo()
                .transparent()
                .check(&always),
            &cmd::utility::run_cal, &cmd::utility::start_cal),
        wired(row<"veredazuz.pick">(
                  "VeredAzuz Pick", {},
                  "{mode: point|distance|angle|intersection, points: [[x,y],...]} → {value} | "
                  "{point}")
                  .machine()
                  .no_undo(),
              &cmd::utility::run_veredazuz_pick, &cmd::utility::start_veredazuz_pick),
        wired(row<"find">("Find...", {"Edit", "Find..."},
                          "{find, replace?, matchCase?: bool, wholeWord?: bool}"),
              &cmd::utility::run_find),
        wired(row<"measuregeom">("Measure Geometry", {}, "{mode: distance|radius|angle|area, ...}")
                  .no_undo(),
              &cmd::utility::run_measuregeom),
        wired(row<"radius.measure">("Radius", {"Tools", "Inquiry", "Radius"}, "{handle}").no_undo(),
              &cmd::utility::run_radius),
        wired(row<"angle.measure">("Angle", {"Tools", "Inquiry", "Angle"},
                                   "{vertex, p1, p2} | {h1, h2}")
                  .no_undo(),
              &cmd::utility::run_angle),
    };
}

} // namespace zendral_engine::rows
