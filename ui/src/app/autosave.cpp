// Autosave from the interface: enabling it at start-up, the pass of every
// frame, the recovery prompt with its Open, Discard and Later, and the stored
// autosave preferences.
#include "zendral_ui/app/autosave.hpp"

#include <imgui.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/log.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui {

namespace fs = std::filesystem;
namespace engine_autosave = zendral_engine::autosave;
using nlohmann::json;

void CadApp::enable_autosave(const fs::path& folder) {
    // Every folder made on the way is private to the user.
    fs::path at;
    for (const fs::path& part : folder) {
        at /= part;
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
            zendral_base::log::warn("zendral_ui::autosave", "no autosave folder " +
                                                                folder.string() + ": " +
                                                                std::strerror(errno));
            break;
        }
    }
    autosave_dir = folder;

    // A folder from the stored preferences stays.
    if (engine_autosave::savefilepath().empty())
        engine_autosave::set_savefilepath(zendral_base::utf8::lossy(folder.native()));
    engine_autosave::Autosaver saver(engine_autosave::session_tag());
    const std::string in_use = engine_autosave::savefilepath();
    if (!in_use.empty()) {
        // A run killed while it wrote a copy left its temporary file here.
        (void)zendral_base::disk::remove_stale_temporaries(in_use);
        (void)engine_autosave::native::prune_locks(in_use);
        recovery = engine_autosave::native::recoverable(in_use, saver.tag());
    } else {
        recovery.clear();
    }
    autosaver.emplace(std::move(saver));
}

std::optional<std::string> CadApp::recover_item(std::size_t index) {
    if (index >= recovery.size()) return std::string("no such recovery file");
    const autosave::Recoverable copy = recovery[index];
    // Opened as the recovery command opens a listed copy: a new drawing
    // without a file name, modified, the copy left in place.
    auto outcome = run("drawingrecovery", json{{"action", "open"}, {"path", copy.path}});
    if (!outcome) return outcome.error();
    recovery.erase(recovery.begin() + static_cast<std::ptrdiff_t>(index));
    const json& result = outcome->get();
    if (autosaver && result.is_object() && result.contains("uid") &&
        result["uid"].is_number_unsigned())
        autosaver->adopt(session, result["uid"].get<std::uint64_t>(), copy.path);
    ui_state.startTab = false;
    canvas.zoom_extents_pending = true;
    return std::nullopt;
}

void CadApp::discard_item(std::size_t index) {
    if (index >= recovery.size()) return;
    const std::string path = recovery[index].path;
    recovery.erase(recovery.begin() + static_cast<std::ptrdiff_t>(index));
    engine_autosave::native::discard(path);
}

void CadApp::autosave_tick(Frame& frame) {
    if (!autosaver) return;
    if (auto wait = autosaver->tick(session)) frame.request_repaint(wait->count());
    // Writers are collected by the tick, so a write in flight needs frames.
    if (!autosaver->busy().empty()) frame.request_repaint(1.0);
    // The log has each failure; the user hears once that autosave fails and
    // why, on the command line and in the status bar, and once that it works
    // again, rather than a line for every copy at every interval.
    (void)autosaver->take_reports();
    const std::optional<std::string>& failure = autosaver->failure();
    if (failure == autosave_failure || (failure && autosave_failure)) return;
    const std::string folder = engine_autosave::savefilepath();
    std::string notice = failure ? "Autosave is failing: recovery copies can't be written to " +
                                       folder + ": " + *failure
                                 : "Autosave works again: recovery copies are written to " + folder;
    autosave_failure = failure;
    session.echo(notice);
    set_status(std::move(notice));
    // Set after this frame's status bar: shown in the next frame, now.
    frame.request_repaint();
}

namespace autosave {

void load_prefs(std::string_view text) {
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    if (const auto it = j.find("savetime"); it != j.end()) {
        if (it->is_number_unsigned()) {
            engine_autosave::SAVETIME =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), 600));
        } else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
            engine_autosave::SAVETIME =
                static_cast<std::uint32_t>(std::min<std::int64_t>(it->get<std::int64_t>(), 600));
        }
    }
    if (const auto it = j.find("saveFilePath"); it != j.end() && it->is_string())
        engine_autosave::set_savefilepath(it->get<std::string>());
}

std::string prefs_json() {
    return json{{"saveFilePath", engine_autosave::savefilepath()},
                {"savetime", engine_autosave::SAVETIME.load()}}
        .dump();
}

std::string recovery_detail(const engine_autosave::Recoverable& copy) {
    const auto seconds = static_cast<std::time_t>(copy.modified);
    std::tm utc{};
    char when[32] = "1970-01-01 00:00";
    if (::gmtime_r(&seconds, &utc) != nullptr)
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &utc);
    const std::uint64_t kb = copy.bytes / 1024 + (copy.bytes % 1024 != 0 ? 1 : 0);
    return std::string(when) + " UTC \xC2\xB7 " + std::to_string(kb) + " KB";
}

void show(CadApp& app, Frame& frame) {
    constexpr const char* kId = "zd_drawing_recovery";
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar;
    if (app.recovery.empty()) {
        // The toolkit keeps a modal open until it is closed from inside.
        if (ImGui::IsPopupOpen(kId) && ImGui::BeginPopupModal(kId, nullptr, kFlags)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    // 460 points wide, wider when a row of the list needs it, as long as the
    // window fits the main window; a name that still does not fit wraps in
    // its column, and the times and buttons keep their whole width.
    constexpr float kWidth = 460.0f;
    constexpr float kColumnGap = 12.0f; // cell padding of 6 on each side
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float button_pad = 2.0f * style.FramePadding.x;
    const float buttons =
        ImGui::CalcTextSize("Open").x + ImGui::CalcTextSize("Discard").x + 2.0f * button_pad;
    float widest = 0.0f;
    for (const autosave::Recoverable& copy : app.recovery)
        widest = std::max(widest, ImGui::CalcTextSize(copy.drawing.c_str()).x +
                                      ImGui::CalcTextSize(recovery_detail(copy).c_str()).x);
    const float needed = widest + buttons + 4.0f * kColumnGap;
    const float room = std::max(1.0f, vp->WorkSize.x - 2.0f * style.WindowPadding.x -
                                          2.0f * style.DisplaySafeAreaPadding.x);
    const float width = std::min(std::max(kWidth, needed), room);
    ImGui::OpenPopup(kId);
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowContentSize(ImVec2(width, 0.0f));
    if (!ImGui::BeginPopupModal(kId, nullptr, kFlags)) return;

    const theme::Tokens t = theme::Tokens::get();
    const ImU32 muted = IM_COL32(t.text_muted.r, t.text_muted.g, t.text_muted.b, t.text_muted.a);
    std::optional<std::size_t> open;
    std::optional<std::size_t> discard;
    bool later = false; // Escape counts as Later too (see the application's escape handling)

    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    const auto text = [](const char* shown, ImU32 colour = 0) {
        if (colour != 0) ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextUnformatted(shown);
        if (colour != 0) ImGui::PopStyleColor();
        control::record_last_text(shown);
    };
    text("Drawing Recovery");
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    text("Vantor CAD did not close normally. These drawings were autosaved:");
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(kColumnGap / 2.0f, 3.0f));
    if (ImGui::BeginTable("zd_recovery_list", 4, ImGuiTableFlags_SizingFixedFit,
                          ImVec2(width, 0.0f))) {
        ImGui::TableSetupColumn("drawing", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("copy", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("open", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("discard", ImGuiTableColumnFlags_WidthFixed);
        for (std::size_t i = 0; i < app.recovery.size(); ++i) {
            const autosave::Recoverable& copy = app.recovery[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::PushTextWrapPos(0.0f); // the column's right edge
            text(copy.drawing.c_str());
            ImGui::PopTextWrapPos();
            ImGui::TableNextColumn();
            text(recovery_detail(copy).c_str(), muted);
            ImGui::TableNextColumn();
            if (ImGui::Button("Open")) open = i;
            control::record_last_item("Open", "button", std::nullopt);
            ImGui::TableNextColumn();
            if (ImGui::Button("Discard")) discard = i;
            control::record_last_item("Discard", "button", std::nullopt);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    text("Opened drawings have no file name: save them to keep them.", muted);
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const float button = ImGui::CalcTextSize("Later").x + button_pad;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + width - button);
    if (ImGui::Button("Later")) later = true;
    control::record_last_item("Later", "button", std::nullopt);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Keep the files and ask again next time");

    if (open) {
        if (auto failed = app.recover_item(*open)) app.set_status(*failed);
    } else if (discard) {
        app.discard_item(*discard);
    } else if (later) {
        // The files stay and are offered again at the next start.
        app.recovery.clear();
    }
    if (app.recovery.empty()) ImGui::CloseCurrentPopup();
    if (open || discard || later) frame.request_repaint();
    ImGui::EndPopup();
}

} // namespace autosave

} // namespace zendral_ui
