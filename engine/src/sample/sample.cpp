/*
 * Builds one fixed drawing in memory, a mounting plate with a front view, a section, dimensions,
 * notes, a title block and a border. bracket() starts from a bare drawing and fills in the header,
 * linetypes, layers and first dimension style, then lists the entities as pairs of layer name and
 * geometry and adds them to model space in list order. The helpers in the unnamed namespace turn
 * plane points into entity kinds at height zero, while on() and layer() make the records that tie
 * an entity to its layer by name.
 */
#include "zendral_engine/sample/sample.hpp"

#include <initializer_list>
#include <utility>
#include <vector>

#include "zendral_model/library.hpp"

namespace zendral_engine::sample {

using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;
using zendral_model::Vec3;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

namespace {

// The bulge of a quarter circle: tan(π/8).
constexpr double kQuarter = 0.4142135623730951;

// A closed lightweight polyline; each bulge bends the piece to the next vertex.
EntityKind closed_polyline(std::initializer_list<std::pair<Vec2, double>> vertices) {
    zendral_model::LwPolyline pl;
    // A bulge is the tangent of a quarter of the arc's sweep, so 0 is straight and 1.0 a half
    // circle. The last vertex's bulge bends the closing piece back to the first vertex.
    for (const auto& [p, bulge] : vertices) pl.vertices.push_back({p, bulge, 0.0, 0.0});
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

// A closed polyline of straight pieces.
EntityKind closed_polyline(std::initializer_list<Vec2> points) {
    // Callers write each corner as Vec2{...}, which makes the call match this overload and not the
    // one taking pairs.
    zendral_model::LwPolyline pl;
    for (Vec2 p : points) pl.vertices.push_back(PolyVertex::make(p));
    pl.closed = true;
    return EntityKind{std::move(pl)};
}

EntityKind line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

EntityKind circle(Vec2 c, double r) {
    return EntityKind{zendral_model::Circle{{c.x, c.y, 0.0}, r}};
}

EntityKind text(std::string value, Vec2 at, double height) {
    zendral_model::Text t;
    t.insert = {at.x, at.y, 0.0};
    t.height = height;
    t.value = std::move(value);
    t.style = "Standard";
    return EntityKind{zendral_model::Boxed<zendral_model::Text>(std::move(t))};
}

// A hatch cut face: ANSI31 over the rectangle x0..x1, y0..y1.
EntityKind hatch_rect(double x0, double y0, double x1, double y1) {
    // The four corners run counter-clockwise as long as x0 < x1 and y0 < y1, which holds in the
    // calls below. The first corner is not repeated at the end.
    zendral_model::Hatch h;
    h.pattern = "ANSI31";
    zendral_model::HatchLoop loop;
    loop.vertices = {PolyVertex::make({x0, y0}), PolyVertex::make({x1, y0}),
                     PolyVertex::make({x1, y1}), PolyVertex::make({x0, y1})};
    loop.outer = true;
    h.loops.push_back(std::move(loop));
    return EntityKind{zendral_model::Boxed<zendral_model::Hatch>(std::move(h))};
}

// Which points matter depends on the kind: the linear calls give p13 and p14 as the measured
// points, the diameter and radius calls give p15 on the circle, and the rest are passed as the
// origin. An empty text stands for the measured value, and "<>" inside a text marks where that
// value goes.
EntityKind dimension(zendral_model::DimKind kind, Vec2 defpt, Vec2 p13, Vec2 p14, Vec2 p15,
                     std::string text) {
    zendral_model::Dimension d;
    d.kind = kind;
    d.defpt = {defpt.x, defpt.y, 0.0};
    d.p13 = {p13.x, p13.y, 0.0};
    d.p14 = {p14.x, p14.y, 0.0};
    d.p15 = {p15.x, p15.y, 0.0};
    d.style = "Standard";
    d.text = std::move(text);
    return EntityKind{zendral_model::Boxed<zendral_model::Dimension>(std::move(d))};
}

// The rotation is in radians and sets the direction measured along. At 0 the points (11, 6) and
// (13, 5) measure 2, their distance in x alone.
zendral_model::DimKind linear(double rotation) {
    return {zendral_model::DimKind::Linear{rotation}};
}

} // namespace

// Sets the layer only; the other common properties keep their defaults. The name is stored as
// given and not looked up.
Common on(std::string layer) {
    Common c;
    c.layer = std::move(layer);
    return c;
}

// The lineweight is in hundredths of a millimetre, so 50 means 0.50 mm.
zendral_model::Layer layer(std::string name, std::uint8_t color_index, std::string linetype,
                         std::uint16_t lineweight) {
    zendral_model::Layer l = zendral_model::Layer::make(std::move(name));
    l.color = zendral_color::Color::Index{color_index};
    l.linetype = std::move(linetype);
    l.lineweight = zendral_model::Lineweight::of_mm100(lineweight);
    return l;
}

Drawing bracket() {
    Drawing d = Drawing::bare();
    // Replaces the whole header, so it has to come before the header.set calls below, whose values
    // it would otherwise wipe out.
    d.header = zendral_model::Header::imperial();

    // The layers below refer to linetypes by name, CENTER and HIDDEN among them, so the
    // definitions are put in the drawing too.
    for (zendral_model::Linetype& lt : zendral_model::library::standard_linetypes())
        d.linetypes.push_back(std::move(lt));

    // These names have to match the first members of the entity pairs below letter for letter.
    d.layers.push_back(layer("Outline", 7, "Continuous", 50));
    d.layers.push_back(layer("Center", 1, "CENTER", 18));
    d.layers.push_back(layer("Hidden", 2, "HIDDEN", 25));
    d.layers.push_back(layer("Dimensions", 4, "Continuous", 18));
    d.layers.push_back(layer("Hatch", 8, "Continuous", 13));
    d.layers.push_back(layer("Notes", 3, "Continuous", 18));
    d.layers.push_back(layer("Title", 7, "Continuous", 35));

    d.header.set("LTSCALE", zendral_model::HVal::Real{0.5});
    d.header.set("CLAYER", zendral_model::HVal::Str{"Outline"});

    // The first style is changed in place, and a drawing without styles is left alone. The
    // dimensions below refer to the style "Standard" by name, so the sizes reach them as long as
    // the first style is that one.
    if (!d.dim_styles.empty()) {
        zendral_model::DimStyle& ds = d.dim_styles.front();
        ds.arrowSize = 0.12;
        ds.extOffset = 0.06;
        ds.extExtend = 0.1;
        ds.textHeight = 0.14;
        ds.textGap = 0.05;
        ds.decimals = 2;
        ds.textAbove = 1;
    }

    // Title-block heights computed from their neighbours, as drawn: these are
    // not the doubles nearest to 0.1 and 0.32.
    const double y1 = -0.5 + 0.6;
    // y1 gives both the horizontal line and the top end of the vertical line at x = 16, so the two
    // meet at exactly the same double.
    const double y2 = 0.7 - 0.38;

    zendral_model::MText notes;
    notes.insert = {14.2, 6.2, 0.0};
    notes.height = 0.12;
    notes.width = 3.4;
    notes.attach = 1;
    notes.style = "Standard";
    // In the string, \P starts a new paragraph and %%c stands for the diameter sign.
    notes.contents = "NOTES:\\P1. MATERIAL: 6061-T6 ALUMINUM.\\P2. BREAK ALL SHARP EDGES 0.02 "
                     "MAX.\\P3. BORE %%c1.750 THRU, H7.\\P4. FINISH: CLEAR ANODIZE.";

    const Vec2 o{0.0, 0.0};
    // The rounded corner from (8.5, 1) to (9, 1.5) has a chord of about 0.707, which a quarter
    // circle spans with radius 0.5. In the slot, a bulge of 1.0 over the 0.4 from (6, 1.5) to (6,
    // 1.9) gives a half circle of radius 0.2. The notes are moved into this list and must not be
    // used after it.
    const std::pair<const char*, EntityKind> entities[] = {
        // Front view: the plate with rounded corners.
        {"Outline", closed_polyline({{{1.5, 1}, 0.0},
                                     {{8.5, 1}, kQuarter},
                                     {{9, 1.5}, 0.0},
                                     {{9, 5.5}, kQuarter},
                                     {{8.5, 6}, 0.0},
                                     {{1.5, 6}, kQuarter},
                                     {{1, 5.5}, 0.0},
                                     {{1, 1.5}, kQuarter}})},
        // The four holes with their centre marks.
        {"Outline", circle({2, 2}, 0.3125)},
        {"Center", line({1.45, 2}, {2.55, 2})},
        {"Center", line({2, 1.45}, {2, 2.55})},
        {"Outline", circle({8, 2}, 0.3125)},
        {"Center", line({7.45, 2}, {8.55, 2})},
        {"Center", line({8, 1.45}, {8, 2.55})},
        {"Outline", circle({2, 5}, 0.3125)},
        {"Center", line({1.45, 5}, {2.55, 5})},
        {"Center", line({2, 4.45}, {2, 5.55})},
        {"Outline", circle({8, 5}, 0.3125)},
        {"Center", line({7.45, 5}, {8.55, 5})},
        {"Center", line({8, 4.45}, {8, 5.55})},
        // The boss, its bore and the hidden counterbore.
        {"Outline", circle({5, 3.5}, 1.5)},
        {"Outline", circle({5, 3.5}, 0.875)},
        {"Hidden", circle({5, 3.5}, 1.125)},
        {"Center", line({3.1, 3.5}, {6.9, 3.5})},
        {"Center", line({5, 1.6}, {5, 5.4})},
        // The slot.
        {"Outline",
         closed_polyline({{{4, 1.5}, 0.0}, {{6, 1.5}, 1.0}, {{6, 1.9}, 0.0}, {{4, 1.9}, 1.0}})},
        // Section A-A.
        {"Outline", closed_polyline({Vec2{11, 1}, Vec2{11.5, 1}, Vec2{11.5, 6}, Vec2{11, 6}})},
        {"Outline", closed_polyline({Vec2{11.5, 2}, Vec2{13, 2}, Vec2{13, 5}, Vec2{11.5, 5}})},
        {"Outline", line({11, 2.625}, {13, 2.625})},
        {"Outline", line({11, 4.375}, {13, 4.375})},
        {"Center", line({10.6, 3.5}, {13.4, 3.5})},
        {"Hatch", hatch_rect(11, 4.375, 11.5, 6)},
        {"Hatch", hatch_rect(11, 1, 11.5, 2.625)},
        {"Hatch", hatch_rect(11.5, 4.375, 13, 5)},
        {"Hatch", hatch_rect(11.5, 2, 13, 2.625)},
        // Dimensions.
        {"Dimensions", dimension(linear(0), {5, 0.35}, {1, 1}, {9, 1}, o, "")},
        {"Dimensions", dimension(linear(1.5707963267948966), {0.3, 3.5}, {1, 1}, {1, 6}, o, "")},
        {"Dimensions", dimension(linear(0), {5, 6.6}, {2, 5}, {8, 5}, o, "")},
        {"Dimensions", dimension(linear(0), {12, 6.6}, {11, 6}, {13, 5}, o, "")},
        // The bore's diameter, across the boss at 0.8 radians.
        {"Dimensions",
         dimension({zendral_model::DimKind::Diameter{}}, {6.045060064020748, 4.576034136349284}, o, o,
                   {3.954939935979252, 2.4239658636507158}, "")},
        // The hole at (8, 2), to its circle at -0.7 radians.
        {"Dimensions", dimension({zendral_model::DimKind::Radius{}}, {8, 2}, o, o,
                                 {8.239013183526403, 1.7986819727382215}, "4X <>")},
        // Notes.
        {"Notes", text("SECTION A-A", {10.8, -0.3}, 0.16)},
        {"Notes", text("FRONT VIEW", {4.1, -0.3}, 0.16)},
        {"Notes", EntityKind{zendral_model::Boxed<zendral_model::MText>(std::move(notes))}},
        // Title block.
        {"Title", closed_polyline({Vec2{14, -0.5}, Vec2{18, -0.5}, Vec2{18, 1.5}, Vec2{14, 1.5}})},
        {"Title", line({14, 0.7}, {18, 0.7})},
        {"Title", line({14, y1}, {18, y1})},
        {"Title", line({16, -0.5}, {16, y1})},
        {"Title", text("MOUNTING BRACKET", {14.15, 1}, 0.22)},
        {"Title", text("ZENDRAL SAMPLE  DWG NO. ZD-0001", {14.15, y2}, 0.12)},
        {"Title", text("SCALE 1:1", {14.15, -0.28}, 0.12)},
        {"Title", text("SHEET 1 OF 1", {16.15, -0.28}, 0.12)},
        // Border.
        {"Title",
         closed_polyline({Vec2{-0.5, -0.5}, Vec2{18, -0.5}, Vec2{18, 7.5}, Vec2{-0.5, 7.5}})},
    };
    // The array is const, so each kind is handed over as a const reference and not moved out of
    // the list.
    for (const auto& [layer_name, kind] : entities) {
        // Adding to model space cannot fail on a fresh drawing.
        (void)d.add(Space::model(), on(layer_name), kind);
    }
    return d;
}

} // namespace zendral_engine::sample
