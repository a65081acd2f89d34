// Display lists on the canvas: primitive colours, infinite lines clipped to
// the view, whole lists and highlights as toolkit shapes, the index from
// handles to primitives, highlight lists of their own and mesh keys.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "canvas_paint.hpp"
#include "siphash.hpp"
#include "zendral_render/outline.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas.hpp"

namespace zendral_ui::canvas {

using zendral_render::PrimKind;

// Yields a colour with premultiplied alpha. A foreground primitive ignores its own rgb and takes
// white on a dark background, black on a light one: a background of 33, 40, 48 has a luminance of
// about 0.15 and gives white.
Color32 prim_color32(const DPrim& prim, std::array<std::uint8_t, 3> bg) {
    std::array<std::uint8_t, 3> c = prim.rgb;
    if (prim.fg) {
        const double lum = (0.2126 * bg[0] + 0.7152 * bg[1] + 0.0722 * bg[2]) / 255.0;
        const std::uint8_t v = lum < 0.5 ? 255 : 0;
        c = {v, v, v};
    }
    // Transparency is a percentage capped at 90, so a primitive never vanishes entirely. 50 gives
    // (50 * 255 + 50) / 100 = 128, and anything from 90 up gives 26.
    const unsigned alpha =
        ((100u - std::min<unsigned>(prim.transparency, 90u)) * 255u + 50u) / 100u;
    if (alpha == 255u) return Color32{c[0], c[1], c[2], 255};
    // Computes ch * alpha / 255 rounded to nearest without a division: 255 at alpha 128 gives t =
    // 32768, then (32768 + 128) >> 8 = 128.
    const auto pm = [alpha](std::uint8_t ch) {
        const unsigned t = ch * alpha + 128u;
        return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    };
    return Color32{pm(c[0]), pm(c[1]), pm(c[2]), static_cast<std::uint8_t>(alpha)};
}

std::pair<Vec2, Vec2> clip_infinite(const ViewMap& view, bool ray, Vec2 base, Vec2 direction) {
    const Bounds2 vis = view.visible();
    Vec2 m{0.0, 0.0};
    double w = 0.0;
    double h = 0.0;
    if (!vis.is_empty()) {
        m = vis.center();
        w = vis.width();
        h = vis.height();
    }
    // The distance to the view's centre plus twice its width and height reaches past every visible
    // point, provided `direction` has unit length; it is not normalised here. For a base at the
    // centre of a 100 by 50 view this is 300, while the corners are about 56 away. An empty view
    // leaves only the distance from the base to the origin.
    const double e = (base - m).len() + 2.0 * (w + h);
    const Vec2 start = ray ? base : base - direction * e;
    const Vec2 end = base + direction * e;
    return {view.to_screen(start), view.to_screen(end)};
}

std::span<const Vec2> prim_vertices(const DisplayList& list, const DPrim& prim) {
    const bool tris = prim.kind == zendral_render::kTris || prim.kind == zendral_render::kMask;
    const std::vector<Vec2>& src = tris ? list.tris : list.points;
    // Summed in 64 bits so that a large `first` plus `count` cannot wrap round and pass the test.
    // A range outside the list gives an empty span, which callers must expect.
    const std::uint64_t end = static_cast<std::uint64_t>(prim.first) + prim.count;
    if (end > src.size()) return {};
    return std::span<const Vec2>(src).subspan(prim.first, prim.count);
}

namespace {

bool overlaps(const Bounds2& a, const Bounds2& b) {
    // Touching edges count as overlap, so the flat bounds of a horizontal or vertical line are not
    // rejected for having no area.
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// Triangles three vertices at a time (a remainder is dropped) into one mesh.
void add_triangles(Mesh& mesh, const ViewMap& view, std::span<const Vec2> v, Color32 color) {
    const std::size_t whole = v.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; ++i) {
        // The index is taken before the vertex is appended and counts from the mesh's present
        // size, so further triangles can be added to a mesh that already holds some.
        mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
        mesh.vertices.push_back(view.to_screen(v[i]));
        mesh.colors.push_back(color);
    }
}

} // namespace

// Cuts a polyline into solid paths, one for each dash. The pattern runs on across corners: `left`
// carries what remains of the current dash or gap into the next segment. `dash` and `gap` must be
// above 0, since the inner loop moves forward by them. With 6 and 4, a line of length 20 gives
// dashes from 0 to 6 and from 10 to 16.
void dashed_path(Shapes& out, const std::vector<Vec2>& pts, double dash, double gap, float width,
                 Color32 color) {
    bool on = true;
    double left = dash; // of the current dash or gap
    std::vector<Vec2> cur;
    if (!pts.empty()) cur.push_back(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        Vec2 a = pts[i - 1];
        const Vec2 b = pts[i];
        double seg = a.dist(b);
        // An infinite length would never be used up by the loop below. Dashes already put out
        // remain.
        if (!std::isfinite(seg)) return;
        while (seg > left) {
            // The loop condition keeps `seg` above `left`, so the divisor is above 0 and the point
            // lies within the segment.
            const Vec2 p = a + (b - a) * (left / seg);
            if (on) {
                cur.push_back(p);
                out.push_back(Path{std::move(cur), width, color, false});
                // A moved-from vector has unspecified contents, so it is emptied before it is used
                // again.
                cur.clear();
            } else {
                cur = {p};
            }
            seg -= left;
            a = p;
            on = !on;
            left = on ? dash : gap;
        }
        left -= seg;
        // A corner inside a dash becomes a point of its path, so the dash bends round it.
        if (on) cur.push_back(b);
    }
    if (on && cur.size() >= 2) out.push_back(Path{std::move(cur), width, color, false});
}

void draw_list(Shapes& out, const ViewMap& view, const DisplayList& list,
               std::array<std::uint8_t, 3> background, bool lineweights) {
    const Bounds2 vis = view.visible();
    // The size of one screen point in drawing units.
    const double per_point = 1.0 / view.scale;
    // Each primitive adds at most one shape, so this is enough room for the whole list.
    out.reserve(out.size() + list.prims.size());
    const Color32 mask_color{background[0], background[1], background[2], 255};
    for (const DPrim& prim : list.prims) {
        const Color32 color = prim_color32(prim, background);
        const std::span<const Vec2> v = prim_vertices(list, prim);
        switch (prim.kind) {
        case zendral_render::kPolyline: {
            if (v.empty()) break;
            const Bounds2 b = Bounds2::from_points(v);
            if (b.is_empty() || vis.is_empty() || !overlaps(b, vis)) break;
            const float width = lineweights && prim.width > 0.0f
                                    ? std::clamp(prim.width * 3.78f, 1.0f, 12.0f)
                                    : 1.0f;
            // A polyline smaller than one screen point in both directions is replaced by a square
            // of one point. At scale 2 the limit is 0.5 units, so bounds of 0.4 by 0.1 qualify,
            // but 3 by 0.1 do not.
            if (per_point > b.width() && per_point > b.height()) {
                const Vec2 c = view.to_screen(b.center());
                out.push_back(FilledRect{c - Vec2{0.5, 0.5}, c + Vec2{0.5, 0.5}, color});
                break;
            }
            if (v.size() == 2) {
                out.push_back(Segment{view.to_screen(v[0]), view.to_screen(v[1]), width, color});
                break;
            }
            Path path{{}, width, color, false};
            path.points.reserve(v.size());
            for (const Vec2& p : v) path.points.push_back(view.to_screen(p));
            out.push_back(std::move(path));
            break;
        }
        case zendral_render::kTris:
        case zendral_render::kMask: {
            // One mesh for each primitive keeps the list's order: a mask in the background colour
            // must cover what came before it and nothing that follows.
            Mesh mesh;
            add_triangles(mesh, view, v, prim.kind == zendral_render::kTris ? color : mask_color);
            if (!mesh.vertices.empty()) out.push_back(std::move(mesh));
            break;
        }
        case zendral_render::kPoint: {
            if (v.empty()) break;
            const Vec2 p = v[0];
            // Written as a negated range test so that a NaN coordinate is skipped too.
            if (!(p.x >= vis.min.x && p.x <= vis.max.x && p.y >= vis.min.y && p.y <= vis.max.y)) {
                break;
            }
            const Vec2 c = view.to_screen(p);
            out.push_back(FilledRect{c - Vec2{0.75, 0.75}, c + Vec2{0.75, 0.75}, color});
            break;
        }
        case zendral_render::kXLine:
        case zendral_render::kRay: {
            if (v.size() < 2) break;
            // The second vertex is the direction of the line, not a point on it.
            const auto [a, b] = clip_infinite(view, prim.kind == zendral_render::kRay, v[0], v[1]);
            out.push_back(Segment{a, b, 1.0f, color});
            break;
        }
        default:
            break;
        }
    }
}

void draw_highlight(Shapes& out, const ViewMap& view, const DisplayList& list,
                    std::span<const std::uint32_t> indices, Color32 color, float width,
                    bool dashed) {
    const auto half = [](std::uint8_t c) {
        // Halves all four channels alike, alpha included, so a premultiplied colour stays
        // consistent; 255 becomes 128.
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(c * 0.5 + 0.5), 0, 255));
    };
    const Color32 fill{half(color.r), half(color.g), half(color.b), half(color.a)};
    // Gathers the fills of all highlighted triangles into one mesh, added after the outlines and
    // circles.
    Mesh fill_mesh;
    const auto line = [&](std::vector<Vec2> pts) {
        if (dashed) {
            dashed_path(out, pts, 6.0, 4.0, width, color);
        } else if (width > 0.0f && color.a != 0) {
            out.push_back(Path{std::move(pts), width, color, false});
        }
    };
    const auto mapped = [&](std::span<const Vec2> v) {
        std::vector<Vec2> pts;
        pts.reserve(v.size());
        for (const Vec2& p : v) pts.push_back(view.to_screen(p));
        return pts;
    };
    for (std::uint32_t i : indices) {
        // An index from an older, longer list is passed over rather than read out of range.
        if (i >= list.prims.size()) continue;
        const DPrim& prim = list.prims[i];
        const std::span<const Vec2> v = prim_vertices(list, prim);
        switch (prim.kind) {
        case zendral_render::kPolyline:
            if (!v.empty()) line(mapped(v));
            break;
        case zendral_render::kTris:
        case zendral_render::kMask:
            // Only a solid highlight fills triangles. Masks, and triangles in a dashed highlight,
            // are shown by the outlines of the area they cover.
            if (prim.kind == zendral_render::kTris && !dashed) {
                add_triangles(fill_mesh, view, v, fill);
            } else {
                for (const auto& loop : zendral_render::outline::fill_outlines(v))
                    line(mapped(loop));
            }
            break;
        case zendral_render::kPoint:
            if (!v.empty()) out.push_back(Circle{view.to_screen(v[0]), 3.0f, 1.0f, color});
            break;
        case zendral_render::kXLine:
        case zendral_render::kRay:
            if (v.size() >= 2) {
                const auto [a, b] =
                    clip_infinite(view, prim.kind == zendral_render::kRay, v[0], v[1]);
                line({a, b});
            }
            break;
        default:
            break;
        }
    }
    if (!fill_mesh.vertices.empty()) out.push_back(std::move(fill_mesh));
}

std::vector<std::uint32_t> PrimIndex::prims(std::uint64_t gen, const DisplayList& list,
                                            std::span<const Handle> handles) {
    if (handles.empty()) return {};
    // The list itself is not compared, so the caller must pass a new generation whenever its
    // contents change; otherwise the indices returned belong to the previous list.
    if (!generation || *generation != gen) {
        pairs.clear();
        pairs.reserve(list.prims.size());
        for (std::size_t i = 0; i < list.prims.size(); ++i) {
            pairs.emplace_back(list.prims[i].handle, static_cast<std::uint32_t>(i));
        }
        std::sort(pairs.begin(), pairs.end());
        generation = gen;
    }
    std::vector<std::uint32_t> out;
    for (const Handle h : handles) {
        // Pairs are ordered by handle, then index, so searching with index 0 lands on the handle's
        // first primitive and the loop takes the rest. An unknown handle adds nothing.
        auto it = std::lower_bound(pairs.begin(), pairs.end(),
                                   std::pair<std::uint64_t, std::uint32_t>{h.value, 0});
        for (; it != pairs.end() && it->first == h.value; ++it) out.push_back(it->second);
    }
    // Puts the result in list order and drops repeats. With pairs (3,4), (7,1), (7,2), the handles
    // 7, 3, 7 collect 1, 2, 4, 1, 2 and return 1, 2, 4.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void VpHighlight::update(const zendral_engine::DocState& doc, std::span<const Handle> handles,
                         double scale) {
    // The tolerance moves in powers of two, so small zoom steps do not rebuild the list. Scales
    // above 2 and up to 4 all give -2, hence 0.5 * 0.25 = 0.125. The lower bound keeps a zero or
    // negative scale out of the division, and a NaN scale falls back to level 0.
    const double l = std::floor(std::log2(1.0 / std::max(scale, 1e-300)));
    const double n = std::isnan(l) ? 0.0 : std::clamp(l, double{INT_MIN}, double{INT_MAX});
    const double tol = 0.5 * std::exp2(n);
    // The hasher is told how many values follow: five fixed ones and one for each handle.
    detail::SipHasher h(5 + handles.size());
    h.u64(doc.id).u64(doc.revision).u64(reinterpret_cast<std::uintptr_t>(doc.drawing.get()));
    h.f64(tol).u64(handles.size());
    for (const Handle hd : handles) h.u64(hd.value);
    const std::uint64_t k = h.finish();
    if (key == k) return;
    std::vector<zendral_model::Entity> entities;
    if (doc.drawing) {
        for (const Handle hd : handles) {
            // Handles that are not in model space are left out; the others are copied for the
            // build.
            if (const auto* e = doc.drawing->model.get(hd)) entities.push_back(**e);
        }
    }
    zendral_render::Options opts;
    opts.tolerance = tol;
    opts.text = true;
    opts.fill = true;
    // `draw_highlight` brings its own colour and width, so the primitives need neither line
    // weights nor transparency.
    opts.lineweights = false;
    opts.transparency = false;
    list =
        doc.drawing ? zendral_render::build_entities(*doc.drawing, entities, opts) : DisplayList{};
    key = k;
    // Lets a `PrimIndex` used with this list notice the replacement; an unchanged key returns
    // earlier and leaves the number alone.
    ++generation;
}

// Hashes 15 values, the number given to the hasher. Whatever changes the finished mesh has to be
// among them, or a cached mesh would be reused after that input changed; a new value also raises
// the count.
std::uint64_t list_mesh_key(const ListKey& key, std::uint64_t generation,
                            std::array<std::uint8_t, 3> background, bool lineweights, Vec2 origin) {
    detail::SipHasher h(15);
    h.u64(key.doc).u64(key.revision).u64(key.drawing);
    // Widened as a signed number first, so that a negative level keeps its sign in the 64 bits.
    h.u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(key.level)));
    h.u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(key.finest)));
    h.u8(key.lwdisplay).u8(key.transparency).u64(key.space);
    h.u64(generation).f64(origin.x).f64(origin.y);
    h.u8(background[0]).u8(background[1]).u8(background[2]).u8(lineweights);
    return h.finish();
}

void CanvasState::install(const ListKey& key, std::optional<Bounds2> built, rebuild::Built result) {
    // Must change with each new main list, because a `PrimIndex` and the mesh key recognise a list
    // by its generation.
    ++list_generation;
    main_list = std::move(result.list);
    list_key = key;
    built_rect = built;
    build_ms = result.list_ms;
}

} // namespace zendral_ui::canvas
