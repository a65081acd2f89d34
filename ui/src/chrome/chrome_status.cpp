// The status bar along the bottom of the window.
#include <imgui.h>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "canvas/vpscale.hpp"
#include "chrome/chrome.hpp"
#include "chrome/icons.hpp"
#include "chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "menus/shortcut_menus.hpp"
#include "names.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/snap/snap.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::chrome {

using namespace detail;
using icons::Icon;
using nlohmann::json;

namespace {

// The row number ties three things together: the button's place in the bar, the entry of
// lit_states that lights it, and the command a click starts. A row added or moved here needs the
// same change in lit_states, and each command must stay unique because it is also the button's id.
constexpr std::array<Toggle, kToggleCount> kToggles{{
    {"grid", Icon::Grid, "Grid (F7)"},
    {"snap", Icon::Snap, "Snap Mode (F9)"},
    {"ortho", Icon::Ortho, "Ortho Mode (F8)"},
    {"polar", Icon::Polar, "Polar Tracking (F10)"},
    {"isodraft", Icon::Isometric, "Isometric Drafting"},
    {"otrack", Icon::ObjectTracking, "Object Snap Tracking (F11)"},
    {"osnap", Icon::ObjectSnap, "Object Snap (F3)"},
    {"lwdisplay", Icon::Lineweight, "Show/Hide Lineweight"},
    {"transparencydisplay", Icon::Transparency, "Show/Hide Transparency"},
    {"dynmode", Icon::DynamicInput, "Dynamic Input (F12)"},
    {"qpmode", Icon::QuickProperties, "Quick Properties"},
    {"annovisible.toggle", Icon::AnnotationVisibility, "Annotation Visibility"},
    {"ui.noop", Icon::Workspace, "Workspace Switching"},
    {"ui.dialog.dsettings", Icon::Settings, "Drafting Settings"},
}};

constexpr float kTabLabelSize = 12.5f;
// Longer names are cut to this width with an ellipsis, so one long layout name can't push the
// other tabs out of the bar.
constexpr float kTabLabelMax = 150.0f;


void fill(ImDrawList* dl, const Rect& r, Color32 c, float rounding) {
    dl->AddRectFilled(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y), col(c), rounding);
}

// Refers to the item submitted last, so it has to follow its hit_area before another item is
// submitted. The text goes through "%s" because a layout name may contain a percent sign.
void tooltip(std::string_view text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(text).c_str());
}

// The list of tab names in a popup under the current id; a choice becomes
// the pending switch.
void layout_popup(const std::vector<std::string>& names, std::optional<std::size_t> current,
                  std::optional<std::string>& pending) {
    ImGui::SetNextWindowSize(ImVec2(200, 0));
    const bool open = ImGui::BeginPopup("popup");
    note_popup(open);
    if (!open) return;
    const float row = ImGui::GetTextLineHeightWithSpacing();
    // The list is as tall as its rows up to 360 points and scrolls beyond that.
    ImGui::BeginChild("##list",
                      ImVec2(0, std::min(360.0f, row * static_cast<float>(names.size()) + 4)));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index is the id, so rows that show the same text remain separate items.
        ImGui::PushID(static_cast<int>(i));
        const std::string shown = i == 0 ? tr("Model") : names[i];
        // The parameter names doesn't hide the namespace here, since a name before :: is looked up
        // among namespaces and types only. An empty current equals no index, so then no row is
        // marked.
        if (names::selectable(shown, current == i)) {
            // The stored name is passed on, not the translated label, because the "Model" tab is
            // looked up by its English name.
            pending = names[i];
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
    // The toolkit wants EndChild whatever BeginChild returned, but EndPopup only after a
    // BeginPopup that returned true, which is why a closed popup returns early above.
    ImGui::EndChild();
    ImGui::EndPopup();
}

} // namespace

std::span<const Toggle> toggles() {
    return kToggles;
}

// The values are listed in the row order of kToggles. The last two rows stand for actions without
// a state and are never lit.
std::array<bool, kToggleCount> lit_states(const zendral_engine::Settings& s,
                                          const zendral_model::Drawing* drawing) {
    bool anno = false;
    if (drawing != nullptr) {
        const zendral_model::HVal* v = drawing->header.get("ANNOALLVISIBLE");
        // Only an integer 0 counts as hidden. A header without the variable therefore lights the
        // toggle, while having no drawing at all leaves it dark.
        anno = !(v != nullptr && v->as_i64() == std::optional<std::int64_t>(0));
    }
    return {s.gridmode,
            s.snapmode,
            s.orthomode,
            s.polarmode,
            s.isodraft,
            s.otrack,
            s.osmode != 0 && (s.osmode & zendral_engine::snap::kOff) == 0,
            s.lwdisplay,
            s.transparencyDisplay,
            s.dynmode,
            s.qpmode,
            anno,
            false,
            false};
}

// Index 0 is "Model" even without a drawing, so callers may read the first name unchecked, and a
// layout's position among the layouts is its tab index minus one.
std::vector<std::string> layout_tab_names(const zendral_model::Drawing* drawing) {
    std::vector<std::string> names{"Model"};
    if (drawing == nullptr) return names;
    const auto& layouts = drawing->layouts;
    std::vector<std::size_t> order(layouts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorting indices leaves the shared drawing untouched, and the stable sort keeps layouts with
    // equal tabOrder in stored order: A, B, C with orders 2, 1, 1 give Model, B, C, A.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return layouts[a].tabOrder < layouts[b].tabOrder;
    });
    for (std::size_t i : order) names.push_back(layouts[i].name);
    return names;
}

std::optional<std::size_t> current_tab(std::span<const std::string> names, bool has_drawing,
                                       const std::optional<std::string>& layout) {
    if (!has_drawing) return std::nullopt;
    // A missing layout means model space. Both arms yield a temporary string, which the const
    // reference keeps alive to the end of the function.
    const std::string& wanted = layout ? *layout : std::string("Model");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return i;
    return std::nullopt;
}

// Picks the run of layout tabs to draw, as a half-open range of indices into widths. It starts at
// the first tab when the current one fits there, and otherwise slides right just far enough to end
// with the current tab.
TabWindow fit_layout_tabs(std::span<const float> widths, float avail,
                          std::optional<std::size_t> current) {
    const std::size_t n = widths.size();
    // An index past the end is treated as no current tab, which keeps the reads of widths below in
    // range.
    if (current && *current >= n) current.reset();
    const auto fit = [&](float room) {
        std::size_t e = 0;
        float sum = 0.0f;
        while (e < n && sum + widths[e] <= room) sum += widths[e++];
        std::size_t s = 0;
        if (current && *current >= e) {
            // The current tab is always shown; the window ends with it and
            // reaches leftwards as far as it fits.
            e = *current + 1;
            s = *current;
            // The current tab is taken without a test, so it is shown even when it alone is wider
            // than the room. With three widths of 100, room 250 and current 2, the first pass
            // stops at e = 2; then s moves from 2 to 1 and the window is [1, 3).
            float run = widths[s];
            while (s > 0 && run + widths[s - 1] <= room) run += widths[--s];
        }
        return TabWindow{s, e, false};
    };
    TabWindow w = fit(avail);
    if (w.last - w.first < n) {
        // Some tabs are left out, so the fit is repeated with 22 points less, the space status_bar
        // uses for the overflow button. The first pass can't reserve it, or a set of tabs that
        // just fits would lose one for nothing.
        w = fit(avail - 22.0f);
        w.overflow = true;
    }
    return w;
}

std::optional<std::string> coordinates_text(const std::optional<zendral_geom::Vec2>& cursor,
                                            const zendral_model::Drawing* drawing) {
    if (!cursor) return std::nullopt;
    std::int64_t units = 2;
    std::int64_t precision = 4;
    if (drawing != nullptr) {
        units = drawing->header.i64("LUNITS", 2);
        precision = drawing->header.i64("LUPREC", 4);
    }
    namespace u = zendral_engine::units;
    // The third coordinate is a constant zero, since the cursor is a 2D point. All three use the
    // drawing's own units and precision, or 2 and 4 when there is no drawing or the header lacks
    // them.
    return u::format_distance(cursor->x, units, precision) + ", " +
           u::format_distance(cursor->y, units, precision) + ", " +
           u::format_distance(0.0, units, precision);
}

// A message hides the coordinates until it is kStatusMessageMs old; at exactly that age it is
// already gone. With neither a message nor a cursor the area stays blank.
std::optional<Readout> readout(const std::optional<Status>& status, double now_ms,
                               const std::optional<std::string>& coordinates) {
    if (status && now_ms - status->time < kStatusMessageMs) return Readout{status->text, true};
    if (coordinates) return Readout{*coordinates, false};
    return std::nullopt;
}

// Paints the bar and handles its clicks in one pass, from left and right towards the middle: the
// groups at both ends fix the limits, the tabs take what fits between them, and the readout gets
// the rest. Names and lit states are read once near the start, so a layout created during the pass
// gets its tab in the next frame.
void status_bar(CadApp& app, Frame& frame, const Rect& bar) {
    const theme::Tokens t = theme::Tokens::get();
    const double now = now_ms();
    zendral_engine::Session& session = app.session;
    const bool has_doc = session.has_document();
    // A snapshot: commands run from the bar may replace the drawing.
    const std::shared_ptr<const zendral_model::Drawing> drawing =
        has_doc ? session.docs[session.current].drawing : nullptr;
    const std::optional<std::string> layout =
        has_doc ? session.layout_space() : std::optional<std::string>();

    begin_panel("zd_status", bar);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fill(dl, bar, t.chrome_bg, 0.0f);
    const float left = bar.min_x;
    const float top = bar.min_y;
    const float right = bar.max_x;
    const float bottom = bar.max_y;
    const float cy = (top + bottom) / 2.0f;

    // 1. A message fades back to the coordinates without input.
    if (app.status && now - app.status->time < kStatusMessageMs)
        frame.request_repaint(std::max(0.0, app.status->time + kStatusMessageMs - now) / 1000.0);

    // Tabs, both popups and the new layout button can all ask for a switch. They write here and
    // the command runs once after the tabs are drawn, so the last request wins and the tabs are
    // painted from one state.
    std::optional<std::string> pending_layout;
    std::optional<std::string_view> pending_command;

    // 3. Tab names and their labels.
    const std::vector<std::string> names = layout_tab_names(drawing.get());
    // Runs parallel to names: labels[i] is the cut and measured text of names[i], and its width
    // decides the tab's width.
    std::vector<Elided> labels;
    for (std::size_t i = 0; i < names.size(); ++i)
        labels.push_back(elided(i == 0 ? tr("Model") : names[i], kTabLabelSize, kTabLabelMax));
    const std::optional<std::size_t> current = current_tab(names, has_doc, layout);

    // 2. Left buttons.
    ImGui::PushID("sb");
    {
        const Rect r{left + 8, top + 4, left + 26, top + 22};
        ImGui::PushID("New layout");
        if (hit_area("##b", r)) (void)app.run("layout.new", json::object());
        icons::describe_control("New layout", std::nullopt, false);
        tooltip(tr("New layout"));
        icons::paint(dl, inset(r, 2), Icon::Plus, false);
        ImGui::PopID();
    }
    {
        const Rect r{left + 30, top + 4, left + 48, top + 22};
        ImGui::PushID("Layout list");
        const bool clicked = hit_area("##b", r);
        icons::describe_control("Layout list", std::nullopt, false);
        tooltip(tr("Layout list"));
        icons::paint(dl, inset(r, 2), Icon::Menu, false);
        // This must come before layout_popup, which begins the popup under the same id, so a popup
        // opened by the click can show in this same frame.
        toggle_popup("popup", clicked);
        layout_popup(names, current, pending_layout);
        ImGui::PopID();
    }
    ImGui::PopID();

    // 4. The lit states, from the settings as they are at the frame's start.
    const std::array<bool, kToggleCount> lit = lit_states(session.settings, drawing.get());

    // 5. Language button.
    {
        const Rect r{right - 44, cy - 9, right - 12, cy + 9};
        const bool clicked = hit_area("vtcad_lang", r);
        fill(dl, r, pointer_over(r) ? t.hover_bg : strength(t.toggle_on, 0.25), 3.0f);
        // While Arabic is active the label is EN and a click chooses English; in any other
        // language a click chooses Arabic.
        const bool arabic = app.language() == "ar";
        text_centred(dl, arabic ? "EN" : "\xD8\xB9", 11.5f, (r.min_x + r.max_x) / 2, cy,
                     col(t.text));
        if (clicked)
            app.ui_state.interfaceLanguage = arabic ? i18n::Preference::En : i18n::Preference::Ar;
    }

    // 6. Coordinates.
    const std::optional<std::string> coords = coordinates_text(app.canvas.cursor, drawing.get());

    // 7. Right group.
    float right_limit = right - 388;
    if (has_doc) {
        right_limit = annoscale::status(app, right - 388, cy);
        if (layout) {
            // Fetched from the session again rather than kept from the top, because a command run
            // by a button above may have changed the list of documents.
            const zendral_engine::DocState& doc = session.docs[session.current];
            const bool in_viewport = doc.active_viewport.has_value();
            const Rect r{right - 440, cy - 9, right - 386, cy + 9};
            const bool clicked = hit_area("mspace_toggle", r);
            const std::string label = tr(in_viewport ? "MODEL" : "PAPER");
            icons::describe_control(label, std::nullopt, false);
            tooltip(tr("Switch between model space in a viewport and paper space"));
            fill(dl, r, pointer_over(r) ? t.hover_bg : strength(t.toggle_on, 0.25), 3.0f);
            text_centred(dl, label, 11.5f, (r.min_x + r.max_x) / 2, cy, col(t.text));
            if (clicked) {
                (void)app.run(in_viewport ? "pspace" : "mspace", json::object());
                app.canvas.main_list.reset();
            }
            // right_limit is the left end of the group on the right. It moves left with each
            // control placed there, and both the tabs and the readout stop at it.
            right_limit = vpscale::status(app, right - 446, cy) - 10;
        }
    }

    // 8. Layout tabs.
    const float start = app.ui_state.showToolsets ? left + 232 : left + 60;
    // Keeps 150 points free for the readout. In a narrow bar the limit falls back to start, avail
    // turns negative, and at most the current layout tab is shown beside Model.
    const float limit = std::max(right_limit - 150, start);
    const float model_width = labels[0].width + 28;
    std::vector<float> widths;
    for (std::size_t i = 1; i < labels.size(); ++i) widths.push_back(labels[i].width + 28);
    // Model and the 22 points of the new layout button are drawn whatever the width, so they come
    // off first. With start 60, limit 1062 and a Model tab of 68, the layouts get 1062 - 60 - 68 -
    // 22 = 912.
    const float avail = limit - start - model_width - 22;
    // widths leaves out Model, so the index shifts down by one; Model itself as current tab needs
    // no place in the window.
    const std::optional<std::size_t> current_layout =
        current && *current > 0 ? std::optional<std::size_t>(*current - 1) : std::nullopt;
    const TabWindow window = fit_layout_tabs(widths, avail, current_layout);

    float x = start;
    // Draws at x and moves x on, so the order of the calls is the order of the tabs on screen.
    const auto draw_tab = [&](std::size_t i) {
        const Elided& label = labels[i];
        const Rect r{x, top + 1, x + label.width + 26, bottom - 1};
        const bool is_current = current == i;
        ImGui::PushID("lt");
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = hit_area("##tab", r);
        icons::describe_control(i == 0 ? tr("Model") : names[i], is_current, true);
        // The menu's builder holds its own copy of the name, so it doesn't refer to this frame's
        // list.
        shortcut_menus::attach(app, "layout_tab_menu", [name = names[i]](CadApp& a) {
            return shortcut_menus::layout_tab_entries(a, name);
        });
        if (label.elided) tooltip(i == 0 ? tr("Model") : names[i]);
        ImGui::PopID();
        ImGui::PopID();
        if (is_current) {
            fill(dl, r, t.selected_bg, 2.0f);
        } else if (pointer_over(r)) {
            fill(dl, r, strength(t.control_bg, 0.5), 2.0f);
        }
        text_left(dl, label.text, kTabLabelSize, x + 13, cy, col(is_current ? t.text : t.text_dim));
        if (clicked) pending_layout = names[i];
        // The rectangle is 26 wider than the label and 2 more separate the tabs. This sum must
        // equal the 28 used for widths, or the fitted window and the drawn tabs disagree.
        x += label.width + 28;
    };
    draw_tab(0);
    {
        const Rect r{x, top + 5, x + 16, top + 21};
        const bool clicked = hit_area("layout_plus", r);
        icons::describe_control("New layout", std::nullopt, false);
        tooltip(tr("New layout"));
        icons::paint(dl, inset(r, 2), Icon::Plus, false);
        if (clicked) {
            // The reply carries the new layout's name, which becomes the pending switch. A failed
            // command, or a reply without a string name, leaves the current layout as it is.
            const RunResult reply = app.run("layout.new", json::object());
            if (reply && reply->get().is_object()) {
                const json& value = reply->get();
                const auto name = value.find("name");
                if (name != value.end() && name->is_string())
                    pending_layout = name->get<std::string>();
            }
        }
        x += 22;
    }
    // The window counts layouts only, so each index moves up by one to skip Model.
    for (std::size_t i = window.first; i < window.last; ++i) draw_tab(i + 1);
    if (window.overflow) {
        const Rect r{x + 2, top + 5, x + 18, top + 21};
        // An id of its own keeps this button and its popup apart from the layout list at the left
        // end, which uses the same inner ids.
        ImGui::PushID("layout_more");
        const bool clicked = hit_area("##b", r);
        icons::describe_control("Layout list", std::nullopt, false);
        tooltip(tr("Layout list"));
        if (pointer_over(r)) fill(dl, r, strength(t.hover_bg, 0.5), 3.0f);
        icons::paint(dl, inset(r, 2), Icon::ChevronDown, false);
        toggle_popup("popup", clicked);
        layout_popup(names, current, pending_layout);
        ImGui::PopID();
        x += 22;
    }
    const float tabs_end = x;

    // 10. The layout switch, once.
    if (pending_layout) (void)app.run("layout.set", json{{"name", *pending_layout}});

    // 11. Readout; while a file is written off the interface thread, its
    // progress and a Cancel button (Escape cancels too) take its place.
    const std::string writing = session.writes.progress_text(std::chrono::steady_clock::now());
    Rect area{tabs_end + 8, top, right_limit, bottom};
    if (!writing.empty() && area.width() > 4) {
        const std::string cancel = tr("Cancel");
        // The 16 points are 8 of padding on each side of the word, matching the text offset below,
        // so the button fits its translation.
        const float cancel_w = text_width(cancel, kTabLabelSize) + 16.0f;
        const Rect button{area.max_x - cancel_w, cy - 10, area.max_x, cy + 10};
        ImGui::PushID("writing");
        const bool stop = hit_area("##cancel", button);
        icons::describe_control("Cancel", std::nullopt, false);
        fill(dl, button, pointer_over(button) ? t.hover_bg : strength(t.hover_bg, 0.5), 3.0f);
        text_left(dl, cancel, kTabLabelSize, button.min_x + 8.0f, cy, col(t.text));
        ImGui::PopID();
        const Rect text_area{area.min_x, top, button.min_x - 8.0f, bottom};
        if (text_area.width() > 4) {
            const Elided text = elided(writing, kTabLabelSize, text_area.width());
            text_left(dl, text.text, kTabLabelSize, text_area.min_x, cy, col(t.text));
            ImGui::SetCursorScreenPos(iv(text_area.min_x, top));
            // Painted text is no item, so an empty one of the same size stands in for it, and the
            // full progress text is recorded with it rather than the cut one.
            ImGui::Dummy(ImVec2(text_area.width(), bottom - top));
            control::record_last_text(writing);
        }
        if (stop) (void)session.writes.cancel(session);
        area.max_x = area.min_x; // the readout waits for the work to end
    }
    if (area.width() > 4) {
        if (const std::optional<Readout> shown = readout(app.status, now, coords)) {
            // Submitted only to give the tooltip an item to refer to; a click here does nothing.
            hit_area("status_readout", area);
            const Elided text = elided(shown->text, kTabLabelSize, area.width());
            if (shown->message) {
                text_left(dl, text.text, kTabLabelSize, area.min_x, cy, col(t.warning));
            } else {
                // Coordinates end at the right limit, so their end stays put while the digits
                // change; messages start at the left instead.
                text_left(dl, text.text, kTabLabelSize, right_limit - text.width, cy, col(t.text));
            }
            tooltip(shown->text);
        }
    }

    // 12. Toggles.
    ImGui::PushID("tg");
    for (std::size_t i = 0; i < kToggles.size(); ++i) {
        const Toggle& tg = kToggles[i];
        // Fourteen buttons at a pitch of 24 start 380 from the right edge. The last begins at
        // right - 68 and ends at right - 48, 4 points short of the language button. A further row
        // would run into it.
        const float tx = right - 380 + 24.0f * static_cast<float>(i);
        const Rect r{tx, cy - 10, tx + 20, cy + 10};
        ImGui::PushID(tg.command.data(), tg.command.data() + tg.command.size());
        const bool clicked = hit_area("##t", r);
        const std::string label = tr(tg.label);
        icons::describe_control(label, lit[i], false);
        tooltip(label);
        ImGui::PopID();
        if (lit[i]) {
            fill(dl, r, strength(t.toggle_on, 0.35), 3.0f);
            dl->AddLine(iv(tx + 4, cy + 9), iv(tx + 16, cy + 9), col(t.toggle_on), 1.5f);
        } else if (pointer_over(r)) {
            fill(dl, r, strength(t.hover_bg, 0.5), 3.0f);
        }
        icons::paint(dl, inset(r, 2.5f), tg.icon, false);
        // Only noted here, so that the loop and the panel are finished before the command can
        // change any state they read.
        if (clicked) pending_command = tg.command;
    }
    ImGui::PopID();
    end_panel();

    // 13. The toggle's command, last.
    if (pending_command) app.start(*pending_command);
}

} // namespace zendral_ui::chrome
