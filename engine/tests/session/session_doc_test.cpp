/*
 * Checks the state a Session keeps for its open drawings: recent commands, current properties,
 * selection, undo steps, views, settings and the JSON summary. Most tests start from
 * one_drawing(), write header variables through set_header or add a line, and read the result back
 * from the current document through doc(). Drawings are held by pointer and compared by pointer,
 * so undo steps, the saved state and the dirty flag all rest on an edit leaving the earlier
 * drawing object as it was. Tests that need a running command install one with run_at instead of
 * starting it through execute.
 */
#include "zendral_engine/session/session.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_render/paper.hpp"

#include "../engine_test_support.hpp"
#include "../entity_kinds.hpp"

namespace {

using namespace zendral_engine;
using zendral_color::Color;
using zendral_color::Rgb;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Line;
using zendral_model::Lineweight;
using zendral_model::Space;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;

using zendral_engine::test::line;

// A session with one imperial drawing (view centre (6, 4.5), height 10).
Session one_drawing() {
    // new_drawing also makes the drawing current, which doc() and set_header() depend on.
    Session s = Session::empty();
    s.new_drawing(false);
    return s;
}

// Dereferences doc_mut() without a check, so the session must have a drawing open.
void set_header(Session& s, std::string_view name, HVal v) {
    (*s.doc_mut())->header.set(name, std::move(v));
}

// Indexes with current unchecked, so it needs an open document. Called afresh it follows current,
// and so names another document once a drawing has been opened.
DocState& doc(Session& s) {
    return s.docs[s.current];
}

// The tolerance on the height grows with the height above 1: at 1e12 an absolute 1e-9 would be
// finer than a double can resolve.
void expect_view(const View& v, Vec2 center, double height) {
    EXPECT_NEAR(v.center.x, center.x, 1e-9);
    EXPECT_NEAR(v.center.y, center.y, 1e-9);
    EXPECT_NEAR(v.height, height, 1e-9 * std::max(1.0, height));
}

// A machine that only asks one question, for the states "a command is
// running at this prompt".
class Asking final : public Interactive {
  public:
    explicit Asking(Prompt p) : prompt_(std::move(p)) {}
    std::string name() const override { return "ASK"; }
    Prompt prompt(const Session&) override { return prompt_; }
    // Continues whatever the input is, so the machine stays at its prompt until the session itself
    // ends it.
    EngineResult<Step> input(Session&, Input) override { return Step::Continue; }

  private:
    Prompt prompt_;
};

// Puts a command into the session as if it were already running. It is handed the drawing as it
// stands now, so what a test adds afterwards counts as the command's work. Without a document it
// gets a null drawing and id 0, so a session with no drawing can be given a running command too.
void run_at(Session& s, Prompt p) {
    s.running = Running{"ask",
                        std::make_unique<Guarded>(std::make_unique<Asking>(std::move(p))),
                        s.docs.empty() ? DrawingPtr{} : doc(s).drawing,
                        {},
                        s.docs.empty() ? 0 : doc(s).id};
}

// Accepts a selection as well as a point; begin_window and previews_selection treat it differently
// from the point-only prompt below.
Prompt select_prompt() {
    return Prompt::make("Select objects", Accept{.point = true, .select = true, .enter = true});
}
Prompt point_prompt(std::string message) {
    return Prompt::make(std::move(message), Accept{.point = true});
}

} // namespace

// --- Recent commands ---

TEST(RecentCommands, NewestFirstWithoutRepeatsUpToTheLimit) {
    // A repeated command keeps the place of its latest use: LINE comes before CIRCLE in the result
    // because it was echoed again after it. The limit counts distinct names, so 2 gives move and
    // line.
    Session s = Session::empty();
    for (const char* line : {"Command: LINE", "Command: CIRCLE", "Command: LINE", "Command: MOVE"})
        s.echo(line);
    EXPECT_EQ(s.recent_commands(3), (std::vector<std::string>{"move", "line", "circle"}));
    EXPECT_EQ(s.recent_commands(2), (std::vector<std::string>{"move", "line"}));
    EXPECT_TRUE(s.recent_commands(0).empty());
}

// The names are read back from the echoed text, so the exact form "Command: " followed by a known
// command name matters. Lines that fail this use up none of the limit.
TEST(RecentCommands, SkipsLinesThatNameNoCommand) {
    Session s = Session::empty();
    s.echo("Command: ERASE");
    s.echo("Command:");          // nothing after the prompt
    s.echo("Command: ");         // nothing after the blank either
    s.echo("Command:MOVE");      // no blank: not the echo of a started command
    s.echo("Command: C:DRAWIT"); // a Lisp command function
    s.echo("Command: PICKBOX");  // a system variable
    s.echo("Specify first point:");
    s.echo("Command:   circle  "); // the rest is trimmed
    EXPECT_EQ(s.recent_commands(10), (std::vector<std::string>{"circle", "erase"}));
}

// --- New and opened drawings ---

TEST(NewDrawing, UntitledNumbersCountEveryDrawingEverCreated) {
    Session s = Session::empty();
    s.new_drawing(true);
    s.new_drawing(false);
    s.docs.clear(); // both closed
    s.current = 0;
    // The index starts again at 0 while the number in the name goes on to 3, so the name cannot be
    // derived from how many drawings are open.
    EXPECT_EQ(s.new_drawing(true), 0u);
    EXPECT_EQ(s.docs[0].name, "Drawing3");
    EXPECT_FALSE(s.docs[0].path);
}

TEST(OpenDrawing, EmptyModelSpaceKeepsTheDefaultView) {
    Session s = Session::empty();
    s.new_drawing(true);
    // open_drawing returns the index of the new document, here 1 because a drawing was open
    // already, and makes it current.
    EXPECT_EQ(s.open_drawing(Drawing::bare(), "plan", "/tmp/plan.dxf"), 1u);
    EXPECT_EQ(s.current, 1u);
    EXPECT_EQ(doc(s).name, "plan");
    EXPECT_EQ(doc(s).path, "/tmp/plan.dxf");
    // Nothing was there to frame, so no view is stored and view() supplies the default by itself.
    EXPECT_TRUE(doc(s).views.empty());
    expect_view(doc(s).view(), {6.0, 4.5}, 10.0);
}

// The view height is the larger of the box's height and its width times canvas height over canvas
// width, with a margin of 1.1. In the first case 100 · 800 / 1200 = 66.67 beats 10 and gives
// 73.33; in the second 100 beats 6.67 and gives 110.
TEST(OpenDrawing, FramesTheModelExtents) {
    struct Case {
        Vec2 a, b;
        Vec2 canvas;
        Vec2 center;
        double height;
    };
    const Case cases[] = {
        // Wide: the width decides, 100 · 800 / 1200 · 1.1.
        {{0, 0}, {100, 10}, {1200, 800}, {50, 5}, 100.0 * 800.0 / 1200.0 * 1.1},
        // Tall: the height decides.
        {{0, 0}, {10, 100}, {1200, 800}, {5, 50}, 110.0},
        // A canvas of no width counts as one pixel wide.
        {{0, 0}, {100, 10}, {0, 800}, {50, 5}, 100.0 * 800.0 * 1.1},
        // A single point: the smallest height.
        {{3, 4}, {3, 4}, {1200, 800}, {3, 4}, 1e-6},
    };
    for (const Case& c : cases) {
        Session s = Session::empty();
        // Must be set before open_drawing, which works out the view from the canvas size at that
        // moment.
        s.canvas_size = c.canvas;
        Drawing d = Drawing::bare();
        ASSERT_TRUE(d.add(Space::model(), Common{}, line(c.a, c.b)));
        s.open_drawing(std::move(d), "x", std::nullopt);
        SCOPED_TRACE(c.height);
        expect_view(doc(s).view(), c.center, c.height);
    }
}

TEST(OpenDrawing, CancelsTheRunningCommandOnThePreviousDocument) {
    for (bool open : {true, false}) {
        Session s = Session::empty();
        s.new_drawing(true);
        // The spec carries the name run_at gives its command, "ask". Its title is what the undo
        // step is labelled with.
        CommandSpec ask;
        ask.name = "ask";
        ask.title = "Ask";
        ask.undoable = true;
        s.extra_commands.push_back(ask);
        run_at(s, point_prompt("Specify point"));
        // add_entity records no undo step of its own. The step checked below appears when opening
        // or creating the other drawing ends the command.
        ASSERT_TRUE(s.add_entity(line({0, 0}, {1, 1}))); // the command's work so far
        if (open)
            s.open_drawing(Drawing::bare(), "plan", std::nullopt);
        else
            s.new_drawing(true);
        EXPECT_FALSE(s.running);
        EXPECT_EQ(s.current, 1u);
        // The ended command's step went to the drawing it worked on.
        ASSERT_EQ(s.docs[0].undo.size(), 1u);
        EXPECT_EQ(s.docs[0].undo[0].label, "Ask");
        EXPECT_TRUE(s.docs[1].undo.empty());
    }
}

// --- Current entity properties ---

TEST(CurrentCommon, WithoutADocumentIsTheDefault) {
    // Reading the current properties without a document gives the defaults, whereas add_entity
    // fails there.
    EXPECT_EQ(Session::empty().current_common(), Common{});
}

TEST(CurrentCommon, TextVariablesAreTakenOnlyWhenTheyHoldText) {
    Session s = one_drawing();
    set_header(s, "CLAYER", HVal::Str{""});
    set_header(s, "CELTYPE", HVal::Str{"Dashed"});
    set_header(s, "CPLOTSTYLE", HVal::Str{"Style1"});
    Common c = s.current_common();
    EXPECT_EQ(c.layer, ""); // empty text is still text
    EXPECT_EQ(c.linetype, "Dashed");
    EXPECT_EQ(c.plotStyle, "Style1");

    // A header variable can hold a value of any kind. One of the wrong kind is not converted to
    // text: the layer falls back to "0", linetype and plot style to "ByLayer".
    set_header(s, "CLAYER", HVal::Int{5});
    set_header(s, "CELTYPE", HVal::Real{1.0});
    set_header(s, "CPLOTSTYLE", HVal::Point{{1, 2, 3}});
    c = s.current_common();
    EXPECT_EQ(c.layer, "0");
    EXPECT_EQ(c.linetype, "ByLayer");
    EXPECT_EQ(c.plotStyle, "ByLayer");
}

// The value is brought to an unsigned 16-bit number first; then 0 is ByBlock, 1 to 255 a palette
// index, and the rest ByLayer. So 65537 wraps to 1 and gives Index 1, and -65535 + 65536 = 1 does
// the same. Values that yield no number give ByLayer.
TEST(CurrentCommon, ColourFromCecolor) {
    struct Case {
        HVal value;
        Color expected;
    };
    const Case cases[] = {
        {HVal::Int{0}, Color::ByBlock{}},     {HVal::Int{1}, Color::Index{1}},
        {HVal::Int{255}, Color::Index{255}},  {HVal::Int{256}, Color::ByLayer{}},
        {HVal::Int{65535}, Color::ByLayer{}}, {HVal::Int{65536}, Color::ByBlock{}}, // wraps to 0
        {HVal::Int{65537}, Color::Index{1}},                                        // wraps to 1
        {HVal::Int{-1}, Color::ByLayer{}},    // wraps to 65535
        {HVal::Int{-65535}, Color::Index{1}}, // wraps to 1
        {HVal::Real{6.5}, Color::Index{7}},   // rounded half away from zero
        {HVal::Str{" 3 "}, Color::Index{3}},  // trimmed text
        {HVal::Str{"red"}, Color::ByLayer{}}, // not an integer
        {HVal::Real{kNaN}, Color::ByLayer{}}, {HVal::Point{{1, 0, 0}}, Color::ByLayer{}},
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        set_header(s, "CECOLOR", c.value);
        EXPECT_EQ(s.current_common().color, c.expected) << nlohmann::json(to_json_value(c.value));
    }
    // A header without the variable at all behaves like one with an unusable value.
    Session s = one_drawing();
    (*s.doc_mut())->header.remove("CECOLOR");
    EXPECT_EQ(s.current_common().color, Color(Color::ByLayer{}));
}

// Here the value is read as a signed 16-bit number: 65533 - 65536 = -3 is the default weight, and
// 32793 - 65536 = -32743 matches no code and gives ByLayer. Weights are in hundredths of a
// millimetre, from 0 to 211. The text "0.25" is not taken as millimetres, since it is not an
// integer.
TEST(CurrentCommon, LineweightFromCelweight) {
    struct Case {
        HVal value;
        Lineweight expected;
    };
    const Case cases[] = {
        {HVal::Int{-3}, Lineweight::default_weight()},
        {HVal::Int{-2}, Lineweight::by_block()},
        {HVal::Int{-1}, Lineweight::by_layer()},
        {HVal::Int{0}, Lineweight::of_mm100(0)},
        {HVal::Int{211}, Lineweight::of_mm100(211)},
        {HVal::Int{212}, Lineweight::by_layer()},
        {HVal::Int{-4}, Lineweight::by_layer()},
        {HVal::Int{65533}, Lineweight::default_weight()}, // -3 as a 16-bit value
        {HVal::Int{65536 + 25}, Lineweight::of_mm100(25)},
        {HVal::Int{32768 + 25}, Lineweight::by_layer()}, // negative as a 16-bit value
        {HVal::Str{"25"}, Lineweight::of_mm100(25)},
        {HVal::Str{"0.25"}, Lineweight::by_layer()},
        {HVal::Point{{25, 0, 0}}, Lineweight::by_layer()},
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        set_header(s, "CELWEIGHT", c.value);
        EXPECT_EQ(s.current_common().lineweight, c.expected)
            << nlohmann::json(to_json_value(c.value));
    }
}

// Integers and trimmed text are taken as numbers, but the scale must be finite: infinity, NaN and
// the text "inf" all give 1, as do words and points.
TEST(CurrentCommon, LinetypeScaleFromCeltscale) {
    struct Case {
        HVal value;
        double expected;
    };
    const Case cases[] = {
        {HVal::Real{2.5}, 2.5},  {HVal::Int{3}, 3.0},           {HVal::Str{"  0.5\t"}, 0.5},
        {HVal::Str{"big"}, 1.0}, {HVal::Str{"inf"}, 1.0},       {HVal::Real{kInf}, 1.0},
        {HVal::Real{kNaN}, 1.0}, {HVal::Point{{2, 2, 2}}, 1.0},
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        set_header(s, "CELTSCALE", c.value);
        EXPECT_EQ(s.current_common().ltscale, c.expected) << nlohmann::json(to_json_value(c.value));
    }
}

// --- Adding entities ---

TEST(AddEntity, UsesTheCurrentPropertiesAndCreatesTheLayer) {
    Session s = one_drawing();
    set_header(s, "CLAYER", HVal::Str{"Walls"});
    set_header(s, "CECOLOR", HVal::Int{3});
    auto h = s.add_entity(line({0, 0}, {1, 1}));
    ASSERT_TRUE(h);
    const auto* e = doc(s).drawing->model.get(*h);
    // Two checks are needed: that the lookup found the handle, and that what it found points to an
    // entity.
    ASSERT_TRUE(e && *e);
    EXPECT_EQ((*e)->common.layer, "Walls");
    EXPECT_EQ((*e)->common.color, Color(Color::Index{3}));
    EXPECT_TRUE(doc(s).drawing->layer("Walls"));
    // The saved pointer still names the drawing from before the edit. This inequality is what
    // makes the document count as changed.
    EXPECT_NE(doc(s).drawing, doc(s).saved);
}

// The low 24 bits are red, green and blue from the top down: 16711680 is 0xFF0000, pure red. A
// CECOLOR_RGB that cannot be read as an integer leaves the palette colour in force, which is why
// CECOLOR is set to 5 beforehand.
TEST(AddEntity, TrueColourWinsOverThePaletteColour) {
    struct Case {
        HVal rgb;
        Color expected;
    };
    const Case cases[] = {
        {HVal::Int{16711680}, Color::True{{255, 0, 0}}},
        {HVal::Int{0x123456}, Color::True{{0x12, 0x34, 0x56}}},
        {HVal::Int{0x7F123456}, Color::True{{0x12, 0x34, 0x56}}}, // higher bytes dropped
        {HVal::Str{"16711680"}, Color::True{{255, 0, 0}}},
        {HVal::Str{"#FF0000"}, Color::Index{5}}, // not an integer: CECOLOR stays
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        set_header(s, "CECOLOR", HVal::Int{5});
        set_header(s, "CECOLOR_RGB", c.rgb);
        auto h = s.add_entity(line({0, 0}, {1, 1}));
        ASSERT_TRUE(h);
        EXPECT_EQ((*doc(s).drawing->model.get(*h))->common.color, c.expected)
            << nlohmann::json(to_json_value(c.rgb));
    }
}

TEST(AddEntity, AnnotativeStyleGivesTheCurrentScale) {
    Session s = one_drawing();
    (*s.doc_mut())->text_styles[0].annotative = true; // "Standard"
    zendral_model::Text text;
    text.style = "Standard";
    text.value = "A";
    auto h = s.add_entity(EntityKind{text});
    ASSERT_TRUE(h);
    const auto& scales = (*doc(s).drawing->model.get(*h))->common.annoScales;
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_EQ(scales[0].name, doc(s).drawing->current_anno_scale().name);

    auto plain = s.add_entity(line({0, 0}, {1, 1}));
    ASSERT_TRUE(plain);
    EXPECT_TRUE((*doc(s).drawing->model.get(*plain))->common.annoScales.empty());
}

TEST(AddEntity, Failures) {
    Session none = Session::empty();
    auto r = none.add_entity(line({0, 0}, {1, 1}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no active document");

    Session s = one_drawing();
    doc(s).layout = "Gone"; // a layout the drawing does not have
    // A failed add must leave no trace: the next handle stays the same, so no number is used up,
    // and the model space stays empty.
    const auto before = doc(s).drawing->next_handle;
    r = s.add_entity(line({0, 0}, {1, 1}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no such space Paper(\"Gone\")");
    EXPECT_EQ(doc(s).drawing->next_handle, before);
    EXPECT_TRUE(doc(s).drawing->model.empty());
}

// --- Selection ---

TEST(Selection, KeepsTheFirstOfRepeatedHandles) {
    // The handles kept stay in the order given, not sorted: 9, 4, 1, 4 becomes 9, 4, 1. None of
    // them exists in this empty drawing, so set_selection does not look them up. The case 1, 2, 2,
    // 3 matters because a shortcut for rising lists must demand strictly rising ones, or the
    // repeat would slip through.
    Session s = one_drawing();
    struct Case {
        std::vector<Handle> given;
        std::vector<Handle> kept;
    };
    const Case cases[] = {
        {{Handle{5}, Handle{7}, Handle{5}, Handle{9}}, {Handle{5}, Handle{7}, Handle{9}}},
        // Rising but for one repeat next to itself.
        {{Handle{1}, Handle{2}, Handle{2}, Handle{3}}, {Handle{1}, Handle{2}, Handle{3}}},
        {{Handle{1}, Handle{2}, Handle{3}}, {Handle{1}, Handle{2}, Handle{3}}},
        {{Handle{9}, Handle{4}, Handle{1}, Handle{4}}, {Handle{9}, Handle{4}, Handle{1}}},
        {{Handle{0}, Handle{0}}, {Handle{0}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        s.set_selection(c.given);
        EXPECT_EQ(s.selection(), c.kept);
    }

    Session none = Session::empty();
    // The selection belongs to the document, so without one the call has no effect.
    none.set_selection({Handle{5}});
    EXPECT_TRUE(none.selection().empty());
}

// --- Undo and redo ---

// Runs a "command": changes the drawing and records the step as the command
// road does.
void command(Session& s, std::string label, Vec2 a) {
    DocState& d = doc(s);
    // Must be taken before the edit. The pointer goes on naming the old drawing while add_entity
    // gives the document a changed one, and undo later puts this very pointer back.
    const DrawingPtr before = d.drawing;
    const auto selection = d.selection;
    ASSERT_TRUE(s.add_entity(line(a, a + Vec2{1, 1})));
    d.push_undo(Snapshot{std::move(label), selection, before});
    // add_entity does not raise the revision, so the command's step does it here.
    ++d.revision;
}

TEST(UndoRedo, UndoTakesBackTheNewestStepAndRedoBringsItAgain) {
    Session s = one_drawing();
    command(s, "Line", {0, 0});
    const DrawingPtr after_line = doc(s).drawing;
    command(s, "Circle", {5, 5});
    const DrawingPtr after_circle = doc(s).drawing;
    // Selected after the command was recorded, so that the handle can be told apart from the empty
    // selection in the command's own snapshot.
    s.set_selection({Handle{0x100}});
    const auto revision = doc(s).revision;

    auto undone = s.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, "Circle");
    // Pointer equality: undo returns the same drawing object, not an equal copy.
    EXPECT_EQ(doc(s).drawing, after_line);
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(doc(s).undo.size(), 1u);
    ASSERT_EQ(doc(s).redo.size(), 1u);
    // The state being left goes onto the redo stack with the selection of that moment.
    EXPECT_EQ(doc(s).redo[0].selection, std::vector<Handle>{Handle{0x100}});
    // Undo raises the revision instead of returning to the earlier number, so a reader that
    // remembers the number sees that the drawing changed.
    EXPECT_EQ(doc(s).revision, revision + 1);

    s.set_selection({Handle{0x101}});
    auto redone = s.redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(*redone, "Circle");
    EXPECT_EQ(doc(s).drawing, after_circle);
    // The redone step held 0x100, yet the selection comes out empty: selections are stored with
    // the steps, but undo and redo clear the current one.
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(doc(s).undo.size(), 2u);
    EXPECT_TRUE(doc(s).redo.empty());
    EXPECT_EQ(doc(s).undo[1].selection, std::vector<Handle>{Handle{0x101}});
    EXPECT_EQ(doc(s).revision, revision + 2);
}

TEST(UndoRedo, RedoKeepsTheOtherRedoStepsAndTheMarks) {
    Session s = one_drawing();
    command(s, "One", {0, 0});
    command(s, "Two", {1, 0});
    // A mark is the depth of the undo stack at that moment, here 2.
    doc(s).undo_mark(); // at 2
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    ASSERT_EQ(*s.redo(), std::optional<std::string>("One"));
    // A new step would have emptied the redo stack; a redone one does not.
    ASSERT_EQ(doc(s).redo.size(), 1u);
    EXPECT_EQ(doc(s).redo[0].label, "Two");
    // The mark still says 2 although the undo stack is now one step deep, so undo and redo by
    // themselves do not trim marks.
    EXPECT_EQ(doc(s).undo_ctl.marks, std::vector<std::size_t>{2});
}

TEST(UndoRedo, NothingToUndoOrRedoChangesNothing) {
    Session s = one_drawing();
    s.set_selection({Handle{3}});
    const auto revision = doc(s).revision;
    const DrawingPtr drawing = doc(s).drawing;
    // Having nothing to undo is a success with an empty label, which is why r holds a value but *r
    // does not. Without a document, as below, the call itself fails.
    for (auto op : {&Session::undo, &Session::redo}) {
        auto r = (s.*op)();
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
    }
    EXPECT_EQ(doc(s).revision, revision);
    EXPECT_EQ(doc(s).drawing, drawing);
    EXPECT_EQ(s.selection(), std::vector<Handle>{Handle{3}});

    Session none = Session::empty();
    EXPECT_FALSE(none.undo());
    EXPECT_FALSE(none.redo());
}

TEST(UndoRedo, UndoLeavesALayoutThatNoLongerExists) {
    Session s = one_drawing();
    // The drawing without the sheet. The edit on the next line must not touch it, since undo puts
    // it back.
    const DrawingPtr before = doc(s).drawing;
    (*s.doc_mut())->layouts.push_back(zendral_model::Layout::make("Sheet", 3));
    doc(s).push_undo(Snapshot{"Layout", {}, before});
    // The document names its open layout by text, so after undo the name would point at a layout
    // the drawing lacks, and add_entity would fail with "no such space". Undo therefore clears it.
    doc(s).layout = "Sheet";
    ASSERT_TRUE(s.undo());
    EXPECT_FALSE(doc(s).layout);
    ASSERT_TRUE(s.redo());
    EXPECT_FALSE(doc(s).layout); // model space stays; the tab is not reopened
}

// --- Views ---

TEST(PixelSize, ViewHeightOverCanvasHeight) {
    // With no document the size is a fixed 10. Otherwise it is the view height over the canvas
    // height, and a canvas height of 0 counts as 1 pixel, so 10 / 1 gives 10 and nothing is
    // divided by zero.
    EXPECT_EQ(Session::empty().pixel_size(), 10.0);
    Session s = one_drawing(); // view height 10
    EXPECT_DOUBLE_EQ(s.pixel_size(), 10.0 / 800.0);
    s.canvas_size = {1200.0, 0.0};
    EXPECT_DOUBLE_EQ(s.pixel_size(), 10.0);
}

// The centre's distance from the fixed point and the height are both divided by the factor. About
// (0, 0) by 2, (6, 4.5) becomes (3, 2.25). About (6, 4.5) by 0.5, x becomes 6 + (3 - 6) / 0.5 = 0.
TEST(ZoomAbout, KeepsThePointInPlace) {
    Session s = one_drawing(); // (6, 4.5), height 10
    ASSERT_TRUE(s.zoom_about(2.0, {0.0, 0.0}));
    expect_view(doc(s).view(), {3.0, 2.25}, 5.0);
    ASSERT_TRUE(s.zoom_about(0.5, {6.0, 4.5}));
    expect_view(doc(s).view(), {0.0, 0.0}, 10.0);
    // This zoom does not record the view it leaves, whereas zoom_extents does.
    EXPECT_TRUE(doc(s).previous_views.empty());
}

TEST(ZoomAbout, BadFactorsDoNothing) {
    for (double f : {0.0, -2.0, kNaN, kInf, -kInf}) {
        Session s = one_drawing();
        // A factor that is zero, negative or not finite is ignored, but the call still succeeds.
        // Failure is kept for a session with no document.
        ASSERT_TRUE(s.zoom_about(f, {100.0, 100.0}));
        expect_view(doc(s).view(), {6.0, 4.5}, 10.0);
    }
    EXPECT_FALSE(Session::empty().zoom_about(2.0, {0.0, 0.0}));
}

// The height is held between 1e-9 and 1e12: 10 / 1e-20 would be 1e21. The fixed point is the
// view's own centre, so the centre must not move whatever the height becomes.
TEST(ZoomAbout, HeightStaysWithinItsLimits) {
    Session s = one_drawing();
    ASSERT_TRUE(s.zoom_about(1e-20, {6.0, 4.5}));
    expect_view(doc(s).view(), {6.0, 4.5}, 1e12);

    Session t = one_drawing();
    ASSERT_TRUE(t.zoom_about(1e20, {6.0, 4.5}));
    expect_view(doc(t).view(), {6.0, 4.5}, 1e-9);
}

// The corners are put in order coordinate by coordinate, and a corner that is missing or no point
// takes its default, (0, 0) or (12, 9). In the last case the NaN drops out and both corners get x
// = 1.
TEST(ZoomLimits, FromTheHeaderLimits) {
    struct Case {
        std::optional<HVal> lmin, lmax;
        Vec2 min, max;
    };
    const Case cases[] = {
        {HVal::Point{{0, 0, 0}}, HVal::Point{{12, 9, 0}}, {0, 0}, {12, 9}},
        {HVal::Point{{10, 20, 0}}, HVal::Point{{-5, 2, 0}}, {-5, 2}, {10, 20}}, // swapped
        {std::nullopt, std::nullopt, {0, 0}, {12, 9}},                          // missing
        {HVal::Str{"0,0"}, HVal::Real{3}, {0, 0}, {12, 9}},                     // not points
        {HVal::Point{{1, 1, 0}}, HVal::Point{{kNaN, 5, 0}}, {1, 1}, {1, 5}},    // NaN max x
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        auto& h = (*s.doc_mut())->header;
        // Both variables are removed first so that a case without a value really tests a missing
        // one.
        h.remove("LIMMIN");
        h.remove("LIMMAX");
        if (c.lmin) h.set("LIMMIN", *c.lmin);
        if (c.lmax) h.set("LIMMAX", *c.lmax);
        auto r = s.zoom_limits();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->first, c.min);
        EXPECT_EQ(r->second, c.max);
    }
    EXPECT_FALSE(Session::empty().zoom_limits());
}

TEST(ZoomLimits, ALayoutUsesItsSheet) {
    Session s = one_drawing();
    doc(s).layout = "Layout1";
    // No sheet service, or no sheet: the drawing limits.
    s.paper.sheet_size = nullptr;
    EXPECT_EQ(s.zoom_limits()->second, (Vec2{12, 9}));
    s.paper.sheet_size = [](const Drawing&, std::string_view) -> std::optional<Vec2> {
        return std::nullopt;
    };
    EXPECT_EQ(s.zoom_limits()->second, (Vec2{12, 9}));

    // The sheet runs from the origin to its size, and the two corners are put in order: a height
    // of -210 gives the box from (0, -210) to (297, 0).
    s.paper.sheet_size = [](const Drawing&, std::string_view layout) -> std::optional<Vec2> {
        if (layout == "Layout1") return Vec2{297, -210};
        return std::nullopt;
    };
    auto r = s.zoom_limits();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, (Vec2{0, -210}));
    EXPECT_EQ(r->second, (Vec2{297, 0}));

    doc(s).layout.reset(); // model space: the sheet does not apply
    EXPECT_EQ(s.zoom_limits()->second, (Vec2{12, 9}));
}

TEST(ZoomLimits, ANewSessionMeasuresTheLayoutsPaper) {
    Session s = one_drawing();
    doc(s).layout = "Layout1";
    // The expected size is taken from the renderer itself, so the test follows the sheet that is
    // actually drawn. It also shows that a new session has its sheet service in place without any
    // setup.
    const auto sheet = zendral_render::paper::sheet(*doc(s).drawing, "Layout1");
    ASSERT_TRUE(sheet);
    auto r = s.zoom_limits();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, (Vec2{0, 0}));
    EXPECT_EQ(r->second, sheet->size);
    // Guards the test itself: were the sheet 12 by 9, a fallback to the limits would pass
    // unnoticed.
    EXPECT_NE(r->second, (Vec2{12, 9}));
    // A layout the drawing does not have falls back to the limits.
    doc(s).layout = "Nowhere";
    EXPECT_EQ(s.zoom_limits()->second, (Vec2{12, 9}));
}

TEST(ZoomExtents, EmptySpaceShowsTheLimits) {
    Session s = one_drawing();
    (*s.doc_mut())->header.set("LIMMIN", HVal::Point{{0, 0, 0}});
    (*s.doc_mut())->header.set("LIMMAX", HVal::Point{{12, 9, 0}});
    // The limits are 12 by 9. On the 1.5 : 1 canvas the width needs 12 / 1.5 = 8, so the height of
    // 9 decides, with a margin of 1.05.
    ASSERT_TRUE(s.zoom_extents());
    expect_view(doc(s).view(), {6.0, 4.5}, 9.0 * 1.05);
    // Recorded for going back.
    ASSERT_EQ(doc(s).previous_views.size(), 1u);
    expect_view(doc(s).previous_views[0], {6.0, 4.5}, 10.0);
}

TEST(ZoomExtents, FitsTheEntitiesToTheCanvas) {
    Session s = one_drawing();
    ASSERT_TRUE(s.add_entity(line({0, 0}, {100, 10})));
    ASSERT_TRUE(s.zoom_extents());
    // 100 wide on a 1.5 : 1 canvas needs 66.67 of height.
    expect_view(doc(s).view(), {50.0, 5.0}, 100.0 / 1.5 * 1.05);

    // The lower limit on the aspect keeps the width from being divided by zero. The view becomes
    // enormous, 1.05e8 high, but stays finite.
    s.canvas_size = {0.0, 0.0}; // aspect 0: limited to 1e-6
    ASSERT_TRUE(s.zoom_extents());
    expect_view(doc(s).view(), {50.0, 5.0}, 100.0 / 1e-6 * 1.05);

    EXPECT_FALSE(Session::empty().zoom_extents());
}

// Where a box of the drawing lands on the canvas, in pixels from the top.
std::pair<double, double> rows_of(const View& v, Vec2 canvas, double y_low, double y_high) {
    // Rows count downwards while y grows upwards, so y_high gives the first and smaller row.
    const double per_pixel = v.height / canvas.y;
    const double top = v.center.y + v.height / 2.0;
    return {(top - y_high) / per_pixel, (top - y_low) / per_pixel};
}

// The command line covers the bottom of the canvas, so the drawing is fitted to what lies above
// it: 800 - 200 = 600 rows. When the overlay is negative or NaN, or leaves too little, as 700 of
// 800 does, it is ignored and the whole canvas is used.
TEST(ZoomExtents, KeepsTheDrawingOutOfTheCommandLine) {
    struct Case {
        double overlay;    // pixels the command line takes at the bottom
        double free_h;     // the height the drawing is fitted into
        Vec2 a, b;         // the one line of the drawing
    };
    const Case cases[] = {
        {200.0, 600.0, {0, 0}, {100, 10}},  // wide: its width decides
        {200.0, 600.0, {0, 0}, {10, 100}},  // tall: its height decides
        {0.0, 800.0, {0, 0}, {10, 100}},    // no command line
        {700.0, 800.0, {0, 0}, {10, 100}},  // a sliver left: the whole canvas
        {kNaN, 800.0, {0, 0}, {10, 100}},
        {-50.0, 800.0, {0, 0}, {10, 100}},
    };
    // Each fit of the drawing: ZOOM Extents, ZOOM Window around it, opening.
    enum class Fit { Extents, Window, Open };
    for (const Case& c : cases) {
        for (Fit fit : {Fit::Extents, Fit::Window, Fit::Open}) {
            SCOPED_TRACE(std::to_string(c.overlay) + " fit " + std::to_string(int(fit)));
            Session s = Session::empty();
            s.canvas_size = {1200.0, 800.0};
            // Like the canvas size, this has to be in place before open_drawing, whose framing is
            // one of the fits under test.
            s.canvas_bottom_overlay = c.overlay;
            Drawing d = Drawing::bare();
            ASSERT_TRUE(d.add(Space::model(), Common{}, line(c.a, c.b)));
            s.open_drawing(std::move(d), "x", std::nullopt);
            // Fit::Open needs no step here: the opening above has framed the drawing, and the
            // other two fits replace that view.
            if (fit == Fit::Extents) {
                ASSERT_TRUE(s.zoom_extents());
            }
            if (fit == Fit::Window) {
                const nlohmann::json args = {
                    {"mode", "window"}, {"p1", {c.a.x, c.a.y}}, {"p2", {c.b.x, c.b.y}}};
                ASSERT_TRUE(s.execute("zoom", args).ok());
            }
            // For the tall line with ZOOM Extents, 600 / 1.05 = 571.43 rows are filled, from row
            // 14.29 to 585.71. The gap above equals the gap down to row 600, not to the canvas
            // edge at 800.
            const auto [top, bottom] = rows_of(doc(s).view(), s.canvas_size, c.a.y, c.b.y);
            // Centred in the free part, and inside it.
            EXPECT_NEAR(top, c.free_h - bottom, 1e-6);
            EXPECT_GE(top, -1e-6);
            EXPECT_LE(bottom, c.free_h + 1e-6);
            // Filling it but for the fit's margin when the height decides.
            if (c.b.y - c.a.y > (c.b.x - c.a.x) * c.free_h / 1200.0) {
                // The margins differ by fit: opening leaves the most room, and a window fills the
                // free height exactly.
                const double margin = fit == Fit::Open ? 1.1 : fit == Fit::Extents ? 1.05 : 1.0;
                EXPECT_NEAR(bottom - top, c.free_h / margin, 1e-6);
            }
        }
    }
}

TEST(ZoomExtents, EmptyLayoutShowsItsSheet) {
    Session s = one_drawing();
    doc(s).layout = "Layout1";
    s.paper.sheet_size = [](const Drawing&, std::string_view) -> std::optional<Vec2> {
        return Vec2{297, 210};
    };
    // The layout holds no entities, so its sheet is shown instead. 297 / 1.5 = 198 is less than
    // 210, so the height decides.
    ASSERT_TRUE(s.zoom_extents());
    expect_view(doc(s).view(), {148.5, 105.0}, 210.0 * 1.05);
}

// --- Canvas ---

TEST(BeginWindow, StartsAtTheIdlePromptOrAtASelectionPrompt) {
    // The flag stored beside the corner tells where the window began: false at the idle prompt,
    // true at a running command's selection prompt. A point that is not finite starts nothing.
    Session s = one_drawing();
    EXPECT_FALSE(s.begin_window({kNaN, 0.0}));
    EXPECT_FALSE(s.window_corner);

    ASSERT_TRUE(s.begin_window({1.0, 2.0}));
    ASSERT_TRUE(s.window_corner);
    EXPECT_EQ(s.window_corner->first, (Vec2{1.0, 2.0}));
    EXPECT_FALSE(s.window_corner->second);

    // Cleared so that the check after the refused call shows that it set no corner, rather than
    // finding the old one.
    s.window_corner.reset();
    run_at(s, point_prompt("Specify first point"));
    EXPECT_FALSE(s.begin_window({1.0, 2.0}));
    EXPECT_FALSE(s.window_corner);

    run_at(s, select_prompt());
    ASSERT_TRUE(s.begin_window({3.0, 4.0}));
    EXPECT_EQ(s.window_corner->first, (Vec2{3.0, 4.0}));
    EXPECT_TRUE(s.window_corner->second);
}

// Bit 1 of the mode turns the preview on at the idle prompt, and pickfirst must be on as well.
// Mode 2 alone has no effect here.
TEST(PreviewsSelection, AtTheIdlePrompt) {
    struct Case {
        std::uint8_t mode;
        bool pickfirst;
        bool expected;
    };
    const Case cases[] = {
        {0, true, false}, {1, true, true}, {1, false, false},
        {2, true, false}, {3, true, true}, {3, false, false},
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        s.settings.selectionpreview = c.mode;
        s.settings.pickfirst = c.pickfirst;
        EXPECT_EQ(s.previews_selection(), c.expected) << int(c.mode) << " " << c.pickfirst;
    }
}

// Bit 2 governs prompts of a running command. A prompt qualifies if it accepts a selection, or if
// it accepts a point and its message has the word "Select". Rewording such a message can therefore
// switch the preview on or off.
TEST(PreviewsSelection, AtACommandPrompt) {
    struct Case {
        Prompt prompt;
        std::uint8_t mode;
        bool expected;
    };
    const Case cases[] = {
        {select_prompt(), 2, true},
        {select_prompt(), 1, false},
        {point_prompt("Select line to extend"), 2, true},
        {point_prompt("Select"), 3, true},
        {point_prompt("Selec"), 3, false},
        {point_prompt("select line"), 3, false}, // the word is matched as written
        {point_prompt("Specify first point"), 3, false},
        {Prompt::make("Select a style", Accept{.text = true}), 3, false}, // no point, no selection
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        s.settings.selectionpreview = c.mode;
        s.settings.pickfirst = false; // only matters at the idle prompt
        run_at(s, c.prompt);
        EXPECT_EQ(s.previews_selection(), c.expected) << c.prompt.message << " " << int(c.mode);
    }
}

// --- Settings ---

TEST(DraftingSettings, SpacingsComeFromTheDrawing) {
    struct Case {
        HVal snap, grid;
        Vec2 snap_expected, grid_expected;
    };
    // A pair is taken or refused as a whole: in (0, 1) the zero spoils the snap, and both values
    // become 0.5. The grid allows zero but nothing negative or infinite.
    const Case cases[] = {
        {HVal::Point{{2, 3, 0}}, HVal::Point{{4, 5, 0}}, {2, 3}, {4, 5}},
        {HVal::Point{{0, 1, 0}}, HVal::Point{{0, 0, 0}}, {0.5, 0.5}, {0, 0}}, // snap must be > 0
        {HVal::Point{{-1, 1, 0}}, HVal::Point{{-1, 1, 0}}, {0.5, 0.5}, {0.5, 0.5}},
        {HVal::Point{{kInf, 1, 0}}, HVal::Point{{1, kNaN, 0}}, {0.5, 0.5}, {0.5, 0.5}},
        {HVal::Real{2}, HVal::Str{"2,2"}, {0.5, 0.5}, {0.5, 0.5}}, // not points
    };
    for (const Case& c : cases) {
        Session s = one_drawing();
        // Values that match no expected result, so a spacing wrongly taken from the session
        // instead of the drawing would show.
        s.settings.snapunit = {7, 7};
        s.settings.gridunit = {7, 7};
        set_header(s, "SNAPUNIT", c.snap);
        set_header(s, "GRIDUNIT", c.grid);
        const Settings got = s.drafting_settings();
        EXPECT_EQ(got.snapunit, c.snap_expected);
        EXPECT_EQ(got.gridunit, c.grid_expected);
        EXPECT_EQ(got.osmode, s.settings.osmode);
    }

    Session none = Session::empty();
    none.settings.snapunit = {7, 7};
    EXPECT_EQ(none.drafting_settings(), none.settings);
}

// Text is trimmed and read as a number, and whatever gives no finite number counts as 0. For the
// direction, any of the tested values other than 0 means clockwise, -1 included.
TEST(AngleSettings, FromTheHeader) {
    Session s = one_drawing();
    set_header(s, "AUNITS", HVal::Int{3});
    set_header(s, "ANGBASE", HVal::Str{" 1.5 "});
    set_header(s, "ANGDIR", HVal::Int{1});
    units::AngleSettings a = s.angle_settings();
    EXPECT_EQ(a.units, 3);
    EXPECT_EQ(a.base, 1.5);
    EXPECT_TRUE(a.clockwise);

    set_header(s, "AUNITS", HVal::Str{"grads"});
    set_header(s, "ANGBASE", HVal::Point{{1, 1, 0}});
    set_header(s, "ANGDIR", HVal::Int{0});
    a = s.angle_settings();
    EXPECT_EQ(a.units, 0);
    EXPECT_EQ(a.base, 0.0);
    EXPECT_FALSE(a.clockwise);

    set_header(s, "ANGBASE", HVal::Real{kInf});
    set_header(s, "ANGDIR", HVal::Int{-1});
    a = s.angle_settings();
    EXPECT_EQ(a.base, 0.0);
    EXPECT_TRUE(a.clockwise);

    a = Session::empty().angle_settings();
    EXPECT_EQ(a.units, 0);
    EXPECT_EQ(a.base, 0.0);
    EXPECT_FALSE(a.clockwise);
}

// --- Summary ---

TEST(Summary, EmptySession) {
    const nlohmann::json j = Session::empty().summary().get();
    EXPECT_EQ(j["documents"], nlohmann::json::array());
    EXPECT_EQ(j["selection"], nlohmann::json::array());
    EXPECT_TRUE(j["running"].is_null());
    EXPECT_EQ(j["prompt"], "Command:");
    EXPECT_EQ(j["settings"], to_json_value(Settings{}));
    // Fixes the set of keys: adding one to the summary has to be matched here.
    EXPECT_EQ(j.size(), 5u);
}

TEST(Summary, DescribesEveryDocument) {
    Session s = Session::empty();
    s.new_drawing(false);
    Drawing opened = Drawing::bare();
    // One entity goes into model space and one onto a layout. With the line added after opening
    // they make the count of 3 below, so entities are counted across spaces and not in the model
    // alone.
    ASSERT_TRUE(opened.add(Space::model(), Common{}, line({0, 0}, {1, 1})));
    ASSERT_TRUE(opened.add(Space::paper("Layout2"), Common{}, line({0, 0}, {1, 1})));
    s.open_drawing(std::move(opened), "plan", "/tmp/plan.dxf");
    ASSERT_TRUE(s.add_entity(line({2, 2}, {3, 3})));
    s.set_selection({Handle{42}, Handle{0x100}});
    set_header(s, "SNAPUNIT", HVal::Point{{2, 2, 0}});

    // The revision stays 1 despite the added line and the header change, while dirty turns true:
    // direct edits replace the drawing without raising the number. Handles are written as
    // upper-case hexadecimal without a prefix, so 42 becomes "2A".
    const nlohmann::json j = s.summary().get();
    const nlohmann::json expected_docs = nlohmann::json::parse(R"([
        {"active":false,"blockEditor":null,"dirty":false,"entities":0,"index":0,
         "path":null,"revision":1,"title":"Drawing1"},
        {"active":true,"blockEditor":null,"dirty":true,"entities":3,"index":1,
         "path":"/tmp/plan.dxf","revision":1,"title":"plan"}
    ])");
    EXPECT_EQ(j["documents"], expected_docs);
    EXPECT_EQ(j["selection"], nlohmann::json::parse(R"(["2A","100"])"));
    EXPECT_EQ(j["settings"]["snapunit"], nlohmann::json::parse(R"({"x":2.0,"y":2.0})"));
}

// The summary without its selection is the same but for an empty list, and
// the list written apart is the handles' texts in the selection's order, on
// every core past a few thousand handles.
TEST(Summary, TheSelectionIsWrittenApartInItsOrder) {
    Session s = Session::empty();
    s.new_drawing(false);
    std::vector<Handle> chosen;
    // Steps of 3 over 30,000 give 10,000 handles, enough to reach the path that splits the work
    // over the cores.
    for (std::uint64_t h = 0x100; h < 0x100 + 30'000; h += 3) chosen.push_back(Handle{h});
    // Swapping the ends makes the order differ from the sorted one, so a list that was sorted, or
    // joined from its parts in the wrong order, would fail.
    std::swap(chosen.front(), chosen.back());
    s.set_selection(chosen);

    nlohmann::json whole = s.summary().get();
    nlohmann::json apart = s.summary_but_selection().get();
    EXPECT_EQ(apart["selection"], nlohmann::json::array());
    const nlohmann::json list = selection_json(s.docs[s.current].selection).get();
    ASSERT_EQ(list.size(), chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) EXPECT_EQ(list[i], chosen[i].hex()) << i;
    EXPECT_EQ(whole["selection"], list);
    // With the list put back, the two summaries must agree in all their other keys as well.
    apart["selection"] = list;
    EXPECT_EQ(apart, whole);
}

TEST(Summary, DirtyInsideTheBlockEditor) {
    Session s = one_drawing();
    // Held by reference throughout, so the assignments below change the session that the summary
    // reads.
    DocState& d = doc(s);
    // The editor opened on the document itself: nothing changed yet.
    d.block_edit.emplace("<Current Drawing>", d, d.drawing);
    // Builds a new summary on each call, so it reflects the state at that point of the test.
    auto dirty = [&] { return s.summary().get()["documents"][0]["dirty"].get<bool>(); };
    EXPECT_FALSE(dirty());
    EXPECT_EQ(s.summary().get()["documents"][0]["blockEditor"], "<Current Drawing>");

    // An edit in the editor.
    ASSERT_TRUE(s.add_entity(line({0, 0}, {1, 1})));
    EXPECT_TRUE(dirty());

    // Saved inside the editor (the baseline follows), but the kept document
    // now differs from the file.
    d.block_edit->baseline = d.drawing;
    d.block_edit->saved->drawing = d.drawing;
    EXPECT_TRUE(dirty());
    d.saved = d.drawing;
    EXPECT_FALSE(dirty());
}
