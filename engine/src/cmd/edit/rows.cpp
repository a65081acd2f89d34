// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/edit/edit.hpp"
#include "cmd/edit/selecttools.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"

namespace zendral_engine::rows {

namespace {

// The clipboard lives in the session; a view that is not a session (a test
// double) has none, so it holds nothing to paste.
std::optional<UserText> clipboard_has_clip(const SessionView& s) {
    // The pointer form of dynamic_cast gives null for any other view instead of throwing, so a
    // test double falls through to the lines below. For a real session the clipboard module's
    // answer is returned as it is.
    if (const auto* session = dynamic_cast<const Session*>(&s))
        return cmd::clipboard::has_clip(*session);
    // An engaged result is the reason for refusing and an empty one means the command may run.
    // Asking has_doc first means that a view without a drawing is told so, rather than that its
    // clipboard is empty.
    if (auto reason = has_doc(s)) return reason;
    // A view that is not a session therefore gets a refusal on every path, and the rows checked
    // with this function stay unavailable to it.
    return UserText("the clipboard is empty");
}
// The stricter check, used by `pasteorig` alone; the other two paste rows need only a clip.
std::optional<UserText> clipboard_can_paste_orig(const SessionView& s) {
    if (const auto* session = dynamic_cast<const Session*>(&s))
        return cmd::clipboard::can_paste_orig(*session);
    // Reached only when the cast above failed. The same cast fails again in the function called,
    // so the answer is has_doc's reason or the empty clipboard text.
    return clipboard_has_clip(s);
}

} // namespace

// Each entry ties a row to the function that runs it with JSON arguments. The rows marked
// machine() also pass a start function, which supplies the interactive form, so the mark and the
// third argument of wired belong together and should be added or removed together.
Rows edit_specs() {
    namespace ed = cmd::edit;
    // The order of entries is the table order, so a new row's position matters. `u` and `undo`
    // share the title "Undo", as `redo` and `mredo` share "Redo"; in each pair only the first
    // carries a menu path and a key, which keeps one menu entry and one shortcut per title. Cut,
    // Clear and the three pastes leave no_undo() off, while the copy and selection rows set it.
    return {
        wired(row<"u">("Undo", {"Edit", "Undo"}, "{}").key("Ctrl+Z").no_undo(), &ed::run_u),
        wired(
            row<"undo">("Undo", {},
                        "{count?: n} | {mode: mark|begin|end} | {mode: back, confirm?: bool (no "
                        "mark: undo everything; default true)} | {mode: auto, on: bool} | {mode: "
                        "control, control: all|none|one|combine|layer, on?: bool (combine/layer)}")
                .machine()
                .no_undo(),
            &ed::run_undo, &ed::start_undo),
        wired(row<"redo">("Redo", {"Edit", "Redo"}, "{count?: n}").key("Ctrl+Shift+Z").no_undo(),
              &ed::run_redo),
        wired(row<"mredo">("Redo", {}, "{count?: n} | {all: true}").machine().no_undo(),
              &ed::run_mredo, &ed::start_mredo),
        wired(row<"cutclip">("Cut", {"Edit", "Cut"}, "{handles?}").key("Ctrl+X").machine(),
              &ed::run_cut, &ed::start_cutclip),
        wired(row<"copyclip">("Copy", {"Edit", "Copy"}, "{handles?}")
                  .key("Ctrl+C")
                  .machine()
                  .no_undo(),
              &ed::run_copyclip, &ed::start_copyclip),
        wired(row<"copybase">("Copy with Base Point", {"Edit", "Copy with Base Point"},
                              "{handles?, base: [x,y]}")
                  .key("Ctrl+Shift+C")
                  .machine()
                  .no_undo(),
              &ed::run_copybase, &ed::start_copybase),
        wired(row<"pasteclip">(
                  "Paste", {"Edit", "Paste"},
                  "{at?: [x,y]} (where the base point lands; default: the original coordinates)")
                  .key("Ctrl+V")
                  .machine()
                  .check(&clipboard_has_clip),
              &ed::run_paste, &ed::start_pasteclip),
        wired(row<"pasteblock">("Paste as Block", {"Edit", "Paste as Block"},
                                "{at?: [x,y]} (insertion point; default: the original coordinates)")
                  .key("Ctrl+Shift+V")
                  .machine()
                  .check(&clipboard_has_clip),
              &ed::run_pasteblock, &ed::start_pasteblock),
        wired(row<"pasteorig">("Paste to Original Coordinates",
                               {"Edit", "Paste to Original Coordinates"},
                               "{} (only into a drawing other than the one copied from)")
                  .machine()
                  .check(&clipboard_can_paste_orig),
              &ed::run_pasteorig, &ed::start_pasteorig),
        wired(row<"erase.selection">("Clear", {"Edit", "Clear"}, "{}")
                  .key("Delete")
                  .check(&has_selection),
              &ed::run_clear),
        wired(row<"selectall">("Select All", {"Edit", "Select All"}, "")
                  .key("Ctrl+A")
                  .alias({"ai_selall"})
                  .no_undo(),
              &ed::run_selectall),
        wired(row<"ai_deselect">("Deselect All", {}, "{}").no_undo(), &ed::run_deselect),
        wired(row<"select">("Select", {},
                            "{handles: [hex]} | {window: [[x,y],[x,y]], crossing?: bool} | {at: "
                            "[x,y]} | {clear: true} | {add?: bool}")
                  .machine()
                  .no_undo(),
              &ed::run_select, &ed::start_select),
    };
}

// Neither row is marked machine(), so both are wired with a run function only and take everything
// they need from their arguments. In the usage texts, what follows the arrow describes the result.
Rows qselect_specs() {
    namespace qs = cmd::qselect;
    // `qselect.info` has an empty menu path and no alias. It reports the types and properties that
    // a caller can then name in the arguments of `qselect`, so the two usage texts should be kept
    // in step.
    return {
        wired(row<"qselect">(
                  "Quick Select...", {"Edit", "Quick Select..."},
                  "{type?: \"Line\"|\"Circle\"|..., property?, operator?: "
                  "\"=\"|\"!=\"|\">\"|\"<\"|\"*\" "
                  "(wildcard), value?, mode?: new|append|exclude, applyTo?: drawing|selection, "
                  "layer?, color?} → selected handles")
                  .alias({"qs"})
                  .no_undo(),
              &qs::run_qselect),
        wired(row<"qselect.info">(
                  "Quick Select Properties", {},
                  "{applyTo?: drawing|selection, type?} → object types with counts and the "
                  "properties available for `type`")
                  .no_undo(),
              &qs::run_info),
    };
}

// Isolating, hiding and ending isolation change the drawing's hidden set through doc_mut and leave
// no_undo() off; `selectsimilar` replaces only the selection and sets it.
Rows selecttools_specs() {
    namespace st = cmd::selecttools;
    // The eight mode bits add up to 255, the highest code run_selectsimilar accepts, and the
    // default 130 is 128 + 2, name and layer. `unisolateobjects` has no check, because its runner
    // answers a drawing with nothing hidden with {shown: 0} instead of an error.
    return {
        wired(row<"selectsimilar">(
                  "Select Similar", {},
                  "{handles? (default the selection), mode?: SELECTSIMILARMODE bits (1 colour, 2 "
                  "layer, 4 linetype, 8 linetype scale, 16 lineweight, 32 plot style, 64 object "
                  "style, 128 name; default the variable, 130)} → selects every visible object in "
                  "the current space of the same type with those properties: {selected, handles}")
                  .machine()
                  .no_undo(),
              &st::run_selectsimilar, &st::start_selectsimilar),
        wired(row<"isolateobjects">(
                  "Isolate Objects", {"Tools", "Isolate", "Isolate Objects"},
                  "{handles? (default the selection)} → hides every other object of the current "
                  "space for this session: {hidden}")
                  .machine(),
              &st::run_isolate, &st::start_isolate),
        wired(row<"hideobjects">("Hide Objects", {"Tools", "Isolate", "Hide Objects"},
                                 "{handles? (default the selection)} → hides these objects for "
                                 "this session: {hidden}")
                  .machine(),
              &st::run_hide, &st::start_hide),
        wired(row<"unisolateobjects">(
                  "End Object Isolation", {"Tools", "Isolate", "End Object Isolation"},
                  "{} → shows every object ISOLATEOBJECTS or HIDEOBJECTS hid: {shown}"),
              &st::run_unisolate),
    };
}

} // namespace zendral_engine::rows
