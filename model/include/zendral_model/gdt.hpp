// Feature control frames: the characteristic symbols, the frame text (cells
// split by "%%v", rows by "^J", symbols as letters of the GDT font inside
// "{\Fgdt;...}"), and the layout of a frame into boxes, texts and symbol
// strokes.
//
//   auto rows = gdt::parse_frame("{\\Fgdt;j}%%v.05");  // [[Symbol position], [Text ".05"]]
//   GdtLayout l = gdt::layout_frame(text, measure, x, y, angle, height, gap);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

// One of the 19 symbols of the GDT font. Values 15 to 17 are the material
// conditions that a tolerance or datum cell may carry.
struct GdtSymbol {
    enum Value : std::uint8_t {
        position,
        concentricity,
        symmetry,
        parallelism,
        perpendicularity,
        angularity,
        cylindricity,
        flatness,
        circularity,
        straightness,
        surfaceprofile,
        lineprofile,
        circularrunout,
        totalrunout,
        diameter,
        mmc,
        lmc,
        rfs,
        projected,
    };
    static constexpr std::size_t kCount = 19;

    Value value = position;

    constexpr GdtSymbol() = default;
    constexpr GdtSymbol(Value v) : value(v) {}

    // The symbol a word names: its keyword or another accepted word, with
    // spaces, hyphens and underscores dropped and case ignored ("True
    // Position", "CIRCULAR-RUNOUT", "Ø"). None for anything else.
    static std::optional<GdtSymbol> parse(std::string_view word);
    // The symbol drawn by this letter of the GDT font: a to u except o and q.
    static std::optional<GdtSymbol> from_code(char32_t c);

    // The symbol's letter in the GDT font ('j' for position).
    char letter() const;
    // The symbol's keyword ("position", "surfaceprofile", "mmc"...).
    std::string_view keyword() const;

    bool is_material() const { return value == mmc || value == lmc || value == rfs; }

    friend bool operator==(GdtSymbol, GdtSymbol) = default;
};

// One run of a cell: a non-empty piece of literal text or one symbol.
struct GdtRun {
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Symbol {
        GdtSymbol symbol;
        friend bool operator==(Symbol, Symbol) = default;
    };
    std::variant<Text, Symbol> v;

    friend bool operator==(const GdtRun&, const GdtRun&) = default;
};

using GdtCell = std::vector<GdtRun>;
using GdtRow = std::vector<GdtCell>;

// Structured input of a frame, as the feature-control-frame command gathers it.
struct GdtTol {
    std::string value;
    bool diameter = false;
    std::optional<std::string> material; // a word for mmc, lmc or rfs
};

struct GdtDatum {
    std::string letter;
    std::optional<std::string> material;
};

struct GdtLine {
    std::optional<GdtSymbol> symbol;
    std::optional<GdtTol> tol1;
    std::optional<GdtTol> tol2;
    std::vector<GdtDatum> datums; // the first three are used
};

struct GdtFrame {
    std::vector<GdtLine> lines; // the first eight are used
    std::string height;         // projected tolerance zone height
    std::string datum_id;
    bool projected = false;
};

// One drawing primitive of a laid-out frame.
struct GdtPrim {
    struct Path { // open polyline; a closed figure repeats its first point
        std::vector<Vec2> points;
        friend bool operator==(const Path&, const Path&) = default;
    };
    struct Circle {
        double radius = 0.0;
        Vec2 center;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    struct Arc { // counter-clockwise from start to end, radians
        double radius = 0.0;
        double start = 0.0;
        double end = 0.0;
        Vec2 center;
        friend bool operator==(const Arc&, const Arc&) = default;
    };
    struct Triangle { // filled, tip first
        Vec2 a;
        Vec2 b;
        Vec2 c;
        friend bool operator==(const Triangle&, const Triangle&) = default;
    };
    std::variant<Path, Circle, Arc, Triangle> v;

    friend bool operator==(const GdtPrim&, const GdtPrim&) = default;
};

// A run of text placed in a frame: lower left corner, height and rotation.
struct GdtText {
    std::string text;
    Vec2 position;
    double height = 0.0;
    double rotation = 0.0;
    friend bool operator==(const GdtText&, const GdtText&) = default;
};

// A frame laid out in world coordinates.
struct GdtLayout {
    std::vector<GdtPrim> lines;   // box edges, each a path of two points
    std::vector<GdtPrim> symbols; // symbol strokes, in run order
    std::vector<GdtText> texts;   // in run order
    Bounds2 bounds;               // of the boxes
};

// The width of a text drawn at a height.
using GdtMeasure = std::function<double(std::string_view text, double height)>;

namespace gdt {

inline constexpr std::size_t kMaxRows = 8;
inline constexpr std::size_t kMaxCells = 12;

// Rows of cells of runs; at least one row, each with at least one cell (cells
// may be empty). Never fails: formatting codes it does not know are kept as
// text, and a ninth row or an unfinished code ends the parse.
std::vector<GdtRow> parse_frame(std::string_view text);

// User text made safe inside a cell: braces and backslashes escaped, row
// breaks turned to spaces, "%" doubled into "%%%"; at most 256 characters.
std::string escape(std::string_view text);

// The frame text of structured input; the empty text for an empty frame.
std::string compose_frame(const GdtFrame& frame);

// The strokes that draw a symbol in the unit square (origin at lower left).
std::vector<GdtPrim> symbol_prims(GdtSymbol symbol);

// A primitive with every point mapped, radii scaled, and arc angles turned by
// the rotation (brought into [0, 2π)).
GdtPrim map_prim(const GdtPrim& prim, double scale, double rotation,
                 const std::function<Vec2(Vec2)>& map);

// Lays a frame out around the insertion point, which sits at the vertical
// middle of the first row's left edge; rows are twice the text height tall.
// Out-of-range heights, gaps, angles and points fall back to fixed values;
// never fails.
GdtLayout layout_frame(std::string_view text, const GdtMeasure& measure, double x, double y,
                       double rotation, double height, double gap);

} // namespace gdt

} // namespace zendral_model
