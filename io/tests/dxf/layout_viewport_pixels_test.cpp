// The viewports of the corpus layouts show the right part of model space at
// the right scale. For every viewport the independent reader finds on a
// layout of a sample drawing (in every release, ASCII and binary), the
// layout as our renderer draws it, cut to the viewport's rectangle on the
// sheet, carries the same ink as model space drawn on its own through the
// window that the reader's view centre and view height give. The viewport's
// own frame, drawn on the sheet along the rectangle's edge, is left out of
// the comparison.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../pixel_mask.hpp"
#include "../reader_json.hpp"
#include "test_data_dir.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

namespace raster = zendral_render::raster;
using pixel_mask::Mask;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Space;

// The viewport's rectangle is drawn this many pixels high.
constexpr std::uint32_t kSheetViewPx = 400;
// Ink is any pixel this far from the black background in some channel.
constexpr int kSheetInk = 48;
// The band along the edge left out: the frame's anti-aliased line.
constexpr std::uint32_t kFrameBand = 4;
// Ink matches ink of the other picture within this many pixels.
constexpr int kSheetReach = 1;
// The share of either picture's ink that may stay unmatched.
constexpr double kSheetUnmatched = 0.01;

// One viewport as the independent reader reads it.
struct ReaderViewport {
    std::string layout;
    std::string handle;
    Vec2 center;
    Vec2 size;
    Vec2 view_center;
    double view_height = 0.0;
};

// The viewports the independent reader finds in each of the files, from one
// run of Python for all of them (starting it and importing the reader costs
// more than many a reading); none for a file it fails on, which is a test
// failure that names the file.
std::vector<std::optional<std::vector<ReaderViewport>>>
reader_viewports(const std::vector<std::string>& files) {
    const auto found =
        test::reader_arrays(zendral_test::data_dir() / "dxf_layout_viewports.py", files);
    std::vector<std::optional<std::vector<ReaderViewport>>> out;
    for (const auto& json : found) {
        if (!json) {
            out.emplace_back();
            continue;
        }
        std::vector<ReaderViewport> viewports;
        for (const auto& layout : *json)
            for (const auto& v : layout.at("viewports")) {
                // The layout's own paper view and viewports switched off
                // show no model space.
                if (v.at("id").get<int>() == 1 || v.at("off").get<bool>() || v.at("status") == 0)
                    continue;
                ReaderViewport r;
                r.layout = layout.at("name").get<std::string>();
                r.handle = v.at("handle").get<std::string>();
                r.center = {v.at("center")[0].get<double>(), v.at("center")[1].get<double>()};
                r.size = {v.at("width").get<double>(), v.at("height").get<double>()};
                r.view_center = {v.at("view_center")[0].get<double>(),
                                 v.at("view_center")[1].get<double>()};
                r.view_height = v.at("view_height").get<double>();
                viewports.push_back(r);
            }
        out.push_back(std::move(viewports));
    }
    return out;
}

Mask sheet_ink(const raster::Image& img) {
    Mask m = pixel_mask::of(img, [](int r, int g, int b) {
        return std::max({r, g, b}) > kSheetInk;
    });
    // Leave out the band along the edge, where the frame is.
    for (std::uint32_t y = 0; y < m.height; ++y)
        for (std::uint32_t x = 0; x < m.width; ++x) {
            const bool edge = x < kFrameBand || y < kFrameBand || x + kFrameBand >= m.width ||
                              y + kFrameBand >= m.height;
            std::uint8_t& px = m.on[std::size_t{y} * m.width + x];
            if (edge && px) {
                px = 0;
                --m.count;
            }
        }
    return m;
}

std::optional<Mask> drawn(const zendral_render::DisplayList& list, const raster::View& view) {
    const std::optional<raster::Image> img =
        raster::render(list, view, raster::RasterOptions{1.0f, 0.0f, {0, 0, 0}, true});
    if (!img) return std::nullopt;
    return sheet_ink(*img);
}

// The share of ink unmatched either way, the larger of the two.
double sheet_mismatch(const Mask& a, const Mask& b) {
    return std::max(pixel_mask::unmatched(a, b, kSheetReach),
                    pixel_mask::unmatched(b, a, kSheetReach));
}

// The picture of the viewport on the sheet, the model through the window
// the viewport looks at, and the model through that window magnified by 5 %
// (the scale a comparison must tell apart); the sheet and the model are
// built once for the three pictures.
struct SheetPair {
    Mask sheet;
    Mask model;
    Mask magnified;
};

std::optional<SheetPair> sheet_pair(const Drawing& d, const ReaderViewport& v) {
    zendral_render::Options opts;
    opts.lineweights = false;
    opts.text = true;
    opts.fill = true;
    // Paper units per model unit: the viewport height over the view height.
    const double paper_per_model = v.size.y / v.view_height;
    const auto layout = zendral_render::build_space(d, Space::paper(v.layout), opts, false);
    // With PSLTSCALE on (as in the sample) a viewport measures dashes on the
    // paper: model space alone shows the same dashes with the linetype scale
    // divided by the viewport's scale.
    Drawing alone = d;
    if (d.header.i64("PSLTSCALE", 1) != 0)
        alone.header.set("LTSCALE", zendral_model::HVal{zendral_model::HVal::Real{
                                        d.header.f64("LTSCALE", 1.0) / paper_per_model}});
    const auto model = zendral_render::build_space(alone, Space::model(), opts, false);
    const double px_per_paper = kSheetViewPx / v.size.y;
    const auto width = static_cast<std::uint32_t>(std::lround(v.size.x * px_per_paper));
    const raster::View on_sheet{v.center, px_per_paper, width, kSheetViewPx};
    const auto through = [&](double zoom) {
        return raster::View{v.view_center, px_per_paper * paper_per_model * zoom, width,
                            kSheetViewPx};
    };
    std::optional<Mask> a = drawn(layout, on_sheet);
    std::optional<Mask> b = drawn(model, through(1.0));
    std::optional<Mask> c = drawn(model, through(1.05));
    if (!a || !b || !c) return std::nullopt;
    return SheetPair{std::move(*a), std::move(*b), std::move(*c)};
}

TEST(DxfLayoutViewportPixels, CorpusViewportsShowTheirModelWindow) {
    if (!test::independent_reader_present())
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf)";
    const std::vector<std::string> samples = test::sample_dxf_names();
    if (samples.empty()) GTEST_SKIP() << "no corpus at " << test::corpus_dir();
    // Release 12 keeps a viewport's view in extended data, which the
    // independent reader leaves unread: it has no window to compare with.
    std::vector<std::string> files;
    std::vector<std::string> paths;
    for (const std::string& file : samples) {
        if (file.starts_with("sample_AC1009")) continue;
        files.push_back(file);
        paths.push_back((test::corpus_dir() / file).string());
    }
    const auto read_by_them = reader_viewports(paths);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        SCOPED_TRACE(file);
        const std::optional<Drawing> d = test::read_file(paths[i]);
        ASSERT_TRUE(d);
        const auto& theirs = read_by_them[i];
        ASSERT_TRUE(theirs) << "the independent reader did not read it";
        // Three layouts with one viewport each.
        EXPECT_EQ(theirs->size(), 3u);
        for (const ReaderViewport& v : *theirs) {
            const std::string tag = v.layout + " viewport " + v.handle;
            const std::optional<SheetPair> seen = sheet_pair(*d, v);
            ASSERT_TRUE(seen) << tag;
            // The sample's viewports look at lines, polylines and points.
            EXPECT_GT(seen->model.count, 500u) << tag << ": no model ink in the window";
            const double missed = sheet_mismatch(seen->sheet, seen->model);
            if (std::getenv("ZENDRAL_SHEET_PIXELS_SHOW"))
                std::printf("%s %s: %zu and %zu pixels, %.3f%% unmatched\n", file.c_str(),
                            tag.c_str(), seen->sheet.count, seen->model.count, missed * 100);
            EXPECT_LE(missed, kSheetUnmatched)
                << tag << ": " << seen->sheet.count << " pixels on the sheet, " << seen->model.count
                << " through the window";
            // The comparison tells scales apart: the model 5 % larger does
            // not pass for the viewport.
            EXPECT_GT(sheet_mismatch(seen->sheet, seen->magnified), 10 * kSheetUnmatched) << tag;
        }
    }
}

} // namespace
} // namespace zendral_io
