// Texts of complex linetypes: where they sit along the path, how they turn,
// their height and style, the guards, and the stroke that draws them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "entity_parts.hpp"
#include "linetype_text.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render::linetype_text_test {
namespace {

using zendral_fonts::Shaped;
using zendral_model::DashElement;
using Pts = std::vector<Vec2>;

constexpr double kPi = std::numbers::pi;

DashElement dash(double length) {
    DashElement e;
    e.length = length;
    return e;
}

// The text is anchored where its element ends, not where it starts; offset_x then moves it along
// the path and offset_y across it.
DashElement text_gap(double length, std::string text, double offset_x = 0.0,
                     double offset_y = 0.0) {
    DashElement e = dash(length);
    e.text = std::move(text);
    e.offsetX = offset_x;
    e.offsetY = offset_y;
    return e;
}

// Dash 0.5, a gap of 0.2 carrying GAS moved back by 0.1, a gap of 0.25:
// the pattern repeats every 0.95 and its text sits 0.6 into each repeat.
Linetype gas_line(DashElement text = text_gap(-0.2, "GAS", -0.1)) {
    Linetype lt;
    lt.name = "GAS_LINE";
    // 0.5 + 0.2 puts the text's anchor at 0.7, and the offset of -0.1 brings it to 0.6. The
    // trailing gap completes the 0.95.
    lt.elements = {dash(0.5), std::move(text), dash(-0.25)};
    return lt;
}

// The text as the stroke font shapes it at the origin.
Shaped shaped_at_origin(const std::string& text, double height) {
    zendral_fonts::TextPlacement p;
    p.height = height;
    return zendral_fonts::place(zendral_fonts::TextFont::resolve("Zendral Stroke"), text, p).first;
}

// `got` is `ref` turned by `angle` about the origin and moved to `at`.
void expect_placed(const Shaped& got, const Shaped& ref, double angle, Vec2 at,
                   const std::string& what) {
    ASSERT_EQ(got.polylines.size(), ref.polylines.size()) << what;
    // With no strokes in the reference the loops below would compare nothing and the check would
    // pass.
    ASSERT_FALSE(ref.polylines.empty()) << what;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::size_t i = 0; i < ref.polylines.size(); ++i) {
        ASSERT_EQ(got.polylines[i].size(), ref.polylines[i].size()) << what;
        for (std::size_t j = 0; j < ref.polylines[i].size(); ++j) {
            const Vec2 q = ref.polylines[i][j];
            // Turn first, then move: at a quarter turn, a point (x, y) of the reference lands on
            // at + (-y, x).
            const Vec2 want{at.x + c * q.x - s * q.y, at.y + s * q.x + c * q.y};
            EXPECT_NEAR(got.polylines[i][j].x, want.x, 1e-9) << what << " stroke " << i;
            EXPECT_NEAR(got.polylines[i][j].y, want.y, 1e-9) << what << " stroke " << i;
        }
    }
}

struct Placed {
    Vec2 at;
    double angle;
};

std::vector<Shaped> texts_on(const Drawing& d, const Pts& path, const Linetype& lt,
                             double scale = 1.0, double min_pattern = 0.0) {
    return linetype_text::texts(d, path, lt, scale, min_pattern);
}

TEST(LinetypeText, TextsSitAtTheirPatternPositionAlongThePath) {
    const Drawing d = Drawing::bare();
    DashElement turned = text_gap(-0.2, "GAS", -0.1, 0.2);
    turned.rotation = 0.3;
    DashElement absolute = text_gap(-0.2, "GAS", -0.1);
    absolute.rotation = 0.3;
    absolute.absoluteRotation = true;

    std::vector<Placed> along, back, back_absolute, raised, twice;
    for (int k = 0; k < 10; ++k) {
        // On a path of 10 the tenth text sits at 0.6 + 8.55 = 9.15; an eleventh would be at 10.1,
        // past the end.
        along.push_back({{0.6 + 0.95 * k, 0}, 0.0});
        // Distances run from the path's start at x = 10, so the first text is at 10 - 0.6 = 9.4,
        // turned half round with the direction of travel.
        back.push_back({{9.4 - 0.95 * k, 0}, kPi});
        // An absolute rotation replaces the path's direction as the turn of the text, but the
        // position still follows the path.
        back_absolute.push_back({{9.4 - 0.95 * k, 0}, 0.3});
        // The offset is measured along and across the path and is not turned by the text's own
        // 0.3, so y stays 0.2.
        raised.push_back({{0.6 + 0.95 * k, 0.2}, 0.3});
    }
    // At linetype scale 2 the pattern repeats every 1.9 and the text, twice
    // as high, sits 1.2 into each repeat.
    for (int k = 0; k < 5; ++k) twice.push_back({{1.2 + 1.9 * k, 0}, 0.0});

    struct Case {
        const char* name;
        Pts path;
        Linetype lt;
        double scale;
        std::vector<Placed> want;
    };
    const Case cases[] = {
        {"along +x", {{0, 0}, {10, 0}}, gas_line(), 1, along},
        {"along -x: upside down", {{10, 0}, {0, 0}}, gas_line(), 1, back},
        {"along -x, absolute rotation", {{10, 0}, {0, 0}}, gas_line(absolute), 1, back_absolute},
        {"relative rotation and an offset across", {{0, 0}, {10, 0}}, gas_line(turned), 1, raised},
        {"linetype scale 2", {{0, 0}, {10, 0}}, gas_line(), 2, twice},
        {"a scale that is not usable counts as 1", {{0, 0}, {10, 0}}, gas_line(), -3, along},
    };
    for (const Case& c : cases) {
        const std::vector<Shaped> got = texts_on(d, c.path, c.lt, c.scale);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        // The text height follows the linetype scale: 2 at scale 2, and 1 for -3, which counts as
        // 1.
        const Shaped ref = shaped_at_origin("GAS", c.scale > 0 ? c.scale : 1.0);
        for (std::size_t i = 0; i < got.size(); ++i)
            expect_placed(got[i], ref, c.want[i].angle, c.want[i].at,
                          std::string(c.name) + " text " + std::to_string(i));
    }
}

// The walk turns the corner with the path and passes over pieces of length
// 0; the last piece takes what lies a hair beyond it.
TEST(LinetypeText, TextsFollowThePathRoundCorners) {
    const Drawing d = Drawing::bare();
    const Shaped ref = shaped_at_origin("GAS", 1.0);
    const std::vector<Shaped> got = texts_on(d, {{0, 0}, {0, 0}, {1, 0}, {1, 1.9}}, gas_line());
    // The path is 1 + 1.9 = 2.9 long. The anchors lie at 0.7, 1.65 and 2.6; the next, 3.55, is off
    // it.
    ASSERT_EQ(got.size(), 3u);
    expect_placed(got[0], ref, 0.0, {0.6, 0}, "before the corner");
    // 1.65 along: 0.65 up the second piece, moved back 0.1 along it.
    expect_placed(got[1], ref, kPi / 2, {1, 0.55}, "after the corner");
    expect_placed(got[2], ref, kPi / 2, {1, 1.5}, "second repeat");

    // A shape element keeps its length in the pattern but draws nothing.
    Linetype with_shape;
    DashElement shape = dash(-0.3);
    shape.shape = 132;
    // 0.5 + 0.3 + 0.2 makes a pattern of 1, with the text's anchor at its end. If the shape's
    // length were dropped, the first text would sit at 0.7.
    with_shape.elements = {dash(0.5), shape, text_gap(-0.2, "GAS")};
    const std::vector<Shaped> shaped = texts_on(d, {{0, 0}, {2, 0}}, with_shape);
    ASSERT_EQ(shaped.size(), 2u);
    expect_placed(shaped[0], ref, 0.0, {1.0, 0}, "after a shape");
    // An anchor that falls exactly on the end of the path still gets its text.
    expect_placed(shaped[1], ref, 0.0, {2.0, 0}, "at the path's end");
}

// The height is the style's height times the element's scale times the linetype scale, as in 2.5 *
// 2 * 1 = 5. A missing or unknown style counts as height 1 and an element scale of 0 as 1, which
// gives 1.5 in the first case. "TALL" finds "Tall", so the lookup of a style ignores case.
TEST(LinetypeText, HeightComesFromStyleElementAndLinetypeScale) {
    Drawing d = Drawing::bare();
    zendral_model::TextStyle tall;
    tall.name = "Tall";
    tall.height = 2.5;
    d.text_styles.push_back(tall);

    struct Case {
        const char* name;
        std::optional<std::string> style;
        double element_scale;
        double ltscale;
        double height;
    };
    const Case cases[] = {
        {"no style, scale 0", std::nullopt, 0.0, 1.5, 1.5},
        {"a style of height 2.5, element scale 2", "TALL", 2.0, 1.0, 5.0},
        {"an unknown style uses the stroke font at height 1", "NO SUCH", 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        DashElement el = text_gap(-0.2, "GAS");
        el.style = c.style;
        el.scale = c.element_scale;
        const std::vector<Shaped> got = texts_on(d, {{0, 0}, {100, 0}}, gas_line(el), c.ltscale);
        ASSERT_FALSE(got.empty()) << c.name;
        // Without an offset the text sits at its anchor, 0.5 + 0.2 = 0.7, stretched by the
        // linetype scale: 1.05 at 1.5.
        expect_placed(got[0], shaped_at_origin("GAS", c.height), 0.0, {0.7 * c.ltscale, 0}, c.name);
    }
}

TEST(LinetypeText, NothingIsPlacedWhenThereIsNothingToPlace) {
    const Drawing d = Drawing::bare();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Linetype zero;
    zero.elements = {text_gap(0.0, "GAS")};
    struct Case {
        const char* name;
        Pts path;
        Linetype lt;
        double min_pattern;
    };
    // Unlike dashes, which fall back to a solid line, texts are simply left out under these
    // guards. gas_line is 0.95 long, just under the minimum of 1.0, and 0.95 * 50001 asks for
    // 50001 repeats.
    const Case cases[] = {
        {"a blank text", {{0, 0}, {10, 0}}, gas_line(text_gap(-0.2, " \t ")), 0},
        {"no text at all", {{0, 0}, {10, 0}}, Linetype::simple("DASHED", "", {0.5, -0.25}), 0},
        {"a path of one point", {{0, 0}}, gas_line(), 0},
        {"a pattern of length 0", {{0, 0}, {10, 0}}, zero, 0},
        {"a pattern shorter than the minimum", {{0, 0}, {10, 0}}, gas_line(), 1.0},
        {"a path that is not finite", {{0, 0}, {nan, 0}}, gas_line(), 0},
        {"more than 50,000 repeats", {{0, 0}, {0.95 * 50001, 0}}, gas_line(), 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(texts_on(d, c.path, c.lt, 1.0, c.min_pattern).empty()) << c.name;
}

TEST(LinetypeText, StopsAfterTenThousandTexts) {
    const Drawing d = Drawing::bare();
    const std::vector<Shaped> got =
        texts_on(d, {{0, 0}, {0.95 * 20000, 0}}, gas_line(text_gap(-0.2, "I", -0.1)));
    // 20000 repeats are within the repeat limit, so it is the cap on texts that acts here. It
    // keeps the first 10000 and drops the rest, rather than dropping them all.
    ASSERT_EQ(got.size(), linetype_text::kMaxTexts);
    expect_placed(got.back(), shaped_at_origin("I", 1.0), 0.0, {0.6 + 0.95 * 9999, 0},
                  "the last text");
}

// The linetype stroke of a line draws the dashes, then the texts, which the
// text switch turns off.
TEST(LinetypeText, TheStrokeDrawsTextsWhenTextIsShown) {
    Drawing d = Drawing::bare();
    d.linetypes.push_back(gas_line());
    Entity e;
    e.handle = Handle{0x31};
    e.common.linetype = "GAS_LINE";
    e.kind = zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1.9, 0, 0}}};
    // The same line is drawn with a fresh Builder each time, so the two lists differ only by the
    // text switch.
    const auto draw_line = [&](bool text) {
        Options o;
        o.text = text;
        Builder b(o);
        entity_parts(b, Ctx::top(d, e.handle), e);
        return std::move(b.list);
    };
    const DisplayList without = draw_line(false);
    // The line of 1.9 holds two repeats: dashes from 0 to 0.5 and from 0.95 to 1.45.
    ASSERT_EQ(without.prims.size(), 2u); // the two dashes
    const DisplayList with = draw_line(true);
    const Shaped ref = shaped_at_origin("GAS", 1.0);
    // Each stroke of a text is a primitive of its own, and two texts fit, at 0.6 and at 0.6 + 0.95
    // = 1.55.
    ASSERT_EQ(with.prims.size(), 2u + 2u * ref.polylines.size());
    // The first stroke of the second text, moved to x = 1.55.
    const DPrim& p = with.prims[2 + ref.polylines.size()];
    EXPECT_EQ(p.kind, kPolyline);
    EXPECT_NEAR(with.points[p.first].x, ref.polylines[0][0].x + 1.55, 1e-9);
    EXPECT_NEAR(with.points[p.first].y, ref.polylines[0][0].y, 1e-9);
}

} // namespace
} // namespace zendral_render::linetype_text_test
