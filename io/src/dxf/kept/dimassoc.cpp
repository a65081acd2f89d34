// Which dimension associations kept as read a save writes back, and with
// which of their point references.

#include "dxf/kept/dimassoc.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dxf/kept/records.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_raw::detail {

using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_model::ForeignObject;
using zendral_model::RawTag;

namespace {

bool is_dimassoc(std::string_view kind) {
    return ascii_upper(trim(kind)) == "DIMASSOC";
}

// One point reference of a DIMASSOC: its groups [begin, end), from its code-1
// group on, and whether all the geometry it names is in the file.
struct PointRef {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool held = true;
};

struct PointRefs {
    std::optional<std::size_t> flags; // the 90 group before the first reference
    std::vector<PointRef> refs;
};

// The point references as the reader pairs them with the flags: from the
// "AcDbDimAssoc" marker on (from the start without one), each code-1 group
// opening the next, up to the extended data. A null geometry handle names
// nothing that could be gone.
PointRefs point_refs(const std::vector<RawTag>& tags, const Held& held) {
    PointRefs out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == 100 && tags[i].value == "AcDbDimAssoc") {
            from = i + 1;
            break;
        }
    }
    std::size_t end = from;
    while (end < tags.size() && tags[end].code < 1000) ++end;
    for (std::size_t i = from; i < end; ++i) {
        const RawTag& t = tags[i];
        if (t.code == 1) {
            if (!out.refs.empty()) out.refs.back().end = i;
            out.refs.push_back({i, end, true});
            continue;
        }
        if (out.refs.empty()) {
            if (t.code == 90 && !out.flags) out.flags = i;
            continue;
        }
        if (t.code != 331 && t.code != 332) continue;
        const std::string h = norm(t.value);
        if (!h.empty() && h != "0" && !held(h)) out.refs.back().held = false;
    }
    return out;
}

// The flags with the bit of each lost reference cleared: the n-th reference
// goes with the n-th bit that is set. Text that is no integer stays.
std::optional<std::string> flags_without(std::string_view text, const std::vector<PointRef>& refs) {
    const std::string_view s = trim(text);
    std::int64_t flags = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), flags);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    std::size_t n = 0;
    for (unsigned bit = 0; bit < 63 && n < refs.size(); ++bit) {
        const std::int64_t mask = std::int64_t{1} << bit;
        if ((flags & mask) == 0) continue;
        if (!refs[n].held) flags &= ~mask;
        ++n;
    }
    return std::to_string(flags);
}

} // namespace

std::vector<AssocDrop> stale_associations(const std::vector<ForeignObject>& objects,
                                          const std::unordered_map<std::string, std::size_t>& index,
                                          const std::unordered_set<std::string>& tied,
                                          const Held& held) {
    std::vector<AssocDrop> out(objects.size(), AssocDrop::none);
    bool any_gone = false;
    for (std::size_t j = 0; j < objects.size(); ++j) {
        if (!is_dimassoc(objects[j].kind)) continue;
        const PointRefs p = point_refs(objects[j].tags, held);
        bool some_held = p.refs.empty(); // one that ties nothing loses nothing
        for (const PointRef& r : p.refs) some_held = some_held || r.held;
        if (some_held) continue;
        out[j] = AssocDrop::geometry_gone;
        any_gone = true;
    }
    if (!any_gone && tied.empty()) return out;

    // The extension dictionaries that hold the associations.
    for (std::size_t j = 0; j < objects.size(); ++j) {
        const ForeignObject& o = objects[j];
        if (!is_dictionary(o.kind)) continue;
        const bool superseding = tied.contains(o.handle.hex());
        std::size_t entries = 0;
        std::size_t stale = 0;
        AssocDrop why = AssocDrop::geometry_gone;
        const std::vector<RawTag>& g = o.tags;
        for (std::size_t i = 0; i + 1 < g.size() && g[i].code < 1000; ++i) {
            if (g[i].code != 3 || (g[i + 1].code != 350 && g[i + 1].code != 360)) continue;
            ++entries;
            const std::string_view name = g[i].value;
            const auto target = index.find(norm(g[++i].value));
            if (ascii_upper(trim(name)) != "ACAD_DIMASSOC" || target == index.end()) continue;
            AssocDrop& drop = out[target->second];
            if (superseding) drop = AssocDrop::superseded;
            if (drop == AssocDrop::none) continue;
            ++stale;
            if (drop == AssocDrop::superseded) why = AssocDrop::superseded;
        }
        if (entries > 0 && stale == entries) out[j] = why;
    }
    return out;
}

std::optional<ForeignObject> without_lost_refs(const ForeignObject& object, const Held& held) {
    if (!is_dimassoc(object.kind)) return std::nullopt;
    const PointRefs p = point_refs(object.tags, held);
    bool lost = false;
    for (const PointRef& r : p.refs) lost = lost || !r.held;
    if (!lost) return std::nullopt;

    ForeignObject out{object.kind, {}, object.handle};
    out.tags.reserve(object.tags.size());
    std::size_t next = 0; // the next reference to meet
    for (std::size_t i = 0; i < object.tags.size(); ++i) {
        while (next < p.refs.size() && i >= p.refs[next].end) ++next;
        if (next < p.refs.size() && i >= p.refs[next].begin && !p.refs[next].held) continue;
        RawTag t = object.tags[i];
        if (p.flags && i == *p.flags) {
            if (auto flags = flags_without(t.value, p.refs)) t.value = std::move(*flags);
        }
        out.tags.push_back(std::move(t));
    }
    return out;
}

} // namespace zendral_io::dxf_raw::detail
