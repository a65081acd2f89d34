// Unloading and detaching references: what clearing takes away and what it
// leaves, an unloaded reference skipped by loading all and brought back by
// name, and detaching with every kind of dependent record and every place a
// block reference to the reference can stand.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xref_fixture.hpp"

namespace {

using namespace zendral_engine::xref_test;

std::vector<std::string> block_keys(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& [key, block] : d.blocks) out.push_back(key);
    return out;
}

template <class Table>
std::vector<std::string> names_of(const Table& table) {
    std::vector<std::string> out;
    for (const auto& record : table) out.push_back(record.name);
    return out;
}

void add_block(Drawing& d, const std::string& name, std::vector<zendral_model::Entity> entities = {}) {
    Block b = Block::make(name);
    for (auto& e : entities) b.entities.push(std::move(e));
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

TEST(XrefClear, DropsOnlyDefinitionsUnderTheDependentPrefix) {
    Drawing d = Drawing::new_metric();
    add_xref(d, "X", "x.dxf");
    for (const char* name : {"x|A", "X|B|C", "XY|A", "X", "Y|X", "X|"}) {
        if (d.blocks.contains(name)) continue;
        add_block(d, name);
    }
    // "Ä|A" is two bytes before the bar: a one-byte owner never matches it.
    add_block(d, "\xC3\x84|A");
    d.ensure_layer("X|Walls");

    load::clear(d, "X");
    EXPECT_EQ(block_keys(d), (std::vector<std::string>{"X", "XY|A", "Y|X", "\xC3\x84|A"}));
    // Path, dependent records and the definition itself stay.
    EXPECT_EQ(d.blocks.at("X")->path, "x.dxf");
    EXPECT_NE(d.layer("X|Walls"), nullptr);
}

TEST(XrefClear, AnEmptyReferenceIsNotCopied) {
    Drawing d = Drawing::new_metric();
    add_xref(d, "X", "x.dxf");
    const Block* before = d.blocks.at("X").get();
    const Drawing sharing = d;
    load::clear(d, "X");
    EXPECT_EQ(d.blocks.at("X").get(), before);
    // Marking it unloaded has to copy the shared definition, once.
    load::unload(d, "X");
    EXPECT_EQ(d.blocks.at("X")->xrefStatus, XrefStatus::unloaded);
    EXPECT_EQ(sharing.blocks.at("X")->xrefStatus, XrefStatus::notLoaded);
    const Block* marked = d.blocks.at("X").get();
    load::unload(d, "X");
    EXPECT_EQ(d.blocks.at("X").get(), marked);
}

TEST(XrefUnload, KeepsTheReferenceEmptyUntilItIsReloadedByName) {
    XrefSheet t;
    const std::string plan = t.write("plan.dxf", part({}, 2));
    Drawing& d = t.setup();
    add_xref(d, "Plan", "plan.dxf");
    ASSERT_TRUE(d.add(Space::model(), {}, insert_of("Plan")));
    ASSERT_TRUE(d.add(Space::model(), {}, insert_of("PLAN")));
    // A foreign block arrives as the dependent definition Plan|Door.
    Drawing with_block = part({}, 2);
    add_block(with_block, "Door", {{Handle{900}, {}, line_from({0, 0}, {1, 0})}});
    t.write("plan.dxf", with_block);
    ASSERT_EQ(t.load("Plan").front().status, XrefStatus::loaded);
    ASSERT_NE(t.block("Plan|Door"), nullptr);
    const std::shared_ptr<const Block> loaded_copy = t.drawing().blocks.at("Plan");

    load::unload(t.setup(), "Plan");
    const Block* b = t.block("Plan");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->entities.empty());
    EXPECT_EQ(b->xrefStatus, XrefStatus::unloaded);
    EXPECT_EQ(b->path, "plan.dxf");
    EXPECT_EQ(t.block("Plan|Door"), nullptr);
    EXPECT_NE(t.drawing().layer("Plan|Walls"), nullptr);
    EXPECT_EQ(t.drawing().model.size(), 2u);
    // Copy-on-write: a drawing sharing the old definition still sees it loaded.
    EXPECT_EQ(loaded_copy->entities.size(), 2u);
    EXPECT_EQ(loaded_copy->xrefStatus, XrefStatus::loaded);

    EXPECT_TRUE(load::load_all(t.setup(), t.host()).empty());
    EXPECT_TRUE(t.block("Plan")->entities.empty());
    EXPECT_EQ(t.block("Plan")->xrefStatus, XrefStatus::unloaded);

    EXPECT_EQ(t.load("plan").front().status, XrefStatus::loaded);
    EXPECT_EQ(t.block("Plan")->entities.size(), 2u);
    EXPECT_NE(t.block("Plan|Door"), nullptr);
}

TEST(XrefUnload, ANameWithoutDefinitionOnlyDropsItsDependentBlocks) {
    Drawing d = Drawing::new_metric();
    add_block(d, "Gone|A");
    add_block(d, "Other");
    d.ensure_layer("Gone|Walls");
    load::unload(d, "Gone");
    EXPECT_EQ(block_keys(d), (std::vector<std::string>{"Other"}));
    EXPECT_NE(d.layer("Gone|Walls"), nullptr);
}

// A host with the reference X, dependent records of every table in either
// case of X, look-alike records of the host's own, and block references to X
// (in any case) and to XY in model space, in both layouts and inside blocks.
struct DetachHost {
    Drawing d = Drawing::new_metric();
    std::shared_ptr<const Block> untouched;

    DetachHost() {
        add_xref(d, "X", "x.dxf");
        add_block(d, "X|Door");
        for (const char* layer : {"X|Walls", "XWalls", "x|Doors", "X"}) d.ensure_layer(layer);
        auto named = [](auto record, const char* name) {
            record.name = name;
            return record;
        };
        d.linetypes.push_back(named(d.linetypes.front(), "X|Dashed"));
        d.text_styles.push_back(named(d.text_styles.front(), "x|Notes"));
        d.text_styles.push_back(named(d.text_styles.front(), "XNotes"));
        d.dim_styles.push_back(named(d.dim_styles.front(), "X|Arch"));
        d.mleader_styles.push_back(named(d.mleader_styles.front(), "X|Callout"));
        d.table_styles.push_back(named(d.table_styles.front(), "X|Grid"));

        for (const char* name : {"X", "x", "XY", "X"}) EXPECT_TRUE(d.add(Space::model(), {}, insert_of(name)));
        EXPECT_TRUE(d.add(Space::model(), {}, line_from({0, 0}, {1, 1})));
        EXPECT_TRUE(d.add(Space::paper(d.layouts.at(0).name), {}, insert_of("X")));
        EXPECT_TRUE(d.add(Space::paper(d.layouts.at(1).name), {}, insert_of("x")));
        add_block(d, "Holder",
                  {{Handle{70000}, {}, insert_of("X")},
                   {Handle{70001}, {}, insert_of("XY")},
                   {Handle{70002}, {}, line_from({0, 0}, {2, 0})}});
        add_block(d, "Plain", {{Handle{70003}, {}, insert_of("XY")}});
        untouched = d.blocks.at("Plain");
    }
};

TEST(XrefDetach, RemovesTheReferenceItsRecordsAndEveryBlockReferenceToIt) {
    DetachHost h;
    const Drawing before = h.d;
    const std::vector<std::string> base_linetypes = names_of(before.linetypes);

    EXPECT_EQ(load::detach(h.d, "X"), 6u);

    EXPECT_EQ(block_keys(h.d), (std::vector<std::string>{"Holder", "Plain"}));
    EXPECT_EQ(h.d.layer("X|Walls"), nullptr);
    EXPECT_EQ(h.d.layer("x|Doors"), nullptr);
    EXPECT_NE(h.d.layer("XWalls"), nullptr);
    EXPECT_NE(h.d.layer("X"), nullptr);
    // The other records stay, in their order.
    std::vector<std::string> kept_linetypes = base_linetypes;
    std::erase(kept_linetypes, "X|Dashed");
    EXPECT_EQ(names_of(h.d.linetypes), kept_linetypes);
    EXPECT_EQ(h.d.text_styles.find("x|Notes"), nullptr);
    EXPECT_NE(h.d.text_styles.find("XNotes"), nullptr);
    EXPECT_EQ(h.d.dim_styles.find("X|Arch"), nullptr);
    EXPECT_EQ(h.d.mleader_styles.find("X|Callout"), nullptr);
    EXPECT_EQ(h.d.table_styles.find("X|Grid"), nullptr);

    // What is left in model space: the reference to XY and the line.
    ASSERT_EQ(h.d.model.size(), 2u);
    for (const auto& e : h.d.model.iter()) {
        if (const auto* i = e->kind.get<zendral_model::Insert>()) {
            EXPECT_EQ(i->block, "XY");
        }
    }
    EXPECT_TRUE(h.d.layouts.at(0).entities.empty());
    EXPECT_TRUE(h.d.layouts.at(1).entities.empty());
    EXPECT_EQ(h.d.blocks.at("Holder")->entities.size(), 2u);
    EXPECT_EQ(h.d.blocks.at("Holder")->entities.get(Handle{70000}), nullptr);
    // A definition that never inserted X is not copied.
    EXPECT_EQ(h.d.blocks.at("Plain"), h.untouched);
    // The drawing it was copied from is unchanged.
    EXPECT_EQ(before.blocks.at("Holder")->entities.size(), 3u);
    EXPECT_NE(before.layer("X|Walls"), nullptr);
}

TEST(XrefDetach, CountsEveryErasedReference) {
    struct Case {
        int in_model;
        int in_blocks;
    };
    for (const Case c : {Case{0, 0}, Case{3, 1}, Case{1, 3}}) {
        Drawing d = Drawing::new_metric();
        add_xref(d, "Site", "site.dxf");
        for (int i = 0; i < c.in_model; ++i) ASSERT_TRUE(d.add(Space::model(), {}, insert_of("Site")));
        for (int i = 0; i < c.in_blocks; ++i)
            add_block(d, "B" + std::to_string(i),
                      {{Handle{80000u + static_cast<std::uint64_t>(i)}, {}, insert_of("SITE")}});
        EXPECT_EQ(load::detach(d, "Site"), static_cast<std::uint64_t>(c.in_model + c.in_blocks))
            << c.in_model << " + " << c.in_blocks;
        EXPECT_EQ(d.model.size(), 0u);
        for (const auto& [key, block] : d.blocks) EXPECT_TRUE(block->entities.empty()) << key;
    }
}

TEST(XrefDetach, ANameWithoutDefinitionStillDropsWhatCarriesItsName) {
    DetachHost h;
    h.d.blocks.erase("X");
    EXPECT_EQ(load::detach(h.d, "X"), 6u);
    EXPECT_EQ(h.d.layer("X|Walls"), nullptr);
    EXPECT_EQ(h.d.blocks.count("X|Door"), 0u);
    // Detaching again finds nothing more.
    EXPECT_EQ(load::detach(h.d, "X"), 0u);
}

} // namespace
