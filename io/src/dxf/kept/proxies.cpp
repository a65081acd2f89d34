// Proxy entities put back into the spaces and blocks they came from, and the
// kept data-store section put back before the end of the file.

#include "dxf/kept/put_back.hpp"

#include "dxf/kept/internal.hpp"
#include "dxf/kept/records.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_base/log.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/header.hpp"

namespace zendral_io::dxf_raw {

using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::RawTag;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::ValueKind;

namespace {

using detail::Insertion;
using detail::Insertions;
using detail::text_group;
using detail::Written;

constexpr std::string_view kLogTarget = "zendral_io::dxf_raw";

// The ENDBLK record that closes each written block, by block name (trimmed
// and upper-cased): the first ENDBLK at or after the name's first BLOCK
// record of the BLOCKS section. Built in one pass, since every block of the
// drawing asks for its own.
std::unordered_map<std::string, std::size_t> endblk_index(const Tags& tags,
                                                         const std::vector<Rec>& recs,
                                                         Work* work) {
    std::unordered_map<std::string, std::size_t> ends;
    std::vector<std::string> open; // blocks not yet closed, in file order
    for (const Rec& r : recs) {
        if (work) ++work->records;
        if (r.kind == "ENDBLK") {
            for (std::string& name : open) ends.try_emplace(std::move(name), r.start);
            open.clear();
            continue;
        }
        if (r.section != "BLOCKS" || r.kind != "BLOCK") continue;
        for (const Tag& t : body_of(tags, r)) {
            if (t.code >= 1000) break;
            if (t.code == 2) {
                open.push_back(ascii_upper(trim(t.str())));
                break;
            }
        }
    }
    return ends;
}

bool structural(std::string_view type) {
    for (const std::string_view s : {"EOF", "TABLE", "BLOCK", "CLASS", "ENDSEC", "ENDTAB", "ENDBLK",
                                     "SEQEND", "VERTEX", "ATTRIB", "SECTION"}) {
        if (type == s) return true;
    }
    return false;
}

// Whether a proxy entity's record type can open a record of its own.
bool writable_type(std::string_view type) {
    const std::string_view trimmed = trim(type);
    return !trimmed.empty() && trimmed == type && !structural(ascii_upper(trimmed));
}

// The groups of a proxy entity fitted to the record that now owns it: its
// type, handle, new owner, its current layer, 67 in paper space, and its own
// groups without their old handle, owner, application groups and extended
// data. The type must be writable.
Tags rebuild_proxy(const zendral_model::Entity& e, const zendral_model::Unknown& proxy,
                   const std::string& owner, bool paper) {
    Tags out{text_group(0, proxy.dxf_type), text_group(5, e.handle.hex()), text_group(330, owner)};
    bool in_group = false;
    bool owner_skipped = false;
    bool has_67 = false;
    bool has_layer = false;
    for (const RawTag& raw : proxy.tags) {
        // Extended data is never taken from here; it begins at its first
        // application name. A group of an extended-data code before that
        // belongs to no application and is no group of the record either:
        // written, it would end the record's own groups for every reader, so
        // it is left out (the read said so) and the groups after it kept.
        if (raw.code == 1001) break;
        if (raw.code >= 1000) continue;
        if (raw.code == 102) {
            const std::string_view s = trim(raw.value);
            in_group = !s.empty() && s.front() == '{';
            continue;
        }
        if (in_group || raw.code == 5 || raw.code == 67) continue;
        if (raw.code == 330 && !owner_skipped) {
            owner_skipped = true;
            continue;
        }
        if (raw.code == 8) {
            out.push_back(text_group(8, e.common.layer));
            has_layer = true;
            continue;
        }
        out.push_back(tag(raw));
        if (raw.code == 100 && trim(raw.value) == "AcDbEntity" && paper && !has_67) {
            out.push_back(Tag{67, Value{Value::Int{1}}});
            has_67 = true;
        }
    }
    Tags head;
    if (paper && !has_67) head.push_back(Tag{67, Value{Value::Int{1}}});
    if (!has_layer) head.push_back(text_group(8, e.common.layer));
    out.insert(out.begin() + 3, head.begin(), head.end());
    return out;
}

// One space whose proxy entities go back into the file.
struct Placement {
    std::string name; // its block name, for warnings
    const zendral_model::EntityStore* store = nullptr;
    std::optional<std::string> owner; // its written block record
    std::optional<std::size_t> position;
    bool paper = false;
    std::string section;
};

std::string describe(const zendral_model::Entity& e, const zendral_model::Unknown& proxy) {
    return "proxy entity \"" + proxy.dxf_type + "\" " + e.handle.hex();
}

} // namespace

namespace {

// The group of a record's own handle: the first 5 or 105 outside application
// groups, before the extended data.
const Tag* own_handle_group(Body body) {
    bool in_block = false;
    std::string scratch;
    for (const Tag& t : body) {
        if (t.code >= 1000) break;
        if (t.code == 102) {
            const std::string_view s = trim(text_of(t, scratch));
            in_block = !s.empty() && s.front() == '{';
            continue;
        }
        if (in_block) continue;
        if (t.code == 5 || t.code == 105) return &t;
    }
    return nullptr;
}

} // namespace

std::optional<std::string> detail::own_handle(Body body) {
    const Tag* t = own_handle_group(body);
    if (t == nullptr) return std::nullopt;
    std::string scratch;
    return norm(text_of(*t, scratch));
}

std::optional<std::uint64_t> detail::own_handle_number(Body body) {
    const Tag* t = own_handle_group(body);
    if (t == nullptr) return std::nullopt;
    std::string scratch;
    const auto h = Handle::parse_hex(text_of(*t, scratch));
    if (!h) return std::nullopt;
    return h->value;
}

bool detail::warnings_on() {
    return zendral_base::log::enabled(zendral_base::log::Level::Warn, kLogTarget);
}

void detail::warn(std::string_view message) {
    zendral_base::log::warn(kLogTarget, message);
}

// Every proxy entity lands right before the first modelled entity written
// after it in its store; those after the last one land at the space's end.
Insertions detail::plan_unknown(const Drawing& drawing, const Tags& tags, const Written& written,
                                Work* work) {
    const auto owner_of = [&](std::string_view block) -> std::optional<std::string> {
        const auto it = written.block_records.find(ascii_upper(trim(block)));
        if (it == written.block_records.end()) return std::nullopt;
        return it->second;
    };
    const std::unordered_map<std::string, std::size_t> block_ends =
        endblk_index(tags, written.recs, work);
    const auto endblk_of = [&](std::string_view block) -> std::optional<std::size_t> {
        const auto it = block_ends.find(ascii_upper(trim(block)));
        if (it == block_ends.end()) return std::nullopt;
        return it->second;
    };

    std::vector<const zendral_model::Layout*> layouts;
    for (const zendral_model::Layout& l : drawing.layouts) layouts.push_back(&l);
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });

    std::vector<Placement> placements;
    std::optional<std::size_t> model_end = written.entities_end;
    if (!layouts.empty()) {
        for (const zendral_model::EntityPtr& e : layouts.front()->entities) {
            if (const auto at = written.positions.find(e->handle.value)) {
                model_end = at;
                break;
            }
        }
    }
    placements.push_back({"*Model_Space", &drawing.model, owner_of("*Model_Space"), model_end,
                          false, "ENTITIES"});
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (i == 0) {
            placements.push_back({"*Paper_Space", &layouts[i]->entities, owner_of("*Paper_Space"),
                                  written.entities_end, true, "ENTITIES"});
        } else {
            std::string name = "*Paper_Space" + std::to_string(i - 1);
            auto owner = owner_of(name);
            auto end = endblk_of(name);
            placements.push_back({std::move(name), &layouts[i]->entities, std::move(owner), end,
                                  true, "BLOCKS"});
        }
    }
    for (const auto& [name, block] : drawing.blocks) {
        if (!block) continue;
        placements.push_back(
            {name, &block->entities, owner_of(name), endblk_of(name), false, "BLOCKS"});
    }

    // A space that the file has no place for sends its proxies to the end of
    // model space, owned by model space: moved, but not lost.
    const Placement& model = placements.front();
    const bool model_placeable = model.owner && model.position;
    std::size_t model_tail = 0; // where the next moved proxy goes among model space's last ones

    Insertions table;
    for (std::size_t k = 0; k < placements.size(); ++k) {
        const Placement& p = placements[k];
        const bool placeable = p.owner && p.position;
        std::vector<Insertion> pending;
        for (const zendral_model::EntityPtr& e : *p.store) {
            if (const auto* proxy = e->kind.get<zendral_model::Unknown>()) {
                if (!writable_type(proxy->dxf_type)) {
                    if (detail::warnings_on())
                        detail::warn(describe(*e, *proxy) + " of " + p.name +
                                     " left out: its record type cannot begin a record");
                    continue;
                }
                if (placeable) {
                    pending.push_back({p.section, rebuild_proxy(*e, *proxy, *p.owner, p.paper)});
                } else if (model_placeable) {
                    if (detail::warnings_on())
                        detail::warn(describe(*e, *proxy) + " of " + p.name +
                                     " moved to model space: the file has no " +
                                     (p.owner ? "place" : "block record") + " for " + p.name);
                    auto& slot = table[*model.position];
                    slot.insert(slot.begin() + static_cast<std::ptrdiff_t>(model_tail),
                                Insertion{"ENTITIES",
                                          rebuild_proxy(*e, *proxy, *model.owner, false)});
                    ++model_tail;
                } else if (detail::warnings_on()) {
                    detail::warn(describe(*e, *proxy) + " of " + p.name +
                                 " left out: the file has no model space to hold it");
                }
                continue;
            }
            if (pending.empty()) continue;
            const auto at = written.positions.find(e->handle.value);
            if (!at) continue;
            auto& slot = table[*at];
            for (Insertion& g : pending) slot.push_back(std::move(g));
            pending.clear();
        }
        if (!pending.empty()) {
            auto& slot = table[*p.position];
            for (Insertion& g : pending) slot.push_back(std::move(g));
        }
        if (k == 0 && model_placeable) model_tail = table[*model.position].size();
    }
    return table;
}

namespace {

// Identity -> handle of the written records of the list; where two share an
// identity, the first in the file keeps it.
std::unordered_map<Identity, std::string, IdentityHash> written_identities(const Tags& tags) {
    const std::vector<Rec> recs = written_records(tags);
    const auto ids =
        identities(section_records(tags, recs, "TABLES"), section_records(tags, recs, "BLOCKS"),
                   section_records(tags, recs, "OBJECTS"));
    std::unordered_map<Identity, std::string, IdentityHash> out;
    for (const Rec& r : recs) {
        const auto h = detail::own_handle(body_of(tags, r));
        if (!h) continue;
        if (const auto it = ids.find(*h); it != ids.end()) out.try_emplace(it->second, *h);
    }
    return out;
}

} // namespace

void data_store(std::vector<Tag>& tags, const Drawing& drawing, bool modern,
                std::span<const RawTag> added) {
    const std::vector<RawTag>& kept = drawing.foreign->acds_data;
    if (!modern || (kept.empty() && added.empty())) return;

    // The handles the kept records name (their first 320 group), and which of
    // them the file holds: a file of millions of entities is read once for
    // them by number, with no text made for the handles nobody asks about.
    // A name that is no handle number is compared as its normal text.
    std::unordered_set<std::uint64_t> wanted;
    std::unordered_set<std::string> wanted_texts;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (kept[k].code != 320) continue;
        if (const auto h = Handle::parse_hex(kept[k].value))
            wanted.insert(h->value);
        else
            wanted_texts.insert(norm(kept[k].value));
    }
    std::unordered_set<std::uint64_t> written;
    std::unordered_set<std::string> written_texts;
    std::string scratch;
    for (const Tag& t : tags) {
        if (t.code != 5) continue;
        const std::string_view text = text_of(t, scratch);
        if (const auto h = Handle::parse_hex(text)) {
            if (wanted.contains(h->value)) written.insert(h->value);
        } else if (!wanted_texts.empty()) {
            std::string key = norm(text);
            if (wanted_texts.contains(key)) written_texts.insert(std::move(key));
        }
    }
    const auto holds = [&](std::string_view handle) {
        if (const auto h = Handle::parse_hex(handle)) return written.contains(h->value);
        return written_texts.contains(norm(handle));
    };
    // A record may name a modelled record that is not an entity (a layout):
    // the writer hands those out anew, so the name goes to the written record
    // of the same identity, and the old number, which may now belong to
    // another record, is never taken as it is.
    const auto& identities_read = drawing.foreign->handle_identities;
    std::optional<std::unordered_map<Identity, std::string, IdentityHash>> written_ids;
    const auto renamed = [&](std::string_view handle) -> std::optional<std::optional<std::string>> {
        const auto h = Handle::parse_hex(handle);
        const auto id = h ? identities_read.find(*h) : identities_read.end();
        if (id == identities_read.end()) return std::nullopt;
        if (!written_ids) written_ids = written_identities(tags);
        const auto it = written_ids->find(id->second);
        if (it == written_ids->end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    };

    Tags section{text_group(0, "SECTION"), text_group(2, "ACDSDATA")};
    std::size_t i = 0;
    for (; i < kept.size() && kept[i].code != 0; ++i) section.push_back(tag(kept[i]));
    // A section the writer starts has the header of `added`.
    std::size_t first_added = 0;
    if (kept.empty())
        for (; first_added < added.size() && added[first_added].code != 0; ++first_added)
            section.push_back(tag(added[first_added]));

    std::size_t kept_records = 0;
    while (i < kept.size()) {
        std::size_t end = i + 1;
        while (end < kept.size() && kept[end].code != 0) ++end;
        const bool acds = ascii_upper(trim(kept[i].value)) == "ACDSRECORD";
        bool keep = !acds;
        std::size_t named = end; // the record's first 320 group
        std::optional<std::string> now;
        if (acds) {
            for (std::size_t k = i + 1; k < end; ++k) {
                if (kept[k].code != 320) continue;
                named = k;
                if (auto r = renamed(kept[k].value)) {
                    now = std::move(*r);
                    keep = now.has_value();
                } else {
                    keep = holds(kept[k].value);
                }
                break;
            }
        }
        if (keep) {
            for (std::size_t k = i; k < end; ++k)
                section.push_back(k == named && now ? text_group(320, *now) : tag(kept[k]));
            if (acds) ++kept_records;
        }
        i = end;
    }
    // The records added name entities written.
    for (std::size_t k = first_added; k < added.size(); ++k) {
        if (added[k].code == 0 && ascii_upper(trim(added[k].value)) == "ACDSRECORD") ++kept_records;
        section.push_back(tag(added[k]));
    }
    // Schema records alone describe nothing the file holds.
    if (kept_records == 0) return;
    section.push_back(text_group(0, "ENDSEC"));

    auto at = tags.end();
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        if (it->code == 0 && it->str() == "EOF") {
            at = std::prev(it.base());
            break;
        }
    }
    tags.insert(at, section.begin(), section.end());
}

} // namespace zendral_io::dxf_raw
