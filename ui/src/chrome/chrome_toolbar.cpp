// The main toolbar: a strip across the top of the window with the commands
// used most, in eight groups. Groups that do not fit go to a drop-down menu
// at the end of the row; a window too narrow even for that scrolls the whole
// toolbar sideways.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "chrome/chrome.hpp"
#include "chrome/icons.hpp"
#include "chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "menus/shortcuts.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::chrome {

using namespace detail;
using icons::Icon;

namespace {

// Fields in order: the command handed to CadApp::start, the English label given to tr, the icon,
// the shortcut if there is one and, in some entries, the reason the command can't be used. The row
// shows or hides a group as a whole.
constexpr std::array<ToolbarButton, 4> kFileGroup{{
    {"new", "New Drawing", Icon::New, "Cmd+N"},
    {"open", "Open", Icon::Open, "Cmd+O"},
    {"qsave", "Save", Icon::Save, "Cmd+S"},
    {"saveas", "Save As", Icon::SaveAs, std::nullopt},
}};
constexpr std::array<ToolbarButton, 2> kUndoGroup{{
    {"u", "Undo", Icon::Undo, "Cmd+Z"},
    {"redo", "Redo", Icon::Redo, "Cmd+Shift+Z"},
}};
constexpr std::array<ToolbarButton, 4> kPlotGroup{{
    {"plot", "Print", Icon::Plot, std::nullopt},
    {"publish", "Batch Publish", Icon::Publish, std::nullopt},
    {"pagesetup", "Page Setup Manager", Icon::PageSetup, std::nullopt},
    {"preview", "Plot Preview", Icon::Preview, std::nullopt},
}};
// Attach and Share carry a reason, so they stay in view but dimmed, yield no command when clicked,
// and show the reason after their label in the tooltip.
constexpr std::array<ToolbarButton, 4> kExchangeGroup{{
    {"import", "Import", Icon::Import, std::nullopt},
    {"export", "Export", Icon::Export, std::nullopt},
    {"attach", "Attach", Icon::Attach, std::nullopt,
     "Raster images and underlays can't be shown yet"},
    {"share", "Share", Icon::Share, std::nullopt, "There is no online service to share through"},
}};
constexpr std::array<ToolbarButton, 3> kViewGroup{{
    {"zoom.window", "Zoom Window", Icon::ZoomWindow, std::nullopt},
    {"pan", "Pan", Icon::Pan, std::nullopt},
    {"3dorbit", "Orbit", Icon::Orbit, std::nullopt, "Drawings are shown in plan view only"},
}};
constexpr std::array<ToolbarButton, 4> kPanelGroup{{
    {"zoom.extents", "Zoom Extents", Icon::ZoomExtents, std::nullopt},
    {"ui.toggle.palettes", "Properties", Icon::Properties, std::nullopt},
    {"ui.dialog.layers", "Layer Properties Manager", Icon::Layers, std::nullopt},
    {"ui.dialog.blocks", "Blocks", Icon::Blocks, std::nullopt},
}};
constexpr std::array<ToolbarButton, 3> kInquiryGroup{{
    {"dist", "Measure Distance", Icon::MeasureDistance, std::nullopt},
    {"list", "List", Icon::List, std::nullopt},
    {"area", "Area", Icon::Area, std::nullopt},
}};
constexpr std::array<ToolbarButton, 1> kHelpGroup{{
    {"ui.dialog.about", "Help", Icon::Help, std::nullopt},
}};


// The factor 0.6 and the radius 3 repeat the values of icon_button_style in icons.cpp, which the
// scrolling strip uses; change them together.
void hover_fill(ImDrawList* dl, const Rect& r, const theme::Tokens& t) {
    dl->AddRectFilled(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y), col(strength(t.hover_bg, 0.6)),
                      3.0f);
}

// One button of the row; true when clicked.
bool row_button(ImDrawList* dl, const ToolbarButton& b, const Rect& r, const theme::Tokens& t,
                bool apple) {
    // "##button" is the same for the whole row, so the command on the ID stack is what tells the
    // buttons apart. The string_view is pushed by its two ends, as it need not be null-terminated.
    ImGui::PushID("tb");
    ImGui::PushID(b.command.data(), b.command.data() + b.command.size());
    const bool off = b.unavailable.has_value();
    if (off) ImGui::BeginDisabled();
    // This becomes the last ImGui item, which describe_control and IsItemHovered below refer to,
    // so no other item may be submitted in between.
    const bool clicked = hit_area("##button", r);
    const std::string tip = toolbar_tooltip(b, apple);
    // The fill enters the draw list before the icon and so lies behind it.
    if (pointer_over(r) && !off) hover_fill(dl, r, t);
    icons::paint(dl, inset(r, 4.0f), b.icon, off);
    icons::describe_control(tip, std::nullopt, false);
    // A disabled item normally reports no hover; the flag lets an unavailable button still explain
    // itself. The "%s" keeps a percent sign in a translation from being read as a format.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", i18n::shown(tip).c_str());
    if (off) ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::PopID();
    return clicked && !off;
}

// The drop-down button and its menu of the hidden groups; the chosen
// entry's command, if any.
std::optional<std::string_view> more_menu(ImDrawList* dl, const Rect& r, const theme::Tokens& t,
                                          std::span<const std::size_t> hidden) {
    // The view returned points into the constant button tables, so it stays valid after the menu
    // closes.
    std::optional<std::string_view> chosen;
    ImGui::PushID("toolbar_more");
    const bool clicked = hit_area("toolbar_more", r);
    const std::string label = tr("More toolbar commands");
    icons::describe_control(label, std::nullopt, false);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(label).c_str());
    // The name has to match the one in BeginPopup below, at the same depth of the ID stack,
    // because ImGui derives the popup's ID from both.
    toggle_popup("toolbar_more_menu", clicked);
    if (pointer_over(r)) hover_fill(dl, r, t);
    const float cx = (r.min_x + r.max_x) / 2.0f;
    const float cy = (r.min_y + r.max_y) / 2.0f;
    for (const float dx : {-5.0f, 0.0f, 5.0f}) dl->AddCircleFilled(iv(cx + dx, cy), 1.5f, col(t.text));

    // Hangs the menu from the button's lower left corner. The position applies to the next window
    // begun, so it must directly precede BeginPopup.
    ImGui::SetNextWindowPos(iv(r.min_x, r.max_y));
    const bool open = ImGui::BeginPopup("toolbar_more_menu");
    note_popup(open);
    if (open) {
        for (std::size_t k = 0; k < hidden.size(); ++k) {
            // Separators stand between groups, not before the first: three hidden groups get two.
            if (k > 0) ImGui::Separator();
            for (const ToolbarButton& b : TOOLBAR_GROUPS[hidden[k]]) {
                const std::string entry = tr(b.label);
                ImGui::PushID(b.command.data(), b.command.data() + b.command.size());
                const bool off = b.unavailable.has_value();
                if (ImGui::MenuItem(i18n::shown(entry).c_str(), nullptr, false, !off))
                    chosen = b.command;
                // Available entries get no tooltip here. The false for apple affects just the
                // shortcut text, and none of the unavailable entries has a shortcut.
                if (off && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                    ImGui::SetTooltip("%s", i18n::shown(toolbar_tooltip(b, false)).c_str());
                control::record_last_item(entry, "button", std::nullopt);
                ImGui::PopID();
            }
        }
        // EndPopup belongs to a BeginPopup that returned true, unlike EndChild and End, which are
        // due whatever their Begin returned.
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return chosen;
}

// Every group in a sideways-scrolling area, for a window too narrow for
// the row.
std::optional<std::string_view> scrolling_strip(const Rect& row) {
    std::optional<std::string_view> chosen;
    ImGui::SetCursorScreenPos(iv(row.min_x + 4.0f, row.min_y));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, iv(kToolbarButtonGap, 0.0f));
    // The lower bound of 1 matters because ImGui takes a child width of 0 or less as relative to
    // the space left. A row 6 wide would otherwise ask for -2.
    ImGui::BeginChild("toolbar_small", iv(std::max(row.width() - 8.0f, 1.0f), row.height()),
                      false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::SetCursorPosY(4.0f);
    for (const ToolbarGroup& group : TOOLBAR_GROUPS) {
        for (const ToolbarButton& b : group) {
            // icons::button finds out from the ImGui context that it is disabled and dims its
            // icon, so BeginDisabled has to come first.
            if (b.unavailable) ImGui::BeginDisabled();
            if (icons::button(b.icon, b.label, false, kToolbarButton).clicked && !b.unavailable)
                chosen = b.command;
            if (b.unavailable) ImGui::EndDisabled();
            ImGui::SameLine();
        }
        // Replaces the gap set by the SameLine after the last button rather than adding to it,
        // since both measure from the end of that button.
        ImGui::SameLine(0.0f, kToolbarGroupGap);
    }
    // Ends the line that the last SameLine left open.
    ImGui::NewLine();
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    return chosen;
}

} // namespace

// Left to right order of the row. The positions here are the group indices used by
// toolbar_group_widths and by the visible and hidden lists of the fit.
const std::array<ToolbarGroup, kToolbarGroupCount> TOOLBAR_GROUPS{
    kFileGroup, kUndoGroup,    kPlotGroup,    kExchangeGroup,
    kViewGroup, kPanelGroup,   kInquiryGroup, kHelpGroup,
};

// A group of n buttons has n - 1 gaps inside it, hence the one gap taken off: four buttons count
// three gaps, a single button none.
std::array<float, kToolbarGroupCount> toolbar_group_widths() {
    std::array<float, kToolbarGroupCount> widths{};
    for (std::size_t i = 0; i < kToolbarGroupCount; ++i)
        widths[i] = static_cast<float>(TOOLBAR_GROUPS[i].size()) *
                        (kToolbarButton + kToolbarButtonGap) -
                    kToolbarButtonGap;
    return widths;
}

// The margin is taken off both ends, and a strip narrower than the two margins counts as 0 wide.
// An empty result makes title_and_toolbar fall back to the scrolling strip.
std::optional<loom_ui::layout::toolbar::ToolbarFit> fit_toolbar_row(float strip_width) {
    const std::array<float, kToolbarGroupCount> widths = toolbar_group_widths();
    const float available = std::max(0.0f, strip_width - 2.0f * kToolbarMargin);
    return loom_ui::layout::toolbar::fit_toolbar(widths, available, kToolbarGroupGap,
                                                 kToolbarMoreWidth);
}

// Builds "label (shortcut): reason", leaving out the parts that are absent. Untranslated, Share
// gives "Share: There is no online service to share through".
std::string toolbar_tooltip(const ToolbarButton& button, bool apple) {
    std::string text = tr(button.label);
    if (button.shortcut) text += " (" + menus::shortcut_label(*button.shortcut, apple) + ")";
    if (button.unavailable) text += ": " + tr(*button.unavailable);
    return text;
}

void title_and_toolbar(CadApp& app) {
    if (!app.ui_state.showToolbar) return;
    const theme::Tokens t = theme::Tokens::get();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, iv(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(col(t.chrome_bg)));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings;
    // A strip along the top edge that the menu bar and the rest leave free.
    const bool shown = ImGui::BeginViewportSideBar("zd_title_toolbar", ImGui::GetMainViewport(),
                                                   ImGuiDir_Up, kToolbarHeight, flags);
    // Popped right after the window begins, so that the zero padding and the background don't
    // carry over to the tooltips and the menu opened inside it.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    std::optional<std::string_view> chosen;
    if (shown) {
        const ImGuiWindow* win = ImGui::GetCurrentWindow();
        const Rect row{win->Pos.x, win->Pos.y, win->Pos.x + win->Size.x,
                       win->Pos.y + kToolbarHeight};
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const bool apple = menus::apple_keys();
        if (const auto fit = fit_toolbar_row(row.width())) {
            const float top = (row.min_y + row.max_y) / 2.0f - kToolbarButton / 2.0f;
            float x = row.min_x + kToolbarMargin;
            for (const auto& [group, width] : fit->visible) {
                for (const ToolbarButton& b : TOOLBAR_GROUPS[group]) {
                    const Rect r{x, top, x + kToolbarButton, top + kToolbarButton};
                    if (row_button(dl, b, r, t, apple)) chosen = b.command;
                    x += kToolbarButton + kToolbarButtonGap;
                }
                // x already stands one button gap past the last button; taking that off leaves
                // exactly the group gap before the next group or the drop-down button.
                x += kToolbarGroupGap - kToolbarButtonGap;
            }
            if (!fit->hidden.empty()) {
                const Rect more{x, top, x + fit->overflow_width, top + kToolbarButton};
                // Assigned only when the menu yields something, so that an empty result doesn't
                // wipe out a click in the row.
                if (auto c = more_menu(dl, more, t, fit->hidden)) chosen = c;
            }
        } else {
            chosen = scrolling_strip(row);
        }
    }
    // Due even when the strip isn't shown, or ImGui's window stack is left unbalanced.
    ImGui::End();
    // The command starts after End, once the toolbar's window and style changes are closed, so
    // whatever it does can't land inside the strip.
    if (chosen) app.start(*chosen);
}

} // namespace zendral_ui::chrome
