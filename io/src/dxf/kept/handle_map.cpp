// The handle map from the file a drawing was read from to the file being
// written, and the re-emission of one written record with its kept extra data
// merged in.

#include "dxf/kept/put_back.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dxf/kept/internal.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_io::dxf_raw {

using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_model::Foreign;
using zendral_model::ForeignExtra;
using zendral_model::Handle;
using zendral_model::RawTag;
using zendral_dxf::Tag;
using detail::text_group;

std::optional<std::string> Map::get(std::string_view text) const {
    std::string key = norm(text);
    if (key.empty() || key == "0") return std::string("0");
    // A kept object: written under its new handle, or not at all. Its old
    // handle may be taken by something else in the new file.
    if (foreign_handles.contains(key)) {
        const auto it = renames.find(key);
        if (it == renames.end()) return std::nullopt;
        return it->second;
    }
    const auto handle = valid_handle(key);
    if (!handle) return std::nullopt;
    // A modelled record of the old file: the record written with its identity.
    if (foreign != nullptr) {
        const auto id = foreign->handle_identities.find(*handle);
        if (id != foreign->handle_identities.end()) {
            const auto it = identities.find(id->second);
            if (it == identities.end()) return std::nullopt;
            return it->second;
        }
    }
    // Entities keep their handles.
    if (live ? live(key) : live_entities.contains(key)) return key;
    return std::nullopt;
}

Tag Map::group(const RawTag& raw) const {
    if (pointer_code(raw.code)) return text_group(raw.code, get(raw.value).value_or("0"));
    return tag(raw);
}

void Map::handle_group(Tags& out, std::string_view name, std::int32_t code,
                       const std::vector<std::string>& handles) const {
    std::vector<std::string> kept;
    for (const std::string& h : handles) {
        auto mapped = get(h);
        if (mapped && *mapped != "0") kept.push_back(std::move(*mapped));
    }
    if (kept.empty()) return;
    out.push_back(text_group(102, "{" + std::string(name)));
    for (std::string& h : kept) out.push_back(text_group(code, std::move(h)));
    out.push_back(text_group(102, "}"));
}

XdataMap entity_xdata(const zendral_model::Drawing& drawing) {
    XdataMap out;
    all_entities(drawing, [&](const zendral_model::Entity& e) {
        if (!e.common.xdata.empty()) out.try_emplace(e.handle, &e.common.xdata.get());
    });
    return out;
}

ExtraRef entity_extra(const std::map<Handle, ForeignExtra>& by_handle, const XdataMap& xdata,
                      Handle handle) {
    const auto stored = by_handle.find(handle);
    const auto current = xdata.find(handle);
    // The entity's extended data as it is now wins over what was read.
    if (current != xdata.end()) {
        ForeignExtra copy;
        if (stored != by_handle.end()) {
            copy.xdictionary = stored->second.xdictionary;
            copy.reactors = stored->second.reactors;
            copy.book_color = stored->second.book_color;
            copy.groups = stored->second.groups;
        }
        copy.xdata = *current->second;
        return ExtraRef::owned(std::move(copy));
    }
    if (stored != by_handle.end()) return ExtraRef::stored(stored->second);
    return {};
}

namespace detail {

// The extra data of an entity record whose own handle number is `handle`.
ExtraRef entity_extra_of(const Foreign& foreign, const XdataMap& xdata,
                         std::optional<std::uint64_t> handle) {
    if (!handle) return {};
    const auto h = valid_handle(*handle);
    if (!h) return {};
    return entity_extra(foreign.by_handle, xdata, *h);
}

ExtraRef extra_for(const Foreign& foreign, const XdataMap& xdata, const Rec& rec, Body body,
                   std::string_view block, std::optional<std::uint64_t> handle) {
    const auto named = [&](Identity id) -> ExtraRef {
        const auto it = foreign.by_name.find(id);
        if (it == foreign.by_name.end()) return {};
        return ExtraRef::stored(it->second);
    };
    if (rec.section == "ENTITIES") return entity_extra_of(foreign, xdata, handle);
    if (rec.section == "BLOCKS") {
        if (rec.kind == "BLOCK") return named(Identity{"BLOCK", std::string(block)});
        if (rec.kind == "ENDBLK") return {};
        return entity_extra_of(foreign, xdata, handle);
    }
    if (rec.section == "TABLES") return named(Identity{rec.kind, record_name(body)});
    return {};
}

} // namespace detail

ExtraRef extra_for(const Foreign& foreign, const XdataMap& xdata, const Rec& rec, Body body,
                   std::string_view block) {
    const bool entity = rec.section == "ENTITIES" ||
                        (rec.section == "BLOCKS" && rec.kind != "BLOCK" && rec.kind != "ENDBLK");
    return detail::extra_for(foreign, xdata, rec, body, block,
                             entity ? detail::own_handle_number(body) : std::nullopt);
}

void xdata(const Map& map, const std::vector<RawTag>& groups,
           const std::unordered_set<std::string>& skip, Tags& out) {
    bool skipping = false;
    for (const RawTag& g : groups) {
        if (g.code == 1001) {
            skipping = skip.contains(ascii_upper(trim(g.value)));
            if (!skipping) out.push_back(tag(g));
            continue;
        }
        if (!skipping) out.push_back(map.group(g));
    }
}

namespace {

// Codes a kept group never brings, whatever the reader kept: the record's own
// structure (type, handle, owner, subclass markers, application groups), the
// colour name (it goes only with its true colour) and extended data.
bool structural_code(std::int32_t code) {
    return code == 0 || code == 5 || code == 105 || code == 100 || code == 102 || code == 330 ||
           code == 430 || code >= 1000;
}

std::vector<std::string> hex_all(const std::vector<Handle>& handles) {
    std::vector<std::string> out;
    out.reserve(handles.size());
    for (const Handle h : handles) out.push_back(h.hex());
    return out;
}

} // namespace

void record(const Map& map, const Rec& rec, Body body, const ForeignExtra* extra, bool map_own,
            bool root, Tags& out) {
    const std::size_t n = body.size();
    std::size_t xstart = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (body[i].code == 1001) {
            xstart = i;
            break;
        }
    }

    // Where the kept groups go: after the entity's common groups, that is,
    // before the subclass marker that follows "AcDbEntity" (BLOCK records
    // too: what was kept of them came from that span); everywhere else just
    // before the extended data.
    std::size_t insert_at = xstart;
    std::optional<std::size_t> marker;
    if (rec.section == "ENTITIES" || rec.section == "BLOCKS") {
        for (std::size_t i = 0; i < xstart; ++i) {
            if (body[i].code == 100 && trim(body[i].str()) == "AcDbEntity") {
                marker = i;
                break;
            }
        }
        if (marker) {
            for (std::size_t i = *marker + 1; i < xstart; ++i) {
                if (body[i].code == 100) {
                    insert_at = i;
                    break;
                }
            }
        }
    }

    std::optional<Head> own;
    std::unordered_set<std::string> apps;         // applications the record writes itself
    std::optional<std::string> color;             // its true colour, before the extended data
    bool has_color_name = false;
    std::optional<std::size_t> handle_at;
    std::optional<std::size_t> xdictionary_at;
    std::optional<std::size_t> reactors_close;    // the "}" of the record's own reactors
    std::vector<std::int32_t> span_codes;         // codes of the span the kept groups join
    if (extra != nullptr) {
        own = head(body);
        for (std::size_t i = xstart; i < n; ++i)
            if (body[i].code == 1001) apps.insert(ascii_upper(trim(body[i].str())));
        for (std::size_t i = 0; i < xstart; ++i) {
            if (body[i].code == 420 && !color) color = body[i].str();
            if (body[i].code == 430) has_color_name = true;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (body[i].code == 5 || body[i].code == 105) {
                handle_at = i;
                break;
            }
        }
        // An extension dictionary goes after the record's own reactors.
        xdictionary_at = handle_at;
        if (handle_at && own->has_reactors) {
            bool in_reactors = false;
            std::string scratch;
            for (std::size_t i = *handle_at + 1; i < xstart; ++i) {
                if (body[i].code != 102) continue;
                const std::string_view s = trim(text_of(body[i], scratch));
                if (s == "{ACAD_REACTORS") {
                    in_reactors = true;
                } else if (in_reactors && s == "}") {
                    xdictionary_at = i;
                    reactors_close = i;
                    break;
                }
            }
        }
        const std::size_t from = marker ? *marker + 1 : 0;
        const std::size_t to = marker ? insert_at : xstart;
        for (std::size_t i = from; i < to; ++i) span_codes.push_back(body[i].code);
    }

    const auto kept_groups = [&] {
        if (extra->book_color && color && !has_color_name && *color == extra->book_color->first)
            out.push_back(text_group(430, extra->book_color->second));
        // The writer's own value of a code wins: a kept group that repeats a
        // code of its span would contradict it and grow with every save.
        bool in_app = false;
        for (const RawTag& g : extra->groups) {
            if (g.code == 102) {
                const std::string_view s = trim(g.value);
                in_app = !s.empty() && s.front() == '{';
                continue;
            }
            if (in_app || structural_code(g.code)) continue;
            if (std::find(span_codes.begin(), span_codes.end(), g.code) != span_codes.end())
                continue;
            out.push_back(map.group(g));
        }
    };

    // The root dictionary's entries for kept objects, before any extended data.
    const auto root_entries = [&] {
        if (!root || map.renames.empty()) return;
        std::unordered_set<std::string> names;
        for (std::size_t i = 0; i < xstart; ++i)
            if (body[i].code == 3) names.insert(ascii_upper(trim(body[i].str())));
        const auto add = [&](const std::string& name, const std::string& old) {
            const auto it = map.renames.find(old);
            if (it == map.renames.end()) return;
            if (!names.insert(ascii_upper(trim(name))).second) return;
            out.push_back(text_group(3, name));
            out.push_back(text_group(350, it->second));
        };
        if (map.foreign != nullptr)
            for (const auto& [name, handle] : map.foreign->root_entries) add(name, handle.hex());
        for (const auto& [name, old] : map.added_root_entries) add(name, old);
    };

    bool owner_seen = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (extra != nullptr && i == insert_at) kept_groups();
        if (i == xstart) {
            root_entries();
            if (extra != nullptr) xdata(map, extra->xdata, apps, out);
        }
        const Tag& t = body[i];
        // Reactors kept for a record that the writer gives reactors of its
        // own (the boundary of a hatch, a leader's text) join them.
        if (extra != nullptr && !map_own && reactors_close && i == *reactors_close) {
            for (const Handle r : extra->reactors) {
                const std::optional<std::string> now = map.get(r.hex());
                if (!now || *now == "0") continue;
                if (std::find(own->reactors.begin(), own->reactors.end(), *now) !=
                    own->reactors.end())
                    continue;
                out.push_back(text_group(330, *now));
            }
        }
        if (map_own && i < xstart && pointer_code(t.code)) {
            if (t.code == 330 && !owner_seen) {
                // The owner, which the caller has already set.
                owner_seen = true;
                out.push_back(t);
            } else {
                out.push_back(text_group(t.code, map.get(t.str()).value_or("0")));
            }
        } else {
            out.push_back(t);
        }
        if (extra != nullptr && handle_at && i == *handle_at && !own->has_reactors)
            map.handle_group(out, "ACAD_REACTORS", 330, hex_all(extra->reactors));
        if (extra != nullptr && xdictionary_at && i == *xdictionary_at && !own->xdictionary &&
            extra->xdictionary)
            map.handle_group(out, "ACAD_XDICTIONARY", 360, {extra->xdictionary->hex()});
    }
    if (extra != nullptr && insert_at == n) kept_groups();
    if (xstart == n) {
        root_entries();
        if (extra != nullptr) xdata(map, extra->xdata, apps, out);
    }
}

std::optional<std::size_t> seed_index(const Tags& tags) {
    for (std::size_t i = 1; i < tags.size(); ++i) {
        if (tags[i].code == 5 && tags[i - 1].code == 9 && tags[i - 1].str() == "$HANDSEED") return i;
    }
    return std::nullopt;
}

std::uint64_t seed(const Tags& tags) {
    const auto at = seed_index(tags);
    if (!at) return 0;
    const auto h = Handle::parse_hex(tags[*at].str());
    return h ? h->value : 0;
}

std::uint64_t max_handle(const Tags& tags) {
    // The seed names the next free handle, not one in use.
    const auto at = seed_index(tags);
    std::uint64_t top = 0;
    std::string scratch;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if ((tags[i].code != 5 && tags[i].code != 105) || (at && i == *at)) continue;
        if (const auto h = Handle::parse_hex(text_of(tags[i], scratch)))
            top = std::max(top, h->value);
    }
    return top;
}

void detail::add_handles(const Tags& tags, std::vector<std::uint64_t>& out) {
    const auto at = seed_index(tags);
    std::string scratch;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if ((tags[i].code != 5 && tags[i].code != 105) || (at && i == *at)) continue;
        if (const auto h = Handle::parse_hex(text_of(tags[i], scratch))) out.push_back(h->value);
    }
}

std::vector<std::uint64_t> detail::file_handles(const Tags& tags, std::span<const Outside> outside,
                                                const zendral_model::Drawing& drawing) {
    std::vector<std::uint64_t> out;
    add_handles(tags, out);
    for (const Outside& o : outside) {
        out.insert(out.end(), o.entities.begin(), o.entities.end());
        if (o.top != 0) out.push_back(o.top);
    }
    all_entities(drawing, [&](const zendral_model::Entity& e) {
        out.push_back(e.handle.value);
        if (const auto* insert = e.kind.get<zendral_model::Insert>())
            for (const zendral_model::Attrib& a : insert->attribs)
                if (a.readFrom) out.push_back(a.readFrom->handle.value);
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::uint64_t detail::free_run(std::uint64_t from, std::uint64_t count, std::uint64_t floor,
                               std::span<const std::uint64_t> held) {
    if (detail::kTopHandle - from >= count) return from;
    // The largest handle stays free: a seed can always name it.
    const auto run_from = [&](std::uint64_t start) -> std::optional<std::uint64_t> {
        auto it = std::lower_bound(held.begin(), held.end(), start);
        while (detail::kTopHandle - start >= count) {
            // The first held handle at or past the start ends the run there.
            if (it == held.end() || *it - start >= count) return start;
            start = *it + 1;
            ++it;
            if (start == 0) return std::nullopt; // past the largest handle
        }
        return std::nullopt;
    };
    if (const auto run = run_from(std::max<std::uint64_t>(floor, 1))) return *run;
    if (const auto run = run_from(1)) return *run;
    return from;
}

} // namespace zendral_io::dxf_raw
