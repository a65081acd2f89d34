// Icons drawn in code: a few strokes, arcs, dots and filled shapes on a
// 24 × 24 design grid, in the theme's icon colours, so they follow the light
// and dark themes and stay sharp at any size.
//
//   icons::paint(draw_list, {x, y, x + 18, y + 18}, icons::Icon::Grid, false);
//
// `shapes` gives the same artwork as a list of toolkit shapes, and
// `describe_control` gives a hand-painted control its accessible label and
// its entry in the control channel's list of visible controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_geom/vec.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/chrome/theme.hpp"

struct ImDrawList;

namespace zendral_ui::icons {

// The number of a variant is its identity, which interface tables store, so
// each variant keeps its number as more are drawn.
enum class Icon : std::uint8_t {
    New = 0,
    Open = 1,
    Save = 2,
    SaveAs = 3,
    Undo = 4,
    Redo = 5,
    Plot = 6,
    Publish = 7,
    PageSetup = 8,
    Preview = 9,
    Import = 10,
    Export = 11,
    Attach = 12,
    Share = 13,
    ZoomWindow = 14,
    Pan = 15,
    Orbit = 16,
    ZoomExtents = 17,
    Properties = 18,
    Blocks = 19,
    Layers = 20,
    Help = 21,
    Line = 22,
    Polyline = 23,
    Circle = 24,
    Arc = 25,
    Rectangle = 26,
    Polygon = 27,
    Ellipse = 28,
    Spline = 29,
    Point = 30,
    ConstructionLine = 31,
    Ray = 32,
    Donut = 33,
    RevisionCloud = 34,
    Hatch = 35,
    Gradient = 36,
    Boundary = 37,
    Region = 38,
    Wipeout = 39,
    Table = 40,
    Text = 41,
    MText = 42,
    Move = 43,
    Copy = 44,
    Rotate = 45,
    Scale = 46,
    Mirror = 47,
    Offset = 48,
    Trim = 49,
    Extend = 50,
    Fillet = 51,
    Chamfer = 52,
    Explode = 53,
    Erase = 54,
    Stretch = 55,
    ArrayRect = 56,
    ArrayPolar = 57,
    Break = 58,
    Join = 59,
    Lengthen = 60,
    MatchProp = 61,
    DimLinear = 62,
    DimAligned = 63,
    DimRadius = 64,
    DimDiameter = 65,
    DimAngular = 66,
    DimArc = 67,
    DimOrdinate = 68,
    DimBaseline = 69,
    DimContinue = 70,
    QuickDim = 71,
    Multileader = 72,
    AddLeader = 73,
    RemoveLeader = 74,
    AlignLeaders = 75,
    CreateBlock = 76,
    InsertBlock = 77,
    BlockEditor = 78,
    DefineAttributes = 79,
    LayerProperties = 80,
    LayerOff = 81,
    LayerIsolate = 82,
    LayerFreeze = 83,
    LayerLock = 84,
    LayerMatch = 85,
    LayerMakeCurrent = 86,
    LayerPrevious = 87,
    LightOn = 88,
    LightOff = 89,
    Locked = 90,
    Unlocked = 91,
    Thawed = 92,
    Frozen = 93,
    Grid = 94,
    Snap = 95,
    Ortho = 96,
    Polar = 97,
    ObjectSnap = 98,
    ObjectTracking = 99,
    Lineweight = 100,
    Transparency = 101,
    Isometric = 102,
    DynamicInput = 103,
    QuickProperties = 104,
    Settings = 105,
    AnnotationVisibility = 106,
    Workspace = 107,
    ChevronDown = 108,
    ChevronUp = 109,
    ChevronLeft = 110,
    ChevronRight = 111,
    Plus = 112,
    Tiles = 113,
    Close = 114,
    Find = 115,
    Menu = 116,
    AutoConstrain = 117,
    Coincident = 118,
    Parallel = 119,
    Perpendicular = 120,
    Horizontal = 121,
    Vertical = 122,
    Tangent = 123,
    Concentric = 124,
    Equal = 125,
    Padlock = 126,
    MeasureDistance = 127,
    Ruler = 128,
    Area = 129,
    List = 130,
    PickAdd = 131,
    SelectObjects = 132,
    QuickSelect = 133,
    NewLayer = 134,
    DeleteLayer = 135,
    SetCurrentLayer = 136,
};

// A short text of an icon (a figure, a badge, a letter), centred on `at`
// in screen points, in the toolkit's proportional font at `size` points.
struct Glyph {
    zendral_geom::Vec2 at;
    float size = 0.0f;
    Color32 color;
    std::string text;
};

// The drawing state of one icon: where the shapes go, the frame and the
// colours. Every operation takes design units of the 24 × 24 grid.
struct Pen {
    canvas::Shapes* painter = nullptr;
    canvas::Rect rect;
    float width = 1.0f; // stroke width in pixels
    Color32 ink;
    Color32 accent;
    Color32 dot_color;
    // Where `text` puts its glyphs; texts are left out when it is null.
    std::vector<Glyph>* glyphs = nullptr;

    // The screen point of a design point.
    zendral_geom::Vec2 at(double x, double y) const;
    double scale() const;

    void c(Color32 color, double cx, double cy, double r) const;
    void l(double x1, double y1, double x2, double y2) const;
    void la(double x1, double y1, double x2, double y2) const;
    // Degrees, counter-clockwise on the screen; a1 may be below a0.
    void arc(Color32 color, double cx, double cy, double r, double a0, double a1) const;
    void dot(double x, double y) const;
    void poly(const std::vector<zendral_geom::Vec2>& pts, bool closed, Color32 color) const;
    // The text centred on (x, y) at size × scale points.
    void text(std::string_view text, Color32 color, double x, double y, double size) const;
    void arrow_tip(Color32 color, double x, double y, double dx, double dy) const;
    void fill_rect(Color32 color, double x, double y, double w, double h) const;
    // A filled disc (the lattice dots of the snap icon).
    void disc(Color32 color, double cx, double cy, double r) const;
};

// Stroke width for an icon of that width: width / 16, kept within 1.0 … 1.6.
float stroke_width(float icon_width);

// Every icon, in number order.
inline constexpr int kIconCount = 137;

// The artwork of the icon in the rectangle (its height is not consulted),
// in the colours of the theme in force; faded to 40 % when disabled (the
// bulbs, the sun, the snowflake and the layer padlocks take dim colours of
// their own). Shapes first, texts painted over them.
struct Artwork {
    canvas::Shapes shapes;
    std::vector<Glyph> glyphs;
};
Artwork artwork(const canvas::Rect& rect, Icon icon, bool disabled);
// The shapes of the artwork alone.
canvas::Shapes shapes(const canvas::Rect& rect, Icon icon, bool disabled);

// Paints the icon into the draw list.
void paint(ImDrawList* painter, const canvas::Rect& rect, Icon icon, bool disabled);

// What a click on an icon button did this frame.
struct ButtonResponse {
    bool clicked = false; // primary button released over it, or activated by keyboard
    bool hovered = false;
};

// A square icon button of side `size` at the toolkit's cursor: no fill at
// rest, a hover and a selected fill, a focus ring while it holds the keyboard
// focus, the icon inset by 8 %, the translated label as tooltip and
// accessible name. The control channel lists it under the English label.
ButtonResponse button(Icon icon, std::string_view label, bool selected, float size);

// Gives the toolkit item drawn last (a control its caller painted) its
// accessible label, a focus ring while it holds the keyboard focus, and its
// entry in the control channel's list: kind "tab" or "button", `selected`
// absent for a plain button.
void describe_control(std::string_view label, std::optional<bool> selected, bool tab);

} // namespace zendral_ui::icons
