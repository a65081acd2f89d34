// The block commands that reach dynamic blocks: their argument checks on a
// plain drawing, and a hand-made dynamic block read, changed by property and
// by grip, restored by undo, and edited through its grip machine.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../../../model/tests/dynblock_fixture.hpp"
#include "cmd/blocks/dyngrip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_apply.hpp"

namespace block_dynamic_test {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Insert;

// Gives the refusal's text, or the marker "(succeeded)" when the command goes through, so one
// comparison with the expected message also fails on an unexpected success.
std::string run_error(Session& s, std::string_view command, const json& args) {
    auto r = s.execute(command, args);
    return r ? std::string("(succeeded)") : r.error().text();
}

// Records a failure and carries on: gtest's ASSERT macros can't be used in a function that returns
// a value. A refused command yields a null json, which is also the real answer for an object that
// isn't dynamic, so the recorded failure is what tells the two apart.
json run_ok(Session& s, std::string_view command, const json& args) {
    auto r = s.execute(command, args);
    EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": " << (r ? "" : r.error().text());
    return r ? r.value().get() : json();
}

// A drawing with a line, a plain block BOX and a reference of it, on a
// layer that can be locked.
struct PlainSheet {
    Harness h;
    // A model object that isn't a block reference, for the checks on the kind of object.
    Handle line;
    // A reference of BOX, which has no dynamic graph, so it passes the reference check and stops
    // at the dynamic one.
    Handle ref;

    PlainSheet() {
        Session& s = h.session();
        line = *s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
        Drawing& d = **s.doc_mut();
        // BOX goes straight into the drawing's block table, ahead of the reference that names it.
        auto box = std::make_shared<zendral_model::Block>(zendral_model::Block::make("BOX"));
        d.blocks["BOX"] = box;
        Insert ins;
        ins.block = "BOX";
        ref = *s.add_entity(zendral_model::EntityKind{ins});
    }
};

// A row often leaves several arguments wrong at once, and the message shows which check runs
// first. A grip on the line with node 7, part "END " and no `to` is refused for `to`, so the kind
// of object behind the handle is looked at only after node, part and point have passed.
TEST(DynamicBlockCommands, ArgumentsAreCheckedInOrder) {
    PlainSheet f;
    Session& s = f.h.session();
    const std::string lhex = f.line.hex();
    // Rows worth knowing: 3000000000 and -3000000000 lie outside a 32-bit integer and are refused
    // as nodes, while -7 passes. "END " and " At" pass as parts, so case and outer spaces don't
    // matter. `to` may be the text "3,4", but an infinite coordinate counts as no point. The
    // unknown handle 1F4 is "no object" to blocks.reference, yet "not a block reference" to
    // blocks.reference.set.
    const struct {
        const char* command;
        json args;
        // The whole message with its prefix, so a change of wording shows up here too.
        std::string error;
    } cases[] = {
        {"blocks.dynamic", json::object(), "invalid parameters for `blocks.dynamic`: `name` is required"},
        {"blocks.dynamic", {{"name", 3}}, "invalid parameters for `blocks.dynamic`: `name` is required"},
        {"blocks.dynamic", {{"name", "Nope"}}, "invalid parameters for `blocks.dynamic`: no block `Nope`"},
        {"blocks.reference", json::object(), "invalid parameters for `blocks.reference`: `handle` is required"},
        {"blocks.reference", {{"handle", "xyz"}}, "invalid parameters for `blocks.reference`: `handle` is required"},
        {"blocks.reference", {{"handle", -1}}, "invalid parameters for `blocks.reference`: `handle` is required"},
        {"blocks.reference", {{"handle", "1F4"}}, "invalid parameters for `blocks.reference`: no object 1F4"},
        {"blocks.reference", {{"handle", lhex}}, "invalid parameters for `blocks.reference`: `handle` is not a block reference"},
        {"blocks.reference.set", {{"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `handle` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `name` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}}, "invalid parameters for `blocks.reference.set`: `value` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}, {"value", true}}, "invalid parameters for `blocks.reference.set`: `value` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}, {"value", {1}}}, "invalid parameters for `blocks.reference.set`: `value` is required"},
        {"blocks.reference.set", {{"handle", lhex}, {"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `handle` is not a block reference"},
        {"blocks.reference.set", {{"handle", "1F4"}, {"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: `handle` is not a block reference"},
        {"blocks.reference.set", {{"handle", f.ref.hex()}, {"name", "W"}, {"value", 1}}, "invalid parameters for `blocks.reference.set`: Not a dynamic block reference."},
        {"blocks.reference.grips", {{"handle", 2.5}}, "invalid parameters for `blocks.reference.grips`: `handle` is required"},
        {"blocks.reference.grip", json::array(), "invalid parameters for `blocks.reference.grip`: `handle` is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 2.5}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 3000000000LL}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", -3000000000LL}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", "7"}}, "invalid parameters for `blocks.reference.grip`: `node` (a parameter's graph id) is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}}, "invalid parameters for `blocks.reference.grip`: `part` must be base, end or at"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}, {"part", "middle"}}, "invalid parameters for `blocks.reference.grip`: `part` must be base, end or at"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}, {"part", "END "}}, "invalid parameters for `blocks.reference.grip`: `to` [x, y] is required"},
        {"blocks.reference.grip", {{"handle", lhex}, {"node", 7}, {"part", " At"}, {"to", {1, 0}}}, "invalid parameters for `blocks.reference.grip`: `handle` is not a block reference"},
        {"blocks.reference.grip", {{"handle", f.ref.hex()}, {"node", -7}, {"part", "base"}, {"to", "3,4"}}, "invalid parameters for `blocks.reference.grip`: Not a dynamic block reference."},
        {"blocks.reference.grip", {{"handle", f.ref.hex()}, {"node", 7}, {"part", "base"}, {"to", {std::numeric_limits<double>::infinity(), 0}}}, "invalid parameters for `blocks.reference.grip`: `to` [x, y] is required"},
    };
    // The state holds the drawing by pointer and the checks compare pointers: a refused command
    // must leave the very same drawing in place, not an equal copy.
    const auto before = s.state().value()->drawing;
    for (const auto& c : cases) {
        // The rows have no names, so the command and its arguments are printed to tell which one
        // failed.
        EXPECT_EQ(run_error(s, c.command, c.args), c.error) << c.command << " " << c.args.dump();
        EXPECT_EQ(s.state().value()->drawing, before) << c.command << " " << c.args.dump();
    }
}

// Asking about something that isn't dynamic is no error: the answer is null, or an empty array for
// grips. Block names are matched without regard to case or outer spaces, as "box" finds BOX.
TEST(DynamicBlockCommands, PlainObjectsAreNoDynamicBlocks) {
    PlainSheet f;
    Session& s = f.h.session();
    EXPECT_EQ(run_ok(s, "blocks.dynamic", {{"name", "box"}}), json(nullptr));
    // A drawing that is a dynamic block's own definition is asked for by name.
    EXPECT_EQ(run_ok(s, "blocks.dynamic", {{"name", "  *model_space "}}), json(nullptr));
    EXPECT_EQ(run_ok(s, "blocks.reference", {{"handle", f.ref.hex()}}), json(nullptr));
    // An integer handle is the same handle as its hexadecimal text.
    EXPECT_EQ(run_ok(s, "blocks.reference", {{"handle", f.ref.value}}), json(nullptr));
    // Grips are more lenient than blocks.reference, which refuses the line and the unknown handle
    // 1F4; here both give an empty list like the plain reference.
    for (const Handle h : {f.ref, f.line, Handle{0x1F4}})
        EXPECT_EQ(run_ok(s, "blocks.reference.grips", {{"handle", h.hex()}}), json::array());
}

// One set of arguments holds a well-formed value for whatever each of the five commands requires,
// so the missing drawing is the reason left for a refusal. That message comes without the "invalid
// parameters" prefix.
TEST(DynamicBlockCommands, NeedAnOpenDrawing) {
    Session s = Session::empty();
    for (const char* command : {"blocks.dynamic", "blocks.reference", "blocks.reference.set",
                                "blocks.reference.grips", "blocks.reference.grip"}) {
        auto r = s.execute(command, {{"name", "A"}, {"handle", "2A"}, {"value", 1}, {"node", 1},
                                     {"part", "at"}, {"to", {0, 0}}});
        ASSERT_FALSE(r.ok()) << command;
        EXPECT_EQ(r.error().text(), "command `" + std::string(command) +
                                        "` is not available right now: no drawing open");
    }
}

// --- A hand-made dynamic block "Door" in a session: a width (node 1) from
// (0,0) to (10,0) and a position (node 2) at (7,3), base point (2,1). ---

namespace dt = zendral_model::dynblock_test;
using dt::operator+;
using zendral_model::dynblock::GripPart;
namespace dg = zendral_engine::cmd::blocks::dyngrip;

// The reference sits at the origin, so a drawing point becomes a block point by adding the base
// (2,1): the width's end at block (10,0) shows at drawing (8,-1).
struct DoorSession {
    Harness h;
    Handle ref;

    // The order matters: the parameters need handles before the graph can list them, and the
    // fixture's drawing has to be complete before it is moved into the session.
    DoorSession() {
        dt::DynFixture f;
        const Handle width = f.object("BLOCKLINEARPARAMETER",
                                      dt::linear_member(1, "Width", {0, 0, 0}, {10, 0, 0}));
        const Handle pos = f.object("BLOCKPOINTPARAMETER", dt::point_member(2, "Position", {7, 3, 0}));
        f.graph("Door", {width, pos});
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Door"));
        block->base = {2, 1, 0};
        block->entities.push(zendral_model::Entity{
            Handle{f.next++}, {}, zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}}});
        f.d.blocks["Door"] = block;
        ref = f.insert("Door");
        // The fixture numbers its objects with its own counter. The drawing takes over the count
        // after the last of them, the reference, so that handles given out later don't collide
        // with those in use.
        f.d.next_handle = f.next;
        // The drawing is moved out of the fixture here, so nothing may be added through the
        // fixture afterwards.
        h.session().open_drawing(std::move(f.d), "door", std::nullopt);
    }
    Session& s() { return h.session(); }
    // Builds the grip edit directly, without starting it in the session, so a test can call its
    // prompt, input and preview one by one. The grip point is (5,5) for every node, not the grip's
    // real place, which makes it easy to recognise as the prompt's base and the start of the band.
    dg::DynGripEdit edit(std::int32_t node, GripPart part, bool linear, std::string property) {
        dg::DynGripEdit e;
        e.property = std::move(property);
        e.handle = ref;
        e.at = {5, 5};
        e.node = node;
        e.linear = linear;
        e.part = part;
        return e;
    }
    // Reads the width back through the command, as a user of it would, so the result is formatted
    // text with four decimals such as "10.0000".
    std::string width() {
        const json r = run_ok(s(), "blocks.reference", {{"handle", ref.hex()}});
        // Compares the name exactly: the property is reported as the block declares it, even after
        // it was set as "width".
        for (const json& p : r["properties"])
            if (p["name"] == "Width") return p["value"].get<std::string>();
        return "(none)";
    }
};

// The set and the drag are separate undo steps, so two undos are needed, and they bring back the
// same drawing pointer as before.
TEST(DynamicBlockCommands, SetAndDragChangeTheReferenceAndUndoRestoresIt) {
    DoorSession f;
    const auto before = f.s().state().value()->drawing;
    EXPECT_EQ(f.width(), "10.0000");
    const json set = run_ok(f.s(), "blocks.reference.set", {{"handle", f.ref.hex()}, {"name", "width"}, {"value", 2.5}});
    // The answer to a change already describes the reference after it. Width is the first
    // property, being the first parameter in the graph.
    EXPECT_EQ(set["properties"][0]["value"], "2.5000");
    EXPECT_EQ(f.width(), "2.5000");
    // The block's end grip to drawing x 4 is block x 6.
    const json dragged = run_ok(f.s(), "blocks.reference.grip",
                                {{"handle", f.ref.hex()}, {"node", 1}, {"part", "END "}, {"to", {4, 0}}});
    // Drawing (4,0) is block (6,1), yet the width is 6.0000 and not the slant distance of about
    // 6.08: only the part along the parameter's direction counts. The earlier width of 2.5 plays
    // no role.
    EXPECT_EQ(dragged["properties"][0]["value"], "6.0000");
    ASSERT_TRUE(f.s().undo().ok());
    ASSERT_TRUE(f.s().undo().ok());
    EXPECT_EQ(f.s().state().value()->drawing, before);
}

TEST(DynamicBlockCommands, RefusedChangesKeepTheDrawing) {
    DoorSession f;
    const auto before = f.s().state().value()->drawing;
    // The text "-1" is accepted as a number and gets as far as the property's own rule, which
    // refuses it.
    EXPECT_EQ(run_error(f.s(), "blocks.reference.set", {{"handle", f.ref.hex()}, {"name", "Width"}, {"value", "-1"}}),
              "invalid parameters for `blocks.reference.set`: Width must be more than 0.");
    // "end" is a valid part name, but node 2 is a point parameter, whose grip is "at".
    EXPECT_EQ(run_error(f.s(), "blocks.reference.grip",
                        {{"handle", f.ref.hex()}, {"node", 2}, {"part", "end"}, {"to", {4, 0}}}),
              "invalid parameters for `blocks.reference.grip`: That grip can't be dragged.");
    // A locked layer refuses before the model is asked.
    (**f.s().doc_mut()).layer_mut("0")->locked = true;
    // Taken after the layer is locked, because the lock is itself an edit of the drawing; the
    // refusals below are measured against this state.
    const auto locked = f.s().state().value()->drawing;
    // A width of 3 and the drag below would both be accepted on an unlocked layer, so the lock
    // alone can refuse them.
    EXPECT_EQ(run_error(f.s(), "blocks.reference.set", {{"handle", f.ref.hex()}, {"name", "Width"}, {"value", 3}}),
              "invalid parameters for `blocks.reference.set`: the reference is on a locked layer");
    EXPECT_EQ(run_error(f.s(), "blocks.reference.grip",
                        {{"handle", f.ref.hex()}, {"node", 1}, {"part", "end"}, {"to", {4, 0}}}),
              "invalid parameters for `blocks.reference.grip`: the reference is on a locked layer");
    EXPECT_EQ(f.s().state().value()->drawing, locked);
    EXPECT_NE(before, nullptr);
}

// A linear grip takes a point or a typed distance, so its message says "or distance" and numbers
// are accepted; a point grip takes a point only.
TEST(DynGripEdit, PromptsByShape) {
    DoorSession f;
    auto linear = f.edit(1, GripPart::End, true, "Width");
    const zendral_engine::Prompt p = linear.prompt(f.s());
    EXPECT_EQ(p.message, "** STRETCH ** Specify stretch point or distance");
    EXPECT_EQ(p.display(), "** STRETCH ** Specify stretch point or distance or [eXit]:");
    EXPECT_TRUE(p.accept.number);
    // The base is the grip point given to the edit, (5,5).
    EXPECT_EQ(p.base, (Vec2{5, 5}));
    auto point = f.edit(2, GripPart::At, false, "Position");
    EXPECT_EQ(point.prompt(f.s()).display(), "** STRETCH ** Specify stretch point or [eXit]:");
    EXPECT_FALSE(point.prompt(f.s()).accept.number);
}

TEST(DynGripEdit, InputsDragSetOrEnd) {
    using zendral_engine::Input;
    using zendral_engine::Step;
    DoorSession f;
    const auto before = f.s().state().value()->drawing;
    auto point = f.edit(2, GripPart::At, false, "Position");
    // The text "12" would be a distance for a linear grip, but a point grip has no single number
    // to set, so it is refused like an unknown keyword or a selection.
    for (const Input& in : {Input{Input::Text{"12"}}, Input{Input::Keyword{"Other"}}, Input{Input::Selection{}}}) {
        auto r = point.input(f.s(), in);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "Requires a point.");
    }
    // The same edit answers these after three refusals: an error doesn't end it, and both ways of
    // leaving finish without touching the drawing.
    for (const Input& in : {Input{Input::Keyword{"eXit"}}, Input{Input::Enter{}}}) {
        auto r = point.input(f.s(), in);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), Step::Done);
    }
    EXPECT_EQ(f.s().state().value()->drawing, before);

    // A typed distance sets the grip's property; a refused one keeps the prompt.
    auto linear = f.edit(1, GripPart::End, true, "Width");
    // Spaces around the number are ignored, so -4 reaches the width's rule and the error is that
    // rule's text, not "Requires a point."
    auto refused = linear.input(f.s(), Input{Input::Text{" -4 "}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "Width must be more than 0.");
    EXPECT_EQ(f.s().state().value()->drawing, before);
    // Goes to the edit that has just refused -4, showing that the user can simply type again.
    auto typed = linear.input(f.s(), Input{Input::Text{" 4 "}});
    ASSERT_TRUE(typed.ok()) << typed.error().text();
    EXPECT_EQ(f.width(), "4.0000");
    // A point drags the grip: drawing x 10 is block x 12.
    auto picked = linear.input(f.s(), Input{Input::Point{{10, 3}}});
    ASSERT_TRUE(picked.ok()) << picked.error().text();
    // Drawing (10,3) is block (12,4); the 4 across the width's direction is dropped, and the width
    // typed before is replaced, not added to.
    EXPECT_EQ(f.width(), "12.0000");
}

// A preview works on entities of its own and returns them in drawing order, the block's first and
// the band last; the session's drawing stays the same pointer throughout.
TEST(DynGripEdit, PreviewShowsTheDraggedBlockThenTheBand) {
    DoorSession f;
    const auto before = f.s().state().value()->drawing;
    auto linear = f.edit(1, GripPart::End, true, "Width");
    const auto shown = linear.preview(f.s(), {4, 0});
    // Nothing in the block follows the width (no action), so its line is
    // placed as it stands: block (0,0)-(10,0) at drawing (-2,-1)-(8,-1).
    ASSERT_EQ(shown.size(), 2u);
    const auto* l = shown[0].kind.get<zendral_model::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->a, (zendral_geom::Vec3{-2, -1, 0}));
    EXPECT_EQ(l->b, (zendral_geom::Vec3{8, -1, 0}));
    const auto* band = shown[1].kind.get<zendral_model::Line>();
    ASSERT_NE(band, nullptr);
    // The band runs from the edit's grip point (5,5) to the cursor, both in drawing coordinates,
    // with no shift by the block's base.
    EXPECT_EQ(band->a, (zendral_geom::Vec3{5, 5, 0}));
    EXPECT_EQ(band->b, (zendral_geom::Vec3{4, 0, 0}));
    // A drag that fails shows the band alone.
    const auto failed = linear.preview(f.s(), {-10, 0});
    // Drawing x -10 is block x -8, behind the width's start at 0, so the width would not be more
    // than 0. The preview returns no error for this; it just leaves the block out.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].kind.get<zendral_model::Line>()->b, (zendral_geom::Vec3{-10, 0, 0}));
    EXPECT_EQ(f.s().state().value()->drawing, before);
}

// Node 99 isn't in the graph of Door. The refusal must also leave the session with nothing
// running, or the next input would go to an edit that never started.
TEST(DynGripEdit, StartNeedsADraggableGrip) {
    DoorSession f;
    EXPECT_EQ(f.s().start_dyn_grip(f.ref, 99, GripPart::At).error().text(), "no such grip");
    EXPECT_FALSE(f.s().running);
}

} // namespace block_dynamic_test
