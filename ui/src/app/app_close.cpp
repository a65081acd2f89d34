// Closing drawings from the interface, and quitting: one close sequence walks
// the drawings to close; clean ones close at once, and for each drawing with
// unsaved changes the close prompt asks Save, Don't Save or Cancel.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/closing.hpp"
#include "i18n/rtl.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

#include "question_box.hpp"

namespace zendral_ui {

namespace {

using nlohmann::json;
using zendral_base::fail;

// Where the drawing with that id stands in the session's list now.
std::optional<std::size_t> position_of_doc(const zendral_engine::Session& session,
                                           std::uint64_t id) {
    const auto it = std::find_if(session.docs.begin(), session.docs.end(),
                                 [&](const zendral_engine::DocState& d) { return d.id == id; });
    if (it == session.docs.end()) return std::nullopt;
    return static_cast<std::size_t>(it - session.docs.begin());
}

// A save for the close prompt: its outcome, or the answer of a save still
// being written off the interface thread.
struct CloseSave {
    RunResult outcome;
    zendral_engine::DeferredAnswer pending;
};

// Saves the current drawing the way the Save command of the menu does: an
// untitled drawing goes through the save dialog (which waits for its file).
// A block being edited that changed since the editor opened is stored into
// the drawing first, and when that fails its error is the outcome.
CloseSave save_for_close(CadApp& app) {
    if (auto state = app.session.state()) {
        const zendral_engine::DocState& doc = **state;
        if (doc.block_edit && doc.drawing != doc.block_edit->baseline) {
            RunResult stored = app.run("bsave", nullptr);
            if (!stored) return {std::move(stored), nullptr};
        }
    }
    app.session.deferred.reset();
    RunResult outcome = app.run("qsave", nullptr);
    return {std::move(outcome), std::exchange(app.session.deferred, nullptr)};
}

} // namespace

void CadApp::request_close(std::optional<std::size_t> index) {
    if (closing) return;
    const std::size_t i = index.value_or(session.current);
    if (i >= session.docs.size()) {
        session.echo("Close: no drawing to close");
        return;
    }
    closing = CloseState{std::nullopt, {session.docs[i].id}, false, nullptr};
    advance_close();
}

void CadApp::request_close_all() {
    if (closing) return;
    CloseState state;
    for (const zendral_engine::DocState& doc : session.docs) state.queue.push_back(doc.id);
    closing = std::move(state);
    advance_close();
}

void CadApp::request_close_others(std::size_t keep) {
    if (closing) return;
    CloseState state;
    for (std::size_t i = 0; i < session.docs.size(); ++i)
        if (i != keep) state.queue.push_back(session.docs[i].id);
    closing = std::move(state);
    advance_close();
}

void CadApp::request_quit() {
    if (closing) return; // a sequence under way goes on as it is
    CloseState state;
    for (const zendral_engine::DocState& doc : session.docs) state.queue.push_back(doc.id);
    state.quit = true;
    closing = std::move(state);
    advance_close();
}

void CadApp::close_front(std::size_t index) {
    if (closing) {
        if (!closing->queue.empty()) closing->queue.pop_front();
        closing->asking.reset();
    }
    (void)run("close", json{{"index", index}});
}

void CadApp::advance_close() {
    while (closing) {
        if (closing->queue.empty()) {
            // Done: a quit now lets the window go.
            if (closing->quit) {
                quit_requested = true;
                close_allowed = true;
            }
            closing.reset();
            return;
        }
        const std::uint64_t id = closing->queue.front();
        const std::optional<std::size_t> index = position_of_doc(session, id);
        if (!index) { // closed meanwhile
            closing->queue.pop_front();
            continue;
        }
        // A save of the drawing is being written (a Save As begun just
        // before the close): whether it still has unsaved changes, and under
        // which name, is known once the save has answered. The sequence
        // waits for that, and then asks about the drawing as it is; the
        // prompt moves it on each frame.
        if (session.writes.saving(id)) return;
        if (!session.docs[*index].is_dirty()) {
            close_front(*index);
            continue;
        }
        // The prompt asks about a drawing the user can see.
        if (*index != session.current) (void)run("document.switch", json{{"index", *index}});
        ui_state.startTab = false;
        if (closing) closing->asking = id;
        return;
    }
}

void CadApp::answer_close(CloseAnswer answer) {
    if (!closing) return;
    if (!closing->asking) {
        // Waiting for a save of the drawing to be written before it asks:
        // Cancel (Escape) ends the sequence, and the save goes on.
        if (answer == CloseAnswer::Cancel) closing.reset();
        return;
    }
    if (closing->saving) {
        // The save goes on being written; Cancel stops what it can of it and
        // ends the sequence, and the drawing stays open.
        if (answer != CloseAnswer::Cancel) return;
        (void)session.writes.cancel(session, closing->saving);
        closing.reset();
        return;
    }
    const std::uint64_t id = *closing->asking;
    const std::optional<std::size_t> index = position_of_doc(session, id);
    if (!index) {
        if (answer == CloseAnswer::Cancel) {
            closing.reset();
        } else {
            advance_close();
        }
        return;
    }
    switch (answer) {
    case CloseAnswer::DontSave:
        close_front(*index);
        advance_close();
        return;
    case CloseAnswer::Cancel:
        closing.reset();
        return;
    case CloseAnswer::Save:
        break;
    }

    if (*index != session.current) (void)run("document.switch", json{{"index", *index}});
    CloseSave started = save_for_close(*this);
    if (started.outcome && started.pending && closing) {
        // The file is written off the interface thread: the prompt waits for
        // its answer, and the window goes on meanwhile.
        closing->saving = std::move(started.pending);
        return;
    }
    end_close_save(id, started.outcome);
}

void CadApp::follow_close_save() {
    if (!closing || !closing->saving || !*closing->saving) return;
    const zendral_engine::EngineResult<zendral_engine::JsonValue> ended =
        **std::exchange(closing->saving, nullptr);
    if (!closing->asking) return;
    end_close_save(*closing->asking,
                   ended ? RunResult(*ended) : RunResult(fail(ended.error().text())));
}

void CadApp::end_close_save(std::uint64_t id, const RunResult& outcome) {
    const std::optional<std::size_t> after = position_of_doc(session, id);
    if (outcome && after && !session.docs[*after].is_dirty()) {
        close_front(*after);
        advance_close();
        return;
    }
    // Not saved (a failed save, a save dialog the user cancelled, an edit
    // made while the file was written, or the drawing went away meanwhile):
    // nothing more closes and the application does not quit, so no change
    // is lost without the user's word.
    closing.reset();
    const std::string name = after ? session.docs[*after].name : std::string();
    const std::string text =
        outcome ? name + " was not saved; it stays open."
                : name + " was not saved (" + outcome.error() + "); it stays open.";
    session.echo(text);
    set_status(text);
}

namespace closing {

namespace {

constexpr const char* kPromptId = "zd_close_prompt";
constexpr float kWidth = 360.0f;
constexpr float kButtonWidth = 84.0f;
constexpr float kButtonHeight = 22.0f;

// The backdrop behind the prompt is black at alpha 100 of 255. The toolkit
// paints it when the frame is rendered, from the style's colour at that
// moment, so the colour is set while the prompt shows and the theme's own
// colour put back once it has gone.
const ImVec4 kBackdrop(0.0f, 0.0f, 0.0f, 100.0f / 255.0f);
std::optional<ImVec4> g_theme_backdrop;

void set_backdrop(bool prompt_shown) {
    ImVec4& colour = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg];
    const bool ours = colour.x == kBackdrop.x && colour.y == kBackdrop.y &&
                      colour.z == kBackdrop.z && colour.w == kBackdrop.w;
    if (prompt_shown) {
        if (!ours) g_theme_backdrop = colour;
        colour = kBackdrop;
    } else if (g_theme_backdrop) {
        // A theme applied meanwhile has put its own colour in already.
        if (ours) colour = *g_theme_backdrop;
        g_theme_backdrop.reset();
    }
}

// Closes a prompt left open by a sequence that ended outside it (Escape, a
// save that failed, its drawings closed meanwhile): the toolkit keeps a modal
// open until it is closed from inside, and it would go on blocking the window.
void close_stale_popup() {
    set_backdrop(false);
    if (ImGui::IsPopupOpen(kPromptId) &&
        ImGui::BeginPopupModal(kPromptId, nullptr, ImGuiWindowFlags_NoTitleBar)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

ImU32 im_colour(Color32 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

float button_width(const std::string& label) {
    return std::max(kButtonWidth,
                    ImGui::CalcTextSize(label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2.0f);
}

} // namespace

std::string question(std::string_view name) {
    return i18n::format("Save changes to {name}?", {{"name", name}});
}

void prompt(CadApp& app, Frame& frame) {
    if (!app.closing) {
        close_stale_popup();
        return;
    }
    const std::optional<std::size_t> index =
        app.closing->asking ? position_of_doc(app.session, *app.closing->asking) : std::nullopt;
    if (!index) {
        // Between drawings, or the drawing asked about has gone: move on,
        // once the save of the one asked about has its answer.
        close_stale_popup();
        if (app.closing->saving) return;
        app.advance_close();
        // A sequence still waiting for a save being written is looked at
        // again in the frame that save's end brings.
        if (!app.closing || app.closing->asking) frame.request_repaint();
        return;
    }
    const std::string name = app.session.docs[*index].name;

    set_backdrop(true);
    if (!question_box::begin(kPromptId, kWidth)) return;

    const theme::Tokens tokens = theme::Tokens::get();
    const float left = ImGui::GetCursorPosX();
    ImGui::PushTextWrapPos(left + kWidth);
    question_box::heading(question(name));
    ImGui::PushStyleColor(ImGuiCol_Text, im_colour(tokens.text_muted));
    // A translated warning may be longer than a line; a right-to-left one is
    // broken in logical order before it is reordered.
    const auto measure = [](std::string_view text) {
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    };
    for (const std::string& line : i18n::shown_lines(i18n::t(kWarning), kWidth, measure))
        ImGui::TextUnformatted(line.c_str());
    ImGui::PopStyleColor();
    // While the drawing's file is written: how far it has got.
    const bool saving = app.closing->saving != nullptr;
    if (saving) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        const std::string progress =
            app.session.writes.progress_text(std::chrono::steady_clock::now());
        ImGui::TextUnformatted(progress.c_str());
        control::record_last_item(progress, "text", std::nullopt);
    }
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 10.0f));

    // The buttons from right to left: Save, Cancel, Don't Save.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float height = std::max(kButtonHeight, ImGui::GetFrameHeight());
    const std::string save = std::string(i18n::t("Save"));
    const std::string cancel = std::string(i18n::t("Cancel"));
    const std::string discard = std::string(i18n::t("Don't Save"));
    const std::string save_drawn = i18n::shown(save) + "##save";
    const std::string cancel_drawn = i18n::shown(cancel) + "##cancel";
    const std::string discard_drawn = i18n::shown(discard) + "##discard";
    const float save_w = button_width(i18n::shown(save));
    const float cancel_w = button_width(i18n::shown(cancel));
    const float discard_w = button_width(i18n::shown(discard));
    const float save_x = left + kWidth - save_w;
    const float cancel_x = save_x - spacing - cancel_w;
    const float discard_x = cancel_x - spacing - discard_w;

    // While the save is written only Cancel, which stops it, may be used.
    std::optional<CloseAnswer> answer;
    ImGui::SetCursorPosX(discard_x);
    ImGui::BeginDisabled(saving);
    if (ImGui::Button(discard_drawn.c_str(), ImVec2(discard_w, height)))
        answer = CloseAnswer::DontSave;
    control::record_last_item(discard, "button", std::nullopt);
    ImGui::EndDisabled();
    ImGui::SameLine(cancel_x);
    if (ImGui::Button(cancel_drawn.c_str(), ImVec2(cancel_w, height))) answer = CloseAnswer::Cancel;
    control::record_last_item(cancel, "button", std::nullopt);
    ImGui::SameLine(save_x);
    ImGui::BeginDisabled(saving);
    const ImU32 accent = im_colour(tokens.accent);
    ImGui::PushStyleColor(ImGuiCol_Button, accent);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accent);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, accent);
    ImGui::PushStyleColor(ImGuiCol_Text, im_colour(tokens.text));
    if (ImGui::Button(save_drawn.c_str(), ImVec2(save_w, height))) answer = CloseAnswer::Save;
    ImGui::PopStyleColor(4);
    control::record_last_item(save, "button", std::nullopt);
    ImGui::EndDisabled();

    if (answer) {
        // Save may open the save dialog and run its own frames meanwhile.
        app.answer_close(*answer);
        frame.request_repaint();
    }
    // The prompt goes when the sequence has ended; for the next drawing it
    // stays and asks again.
    if (!app.closing || !app.closing->asking) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace closing

} // namespace zendral_ui
