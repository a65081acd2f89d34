// A fitted picture painted as it is drawn, a few chunks at a time, against the
// same picture built whole and then painted: the PNG's pixels and the view must
// be the same, whatever the drawing holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "png_golden.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/detail/space_build.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_render {
namespace {
// Named as well: the test sources may be compiled together.
namespace fitted_png_test {

using zendral_geom::Spline;
using zendral_geom::Vec3;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

// The view is asked for at this size, wider in proportion than the 100 × 60 field, so the height
// should limit the scale there.
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 400;

// Handed as the same callback to both ways of making the picture, so that a difference in the
// views can only come from the bounds each one passes in.
raster::View fit(const Bounds2& drawn) {
    return raster::View::fit(drawn, kWidth, kHeight, 0.05);
}

const raster::RasterOptions kStyle{1.0f, 0.0f, {33, 40, 48}, true};

// Shared by the whole build and the piecewise one; options that differed between the two would
// make the pixel comparison meaningless.
Options picture_options() {
    Options o;
    o.tolerance = 0.001;
    o.text = true;
    o.fill = true;
    return o;
}

// The helper returns void because ASSERT_TRUE needs that. A failed add leaves only this helper,
// not the caller: the test is marked failed but the drawing goes on being filled. A percent of 0
// leaves the default transparency in place instead of setting an opaque one.
void put(Drawing& d, EntityKind kind, std::uint8_t aci = 7, std::uint8_t percent = 0) {
    Common c;
    c.color = Color::Index{aci};
    if (percent != 0) c.transparency = zendral_model::Transparency::of_percent(percent);
    ASSERT_TRUE(d.add(Space::model(), std::move(c), std::move(kind)).ok());
}

EntityKind line(double x0, double y0, double x1, double y1) {
    return EntityKind{zendral_model::Line{{x0, y0, 0}, {x1, y1, 0}}};
}

// Lines across, curves, splines, text, solids and a wipeout, points, an
// infinite line and a ray, block references, some translucent, on a field
// of 100 × 60; then `tiny` lines far under a pixel.
Drawing mixed(std::size_t tiny) {
    Drawing d = Drawing::new_metric();
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Mark"));
    // Entities pushed straight into a block don't pass through Drawing::add, so their handles are
    // given here by hand.
    block->entities.push(zendral_model::Entity{zendral_model::Handle{0x9000}, {},
                                               line(-2, -2, 2, 2)});
    block->entities.push(zendral_model::Entity{
        zendral_model::Handle{0x9001}, {}, EntityKind{zendral_model::Circle{{0, 0, 0}, 2}}});
    d.blocks["Mark"] = std::move(block);

    // All 300 lines cross at the middle of the field: the one at y has its midpoint at ((0 + 100)
    // / 2, (y + 60 - y) / 2) = (50, 30). Every fifth is translucent, so the colour there depends
    // on the order of painting, and a chunk painted out of turn can show.
    for (int i = 0; i < 300; ++i) {
        const double y = 0.2 * i;
        put(d, line(0, y, 100, 60 - y), static_cast<std::uint8_t>(1 + i % 7),
            i % 5 == 0 ? 40 : 0);
    }
    for (int i = 0; i < 120; ++i) {
        const double x = 4.0 + 0.75 * i;
        put(d,
            EntityKind{zendral_model::Boxed<Spline>{Spline::from_control(
                {{x, 5}, {x + 3, 25}, {x - 2, 40}, {x + 4, 55}}, 3)}},
            static_cast<std::uint8_t>(10 + i));
        put(d, EntityKind{zendral_model::Circle{{x, 30, 0}, 1.5 + 0.01 * i}}, 3);
        put(d, EntityKind{zendral_model::Point{{x, 2, 0}, 0.0}}, 2);
    }
    for (int i = 0; i < 40; ++i) {
        zendral_model::Insert ref;
        ref.block = "Mark";
        ref.insert = {5.0 + 2.3 * i, 50, 0};
        ref.rotation = 0.1 * i;
        put(d, EntityKind{ref}, static_cast<std::uint8_t>(1 + i % 6));
        zendral_model::Text text;
        text.insert = {5.0 + 2.3 * i, 45, 0};
        text.height = 1.5;
        text.value = "A" + std::to_string(i);
        put(d, EntityKind{text}, 4);
    }
    // The corners come as two pairs, lower edge then upper edge, both from left to right, which is
    // the order of a DXF solid and not a walk around the outline.
    put(d,
        EntityKind{zendral_model::Solid{
            {Vec3{60, 10, 0}, Vec3{90, 10, 0}, Vec3{60, 25, 0}, Vec3{90, 25, 0}}}},
        5, 50);
    // The place in the order matters: the wipeout comes after the lines and curves that cross its
    // rectangle and before the ray, which passes through it at (40, 32). Moving it would change
    // which of them it can cover.
    put(d, EntityKind{zendral_model::Wipeout{{{20, 20}, {40, 20}, {40, 35}, {20, 35}}}});
    put(d, EntityKind{zendral_model::XLine{{{50, 30, 0}, {1, 1, 0}}}}, 1);
    put(d, EntityKind{zendral_model::Ray{{{50, 30, 0}, {-1, 0.2, 0}}}}, 2);
    for (std::size_t i = 0; i < tiny; ++i) {
        const double x = 1.0 + 0.0083 * static_cast<double>(i % 11'000);
        const double y = 10.0 + 0.0041 * static_cast<double>(i % 9'000);
        put(d, line(x, y, x + 0.004, y + 0.003), static_cast<std::uint8_t>(1 + i % 3));
    }
    return d;
}

// Far fewer entities than are drawn in chunks.
Drawing small() {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < 30; ++i) put(d, line(0, i, 50, 30 - i), static_cast<std::uint8_t>(1 + i));
    return d;
}

// What is drawn is a small part of the extents: a multiline text whose box
// is set 5,000 wide holds one short word, so the picture is built again for
// the closer view.
Drawing wide_text_box() {
    Drawing d = mixed(0);
    zendral_model::MText m;
    m.insert = {50, 58, 0};
    m.height = 1.0;
    m.width = 5000.0;
    m.contents = "Note";
    put(d, EntityKind{m}, 2);
    return d;
}

TEST(FittedPng, PaintedAsDrawnIsThePictureBuiltWhole) {
    struct Case {
        const char* name;
        Drawing drawing;
        bool merge_tiny;
    };
    Case cases[] = {
        {"mixed, 12,000 tiny lines merged into dots", mixed(12'000), true},
        {"mixed, 3,000 tiny lines each stroked", mixed(3'000), true},
        {"mixed, merging switched off", mixed(12'000), false},
        {"small drawing, built whole", small(), true},
        {"drawn far smaller than its extents", wide_text_box(), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is not tied to a drawing or a picture, so it is set before either picture is
        // made and holds for both.
        raster::detail::set_merge_tiny(c.merge_tiny);
        const Picture whole = build_fitted_picture(c.drawing, Space::model(), picture_options(), fit);
        const std::optional<std::vector<std::uint8_t>> expected =
            raster::render_png(whole.list, whole.view, kStyle);
        const std::optional<PicturePng> got =
            render_fitted_png(c.drawing, Space::model(), picture_options(), fit, kStyle);
        // Put back before the first ASSERT: a failed one returns from the test at once and would
        // leave merging off for whatever runs next.
        raster::detail::set_merge_tiny(true);
        ASSERT_TRUE(expected);
        ASSERT_TRUE(got);
        // Exact equality is meant, without a tolerance: even a last-digit difference in the view
        // could move an edge across a pixel.
        EXPECT_EQ(got->view.center.x, whole.view.center.x);
        EXPECT_EQ(got->view.center.y, whole.view.center.y);
        EXPECT_EQ(got->view.scale, whole.view.scale);
        EXPECT_EQ(got->view.width, whole.view.width);
        EXPECT_EQ(got->view.height, whole.view.height);
        // Compared as decoded pixels, since two PNG files can pack the same image into different
        // bytes.
        const std::optional<raster::Image> got_pixels = golden::decode_png(got->png);
        const std::optional<raster::Image> expected_pixels = golden::decode_png(*expected);
        ASSERT_TRUE(got_pixels && expected_pixels);
        EXPECT_EQ(got_pixels->width, expected_pixels->width);
        EXPECT_TRUE(got_pixels->rgba == expected_pixels->rgba);
    }
}

TEST(FittedPng, TheWideTextBoxCaseIsBuiltAgainForTheCloserView) {
    // Guards the case above: without a second build it would test nothing new.
    const Drawing d = wide_text_box();
    // The view that the extents alone would give. Scale is pixels per drawing unit, so a larger
    // final scale means that the picture was framed anew, closer in.
    const raster::View guess = fit(d.extents(Space::model()));
    const Picture whole = build_fitted_picture(d, Space::model(), picture_options(), fit);
    EXPECT_GT(whole.view.scale, 1.5 * guess.scale);
}

TEST(FittedPng, PiecesJoinedAreTheChunkedListAndEachGroupHoldsAFewChunks) {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < 3'000; ++i) {
        const double x = 0.1 * i;
        put(d,
            EntityKind{zendral_model::Boxed<Spline>{
                Spline::from_control({{x, 0}, {x + 3, 20}, {x - 2, 40}, {x + 4, 60}}, 3)}});
    }
    Options o = picture_options();
    const DisplayList whole = build_space(d, Space::model(), o, false);

    std::vector<DisplayList> groups;
    Builder b(o);
    std::vector<const zendral_model::Entity*> entities;
    // Plain pointers in the drawing's own order; the drawing keeps ownership and must outlive the
    // drawing of the pieces.
    for (const zendral_model::EntityPtr& e : d.model) entities.push_back(e.get());
    // Each call hands over one group of pieces. They are read-only while append takes its source
    // by rvalue, so each is copied first and the copy given away.
    detail::draw_in_pieces(b, d, entities, [&](std::span<const DisplayList* const> pieces) {
        DisplayList group;
        for (const DisplayList* l : pieces) {
            DisplayList copy = *l;
            append(group, std::move(copy));
        }
        groups.push_back(std::move(group));
    });
    ASSERT_GT(groups.size(), 2u);
    DisplayList joined;
    std::size_t largest = 0;
    for (DisplayList& g : groups) {
        // Measured before the move below, after which the group's points can't be relied on.
        largest = std::max(largest, g.points.size());
        append(joined, std::move(g));
    }
    ASSERT_EQ(joined.prims.size(), whole.prims.size());
    for (std::size_t i = 0; i < whole.prims.size(); ++i) {
        // `first` is an offset into the list's points, so equality here also shows that append
        // shifts it: a primitive at 0 in a group joined after 500 points has to end up at 500.
        EXPECT_EQ(joined.prims[i].first, whole.prims[i].first) << i;
        EXPECT_EQ(joined.prims[i].count, whole.prims[i].count) << i;
        EXPECT_EQ(joined.prims[i].handle, whole.prims[i].handle) << i;
    }
    ASSERT_EQ(joined.points.size(), whole.points.size());
    // Compares bit for bit, so even 0.0 and -0.0 would differ. The ASSERT on the sizes has to come
    // first, or the read could run past the shorter array.
    EXPECT_EQ(0, std::memcmp(joined.points.data(), whole.points.data(),
                             whole.points.size() * sizeof(Vec2)));
    EXPECT_EQ(joined.bounds.min.x, whole.bounds.min.x);
    EXPECT_EQ(joined.bounds.max.y, whole.bounds.max.y);
    // No group holds more than half of the drawing's vertices.
    EXPECT_LT(largest, whole.points.size() / 2);
}

} // namespace fitted_png_test
} // namespace
} // namespace zendral_render
