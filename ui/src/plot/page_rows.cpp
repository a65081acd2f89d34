/*
 * Draws a page setup as label and control rows inside a table the caller has already opened,
 * redrawn on every call in the toolkit's immediate mode. The page is read-only here: a user's edit
 * comes back from page_rows as a key and a JSON value, and the caller has to apply it before the
 * next call shows it. The plot offset block is the exception, writing straight through the
 * caller's pointers. The lists behind the combo boxes come from PageChoices::make, which keeps the
 * device list for a while per toolkit context. The small rule functions decide which stored names
 * mean nothing is chosen and which typed numbers count.
 */
#include "plot/page_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "dialogs/expr_field.hpp"
#include "i18n/rtl.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/managers/manager_fields.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::managers {

namespace {

using nlohmann::json;
using zendral_model::plotter::PlotterConfig;

constexpr float kComboWidth = 190.0f;

// Returns a view into the caller's text, so it must not outlive that text. A text of blanks alone
// comes back empty. The cast to unsigned char matters because std::isspace is undefined for
// negative char values, which UTF-8 bytes can be.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool same_ascii(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal also compares lengths, so a prefix never matches and
    // the shorter text is not read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A whole text read as a decimal number, sign and exponent allowed.
std::optional<double> decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars does not accept a leading plus, so it is skipped here. "+5" reads as 5,
    // while "+-5" keeps its plus and is refused, as is a lone "+".
    if (*first == '+' && text.size() > 1 && text[1] != '-') ++first;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Stopping before the end means trailing text, so "12mm" is refused instead of read as 12. The
    // words "inf" and "nan" do parse, which is why parse_ratio tests for finite values itself.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

using chrome::detail::tr;

// The label cell of a row in the interface language, and the control cell
// made ready.
void row_label(std::string_view english) {
    // An empty label still uses up the first column, so controls without a label, such as
    // checkboxes, line up with those in the other rows.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    if (!english.empty()) {
        const std::string label = tr(english);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::shown(label).c_str());
        control::record_last_text(label);
    }
    ImGui::TableNextColumn();
}

void hover(const char* text) {
    // Tests the item submitted last, so it has to be called directly after the control it
    // explains. The flag keeps the tip available on greyed-out controls, and the "%s" format keeps
    // a percent sign in the text from being read as a format directive.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", i18n::shown(tr(text)).c_str());
}

// One entry of an open combo box, listed on the control channel.
bool entry(const std::string& label, bool selected) {
    // A click on the entry already selected also returns true, so callers add their own test
    // before reporting a change.
    const bool clicked = names::selectable(i18n::shown(label), selected);
    control::record_last_item(label, "item", selected);
    if (selected) ImGui::SetItemDefaultFocus();
    return clicked;
}

// A combo box under `id`, closed showing `shown`, listed under the row label.
bool open_combo(const char* id, std::string_view row, const std::string& shown) {
    ImGui::SetNextItemWidth(kComboWidth);
    // True means the list is open and the caller must finish it with names::end_combo; on false
    // that call must be left out.
    const bool listing = names::begin_combo(id, i18n::shown(shown));
    control::record_last_item(tr(row), "combo", std::nullopt);
    return listing;
}

bool check(const char* english, bool& value) {
    const std::string label = tr(english);
    // The toolkit derives the identity from the part starting at "###", so the checkbox keeps its
    // state when the interface language changes the visible label.
    const bool toggled = ImGui::Checkbox((i18n::shown(label) + "###" + english).c_str(), &value);
    control::record_last_item(label, "checkbox", value);
    return toggled;
}

} // namespace

// --- Choices ---

bool device_list_fresh(double stamp, double now) {
    // The limit itself is already stale: a list exactly kDeviceListReuseMs old is fetched again.
    return kDeviceListReuseMs > now - stamp;
}

namespace {
// The list is shared and immutable, so a PageChoices still in use keeps its devices alive after
// the cache entry is replaced.
struct DeviceCache {
    double stamp = 0.0;
    std::shared_ptr<const std::vector<PlotterConfig>> list;
};
} // namespace

PageChoices PageChoices::make(const zendral_model::Drawing& drawing) {
    PageChoices choices;
    const double now = now_ms();
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (auto cached = temp<DeviceCache>(context, temp_id("plot_devices"));
        cached && cached->list && device_list_fresh(cached->stamp, now)) {
        choices.devices = cached->list;
    } else {
        choices.devices = std::make_shared<const std::vector<PlotterConfig>>(
            zendral_engine::cmd::plotters::devices());
        // The stamp was taken before the devices were fetched, so the time spent fetching counts
        // towards the age of the list.
        set_temp(context, temp_id("plot_devices"), DeviceCache{now, choices.devices});
    }
    // The style tables depend on the drawing, so they are read afresh on each call and stay out of
    // the device cache.
    choices.styles = zendral_model::plotstyle::plot_style_table_names(drawing);
    return choices;
}

// --- Rules ---

bool device_unset(std::string_view device) {
    // Blank text counts as unset, but "None" has to match exactly, which is the spelling page_rows
    // reports when the user picks no device.
    return trimmed(device).empty() || device == "None";
}

// Looser than the device rule: blanks around the name and letter case are ignored, so " NONE " is
// unset too.
bool style_table_unset(std::string_view table) {
    const std::string_view t = trimmed(table);
    return t.empty() || same_ascii(t, "none");
}

// Gives the English text to be passed on for translation. An unknown area comes back unchanged as
// a view of the argument, so the argument has to outlive the result.
std::string_view area_display_name(std::string_view area) {
    if (area == "extents") return "Extents";
    if (area == "display") return "Display";
    if (area == "limits") return "Limits";
    if (area == "window") return "Window";
    if (area == "layout") return "Layout";
    return area;
}

// The first match wins. The pointer leads into the given vector and is valid as long as that
// vector is; null means the name is not listed.
const PlotterConfig* find_choice(const std::vector<PlotterConfig>& devices,
                                 std::string_view name) {
    for (const PlotterConfig& d : devices)
        if (zendral_engine::cmd::plotters::same_device(d.name, name)) return &d;
    return nullptr;
}

bool offset_out_of_range(const std::array<double, 2>& offset) {
    // The limit itself is allowed in both directions. The separate finite test is needed because
    // NaN compares false with everything and would otherwise pass as in range.
    return std::any_of(offset.begin(), offset.end(), [](double v) {
        return !std::isfinite(v) || std::abs(v) > kMostPlotOffsetMm;
    });
}

// Turns typed text into a positive factor: "1:50" gives 0.02, "1/4" gives 0.25 and "2x" gives 2.
std::optional<double> parse_ratio(std::string_view text) {
    text = trimmed(text);
    std::optional<double> value;
    if (const auto split = text.find_first_of(":/"); split != std::string_view::npos) {
        const auto left = decimal(trimmed(text.substr(0, split)));
        // The split is at the first separator, so for "1:2:3" the right side is "2:3", which
        // decimal refuses.
        const auto right = decimal(trimmed(text.substr(split + 1)));
        if (!left || !right) return std::nullopt;
        // A zero divisor needs no test here: the infinity or NaN it yields is turned away by the
        // final check.
        value = *left / *right;
    } else {
        while (!text.empty() && (text.back() == 'x' || text.back() == 'X')) text.remove_suffix(1);
        value = decimal(text);
    }
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
    return value;
}

// --- The rows ---

std::optional<PageChange> page_rows(std::string_view id, const zendral_model::PageSetup& page,
                                    const PageRowOptions& options, const PageChoices& choices,
                                    OffsetRow offset) {
    // Holds a single change per call; a later report in the same call would replace an earlier
    // one.
    std::optional<PageChange> change;
    const auto report = [&change](const char* key, json value) {
        change = PageChange{key, zendral_base::JsonBox(std::move(value))};
    };
    static const std::vector<PlotterConfig> kNoDevices;
    // A PageChoices without a device list falls back to a static empty one, so the reference and
    // pointers into it stay valid.
    const std::vector<PlotterConfig>& devices = choices.devices ? *choices.devices : kNoDevices;
    // Keeps the widgets of several row sets apart by the caller's id. It is undone at the very
    // end, so an early return in between would leave the toolkit's id stack unbalanced.
    ImGui::PushID(id.data(), id.data() + id.size());

    // Printer/plotter.
    row_label("Printer/plotter");
    const bool unset = device_unset(page.device);
    const std::string none = tr("None");
    // A page naming a built-in device by its former name shows the name the
    // device list gives it; the page keeps its own until another is chosen.
    const std::string_view builtin = zendral_engine::cmd::plotters::builtin_name(page.device);
    const std::string device_shown =
        unset ? none : (builtin.empty() ? page.device : std::string(builtin));
    if (open_combo("##device", "Printer/plotter", device_shown)) {
        // Shows the translated word but reports the untranslated "None", the value device_unset
        // recognises whatever the interface language.
        if (entry(none, unset) && !unset) report("device", "None");
        hover("PDF on the paper chosen below");
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const PlotterConfig& d = devices[i];
            // The index serves as id, so entries with the same name do not collide.
            ImGui::PushID(static_cast<int>(i));
            const bool selected = zendral_engine::cmd::plotters::same_device(d.name, page.device);
            if (entry(d.name, selected) && !selected) report("device", d.name);
            const std::string tip =
                d.description + " (" +
                upper(zendral_model::plotter::plot_output_name(d.output)) + ")";
            hover(tip.c_str());
            ImGui::PopID();
        }
        names::end_combo();
    }
    // Looked up from the page, not from a choice made just above, so the paper list follows a new
    // device once the caller has applied it.
    const PlotterConfig* device = find_choice(devices, page.device);

    // Paper size.
    row_label("Paper size");
    if (open_combo("##paper", "Paper size", page.paper)) {
        const auto paper_entry = [&](const std::string& name, int i) {
            ImGui::PushID(i);
            const bool selected = name == page.paper;
            if (entry(name, selected) && !selected) report("paper", name);
            ImGui::PopID();
        };
        // Without a listed device, the built-in paper sizes are offered instead of the device's
        // own.
        if (device == nullptr) {
            int i = 0;
            for (const auto& p : zendral_render::paper::PAPER_SIZES)
                paper_entry(std::string(p.name), i++);
        } else {
            for (std::size_t i = 0; i < device->papers.size(); ++i)
                paper_entry(device->papers[i].name, static_cast<int>(i));
        }
        names::end_combo();
    }

    // Orientation.
    row_label("Orientation");
    const std::string portrait = tr("Portrait");
    const std::string landscape = tr("Landscape");
    // A radio button also reports a click when it is already on, so the page's current value is
    // tested to report real switches alone.
    if (ImGui::RadioButton((i18n::shown(portrait) + "###Portrait").c_str(), !page.landscape) &&
        page.landscape)
        report("landscape", false);
    control::record_last_item(portrait, "radio", !page.landscape);
    ImGui::SameLine();
    if (ImGui::RadioButton((i18n::shown(landscape) + "###Landscape").c_str(), page.landscape) &&
        !page.landscape)
        report("landscape", true);
    control::record_last_item(landscape, "radio", page.landscape);

    // Plot area.
    row_label("Plot area");
    // With one area or none there is nothing to choose, so the box is greyed out but still shows
    // the page's current area.
    ImGui::BeginDisabled(options.areas.size() <= 1);
    if (open_combo("##area", "Plot area", tr(area_display_name(page.plotArea)))) {
        for (std::size_t i = 0; i < options.areas.size(); ++i) {
            const std::string& value = options.areas[i];
            ImGui::PushID(static_cast<int>(i));
            const bool selected = value == page.plotArea;
            if (entry(tr(area_display_name(value)), selected) && !selected)
                report("plotArea", value);
            ImGui::PopID();
        }
        names::end_combo();
    }
    ImGui::EndDisabled();

    // Fit to paper.
    row_label({});
    // The checkbox writes to its argument, so it gets a copy and the new value travels through
    // report.
    bool fit = page.scaleToFit;
    if (check("Fit to paper", fit)) report("scaleToFit", fit);

    // The plot-level offset block.
    if (offset.mode != OffsetMode::Hidden && offset.center != nullptr &&
        offset.offset != nullptr) {
        const bool enabled = offset.mode == OffsetMode::Enabled;
        row_label("Plot offset");
        ImGui::BeginDisabled(!enabled);
        // Takes effect at once through the pointer, so the offset fields below are already greyed
        // out in the same pass.
        check("Center the plot", *offset.center);
        ImGui::EndDisabled();
        hover(enabled ? "Center the plotted model bounds on the printable area"
                      : "Model-space offset placement is not supported by SVG");
        // The literal is split after the bytes of the minus sign because a hex escape takes in all
        // hex digits that follow; joined, "\x92" would swallow the digits of 100000.
        const char* kOffsetTip =
            "Distance from the printable area's lower-left corner; values range from "
            "\xE2\x88\x92" "100000 to 100000 mm";
        for (int axis = 0; axis < 2; ++axis) {
            row_label(axis == 0 ? "X offset (mm)" : "Y offset (mm)");
            ImGui::BeginDisabled(!enabled || *offset.center);
            if (auto v = num_field(IdSource("plot_offset", axis),
                                   (*offset.offset)[static_cast<std::size_t>(axis)]))
                (*offset.offset)[static_cast<std::size_t>(axis)] = *v;
            ImGui::EndDisabled();
            hover(kOffsetTip);
        }
        // An offset that is not in use raises no warning. The value is not clamped: 150000 stays
        // in the field with the warning under it.
        if (enabled && !*offset.center && offset_out_of_range(*offset.offset)) {
            row_label({});
            const std::string warning = tr("Offsets must be within \u00B1100000 mm");
            ImGui::PushStyleColor(ImGuiCol_Text,
                                  chrome::detail::col(theme::Tokens::get().warning));
            ImGui::TextUnformatted(i18n::shown(warning).c_str());
            ImGui::PopStyleColor();
            control::record_last_text(warning);
        }
    }

    // Scale.
    if (options.scale_row) {
        row_label("Scale");
        ImGui::BeginDisabled(page.scaleToFit);
        // The caller's id is part of the field's key, so scale fields in different row sets are
        // told apart.
        const std::string field = std::string(id) + "/scale";
        const std::optional<std::string> typed =
            parametric::expr_field(field, fmt_num(page.scale));
        control::record_last_item(tr("Scale"), "field", std::nullopt);
        ImGui::EndDisabled();
        hover("Paper units per drawing unit, or a ratio such as 1:50");
        // Text that parse_ratio refuses, such as "1:0", is dropped without a report and the page
        // keeps its scale.
        if (typed)
            if (auto v = parse_ratio(*typed)) report("scale", *v);
    }

    // The page's own centring.
    if (options.center_row) {
        row_label({});
        bool center = page.center;
        if (check("Center the plot", center)) report("center", center);
    }

    row_label({});
    bool lineweights = page.lineweights;
    if (check("Plot object lineweights", lineweights)) report("lineweights", lineweights);

    row_label({});
    bool transparency = page.plotTransparency;
    if (check("Plot transparency", transparency)) report("plotTransparency", transparency);
    hover("Plot objects with their transparency (PLOTTRANSPARENCYOVERRIDE can override it)");

    // Plot style table.
    row_label("Plot style table");
    const bool no_table = style_table_unset(page.plotStyleTable);
    if (open_combo("##styles", "Plot style table", no_table ? none : page.plotStyleTable)) {
        if (entry(none, no_table) && !no_table) report("plotStyleTable", "None");
        for (std::size_t i = 0; i < choices.styles.size(); ++i) {
            const std::string& name = choices.styles[i];
            ImGui::PushID(static_cast<int>(i));
            // Letter case is ignored, so a page that stores "MONO.CTB" marks the entry "mono.ctb"
            // as selected, and clicking it leaves the stored spelling alone.
            const bool selected = same_ascii(name, page.plotStyleTable);
            if (entry(name, selected) && !selected) report("plotStyleTable", name);
            ImGui::PopID();
        }
        names::end_combo();
    }

    ImGui::PopID();
    return change;
}

} // namespace zendral_ui::managers
