// Block bodies from the BLOCKS section, and where every entity goes.

#include "zendral_io/dxf_place.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "read_util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tokenizer.hpp"

namespace zendral_io::dxf_read {

using zendral_doc::Drawing;
using zendral_doc::Layout;
using zendral_dxf::Section;
using zendral_dxf::Tag;

namespace {

// The standard arrowhead blocks: defined only when something refers to them.
constexpr std::array<std::string_view, 20> kArrowheads{
    "_ClosedFilled", "_ClosedBlank", "_Closed",     "_Dot",      "_DotSmall",
    "_DotBlank",     "_Oblique",     "_ArchTick",   "_Open",     "_Open90",
    "_Open30",       "_Origin",      "_Origin2",    "_Small",    "_BoxFilled",
    "_BoxBlank",     "_DatumFilled", "_DatumBlank", "_Integral", "_None"};

bool is_arrowhead(std::string_view name) {
    return std::any_of(kArrowheads.begin(), kArrowheads.end(), [&](std::string_view a) {
        return zendral_base::utf8::ascii_iequal(a, name);
    });
}

// The first group with the code wins. A missing group reads like an empty one, so a BLOCK record
// without a 2 still gives a body, with an empty name.
std::string text_of(const std::vector<Tag>& tags, std::int32_t code) {
    const Tag* t = detail::first(tags, code);
    return t ? t->str() : std::string();
}

// A missing coordinate counts as zero: a BLOCK with 10 and 20 but no 30 gets a base point with z
// 0.
double real_of(const std::vector<Tag>& tags, std::int32_t code) {
    const Tag* t = detail::first(tags, code);
    return t ? t->f64() : 0.0;
}

// The name must match exactly, case included. The pointer goes into d.layouts and dies when that
// container grows, so place() asks for it only once all layouts have been added.
Layout* layout_named(Drawing& d, std::string_view name) {
    for (auto& l : d.layouts) {
        if (l.name == name) return &l;
    }
    return nullptr;
}

} // namespace

// Walks the records twice: the first pass fills rx.xref_paths, the second cuts the section into
// bodies and appends them in file order. What could not be kept is summed in one counter and
// reported under "BLOCKS".
void blocks_section(const std::vector<Tag>& tags, Drawing& d, Rx& rx,
                    std::vector<BlockBody>& bodies, std::unordered_set<zendral_doc::Handle>& seen,
                    std::map<std::string, std::uint64_t>& dropped) {
    const std::vector<Section> recs = zendral_dxf::records(tags);

    // External references first, so that every block body can be told apart.
    for (const auto& r : recs) {
        if (r.name != "BLOCK") continue;
        const Tag* flags = detail::first(r.tags, 70);
        // Bit 4 marks an external reference: flags of 12 pass (12 & 4 = 4), flags of 8 do not. A
        // BLOCK without a 70 is no reference.
        if (!flags || (flags->value.as_i64() & 4) == 0) continue;
        // Keyed by the upper-case name, the same key place() looks up; a later record of the same
        // name replaces the path.
        rx.xref_paths[detail::ascii_upper(text_of(r.tags, 2))] = text_of(r.tags, 1);
    }

    std::uint64_t unread = 0;
    std::size_t i = 0;
    while (i < recs.size()) {
        const Section& r = recs[i];
        // Reached only for an ENDBLK with no BLOCK before it to close, as the step at the loop's
        // end jumps over the others. It is skipped without being counted.
        if (r.name == "ENDBLK") {
            ++i;
            continue;
        }
        if (r.name != "BLOCK") {
            unread = detail::saturating_add(unread, 1);
            ++i;
            continue;
        }
        // With a BLOCK at 3 and its ENDBLK at 7, end is 7, the body is records 4 to 6 and the walk
        // goes on at 8. Without an ENDBLK, end stops at recs.size() and the body may be an empty
        // span.
        std::size_t end = i + 1;
        while (end < recs.size() && recs[end].name != "ENDBLK") ++end;

        BlockBody body;
        body.name = text_of(r.tags, 2);
        body.description = text_of(r.tags, 4);
        body.base = {real_of(r.tags, 10), real_of(r.tags, 20), real_of(r.tags, 30)};
        if (const Tag* flags = detail::first(r.tags, 70))
            body.xref_flags = flags->value.as_i64() & 12;
        body.entities = parse_entities(std::span<const Section>(recs).subspan(i + 1, end - (i + 1)),
                                       d, rx, unread);
        // The same set of seen handles goes into the call for each body, so uniqueness reaches
        // across blocks and not just within one.
        unread = detail::saturating_add(unread, keep_handles_unique(body.entities, seen, d));
        bodies.push_back(std::move(body));
        i = end + 1; // past the ENDBLK, or past the end when there is none
    }
    detail::count_dropped(dropped, "BLOCKS", unread);
}

// The order of the steps matters: layouts must exist before paper-space entities can be sent to
// them, and every store must be filled before the sort tables reorder it. Bodies and entities are
// taken by value because their contents are moved into the drawing.
void place(const std::vector<LayoutRecord>& layouts, std::vector<BlockBody> bodies,
           std::vector<PendingEntity> entities, const std::vector<SortTable>& sort_tables,
           Drawing& d, Rx& rx) {
    // Layouts, in tab order; equal tab orders keep file order.
    std::unordered_map<std::string, std::string> paper_blocks; // upper-case block -> layout
    std::vector<const LayoutRecord*> sorted;
    for (const auto& l : layouts) sorted.push_back(&l);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->tab_order < b->tab_order; });
    for (const LayoutRecord* rec : sorted) {
        // Model space has its own store in the drawing, so its record makes no layout.
        if (zendral_base::utf8::ascii_iequal(rec->name, "model")) continue;
        Layout l = Layout::make(rec->name, rec->tab_order);
        l.page = rec->page;
        d.layouts.push_back(std::move(l));
        const auto it = rx.block_names.find(rec->block_record);
        if (it != rx.block_names.end()) paper_blocks[detail::ascii_upper(it->second)] = rec->name;
    }
    // Guarantees at least one layout, which the front() call below relies on.
    if (d.layouts.empty()) {
        d.layouts.push_back(Layout::make("Layout1", 1));
        paper_blocks["*PAPER_SPACE"] = "Layout1";
    }
    const std::string default_layout = d.layouts.front().name;
    // Expects an upper-case block name. A paper-space block that no layout record claims falls
    // back to the first layout, so its entities still have a place to go.
    auto paper_target = [&](const std::string& upper_block) -> Layout* {
        const auto it = paper_blocks.find(upper_block);
        return layout_named(d, it != paper_blocks.end() ? it->second : default_layout);
    };

    // Block bodies: model space, a layout's paper space, or a definition.
    for (auto& body : bodies) {
        const std::string u = detail::ascii_upper(body.name);
        if (u == "*MODEL_SPACE") {
            for (auto& p : body.entities) {
                // Must come before the push, which moves the entity and its layer name away.
                d.ensure_layer(p.entity.common.layer);
                d.model.push(std::move(p.entity));
            }
            continue;
        }
        if (u.starts_with("*PAPER_SPACE")) {
            if (Layout* l = paper_target(u)) {
                for (auto& p : body.entities) l->entities.push(std::move(p.entity));
            }
            continue;
        }
        if (rx.table_blocks.contains(u)) continue;
        // rx.used_blocks has to be complete by now: "_Dot" is defined only if "_DOT" is already in
        // it.
        if (is_arrowhead(body.name) && !rx.used_blocks.contains(u)) continue;

        auto block = std::make_shared<zendral_doc::Block>(zendral_doc::Block::make(body.name));
        block->description = std::move(body.description);
        block->base = body.base;
        if (const auto it = rx.block_props.find(u); it != rx.block_props.end()) {
            block->units = it->second.units;
            block->explodable = it->second.explodable;
        }
        // A reference keeps none of the entities read for its body. Bit 8 tells an overlay: flags
        // of 12 give one, flags of 4 do not.
        if (body.xref_flags & 4) {
            block->path = std::string();
            block->overlay = (body.xref_flags & 8) != 0;
        } else {
            for (auto& p : body.entities) block->entities.push(std::move(p.entity));
        }
        // Array parameters are kept only when the block holds exactly the item
        // references they describe; the check also takes the block names as
        // this file spells them, since anonymous blocks may have been renamed.
        if (const auto it = rx.array_params.find(u); it != rx.array_params.end()) {
            // Works on a copy, and only after the block's entities are in, since the check
            // compares against them.
            zendral_doc::ArrayParams params = it->second;
            if (params.sync_names(block->entities)) block->array = std::move(params);
        }
        if (const auto it = rx.xref_paths.find(u); it != rx.xref_paths.end()) {
            block->path = std::move(it->second);
            // The path has been moved out, so the entry goes too.
            rx.xref_paths.erase(it);
        }
        // Stored under the name as the file spells it, unlike the upper-case keys used in rx.
        d.blocks[body.name] = std::move(block);
    }

    // Entities of the ENTITIES sections: paper space by their flag or by an
    // owner that is a paper-space block, model space otherwise.
    for (auto& p : entities) {
        d.ensure_layer(p.entity.common.layer);
        std::optional<std::string> owner_block;
        if (p.owner) {
            const auto it = rx.block_names.find(detail::handle_key(*p.owner));
            if (it != rx.block_names.end()) owner_block = detail::ascii_upper(it->second);
        }
        const bool paper = p.paper || (owner_block && owner_block->starts_with("*PAPER_SPACE"));
        if (!paper) {
            d.model.push(std::move(p.entity));
            continue;
        }
        // An entity flagged as paper whose owner is unknown, or is a block no layout claims, lands
        // in the default layout.
        Layout* l = owner_block ? paper_target(*owner_block) : layout_named(d, default_layout);
        if (l) l->entities.push(std::move(p.entity));
    }

    // Draw order: each sort table reorders the store of its owner block
    // record; entities it does not list sort by their own handle.
    if (rx.block_names.empty()) return;
    for (const SortTable& table : sort_tables) {
        const auto owner = rx.block_names.find(table.owner);
        if (owner == rx.block_names.end()) continue;
        const std::string& name = owner->second;
        const std::string u = detail::ascii_upper(name);
        zendral_doc::EntityStore* store = nullptr;
        if (u == "*MODEL_SPACE") {
            store = &d.model;
        } else if (u.starts_with("*PAPER_SPACE")) {
            if (Layout* l = paper_target(u)) store = &l->entities;
        } else if (const auto it = d.blocks.find(name); it != d.blocks.end()) {
            store = &zendral_doc::make_mut(it->second).entities;
        }
        if (!store) continue;
        // With handles 10, 20 and 30 and a table giving 10 the key 30 and 30 the key 10, the keys
        // are 30, 20 and 10, so the order becomes 30, 20, 10.
        store->sort_by_key([&](const zendral_doc::Entity& e) {
            const auto k = table.keys.find(e.handle);
            return k != table.keys.end() ? k->second : e.handle.value;
        });
    }
}

// Adds layer "0" at the front if there is none, which shifts the other layers: indexes or
// references into d.layers taken earlier no longer hold.
void ensure_layer_zero(Drawing& d) {
    const bool has_zero = std::any_of(d.layers.begin(), d.layers.end(), [](const auto& l) {
        return zendral_base::utf8::ascii_iequal(l.name, "0");
    });
    if (!has_zero) d.layers.insert(d.layers.begin(), zendral_doc::Layer::make("0"));
}

} // namespace zendral_io::dxf_read
