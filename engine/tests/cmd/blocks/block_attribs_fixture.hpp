// Blocks with attribute definitions and references that carry attributes:
// definitions built straight into the drawing's block map, references placed
// in any space or inside another definition, and short ways to read the
// attributes back.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::block_attribs_fixture {

using zendral_geom::Vec2;
using zendral_model::Attrib;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Space;

struct AttdefFields {
    std::string tag{};
    std::string value{}; // the default
    Vec2 at{0, 0};
    double height = 2.5;
    bool constant = false;
    bool invisible = false;
    std::string prompt{};
};

inline Attrib attdef(const AttdefFields& d) {
    Attrib a;
    a.tag = d.tag;
    a.prompt = d.prompt;
    a.text.insert = {d.at.x, d.at.y, 0};
    a.text.height = d.height;
    a.text.value = d.value;
    a.text.style = "Standard";
    a.constant = d.constant;
    a.invisible = d.invisible;
    return a;
}

// An attribute as a reference carries it: tag, value, position.
inline Attrib attrib(std::string tag, std::string value, Vec2 at = {0, 0}) {
    Attrib a;
    a.tag = std::move(tag);
    a.text.value = std::move(value);
    a.text.insert = {at.x, at.y, 0};
    a.text.height = 1;
    return a;
}

inline EntityKind reference(std::string block, Vec2 at, std::vector<Attrib> attribs = {},
                            double scale = 1, double rotation = 0) {
    Insert i;
    i.block = std::move(block);
    i.insert = {at.x, at.y, 0};
    i.scale = {scale, scale, scale};
    i.rotation = rotation;
    i.attribs = std::move(attribs);
    return EntityKind{std::move(i)};
}

struct AttribsSheet : edit_test::Sheet {
    // Stores a definition of the entities (handles from the drawing's
    // counter, layer "0" unless given) under its name.
    void define(const std::string& name, std::vector<EntityKind> kinds, Vec2 base = {0, 0},
                std::vector<std::string> layers = {}) {
        zendral_model::Drawing& d = setup();
        zendral_model::Block b = zendral_model::Block::make(name);
        b.base = {base.x, base.y, 0};
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            zendral_model::Common common;
            common.layer = i < layers.size() ? layers[i] : "0";
            b.entities.push({Handle{d.next_handle++}, common, std::move(kinds[i])});
        }
        d.blocks[name] = std::make_shared<zendral_model::Block>(std::move(b));
    }
    // Adds a reference to the named definition's own entities.
    Handle nest(const std::string& holder, EntityKind kind) {
        zendral_model::Drawing& d = setup();
        const Handle h{d.next_handle++};
        zendral_model::make_mut(d.blocks.at(holder)).entities.push({h, {}, std::move(kind)});
        return h;
    }

    const zendral_model::Block& block(const std::string& name) const {
        return **drawing().block(name);
    }
    const Insert* ref(Handle h) const { return kind<Insert>(h); }
    const Insert* nested(const std::string& holder, Handle h) const {
        const zendral_model::EntityPtr* e = block(holder).entities.get(h);
        return e ? (*e)->kind.get<Insert>() : nullptr;
    }
    // "TAG=value" for each attribute, in order.
    static std::vector<std::string> values(const Insert* ref) {
        std::vector<std::string> out;
        if (ref == nullptr) return {"(no reference)"};
        for (const Attrib& a : ref->attribs) out.push_back(a.tag + "=" + a.text.value);
        return out;
    }
    // The tags of the block's attribute definitions, in store order, with a
    // "-" for every other entity.
    std::vector<std::string> layout_of(const std::string& name) const {
        std::vector<std::string> out;
        for (const zendral_model::EntityPtr& e : block(name).entities.iter()) {
            const Attrib* a = e->kind.get<Attrib>();
            out.push_back(a ? a->tag : "-");
        }
        return out;
    }
    const DrawingPtr& pointer() const { return s.docs[s.current].drawing; }
};

} // namespace zendral_engine::block_attribs_fixture
