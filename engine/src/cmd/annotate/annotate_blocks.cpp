// The block that draws each dimension of the spaces, made as soon as a
// command adds or changes the dimension: the drawing holds what a file of it
// holds, and a save writes that block as it is.
#include "cmd/annotate/dim_blocks.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <tbb/parallel_for.h>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_block.hpp"

namespace zendral_engine::cmd::annotate {

namespace {

using zendral_render::dim::dimension_block_name;
using zendral_base::utf8::ascii_iequal;
using zendral_model::Block;
using zendral_model::Dimension;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;
using zendral_model::Handle;

// Whether two dimensions differ in anything but the block that draws them
// and where it is placed.
bool differs_but_block(const Dimension& a, const Dimension& b) {
    Dimension x = a;
    x.block = b.block;
    x.blockOffset = b.blockOffset;
    return !(x == b);
}

// Whether the style a dimension names lays it out differently now: the
// dimension style itself, the text style it names, or the drawing's scale.
struct StyleChanges {
    bool scale = false;
    const Drawing* before = nullptr;
    const Drawing* now = nullptr;

    bool any() const { return scale || !(before->dim_styles == now->dim_styles) ||
                              !(before->text_styles == now->text_styles); }

    bool changed(const Dimension& d) const {
        if (scale) return true;
        const zendral_model::DimStyle* was = before->dim_style(d.style);
        const zendral_model::DimStyle* is = now->dim_style(d.style);
        if ((was == nullptr) != (is == nullptr)) return true;
        if (was != nullptr && !(*was == *is)) return true;
        const std::string text = (is ? *is : zendral_model::DimStyle{})
                                     .with_overrides(d.overrides.get())
                                     .textStyle;
        const zendral_model::TextStyle* t0 = before->text_style(text);
        const zendral_model::TextStyle* t1 = now->text_style(text);
        if ((t0 == nullptr) != (t1 == nullptr)) return true;
        return t0 != nullptr && !(*t0 == *t1);
    }
};

// A dimension whose block is to be made, with the name it takes when the
// block it had is to be filled again.
struct Wanted {
    Handle handle;
    std::optional<std::string> name;
};

// The dimensions of one space that need a block made: those the command
// added or changed (found in the chunks it changed) that have no block, or
// whose definition, layer or plane changed; with `styles`, every one whose
// style now lays it out differently.
void wanted_in(const EntityStore& now, const EntityStore* before, const Drawing& drawing,
               const std::optional<StyleChanges>& styles, std::vector<Wanted>& out) {
    std::unordered_set<const void*> old_chunks;
    if (before != nullptr)
        for (const auto& [chunk, entities] : before->chunk_slices()) old_chunks.insert(chunk);
    const auto slices = now.chunk_slices();
    // The chunks to look into; a command that changed all of a large space
    // (a move of everything) leaves a million entities to read, which are
    // read on every core, each chunk's findings kept apart and joined in the
    // order of the space.
    std::vector<std::size_t> looked;
    for (std::size_t i = 0; i < slices.size(); ++i)
        if (styles || !old_chunks.contains(slices[i].first)) looked.push_back(i);
    std::vector<std::vector<Wanted>> found(looked.size());
    const auto look_into = [&](std::size_t k) {
        for (const EntityPtr& e : slices[looked[k]].second) {
            const auto* dim = e->kind.get<Dimension>();
            if (dim == nullptr) continue;
            const EntityPtr* was = before != nullptr ? before->get(e->handle) : nullptr;
            const Dimension* old = was != nullptr ? (*was)->kind.get<Dimension>() : nullptr;
            const bool has_block = dim->block && drawing.block(*dim->block) != nullptr;
            bool make = false;
            if (was == nullptr || was->get() != e.get()) {
                make = !has_block ||
                       (old != nullptr &&
                        (differs_but_block(*dim, *old) ||
                         (*was)->common.layer != e->common.layer ||
                         !((*was)->common.extrusion == e->common.extrusion)));
            }
            if (!make && styles && styles->changed(*dim)) make = true;
            if (!make) continue;
            // A block the dimension names that no block holds is made under
            // that name; a dimension block it had before, or has, is filled
            // again under its name.
            std::optional<std::string> name;
            if (dim->block && !has_block && !dim->block->empty())
                name = *dim->block;
            else if (has_block && dimension_block_name(*dim->block) && old != nullptr &&
                     old->block && ascii_iequal(*old->block, *dim->block))
                name = *dim->block;
            else if (!dim->block && old != nullptr && old->block &&
                     dimension_block_name(*old->block))
                name = *old->block;
            found[k].push_back({e->handle, std::move(name)});
        }
    };
    constexpr std::size_t kSideBySideFrom = 16;
    if (looked.size() < kSideBySideFrom) {
        for (std::size_t k = 0; k < looked.size(); ++k) look_into(k);
    } else {
        tbb::parallel_for(std::size_t{0}, looked.size(), look_into);
    }
    for (std::vector<Wanted>& w : found)
        out.insert(out.end(), std::make_move_iterator(w.begin()), std::make_move_iterator(w.end()));
}

} // namespace

void dim_blocks_after(Session& s, const DrawingPtr* before, std::optional<std::uint64_t> only_doc) {
    if (before == nullptr || !*before) return;
    if (!s.has_document()) return;
    DocState& doc = s.docs[s.current];
    if (only_doc && doc.id != *only_doc) return;
    if (doc.drawing == *before) return;
    const Drawing& was = **before;
    const Drawing& now = *doc.drawing;

    std::optional<StyleChanges> styles;
    {
        const zendral_model::HVal* s0 = was.header.get("DIMSCALE");
        const zendral_model::HVal* s1 = now.header.get("DIMSCALE");
        StyleChanges c{(s0 == nullptr) != (s1 == nullptr) || (s0 != nullptr && !(*s0 == *s1)),
                       &was, &now};
        if (c.any()) styles = c;
    }

    std::vector<Wanted> wanted;
    wanted_in(now.model, &was.model, now, styles, wanted);
    for (const zendral_model::Layout& l : now.layouts) {
        const zendral_model::Layout* old = was.layout(l.name);
        wanted_in(l.entities, old != nullptr ? &old->entities : nullptr, now, styles, wanted);
    }
    if (wanted.empty()) return;

    Drawing& d = zendral_model::make_mut(doc.drawing);
    std::unordered_set<std::string> refilled;
    std::uint32_t counter = 1;
    for (Wanted& w : wanted) {
        const EntityPtr* e = d.entity(w.handle);
        if (e == nullptr) continue;
        std::vector<Entity> entities = zendral_render::dim::dim_block_of(d, **e);
        // The entities need handles of the drawing's own; a drawing that has
        // none left keeps its dimensions drawn from their definition.
        const std::optional<zendral_model::NewHandles> handles = d.take_handles(entities.size());
        if (!handles) continue;
        // Two dimensions that shared a block get one each.
        if (w.name && !refilled.insert(zendral_base::utf8::ascii_upper(*w.name)).second)
            w.name.reset();
        std::string name;
        if (w.name) {
            // The name the drawing keys the block under, whatever the
            // letter case the dimension spells it in.
            const auto exact = d.blocks.find(*w.name);
            const std::shared_ptr<const Block>* found = d.block(*w.name);
            if (exact != d.blocks.end()) name = exact->first;
            else name = found != nullptr && *found ? (*found)->name : *w.name;
        } else {
            do {
                name = "*D" + std::to_string(counter++);
            } while (d.block(name) != nullptr);
            refilled.insert(zendral_base::utf8::ascii_upper(name));
        }
        auto block = std::make_shared<Block>(Block::make(name));
        for (std::size_t k = 0; k < entities.size(); ++k) {
            entities[k].handle = (*handles)[k];
            block->entities.push(std::move(entities[k]));
        }
        d.blocks[name] = std::move(block);
        // The block drawn here stands where the definition points are: an
        // offset another program placed its own block at no longer applies.
        (void)d.modify_entity(w.handle, [&](Entity& target) {
            if (auto* dim = target.kind.get<Dimension>()) {
                dim->block = name;
                dim->blockOffset.reset();
            }
        });
    }
}

} // namespace zendral_engine::cmd::annotate
