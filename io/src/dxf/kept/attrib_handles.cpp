// The attributes written under the handle of the record they were read from.

#include "dxf/kept/attrib_handles.hpp"

#include "zendral_model/block.hpp"

namespace zendral_io::dxf_attribs {

using zendral_model::Entity;

namespace {

template <class F>
void each_entity(const zendral_model::Drawing& d, F&& f) {
    for (const zendral_model::EntityPtr& e : d.model) f(*e);
    for (const zendral_model::Layout& l : d.layouts)
        for (const zendral_model::EntityPtr& e : l.entities) f(*e);
    for (const auto& [name, block] : d.blocks) {
        if (!block) continue;
        for (const zendral_model::EntityPtr& e : block->entities) f(*e);
    }
}

// The attributes of one entity that may keep their handle, the first of each
// handle.
void candidates(const zendral_model::Drawing& d, const Entity& e, KeptHandles& out) {
    const auto* insert = e.kind.get<zendral_model::Insert>();
    if (insert == nullptr) return;
    for (const zendral_model::Attrib& a : insert->attribs) {
        if (!a.readFrom || a.readFrom->reference != e.handle) continue;
        const zendral_model::Handle h = a.readFrom->handle;
        if (h.value == 0 || h.value >= d.next_handle) continue;
        out.try_emplace(h, &a);
    }
}

} // namespace

KeptHandles kept_handles(const zendral_model::Drawing& d) {
    KeptHandles out;
    each_entity(d, [&](const Entity& e) { candidates(d, e, out); });
    // Most drawings keep none: the stores are read again only for those that do.
    if (out.empty()) return out;
    each_entity(d, [&](const Entity& e) { out.erase(e.handle); });
    return out;
}

KeptHandles kept_handles(const zendral_model::Drawing& d, std::span<const Entity* const> references,
                         std::span<const Entity* const> all) {
    KeptHandles out;
    for (const Entity* e : references) candidates(d, *e, out);
    if (out.empty()) return out;
    for (const Entity* e : all) out.erase(e->handle);
    return out;
}

bool placed_as_read(const zendral_model::Attrib& a) {
    if (!a.readFrom) return false;
    return a.text.insert == a.readFrom->insert && a.text.height == a.readFrom->height &&
           a.text.rotation == a.readFrom->rotation;
}

} // namespace zendral_io::dxf_attribs
