// The rows of the Options tabs and the Visual Effect Settings window. Each
// control works on a copy of the live value and writes its key into the
// change set only when the user changed it.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "chrome/theme_fonts.hpp"
#include "i18n/rtl.hpp"
#include "options/options.hpp"
#include "options/options_dialog.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/sysvars/settings.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::options::dialog {

namespace {

using nlohmann::json;
using chrome::detail::col;
using chrome::detail::tr;
namespace utf8 = zendral_base::utf8;
namespace autosave = zendral_engine::autosave;

// The folder box's edit buffer, kept per toolkit context from the first
// frame the box is drawn until it loses the keyboard focus.
std::map<const ImGuiContext*, std::optional<std::string>>& folder_buffers() {
    // Built on first use and shared by folder_buffer() and the hook it registers. A std::map
    // leaves references to its entries valid while others are added or erased, so one context's
    // buffer stays put when another context comes or goes.
    static std::map<const ImGuiContext*, std::optional<std::string>> held;
    return held;
}
std::optional<std::string>& folder_buffer() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    // try_emplace leaves an existing entry alone and reports `made` only for a new one, so a
    // context gets its hook once, however many frames ask for the buffer. A null context gets an
    // entry but no hook.
    auto [at, made] = folder_buffers().try_emplace(context);
    if (made && context != nullptr) {
        // The entry goes when its context shuts down. Without this the map would keep growing, and
        // a later context created at the same address would start with the old one's unfinished
        // text. AddContextHook copies the hook, so a local one will do.
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { folder_buffers().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
    }
    return at->second;
}

// The width of the drop-downs, sliders and number fields; a slider row
// leaves room for its preview square.
constexpr float kControlWidth = 200.0f;
// slider_width() subtracts this from the cell's room, so it has to cover the square that
// slider_row() draws after the slider.
constexpr float kSquare = 36.0f;

// The width of a slider that shares its row with a preview square: what is
// left of the cell, at most the usual control width. A column sized to its
// content has only as much room as last frame's slider took, which would
// keep the slider at its least width, its value over its grab: there the
// slider takes the usual width and the column grows to it.
float slider_width() {
    if (const ImGuiTable* table = ImGui::GetCurrentTable(); table != nullptr) {
        const ImGuiTableColumn& column = table->Columns[table->CurrentColumn];
        // The Drafting table is made with SizingFixedFit, so its columns take this path. The
        // tables of begin_equal_columns() stretch instead and go on to the measured width below.
        if ((column.Flags & ImGuiTableColumnFlags_WidthFixed) != 0) return kControlWidth;
    }
    const float room = ImGui::GetContentRegionAvail().x - kSquare - ImGui::GetStyle().ItemSpacing.x;
    // With 180 points left in the cell and a spacing of 8, the room is 180 - 36 - 8 = 136 and the
    // slider takes that. With 300 left it stops at 200. Under 60 it no longer shrinks and reaches
    // past the cell, which end_cell() then measures as a shortfall.
    return std::clamp(room, 60.0f, kControlWidth);
}

// The label cell of a grid row, then the control cell.
void row_label(const std::string& label) {
    // Needs an open table of at least two columns and leaves the cursor in the second, so the
    // caller draws its control straight after. The text is aligned to the frame padding because it
    // would otherwise sit higher than the framed control beside it.
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::shown(label).c_str());
    control::record_last_text(label);
    ImGui::TableSetColumnIndex(1);
}

// A plain text, listed on the control channel so that a cut one is seen.
void text(const std::string& shown) {
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    control::record_last_text(shown);
}

// Two columns of equal width, at least `min_width` together and each as
// wide as the wider one's contents need, so that the window around them
// grows with the language's texts instead of cutting them. The table's
// width is kept from frame to frame and follows what its cells measured:
// how far the widest cell's contents reach past the room it was given.
struct EqualColumns {
    // The key under which the table's width is kept in the window's state storage. The struct
    // itself lasts one frame, so the width is the only thing carried to the next.
    ImGuiID id = 0;
    float min_width = 0.0f;
    float width = 0.0f;
    // Set between equal_column() and end_cell(). It makes end_cell() do nothing before the first
    // column, when there is no cell to measure.
    bool in_cell = false;
    float cell_x = 0.0f;
    float cell_room = 0.0f;
    // Empty until a cell has been measured. A negative value means that even the widest cell has
    // room to spare, and the table shrinks.
    std::optional<float> shortfall;
};

// Only when this returns true may equal_column() and end_equal_columns() follow, since the latter
// calls EndTable. The id is worked out before BeginTable and kept, so that the width is read and
// written under the same key. A stored width under `min_width` is raised to it.
bool begin_equal_columns(EqualColumns& t, const char* id, float min_width) {
    t.id = ImGui::GetID((std::string(id) + "_width").c_str());
    t.min_width = min_width;
    t.width = std::max(ImGui::GetStateStorage()->GetFloat(t.id, min_width), min_width);
    return ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingStretchSame, ImVec2(t.width, 0.0f));
}

void end_cell(EqualColumns& t) {
    if (!t.in_cell) return;
    t.in_cell = false;
    // CursorMaxPos holds the rightmost point the cell's items have reached. It must be read before
    // the table moves to another column, where it starts again for the new cell.
    const float reach = ImGui::GetCurrentWindow()->DC.CursorMaxPos.x - t.cell_x;
    // The first cell's figure is taken as it is, even when negative; starting from zero would keep
    // the table from ever shrinking. Contents 210 and 180 wide in cells of 200 give 10 and -20,
    // and the 10 stays.
    t.shortfall = std::max(t.shortfall.value_or(reach - t.cell_room), reach - t.cell_room);
}

// Closes and measures the previous cell before it switches column, then notes where the new one
// starts and how much room it has. Both must be read before anything is drawn in the cell, because
// drawing moves the cursor.
void equal_column(EqualColumns& t, int column) {
    end_cell(t);
    ImGui::TableSetColumnIndex(column);
    t.in_cell = true;
    t.cell_x = ImGui::GetCursorScreenPos().x;
    t.cell_room = ImGui::GetContentRegionAvail().x;
}

void end_equal_columns(EqualColumns& t) {
    end_cell(t);
    ImGui::EndTable();
    // Without a measured cell there is nothing to go by, and a value that is not finite would
    // spoil the stored width for later frames.
    if (!t.shortfall || !std::isfinite(*t.shortfall)) return;
    // Both columns change by half of a change of the table's width. Changes
    // under a point are left alone, so rounding cannot make it flicker.
    const float wanted = std::max(t.min_width, t.width + 2.0f * *t.shortfall);
    // The new width takes effect in the next frame. A width of 400 with a shortfall of 10.2 wants
    // 420.4 and stores 421. Each column then has 10.5 more, the shortfall is -0.3, and the wanted
    // 420.4 is only 0.6 away, so the width settles.
    if (std::abs(wanted - t.width) >= 1.0f)
        ImGui::GetStateStorage()->SetFloat(t.id, std::ceil(wanted));
}

// A combo of texts; the chosen index, or the shown one when nothing was
// picked.
int combo(const char* id, const std::string& label, int shown,
          const std::vector<std::string>& entries) {
    // Starts as the shown index, so callers detect a pick by comparing the result with what they
    // passed in. Picking the entry already shown counts as no change.
    int value = shown;
    // An index outside the list, such as -1, gives an empty preview instead of a read past the
    // entries.
    const std::string preview = shown >= 0 && shown < static_cast<int>(entries.size())
                                    ? i18n::shown(entries[static_cast<std::size_t>(shown)])
                                    : std::string();
    const std::string full = std::string("##") + id;
    // Wide enough for the longest entry once chosen.
    float width = kControlWidth;
    // All entries are measured, not just the shown one, so the box keeps its width when the choice
    // changes. The frame height makes room for the arrow: a text of 230 with a padding of 4 and a
    // frame height of 20 needs 230 + 8 + 20 + 1 = 259.
    for (const std::string& e : entries)
        width = std::max(width, ImGui::CalcTextSize(i18n::shown(e).c_str()).x +
                                    ImGui::GetStyle().FramePadding.x * 2.0f +
                                    ImGui::GetFrameHeight() + 1.0f);
    ImGui::SetNextItemWidth(width);
    const bool listing = ImGui::BeginCombo(full.c_str(), preview.c_str());
    // Has to come before the entries are drawn, since each of them becomes the last item in its
    // turn.
    control::record_last_item(label, "combo", std::nullopt);
    // A closed list draws no entries, so they are recorded from the texts. An open one records
    // each entry as it is drawn, along with whether it is selected.
    if (!listing) control::record_combo_rows(entries);
    if (listing) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const bool selected = static_cast<int>(i) == shown;
            // The index is part of the id, so two entries with the same text remain separate
            // items.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(i18n::shown(entries[i]).c_str(), selected))
                value = static_cast<int>(i);
            control::record_last_item(entries[i], "item", selected);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return value;
}

// The text with every "%" doubled, fit to stand in a format.
std::string escaped(std::string_view text) {
    // " %" becomes " %%", which a format prints as a single percent sign. Translated texts go
    // through here too before they join a format.
    std::string out;
    for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

// A whole-number slider; writes `key` as a real whenever it moves.
void int_slider(const char* id, const std::string& label, double live, int lo, int hi,
                const std::string& suffix, const char* key, Changes& changes) {
    // The value is limited to a thousand million either way before rounding, so the result fits an
    // int whatever the setting holds. NaN and the infinities have no nearest whole number and
    // start at `lo`.
    int value = std::isfinite(live) ? static_cast<int>(std::lround(std::clamp(live, -1e9, 1e9)))
                                    : lo;
    value = std::clamp(value, lo, hi);
    // The suffix is shown as typed: a "%" in it must not reach the format.
    const std::string format = "%d" + escaped(suffix);
    // SliderInt returns true only when the user changes the value. A live value outside the range
    // is therefore shown at the nearer end but not written back: 250 on a slider of 1 to 100 shows
    // 100 and stays 250 until the slider moves. AlwaysClamp holds typed numbers to the range as
    // well.
    if (ImGui::SliderInt(id, &value, lo, hi, format.c_str(), ImGuiSliderFlags_AlwaysClamp))
        changes.put(key, static_cast<double>(value));
    control::record_last_item(label, "slider", std::nullopt);
}

// A whole-number drag field over [lo, hi]; writes `key` as an integer.
bool drag_u64(const char* id, const std::string& label, std::uint64_t& value, std::uint64_t lo,
              std::uint64_t hi, float speed, const std::string& format) {
    // Edits the caller's copy in place and returns whether the user changed it; the caller then
    // puts the value into the change set. `format` must suit a 64-bit unsigned value, and any
    // other text in it must have been through escaped().
    const bool changed = ImGui::DragScalar(id, ImGuiDataType_U64, &value, speed, &lo, &hi,
                                           format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    control::record_last_item(label, "field", std::nullopt);
    // Leaves the copy within the range even when the user did nothing. As `changed` is false then,
    // the correction alone is not written.
    value = std::clamp(value, lo, hi);
    return changed;
}

// A slider row: the slider and, after it, a preview square.
void slider_row(const char* id, const std::string& label, double live, int lo, int hi,
                const std::string& suffix, const char* key, Changes& changes, Color32 colour,
                float scale) {
    // The width applies to the next item only, so it is set directly before the slider, and it is
    // measured while the whole cell is still free.
    ImGui::SetNextItemWidth(slider_width());
    int_slider(id, label, live, lo, hi, suffix, key, changes);
    ImGui::SameLine();
    // The square is drawn from the live value passed in, not from the slider's new position, so it
    // follows once the change has been applied. A pickbox of 5 with a scale of 3 asks for a size
    // of 15.
    preview_square(colour, static_cast<float>(live) * scale);
}

// The position in this list is the number of the release in zendral_dxf::Version, which files()
// relies on when it turns a version into an index. Entries must stay in that order.
const std::array<std::string_view, 6> kYears = {"2000", "2004", "2007", "2010", "2013", "2018"};

// The language names in list order; only the first is translated.
std::vector<std::string> language_names() {
    // preferences() uses a position in this list as an index into LANGUAGES, so both must have the
    // same length and order.
    return {tr("Auto (system language)"),
            "English",
            "Українська",
            "Português (Brasil)",
            "Deutsch",
            "Español",
            "Čeština",
            "Русский",
            "Français",
            "简体中文",
            "Italiano",
            // Hangul only where a font can show it.
            theme::can_show("ko") ? "한국어" : "Korean",
            "Svenska",
            "العربية"};
}

// Calls `write` only in the frame of the click and before returning, which is why callers can pass
// lambdas that capture their locals by reference. The state recorded is the one after the click.
void check(const std::string& label, bool on, const std::function<void(bool)>& write) {
    bool value = on;
    if (ImGui::Checkbox(i18n::shown(label).c_str(), &value)) write(value);
    control::record_last_item(label, "checkbox", value);
}

} // namespace

// --- Display ---

void display(const CadApp& app, Changes& changes) {
    const UiState& ui = app.ui_state;
    // The order has to follow the numeric values of ThemePref: the index comes from a cast of the
    // current theme and is cast back after a pick.
    const std::vector<std::string> three_themes = {theme_label(ThemePref::System),
                                                   theme_label(ThemePref::Light),
                                                   theme_label(ThemePref::Dark)};
    const std::string theme_row = tr("Interface theme");
    row_label(theme_row);
    const int theme_now = static_cast<int>(ui.theme);
    if (const int picked = combo("options_theme", theme_row, theme_now, three_themes);
        picked != theme_now)
        changes.put("theme", name_of(static_cast<ThemePref>(picked)));

    // As with the themes, the position in the list is the value of AnimationPref in both
    // directions.
    const std::vector<std::string> three_anims = {animations_label(AnimationPref::System),
                                                  animations_label(AnimationPref::On),
                                                  animations_label(AnimationPref::Off)};
    const std::string anim_row = tr("Animation effects");
    row_label(anim_row);
    const int anim_now = static_cast<int>(ui.animations);
    if (const int picked = combo("options_animations", anim_row, anim_now, three_anims);
        picked != anim_now)
        changes.put("animations", name_of(static_cast<AnimationPref>(picked)));

    row_label(tr("Model background"));
    color_row(app.model_background_color, Color32{34, 40, 47, 255}, "modelBackground", changes);
    row_label(tr("Layout paper"));
    color_row(app.paper_background_color, Color32{255, 255, 255, 255}, "paperBackground",
              changes);

    const std::string cross = tr("Crosshair size");
    row_label(cross);
    ImGui::SetNextItemWidth(kControlWidth);
    // The suffix holds a percent sign; int_slider() doubles it, so the format becomes "%d %%" and
    // 5 is shown as "5 %".
    int_slider("##options_cursorsize", cross, app.session.settings.cursorsize, 1, 100, " %",
               "CURSORSIZE", changes);

    const std::string history = tr("Command line history");
    row_label(history);
    // A 64-bit copy, because drag_u64() hands its address to the toolkit as an unsigned 64-bit
    // number. The setting itself is not touched here.
    std::uint64_t lines = ui.historyLines;
    ImGui::SetNextItemWidth(kControlWidth);
    if (drag_u64("##options_history", history, lines, 0, 12, 1.0f, "%llu"))
        changes.put("historyLines", lines);
}

// --- Open and Save ---

void files(const CadApp& app, Changes& changes) {
    const UiState& ui = app.ui_state;
    const std::string format_row = tr("Save new drawings as");
    row_label(format_row);
    for (SaveFormat f : {SaveFormat::Dxf, SaveFormat::Dwg}) {
        const std::string label = f == SaveFormat::Dxf ? tr("DXF") : tr("DWG");
        // A build that cannot write DWG shows the choice, disabled, and why.
        const bool off = f == SaveFormat::Dwg && !app.services.dwg_writable;
        if (f == SaveFormat::Dwg) ImGui::SameLine();
        if (off) ImGui::BeginDisabled();
        // A radio button also reports a click when it is already chosen; the comparison with the
        // current format keeps that from being written as a change.
        if (ImGui::RadioButton(label.c_str(), ui.saveFormat == f) && ui.saveFormat != f && !off)
            changes.put("saveFormat", name_of(f));
        control::record_last_item(label, "radio", ui.saveFormat == f);
        if (off) {
            // A disabled item does not normally count as hovered, so the flag is needed for the
            // tooltip to appear.
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", i18n::shown(tr("This build has no DWG writer")).c_str());
            ImGui::EndDisabled();
        }
    }

    const std::string version_row = tr("Default save version");
    row_label(version_row);
    const auto version = zendral_dxf::Version::parse(ui.saveVersion);
    // A stored version that cannot be parsed is shown as index 5, "2018". Nothing is written for
    // it unless the user picks another entry.
    const int shown = version ? static_cast<int>(version->release) : 5;
    std::vector<std::string> years(kYears.begin(), kYears.end());
    if (const int picked = combo("options_save_version", version_row, shown, years);
        picked != shown)
        changes.put("saveVersion", years[static_cast<std::size_t>(picked)]);

    const std::string every = tr("Automatic save every");
    row_label(every);
    // The interval is read once into a copy, which the drag field edits. The unit is translated
    // and so goes through escaped(), giving a format such as "%llu min".
    std::uint64_t minutes = autosave::SAVETIME.load();
    ImGui::SetNextItemWidth(kControlWidth);
    if (drag_u64("##options_savetime", every, minutes, 0, 600, 1.0f,
                 "%llu " + escaped(tr("min"))))
        changes.put("SAVETIME", minutes);

    const std::string where = tr("Automatic save file location");
    row_label(where);
    std::optional<std::string>& buffer = folder_buffer();
    const std::string current = autosave::savefilepath();
    // Typed text wins over the live path. While nothing has been typed the box shows the live
    // path, so a change made elsewhere appears at once.
    std::string text = buffer ? *buffer : current;
    ImGui::SetNextItemWidth(330.0f);
    // `text` is rebuilt each frame, so every edit is copied to the buffer, which carries it to the
    // next frame and finally to the one where the box loses the focus.
    if (ImGui::InputText("##zd_options_savefilepath", &text)) buffer = text;
    control::record_last_item(where, "field", std::nullopt);
    // The path is written once, when editing ends, and not at each keystroke, where half-typed
    // folders would be applied. The buffer is dropped whether or not the text changed, so the box
    // returns to the live path.
    if (ImGui::IsItemDeactivated()) {
        buffer.reset();
        const std::string trimmed(utf8::trim(text));
        if (trimmed != current) changes.put("SAVEFILEPATH", trimmed);
    }
}

// --- User Preferences ---

void preferences(const CadApp& app, Changes& changes) {
    const std::string lang_row = tr("Interface language");
    // Each language is listed by its own name, in its own script: the
    // fonts that have those glyphs are baked in before the next frame.
    if (theme::want_language_names())
        theme::install_fonts(ImGui::GetCurrentContext(), app.language());
    row_label(lang_row);
    // A language that is not found in LANGUAGES shows as the first entry, "Auto (system
    // language)".
    int shown = 0;
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i)
        if (LANGUAGES[i] == app.ui_state.interfaceLanguage) shown = static_cast<int>(i);
    if (const int picked = combo("options_language", lang_row, shown, language_names());
        picked != shown)
        changes.put("interfaceLanguage", name_of(LANGUAGES[static_cast<std::size_t>(picked)]));

    const std::string largest = tr("Largest array");
    row_label(largest);
    std::uint64_t limit = app.session.settings.maxarray;
    ImGui::SetNextItemWidth(kControlWidth);
    // The speed is the change per point of mouse travel. The range runs to ten million, so each
    // point counts 1000 here instead of 1: a drag of 50 points adds 50,000.
    if (drag_u64("##options_maxarray", largest, limit, 100, 10'000'000, 1000.0f,
                 "%llu " + escaped(tr("objects"))))
        changes.put("MAXARRAY", limit);
}

// --- Drafting ---

void drafting(const CadApp& app, Changes& changes, const PreviewColours& colours,
              std::optional<std::string>& command) {
    // The padding must be set before BeginTable, which reads it for the whole table. The matching
    // pop stands outside the `if`, so the style stack balances even when the table is not drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(7.0f, 4.0f));
    if (ImGui::BeginTable("options_drafting", 2, ImGuiTableFlags_SizingFixedFit)) {
        const std::string marker = tr("Object snap marker size");
        row_label(marker);
        slider_row("##options_marker", marker, app.snap_marker_size, 5, 31, "", "snapMarkerSize",
                   changes, colours.snap_marker, 1.0f);
        const std::string aperture = tr("Object snap aperture");
        row_label(aperture);
        slider_row("##options_aperture", aperture, app.session.settings.aperture, 1, 50, " px",
                   "APERTURE", changes, colours.contrast, 1.0f);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    hint(tr("The aperture is how near the cursor must come to a point for an object snap to find it."));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ImGui::AlignTextToFramePadding();
    text(tr("Snap, grid, polar tracking and Dynamic Input:"));
    ImGui::SameLine();
    const std::string button = tr("Drafting Settings...");
    // Only names the command; running it is left to the caller that supplied `command`.
    if (ImGui::Button(i18n::shown(button).c_str())) command = "dsettings";
    control::record_last_item(button, "button", std::nullopt);
}

// --- Selection ---

void selection(const CadApp& app, Changes& changes, const PreviewColours& colours,
               bool& visual_effects_open) {
    const zendral_engine::Settings& s = app.session.settings;
    EqualColumns columns;
    // EndTable may only follow a BeginTable that returned true, so a table that is not drawn ends
    // the tab here.
    if (!begin_equal_columns(columns, "options_selection", kContentWidth)) return;
    ImGui::TableNextRow();
    equal_column(columns, 0);

    heading(tr("Pickbox size"));
    slider_row("##options_pickbox", tr("Pickbox size"), s.pickbox, 0, 50, " px", "PICKBOX",
               changes, colours.contrast, 3.0f);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    heading(tr("Selection modes"));
    check(tr("Select objects first, then choose a command"), s.pickfirst,
          [&](bool on) { changes.put("PICKFIRST", on ? 1 : 0); });
    // The box states the opposite of the variable: ticked means PICKADD 0, where Shift is needed
    // to add, and cleared means PICKADD 1.
    check(tr("Hold Shift to add to the selection"), !s.pickadd,
          [&](bool on) { changes.put("PICKADD", on ? 0 : 1); });
    // Only the lowest bit belongs to this box and the others are kept: unticking turns a PICKSTYLE
    // of 3 into 2, and ticking turns 2 back into 3.
    check(tr("Object grouping"), (s.pickstyle & 1) != 0, [&](bool on) {
        changes.put("PICKSTYLE", on ? (s.pickstyle | 1) : (s.pickstyle & ~1));
    });
    check(tr("Show Quick Properties for selected objects"), s.qpmode,
          [&](bool on) { changes.put("QPMODE", on ? 1 : 0); });
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    text(tr("Selection effect color"));
    color_row(app.selection_color, Color32{74, 143, 255, 255}, "selectionColor", changes);

    // Also ends and measures the first column, so everything belonging to that column has to be
    // drawn above this line.
    equal_column(columns, 1);
    heading(tr("Grip size"));
    slider_row("##options_gripsize", tr("Grip size"), s.gripsize, 1, 20, " px", "GRIPSIZE",
               changes, colours.grip, 2.0f);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    heading(tr("Grips"));
    // Any value but 0 counts as on. The limit below is greyed out by the live value, so it follows
    // a click once that change has been applied.
    const bool grips_on = s.grips != 0;
    check(tr("Show grips"), grips_on, [&](bool on) { changes.put("GRIPS", on ? 1 : 0); });
    ImGui::BeginDisabled(!grips_on);
    std::uint64_t limit = s.gripobjlimit;
    const std::string limit_label = tr("Object selection limit for display of grips");
    ImGui::SetNextItemWidth(90.0f);
    if (drag_u64("##options_gripobjlimit", limit_label, limit, 0, 32767, 1.0f, "%llu"))
        changes.put("GRIPOBJLIMIT", limit);
    ImGui::SameLine();
    // Wraps the label at the edge of the cell. A long translation takes more lines instead of
    // widening both columns.
    ImGui::PushTextWrapPos(0.0f);
    text(limit_label);
    ImGui::PopTextWrapPos();
    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    heading(tr("Preview"));
    text(tr("Selection preview"));
    // One variable holds both boxes: 2 stands for the active case and 1 for the idle one. They are
    // drawn without check() because either click must write the two together; ticking the second
    // while only the first is on writes 2 + 1 = 3.
    bool active = (s.selectionpreview & 2) != 0;
    bool idle = (s.selectionpreview & 1) != 0;
    const std::string active_label = tr("When a command is active");
    const std::string idle_label = tr("When no command is active");
    bool changed = ImGui::Checkbox(i18n::shown(active_label).c_str(), &active);
    control::record_last_item(active_label, "checkbox", active);
    // `|=` always evaluates its right side. With `||` the second box would be missing in the frame
    // where the first is clicked.
    changed |= ImGui::Checkbox(i18n::shown(idle_label).c_str(), &idle);
    control::record_last_item(idle_label, "checkbox", idle);
    if (changed) changes.put("SELECTIONPREVIEW", (active ? 2 : 0) + (idle ? 1 : 0));
    const std::string button = tr("Visual Effect Settings...");
    if (ImGui::Button(i18n::shown(button).c_str())) visual_effects_open = true;
    control::record_last_item(button, "button", std::nullopt);
    end_equal_columns(columns);
}

// --- Visual Effect Settings ---

void aci_row(std::uint8_t index, std::string_view key, Changes& changes) {
    // The position is taken before Dummy reserves the square and moves the cursor on; the
    // rectangle is then painted over the reserved place.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(16.0f, 16.0f));
    const zendral_color::Rgb rgb = zendral_color::PALETTE[index];
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 16.0f, at.y + 16.0f),
                                              col(Color32{rgb.r, rgb.g, rgb.b, 255}), 2.0f);
    ImGui::SameLine();
    // The number field offers 1 to 255, so an index of 0 is shown as 1, while the swatch keeps the
    // palette colour of the index itself.
    int value = std::clamp<int>(index, 1, 255);
    // The key makes the id unique, as the window holds one such row for each of its two area
    // colours.
    const std::string id = "##zd_aci_" + std::string(key);
    const std::string format = escaped(tr("Color")) + " %d";
    ImGui::SetNextItemWidth(110.0f);
    if (ImGui::DragInt(id.c_str(), &value, 1.0f, 1, 255, format.c_str(),
                       ImGuiSliderFlags_AlwaysClamp))
        changes.put(key, std::clamp(value, 1, 255));
    control::record_last_item(std::string(key), "field", std::nullopt);
}

void visual_effects(const zendral_engine::Settings& s, Changes& changes, bool& close) {
    struct Bit {
        const char* label;
        std::uint8_t bit;
    };
    // Listed in the order shown, which is not the order of the bits. Each entry carries its own
    // bit, so rows can be moved without changing what is stored.
    static constexpr Bit kBits[] = {{"Objects on locked layers", 1},
                                    {"Xrefs", 2},
                                    {"Tables", 4},
                                    {"Groups", 32},
                                    {"Multiline text", 8},
                                    {"Hatches", 16}};
    EqualColumns columns;
    // No minimum width is set, so the stored width comes from the measured contents. A table that
    // is not drawn skips only the columns; the Close button below still appears.
    if (begin_equal_columns(columns, "zd_visual_effects_columns", 0.0f)) {
        ImGui::TableNextRow();
        equal_column(columns, 0);
        heading(tr("Selection Area Effect"));
        check(tr("Indicate selection area"), s.selectionarea,
              [&](bool on) { changes.put("SELECTIONAREA", on ? 1 : 0); });
        ImGui::BeginDisabled(!s.selectionarea);
        text(tr("Window selection color:"));
        aci_row(s.windowareacolor, "WINDOWAREACOLOR", changes);
        text(tr("Crossing selection color:"));
        aci_row(s.crossingareacolor, "CROSSINGAREACOLOR", changes);
        const std::string opacity = tr("Selection area opacity:");
        text(opacity);
        // A stored opacity over 100 is shown as 100 and stays as stored until the slider is moved.
        int value = std::min<int>(s.selectionareaopacity, 100);
        if (ImGui::SliderInt("##zd_selection_opacity", &value, 0, 100, "%d",
                             ImGuiSliderFlags_AlwaysClamp))
            changes.put("SELECTIONAREAOPACITY", value);
        control::record_last_item(opacity, "slider", std::nullopt);
        ImGui::EndDisabled();

        equal_column(columns, 1);
        heading(tr("Selection Preview Filter"));
        text(tr("Exclude:"));
        // Each box changes its own bit in this value and writes the whole number back. From 5,
        // unticking "Tables" gives 1 and ticking "Groups" gives 37.
        const std::uint8_t filter = s.previewfilter;
        for (const Bit& b : kBits)
            check(tr(b.label), (filter & b.bit) != 0, [&](bool on) {
                changes.put("PREVIEWFILTER", on ? (filter | b.bit) : (filter & ~b.bit));
            });
        end_equal_columns(columns);
    }
    ImGui::Separator();
    const std::string label = tr("Close");
    const float width = ImGui::CalcTextSize(label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
    // Puts the button at the right edge: with the contents ending at 400 and a button 60 wide it
    // starts at 340. In a window too narrow for that it stays at the cursor instead of moving left
    // of it.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(),
                                  ImGui::GetWindowContentRegionMax().x - width));
    if (ImGui::Button((i18n::shown(label) + "##zd_visual_effects_close").c_str())) close = true;
    control::record_last_item(label, "button", std::nullopt);
}

} // namespace zendral_ui::options::dialog
