// Display lists on the canvas: primitive colours, infinite lines clipped to
// the view, whole lists and highlights as toolkit shapes, the index from
// handles to primitives, highlight lists of their own and mesh keys.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <cstring>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "canvas_paint.hpp"
#include "siphash.hpp"
#include "zendral_render/outline.hpp"
#include "zendral_render/segment_repeats.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas {

using zendral_render::PrimKind;

Color32 prim_color32(const DPrim& prim, std::array<std::uint8_t, 3> bg) {
    std::array<std::uint8_t, 3> c = prim.rgb;
    if (prim.fg) {
        const double lum = (0.2126 * bg[0] + 0.7152 * bg[1] + 0.0722 * bg[2]) / 255.0;
        const std::uint8_t v = lum < 0.5 ? 255 : 0;
        c = {v, v, v};
    }
    const unsigned alpha =
        ((100u - std::min<unsigned>(prim.transparency, 90u)) * 255u + 50u) / 100u;
    if (alpha == 255u) return Color32{c[0], c[1], c[2], 255};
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
    const double e = (base - m).len() + 2.0 * (w + h);
    const Vec2 start = ray ? base : base - direction * e;
    const Vec2 end = base + direction * e;
    return {view.to_screen(start), view.to_screen(end)};
}

std::span<const Vec2> prim_vertices(const DisplayList& list, const DPrim& prim) {
    const bool tris = prim.kind == zendral_render::kTris || prim.kind == zendral_render::kMask;
    const std::vector<Vec2>& src = tris ? list.tris : list.points;
    const std::uint64_t end = static_cast<std::uint64_t>(prim.first) + prim.count;
    if (end > src.size()) return {};
    return std::span<const Vec2>(src).subspan(prim.first, prim.count);
}

namespace {

bool overlaps(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// Triangles three vertices at a time (a remainder is dropped) into one mesh.
void add_triangles(Mesh& mesh, const ViewMap& view, std::span<const Vec2> v, Color32 color) {
    const std::size_t whole = v.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; ++i) {
        mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
        mesh.vertices.push_back(view.to_screen(v[i]));
        mesh.colors.push_back(color);
    }
}

} // namespace

namespace {

// The part of the segment from a to b inside the rectangle, as parameters
// 0 ≤ t0 ≤ t1 ≤ 1 along it; none when it misses the rectangle.
std::optional<std::pair<double, double>> clip_segment(Vec2 a, Vec2 b, const Rect& r) {
    double t0 = 0.0;
    double t1 = 1.0;
    const Vec2 d = b - a;
    const auto edge = [&](double p, double q) {
        // p·t ≤ q keeps the inside.
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (edge(-d.x, a.x - r.min_x) && edge(d.x, r.max_x - a.x) && edge(-d.y, a.y - r.min_y) &&
        edge(d.y, r.max_y - a.y) && t0 <= t1) {
        return std::pair{t0, t1};
    }
    return std::nullopt;
}

} // namespace

void dashed_path(Shapes& out, const std::vector<Vec2>& pts, double dash, double gap, float width,
                 Color32 color, const Rect* clip) {
    bool on = true;
    double left = dash; // of the current dash or gap
    std::vector<Vec2> cur;
    if (!pts.empty()) cur.push_back(pts[0]);
    // Dashes along the drawn stretch from a to b, `seg` long.
    const auto run = [&](Vec2 a, Vec2 b, double seg) {
        while (seg > left) {
            const Vec2 p = a + (b - a) * (left / seg);
            if (on) {
                cur.push_back(p);
                out.push_back(Path{std::move(cur), width, color, false});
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
        if (on) cur.push_back(b);
    };
    // The pattern runs on over a stretch that is not drawn, ending at `to`,
    // without a step per dash.
    const auto skip = [&](Vec2 to, double len) {
        if (on && cur.size() >= 2) out.push_back(Path{std::move(cur), width, color, false});
        cur.clear();
        if (len >= left) {
            len -= left;
            on = !on;
            left = on ? dash : gap;
            if (dash + gap > 0.0) len = std::fmod(len, dash + gap);
            while (len >= left && left > 0.0) {
                len -= left;
                on = !on;
                left = on ? dash : gap;
            }
        }
        left -= std::min(len, left);
        if (on) cur.push_back(to);
    };
    // Dashes reach a little past the rectangle, so that none ends visibly
    // at its edge.
    Rect grown;
    if (clip != nullptr) {
        const float m = width + 1.0f;
        grown = Rect{clip->min_x - m, clip->min_y - m, clip->max_x + m, clip->max_y + m};
    }
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const Vec2 a = pts[i - 1];
        const Vec2 b = pts[i];
        const double seg = a.dist(b);
        if (!std::isfinite(seg)) return;
        if (clip == nullptr || seg == 0.0) {
            run(a, b, seg);
            continue;
        }
        const auto inside = clip_segment(a, b, grown);
        if (!inside) {
            skip(b, seg);
            continue;
        }
        const auto [t0, t1] = *inside;
        const Vec2 from = t0 > 0.0 ? a + (b - a) * t0 : a;
        const Vec2 to = t1 < 1.0 ? a + (b - a) * t1 : b;
        if (t0 > 0.0) skip(from, seg * t0);
        run(from, to, seg * (t1 - t0));
        if (t1 < 1.0) skip(b, seg * (1.0 - t1));
    }
    if (on && cur.size() >= 2) out.push_back(Path{std::move(cur), width, color, false});
}

std::vector<Bounds2> prim_boxes(const DisplayList& list) {
    std::vector<Bounds2> boxes(list.prims.size());
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        const DPrim& prim = list.prims[i];
        if (prim.kind == zendral_render::kXLine || prim.kind == zendral_render::kRay) continue;
        boxes[i] = Bounds2::from_points(prim_vertices(list, prim));
    }
    return boxes;
}

std::span<const Bounds2> PrimBoxes::of(std::uint64_t gen, const DisplayList& list) {
    if (!generation || *generation != gen || boxes.size() != list.prims.size()) {
        boxes = prim_boxes(list);
        generation = gen;
        ++builds;
    }
    return boxes;
}

namespace {

// Which points of the screen already show a speck: one cell per screen point
// over the view rectangle and a one-point border, holding the colour of the
// last speck there and how many were drawn. Allocated at the first speck.
struct Specks {
    Rect rect;
    std::size_t cols = 0;
    std::size_t rows = 0;
    std::vector<std::uint32_t> last;
    std::vector<std::uint8_t> count;

    static constexpr std::uint8_t kMaxPerCell = 4;

    explicit Specks(const Rect& r) : rect(r) {}

    static std::uint32_t pack(Color32 c) {
        return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
               static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
    }

    // Whether a speck of `color` centred at the screen point `at` adds
    // anything; it is then counted.
    bool take(Vec2 at, Color32 color) {
        if (last.empty()) {
            const auto span = [](float w) {
                return std::isfinite(w) && w > 0.0f ? static_cast<std::size_t>(std::ceil(w)) + 2
                                                    : std::size_t{2};
            };
            cols = span(rect.width());
            rows = span(rect.height());
            last.assign(cols * rows, 0);
            count.assign(cols * rows, 0);
        }
        const double x = std::floor(at.x - rect.min_x) + 1.0;
        const double y = std::floor(at.y - rect.min_y) + 1.0;
        // Off the border a speck does not reach the rectangle (and a
        // non-number fails both tests).
        if (!(x >= 0.0 && x < static_cast<double>(cols) && y >= 0.0 &&
              y < static_cast<double>(rows))) {
            return false;
        }
        const std::size_t at_cell = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
        const std::uint32_t c = pack(color);
        if (count[at_cell] != 0 && last[at_cell] == c) return false;
        if (count[at_cell] >= kMaxPerCell) return false;
        last[at_cell] = c;
        ++count[at_cell];
        return true;
    }
};

// What tells two segments' paint apart: colour, alpha and width.
std::uint64_t segment_paint(Color32 c, float width) {
    std::uint32_t w = 0;
    static_assert(sizeof w == sizeof width);
    std::memcpy(&w, &width, sizeof w);
    return static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint64_t>(c.r) << 24 |
           static_cast<std::uint64_t>(c.g) << 16 | static_cast<std::uint64_t>(c.b) << 8 | c.a;
}

} // namespace

void draw_list(Shapes& out, const ViewMap& view, const DisplayList& list,
               std::array<std::uint8_t, 3> background, bool lineweights,
               std::span<const Bounds2> boxes) {
    const Bounds2 vis = view.visible();
    const double per_point = 1.0 / view.scale;
    const bool have_boxes = boxes.size() == list.prims.size();
    const Color32 mask_color{background[0], background[1], background[2], 255};
    Specks specks(view.rect);
    // Lines a hair apart (many references of one block) are drawn once;
    // any other shape drawn since starts over.
    zendral_render::SegmentRepeats segments;
    std::size_t shapes_at_segment = 0;
    // A primitive under one screen point in both directions: a 1-point
    // square at its centre, unless that point already shows its colour.
    const auto speck = [&](const Bounds2& b, Color32 color) {
        const Vec2 c = view.to_screen(b.center());
        if (specks.take(c, color)) {
            out.push_back(FilledRect{c - Vec2{0.5, 0.5}, c + Vec2{0.5, 0.5}, color});
        }
    };
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        const DPrim& prim = list.prims[i];
        switch (prim.kind) {
        case zendral_render::kPolyline: {
            const std::span<const Vec2> v = prim_vertices(list, prim);
            if (v.empty()) break;
            const Bounds2 b = have_boxes ? boxes[i] : Bounds2::from_points(v);
            if (b.is_empty() || vis.is_empty() || !overlaps(b, vis)) break;
            const Color32 color = prim_color32(prim, background);
            if (per_point > b.width() && per_point > b.height()) {
                speck(b, color);
                break;
            }
            const float width = lineweights && prim.width > 0.0f
                                    ? std::clamp(prim.width * 3.78f, 1.0f, 12.0f)
                                    : 1.0f;
            if (v.size() == 2) {
                const Vec2 a = view.to_screen(v[0]);
                const Vec2 b2 = view.to_screen(v[1]);
                if (out.size() != shapes_at_segment) segments.reset();
                if (segments.take(a.x, a.y, b2.x, b2.y, segment_paint(color, width), color.a == 255))
                    out.push_back(Segment{a, b2, width, color});
                shapes_at_segment = out.size();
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
            const std::span<const Vec2> v = prim_vertices(list, prim);
            if (v.size() < 3) break;
            const Bounds2 b = have_boxes ? boxes[i] : Bounds2::from_points(v);
            if (b.is_empty() || vis.is_empty() || !overlaps(b, vis)) break;
            const Color32 color =
                prim.kind == zendral_render::kTris ? prim_color32(prim, background) : mask_color;
            if (per_point > b.width() && per_point > b.height()) {
                speck(b, color);
                break;
            }
            Mesh mesh;
            add_triangles(mesh, view, v, color);
            if (!mesh.vertices.empty()) out.push_back(std::move(mesh));
            break;
        }
        case zendral_render::kPoint: {
            const std::span<const Vec2> v = prim_vertices(list, prim);
            if (v.empty()) break;
            const Vec2 p = v[0];
            if (!(p.x >= vis.min.x && p.x <= vis.max.x && p.y >= vis.min.y && p.y <= vis.max.y)) {
                break;
            }
            const Color32 color = prim_color32(prim, background);
            const Vec2 c = view.to_screen(p);
            if (!specks.take(c, color)) break;
            out.push_back(FilledRect{c - Vec2{0.75, 0.75}, c + Vec2{0.75, 0.75}, color});
            break;
        }
        case zendral_render::kXLine:
        case zendral_render::kRay: {
            const std::span<const Vec2> v = prim_vertices(list, prim);
            if (v.size() < 2) break;
            const auto [a, b] = clip_infinite(view, prim.kind == zendral_render::kRay, v[0], v[1]);
            out.push_back(Segment{a, b, 1.0f, prim_color32(prim, background)});
            break;
        }
        default:
            break;
        }
    }
}

namespace {
constexpr std::size_t kDashBudget = 100000;
}

void draw_highlight(Shapes& out, const ViewMap& view, const DisplayList& list,
                    std::span<const std::uint32_t> indices, Color32 color, float width,
                    bool dashed, std::span<const Bounds2> boxes) {
    const auto half = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(c * 0.5 + 0.5), 0, 255));
    };
    const Color32 fill{half(color.r), half(color.g), half(color.b), half(color.a)};
    const Bounds2 vis = view.visible();
    const double per_point = 1.0 / view.scale;
    const bool have_boxes = boxes.size() == list.prims.size();
    Specks specks(view.rect);
    Mesh fill_mesh;
    // Dashes are made up to a budget; past it, as when a huge selection
    // fills the view with long lines, the rest are drawn solid.
    const std::size_t first_shape = out.size();
    const auto line = [&](std::vector<Vec2> pts) {
        if (dashed && out.size() - first_shape < kDashBudget) {
            dashed_path(out, pts, 6.0, 4.0, width, color, &view.rect);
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
    // Whether a primitive with these vertices shows: not outside the view,
    // and, under a screen point, only as a speck of the colour.
    const auto shows = [&](std::uint32_t i, std::span<const Vec2> v) {
        const Bounds2 b = have_boxes ? boxes[i] : Bounds2::from_points(v);
        if (b.is_empty() || vis.is_empty() || !overlaps(b, vis)) return false;
        if (per_point > b.width() && per_point > b.height()) {
            const Vec2 c = view.to_screen(b.center());
            if (color.a != 0 && specks.take(c, color)) {
                out.push_back(FilledRect{c - Vec2{0.5, 0.5}, c + Vec2{0.5, 0.5}, color});
            }
            return false;
        }
        return true;
    };
    for (std::uint32_t i : indices) {
        if (i >= list.prims.size()) continue;
        const DPrim& prim = list.prims[i];
        const std::span<const Vec2> v = prim_vertices(list, prim);
        switch (prim.kind) {
        case zendral_render::kPolyline:
            if (!v.empty() && shows(i, v)) line(mapped(v));
            break;
        case zendral_render::kTris:
        case zendral_render::kMask:
            if (v.size() < 3 || !shows(i, v)) break;
            if (prim.kind == zendral_render::kTris && !dashed) {
                add_triangles(fill_mesh, view, v, fill);
            } else {
                for (const auto& loop : zendral_render::outline::fill_outlines(v))
                    line(mapped(loop));
            }
            break;
        case zendral_render::kPoint: {
            if (v.empty()) break;
            const Vec2 p = v[0];
            if (!(p.x >= vis.min.x && p.x <= vis.max.x && p.y >= vis.min.y && p.y <= vis.max.y)) {
                break;
            }
            const Vec2 c = view.to_screen(p);
            if (specks.take(c, color)) out.push_back(Circle{c, 3.0f, 1.0f, color});
            break;
        }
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
    if (!generation || *generation != gen) {
        // Made on every core for a large list: a million pairs written on
        // one took a frame's share, most of it faulting the pages in.
        pairs.clear();
        pairs.resize(list.prims.size());
        const auto fill = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                pairs[i] = {list.prims[i].handle, static_cast<std::uint32_t>(i)};
        };
        constexpr std::size_t kSerialBelow = 65'536;
        if (pairs.size() < kSerialBelow)
            fill(0, pairs.size());
        else
            tbb::parallel_for(
                tbb::blocked_range<std::size_t>(0, pairs.size(), 16'384),
                [&](const tbb::blocked_range<std::size_t>& r) { fill(r.begin(), r.end()); });
        // A list drawn in the order of its handles is sorted already.
        if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
        generation = gen;
    }
    std::vector<std::uint32_t> out;
    const auto ascending = [](Handle a, Handle b) { return a.value < b.value; };
    if (handles.size() > 64 && std::is_sorted(handles.begin(), handles.end(), ascending)) {
        // A selection in handle order (select all, a window) is met in one
        // walk along the pairs rather than a search for each handle.
        // From the first handle on: a run of a larger selection starts
        // there rather than at the first primitive.
        out.reserve(handles.size());
        auto it = std::lower_bound(pairs.begin(), pairs.end(),
                                   std::pair<std::uint64_t, std::uint32_t>{handles.front().value, 0});
        for (const Handle h : handles) {
            while (it != pairs.end() && it->first < h.value) ++it;
            for (auto same = it; same != pairs.end() && same->first == h.value; ++same)
                out.push_back(same->second);
        }
    } else {
        for (const Handle h : handles) {
            auto it = std::lower_bound(pairs.begin(), pairs.end(),
                                       std::pair<std::uint64_t, std::uint32_t>{h.value, 0});
            for (; it != pairs.end() && it->first == h.value; ++it) out.push_back(it->second);
        }
    }
    if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void VpHighlight::update(const zendral_engine::DocState& doc, std::span<const Handle> handles,
                         double scale) {
    const double l = std::floor(std::log2(1.0 / std::max(scale, 1e-300)));
    const double n = std::isnan(l) ? 0.0 : std::clamp(l, double{INT_MIN}, double{INT_MAX});
    const double tol = 0.5 * std::exp2(n);
    auto h = detail::sip_key(5 + handles.size());
    h.u64(doc.id).u64(doc.revision).u64(reinterpret_cast<std::uintptr_t>(doc.drawing.get()));
    h.f64(tol).u64(handles.size());
    for (const Handle hd : handles) h.u64(hd.value);
    const std::uint64_t k = h.finish();
    if (key == k) return;
    std::vector<zendral_model::Entity> entities;
    if (doc.drawing) {
        for (const Handle hd : handles) {
            if (const auto* e = doc.drawing->model.get(hd)) entities.push_back(**e);
        }
    }
    zendral_render::Options opts;
    opts.tolerance = tol;
    opts.text = true;
    opts.fill = true;
    opts.lineweights = false;
    opts.transparency = false;
    list =
        doc.drawing ? zendral_render::build_entities(*doc.drawing, entities, opts) : DisplayList{};
    key = k;
    ++generation;
}

std::uint64_t list_mesh_key(const ListKey& key, std::uint64_t generation,
                            std::array<std::uint8_t, 3> background, bool lineweights, Vec2 origin) {
    auto h = detail::sip_key(15);
    h.u64(key.doc).u64(key.revision).u64(key.drawing);
    h.u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(key.level)));
    h.u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(key.finest)));
    h.u8(key.lwdisplay).u8(key.transparency).u64(key.space);
    h.u64(generation).f64(origin.x).f64(origin.y);
    h.u8(background[0]).u8(background[1]).u8(background[2]).u8(lineweights);
    return h.finish();
}

void CanvasState::install(const ListKey& key, std::optional<Bounds2> built, rebuild::Built result) {
    ++list_generation;
    main_list = std::move(result.list);
    if (!result.boxes.empty() && result.boxes.size() == main_list->prims.size()) {
        main_boxes.boxes = std::move(result.boxes);
        main_boxes.generation = list_generation;
        ++main_boxes.builds;
    }
    stand_in = false; // the caller marks a stand-in
    edit_patch.reset(); // a patch stands for a list until it comes
    // The kept pictures show another document: none of them is stretched
    // over this one while its list is built.
    if (key.doc != list_key.doc) sharp_scale.reset();
    list_key = key;
    built_rect = built;
    build_ms = result.list_ms;
    // A mesh built with the list replaces the main mesh; its key says which
    // settings it was built for, so the canvas rebuilds it only when they
    // no longer hold.
    if (result.mesh) {
        rebuild::BuiltMesh& m = *result.mesh;
        main_mesh->put(std::move(m.mesh));
        main_mesh_key = list_mesh_key(key, list_generation, m.background, m.show_lineweights, m.origin);
        main_mesh_origin = m.origin;
        main_infinite = std::move(m.infinite);
        mesh_ms = m.mesh_ms;
    }
}

} // namespace zendral_ui::canvas
