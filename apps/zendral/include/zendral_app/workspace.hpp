// The workspace file keeps the arrangement of the interface between runs:
// the panel workspace and the visibility and layout settings of the interface
// state, in "workspace.json" of the configuration directory. It is read once
// at start-up and rewritten only when that part of the state changes.
//
//   auto loaded = zendral::workspace::Workspace::load();
//   if (loaded.state) app.ui = *loaded.state;
//   if (loaded.message) report(*loaded.message);
//   ...each frame:  if (auto m = record.save_if_changed(app.ui)) report_if_new(*m);
#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"
#include "zendral_ui/app/ui_state.hpp"

namespace zendral::workspace {

// The file's size limit, for reading and for writing.
inline constexpr size_t kMaxBytes = 65536;

// The file's place: "workspace.json" in ZENDRAL_CONFIG_DIR when it is set and
// not empty; none when it is set but empty; otherwise in the configuration
// directory under the home folder (none without one).
std::optional<std::filesystem::path> file_path();

// The members of the state that the file keeps, or the reason the state may
// not be stored (an invalid panel workspace, a tool-set tab other than
// "Drafting" and "Modeling", too many or too long collapsed groups or hidden
// tools, more than
// 12 history lines, a last folder of the file dialogs longer than 4096 bytes).
zendral_base::Result<nlohmann::json> snapshot(const zendral_ui::UiState& state);

// Reads and checks the file: nothing when it does not exist, else the
// restored state (the open dialog too, no start page) or "<path>: <reason>".
zendral_base::Result<std::optional<zendral_ui::UiState>> read(const std::filesystem::path& path);

// The file's text: members one per line, two blanks per level, keys in byte
// order, no newline at the end.
std::string pretty_text(const nlohmann::json& value);

struct Loaded;

struct Workspace {
    std::optional<std::filesystem::path> path;
    // The message of the most recent failed write.
    std::optional<std::string> last_error;
    // The snapshot last written or attempted (or the one in effect after
    // load). Clearing it makes the next save write even an unchanged state.
    std::optional<zendral_base::JsonBox> last_snapshot;
    // A file existed but could not be restored: it is left as it is.
    bool restore_failed = false;
    // The state `last_snapshot` was last found to stand for: a state equal
    // to it is not snapshot again.
    std::optional<zendral_ui::UiState> last_state = std::nullopt;

    // Finds the file and restores it; never fails.
    static Loaded load();
    // The same with the file's place given.
    static Loaded load_at(std::optional<std::filesystem::path> path);

    // Writes the file when the kept members changed since the last write.
    // Nothing to report when written, unchanged since a good write, or when
    // saving is off; else the failure's message (again on every call until
    // the state changes).
    std::optional<std::string> save_if_changed(const zendral_ui::UiState& state);
};

struct Loaded {
    Workspace record;
    // The state read from the file, when one was read and accepted.
    std::optional<zendral_ui::UiState> state;
    // Why a file that exists could not be restored.
    std::optional<std::string> message;
};

} // namespace zendral::workspace
