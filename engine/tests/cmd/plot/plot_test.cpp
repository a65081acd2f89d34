// PLOT and EXPORTPDF: the options the plot hook receives (device output,
// resolution, paper and orientation; scale, plot window and transparency),
// the space and sheets plotted, every refusal, and the delivery of the bytes
// to a file or as base64 data. A recording plot hook stands in for the
// plotter, except in the last test, where io writes a real PDF.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../write_targets.hpp"
#include "cmd/layout/vp_create.hpp"
#include "plotter_dir_fixture.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/paper.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::View;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Space;
namespace fl = zendral_engine::cmd::file;
namespace fs = std::filesystem;

constexpr double kPlotMmPerInch = 25.4;
const std::string kPlotBytes = "%PDF-fake";

// What the plot hook was handed.
struct PlotCall {
    const Drawing* drawing = nullptr;
    Space space = Space::model();
    json options;
};

// A metric drawing (model space empty, Layout1 and Layout2) with a plot hook
// that records each call and gives kPlotBytes, or `hook_error` when set.
struct Plotting {
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    std::vector<PlotCall> calls;
    std::optional<std::string> hook_error;

    Plotting() {
        io.route().plot = [this](const Drawing& d, const Space& space,
                                 const json& options) -> fl::BytesResult {
            calls.push_back({&d, space, options});
            if (hook_error) return zendral_base::fail(*hook_error);
            return kPlotBytes;
        };
    }

    Drawing& setup() { return zendral_model::make_mut(s.docs[0].drawing); }
    zendral_model::PageSetup& page(const std::string& layout) {
        for (auto& l : setup().layouts)
            if (l.name == layout) return l.page;
        ADD_FAILURE() << "no layout " << layout;
        return setup().layouts.front().page;
    }
    void on_tab(const std::string& layout) { s.docs[0].layout = layout; }
    void add_line() {
        ASSERT_TRUE(
            setup().add(Space::model(), {},
                        zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}}));
    }

    json ok(std::string_view command, const json& args) {
        calls.clear();
        return file_test::ok(s, command, args);
    }
    // The options of the one hook call a successful command made.
    json hook_options(std::string_view command, const json& args) {
        ok(command, args);
        EXPECT_EQ(calls.size(), 1u) << args.dump();
        return calls.empty() ? json() : calls.back().options;
    }
    std::string error(std::string_view command, const json& args) {
        calls.clear();
        return file_test::error_of(s, command, args);
    }
};

std::string plot_paper_names() {
    std::string out;
    for (const auto& p : zendral_render::paper::PAPER_SIZES) {
        if (!out.empty()) out += ", ";
        out += p.name;
    }
    return out;
}

TEST(PlotOptions, ADeviceSetsOutputResolutionPaperAndOrientationInModelSpace) {
    const json a4 = {{"height", 297.0}, {"landscape", true}, {"margins", {5.0, 5.0, 5.0, 5.0}},
                     {"output", "png"}, {"resolution", 300}, {"width", 210.0}};
    const double q = 6.35;
    struct Case {
        const char* command;
        json args;
        json hook;
    } const cases[] = {
        {"plot", json::object(), json::object()},
        {"plot", nullptr, json::object()},
        {"plot", json::array({1, 2}), json::object()},
        {"plot", {{"device", "Vantor CAD PNG"}}, a4},
        {"plot", {{"device", " vantor cad png "}, {"paper", "ISO A4 (210.00 x 297.00 MM)"}}, a4},
        {"plot",
         {{"device", "Vantor CAD PNG"}, {"landscape", false}},
         {{"height", 297.0},
          {"landscape", false},
          {"margins", {5.0, 5.0, 5.0, 5.0}},
          {"output", "png"},
          {"resolution", 300},
          {"width", 210.0}}},
        // "Letter" is an alias of the standard paper the device lists as ANSI A.
        {"plot",
         {{"device", "Vantor CAD PNG"}, {"paper", "Letter"}},
         {{"height", 11.0 * kPlotMmPerInch},
          {"landscape", true},
          {"margins", {q, q, q, q}},
          {"output", "png"},
          {"resolution", 300},
          {"width", 8.5 * kPlotMmPerInch}}},
        {"plot",
         {{"device", "Vantor CAD SVG"}, {"paper", "a3"}, {"fit", true}, {"lineweights", false}},
         {{"fit", true},
          {"height", 420.0},
          {"landscape", true},
          {"lineweights", false},
          {"margins", {5.0, 5.0, 5.0, 5.0}},
          {"output", "svg"},
          {"resolution", 300},
          {"width", 297.0}}},
        // PDF export makes PDF whatever the device.
        {"exportpdf",
         {{"device", "Vantor CAD SVG"}},
         {{"height", 297.0},
          {"landscape", true},
          {"margins", {5.0, 5.0, 5.0, 5.0}},
          {"output", "pdf"},
          {"resolution", 300},
          {"width", 210.0}}},
        {"exportpdf", json::object(), json::object()},
        // No device: everything passes to the plot hook as given.
        {"plot", {{"device", "none"}, {"paper", "A3"}}, {{"device", "none"}, {"paper", "A3"}}},
        {"plot", {{"device", " "}, {"output", "svg"}}, {{"device", " "}, {"output", "svg"}}},
        {"plot", {{"device", 5}, {"paper", "Napkin"}}, {{"device", 5}, {"paper", "Napkin"}}},
        // A paper that is not a text is the device's default paper too.
        {"plot", {{"device", "Vantor CAD PNG"}, {"paper", 4}}, a4},
    };
    for (const Case& c : cases) {
        Plotting p;
        EXPECT_EQ(p.hook_options(c.command, c.args), c.hook) << c.command << " " << c.args.dump();
        ASSERT_EQ(p.calls.size(), 1u);
        EXPECT_TRUE(p.calls[0].space.is_model());
    }
}

TEST(PlotOptions, OnALayoutTheDeviceOfItsPageSetupChoosesTheOutputAndItsPaperStands) {
    Plotting p;
    p.page("Layout1").device = "Vantor CAD PNG";
    p.page("Layout2").device = "Laser 9"; // no such device: the hook gets the options as given
    p.on_tab("Layout1");
    struct Case {
        json args;
        json hook;
    } const cases[] = {
        {json::object(), {{"output", "png"}, {"resolution", 300}}},
        {{{"landscape", false}}, {{"landscape", false}, {"output", "png"}, {"resolution", 300}}},
        {{{"paper", "A3"}},
         {{"height", 420.0},
          {"margins", {5.0, 5.0, 5.0, 5.0}},
          {"output", "png"},
          {"resolution", 300},
          {"width", 297.0}}},
        {{{"device", "Vantor CAD PDF"}}, {{"output", "pdf"}, {"resolution", 300}}},
        {{{"device", "None"}}, {{"device", "None"}}},
        {{{"layout", "LAYOUT1"}}, {{"layout", "LAYOUT1"}, {"output", "png"}, {"resolution", 300}}},
        {{{"layout", "layout2"}}, {{"layout", "layout2"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(p.hook_options("plot", c.args), c.hook) << c.args.dump();
    // A paper the page setup's device does not offer is refused as for a named device.
    EXPECT_EQ(p.error("plot", {{"paper", "Napkin"}}),
              "invalid parameters for `plot`: plotter `Vantor CAD PNG` has no paper `Napkin` "
              "(papers: " +
                  plot_paper_names() + ")");

    // From the Model tab a named layout brings its page setup's device.
    p.s.docs[0].layout.reset();
    EXPECT_EQ(p.hook_options("plot", {{"layout", "Layout1"}}),
              (json{{"layout", "Layout1"}, {"output", "png"}, {"resolution", 300}}));
    EXPECT_EQ(p.hook_options("plot", json::object()), json::object());
}

TEST(PlotOptions, APageSetupNamingADeviceByItsFormerNamePlotsOnThatDeviceAndKeepsTheName) {
    Plotting p;
    p.page("Layout1").device = "Zendral SVG";
    p.on_tab("Layout1");
    EXPECT_EQ(p.hook_options("plot", json::object()),
              (json{{"output", "svg"}, {"resolution", 300}}));
    EXPECT_EQ(p.page("Layout1").device, "Zendral SVG"); // a plot changes no page setup
}

TEST(PlotOptions, DirectlyTheyReadTheSessionAndChangeNothing) {
    namespace pl = zendral_engine::cmd::plotters;
    Session none = Session::empty();
    auto model = pl::plot_options(none, {{"device", "Vantor CAD PDF"}, {"layout", "model"}}, "plot");
    ASSERT_TRUE(model) << model.error().text();
    EXPECT_EQ((*model)["output"], "pdf");
    auto layout = pl::plot_options(none, {{"layout", "Layout1"}}, "plot");
    ASSERT_FALSE(layout);
    EXPECT_EQ(layout.error().text(), "no active document");
}

TEST(Printable, TheSheetOfALayoutFoundInAnyCase) {
    Plotting p;
    zendral_model::PageSetup& page = p.page("Layout2");
    page.marginsMm = {10.0, 20.0, 30.0, 40.0};
    const auto sheet = zendral_render::paper::sheet(*p.s.docs[0].drawing, "Layout2");
    ASSERT_TRUE(sheet);
    auto area = zendral_engine::cmd::layout::printable(p.s, "LAYOUT2");
    ASSERT_TRUE(area) << area.error().text();
    EXPECT_EQ(area->min, sheet->printable.min);
    EXPECT_EQ(area->max, sheet->printable.max);
    // The margins keep the printable area off the edges of the sheet.
    EXPECT_GT(area->min.x, 0.0);
    EXPECT_GT(area->min.y, 0.0);

    auto none = zendral_engine::cmd::layout::printable(p.s, "Layout 2");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "invalid parameters for `mview`: no layout `Layout 2`");
    Session empty = Session::empty();
    auto no_doc = zendral_engine::cmd::layout::printable(empty, "Layout1");
    ASSERT_FALSE(no_doc);
    EXPECT_EQ(no_doc.error().text(), "no active document");
}

TEST(Plot, RefusalsNameTheCommandAndLeaveEverythingAsItWas) {
    // Only the built-in devices, whatever the user has configured.
    const zendral_engine::plotter_test::NoPlotterDir no_user_devices;
    const std::string plot = "invalid parameters for `plot`: ";
    const std::string layouts = plot + "`layouts` must be a list of layout names or \"all\"";
    const std::string offset =
        plot + "`offset` must contain exactly two finite millimetre values within ±100000";
    const std::string scale = plot + "`scale` must be positive: paper units per drawing unit, or "
                                     "a ratio such as \"1:50\"";
    const std::string model_area =
        plot + "`plotArea` must be extents, display, limits or window (layouts: layout)";
    const std::string window = plot + "`plotArea` window needs `window`: [[x1, y1], [x2, y2]]";
    const json too_many = json(std::vector<std::string>(257, "model"));
    struct Case {
        const char* command;
        json args;
        std::string error;
    } const cases[] = {
        {"plot",
         {{"device", "Laser 9"}},
         plot + "unknown plotter `Laser 9` (devices: Vantor CAD PDF, Vantor CAD PNG, Vantor CAD SVG)"},
        {"exportpdf",
         {{"device", " Laser 9 "}},
         "invalid parameters for `exportpdf`: unknown plotter `Laser 9` (devices: Vantor CAD PDF, "
         "Vantor CAD PNG, Vantor CAD SVG)"},
        {"plot",
         {{"device", "Vantor CAD PDF"}, {"paper", "Napkin"}},
         plot + "plotter `Vantor CAD PDF` has no paper `Napkin` (papers: " + plot_paper_names() + ")"},
        {"plot", {{"layouts", json::array()}}, plot + "there are no sheets to plot"},
        {"plot", {{"layouts", too_many}}, plot + "at most 256 sheets fit in one PDF"},
        {"plot", {{"layouts", {3}}}, layouts},
        {"plot", {{"layouts", {"Layout1", nullptr}}}, layouts},
        {"plot", {{"layouts", "Layout1"}}, layouts},
        {"plot", {{"layouts", nullptr}}, layouts},
        {"plot", {{"layouts", {"Layout1", "Nope"}}}, plot + "no layout `Nope`"},
        {"plot", {{"layout", "Nope"}}, plot + "no layout `Nope`"},
        {"plot", {{"offset", {1, 2, 3}}}, offset},
        {"plot", {{"offset", {1, "2"}}}, offset},
        {"plot", {{"offset", {1, 100001}}}, offset},
        {"plot", {{"offset", {-100000.5, 0}}}, offset},
        {"plot", {{"offset", nullptr}}, offset},
        {"plot",
         {{"device", "Vantor CAD SVG"}, {"center", false}},
         plot + "model-space plot offsets are not supported for SVG; choose PDF/PNG or center "
                "the plot"},
        {"plot",
         {{"output", "SVG"}, {"center", false}},
         plot + "model-space plot offsets are not supported for SVG; choose PDF/PNG or center "
                "the plot"},
        {"plot", {{"scale", 0}}, scale},
        {"plot", {{"scale", -2}}, scale},
        {"plot", {{"scale", "1:0"}}, scale},
        {"plot", {{"scale", "big"}}, scale},
        {"plot", {{"scale", nullptr}}, scale},
        {"plot", {{"plotArea", "layout"}}, model_area},
        {"plot", {{"plotArea", "everything"}}, model_area},
        {"plot", {{"plotArea", "window"}}, window},
        {"plot", {{"plotArea", "window"}, {"window", {{0, 0}}}}, window},
        {"plot", {{"plotArea", "window"}, {"window", {{0, 0}, "far"}}}, window},
        {"plot",
         {{"plotArea", "window"}, {"window", {{1, 1}, {1, 5}}}},
         plot + "the plot area is empty"},
        {"plot",
         {{"plotArea", "window"}, {"window", {{0, 0}, {1e-10, 5}}}},
         plot + "the plot area is empty"},
        {"plot",
         {{"layout", "Layout1"}, {"plotArea", "extents"}},
         plot + "a layout plots its whole sheet: `plotArea` must be layout"},
        {"exportpdf",
         {{"layout", "Layout1"}, {"plotArea", "window"}},
         "invalid parameters for `exportpdf`: a layout plots its whole sheet: `plotArea` must be "
         "layout"},
    };
    for (const Case& c : cases) {
        Plotting p;
        const auto before = p.s.docs[0].drawing;
        const auto revision = p.s.docs[0].revision;
        EXPECT_EQ(p.error(c.command, c.args), c.error) << c.args.dump();
        EXPECT_TRUE(p.calls.empty()) << c.args.dump();
        EXPECT_EQ(p.s.docs[0].drawing, before);
        EXPECT_EQ(p.s.docs[0].revision, revision);
        EXPECT_TRUE(p.s.docs[0].undo.empty());
    }
}

TEST(Plot, TheHooksRefusalIsTheCommandsAndNoDrawingMeansNoPlot) {
    Plotting p;
    p.hook_error = "the sheet is too large to plot as an image";
    EXPECT_EQ(p.error("plot", json::object()),
              "invalid parameters for `plot`: the sheet is too large to plot as an image");
    EXPECT_EQ(p.calls.size(), 1u);

    Session none = Session::empty();
    for (const json& options :
         {json::object(), json{{"layouts", "all"}}, json{{"layout", "Layout1"}},
          json{{"plotArea", "display"}}, json{{"plotArea", "limits"}}}) {
        auto r = zendral_engine::cmd::layout::run_plot(none, options, "plot");
        ASSERT_FALSE(r) << options.dump();
        EXPECT_EQ(r.error().text(), "no active document") << options.dump();
    }
}

TEST(Plot, WithoutAPlotHookNothingIsPlotted) {
    // The hooks are process-wide and the other tests fill them, so the empty
    // case runs in a fresh copy of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Session s = Session::empty();
            s.new_drawing(true);
            auto r = s.execute("exportpdf", json::object());
            const std::string text = r ? r->get().dump() : r.error().text();
            std::fprintf(stderr, "%s\n", text.c_str());
            std::exit(text == "invalid parameters for `exportpdf`: plotting is not available in "
                              "this build"
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Plot, AcceptedValuesReachTheHookCompleted) {
    struct Case {
        json args;
        json hook;
    } const cases[] = {
        {{{"offset", {100000, -100000}}, {"center", false}},
         {{"center", false}, {"offset", {100000, -100000}}}},
        {{{"output", "svg"}}, {{"output", "svg"}}},
        {{{"output", "svg"}, {"center", true}}, {{"center", true}, {"output", "svg"}}},
        {{{"scale", "1:50"}}, {{"scale", 0.02}}},
        {{{"scale", 2}}, {{"scale", 2.0}}},
        {{{"scale", "2x"}}, {{"scale", 2.0}}},
        {{{"plotArea", "Extents"}}, {{"plotArea", "Extents"}}},
        // Without a plot area a window passes as given, even an empty one.
        {{{"window", {{9, 9}, {9, 9}}}}, {{"window", {{9, 9}, {9, 9}}}}},
        {{{"plotArea", "WINDOW"}, {"window", {{5, 8}, {1, 2}}}},
         {{"plotArea", "WINDOW"}, {"window", {{1.0, 2.0}, {5.0, 8.0}}}}},
        {{{"plotArea", "window"}, {"window", {"5,8", {{"x", 1}, {"y", 2}}, "ignored"}}},
         {{"plotArea", "window"}, {"window", {{1.0, 2.0}, {5.0, 8.0}}}}},
    };
    for (const Case& c : cases) {
        Plotting p;
        EXPECT_EQ(p.hook_options("plot", c.args), c.hook) << c.args.dump();
    }
    // On a layout the whole sheet is plotted, with no window.
    Plotting p;
    EXPECT_EQ(p.hook_options("plot", {{"layout", "Layout1"}, {"plotArea", "Layout"}}),
              (json{{"layout", "Layout1"}, {"plotArea", "Layout"}}));
}

TEST(Plot, DisplayAndLimitsBecomeAModelSpaceWindow) {
    const auto window = [](json hook) { return hook.value("window", json()); };
    {
        // The view of a space never shown, at the proportions of an 800 x 600 canvas.
        Plotting p;
        p.s.docs[0].views.clear();
        p.s.canvas_size = {800.0, 600.0};
        const json w = window(p.hook_options("plot", {{"plotArea", "Display"}}));
        ASSERT_TRUE(w.is_array()) << w.dump();
        EXPECT_DOUBLE_EQ(w[0][0].get<double>(), 6.0 - 20.0 / 3.0);
        EXPECT_DOUBLE_EQ(w[0][1].get<double>(), -0.5);
        EXPECT_DOUBLE_EQ(w[1][0].get<double>(), 6.0 + 20.0 / 3.0);
        EXPECT_DOUBLE_EQ(w[1][1].get<double>(), 9.5);
    }
    {
        // The stored model-space view counts, also from a layout tab.
        Plotting p;
        p.s.docs[0].views = {{Space::paper("Layout1"), View{{500.0, 500.0}, 4.0}},
                             {Space::model(), View{{100.0, 50.0}, 20.0}}};
        p.s.canvas_size = {1000.0, 500.0};
        p.on_tab("Layout1");
        EXPECT_EQ(window(p.hook_options("plot", {{"layout", "Model"}, {"plotArea", "display"}})),
                  (json{{80.0, 40.0}, {120.0, 60.0}}));
        // A canvas without a usable size shows a square.
        p.s.canvas_size = {1000.0, 0.0};
        EXPECT_EQ(window(p.hook_options("plot", {{"layout", "Model"}, {"plotArea", "display"}})),
                  (json{{90.0, 40.0}, {110.0, 60.0}}));
    }
    {
        Plotting p;
        p.setup().header.set("LIMMIN", HVal::Point{{10.0, 10.0, 0.0}});
        p.setup().header.set("LIMMAX", HVal::Point{{0.0, 0.0, 0.0}});
        EXPECT_EQ(window(p.hook_options("plot", {{"plotArea", "limits"}})),
                  (json{{0.0, 0.0}, {10.0, 10.0}}));
        // Limits that are not points count as the default limits.
        p.setup().header.set("LIMMIN", HVal::Str{"low"});
        p.setup().header.remove("LIMMAX");
        EXPECT_EQ(window(p.hook_options("plot", {{"plotArea", "limits"}})),
                  (json{{0.0, 0.0}, {12.0, 9.0}}));
        p.setup().header.set("LIMMIN", HVal::Point{{3.0, 4.0, 0.0}});
        p.setup().header.set("LIMMAX", HVal::Point{{3.0, 4.0, 0.0}});
        EXPECT_EQ(p.error("plot", {{"plotArea", "limits"}}),
                  "invalid parameters for `plot`: the plot area is empty");
    }
}

TEST(Plot, TheOverrideDecidesTransparencyBeforeTheArgument) {
    struct Case {
        std::uint8_t override_value;
        json given; // null: no argument
        json hook;  // null: no key
    } const cases[] = {
        {0, true, false}, {0, nullptr, false}, {2, false, true},      {2, nullptr, true},
        {1, true, true},  {1, false, false},   {1, nullptr, nullptr}, {1, "yes", nullptr},
    };
    for (const Case& c : cases) {
        Plotting p;
        p.s.settings.plotTransparencyOverride = c.override_value;
        json args = json::object();
        if (!c.given.is_null()) args["plotTransparency"] = c.given;
        const json hook = p.hook_options("plot", args);
        EXPECT_EQ(hook.value("plotTransparency", json()), c.hook)
            << int(c.override_value) << " " << args.dump();
    }
}

TEST(Plot, TheSpaceIsTheNamedLayoutOrTheCurrentOne) {
    Plotting p;
    struct Case {
        const char* tab; // "" for the Model tab
        json args;
        std::optional<std::string> layout; // the plotted layout, none for model space
        std::string result_layout;
    } const cases[] = {
        {"", json::object(), std::nullopt, "Model"},
        {"Layout1", json::object(), "Layout1", "Layout1"},
        {"Layout1", {{"layout", "MODEL"}}, std::nullopt, "Model"},
        {"", {{"layout", "layout2"}}, "Layout2", "Layout2"},
        {"", {{"layout", 7}}, std::nullopt, "Model"},
    };
    for (const Case& c : cases) {
        if (*c.tab)
            p.on_tab(c.tab);
        else
            p.s.docs[0].layout.reset();
        const json result = p.ok("plot", c.args);
        ASSERT_EQ(p.calls.size(), 1u);
        EXPECT_EQ(p.calls[0].drawing, p.s.docs[0].drawing.get());
        const std::string* plotted = p.calls[0].space.layout();
        EXPECT_EQ(plotted ? std::optional<std::string>(*plotted) : std::nullopt, c.layout)
            << c.args.dump();
        EXPECT_EQ(result["layout"], c.result_layout) << c.args.dump();
        EXPECT_EQ(result["pages"], 1);
    }
}

TEST(Plot, InsideAViewportTheSheetOnScreenIsPlotted) {
    Plotting p;
    p.on_tab("Layout1");
    p.ok("mview", {{"p1", {10, 10}}, {"p2", {100, 80}}});
    p.ok("mspace", json::object());
    ASSERT_TRUE(p.s.space().is_model()); // new entities go to model space
    const json result = p.ok("plot", json::object());
    ASSERT_EQ(p.calls.size(), 1u);
    ASSERT_TRUE(p.calls[0].space.layout());
    EXPECT_EQ(*p.calls[0].space.layout(), "Layout1");
    EXPECT_EQ(result["layout"], "Layout1");
}

TEST(Plot, SheetListsGiveTheFirstSheetAndTheirCount) {
    Plotting p;
    p.setup().layouts[0].name = "Front";
    p.setup().layouts[0].tabOrder = 2;
    p.setup().layouts[1].name = "Back";
    p.setup().layouts[1].tabOrder = 1;

    json r = p.ok("exportpdf", {{"layouts", "ALL"}});
    EXPECT_EQ(r["layout"], "Back");
    EXPECT_EQ(r["pages"], 2);
    // The hook reads the list itself, from the options as given.
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].options, (json{{"layouts", "ALL"}}));
    EXPECT_TRUE(p.calls[0].space.is_model());

    p.add_line();
    r = p.ok("exportpdf", {{"layouts", "all"}});
    EXPECT_EQ(r["layout"], "Model");
    EXPECT_EQ(r["pages"], 3);

    r = p.ok("plot", {{"layouts", {"front", "MODEL", "Front"}}});
    EXPECT_EQ(r["layout"], "Front");
    EXPECT_EQ(r["pages"], 3);

    r = p.ok("plot", {{"layouts", json(std::vector<std::string>(256, "back"))}});
    EXPECT_EQ(r["pages"], 256);
}

TEST(Plot, WithoutAPathTheBytesComeBackAsBase64) {
    Plotting p;
    const json r = p.ok("plot", json::object());
    EXPECT_EQ(r, (json{{"bytes", kPlotBytes.size()},
                       {"data", fl::base64_encode(kPlotBytes)},
                       {"layout", "Model"},
                       {"pages", 1}}));
    EXPECT_EQ(fl::base64_decode(r["data"].get<std::string>()), kPlotBytes);
    // A path that is not a text writes nothing.
    EXPECT_TRUE(p.ok("plot", {{"path", 5}}).contains("data"));
    EXPECT_TRUE(p.s.docs[0].undo.empty());
}

TEST(Plot, APathIsWrittenThroughATemporaryFileAndARename) {
    file_test::TempDir dir;
    Plotting p;
    const std::string target = dir.file("sheet.pdf");

    // A file already there is replaced whole, and nothing else is left.
    file_test::spit(target, "an older and much longer plot of the same sheet");
    const json r = p.ok("exportpdf", {{"path", target}, {"layout", "Layout1"}});
    EXPECT_EQ(
        r,
        (json{
            {"bytes", kPlotBytes.size()}, {"layout", "Layout1"}, {"pages", 1}, {"path", target}}));
    EXPECT_EQ(file_test::slurp(target), kPlotBytes);
    EXPECT_EQ(file_test::names_in(dir.path), std::vector<std::string>{"sheet.pdf"});
    EXPECT_EQ(p.calls[0].options, (json{{"layout", "Layout1"}, {"path", target}}));

    // A folder that does not exist: the error names the path, nothing is left.
    const std::string lost = dir.file("no such folder/sheet.pdf");
    EXPECT_EQ(p.error("exportpdf", {{"path", lost}}),
              "`exportpdf` could not write " + lost + ": No such file or directory");
    EXPECT_FALSE(fs::exists(dir.path / "no such folder"));

    // The hook's refusal writes nothing at all.
    p.hook_error = "no room on the sheet";
    const std::string refused = dir.file("refused.pdf");
    EXPECT_EQ(p.error("plot", {{"path", refused}}),
              "invalid parameters for `plot`: no room on the sheet");
    EXPECT_EQ(file_test::names_in(dir.path), std::vector<std::string>{"sheet.pdf"});
    p.hook_error.reset();

    // A name the system cannot take is refused without writing elsewhere.
    EXPECT_EQ(p.error("plot", {{"path", ""}}),
              "invalid parameters for `plot`: : No such file or directory");
    const std::string cut = dir.file("cut") + std::string(1, '\0') + ".pdf";
    EXPECT_EQ(p.error("plot", {{"path", cut}}),
              "invalid parameters for `plot`: " + cut + ": Invalid argument");
    EXPECT_EQ(file_test::names_in(dir.path), std::vector<std::string>{"sheet.pdf"});
    EXPECT_TRUE(p.s.docs[0].undo.empty());
}

// A plot writes as a save does: a FIFO, a device, a read-only file or a
// folder is refused and kept, a failing disk leaves the old file, a link is
// written through, and what a killed plot left goes with the next one.
TEST(Plot, APathIsRefusedOrWrittenAsASaveWouldBe) {
    file_test::TempDir dir;
    Plotting p;
    for (const char* command : {"plot", "exportpdf"}) {
        const std::string name = command;
        fs::remove_all(dir.path);
        fs::create_directories(dir.path);
        file_test::expect_safe_writes(dir.path, ".pdf", file_test::command_writer(p.s, name),
                                      [&](const std::string& path, std::string_view why) {
                                          return "`" + name + "` could not write " + path +
                                                 ": " + std::string(why);
                                      });
    }
    EXPECT_TRUE(p.s.docs[0].undo.empty());
}

TEST(Plot, ALinkUnderATemporaryNameIsNeitherFollowedNorRemoved) {
    file_test::TempDir dir;
    Plotting p;
    const std::string target = dir.file("sheet.pdf");
    const std::string victim = dir.file("victim.txt");
    file_test::spit(victim, "keep me");
    fs::create_symlink(victim, target + ".zendral-tmp");
    p.ok("plot", {{"path", target}});
    EXPECT_EQ(file_test::slurp(target), kPlotBytes);
    EXPECT_EQ(file_test::slurp(victim), "keep me");
    EXPECT_TRUE(fs::is_symlink(target + ".zendral-tmp"));
}

// The whole road with the plotter of io: a layout's sheet written as a PDF
// file whose page has the size the device's paper gives it.
TEST(PlotToFile, ALayoutBecomesAPdfPageOfItsPaper) {
    file_test::TempDir dir;
    file_test::Routed io; // no overrides: io plots
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Drawing& d = zendral_model::make_mut(s.docs[0].drawing);
    zendral_model::PageSetup& page = d.layouts[0].page;
    page.paper = "ISO A4 (210.00 x 297.00 MM)";
    page.widthMm = 210.0;
    page.heightMm = 297.0;
    page.landscape = true;
    ASSERT_TRUE(d.add(Space::paper("Layout1"), {},
                      zendral_model::EntityKind{zendral_model::Line{{10, 10, 0}, {200, 100, 0}}}));

    const auto media_box = [](const std::string& pdf) {
        static const std::regex box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
        std::smatch m;
        EXPECT_TRUE(std::regex_search(pdf, m, box));
        return m.empty() ? std::pair{0.0, 0.0} : std::pair{std::stod(m[1]), std::stod(m[2])};
    };
    const double pt = 72.0 / kPlotMmPerInch;

    const std::string a4 = dir.file("a4.pdf");
    json r = file_test::ok(s, "exportpdf", {{"layout", "layout1"}, {"path", a4}});
    const std::string written = file_test::slurp(a4);
    EXPECT_EQ(written.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(r["bytes"], written.size());
    EXPECT_EQ(r["layout"], "Layout1");
    auto [w, ht] = media_box(written);
    EXPECT_NEAR(w, 297.0 * pt, 0.01);
    EXPECT_NEAR(ht, 210.0 * pt, 0.01);

    // The device's A3 paper replaces the page setup's for this plot only.
    const std::string a3 = dir.file("a3.pdf");
    file_test::ok(
        s, "plot",
        {{"layout", "Layout1"}, {"device", "Vantor CAD PDF"}, {"paper", "A3"}, {"path", a3}});
    std::tie(w, ht) = media_box(file_test::slurp(a3));
    EXPECT_NEAR(w, 420.0 * pt, 0.01);
    EXPECT_NEAR(ht, 297.0 * pt, 0.01);
    EXPECT_EQ(s.docs[0].drawing->layouts[0].page.paper, "ISO A4 (210.00 x 297.00 MM)");
}

} // namespace
