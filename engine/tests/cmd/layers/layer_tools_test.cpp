// The layer tools on objects: LAYCUR moves objects to the current layer,
// LAYMCH to a named layer (made when missing), LAYMCUR makes an object's
// layer current.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "layer_objects_fixture.hpp"

namespace {

using zendral_engine::layer_test::json;
using zendral_engine::layer_test::LayerObjects;
using zendral_model::Handle;
using zendral_model::Space;
using Names = std::vector<std::string>;

TEST(LayerTools, ChangeToCurrentUsesClayerOrLayerZero) {
    LayerObjects t;
    t.layer("A");
    const Handle h1 = t.line("A");
    const Handle h2 = t.line("0", Space::paper("Layout1"));
    // Without CLAYER the target falls back to layer 0. h2 sits in paper space, so objects on
    // layouts are found too.
    t.setup().header.remove("CLAYER");
    // Objects already on the layer count too.
    EXPECT_EQ(t.run("laycur", {{"handles", {h1.hex(), h2.hex()}}}), (json{{"changed", 2}}));
    EXPECT_EQ(t.on(h1), "0");

    // CLAYER is used as it stands, without a check that such a layer exists.
    t.setup().header.set_str("CLAYER", "Nowhere");
    // The next call passes no handles, so the command works on the selection: h2 alone, hence a
    // count of 1.
    t.s.set_selection({h2});
    EXPECT_EQ(t.run("laycur"), (json{{"changed", 1}}));
    EXPECT_EQ(t.on(h2), "Nowhere");
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "A"}));
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Change to Current Layer");
}

TEST(LayerTools, NothingChosenChangesNothingButLayerMatchStillMakesItsLayer) {
    LayerObjects t;
    const auto before = t.pointer();
    EXPECT_EQ(t.run("laycur"), (json{{"changed", 0}}));
    EXPECT_EQ(t.run("laymch", {{"layer", "0"}}), (json{{"changed", 0}}));
    EXPECT_EQ(t.pointer(), before);
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());

    // The layer is made even with no object to move, so this call changes the drawing where the
    // one with the existing layer 0 did not.
    EXPECT_EQ(t.run("laymch", {{"layer", "New"}}), (json{{"changed", 0}}));
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "New"}));
}

TEST(LayerTools, LayerMatchStoresTheNameAsGivenAndMakesNoSecondRecord) {
    LayerObjects t;
    t.layer("Walls");
    const Handle h = t.line("0");
    // "walls" finds the record Walls without regard to case, so no layer is made, yet the object
    // stores the spelling from the command.
    EXPECT_EQ(t.run("laymch", {{"handles", {h.hex()}}, {"layer", "walls"}}),
              (json{{"changed", 1}}));
    EXPECT_EQ(t.on(h), "walls");
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Walls"}));

    // A layer it makes follows the rule of every new layer name: trimmed.
    t.run("laymch", {{"handles", {h.hex()}}, {"layer", "  Roof "}});
    EXPECT_EQ(t.on(h), "Roof");
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Walls", "Roof"}));
}

TEST(LayerTools, RefusalsLeaveEveryObjectWhereItWas) {
    LayerObjects t;
    t.layer("A");
    const Handle h1 = t.line("A");
    const Handle h2 = t.line("A");
    struct Case {
        const char* command;
        json args;
        std::string error;
    };
    // 0xFFFFF is the value of the text "FFFFF" used in the cases, so the handle's own formatting
    // supplies the expected wording.
    const std::string missing = "no such entity " + Handle{0xFFFFF}.debug();
    // `laymch` and `laycur` name the unknown entity in their error, while `laymcur` treats an
    // unknown handle the same as no object chosen.
    const Case cases[] = {
        {"laymch", {{"layer", 5}}, "invalid parameters for `laymch`: `layer` is required"},
        {"laymch",
         {{"handles", {h1.hex()}}},
         "invalid parameters for `laymch`: `layer` is required"},
        {"laymch", {{"layer", "a|b"}}, "invalid parameters for `laymch`: invalid layer name"},
        {"laymch",
         {{"layer", "two\nlines"}},
         "invalid parameters for `laymch`: invalid layer name"},
        {"laymch", {{"layer", "   "}}, "invalid parameters for `laymch`: invalid layer name"},
        // The two objects before the unknown one stay where they are, and no
        // layer is made.
        {"laymch", {{"handles", {h1.hex(), h2.hex(), "FFFFF"}}, {"layer", "B"}}, missing},
        {"laycur", {{"handles", {h1.hex(), h2.hex(), "FFFFF"}}}, missing},
        {"laycur",
         {{"handles", {true}}},
         "`handles`: true is not an object handle (a hex string such as \"1A2\")"},
        {"laymcur", {{"handles", {"FFFFF"}}}, "invalid parameters for `laymcur`: select an object"},
        {"laymcur", json::object(), "invalid parameters for `laymcur`: select an object"},
    };
    // The pointer is compared after each case, so a layer made or an object moved ahead of the
    // failure would show.
    const auto before = t.pointer();
    for (const Case& c : cases) {
        EXPECT_EQ(t.error(c.command, c.args), c.error) << c.command << " " << c.args.dump();
        EXPECT_EQ(t.pointer(), before) << c.command << " " << c.args.dump();
    }
    EXPECT_EQ(t.on(h1), "A");
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "A"}));
}

TEST(LayerTools, MakeObjectsLayerCurrentTakesTheFirstNameInByteOrder) {
    LayerObjects t;
    t.layer("B").frozen = true;
    t.layer("A").on = false;
    const Handle b = t.line("B");
    const Handle a = t.line("A");
    // This line's layer 0 would sort ahead of A. Since A wins, objects inside a block definition
    // are not counted. A also wins over B although its handle comes last.
    const Handle inside = t.block_line("Blk", "0");
    EXPECT_EQ(t.run("laymcur", {{"handles", {b.hex(), inside.hex(), a.hex()}}}),
              (json{{"message", "A is now the current layer."}}));
    EXPECT_EQ(t.header("CLAYER"), "A");
    // The layer's settings are not looked at and no snapshot is taken.
    EXPECT_FALSE(t.rec("A").on);
    EXPECT_EQ(t.header("ZENDRAL_LAYERP"), "(unset)");
}

} // namespace

namespace {

using zendral_engine::Input;

// A session with no prompt gives "(none)", so a command that ended too soon shows up as a plain
// mismatch.
std::string prompt_of(const zendral_engine::Session& s) {
    const auto p = s.current_prompt();
    return p ? p->message : std::string("(none)");
}

TEST(LayerTools, TypedLayerMatchSelectsThenAsksForTheLayer) {
    LayerObjects t;
    t.layer("Walls");
    const Handle h1 = t.line("0");
    const Handle h2 = t.line("0");
    // The count is taken after the setup. At the end it has grown by one, so the refused name
    // added no step and the whole move is undone in one.
    const std::size_t undo_before = t.s.docs[t.s.current].undo.size();
    ASSERT_TRUE(t.s.start("laymch"));
    EXPECT_EQ(prompt_of(t.s), "Select objects");
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{h1}}}));
    // Enter closes the selection, and the command goes on to ask for the layer.
    ASSERT_TRUE(t.s.input(Input{Input::Enter{}}));
    EXPECT_EQ(prompt_of(t.s), "Enter target layer name");

    // A refused name is reported and asked for again; nothing moved.
    ASSERT_TRUE(t.s.input(Input{Input::Text{"a|b"}}));
    EXPECT_EQ(t.s.history.back(), "LAYMCH: invalid layer name");
    EXPECT_EQ(prompt_of(t.s), "Enter target layer name");
    EXPECT_EQ(t.on(h1), "0");

    ASSERT_TRUE(t.s.input(Input{Input::Text{"Walls"}}));
    EXPECT_FALSE(t.s.running);
    EXPECT_EQ(t.on(h1), "Walls");
    // h2 started on the same layer but was not chosen, so it stays.
    EXPECT_EQ(t.on(h2), "0");
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), undo_before + 1);
    EXPECT_TRUE(t.s.selection().empty());
}

TEST(LayerTools, TypedLayerMatchTakesThePickFirstSelectionAndEndsOnAnEmptyOne) {
    LayerObjects t;
    const Handle h = t.line("0");
    // A selection made beforehand replaces the first question, so the command opens at the layer
    // name.
    t.s.set_selection({h});
    ASSERT_TRUE(t.s.start("laymch"));
    EXPECT_EQ(prompt_of(t.s), "Enter target layer name");
    ASSERT_TRUE(t.s.input(Input{Input::Text{"New"}}));
    EXPECT_EQ(t.on(h), "New");
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "New"}));

    // Enter at "Select objects" with nothing chosen ends without a change.
    const auto before = t.pointer();
    // The finished command has cleared the selection, so this second run starts by asking for
    // objects again.
    ASSERT_TRUE(t.s.start("laymch"));
    ASSERT_TRUE(t.s.input(Input{Input::Enter{}}));
    EXPECT_FALSE(t.s.running);
    EXPECT_EQ(t.pointer(), before);
}

} // namespace
