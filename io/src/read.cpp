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
#include <vector>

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
};

// The first pass needs the text of these codes only: section names, the
// ZENDRAL_HANDSEED entry name and handles.
bool survey_wants(std::int32_t code) {
    return code == 2 || code == 3 || code == 5 || code == 105;
}

// Every group once, none kept: raises every tokenizing error, finds the
// sections as `zendral_dxf::sections` cuts them, counts the records outside
// them and notes the largest handle (groups 5 and 105 of every section body
// but HEADER's, whose HANDSEED is no handle in use).
zendral_base::Result<Survey, zendral_dxf::DxfError> survey(TagReader r) {
    Survey out;
    // The in-section flag of the outside count: every SECTION sets it and
    // every ENDSEC clears it.
    bool in_section = false;
    enum class At { Outside, Name, Body } at = At::Outside;
    SectionMark* open = nullptr;
    Tag t;
    for (;;) {
        auto got = r.next(t, survey_wants);
        if (!got) return zendral_base::fail(got.error());
        if (!*got) break;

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
            open->body = r.position();
            at = At::Body;
            break;
        case At::Body:
            if (t.code == 0 && has_text(t, "ENDSEC")) {
                at = At::Outside;
                break;
            }
            if (open->name == "OBJECTS" && t.code == 3 && has_text(t, "ZENDRAL_HANDSEED"))
                out.stores_seed = true;
            if (open->name != "HEADER" && (t.code == 5 || t.code == 105)) {
                const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
                const auto h = text ? zendral_model::Handle::parse_hex(text->value)
                                    : zendral_model::Handle::parse_hex(t.str());
                if (h) out.largest_handle = std::max(out.largest_handle.value_or(0), h->value);
            }
            break;
        }
    }
    return out;
}

// The groups of a section body from its start up to its ENDSEC, or to the
// end of the file when none follows.
struct BodyReader {
    TagReader& reader;
    bool ended = false;

    BodyReader(TagReader& r, const TagReader::Position& body) : reader(r) { reader.seek(body); }

    // The next group of the body into `t`; false at its end. The first pass
    // has read every group already, so nothing fails here.
    bool next(Tag& t) {
        if (ended) return false;
        auto got = reader.next(t);
        if (!got || !*got || (t.code == 0 && has_text(t, "ENDSEC"))) ended = true;
        return !ended;
    }
};

std::vector<Tag> body_groups(TagReader& r, const TagReader::Position& body) {
    BodyReader in(r, body);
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
    return [&in, head, started]() -> std::optional<Section> {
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
        if (!*head) return std::nullopt;
        Section rec{(*head)->str(), {}};
        head->reset();
        // Most records hold a few groups: one allocation for them.
        rec.tags.reserve(kRecordGroups);
        while (in.next(t)) {
            if (t.code == 0) {
                *head = std::move(t);
                break;
            }
            rec.tags.push_back(std::move(t));
        }
        return rec;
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

zendral_base::Result<Drawing, IoError> read(std::string_view bytes) {
    return read_in_batches(bytes, kWalkBatch);
}

// The file is read twice and never held as groups: a first pass checks that
// every group tokenizes and finds the sections, a second reads the sections
// in file order, the large ones record by record.
zendral_base::Result<Drawing, IoError> read_in_batches(std::string_view bytes, std::size_t batch) {
    zendral_dxf::codepage::Decoded decoded;
    auto opened = TagReader::open(bytes, kGroupLimit, decoded);
    if (!opened) return zendral_base::fail(IoError{IoError::Message{opened.error().text()}});
    TagReader& reader = *opened;
    auto surveyed = survey(reader);
    if (!surveyed) return zendral_base::fail(IoError{IoError::Message{surveyed.error().text()}});
    const Survey& file = *surveyed;
    if (file.sections.empty())
        return zendral_base::fail(IoError{IoError::Message{"no sections found"}});

    // The layouts come only from the file.
    Drawing d = Drawing::bare();
    d.header = zendral_model::Header::imperial();
    d.layouts.clear();

    Rx rx;
    for (const auto& s : file.sections) {
        if (s.name != "OBJECTS") continue;
        const std::vector<Section> objects_only{Section{s.name, body_groups(reader, s.body)}};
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
            header_section(body_groups(reader, s.body), d.header);
        } else if (s.name == "TABLES") {
            std::vector<Tag> groups = body_groups(reader, s.body);
            tables(groups, d, rx);
            if (part == dxf_raw::Part::tables) capture.tables(std::move(groups));
        } else if (s.name == "BLOCKS") {
            BodyReader in(reader, s.body);
            blocks_section(capture.watch(part, body_records(in)), d, rx, bodies, seen_handles,
                           dropped, batch);
        } else if (s.name == "ENTITIES") {
            BodyReader in(reader, s.body);
            entities_section(capture.watch(part, body_records(in)), d, rx, entities,
                             seen_handles, dropped, batch);
        } else if (s.name == "OBJECTS") {
            std::vector<Tag> groups = body_groups(reader, s.body);
            objects_section(groups, objects, layout_records);
            if (part == dxf_raw::Part::objects) capture.objects(std::move(groups));
        } else if (part == dxf_raw::Part::classes) {
            capture.classes(body_groups(reader, s.body));
        } else if (part == dxf_raw::Part::data_store) {
            BodyReader in(reader, s.body);
            Tag t;
            while (in.next(t) && capture.data_store(t)) {
            }
        }
    }

    place(layout_records, std::move(bodies), std::move(entities), objects.sort_tables, d, rx);

    resolve(objects, rx, d);

    const std::optional<std::string> stored_seed = xrecord_text(objects, "ZENDRAL_HANDSEED");
    apply_handle_seed(d, stored_seed);
    ensure_layer_zero(d);

    d.dropped_records = std::move(dropped);
    // The last change: the kept data refers to the finished drawing.
    capture.finish(d);
    return d;
}

} // namespace zendral_io::dxf_read
