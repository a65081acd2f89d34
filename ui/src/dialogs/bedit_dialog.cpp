// The Edit Block Definition dialog, its preview box and the authoring prompt.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../canvas/canvas_paint.hpp"
#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "dialogs/bedit.hpp"
#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::bedit {

namespace {

namespace utf8 = zendral_base::utf8;
using chrome::detail::col;
using chrome::detail::col_vec;

// The box size in points, shared by the reserved space, the fit of the drawing, the centred
// caption and the wrap width of the description.
constexpr float kPreviewWidth = 220.0f;
constexpr float kPreviewHeight = 170.0f;

std::string tr(std::string_view english) {
    return std::string(i18n::t(english));
}

// Centred on the application's content area while it appears.
void centre_next_window() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 places the window's middle, not its corner, on the point. The condition
    // applies only while the window appears, so the user can move it afterwards.
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

void weak(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col_vec(theme::Tokens::get().text_dim));
    ImGui::TextUnformatted(i18n::shown(text).c_str());
    ImGui::PopStyleColor();
    // The control channel gets the text as it was passed in, not the form prepared for display.
    control::record_last_text(text);
}

bool button(std::string_view english, bool enabled = true) {
    if (!enabled) ImGui::BeginDisabled();
    // The part after "##" is not drawn but belongs to the widget's id, so two buttons with the
    // same translation stay distinct.
    const std::string label = tr(english) + "##" + std::string(english);
    const bool clicked = ImGui::Button(i18n::shown(label).c_str());
    control::record_last_item(tr(english), "button", std::nullopt);
    if (!enabled) ImGui::EndDisabled();
    return clicked && enabled;
}

// The preview of the chosen entry, from the cache while the document, its
// revision and the entry are unchanged.
std::shared_ptr<const zendral_render::DisplayList>
cached_preview(State& state, const zendral_engine::DocState& doc, const std::string& chosen) {
    // The key is upper-cased, so spellings that differ only in ASCII case share one entry. The
    // revision is part of the match: any change of it rebuilds the preview.
    const std::string key = utf8::ascii_upper(chosen);
    if (state.preview_cache && state.preview_cache->doc_id == doc.id &&
        state.preview_cache->revision == doc.revision && state.preview_cache->key == key)
        return state.preview_cache->list;
    auto list = preview(*doc.drawing, chosen);
    // A missing block is not cached, and the previous entry stays in place.
    if (!list) return nullptr;
    state.preview_cache = PreviewCache{doc.id, doc.revision, key, list};
    return list;
}

} // namespace

void draw_preview(const zendral_render::DisplayList* list, std::string_view caption) {
    const theme::Tokens tokens = theme::Tokens::get();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end(at.x + kPreviewWidth, at.y + kPreviewHeight);
    // The space is reserved before anything is painted, so the layout is the same for a drawing, a
    // caption or an empty box.
    ImGui::Dummy(ImVec2(kPreviewWidth, kPreviewHeight));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(at, end, col(tokens.model_bg), 4.0f);
    dl->AddRect(at, end, col(tokens.border), 4.0f, 0, 1.0f);
    // A null list, inverted bounds and a list without primitives all lead to the caption.
    const bool drawable = list != nullptr && list->bounds.min.x <= list->bounds.max.x &&
                          list->bounds.min.y <= list->bounds.max.y && !list->prims.empty();
    if (drawable) {
        const auto& b = list->bounds;
        // The floor avoids a division by zero for a point or a straight horizontal or vertical
        // line; the other side then decides the scale.
        const double w = std::max(b.max.x - b.min.x, 1e-9);
        const double h = std::max(b.max.y - b.min.y, 1e-9);
        canvas::ViewMap view;
        view.rect = canvas::Rect{at.x, at.y, end.x, end.y};
        view.center = {(b.min.x + b.max.x) * 0.5, (b.min.y + b.max.y) * 0.5};
        // The smaller ratio wins, so both sides fit with 12 points of margin. Bounds of 392 x 73
        // give 196 / 392 = 0.5 and 146 / 73 = 2; at 0.5 the drawing covers 196 x 36.5 points.
        view.scale = std::min((kPreviewWidth - 24.0) / w, (kPreviewHeight - 24.0) / h);
        const std::array<std::uint8_t, 3> background{tokens.model_bg.r, tokens.model_bg.g,
                                                     tokens.model_bg.b};
        canvas::Shapes shapes;
        canvas::draw_list(shapes, view, *list, background, false);
        // Passing true intersects this clip with the current one, so the drawing stays inside both
        // the box and its window.
        dl->PushClipRect(at, end, true);
        canvas::paint(dl, shapes);
        dl->PopClipRect();
        return;
    }
    if (caption.empty()) return;
    ImFont* font = ImGui::GetFont();
    const float size = 11.5f;
    const std::string shown = i18n::shown(caption);
    // Measured with the font and size used for painting, otherwise the caption would be off
    // centre.
    const ImVec2 text = font->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.c_str());
    dl->AddText(
        font, size,
        ImVec2(at.x + (kPreviewWidth - text.x) * 0.5f, at.y + (kPreviewHeight - text.y) * 0.5f),
        col(tokens.text_dim), shown.c_str());
    control::record_last_text(caption);
}

// Draws one frame and only notes in `close` and `confirmed` what the user asked for; both are
// acted on after the window has ended. The list and the chosen entry are worked out before the
// widgets, so a name typed or clicked in this frame selects its entry in the next one.
void dialog(CadApp& app, bool& open) {
    if (!app.session.has_document()) {
        open = false;
        return;
    }
    State& state = app.block_editor;
    const zendral_engine::DocState& doc = app.session.docs[app.session.current];
    const std::vector<std::string> list = editable_blocks(*doc.drawing);

    // Returns the entry as the list spells it, so " door " finds "Door". None means that the name
    // is blank or belongs to no listed block.
    const auto chosen_entry = [&]() -> std::optional<std::string> {
        const std::string_view typed = utf8::trim(state.name);
        for (const std::string& entry : list)
            if (utf8::ascii_iequal(entry, typed)) return entry;
        return std::nullopt;
    };
    const std::optional<std::string> chosen = chosen_entry();
    std::shared_ptr<const zendral_render::DisplayList> shown;
    std::string description;
    if (chosen) {
        shown = cached_preview(state, doc, *chosen);
        // The current drawing has no description of its own, so a block that bears the same name
        // must not lend it one.
        if (const auto* block = doc.drawing->block(*chosen);
            block != nullptr && !utf8::ascii_iequal(*chosen, kCurrentDrawing))
            description = (*block)->description;
    }

    bool close = false;
    bool confirmed = false;
    centre_next_window();
    // Only the part after "###" forms the window's id, so it remains the same window when the
    // title's translation changes.
    const std::string title = tr("Edit Block Definition") + "###Edit Block Definition";
    // Begin may return false, for example when the window is clipped; the contents are then
    // skipped, but End must still be called.
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        const std::string prompt = tr("Block to create or edit");
        // The field below is listed on the control channel under this text.
        ImGui::TextUnformatted(i18n::shown(prompt).c_str());
        ImGui::SetNextItemWidth(460.0f);
        if (ImGui::InputText("##bedit_name", &state.name)) state.error.reset();
        control::record_last_item("Block to create or edit", "field", std::nullopt);
        // Leaving the field by a click or Tab also deactivates it, so the Enter keys are checked
        // in the same frame. The false argument ignores key repeat.
        if (ImGui::IsItemDeactivated() &&
            (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
            confirmed = true;
        ImGui::Dummy(ImVec2(0.0f, 4.0f));

        // The list of blocks, framed like an input.
        const theme::Tokens tokens = theme::Tokens::get();
        // The group makes the framed list a single item, so SameLine can put the preview column
        // beside it.
        ImGui::BeginGroup();
        ImGui::PushStyleColor(ImGuiCol_ChildBg, col_vec(tokens.field_bg));
        ImGui::PushStyleColor(ImGuiCol_Border, col_vec(tokens.border));
        ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 4.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4.0f, 4.0f));
        ImGui::BeginChild("bedit-blocks", ImVec2(222.0f, 250.0f), true);
        for (const std::string& entry : list) {
            // An exact comparison is enough here, because `chosen` was copied from this list.
            const bool marked = chosen && *chosen == entry;
            if (names::selectable(entry, marked, ImGuiSelectableFlags_AllowDoubleClick)) {
                state.name = entry;
                state.error.reset();
                // The name has just been set to this entry, so a double click confirms what was
                // clicked and not what was typed before.
                if (ImGui::IsMouseDoubleClicked(0)) confirmed = true;
            }
            control::record_last_item(entry, "item", marked);
        }
        ImGui::EndChild();
        // The counts must match the three style variables and two colours pushed above, or the
        // styling leaks into the rest of the window.
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor(2);
        ImGui::EndGroup();

        ImGui::SameLine();
        ImGui::BeginGroup();
        weak(tr("Preview"));
        // A typed name that matches no entry would create a block, which the caption announces in
        // the otherwise empty box.
        const bool is_new = !utf8::trim(state.name).empty() && !chosen;
        draw_preview(shown.get(), is_new ? tr("New block") : std::string());
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        weak(tr("Description"));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kPreviewWidth);
        const std::string text = description.empty() ? std::string("\u2014") : description;
        ImGui::TextUnformatted(text.c_str());
        control::record_last_text(text);
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();

        if (state.error) {
            ImGui::PushStyleColor(ImGuiCol_Text, col_vec(tokens.warning));
            ImGui::TextUnformatted(i18n::shown(*state.error).c_str());
            ImGui::PopStyleColor();
            control::record_last_text(*state.error);
        }
        ImGui::Separator();

        // "OK" and "Cancel" at the right edge.
        const ImGuiStyle& style = ImGui::GetStyle();
        const auto width_of = [&](std::string_view english) {
            return ImGui::CalcTextSize(tr(english).c_str()).x + style.FramePadding.x * 2.0f;
        };
        const float both = width_of("OK") + style.ItemSpacing.x + width_of("Cancel");
        // The pair starts at the right edge less its own width: with an edge at 470 and a width of
        // 110, that is 360. The maximum keeps it from moving left of the normal start.
        ImGui::SetCursorPosX(
            std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - both));
        if (button("OK", !utf8::trim(state.name).empty())) confirmed = true;
        ImGui::SameLine();
        if (button("Cancel")) close = true;
    }
    ImGui::End();

    if (close) open = false;
    // Runs after End, so the command does not execute in the middle of the window. If it is
    // refused, `open` stays true and the next frame shows the error.
    if (confirmed && confirm(app)) open = false;
}

// Asks once and acts on the answer after the window has ended. The title bar's close button clears
// `open` without setting an answer, so it runs nothing, whereas "Cancel" runs `close`.
void authoring_dialog(CadApp& app, bool& open) {
    std::string name = tr("This drawing");
    if (app.session.has_document()) name = drawing_name(app.session.docs[app.session.current].path);

    enum class Answer { None, Yes, No, Cancel };
    Answer answer = Answer::None;
    centre_next_window();
    // The window sizes itself to its contents; this only sets a smallest width of 420 points.
    ImGui::SetNextWindowSizeConstraints(ImVec2(420.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    const std::string title = tr("Open in Block Editor") + "###Open in Block Editor";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        const std::string question = i18n::format(
            "{name} contains authoring elements. Open in Block Editor?", {{"name", name}});
        ImGui::TextUnformatted(i18n::shown(question).c_str());
        control::record_last_text(question);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        if (button("Yes")) answer = Answer::Yes;
        ImGui::SameLine();
        if (button("No")) answer = Answer::No;
        ImGui::SameLine();
        if (button("Cancel")) answer = Answer::Cancel;
    }
    ImGui::End();

    if (answer == Answer::None) return;
    // The prompt closes whatever the command answers, so a refusal cannot be shown in it and is
    // echoed to the session instead.
    open = false;
    // Starts as a success, so "No" closes the prompt without running or echoing anything.
    RunResult r = RunResult(zendral_base::JsonBox(nlohmann::json(nullptr)));
    if (answer == Answer::Yes)
        r = app.run("bedit", nlohmann::json{{"name", std::string(kCurrentDrawing)}});
    else if (answer == Answer::Cancel)
        r = app.run("close", nullptr);
    if (!r) app.session.echo(r.error());
}

} // namespace zendral_ui::bedit
