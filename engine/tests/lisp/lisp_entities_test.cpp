// The Lisp entity functions on a session's drawing: group lists read and
// written through the file library's codec, deletion and restoring, the walk
// in handle order, and the refusals that must leave the drawing as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lisp_drawing_fixture.hpp"
#include "zendral_engine/lisp/drawing/entities.hpp"

namespace lisp_drawing_test {
namespace {

namespace drawing = zendral_engine::lisp::drawing;
namespace dxf = zendral_dxf;
using zendral_model::Space;

// A bare drawing hands out handles from 0x100, and entity names print them in hexadecimal, so the
// two lines are 100 and 101.
TEST(LispEntities, EntgetListsTheGroupsWithNameTypeAndSpace) {
    LispDrawing t;
    const Handle model = t.add_line(1, 2, 4, 6);
    const Handle paper = t.add_line(0, 0, 1, 1, Space::paper("Layout1"));
    // Variables are bound under upper-case names because the reader turns the m of the program
    // text into M.
    t.name("M", model);
    t.name("P", paper);

    // The handle shows up twice, inside the entity name of group -1 and as the string of group 5.
    // Group 410 names the space, and the entity in a layout has the extra (67 . 1).
    EXPECT_EQ(t.run("(entget m)"),
              "((-1 . <Entity name: 100>) (0 . \"LINE\") (5 . \"100\") (100 . \"AcDbEntity\") "
              "(410 . \"Model\") (8 . \"0\") (100 . \"AcDbLine\") (10 1.0 2.0 0.0) "
              "(11 4.0 6.0 0.0))");
    EXPECT_EQ(t.run("(entget p)"),
              "((-1 . <Entity name: 101>) (0 . \"LINE\") (5 . \"101\") (100 . \"AcDbEntity\") "
              "(410 . \"Layout1\") (67 . 1) (8 . \"0\") (100 . \"AcDbLine\") (10 0.0 0.0 0.0) "
              "(11 1.0 1.0 0.0))");
    // The second argument is accepted and changes nothing.
    EXPECT_EQ(t.run("(entget m '(\"APP\"))"), t.run("(entget m)"));
}

// Calls the conversion directly on tags, without a drawing, so that value types and incomplete
// points can be tried that a line entity would not produce.
TEST(LispEntities, GroupsBecomeLispGroupsWithPointsMerged) {
    using G = std::vector<dxf::Tag>;
    const auto real = [](double x) { return dxf::Value(dxf::Value::Real{x}); };
    const auto integer = [](std::int64_t n) { return dxf::Value(dxf::Value::Int{n}); };
    const auto text = [](std::string s) { return dxf::Value(dxf::Value::Str{std::move(s)}); };
    struct Row {
        G groups;
        const char* expected;
    };
    // A point starts at an x code and takes in the codes 10 and 20 higher while they hold numbers:
    // 10, 20, 30 become one group 10, and 1010, 1020, 1030 one group 1010. A lone x stays a dotted
    // pair, which is why 1011 prints as (1011 . 4.0). Integer coordinates turn into reals.
    // Integers outside 32 bits are clamped to the nearest end, so 3000000000 becomes 2147483647,
    // and booleans become 1 or 0.
    const Row rows[] = {
        {{{10, real(1)}, {20, real(2)}, {30, real(3)}}, "((10 1.0 2.0 3.0))"},
        {{{10, real(1)}, {20, real(2)}}, "((10 1.0 2.0))"},
        {{{10, real(1)}}, "((10 . 1.0))"},
        {{{10, integer(4)}, {20, integer(5)}}, "((10 4.0 5.0))"},
        // A y that holds text ends the point; the text group stands alone.
        {{{10, real(1)}, {20, text("x")}}, "((10 . 1.0) (20 . \"x\"))"},
        {{{210, real(0)}, {220, real(0)}, {230, real(1)}}, "((210 0.0 0.0 1.0))"},
        {{{1010, real(1)}, {1020, real(2)}, {1030, real(3)}, {1011, real(4)}},
         "((1010 1.0 2.0 3.0) (1011 . 4.0))"},
        {{{90, integer(3000000000)}, {91, integer(-3000000000)}}, "((90 . 2147483647) (91 . -2147483648))"},
        {{{290, dxf::Value(dxf::Value::Bool{true})}, {291, dxf::Value(dxf::Value::Bool{false})}},
         "((290 . 1) (291 . 0))"},
        {{{5, text("1F")}, {310, dxf::Value(dxf::Value::Binary{"0AFF"})}}, "((5 . \"1F\") (310 . \"0AFF\"))"},
        {{}, "nil"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(lisp::to_text(Value::list(drawing::groups_to_list(row.groups)), true), row.expected);
}

TEST(LispEntities, EntmakeAddsToTheCurrentSpaceWithANewHandle) {
    LispDrawing t;
    t.add_line(0, 0, 1, 1);
    const std::uint64_t before = t.revision();
    // Handle and space groups have no effect; a 2D point gets z = 0.
    const char* list = "'((0 . \"line\") (5 . \"FFFF\") (410 . \"Layout2\") (10 1 2) (11 3 4 5))";
    // The result is the argument list as given, with its lower-case type and the handle FFFF, and
    // not a list read back from the new entity.
    EXPECT_EQ(t.run(std::string("(entmake ") + list + ")"),
              "((0 . \"line\") (5 . \"FFFF\") (410 . \"Layout2\") (10 1 2) (11 3 4 5))");
    EXPECT_EQ(t.revision(), before + 1);
    // The first line took 0x100, so the new entity has 0x101. Finding it in model space also shows
    // that the Layout2 of group 410 was ignored.
    const auto* made = t.shared().model.get(Handle{0x101});
    ASSERT_NE(made, nullptr);
    const auto* line = (*made)->kind.get<zendral_model::Line>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->a, (zendral_model::Vec3{1, 2, 0}));
    EXPECT_EQ(line->b, (zendral_model::Vec3{3, 4, 5}));
    // The list has no group 8, and this drawing's current layer is 0.
    EXPECT_EQ((*made)->common.layer, "0");

    // In a layout the entity goes to its paper space, on its own layer.
    t.session.docs[t.session.current].layout = "Layout1";
    EXPECT_EQ(t.run("(entmake '((0 . \"CIRCLE\") (8 . \"Rings\") (10 0 0 0) (40 . 2.5)))"),
              "((0 . \"CIRCLE\") (8 . \"Rings\") (10 0 0 0) (40 . 2.5))");
    // Group 8 named a layer that did not exist, so the same call had to make it as well as place
    // the circle.
    EXPECT_EQ(t.shared().space_of(Handle{0x102}), Space::paper("Layout1"));
    EXPECT_NE(t.shared().layer("Rings"), nullptr);
}

TEST(LispEntities, EntmakeWithoutLayerUsesTheCurrentLayerAndMakesIt) {
    LispDrawing t;
    // The header names a current layer that the layer table lacks, which the ASSERT below
    // confirms. Otherwise the last check could pass without entmake having made anything.
    t.drawing().header.set("CLAYER", zendral_model::HVal::Str{"Notes"});
    ASSERT_EQ(t.shared().layer("Notes"), nullptr);
    EXPECT_NE(t.run("(entmake '((0 . \"POINT\") (10 1 1 0)))"), "nil");
    const auto* made = t.shared().model.get(Handle{0x100});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ((*made)->common.layer, "Notes");
    EXPECT_NE(t.shared().layer("Notes"), nullptr);
}

TEST(LispEntities, EntmakeStoresZeroForACoordinateThatIsNotFinite) {
    LispDrawing t;
    const double inf = std::numeric_limits<double>::infinity();
    // Built from values and passed straight to entmake, so the infinity and the NaN reach it
    // without going through the reader.
    const Value list = Value::list({Value::cons(Value::integer(0), Value::str("POINT")),
                                    Value::list({Value::integer(10), Value::real(inf),
                                                 Value::real(2), Value::real(std::nan(""))})});
    lisp::Ctx ctx{&t.session, &t.env};
    auto r = drawing::entmake(ctx, {list});
    ASSERT_TRUE(r.ok());
    const auto* made = t.shared().model.get(Handle{0x100});
    ASSERT_NE(made, nullptr);
    // x was infinite and z was NaN, and both become 0; the finite y of 2 is kept, so one bad
    // coordinate does not cost the whole point.
    EXPECT_EQ((*made)->kind.get<zendral_model::Point>()->p, (zendral_model::Vec3{0, 2, 0}));
}

// Every refused list gives nil and leaves the document as it was: no entity,
// no layer, no change counted and the same drawing object (so nothing shows
// as unsaved).
TEST(LispEntities, RefusedEntmakeLeavesTheDocumentUntouched) {
    // Many of the lists name the layer New next to their fault. An entmake that made the layer
    // before it had checked the remaining groups would be found out by the layer check below.
    const char* programs[] = {
        "(entmake)",
        "(entmake nil)",
        "(entmake '((8 . \"New\") (10 1 2 3) (11 4 5 6)))",             // no type
        "(entmake '((0 . \"GADGET\") (8 . \"New\") (10 1 2 3)))",       // no such kind
        "(entmake '((0 . \"LINE\") (8 . \"New\") (10 1 2 3 4)))",       // not a point
        "(entmake '((0 . \"LINE\") (8 . \"New\") (10 1 2 3) (62 . red)))", // symbol value
        "(entmake '((0 . \"LINE\") (8 . \"New\") (-3 (\"APP\" (1000 . \"x\")))))",
        "(entmake '((0 . \"LINE\") (8 . \"New\") \"stray\"))",
        "(entmake '((0 . \"LINE\") (8 . \"New\") (\"10\" . 1)))",
        "(entmake '((0 . LINE) (8 . \"New\")))",
        "(entmake 7)",
    };
    for (const char* program : programs) {
        // A fresh drawing per program, so a change let through by one list cannot hide or cause a
        // failure in the next.
        LispDrawing t;
        // Kept as an address to compare identity: a drawing copied for writing and left with equal
        // contents would still count as touched. Read through shared(), which does not ask the
        // session for write access.
        const auto* drawing_before = &t.shared();
        const std::uint64_t revision = t.revision();
        EXPECT_EQ(t.run(program), "nil") << program;
        EXPECT_EQ(t.shared().model.size(), 0u) << program;
        EXPECT_EQ(t.shared().layer("New"), nullptr) << program;
        EXPECT_EQ(t.revision(), revision) << program;
        EXPECT_EQ(&t.shared(), drawing_before) << program;
        EXPECT_FALSE(t.session.docs[0].is_dirty()) << program;
    }
}

TEST(LispEntities, EntmakeIntoALayoutThatIsGoneMakesNoLayer) {
    LispDrawing t;
    // The document goes on naming Layout2 as its current layout after the layout has been erased
    // from the drawing, so the entity has no space to go to.
    t.session.docs[t.session.current].layout = "Layout2";
    auto& layouts = t.drawing().layouts;
    std::erase_if(layouts, [](const zendral_model::Layout& l) { return l.name == "Layout2"; });
    // Held elsewhere too, as an undo step holds it: taking it for writing
    // would copy it.
    const auto held = t.session.docs[t.session.current].drawing;
    const std::uint64_t revision = t.revision();
    EXPECT_EQ(t.run("(entmake '((0 . \"LINE\") (8 . \"Fresh\") (10 0 0 0) (11 1 1 0)))"), "nil");
    // With the second holder in place, any request for write access would have produced a new
    // drawing object, so an equal address means that none was made.
    EXPECT_EQ(&t.shared(), held.get());
    EXPECT_EQ(t.shared().layer("Fresh"), nullptr);
    // A refused entity uses up no handle either: the next one is still the first of a bare
    // drawing.
    EXPECT_EQ(t.shared().next_handle, 0x100u);
    EXPECT_EQ(t.revision(), revision);
}

TEST(LispEntities, EntmodReplacesGeometryAndKeepsHandleAndPlace) {
    LispDrawing t;
    // Two entities, so that a replacement appended at the end instead of put in place would change
    // the order of handles checked below.
    const Handle first = t.add_line(0, 0, 1, 1);
    const Handle second = t.add_line(2, 2, 3, 3);
    t.name("E", first);
    const std::uint64_t revision = t.revision();
    // The list is put together with list and cons because e has to be evaluated; inside one quoted
    // list it would stay a symbol. The type may be in lower case, as with entmake.
    EXPECT_EQ(t.run("(entmod (list (cons -1 e) '(0 . \"line\") '(8 . \"Walls\") '(10 5 5 0) "
                    "'(11 6 7 0)))"),
              "((-1 . <Entity name: 100>) (0 . \"line\") (8 . \"Walls\") (10 5 5 0) (11 6 7 0))");
    EXPECT_EQ(t.revision(), revision + 1);
    // The first line still comes before the second, so its place in the draw order is kept
    // together with its handle.
    EXPECT_EQ(t.shared().model.handles(), (std::vector<Handle>{first, second}));
    const auto& e = **t.shared().model.get(first);
    EXPECT_EQ(e.handle, first);
    EXPECT_EQ(e.common.layer, "Walls");
    // As with entmake, a layer named in the list and not yet in the drawing is made.
    EXPECT_NE(t.shared().layer("Walls"), nullptr);
    EXPECT_EQ(e.kind.get<zendral_model::Line>()->b, (zendral_model::Vec3{6, 7, 0}));

    // A list read back from ENTGET and given again changes nothing but the count.
    EXPECT_EQ(t.run("(entmod (entget e))").substr(0, 27), "((-1 . <Entity name: 100>) ");
    EXPECT_EQ(t.shared().model.get(first)->get()->kind, e.kind);
}

// A 3D polyline's vertices and a block reference's attributes are records of
// their own in the file, so the group list does not hold them; giving back
// the list ENTGET made must not wipe them.
TEST(LispEntities, EntmodKeepsWhatTheListCannotHold) {
    LispDrawing t;
    zendral_model::Polyline3d pline;
    pline.points = {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}};
    const Handle p = t.add(zendral_model::EntityKind{pline});
    zendral_model::Insert insert;
    insert.block = "B";
    zendral_model::Attrib attrib;
    attrib.tag = "NO";
    attrib.text.value = "7";
    insert.attribs.push_back(attrib);
    zendral_model::Block block;
    block.name = "B";
    // Defines the block that the reference names, so that the insert does not point at nothing.
    t.drawing().blocks["B"] = std::make_shared<const zendral_model::Block>(std::move(block));
    const Handle i = t.add(zendral_model::EntityKind{zendral_model::Boxed<zendral_model::Insert>(insert)});
    t.name("P", p);
    t.name("I", i);

    // The list of a 3D polyline makes no entity, so nothing changes.
    EXPECT_EQ(t.run("(entmod (entget p))"), "nil");
    // Refusing is what protects the points here: an entity built from the list would have come
    // without them.
    EXPECT_EQ(t.shared().model.get(p)->get()->kind.get<zendral_model::Polyline3d>()->points, pline.points);
    EXPECT_NE(t.run("(entmod (entget i))"), "nil");
    // Looked up again after entmod, which may have put another object in the entity's place; a
    // pointer taken earlier could be stale.
    const auto* after = t.shared().model.get(i)->get()->kind.get<zendral_model::Insert>();
    // The list does not mention the attribute, so entmod must have carried it over from the old
    // entity.
    ASSERT_EQ(after->attribs.size(), 1u);
    EXPECT_EQ(after->attribs[0].text.value, "7");
}

TEST(LispEntities, RefusedEntmodLeavesTheEntityAndTheLayers) {
    struct Row {
        const char* program;
        const char* expected;
    };
    // The first four rows have a usable entity name and are refused with nil: a line cannot become
    // a circle, a point cannot have four coordinates, the type is required, and the entity must be
    // in the drawing. The last three have no entity name under -1 and raise an error. That error
    // reports nil even when -1 holds 7 or the argument is 5, not the value found.
    const Row rows[] = {
        {"(entmod (list (cons -1 e) '(0 . \"CIRCLE\") '(8 . \"New\") '(10 0 0 0) '(40 . 1.0)))", "nil"},
        {"(entmod (list (cons -1 e) '(0 . \"LINE\") '(8 . \"New\") '(10 1 2 3 4)))", "nil"},
        {"(entmod (list (cons -1 e) '(8 . \"New\") '(10 1 2 3)))", "nil"},
        {"(entmod (list (cons -1 gone) '(0 . \"LINE\") '(8 . \"New\") '(10 1 2 3)))", "nil"},
        {"(entmod '((0 . \"LINE\") (8 . \"New\") (10 1 2 3)))", "error: bad argument type: lentityp: nil"},
        {"(entmod '((-1 . 7) (0 . \"LINE\")))", "error: bad argument type: lentityp: nil"},
        {"(entmod 5)", "error: bad argument type: lentityp: nil"},
    };
    for (const Row& row : rows) {
        LispDrawing t;
        const Handle h = t.add_line(0, 0, 1, 1);
        t.name("E", h);
        // A well-formed entity name whose handle belongs to nothing, for the row that uses gone.
        t.name("GONE", Handle{0x999});
        // Copies the pointer and not the entity, so the later comparison asks for the very same
        // object; one rebuilt with equal contents would fail it.
        const auto before = *t.shared().model.get(h);
        const std::uint64_t revision = t.revision();
        EXPECT_EQ(t.run(row.program), row.expected) << row.program;
        EXPECT_EQ(*t.shared().model.get(h), before) << row.program;
        EXPECT_EQ(t.shared().layer("New"), nullptr) << row.program;
        EXPECT_EQ(t.revision(), revision) << row.program;
    }
}

// entdel works as a switch: the first call takes the entity out of its space and keeps it in the
// environment's deleted table, and the second takes it from there and puts it back.
TEST(LispEntities, EntdelDeletesThenRestoresAtTheEndWithTheSameHandle) {
    LispDrawing t;
    const Handle a = t.add_line(0, 0, 1, 1);
    const Handle b = t.add_line(1, 1, 2, 2);
    t.name("A", a);
    const std::uint64_t revision = t.revision();
    EXPECT_EQ(t.run("(entdel a)"), ename_text(a));
    EXPECT_EQ(t.shared().model.handles(), (std::vector<Handle>{b}));
    // The handle is known to the deleted table at this point, but lookup by handle and entupd must
    // both act as if the entity did not exist.
    EXPECT_EQ(t.run("(handent \"100\")"), "nil");
    EXPECT_EQ(t.run("(entupd a)"), "nil");
    EXPECT_EQ(t.run("(entdel a)"), ename_text(a));
    // The restored line now comes after b, though it was drawn first; its old place is not
    // remembered.
    EXPECT_EQ(t.shared().model.handles(), (std::vector<Handle>{b, a}));
    // One change for deleting and one for restoring. The entupd in between, on a deleted entity,
    // counted nothing.
    EXPECT_EQ(t.revision(), revision + 2);
    EXPECT_TRUE(t.env.deleted.empty());
    // Nothing left to restore: a name never deleted and not in the drawing.
    EXPECT_EQ(t.run("(entdel (entnext (entlast)))"), "error: bad argument type: lentityp: nil");
    // A valid name that matches neither the drawing nor the deleted table gives nil, whereas the
    // nil argument above is a type error.
    t.name("NEVER", Handle{0x500});
    EXPECT_EQ(t.run("(entdel never)"), "nil");
}

TEST(LispEntities, EntdelKeepsAnEntityWhoseLayoutIsGoneForALaterRestore) {
    LispDrawing t;
    const Handle h = t.add_line(0, 0, 1, 1, Space::paper("Layout1"));
    t.name("E", h);
    EXPECT_EQ(t.run("(entdel e)"), ename_text(h));
    auto& layouts = t.drawing().layouts;
    // Removes the layout while the line is deleted, so the space it has to return to no longer
    // exists.
    std::erase_if(layouts, [](const zendral_model::Layout& l) { return l.name == "Layout1"; });
    // A second holder of the drawing. If the refused restore took the drawing for writing, it
    // would get a copy and the address check below would fail.
    const auto held = t.session.docs[t.session.current].drawing;
    const auto* drawing_before = &t.shared();
    const std::uint64_t revision = t.revision();

    // Clears earlier output so that the comparison covers exactly the two messages that follow.
    t.env.output.clear();
    EXPECT_EQ(t.run("(entdel e)"), "nil");
    // Asked twice because a refusal must not use up the kept entity: the second call has to find
    // it again and print the same message.
    EXPECT_EQ(t.run("(entdel e)"), "nil");
    EXPECT_EQ(t.env.output, "entity 100 stays deleted: layout \"Layout1\" no longer exists\n"
                            "entity 100 stays deleted: layout \"Layout1\" no longer exists\n");
    EXPECT_EQ(t.revision(), revision);
    EXPECT_EQ(&t.shared(), drawing_before);
    // Still in the table after both refusals, which is what makes the restore below possible.
    ASSERT_EQ(t.env.deleted.count(h), 1u);

    // Once a layout of that name is back, the entity goes into it.
    t.drawing().layouts.push_back(zendral_model::Layout::make("Layout1", 3));
    // The space is found by name, so a newly made layout serves as well as the one the line was
    // drawn in.
    EXPECT_EQ(t.run("(entdel e)"), ename_text(h));
    EXPECT_EQ(t.shared().space_of(h), Space::paper("Layout1"));
    EXPECT_TRUE(t.env.deleted.empty());
}

// entupd changes no geometry, so the revision is the one trace it leaves, and a name that is not
// in the drawing must leave none.
TEST(LispEntities, EntupdCountsAChangeOnlyForAnEntityInTheDrawing) {
    LispDrawing t;
    const Handle h = t.add_line(0, 0, 1, 1);
    t.name("E", h);
    t.name("UNKNOWN", Handle{0x777});
    const std::uint64_t revision = t.revision();
    EXPECT_EQ(t.run("(entupd e)"), ename_text(h));
    EXPECT_EQ(t.revision(), revision + 1);
    EXPECT_EQ(t.run("(entupd unknown)"), "nil");
    EXPECT_EQ(t.revision(), revision + 1);
}

TEST(LispEntities, EntnextWalksEverySpaceInHandleOrder) {
    LispDrawing t;
    // Checked before anything is drawn: an empty drawing gives nil and not an error, which is also
    // how a walk ends.
    EXPECT_EQ(t.run("(entnext)"), "nil");
    EXPECT_EQ(t.run("(entlast)"), "nil");
    // Paper first in the store order; the walk goes by handle all the same.
    t.drawing().next_handle = 0x20;
    const Handle p = t.add_line(0, 0, 1, 1, Space::paper("Layout2"));
    t.drawing().next_handle = 0x10;
    const Handle m1 = t.add_line(0, 0, 1, 1);
    t.drawing().next_handle = 0x30;
    const Handle m2 = t.add_line(0, 0, 1, 1);
    // A block definition's entities are not reachable.
    zendral_model::Block block;
    block.name = "B";
    // 0x40 is the greatest handle in the drawing, so entlast would return this line if blocks were
    // part of the walk.
    block.entities.push(zendral_model::Entity{Handle{0x40}, {}, zendral_model::EntityKind{zendral_model::Line{}}});
    t.drawing().blocks["B"] = std::make_shared<const zendral_model::Block>(std::move(block));

    // By handle the order is 0x10, 0x20, 0x30, that is m1, p, m2. The fourth value is entlast,
    // again m2.
    EXPECT_EQ(t.run("(list (entnext) (entnext (entnext)) (entnext (entnext (entnext))) (entlast))"),
              "(" + ename_text(m1) + " " + ename_text(p) + " " + ename_text(m2) + " " +
                  ename_text(m2) + ")");
    // An explicit nil means the same as no argument, so a loop may start with a variable that is
    // still nil.
    EXPECT_EQ(t.run("(entnext nil)"), ename_text(m1));
    EXPECT_EQ(t.run("(entnext (entlast))"), "nil");
    // The usual loop over a drawing, which must stop by itself: after the third entity entnext
    // gives nil and ends the while.
    EXPECT_EQ(t.run("(setq n 0 e (entnext)) (while e (setq n (+ n 1) e (entnext e))) n"), "3");

    // The name of a deleted entity still finds the next greater handle.
    t.name("P", p);
    EXPECT_EQ(t.run("(entdel p)"), ename_text(p));
    // p was 0x20, and the next greater handle still present is 0x30, so a loop that deletes
    // entities as it goes does not lose its place.
    EXPECT_EQ(t.run("(entnext p)"), ename_text(m2));
}

// Collects the names into l and leaves the list as the program's value. e is added before it moves
// on, and because cons puts it in front, the list has to be reversed at the end.
constexpr const char* kWalkProgram =
    "(setq e (entnext) l nil) (while e (setq l (cons e l) e (entnext e))) (reverse l)";

// The expected printout for a walk, to compare with kWalkProgram. Meant for at least one handle:
// an empty vector gives a pair of parentheses, while Lisp prints an empty list as nil.
std::string names_text(const std::vector<Handle>& handles) {
    std::string out;
    for (Handle h : handles) out += (out.empty() ? "" : " ") + ename_text(h);
    return "(" + out + ")";
}

TEST(LispEntities, EntnextWalksInHandleOrderWhateverTheDrawOrder) {
    // New handles go round the first n spaces in turn, and model space's
    // draw order is then reversed: no space is in handle order or holds
    // neighbouring handles, for one space and for even and odd counts.
    for (std::size_t n : {1u, 2u, 3u, 4u}) {
        LispDrawing t;
        // The bare drawing has two layouts; a third is needed for the round with four spaces.
        t.drawing().layouts.push_back(zendral_model::Layout::make("Layout3", 3));
        const Space spaces[] = {Space::model(), Space::paper("Layout1"), Space::paper("Layout2"),
                                Space::paper("Layout3")};
        std::vector<Handle> made;
        // Three entities per space. With n = 2, model space gets numbers 0, 2 and 4 and Layout1
        // gets 1, 3 and 5. As handles rise with every call, made is itself the expected walk.
        for (std::size_t i = 0; i < 3 * n; ++i)
            made.push_back(t.add_line(0, static_cast<double>(i), 1, 1, spaces[i % n]));
        zendral_model::EntityStore& model = t.drawing().model;
        // Copied before the moves, so the indexes below go on meaning the order of creation.
        const std::vector<Handle> in_model = model.handles();
        ASSERT_EQ(in_model.size(), 3u) << n;
        // The false places the moved entity before the other one: 0 1 2 becomes 2 0 1, and the
        // second move makes it 2 1 0.
        ASSERT_TRUE(model.move_next_to(in_model[2], in_model[0], false));
        ASSERT_TRUE(model.move_next_to(in_model[1], in_model[0], false));
        ASSERT_EQ(model.handles(), (std::vector<Handle>{in_model[2], in_model[1], in_model[0]}));

        EXPECT_EQ(t.run(kWalkProgram), names_text(made)) << n;
        // The same order taken from the function directly, so a wrong list can be told apart from
        // a fault in stepping through it.
        EXPECT_EQ(*drawing::handles_in_order(t.session, t.env), made) << n;
        EXPECT_EQ(t.run("(entlast)"), ename_text(made.back())) << n;
        // A name other than the one given last is looked up: back, forward
        // and again.
        t.name("A", made[1]);
        // The last but one, whose successor is the end of the walk. With three entities it is the
        // same one as a.
        t.name("B", made[made.size() - 2]);
        // For n = 1 there are three entities and made[2] is the last, so stepping twice from
        // made[1] gives nil; from n = 2 on, made[3] exists.
        const std::string after_next = made.size() > 3 ? ename_text(made[3]) : "nil";
        EXPECT_EQ(t.run("(list (entnext a) (entnext b) (entnext a) (entnext (entnext a)))"),
                  "(" + ename_text(made[2]) + " " + ename_text(made.back()) + " " +
                      ename_text(made[2]) + " " + after_next + ")")
            << n;
    }
}

TEST(LispEntities, AHandleHeldTwiceIsWalkedOnce) {
    LispDrawing t;
    // Braced initialisers are evaluated from left to right, so the handles rise in the order of
    // the vector.
    const std::vector<Handle> made{t.add_line(0, 0, 1, 1), t.add_line(0, 1, 1, 1),
                                   t.add_line(0, 2, 1, 1)};
    // A broken drawing: the middle entity's handle is in a layout as well.
    t.drawing().layouts[0].entities.push(
        zendral_model::Entity{made[1], {}, zendral_model::EntityKind{zendral_model::Line{}}});
    // The list has three names, with the doubled handle in its place once. Meeting it again would
    // make the walk longer or lead it back.
    EXPECT_EQ(t.run(kWalkProgram), names_text(made));
    t.name("M", made[1]);
    EXPECT_EQ(t.run("(entnext m)"), ename_text(made[2]));
}

TEST(LispEntities, TheWalkSeesChangesMadeInPlace) {
    LispDrawing t;
    const Handle a = t.add_line(0, 0, 1, 1);
    // This first call makes the order of handles that the following calls could wrongly reuse.
    EXPECT_EQ(t.run("(entlast)"), ename_text(a));
    // The document holds the only reference, so the drawing changes in place
    // and keeps its address; the kept order must not be given again.
    const auto* address = &t.shared();
    EXPECT_NE(t.run("(entmake '((0 . \"POINT\") (10 0 0 0)))"), "nil");
    // A precondition of the test: if the drawing had moved, the new address alone would reveal the
    // change and the next check would prove little.
    ASSERT_EQ(&t.shared(), address);
    EXPECT_EQ(t.run("(entlast)"), ename_text(Handle{a.value + 1}));
    t.name("A", a);
    // Deletion must refresh the order as well, even within one program: entlast runs right after
    // entdel and has to give the older line.
    EXPECT_EQ(t.run("(entdel (entlast)) (entlast)"), ename_text(a));
    // The same list comes back while nothing changes.
    const auto kept = drawing::handles_in_order(t.session, t.env);
    // Compares what the function returned, not the handles inside, so an equal list built anew
    // would not pass.
    EXPECT_EQ(drawing::handles_in_order(t.session, t.env), kept);
}

TEST(LispEntities, HandentReadsHexadecimalHandles) {
    struct Row {
        const char* text;
        bool found;
    };
    // Letters may be in either case, and spaces around the number, a plus sign and leading zeros
    // are accepted. Of the refused texts, G1 and the empty one are not hexadecimal numbers, 40
    // belongs to an entity inside a block definition, and 1F1F is a valid number that no entity
    // has.
    const Row rows[] = {
        {"1F", true}, {"1f", true}, {" +1F ", true}, {"001f", true},
        {"G1", false}, {"", false}, {"40", false}, {"1F1F", false},
    };
    LispDrawing t;
    // Gives the line the handle 0x1F, whose letter digit lets the rows vary upper and lower case.
    t.drawing().next_handle = 0x1F;
    const Handle h = t.add_line(0, 0, 1, 1);
    zendral_model::Block block;
    block.name = "B";
    block.entities.push(zendral_model::Entity{Handle{0x40}, {}, zendral_model::EntityKind{zendral_model::Line{}}});
    t.drawing().blocks["B"] = std::make_shared<const zendral_model::Block>(std::move(block));
    for (const Row& row : rows) {
        const std::string program = std::string("(handent \"") + row.text + "\")";
        EXPECT_EQ(t.run(program), row.found ? ename_text(h) : "nil") << program;
    }
}

TEST(LispEntities, ArgumentErrorsNameWhatWasExpected) {
    // The number of arguments is checked as well as their type, and an explicit nil counts as an
    // argument, so (entlast nil) has one too many. A handle in another form is no substitute for
    // an entity name: 256 is 0x100, the line's own handle, and is still refused. The nil that
    // entnext accepts is an error for entupd.
    const lisp_test::Case cases[] = {
        {"(entget)", "error: too few arguments"},
        {"(entget e 1 2)", "error: too many arguments"},
        {"(entget \"100\")", "error: bad argument type: lentityp: \"100\""},
        {"(entmake nil nil)", "error: too many arguments"},
        {"(entmod)", "error: too few arguments"},
        {"(entmod nil nil)", "error: too many arguments"},
        {"(entdel)", "error: too few arguments"},
        {"(entdel e e)", "error: too many arguments"},
        {"(entdel 256)", "error: bad argument type: lentityp: 256"},
        {"(entupd)", "error: too few arguments"},
        {"(entupd e e)", "error: too many arguments"},
        {"(entupd nil)", "error: bad argument type: lentityp: nil"},
        {"(entnext e e)", "error: too many arguments"},
        {"(entnext 1.5)", "error: bad argument type: lentityp: 1.5"},
        {"(entlast nil)", "error: too many arguments"},
        {"(handent)", "error: too few arguments"},
        {"(handent \"1\" \"2\")", "error: too many arguments"},
        {"(handent 31)", "error: bad argument type: stringp: 31"},
    };
    for (const auto& c : cases) {
        LispDrawing t;
        // Binds e to a real entity, so the rows with surplus arguments fail because of their
        // number and not because of a bad name.
        t.name("E", t.add_line(0, 0, 1, 1));
        EXPECT_EQ(t.run(c.program), c.expected) << c.program;
    }
}

TEST(LispEntities, WithoutADrawingEveryFunctionGivesNil) {
    LispDrawing t;
    // One past the last document, so the session has no current one. shared() and revision() index
    // with this value and must not be called from here on.
    t.session.current = t.session.docs.size();
    // e has to hold a proper entity name: an unbound variable would be nil and lead to a type
    // error before the missing drawing matters.
    t.name("E", Handle{0x100});
    const char* programs[] = {
        "(entget e)", "(entmake '((0 . \"POINT\") (10 0 0 0)))", "(entdel e)", "(entupd e)",
        "(entnext)", "(entlast)", "(handent \"100\")",
        "(entmod (list (cons -1 e) '(0 . \"LINE\")))",
    };
    for (const char* program : programs) EXPECT_EQ(t.run(program), "nil") << program;
}

// In a process that never installs the codec: ENTGET says lists are not
// available, ENTMAKE gives nil and adds nothing, and the reader names why.
bool codec_absence_is_reported() {
    // false leaves the codec uninstalled. The line can still be added, because add stores the
    // model entity without going through groups.
    LispDrawing t(false);
    t.name("E", t.add_line(0, 0, 1, 1));
    const bool entget = t.run("(entget e)") == "error: entity lists are not available in this build";
    // Both parts are needed: the answer nil, and a model space that still holds just the line
    // added above.
    const bool entmake = t.run("(entmake '((0 . \"POINT\") (10 0 0 0)))") == "nil" &&
                         t.shared().model.size() == 1;
    // entmake answers nil whatever the reason, so the message is read from the function that turns
    // the list into an entity.
    auto made = drawing::entity_from_list(t.session, lisp_test::read_ok("((0 . \"POINT\"))"));
    const bool reader =
        !made.ok() && made.error().message == "entity lists are not available in this build";
    return entget && entmake && reader;
}

// The codec is installed once per process, so its absence is checked in a
// fresh process of its own.
TEST(LispEntitiesDeathTest, WithoutTheCodecEntityListsAreRefused) {
    // In this style the child process starts the test program anew instead of forking from the
    // current state. A forked child would inherit the codec that earlier tests have installed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the result out of the child: 0 if the absence was reported in all
    // three ways, otherwise 1, which fails the expectation here in the parent.
    EXPECT_EXIT(std::exit(codec_absence_is_reported() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace lisp_drawing_test
