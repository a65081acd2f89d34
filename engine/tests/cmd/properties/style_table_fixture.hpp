// A drawing whose named records (styles, blocks, linetypes, views) are
// renamed, changed and deleted: entities that name them put straight into
// model space, a layout or a block definition, and short ways to run a
// command and read the records back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::style_test {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;

inline EntityKind dimension_named(std::string style) {
    zendral_model::Dimension d;
    d.p14 = {10.0, 0.0, 0.0};
    d.defpt = {10.0, 5.0, 0.0};
    d.textMid = {5.0, 5.0, 0.0};
    d.style = std::move(style);
    d.block = "*D1";
    return EntityKind{std::move(d)};
}
inline EntityKind leader_named(std::string style) {
    zendral_model::Leader l;
    l.vertices = {{0.0, 0.0, 0.0}, {5.0, 5.0, 0.0}};
    l.style = std::move(style);
    return EntityKind{std::move(l)};
}
inline EntityKind tolerance_named(std::string style) {
    zendral_model::Tolerance t;
    t.style = std::move(style);
    t.text = "{\\Fgdt;j}%%v0.1";
    return EntityKind{std::move(t)};
}
inline EntityKind insert_of(std::string block) {
    zendral_model::Insert i;
    i.block = std::move(block);
    return EntityKind{std::move(i)};
}
inline EntityKind mleader_with_block(std::string block) {
    zendral_model::MLeader m;
    m.style = "Standard";
    zendral_model::Insert content;
    content.block = std::move(block);
    m.block = std::move(content);
    return EntityKind{std::move(m)};
}
inline EntityKind mleader_of_style(std::string style) {
    zendral_model::MLeader m;
    m.style = std::move(style);
    return EntityKind{std::move(m)};
}
inline EntityKind table_of_style(std::string style) {
    zendral_model::Table t;
    t.style = std::move(style);
    return EntityKind{std::move(t)};
}
inline EntityKind a_line() {
    return EntityKind{zendral_model::Line{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}};
}

// What the commands here may change, in a form that compares by value.
struct Contents {
    zendral_model::Header header;
    std::vector<zendral_model::Layer> layers;
    std::vector<zendral_model::Linetype> linetypes;
    std::vector<zendral_model::DimStyle> dim_styles;
    std::vector<zendral_model::TableStyle> table_styles;
    std::vector<zendral_model::MLeaderStyle> mleader_styles;
    std::vector<zendral_model::NamedView> views;
    std::vector<zendral_model::Ucs> ucs;
    std::map<std::string, std::vector<Entity>> blocks;
    std::vector<Entity> model;
    std::vector<std::vector<Entity>> layouts;

    friend bool operator==(const Contents&, const Contents&) = default;
};

inline std::vector<Entity> entities_of(const zendral_model::EntityStore& store) {
    std::vector<Entity> out;
    for (const zendral_model::EntityPtr& e : store.iter()) out.push_back(*e);
    return out;
}

inline Contents contents(const Drawing& d) {
    Contents c{d.header,
               d.layers.records(),
               d.linetypes.records(),
               d.dim_styles.records(),
               d.table_styles.records(),
               d.mleader_styles.records(),
               d.views,
               d.ucs,
               {},
               entities_of(d.model),
               {}};
    for (const auto& [name, block] : d.blocks) c.blocks[name] = entities_of(block->entities);
    for (const zendral_model::Layout& l : d.layouts) c.layouts.push_back(entities_of(l.entities));
    return c;
}

struct Tables {
    zendral_engine::testing::Harness h; // a new metric drawing
    Session& s = h.session();

    // The current drawing for setting up; changes made here are not commands.
    Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const Drawing& drawing() const { return h.drawing(); }

    Handle add(EntityKind kind, const Space& space = Space::model(),
               std::string linetype = "ByLayer") {
        zendral_model::Common common;
        common.linetype = std::move(linetype);
        auto added = setup().add(space, common, std::move(kind));
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    // Puts the entity into the block definition, made first when missing.
    Handle add_in_block(const std::string& block, EntityKind kind,
                        std::string linetype = "ByLayer") {
        Drawing& d = setup();
        auto& slot = d.blocks[block];
        if (!slot) slot = std::make_shared<zendral_model::Block>(zendral_model::Block::make(block));
        const Handle h{d.next_handle++};
        zendral_model::Common common;
        common.linetype = std::move(linetype);
        zendral_model::make_mut(slot).entities.push(Entity{h, common, std::move(kind)});
        return h;
    }
    void block(const std::string& name) {
        auto& slot = setup().blocks[name];
        if (!slot) slot = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    }

    const Entity* get(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e ? e->get() : nullptr;
    }
    const Entity* in_block(const std::string& block, Handle h) const {
        const auto it = drawing().blocks.find(block);
        if (it == drawing().blocks.end()) return nullptr;
        const zendral_model::EntityPtr* e = it->second->entities.get(h);
        return e ? e->get() : nullptr;
    }
    template <class T>
    const T* kind(Handle h, const std::string& block = "") const {
        const Entity* e = block.empty() ? get(h) : in_block(block, h);
        return e ? e->kind.get<T>() : nullptr;
    }
    std::vector<std::string> block_names() const {
        std::vector<std::string> out;
        for (const auto& [name, b] : drawing().blocks) out.push_back(name);
        return out;
    }
    std::string header_text(std::string_view name) const {
        return drawing().header.str(name, "(unset)");
    }

    // The command run with JSON, as palettes and scripts run it.
    EngineResult<JsonValue> run(std::string_view command, const json& args) {
        return s.execute(command, args);
    }
    // The result of a run that must succeed.
    json ok(std::string_view command, const json& args) {
        auto r = run(command, args);
        EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << r.error().text();
        return r.ok() ? r.value().get() : json();
    }
    // The error text of a run that must fail. The runner is called by
    // itself, without the session's roll-back of failed commands, and must
    // leave the drawing as it was.
    std::string refused(std::string_view command, const json& args) {
        const bool open = s.has_document();
        const Contents before = open ? contents(drawing()) : Contents{};
        const CommandSpec* spec = s.find_spec(command);
        EXPECT_NE(spec, nullptr) << command;
        if (spec == nullptr) return "(no command)";
        auto r = spec->run(s, args);
        EXPECT_FALSE(r.ok()) << command << " " << args.dump() << " succeeded";
        if (open) {
            EXPECT_TRUE(before == contents(drawing())) << command << " changed the drawing";
        }
        return r.ok() ? std::string("(no error)") : r.error().text();
    }
    // Whether this line was echoed since the last look at the history.
    bool said(const std::string& line) {
        for (const std::string& l : h.echoed())
            if (l == line) return true;
        return false;
    }
};

} // namespace zendral_engine::style_test
