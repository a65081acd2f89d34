// ATTEDIT and -ATTEDIT: values given by tag in JSON (tags in any case, the
// value kinds, unknown tags), the typed single-reference editor, the global
// replacement with block, tag and value patterns, and the typed
// one-at-a-time editor with its value, layer and colour options.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "attrib_fixture.hpp"
#include "cmd/blocks/attedit_cmds.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::attrib_test::Att;
using zendral_engine::attrib_test::AttribSheet;
using zendral_engine::cmd::blocks::attedit::replaced;
using zendral_engine::cmd::blocks::attedit::spec_matches;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;

// --- ATTEDIT by JSON ---

TEST(AtteditJson, ValuesAreFoundByTagInAnyCaseAndTurnedIntoText) {
    // Every row starts from a fresh sheet whose reference holds "old", so an expected "old" with a
    // count of 0 means the attribute was left alone, while "old" with a count of 1 means it was
    // written again with the same text.
    struct Case {
        const char* label;
        const char* tag; // as the reference stores it
        json values;
        std::string expected; // the attribute's value afterwards
        int changed;
        json unknown; // null: no unknownTags
    };
    // An exact spelling of the stored tag wins over a key that differs in case. With no exact
    // match, the first key in byte order is used: for the stored "Tag", "TAG" sorts before "tag"
    // because capitals have lower codes, so the value becomes "up" whatever order the row lists
    // the keys in.
    const Case cases[] = {
        {"lower-case key", "TAG", {{"tag", "x"}}, "x", 1, nullptr},
        {"exact key wins", "TAG", {{"TAG", "up"}, {"tag", "low"}}, "up", 1, nullptr},
        {"first in byte order", "Tag", {{"tag", "low"}, {"TAG", "up"}}, "up", 1, nullptr},
        {"integer", "TAG", {{"TAG", 12}}, "12", 1, nullptr},
        {"negative integer", "TAG", {{"TAG", -3}}, "-3", 1, nullptr},
        {"real", "TAG", {{"TAG", 1.5}}, "1.5", 1, nullptr},
        {"whole real", "TAG", {{"TAG", 2.0}}, "2.0", 1, nullptr},
        {"boolean", "TAG", {{"TAG", true}}, "true", 1, nullptr},
        {"empty string", "TAG", {{"TAG", ""}}, "", 1, nullptr},
        {"same value still counts", "TAG", {{"TAG", "old"}}, "old", 1, nullptr},
        {"null leaves it", "TAG", {{"TAG", nullptr}}, "old", 0, nullptr},
        {"array leaves it", "TAG", {{"TAG", json::array({1})}}, "old", 0, nullptr},
        {"unknown tag", "TAG", {{"nope", "x"}, {"tag", "y"}}, "y", 1, json::array({"nope"})},
        {"values not an object", "TAG", json::array({"x"}), "old", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AttribSheet t;
        // No row names OTHER, so its value shows that a run leaves attributes without a key
        // untouched.
        const Handle r = t.ref("DOOR", {{c.tag, "old"}, {"OTHER", "keep"}});
        const json out = t.run("attedit", {{"handle", r.hex()}, {"values", c.values}});
        EXPECT_EQ(t.value(r, c.tag), c.expected);
        EXPECT_EQ(t.value(r, "OTHER"), "keep");
        EXPECT_EQ(out.at("changed"), c.changed);
        // The result carries unknownTags only when some key found no attribute. Turning its
        // absence into null lets one comparison cover both kinds of row.
        EXPECT_EQ(out.contains("unknownTags") ? out.at("unknownTags") : json(nullptr), c.unknown);
    }
}

// The JSON form reaches constant attributes, whereas the typed form never prompts for them and
// -ATTEDIT skips them.
TEST(AtteditJson, ConstantAttributesChangeLikeAnyOther) {
    AttribSheet t;
    const Handle r = t.ref("DOOR", {{"FIXED", "a", false, true}, {"HIDDEN", "b", true}});
    const json out =
        t.run("attedit", {{"handle", r.hex()}, {"values", {{"fixed", "1"}, {"hidden", "2"}}}});
    EXPECT_EQ(out, json({{"changed", 2}}));
    EXPECT_EQ(t.value(r, "FIXED"), "1");
    EXPECT_EQ(t.value(r, "HIDDEN"), "2");
}

// The target is the first handle in the order given, not in the order of creation: b is listed
// before a, although a was made first.
TEST(AtteditJson, OnlyTheFirstTargetIsEditedAndTheSelectionStandsInForHandles) {
    AttribSheet t;
    const Handle a = t.ref("DOOR", {{"TAG", "a"}});
    const Handle b = t.ref("DOOR", {{"TAG", "b"}});
    t.run("attedit", {{"handles", {b.hex(), a.hex()}}, {"values", {{"TAG", "x"}}}});
    EXPECT_EQ(t.value(a, "TAG"), "a");
    EXPECT_EQ(t.value(b, "TAG"), "x");

    // With neither `handle` nor `handles` in the arguments, the current selection supplies the
    // target.
    t.s.set_selection({a});
    t.run("attedit", {{"values", {{"TAG", "y"}}}});
    EXPECT_EQ(t.value(a, "TAG"), "y");
}

TEST(AtteditJson, ObjectsThatAreNoReferenceAndBadTargets) {
    AttribSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    // An existing entity that is no block reference is not an error. It has no attributes, so
    // nothing changes, no undo step is made and each key comes back as unknown, in the key order
    // of the JSON object.
    const json out = t.run("attedit", {{"handle", line.hex()}, {"values", {{"A", 1}, {"b", 2}}}});
    EXPECT_EQ(out, json({{"changed", 0}, {"unknownTags", {"A", "b"}}}));
    EXPECT_EQ(t.undo_steps(), 0u);

    // Three different failures: no target at all, since this sheet has no selection; a well-formed
    // handle that names nothing, where hex FFFF is printed as decimal 65535; and text that cannot
    // be read as a handle.
    EXPECT_EQ(t.fails("attedit", {{"values", {{"A", 1}}}}),
              "invalid parameters for `attedit`: `handle` is required");
    EXPECT_EQ(t.fails("attedit", {{"handle", "FFFF"}, {"values", {{"A", 1}}}}),
              "no such entity Handle(65535)");
    EXPECT_EQ(t.fails("attedit", {{"handle", "zz"}}),
              "`handle`: \"zz\" is not an object handle (a hex string such as \"1A2\")");

    // Without a drawing, execute refuses the command before it runs. Calling run directly goes
    // around that check, so the function has to report the absent document itself, with its own
    // message.
    zendral_engine::Session none = zendral_engine::Session::empty();
    auto r = none.execute("attedit", {{"handle", "1A"}});
    EXPECT_EQ(zendral_engine::edit_test::error_text(r),
              "command `attedit` is not available right now: no drawing open");
    auto direct = zendral_engine::cmd::blocks::attedit::run(none, {{"handle", "1A"}});
    EXPECT_EQ(zendral_engine::edit_test::error_text(direct), "no active document");
}

TEST(AtteditJson, OneUndoStepPerRun) {
    AttribSheet t;
    const Handle r = t.ref("DOOR", {{"TAG", "a"}});
    t.run("attedit", {{"handle", r.hex()}, {"values", {{"TAG", "b"}}}});
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Single...");
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.value(r, "TAG"), "a");
}

// --- ATTEDIT typed ---

TEST(AtteditTyped, PromptsForEachEditableAttributeAndAppliesAfterTheLast) {
    AttribSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    // The constant K sits between A and B to show that prompting follows the stored order and
    // steps over it: A, B, C.
    const Handle r =
        t.ref("DOOR", {{"A", "a0"}, {"K", "k0", false, true}, {"B", "b0", true}, {"C", "c0"}});
    t.type({"attedit"});
    EXPECT_EQ(t.h.prompt(), "ATTEDIT Select block reference:");
    // The line comes first in the selection and is passed over; the reference after it is the one
    // edited.
    t.give(Input{Input::Selection{{line, r}}});
    EXPECT_EQ(t.h.prompt(), "ATTEDIT Enter value for A <a0>:");
    t.give(Input{Input::Text{"a1"}});
    // Invisible attributes are offered; constant ones never are.
    EXPECT_EQ(t.h.prompt(), "ATTEDIT Enter value for B <b0>:");
    // Enter keeps the value shown in the angle brackets, so B still reads b0 at the end.
    t.give(Input{Input::Enter{}});
    EXPECT_EQ(t.h.prompt(), "ATTEDIT Enter value for C <c0>:");
    EXPECT_EQ(t.value(r, "A"), "a0") << "nothing is applied before the last answer";
    // A value is kept exactly as given, blanks included.
    t.give(Input{Input::Text{"  c1 "}});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.value(r, "A"), "a1");
    EXPECT_EQ(t.value(r, "B"), "b0");
    EXPECT_EQ(t.value(r, "K"), "k0");
    EXPECT_EQ(t.value(r, "C"), "  c1 ");
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Single...");
}

TEST(AtteditTyped, EnterEverywhereChangesNothing) {
    AttribSheet t;
    const Handle r = t.ref("DOOR", {{"A", "a0"}, {"B", "b0"}});
    // The whole drawing is compared, not just the two values, so that any side effect of a run
    // that edits nothing would show up as well.
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"attedit"});
    t.give(Input{Input::Selection{{r}}});
    t.type({"", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(AtteditTyped, RefusesWhatIsNoReferenceWithEditableAttributes) {
    AttribSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    const Handle fixed = t.ref("DOOR", {{"K", "k", false, true}});
    t.type({"attedit"});
    // Typed text, an empty selection and a lone line all get the same refusal, and each leaves the
    // prompt open for another try.
    t.give(Input{Input::Text{"door"}});
    EXPECT_TRUE(t.said("Select a block reference."));
    t.give(Input{Input::Selection{{}}});
    EXPECT_TRUE(t.said("Select a block reference."));
    t.give(Input{Input::Selection{{line}}});
    EXPECT_TRUE(t.said("Select a block reference."));
    // Here a reference is found behind the line, but its one attribute is constant, which leaves
    // nothing to prompt for; hence the different message. The prompt stays until Enter ends the
    // command.
    t.give(Input{Input::Selection{{line, fixed}}});
    EXPECT_TRUE(t.said("That block reference has no editable attributes."));
    EXPECT_EQ(t.h.prompt(), "ATTEDIT Select block reference:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(AtteditTyped, AReferenceGoneBeforeTheLastAnswerLeavesTheDrawingAsItWas) {
    AttribSheet t;
    const Handle r = t.ref("DOOR", {{"A", "a0"}});
    t.type({"attedit"});
    t.give(Input{Input::Selection{{r}}});
    // Something outside the command removes the reference meanwhile.
    t.setup().remove_entity(r);
    // Taken after the removal, so the comparison at the end covers only what the command itself
    // did to the drawing.
    const auto before = t.s.docs[t.s.current].drawing;
    // A is the only attribute, so this answer is the last one and triggers the write, which then
    // finds the handle gone.
    t.give(Input{Input::Text{"x"}});
    EXPECT_TRUE(t.said("no such entity " + std::string("Handle(") + std::to_string(r.value) + ")"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

// --- -ATTEDIT: matching and replacing ---

TEST(DashAttedit, PatternListsMatchCommaSeparatedWildcards) {
    struct Case {
        const char* spec;
        const char* candidate;
        bool matches;
    };
    // Blanks around list entries and letter case are ignored. A star also matches an empty value,
    // a lone backslash or an empty pattern matches nothing but an empty value, # stands for one
    // digit and ? for one character. So PN## takes PN12 but neither PN1 nor PNab.
    const Case cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"DOOR, WIN*", "window1", true},
        {"DOOR, WIN*", "door", true},
        {"DOOR, WIN*", "wall", false},
        {"\\", "", true},
        {"\\", "x", false},
        {"a, \\", "", true},
        {"", "", true},
        {"", "a", false},
        {"PN##", "PN12", true},
        {"PN##", "PN1", false},
        {"PN##", "PNab", false},
        {"d?or", "DOOR", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spec_matches(c.spec, c.candidate), c.matches) << c.spec << " / " << c.candidate;
    }
}

// The scan does not overlap: in "aaa" the first two letters become "b" and the last one stays,
// giving "ba". No result means there was nothing to replace, the search text was empty or the new
// value would be too long. An empty string is a real result.
TEST(DashAttedit, ReplacementIsExactLeftToRightAndBounded) {
    EXPECT_EQ(replaced("abcab", "ab", "x"), "xcx");
    EXPECT_EQ(replaced("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaced("abc", "A", "x"), std::nullopt);
    EXPECT_EQ(replaced("abc", "", "x"), std::nullopt);
    EXPECT_EQ(replaced("abc", "abc", ""), "");
    // This value has 65535 characters. Replacing the final y with two gives 65536, which is still
    // accepted; three would give 65537, which is refused outright rather than cut short.
    const std::string long_value = std::string(65534, 'x') + "y";
    EXPECT_EQ(replaced(long_value, "y", "zz")->size(), 65536u);
    EXPECT_EQ(replaced(long_value, "y", "zzz"), std::nullopt);
    EXPECT_EQ(replaced(std::string(40000, 'y'), "y", "zz"), std::nullopt);
}

// The scene shared by the -ATTEDIT tests. Each reference fits a search for "ab" in all but one
// respect, such as its block name, its value or its space, so a wrong count points at the rule
// that failed.
struct AtteditYard : AttribSheet {
    Handle door, window, plain, other, layout_ref;
    AtteditYard() {
        door =
            ref("DOOR",
                {{"PN12", "abcab"}, {"PN1", "ab"}, {"NOTE", "", true}, {"K", "ab", false, true}});
        window = ref("window1", {{"PN34", "xab"}});
        plain = ref("DOOR", {{"PN12", "zzz"}});
        other = ref("WALL", {{"PN12", "ab"}});
        layout_ref = ref("DOOR", {{"PN12", "ab"}}, {0, 0}, Space::paper("Layout1"));
        // A reference inside a block definition is never searched.
        zendral_model::Block b = zendral_model::Block::make("NEST");
        zendral_model::Insert inner;
        // The block name, tag and value would all match, so only its place inside a definition
        // keeps this reference out of a search.
        inner.block = "DOOR";
        inner.attribs.push_back(zendral_engine::attrib_test::attrib_of({"PN12", "ab"}));
        // The handle comes from the drawing's own counter, so it cannot collide with those of the
        // references already added.
        b.entities.push(zendral_model::Entity{
            Handle{setup().next_handle++}, {}, zendral_model::EntityKind{inner}});
        setup().blocks["NEST"] = std::make_shared<zendral_model::Block>(std::move(b));
    }
};

TEST(DashAtteditJson, ReplacesInTheMatchingAttributesOfTheCurrentSpace) {
    AtteditYard y;
    const json out = y.run(
        "-attedit", {{"find", "ab"}, {"replace", "Q"}, {"block", "DOOR , win*"}, {"tag", "PN##"}});
    // The count is of attributes, not of replacements: "abcab" changes in two places but counts
    // once, and the window's "xab" is the second.
    EXPECT_EQ(out, json({{"changed", 2}}));
    EXPECT_EQ(y.value(y.door, "PN12"), "QcQ");
    EXPECT_EQ(y.value(y.door, "PN1"), "ab") << "PN## needs two digits";
    EXPECT_EQ(y.value(y.window, "PN34"), "xQ");
    EXPECT_EQ(y.value(y.plain, "PN12"), "zzz");
    EXPECT_EQ(y.value(y.other, "PN12"), "ab");
    EXPECT_EQ(y.value(y.layout_ref, "PN12"), "ab") << "not in the current space";
    // Read by position because K is the fourth attribute of the reference; it still holds "ab"
    // although that text was searched for.
    EXPECT_EQ(y.attribute(y.door, 3).text.value, "ab") << "constant attributes are never edited";
}

TEST(DashAtteditJson, InvisibleAttributesAndEmptyValuesAreReachable) {
    AtteditYard y;
    // A lone backslash picks attributes with an empty value: here the invisible one.
    const json out = y.run("-attedit", {{"find", "x"}, {"value", "\\"}});
    EXPECT_EQ(out, json({{"changed", 0}})) << "nothing to find in an empty value";
    // NOTE starts out empty, so it is given a value first; the search that follows can then find
    // it by a lower-case tag even though it is invisible.
    y.run("attedit", {{"handle", y.door.hex()}, {"values", {{"NOTE", "ab"}}}});
    EXPECT_EQ(y.run("-attedit", {{"find", "ab"}, {"replace", "n"}, {"tag", "note"}}),
              json({{"changed", 1}}));
    EXPECT_EQ(y.value(y.door, "NOTE"), "n");
}

TEST(DashAtteditJson, TargetsAndTheCurrentLayout) {
    AtteditYard y;
    // A handle that names nothing is skipped here, while ATTEDIT reports it as an error. The WALL
    // reference alone is edited, although others in the space also contain "ab".
    EXPECT_EQ(
        y.run("-attedit", {{"find", "ab"}, {"replace", "-"}, {"handles", {y.other.hex(), "FFFF"}}}),
        json({{"changed", 1}}));
    EXPECT_EQ(y.value(y.other, "PN12"), "-");

    // Making the layout current moves the search there: the one reference on it changes and the
    // door in model space keeps its value.
    ASSERT_TRUE(y.s.execute("layout.set", {{"name", "Layout1"}}).ok());
    EXPECT_EQ(y.run("-attedit", {{"find", "ab"}, {"replace", "L"}}), json({{"changed", 1}}));
    EXPECT_EQ(y.value(y.layout_ref, "PN12"), "L");
    EXPECT_EQ(y.value(y.door, "PN12"), "abcab");
}

TEST(DashAtteditJson, LengthLimitAndArgumentErrors) {
    AttribSheet t;
    const Handle r = t.ref("B", {{"T", std::string(65534, 'x') + "y"}});
    // A replacement that would pass the length limit leaves the attribute as it was and is not
    // counted, but the command still succeeds.
    EXPECT_EQ(t.run("-attedit", {{"find", "y"}, {"replace", "zzz"}}), json({{"changed", 0}}));
    EXPECT_EQ(t.run("-attedit", {{"find", "y"}, {"replace", "zz"}}), json({{"changed", 1}}));
    EXPECT_EQ(t.value(r, "T").size(), 65536u);

    // A missing, an empty and a non-string `find` all end in the same message.
    for (const json& args : {json::object(), json({{"find", ""}}), json({{"find", 5}})}) {
        EXPECT_EQ(t.fails("-attedit", args),
                  "invalid parameters for `-attedit`: `find` (a non-empty string) is required");
    }
    // A single handle still has to be wrapped in an array; a bare string is refused, not taken as
    // a list of one.
    EXPECT_EQ(t.fails("-attedit", {{"find", "a"}, {"handles", "1A"}}),
              "`handles` must be an array of object handles, got \"1A\"");
}

// --- -ATTEDIT typed ---

TEST(DashAtteditTyped, GlobalModeEditsTheWholeSpaceWithoutSelecting) {
    AtteditYard y;
    // The N answers the question whether to edit one at a time, which switches to global mode.
    y.type({"-attedit", "N"});
    EXPECT_TRUE(y.said("Performing global editing of attribute values."));
    // N again, to include attributes not visible on screen, then the block pattern. Enter at the
    // two remaining pattern prompts accepts everything, unlike an empty pattern handed to
    // spec_matches, which matches only an empty value.
    y.type({"N", "door", "", ""});
    // Invisible ones count here: PN12, PN1 and NOTE of the first DOOR, PN12 of the second.
    EXPECT_TRUE(y.said("4 attributes selected."));
    EXPECT_EQ(y.h.prompt(), "-ATTEDIT Enter string to change:");
    // An empty search string is refused and the prompt stays, so the "ab" typed next answers this
    // same question.
    y.type({""});
    EXPECT_TRUE(y.said("Requires the string to change."));
    y.type({"ab", "Z"});
    // Of the four selected, only PN12 and PN1 of the first door contain "ab"; the empty NOTE and
    // the "zzz" of the second door are selected but not changed.
    EXPECT_TRUE(y.said("2 attributes changed."));
    EXPECT_EQ(y.h.prompt(), "Command:");
    EXPECT_EQ(y.value(y.door, "PN12"), "ZcZ");
    EXPECT_EQ(y.value(y.door, "PN1"), "Z");
    EXPECT_EQ(y.value(y.window, "PN34"), "xab");
    ASSERT_EQ(y.undo_steps(), 1u);
    EXPECT_EQ(y.s.docs[y.s.current].undo.back().label, "Global");
}

TEST(DashAtteditTyped, GlobalModeWithNoMatchEnds) {
    AtteditYard y;
    // When no attribute matches, the command ends at once and never asks for the string to change.
    y.type({"-attedit", "N", "N", "nothing*", "", ""});
    EXPECT_TRUE(y.said("0 attributes selected."));
    EXPECT_EQ(y.h.prompt(), "Command:");
}

TEST(DashAtteditTyped, VisibleOnlyAsksForASelection) {
    AtteditYard y;
    y.type({"-attedit", "N", "Y", "", "", ""});
    EXPECT_EQ(y.h.prompt(), "-ATTEDIT Select attributes:");
    // The picks are collected until an empty Enter closes the selection; only then are the
    // matching attributes counted.
    y.give(Input{Input::Selection{{y.window}}});
    y.type({""});
    EXPECT_TRUE(y.said("1 attribute selected."));
    y.type({"a", "b"});
    EXPECT_TRUE(y.said("1 attribute changed."));
    EXPECT_EQ(y.value(y.window, "PN34"), "xbb");
    // What was picked inside the command must not stay behind as the session's selection.
    EXPECT_TRUE(y.s.selection().empty());
}

TEST(DashAtteditTyped, OneAtATimeWalksThroughTheMatches) {
    AttribSheet t;
    // The definition puts PN on layer 0 while the first reference lies on RefLayer, which is what
    // the layer prompt further down depends on.
    t.define("DOOR", {{"PN", "d"}});
    t.setup().ensure_layer("Walls");
    const Handle a =
        t.ref("DOOR", {{"PN", "ab1"}, {"SECRET", "s", true}}, {0, 0}, Space::model(), "RefLayer");
    const Handle b = t.ref("DOOR", {{"PN", "ab2"}});
    t.type({"-attedit", "", "DOOR", "", ""});
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Select attributes:");
    t.give(Input{Input::Selection{{a, b}}});
    t.type({""});
    // The invisible attribute is not offered while ATTMODE is not 2.
    EXPECT_TRUE(t.said_all({"2 attributes selected.", "PN = ab1"}));
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Enter an option or [Value/Layer/Color/Next] <N>:");

    // Replace the value.
    t.type({"V"});
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Enter type of value modification or [Change/Replace] <R>:");
    // Enter takes the default, Replace, so "new" becomes the whole value.
    t.type({"", "new"});
    EXPECT_TRUE(t.said("PN = new"));
    // The edit is in the drawing while the command still runs, unlike typed ATTEDIT, which holds
    // its answers until the last one.
    EXPECT_EQ(t.value(a, "PN"), "new");

    // Own layer: layer 0 of the definition shows as the reference's layer;
    // a name typed in another case is stored as the table spells it.
    t.type({"L"});
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Enter new layer name <RefLayer>:");
    // An unknown layer keeps the prompt open, so WALLS answers the same question.
    t.type({"nope"});
    EXPECT_TRUE(t.said("Cannot find layer \"nope\"."));
    t.type({"WALLS"});
    EXPECT_EQ(t.attribute(a, 0).props.layer, std::optional<std::string>("Walls"));
    t.type({"L"});
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Enter new layer name <Walls>:");
    // Enter keeps the layer and returns to the option prompt.
    t.type({""});

    // Own colour: names and numbers, colour books refused, true colours.
    t.type({"C"});
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Enter new color or [Truecolor/COlorbook] <ByLayer>:");
    // The capitals in COlorbook mark its shortest form, "co". After this refusal and the next one
    // the colour prompt is still waiting, so "red" needs no new C.
    t.type({"co"});
    EXPECT_TRUE(t.said("Color books are not available yet."));
    t.type({"purplish"});
    EXPECT_TRUE(t.said("Enter a color name or a number from 0 to 256."));
    t.type({"red"});
    EXPECT_EQ(t.attribute(a, 0).props.color, std::optional<Color>(Color::Index{1}));
    // T asks for a true colour; a single number is too few, and the same prompt then takes the
    // three parts.
    t.type({"C", "T", "5"});
    EXPECT_TRUE(t.said("Enter three values from 0 to 255, separated by commas."));
    t.type({"10,20,30"});
    EXPECT_EQ(t.attribute(a, 0).props.color, std::optional<Color>(Color::True{{10, 20, 30}}));

    // Options not built, and text that is no option.
    t.type({"p"});
    // Position and Height are recognised although the prompt does not list them, so they get a
    // message of their own instead of the one for an unknown keyword.
    EXPECT_TRUE(t.said("Position is not available yet."));
    t.type({"h"});
    EXPECT_TRUE(t.said("Height is not available yet."));
    t.type({"x"});
    EXPECT_TRUE(t.said("Invalid option keyword."));

    // Next, then Change on the second reference only.
    t.type({"N"});
    EXPECT_TRUE(t.said("PN = ab2"));
    // Change replaces part of the value where Replace sets all of it: "ab2" with "ab" turned into
    // "X" gives "X2".
    t.type({"V", "C", "ab", "X"});
    EXPECT_TRUE(t.said("PN = X2"));
    EXPECT_EQ(t.value(a, "PN"), "new");
    // Enter takes the default, Next; with no match left, that ends the command.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.value(a, "SECRET"), "s");
    ASSERT_EQ(t.undo_steps(), 1u) << "the whole command is one step";
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.value(a, "PN"), "ab1");
    EXPECT_EQ(t.value(b, "PN"), "ab2");
}

TEST(DashAtteditTyped, AttmodeTwoOffersInvisibleAttributesAndEnterSetsAnEmptyValue) {
    AttribSheet t;
    const Handle a = t.ref("DOOR", {{"SECRET", "s", true}});
    // The earlier walk skipped an invisible attribute of the same kind; with this setting it is
    // selected.
    t.set("ATTMODE", HVal::Int{2});
    t.type({"-attedit", "", "", "", ""});
    t.give(Input{Input::Selection{{a}}});
    t.type({""});
    EXPECT_TRUE(t.said("1 attribute selected."));
    // After Replace, Enter stands for an empty new value. In typed ATTEDIT, Enter keeps the old
    // one.
    t.type({"V", "R", ""});
    EXPECT_EQ(t.value(a, "SECRET"), "");
}

TEST(DashAtteditTyped, KeywordPromptsRefuseOtherInput) {
    AttribSheet t;
    t.type({"-attedit"});
    // A refused answer repeats the question and does not fall back to the default.
    t.give(Input{Input::Text{"maybe"}});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Edit attributes one at a time? [Yes/No] <Y>:");
    t.type({"N"});
    // A picked point is refused in the same way as a wrong word.
    t.give(Input{Input::Point{{1, 1}}});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(), "-ATTEDIT Edit only attributes visible on screen? [Yes/No] <Y>:");
}

TEST(DashAtteditTyped, AnEmptySelectionEndsTheCommand) {
    AtteditYard y;
    y.type({"-attedit", "", "", "", ""});
    // Enter with nothing picked closes the selection, so there is nothing to edit and no further
    // prompt.
    y.type({""});
    EXPECT_TRUE(y.said("0 attributes selected."));
    EXPECT_EQ(y.h.prompt(), "Command:");
}

} // namespace
