// Putting back into a finished file what the drawing kept from the file it was
// read from: proxy entities in the spaces and blocks they came from, the
// data-store section, and a handle seed above every handle of the file.

#include "zendral_io/dxf_raw.hpp"

#include "zendral_io/dxf_raw_records.hpp"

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


constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

Tag text_tag(std::int32_t code, std::string text) {
    return Tag{code, Value{Value::Str{std::move(text)}}};
}

// The record's own handle: the first 5 or 105 outside application groups,
// before the extended data.
std::optional<std::string> head_handle(Body body) {
    return head(body).handle;
}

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

// The groups of a proxy entity fitted to the record that now owns it: its
// type, handle, new owner, its current layer, 67 in paper space, and its own
// groups without their old handle, owner, application groups and extended
// data. Empty when the entity cannot be written.
Tags rebuild_proxy(const zendral_model::Entity& e, const zendral_model::Unknown& proxy,
                   const std::string& owner, bool paper) {
    const std::string_view trimmed = trim(proxy.dxf_type);
    if (trimmed.empty() || trimmed != proxy.dxf_type || structural(ascii_upper(trimmed))) return {};

    Tags out{text_tag(0, proxy.dxf_type), text_tag(5, e.handle.hex()), text_tag(330, owner)};
    bool in_group = false;
    bool owner_skipped = false;
    bool has_67 = false;
    bool has_layer = false;
    for (const RawTag& raw : proxy.tags) {
        if (raw.code >= 1000) break; // extended data is never taken from here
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
            out.push_back(text_tag(8, e.common.layer));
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
    if (!has_layer) head.push_back(text_tag(8, e.common.layer));
    out.insert(out.begin() + 3, head.begin(), head.end());
    return out;
}

// One space whose proxy entities go back into the file.
struct Placement {
    const zendral_model::EntityStore* store = nullptr;
    std::optional<std::string> owner; // its written block record
    std::optional<std::size_t> position;
    bool paper = false;
};

using Insertions = std::map<std::size_t, std::vector<Tags>>;

// Every proxy entity lands right before the first modelled entity written
// after it in its store; those after the last one land at the space's end.
Insertions plan_unknown(const Drawing& drawing, const Tags& tags, const std::vector<Rec>& recs,
                        Work* work) {
    std::unordered_map<std::string, std::string> block_records; // upper name -> handle
    std::unordered_map<std::string, std::size_t> written;       // entity handle -> 0 group
    std::optional<std::size_t> entities_end;
    for (const Rec& r : recs) {
        if (work) ++work->records;
        if (r.section == "TABLES" && r.kind == "BLOCK_RECORD") {
            const Body body = body_of(tags, r);
            const std::string name = record_name(body);
            const auto handle = head_handle(body);
            if (!name.empty() && handle) block_records.try_emplace(name, *handle);
        } else if ((r.section == "BLOCKS" || r.section == "ENTITIES") && r.kind != "BLOCK" &&
                   r.kind != "ENDBLK") {
            if (const auto handle = head_handle(body_of(tags, r))) {
                written.try_emplace(*handle, r.start);
            }
        }
        if (!entities_end && r.section == "ENTITIES" && r.kind == "ENDSEC") entities_end = r.start;
    }
    const auto owner_of = [&](std::string_view block) -> std::optional<std::string> {
        const auto it = block_records.find(ascii_upper(trim(block)));
        if (it == block_records.end()) return std::nullopt;
        return it->second;
    };
    const std::unordered_map<std::string, std::size_t> block_ends = endblk_index(tags, recs, work);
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
    std::optional<std::size_t> model_end = entities_end;
    if (!layouts.empty()) {
        for (const zendral_model::EntityPtr& e : layouts.front()->entities) {
            const auto it = written.find(e->handle.hex());
            if (it != written.end()) {
                model_end = it->second;
                break;
            }
        }
    }
    placements.push_back({&drawing.model, owner_of("*Model_Space"), model_end, false});
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (i == 0) {
            placements.push_back(
                {&layouts[i]->entities, owner_of("*Paper_Space"), entities_end, true});
        } else {
            const std::string name = "*Paper_Space" + std::to_string(i - 1);
            placements.push_back(
                {&layouts[i]->entities, owner_of(name), endblk_of(name), true});
        }
    }
    for (const auto& [name, block] : drawing.blocks) {
        if (!block) continue;
        placements.push_back(
            {&block->entities, owner_of(name), endblk_of(name), false});
    }

    Insertions table;
    for (const Placement& p : placements) {
        if (!p.owner || !p.position) continue;
        std::vector<Tags> pending;
        for (const zendral_model::EntityPtr& e : *p.store) {
            if (const auto* proxy = e->kind.get<zendral_model::Unknown>()) {
                Tags groups = rebuild_proxy(*e, *proxy, *p.owner, p.paper);
                if (!groups.empty()) pending.push_back(std::move(groups));
                continue;
            }
            if (pending.empty()) continue;
            const auto it = written.find(e->handle.hex());
            if (it == written.end()) continue;
            auto& slot = table[it->second];
            for (Tags& g : pending) slot.push_back(std::move(g));
            pending.clear();
        }
        if (!pending.empty()) {
            auto& slot = table[*p.position];
            for (Tags& g : pending) slot.push_back(std::move(g));
        }
    }
    return table;
}

bool has_proxy(const zendral_model::EntityStore& store) {
    return std::any_of(store.begin(), store.end(), [](const zendral_model::EntityPtr& e) {
        return e->kind.id() == zendral_model::KindId::Unknown;
    });
}

bool has_xdata(const zendral_model::EntityStore& store) {
    return std::any_of(store.begin(), store.end(),
                       [](const zendral_model::EntityPtr& e) { return !e->common.xdata.empty(); });
}

// Whether anything kept from a read file may have to go back in.
bool keeps_anything(const Drawing& drawing) {
    if (!drawing.foreign->empty()) return true;
    const auto any_store = [&](auto&& test) {
        if (test(drawing.model)) return true;
        for (const zendral_model::Layout& l : drawing.layouts)
            if (test(l.entities)) return true;
        for (const auto& [name, block] : drawing.blocks)
            if (block && test(block->entities)) return true;
        return false;
    };
    return any_store(has_proxy) || any_store(has_xdata);
}

// The value group of the $HANDSEED header variable.
std::optional<std::size_t> seed_index(const Tags& tags) {
    for (std::size_t i = 1; i < tags.size(); ++i) {
        if (tags[i].code == 5 && tags[i - 1].code == 9 && tags[i - 1].str() == "$HANDSEED") {
            return i;
        }
    }
    return std::nullopt;
}

// Raises $HANDSEED, when it is lower or no handle, to one more than the
// largest handle of the file's other 5 and 105 groups.
void raise_seed(Tags& tags) {
    const auto seed = seed_index(tags);
    if (!seed) return;
    std::uint64_t top = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (i == *seed || (tags[i].code != 5 && tags[i].code != 105)) continue;
        if (const auto h = Handle::parse_hex(tags[i].str())) top = std::max(top, h->value);
    }
    const std::uint64_t next = top == kTop ? kTop : top + 1;
    const auto current = Handle::parse_hex(tags[*seed].str());
    if (!current || current->value < next) tags[*seed] = text_tag(5, Handle{next}.hex());
}

} // namespace

void finish(std::vector<Tag>& tags, const Drawing& drawing, Work* work) {
    if (!keeps_anything(drawing)) return;

    const std::vector<Rec> recs = written_records(tags);
    Insertions table = plan_unknown(drawing, tags, recs, work);
    if (!table.empty()) {
        std::size_t added = 0;
        for (const auto& [at, lists] : table)
            for (const Tags& g : lists) added += g.size();
        Tags out;
        out.reserve(tags.size() + added);
        auto next = table.begin();
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (next != table.end() && next->first == i) {
                for (Tags& g : next->second)
                    for (Tag& t : g) out.push_back(std::move(t));
                ++next;
            }
            out.push_back(std::move(tags[i]));
        }
        tags = std::move(out);
    }
    raise_seed(tags);
}

void data_store(std::vector<Tag>& tags, const Drawing& drawing, bool modern) {
    const std::vector<RawTag>& kept = drawing.foreign->acds_data;
    if (!modern || kept.empty()) return;

    std::unordered_set<std::string> written;
    for (const Tag& t : tags)
        if (t.code == 5) written.insert(norm(t.str()));

    Tags section{text_tag(0, "SECTION"), text_tag(2, "ACDSDATA")};
    std::size_t i = 0;
    for (; i < kept.size() && kept[i].code != 0; ++i) section.push_back(tag(kept[i]));

    std::size_t kept_records = 0;
    while (i < kept.size()) {
        std::size_t end = i + 1;
        while (end < kept.size() && kept[end].code != 0) ++end;
        const bool acds = ascii_upper(trim(kept[i].value)) == "ACDSRECORD";
        bool keep = !acds;
        if (acds) {
            for (std::size_t k = i + 1; k < end; ++k) {
                if (kept[k].code == 320) {
                    keep = written.contains(norm(kept[k].value));
                    break;
                }
            }
        }
        if (keep) {
            for (std::size_t k = i; k < end; ++k) section.push_back(tag(kept[k]));
            if (acds) ++kept_records;
        }
        i = end;
    }
    // Schema records alone describe nothing the file holds.
    if (kept_records == 0) return;
    section.push_back(text_tag(0, "ENDSEC"));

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
