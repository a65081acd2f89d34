// RENAME with JSON for every table it handles itself (blocks, linetypes,
// table and multileader styles, views, UCS records) and for dimension
// styles, the typed dialogue, and the hand-over of layers and text styles to
// the layer and text style commands (RenameHandOver).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/properties/rename.hpp"
#include "style_table_fixture.hpp"

namespace {

using nlohmann::json;
using zendral_engine::style_test::a_line;
using zendral_engine::style_test::dimension_named;
using zendral_engine::style_test::insert_of;
using zendral_engine::style_test::mleader_of_style;
using zendral_engine::style_test::mleader_with_block;
using zendral_engine::style_test::table_of_style;
using zendral_engine::style_test::Tables;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Space;

// RENAME is driven here along two routes. JSON arguments go straight to the command through ok()
// and refused(), and typed lines lead through the prompts to the same renaming rules. Records
// fills a drawing with names for each table, and tests add references in model space, layouts,
// block definitions and the header, then check that matching ones follow and others stay. Errors
// raised by RENAME itself carry the prefix below in the JSON route, while tables handed to another
// command report under that command's name.
constexpr const char* kRenameError = "invalid parameters for `rename`: ";

// A drawing with views, UCS records, table and multileader styles besides
// Standard, and the linetype Dashed.
struct Records : Tables {
    // The order matters, because tests index into these tables: the view Standard is at 0 and
    // Front at 1, the table style Plan and the multileader style Callout each follow Standard at
    // 1, and Dashed is the last linetype. Reusing one view object works because push_back stores a
    // copy.
    Records() {
        zendral_model::Drawing& d = setup();
        zendral_model::NamedView view;
        view.name = "Standard";
        d.views.push_back(view);
        view.name = "Front";
        d.views.push_back(view);
        zendral_model::Ucs ucs;
        ucs.name = "Tilted";
        d.ucs.push_back(ucs);
        zendral_model::TableStyle plan;
        plan.name = "Plan";
        d.table_styles.push_back(plan);
        zendral_model::TableStyle schedule;
        schedule.name = "Schedule";
        d.table_styles.push_back(schedule);
        zendral_model::MLeaderStyle callout;
        callout.name = "Callout";
        d.mleader_styles.push_back(callout);
        d.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "__ __", {0.5, -0.25}));
    }
    // For renames that must succeed. RENAME returns JSON null, so callers compare the result with
    // an empty json().
    json rename(const std::string& table, const std::string& from, const std::string& to) {
        return ok("rename", {{"table", table}, {"from", from}, {"to", to}});
    }
    // Takes the raw arguments instead of three strings, so that missing keys, wrong types and a
    // null argument can be tested too.
    std::string refused_rename(const json& args) { return refused("rename", args); }
};

// ---- Arguments ---------------------------------------------------------------------------------

TEST(Rename, ArgumentsAreReadBeforeTheTable) {
    Records t;
    struct Case {
        json args;
        std::string message;
    };
    // The checks run in the order `from`, `to`, table. An unknown table with no `from` therefore
    // reports `from`, and only complete arguments reach the table message. Null, an array or a
    // number in place of a name counts as missing. The plural `layers` is not accepted as a table.
    const Case cases[] = {
        {nullptr, "`from` is required"},
        {json::array({"a", "b"}), "`from` is required"},
        {{{"table", "bogus"}, {"to", "B"}}, "`from` is required"},
        {{{"table", "block"}, {"from", 3}, {"to", "B"}}, "`from` is required"},
        {{{"table", "block"}, {"from", "A"}}, "`to` is required"},
        {{{"table", "bogus"}, {"from", "A"}, {"to", "B"}}, "unsupported table"},
        {{{"table", ""}, {"from", "A"}, {"to", "B"}}, "unsupported table"},
        {{{"table", "layers"}, {"from", "A"}, {"to", "B"}}, "unsupported table"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.refused_rename(c.args), kRenameError + c.message) << c.args.dump();
}

// Besides case, some tables have a second word: LTYPE reaches the linetypes and MultiLeaderStyle
// the mleaderstyle table. The old name is matched without regard to case as well, so `dashed`
// finds Dashed.
TEST(Rename, TheTableNameIsReadWithoutRegardToCase) {
    Records t;
    EXPECT_EQ(t.ok("rename", {{"table", "LTYPE"}, {"from", "dashed"}, {"to", "Hidden"}}), json());
    EXPECT_NE(t.drawing().linetype("Hidden"), nullptr);
    EXPECT_EQ(t.ok("rename", {{"table", "MultiLeaderStyle"}, {"from", "Callout"}, {"to", "Tag"}}),
              json());
    EXPECT_NE(t.drawing().mleader_styles.find("Tag"), nullptr);
    // Both multileader words report the table as mleaderstyle.
    EXPECT_EQ(t.refused_rename({{"table", "MULTILEADERSTYLE"}, {"from", "Gone"}, {"to", "X"}}),
              std::string(kRenameError) + "no mleaderstyle `Gone`");
}

TEST(Rename, WithoutADrawingTheOwnBranchesSaySo) {
    zendral_engine::Session none = zendral_engine::Session::empty();
    // These are the tables RENAME changes itself. The runner is called directly with complete
    // arguments, so the missing document is what stops it.
    for (const char* table : {"block", "linetype", "view", "ucs", "tablestyle", "mleaderstyle"}) {
        auto r = zendral_engine::cmd::props::run_rename(
            none, {{"table", table}, {"from", "A"}, {"to", "B"}});
        ASSERT_FALSE(r.ok()) << table;
        EXPECT_EQ(r.error().text(), "no active document") << table;
    }
}

// ---- Dimension styles
// ----------------------------------------------------------------------------

TEST(Rename, DimensionStylesGoToTheirOwnCommand) {
    Records t;
    // The dimension names the style in other letters than the table does. It still has to follow,
    // and so does the header variable for the current style.
    const Handle dim = t.add(dimension_named("iso-25"));
    EXPECT_EQ(t.ok("rename", {{"table", "DimStyle"}, {"from", "ISO-25"}, {"to", "Metric"}}),
              json());
    EXPECT_EQ(t.kind<zendral_model::Dimension>(dim)->style, "Metric");
    EXPECT_EQ(t.header_text("DIMSTYLE"), "Metric");
    // Its refusals keep its own name.
    EXPECT_EQ(t.refused_rename({{"table", "dimstyle"}, {"from", "Standard"}, {"to", "X"}}),
              "invalid parameters for `dimstyle.rename`: the Standard style cannot be renamed");
}

// ---- Blocks
// --------------------------------------------------------------------------------------

TEST(Rename, ABlockAndEveryReferenceToItFollow) {
    // The references are spelled `Door`, `DOOR` and `door`, and they sit in model space, a layout,
    // another block, the block's own definition, a multileader, a table cell and the header. Each
    // place is stored differently, so a new kind of reference to blocks needs its own line here.
    Records t;
    t.block("Door");
    const Handle in_model = t.add(insert_of("Door"));
    const Handle in_layout = t.add(insert_of("DOOR"), Space::paper("Layout1"));
    const Handle nested = t.add_in_block("Frame", insert_of("door"));
    // The block contains a reference to itself. After the rename this entity has to be looked up
    // under `Window`, because its definition has moved to the new key.
    const Handle self = t.add_in_block("Door", insert_of("Door"));
    const Handle callout = t.add(mleader_with_block("Door"));
    // This name only begins with the new one. It must stay, since names are compared whole.
    const Handle window = t.add(insert_of("Window2"));
    // A table of another program whose first cell shows the block.
    zendral_model::Table cells;
    cells.cells = {{zendral_model::TableCell{}, zendral_model::TableCell{}}};
    // The cell holds a shared pointer, and the test keeps a second one. The rename has to give the
    // cell a record of its own, because writing through the pointer would also change what other
    // holders see, such as an earlier state of the drawing.
    auto shown = std::make_shared<zendral_model::TableCellKept>();
    shown->block = "DOOR";
    cells.cells[0][0].kept = shown;
    const Handle table = t.add(zendral_model::EntityKind{cells});
    t.block("Unrelated");
    t.add_in_block("Unrelated", a_line());
    // Keeps the pointer, so the final check can tell the same definition from an equal copy.
    const auto unrelated = t.drawing().blocks.at("Unrelated");
    t.setup().header.set_str("INSNAME", "door");
    // This reference leads into the current drawing, so it is used only before the rename runs.
    // Afterwards the style is read again through drawing().
    zendral_model::DimStyle& iso = t.setup().dim_styles[1];
    iso.arrowBlock2 = "DOOR";
    iso.leaderArrowBlock = "Door";

    // The spaces around the new name are dropped before it is stored or compared.
    EXPECT_EQ(t.rename("block", "Door", "  Window  "), json());
    EXPECT_EQ(t.block_names(), (std::vector<std::string>{"Frame", "Unrelated", "Window"}));
    // A definition knows its name twice, as the key in the map and in its own field, and the two
    // must change together.
    EXPECT_EQ(t.drawing().blocks.at("Window")->name, "Window");
    EXPECT_EQ(t.kind<Insert>(in_model)->block, "Window");
    EXPECT_EQ(t.kind<Insert>(in_layout)->block, "Window");
    EXPECT_EQ(t.kind<Insert>(nested, "Frame")->block, "Window");
    EXPECT_EQ(t.kind<Insert>(self, "Window")->block, "Window");
    EXPECT_EQ(t.kind<zendral_model::MLeader>(callout)->block->block, "Window");
    EXPECT_EQ(t.kind<Insert>(window)->block, "Window2");
    EXPECT_EQ(t.kind<zendral_model::Table>(table)->cells[0][0].kept->block, "Window");
    EXPECT_EQ(shown->block, "DOOR") << "what other copies share stays as it was";
    EXPECT_EQ(t.header_text("INSNAME"), "Window");
    EXPECT_EQ(t.drawing().dim_styles[1].arrowBlock2, "Window");
    EXPECT_EQ(t.drawing().dim_styles[1].leaderArrowBlock, "Door");
    // A definition without references is not copied.
    EXPECT_EQ(t.drawing().blocks.at("Unrelated"), unrelated);
}

// `door` finds `Door`, and `DOOR` then matches the same definition when case is ignored. That is
// no clash, because nothing else holds the name.
TEST(Rename, ABlockMayChangeTheCaseOfItsName) {
    Records t;
    t.block("Door");
    t.ok("rename", {{"table", "block"}, {"from", "door"}, {"to", "DOOR"}});
    EXPECT_EQ(t.block_names(), (std::vector<std::string>{"DOOR"}));
}

// A block name first looks for its exact key and only then for the first one that matches without
// regard to case. `DOOR` sorts before `Door`, so a reference spelled `door` belongs to DOOR.
// Renaming Door to Gate must leave that reference alone, or it would move to another definition.
TEST(Rename, TwoBlocksWhoseNamesDifferOnlyInCaseStayApart) {
    Records t;
    t.block("DOOR");
    t.block("Door");
    const Handle to_upper = t.add(insert_of("DOOR"));
    const Handle to_exact = t.add(insert_of("Door"));
    // Not stored under its own name, so it reaches the first match: DOOR.
    const Handle to_first = t.add(insert_of("door"));

    // A change of case onto the other definition would drop it.
    EXPECT_EQ(t.refused_rename({{"table", "block"}, {"from", "Door"}, {"to", "DOOR"}}),
              std::string(kRenameError) + "a block `DOOR` already exists");

    // The name as given picks its own definition, and only its references
    // follow.
    t.rename("block", "Door", "Gate");
    EXPECT_EQ(t.block_names(), (std::vector<std::string>{"DOOR", "Gate"}));
    EXPECT_EQ(t.kind<Insert>(to_exact)->block, "Gate");
    EXPECT_EQ(t.kind<Insert>(to_upper)->block, "DOOR");
    EXPECT_EQ(t.kind<Insert>(to_first)->block, "door");
}

TEST(Rename, BlockRefusals) {
    Records t;
    t.block("Door");
    t.block("Window");
    t.block("*U1");
    t.block("Hidden");
    // Definitions are held by shared pointer, so the flag is set through make_mut. Hidden has an
    // ordinary name, which shows that the flag alone is enough for a refusal; `*U1` is refused
    // without the test setting it.
    zendral_model::make_mut(t.setup().blocks.at("Hidden")).anonymous = true;
    struct Case {
        std::string from;
        std::string to;
        std::string message;
    };
    // The cases share one drawing, which works because a refusal changes nothing. A name of spaces
    // is empty after trimming and counts as invalid. ` window ` is trimmed first and then clashes
    // with Window, and the message shows the trimmed spelling.
    const Case cases[] = {
        {"Door", std::string(256, 'b'), "invalid block name"},
        {"Door", "a/b", "invalid block name"},
        {"Door", "a=b", "invalid block name"},
        {"Door", "a|b", "invalid block name"},
        {"Door", "*Star", "invalid block name"},
        {"Door", "   ", "invalid block name"},
        {"Door", "Tab\there", "invalid block name"},
        {"Nope", "X", "no such block"},
        {"*u1", "X", "an anonymous block cannot be renamed"},
        {"hidden", "X", "an anonymous block cannot be renamed"},
        {"Door", " window ", "a block `window` already exists"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.refused_rename({{"table", "block"}, {"from", c.from}, {"to", c.to}}),
                  kRenameError + c.message)
            << c.from << " -> " << c.to;
    }
    // Inner spaces, letters outside ASCII and 255 bytes are fine.
    t.rename("block", "Door", "Tür mit Glas");
    // Starts from the name the line before has just given, so it also proves that the first rename
    // took effect.
    t.rename("block", "Tür mit Glas", std::string(255, 'b'));
    EXPECT_NE(t.drawing().blocks.find(std::string(255, 'b')), t.drawing().blocks.end());
}

// ---- Linetypes
// -----------------------------------------------------------------------------------

TEST(Rename, ALinetypeAndEverythingDrawnWithItFollow) {
    // A linetype is named by layers, by the header variable for new objects and by entities in any
    // space or block. These references use different letter cases, and the entity drawn ByLayer
    // shows that other linetype names are left as they are.
    Records t;
    t.setup().layers.push_back(zendral_model::Layer::make("Hidden"));
    t.setup().layer_mut("Hidden")->linetype = "DASHED";
    t.setup().header.set_str("CELTYPE", "dashed");
    const Handle model = t.add(a_line(), Space::model(), "Dashed");
    const Handle paper = t.add(a_line(), Space::paper("Layout2"), "dashed");
    const Handle nested = t.add_in_block("Frame", a_line(), "DASHED");
    const Handle plain = t.add(a_line(), Space::model(), "ByLayer");

    // The new name is trimmed, like every name a command gives.
    EXPECT_EQ(t.rename("linetype", "Dashed", " Dash Dot "), json());
    // Dashed was the last linetype added, so back() finds it only if the record was renamed in
    // place and not removed and added again.
    EXPECT_EQ(t.drawing().linetypes.back().name, "Dash Dot");
    EXPECT_EQ(t.drawing().layer("Hidden")->linetype, "Dash Dot");
    EXPECT_EQ(t.header_text("CELTYPE"), "Dash Dot");
    EXPECT_EQ(t.get(model)->common.linetype, "Dash Dot");
    EXPECT_EQ(t.get(paper)->common.linetype, "Dash Dot");
    EXPECT_EQ(t.in_block("Frame", nested)->common.linetype, "Dash Dot");
    EXPECT_EQ(t.get(plain)->common.linetype, "ByLayer");

    // The same record in other letters.
    t.rename("ltype", "dash dot", "DASH DOT");
    EXPECT_EQ(t.drawing().linetypes.back().name, "DASH DOT");
}

TEST(Rename, LinetypeRefusals) {
    Records t;
    t.setup().linetypes.push_back(zendral_model::Linetype::simple("Center", "", {1.0, -0.5}));
    struct Case {
        std::string from;
        std::string to;
        std::string message;
    };
    // Continuous, ByLayer and ByBlock are protected in any letter case, and the message repeats
    // the caller's spelling. Center is added above so that the clash with `center` has something
    // to hit. A line break inside the name is invalid, as is a name of spaces.
    const Case cases[] = {
        {"continuous", "X", "the continuous linetype cannot be renamed"},
        {"BYLAYER", "X", "the BYLAYER linetype cannot be renamed"},
        {"ByBlock", "X", "the ByBlock linetype cannot be renamed"},
        {"Dashed", "center", "a linetype `center` already exists"},
        {"Dashed", "  ", "invalid linetype name"},
        {"Dashed", "a;b", "invalid linetype name"},
        {"Dashed", "line\nbreak", "invalid linetype name"},
        {"Phantom", "X", "no such linetype"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.refused_rename({{"table", "linetype"}, {"from", c.from}, {"to", c.to}}),
                  kRenameError + c.message)
            << c.from << " -> " << c.to;
    }
}

// ---- Table and multileader styles, views, UCS records
// --------------------------------------------

TEST(Rename, TableStylesMoveTheirTablesAndTheCurrentStyle) {
    // The current style, one table and a table inside a block refer to Plan in different letters
    // and must follow. The table using Schedule must not.
    Records t;
    t.setup().header.set_str("CTABLESTYLE", "PLAN");
    const Handle table = t.add(table_of_style("plan"));
    const Handle nested = t.add_in_block("Sheet", table_of_style("Plan"));
    const Handle other = t.add(table_of_style("Schedule"));

    EXPECT_EQ(t.rename("tablestyle", "Plan", " Floor Plan "), json());
    EXPECT_EQ(t.drawing().table_styles[1].name, "Floor Plan");
    EXPECT_EQ(t.header_text("CTABLESTYLE"), "Floor Plan");
    EXPECT_EQ(t.kind<zendral_model::Table>(table)->style, "Floor Plan");
    EXPECT_EQ(t.kind<zendral_model::Table>(nested, "Sheet")->style, "Floor Plan");
    EXPECT_EQ(t.kind<zendral_model::Table>(other)->style, "Schedule");

    // Renaming a style that is not current must leave the header alone; it still names Floor Plan.
    t.rename("tablestyle", "Schedule", "List");
    EXPECT_EQ(t.header_text("CTABLESTYLE"), "Floor Plan");
}

// The same rules as for table styles, with the reference in a layout this time. The multileader
// using Standard keeps its style.
TEST(Rename, MultileaderStylesMoveTheirMultileadersAndTheCurrentStyle) {
    Records t;
    t.setup().header.set_str("CMLEADERSTYLE", "callout");
    const Handle m = t.add(mleader_of_style("CALLOUT"), Space::paper("Layout1"));
    const Handle other = t.add(mleader_of_style("Standard"));
    t.rename("mleaderstyle", "Callout", "Tag");
    EXPECT_EQ(t.drawing().mleader_styles[1].name, "Tag");
    EXPECT_EQ(t.header_text("CMLEADERSTYLE"), "Tag");
    EXPECT_EQ(t.kind<zendral_model::MLeader>(m)->style, "Tag");
    EXPECT_EQ(t.kind<zendral_model::MLeader>(other)->style, "Standard");
}

TEST(Rename, ViewsAndUcsRecordsChangeOnlyTheirNames) {
    Records t;
    // The line carries a linetype called Standard, the same word as the view renamed next. Its
    // name must survive, since a view rename has no references to follow.
    const Handle line = t.add(a_line(), Space::model(), "Standard");
    // Only styles protect the name Standard.
    t.rename("view", "standard", "Top");
    t.rename("ucs", "TILTED", "Level");
    EXPECT_EQ(t.drawing().views[0].name, "Top");
    EXPECT_EQ(t.drawing().views[1].name, "Front");
    EXPECT_EQ(t.drawing().ucs[0].name, "Level");
    EXPECT_EQ(t.get(line)->common.linetype, "Standard");
    // A change of case only.
    t.rename("view", "front", "FRONT");
    EXPECT_EQ(t.drawing().views[1].name, "FRONT");
}

TEST(Rename, SimpleRefusals) {
    Records t;
    struct Case {
        std::string table;
        std::string from;
        std::string to;
        std::string message;
    };
    // Protection and clashes are separate checks. Renaming the style STANDARD is refused as
    // protected, while renaming the view Front to STANDARD fails only because a view of that name
    // exists. Clashes ignore case and outer spaces, and a failed lookup names the table in its
    // message.
    const Case cases[] = {
        {"tablestyle", "STANDARD", "X", "the Standard style cannot be renamed"},
        {"mleaderstyle", "standard", "X", "the Standard style cannot be renamed"},
        {"tablestyle", "Plan", " schedule ", "`schedule` already exists"},
        {"view", "Front", "STANDARD", "`STANDARD` already exists"},
        {"view", "Side", "X", "no view `Side`"},
        {"ucs", "World", "X", "no ucs `World`"},
        {"tablestyle", "Plan", "", "invalid name"},
        {"view", "Front", "a:b", "invalid name"},
        {"ucs", "Tilted", std::string(256, 'u'), "invalid name"},
        {"ucs", "Tilted", "bell\a", "invalid name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.refused_rename({{"table", c.table}, {"from", c.from}, {"to", c.to}}),
                  kRenameError + c.message)
            << c.table << ": " << c.from << " -> " << c.to;
    }
}

TEST(Rename, ExistsLooksInTheTableOfEachKind) {
    Records t;
    t.block("Door");
    using zendral_engine::cmd::props::rename::exists;
    const zendral_model::Drawing& d = t.drawing();
    struct Case {
        const char* table;
        const char* name;
        bool found;
    };
    // Each name is looked up without regard to case and in its own table only: Front is a view, so
    // it is not found among the UCS records. A kind without a lookup, such as material, answers
    // true. This agrees with the dialogue, which takes any old name for such a kind and refuses at
    // the end.
    const Case cases[] = {
        {"ucs", "tilted", true},           {"view", "FRONT", true},
        {"block", "door", true},           {"layer", "defpoints", true},
        {"style", "standard", true},       {"linetype", "dashed", true},
        {"dimstyle", "iso-25", true},      {"tablestyle", "plan", true},
        {"mleaderstyle", "callout", true}, {"ucs", "Front", false},
        {"view", "Tilted", false},         {"block", "Window", false},
        {"layer", "Walls", false},         {"style", "Plan", false},
        {"linetype", "Plan", false},       {"dimstyle", "Plan", false},
        {"tablestyle", "Callout", false},  {"mleaderstyle", "Plan", false},
        {"material", "Anything", true},
    };
    for (const Case& c : cases) EXPECT_EQ(exists(d, c.table, c.name), c.found) << c.table;
}

// ---- The typed dialogue
// --------------------------------------------------------------------------

struct TypedRename : Records {
    // An empty line stands for pressing Enter. The result must be ok even when an answer is
    // refused, because a refusal appears as echoed text and a repeated prompt. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void type(const std::string& line) {
        auto r = line.empty() ? h.enter() : h.type(line);
        ASSERT_TRUE(r.ok()) << line << ": " << r.error().text();
    }
    // With no prompt open the fixed text is returned, which is how the tests see that the command
    // has ended.
    std::string asking() const {
        const auto p = s.current_prompt();
        return p ? p->message : std::string("(no command)");
    }
};

TEST(RenameTyped, AsksForTheKindTheOldNameAndTheNewName) {
    TypedRename t;
    t.block("Big Door");
    const Handle door = t.add(insert_of("Big Door"));
    // `-rename`, `rename` and `ren` all lead to these prompts; the other tests use the latter two.
    t.type("-rename");
    EXPECT_EQ(t.asking(), "Enter object type to rename");
    // The capitals mark the shortest form of each word, also in the middle: R picks
    // multileadeRstyle and S picks textStyle. LAyer and LType need two letters because they share
    // the first, as do VIew and VPort. The order is part of the check.
    EXPECT_EQ(t.s.current_prompt()->keywords,
              (std::vector<std::string>{"Block", "Dimstyle", "LAyer", "LType", "Material",
                                        "multileadeRstyle", "Plotstyle", "textStyle", "Tablestyle",
                                        "Ucs", "VIew", "VPort"}));
    t.type("b");
    EXPECT_EQ(t.asking(), "\nEnter old block name");
    // The answer is trimmed and matched without regard to case, but its inner space belongs to the
    // name and does not end the input.
    t.type("  big door  ");
    EXPECT_EQ(t.asking(), "\nEnter new block name");
    t.type("  Wide Door ");
    EXPECT_EQ(t.asking(), "(no command)");
    EXPECT_EQ(t.block_names(), (std::vector<std::string>{"Wide Door"}));
    EXPECT_EQ(t.kind<Insert>(door)->block, "Wide Door");
    // One undo step puts it all back.
    EXPECT_EQ(t.s.undo().value(), std::optional<std::string>("Rename..."));
    EXPECT_EQ(t.kind<Insert>(door)->block, "Big Door");
}

TEST(RenameTyped, EachKindPassesItsTableToTheRunner) {
    struct Case {
        const char* typed; // the kind's abbreviation
        const char* table;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"D", "dimstyle", "ISO-25", "Metric"},   {"LT", "linetype", "Dashed", "Dots"},
        {"R", "mleaderstyle", "Callout", "Tag"}, {"T", "tablestyle", "Plan", "Floor"},
        {"U", "ucs", "Tilted", "Level"},         {"VI", "view", "Front", "Side"},
    };
    using zendral_engine::cmd::props::rename::exists;
    // A new drawing for each kind keeps the renames apart. Checking that the new name exists and
    // the old one is gone, both in the expected table, shows that the abbreviation was mapped to
    // the right one.
    for (const Case& c : cases) {
        TypedRename t;
        for (const char* line : {"ren", c.typed, c.from, c.to}) t.type(line);
        EXPECT_EQ(t.asking(), "(no command)") << c.typed;
        EXPECT_TRUE(exists(t.drawing(), c.table, c.to)) << c.typed;
        EXPECT_FALSE(exists(t.drawing(), c.table, c.from)) << c.typed;
    }
}

// A wrong word does not end the command. The same question stays open, and a valid abbreviation
// then continues as usual.
TEST(RenameTyped, AWordThatIsNoKindIsRefusedAndAskedAgain) {
    TypedRename t;
    t.type("rename");
    t.h.echoed();
    t.type("chair");
    EXPECT_TRUE(t.said("Invalid option keyword."));
    EXPECT_EQ(t.asking(), "Enter object type to rename");
    t.type("la");
    EXPECT_EQ(t.asking(), "\nEnter old layer name");
}

// The old name is checked as soon as it is given, and the message shows it trimmed. Only its
// existence is tested at this step: layer 0 passes here, and the rule that it cannot be renamed is
// applied after the new name.
TEST(RenameTyped, AnUnknownOldNameIsRefusedBeforeTheNewNameIsAsked) {
    TypedRename t;
    for (const char* line : {"rename", "LA"}) t.type(line);
    t.h.echoed();
    t.type("  Nope ");
    EXPECT_TRUE(t.said("No layer named \"Nope\"."));
    EXPECT_EQ(t.asking(), "\nEnter old layer name");
    // Layer 0 exists, so the new name is asked.
    t.type("0");
    EXPECT_EQ(t.asking(), "\nEnter new layer name");
}

TEST(RenameTyped, KindsThatCannotBeRenamedSaySoAtTheEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"M", "Renaming a material is not available yet."},
        {"P", "Renaming a plot style is not available yet."},
        {"VP", "Renaming a viewport configuration is not available yet."},
    };
    for (const auto& [typed, message] : cases) {
        TypedRename t;
        for (const char* line : {"rename", typed, "Anything"}) t.type(line);
        // The first ten characters are the line break and `Enter new`, so the check does not
        // depend on how the prompt words the kind.
        EXPECT_EQ(t.asking().substr(0, 10), "\nEnter new") << typed;
        t.h.echoed();
        t.type("Other");
        EXPECT_TRUE(t.said(message)) << typed;
        // Unlike a refused name, this refusal ends the command instead of asking for another new
        // name.
        EXPECT_EQ(t.asking(), "(no command)");
    }
}

TEST(RenameTyped, ARefusedNewNameIsAskedForAgain) {
    TypedRename t;
    t.block("Door");
    t.block("Window");
    // The kind and the old name stay chosen while new names are refused. `a/b` breaks the name
    // rule, `window` clashes with Window, and Gate then completes the same command.
    for (const char* line : {"rename", "B", "Door"}) t.type(line);
    t.h.echoed();
    t.type("a/b");
    EXPECT_TRUE(t.said("invalid block name"));
    EXPECT_EQ(t.asking(), "\nEnter new block name");
    t.type("window");
    EXPECT_TRUE(t.said("a block `window` already exists"));
    t.type("Gate");
    EXPECT_EQ(t.block_names(), (std::vector<std::string>{"Gate", "Window"}));

    // A refusal of the dimension style command shows its message alone.
    for (const char* line : {"rename", "D", "Standard"}) t.type(line);
    t.h.echoed();
    t.type("Other");
    EXPECT_TRUE(t.said("the Standard style cannot be renamed"));
    EXPECT_EQ(t.asking(), "\nEnter new dimension style name");
}

TEST(RenameTyped, EnterEndsWithoutRenamingAndBlankAnswersAskAgain) {
    TypedRename t;
    t.block("Door");
    // Enter is tried at each of the three questions: kind, old name and new name. The command must
    // end each time with the block unchanged, which also lets one drawing serve all three rounds.
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"rename", ""},
                                                  {"rename", "B", ""},
                                                  {"rename", "B", "Door", ""}}) {
        t.h.echoed();
        for (const std::string& line : lines) t.type(line);
        EXPECT_EQ(t.asking(), "(no command)");
        EXPECT_EQ(t.block_names(), (std::vector<std::string>{"Door"}));
    }
    // A click is no name.
    for (const char* line : {"rename", "B"}) t.type(line);
    // The click itself is accepted without an error but gives no answer, so the same question
    // remains open until Escape ends the command.
    ASSERT_TRUE(t.h.click({1.0, 1.0}).ok());
    EXPECT_EQ(t.asking(), "\nEnter old block name");
    t.h.escape();
    EXPECT_EQ(t.asking(), "(no command)");
}

// ---- Hand-over to the layer and text style commands
// ---------------------------------------------- These need the runners of `layer.set` and
// `style.rename`, which belong to the layer and text style families.

TEST(RenameHandOver, LayersAreTheDefaultTableAndGoToLayerSet) {
    Records t;
    t.setup().ensure_layer("Walls");
    // Adds the line directly, because it needs its own common properties with the layer set. The
    // handle is then used to see whether the entity follows its layer.
    const Handle wall = [&] {
        zendral_model::Common common;
        common.layer = "Walls";
        return *t.setup().add(Space::model(), common, a_line());
    }();
    // No table is given, so this also checks the default. The old layer must be gone afterwards,
    // not kept beside the new one.
    EXPECT_EQ(t.ok("rename", {{"from", "Walls"}, {"to", "Partitions"}}), json());
    EXPECT_NE(t.drawing().layer("Partitions"), nullptr);
    EXPECT_EQ(t.drawing().layer("Walls"), nullptr);
    EXPECT_EQ(t.get(wall)->common.layer, "Partitions");
    // The prefix names `layer.set`, which shows that the refusal comes from that command and is
    // passed on unchanged.
    EXPECT_EQ(t.refused_rename({{"table", "layer"}, {"from", "0"}, {"to", "Zero"}}),
              "invalid parameters for `layer.set`: cannot rename layer 0 or Defpoints");
}

TEST(RenameHandOver, TextStylesGoToStyleRename) {
    Records t;
    zendral_model::TextStyle notes;
    notes.name = "Notes";
    t.setup().text_styles.push_back(notes);
    zendral_model::Text text;
    text.style = "notes";
    const Handle label = t.add(zendral_model::EntityKind{text});
    // The two table words are tried in turn on one drawing, and the second round undoes the first:
    // `style` turns Notes into Labels, then `TextStyle` turns Labels back into Notes. The small
    // first letter tells the rounds apart, and the label has to follow both times.
    for (const char* table : {"style", "TextStyle"}) {
        const std::string from = table[0] == 's' ? "Notes" : "Labels";
        const std::string to = table[0] == 's' ? "Labels" : "Notes";
        EXPECT_EQ(t.ok("rename", {{"table", table}, {"from", from}, {"to", to}}), json());
        EXPECT_NE(t.drawing().text_style(to), nullptr);
        EXPECT_EQ(t.kind<zendral_model::Text>(label)->style, to);
    }
    EXPECT_EQ(t.refused_rename({{"table", "style"}, {"from", "Standard"}, {"to", "X"}}),
              "invalid parameters for `style.rename`: the Standard style cannot be renamed");
}

TEST(RenameHandOver, TypedLayerAndTextStyleRenames) {
    TypedRename t;
    // Layer 0 is accepted as an old name, and the refusal arrives with the new one. In the
    // dialogue the message appears without the command prefix, and the new name is asked for
    // again.
    for (const char* line : {"rename", "LA", "0"}) t.type(line);
    t.h.echoed();
    t.type("Zero");
    EXPECT_TRUE(t.said("cannot rename layer 0 or Defpoints"));
    EXPECT_EQ(t.asking(), "\nEnter new layer name");
    // The refused command is still waiting for a name. Without Escape the next `rename` would be
    // taken as that answer instead of starting a command.
    t.h.escape();

    t.setup().ensure_layer("Walls");
    for (const char* line : {"rename", "LA", "walls", "Partitions"}) t.type(line);
    EXPECT_NE(t.drawing().layer("Partitions"), nullptr);

    zendral_model::TextStyle notes;
    notes.name = "Notes";
    t.setup().text_styles.push_back(notes);
    // S selects the text styles, and the old name in small letters finds Notes, just as `walls`
    // found the layer above.
    for (const char* line : {"rename", "S", "notes", "Labels"}) t.type(line);
    EXPECT_NE(t.drawing().text_style("Labels"), nullptr);
}

} // namespace
