// Wipeouts read from DXF files mask what was drawn before them and nothing
// drawn after, in model space and inside blocks, in every output: the PNG
// export, the SVG and PDF exports and the plotter. Their frames follow the
// drawing's frame setting, which files keep in the wipeout variables object
// of the named-object dictionary (ACAD_WIPEOUT_VARS → WIPEOUTVARIABLES).
//
// Each fixture draws the same three entities: a red line across y = 5 from
// x = 0 to 20, a wipeout over the square x 5 … 15, y 0 … 10 (blue, so its
// frame is told apart), then a green line up x = 10 over the wipeout. The
// block fixture holds them in a block inserted at x = 0 and at x = 30, with a
// rectangular clip boundary given by two corners.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "svg/export.hpp"
#include "../pdf_paints.hpp"
#include "../reader_json.hpp"
#include "../scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "../tool_check.hpp"
#include "zendral_io/io.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_io/pdf/plan.hpp"
#include "zendral_io/plotter.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_io {
namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Space;

struct WipeoutFixture {
    const char* file;
    std::int64_t frame;          // the file's frame setting
    std::vector<double> offsets; // x of each copy of the three entities
};

const WipeoutFixture kFixtures[] = {
    {"wipeout_frame_on.dxf", 1, {0.0}},
    {"wipeout_frame_off.dxf", 0, {0.0}},
    {"wipeout_in_block.dxf", 0, {0.0, 30.0}},
};

std::string bytes_of(const std::string& name) {
    std::ifstream f(zendral_test::data_dir() / "wipeout" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Drawing open(const WipeoutFixture& fx) {
    auto d = read(bytes_of(fx.file), fx.file);
    EXPECT_TRUE(d) << fx.file << ": " << (d ? "" : d.error().display());
    return d ? std::move(*d) : Drawing{};
}

std::optional<std::int64_t> frame_setting(const Drawing& d) {
    const zendral_model::HVal* v = d.header.get("WIPEOUTFRAME");
    return v ? v->as_i64() : std::nullopt;
}

TEST(DxfWipeoutMask, ReadsTheFrameSettingAndTheClipBoundary) {
    for (const WipeoutFixture& fx : kFixtures) {
        const Drawing d = open(fx);
        EXPECT_EQ(frame_setting(d), fx.frame) << fx.file;
        // The rectangular clip (two corners) and the closed polygonal one
        // both become the square's four corners.
        const auto check = [&](const zendral_model::EntityStore& store) {
            for (const auto& e : store) {
                const auto* w = e->kind.get<zendral_model::Wipeout>();
                if (!w) continue;
                std::vector<Vec2> b = w->boundary;
                if (b.size() == 5 && b.front().dist(b.back()) < 1e-9) b.pop_back();
                ASSERT_EQ(b.size(), 4u) << fx.file;
                const Bounds2 box = Bounds2::from_points(b);
                EXPECT_NEAR(box.min.x, 5.0, 1e-9) << fx.file;
                EXPECT_NEAR(box.min.y, 0.0, 1e-9) << fx.file;
                EXPECT_NEAR(box.max.x, 15.0, 1e-9) << fx.file;
                EXPECT_NEAR(box.max.y, 10.0, 1e-9) << fx.file;
            }
        };
        check(d.model);
        for (const auto& [name, block] : d.blocks) check(block->entities);
    }
}

// A save keeps the frame setting where other readers look for it, also after
// it was changed (the wipeout variables object kept from the file carries
// the new value) and for a drawing that kept nothing of a file (the writer
// makes the object), with one such object either way; and it keeps the
// outlines where they were.
TEST(DxfWipeoutMask, SaveKeepsTheFrameSettingAndTheOutlines) {
    if (!test::independent_reader_present()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const test::ScratchDir dir("zendral-wipeout", test::running_test_name());
    for (const WipeoutFixture& fx : kFixtures) {
        for (const bool kept : {true, false}) {
            Drawing d = open(fx);
            if (!kept) d.foreign = std::make_shared<zendral_model::Foreign>();
            const std::int64_t changed = fx.frame == 0 ? 1 : 0;
            d.header.set("WIPEOUTFRAME", zendral_model::HVal::Int{changed});
            const auto bytes = write_with(d, "saved.dxf", SaveAs{});
            ASSERT_TRUE(bytes) << fx.file << ": " << bytes.error().display();
            const auto path = dir.write(std::string(kept ? "kept-" : "new-") + fx.file, *bytes);

            const auto back = read(*bytes, "saved.dxf");
            ASSERT_TRUE(back) << fx.file;
            EXPECT_EQ(frame_setting(*back), changed) << fx.file;

            const auto theirs =
                test::reader_array(zendral_test::data_dir() / "dxf_wipeouts.py", path);
            ASSERT_TRUE(theirs) << fx.file;
            const nlohmann::json& r = theirs->at(0);
            EXPECT_EQ(r.at("frame"), changed) << fx.file << " kept " << kept;
            EXPECT_EQ(r.at("variables"), 1) << fx.file << " kept " << kept;
            EXPECT_EQ(r.at("errors"), 0) << fx.file;
            EXPECT_EQ(r.at("counts").at("WIPEOUT"), 1) << fx.file;
            EXPECT_EQ(r.at("counts").at("LINE"), 2) << fx.file;
            EXPECT_EQ(r.at("counts").at("INSERT"), fx.offsets.size() > 1 ? 2 : 0) << fx.file;
            for (const auto& outline : r.at("outlines")) {
                std::vector<Vec2> pts;
                for (const auto& p : outline)
                    pts.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
                const Bounds2 box = Bounds2::from_points(pts);
                EXPECT_NEAR(box.min.x, 5.0, 1e-9) << fx.file;
                EXPECT_NEAR(box.min.y, 0.0, 1e-9) << fx.file;
                EXPECT_NEAR(box.max.x, 15.0, 1e-9) << fx.file;
                EXPECT_NEAR(box.max.y, 10.0, 1e-9) << fx.file;
            }
        }
    }
}

// The window every picture shows, and the pixel of a drawing point in it.
constexpr std::uint32_t kW = 600;
constexpr std::uint32_t kH = 200;
// 10 pixels a unit; lines on whole and half units run along pixel centres.
const Bounds2 kWindow{{-2.05, -5.05}, {57.95, 14.95}};

struct Px {
    std::uint32_t x, y;
};
Px pixel(Vec2 p) {
    return {static_cast<std::uint32_t>((p.x - kWindow.min.x) * 10.0),
            static_cast<std::uint32_t>((kWindow.max.y - p.y) * 10.0)};
}

std::array<int, 3> at(const zendral_render::raster::Image& img, Vec2 p) {
    const Px q = pixel(p);
    const std::size_t i = (std::size_t{q.y} * img.width + q.x) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}

bool near(std::array<int, 3> a, std::array<int, 3> b) {
    for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 40) return false;
    return true;
}

constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kGreen{0, 255, 0};
constexpr std::array<int, 3> kBlue{0, 0, 255};
constexpr std::array<int, 3> kCanvas{33, 40, 48}; // the PNG export's background

TEST(DxfWipeoutMask, PngHidesWhatLiesBeneathAndShowsTheFrameAsSet) {
    for (const WipeoutFixture& fx : kFixtures) {
        const Drawing d = open(fx);
        const auto png = png_framed(d, Space::model(), kW, kH, kWindow);
        ASSERT_TRUE(png) << fx.file;
        const auto img = test::decode_png(*png);
        ASSERT_TRUE(img) << fx.file;
        for (const double x : fx.offsets) {
            const auto msg = [&] { return std::string(fx.file) + " at x " + std::to_string(x); };
            EXPECT_TRUE(near(at(*img, {x + 2.0, 5.0}), kRed)) << msg() << ": the line outside";
            EXPECT_TRUE(near(at(*img, {x + 7.0, 5.0}), kCanvas)) << msg() << ": the masked line";
            EXPECT_TRUE(near(at(*img, {x + 12.5, 5.0}), kCanvas)) << msg() << ": the masked line";
            EXPECT_TRUE(near(at(*img, {x + 10.0, 8.0}), kGreen)) << msg() << ": the line over it";
            EXPECT_TRUE(near(at(*img, {x + 10.0, 5.0}), kGreen)) << msg() << ": the crossing";
            const std::array<int, 3> frame = fx.frame == 0 ? kCanvas : kBlue;
            EXPECT_TRUE(near(at(*img, {x + 5.0, 2.5}), frame)) << msg() << ": the frame's left";
            EXPECT_TRUE(near(at(*img, {x + 12.5, 10.0}), frame)) << msg() << ": the frame's top";
        }
    }
}

// The positions of the texts in the document, in order; npos for one missing
// or out of order.
std::vector<std::size_t> in_order(const std::string& doc, const std::vector<std::string>& parts) {
    std::vector<std::size_t> out;
    std::size_t from = 0;
    for (const std::string& p : parts) {
        const std::size_t i = doc.find(p, from);
        out.push_back(i);
        if (i == std::string::npos) break;
        from = i + p.size();
    }
    return out;
}

std::size_t count_of(const std::string& doc, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t i = doc.find(part); i != std::string::npos; i = doc.find(part, i + 1)) ++n;
    return n;
}

// A sort table that draws the green line before the wipeout puts it under
// the mask too; outside the square it still shows.
TEST(DxfWipeoutMask, SortTableOrderDecidesWhatTheMaskHides) {
    const WipeoutFixture fx{"wipeout_sortents.dxf", 0, {0.0}};
    const Drawing d = open(fx);
    const auto png = png_framed(d, Space::model(), kW, kH, kWindow);
    ASSERT_TRUE(png);
    const auto img = test::decode_png(*png);
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(at(*img, {2.0, 5.0}), kRed));
    EXPECT_TRUE(near(at(*img, {7.0, 5.0}), kCanvas));
    for (const double y : {1.0, 5.0, 8.0}) EXPECT_TRUE(near(at(*img, {10.0, y}), kCanvas)) << y;
    for (const double y : {-1.0, 11.0}) EXPECT_TRUE(near(at(*img, {10.0, y}), kGreen)) << y;

    const std::string doc = svg::export_window_with(d, Space::model(), kWindow, true);
    const auto found =
        in_order(doc, {"stroke=\"#ff0000\"", "stroke=\"#00ff00\"", "<path fill=\"#ffffff\""});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NE(found.back(), std::string::npos) << doc;
}

// SVG: per copy, the red line, the mask filled white (the page), the frame
// when it shows, the green line.
void expect_svg_order(const std::string& doc, const WipeoutFixture& fx, bool frame, const char* what) {
    const std::string red = "stroke=\"#ff0000\"";
    const std::string mask = "<path fill=\"#ffffff\"";
    const std::string blue = "stroke=\"#0000ff\"";
    const std::string green = "stroke=\"#00ff00\"";
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < fx.offsets.size(); ++k) {
        parts.insert(parts.end(), {red, mask});
        if (frame) parts.push_back(blue);
        parts.push_back(green);
    }
    const auto found = in_order(doc, parts);
    ASSERT_EQ(found.size(), parts.size()) << fx.file << " " << what;
    for (std::size_t k = 0; k < found.size(); ++k)
        EXPECT_NE(found[k], std::string::npos) << fx.file << " " << what << ": " << parts[k];
    EXPECT_EQ(count_of(doc, mask), fx.offsets.size()) << fx.file << " " << what;
    EXPECT_EQ(count_of(doc, blue), frame ? fx.offsets.size() : 0u) << fx.file << " " << what;
}

TEST(DxfWipeoutMask, SvgExportAndSvgPlotPaintTheMaskInDrawOrder) {
    for (const WipeoutFixture& fx : kFixtures) {
        const Drawing d = open(fx);
        expect_svg_order(svg::export_window_with(d, Space::model(), kWindow, true), fx,
                         fx.frame != 0, "export");
        const auto plot = plotter::svg(d, Space::model(), nlohmann::json{{"output", "svg"}});
        ASSERT_TRUE(plot) << fx.file << ": " << plot.error().display();
        expect_svg_order(*plot, fx, fx.frame == 1, "plot");
    }
}

TEST(DxfWipeoutMask, FrameSettingTwoShowsOnScreenButIsNotPlotted) {
    Drawing d = open(kFixtures[0]);
    d.header.set("WIPEOUTFRAME", zendral_model::HVal{zendral_model::HVal::Int{2}});
    expect_svg_order(svg::export_window_with(d, Space::model(), kWindow, true), kFixtures[0], true,
                     "export");
    const auto plot = plotter::svg(d, Space::model(), nlohmann::json{{"output", "svg"}});
    ASSERT_TRUE(plot) << plot.error().display();
    expect_svg_order(*plot, kFixtures[0], false, "plot");
}

// PDF (a plot: frames show only with the setting 1): per copy the red
// stroke, the white fill of the mask, the blue frame, the green stroke.
TEST(DxfWipeoutMask, PdfPaintsTheMaskInDrawOrder) {
    for (const WipeoutFixture& fx : kFixtures) {
        const Drawing d = open(fx);
        pdf::PdfOptions options;
        options.compress = false;
        const auto doc = pdf::pdf_sheets(d, {Space::model()}, options);
        ASSERT_TRUE(doc) << fx.file << ": " << doc.error().display();
        std::vector<std::string> expected;
        for (std::size_t k = 0; k < fx.offsets.size(); ++k) {
            expected.insert(expected.end(), {"S red", "f white"});
            if (fx.frame == 1) expected.push_back("S blue");
            expected.push_back("S green");
        }
        EXPECT_EQ(test::pdf_paints(*doc), expected) << fx.file;
    }
}

} // namespace
} // namespace zendral_io
