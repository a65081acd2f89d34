// The reading frame: tokenizing, the phases in their order, and the records
// that no phase reads, which are counted as dropped.
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "read_util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/tokenizer.hpp"
#include "zendral_io/dxf_objects.hpp"
#include "zendral_io/dxf_place.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_resolve.hpp"
#include "zendral_io/dxf_walker.hpp"

namespace zendral_io::dxf_read {

using zendral_doc::Drawing;
using zendral_dxf::Section;
using zendral_dxf::Tag;

namespace {

constexpr std::size_t kMaxPlotStyleEntries = 100'000;
constexpr std::size_t kMaxPlotStyleNameChars = 255;

// The (name, handle) entries of a dictionary record: a code-3 name waits for
// the next 350 or 360 group, whose text gives the handle.
std::vector<std::pair<std::string, std::string>> dictionary_entries(const std::vector<Tag>& tags,
                                                                    std::size_t limit) {
    std::vector<std::pair<std::string, std::string>> out;
    std::optional<std::string> pending;
    for (const auto& t : tags) {
        if (out.size() >= limit) break;
        if (t.code == 3) {
            pending = t.str();
        } else if ((t.code == 350 || t.code == 360) && pending) {
            out.emplace_back(std::move(*pending), detail::handle_key(t.str()));
            pending.reset();
        }
    }
    return out;
}

// The first `n` code points of a UTF-8 text.
std::string first_chars(const std::string& text, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < text.size(); ++i) zendral_base::utf8::decode(text, pos);
    return text.substr(0, pos);
}

// Code-0 groups outside SECTION ... ENDSEC, EOF aside.
std::uint64_t records_outside_sections(const std::vector<Tag>& tags) {
    bool in_section = false;
    std::uint64_t n = 0;
    for (const auto& t : tags) {
        if (t.code != 0) continue;
        const std::string text = t.str();
        if (text == "SECTION") {
            in_section = true;
        } else if (text == "ENDSEC") {
            in_section = false;
        } else if (text != "EOF" && !in_section) {
            ++n;
        }
    }
    return n;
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
    for (const auto& [name, handle] : dictionary_entries(root->tags, SIZE_MAX)) {
        if (zendral_base::utf8::ascii_iequal(name, "ACAD_PLOTSTYLENAME")) {
            target = handle;
            break;
        }
    }
    if (!target) return out;

    for (const auto& r : recs) {
        if (r.name != "DICTIONARY" && r.name != "ACDBDICTIONARYWDFLT") continue;
        const Tag* h = detail::first(r.tags, 5);
        if (!h || !zendral_base::utf8::ascii_iequal(zendral_base::utf8::trim(h->str()), *target))
            continue;
        for (auto& [name, handle] : dictionary_entries(r.tags, kMaxPlotStyleEntries)) {
            if (zendral_base::utf8::trim(name).empty()) continue;
            out[handle] = first_chars(name, kMaxPlotStyleNameChars);
        }
        break;
    }
    return out;
}

zendral_base::Result<Drawing, IoError> read(std::string_view bytes) {
    auto tags = zendral_dxf::parse_with_limit(bytes, kGroupLimit);
    if (!tags) return zendral_base::fail(IoError{IoError::Message{tags.error().text()}});
    std::vector<Section> secs = zendral_dxf::sections(*tags);
    if (secs.empty()) return zendral_base::fail(IoError{IoError::Message{"no sections found"}});
    // The whole-file group list is done with once cut into sections; the
    // groups of an ENTITIES section once cut into records. Freeing them as
    // soon as possible keeps the peak of a large read down.
    const std::uint64_t outside = records_outside_sections(*tags);
    std::vector<Tag>().swap(*tags);

    // The layouts come only from the file.
    Drawing d = Drawing::bare();
    d.header = zendral_doc::Header::imperial();
    d.layouts.clear();

    Rx rx;
    rx.plot_style_names = plot_style_names(secs);
    std::map<std::string, std::uint64_t> dropped;
    std::vector<BlockBody> bodies;
    std::vector<PendingEntity> entities;
    Objects objects;
    std::vector<LayoutRecord> layout_records;
    // Handles of the entities read so far: a later record that repeats one
    // gets a new handle instead of taking the earlier entity's place.
    std::unordered_set<zendral_doc::Handle> seen_handles;

    scan_handles(secs, d);
    detail::count_dropped(dropped, kNoSection, outside);

    // Strictly in file order: a section sees only what earlier ones left.
    for (auto& s : secs) {
        if (s.name == "HEADER") {
            header_section(s.tags, d.header);
        } else if (s.name == "TABLES") {
            tables(s.tags, d, rx);
        } else if (s.name == "BLOCKS") {
            blocks_section(s.tags, d, rx, bodies, seen_handles, dropped);
        } else if (s.name == "ENTITIES") {
            std::uint64_t unread = 0;
            std::vector<Section> recs = zendral_dxf::records(s.tags);
            std::vector<Tag>().swap(s.tags);
            auto got = parse_entities(recs, d, rx, unread);
            std::vector<Section>().swap(recs);
            unread = detail::saturating_add(unread, keep_handles_unique(got, seen_handles, d));
            if (entities.empty())
                entities = std::move(got);
            else
                std::move(got.begin(), got.end(), std::back_inserter(entities));
            detail::count_dropped(dropped, "ENTITIES", unread);
        } else if (s.name == "OBJECTS") {
            objects_section(s.tags, objects, layout_records);
        }
    }

    place(layout_records, std::move(bodies), std::move(entities), objects.sort_tables, d, rx);

    resolve(objects, rx, d);

    const std::optional<std::string> stored_seed = xrecord_text(objects, "ZENDRAL_HANDSEED");
    apply_handle_seed(d, stored_seed);
    ensure_layer_zero(d);

    d.dropped_records = std::move(dropped);
    return d;
}

} // namespace zendral_io::dxf_read
