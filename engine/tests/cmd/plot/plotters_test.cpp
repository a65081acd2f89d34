// The built-in plotter devices (their outputs, papers, margins and default
// paper) and finding a device by name.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plotter_dir_fixture.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_render/paper.hpp"

namespace {

namespace pl = zendral_engine::cmd::plotters;
using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::Orientation;
using zendral_model::plotter::PlotOutput;
using zendral_model::plotter::PlotterConfig;

TEST(PlotterDevices, TheBuiltInDevicesOfferEveryStandardPaper) {
    const std::vector<PlotterConfig> devices = pl::builtins();
    ASSERT_EQ(devices.size(), 3u);
    struct Row {
        const char* name;
        PlotOutput output;
        const char* description;
    } const rows[] = {{"Vantor CAD PDF", PlotOutput::pdf, "Vector PDF"},
                      {"Vantor CAD PNG", PlotOutput::png, "Raster PNG image"},
                      {"Vantor CAD SVG", PlotOutput::svg, "Vector SVG image"}};
    // The expected papers come from the renderer's own table, so a paper added there must appear
    // in each built-in device, at the same position.
    const auto& standard = zendral_render::paper::PAPER_SIZES;
    for (std::size_t i = 0; i < 3; ++i) {
        const PlotterConfig& d = devices[i];
        EXPECT_EQ(d.name, rows[i].name);
        EXPECT_EQ(d.output, rows[i].output) << d.name;
        EXPECT_EQ(d.description, rows[i].description) << d.name;
        EXPECT_EQ(d.resolution, 300u) << d.name;
        EXPECT_EQ(d.orientation, Orientation::landscape) << d.name;
        EXPECT_EQ(d.defaultPaper, "ISO A4 (210.00 x 297.00 MM)") << d.name;
        ASSERT_EQ(d.papers.size(), standard.size()) << d.name;
        for (std::size_t p = 0; p < standard.size(); ++p) {
            // Sizes are compared exactly, without a tolerance: the devices must take over the
            // table's values without converting them.
            EXPECT_EQ(d.papers[p].name, standard[p].name);
            EXPECT_EQ(d.papers[p].width, standard[p].width_mm);
            EXPECT_EQ(d.papers[p].height, standard[p].height_mm);
        }
        // builtin() makes a whole device from name, output and description alone, so the three
        // devices differ in nothing else.
        EXPECT_EQ(d, pl::builtin(rows[i].name, rows[i].output, rows[i].description));
    }
    // A quarter inch around the papers defined in inches, 5 mm around the
    // metric ones.
    const PlotterConfig& pdf = devices[0];
    // A quarter inch is 25.4 / 4 = 6.35 mm. The rows take papers from both kinds, since the margin
    // depends on the unit a paper is defined in and not on its size.
    struct Margin {
        const char* paper;
        double mm;
    } const margins[] = {{"ISO A4", 5.0}, {"B5", 5.0},       {"Letter", 6.35},
                         {"Legal", 6.35}, {"ARCH E1", 6.35}, {"ANSI E", 6.35}};
    for (const Margin& m : margins) {
        // paper_size() resolves the short name to the table entry, whose full name is the key in
        // the device. A row added here must use a name that paper_size() knows.
        const DevicePaper* paper = pdf.paper(zendral_render::paper::paper_size(m.paper)->name);
        ASSERT_NE(paper, nullptr) << m.paper;
        EXPECT_EQ(paper->margins, (std::array<double, 4>{m.mm, m.mm, m.mm, m.mm})) << m.paper;
    }
}

TEST(PlotterDevices, DevicesAreFoundByNameOrFileNameInAnyCase) {
    // Without a settings folder the user's own devices cannot answer, so every match below is a
    // built-in device.
    const zendral_engine::plotter_test::NoPlotterDir no_user_devices;
    // The two columns can differ. `vantor cad pdf.plotter.json` finds the device, yet is_builtin()
    // says false, because it takes only a device's name, trimmed and in any case, and not the file
    // name form.
    struct Case {
        const char* name;
        std::optional<std::string> found; // none: no device
        bool builtin;                     // a built-in device's own name
    } const cases[] = {
        {"Vantor CAD PDF", "Vantor CAD PDF", true},
        {" vantor cad png\t", "Vantor CAD PNG", true},
        {"VANTOR CAD SVG", "Vantor CAD SVG", true},
        {"  Vantor CAD SVG.plotter.json ", "Vantor CAD SVG", false},
        {"vantor cad pdf.plotter.json", "Vantor CAD PDF", false},
        {"Vantor CAD PDF.PLOTTER.JSON", std::nullopt, false}, // the file ending is exact
        // The names the devices went by before still find them.
        {"Zendral PDF", "Vantor CAD PDF", true},
        {" zendral png ", "Vantor CAD PNG", true},
        {"ZENDRAL SVG.plotter.json", "Vantor CAD SVG", false},
        {"Zendral", std::nullopt, false},
        {"Vantor CAD", std::nullopt, false},
        {"None", std::nullopt, false},
        {" NONE ", std::nullopt, false},
        {"", std::nullopt, false},
        {"   ", std::nullopt, false},
        {".plotter.json", std::nullopt, false},
        {"Laser 9", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::optional<PlotterConfig> device = pl::find_device(c.name);
        EXPECT_EQ(device ? std::optional<std::string>(device->name) : std::nullopt, c.found)
            << "[" << c.name << "]";
        // Older names count as built-in too, so is_builtin(" zendral png ") is true although the
        // device found has another name.
        EXPECT_EQ(pl::is_builtin(c.name), c.builtin) << "[" << c.name << "]";
    }
}

TEST(PlotterDevices, AnUnknownDeviceIsNamedWithTheDevicesThereAre) {
    // The message lists the devices there are, so a user device on the machine running the test
    // would change the expected text.
    const zendral_engine::plotter_test::NoPlotterDir no_user_devices;
    EXPECT_EQ(pl::unknown_device("plot", "Laser 9").text(),
              "invalid parameters for `plot`: unknown plotter `Laser 9` (devices: Vantor CAD PDF, "
              "Vantor CAD PNG, Vantor CAD SVG)");
    // An empty name is still shown between its quote marks, and the command's name in the message
    // is the one passed in.
    EXPECT_EQ(pl::unknown_device("exportpdf", "").text(),
              "invalid parameters for `exportpdf`: unknown plotter `` (devices: Vantor CAD PDF, "
              "Vantor CAD PNG, Vantor CAD SVG)");
}

} // namespace
