// The typed LAYER command: its option prompt and every step, answers that
// are refused and asked again, name lists with wildcards, the current
// layer's special cases, refusals of the runners shown in their own words,
// and the listing.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/layers/layer_prompts.hpp"
#include "layer_cmd_fixture.hpp"

namespace zendral_engine::layer_test {

using zendral_color::Color;
using zendral_model::Lineweight;
using Lines = std::vector<std::string>;

namespace {

// A drawing with layers 0 (current), Walls, Wall2 and Doors, the -LAYER
// command started and its first lines read.
struct Typed : LayerSheet {
    Typed() {
        add_layer("Walls");
        add_layer("Wall2");
        add_layer("Doors");
        setup().header.set_str("CLAYER", "0");
        type({"-layer"});
        // The result is thrown away because echoed() hands over only the lines since its last
        // call. Without this read, the command's opening lines would turn up in the first exact
        // comparison of a test.
        h.echoed();
    }
    // Whether the command is still at its option prompt.
    bool at_option() const { return h.prompt().starts_with("LAYER Enter an option or ["); }
};

} // namespace

TEST(LayerTyped, StartsFromEveryNameAndSaysWhichLayerIsCurrent) {
    // "LA" is there for case. Each name gets its own LayerSheet, so a command still running from
    // one name cannot swallow the next.
    for (const char* name : {"layer", "la", "layers", "-layer", "LA"}) {
        LayerSheet sh;
        sh.setup().header.set_str("CLAYER", "0");
        sh.type({name});
        EXPECT_EQ(sh.h.echoed().back(), "Current layer:  \"0\"") << name;
        EXPECT_EQ(sh.h.prompt(),
                  "LAYER Enter an option or [?/Make/Set/New/Rename/ON/OFF/Color/Ltype/LWeight/"
                  "TRansparency/MATerial/Plot/Freeze/Thaw/LOck/Unlock/stAte/Description/"
                  "rEconcile]:")
            << name;
        // An empty answer at the option prompt ends the command, which is why the tests below use
        // "" both to leave it and to accept a default further in.
        sh.type({""});
        EXPECT_EQ(sh.h.prompt(), "Command:") << name;
    }
}

TEST(LayerTyped, OptionPromptRefusalsAndOptionsNotBuilt) {
    Typed t;
    t.type({"xyz"});
    EXPECT_EQ(t.h.echoed(), Lines{"Invalid option keyword."});
    t.type({"mat"});
    EXPECT_EQ(t.h.echoed(), Lines{"-LAYER MATerial is not available yet."});
    // One call to type() can answer several prompts in turn. The capitals in the prompt are the
    // short form wherever they stand in the word, so "a" picks stAte and "e" picks rEconcile.
    t.type({"a", "e"});
    EXPECT_EQ(t.h.echoed(), (Lines{"-LAYER stAte is not available yet.",
                                   "-LAYER rEconcile is not available yet."}));
    EXPECT_TRUE(t.at_option());
}

TEST(LayerTyped, TogglesRunOneLayerSetPerMatchedLayer) {
    Typed t;
    // All four layers start off, so each must have been matched by `*` to pass below. Defpoints
    // was never switched off; its check only shows that it stays on.
    for (const char* l : {"Walls", "Wall2", "Doors", "0"}) t.setup().layer_mut(l)->on = false;
    t.type({"on", "*"});
    for (const char* l : {"Walls", "Wall2", "Doors", "0", "Defpoints"})
        EXPECT_TRUE(t.layer(l)->on) << l;
    EXPECT_TRUE(t.at_option());

    // Patterns that match nothing are named first, then the rest changes.
    t.type({"lo", "w*,zz,WALL?"});
    // Both w* and WALL? match Walls and Wall2. Matching a layer twice is harmless and gives no
    // message, and only the pattern without any match is reported.
    EXPECT_EQ(t.h.echoed(), Lines{"Cannot find layer \"zz\"."});
    EXPECT_TRUE(t.layer("Walls")->locked);
    EXPECT_TRUE(t.layer("Wall2")->locked);
    EXPECT_FALSE(t.layer("Doors")->locked);
    t.type({"u", "wall2"});
    EXPECT_FALSE(t.layer("Wall2")->locked);
    // No names: nothing changes.
    t.type({"LOck", ""});
    EXPECT_FALSE(t.layer("0")->locked);

    // The undo stack is read after Enter has ended the command: the on, lo and u runs above all
    // changed layers, yet they make up a single step.
    t.type({""});
    EXPECT_EQ(t.last_undo_label(), "Layers");
    EXPECT_EQ(t.undo_steps(), 1u);
}

TEST(LayerTyped, TurningTheCurrentLayerOffAsksFirst) {
    Typed t;
    t.type({"off", "*"});
    EXPECT_EQ(t.h.prompt(), "LAYER Really want layer \"0\" (the CURRENT layer) off? [Yes/No] <N>:");
    EXPECT_TRUE(t.layer("Walls")->on); // nothing yet
    // Enter takes the offered N, which spares only the current layer. The other four matches of
    // `*` still go off, so No does not cancel the whole option.
    t.type({""});
    EXPECT_TRUE(t.layer("0")->on);
    for (const char* l : {"Walls", "Wall2", "Doors", "Defpoints"})
        EXPECT_FALSE(t.layer(l)->on) << l;

    t.type({"off", "0", "y"});
    EXPECT_FALSE(t.layer("0")->on);
    EXPECT_TRUE(t.at_option());
}

TEST(LayerTyped, FreezingSkipsTheCurrentLayerWithOneRefusal) {
    Typed t;
    // Layer 0 is named twice but refused once, and the refusal does not stop Wall* from being
    // frozen.
    t.type({"f", "0,Wall*,0"});
    EXPECT_EQ(t.h.echoed(), Lines{"Cannot freeze layer \"0\". It is the CURRENT layer."});
    EXPECT_FALSE(t.layer("0")->frozen);
    EXPECT_TRUE(t.layer("Walls")->frozen);
    EXPECT_TRUE(t.layer("Wall2")->frozen);
    t.type({"t", "walls"});
    EXPECT_FALSE(t.layer("Walls")->frozen);
}

TEST(LayerTyped, ColoursByNumberNameAndTrueColour) {
    Typed t;
    t.type({"c", "5"});
    EXPECT_EQ(t.h.prompt(), "LAYER Enter name list of layer(s) for color 5 <0>:");
    // Enter at the name list takes the <0> shown, the current layer. Walls keeps 7, the color it
    // was made with, which shows that the default is one layer and not all of them.
    t.type({""});
    EXPECT_EQ(t.layer("0")->color, Color(Color::Index{5}));
    EXPECT_EQ(t.layer("Walls")->color, Color(Color::Index{7}));

    // By layer, by block and nonsense are asked again.
    for (const char* answer : {"0", "bylayer", "byblock", "mauve"}) {
        t.type({"c", answer});
        EXPECT_EQ(t.h.echoed(), Lines{"Enter a color name or a number from 1 to 255."}) << answer;
        EXPECT_EQ(t.h.prompt(),
                  "LAYER Enter color name or number (1-255) or [Truecolor/COlorbook]:");
        // A refused color keeps the command at the color prompt, so this Enter is needed to get
        // back to the option prompt before the next round types "c" again.
        t.type({""});
        EXPECT_TRUE(t.at_option());
    }

    t.type({"c", "red", "walls"});
    EXPECT_EQ(t.layer("Walls")->color, Color(Color::Index{1}));
    t.type({"c", "t", "7"});
    EXPECT_EQ(t.h.echoed(), Lines{"Enter three values from 0 to 255, separated by commas."});
    // The triple answers the truecolor prompt that "7" failed at, so neither "c" nor "t" is typed
    // again. "co" below differs: it drops back to the option prompt at once.
    t.type({"255,128,0", "Doors"});
    EXPECT_EQ(t.layer("Doors")->color, Color(Color::True{{255, 128, 0}}));
    t.type({"c", "co"});
    EXPECT_EQ(t.h.echoed(), Lines{"Color books are not available yet."});
    EXPECT_TRUE(t.at_option());
}

TEST(LayerTyped, LineweightsSnapToTheStandardOnes) {
    struct Case {
        const char* typed;
        std::uint16_t mm100;
        const char* prompt;
    };
    // Weights are in hundredths of a millimetre. 0.26 goes to the nearest standard weight, 0.25;
    // 0.165 is equally far from 0.15 and 0.18, and the lighter one is expected. Both ends of the
    // range, 0 and 2.11, are accepted.
    const Case cases[] = {
        {"0.26", 25, "LAYER Enter name list of layer(s) for lineweight 0.25mm <0>:"},
        {"0.165", 15, "LAYER Enter name list of layer(s) for lineweight 0.15mm <0>:"},
        {"0.3mm", 30, "LAYER Enter name list of layer(s) for lineweight 0.30mm <0>:"},
        {"2.11", 211, "LAYER Enter name list of layer(s) for lineweight 2.11mm <0>:"},
        {"0", 0, "LAYER Enter name list of layer(s) for lineweight 0.00mm <0>:"},
    };
    Typed t;
    for (const Case& c : cases) {
        t.type({"lw", c.typed});
        // The prompt already shows the snapped weight, before any layer has been changed.
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.typed;
        t.type({"Walls"});
        EXPECT_EQ(t.layer("Walls")->lineweight, Lineweight::of_mm100(c.mm100)) << c.typed;
    }
    // "nan" matters because many number parsers accept it and every ordered comparison with it is
    // false, so a check that only rejects values below 0 or above 2.11 would let it through.
    for (const char* bad : {"2.2", "-0.1", "thick", "nan"}) {
        t.type({"lw", bad});
        EXPECT_EQ(t.h.echoed(), Lines{"Enter a lineweight from 0.0mm to 2.11mm."}) << bad;
        EXPECT_EQ(t.h.prompt(), "LAYER Enter lineweight (0.0mm - 2.11mm):");
        t.type({""});
    }
}

TEST(LayerTyped, TransparencyPlotAndDescription) {
    Typed t;
    // Layer 0 starts at 50 so that the 0% offered after Enter in the loop cannot have been taken
    // from the current layer.
    t.setup().layer_mut("0")->transparency = 50;
    for (const char* bad : {"91", "-1", "+", "12.5", "40%"}) {
        t.type({"tr", bad});
        EXPECT_EQ(t.h.echoed(), Lines{"Enter a transparency value from 0 to 90."}) << bad;
        t.type({""}); // Enter then takes 0 ...
        EXPECT_EQ(t.h.prompt(), "LAYER Enter name list of layer(s) for transparency 0% <0>:");
        t.type({"Doors"}); // ... for the layer named
    }
    // A leading plus is fine when digits follow; the bare "+" above is refused, as are fractions
    // and a percent sign.
    t.type({"tr", "+45", ""});
    EXPECT_EQ(t.layer("0")->transparency, 45);

    t.type({"p", "n", "wall*"});
    EXPECT_FALSE(t.layer("Walls")->plot);
    EXPECT_FALSE(t.layer("Wall2")->plot);
    t.type({"p", "x"});
    EXPECT_EQ(t.h.echoed(), Lines{"Enter Plot or No."});
    // Enter at the plot prompt takes Plot, so wall2 plots again after the No given to wall*.
    t.type({"", "wall2"});
    EXPECT_TRUE(t.layer("Wall2")->plot);

    // Blanks at the ends are trimmed while the double space inside stays, and the comma is part of
    // the text instead of splitting it as in a name list.
    t.type({"d", "  outer  wall, brick  ", "Walls"});
    EXPECT_EQ(t.layer("Walls")->description, "outer  wall, brick");
}

TEST(LayerTyped, LinetypesMustBeLoaded) {
    Typed t;
    t.setup().linetypes.push_back(zendral_model::Linetype::simple("DASHED", "", {0.5, -0.25}));
    t.type({"l", "?"});
    EXPECT_EQ(t.h.echoed(), Lines{"Loaded linetypes: ByBlock, ByLayer, Continuous, DASHED"});
    EXPECT_EQ(t.h.prompt(), "LAYER Enter a loaded linetype name or [?] <Continuous>:");
    // Listing with ? leaves the linetype prompt open, so "dashed" answers it directly. The layer
    // gets the name as loaded, not as typed.
    t.type({"dashed", "Walls"});
    EXPECT_EQ(t.layer("Walls")->linetype, "DASHED");
    // ByLayer is refused although the list above shows it, and a refused linetype returns to the
    // option prompt instead of asking again as a color does.
    for (const char* bad : {"ByLayer", "Hidden"}) {
        t.type({"l", bad});
        EXPECT_EQ(t.h.echoed(), Lines{"Linetype \"" + std::string(bad) +
                                      "\" is not loaded. Load it with the LINETYPE command."});
        EXPECT_TRUE(t.at_option());
    }
    t.type({"l", "", "walls"});
    EXPECT_EQ(t.layer("Walls")->linetype, "Continuous");
}

TEST(LayerTyped, MakeSetNewAndRename) {
    Typed t;
    // Enter offers the current layer but changes nothing.
    t.type({"m", ""});
    // The five are 0, Walls, Wall2, Doors and Defpoints.
    EXPECT_EQ(t.layer_names().size(), 5u);
    EXPECT_EQ(t.header_text("CLAYER"), "0");

    t.type({"m", "Stairs"});
    EXPECT_EQ(t.header_text("CLAYER"), "Stairs");
    // Make with the name of an existing layer creates nothing and makes that layer current under
    // its stored spelling. Set never creates, so "Nope" is refused.
    t.type({"m", "walls"});
    EXPECT_EQ(t.header_text("CLAYER"), "Walls");
    t.type({"s", "Nope"});
    EXPECT_EQ(t.h.echoed(), Lines{"Cannot find layer \"Nope\"."});
    t.type({"s", "doors"});
    EXPECT_EQ(t.header_text("CLAYER"), "Doors");

    // The runner's refusal is shown bare, and the names after it still go.
    t.type({"n", "a,,b,a,c|d,e"});
    EXPECT_EQ(t.h.echoed(), (Lines{"layer `a` already exists", "invalid layer name"}));
    EXPECT_NE(t.layer("a"), nullptr);
    EXPECT_NE(t.layer("b"), nullptr);
    EXPECT_NE(t.layer("e"), nullptr);

    // An unknown old name is refused before the new name is asked for, so the next "r" already
    // answers the option prompt.
    t.type({"r", "missing"});
    EXPECT_EQ(t.h.echoed(), Lines{"Cannot find layer \"missing\"."});
    EXPECT_TRUE(t.at_option());
    t.type({"r", "wall2", "Walls"});
    EXPECT_EQ(t.h.echoed(), Lines{"layer `Walls` already exists"});
    t.type({"r", "WALL2", "Brick"});
    EXPECT_NE(t.layer("Brick"), nullptr);
    EXPECT_EQ(t.layer("Wall2"), nullptr);
    t.type({"r", "0", "Zero"});
    EXPECT_EQ(t.h.echoed(), Lines{"cannot rename layer 0 or Defpoints"});
}

TEST(LayerTyped, ListingShowsEachLayerInColumns) {
    Typed t;
    Layer& walls = *t.setup().layer_mut("Walls");
    walls.frozen = true;
    walls.locked = true;
    walls.plot = false;
    walls.color = Color::Index{8};
    walls.lineweight = Lineweight::of_mm100(25);
    t.type({"?", ""});
    const Lines listed = t.h.echoed();
    // Seven lines: the heading, one row for each of the five layers and the current layer line.
    // Walls is at index 3, ahead of where sorting by name would put it.
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed[0], "Layer name               State                      Color      "
                         "Linetype       Lineweight");
    EXPECT_EQ(listed[1], "0                        On Thawed Unlocked         White      "
                         "Continuous     Default");
    EXPECT_EQ(listed[3], "Walls                    On Frozen Locked No plot   Color 8    "
                         "Continuous     0.25 mm");
    EXPECT_EQ(listed[6], "Current layer:  \"0\"");

    t.type({"?", "w*,none"});
    const Lines some = t.h.echoed();
    // The unmatched pattern comes before the heading, then the two rows and the closing line,
    // which makes five.
    ASSERT_EQ(some.size(), 5u);
    EXPECT_EQ(some[0], "Cannot find layer \"none\".");
    EXPECT_TRUE(some[2].starts_with("Walls "));
    EXPECT_TRUE(some[3].starts_with("Wall2 "));
}

TEST(LayerTyped, WithoutADrawing) {
    Typed t;
    // The drawing goes away while the command is running, so the command has to cope with it at
    // each later answer.
    t.s.docs.clear();
    t.type({"m", "X"});
    EXPECT_EQ(t.h.echoed(), Lines{"No drawing is open."});
    EXPECT_TRUE(t.at_option());
    t.type({"on", "*"}); // nothing matches without a drawing
    // With no drawing to give a current layer, Enter still falls back to "0", and the runner's
    // refusal is prefixed with that name.
    t.type({"c", "4", ""});
    EXPECT_EQ(t.h.echoed(), Lines{"Layer \"0\": no active document"});
}

} // namespace zendral_engine::layer_test
