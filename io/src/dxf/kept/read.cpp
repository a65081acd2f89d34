// Keeping what a DXF file holds beyond the model: the records of BLOCKS and
// ENTITIES as they stream past, the other sections whole, and at the end the
// decisions of what is kept.

#include "dxf/kept/read.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dxf/attrib_form.hpp"
#include "dxf/ext/read.hpp"
#include "dxf/kept/identities.hpp"
#include "dxf/mtext.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_io/dxf_handle_keyed.hpp"
#include "zendral_io/dxf_handle_table.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::dxf_raw {

using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::ForeignExtra;
using zendral_model::Handle;
using zendral_model::RawTag;

namespace {

// The marker of the common entity part, "AcDbEntity" with any white space
// around it. Trimming is only tried on texts that could carry white space at
// an end: every entity record passes here.
bool is_entity_marker(std::string_view s) {
    constexpr std::string_view kMarker = "AcDbEntity";
    if (s == kMarker) return true;
    if (s.size() <= kMarker.size()) return false;
    const auto may_be_space = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u >= 0x80;
    };
    return (may_be_space(s.front()) || may_be_space(s.back())) && trim(s) == kMarker;
}

// Entries of an extension dictionary that belong to what the system writes
// itself (dimension associations, draw order, annotation contexts).
bool is_system_entry(std::string_view name) {
    const std::string n = ascii_upper(trim(name));
    return n == "ACDBCONTEXTDATAMANAGER" || n == "ACAD_DIMASSOC" || n == "ACAD_SORTENTS";
}

// Root dictionary entries whose dictionaries the writer produces itself.
bool is_written_root_entry(std::string_view upper_name) {
    static constexpr std::string_view kNames[] = {
        "ACAD_GROUP",      "ACAD_LAYOUT",       "ACAD_SCALELIST",
        "ACAD_MLINESTYLE", "ACAD_TABLESTYLE",   "ACAD_IMAGE_DICT",
        "ACAD_IMAGE_VARS", "ACAD_MLEADERSTYLE", "ACAD_PLOTSTYLENAME"};
    if (upper_name.starts_with("ZENDRAL")) return true;
    return std::find(std::begin(kNames), std::end(kNames), upper_name) != std::end(kNames);
}

// Extended data of these applications is the system's own or is read into
// the model, and is written again from it. "ACAD" data of a viewport is the
// old (R12) form of the viewport's own view, which the writer writes from the
// model; kept, it would contradict a changed viewport.
bool drops_application(std::string_view upper_name, std::string_view type) {
    if (upper_name.empty() || upper_name == "ZENDRAL" || upper_name == "ACADANNOTATIVE" ||
        upper_name == "ACCMTRANSPARENCY" || upper_name == "ACAECLAYERSTANDARD")
        return true;
    return upper_name == "ACAD" &&
           (type == "DIMSTYLE" || type == "DIMENSION" || type == "VIEWPORT");
}

// An attribute of a block reference has no common properties in the model:
// its annotative mark stays as read, beside the annotation contexts its
// extension dictionary keeps.
bool attribute_keeps(std::string_view upper_name, std::string_view type) {
    return type == "ATTRIB" && upper_name == "ACADANNOTATIVE";
}

// Groups after the 1001 group: all extended data codes, 1002 braces that
// balance without going below zero.
bool well_formed(Body block) {
    long depth = 0;
    std::string scratch;
    for (const Tag& t : block.subspan(1)) {
        if (t.code < 1000) return false;
        if (t.code != 1002) continue;
        const std::string_view s = trim(text_of(t, scratch));
        if (s == "{") ++depth;
        if (s == "}" && --depth < 0) return false;
    }
    return depth == 0;
}

// The extended data blocks of a record that are kept, group by group.
std::vector<RawTag> foreign_xdata(std::string_view type, Body body) {
    std::vector<RawTag> out;
    std::size_t at = 0;
    while (at < body.size() && body[at].code != 1001) ++at;
    std::string scratch;
    while (at < body.size()) {
        std::size_t end = at + 1;
        while (end < body.size() && body[end].code != 1001) ++end;
        const Body block = body.subspan(at, end - at);
        at = end;
        const std::string name = ascii_upper(trim(text_of(block.front(), scratch)));
        // The mark of an entity that carries annotation scales is read into
        // the model when it says annotative and written from it again; one
        // that says the entity is not annotative is kept as it came.
        const bool kept_mark = name == "ACADANNOTATIVE" && dxf_ext::anno_record_type(type) &&
                               !dxf_ext::annotative_flag(block);
        if (!kept_mark && drops_application(name, type) && !attribute_keeps(name, type)) continue;
        // A block that does not fit is left out; a later, smaller one may.
        if (out.size() + block.size() > kMaxXdataGroups) continue;
        if (block.size() > 1 && !well_formed(block)) continue;
        // A multiline text's column set is read into the text; what else its
        // "ACAD" data holds stays.
        if (type == "MTEXT" && name == "ACAD") {
            if (const auto kept = dxf_read::mtext_dxf::xdata_kept_outside_columns(block)) {
                if (kept->size() > 1)
                    for (const std::size_t k : *kept) out.push_back(raw(block[k]));
                continue;
            }
        }
        for (const Tag& t : block) out.push_back(raw(t));
    }
    return out;
}

// Whether a 102 group opens an application group ("{NAME").
bool opens_group(const Tag& t, std::string& scratch) {
    const std::string_view s = trim(text_of(t, scratch));
    return !s.empty() && s.front() == '{';
}

// The common part of a record that `extra` looks at: the "AcDbEntity" part
// of an entity or block definition, or a LAYER record before its extended
// data. Empty for other records.
Body common_span(std::string_view type, Body body, bool as_entity) {
    if (as_entity) {
        std::string scratch;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i].code != 100 || !is_entity_marker(text_of(body[i], scratch))) continue;
            std::size_t end = i + 1;
            while (end < body.size() && body[end].code != 100 && body[end].code < 1000) ++end;
            return body.subspan(i + 1, end - i - 1);
        }
        return {};
    }
    if (type != "LAYER") return {};
    std::size_t end = 0;
    while (end < body.size() && body[end].code < 1000) ++end;
    return body.first(end);
}

// Codes of the "AcDbEntity" part that the reader reads or the writer writes
// (owner and handle groups, space, layer, linetype, colour, lineweight,
// linetype scale, visibility, transparency, plot style, thickness and
// normal), or that restate what the model holds (the layout name, the plot
// style's kind, and the proxy graphics that draw the entity's geometry).
// The material (347) is not among them: the model holds none, so it stays
// with the entity as read.
bool entity_code_is_ours(std::int32_t code) {
    switch (code) {
    case 5:
    case 105:
    case 330:
    case 100:
    case 102:
    case 67:
    case 410:
    case 8:
    case 6:
    case 62:
    case 420:
    case 430:
    case 370:
    case 48:
    case 60:
    case 440:
    case 390:
    case 380:
    case 39:
    case 210:
    case 220:
    case 230:
    case 92:
    case 160:
    case 310:
    case 284:
        return true;
    default:
        return false;
    }
}

// Codes of a LAYER record that the reader reads or the writer writes: the
// record head, name, flags, colour, linetype, plotting, lineweight and plot
// style.
bool layer_code_is_ours(std::int32_t code) {
    switch (code) {
    case 5:
    case 105:
    case 330:
    case 100:
    case 102:
    case 2:
    case 70:
    case 62:
    case 420:
    case 430:
    case 6:
    case 290:
    case 370:
    case 390:
    case 284:
        return true;
    default:
        return false;
    }
}

// The colour-book pair and the kept groups of a record's common part.
void common_part(Body span, bool layer, ForeignExtra& out) {
    const Tag* true_color = nullptr;
    const Tag* book = nullptr;
    bool in_group = false; // inside an application group, whose members go with it
    std::string scratch;
    for (const Tag& t : span) {
        if (t.code == 420 && !true_color) true_color = &t;
        if (t.code == 430 && !book) book = &t;
        if (t.code == 102) {
            in_group = opens_group(t, scratch);
            continue;
        }
        if (in_group || !keeps_group(t.code, layer)) continue;
        out.groups.push_back(raw(t));
    }
    if (true_color && book && !trim(text_of(*book, scratch)).empty())
        out.book_color = std::pair{true_color->str(), book->str()};
}

// The parts of `extra` that do not depend on which objects are kept.
ForeignExtra own_data(std::string_view type, Body body, bool as_entity) {
    ForeignExtra out;
    out.xdata = foreign_xdata(type, body);
    if (const Body span = common_span(type, body, as_entity); !span.empty())
        common_part(span, !as_entity, out);
    return out;
}

// Whether a record of BLOCKS or ENTITIES may leave anything for the capture:
// an application group (reactors, extension dictionary), extended data, or a
// group of its "AcDbEntity" part that would be kept. One pass of code
// comparisons; most entities of a file have none of these.
bool worth_a_look(Body body) {
    enum class Span { before, in, after } span = Span::before;
    std::string scratch;
    for (const Tag& t : body) {
        if (t.code == 102 || t.code == 1001) return true;
        if (t.code >= 1000) {
            if (span == Span::in) span = Span::after;
            continue;
        }
        if (t.code == 100) {
            if (span == Span::in) {
                span = Span::after;
            } else if (span == Span::before && is_entity_marker(text_of(t, scratch))) {
                span = Span::in;
            }
            continue;
        }
        if (span == Span::in && (t.code == 430 || keeps_group(t.code, false))) return true;
    }
    return false;
}

// The links of a head that name kept objects with valid handles.
void links(const std::optional<std::string>& xdictionary, const std::vector<std::string>& reactors,
           const KeptHandles& kept, ForeignExtra& out) {
    if (xdictionary && kept.contains(*xdictionary)) out.xdictionary = valid_handle(*xdictionary);
    for (const std::string& r : reactors) {
        if (!kept.contains(r)) continue;
        if (const auto h = valid_handle(r)) out.reactors.push_back(*h);
    }
}

// The owner pointers of a table record's own groups (codes 360 to 369, as a
// viewport record points at its sun) that name kept objects: the writer does
// not model them, and the object they own comes back only with them.
void owned_links(Body body, const KeptHandles& kept, std::vector<RawTag>& out) {
    bool in_group = false;
    std::string scratch;
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == 102) {
            in_group = opens_group(t, scratch);
            continue;
        }
        if (in_group || t.code < 360 || t.code > 369) continue;
        if (kept.contains(norm(text_of(t, scratch)))) out.push_back(raw(t));
    }
}

bool any(const ForeignExtra& e) {
    return e.xdictionary || !e.reactors.empty() || !e.xdata.empty() || e.book_color ||
           !e.groups.empty();
}

unsigned bit(Part p) {
    return 1u << static_cast<unsigned>(p);
}

Tag name_group(std::int32_t code, std::string text) {
    return Tag{code, Value{Value::Str{std::move(text)}}};
}

} // namespace

bool keeps_group(std::int32_t code, bool layer) {
    return layer ? !layer_code_is_ours(code) : !entity_code_is_ours(code);
}

ForeignExtra extra(std::string_view type, Body body, bool as_entity, bool proxy,
                   const KeptHandles& kept) {
    const Head h = head(body);
    ForeignExtra out;
    links(h.xdictionary, h.reactors, kept, out);
    out.xdata = foreign_xdata(type, body);
    if (proxy) return out;
    if (const Body span = common_span(type, body, as_entity); !span.empty())
        common_part(span, !as_entity, out);
    return out;
}

void put_xdata(PendingXdata& pending, zendral_model::EntityStore& store) {
    std::vector<Handle> found;
    for (const zendral_model::EntityPtr& e : store)
        if (pending.contains(e->handle)) found.push_back(e->handle);
    for (const Handle h : found) {
        auto node = pending.extract(h);
        if (node.empty()) continue; // a handle twice in one store: the first took it
        store.modify(h, [&](Entity& e) { e.common.xdata = std::move(node.mapped()); });
    }
}

Capture::Capture(Limits limits) : limits_(limits) {}

Part Capture::open(std::string_view name) {
    Part p = Part::none;
    if (name == "CLASSES") p = Part::classes;
    if (name == "TABLES") p = Part::tables;
    if (name == "BLOCKS") p = Part::blocks;
    if (name == "ENTITIES") p = Part::entities;
    if (name == "OBJECTS") p = Part::objects;
    if (ascii_upper(name) == "ACDSDATA") p = Part::data_store;
    if (p == Part::none || (opened_ & bit(p)) != 0) return Part::none;
    opened_ |= bit(p);
    return p;
}

void Capture::classes(std::vector<Tag> body) {
    classes_ = std::move(body);
}

namespace {

// The records of a whole section body, each copied into a list of its own.
std::vector<dxf_read::SectionRecord> own_records(std::span<const Tag> body) {
    std::vector<dxf_read::SectionRecord> out;
    for (const Record& r : split(body)) out.push_back({r.type, {r.body.begin(), r.body.end()}});
    return out;
}

// The records as `split` gives them, each a view of its own list; the
// types are moved out.
std::vector<Record> views(std::vector<dxf_read::SectionRecord>& records) {
    std::vector<Record> out;
    out.reserve(records.size());
    for (dxf_read::SectionRecord& r : records)
        out.push_back(Record{std::move(r.type), out.size(), r.groups});
    return out;
}

} // namespace

void Capture::tables(std::vector<dxf_read::SectionRecord> records) {
    tables_ = std::move(records);
}

void Capture::tables(std::span<const Tag> body) {
    tables_ = own_records(body);
}

void Capture::object(std::string type, std::span<const Tag> groups) {
    // The head is read while the groups are fresh in the caches: the finish
    // reads every object's head, and by then a file of many layouts has
    // pushed the early records out.
    object_heads_.push_back(head(groups));
    object_types_.push_back(std::move(type));
    object_groups_.add(groups);
}

void Capture::objects(std::span<const Tag> body) {
    for (Record& r : split(body)) object(std::move(r.type), r.body);
}

bool Capture::data_store(const Tag& t) {
    if (data_store_.size() >= limits_.data_store) return false;
    data_store_.push_back(raw(t));
    return data_store_.size() < limits_.data_store;
}

void Capture::record(Part part, std::string_view type, Body body) {
    if (part != Part::blocks && part != Part::entities) return;
    const bool block = part == Part::blocks && type == "BLOCK";
    if (part == Part::blocks && (block || type == "ENDBLK")) {
        block_names_.push_back(name_group(0, std::string(type)));
        if (auto h = head(body).handle) block_names_.push_back(name_group(5, std::move(*h)));
        if (block) block_names_.push_back(name_group(2, record_name(body)));
    }
    if (std::optional<Candidate> c = candidate(type, body, block))
        (part == Part::blocks ? blocks_ : entities_).push_back(std::move(*c));
}

std::optional<Capture::Candidate> Capture::candidate(std::string_view type, Body body, bool block) {
    // An ENDBLK has no extra data of its own, wherever it stands.
    if (type == "ENDBLK" || !worth_a_look(body)) return std::nullopt;
    Head h = head(body);
    Candidate c{.block = block,
                .entity = type != "BLOCK",
                .attribute = type == "ATTRIB" || type == "ATTDEF",
                .handle = std::move(h.handle),
                .xdictionary = std::move(h.xdictionary),
                .reactors = std::move(h.reactors),
                .own = own_data(type, body, true),
                .annotative = dxf_ext::anno_record_type(type) && dxf_ext::annotative_flag(body)};
    if (!c.xdictionary && c.reactors.empty() && !any(c.own) && !c.annotative) return std::nullopt;
    return c;
}

namespace {

// The OBJECTS records that carry an entity's annotation scales, reached a
// level at a time: the positions of a set of handles are found in one walk
// over the heads, the first record of a handle counting.
struct ContextWalk {
    const std::vector<std::string>& types;
    const std::vector<Head>& heads;
    const PackedGroups& groups;

    std::unordered_map<std::string, std::size_t>
    positions(const std::unordered_set<std::string>& wanted) const {
        std::unordered_map<std::string, std::size_t> out;
        if (wanted.empty()) return out;
        out.reserve(wanted.size());
        for (std::size_t k = 0; k < heads.size() && out.size() < wanted.size(); ++k) {
            const auto& h = heads[k].handle;
            if (h && wanted.contains(*h)) out.try_emplace(*h, k);
        }
        return out;
    }

    // The entries of the dictionary at `k`; none when it is no dictionary.
    std::vector<Entry> dictionary(std::size_t k) const {
        if (k >= types.size() || !is_dictionary(types[k])) return {};
        return entries(groups.unpack(k));
    }

    // The handle of the first entry of the dictionary at `k` with the name
    // (trimmed, ASCII letter case ignored).
    std::optional<std::string> entry(std::size_t k, std::string_view name) const {
        for (Entry& e : dictionary(k))
            if (zendral_base::utf8::ascii_iequal(trim(e.name), name)) return std::move(e.handle);
        return std::nullopt;
    }

    // The scale a context data record names: its first 340 before the
    // extended data.
    std::optional<std::string> scale_of(std::size_t k) const {
        for (const Tag& t : groups.unpack(k)) {
            if (t.code >= 1000) break;
            if (t.code == 340) return norm(t.str());
        }
        return std::nullopt;
    }
};

// Context records followed for one entity: as many as it may keep scales.
constexpr std::size_t kMaxContextRecords = 1000;

// The value at `key` of a map of handle texts, if any.
template <class Map>
const typename Map::mapped_type* value_at(const Map& map, const std::optional<std::string>& key) {
    if (!key) return nullptr;
    const auto it = map.find(*key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

std::vector<dxf_read::AnnoMark> Capture::anno_marks() const {
    std::vector<const Candidate*> marked;
    for (const auto* list : {&blocks_, &entities_})
        for (const Candidate& c : *list)
            if (c.annotative && c.handle && valid_handle(*c.handle)) marked.push_back(&c);
    std::vector<dxf_read::AnnoMark> out;
    if (marked.empty()) return out;
    const ContextWalk walk{object_types_, object_heads_, object_groups_};

    // Extension dictionary, context data manager, dictionary of scales: one
    // handle each per entity.
    std::vector<std::optional<std::string>> level(marked.size());
    for (std::size_t i = 0; i < marked.size(); ++i) level[i] = marked[i]->xdictionary;
    for (const std::string_view name : {"AcDbContextDataManager", "ACDB_ANNOTATIONSCALES"}) {
        std::unordered_set<std::string> wanted;
        for (const auto& h : level)
            if (h) wanted.insert(*h);
        const auto found = walk.positions(wanted);
        for (auto& h : level) {
            const std::size_t* k = value_at(found, h);
            h = k ? walk.entry(*k, name) : std::nullopt;
        }
    }

    // The context records each dictionary lists, then the scales they name.
    std::unordered_set<std::string> wanted;
    for (const auto& h : level)
        if (h) wanted.insert(*h);
    const auto dictionaries = walk.positions(wanted);
    std::vector<std::vector<std::string>> records(marked.size());
    wanted.clear();
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const std::size_t* k = value_at(dictionaries, level[i]);
        if (!k) continue;
        for (Entry& e : walk.dictionary(*k)) {
            if (records[i].size() >= kMaxContextRecords) break;
            wanted.insert(e.handle);
            records[i].push_back(std::move(e.handle));
        }
    }
    const auto record_at = walk.positions(wanted);
    std::unordered_map<std::string, std::optional<std::string>> scale_handle;
    wanted.clear();
    for (const auto& [handle, k] : record_at) {
        auto s = walk.scale_of(k);
        if (s) wanted.insert(*s);
        scale_handle.emplace(handle, std::move(s));
    }
    const auto scale_at = walk.positions(wanted);
    std::unordered_map<std::string, std::optional<zendral_model::AnnoScale>> scales;
    for (const auto& [handle, k] : scale_at)
        if (object_types_[k] == "SCALE")
            scales.emplace(handle, dxf_ext::read_scale(object_groups_.unpack(k)));

    out.reserve(marked.size());
    for (std::size_t i = 0; i < marked.size(); ++i) {
        dxf_read::AnnoMark mark{*valid_handle(*marked[i]->handle), {}};
        for (const std::string& r : records[i]) {
            const auto* s = value_at(scale_handle, std::optional<std::string>(r));
            const auto* scale = s ? value_at(scales, *s) : nullptr;
            if (scale && *scale) mark.scales.push_back(**scale);
        }
        out.push_back(std::move(mark));
    }
    return out;
}

void Capture::entity_candidates(std::vector<Candidate> kept) {
    if (entities_.empty()) {
        entities_ = std::move(kept);
        return;
    }
    entities_.insert(entities_.end(), std::make_move_iterator(kept.begin()),
                     std::make_move_iterator(kept.end()));
}

dxf_read::RecordSource Capture::watch(Part part, dxf_read::RecordSource source) {
    if (part != Part::blocks && part != Part::entities) return source;
    return [this, part, source = std::move(source)](zendral_dxf::Section& out) {
        if (!source(out)) return false;
        record(part, out.name, out.tags);
        return true;
    };
}

std::size_t Capture::candidates(Part part) const {
    if (part == Part::blocks) return blocks_.size();
    if (part == Part::entities) return entities_.size();
    return 0;
}

namespace {

// Where an attribute of a block reference lies: the reference, and the
// attribute's place in its list; whether it keeps what its record had (the
// writer writes it under that record's handle, `dxf_attribs::kept_handles`).
struct AttribAt {
    Handle reference;
    std::size_t index = 0;
    bool keeps = false;
};

// The working state of `finish`, built from what the capture holds.
struct Finish {
    explicit Finish(const Limits& l) : limits(l) {}

    const Limits& limits;
    std::vector<Record> tables;
    // The OBJECTS records: their types, their heads and their groups.
    std::vector<std::string> object_types;
    std::vector<Head> object_heads;
    const PackedGroups* object_groups = nullptr;
    // Entity handle -> whether the entity is a proxy, for the handles the
    // kept data asks about; the first entity with a handle counts.
    std::unordered_map<Handle, bool> entities;
    std::optional<IdentityIndex> identity;
    std::unordered_map<std::string, std::string> xdictionaries; // record -> its dictionary
    detail::HandleKeyed<std::size_t> object_at;                 // handle -> OBJECTS position
    std::optional<std::string> root;
    std::unordered_map<std::string, std::string> root_name_of; // handle -> first entry name
    std::vector<signed char> memo;                             // -1 undecided, 0 no, 1 yes
    std::unordered_map<std::size_t, std::vector<Entry>> entries_at;
    KeptHandles kept;
    // Dimensions, among the entities asked about, that the model holds no
    // association for.
    std::unordered_set<Handle> loose_dimensions;
    // The ATTRIB records the model holds as attributes of block references.
    std::unordered_map<Handle, AttribAt> attribs;
    // The extension dictionaries of those records, by OBJECTS position: the
    // writer writes none of their entries from the model but the multiline
    // text read into it.
    std::unordered_set<std::size_t> attribute_dictionaries;
    // Records that the reader took into the model (the multiline text of
    // attributes), by handle text: the writer's own from then on.
    std::unordered_set<std::string> read_into_model;
    // The image definitions the file's images use; null when not told.
    const std::unordered_set<std::string>* images_in_use = nullptr;
    // Objects a viewport owns through a pointer of its own record (its
    // sun): handle text -> the viewport's handle text.
    std::unordered_map<std::string, std::string> viewport_owned;

    // An IMAGEDEF listed in the image dictionary that no image uses: the
    // model, which holds a definition only in its images, has no place for
    // it, so it is kept as read, with the image dictionary that lists it.
    bool unused_image_definition(std::size_t p) const {
        if (images_in_use == nullptr || p >= object_types.size()) return false;
        if (object_types[p] != "IMAGEDEF") return false;
        const auto& h = object_heads[p].handle;
        if (!h || images_in_use->contains(*h)) return false;
        const IdentityRef* id = identity->find(*h);
        return id && identity->table(*id) == "NOD/ACAD_IMAGE_DICT";
    }

    // The image dictionary, when it lists an image definition that no image
    // uses.
    bool lists_unused_image_definition(std::size_t p) {
        if (images_in_use == nullptr || p >= object_types.size() || !is_dictionary(object_types[p]))
            return false;
        const auto& h = object_heads[p].handle;
        const IdentityRef* id = h ? identity->find(*h) : nullptr;
        if (!id || identity->table(*id) != "NOD" || identity->name(*id) != "ACAD_IMAGE_DICT")
            return false;
        for (const Entry& e : entries_of(p)) {
            const std::size_t* at = object_at.find(e.handle);
            if (at && unused_image_definition(*at)) return true;
        }
        return false;
    }

    // Whether an entry of the extension dictionary at `p` names what the
    // writer writes itself. A dimension's association is, when the model
    // holds one for it; one the model does not follow (a radius, an angle, a
    // dimension in a block, one whose ties did not read) is kept as read, so
    // that the tie to its geometry survives a save, and so is that of a
    // dimension kept as read itself (an arc length, a large radius).
    bool system_entry(std::size_t p, const Entry& e) const {
        if (read_into_model.contains(e.handle)) return true;
        if (attribute_dictionaries.contains(p)) return false;
        if (!is_system_entry(e.name)) return false;
        if (ascii_upper(trim(e.name)) != "ACAD_DIMASSOC" || p >= object_heads.size()) return true;
        // An association the file does not hold (a converter left the record
        // out) ties nothing: there is nothing of it to keep, and a dictionary
        // kept for it alone would be written empty once and dropped by the
        // next read.
        if (!object_at.find(norm(e.handle))) return true;
        const std::optional<std::string>& owner = object_heads[p].owner;
        const auto h = owner ? Handle::parse_hex(*owner) : std::nullopt;
        if (h && loose_dimensions.contains(*h)) return false;
        const std::optional<bool> proxy = owner ? proxy_flag(*owner) : std::nullopt;
        return !(proxy && *proxy);
    }

    std::optional<bool> proxy_flag(const std::string& handle_text) const {
        const auto h = Handle::parse_hex(handle_text);
        if (!h) return std::nullopt;
        const auto it = entities.find(*h);
        if (it == entities.end()) return std::nullopt;
        return it->second;
    }

    // An OBJECTS record that the writer produces again from the model: one
    // named by a root-dictionary entry it writes itself, or by an entry of
    // such a dictionary (the "Standard" table style, say).
    bool written_object(const std::string& handle) const {
        const IdentityRef* id = identity->find(handle);
        if (!id) return false;
        const std::string_view table = identity->table(*id);
        if (table == "NOD") {
            const std::string name = identity->name(*id);
            return !name.empty() && is_written_root_entry(name);
        }
        return table.starts_with("NOD/") && is_written_root_entry(table.substr(4));
    }

    // An OBJECTS record that the reader takes into the model and the writer
    // writes again from it: every LAYOUT, wherever it is filed (a layout of
    // another program may carry no owner group, and the pointer to its
    // block record then reads as its owner), and every record the writer
    // produces itself. Kept as well, it would be written twice.
    bool read_into_drawing(std::size_t p) const {
        if (p >= object_types.size()) return false;
        if (object_types[p] == "LAYOUT") return true;
        const auto& h = object_heads[p].handle;
        return h && written_object(*h);
    }

    // The OBJECTS record at `p` is the extension dictionary that an entity,
    // an identified record or an object the writer produces declares, and it
    // names that owner as its owner.
    bool modelled_xdictionary(std::size_t p) const {
        if (p >= object_types.size()) return false;
        const Head& h = object_heads[p];
        if (!h.handle || !h.owner) return false;
        const auto it = xdictionaries.find(*h.owner);
        if (it == xdictionaries.end() || it->second != *h.handle) return false;
        if (object_at.contains(*h.owner)) return written_object(*h.owner);
        return proxy_flag(*h.owner).has_value() || identity->contains(*h.owner);
    }

    // An identified table record that owns the object directly, as a
    // viewport record owns its sun.
    bool table_record_owner(const std::string& owner) const {
        if (object_at.contains(owner)) return false;
        const IdentityRef* id = identity->find(owner);
        return id && is_table_record(identity->table(*id));
    }

    const std::vector<Entry>& entries_of(std::size_t p) {
        auto it = entries_at.find(p);
        if (it == entries_at.end())
            it = entries_at.emplace(p, entries(object_groups->unpack(p))).first;
        return it->second;
    }

    // Whether the OBJECTS record at `i` is kept: its owner chain must lead to
    // a root entry the system does not write itself, to an extension
    // dictionary of a modelled record with entries of its own, or to a proxy
    // entity.
    bool keep(std::size_t i) {
        std::vector<std::size_t> visited;
        const auto decide = [&](bool answer) {
            for (const std::size_t v : visited) memo[v] = answer ? 1 : 0;
            return answer;
        };
        std::size_t c = i;
        for (;;) {
            if (c < memo.size() && memo[c] >= 0) return decide(memo[c] == 1);
            if (std::find(visited.begin(), visited.end(), c) != visited.end()) return decide(false);
            if (visited.size() >= limits.walk) return decide(false);
            visited.push_back(c);
            if (c >= object_types.size()) return decide(false);
            const Head& h = object_heads[c];
            if (!h.handle || !h.owner) return decide(false);
            const std::size_t* at = object_at.find(*h.handle);
            if (!at || *at != c) return decide(false);
            if (unused_image_definition(c) || lists_unused_image_definition(c))
                return decide(true);
            if (read_into_drawing(c)) return decide(false);

            if (root && *h.owner == *root) {
                const auto entry = root_name_of.find(*h.handle);
                if (entry == root_name_of.end()) return decide(false);
                return decide(!is_written_root_entry(ascii_upper(trim(entry->second))));
            }
            // Checked before following the owner: the owner of an object's
            // extension dictionary can itself be an OBJECTS record.
            if (modelled_xdictionary(c)) {
                const auto& list = entries_of(c);
                return decide(std::any_of(list.begin(), list.end(), [&](const Entry& e) {
                    return trim(e.name).empty() || !system_entry(c, e);
                }));
            }
            if (const std::size_t* owner = object_at.find(*h.owner)) {
                const std::size_t p = *owner;
                if (modelled_xdictionary(p)) {
                    for (const Entry& e : entries_of(p)) {
                        if (e.handle != *h.handle || trim(e.name).empty()) continue;
                        if (system_entry(p, e)) return decide(false);
                    }
                }
                c = p;
                continue;
            }
            if (table_record_owner(*h.owner)) return decide(true);
            if (const auto vp = viewport_owned.find(*h.handle);
                vp != viewport_owned.end() && vp->second == *h.owner)
                return decide(true);
            const auto proxy = proxy_flag(*h.owner);
            return decide(proxy && *proxy);
        }
    }
};

// The body of the extension dictionary at `p` without the entries the system
// writes itself: such a code-3 group goes with the 350 or 360 group after it.
std::vector<RawTag> without_system_entries(const Finish& f, std::size_t p, Body body) {
    std::vector<RawTag> out;
    out.reserve(body.size());
    std::string scratch;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Tag& t = body[i];
        if (t.code == 3 && i + 1 < body.size() &&
            (body[i + 1].code == 350 || body[i + 1].code == 360) &&
            f.system_entry(p, Entry{std::string(text_of(t, scratch)), norm(body[i + 1].str())})) {
            ++i;
            continue;
        }
        out.push_back(raw(t));
    }
    return out;
}

// Records that the referenced handles name modelled records: each pointer
// group's handle that is no kept object and has an identity.
void note_references(const std::vector<RawTag>& groups, const Finish& f,
                     std::map<Handle, Identity>& out) {
    for (const RawTag& g : groups) {
        if (!pointer_code(g.code)) continue;
        const std::string t = norm(g.value);
        if (f.kept.contains(t)) continue;
        const IdentityRef* id = f.identity->find(t);
        if (!id) continue;
        if (const auto h = valid_handle(t)) out[*h] = f.identity->identity(*id);
    }
}

// Records that other programs write without an owner group, in dictionaries
// of their own that the root dictionary names (and the dictionaries
// themselves): the first dictionary whose entry names such a record owns
// it, in file order. Owner position -> the owner's handle text; most files
// have no such record and look at no dictionary.
std::unordered_map<std::size_t, std::string> adopted_owners(Finish& f) {
    std::unordered_map<std::size_t, std::string> out;
    std::unordered_map<std::string, std::size_t> unowned;
    for (std::size_t i = 0; i < f.object_heads.size(); ++i) {
        const Head& h = f.object_heads[i];
        if (h.handle && !h.owner && !f.read_into_drawing(i)) unowned.try_emplace(*h.handle, i);
    }
    if (unowned.empty()) return out;
    for (std::size_t p = 0; p < f.object_types.size() && !unowned.empty(); ++p) {
        const std::string& type = f.object_types[p];
        if (type != "DICTIONARY" && type != "ACDBDICTIONARYWDFLT") continue;
        const auto& dictionary = f.object_heads[p].handle;
        if (!dictionary) continue;
        for (const Entry& e : f.entries_of(p)) {
            const auto it = unowned.find(e.handle);
            if (it == unowned.end() || it->second == p) continue;
            out.emplace(it->second, *dictionary);
            unowned.erase(it);
        }
    }
    for (const auto& [i, owner] : out) f.object_heads[i].owner = owner;
    return out;
}

// Whether the code is that of a point's x coordinate, which its y (the code
// + 10) follows and its z (+ 20) may.
bool point_x(std::int32_t code) {
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
           (code >= 1010 && code <= 1013);
}

// The kept groups without the points that lack their y coordinate (an x
// group whose text was no number reads as 0 with nothing after it), each
// with the z group that may follow it: written back, such a point is refused
// by readers that want a whole one. The codes left out, in order.
std::vector<std::int32_t> without_broken_points(std::vector<RawTag>& tags) {
    std::vector<std::int32_t> left_out;
    std::size_t to = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::int32_t code = tags[i].code;
        if (point_x(code) && (i + 1 >= tags.size() || tags[i + 1].code != code + 10)) {
            left_out.push_back(code);
            if (i + 1 < tags.size() && tags[i + 1].code == code + 20) ++i;
            continue;
        }
        if (to != i) tags[to] = std::move(tags[i]);
        ++to;
    }
    tags.resize(to);
    return left_out;
}

// The open's note of the point groups a kept record left out.
std::string broken_points_note(std::string_view kind, const Handle& handle,
                               const std::vector<std::int32_t>& codes) {
    std::string list;
    for (const std::int32_t c : codes) {
        if (!list.empty()) list += ", ";
        list += "group " + std::to_string(c);
    }
    return "the record " + std::string(kind) + " " + handle.hex() + " was kept without " + list +
           ": a point without its y coordinate";
}

// The groups of a STYLE record that declares a shape file (no name, flag 1)
// after its head and subclass markers; none for any other record. The
// model's text styles have names, so nothing else keeps such a record, and
// a shape drawn from the file would lose it.
std::optional<std::vector<RawTag>> shape_file(const Record& r) {
    if (r.type != "STYLE" || !record_name(r.body).empty()) return std::nullopt;
    std::vector<RawTag> out;
    bool in_app = false;
    bool xdata = false;
    std::int64_t flags = 0;
    for (const Tag& t : r.body) {
        xdata = xdata || t.code >= 1000;
        if (!xdata) {
            if (t.code == 102) {
                const std::string text = t.str();
                in_app = trim(text).starts_with('{');
                continue;
            }
            if (in_app || t.code == 5 || t.code == 330 || t.code == 100) continue;
            if (t.code == 70) flags = t.value.as_i64();
        }
        out.push_back(raw(t));
    }
    if ((flags & 1) == 0) return std::nullopt;
    return out;
}

// The kept groups of an adopted record with its owner group added where the
// head of a record ends: before its first subclass marker (or its extended
// data), else after its handle.
void add_owner(std::vector<RawTag>& tags, const std::string& owner) {
    std::size_t at = 0;
    while (at < tags.size() && tags[at].code != 100 && tags[at].code < 1000) ++at;
    if (at == tags.size()) {
        at = 0;
        while (at < tags.size() && tags[at].code != 5 && tags[at].code != 105) ++at;
        at = at < tags.size() ? at + 1 : 0;
    }
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), RawTag{330, owner});
}

// One attribute whose multiline text its extension dictionary holds in the
// form of releases before 2007: the entity that holds it (the block
// reference of an attribute, or the attribute definition itself) and its
// place there, the records of the form and of the height beside it.
struct FormJob {
    Handle entity;
    std::optional<std::size_t> attribute; // none for an attribute definition
    std::size_t form = 0;
    std::optional<std::size_t> height;
    bool multiline = false; // the attribute is multiline once the form is read
};

// The multiline text of attributes and attribute definitions in their
// extension dictionaries (the form of releases before 2007) goes into the
// model, so that they open multiline; the records that held it, and the
// height kept beside it, are then the writer's own, which writes them again
// from the model (and no second copy of them).
void read_attribute_forms(Finish& f, const std::vector<Capture::Candidate>& blocks,
                          const std::vector<Capture::Candidate>& entities, Drawing& d) {
    std::vector<FormJob> jobs;
    for (const auto* list : {&blocks, &entities}) {
        for (const Capture::Candidate& c : *list) {
            if (!c.attribute || !c.handle || !c.xdictionary) continue;
            const std::optional<Handle> h = valid_handle(*c.handle);
            const std::size_t* at = f.object_at.find(*c.xdictionary);
            if (!h || at == nullptr || f.object_types[*at] != "DICTIONARY" ||
                f.object_heads[*at].owner != c.handle)
                continue;
            const auto attrib = f.attribs.find(*h);
            if (attrib != f.attribs.end()) f.attribute_dictionaries.insert(*at);
            FormJob job;
            bool found = false;
            for (const Entry& e : f.entries_of(*at)) {
                const std::size_t* q = f.object_at.find(e.handle);
                if (q == nullptr || f.object_types[*q] != "XRECORD" ||
                    f.object_heads[*q].owner != c.xdictionary)
                    continue;
                const std::string name = ascii_upper(trim(e.name));
                if (name == dxf_attrib_form::kEntry && !found) {
                    job.form = *q;
                    found = true;
                }
                if (name == dxf_attrib_form::kRoundTripEntry && !job.height) job.height = *q;
            }
            if (!found) continue;
            if (attrib != f.attribs.end()) {
                job.entity = attrib->second.reference;
                job.attribute = attrib->second.index;
            } else {
                job.entity = *h;
            }
            jobs.push_back(job);
        }
    }
    if (jobs.empty()) return;

    // Each entity that holds one is changed once, wherever it lies: one
    // reading of the stores, however many blocks the drawing has.
    std::unordered_map<Handle, std::vector<FormJob*>> wanted;
    for (FormJob& job : jobs) wanted[job.entity].push_back(&job);
    const auto apply = [&](Entity& e) {
        const auto it = wanted.find(e.handle);
        if (it == wanted.end()) return;
        for (FormJob* job : it->second) {
            zendral_model::Attrib* a = nullptr;
            if (job->attribute) {
                auto* insert = e.kind.get<zendral_model::Insert>();
                if (insert != nullptr && *job->attribute < insert->attribs.size())
                    a = &insert->attribs[*job->attribute];
            } else {
                a = e.kind.get<zendral_model::Attrib>();
            }
            if (a == nullptr) continue;
            const std::vector<Tag> groups = f.object_groups->unpack(job->form);
            if (const auto read = dxf_attrib_form::read(groups, e.common.extrusion.z))
                dxf_attrib_form::apply(*read, *a);
            job->multiline = a->multiline.has_value();
        }
        wanted.erase(it); // the first entity of a handle takes it
    };
    const auto in_store = [&](zendral_model::EntityStore& store) {
        std::vector<Handle> found;
        for (const zendral_model::EntityPtr& e : store)
            if (wanted.contains(e->handle)) found.push_back(e->handle);
        for (const Handle h : found) store.modify(h, apply);
    };
    in_store(d.model);
    for (zendral_model::Layout& l : d.layouts) in_store(l.entities);
    for (auto& [name, block] : d.blocks) {
        if (wanted.empty()) break;
        if (!block) continue;
        const bool has = std::any_of(
            block->entities.begin(), block->entities.end(),
            [&](const zendral_model::EntityPtr& e) { return wanted.contains(e->handle); });
        if (has) in_store(zendral_model::make_mut(block).entities);
    }

    for (const FormJob& job : jobs) {
        if (!job.multiline) continue;
        f.read_into_model.insert(f.object_heads[job.form].handle.value_or(std::string()));
        if (job.height && dxf_attrib_form::only_height(f.object_groups->unpack(*job.height)))
            f.read_into_model.insert(f.object_heads[*job.height].handle.value_or(std::string()));
    }
}

template <class F>
void each_store(Drawing& d, F&& f) {
    f(d.model);
    for (zendral_model::Layout& l : d.layouts) f(l.entities);
}

} // namespace

void Capture::images_in_use(std::unordered_set<std::string> definitions) {
    images_in_use_ = std::move(definitions);
}

void Capture::finish(Drawing& d) {
    Finish f(limits_);
    f.images_in_use = images_in_use_ ? &*images_in_use_ : nullptr;
    f.tables = views(tables_);
    f.object_types = std::move(object_types_);
    f.object_groups = &object_groups_;
    const std::vector<Record> block_records = split(block_names_);

    f.object_heads = std::move(object_heads_);

    // The entities that kept data may name, by handle; the first one counts.
    // Only the handles asked about are indexed: most entities of a file have
    // nothing kept and no object refers to them. The handles asked about are
    // one array sorted once, where a hash set would make a node for each.
    detail::HandleTable asked;
    asked.reserve(2 * f.object_heads.size() + blocks_.size() + entities_.size());
    const auto ask = [&](const std::optional<std::string>& text) {
        if (!text) return;
        if (const auto h = Handle::parse_hex(*text)) asked.add(h->value, 0);
    };
    // The objects' own handles, then their owners, a run of records sharing
    // an owner asking for it once: the array then holds a few rising runs.
    for (const Head& h : f.object_heads) ask(h.handle);
    const std::optional<std::string>* last_owner = nullptr;
    for (const Head& h : f.object_heads) {
        if (last_owner && *last_owner == h.owner) continue;
        ask(h.owner);
        last_owner = &h.owner;
    }
    for (const auto* list : {&blocks_, &entities_})
        for (const Candidate& c : *list) ask(c.handle);
    asked.seal();
    std::vector<std::pair<Handle, AttribAt>> attribs;
    if (!asked.empty()) {
        all_entities(d, [&](const Entity& e) {
            if (asked.contains(e.handle.value) &&
                f.entities.try_emplace(e.handle, e.kind.id() == zendral_model::KindId::Unknown)
                    .second) {
                const auto* dim = e.kind.get<zendral_model::Dimension>();
                if (dim && dim->assoc.empty()) f.loose_dimensions.insert(e.handle);
            }
            if (const auto* vp = e.kind.get<zendral_model::Viewport>())
                for (const RawTag& g : vp->kept)
                    if (g.code >= 360 && g.code <= 369)
                        f.viewport_owned.try_emplace(norm(g.value), e.handle.hex());
            const auto* insert = e.kind.get<zendral_model::Insert>();
            if (insert == nullptr) return;
            for (std::size_t k = 0; k < insert->attribs.size(); ++k) {
                const auto& from = insert->attribs[k].readFrom;
                if (!from || !asked.contains(from->handle.value)) continue;
                const bool keeps = from->reference == e.handle && from->handle.value != 0 &&
                                   from->handle.value < d.next_handle;
                attribs.emplace_back(from->handle, AttribAt{e.handle, k, keeps});
            }
        });
    }
    // Attributes whose handle no entity has; those that keep their record's
    // data stand for it as modelled records.
    for (const auto& [h, at] : attribs)
        if (!f.entities.contains(h)) f.attribs.try_emplace(h, at);
    for (const auto& [h, at] : f.attribs)
        if (at.keeps) f.entities.try_emplace(h, false);
    RootObjects root = root_objects(
        f.object_types.size(), [&](std::size_t k) -> std::string_view { return f.object_types[k]; },
        [&](std::size_t k) { return f.object_heads[k].handle; },
        [&](std::size_t k) { return f.entries_of(k); },
        [&](std::size_t k) { return scale_name(f.object_groups->unpack(k)); });
    f.root = root.handle;
    for (const Entry& e : root.entries) f.root_name_of.try_emplace(e.handle, e.name);
    f.identity.emplace(f.tables, block_records, std::move(root));
    const std::unordered_map<std::size_t, std::string> adopted = adopted_owners(f);

    // The extension dictionary each record declares: table records, then
    // block definitions and their entities, then ENTITIES.
    std::vector<Head> table_heads;
    table_heads.reserve(f.tables.size());
    for (const Record& r : f.tables) {
        const Head& h = table_heads.emplace_back(head(r.body));
        if (h.handle && h.xdictionary) f.xdictionaries.try_emplace(*h.handle, *h.xdictionary);
    }
    for (const auto* list : {&blocks_, &entities_})
        for (const Candidate& c : *list)
            if (c.handle && c.xdictionary) f.xdictionaries.try_emplace(*c.handle, *c.xdictionary);
    for (const Head& h : f.object_heads)
        if (h.handle && h.xdictionary && f.written_object(*h.handle))
            f.xdictionaries.try_emplace(*h.handle, *h.xdictionary);

    f.object_at.reserve(f.object_types.size());
    for (std::size_t i = 0; i < f.object_types.size(); ++i) {
        const auto& h = f.object_heads[i].handle;
        if (!h || !valid_handle(*h) || f.proxy_flag(*h)) continue;
        f.object_at.add(*h, i);
    }
    f.object_at.seal();

    read_attribute_forms(f, blocks_, entities_, d);

    zendral_model::Foreign store;

    // Kept objects, in OBJECTS order. A file that damages many records is
    // told of in a few notes.
    constexpr std::size_t kMaxPointNotes = 20;
    std::size_t noted_points = 0;
    f.memo.assign(f.object_types.size(), -1);
    for (std::size_t j = 0; j < f.object_types.size(); ++j) {
        if (store.objects.size() >= limits_.objects) break;
        if (!f.keep(j)) continue;
        const Head& h = f.object_heads[j];
        const auto v = h.handle ? valid_handle(*h.handle) : std::nullopt;
        if (!v) continue;
        std::vector<RawTag> tags = f.modelled_xdictionary(j)
                                       ? without_system_entries(f, j, f.object_groups->unpack(j))
                                       : f.object_groups->unpack_raw(j);
        if (const auto owner = adopted.find(j); owner != adopted.end())
            add_owner(tags, owner->second);
        if (const auto left_out = without_broken_points(tags); !left_out.empty()) {
            if (noted_points < kMaxPointNotes)
                d.notes.push_back(broken_points_note(f.object_types[j], *v, left_out));
            ++noted_points;
        }
        if (f.root && h.owner && *h.owner == *f.root) {
            const auto it = f.root_name_of.find(v->hex());
            if (it != f.root_name_of.end()) store.root_entries.emplace_back(it->second, *v);
        }
        f.kept.insert(v->hex());
        store.objects.push_back({f.object_types[j], std::move(tags), *v});
    }

    // Extra data and extended data of entities, block contents first.
    PendingXdata pending;
    for (const auto* list : {&blocks_, &entities_}) {
        for (const Candidate& c : *list) {
            if (!c.entity || !c.handle) continue;
            const auto proxy = f.proxy_flag(*c.handle);
            if (!proxy) continue;
            const auto v = valid_handle(*c.handle);
            if (!v) continue;
            ForeignExtra e;
            links(c.xdictionary, c.reactors, f.kept, e);
            if (!*proxy) {
                e.book_color = c.own.book_color;
                e.groups = c.own.groups;
            }
            // An attribute has no extended data in the model: its record's
            // stays with what else is kept for it.
            if (c.attribute && f.attribs.contains(*v))
                e.xdata = c.own.xdata;
            else if (!c.own.xdata.empty())
                pending.try_emplace(*v, c.own.xdata);
            if (any(e)) store.by_handle.try_emplace(*v, std::move(e));
        }
    }
    if (!pending.empty()) {
        each_store(d, [&](zendral_model::EntityStore& s) { put_xdata(pending, s); });
        for (auto& [name, block] : d.blocks) {
            if (pending.empty()) break;
            if (!block) continue;
            const bool has = std::any_of(
                block->entities.begin(), block->entities.end(),
                [&](const zendral_model::EntityPtr& e) { return pending.contains(e->handle); });
            if (has) put_xdata(pending, zendral_model::make_mut(block).entities);
        }
    }

    // Extra data of table records, table headers and block definitions.
    for (std::size_t i = 0; i < f.tables.size(); ++i) {
        const Record& r = f.tables[i];
        const auto& h = table_heads[i].handle;
        if (!h) continue;
        const IdentityRef* id = f.identity->find(*h);
        if (!id) continue;
        ForeignExtra e = extra(r.type, r.body, r.type == "BLOCK", false, f.kept);
        if (r.type != "LAYER" && r.type != "BLOCK") owned_links(r.body, f.kept, e.groups);
        if (any(e)) store.by_name.try_emplace(f.identity->identity(*id), std::move(e));
    }
    for (const Record& r : f.tables)
        if (auto groups = shape_file(r)) store.shape_files.push_back(std::move(*groups));
    // Objects the writer produces again keep their links to kept objects.
    for (std::size_t j = 0; j < f.object_types.size(); ++j) {
        const Head& h = f.object_heads[j];
        if (!h.handle || !f.written_object(*h.handle)) continue;
        ForeignExtra e;
        links(h.xdictionary, h.reactors, f.kept, e);
        if (any(e))
            store.by_name.try_emplace(f.identity->identity(*f.identity->find(*h.handle)),
                                      std::move(e));
    }
    for (const Candidate& c : blocks_) {
        if (!c.block || !c.handle) continue;
        const IdentityRef* id = f.identity->find(*c.handle);
        if (!id) continue;
        ForeignExtra e = c.own;
        links(c.xdictionary, c.reactors, f.kept, e);
        if (any(e)) store.by_name.try_emplace(f.identity->identity(*id), std::move(e));
    }

    // The types the kept data uses, and what proxies and kept extended data
    // refer to.
    std::unordered_set<std::string> used;
    for (const auto& o : store.objects) used.insert(ascii_upper(trim(o.kind)));
    for (const auto& o : store.objects) note_references(o.tags, f, store.handle_identities);
    for (const auto& [h, e] : store.by_handle) {
        note_references(e.groups, f, store.handle_identities);
        note_references(e.xdata, f, store.handle_identities);
    }
    for (const auto& [id, e] : store.by_name) {
        note_references(e.xdata, f, store.handle_identities);
        note_references(e.groups, f, store.handle_identities);
    }
    all_entities(d, [&](const Entity& e) {
        note_references(e.common.xdata, f, store.handle_identities);
        // A viewport's pointers to a named UCS and the like.
        if (const auto* vp = e.kind.get<zendral_model::Viewport>())
            note_references(vp->kept, f, store.handle_identities);
        if (const auto* u = e.kind.get<zendral_model::Unknown>()) {
            used.insert(ascii_upper(trim(u->dxf_type)));
            note_references(u->tags, f, store.handle_identities);
        }
    });

    // CLASS records that a kept object or a proxy entity uses.
    for (const Record& r : split(classes_)) {
        if (store.classes.size() >= limits_.classes) break;
        if (r.type != "CLASS") continue;
        std::optional<std::string> name;
        for (const Tag& t : r.body) {
            if (t.code >= 1000) break;
            if (t.code == 1) {
                name = ascii_upper(trim(t.str()));
                break;
            }
        }
        if (!name || !used.contains(*name)) continue;
        std::vector<RawTag> groups;
        groups.reserve(r.body.size());
        for (const Tag& t : r.body) groups.push_back(raw(t));
        store.classes.push_back(std::move(groups));
    }

    // The data store's records name their entities, or a layout, by handle.
    note_references(data_store_, f, store.handle_identities);
    store.acds_data = std::move(data_store_);

    if (noted_points > kMaxPointNotes)
        d.notes.push_back(std::to_string(noted_points - kMaxPointNotes) +
                          " more records were kept without a point that lacked its y "
                          "coordinate");

    if (store.empty() && store.shape_files.empty()) return;
    d.foreign = std::make_shared<zendral_model::Foreign>(std::move(store));
}

void read(const std::vector<zendral_dxf::Section>& sections, Drawing& d, const Limits& limits) {
    Capture capture(limits);
    for (const zendral_dxf::Section& s : sections) {
        const Part p = capture.open(s.name);
        switch (p) {
        case Part::none:
            break;
        case Part::classes:
            capture.classes(s.tags);
            break;
        case Part::tables:
            capture.tables(s.tags);
            break;
        case Part::objects:
            capture.objects(s.tags);
            break;
        case Part::blocks:
        case Part::entities:
            for (const Record& r : split(s.tags)) capture.record(p, r.type, r.body);
            break;
        case Part::data_store:
            for (const Tag& t : s.tags)
                if (!capture.data_store(t)) break;
            break;
        }
    }
    capture.finish(d);
}

} // namespace zendral_io::dxf_raw
