// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "cmd/draw/arc.hpp"
#include "cmd/draw/arc_seq.hpp"
#include "cmd/draw/center.hpp"
#include "cmd/draw/circle.hpp"
#include "cmd/draw/draw3d.hpp"
#include "cmd/draw/draw_line.hpp"
#include "cmd/draw/draw_pline.hpp"
#include "cmd/draw/draw_shapes.hpp"
#include "cmd/draw/ellipse.hpp"
#include "cmd/draw/mline.hpp"
#include "cmd/draw/mtext.hpp"
#include "cmd/draw/point.hpp"
#include "cmd/draw/revcloud.hpp"
#include "cmd/draw/spline.hpp"
#include "cmd/draw/tan_circle.hpp"
#include "cmd/draw/text.hpp"
#include "cmd/draw/wipeout.hpp"
#include "cmd/draw/xline.hpp"
#include "zendral_engine/cmd/draw/divide.hpp"

namespace zendral_engine::rows {

// Builds the command table entries for drawing, as lists returned by value. Each entry starts as a
// row with its key, label, menu path and argument usage text, gains its aliases and the machine
// mark, and is then passed to wired with the functions that serve it: a runner taking the
// arguments in one go and, where the command can be run by prompts, a starter. The machine mark
// and the starter go together in each row here, so add or drop them as a pair. Commands that
// differ only in how they are prompted share one runner and differ in the starter.
Rows draw_specs() {
    namespace dr = cmd::draw;
    namespace d2 = cmd::draw2;
    // Each command takes its runner and starter as it lands.
    return {
        wired(row<"line">("Line", {"Draw", "Line"}, "{points: [[x,y],...], closed?: bool}")
                  .alias({"l"})
                  .machine(),
              &dr::run_line, &dr::start_line),
        wired(row<"pline">(
                  "Polyline", {"Draw", "Polyline"},
                  "{vertices: [[x,y] | {p:[x,y], bulge, startWidth, endWidth}], closed?, width?}")
                  .alias({"pl"})
                  .machine(),
              &dr::run_pline, &dr::start_pline),
        wired(row<"circle">("Circle", {"Draw", "Circle", "Center, Radius"},
                            "{center, radius} | {center, diameter} | {p1, p2} | {p1, p2, p3}")
                  .alias({"c"})
                  .machine(),
              &cmd::draw::run_circle, &cmd::draw::start_circle),
        wired(row<"arc">(
                  "Arc", {"Draw", "Arc", "3 Points"},
                  "{p1, p2, p3} | {center, radius, start, end (degrees)} | {start, center, end}")
                  .alias({"a"})
                  .machine(),
              &cmd::draw::run_arc, &d2::start_seq<d2::ArcV::ThreePoints>),
        wired(row<"rectang">("Rectangle", {"Draw", "Rectangle"},
                             "{p1, p2 | dimensions: [l, w] (p2 picks the quadrant) | area + "
                             "length|breadth, rotation? "
                             "(deg), fillet?, chamfer?: [d1, d2], width?, elevation?, thickness?}")
                  .alias({"rec", "rectangle"})
                  .machine(),
              &d2::run_rectang2, &d2::start_rectang),
        wired(row<"polygon">("Polygon", {"Draw", "Polygon"},
                             "{sides, center, radius, inscribed?: bool, angle?: deg to a vertex "
                             "(inscribed) or edge "
                             "midpoint (default: bottom edge horizontal)} | {sides, edge: "
                             "[[x,y],[x,y]]}")
                  .alias({"pol"})
                  .machine(),
              &dr::run_polygon, &dr::start_polygon),
        wired(
            row<"ellipse">("Ellipse", {"Draw", "Ellipse", "Center"},
                           "{center, major: [dx,dy], ratio, start?, end? (degrees)} | {isocircle: "
                           "{center, radius | "
                           "diameter, plane?}}")
                .alias({"el"})
                .machine(),
            &dr::run_ellipse, &dr::start_ellipse),
        wired(row<"point">("Point", {"Draw", "Point", "Single Point"},
                           "{at: [x,y]} | {points: [...]}")
                  .alias({"po"})
                  .machine(),
              &dr::run_point, &dr::start_point),
        wired(row<"point.multiple">("Multiple Point", {"Draw", "Point", "Multiple Point"},
                                    "{points: [...]}")
                  .machine(),
              &dr::run_point, &dr::start_point_multiple),
        wired(row<"xline">("Construction Line", {"Draw", "Construction Line"},
                           "{base, through} | {base, angle (degrees)} | {base, hor|ver: true} | "
                           "{vertex, start, end} "
                           "(bisect) | {handle, distance, side} | {handle, through} (offset)")
                  .alias({"xl"})
                  .machine(),
              &d2::run_xline2, &d2::start_xline2),
        wired(row<"ray">("Ray", {"Draw", "Ray"}, "{base, through}").machine(), &dr::run_ray,
              &dr::start_ray),
        wired(row<"spline">(
                  "Spline", {"Draw", "Spline", "Fit Points"},
                  "{fit: [[x,y],...], closed?, knots?: chord|sqrt|uniform, startTangent?, "
                  "endTangent? ([dx,dy]), tolerance?} | {control: [...], degree?} | {object: "
                  "handle|true, handles?} (polyline to spline)")
                  .alias({"spl"})
                  .machine(),
              &cmd::draw::run_spline, &cmd::draw::start_spline),
        wired(row<"donut">("Donut", {"Draw", "Donut"}, "{center, inside, outside}")
                  .alias({"do", "doughnut"})
                  .machine(),
              &dr::run_donut, &dr::start_donut),
        wired(row<"text">("Single Line Text", {"Draw", "Text", "Single Line Text"},
                          "{at, text, height?, rotation? (degrees), justify?: "
                          "L|C|R|M|TL|TC|TR|ML|MC|MR|BL|BC|BR}")
                  .alias({"dt", "dtext"})
                  .machine(),
              &cmd::draw::run_text, &cmd::draw::start_text),
        wired(
            row<"mtext">(
                "Multiline Text", {"Draw", "Text", "Multiline Text..."},
                "{at, text, height?, width?, attach?: 1..9 | justify?: TL..BR, rotation?, style?, "
                "lineSpacing?, lineSpacingExact?, list?: bullet|number|lower|upper, indent?, "
                "firstIndent?, "
                "rightIndent?, tabs?: [..], align?: left|center|right|justify|distributed, "
                "columns?: "
                "{type: "
                "static|dynamic, count?, gutter?, height, heights?, reversed?}} (indents and "
                "tabs in "
                "text "
                "heights; width = one column)")
                .alias({"t", "mt"})
                .machine(),
            &cmd::draw::run_mtext, &cmd::draw::start_mtext),
    };
}

// The drawing variants and further drawing commands.
Rows draw2_specs() {
    namespace d2 = cmd::draw2;
    // The nine arc rows from arc.sce to arc.csl share run_arc_variant, and the ArcV value given to
    // start_seq is what sets their prompting apart. For instance arc.sce and arc.cse list the same
    // three keys, start, center and end, and differ in the starter alone. The circle.cd, circle.2p
    // and circle.3p rows work likewise through run_circle_variant. The revcloud rows share
    // run_revcloud, which receives just the session and the arguments, so the keys passed, not the
    // row, select the shape. ellipse.axis is the reverse case: its own runner, with the starter
    // that the plain ellipse row also uses.
    return {
        wired(row<"arc.sce">("Start, Center, End", {"Draw", "Arc", "Start, Center, End"},
                             "{start, center, end}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartCenterEnd>),
        wired(row<"arc.sca">("Start, Center, Angle", {"Draw", "Arc", "Start, Center, Angle"},
                             "{start, center, angle (degrees, + = CCW)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartCenterAngle>),
        wired(row<"arc.scl">("Start, Center, Length", {"Draw", "Arc", "Start, Center, Length"},
                             "{start, center, length (chord; negative = major arc)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartCenterLength>),
        wired(row<"arc.sea">("Start, End, Angle", {"Draw", "Arc", "Start, End, Angle"},
                             "{start, end, angle (degrees, + = CCW)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartEndAngle>),
        wired(row<"arc.sed">("Start, End, Direction", {"Draw", "Arc", "Start, End, Direction"},
                             "{start, end, direction (degrees | [dx,dy])}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartEndDirection>),
        wired(row<"arc.ser">("Start, End, Radius", {"Draw", "Arc", "Start, End, Radius"},
                             "{start, end, radius (negative = major arc)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::StartEndRadius>),
        wired(row<"arc.cse">("Center, Start, End", {"Draw", "Arc", "Center, Start, End"},
                             "{center, start, end}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::CenterStartEnd>),
        wired(row<"arc.csa">("Center, Start, Angle", {"Draw", "Arc", "Center, Start, Angle"},
                             "{center, start, angle (degrees)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::CenterStartAngle>),
        wired(row<"arc.csl">("Center, Start, Length", {"Draw", "Arc", "Center, Start, Length"},
                             "{center, start, length (chord)}")
                  .machine(),
              &d2::run_arc_variant, &d2::start_seq<d2::ArcV::CenterStartLength>),
        wired(
            row<"arc.continue">("Continue", {"Draw", "Arc", "Continue"},
                                "{end} (tangent from the last line/arc) | {start, direction, end}")
                .machine(),
            &d2::run_arc_continue, &d2::start_arc_continue),
        wired(row<"circle.cd">("Center, Diameter", {"Draw", "Circle", "Center, Diameter"},
                               "{center, diameter}")
                  .machine(),
              &d2::run_circle_variant, &d2::start_seq<d2::ArcV::CircleCenterDiameter>),
        wired(row<"circle.2p">("2 Points", {"Draw", "Circle", "2 Points"}, "{p1, p2}").machine(),
              &d2::run_circle_variant, &d2::start_seq<d2::ArcV::CircleTwoPoints>),
        wired(
            row<"circle.3p">("3 Points", {"Draw", "Circle", "3 Points"}, "{p1, p2, p3}").machine(),
            &d2::run_circle_variant, &d2::start_seq<d2::ArcV::CircleThreePoints>),
        wired(row<"circle.ttr">("Tan, Tan, Radius", {"Draw", "Circle", "Tan, Tan, Radius"},
                                "{h1, p1, h2, p2, radius} (lines, circles, arcs, polyline "
                                "segments; nearest solution to the picks)")
                  .machine(),
              &cmd::draw2::run_circle_ttr, &cmd::draw2::start_circle_ttr),
        wired(row<"circle.ttt">("Tan, Tan, Tan", {"Draw", "Circle", "Tan, Tan, Tan"},
                                "{h1, p1, h2, p2, h3, p3}")
                  .machine(),
              &cmd::draw2::run_circle_ttt, &cmd::draw2::start_circle_ttt),
        wired(row<"ellipse.axis">(
                  "Axis, End", {"Draw", "Ellipse", "Axis, End"},
                  "{p1, p2, distance} | {p1, p2, p3} (axis endpoints, then half the other axis)")
                  .machine(),
              &cmd::draw2::run_ellipse_axis, &cmd::draw::start_ellipse),
        wired(row<"ellipse.arc">("Elliptical Arc", {"Draw", "Ellipse", "Arc"},
                                 "{center, major: [dx,dy], ratio, start, end (degrees)} | {p1, p2, "
                                 "distance, start, end}")
                  .machine(),
              &cmd::draw2::run_ellipse_arc, &cmd::draw2::start_ellipse_arc),
        wired(row<"divide">("Divide", {"Draw", "Point", "Divide"},
                            "{handle, segments, block?, align?: bool}")
                  .alias({"div"})
                  .machine(),
              &cmd::draw2::run_divide, &cmd::draw2::start_divide),
        wired(row<"measure">("Measure", {"Draw", "Point", "Measure"},
                             "{handle, length, block?, align?: bool, from?: [x,y] (end to "
                             "start at)}")
                  .alias({"me"})
                  .machine(),
              &cmd::draw2::run_measure, &cmd::draw2::start_measure),
        wired(row<"revcloud">(
                  "Rectangular", {"Draw", "Revision Cloud", "Rectangular"},
                  "{p1, p2} | {points: [...]} | {freehand: [...]} | {handle}, arcLength?, style?: "
                  "normal|calligraphy, reverse?")
                  .machine(),
              &cmd::draw2::run_revcloud, &cmd::draw2::start_revcloud),
        wired(row<"revcloud.polygonal">("Polygonal", {"Draw", "Revision Cloud", "Polygonal"},
                                        "{points: [[x,y],...], arcLength?}")
                  .machine(),
              &cmd::draw2::run_revcloud, &cmd::draw2::start_revcloud_polygonal),
        wired(row<"revcloud.freehand">("Freehand", {"Draw", "Revision Cloud", "Freehand"},
                                       "{freehand: [[x,y],...], arcLength?}")
                  .machine(),
              &cmd::draw2::run_revcloud, &cmd::draw2::start_revcloud_freehand),
        wired(row<"wipeout">("Wipeout", {"Draw", "Wipeout"},
                             "{points: [[x,y],...]} | {handle (closed polyline), erase?: bool} | "
                             "{frames: on|off|display}")
                  .machine(),
              &cmd::draw2::run_wipeout, &cmd::draw2::start_wipeout),
        wired(row<"3dpoly">("3D Polyline", {"Draw", "3D Polyline"},
                            "{points: [[x,y,z?],...], closed?}")
                  .alias({"3p"})
                  .machine(),
              &d2::run_3dpoly, &d2::start_3dpoly),
        wired(row<"helix">("Helix", {"Draw", "Helix"},
                           "{center, baseRadius, topRadius?, height?, turns?, ccw?, startAngle? "
                           "(degrees)} → {handle}")
                  .machine(),
              &d2::run_helix, &d2::start_helix),
        wired(row<"spline.cv">("Control Vertices", {"Draw", "Spline", "Control Vertices"},
                               "{control: [[x,y],...], degree?: 1..10 (default 3), closed?}")
                  .machine(),
              &cmd::draw2::run_spline_cv, &cmd::draw2::start_spline_cv),
        wired(row<"centermark">("Center Mark", {"Draw", "Center Mark"},
                                "{handle | handles} (circles/arcs; lines on the CENTER linetype)")
                  .machine(),
              &d2::run_centermark, &d2::start_centermark),
        wired(row<"centerline">("Center Line", {"Draw", "Center Line"}, "{h1, h2} (two lines)")
                  .machine(),
              &d2::run_centerline, &d2::start_centerline),
    };
}

// The multiline commands are grouped by what they work on, not by menu: mline sits under Draw,
// mlstyle under Format and mledit under Modify, Object. The menu path in a row is therefore
// independent of the function that returns it, and a row can change menus without moving between
// these functions. Runners and starters come from cmd::mline here, while the other two functions
// take theirs from cmd::draw and cmd::draw2.
Rows mline_specs() {
    namespace ml = cmd::mline;
    // mlstyle is wired with a runner alone and has no machine mark, unlike its two neighbours, so
    // its whole request has to arrive in the arguments: by its usage text an empty object lists
    // the styles, a name defines one, and delete or rename with a name acts on an existing one.
    // Giving it prompts would take both a starter as the third argument of wired and the machine
    // call on the row. The alias of mledit keeps its leading hyphen as part of the string, so it
    // is a different word from the key.
    return {
        wired(row<"mline">(
                  "Multiline", {"Draw", "Multiline"},
                  "{points, scale?, justification?: top|zero|bottom, style?, closed?} → {handle}")
                  .alias({"ml"})
                  .machine(),
              &ml::run_mline, &ml::start_mline),
        wired(row<"mlstyle">(
                  "Multiline Style...", {"Format", "Multiline Style..."},
                  "{} → styles | {name, description?, elements?: [{offset, color?, linetype?}], "
                  "fill?: color|false, joints?, startCaps?/endCaps?: {line?, outerArc?, "
                  "innerArcs?, angle? (degrees)}, copyFrom?, current? (default true)} | {delete: "
                  "name} | {name, rename: newName}"),
              &ml::run_mlstyle),
        wired(row<"mledit">(
                  "Multiline...", {"Modify", "Object", "Multiline..."},
                  "{tool: cc|oc|mc|ct|ot|cj, first, p1, second, p2} | {tool: av|dv, handle, "
                  "point} | {tool: cs|ca|wa, handle, p1, p2} (handles of multilines; points pick "
                  "segments and sides)")
                  .alias({"-mledit"})
                  .machine(),
              &ml::run_mledit, &ml::start_mledit),
    };
}

} // namespace zendral_engine::rows
