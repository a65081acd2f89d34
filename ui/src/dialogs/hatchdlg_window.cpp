// The Hatch and Gradient window: the fill on the left, the boundaries and
// options on the right, OK and Cancel below. It edits the dialog state only;
// its buttons hand over to the canvas picks and to the command of
// hatchdlg.cpp.
#include <imgui.h>

#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../chrome/chrome_paint.hpp"
#include "dialogs/hatchdlg.hpp"
#include "i18n/rtl.hpp"
#include "layers/colour_picker.hpp"
#include "palettes/patterns.hpp"
#include "widgets.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::hatchdlg {

namespace {

namespace ui = dialogs::ui;

// Both columns and the gap add up to 340 + 16 + 230 = 586, the width body() gives the error text.
constexpr float kLeftWidth = 340.0f;
constexpr float kRightWidth = 230.0f;
constexpr float kColumnGap = 16.0f;
constexpr float kSwatchAreaHeight = 220.0f;
constexpr float kFieldWidth = 160.0f;

// What the window's controls asked for in this frame; a later button wins.
struct Action {
    // The pick mode counts only with Kind::Pick; OK and Cancel change the kind alone and leave the
    // mode as it is.
    enum class Kind { None, Pick, Ok, Cancel } kind = Kind::None;
    PickMode pick = PickMode::Points;
};

// The translated text, the English text its toolkit id, so that a control
// keeps its state when the interface language changes.
std::string tr_text(std::string_view english) {
    return ui::tr(english) + "###" + std::string(english);
}

// A selectable page label, as wide as its text.
bool page(std::string_view english, const std::string& label, bool current) {
    // The last argument leaves out the text from ## on, so the toolkit id does not widen the
    // label. A selectable without a width would fill the line and leave no room for the second
    // label.
    const ImVec2 size = ImGui::CalcTextSize(label.c_str(), nullptr, true);
    const bool clicked =
        ImGui::Selectable(i18n::shown(label).c_str(), current, ImGuiSelectableFlags_None, size);
    control::record_last_item(ui::tr(english), "tab", current);
    return clicked;
}

void drag_angle(double& angle) {
    // The toolkit reads the bounds through pointers of the value's own type, hence doubles with
    // names. The clamp flag applies them to typed values as well as to dragging.
    const double lo = -360.0;
    const double hi = 360.0;
    ImGui::SetNextItemWidth(kFieldWidth);
    ImGui::DragScalar("##hatch_angle", ImGuiDataType_Double, &angle, 1.0f, &lo, &hi, "%g\xc2\xb0",
                      ImGuiSliderFlags_AlwaysClamp);
    control::record_last_item("Angle", "field", std::nullopt);
}

void drag_scale(double& scale) {
    // The lower bound keeps the scale above zero, as create_state and edit_state do.
    const double lo = 0.0001;
    const double hi = 1000000.0;
    ImGui::SetNextItemWidth(kFieldWidth);
    ImGui::DragScalar("##hatch_scale", ImGuiDataType_Double, &scale, 0.05f, &lo, &hi, "%g",
                      ImGuiSliderFlags_AlwaysClamp);
    control::record_last_item("Scale", "field", std::nullopt);
}

// A drop-down of fixed names shown by their labels; true when one was chosen.
template <typename Label>
bool names_combo(const char* id, std::string& value, std::span<const std::string_view> names,
                 std::span<const std::string_view> english, Label label) {
    ImGui::SetNextItemWidth(kFieldWidth);
    // The value holds the fixed name and the label is made from it each frame, so a change of
    // language does not touch the state. The two spans run in parallel: entry i of one describes
    // entry i of the other.
    const std::string shown = label(value);
    const std::string full = std::string("##") + id;
    const bool open = ImGui::BeginCombo(full.c_str(), i18n::shown(shown).c_str());
    control::record_last_item(id, "combo", std::nullopt);
    // A closed drop-down draws no rows, so their labels are recorded from the names here. EndCombo
    // belongs only to a combo that opened, so this path must leave without it.
    if (!open) {
        std::vector<std::string> rows;
        for (const std::string_view name : names) rows.push_back(label(name));
        control::record_combo_rows(rows);
        return false;
    }
    bool chosen = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool current = value == names[i];
        const std::string text = label(names[i]) + "###" + std::string(names[i]);
        if (ImGui::Selectable(i18n::shown(text).c_str(), current)) {
            value = std::string(names[i]);
            chosen = true;
        }
        control::record_last_item(english[i], "item", current);
        // Makes a newly opened list start at the current entry.
        if (current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return chosen;
}

// Must keep the order and length of kShapes: names_combo reads entry 1 of both, CYLINDER and
// Cylinder, for the same row.
constexpr std::string_view kShapeEnglish[] = {"Linear", "Cylinder", "Curved", "Spherical",
                                              "Hemispherical"};
// Likewise tied to kOriginModes, entry by entry.
constexpr std::string_view kOriginEnglish[] = {"Bottom left", "Bottom right", "Top right",
                                               "Top left", "Center"};

void row_label(std::string_view shown) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // Lowers the plain text to the line of the framed field beside it. The function ends in the
    // second column, ready for that field.
    ImGui::AlignTextToFramePadding();
    ui::label(shown);
    ImGui::TableNextColumn();
}

bool begin_grid(const char* id) {
    return ui::begin_grid(id, 12.0f, 6.0f);
}

void pattern_page(Fill& fill) {
    if (ImGui::BeginChild("hatch_swatches", ImVec2(kLeftWidth, kSwatchAreaHeight), false)) {
        if (auto picked = palettes::patterns::grid(fill.pattern, "")) fill.pattern = *picked;
    }
    // EndChild is due whatever BeginChild returned, unlike end_grid, which is called only after a
    // grid that began.
    ImGui::EndChild();
    if (begin_grid("hatch_pattern")) {
        row_label(i18n::t("Angle"));
        drag_angle(fill.angle);
        row_label(i18n::t("Scale"));
        drag_scale(fill.scale);
        ui::end_grid();
    }
}

void gradient_page(Fill& fill) {
    // No grid, no end_grid: leaving here keeps the pair matched.
    if (!begin_grid("hatch_gradient")) return;
    row_label(i18n::t("Color 1"));
    if (auto c = layers::color_button("hatch_color1", fill.color1, false, kFieldWidth))
        fill.color1 = *c;
    control::record_last_item("Color 1", "button", std::nullopt);
    row_label(i18n::t("Color 2"));
    if (auto c = layers::color_button("hatch_color2", fill.color2, false, kFieldWidth))
        fill.color2 = *c;
    control::record_last_item("Color 2", "button", std::nullopt);
    row_label(i18n::t("Shape"));
    names_combo("hatch_shape", fill.gradient_name, kShapes, kShapeEnglish,
                [](std::string_view n) { return shape_label(n); });
    // A checkbox brings its own text, so its row is started by hand and goes straight to the
    // second column, under the fields.
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(1);
    ui::checkbox("Inverted", tr_text("Inverted"), fill.inverted);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(1);
    ui::checkbox("Centered", tr_text("Centered"), fill.centered);
    row_label(i18n::t("Angle"));
    // The same value the Pattern page edits, so an angle set on one page is there on the other.
    drag_angle(fill.angle);
    ui::end_grid();
}

void origin_ui(Fill& fill, Action& action) {
    ui::strong(ui::tr("Hatch origin"));
    // Both radio buttons read one flag, so choosing one releases the other. The picked point
    // survives switching to the current origin and is there when the user switches back.
    if (ui::radio("Use current origin", tr_text("Use current origin"), !fill.specified_origin))
        fill.specified_origin = false;
    if (ui::radio("Specified origin", tr_text("Specified origin"), fill.specified_origin))
        fill.specified_origin = true;

    ImGui::BeginDisabled(!fill.specified_origin);
    if (ui::button("Click to set new origin", tr_text("Click to set new origin")))
        action = {Action::Kind::Pick, PickMode::Origin};
    if (fill.origin) {
        ui::label(i18n::format("Origin: {x}, {y}",
                               {{"x", num(fill.origin->x)}, {"y", num(fill.origin->y)}}));
    }
    // Not stored: the box is ticked exactly when no point is picked. Ticking it drops the point,
    // after which it is greyed out; a new point has to come from the canvas pick.
    bool extents = !fill.origin.has_value();
    ImGui::BeginDisabled(!fill.origin.has_value());
    if (ui::checkbox("Default to boundary extents", tr_text("Default to boundary extents"),
                     extents) &&
        extents)
        fill.origin.reset();
    ImGui::EndDisabled();
    // The position matters only without a point, since ok_call sends the point in its place.
    // Nested disabling adds up, so the outer block still greys this out when no origin is
    // specified.
    ImGui::BeginDisabled(fill.origin.has_value());
    names_combo("hatch_origin_mode", fill.origin_mode, kOriginModes, kOriginEnglish,
                [](std::string_view n) { return origin_label(n); });
    ImGui::EndDisabled();
    ImGui::EndDisabled();
}

// The left column: the page switch, the page, the origin.
void fill_ui(Fill& fill, Action& action) {
    // A click changes just the flag, and both pages keep their values. In Hatch Edit the flag
    // alone makes ok_call send the other kind of fill.
    if (page("Pattern", tr_text("Pattern"), !fill.is_gradient)) fill.is_gradient = false;
    ImGui::SameLine();
    if (page("Gradient", tr_text("Gradient"), fill.is_gradient)) fill.is_gradient = true;
    ImGui::Separator();
    if (fill.is_gradient)
        gradient_page(fill);
    else
        pattern_page(fill);
    ImGui::Separator();
    origin_ui(fill, action);
}

// The right column: boundaries (a new hatch only), options, island detection.
void options_ui(HatchDlgState& state, Action& action) {
    // The same test ok_call uses to tell a new hatch from an edit, so the window offers what the
    // command will take.
    const bool creating = state.handles.empty();
    if (creating) {
        ui::strong(ui::tr("Boundaries"));
        if (ui::button("Add: Pick points", tr_text("Add: Pick points")))
            action = {Action::Kind::Pick, PickMode::Points};
        if (ui::button("Add: Select objects", tr_text("Add: Select objects")))
            action = {Action::Kind::Pick, PickMode::Objects};
        // Two points and three objects count as 5. At 0 there is nothing to clear and the button
        // is greyed out.
        const std::size_t picked = state.points.size() + state.objects.size();
        ImGui::AlignTextToFramePadding();
        ui::label(i18n::format("Boundaries picked: {n}", {{"n", std::to_string(picked)}}));
        ImGui::SameLine();
        ImGui::BeginDisabled(picked == 0);
        if (ui::button("Clear", tr_text("Clear"))) {
            state.points.clear();
            state.objects.clear();
        }
        ImGui::EndDisabled();
        ImGui::Separator();
    }
    ui::strong(ui::tr("Options"));
    ui::checkbox("Associative", tr_text("Associative"), state.fill.associative);
    // Offered for a new hatch only: ok_call does not send this option with an edit.
    if (creating)
        ui::checkbox("Create separate hatches", tr_text("Create separate hatches"),
                     state.separate);
    ui::label(ui::tr("Island detection"));
    // The numbers are those style_text turns into words: 1 is outer, 2 is ignore, and 0 is normal.
    if (ui::radio("Normal", tr_text("Normal"), state.fill.style == 0)) state.fill.style = 0;
    if (ui::radio("Outer", tr_text("Outer"), state.fill.style == 1)) state.fill.style = 1;
    if (ui::radio("Ignore", tr_text("Ignore"), state.fill.style == 2)) state.fill.style = 2;
}

// A column of a fixed width: the dummy holds the width open, the items
// below it take at most that much.
template <typename Draw>
void column(float width, Draw draw) {
    // The group makes the column a single item, so the SameLine in body() can set the next column
    // beside all of it.
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(width, 0.0f));
    ImGui::PushItemWidth(width);
    draw();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}

Action body(HatchDlgState& state) {
    // The buttons only note their wish here; dialog() acts on it after the window has ended and
    // the state is back in the app.
    Action action;
    column(kLeftWidth, [&] { fill_ui(state.fill, action); });
    ImGui::SameLine(0.0f, kColumnGap);
    column(kRightWidth, [&] { options_ui(state, action); });

    if (state.error) {
        ImGui::PushStyleColor(ImGuiCol_Text,
                              chrome::detail::col_vec(theme::Tokens::get().warning));
        chrome::detail::paragraph(*state.error, kLeftWidth + kColumnGap + kRightWidth);
        ImGui::PopStyleColor();
        control::record_last_text(*state.error);
    }
    ImGui::Separator();
    // Without a target ok_call would return nothing and OK would just close the dialog, so the
    // button is greyed out. An edit has handles and keeps OK enabled; with nothing changed it
    // closes without a command.
    const bool has_target =
        !state.handles.empty() || !state.points.empty() || !state.objects.empty();
    ImGui::BeginDisabled(!has_target);
    if (ui::button("OK", tr_text("OK"))) action.kind = Action::Kind::Ok;
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ui::button("Cancel", tr_text("Cancel"))) action.kind = Action::Kind::Cancel;
    return action;
}

} // namespace

void dialog(CadApp& app, bool& open) {
    const zendral_engine::Session& s = app.session;
    if (!app.hatch_dialog) {
        // The name came back with the interface state at start-up: a new
        // hatch on the Pattern page, when a drawing is open.
        open_create(app, false);
        if (!app.hatch_dialog) {
            open = false;
            return;
        }
    }
    HatchDlgState state = std::move(*app.hatch_dialog);
    // The window edits a local copy, and the app holds none until it is put back below. The early
    // return for another drawing or space relies on this: the state is simply dropped.
    app.hatch_dialog.reset();
    const zendral_engine::DocState* doc = s.current < s.docs.size() ? &s.docs[s.current] : nullptr;
    std::optional<std::string> space;
    if (doc != nullptr) {
        const zendral_model::Space edit = doc->edit_space();
        if (const auto* paper = std::get_if<zendral_model::Space::Paper>(&edit.v))
            space = paper->layout;
    }
    // The same test as belongs() in hatchdlg.cpp, repeated on each frame because the user can
    // change the drawing or layout while the window is open.
    if (doc == nullptr || doc->id != state.doc_id || space != state.space) {
        open = false;
        return;
    }

    const bool editing = !state.handles.empty();
    // The fixed id makes both titles one window to the toolkit, which keeps its position between
    // creating and editing.
    const std::string title = ui::tr(editing ? "Hatch Edit" : "Hatch and Gradient") + "###hatch_dialog";
    Action action;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Places the window's middle on the middle of the work area: an area of 1600 by 900 starting
    // at 0, 0 gives 800, 450. It applies only until the toolkit has a position of its own.
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    // When Begin returns false the body is skipped and the action stays None; End is still
    // required. The title bar's close button clears open.
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_AlwaysAutoResize))
        action = body(state);
    ImGui::End();
    // Must come before the switch: start_pick and ok both work on app.hatch_dialog and would find
    // nothing to act on.
    app.hatch_dialog = std::move(state);

    switch (action.kind) {
    case Action::Kind::Pick:
        start_pick(app, action.pick);
        break;
    case Action::Kind::Ok:
        // A failed command returns false, so the window stays and shows the error in the next
        // frame.
        if (ok(app)) open = false;
        break;
    case Action::Kind::Cancel:
        app.hatch_dialog.reset();
        open = false;
        break;
    case Action::Kind::None:
        // Closing by the title bar drops the state just as Cancel does; otherwise holds_enter
        // would go on holding Enter back.
        if (!open) app.hatch_dialog.reset();
        break;
    }
}

} // namespace zendral_ui::hatchdlg
