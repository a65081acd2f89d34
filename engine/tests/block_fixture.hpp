// A drawing to define, write and list blocks in: block definitions put in
// straight, references of them, and commands run by JSON with their result
// or error as one text.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fillet_offset_fixture.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::block_test {

using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

inline EntityKind ref_kind(std::string block, Vec2 at = {0, 0}) {
    zendral_model::Insert i;
    i.block = std::move(block);
    i.insert = {at.x, at.y, 0};
    return EntityKind{std::move(i)};
}

struct BlockSheet : edit_test::Sheet {
    BlockSheet() { s.settings.pickfirst = true; }

    // Puts a definition into the drawing as a file would bring it; its
    // entities take handles from the drawing's counter.
    void define(const std::string& name, std::vector<EntityKind> kinds, Vec2 base = {0, 0},
                std::string description = "") {
        zendral_model::Drawing& d = setup();
        auto def = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        def->base = {base.x, base.y, 0};
        def->description = std::move(description);
        for (EntityKind& k : kinds) {
            def->entities.push(zendral_model::Entity{Handle{d.next_handle++}, {}, std::move(k)});
        }
        d.blocks[name] = std::move(def);
    }
    const zendral_model::Block* block(const std::string& key) const {
        const auto it = drawing().blocks.find(key);
        return it == drawing().blocks.end() ? nullptr : it->second.get();
    }
    std::vector<std::string> block_keys() const {
        std::vector<std::string> keys;
        for (const auto& [key, def] : drawing().blocks) keys.push_back(key);
        return keys;
    }
    // The result as JSON text, or the error's text.
    std::string run(std::string_view command, const json& args) {
        auto r = s.execute(command, args);
        return r ? r->get().dump() : r.error().text();
    }
    json result(std::string_view command, const json& args) {
        auto r = s.execute(command, args);
        EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << r.error().text();
        return r ? r->get() : json();
    }
    static json hexes(std::initializer_list<Handle> handles) {
        json list = json::array();
        for (Handle h : handles) list.push_back(h.hex());
        return list;
    }
    static Handle handle_of(const json& text) {
        return Handle::parse_hex(text.get<std::string>()).value_or(Handle{});
    }
};

} // namespace zendral_engine::block_test
