// Copying a referenced drawing into its reference block: the model space as
// the block's contents, and everything named as dependent symbols owner|S so
// that nothing of it collides with the host's own symbols.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/leader.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/entity/text.hpp"

namespace zendral_engine::cmd::xref::load {

using zendral_base::utf8::ascii_iequal;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;

namespace {

// Both copy_store calls in `import` report this when the host cannot supply enough handles. By
// then records, and perhaps some dependent blocks, are already in the host; load_in answers the
// failure by clearing the reference's blocks.
constexpr std::string_view kNoHandleLeft = "no handle is left for a new entity";

// Tests against `max - b`, which cannot wrap, instead of adding first. With b = 3 and a = max - 1,
// a exceeds max - 3, so the result is max; a plain sum would wrap to 1 and slip under the object
// limit.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// A rename that answers nothing means the name stays shared with the host, so the field is left
// untouched.
void apply(std::string& field, Sym sym, const Rename& rename) {
    if (auto renamed = rename(sym, field)) field = std::move(*renamed);
}

void apply(std::optional<std::string>& field, Sym sym, const Rename& rename) {
    if (field) apply(*field, sym, rename);
}

// An attribute definition or a reference's attribute: text style, then its
// own layer and linetype.
void apply_attrib(zendral_model::Attrib& a, const Rename& rename) {
    apply(a.text.style, Sym::TextStyle, rename);
    apply(a.props.layer, Sym::Layer, rename);
    apply(a.props.linetype, Sym::Linetype, rename);
}

// Records of one table copied under their dependent names, unless the host
// has a record of that name already; `adjust` renames what the copy names.
template <class T, class Adjust>
void import_table(zendral_model::NamedTable<T>& host, const zendral_model::NamedTable<T>& foreign,
                  std::string_view owner, Sym sym, Adjust adjust) {
    // A record the host already holds under the dependent name wins and is not refreshed. Names
    // that dependent_name declines, such as the Continuous linetype, are skipped, because entities
    // naming them keep the plain name and resolve to the host's own record.
    for (const T& record : foreign) {
        std::optional<std::string> renamed = dependent_name(owner, sym, record.name);
        if (!renamed || host.find(*renamed) != nullptr) continue;
        T copy = record;
        copy.name = std::move(*renamed);
        adjust(copy);
        host.push_back(std::move(copy));
    }
}

// A copy of a foreign entity for the host: renamed, its associations (which
// name entities of the foreign drawing) dropped.
Entity host_copy(const Entity& e, zendral_model::Handle handle, const Rename& rename) {
    Entity copy = e;
    // The foreign handle belongs to the other drawing's numbering, so the copy takes one the host
    // has reserved for it.
    copy.handle = handle;
    rename_refs(copy, rename);
    if (auto* dim = copy.kind.get<zendral_model::Dimension>()) dim->assoc.clear();
    return copy;
}

// None when the host has too few handles left for the copies.
std::optional<zendral_model::EntityStore> copy_store(Drawing& host,
                                                     const zendral_model::EntityStore& from,
                                                     const Rename& rename, StoreShare* share) {
    // A store copied before without any renaming is returned as it was made, and takes no further
    // handles from the host.
    if (share != nullptr) {
        if (const zendral_model::EntityStore* made = share->find(from)) return *made;
    }
    // Whether any entity named something the renaming changed: a copy in
    // which nothing was renamed is the same for every owner.
    std::atomic<bool> renamed{false};
    // The copies may be made on several threads, so the flag is atomic. Relaxed order is enough:
    // it only ever goes from false to true, and it is read after the append has returned.
    const Rename watched = [&rename, &renamed](Sym sym, std::string_view n) {
        std::optional<std::string> r = rename(sym, n);
        if (r) renamed.store(true, std::memory_order_relaxed);
        return r;
    };
    // The handles are taken beforehand, so the copies are made in one bulk
    // append (on several threads for a large store); renaming reads only
    // the owner's name.
    const std::optional<zendral_model::NewHandles> handles = host.take_handles(from.size());
    if (!handles) return std::nullopt;
    // An indexed list of the sources lets the append ask for any position. The k-th source takes
    // the k-th handle, so the result does not depend on which thread copies what.
    std::vector<const Entity*> sources;
    sources.reserve(from.size());
    for (const zendral_model::EntityPtr& e : from.iter()) sources.push_back(e.get());
    zendral_model::EntityStore out;
    out.append(sources.size(), [&](std::size_t k) {
        return host_copy(*sources[k], (*handles)[k], watched);
    });
    // Only owner-independent copies may be shared. An entity on layer Walls becomes A|Walls for
    // owner A but B|Walls for owner B, so that store stays private; one with everything on layer 0
    // and ByLayer can serve both.
    if (share != nullptr && !renamed.load(std::memory_order_relaxed)) share->add(from, out);
    return out;
}

// The identity of a store's contents: its chunks' shared storage in order.
std::vector<const void*> chunk_identity(const zendral_model::EntityStore& store) {
    // Two stores compare equal here when they hold the same chunks in the same order. Equal
    // entities in separately stored chunks count as different, which costs a second copy but never
    // gives a wrong match.
    std::vector<const void*> out;
    for (const auto& [id, entities] : store.chunk_slices()) out.push_back(id);
    return out;
}

// A cheap first key: the first chunk and the entity count. Stores that differ only in a later
// chunk can have the same key, so StoreShare::find still compares the whole identity.
std::pair<const void*, std::size_t> share_key(const zendral_model::EntityStore& store) {
    const auto slices = store.chunk_slices();
    return {slices.empty() ? nullptr : slices.front().first, store.size()};
}

// Matches by prefix and without regard to ASCII case, so numbered paper spaces such as
// *Paper_Space0 are caught too.
bool is_layout_block(std::string_view name) {
    const std::string upper = zendral_base::utf8::ascii_upper(name);
    return upper.starts_with("*MODEL_SPACE") || upper.starts_with("*PAPER_SPACE");
}

} // namespace

// The result points into `entries`, so a caller copies from it instead of keeping it. Empty stores
// are never found: they all have the same key, and there is nothing in them to save. The full
// identity is built only once the key has matched.
const zendral_model::EntityStore* StoreShare::find(const zendral_model::EntityStore& source) const {
    if (source.empty()) return nullptr;
    const auto [first, last] = entries.equal_range(share_key(source));
    if (first == last) return nullptr;
    const std::vector<const void*> identity = chunk_identity(source);
    for (auto it = first; it != last; ++it)
        if (chunk_identity(it->second.source) == identity) return &it->second.made;
    return nullptr;
}

// The first copy made for a source stays; later ones for the same chunks are ignored.
void StoreShare::add(const zendral_model::EntityStore& source, const zendral_model::EntityStore& made) {
    if (source.empty() || find(source) != nullptr) return;
    entries.emplace(share_key(source), Entry{source, made});
}

// Gives owner|name, or nothing when the name must stay as it is. For owner Site, layer Walls
// becomes Site|Walls, and a nested B|Walls becomes Site|B|Walls. Table records, block keys and
// entity fields must all follow this one rule, or an entity would name a symbol that the import
// never created.
std::optional<std::string> dependent_name(std::string_view owner, Sym sym, std::string_view name) {
    if (name.empty()) return std::nullopt;
    // These linetypes mean the same in every drawing, in any letter case. Layer 0 is kept as well,
    // so entities on it land on the host's layer 0.
    if (sym == Sym::Linetype && (ascii_iequal(name, "ByBlock") || ascii_iequal(name, "ByLayer") ||
                                 ascii_iequal(name, "Continuous")))
        return std::nullopt;
    if (sym == Sym::Layer && name == "0") return std::nullopt;
    std::string out(owner);
    out += '|';
    out += name;
    return out;
}

// Layer and linetype are renamed for every kind of entity; the visit adds the names that
// particular kinds hold. A kind that gains a field naming a style or block needs a branch here,
// otherwise its copies would look for the plain name in the host.
void rename_refs(Entity& entity, const Rename& rename) {
    apply(entity.common.layer, Sym::Layer, rename);
    apply(entity.common.linetype, Sym::Linetype, rename);
    entity.kind.visit([&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, zendral_model::Text>) {
            apply(k.style, Sym::TextStyle, rename);
        } else if constexpr (std::is_same_v<K, zendral_model::MText>) {
            apply(k.style, Sym::TextStyle, rename);
        } else if constexpr (std::is_same_v<K, zendral_model::Attrib>) {
            apply_attrib(k, rename);
        } else if constexpr (std::is_same_v<K, zendral_model::Insert>) {
            // Sym::Block has no reserved names, so this matches the owner|key under which `import`
            // files the definitions.
            apply(k.block, Sym::Block, rename);
            for (zendral_model::Attrib& a : k.attribs) apply_attrib(a, rename);
        } else if constexpr (std::is_same_v<K, zendral_model::Dimension>) {
            apply(k.style, Sym::DimStyle, rename);
            apply(k.block, Sym::Block, rename);
        } else if constexpr (std::is_same_v<K, zendral_model::Leader>) {
            apply(k.style, Sym::DimStyle, rename);
        } else if constexpr (std::is_same_v<K, zendral_model::MLeader>) {
            apply(k.style, Sym::MLeaderStyle, rename);
            if (k.text) apply(k.text->style, Sym::TextStyle, rename);
            if (k.block) apply(k.block->block, Sym::Block, rename);
        } else if constexpr (std::is_same_v<K, zendral_model::Table>) {
            apply(k.style, Sym::TableStyle, rename);
            if (k.keptBlock) apply(k.keptBlock->block, Sym::Block, rename);
        }
    });
}

// Runs in order: object limit, table records, block definitions, then the model space. The
// reference block `name` must already be in the host, since it is filled here and not created. A
// failure leaves what was added so far, and load_in clears the blocks.
zendral_base::Result<void, std::string> import(Drawing& host, std::string_view name, Drawing foreign,
                                               LoadContext& ctx) {
    // The limit is tested before anything is copied; the count stays raised
    // for the rest of the load either way. A store the host shares a copy
    // of already adds nothing to what is held.
    // Stores that share their chunks count once.
    StoreShare* const share = ctx.share;
    std::vector<std::vector<const void*>> counted;
    // Gives what a store adds to the total. With a model of 100 entities and two blocks sharing
    // the same chunks of 40, the sum is 100 + 40 + 0 = 140. Without a share every store counts in
    // full.
    const auto held = [share, &counted](const zendral_model::EntityStore& store) -> std::uint64_t {
        if (share == nullptr) return store.size();
        if (share->find(store) != nullptr) return 0;
        std::vector<const void*> identity = chunk_identity(store);
        if (std::find(counted.begin(), counted.end(), identity) != counted.end()) return 0;
        counted.push_back(std::move(identity));
        return store.size();
    };
    std::uint64_t count = held(foreign.model);
    for (const auto& [key, block] : foreign.blocks)
        count = add_saturating(count, is_layout_block(key) ? block->entities.size() : held(block->entities));
    // Raised before the test, so that load_in sees the excess and reads no further files in this
    // load. Exactly kMaxObjects is still allowed.
    ctx.objects = add_saturating(ctx.objects, count);
    if (ctx.objects > kMaxObjects)
        return zendral_base::fail("more than " + std::to_string(kMaxObjects) + " objects");

    const std::string owner(name);
    const Rename rename = [&owner](Sym sym, std::string_view n) { return dependent_name(owner, sym, n); };
    const auto rename_in = [&owner](std::string& field, Sym sym) {
        if (auto r = dependent_name(owner, sym, field)) field = std::move(*r);
    };

    // Layers have their own loop and lookup, but follow the same rule as import_table: existing
    // host layers win, and layer 0 is not copied.
    for (const zendral_model::Layer& layer : foreign.layers) {
        if (layer.name.empty() || layer.name == "0") continue;
        const std::string renamed = owner + "|" + layer.name;
        if (host.layer(renamed) != nullptr) continue;
        zendral_model::Layer copy = layer;
        copy.name = renamed;
        rename_in(copy.linetype, Sym::Linetype);
        host.layers.push_back(std::move(copy));
    }
    import_table(host.linetypes, foreign.linetypes, owner, Sym::Linetype, [](auto&) {});
    import_table(host.text_styles, foreign.text_styles, owner, Sym::TextStyle, [](auto&) {});
    // The text style a dimension style names was imported under its dependent name, so the copy
    // must name it that way too.
    import_table(host.dim_styles, foreign.dim_styles, owner, Sym::DimStyle,
                 [&](zendral_model::DimStyle& s) { rename_in(s.textStyle, Sym::TextStyle); });
    import_table(host.mleader_styles, foreign.mleader_styles, owner, Sym::MLeaderStyle,
                 [&](zendral_model::MLeaderStyle& s) { rename_in(s.textStyle, Sym::TextStyle); });
    import_table(host.table_styles, foreign.table_styles, owner, Sym::TableStyle, [](auto&) {});

    for (const auto& [key, block] : foreign.blocks) {
        // The foreign layouts do not become blocks; the model space is taken from `foreign.model`
        // below.
        if (is_layout_block(key)) continue;
        const std::string dependent = owner + "|" + key;
        // Fields are copied one by one onto a new block. The path, overlay flag and load status
        // are not carried over, so a nested reference arrives as a plain dependent definition.
        Block copy = Block::make(dependent);
        copy.description = block->description;
        copy.base = block->base;
        copy.units = block->units;
        copy.anonymous = block->anonymous;
        copy.explodable = block->explodable;
        std::optional<zendral_model::EntityStore> entities =
            copy_store(host, block->entities, rename, share);
        if (!entities) return zendral_base::fail(std::string(kNoHandleLeft));
        copy.entities = std::move(*entities);
        // Unlike the table records, a definition already under this key is replaced.
        host.blocks[dependent] = std::make_shared<Block>(std::move(copy));
    }

    std::optional<zendral_model::EntityStore> contents =
        copy_store(host, foreign.model, rename, share);
    if (!contents) return zendral_base::fail(std::string(kNoHandleLeft));

    zendral_geom::Vec3 base{0.0, 0.0, 0.0};
    // A missing, non-point or non-finite base point leaves the origin, so no NaN or infinity
    // reaches the block's placement.
    if (const zendral_model::HVal* v = foreign.header.get("INSBASE")) {
        if (const auto* p = std::get_if<zendral_model::HVal::Point>(&v->value)) {
            if (std::isfinite(p->value.x) && std::isfinite(p->value.y) && std::isfinite(p->value.z))
                base = p->value;
        }
    }
    std::uint8_t units = 0;
    if (const zendral_model::HVal* v = foreign.header.get("INSUNITS")) {
        // The range is tested before narrowing to eight bits: a code of 300 would otherwise be
        // stored as 44. Anything outside 0 to 255 leaves 0.
        if (auto code = v->as_i64(); code && *code >= 0 && *code <= 255)
            units = static_cast<std::uint8_t>(*code);
    }

    auto it = host.blocks.find(owner);
    if (it != host.blocks.end()) {
        // The block may be shared with other holders, so it is made private before it is changed.
        Block& target = zendral_model::make_mut(it->second);
        target.entities = std::move(*contents);
        target.base = base;
        target.units = units;
    }
    return {};
}

} // namespace zendral_engine::cmd::xref::load
