// Building canvas meshes from display lists on the CPU; the upload to the
// GPU lives with the GL code (gpu_canvas.cpp).
#include "zendral_ui/gpu/gpu_mesh.hpp"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>

#include "zendral_render/outline.hpp"

namespace zendral_ui::gpu {

namespace {

using zendral_render::DisplayList;
using zendral_render::DPrim;

// Millimetres to points.
constexpr float kPointsPerMm = 3.78f;

// An element is put together on the stack and appended with one copy: a
// vector insert for each float and colour was most of a mesh build's time
// in a debug build.
template <std::size_t N>
struct Element {
    std::uint8_t bytes[N];
    std::size_t at = 0;

    // The GPU reads little-endian floats, as this machine stores them.
    Element& f32(float v) {
        std::memcpy(bytes + at, &v, 4);
        at += 4;
        return *this;
    }
    Element& rgba(std::array<std::uint8_t, 4> c) {
        std::memcpy(bytes + at, c.data(), 4);
        at += 4;
        return *this;
    }
    void append_to(std::vector<std::uint8_t>& out) const {
        const std::size_t end = out.size();
        out.resize(end + N);
        std::memcpy(out.data() + end, bytes, N);
    }
};

std::array<float, 2> rel(Vec2 p, Vec2 origin) {
    return {static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y)};
}

void put_vertex(std::vector<std::uint8_t>& out, Vec2 p, Vec2 origin,
                std::array<std::uint8_t, 4> c) {
    const auto q = rel(p, origin);
    Element<kLineStride> e;
    e.f32(q[0]).f32(q[1]).rgba(c).append_to(out);
}

void put_quad(std::vector<std::uint8_t>& out, std::array<float, 2> a, std::array<float, 2> b,
              std::array<std::uint8_t, 4> c, float width, float start) {
    Element<kQuadStride> e;
    e.f32(a[0]).f32(a[1]).f32(b[0]).f32(b[1]).rgba(c).f32(width).f32(start).append_to(out);
}

// The vertices of a primitive; empty when its range leaves its list.
std::span<const Vec2> vertices(const DisplayList& list, const DPrim& p) {
    const bool tris = p.kind == zendral_render::kTris || p.kind == zendral_render::kMask;
    const std::vector<Vec2>& v = tris ? list.tris : list.points;
    const std::uint64_t end = std::uint64_t{p.first} + p.count;
    if (end > v.size()) return {};
    return std::span<const Vec2>(v).subspan(p.first, p.count);
}

std::uint32_t count_of(const std::vector<std::uint8_t>& bytes, std::size_t stride) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(bytes.size() / stride, std::numeric_limits<std::uint32_t>::max()));
}

Cut counts(const MeshData& m) {
    return Cut{count_of(m.fills, kLineStride), count_of(m.lines, kLineStride),
               count_of(m.quads, kQuadStride)};
}

std::array<std::uint8_t, 4> rgba(Color32 c) {
    return {c.r, c.g, c.b, c.a};
}

// A highlighted path as quads whose start distances run on along it.
void highlight_path(MeshData& m, std::span<const Vec2> pts, Vec2 origin,
                    std::array<std::uint8_t, 4> c, float width) {
    double walked = 0.0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        put_quad(m.quads, rel(pts[i], origin), rel(pts[i + 1], origin), c, width,
                 static_cast<float>(walked));
        walked += std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
    }
}

// A speck's cell: its place on the grid of cells two specks wide, and its
// colour.
struct SpeckCell {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint32_t colour = 0;
    friend bool operator==(const SpeckCell&, const SpeckCell&) = default;
};

struct SpeckCellHash {
    std::size_t operator()(const SpeckCell& c) const {
        std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(c.y) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= c.colour * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// A speck a piece of a parallel build drew: its cell, and where its quad
// starts in the piece's quad bytes.
struct SpeckMark {
    SpeckCell cell;
    std::size_t quad = 0;
};

// The simplification of one build_mesh call: which speck cells are taken,
// and the vertices a polyline keeps.
class Simplifier {
  public:
    Simplifier(const MeshDetail& d, Vec2 origin)
        : speck_(std::isfinite(d.speck) && d.speck > 0.0 ? d.speck : 0.0), window_(d.window),
          origin_(origin) {}

    bool active() const { return speck_ > 0.0 || window_.has_value(); }

    // Whether a primitive with box `b` lies wholly outside the window.
    bool outside(const Bounds2& b) const {
        if (!window_) return false;
        return b.is_empty() || b.max.x < window_->min.x || b.min.x > window_->max.x ||
               b.max.y < window_->min.y || b.min.y > window_->max.y;
    }

    // Whether a primitive with box `b` is smaller than a speck both ways.
    bool tiny(const Bounds2& b) const {
        return speck_ > 0.0 && !b.is_empty() && b.width() < speck_ && b.height() < speck_;
    }

    // True the first time a speck of colour `c` falls in the cell of `p`:
    // then the speck is drawn, else it would stand beside one drawn already
    // within a point or two.
    bool take(Vec2 p, std::array<std::uint8_t, 4> c) {
        // Cells two specks wide: a speck is at most a point, at the coarsest
        // zoom the mesh serves half of one, so cells of two hold one speck
        // per screen point at most.
        const double cell = 2.0 * speck_;
        const double gx = std::floor((p.x - origin_.x) / cell);
        const double gy = std::floor((p.y - origin_.y) / cell);
        // Cells past 32-bit indices share their edge cell; such a list is
        // millions of screens wide and every speck there is one point anyway.
        constexpr double kEdge = 2147483647.0;
        const auto ix = static_cast<std::int64_t>(std::clamp(gx, -kEdge, kEdge));
        const auto iy = static_cast<std::int64_t>(std::clamp(gy, -kEdge, kEdge));
        std::uint32_t colour = 0;
        std::memcpy(&colour, c.data(), 4);
        last_ = Cell{ix, iy, colour};
        return cells_.insert(last_).second;
    }

    // The cell of the last speck asked about.
    const SpeckCell& last_cell() const { return last_; }

    // The vertices of a polyline to draw: those at least a speck from the
    // vertex kept before them, and always the first and the last.
    std::span<const Vec2> thin_out(std::span<const Vec2> v) {
        if (speck_ <= 0.0 || v.size() <= 2) return v;
        kept_.clear();
        kept_.push_back(v.front());
        const double s2 = speck_ * speck_;
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            const Vec2 d{v[i].x - kept_.back().x, v[i].y - kept_.back().y};
            if (d.x * d.x + d.y * d.y >= s2) kept_.push_back(v[i]);
        }
        kept_.push_back(v.back());
        return kept_;
    }

  private:
    using Cell = SpeckCell;
    double speck_;
    std::optional<Bounds2> window_;
    Vec2 origin_;
    std::unordered_set<Cell, SpeckCellHash> cells_;
    std::vector<Vec2> kept_;
    Cell last_;
};

} // namespace

std::vector<Chunk> batch_chunks(std::size_t bytes, std::size_t stride) {
    std::vector<Chunk> out;
    if (stride == 0) return out;
    const std::size_t step = kBatchElements * stride;
    for (std::size_t off = 0; off < bytes; off += step) {
        const std::size_t len = std::min(step, bytes - off);
        if (len < stride) continue;
        out.push_back(Chunk{off, static_cast<std::uint32_t>(len / stride)});
    }
    return out;
}

std::array<std::uint8_t, 4> prim_rgba(const DPrim& prim, std::array<std::uint8_t, 3> background) {
    const unsigned alpha =
        ((100u - std::min<unsigned>(prim.transparency, 90u)) * 255u + 50u) / 100u;
    std::array<std::uint8_t, 3> c = prim.rgb;
    if (prim.fg) {
        const double lum = (0.2126 * background[0] + 0.7152 * background[1] +
                            0.0722 * background[2]) / 255.0;
        const std::uint8_t v = lum < 0.5 ? 255 : 0;
        c = {v, v, v};
    }
    const auto pm = [alpha](std::uint8_t ch) {
        return static_cast<std::uint8_t>((ch * alpha + 127u) / 255u);
    };
    return {pm(c[0]), pm(c[1]), pm(c[2]), static_cast<std::uint8_t>(alpha)};
}

namespace {

// What a part of a list leaves for the parts after it in the stacking
// order: a segment draws its fills before its strokes, so a fill that comes
// after strokes (lines, wide lines, points) in the list starts a segment of
// its own, and the parts of a parallel build must know whether that happens
// where they meet.
struct Edges {
    bool fill_first = false; // a fill came before any stroke or mask
    Cut lead;                // the counts where that fill began
    bool stroked = false;    // strokes since the last cut, at the end
    bool cut = false;        // the part made a cut of its own
};

// The mesh of the primitives `prims` of `list`, with specks merged among
// them alone. With `marks`, every speck drawn is noted there in order.
MeshData mesh_of(const DisplayList& list, std::span<const DPrim> prims,
                 std::array<std::uint8_t, 3> background, bool lineweights, Vec2 origin,
                 const MeshDetail& detail, std::vector<SpeckMark>* marks,
                 Edges* edges = nullptr) {
    MeshData m;
    // Strokes since the last cut, and whether a fill, a stroke or a mask came
    // first. Specks count for neither: whether one is drawn depends on the
    // cells other parts took, and a speck is one point.
    bool stroked = false;
    std::optional<bool> fill_first;
    Cut lead;
    const auto stroke = [&] {
        stroked = true;
        if (!fill_first) fill_first = false;
    };
    Simplifier simplify(detail, origin);
    const bool simplifying = simplify.active();
    // Reserved up front so that building grows no list but the quads and
    // cuts (a simplified mesh uses less of it; the bytes are freed once
    // uploaded).
    std::size_t line_bytes = 0;
    std::size_t fill_vertices = 0;
    for (const DPrim& p : prims) {
        if (p.kind == zendral_render::kPolyline && p.count > 1) {
            line_bytes += (std::size_t{p.count} - 1) * 2 * kLineStride;
        } else if (p.kind == zendral_render::kTris || p.kind == zendral_render::kMask) {
            fill_vertices += p.count;
        }
    }
    m.lines.reserve(line_bytes);
    m.fills.reserve(std::min(fill_vertices, list.tris.size()) * kLineStride);
    const std::array<std::uint8_t, 4> mask{background[0], background[1], background[2], 255};
    // A primitive under a speck: one square at its centre, or nothing when
    // its cell already has one of its colour.
    const auto speck = [&](const Bounds2& b, std::array<std::uint8_t, 4> c, float w) {
        const Vec2 centre{(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0};
        if (simplify.take(centre, c)) {
            if (marks) marks->push_back(SpeckMark{simplify.last_cell(), m.quads.size()});
            const auto q = rel(centre, origin);
            put_quad(m.quads, q, q, c, w, 0.0f);
        }
    };

    for (const DPrim& p : prims) {
        std::span<const Vec2> v = vertices(list, p);
        const bool drawn_shape = p.kind == zendral_render::kPolyline || p.kind == zendral_render::kTris;
        Bounds2 box;
        if (simplifying && drawn_shape) {
            box = Bounds2::from_points(v);
            if (simplify.outside(box)) continue;
        }
        switch (p.kind) {
        case zendral_render::kPolyline: {
            if (v.size() < 2) break;
            const auto c = prim_rgba(p, background);
            // A width that is not a number fails the comparison and stays thin.
            float w = 1.0f;
            if (lineweights && p.width > 0.0f) w = std::clamp(p.width * kPointsPerMm, 1.0f, 12.0f);
            if (simplifying) {
                if (simplify.tiny(box)) {
                    speck(box, c, w);
                    break;
                }
                v = simplify.thin_out(v);
            }
            if (w > 1.0f) {
                for (std::size_t i = 0; i + 1 < v.size(); ++i) {
                    put_quad(m.quads, rel(v[i], origin), rel(v[i + 1], origin), c, w, 0.0f);
                }
            } else {
                for (std::size_t i = 0; i + 1 < v.size(); ++i) {
                    put_vertex(m.lines, v[i], origin, c);
                    put_vertex(m.lines, v[i + 1], origin, c);
                }
            }
            if (v.size() >= 2) stroke();
            break;
        }
        case zendral_render::kTris:
        case zendral_render::kMask: {
            std::array<std::uint8_t, 4> c = mask;
            if (p.kind == zendral_render::kMask) {
                m.cuts.push_back(counts(m)); // even for an empty mask
                stroked = false;
                if (!fill_first) fill_first = false;
            } else {
                c = prim_rgba(p, background);
                if (simplifying && v.size() >= 3 && simplify.tiny(box)) {
                    speck(box, c, 1.0f);
                    break;
                }
            }
            const std::size_t whole = v.size() / 3 * 3; // a partial triangle is dropped
            if (p.kind == zendral_render::kTris && whole > 0) {
                // Above the strokes before it: a new segment.
                if (stroked) {
                    m.cuts.push_back(counts(m));
                    stroked = false;
                }
                if (!fill_first) {
                    fill_first = true;
                    lead = counts(m);
                }
            }
            for (std::size_t k = 0; k < whole; ++k) put_vertex(m.fills, v[k], origin, c);
            break;
        }
        case zendral_render::kPoint: {
            if (v.empty()) break;
            if (detail.window && simplify.outside(Bounds2{v[0], v[0]})) break;
            const auto q = rel(v[0], origin);
            put_quad(m.quads, q, q, prim_rgba(p, background), 1.5f, 0.0f);
            stroke();
            break;
        }
        default: // construction lines and rays are drawn per view by the canvas
            break;
        }
    }
    if (edges) *edges = Edges{fill_first.value_or(false), lead, stroked, !m.cuts.empty()};
    return m;
}

} // namespace

MeshData build_mesh(const DisplayList& list, std::array<std::uint8_t, 3> background,
                    bool lineweights, Vec2 origin, const MeshDetail& detail) {
    return mesh_of(list, list.prims, background, lineweights, origin, detail, nullptr);
}

namespace {

// One piece of a parallel mesh build: its mesh, the specks it drew, and
// which of them a piece before it drew in the same cell already.
struct MeshPiece {
    MeshData mesh;
    Edges edges;
    std::vector<SpeckMark> marks;
    std::vector<std::uint8_t> dropped; // per mark
    // The marks' indices ordered by bucket, and where each bucket starts.
    std::vector<std::uint32_t> by_bucket;
    std::vector<std::uint32_t> bucket_start;
};

// Cells are shared out over this many buckets, each settled by one task.
constexpr std::size_t kSpeckBuckets = 256;

std::size_t bucket_of(const SpeckCell& c) {
    return SpeckCellHash{}(c) % kSpeckBuckets;
}

void sort_marks_by_bucket(MeshPiece& piece) {
    piece.bucket_start.assign(kSpeckBuckets + 1, 0);
    for (const SpeckMark& mark : piece.marks) ++piece.bucket_start[bucket_of(mark.cell) + 1];
    for (std::size_t b = 0; b < kSpeckBuckets; ++b)
        piece.bucket_start[b + 1] += piece.bucket_start[b];
    std::vector<std::uint32_t> at(piece.bucket_start.begin(), piece.bucket_start.end() - 1);
    piece.by_bucket.resize(piece.marks.size());
    for (std::size_t i = 0; i < piece.marks.size(); ++i)
        piece.by_bucket[at[bucket_of(piece.marks[i].cell)]++] = static_cast<std::uint32_t>(i);
    piece.dropped.assign(piece.marks.size(), 0);
}

// A speck stays only where no piece before its own drew one in its cell, as
// one build over the whole list would have it: cell by cell, the pieces in
// list order, the first speck wins.
void drop_repeated_specks(std::vector<MeshPiece>& pieces) {
    tbb::parallel_for(std::size_t{0}, kSpeckBuckets, [&](std::size_t b) {
        std::unordered_set<SpeckCell, SpeckCellHash> seen;
        for (MeshPiece& piece : pieces) {
            for (std::uint32_t k = piece.bucket_start[b]; k < piece.bucket_start[b + 1]; ++k) {
                const std::uint32_t i = piece.by_bucket[k];
                if (!seen.insert(piece.marks[i].cell).second) piece.dropped[i] = 1;
            }
        }
    });
}

// A piece's quad bytes without its dropped specks, and its cuts counting
// only the quads kept before them.
void remove_dropped(MeshPiece& piece) {
    if (std::find(piece.dropped.begin(), piece.dropped.end(), 1) == piece.dropped.end()) return;
    std::vector<std::uint8_t>& quads = piece.mesh.quads;
    std::vector<std::uint8_t> kept;
    kept.reserve(quads.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i < piece.marks.size(); ++i) {
        if (!piece.dropped[i]) continue;
        const std::size_t at = piece.marks[i].quad;
        kept.insert(kept.end(), quads.begin() + static_cast<std::ptrdiff_t>(from),
                    quads.begin() + static_cast<std::ptrdiff_t>(at));
        from = at + kQuadStride;
    }
    kept.insert(kept.end(), quads.begin() + static_cast<std::ptrdiff_t>(from), quads.end());
    // The dropped specks before a count, counted afresh for each: the first
    // fill's counts lie anywhere among the cuts.
    const auto less_dropped = [&](Cut& cut) {
        const std::size_t before = std::size_t{cut.quads} * kQuadStride;
        std::uint32_t gone = 0;
        for (std::size_t mark = 0; mark < piece.marks.size() && piece.marks[mark].quad < before;
             ++mark)
            gone += piece.dropped[mark];
        cut.quads -= gone;
    };
    std::size_t mark = 0;
    std::uint32_t gone = 0;
    for (Cut& cut : piece.mesh.cuts) {
        const std::size_t before = std::size_t{cut.quads} * kQuadStride;
        for (; mark < piece.marks.size() && piece.marks[mark].quad < before; ++mark)
            gone += piece.dropped[mark];
        cut.quads -= gone;
    }
    if (piece.edges.fill_first) less_dropped(piece.edges.lead);
    quads = std::move(kept);
}

std::uint32_t moved_on(std::uint32_t count, std::size_t before) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(
        std::size_t{count} + before, std::numeric_limits<std::uint32_t>::max()));
}

// The pieces' meshes one after another, each piece's cuts moved on by the
// elements before it; the byte lists copied side by side. A piece that
// begins with a fill after strokes of the pieces before it gets the cut
// there that one build over the whole list makes.
MeshData join_pieces(std::vector<MeshPiece>& pieces) {
    MeshData out;
    struct At {
        std::size_t lines = 0, fills = 0, quads = 0, cuts = 0;
    };
    std::vector<At> at(pieces.size() + 1);
    std::vector<std::uint8_t> opens(pieces.size(), 0); // a cut where the piece begins
    bool stroked = false;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Edges& e = pieces[k].edges;
        opens[k] = stroked && e.fill_first ? 1 : 0;
        stroked = opens[k] || e.cut ? e.stroked : stroked || e.stroked;
        const MeshData& m = pieces[k].mesh;
        at[k + 1] = At{at[k].lines + m.lines.size(), at[k].fills + m.fills.size(),
                       at[k].quads + m.quads.size(), at[k].cuts + opens[k] + m.cuts.size()};
    }
    const At& total = at.back();
    out.lines.resize(total.lines);
    out.fills.resize(total.fills);
    out.quads.resize(total.quads);
    out.cuts.resize(total.cuts);
    tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t k) {
        MeshData& m = pieces[k].mesh;
        const auto copy = [](const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to,
                             std::size_t offset) {
            if (!from.empty()) std::memcpy(to.data() + offset, from.data(), from.size());
        };
        copy(m.lines, out.lines, at[k].lines);
        copy(m.fills, out.fills, at[k].fills);
        copy(m.quads, out.quads, at[k].quads);
        // The cut comes where the piece's first fill begins.
        const Cut& lead = pieces[k].edges.lead;
        if (opens[k])
            out.cuts[at[k].cuts] = Cut{moved_on(lead.fills, at[k].fills / kLineStride),
                                       moved_on(lead.lines, at[k].lines / kLineStride),
                                       moved_on(lead.quads, at[k].quads / kQuadStride)};
        for (std::size_t c = 0; c < m.cuts.size(); ++c) {
            const Cut& cut = m.cuts[c];
            out.cuts[at[k].cuts + opens[k] + c] = Cut{moved_on(cut.fills, at[k].fills / kLineStride),
                                           moved_on(cut.lines, at[k].lines / kLineStride),
                                           moved_on(cut.quads, at[k].quads / kQuadStride)};
        }
        m = MeshData{}; // freed as soon as it is copied
    });
    return out;
}

} // namespace

MeshData build_mesh_parallel(const DisplayList& list, std::array<std::uint8_t, 3> background,
                             bool lineweights, Vec2 origin, const MeshDetail& detail,
                             std::size_t piece_prims) {
    const std::size_t n = list.prims.size();
    // A list of no more than a few pieces is cut into one piece a worker
    // (of kMinMeshPiece primitives at least), so that it is meshed on every
    // core rather than on one or two: a drawing of a hundred multiline texts
    // is some thirty thousand primitives, meshed in the frame that opens it.
    const std::size_t workers =
        static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    const std::size_t per = std::min(std::max<std::size_t>(piece_prims, 1),
                                     std::max(kMinMeshPiece, (n + workers - 1) / workers));
    if (n <= per) return build_mesh(list, background, lineweights, origin, detail);
    const std::span<const DPrim> all(list.prims);
    std::vector<MeshPiece> pieces((n + per - 1) / per);
    tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t k) {
        MeshPiece& piece = pieces[k];
        const std::size_t first = k * per;
        piece.mesh = mesh_of(list, all.subspan(first, std::min(per, n - first)), background,
                             lineweights, origin, detail, &piece.marks, &piece.edges);
    });
    const bool specks = std::any_of(pieces.begin(), pieces.end(),
                                    [](const MeshPiece& p) { return !p.marks.empty(); });
    if (specks) {
        tbb::parallel_for(std::size_t{0}, pieces.size(),
                          [&](std::size_t k) { sort_marks_by_bucket(pieces[k]); });
        drop_repeated_specks(pieces);
        tbb::parallel_for(std::size_t{0}, pieces.size(),
                          [&](std::size_t k) { remove_dropped(pieces[k]); });
    }
    return join_pieces(pieces);
}

namespace {

// The highlight of `prims` alone, on the calling thread.
MeshData highlight_of(const DisplayList& list, std::span<const std::uint32_t> prims, Color32 color,
                      bool outline_fills, Vec2 origin, float width) {
    MeshData m;
    const auto half = [](std::uint8_t c) { return static_cast<std::uint8_t>((c + 1) / 2); };
    const std::array<std::uint8_t, 4> c = rgba(color);
    const std::array<std::uint8_t, 4> fill{half(color.r), half(color.g), half(color.b),
                                           half(color.a)};
    for (const std::uint32_t i : prims) {
        if (i >= list.prims.size()) continue;
        const DPrim& p = list.prims[i];
        const std::span<const Vec2> v = vertices(list, p);
        switch (p.kind) {
        case zendral_render::kPolyline:
            if (v.size() >= 2) highlight_path(m, v, origin, c, width);
            break;
        case zendral_render::kTris:
        case zendral_render::kMask:
            if (p.kind == zendral_render::kMask || outline_fills) {
                for (const auto& loop : zendral_render::outline::fill_outlines(v)) {
                    highlight_path(m, loop, origin, c, width);
                }
            } else {
                const std::size_t whole = v.size() / 3 * 3;
                for (std::size_t k = 0; k < whole; ++k) put_vertex(m.fills, v[k], origin, fill);
            }
            break;
        case zendral_render::kPoint:
            if (!v.empty()) {
                const auto q = rel(v[0], origin);
                put_quad(m.quads, q, q, c, 3.0f, 0.0f);
            }
            break;
        default:
            break;
        }
    }
    return m;
}

} // namespace

MeshData build_highlight_mesh(const DisplayList& list, std::span<const std::uint32_t> prims,
                              Color32 color, bool outline_fills, Vec2 origin, float width,
                              std::size_t piece_prims) {
    const std::size_t n = prims.size();
    const std::size_t per = std::max<std::size_t>(piece_prims, 1);
    if (n <= per) return highlight_of(list, prims, color, outline_fills, origin, width);
    // Each primitive's highlight stands alone (no cuts, no specks shared
    // between primitives), so the pieces joined in order are the bytes of
    // one pass.
    std::vector<MeshData> pieces((n + per - 1) / per);
    tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t k) {
        const std::size_t first = k * per;
        pieces[k] = highlight_of(list, prims.subspan(first, std::min(per, n - first)), color,
                                 outline_fills, origin, width);
    });
    struct At {
        std::size_t fills = 0;
        std::size_t quads = 0;
    };
    std::vector<At> at(pieces.size() + 1);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        at[k + 1] = At{at[k].fills + pieces[k].fills.size(), at[k].quads + pieces[k].quads.size()};
    }
    MeshData out;
    out.fills.resize(at.back().fills);
    out.quads.resize(at.back().quads);
    tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t k) {
        const MeshData& m = pieces[k];
        if (!m.fills.empty())
            std::memcpy(out.fills.data() + at[k].fills, m.fills.data(), m.fills.size());
        if (!m.quads.empty())
            std::memcpy(out.quads.data() + at[k].quads, m.quads.data(), m.quads.size());
        pieces[k] = MeshData{}; // freed as soon as it is copied
    });
    return out;
}

void push_instance(std::vector<std::uint8_t>& bytes, std::array<float, 2> a,
                   std::array<float, 2> b, Color32 color, float width) {
    put_quad(bytes, a, b, rgba(color), width, 0.0f);
}

Vec2 mesh_origin(const Bounds2& bounds, Vec2 view_center, double visible_height) {
    if (bounds.max.x < bounds.min.x || bounds.max.y < bounds.min.y) return Vec2{0.0, 0.0};
    const double g = visible_height;
    const double size = std::max(bounds.width(), bounds.height());
    if (std::isfinite(view_center.x) && std::isfinite(view_center.y) && g > 0.0 &&
        size > 2000.0 * g) {
        const double step = 64.0 * g;
        return Vec2{std::round(view_center.x / step) * step, std::round(view_center.y / step) * step};
    }
    return bounds.center();
}

} // namespace zendral_ui::gpu
