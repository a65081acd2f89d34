// A drawing with blocks to insert: definitions built straight into the
// drawing (with attribute definitions where a test needs them), JSON runs of
// INSERT and short ways to read the references back.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::insert_test {

using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Attrib;
using zendral_model::Block;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Vec3;

inline EntityKind attdef(std::string tag, std::string prompt, std::string fallback, Vec2 at,
                         bool constant = false) {
    Attrib a;
    a.tag = std::move(tag);
    a.prompt = std::move(prompt);
    a.text.value = std::move(fallback);
    a.text.insert = {at.x, at.y, 0.0};
    a.text.height = 2.5;
    a.constant = constant;
    return EntityKind{std::move(a)};
}

inline EntityKind insert_of(std::string block, Vec2 at = {}) {
    Insert i;
    i.block = std::move(block);
    i.insert = {at.x, at.y, 0.0};
    return EntityKind{std::move(i)};
}

struct InsertSheet : edit_test::Sheet {
    // Stores a definition under `name`, its entities taking handles from the
    // drawing's counter.
    void block(const std::string& name, Vec3 base, std::vector<EntityKind> contents) {
        zendral_model::Drawing& d = setup();
        Block b = Block::make(name);
        b.base = base;
        for (EntityKind& k : contents) {
            b.entities.push(Entity{Handle{d.next_handle++}, {}, std::move(k)});
        }
        d.blocks[name] = std::make_shared<Block>(std::move(b));
    }
    // "Door": a line from its base (1, 0) to (3, 0) and the attributes WIDTH
    // (asked "Door width", 900) and MAKER (no prompt, "ACME") at (2, 1), and a
    // constant FIXED.
    void door() {
        block("Door", {1, 0, 0},
              {edit_test::line_kind({1, 0}, {3, 0}), attdef("WIDTH", "Door width", "900", {2, 1}),
               attdef("FIXED", "", "K", {2, 2}, true), attdef("MAKER", "", "ACME", {2, 3})});
    }

    json run(const json& args) {
        auto r = s.execute("insert", args);
        EXPECT_TRUE(r.ok()) << args.dump() << ": " << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }
    std::string fails(const json& args) {
        auto r = s.execute("insert", args);
        return r.ok() ? "no error" : r.error().text();
    }

    // The references of model space, in draw order.
    std::vector<Insert> references() const {
        std::vector<Insert> out;
        for (const zendral_model::EntityPtr& e : drawing().model.iter()) {
            if (const auto* i = e->kind.get<Insert>()) out.push_back(*i);
        }
        return out;
    }
    // The only reference of model space.
    Insert only_reference() const {
        const std::vector<Insert> all = references();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Insert{} : all.front();
    }
    const Block* def(const std::string& name) const {
        const auto* b = drawing().block(name);
        return b ? b->get() : nullptr;
    }
    // tag=value of each attribute, in order.
    static std::vector<std::string> values(const Insert& ref) {
        std::vector<std::string> out;
        for (const Attrib& a : ref.attribs) out.push_back(a.tag + "=" + a.text.value);
        return out;
    }
};

} // namespace zendral_engine::insert_test
