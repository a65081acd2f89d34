// The artwork of the modify, dimension, leader, block, layer and constraint
// commands, the layer states and the inquiry tools.
#include <cmath>
#include <vector>

#include "icons_art.hpp"

namespace zendral_ui::icons::art {

using zendral_geom::Vec2;

namespace {

// Extension lines, the dimension line and its two arrowheads.
void dimension(const Pen& p) {
    // The helper keeps the space between the extension lines below y = 8 free, and callers put
    // their figure or letter there.
    p.l(4, 18, 4, 5);
    p.l(20, 18, 20, 5);
    p.l(4, 8, 20, 8);
    // The tips sit on the extension lines and point outward.
    p.arrow_tip(p.ink, 4, 8, -1, 0);
    p.arrow_tip(p.ink, 20, 8, 1, 0);
}

// A leader with its arrowhead and two lines of text.
void leader(const Pen& p) {
    p.poly({{3, 20}, {10, 9}, {14, 9}}, false, p.accent);
    // The direction is the first segment taken backwards, (3 − 10, 20 − 9), so it must follow any
    // change to the first two points.
    p.arrow_tip(p.accent, 3, 20, -7, 11);
    p.l(15, 6, 22, 6);
    p.l(15, 10, 21, 10);
}

// A square and a circle that make one block, with its insertion point.
void block(const Pen& p) {
    p.poly({{3, 8}, {13, 8}, {13, 18}, {3, 18}}, true, p.ink);
    // The circle is centred on the square's upper right corner. This leaves the lower right of the
    // grid free for the mark that tells the block tools apart.
    p.c(p.ink, 13, 8, 5);
    p.dot(3, 18);
}

// Two stacked sheets, the base of the layer tools.
void sheets(const Pen& p) {
    p.poly({{2, 9}, {10, 5}, {18, 9}, {10, 13}}, true, p.ink);
    // Only the front edges of the lower sheet are drawn, as the upper one would hide the rest.
    // They are the upper sheet's front edges moved down by 4. The tools place their badges around
    // (18, 17).
    p.poly({{2, 13}, {10, 17}, {18, 13}}, false, p.ink);
}

// The padlock of the constraint tools.
void padlock(const Pen& p) {
    p.fill_rect(state_ink().padlock, 7, 11, 10, 9);
    // The half circle is centred on the top edge of the body, so both legs of the shackle end on
    // it.
    p.arc(state_ink().padlock, 12, 11, 4, 0, 180);
}

// A pointer arrow, tip at (4,3).
void pointer(const Pen& p) {
    // The outline stays at or left of x = 15, and callers add their mark to the right of it.
    p.poly({{4, 3}, {4, 18}, {8, 14.5}, {11, 21}, {13.5, 20}, {10.5, 13.5}, {15, 13}}, true, p.ink);
}

// A double-headed arrow in accent.
void both_ways(const Pen& p, double x1, double y1, double x2, double y2) {
    p.la(x1, y1, x2, y2);
    // Each direction is taken from the opposite end, so both tips point outward: for (3, 8) to
    // (21, 8) they are (−18, 0) and (18, 0).
    p.arrow_tip(p.accent, x1, y1, x1 - x2, y1 - y2);
    p.arrow_tip(p.accent, x2, y2, x2 - x1, y2 - y1);
}

// The given point is the upper left corner, since y grows downward.
void square(const Pen& p, Color32 color, double x, double y, double side) {
    p.poly({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true, color);
}

} // namespace

// `disabled` is read only for the bulbs, the Locked and Unlocked padlocks, the sun and the
// snowflake, which take their colours from the state tables and not from the pen. An icon of
// another family draws nothing.
void editing(const Pen& p, Icon icon, bool disabled) {
    switch (icon) {
    case Icon::Move:
        p.la(12, 3, 12, 21);
        p.la(3, 12, 21, 12);
        p.arrow_tip(p.accent, 12, 2, 0, -1);
        p.arrow_tip(p.accent, 12, 22, 0, 1);
        p.arrow_tip(p.accent, 2, 12, -1, 0);
        p.arrow_tip(p.accent, 22, 12, 1, 0);
        return;
    case Icon::Copy:
        square(p, p.ink, 3, 9, 10);
        square(p, p.accent, 11, 3, 10);
        // The dot marks the lower left corner of the ink square, the original.
        p.dot(3, 19);
        return;
    case Icon::Rotate: {
        p.l(5, 19, 20, 19);
        const Vec2 end = on_arc(5, 19, 15, 45);
        p.la(5, 19, end.x, end.y);
        // The arc stops at 40°, 5° short of the turned line, to leave room for the arrowhead whose
        // tip is on that line.
        p.arc(p.accent, 5, 19, 10, 5, 40);
        const Vec2 tip = on_arc(5, 19, 10, 45);
        const double t = 45 * kDegree;
        // This is the counter-clockwise tangent, up and to the left at 45°.
        p.arrow_tip(p.accent, tip.x, tip.y, -std::sin(t), -std::cos(t));
        p.dot(5, 19);
        return;
    }
    case Icon::Scale:
        // Both squares share the corner (3, 21), the fixed point of the scaling, and the arrow
        // follows the diagonal on from the small square's free corner.
        square(p, p.ink, 3, 13, 8);
        p.poly({{3, 3}, {21, 3}, {21, 21}, {3, 21}}, true, p.accent);
        p.la(11, 13, 17, 7);
        p.arrow_tip(p.accent, 18, 6, 1, -1);
        p.dot(3, 21);
        return;
    case Icon::Mirror:
        p.l(12, 2, 12, 22);
        p.poly({{3, 18}, {9, 18}, {9, 7}}, true, p.ink);
        // The points are those of the ink triangle with x replaced by 24 − x, the reflection about
        // the axis at x = 12.
        p.poly({{21, 18}, {15, 18}, {15, 7}}, true, p.accent);
        return;
    case Icon::Offset:
        p.arc(p.ink, 12, 24, 7, 10, 170);
        // The shared centre keeps the arcs 6 apart all along. The outer sweep is shorter because
        // at 10° it would reach x = 24.8, off the grid.
        p.arc(p.accent, 12, 24, 13, 30, 150);
        return;
    case Icon::Trim:
        // The cutting edge, the part kept and the part cut away.
        p.l(12, 3, 12, 21);
        p.l(3, 12, 12, 12);
        // The cut part starts 2 units beyond the edge, so the gap shows where the line was
        // trimmed; the cross under it marks it as removed.
        p.la(14, 12, 21, 12);
        p.la(15.5, 15, 19.5, 19);
        p.la(19.5, 15, 15.5, 19);
        return;
    case Icon::Extend:
        p.l(20, 3, 20, 21);
        p.l(3, 12, 11, 12);
        p.la(11, 12, 19, 12);
        // The tip lands exactly on the boundary line at x = 20, one unit past the shaft.
        p.arrow_tip(p.accent, 20, 12, 1, 0);
        p.dot(11, 12);
        return;
    case Icon::Fillet:
        p.l(4, 4, 4, 14);
        p.l(10, 20, 20, 20);
        // The centre is level with the end of one leg and above the end of the other, each 6 away,
        // so the arc starts at (4, 14), ends at (10, 20) and meets both legs smoothly. Chamfer
        // keeps the same legs and joins them with a straight line.
        p.arc(p.accent, 10, 14, 6, 180, 270);
        p.dot(4, 14);
        p.dot(10, 20);
        return;
    case Icon::Chamfer:
        p.l(4, 4, 4, 14);
        p.l(10, 20, 20, 20);
        p.la(4, 14, 10, 20);
        p.dot(4, 14);
        p.dot(10, 20);
        return;
    case Icon::Explode:
        // A rectangle's sides apart.
        p.la(6, 3, 18, 3);
        // Each side stops 3 units short of the corners, which makes the four read as separate
        // pieces.
        p.la(6, 21, 18, 21);
        p.la(3, 6, 3, 18);
        p.la(21, 6, 21, 18);
        p.dot(12, 12);
        return;
    case Icon::Erase:
        p.poly({{4, 15}, {13, 6}, {20, 13}, {11, 22}}, true, p.ink);
        // The band joins the midpoints of two opposite sides, such as (8.5, 10.5) between (4, 15)
        // and (13, 6).
        p.la(8.5, 10.5, 15.5, 17.5);
        p.l(11, 22, 21, 22);
        return;
    case Icon::Stretch:
        // The two halves are open where they meet at x = 12, so no line divides the stretched
        // shape.
        p.poly({{12, 7}, {3, 7}, {3, 17}, {12, 17}}, false, p.ink);
        p.poly({{12, 7}, {18, 7}, {18, 17}, {12, 17}}, false, p.accent);
        p.la(14, 12, 21, 12);
        p.arrow_tip(p.accent, 22, 12, 1, 0);
        p.dot(18, 7);
        p.dot(18, 17);
        return;
    case Icon::ArrayRect:
        // The pitch is 7 for a side of 4.5, so the last square ends at 21.5. The upper left one,
        // in ink, is the source and the others are its copies.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                square(p, i == 0 && j == 0 ? p.ink : p.accent, 3 + 7 * i, 3 + 7 * j, 4.5);
        return;
    case Icon::ArrayPolar:
        for (int k = 0; k < 6; ++k) {
            // The first circle is at the top. Neighbours are 8 apart, as in a hexagon of that
            // radius, so circles of radius 2.2 stay clear of each other.
            const Vec2 c = on_arc(12, 12, 8, 90 + 60 * k);
            p.c(k == 0 ? p.ink : p.accent, c.x, c.y, 2.2);
        }
        p.dot(12, 12);
        return;
    case Icon::Break:
        p.l(3, 12, 9, 12);
        p.l(15, 12, 21, 12);
        p.la(9, 8, 9, 16);
        p.la(15, 8, 15, 16);
        p.dot(9, 12);
        p.dot(15, 12);
        return;
    case Icon::Join:
        p.l(3, 19, 9, 10);
        p.l(15, 10, 21, 19);
        p.la(9, 10, 15, 10);
        p.dot(9, 10);
        p.dot(15, 10);
        return;
    case Icon::Lengthen:
        p.l(3, 19, 12, 10);
        p.la(12, 10, 19, 3);
        // The tip continues the same 45° line, on which x + y stays 22.
        p.arrow_tip(p.accent, 20.5, 1.5, 1, -1);
        p.dot(12, 10);
        return;
    case Icon::MatchProp:
        // The properties of one object carried over to another.
        p.fill_rect(p.ink, 3, 3, 7, 7);
        // The paler fill goes under the accent outline, and the arrow runs between the facing
        // corners of the two squares.
        p.fill_rect(faded(p.accent, 0.5), 14, 14, 7, 7);
        square(p, p.accent, 14, 14, 7);
        p.la(10.5, 10.5, 13, 13);
        p.arrow_tip(p.accent, 13.5, 13.5, 1, 1);
        return;
    case Icon::DimLinear:
        dimension(p);
        p.text("1.5", p.dot_color, 12, 14.5, 6);
        return;
    case Icon::DimAligned:
        // The shapes are those of DimLinear and QuickDim too; only the text sets these three
        // apart, so they look the same where texts are left out.
        dimension(p);
        return;
    case Icon::DimBaseline:
        dimension(p);
        // The second dimension starts above the same left extension line, the common baseline, and
        // lies one unit above its top.
        p.la(4, 4, 13, 4);
        return;
    case Icon::DimContinue:
        dimension(p);
        // The middle extension line splits the dimension into two equal ones, end to end.
        p.l(12, 18, 12, 5);
        return;
    case Icon::QuickDim:
        dimension(p);
        p.text("Q", p.dot_color, 12, 15, 7);
        return;
    case Icon::DimRadius: {
        p.c(p.ink, 9, 13, 7);
        // Taking the end from `on_arc` keeps it on the circle, near (13.95, 8.05). The direction
        // (1, −1) below matches the 45° used here.
        const Vec2 rim = on_arc(9, 13, 7, 45);
        p.la(9, 13, rim.x, rim.y);
        p.arrow_tip(p.accent, rim.x, rim.y, 1, -1);
        p.text("R", p.dot_color, 19, 19, 7);
        p.dot(9, 13);
        return;
    }
    case Icon::DimDiameter: {
        p.c(p.ink, 11, 12, 8);
        // The angles are 180° apart, so the line passes through the centre.
        const Vec2 a = on_arc(11, 12, 8, 225);
        const Vec2 b = on_arc(11, 12, 8, 45);
        both_ways(p, a.x, a.y, b.x, b.y);
        p.text("D", p.dot_color, 20.5, 20, 6);
        return;
    }
    case Icon::DimAngular: {
        p.l(4, 20, 21, 20);
        p.l(4, 20, 16, 6);
        // The angle comes from the slanted leg, which rises 14 over a run of 12, about 49.4°. If
        // that leg moves, these two numbers have to follow, or the arc no longer ends on it.
        const double sweep = std::atan2(14.0, 12.0) / kDegree;
        p.arc(p.accent, 4, 20, 11, 0, sweep);
        const Vec2 a = on_arc(4, 20, 11, 0);
        const Vec2 b = on_arc(4, 20, 11, sweep);
        // The start arrow points against the sweep, straight down at 0°, and the one at the other
        // end points along it.
        p.arrow_tip(p.accent, a.x, a.y, 0, 1);
        const double t = sweep * kDegree;
        p.arrow_tip(p.accent, b.x, b.y, -std::sin(t), -std::cos(t));
        p.dot(4, 20);
        return;
    }
    case Icon::DimArc: {
        p.arc(p.ink, 12, 21, 8, 20, 160);
        p.arc(p.accent, 12, 21, 13, 30, 150);
        const Vec2 a = on_arc(12, 21, 13, 30);
        const Vec2 b = on_arc(12, 21, 13, 150);
        const double t0 = 30 * kDegree;
        const double t1 = 150 * kDegree;
        // At the start of the arc the tangent is reversed, giving (0.5, 0.87), and at the end it
        // is kept, giving (−0.5, 0.87). Both arrows therefore point outward and down.
        p.arrow_tip(p.accent, a.x, a.y, std::sin(t0), std::cos(t0));
        p.arrow_tip(p.accent, b.x, b.y, -std::sin(t1), -std::cos(t1));
        return;
    }
    case Icon::DimOrdinate:
        p.l(3, 21, 21, 21);
        p.l(3, 21, 3, 3);
        p.poly({{9, 18}, {9, 9}, {12, 6}}, false, p.accent);
        p.text("12", p.dot_color, 17, 6, 6);
        p.dot(9, 18);
        return;
    case Icon::Multileader:
        leader(p);
        return;
    case Icon::AddLeader:
        leader(p);
        p.text("+", p.dot_color, 19, 18, 9);
        return;
    case Icon::RemoveLeader:
        leader(p);
        // The sign has the place and size of the plus of AddLeader, so the two icons differ in the
        // sign alone.
        p.text("\u2212", p.dot_color, 19, 18, 9);
        return;
    case Icon::AlignLeaders:
        leader(p);
        // The line the texts are brought to.
        p.la(15, 13, 15, 22);
        // Both text lines begin one unit right of the accent line and differ in length, which
        // shows that their left ends are what is aligned.
        p.l(16, 15, 21, 15);
        p.l(16, 19, 20, 19);
        return;
    case Icon::CreateBlock:
        block(p);
        p.la(19, 15, 19, 23);
        p.la(15, 19, 23, 19);
        return;
    case Icon::InsertBlock:
        block(p);
        p.la(21, 22, 6, 18.8);
        // The arrow points at the insertion dot at (3, 18) but stops short of it, and its
        // direction is close to the slope of the shaft, 3.2 over 15.
        p.arrow_tip(p.accent, 4.5, 18.5, -1, -0.2);
        return;
    case Icon::BlockEditor:
        block(p);
        p.la(14, 21, 21, 14);
        // The second stroke is the first moved by (2, 2), which gives the two sides of a pen.
        p.la(16, 23, 23, 16);
        p.arrow_tip(p.accent, 13, 23, -1, 1);
        return;
    case Icon::DefineAttributes:
        block(p);
        p.text("A", p.dot_color, 19, 18, 9);
        p.la(15, 23, 23, 23);
        return;
    case Icon::LayerProperties:
        p.poly({{3, 7}, {12, 3}, {21, 7}, {12, 11}}, true, p.accent);
        p.poly({{3, 12}, {12, 8}, {21, 12}, {12, 16}}, true, p.ink);
        p.poly({{3, 17}, {12, 13}, {21, 17}, {12, 21}}, true, p.ink);
        return;
    case Icon::LayerOff:
        sheets(p);
        // This badge and the one of LayerIsolate share place and size, so the colour alone tells
        // them apart.
        p.disc(kLayerOffBadge, 18, 17, 3.5);
        return;
    case Icon::LayerIsolate:
        sheets(p);
        p.disc(p.accent, 18, 17, 3.5);
        return;
    case Icon::LayerFreeze:
        sheets(p);
        // The snowflake is a character, not strokes, so it needs a font that has it and a pen with
        // a glyph list; otherwise only the sheets are left. The tick of LayerMakeCurrent depends
        // on the same two things.
        p.text("\u2744", state_ink().snow, 18, 17, 9);
        return;
    case Icon::LayerLock:
        sheets(p);
        p.poly({{15, 16}, {21, 16}, {21, 21}, {15, 21}}, true, state_ink().padlock);
        return;
    case Icon::LayerMatch:
        sheets(p);
        p.la(14, 17, 22, 17);
        return;
    case Icon::LayerMakeCurrent:
        sheets(p);
        p.text("\u2713", kCurrentBadge, 18, 17, 9);
        return;
    case Icon::LayerPrevious:
        sheets(p);
        // Three quarters of a turn, counter-clockwise from the top, leave the upper right quarter
        // open.
        p.arc(p.accent, 18, 17, 3.5, 90, 360);
        return;
    case Icon::LightOn:
    case Icon::LightOff: {
        const bool on = icon == Icon::LightOn;
        // The disabled colours are the same in both themes, so the theme's table is read only for
        // an enabled bulb.
        const Color32 bulb = on ? (disabled ? kBulbOnDim : state_ink().bulb_on)
                                : (disabled ? kBulbOffDim : state_ink().bulb_off);
        p.disc(bulb, 12, 10, 6);
        // The base starts at y = 15, one unit above the bottom of the bulb, so the two overlap
        // without a gap.
        p.fill_rect(disabled ? kBulbBaseDim : state_ink().bulb_base, 9.5, 15, 5, 4);
        return;
    }
    case Icon::Locked:
    case Icon::Unlocked: {
        const Color32 c = disabled ? kPadlockDim : state_ink().padlock;
        const bool locked = icon == Icon::Locked;
        p.fill_rect(c, 6, 11, 12, 9);
        // The closed shackle stands on the body's top edge at y = 11. The open one moves 3 to the
        // right and 2 up, so it ends at y = 9, clear of the body.
        p.arc(c, locked ? 12 : 15, locked ? 11 : 9, 4, 0, 180);
        return;
    }
    case Icon::Thawed: {
        const Color32 c = disabled ? kSunDim : state_ink().sun;
        p.disc(c, 12, 12, 4);
        // Eight rays, 45° apart, run from 6 to 9 units out, leaving a gap of 2 round the disc.
        for (int k = 0; k < 8; ++k) {
            const Vec2 a = on_arc(12, 12, 6, 45.0 * k);
            const Vec2 b = on_arc(12, 12, 9, 45.0 * k);
            p.poly({a, b}, false, c);
        }
        return;
    }
    case Icon::Frozen: {
        const Color32 c = disabled ? kSnowDim : state_ink().snow;
        p.poly({{4, 12}, {20, 12}}, false, c);
        // The three strokes cross at the centre, 60° apart and each 16 long: 8 × sin 60° is
        // 6.9282, and 12 − 6.9282 gives 5.0718.
        p.poly({{8, 5.0718}, {16, 18.9282}}, false, c);
        p.poly({{16, 5.0718}, {8, 18.9282}}, false, c);
        return;
    }
    // Both variants share one drawing, so a change to the helper shows in both.
    case Icon::AutoConstrain:
    case Icon::Padlock:
        padlock(p);
        return;
    case Icon::Coincident:
        p.l(3, 19, 12, 12);
        p.l(12, 12, 21, 17);
        p.c(p.accent, 12, 12, 3.5);
        p.dot(12, 12);
        return;
    case Icon::Parallel:
        p.l(3, 15, 14, 4);
        p.la(10, 20, 21, 9);
        return;
    case Icon::Perpendicular:
        p.l(3, 20, 21, 20);
        p.la(12, 20, 12, 4);
        p.poly({{12, 16}, {16, 16}, {16, 20}}, false, p.ink);
        return;
    case Icon::Horizontal:
        p.la(3, 12, 21, 12);
        p.dot(3, 12);
        p.dot(21, 12);
        return;
    case Icon::Vertical:
        p.la(12, 3, 12, 21);
        p.dot(12, 3);
        p.dot(12, 21);
        return;
    case Icon::Tangent:
        p.c(p.ink, 11, 14, 7);
        // The line touches the circle at its top, since 14 − 7 = 7, and the dot marks that point.
        p.la(2, 7, 22, 7);
        p.dot(11, 7);
        return;
    case Icon::Concentric:
        p.c(p.ink, 12, 12, 8.5);
        p.c(p.accent, 12, 12, 4.5);
        p.dot(12, 12);
        return;
    case Icon::Equal:
        p.l(3, 7, 17, 7);
        // Each tick crosses the middle of its line, and both lines are 14 long.
        p.l(10, 5, 10, 9);
        p.la(7, 17, 21, 17);
        p.la(14, 15, 14, 19);
        return;
    case Icon::MeasureDistance:
    case Icon::Ruler:
        p.poly({{2, 13}, {22, 13}, {22, 20}, {2, 20}}, true, p.ink);
        // The marks stand at x = 4, 8, 12, 16 and 20, the even ones longer, reaching y = 17
        // instead of 15.5.
        for (int k = 0; k < 5; ++k) p.l(4 + 4 * k, 13, 4 + 4 * k, k % 2 == 0 ? 17 : 15.5);
        both_ways(p, 3, 8, 21, 8);
        return;
    case Icon::Area: {
        const std::vector<Vec2> pts{{3, 19}, {6, 5}, {18, 4}, {21, 16}, {11, 20}};
        p.poly(pts, true, p.accent);
        // The dots reuse the outline's points, so a moved corner takes its dot along.
        for (const Vec2& v : pts) p.dot(v.x, v.y);
        return;
    }
    case Icon::List:
        for (const double y : {6.0, 12.0, 18.0}) {
            p.dot(5, y);
            p.l(9, y, 20, y);
        }
        return;
    case Icon::PickAdd:
        pointer(p);
        p.la(19, 13, 19, 22);
        p.la(14.5, 17.5, 23.5, 17.5);
        return;
    case Icon::SelectObjects:
        pointer(p);
        square(p, p.accent, 14, 3, 7);
        return;
    case Icon::QuickSelect:
        // A funnel over the matching objects.
        p.poly({{3, 4}, {21, 4}, {14, 12}, {14, 19}, {10, 22}, {10, 12}}, true, p.ink);
        p.la(17, 17, 22, 17);
        p.la(17, 21, 22, 21);
        return;
    case Icon::NewLayer:
        sheets(p);
        p.la(18, 13, 18, 21);
        p.la(14, 17, 22, 17);
        return;
    case Icon::DeleteLayer:
        sheets(p);
        // The cross is made of polylines because `l` and `la` cannot take the badge's colour.
        p.poly({{15, 14}, {21, 20}}, false, kDeleteBadge);
        p.poly({{21, 14}, {15, 20}}, false, kDeleteBadge);
        return;
    case Icon::SetCurrentLayer:
        // One sheet, ticked: the chosen layer becomes the current one.
        p.poly({{2, 12}, {11, 7}, {20, 12}, {11, 17}}, true, p.ink);
        // This tick is a stroked shape, unlike the character in LayerMakeCurrent, so it is also
        // there when texts are left out.
        p.poly({{13, 16}, {16, 20}, {22, 11}}, false, kCurrentBadge);
        return;
    default:
        // The other families are drawn in icons.cpp and icons_draw.cpp.
        return;
    }
}

} // namespace zendral_ui::icons::art
