#include "zendral_render/space.hpp"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/detail/space_build.hpp"
#include "zendral_render/paper.hpp"
#include "zendral_render/pen.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/plotstyle.hpp"
#include "zendral_render/viewport.hpp"

namespace zendral_render {

using zendral_model::EntityStore;
using zendral_model::KindId;
using zendral_model::Space;

namespace detail {

namespace {

void clear_keeping_capacity(DisplayList& l) {
    l.prims.clear();
    l.points.clear();
    l.tris.clear();
    l.layers.clear();
    l.texts.clear();
    l.pens.clear();
    l.bounds = Bounds2::empty();
    l.inserts = 0;
    l.held = 0;
}

void draw_one(Builder& b, const Drawing& drawing, const Entity& e, const Ctx* shared,
              const Take& take) {
    if (take && !take(e)) return;
    if (shared) {
        entity(b, *shared, e);
    } else {
        entity(b, Ctx::top(drawing, e.handle), e);
    }
}

} // namespace

std::optional<plotstyle::Styler> styler_for(const Drawing& drawing, const Space& space,
                                            const Options& options, bool plotting) {
    if (auto table = style_table(drawing, space, options, plotting))
        return plotstyle::Styler::make(drawing, std::move(table));
    return std::nullopt;
}

void draw_in_order(Builder& b, const Drawing& drawing, std::span<const Entity* const> entities,
                   const Ctx* shared, const Take& take) {
    for (const Entity* e : entities) draw_one(b, drawing, *e, shared, take);
}

namespace {

// One chunk of a build side by side, drawn into a worker's builder (emptied
// first, its arrays' capacity kept) under the budget the build's workers
// share, each in its own copy of a shared context.
void draw_chunk(Builder& w, const Drawing& drawing, std::span<const Entity* const> chunk,
                const Ctx* shared, const Take& take, std::atomic<std::uint64_t>& spent,
                std::atomic<std::uint64_t>& held) {
    clear_keeping_capacity(w.list);
    w.shared_inserts = &spent;
    w.shared_held = &held;
    std::optional<Ctx> own;
    if (shared) own = *shared;
    for (const Entity* e : chunk) draw_one(w, drawing, *e, own ? &*own : nullptr, take);
}

} // namespace

std::size_t draw_weight(const Entity& e) {
    switch (e.kind.id()) {
    case KindId::Text:
    case KindId::MText:
    case KindId::AttDef:
    case KindId::Insert:
    case KindId::Dimension:
    case KindId::MLeader:
    case KindId::Hatch:
    case KindId::Table:
    case KindId::Tolerance:
        return 64;
    default:
        return 1;
    }
}

void draw_in_chunks(Builder& b, const Drawing& drawing, std::span<const Entity* const> entities,
                    const Ctx* shared, const Take& take, std::size_t per_chunk) {
    const std::size_t chunk_size = std::max<std::size_t>(1, per_chunk);
    const std::size_t chunks = (entities.size() + chunk_size - 1) / chunk_size;
    std::vector<DisplayList> lists(chunks);
    std::atomic<std::uint64_t> spent{0};
    std::atomic<std::uint64_t> held{0};

    // Each worker thread draws its chunks into one scratch builder whose arrays
    // keep their capacity, then copies the chunk out at its exact size: far
    // less memory is touched than by growing fresh arrays for every chunk.
    tbb::enumerable_thread_specific<Builder> scratch([&] { return Builder(b.opts); });
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks, 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          Builder& w = scratch.local();
                          for (std::size_t c = r.begin(); c != r.end(); ++c) {
                              const std::size_t end =
                                  std::min(entities.size(), (c + 1) * chunk_size);
                              draw_chunk(w, drawing,
                                         entities.subspan(c * chunk_size, end - c * chunk_size),
                                         shared, take, spent, held);
                              lists[c] = w.list; // exact-size copies
                          }
                      });

    // One allocation per array, then each chunk copied once, in chunk order,
    // the chunks side by side.
    DisplayList& out = b.list;
    std::size_t prims = out.prims.size(), points = out.points.size(), tris = out.tris.size();
    std::size_t texts = out.texts.size(), layers = out.layers.size();
    for (const DisplayList& l : lists) {
        prims += l.prims.size();
        points += l.points.size();
        tris += l.tris.size();
        texts += l.texts.size();
        layers += l.layers.size();
    }
    out.prims.reserve(prims);
    out.points.reserve(points);
    out.tris.reserve(tris);
    out.texts.reserve(texts);
    out.layers.reserve(layers);
    prefer_huge_pages(out.prims);
    prefer_huge_pages(out.points);
    prefer_huge_pages(out.tris);
    append_all(out, lists);
}

void draw_in_pieces(Builder& b, const Drawing& drawing, std::span<const Entity* const> entities,
                    const std::function<void(std::span<const DisplayList* const>)>& take) {
    const std::size_t workers =
        static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    std::atomic<std::uint64_t> spent{0};
    std::atomic<std::uint64_t> held{0};
    tbb::enumerable_thread_specific<Builder> scratch([&] { return Builder(b.opts); });
    // A group is a chunk for each worker. The first chunks are one entity
    // each; later ones are sized from the vertices an entity of the group
    // before drew, so that a group holds about kPieceVertices whatever the
    // entities draw, and grow at most fourfold from one group to the next.
    constexpr std::size_t kFirstChunk = 1;
    constexpr std::size_t kLargestChunk = 4 * kChunk;
    constexpr double kPieceVertices = 2'000'000.0;
    std::size_t chunk = kFirstChunk;
    std::vector<DisplayList> lists;
    std::vector<const DisplayList*> given;
    for (std::size_t next = 0; next < entities.size();) {
        const std::size_t group = std::min(entities.size() - next, chunk * workers);
        const std::size_t chunks = (group + chunk - 1) / chunk;
        lists.assign(chunks, DisplayList{});
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks, 1),
                          [&](const tbb::blocked_range<std::size_t>& r) {
                              Builder& w = scratch.local();
                              for (std::size_t c = r.begin(); c != r.end(); ++c) {
                                  const std::size_t end = std::min(group, (c + 1) * chunk);
                                  draw_chunk(w, drawing,
                                             entities.subspan(next + c * chunk, end - c * chunk),
                                             nullptr, nullptr, spent, held);
                                  // Moved out rather than copied: the list is
                                  // dropped once painted, and a copy would
                                  // double what a group holds.
                                  lists[c] = std::move(w.list);
                                  w.list = DisplayList{};
                              }
                          });
        given.clear();
        double vertices = 0.0;
        for (const DisplayList& l : lists) {
            given.push_back(&l);
            vertices += static_cast<double>(l.points.size() + l.tris.size());
        }
        take(given);
        lists.clear();
        next += group;
        const double each = std::max(1.0, vertices / static_cast<double>(group));
        const double fits = kPieceVertices / static_cast<double>(workers) / each;
        chunk = static_cast<std::size_t>(std::clamp(
            fits, 1.0, static_cast<double>(std::min(kLargestChunk, 4 * chunk))));
    }
}

void finish_plotted(DisplayList& list, std::size_t texts_before) {
    for (std::size_t i = list.layers.size(); i < list.prims.size(); ++i) {
        DPrim& p = list.prims[i];
        list.layers.push_back(static_cast<std::uint32_t>(p.handle & 0xFFFFFFFFu));
        const std::uint64_t slot = p.handle >> 32;
        if (slot != 0 && slot <= list.texts.size()) {
            PlotText& t = list.texts[slot - 1];
            const auto matches = [&] {
                if (t.prim != PlotText::kRelink || p.kind != kTris || p.count != t.vertices)
                    return false;
                if (std::size_t{p.first} + p.count > list.tris.size()) return false;
                Bounds2 box;
                for (std::size_t k = p.first; k < std::size_t{p.first} + p.count; ++k)
                    box.add(list.tris[k]);
                const auto near = [](Vec2 a, Vec2 b) {
                    return a.dist(b) <= (b.len() + 1.0) * 1e-9;
                };
                return near(box.min, t.bounds.min) && near(box.max, t.bounds.max);
            };
            if (matches()) {
                t.prim = i < PlotText::kRelink ? static_cast<std::uint32_t>(i) : PlotText::kRelink;
            } else {
                t.prim = PlotText::kCut;
            }
        }
        p.handle = 0;
    }
    // A glyph whose triangles were clipped away entirely found no primitive;
    // it must not come out as text either.
    for (std::size_t k = texts_before; k < list.texts.size(); ++k)
        if (list.texts[k].prim == PlotText::kRelink) list.texts[k].prim = PlotText::kCut;
}

} // namespace detail

namespace {

bool positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// A small drawing's chunks hold a quarter of a chunk's cost in lines each, so
// that a few hundred costly entities still keep every worker busy.
constexpr std::size_t kHeavyChunks = 4;

// Whether a space's build may draw its entities in chunks side by side: a
// model space, not plotted, without plot styles.
bool may_chunk(const Space& space, bool plotting, bool styled) {
    return space.is_model() && !plotting && !styled;
}

// Whether it does so for its count alone: a large model space.
bool in_chunks(const Space& space, bool plotting, bool styled, std::size_t entities) {
    return may_chunk(space, plotting, styled) && entities >= kParallelMin;
}

std::vector<const Entity*> collect(const EntityStore& store) {
    std::vector<const Entity*> out;
    out.reserve(store.size());
    for (const auto& e : store.iter()) out.push_back(e.get());
    return out;
}

bool layer_frozen(const Drawing& drawing, const Entity& e) {
    const zendral_model::Layer* l = drawing.layer(e.common.layer);
    return l && l->frozen;
}

void draw_viewport(Builder& b, const Drawing& drawing, const Entity& e,
                   const zendral_model::Viewport& vp) {
    if (vp.id == 1 || !vp.on || drawing.is_hidden_object(e.handle) || layer_frozen(drawing, e))
        return;

    const std::optional<clip::PolyClip> poly = viewport_clip(drawing, e.handle, vp);
    // A clipped viewport has no frame of its own: its boundary is an ordinary
    // entity of the layout.
    if (!poly) entity(b, Ctx::top(drawing, e.handle), e);
    if (b.opts.skip_viewport == e.handle) return;

    const std::size_t texts_before = b.list.texts.size();
    if (poly) {
        contents(b, drawing, vp, poly->bounds, ClipRegion{&*poly});
    } else {
        if (!positive_finite(vp.width) || !positive_finite(vp.height) ||
            !std::isfinite(vp.center.x) || !std::isfinite(vp.center.y))
            return;
        const Vec2 c{vp.center.x, vp.center.y};
        const Vec2 half{vp.width / 2.0, vp.height / 2.0};
        const Bounds2 rect{c - half, c + half};
        contents(b, drawing, vp, rect, ClipRegion{rect});
    }
    if (b.plot) detail::finish_plotted(b.list, texts_before);
}

// Room in a layout's list for what its viewports will show, taken at once
// from a count of the model-space entities each one draws: growing a list of
// millions of primitives viewport by viewport copies it over and over. Most
// entities of a large drawing draw one primitive of two or three points; a
// list that needs more still grows.
void reserve_for_viewports(Builder& b, const Drawing& drawing,
                           const std::vector<const Entity*>& entities) {
    std::size_t shown = 0;
    std::size_t viewports = 0;
    for (const Entity* e : entities) {
        const zendral_model::Viewport* vp = e->kind.get<zendral_model::Viewport>();
        if (!vp || ++viewports > kMaxViewports) continue;
        if (vp->id == 1 || !vp->on || drawing.is_hidden_object(e->handle) ||
            layer_frozen(drawing, *e) || b.opts.skip_viewport == e->handle)
            continue;
        Bounds2 rect;
        if (const std::optional<clip::PolyClip> poly = viewport_clip(drawing, e->handle, *vp)) {
            rect = poly->bounds;
        } else if (positive_finite(vp->width) && positive_finite(vp->height) &&
                   std::isfinite(vp->center.x) && std::isfinite(vp->center.y)) {
            const Vec2 c{vp->center.x, vp->center.y};
            const Vec2 half{vp->width / 2.0, vp->height / 2.0};
            rect = Bounds2{c - half, c + half};
        } else {
            continue;
        }
        shown += detail::entities_shown(b, drawing, *vp, rect);
    }
    if (shown == 0) return;
    const std::size_t paper = entities.size();
    b.list.prims.reserve(b.list.prims.size() + shown + shown / 4 + paper);
    b.list.points.reserve(b.list.points.size() + 3 * shown + 4 * paper);
    detail::prefer_huge_pages(b.list.prims);
    detail::prefer_huge_pages(b.list.points);
}

} // namespace

DisplayList build_space(const Drawing& drawing, const Space& space, const Options& options,
                        bool plotting) {
    const Options opts = with_point_view(drawing, space, options);
    const std::optional<plotstyle::Styler> styler =
        detail::styler_for(drawing, space, opts, plotting);

    Builder b(opts);
    b.styler = styler ? &*styler : nullptr;
    b.plot = plotting;

    const EntityStore* store = nullptr;
    if (space.is_model()) {
        store = &drawing.model;
    } else {
        b.list.sheet = paper::sheet(drawing, *space.layout());
        store = drawing.space(space); // the exact name only
    }

    if (store) {
        const std::vector<const Entity*> entities = collect(*store);
        if (in_chunks(space, plotting, b.styler != nullptr, entities.size())) {
            detail::draw_in_chunks(b, drawing, entities, nullptr, nullptr, kChunk);
            return std::move(b.list);
        }
        // A small drawing of texts, dimensions or hatches costs as much as
        // one of thousands of lines: its entities are drawn side by side in
        // chunks of about a quarter of a chunk's cost in lines each.
        if (may_chunk(space, plotting, b.styler != nullptr) && entities.size() > 1) {
            std::size_t weight = 0;
            for (const Entity* e : entities) weight += detail::draw_weight(*e);
            if (weight >= kParallelMin) {
                const std::size_t per_chunk =
                    std::max<std::size_t>(1, kChunk * entities.size() / (weight * kHeavyChunks));
                detail::draw_in_chunks(b, drawing, entities, nullptr, nullptr, per_chunk);
                return std::move(b.list);
            }
        }
        if (!space.is_model()) reserve_for_viewports(b, drawing, entities);
        std::size_t viewports = 0;
        for (const Entity* e : entities) {
            const zendral_model::Viewport* vp = e->kind.get<zendral_model::Viewport>();
            if (space.is_model() || !vp) {
                entity(b, Ctx::top(drawing, e->handle), *e);
            } else if (++viewports <= kMaxViewports) {
                draw_viewport(b, drawing, *e, *vp);
            }
        }
    }

    if (b.list.sheet) pen::apply(b.list, b.list.sheet->unit_mm);
    return std::move(b.list);
}

std::optional<std::vector<const Entity*>> model_runs(const Drawing& drawing, const Options& options,
                                                   bool plotting) {
    if (!plotting || detail::styler_for(drawing, Space::model(), options, plotting))
        return std::nullopt;
    return collect(drawing.model);
}

DisplayList build_run(const Drawing& drawing, std::span<const Entity* const> run,
                      const Options& options, bool plotting) {
    Builder b(options);
    b.plot = plotting;
    for (const Entity* e : run) entity(b, Ctx::top(drawing, e->handle), *e);
    return std::move(b.list);
}

bool runs_join_whole(std::uint64_t inserts, std::uint64_t held) {
    return inserts < kInsertBudget / 16 && held < kHeldBudget / 16;
}

namespace {

DisplayList build_list(const Drawing& drawing, const std::vector<const Entity*>& entities,
                       const Options& options) {
    bool points = false;
    for (const Entity* e : entities) points = points || e->kind.id() == KindId::Point;
    Builder b(points ? with_point_view(drawing, Space::model(), options) : options);
    b.shared_inserts = options.budget.get();
    detail::draw_in_order(b, drawing, entities, nullptr, nullptr);
    return std::move(b.list);
}

} // namespace

DisplayList build_entities(const Drawing& drawing, std::span<const Entity> entities,
                           const Options& options) {
    std::vector<const Entity*> list;
    list.reserve(entities.size());
    for (const Entity& e : entities) list.push_back(&e);
    return build_list(drawing, list, options);
}

DisplayList build_entities(const Drawing& drawing, std::span<const Handle> handles,
                           const Options& options) {
    std::vector<const Entity*> list;
    list.reserve(handles.size());
    for (Handle h : handles)
        if (const zendral_model::EntityPtr* e = drawing.entity(h)) list.push_back(e->get());
    return build_list(drawing, list, options);
}

DisplayList build_entities(const Drawing& drawing, const EntityStore& store,
                           const Options& options) {
    return build_list(drawing, collect(store), options);
}

DisplayList build_entities(const Drawing& drawing, const Entity& e, const Options& options) {
    return build_list(drawing, {&e}, options);
}

Options with_point_view(const Drawing& drawing, const Space& space, const Options& options) {
    Options out = options;
    if (const zendral_model::HVal* size = drawing.header.get("PDSIZE")) {
        const std::optional<double> v = size->as_f64();
        if (v && positive_finite(*v)) return out; // absolute point sizes
    }
    const std::int64_t mode = drawing.header.i64("PDMODE", 0);
    const std::int64_t figure = mode & 31;
    const bool relative =
        figure == 2 || figure == 3 || figure == 4 || (mode & 32) != 0 || (mode & 64) != 0;
    if (!relative || positive_finite(out.point_view)) return out;

    const Bounds2 ext = drawing.extents(space);
    // The width term keeps a flat drawing (one horizontal line) from giving 0.
    out.point_view = ext.is_empty() ? 0.0 : std::max(ext.height(), ext.width() * 0.001);
    return out;
}

namespace {

// The pixel of a view in drawing units; none when it has none.
std::optional<double> view_pixel(const raster::View& view) {
    const double pixel = 1.0 / view.scale;
    if (!positive_finite(view.scale) || !positive_finite(pixel)) return std::nullopt;
    return pixel;
}

// A picture's curves are cut into chords that stray from the curve by no
// more than this share of its pixel: finer chords move no antialiased pixel
// by more than the strokes' own rasterising does (a quarter of a pixel moves
// them by a third of the range), and each curve is cut once, for the
// picture, in a few dozen chords rather than the thousands of a fixed fine
// tolerance.
constexpr double kChordOfPixel = 1.0 / 12.0;

// How much closer than its first guess a fitted picture may be painted
// without being built again (see build_again).
constexpr double kCloser = 1.5;

} // namespace

Options picture_options(const Options& options, const raster::View& view) {
    Options out = options;
    const std::optional<double> pixel = view_pixel(view);
    if (!pixel) return out;
    if (!out.window) {
        const Vec2 half{0.5 * view.width * *pixel, 0.5 * view.height * *pixel};
        const Bounds2 shown{view.center - half, view.center + half};
        if (shown.is_valid() && std::isfinite(shown.width()) && std::isfinite(shown.height()))
            out.window = shown;
    }
    // As the canvas: a pattern shorter than two pixels is drawn solid, and
    // letters no taller than a pixel are bars.
    out.min_pattern = std::max(out.min_pattern, 2.0 * *pixel);
    out.tolerance = kChordOfPixel * *pixel;
    return out;
}

Picture build_picture(const Drawing& drawing, const Space& space, const Options& options,
                      const raster::View& view) {
    return {build_space(drawing, space, picture_options(options, view), false), view};
}

namespace {

// What a fitted picture is first built with: the options of every build
// (the text judged as a fitted plot judges it) and the view of the extents.
struct Fitting {
    Options whole;
    std::optional<raster::View> guess;
};

Fitting fitting(const Drawing& drawing, const Space& space, const Options& options,
                const std::function<raster::View(const Bounds2&)>& fit) {
    const Bounds2 extents = drawing.extents(space);
    Fitting f;
    f.guess = extents.is_valid() ? std::optional<raster::View>(fit(extents)) : std::nullopt;
    // The picture holds the whole of what is drawn, so a run of text shows
    // no longer than its diagonal: letters no taller than a pixel there are
    // bars however far the box of their text falls short of the run (a word
    // that cannot break runs past the width of its multiline text).
    f.whole = options;
    f.whole.window.reset();
    const raster::View sized = f.guess ? *f.guess : fit(Bounds2{{0.0, 0.0}, {1.0, 1.0}});
    const double diagonal = std::hypot(static_cast<double>(sized.width), sized.height);
    if (positive_finite(diagonal)) f.whole.fitted = 1.0 / diagonal;
    return f;
}

// The options of a build for `view`: patterns judged by its pixel, and
// curves cut to its chord tolerance. The first guess's picture may be
// painted closer by up to kCloser without being built again, so its curves
// are cut as finely as that closest view needs.
Options detailed(const Fitting& f, const std::optional<raster::View>& view, bool guess) {
    Options out = f.whole;
    if (const std::optional<double> pixel = view ? view_pixel(*view) : std::nullopt) {
        out.min_pattern = std::max(out.min_pattern, 2.0 * *pixel);
        out.tolerance = kChordOfPixel * *pixel / (guess ? kCloser : 1.0);
    }
    return out;
}

// What is drawn may be much smaller than the extents say: the closer view
// shows letters the first build took for bars.
bool build_again(const Fitting& f, const raster::View& view) {
    const std::optional<double> was = f.guess ? view_pixel(*f.guess) : std::nullopt;
    const std::optional<double> now = view_pixel(view);
    return was && now && *now < *was / kCloser;
}

// Draws the space as build_space(drawing, space, options, false) does, handing
// its list over in pieces (see detail::draw_in_pieces); false, drawing
// nothing, when build_space would not draw it in chunks side by side.
bool build_space_in_pieces(const Drawing& drawing, const Space& space, const Options& options,
                           const raster::PaintPieces& take) {
    if (!space.is_model()) return false;
    const Options opts = with_point_view(drawing, space, options);
    const bool styled = detail::styler_for(drawing, space, opts, false).has_value();
    const std::vector<const Entity*> entities = collect(drawing.model);
    if (!in_chunks(space, false, styled, entities.size())) return false;
    Builder b(opts);
    detail::draw_in_pieces(b, drawing, entities, take);
    return true;
}

// The fitted picture, its list built whole.
Picture fitted_picture(const Drawing& drawing, const Space& space, const Fitting& f,
                       const std::function<raster::View(const Bounds2&)>& fit) {
    DisplayList list = build_space(drawing, space, detailed(f, f.guess, true), false);
    const raster::View view = fit(list.bounds);
    if (build_again(f, view)) {
        list = DisplayList{}; // not held beside the second build
        list = build_space(drawing, space, detailed(f, view, false), false);
    }
    return {std::move(list), view};
}

} // namespace

Picture build_fitted_picture(const Drawing& drawing, const Space& space, const Options& options,
                             const std::function<raster::View(const Bounds2&)>& fit) {
    return fitted_picture(drawing, space, fitting(drawing, space, options, fit), fit);
}

std::optional<PicturePng> render_fitted_png(const Drawing& drawing, const Space& space,
                                            const Options& options,
                                            const std::function<raster::View(const Bounds2&)>& fit,
                                            const raster::RasterOptions& style) {
    const Fitting f = fitting(drawing, space, options, fit);
    // The first drawing keeps only the box of what is drawn (merged in list
    // order, as the joined list's is) and the boxes of its polylines.
    Bounds2 drawn = Bounds2::empty();
    std::vector<Bounds2> boxes;
    const auto measure = [&](std::span<const DisplayList* const> pieces) {
        for (const DisplayList* l : pieces) {
            drawn.merge(l->bounds);
            raster::polyline_boxes(*l, boxes);
        }
    };
    Options final_options = detailed(f, f.guess, true);
    if (!build_space_in_pieces(drawing, space, final_options, measure)) {
        Picture p = fitted_picture(drawing, space, f, fit);
        std::optional<std::vector<std::uint8_t>> png = raster::render_png(p.list, p.view, style);
        if (!png) return std::nullopt;
        return PicturePng{std::move(*png), p.view};
    }
    const raster::View view = fit(drawn);
    if (build_again(f, view)) {
        final_options = detailed(f, view, false);
        boxes.clear();
        (void)build_space_in_pieces(drawing, space, final_options,
                                    [&](std::span<const DisplayList* const> pieces) {
                                        for (const DisplayList* l : pieces)
                                            raster::polyline_boxes(*l, boxes);
                                    });
    }
    std::optional<std::vector<std::uint8_t>> png = raster::render_png_in_pieces(
        view, style, boxes, [&](const raster::PaintPieces& paint) {
            return build_space_in_pieces(drawing, space, final_options, paint);
        });
    if (!png) return std::nullopt;
    return PicturePng{std::move(*png), view};
}

} // namespace zendral_render
