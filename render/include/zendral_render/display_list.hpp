// The display list: every picture of a drawing (canvas, snap and pick tests,
// previews, PNG, SVG, PDF and plotter output) is drawn from this one value,
// and the Builder through which all drawing code appends to it.
//
// A list is flat: primitives index two shared vertex lists, `points` (polyline,
// point and infinite-line vertices) and `tris` (filled triangles, three
// vertices each), so whole drawings stay in a few large arrays that merge
// cheaply and upload to the GPU in one piece.
//
//   Builder b(options);
//   b.polyline(ctx, ink, pts, 0.25f);   // kind 2, mapped by ctx.transform
//   DisplayList list = std::move(b.list);
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zendral_color/color.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_model {
struct PlotStyleTable;
}
namespace zendral_fonts {
struct Shaped;
}

namespace zendral_render {

using zendral_model::Handle;
using zendral_geom::Bounds2;
using zendral_geom::Mat3;
using zendral_geom::Vec2;

struct Ctx;
namespace plotstyle {
struct Styler;
}
namespace detail {
struct InsertCache;
struct ModelBoxes;
} // namespace detail

// A resolved drawing colour. `fg` marks palette index 7, which consumers draw
// black on light backgrounds and white on dark ones; `aci` is the palette index
// the colour came from, 0 for a true colour.
struct Ink {
    bool fg = false;
    zendral_color::Rgb rgb;
    std::uint8_t aci = 0;
    friend bool operator==(const Ink&, const Ink&) = default;
};

namespace pen {
// The end, join and fill codes of the plot style that governed a primitive,
// numbered like the plot style's EndStyle, JoinStyle and FillStyle.
struct Pen {
    std::uint8_t end = 0;
    std::uint8_t join = 0;
    std::uint8_t fill = 0;
    friend bool operator==(const Pen&, const Pen&) = default;
};
} // namespace pen

// Primitive kinds; the codes are part of the interface.
enum PrimKind : std::uint8_t {
    kXLine = 0,    // points: base point, unit direction; infinite both ways
    kRay = 1,      // points: base point, unit direction; infinite forwards
    kPolyline = 2, // points: two or more vertices
    kTris = 3,     // tris: three vertices per triangle
    kMask = 4,     // tris: painted in the background colour (wipeouts)
    kPoint = 5,    // points: one vertex
};

struct DPrim {
    std::uint64_t handle = 0; // entity the primitive belongs to; 0 for none
    float width = 0.0f;       // millimetres, polylines only
    std::uint32_t first = 0;  // in `tris` for kTris and kMask, else in `points`
    std::uint32_t count = 0;
    std::array<std::uint8_t, 3> rgb{};
    std::uint8_t transparency = 0; // percent, 0..90
    std::uint8_t kind = kPolyline;
    bool fg = false;
    friend bool operator==(const DPrim&, const DPrim&) = default;
};

// A glyph drawn as triangles, remembered as real text for PDF output.
struct PlotText {
    // `prim` values that name no primitive: still to be linked to one after a
    // viewport's clip, and cut by that clip (drawn as triangles only).
    static constexpr std::uint32_t kRelink = 0xFFFFFFFFu;
    static constexpr std::uint32_t kCut = 0xFFFFFFFEu;

    Bounds2 bounds; // of the glyph primitive's finite vertices
    std::shared_ptr<const std::vector<std::uint8_t>> font;
    std::uint32_t face = 0;
    std::uint32_t outline = 0;
    Vec2 origin;
    std::array<double, 4> matrix{}; // columns, for a 1000-unit em
    char32_t ch = 0;
    std::uint32_t gid = 0;
    std::uint32_t prim = 0;
    std::uint32_t vertices = 0;
    friend bool operator==(const PlotText&, const PlotText&) = default;
};

struct DisplayList {
    std::optional<paper::Sheet> sheet; // the layout's paper; none for model space
    std::vector<DPrim> prims;          // in drawing order
    std::vector<Vec2> points;
    std::vector<Vec2> tris;
    std::vector<std::uint32_t> layers; // per primitive while plotting; kNoLayer for none
    std::vector<PlotText> texts;       // while plotting
    std::vector<pen::Pen> pens;        // per primitive; may be shorter (missing rows are 0 0 0)
    Bounds2 bounds;                    // of every finite vertex appended
    std::uint64_t inserts = 0;         // block-expansion work spent
    // Primitives and vertices that block contents put in the list, against
    // kHeldBudget.
    std::uint64_t held = 0;

    static constexpr std::uint32_t kNoLayer = 0xFFFFFFFFu;
};

// What every caller of the renderer fills in.
struct Options {
    // Output rectangle looked at: hatch lines are made for it, and block
    // instances that lie outside it (by their blocks' boxes) are left out.
    std::optional<Bounds2> window;
    std::optional<Handle> skip_viewport; // viewport whose contents are not drawn
    // Chord tolerance, output units; block instances closer than this to one
    // drawn already with the same look are left out.
    double tolerance = 0.001;
    double min_pattern = 0.0;            // minimum linetype pattern length, output units
    double point_view = 0.0;             // reference height for relative point sizes
    std::shared_ptr<const zendral_model::PlotStyleTable> plot_styles;
    std::shared_ptr<const std::atomic<bool>> cancel; // set: skip every further entity
    // Set: the block-expansion work of a series of builds that answer one
    // question together (the outlines of a selection), which then share one
    // budget however many references they draw.
    std::shared_ptr<std::atomic<std::uint64_t>> budget;
    // A plot fitted to what it draws: the page's chord tolerance over the
    // diagonal of its printable area, both in paper units; 0 otherwise.
    // Texts drawn for it know the page shows them no larger than fits, and
    // keep their glyphs only where they can show (see TextView::fitted).
    double fitted = 0.0;
    bool text = true;
    bool fill = true;
    bool lineweights = true;
    bool transparency = true;
};

// Appends primitives to one list; a builder and its list belong to one thread.
struct Builder {
    DisplayList list;
    Options opts;
    const plotstyle::Styler* styler = nullptr;            // shared, read-only, outlives the build
    std::atomic<std::uint64_t>* shared_inserts = nullptr; // parallel builds' budget
    std::atomic<std::uint64_t>* shared_held = nullptr;    // and their share of kHeldBudget
    bool plot = false;                                    // building for plotted output
    std::uint8_t transparency = 0;                        // of the primitives appended now
    std::optional<std::size_t> named; // named plot style of the entity drawn now
    // Block references whose block was already drawn in this build with the
    // same placement shape and inherited properties copy that drawing, moved,
    // instead of drawing the block's entities again (see insert.cpp). Off only
    // to compare with the plain expansion.
    bool share_blocks = true;
    std::shared_ptr<detail::InsertCache> insert_cache; // made on first use
    // Model space measured once for all the viewports of a layout build
    // (see viewport.cpp); made by the first viewport drawn.
    std::shared_ptr<const detail::ModelBoxes> model_boxes;

    Builder() = default;
    explicit Builder(Options o) : opts(std::move(o)) {}

    // One point primitive, even at a non-finite position.
    void point(const Ctx& ctx, const Ink& ink, Vec2 p);
    // One polyline; nothing for fewer than 2 points.
    void polyline(const Ctx& ctx, const Ink& ink, std::span<const Vec2> pts, float width);
    // One triangle primitive from vertices mapped by `m` and tagged with
    // `handle`; nothing for fewer than 3 vertices.
    void tris_at(Handle handle, const Ink& ink, std::span<const Vec2> tris, const Mat3& m);
    // A shaped text run: its strokes as polylines of `width`, then its glyph
    // contours filled (outline-font glyphs through the glyph mesh cache) when
    // fills are shown and the drawing's TEXTFILL is not 0, else outlined.
    // While plotting each filled font glyph is also recorded as a PlotText.
    void shaped(const Ctx& ctx, const Ink& ink, const zendral_fonts::Shaped& run, float width);
};

// One primitive from vertices already in output coordinates, with the
// template's handle, width, colour, transparency and fg. Needs 2 vertices for a
// polyline, 3 for the triangle kinds, 1 otherwise. No pen row is recorded.
void push_raw(Builder& b, const DPrim& tmpl, std::uint8_t kind, std::span<const Vec2> vertices);

// Appends the whole source to the destination, indices re-based, so appending
// lists in order reproduces their drawing order. The destination's sheet stays.
void append(DisplayList& dst, DisplayList&& src);
// Appends the parts in order as one append after another would, the
// primitives and vertices copied side by side on every core; the parts are
// left empty.
void append_all(DisplayList& dst, std::vector<DisplayList>& parts);

} // namespace zendral_render
