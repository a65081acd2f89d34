// LAYMRG and LAYDEL: their JSON runners across model space, layouts and
// block definitions, the viewports' per-layer lists and every refusal; and
// the typed dialogue that chooses layers by object or name, asks for a
// target, warns and confirms.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "layer_objects_fixture.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"

namespace {

using zendral_engine::layer_test::json;
using zendral_engine::layer_test::LayerObjects;
using zendral_model::Color;
using zendral_model::Handle;
using zendral_model::Space;
using Names = std::vector<std::string>;

// Walls (current: no), Doors, Glass and an xref layer, with objects in every
// place objects live.
struct MergeSheet : LayerObjects {
    // Handles rather than pointers are kept, because a command can replace the drawing; the checks
    // look each object up again by its handle afterwards.
    Handle wall_model, wall_paper, wall_block, door_model, glass_model, xref_inner;
    Handle vp;
    MergeSheet() {
        layer("Walls");
        layer("Doors");
        layer("Glass");
        layer("Site|Walls");
        // The three wall objects spell their layer Walls, WALLS and walls, so a runner that
        // compared names with case would miss two of them and the counts below would be wrong.
        wall_model = line("Walls");
        wall_paper = line("WALLS", Space::paper("Layout2"));
        wall_block = block_line("Frame", "walls");
        door_model = line("Doors");
        glass_model = line("Glass");
        // The path in the third argument makes Site an external reference. Its line names plain
        // Walls, so it matches a source by name and stays put only because the whole definition is
        // skipped.
        xref_inner = block_line("Site", "Walls", "site.dwg");
        // Glass is never a source in these tests, so no run has a reason to touch this block.
        block_line("Untouched", "Glass");
        // Both per-layer lists name one layer that gets removed and one that stays, so a run that
        // cleared a list completely would show up as well as one that forgot it.
        vp = viewport({"Walls", "Glass"}, {{"walls", Color::Index{1}}, {"Glass", Color::Index{2}}});
    }
};

// The JSON runner puts this prefix before its message. The typed dialogue echoes messages without
// it, so the typed tests below spell out bare texts.
std::string mrg_error(const std::string& message) {
    return "invalid parameters for `laymrg`: " + message;
}
std::string del_error(const std::string& message) {
    return "invalid parameters for `laydel`: " + message;
}

TEST(LayerMerge, MovesObjectsEverywhereAndRemovesTheLayers) {
    MergeSheet t;
    // Keeps the definition from before the run, so that the later comparison tells whether the
    // merge left the block alone or replaced it.
    const auto untouched = t.drawing().blocks.at("Untouched");
    t.s.set_selection({t.door_model});
    // The sources are trimmed, matched without case and taken once each: " walls " and "Walls"
    // give one Walls, "DOORS" gives Doors. The four objects moved are the wall lines in model
    // space, Layout2 and Frame, plus the door; the line inside Site is not counted.
    const json result =
        t.run("laymrg", {{"from", {" walls ", "DOORS", "Walls"}}, {"to", " glass"}});
    EXPECT_EQ(
        result,
        (json{{"merged", {"Walls", "Doors"}},
              {"into", "Glass"},
              {"moved", 4},
              {"message", "Merged layers \"Walls\", \"Doors\" into \"Glass\": 4 objects moved."}}));
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Glass", "Site|Walls"}));
    EXPECT_EQ(t.on(t.wall_model), "Glass");
    EXPECT_EQ(t.on(t.wall_paper), "Glass");
    EXPECT_EQ(t.on(t.door_model), "Glass");
    EXPECT_EQ(t.on_in_block("Frame", t.wall_block), "Glass");
    // An external reference's definition is never touched; a block without
    // such objects stays shared with the undo step.
    EXPECT_EQ(t.on_in_block("Site", t.xref_inner), "Walls");
    EXPECT_EQ(t.drawing().blocks.at("Untouched"), untouched);
    // The viewport's lists must not go on naming removed layers. Frozen Walls, Glass becomes
    // Glass, and of the two colour overrides only the one for Glass is left.
    EXPECT_EQ(t.viewport_of(t.vp)->frozenLayers, (Names{"Glass"}));
    ASSERT_EQ(t.viewport_of(t.vp)->layerColors.size(), 1u);
    EXPECT_EQ(t.viewport_of(t.vp)->layerColors[0].first, "Glass");
    // The selection stays after a merge.
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.door_model}));
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Layer Merge");
}

TEST(LayerMerge, TheCurrentLayerMovesToTheTargetWhichIsThawed) {
    LayerObjects t;
    t.layer("Old");
    auto& target = t.layer("New");
    // Frozen and off are both set to tell them apart: the merge makes this layer current and so
    // thaws it, but does not turn it on.
    target.frozen = true;
    target.on = false;
    // CLAYER is spelled otherwise than the record Old, so finding out that a source is current has
    // to ignore case too.
    t.setup().header.set_str("CLAYER", "old");
    t.line("Old");
    const json result = t.run("laymrg", {{"from", "Old"}, {"to", "new"}});
    // The second sentence follows a line break within the one message; it is there because the
    // merged layer was the current one.
    EXPECT_EQ(result.at("message"),
              "Merged layer \"Old\" into \"New\": 1 object moved.\nLayer \"New\" is now current.");
    EXPECT_EQ(t.header("CLAYER"), "New");
    EXPECT_FALSE(t.rec("New").frozen);
    EXPECT_FALSE(t.rec("New").on);
}

// Layer 0 and Defpoints are refused as sources but are valid targets. A source without objects is
// no error: zero are moved and its record still goes.
TEST(LayerMerge, IntoZeroOrDefpointsWithNoObjectsStillRemovesTheLayer) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "Merged layer \"Empty\" into \"0\": 0 objects moved."},
        {"defpoints", "Merged layer \"Empty\" into \"Defpoints\": 0 objects moved."},
    };
    for (const auto& [into, message] : cases) {
        LayerObjects t;
        t.layer("Empty");
        const json result = t.run("laymrg", {{"from", {"Empty"}}, {"to", into}});
        EXPECT_EQ(result.at("moved"), 0);
        EXPECT_EQ(result.at("message"), message);
        EXPECT_EQ(t.names(), (Names{"0", "Defpoints"}));
    }
}

// In several cases a valid Walls comes before the bad name, so a runner that merged while still
// checking would already have changed the drawing when it refused.
TEST(LayerMerge, EveryRefusalComesBeforeAnyChange) {
    MergeSheet t;
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {{{"from", "Walls"}}, mrg_error("`to` is required")},
        {{{"from", "Walls"}, {"to", 1}}, mrg_error("`to` is required")},
        {{{"from", "Walls"}, {"to", "Roof"}}, mrg_error("no layer `Roof`")},
        {{{"from", "Walls"}, {"to", "site|walls"}},
         mrg_error("cannot merge into xref-dependent layer \"Site|Walls\"")},
        {{{"to", "Glass"}}, mrg_error("`from` is required")},
        {{{"from", {1, 2}}, {"to", "Glass"}}, mrg_error("`from` is required")},
        // One text is one name, commas and all.
        {{{"from", "Walls,Doors"}, {"to", "Glass"}}, mrg_error("no layer `Walls,Doors`")},
        {{{"from", {"Walls", "0"}}, {"to", "Glass"}},
         mrg_error("Cannot merge layer \"0\" (layer 0 and Defpoints always stay).")},
        {{{"from", {"DEFPOINTS"}}, {"to", "Glass"}},
         mrg_error("Cannot merge layer \"Defpoints\" (layer 0 and Defpoints always stay).")},
        {{{"from", {"Walls", "Site|Walls"}}, {"to", "Glass"}},
         mrg_error("Cannot merge xref-dependent layer \"Site|Walls\".")},
        {{{"from", {"Walls", "GLASS"}}, {"to", "Glass"}},
         mrg_error("cannot merge layer \"Glass\" into itself")},
    };
    // One pointer serves all cases, since no refusal may replace the drawing. It is read after the
    // sheet is built, because setting up edits the drawing as well.
    const auto before = t.pointer();
    for (const Case& c : cases) {
        EXPECT_EQ(t.error("laymrg", c.args), c.error) << c.args.dump();
        EXPECT_EQ(t.pointer(), before) << c.args.dump();
    }
}

TEST(LayerDelete, ErasesTheObjectsAndTheLayers) {
    MergeSheet t;
    // The saved state copies all six records of the table: 0, Defpoints, Walls, Doors, Glass and
    // Site|Walls. Deleting two layers must not shorten this copy.
    t.setup().layer_states.push_back({"Saved", t.drawing().layers.records()});
    const auto untouched = t.drawing().blocks.at("Untouched");
    // The selected line is about to be erased, so the selection has to drop it; after a merge the
    // object lives on and stays selected.
    t.s.set_selection({t.wall_model});
    // Both `names` and `name` may be given; their layers are joined with those of `names` first,
    // hence Walls before Doors in the result.
    const json result = t.run("laydel", {{"names", {"walls"}}, {"name", "Doors"}});
    EXPECT_EQ(result, (json{{"deleted", {"Walls", "Doors"}},
                            {"erased", 4},
                            {"message", "Deleted layers \"Walls\", \"Doors\" and 4 objects."}}));
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Glass", "Site|Walls"}));
    EXPECT_EQ(t.drawing().entity(t.wall_model), nullptr);
    EXPECT_EQ(t.drawing().entity(t.wall_paper), nullptr);
    // The block definition itself stays, even when its last object is erased.
    EXPECT_EQ(t.drawing().blocks.at("Frame")->entities.size(), 0u);
    EXPECT_EQ(t.on_in_block("Site", t.xref_inner), "Walls");
    EXPECT_EQ(t.drawing().blocks.at("Untouched"), untouched);
    EXPECT_EQ(t.on(t.glass_model), "Glass");
    EXPECT_EQ(t.viewport_of(t.vp)->frozenLayers, (Names{"Glass"}));
    EXPECT_TRUE(t.s.selection().empty());
    // Saved layer states keep naming the layers.
    EXPECT_EQ(t.drawing().layer_states[0].layers.size(), 6u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Layer Delete");
}

TEST(LayerDelete, OneObjectAndOneLayerAreSingular) {
    LayerObjects t;
    t.layer("A");
    t.line("A");
    EXPECT_EQ(t.run("laydel", {{"name", "A"}}).at("message"), "Deleted layer \"A\" and 1 object.");
}

TEST(LayerDelete, RefusesTheCurrentLayerAndEveryLayerThatMustStay) {
    MergeSheet t;
    // The current layer is written doors here and asked for as DOORS, yet the refusal names it
    // Doors: matching ignores case and messages use the table's spelling.
    t.setup().header.set_str("CLAYER", "doors");
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {json::object(), del_error("`names` is required")},
        {{{"names", json::array()}}, del_error("`names` is required")},
        {{{"names", {"Walls", "DOORS"}}}, del_error("Cannot delete the current layer \"Doors\".")},
        {{{"name", "0"}},
         del_error("Cannot delete layer \"0\" (layer 0 and Defpoints always stay).")},
        {{{"names", {"Walls"}}, {"name", "site|walls"}},
         del_error("Cannot delete xref-dependent layer \"Site|Walls\".")},
        {{{"names", {"Roof "}}}, del_error("no layer `Roof`")},
    };
    // Read only after CLAYER is set, since that edit is part of the setup and not of a refused
    // command.
    const auto before = t.pointer();
    for (const Case& c : cases) {
        EXPECT_EQ(t.error("laydel", c.args), c.error) << c.args.dump();
        EXPECT_EQ(t.pointer(), before) << c.args.dump();
    }
}

TEST(LayerMergeParts, NamesFromArgumentsAndTheMessagePieces) {
    namespace mg = zendral_engine::cmd::layer::merge;
    // Entries that are not text are skipped, not refused. A single text is taken whole, spaces and
    // comma included, and anything else gives an empty list, which the runners report as a
    // required argument.
    EXPECT_EQ(mg::names_param(json{{"k", {"a", 1, "b", nullptr}}}, "k"), (Names{"a", "b"}));
    EXPECT_EQ(mg::names_param(json{{"k", " a,b "}}, "k"), (Names{" a,b "}));
    EXPECT_EQ(mg::names_param(json{{"k", 3}}, "k"), Names{});
    EXPECT_EQ(mg::names_param(json::array({"k"}), "k"), Names{});
    json many = json::array();
    // The list has to be longer than kMaxNames for the cut to show; if that limit is raised above
    // 10005, this loop must grow with it.
    for (int i = 0; i < 10005; ++i) many.push_back("n" + std::to_string(i));
    EXPECT_EQ(mg::names_param(json{{"k", many}}, "k").size(), mg::kMaxNames);

    EXPECT_EQ(mg::quoted({"A"}), "layer \"A\"");
    EXPECT_EQ(mg::quoted({"A", "B", "C"}), "layers \"A\", \"B\", \"C\"");
    EXPECT_EQ(mg::plural(0), "0 objects");
    EXPECT_EQ(mg::plural(1), "1 object");
    EXPECT_EQ(mg::plural(12), "12 objects");
    // Case is ignored but spaces count, so a name has to be trimmed before it is asked about: " 0"
    // does not pass for layer 0.
    EXPECT_TRUE(mg::is_protected("0"));
    EXPECT_TRUE(mg::is_protected("dEfPoInTs"));
    EXPECT_FALSE(mg::is_protected("00"));
    EXPECT_FALSE(mg::is_protected(" 0"));
}

// --- The typed dialogue ---

TEST(LayerRemoveTyped, TypedNamesAreAddedInTheTablesSpelling) {
    MergeSheet t;
    t.type({"laymrg"});
    EXPECT_EQ(t.prompt_message(), "Select object on layer to merge");
    EXPECT_EQ(t.keywords(), (Names{"Name"}));
    t.type({"n"});
    EXPECT_EQ(t.prompt_message(), "Enter layer name");
    // Reading the echoed lines also empties them, so this call drops the lines so far and the next
    // one sees just what the typed names produce.
    t.h.echoed();
    // The empty piece between the two commas is skipped without a message, and the unknown Roof
    // does not undo the names before it. Each name found echoes the whole list so far.
    t.type({"walls,,DOORS,Roof"});
    EXPECT_EQ(t.h.echoed(), (Names{"Selected layers: Walls.", "Selected layers: Walls, Doors.",
                                   "Layer \"Roof\" not found."}));
    EXPECT_EQ(t.prompt_message(), "Select object on layer to merge");
    // Undo is offered only while the list holds a layer.
    EXPECT_EQ(t.keywords(), (Names{"Name", "Undo"}));
}

TEST(LayerRemoveTyped, SelectedObjectsAddTheirLayersOneByOne) {
    MergeSheet t;
    t.type({"laydel"});
    t.h.echoed();
    // Four objects give three lines: the paper space line lies on WALLS, which is already listed
    // as Walls, so it adds nothing.
    t.pick({t.wall_model, t.door_model, t.wall_paper, t.glass_model});
    EXPECT_EQ(t.h.echoed(), (Names{"Selected layers: Walls.", "Selected layers: Walls, Doors.",
                                   "Selected layers: Walls, Doors, Glass."}));
    // Selecting a layer again lists it once more without adding it.
    t.pick({t.wall_model});
    EXPECT_EQ(t.h.echoed(), (Names{"Selected layers: Walls, Doors, Glass."}));
}

TEST(LayerRemoveTyped, TheCurrentLayerCannotBeDeletedButMayBeMerged) {
    {
        MergeSheet t;
        t.setup().header.set_str("CLAYER", "Walls");
        t.type({"laydel"});
        t.h.echoed();
        t.pick({t.wall_model});
        EXPECT_EQ(t.h.echoed(), (Names{"Cannot delete the current layer \"Walls\"."}));
        // Undo is missing from the keywords, which shows that the refused layer did not get into
        // the list.
        EXPECT_EQ(t.keywords(), (Names{"Name"}));
    }
    {
        // Merging the current layer is allowed because the runner can make the target current in
        // its place; a deletion has no such successor.
        MergeSheet t;
        t.setup().header.set_str("CLAYER", "Walls");
        t.type({"laymrg"});
        t.h.echoed();
        t.pick({t.wall_model});
        EXPECT_EQ(t.h.echoed(), (Names{"Selected layers: Walls."}));
    }
}

TEST(LayerRemoveTyped, EnterWithNothingChosenEndsQuietly) {
    MergeSheet t;
    const auto before = t.pointer();
    t.type({"laymrg"});
    t.h.echoed();
    t.type({""});
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.h.echoed(), Names{});
    EXPECT_EQ(t.pointer(), before);
}

TEST(LayerRemoveTyped, DeleteWarnsAtOnceAndYesRunsTheCommand) {
    MergeSheet t;
    // The last empty line is the Enter that ends the choosing. A deletion needs no target, so the
    // warning follows directly.
    t.type({"laydel", "n", "Walls", ""});
    EXPECT_EQ(
        t.h.echoed(),
        (Names{"Command: LAYDEL", "Selected layers: Walls.", "******** WARNING ********",
               "You are about to delete layer \"Walls\" and every object on it from this drawing.",
               "Do you wish to continue?"}));
    EXPECT_EQ(t.keywords(), (Names{"Yes", "No"}));
    ASSERT_TRUE(t.s.current_prompt());
    // With No as the default, a stray Enter at the warning destroys nothing.
    EXPECT_EQ(t.s.current_prompt()->default_, "No");
    t.type({"y"});
    EXPECT_FALSE(t.running());
    // The three objects are the wall lines in model space, Layout2 and Frame.
    EXPECT_EQ(t.h.echoed(), (Names{"Deleted layer \"Walls\" and 3 objects."}));
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Doors", "Glass", "Site|Walls"}));
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Layer Delete");
}

TEST(LayerRemoveTyped, MergeAsksForATargetThatIsNotASource) {
    MergeSheet t;
    t.setup().header.set_str("CLAYER", "Doors");
    t.type({"laymrg"});
    t.pick({t.door_model});
    t.type({""});
    EXPECT_EQ(t.prompt_message(), "Select object on target layer");
    EXPECT_EQ(t.keywords(), (Names{"Name"}));
    t.h.echoed();
    // Only the first object's layer is considered. Doors is a source and is refused, and the glass
    // line after it is not tried instead.
    t.pick({t.door_model, t.glass_model});
    EXPECT_EQ(t.h.echoed(), (Names{"Cannot merge layer \"Doors\" into itself."}));
    EXPECT_EQ(t.prompt_message(), "Select object on target layer");
    // A refused name leads back to the object prompt, not to the name prompt, so N has to be typed
    // again for another name.
    t.type({"n", "site|walls"});
    EXPECT_EQ(t.h.echoed(), (Names{"Cannot merge into xref-dependent layer \"Site|Walls\"."}));
    EXPECT_EQ(t.prompt_message(), "Select object on target layer");
    // The layer of the first object found.
    t.pick({t.glass_model, t.wall_model});
    EXPECT_EQ(t.h.echoed(), (Names{"******** WARNING ********",
                                   "You are about to merge layer \"Doors\" into layer \"Glass\".",
                                   "Do you wish to continue?"}));
    t.type({"Yes"});
    // The runner's message holds a line break here and is echoed as two lines.
    EXPECT_EQ(t.h.echoed(), (Names{"Merged layer \"Doors\" into \"Glass\": 1 object moved.",
                                   "Layer \"Glass\" is now current."}));
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.on(t.door_model), "Glass");
}

TEST(LayerRemoveTyped, EnterOrNoAtTheWarningChangesNothing) {
    // The empty answer is Enter and takes the default, so it must end just as a typed No does.
    for (const char* answer : {"", "n"}) {
        MergeSheet t;
        const auto before = t.pointer();
        t.type({"laydel", "n", "Walls", ""});
        t.h.echoed();
        // Anything but a keyword or Enter asks again.
        t.pick({t.door_model});
        t.type({"maybe"});
        // One line answers the pick and one the unknown word; neither ends the dialogue nor counts
        // as No.
        EXPECT_EQ(t.h.echoed(), (Names{"Enter Yes or No.", "Enter Yes or No."}));
        t.type({answer});
        EXPECT_FALSE(t.running()) << answer;
        EXPECT_EQ(t.pointer(), before) << answer;
    }
}

TEST(LayerRemoveTyped, UndoEmptiesTheListAndOtherWordsAreInvalid) {
    MergeSheet t;
    t.type({"laymrg"});
    t.pick({t.wall_model});
    t.h.echoed();
    t.type({"u"});
    // The list is echoed even when empty, which leaves nothing between the colon and the period.
    EXPECT_EQ(t.h.echoed(), (Names{"Selected layers: ."}));
    EXPECT_EQ(t.keywords(), (Names{"Name"}));
    // Walls is an existing layer, but a name is accepted only after the Name keyword.
    t.type({"walls"});
    EXPECT_EQ(t.h.echoed(), (Names{"*Invalid selection*"}));
    EXPECT_TRUE(t.running());
}

TEST(LayerRemoveTyped, ATypedListTakesAtMostAThousandNames) {
    LayerObjects t;
    std::string list;
    // None of the names L0 to L1499 exists, so each one that is read echoes one line. The
    // thousandth is L999, and the other 500 are dropped without a message.
    for (int i = 0; i < 1500; ++i) list += "L" + std::to_string(i) + ",";
    t.type({"laydel", "n"});
    t.h.echoed();
    t.type({list});
    const Names echoed = t.h.echoed();
    ASSERT_EQ(echoed.size(), 1000u);
    EXPECT_EQ(echoed.back(), "Layer \"L999\" not found.");
}

TEST(LayerRemoveTyped, ARefusalOfTheRunnerKeepsTheDialogueAtTheWarning) {
    MergeSheet t;
    t.type({"laydel", "n", "Walls", ""});
    // The layer becomes current after it was chosen: the runner refuses.
    t.setup().header.set_str("CLAYER", "Walls");
    const auto before = t.pointer();
    t.h.echoed();
    t.type({"y"});
    EXPECT_EQ(
        t.h.echoed(),
        (Names{"LAYDEL: Cannot delete the current layer \"Walls\"."}));
    // The failed run does not end the command.
    EXPECT_TRUE(t.running());
    EXPECT_EQ(t.pointer(), before);
}

} // namespace
