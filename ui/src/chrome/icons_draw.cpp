// The artwork of the toolbar's commands and of the drawing commands.
#include <cmath>
#include <numbers>
#include <vector>

#include "icons_art.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::icons::art {

using zendral_geom::Vec2;

namespace {

// The diskette of the save icons.
void diskette(const Pen& p) {
    // The upper right corner is cut from (17, 4) to (20, 7), and the closing stroke runs up the
    // left side.
    p.poly({{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}}, true, p.ink);
    // The shutter stays open at the top because its ends lie on the outline at y = 4; the label
    // below does the same on the bottom edge at y = 20.
    p.poly({{8, 4}, {8, 9}, {16, 9}, {16, 4}}, false, p.ink);
    p.poly({{7, 20}, {7, 14}, {17, 14}, {17, 20}}, false, p.ink);
}

// The printer of the plot icons: paper in, the body, a sheet out.
void printer(const Pen& p) {
    // Both ends stop at y = 9, the top edge of the body, which closes the sheet.
    p.poly({{7, 9}, {7, 3}, {17, 3}, {17, 9}}, false, p.ink);
    p.poly({{3, 9}, {21, 9}, {21, 17}, {3, 17}}, true, p.ink);
    // The sheet starts inside the body at y = 14 and leaves it at y = 17. Nothing here is filled,
    // so the body's lower edge shows through it.
    p.poly({{7, 14}, {17, 14}, {17, 21}, {7, 21}}, true, p.ink);
}

// The tray of the import and export icons.
void tray(const Pen& p) {
    p.poly({{7, 5}, {17, 5}, {17, 21}, {7, 21}}, true, p.ink);
    // The text line sits low on the sheet so that the arrows of the callers, at y = 13, have room
    // above it.
    p.l(9.5, 17.5, 14.5, 17.5);
}

// A magnifier glass with its handle in ink.
void magnifier(const Pen& p, double cx, double cy, double r, double reach) {
    p.c(p.ink, cx, cy, r);
    // This is the offset, along x and along y, of the rim point at 45°, so the handle starts on
    // the glass and not at its centre. With r = 7 at (10, 10) it is about 4.95. `reach` is added
    // to each axis, so 6 gives a handle about 8.5 long.
    const double d = r * std::numbers::sqrt2 / 2.0;
    p.l(cx + d, cy + d, cx + d + reach, cy + d + reach);
}

// An arrow along a segment in the given colour, with its tip at the end.
void arrow(const Pen& p, Color32 color, double x1, double y1, double x2, double y2) {
    // A two-point polyline stands in for a line here, since `l` and `la` take no colour.
    p.poly({{x1, y1}, {x2, y2}}, false, color);
    // The direction is end minus start, so a segment whose ends coincide would have none.
    p.arrow_tip(color, x2, y2, x2 - x1, y2 - y1);
}

} // namespace

// Each case draws its icon and returns. The order of calls matters where a fill is involved, since
// later shapes cover earlier ones. There is no disabled flag here: apart from the cover of the
// wipeout icon, the colours come from the pen, so fading has to be in the pen already.
void files_and_drawing(const Pen& p, Icon icon) {
    switch (icon) {
    case Icon::New:
        // A sheet with a folded corner and the accent plus of a new one.
        p.poly({{5, 2}, {14, 2}, {19, 7}, {19, 22}, {5, 22}}, true, p.ink);
        // The fold's two ends are the ends of the cut corner, so together with the outline it
        // makes a closed triangle.
        p.poly({{14, 2}, {14, 7}, {19, 7}}, false, p.ink);
        p.la(12, 11, 12, 18);
        p.la(8.5, 14.5, 15.5, 14.5);
        return;
    case Icon::Open:
        // A folder with its front flap opening.
        p.poly({{2, 19}, {2, 5}, {9, 5}, {11, 7}, {19, 7}, {19, 10}}, false, p.ink);
        p.poly({{2, 19}, {6, 11}, {22, 11}, {18, 19}}, true, p.accent);
        return;
    case Icon::Save:
        diskette(p);
        return;
    case Icon::SaveAs:
        diskette(p);
        // A pen writing a new name.
        p.la(14, 22, 22, 14);
        // The nib lies half a unit beyond the stroke's lower end, on the same 45° line.
        p.disc(p.accent, 13.5, 22.5, 1.2);
        return;
    case Icon::Undo:
        // The end angle is below the start, so the arc runs clockwise from the upper left over the
        // top to the lower right. Redo is its mirror image about x = 12: 150 becomes 180 − 150 =
        // 30, −40 becomes 220, and the tip moves from x = 5 to 19.
        p.arc(p.ink, 12, 13, 7, 150, -40);
        p.arrow_tip(p.ink, 5, 9, -1, 2.5);
        return;
    case Icon::Redo:
        p.arc(p.ink, 12, 13, 7, 30, 220);
        p.arrow_tip(p.ink, 19, 9, 1, 2.5);
        return;
    case Icon::Plot:
        printer(p);
        p.disc(p.accent, 18.5, 12, 1.0);
        return;
    case Icon::Preview:
        printer(p);
        // The glass is drawn by hand because `magnifier` would give it an ink handle. The rim at
        // 45° lies near (17.8, 17.8), where the accent handle takes over.
        p.c(p.ink, 15, 15, 4);
        p.la(18, 18, 22, 22);
        return;
    case Icon::Publish:
        // A stack of sheets sent on.
        p.poly({{8, 3}, {20, 3}, {20, 17}, {8, 17}}, true, p.ink);
        // The sheets behind show just their left and bottom edges; full outlines would show
        // through the unfilled front sheet.
        p.poly({{6, 6}, {6, 19}, {17, 19}}, false, p.ink);
        p.poly({{4, 9}, {4, 21}, {14, 21}}, false, p.ink);
        arrow(p, p.accent, 11, 10, 17.5, 10);
        return;
    case Icon::PageSetup:
        // A sheet and its printable area.
        p.poly({{5, 2}, {19, 2}, {19, 22}, {5, 22}}, true, p.ink);
        p.poly({{8, 5}, {16, 5}, {16, 19}, {8, 19}}, true, p.accent);
        p.dot(8, 5);
        p.dot(16, 19);
        return;
    case Icon::Import:
        tray(p);
        p.la(1, 13, 11, 13);
        p.arrow_tip(p.accent, 12, 13, 1, 0);
        return;
    case Icon::Export:
        tray(p);
        p.la(11, 13, 21, 13);
        p.arrow_tip(p.accent, 23, 13, 1, 0);
        return;
    case Icon::Attach:
        // A paper clip on a sheet.
        p.poly({{4, 5}, {15, 5}, {15, 21}, {4, 21}}, true, p.ink);
        // The clip is one bent wire in four pieces, whose radii have to fit the legs: the upper
        // arc spans x = 14 to 18 between the two legs, and the small lower one runs from x = 16 to
        // the foot of the right leg at (18, 16).
        p.la(18, 16, 18, 6);
        p.arc(p.accent, 16, 6, 2, 0, 180);
        p.la(14, 6, 14, 13);
        p.arc(p.accent, 17, 16, 1, 180, 360);
        return;
    case Icon::Share:
        // Both lines end inside the circles, so no gap opens at the rims.
        p.l(7, 12, 17, 6);
        p.l(7, 12, 17, 18);
        p.c(p.accent, 6, 12, 2.5);
        p.c(p.accent, 18, 5.5, 2.5);
        p.c(p.accent, 18, 18.5, 2.5);
        return;
    case Icon::ZoomWindow:
        magnifier(p, 10, 10, 7, 6);
        p.poly({{7, 7}, {13, 7}, {13, 13}, {7, 13}}, true, p.accent);
        return;
    case Icon::Pan:
        p.l(12, 4, 12, 20);
        p.l(4, 12, 20, 12);
        p.arrow_tip(p.ink, 12, 3, 0, -1);
        p.arrow_tip(p.ink, 12, 21, 0, 1);
        p.arrow_tip(p.ink, 3, 12, -1, 0);
        p.arrow_tip(p.ink, 21, 12, 1, 0);
        return;
    case Icon::Orbit: {
        // A path round the centre, turning counter-clockwise.
        p.arc(p.accent, 12, 12, 9, 40, 320);
        // The tip is computed from the same centre, radius and end angle as the arc, so the three
        // must change together.
        const Vec2 end = on_arc(12, 12, 9, 320);
        const double t = 320 * kDegree;
        // This is the counter-clockwise tangent with y growing downward. At 320° it is about
        // (0.64, −0.77), to the right and up.
        p.arrow_tip(p.accent, end.x, end.y, -std::sin(t), -std::cos(t));
        p.c(p.ink, 12, 12, 3.5);
        p.dot(12, 12);
        return;
    }
    case Icon::ZoomExtents:
        magnifier(p, 11, 11, 5, 4);
        p.poly({{2, 6}, {2, 2}, {6, 2}}, false, p.accent);
        p.poly({{18, 2}, {22, 2}, {22, 6}}, false, p.accent);
        p.poly({{2, 18}, {2, 22}, {6, 22}}, false, p.accent);
        p.poly({{18, 22}, {22, 22}, {22, 18}}, false, p.accent);
        return;
    case Icon::Properties:
        // A sheet of named values.
        p.poly({{4, 3}, {20, 3}, {20, 21}, {4, 21}}, true, p.ink);
        // These heights pair with the three lines below, one dot to each line.
        for (const double y : {8.0, 12.0, 16.0}) p.dot(8, y);
        p.l(11, 8, 17, 8);
        p.l(11, 12, 17, 12);
        p.la(11, 16, 17, 16);
        return;
    case Icon::Blocks:
        p.poly({{3, 12}, {11, 12}, {11, 20}, {3, 20}}, true, p.ink);
        p.poly({{13, 12}, {21, 12}, {21, 20}, {13, 20}}, true, p.ink);
        p.poly({{8, 3}, {16, 3}, {16, 10}, {8, 10}}, true, p.accent);
        return;
    case Icon::Layers:
        // The three sheets are one rhombus moved down by 5 each time. LayerProperties in
        // icons_edit.cpp repeats the same points, so a change here must be made there too for the
        // two to stay alike.
        p.poly({{3, 7}, {12, 3}, {21, 7}, {12, 11}}, true, p.accent);
        p.poly({{3, 12}, {12, 8}, {21, 12}, {12, 16}}, true, p.ink);
        p.poly({{3, 17}, {12, 13}, {21, 17}, {12, 21}}, true, p.ink);
        return;
    case Icon::Help:
        p.c(p.ink, 12, 12, 9);
        p.text("?", p.ink, 12, 12.5, 12);
        return;
    case Icon::Line:
        p.la(4, 20, 20, 4);
        p.dot(4, 20);
        p.dot(20, 4);
        return;
    case Icon::Polyline:
        p.poly({{3, 19}, {8, 8}, {14, 15}}, false, p.accent);
        // The end is written as 380 and not 20 so that the arc runs on counter-clockwise through
        // the bottom; 220 to 20 would go back over the top.
        p.arc(p.accent, 17, 11, 5, 220, 380);
        p.dot(3, 19);
        p.dot(8, 8);
        p.dot(14, 15);
        return;
    case Icon::Circle:
        p.c(p.accent, 12, 12, 8);
        p.l(12, 12, 18, 6.5);
        p.dot(12, 12);
        return;
    case Icon::Arc:
        p.arc(p.accent, 12, 16, 9, 10, 170);
        // The end dots are the arc's ends rounded: at 10° the point is about (20.86, 14.44).
        p.dot(3.2, 14.5);
        p.dot(12, 7);
        p.dot(20.8, 14.5);
        return;
    case Icon::Rectangle:
        p.poly({{3, 6}, {21, 6}, {21, 18}, {3, 18}}, true, p.accent);
        p.dot(3, 18);
        p.dot(21, 6);
        return;
    case Icon::Polygon: {
        std::vector<Vec2> pts;
        // The six corners start at (20.5, 12). The first is not repeated, because the closed
        // polyline joins the last one to it.
        for (int k = 0; k < 6; ++k)
            pts.push_back({12 + 8.5 * std::cos(60.0 * k * kDegree),
                           12 + 8.5 * std::sin(60.0 * k * kDegree)});
        p.poly(pts, true, p.accent);
        p.dot(12, 12);
        return;
    }
    case Icon::Ellipse: {
        std::vector<Vec2> pts;
        // Steps of 10° give 36 points on half-axes of 9 and 5; the dots below mark the points k =
        // 18 and k = 0.
        for (int k = 0; k < 36; ++k)
            pts.push_back(
                {12 + 9 * std::cos(10.0 * k * kDegree), 12 + 5 * std::sin(10.0 * k * kDegree)});
        p.poly(pts, true, p.accent);
        p.dot(3, 12);
        p.dot(21, 12);
        return;
    }
    case Icon::Spline: {
        std::vector<Vec2> pts;
        // The loop includes 20, which brings the curve to x = 21 after one full sine period. The
        // minus sign lifts the first half on the screen, so k = 5 gives (7.5, 6) and k = 15 gives
        // (16.5, 18), where the dots sit.
        for (int k = 0; k <= 20; ++k)
            pts.push_back({3 + 0.9 * k, 12 - 6 * std::sin(2 * std::numbers::pi * k / 20)});
        p.poly(pts, false, p.accent);
        p.dot(3, 12);
        p.dot(7.5, 6);
        p.dot(16.5, 18);
        p.dot(21, 12);
        return;
    }
    case Icon::Point:
        p.l(6, 12, 18, 12);
        p.l(12, 6, 12, 18);
        p.c(p.accent, 12, 12, 4);
        p.dot(12, 12);
        return;
    case Icon::ConstructionLine:
        // Endless both ways, through the two points that define it.
        p.la(1, 20.8, 23, 3.2);
        // Both dots lie on the line, which rises 0.8 per unit: from (1, 20.8), six units on, y is
        // 16.
        p.dot(7, 16);
        p.dot(17, 8);
        return;
    case Icon::Ray:
        arrow(p, p.accent, 5, 19, 22, 4);
        p.dot(5, 19);
        // The second dot is the midpoint of the segment.
        p.dot(13.5, 11.5);
        return;
    case Icon::Donut:
        p.c(p.accent, 12, 12, 8.5);
        p.c(p.accent, 12, 12, 4.5);
        p.dot(12, 12);
        return;
    case Icon::RevisionCloud:
        // Bulges along a rectangle's sides.
        for (const double x : {7.0, 12.0, 17.0}) {
            // The centres are 5 apart, twice the radius, so neighbouring bulges touch. Going from
            // 180 down to 0 passes over the top, while 180 to 360 below passes under the bottom.
            p.arc(p.accent, x, 8, 2.5, 180, 0);
            p.arc(p.accent, x, 16, 2.5, 180, 360);
        }
        // The side bulges start and end at y = 8 and 16, at x = 4.5 and 19.5, exactly where the
        // rows end, so the cloud is closed.
        p.arc(p.accent, 4.5, 12, 4, 90, 270);
        p.arc(p.accent, 19.5, 12, 4, 90, -90);
        return;
    case Icon::Hatch:
        p.poly({{3, 3}, {21, 3}, {21, 21}, {3, 21}}, true, p.ink);
        // The lines keep x + y at 12, 18, 24, 30 and 36, which spaces them evenly and puts each
        // end on the frame.
        p.la(3, 9, 9, 3);
        p.la(3, 15, 15, 3);
        p.la(3, 21, 21, 3);
        p.la(9, 21, 21, 9);
        p.la(15, 21, 21, 15);
        return;
    case Icon::Gradient:
        // Four bands of 4.5 fill the 18 units of the frame, at factors 0.2, 0.45, 0.7 and 0.95.
        // The frame comes last so that its stroke lies over their edges.
        for (int k = 0; k < 4; ++k)
            p.fill_rect(faded(p.accent, 0.2 + 0.25 * k), 3 + 4.5 * k, 3, 4.5, 18);
        p.poly({{3, 3}, {21, 3}, {21, 21}, {3, 21}}, true, p.ink);
        return;
    case Icon::Boundary:
        // Crossing lines, and the closed boundary found round a picked point.
        p.l(2, 6, 22, 6);
        p.l(2, 18, 22, 18);
        p.l(6, 2, 6, 22);
        p.l(18, 2, 18, 22);
        // The square retraces parts of the four ink lines, so it has to come after them.
        p.poly({{6, 6}, {18, 6}, {18, 18}, {6, 18}}, true, p.accent);
        p.dot(12, 12);
        return;
    case Icon::Region:
        p.fill_rect(faded(p.accent, 0.35), 4, 5, 16, 14);
        p.poly({{4, 5}, {20, 5}, {20, 19}, {4, 19}}, true, p.accent);
        p.dot(4, 5);
        p.dot(20, 19);
        return;
    case Icon::Wipeout: {
        // The order is sheet, cover, outline: the cover has to come after the sheet to paint over
        // its lower right corner.
        p.poly({{3, 3}, {16, 3}, {16, 16}, {3, 16}}, true, p.ink);
        // The cover takes the colour of the chrome behind the icon.
        p.fill_rect(theme::Tokens::get().chrome_bg, 8, 8, 13, 13);
        p.poly({{8, 8}, {21, 8}, {21, 21}, {8, 21}}, true, p.accent);
        return;
    }
    case Icon::Table:
        // The tint fills the header row down to the rule at y = 10; the column line starts there,
        // leaving the header undivided.
        p.fill_rect(faded(p.accent, 0.35), 3, 5, 18, 5);
        p.poly({{3, 5}, {21, 5}, {21, 19}, {3, 19}}, true, p.ink);
        p.l(3, 10, 21, 10);
        p.l(3, 14.5, 21, 14.5);
        p.l(10, 10, 10, 19);
        return;
    case Icon::Text:
        // The whole icon is one glyph, so a pen without a glyph list gets nothing from it.
        p.text("A", p.ink, 12, 12.5, 19);
        return;
    case Icon::MText:
        p.text("A", p.ink, 7, 8, 11);
        p.la(13, 5, 21, 5);
        p.la(13, 9.5, 21, 9.5);
        p.la(3, 14.5, 21, 14.5);
        p.la(3, 19, 15, 19);
        return;
    default:
        // The other families are drawn in icons_edit.cpp.
        return;
    }
}

} // namespace zendral_ui::icons::art
