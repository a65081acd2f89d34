// Preparing a drawing for writing. Every name and order the file uses is
// decided here, and every prepared record's handle is taken here, in one
// fixed order, so that the sections that follow only read.

#include "dxf/write/prepare.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "dxf/ext/arrow.hpp"
#include "dxf/ext/write.hpp"
#include "dxf/kept/attrib_handles.hpp"
#include "dxf/mline.hpp"
#include "dxf/write/anno.hpp"
#include "dxf/write/generated.hpp"
#include "dxf/write/header.hpp"
#include "dxf/write/records.hpp"
#include "dxf/write/xref.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_render/dim_block.hpp"

namespace zendral_io::dxf_write {

namespace {

using zendral_render::dim::dimension_block_name;
using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_model::Block;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;
using zendral_model::Handle;

// The plot-style name list never grows beyond this ("Normal" included).
constexpr std::size_t kMaxPlotStyleNames = 100'000;

// Hands out "*D1", "*D2", ... (or "*T...") skipping every name a block of
// the drawing holds in any letter case. The number only grows during a run,
// so no name is given twice.
struct FreeNames {
    std::string prefix;
    std::uint32_t counter = 1;

    std::string next(const Drawing& d) {
        for (;;) {
            std::string candidate = prefix + std::to_string(counter);
            ++counter;
            if (d.block(candidate) == nullptr) return candidate;
        }
    }
};

// A boundary object of an associative hatch lists the hatches that
// follow it. Only boundaries in the hatch's own store count.
void add_reactors(W& w, const EntityStore& store) {
    for (const EntityPtr& p : store) {
        const auto* hatch = p->kind.get<zendral_model::Hatch>();
        if (hatch == nullptr || !hatch->associative) continue;
        const std::string own = p->handle.hex();
        for (const zendral_model::HatchLoop& loop : hatch->loops) {
            for (const Handle source : loop.sources) {
                if (source == p->handle || store.get(source) == nullptr) continue;
                auto& list = w.reactors[source];
                if (std::find(list.begin(), list.end(), own) == list.end()) list.push_back(own);
            }
        }
    }
}

// The block names an entity refers to, upper-cased. Dimensions count
// only inside block definitions; a record kept as read (an arc-length
// dimension of another program, say) counts wherever it is, since nothing
// but the block it names draws it.
void add_referenced(std::unordered_set<std::string>& names, const Entity& e, bool with_dimensions,
                    const zendral_model::Foreign& foreign) {
    if (const auto* kept = e.kind.get<zendral_model::Unknown>()) {
        for (std::string& name : foreign.kept_block_refs(kept->tags)) names.insert(std::move(name));
        return;
    }
    if (const auto* ins = e.kind.get<zendral_model::Insert>()) names.insert(ascii_upper(ins->block));
    if (const auto* ml = e.kind.get<zendral_model::MLeader>(); ml != nullptr && ml->block)
        names.insert(ascii_upper(ml->block->block));
    if (with_dimensions) {
        if (const auto* dim = e.kind.get<Dimension>(); dim != nullptr && dim->block)
            names.insert(ascii_upper(*dim->block));
    }
}

// The object-snap type and parameter of a dimension's point reference; none
// when the reference cannot be written (an intersection whose other entity
// is not in any space).
struct Snap {
    std::int64_t type = 0;
    double parameter = 0.0;
    std::optional<Handle> other;
    std::int64_t edge = 0; // the edge's graphics marker; 0 for none
};

// A polyline vertex named as other programs name it, by the segment that
// ends there (the first vertex by the start of the first segment): they go
// by the segment, not by the point written with it. A polyline of one vertex
// has no segment and is named by the point alone.
Snap vertex_snap(const Entity& target, std::uint64_t index) {
    const auto* pl = target.kind.get<zendral_model::LwPolyline>();
    if (pl == nullptr || pl->vertices.size() < 2 || index >= pl->vertices.size())
        return Snap{1, 0.0, std::nullopt};
    if (index == 0) return Snap{13, 0.0, std::nullopt, 1};
    return Snap{1, 1.0, std::nullopt, static_cast<std::int64_t>(index)};
}

template <class InSpace>
std::optional<Snap> snap_of(const zendral_model::AssocSnap& snap, const Entity& target,
                            const InSpace& in_space) {
    using S = zendral_model::AssocSnap;
    const auto plain = [](std::int64_t type) { return Snap{type, 0.0, std::nullopt}; };
    return std::visit(zendral_base::Overloaded{
                          [&](const S::Start&) -> std::optional<Snap> { return plain(1); },
                          [&](const S::End&) -> std::optional<Snap> { return plain(1); },
                          [&](const S::Vertex& v) -> std::optional<Snap> {
                              return vertex_snap(target, v.index);
                          },
                          [&](const S::Mid&) -> std::optional<Snap> { return plain(2); },
                          [&](const S::Center&) -> std::optional<Snap> {
                              // The centre of a point entity is the point itself.
                              return plain(target.kind.get<zendral_model::Point>() != nullptr ? 4
                                                                                            : 3);
                          },
                          [](const S::OnCircle& c) -> std::optional<Snap> {
                              return Snap{10, c.angle, std::nullopt};
                          },
                          [&](const S::Intersection& x) -> std::optional<Snap> {
                              if (in_space(x.other) == nullptr) return std::nullopt;
                              return Snap{6, 0.0, x.other};
                          },
                      },
                      snap.v);
}

// The definition points a DIMASSOC ties, by the bit of its flags that each
// one's reference sets (bit 0 first): the order in which other programs give
// the points of each kind of dimension record. A radius names the point on
// the curve before the centre, a diameter the point on the picked side
// before the opposite one, a two-line angle the first line's two points
// before the second's (15, then 10). An arc length is written as an aligned
// record whose extension lines start at the arc's ends, and its centre comes
// third, as the vertex of an angle by three points does.
std::vector<std::string_view> dimassoc_points(const zendral_model::DimKind& kind) {
    using K = zendral_model::DimKind;
    using Points = std::vector<std::string_view>;
    return std::visit(zendral_base::Overloaded{
                          [](const K::Linear&) {
                              return Points{"p13", "p14"};
                          },
                          [](const K::Aligned&) {
                              return Points{"p13", "p14"};
                          },
                          [](const K::Ordinate&) { return Points{"p13"}; },
                          [](const K::Angular&) {
                              return Points{"p13", "p14", "p15", "defpt"};
                          },
                          [](const K::Angular3P&) {
                              return Points{"p13", "p14", "p15"};
                          },
                          [](const K::ArcLength&) {
                              return Points{"p13", "p14", "p15"};
                          },
                          [](const K::Radius&) {
                              return Points{"p15", "defpt"};
                          },
                          [](const K::Diameter&) {
                              return Points{"p15", "defpt"};
                          },
                      },
                      kind.v);
}

// Room the writer wants above its first handle: no file holds this many
// records, so a drawing whose counter leaves less is numbered among its own
// handles instead of all at the largest one.
constexpr std::uint64_t kWriterRoom = std::uint64_t{1} << 32;

// Every handle a saved entity keeps, ascending: the entities of every store
// and the attributes written under the handle they were read with.
std::vector<std::uint64_t> entity_handles(const Drawing& d) {
    std::vector<std::uint64_t> out;
    const auto add = [&](const EntityStore& store) {
        for (const EntityPtr& p : store) {
            out.push_back(p->handle.value);
            if (const auto* insert = p->kind.get<zendral_model::Insert>())
                for (const zendral_model::Attrib& a : insert->attribs)
                    if (a.readFrom) out.push_back(a.readFrom->handle.value);
        }
    };
    add(d.model);
    for (const zendral_model::Layout& l : d.layouts) add(l.entities);
    for (const auto& [name, block] : d.blocks)
        if (block) add(block->entities);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The entities of the list that the steps of preparing look at, by their
// place in it: a drawing of a million lines holds a handful, and every step
// reading each entity again would read all of them from memory once more.
struct Notable {
    std::vector<std::size_t> dimensions;
    std::vector<std::size_t> tables;
    // What may name a block: kept records, references, multileaders and
    // dimensions.
    std::vector<std::size_t> references;
    // Those that store a plot style of their own.
    std::vector<std::size_t> styled;
    // What the image and multiline planners take.
    std::vector<const Entity*> images;
    std::vector<const Entity*> mlines;
    std::vector<std::size_t> leaders;
};

Notable notable_of(const std::vector<const Entity*>& list) {
    Notable out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Entity& e = *list[i];
        switch (e.kind.id()) {
        case zendral_model::KindId::Dimension:
            out.dimensions.push_back(i);
            out.references.push_back(i);
            break;
        case zendral_model::KindId::Table:
            out.tables.push_back(i);
            break;
        case zendral_model::KindId::Image:
            out.images.push_back(&e);
            break;
        case zendral_model::KindId::MLine:
            out.mlines.push_back(&e);
            break;
        case zendral_model::KindId::Leader:
            out.leaders.push_back(i);
            break;
        case zendral_model::KindId::Insert:
        case zendral_model::KindId::MLeader:
        case zendral_model::KindId::Unknown:
            out.references.push_back(i);
            break;
        default:
            break;
        }
        if (e.common.plotStyle.stored()) out.styled.push_back(i);
    }
    return out;
}

// The group 73 kind of what a leader may point out; none for other kinds.
std::optional<std::int64_t> annotation_kind(const Entity& e) {
    switch (e.kind.id()) {
    case zendral_model::KindId::MText:
        return 0;
    case zendral_model::KindId::Tolerance:
        return 1;
    case zendral_model::KindId::Insert:
        return 2;
    default:
        return std::nullopt;
    }
}

// A leader names what it points out while that is a text, a feature control
// frame or a block reference of its own space, the link is that leader
// record's own (not a copy's) and no leader before it names the same entity;
// the entity then has the leader among its reactors. Anything else, the
// leader is written pointing at nothing, never at a record that is gone.
void leader_targets(W& w, Ctx& ctx, const std::vector<const Entity*>& list,
                    const std::vector<std::pair<std::size_t, const EntityStore*>>& stores,
                    const std::vector<std::size_t>& leaders) {
    std::unordered_set<Handle> named;
    for (const std::size_t at : leaders) {
        const Entity& e = *list[at];
        const auto* leader = e.kind.get<zendral_model::Leader>();
        if (leader == nullptr || !leader->annotation || leader->annotation->leader != e.handle)
            continue;
        // The store the leader lies in: the last one that begins at or before it.
        const auto after =
            std::upper_bound(stores.begin(), stores.end(), at,
                             [](std::size_t i, const auto& s) { return i < s.first; });
        if (after == stores.begin()) continue;
        const EntityStore& store = *std::prev(after)->second;
        const Handle target = leader->annotation->entity;
        const EntityPtr* found = store.get(target);
        if (found == nullptr) continue;
        const std::optional<std::int64_t> kind = annotation_kind(**found);
        if (!kind || !named.insert(target).second) continue;
        ctx.leader_targets.emplace(e.handle, LeaderTarget{target, *kind});
        w.reactors[target].push_back(e.handle.hex());
    }
}

// The steps of preparing, in the order prepare_with takes them. Handles are
// numbered as they are taken, so the order of the steps, and of the handles
// each one takes, is the order of the file's handles.

// Which drawing the file holds: the drawing without an open in-place
// reference edit, and the copy of it without what external references
// brought in when that differs.
void choose_drawing(Prep& prep, const Drawing& drawing) {
    prep.saved_copy.reset();
    prep.committed.emplace(drawing.committed());
    if (auto copy = dxf_xref::saved_view(prep.committed->get()))
        prep.saved_copy.emplace(std::move(*copy));
}

// Where the writer's handles start and which of the drawing's it passes
// over; returns the counter the file is numbered from.
std::uint64_t start_numbering(W& w, const Drawing& committed) {
    // Handles of the file start above any the drawing may still give out. A
    // drawing that holds entities above the counter its file was numbered
    // from (the records written in place of multileaders, which take the
    // writer's handles as they are written) is numbered from that counter
    // again, passing over them: they keep the handles they were given, and
    // the file comes out as it was. A drawing whose handles reach so near the
    // largest one that too few are left above them (a file read with such a
    // handle or seed) takes its new handles from the free ranges below
    // (`Drawing::free_from`): the file is numbered from there, around the
    // drawing's entities, and stores that counter, so that the drawing read
    // back hands out handles below the top again and numbers its next file
    // the same way. Only when even that leaves too few, the writer's handles
    // start at the bottom. Every record keeps a handle of its own, and the
    // file's seed, the writer's next handle, names one no record holds.
    constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t base = committed.writer_base != 0 && committed.writer_base < committed.next_handle
                             ? committed.writer_base
                             : committed.next_handle;
    w.next = W::starting_at(base).next;
    w.taken.clear();
    w.taken_at = 0;
    if (kTop - w.next < kWriterRoom) {
        w.next = W::starting_at(committed.free_from).next;
        if (kTop - w.next >= kWriterRoom)
            base = committed.free_from;
        else
            w.next = 256;
        w.taken = entity_handles(committed);
        std::erase_if(w.taken, [&](std::uint64_t h) { return h < w.next; });
    } else if (base < committed.next_handle) {
        w.taken = entity_handles(committed);
        std::erase_if(w.taken, [&](std::uint64_t h) { return h < w.next; });
    }
    return base;
}

// Which boundary objects list associative hatches among their reactors,
// over every store of the committed drawing.
void add_hatch_reactors(W& w, const Drawing& committed) {
    add_reactors(w, committed.model);
    for (const zendral_model::Layout& l : committed.layouts) add_reactors(w, l.entities);
    for (const auto& [name, block] : committed.blocks) add_reactors(w, block->entities);
}

// The spaces' block records: model space takes the first handle, then the
// layouts in tab order, named "*Paper_Space", "*Paper_Space0", ...
void name_spaces(Prep& prep, W& w, const Drawing& committed) {
    std::vector<std::size_t> tab_order(committed.layouts.size());
    std::iota(tab_order.begin(), tab_order.end(), std::size_t{0});
    std::stable_sort(tab_order.begin(), tab_order.end(), [&](std::size_t a, std::size_t b) {
        return committed.layouts[a].tabOrder < committed.layouts[b].tabOrder;
    });
    prep.model_space = w.allocate_hex();

    prep.layouts.clear();
    for (std::size_t i = 0; i < tab_order.size(); ++i) {
        LayoutEntry entry;
        entry.block_name = i == 0 ? "*Paper_Space" : "*Paper_Space" + std::to_string(i - 1);
        entry.index = tab_order[i];
        prep.layouts.push_back(std::move(entry));
    }
    for (LayoutEntry& entry : prep.layouts) entry.block_handle = w.allocate_hex();
}

// The entity list the steps after it read, and where in it each store begins.
struct EntityListing {
    std::vector<std::pair<std::size_t, const EntityStore*>> store_starts;
    // The entities of the spaces come first: those at and after this are
    // in block definitions.
    std::size_t in_spaces = 0;
    Notable notable;
};

// The space stores (model space, then the layouts in stored order) and the
// entity list: the spaces, then every block definition in name order.
EntityListing list_entities(Prep& prep, const Drawing& saved) {
    prep.space_stores.clear();
    prep.space_stores.push_back(&saved.model);
    for (const zendral_model::Layout& l : saved.layouts) prep.space_stores.push_back(&l.entities);

    EntityListing out;
    prep.entity_list.clear();
    for (const EntityStore* store : prep.space_stores) {
        out.store_starts.emplace_back(prep.entity_list.size(), store);
        for (const EntityPtr& p : *store) prep.entity_list.push_back(p.get());
    }
    out.in_spaces = prep.entity_list.size();
    for (const auto& [name, block] : saved.blocks) {
        out.store_starts.emplace_back(prep.entity_list.size(), &block->entities);
        for (const EntityPtr& p : block->entities) prep.entity_list.push_back(p.get());
    }
    out.notable = notable_of(prep.entity_list);
    return out;
}

// Which spaces keep their draw order in a table of their own: those whose
// stores are out of handle order.
void plan_sort_ents(Prep& prep, W& w, const Drawing& saved) {
    prep.sort_ents.clear();
    const auto add_sort = [&](const std::string& owner, const EntityStore& store) {
        if (!out_of_handle_order(store)) return;
        SortEnts s{owner, w.allocate_hex(), w.allocate_hex()};
        prep.sort_ents.push_back(std::move(s));
    };
    add_sort(prep.model_space, saved.model);
    for (const LayoutEntry& entry : prep.layouts)
        if (entry.index < saved.layouts.size())
            add_sort(entry.block_handle, saved.layouts[entry.index].entities);
}

// Which "*D" blocks are left out of the user blocks, and which top-level
// dimension keeps which of them as its own.
void plan_dimension_blocks(Prep& prep, const Drawing& saved, const EntityListing& listing) {
    // Block names that something other than a top-level dimension uses.
    std::unordered_set<std::string> referenced;
    for (const std::size_t at : listing.notable.references)
        add_referenced(referenced, *prep.entity_list[at], at >= listing.in_spaces, *saved.foreign);

    // Unreferenced "*D" blocks are left out, unless a top-level dimension
    // keeps one as its own (the first dimension that names it).
    prep.dim_plan = DimBlockPlan{};
    for (const auto& [name, block] : saved.blocks) {
        std::string key = ascii_upper(name);
        if (dimension_block_name(name) && !referenced.contains(key))
            prep.dim_plan.skip.insert(std::move(key));
    }
    std::unordered_set<std::string> claimed;
    for (const std::size_t at : listing.notable.dimensions) {
        if (at >= listing.in_spaces) break;
        const Entity* p = prep.entity_list[at];
        const auto* dim = p->kind.get<Dimension>();
        if (dim == nullptr || !dim->block || !dimension_block_name(*dim->block)) continue;
        const auto* found = saved.block(*dim->block);
        if (found == nullptr) continue;
        std::string key = ascii_upper(*dim->block);
        if (!prep.dim_plan.skip.contains(key) || claimed.contains(key)) continue;
        claimed.insert(std::move(key));
        prep.dim_plan.reuse.emplace(p->handle, *found);
    }
}

// The block definitions written as themselves, in byte order of the names
// (the map's order), and their block records' handles.
void name_user_blocks(Prep& prep, W& w, const Drawing& saved) {
    prep.user_blocks.clear();
    for (const auto& [name, block] : saved.blocks) {
        if (prep.dim_plan.skip.contains(ascii_upper(name))) continue;
        prep.user_blocks.push_back(UserBlock{name, {}, block});
    }
    for (UserBlock& b : prep.user_blocks) b.handle = w.allocate_hex();
}

// Which viewport stands for the paper-space view (ID 1) of a layout that
// lacks its own: the layout's first.
std::unordered_map<Handle, std::size_t> viewport_layouts(const Drawing& saved) {
    std::unordered_map<Handle, std::size_t> out;
    for (std::size_t i = 0; i < saved.layouts.size(); ++i) {
        std::optional<Handle> first;
        bool has_own_view = false;
        for (const EntityPtr& p : saved.layouts[i].entities) {
            const auto* vp = p->kind.get<zendral_model::Viewport>();
            if (vp == nullptr) continue;
            if (vp->id == 1) {
                has_own_view = true;
                break;
            }
            if (!first) first = p->handle;
        }
        if (!has_own_view && first) out.emplace(*first, i);
    }
    return out;
}

// The writing context as the blocks find it: the record release, the
// viewports standing for layouts, what leaders point out, the attributes
// kept with their handles and the user blocks' handles by name.
void open_context(Ctx& ctx, W& w, const Prep& prep, const Drawing& saved,
                  const EntityListing& listing, zendral_dxf::Version record_release) {
    std::unordered_map<Handle, std::size_t> viewports = viewport_layouts(saved);
    ctx = Ctx{};
    ctx.version = record_release;
    ctx.viewport_layouts = std::move(viewports);
    leader_targets(w, ctx, prep.entity_list, listing.store_starts, listing.notable.leaders);
    std::vector<const Entity*> references;
    for (const std::size_t at : listing.notable.references)
        if (prep.entity_list[at]->kind.id() == zendral_model::KindId::Insert)
            references.push_back(prep.entity_list[at]);
    ctx.kept_attribs = dxf_attribs::kept_handles(saved, references, prep.entity_list);
    for (const UserBlock& b : prep.user_blocks)
        ctx.block_handles.try_emplace(ascii_upper(b.name), b.handle);
}

// The dimension blocks, one per dimension of model space and the layouts:
// the name each is written under and what it draws.
void make_dimension_blocks(Prep& prep, W& w, Ctx& ctx, const Drawing& saved,
                           const EntityListing& listing) {
    // A block kept from the file keeps its own entities; one made afresh, or
    // a kept block that is empty, draws the dimension as the renderer lays
    // it out.
    prep.dim_blocks.clear();
    FreeNames dim_names{"*D", 1};
    for (const std::size_t at : listing.notable.dimensions) {
        if (at >= listing.in_spaces) break;
        const Entity* p = prep.entity_list[at];
        GeneratedBlock gb;
        if (const auto it = prep.dim_plan.reuse.find(p->handle); it != prep.dim_plan.reuse.end()) {
            const Block& kept = *it->second;
            gb.name = kept.name;
            for (const EntityPtr& e : kept.entities) gb.entities.push_back(*e);
        } else {
            gb.name = dim_names.next(saved);
        }
        if (gb.entities.empty()) {
            gb.entities = zendral_render::dim::dim_block_of(saved, *p);
            ctx.drawn_dimension_blocks.insert(p->handle);
        }
        gb.handle = w.allocate_hex();
        ctx.dimension_blocks[p->handle] = gb.name;
        prep.dim_blocks.push_back(std::move(gb));
    }
}

// The block that draws each arrow the dimension styles, then the dimension
// overrides, name: a user block of that name, else one made for the file.
void make_arrow_blocks(Prep& prep, W& w, Ctx& ctx, const Drawing& saved,
                       const EntityListing& listing, const PrepHooks& hooks) {
    std::vector<std::string> arrow_names;
    for (const zendral_model::DimStyle& s : saved.dim_styles) {
        arrow_names.push_back(s.arrowBlock);
        arrow_names.push_back(s.arrowBlock1);
        arrow_names.push_back(s.arrowBlock2);
        arrow_names.push_back(s.leaderArrowBlock);
    }
    for (const std::size_t at : listing.notable.dimensions) {
        const auto* dim = prep.entity_list[at]->kind.get<Dimension>();
        if (!dim->overrides.get().is_object()) continue;
        for (const auto& [key, value] : dim->overrides.get().items()) {
            const auto field = zendral_model::DimStyle::field_name(key);
            if (!field || !(field->starts_with("arrowBlock") || *field == "leaderArrowBlock"))
                continue;
            const auto text = hooks.canonical(*field, value);
            if (text && text->is_string()) arrow_names.push_back(text->get<std::string>());
        }
    }
    prep.arrow_blocks.clear();
    for (const std::string& arrow : arrow_names) {
        const std::string_view trimmed = trim(arrow);
        if (trimmed.empty()) continue;
        std::string key = ascii_upper(trimmed);
        if (ctx.arrow_blocks.contains(key)) continue;
        // A user block of the arrow's own name draws it.
        if (const auto it = ctx.block_handles.find(key); it != ctx.block_handles.end()) {
            ctx.arrow_blocks.emplace(std::move(key), it->second);
            continue;
        }
        const std::optional<dxf_ext::ArrowBlockName> found = hooks.arrow_block(arrow);
        if (!found) continue;
        const std::string& block_name = found->block;
        const auto made = std::find_if(
            prep.arrow_blocks.begin(), prep.arrow_blocks.end(),
            [&](const GeneratedBlock& b) { return ascii_iequal(b.name, block_name); });
        if (made != prep.arrow_blocks.end()) {
            ctx.arrow_blocks.emplace(std::move(key), made->handle);
            continue;
        }
        if (const auto it = ctx.block_handles.find(ascii_upper(block_name));
            it != ctx.block_handles.end()) {
            ctx.arrow_blocks.emplace(std::move(key), it->second);
            continue;
        }
        GeneratedBlock gb;
        gb.name = block_name;
        gb.handle = w.allocate_hex();
        gb.entities = arrow_block_entities(found->kind);
        ctx.arrow_blocks.emplace(std::move(key), gb.handle);
        prep.arrow_blocks.push_back(std::move(gb));
    }
}

// The block that draws each table entity, blocks included: the one kept to
// draw it, else one made of the table as laid out.
void make_table_blocks(Prep& prep, W& w, Ctx& ctx, const Drawing& saved,
                       const EntityListing& listing) {
    // A made block holds the cell fills, grid lines and texts of the table,
    // on the table's layer. A table whose cells could not be read points at
    // the block kept to draw it, written whole among the user blocks; only
    // when that block is gone is one made for it as for any table.
    prep.table_blocks.clear();
    FreeNames table_names{"*T", 1};
    for (const std::size_t at : listing.notable.tables) {
        const Entity* e = prep.entity_list[at];
        const auto* table = e->kind.get<zendral_model::Table>();
        if (ctx.table_blocks.contains(e->handle)) continue;
        if (table->keptBlock) {
            const std::string& name = table->keptBlock->block;
            const auto user = ctx.block_handles.find(ascii_upper(name));
            const auto* block = saved.block(name);
            if (user != ctx.block_handles.end() && block != nullptr) {
                // The name the block is written under: its key in the drawing.
                const auto exact = saved.blocks.find(name);
                ctx.table_blocks.emplace(
                    e->handle,
                    std::make_pair(exact != saved.blocks.end() ? exact->first : (*block)->name,
                                   user->second));
                continue;
            }
        }
        GeneratedBlock gb;
        gb.name = table_names.next(saved);
        gb.handle = w.allocate_hex();
        ctx.table_blocks.emplace(e->handle, std::make_pair(gb.name, gb.handle));
        gb.table = std::make_shared<TableBlock>(table_block(saved, *table, e->common.layer));
        prep.table_blocks.push_back(std::move(gb));
    }
}

// The records of images and multilines: each planner is given the entities
// it plans for, in list order, and takes its handles here.
void plan_images_and_mlines(Ctx& ctx, W& w, const Drawing& saved, const EntityListing& listing,
                            const PrepHooks& hooks) {
    ctx.image_plan = hooks.image_plan(listing.notable.images, w);
    ctx.mline_plan = dxf_mline::plan(saved, listing.notable.mlines, w);
}

// The associativity objects of the dimensions of the spaces tied to
// geometry, of every kind, and the reactors of the geometry they tie.
void tie_dimensions(const Prep& prep, W& w, Ctx& ctx, const EntityListing& listing) {
    const auto in_space = [&](Handle h) -> const Entity* {
        for (const EntityStore* store : prep.space_stores)
            if (const EntityPtr* p = store->get(h)) return p->get();
        return nullptr;
    };
    for (const std::size_t at : listing.notable.dimensions) {
        if (at >= listing.in_spaces) break;
        const Entity* p = prep.entity_list[at];
        const auto* held = p->kind.get<Dimension>();
        if (held->assoc.empty()) continue;
        // The points as the record names them.
        const std::optional<Dimension> turned = in_file_order(*held);
        const Dimension* dim = turned ? &*turned : held;
        const std::vector<std::string_view> points = dimassoc_points(dim->kind);
        AssocObj obj;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto entry = std::find_if(
                dim->assoc.begin(), dim->assoc.end(),
                [&](const zendral_model::DimAssoc& a) { return a.point == points[i]; });
            if (entry == dim->assoc.end()) continue;
            const Entity* target = in_space(entry->handle);
            if (target == nullptr) continue;
            const std::optional<Snap> snap = snap_of(entry->snap, *target, in_space);
            if (!snap) continue;
            OsnapRef ref;
            ref.other = snap->other;
            ref.snap_type = snap->type;
            ref.entity = entry->handle;
            ref.parameter = snap->parameter;
            ref.edge = snap->edge;
            ref.point = *dim->point(points[i]);
            obj.refs.push_back(ref);
            obj.bits |= std::uint64_t{1} << i;
        }
        if (obj.refs.empty()) continue;
        obj.dictionary = w.allocate_hex();
        obj.dimassoc = w.allocate_hex();
        // The geometry a dimension is tied to lists the tie among its
        // reactors, as it does that of an associative hatch.
        for (const OsnapRef& ref : obj.refs) {
            for (const std::optional<Handle> tied : {std::optional(ref.entity), ref.other}) {
                if (!tied) continue;
                auto& list = w.reactors[*tied];
                if (std::find(list.begin(), list.end(), obj.dimassoc) == list.end())
                    list.push_back(obj.dimassoc);
            }
        }
        ctx.assoc_objects.emplace(p->handle, std::move(obj));
    }
}

// The handles of the table and multileader styles; a drawing without any
// writes the default one.
void number_styles(Ctx& ctx, W& w, const Drawing& saved) {
    for (const zendral_model::TableStyle& s : saved.table_styles)
        ctx.table_styles.emplace_back(s.name, w.allocate_hex());
    if (saved.table_styles.empty())
        ctx.table_styles.emplace_back(zendral_model::TableStyle{}.name, w.allocate_hex());
    for (const zendral_model::MLeaderStyle& s : saved.mleader_styles)
        ctx.mleader_styles.emplace_back(s.name, w.allocate_hex());
    if (saved.mleader_styles.empty())
        ctx.mleader_styles.emplace_back(zendral_model::MLeaderStyle{}.name, w.allocate_hex());
}

// The handles of the root, group, layout and table-style dictionaries.
void number_dictionaries(Prep& prep, W& w) {
    prep.root_dictionary = w.allocate_hex();
    prep.group_dictionary = w.allocate_hex();
    prep.layout_dictionary = w.allocate_hex();
    prep.table_style_dictionary = w.allocate_hex();
}

// The application data records: what the drawing keeps that the file's own
// records cannot hold, one record for each kind that has something to store.
void plan_app_data(Prep& prep, W& w, const Drawing& saved, std::uint64_t base,
                   const PrepHooks& hooks) {
    // The drawing's own counter is kept apart from the file's $HANDSEED,
    // which is the writer's.
    prep.app_data.clear();
    const auto add_app = [&](std::string name, std::optional<std::vector<std::string>> chunks) {
        // Nothing to store, no record.
        if (!chunks || chunks->empty()) return;
        prep.app_data.push_back(AppData{w.allocate_hex(), std::move(name), std::move(*chunks)});
    };
    // The counter the file is numbered from: a drawing that reads the file
    // back numbers its next file from it again.
    add_app("ZENDRAL_HANDSEED", std::vector<std::string>{Handle{base}.hex()});
    if (const zendral_model::HVal* v = saved.header.get("CMLEADERSTYLE")) {
        if (const auto* text = std::get_if<zendral_model::HVal::Str>(&v->value))
            add_app("ZENDRAL_MLEADERSTYLE", std::vector<std::string>{text->value});
    }
    add_app("ZENDRAL_CONSTRAINTS", hooks.constraint_chunks(saved));
    add_app("ZENDRAL_LAYERSTATES", hooks.layer_state_chunks(saved));
    add_app("ZENDRAL_PLOTSTYLES", hooks.plot_style_chunks(saved));
    add_app("ZENDRAL_ANNOTATION", hooks.anno_chunks(saved));
    add_app("ZENDRAL_HEADERTEXT", hooks.header_text_chunks(saved));
    // The dimension variables the header section takes from the current
    // style for other readers, named so that reading the file back leaves
    // them out of the header again.
    if (const std::string names = style_dim_var_names(saved); !names.empty())
        add_app(std::string(dxf_read::kDimVarsFromStyle), dxf_ext::json_chunks(names));
}

// The scale dictionary and its scales; one without a usable factor is left
// out of the file.
void plan_scales(Prep& prep, W& w, const Drawing& saved) {
    prep.scale_dictionary = w.allocate_hex();
    prep.scales.clear();
    for (const zendral_model::AnnoScale& s : saved.anno_scales)
        if (s.has_factor()) prep.scales.emplace_back(s, w.allocate_hex());
}

// The plot-style-name dictionary and the names it holds: "Normal", then
// those of layers and entities, each once in the spelling met first.
void plan_plot_styles(Prep& prep, W& w, const Drawing& saved, const EntityListing& listing) {
    prep.plot_style_dictionary = w.allocate_hex();

    std::vector<std::string> style_names{"Normal"};
    std::unordered_set<std::string> seen{"NORMAL"};
    const auto add_style = [&](std::string_view name) {
        const std::string_view t = trim(name);
        if (t.empty() || ascii_iequal(t, "ByBlock") || ascii_iequal(t, "ByLayer")) return;
        if (style_names.size() >= kMaxPlotStyleNames) return;
        if (!seen.insert(ascii_upper(t)).second) return;
        style_names.emplace_back(t);
    };
    for (const zendral_model::Layer& l : saved.layers) add_style(l.plotStyle);
    // An entity that stores no plot style has the default, "ByLayer", which
    // names none: most entities are passed by without looking at text.
    for (const std::size_t at : listing.notable.styled)
        add_style(prep.entity_list[at]->common.plotStyle.get());

    // Plot-style placeholders.
    prep.plot_style_names.clear();
    for (std::string& name : style_names) {
        std::string handle = w.allocate_hex();
        w.plot_style_handles[ascii_upper(name)] = handle;
        prep.plot_style_names.emplace_back(std::move(name), std::move(handle));
    }
}

// The handles of the "Model" layout object, then of one LAYOUT per layout
// entry.
void number_layout_objects(Prep& prep, W& w) {
    prep.model_layout = w.allocate_hex();
    prep.layout_handles.clear();
    for (std::size_t i = 0; i < prep.layouts.size(); ++i)
        prep.layout_handles.push_back(w.allocate_hex());
}

} // namespace

bool out_of_handle_order(const EntityStore& store) {
    std::optional<Handle> last;
    for (const auto& [id, entities] : store.chunk_slices()) {
        for (const EntityPtr& e : entities) {
            if (last && e->handle.value < last->value) return true;
            last = e->handle;
        }
    }
    return false;
}

PrepHooks PrepHooks::standard() {
    PrepHooks h;
    h.arrow_block = [](std::string_view name) { return dxf_ext::arrow_block_name(name); };
    h.canonical = [](std::string_view field, const nlohmann::json& value) {
        return dxf_ext::canonical(field, value);
    };
    h.image_plan = [](const std::vector<const Entity*>& entities, W& w) {
        return dxf_image::plan(entities, w);
    };
    h.constraint_chunks = [](const Drawing& d) { return dxf_ext::constraint_chunks(d); };
    h.layer_state_chunks = [](const Drawing& d) { return dxf_ext::layer_state_chunks(d); };
    h.plot_style_chunks = [](const Drawing& d) { return dxf_ext::plot_style_chunks(d); };
    h.anno_chunks = [](const Drawing& d) { return dxf_ext::anno_chunks(d); };
    h.header_text_chunks = [](const Drawing& d) { return dxf_ext::header_text_chunks(d); };
    return h;
}

void prepare(Prep& prep, W& w, Ctx& ctx, const Drawing& drawing,
             zendral_dxf::Version record_release) {
    prepare_with(prep, w, ctx, drawing, record_release, PrepHooks::standard());
}

void prepare_with(Prep& prep, W& w, Ctx& ctx, const Drawing& drawing,
                  zendral_dxf::Version record_release, const PrepHooks& hooks) {
    choose_drawing(prep, drawing);
    const Drawing& committed = prep.committed->get();
    const Drawing& saved = prep.saved();

    // Names and handles of the spaces and blocks.
    const std::uint64_t base = start_numbering(w, committed);
    add_hatch_reactors(w, committed);
    name_spaces(prep, w, committed);
    const EntityListing listing = list_entities(prep, saved);
    plan_sort_ents(prep, w, saved);
    plan_dimension_blocks(prep, saved, listing);
    name_user_blocks(prep, w, saved);

    // The blocks made for the file, and the records that tie entities.
    open_context(ctx, w, prep, saved, listing, record_release);
    make_dimension_blocks(prep, w, ctx, saved, listing);
    make_arrow_blocks(prep, w, ctx, saved, listing, hooks);
    make_table_blocks(prep, w, ctx, saved, listing);
    plan_images_and_mlines(ctx, w, saved, listing, hooks);
    tie_dimensions(prep, w, ctx, listing);

    // The objects' plan.
    number_styles(ctx, w, saved);
    number_dictionaries(prep, w);
    plan_app_data(prep, w, saved, base, hooks);
    plan_scales(prep, w, saved);
    plan_plot_styles(prep, w, saved, listing);
    number_layout_objects(prep, w);
    // The records that mark annotative entities for other programs, last:
    // the handles of everything before them stay as they were.
    plan_anno(prep, w, ctx);
}

} // namespace zendral_io::dxf_write
