#include "zendral_ui/dialogs/file_browser.hpp"

#include <imgui.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "dialogs/text_focus.hpp"
#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;

bool passes(const BrowserFilter& filter, std::string_view file_name) {
    const std::string lowered = utf8::ascii_lower(file_name);
    return std::any_of(
        filter.extensions.begin(), filter.extensions.end(),
        [&](const std::string& ext) { return ext == "*" || lowered.ends_with("." + ext); });
}

std::vector<BrowserFilter> drawing_types() {
    return {{"Drawings (DWG, DXF)", {"dwg", "dxf", "dwt"}},
            {"SVG drawings (SVG, SVGZ)", {"svg", "svgz"}},
            {"All files", {"*"}}};
}

std::vector<BrowserFilter> save_types(std::string_view suggested) {
    const std::string lowered = utf8::ascii_lower(suggested);
    // An exported user profile is JSON text, not a drawing.
    if (lowered.ends_with(".json")) return {{"Profile (JSON)", {"json"}}};
    std::vector<BrowserFilter> base = {
        {"Drawing (DXF)", {"dxf"}}, {"Drawing (DWG)", {"dwg"}}, {"Drawing Template (DWT)", {"dwt"}},
        {"SVG", {"svg"}},           {"PNG", {"png"}},           {"PDF", {"pdf"}}};
    std::stable_sort(base.begin(), base.end(), [&](const BrowserFilter& a, const BrowserFilter& b) {
        const auto matches = [&](const BrowserFilter& f) {
            return lowered.ends_with("." + f.extensions.front());
        };
        return matches(a) && !matches(b);
    });
    return base;
}

std::vector<BrowserFilter> plot_types(std::string_view output) {
    const std::string lowered = utf8::ascii_lower(output);
    if (lowered == "png") return {{"PNG", {"png"}}};
    if (lowered == "svg") return {{"SVG", {"svg"}}};
    return {{"PDF", {"pdf"}}};
}

std::vector<BrowserFilter> linetype_types() {
    return {{"Linetype files (LIN)", {"lin"}}, {"All files", {"*"}}};
}

std::vector<BrowserFilter> template_types() {
    return {{"Templates (DWT, DXF)", {"dwt", "dxf"}}, {"All files", {"*"}}};
}

std::vector<BrowserEntry> list_entries(const fs::path& folder, const BrowserFilter& filter) {
    std::vector<BrowserEntry> folders;
    std::vector<BrowserEntry> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = utf8::lossy(it->path().filename().native());
        if (name.empty() || name.front() == '.') continue;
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

std::string save_name(std::string_view name, const BrowserFilter& filter,
                      const std::vector<std::string>& known) {
    if (filter.extensions.empty() || passes(filter, name)) return std::string(name);
    if (std::any_of(known.begin(), known.end(), [&](const std::string& ext) {
            return passes(BrowserFilter{"", {ext}}, name);
        }))
        return std::string(name);
    return std::string(name) + "." + filter.extensions.front();
}

FileBrowser FileBrowser::open_at(fs::path folder, BrowserMode mode,
                                 std::vector<BrowserFilter> filters, std::string name) {
    FileBrowser b;
    b.mode = mode;
    b.filters = std::move(filters);
    b.folder = std::move(folder);
    b.name = std::move(name);
    b.refresh();
    return b;
}

void FileBrowser::refresh() {
    picked.reset();
    entries = filter < filters.size() ? list_entries(folder, filters[filter])
                                      : list_entries(folder, BrowserFilter{"", {"*"}});
}

void FileBrowser::select_filter(std::size_t index) {
    if (index >= filters.size()) return;
    filter = index;
    error.clear();
    refresh();
}

void FileBrowser::up() {
    // "a/b/" has the parent "a/b"; drop the trailing separator first.
    const fs::path here = folder.has_filename() ? folder : folder.parent_path();
    if (!here.has_parent_path() || here.parent_path() == here) return;
    folder = here.parent_path();
    refresh();
}

void FileBrowser::enter(std::string_view folder_name) {
    folder /= fs::path(std::string(folder_name));
    refresh();
}

void FileBrowser::pick(const BrowserEntry& entry) {
    if (entry.folder) {
        enter(entry.name);
    } else {
        name = entry.name;
        picked = entry.name;
    }
}

std::optional<std::string> FileBrowser::pick_twice(const BrowserEntry& entry,
                                                   const SaveAttempt& attempt) {
    // The first click of a double click on a folder entered it, and the
    // second lands on whatever the new listing shows there: only a file the
    // first click picked is taken.
    if (entry.folder || picked != entry.name) {
        pick(entry);
        return std::nullopt;
    }
    name = entry.name;
    return confirm(attempt);
}

std::optional<std::string> FileBrowser::choose() {
    if (name.empty()) return std::nullopt;
    fs::path target = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    if (mode == BrowserMode::Open) {
        std::error_code ec;
        if (fs::is_directory(target, ec)) {
            folder = target;
            name.clear();
            refresh();
            return std::nullopt;
        }
        return utf8::lossy(target.native());
    }
    if (filter < filters.size()) {
        // A name that names a type of its own keeps it, whichever filter is
        // shown: the filters' types and the known ones.
        std::vector<std::string> keep = known;
        for (const BrowserFilter& f : filters)
            for (const std::string& ext : f.extensions)
                if (ext != "*") keep.push_back(ext);
        target.replace_filename(save_name(target.filename().native(), filters[filter], keep));
    }
    return utf8::lossy(target.native());
}

std::optional<std::string> FileBrowser::confirm(const SaveAttempt& attempt) {
    std::optional<std::string> path = choose();
    if (!path) return path;
    if (mode == BrowserMode::Save) {
        std::error_code ec;
        if (fs::exists(fs::path(*path), ec)) {
            replacing = std::move(path);
            return std::nullopt;
        }
    }
    return attempt_at(std::move(*path), attempt);
}

std::optional<std::string> FileBrowser::answer_replace(bool replace, const SaveAttempt& attempt) {
    std::optional<std::string> path = std::exchange(replacing, std::nullopt);
    if (!replace || !path) {
        focus_name = true;
        return std::nullopt;
    }
    return attempt_at(std::move(*path), attempt);
}

std::optional<std::string> FileBrowser::attempt_at(std::string path, const SaveAttempt& attempt) {
    if (!attempt) return path;
    SaveTry tried = attempt(path);
    if (tried.refused) {
        error = std::move(*tried.refused);
        focus_name = true;
        return std::nullopt;
    }
    error.clear();
    if (tried.progress) {
        saving = Saving{std::move(path), std::move(tried.progress), std::move(tried.cancel), {}};
        return follow_save();
    }
    return path;
}

std::optional<std::string> FileBrowser::follow_save() {
    if (!saving) return std::nullopt;
    SaveProgress now = saving->progress();
    if (!now.ended) {
        saving->shown = std::move(now.shown);
        return std::nullopt;
    }
    std::string path = std::move(saving->path);
    saving.reset();
    if (now.error) {
        error = std::move(*now.error);
        focus_name = true;
        return std::nullopt;
    }
    return path;
}

void FileBrowser::cancel_save() {
    if (saving && saving->cancel) saving->cancel();
}

namespace {

// An interface text as the toolkit draws it in the current language.
std::string shown_tr(std::string_view english) {
    return i18n::shown(i18n::t(english));
}

// The window's title in the current language; the id after "###" stays.
std::string shown_title(std::string_view title) {
    const std::size_t id = title.find("###");
    if (id == std::string_view::npos) return shown_tr(title);
    return shown_tr(title.substr(0, id)) + std::string(title.substr(id));
}

// The width of the type list: its widest label whole, with the arrow.
float filter_width(const std::vector<BrowserFilter>& filters) {
    float widest = 0.0F;
    for (const BrowserFilter& f : filters)
        widest = std::max(widest, ImGui::CalcTextSize(shown_tr(f.label).c_str()).x);
    const ImGuiStyle& style = ImGui::GetStyle();
    return widest + style.FramePadding.x * 2.0F + ImGui::GetFrameHeight();
}

// The question a save over an existing file asks, in a popup of its own
// over the browser: Replace (or Enter pressed after it shows) saves, Cancel
// (or Escape) goes back to the browser with the name kept.
std::optional<std::string> ask_replace(FileBrowser& b, const SaveAttempt& attempt) {
    const std::string title = shown_tr("Confirm Save As") + "###zd_replace_file";
    if (!ImGui::IsPopupOpen(title.c_str())) ImGui::OpenPopup(title.c_str());
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize))
        return std::nullopt;
    const std::string name = utf8::lossy(fs::path(*b.replacing).filename().native());
    const std::string question =
        i18n::format("{name} already exists. Replace it?", {{"name", name}});
    ImGui::TextUnformatted(i18n::shown(question).c_str());
    control::record_last_text(question);
    ImGui::Dummy(ImVec2(0.0F, 8.0F));
    std::optional<bool> answer;
    const std::string replace = shown_tr("Replace");
    if (ImGui::Button(replace.c_str())) answer = true;
    control::record_last_item(replace, "button", std::nullopt);
    ImGui::SameLine();
    const std::string cancel = shown_tr("Cancel");
    if (ImGui::Button(cancel.c_str())) answer = false;
    control::record_last_item(cancel, "button", std::nullopt);
    // The question takes a key pressed once it shows: in its first frame the
    // Enter that confirmed the name is still the frame's key press.
    if (!answer && ImGui::IsWindowFocused() && !ImGui::IsWindowAppearing()) {
        const auto pressed = [](ImGuiKey key) {
            return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
        };
        if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter))
            answer = true;
        else if (pressed(ImGuiKey_Escape))
            answer = false;
    }
    std::optional<std::string> result;
    if (answer) {
        ImGui::CloseCurrentPopup();
        result = b.answer_replace(*answer, attempt);
    }
    ImGui::EndPopup();
    return result;
}

} // namespace

std::optional<std::string> draw_file_browser(FileBrowser& b, const char* title,
                                             const SaveAttempt& attempt) {
    const std::string shown = shown_title(title);
    if (!ImGui::IsPopupOpen(shown.c_str())) ImGui::OpenPopup(shown.c_str());
    ImGui::SetNextWindowSize(ImVec2(560, 420), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(shown.c_str(), nullptr)) return std::string();

    const auto pressed = [](ImGuiKey key) {
        return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
    };
    // The keys count for the dialog only while it, or a part of it, has the
    // keyboard: not while the type list is open over it.
    const bool keys = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows |
                                             ImGuiFocusedFlags_NoPopupHierarchy);

    // A save being written closes the dialog once its file is there; while
    // it runs, only Cancel (or Escape), which stops it, may be used.
    std::optional<std::string> result = b.follow_save();
    const bool busy = b.saving.has_value();
    ImGui::BeginDisabled(busy);
    // What the control channel lists is the text as drawn, so that a client
    // can check a translation.
    const std::string up = shown_tr("Up");
    if (ImGui::Button(up.c_str())) b.up();
    control::record_last_item(up, "button", std::nullopt);
    ImGui::SameLine();
    std::string place = utf8::lossy(b.folder.native());
    ImGui::TextUnformatted(place.c_str());
    control::record_last_text(place);

    // A refusal, or the progress of the save, is wrapped to the dialog's
    // width and shown whole: the list gives up the rows it needs.
    const std::string& note = busy ? b.saving->shown : b.error;
    float footer = ImGui::GetFrameHeightWithSpacing() * 2.0F;
    if (!note.empty())
        footer += ImGui::CalcTextSize(note.c_str(), nullptr, false,
                                      ImGui::GetContentRegionAvail().x)
                      .y +
                  ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("entries", ImVec2(0, -footer), true);
    std::optional<BrowserEntry> clicked;
    bool twice = false;
    for (const BrowserEntry& e : b.entries) {
        const std::string label = e.folder ? "[" + e.name + "]" : e.name;
        const bool selected = !e.folder && e.name == b.name;
        if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            clicked = e;
            twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        }
        control::record_last_item(label, "item", selected);
    }
    ImGui::EndChild();
    if (clicked) {
        // A double click on a file is the dialog's Open or Save.
        if (twice)
            result = b.pick_twice(*clicked, attempt);
        else
            b.pick(*clicked);
    }

    const float types_w = filter_width(b.filters);
    char field[1024] = {};
    b.name.copy(field, sizeof field - 1);
    ImGui::SetNextItemWidth(-(types_w + ImGui::GetStyle().ItemSpacing.x));
    // The name field has the keyboard from the start, as in a system dialog,
    // and again after a failed save, so the name can be corrected at once;
    // what is typed meanwhile waits for it.
    if (ImGui::IsWindowAppearing() || b.focus_name) text_focus::focus_next();
    b.focus_name = false;
    const std::string hint = shown_tr("File name");
    const bool edited = ImGui::InputTextWithHint("##name", hint.c_str(), field, sizeof field);
    text_focus::after_field();
    if (edited) {
        b.name = field;
        b.picked.reset();
        b.error.clear();
    }
    control::record_last_item(hint, "field", std::nullopt);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(types_w);
    const std::string current_label =
        b.filter < b.filters.size() ? b.filters[b.filter].label : std::string();
    const std::string current_shown = shown_tr(current_label);
    const bool listing = ImGui::BeginCombo("##filter", current_shown.c_str());
    control::record_last_item(current_shown, "combo", std::nullopt);
    // Escape on the open type list closes that list alone.
    bool list_escaped = false;
    if (listing) {
        for (std::size_t i = 0; i < b.filters.size(); ++i) {
            const std::string row = shown_tr(b.filters[i].label);
            if (ImGui::Selectable(row.c_str(), i == b.filter)) b.select_filter(i);
            control::record_last_item(row, "item", i == b.filter);
        }
        if (pressed(ImGuiKey_Escape)) {
            ImGui::CloseCurrentPopup();
            list_escaped = true;
        }
        ImGui::EndCombo();
    }
    if (busy) {
        ImGui::PushTextWrapPos(0.0F);
        ImGui::TextUnformatted(note.c_str());
        ImGui::PopTextWrapPos();
        control::record_last_item(note, "text", std::nullopt);
    } else if (!note.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0F, 0.45F, 0.4F, 1.0F));
        ImGui::PushTextWrapPos(0.0F);
        ImGui::TextUnformatted(note.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        control::record_last_item(note, "text", std::nullopt);
    }

    const std::string confirm = shown_tr(b.mode == BrowserMode::Open ? "Open" : "Save");
    if (ImGui::Button(confirm.c_str())) result = b.confirm(attempt);
    control::record_last_item(confirm, "button", std::nullopt);
    ImGui::EndDisabled();
    ImGui::SameLine();
    const std::string cancel = shown_tr("Cancel");
    const bool cancelled = ImGui::Button(cancel.c_str());
    control::record_last_item(cancel, "button", std::nullopt);
    // Enter confirms (the name typed or the file picked in the list) and
    // Escape cancels, unless the type list is open. While a save runs,
    // Cancel and Escape stop it and the dialog stays to tell how it ended.
    const bool escaped = keys && !listing && !list_escaped && pressed(ImGuiKey_Escape);
    if (busy) {
        if (cancelled || escaped) b.cancel_save();
    } else if (cancelled && !result) {
        result = std::string();
    } else if (!result && keys && !listing && !list_escaped) {
        if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) {
            result = b.confirm(attempt);
        } else if (escaped) {
            result = std::string();
        }
    }
    if (!result && b.replacing) result = ask_replace(b, attempt);
    if (result) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return result;
}

std::optional<std::string> run_file_browser(FileBrowser browser, const char* title,
                                            const SaveAttempt& attempt,
                                            const std::function<void(RawInput&)>& raw_input_hook) {
    std::optional<std::string> chosen;
    const shell::ModalEnd end = shell::modal(
        [&] {
            auto answer = draw_file_browser(browser, title, attempt);
            if (!answer) return false;
            if (!answer->empty()) chosen = std::move(*answer);
            return true;
        },
        raw_input_hook);
    if (end != shell::ModalEnd::Done) return std::nullopt;
    return chosen;
}

} // namespace zendral_ui
