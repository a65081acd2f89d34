// The hatches of the corpus drawings, in every DXF release, ASCII and
// binary, filled twice: once as our renderer fills them (each drawn as a
// solid fill of its loops, under its island style), and once from the
// boundary paths an independent DXF reader finds for the same hatch
// (python3-ezdxf, which flattens the arcs, ellipses and splines of edge
// paths and the bulges of polyline paths itself), filled even-odd by a
// scanline fill of this test's own. Both fills cover the same pixels up to a
// small tolerance, and every hatch has as many loops as the reader finds.
// The corpus hatches are plain quadrilaterals; a drawing of our own, saved
// by our writer, adds bulged loops, holes and the three island styles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../pixel_mask.hpp"
#include "../reader_json.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

namespace raster = zendral_render::raster;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Hatch;

using HatchRing = std::vector<Vec2>;

// The longer side of the window around a hatch, in pixels; the corpus
// hatches are 3 to 20 units across.
constexpr std::uint32_t kHatchSide = 300;
// Ink is any pixel this far from the black background in some channel.
constexpr int kHatchInk = 48;
// A pixel of fill counts as matched when the other picture has fill within
// this many pixels: the renderer's anti-aliased edge and the scanline fill's
// pixel-centre test may put a boundary a pixel apart.
constexpr int kHatchReach = 1;
// The share of either picture's fill that may stay unmatched. Fills that
// agree leave nothing unmatched beyond their edges; a lost loop, a filled
// island or a misread bulge leaves whole bands of pixels.
constexpr double kHatchUnmatched = 0.005;

// What the independent reader makes of one hatch.
struct ReaderHatch {
    std::string handle;
    int style = 0;
    bool solid = false;
    std::size_t paths = 0;
    std::vector<HatchRing> loops;
};

const std::filesystem::path kHatchPathsScript = zendral_test::data_dir() / "dxf_hatch_paths.py";

std::vector<ReaderHatch> hatches_in(const nlohmann::json& json) {
    std::vector<ReaderHatch> out;
    for (const auto& h : json) {
        ReaderHatch r;
        r.handle = h.at("handle").get<std::string>();
        r.style = h.at("style").get<int>();
        r.solid = h.at("solid").get<bool>();
        r.paths = h.at("paths").get<std::size_t>();
        for (const auto& loop : h.at("loops")) {
            HatchRing ring;
            for (const auto& p : loop)
                ring.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
            // The flattened path repeats its first point at the end.
            if (ring.size() > 1 && ring.front().dist(ring.back()) < 1e-9) ring.pop_back();
            r.loops.push_back(std::move(ring));
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<std::vector<ReaderHatch>> reader_hatches(const std::filesystem::path& file) {
    const auto json = test::reader_array(kHatchPathsScript, file);
    if (!json) return std::nullopt;
    return hatches_in(*json);
}

// Every hatch of the drawing by handle (upper-case hex as DXF writes it):
// model space, the layouts and the block definitions.
std::map<std::string, const Entity*> our_hatches(const Drawing& d) {
    std::map<std::string, const Entity*> out;
    const auto take = [&](const zendral_model::EntityStore& store) {
        for (const auto& e : store)
            if (e->kind.get<Hatch>()) out.emplace(e->handle.hex(), e.get());
    };
    take(d.model);
    for (const auto& layout : d.layouts) take(layout.entities);
    for (const auto& [name, block] : d.blocks) take(block->entities);
    return out;
}

bool reader_ring_contains(const HatchRing& ring, Vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Vec2 a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

// The reader's loops that fill under the island style: all of them
// (normal), those inside at most one other loop (outer), or those inside
// none (ignore); a loop's depth is taken at its first point.
std::vector<HatchRing> rings_by_style(const std::vector<HatchRing>& loops, int style) {
    std::vector<HatchRing> out;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].size() < 3) continue;
        int depth = 0;
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (j != i && loops[j].size() >= 3 && reader_ring_contains(loops[j], loops[i].front()))
                ++depth;
        if (style == 0 || (style == 1 && depth <= 1) || (style == 2 && depth == 0))
            out.push_back(loops[i]);
    }
    return out;
}

using pixel_mask::Mask;

// Even-odd scanline fill of the rings at the centre of every pixel, mapped
// as the rasteriser maps drawing units to pixels.
Mask scanline_fill(const std::vector<HatchRing>& rings, const raster::View& view) {
    Mask m = pixel_mask::blank(view.width, view.height);
    std::vector<double> xs;
    for (std::uint32_t row = 0; row < view.height; ++row) {
        const double y = view.center.y + (view.height / 2.0 - (row + 0.5)) / view.scale;
        xs.clear();
        for (const HatchRing& ring : rings)
            for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const Vec2 a = ring[i], b = ring[j];
                if ((a.y > y) != (b.y > y))
                    xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pixels whose centre lies between the two crossings.
            const double from = (xs[k] - view.center.x) * view.scale + view.width / 2.0 - 0.5;
            const double to = (xs[k + 1] - view.center.x) * view.scale + view.width / 2.0 - 0.5;
            const long first = std::max(0L, static_cast<long>(std::ceil(from)));
            const long last =
                std::min(static_cast<long>(view.width) - 1, static_cast<long>(std::floor(to)));
            for (long x = first; x <= last; ++x) {
                std::uint8_t& px =
                    m.on[std::size_t{row} * view.width + static_cast<std::size_t>(x)];
                if (!px) ++m.count;
                px = 1;
            }
        }
    }
    return m;
}

Mask fill_of(const raster::Image& img) {
    return pixel_mask::of(img, [](int r, int g, int b) { return std::max({r, g, b}) > kHatchInk; });
}

// The hatch drawn as the renderer draws a solid fill of its loops, in
// white: the comparison is of the area, whatever the pattern or gradient.
zendral_render::DisplayList solid_fill_list(const Drawing& d, const Entity& e) {
    Entity copy = e;
    Hatch h = *e.kind.get<Hatch>();
    h.solid = true;
    h.pattern = "SOLID";
    h.gradient.reset();
    h.background.reset();
    copy.kind = zendral_model::EntityKind{h};
    zendral_render::Options opts;
    opts.tolerance = 0.001;
    opts.lineweights = false;
    zendral_render::DisplayList list = zendral_render::build_entities(d, copy, opts);
    for (zendral_render::DPrim& p : list.prims) {
        p.rgb = {255, 255, 255};
        p.fg = false;
        p.transparency = 0;
    }
    return list;
}

struct HatchCompared {
    std::size_t hatches = 0;
    std::size_t compared = 0; // held to the tolerance
};

HatchCompared compare_hatches(const std::string& file, const Drawing& d,
                              const std::vector<ReaderHatch>& theirs) {
    HatchCompared c;
    const std::map<std::string, const Entity*> ours = our_hatches(d);
    EXPECT_EQ(ours.size(), theirs.size()) << file << ": hatches read by us and by the reader";
    const raster::RasterOptions o{1.0f, 0.0f, {0, 0, 0}, true};
    for (const ReaderHatch& r : theirs) {
        const std::string tag = file + " hatch " + r.handle;
        const auto found = ours.find(r.handle);
        if (found == ours.end()) {
            ADD_FAILURE() << tag << ": not read as a hatch";
            continue;
        }
        ++c.hatches;
        const Hatch& h = *found->second->kind.get<Hatch>();
        EXPECT_EQ(h.loops.size(), r.paths) << tag << ": boundary loops";
        EXPECT_EQ(r.loops.size(), r.paths) << tag << ": paths the reader flattened";
        EXPECT_EQ(h.solid, r.solid) << tag;
        EXPECT_EQ(int{h.style}, r.style) << tag << ": island style";

        const zendral_render::DisplayList list = solid_fill_list(d, *found->second);
        const std::vector<HatchRing> rings = rings_by_style(r.loops, r.style);
        Bounds2 window = list.bounds;
        for (const HatchRing& ring : rings)
            for (const Vec2 p : ring) window.add(p);
        if (window.is_empty()) {
            ADD_FAILURE() << tag << ": neither fill has any extent";
            continue;
        }
        const Vec2 size = window.max - window.min;
        const double pad = 0.05 * std::max(size.x, size.y);
        window.min -= {pad, pad};
        window.max += {pad, pad};
        const bool wide = size.x >= size.y;
        const raster::View view = raster::View::of_window(
            window, wide ? std::optional<std::uint32_t>(kHatchSide) : std::nullopt,
            wide ? std::nullopt : std::optional<std::uint32_t>(kHatchSide));
        const std::optional<raster::Image> drawn = raster::render(list, view, o);
        if (!drawn) {
            ADD_FAILURE() << tag << ": not rasterised";
            continue;
        }
        const Mask a = fill_of(*drawn);
        const Mask b = scanline_fill(rings, view);
        EXPECT_GT(a.count, 0u) << tag << ": our fill is empty";
        EXPECT_GT(b.count, 0u) << tag << ": the reader's fill is empty";
        const double ours_missed = pixel_mask::unmatched(a, b, kHatchReach),
                     theirs_missed = pixel_mask::unmatched(b, a, kHatchReach);
        const bool ok = ours_missed <= kHatchUnmatched && theirs_missed <= kHatchUnmatched;
        if (std::getenv("ZENDRAL_HATCH_PIXELS_SHOW"))
            std::printf("%s: %zu and %zu pixels, %.3f%% and %.3f%% unmatched\n", tag.c_str(),
                        a.count, b.count, ours_missed * 100, theirs_missed * 100);
        ++c.compared;
        EXPECT_TRUE(ok) << tag << ": " << ours_missed * 100 << "% of our fill and "
                        << theirs_missed * 100 << "% of the reader's fill unmatched";
    }
    return c;
}

TEST(DxfHatchPixels, FillsCoverTheIndependentReadersBoundaries) {
    if (!test::independent_reader_present())
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf)";
    const std::vector<std::string> files = test::sample_dxf_names();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << test::corpus_dir();
    // The independent reader reads every sample in one run.
    std::vector<std::string> paths;
    for (const std::string& file : files) paths.push_back((test::corpus_dir() / file).string());
    const auto read_by_them = test::reader_arrays(kHatchPathsScript, paths);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        const std::optional<Drawing> d = test::read_file(paths[i]);
        ASSERT_TRUE(d) << file;
        if (!read_by_them[i]) continue;
        const std::vector<ReaderHatch> theirs = hatches_in(*read_by_them[i]);
        const HatchCompared c = compare_hatches(file, *d, theirs);
        // Release 12 has no hatches; every later release of the sample holds
        // eight.
        const std::size_t expected = file.starts_with("sample_AC1009") ? 0 : 8;
        EXPECT_EQ(c.hatches, expected) << file;
        EXPECT_EQ(c.compared, c.hatches) << file;
    }
}

// A loop through the points, each with the bulge of its piece to the next.
zendral_model::HatchLoop bulged_loop(std::initializer_list<std::pair<Vec2, double>> points) {
    zendral_model::HatchLoop loop;
    for (const auto& [p, bulge] : points) loop.vertices.push_back({p, bulge, 0.0, 0.0});
    return loop;
}

// A circle of two half-circle pieces.
zendral_model::HatchLoop circle_loop(Vec2 c, double r) {
    return bulged_loop({{{c.x - r, c.y}, 1.0}, {{c.x + r, c.y}, 1.0}});
}

zendral_model::HatchLoop square_loop(Vec2 at, double side) {
    return bulged_loop({{at, 0.0},
                        {at + Vec2{side, 0}, 0.0},
                        {at + Vec2{side, side}, 0.0},
                        {at + Vec2{0, side}, 0.0}});
}

// Four hatches: a slot with round ends and two round holes (normal
// style), a bulged outline whose arcs bend inwards, and three nested squares
// under the outer and the ignore styles.
Drawing islands_drawing() {
    Drawing d = Drawing::bare();
    Hatch slot;
    slot.pattern = "ANSI31";
    slot.loops = {bulged_loop({{{0, 0}, 0.0}, {{20, 0}, 1.0}, {{20, 10}, 0.0}, {{0, 10}, 1.0}}),
                  circle_loop({2, 5}, 2), circle_loop({14, 5}, 3)};
    Hatch pinched;
    pinched.pattern = "ANSI37";
    pinched.loops = {
        bulged_loop({{{40, 0}, -0.4}, {{60, 0}, 0.0}, {{60, 20}, -0.4}, {{40, 20}, 0.3}})};
    std::vector<Hatch> hatches{slot, pinched};
    for (const std::uint8_t style : {std::uint8_t{1}, std::uint8_t{2}}) {
        Hatch nested;
        nested.pattern = "ANSI31";
        nested.style = style;
        const double x = style == 1 ? 80 : 120;
        nested.loops = {square_loop({x, 0}, 30), square_loop({x + 5, 5}, 20),
                        square_loop({x + 10, 10}, 10)};
        hatches.push_back(nested);
    }
    for (const Hatch& h : hatches)
        EXPECT_TRUE(d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{h}));
    return d;
}

TEST(DxfHatchPixels, OurSavedBulgesHolesAndIslandStylesFillAsTheReaderReadsThem) {
    if (!test::independent_reader_present())
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf)";
    const Drawing original = islands_drawing();
    for (const bool binary : {false, true}) {
        const std::string tag = binary ? "binary" : "ascii";
        const auto bytes =
            write_with(original, "islands.dxf", SaveAs{binary, zendral_dxf::Version::R2018});
        ASSERT_TRUE(bytes) << bytes.error().display();
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() /
            ("zendral-hatch-pixels-" + std::to_string(::getpid()) + "-" + tag + ".dxf");
        { std::ofstream(path, std::ios::binary) << *bytes; }
        const std::optional<Drawing> d = test::read_file(path);
        const auto theirs = reader_hatches(path);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        ASSERT_TRUE(d) << tag;
        ASSERT_TRUE(theirs) << tag;
        const HatchCompared c = compare_hatches("islands " + tag, *d, *theirs);
        EXPECT_EQ(c.hatches, 4u) << tag;
        EXPECT_EQ(c.compared, 4u) << tag;
    }
}

} // namespace
} // namespace zendral_io
