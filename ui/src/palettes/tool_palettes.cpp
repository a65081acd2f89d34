// The Tool Sets palette: its two tool tables, the panel drawn from them and
// the requests its controls make, carried out after the whole palette is
// drawn.
#include "palettes/tool_palettes.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "../chrome/chrome_paint.hpp"
#include "chrome/icons.hpp"
#include "i18n/rtl.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/ui_commands.hpp"
#include "zendral_ui/app/ui_state.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::palettes {

namespace {

using icons::Icon;

// In these tables the first text is the command and the second the label. The command is the key
// for starting, enabling and hiding a tool, so changing one detaches it from entries already in
// the hidden list. A category's main tools get large buttons and its others small ones.
constexpr Tool kDrawMain[] = {{Icon::Line, "line", "Line"},
                              {Icon::Polyline, "pline", "Polyline"},
                              {Icon::Circle, "circle", "Circle"},
                              {Icon::Rectangle, "rectang", "Rectangle"}};
// Small buttons run eight to a row, so these eleven take two rows, of eight and three.
constexpr Tool kDrawMore[] = {{Icon::Arc, "arc", "Arc"},
                              {Icon::Spline, "spline", "Spline"},
                              {Icon::ConstructionLine, "xline", "Construction Line"},
                              {Icon::Ray, "ray", "Ray"},
                              {Icon::Ellipse, "ellipse", "Ellipse"},
                              {Icon::Polygon, "polygon", "Polygon"},
                              {Icon::Point, "point.multiple", "Multiple Point"},
                              {Icon::Donut, "donut", "Donut"},
                              {Icon::RevisionCloud, "revcloud", "Revision Cloud"},
                              {Icon::Region, "region", "Region"},
                              {Icon::Wipeout, "wipeout", "Wipeout"}};
constexpr Tool kHatchMain[] = {{Icon::Hatch, "hatch", "Hatch"},
                               {Icon::Gradient, "gradient", "Gradient"},
                               {Icon::Boundary, "boundary", "Boundary"}};
constexpr Tool kBlockMain[] = {{Icon::CreateBlock, "block", "Create Block"},
                               {Icon::InsertBlock, "insert", "Insert Block"},
                               {Icon::BlockEditor, "bedit", "Block Editor"},
                               {Icon::DefineAttributes, "attdef", "Define Attributes"}};
constexpr Tool kModifyMain[] = {{Icon::Move, "move", "Move"}};
// Eighteen tools make small rows of 8, 8 and 2. With nothing hidden the category is 148 px high:
// 22 header, 4 + 40 for the large row, 3 x 25 for the small rows, 6 below and 1 for the line.
constexpr Tool kModifyMore[] = {{Icon::Copy, "copy", "Copy"},
                                {Icon::Rotate, "rotate", "Rotate"},
                                {Icon::Trim, "trim", "Trim"},
                                {Icon::Fillet, "fillet", "Fillet"},
                                {Icon::ArrayRect, "arrayrect", "Rectangular Array"},
                                {Icon::Mirror, "mirror", "Mirror"},
                                {Icon::Scale, "scale", "Scale"},
                                {Icon::Extend, "extend", "Extend"},
                                {Icon::Offset, "offset", "Offset"},
                                {Icon::ArrayPolar, "arraypolar", "Polar Array"},
                                {Icon::Stretch, "stretch", "Stretch"},
                                {Icon::Chamfer, "chamfer", "Chamfer"},
                                {Icon::Explode, "explode", "Explode"},
                                {Icon::Break, "break", "Break"},
                                {Icon::Join, "join", "Join"},
                                {Icon::Erase, "erase", "Erase"},
                                {Icon::Lengthen, "lengthen", "Lengthen"},
                                {Icon::MatchProp, "matchprop", "Match Properties"}};
constexpr Tool kTextMain[] = {{Icon::Text, "text", "Single Line Text"},
                              {Icon::MText, "mtext", "Multiline Text"}};
// The table command is also in the Table category. Hiding goes by command, so hiding it in one
// place hides it in both.
constexpr Tool kTextMore[] = {{Icon::Table, "table", "Table"},
                              {Icon::Find, "find", "Find and Replace"}};
constexpr Tool kDimMain[] = {{Icon::DimLinear, "dimlinear", "Linear"},
                             {Icon::DimAligned, "dimaligned", "Aligned"}};
constexpr Tool kDimMore[] = {{Icon::DimRadius, "dimradius", "Radius"},
                             {Icon::DimDiameter, "dimdiameter", "Diameter"},
                             {Icon::DimAngular, "dimangular", "Angular"},
                             {Icon::DimArc, "dimarc", "Arc Length"},
                             {Icon::DimOrdinate, "dimordinate", "Ordinate"},
                             {Icon::DimBaseline, "dimbaseline", "Baseline"},
                             {Icon::DimContinue, "dimcontinue", "Continue"},
                             {Icon::QuickDim, "qdim", "Quick Dimension"}};
constexpr Tool kLeaderMain[] = {{Icon::Multileader, "mleader", "Multileader"}};
constexpr Tool kLeaderMore[] = {{Icon::AddLeader, "mleaderedit", "Add Leader"},
                                {Icon::RemoveLeader, "mleaderedit.remove", "Remove Leader"},
                                {Icon::AlignLeaders, "mleaderalign", "Align"}};
constexpr Tool kTableMain[] = {{Icon::Table, "table", "Table"}};
constexpr Tool kParamMain[] = {{Icon::AutoConstrain, "autoconstrain", "Auto Constrain"}};
constexpr Tool kParamMore[] = {{Icon::Coincident, "gccoincident", "Coincident"},
                               {Icon::Parallel, "gcparallel", "Parallel"},
                               {Icon::Perpendicular, "gcperpendicular", "Perpendicular"},
                               {Icon::Horizontal, "gchorizontal", "Horizontal"},
                               {Icon::Vertical, "gcvertical", "Vertical"},
                               {Icon::Tangent, "gctangent", "Tangent"},
                               {Icon::Concentric, "gcconcentric", "Concentric"},
                               {Icon::Equal, "gcequal", "Equal"}};

// The modelling tools borrow the icons of other buttons.
constexpr Tool kPrimitivesMain[] = {{Icon::Blocks, "box", "Box"},
                                    {Icon::Circle, "cylinder", "Cylinder"},
                                    {Icon::Polygon, "pyramid", "Pyramid"}};
constexpr Tool kPrimitivesMore[] = {{Icon::Ellipse, "sphere", "Sphere"},
                                    {Icon::Donut, "torus", "Torus"},
                                    {Icon::Arc, "cone", "Cone"}};
constexpr Tool kSolidMain[] = {{Icon::Extend, "extrude", "Extrude"},
                               {Icon::Rotate, "revolve", "Revolve"}};
constexpr Tool kSolidMore[] = {{Icon::Spline, "sweep", "Sweep"}, {Icon::Offset, "loft", "Loft"}};
constexpr Tool kBooleanMain[] = {{Icon::Join, "union", "Union"},
                                 {Icon::Trim, "subtract", "Subtract"},
                                 {Icon::Region, "intersect", "Intersect"}};
constexpr Tool kViewMain[] = {{Icon::Orbit, "3dorbit", "Orbit"},
                              {Icon::ZoomExtents, "zoom.extents", "Zoom Extents"}};

} // namespace

// Categories are drawn in this order. The name is the title's translation key, part of the ImGui
// ids and the key in the collapsed list, so it must stay unique across both tables and
// untranslated.
const std::array<ToolCategory, 9> DRAFTING_TOOLS = {{
    {"Draw", kDrawMain, kDrawMore},
    {"Hatch", kHatchMain, {}},
    {"Block", kBlockMain, {}},
    {"Modify", kModifyMain, kModifyMore},
    {"Text", kTextMain, kTextMore},
    {"Dimension", kDimMain, kDimMore},
    {"Leader", kLeaderMain, kLeaderMore},
    {"Table", kTableMain, {}},
    {"Parametric", kParamMain, kParamMore},
}};

const std::array<ToolCategory, 4> MODELING_TOOLS = {{
    {"Primitives", kPrimitivesMain, kPrimitivesMore},
    {"Solid", kSolidMain, kSolidMore},
    {"Boolean", kBooleanMain, {}},
    {"View", kViewMain, {}},
}};

// Anything but "Drafting", an empty text included, selects the modelling set. With an unknown
// value those tools are shown although neither tab is highlighted.
std::span<const ToolCategory> shown_tools(std::string_view toolset_tab) {
    if (toolset_tab == "Drafting") return DRAFTING_TOOLS;
    return MODELING_TOOLS;
}

// The whole id must match, dotted suffix included, in the engine's command table or else in the
// interface's own list. A tool found in neither stays visible but disabled.
bool tool_enabled(std::string_view command) {
    if (zendral_engine::find_command(command) != nullptr) return true;
    const std::span<const menus::UiCommand> rows = menus::ui_commands();
    return std::any_of(rows.begin(), rows.end(),
                       [&](const menus::UiCommand& c) { return c.id == command; });
}

// Carries out what the controls asked for during drawing; requests that were not made leave the
// state untouched. The start request is not handled here but by toolsets().
void apply(UiState& state, const ToolRequests& r) {
    if (r.shown) {
        const auto& [command, show] = *r.shown;
        // Hiding adds the command only when it is absent, so repeated requests add no duplicates;
        // showing removes every copy.
        if (show) {
            std::erase(state.hiddenTools, command);
        } else if (std::find(state.hiddenTools.begin(), state.hiddenTools.end(), command) ==
                   state.hiddenTools.end()) {
            state.hiddenTools.push_back(command);
        }
    }
    if (!r.show_again.empty()) {
        // Only the listed commands are removed, so other categories keep theirs: with arc and copy
        // hidden, "Show All" under Draw leaves copy hidden.
        std::erase_if(state.hiddenTools, [&](const std::string& c) {
            return std::find(r.show_again.begin(), r.show_again.end(), c) != r.show_again.end();
        });
    }
    // One request serves both directions: a name in the list is taken out, which expands the
    // category, and a missing one is added.
    if (r.collapse) {
        auto& groups = state.collapsedGroups;
        if (const auto it = std::find(groups.begin(), groups.end(), *r.collapse);
            it != groups.end()) {
            groups.erase(it);
        } else {
            groups.push_back(*r.collapse);
        }
    }
}

namespace {

using chrome::detail::col;
using chrome::detail::tr;

// Height of the tab strip, which is also where the scroll area below it begins.
constexpr float kHeader = 28.0f;
constexpr float kTab = 92.0f;
// Height of a category's header row, and the whole of a collapsed category apart from its
// separator line.
constexpr float kCategory = 22.0f;

bool listed(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

constexpr float kTabText = 13.5f;

// A tab is as wide as its name needs in the interface language, and never
// narrower than the others' usual width.
float tab_width(const char* name) {
    // Leaves 8 px on either side of the text: 60 px of text needs 76 and gets the usual 92, while
    // 80.3 px gives 97 after rounding up.
    return std::max(kTab, std::ceil(chrome::detail::text_width(tr(name), kTabText) + 16.0f));
}

// Draws the tab from (x, y); the width it took.
float tab(UiState& state, const char* name, float x, float y, const theme::Tokens& t) {
    // Compared with the untranslated name, which is what the state stores. It is read before the
    // click is handled, so a newly chosen tab is highlighted from the next frame.
    const bool chosen = state.toolsetTab == name;
    const std::string shown = tr(name);
    const float w = tab_width(name);
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ImGui::PushID("ts");
    // The invisible button supplies the clicks and the id; the visible tab is painted over the
    // same rectangle through the draw list, which adds no item.
    const bool clicked = ImGui::InvisibleButton(name, ImVec2(w, kHeader));
    ImGui::PopID();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + kHeader),
                      col(chosen ? t.selected_bg : t.strip_bg));
    chrome::detail::text_centred(dl, shown, kTabText, x + w / 2, y + kHeader / 2,
                                 col(chosen ? t.text : t.text_dim));
    icons::describe_control(shown, chosen, true);
    const float text_w = chrome::detail::text_width(shown, kTabText);
    const float tx = x + (w - text_w) / 2;
    const float cy = y + kHeader / 2;
    // Text painted through the draw list has no item rectangle, so its box is worked out here from
    // the same centring as the painting.
    control::record_drawn_text(i18n::shown(shown),
                               {tx, cy - kTabText / 2, tx + text_w, cy + kTabText / 2},
                               {x, y, x + w, y + kHeader});
    // Written straight into the state, not through a request, so the tools drawn later in this
    // frame already belong to the new tab.
    if (clicked) state.toolsetTab = name;
    return w;
}

// One row of tool buttons from (x, y); a click asks for its command.
void tool_row(std::span<const Tool* const> tools, float x, float y, float size, float gap,
              ToolRequests& out) {
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const Tool& tool = *tools[i];
        // Buttons are placed by position rather than by layout: the large ones step 40 + 8 = 48 px
        // and the small ones 23 + 2 = 25 px.
        ImGui::SetCursorScreenPos(ImVec2(x + static_cast<float>(i) * (size + gap), y));
        const bool enabled = tool_enabled(tool.command);
        // Both ends are passed because a string view does not promise a terminating null.
        ImGui::PushID(tool.command.data(), tool.command.data() + tool.command.size());
        ImGui::BeginDisabled(!enabled);
        const icons::ButtonResponse r = icons::button(tool.icon, tool.label, false, size);
        ImGui::EndDisabled();
        ImGui::PopID();
        // Just noted here; the command starts once the whole palette is drawn.
        if (r.clicked && enabled) out.start = std::string(tool.command);
    }
}

// The gear's popup: a check box per tool and "Show All". Clicking the gear
// again closes it, though the press on the gear already closed it as a
// click outside: whether it was open when the gear was pressed decides.
// True while the pointer is on the gear or holds it.
bool gear(const ToolCategory& cat, const UiState& state, float cx, float cy, ImVec2 spacing,
          ToolRequests& out) {
    ImGui::PushID("ts_gear");
    const std::string name(cat.name);
    ImGui::PushID(name.c_str());
    // Two flags per category live in the window's storage; their ids are made under the category's
    // name, so the gears do not share them.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID was_open = ImGui::GetID("was_open");
    const ImGuiID pressed_open = ImGui::GetID("pressed_open");
    ImGui::SetCursorScreenPos(ImVec2(cx - 6.5f, cy - 6.5f));
    const bool clicked = ImGui::InvisibleButton("gear", ImVec2(13, 13));
    // At this point was_open still holds the previous frame's answer, since it is rewritten
    // further down. Moving this after that write would lose the state the press has to remember.
    if (ImGui::IsItemActivated()) storage->SetBool(pressed_open, storage->GetBool(was_open));
    // Counting the held state keeps the gear in charge of the pointer even when it slides off
    // during a press.
    const bool on_gear = ImGui::IsItemHovered() || ImGui::IsItemActive();
    icons::paint(ImGui::GetWindowDrawList(), {cx - 5.5f, cy - 5.5f, cx + 5.5f, cy + 5.5f},
                 Icon::Settings, false);
    icons::describe_control(name + " options", std::nullopt, false);
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s",
                          i18n::shown(tr("Show and hide the tools of this category")).c_str());
    }
    if (clicked) {
        // Popup open: the press stores true, so the release does not open it again. Popup closed:
        // the press stores false and the release opens it. OpenPopup() and BeginPopup() need the
        // same id stack to mean the same popup.
        if (!storage->GetBool(pressed_open)) ImGui::OpenPopup("ts_gear_popup");
        storage->SetBool(pressed_open, false);
    }
    // Puts the popup's top left corner at the bottom left corner of the 13 px gear.
    ImGui::SetNextWindowPos(ImVec2(cx - 6.5f, cy + 6.5f));
    const bool open = ImGui::BeginPopup("ts_gear_popup");
    storage->SetBool(was_open, open);
    if (open) {
        // The palette sets item spacing to zero for its own layout; the popup gets back the
        // spacing saved before that.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, spacing);
        ImGui::TextUnformatted(i18n::shown(tr("Show in Tool Sets")).c_str());
        for (const auto tools : {cat.main, cat.more}) {
            for (const Tool& tool : tools) {
                // The check box flips this local copy. The new value goes out as a request, and
                // the hidden list itself stays as it is until apply().
                bool shown = !listed(state.hiddenTools, tool.command);
                const std::string label = std::string(tool.label) + "##" + std::string(tool.command);
                if (ImGui::Checkbox(label.c_str(), &shown)) {
                    out.shown = std::pair{std::string(tool.command), shown};
                }
                control::record_last_item(tool.label, "checkbox", shown);
            }
        }
        const std::string all = tr("Show All");
        if (ImGui::Button(i18n::shown(all).c_str())) {
            out.show_again.clear();
            // Takes the category's tools whether hidden or not; apply() ignores those that are not
            // in the hidden list.
            for (const auto tools : {cat.main, cat.more})
                for (const Tool& tool : tools) out.show_again.emplace_back(tool.command);
        }
        control::record_last_item("Show All", "button", std::nullopt);
        ImGui::PopStyleVar();
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
    return on_gear;
}

// Draws one category at the cursor and moves the cursor below it. The state is read-only here, so
// clicks leave through the requests.
void category(const ToolCategory& cat, const UiState& state, float left, float right,
              ImVec2 spacing, ToolRequests& out, const theme::Tokens& t) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool collapsed = listed(state.collapsedGroups, cat.name);
    const std::string name(cat.name);
    const std::string shown = tr(cat.name);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float y = top.y;
    // ImGui does not accept an invisible button of zero width, so a squeezed panel still gets 1
    // px.
    const float width = std::max(right - left, 1.0f);
    ImGui::PushID("ts_category");
    ImGui::PushID(name.c_str());
    ImGui::SetCursorScreenPos(ImVec2(left, y));
    const bool header_clicked = ImGui::InvisibleButton("header", ImVec2(width, kCategory));
    // Lets the gear, which is submitted later over the same area, receive the pointer. Without it
    // the header would keep the hover and the gear could not be clicked.
    ImGui::SetItemAllowOverlap();
    icons::describe_control(shown, !collapsed, false);
    ImGui::PopID();
    ImGui::PopID();
    const float mid = y + kCategory / 2;
    icons::paint(dl, {left + 5.5f, mid - 5.5f, left + 16.5f, mid + 5.5f},
                 collapsed ? Icon::ChevronRight : Icon::ChevronDown, false);
    chrome::detail::text_left(dl, shown, 12.5f, left + 22.0f, mid, col(t.text));
    // The gear sits over the header; a click on it is not the header's.
    const bool on_gear = gear(cat, state, right - 12.0f, mid, spacing, out);
    float next = y + kCategory;
    if (header_clicked && !on_gear) out.collapse = name;

    if (!collapsed) {
        // A tool may be in two categories: its buttons are told apart by
        // their category.
        ImGui::PushID("ts_tools");
        ImGui::PushID(name.c_str());
        std::vector<const Tool*> row;
        // Hidden tools are filtered out before layout, so the remaining buttons close up without
        // holes. The pointers refer to the static tables and stay valid.
        for (const Tool& tool : cat.main)
            if (!listed(state.hiddenTools, tool.command)) row.push_back(&tool);
        next += 4.0f;
        tool_row(row, left + 8.0f, next, 40.0f, 8.0f, out);
        // With every large tool hidden the row takes no height, and the small rows move up.
        if (!row.empty()) next += 40.0f;
        std::vector<const Tool*> more;
        for (const Tool& tool : cat.more)
            if (!listed(state.hiddenTools, tool.command)) more.push_back(&tool);
        for (std::size_t at = 0; at < more.size(); at += 8) {
            next += 2.0f;
            // The last row takes what is left: for eleven tools the rows start at 0 and 8 and hold
            // 8 and 3.
            const std::size_t n = std::min<std::size_t>(8, more.size() - at);
            tool_row(std::span(more).subspan(at, n), left + 8.0f, next, 23.0f, 2.0f, out);
            next += 23.0f;
        }
        ImGui::PopID();
        ImGui::PopID();
        next += 6.0f;
    }
    // The half pixel centres the 1 px line on a pixel row, so it is not smeared over two.
    dl->AddLine(ImVec2(left + 6.0f, next + 0.5f), ImVec2(right - 6.0f, next + 0.5f), col(t.border),
                1.0f);
    next += 1.0f;
    // The buttons were placed by hand, so the cursor returns to the top and one spacer of the full
    // height is submitted. That sets where the next category starts and how far the area scrolls;
    // a collapsed category measures 22 + 1 = 23 px.
    ImGui::SetCursorScreenPos(ImVec2(left, y));
    ImGui::Dummy(ImVec2(width, next - y));
}

} // namespace

void toolsets(CadApp& app) {
    UiState& state = app.ui_state;
    const theme::Tokens t = theme::Tokens::get();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float width = std::max(avail.x, 1.0f);
    const float height = std::max(avail.y, 1.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Painted first, because the draw list stacks shapes in the order they are added.
    dl->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + height), col(t.panel_bg));

    // The header: two tabs, the rest of the row, the collapse button.
    const float drafting = tab(state, "Drafting", origin.x, origin.y, t);
    const float modeling = tab(state, "Modeling", origin.x + drafting, origin.y, t);
    const float rest = origin.x + drafting + modeling;
    // In a narrow panel the tabs may already fill the row, and there is then nothing left to
    // paint.
    if (origin.x + width > rest) {
        dl->AddRectFilled(ImVec2(rest, origin.y), ImVec2(origin.x + width, origin.y + kHeader),
                          col(t.strip_bg));
    }
    const float cx = origin.x + width - 14.0f;
    const float cy = origin.y + kHeader / 2;
    ImGui::SetCursorScreenPos(ImVec2(cx - 7.0f, cy - 7.0f));
    // Clears the flag only; the rest of the palette is still drawn in this frame.
    if (ImGui::InvisibleButton("ts_collapse", ImVec2(14, 14))) state.showToolsets = false;
    icons::paint(dl, {cx - 7.0f, cy - 7.0f, cx + 7.0f, cy + 7.0f}, Icon::ChevronLeft, false);
    const std::string collapse = tr("Collapse Tool Sets");
    icons::describe_control(collapse, std::nullopt, false);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(collapse).c_str());

    // The categories of the chosen set in a scroll area.
    ToolRequests requests;
    // Has to be read before the zero spacing is pushed below, or the popups would get zero too.
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kHeader));
    const float body = std::max(height - kHeader, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    // Needed just while the child window opens. Both branches pop it once, which keeps the style
    // stack balanced, while the item spacing stays pushed until after EndChild().
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::BeginChild("ts_scroll", ImVec2(width, body), false,
                          ImGuiWindowFlags_NoBackground)) {
        ImGui::PopStyleVar(); // the popups keep their padding
        const float left = ImGui::GetCursorScreenPos().x;
        // Measured inside the child window, so a visible scroll bar is already left out and the
        // gears do not end up under it.
        const float right = left + ImGui::GetContentRegionAvail().x;
        for (const ToolCategory& cat : shown_tools(state.toolsetTab)) {
            category(cat, state, left, right, spacing, requests, t);
        }
    } else {
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();

    // Applied after the loop, so the buttons and check boxes of one frame are drawn from the same
    // lists; the changes show in the next frame.
    apply(state, requests);
    if (requests.start) {
        // Text left half typed on the command line is dropped before the tool's command starts.
        app.cmdline.buffer.clear();
        app.start(*requests.start);
    }
}

} // namespace zendral_ui::palettes
