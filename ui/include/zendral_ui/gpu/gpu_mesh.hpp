// Display lists as GPU meshes: the vertex bytes the canvas's GPU pipelines
// draw, built on the CPU and uploaded once.
//
// A mesh holds three byte lists (thin lines, filled triangles, quad
// instances for wide lines and points) with coordinates relative to a mesh
// origin, and the cuts where a background-coloured mask began or a fill
// followed strokes, so that what lies before either is drawn below it: the
// canvas paints in the list's order, as every other output does.
//
//   const Vec2 origin = gpu::mesh_origin(list.bounds, view.center, visible_height);
//   gpu::MeshData mesh = gpu::build_mesh(list, background, lineweights, origin);
//   mesh.upload_now(faults.get());   // with the GL context current
//
// GL types stay out of this header: a buffer name is a std::uint32_t.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::gpu {

class GpuFaults;

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

// Bytes per line vertex (x, y as floats, RGBA) and per quad instance (a, b,
// RGBA, width in points, start distance along the path in world units).
inline constexpr std::size_t kLineStride = 12;
inline constexpr std::size_t kQuadStride = 28;
// Elements per vertex buffer at most; a multiple of 6, so no buffer splits a
// segment or a triangle.
inline constexpr std::size_t kBatchElements = 4'194'300;

// One GPU vertex buffer, deleted with its owner while the context that made
// it is current (a buffer of an ended context is only forgotten).
class Buffer {
  public:
    Buffer() = default;
    Buffer(std::uint32_t name, std::uint64_t context) : name_(name), context_(context) {}
    Buffer(Buffer&& o) noexcept : name_(o.name_), context_(o.context_) { o.name_ = 0; }
    Buffer& operator=(Buffer&& o) noexcept;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    std::uint32_t name() const { return name_; }
    std::uint64_t context() const { return context_; }

  private:
    std::uint32_t name_ = 0;
    std::uint64_t context_ = 0;
};

// One uploaded buffer and how many elements it holds: vertices for lines and
// fills, instances for quads.
struct Batch {
    Buffer buffer;
    std::uint32_t count = 0;
};

struct Uploaded {
    std::vector<Batch> lines;
    std::vector<Batch> fills;
    std::vector<Batch> quads;
};

// The element counts at the moment a mask began, or a fill after strokes.
struct Cut {
    std::uint32_t fills = 0; // vertices
    std::uint32_t lines = 0; // vertices
    std::uint32_t quads = 0; // instances
    friend bool operator==(const Cut&, const Cut&) = default;
};

struct MeshData {
    std::vector<std::uint8_t> lines; // line vertices, two per segment
    std::vector<std::uint8_t> fills; // line vertices, three per triangle
    std::vector<std::uint8_t> quads; // quad instances
    std::vector<Cut> cuts;
    std::optional<Uploaded> uploaded; // none until uploaded

    // Puts the byte lists into vertex buffers of the current GL context, in
    // batches of at most `kBatchElements`, and frees the byte lists; the cuts
    // stay. GL errors go to `faults` when given.
    void upload_now(GpuFaults* faults);
};

// One chunk of a byte list: where it starts and how many whole elements it
// holds.
struct Chunk {
    std::size_t offset = 0;
    std::uint32_t count = 0;
    friend bool operator==(const Chunk&, const Chunk&) = default;
};
// How `bytes` bytes of elements `stride` wide split into buffers; a last
// piece shorter than one element is left out.
std::vector<Chunk> batch_chunks(std::size_t bytes, std::size_t stride);

// The RGBA bytes of a primitive, premultiplied; a primitive with the
// contrast flag is white on a dark background and black on a light one.
std::array<std::uint8_t, 4> prim_rgba(const zendral_render::DPrim& prim,
                                      std::array<std::uint8_t, 3> background);

// How much of a list the canvas's mesh needs for the views it serves, so
// that the work of drawing it follows the screen rather than the drawing.
// The default keeps everything, vertex for vertex.
struct MeshDetail {
    // World units of one screen point at the finest zoom the mesh is drawn
    // at; 0 or not finite: no simplification. A polyline or triangle
    // primitive whose box is smaller than this both ways is drawn as a speck
    // one point square (as wide as its line) at its centre, one speck per
    // cell of twice this size and colour, so at most one per screen point
    // and colour at any zoom the mesh serves; a polyline's vertices closer than this to the vertex kept
    // before them are left out (its last vertex always stays).
    double speck = 0.0;
    // Primitives whose boxes lie wholly outside this area are left out;
    // none: the whole list. Masks always stay (they cut the stacking order).
    std::optional<Bounds2> window;
};

// The mesh of a list. Construction lines and rays are left out (the canvas
// draws them itself for each view); polylines wider than a point with
// `lineweights` become quads, others thin lines. `detail` simplifies the
// mesh for the screen; exported and plotted pictures never come from a mesh.
MeshData build_mesh(const zendral_render::DisplayList& list, std::array<std::uint8_t, 3> background,
                    bool lineweights, Vec2 origin, const MeshDetail& detail = {});

// Primitives per piece of a parallel mesh build, and the fewest a piece is
// cut down to so that a smaller list still has a piece for every worker.
inline constexpr std::size_t kMeshPiece = 16384;
inline constexpr std::size_t kMinMeshPiece = 4096;

// The same mesh as build_mesh's, byte for byte, built on every core: the
// list cut into pieces of `piece_prims` primitives (fewer, down to
// kMinMeshPiece, where that gives every worker one), each meshed on its own
// and the pieces joined in order; a speck in a cell that a piece before
// drew one in already is left out, as one pass over the whole list leaves
// it out. A list of one piece is meshed on the calling thread.
MeshData build_mesh_parallel(const zendral_render::DisplayList& list,
                             std::array<std::uint8_t, 3> background, bool lineweights, Vec2 origin,
                             const MeshDetail& detail = {}, std::size_t piece_prims = kMeshPiece);

// The highlight of the primitives `prims` of `list` in one premultiplied
// colour, as quads `width` points wide whose start distances run on along
// each path (for dashes) and fills in half that colour; with
// `outline_fills`, triangles are outlined instead of filled. Masks are always
// outlined. Indices outside the list are skipped. More than `piece_prims`
// primitives are meshed on every core, a piece each, and joined in order:
// the same bytes as one pass.
MeshData build_highlight_mesh(const zendral_render::DisplayList& list,
                              std::span<const std::uint32_t> prims, Color32 color,
                              bool outline_fills, Vec2 origin, float width,
                              std::size_t piece_prims = kMeshPiece);

// Appends one quad instance with start distance 0; `a` and `b` relative to
// the mesh origin.
void push_instance(std::vector<std::uint8_t>& bytes, std::array<float, 2> a,
                   std::array<float, 2> b, Color32 color, float width);

// The point mesh coordinates are relative to: the centre of the list's
// bounds, unless the list is larger than 2000 visible heights and the view is
// known, when it is the view centre rounded to steps of 64 visible heights,
// so that 32-bit coordinates stay precise where the user looks. Empty
// bounds give (0, 0). `visible_height` is in world units.
Vec2 mesh_origin(const Bounds2& bounds, Vec2 view_center, double visible_height);

} // namespace zendral_ui::gpu
