// The layer listing (LAYER with JSON) and the layers in use; making a layer,
// changing its settings and name, and making it current: the checks on every
// argument, the refusals that leave the drawing as it was, and a rename that
// follows the layer everywhere it is named.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "layer_cmd_fixture.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::layer_test {

namespace layer = zendral_engine::cmd::layer;
using zendral_color::Color;
using zendral_model::EntityKind;
using zendral_model::Lineweight;

// ---- listing ---------------------------------------------------------------

TEST(LayerList, EachLayerWithItsSettingsAndWhetherObjectsUseIt) {
    LayerSheet sh;
    // With no CLAYER in the header, the listing has to report layer 0 as the current one.
    sh.setup().header.remove("CLAYER");
    // The settings go in through this reference before another layer is added, because growing the
    // table could move its records.
    Layer& walls = sh.add_layer("Walls");
    walls.color = Color::True{{255, 128, 0}};
    walls.lineweight = Lineweight::of_mm100(25);
    walls.frozen = true;
    walls.transparency = 40;
    walls.description = "outer";
    walls.vpFreezeNew = true;
    sh.add_layer("InBlock");
    sh.add_layer("Paper");
    sh.add_layer("Idle");
    // The line spells the layer in capitals and the block's line below uses small letters, so the
    // used flags come out right only if names are matched without regard to case.
    sh.line_on("WALLS");
    sh.line_on("Paper", Space::paper("Layout1"));
    // A block definition that nothing inserts still counts.
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Spare"));
    zendral_model::Common on_block;
    on_block.layer = "inblock";
    // The line goes straight into the definition's own list, so no space of the drawing holds it
    // and only a walk over the block definitions can find InBlock in use.
    block->entities.push(
        zendral_model::Entity{Handle{0x9000}, on_block, EntityKind{zendral_model::Line{}}});
    sh.setup().blocks["Spare"] = block;

    const json listed = sh.run("layer", json::object());
    // The expected objects are compared whole, so a key that is added, dropped or renamed in the
    // listing fails the test, not only a wrong value.
    const json expected_zero = {
        {"name", "0"},
        {"on", true},
        {"frozen", false},
        {"locked", false},
        {"plot", true},
        {"color", "White"},
        {"colorRgb", "#ffffff"},
        {"linetype", "Continuous"},
        {"lineweight", "Default"},
        {"transparency", 0},
        {"description", ""},
        {"current", true},
        {"newVpFreeze", false},
        {"plotStyle", "Normal"},
        {"used", false},
    };
    // The true colour is listed in two forms: 255,128,0 in decimal, and #ff8000 because 255 is ff,
    // 128 is 80 and 0 is 00. The weight is stored in hundredths of a millimetre, so 25 reads as
    // 0.25 mm.
    const json expected_walls = {
        {"name", "Walls"},
        {"on", true},
        {"frozen", true},
        {"locked", false},
        {"plot", true},
        {"color", "255,128,0"},
        {"colorRgb", "#ff8000"},
        {"linetype", "Continuous"},
        {"lineweight", "0.25 mm"},
        {"transparency", 40},
        {"description", "outer"},
        {"current", false},
        {"newVpFreeze", true},
        {"plotStyle", "Normal"},
        {"used", true},
    };
    // Layers 0 and Defpoints come with the sheet and precede the four added here, which makes six
    // and puts Walls at index 2.
    ASSERT_EQ(listed["layers"].size(), 6u);
    EXPECT_EQ(listed["layers"][0], expected_zero);
    EXPECT_EQ(listed["layers"][2], expected_walls);
    std::vector<std::pair<std::string, bool>> used;
    for (const json& l : listed["layers"]) used.emplace_back(l["name"], l["used"]);
    // The pairs follow the order of the table. Walls counts as used although it is frozen, and
    // Paper although its only line lies in a layout.
    EXPECT_EQ(used, (std::vector<std::pair<std::string, bool>>{{"0", false},
                                                               {"Defpoints", false},
                                                               {"Walls", true},
                                                               {"InBlock", true},
                                                               {"Paper", true},
                                                               {"Idle", false}}));
    EXPECT_EQ(listed["states"], json::array());
    // Listing only reads, so it must not leave anything to undo.
    EXPECT_EQ(sh.undo_steps(), 0u);

    // The names are out of alphabetical order on purpose: states are listed as stored, not sorted.
    sh.setup().layer_states = {{"B", {}}, {"A", {}}};
    sh.setup().header.set_str("CLAYER", "walls");
    // Null arguments must list just as an empty object does. CLAYER now says "walls" in small
    // letters, so the current flag has to move from layer 0 to Walls despite the different case.
    const json again = sh.run("layer", nullptr);
    EXPECT_EQ(again["states"], json({"B", "A"}));
    EXPECT_FALSE(again["layers"][0]["current"]);
    EXPECT_TRUE(again["layers"][2]["current"]);
}

// Seven lines give four names: A, a and A fold into "a", the two empty names into one, and B
// becomes "b". "Ä" stays as it is, since only ASCII letters are lowered; code that looks a name up
// in this set must lower it the same way.
TEST(LayerList, TheUsedSetHoldsLowerCasedNamesOnce) {
    LayerSheet sh;
    for (const char* name : {"A", "a", "A", "", "B", "", "Ä"}) sh.line_on(name);
    const auto used = layer::used_layers(sh.drawing());
    EXPECT_EQ(used, (std::unordered_set<std::string>{"a", "", "b", "Ä"}));
}

TEST(LayerList, NeedsADrawing) {
    // The runner is called directly because this session has no document open, unlike the one in
    // the fixture.
    Session s = Session::empty();
    auto r = layer::run_list(s, json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

// ---- layer.new -------------------------------------------------------------

TEST(LayerNew, NamesAreTrimmedAndHeldToTheRule) {
    struct Case {
        json name;
        std::string error; // empty: created under `stored`
        std::string stored;
    };
    const std::string longest(255, 'n');
    // Length is judged after trimming: three spaces, 255 letters and two spaces make 260
    // characters, yet the name is accepted and stored with 255. The message for a duplicate quotes
    // the trimmed name as it was typed, not the spelling in the table.
    const Case cases[] = {
        {"Walls", "", "Walls"},
        {"  Doors  ", "", "Doors"},
        {longest, "", longest},
        {"   " + std::string(255, 'm') + "  ", "", std::string(255, 'm')},
        {std::string(256, 'n'), "invalid layer name", ""},
        {"   ", "invalid layer name", ""},
        {"Xref|Walls", "invalid layer name", ""},
        {"two\nlines", "invalid layer name", ""},
        {"tab\tinside", "invalid layer name", ""},
        {"walls", "layer `walls` already exists", ""},
        {" DEFPOINTS ", "layer `DEFPOINTS` already exists", ""},
        {5, "`name` is required", ""},
        {nullptr, "`name` is required", ""},
    };
    // One sheet serves all the rows, so their order matters: "walls" is refused only because the
    // first row has already made Walls.
    LayerSheet sh;
    for (const Case& c : cases) {
        const std::size_t layers = sh.drawing().layers.size();
        if (c.error.empty()) {
            EXPECT_EQ(sh.run("layer.new", {{"name", c.name}}), json(nullptr));
            // A new layer is appended, so the last record is the one just made.
            EXPECT_EQ(sh.drawing().layers.back().name, c.stored) << c.name.dump();
            EXPECT_EQ(sh.drawing().layers.size(), layers + 1);
        } else {
            EXPECT_EQ(sh.refusal("layer.new", {{"name", c.name}}), invalid("layer.new", c.error))
                << c.name.dump();
            EXPECT_EQ(sh.drawing().layers.size(), layers);
        }
    }
    // Arguments that are not an object are treated as having no name, with the same refusal as a
    // missing key.
    EXPECT_EQ(sh.refusal("layer.new", json::array()), invalid("layer.new", "`name` is required"));
}

// The rows carry the whole error text because the command it names differs: colour, lineweight,
// transparency, plot style, description and the on and newVpFreeze switches are refused under
// "layer", but linetype and current under "layer.new".
TEST(LayerNew, SettingsAreCheckedAndWritten) {
    struct Case {
        json args;         // beside the name
        std::string error; // empty: accepted
    };
    // A numeric colour must be a JSON integer within the index range, so 0, 256 and the float 7.0
    // are all bad colours. The text "0" gets a different refusal: it does read as a colour, but
    // not as one a layer may have. Transparency is just as strict about its type, refusing 50.0
    // and "50".
    const Case cases[] = {
        {{{"color", 7}}, ""},
        {{{"color", "#FF8000"}}, ""},
        {{{"color", "red"}}, ""},
        {{{"color", 0}}, invalid("layer", "bad colour")},
        {{{"color", 256}}, invalid("layer", "bad colour")},
        {{{"color", 7.0}}, invalid("layer", "bad colour")},
        {{{"color", true}}, invalid("layer", "bad colour")},
        {{{"color", "mauve"}}, invalid("layer", "bad colour")},
        {{{"color", "ByLayer"}},
         invalid("layer", "a layer colour must be an index or true colour")},
        {{{"color", "0"}}, invalid("layer", "a layer colour must be an index or true colour")},
        {{{"lineweight", " bylayer"}}, invalid("layer", "bad lineweight")},
        {{{"lineweight", "thin"}}, invalid("layer", "bad lineweight")},
        {{{"transparency", -5}}, invalid("layer", "bad transparency")},
        {{{"transparency", "50"}}, invalid("layer", "bad transparency")},
        {{{"transparency", 50.0}}, invalid("layer", "bad transparency")},
        {{{"plotStyle", "  "}},
         invalid("layer", "a layer's plot style is a style name (such as Normal)")},
        {{{"plotStyle", "byBlock"}},
         invalid("layer", "a layer's plot style is a style name (such as Normal)")},
        {{{"plotStyle", 3}},
         invalid("layer", "a layer's plot style is a style name (such as Normal)")},
        {{{"on", "yes"}}, invalid("layer", "`on` must be true or false")},
        {{{"newVpFreeze", 1}}, invalid("layer", "`newVpFreeze` must be true or false")},
        {{{"description", 12}}, invalid("layer", "`description` must be a text")},
        {{{"current", "yes"}}, invalid("layer.new", "`current` must be true or false")},
        {{{"linetype", "ByLayer"}},
         invalid("layer.new", "a layer linetype cannot be ByLayer or ByBlock")},
        {{{"linetype", "BYBLOCK"}},
         invalid("layer.new", "a layer linetype cannot be ByLayer or ByBlock")},
        {{{"linetype", "Hidden"}},
         invalid("layer.new", "linetype `Hidden` is not loaded (load it with LINETYPE)")},
        {{{"linetype", 4}}, invalid("layer.new", "`linetype` must be a text")},
    };
    LayerSheet sh;
    // Each row gets a name of its own, so a duplicate name can never be the reason for a refusal.
    int n = 0;
    for (const Case& c : cases) {
        json args = c.args;
        args["name"] = "L" + std::to_string(n++);
        if (c.error.empty()) {
            sh.run("layer.new", args);
            EXPECT_NE(sh.layer(args["name"].get<std::string>()), nullptr) << args.dump();
        } else {
            EXPECT_EQ(sh.refusal("layer.new", args), c.error) << args.dump();
            // A refused setting must not leave a layer behind with the settings that came before
            // it.
            EXPECT_EQ(sh.layer(args["name"].get<std::string>()), nullptr) << args.dump();
        }
    }
    // L0 to L2 are numbered by row, so a row inserted ahead of the first three would shift these
    // lookups. The text "red" is stored as index 1, not as a true colour.
    EXPECT_EQ(sh.layer("L0")->color, Color(Color::Index{7}));
    EXPECT_EQ(sh.layer("L1")->color, Color(Color::True{{255, 128, 0}}));
    EXPECT_EQ(sh.layer("L2")->color, Color(Color::Index{1}));
}

TEST(LayerNew, LineweightsAndTransparencies) {
    struct Case {
        json value;
        Lineweight expected;
    };
    // Numbers are millimetres and are stored in hundredths: 3 becomes 300 and is held at 211, -0.5
    // is raised to 0, and 0.125 is 12.5, which rounds to 13.
    const Case weights[] = {
        {"0.25 mm", Lineweight::of_mm100(25)}, {"0.25MM", Lineweight::of_mm100(25)},
        {0.25, Lineweight::of_mm100(25)},      {"BYBLOCK", Lineweight::by_block()},
        {3, Lineweight::of_mm100(211)},        {-0.5, Lineweight::of_mm100(0)},
        {0.125, Lineweight::of_mm100(13)},
    };
    LayerSheet sh;
    int n = 0;
    for (const Case& c : weights) {
        const std::string name = "W" + std::to_string(n++);
        sh.run("layer.new", {{"name", name}, {"lineweight", c.value}});
        EXPECT_EQ(sh.layer(name)->lineweight, c.expected) << c.value.dump();
    }
    // Above 90 percent a layer is held at 90.
    sh.run("layer.new", {{"name", "T95"}, {"transparency", 95}});
    // Too high a value is lowered without an error, whereas the negative one in the settings table
    // above is refused.
    EXPECT_EQ(sh.layer("T95")->transparency, 90);
    sh.run("layer.new", {{"name", "T30"}, {"transparency", 30}});
    EXPECT_EQ(sh.layer("T30")->transparency, 30);
}

TEST(LayerNew, TakesTheLinetypeAsLoadedAndCanBecomeCurrent) {
    LayerSheet sh;
    // The linetype has to be in the drawing before the layer asks for it, since making a layer
    // does not load one.
    sh.setup().linetypes.push_back(zendral_model::Linetype::simple("DASHED", "", {0.5, -0.25}));
    // The name and the plot style are trimmed but the description is not. The linetype is found
    // without regard to case and stored in its loaded spelling, DASHED. Being switched off does
    // not keep the new layer from becoming current.
    sh.run("layer.new", {{"name", " Hidden lines "},
                         {"linetype", "dashed"},
                         {"current", true},
                         {"on", false},
                         {"plotStyle", "  Thick  "},
                         {"description", " kept as given "}});
    const Layer* made = sh.layer("Hidden lines");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->linetype, "DASHED");
    EXPECT_FALSE(made->on);
    EXPECT_EQ(made->plotStyle, "Thick");
    EXPECT_EQ(made->description, " kept as given ");
    // The header gets the trimmed name, the same text as in the layer record.
    EXPECT_EQ(sh.header_text("CLAYER"), "Hidden lines");
    // Making layers takes no layer-previous snapshot.
    EXPECT_EQ(sh.header_text("ZENDRAL_LAYERP"), "(unset)");
    EXPECT_EQ(sh.last_undo_label(), "New Layer");

    // A plot style that is too long is cut, here from 300 characters to 255, where a layer name of
    // that length would be refused.
    const std::string long_style(300, 's');
    sh.run("layer.new", {{"name", "Styled"}, {"plotStyle", long_style}});
    EXPECT_EQ(sh.layer("Styled")->plotStyle, std::string(255, 's'));
}

TEST(LayerNew, ARefusalLeavesNoUndoStep) {
    LayerSheet sh;
    // The pointer to the drawing is compared, not its contents, so even an equal copy put in its
    // place would fail. The colour in the call is valid and the lineweight is not, which shows
    // that nothing is written before the last check has passed.
    const auto before = sh.s.docs[sh.s.current].drawing;
    sh.refusal("layer.new", {{"name", "X"}, {"color", 7}, {"lineweight", "heavy"}});
    EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before);
    EXPECT_EQ(sh.undo_steps(), 0u);
}

// ---- layer.set -------------------------------------------------------------

TEST(LayerSet, ChangesOnlyTheKeysGiven) {
    LayerSheet sh;
    sh.setup().linetypes.push_back(zendral_model::Linetype::simple("Center", "", {1, -0.5}));
    Layer& walls = sh.add_layer("Walls");
    // These two settings are absent from the call below and have to survive it.
    walls.description = "outer";
    walls.transparency = 20;
    // "WALLS" only finds the layer; without a newName the record keeps its own spelling.
    sh.run("layer.set", {{"name", "WALLS"},
                         {"color", 3},
                         {"linetype", "CENTER"},
                         {"locked", true},
                         {"plot", false},
                         {"newVpFreeze", true},
                         {"lineweight", "0.5mm"}});
    // The expected record starts from a fresh layer and sets only the differences, so comparing it
    // whole also proves that on, frozen and the plot style were left alone.
    Layer expected = Layer::make("Walls");
    expected.description = "outer";
    expected.transparency = 20;
    expected.color = Color::Index{3};
    expected.linetype = "Center";
    expected.locked = true;
    expected.plot = false;
    expected.vpFreezeNew = true;
    expected.lineweight = Lineweight::of_mm100(50);
    EXPECT_EQ(*sh.layer("Walls"), expected);
    EXPECT_EQ(sh.header_text("ZENDRAL_LAYERP"), "(unset)");
    EXPECT_EQ(sh.last_undo_label(), "Set Layer Properties");
}

TEST(LayerSet, RefusalsChangeNothing) {
    LayerSheet sh;
    sh.add_layer("Walls");
    sh.add_layer("Doors");
    // The small letters matter: the refusal to freeze the current layer has to recognise Walls
    // under another case.
    sh.setup().header.set_str("CLAYER", "walls");
    struct Case {
        json args;
        std::string error;
    };
    // Several rows pair a valid key with a bad one, so a setting written before the refusal would
    // show up as a changed drawing. A new name is trimmed and then held to the same rule as for a
    // new layer, and the ban on renaming Defpoints applies in any case.
    const Case cases[] = {
        {{{"name", "Nope"}, {"on", false}}, invalid("layer.set", "no layer `Nope`")},
        {{{"on", false}}, invalid("layer.set", "`name` is required")},
        // Every other key is fine; freezing the current layer alone refuses.
        {{{"name", "Walls"}, {"frozen", true}, {"color", 2}},
         invalid("layer.set", "cannot freeze the current layer")},
        {{{"name", "Walls"}, {"color", 2}, {"transparency", "x"}},
         invalid("layer", "bad transparency")},
        {{{"name", "Walls"}, {"newName", "Doors"}},
         invalid("layer.set", "layer `Doors` already exists")},
        {{{"name", "Walls"}, {"newName", " doors "}},
         invalid("layer.set", "layer `doors` already exists")},
        {{{"name", "Walls"}, {"newName", "a:b"}}, invalid("layer.set", "invalid layer name")},
        {{{"name", "Walls"}, {"newName", "a\rb"}}, invalid("layer.set", "invalid layer name")},
        {{{"name", "Walls"}, {"newName", "  "}}, invalid("layer.set", "invalid layer name")},
        {{{"name", "Walls"}, {"newName", 7}}, invalid("layer.set", "`newName` must be a text")},
        {{{"name", "0"}, {"newName", "Zero"}},
         invalid("layer.set", "cannot rename layer 0 or Defpoints")},
        {{{"name", "DEFPOINTS"}, {"newName", "Points"}},
         invalid("layer.set", "cannot rename layer 0 or Defpoints")},
        {{{"name", "Doors"}, {"linetype", "Missing"}},
         invalid("layer.set", "linetype `Missing` is not loaded (load it with LINETYPE)")},
    };
    for (const Case& c : cases) {
        // Taken anew for each row, so a failure points at the row that replaced the drawing.
        const auto before = sh.s.docs[sh.s.current].drawing;
        EXPECT_EQ(sh.refusal("layer.set", c.args), c.error) << c.args.dump();
        EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before) << c.args.dump();
    }
    EXPECT_EQ(sh.undo_steps(), 0u);
    // Thawing the current layer is fine.
    sh.run("layer.set", {{"name", "Walls"}, {"frozen", false}});
}

// Objects, viewports, attributes, blocks, saved states and header variables refer to a layer by
// its name, so a rename has to rewrite each of those places. The references are spelled walls,
// Walls and WALLS in turn, and an exact comparison would miss some of them.
TEST(LayerSet, ARenameFollowsTheLayerEverywhere) {
    LayerSheet sh;
    sh.add_layer("Walls");
    sh.add_layer("Other");
    sh.setup().header.set_str("CLAYER", "WALLS");
    const Handle model = sh.line_on("walls");
    const Handle untouched = sh.line_on("Other");
    const Handle paper = sh.line_on("Walls", Space::paper("Layout1"));

    zendral_model::Viewport vp;
    vp.frozenLayers = {"Other", "WALLS"};
    vp.layerColors = {{"walls", Color::Index{3}}, {"Other", Color::Index{4}}};
    // The viewport lies on layer 0 itself, so its lists must be searched whatever layer the
    // viewport is on.
    const Handle viewport = sh.add(EntityKind{vp}, "0", Space::paper("Layout1"));

    zendral_model::Insert ins;
    ins.block = "Tag";
    zendral_model::Attrib a;
    a.tag = "T";
    // The insert is on layer 0 and only its attribute names Walls, so checking the insert's own
    // layer is not enough.
    a.props.layer = "Walls";
    ins.attribs = {a};
    const Handle insert = sh.add(EntityKind{ins}, "0");

    auto with = std::make_shared<zendral_model::Block>(zendral_model::Block::make("With"));
    zendral_model::Common on_walls;
    on_walls.layer = "Walls";
    with->entities.push(
        zendral_model::Entity{Handle{0x9000}, on_walls, EntityKind{zendral_model::Line{}}});
    // This pointer is kept so that the end of the test can tell whether the block is still the
    // very same object.
    auto without = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Without"));
    sh.setup().blocks["With"] = with;
    sh.setup().blocks["Without"] = without;

    sh.setup().layer_states = {{"Plan", {Layer::make("0"), Layer::make("WALLS")}}};
    std::string snapshot;
    zendral_model::append_json(snapshot, std::vector<Layer>{Layer::make("walls")});
    sh.setup().header.set_str("ZENDRAL_LAYERP", snapshot);
    // This variable can also hold a layer table; text that does not parse as one must pass through
    // the rename unchanged.
    sh.setup().header.set_str("ZENDRAL_LAYISO", "not a layer table");

    // The colour is changed in the same call, so it has to land on the record that now carries the
    // new name.
    sh.run("layer.set", {{"name", "Walls"}, {"newName", " Brick "}, {"color", 5}});

    // Brick stands where Walls stood: a rename edits the record in place and does not remove and
    // append it.
    EXPECT_EQ(sh.layer_names(), (std::vector<std::string>{"0", "Defpoints", "Brick", "Other"}));
    EXPECT_EQ(sh.layer("Brick")->color, Color(Color::Index{5}));
    EXPECT_EQ(sh.entity_layer(model), "Brick");
    EXPECT_EQ(sh.entity_layer(paper), "Brick");
    EXPECT_EQ(sh.entity_layer(untouched), "Other");
    EXPECT_EQ(sh.header_text("CLAYER"), "Brick");

    const auto* vp_after = (*sh.drawing().entity(viewport))->kind.get<zendral_model::Viewport>();
    ASSERT_NE(vp_after, nullptr);
    EXPECT_EQ(vp_after->frozenLayers, (std::vector<std::string>{"Other", "Brick"}));
    EXPECT_EQ(vp_after->layerColors[0].first, "Brick");
    EXPECT_EQ(vp_after->layerColors[1].first, "Other");
    const auto* ins_after = (*sh.drawing().entity(insert))->kind.get<zendral_model::Insert>();
    ASSERT_NE(ins_after, nullptr);
    EXPECT_EQ(ins_after->attribs[0].props.layer, std::optional<std::string>("Brick"));

    const auto& blocks = sh.drawing().blocks;
    EXPECT_EQ((*blocks.at("With")->entities.begin())->common.layer, "Brick");
    // A block without the layer is not copied.
    EXPECT_EQ(blocks.at("Without"), without);

    EXPECT_EQ(sh.drawing().layer_states[0].layers[1].name, "Brick");
    std::string renamed;
    // The expected text is made by the same writer as the snapshot, so the test does not fix the
    // JSON layout. Its layer has no colour 5: the snapshot takes over the new name but keeps its
    // old settings.
    zendral_model::append_json(renamed, std::vector<Layer>{Layer::make("Brick")});
    EXPECT_EQ(sh.header_text("ZENDRAL_LAYERP"), renamed);
    EXPECT_EQ(sh.header_text("ZENDRAL_LAYISO"), "not a layer table");
}

TEST(LayerSet, ACaseOnlyRenameKeepsACaseTwinApart) {
    LayerSheet sh;
    sh.add_layer("Walls");
    const Handle h = sh.line_on("walls");
    // The new name matches the layer's own name when case is ignored, so the duplicate check must
    // not count the layer being renamed. The line's "walls" is respelled as well.
    sh.run("layer.set", {{"name", "walls"}, {"newName", "WALLS"}});
    EXPECT_EQ(sh.layer_names(), (std::vector<std::string>{"0", "Defpoints", "WALLS"}));
    EXPECT_EQ(sh.entity_layer(h), "WALLS");

    // A drawing read from a file may hold two layers whose names differ only
    // in case: renaming one to the other's spelling would make them one.
    sh.add_layer("walls");
    // Leaving the renamed layer itself out of the duplicate check does not excuse its twin, so
    // this is refused although a change of case alone was accepted above.
    EXPECT_EQ(sh.refusal("layer.set", {{"name", "WALLS"}, {"newName", "walls"}}),
              invalid("layer.set", "layer `walls` already exists"));
    EXPECT_EQ(sh.layer_names(), (std::vector<std::string>{"0", "Defpoints", "WALLS", "walls"}));
}

// ---- layer.current ---------------------------------------------------------

TEST(LayerCurrent, ThawsTheLayerAndSnapshotsTheTableAfterwards) {
    LayerSheet sh;
    Layer& walls = sh.add_layer("Walls");
    walls.frozen = true;
    // Frozen and off are treated differently: making the layer current thaws it but does not
    // switch it on.
    walls.on = false;
    sh.run("layer.current", {{"name", "WALLS"}});
    // The header gets the spelling of the layer record, not the capitals that were passed in.
    EXPECT_EQ(sh.header_text("CLAYER"), "Walls");
    EXPECT_FALSE(sh.layer("Walls")->frozen);
    EXPECT_FALSE(sh.layer("Walls")->on);
    const auto snapshot = zendral_model::layers_from_json_text(sh.header_text("ZENDRAL_LAYERP"));
    ASSERT_TRUE(snapshot.ok());
    // The snapshot equals the table as it is now, with Walls thawed. One taken before the change
    // would still hold it frozen and fail here.
    EXPECT_EQ(*snapshot, sh.drawing().layers.records());
    EXPECT_EQ(sh.last_undo_label(), "Make Current");

    EXPECT_EQ(sh.refusal("layer.current", {{"name", "Nope"}}),
              invalid("layer.current", "no layer `Nope`"));
    EXPECT_EQ(sh.refusal("layer.current", json::object()),
              invalid("layer.current", "`name` is required"));
}

TEST(LayerCurrent, EveryRunnerNeedsADrawing) {
    Session s = Session::empty();
    // The list only compiles while these runners share one signature, because its element type is
    // deduced from all of them.
    for (auto run : {&layer::run_new, &layer::run_set, &layer::run_current}) {
        // The arguments hold a valid name, so the missing document is the only thing left to
        // refuse.
        auto r = run(s, {{"name", "Walls"}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "no active document");
    }
}

} // namespace zendral_engine::layer_test
