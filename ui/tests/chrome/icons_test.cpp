// Icons drawn in code: the design frame, the pen's operations and the faded
// colours of disabled icons.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <type_traits>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "../../src/canvas/canvas_paint.hpp"
#include "chrome/icons.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::icons {
namespace {

using canvas::Shapes;
using zendral_geom::Vec2;

// The pen stores the address of `out`, so the list must outlive it. The default 24 by 24 rectangle
// gives scale 1, which lets the tests read design units as pixels. No place for texts is set here,
// and the last check of the text test depends on that.
Pen pen_into(Shapes& out, canvas::Rect rect = {0, 0, 24, 24}) {
    Pen p;
    p.painter = &out;
    p.rect = rect;
    p.width = 1.5f;
    p.ink = {200, 200, 200, 255};
    p.accent = {50, 100, 250, 255};
    p.dot_color = {255, 255, 255, 255};
    return p;
}

// Returns a reference into `shapes`, valid only while that list lives unchanged. A wrong number of
// shapes records a failure here. A single shape of another kind does not: the caller gets the
// static empty path and notices through its own check on the points.
const canvas::Path& only_path(const Shapes& shapes) {
    EXPECT_EQ(shapes.size(), 1u);
    static const canvas::Path none;
    if (shapes.size() != 1 || !std::holds_alternative<canvas::Path>(shapes[0])) return none;
    return std::get<canvas::Path>(shapes[0]);
}

TEST(IconPen, StrokeWidthFollowsTheIconSize) {
    // The widths agree with size / 16 held between 1 and 1.6. 20 gives 1.25 and 24 gives 1.5,
    // while 32 would give 2 and is cut to 1.6, and 8 would give 0.5 and is raised to 1.
    for (const auto& [size, width] : std::vector<std::pair<float, float>>{
             {16, 1.0f}, {20, 1.25f}, {24, 1.5f}, {32, 1.6f}, {8, 1.0f}}) {
        EXPECT_FLOAT_EQ(stroke_width(size), width) << size;
    }
}

TEST(IconPen, ArcsHaveOneSegmentPerTenDegreesAndAtLeastTwo) {
    struct Case {
        double a0, a1;
        std::size_t points;
    };
    // Points are segments plus one. 220 to 380 sweeps 160°, so 16 segments and 17 points; 150 to
    // -40 sweeps 190° backwards, so 19 and 20. Sweeps of 5° and 0° fall to the minimum of two
    // segments and give 3 points.
    for (const Case& c : std::vector<Case>{{0, 5, 3}, {220, 380, 17}, {150, -40, 20}, {0, 0, 3}}) {
        Shapes out;
        pen_into(out).arc(pen_into(out).ink, 12, 12, 5, c.a0, c.a1);
        EXPECT_EQ(only_path(out).points.size(), c.points) << c.a0 << " to " << c.a1;
    }
    // Positive angles turn counter-clockwise on the screen (y grows down).
    Shapes out;
    pen_into(out).arc({1, 1, 1, 255}, 12, 12, 5, 0, 90);
    const auto& pts = only_path(out).points;
    // front() and back() on an empty vector are undefined, so the test has to stop here if no path
    // was drawn.
    ASSERT_FALSE(pts.empty());
    EXPECT_NEAR(pts.front().x, 17, 1e-9);
    EXPECT_NEAR(pts.front().y, 12, 1e-9);
    // A quarter turn from 0° starts right of the centre at (17, 12) and ends above it at (12, 7).
    // Turning the other way would end at (12, 17).
    EXPECT_NEAR(pts.back().x, 12, 1e-9);
    EXPECT_NEAR(pts.back().y, 7, 1e-9);
}

TEST(IconPen, AClosedPolylineReturnsToItsFirstPoint) {
    Shapes out;
    const Pen p = pen_into(out, {10, 20, 58, 68}); // scale 2
    p.poly({{1, 1}, {5, 1}, {5, 5}, {1, 5}}, true, p.ink);
    const auto& pts = only_path(out).points;
    // Four corners plus the repeated first one make five points. The check also guards the index
    // used below.
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts.front(), pts.back());
    // The second corner (5, 1) is scaled by 2 and then moved by the rectangle's origin: 10 + 5 * 2
    // = 20 and 20 + 1 * 2 = 22.
    EXPECT_EQ(pts[1], (Vec2{20, 22}));
}

TEST(IconPen, AnArrowWithoutDirectionIsADegenerateTriangleAtItsTip) {
    Shapes out;
    const Pen p = pen_into(out);
    // Direction (0, 0) has length zero, so normalising it without a guard would divide zero by
    // zero and spread NaN into the vertices. The expected result is a triangle with all three
    // vertices on the tip.
    p.arrow_tip(p.accent, 6, 7, 0, 0);
    ASSERT_EQ(out.size(), 1u);
    const auto& mesh = std::get<canvas::Mesh>(out[0]);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    for (const Vec2& v : mesh.vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        EXPECT_NEAR(v.x, 6, 1e-9);
        EXPECT_NEAR(v.y, 7, 1e-9);
    }
}

TEST(IconPen, TransparentColoursAndNoWidthDrawNothing) {
    Shapes out;
    Pen p = pen_into(out);
    p.c({0, 0, 0, 0}, 12, 12, 4);
    p.fill_rect({0, 0, 0, 0}, 1, 1, 4, 4);
    // The width is cleared only after the two transparent shapes. The line below uses the pen's
    // opaque ink, so the missing width alone must suppress it.
    p.width = 0.0f;
    p.l(0, 0, 24, 24);
    EXPECT_TRUE(out.empty());
}

TEST(IconPaint, ArtworkLandsInTheRectangleOfTheDesignFrame) {
    // The active theme is global state shared by the tests. It has to be set before the artwork is
    // asked for, because the expected colour is read from the tokens of the active theme.
    theme::ACTIVE = theme::Theme::Dark;
    // Plus at 48 points: design (12,4)–(12,20) lands at twice the size.
    const Shapes s = shapes({100, 50, 148, 98}, Icon::Plus, false);
    // Plus consists of two strokes, and the vertical one is expected first.
    ASSERT_EQ(s.size(), 2u);
    const auto& vertical = std::get<canvas::Segment>(s[0]);
    // The rectangle is 48 wide, so the scale is 2: x = 100 + 12 * 2 = 124, and y runs from 50 + 4
    // * 2 = 58 to 50 + 20 * 2 = 90.
    EXPECT_EQ(vertical.a, (Vec2{124, 58}));
    EXPECT_EQ(vertical.b, (Vec2{124, 90}));
    // The width does not double with the artwork: 48 points reach the upper limit of 1.6.
    EXPECT_FLOAT_EQ(vertical.width, 1.6f);
    EXPECT_EQ(vertical.color, theme::Tokens::get().icon_ink);
}

TEST(IconPaint, DisabledIconsKeepTheirShapesInFadedColours) {
    theme::ACTIVE = theme::Theme::Light;
    const theme::Tokens t = theme::Tokens::get();
    // Fades all four channels, alpha included, to 40 % and rounds to the nearest value: 255
    // becomes 102 and 200 becomes 80.
    const auto fade = [](Color32 c) {
        const auto f = [](std::uint8_t v) {
            return static_cast<std::uint8_t>(std::lround(v * 0.4));
        };
        return Color32{f(c.r), f(c.g), f(c.b), f(c.a)};
    };
    const Shapes on = shapes({0, 0, 24, 24}, Icon::Tiles, false);
    const Shapes off = shapes({0, 0, 24, 24}, Icon::Tiles, true);
    // Equal sizes are required before the loop, which uses one index for both lists.
    ASSERT_EQ(on.size(), off.size());
    for (std::size_t i = 0; i < on.size(); ++i) {
        // std::get throws if the shape is of another kind, so this loop also requires Tiles to be
        // made of paths alone.
        const auto& a = std::get<canvas::Path>(on[i]);
        const auto& b = std::get<canvas::Path>(off[i]);
        EXPECT_EQ(a.points, b.points);
        EXPECT_TRUE(a.color == t.icon_ink || a.color == t.icon_accent);
        EXPECT_EQ(b.color, fade(a.color));
    }
    // Puts the shared theme back to Dark so that the light theme does not carry over into later
    // tests.
    theme::ACTIVE = theme::Theme::Dark;
}


// --- The artwork ---

// The points that place a shape: a segment's ends, a path's points, a
// circle's centre, a rectangle's corners, a mesh's vertices (a dot's centre
// first).
std::vector<Vec2> points_of(const canvas::Shape& s) {
    // std::visit needs one return type for all alternatives, hence the explicit vector on the
    // lambda.
    return std::visit(
        [](const auto& v) -> std::vector<Vec2> {
            using T = std::decay_t<decltype(v)>;
            // The discarded branches are not instantiated, so each kind is asked only for members
            // it has. The last branch takes whatever is left and needs a `vertices` member; a new
            // kind without one stops the build here.
            if constexpr (std::is_same_v<T, canvas::Segment>) return {v.a, v.b};
            else if constexpr (std::is_same_v<T, canvas::Path>) return v.points;
            else if constexpr (std::is_same_v<T, canvas::Circle>) return {v.center};
            else if constexpr (std::is_same_v<T, canvas::FilledRect>) return {v.min, v.max};
            else if constexpr (std::is_same_v<T, canvas::Text>) return {v.pos};
            else return v.vertices;
        },
        s);
}

Color32 color_of(const canvas::Shape& s) {
    return std::visit(
        [](const auto& v) -> Color32 {
            using T = std::decay_t<decltype(v)>;
            // A mesh carries a colour per vertex. The first stands for the whole mesh, and a mesh
            // without colours gives a default Color32.
            if constexpr (std::is_same_v<T, canvas::Mesh>)
                return v.colors.empty() ? Color32{} : v.colors.front();
            else return v.color;
        },
        s);
}

// Names a colour by its use, so the tables below can be written without values and resolved
// against the tokens of the active theme.
enum class Role { Ink, Accent, Dot, Snow };

Color32 role_color(Role r, const theme::Tokens& t) {
    switch (r) {
    case Role::Ink: return t.icon_ink;
    case Role::Accent: return t.icon_accent;
    case Role::Dot: return t.icon_dot;
    // This is the colour expected in the Dark theme. The Light theme expects another one, see
    // `snow` in the test of disabled icons, so tables that use this role must run in Dark.
    case Role::Snow: return {159, 212, 255, 255};
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so
    // compilers can warn when a role is added but not handled.
    return {};
}

Vec2 on_circle(double cx, double cy, double r, double deg) {
    const double t = deg * std::numbers::pi / 180.0;
    // The sine is subtracted because y grows down, which matches the pen's counter-clockwise
    // angles. For centre (12, 16) and radius 9, 90° gives (12, 7), the place of the dot on the Arc
    // icon.
    return {cx + r * std::cos(t), cy - r * std::sin(t)};
}

TEST(IconArt, TheIconsGivenPointByPointFollowTheirPoints) {
    theme::ACTIVE = theme::Theme::Dark;
    const theme::Tokens t = theme::Tokens::get();
    // Shape `shape` of the icon at 24 points (design units are pixels) has
    // `count` placing points from `first` to `last`, in the role's colour.
    struct Expect {
        Icon icon;
        std::size_t shape;
        std::size_t count;
        Vec2 first;
        Vec2 last;
        Role role;
    };
    // The polygon's starting corner, 8.5 right of the centre (12, 12). The outline is closed, so
    // the same corner is expected first and last: six corners and seven points.
    const Vec2 hex0{20.5, 12};
    // A dot is a fan round its centre; its last rim point is at 330°.
    const auto rim = [](double x, double y) {
        // Here the sine is added, so the rim runs clockwise on the screen, unlike on_circle.
        // Twelve rim points 30° apart follow the centre, which makes 13, and the last has index
        // 11: for a dot at (4, 20) it is near (5.39, 19.2).
        return Vec2{x + 1.6 * std::cos(11 * std::numbers::pi / 6),
                    y + 1.6 * std::sin(11 * std::numbers::pi / 6)};
    };
    // The counts follow from the kind of shape: 2 for a segment, 3 for an arrow tip, 1 for a
    // circle, 13 for a dot, corners plus one for a closed outline. Arcs have one point more than
    // their ten-degree steps, so the 270° of LayerPrevious give 28. Shape indices follow the
    // drawing order, so reordering an icon's strokes breaks its rows.
    const std::vector<Expect> cases = {
        {Icon::Line, 0, 2, {4, 20}, {20, 4}, Role::Accent},
        {Icon::Line, 1, 13, {4, 20}, rim(4, 20), Role::Dot},
        {Icon::Line, 2, 13, {20, 4}, rim(20, 4), Role::Dot},
        {Icon::Polyline, 0, 3, {3, 19}, {14, 15}, Role::Accent},
        {Icon::Polyline, 1, 17, on_circle(17, 11, 5, 220), on_circle(17, 11, 5, 380),
         Role::Accent},
        {Icon::Polyline, 4, 13, {14, 15}, rim(14, 15), Role::Dot},
        {Icon::Circle, 0, 1, {12, 12}, {12, 12}, Role::Accent},
        {Icon::Circle, 1, 2, {12, 12}, {18, 6.5}, Role::Ink},
        {Icon::Arc, 0, 17, on_circle(12, 16, 9, 10), on_circle(12, 16, 9, 170), Role::Accent},
        {Icon::Arc, 2, 13, {12, 7}, rim(12, 7), Role::Dot},
        {Icon::Rectangle, 0, 5, {3, 6}, {3, 6}, Role::Accent},
        {Icon::Polygon, 0, 7, hex0, hex0, Role::Accent},
        {Icon::Ellipse, 0, 37, {21, 12}, {21, 12}, Role::Accent},
        {Icon::Spline, 0, 21, {3, 12}, {21, 12}, Role::Accent},
        {Icon::Spline, 3, 13, {16.5, 18}, rim(16.5, 18), Role::Dot},
        {Icon::Move, 0, 2, {12, 3}, {12, 21}, Role::Accent},
        {Icon::Move, 4, 3, {2, 12}, {5, 13.4}, Role::Accent},
        {Icon::Undo, 0, 20, on_circle(12, 13, 7, 150), on_circle(12, 13, 7, -40), Role::Ink},
        {Icon::Redo, 0, 20, on_circle(12, 13, 7, 30), on_circle(12, 13, 7, 220), Role::Ink},
        {Icon::Layers, 0, 5, {3, 7}, {3, 7}, Role::Accent},
        {Icon::Layers, 2, 5, {3, 17}, {3, 17}, Role::Ink},
        {Icon::LayerProperties, 1, 5, {3, 12}, {3, 12}, Role::Ink},
        {Icon::ObjectSnap, 0, 5, {7, 7}, {7, 7}, Role::Ink},
        {Icon::ObjectSnap, 4, 2, {17, 12}, {22, 12}, Role::Ink},
        {Icon::Wipeout, 2, 5, {8, 8}, {8, 8}, Role::Accent},
        {Icon::Import, 2, 2, {1, 13}, {11, 13}, Role::Accent},
        {Icon::Import, 3, 3, {12, 13}, {9, 13 - 1.4}, Role::Accent},
        {Icon::Export, 2, 2, {11, 13}, {21, 13}, Role::Accent},
        {Icon::Export, 3, 3, {23, 13}, {20, 13 - 1.4}, Role::Accent},
        {Icon::Frozen, 0, 2, {4, 12}, {20, 12}, Role::Snow},
        {Icon::Frozen, 2, 2, {16, 5.0718}, {8, 18.9282}, Role::Snow},
        {Icon::ChevronUp, 0, 3, {6, 15}, {18, 15}, Role::Ink},
        {Icon::ChevronLeft, 0, 3, {15, 6}, {15, 18}, Role::Ink},
        {Icon::ChevronRight, 0, 3, {9, 6}, {9, 18}, Role::Ink},
        {Icon::DimBaseline, 5, 2, {4, 4}, {13, 4}, Role::Accent},
        {Icon::DimContinue, 5, 2, {12, 18}, {12, 5}, Role::Ink},
        {Icon::LayerMatch, 2, 2, {14, 17}, {22, 17}, Role::Accent},
        {Icon::LayerPrevious, 2, 28, on_circle(18, 17, 3.5, 90), on_circle(18, 17, 3.5, 360),
         Role::Accent},
        {Icon::MeasureDistance, 6, 2, {3, 8}, {21, 8}, Role::Accent},
    };
    for (const Expect& e : cases) {
        const Shapes s = shapes({0, 0, 24, 24}, e.icon, false);
        const auto what = "icon " + std::to_string(static_cast<int>(e.icon)) + " shape " +
                          std::to_string(e.shape);
        // Stops before the index below could run past the end when an icon draws fewer shapes than
        // the table expects.
        ASSERT_LT(e.shape, s.size()) << what;
        const std::vector<Vec2> pts = points_of(s[e.shape]);
        ASSERT_EQ(pts.size(), e.count) << what;
        // Only the two ends are compared. The points between them are covered by the count alone,
        // so a bend in the middle of a path would not be noticed here.
        EXPECT_NEAR(pts.front().x, e.first.x, 1e-6) << what;
        EXPECT_NEAR(pts.front().y, e.first.y, 1e-6) << what;
        EXPECT_NEAR(pts.back().x, e.last.x, 1e-6) << what;
        EXPECT_NEAR(pts.back().y, e.last.y, 1e-6) << what;
        EXPECT_EQ(color_of(s[e.shape]), role_color(e.role, t)) << what;
    }
}

TEST(IconArt, FiguresAndLettersAreCentredTextsScaledWithTheIcon) {
    theme::ACTIVE = theme::Theme::Dark;
    const theme::Tokens t = theme::Tokens::get();
    struct Case {
        Icon icon;
        std::string text;
        Vec2 at;
        float size;
        Role role;
    };
    const std::vector<Case> cases = {
        {Icon::Text, "A", {12, 12.5}, 19, Role::Ink},
        {Icon::Help, "?", {12, 12.5}, 12, Role::Ink},
        {Icon::DimLinear, "1.5", {12, 14.5}, 6, Role::Dot},
        {Icon::QuickDim, "Q", {12, 15}, 7, Role::Dot},
        {Icon::AddLeader, "+", {19, 18}, 9, Role::Dot},
        {Icon::RemoveLeader, "\u2212", {19, 18}, 9, Role::Dot},
        {Icon::LayerFreeze, "\u2744", {18, 17}, 9, Role::Snow},
    };
    for (const Case& c : cases) {
        // At 48 points every design length doubles.
        const Artwork a = artwork({100, 50, 148, 98}, c.icon, false);
        // Letters are not among the shapes; the artwork returns them in a list of their own, which
        // must hold exactly one entry for these icons.
        ASSERT_EQ(a.glyphs.size(), 1u) << c.text;
        const Glyph& g = a.glyphs[0];
        EXPECT_EQ(g.text, c.text);
        // The letter A at (12, 12.5) lands at (100 + 24, 50 + 25) = (124, 75), and its size grows
        // from 19 to 38.
        EXPECT_EQ(g.at, (Vec2{100 + 2 * c.at.x, 50 + 2 * c.at.y})) << c.text;
        EXPECT_FLOAT_EQ(g.size, 2 * c.size) << c.text;
        EXPECT_EQ(g.color, role_color(c.role, t)) << c.text;
    }
    // Without a place for texts the pen leaves them out.
    Shapes out;
    // The pen from pen_into was given only a list of shapes, so a text has nowhere to go and must
    // not turn into a shape either.
    pen_into(out).text("A", {1, 1, 1, 255}, 12, 12, 10);
    EXPECT_TRUE(out.empty());
}

TEST(IconArt, EveryIconDrawsWithinItsGridAtEverySize) {
    theme::ACTIVE = theme::Theme::Dark;
    // Icons are reached by casting a running number, which relies on the enumerators being
    // contiguous from 0 up to kIconCount. A new icon inside that range is covered without a change
    // here.
    for (int n = 0; n < kIconCount; ++n) {
        const Icon icon = static_cast<Icon>(n);
        for (const float side : {16.0f, 20.0f, 32.0f}) {
            const canvas::Rect r{10, 10, 10 + side, 10 + side};
            const Artwork a = artwork(r, icon, false);
            // One of the two lists may be empty, as an icon can consist of a letter alone, but not
            // both.
            EXPECT_FALSE(a.shapes.empty() && a.glyphs.empty()) << "icon " << n << " draws nothing";
            // A little room past the grid for arrow tips and stroke ends.
            const double s = side / 24.0;
            // The allowance is 1.5 design units on each side. At side 32 the scale is 4/3, so
            // coordinates may run from 10 - 2 = 8 to 10 + 34 = 44. A circle gives only its centre
            // here, so its radius is not held to these limits.
            for (const canvas::Shape& shape : a.shapes) {
                for (const Vec2& v : points_of(shape)) {
                    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << "icon " << n;
                    EXPECT_GE(v.x, 10 - 1.5 * s) << "icon " << n;
                    EXPECT_LE(v.x, 10 + 25.5 * s) << "icon " << n;
                    EXPECT_GE(v.y, 10 - 1.5 * s) << "icon " << n;
                    EXPECT_LE(v.y, 10 + 25.5 * s) << "icon " << n;
                }
                std::visit(
                    [&](const auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        // Meshes, filled rectangles and texts are not stroked and are left out.
                        // The condition must be `if constexpr` so that `v.width` is not compiled
                        // for them. Any other kind has to use the common stroke width for the
                        // icon's size.
                        if constexpr (!std::is_same_v<T, canvas::Mesh> &&
                                      !std::is_same_v<T, canvas::FilledRect> &&
                                      !std::is_same_v<T, canvas::Text>) {
                            EXPECT_FLOAT_EQ(v.width, stroke_width(side)) << "icon " << n;
                        }
                    },
                    shape);
            }
        }
    }
}

TEST(IconArt, FamiliesShareTheirDrawingAndDifferByTheirMark) {
    theme::ACTIVE = theme::Theme::Dark;
    const auto art = [](Icon i) { return shapes({0, 0, 24, 24}, i, false); };
    // Compares the placing points and the representative colour in drawing order. Stroke widths
    // and circle radii are not part of the comparison.
    const auto starts_with = [](const Shapes& whole, const Shapes& base) {
        if (whole.size() < base.size()) return false;
        for (std::size_t i = 0; i < base.size(); ++i)
            if (points_of(whole[i]) != points_of(base[i]) || color_of(whole[i]) != color_of(base[i]))
                return false;
        return true;
    };
    // The first `shared` shapes of the base icon begin every member's drawing.
    struct Family {
        Icon base;
        std::size_t shared;
        std::vector<Icon> members;
    };
    // The counts are lengths of the common beginning, so a family's shared strokes must be drawn
    // before the marks. The dimension icons share shapes 0 to 4, and index 5 is therefore the
    // first shape DimBaseline can have for itself.
    const std::vector<Family> families = {
        {Icon::Save, 3, {Icon::SaveAs}},
        {Icon::Plot, 3, {Icon::Preview}},
        {Icon::DimAligned, 5,
         {Icon::DimLinear, Icon::DimBaseline, Icon::DimContinue, Icon::QuickDim}},
        {Icon::Multileader, 4, {Icon::AddLeader, Icon::RemoveLeader, Icon::AlignLeaders}},
        {Icon::LayerProperties, 3, {Icon::Layers}},
        {Icon::AutoConstrain, 2, {Icon::Padlock}},
        {Icon::MeasureDistance, 9, {Icon::Ruler}},
        {Icon::CreateBlock, 3, {Icon::InsertBlock, Icon::BlockEditor, Icon::DefineAttributes}},
    };
    for (const Family& f : families) {
        Shapes b = art(f.base);
        // Makes sure that the resize below can only cut. A shorter drawing would otherwise be
        // padded with default shapes and compared as if they were artwork.
        ASSERT_GE(b.size(), f.shared) << static_cast<int>(f.base);
        b.resize(f.shared);
        for (const Icon m : f.members)
            EXPECT_TRUE(starts_with(art(m), b)) << static_cast<int>(m);
    }
    // Import and Export share the tray and differ in the arrow.
    const Shapes im = art(Icon::Import);
    const Shapes ex = art(Icon::Export);
    // Shape 0 is the tray. Shape 2 is the arrow's shaft, which runs from x = 1 to 11 for Import
    // and from 11 to 21 for Export.
    EXPECT_EQ(points_of(im[0]), points_of(ex[0]));
    EXPECT_NE(points_of(im[2]), points_of(ex[2]));
    // The layer tools stand on the same two sheets.
    for (int n = 81; n <= 87; ++n) {
        const Shapes s = art(static_cast<Icon>(n));
        ASSERT_GE(s.size(), 2u) << n;
        // The sheet is a closed diamond, so its four corners are followed by the first one again.
        EXPECT_EQ(points_of(s[0]), (std::vector<Vec2>{{2, 9}, {10, 5}, {18, 9}, {10, 13}, {2, 9}}))
            << n;
    }
}

// Colours of the artwork at rest against those of the disabled artwork:
// the theme's icon colours fade to 40 %, the state icons' own colours take
// their dim variants, every other fixed colour stays.
// WCAG relative luminance of an opaque colour.
double luminance(Color32 c) {
    // Undoes the sRGB encoding of one channel: values near black are linear, the rest follow a
    // power curve. Alpha plays no part, so a translucent colour would be judged as if it were
    // opaque.
    const auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(Color32 a, Color32 b) {
    const double x = luminance(a);
    const double y = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal luminances to 1.05 / 0.05 = 21 for white against black.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(IconArt, LayerStateIconsStandOutAtThreeToOneInBothThemes) {
    const std::vector<Icon> states = {Icon::LightOn, Icon::LightOff, Icon::Locked,
                                      Icon::Unlocked, Icon::Thawed,  Icon::Frozen};
    for (const theme::Theme which : {theme::Theme::Dark, theme::Theme::Light}) {
        // The theme must be switched before the tokens are copied, or the grounds and the icon
        // colours would come from different themes.
        theme::ACTIVE = which;
        const theme::Tokens t = theme::Tokens::get();
        // The layer rows (plain, first, selected), the Layers palette and
        // the bars and controls the same buttons sit on.
        const std::vector<std::pair<const char*, Color32>> grounds = {
            {"panel", t.panel_bg},   {"list", t.list_bg},     {"list_first", t.list_first_bg},
            {"selected", t.selected_bg}, {"chrome", t.chrome_bg}, {"control", t.control_bg}};
        for (const Icon icon : states) {
            const Artwork a = artwork({0, 0, 24, 24}, icon, false);
            std::vector<Color32> inks;
            for (const canvas::Shape& s : a.shapes) inks.push_back(color_of(s));
            for (const Glyph& g : a.glyphs) inks.push_back(g.color);
            // With no colours the loop below would not run and the icon would pass without being
            // tested.
            ASSERT_FALSE(inks.empty());
            for (const Color32 ink : inks) {
                // The luminance ignores alpha, so the ratio is meaningful only for opaque colours.
                ASSERT_EQ(ink.a, 255);
                for (const auto& [name, ground] : grounds)
                    EXPECT_GE(contrast(ink, ground), 3.0)
                        << (which == theme::Theme::Light ? "light" : "dark") << " icon "
                        << static_cast<int>(icon) << " on " << name << " ink " << int(ink.r)
                        << "," << int(ink.g) << "," << int(ink.b);
            }
        }
    }
    theme::ACTIVE = theme::Theme::Dark;
}

TEST(IconArt, DisabledIconsFadeTheirColoursAndKeepTheirShapes) {
    for (const theme::Theme th : {theme::Theme::Dark, theme::Theme::Light}) {
        theme::ACTIVE = th;
        const theme::Tokens t = theme::Tokens::get();
        const auto fade = [](Color32 c) {
            const auto f = [](std::uint8_t v) {
                return static_cast<std::uint8_t>(std::lround(v * 0.4));
            };
            return Color32{f(c.r), f(c.g), f(c.b), f(c.a)};
        };
        // Color32 is turned into a tuple because the map needs an ordering. The tuple of bytes
        // converts to the map's tuple of ints when it is looked up.
        const auto key = [](Color32 c) { return std::tuple(c.r, c.g, c.b, c.a); };
        // Each state icon's colours in this theme and their dim variants,
        // the same in both.
        const bool light = th == theme::Theme::Light;
        // The colour at rest depends on the theme, and these tuples serve as keys of the table
        // below. Only the entries for the current theme exist in one pass of the loop.
        const std::tuple<int, int, int, int> sun =
            light ? std::tuple(146, 100, 0, 255) : std::tuple(245, 208, 59, 255);
        const std::tuple<int, int, int, int> off =
            light ? std::tuple(92, 99, 111, 255) : std::tuple(178, 186, 200, 255);
        const std::tuple<int, int, int, int> base =
            light ? std::tuple(96, 100, 108, 255) : std::tuple(176, 180, 186, 255);
        const std::tuple<int, int, int, int> lock =
            light ? std::tuple(150, 100, 0, 255) : std::tuple(230, 180, 60, 255);
        const std::tuple<int, int, int, int> snow =
            light ? std::tuple(22, 108, 196, 255) : std::tuple(159, 212, 255, 255);
        // The tuple holds ints, and braces do not accept a narrowing conversion, so each channel
        // is cast to a byte.
        const Color32 lock_colour{static_cast<std::uint8_t>(std::get<0>(lock)),
                                  static_cast<std::uint8_t>(std::get<1>(lock)),
                                  static_cast<std::uint8_t>(std::get<2>(lock)), 255};
        // A dim variant is not computed from the colour at rest. The sun's (98, 83, 24) is 40 % of
        // its Dark colour (245, 208, 59) and is expected in Light too, where 40 % of 146 would
        // give 58. The colour of LightOff follows neither: 40 % of 178 is 71, but 45 is expected.
        const std::map<Icon, std::map<std::tuple<int, int, int, int>, Color32>> dims = {
            {Icon::LightOn, {{sun, {98, 83, 24, 102}}, {base, {70, 72, 74, 102}}}},
            {Icon::LightOff, {{off, {45, 48, 54, 102}}, {base, {70, 72, 74, 102}}}},
            {Icon::Locked, {{lock, {92, 72, 24, 102}}}},
            {Icon::Unlocked, {{lock, {92, 72, 24, 102}}}},
            {Icon::Thawed, {{sun, {98, 83, 24, 102}}}},
            {Icon::Frozen, {{snow, {64, 85, 102, 102}}}},
        };
        for (int n = 0; n < kIconCount; ++n) {
            const Icon icon = static_cast<Icon>(n);
            const Artwork on = artwork({0, 0, 20, 20}, icon, false);
            const Artwork off = artwork({0, 0, 20, 20}, icon, true);
            // Both lists must match in length before the disabled one is indexed with the
            // positions of the other. For glyphs this loop compares only the number.
            ASSERT_EQ(on.shapes.size(), off.shapes.size()) << n;
            ASSERT_EQ(on.glyphs.size(), off.glyphs.size()) << n;
            const auto dim_map = dims.find(icon);
            for (std::size_t i = 0; i < on.shapes.size(); ++i) {
                EXPECT_EQ(points_of(on.shapes[i]), points_of(off.shapes[i])) << n;
                const Color32 a = color_of(on.shapes[i]);
                const Color32 b = color_of(off.shapes[i]);
                // State icons are looked up first, so the general 40 % rule is never applied to
                // them, even if one of their colours equals a theme colour.
                if (dim_map != dims.end()) {
                    const auto it = dim_map->second.find(key(a));
                    // Every colour a state icon uses needs an entry in the table. A new one stops
                    // the test here instead of passing unnoticed.
                    ASSERT_NE(it, dim_map->second.end()) << n;
                    EXPECT_EQ(b, it->second) << n;
                } else if (a == t.icon_ink || a == t.icon_accent || a == t.icon_dot) {
                    EXPECT_EQ(b, fade(a)) << n;
                } else if (a == fade(t.icon_ink) || a == fade(t.icon_accent)) {
                    // An enabled icon already drawn in a faded ink or accent is reported. Other
                    // fixed colours pass the loop without a comparison; two of them are pinned
                    // after it.
                    ADD_FAILURE() << "icon " << n << " faded at rest";
                }
            }
        }
        // The badges and the constraint padlock keep their colours.
        EXPECT_EQ(color_of(shapes({0, 0, 24, 24}, Icon::AutoConstrain, true)[0]), lock_colour);
        EXPECT_EQ(artwork({0, 0, 24, 24}, Icon::LayerMakeCurrent, true).glyphs.at(0).color,
                  (Color32{111, 224, 111, 255}));
    }
    theme::ACTIVE = theme::Theme::Dark;
}


// --- The shared icon button ---

// One frame of the toolkit without a window system, inside one window.
struct ButtonFrame {
    // The member initialiser runs before the constructor's body, which needs a current context. A
    // new context becomes current when no other is, so two of these objects should not live at
    // once.
    ImGuiContext* ctx = ImGui::CreateContext();
    ButtonFrame() {
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name the toolkit neither loads nor saves window settings, so runs do not
        // influence each other.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1.0f / 60.0f;
        // The pointer lies outside the window, so no button can count as hovered.
        io.MousePos = ImVec2(-100, -100);
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // The pixels are not used. Asking for them builds the font atlas, which has to be ready
        // before NewFrame when no renderer backend takes care of it.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("zd_test", nullptr, ImGuiWindowFlags_NoDecoration);
    }
    ~ButtonFrame() {
        // End must match the Begin of the constructor, and Render closes the frame before the
        // context goes away.
        ImGui::End();
        ImGui::Render();
        ImGui::DestroyContext(ctx);
    }
};

TEST(IconPaint, EveryPaintIsTheArtworkOfItsThemeAndPlace) {
    // Icons are kept from frame to frame: each paint must still give what
    // the artwork of that theme, place and state paints, whatever came before.
    struct Step {
        theme::Theme theme;
        canvas::Rect rect;
        Icon icon;
        bool disabled;
    };
    // Each step changes something a kept icon could wrongly ignore: first nothing, then the theme,
    // the place, the disabled state, a shift of half a pixel and the icon. The last step returns
    // to the first one after all the others.
    const std::vector<Step> steps = {
        {theme::Theme::Dark, {10, 10, 34, 34}, Icon::Grid, false},
        {theme::Theme::Dark, {10, 10, 34, 34}, Icon::Grid, false},
        {theme::Theme::Light, {10, 10, 34, 34}, Icon::Grid, false},
        {theme::Theme::Light, {40, 10, 64, 34}, Icon::Grid, false},
        {theme::Theme::Light, {40, 10, 64, 34}, Icon::Grid, true},
        {theme::Theme::Light, {40.5f, 10, 64.5f, 34}, Icon::Grid, true},
        {theme::Theme::Light, {40.5f, 10, 64.5f, 34}, Icon::Circle, true},
        {theme::Theme::Dark, {10, 10, 34, 34}, Icon::Grid, false},
    };
    ButtonFrame frame;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        theme::ACTIVE = step.theme;
        const Artwork art = artwork(step.rect, step.icon, step.disabled);
        // The expected list below is painted from the shapes alone, so the chosen icons must not
        // contain letters.
        ASSERT_TRUE(art.glyphs.empty()) << i;
        // The reference is a separate list with the same shared data. It needs the reset before it
        // can take vertices, and the same flags and fringe scale, because these decide how edges
        // are smoothed and how many vertices a stroke gets.
        ImDrawList want(ImGui::GetDrawListSharedData());
        want._ResetForNewFrame();
        want.Flags = dl->Flags;
        want._FringeScale = dl->_FringeScale;
        canvas::paint(&want, art.shapes);
        // Rules out a comparison of two empty results.
        ASSERT_GT(want.VtxBuffer.Size, 0) << i;

        // The window's list keeps growing over the steps, so the positions before the paint mark
        // where this step's output starts.
        const int vtx = dl->VtxBuffer.Size;
        const int idx = dl->IdxBuffer.Size;
        const unsigned base = dl->_VtxCurrentIdx;
        paint(dl, step.rect, step.icon, step.disabled);
        ASSERT_EQ(dl->VtxBuffer.Size - vtx, want.VtxBuffer.Size) << i;
        ASSERT_EQ(dl->IdxBuffer.Size - idx, want.IdxBuffer.Size) << i;
        for (int k = 0; k < want.VtxBuffer.Size; ++k) {
            const ImDrawVert& got = dl->VtxBuffer[vtx + k];
            const ImDrawVert& expected = want.VtxBuffer[k];
            // The comparison is exact, without a tolerance: a reused icon must give the very same
            // floats as a fresh one, not merely close ones.
            ASSERT_TRUE(got.pos.x == expected.pos.x && got.pos.y == expected.pos.y &&
                        got.uv.x == expected.uv.x && got.uv.y == expected.uv.y &&
                        got.col == expected.col)
                << "step " << i << ", vertex " << k;
        }
        // Indices count from the list's current vertex, while the reference starts at 0. With a
        // base of 100, index 103 must match 3.
        for (int k = 0; k < want.IdxBuffer.Size; ++k)
            ASSERT_EQ(dl->IdxBuffer[idx + k] - base, want.IdxBuffer[k]) << i << " " << k;
    }
}

TEST(IconButton, ASelectedButtonIsFilledAndListedUnderItsEnglishLabel) {
    theme::ACTIVE = theme::Theme::Dark;
    ButtonFrame frame;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    const ButtonResponse r = button(Icon::Grid, "Grid", true, 26.0f);
    EXPECT_FALSE(r.clicked);
    EXPECT_FALSE(r.hovered);
    ASSERT_GT(dl->VtxBuffer.Size, before);
    // The selected fill comes first, under the icon.
    const Color32 sel = theme::Tokens::get().selected_bg;
    // The first vertex added by the button carries the fill colour. If the icon were painted
    // first, its own colour would stand here.
    EXPECT_EQ(dl->VtxBuffer[before].col, IM_COL32(sel.r, sel.g, sel.b, sel.a));
    const auto listed = control::widgets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].label, "Grid");
    // Wrapped in a string_view so that the characters are compared, not the addresses of two
    // strings.
    EXPECT_EQ(std::string_view(listed[0].role), "button");
    EXPECT_EQ(listed[0].selected, true);
    EXPECT_FLOAT_EQ(listed[0].rect[2], 26.0f);
    EXPECT_FLOAT_EQ(listed[0].rect[3], 26.0f);
}

TEST(IconButton, AnUnusableSizeMakesNoButton) {
    // Covers zero, a negative size, one far too large and NaN. NaN makes every ordered comparison
    // false, so a test such as `size <= 0` alone would let it through.
    for (const float size : {0.0f, -4.0f, 5000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // A new frame for each size starts with a fresh window, so the results of one size cannot
        // hide those of the next.
        ButtonFrame frame;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int before = dl->VtxBuffer.Size;
        const ButtonResponse r = button(Icon::Grid, "Grid", false, size);
        EXPECT_FALSE(r.clicked) << size;
        EXPECT_EQ(dl->VtxBuffer.Size, before) << size;
        EXPECT_TRUE(control::widgets().empty()) << size;
    }
}

} // namespace
} // namespace zendral_ui::icons
