// The Drafting Settings dialog: every control edits the session's drafting
// settings in place, in the frame it changes, except the snap and grid
// spacings, which belong to the current drawing and go through `setvar`.
#include <imgui.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialogs/dialogs.hpp"
#include "i18n/rtl.hpp"
#include "memory.hpp"
#include "widgets.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::dialogs {

namespace {

// The settings hold angles in radians and the dialog shows degrees; these two factors are applied
// at that border, in `degrees_text` and `increment_angle`.
constexpr double kToDegrees = 57.29577951308232;
constexpr double kToRadians = 0.017453292519943295;

// Independent bits of `polarFlags`. A clear bit stands for the first radio button of its pair, so
// a value of 6 means all polar angles are tracked, additional angles are on and the measurement is
// absolute.
constexpr std::uint32_t kRelativeToLast = 1;
constexpr std::uint32_t kTrackAllAngles = 2;
constexpr std::uint32_t kAdditionalAngles = 4;
// Lies just above the fourteen mode bits, which together make 0x3FFF. Object snap can therefore be
// switched off without losing which modes are ticked.
constexpr std::uint32_t kOsnapOff = 0x4000;

struct OsnapMode {
    std::uint32_t bit;
    const char* label;
};
// The order is that of the dialog, not of the bits: the table fills its two columns row by row in
// this sequence.
constexpr std::array<OsnapMode, 14> kOsnapModes{{
    {1, "Endpoint"},
    {2, "Midpoint"},
    {4, "Center"},
    {1024, "Geometric Center"},
    {8, "Node"},
    {16, "Quadrant"},
    {32, "Intersection"},
    {4096, "Extension"},
    {64, "Insertion"},
    {128, "Perpendicular"},
    {256, "Tangent"},
    {512, "Nearest"},
    {2048, "Apparent Intersection"},
    {8192, "Parallel"},
}};

// In degrees. All eight are exact as doubles, so a value passed through `rounded` can be compared
// with them by `==`.
constexpr std::array<double, 8> kIncrements{90, 45, 30, 22.5, 18, 15, 10, 5};

// Degrees rounded to six decimals in their shortest form, as the angle lists
// are written.
std::string degrees_text(double degrees) {
    return zendral_engine::sysvars::format_angle_list({degrees * kToRadians});
}

// Takes off the noise that the trip through radians leaves in the last digits, so that a stored
// 22.5 degrees equals the list's 22.5 again. A tiny negative such as -0.0000001 rounds to -0.0,
// which the second line turns into plain 0.0.
double rounded(double degrees) {
    const double r = std::round(degrees * 1e6) / 1e6;
    return r == 0.0 ? 0.0 : r;
}

void same_line() {
    ImGui::SameLine();
}

// Returns true in a frame in which the value changed. `lo` and `hi` also bind a number typed into
// the field, because of the clamp flag; without it only dragging would respect them.
bool drag(std::string_view id, double& value, double lo, double hi) {
    const std::string full = "##" + std::string(id);
    ImGui::SetNextItemWidth(110.0f);
    const bool changed = ImGui::DragScalar(full.c_str(), ImGuiDataType_Double, &value, 0.05f, &lo,
                                           &hi, "%.4f", ImGuiSliderFlags_AlwaysClamp);
    control::record_last_item(id, "field", std::nullopt);
    return changed;
}

// The checkbox works on a local copy, and the word is written only on a click, for the one bit;
// the other bits pass through untouched.
void bit_checkbox(std::string_view english, std::uint32_t& bits, std::uint32_t bit) {
    bool on = (bits & bit) != 0;
    if (ui::checkbox(english, ui::tr(english), on)) bits = on ? (bits | bit) : (bits & ~bit);
}

// Two radio buttons on one bit: the first selected while it is clear.
void bit_radios(std::string_view clear, std::string_view set, std::uint32_t& bits,
                std::uint32_t bit) {
    // Read once, before either button, so both are drawn from the same state in the frame of a
    // click. Clicking the button already selected changes nothing.
    const bool is_set = (bits & bit) != 0;
    if (ui::radio(clear, ui::tr(clear), !is_set)) bits &= ~bit;
    same_line();
    if (ui::radio(set, ui::tr(set), is_set)) bits |= bit;
}

void bool_radios(std::string_view off, std::string_view on, bool& value) {
    if (ui::radio(off, ui::tr(off), !value)) value = false;
    same_line();
    if (ui::radio(on, ui::tr(on), value)) value = true;
}

// The list offers fixed steps, but the closed box shows the stored angle whatever it is: with 12
// degrees it reads 12 and no row is highlighted when it opens.
void increment_angle(zendral_engine::Settings& s) {
    double degrees = s.polarang * kToDegrees;
    ui::label(ui::tr("Increment angle"));
    same_line();
    const std::string shown = degrees_text(degrees);
    ImGui::SetNextItemWidth(110.0f);
    const bool listing = ImGui::BeginCombo("##polarang", shown.c_str());
    control::record_last_item("polarang", "combo", std::nullopt);
    // The rows exist as items only while the list is open, so a closed list hands over their texts
    // here instead.
    if (!listing) {
        std::vector<std::string> rows;
        for (double choice : kIncrements) rows.push_back(degrees_text(choice));
        control::record_combo_rows(rows);
    }
    if (listing) {
        for (double choice : kIncrements) {
            const std::string text = degrees_text(choice);
            const bool current = rounded(degrees) == choice;
            if (ImGui::Selectable(text.c_str(), current)) degrees = choice;
            control::record_last_item(text, "item", current);
        }
        ImGui::EndCombo();
    }
    s.polarang = degrees * kToRadians;
}

} // namespace

void tracking_options(CadApp& app) {
    zendral_engine::Settings& s = app.session.settings;
    bit_checkbox("Additional angles", s.polarFlags, kAdditionalAngles);
    same_line();

    // The typed text is kept only while the field has the focus; otherwise
    // the field shows the stored list.
    const ImGuiID key = ImGui::GetID("polaraddang");
    // Nothing is kept in the frame the field takes the focus, so editing starts from the stored
    // list. The text is copied before the entry is replaced or forgotten below.
    const std::string* kept = memory::find<std::string>(key);
    std::string text = kept ? *kept : zendral_engine::sysvars::format_angle_list(s.polaraddang);
    // Clearing the bit only greys the field; the angles stay stored and return when it is ticked
    // again.
    ImGui::BeginDisabled((s.polarFlags & kAdditionalAngles) == 0);
    const bool edited = ui::field("polaraddang", text, 140.0f);
    // Asks about the last item submitted, so it has to follow the field before any other widget is
    // drawn.
    const bool focused = ImGui::IsItemActive();
    ImGui::EndDisabled();
    if (edited) {
        // Text that does not parse, as may happen halfway through typing, leaves the last good
        // list in force. If the focus leaves then, the typed text is dropped and the field shows
        // that list again.
        if (auto angles = zendral_engine::sysvars::parse_angle_list(text))
            s.polaraddang = std::move(*angles);
    }
    if (focused)
        memory::put(key, text);
    else
        memory::forget(key);

    ui::label(ui::tr("Object Snap Tracking Settings"));
    bit_radios("Track orthogonally only", "Track using all polar angle settings", s.polarFlags,
               kTrackAllAngles);
    ui::label(ui::tr("Polar angle measurement"));
    bit_radios("Absolute", "Relative to last segment", s.polarFlags, kRelativeToLast);
}

void dsettings(CadApp& app, bool& open) {
    // The spacings as the drawing holds them at the start of the frame, to
    // see after the window whether the user moved them.
    const zendral_engine::Settings read = app.session.drafting_settings();
    // Edits land in these copies, never in `s`. An untouched pair stays bit for bit what was read,
    // which is why the plain `!=` after the window is enough.
    double snap[2] = {read.snapunit.x, read.snapunit.y};
    // Only the first element has a field; the second travels back as read. Dragging 10 to 20 on a
    // 10 by 10 grid sends 20 and 10.
    double grid[2] = {read.gridunit.x, read.gridunit.y};
    zendral_engine::Settings& s = app.session.settings;

    // The toolkit takes the window's id from the part after "###", so the window stays the same
    // one when the language changes its title.
    const std::string title = ui::tr("Drafting Settings") + "###Drafting Settings";
    if (ImGui::Begin(i18n::shown(title).c_str(), &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        ui::strong(ui::tr("Snap and Grid"));
        ui::checkbox("Snap On (F9)", ui::tr("Snap On (F9)"), s.snapmode);
        bool_radios("Rectangular snap", "Isometric snap", s.isodraft);
        ui::label(ui::tr("Snap X spacing"));
        same_line();
        drag("snap_x", snap[0], 0.0001, 1'000'000.0);
        same_line();
        ui::label(ui::tr("Y"));
        same_line();
        drag("snap_y", snap[1], 0.0001, 1'000'000.0);
        ui::label(ui::tr("Snap type"));
        same_line();
        bool_radios("Grid snap", "PolarSnap", s.polarsnap);
        ImGui::BeginDisabled(!s.polarsnap);
        ui::label(ui::tr("Polar distance"));
        same_line();
        drag("polardist", s.polardist, 0.0, 1'000'000.0);
        ImGui::EndDisabled();
        ui::checkbox("Grid On (F7)", ui::tr("Grid On (F7)"), s.gridmode);
        ui::label(ui::tr("Grid spacing"));
        same_line();
        drag("grid_x", grid[0], 0.0, 1'000'000.0);
        same_line();
        ui::label(ui::tr("Major line every"));
        same_line();
        // Limited before the cast, since a large unsigned value could turn negative as an int. The
        // stored number is written only when the field changes, so 250 shows as 100 but stays 250
        // until then.
        int major = static_cast<int>(std::min<std::uint32_t>(s.gridmajor, 100));
        ImGui::SetNextItemWidth(80.0f);
        if (ImGui::DragInt("##gridmajor", &major, 1.0f, 1, 100, "%d", ImGuiSliderFlags_AlwaysClamp))
            s.gridmajor = static_cast<std::uint32_t>(major);
        control::record_last_item("gridmajor", "field", std::nullopt);
        ImGui::Separator();

        ui::strong(ui::tr("Polar Tracking"));
        ui::checkbox("Polar Tracking On (F10)", ui::tr("Polar Tracking On (F10)"), s.polarmode);
        increment_angle(s);
        tracking_options(app);
        ImGui::Separator();

        ui::strong(ui::tr("Object Snap"));
        // The box is the inverse of the bit. With endpoint, midpoint and intersection ticked
        // `osmode` is 35; unticking this box makes it 16419, ticking it again gives 35.
        bool osnap_on = (s.osmode & kOsnapOff) == 0;
        if (ui::checkbox("Object Snap On (F3)", ui::tr("Object Snap On (F3)"), osnap_on))
            s.osmode = osnap_on ? (s.osmode & ~kOsnapOff) : (s.osmode | kOsnapOff);
        if (ImGui::BeginTable("osnap_grid", 2)) {
            for (const OsnapMode& m : kOsnapModes) {
                ImGui::TableNextColumn();
                bit_checkbox(m.label, s.osmode, m.bit);
            }
            ImGui::EndTable();
        }
        ImGui::Separator();

        ui::checkbox("Enable Dynamic Input (F12)", ui::tr("Enable Dynamic Input (F12)"), s.dynmode);
        // "Absolute" also labels a radio button of the polar angle measurement in this window; the
        // pushed id keeps the two apart.
        ImGui::PushID("dynpi");
        ImGui::BeginDisabled(!s.dynmode);
        ImGui::Indent();
        ui::label(ui::tr("Second and next points:"));
        bool_radios("Polar (distance < angle)", "Cartesian (x, y)", s.dynpiCartesian);
        bool_radios("Relative", "Absolute", s.dynpiAbsolute);
        ui::checkbox("Show command prompting near the crosshairs",
                     ui::tr("Show command prompting near the crosshairs"), s.dynprompt);
        ImGui::Unindent();
        ImGui::EndDisabled();
        ImGui::PopID();
        ui::checkbox("Ortho (F8)", ui::tr("Ortho (F8)"), s.orthomode);
    }
    // Needed even when `Begin` returned false for a collapsed window. In that case no field ran,
    // so neither comparison below finds a change.
    ImGui::End();

    // A drag runs `setvar` in every frame in which the value moved.
    if (snap[0] != read.snapunit.x || snap[1] != read.snapunit.y)
        // CadApp::run echoes a refusal on the command line.
        (void)app.run("setvar", nlohmann::json{{"name", "SNAPUNIT"}, {"value", {snap[0], snap[1]}}});
    // Tested apart from the snap spacing, so moving one never sets the other.
    if (grid[0] != read.gridunit.x || grid[1] != read.gridunit.y)
        // CadApp::run echoes a refusal on the command line.
        (void)app.run("setvar", nlohmann::json{{"name", "GRIDUNIT"}, {"value", {grid[0], grid[1]}}});
}

} // namespace zendral_ui::dialogs
