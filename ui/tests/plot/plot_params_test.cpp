// The Plot dialog's logic without a window: the arguments it gives the plot
// command, the page each target starts from, one page-row change applied to
// the private page, scale text, and the names and sizes it derives.
#include "plot/plot_params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "plot/page_rows.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_ui::managers {
namespace plot_params_test {

using nlohmann::json;
using zendral_engine::cmd::plotters::kPdfDevice;
using zendral_engine::cmd::plotters::kPngDevice;
using zendral_engine::cmd::plotters::kSvgDevice;
using zendral_model::PageSetup;

// The full spelling stored in a page. The page-change test below passes the alias "a4" and expects
// this string back, so comparing with it also checks that an alias was resolved.
constexpr const char* kA4 = "ISO A4 (210.00 x 297.00 MM)";

// Baseline chosen so that the optional arguments are sent: a window area with its corners, no fit
// and so a scale, no centring and so an offset. The tests copy it, change a field or two and look
// at which keys disappear, so a new default here can alter several tests.
PlotState model_state() {
    PlotState s;
    s.layout = "Model";
    s.page.device = "None";
    s.page.paper = kA4;
    s.page.landscape = false;
    s.page.plotArea = "window";
    s.page.scaleToFit = false;
    // 1:50, the same value parse_ratio gives for "1:50".
    s.page.scale = 0.02;
    s.center = false;
    s.offset = {10, 20};
    s.window = {{{0, 0}, {100, 50}}};
    return s;
}

TEST(PlotParams, ModelSpaceCarriesAreaScaleWindowAndOffset) {
    const json expected = json::parse(R"J({"layout": "Model", "landscape": false, "fit": false,
        "lineweights": true, "plotTransparency": false, "device": "None",
        "paper": "ISO A4 (210.00 x 297.00 MM)", "plotArea": "window", "center": false,
        "offset": [10, 20], "scale": 0.02, "window": [[0, 0], [100, 50]]})J");
    EXPECT_EQ(plot_params(model_state(), PlotMode::Plot), expected);

    PlotState centred = model_state();
    centred.center = true;
    centred.page.scaleToFit = true;
    centred.page.plotArea = "extents";
    const json p = plot_params(centred, PlotMode::Plot);
    EXPECT_EQ(p["center"], true);
    // Absent keys are tested with contains because p is const: reading a missing key of a const
    // json with the subscript operator is undefined.
    for (const char* key : {"offset", "scale", "window"}) EXPECT_FALSE(p.contains(key)) << key;
}

// The state still holds the window, scale and offset of the baseline. Changing the layout name
// alone must drop them.
TEST(PlotParams, ALayoutPlotsItsWholeSheet) {
    PlotState s = model_state();
    s.layout = "Layout1";
    for (PlotMode mode : {PlotMode::Plot, PlotMode::Preview}) {
        const json p = plot_params(s, mode, 100);
        for (const char* key : {"plotArea", "center", "offset", "scale", "window"})
            EXPECT_FALSE(p.contains(key)) << key;
        EXPECT_EQ(p["layout"], "Layout1");
    }
}

// The PDF preview further down sends the device "None", yet a preview of an SVG page must still
// leave both keys out. The choice therefore has to look at the page's device, not at the one sent.
TEST(PlotParams, AnSvgDeviceTakesNoCentringOrOffset) {
    PlotState s = model_state();
    s.page.device = std::string(kSvgDevice);
    for (PlotMode mode : {PlotMode::Plot, PlotMode::Preview}) {
        const json p = plot_params(s, mode, 100);
        EXPECT_FALSE(p.contains("center"));
        EXPECT_FALSE(p.contains("offset"));
    }
    // The control: with a PNG device the same state does send its offset, so the missing keys
    // above come from the SVG device.
    s.page.device = std::string(kPngDevice);
    EXPECT_TRUE(plot_params(s, PlotMode::Plot).contains("offset"));
}

// A device counts as unset when it is blank or exactly "None". A set device goes out verbatim
// along with its paper. With no device, a recognised paper goes by name and an unknown one by
// width and height.
TEST(PlotParams, DeviceAndSheetByTheNoDeviceRule) {
    struct Case {
        const char* device;
        const char* paper;
        double width;
        json device_sent;
        std::optional<std::string> paper_sent; // none: width and height sent
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Third row: two blanks trim to nothing, so "None" is sent, and "Napkin" is no standard paper,
    // so 123 and the page's height replace it. Last row: " None" is not equal to "None", so it
    // passes as a device name and the paper goes with it.
    const Case cases[] = {
        {"Gone Plotter", "Napkin", 100, "Gone Plotter", "Napkin"}, // a deleted plotter
        {"None", "A4", 210, "None", "A4"},                         // an alias of a standard paper
        {"  ", "Napkin", 123, "None", std::nullopt},               // a custom paper
        {"None", "Napkin", nan, "None", std::nullopt},             // not finite: null
        {" None", "Napkin", 100, " None", "Napkin"},               // a blank makes it set
    };
    for (const Case& c : cases) {
        // A fresh state per row keeps one row's width or paper from reaching the next.
        PlotState s = model_state();
        s.page.device = c.device;
        s.page.paper = c.paper;
        s.page.widthMm = c.width;
        const json p = plot_params(s, PlotMode::Plot);
        EXPECT_EQ(p["device"], c.device_sent) << c.device;
        if (c.paper_sent) {
            EXPECT_EQ(p["paper"], *c.paper_sent) << c.device;
            EXPECT_FALSE(p.contains("width"));
        } else {
            EXPECT_FALSE(p.contains("paper")) << c.device;
            // JSON has no NaN, and a NaN would not even equal itself, so a width that is not
            // finite has to arrive as null.
            EXPECT_EQ(p["width"], std::isfinite(c.width) ? json(c.width) : json(nullptr));
            EXPECT_EQ(p["height"], s.page.heightMm);
        }
    }
}

// The baseline paper is a standard one that a plot sends by name, yet the preview gives the sheet
// in millimetres and replaces the PDF device with "None".
TEST(PlotParams, APreviewIsAPngOfTheSheetBySize) {
    PlotState s = model_state();
    s.page.device = std::string(kPdfDevice);
    // Four different values, so margins sent in the wrong order would show.
    s.page.marginsMm = {1, 2, 3, 4};
    s.page.plotStyleTable = "monochrome.ctb";
    const json p = plot_params(s, PlotMode::Preview, 120);
    EXPECT_FALSE(p.contains("paper"));
    EXPECT_EQ(p["device"], "None");
    EXPECT_EQ(p["output"], "png");
    EXPECT_EQ(p["resolution"], 120.0);
    EXPECT_EQ(p["margins"], json::array({1, 2, 3, 4}));
    EXPECT_EQ(p["width"], s.page.widthMm);
    EXPECT_EQ(p["plotStyleTable"], "monochrome.ctb");
    // Unlike a device name, a style table's "none" is matched after trimming and in any case, so
    // no table is sent.
    s.page.plotStyleTable = " NONE ";
    EXPECT_FALSE(plot_params(s, PlotMode::Plot).contains("plotStyleTable"));
}

TEST(PlotPage, LayoutsKeepTheirSetupAndModelSpaceFitsItsExtents) {
    for (bool metric : {false, true}) {
        auto session = zendral_engine::Session::empty();
        session.new_drawing(metric);
        const zendral_model::Drawing& d = **session.doc_mut();
        ASSERT_FALSE(d.layouts.empty());
        const PageSetup layout = plot_page(d, d.layouts.front().name);
        PageSetup expected = d.layouts.front().page;
        // The one field allowed to differ from the stored setup; the comparison below covers the
        // whole page.
        expected.plotArea = "layout";
        EXPECT_EQ(layout, expected);

        const PageSetup model = plot_page(d, "Model");
        EXPECT_EQ(model.plotArea, "extents");
        EXPECT_TRUE(model.scaleToFit);
        EXPECT_EQ(model.device, "None");
        // A metric drawing gets A4, 210 mm wide; the other keeps the default paper and width. Both
        // keep the default margins.
        EXPECT_EQ(model.paper, metric ? kA4 : PageSetup{}.paper);
        EXPECT_EQ(model.widthMm, metric ? 210.0 : PageSetup{}.widthMm);
        EXPECT_EQ(model.marginsMm, PageSetup{}.marginsMm);
    }
}

TEST(PlotTargets, ModelThenLayoutsInTabOrderKeepingTies) {
    auto session = zendral_engine::Session::empty();
    session.new_drawing(true);
    zendral_model::Drawing& d = **session.doc_mut();
    d.layouts.clear();
    // B is added first but has tab order 2, so it comes last. A and C share order 1 and must stay
    // in the order they were added, which needs a stable sort.
    d.layouts.push_back(zendral_model::Layout::make("B", 2));
    d.layouts.push_back(zendral_model::Layout::make("A", 1));
    d.layouts.push_back(zendral_model::Layout::make("C", 1));
    EXPECT_EQ(plot_targets(d), (std::vector<std::string>{"Model", "A", "C", "B"}));
}

TEST(ApplyPageChange, EachKeyByItsRule) {
    PageSetup page;
    apply_page_change(page, "device", std::string(kPngDevice));
    EXPECT_EQ(page.device, kPngDevice);
    EXPECT_EQ(page.paper, PageSetup{}.paper); // the device offers it, so it stays
    // A copy of the whole page, so the refused device is checked against all fields and not just
    // the device name.
    const PageSetup with_device = page;

    apply_page_change(page, "device", "Nobody's Plotter"); // refused: no change
    EXPECT_EQ(page, with_device);

    apply_page_change(page, "paper", "A3"); // the device's paper, with its margins
    EXPECT_EQ(page.paper, "ISO A3 (297.00 x 420.00 MM)");
    EXPECT_EQ(page.widthMm, 297.0);

    PageSetup bare; // no device: the standard paper, margins kept
    bare.marginsMm = {1, 1, 1, 1};
    apply_page_change(bare, "paper", "a4");
    EXPECT_EQ(bare.paper, kA4);
    EXPECT_EQ(bare.heightMm, 297.0);
    EXPECT_EQ(bare.marginsMm, (std::array<double, 4>{1, 1, 1, 1}));
    // With no device to offer it, an unknown paper is refused and the A4 set above stays.
    apply_page_change(bare, "paper", "Napkin");
    EXPECT_EQ(bare.paper, kA4);

    apply_page_change(bare, "landscape", "yes");
    EXPECT_FALSE(bare.landscape);
    apply_page_change(bare, "scaleToFit", true);
    EXPECT_TRUE(bare.scaleToFit);
    apply_page_change(bare, "plotArea", 3);
    EXPECT_EQ(bare.plotArea, "extents");
    // A good value goes in first, so that the zero, negative, string and null values can be seen
    // to leave it alone.
    apply_page_change(bare, "scale", 0.5);
    for (const json& bad : {json(0), json(-1), json("2"), json(nullptr)})
        apply_page_change(bare, "scale", bad);
    EXPECT_EQ(bare.scale, 0.5);
    // Longer names are cut, not refused: 300 characters become 260.
    apply_page_change(bare, "plotStyleTable", std::string(300, 'x'));
    EXPECT_EQ(bare.plotStyleTable.size(), 260u);
    // The field held 260 characters, so the empty result shows that a non-string clears the table,
    // whereas a bad scale is ignored.
    apply_page_change(bare, "plotStyleTable", 7);
    EXPECT_EQ(bare.plotStyleTable, "");
    const PageSetup before = bare;
    apply_page_change(bare, "showPlotStyles", true);
    EXPECT_EQ(bare, before);
}

TEST(ParseRatio, NumbersAndRatiosAboveZero) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Compared exactly: 1 divided by 50 rounds to the same double as the literal 0.02. Trailing x
    // letters are dropped in either case, even two, but "2 x" leaves a blank behind and fails.
    // "1e999" overflows a double and is refused like the zero divisor.
    const Case cases[] = {
        {"1:50", 0.02},       {"1/50", 0.02},       {" 1 : 4 ", 0.25},    {"50", 50.0},
        {"0.5X", 0.5},        {"2xx", 2.0},         {"2 x", std::nullopt}, {"1:0", std::nullopt},
        {"-2", std::nullopt}, {"0", std::nullopt},  {"abc", std::nullopt}, {"1:", std::nullopt},
        {"", std::nullopt},   {"1e999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_ratio(c.text), c.value) << c.text;
}

TEST(PageRules, UnsetDevicesTablesAndAreaNames) {
    EXPECT_TRUE(device_unset(" "));
    EXPECT_TRUE(device_unset("None"));
    EXPECT_FALSE(device_unset(" None "));
    EXPECT_FALSE(device_unset("none"));
    EXPECT_TRUE(style_table_unset(" NoNe"));
    EXPECT_FALSE(style_table_unset("acad.ctb"));
    EXPECT_EQ(area_display_name("extents"), "Extents");
    EXPECT_EQ(area_display_name("Extents"), "Extents");
    EXPECT_EQ(area_display_name("odd"), "odd");
    // The limit of 100000 is inclusive in both directions.
    EXPECT_FALSE(offset_out_of_range({100000, -100000}));
    EXPECT_TRUE(offset_out_of_range({100000.5, 0}));
    // A NaN makes ordinary greater-than tests false, so the range check has to catch it some other
    // way.
    EXPECT_TRUE(offset_out_of_range({0, std::numeric_limits<double>::quiet_NaN()}));
    // The list stays fresh for less than 2000: 2999 - 1000 = 1999 passes, 3000 - 1000 = 2000 does
    // not.
    EXPECT_TRUE(device_list_fresh(1000, 2999));
    EXPECT_FALSE(device_list_fresh(1000, 3000));
    EXPECT_TRUE(device_list_fresh(5000, 10)); // the clock went back
}

TEST(PageRules, APageNamingADeviceByItsFormerNameFindsThatDevice) {
    const auto devices = zendral_engine::cmd::plotters::builtins();
    const zendral_model::plotter::PlotterConfig* png = find_choice(devices, "Zendral PNG");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->name, kPngDevice);
    // Former names are matched after trimming and in any case; the shared first word alone, tested
    // below, matches nothing.
    EXPECT_EQ(device_output(devices, " zendral svg "), "svg");
    EXPECT_FALSE(plotter_unknown("Zendral PDF"));
    EXPECT_TRUE(plotter_unknown("Zendral"));
    EXPECT_EQ(find_choice(devices, "Zendral"), nullptr);
}

TEST(PlotNames, FileNameResolutionCaptionAndSheetSize) {
    EXPECT_EQ(plot_file_name("house", "Model", "pdf"), "house-Model.pdf");
    EXPECT_EQ(plot_file_name("", "Layout1", "png"), "Drawing-Layout1.png");

    PageSetup page;
    page.widthMm = 841;
    page.heightMm = 1189;
    // The three results fit 1600 pixels along the longer side, held between 50 and 300 dots per
    // inch. 1189 mm is 46.8 inches, giving about 34, raised to 50; 100 mm gives about 406, lowered
    // to 300.
    EXPECT_EQ(preview_resolution(page), 50.0);
    page.widthMm = 100;
    page.heightMm = 50;
    EXPECT_EQ(preview_resolution(page), 300.0);
    page.widthMm = std::numeric_limits<double>::quiet_NaN();
    page.heightMm = 254;
    // The NaN width is passed over and the height decides: 254 mm is 10 inches, and 1600 / 10 =
    // 160.
    EXPECT_DOUBLE_EQ(preview_resolution(page), 160.0);

    PageSetup a4;
    a4.paper = kA4;
    a4.widthMm = 210;
    a4.heightMm = 297;
    a4.landscape = false;
    // The escapes are the UTF-8 bytes of the multiplication sign. The blank after them matters,
    // since a hex escape would otherwise swallow the digits that follow.
    EXPECT_EQ(sheet_size_text(a4), "210.0 \xC3\x97 297.0 mm");
    EXPECT_EQ(preview_caption("Model", a4), "Model \xC2\xB7 ISO A4 (210.00 x 297.00 MM)");
    // Turning the sheet swaps the two numbers in the text only; the page keeps its portrait width
    // and height, and the caption keeps the paper's name and adds a word.
    a4.landscape = true;
    EXPECT_EQ(sheet_size_text(a4), "297.0 \xC3\x97 210.0 mm");
    EXPECT_EQ(preview_caption("L", a4), "L \xC2\xB7 ISO A4 (210.00 x 297.00 MM) \xC2\xB7 landscape");
}

} // namespace plot_params_test
} // namespace zendral_ui::managers
