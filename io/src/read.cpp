// The reading frame: tokenizing, the phases in their order, and the records
// that no phase reads, which are counted as dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "dxf_mtext.hpp"
#include "read_util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tag_reader.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_io/dxf_objects.hpp"
#include "zendral_io/dxf_place.hpp"
#include "zendral_io/dxf_raw_read.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_resolve.hpp"
#include "zendral_io/dxf_walker.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Drawing;
using zendral_dxf::Section;
using zendral_dxf::Tag;

namespace {

constexpr std::size_t kMaxPlotStyleEntries = 100'000;
constexpr std::size_t kMaxPlotStyleNameChars = 255;

using zendral_dxf::TagReader;

bool has_text(const Tag& t, std::string_view text) {
    if (const auto* s = std::get_if<zendral_dxf::Value::Str>(&t.value.v)) return s->value == text;
    return t.str() == text;
}

// A section of the file: its name and where its body starts.
struct SectionMark {
    std::string name;
    TagReader::Position body;
};

// What the first pass over the groups learns: the file holds no groups that
// do not tokenize, and where its sections are.
struct Survey {
    std::vector<SectionMark> sections;
    std::uint64_t outside = 0; // records outside every section
    std::optional<std::uint64_t> largest_handle;
    bool stores_seed = false; // an OBJECTS section lists ZENDRAL_HANDSEED
    // Reading past damage: why the groups stopped being readable, and how
    // many were read before that point.
    std::optional<std::string> damage;
    std::uint64_t groups = 0;
    // Where the record (or header variable) that the damage cut into begins:
    // the second pass reads nothing from there on.
    std::optional<std::size_t> stop;
    // The upper-cased names that ACAD_TABLE records read by the entity walks
    // give in their first group 2: records of ENTITIES, and of BLOCKS inside
    // a block body, before the damage.
    std::unordered_set<std::string> table_blocks;
};

// Damage a recovery reads up to: a group code that is not one, or a file cut
// short. A file too large or not DXF at all is refused all the same.
bool is_damage(const zendral_dxf::DxfError& e) {
    return std::holds_alternative<zendral_dxf::DxfError::BadCode>(e.v) ||
           std::holds_alternative<zendral_dxf::DxfError::UnexpectedEof>(e.v);
}

// The first pass needs the text of these codes only: section names, the
// ZENDRAL_HANDSEED entry name and handles.
bool survey_wants(std::int32_t code) {
    return code == 2 || code == 3 || code == 5 || code == 105;
}

// Every group once, none kept: raises every tokenizing error, finds the
// sections as `zendral_dxf::sections` cuts them, counts the records outside
// them and notes the largest handle (groups 5 and 105 of every section body
// but HEADER's, whose HANDSEED is no handle in use). With `past_damage`, a
// group that does not tokenize ends the file instead: the second pass stops
// at the same group, since its section readers end at the first error.
zendral_base::Result<Survey, zendral_dxf::DxfError> survey(TagReader r, bool past_damage) {
    Survey out;
    // The in-section flag of the outside count: every SECTION sets it and
    // every ENDSEC clears it.
    bool in_section = false;
    enum class At { Outside, Name, Body } at = At::Outside;
    SectionMark* open = nullptr;
    // What the open section's name says, told once rather than for each of
    // its groups.
    bool in_objects = false;
    bool in_header = false;
    bool in_blocks = false;
    bool in_entities = false;
    // The start of the last record or header variable (a group 0 or 9).
    TagReader::Position record = r.position();
    // The ACAD_TABLE records the walks read: within BLOCKS only those inside
    // a body (from a BLOCK record to its ENDBLK), as the BLOCKS reader cuts
    // them; the name each gives, with where its record starts.
    bool in_body = false;
    std::optional<std::size_t> table_at; // an ACAD_TABLE record not yet named
    std::vector<std::pair<std::string, std::size_t>> table_names;
    Tag t;
    for (;;) {
        const TagReader::Position before = r.position();
        auto got = r.next(t, survey_wants);
        if (!got) {
            if (!past_damage || !is_damage(got.error()) || r.count() == 0)
                return zendral_base::fail(got.error());
            out.damage = got.error().text();
            break;
        }
        if (!*got) break;
        if (t.code == 0 || t.code == 9) record = before;

        if (t.code == 0) {
            if (has_text(t, "SECTION")) {
                in_section = true;
            } else if (has_text(t, "ENDSEC")) {
                in_section = false;
            } else if (!in_section && !has_text(t, "EOF")) {
                ++out.outside;
            }
        }

        switch (at) {
        case At::Outside:
            if (t.code == 0 && has_text(t, "SECTION")) {
                // The body starts two groups on, whether the next is a name or not.
                out.sections.push_back({std::string(), r.position()});
                open = &out.sections.back();
                at = At::Name;
            }
            break;
        case At::Name:
            if (t.code == 2) open->name = t.str();
            in_objects = open->name == "OBJECTS";
            in_header = open->name == "HEADER";
            in_blocks = open->name == "BLOCKS";
            in_entities = open->name == "ENTITIES";
            open->body = r.position();
            at = At::Body;
            in_body = false;
            table_at.reset();
            break;
        case At::Body:
            if (t.code == 0 && has_text(t, "ENDSEC")) {
                at = At::Outside;
                break;
            }
            if (t.code == 0) {
                table_at.reset();
                if (in_blocks && !in_body && has_text(t, "BLOCK")) {
                    in_body = true;
                } else if (in_blocks && in_body && has_text(t, "ENDBLK")) {
                    in_body = false;
                } else if ((in_entities || (in_blocks && in_body)) &&
                           has_text(t, "ACAD_TABLE")) {
                    table_at = before.pos;
                }
            } else if (t.code == 2 && table_at) {
                table_names.emplace_back(zendral_base::utf8::ascii_upper(t.str()), *table_at);
                table_at.reset();
            }
            if (in_objects && t.code == 3 && has_text(t, "ZENDRAL_HANDSEED"))
                out.stores_seed = true;
            if (!in_header && (t.code == 5 || t.code == 105)) {
                const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
                const auto h = text ? zendral_model::Handle::parse_hex(text->value)
                                    : zendral_model::Handle::parse_hex(t.str());
                if (h) out.largest_handle = std::max(out.largest_handle.value_or(0), h->value);
            }
            break;
        }
    }
    // A file cut short may also end between groups, inside a section.
    if (past_damage && !out.damage && at != At::Outside)
        out.damage = zendral_dxf::DxfError{zendral_dxf::DxfError::UnexpectedEof{}}.text();
    // What the cut record holds is not trusted: it is left out whole.
    if (out.damage) {
        out.stop = record.pos;
        out.groups = record.count;
    }
    for (auto& [name, at] : table_names)
        if (!out.stop || at < *out.stop) out.table_blocks.insert(std::move(name));
    return out;
}

// The groups of a section body from its start up to its ENDSEC, or to the
// end of the file when none follows.
struct BodyReader {
    TagReader& reader;
    std::optional<std::size_t> stop; // where a damaged file is read to
    bool ended = false;

    BodyReader(TagReader& r, const TagReader::Position& body, std::optional<std::size_t> stop_at)
        : reader(r), stop(stop_at) {
        reader.seek(body);
    }

    // The next group of the body into `t`; false at its end. The first pass
    // has read every group already, so nothing fails here.
    bool next(Tag& t) {
        if (ended) return false;
        if (stop && reader.position().pos >= *stop) {
            ended = true;
            return false;
        }
        auto got = reader.next(t);
        if (!got || !*got || (t.code == 0 && has_text(t, "ENDSEC"))) ended = true;
        return !ended;
    }
};

std::vector<Tag> body_groups(TagReader& r, const TagReader::Position& body,
                             std::optional<std::size_t> stop) {
    BodyReader in(r, body, stop);
    std::vector<Tag> out;
    Tag t;
    while (in.next(t)) out.push_back(std::move(t));
    return out;
}

// The records of a section body one at a time, as `zendral_dxf::records`
// cuts them: groups before the first code-0 group are dropped.
constexpr std::size_t kRecordGroups = 16;

RecordSource body_records(BodyReader& in) {
    auto head = std::make_shared<std::optional<Tag>>();
    auto started = std::make_shared<bool>(false);
    return [&in, head, started](Section& rec) {
        Tag t;
        if (!*started) {
            *started = true;
            while (in.next(t)) {
                if (t.code == 0) {
                    *head = std::move(t);
                    break;
                }
            }
        }
        if (!*head) return false;
        if (const auto* name = std::get_if<zendral_dxf::Value::Str>(&(*head)->value.v))
            rec.name.assign(name->value);
        else
            rec.name = (*head)->str();
        head->reset();
        rec.tags.clear();
        // Most records hold a few groups: one allocation for them, when the
        // record's place holds no room from an earlier one.
        rec.tags.reserve(kRecordGroups);
        // Each group is read straight into its place in the record.
        for (;;) {
            Tag& slot = rec.tags.emplace_back();
            if (!in.next(slot)) {
                rec.tags.pop_back();
                break;
            }
            if (slot.code == 0) {
                *head = std::move(slot);
                rec.tags.pop_back();
                break;
            }
        }
        return true;
    };
}

void raise_past(std::uint64_t& counter, std::uint64_t h) {
    if (h < counter) return;
    counter = h == std::numeric_limits<std::uint64_t>::max() ? h : h + 1;
}

} // namespace

std::unordered_map<std::string, std::string>
plot_style_names(const std::vector<Section>& sections) {
    std::unordered_map<std::string, std::string> out;
    const Section* objects = nullptr;
    for (const auto& s : sections) {
        if (s.name == "OBJECTS") {
            objects = &s;
            break;
        }
    }
    if (!objects) return out;
    const auto recs = zendral_dxf::records(objects->tags);
    const Section* root = nullptr;
    for (const auto& r : recs) {
        if (r.name == "DICTIONARY") {
            root = &r;
            break;
        }
    }
    if (!root) return out;

    std::optional<std::string> target;
    detail::dictionary_entries(root->tags, [&](std::string name, std::string handle) {
        if (!zendral_base::utf8::ascii_iequal(name, "ACAD_PLOTSTYLENAME")) return true;
        target = std::move(handle);
        return false;
    });
    if (!target) return out;

    for (const auto& r : recs) {
        if (r.name != "DICTIONARY" && r.name != "ACDBDICTIONARYWDFLT") continue;
        const Tag* h = detail::first(r.tags, 5);
        if (!h || !zendral_base::utf8::ascii_iequal(zendral_base::utf8::trim(h->str()), *target))
            continue;
        std::size_t entries = 0;
        detail::dictionary_entries(r.tags, [&](std::string name, std::string handle) {
            if (!zendral_base::utf8::trim(name).empty())
                out[std::move(handle)] =
                    std::string(zendral_base::utf8::first_chars(name, kMaxPlotStyleNameChars));
            return ++entries < kMaxPlotStyleEntries;
        });
        break;
    }
    return out;
}

namespace {

// The file is read twice and never held as groups: a first pass checks that
// every group tokenizes and finds the sections, a second reads the sections
// in file order, the large ones record by record.
zendral_base::Result<Drawing, IoError> read_dxf_bytes(std::string_view bytes, std::size_t batch,
                                                 bool past_damage) {
    zendral_dxf::codepage::Decoded decoded;
    auto opened = TagReader::open(bytes, kGroupLimit, decoded);
    if (!opened) return zendral_base::fail(IoError{IoError::Message{opened.error().text()}});
    TagReader& reader = *opened;
    auto surveyed = survey(reader, past_damage);
    if (!surveyed) return zendral_base::fail(IoError{IoError::Message{surveyed.error().text()}});
    const Survey& file = *surveyed;
    if (file.sections.empty())
        return zendral_base::fail(IoError{IoError::Message{"no sections found"}});

    // The layouts come only from the file.
    Drawing d = Drawing::bare();
    d.header = zendral_model::Header::imperial();
    d.layouts.clear();

    Rx rx;
    rx.ahead_table_blocks = file.table_blocks;
    for (const auto& s : file.sections) {
        if (s.name != "OBJECTS") continue;
        const std::vector<Section> objects_only{Section{s.name, body_groups(reader, s.body, file.stop)}};
        rx.plot_style_names = plot_style_names(objects_only);
        break;
    }
    std::map<std::string, std::uint64_t> dropped;
    std::vector<BlockBody> bodies;
    PendingList entities;
    Objects objects;
    std::vector<LayoutRecord> layout_records;
    // Handles of the entities read so far: a later record that repeats one
    // gets a new handle instead of taking the earlier entity's place.
    std::unordered_set<zendral_model::Handle> seen_handles;

    // A file that stores its own seed names the next free handle there; its
    // handles need no scan.
    if (!file.stores_seed && file.largest_handle) raise_past(d.next_handle, *file.largest_handle);
    detail::count_dropped(dropped, kNoSection, file.outside);

    // What the model does not hold is kept aside as the sections pass.
    dxf_raw::Capture capture;

    // Strictly in file order: a section sees only what earlier ones left.
    for (const auto& s : file.sections) {
        const dxf_raw::Part part = capture.open(s.name);
        if (s.name == "HEADER") {
            header_section(body_groups(reader, s.body, file.stop), d.header);
        } else if (s.name == "TABLES") {
            std::vector<Tag> groups = body_groups(reader, s.body, file.stop);
            tables(groups, d, rx);
            if (part == dxf_raw::Part::tables) capture.tables(std::move(groups));
        } else if (s.name == "BLOCKS") {
            BodyReader in(reader, s.body, file.stop);
            blocks_section(capture.watch(part, body_records(in)), d, rx, bodies, seen_handles,
                           dropped, batch);
        } else if (s.name == "ENTITIES") {
            BodyReader in(reader, s.body, file.stop);
            entities_section(capture.watch(part, body_records(in)), d, rx, entities,
                             seen_handles, dropped, batch);
        } else if (s.name == "OBJECTS") {
            std::vector<Tag> groups = body_groups(reader, s.body, file.stop);
            objects_section(groups, objects, layout_records);
            if (part == dxf_raw::Part::objects) capture.objects(std::move(groups));
        } else if (part == dxf_raw::Part::classes) {
            capture.classes(body_groups(reader, s.body, file.stop));
        } else if (part == dxf_raw::Part::data_store) {
            BodyReader in(reader, s.body, file.stop);
            Tag t;
            while (in.next(t) && capture.data_store(t)) {
            }
        }
    }

    place(layout_records, std::move(bodies), std::move(entities), objects.sort_tables, d, rx);
    mtext_dxf::join_column_sets(d, rx.mtext_columns);

    resolve(objects, rx, d);
    // Other programs keep the wipeout frame setting in an object, not in the
    // header; a header value (as this system writes) wins.
    if (objects.wipeout_frame && !d.header.get("WIPEOUTFRAME"))
        d.header.set("WIPEOUTFRAME", zendral_model::HVal::Int{*objects.wipeout_frame});

    const std::optional<std::string> stored_seed = xrecord_text(objects, "ZENDRAL_HANDSEED");
    apply_handle_seed(d, stored_seed);
    ensure_layer_zero(d);

    d.dropped_records = std::move(dropped);
    // The last change: the kept data refers to the finished drawing.
    capture.finish(d);
    if (file.damage) {
        d.notes.push_back("the file is damaged (" + *file.damage + "); only the " +
                          std::to_string(file.groups) + " groups before the damage were read");
    }
    return d;
}

} // namespace

zendral_base::Result<Drawing, IoError> read(std::string_view bytes) {
    return read_dxf_bytes(bytes, kWalkBatch, false);
}

zendral_base::Result<Drawing, IoError> read_past_damage(std::string_view bytes) {
    return read_dxf_bytes(bytes, kWalkBatch, true);
}

zendral_base::Result<Drawing, IoError> read_in_batches(std::string_view bytes, std::size_t batch) {
    return read_dxf_bytes(bytes, batch, false);
}

} // namespace zendral_io::dxf_read
