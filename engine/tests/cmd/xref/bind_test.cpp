// Binding references of both naming types: the names every kind of dependent
// symbol gets, taken names skipped ignoring case, dependent symbols merged
// into the host's own under the insert type, the reference block and the
// bound blocks rebuilt, and the refusals that leave the drawing as it was.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/xref/bind.hpp"
#include "xref_fixture.hpp"

namespace {

using namespace zendral_engine::xref_test;
namespace bind = zendral_engine::cmd::xref::bind;
using bind::Sym;
using zendral_model::Entity;

Entity line_on(std::uint64_t handle, const std::string& layer, const std::string& linetype = "ByLayer") {
    zendral_model::Common c;
    c.layer = layer;
    c.linetype = linetype;
    return {Handle{handle}, c, line_from({0, 0}, {1, 0})};
}

void put_block(Drawing& d, const std::string& name, std::vector<Entity> entities) {
    Block b = Block::make(name);
    for (auto& e : entities) b.entities.push(std::move(e));
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

template <class T>
T named(T record, const std::string& name) {
    record.name = name;
    return record;
}

// A host holding the loaded reference X as the import leaves it: X's drawing
// had a layer Walls, a linetype Dashed, a block Door and a nested reference B
// with a layer Pipes. The host's own layer Host draws with X|Dashed.
Drawing loaded_host(bool overlay = false) {
    Drawing d = Drawing::new_metric();
    add_xref(d, "X", "x.dxf", overlay);
    d.linetypes.push_back(named(d.linetypes.back(), "X|Dashed"));
    zendral_model::Layer walls = zendral_model::Layer::make("X|Walls");
    walls.linetype = "X|Dashed";
    d.layers.push_back(walls);
    d.layers.push_back(zendral_model::Layer::make("X|B|Pipes"));
    zendral_model::Layer host = zendral_model::Layer::make("Host");
    host.linetype = "x|dashed";
    d.layers.push_back(host);
    put_block(d, "X|Door", {line_on(500, "X|Walls", "X|Dashed")});
    put_block(d, "X|B", {line_on(510, "X|B|Pipes")});
    {
        Block x = *d.blocks.at("X");
        x.xrefStatus = XrefStatus::loaded;
        x.entities.push(line_on(400, "X|Walls", "X|Dashed"));
        x.entities.push({Handle{401}, {}, insert_of("X|Door")});
        x.entities.push({Handle{402}, {}, insert_of("X|B")});
        x.entities.push(line_on(403, "0", "Continuous"));
        d.blocks["X"] = std::make_shared<Block>(std::move(x));
    }
    EXPECT_TRUE(d.add(Space::model(), {}, insert_of("X")));
    return d;
}

std::vector<std::string> dependent_left(const Drawing& d) {
    std::vector<std::string> out;
    for (Sym sym : {Sym::Layer, Sym::Linetype, Sym::Block})
        for (const std::string& n : bind::names(d, sym))
            if (load::has_dependent_prefix(n, "X")) out.push_back(n);
    return out;
}

const Entity& entity(const Drawing& d, const std::string& block, std::uint64_t handle) {
    const zendral_model::EntityPtr* e = d.blocks.at(block)->entities.get(Handle{handle});
    EXPECT_NE(e, nullptr) << block << " " << handle;
    return **e;
}

std::string block_of(const Entity& e) {
    const auto* i = e.kind.get<zendral_model::Insert>();
    return i ? i->block : std::string("(not a block reference)");
}

TEST(XrefBind, GivesEveryDependentSymbolANameOfItsOwn) {
    struct Case {
        bool insert;
        std::string walls, dashed, door, b, pipes;
    };
    const std::vector<Case> cases = {
        {false, "X$0$Walls", "X$0$Dashed", "X$0$Door", "X$0$B", "X$0$B$0$Pipes"},
        {true, "Walls", "Dashed", "Door", "B", "B$0$Pipes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert ? "insert type" : "bind type");
        Drawing d = loaded_host();
        const Drawing before = d;
        ASSERT_TRUE(bind::bind(d, "X", c.insert));

        EXPECT_TRUE(dependent_left(d).empty());
        const Block& x = *d.blocks.at("X");
        EXPECT_FALSE(x.path);
        EXPECT_EQ(x.xrefStatus, XrefStatus::notLoaded);
        ASSERT_EQ(x.entities.size(), 4u);
        EXPECT_EQ(entity(d, "X", 400).common.layer, c.walls);
        EXPECT_EQ(entity(d, "X", 400).common.linetype, c.dashed);
        EXPECT_EQ(block_of(entity(d, "X", 401)), c.door);
        EXPECT_EQ(block_of(entity(d, "X", 402)), c.b);
        // Symbols that were never dependent keep their names.
        EXPECT_EQ(entity(d, "X", 403).common.layer, "0");
        EXPECT_EQ(entity(d, "X", 403).common.linetype, "Continuous");

        // The bound blocks are ordinary blocks using the new names.
        EXPECT_EQ(d.blocks.at(c.door)->name, c.door);
        EXPECT_EQ(entity(d, c.door, 500).common.layer, c.walls);
        EXPECT_EQ(entity(d, c.b, 510).common.layer, c.pipes);

        // Renamed records keep their place and their settings.
        const auto walls_at = d.layers.index_of(c.walls);
        ASSERT_TRUE(walls_at);
        EXPECT_EQ(*walls_at, *before.layers.index_of("X|Walls"));
        EXPECT_EQ(d.layers[*walls_at].linetype, c.dashed);
        EXPECT_NE(d.linetypes.find(c.dashed), nullptr);
        EXPECT_EQ(d.layer("Host")->linetype, c.dashed);

        // The model space reference still names X; the copy it came from is
        // still a loaded reference.
        EXPECT_EQ(block_of(**d.model.iter().begin()), "X");
        EXPECT_EQ(before.blocks.at("X")->path, "x.dxf");
        EXPECT_NE(before.layer("X|Walls"), nullptr);
    }
}

TEST(XrefBind, BindTypeSkipsNamesTheHostHasInAnyCase) {
    Drawing d = loaded_host();
    d.ensure_layer("x$0$walls");
    d.ensure_layer("X$1$WALLS");
    put_block(d, "x$0$door", {});
    ASSERT_TRUE(bind::bind(d, "X", false));
    EXPECT_NE(d.layer("X$2$Walls"), nullptr);
    EXPECT_EQ(d.layer("X$2$Walls")->name, "X$2$Walls");
    EXPECT_EQ(entity(d, "X", 400).common.layer, "X$2$Walls");
    EXPECT_EQ(block_of(entity(d, "X", 401)), "X$1$Door");
    EXPECT_TRUE(d.blocks.at("x$0$door")->entities.empty());
}

TEST(XrefBind, InsertTypeMergesIntoTheHostsOwnSymbols) {
    Drawing d = loaded_host();
    zendral_model::Layer host_walls = zendral_model::Layer::make("WALLS");
    d.layers.push_back(host_walls);
    put_block(d, "Door", {line_on(600, "0")});
    const std::shared_ptr<const Block> host_door = d.blocks.at("Door");
    const std::size_t layers_before = d.layers.size();

    ASSERT_TRUE(bind::bind(d, "X", true));
    EXPECT_TRUE(dependent_left(d).empty());
    EXPECT_EQ(d.layers.size(), layers_before - 1);
    EXPECT_EQ(d.layer("Walls")->name, "WALLS");
    // Names are compared ignoring case, so "Walls" is the host's WALLS.
    EXPECT_EQ(entity(d, "X", 400).common.layer, "Walls");
    EXPECT_EQ(d.layer(entity(d, "X", 400).common.layer), d.layer("WALLS"));
    // The dependent Door is dropped; X now inserts the host's, which is not rebuilt.
    EXPECT_EQ(block_of(entity(d, "X", 401)), "Door");
    EXPECT_EQ(d.blocks.at("Door"), host_door);
    // Without a host symbol of that name the dependent one takes it.
    EXPECT_EQ(entity(d, "B", 510).common.layer, "B$0$Pipes");
}

TEST(XrefBind, FindsTheReferenceInAnyCaseAndBindsALoadedOverlay) {
    Drawing d = loaded_host(true);
    ASSERT_TRUE(bind::bind(d, "x", false));
    const Block& x = *d.blocks.at("X");
    EXPECT_FALSE(x.overlay);
    EXPECT_FALSE(x.path);
    EXPECT_EQ(entity(d, "X", 400).common.layer, "X$0$Walls");
}

TEST(XrefBind, RefusesWhatIsNotALoadedReferenceAndChangesNothing) {
    struct Case {
        std::string name;
        std::optional<XrefStatus> status; // set on X before binding
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Nowhere", std::nullopt, "no xref \"Nowhere\""},
        {"plain", std::nullopt, "\"plain\" is not an xref"},
        {"x", XrefStatus::unloaded, "xref \"x\" is not loaded"},
        {"X", XrefStatus::notFound, "xref \"X\" is not loaded"},
        {"X", XrefStatus::unresolved, "xref \"X\" is not loaded"},
        {"X", XrefStatus::notLoaded, "xref \"X\" is not loaded"},
    };
    for (const Case& c : cases) {
        Drawing d = loaded_host();
        put_block(d, "Plain", {});
        if (c.status) zendral_model::make_mut(d.blocks.at("X")).xrefStatus = *c.status;
        const Drawing before = d;
        auto r = bind::bind(d, c.name, false);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.message);
        EXPECT_EQ(d.blocks, before.blocks) << c.name;
        EXPECT_EQ(bind::names(d, Sym::Layer), bind::names(before, Sym::Layer));
    }
}

TEST(XrefBind, ASymbolNamedByTheBarePrefixNeverGetsAnEmptyName) {
    Drawing d = loaded_host();
    d.ensure_layer("X|");
    ASSERT_TRUE(bind::bind(d, "X", true));
    EXPECT_NE(d.layer("X$0$"), nullptr);
    EXPECT_EQ(d.layer(""), nullptr);
}

TEST(XrefBind, RenameMapIgnoresCaseAndKind) {
    bind::RenameMap m;
    m.record(Sym::Layer, "X|Walls", "X$0$Walls");
    EXPECT_EQ(m.lookup(Sym::Layer, "x|WALLS"), "X$0$Walls");
    EXPECT_EQ(m.lookup(Sym::Linetype, "X|Walls"), std::nullopt);
    EXPECT_EQ(m.lookup(Sym::Layer, "X|Wall"), std::nullopt);
}

TEST(XrefBind, BindsAReferenceLoadedFromItsFile) {
    XrefSheet t;
    const std::string b = t.write("b.dxf", part());
    (void)b;
    t.write("x.dxf", part({{"B", "b.dxf"}}));
    add_xref(t.setup(), "Site", "x.dxf");
    ASSERT_EQ(t.load("Site").front().status, XrefStatus::loaded);
    ASSERT_NE(t.block("Site|B"), nullptr);
    ASSERT_TRUE(bind::bind(t.setup(), "Site", false));
    EXPECT_EQ(t.block("Site|B"), nullptr);
    ASSERT_NE(t.block("Site$0$B"), nullptr);
    for (const auto& e : t.block("Site$0$B")->entities.iter())
        EXPECT_EQ(e->common.layer, "Site$0$B$0$Walls");
    EXPECT_FALSE(t.block("Site")->path);
}

} // namespace
