/*
 * Draws the Layers section of the docked panel and turns its clicks into layer commands.
 * layers_section runs the frame: the rows and fields draw from a LayerPanelModel and note what was
 * clicked in one PanelClicks. A tool runs right after the tool row, before the model is fetched,
 * while a new current layer or a flag change waits until the last widget is drawn. panel_model_for
 * keeps the model in the toolkit context and rebuilds it when the document id, the revision or the
 * drawing's address differs.
 */
#include "palettes/layer_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "chrome/icons.hpp"
#include "menus/shortcut_menus.hpp"
#include "palette_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/layers/layers.hpp"
#include "zendral_ui/palettes/property_rows.hpp"

namespace zendral_ui::palettes {

using chrome::detail::col;
using chrome::detail::tr;
using icons::Icon;
using nlohmann::json;
using zendral_color::Color;

namespace {

constexpr float kPanelFont = 12.5f;
constexpr float kPanelToolSize = 26.0f;
constexpr float kPanelFlagSize = 18.0f;
constexpr float kPanelFieldHeight = 24.0f;
// Points left free at a field's right end: with 300 points available after the indent, the field
// is 290 wide.
constexpr float kPanelFieldShort = 10.0f;
constexpr float kPanelRowIndent = 8.0f;
constexpr float kPanelListIndent = 14.0f;
// toggle_popup and BeginPopup must be given this same string under the same id stack, since the
// toolkit hashes the two together into the popup's id.
constexpr const char* kCurrentLayerPopup = "current_layer_popup";

struct LayerTool {
    std::string_view tooltip;
    std::string_view command;
    Icon icon;
};

// Drawn left to right in this order. The size must match the number of rows, as a larger one would
// compile and add blank tools at the end.
constexpr std::array<LayerTool, 9> kLayerTools = {{
    {"Layer Properties", "ui.dialog.layers", Icon::LayerProperties},
    {"Make Object's Layer Current", "laymcur", Icon::LayerMakeCurrent},
    {"Match Layer", "laymch", Icon::LayerMatch},
    {"Previous Layer", "layerp", Icon::LayerPrevious},
    {"Isolate", "layiso", Icon::LayerIsolate},
    {"Turn Off Layer", "layoff", Icon::LayerOff},
    {"Freeze Layer", "layfrz", Icon::LayerFreeze},
    {"Lock Layer", "laylck", Icon::LayerLock},
    {"Unlock Layer", "layulk", Icon::Unlocked},
}};

// A flag change of one layer: `layer.set` {name, key: value}.
struct LayerFlagChange {
    // A copy, so the change does not depend on the model's strings staying in place.
    std::string name;
    // Not owned: it must point at text that outlives the frame, which the string literals of
    // panel_layer_row do.
    const char* key = "on";
    bool value = false;
};

// What the clicks of one frame asked for; a later click replaces an earlier
// one of the same kind.
struct PanelClicks {
    // A view into kLayerTools, whose literals live as long as the program.
    std::optional<std::string_view> tool;
    std::optional<std::string> current;
    std::optional<LayerFlagChange> change;
};

// Needs a document with a drawing, which layers_section checks first. The reference points into
// the context's held value, so the next rebuild overwrites what it shows.
const LayerPanelModel& panel_model_for(const zendral_engine::DocState& doc) {
    HeldLayerPanel& held = detail::held<HeldLayerPanel>();
    const void* drawing = doc.drawing.get();
    // A fresh record holds id 0 and revision 0, which a real document could also have, so the
    // build count decides the first time. The address catches a drawing swapped under an unchanged
    // id and revision.
    if (held.builds == 0 || held.doc != doc.id || held.revision != doc.revision ||
        held.drawing != drawing) {
        held.model = layer_panel_model(*doc.drawing);
        held.doc = doc.id;
        held.revision = doc.revision;
        held.drawing = drawing;
        ++held.builds;
    }
    return held.model;
}

// ByLayer and ByBlock show as the colour of index 7.
ImU32 layer_swatch_colour(const Color& c) {
    const Color seven = Color::Index{7};
    const zendral_color::Rgb rgb = c.resolve(seven, seven);
    return IM_COL32(rgb.r, rgb.g, rgb.b, 255);
}

void layer_swatch(ImDrawList* dl, ImVec2 min, float side, const Color& c) {
    const ImVec2 max(min.x + side, min.y + side);
    dl->AddRectFilled(min, max, layer_swatch_colour(c), 1.0f);
    // Moving the corners in by half a point keeps the one-point outline within the filled square.
    dl->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                IM_COL32(0x1E, 0x1E, 0x1E, 255), 1.0f, 0, 1.0f);
}

// Every layer whose name is the current one, ASCII case ignored, shows as
// current, not only the entry the field shows.
bool is_current_layer(const LayerPanelModel& model, std::size_t i) {
    return zendral_base::utf8::ascii_iequal(model.layers[i].name, model.current);
}

void panel_advance_x(float by) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + by);
}

void panel_advance_y(float by) {
    // The gap comes out larger than `by`, because the Dummy is an item of its own and the toolkit
    // adds its vertical item spacing after it.
    ImGui::Dummy(ImVec2(0.0f, by));
}

// The drop-down chevron in a 12-point square centred 12 points in from the
// field's right edge.
void panel_field_chevron(ImDrawList* dl, const ImRect& field) {
    // With the field's right edge at 300 the centre is 288, and the chevron spans 282 to 294.
    const float cx = field.Max.x - 12.0f;
    const float cy = (field.Min.y + field.Max.y) / 2.0f;
    icons::paint(dl, {cx - 6.0f, cy - 6.0f, cx + 6.0f, cy + 6.0f}, Icon::ChevronDown, false);
}

// The flag buttons, the swatch and the name of one layer; `indent` before
// them, and the shortcut menu only in the full list.
void panel_layer_row(CadApp& app, const LayerEntry& layer, bool current, float indent, bool menu,
               PanelClicks& pending) {
    panel_advance_x(indent);
    // The icon shows the present state and the click asks for the opposite: a layer that is on
    // yields {"on", false}. Nothing changes in the model here; the new state shows once the
    // command has run and the model is rebuilt.
    if (icons::button(layer.on ? Icon::LightOn : Icon::LightOff, "On/Off", false, kPanelFlagSize)
            .clicked)
        pending.change = LayerFlagChange{layer.name, "on", !layer.on};
    ImGui::SameLine();
    if (icons::button(layer.frozen ? Icon::Frozen : Icon::Thawed, "Freeze/Thaw", false, kPanelFlagSize)
            .clicked)
        pending.change = LayerFlagChange{layer.name, "frozen", !layer.frozen};
    ImGui::SameLine();
    if (icons::button(layer.locked ? Icon::Locked : Icon::Unlocked, "Lock/Unlock", false,
                      kPanelFlagSize)
            .clicked)
        pending.change = LayerFlagChange{layer.name, "locked", !layer.locked};
    ImGui::SameLine();

    // The swatch sits on the row's vertical centre.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Painting into the draw list does not move the cursor, so the Dummy reserves the place. The
    // 12-point swatch in the 18-point row starts (18 - 12) / 2 = 3 points down.
    ImGui::Dummy(ImVec2(12.0f, kPanelFlagSize));
    layer_swatch(ImGui::GetWindowDrawList(), ImVec2(at.x, at.y + (kPanelFlagSize - 12.0f) / 2.0f), 12.0f,
           layer.color);
    ImGui::SameLine();

    // A name picked in the drop-down closes it (the flag buttons leave it open).
    const std::string id = layer.name + "##layer_name";
    // A width of 0 makes the Selectable take the rest of the row, so a click right of the name
    // counts as well.
    if (ImGui::Selectable(id.c_str(), current, ImGuiSelectableFlags_None,
                          ImVec2(0.0f, kPanelFlagSize)))
        pending.current = layer.name;
    control::record_last_item(layer.name, "selectable", current);
    if (menu) {
        // The callback captures its own copy of the name, as `layer` refers into the model, which
        // a later rebuild replaces.
        const std::string name = layer.name;
        shortcut_menus::attach(app, "layer_row_menu", [name](CadApp& a) {
            return shortcut_menus::layer_entries(a, name);
        });
    }
}

void panel_tool_row(PanelClicks& pending) {
    panel_advance_x(kPanelRowIndent);
    // The spacing sets the gaps SameLine leaves: nine 26-point buttons and eight gaps of 3 take
    // 258 points after the indent. The vertical 0 leaves the distance to the next row to
    // panel_advance_y.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, 0.0f));
    for (std::size_t i = 0; i < kLayerTools.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        if (icons::button(kLayerTools[i].icon, kLayerTools[i].tooltip, false, kPanelToolSize).clicked)
            pending.tool = kLayerTools[i].command;
    }
    ImGui::PopStyleVar();
}

// Interface ids and Match Layer are started as if typed: LAYMCH run with no
// arguments only refuses for want of a layer, while typed it asks for the
// objects first. The other tools act on the selection of this moment.
void panel_run_tool(CadApp& app, std::string_view command) {
    // So "ui.dialog.layers" and "laymch" go to start, while "layiso" goes to run with an empty
    // argument object.
    if ((command.size() >= 3 && command.starts_with("ui.")) || command == "laymch")
        app.start(command);
    else
        (void)app.run(command, json::object());
}

void panel_current_field(CadApp& app, const LayerPanelModel& model, PanelClicks& pending) {
    const theme::Tokens t = theme::Tokens::get();
    panel_advance_x(kPanelRowIndent);
    // The floor of 1 keeps the size positive in a very narrow panel; the toolkit rejects a
    // zero-size InvisibleButton and reads a negative width as a distance from the right edge.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - kPanelFieldShort);
    const bool clicked = ImGui::InvisibleButton("##current_layer", ImVec2(width, kPanelFieldHeight));
    const ImRect field(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    control::record_last_item("Current Layer", "combo", std::nullopt);
    // Must stay ahead of any further widget, since the popup's anchor is the last item, here the
    // field.
    detail::toggle_popup(kCurrentLayerPopup, clicked);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(field.Min, field.Max, col(t.field_bg), 3.0f);
    // Empty when no layer bears the current name; the field then shows only its background and
    // chevron.
    if (model.current_entry) {
        const LayerEntry& layer = model.layers[*model.current_entry];
        const float x = field.Min.x;
        const float y = field.Min.y + 4.0f;
        // Offsets from the field's left edge: icons of 16 points at 6, 24 and 42, the swatch at
        // 62, the name at 80. In the 24-point height the icons start 4 points down and the
        // 10-point swatch 7.
        icons::paint(dl, {x + 6.0f, y, x + 22.0f, y + 16.0f},
                     layer.on ? Icon::LightOn : Icon::LightOff, false);
        icons::paint(dl, {x + 24.0f, y, x + 40.0f, y + 16.0f},
                     layer.locked ? Icon::Locked : Icon::Unlocked, false);
        icons::paint(dl, {x + 42.0f, y, x + 58.0f, y + 16.0f},
                     layer.frozen ? Icon::Frozen : Icon::Thawed, false);
        layer_swatch(dl, ImVec2(x + 62.0f, field.Min.y + 7.0f), 10.0f, layer.color);
        chrome::detail::text_left(dl, layer.name, kPanelFont, x + 80.0f,
                                  (field.Min.y + field.Max.y) / 2.0f, col(t.text));
    }
    panel_field_chevron(dl, field);

    // Position and size apply to the next window begun, so they must come before BeginPopup. The
    // height of 0 lets the popup fit its rows.
    ImGui::SetNextWindowPos(ImVec2(field.Min.x, field.Max.y));
    ImGui::SetNextWindowSize(ImVec2(field.GetWidth(), 0.0f));
    // EndPopup may be called only when BeginPopup returned true, hence the early return.
    if (!ImGui::BeginPopup(kCurrentLayerPopup)) return;
    for (std::size_t i = 0; i < model.layers.size(); ++i) {
        // The flag buttons have the same tooltips and icons in many rows, so the index keeps the
        // ids of the rows apart.
        ImGui::PushID(static_cast<int>(i));
        panel_layer_row(app, model.layers[i], is_current_layer(model, i), 0.0f, false, pending);
        ImGui::PopID();
    }
    ImGui::EndPopup();
}

void panel_state_field() {
    const theme::Tokens t = theme::Tokens::get();
    panel_advance_x(kPanelRowIndent);
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - kPanelFieldShort);
    // Read before the Dummy, which moves the cursor to the next line.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, kPanelFieldHeight));
    const ImRect field(min, ImVec2(min.x + width, min.y + kPanelFieldHeight));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(field.Min, field.Max, col(t.field_bg), 3.0f);
    chrome::detail::text_left(dl, tr("Unsaved Layer State"), kPanelFont, field.Min.x + 8.0f,
                              (field.Min.y + field.Max.y) / 2.0f, col(t.text));
    panel_field_chevron(dl, field);
}

void panel_list_toggle(CadApp& app) {
    const theme::Tokens t = theme::Tokens::get();
    // Read once, so the label, the chevron and the recorded name agree for the whole frame even
    // when this click flips the state.
    const bool shown = app.ui_state.showLayerList;
    const std::string_view label = shown ? "Hide Layer List" : "Show Layer List";
    panel_advance_x(kPanelRowIndent);
    // The id does not contain the label, so it stays the same when the words change between Show
    // and Hide.
    const bool clicked = ImGui::InvisibleButton("##layer_list_toggle", ImVec2(160.0f, 20.0f));
    const ImRect r(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // Listed by the words it shows.
    control::record_last_item(tr(label), "button", std::nullopt);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float cy = (r.Min.y + r.Max.y) / 2.0f;
    const float cx = r.Min.x + 7.0f;
    icons::paint(dl, {cx - 5.5f, cy - 5.5f, cx + 5.5f, cy + 5.5f},
                 shown ? Icon::ChevronDown : Icon::ChevronRight, false);
    chrome::detail::text_left(dl, tr(label), kPanelFont, r.Min.x + 20.0f, cy, col(t.text));
    // layers_section reads the flag after this call, so the list appears or goes in the same
    // frame.
    if (clicked) app.ui_state.showLayerList = !shown;
}

} // namespace

LayerPanelModel layer_panel_model(const zendral_model::Drawing& drawing) {
    LayerPanelModel m;
    m.layers.reserve(drawing.layers.size());
    // name_order yields indices into drawing.layers. Entries are pushed in that order, so an index
    // into the model is not an index into the drawing.
    for (std::size_t i : layers::name_order(drawing)) {
        const zendral_model::Layer& l = drawing.layers[i];
        // Filled by position: the order must follow the fields of LayerEntry, as swapping two of
        // the three flags would still compile.
        m.layers.push_back({l.name, l.on, l.frozen, l.locked, l.color});
    }
    // If the variable is absent or not text, `current` keeps its default "0".
    if (const zendral_model::HVal* v = drawing.header.get("CLAYER"))
        if (const auto* s = std::get_if<zendral_model::HVal::Str>(&v->value)) m.current = s->value;
    // With entries "0" and "Walls" and the current name "walls", the result is 1; without a match
    // current_entry stays empty.
    for (std::size_t i = 0; i < m.layers.size(); ++i)
        if (zendral_base::utf8::ascii_iequal(m.layers[i].name, m.current)) {
            m.current_entry = i;
            break;
        }
    return m;
}

void layers_section(CadApp& app) {
    ImGui::PushID("layers_section");
    (void)section_header("Layers");

    PanelClicks pending;
    panel_tool_row(pending);
    // Run before the session is examined, so the tools answer without a document too, and what a
    // tool changes is already in the model fetched below.
    if (pending.tool) panel_run_tool(app, *pending.tool);
    panel_advance_y(4.0f);

    const zendral_engine::Session& s = app.session;
    // The order of the tests matters: `current` is a usable index only when there is a document.
    // This early exit needs its own PopID to balance the PushID above.
    if (!s.has_document() || !s.docs[s.current].drawing) {
        ImGui::PopID();
        return;
    }
    const LayerPanelModel& model = panel_model_for(s.docs[s.current]);

    panel_current_field(app, model, pending);
    panel_advance_y(4.0f);
    panel_state_field();
    panel_advance_y(4.0f);
    panel_list_toggle(app);

    if (app.ui_state.showLayerList) {
        panel_advance_y(2.0f);
        for (std::size_t i = 0; i < model.layers.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            // Shares `pending` with the drop-down, so both kinds of row end in the same two
            // commands below.
            panel_layer_row(app, model.layers[i], is_current_layer(model, i), kPanelListIndent, true,
                      pending);
            ImGui::PopID();
        }
    }
    ImGui::PopID();

    // The model is not touched from here on: running a command may replace it.
    if (pending.current) (void)app.run("layer.current", json{{"name", *pending.current}});
    // The key is chosen at run time: switching off Walls sends {"name": "Walls", "on": false}.
    // When one frame holds both requests, the current layer is set first.
    if (pending.change)
        (void)app.run("layer.set",
                      json{{"name", pending.change->name}, {pending.change->key, pending.change->value}});
}

// Only looks and never creates the record. The map keeps its nodes in place, so the pointer holds
// until the context shuts down, while later frames may change what it points at.
const HeldLayerPanel* held_layer_panel() {
    return detail::held_if_any<HeldLayerPanel>();
}

} // namespace zendral_ui::palettes
