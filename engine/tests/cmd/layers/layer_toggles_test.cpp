// Deleting one layer (layer.delete) and the quick layer toggles: LAYFRZ,
// LAYOFF, LAYLCK and LAYULK on the layers of chosen objects, typed through
// their selection machines too, and LAYON and LAYTHW on every layer.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "layer_objects_fixture.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"

namespace {

using zendral_engine::Session;
using zendral_engine::layer_test::json;
using zendral_engine::layer_test::LayerObjects;
using zendral_model::Color;
using zendral_model::Handle;
using zendral_model::Space;
using Names = std::vector<std::string>;

std::string delete_error(const std::string& message) {
    return "invalid parameters for `layer.delete`: " + message;
}

// The names of a layer-table text as kept in a header variable.
Names snapshot_names(const std::string& text) {
    // `at` throws when an entry has no name, so a malformed snapshot fails the test instead of
    // giving a shorter list.
    Names out;
    for (const json& l : json::parse(text)) out.push_back(l.at("name").get<std::string>());
    return out;
}

TEST(LayerDelete, RefusesWhatMustStayOrIsNotThereAndChangesNothing) {
    LayerObjects t;
    t.layer("Walls");
    t.layer("Doors");
    // CLAYER spells the layer in lower case while the table has "Walls". The third case asks for
    // "WALLS", so the guard on the current layer must ignore case.
    t.setup().header.set_str("CLAYER", "walls");
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {{{"name", "0"}}, delete_error("cannot delete layer 0, Defpoints or the current layer")},
        {{{"name", "DEFPOINTS"}},
         delete_error("cannot delete layer 0, Defpoints or the current layer")},
        {{{"name", "WALLS"}},
         delete_error("cannot delete layer 0, Defpoints or the current layer")},
        {json::object(), delete_error("`name` is required")},
        {{{"name", 7}}, delete_error("`name` is required")},
        {{{"name", "Roof"}}, delete_error("no layer `Roof`")},
        // The name is taken as given: no trimming finds " Doors".
        {{{"name", " Doors"}}, delete_error("no layer ` Doors`")},
    };
    // One pointer is taken before all the cases. A refusal must leave the very same drawing in
    // place, not an equal copy.
    const auto before = t.pointer();
    for (const Case& c : cases) {
        EXPECT_EQ(t.error("layer.delete", c.args), c.error) << c.args.dump();
        EXPECT_EQ(t.pointer(), before) << c.args.dump();
    }
}

TEST(LayerDelete, AnObjectInsideABlockDefinitionKeepsTheLayerUntilItGoes) {
    LayerObjects t;
    t.layer("Walls");
    t.layer("Doors");
    // The line lies in a block definition and spells the layer differently from the table. Neither
    // may hide it from the check for objects on the layer.
    const Handle inside = t.block_line("Unused", "WALLS");
    // This viewport names the layer in its frozen list and in its colour overrides, in two
    // spellings, so the clean-up has to ignore case in both. Such mentions do not block the delete
    // as an object on the layer does.
    const Handle vp = t.viewport({"Doors", "walls", "0"},
                                 {{"WALLS", Color::Index{1}}, {"Doors", Color::Index{2}}});
    const Handle vp2 = t.viewport({"Doors"}, {}, "Layout2");

    EXPECT_EQ(t.error("layer.delete", {{"name", "Walls"}}),
              delete_error("layer has objects on it"));
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Walls", "Doors"}));

    // Taking the line out of the definition removes the last object on Walls, so the same delete
    // now goes through.
    zendral_model::make_mut(t.setup().blocks.at("Unused")).entities.remove(inside);
    const auto untouched = t.drawing().layouts[1].entities.get(vp2);
    ASSERT_NE(untouched, nullptr);
    // The entity pointer itself is copied, not the address of its slot, so it can still be
    // compared after the command has changed the drawing.
    const zendral_model::EntityPtr kept = *untouched;

    EXPECT_EQ(t.run("layer.delete", {{"name", "walls"}}), json(nullptr));
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Doors"}));
    ASSERT_NE(t.viewport_of(vp), nullptr);
    EXPECT_EQ(t.viewport_of(vp)->frozenLayers, (Names{"Doors", "0"}));
    ASSERT_EQ(t.viewport_of(vp)->layerColors.size(), 1u);
    EXPECT_EQ(t.viewport_of(vp)->layerColors[0].first, "Doors");
    // A viewport that does not name the layer is not copied.
    EXPECT_EQ(*t.drawing().layouts[1].entities.get(vp2), kept);
    // Deleting takes no layer-previous snapshot.
    EXPECT_EQ(t.header(zendral_engine::cmd::layer::kLayerPrevVar), "(unset)");
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Delete Layer");
}

// Two records that differ in case are put straight into the table, and one delete in a third
// spelling takes both.
TEST(LayerDelete, RemovesEveryRecordOfTheNameInAnyCase) {
    LayerObjects t;
    t.layer("Walls");
    t.layer("Doors");
    t.layer("WALLS");
    t.run("layer.delete", {{"name", "wAlLs"}});
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Doors"}));
}

TEST(LayerToggles, FreezeNeverFreezesTheCurrentLayerAndSavesThePreviousTable) {
    LayerObjects t;
    t.layer("A");
    t.layer("Cur");
    t.setup().header.set_str("CLAYER", "CUR");
    const Handle a = t.line("A");
    const Handle c = t.line("Cur");
    t.s.set_selection({a});

    // The handles come in the order Cur, A, yet the answer is sorted. Cur is listed although its
    // freeze is skipped, so the result names the layers of the objects, not the layers changed.
    EXPECT_EQ(t.run("layfrz", {{"handles", {c.hex(), a.hex()}}}), (json{{"layers", {"A", "Cur"}}}));
    EXPECT_TRUE(t.rec("A").frozen);
    EXPECT_FALSE(t.rec("Cur").frozen);
    EXPECT_TRUE(t.s.selection().empty());
    // The snapshot shows the table as it was before: A thawed.
    const json saved = json::parse(t.header(zendral_engine::cmd::layer::kLayerPrevVar));
    // The four entries are 0, Defpoints, A and Cur, which makes index 2 layer A.
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[2].at("name"), "A");
    EXPECT_EQ(saved[2].at("frozen"), false);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Freeze Layer");
}

TEST(LayerToggles, EachToggleChangesItsOneFlagOnTheLayersOfTheObjects) {
    struct Case {
        const char* command;
        bool on, frozen, locked; // the record of layer A afterwards
    };
    // Layer A starts on, thawed and locked, and a row may differ from that in the command's own
    // flag alone. The `laylck` row equals the start: the command sets the lock and does not flip
    // it.
    const Case cases[] = {
        {"layfrz", true, true, true},
        {"layoff", false, false, true},
        {"laylck", true, false, true},
        {"layulk", true, false, false},
    };
    for (const Case& c : cases) {
        LayerObjects t;
        t.layer("A").locked = true;
        t.layer("B");
        const Handle a = t.line("A");
        t.line("B");
        // A single object may be given as `handle`, besides the `handles` array.
        t.run(c.command, {{"handle", a.hex()}});
        EXPECT_EQ(t.rec("A").on, c.on) << c.command;
        EXPECT_EQ(t.rec("A").frozen, c.frozen) << c.command;
        EXPECT_EQ(t.rec("A").locked, c.locked) << c.command;
        // Layers of other objects stay as they were.
        EXPECT_TRUE(t.rec("B").on && !t.rec("B").frozen && !t.rec("B").locked) << c.command;
    }
}

TEST(LayerToggles, TheCurrentLayerMayBeTurnedOff) {
    LayerObjects t;
    const Handle h = t.line("0");
    t.run("layoff", {{"handles", {h.hex()}}});
    EXPECT_FALSE(t.rec("0").on);
}

TEST(LayerToggles, SpellingsThatDifferInCaseAreBothReportedAndShareOneRecord) {
    LayerObjects t;
    t.layer("Walls");
    const Handle lower = t.line("walls");
    const Handle upper = t.line("WALLS");
    // "WALLS" comes before "walls" in byte order, the reverse of the order of the handles. Each
    // spelling is reported, but both lead to the one record Walls and no second one is made.
    EXPECT_EQ(t.run("layfrz", {{"handles", {lower.hex(), upper.hex()}}}),
              (json{{"layers", {"WALLS", "walls"}}}));
    EXPECT_TRUE(t.rec("Walls").frozen);
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "Walls"}));
}

TEST(LayerToggles, ObjectsOutsideTheSpacesAddNoLayerYetTheSnapshotIsTaken) {
    LayerObjects t;
    t.layer("Hidden");
    const Handle inside = t.block_line("B", "Hidden");
    // One handle belongs to a line inside a block and the other to no object. Neither is an error
    // here; they just give no layer, so the answer is an empty list.
    EXPECT_EQ(t.run("laylck", {{"handles", {inside.hex(), "FFFFF"}}}),
              (json{{"layers", json::array()}}));
    EXPECT_FALSE(t.rec("Hidden").locked);
    EXPECT_EQ(snapshot_names(t.header(zendral_engine::cmd::layer::kLayerPrevVar)),
              (Names{"0", "Defpoints", "Hidden"}));
}

TEST(LayerToggles, BadHandlesFailBeforeTheSnapshotAndKeepTheSelection) {
    LayerObjects t;
    const Handle h = t.line("0");
    t.s.set_selection({h});
    const auto before = t.pointer();
    // A plain string stands where an array is due. The check fails before the drawing or the
    // selection is touched.
    EXPECT_EQ(t.error("layfrz", {{"handles", "1A"}}),
              "`handles` must be an array of object handles, got \"1A\"");
    EXPECT_EQ(t.pointer(), before);
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{h}));
}

TEST(LayerToggles, AllOnAndAllThawReplaceTheSnapshotEvenWithNothingToChange) {
    LayerObjects t;
    t.layer("Off").on = false;
    t.layer("Frozen").frozen = true;
    // Seeding "[]" makes a rewrite visible: if the command left the variable alone, reading it
    // back would give an empty list.
    t.setup().header.set_str(zendral_engine::cmd::layer::kLayerPrevVar, "[]");

    EXPECT_EQ(t.run("layon"), json(nullptr));
    EXPECT_TRUE(t.rec("Off").on);
    EXPECT_TRUE(t.rec("Frozen").frozen);
    const json after_on = json::parse(t.header(zendral_engine::cmd::layer::kLayerPrevVar));
    // Index 2 is the layer Off, and its saved `on` is false, so the snapshot was taken before the
    // switch.
    EXPECT_EQ(after_on.at(2).at("on"), false);

    EXPECT_EQ(t.run("laythw", "ignored"), json(nullptr));
    EXPECT_FALSE(t.rec("Frozen").frozen);

    // Nothing left to change: the snapshot is still written afresh.
    t.setup().header.set_str(zendral_engine::cmd::layer::kLayerPrevVar, "[]");
    t.run("layon");
    EXPECT_EQ(snapshot_names(t.header(zendral_engine::cmd::layer::kLayerPrevVar)),
              (Names{"0", "Defpoints", "Off", "Frozen"}));
}

TEST(LayerToggles, WithoutADrawingEveryRunnerSaysSo) {
    Session s = Session::empty();
    namespace ly = zendral_engine::cmd::layer;
    // Calling the runners directly goes past the availability check in `execute`, so their own
    // test for a drawing answers. The last check goes through `execute` and gets a different
    // message.
    for (auto run : {&ly::run_layfrz, &ly::run_layoff, &ly::run_laylck, &ly::run_layulk,
                     &ly::run_layon, &ly::run_laythw, &ly::run_delete}) {
        auto r = run(s, json{{"name", "A"}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "no active document");
    }
    EXPECT_EQ(s.execute("layfrz", json::object()).error().text(),
              "command `layfrz` is not available right now: no drawing open");
}

TEST(LayerTogglesTyped, AsksForOneObjectThenTogglesItsLayerSilently) {
    LayerObjects t;
    t.layer("A");
    const Handle a = t.line("A");
    t.type({"layfrz"});
    EXPECT_EQ(t.prompt_message(), "Select an object on the layer to be frozen");
    // This call takes the lines echoed so far, so that the one after the pick returns just what
    // the pick wrote. That one pick ends the command without Enter.
    t.h.echoed();
    t.pick({a});
    EXPECT_FALSE(t.running());
    EXPECT_TRUE(t.rec("A").frozen);
    // Only the selection's count: the result has no message to write.
    EXPECT_EQ(t.h.echoed(), (Names{"1 found, 1 total"}));
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Freeze Layer");
}

TEST(LayerTogglesTyped, EachMachineAsksWithItsOwnWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"layoff", "Select an object on the layer to be turned off"},
        {"laylck", "Select an object on the layer to be locked"},
        {"layulk", "Select an object on the layer to be unlocked"},
        {"laycur", "Select objects"},
    };
    for (const auto& [command, prompt] : cases) {
        // Each command is left waiting at its prompt, so the next one gets a fresh fixture.
        LayerObjects t;
        t.type({command});
        EXPECT_EQ(t.prompt_message(), prompt) << command;
        EXPECT_EQ(t.s.running->machine->name(), zendral_base::utf8::ascii_upper(command));
    }
}

TEST(LayerTogglesTyped, ChangeToCurrentRunsAtOnceOnAPickFirstSelection) {
    LayerObjects t;
    t.layer("A");
    t.setup().header.set_str("CLAYER", "A");
    const Handle h = t.line("0");
    // The selection is made before the command starts, so `laycur` takes it, skips its prompt and
    // finishes at once.
    t.s.set_selection({h});
    t.type({"laycur"});
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.on(h), "A");
}

} // namespace
