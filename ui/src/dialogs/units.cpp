// The Drawing Units dialog. Its texts are English only: unit names are the
// drawing's own vocabulary and stay as the header variables name them.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialogs/dialogs.hpp"
#include "memory.hpp"
#include "widgets.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::dialogs {

namespace {

// The values being edited: linear type and precision, angular type and
// precision, insertion units.
using UnitValues = std::array<std::int64_t, 5>;

// The order here is the one `units` indexes by, v[0] to v[4]. With no current drawing the dialog
// starts from Decimal with precision 4, Decimal Degrees with precision 0, and Inches.
UnitValues read_header(const CadApp& app) {
    const auto& s = app.session;
    if (s.current >= s.docs.size()) return {2, 4, 0, 0, 1};
    const zendral_model::Header& h = s.docs[s.current].drawing->header;
    return {h.i64("LUNITS", 2), h.i64("LUPREC", 4), h.i64("AUNITS", 0), h.i64("AUPREC", 0),
            h.i64("INSUNITS", 1)};
}

// The rows are in label order, not code order: the first row stores 4, the second 2. `pick` works
// with the code, so rows can move as long as each code stays with its label.
std::vector<Choice> linear_types() {
    return {{4, "Architectural"}, {2, "Decimal"}, {3, "Engineering"}, {5, "Fractional"},
            {1, "Scientific"}};
}

std::vector<Choice> angular_types() {
    return {{0, "Decimal Degrees"}, {1, "Deg/Min/Sec"}, {2, "Grads"}, {3, "Radians"},
            {4, "Surveyor's Units"}};
}

// The position is the code: index 4 is Millimeters and index 6 is Meters. Inserting or reordering
// a name changes the value that OK sends for the ones after it.
constexpr std::array<const char*, 25> kInsertionUnits{
    "Unitless",    "Inches",        "Feet",         "Miles",       "Millimeters",
    "Centimeters", "Meters",        "Kilometers",   "Microinches", "Mils",
    "Yards",       "Angstroms",     "Nanometers",   "Microns",     "Decimeters",
    "Decameters",  "Hectometers",   "Gigameters",   "Astronomical Units", "Light Years",
    "Parsecs",     "US Survey Feet", "US Survey Inch", "US Survey Yard", "US Survey Mile"};

// Precision lists show a sample in the type chosen above them, so they change
// with it.
std::vector<Choice> linear_precisions(std::int64_t type) {
    // Nine rows with codes 0 to 8, each labelled with 1.5 written at that precision. A kept
    // precision outside this range matches no row, so its box is blank, yet OK still sends it.
    std::vector<Choice> out;
    for (std::int64_t p = 0; p <= 8; ++p)
        out.push_back({p, zendral_engine::units::format_distance(1.5, type, p)});
    return out;
}

// The sample angle is pi / 4, which is 45 degrees in radians.
std::vector<Choice> angular_precisions(std::int64_t type) {
    std::vector<Choice> out;
    for (std::int64_t p = 0; p <= 8; ++p)
        out.push_back({p, zendral_engine::units::format_angle(std::numbers::pi / 4, type, p)});
    return out;
}

std::vector<Choice> insertion_units() {
    std::vector<Choice> out;
    for (std::size_t i = 0; i < kInsertionUnits.size(); ++i)
        out.push_back({static_cast<std::int64_t>(i), kInsertionUnits[i]});
    return out;
}

ImGuiID units_key() {
    // Independent of the id stack, so that the host can forget the values
    // from anywhere in the frame.
    return ImHashStr("units_dialog_values");
}

} // namespace

// Throws away unsaved edits: the next call to `units` finds nothing kept and reads the header
// again.
void forget_units() {
    memory::forget(units_key());
}

void units(CadApp& app, bool& open) {
    const ImGuiID key = units_key();
    // `kept` points into the store, so the values are copied into `v` and the widgets edit that
    // copy. The header is read just when nothing is kept; changes made to it while edits are kept
    // do not show here.
    const UnitValues* kept = memory::find<UnitValues>(key);
    UnitValues v = kept ? *kept : read_header(app);
    bool ok = false;
    bool cancel = false;

    if (ImGui::Begin("Drawing Units", &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12.0f, 6.0f));
        if (ImGui::BeginTable("units_grid", 2)) {
            auto row = [](const char* first) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                // An empty first text leaves the left cell blank; either way the cursor ends in
                // the right cell, ready for the next widget.
                if (*first) ui::label(first);
                ImGui::TableNextColumn();
            };
            auto head = [](const char* text) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ui::strong(text);
            };
            head("Length");
            row("Type");
            pick("units_lunits", v[0], linear_types());
            row("Precision");
            // Built after the type's `pick` has run, so a type chosen in this frame already shapes
            // the list: going from 2 to 4 calls `linear_precisions(4)` at once. The precision code
            // itself is kept across the change.
            pick("units_luprec", v[1], linear_precisions(v[0]));
            head("Angle");
            row("Type");
            pick("units_aunits", v[2], angular_types());
            row("Precision");
            pick("units_auprec", v[3], angular_precisions(v[2]));
            head("Insertion scale");
            row("Units to scale inserted content");
            pick("units_insunits", v[4], insertion_units());
            head("Sample output");
            row("");
            using zendral_engine::units::format_distance;
            // Formatted from the edited values, so the sample follows each choice before OK is
            // pressed.
            const std::string lengths = format_distance(1.5, v[0], v[1]) + "," +
                                        format_distance(2.0039, v[0], v[1]) + "," +
                                        format_distance(0.0, v[0], v[1]);
            ui::label(lengths);
            row("");
            ui::label(zendral_engine::units::format_angle(std::numbers::pi / 4, v[2], v[3]));
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::Separator();
        ok = ui::button("OK", "OK");
        ImGui::SameLine();
        cancel = ui::button("Cancel", "Cancel");
    }
    // The toolkit wants `End` after each `Begin`, even one that returned false, so it stands
    // outside the block.
    ImGui::End();

    if (ok) {
        // CadApp::run echoes the reply or the refusal on the command line.
        (void)app.run("units", nlohmann::json{{"lunits", v[0]},
                                        {"luprec", v[1]},
                                        {"aunits", v[2]},
                                        {"auprec", v[3]},
                                        {"insunits", v[4]}});
    }
    // OK, Cancel and the window's close button, which clears `open` through `Begin`, all end here.
    // OK closes the dialog whatever `run` replied, and the next opening starts from the header.
    if (ok || cancel || !open) {
        memory::forget(key);
        open = false;
    } else {
        memory::put(key, v);
    }
}

} // namespace zendral_ui::dialogs
