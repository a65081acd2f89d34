// New handles of a drawing: from the counter while it is below the largest
// handle, and from the handles nothing of the drawing holds once it is there
// (a file read with a handle or a seed at the top of the range).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/insert.hpp"

namespace zendral_model {

namespace {

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// Every handle from `from` up that a record of the drawing holds or that the
// drawing names as one, ascending and each once: the entities of the spaces
// and blocks, the records their attributes were read from, what the foreign
// store keeps (extra data, identities, objects and the entities its data
// store names), the hidden objects and the members of groups. A new record
// under any of them would take another's extra data, or be named where that
// one was.
std::vector<std::uint64_t> held_from(const Drawing& d, std::uint64_t from) {
    std::vector<std::uint64_t> out;
    const auto add = [&](Handle h) {
        if (h.value >= from) out.push_back(h.value);
    };
    const auto add_store = [&](const EntityStore& store) {
        for (const EntityPtr& e : store) {
            add(e->handle);
            if (const auto* insert = e->kind.get<Insert>())
                for (const Attrib& a : insert->attribs)
                    if (a.readFrom) add(a.readFrom->handle);
        }
    };
    add_store(d.model);
    for (const Layout& l : d.layouts) add_store(l.entities);
    for (const auto& [name, block] : d.blocks)
        if (block) add_store(block->entities);
    if (d.foreign) {
        for (const auto& [h, extra] : d.foreign->by_handle) add(h);
        for (const auto& [h, identity] : d.foreign->handle_identities) add(h);
        for (const ForeignObject& o : d.foreign->objects) add(o.handle);
        for (const auto& [name, h] : d.foreign->root_entries) add(h);
        for (const Handle h : d.foreign->data_store_entities()) add(h);
    }
    for (const Handle h : d.hidden) add(h);
    for (const Group& g : d.groups)
        for (const Handle h : g.members) add(h);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

std::optional<Handle> Drawing::take_handle() {
    // The counter only grows, and the largest value is never handed out, so
    // every handle it gave stays below it and none is given twice.
    if (next_handle != kTop) return Handle{next_handle++};
    // The next handle of the run found free the last time every record was
    // looked at; a record given one of its handles some other way since
    // sends the search to look again.
    if (free_from < free_to && !holds_handle(Handle{free_from})) return Handle{free_from++};
    const std::optional<NewHandles> one = take_handles(1);
    if (!one) return std::nullopt;
    return (*one)[0];
}

std::optional<NewHandles> Drawing::take_handles(std::uint64_t count) {
    if (count <= kTop - next_handle) {
        NewHandles run{next_handle, count, {}};
        next_handle += count;
        return run;
    }
    const std::uint64_t counter = next_handle;
    NewHandles out{0, count, {}};
    // As many as the list can hold: more would not fit in memory anyway.
    if (count > out.listed.max_size()) return std::nullopt;
    out.listed.reserve(static_cast<std::size_t>(count));
    while (next_handle != kTop) out.listed.push_back(Handle{next_handle++});

    // The search only moves up: every handle below `free_from` was given or
    // held when it passed, so none is given twice. It stops below the
    // counter's first handle: the counter gave those above (and no record
    // lies above the counter). Handle 0 names no record.
    const std::vector<std::uint64_t> held = held_from(*this, free_from);
    auto next_held = held.begin();
    std::uint64_t h = std::max<std::uint64_t>(free_from, 1);
    while (out.listed.size() < count && h < counter) {
        while (next_held != held.end() && *next_held < h) ++next_held;
        if (next_held == held.end() || *next_held != h) out.listed.push_back(Handle{h});
        ++h;
    }
    if (out.listed.size() < count) {
        next_handle = counter;
        // Every handle from the search's start up is held, and the search
        // only moves up: none is left for a later one.
        if (counter == kTop && out.listed.empty()) free_from = kTop;
        return std::nullopt;
    }
    while (next_held != held.end() && *next_held < h) ++next_held;
    free_from = h;
    free_to = std::min(next_held == held.end() ? kTop : *next_held, counter);
    return out;
}

bool Drawing::has_free_handle() const { return next_handle != kTop || free_from != kTop; }

bool Drawing::holds_handle(Handle h) const {
    if (model.contains(h)) return true;
    for (const Layout& l : layouts)
        if (l.entities.contains(h)) return true;
    for (const auto& [name, block] : blocks)
        if (block && block->entities.contains(h)) return true;
    // Kept data is put back under the handles it was read with: extra data
    // attaches to the entity of its handle, and kept references name the
    // records they named.
    if (!foreign) return false;
    if (foreign->by_handle.contains(h) || foreign->handle_identities.contains(h)) return true;
    return std::any_of(foreign->objects.begin(), foreign->objects.end(),
                       [h](const ForeignObject& o) { return o.handle == h; });
}

HandleMark Drawing::handle_mark() {
    if (next_handle == kTop && !(free_from < free_to && !holds_handle(Handle{free_from}))) {
        // Finds the run the search stands in without giving any of it.
        const std::vector<std::uint64_t> held = held_from(*this, free_from);
        std::uint64_t h = std::max<std::uint64_t>(free_from, 1);
        auto next_held = std::lower_bound(held.begin(), held.end(), h);
        while (next_held != held.end() && *next_held == h && h != kTop) {
            ++h;
            ++next_held;
        }
        free_from = h;
        free_to = next_held == held.end() ? kTop : *next_held;
    }
    return HandleMark{next_handle, free_from, free_to};
}

bool Drawing::given_since(const HandleMark& mark, Handle h) const {
    if (h.value >= mark.next && h.value < next_handle) return true;
    // Nothing held a handle of the run the mark stood in, and only the
    // search gives them, from its start up.
    return mark.free_from < mark.free_to && h.value >= mark.free_from &&
           h.value < std::min(free_from, mark.free_to);
}

bool Drawing::given_since(const Drawing& earlier, Handle h) const {
    if (h.value >= earlier.next_handle && h.value < next_handle) return true;
    return next_handle == kTop && h.value >= earlier.free_from && h.value < free_from &&
           !earlier.holds_handle(h);
}

} // namespace zendral_model
