// The parametric overlay in the frame: painting the annotations, markers and
// bars through the canvas's draw list, their tooltips, the double click that
// opens a label's editor, and the editor itself.
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <nlohmann/json.hpp>

#include "../canvas/canvas_paint.hpp"
#include "dialogs/text_focus.hpp"
#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/parametric/parametric_annotation.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace zendral_ui::parametric {

namespace {

// The pointer over the canvas window, if it is there.
std::optional<Vec2> pointer() {
    // The flag keeps the window counted as hovered while some item is held active, such as a label
    // button under a pressed mouse. Without it the hover would drop for as long as the press
    // lasts.
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return std::nullopt;
    if (!ImGui::IsMousePosValid()) return std::nullopt;
    const ImVec2 m = ImGui::GetIO().MousePos;
    return Vec2{m.x, m.y};
}

// The label box as a clickable area: its tooltip, and a double click that
// opens the editor. Drawn over the canvas, it takes the pointer from it.
void label_area(Cache& cache, const Annotation& a) {
    const Rect& b = a.box->box;
    // ImGui does not accept an invisible button of zero size, so an empty box gets none. The test
    // is a negation so that a NaN extent is turned away too.
    if (!(b.width() > 0.0f && b.height() > 0.0f)) return;
    ImGui::PushID("dimcon");
    // Every button is called "##label", so the annotation's id is what keeps their ImGui ids
    // apart. Both pushes are undone at the end, after the early return above.
    ImGui::PushID(static_cast<int>(a.id));
    ImGui::SetCursorScreenPos(ImVec2(b.min_x, b.min_y));
    ImGui::InvisibleButton("##label", ImVec2(b.width(), b.height()));
    control::record_last_item(a.label, "button", std::nullopt);
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", i18n::shown(label_tip(a)).c_str());
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            // This only stores the request; act_take opens the editor from it later in the same
            // frame. The position is the box's left edge at mid height: a box from y 100 to 120
            // gives 110.
            cache.act = Act{a.name, a.expr, {b.min_x, (b.min_y + b.max_y) / 2.0}};
        }
    }
    ImGui::PopID();
    ImGui::PopID();
}

bool key_pressed(ImGuiKey key) {
    // The false turns off key repeat, so a key counts only in the frame it goes down and not while
    // it is held.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

} // namespace

bool takes_pointer(const CadApp& app, Vec2 p) {
    if (!app.parametric) return false;
    const Cache& cache = *app.parametric;
    const int frame = ImGui::GetFrameCount();
    // The boxes of the previous frame still count, so the question can be asked before
    // draw_overlay has run in this one. Boxes stamped 100 answer in frames 100 and 101 and are
    // ignored from 102 on, so an overlay that is no longer drawn stops claiming the pointer.
    if (cache.boxes_frame != frame && cache.boxes_frame != frame - 1) return false;
    return std::any_of(cache.pointer_boxes.begin(), cache.pointer_boxes.end(),
                       [p](const Rect& r) { return r.contains(p); });
}

void draw_overlay(CadApp& app, ImDrawList* dl, const ViewMap& view) {
    zendral_engine::Session& session = app.session;
    if (!session.has_document()) return;
    if (!app.parametric) app.parametric = std::make_shared<Cache>();
    Cache& cache = *app.parametric;
    // Cleared and stamped ahead of the next early return, so a drawing without constraints leaves
    // no old boxes behind.
    cache.pointer_boxes.clear();
    cache.boxes_frame = ImGui::GetFrameCount();
    refresh(cache, session);
    // The copied pointer keeps this drawing alive for the settings reference taken below, even if
    // the session moves on to another one meanwhile.
    const std::shared_ptr<const zendral_model::Drawing> drawing =
        session.docs[session.current].drawing;
    if (!drawing || drawing->constraints.empty()) {
        // With no constraints left there is no label to edit, so an open editor is dropped along
        // with its text.
        cache.act.reset();
        return;
    }
    const theme::Tokens tokens = theme::Tokens::get();
    const TextMeasure measure = [](std::string_view text, float size) {
        return canvas::text_size(text, size);
    };
    // The label buttons move the layout cursor. It is put back at the end so that whatever the
    // window lays out next is not shifted.
    const ImVec2 keep_cursor = ImGui::GetCursorScreenPos();
    ImGui::PushID("parametric-overlay");

    // Dimensional annotations, each label an area of its own.
    Shapes shapes;
    const std::vector<Annotation> notes = annotations(*drawing, cache.glyphs, view, measure);
    for (const Annotation& a : notes) paint_annotation(shapes, a, tokens.model_bg);
    canvas::paint(dl, shapes);
    // The shapes are reused for the second batch; without the clear the annotations would be
    // painted twice. Painting in two batches also puts the markers and bars over the annotations.
    shapes.clear();
    for (const Annotation& a : notes) {
        if (!a.box) continue;
        label_area(cache, a);
        cache.pointer_boxes.push_back(a.box->box);
    }

    // Coincident markers and constraint bars.
    const zendral_model::ParametricSettings& settings = drawing->parametric.settings;
    const Grouping grouping = group(cache.glyphs, settings);
    const double f = bar_fade(settings.barTransparency);
    const std::vector<PlacedBar> placed = place_bars(grouping.bars, cache.dof, view);
    // Found before painting, because paint_bars takes the hover as input and the tooltips below
    // read the same result.
    const BarHover hover = hover_at(placed, pointer(), view.rect);
    paint_bars(shapes, grouping.coincident, grouping.bars, placed, view, f, hover);
    // The box stands on what the command line leaves free, not under it.
    Rect free = view.rect;
    // The clamp keeps the rectangle from turning inside out. With a view from y 0 to 600 and 80
    // covered it ends at 520; with 700 covered it ends at 0, empty but not inverted.
    free.max_y = std::max(free.min_y, free.max_y - static_cast<float>(session.canvas_bottom_overlay));
    const auto overall = paint_overall(shapes, cache.dof, settings, free, tokens.model_bg, measure);
    canvas::paint(dl, shapes);
    if (overall) {
        const Rect& r = overall->first;
        control::record_widget(control::current_region(),
                               {ImGui::GetID("dof-overall"), {r.min_x, r.min_y, r.max_x, r.max_y}},
                               overall->second, "text", std::nullopt);
    }
    if (hover.cell) {
        // The hovered cell is a pair: first an index into the placed bars, then an entry of the
        // group that bar stands for. The placed bar's own `bar` index leads back to the group.
        const PlacedBar& p = placed[hover.cell->first];
        ImGui::SetTooltip(
            "%s", i18n::shown(cell_tip(grouping.bars[p.bar].entries[hover.cell->second])).c_str());
    } else if (hover.marker) {
        ImGui::SetTooltip("%s", placed[*hover.marker].marker->text.c_str());
    }

    ImGui::PopID();
    ImGui::SetCursorScreenPos(keep_cursor);
    // Last, because the editor adds its own box to the list cleared above, and a commit runs a
    // command that should find the overlay's drawing finished.
    act_take(app, cache);
}

void act_take(CadApp& app, Cache& cache) {
    if (!cache.act) return;
    // The name and text are copied because a commit resets cache.act before it uses them.
    const std::string name = cache.act->name;
    std::string expr = cache.act->expr;
    const Vec2 pos = cache.act->pos;
    enum class Outcome { Undecided, Commit, Cancel } outcome = Outcome::Undecided;

    // The point stored at the double click is used every frame, so the editor stays put when the
    // view moves. Lifting it by 12 sets the window roughly level with the label's middle.
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(pos.x), static_cast<float>(pos.y) - 12.0f),
                            ImGuiCond_Always);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The window borrows the popup look. The one colour and two variables pushed here must match
    // the pops after End, which run whether or not Begin returned true.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("dimcon_edit", nullptr, kFlags)) {
        // Repeated every frame, so a window raised in the meantime does not cover the editor.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        const ImVec2 at = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        // Adding the editor's rectangle lets takes_pointer claim the pointer over it, as it does
        // over the labels.
        cache.pointer_boxes.push_back(Rect{at.x, at.y, at.x + size.x, at.y + size.y});
        ImGui::TextUnformatted((name + " =").c_str());
        ImGui::SameLine();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // The id must come from the same string and the same id stack as the InputText below, or
        // the focus test would compare against a field that does not exist.
        const ImGuiID field = ImGui::GetID("##dimcon_edit_te");
        // Unless the field let the keyboard go just now, it asks for it.
        if (g.ActiveId != field && g.ActiveIdPreviousFrame != field) text_focus::focus_next();
        ImGui::SetNextItemWidth(140.0f);
        // The expression opens selected, so typing replaces it.
        ImGui::InputText("##dimcon_edit_te", &expr, ImGuiInputTextFlags_AutoSelectAll);
        text_focus::after_field();
        control::record_last_item(name, "textfield", std::nullopt);
        // The outcome is settled only in the frame the field loses the keyboard. Enter commits;
        // leaving in another way, such as a click elsewhere, cancels.
        if (ImGui::IsItemDeactivated()) {
            const bool enter = key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter);
            outcome = enter ? Outcome::Commit : Outcome::Cancel;
            // Tested last so that Escape wins when it goes down in the same frame as Enter.
            if (key_pressed(ImGuiKey_Escape)) outcome = Outcome::Cancel;
        }
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();

    switch (outcome) {
    case Outcome::Undecided:
        // The edited text goes back to the cache because the local copy ends with this frame and
        // the next one feeds the field from there.
        cache.act->expr = std::move(expr);
        break;
    case Outcome::Commit:
        // The editor closes before the command runs, so a refused expression does not leave it
        // open.
        cache.act.reset();
        // The command's reply and any refusal go to the command history.
        (void)app.run("parameters",
                      nlohmann::json{{"name", name},
                                     {"expr", std::string(zendral_base::utf8::trim(expr))}});
        break;
    case Outcome::Cancel:
        cache.act.reset();
        break;
    }
}

} // namespace zendral_ui::parametric
