// Putting the kept data of a read file back into the file the writer made:
// class records before the end of CLASSES, kept objects (renumbered, only
// those still attached to something written) before the end of OBJECTS, proxy
// entities in their spaces, the extra data of written records, root
// dictionary entries, APPID records, and a handle seed above them all.

#include "dxf/kept/put_back.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dxf/kept/attrib_handles.hpp"
#include "dxf/kept/dimassoc.hpp"
#include "dxf/kept/id_sets.hpp"
#include "dxf/kept/internal.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::dxf_raw {

using namespace std::string_view_literals;
using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_model::Drawing;
using zendral_model::Foreign;
using zendral_model::ForeignObject;
using zendral_model::Handle;
using zendral_model::RawTag;
using zendral_dxf::Tag;
using detail::plus_one;
using detail::text_group;

namespace {

// What the drawing's entities themselves carry for the kept-data writer: the
// records kept as read (proxies, by handle text, which kept objects may name
// as their owner) and the current extended data of each entity (the first
// one of a handle counts). One reading of the stores gives both, which a
// drawing of millions of entities reads from memory once.
struct EntityExtras {
    bool proxy = false;
    std::unordered_set<std::string> proxies;
    XdataMap xdata;
    // Whether a viewport keeps pointer groups as read, which the writer
    // writes with the handles of the file read, for `finish` to map.
    bool viewport_pointers = false;
    // Objects a viewport owns through such a pointer (its sun): old handle
    // text -> the viewport's handle text.
    std::unordered_map<std::string, std::string> viewport_owned;
};

EntityExtras entity_extras(const Drawing& drawing) {
    EntityExtras out;
    const auto take = [&](const zendral_model::EntityStore& store) {
        for (const zendral_model::EntityPtr& e : store) {
            if (e->kind.id() == zendral_model::KindId::Unknown) {
                out.proxy = true;
                out.proxies.insert(e->handle.hex());
            }
            if (const auto* vp = e->kind.get<zendral_model::Viewport>()) {
                for (const RawTag& g : vp->kept) {
                    if (!pointer_code(g.code)) continue;
                    out.viewport_pointers = true;
                    if (g.code >= 360 && g.code <= 369)
                        out.viewport_owned.try_emplace(norm(g.value), e->handle.hex());
                }
            }
            if (!e->common.xdata.empty()) out.xdata.try_emplace(e->handle, &e->common.xdata.get());
        }
    };
    take(drawing.model);
    for (const zendral_model::Layout& l : drawing.layouts) take(l.entities);
    for (const auto& [name, block] : drawing.blocks)
        if (block) take(block->entities);
    return out;
}

// The owner of a kept object: its first 330 group outside application
// groups, before the extended data.
std::optional<std::string> kept_owner(const std::vector<RawTag>& groups) {
    bool in_block = false;
    for (const RawTag& g : groups) {
        if (g.code >= 1000) break;
        if (g.code == 102) {
            const std::string_view s = trim(g.value);
            in_block = !s.empty() && s.front() == '{';
            continue;
        }
        if (!in_block && g.code == 330) return norm(g.value);
    }
    return std::nullopt;
}

// Why a kept object is or is not written.
enum class Fate : std::uint8_t {
    Undecided,
    Written,
    BadHandle,
    Duplicate,
    Cycle,
    NoOwner,
    NotRootEntry,
    NoRoot,
    NameTaken,
    OwnerGone,
    Superseded,
    GeometryGone,
    Moved,
};

std::string_view reason(Fate f) {
    switch (f) {
    case Fate::BadHandle:
        return "its handle is not a valid handle";
    case Fate::Duplicate:
        return "an earlier kept object has the same handle";
    case Fate::Cycle:
        return "its owners form a cycle";
    case Fate::NoOwner:
        return "an object on its owner chain has no owner";
    case Fate::NotRootEntry:
        return "its owner chain ends at the root dictionary, which names none of it";
    case Fate::NoRoot:
        return "the file written has no root dictionary to hold it";
    case Fate::NameTaken:
        return "its root dictionary entry is one the file writes itself";
    case Fate::OwnerGone:
        return "its owner chain leads to nothing in the file written";
    case Fate::Superseded:
        return "its dimension's association is the one the drawing holds now, written instead";
    case Fate::GeometryGone:
        return "the geometry it ties its dimension to is not in the file written";
    case Fate::Moved:
        return "it repeats where its attribute lay, and the attribute has been moved since";
    case Fate::Undecided:
    case Fate::Written:
        break;
    }
    return "";
}

// The index of the written file and of the kept objects that `finish` builds
// before writing anything.
struct Plan {
    detail::Written written;
    // Identities of written records that kept data refers to -> their handles.
    std::unordered_map<Identity, std::string, IdentityHash> identities;
    detail::Insertions insertions;
    std::unordered_set<std::string> reinserted;       // handles of the proxies put back
    // By index into written.recs, in ascending order: the put-back walks the
    // records in order and meets each in turn.
    std::vector<std::pair<std::size_t, ExtraRef>> extras;
    std::optional<std::size_t> root;                  // 0 group of the written root dictionary
    std::optional<std::string> root_handle;
    std::unordered_set<std::string> root_names; // its entry names, trimmed and upper-case
    std::unordered_map<std::string, std::string> root_handles; // entry name as above -> handle
    std::unordered_set<std::string> reattached; // kept extension dictionaries linked again
    // The dimensions (by handle number) the writer wrote an association
    // for: that one is in the file, not one kept from the file read. A
    // dimension the model ties to geometry the writer cannot name keeps the
    // association it was read with.
    std::unordered_set<std::uint64_t> written_ties;
    // Kept extension dictionaries, linked again or merged, of those
    // dimensions.
    std::unordered_set<std::string> tied_dictionaries;
    // Kept extension dictionary of an entity -> the one the writer gave its
    // record (an annotative or associative entity has one): the kept entries
    // go into the written dictionary, and what they name with them, so that
    // the entity keeps one dictionary with both.
    std::unordered_map<std::string, std::string> merged;
    // Kept objects that repeat where an attribute lay, of attributes since
    // moved (their annotation contexts).
    std::unordered_set<std::string> stale;
    // The attributes written under the handle they were read with.
    dxf_attribs::KeptHandles kept_attribs;
    // Kept objects by handle, made the first time one is looked up.
    std::unordered_map<Handle, const ForeignObject*> objects_by_handle;

    // The first kept object with the handle; null when none has it.
    const ForeignObject* kept_object(const Foreign& foreign, Handle h) {
        if (objects_by_handle.empty())
            for (const ForeignObject& o : foreign.objects)
                objects_by_handle.try_emplace(o.handle, &o);
        const auto it = objects_by_handle.find(h);
        return it == objects_by_handle.end() ? nullptr : it->second;
    }
    // Handle -> identity of the written objects that kept extra data may
    // belong to (filled only when some does).
    std::unordered_map<std::string, Identity> object_ids;
    bool entities_indexed = false;              // whether `written.positions` was built
    std::uint64_t writer_top = 0; // the highest handle the writer gave out

    // Whether an entity is in the file: written, or put back as a proxy.
    bool holds_entity(const std::string& handle) const {
        const auto number = Handle::parse_hex(handle);
        if (number && written.positions.contains(number->value)) return true;
        return reinserted.contains(handle);
    }
    bool holds_entity(Handle handle) const {
        return written.positions.contains(handle.value) ||
               (!reinserted.empty() && reinserted.contains(handle.hex()));
    }
};

bool entity_record(const Rec& r) {
    return (r.section == "BLOCKS"sv || r.section == "ENTITIES"sv) && r.kind != "BLOCK"sv &&
           r.kind != "ENDBLK"sv;
}

// What of the written entities the put-back needs: nothing, where each one
// lies (kept objects may hang under one), or its record as well (proxies go
// in before one, kept extra data goes into one).
enum class EntityUse : std::uint8_t { None, Positions, Records };

// One pass over the written list: its records as `written_records` gives
// them (but, unless every entity record is wanted, none of the records inside
// the ENTITIES section: only its SECTION and ENDSEC records are there, the
// SECTION record's range covering its entities), the own handle number of
// each (as `own_handle_number` reads it), where each entity record lies by
// that number (unless none is wanted), the highest handle the writer gave
// out (the seed, which names the next free one, aside) and the applications
// its extended data names. Most of a large file is entity groups, and
// reading them is what costs: they are read once for all of it.
struct Scan {
    std::vector<Rec> recs;
    std::vector<std::optional<std::uint64_t>> handles; // by index into `recs`
    detail::HandleTable positions;
    std::uint64_t top = 0;
};

// The walk through the groups of one record after its 0 group: the own
// handle is the first 5 or 105 group outside application groups (102 "{...")
// and before any extended data; 1001 groups name applications.
struct RecordHead {
    bool open = false;   // the own handle may still come
    bool in_app = false; // inside an application group
    std::string scratch;
    void start(bool may_have_handle) {
        open = may_have_handle;
        in_app = false;
    }
};

struct HeadGroup {
    bool handle_group = false;   // a 5 or 105 group
    std::optional<Handle> handle; // its value, when it reads as a handle
    bool own = false;             // the record's own handle group
};

// What a group other than a 0 group tells: the applications a 1001 group
// names are added to `names` (an empty name registers nothing).
HeadGroup head_group(const Tag& t, RecordHead& head, detail::AppNames& names) {
    HeadGroup out;
    if (t.code >= 1000) {
        head.open = false;
        if (t.code == 1001) {
            const std::string_view name = trim(text_of(t, head.scratch));
            if (!name.empty()) names[ascii_upper(name)] = std::string(name);
        }
        return out;
    }
    if (t.code == 102) {
        if (head.open) {
            const std::string_view s = trim(text_of(t, head.scratch));
            head.in_app = !s.empty() && s.front() == '{';
        }
        return out;
    }
    if (t.code != 5 && t.code != 105) return out;
    out.handle_group = true;
    out.handle = Handle::parse_hex(text_of(t, head.scratch));
    if (head.open && !head.in_app) {
        head.open = false;
        out.own = true;
    }
    return out;
}

// The records written into the bytes that the marker `t` stands for, if any.
const Outside* outside_at(const Tag& t, std::span<const Outside> outside) {
    const auto* index = std::get_if<zendral_dxf::Value::Int>(&t.value.v);
    if (index == nullptr) return nullptr;
    for (const Outside& o : outside)
        if (o.marker == index->value) return &o;
    return nullptr;
}

Scan scan_written(const Tags& tags, EntityUse use, detail::AppNames& names,
                  std::span<const Outside> outside) {
    Scan out;
    const auto at = seed_index(tags);
    std::string section;
    RecordHead head;
    // Whether the record is listed in `recs`, and whether it is an entity's
    // and where it starts.
    bool listed = false;
    bool entity = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if (t.code == 0) {
            const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
            const bool endsec = text && text->value == "ENDSEC";
            head.start(true);
            start = i;
            if (use != EntityUse::Records && section == "ENTITIES" && !endsec &&
                !(text && text->value == "SECTION")) {
                // An entity record left out of the list: only where it lies counts.
                listed = false;
                // Records written into the bytes: where they lie is their marker.
                if (const Outside* o = text ? nullptr : outside_at(t, outside)) {
                    out.top = std::max(out.top, o->top);
                    for (const auto& [key, name] : o->apps) names[key] = name;
                    if (use == EntityUse::Positions)
                        for (const std::uint64_t h : o->entities) out.positions.add(h, i);
                    entity = false;
                    head.start(false);
                    continue;
                }
                const std::string kind = text ? std::string() : t.str();
                const std::string_view type = text ? std::string_view(text->value) : kind;
                entity = use == EntityUse::Positions && type != "BLOCK" && type != "ENDBLK";
                head.start(entity);
                continue;
            }
            std::vector<Rec>& recs = out.recs;
            if (!recs.empty()) recs.back().end = i;
            Rec r{.section = {}, .kind = t.str(), .start = i, .end = tags.size()};
            if (r.kind == "SECTION") section = section_name(tags, i);
            r.section = section;
            // Records after ENDSEC lie in no section; ENDSEC itself still does.
            if (endsec) section.clear();
            entity = use != EntityUse::None && entity_record(r);
            recs.push_back(std::move(r));
            out.handles.emplace_back();
            listed = true;
            continue;
        }
        const HeadGroup g = head_group(t, head, names);
        if (!g.handle_group) continue;
        if (g.handle && !(at && i == *at)) out.top = std::max(out.top, g.handle->value);
        if (!g.own || !g.handle) continue;
        if (listed) out.handles.back() = g.handle->value;
        // Handles too long for a number are no entity's the writer gave.
        if (entity) out.positions.add(g.handle->value, start);
    }
    out.positions.seal();
    return out;
}

// The dimension a written DIMASSOC ties: the first 330 group after its
// "AcDbDimAssoc" marker.
std::optional<std::uint64_t> tied_dimension(Body body) {
    std::string scratch;
    bool marked = false;
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == 100) marked = marked || text_of(t, scratch) == "AcDbDimAssoc";
        if (!marked || t.code != 330) continue;
        const auto h = Handle::parse_hex(text_of(t, scratch));
        if (!h) return std::nullopt;
        return h->value;
    }
    return std::nullopt;
}

// `names` gathers the applications of the written extended data; the highest
// handle written is left in `plan.writer_top`.
void index_written(const Tags& tags, const Foreign& foreign, EntityUse use,
                   detail::AppNames& names, Plan& plan, std::span<const Outside> outside) {
    detail::Written& w = plan.written;
    Scan scan = scan_written(tags, use, names, outside);
    w.recs = std::move(scan.recs);
    w.handles = std::move(scan.handles);
    w.positions = std::move(scan.positions);
    plan.writer_top = scan.top;
    plan.entities_indexed = use != EntityUse::None;
    bool root_seen = false;
    for (std::size_t i = 0; i < w.recs.size(); ++i) {
        const Rec& r = w.recs[i];
        if (!w.entities_end && r.section == "ENTITIES"sv && r.kind == "ENDSEC"sv)
            w.entities_end = r.start;
        if (entity_record(r)) {
            continue;
        } else if (r.section == "TABLES"sv && r.kind == "BLOCK_RECORD"sv) {
            const Body body = body_of(tags, r);
            std::string name = record_name(body);
            auto h = detail::own_handle(body);
            if (!name.empty() && h) w.block_records.try_emplace(std::move(name), std::move(*h));
        } else if (r.section == "OBJECTS"sv && r.kind == "DIMASSOC"sv) {
            if (const auto dimension = tied_dimension(body_of(tags, r)))
                plan.written_ties.insert(*dimension);
        } else if (!root_seen && r.section == "OBJECTS"sv && r.kind != "SECTION"sv) {
            root_seen = true;
            if (is_dictionary(r.kind)) {
                const Body body = body_of(tags, r);
                plan.root = r.start;
                plan.root_handle = detail::own_handle(body);
                for (const Entry& e : entries(body)) {
                    std::string name = ascii_upper(trim(e.name));
                    plan.root_names.insert(name);
                    plan.root_handles.try_emplace(std::move(name), e.handle);
                }
            }
        }
    }

    // The identities of written records matter only for what kept data
    // refers to by the handle a modelled record had in the file read.
    // So do the identities of written objects that kept extra data belongs to.
    const bool object_extras =
        std::any_of(foreign.by_name.begin(), foreign.by_name.end(),
                    [](const auto& entry) { return entry.first.first.starts_with("NOD"); });
    if (foreign.handle_identities.empty() && !object_extras) return;
    std::unordered_set<Identity, IdentityHash> wanted;
    bool in_tables = false, in_blocks = false, in_objects = object_extras;
    for (const auto& [handle, id] : foreign.handle_identities) {
        wanted.insert(id);
        if (id.first.starts_with("NOD")) {
            in_objects = true;
        } else if (id.first == "BLOCK" || id.first == "ENDBLK") {
            in_blocks = true;
        } else {
            in_tables = true;
        }
    }
    // Only the sections whose identities kept data names are read.
    const auto records = [&](bool wanted_here, std::string_view section) {
        return wanted_here ? section_records(tags, w.recs, section) : std::vector<Record>{};
    };
    const auto ids = identities(records(in_tables, "TABLES"), records(in_blocks, "BLOCKS"),
                                records(in_objects, "OBJECTS"));
    if (object_extras)
        for (const auto& [handle, id] : ids)
            if (id.first.starts_with("NOD")) plan.object_ids.emplace(handle, id);
    // Where two written records share one identity, the first in the file
    // keeps it, so that the same file always maps the same way.
    for (const Rec& r : w.recs) {
        if (!(in_tables && r.section == "TABLES"sv) && !(in_blocks && r.section == "BLOCKS"sv) &&
            !(in_objects && r.section == "OBJECTS"sv))
            continue;
        const auto h = detail::own_handle(body_of(tags, r));
        if (!h) continue;
        const auto it = ids.find(*h);
        if (it != ids.end() && wanted.contains(it->second))
            plan.identities.try_emplace(it->second, *h);
    }
    std::vector<std::pair<std::string, const Identity*>> rest;
    for (const auto& [handle, id] : ids)
        if (wanted.contains(id) && !plan.identities.contains(id)) rest.emplace_back(handle, &id);
    std::sort(rest.begin(), rest.end());
    for (const auto& [handle, id] : rest) plan.identities.try_emplace(*id, handle);
}

// The entry of an extension dictionary under which annotation contexts hang.
constexpr std::string_view kContexts = "ACDBCONTEXTDATAMANAGER";

// What is kept for an attribute moved since it was read, without what
// repeats where it lay: its annotation contexts (noted in `plan.stale`) and
// the annotative mark that would make other programs draw it from them.
ExtraRef moved_attribute(const Foreign& foreign, const ExtraRef& x, Plan& plan) {
    if (const ForeignObject* o =
            x->xdictionary ? plan.kept_object(foreign, *x->xdictionary) : nullptr) {
        for (std::size_t i = 0; i + 1 < o->tags.size(); ++i) {
            if (o->tags[i].code == 3 && ascii_upper(trim(o->tags[i].value)) == kContexts)
                plan.stale.insert(norm(o->tags[i + 1].value));
        }
    }
    zendral_model::ForeignExtra copy = *x;
    std::vector<RawTag> xdata;
    bool skipping = false;
    for (RawTag& g : copy.xdata) {
        if (g.code == 1001) skipping = ascii_upper(trim(g.value)) == "ACADANNOTATIVE";
        if (!skipping) xdata.push_back(std::move(g));
    }
    copy.xdata = std::move(xdata);
    return ExtraRef::owned(std::move(copy));
}

// The extra data of every written record, and the kept extension
// dictionaries that come back under a written record or re-inserted proxy.
void find_extras(const Tags& tags, const Foreign& foreign, const XdataMap& xmap, Plan& plan) {
    const detail::Written& w = plan.written;
    std::string block;
    const bool any = !foreign.by_handle.empty() || !xmap.empty() || !foreign.by_name.empty();
    const auto& object_ids = plan.object_ids;
    for (std::size_t i = 0; any && i < w.recs.size(); ++i) {
        const Rec& r = w.recs[i];
        const Body body = body_of(tags, r);
        if (r.kind == "BLOCK"sv && !foreign.by_name.empty()) block = record_name(body);
        // Most files keep nothing for most records: ask only where something may be.
        if (entity_record(r) || r.section == "ENTITIES"sv) {
            if (foreign.by_handle.empty() && xmap.empty()) continue;
        } else if (foreign.by_name.empty()) {
            continue;
        }
        ExtraRef x;
        if (r.section == "OBJECTS"sv) {
            if (object_ids.empty()) continue;
            const auto h = detail::own_handle(body);
            const auto id = h ? object_ids.find(*h) : object_ids.end();
            if (id == object_ids.end()) continue;
            const auto it = foreign.by_name.find(id->second);
            if (it == foreign.by_name.end()) continue;
            x = ExtraRef::stored(it->second);
        } else {
            x = detail::extra_for(foreign, xmap, r, body, block, w.handles[i]);
        }
        if (!x) continue;
        if (r.kind == "ATTRIB"sv && w.handles[i]) {
            const auto kept = plan.kept_attribs.find(Handle{*w.handles[i]});
            if (kept != plan.kept_attribs.end() && !dxf_attribs::placed_as_read(*kept->second))
                x = moved_attribute(foreign, x, plan);
        }
        if (x->xdictionary) {
            const auto own = head(body).xdictionary;
            if (!own)
                plan.reattached.insert(x->xdictionary->hex());
            else if (entity_record(r))
                plan.merged.try_emplace(x->xdictionary->hex(), *own);
            // The association the writer wrote from the model is the one in
            // the file; one kept as read for the same dimension is not,
            // linked again or merged.
            if ((!own || entity_record(r)) && w.handles[i] &&
                plan.written_ties.contains(*w.handles[i]))
                plan.tied_dictionaries.insert(x->xdictionary->hex());
        }
        plan.extras.emplace_back(i, std::move(x));
    }
    for (const auto& [at, list] : plan.insertions) {
        for (const detail::Insertion& ins : list) {
            const auto h = detail::own_handle(Body(ins.groups).subspan(1));
            if (!h) continue;
            plan.reinserted.insert(*h);
            if (const auto v = valid_handle(*h)) {
                const ExtraRef x = entity_extra(foreign.by_handle, xmap, *v);
                if (x && x->xdictionary) plan.reattached.insert(x->xdictionary->hex());
            }
        }
    }
}

// The kept image dictionary (it lists definitions that no image uses) goes
// into the one the writer writes for the drawing's images, when it writes
// one: a file has one image dictionary.
void merge_image_dictionary(const Foreign& foreign, Plan& plan) {
    const auto written = plan.root_handles.find("ACAD_IMAGE_DICT");
    if (written == plan.root_handles.end()) return;
    for (const auto& [name, handle] : foreign.root_entries) {
        if (ascii_upper(trim(name)) != "ACAD_IMAGE_DICT") continue;
        const ForeignObject* kept = plan.kept_object(foreign, handle);
        if (kept && is_dictionary(kept->kind)) plan.merged.try_emplace(handle.hex(), written->second);
        return;
    }
}

// Which kept objects are written, which of them are cut from a too-deep owner
// chain and filed under the root dictionary instead.
struct Survival {
    std::vector<bool> written;
    std::vector<bool> cut;
    std::vector<std::string> keys; // normal handle text of each object
};

Survival decide(const Foreign& foreign, const EntityExtras& extras, const Plan& plan,
                const detail::Held& held) {
    // Proxy entities can own kept objects, and so can viewports.
    const std::unordered_set<std::string>& proxies = extras.proxies;
    const std::vector<ForeignObject>& objs = foreign.objects;
    const std::size_t n = objs.size();
    Survival s{std::vector<bool>(n), std::vector<bool>(n), std::vector<std::string>(n)};
    std::vector<Fate> reach(n, Fate::Undecided);

    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t j = 0; j < n; ++j) {
        s.keys[j] = objs[j].handle.hex();
        if (!valid_handle(s.keys[j])) {
            reach[j] = Fate::BadHandle;
        } else if (!index.try_emplace(s.keys[j], j).second) {
            reach[j] = Fate::Duplicate;
        } else if (plan.stale.contains(s.keys[j])) {
            reach[j] = Fate::Moved;
        }
    }
    // Dimension associations kept as read that are no longer true of the file.
    const std::vector<detail::AssocDrop> stale =
        detail::stale_associations(objs, index, plan.tied_dictionaries, held);
    for (std::size_t j = 0; j < n; ++j) {
        if (reach[j] != Fate::Undecided || stale[j] == detail::AssocDrop::none) continue;
        reach[j] =
            stale[j] == detail::AssocDrop::superseded ? Fate::Superseded : Fate::GeometryGone;
    }
    std::vector<std::optional<std::string>> owners(n);
    std::vector<std::optional<std::size_t>> up(n); // the owner when it is a kept object
    for (std::size_t j = 0; j < n; ++j) {
        owners[j] = kept_owner(objs[j].tags);
        if (!owners[j]) continue;
        const auto it = index.find(*owners[j]);
        if (it != index.end()) up[j] = it->second;
    }
    std::unordered_map<std::string, std::string> root_entry; // handle -> entry name
    for (const auto& [name, handle] : foreign.root_entries) root_entry.try_emplace(handle.hex(), name);
    std::unordered_set<std::string> old_roots;
    for (const auto& [handle, id] : foreign.handle_identities)
        if (id.first == "NOD" && id.second.empty()) old_roots.insert(handle.hex());
    // Every kept extension dictionary of a record, whether it is linked again.
    std::unordered_set<std::string> xdictionaries;
    const auto note = [&](const zendral_model::ForeignExtra& e) {
        if (e.xdictionary) xdictionaries.insert(e.xdictionary->hex());
    };
    for (const auto& [h, e] : foreign.by_handle) note(e);
    for (const auto& [id, e] : foreign.by_name) note(e);

    // An object whose owner is no kept object is written when that owner is
    // the old root dictionary (under a root entry the writer does not write
    // itself), a written record it is again the extension dictionary of, or
    // a proxy entity that is written.
    const auto outside = [&](std::size_t c) {
        const std::string& owner = *owners[c];
        if (plan.merged.contains(s.keys[c])) return Fate::Written;
        if (old_roots.contains(owner)) {
            const auto it = root_entry.find(s.keys[c]);
            if (it == root_entry.end()) return Fate::NotRootEntry;
            if (!plan.root) return Fate::NoRoot;
            if (plan.root_names.contains(ascii_upper(trim(it->second)))) return Fate::NameTaken;
            return Fate::Written;
        }
        if (plan.reattached.contains(s.keys[c]) || plan.merged.contains(s.keys[c]))
            return Fate::Written;
        if (proxies.contains(owner) && plan.holds_entity(owner)) return Fate::Written;
        // Owned by a written viewport that still points at it.
        if (const auto vp = extras.viewport_owned.find(s.keys[c]);
            vp != extras.viewport_owned.end() && vp->second == owner && plan.holds_entity(owner))
            return Fate::Written;
        // Owned directly by a table record that is written again (a
        // viewport record's sun); never a record's extension dictionary that
        // the written record did not take back.
        if (!xdictionaries.contains(s.keys[c])) {
            const auto id = Handle::parse_hex(owner);
            const auto at = id ? foreign.handle_identities.find(*id) : foreign.handle_identities.end();
            if (at != foreign.handle_identities.end() && is_table_record(at->second) &&
                plan.identities.contains(at->second))
                return Fate::Written;
        }
        return Fate::OwnerGone;
    };

    // Where each chain ends, whatever its length: every object of a chain
    // shares the fate of its end, so each object is visited once.
    std::vector<std::uint32_t> stamp(n, 0);
    std::vector<std::size_t> chain;
    std::uint32_t walk = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (reach[j] != Fate::Undecided) continue;
        ++walk;
        chain.clear();
        std::size_t c = j;
        Fate fate = Fate::Undecided;
        for (;;) {
            if (reach[c] != Fate::Undecided) {
                fate = reach[c];
                break;
            }
            if (stamp[c] == walk) {
                fate = Fate::Cycle;
                break;
            }
            stamp[c] = walk;
            chain.push_back(c);
            if (!owners[c]) {
                fate = Fate::NoOwner;
                break;
            }
            if (up[c]) {
                c = *up[c];
                continue;
            }
            fate = outside(c);
            break;
        }
        // A duplicate ends a chain only by being its start; an owner that
        // names a duplicate handle names the first object of that handle.
        for (const std::size_t k : chain) reach[k] = fate;
    }

    // The reader's own walk over the written objects, in the order they are
    // written: at most 64 undecided objects. Where a chain that does lead
    // somewhere is longer, the last object of the walk is filed under the
    // root dictionary, so the saved file reads back with all of them.
    std::vector<signed char> decided(n, -1);
    std::vector<std::size_t> visited;
    visited.reserve(kMaxOwnerWalk);
    for (std::size_t j = 0; j < n; ++j) {
        if (decided[j] != -1) continue;
        visited.clear();
        std::size_t c = j;
        bool result = false;
        Fate fate = reach[j];
        for (;;) {
            if (decided[c] != -1) {
                result = decided[c] == 1;
                break;
            }
            if (reach[c] == Fate::BadHandle || reach[c] == Fate::Duplicate ||
                reach[c] == Fate::Superseded || reach[c] == Fate::GeometryGone ||
                reach[c] == Fate::Moved ||
                std::find(visited.begin(), visited.end(), c) != visited.end()) {
                break;
            }
            if (visited.size() == kMaxOwnerWalk) {
                if (reach[c] == Fate::Written && plan.root && plan.root_handle) {
                    s.cut[visited.back()] = true;
                    result = true;
                } else if (reach[c] == Fate::Written) {
                    fate = Fate::NoRoot;
                }
                break;
            }
            visited.push_back(c);
            if (!owners[c]) break;
            if (up[c]) {
                c = *up[c];
                continue;
            }
            result = reach[c] == Fate::Written;
            break;
        }
        if (visited.empty()) visited.push_back(j); // a bad or duplicate handle
        for (const std::size_t k : visited) {
            decided[k] = result ? 1 : 0;
            s.written[k] = result;
        }
        if (!result && detail::warnings_on()) {
            std::string text = "kept object \"" + objs[j].kind + "\" " + s.keys[j] + " left out";
            if (visited.size() > 1)
                text += " with " + std::to_string(visited.size() - 1) + " of its owners";
            text += ": " + std::string(reason(fate == Fate::Written ? Fate::OwnerGone : fate));
            detail::warn(text);
        }
    }
    return s;
}

// A root-dictionary entry name for a kept object filed there: readers keep
// what it names, and it clashes with no other entry.
std::string root_name_for(const std::string& key, const Foreign& foreign, const Plan& plan,
                          std::unordered_set<std::string>& taken) {
    if (taken.empty()) {
        taken = plan.root_names;
        for (const auto& [name, handle] : foreign.root_entries) taken.insert(ascii_upper(trim(name)));
    }
    std::string name = "KEPT_" + key;
    for (int k = 1; taken.contains(name); ++k) name = "KEPT_" + key + "_" + std::to_string(k);
    taken.insert(name);
    return name;
}

// A kept object under its new handle, with every reference mapped; dropped
// dictionary entries and pointer groups lose their targets ("0").
void write_object(const Map& map, const ForeignObject& obj, const std::string* new_owner,
                  Tags& out) {
    out.push_back(text_group(0, obj.kind));
    const bool dictionary = is_dictionary(obj.kind);
    const std::vector<RawTag>& g = obj.tags;
    bool owner_done = new_owner == nullptr;
    bool in_app = false;
    bool past_head = false;
    std::size_t i = 0;
    while (i < g.size()) {
        const RawTag& t = g[i];
        if (t.code >= 1000) past_head = true;
        if (t.code == 102) {
            const std::string_view s = trim(t.value);
            if (!s.empty() && s.front() == '{') {
                std::size_t k = i + 1;
                bool handles_only = true;
                while (k < g.size() && g[k].code != 102) {
                    if (!pointer_code(g[k].code)) handles_only = false;
                    ++k;
                }
                if (handles_only) {
                    std::vector<std::string> members;
                    for (std::size_t m = i + 1; m < k; ++m) members.push_back(g[m].value);
                    const std::int32_t code = k > i + 1 ? g[k - 1].code : 330;
                    std::string_view name = s;
                    while (!name.empty() && name.front() == '{') name.remove_prefix(1);
                    map.handle_group(out, name, code, members);
                    i = k;
                    if (i < g.size() && trim(g[i].value) == "}") ++i;
                    continue;
                }
                out.push_back(tag(t));
                in_app = true;
                ++i;
                continue;
            }
            in_app = false;
            out.push_back(tag(t));
            ++i;
            continue;
        }
        if (dictionary && t.code == 3 && i + 1 < g.size() &&
            (g[i + 1].code == 350 || g[i + 1].code == 360)) {
            const auto target = map.get(g[i + 1].value);
            if (target && *target != "0") {
                out.push_back(tag(t));
                out.push_back(text_group(g[i + 1].code, *target));
            }
            i += 2;
            continue;
        }
        if (t.code == 5) {
            out.push_back(text_group(5, map.get(t.value).value_or("0")));
        } else if (t.code == 330 && !owner_done && !in_app && !past_head) {
            out.push_back(text_group(330, *new_owner));
            owner_done = true;
        } else if (pointer_code(t.code)) {
            if (t.code == 330 && !in_app && !past_head) owner_done = true;
            out.push_back(text_group(t.code, map.get(t.value).value_or("0")));
        } else {
            out.push_back(tag(t));
        }
        ++i;
    }
}

// The entries of a kept dictionary, mapped, added to the body of the written
// dictionary that stands for it (before its extended data): those whose
// object is gone, and those of a name the written one already has, are left
// out.
void merge_entries(const Map& map, const ForeignObject& kept, Tags& body) {
    std::unordered_set<std::string> names;
    std::size_t end = 0;
    while (end < body.size() && body[end].code < 1000) {
        if (body[end].code == 3) names.insert(ascii_upper(trim(body[end].str())));
        ++end;
    }
    Tags added;
    const std::vector<RawTag>& g = kept.tags;
    for (std::size_t i = 0; i + 1 < g.size(); ++i) {
        if (g[i].code >= 1000) break;
        if (g[i].code != 3 || (g[i + 1].code != 350 && g[i + 1].code != 360)) continue;
        const auto target = map.get(g[i + 1].value);
        if (target && *target != "0" && names.insert(ascii_upper(trim(g[i].value))).second) {
            added.push_back(tag(g[i]));
            added.push_back(text_group(g[i + 1].code, *target));
        }
        ++i;
    }
    body.insert(body.begin() + static_cast<std::ptrdiff_t>(end),
                std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

// The kept wipeout variables with the drawing's frame setting as it is now
// (the WIPEOUT command may have changed it since the file was read); none
// for other objects, when the drawing has no usable setting or when the
// object holds no frame group.
std::optional<ForeignObject> with_frame_setting(const ForeignObject& obj, const Drawing& drawing) {
    if (ascii_upper(trim(obj.kind)) != "WIPEOUTVARIABLES") return std::nullopt;
    const zendral_model::HVal* v = drawing.header.get("WIPEOUTFRAME");
    const std::optional<std::int64_t> frame = v ? v->as_i64() : std::nullopt;
    if (!frame || *frame < 0 || *frame > 2) return std::nullopt;
    ForeignObject out = obj;
    bool own = false;
    for (RawTag& t : out.tags) {
        if (t.code == 100) own = trim(t.value) == "AcDbWipeoutVariables";
        if (own && t.code == 70) {
            t.value = std::to_string(*frame);
            return out;
        }
    }
    return std::nullopt;
}

// The kept class records whose names the writer did not write itself and
// that a record of the file uses (`used`: the types of the kept objects and
// proxy entities written, trimmed and upper-cased). A class whose last
// record an edit removed is left out, as the reader leaves it out of the
// file written, so the first save holds the classes the second does.
void write_classes(const Foreign& foreign, const std::unordered_set<std::string>& written,
                   const std::unordered_set<std::string>& used, Tags& out) {
    for (const std::vector<RawTag>& cls : foreign.classes) {
        std::optional<std::string> name;
        for (const RawTag& g : cls) {
            if (g.code == 1) {
                name = ascii_upper(trim(g.value));
                break;
            }
        }
        if (!name) {
            if (detail::warnings_on())
                detail::warn("kept class record left out: it has no name (no code-1 group)");
            continue;
        }
        if (written.contains(*name)) continue; // the writer's own record of it stands
        if (!used.contains(*name)) continue;
        out.push_back(text_group(0, "CLASS"));
        for (const RawTag& g : cls) out.push_back(tag(g));
    }
}

// Groups that replace `replace` groups of the list from `at` on (none: an
// insertion before `at`).
struct Edit {
    std::size_t at = 0;
    std::size_t replace = 0;
    Tags groups;
};

// Applies edits in ascending order of place, none overlapping and none
// shorter than what it replaces, working from the end of the list so that
// every group moves once.
void apply(Tags& tags, std::vector<Edit>& edits) {
    std::size_t grow = 0;
    for (const Edit& e : edits) grow += e.groups.size() - e.replace;
    if (edits.empty()) return;
    std::size_t read = tags.size();
    tags.resize(tags.size() + grow);
    std::size_t write = tags.size();
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
        const std::size_t tail = e->at + e->replace;
        // Where nothing before has grown the groups stay where they are (a
        // group moved onto itself would lose its text).
        if (write != read)
            std::move_backward(tags.begin() + static_cast<std::ptrdiff_t>(tail),
                               tags.begin() + static_cast<std::ptrdiff_t>(read),
                               tags.begin() + static_cast<std::ptrdiff_t>(write));
        write -= read - tail;
        write -= e->groups.size();
        std::move(e->groups.begin(), e->groups.end(),
                  tags.begin() + static_cast<std::ptrdiff_t>(write));
        read = e->at;
    }
}

// The header variables that name an object by handle (a current material,
// a visual style) take the handle the object has in the file written; one
// whose object is not written is left out. The header leads the list, and
// only it is walked: from its name group to its first 0 group.
void header_pointers(Tags& tags, const Map& map) {
    if (tags.size() < 2 || tags[1].code != 2 || tags[1].str() != "HEADER") return;
    std::vector<std::size_t> dropped; // the name groups of variables left out
    for (std::size_t i = 2; i + 1 < tags.size() && tags[i].code != 0; ++i) {
        if (tags[i].code != 9 || !pointer_code(tags[i + 1].code)) continue;
        const auto mapped = map.get(tags[i + 1].str());
        if (mapped && *mapped != "0")
            tags[i + 1] = text_group(tags[i + 1].code, *mapped);
        else
            dropped.push_back(i);
    }
    // Rare: only an object the file read named and this one does not hold.
    for (auto at = dropped.rbegin(); at != dropped.rend(); ++at) {
        const auto from = tags.begin() + static_cast<std::ptrdiff_t>(*at);
        tags.erase(from, from + 2);
    }
}

// The pointer groups the viewport records hold as kept (all but their
// owner, clipping boundary and frozen layers, which the writer writes
// itself, and those of application groups) take the handle of what they
// name in the file written; one whose record is not written is left out.
// The writer wrote them with the handles of the file read. The whole list
// is walked, once the rest is in place.
void viewport_pointers(Tags& tags, const Map& map) {
    std::vector<std::size_t> dropped;
    std::string scratch;
    std::string section;
    bool viewport = false; // inside a VIEWPORT record of BLOCKS or ENTITIES
    bool in_app = false;
    bool past = false; // in the record's extended data
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Tag& t = tags[i];
        if (t.code == 0) {
            const std::string_view type = text_of(t, scratch);
            if (type == "SECTION") section = section_name(tags, i);
            viewport = type == "VIEWPORT" && (section == "ENTITIES" || section == "BLOCKS");
            in_app = false;
            past = false;
            continue;
        }
        if (!viewport || past) continue;
        if (t.code >= 1000) {
            past = true;
            continue;
        }
        if (t.code == 102) {
            const std::string_view v = trim(text_of(t, scratch));
            in_app = !v.empty() && v.front() == '{';
            continue;
        }
        if (in_app || !pointer_code(t.code) || t.code == 330 || t.code == 331 || t.code == 340 ||
            t.code == 341)
            continue;
        if (const std::optional<std::string> mapped = map.get(text_of(t, scratch)))
            t = text_group(t.code, *mapped);
        else
            dropped.push_back(i);
    }
    // Rare: only a pointer to what the file read did not hold, or to a kept
    // object left out.
    if (dropped.empty()) return;
    std::size_t out = dropped.front();
    std::size_t next = 0;
    for (std::size_t i = dropped.front(); i < tags.size(); ++i) {
        if (next < dropped.size() && dropped[next] == i) {
            ++next;
            continue;
        }
        tags[out++] = std::move(tags[i]);
    }
    tags.resize(out);
}

} // namespace

void note_outside(std::span<const Tag> records, Outside& out) {
    // The reading of `scan_written` for the entity records it does not list.
    RecordHead head;
    bool entity = false;
    for (const Tag& t : records) {
        if (t.code == 0) {
            const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
            const std::string kind = text ? std::string() : t.str();
            const std::string_view type = text ? std::string_view(text->value) : kind;
            entity = type != "BLOCK" && type != "ENDBLK";
            head.start(entity);
            continue;
        }
        const HeadGroup g = head_group(t, head, out.apps);
        if (g.handle) out.top = std::max(out.top, g.handle->value);
        if (g.own && g.handle && entity) out.entities.push_back(g.handle->value);
    }
}

bool edits_entity_records(const Drawing& drawing) {
    const EntityExtras extras = entity_extras(drawing);
    return extras.proxy || !extras.xdata.empty() || extras.viewport_pointers ||
           !drawing.foreign->by_handle.empty();
}

void finish(std::vector<Tag>& tags, const Drawing& drawing, Work* work,
            std::span<const Outside> outside) {
    const Foreign& foreign = *drawing.foreign;
    // A drawing that kept nothing from a read file leaves the list as written.
    // Records written outside the list are of entities that carry nothing
    // kept: the stores need no second reading then.
    const EntityExtras extras = outside.empty() ? entity_extras(drawing) : EntityExtras{};
    if (foreign.empty() && !extras.proxy && extras.xdata.empty() && !extras.viewport_pointers)
        return;
    const XdataMap& xmap = extras.xdata;

    Plan plan;
    const bool proxy = extras.proxy;
    // Applications the file uses and does not register, from the writer's
    // groups and (below) from what goes back; new APPID records take handles
    // above both.
    detail::AppNames names;
    // Kept objects may hang under written entities, which are then looked
    // up by handle; their records are wanted only for what goes in before or
    // into them.
    const EntityUse use = proxy || !xmap.empty() || !foreign.by_handle.empty() ||
                                  extras.viewport_pointers
                              ? EntityUse::Records
                              : (!foreign.objects.empty() ? EntityUse::Positions : EntityUse::None);
    index_written(tags, foreign, use, names, plan, outside);
    if (proxy) plan.insertions = detail::plan_unknown(drawing, tags, plan.written, work);
    // Kept data may belong to attributes, or name them.
    if (!foreign.by_handle.empty() || !foreign.objects.empty())
        plan.kept_attribs = dxf_attribs::kept_handles(drawing);
    find_extras(tags, foreign, xmap, plan);
    merge_image_dictionary(foreign, plan);
    const detail::Held held = [&](const std::string& h) { return plan.holds_entity(h); };
    const Survival survival = decide(foreign, extras, plan, held);

    // New handles for the kept objects written, above every handle the
    // writer gave out and its seed, in store order: a file read back and
    // saved again gives them the same handles.
    Map map;
    map.foreign = &foreign;
    const bool renumbering =
        std::find(survival.written.begin(), survival.written.end(), true) != survival.written.end();
    const std::uint64_t writer_top = plan.writer_top;
    std::uint64_t next = renumbering ? std::max(seed(tags), plus_one(writer_top)) : 0;
    if (renumbering) {
        std::uint64_t renamed = 0;
        for (std::size_t j = 0; j < foreign.objects.size(); ++j)
            if (survival.written[j] && !plan.merged.contains(survival.keys[j])) ++renamed;
        // A file whose handles reach the largest one: the kept objects take
        // a run of handles nothing else holds.
        if (detail::kTopHandle - next < renamed)
            next = detail::free_run(next, renamed, seed(tags),
                                    detail::file_handles(tags, outside, drawing));
    }
    std::unordered_set<std::string> taken_names;
    // Written dictionary -> the kept object whose entries it takes.
    std::unordered_map<std::string, std::size_t> merge_into;
    for (std::size_t j = 0; j < foreign.objects.size(); ++j) {
        const std::string& key = survival.keys[j];
        map.foreign_handles.insert(key);
        if (!survival.written[j]) continue;
        // A dictionary merged into a written one is that one in the file.
        if (const auto into = plan.merged.find(key); into != plan.merged.end()) {
            map.renames.emplace(key, into->second);
            merge_into.try_emplace(into->second, j);
            continue;
        }
        map.renames.emplace(key, Handle{next}.hex());
        next = plus_one(next);
        if (survival.cut[j]) {
            std::string name = root_name_for(key, foreign, plan, taken_names);
            if (detail::warnings_on())
                detail::warn("kept object \"" + foreign.objects[j].kind + "\" " + key +
                             ": its owner chain is deeper than " + std::to_string(kMaxOwnerWalk) +
                             " objects; filed under the root dictionary as \"" + name + "\"");
            map.added_root_entries.emplace_back(std::move(name), key);
        }
    }
    map.identities = std::move(plan.identities);
    // The drawing's entities in the file, found the first time a reference
    // of kept data asks for one: most references name other records.
    // By handle number, as the written entities are indexed.
    std::optional<detail::HandleTable> live;
    map.live = [&](const std::string& key) {
        if (!live) {
            live.emplace();
            detail::HandleTable in_file;
            if (!plan.entities_indexed) {
                for (const Rec& r : written_records(tags))
                    if (entity_record(r))
                        if (const auto h = detail::own_handle_number(body_of(tags, r)))
                            in_file.add(*h, 0);
                for (const Outside& o : outside)
                    for (const std::uint64_t h : o.entities) in_file.add(h, 0);
            }
            in_file.seal();
            live->reserve(plan.written.positions.size() + in_file.size());
            all_entities(drawing, [&](const zendral_model::Entity& e) {
                if (plan.holds_entity(e.handle) || in_file.contains(e.handle.value))
                    live->add(e.handle.value, 0);
            });
            // Attributes written under the handle they were read with.
            for (const auto& [h, attrib] : plan.kept_attribs)
                if (plan.holds_entity(h) || in_file.contains(h.value)) live->add(h.value, 0);
            live->seal();
        }
        const auto number = Handle::parse_hex(key);
        return number && live->contains(number->value);
    };
    const std::vector<Rec>& recs = plan.written.recs;
    const std::unordered_set<std::string> written_classes = class_names(tags, recs);

    // What goes back, as edits of the writer's list in file order: groups
    // inserted before a record, or a record's body written again with its
    // extra data. The list is then rebuilt in place from its end, each group
    // moved once and no second list of millions of groups made.
    std::vector<Edit> edits;
    const auto insert = [&](std::size_t at, Tags groups) {
        if (groups.empty()) return;
        if (!edits.empty() && edits.back().at == at && edits.back().replace == 0) {
            Tags& into = edits.back().groups;
            into.insert(into.end(), std::make_move_iterator(groups.begin()),
                        std::make_move_iterator(groups.end()));
            return;
        }
        edits.push_back(Edit{at, 0, std::move(groups)});
    };

    bool classes_done = false;
    bool objects_done = false;
    auto insertion = plan.insertions.begin();
    auto next_extra = plan.extras.begin();
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        if (r.kind == "ENDSEC"sv && r.section == "CLASSES"sv && !classes_done) {
            std::unordered_set<std::string> used;
            for (std::size_t j = 0; j < foreign.objects.size(); ++j)
                if (survival.written[j] && !plan.merged.contains(survival.keys[j]))
                    used.insert(ascii_upper(trim(foreign.objects[j].kind)));
            for (const auto& [at, list] : plan.insertions)
                for (const detail::Insertion& ins : list)
                    if (!ins.groups.empty()) used.insert(ascii_upper(trim(ins.groups.front().str())));
            Tags groups;
            write_classes(foreign, written_classes, used, groups);
            insert(r.start, std::move(groups));
            classes_done = true;
        }
        if (r.kind == "ENDSEC"sv && r.section == "OBJECTS"sv && !objects_done) {
            // Room for every kept object at once: a large file keeps tens of
            // thousands of groups here, which grown a step at a time were
            // moved again at each step.
            std::size_t room = 0;
            const auto written_here = [&](std::size_t j) {
                return survival.written[j] && !plan.merged.contains(survival.keys[j]);
            };
            for (std::size_t j = 0; j < foreign.objects.size(); ++j)
                if (written_here(j)) room += 1 + foreign.objects[j].tags.size();
            Tags groups;
            groups.reserve(room);
            for (std::size_t j = 0; j < foreign.objects.size(); ++j) {
                if (!written_here(j)) continue;
                const ForeignObject& kept = foreign.objects[j];
                std::optional<ForeignObject> set = with_frame_setting(kept, drawing);
                if (!set) set = detail::without_lost_refs(kept, held);
                if (!set) set = detail::without_lost_members(kept, map);
                write_object(map, set ? *set : kept,
                             survival.cut[j] && plan.root_handle ? &*plan.root_handle : nullptr,
                             groups);
            }
            insert(r.start, std::move(groups));
            objects_done = true;
        }
        if (insertion != plan.insertions.end() && insertion->first == r.start) {
            Tags groups;
            for (detail::Insertion& ins : insertion->second) {
                const Body rest = Body(ins.groups).subspan(1);
                ExtraRef x;
                if (const auto h = detail::own_handle(rest)) {
                    if (const auto v = valid_handle(*h))
                        x = entity_extra(foreign.by_handle, xmap, *v);
                }
                groups.push_back(ins.groups.front());
                record(map, Rec{ins.section, ins.groups.front().str(), 0, 0}, rest, x.get(), true,
                       false, groups);
            }
            insert(r.start, std::move(groups));
            ++insertion;
        }

        const ExtraRef* extra = nullptr;
        if (next_extra != plan.extras.end() && next_extra->first == i) {
            extra = &next_extra->second;
            ++next_extra;
        }
        const bool root = plan.root && r.start == *plan.root;
        const ForeignObject* merged = nullptr;
        if (!merge_into.empty() && r.section == "OBJECTS"sv && is_dictionary(r.kind)) {
            if (const auto h = detail::own_handle(body_of(tags, r))) {
                const auto it = merge_into.find(*h);
                if (it != merge_into.end()) merged = &foreign.objects[it->second];
            }
        }
        if (extra == nullptr && !root && merged == nullptr) continue;
        Tags body;
        record(map, r, body_of(tags, r), extra == nullptr ? nullptr : extra->get(), false, root,
               body);
        if (merged != nullptr) merge_entries(map, *merged, body);
        const std::size_t from = std::min(r.start + 1, tags.size());
        const std::size_t to = std::min(std::max(r.end, from), tags.size());
        edits.push_back(Edit{from, to - from, std::move(body)});
    }
    if (detail::warnings_on()) {
        if (!classes_done && !foreign.classes.empty())
            detail::warn("kept class records left out: the file written has no CLASSES section");
        if (!objects_done && renumbering)
            detail::warn("kept objects left out: the file written has no OBJECTS section");
    }

    std::uint64_t top = writer_top;
    for (const Edit& e : edits) {
        detail::collect_app_names(e.groups, names);
        top = std::max(top, max_handle(e.groups));
    }
    if (auto app = detail::plan_appids(tags, names, [&](std::uint64_t count) {
            const std::uint64_t from = std::max(seed(tags), plus_one(top));
            if (detail::kTopHandle - from >= count) return from;
            std::vector<std::uint64_t> held = detail::file_handles(tags, outside, drawing);
            for (const Edit& e : edits) detail::add_handles(e.groups, held);
            std::sort(held.begin(), held.end());
            held.erase(std::unique(held.begin(), held.end()), held.end());
            return detail::free_run(from, count, seed(tags), held);
        })) {
        if (app->count_at) {
            // The table record may be written again with its extra data: its
            // count is then the first 70 group of the new body.
            Tag* count = &tags[*app->count_at];
            for (Edit& e : edits) {
                if (*app->count_at >= e.at && *app->count_at < e.at + e.replace) {
                    count = nullptr;
                    for (Tag& t : e.groups) {
                        if (t.code == 70) {
                            count = &t;
                            break;
                        }
                    }
                }
            }
            if (count) *count = detail::raised_count(*count, app->added);
        }
        top = std::max(top, max_handle(app->groups));
        const auto at = std::lower_bound(edits.begin(), edits.end(), app->at,
                                         [](const Edit& e, std::size_t p) { return e.at < p; });
        edits.insert(at, Edit{app->at, 0, std::move(app->groups)});
    }

    apply(tags, edits);
    header_pointers(tags, map);
    if (extras.viewport_pointers) viewport_pointers(tags, map);

    // The seed above every handle of the file (a larger one stays).
    if (const auto at = seed_index(tags)) {
        const std::uint64_t above = plus_one(top);
        const auto current = Handle::parse_hex(tags[*at].str());
        if (!current || current->value < above) tags[*at] = text_group(5, Handle{above}.hex());
    }
}

} // namespace zendral_io::dxf_raw
