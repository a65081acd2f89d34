// XBIND by JSON and typed: dependent symbols copied under X$0$ names with
// what they use, the dependent originals kept, a second run changing
// nothing, blocks rebuilt with new handles and bound names, the refusals
// that leave the drawing as it was, and the typed prompts.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/xref/bind.hpp"
#include "xref_fixture.hpp"
#include "zendral_model/entity/leader.hpp"

namespace xbind_test {

using namespace zendral_engine::xref_test;
namespace bind = zendral_engine::cmd::xref::bind;
using bind::Sym;
using zendral_model::Entity;

// The JSON command puts this prefix before each refusal. The typed command and bind::xbind_in give
// the bare message, so their tests compare without it.
const std::string kXbindBad = "invalid parameters for `xbind`: ";

// The handle is the caller's choice and is not drawn from the drawing's counter, so entities
// placed in one block need different numbers.
Entity bound_line(std::uint64_t handle, const std::string& layer, const std::string& linetype = "ByLayer") {
    zendral_model::Common c;
    c.layer = layer;
    c.linetype = linetype;
    return {Handle{handle}, c, line_from({0, 0}, {1, 0})};
}

// Writes straight into the block map: an existing definition of that name is replaced, and
// next_handle is not advanced for the entities passed in.
void define_block(Drawing& d, const std::string& name, std::vector<Entity> entities) {
    Block b = Block::make(name);
    for (auto& e : entities) b.entities.push(std::move(e));
    d.blocks[name] = std::make_shared<Block>(std::move(b));
}

// Returns copies of the names, so a list taken before a run can still be compared after the run
// has changed the table.
template <class Table>
std::vector<std::string> record_names(const Table& table) {
    std::vector<std::string> out;
    for (const auto& record : table) out.push_back(record.name);
    return out;
}

// The host as the import of a loaded reference X leaves it: the layer
// X|Walls drawing with X|Dashed, the nested reference's layer X|B|Pipes, the
// text style X|Notes that the dimension style X|Arch uses, the blocks
// X|Door and X|Fitting (which inserts X|Door on X|B|Pipes), X|Callout
// holding a multileader of the style X|Big, and X|Loop that inserts itself.
// Y is a reference that was unloaded after its import; Plain is the host's.
void build_xbind_host(Drawing& d) {
    add_xref(d, "X", "x.dxf");
    // No load runs here. The status is set by hand, because binding refuses names whose reference
    // is not loaded. make_mut gives write access to a definition that is held as shared and const.
    zendral_model::make_mut(d.blocks.at("X")).xrefStatus = XrefStatus::loaded;
    add_xref(d, "Y", "y.dxf");
    // Y|Walls below is a real layer, so a request for it gets past name matching and fails on this
    // status alone.
    zendral_model::make_mut(d.blocks.at("Y")).xrefStatus = XrefStatus::unloaded;

    // A copy by value, so the renaming below does not touch the host's own linetype.
    auto dashed = d.linetypes.back();
    dashed.name = "X|Dashed";
    d.linetypes.push_back(dashed);
    zendral_model::Layer walls = zendral_model::Layer::make("X|Walls");
    walls.linetype = "X|Dashed";
    d.layers.push_back(walls);
    // There is no definition called X|B in this host, yet the layer can be bound: the loaded
    // reference that counts is X, the part before the first bar.
    d.layers.push_back(zendral_model::Layer::make("X|B|Pipes"));
    d.layers.push_back(zendral_model::Layer::make("Y|Walls"));
    d.layers.push_back(zendral_model::Layer::make("Plain"));
    auto notes = d.text_styles.front();
    notes.name = "X|Notes";
    d.text_styles.push_back(notes);
    auto arch = d.dim_styles.front();
    arch.name = "X|Arch";
    // Spelled in lower case on purpose, while the record is X|Notes. The lookup has to ignore
    // case, and the spelling shows up again in the bound name.
    arch.textStyle = "x|notes";
    d.dim_styles.push_back(arch);
    zendral_model::MLeaderStyle big;
    big.name = "X|Big";
    d.mleader_styles.push_back(big);

    // The line names X|Dashed itself and also reaches it through the linetype of X|Walls, so
    // binding this block meets the same linetype twice.
    define_block(d, "X|Door", {bound_line(500, "X|Walls", "X|Dashed")});
    define_block(d, "X|Fitting",
              {bound_line(510, "X|B|Pipes"), Entity{Handle{511}, {}, zendral_engine::xref_test::insert_of("X|Door", {2, 0})}});
    // A multileader style is not a kind that can be bound, so X|Callout is found and accepted by
    // name and fails only when its contents are bound.
    zendral_model::MLeader callout;
    callout.style = "X|Big";
    define_block(d, "X|Callout", {Entity{Handle{520}, {}, EntityKind{callout}}});
    define_block(d, "X|Loop", {Entity{Handle{530}, {}, zendral_engine::xref_test::insert_of("X|Loop")}});
}

// The host is built in the constructor, so every test, and every case that declares its own
// XbindHost, starts with nothing bound.
struct XbindHost : XrefSheet {
    XbindHost() {
        build_xbind_host(setup());
        h.echoed();
    }
    json run(const json& args) { return file_test::ok(s, "xbind", args); }
};

TEST(XbindJson, BindsEveryDependentLayerWithItsLinetype) {
    XbindHost t;
    const std::size_t layers = t.drawing().layers.size();
    // The star also spans a further bar, so X|* takes in X|B|Pipes as well as X|Walls. The answer
    // lists only the layers that matched: X$0$Dashed is created too but is neither listed nor
    // counted, hence 2 symbols for three new records.
    const json r = t.run(json{{"type", "layer"}, {"names", "X|*"}});
    EXPECT_EQ(r, (json{{"bound", json::array({"X$0$Walls", "X$0$B$0$Pipes"})}}));
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"2 symbol(s) bound."}));
    const Drawing& d = t.drawing();
    ASSERT_EQ(d.layers.size(), layers + 2);
    EXPECT_EQ(d.layers.back().name, "X$0$B$0$Pipes");
    ASSERT_NE(d.layer("X$0$Walls"), nullptr);
    // The copy must point at the bound linetype; with X|Dashed it would still depend on the
    // reference.
    EXPECT_EQ(d.layer("X$0$Walls")->linetype, "X$0$Dashed");
    EXPECT_EQ(d.linetypes.back().name, "X$0$Dashed");
    // The dependent symbols stay and keep following the reference.
    ASSERT_NE(d.layer("X|Walls"), nullptr);
    EXPECT_EQ(d.layer("X|Walls")->linetype, "X|Dashed");
    EXPECT_NE(d.linetype("X|Dashed"), nullptr);
    EXPECT_TRUE(d.blocks.at("X")->path.has_value());

    // A second run finds every name bound and changes nothing.
    const auto first_layers = record_names(d.layers);
    const auto first_linetypes = record_names(d.linetypes);
    // The type word is trimmed and read in any case, as is the pattern. The answer equals the
    // first one because names already bound are still reported, spelled after the records and not
    // after the pattern.
    EXPECT_EQ(t.run(json{{"type", " LA "}, {"names", "x|*"}}), r);
    // The drawing is fetched again because d was taken before the second run and may not show its
    // result.
    EXPECT_EQ(record_names(t.drawing().layers), first_layers);
    EXPECT_EQ(record_names(t.drawing().linetypes), first_linetypes);

    // Each run is one undo step.
    ASSERT_TRUE(t.s.undo());
    // The first undo takes back the second run, although that run added no names; this one removes
    // the bound copies.
    ASSERT_TRUE(t.s.undo());
    EXPECT_EQ(t.drawing().layer("X$0$Walls"), nullptr);
    EXPECT_EQ(t.drawing().linetype("X$0$Dashed"), nullptr);
}

TEST(XbindJson, TypeWordsAndNameLists) {
    struct Case {
        json args;
        json bound;
    };
    // Entries of a name array that are not strings are passed over, as the 5 shows. A name string
    // is split at commas, trimmed and rid of empty parts, so " x|dashed ,, nothing" leaves two
    // patterns. A pattern without a match is no error as long as another one matches.
    const std::vector<Case> cases = {
        {json{{"type", "LT"}, {"names", json::array({"X|Dashed", 5})}}, json::array({"X$0$Dashed"})},
        {json{{"type", "ltype"}, {"names", " x|dashed ,, nothing"}}, json::array({"X$0$Dashed"})},
        {json{{"type", "s"}, {"names", "X|Notes"}}, json::array({"X$0$Notes"})},
        // The dimension style's text style comes along.
        {json{{"type", "dimstyle"}, {"names", "*Arch"}}, json::array({"X$0$Arch"})},
        {json{{"type", "B"}, {"names", "X|Door"}}, json::array({"X$0$Door"})},
    };
    for (const Case& c : cases) {
        XbindHost t;
        EXPECT_EQ(t.run(c.args), (json{{"bound", c.bound}})) << c.args.dump();
    }
    XbindHost t;
    t.run(json{{"type", "d"}, {"names", "X|Arch"}});
    ASSERT_NE(t.drawing().dim_style("X$0$Arch"), nullptr);
    // The new name is made from the name as the dimension style gives it.
    EXPECT_EQ(t.drawing().dim_style("X$0$Arch")->textStyle, "x$0$notes");
    // The record takes its name from X|Notes, while the dimension style says x$0$notes. The two
    // differ in case only, which name lookup ignores.
    EXPECT_NE(t.drawing().text_style("X$0$Notes"), nullptr);
    EXPECT_EQ(t.drawing().dim_style("X|Arch")->textStyle, "x|notes");
}

TEST(XbindJson, ABlockBindsWhatItsContentsUseAndGetsNewHandles) {
    XbindHost t;
    // Read before the run, so that a handle at or above it must have been given out afterwards.
    const std::uint64_t next = t.drawing().next_handle;
    const json r = t.run(json{{"type", "block"}, {"names", "X|Fitting"}});
    EXPECT_EQ(r, (json{{"bound", json::array({"X$0$Fitting"})}}));
    const Drawing& d = t.drawing();
    // Dependencies are followed through nested blocks: X|Fitting inserts X|Door, whose line lies
    // on X|Walls, which draws with X|Dashed. Only X|Fitting was asked for, so only its new name is
    // in the answer.
    EXPECT_NE(d.layer("X$0$B$0$Pipes"), nullptr);
    EXPECT_NE(d.layer("X$0$Walls"), nullptr);
    EXPECT_NE(d.linetype("X$0$Dashed"), nullptr);

    ASSERT_TRUE(d.blocks.contains("X$0$Fitting"));
    const Block& fitting = *d.blocks.at("X$0$Fitting");
    EXPECT_FALSE(fitting.path.has_value());
    ASSERT_EQ(fitting.entities.size(), 2u);
    const auto& items = fitting.entities.iter();
    std::vector<const Entity*> es;
    for (const auto& e : items) es.push_back(e.get());
    // Entities keep their order in the copy: the line first, then the insert.
    EXPECT_EQ(es[0]->common.layer, "X$0$B$0$Pipes");
    ASSERT_NE(es[1]->kind.get<zendral_model::Insert>(), nullptr);
    EXPECT_EQ(es[1]->kind.get<zendral_model::Insert>()->block, "X$0$Door");
    for (const Entity* e : es) EXPECT_GE(e->handle.value, next);
    EXPECT_NE(es[0]->handle, es[1]->handle);

    ASSERT_TRUE(d.blocks.contains("X$0$Door"));
    const Entity& door_line = **d.blocks.at("X$0$Door")->entities.iter().begin();
    EXPECT_EQ(door_line.common.layer, "X$0$Walls");
    EXPECT_EQ(door_line.common.linetype, "X$0$Dashed");
    // The originals are untouched.
    EXPECT_EQ(d.blocks.at("X|Fitting")->entities.get(Handle{510})->get()->common.layer, "X|B|Pipes");
}

TEST(XbindJson, RefusalsLeaveTheDrawingAsItWas) {
    XbindHost t;
    // The type is checked before the names, so an empty object is refused for its type. A lone "l"
    // is refused, since layer and linetype both start with it. Plain and 0 are layers but not
    // dependent ones, so they count as no match, and the message quotes the list as it was given.
    const std::vector<std::pair<json, std::string>> cases = {
        {json::object(), kXbindBad + "`type` must be block, dimstyle, layer, linetype or style"},
        {json{{"type", "l"}, {"names", "X|Walls"}},
         kXbindBad + "`type` must be block, dimstyle, layer, linetype or style"},
        {json{{"type", 3}, {"names", "X|Walls"}},
         kXbindBad + "`type` must be block, dimstyle, layer, linetype or style"},
        {json{{"type", "layer"}}, kXbindBad + "`names` is required"},
        {json{{"type", "layer"}, {"names", 4}}, kXbindBad + "`names` is required"},
        {json{{"type", "layer"}, {"names", "Plain,0"}},
         kXbindBad + "no xref-dependent symbol matches \"Plain,0\""},
        {json{{"type", "layer"}, {"names", json::array()}}, kXbindBad + "no xref-dependent symbol matches \"\""},
        {json{{"type", "layer"}, {"names", "Y|Walls"}}, kXbindBad + "xref \"Y\" is not loaded"},
        // X|Door binds first; the failure of X|Callout takes it back too.
        {json{{"type", "block"}, {"names", "X|Door,X|Callout"}},
         kXbindBad + "only blocks, dimension styles, layers, linetypes and text styles can be bound"},
        {json{{"type", "block"}, {"names", "X|Loop"}}, kXbindBad + "blocks are nested too deeply"},
    };
    for (const auto& [args, message] : cases) {
        const auto before = t.s.docs[0].drawing;
        EXPECT_EQ(file_test::error_of(t.s, "xbind", args), message) << args.dump();
        // Compares pointers: a refused command must leave the document on the very same drawing,
        // not on an equal copy.
        EXPECT_EQ(t.s.docs[0].drawing, before) << args.dump();
    }
    EXPECT_FALSE(t.drawing().blocks.contains("X$0$Door"));
    EXPECT_TRUE(t.h.echoed().empty());
}

TEST(XbindIn, NamesThatCannotBeBound) {
    Drawing d = Drawing::new_metric();
    build_xbind_host(d);
    // The checks run in order: a name needs text on both sides of the bar, then its reference must
    // be loaded, then the symbol must exist in the table of the kind asked for. Plain is a layer
    // and no reference, yet it gets the same "not loaded" message as the undefined Z.
    const std::vector<std::tuple<Sym, std::string, std::string>> cases = {
        {Sym::Layer, "Plain", "\"Plain\" is not an xref-dependent name"},
        {Sym::Layer, "X|", "\"X|\" is not an xref-dependent name"},
        {Sym::Layer, "|Walls", "\"|Walls\" is not an xref-dependent name"},
        {Sym::Layer, "Z|Walls", "xref \"Z\" is not loaded"},
        {Sym::Layer, "Plain|Walls", "xref \"Plain\" is not loaded"},
        {Sym::Layer, "X|Nothing", "no symbol \"X|Nothing\""},
        {Sym::Linetype, "X|Walls", "no symbol \"X|Walls\""},
        {Sym::MLeaderStyle, "X|Big",
         "only blocks, dimension styles, layers, linetypes and text styles can be bound"},
    };
    for (const auto& [sym, name, message] : cases) {
        auto r = bind::xbind_in(d, sym, name, 0);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error(), message) << name;
    }
    // The last argument is the nesting depth, and 16 is the deepest allowed. X|B|Pipes succeeds
    // there because it needs nothing further, while X|Walls would have to bind X|Dashed at 17. The
    // same limit ends the endless descent into X|Loop.
    EXPECT_EQ(bind::xbind_in(d, Sym::Layer, "X|Walls", 17).error(), "blocks are nested too deeply");
    EXPECT_EQ(*bind::xbind_in(d, Sym::Layer, "X|B|Pipes", 16), "X$0$B$0$Pipes");
    // At the deepest level a layer cannot bring its linetype along.
    EXPECT_EQ(bind::xbind_in(d, Sym::Layer, "X|Walls", 16).error(), "blocks are nested too deeply");
}

TEST(XbindJson, BindsALayerALoadBroughtIn) {
    XrefSheet t;
    t.write("a.dxf", part());
    file_test::ok(t.s, "xattach", json{{"path", "a.dxf"}});
    // The request is in capitals, but the new name follows the layer record a|Walls.
    const json r = file_test::ok(t.s, "xbind", json{{"type", "layer"}, {"names", "A|WALLS"}});
    EXPECT_EQ(r, (json{{"bound", json::array({"a$0$Walls"})}}));
    EXPECT_NE(t.drawing().layer("a$0$Walls"), nullptr);
    EXPECT_NE(t.drawing().layer("a|Walls"), nullptr);
}

TEST(XbindTyped, AsksForTheTypeThenTheNames) {
    XbindHost t;
    t.type({"xbind"});
    EXPECT_EQ(t.h.prompt(), "XBIND Enter symbol type to bind or [Block/Dimstyle/LAyer/LType/Style]:");
    t.type({"zz"});
    EXPECT_EQ(t.h.echoed().back(), "Invalid option keyword.");
    // The wrong keyword did not end the command: this answer still goes to the type prompt.
    t.type({"la"});
    EXPECT_EQ(t.h.prompt(), "XBIND Enter dependent layer name(s):");
    // An empty answer ends with nothing bound.
    const auto before = t.s.docs[0].drawing;
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[0].drawing, before);

    // The short name xb starts the same command, and the type can follow at once as its first
    // answer.
    t.type({"xb", "LT"});
    EXPECT_EQ(t.h.prompt(), "XBIND Enter dependent linetype name(s):");
    t.type({"X|Dashed"});
    EXPECT_EQ(t.h.echoed().back(), "1 symbol(s) bound.");
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_NE(t.drawing().linetype("X$0$Dashed"), nullptr);

    // A refusal echoes its message alone and ends.
    t.type({"-xbind", "b", "X|Callout"});
    EXPECT_EQ(t.h.echoed().back(),
              "only blocks, dimension styles, layers, linetypes and text styles can be bound");
    EXPECT_EQ(t.h.prompt(), "Command:");

    // Enter at the type prompt cancels.
    t.type({"xbind", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.h.echoed().back(), "*Cancel*");
}

} // namespace xbind_test
