// The typed -PLOT: the prompts and their page-setup defaults, a layout
// plotted to a real PDF file, the model-space answers reaching the plotter
// as PLOT's options, the device and paper lists, bad answers asked again,
// and Escape plotting nothing.
#include "cmd/plot/dash_plot.hpp"

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../write_targets.hpp"
#include "plotter_dir_fixture.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace dash_plot_tests {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::Space;
using Names = std::vector<std::string>;
namespace fl = zendral_engine::cmd::file;

// A metric drawing saved (by name) in a folder of the test's own, with a line
// in model space and on Layout1, whose page setup plots ISO A3 portrait on
// the built-in PDF device; only the built-in devices exist.
struct DashPlot : ::testing::Test {
    zendral_engine::plotter_test::NoPlotterDir no_user_devices;
    file_test::TempDir dir;
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    DashPlot() {
        Drawing& d = setup();
        zendral_model::PageSetup& page = d.layouts[0].page;
        page.device = "Vantor CAD PDF";
        page.paper = "ISO A3 (297.00 x 420.00 MM)";
        page.widthMm = 297.0;
        page.heightMm = 420.0;
        page.marginsMm = {5.0, 5.0, 5.0, 5.0};
        page.landscape = false;
        for (const Space& space : {Space::model(), Space::paper("Layout1")})
            EXPECT_TRUE(
                d.add(space, {},
                      zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {100, 50, 0}}}));
        s.docs[0].path = dir.file("house.dxf");
        h.echoed();
    }

    Drawing& setup() { return zendral_model::make_mut(s.docs[0].drawing); }
    // A layout tab, or model space for "".
    void on_tab(const std::string& layout) {
        s.docs[0].layout = layout.empty() ? std::nullopt : std::optional<std::string>(layout);
    }

    // Typed lines, "" for Enter.
    void type(const Names& lines) {
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
    // The prompt each line answers, starting from the one shown now.
    Names prompts_answering(const Names& lines) {
        Names out;
        for (const std::string& l : lines) {
            out.push_back(h.prompt());
            type({l});
        }
        return out;
    }
};

// What the plot hook was handed, for the tests that look at the options.
struct DashPlotRecorded : DashPlot {
    std::vector<std::pair<Space, json>> calls;
    DashPlotRecorded() {
        io.route().plot = [this](const Drawing&, const Space& space,
                                 const json& options) -> fl::BytesResult {
            calls.emplace_back(space, options);
            return std::string("%PDF-fake");
        };
    }
};

TEST_F(DashPlot, RowIsWired) {
    const zendral_engine::CommandSpec* row = zendral_engine::find_command("-plot");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->run, &zendral_engine::cmd::layout::run_plot_row);
    EXPECT_EQ(row->starter, &zendral_engine::cmd::plotters::start_dash_plot);
    EXPECT_FALSE(row->undoable);
}

// On a layout tab Enter throughout plots the sheet as its page setup says,
// through the real plotter, to the file beside the drawing.
TEST_F(DashPlot, LayoutPlotsItsPageSetupToAFileBesideTheDrawing) {
    on_tab("Layout1");
    const auto before = s.docs[0].drawing;
    const std::string target = dir.file("house-Layout1.pdf");
    type({"-plot"});
    EXPECT_EQ(h.echoed(), (Names{"Command: -PLOT", "Plotting Layout1."}));
    EXPECT_EQ(prompts_answering({"", "", "", ""}),
              (Names{"-PLOT Enter an output device name or [?] <Vantor CAD PDF>:",
                     "-PLOT Enter a paper size or [?] <ISO A3 (297.00 x 420.00 MM)>:",
                     "-PLOT Enter the drawing orientation or [Portrait/Landscape] <Portrait>:",
                     "-PLOT Enter the file name to plot to <" + target + ">:"}));
    EXPECT_EQ(h.prompt(), "Command:");

    const std::string pdf = file_test::slurp(target);
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << target;
    static const std::regex box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, box));
    const double pt = 72.0 / 25.4;
    EXPECT_NEAR(std::stod(m[1]), 297.0 * pt, 0.01); // A3 upright
    EXPECT_NEAR(std::stod(m[2]), 420.0 * pt, 0.01);
    const Names echoed = h.echoed();
    ASSERT_FALSE(echoed.empty());
    EXPECT_EQ(echoed.back(), "Plotted Layout1 to " + target);
    // A plot changes nothing in the drawing.
    EXPECT_EQ(s.docs[0].drawing, before);
}

// In model space the area and the scale are asked too, and every answer
// reaches the plotter as PLOT takes it; the page setup stays as it was.
TEST_F(DashPlotRecorded, ModelSpaceAnswersBecomeThePlotOptions) {
    const auto before = s.docs[0].drawing;
    const std::string target = dir.file("plan.png");
    type({"-plot"});
    EXPECT_EQ(
        prompts_answering({"vantor cad png", "a4", "p", "w", "0,0", "100,50", "1:50", target}),
        (Names{
            "-PLOT Enter an output device name or [?] <None>:",
            "-PLOT Enter a paper size or [?] <ISO A4 (210.00 x 297.00 MM)>:",
            "-PLOT Enter the drawing orientation or [Portrait/Landscape] <Landscape>:",
            "-PLOT Enter what to plot or [Display/Extents/Limits/Window] <Extents>:",
            "-PLOT Specify the first corner of the window:", "-PLOT Specify the opposite corner:",
            "-PLOT Enter the plot scale (plotted millimeters per drawing unit) or "
            "[Fit] <Fit>:",
            "-PLOT Enter the file name to plot to <" + dir.file("house-Model.pdf") + ">:"}));
    EXPECT_EQ(h.prompt(), "Command:");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].first.is_model());
    const json& o = calls[0].second;
    EXPECT_EQ(o.value("output", ""), "png");
    EXPECT_EQ(o.value("width", 0.0), 210.0);
    EXPECT_EQ(o.value("height", 0.0), 297.0);
    EXPECT_EQ(o.value("landscape", true), false);
    EXPECT_EQ(o.value("fit", true), false);
    EXPECT_DOUBLE_EQ(o.value("scale", 0.0), 0.02);
    EXPECT_EQ(o.at("window"), (json{{0.0, 0.0}, {100.0, 50.0}}));
    EXPECT_EQ(file_test::slurp(target), "%PDF-fake");
    EXPECT_EQ(s.docs[0].drawing, before);

    // Enter throughout: the extents, scaled to fit, with no device.
    calls.clear();
    type({"-plot", "", "", "", "", "", target});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second.value("plotArea", ""), "extents");
    EXPECT_EQ(calls[0].second.value("fit", false), true);
    EXPECT_FALSE(calls[0].second.contains("window"));
}

// "?" lists the devices, then the chosen device's papers, and asks again.
TEST_F(DashPlotRecorded, QuestionMarkListsDevicesAndPapers) {
    type({"-plot", "?"});
    EXPECT_EQ(h.echoed(), (Names{"Command: -PLOT", "Plotting Model.", "Output devices: None",
                                 "  Vantor CAD PDF", "  Vantor CAD PNG", "  Vantor CAD SVG"}));
    EXPECT_EQ(h.prompt(), "-PLOT Enter an output device name or [?] <None>:");
    type({"Vantor CAD SVG", "?"});
    const Names papers = h.echoed();
    ASSERT_EQ(papers.size(), 26u); // the heading and every standard paper
    EXPECT_EQ(papers[0], "Paper sizes:");
    EXPECT_EQ(papers[1], "  ISO A0 (841.00 x 1189.00 MM)");
    EXPECT_EQ(h.prompt(), "-PLOT Enter a paper size or [?] <ISO A4 (210.00 x 297.00 MM)>:");
    EXPECT_TRUE(calls.empty());
}

// A bad answer is refused with a message and the same prompt comes back;
// nothing is plotted until the last answer is good.
TEST_F(DashPlotRecorded, BadAnswersAskAgain) {
    struct Case {
        std::string tab;
        Names to_reach;
        std::string bad;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"",
         {},
         "Laser",
         "PLOT: unknown plotter \"Laser\" (devices: Vantor CAD PDF, Vantor CAD PNG, Vantor CAD SVG)"},
        {"", {""}, "Napkin", "Unknown paper size Napkin."},
        {"Layout1", {""}, "Napkin", ""}, // the device's refusal, which lists its papers
        {"", {"", ""}, "sideways", "Invalid option keyword."},
        {"", {"", "", ""}, "everything", "Invalid option keyword."},
        {"", {"", "", "", "w"}, "here", "Requires a point."},
        {"",
         {"", "", "", ""},
         "-2",
         "Requires a positive scale: a number, or a ratio such as 1:50."},
        {"",
         {"", "", "", ""},
         "1:0",
         "Requires a positive scale: a number, or a ratio such as 1:50."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad + " on " + (c.tab.empty() ? "Model" : c.tab));
        on_tab(c.tab);
        type({"-plot"});
        type(c.to_reach);
        const std::string asked = h.prompt();
        h.echoed();
        type({c.bad});
        const Names echoed = h.echoed();
        ASSERT_FALSE(echoed.empty());
        if (c.message.empty()) {
            EXPECT_EQ(
                echoed.back().rfind(
                    "PLOT: plotter \"Vantor CAD PDF\" has no paper \"Napkin\" (papers: ISO A0", 0),
                0u)
                << echoed.back();
        } else {
            EXPECT_EQ(echoed.back(), c.message);
        }
        EXPECT_EQ(h.prompt(), asked);
        h.escape();
    }
    EXPECT_TRUE(calls.empty());

    // A file that cannot be written: the plot's error, and the file is asked
    // for again; a good one then plots.
    on_tab("Layout1");
    const std::string lost = (dir.path / "no such folder" / "x.pdf").string();
    type({"-plot", "", "", "", lost});
    const Names echoed = h.echoed();
    ASSERT_FALSE(echoed.empty());
    EXPECT_NE(echoed.back().find(lost), std::string::npos) << echoed.back();
    EXPECT_EQ(h.prompt().rfind("-PLOT Enter the file name to plot to <", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "no such folder"));
    type({""});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_TRUE(std::filesystem::exists(dir.file("house-Layout1.pdf")));
}

// Escape at any prompt, after answers that change every setting, plots
// nothing and leaves the drawing (its page setups included) as it was.
TEST_F(DashPlotRecorded, EscapePlotsNothing) {
    const auto before = s.docs[0].drawing;
    const Names answers = {"Vantor CAD PNG", "A4", "l", "w", "0,0", "10,10", "2", dir.file("x.png")};
    for (std::size_t at = 0; at + 1 < answers.size(); ++at) {
        SCOPED_TRACE(at);
        type({"-plot"});
        type(Names(answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(at)));
        h.escape();
        EXPECT_EQ(h.prompt(), "Command:");
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(s.docs[0].drawing, before);
    EXPECT_EQ(file_test::names_in(dir.path), Names{});
}

} // namespace dash_plot_tests
