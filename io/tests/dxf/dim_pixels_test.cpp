// The dimensions of the corpus drawings, in every DXF release, drawn twice:
// from the block the writing program stored with each one, and from the
// dimension's definition (the renderer's own layout, as for a dimension
// without a block). Both are rasterised in the same window, in one colour,
// and must cover the same pixels, up to a small tolerance; a dimension with
// its block gone (as annotative dimensions come) must still draw.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../io_test_util.hpp"
#include "../pixel_mask.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/dim_layout.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

namespace raster = zendral_render::raster;
using zendral_geom::Bounds2;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::Entity;

// Both drawings of a dimension fill the longer side of the window with this
// many pixels; the dimensions of the corpus are 20 to 120 units long with
// text 2.5 high, so text comes out 10 to 60 pixels high.
constexpr std::uint32_t kSide = 400;
// Ink is any pixel this far from the background in some channel.
constexpr int kInk = 48;
// A pixel of ink counts as matched when the other image has ink within this
// many pixels (a square neighbourhood). The stored blocks were laid out by
// another program with its own font metrics (a face we substitute) and
// rounding, so glyphs and arrowhead edges may sit a pixel or two apart.
constexpr int kReach = 3;
// The share of either image's ink that may stay unmatched: text is most of
// the ink of a short dimension, and a glyph drawn a little wider or narrower
// than the block's leaves its edges unmatched. Dimensions that agree stay
// under 7% (most under 3%); a wrong arrowhead, text side or measured value
// leaves 15% or more.
constexpr double kUnmatched = 0.10;

// Dimensions of the sample whose layout does not yet match what the writing
// program stored; they must draw, and their measure is printed, but the
// tolerance is not applied. An empty release stands for every release.
struct KnownDifference {
    const char* release; // file name prefix
    const char* handle;
    const char* what;
};
constexpr KnownDifference kKnownDifferences[] = {
    // The blocks of these two set the text above the line and turn the
    // arrowhead to point in from outside; the layout has no text-above
    // setting for radial dimensions, puts the radius text beyond the
    // leader's end with the arrowhead pointing out along the radius, and
    // breaks a diameter's line around text placed inside the circle.
    {"", "51F", "radius under a text-above style: text beside the leader, arrowhead turned"},
    {"", "522", "diameter with text inside under a text-above style: line broken around it"},
    // The block bends the leader into a dog-leg and sets the text above its
    // last leg; the layout draws one straight leader from the feature to its
    // end and the text beyond that end, turned upright for an x ordinate.
    {"", "526", "ordinate: one straight leader, text beyond its end"},
    // The block writes the inches of 4'-0 1/4" with their whole 0 and the
    // fraction as a full-height stack, and draws each tick as a bar along
    // the diagonal of an arrow-size square; the layout writes 4'-1/4" (a
    // whole of 0 inches is left out before a fraction) with the stack at the
    // text's own stacking size, and ticks one arrow size long.
    {"", "527", "architectural text without the zero inches; ticks one arrow size long"},
    // The release-12 DIMENSION records carry no style name (group 3), so
    // these read as "Standard", whose record there, like the header's DIM
    // variables, gives 0.18 sizes; the blocks were drawn with the 2.5 sizes
    // of the style the later releases name (ISO-25). Nothing in the file
    // says so.
    {"sample_AC1009", "514", "release 12 record without its style name"},
    {"sample_AC1009", "515", "release 12 record without its style name"},
    {"sample_AC1009", "516", "release 12 record without its style name"},
    {"sample_AC1009", "525", "release 12 record without its style name"},
};

const KnownDifference* known_difference(const std::string& file, const std::string& handle) {
    for (const KnownDifference& k : kKnownDifferences)
        if (handle == k.handle && file.starts_with(k.release)) return &k;
    return nullptr;
}

const zendral_color::Rgb kPixelsBackground{0, 0, 0};

using pixel_mask::Mask;

Mask ink_of(const raster::Image& img) {
    // Any channel off the background by more than kInk: written out, since
    // unoptimised std::max and std::abs are calls, run for every pixel.
    return pixel_mask::of(img, [](int r, int g, int b) {
        const int dr = r - kPixelsBackground.r, dg = g - kPixelsBackground.g,
                  db = b - kPixelsBackground.b;
        return dr > kInk || -dr > kInk || dg > kInk || -dg > kInk || db > kInk || -db > kInk;
    });
}

// The drawing of one dimension, every primitive in white: the comparison is
// of where strokes, fills and text lie. The blocks of the corpus carry the
// writing program's true colours, of which a dimension style record holds
// only the nearest palette index, and a dark palette colour drawn as a thin
// line would fall below the ink threshold on one side only. The colours the
// layout gives are checked by the renderer's own tests.
zendral_render::DisplayList dim_list(const Drawing& d, const Entity& e) {
    zendral_render::Options opts;
    opts.tolerance = 0.01;
    opts.lineweights = false;
    zendral_render::DisplayList list = zendral_render::build_entities(d, e, opts);
    for (zendral_render::DPrim& p : list.prims) {
        p.rgb = {255, 255, 255};
        p.fg = false;
        p.transparency = 0;
    }
    return list;
}

Entity without_block(const Entity& e) {
    Entity copy = e;
    const auto* dim = copy.kind.get<Dimension>();
    Dimension plain = *dim;
    plain.block.reset();
    copy.kind = zendral_model::EntityKind{zendral_model::Boxed<Dimension>{std::move(plain)}};
    return copy;
}

// Writes both pictures of a dimension that failed beside the test's working
// folder, for a look.
void keep_pictures(const std::string& tag, const zendral_render::DisplayList& a,
                   const zendral_render::DisplayList& b, const raster::View& view) {
    const raster::RasterOptions o{1.0f, 0.0f, kPixelsBackground, true};
    for (const auto& [list, suffix] : {std::pair{&a, ".block.png"}, std::pair{&b, ".layout.png"}})
        if (auto png = raster::render_png(*list, view, o)) {
            std::ofstream out(tag + suffix, std::ios::binary);
            out.write(reinterpret_cast<const char*>(png->data()),
                      static_cast<std::streamsize>(png->size()));
        }
}

struct Compared {
    std::size_t dims = 0;
    std::size_t with_block = 0;
    std::size_t compared = 0; // held to the tolerance
    std::size_t known = 0;    // listed as known differences
};

Compared compare_dimensions(const std::string& file, const Drawing& d,
                            const zendral_model::EntityStore& store) {
    Compared c;
    const raster::RasterOptions o{1.0f, 0.0f, kPixelsBackground, true};
    for (const auto& stored_entity : store) {
        const Entity& e = *stored_entity;
        const auto* dim = e.kind.get<Dimension>();
        if (!dim) continue;
        ++c.dims;
        const std::string tag = file + " dimension " + e.handle.hex();
        const Entity plain = without_block(e);
        const zendral_render::DisplayList layout = dim_list(d, plain);
        // Every dimension draws from its definition alone: strokes and text.
        EXPECT_FALSE(layout.prims.empty()) << tag;
        const zendral_render::dim::DimGeometry g = zendral_render::dim::dimension_in(d, *dim);
        EXPECT_FALSE(g.lines.empty()) << tag;
        EXPECT_FALSE(g.text_strokes.empty() && g.text_outlines.empty()) << tag;
        // So does it under the drawing's annotative style, whose scale of 0
        // leaves the size to the drawing's DIMSCALE, as annotative
        // dimensions come without a block.
        if (d.dim_style("Annotative")) {
            Dimension annotative = *dim;
            annotative.block.reset();
            annotative.style = "Annotative";
            const zendral_render::dim::DimGeometry ga =
                zendral_render::dim::dimension_in(d, annotative);
            EXPECT_FALSE(ga.lines.empty()) << tag << " as annotative";
            EXPECT_GT(ga.text_height, 0.0) << tag << " as annotative";
            for (const auto& line : ga.lines)
                for (const zendral_geom::Vec2 p : line) EXPECT_TRUE(p.is_finite()) << tag;
        }
        if (!dim->block || !d.block(*dim->block)) continue;
        ++c.with_block;
        const zendral_render::DisplayList stored = dim_list(d, e);
        if (stored.prims.empty()) {
            ADD_FAILURE() << tag << ": its block draws nothing";
            continue;
        }

        Bounds2 window = stored.bounds;
        window.add(layout.bounds.min);
        window.add(layout.bounds.max);
        const zendral_geom::Vec2 size = window.max - window.min;
        const double pad = 0.05 * std::max(size.x, size.y);
        window.min -= {pad, pad};
        window.max += {pad, pad};
        const auto longest = kSide;
        const bool wide = size.x >= size.y;
        const raster::View view = raster::View::of_window(
            window, wide ? std::optional<std::uint32_t>(longest) : std::nullopt,
            wide ? std::nullopt : std::optional<std::uint32_t>(longest));
        const std::optional<raster::Image> a = raster::render(stored, view, o);
        const std::optional<raster::Image> b = raster::render(layout, view, o);
        if (!a || !b) {
            ADD_FAILURE() << tag << ": not rasterised";
            continue;
        }
        const Mask ia = ink_of(*a), ib = ink_of(*b);
        EXPECT_GT(ia.count, 0u) << tag;
        EXPECT_GT(ib.count, 0u) << tag;
        const double block_missed = pixel_mask::unmatched(ia, ib, kReach),
                     layout_missed = pixel_mask::unmatched(ib, ia, kReach);
        const bool ok = block_missed <= kUnmatched && layout_missed <= kUnmatched;
        if (const KnownDifference* k = known_difference(file, e.handle.hex())) {
            std::printf("%s (known difference: %s): %.1f%% of the block's ink and %.1f%% of the "
                        "layout's unmatched%s\n",
                        tag.c_str(), k->what, block_missed * 100, layout_missed * 100,
                        ok ? "; now within tolerance" : "");
            ++c.known;
            continue;
        }
        ++c.compared;
        EXPECT_TRUE(ok) << tag << ": " << block_missed * 100 << "% of the block's ink and "
                        << layout_missed * 100 << "% of the layout's ink unmatched";
        if (!ok && std::getenv("ZENDRAL_DIM_PIXELS_KEEP"))
            keep_pictures(e.handle.hex(), stored, layout, view);
    }
    return c;
}

TEST(DxfDimensionPixels, StoredBlocksAndLayoutCoverTheSamePixels) {
    const std::vector<std::string> files = test::sample_dxf_names();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << test::corpus_dir();
    for (const std::string& file : files) {
        const std::optional<Drawing> d = test::read_file(test::corpus_dir() / file);
        ASSERT_TRUE(d) << file;
        Compared all = compare_dimensions(file, *d, d->model);
        for (const auto& layout : d->layouts) {
            const Compared c = compare_dimensions(file, *d, layout.entities);
            all.dims += c.dims;
            all.with_block += c.with_block;
            all.compared += c.compared;
            all.known += c.known;
        }
        // The sample holds eleven dimensions, each with its block; every one
        // not listed as a known difference was held to the tolerance.
        EXPECT_EQ(all.dims, 11u) << file;
        EXPECT_EQ(all.with_block, all.dims) << file;
        EXPECT_EQ(all.compared + all.known, all.with_block) << file;
        EXPECT_GE(all.compared, 2u) << file;
    }
}

} // namespace
} // namespace zendral_io
