// Saving over a file that someone else wrote since the drawing read or saved
// it: the window asks whether to replace it, where a typed or scripted save
// refuses with the engine's sentence.
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/replacing.hpp"
#include "i18n/rtl.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

#include "question_box.hpp"

namespace zendral_ui {

namespace {

using nlohmann::json;

// Looks a drawing up by its id, because an index kept across frames can point at another drawing
// once one is closed. Empty when no open drawing has that id.
std::optional<std::size_t> position_of(const zendral_engine::Session& session, std::uint64_t id) {
    for (std::size_t i = 0; i < session.docs.size(); ++i)
        if (session.docs[i].id == id) return i;
    return std::nullopt;
}

} // namespace

// Settles the pending question: false reports that the file was left alone, true saves the drawing
// over it. Without a pending question it does nothing.
void CadApp::answer_replace(bool replace) {
    // Taking the question out first means a second call returns at the next line, and a question
    // raised while the commands below run is not wiped afterwards.
    const std::optional<ReplaceAsk> asked = std::exchange(replace_asked, std::nullopt);
    if (!asked) return;
    const std::optional<std::size_t> index = position_of(session, asked->document);
    if (!index) return; // closed meanwhile: nothing to save
    const std::string name = session.docs[*index].name;
    if (!replace) {
        const std::string text = name + " was not saved: " + asked->path +
                                 " keeps what was saved there.";
        session.echo(text);
        set_status(text);
        return;
    }
    // Neither the acceptance nor qsave is given a document, so the switch to the drawing asked
    // about comes before both.
    if (*index != session.current) (void)run("document.switch", json{{"index", *index}});
    // The user has seen that the file changed and chose to replace it.
    zendral_engine::cmd::file::accept_on_disk(session);
    (void)run("qsave", nullptr);
}

namespace replacing {

namespace {

constexpr const char* kPromptId = "zd_replace_prompt";
constexpr float kWidth = 360.0f;
constexpr float kButtonWidth = 84.0f;
constexpr float kButtonHeight = 22.0f;

} // namespace

std::string question(std::string_view name) {
    return i18n::format("{name} has changed on disk since it was opened or last saved here. Replace it?", {{"name", name}});
}

// True means a question now waits in replace_asked, overwriting an earlier one; false means none
// was raised, since there is no current drawing or no change was found.
bool ask_before_save(CadApp& app) {
    const zendral_engine::Session& s = app.session;
    // With no drawings open, current 0 is not below size 0, so the indexing further down is never
    // reached.
    if (s.current >= s.docs.size()) return false;
    const std::optional<std::string> changed = zendral_engine::cmd::file::changed_on_disk(app.session);
    if (!changed) return false;
    app.replace_asked = ReplaceAsk{s.docs[s.current].id, *changed};
    return true;
}

void prompt(CadApp& app, Frame& frame) {
    // A question whose drawing has been closed since counts as no question and is dropped.
    const bool asked = app.replace_asked &&
                       position_of(app.session, app.replace_asked->document).has_value();
    if (!asked) {
        app.replace_asked.reset();
        // The toolkit keeps a modal open until it is closed from inside.
        if (ImGui::IsPopupOpen(kPromptId) &&
            ImGui::BeginPopupModal(kPromptId, nullptr, ImGuiWindowFlags_NoTitleBar)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    // When begin returns false there is no popup to end; past this point each way out calls
    // EndPopup exactly once.
    if (!question_box::begin(kPromptId, kWidth)) return;

    const theme::Tokens tokens = theme::Tokens::get();
    const ImU32 strong = IM_COL32(tokens.text.r, tokens.text.g, tokens.text.b, tokens.text.a);
    const float left = ImGui::GetCursorPosX();
    ImGui::PushTextWrapPos(left + kWidth);
    question_box::heading(question(zendral_engine::cmd::file::file_name(app.replace_asked->path)));
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 10.0f));

    // Replace rightmost, Cancel beside it.
    const std::string replace = std::string(i18n::t("Replace"));
    const std::string cancel = std::string(i18n::t("Cancel"));
    const float pad = ImGui::GetStyle().FramePadding.x * 2.0f;
    // The constant is a minimum: with a pad of 8, a 40 wide label gives 84 and a 100 wide one
    // gives 108, so long translations are not cut.
    const float replace_w = std::max(kButtonWidth, ImGui::CalcTextSize(i18n::shown(replace).c_str()).x + pad);
    const float cancel_w = std::max(kButtonWidth, ImGui::CalcTextSize(i18n::shown(cancel).c_str()).x + pad);
    const float height = std::max(kButtonHeight, ImGui::GetFrameHeight());
    // Laid out from the right edge: left 8 and two 84 wide buttons with spacing 8 put Replace at
    // 284 and Cancel at 192.
    const float replace_x = left + kWidth - replace_w;
    const float cancel_x = replace_x - ImGui::GetStyle().ItemSpacing.x - cancel_w;
    // Stays empty in a frame where neither button is pressed, which differs from false, the Cancel
    // answer.
    std::optional<bool> answer;
    ImGui::SetCursorPosX(cancel_x);
    // The part from ## on is not displayed but counts towards the button's id, so the two ids
    // differ even if a language shows both labels alike.
    if (ImGui::Button((i18n::shown(cancel) + "##cancel").c_str(), ImVec2(cancel_w, height)))
        answer = false;
    // Has to follow its button directly, before another item becomes the last one.
    control::record_last_item(cancel, "button", std::nullopt);
    ImGui::SameLine(replace_x);
    const ImU32 accent = IM_COL32(tokens.accent.r, tokens.accent.g, tokens.accent.b, tokens.accent.a);
    // One accent for all three states keeps the button from changing under the pointer; with the
    // text colour that makes the four pushes popped below.
    ImGui::PushStyleColor(ImGuiCol_Button, accent);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accent);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, accent);
    ImGui::PushStyleColor(ImGuiCol_Text, strong);
    if (ImGui::Button((i18n::shown(replace) + "##replace").c_str(), ImVec2(replace_w, height)))
        answer = true;
    ImGui::PopStyleColor(4);
    control::record_last_item(replace, "button", std::nullopt);

    // The popup is closed and ended before the answer is acted on, so the commands it runs do not
    // execute inside the open modal.
    if (answer) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        app.answer_replace(*answer);
        frame.request_repaint();
        return;
    }
    ImGui::EndPopup();
}

} // namespace replacing

} // namespace zendral_ui
