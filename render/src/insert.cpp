#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/text.hpp"

namespace zendral_render {

// What a block drew for one reference, kept to be drawn again for later
// references of the same block in the same build.
//
// Everything a block's entities draw depends on the reference only through
// the nested context: its inherited properties, its depth and its transform.
// Curves are divided, dashes laid out and point figures sized from the
// transform's linear part, never from where it puts the origin; so two
// references whose nested contexts agree in everything but the translation
// draw the same primitives, moved. The key therefore holds the linear part
// exactly (a scaled, turned or mirrored reference has its own entry) and the
// vertices are kept relative to the translation. Primitives are tagged with
// the outermost reference's handle, which is put back on every copy.
//
// The same reasoning says where an instance would only draw again what is
// drawn already: at a translation within the tolerance of one with the same
// nested context and outermost reference (in a crowded build, any outermost
// reference). The cache also records those placements, and the blocks' boxes
// that instances are looked at by.
namespace detail {

struct InsertCache {
    struct Key {
        const zendral_model::Block* block = nullptr;
        std::uint64_t depth = 0;
        // The blocks of the chain that lie on a cycle with the block: what
        // its drawing depends on besides the context (none for most blocks).
        std::vector<const zendral_model::Block*> cycle;
        std::array<std::uint64_t, 4> linear{}; // bits of the transform's linear part
        std::optional<std::size_t> style;
        std::string linetype;
        std::optional<std::string> layer;
        const ViewportLayers* viewport_layers = nullptr;
        std::uint64_t ltscale_factor = 0; // bits
        Lineweight lineweight;
        Color color;
        std::uint8_t transparency = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<const void*>{}(k.block) ^ (k.depth * 0x9E3779B97F4A7C15ull);
            for (std::uint64_t v : k.linear) h = (h ^ v) * 0x100000001B3ull;
            for (const zendral_model::Block* b : k.cycle)
                h = (h ^ std::hash<const void*>{}(b)) * 0x100000001B3ull;
            return h;
        }
    };
    // Where one instance of a block was drawn: the nested context's key (as
    // a number given out by `shapes`), the outermost reference's handle, and
    // the translation rounded to the build's chord tolerance. Two instances
    // with the same placement draw the same primitives within the tolerance.
    struct Placement {
        std::uint32_t shape = 0;
        std::uint64_t handle = 0;
        std::int64_t x = 0;
        std::int64_t y = 0;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    struct PlacementHash {
        std::size_t operator()(const Placement& p) const {
            std::uint64_t h = (p.shape + 1) * 0x9E3779B97F4A7C15ull;
            for (std::uint64_t v : {p.handle, static_cast<std::uint64_t>(p.x),
                                    static_cast<std::uint64_t>(p.y)})
                h = (h ^ v) * 0x100000001B3ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };
    // A placement made while a block's drawing was kept, relative to that
    // drawing's own translation.
    struct Inner {
        std::uint32_t shape = 0;
        Vec2 offset;
    };
    // One block's drawing: primitives with `first` into the entry's own
    // vertex lists, vertices less the reference's translation, and the
    // budget units the drawing spent. The directions of construction lines
    // and rays (at `fixed` in `points`) are kept as they are; `bounds` covers
    // the vertices that grow a list's bounds; `inner` are the placements of
    // the nested instances it drew.
    struct Content {
        std::vector<DPrim> prims;
        std::vector<Vec2> points;
        std::vector<Vec2> tris;
        std::vector<std::uint32_t> fixed;
        std::vector<Inner> inner;
        Bounds2 bounds;
        std::uint64_t units = 0;
        std::uint64_t held = 0; // of kHeldBudget
    };
    std::unordered_map<Key, Content, KeyHash> contents;
    std::size_t kept = 0; // primitives, vertices and placements held, against kMaxKept

    // The placements of the instances drawn so far, and each placement in the
    // order it was made (its exact translation), for the drawings kept.
    std::unordered_map<Key, std::uint32_t, KeyHash> shapes;
    std::unordered_set<Placement, PlacementHash> placed;
    std::vector<Inner> made;

    // The local boxes of blocks as references at each depth show them,
    // whether a block's content (at a depth) draws construction lines or
    // rays, and the cycles of blocks met.
    zendral_model::extents::BlockBoxCache boxes;

    InsertStats stats;
};

} // namespace detail

namespace {

// Arrays larger than this in either direction are cut to it.
constexpr std::uint32_t kMaxArray = 10'000;
constexpr std::uint8_t kMaxTransparency = 90;

std::uint32_t array_count(std::uint32_t n) {
    return std::clamp<std::uint32_t>(n, 1, kMaxArray);
}

// What block contents have put in the list so far (all workers' together in
// a parallel build).
std::uint64_t held_now(const Builder& b) {
    return b.shared_held ? b.shared_held->load(std::memory_order_relaxed) : b.list.held;
}

// Counts `n` more primitives and vertices of block contents.
void hold(Builder& b, std::uint64_t n) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    b.list.held = n > max - b.list.held ? max : b.list.held + n;
    if (b.shared_held) b.shared_held->fetch_add(n, std::memory_order_relaxed);
}

// Spends one unit of the build's block-expansion budget; false once the budget
// is exhausted, or once block contents fill their share of the list. Workers
// of a parallel build share one counter of each.
bool spend(Builder& b) {
    if (held_now(b) >= kHeldBudget) return false;
    std::uint64_t& own = b.list.inserts;
    if (own != std::numeric_limits<std::uint64_t>::max()) ++own;
    if (b.shared_inserts) {
        return b.shared_inserts->fetch_add(1, std::memory_order_relaxed) < kInsertBudget;
    }
    return own <= kInsertBudget;
}

// Room for `extra` more elements, growing geometrically (reserving the exact
// size for every copied block would copy the whole list each time), and at
// once for the `ahead` elements that are likely to follow: copies of a block
// come in runs, and every move of a large list to a bigger allocation costs
// as much as the copies themselves. Room reserved but never written costs
// no memory.
template <class T>
void grow(std::vector<T>& v, std::size_t extra, std::size_t ahead) {
    constexpr std::size_t kMaxAhead = std::size_t{1} << 24;
    const std::size_t need = v.size() + extra;
    if (need <= v.capacity()) return;
    v.reserve(std::max({need, v.capacity() * 2, v.size() + std::min(ahead, kMaxAhead)}));
}

// How many more copies of a drawing that spends `units` and holds `held`
// the budgets allow.
std::size_t copies_left(const Builder& b, std::uint64_t units, std::uint64_t held) {
    const std::uint64_t used =
        b.shared_inserts ? b.shared_inserts->load(std::memory_order_relaxed) : b.list.inserts;
    const std::uint64_t full = held_now(b);
    if (used >= kInsertBudget || full >= kHeldBudget) return 0;
    return static_cast<std::size_t>(
        std::min((kInsertBudget - used) / std::max<std::uint64_t>(units, 1),
                 (kHeldBudget - full) / std::max<std::uint64_t>(held, 1)));
}

std::size_t times(std::size_t a, std::size_t b) {
    return b != 0 && a > std::numeric_limits<std::size_t>::max() / b
               ? std::numeric_limits<std::size_t>::max()
               : a * b;
}

// Spends `units` at once when all of them are left, as spending them one by
// one would have; false (and nothing spent) otherwise.
bool spend_all(Builder& b, std::uint64_t units) {
    if (b.shared_inserts) {
        std::uint64_t v = b.shared_inserts->load(std::memory_order_relaxed);
        do {
            if (v > kInsertBudget || units > kInsertBudget - v) return false;
        } while (!b.shared_inserts->compare_exchange_weak(v, v + units, std::memory_order_relaxed));
    } else if (b.list.inserts > kInsertBudget || units > kInsertBudget - b.list.inserts) {
        return false;
    }
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    b.list.inserts = units > max - b.list.inserts ? max : b.list.inserts + units;
    return true;
}

// Whether any unit of the budget may have been refused by now: once that has
// happened the drawing of a block may be cut short, and is not kept.
bool budget_touched(const Builder& b) {
    if (held_now(b) >= kHeldBudget) return true;
    if (b.shared_inserts) return b.shared_inserts->load(std::memory_order_relaxed) > kInsertBudget;
    return b.list.inserts > kInsertBudget;
}

std::uint64_t list_size(const DisplayList& l) {
    return l.prims.size() + l.points.size() + l.tris.size();
}

// Cached drawings stop being kept beyond this many primitives and vertices
// in all; later references draw their blocks entity by entity.
constexpr std::size_t kMaxKept = 8'000'000;

std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

detail::InsertCache::Key key_of(const zendral_model::Block& block, const Ctx& ctx,
                                const Ctx& nested, detail::InsertCache& work) {
    const auto& m = nested.transform.m;
    detail::InsertCache::Key k;
    // Blocks whose entity stores share every chunk (the copies of one
    // referenced file that several references hold) and that lie on no
    // cycle draw the same from every chain: the first of them met stands for
    // the others, so that their drawing is kept once and their coincident
    // instances are drawn once. A block on a cycle draws its content with
    // the cycle cut where it repeats, unlike a block on none with the same
    // entities, and stands for itself.
    k.block = &zendral_model::extents::shared_content_block(*ctx.drawing, block, work.boxes);
    k.depth = nested.depth;
    k.cycle = work.boxes.cycles.shared(*ctx.drawing, block, ctx.chain);
    k.linear = {bits(m[0]), bits(m[1]), bits(m[2]), bits(m[3])};
    k.style = nested.inherited_style;
    k.linetype = nested.inherited_linetype;
    k.layer = nested.inherited_layer;
    k.viewport_layers = nested.viewport_layers.get();
    k.ltscale_factor = bits(nested.ltscale_factor);
    k.lineweight = nested.inherited_lineweight;
    k.color = nested.inherited_color;
    k.transparency = nested.inherited_transparency;
    return k;
}

bool infinite_kind(std::uint8_t kind) {
    return kind == kXLine || kind == kRay;
}

bool triangle_kind(std::uint8_t kind) {
    return kind == kTris || kind == kMask;
}

// Draws the block's entities in the nested context; false when the budget
// ran out on the way.
bool draw_content(Builder& b, const Ctx& nested, const zendral_model::Block& block,
                  detail::InsertCache* cache) {
    if (cache) ++cache->stats.drawn;
    for (const zendral_model::EntityPtr& inner : block.entities) {
        // Attribute definitions are templates; only their attributes show.
        if (inner->kind.id() == zendral_model::KindId::AttDef) continue;
        if (!spend(b)) return false;
        if (cache) ++cache->stats.entities;
        // What the entity adds counts against the held budget, less what
        // nested contents inside it counted already.
        const std::uint64_t size = list_size(b.list);
        const std::uint64_t counted = b.list.held;
        entity(b, nested, *inner);
        const std::uint64_t added = list_size(b.list) - size;
        const std::uint64_t inside = b.list.held - counted;
        if (added > inside) hold(b, added - inside);
    }
    return true;
}

// Where the list and the build's records of instances stood before a block
// was drawn.
struct Marks {
    std::size_t prims = 0;
    std::size_t points = 0;
    std::size_t tris = 0;
    std::uint64_t units = 0;
    std::uint64_t held = 0;
    std::size_t made = 0;
    std::uint64_t culled = 0;
    std::uint64_t coincident = 0;

    static Marks of(const Builder& b, const detail::InsertCache& work) {
        return {b.list.prims.size(), b.list.points.size(), b.list.tris.size(),
                b.list.inserts,      b.list.held,          work.made.size(),
                work.stats.culled,   work.stats.coincident};
    }
};

// Keeps what the list gained since the marks as the drawing of `key`, when
// it is whole and ordinary: every primitive tagged with the context's handle,
// no pen rows, nothing the budget cut short, no nested instance left out
// (outside the window, or drawn already elsewhere: both depend on where this
// instance is), not cancelled. Returns the kept entry, or null.
const detail::InsertCache::Content* keep(Builder& b, detail::InsertCache& cache,
                                         detail::InsertCache::Key key, const Ctx& nested,
                                         const Marks& m) {
    const DisplayList& l = b.list;
    if (budget_touched(b) || l.pens.size() > m.prims) return nullptr;
    if (b.opts.cancel && b.opts.cancel->load()) return nullptr; // entities may have been skipped
    if (cache.stats.culled != m.culled || cache.stats.coincident != m.coincident) return nullptr;
    const std::size_t size = (l.prims.size() - m.prims) + (l.points.size() - m.points) +
                             (l.tris.size() - m.tris) + (cache.made.size() - m.made);
    if (size > kMaxKept - cache.kept) return nullptr;
    for (std::size_t i = m.prims; i < l.prims.size(); ++i)
        if (l.prims[i].handle != nested.handle.value) return nullptr;

    const Vec2 t{nested.transform.m[4], nested.transform.m[5]};
    detail::InsertCache::Content c;
    c.units = l.inserts - m.units;
    c.held = l.held - m.held;
    c.prims.assign(l.prims.begin() + static_cast<std::ptrdiff_t>(m.prims), l.prims.end());
    c.points.reserve(l.points.size() - m.points);
    for (std::size_t i = m.points; i < l.points.size(); ++i) c.points.push_back(l.points[i] - t);
    c.tris.reserve(l.tris.size() - m.tris);
    for (std::size_t i = m.tris; i < l.tris.size(); ++i) c.tris.push_back(l.tris[i] - t);
    c.inner.reserve(cache.made.size() - m.made);
    for (std::size_t i = m.made; i < cache.made.size(); ++i)
        c.inner.push_back({cache.made[i].shape, cache.made[i].offset - t});
    for (DPrim& p : c.prims) {
        const bool tri = triangle_kind(p.kind);
        p.first -= static_cast<std::uint32_t>(tri ? m.tris : m.points);
        const std::vector<Vec2>& from = tri ? c.tris : c.points;
        if (!infinite_kind(p.kind)) {
            for (std::uint32_t k = 0; k < p.count; ++k) c.bounds.add(from[p.first + k]);
        } else if (p.count == 2) {
            c.points[p.first + 1] = l.points[m.points + p.first + 1];
            c.fixed.push_back(p.first + 1);
        }
    }
    cache.kept += size;
    return &cache.contents.emplace(std::move(key), std::move(c)).first->second;
}

// Draws a kept drawing again for the reference whose nested context is
// `nested`; false (nothing drawn, nothing spent) when the budget left is
// too small for all of it, or the build was cancelled.
bool replay(Builder& b, const Ctx& nested, const detail::InsertCache::Content& c) {
    if (b.opts.cancel && b.opts.cancel->load()) return false;
    // Drawn entity by entity, the copy would stop at the first entity that
    // finds the held budget full: a copy must end short of it.
    if (c.held >= kHeldBudget - std::min(held_now(b), kHeldBudget)) return false;
    if (!spend_all(b, c.units)) return false;
    hold(b, c.held);
    DisplayList& l = b.list;
    const std::size_t more = copies_left(b, c.units, c.held) + 1;
    grow(l.prims, c.prims.size(), times(more, c.prims.size()));
    grow(l.points, c.points.size(), times(more, c.points.size()));
    grow(l.tris, c.tris.size(), times(more, c.tris.size()));
    const Vec2 t{nested.transform.m[4], nested.transform.m[5]};
    const auto point0 = static_cast<std::uint32_t>(l.points.size());
    const auto tri0 = static_cast<std::uint32_t>(l.tris.size());

    for (DPrim p : c.prims) {
        p.first += triangle_kind(p.kind) ? tri0 : point0;
        p.handle = nested.handle.value;
        l.prims.push_back(p);
    }
    l.points.resize(point0 + c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) l.points[point0 + i] = c.points[i] + t;
    for (std::uint32_t i : c.fixed) l.points[point0 + i] = c.points[i];
    l.tris.resize(tri0 + c.tris.size());
    for (std::size_t i = 0; i < c.tris.size(); ++i) l.tris[tri0 + i] = c.tris[i] + t;

    // Adding one number keeps the order of the others, so the moved
    // vertices' box is the kept box moved, unless a corner overflows.
    if (!c.bounds.is_empty()) {
        const Vec2 lo = c.bounds.min + t;
        const Vec2 hi = c.bounds.max + t;
        if (lo.is_finite() && hi.is_finite()) {
            l.bounds.add(lo);
            l.bounds.add(hi);
        } else {
            for (const DPrim& p : c.prims) {
                if (infinite_kind(p.kind)) continue;
                const std::vector<Vec2>& from = triangle_kind(p.kind) ? c.tris : c.points;
                for (std::uint32_t k = 0; k < p.count; ++k) l.bounds.add(from[p.first + k] + t);
            }
        }
    }
    return true;
}

// The block's definition of an attribute: the first one whose tag matches,
// ASCII case ignored.
const Entity* definition_of(const zendral_model::Block* block, std::string_view tag) {
    if (!block) return nullptr;
    for (const zendral_model::EntityPtr& inner : block->entities) {
        const auto* def = inner->kind.get<zendral_model::Attrib>();
        if (def && zendral_base::utf8::ascii_iequal(def->tag, tag)) return inner.get();
    }
    return nullptr;
}

// ATTMODE: 0 none, 2 all, anything else (absent or unreadable too) the
// visible ones.
std::int64_t attmode(const Drawing& d) {
    const zendral_model::HVal* v = d.header.get("ATTMODE");
    const std::optional<std::int64_t> n = v ? v->as_i64() : std::nullopt;
    return n.value_or(1);
}

// The attributes' text, in the coordinates of the space the reference lives
// in (their positions are stored already placed).
void attributes(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
                const Ink& ink, std::uint8_t ref_transparency, const zendral_model::Block* block) {
    if (!b.opts.text || ins.attribs.empty()) return;
    const std::int64_t mode = attmode(*ctx.drawing);
    if (mode == 0) return;
    const std::uint8_t saved = b.transparency;
    const Resolved own = resolve_common(ctx, e.common, b.plot);
    for (const zendral_model::Attrib& a : ins.attribs) {
        if (a.invisible && mode != 2) continue;
        const std::optional<zendral_model::MText> multiline = a.multiline_text();
        std::optional<zendral_fonts::Shaped> run;
        if (!multiline) run = place_text_entity(*ctx.drawing, a.text, a.text.value);

        Ink attr_ink = ink;
        std::uint8_t transparency = ref_transparency;
        float width = own.width;
        const Entity* def = definition_of(block, a.tag);
        if (def || !a.props.is_default()) {
            Common base;
            if (def) {
                base = def->common;
            } else {
                base.color = Color::ByBlock{};
                base.linetype = "ByBlock";
                base.lineweight = Lineweight::by_block();
                base.transparency = zendral_model::Transparency::by_block();
            }
            const Common c = a.props.over(base);
            const Ctx through = sub_ctx(ctx, e, Mat3::identity());
            const Resolved r = resolve_common(through, c, b.plot);
            if (!r.visible) continue;
            attr_ink = r.ink;
            width = r.width;
            transparency = 0;
            if (b.opts.transparency) {
                switch (c.transparency.kind) {
                case zendral_model::Transparency::Kind::ByLayer:
                    transparency = r.layer_transparency;
                    break;
                case zendral_model::Transparency::Kind::ByBlock:
                    transparency = ref_transparency;
                    break;
                case zendral_model::Transparency::Kind::Percent:
                    transparency = c.transparency.percent;
                    break;
                }
                transparency = std::min<std::uint8_t>(transparency, kMaxTransparency);
            }
        }
        b.transparency = transparency;
        if (!b.opts.lineweights) width = 0.0f;
        if (multiline)
            mtext(b, ctx, *multiline, attr_ink, width);
        else
            b.shaped(ctx, attr_ink, *run, width);
    }
    b.transparency = saved;
}

// The build's records of block references, made on first use.
detail::InsertCache& work_of(Builder& b) {
    if (!b.insert_cache) b.insert_cache = std::make_shared<detail::InsertCache>();
    return *b.insert_cache;
}

// The build's cache of block drawings, or null when drawings are not shared:
// plot-style pens and plotted text and layer records are not kept with them.
detail::InsertCache* cache_of(Builder& b) {
    if (!b.share_blocks || b.plot || b.styler) return nullptr;
    return &work_of(b);
}

// The build stops recording placements past this many; instances after that
// are drawn whether or not one like them was.
constexpr std::size_t kMaxPlaced = std::size_t{1} << 18;

// The number that stands for a nested context's key in placements; none
// once as many keys as placements are known (the instances of a new one are
// then all drawn).
std::optional<std::uint32_t> shape_of(detail::InsertCache& work,
                                      const detail::InsertCache::Key& key) {
    if (auto it = work.shapes.find(key); it != work.shapes.end()) return it->second;
    if (work.shapes.size() >= kMaxPlaced) return std::nullopt;
    const auto next = static_cast<std::uint32_t>(work.shapes.size());
    work.shapes.emplace(key, next);
    return next;
}

// The placement of an instance translated by `t`, rounded to `quantum`; none
// when the translation is too far out for whole multiples of it.
std::optional<detail::InsertCache::Placement> placement(std::uint32_t shape, Handle handle, Vec2 t,
                                                        double quantum) {
    constexpr double kMax = 4.0e18;
    const double x = std::round(t.x / quantum);
    const double y = std::round(t.y / quantum);
    if (!(std::fabs(x) < kMax && std::fabs(y) < kMax)) return std::nullopt;
    return detail::InsertCache::Placement{shape, handle.value, static_cast<std::int64_t>(x),
                                          static_cast<std::int64_t>(y)};
}

// The owner a placement is also recorded under, whatever its outermost
// reference: what a crowded build looks placements up by.
constexpr std::uint64_t kAnyOwner = std::numeric_limits<std::uint64_t>::max();

detail::InsertCache::Placement any_owner(detail::InsertCache::Placement p) {
    p.handle = kAnyOwner;
    return p;
}

// Once a build has spent this much of its budget it draws far more instances
// than a view can tell apart (several references of a deep fan-out side by
// side, as an explode leaves them): an instance is then left out where one
// like it was drawn for any outermost reference, not only for its own. Below
// it each reference keeps its own instances, so that its highlight shows them
// all.
constexpr std::uint64_t kCrowded = kInsertBudget / 16;

bool crowded(const Builder& b) {
    const std::uint64_t used =
        b.shared_inserts ? b.shared_inserts->load(std::memory_order_relaxed) : b.list.inserts;
    return used >= kCrowded;
}

// Whether a placement like `p` was recorded: for its own outermost reference,
// or in a crowded build for any.
bool placed_already(const detail::InsertCache& work, const detail::InsertCache::Placement& p,
                    bool crowded) {
    return work.placed.contains(p) || (crowded && work.placed.contains(any_owner(p)));
}

// Records a placement, under its own outermost reference and under any, and
// its exact translation for the drawings kept; false when one like it was
// recorded already (see `placed_already`).
bool place(detail::InsertCache& work, const detail::InsertCache::Placement& p, std::uint32_t shape,
           Vec2 t, bool crowded) {
    if (placed_already(work, p, crowded)) return false;
    if (work.placed.size() >= 2 * kMaxPlaced) return true;
    work.placed.insert(p);
    work.placed.insert(any_owner(p));
    work.made.push_back({shape, t});
    return true;
}

// The placements of the instances a kept drawing copied to translation `t`
// draws; none when one of them was drawn already (the copy would draw it
// again). A copy does not look for two of its own instances that rounding at
// the new place puts together (a build without kept drawings would leave the
// second out): it draws both, the same within the tolerance.
using Placed = std::vector<std::pair<detail::InsertCache::Placement, Vec2>>;
std::optional<Placed> copy_placements(const detail::InsertCache& work,
                                      const detail::InsertCache::Content& c, Handle handle, Vec2 t,
                                      double quantum, bool crowded) {
    Placed out;
    out.reserve(c.inner.size());
    for (const detail::InsertCache::Inner& in : c.inner) {
        const Vec2 at = in.offset + t;
        const auto p = placement(in.shape, handle, at, quantum);
        if (!p) continue;
        if (placed_already(work, *p, crowded)) return std::nullopt;
        out.emplace_back(*p, at);
    }
    return out;
}

bool meets(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The window instances are looked for in: the options' own, when it is a
// usable rectangle.
std::optional<Bounds2> window_of(const Builder& b) {
    const std::optional<Bounds2>& w = b.opts.window;
    if (!w || !w->is_valid() || !w->min.is_finite() || !w->max.is_finite()) return std::nullopt;
    return w;
}

// Whether an instance whose block box, placed, is `box` may show in the
// window. The box comes from the block's measured extents, which estimate
// text from its characters and know nothing of lineweights and point
// figures; so it is first grown by half its larger side and a twentieth of
// the window's.
bool may_show(const Bounds2& box, const Bounds2& window) {
    if (!box.is_valid()) return true;
    const double m = 0.5 * std::max(box.width(), box.height()) +
                     0.05 * std::max(window.width(), window.height());
    if (!std::isfinite(m)) return true;
    return meets({box.min - Vec2{m, m}, box.max + Vec2{m, m}}, window);
}

// Where an array's drawing stopped: the first cell not drawn whole.
struct Cell {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
};

// The block's instances, until the budget runs out (then false). An array's
// instances differ only by a translation, so they share one nested context
// and one look-up of the block's kept drawing.
//
// Deep fan-outs make far more instances than a view can tell apart, and they
// are kept in bounds three ways, each instance still spending a unit:
// - with a window given, an instance whose placed block box lies outside it
//   is left out;
// - an instance placed where one with the same nested context and the same
//   outermost reference was drawn already, within the chord tolerance, would
//   draw the same primitives there, and is left out (copies of kept drawings
//   look at the placements of the instances inside them too); once the build
//   is crowded (`kCrowded`), one drawn for any outermost reference counts;
// - once the budget runs out (its units, or the share of the list block
//   contents may hold), the reference is drawn as its box, and an array's
//   cells from `stop` on as the outlines of its rows (`insert`).
bool instances(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
               const zendral_model::Block& block, Cell& stop) {
    const std::uint32_t cols = array_count(ins.cols);
    const std::uint32_t rows = array_count(ins.rows);
    const Mat3 place_m = ins.transform(block.base.xy());
    const double c = std::cos(ins.rotation);
    const double s = std::sin(ins.rotation);
    detail::InsertCache& work = work_of(b);
    detail::InsertCache* cache = cache_of(b);

    // The first instance's context; every instance's linear part is the same
    // to the bit, since the offsets only translate.
    Ctx nested = sub_ctx(ctx, e, Mat3::translate({0.0, 0.0}).then_before(place_m));
    nested.chain = ctx.chain.with(block);
    nested.inherited_style = b.named;
    nested.inherited_transparency = b.transparency;
    const auto finite = [](const Mat3& m) {
        return std::all_of(m.m.begin(), m.m.end(), [](double v) { return std::isfinite(v); });
    };

    const std::optional<Bounds2> window = window_of(b);
    Bounds2 local;
    // Content with construction lines or rays reaches every window.
    const auto depth = static_cast<std::uint32_t>(ctx.depth);
    if (window && !zendral_model::extents::block_reaches_far(*ctx.drawing, block, depth, ctx.chain,
                                                             work.boxes)) {
        local =
            zendral_model::extents::block_bounds(*ctx.drawing, block, depth, ctx.chain, work.boxes);
    }
    const double quantum = b.opts.tolerance;
    const bool merge = std::isfinite(quantum) && quantum > 0.0;
    // Which instances are looked for among those drawn. A reference of a
    // space draws the only instance with its handle and depth: it need not
    // be. Nor are the cells of an array whose steps lie apart by more than
    // the tolerance where they are drawn: they cannot meet each other, and
    // looking every cell up would cost as much as drawing it (such arrays
    // rely on the budget). Other arrays and every nested reference are.
    const auto apart = [&](std::uint32_t n, Vec2 step) {
        return n <= 1 || ctx.transform.apply_vec(step).len() >= 2.0 * quantum;
    };
    const bool array_apart =
        apart(cols, Vec2{c, s} * ins.colSpacing) && apart(rows, Vec2{-s, c} * ins.rowSpacing);
    const bool track = merge && (std::uint64_t{rows} * cols > 1 ? !array_apart : ctx.depth > 0);

    std::optional<detail::InsertCache::Key> key;
    std::optional<std::uint32_t> shape;
    const detail::InsertCache::Content* kept = nullptr;
    if ((track || cache) && finite(nested.transform)) {
        detail::InsertCache::Key k = key_of(block, ctx, nested, work);
        if (track) shape = shape_of(work, k);
        if (cache) {
            if (auto it = cache->contents.find(k); it != cache->contents.end()) kept = &it->second;
            key = std::move(k);
        }
    }

    for (std::uint32_t j = 0; j < rows; ++j) {
        for (std::uint32_t i = 0; i < cols; ++i) {
            stop = {j, i};
            if (!spend(b)) return false;
            // Array offsets turn with the reference but are not scaled.
            const double ox = i * ins.colSpacing;
            const double oy = j * ins.rowSpacing;
            const Mat3 local_m =
                Mat3::translate({c * ox - s * oy, s * ox + c * oy}).then_before(place_m);
            nested.transform = ctx.transform.then_before(local_m);

            if (local.is_valid() &&
                !may_show(zendral_model::extents::placed_box(local, nested.transform), *window)) {
                ++work.stats.culled;
                continue;
            }
            const bool placeable = finite(nested.transform);
            const Vec2 t{nested.transform.m[4], nested.transform.m[5]};
            if (shape && placeable) {
                if (const auto p = placement(*shape, nested.handle, t, quantum);
                    p && !place(work, *p, *shape, t, crowded(b))) {
                    ++work.stats.coincident;
                    continue;
                }
            }

            if (!key || !placeable) {
                if (!draw_content(b, nested, block, cache)) return false;
                continue;
            }
            if (kept) {
                std::optional<Placed> inner;
                const bool full = crowded(b);
                if (merge) inner = copy_placements(work, *kept, nested.handle, t, quantum, full);
                if ((!merge || inner) && replay(b, nested, *kept)) {
                    if (inner)
                        for (const auto& [p, at] : *inner) place(work, p, p.shape, at, full);
                    ++cache->stats.replayed;
                    continue;
                }
                // Too little budget left for all of it, or some of its
                // instances are drawn already: entity by entity, so that it
                // stops exactly where the budget says and leaves out what
                // is there.
                if (!draw_content(b, nested, block, cache)) return false;
                continue;
            }
            const Marks marks = Marks::of(b, work);
            if (!draw_content(b, nested, block, cache)) return false;
            kept = keep(b, *cache, *key, nested, marks);
        }
    }
    return true;
}

// A reference the budget cut short, drawn as the box of its block over all its
// cells: what is left of it shows where it lies.
void as_box(Builder& b, const Ctx& ctx, const zendral_model::Insert& ins, const Ink& ink) {
    detail::InsertCache& work = work_of(b);
    const Bounds2 box = zendral_model::extents::reference_bounds(
        *ctx.drawing, ins, static_cast<std::uint32_t>(ctx.depth), ctx.chain, work.boxes);
    if (!box.is_valid() || !box.min.is_finite() || !box.max.is_finite()) return;
    const std::array<Vec2, 5> outline{box.min, Vec2{box.max.x, box.min.y}, box.max,
                                      Vec2{box.min.x, box.max.y}, box.min};
    b.polyline(ctx, ink, outline, 0.0f);
    ++work.stats.boxed;
}

// The convex hull of a box moved by 0, `dc`, `dr` and both, closed: the
// outline of a block of cells whose first cell has that box, its last
// column `dc` along and its last row `dr`.
std::vector<Vec2> swept_box(const Bounds2& box, Vec2 dc, Vec2 dr) {
    std::vector<Vec2> pts;
    for (Vec2 o : {Vec2{0.0, 0.0}, dc, dr, dc + dr}) {
        pts.push_back(box.min + o);
        pts.push_back(Vec2{box.max.x, box.min.y} + o);
        pts.push_back(box.max + o);
        pts.push_back(Vec2{box.min.x, box.max.y} + o);
    }
    std::sort(pts.begin(), pts.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (Vec2 p : pts) {
            while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0.0)
                hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back();
        std::reverse(pts.begin(), pts.end());
    }
    if (!hull.empty()) hull.push_back(hull.front());
    return hull;
}

// Cut arrays draw their rows of cells left as outlines while block contents
// have put no more than this beyond their budget in the list; past it they
// are one box, as single references are.
constexpr std::uint64_t kRowOutlines = 1'000'000;
// An array cut short with more rows left than this joins neighbouring rows
// into one outline.
constexpr std::uint32_t kMaxRowOutlines = 1024;

// The cells of an array the budget cut short from `stop` on, drawn coarsely:
// the rest of the row it stopped in, then each row after it (or each run of
// neighbouring rows, when many are left), as the outline of its cells'
// block boxes. What the outlines cost counts against the held budget, so
// that they stay within a fixed share of the list however many arrays are
// cut.
void as_rows(Builder& b, const Ctx& ctx, const zendral_model::Insert& ins,
             const zendral_model::Block& block, const Ink& ink, Cell stop) {
    const std::uint32_t cols = array_count(ins.cols);
    const std::uint32_t rows = array_count(ins.rows);
    detail::InsertCache& work = work_of(b);
    const auto depth = static_cast<std::uint32_t>(ctx.depth);
    const Bounds2 local =
        zendral_model::extents::block_bounds(*ctx.drawing, block, depth, ctx.chain, work.boxes);
    if (!local.is_valid() || !local.min.is_finite() || !local.max.is_finite()) {
        as_box(b, ctx, ins, ink);
        return;
    }
    const Mat3 place_m = ins.transform(block.base.xy());
    const double c = std::cos(ins.rotation);
    const double s = std::sin(ins.rotation);
    const auto offset = [&](std::uint32_t row, std::uint32_t col) {
        const double ox = col * ins.colSpacing;
        const double oy = row * ins.rowSpacing;
        return Vec2{c * ox - s * oy, s * ox + c * oy};
    };
    const Bounds2 first = zendral_model::extents::placed_box(local, place_m);
    const std::optional<Bounds2> window = window_of(b);
    // The cells of rows `from.row` to `last_row`, from column `from.col` on.
    const auto outline = [&](Cell from, std::uint32_t last_row) {
        const Vec2 at = offset(from.row, from.col);
        const Bounds2 cell{first.min + at, first.max + at};
        const Vec2 dc = offset(from.row, cols - 1) - at;
        const Vec2 dr = offset(last_row, from.col) - at;
        if (!cell.min.is_finite() || !cell.max.is_finite() || !dc.is_finite() || !dr.is_finite())
            return;
        const std::vector<Vec2> hull = swept_box(cell, dc, dr);
        if (window &&
            !may_show(zendral_model::extents::placed_box(Bounds2::from_points(hull), ctx.transform),
                      *window))
            return;
        const std::uint64_t size = list_size(b.list);
        b.polyline(ctx, ink, hull, 0.0f);
        hold(b, list_size(b.list) - size);
    };
    if (stop.col > 0) {
        outline(stop, stop.row);
        ++stop.row;
    }
    const std::uint32_t left = stop.row < rows ? rows - stop.row : 0;
    const std::uint32_t per =
        std::max<std::uint32_t>(1, (left + kMaxRowOutlines - 1) / kMaxRowOutlines);
    for (std::uint32_t j = stop.row; j < rows; j += per)
        outline({j, 0}, std::min(rows - 1, j + per - 1));
    ++work.stats.boxed;
}

} // namespace

InsertStats insert_stats(const Builder& b) {
    return b.insert_cache ? b.insert_cache->stats : InsertStats{};
}

zendral_model::BlockCycles& block_cycles(Builder& b) {
    return work_of(b).boxes.cycles;
}

void insert(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
            const Ink& ink) {
    if (ctx.depth >= kMaxDepth) return;
    const std::shared_ptr<const zendral_model::Block>* found = ctx.drawing->block(ins.block);
    const zendral_model::Block* block = found ? found->get() : nullptr;
    // A block the reference stands in already would repeat what is being
    // drawn: the cycle is cut here, and only the attributes show.
    const bool enters = block && block_cycles(b).enters(ctx.chain, *block);
    // The block's entities set the builder's transparency for themselves;
    // the attributes go back to the reference's own.
    const std::uint8_t own = b.transparency;
    Cell stop;
    if (enters && !instances(b, ctx, e, ins, *block, stop)) {
        b.transparency = own;
        const bool array = std::uint64_t{array_count(ins.cols)} * array_count(ins.rows) > 1;
        if (array && held_now(b) < kHeldBudget + kRowOutlines)
            as_rows(b, ctx, ins, *block, ink, stop);
        else
            as_box(b, ctx, ins, ink);
    }
    attributes(b, ctx, e, ins, ink, own, block);
}

} // namespace zendral_render
