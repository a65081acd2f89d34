// The Block Attribute Manager: which blocks it lists and in what order, the
// reference count, the state it keeps between frames, the command each
// button and field sends, and the drawing it shows after the command ran.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../block_dialogs_fixture.hpp"
#include "../dialog_rig.hpp"
#include "dialogs/battman.hpp"
#include "zendral_engine/cmd/blocks/battman.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_ui::managers::battman {
namespace {

using nlohmann::json;
using test::attdef;
using test::define;
using test::line;
using test::place;
using test::reference;
using zendral_model::Drawing;

// DOOR: A (prompt "Pa", default "1"), a line, B (invisible), C (constant,
// height 3); a DOOR reference in model space. The layer "Walls" exists.
Drawing door_drawing() {
    Drawing d = Drawing::bare();
    // The line entity between A and B gives no row: the manager's rows for this block are A, B, C
    // although the block holds four entities.
    define(d, "DOOR",
           {attdef({"A", "Pa", "1"}), line(0, 0, 1, 0), attdef({"B", "", "2", true}),
            attdef({"C", "", "3", false, true, 3.0})});
    place(d, reference("DOOR"));
    d.ensure_layer("Walls");
    return d;
}

// Reads the tags from the drawing, not from the recorded controls, so a test sees what the command
// did to the document and not just what the window shows.
std::vector<std::string> tags(const CadApp& app, const char* name) {
    std::vector<std::string> out;
    for (const Row& r : rows(test::drawing_of(app), name)) out.push_back(r.tag);
    return out;
}

// The manager open through the dialog host, which runs what it sends.
struct AttributeManager : ::testing::Test {
    // Declared before `app` so that the toolkit context exists when the constructor body calls
    // `ImGui::GetIO`. Members are destroyed in reverse order, so it also outlives the application.
    test::DialogRig rig;
    CadApp app = test::app_with(door_drawing());

    static constexpr int kKeyEnter = 13;
    AttributeManager() {
        // Maps the toolkit's Enter to the slot of `KeysDown` that `enter` sets; unmapped, the
        // press would not be taken for Enter.
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kKeyEnter;
        app.ui_state.dialog = "battman";
        // Controls are found among those a frame has recorded, so frames have to be drawn before a
        // test looks for any.
        rig.frames(app, 2);
    }
    // Builds the rows anew from the drawing on each call and returns a copy, so a row taken before
    // an edit does not follow it. Empty when no definition has exactly this tag, as after a rename
    // or a removal.
    std::optional<Row> row(const char* tag) const {
        for (const Row& r : rows(test::drawing_of(app), "DOOR"))
            if (r.tag == tag) return r;
        return std::nullopt;
    }
    // False for a button that is not shown as well as for one that is disabled.
    bool enabled(std::string_view button) const {
        const auto w = rig.widget(button, "button");
        return w && w->enabled;
    }
    // Clicks a field, types the text in place of its own and presses Enter.
    void enter(std::string_view field, std::string_view text) {
        rig.type(app, field, text);
        ImGuiIO& io = ImGui::GetIO();
        // The key is down for one frame and then released, so that the next call starts from a key
        // that is up and makes a new press.
        io.KeysDown[kKeyEnter] = true;
        rig.frame(app);
        io.KeysDown[kKeyEnter] = false;
        rig.frames(app, 2);
    }
};

TEST(BattmanLists, NamedBlocksWithDefinitionsByUpperCaseKey) {
    Drawing d = Drawing::bare();
    // "*U3" has a definition like the others, so its anonymous name alone keeps it out; PLAIN
    // below has an ordinary name but no definition.
    for (const char* n : {"b_1", "B1", "Ba", "*U3"}) define(d, n, {attdef({"T"})});
    define(d, "PLAIN", {line(0, 0, 1, 1)});
    // Upper-case keys put the underscore after the letters; lower-case keys
    // (the block editor's list) put it before them.
    EXPECT_EQ(block_list(d), (std::vector<std::string>{"B1", "Ba", "b_1"}));

    Drawing anonymous_only = Drawing::bare();
    define(anonymous_only, "*U1", {attdef({"T"})});
    EXPECT_TRUE(block_list(anonymous_only).empty());
}

TEST(BattmanLists, ReferencesCountInPaperSpaceAndOtherBlocksButNotInTheirOwn) {
    Drawing d = door_drawing();
    define(d, "HOLDER", {reference("DOOR")});
    // The spellings "door" here and "Door" in paper space have to count too: block names match
    // without regard to case.
    define(d, "DOOR2", {reference("door")});
    place(d, reference("HOLDER"));
    place(d, reference("HOLDER"));
    ASSERT_TRUE(d.add(zendral_model::Space::paper("Layout1"), {}, reference("Door")));
    // The model reference, the paper one, one inside HOLDER however often it
    // is placed, one inside DOOR2.
    EXPECT_EQ(count_references(d, "DOOR"), 4u);
    // The block is held by a shared pointer, so it is copied, changed and put back under its name.
    // The new entity takes `next_handle` and advances it, which keeps handles unique.
    auto self = std::make_shared<zendral_model::Block>(*d.blocks["DOOR"]);
    self->entities.push({zendral_model::Handle{d.next_handle++}, {}, reference("DOOR")});
    d.blocks["DOOR"] = self;
    EXPECT_EQ(count_references(d, "DOOR"), 4u);
}

TEST(BattmanLists, SelectionFallsBackToTheFirstRow) {
    const std::vector<Row> shown{{"A"}, {"B"}};
    EXPECT_EQ(selected_tag(shown, std::string("B")), "B");
    EXPECT_EQ(selected_tag(shown, std::string("b")), "A"); // tags compare byte for byte
    EXPECT_EQ(selected_tag(shown, std::nullopt), "A");
    // With no rows nothing is selected, even when a tag is remembered; `chosen_block` answers the
    // same case with an empty string.
    EXPECT_FALSE(selected_tag({}, std::string("A")));
    EXPECT_EQ(chosen_block({"X", "Y"}, std::string("Y")), "Y");
    EXPECT_EQ(chosen_block({"X", "Y"}, std::string("gone")), "X");
    EXPECT_EQ(chosen_block({}, std::string("gone")), "");
    // Each set flag adds its letter, invisible before constant.
    EXPECT_EQ(modes(Row{.invisible = true, .constant = true}), "IC");
    EXPECT_EQ(modes(Row{.constant = true}), "C");
}

TEST(BattmanLists, HeightTexts) {
    struct Case {
        const char* typed;
        std::optional<double> sent;
    };
    // An empty `sent` means the text is no height. Spaces around a number are dropped, but the
    // whole rest must be one finite number above zero: "2.5x" fails for its tail and "0" for its
    // value.
    const Case cases[] = {{"2.5", 2.5},          {" 3 ", 3.0},          {"0", std::nullopt},
                          {"-1", std::nullopt},  {"abc", std::nullopt}, {"", std::nullopt},
                          {"inf", std::nullopt}, {"nan", std::nullopt}, {"2.5x", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parse_height(c.typed), c.sent) << c.typed;
    // Only the outer spaces go; the one inside the tag is kept.
    EXPECT_EQ(renamed_tag("  new tag "), "NEW TAG");
}

TEST(BattmanLists, CommandsCarrySyncLast) {
    // An empty tag leaves the "tag" key out altogether, since sync concerns the whole block.
    EXPECT_EQ(action_args("DOOR", "sync", "", true),
              (json{{"name", "DOOR"}, {"action", "sync"}, {"sync", true}}));
    EXPECT_EQ(action_args("DOOR", "up", "B", false),
              (json{{"name", "DOOR"}, {"action", "up"}, {"tag", "B"}, {"sync", false}}));
    EXPECT_EQ(
        edit_args("DOOR", "A", "height", 2.5, true),
        (json{
            {"name", "DOOR"}, {"action", "edit"}, {"tag", "A"}, {"height", 2.5}, {"sync", true}}));
}

TEST_F(AttributeManager, ListsTheDefinitionsAndTheReferenceCount) {
    EXPECT_TRUE(rig.widget("Found in drawing: 1", "text"));
    for (const char* tag : {"A", "B", "C"}) EXPECT_TRUE(rig.widget(tag, "item")) << tag;
    // The modes text of B, the invisible definition.
    EXPECT_TRUE(rig.widget("I", "text"));
    EXPECT_EQ(rig.widget("A", "item")->selected, true); // the first row
    EXPECT_TRUE(rig.widget("Edit attribute A", "text"));
}

TEST_F(AttributeManager, MoveButtonsFollowTheSelectedRow) {
    EXPECT_FALSE(enabled("Move Up"));
    EXPECT_TRUE(enabled("Move Down"));
    EXPECT_TRUE(enabled("Remove"));
    rig.click(app, "C", "item");
    EXPECT_TRUE(enabled("Move Up"));
    EXPECT_FALSE(enabled("Move Down"));
    // C trades places with B, and is still the selected row because the selection is remembered by
    // tag, not by position.
    rig.click(app, "Move Up");
    EXPECT_EQ(tags(app, "DOOR"), (std::vector<std::string>{"A", "C", "B"}));
    // The selection stays with C.
    EXPECT_EQ(rig.widget("C", "item")->selected, true);
}

TEST_F(AttributeManager, RemovingTheSelectedRowSelectsTheFirstAndUndoBringsItBack) {
    rig.click(app, "B", "item");
    rig.click(app, "Remove");
    EXPECT_EQ(tags(app, "DOOR"), (std::vector<std::string>{"A", "C"}));
    // The remembered tag B matches no row any more, so the selection falls back to the first.
    EXPECT_EQ(rig.widget("A", "item")->selected, true);
    ASSERT_TRUE(app.run("undo", nullptr));
    rig.frame(app);
    EXPECT_EQ(tags(app, "DOOR"), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(AttributeManager, EditingThePromptAndTheDefaultSendsOneEditEach) {
    enter("battman_prompt", "Door number");
    EXPECT_EQ(row("A")->prompt, "Door number");
    // The revision changes with the drawing, so an equal number afterwards shows that the second,
    // identical entry changed nothing.
    const std::uint64_t before = app.session.docs[app.session.current].revision;
    enter("battman_prompt", "Door number"); // unchanged: nothing is sent
    EXPECT_EQ(app.session.docs[app.session.current].revision, before);
    enter("battman_default", "42");
    EXPECT_EQ(row("A")->default_, "42");
    EXPECT_EQ(row("A")->prompt, "Door number");
}

TEST_F(AttributeManager, ANewTagIsSentAsTypedAndTheSelectionFollowsIt) {
    // The spaces are dropped and the letters raised, so the definition is found as NUMBER.
    enter("battman_tag", " number ");
    ASSERT_TRUE(row("NUMBER"));
    EXPECT_EQ(rig.widget("NUMBER", "item")->selected, true);
    EXPECT_TRUE(rig.widget("Edit attribute NUMBER", "text"));
}

TEST_F(AttributeManager, HeightModesAndLayer) {
    // `parse_height` rejects "0", so A keeps the height of 2.5 it was defined with.
    enter("battman_height", "0");
    EXPECT_EQ(row("A")->height, 2.5);
    enter("battman_height", "4.25");
    EXPECT_EQ(row("A")->height, 4.25);
    rig.click(app, "Invisible", "checkbox");
    EXPECT_TRUE(row("A")->invisible);
    rig.choose(app, "battman_layer", "Walls");
    EXPECT_EQ(row("A")->layer, "Walls");
}

TEST_F(AttributeManager, TheApplyFlagGoesWithEditsSyncAlwaysSyncs) {
    // The reference carries A and B; C is constant, so it has none.
    const auto reference_tags = [&] {
        std::vector<std::string> out;
        for (const auto& e : test::drawing_of(app).model.iter())
            if (const auto* i = e->kind.get<zendral_model::Insert>())
                for (const auto& a : i->attribs) out.push_back(a.tag);
        return out;
    };
    // Gives the reference its attributes from the definitions first, as a baseline for the
    // comparisons below.
    ASSERT_TRUE(app.run("battman", json{{"name", "DOOR"}, {"action", "sync"}}));
    const std::vector<std::string> synced = reference_tags();
    // The box starts ticked; this click clears it, so the rename of A to Z stays in the
    // definition.
    rig.click(app, "Apply changes to existing references", "checkbox");
    enter("battman_tag", "Z");
    EXPECT_TRUE(row("Z"));
    EXPECT_EQ(reference_tags(), synced); // the references kept the old tag
    // The box is still clear, yet Sync brings the reference in line with the definitions.
    rig.click(app, "Sync");
    EXPECT_NE(reference_tags(), synced);
}

TEST_F(AttributeManager, ReopeningShowsTheLastBlockAndAttribute) {
    // B is not the first row, so finding it selected later cannot be the fallback to the first.
    rig.click(app, "B", "item");
    app.ui_state.dialog.reset();
    // A frame is drawn while the dialog is closed, so that the next one is a real reopening.
    rig.frame(app);
    app.ui_state.dialog = "battman";
    rig.frames(app, 2);
    EXPECT_EQ(rig.widget("B", "item")->selected, true);
}

TEST(BattmanWindow, ADrawingWithoutAttributedBlocksSaysSo) {
    test::DialogRig rig;
    Drawing d = Drawing::bare();
    // The only block has a definition but an anonymous name, so `block_list` is empty and the
    // message stands in place of the rows.
    define(d, "*U1", {attdef({"T"})});
    CadApp app = test::app_with(std::move(d));
    app.ui_state.dialog = "battman";
    rig.frames(app, 2);
    EXPECT_TRUE(rig.widget("This drawing has no blocks with attributes.", "text"));
}

} // namespace
} // namespace zendral_ui::managers::battman
