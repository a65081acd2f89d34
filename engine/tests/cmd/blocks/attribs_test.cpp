// Attribute display and synchronisation: ATTMODE set by JSON and typed,
// references rebuilt from their block's definitions (values kept by tag,
// defaults for new definitions, old tags dropped, placement as a new
// reference gets it) in every space and inside other blocks, tag renaming,
// the list of blocks with attributes, and the typed ATTSYNC.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "block_attribs_fixture.hpp"
#include "cmd/blocks/blocks.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::attribs_test {
namespace {

using block_attribs_fixture::attdef;
using block_attribs_fixture::attrib;
using block_attribs_fixture::AttribsSheet;
using block_attribs_fixture::reference;
using edit_test::error_text;
using edit_test::line_kind;
using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;
namespace attribs = cmd::blocks::attribs;

// DOOR (base 1,1): TAG1 "a", a line, TAG2 "b" and the constant MAKER.
// CONSTONLY: a constant definition only. HOLDER: a DOOR reference inside.
// Model space: a DOOR reference holding tag1 = x and OLD = y; Layout1: a
// DOOR reference without attributes.
struct DoorSheet : AttribsSheet {
    Handle model_ref;
    Handle paper_ref;
    Handle nested_ref;

    // DOOR's base point is (1, 1), so TAG1 at (2, 1) lies (1, 0) from it and TAG2 at (2, 3) lies
    // (1, 2). Placement is worked out from these offsets, not from the raw positions.
    DoorSheet() {
        define("DOOR",
               {EntityKind{attdef({.tag = "TAG1", .value = "a", .at = {2, 1}})},
                line_kind({0, 0}, {1, 0}),
                EntityKind{attdef({.tag = "TAG2", .value = "b", .at = {2, 3}})},
                EntityKind{attdef({.tag = "MAKER", .value = "Acme", .constant = true})}},
               {1, 1});
        define("CONSTONLY", {EntityKind{attdef({.tag = "C", .value = "c", .constant = true})}});
        define("HOLDER", {line_kind({0, 0}, {5, 5})});
        // This reference carries only TAG1, so a sync must reach inside HOLDER both to keep
        // "nested" and to add TAG2 with its default.
        nested_ref = nest("HOLDER", reference("DOOR", {0, 0}, {attrib("TAG1", "nested")}));
        // Block name and tag1 are in lower case so that a match has to ignore case. The missing
        // TAG2 and the undefined OLD make one sync show a kept, an added and a dropped attribute
        // on the same reference.
        model_ref = add(reference("door", {10, 20}, {attrib("tag1", "x"), attrib("OLD", "y")}));
        paper_ref = add(reference("DOOR", {0, 0}), Space::paper("Layout1"));
    }
};

TEST(AttribsDisplay, ModeWords) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {" ON ", 2},         {"Off", 0},         {"n", 1},
        {"NORMAL", 1},       {"normal", 1},      {"o", std::nullopt},
        {"1", std::nullopt}, {"", std::nullopt}, {"onn", std::nullopt},
    };
    // Case and outer spaces don't matter, and "n" is enough for normal. "o" is refused since it
    // could begin both ON and OFF, and neither a number nor a longer word such as "onn" is taken.
    for (const auto& [text, mode] : cases) EXPECT_EQ(attribs::attmode(text), mode) << text;
}

TEST(AttribsDisplay, JsonSetsTheHeaderVariable) {
    AttribsSheet sheet;
    // The expected values run 2, 0, 1, so each pass must really change the header; a value left
    // from the pass before would fail the comparison.
    for (const auto& [word, mode] :
         std::vector<std::pair<const char*, int>>{{"on", 2}, {"off", 0}, {"Normal", 1}}) {
        auto r = sheet.s.execute("attdisp", {{"mode", word}});
        ASSERT_TRUE(r.ok()) << error_text(r);
        EXPECT_EQ(r->get(), json({{"attmode", mode}}));
        const HVal* v = sheet.drawing().header.get("ATTMODE");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, HVal(HVal::Int{mode})) << word;
    }

    // Holding the pointer lets the end of the test compare identity rather than content: a refused
    // call must not put even an equal copy of the drawing in place.
    const DrawingPtr before = sheet.pointer();
    for (const json& args :
         {json::object(), json{{"mode", 2}}, json{{"mode", "o"}}, json(nullptr)}) {
        EXPECT_EQ(error_text(sheet.s.execute("attdisp", args)),
                  "invalid parameters for `attdisp`: `mode` (\"normal\", \"on\" or \"off\") is "
                  "required")
            << args.dump();
    }
    EXPECT_EQ(sheet.pointer(), before);

    Session none = Session::empty();
    EXPECT_EQ(error_text(attribs::run_attdisp(none, {{"mode", "on"}})), "no active document");
}

TEST(AttribsDisplay, TypedPromptOffersTheCurrentMode) {
    // The prompt reads a stored real 2.0 like the integer 2 and shows ON. An unknown number, a
    // string or no value at all falls back to Normal rather than leaving the prompt without a
    // default.
    const std::vector<std::pair<std::optional<HVal>, const char*>> cases = {
        {HVal(HVal::Int{2}), "ON"},     {HVal(HVal::Int{0}), "OFF"},
        {HVal(HVal::Int{1}), "Normal"}, {HVal(HVal::Int{7}), "Normal"},
        {HVal(HVal::Real{2.0}), "ON"},  {HVal(HVal::Str{"zero"}), "Normal"},
        {std::nullopt, "Normal"},
    };
    for (const auto& [value, shown] : cases) {
        AttribsSheet sheet;
        if (value) sheet.set("ATTMODE", *value);
        sheet.type({"attdisp"});
        const std::optional<Prompt> p = sheet.s.current_prompt();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->message, "Enter attribute visibility setting");
        EXPECT_EQ(p->keywords, (std::vector<std::string>{"Normal", "ON", "OFF"}));
        EXPECT_EQ(p->default_, std::optional<std::string>(shown));
    }
}

TEST(AttribsDisplay, TypedAnswers) {
    AttribsSheet sheet;
    sheet.type({"attdisp", "off"});
    EXPECT_EQ(sheet.integer("ATTMODE"), 0);
    EXPECT_FALSE(sheet.s.running);

    // JSON first: the prompt then offers ON.
    ASSERT_TRUE(sheet.s.execute("attdisp", {{"mode", "on"}}).ok());
    sheet.type({"attdisp"});
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("ON"));
    sheet.h.echoed();
    // A refused keyword leaves the command waiting at the same prompt, which is why the "n"
    // further down is still read as an answer and sets mode 1.
    sheet.type({"o"});
    EXPECT_TRUE(sheet.said("Invalid option keyword."));
    EXPECT_TRUE(sheet.s.running);
    sheet.type({"n"});
    EXPECT_EQ(sheet.integer("ATTMODE"), 1);
    EXPECT_FALSE(sheet.s.running);

    // Enter keeps the mode.
    sheet.type({"attdisp", ""});
    EXPECT_FALSE(sheet.s.running);
    EXPECT_EQ(sheet.integer("ATTMODE"), 1);
}

TEST(AttribsSync, KeepsValuesByTagAddsDefaultsAndDropsTheRest) {
    DoorSheet sheet;
    auto r = sheet.s.execute("attsync", {{"name", "door"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // The count covers the reference in model space, the one on Layout1 and the one nested in
    // HOLDER. The reply spells the block as its definition does, though the request said "door".
    EXPECT_EQ(r->get(), json({{"block", "DOOR"}, {"references", 3}}));

    // tag1 keeps x and is spelled as the definition spells it; OLD is gone;
    // the constant MAKER is never copied.
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"TAG1=x", "TAG2=b"}));
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.paper_ref)),
              (std::vector<std::string>{"TAG1=a", "TAG2=b"}));
    EXPECT_EQ(AttribsSheet::values(sheet.nested("HOLDER", sheet.nested_ref)),
              (std::vector<std::string>{"TAG1=nested", "TAG2=b"}));
    for (const zendral_model::Attrib& a : sheet.ref(sheet.model_ref)->attribs) {
        EXPECT_TRUE(a.prompt.empty());
        EXPECT_FALSE(a.constant);
    }
}

TEST(AttribsSync, PlacesAttributesAsANewReferenceGetsThem) {
    DoorSheet sheet;
    // This definition differs from the fixture's in prompt, modes and layer, so that the checks
    // below can tell which of the modes and whether the layer reach the reference: only
    // lockPosition does.
    zendral_model::Attrib tag1 = attdef({.tag = "TAG1", .value = "a", .at = {2, 1}});
    tag1.prompt = "Number";
    tag1.modes = {.verify = true, .preset = true, .lockPosition = true};
    tag1.props.layer = "Red";
    sheet.define(
        "DOOR", {EntityKind{tag1}, EntityKind{attdef({.tag = "TAG2", .value = "b", .at = {2, 3}})}},
        {1, 1});

    // Rotated by 90 degrees and scaled by 2: TAG1 sits (1, 0) from the base
    // point, so it lands (0, 2) from the insertion point.
    zendral_model::Attrib old = attrib("TAG1", "x", {99, 99});
    // The far-off position (99, 99) and the foreign layer stand for data a sync has to throw away;
    // only the value "x" of the old attribute survives.
    old.props.layer = "Elsewhere";
    const double quarter = std::numbers::pi / 2;
    const Handle turned = sheet.add(reference("DOOR", {10, 20}, {old}, 2, quarter));
    ASSERT_TRUE(attribs::sync(sheet.s, "DOOR").ok());
    const zendral_model::Insert* ref = sheet.ref(turned);
    ASSERT_EQ(ref->attribs.size(), 2u);
    const zendral_model::Attrib& a = ref->attribs[0];
    // Worked through: the offset (1, 0) becomes (2, 0) at scale 2, a quarter turn makes it (0, 2),
    // and the insertion point (10, 20) moves it to (10, 22).
    EXPECT_TRUE(edit_test::near(a.text.insert.xy(), {10, 22}));
    // The definition's height of 2.5 is multiplied by the scale of 2.
    EXPECT_NEAR(a.text.height, 5, 1e-9);
    EXPECT_NEAR(a.text.rotation, quarter, 1e-9);
    EXPECT_EQ(a.text.value, "x");
    EXPECT_FALSE(a.props.layer); // the old attribute's own layer is not kept
    EXPECT_TRUE(a.modes.lockPosition);
    EXPECT_FALSE(a.modes.verify || a.modes.preset);

    // Exactly what placing a new reference with the same value builds.
    auto placed = cmd::blocks::insert_with(sheet.s, "DOOR", std::nullopt, json{{"TAG1", "x"}},
                                           {10, 20}, 2, 2, quarter);
    ASSERT_TRUE(placed.ok()) << placed.error().text();
    // Whole attribute lists are compared, so TAG2 has to match as well: it was not given a value
    // either way and takes "b" in both.
    EXPECT_EQ(sheet.ref(*placed)->attribs, ref->attribs);
}

TEST(AttribsSync, VisitsEverySpaceAndOtherBlocksButNotTheBlockItself) {
    DoorSheet sheet;
    // A reference of DOOR inside DOOR's own definition is left alone.
    const Handle self = sheet.nest("DOOR", reference("DOOR", {0, 0}, {attrib("OLD", "kept")}));
    const zendral_model::Drawing& d = sheet.drawing();
    // DOOR has four references by now, but the one inside DOOR itself isn't counted, and the sync
    // below reports the same 3.
    EXPECT_EQ(attribs::reference_count(d, "door"), 3u);
    // references looks only at the entities it is handed, so the references on Layout1 and in
    // HOLDER don't appear in the list for model space.
    EXPECT_EQ(attribs::references(d.model, "Door"), std::vector<Handle>{sheet.model_ref});

    const auto untouched = d.blocks.at("CONSTONLY");
    const DrawingPtr before = sheet.pointer();
    auto r = attribs::sync(sheet.s, "Door");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->block, "DOOR");
    EXPECT_EQ(r->references, 3u);
    EXPECT_EQ(AttribsSheet::values(sheet.nested("DOOR", self)), std::vector<std::string>{"OLD=kept"});
    // A definition without a reference is not copied; the drawing before the
    // change keeps the old nested reference.
    EXPECT_EQ(sheet.drawing().blocks.at("CONSTONLY"), untouched);
    const zendral_model::EntityPtr* old_nested =
        (*before->block("HOLDER"))->entities.get(sheet.nested_ref);
    EXPECT_EQ(AttribsSheet::values((*old_nested)->kind.get<zendral_model::Insert>()),
              std::vector<std::string>{"TAG1=nested"});
}

TEST(AttribsSync, JsonFindsTheBlockByReference) {
    DoorSheet sheet;
    auto by_handle = sheet.s.execute("attsync", {{"handle", sheet.paper_ref.hex()}});
    ASSERT_TRUE(by_handle.ok()) << error_text(by_handle);
    EXPECT_EQ(by_handle->get().at("block"), "DOOR");

    // A separate sheet, so that the second request starts from unsynchronised references. With
    // neither name nor handle given, the selected reference decides the block.
    DoorSheet selected;
    selected.s.set_selection({selected.model_ref});
    auto by_selection = selected.s.execute("attsync", json::object());
    ASSERT_TRUE(by_selection.ok()) << error_text(by_selection);
    EXPECT_EQ(by_selection->get(), json({{"block", "DOOR"}, {"references", 3}}));
}

TEST(AttribsSync, JsonRefusalsChangeNothing) {
    DoorSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 1});
    // A reference of the block with only constant definitions keeps its values.
    const Handle const_ref = sheet.add(reference("CONSTONLY", {0, 0}, {attrib("X", "keep")}));
    // An unknown name is echoed as typed, while a block that was found is named as stored, so
    // "constonly" comes back as CONSTONLY. An absent handle and the handle of a line give the same
    // message.
    const std::vector<std::pair<json, std::string>> cases = {
        {json::object(),
         "invalid parameters for `attsync`: `name` (or `handle` of a block reference) is "
         "required"},
        {{{"handle", "FFFF"}},
         "invalid parameters for `attsync`: `handle` is not a block reference"},
        {{{"handle", line.hex()}},
         "invalid parameters for `attsync`: `handle` is not a block reference"},
        {{{"name", "nope"}}, "Block \"nope\" not found."},
        {{{"name", "constonly"}},
         "invalid parameters for `attsync`: Block \"CONSTONLY\" has no attribute definitions."},
        {{{"handle", const_ref.hex()}},
         "invalid parameters for `attsync`: Block \"CONSTONLY\" has no attribute definitions."},
        {{{"handles", 5}}, "`handles` must be an array of object handles, got 5"},
    };
    const DrawingPtr before = sheet.pointer();
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(error_text(sheet.s.execute("attsync", args)), message) << args.dump();
        EXPECT_EQ(sheet.pointer(), before) << args.dump();
    }
    // A sync against no copyable definitions would drop every tag, so the refusal is what saves
    // this value.
    EXPECT_EQ(AttribsSheet::values(sheet.ref(const_ref)), std::vector<std::string>{"X=keep"});

    Session none = Session::empty();
    EXPECT_EQ(error_text(attribs::run_attsync(none, {{"name", "DOOR"}})), "no active document");
    EXPECT_FALSE(attribs::sync(none, "DOOR").ok());
}

TEST(AttribsSync, RenameTagOnEveryReference) {
    DoorSheet sheet;
    // "A" and "a" match the tag to rename, "AB" doesn't: case is ignored but the whole tag must
    // agree. Both matches are renamed, even though the reference then holds B twice.
    sheet.add(reference("DOOR", {0, 0}, {attrib("A", "1"), attrib("a", "2"), attrib("AB", "3")}));
    auto n = attribs::rename_tag(sheet.s, "door", "a", "B");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, 4u); // every reference, also those without such a tag
    const std::vector<Handle> refs = attribs::references(sheet.drawing().model, "DOOR");
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(AttribsSheet::values(sheet.ref(refs[1])),
              (std::vector<std::string>{"B=1", "B=2", "AB=3"}));
    EXPECT_EQ(sheet.layout_of("DOOR"), (std::vector<std::string>{"TAG1", "-", "TAG2", "MAKER"}));

    // A block nobody references, or that does not exist: nothing visited,
    // the drawing not even copied.
    const DrawingPtr before = sheet.pointer();
    EXPECT_EQ(*attribs::rename_tag(sheet.s, "GHOST", "a", "b"), 0u);
    EXPECT_EQ(sheet.pointer(), before);
}

TEST(AttribsSync, BlocksWithAttributeDefinitions) {
    AttribsSheet sheet;
    const EntityKind def{attdef({.tag = "T", .value = "v"})};
    const EntityKind constant{attdef({.tag = "K", .value = "k", .constant = true})};
    // Some names would be confused by a loose match: B with b2, WIN2 with WIN22. "*U1" does have a
    // plain definition, yet it is left out of the lists, so "*" finds seven of these eight.
    for (const char* name : {"A1", "ab", "B", "b2", "Door1", "WIN2", "WIN22", "*U1"})
        sheet.define(name, {def});
    sheet.define("ACONST", {constant});
    sheet.define("Door3", {constant});
    sheet.define("AEMPTY", {line_kind({0, 0}, {1, 1})});

    // Patterns are parted by commas, trimmed and matched without regard to case, each against the
    // whole name, so "b" takes B but not b2. The result sorts capitals before small letters, which
    // puts B ahead of ab.
    EXPECT_EQ(attribs::blocks_with_attdefs(sheet.s, "A*, b"),
              (std::vector<std::string>{"A1", "B", "ab"}));
    // "?" stands for exactly one character, so WIN22 fails "win?", and Door3 matches "DOOR*" but
    // has only a constant definition.
    EXPECT_EQ(attribs::blocks_with_attdefs(sheet.s, "DOOR*,win?"),
              (std::vector<std::string>{"Door1", "WIN2"}));
    EXPECT_EQ(attribs::blocks_with_attdefs(sheet.s, "*").size(), 7u);
    EXPECT_TRUE(attribs::has_attdefs(sheet.s, "door1"));
    EXPECT_FALSE(attribs::has_attdefs(sheet.s, "Door3"));
    EXPECT_FALSE(attribs::has_attdefs(sheet.s, "missing"));

    Session none = Session::empty();
    EXPECT_TRUE(attribs::blocks_with_attdefs(none, "*").empty());
    EXPECT_FALSE(attribs::has_attdefs(none, "A1"));
}

TEST(AttribsSyncTyped, ListsThenReturnsToTheQuestionItCameFrom) {
    DoorSheet sheet;
    sheet.define("WINDOW", {EntityKind{attdef({.tag = "W", .value = "w"})}});
    sheet.type({"attsync", "?"});
    EXPECT_EQ(sheet.s.current_prompt()->message, "Enter block(s) to list");
    EXPECT_EQ(sheet.s.current_prompt()->default_, std::optional<std::string>("*"));
    sheet.h.echoed();
    sheet.type({""});
    EXPECT_TRUE(sheet.said("Blocks with attributes: DOOR, WINDOW"));
    EXPECT_EQ(sheet.s.current_prompt()->message, "Enter an option");

    // "n" moves to the name question first, so after listing the command must come back there and
    // not to the option question. An empty result still prints a line.
    sheet.type({"n", "?", "x*"});
    EXPECT_TRUE(sheet.said("No blocks with attributes match."));
    EXPECT_EQ(sheet.s.current_prompt()->message, "Enter name of block to sync");

    sheet.type({"zzz"});
    EXPECT_TRUE(sheet.said("Block \"zzz\" not found."));
    sheet.type({"constonly"});
    EXPECT_TRUE(sheet.said("Block \"CONSTONLY\" has no attribute definitions."));
    EXPECT_EQ(sheet.s.current_prompt()->message, "Enter name of block to sync");

    sheet.type({"door"});
    EXPECT_TRUE(sheet.said("ATTSYNC block DOOR: 3 references synchronized."));
    EXPECT_FALSE(sheet.s.running);
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"TAG1=x", "TAG2=b"}));
}

TEST(AttribsSyncTyped, BySelectingAReference) {
    DoorSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 1});
    sheet.type({"attsync", "x"});
    EXPECT_TRUE(sheet.said("Invalid option keyword."));
    sheet.type({""}); // Select, the default
    EXPECT_EQ(sheet.s.current_prompt()->message, "Select a block");

    // The selection only gathers objects; the empty string after it confirms them. A lone line is
    // refused and the question is asked again.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{line}}}).ok());
    sheet.type({""});
    EXPECT_TRUE(sheet.said("That object is not a block reference."));
    EXPECT_EQ(sheet.s.current_prompt()->message, "Select a block");

    // The line comes first, yet the reference behind it is found: the line is passed over because
    // a reference is also among the objects.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{line, sheet.model_ref}}}).ok());
    sheet.type({""});
    EXPECT_TRUE(sheet.s.selection().empty());
    // The question quotes the name as the reference stores it, "door", while the closing message
    // uses the definition's DOOR.
    EXPECT_EQ(sheet.s.current_prompt()->message, "ATTSYNC block door?");
    sheet.type({"n"});
    EXPECT_FALSE(sheet.s.running);
    // Answering no leaves the old spelling tag1 and the undefined OLD in place, which a sync would
    // have altered.
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"tag1=x", "OLD=y"}));

    sheet.type({"attsync", "s"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.model_ref}}}).ok());
    // The first Enter confirms the selection and the second accepts the default of the question,
    // which must therefore mean yes.
    sheet.type({"", ""});
    EXPECT_TRUE(sheet.said("ATTSYNC block DOOR: 3 references synchronized."));
    EXPECT_EQ(AttribsSheet::values(sheet.ref(sheet.model_ref)),
              (std::vector<std::string>{"TAG1=x", "TAG2=b"}));
}

TEST(AttribsSyncTyped, RefusesABlockWithOnlyConstantDefinitions) {
    DoorSheet sheet;
    const Handle const_ref = sheet.add(reference("CONSTONLY", {0, 0}, {attrib("X", "keep")}));
    sheet.type({"attsync", "s"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{const_ref}}}).ok());
    sheet.type({""});
    EXPECT_TRUE(sheet.said("Block \"CONSTONLY\" has no attribute definitions."));
    EXPECT_EQ(sheet.s.current_prompt()->message, "Select a block");
    sheet.type({""}); // nothing selected: the command ends
    EXPECT_FALSE(sheet.s.running);
    EXPECT_EQ(AttribsSheet::values(sheet.ref(const_ref)), std::vector<std::string>{"X=keep"});

    // One reference: the count reads in the singular.
    AttribsSheet one;
    one.define("TAGGED", {EntityKind{attdef({.tag = "T", .value = "v"})}});
    one.add(reference("TAGGED", {0, 0}));
    one.type({"attsync", "n", "tagged"});
    EXPECT_TRUE(one.said("ATTSYNC block TAGGED: 1 reference synchronized."));
}

} // namespace
} // namespace zendral_engine::attribs_test
