// The block of page-setup rows that the Page Setup Manager and the Plot
// dialog share (printer, paper, orientation, plot area, fit, offset, scale,
// centring, lineweights, transparency, plot style table), what its combo
// boxes offer, and the reader of scale text. The rows only read the page:
// each frame they report at most one change as a key and a JSON value, and
// the caller sends it to `pagesetup` or applies it to its private copy.
//
//   const PageChoices choices = PageChoices::make(drawing);
//   if (auto change = page_rows("pagesetup#Layout1", page, {{"layout"}, true, true},
//                               choices, OffsetRow{}))
//       send(change->key, change->value.get());
//   parse_ratio("1:50");   // 0.02
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/json_box.hpp"
#include "zendral_model/plotter.hpp"

namespace zendral_model {
struct Drawing;
struct PageSetup;
} // namespace zendral_model

namespace zendral_ui::managers {

// How long the device list read from the plotter store is reused, in ms.
inline constexpr double kDeviceListReuseMs = 2000.0;

// What the combo boxes offer.
struct PageChoices {
    // The drawing's plot style tables, then the built-in ones it lacks.
    std::vector<std::string> styles;
    // The built-in PDF, PNG and SVG devices, then the user's devices.
    std::shared_ptr<const std::vector<zendral_model::plotter::PlotterConfig>> devices;

    // The choices for this frame: the device list kept in the toolkit context
    // for kDeviceListReuseMs (a clock that went back reuses it too), the
    // style names read afresh.
    static PageChoices make(const zendral_model::Drawing& drawing);
};

// Whether a device list stamped `stamp` is still used at `now` (both ms).
bool device_list_fresh(double stamp, double now);

// What the caller lets the rows show.
struct PageRowOptions {
    std::vector<std::string> areas; // plot-area values offered, in order
    bool scale_row = false;         // the "Scale" text field
    bool center_row = false;        // the page's own "Center the plot"
};

enum class OffsetMode : unsigned char { Hidden, Unsupported, Enabled };

// The plot-level centring and offset of the Plot dialog, edited in place.
struct OffsetRow {
    OffsetMode mode = OffsetMode::Hidden;
    bool* center = nullptr;
    std::array<double, 2>* offset = nullptr; // mm from the printable area's lower left
};

// The largest plot offset the plot command takes, either way, in mm.
inline constexpr double kMostPlotOffsetMm = 100000.0;

// One change the rows report.
struct PageChange {
    std::string key;
    zendral_base::JsonBox value;
};

// Unset device: the trimmed text is empty, or the text is exactly "None".
bool device_unset(std::string_view device);
// Unset plot style table: the trimmed text is empty or "none" in any case.
bool style_table_unset(std::string_view table);
// "Extents", "Display", "Limits", "Window", "Layout"; any other value as stored.
std::string_view area_display_name(std::string_view area);
// The first device named `name`, ignoring ASCII case (no trimming); null when none.
const zendral_model::plotter::PlotterConfig*
find_choice(const std::vector<zendral_model::plotter::PlotterConfig>& devices,
            std::string_view name);
// Whether the offset warning row shows for these values.
bool offset_out_of_range(const std::array<double, 2>& offset);

// Scale text: a number ("50", "0.5x") or a ratio ("1:50", "1/50"); only a
// finite value above zero.
std::optional<double> parse_ratio(std::string_view text);

// Draws the rows into the two-column table the caller has open and returns
// the change of this frame (a later row's replaces an earlier one's).
std::optional<PageChange> page_rows(std::string_view id, const zendral_model::PageSetup& page,
                                    const PageRowOptions& options, const PageChoices& choices,
                                    OffsetRow offset);

} // namespace zendral_ui::managers
