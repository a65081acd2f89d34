/*
 * Lets the user choose a path to open or save, in a modal ImGui dialog. The FileBrowser holds the
 * state: changing the folder or the filter lists the entries again, and drawing reads that list
 * without touching the disk for it. Each frame passes clicks and typing to the FileBrowser, and
 * confirming asks it for a path. Both the drawing and the choosing answer with an optional string,
 * where nullopt means the dialog goes on.
 */
#include "zendral_ui/file_browser.hpp"

#include <imgui.h>

#include <algorithm>
#include <system_error>

#include "zendral_base/utf8.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;

bool passes(const BrowserFilter& filter, std::string_view file_name) {
    // Only the file name is lowered, so a filter's extensions must be lower case and without the
    // dot: "Plan.TXT" passes "txt", while a file named just "txt" does not. An empty extension
    // list passes nothing.
    const std::string lowered = utf8::ascii_lower(file_name);
    return std::any_of(
        filter.extensions.begin(), filter.extensions.end(),
        [&](const std::string& ext) { return ext == "*" || lowered.ends_with("." + ext); });
}

std::vector<BrowserEntry> list_entries(const fs::path& folder, const BrowserFilter& filter) {
    std::vector<BrowserEntry> folders;
    std::vector<BrowserEntry> files;
    std::error_code ec;
    // A folder that can't be read gives an empty list, and an error on the way ends the loop with
    // the entries found so far.
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = utf8::lossy(it->path().filename().native());
        if (name.empty() || name.front() == '.') continue;
        // Kept apart from ec, so that one entry whose kind can't be read doesn't end the listing;
        // it is treated as a file.
        std::error_code kind_ec;
        if (it->is_directory(kind_ec))
            folders.push_back({name, true});
        else if (passes(filter, name))
            files.push_back({name, false});
    }
    const auto by_name = [](const BrowserEntry& a, const BrowserEntry& b) {
        return a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

std::string save_name(std::string_view name, const BrowserFilter& filter) {
    // With "txt" as the first extension, "plan" becomes "plan.txt" and "plan.bak" becomes
    // "plan.bak.txt", unless the filter also takes "bak".
    if (filter.extensions.empty() || passes(filter, name)) return std::string(name);
    return std::string(name) + "." + filter.extensions.front();
}

FileBrowser FileBrowser::open_at(fs::path folder, BrowserMode mode,
                                 std::vector<BrowserFilter> filters, std::string name) {
    FileBrowser b;
    b.mode = mode;
    b.filters = std::move(filters);
    b.folder = std::move(folder);
    b.name = std::move(name);
    // Must come after the folder and filters are set, since it lists by them.
    b.refresh();
    return b;
}

void FileBrowser::refresh() {
    entries = filter < filters.size() ? list_entries(folder, filters[filter])
                                      : list_entries(folder, BrowserFilter{"", {"*"}});
}

void FileBrowser::select_filter(std::size_t index) {
    if (index >= filters.size()) return;
    filter = index;
    refresh();
}

void FileBrowser::up() {
    // "a/b/" has the parent "a/b"; drop the trailing separator first.
    const fs::path here = folder.has_filename() ? folder : folder.parent_path();
    // Stops at a root, whose parent is itself, and at a relative path of one part, which has none.
    if (!here.has_parent_path() || here.parent_path() == here) return;
    folder = here.parent_path();
    refresh();
}

void FileBrowser::enter(std::string_view folder_name) {
    folder /= fs::path(std::string(folder_name));
    refresh();
}

void FileBrowser::pick(const BrowserEntry& entry) {
    if (entry.folder)
        enter(entry.name);
    else
        name = entry.name;
}

std::optional<std::string> FileBrowser::choose() {
    if (name.empty()) return std::nullopt;
    fs::path target = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    if (mode == BrowserMode::Open) {
        std::error_code ec;
        // Confirming a folder in Open mode moves into it and keeps the dialog going. A path that
        // doesn't exist is still returned, so the caller must handle a failed open.
        if (fs::is_directory(target, ec)) {
            folder = target;
            name.clear();
            refresh();
            return std::nullopt;
        }
        return utf8::lossy(target.native());
    }
    // Only the last part of the path gets the extension; the folders before it stay as typed.
    if (filter < filters.size())
        target.replace_filename(save_name(target.filename().native(), filters[filter]));
    return utf8::lossy(target.native());
}

std::optional<std::string> draw_file_browser(FileBrowser& b, const char* title) {
    // Call this once a frame and stop after the first answer, as a further call would open the
    // popup again. An empty string means cancelled.
    if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    ImGui::SetNextWindowSize(ImVec2(560, 420), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr)) return std::string();

    std::optional<std::string> result;
    if (ImGui::Button("Up")) b.up();
    ImGui::SameLine();
    std::string place = utf8::lossy(b.folder.native());
    ImGui::TextUnformatted(place.c_str());

    const float footer = ImGui::GetFrameHeightWithSpacing() * 2.0F;
    ImGui::BeginChild("entries", ImVec2(0, -footer), true);
    // Picked after the loop, because entering a folder replaces the entries being walked.
    std::optional<BrowserEntry> clicked;
    for (const BrowserEntry& e : b.entries) {
        const std::string label = e.folder ? "[" + e.name + "]" : e.name;
        if (ImGui::Selectable(label.c_str(), !e.folder && e.name == b.name)) clicked = e;
    }
    ImGui::EndChild();
    if (clicked) b.pick(*clicked);

    char field[1024] = {};
    // copy writes no terminator; the zeroed array and the byte held back supply it. A longer name
    // is shown cut, but b.name changes only when the field is edited.
    b.name.copy(field, sizeof field - 1);
    ImGui::SetNextItemWidth(-200.0F);
    // The name field has the keyboard from the start, as in a system dialog.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (ImGui::InputText("##name", field, sizeof field)) b.name = field;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0F);
    const char* current = b.filter < b.filters.size() ? b.filters[b.filter].label.c_str() : "";
    if (ImGui::BeginCombo("##filter", current)) {
        for (std::size_t i = 0; i < b.filters.size(); ++i)
            if (ImGui::Selectable(b.filters[i].label.c_str(), i == b.filter)) b.select_filter(i);
        ImGui::EndCombo();
    }

    if (ImGui::Button(b.mode == BrowserMode::Open ? "Open" : "Save")) result = b.choose();
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) result = std::string();
    // Enter confirms and Escape cancels, unless the filter list is open.
    if (!result && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) {
        // Without key repeat, so holding Enter after it entered a folder doesn't confirm again.
        const auto pressed = [](ImGuiKey key) {
            return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
        };
        if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) {
            result = b.choose();
        } else if (pressed(ImGuiKey_Escape)) {
            result = std::string();
        }
    }
    if (result) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return result;
}

std::optional<std::string> run_file_browser(FileBrowser browser, const char* title,
                                            const std::function<void(RawInput&)>& raw_input_hook) {
    std::optional<std::string> chosen;
    const shell::ModalEnd end = shell::modal(
        [&] {
            auto answer = draw_file_browser(browser, title);
            if (!answer) return false;
            // A cancel also ends the modal as Done, but leaves chosen unset, so the caller gets
            // nullopt for it too.
            if (!answer->empty()) chosen = std::move(*answer);
            return true;
        },
        raw_input_hook);
    if (end != shell::ModalEnd::Done) return std::nullopt;
    return chosen;
}

} // namespace zendral_ui
