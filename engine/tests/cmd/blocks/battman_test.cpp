// The block attribute manager: the JSON contract of the manager dialog
// (listing, edit, remove, up, down, order, sync, the rename carried to the
// references, every refusal leaving the drawing as it was) and the typed
// BATTMAN with its prompts, defaults and messages.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "block_attribs_fixture.hpp"
#include "zendral_engine/cmd/blocks/battman.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::battman_test {
namespace {

using block_attribs_fixture::attdef;
using block_attribs_fixture::attrib;
using block_attribs_fixture::AttribsSheet;
using block_attribs_fixture::reference;
using edit_test::error_text;
using edit_test::line_kind;
using nlohmann::json;
using zendral_model::EntityKind;
using zendral_model::Handle;
namespace battman = cmd::blocks::battman;

// DOOR: A (prompt "Pa", default "1"), a line, B (invisible, default "2"), C
// (constant, default "3", height 3). A DOOR reference in model space holds
// A = x and B = y; HOLDER holds a DOOR reference with A = n. The layer
// "Walls" exists.
struct ManagerSheet : AttribsSheet {
    Handle model_ref;
    Handle nested_ref;

    // B is absent from the nested reference, so a sync shows there as B gaining its default "2";
    // several tests use that as the sign that it ran. The reference in model space has both values
    // and shows what is kept.
    ManagerSheet() {
        define("DOOR",
               {EntityKind{attdef({.tag = "A", .value = "1", .prompt = "Pa"})},
                line_kind({0, 0}, {1, 0}),
                EntityKind{attdef({.tag = "B", .value = "2", .at = {0, 3}, .invisible = true})},
                EntityKind{attdef({.tag = "C", .value = "3", .height = 3, .constant = true})}});
        define("HOLDER", {line_kind({0, 0}, {5, 5})});
        nested_ref = nest("HOLDER", reference("DOOR", {0, 0}, {attrib("A", "n")}));
        model_ref = add(reference("DOOR", {10, 0}, {attrib("A", "x"), attrib("B", "y")}));
        setup().ensure_layer("Walls");
    }

    // args is a copy, so adding the default name doesn't alter the test's table. A case with its
    // own "name", even a wrong one such as 5, is passed on as it is.
    EngineResult<JsonValue> run(json args) {
        if (!args.contains("name")) args["name"] = "door";
        return s.execute("battman", args);
    }
    // Gives null when no definition has exactly this tag; the comparison minds case, so a renamed
    // tag must be asked for in its new spelling. The pointer leads into the drawing current at the
    // time, so fetch it again after each command.
    const zendral_model::Attrib* def(const std::string& tag) const {
        for (const zendral_model::EntityPtr& e : block("DOOR").entities.iter()) {
            const auto* a = e->kind.get<zendral_model::Attrib>();
            if (a != nullptr && a->tag == tag) return a;
        }
        return nullptr;
    }
};

TEST(BattmanJson, ListsTheBlockAsStored) {
    ManagerSheet sheet;
    // Height 2.5 is what attdef gives when the test names none, and "0" is shown where the test
    // names no layer. There is no "synced" member, since listing doesn't touch the references.
    const json listing = {
        {"block", "DOOR"},
        {"references", 2},
        {"attributes",
         {{{"tag", "A"},
           {"prompt", "Pa"},
           {"default", "1"},
           {"invisible", false},
           {"constant", false},
           {"height", 2.5},
           {"layer", "0"}},
          {{"tag", "B"},
           {"prompt", ""},
           {"default", "2"},
           {"invisible", true},
           {"constant", false},
           {"height", 2.5},
           {"layer", "0"}},
          {{"tag", "C"},
           {"prompt", ""},
           {"default", "3"},
           {"invisible", false},
           {"constant", true},
           {"height", 3.0},
           {"layer", "0"}}}},
    };
    const DrawingPtr before = sheet.pointer();
    // An action that is missing or not a string, such as 7, is read as a listing, and "sync" alone
    // has no effect. Only a string that names no action is an error.
    for (const json& args : {json::object(), json{{"action", "LIST"}}, json{{"action", "List"}},
                             json{{"action", 7}}, json{{"sync", true}}, json{{"sync", false}}}) {
        auto r = sheet.run(args);
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(r->get(), listing) << args.dump();
    }
    EXPECT_EQ(sheet.pointer(), before);
}

TEST(BattmanJson, RefusalsChangeNothing) {
    ManagerSheet sheet;
    const std::string p = "invalid parameters for `battman`: ";
    // In the last two rows the list has the right length of 3, so the tags themselves are judged.
    // "a", "A", "b" fails because tags are compared without regard to case; with "a", "zz", "a"
    // the unknown "zz" is reported rather than the repeated "a".
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"name", 5}}, p + "`name` is required"},
        {{{"name", "nope"}}, "Block \"nope\" not found."},
        {{{"action", "lst"}},
         p + "unknown action \"lst\" (list, edit, remove, up, down, order or sync)"},
        {{{"action", "edit"}}, p + "`tag` is required for \"edit\""},
        {{{"action", "Remove"}, {"tag", 1}}, p + "`tag` is required for \"remove\""},
        {{{"action", "UP"}}, p + "`tag` is required for \"up\""},
        {{{"action", "edit"}, {"tag", "a"}, {"height", "2"}}, p + "`height` must be a number"},
        {{{"action", "edit"}, {"tag", "a"}, {"height", 0}},
         "The text height must be a positive number."},
        {{{"action", "edit"}, {"tag", "a"}, {"height", -1}},
         "The text height must be a positive number."},
        {{{"action", "edit"}, {"tag", "a"}, {"newTag", "serial no"}},
         "A tag must be non-empty and without spaces."},
        {{{"action", "edit"}, {"tag", "a"}, {"newTag", "   "}},
         "A tag must be non-empty and without spaces."},
        {{{"action", "edit"}, {"tag", "a"}, {"newTag", "b"}},
         "Block \"DOOR\" already has an attribute tagged \"B\"."},
        {{{"action", "edit"}, {"tag", "a"}, {"layer", " nowhere "}},
         "Layer \"nowhere\" not found."},
        {{{"action", "down"}, {"tag", "zz"}}, "Block \"DOOR\" has no attribute tagged \"zz\"."},
        {{{"action", "order"}, {"order", "a,b,c"}}, p + "`order` (an array of tags) is required"},
        {{{"action", "order"}, {"order", {"a", 1, "c"}}}, p + "`order` must hold tags (strings)"},
        {{{"action", "order"}, {"order", {"a", "b"}}},
         "The order must list each of the 3 attribute tags once."},
        {{{"action", "order"}, {"order", {"a", "A", "b"}}}, "\"A\" is listed twice."},
        {{{"action", "order"}, {"order", {"a", "zz", "a"}}},
         "Block \"DOOR\" has no attribute tagged \"zz\"."},
    };
    const DrawingPtr before = sheet.pointer();
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(error_text(sheet.run(args)), message) << args.dump();
        EXPECT_EQ(sheet.pointer(), before) << args.dump();
    }
    // The array goes to execute directly because the run helper would try to add a name to it, and
    // nlohmann::json throws when an array is indexed with a string. The command itself must answer
    // with its usual message.
    EXPECT_EQ(error_text(sheet.s.execute("battman", json::array())), p + "`name` is required");
    Session none = Session::empty();
    EXPECT_EQ(error_text(battman::run(none, {{"name", "DOOR"}})), "no active document");
}

TEST(BattmanJson, EditRenamesTheTagOnTheReferences) {
    ManagerSheet sheet;
    const DrawingPtr before = sheet.pointer();
    // tag and newTag are trimmed and the new tag is put in upper case, while the prompt keeps its
    // outer spaces. "walls" finds the layer Walls. A "yes" for invisible is a string, not a
    // boolean, and constant is null: neither counts as given, so both flags stay false.
    auto r = sheet.run({{"action", "edit"},
                        {"tag", " a "},
                        {"newTag", " serial "},
                        {"prompt", " New prompt "},
                        {"default", "9"},
                        {"layer", "walls"},
                        {"height", 4},
                        {"invisible", "yes"},
                        {"constant", nullptr}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get().at("synced"), 2);
    EXPECT_EQ(r->get().at("attributes")[0], json({{"tag", "SERIAL"},
                                                  {"prompt", " New prompt "},
                                                  {"default", "9"},
                                                  {"invisible", false},
                                                  {"constant", false},
                                                  {"height", 4.0},
                                                  {"layer", "Walls"}}));
    // The values follow the renamed tag; the nested reference gets B's default.
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"SERIAL=x", "B=y"}));
    EXPECT_EQ(AttribsSheet::values(sheet.nested("HOLDER", sheet.nested_ref)),
              (std::vector<std::string>{"SERIAL=n", "B=2"}));
    EXPECT_EQ(sheet.layout_of("DOOR"), (std::vector<std::string>{"SERIAL", "-", "B", "C"}));
    // The drawing before the command keeps its own definition.
    const zendral_model::EntityPtr& first = *(*before->block("DOOR"))->entities.begin();
    EXPECT_EQ(first->kind.get<zendral_model::Attrib>()->tag, "A");

    // Its own tag in another case: allowed, stays upper case.
    auto same = sheet.run({{"action", "edit"}, {"tag", "SERIAL"}, {"newTag", "serial"}});
    ASSERT_TRUE(same.ok()) << error_text(same);
    EXPECT_EQ(sheet.layout_of("DOOR")[0], "SERIAL");
}

TEST(BattmanJson, EditWithOnlyTheTagStillSynchronises) {
    ManagerSheet sheet;
    const zendral_model::Attrib before = *sheet.def("A");
    // A null height counts as not given, unlike the string "2", which is refused; so the edit
    // changes nothing in the definition.
    auto r = sheet.run({{"action", "edit"}, {"tag", "A"}, {"height", nullptr}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(*sheet.def("A"), before);
    EXPECT_EQ(r->get().at("synced"), 2);
    EXPECT_EQ(AttribsSheet::values(sheet.nested("HOLDER", sheet.nested_ref)),
              (std::vector<std::string>{"A=n", "B=2"}));
}

TEST(BattmanJson, SyncFlag) {
    // remove without sync: the references keep their attributes.
    ManagerSheet sheet;
    // With sync off, definition and references part ways: B is gone from DOOR but the reference
    // still holds B=y until the next sync, and the reply has no "synced" member.
    auto removed = sheet.run({{"action", "remove"}, {"tag", "b"}, {"sync", false}});
    ASSERT_TRUE(removed.ok()) << error_text(removed);
    EXPECT_FALSE(removed->get().contains("synced"));
    EXPECT_EQ(sheet.layout_of("DOOR"), (std::vector<std::string>{"A", "-", "C"}));
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"A=x", "B=y"}));

    // "sync" synchronises even when told not to.
    auto synced = sheet.run({{"action", "sync"}, {"sync", false}});
    ASSERT_TRUE(synced.ok()) << error_text(synced);
    EXPECT_EQ(synced->get().at("synced"), 2);
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)), std::vector<std::string>{"A=x"});

    // Making a definition constant takes it off the references.
    auto constant = sheet.run({{"action", "edit"}, {"tag", "a"}, {"constant", true}});
    ASSERT_TRUE(constant.ok()) << error_text(constant);
    // After B's removal, A was the last definition a reference could copy. The manager still
    // synchronises then and empties the references, whereas ATTSYNC refuses a block that has only
    // constant definitions.
    EXPECT_TRUE(sheet.ref(sheet.model_ref)->attribs.empty());
}

TEST(BattmanJson, MovesAndOrderKeepOtherEntitiesInPlace) {
    struct Case {
        json args;
        std::vector<std::string> layout;
    };
    // The definitions occupy places 1, 3 and 4, with the line in place 2. Moves swap entities
    // between those places only, so "down" on A puts B first and A third, and the order C, A, B
    // fills places 1, 3 and 4 in turn. Moving past either end is accepted and changes nothing.
    const std::vector<Case> cases = {
        {{{"action", "up"}, {"tag", "a"}}, {"A", "-", "B", "C"}},
        {{{"action", "down"}, {"tag", "c"}}, {"A", "-", "B", "C"}},
        {{{"action", "down"}, {"tag", "a"}}, {"B", "-", "A", "C"}},
        {{{"action", "up"}, {"tag", "C"}}, {"A", "-", "C", "B"}},
        {{{"action", "order"}, {"order", {"c", "A", "b"}}}, {"C", "-", "A", "B"}},
    };
    for (const Case& c : cases) {
        ManagerSheet sheet;
        auto r = sheet.run(c.args);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << error_text(r);
        EXPECT_EQ(sheet.layout_of("DOOR"), c.layout) << c.args.dump();
        EXPECT_EQ(r->get().at("synced"), 2) << c.args.dump();
    }

    // The references follow the new order.
    ManagerSheet sheet;
    ASSERT_TRUE(sheet.run({{"action", "down"}, {"tag", "a"}}).ok());
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"B=y", "A=x"}));
}

TEST(BattmanJson, ABlockIsStoredBackUnderTheKeyItWasFoundUnder) {
    // Two definitions whose names differ only in case: editing one must not
    // overwrite the other.
    ManagerSheet sheet;
    sheet.define("Door", {EntityKind{attdef({.tag = "P", .value = "p"})}});
    ASSERT_TRUE(
        sheet.run({{"name", "Door"}, {"action", "edit"}, {"tag", "p"}, {"newTag", "Q"}}).ok());
    // "Door" matches both keys when case is ignored; the exact key has to win, or the search for
    // tag "p" would go to DOOR, which has none.
    EXPECT_EQ(sheet.layout_of("Door"), std::vector<std::string>{"Q"});
    EXPECT_EQ(sheet.layout_of("DOOR"), (std::vector<std::string>{"A", "-", "B", "C"}));
    EXPECT_EQ(sheet.drawing().blocks.size(), 3u);
}

TEST(BattmanJson, ReorderOperation) {
    zendral_model::Block b = zendral_model::Block::make("X");
    const auto push = [&](std::uint64_t h, EntityKind k) {
        b.entities.push({Handle{h}, {}, std::move(k)});
    };
    push(1, line_kind({0, 0}, {1, 1}));
    push(2, EntityKind{attdef({.tag = "P", .value = "p"})});
    push(3, EntityKind{attdef({.tag = "Q", .value = "q"})});
    push(4, line_kind({0, 0}, {2, 2}));
    push(5, EntityKind{attdef({.tag = "R", .value = "r"})});
    // Only two handles: the third definition place keeps its own entity.
    battman::reorder(b, std::vector<Handle>{Handle{3}, Handle{2}});
    std::vector<std::uint64_t> order;
    for (const zendral_model::EntityPtr& e : b.entities.iter()) order.push_back(e->handle.value);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 3, 2, 4, 5}));
}

TEST(BattmanTyped, StartsOnASelectedReference) {
    ManagerSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 1});
    sheet.s.set_selection({line, sheet.model_ref});
    sheet.h.echoed();
    sheet.type({"battman"});
    const std::vector<std::string> expected = {
        "Block DOOR: 2 references in the drawing.",
        "  A  prompt \"Pa\"  default \"1\"",
        "  B  prompt \"\"  default \"2\" (invisible)",
        "  C  prompt \"\"  default \"3\" (constant)",
    };
    const std::vector<std::string> echoed = sheet.h.echoed();
    // Without this check, end() - 4 could point before the start of a shorter list. Only the last
    // four lines are compared, so other lines may be echoed before them.
    ASSERT_GE(echoed.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(echoed.end() - 4, echoed.end()), expected);
    // Starting on the selected reference uses the selection up. The line selected ahead of it is
    // passed over and doesn't stop the command from finding DOOR.
    EXPECT_TRUE(sheet.s.selection().empty());
    const std::optional<Prompt> p = sheet.s.current_prompt();
    EXPECT_EQ(p->message, "Block DOOR: enter an option");
    EXPECT_EQ(p->keywords, (std::vector<std::string>{"Edit", "Remove", "moveUp", "moveDown", "Sync",
                                                     "List", "eXit"}));
    EXPECT_EQ(p->default_, std::optional<std::string>("eXit"));

    sheet.type({"zz"});
    EXPECT_TRUE(sheet.said("Invalid option keyword."));
    sheet.type({""});
    EXPECT_FALSE(sheet.s.running);
}

TEST(BattmanTyped, AskForABlock) {
    ManagerSheet sheet;
    sheet.define("CONSTONLY", {EntityKind{attdef({.tag = "K", .value = "k", .constant = true})}});
    sheet.define("PLAIN", {line_kind({0, 0}, {1, 1})});
    const Handle const_ref = sheet.add(reference("CONSTONLY", {0, 0}));
    // The selected reference belongs to a block with only constant definitions, so the command
    // doesn't start on it. It asks for a name and leaves the selection alone.
    sheet.s.set_selection({const_ref});
    sheet.type({"battman"});
    EXPECT_EQ(sheet.s.current_prompt()->message, "Enter name of block to manage");
    EXPECT_EQ(sheet.s.selection(), std::vector<Handle>{const_ref});

    sheet.h.echoed();
    sheet.type({"?"});
    EXPECT_TRUE(sheet.said("Blocks with attributes: DOOR"));
    sheet.type({"nope"});
    EXPECT_TRUE(sheet.said("Block \"nope\" not found."));
    sheet.type({"plain"});
    EXPECT_TRUE(sheet.said("Block \"PLAIN\" has no attribute definitions."));
    // Typed by name, the same block is accepted: its constant definitions can still be managed,
    // although it is neither listed nor started on from a selection.
    sheet.type({"constonly"});
    EXPECT_TRUE(sheet.said("  K  prompt \"\"  default \"k\" (constant)"));
    EXPECT_EQ(sheet.s.current_prompt()->message, "Block CONSTONLY: enter an option");

    AttribsSheet empty;
    empty.type({"battman", "?"});
    EXPECT_TRUE(empty.said("No blocks with attributes."));
    empty.type({""});
    EXPECT_FALSE(empty.s.running);
}

TEST(BattmanTyped, EditTheTag) {
    ManagerSheet sheet;
    sheet.type({"battman", "door", "e", "zz"});
    EXPECT_TRUE(sheet.said("Block \"DOOR\" has no attribute tagged \"zz\"."));
    sheet.type({"a"});
    EXPECT_EQ(sheet.s.current_prompt()->message, "Attribute A: enter property to change");
    sheet.type({"t"});
    EXPECT_EQ(sheet.s.current_prompt()->message, "Enter new tag");
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("A"));
    // Spaces inside a tag are refused; outer ones are cut off and the rest is put in upper case,
    // so "  serial " becomes SERIAL.
    sheet.type({"serial no"});
    EXPECT_TRUE(sheet.said("A tag must be non-empty and without spaces."));
    sheet.type({"  serial "});
    // The prompt must go by the new tag: the command has to follow the renamed definition, or
    // further properties would be looked up under A, which no longer exists.
    EXPECT_EQ(sheet.s.current_prompt()->message, "Attribute SERIAL: enter property to change");
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"SERIAL=x", "B=y"}));
    sheet.type({"x", "x"});
    EXPECT_FALSE(sheet.s.running);
}

TEST(BattmanTyped, FlagsHeightAndLayer) {
    ManagerSheet sheet;
    sheet.type({"battman", "door", "e", "b", "i"});
    EXPECT_EQ(sheet.s.current_prompt()->message, "Invisible?");
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("Yes"));
    sheet.type({"maybe"});
    EXPECT_TRUE(sheet.said("Enter Yes or No."));
    sheet.type({"n"});
    EXPECT_FALSE(sheet.def("B")->invisible);
    sheet.type({"i", "yes"});
    EXPECT_TRUE(sheet.def("B")->invisible);

    sheet.type({"h"});
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("2.5"));
    // 0 and -1 are numbers but not positive and get the height message; "abc" isn't a number and
    // is turned away with a different one. The question stays open through all three.
    for (const char* refused : {"0", "-1"}) {
        sheet.type({refused});
        EXPECT_TRUE(sheet.said("The text height must be a positive number.")) << refused;
    }
    sheet.type({"abc"});
    EXPECT_TRUE(sheet.said("Requires a positive number."));
    sheet.type({""}); // Enter: back to the property prompt, height kept
    EXPECT_EQ(sheet.s.current_prompt()->message, "Attribute B: enter property to change");
    EXPECT_EQ(sheet.def("B")->text.height, 2.5);
    sheet.type({"h", "0.125"});
    EXPECT_EQ(sheet.def("B")->text.height, 0.125);
    sheet.type({"h"});
    // The default must show 0.125 in full: rounding to two decimals would offer another height
    // than the one stored.
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("0.125"));
    sheet.type({""});

    sheet.type({"l"});
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("0"));
    sheet.type({"nowhere"});
    EXPECT_TRUE(sheet.said("Layer \"nowhere\" not found."));
    sheet.type({"WALLS"});
    // defs counts definitions only, so B is at index 1 although the line makes it the third entity
    // of the block. The layer is stored as "Walls", the spelling of the existing layer, not as
    // typed.
    EXPECT_EQ(battman::defs(sheet.block("DOOR"))[1].layer, "Walls");

    // The empty string goes back from the properties to the block's options, from where C is
    // opened. A whole number is offered without decimals, "3" and not "3.0".
    sheet.type({"", "e", "c", "h"});
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("3"));
}

TEST(BattmanTyped, RemoveMoveAndSync) {
    ManagerSheet sheet;
    const Handle bare = sheet.add(reference("DOOR", {0, 0}));
    // moveUp on the first definition: no change, no message, but the
    // references are synchronised.
    sheet.type({"battman", "door", "u"});
    sheet.h.echoed();
    sheet.type({"a"});
    EXPECT_EQ(sheet.s.current_prompt()->message, "Block DOOR: enter an option");
    EXPECT_EQ(sheet.layout_of("DOOR"), (std::vector<std::string>{"A", "-", "B", "C"}));
    // The bare reference started without attributes and DOOR's layout is unchanged, so A=1 and B=2
    // can only come from the sync that follows even a move that does nothing.
    EXPECT_EQ(AttribsSheet::values(sheet.ref(bare)), (std::vector<std::string>{"A=1", "B=2"}));

    sheet.type({"d", "a"});
    EXPECT_EQ(sheet.layout_of("DOOR"), (std::vector<std::string>{"B", "-", "A", "C"}));
    sheet.type({"r", "b"});
    EXPECT_EQ(sheet.layout_of("DOOR"), (std::vector<std::string>{"-", "A", "C"}));
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)), std::vector<std::string>{"A=x"});

    sheet.type({"r", ""}); // Enter at the tag prompt goes back to the options
    EXPECT_EQ(sheet.s.current_prompt()->message, "Block DOOR: enter an option");
    sheet.h.echoed();
    sheet.type({"s"});
    EXPECT_TRUE(sheet.said("ATTSYNC block DOOR: 3 references synchronized."));
    sheet.type({"l"});
    EXPECT_TRUE(sheet.said("Block DOOR: 3 references in the drawing."));
    sheet.type({""});
    EXPECT_FALSE(sheet.s.running);
}

TEST(BattmanTyped, YesOrNo) {
    // Keywords and typed text are both read. "nope" counts as No, so the answer need not be the
    // exact word, while "maybe", blanks and Enter give nullopt, which leaves it to the caller what
    // to do without an answer.
    const std::vector<std::pair<Input, std::optional<bool>>> cases = {
        {Input{Input::Keyword{"Yes"}}, true},     {Input{Input::Text{" y "}}, true},
        {Input{Input::Text{"YES"}}, true},        {Input{Input::Keyword{"No"}}, false},
        {Input{Input::Text{"nope"}}, false},      {Input{Input::Text{"maybe"}}, std::nullopt},
        {Input{Input::Text{"  "}}, std::nullopt}, {Input{Input::Enter{}}, std::nullopt},
    };
    for (const auto& [in, answer] : cases) EXPECT_EQ(battman::yes(in), answer);
}

} // namespace
} // namespace zendral_engine::battman_test
