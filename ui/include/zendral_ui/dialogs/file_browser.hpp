// The in-window file browser behind the open and save dialogs: the folder
// being shown, its folders then its files that pass the chosen filter, a name
// field and the filter selector. The logic here runs without a window; the
// drawing is one thin function over it.
//
//   FileBrowser b = FileBrowser::open_at(start, BrowserMode::Save, filters, "Plan.dxf");
//   b.enter("projects");                 // a folder of the listing
//   std::optional<std::string> path = b.choose();
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_ui/platform/input.hpp"

namespace zendral_ui {

struct BrowserFilter {
    std::string label;                   // as shown
    std::vector<std::string> extensions; // lower case, without the dot; "*" is any file
    friend bool operator==(const BrowserFilter&, const BrowserFilter&) = default;
};

struct BrowserEntry {
    std::string name; // invalid UTF-8 replaced
    bool folder = false;
    friend bool operator==(const BrowserEntry&, const BrowserEntry&) = default;
};

enum class BrowserMode { Open, Save };

// The file types the program's dialogs offer, labelled in English (the
// browser shows each label in the interface language).
// "Drawings (DWG, DXF)", "SVG drawings (SVG, SVGZ)", "All files".
std::vector<BrowserFilter> drawing_types();
// DXF, DWG, DWT, SVG, PNG, PDF, the one the lowered name ends in (after a
// full stop) moved first; for a name ending in ".json" (an exported user
// profile) only "Profile (JSON)".
std::vector<BrowserFilter> save_types(std::string_view suggested);
// What a plot to a device of that output kind ("pdf", "png", "svg") writes:
// that one type alone, "PDF" for a kind not known.
std::vector<BrowserFilter> plot_types(std::string_view output);
// "Linetype files (LIN)", then "All files".
std::vector<BrowserFilter> linetype_types();
// What New from Template offers: "Templates (DWT, DXF)", then "All files".
std::vector<BrowserFilter> template_types();
// The New from Template dialog's title, before translation, with its window id.
inline constexpr const char* kTemplateDialogTitle = "New from Template###zd_template_dialog";

// Whether a file name passes the filter (extension in any ASCII case).
bool passes(const BrowserFilter& filter, std::string_view file_name);

// The folder's subfolders, then its files that pass the filter, each group
// sorted by name. Names with a leading dot are hidden; an unreadable folder
// lists nothing.
std::vector<BrowserEntry> list_entries(const std::filesystem::path& folder,
                                       const BrowserFilter& filter);

// The name to save under: unchanged when it already ends in one of the
// filter's extensions (any case), when the filter takes any file, or when its
// extension (any case) is one of `known`; else with the filter's first
// extension appended after a full stop. A name the user typed as "plan.dwg"
// is saved as that, never as "plan.dwg.dxf".
std::string save_name(std::string_view name, const BrowserFilter& filter,
                      const std::vector<std::string>& known = {});

// Where a save the dialog started stands, asked once a frame while the
// file is written off the interface thread.
struct SaveProgress {
    bool ended = false;
    // Once ended: why the file was not written; none when it was.
    std::optional<std::string> error;
    // While it runs: what the dialog shows of it ("Saving plan.dxf... 3 s").
    std::string shown;
};

// What the save dialog's attempt at a chosen path came to: refused at once
// (`refused`, the error text, which the dialog shows while it stays open),
// written (neither set: the dialog closes), or started and still being
// written (`progress`: the dialog waits, its controls disabled, until the
// save has ended, then closes or shows the error; `cancel` stops it). An
// error text alone converts to a refusal, none to a file written.
struct SaveTry {
    std::optional<std::string> refused;
    std::function<SaveProgress()> progress = {};
    std::function<void()> cancel = {};

    SaveTry(std::optional<std::string> refusal = std::nullopt) // NOLINT(google-explicit-constructor)
        : refused(std::move(refusal)) {}
};

// What the save dialog does with a chosen path while it is still open.
using SaveAttempt = std::function<SaveTry(const std::string& path)>;

struct FileBrowser {
    BrowserMode mode = BrowserMode::Open;
    std::vector<BrowserFilter> filters;
    std::size_t filter = 0; // index into `filters`
    std::filesystem::path folder;
    std::string name; // the name field
    std::vector<BrowserEntry> entries;
    // Extensions (lower case, no dot) that a typed name keeps whatever the
    // filter, besides those of the filters themselves.
    std::vector<std::string> known;
    // Why the last Save failed; shown until the name or the filter changes.
    std::string error;
    // The name field takes the keyboard in the next frame (after a failure).
    bool focus_name = false;
    // The file of the listing that the last click picked; none after the
    // folder or the name field changed.
    std::optional<std::string> picked;
    // A save over a file that is already there waits for the user to say
    // Replace or Cancel; this is that file while the question is shown.
    std::optional<std::string> replacing;
    // The save the last attempt started, while its file is being written.
    struct Saving {
        std::string path;
        std::function<SaveProgress()> progress;
        std::function<void()> cancel;
        std::string shown; // its progress as last asked
    };
    std::optional<Saving> saving;

    static FileBrowser open_at(std::filesystem::path folder, BrowserMode mode,
                               std::vector<BrowserFilter> filters, std::string name = {});

    // Lists the current folder again with the current filter.
    void refresh();
    // Picks another filter (ignored when out of range) and lists again.
    void select_filter(std::size_t index);
    // Shows the folder above; at the root nothing changes.
    void up();
    // Shows a subfolder of the current folder.
    void enter(std::string_view folder_name);
    // A click on an entry: a folder is entered, a file fills the name field.
    void pick(const BrowserEntry& entry);
    // The second click of a double click on an entry: on the file the first
    // click picked, the dialog's Open or Save (`confirm`); else a click.
    std::optional<std::string> pick_twice(const BrowserEntry& entry, const SaveAttempt& attempt);
    // The path that Open or Save gives: the name field (a path of its own
    // when absolute, else inside the folder), with the save extension in the
    // save mode (`save_name` with the filters' and the known extensions);
    // none for an empty name. In the open mode a name that is a folder is
    // entered instead and gives none.
    std::optional<std::string> choose();
    // Confirms: the chosen path, tried with `attempt` when there is one. A
    // failed attempt gives none and keeps its error text in `error`. In the
    // save mode a path that names an existing file gives none and asks first
    // (`replacing`), however the save was confirmed.
    std::optional<std::string> confirm(const SaveAttempt& attempt);
    // The answer to the question `replacing` asks: Replace goes on as
    // `confirm` would have, Cancel leaves the dialog open as it was.
    std::optional<std::string> answer_replace(bool replace, const SaveAttempt& attempt);
    // The path tried with `attempt` when there is one: the path, or none with
    // the failure's text kept in `error`, or none while a save it started
    // goes on (`saving`).
    std::optional<std::string> attempt_at(std::string path, const SaveAttempt& attempt);
    // Asked once a frame while a save goes on: its path once written; none
    // while it runs or when it failed (its text then kept in `error`, and the
    // dialog is as it was before the save).
    std::optional<std::string> follow_save();
    // Stops the save that goes on; its end then comes through `follow_save`.
    void cancel_save();
};

// Draws the modal browser window. Gives the chosen path once the user
// confirms (Open or Save, Enter, or a double click on a file; Replace when
// the file is already there; and `attempt`, when given, succeeded, the file
// written), an empty text when the user cancels, and none while the window
// stays open. While a save it started is written, the window shows its
// progress with every control disabled but Cancel (and Escape), which stops
// the save. `title` (its text before "###" shown in the
// interface language, as are the buttons, the name field's hint and the
// type labels) is also the popup's id. Its buttons, name field, filter,
// entries, the folder shown and the error text are recorded for the control
// channel's element list under their English labels.
std::optional<std::string> draw_file_browser(FileBrowser& browser, const char* title,
                                             const SaveAttempt& attempt = {});

// Shows the browser modally over the open window (`shell::modal`) and gives
// the chosen path; none when the user cancels, when the window is asked to
// close meanwhile, or when no window is open. With `attempt`, a chosen path
// is tried before the window closes, and the window stays open showing the
// error while the attempt fails. `raw_input_hook` may add synthetic input to
// each of its frames.
std::optional<std::string>
run_file_browser(FileBrowser browser, const char* title, const SaveAttempt& attempt = {},
                 const std::function<void(RawInput&)>& raw_input_hook = {});

} // namespace zendral_ui
