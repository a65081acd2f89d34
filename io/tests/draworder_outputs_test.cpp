// The order of a space's store is the order every output paints it in: a
// solid blue hatch over a red line covers it in the PNG, SVG, PDF and plot
// outputs, and sent behind the line shows it on top. A DXF save keeps the
// order for other programs in the space's sort table, which the independent
// reader applies and audits clean, and which our reader brings back.
#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "svg/export.hpp"
#include "pdf_paints.hpp"
#include "reader_json.hpp"
#include "scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "tool_check.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_io/plotter.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_io::draworder_outputs_test {
namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;

// A red line across y = 5 from x = 0 to 20, then a solid blue hatch over the
// square x 5 … 15, y 0 … 10: the hatch is drawn last, on top.
struct Pair {
    Drawing d = Drawing::new_metric();
    Handle line, hatch;
    Pair() {
        Common red;
        red.color = Color::Index{1};
        line = *d.add(Space::model(), red, EntityKind{zendral_model::Line{{0, 5, 0}, {20, 5, 0}}});
        zendral_model::Hatch h;
        h.solid = true;
        h.pattern = "SOLID";
        zendral_model::HatchLoop loop;
        for (Vec2 p : std::vector<Vec2>{{5, 0}, {15, 0}, {15, 10}, {5, 10}})
            loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
        h.loops.push_back(std::move(loop));
        Common blue;
        blue.color = Color::Index{5};
        hatch = *d.add(Space::model(), blue, EntityKind{std::move(h)});
    }
    void hatch_behind() { ASSERT_EQ(d.model.move_block(std::vector{hatch}, line, false), 1u); }
};

constexpr std::uint32_t kW = 300;
constexpr std::uint32_t kH = 200;
// 10 pixels a unit.
const Bounds2 kWindow{{-5.05, -5.05}, {24.95, 14.95}};

std::array<int, 3> at(const zendral_render::raster::Image& img, Vec2 p) {
    const auto x = static_cast<std::size_t>((p.x - kWindow.min.x) * 10.0);
    const auto y = static_cast<std::size_t>((kWindow.max.y - p.y) * 10.0);
    const std::size_t i = (y * img.width + x) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}

bool near(std::array<int, 3> a, std::array<int, 3> b) {
    for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 40) return false;
    return true;
}

constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kBlue{0, 0, 255};

TEST(DrawOrderOutputs, PngPaintsTheLastOnTop) {
    for (const bool behind : {false, true}) {
        Pair p;
        if (behind) p.hatch_behind();
        const auto png = png_framed(p.d, Space::model(), kW, kH, kWindow);
        ASSERT_TRUE(png) << png.error().display();
        const auto img = test::decode_png(*png);
        ASSERT_TRUE(img);
        // Where the two cross, the later one shows; elsewhere each shows.
        EXPECT_TRUE(near(at(*img, {10.0, 5.0}), behind ? kRed : kBlue)) << "behind " << behind;
        EXPECT_TRUE(near(at(*img, {2.0, 5.0}), kRed));
        EXPECT_TRUE(near(at(*img, {10.0, 8.0}), kBlue));
    }
}

// Where in the text each part first stands; npos when missing.
std::size_t first(const std::string& doc, const std::string& part) {
    return doc.find(part);
}

TEST(DrawOrderOutputs, SvgExportAndPlotWriteInStoreOrder) {
    for (const bool behind : {false, true}) {
        Pair p;
        if (behind) p.hatch_behind();
        const std::string red = "stroke=\"#ff0000\"";
        const std::string blue = "fill=\"#0000ff\"";
        const std::string exported = svg::export_window_with(p.d, Space::model(), kWindow, true);
        const auto plot = plotter::svg(p.d, Space::model(), nlohmann::json{{"output", "svg"}});
        ASSERT_TRUE(plot) << plot.error().display();
        for (const std::string* doc : {&exported, &*plot}) {
            const std::size_t r = first(*doc, red);
            const std::size_t b = first(*doc, blue);
            ASSERT_NE(r, std::string::npos) << *doc;
            ASSERT_NE(b, std::string::npos) << *doc;
            EXPECT_EQ(r < b, !behind) << "behind " << behind << "\n" << *doc;
        }
    }
}

TEST(DrawOrderOutputs, PdfPaintsInStoreOrder) {
    for (const bool behind : {false, true}) {
        Pair p;
        if (behind) p.hatch_behind();
        pdf::PdfOptions options;
        options.compress = false;
        const auto doc = pdf::pdf_sheets(p.d, {Space::model()}, options);
        ASSERT_TRUE(doc) << doc.error().display();
        const auto paints = test::pdf_paints(*doc);
        const auto r = std::find(paints.begin(), paints.end(), "S red");
        const auto b = std::find(paints.begin(), paints.end(), "f blue");
        ASSERT_NE(r, paints.end());
        ASSERT_NE(b, paints.end());
        EXPECT_EQ(r < b, !behind) << "behind " << behind;
    }
}

// Six lines in model space and three in a layout, each space reordered so
// that its store is out of handle order.
struct Spaces {
    Drawing d = Drawing::new_metric();
    std::vector<Handle> model, paper;
    Spaces() {
        for (int i = 0; i < 6; ++i)
            model.push_back(*d.add(Space::model(), Common{},
                                   EntityKind{zendral_model::Line{{0, double(i), 0},
                                                                  {1, double(i), 0}}}));
        const std::string layout = d.layouts.front().name;
        for (int i = 0; i < 3; ++i)
            paper.push_back(*d.add(Space::paper(layout), Common{},
                                   EntityKind{zendral_model::Line{{0, double(i), 0},
                                                                  {2, double(i), 0}}}));
    }
    std::vector<Handle> order(const zendral_model::EntityStore& s) const { return s.handles(); }
};

std::vector<std::string> hexes(const std::vector<Handle>& hs) {
    std::vector<std::string> out;
    for (Handle h : hs) out.push_back(h.hex());
    return out;
}

TEST(DrawOrderDxf, SortTablesCarryTheOrderToOtherReadersAndBack) {
    if (!test::independent_reader_present()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const test::ScratchDir dir("zendral-draworder", test::running_test_name());
    Spaces s;
    zendral_model::EntityStore& paper = s.d.layouts.front().entities;
    s.d.model.move_block(std::vector{s.model[4], s.model[1]}, std::nullopt, false);
    s.d.model.move_block(std::vector{s.model[0]}, s.model[5], true);
    paper.move_block(std::vector{s.paper[2]}, std::nullopt, false);
    const std::vector<Handle> model_order = s.order(s.d.model);
    const std::vector<Handle> paper_order = s.order(paper);
    // A block keeps the order it is listed in.
    ASSERT_EQ(model_order, (std::vector{s.model[4], s.model[1], s.model[2], s.model[3],
                                        s.model[5], s.model[0]}));
    const std::string layout = s.d.layouts.front().name;

    struct Case {
        const char* name;
        SaveAs save;
    };
    const Case cases[] = {
        {"r2018.dxf", SaveAs{}},
        {"r2000.dxf", SaveAs{.binary = false, .release = zendral_dxf::Version::R2000}},
        {"binary.dxf", SaveAs{.binary = true, .release = std::nullopt}},
    };
    for (const Case& c : cases) {
        const auto bytes = write_with(s.d, c.name, c.save);
        ASSERT_TRUE(bytes) << c.name << ": " << bytes.error().display();
        const auto back = read(*bytes, c.name);
        ASSERT_TRUE(back) << c.name << ": " << back.error().display();
        EXPECT_EQ(s.order(back->model), model_order) << c.name;
        ASSERT_FALSE(back->layouts.empty());
        const auto* again = back->space(Space::paper(layout));
        ASSERT_NE(again, nullptr) << c.name;
        EXPECT_EQ(s.order(*again), paper_order) << c.name;

        // Saved again from what was read: still one table a space, same order.
        const auto twice = write_with(*back, c.name, c.save);
        ASSERT_TRUE(twice) << c.name;
        for (const auto& [label, file] :
             {std::pair{"once-", &*bytes}, std::pair{"twice-", &*twice}}) {
            // One dictionary entry a space: nothing of the table read is kept
            // besides what the writer makes anew.
            std::size_t entries = 0;
            for (auto at = file->find("ACAD_SORTENTS"); at != std::string::npos;
                 at = file->find("ACAD_SORTENTS", at + 1))
                ++entries;
            EXPECT_EQ(entries, 2u) << label << c.name;
            const auto path = dir.write(std::string(label) + c.name, *file);
            const auto theirs =
                test::reader_array(zendral_test::data_dir() / "dxf_draw_order.py", path);
            ASSERT_TRUE(theirs) << c.name;
            const nlohmann::json& r = theirs->at(0);
            EXPECT_EQ(r.at("errors"), 0) << label << c.name;
            EXPECT_EQ(r.at("spaces").at("Model"), hexes(model_order)) << label << c.name;
            EXPECT_EQ(r.at("spaces").at(layout), hexes(paper_order)) << label << c.name;
        }
    }
}

TEST(DrawOrderDxf, ASpaceInHandleOrderWritesNoTable) {
    Spaces s;
    const auto bytes = write_with(s.d, "plain.dxf", SaveAs{});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("SORTENTSTABLE"), std::string::npos);
    EXPECT_EQ(bytes->find("ACAD_SORTENTS"), std::string::npos);
    // One entity out of place writes a table with just the moved places.
    s.d.model.move_block(std::vector{s.model[5]}, std::nullopt, false);
    const auto moved = write_with(s.d, "moved.dxf", SaveAs{});
    ASSERT_TRUE(moved);
    EXPECT_NE(moved->find("SORTENTSTABLE"), std::string::npos);
    const auto back = read(*moved, "moved.dxf");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model.handles(), s.d.model.handles());
}

} // namespace
} // namespace zendral_io::draworder_outputs_test
