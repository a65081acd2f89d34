#include "zendral_app/workspace.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "private_fs.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_base/json_text.hpp"

namespace zendral::workspace {

namespace fs = std::filesystem;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;
using zendral_ui::UiState;

namespace {

// Numbers the temporary files of every write of this process.

constexpr std::string_view kRestoreFailed =
    "Workspace could not be restored; its file was left unchanged. ";

std::optional<fs::path> home_config_dir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "VtCAD";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return fs::path(home) / ".config" / "VtCAD";
    return std::nullopt;
}

json strings_json(const std::vector<std::string>& list) {
    json out = json::array();
    for (const std::string& s : list) out.push_back(s);
    return out;
}

void append_pretty(std::string& out, const json& value, size_t depth) {
    const bool object = value.is_object();
    if ((!object && !value.is_array()) || value.empty()) {
        zendral_base::append_json_text(out, value);
        return;
    }
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (const auto& [key, item] : value.items()) {
        if (!first) out += ",\n";
        first = false;
        out.append(2 * (depth + 1), ' ');
        if (object) {
            zendral_base::append_json_text(out, json(key));
            out += ": ";
        }
        append_pretty(out, item, depth + 1);
    }
    out += '\n';
    out.append(2 * depth, ' ');
    out += object ? '}' : ']';
}

// How deep arrays and objects nest in the text, counted without recursion.
size_t nesting_depth(std::string_view text) {
    size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Far longer than any open-dialog name ("options:" and a tab's name).
constexpr std::size_t kMaxDialogName = 256;
// Room for every tool of both tool sets, each hidden once.
constexpr std::size_t kMaxHiddenTools = 256;
// Far longer than any folder path the file dialogs give.
constexpr size_t kMaxFolderBytes = 4096;

// Far deeper than any arrangement of six panels; a bound keeps hostile files
// from exhausting the stack of the recursive steps that follow.
constexpr size_t kMaxDepth = 128;

// Parses the file's bytes; a key given twice counts with its last value.
Result<json> parse_text(const std::string& text) {
    if (nesting_depth(text) > kMaxDepth)
        return fail("arrays and objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..."
        std::string what = e.what();
        const size_t close = what.find("] ");
        return fail(close == std::string::npos ? what : what.substr(close + 2));
    }
}

bool is_integer_one(const json& v) {
    return (v.is_number_unsigned() && v.get<std::uint64_t>() == 1) ||
           (v.is_number_integer() && v.get<std::int64_t>() == 1);
}

Result<std::optional<UiState>> read_file(const fs::path& path) {
    const std::string where = path.string() + ": ";
    auto read = zendral_base::disk::read_regular_file(path.string(), kMaxBytes);
    if (!read) {
        const zendral_base::disk::ReadError& e = read.error();
        if (e.fault == zendral_base::disk::ReadFault::system && e.code == ENOENT)
            return std::optional<UiState>();
        if (e.fault == zendral_base::disk::ReadFault::too_large)
            return fail(where + "workspace file exceeds 64 KiB");
        return fail(where + e.text);
    }
    const std::string& bytes = *read;

    auto parsed = parse_text(bytes);
    if (!parsed) return fail(where + "invalid workspace JSON: " + parsed.error());
    const json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("version") || !is_integer_one(doc["version"]))
        return fail(where + "unsupported workspace version");
    if (!doc.contains("workspace") || !doc["workspace"].is_object())
        return fail(where + "missing workspace object");

    json rest = doc["workspace"];
    std::optional<json> docking;
    if (auto it = rest.find("docking"); it != rest.end()) {
        docking = std::move(*it);
        rest.erase(it);
    }
    auto state = zendral_ui::ui_state_from_json(rest);
    if (!state) return fail(where + "invalid workspace: " + state.error());
    if (docking) {
        // An unusable arrangement is dropped quietly; the rest still counts.
        auto ws = zendral_ui::docking::workspace_from_json(*docking);
        if (ws && !zendral_ui::docking::Workspace::validate(*ws)) state->docking = std::move(*ws);
    }
    // The dialog open at the last exit opens again; a name no dialog could
    // have is dropped (the host forgets unknown names on the first frame).
    if (state->dialog && state->dialog->size() > kMaxDialogName) state->dialog.reset();
    state->startTab = false;
    if (auto snap = snapshot(*state); !snap) return fail(where + snap.error());
    return std::optional<UiState>(std::move(*state));
}

// Writes the text to a fresh temporary file beside `path`, flushes it to
// disk and renames it over `path`.
Result<void> write_file(const fs::path& path, const std::string& text) {
    const fs::path folder = path.parent_path();
    if (folder.empty()) return fail("workspace path has no parent");
    if (auto made = detail::make_private_dirs(folder); !made)
        return fail(folder.string() + ": " + made.error());
    if (auto written = detail::write_private_file(path, text); !written) {
        return fail(path.string() + ": could not save workspace: " + written.error());
    }
    return {};
}

json default_snapshot() {
    auto snap = snapshot(UiState::defaults());
    return snap ? std::move(*snap) : json();
}

} // namespace

std::optional<fs::path> file_path() {
    const char* dir = std::getenv("ZENDRAL_CONFIG_DIR");
    if (dir != nullptr) {
        if (*dir == '\0') return std::nullopt; // set but empty: no workspace file this run
        return fs::path(dir) / "workspace.json";
    }
    if (auto home = home_config_dir()) return *home / "workspace.json";
    return std::nullopt;
}

Result<json> snapshot(const UiState& s) {
    if (auto bad = zendral_ui::docking::Workspace::validate(s.docking)) return fail(*bad);
    if (s.toolsetTab != "Drafting" && s.toolsetTab != "Modeling")
        return fail("toolsetTab must be Drafting or Modeling");
    if (s.collapsedGroups.size() > 64)
        return fail("collapsedGroups exceeds the workspace size limit");
    for (const std::string& g : s.collapsedGroups)
        if (g.size() > 256) return fail("collapsedGroups exceeds the workspace size limit");
    if (s.hiddenTools.size() > kMaxHiddenTools)
        return fail("hiddenTools exceeds the workspace size limit");
    for (const std::string& t : s.hiddenTools)
        if (t.size() > 256) return fail("hiddenTools exceeds the workspace size limit");
    if (s.historyLines > 12) return fail("historyLines must be between 0 and 12");
    if (s.lastFolder.size() > kMaxFolderBytes)
        return fail("lastFolder exceeds the workspace size limit");
    return json{
        {"docking", zendral_ui::docking::to_json(s.docking)},
        {"showToolsets", s.showToolsets},
        {"showPalettes", s.showPalettes},
        {"showToolbar", s.showToolbar},
        {"showFileTabs", s.showFileTabs},
        {"showStatusBar", s.showStatusBar},
        {"showCommandLine", s.showCommandLine},
        {"showViewcube", s.showViewcube},
        {"showUcsIcon", s.showUcsIcon},
        {"showLayerList", s.showLayerList},
        {"toolsetTab", s.toolsetTab},
        {"collapsedGroups", strings_json(s.collapsedGroups)},
        {"hiddenTools", strings_json(s.hiddenTools)},
        // The dialog open now opens again at the next start; a name no
        // dialog could have is not kept (the reader would drop it).
        {"dialog", s.dialog && s.dialog->size() <= kMaxDialogName ? json(*s.dialog) : json(nullptr)},
        {"propertiesAll", s.propertiesAll},
        {"inWindowMenu", s.inWindowMenu},
        {"historyLines", s.historyLines},
        {"lastFolder", s.lastFolder},
    };
}

Result<std::optional<UiState>> read(const fs::path& path) {
    return read_file(path);
}

std::string pretty_text(const json& value) {
    std::string out;
    append_pretty(out, value, 0);
    return out;
}

Loaded Workspace::load() {
    return load_at(file_path());
}

Loaded Workspace::load_at(std::optional<fs::path> path) {
    Loaded out;
    out.record.path = std::move(path);
    if (!out.record.path) {
        out.record.last_snapshot = zendral_base::JsonBox(default_snapshot());
        return out;
    }
    auto restored = read_file(*out.record.path);
    if (!restored) {
        out.record.restore_failed = true;
        out.message = std::string(kRestoreFailed) + restored.error();
        return out;
    }
    if (!*restored) {
        out.record.last_snapshot = zendral_base::JsonBox(default_snapshot());
        return out;
    }
    auto snap = snapshot(**restored);
    out.record.last_snapshot = zendral_base::JsonBox(snap ? std::move(*snap) : json());
    out.state = std::move(**restored);
    return out;
}

std::optional<std::string> Workspace::save_if_changed(const UiState& state) {
    if (!path || restore_failed) return std::nullopt;
    // Asked after every frame, which mostly changes nothing: the state is
    // compared before a snapshot of it is made.
    if (last_snapshot && last_state && *last_state == state) return last_error;
    auto snap = snapshot(state);
    if (!snap) return snap.error();
    last_state = state;
    if (last_snapshot && last_snapshot->get() == *snap) return last_error;
    last_snapshot = zendral_base::JsonBox(*snap);

    const json doc{{"version", 1}, {"workspace", std::move(*snap)}};
    const std::string text = pretty_text(doc);
    Result<void> written = text.size() > kMaxBytes ? Result<void>(fail("workspace exceeds 64 KiB"))
                                                   : write_file(*path, text);
    if (!written) {
        last_error = written.error();
        return last_error;
    }
    last_error.reset();
    return std::nullopt;
}

} // namespace zendral::workspace
