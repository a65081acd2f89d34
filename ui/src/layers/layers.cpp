// The Layer Properties Manager's window: the toolbar with the layer and
// layer-state controls and the search box, the filter pane, the layer table
// and the status row. Clicks queue commands; they run after the window.
#include "zendral_ui/layers/layers.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "chrome/icons.hpp"
#include "dialogs/text_focus.hpp"
#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::layers {

namespace {

using nlohmann::json;
using chrome::detail::tr;
namespace utf8 = zendral_base::utf8;

constexpr float kToolIcon = 24.0f;
constexpr float kStatesWidth = 170.0f;
constexpr float kStateNameWidth = 120.0f;
constexpr float kSearchWidth = 160.0f;
constexpr float kSearchIconRoom = 18.0f;
constexpr float kBandHeight = 330.0f;
constexpr float kFilterWidth = 150.0f;
constexpr float kFilterIndent = 14.0f;
constexpr float kRowHeight = 22.0f;

ImVec4 lpm_vec4(Color32 c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Lists the text drawn last for the control channel under an id of its own,
// so that several texts of one window can be listed at once.
void record_text(std::string_view label) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    const control::WidgetRegion region = control::current_region();
    const ImRect& r = g->LastItemData.Rect;
    control::WidgetItem item;
    item.id = ImGui::GetID(label.data(), label.data() + label.size());
    item.rect = {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
    control::record_widget(region, item, label, "text", std::nullopt);
}

void label(std::string_view text, Color32 color) {
    ImGui::PushStyleColor(ImGuiCol_Text, lpm_vec4(color));
    ImGui::TextUnformatted(i18n::shown(text).c_str());
    ImGui::PopStyleColor();
    record_text(text);
}

void queue(Pending& pending, const char* command, const std::string& name) {
    pending.push_back({command, zendral_base::JsonBox(json{{"name", name}})});
}

void vertical_separator() {
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
}

void layer_buttons(const zendral_model::Drawing& drawing, LpmState& state, Pending& pending) {
    if (icons::button(icons::Icon::NewLayer, "New Layer", false, kToolIcon).clicked) {
        const std::string name = new_layer_name(drawing);
        queue(pending, "layer.new", name);
        // The new layer shows selected, its name open for editing.
        state.selected = name;
        state.renaming = std::make_pair(name, name);
    }
    ImGui::SameLine();
    if (icons::button(icons::Icon::DeleteLayer, "Delete Layer", false, kToolIcon).clicked &&
        state.selected)
        queue(pending, "layer.delete", *state.selected);
    ImGui::SameLine();
    if (icons::button(icons::Icon::SetCurrentLayer, "Set Current", false, kToolIcon).clicked &&
        state.selected)
        queue(pending, "layer.current", *state.selected);
}

// A field's width: the usual one, or more where its hint needs it.
float hint_width(float usual, const std::string& hint) {
    const float text = ImGui::CalcTextSize(i18n::shown(hint).c_str()).x;
    return std::max(usual, text + ImGui::GetStyle().FramePadding.x * 2.0f + 1.0f);
}

void state_controls(const Listing& shown, LpmState& state, Pending& pending,
                    const theme::Tokens& t) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::shown(tr("Layer State")).c_str());
    ImGui::SameLine();

    const std::string preview = state.selected_state ? *state.selected_state : tr("Unsaved Layer State");
    ImGui::SetNextItemWidth(names::face_width(preview, kStatesWidth));
    const bool listing_open = names::begin_combo("##lpm_states", preview);
    control::record_last_item(preview, "combo", std::nullopt);
    if (listing_open) {
        if (shown.state_names.empty()) label(tr("No saved layer states"), t.text_dim);
        for (std::size_t i = 0; i < shown.state_names.size(); ++i) {
            const std::string& name = shown.state_names[i];
            const bool chosen = state.selected_state == name;
            ImGui::PushID(static_cast<int>(i));
            if (names::selectable(name, chosen)) state.selected_state = name;
            control::record_last_item(name, "item", chosen);
            ImGui::PopID();
        }
        names::end_combo();
    }

    ImGui::SameLine();
    ImGui::BeginDisabled(!state.selected_state);
    if (ImGui::Button(i18n::shown(tr("Restore")).c_str()) && state.selected_state)
        queue(pending, "layerstate.restore", *state.selected_state);
    control::record_last_item(tr("Restore"), "button", std::nullopt);
    ImGui::SameLine();
    if (ImGui::Button(i18n::shown(tr("Delete")).c_str()) && state.selected_state) {
        const std::string name = *state.selected_state;
        state.selected_state.reset();
        queue(pending, "layerstate.delete", name);
    }
    control::record_last_item(tr("Delete"), "button", std::nullopt);
    ImGui::EndDisabled();

    ImGui::SameLine();
    ImGui::SetNextItemWidth(hint_width(kStateNameWidth, tr("New state name")));
    ImGui::InputTextWithHint("##lpm_state_name", i18n::shown(tr("New state name")).c_str(),
                             &state.new_state_name);
    control::record_last_item(tr("New state name"), "field", std::nullopt);
    if (state.new_state_name.empty())
        control::record_last_hint(tr("New state name"), i18n::shown(tr("New state name")));

    ImGui::SameLine();
    const std::string name(utf8::trim(state.new_state_name));
    ImGui::BeginDisabled(name.empty());
    if (ImGui::Button(i18n::shown(tr("Save State")).c_str()) && !name.empty()) {
        queue(pending, "layerstate.save", name);
        state.selected_state = name;
        state.new_state_name.clear();
    }
    control::record_last_item(tr("Save State"), "button", std::nullopt);
    ImGui::EndDisabled();
}

// The search box at the right end of the toolbar row, the magnifier just
// left of it; on a row of its own, at the right, when the window is too
// narrow for it there.
void search_box(LpmState& state) {
    ImGui::SameLine();
    const float right = ImGui::GetWindowContentRegionMax().x;
    if (ImGui::GetCursorPosX() + kSearchIconRoom + kSearchWidth > right) ImGui::NewLine();
    const float x = std::max(ImGui::GetCursorPosX() + kSearchIconRoom, right - kSearchWidth);
    ImGui::SetCursorPosX(x);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float cy = at.y + ImGui::GetFrameHeight() / 2.0f;
    const float cx = at.x - 8.0f;
    icons::paint(ImGui::GetWindowDrawList(), {cx - 7.0f, cy - 7.0f, cx + 7.0f, cy + 7.0f},
                 icons::Icon::Find, false);
    ImGui::SetNextItemWidth(hint_width(kSearchWidth, tr("Search for layer")));
    ImGui::InputTextWithHint("##lpm_search", i18n::shown(tr("Search for layer")).c_str(),
                             &state.search);
    control::record_last_item(tr("Search for layer"), "field", std::nullopt);
    if (state.search.empty())
        control::record_last_hint(tr("Search for layer"), i18n::shown(tr("Search for layer")));
}

void filter_pane(const Listing& shown, LpmState& state, const theme::Tokens& t) {
    // Wide enough for the indented filter's name in every language.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float needed = kFilterIndent +
                         ImGui::CalcTextSize(i18n::shown(tr("All Used Layers")).c_str()).x +
                         style.WindowPadding.x * 2.0f + style.ItemSpacing.x + 1.0f;
    ImGui::BeginChild("lpm_filters", ImVec2(std::max(kFilterWidth, needed), kBandHeight));
    label(tr("Filters"), t.text_dim);
    const bool all = state.filter == LayerFilter::All;
    if (ImGui::Selectable(i18n::shown(tr("All")).c_str(), all)) state.filter = LayerFilter::All;
    control::record_last_item(tr("All"), "item", all);
    ImGui::Indent(kFilterIndent);
    const bool used = state.filter == LayerFilter::AllUsed;
    if (ImGui::Selectable(i18n::shown(tr("All Used Layers")).c_str(), used))
        state.filter = LayerFilter::AllUsed;
    control::record_last_item(tr("All Used Layers"), "item", used);
    ImGui::Unindent(kFilterIndent);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    if (shown.viewport) label("Viewport " + shown.viewport->handle.hex(), t.text_dim);
    ImGui::EndChild();
}

std::vector<std::string> headers(bool viewport) {
    std::vector<std::string> out = {"Status", "Name", "On", "Freeze", "Lock", "Plot", "Color",
                                    "Linetype", "Lineweight", "Transparency"};
    if (viewport) {
        out.emplace_back("VP Freeze");
        out.emplace_back("VP Color");
    }
    out.emplace_back("New VP Freeze");
    out.emplace_back("Description");
    return out;
}

// Whether the layer's name or description editor is open.
bool in_editor(const zendral_model::Layer& layer, const LpmState& state) {
    const auto names = [&](const std::optional<std::pair<std::string, std::string>>& editor) {
        return editor && utf8::ascii_iequal(editor->first, layer.name);
    };
    return names(state.renaming) || names(state.editing_description);
}

void layer_table(const Listing& shown, LpmState& state, Pending& pending, const theme::Tokens& t) {
    ImGui::BeginChild("lpm_table", ImVec2(0.0f, kBandHeight), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    const std::vector<std::string> names = headers(shown.viewport.has_value());
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 1.5f));
    // The table asks for far more width than the band has and shrinks to
    // its columns (NoHostExtendX): given only the band's width, it would
    // stop at the band's edge and never draw the columns the band scrolls
    // to.
    constexpr float kAllColumns = 1.0e5f;
    if (ImGui::BeginTable("lpm_grid", static_cast<int>(names.size()),
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit |
                              ImGuiTableFlags_NoHostExtendX |
                              // Every column keeps its width, which the band
                              // scrolls to, rather than being squeezed and
                              // cutting its texts.
                              ImGuiTableFlags_NoKeepColumnsVisible,
                          ImVec2(kAllColumns, 0.0f))) {
        ImGui::TableNextRow(ImGuiTableRowFlags_None, kRowHeight);
        ImGui::PushStyleColor(ImGuiCol_Text, lpm_vec4(t.icon_ink));
        for (const std::string& name : names) {
            ImGui::TableNextColumn();
            if (name != "Name") {
                ImGui::TextUnformatted(i18n::shown(tr(name)).c_str());
                record_text(tr(name));
                continue;
            }
            // Only the Name column sorts; a click turns the order round.
            const std::string shown_name = tr(name) + (state.sort_desc ? " \u25BC" : " \u25B2");
            if (ImGui::Selectable((i18n::shown(shown_name) + "##lpm_sort").c_str(), false))
                state.sort_desc = !state.sort_desc;
            control::record_last_item(shown_name, "button", std::nullopt);
        }
        ImGui::PopStyleColor();
        // Only the rows in view are laid out: thousands of layers would take
        // the whole frame and overflow the toolkit's 16-bit vertex indices.
        // A row whose name or description is being edited is laid out
        // wherever it is, so that its editor keeps the keyboard.
        const int count = static_cast<int>(shown.layers.size());
        ImGuiListClipper clipper;
        clipper.Begin(count);
        if (state.renaming || state.editing_description)
            for (int i = 0; i < count; ++i)
                if (in_editor(shown.layers[static_cast<std::size_t>(i)], state))
                    clipper.ForceDisplayRangeByIndices(i, i + 1);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const zendral_model::Layer& layer = shown.layers[static_cast<std::size_t>(i)];
                ImGui::TableNextRow(ImGuiTableRowFlags_None, kRowHeight);
                ImGui::PushID(layer.name.data(), layer.name.data() + layer.name.size());
                row(layer, shown, state, pending);
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

// The manager's window: 1180 x 440 points at first, where the toolkit puts
// a new window, but never larger than the main window less a margin, and
// moved back into it whenever part of it lies outside (the main window may
// have become smaller).
void place_window(const char* title) {
    constexpr float kMargin = 10.0f;
    constexpr float kToolkitPlace = 60.0f; // a new window's corner, from the main window's
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 lo(vp->WorkPos.x + kMargin, vp->WorkPos.y + kMargin);
    const ImVec2 room(std::max(1.0f, vp->WorkSize.x - 2.0f * kMargin),
                      std::max(1.0f, vp->WorkSize.y - 2.0f * kMargin));
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(640.0f, room.x), 0.0f), room);
    const auto inside = [&](ImVec2 at, ImVec2 size) {
        return ImVec2(std::clamp(at.x, lo.x, lo.x + room.x - size.x),
                      std::clamp(at.y, lo.y, lo.y + room.y - size.y));
    };
    const ImGuiWindow* shown = ImGui::FindWindowByName(title);
    if (shown == nullptr) {
        const ImVec2 size(std::min(1180.0f, room.x), std::min(440.0f, room.y));
        ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowPos(
            inside(ImVec2(vp->WorkPos.x + kToolkitPlace, vp->WorkPos.y + kToolkitPlace), size),
            ImGuiCond_FirstUseEver);
        return;
    }
    const ImVec2 size(std::min(shown->Size.x, room.x), std::min(shown->Size.y, room.y));
    const ImVec2 at = inside(shown->Pos, size);
    if (at.x != shown->Pos.x || at.y != shown->Pos.y) ImGui::SetNextWindowPos(at);
}

// Whether an editor opened between two states of the manager: a name or a
// description editor for a layer that had none.
bool editor_opened(const LpmState& before, const LpmState& after) {
    const auto opened = [](const std::optional<std::pair<std::string, std::string>>& was,
                           const std::optional<std::pair<std::string, std::string>>& is) {
        return is && (!was || !utf8::ascii_iequal(was->first, is->first));
    };
    return opened(before.renaming, after.renaming) ||
           opened(before.editing_description, after.editing_description);
}

} // namespace

void dialog(CadApp& app, bool& open) {
    LpmState state = layers::state();
    zendral_engine::Session& session = app.session;
    if (session.current >= session.docs.size()) {
        open = false;
        return;
    }
    const zendral_engine::DocState& doc = session.docs[session.current];
    // Built from the drawing as it is before this frame's commands run.
    const Listing& shown = listing(doc, state);
    const theme::Tokens t = theme::Tokens::get();
    Pending pending;

    const std::string title =
        tr(shown.viewport ? "Layer Properties Manager \u2014 current viewport"
                          : "Layer Properties Manager") +
        "###lpm_window";
    place_window(title.c_str());
    if (ImGui::Begin(i18n::shown(title).c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
        layer_buttons(*doc.drawing, state, pending);
        vertical_separator();
        state_controls(shown, state, pending, t);
        search_box(state);
        ImGui::Separator();

        filter_pane(shown, state, t);
        vertical_separator();
        layer_table(shown, state, pending, t);
        ImGui::Separator();

        label(status_text(shown), t.text_dim);
    }
    ImGui::End();

    // A click opened an editor that a later frame shows: what is typed from
    // now on is its text, not the command line's.
    if (editor_opened(layers::state(), state)) text_focus::expect();
    layers::state() = std::move(state);
    for (const Queued& q : pending) (void)app.run(q.command, q.args.get());
}

} // namespace zendral_ui::layers
