// One row of the Layer Properties Manager's table: a cell per column, in the
// order of the header row. Every cell shows one property of its layer and
// turns an edit into a queued command for that layer alone; the row never
// changes the drawing, and reads only what the manager listed for the frame.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "chrome/icons.hpp"
#include "dialogs/text_focus.hpp"
#include "i18n/rtl.hpp"
#include "layers/colour_picker.hpp"
#include "layers/layer_cells.hpp"
#include "layers_cell_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/layers/layers.hpp"

namespace zendral_ui::layers {

namespace {

using nlohmann::json;
using chrome::detail::col;
using chrome::detail::strength;
using chrome::detail::tr;
namespace utf8 = zendral_base::utf8;
using detail::kCellHeight;
using detail::kRounding;
using detail::kTextSize;
using detail::pop_identity;
using detail::push_identity;

// Widths are in ImGui units. The status and name cells are also kCellHeight tall, so the status
// button is 22 by 20, which leaves an 18 by 16 box for the mark once status_cell has taken 2 off
// each side.
constexpr float kStatusWidth = 22.0f;
constexpr float kNameWidth = 150.0f;
constexpr float kIconSize = 20.0f;
constexpr float kColorWidth = 96.0f;
constexpr float kTransparencyWidth = 60.0f;
constexpr float kDescriptionWidth = 200.0f;
constexpr int kTransparencyMax = 90;
// Marks "no edit under way" in the widget storage. It has to stay outside 0 to kTransparencyMax,
// or a real working value would be taken for none.
constexpr int kNoWorking = -1;

// The command carries the layer's name and the one property that changes, so a click on the bulb
// of a lit layer "Walls" queues {"name": "Walls", "on": false}.
void queue_set(Pending& pending, const std::string& layer, const char* key, json value) {
    pending.push_back({"layer.set", zendral_base::JsonBox(json{{"name", layer}, {key, std::move(value)}})});
}

// The change is taken by value because the viewport's handle is added to it. It must be a JSON
// object, since indexing an array by a string key throws.
void queue_vplayer(Pending& pending, const ActiveViewport& vp, json change) {
    change["handle"] = vp.handle.hex();
    pending.push_back({"vplayer", zendral_base::JsonBox(std::move(change))});
}

// This is the rectangle of the item submitted last, so callers read it straight after their button
// and before they submit another.
ImRect last_rect() {
    return ImGui::GetCurrentContext()->LastItemData.Rect;
}

// Also about the last submitted item. Painting through the draw list adds no item, so a cell may
// draw its label first and still ask this about its button.
bool double_clicked() {
    return ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
}

// The index can be negative when a backend has not mapped the key, hence the test before it is
// used. Key repeat is off, so only the press itself counts. The editors ask this in the frame in
// which they lose the focus, to tell a cancelled edit from a finished one.
bool escape_pressed() {
    const int key = ImGui::GetKeyIndex(ImGuiKey_Escape);
    return key >= 0 && ImGui::IsKeyPressed(key, false);
}

// What the manager knows of the row's layer, worked out once per row.
struct RowFlags {
    bool current = false;
    bool used = false;
    bool selected = false;
};

// Names are matched without regard to ASCII case, so a current layer spelled "WALLS" marks the row
// of "Walls". The used set holds ASCII-lowered names, and the lookup must lower its key in the
// same way or layers with capitals would seem empty.
RowFlags flags_of(const zendral_model::Layer& layer, const Listing& shown, const LpmState& state) {
    RowFlags f;
    f.current = utf8::ascii_iequal(layer.name, shown.current_layer);
    f.used = shown.used.count(utf8::ascii_lower(layer.name)) != 0;
    f.selected = state.selected && utf8::ascii_iequal(*state.selected, layer.name);
    return f;
}

// The first half of the pair names the layer being edited, the second holds the text typed so far.
// With no editor open this is false for every row.
bool edits(const std::optional<std::pair<std::string, std::string>>& editor,
           const zendral_model::Layer& layer) {
    return editor && utf8::ascii_iequal(editor->first, layer.name);
}

// A one-line editor that takes the keyboard focus, its text selected, when
// it is first shown, and keeps it; what is typed while it opens waits for it.
// True in the frame in which the focus left it (Escape included).
bool focused_editor(const char* id, float width, std::string& text) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // The id is hashed with the current id stack, just as InputText does below. Both must run
    // under the same pushed identity, or the focus test would look at another widget.
    const ImGuiID widget = ImGui::GetID(id);
    // Not yet focused, and not just let go: ask for the focus.
    if (g.ActiveId != widget && g.ActiveIdPreviousFrame != widget) text_focus::focus_next();
    std::string edited = text;
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(id, &edited, ImGuiInputTextFlags_AutoSelectAll);
    text_focus::after_field();
    text = std::move(edited);
    return ImGui::IsItemDeactivated();
}

// The inks of the status marks, each at least 3:1 against the rows of its
// theme: the tick of the current layer a green dark enough for the light
// rows, the diamond of an empty layer dimmer than that of a used one but
// still plain on the dark rows.
struct StatusInks {
    Color32 current;
    Color32 used;
    Color32 empty;
};

// Only the green is fixed here, one shade for the light theme and one for any other. The remaining
// inks come from the tokens, with the empty mark using text_muted on light and text_dim otherwise.
StatusInks status_inks(const theme::Tokens& t) {
    if (theme::ACTIVE == theme::Theme::Light)
        return {Color32{30, 128, 52, 255}, t.icon_ink, t.text_muted};
    return {Color32{76, 194, 90, 255}, t.icon_ink, t.text_dim};
}

// An invisible button reserves the space and takes the mouse, and the mark is painted over its
// rectangle. A double-click queues the command even on the layer that is already current, and
// leaves the selection alone.
void status_cell(const zendral_model::Layer& layer, const RowFlags& f, const theme::Tokens& t,
                 Pending& pending) {
    ImGui::InvisibleButton("##lpm_status", ImVec2(kStatusWidth, kCellHeight));
    control::record_last_item("Status of " + layer.name, "button", f.current);
    const ImRect r = last_rect();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (f.selected) dl->AddRectFilled(r.Min, r.Max, col(strength(t.accent, 0.35)), kRounding);
    // For a button at (100, 50) the box runs from (102, 52) to (120, 68) with its centre at (111,
    // 60). The tick then goes (105, 60), (109, 64), (117, 55), and the diamond (104, 61), (111,
    // 56), (118, 59), (111, 65).
    const float x0 = r.Min.x + 2.0f;
    const float y0 = r.Min.y + 2.0f;
    const float x1 = r.Max.x - 2.0f;
    const float y1 = r.Max.y - 2.0f;
    const float cx = (x0 + x1) / 2.0f;
    const float cy = (y0 + y1) / 2.0f;
    const StatusInks inks = status_inks(t);
    if (f.current) {
        const ImVec2 tick[3] = {ImVec2(x0 + 3.0f, cy), ImVec2(x0 + 7.0f, y1 - 4.0f),
                                ImVec2(x1 - 3.0f, y0 + 3.0f)};
        dl->AddPolyline(tick, 3, col(inks.current), ImDrawFlags_None, 2.0f);
    } else {
        const ImVec2 diamond[4] = {ImVec2(x0 + 2.0f, cy + 1.0f), ImVec2(cx, y0 + 4.0f),
                                   ImVec2(x1 - 2.0f, cy - 1.0f), ImVec2(cx, y1 - 3.0f)};
        dl->AddPolyline(diamond, 4, col(f.used ? inks.used : inks.empty), ImDrawFlags_Closed,
                        1.2f);
    }
    if (ImGui::IsItemHovered()) {
        // Being current is tested first, so a current layer without objects is not described as
        // empty.
        const char* tip = f.current ? "Current layer"
                          : f.used  ? "Layer contains objects (double-click to make current)"
                                    : "Layer is empty (double-click to make current)";
        ImGui::SetTooltip("%s", i18n::shown(tr(tip)).c_str());
    }
    if (double_clicked())
        pending.push_back({"layer.current", zendral_base::JsonBox(json{{"name", layer.name}})});
}

// Selecting and starting a rename change the manager's own state at once, while changes to the
// drawing go into the pending commands.
void name_label(const zendral_model::Layer& layer, const RowFlags& f, const theme::Tokens& t,
                LpmState& state, Pending& pending) {
    const bool clicked = ImGui::InvisibleButton("##lpm_name", ImVec2(kNameWidth, kCellHeight));
    control::record_last_item(layer.name, "item", f.selected);
    const ImRect r = last_rect();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (f.selected)
        dl->AddRectFilled(r.Min, r.Max, col(strength(t.accent, 0.45)), kRounding);
    else if (ImGui::IsItemHovered())
        dl->AddRectFilled(r.Min, r.Max, col(strength(t.hover_bg, 0.5)), kRounding);
    // A name wider than the cell is cut at its edge instead of running into the next column.
    // Passing true keeps the table's own clipping in force as well.
    ImGui::PushClipRect(r.Min, r.Max, true);
    chrome::detail::text_left(dl, layer.name, kTextSize, r.Min.x + 4.0f, (r.Min.y + r.Max.y) / 2.0f,
                              col(t.text));
    ImGui::PopClipRect();

    // The flags were worked out before the cells were drawn, so the highlight follows in the next
    // frame.
    if (clicked) state.selected = layer.name;
    // Layers 0 and Defpoints keep their names; the menu's "Rename Layer"
    // still opens the editor and the command then says why.
    const bool fixed = layer.name == "0" || utf8::ascii_iequal(layer.name, "Defpoints");
    // The text starts out equal to the name, so an editor that is left untouched queues nothing.
    // The editor takes the label's place from the next frame, as row() has already chosen the
    // label for this one.
    if (double_clicked() && !fixed) state.renaming = std::make_pair(layer.name, layer.name);

    // The menu belongs to the last item, the name button, so no other item may be submitted in
    // between. Its entries are submitted only while it is open.
    if (ImGui::BeginPopupContextItem("##lpm_name_menu")) {
        if (ImGui::MenuItem(i18n::shown(tr("Set Current")).c_str()))
            pending.push_back({"layer.current", zendral_base::JsonBox(json{{"name", layer.name}})});
        control::record_last_item(tr("Set Current"), "menuitem", std::nullopt);
        if (ImGui::MenuItem(i18n::shown(tr("Rename Layer")).c_str()))
            state.renaming = std::make_pair(layer.name, layer.name);
        control::record_last_item(tr("Rename Layer"), "menuitem", std::nullopt);
        if (ImGui::MenuItem(i18n::shown(tr("Delete Layer")).c_str()))
            pending.push_back({"layer.delete", zendral_base::JsonBox(json{{"name", layer.name}})});
        control::record_last_item(tr("Delete Layer"), "menuitem", std::nullopt);
        ImGui::EndPopup();
    }
}

// Needs state.renaming to be set, which row() ensures through edits(). It runs once a frame: while
// the field has the focus the text goes back into the state, and when the focus is lost the edit
// is queued or dropped and the editor closes.
void name_editor(const zendral_model::Layer& layer, LpmState& state, Pending& pending) {
    push_identity("lpm_rename", layer.name);
    std::string text = state.renaming->second;
    const bool lost = focused_editor("##edit", kNameWidth, text);
    control::record_last_item(layer.name, "field", std::nullopt);
    // Popped before the early return below, so that both ways out leave the id stack balanced.
    pop_identity();
    if (!lost) {
        state.renaming->second = std::move(text);
        return;
    }
    if (!escape_pressed()) {
        // Blanks around the name do not count as a change: " Walls " typed for "Walls" queues
        // nothing, nor does an empty field. The comparison is exact, so "walls" for "Walls" is
        // still a rename.
        const std::string typed(utf8::trim(text));
        if (!typed.empty() && typed != layer.name) {
            pending.push_back({"layer.set", zendral_base::JsonBox(json{{"name", layer.name}, {"newName", typed}})});
            // The selection is held by name, so it has to move to the new one to stay with the
            // layer.
            state.selected = typed;
        }
    }
    state.renaming.reset();
}

// An icon button of the row; listed under its tooltip, like every icon
// button. True when clicked.
bool flag_button(icons::Icon icon, const char* tooltip) {
    return icons::button(icon, tooltip, false, kIconSize).clicked;
}

void plot_cell(const zendral_model::Layer& layer, Pending& pending) {
    const char* tip = layer.plot ? "Plot (click: do not plot)" : "Do not plot (click: plot)";
    const bool clicked = flag_button(icons::Icon::Plot, tip);
    // The icon is the same in both states. The red stroke across it is what shows that the layer
    // is not plotted.
    if (!layer.plot) {
        const ImRect r = last_rect();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(r.Min.x + 3.0f, r.Max.y - 3.0f),
                                            ImVec2(r.Max.x - 3.0f, r.Min.y + 3.0f),
                                            IM_COL32(224, 80, 80, 255), 1.6f);
    }
    if (clicked) queue_set(pending, layer.name, "plot", !layer.plot);
}

void color_cell(const zendral_model::Layer& layer, Pending& pending) {
    if (auto chosen = color_button("lpm_color" + layer.name, layer.color, false, kColorWidth))
        queue_set(pending, layer.name, "color", chosen->name());
}

// The layer keeps its old value during a drag, so the value in progress lives in ImGui's storage.
// Dragging from 20 to 35 stores each step. On release 35 differs from 20, one command is queued,
// and the store returns to kNoWorking.
void transparency_cell(const zendral_model::Layer& layer, Pending& pending) {
    push_identity("lpm_tr", layer.name);
    ImGuiStorage* store = ImGui::GetStateStorage();
    // Made under the pushed identity, so each layer name has its own slot.
    const ImGuiID key = ImGui::GetID("##working");
    const int stored = store->GetInt(key, kNoWorking);
    int working = stored == kNoWorking ? layer.transparency : stored;
    ImGui::SetNextItemWidth(kTransparencyWidth);
    // The speed of 0.5 means two pixels of mouse travel for one step. AlwaysClamp also holds
    // values typed into the field to the range.
    ImGui::DragInt("##lpm_tr", &working, 0.5f, 0, kTransparencyMax, "%d", ImGuiSliderFlags_AlwaysClamp);
    control::record_last_item("Transparency of " + layer.name, "field", std::nullopt);
    working = std::clamp(working, 0, kTransparencyMax);
    if (ImGui::IsItemActive()) {
        store->SetInt(key, working);
    } else {
        // A drag that ended or a typed entry: one command for the whole edit.
        if (ImGui::IsItemDeactivated() && working != layer.transparency)
            queue_set(pending, layer.name, "transparency", working);
        store->SetInt(key, kNoWorking); // the field shows the layer's value again
    }
    pop_identity();
}

// The viewport lists its frozen layers by name, compared here without regard to ASCII case. This
// is separate from layer.frozen, which has a column of its own.
bool frozen_here(const zendral_model::Layer& layer, const ActiveViewport& vp) {
    return std::any_of(vp.frozenLayers.begin(), vp.frozenLayers.end(),
                       [&](const std::string& n) { return utf8::ascii_iequal(n, layer.name); });
}

void vp_freeze_cell(const zendral_model::Layer& layer, const ActiveViewport& vp, Pending& pending) {
    const bool frozen = frozen_here(layer, vp);
    // The key names the action and its value is a list, here of one layer: a click on a frozen
    // "Walls" sends {"thaw": ["Walls"]} with the handle added.
    if (flag_button(frozen ? icons::Icon::Frozen : icons::Icon::Thawed,
                    "Freeze/Thaw in the current viewport"))
        queue_vplayer(pending, vp, json{{frozen ? "thaw" : "freeze", json::array({layer.name})}});
}

// Without an override the cell shows the layer's own colour. Any colour chosen is queued as an
// override, even one equal to the layer's.
void vp_color_cell(const zendral_model::Layer& layer, const ActiveViewport& vp, Pending& pending) {
    const auto over = std::find_if(vp.layerColors.begin(), vp.layerColors.end(), [&](const auto& p) {
        return utf8::ascii_iequal(p.first, layer.name);
    });
    const bool overridden = over != vp.layerColors.end();
    const zendral_model::Color shown = overridden ? over->second : layer.color;
    if (auto chosen = color_button("lpm_vpcolor" + layer.name, shown, false, kColorWidth))
        queue_vplayer(pending, vp, json{{"colors", json{{layer.name, chosen->name()}}}});
    if (!overridden) return;
    ImGui::SameLine();
    // The clear button has the same label in every row, so the layer's name must be in its
    // identity to keep the rows apart.
    push_identity("lpm_vpclear", layer.name);
    const bool clear = ImGui::SmallButton("\u00D7");
    control::record_last_item("\u00D7", "button", std::nullopt);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::shown(tr("Remove the viewport override")).c_str());
    pop_identity();
    // Null in place of a colour name asks for the override to be removed.
    if (clear) queue_vplayer(pending, vp, json{{"colors", json{{layer.name, nullptr}}}});
}

void new_vp_freeze_cell(const zendral_model::Layer& layer, const theme::Tokens& t, Pending& pending) {
    const bool clicked = flag_button(layer.vpFreezeNew ? icons::Icon::Frozen : icons::Icon::Thawed,
                                     "Freeze in new viewports");
    // The small square tells this button from the Freeze one.
    const ImRect r = last_rect();
    // A 6 by 6 square, set one unit in from the lower right corner of the button.
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.Max.x - 7.0f, r.Max.y - 7.0f),
                                              ImVec2(r.Max.x - 1.0f, r.Max.y - 1.0f),
                                              col(t.icon_accent), 1.0f);
    if (clicked) queue_set(pending, layer.name, "newVpFreeze", !layer.vpFreezeNew);
}

void description_label(const zendral_model::Layer& layer, const theme::Tokens& t, LpmState& state) {
    ImGui::InvisibleButton("##lpm_desc_label", ImVec2(kDescriptionWidth, kCellHeight));
    control::record_last_item("Description of " + layer.name, "text", std::nullopt);
    const ImRect r = last_rect();
    const bool empty = layer.description.empty();
    const std::string text = empty ? std::string("\u2014") : layer.description;
    // The last argument keeps "##" and what follows it in the measure. AddText draws such text
    // too, so the width matches what is painted.
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
    // Centred, but never starting left of the cell. In a cell from 100 to 300, text 80 wide starts
    // at 160. Text 260 wide would start at 70, so it is held at 100 and loses its end, not its
    // beginning.
    const ImVec2 at(std::max(r.Min.x, (r.Min.x + r.Max.x - size.x) / 2.0f),
                    (r.Min.y + r.Max.y - size.y) / 2.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGui::PushClipRect(r.Min, r.Max, true);
    dl->AddText(at, empty ? col(t.text_muted) : ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
    ImGui::PopClipRect();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::shown(tr("Double-click to edit the description")).c_str());
    // The editor starts from the real description, so the dash painted for an empty one never gets
    // into the text.
    if (double_clicked()) state.editing_description = std::make_pair(layer.name, layer.description);
}

// Works like name_editor and needs state.editing_description to be set. The text is not trimmed,
// and an empty one is queued as well, which is how a description is cleared.
void description_editor(const zendral_model::Layer& layer, LpmState& state, Pending& pending) {
    push_identity("lpm_desc", layer.name);
    std::string text = state.editing_description->second;
    const bool lost = focused_editor("##edit", kDescriptionWidth, text);
    control::record_last_item("Description of " + layer.name, "field", std::nullopt);
    pop_identity();
    if (!lost) {
        state.editing_description->second = std::move(text);
        return;
    }
    if (!escape_pressed() && text != layer.description)
        queue_set(pending, layer.name, "description", text);
    state.editing_description.reset();
}

} // namespace

// Fills 12 columns, or 14 when the listing has an active viewport. The table must be set up with
// the same count and order, or cells land under the wrong headers. Ids such as "##lpm_status" hold
// no layer name, so each row needs its own id on ImGui's stack when this is called.
void row(const zendral_model::Layer& layer, const Listing& shown, LpmState& state,
         Pending& pending) {
    const theme::Tokens t = theme::Tokens::get();
    const RowFlags f = flags_of(layer, shown, state);

    ImGui::TableNextColumn();
    status_cell(layer, f, t, pending);
    ImGui::TableNextColumn();
    if (edits(state.renaming, layer))
        name_editor(layer, state, pending);
    else
        name_label(layer, f, t, state, pending);
    ImGui::TableNextColumn();
    // As in the other toggles, the icon shows the present state and a click queues its opposite.
    if (flag_button(layer.on ? icons::Icon::LightOn : icons::Icon::LightOff, "On/Off"))
        queue_set(pending, layer.name, "on", !layer.on);
    ImGui::TableNextColumn();
    // Freezing the current layer is queued all the same; the command refuses it.
    if (flag_button(layer.frozen ? icons::Icon::Frozen : icons::Icon::Thawed,
                    "Freeze/Thaw in all viewports"))
        queue_set(pending, layer.name, "frozen", !layer.frozen);
    ImGui::TableNextColumn();
    if (flag_button(layer.locked ? icons::Icon::Locked : icons::Icon::Unlocked, "Lock/Unlock"))
        queue_set(pending, layer.name, "locked", !layer.locked);
    ImGui::TableNextColumn();
    plot_cell(layer, pending);
    ImGui::TableNextColumn();
    color_cell(layer, pending);
    ImGui::TableNextColumn();
    linetype_cell(layer, shown, pending);
    ImGui::TableNextColumn();
    lineweight_cell(layer, pending);
    ImGui::TableNextColumn();
    transparency_cell(layer, pending);
    // The same test has to decide whether the header has these two columns.
    if (shown.viewport) {
        ImGui::TableNextColumn();
        vp_freeze_cell(layer, *shown.viewport, pending);
        ImGui::TableNextColumn();
        vp_color_cell(layer, *shown.viewport, pending);
    }
    ImGui::TableNextColumn();
    new_vp_freeze_cell(layer, t, pending);
    ImGui::TableNextColumn();
    if (edits(state.editing_description, layer))
        description_editor(layer, state, pending);
    else
        description_label(layer, t, state);
}

} // namespace zendral_ui::layers
