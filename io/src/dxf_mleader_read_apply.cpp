// The last stage of reading multileaders, once the OBJECTS section and every
// block definition are known: the multileader style names, and the block
// content's attributes built from the content block's attribute definitions.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_io/dxf_mleader_read.hpp"
#include "zendral_model/block.hpp"

namespace zendral_io::dxf_mleader {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::MLeader;

namespace {

using MlEntry = std::pair<Handle, Pending>;

// The block definition (by its key in the drawing) that holds each handle
// found in neither model space nor a layout: blocks in name order, the first
// that holds it. One pass over the block contents, whatever the count of
// handles.
std::unordered_map<Handle, std::string> ml_owners(const Drawing& d,
                                                  const std::vector<const MlEntry*>& kept) {
    std::unordered_set<Handle> unplaced;
    for (const MlEntry* e : kept) {
        if (d.entity(e->first) == nullptr) unplaced.insert(e->first);
    }
    std::unordered_map<Handle, std::string> out;
    if (unplaced.empty()) return out;
    for (const auto& [name, block] : d.blocks) {
        for (const zendral_model::EntityPtr& e : block->entities) {
            if (!unplaced.contains(e->handle)) continue;
            out.emplace(e->handle, name);
            unplaced.erase(e->handle);
        }
        if (unplaced.empty()) break;
    }
    return out;
}

// The attributes of a block content: one per pair whose handle names an
// attribute definition of the content block, its text placed as the
// reference places the block and carrying the pair's value.
std::vector<zendral_model::Attrib>
ml_attributes(const zendral_model::Block& block, const zendral_model::Insert& content,
              const std::vector<std::pair<std::string, std::string>>& pairs) {
    const zendral_geom::Mat3 placement = content.transform({block.base.x, block.base.y});
    std::vector<zendral_model::Attrib> out;
    for (const auto& [handle_text, value] : pairs) {
        const std::optional<Handle> h = Handle::parse_hex(handle_text);
        if (!h) continue;
        const zendral_model::EntityPtr* def = block.entities.get(*h);
        if (def == nullptr || (*def)->kind.id() != zendral_model::KindId::AttDef) continue;
        const auto* definition = (*def)->kind.get<zendral_model::Attrib>();
        if (definition == nullptr) continue;

        zendral_model::EntityKind text{definition->text};
        text.transform(placement);
        zendral_model::Attrib a;
        a.text = *text.get<zendral_model::Text>();
        a.text.value = value;
        a.tag = definition->tag;
        a.invisible = definition->invisible;
        out.push_back(std::move(a));
    }
    return out;
}

// The multileader with its style name and attributes filled in.
MLeader ml_updated(const Drawing& d, MLeader ml, const Pending& p, const NameMap& styles) {
    if (p.style) {
        if (const auto it = styles.find(*p.style); it != styles.end() && !it->second.empty())
            ml.style = it->second;
    }
    if (ml.block && !p.attributes.empty()) {
        // A content block that does not exist leaves the attributes alone.
        if (const auto* block = d.block(ml.block->block))
            ml.block->attribs = ml_attributes(**block, *ml.block, p.attributes);
    }
    return ml;
}

} // namespace

void apply(Drawing& drawing, const std::vector<MlEntry>& pending, const NameMap& styles) {
    std::vector<const MlEntry*> kept;
    for (const MlEntry& e : pending) {
        if (e.second.style || !e.second.attributes.empty()) kept.push_back(&e);
    }
    if (kept.empty()) return;
    const std::unordered_map<Handle, std::string> owners = ml_owners(drawing, kept);

    for (const MlEntry* entry : kept) {
        const Handle h = entry->first;
        const auto owner = owners.find(h);
        const zendral_model::EntityPtr* found = nullptr;
        if (owner != owners.end()) {
            const auto block = drawing.blocks.find(owner->second);
            if (block != drawing.blocks.end()) found = block->second->entities.get(h);
        } else {
            found = drawing.entity(h);
        }
        if (found == nullptr) continue;
        const auto* current = (*found)->kind.get<MLeader>();
        if (current == nullptr) continue;

        MLeader updated = ml_updated(drawing, *current, entry->second, styles);
        auto change = [&updated](Entity& e) {
            if (auto* ml = e.kind.get<MLeader>()) *ml = std::move(updated);
        };
        if (owner != owners.end()) {
            // Copied first when shared, so that no other drawing sees the change.
            zendral_model::make_mut(drawing.blocks.at(owner->second)).entities.modify(h, change);
        } else {
            (void)drawing.modify_entity(h, change);
        }
    }
}

} // namespace zendral_io::dxf_mleader
