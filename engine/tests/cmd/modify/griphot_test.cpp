// Hot-grip editing: started from the canvas through the session or typed as
// `grip`; picking grips, the mode cycle, the edits of every mode with Copy,
// Undo and Reference, the grip actions, the messages, locked objects, the
// preview, and the one "Grip Edit" undo step of a run.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_engine/cmd/modify/griphot.hpp"
#include "../../fillet_offset_fixture.hpp"

namespace {

using namespace zendral_engine::edit_test;
using zendral_engine::GripRef;
using zendral_engine::Input;
using zendral_engine::Step;
using zendral_engine::cmd::griphot::GripEdit;
using zendral_engine::cmd::griphot::ModeStep;
using zendral_engine::grips::GripMode;
using zendral_model::LwPolyline;
using zendral_geom::PolyVertex;

// A drawing with grip editing driven the way the canvas and the command line
// drive it; what was echoed is kept, apart from the set-up.
struct Grips : Sheet {
    // Filled through collect() alone, so a line echoed by a direct call on h or s shows up in
    // last() after the next helper call, not before.
    std::vector<std::string> echoes;

    // 0.1 drawing units a pixel: grips are picked within 0.8 of a click.
    Grips() {
        // The view stored next is 80 units high on a canvas 800 pixels high, which gives the 0.1
        // units a pixel.
        s.canvas_size = {1200, 800};
        EXPECT_TRUE(s.docs[s.current].store_view({{0, 0}, 80}));
        // The result is dropped on purpose: set-up lines would otherwise head the list that the
        // tests compare as a whole.
        h.echoed();
    }

    void collect() {
        for (std::string& l : h.echoed()) echoes.push_back(std::move(l));
    }
    void start(std::vector<GripRef> grips) {
        // A failed ASSERT in a helper returns from the helper and not from the test, so the checks
        // after a refused start still run.
        auto r = s.start_grip_edit(std::move(grips));
        ASSERT_TRUE(r.ok()) << r.error().text();
        collect();
    }
    // Typed lines; "" is Enter.
    void type(const std::vector<std::string>& lines) {
        // Echoes are gathered once after the whole batch, so last() then gives the final message
        // of the last line. A failing line returns early and leaves them ungathered.
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
        collect();
    }
    void click(Vec2 p) {
        ASSERT_TRUE(h.click(p).ok());
        collect();
    }
    std::string last() const { return echoes.empty() ? "" : echoes.back(); }
    bool running() const { return s.running.has_value(); }
    std::vector<std::string> keywords() const {
        // With no prompt the list is empty, so comparing it with expected keywords fails instead
        // of reading an empty optional.
        auto p = s.current_prompt();
        return p ? p->keywords : std::vector<std::string>{};
    }
    // Handles come in the order of the model's entity list; MoveCopiesUndoAndOneStep relies on
    // this to find a copy behind its original.
    std::vector<Handle> model_handles() const {
        std::vector<Handle> out;
        for (const zendral_model::EntityPtr& e : drawing().model) out.push_back(e->handle);
        return out;
    }
    // Set-up through line() or polyline() adds no step here, so the tests can compare with 0 or 1
    // directly.
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    // An entity that is no polyline gives an empty list rather than a null access.
    std::vector<Vec2> vertices(Handle pl) const {
        std::vector<Vec2> out;
        if (const auto* p = kind<LwPolyline>(pl))
            for (const PolyVertex& v : p->vertices) out.push_back(v.p);
        return out;
    }
    // Grips of the result alternate between vertices and segment midpoints: for three points, 0 is
    // the first vertex, 1 the first midpoint and 2 the middle vertex.
    Handle polyline(std::vector<Vec2> points) {
        LwPolyline p;
        for (Vec2 q : points) p.vertices.push_back(PolyVertex::make(q));
        return add(EntityKind{std::move(p)});
    }
};

// The order counts: a is compared with the start and b with the end, so a line with swapped ends
// fails.
void expect_ends(const Grips& g, Handle h, Vec2 a, Vec2 b) {
    const auto [p, q] = g.ends(h);
    EXPECT_TRUE(near(p, a)) << h.hex();
    EXPECT_TRUE(near(q, b)) << h.hex();
}

// --- Starting ---

TEST(GripHot, StartFromTheCanvasIsOneGripEditUndoStep) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.s.set_selection({a});
    // Grip 2 of a line is its end, here (10, 0); grip 0 is the start and grip 1 the midpoint.
    g.start({{a, 2}});
    EXPECT_EQ(g.echoes, (std::vector<std::string>{"** STRETCH **"}));
    EXPECT_EQ(g.s.prompt_text(), "GRIP ** STRETCH ** Specify stretch point or [Base point/Copy/"
                                 "Undo/Lengthen/eXit]:");
    const auto prompt = g.s.current_prompt();
    ASSERT_TRUE(prompt);
    // The prompt carries the hot grip and the base point, and the base of a fresh start is the
    // position of that grip.
    EXPECT_EQ(prompt->grip, (GripRef{a, 2}));
    EXPECT_EQ(prompt->base, (Vec2{10, 0}));

    g.click({12, 3});
    EXPECT_FALSE(g.running());
    expect_ends(g, a, {0, 0}, {12, 3});
    // Asserted before undoing, since the label read below has to come from the run's own step.
    ASSERT_EQ(g.undo_steps(), 1u);
    auto label = g.s.undo();
    ASSERT_TRUE(label.ok());
    EXPECT_EQ(*label, "Grip Edit");
    expect_ends(g, a, {0, 0}, {10, 0});
}

TEST(GripHot, StartRefusalsLeaveNoMachine) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    struct Case {
        std::vector<GripRef> grips;
        const char* message;
    };
    // A line has grips 0 to 2, so 3 and 7 are out of range. The third case pairs a good grip with
    // a bad one: a single bad entry refuses the whole start.
    const Case cases[] = {
        {{}, "no grip"},
        {{{a, 3}}, "no such grip"},
        {{{a, 0}, {a, 7}}, "no such grip"},
        {{{Handle{0xFFFF}, 0}}, "no such object"},
    };
    for (const Case& c : cases) {
        auto r = g.s.start_grip_edit(c.grips);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error().text(), c.message);
        EXPECT_FALSE(g.running()) << c.message;
    }
    EXPECT_EQ(g.undo_steps(), 0u);
}

TEST(GripHot, StartFromTheCanvasCancelsTheRunningCommand) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    // One point is given, so the line command is still waiting for the next one when the grip edit
    // starts.
    g.type({"line", "0,5"});
    ASSERT_TRUE(g.running());
    g.start({{a, 0}});
    // The cancel message is searched for anywhere in the list, while the mode header has to be the
    // last echo: the old command ends before the new one announces itself.
    const auto cancel = std::find(g.echoes.begin(), g.echoes.end(), "*Cancel*");
    ASSERT_NE(cancel, g.echoes.end());
    EXPECT_EQ(g.echoes.back(), "** STRETCH **");
    ASSERT_TRUE(g.running());
    EXPECT_EQ(g.s.running->name, "grip");
}

TEST(GripHot, NoDrawingNoStart) {
    // A session without a document has nothing to look the handle up in, so the missing document
    // is reported before the grip is examined.
    zendral_engine::Session s = zendral_engine::Session::empty();
    auto r = s.start_grip_edit({{Handle{1}, 0}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
    EXPECT_FALSE(s.running);
}

// --- Picking grips after typing `grip` ---

TEST(GripHot, TypedWithNothingSelectedEndsWithoutChange) {
    Grips g;
    g.line({0, 0}, {10, 0});
    g.type({"grip"});
    EXPECT_EQ(g.s.prompt_text(), "GRIP Select grip:");
    // The line does have a grip exactly here, but it isn't selected, and picking looks at selected
    // objects.
    g.click({0, 0});
    EXPECT_EQ(g.last(), "No grip of a selected object there.");
    // A bare number is no point; the message differs from that of a click which misses, and the
    // question stays open after both.
    g.type({"5"});
    EXPECT_EQ(g.last(), "Requires a point on a grip.");
    // Enter with no hot grip ends the command, whereas with hot grips it goes on to STRETCH.
    g.type({""});
    EXPECT_FALSE(g.running());
    EXPECT_EQ(g.undo_steps(), 0u);
}

TEST(GripHot, PickingMakesGripsHotOnce) {
    Grips g;
    // The pick distance is worked out from the setting and the pixel size, so the test geometry
    // scales with it instead of assuming a fixed value.
    const double tol = (g.s.settings.gripsize + 3.0) * g.s.pixel_size();
    const Handle a = g.line({0, 0}, {tol, 0});   // grips 0, tol/2, tol
    const Handle b = g.line({50, 50}, {60, 50}); // shares nothing with a
    const Handle c = g.line({60, 50}, {60, 60}); // starts where b ends
    g.s.set_selection({a, b, c});

    // The machine is driven directly, without the session running it, so that hot, base and
    // targets can be read between inputs. Picking has to be switched on by hand for that.
    GripEdit m;
    m.selecting = true;
    // Near two grips of a: the nearer one.
    ASSERT_TRUE(m.input(g.s, Input{Input::Point{{0.3 * tol, 0}}}).ok());
    // The click is 0.3 tol from grip 0 and 0.2 tol from grip 1, so grip 1 wins. Repeating the
    // click must neither add it again nor turn it off.
    ASSERT_TRUE(m.input(g.s, Input{Input::Point{{0.3 * tol, 0}}}).ok());
    EXPECT_EQ(m.hot, (std::vector<GripRef>{{a, 1}}));
    // The base is the first grip made hot, and the later picks don't replace it.
    EXPECT_EQ(m.base, (Vec2{tol / 2, 0}));
    // Targets are the whole selection, including b and c, which have no hot grip yet.
    EXPECT_EQ(m.targets, (std::vector<Handle>{a, b, c}));
    // Where grips of two entities coincide, both.
    ASSERT_TRUE(m.input(g.s, Input{Input::Point{{60, 50}}}).ok());
    // One click adds b's end and c's start, both at (60, 50), behind the grip that was hot
    // already.
    EXPECT_EQ(m.hot, (std::vector<GripRef>{{a, 1}, {b, 2}, {c, 0}}));
    EXPECT_TRUE(m.selecting);
    EXPECT_EQ(m.prompt(g.s).message, "Select grip or <edit the hot grips>");

    auto end = m.input(g.s, Input{Input::Enter{}});
    ASSERT_TRUE(end.ok());
    // Enter closes the picking phase but not the command, so the machine asks to continue and
    // announces its first mode.
    EXPECT_EQ(*end, Step::Continue);
    EXPECT_FALSE(m.selecting);
    EXPECT_EQ(g.h.echoed().back(), "** STRETCH **");
}

TEST(GripHot, LockedObjectsOfferNoGrips) {
    Grips g;
    g.lock("L");
    const Handle a = g.add(line_kind({0, 0}, {10, 0}), Space::model(), "L");
    g.s.set_selection({a});
    g.type({"grip"});
    // The click is exactly on the line's start, so the refusal comes from the locked layer and not
    // from a miss.
    g.click({0, 0});
    EXPECT_EQ(g.last(), "No grip of a selected object there.");
}

// --- STRETCH ---

TEST(GripHot, TwoHotGripsStretchTogether) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    const Handle b = g.line({0, 5}, {10, 5});
    g.s.set_selection({a, b});
    g.type({"grip"});
    // The two grips are 5 units apart, far beyond the pick distance, so each click makes one grip
    // hot.
    g.click({10, 0});
    g.click({10, 5});
    g.type({""});
    EXPECT_EQ(g.last(), "** STRETCH **");
    // Lengthen is missing because two grips are hot; the grip actions need a single one.
    EXPECT_TRUE(g.keywords() == (std::vector<std::string>{"Base point", "Copy", "Undo", "eXit"}));
    g.click({13, 1}); // by (3, 1) from the first grip
    EXPECT_FALSE(g.running());
    expect_ends(g, a, {0, 0}, {13, 1});
    // Both grips move by the same displacement, not to the same point: (10, 5) plus (3, 1) is (13,
    // 6).
    expect_ends(g, b, {0, 5}, {13, 6});
    EXPECT_EQ(g.undo_steps(), 1u);
}

TEST(GripHot, AStretchedGripTakesTheCoincidentGripsOfTheTargetsAlong) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    const Handle b = g.line({10, 0}, {10, 10});
    // Both lines have to be selected: b has no hot grip and follows a merely as a target whose
    // start coincides with the stretched grip.
    g.s.set_selection({a, b});
    g.start({{a, 2}});
    g.click({12, 2});
    expect_ends(g, a, {0, 0}, {12, 2});
    expect_ends(g, b, {12, 2}, {10, 10});
}

TEST(GripHot, BasePointMovesTheDisplacementsOrigin) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 2}});
    g.type({"b"});
    EXPECT_EQ(g.s.prompt_text(), "GRIP Specify base point:");
    // Text that is no point is refused and the base point question stays, so the next click still
    // answers it.
    g.type({"abc"});
    EXPECT_EQ(g.last(), "Requires a point.");
    // This click sets the base and edits nothing. The next one gives (21, 22) - (20, 20) = (1, 2),
    // which takes the grip from (10, 0) to (11, 2).
    g.click({20, 20});
    g.click({21, 22}); // by (1, 2)
    expect_ends(g, a, {0, 0}, {11, 2});
}

TEST(GripHot, LockedTargetsCannotBeEdited) {
    for (const char* mode : {"stretch", "move"}) {
        Grips g;
        g.lock("L");
        const Handle a = g.add(line_kind({0, 0}, {10, 0}), Space::model(), "L");
        // Starting with a grip of a locked object is accepted; the refusal comes when the edit is
        // attempted.
        g.start({{a, 2}});
        if (std::string(mode) == "move") g.type({""});
        g.click({5, 5});
        EXPECT_EQ(g.last(),
                  "The objects can't be edited that way (locked, or the result would be "
                  "degenerate).")
            << mode;
        // A refused edit keeps the command running, so it has to be ended by escape, and that must
        // not leave an empty undo step.
        EXPECT_TRUE(g.running()) << mode;
        expect_ends(g, a, {0, 0}, {10, 0});
        g.h.escape();
        EXPECT_EQ(g.undo_steps(), 0u) << mode;
    }
}

// --- The mode cycle ---

TEST(GripHot, EnterCyclesTheModes) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 0}});
    // Drops the STRETCH header of the start, so that the list holds just what the five Enters
    // echo.
    g.echoes.clear();
    g.type({"", "", "", "", ""});
    EXPECT_EQ(g.echoes, (std::vector<std::string>{"** MOVE **", "** ROTATE **", "** SCALE **",
                                                  "** MIRROR **", "** STRETCH **"}));
    EXPECT_TRUE(g.running());
}

TEST(GripHot, ModePromptsAndTheirKeywords) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    const Handle b = g.line({0, 5}, {10, 5});
    // A second hot grip keeps the grip actions out of the STRETCH prompt, leaving the keywords
    // common to the modes.
    g.start({{a, 0}, {b, 0}});
    struct Case {
        const char* prompt;
        bool grip;
    };
    const Case cases[] = {
        {"GRIP ** STRETCH ** Specify stretch point or [Base point/Copy/Undo/eXit]:", true},
        {"GRIP ** MOVE ** Specify move point or [Base point/Copy/Undo/eXit]:", false},
        {"GRIP ** ROTATE ** Specify rotation angle or [Base point/Copy/Undo/Reference/eXit]:",
         false},
        {"GRIP ** SCALE ** Specify scale factor or [Base point/Copy/Undo/Reference/eXit]:", false},
        {"GRIP ** MIRROR ** Specify second point or [Base point/Copy/Undo/eXit]:", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.s.prompt_text(), c.prompt);
        // The prompt names a grip in STRETCH alone; the other modes act on whole objects.
        EXPECT_EQ(g.s.current_prompt()->grip.has_value(), c.grip) << c.prompt;
        g.type({""});
    }
}

TEST(GripHot, TypedTextWhereOnlyPointsCount) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 0}});
    // The Enter at the end of each pass changes the mode, so the loop leaves the command in
    // ROTATE. Two more Enters skip ROTATE and SCALE, where typed values have a meaning of their
    // own.
    for (const char* mode : {"stretch", "move"}) {
        g.type({"zz"});
        EXPECT_EQ(g.last(), "Requires a point or an option keyword.") << mode;
        g.type({""});
    }
    g.type({"", ""}); // MIRROR
    g.type({"zz"});
    EXPECT_EQ(g.last(), "Requires a point or an option keyword.");
    expect_ends(g, a, {0, 0}, {10, 0});
}

// --- MOVE, Copy and Undo ---

TEST(GripHot, MoveCopiesUndoAndOneStep) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 0}});
    g.type({"", "c"}); // MOVE, Copy
    g.click({0, 5});
    // Copies are displaced from the original and not from the previous copy: the base stays (0,
    // 0), so this one lies at y = 10.
    g.click({0, 10});
    ASSERT_EQ(g.count(), 3u);
    EXPECT_TRUE(g.running());
    // Takes back the latest copy and stays in the command; the original and the first copy remain.
    g.type({"u"});
    ASSERT_EQ(g.count(), 2u);
    expect_ends(g, a, {0, 0}, {10, 0});
    const Handle copy = g.model_handles().at(1);
    expect_ends(g, copy, {0, 5}, {10, 5});
    g.type({""}); // after copies Enter ends
    EXPECT_FALSE(g.running());
    // Two copies and an inner Undo still make one step, and undoing it leaves the original alone.
    ASSERT_EQ(g.undo_steps(), 1u);
    auto label = g.s.undo();
    ASSERT_TRUE(label.ok());
    EXPECT_EQ(*label, "Grip Edit");
    EXPECT_EQ(g.count(), 1u);
}

TEST(GripHot, UndoBeforeAnyCopy) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 0}});
    // Kept for comparison: an Undo with nothing to take back must leave mode and prompt as they
    // were.
    const std::string before = g.s.prompt_text();
    g.type({"u"});
    EXPECT_EQ(g.last(), "Nothing to undo.");
    EXPECT_EQ(g.s.prompt_text(), before);
}

TEST(GripHot, UndoKeepsTheHeaderAsItIsNow) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 0}});
    g.type({"", "c"});
    g.click({0, 5});
    // Changed after the copy was made, so an Undo that put back the whole earlier drawing state
    // would lose the 7. Just the copy may go.
    g.setup().header.set("FILLETRAD", HVal::Real{7});
    g.type({"u"});
    EXPECT_EQ(g.count(), 1u);
    EXPECT_EQ(g.real("FILLETRAD"), 7.0);
}

TEST(GripHot, MoveInPlaceEnds) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 1}}); // the midpoint (5, 0)
    g.type({""});
    // The base is the midpoint (5, 0), so the displacement is (0, 3) and both ends rise by 3.
    g.click({5, 3});
    EXPECT_FALSE(g.running());
    expect_ends(g, a, {0, 3}, {10, 3});
}

// --- ROTATE, SCALE and MIRROR ---

TEST(GripHot, RotateAndScaleByTypedValuesAndReferences) {
    struct Case {
        const char* name;
        // The leading empty lines are the Enters that reach the mode, two for ROTATE and three for
        // SCALE; an empty line after "r" accepts the default reference instead.
        std::vector<std::string> lines; // after STRETCH → the mode
        std::int64_t angdir;
        Vec2 end; // of the line (0,0)-(10,0), base (0,0)
    };
    // With a reference the edit is new minus reference for angles, 120 - 30 = 90, and new over
    // reference for lengths, 6 / 2 = 3, so the line of 10 becomes 30.
    const Case cases[] = {
        {"rotate typed", {"", "", "90"}, 0, {0, 10}},
        {"rotate typed, clockwise angles", {"", "", "90"}, 1, {0, -10}},
        {"rotate reference 0 then 90", {"", "", "r", "", "90"}, 0, {0, 10}},
        {"rotate reference 30 then 120", {"", "", "r", "30", "120"}, 0, {0, 10}},
        {"scale typed", {"", "", "", "2"}, 0, {20, 0}},
        {"scale reference 2 then 6", {"", "", "", "r", "2", "6"}, 0, {30, 0}},
        {"scale reference default 1 then 4", {"", "", "", "r", "", "4"}, 0, {40, 0}},
    };
    for (const Case& c : cases) {
        Grips g;
        // Set before the start; with 1 typed angles run clockwise, so 90 turns the end to (0,
        // -10).
        g.set("ANGDIR", HVal::Int{c.angdir});
        const Handle a = g.line({0, 0}, {10, 0});
        g.start({{a, 0}});
        g.type(c.lines);
        EXPECT_FALSE(g.running()) << c.name << ": " << g.last();
        const auto [p, q] = g.ends(a);
        EXPECT_TRUE(near(p, {0, 0}, 1e-9)) << c.name;
        EXPECT_TRUE(near(q, c.end, 1e-9)) << c.name;
    }
}

TEST(GripHot, RotateAndMirrorByPoints) {
    {
        Grips g;
        const Handle a = g.line({0, 0}, {10, 0});
        g.start({{a, 0}});
        g.type({"", ""});
        g.click({0, 3}); // straight up: 90°
        expect_ends(g, a, {0, 0}, {0, 10});
    }
    {
        Grips g;
        const Handle a = g.line({0, 0}, {10, 0});
        g.start({{a, 0}});
        g.type({"", "", "", ""});
        // The mirror line runs from the base (0, 0) to this point. The start lies on it and stays,
        // and the end goes from x = 10 to x = -10.
        g.click({0, 1}); // mirror across the y axis
        expect_ends(g, a, {0, 0}, {-10, 0});
    }
    {
        // Reference by two points, then a new angle by a point.
        Grips g;
        const Handle a = g.line({0, 0}, {10, 0});
        g.start({{a, 0}});
        g.type({"", "", "r"});
        g.click({1, 1});
        g.click({2, 2}); // reference 45°
        // The reference angle comes from the two clicks before, but the new angle is measured from
        // the base point (0, 0) to this click.
        g.click({0, 5}); // new 90°: a turn of 45°
        const double r = 10 / std::numbers::sqrt2;
        expect_ends(g, a, {0, 0}, {r, r});
    }
}

TEST(GripHot, RefusedValues) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Vec2> clicks;
        const char* message;
    };
    // Clicks on the base point fail because no direction or length can be taken from two equal
    // points; a zero factor or length would collapse the line.
    const Case cases[] = {
        {"scale on the base point", {"", "", ""}, {{0, 0}}, "Invalid point."},
        {"mirror on the base point", {"", "", "", ""}, {{0, 0}}, "Invalid point."},
        {"scale typed zero", {"", "", "", "0"}, {}, "Requires a positive number."},
        {"scale new length zero", {"", "", "", "r", "2", "0"}, {}, "Requires a positive number."},
        {"scale new length at the base", {"", "", "", "r", "2"}, {{0, 0}},
         "Requires a positive length."},
        {"rotate not an angle", {"", "", "north-ish"}, {}, "Requires an angle or point."},
        {"rotate reference not an angle", {"", "", "r", "x"}, {}, "Requires an angle or point."},
        {"reference points equal", {"", "", "r"}, {{3, 3}, {3, 3}}, "The two points must differ."},
    };
    for (const Case& c : cases) {
        Grips g;
        const Handle a = g.line({0, 0}, {10, 0});
        g.start({{a, 0}});
        g.type(c.lines);
        for (Vec2 p : c.clicks) g.click(p);
        EXPECT_EQ(g.last(), c.message) << c.name;
        // A refusal is never the end of the run: the question stays and the drawing is untouched.
        EXPECT_TRUE(g.running()) << c.name;
        expect_ends(g, a, {0, 0}, {10, 0});
    }
    // Two equal reference points keep the second-point question.
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 0}});
    g.type({"", "", "r"});
    g.click({3, 3});
    g.click({3, 3});
    // The first reference point is kept after the refusal, so the user picks the second again
    // rather than both.
    EXPECT_EQ(g.s.current_prompt()->message, "Specify second point");
}

// --- Grip actions ---

TEST(GripHot, PolylineVertexActions) {
    Grips g;
    const Handle pl = g.polyline({{0, 0}, {10, 0}, {10, 10}});
    g.start({{pl, 2}}); // the middle vertex
    // The actions depend on the kind of grip: a middle vertex can be removed, while a segment
    // midpoint offers conVert to arc instead.
    EXPECT_EQ(g.keywords(), (std::vector<std::string>{"Base point", "Copy", "Undo", "Add vertex",
                                                      "Remove vertex", "eXit"}));
    // In STRETCH "r" means Remove vertex; Reference, which uses the same letter, belongs to ROTATE
    // and SCALE.
    g.type({"r"});
    EXPECT_FALSE(g.running());
    EXPECT_EQ(g.vertices(pl), (std::vector<Vec2>{{0, 0}, {10, 10}}));
    EXPECT_EQ(g.undo_steps(), 1u);
}

TEST(GripHot, ActionsOnlyForOneHotGripInStretch) {
    Grips g;
    const Handle pl = g.polyline({{0, 0}, {10, 0}, {10, 10}});
    g.start({{pl, 2}, {pl, 0}});
    EXPECT_EQ(g.keywords(), (std::vector<std::string>{"Base point", "Copy", "Undo", "eXit"}));
    // The keyword goes straight to the session, past the matching of typed text, to show that an
    // action not on offer does nothing even when it arrives.
    ASSERT_TRUE(g.s.input(Input{Input::Keyword{"Remove vertex"}}).ok());
    EXPECT_TRUE(g.running());
    EXPECT_EQ(g.vertices(pl).size(), 3u);
    // One grip hot, but in MOVE: none either.
    Grips m;
    const Handle pm = m.polyline({{0, 0}, {10, 0}, {10, 10}});
    m.start({{pm, 2}});
    m.type({""});
    EXPECT_EQ(m.keywords(), (std::vector<std::string>{"Base point", "Copy", "Undo", "eXit"}));
}

TEST(GripHot, LengthenByATypedChange) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 2}});
    g.type({"l"});
    EXPECT_EQ(g.last(), "** LENGTHEN **");
    EXPECT_EQ(g.s.prompt_text(), "GRIP ** LENGTHEN ** Specify end point or length change or [eXit]:");
    // The action step still names the hot grip, as STRETCH does.
    EXPECT_EQ(g.s.current_prompt()->grip, (GripRef{a, 2}));
    g.type({"far"});
    EXPECT_EQ(g.last(), "Requires a number or point.");
    // A typed number is a change of length and not the new length: 10 + 5 = 15, added at the hot
    // end while the start stays.
    g.type({"5"});
    EXPECT_FALSE(g.running());
    expect_ends(g, a, {0, 0}, {15, 0});
}

TEST(GripHot, ActionStepExitAndEnter) {
    Grips g;
    const Handle pl = g.polyline({{0, 0}, {10, 0}, {10, 10}});
    g.start({{pl, 1}}); // the first segment's midpoint
    EXPECT_EQ(g.keywords(), (std::vector<std::string>{"Base point", "Copy", "Undo", "Add vertex",
                                                      "conVert to arc", "eXit"}));
    g.type({"a"});
    EXPECT_EQ(g.last(), "** ADD VERTEX **");
    g.type({"zz"});
    EXPECT_EQ(g.last(), "Requires a point.");
    // Enter in an action step returns to STRETCH and doesn't move on to the next mode.
    g.type({""});
    EXPECT_EQ(g.last(), "** STRETCH **");
    EXPECT_EQ(g.s.current_prompt()->message, "** STRETCH ** Specify stretch point");
    // The letters to type are the capitals inside the keywords: "v" for conVert to arc and "x" for
    // eXit.
    g.type({"v", "x"}); // conVert to arc, then eXit ends the whole command
    EXPECT_FALSE(g.running());
    EXPECT_EQ(g.vertices(pl).size(), 3u);
    // Entering two action steps without giving a point changed nothing, so no undo step may be
    // left behind.
    EXPECT_EQ(g.undo_steps(), 0u);
}

TEST(GripHot, AddVertexAtAClick) {
    Grips g;
    const Handle pl = g.polyline({{0, 0}, {10, 0}, {10, 10}});
    g.start({{pl, 1}});
    g.type({"a"});
    // The click is off the segment, and the new vertex takes that exact position between the two
    // ends of the segment whose midpoint is hot.
    g.click({5, -2});
    EXPECT_FALSE(g.running());
    EXPECT_EQ(g.vertices(pl), (std::vector<Vec2>{{0, 0}, {5, -2}, {10, 0}, {10, 10}}));
}

TEST(GripHot, ActionOnALockedObject) {
    Grips g;
    const Handle pl = g.polyline({{0, 0}, {10, 0}, {10, 10}});
    g.start({{pl, 2}});
    // Locked after the start, so the lock has to be noticed when the action runs and not just when
    // the command begins.
    g.lock("0");
    g.type({"r"});
    EXPECT_EQ(g.last(), "The object is on a locked layer.");
    EXPECT_EQ(g.vertices(pl).size(), 3u);
}

// --- Preview ---

TEST(GripHot, PreviewFollowsTheMode) {
    Grips g;
    const Handle a = g.line({0, 0}, {10, 0});
    g.start({{a, 2}});
    // STRETCH: the line as stretched, then the band from the base point.
    auto shown = g.s.preview({10, 4});
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, line_kind({0, 0}, {10, 4}));
    EXPECT_EQ(shown[1].kind, line_kind({10, 0}, {10, 4}));
    // MOVE: the targets moved.
    g.type({""});
    shown = g.s.preview({11, 1});
    ASSERT_EQ(shown.size(), 2u);
    // The base is still the end grip (10, 0), so a cursor at (11, 1) shifts both ends by (1, 1).
    EXPECT_EQ(shown[0].kind, line_kind({1, 1}, {11, 1}));
    // SCALE on the base point: no matrix, only the band.
    g.type({"", ""});
    // Zero distance from the base would be a scale factor of 0, so no scaled objects are shown.
    shown = g.s.preview({10, 0});
    ASSERT_EQ(shown.size(), 1u);
    // The second reference point: only the band from the first.
    g.type({"r"});
    // Before the first reference point is given there is nothing to draw a band from, so the
    // preview is empty.
    EXPECT_TRUE(g.s.preview({3, 3}).empty());
    g.click({1, 1});
    shown = g.s.preview({3, 3});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, line_kind({1, 1}, {3, 3}));
    // Nothing unchanged in the drawing.
    expect_ends(g, a, {0, 0}, {10, 0});
}

} // namespace
