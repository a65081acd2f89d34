// The drawing tabs along the top of the window and the start page.
#include <imgui.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "chrome/chrome.hpp"
#include "chrome/icons.hpp"
#include "chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "menus/shortcut_menus.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"

namespace zendral_ui::chrome {

using namespace detail;
using nlohmann::json;

namespace {

// Leaves 6 points after the new drawing button, which ends at 46.
constexpr float kFirstTabX = 52.0f;
constexpr float kStartTabWidth = 110.0f;
constexpr float kDrawingTabWidth = 170.0f;
constexpr float kLabelInset = 8.0f;
constexpr float kLabelSize = 12.5f;

constexpr std::string_view kProductName = "Vantor CAD";
constexpr std::string_view kVersion = "0.6.2";

// The label is the key for translation and the id is what start_page compares after its loop. A
// new row needs a branch there too, or its button does nothing.
constexpr std::array<StartAction, 4> kStartActions{{
    {"Open...", "open"},
    {"New", "new"},
    {"New (metric)", "new.metric"},
    {"Open sample drawing", "sample"},
}};


// What the user did to one tab this frame. paint_tab only reports it; file_tabs acts once all the
// tabs are drawn.
struct TabClick {
    bool clicked = false;
    bool close = false;
};

// One tab from x to x + width over the strip's height; x advances by the
// width. The caller has pushed the tab's identity. A right-click on the tab
// opens the menu `menu` builds, when there is one.
TabClick paint_tab(CadApp& app, ImDrawList* dl, float& x, const Rect& strip,
                   const theme::Tokens& t, const std::string& label, bool modified, float width,
                   bool selected, bool closable, const shortcut_menus::Builder& menu = {}) {
    TabClick out;
    const Rect r{x, strip.min_y, x + width, strip.max_y};
    const float cy = (strip.min_y + strip.max_y) / 2.0f;
    out.clicked = hit_area("##tab", r);
    // The close button drawn over the tab takes the pointer where it is.
    ImGui::SetItemAllowOverlap();
    // Tests the rectangle rather than the item, so the tab still counts as hovered while the
    // pointer is on its close button, and the button doesn't vanish under it.
    const bool hovered = pointer_over(r);
    icons::describe_control(label, selected, true);
    if (menu) shortcut_menus::attach(app, "drawing_tab_menu", menu);

    dl->AddRectFilled(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y),
                      col(selected  ? t.selected_bg
                          : hovered ? t.chrome_bg
                                    : t.strip_bg));
    // Space kept at the right end, for the close button or just as a margin. It is kept even while
    // the button is hidden, so the label doesn't change length on hover.
    const float reserve = closable ? 24.0f : 8.0f;
    const ImU32 ink = col(selected ? t.text : t.text_dim);
    const std::string mark = modified ? "*" : "";
    const float m = mark.empty() ? 0.0f : text_width(mark, kLabelSize);
    // The mark's width is taken off before the label is cut, so a modified drawing keeps its
    // asterisk however long its name is. A closable tab of 170 leaves 170 - 8 - 24 = 138 for both.
    // A negative rest is treated as zero by elided.
    const Elided shown =
        elided(label, kLabelSize, std::max(0.0f, width - kLabelInset - reserve) - m);
    text_left(dl, shown.text, kLabelSize, x + kLabelInset, cy, ink);
    text_left(dl, mark, kLabelSize, x + kLabelInset + shown.width, cy, ink);
    // This has to come before the close button is submitted, because IsItemHovered refers to the
    // last item, which is still the tab.
    if (shown.elided && hovered && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s%s", label.c_str(), mark.c_str());

    if (closable && (selected || hovered)) {
        const float bx = x + width - 11.0f;
        // A square of 12 points that ends 5 short of the tab's right edge and so lies within the
        // 24 reserved.
        const Rect button{bx - 6.0f, cy - 6.0f, bx + 6.0f, cy + 6.0f};
        out.close = hit_area("x", button);
        icons::describe_control("Close " + label, std::nullopt, false);
        icons::paint(dl, button, icons::Icon::Close, false);
    }
    // The half point puts the one-point line inside the tab's last column, where the next tab's
    // background doesn't paint over it.
    dl->AddLine(iv(r.max_x - 0.5f, strip.min_y), iv(r.max_x - 0.5f, strip.max_y), col(t.border),
                1.0f);
    x += width;
    return out;
}

} // namespace

// Cuts the bars off the work area and returns what is left for the canvas or start page. The
// status bar takes its share first: in an area lower than the bar it gets all the height and the
// tab strip is left with none.
Rect bars(CadApp& app, Frame& frame, const Rect& work) {
    Rect central = work;
    if (app.ui_state.showStatusBar) {
        const float top = std::max(central.min_y, central.max_y - kStatusBarHeight);
        status_bar(app, frame, {central.min_x, top, central.max_x, central.max_y});
        central.max_y = top;
    }
    if (app.ui_state.showFileTabs) {
        const float bottom = std::min(central.max_y, central.min_y + kTabStripHeight);
        file_tabs(app, {central.min_x, central.min_y, central.max_x, bottom});
        central.min_y = bottom;
    }
    return central;
}

// With no drawing open the start page shows whatever startTab says, so the flag need not be set
// when the last drawing closes.
bool shows_start_page(const CadApp& app) {
    return !app.session.has_document() || app.ui_state.startTab;
}

// Paints the strip first and acts on the clicks afterwards. Switching, creating or closing a
// drawing inside the loop could change the very list it walks, so the loop only remembers indices.
void file_tabs(CadApp& app, const Rect& strip) {
    const theme::Tokens t = theme::Tokens::get();
    begin_panel("zd_file_tabs", strip);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(iv(strip.min_x, strip.min_y), iv(strip.max_x, strip.max_y), col(t.strip_bg));
    const float l = strip.min_x;
    const float top = strip.min_y;
    icons::paint(dl, {l + 5, top + 5, l + 21, top + 21}, icons::Icon::Tiles, false);

    const Rect plus{l + 28, top + 4, l + 46, top + 22};
    const bool new_clicked = hit_area("tab+", plus);
    icons::describe_control("New Drawing", std::nullopt, false);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(tr("New Drawing")).c_str());
    icons::paint(dl, inset(plus, 2), icons::Icon::Plus, false);

    float x = l + kFirstTabX;
    const bool none_open = !app.session.has_document();
    ImGui::PushID("tab_start");
    // The Start tab has no close button and no menu, and is lit under the same condition as
    // shows_start_page.
    const TabClick start = paint_tab(app, dl, x, strip, t, tr("Start"), false, kStartTabWidth,
                                     app.ui_state.startTab || none_open, false);
    ImGui::PopID();

    std::optional<std::size_t> switch_to;
    std::optional<std::size_t> close_at;
    ImGui::PushID("tab");
    for (std::size_t i = 0; i < app.session.docs.size(); ++i) {
        // Copied: an entry of the tab's menu runs at once and may open a
        // drawing, which moves the others.
        const std::string name = app.session.docs[i].name;
        const bool dirty = app.session.docs[i].is_dirty();
        // While the start page shows, no drawing tab is lit, though the session still has a
        // current drawing.
        const bool selected = i == app.session.current && !app.ui_state.startTab;
        ImGui::PushID(static_cast<int>(i));
        const TabClick c = paint_tab(
            app, dl, x, strip, t, name, dirty, kDrawingTabWidth, selected, true,
            [i](CadApp& a) { return shortcut_menus::drawing_tab_entries(a, i); });
        ImGui::PopID();
        if (c.clicked) switch_to = i;
        if (c.close) close_at = i;
    }
    ImGui::PopID();
    end_panel();

    if (new_clicked) {
        app.start("new");
        app.ui_state.startTab = false;
    }
    if (start.clicked) app.ui_state.startTab = true;
    if (switch_to) {
        (void)app.run("document.switch", json{{"index", *switch_to}});
        // Cleared even when the clicked drawing was already the current one, since that click is
        // the way back from the start page.
        app.ui_state.startTab = false;
    }
    // Goes through a request rather than a direct close, and works on a tab that isn't the
    // selected one, as hovering is enough to show its button.
    if (close_at) app.request_close(*close_at);
}

std::span<const StartAction> start_actions() {
    return kStartActions;
}

// Works on the text alone and knows only the forward slash: "/a/b/c" gives "/a/b", "/a/b/" gives
// "/a", "/a" and "/" give "/", and a bare file name gives an empty string.
std::string parent_folder(std::string_view path) {
    // The last component is what follows the last separator, trailing
    // separators left aside.
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::size_t slash = path.substr(0, end).rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// Paints into the current window rather than opening a panel, so the caller must have begun one.
// Choices are collected while painting and carried out at the end.
void start_page(CadApp& app, const Rect& a) {
    const theme::Tokens t = theme::Tokens::get();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float left = a.min_x;
    const float top = a.min_y;
    // The left column is 300 wide, or the whole area when that is narrower, in which case the
    // second fill is skipped.
    dl->AddRectFilled(iv(left, top), iv(std::min(left + 300, a.max_x), a.max_y), col(t.strip_bg));
    if (a.max_x > left + 300)
        dl->AddRectFilled(iv(left + 300, top), iv(a.max_x, a.max_y), col(t.chrome_bg));

    text_left(dl, tr(kProductName), 28.0f, left + 34, top + 70, col(t.text));
    // The trailing space belongs to the translation key, so it must stay as it is in both places.
    text_left(dl, tr("Version ") + std::string(kVersion), 11.5f, left + 34, top + 98,
              col(t.text_muted));

    // A view is enough here, because the ids live in a constant table that outlasts the loop.
    std::optional<std::string_view> action;
    ImGui::PushID("start");
    for (std::size_t i = 0; i < kStartActions.size(); ++i) {
        const StartAction& s = kStartActions[i];
        // Rows of 34 at a pitch of 44 leave gaps of 10; the four buttons start at 140, 184, 228
        // and 272 below the top.
        const float y = top + 140 + 44.0f * static_cast<float>(i);
        const Rect r{left + 34, y, left + 254, y + 34};
        ImGui::PushID(s.id.data(), s.id.data() + s.id.size());
        if (hit_area("##action", r)) action = s.id;
        const std::string label = tr(s.label);
        icons::describe_control(label, std::nullopt, false);
        ImGui::PopID();
        dl->AddRect(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y),
                    col(pointer_over(r) ? t.text : t.text_dim), 2.0f, 0, 1.0f);
        text_left(dl, label, kLabelSize, r.min_x + 16, (r.min_y + r.max_y) / 2, col(t.text));
    }
    ImGui::PopID();

    const float rl = left + 336;
    text_left(dl, tr("Recent"), 22.0f, rl, top + 40 + 11.0f, col(t.text));

    // Holds a copy, because recent is a reference into the interface state and the path must stay
    // valid whatever happens to that list while the file opens.
    std::optional<std::string> open;
    const std::vector<std::string>& recent = app.ui_state.recentFiles;
    if (recent.empty()) {
        const float cx = (rl + a.max_x) / 2;
        const float cy = (top + 40 + a.max_y) / 2;
        text_centred(dl, tr("There is nothing here yet."), 18.0f, cx, cy, col(t.text));
        text_centred(dl, tr("To get started, create or open a drawing."), kLabelSize, cx, cy + 26,
                     col(t.text_dim));
    }
    // The list grows with the area up to 640 points. An area 1000 wide gives 1000 - 336 - 36 =
    // 628; when nothing is left the width is 0 and the loop draws no rows.
    const float w = std::clamp(a.max_x - rl - 36, 0.0f, 640.0f);
    ImGui::PushID("recent");
    for (std::size_t i = 0; i < recent.size() && w > 0.0f; ++i) {
        const float y = top + 84 + 46.0f * static_cast<float>(i);
        if (y >= a.max_y) break; // rows below the area are cut off
        const Rect r{rl, y, rl + w, y + 42};
        const std::string& path = recent[i];
        const std::string name = menus::file_name(path);
        // The index keeps rows apart that show the same file name from different folders.
        ImGui::PushID(static_cast<int>(i));
        if (hit_area("##row", r)) open = path;
        icons::describe_control(name, std::nullopt, false);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", zendral_base::utf8::lossy(path).c_str());
        ImGui::PopID();
        // Painted before the text, as the draw list stacks later calls on top.
        if (pointer_over(r))
            dl->AddRectFilled(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y),
                              col(strength(t.hover_bg, 0.5)), 2.0f);
        // Long names and folders are clipped at the row's edge instead of being shortened; the
        // tooltip shows the full path.
        dl->PushClipRect(iv(r.min_x + 2, r.min_y + 2), iv(r.max_x - 2, r.max_y - 2), true);
        text_left(dl, name, kLabelSize, rl + 10, y + 13, col(t.text));
        text_left(dl, zendral_base::utf8::lossy(parent_folder(path)), 11.5f, rl + 10, y + 30,
                  col(t.text_muted));
        dl->PopClipRect();
    }
    ImGui::PopID();

    // Runs after the last use of recent, with the id stack already balanced. An empty action
    // equals none of the ids below, so a frame without a click falls through.
    if (open) app.open_path(*open);
    if (action == "open") {
        app.start("ui.open");
    } else if (action == "new" || action == "new.metric") {
        // The choice made here is the user's choice of units for new drawings
        // (MEASUREINIT): File > New, Ctrl+N and the tab strip's button make
        // the same kind of drawing afterwards.
        const bool metric = action == "new.metric";
        zendral_engine::MEASUREINIT = metric ? 1 : 0;
        (void)app.run("new", metric ? json{{"metric", true}} : json::object());
        app.ui_state.startTab = false;
    } else if (action == "sample") {
        app.start("ui.sample");
    }
}

} // namespace zendral_ui::chrome
