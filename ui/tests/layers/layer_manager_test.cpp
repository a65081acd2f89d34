// The Layer Properties Manager: the search pattern, what the list shows for
// a drawing under each search, filter and sort, the listing kept between
// frames, and the window in headless frames, where clicks become commands
// and refusals leave the drawing as it was.
#include "zendral_ui/layers/layers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../layers_rig.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/library.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::layers {
namespace {

using test::Call;
using test::calls;
using test::json;
using test::Toolkit;

// --- The search pattern ---

TEST(CrateWild, MatchesAsTheSearchBoxDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The star case traced: in "*ab" against "aab" the star first takes nothing, 'a' matches 'a'
    // and 'b' fails on the second 'a'. The star then takes one byte and "ab" matches the rest. The
    // pattern "a*b*c" fails on "abcd" because a trailing 'd' is left over once the pattern is used
    // up.
    const Case cases[] = {
        // Without a wildcard the pattern is found anywhere.
        {"lay", "layer1", true},
        {"lay", "mylayer", true},
        {"", "anything", true},
        {"yer2", "layer1", false},
        // With one the whole name must match.
        {"lay*", "layer1", true},
        {"lay*", "mylayer", false},
        {"*1", "layer1", true},
        {"*1", "layer12", false},
        {"l?yer*", "layer2", true},
        {"a*b*c", "axbyc", true},
        {"a*b*c", "abc", true},
        {"a*b*c", "abcd", false},
        {"ab*", "a", false},
        {"*", "", true},
        {"**", "x", true},
        {"?", "0", true},
        {"?", "ab", false},
        // `?` is one byte: a two-byte letter needs two.
        {"?", "\xC3\xA9", false},
        {"??", "\xC3\xA9", true},
        // The one point of return: the star is retried one byte further on.
        {"*ab", "aab", true},
        {"*a?c", "abxabc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crate_wild(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// --- What the list shows ---

std::vector<std::string> names(const Listing& l) {
    // Keeps the order of the listing, so comparing the result with a vector checks both which
    // layers are shown and how they are sorted.
    std::vector<std::string> out;
    for (const zendral_model::Layer& layer : l.layers) out.push_back(layer.name);
    return out;
}

// Layers 0 and Defpoints, then Layer1, MyLayer, Layer2, LAYER9 and Walls;
// entities on Walls (model space), on layer9 (a layout) and on Layer2 (a
// block definition only); MyLayer is current and holds nothing.
zendral_engine::DocState fixture_doc() {
    // A bare drawing already holds 0 and Defpoints. The five names pushed below make seven layers,
    // which is the total the listing test expects.
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    for (const char* n : {"Layer1", "MyLayer", "Layer2", "LAYER9", "Walls"})
        d.layers.push_back(zendral_model::Layer::make(n));
    d.header.set_str("CLAYER", "MyLayer");
    test::add_line(d, "Walls");
    zendral_model::Common on9;
    // Lower case on purpose: the table holds LAYER9, so the layer counts as used only if entity
    // and table names are matched ignoring case.
    on9.layer = "layer9";
    // A gtest ASSERT returns void and cannot stand in a function that returns a value, so a failed
    // add is reported with EXPECT and the fixture goes on.
    EXPECT_TRUE(d.add(zendral_model::Space::paper(d.layouts[0].name), on9,
                      zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}}));
    // The block is defined but no reference to it is placed. Layer2 can therefore be found in use
    // only by walking the block definitions as well as the spaces.
    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
    zendral_model::Entity e;
    // The entity goes straight into the block and not through the drawing's add, so its handle is
    // set by hand.
    e.handle = zendral_model::Handle{0x900};
    e.common.layer = "Layer2";
    e.kind = zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {2, 0, 0}}};
    block->entities.push(e);
    d.blocks["Door"] = block;
    return zendral_engine::DocState::make(std::move(d), "Drawing1", std::nullopt);
}

TEST(LayerListing, SearchFilterAndSortOfADrawing) {
    struct Case {
        const char* search;
        LayerFilter filter;
        bool desc;
        std::vector<std::string> shown;
    };
    // Ascending order compares lowered names: "layer9" comes before "mylayer", although as raw
    // bytes "LAYER9" would come before "Layer1".
    const std::vector<std::string> every = {"0",      "Defpoints", "Layer1", "Layer2",
                                            "LAYER9", "MyLayer",   "Walls"};
    const Case cases[] = {
        {"", LayerFilter::All, false, every},
        {"*", LayerFilter::All, false, every},
        {"?", LayerFilter::All, false, {"0"}},
        {"lay", LayerFilter::All, false, {"Layer1", "Layer2", "LAYER9", "MyLayer"}},
        {"LAY*", LayerFilter::All, false, {"Layer1", "Layer2", "LAYER9"}},
        {"*1", LayerFilter::All, false, {"Layer1"}},
        {"l?yer*", LayerFilter::All, false, {"Layer1", "Layer2", "LAYER9"}},
        // The search text is not trimmed.
        {" lay", LayerFilter::All, false, {}},
        {"nothing", LayerFilter::All, false, {}},
        // Used: by model space, a layout or only a block definition; the
        // current layer holds nothing and is left out.
        {"", LayerFilter::AllUsed, false, {"Layer2", "LAYER9", "Walls"}},
        {"", LayerFilter::AllUsed, true, {"Walls", "LAYER9", "Layer2"}},
        {"lay", LayerFilter::AllUsed, false, {"Layer2", "LAYER9"}},
        {"", LayerFilter::All, true, {"Walls", "MyLayer", "LAYER9", "Layer2", "Layer1", "Defpoints", "0"}},
    };
    const zendral_engine::DocState doc = fixture_doc();
    // Each case starts from a fresh LpmState and calls build_listing directly, so no case depends
    // on a listing kept from the one before. The document is const and shared by all of them.
    for (const Case& c : cases) {
        LpmState s;
        s.search = c.search;
        s.filter = c.filter;
        s.sort_desc = c.desc;
        const Listing l = build_listing(doc, s);
        EXPECT_EQ(names(l), c.shown) << "'" << c.search << "' filter " << static_cast<int>(c.filter)
                                     << (c.desc ? " descending" : "");
        // The total counts the whole table and is not narrowed by search or filter: it stays 7
        // even where no layer is shown. The current layer is likewise reported when the filter
        // hides it.
        EXPECT_EQ(l.total, 7u);
        EXPECT_EQ(l.current_layer, "MyLayer");
    }
}

TEST(LayerListing, SortsByUnicodeLowerCaseAndKeepsTiesInTableOrder) {
    struct Case {
        std::vector<const char*> table;
        std::vector<std::string> ascending;
    };
    const Case cases[] = {
        {{"0", "b", "A", "c"}, {"0", "A", "b", "c"}},
        // Ä lowers to ä, which sorts after z by code point.
        {{"\xC3\x84rger", "zebra", "apfel"}, {"apfel", "zebra", "\xC3\x84rger"}},
        // Equal keys keep their table order; descending is the exact reverse.
        {{"WALLS", "b", "walls"}, {"b", "WALLS", "walls"}},
    };
    for (const Case& c : cases) {
        zendral_model::Drawing d = zendral_model::Drawing::bare();
        // Drops the layers a bare drawing comes with, so that the table holds just the names of
        // the case, in the order given.
        d.layers.clear();
        for (const char* n : c.table) d.layers.push_back(zendral_model::Layer::make(n));
        const auto doc = zendral_engine::DocState::make(std::move(d), "D", std::nullopt);
        LpmState s;
        EXPECT_EQ(names(build_listing(doc, s)), c.ascending);
        s.sort_desc = true;
        // The expected descending order is the ascending one read backwards, ties included: {"b",
        // "WALLS", "walls"} becomes {"walls", "WALLS", "b"}. A stable sort with only its
        // comparison flipped would give "WALLS", "walls", "b" and fail here.
        const std::vector<std::string> desc(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(names(build_listing(doc, s)), desc);
    }
}

TEST(LayerListing, SearchIgnoresCaseBeyondAscii) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.layers.push_back(zendral_model::Layer::make("W\xC3\x84NDE")); // WÄNDE
    d.layers.push_back(zendral_model::Layer::make("Walls"));
    const auto doc = zendral_engine::DocState::make(std::move(d), "D", std::nullopt);
    LpmState s;
    // The letter is C3 84 in the layer's name and C3 A4 here, so lowering ASCII letters alone
    // would leave the second bytes different and find nothing.
    s.search = "w\xC3\xA4n"; // wän
    EXPECT_EQ(names(build_listing(doc, s)), (std::vector<std::string>{"W\xC3\x84NDE"}));
}

TEST(LayerListing, WhatTheRowsAreHanded) {
    zendral_engine::DocState doc = fixture_doc();
    // The edits must be made before build_listing runs, as the checks below compare the listing
    // with this same drawing.
    zendral_model::Drawing& d = zendral_model::make_mut(doc.drawing);
    d.linetypes.push_back(zendral_model::Linetype::simple("dashed", "", {0.5, -0.25}));
    d.layer_states.push_back({"Plan", {}});
    d.layer_states.push_back({"Elevation", {}});
    const Listing l = build_listing(doc, LpmState{});
    // Layer states keep the drawing's order and are not sorted: Plan stays ahead of Elevation.
    EXPECT_EQ(l.state_names, (std::vector<std::string>{"Plan", "Elevation"}));
    // The listing hands over the linetype table whole. Leaving ByLayer and ByBlock out is left to
    // the Linetype menu.
    ASSERT_EQ(l.linetypes.size(), d.linetypes.size());
    EXPECT_EQ(l.linetypes.back().name, "dashed");
    // The built-in linetypes the drawing lacks, in the library's order; a
    // name in other letter case counts as present.
    std::vector<std::string> expected;
    // Only DASHED is taken out of the expected names, so this also rests on the bare drawing
    // holding no other linetype of the library.
    for (const zendral_model::Linetype& lt : zendral_model::library::standard_linetypes())
        if (lt.name != "DASHED") expected.push_back(lt.name);
    EXPECT_EQ(l.missing_linetypes, expected);
    // Used layers are kept as lowered names, so a lookup has to lower the layer's name first.
    // MyLayer is missing although it is current, because nothing is drawn on it.
    EXPECT_EQ(l.used, (std::unordered_set<std::string>{"walls", "layer9", "layer2"}));
    EXPECT_FALSE(l.viewport);
}

TEST(LayerListing, UsedLayersStopAtTheWalkLimit) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    for (const char* n : {"A", "B", "C"}) test::add_line(d, n);
    // The limit counts entities in the order they are walked: with 2, the lines on A and B are
    // seen and the one on C is never reached. A layer missing from the result of a limited walk
    // may therefore still be in use.
    EXPECT_EQ(used_layers(d, 2), (std::unordered_set<std::string>{"a", "b"}));
    // Zero means no entities at all, not "no limit".
    EXPECT_EQ(used_layers(d, 0), (std::unordered_set<std::string>{}));
    EXPECT_EQ(used_layers(d), (std::unordered_set<std::string>{"a", "b", "c"}));
}

TEST(LayerListing, CurrentLayerNameIsTextOrZero) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.header.remove("CLAYER");
    EXPECT_EQ(current_layer_name(d), "0");
    // A number is not turned into text: the result is "0" and not "5".
    d.header.set("CLAYER", zendral_model::HVal::Int{5});
    EXPECT_EQ(current_layer_name(d), "0");
    // The leading $ and the letter case do not matter to the header, so this replaces the integer
    // set above. The name comes back although the table of this drawing has no layer Walls: the
    // function reads the header and does not check the layer exists.
    d.header.set_str("$clayer", "Walls");
    EXPECT_EQ(current_layer_name(d), "Walls");
}

TEST(LayerListing, NewLayerNameIsTheFirstFree) {
    struct Case {
        std::vector<const char*> table;
        const char* name;
    };
    // The lowest free number wins, not the highest plus one: with layer2, Layer1 and Layer4 taken,
    // 1 and 2 are refused ignoring case and the gap at 3 is used, not 5.
    const Case cases[] = {
        {{}, "Layer1"},
        {{"0", "Defpoints"}, "Layer1"},
        {{"Layer1", "LAYER2"}, "Layer3"},
        {{"layer2", "Layer1", "Layer4"}, "Layer3"},
    };
    for (const Case& c : cases) {
        zendral_model::Drawing d = zendral_model::Drawing::bare();
        d.layers.clear();
        for (const char* n : c.table) d.layers.push_back(zendral_model::Layer::make(n));
        EXPECT_EQ(new_layer_name(d), c.name);
    }
}

TEST(LayerListing, StatusText) {
    Listing l;
    l.total = 10;
    // The number displayed comes from the size of the layer list and the total from its own field,
    // so the two can be set apart here without a drawing.
    l.layers.resize(3);
    l.current_layer = "0";
    EXPECT_EQ(status_text(l), "Layers displayed: 3 of 10.   Current layer: 0");
    // In the interface language, the layer's name as it is.
    i18n::set_current("de");
    l.current_layer = "Walls";
    const std::string german = status_text(l);
    // The language is global. The German text is taken first and English set back before the
    // check, so that later tests find their English labels.
    i18n::set_current("en");
    EXPECT_EQ(german, "Angezeigte Layer: 3 von 10.   Aktueller Layer: Walls");
}

// --- The window ---

TEST(LayerManager, OpensFromTheCommandLineAndClosesWithoutADrawing) {
    Toolkit tk;
    CadApp app = test::manager_app();
    // The app from the rig starts with the manager open, as the other tests rely on. It is closed
    // here so that the command alone can open it.
    app.ui_state.dialog.reset();
    ASSERT_TRUE(app.run_cmdline("la"));
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("layers"));
    tk.frame(app);
    EXPECT_TRUE(tk.widget("New Layer"));
    EXPECT_TRUE(tk.widget("Layers displayed: 2 of 2.   Current layer: 0"));
    // ImGui makes a window's ID from the part after "###" only, so this finds the window whatever
    // title stands in front. That also keeps it the same window when the title changes with the
    // language or the viewport.
    ImGuiWindow* w = ImGui::FindWindowByName("###lpm_window");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->Name, "Layer Properties Manager###lpm_window");

    // With no drawing open it closes, drawing nothing.
    app.session.current = 5;
    tk.frame(app);
    EXPECT_FALSE(app.ui_state.dialog);
    EXPECT_FALSE(tk.widget("New Layer"));
}

TEST(LayerManager, ToolbarClicksQueueTheirCommands) {
    struct Case {
        const char* name;
        LpmState before;
        const char* click;
        std::vector<Call> sent;
    };
    // Builds a state that differs from the default in just the fields the case names.
    auto with = [](auto change) {
        LpmState s;
        change(s);
        return s;
    };
    const auto walls = with([](LpmState& s) { s.selected = "Walls"; });
    const auto plan = with([](LpmState& s) { s.selected_state = "Plan"; });
    const Case cases[] = {
        {"new layer", {}, "New Layer", {{"layer.new", {{"name", "Layer3"}}}}},
        {"delete", walls, "Delete Layer", {{"layer.delete", {{"name", "Walls"}}}}},
        {"delete nothing", {}, "Delete Layer", {}},
        {"current", walls, "Set Current", {{"layer.current", {{"name", "Walls"}}}}},
        {"current nothing", {}, "Set Current", {}},
        {"restore", plan, "Restore", {{"layerstate.restore", {{"name", "Plan"}}}}},
        {"restore nothing", {}, "Restore", {}},
        {"delete state", plan, "Delete", {{"layerstate.delete", {{"name", "Plan"}}}}},
        {"save", with([](LpmState& s) { s.new_state_name = "  Plan  "; }), "Save State",
         {{"layerstate.save", {{"name", "Plan"}}}}},
        {"save blank", with([](LpmState& s) { s.new_state_name = " \t "; }), "Save State", {}},
    };
    for (const Case& c : cases) {
        Toolkit tk;
        CadApp app = test::manager_app();
        // Layer1 and LAYER2 are both taken, the second in other letter case, which is why the "new
        // layer" case expects Layer3.
        test::add_layers(app, {"Layer1", "LAYER2", "Walls"});
        test::record_commands(app);
        // The manager's state is reached without the app, so it is assigned whole for each case.
        // The frame that follows draws the buttons from it before one is clicked.
        state() = c.before;
        tk.frame(app);
        tk.click(app, c.click);
        EXPECT_EQ(calls(), c.sent) << c.name;
    }
}

TEST(LayerManager, ToolbarClicksSetTheStateTheyName) {
    Toolkit tk;
    CadApp app = test::manager_app();
    // With the commands recorded, the checks below are about what the manager itself remembers
    // after a click, not about what the drawing holds.
    test::record_commands(app);
    tk.frame(app);

    // A new layer shows selected, its name open for editing.
    tk.click(app, "New Layer");
    EXPECT_EQ(state().selected, std::optional<std::string>("Layer1"));
    // The first text names the layer whose row is being edited, the second is what stands in the
    // editor. They are equal until the user types.
    EXPECT_EQ(state().renaming, std::make_optional(std::make_pair(std::string("Layer1"), std::string("Layer1"))));

    // The saved state is chosen at once and the name box empties.
    state().new_state_name = " Plan ";
    // Widgets describe the last frame drawn, so a change made to the state directly shows in them
    // only after another frame.
    tk.frame(app);
    EXPECT_TRUE(tk.widget("Save State")->enabled);
    tk.click(app, "Save State");
    // The name is trimmed before it is sent and before it is remembered; with the blanks left on,
    // the choice would not match the saved state.
    EXPECT_EQ(state().selected_state, std::optional<std::string>("Plan"));
    EXPECT_EQ(state().new_state_name, "");
    EXPECT_TRUE(tk.widget("Plan"));
    EXPECT_FALSE(tk.widget("Save State")->enabled);
    EXPECT_TRUE(tk.widget("Restore")->enabled);

    // Deleting it falls back to the unsaved state; the buttons disable.
    tk.click(app, "Delete");
    EXPECT_FALSE(state().selected_state);
    EXPECT_TRUE(tk.widget("Unsaved Layer State"));
    EXPECT_FALSE(tk.widget("Restore")->enabled);
    EXPECT_FALSE(tk.widget("Delete")->enabled);
}

TEST(LayerManager, EditsRunThroughTheEngineOneUndoStepEach) {
    Toolkit tk;
    CadApp app = test::manager_app();
    tk.frame(app);
    // Undo steps are compared with this count, so the test does not depend on how many the app
    // starts with.
    const std::size_t steps = test::doc(app).undo.size();

    tk.click(app, "New Layer");
    // Valid for the checks right below only: an edit may put another drawing in the document, so
    // the later checks fetch it again.
    const zendral_model::Drawing& d = *test::doc(app).drawing;
    ASSERT_NE(d.layer("Layer1"), nullptr);
    EXPECT_EQ(test::doc(app).undo.size(), steps + 1);
    // The new layer is listed from the next frame on.
    EXPECT_TRUE(tk.widget("Layer1"));
    EXPECT_TRUE(tk.widget("Layers displayed: 3 of 3.   Current layer: 0"));

    // No row is clicked first: the New Layer click has already selected Layer1.
    tk.click(app, "Set Current");
    EXPECT_EQ(current_layer_name(*test::doc(app).drawing), "Layer1");
    EXPECT_TRUE(tk.widget("Layers displayed: 3 of 3.   Current layer: Layer1"));

    state().new_state_name = "Plan";
    tk.frame(app);
    tk.click(app, "Save State");
    ASSERT_EQ(test::doc(app).drawing->layer_states.size(), 1u);
    EXPECT_EQ(test::doc(app).drawing->layer_states[0].name, "Plan");
    // One step each for the new layer, the current layer and the saved state. Typing the name and
    // drawing frames add none.
    EXPECT_EQ(test::doc(app).undo.size(), steps + 3);
}

TEST(LayerManager, ARefusalIsShownAndTheDrawingStaysAsItWas) {
    struct Case {
        const char* selected;
        const char* click;
        const char* message;
    };
    // Gone is in no table, and its command is still sent: the manager does not check the selection
    // itself but leaves the refusal to the engine.
    const Case cases[] = {
        {"0", "Delete Layer", "cannot delete layer 0, Defpoints or the current layer"},
        {"Walls", "Delete Layer", "layer has objects on it"},
        {"Gone", "Set Current", "CLAYER: no layer \"Gone\""},
    };
    for (const Case& c : cases) {
        Toolkit tk;
        CadApp app = test::manager_app();
        test::add_layers(app, {"Walls"});
        test::add_line(test::drawing(app), "Walls");
        state().selected = c.selected;
        tk.frame(app);
        // A copy of the shared pointer, so the check below compares identity, which is stricter
        // than equal content: a refused command must not even swap in an equal copy. Holding it
        // also keeps the old drawing alive, so a new one cannot appear at the same address.
        const auto before = test::doc(app).drawing;
        const std::size_t steps = test::doc(app).undo.size();
        tk.click(app, c.click);
        EXPECT_EQ(test::doc(app).drawing, before) << c.click << " " << c.selected;
        EXPECT_EQ(test::doc(app).undo.size(), steps);
        // Must be an ASSERT, since back() on an empty history is undefined behaviour.
        ASSERT_FALSE(app.session.history.empty());
        EXPECT_NE(app.session.history.back().find(c.message), std::string::npos)
            << app.session.history.back();
        // The selection stays as it was.
        EXPECT_EQ(state().selected, std::optional<std::string>(c.selected));
    }
}

TEST(LayerManager, RestoreOfAStateThatIsGoneIsRefused) {
    Toolkit tk;
    CadApp app = test::manager_app();
    // The drawing has no such state. Restore is open to a click all the same, because the button
    // goes by the choice and not by the drawing's states.
    state().selected_state = "Plan";
    tk.frame(app);
    const auto before = test::doc(app).drawing;
    tk.click(app, "Restore");
    EXPECT_EQ(test::doc(app).drawing, before);
    EXPECT_NE(app.session.history.back().find("no such layer state"), std::string::npos);
}

TEST(LayerManager, NameHeaderFlipsTheSortAndFiltersNarrowTheRows) {
    Toolkit tk;
    CadApp app = test::manager_app();
    zendral_model::Drawing& d = test::drawing(app);
    d.layers.clear();
    for (const char* n : {"0", "b", "A", "c"}) d.layers.push_back(zendral_model::Layer::make(n));
    test::add_line(d, "b");
    tk.frame(app);
    // The label list mixes the two filter entries with the layer rows, filters first, so every
    // expected list here begins with "All" and "All Used Layers".
    EXPECT_EQ(tk.labels("item"), (std::vector<std::string>{"All", "All Used Layers", "0", "A", "b", "c"}));

    // The arrow is part of the header's label. After the click the same header is found only under
    // the name with the other arrow.
    tk.click(app, "Name \u25B2");
    EXPECT_TRUE(state().sort_desc);
    EXPECT_TRUE(tk.widget("Name \u25BC"));
    EXPECT_EQ(tk.labels("item"), (std::vector<std::string>{"All", "All Used Layers", "c", "b", "A", "0"}));

    tk.click(app, "All Used Layers");
    EXPECT_EQ(state().filter, LayerFilter::AllUsed);
    // The filter leaves the sort alone, and the total in the status text stays at 4 while one row
    // is shown.
    EXPECT_EQ(tk.labels("item"), (std::vector<std::string>{"All", "All Used Layers", "b"}));
    EXPECT_TRUE(tk.widget("All Used Layers")->selected.value_or(false));
    EXPECT_TRUE(tk.widget("Layers displayed: 1 of 4.   Current layer: 0"));

    tk.click(app, "All");
    EXPECT_EQ(state().filter, LayerFilter::All);
}

TEST(LayerManager, TypedSearchNarrowsTheRowsAndTheStateOutlastsClosing) {
    Toolkit tk;
    CadApp app = test::manager_app();
    test::add_layers(app, {"Layer1", "MyLayer", "Walls"});
    tk.frame(app);
    tk.type(app, "Search for layer", "lay*");
    EXPECT_EQ(state().search, "lay*");
    tk.click(app, "Layer1");
    EXPECT_EQ(state().selected, std::optional<std::string>("Layer1"));
    // The star makes the pattern match whole names, so "lay*" leaves MyLayer out, where a plain
    // "lay" would have kept it.
    EXPECT_FALSE(tk.widget("MyLayer"));

    // Closed and opened again: the search, the filter, the sort and the
    // selection are as they were.
    ASSERT_TRUE(app.run("ui.dialog.close", nullptr));
    // The widgets of the last frame remain until a new one is drawn, so the closing shows only
    // after this frame.
    tk.frame(app);
    EXPECT_FALSE(tk.widget("Search for layer"));
    ASSERT_TRUE(app.run("ui.dialog.layers", nullptr));
    tk.frame(app);
    EXPECT_EQ(state().search, "lay*");
    EXPECT_EQ(state().selected, std::optional<std::string>("Layer1"));
    EXPECT_TRUE(tk.widget("Layer1"));
    EXPECT_FALSE(tk.widget("Walls"));
    EXPECT_TRUE(tk.widget("Layer1")->selected.value_or(false));
}

TEST(LayerManager, LayerStateList) {
    Toolkit tk;
    CadApp app = test::manager_app();
    tk.frame(app);
    // Without states: the unsaved state, and a note in the open list.
    tk.click(app, "Unsaved Layer State");
    EXPECT_TRUE(tk.widget("No saved layer states"));

    // The drawing is edited while the list is open, to show that the open list follows the drawing
    // and is not a copy made when it was opened.
    zendral_model::Drawing& d = test::drawing(app);
    d.layer_states.push_back({"Plan", {}});
    d.layer_states.push_back({"plan", {}});
    // The open list shows the states in the drawing's order.
    tk.frames(app, 2);
    EXPECT_FALSE(tk.widget("No saved layer states"));
    const std::vector<std::string> items = tk.labels("item");
    const auto at = std::find(items.begin(), items.end(), "Plan");
    // Both ASSERTs guard the read of the next item: going past end() or reading from it is
    // undefined.
    ASSERT_NE(at, items.end());
    ASSERT_NE(at + 1, items.end());
    EXPECT_EQ(*(at + 1), "plan");

    // A choice names the state exactly, letter case included.
    tk.click(app, "plan");
    EXPECT_EQ(state().selected_state, std::optional<std::string>("plan"));
    ASSERT_TRUE(tk.widget("plan"));
    // The choice has closed the list, so the one widget left with this label is the combo itself.
    // For the same reason "Plan" is gone below.
    EXPECT_EQ(tk.widget("plan")->role, std::string("combo"));
    EXPECT_FALSE(tk.widget("Plan"));
}

TEST(LayerManager, ListingIsReusedUntilTheDocumentChanges) {
    Toolkit tk;
    CadApp app = test::manager_app();
    test::add_layers(app, {"Layer1", "Walls"});
    tk.frames(app, 3);
    // The walk number tells which walk of the drawing a listing was made from. An equal number
    // means the kept walk was used again, a greater one that the drawing was walked anew.
    const std::uint64_t walk = listing(test::doc(app), state()).walk;
    tk.frames(app, 5);
    EXPECT_EQ(listing(test::doc(app), state()).walk, walk) << "frames alone walk nothing";

    // A search is applied to the kept walk.
    state().search = "wall";
    tk.frame(app);
    const Listing& searched = listing(test::doc(app), state());
    // Search, filter and sort work on the kept walk, so typing in the search box does not cost
    // another pass over the entities.
    EXPECT_EQ(searched.walk, walk);
    EXPECT_EQ(names(searched), (std::vector<std::string>{"Walls"}));

    // Another drawing under the same revision (as when a drawing is put
    // back whole) is walked again...
    test::doc(app).drawing = std::make_shared<zendral_model::Drawing>(*test::doc(app).drawing);
    // The copy has equal content at a new address, and the revision has not moved. A cache that
    // looked at the revision alone would go on showing the old drawing, so the drawing's identity
    // has to count as well.
    const std::uint64_t revision = test::doc(app).revision;
    tk.frame(app);
    EXPECT_EQ(test::doc(app).revision, revision);
    EXPECT_GT(listing(test::doc(app), state()).walk, walk) << "another drawing is walked";

    // ... a command is: it advances the revision.
    const std::uint64_t after_copy = listing(test::doc(app), state()).walk;
    ASSERT_TRUE(app.run("layer.new", json{{"name", "Wall2"}}));
    tk.frame(app);
    EXPECT_GT(listing(test::doc(app), state()).walk, after_copy);
    EXPECT_TRUE(tk.widget("Wall2"));
}

// Thousands of layers: the table lays out only the rows in view (all of them
// would overflow the toolkit's vertex indices), the status row still counts
// every layer, and a row being renamed keeps its editor out of view.
TEST(LayerManager, ALongTableLaysOutTheRowsInViewAndTheOneBeingEdited) {
    Toolkit tk;
    CadApp app = test::manager_app();
    zendral_model::Drawing& d = test::drawing(app);
    for (int i = 0; i < 3000; ++i) {
        // Adding 10000 and cutting the first digit pads to four digits: 7 gives 10007, then "0007"
        // and L0007. Name order is then number order, which puts L0000 near the top and L2999 at
        // the bottom.
        const std::string n = std::to_string(10000 + i).substr(1);
        d.layers.push_back(zendral_model::Layer::make("L" + n));
    }
    tk.frames(app, 2);
    const std::vector<std::string> items = tk.labels("item");
    EXPECT_NE(std::find(items.begin(), items.end(), "L0000"), items.end());
    EXPECT_EQ(std::find(items.begin(), items.end(), "L2999"), items.end());
    EXPECT_LT(items.size(), 100u);
    // The 3000 layers added here plus 0 and Defpoints.
    EXPECT_TRUE(tk.widget("Layers displayed: 3002 of 3002.   Current layer: 0"));

    // The row is matched ignoring case, "l2999" to L2999. It has to be laid out though it is far
    // below the view, because an ImGui input that is not submitted in a frame stops being the
    // active one and the edit would be lost.
    state().renaming = std::make_pair(std::string("l2999"), std::string("Stairs"));
    tk.frame(app);
    ASSERT_TRUE(tk.widget("L2999"));
    EXPECT_EQ(tk.widget("L2999")->role, std::string("field"));
}

TEST(LayerManager, ActiveViewportAddsItsColumnsAndTitle) {
    Toolkit tk;
    CadApp app = test::manager_app();
    zendral_model::Drawing& d = test::drawing(app);
    zendral_model::Viewport vp;
    vp.center = {5, 5, 0};
    vp.width = 10;
    vp.height = 10;
    vp.viewHeight = 10;
    // Fixes the handle the viewport will get, so that its label can be expected as "Viewport 1A2",
    // in upper-case hex without a prefix.
    d.next_handle = 0x1A2;
    const auto h = d.add(zendral_model::Space::paper("Layout1"), zendral_model::Common{},
                         zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Viewport>{vp}});
    ASSERT_TRUE(h);
    // The layout is set along with the active viewport. Clearing only the viewport further down
    // therefore leaves the app in paper space and not in model space.
    test::doc(app).layout = "Layout1";
    test::doc(app).active_viewport = *h;
    tk.frame(app);

    ImGuiWindow* w = ImGui::FindWindowByName("###lpm_window");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->Name, "Layer Properties Manager \u2014 current viewport###lpm_window");
    EXPECT_TRUE(tk.widget("Viewport 1A2"));
    const std::vector<std::string> expected = {
        "Status", "Name \u25B2", "On", "Freeze", "Lock", "Plot", "Color", "Linetype", "Lineweight",
        "Transparency", "VP Freeze", "VP Color", "New VP Freeze", "Description"};
    std::vector<std::string> shown;
    // Widgets come in the order they were drawn, so this checks the order of the columns too. A
    // second widget with one of these labels would be collected as well and fail the comparison.
    for (const control::Widget& c : control::widgets())
        if (std::find(expected.begin(), expected.end(), c.label) != expected.end()) shown.push_back(c.label);
    EXPECT_EQ(shown, expected);

    // Back in paper space: twelve columns.
    test::doc(app).active_viewport.reset();
    tk.frame(app);
    // The fourteen columns lose VP Freeze and VP Color, which need an active viewport. New VP
    // Freeze does not and stays.
    EXPECT_FALSE(tk.widget("VP Freeze"));
    EXPECT_FALSE(tk.widget("Viewport 1A2"));
    EXPECT_TRUE(tk.widget("New VP Freeze"));
}

} // namespace
} // namespace zendral_ui::layers
