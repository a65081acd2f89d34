#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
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
namespace detail {

struct InsertCache {
    struct Key {
        const zendral_model::Block* block = nullptr;
        std::uint64_t depth = 0;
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
            return h;
        }
    };
    // One block's drawing: primitives with `first` into the entry's own
    // vertex lists, vertices less the reference's translation, and the
    // budget units the drawing spent. The directions of construction lines
    // and rays (at `fixed` in `points`) are kept as they are; `bounds` covers
    // the vertices that grow a list's bounds.
    struct Content {
        std::vector<DPrim> prims;
        std::vector<Vec2> points;
        std::vector<Vec2> tris;
        std::vector<std::uint32_t> fixed;
        Bounds2 bounds;
        std::uint64_t units = 0;
    };
    std::unordered_map<Key, Content, KeyHash> contents;
    std::size_t kept = 0; // primitives and vertices held, against kMaxKept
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

// Spends one unit of the build's block-expansion budget; false once the budget
// is exhausted. Workers of a parallel build share one counter.
bool spend(Builder& b) {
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

// How many more copies of a drawing that spends `units` the budget allows.
std::size_t copies_left(const Builder& b, std::uint64_t units) {
    const std::uint64_t used =
        b.shared_inserts ? b.shared_inserts->load(std::memory_order_relaxed) : b.list.inserts;
    if (used >= kInsertBudget) return 0;
    return static_cast<std::size_t>((kInsertBudget - used) / std::max<std::uint64_t>(units, 1));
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
    if (b.shared_inserts) return b.shared_inserts->load(std::memory_order_relaxed) > kInsertBudget;
    return b.list.inserts > kInsertBudget;
}

// Cached drawings stop being kept beyond this many primitives and vertices
// in all; later references draw their blocks entity by entity.
constexpr std::size_t kMaxKept = 8'000'000;

std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

detail::InsertCache::Key key_of(const zendral_model::Block& block, const Ctx& nested) {
    const auto& m = nested.transform.m;
    detail::InsertCache::Key k;
    k.block = &block;
    k.depth = nested.depth;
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
        entity(b, nested, *inner);
    }
    return true;
}

// Keeps what the list gained since the marks as the drawing of `key`, when
// it is whole and ordinary: every primitive tagged with the context's handle,
// no pen rows, nothing the budget cut short, not cancelled. Returns the kept
// entry, or null.
const detail::InsertCache::Content* keep(Builder& b, detail::InsertCache& cache,
                                         detail::InsertCache::Key key, const Ctx& nested,
                                         std::size_t prim0, std::size_t point0, std::size_t tri0,
                                         std::uint64_t units0) {
    const DisplayList& l = b.list;
    if (budget_touched(b) || l.pens.size() > prim0) return nullptr;
    if (b.opts.cancel && b.opts.cancel->load()) return nullptr; // entities may have been skipped
    const std::size_t size =
        (l.prims.size() - prim0) + (l.points.size() - point0) + (l.tris.size() - tri0);
    if (size > kMaxKept - cache.kept) return nullptr;
    for (std::size_t i = prim0; i < l.prims.size(); ++i)
        if (l.prims[i].handle != nested.handle.value) return nullptr;

    const Vec2 t{nested.transform.m[4], nested.transform.m[5]};
    detail::InsertCache::Content c;
    c.units = l.inserts - units0;
    c.prims.assign(l.prims.begin() + static_cast<std::ptrdiff_t>(prim0), l.prims.end());
    c.points.reserve(l.points.size() - point0);
    for (std::size_t i = point0; i < l.points.size(); ++i) c.points.push_back(l.points[i] - t);
    c.tris.reserve(l.tris.size() - tri0);
    for (std::size_t i = tri0; i < l.tris.size(); ++i) c.tris.push_back(l.tris[i] - t);
    for (DPrim& p : c.prims) {
        const bool tri = triangle_kind(p.kind);
        p.first -= static_cast<std::uint32_t>(tri ? tri0 : point0);
        const std::vector<Vec2>& from = tri ? c.tris : c.points;
        if (!infinite_kind(p.kind)) {
            for (std::uint32_t k = 0; k < p.count; ++k) c.bounds.add(from[p.first + k]);
        } else if (p.count == 2) {
            c.points[p.first + 1] = l.points[point0 + p.first + 1];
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
    if (!spend_all(b, c.units)) return false;
    DisplayList& l = b.list;
    const std::size_t more = copies_left(b, c.units) + 1;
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
    if (!b.opts.text) return;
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

// The build's cache of block drawings, or null when drawings are not shared:
// plot-style pens and plotted text and layer records are not kept with them.
detail::InsertCache* cache_of(Builder& b) {
    if (!b.share_blocks || b.plot || b.styler) return nullptr;
    if (!b.insert_cache) b.insert_cache = std::make_shared<detail::InsertCache>();
    return b.insert_cache.get();
}

// The block's instances, until the budget runs out. An array's instances
// differ only by a translation, so they share one nested context and one
// look-up of the block's kept drawing.
void instances(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
               const zendral_model::Block& block) {
    const std::uint32_t cols = array_count(ins.cols);
    const std::uint32_t rows = array_count(ins.rows);
    const Mat3 place = ins.transform(block.base.xy());
    const double c = std::cos(ins.rotation);
    const double s = std::sin(ins.rotation);
    detail::InsertCache* cache = cache_of(b);

    // The first instance's context; every instance's linear part is the same
    // to the bit, since the offsets only translate.
    Ctx nested = sub_ctx(ctx, e, Mat3::translate({0.0, 0.0}).then_before(place));
    nested.inherited_style = b.named;
    nested.inherited_transparency = b.transparency;
    const auto finite = [](const Mat3& m) {
        return std::all_of(m.m.begin(), m.m.end(), [](double v) { return std::isfinite(v); });
    };
    std::optional<detail::InsertCache::Key> key;
    const detail::InsertCache::Content* kept = nullptr;
    if (cache && finite(nested.transform)) {
        key = key_of(block, nested);
        if (auto it = cache->contents.find(*key); it != cache->contents.end()) kept = &it->second;
    }

    for (std::uint32_t j = 0; j < rows; ++j) {
        for (std::uint32_t i = 0; i < cols; ++i) {
            if (!spend(b)) return;
            // Array offsets turn with the reference but are not scaled.
            const double ox = i * ins.colSpacing;
            const double oy = j * ins.rowSpacing;
            const Mat3 local =
                Mat3::translate({c * ox - s * oy, s * ox + c * oy}).then_before(place);
            nested.transform = ctx.transform.then_before(local);

            if (!key || !finite(nested.transform)) {
                if (!draw_content(b, nested, block, cache)) return;
                continue;
            }
            if (kept) {
                if (replay(b, nested, *kept)) {
                    ++cache->stats.replayed;
                    continue;
                }
                // Too little budget left for all of it: entity by entity, so
                // that it stops exactly where the budget says.
                if (!draw_content(b, nested, block, cache)) return;
                continue;
            }
            const std::size_t prim0 = b.list.prims.size();
            const std::size_t point0 = b.list.points.size();
            const std::size_t tri0 = b.list.tris.size();
            const std::uint64_t units0 = b.list.inserts;
            if (!draw_content(b, nested, block, cache)) return;
            kept = keep(b, *cache, *key, nested, prim0, point0, tri0, units0);
        }
    }
}

} // namespace

InsertStats insert_stats(const Builder& b) {
    return b.insert_cache ? b.insert_cache->stats : InsertStats{};
}

void insert(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
            const Ink& ink) {
    if (ctx.depth >= kMaxDepth) return;
    const std::shared_ptr<const zendral_model::Block>* found = ctx.drawing->block(ins.block);
    const zendral_model::Block* block = found ? found->get() : nullptr;
    // The block's entities set the builder's transparency for themselves;
    // the attributes go back to the reference's own.
    const std::uint8_t own = b.transparency;
    if (block) instances(b, ctx, e, ins, *block);
    attributes(b, ctx, e, ins, ink, own, block);
}

} // namespace zendral_render
