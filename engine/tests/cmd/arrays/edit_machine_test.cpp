// The typed ARRAYEDIT: how it starts, every prompt as shown, the option
// keywords, the counts, spacings, totals and angles it takes and refuses,
// replacing items and the source, restoring them, the base point, and
// opening the source for editing.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "array_source_fixture.hpp"
#include "cmd/arrays/edit_machine.hpp"

namespace {

using namespace zendral_engine::array_source_test;
using json = nlohmann::json;
namespace ed = zendral_engine::cmd::array::edit;
using Stage = ed::EditM::Stage;
using zendral_model::PolarArray;
using zendral_model::RectArray;

// The full line as the user sees it, with the command's name in front. The prompt built by the
// machine itself lacks that name, so these texts do not fit comparisons with display().
constexpr const char* kEmTypedRectOptions = "ARRAYEDIT Enter an option or [Source/REPlace/Base "
                                            "point/Rows/Columns/Levels/RESet/eXit] <eXit>:";
constexpr const char* kEmTypedPolarOptions =
    "ARRAYEDIT Enter an option or [Source/REPlace/Base point/Items/Angle between/Fill angle/Rows/"
    "Levels/ROTate items/RESet/eXit] <eXit>:";
constexpr const char* kEmTypedSelect = "ARRAYEDIT Select array:";

// Reads the parameters stored in the drawing, not those the command holds, so a test sees what was
// really applied. Call it again after each step instead of keeping the reference. On a polar array
// std::get throws.
const RectArray& emtyped_rect(const ArraySheet& t) {
    return std::get<RectArray>(t.array_block()->array->kind);
}
const PolarArray& emtyped_polar(const ArraySheet& t) {
    return std::get<PolarArray>(t.array_block()->array->kind);
}

// A typed ARRAYEDIT with the array selected first, standing at the options.
void emtyped_start(ArraySheet& t) {
    // Selecting the array first makes the command skip its selection step. The echoes are emptied
    // after the start, so later checks see just what the test's own input caused.
    t.s.set_selection({t.array});
    t.type({"arrayedit"});
    (void)t.h.echoed();
}

TEST(ArrayEditTyped, EveryPromptReadsAsShown) {
    // Every number is chosen to show up in a prompt. The rectangular array has four columns 10
    // apart, three rows 5 apart and a row elevation of 0.5; the polar one has six unrotated items
    // in two rows 3 apart.
    ArraySheet rect(RectArray{4, 3, 10, 5, 0, 0.5});
    ArraySheet polar(PolarArray{{-10, 0}, 6, 360, false, 2, 3});
    struct Case {
        ArraySheet* t;
        Stage stage;
        const char* shown;
    };
    // Totals and angles are derived, not stored: (4 − 1)·10 = 30 across the columns, (3 − 1)·5 =
    // 10 across the rows, 360 / 6 = 60 between items. A stage that does not suit the array's kind
    // falls back to a neutral value, such as a zero angle or a full turn.
    const Case cases[] = {
        {&rect, Stage::SelectArray, "Select array:"},
        {&rect, Stage::Options,
         "Enter an option or [Source/REPlace/Base point/Rows/Columns/Levels/RESet/eXit] <eXit>:"},
        {&polar, Stage::Options,
         "Enter an option or [Source/REPlace/Base point/Items/Angle between/Fill angle/Rows/Levels/"
         "ROTate items/RESet/eXit] <eXit>:"},
        {&rect, Stage::BasePoint, "Specify base point or [Key point] <centroid>:"},
        {&rect, Stage::Columns, "Enter the number of columns <4>:"},
        {&rect, Stage::ColumnSpacing, "Specify the distance between columns or [Total] <10.0000>:"},
        {&rect, Stage::TotalColumns,
         "Specify the distance between the first and last column <30.0000>:"},
        {&rect, Stage::Rows, "Enter the number of rows <3>:"},
        {&rect, Stage::RowSpacing, "Specify the distance between rows or [Total] <5.0000>:"},
        {&rect, Stage::TotalRows, "Specify the distance between the first and last row <10.0000>:"},
        {&rect, Stage::RowElevation, "Specify the incrementing elevation between rows <0.5000>:"},
        {&polar, Stage::RowElevation, "Specify the incrementing elevation between rows <0.0000>:"},
        {&rect, Stage::Levels, "Enter the number of levels <1>:"},
        {&rect, Stage::LevelSpacing, "Specify the distance between levels or [Total] <0.0000>:"},
        {&rect, Stage::TotalLevels,
         "Specify the distance between the first and last level <0.0000>:"},
        {&polar, Stage::Items, "Enter number of items in array <6>:"},
        {&polar, Stage::Rows, "Enter the number of rows <2>:"},
        {&polar, Stage::TotalRows, "Specify the distance between the first and last row <3.0000>:"},
        {&polar, Stage::AngleBetween, "Specify the angle between items <60.0000>:"},
        {&rect, Stage::AngleBetween, "Specify the angle between items <0.0000>:"},
        {&polar, Stage::FillAngle, "Specify the angle to fill (+=ccw, -=cw) <360.0000>:"},
        {&rect, Stage::FillAngle, "Specify the angle to fill (+=ccw, -=cw) <360.0000>:"},
        {&polar, Stage::RotateItems, "Rotate arrayed items? [Yes/No] <No>:"},
        {&rect, Stage::RotateItems, "Rotate arrayed items? [Yes/No] <Yes>:"},
        {&rect, Stage::ReplacementObjects, "Select replacement objects:"},
        {&rect, Stage::ReplacementBase,
         "Select base point of replacement objects or [Key point] <centroid>:"},
        {&rect, Stage::ItemToReplace, "Select an item in array to replace or [Source objects]:"},
        {&rect, Stage::SourceItem, "Select item in array:"},
    };
    for (const Case& c : cases) {
        // The machine is set to a stage by hand, without typing the way there. The array handle
        // and the stage are all that these prompts need.
        ed::EditM m;
        m.array = c.t->array;
        m.stage = c.stage;
        const zendral_engine::Prompt p = m.prompt(c.t->s);
        EXPECT_EQ(p.display(), c.shown);
        // Enter must be accepted at every stage, since it either takes the value in angle brackets
        // or ends the step.
        EXPECT_TRUE(p.accept.enter) << c.shown;
        EXPECT_FALSE(p.base.has_value()) << c.shown;
    }
    // Without an array the values read as ones, zeros and a full turn.
    ed::EditM lost;
    // A handle that finds nothing stands for an array erased while the command runs. The prompt
    // must still be built, here from one column at zero spacing: (1 − 1)·0 = 0.
    lost.array = Handle{0xFFFFFF};
    lost.stage = Stage::AngleBetween;
    EXPECT_EQ(lost.prompt(rect.s).display(), "Specify the angle between items <0.0000>:");
    lost.stage = Stage::TotalColumns;
    EXPECT_EQ(lost.prompt(rect.s).display(),
              "Specify the distance between the first and last column <0.0000>:");
}

TEST(ArrayEditTyped, StartsAtTheOptionsOnlyWithOneArraySelected) {
    ArraySheet t;
    emtyped_start(t);
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    // The capital letter in "eXit" is the short form of the keyword. The polar sheet below leaves
    // with Enter instead, which takes the default shown as <eXit>.
    t.type({"x"});
    EXPECT_EQ(t.h.prompt(), "Command:");

    ArraySheet p(PolarArray{{-10, 0}, 6, 360, true});
    emtyped_start(p);
    EXPECT_EQ(p.h.prompt(), kEmTypedPolarOptions);
    p.type({""});
    EXPECT_EQ(p.h.prompt(), "Command:");

    const Handle other = t.line({50, 50}, {60, 50});
    // With more than one object selected the command does not guess which is meant. It asks, and
    // leaves the selection as it was.
    t.s.set_selection({t.array, other});
    t.type({"arrayedit"});
    EXPECT_EQ(t.h.prompt(), kEmTypedSelect);
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.array, other}));
}

TEST(ArrayEditTyped, TheSelectionMustHoldAnArray) {
    ArraySheet t;
    const Handle a = t.line({50, 50}, {60, 50});
    const Handle b = t.line({50, 60}, {60, 60});
    t.type({"arrayedit"});
    ASSERT_EQ(t.h.prompt(), kEmTypedSelect);
    // The refusal is echoed and the input call itself succeeds, so the command stays at the same
    // prompt and the user can try again.
    ASSERT_TRUE(t.s.input({zendral_engine::Input::Selection{{a, b}}}).ok());
    EXPECT_TRUE(t.said("The object is not an associative array."));
    EXPECT_EQ(t.h.prompt(), kEmTypedSelect);
    // A selection that also holds other objects is enough here, as long as an array is among them.
    // This is looser than the check at the start, where the array must be selected alone.
    ASSERT_TRUE(t.s.input({zendral_engine::Input::Selection{{a, t.array}}}).ok());
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
}

TEST(ArrayEditTyped, ColumnsThenTotalSpacing) {
    ArraySheet t;
    emtyped_start(t);
    t.type({"c"});
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Enter the number of columns <3>:");
    t.type({"5"});
    // Each answer is applied to the drawing at once, not when the command ends, so the result can
    // be checked between steps.
    EXPECT_EQ(emtyped_rect(t).cols, 5u);
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Specify the distance between columns or [Total] <10.0000>:");
    // Five columns by two rows with two source objects in each item.
    EXPECT_EQ(t.drawn().size(), 20u);
    t.type({"t"});
    EXPECT_EQ(t.h.prompt(),
              "ARRAYEDIT Specify the distance between the first and last column <40.0000>:");
    // Five columns have four gaps, so a total of 8 gives a spacing of 2.
    t.type({"8"});
    EXPECT_EQ(emtyped_rect(t).col_spacing, 2.0);
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    t.type({""});
    // The whole command is one undo step.
    ASSERT_TRUE(t.s.undo().ok());
    // The count and the spacing were changed in separate steps, yet one undo brings both back.
    EXPECT_EQ(emtyped_rect(t).cols, 3u);
    EXPECT_EQ(emtyped_rect(t).col_spacing, 10.0);
}

TEST(ArrayEditTyped, RowsAndLevelsWalkTheirSpacingSteps) {
    ArraySheet t;
    emtyped_start(t);
    // The answers walk through three steps in a fixed order: the number of rows, their spacing and
    // the elevation. The command then returns to the options.
    t.type({"r", "4", "7", "0.25"});
    EXPECT_EQ(emtyped_rect(t).rows, 4u);
    EXPECT_EQ(emtyped_rect(t).row_spacing, 7.0);
    EXPECT_EQ(emtyped_rect(t).row_elevation, 0.25);
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    // Enter keeps the four rows, and a total of 9 over three gaps gives 3. The last word lands on
    // the elevation step, which refuses it without losing the spacing already set.
    t.type({"r", "", "t", "9", "abc"});
    EXPECT_TRUE(t.said("Requires a number."));
    EXPECT_EQ(emtyped_rect(t).row_spacing, 3.0);
    // Still at the elevation step after the refusal, where Enter accepts the value shown.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    t.type({"l", "3"});
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Specify the distance between levels or [Total] <0.0000>:");
    // Zero is refused when typed even though it is the value shown, because levels without a
    // distance would lie on top of each other.
    t.type({"0"});
    EXPECT_TRUE(t.said("Requires a nonzero distance."));
    // Levels have no elevation step, so a valid spacing leads straight back to the options.
    t.type({"2.5"});
    EXPECT_EQ(t.array_block()->array->levels, 3u);
    EXPECT_EQ(t.array_block()->array->level_spacing, 2.5);
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
}

TEST(ArrayEditTyped, CountsAreBoundByMaxarray) {
    ArraySheet t;
    // Five source objects.
    zendral_model::Drawing& d = t.setup();
    // Blocks are held by shared pointers, so the source is copied, extended and put back under its
    // name. Adding to it in place would also change it for anyone else holding the same block.
    auto src = std::make_shared<zendral_model::Block>(**d.block(t.source_name()));
    for (std::uint64_t k = 0; k < 3; ++k)
        src->entities.push({Handle{800000 + k}, {}, line_kind({0, 5.0 + k}, {1, 5.0 + k})});
    d.blocks[src->name] = src;
    // The limit counts objects, not items: 100 / (2 rows · 1 level · 5 objects) leaves 10 columns.
    t.s.settings.maxarray = 100;
    emtyped_start(t);
    // 2 rows, 1 level, 5 objects: at most 10 columns.
    t.type({"c", "11"});
    EXPECT_TRUE(t.said("Requires an integer between 1 and 10 (MAXARRAY limits the size of the "
                       "array)."));
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Enter the number of columns <3>:");
    // A fraction gets the same message as a number out of range, so the allowed range is always
    // shown.
    t.type({"2.5"});
    EXPECT_TRUE(t.said("Requires an integer between 1 and 10 (MAXARRAY limits the size of the "
                       "array)."));
    // The bound itself is allowed: 10 · 2 · 5 makes exactly 100 objects.
    t.type({"10"});
    EXPECT_EQ(emtyped_rect(t).cols, 10u);
}

TEST(ArrayEditTyped, ADistancePickedIsMeasuredInTheArraysOwnScale) {
    ArraySheet t;
    ASSERT_TRUE(t.setup()
                    .modify_entity(t.array,
                                   [](zendral_model::Entity& e) {
                                       // The insert is scaled directly, so the array is drawn at
                                       // twice the size while its stored spacings stay the same.
                                       e.kind.get<zendral_model::Insert>()->scale = {2, 2, 1};
                                   })
                    .ok());
    emtyped_start(t);
    t.type({"r", ""});
    // The prompt shows the stored spacing of 20, not the 40 measured in the drawing.
    ASSERT_EQ(t.h.prompt(), "ARRAYEDIT Specify the distance between rows or [Total] <20.0000>:");
    // The click is 10 units from the array's origin, since 6² + 8² = 10². Divided by the scale of
    // 2 it gives a stored spacing of 5.
    ASSERT_TRUE(t.h.click({6, 8}).ok());
    EXPECT_EQ(emtyped_rect(t).row_spacing, 5.0);
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Specify the incrementing elevation between rows <0.0000>:");
}

TEST(ArrayEditTyped, PolarAnglesFollowTheFillRules) {
    struct Case {
        std::vector<std::string> typed;
        double fill;      // the fill angle afterwards
        const char* said; // an echoed refusal, or ""
    };
    // Six items have five gaps, so 30 degrees between them fills 150, and 90 would need 450 and is
    // refused. Sixty degrees is the step of a closed circle, 360 / 6, so -60 is stored as a full
    // clockwise turn of -360 and not as -300. A refused answer leaves the fill at 360.
    const Case cases[] = {
        {{"a", "30"}, 150.0, ""},
        {{"a", "0"}, 360.0, "Requires a nonzero angle."},
        {{"a", "90"},
         360.0,
         "The items would span more than 360 degrees; enter a smaller angle or fewer items."},
        {{"a", "-60"}, -360.0, ""},
        {{"a", ""}, 360.0, ""},
        {{"f", "180"}, 180.0, ""},
        {{"f", "400"}, 360.0, "Requires a fill angle between -360 and 360 degrees (not 0)."},
        {{"f", "0"}, 360.0, "Requires a fill angle between -360 and 360 degrees (not 0)."},
        {{"f", "abc"}, 360.0, "Requires a valid angle in degrees."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed[0] + " " + c.typed[1]);
        // Every case gets a new array, because an accepted answer would change the fill that the
        // next case starts from.
        ArraySheet t(PolarArray{{-10, 0}, 6, 360, true});
        emtyped_start(t);
        t.type(c.typed);
        const std::vector<std::string> echoed = t.h.echoed();
        // An empty text marks an answer that must be accepted, which shows in the return to the
        // options. Otherwise the exact refusal must be among the echoes.
        if (*c.said != '\0') {
            EXPECT_NE(std::find(echoed.begin(), echoed.end(), c.said), echoed.end());
        } else {
            EXPECT_EQ(t.h.prompt(), kEmTypedPolarOptions);
        }
        // Typed degrees pass through radians: equal within rounding.
        EXPECT_NEAR(emtyped_polar(t).fill, c.fill, 1e-9);
    }
}

TEST(ArrayEditTyped, PolarItemsAndRotation) {
    ArraySheet t(PolarArray{{-10, 0}, 6, 360, true});
    emtyped_start(t);
    t.type({"i", "8"});
    EXPECT_EQ(emtyped_polar(t).items, 8u);
    EXPECT_EQ(t.h.prompt(), kEmTypedPolarOptions);
    // Three letters are needed because "r" already stands for Rows, as the capitals in "ROTate
    // items" show.
    t.type({"rot", "maybe"});
    EXPECT_TRUE(t.said("Requires Yes or No."));
    t.type({"n"});
    EXPECT_FALSE(emtyped_polar(t).rotate);
    // Eight items of two objects. Turning rotation off changes how the items stand, not how many
    // there are.
    EXPECT_EQ(t.drawn().size(), 16u);
    // Options that are not the polar array's are refused.
    t.type({"columns"});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(), kEmTypedPolarOptions);
}

TEST(ArrayEditTyped, ReplacingItemsAndRestoringThem) {
    ArraySheet t;
    // Together the two lines have their centre at (101, 1), well away from the array. The lines
    // expected later depend on that centre.
    const Handle a = t.line({100, 0}, {102, 0});
    const Handle b = t.line({100, 2}, {102, 2});
    emtyped_start(t);
    t.type({"rep"});
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Select replacement objects:");
    // The selection alone does not finish the step, so more objects could be added. The Enter
    // after it does, and it also clears the selection.
    ASSERT_TRUE(t.s.input({zendral_engine::Input::Selection{{a, b}}}).ok());
    t.type({""});
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.h.prompt(),
              "ARRAYEDIT Select base point of replacement objects or [Key point] <centroid>:");
    // The keyword is offered but answered with a message, and the step stays open, so the next
    // Enter still takes the centre.
    t.type({"k"});
    EXPECT_TRUE(t.said("Key points are not available yet; specify a point."));
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Select an item in array to replace or [Source objects]:");
    // A pick on no item, then picks on items [1, 0, 0] and [2, 1, 0].
    ASSERT_TRUE(t.h.click({500, 500}).ok());
    EXPECT_TRUE(t.said("No array item there; select an item of the array."));
    // The point lies in the middle of that item's line, which runs from (10, 0) to (14, 0). The
    // step stays open after a hit, so several items can be replaced in a row.
    ASSERT_TRUE(t.h.click({12, 0}).ok());
    ASSERT_TRUE(t.h.click({22, 20}).ok());
    // Fetched after the picks, since every pick changes the stored parameters. In an entry, i is
    // the column and j the row.
    const auto& replaced = t.array_block()->array->replaced;
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(
        (std::vector<std::uint32_t>{replaced[0].i, replaced[0].j, replaced[1].i, replaced[1].j}),
        (std::vector<std::uint32_t>{1, 0, 2, 1}));
    // The replacement lines stand centred on those items' places.
    std::vector<std::vector<double>> lines = array_source_lines();
    // The two replaced items lose their source lines, and the other items must stay exactly as
    // they were.
    std::erase(lines, std::vector<double>{10, 0, 14, 0});
    std::erase(lines, std::vector<double>{20, 20, 24, 20});
    // The centre (101, 1) is moved to the item's own place. A line from x = 100 to 102 therefore
    // runs from 9 to 11 at the item in column 1, one unit above or below its row.
    for (double y : {-1.0, 1.0}) {
        lines.push_back({9, y, 11, y});
        lines.push_back({19, 20 + y, 21, 20 + y});
    }
    // The comparison goes element by element, so the appended lines must be sorted in among the
    // rest.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(t.drawn_lines(), lines);
    t.type({""});
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    (void)t.h.echoed();
    // RESet empties the list of replacements. The items then show the source again, so the drawing
    // must match the untouched fixture.
    t.type({"res"});
    EXPECT_TRUE(t.said("Replaced items were restored."));
    EXPECT_TRUE(t.array_block()->array->replaced.empty());
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
}

TEST(ArrayEditTyped, SourceObjectsReplaceTheSource) {
    ArraySheet t;
    const Handle a = t.line({100, 0}, {102, 0});
    emtyped_start(t);
    t.type({"rep"});
    // Picking an item before there is a replacement block is refused.
    ed::EditM m;
    m.array = t.array;
    m.stage = Stage::ItemToReplace;
    auto early = m.input(t.s, {zendral_engine::Input::Keyword{"Source objects"}});
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(early.error().text(), "No replacement objects.");

    ASSERT_TRUE(t.s.input({zendral_engine::Input::Selection{{a}}}).ok());
    // Enter ends the selection, the point becomes the base of the new objects, and "s" replaces
    // the source for all items at once instead of waiting for picks.
    t.type({"", "100,0", "s"});
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    std::vector<std::vector<double>> lines;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) lines.push_back({10.0 * i, 20.0 * j, 10.0 * i + 2, 20.0 * j});
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(t.drawn_lines(), lines);
    // Six items with one object each. Nothing of the old two-object source may be left.
    EXPECT_EQ(t.drawn().size(), 6u);
}

TEST(ArrayEditTyped, BasePointMovesTheArraysBase) {
    ArraySheet t;
    emtyped_start(t);
    t.type({"b"});
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Specify base point or [Key point] <centroid>:");
    t.type({"k"});
    EXPECT_TRUE(t.said("Key points are not available yet; specify a point."));
    t.type({"5,5"});
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    const auto* ins = t.kind<zendral_model::Insert>(t.array);
    ASSERT_NE(ins, nullptr);
    // The insertion point follows the new base while the source shifts the other way, so the items
    // stay where they were drawn. The comparison of the lines checks that second half.
    EXPECT_TRUE(near(ins->insert.xy(), {5, 5}));
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
    // Enter: the centre of the source objects, (2, 1).
    t.type({"b", ""});
    // The centre is measured in the drawing, not from the base set just before. Otherwise the
    // earlier move to (5, 5) would show in the result.
    EXPECT_TRUE(near(t.kind<zendral_model::Insert>(t.array)->insert.xy(), {2, 1}));
    EXPECT_EQ(t.drawn_lines(), array_source_lines());
}

TEST(ArrayEditTyped, SourceOpensTheEditAndEndsTheCommand) {
    ArraySheet t;
    emtyped_start(t);
    t.type({"s"});
    EXPECT_EQ(t.h.prompt(), "ARRAYEDIT Select item in array:");
    // A miss leaves the step open, so the next click can still choose the item.
    ASSERT_TRUE(t.h.click({500, 500}).ok());
    EXPECT_TRUE(t.said("No array item there; select an item of the array."));
    ASSERT_TRUE(t.h.click({22, 20}).ok());
    EXPECT_EQ(t.h.prompt(), "Command:");
    // The open edit is read back from the drawing, so it outlasts the command that started it. It
    // records the chosen item, column 2 and row 1, and the copies to work on.
    const auto open = ed::open_edit(t.drawing());
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ((std::vector<std::uint32_t>{open->edit.i, open->edit.j}),
              (std::vector<std::uint32_t>{2, 1}));
    // The copies are left selected, so the next command can act on them directly.
    EXPECT_EQ(t.s.selection(), open->edit.copies);
    // While an edit is open the command ends before its first prompt. Changing the array now would
    // conflict with the source objects being edited.
    t.type({"arrayedit"});
    EXPECT_TRUE(t.said("An array's source objects are being edited; enter ARRAYCLOSE first."));
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(ArrayEditTyped, OptionsRefuseWhatIsNoOption) {
    ArraySheet t;
    emtyped_start(t);
    // A real keyword, but one that belongs to polar arrays. The options depend on the kind of
    // array, so a rectangular one refuses it.
    t.type({"items"});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    (void)t.s.input({zendral_engine::Input::Point{{0, 0}}});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(), kEmTypedRectOptions);
    // A step fed without a selected array.
    ed::EditM m;
    // The array handle is left unset. The step must report this as an error before it tries to use
    // the count.
    m.stage = Stage::Columns;
    auto r = m.input(t.s, {zendral_engine::Input::Text{"4"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "No array selected.");
}

} // namespace
