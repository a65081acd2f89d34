// The Options window: its tab bar, the Profiles tab, the shared widgets, and
// the end-of-frame step that applies the change set through `options`.
#include "options/options_dialog.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../dialogs/widgets.hpp"
#include "i18n/rtl.hpp"
#include "options/options.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::options::dialog {

namespace {

using nlohmann::json;
using chrome::detail::col;
using chrome::detail::tr;

constexpr float kMinTabHeight = 200.0f;
constexpr float kGridSpacingX = 14.0f;
constexpr float kGridSpacingY = 8.0f;

// Opens the two-column grid a tab draws its rows into.
bool begin_grid(const char* id) {
    return dialogs::ui::begin_grid(id, kGridSpacingX, kGridSpacingY);
}

void gap(float points) {
    ImGui::Dummy(ImVec2(0.0f, points));
}

// Draws from a copy of the live value. A click changes the copy and records an edit; the
// preference itself changes when dialog applies the change set.
void check_row(const std::string& label, bool on, const char* key, Changes& changes) {
    bool value = on;
    // ImGui derives the checkbox's identity from its label, so two rows in one window need
    // different labels.
    if (ImGui::Checkbox(i18n::shown(label).c_str(), &value)) changes.put(key, value);
    control::record_last_item(label, "checkbox", value);
}

// A click is only noted in chosen. The bar and the tab below it go on drawing the current tab for
// the rest of the frame, so the two agree.
void tab_bar(Tab current, std::optional<Tab>& chosen) {
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string label = tr(TABS[i].label);
        // ImGui does not display what follows ##, but it counts towards the identity, which keeps
        // a tab apart from another widget with the same words.
        const std::string id =
            i18n::shown(label) + "##zd_options_tab_" + std::string(TABS[i].name);
        // A Selectable without a width fills the rest of the line, which would leave no room for
        // the tabs placed after it with SameLine.
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        const bool selected = TABS[i].tab == current;
        if (ImGui::Selectable(id.c_str(), selected, 0, size)) chosen = TABS[i].tab;
        control::record_last_item(label, "tab", selected);
    }
}

// Reset goes into the change set like any other edit, while export and import only name a command
// for dialog to start once the frame's edits have been handed over.
void profiles(const CadApp& app, Changes& changes, std::optional<std::string>& command) {
    const std::string intro = tr("Vantor CAD keeps these preferences, object snap modes and drafting toggles for your user account and restores them when it starts.");
    chrome::detail::paragraph(intro, kContentWidth);
    gap(8.0f);
    const std::string reset = tr("Reset to Defaults");
    if (ImGui::Button(i18n::shown(reset).c_str())) changes.put("reset", true);
    control::record_last_item(reset, "button", std::nullopt);
    ImGui::SameLine();
    // Copies the live state as report gives it, indented by two spaces. Edits collected in this
    // frame are not in it yet.
    const std::string copy = tr("Copy as JSON");
    if (ImGui::Button(i18n::shown(copy).c_str()))
        ImGui::SetClipboardText(report(app).dump(2).c_str());
    control::record_last_item(copy, "button", std::nullopt);
    // A profile file carries these preferences to another account or machine.
    for (const auto& [label, id] : {std::pair{"Export Profile...", "ui.profile.export"},
                                    std::pair{"Import Profile...", "ui.profile.import"}}) {
        ImGui::SameLine();
        const std::string text = tr(label);
        if (ImGui::Button(i18n::shown(text).c_str())) command = id;
        control::record_last_item(text, "button", std::nullopt);
    }
    hint(tr("Reset keeps the interface language."));
}

// The Visual Effect Settings window, while its flag is set.
void visual_effects_window(const CadApp& app, Changes& changes, bool& open) {
    // The flag comes from dialog, which keeps it from frame to frame; here it is only read and
    // lowered.
    if (!open) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 puts the window's middle, not its corner, on the centre of the work area.
    // The condition applies this only when the window appears, so it can be dragged afterwards.
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // ImGui identifies the window by the text from ### on, not by the translated words before it.
    const std::string title = tr("Visual Effect Settings") + "###zd_visual_effects";
    // A second flag beside open: the title bar's button lowers open through Begin, while the
    // content asks to close through this one.
    bool close = false;
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse))
        visual_effects(app.session.settings, changes, close);
    // ImGui requires End after each Begin, even one that returned false, so it stands outside the
    // if.
    ImGui::End();
    if (close) open = false;
}

} // namespace

// "options:files" leaves "files" after the prefix and gives Files. The bare "options" and an
// unknown tab name both fall back to Display, so a stale name still opens a usable tab.
Tab tab_of(std::string_view dialog_name) {
    constexpr std::string_view kPrefix = "options:";
    if (!dialog_name.starts_with(kPrefix)) return Tab::Display;
    const std::string_view rest = dialog_name.substr(kPrefix.size());
    for (const TabRow& row : TABS)
        if (row.name == rest) return row.tab;
    return Tab::Display;
}

// The object is created on the first put. Until then the set counts as empty, and dialog runs no
// command for a frame without edits.
void Changes::put(std::string_view key, const json& value) {
    if (!set.get().is_object()) set.get() = json::object();
    set.get()[std::string(key)] = value;
}

PreviewColours preview_colours() {
    const Color32 bg = theme::Tokens::get().model_bg;
    // A grey that stands out: light on a dark background, dark on a light one.
    const double luma = 0.299 * bg.r + 0.587 * bg.g + 0.114 * bg.b;
    const std::uint8_t grey = luma < 128.0 ? 232 : 32;
    return {Color32{47, 208, 98, 255}, Color32{grey, grey, grey, 255}, Color32{47, 107, 255, 255}};
}

void hint(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(theme::Tokens::get().text_dim));
    if (i18n::right_to_left()) {
        // Broken into lines at the available width first and each line then
        // reordered: wrapped by the toolkit, a reordered paragraph would
        // start with its last words.
        ImFont* font = ImGui::GetFont();
        // CalcWordWrapPositionA takes a factor on the font's own size, not a size in points.
        const float scale = ImGui::GetFontSize() / font->FontSize;
        // Kept at 1 or more so that a window with no room left does not pass a zero or negative
        // width.
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        // The group makes the separate lines count as one item for the layout that follows.
        ImGui::BeginGroup();
        // The text is split at newlines. For "a\nb", start runs 0, 2, 4 and the loop ends because
        // 4 is past the size of 3. The test includes the size itself, so an empty text still gets
        // one turn.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t nl = std::min(text.find('\n', start), text.size());
            const char* at = text.data() + start;
            const char* const end = text.data() + nl;
            // The test comes last so that an empty line between two newlines still reaches
            // TextUnformatted and keeps its place.
            do {
                const char* cut = font->CalcWordWrapPositionA(scale, at, end, width);
                // A word wider than the line stays whole and overflows.
                if (cut == at)
                    while (cut < end && *cut != ' ') ++cut;
                ImGui::TextUnformatted(
                    i18n::shown(std::string_view(at, static_cast<std::size_t>(cut - at))).c_str());
                // The blanks at the break are skipped, otherwise the next line would start with
                // them.
                at = cut;
                while (at < end && *at == ' ') ++at;
            } while (at < end);
            start = nl + 1;
        }
        ImGui::EndGroup();
    } else {
        // A wrap position of 0 makes ImGui wrap at the right edge of the content area.
        ImGui::PushTextWrapPos(0.0f);
        // The end is passed because a string_view need not be followed by a zero byte.
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopTextWrapPos();
    }
    ImGui::PopStyleColor();
    // Records the text as given, in reading order, and not the reordered lines that were drawn.
    control::record_last_text(text);
}

void heading(std::string_view text) {
    // No bold face is loaded; a heading stands out in the strong text colour.
    ImGui::PushStyleColor(ImGuiCol_Text, col(theme::Tokens::get().text));
    // Unlike hint, this does not wrap, so a heading must fit on one line.
    ImGui::TextUnformatted(i18n::shown(text).c_str());
    ImGui::PopStyleColor();
    control::record_last_text(text);
}

void preview_square(Color32 colour, float size) {
    // Read before Dummy, which reserves the space and moves the cursor on. The draw list takes
    // screen coordinates and leaves the layout alone.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(36.0f, 36.0f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(at, ImVec2(at.x + 36.0f, at.y + 36.0f), col(theme::Tokens::get().model_bg),
                      3.0f);
    // clamp would pass NaN through, so a size that is not finite is drawn as 1.
    const float side = std::isfinite(size) ? std::clamp(size, 1.0f, 32.0f) : 1.0f;
    // Size 11 gives an offset of (36 - 11) / 2 = 12.5 on each side. The largest, 32, leaves 2
    // points to the edge.
    const float off = (36.0f - side) * 0.5f;
    dl->AddRect(ImVec2(at.x + off, at.y + off), ImVec2(at.x + off + side, at.y + off + side),
                col(colour), 0.0f, 0, 2.0f);
}

// An empty current means no custom colour is set: the row then shows the fallback and disables
// "Default". Key is both the edit's name and part of the widget identities, so it must differ
// between rows of one window.
void color_row(const std::optional<Color32>& current, Color32 fallback, std::string_view key,
               Changes& changes) {
    const Color32 shown = current.value_or(fallback);
    const std::string id = "##zd_colour_" + std::string(key);
    float rgb[3] = {shown.r / 255.0f, shown.g / 255.0f, shown.b / 255.0f};
    if (ImGui::ColorEdit3(id.c_str(), rgb,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                              ImGuiColorEditFlags_NoAlpha)) {
        // Rounding rather than truncating brings an untouched channel back to its byte: 47 / 255 *
        // 255 gives 47 even if the float lands just below it.
        const auto byte = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        const Color32 picked{byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255};
        // An edit that rounds to the colour already shown is dropped. Otherwise a mere touch could
        // store the fallback as a custom colour, which would then stop following the theme.
        if (!(picked == shown)) changes.put(key, color_json(picked));
    }
    control::record_last_item(std::string(key), "button", std::nullopt);
    ImGui::SameLine();
    // A plain Color32 is passed, so color_json returns text here and not null, and get finds the
    // string it expects.
    const std::string text = color_json(shown).get<std::string>();
    ImGui::TextUnformatted(text.c_str());
    control::record_last_text(std::string(key) + " " + text);
    ImGui::SameLine();
    ImGui::BeginDisabled(!current.has_value());
    const std::string label = i18n::shown(tr("Default")) + "##zd_default_" + std::string(key);
    // The null travels through parse_ui and apply_patch and clears the custom colour, so the
    // fallback shows again.
    if (ImGui::Button(label.c_str())) changes.put(key, nullptr);
    control::record_last_item(tr("Default") + " " + std::string(key), "button", std::nullopt);
    ImGui::EndDisabled();
}

std::string theme_label(ThemePref pref) {
    // There is no default label, so a compiler can warn when an enumerator is added without a
    // text. Dark leaves the switch and shares the final return, which gives every path a value.
    switch (pref) {
    case ThemePref::System:
        return tr("Use System Setting");
    case ThemePref::Light:
        return tr("Light");
    case ThemePref::Dark:
        break;
    }
    return tr("Dark");
}

std::string animations_label(AnimationPref pref) {
    switch (pref) {
    case AnimationPref::System:
        return tr("Use System Setting");
    case AnimationPref::On:
        return tr("On");
    case AnimationPref::Off:
        break;
    }
    return tr("Off");
}

// Draws first and acts last. While the widgets run, clicks only fill local variables; tab switch,
// edits and command follow after both windows have ended, so one frame is drawn from one state.
void dialog(CadApp& app, std::string_view name, bool& open) {
    const Tab current = tab_of(name);
    std::optional<Tab> chosen;
    Changes changes;
    std::optional<std::string> command;
    bool close = false;
    bool visual_open = false;
    bool selection_shown = false;
    // Stays null when Begin reports that nothing is to be drawn. The stored flag is then neither
    // read nor written, and keeps its value.
    ImGuiStorage* storage = nullptr;
    ImGuiID visual_id = 0;

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // At least the usual width; wider where the language's texts need more:
    // the window fits what its rows measure rather than cutting them.
    const float padding = ImGui::GetStyle().WindowPadding.x * 2.0f;
    // The limit applies to the whole window, so the padding of both sides is added to the content
    // width.
    ImGui::SetNextWindowSizeConstraints(ImVec2(kContentWidth + padding, 0.0f),
                                        ImVec2(FLT_MAX, FLT_MAX));
    const std::string title = tr("Options") + "###zd_options";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse)) {
        // Fetched between Begin and End, because ImGui hands out the storage of the current
        // window. The pointer is kept for the write after End.
        storage = ImGui::GetStateStorage();
        visual_id = ImGui::GetID("zd_options_visual_effects");
        visual_open = storage->GetBool(visual_id, false);

        tab_bar(current, chosen);
        ImGui::Separator();
        gap(4.0f);
        // The starting height of the tab's content, from which the filler below is worked out.
        const float top = ImGui::GetCursorPosY();
        const PreviewColours colours = preview_colours();
        switch (current) {
        case Tab::Display: {
            if (begin_grid("options_display")) {
                display(app, changes);
                dialogs::ui::end_grid();
            }
            gap(6.0f);
            check_row(tr("Keep the system cursor visible over the drawing area"),
                      app.ui_state.systemCursor, "systemCursor", changes);
            hint(tr("Screen magnifiers, screen readers and recorders follow the system cursor."));
            break;
        }
        case Tab::Files:
            if (begin_grid("options_files")) {
                files(app, changes);
                dialogs::ui::end_grid();
            }
            hint(tr("A drawing opened from a file keeps that file's format."));
            hint(tr("Drawings with no file yet are saved in the default version. 0 minutes turns automatic save off."));
            break;
        case Tab::Drafting:
            drafting(app, changes, colours, command);
            break;
        case Tab::Selection:
            // The tab gets the flag by reference and can raise it to open the Visual Effect
            // Settings window.
            selection(app, changes, colours, visual_open);
            // That window is drawn only in frames that show this tab. On another tab the flag is
            // written back unchanged, so the window returns together with the tab.
            selection_shown = true;
            break;
        case Tab::Preferences:
            if (begin_grid("options_preferences")) {
                preferences(app, changes);
                dialogs::ui::end_grid();
            }
            hint(tr("An array that would create more objects than this is refused."));
            gap(6.0f);
            check_row(tr("Time-sensitive right-click: a quick click is Enter, holding opens the menu"),
                      app.time_sensitive_right_click, "timeSensitiveRightClick", changes);
            hint(tr("Turned off, a right-click while a command runs always opens the shortcut menu."));
            break;
        case Tab::Profiles:
            profiles(app, changes, command);
            break;
        }
        // The content area is at least 200 points tall, so the window keeps
        // its height between short tabs.
        const float fill = std::max(8.0f, top + kMinTabHeight - ImGui::GetCursorPosY());
        // Rounded to a thirty-second of a point, so tiny float differences do not alter the
        // height: 150.01 becomes 150.
        gap(std::round(fill * 32.0f) / 32.0f);
        ImGui::Separator();
        const std::string close_label = tr("Close");
        if (ImGui::Button(i18n::shown(close_label).c_str())) close = true;
        control::record_last_item(close_label, "button", std::nullopt);
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, col(theme::Tokens::get().text_muted));
        const std::string note = tr("Changes apply at once and are kept for next time.");
        ImGui::TextUnformatted(i18n::shown(note).c_str());
        ImGui::PopStyleColor();
        control::record_last_text(note);
    }
    ImGui::End();

    // Called after End so that it opens a window of its own. It fills the same change set, so its
    // edits are applied together with those of the tab.
    if (selection_shown) visual_effects_window(app, changes, visual_open);
    if (storage != nullptr) storage->SetBool(visual_id, visual_open);

    if (close) open = false;
    // The enumerator is used as an index, so TABS must list its rows in the order of the Tab enum.
    // The tab drawn was worked out from name at the top, so the new one shows from the next frame.
    if (chosen) app.ui_state.dialog = "options:" + std::string(TABS[static_cast<std::size_t>(*chosen)].name);
    // The controls produce accepted values only; a refusal is dropped and the
    // next frame shows the value unchanged.
    if (!changes.empty()) (void)app.run("options", changes.set.get());
    // Comes after the edits were run, so the command starts with this frame's accepted changes
    // already in place.
    if (command) app.start(*command);
}

} // namespace zendral_ui::options::dialog
