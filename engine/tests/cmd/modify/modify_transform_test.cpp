// ERASE, MOVE, COPY, ROTATE, SCALE and MIRROR run with JSON arguments through
// the session: geometry, result handles, locked layers, paper-space copies,
// the selection, undo steps, the argument errors and a run that fails half
// way.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../near.hpp"
#include "cmd/modify/transform.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_plane.hpp"

namespace {

using nlohmann::json;
using zendral_model::Common;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Space;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using Handles = std::vector<Handle>;

// The ends in the drawing plane; add() writes z as 0 and line() reads back x and y alone.
struct Seg {
    Vec2 a, b;
};

using zendral_engine::test::near;

// A drawing with lines added straight to their space.
struct Fixture {
    Harness h;
    // Refers into h, so h has to stay declared before it.
    Session& s = h.session();

    // Goes past the commands, so the undo list is still empty after any number of adds, and
    // undo_steps() counts command runs alone. The layer name is stored as it is spelled here,
    // which the test of locked layers uses to differ in case from the layer's own name.
    Handle add(Seg seg, std::string layer = "0", Space space = Space::model()) {
        Common c;
        c.layer = std::move(layer);
        auto added =
            make_mut(s.docs[s.current].drawing)
                .add(space, c, EntityKind{Line{{seg.a.x, seg.a.y, 0}, {seg.b.x, seg.b.y, 0}}});
        EXPECT_TRUE(added);
        return *added;
    }
    void lock(const std::string& layer) {
        auto& d = make_mut(s.docs[s.current].drawing);
        // The layer has to exist before layer_mut can hand it out for the change on the next line.
        d.ensure_layer(layer);
        d.layer_mut(layer)->locked = true;
    }
    const zendral_model::Drawing& drawing() const { return *s.docs[s.current].drawing; }
    // Gives nothing for a handle that is not in the drawing, which is how a test can see that an
    // entity is gone. A handle that is found must belong to a line.
    std::optional<Seg> line(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        if (!e) return std::nullopt;
        const Line* l = (*e)->kind.get<Line>();
        return Seg{{l->a.x, l->a.y}, {l->b.x, l->b.y}};
    }
    // A failed run is recorded with its arguments and gives back a null value, so the test carries
    // on. Reading "handles" from that null then throws, and the failure recorded first is the one
    // to look at.
    json run(const char* name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": "
                            << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }
    // Returns "no error" for a run that succeeds, so the comparison in the test fails with a
    // readable text and needs no check of its own.
    std::string fails(const char* name, const json& args) {
        auto r = s.execute(name, args);
        return r.ok() ? "no error" : r.error().text();
    }
    // Keeps the order of the result, since several tests match the n-th handle with the n-th
    // target. The result must have "handles" with hex strings in it; a missing key throws.
    Handles handles_of(const json& result) const {
        Handles out;
        for (const json& t : result.at("handles"))
            out.push_back(*Handle::parse_hex(t.get<std::string>()));
        return out;
    }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
};

TEST(ModifyJson, TransformsMoveEachPointAsTheMatrixSays) {
    struct Case {
        const char* name;
        json args; // the target is added as "handles"
        Seg expected;
    };
    const Seg source{{1, 0}, {2, 0}};
    // A braced list whose entries are all pairs beginning with a string becomes a JSON object,
    // other lists become arrays: {3, 4} is a point as an array, {{"x", -1}, {"y", 2}} a point as
    // an object. Two traces: scaling by 2 about (1, 1) doubles the offset (1, -1) of the end (2,
    // 0) to (2, -2), giving (3, -1); rotating by -90 about (1, 0) turns the offset (1, 0) into (0,
    // -1), giving (1, -1).
    const std::vector<Case> cases = {
        {"move", {{"delta", {3, 4}}}, {{4, 4}, {5, 4}}},
        {"move", {{"from", {1, 1}}, {"to", {0, 3}}}, {{0, 2}, {1, 2}}},
        // delta wins over from and to.
        {"move", {{"delta", {1, 0}}, {"from", {0, 0}}, {"to", {5, 5}}}, {{2, 0}, {3, 0}}},
        {"move", {{"delta", "2,1"}}, {{3, 1}, {4, 1}}},
        {"move", {{"delta", {{"x", -1}, {"y", 2}}}}, {{0, 2}, {1, 2}}},
        {"rotate", {{"base", {0, 0}}, {"angle", 90}}, {{0, 1}, {0, 2}}},
        {"rotate", {{"base", {1, 0}}, {"angle", -90}}, {{1, 0}, {1, -1}}},
        {"scale", {{"base", {1, 1}}, {"factor", 2}}, {{1, -1}, {3, -1}}},
        {"scale", {{"base", {0, 0}}, {"factor", 0.5}}, {{0.5, 0}, {1, 0}}},
        {"mirror", {{"p1", {0, 0}}, {"p2", {0, 1}}, {"erase", true}}, {{-1, 0}, {-2, 0}}},
        {"mirror", {{"p1", {0, 0}}, {"p2", {1, 1}}, {"erase", true}}, {{0, 1}, {0, 2}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        const Handle h = f.add(source);
        json args = c.args;
        // The braces make an array even for a single handle, and `handles` is refused when it is a
        // bare string.
        args["handles"] = {h.hex()};
        const json result = f.run(c.name, args);
        const auto got = f.line(h);
        ASSERT_TRUE(got) << c.name << " " << c.args.dump();
        EXPECT_TRUE(near(got->a, c.expected.a) && near(got->b, c.expected.b))
            << c.name << " " << c.args.dump() << " → (" << got->a.x << "," << got->a.y << ")-("
            << got->b.x << "," << got->b.y << ")";
        // MOVE answers with a count, the other three with the handles they changed. In place those
        // are the handles that were given.
        if (std::string(c.name) == "move") {
            EXPECT_EQ(result, (json{{"moved", 1}}));
        } else {
            EXPECT_EQ(result, (json{{"handles", {h.hex()}}})) << c.name;
        }
        // MIRROR with erase changes the line itself, so here too the number of entities stays at
        // 1.
        EXPECT_EQ(f.drawing().model.size(), 1u) << c.name;
    }
}

// All of a large space moved at once gives the objects, their order and
// handles that moving them one by one gives (the same targets listed in
// another order), in model space and in a layout; undo gives back the
// drawing as it was, and the moved objects can be changed again.
TEST(ModifyJson, AllOfASpaceMovedAtOnceIsAsMovedOneByOne) {
    for (const Space& space : {Space::model(), Space::paper("Layout1")}) {
        SCOPED_TRACE(space.layout() ? *space.layout() : "model");
        Fixture whole, one_by_one;
        Handles targets;
        for (Fixture* f : {&whole, &one_by_one}) {
            // Emptied for each drawing, so the list that remains comes from the second one. It
            // serves both, because the two are filled in the same order and give out the same
            // handles.
            targets.clear();
            for (int i = 0; i < 5000; ++i) {
                const double x = i;
                targets.push_back(f->add({{x, 0}, {x + 1, 2}}, "0", space));
            }
            // Something in the other space stays where it is.
            f->add({{-5, -5}, {-4, -4}}, "0",
                   space.layout() ? Space::model() : Space::paper("Layout1"));
        }
        const Handles reversed(targets.rbegin(), targets.rend());
        const json delta = {{"delta", {10.0, -2.5}}};
        std::vector<std::string> in_order, backwards;
        for (const Handle h : targets) in_order.push_back(h.hex());
        for (const Handle h : reversed) backwards.push_back(h.hex());

        // Holding the drawing itself and not a copy of it lets the end of the test ask whether
        // undo brings back this very object.
        const std::shared_ptr<const zendral_model::Drawing> before =
            whole.s.docs[whole.s.current].drawing;
        // No handles are passed for `whole`, so its targets are the selection: the full space in
        // drawing order. The other drawing gets the same handles listed backwards.
        whole.s.set_selection(targets);
        EXPECT_EQ(whole.run("move", delta), (json{{"moved", 5000}}));
        EXPECT_EQ(one_by_one.run("move", {{"delta", {10.0, -2.5}}, {"handles", backwards}}),
                  (json{{"moved", 5000}}));

        for (const Space& each : {Space::model(), Space::paper("Layout1")}) {
            const zendral_model::EntityStore& a = *whole.drawing().space(each);
            const zendral_model::EntityStore& b = *one_by_one.drawing().space(each);
            // The order of the handles is the order of drawing. The backwards list must not have
            // changed it.
            ASSERT_EQ(a.handles(), b.handles());
            // Both dereferences are needed: get() gives a pointer to the stored pointer, and the
            // comparison has to be of the entities, not of their addresses.
            for (const Handle h : a.handles()) ASSERT_EQ(**a.get(h), **b.get(h)) << h.hex();
        }
        const std::optional<Seg> first = whole.line(targets.front());
        ASSERT_TRUE(first);
        EXPECT_TRUE(near(first->a, Vec2{10.0, -2.5}));

        // The moved objects are found and changed like any others.
        EXPECT_EQ(whole.run("move", {{"delta", {1.0, 0.0}}, {"handles", {in_order[7]}}}),
                  (json{{"moved", 1}}));
        EXPECT_TRUE(near(whole.line(targets[7])->a, Vec2{18.0, -2.5}));
        EXPECT_EQ(whole.run("erase", {{"handles", {in_order[8]}}}), (json{{"erased", 1}}));
        EXPECT_FALSE(whole.drawing().entity(targets[8]));

        // Three runs were recorded: the big move, the move of one line and the erase.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(whole.s.execute("u", json::object()));
        // The pointers are compared, so an equal drawing built anew would not pass.
        EXPECT_EQ(whole.s.docs[whole.s.current].drawing, before);
    }
}

TEST(ModifyJson, CopiesAreNewEntitiesAndSourcesStay) {
    struct Case {
        const char* name;
        json args;
        Seg copy;
    };
    // The mirror line through (0, 1) and (5, 1) sends y to 2 - y, so (1, 0) lands on (1, 2).
    // Leaving `erase` out and passing it as false have to give the same result.
    const std::vector<Case> cases = {
        {"copy", {{"delta", {0, 5}}}, {{1, 5}, {2, 5}}},
        {"rotate", {{"base", {0, 0}}, {"angle", 180}, {"copy", true}}, {{-1, 0}, {-2, 0}}},
        {"scale", {{"base", {0, 0}}, {"factor", 3}, {"copy", true}}, {{3, 0}, {6, 0}}},
        {"mirror", {{"p1", {0, 1}}, {"p2", {5, 1}}}, {{1, 2}, {2, 2}}},
        {"mirror", {{"p1", {0, 1}}, {"p2", {5, 1}}, {"erase", false}}, {{1, 2}, {2, 2}}},
        // Points 1e-10 apart pass the check; the reflection is then the
        // identity and the copy lies on its source.
        {"mirror", {{"p1", {0, 0}}, {"p2", {1e-10, 0}}}, {{1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The layer and the colour set below are not those of a plain entity, so a copy made with
        // default properties would fail the comparison.
        const Handle h = f.add({{1, 0}, {2, 0}}, "Walls");
        ASSERT_TRUE(
            make_mut(f.s.docs[f.s.current].drawing).modify_entity(h, [](zendral_model::Entity& e) {
                e.common.color = zendral_color::Color::Index{1};
            }));
        json args = c.args;
        args["handles"] = {h.hex()};
        const Handles made = f.handles_of(f.run(c.name, args));
        ASSERT_EQ(made.size(), 1u) << c.name;
        EXPECT_NE(made[0], h);
        const auto copy = f.line(made[0]);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(near(copy->a, c.copy.a) && near(copy->b, c.copy.b)) << c.args.dump();
        EXPECT_TRUE(near(f.line(h)->a, {1, 0})) << "the source stays: " << c.args.dump();
        const zendral_model::Entity& e = **f.drawing().entity(made[0]);
        EXPECT_EQ(e.common, (*f.drawing().entity(h))->common) << "properties copied";
        // Appended at the end of the draw order.
        EXPECT_EQ(f.drawing().model.handles().back(), made[0]);
    }
}

TEST(ModifyJson, TiltedPlanesTurnWithTheEdit) {
    // A circle of radius 5 in the plane of normal (0, -0.6, 0.8), at object
    // (10, 10, 5): seen from above its centre is at (10, 5), its rim 5 across
    // and 4 up.
    struct Case {
        const char* name;
        json args;
        // Checked in plan, where the numbers can be followed by hand. The object's x axis is the
        // drawing's, and its y axis is (0, 0.8, 0.6), so the centre is at y = 10 * 0.8 - 5 * 0.6 =
        // 5.
        Vec2 center; // seen from above
        zendral_geom::Vec3 normal;
    };
    // The normal turns with the edit but takes no part in a shift or a change of size. Rotating by
    // 90 sends (0, -0.6) to (0.6, 0), and mirroring in the x axis flips the sign of y; z stays 0.8
    // throughout.
    const std::vector<Case> cases = {
        {"move", {{"delta", {3, 4}}}, {13, 9}, {0, -0.6, 0.8}},
        {"rotate", {{"base", {0, 0}}, {"angle", 90}}, {-5, 10}, {0.6, 0, 0.8}},
        {"scale", {{"base", {0, 0}}, {"factor", 2}}, {20, 10}, {0, -0.6, 0.8}},
        {"mirror", {{"p1", {0, 0}}, {"p2", {1, 0}}, {"erase", true}}, {10, -5}, {0, 0.6, 0.8}},
        {"copy", {{"delta", {-10, 0}}}, {0, 5}, {0, -0.6, 0.8}},
    };
    for (const Case& c : cases) {
        Fixture f;
        Common tilted;
        tilted.extrusion = {0.0, -0.6, 0.8};
        auto added = make_mut(f.s.docs[f.s.current].drawing)
                         .add(Space::model(), tilted,
                              EntityKind{zendral_model::Circle{{10.0, 10.0, 5.0}, 5.0}});
        ASSERT_TRUE(added);
        json args = c.args;
        args["handles"] = {added->hex()};
        const json result = f.run(c.name, args);
        // COPY leaves the original as it was, so its result is looked up by the new handle. The
        // other commands changed the circle that was added.
        const Handle h = std::string(c.name) == "copy" ? f.handles_of(result).at(0) : *added;
        const zendral_model::Entity& e = **f.drawing().entity(h);
        const auto plane = zendral_model::entity_plane_map(e);
        ASSERT_TRUE(plane) << c.name;
        const auto* circle = e.kind.get<zendral_model::Circle>();
        ASSERT_TRUE(circle);
        // The centre is stored in the entity's own axes, and those turn with the normal. It has to
        // go through the plane of the edited entity before it can be compared with a point in
        // plan.
        EXPECT_TRUE(near(plane->apply(circle->center.xy()), c.center))
            << c.name << " " << plane->apply(circle->center.xy()).x << ","
            << plane->apply(circle->center.xy()).y;
        const zendral_geom::Vec3 n = e.common.extrusion;
        EXPECT_TRUE(std::abs(n.x - c.normal.x) < 1e-12 && std::abs(n.y - c.normal.y) < 1e-12 &&
                    std::abs(n.z - c.normal.z) < 1e-12)
            << c.name << " " << n.x << "," << n.y << "," << n.z;
    }
}

TEST(ModifyJson, CopyCountIsReadAsAWholeNumberAndCapped) {
    struct Case {
        json count;
        std::size_t copies;
    };
    // A count that is not a whole number of at least 1 is no error and gives one copy: 0, -1, 2.5
    // and the string "3" alike. Above 10000 the count is cut, so 20000 gives 10000. The null
    // stands for leaving the argument out.
    const std::vector<Case> cases = {
        {json(), 1}, {0, 1}, {1, 1}, {4, 4}, {2.5, 1}, {-1, 1}, {"3", 1}, {20000, 10000},
    };
    for (const Case& c : cases) {
        Fixture f;
        const Handle h = f.add({{0, 0}, {1, 0}});
        json args = {{"handles", {h.hex()}}, {"delta", {1, 0}}};
        if (!c.count.is_null()) args["count"] = c.count;
        // With a single target the number of handles in the result is the number of copies.
        EXPECT_EQ(f.run("copy", args).at("handles").size(), c.copies) << c.count.dump();
        EXPECT_EQ(f.undo_steps(), 1u) << "one step for every copy of a run";
    }
}

TEST(ModifyJson, CopyListsEachCopyInTargetOrderAtSteppedOffsets) {
    Fixture f;
    const Handle a = f.add({{0, 0}, {1, 0}});
    const Handle b = f.add({{0, 1}, {1, 1}});
    // b is named before a although it was added later, so the result shows whether the order of
    // the targets or that of the drawing is followed.
    const Handles made = f.handles_of(
        f.run("copy", {{"handles", {b.hex(), a.hex()}}, {"delta", {10, 0}}, {"count", 3}}));
    ASSERT_EQ(made.size(), 6u);
    // The result goes step by step and within each step in target order: b and a moved by 10, then
    // both by 20, then both by 30. Entry 3 is thus a at the second step, (20, 0).
    const std::vector<Seg> expected = {
        {{10, 1}, {11, 1}}, {{10, 0}, {11, 0}}, {{20, 1}, {21, 1}},
        {{20, 0}, {21, 0}}, {{30, 1}, {31, 1}}, {{30, 0}, {31, 0}},
    };
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_TRUE(near(f.line(made[i])->a, expected[i].a)) << i;
        EXPECT_TRUE(near(f.line(made[i])->b, expected[i].b)) << i;
    }
    // One undo takes all six away.
    ASSERT_TRUE(f.s.undo());
    EXPECT_EQ(f.drawing().model.size(), 2u);
}

TEST(ModifyJson, LockedLayersKeepTheirEntitiesButAreCopied) {
    Fixture f;
    f.lock("Fixed");
    const Handle h = f.add({{1, 0}, {2, 0}}, "FIXED"); // the layer matched ignoring case
    const json target = {{"handles", {h.hex()}}};
    // Adds the common target to the arguments of one command. The arguments are taken by value, so
    // the changed object can be handed back.
    auto with = [&](json more) {
        more.update(target);
        return more;
    };

    // A target on a locked layer is passed over and not reported as an error, so the run succeeds
    // with a count of 0 or an empty list.
    EXPECT_EQ(f.run("erase", target), (json{{"erased", 0}}));
    EXPECT_EQ(f.run("move", with({{"delta", {1, 1}}})), (json{{"moved", 0}}));
    EXPECT_EQ(f.run("rotate", with({{"base", {0, 0}}, {"angle", 90}})),
              (json{{"handles", json::array()}}));
    EXPECT_EQ(f.run("scale", with({{"base", {0, 0}}, {"factor", 2}})),
              (json{{"handles", json::array()}}));
    EXPECT_EQ(f.run("mirror", with({{"p1", {0, 0}}, {"p2", {0, 1}}, {"erase", true}})),
              (json{{"handles", json::array()}}));
    EXPECT_TRUE(near(f.line(h)->a, {1, 0}) && near(f.line(h)->b, {2, 0}));
    // Nothing changed, so no step was recorded.
    EXPECT_EQ(f.undo_steps(), 0u);

    // COPY, and MIRROR without erase, leave the source as it is, so the lock does not hold them
    // back.
    const Handles copies = f.handles_of(f.run("copy", with({{"delta", {0, 1}}})));
    const Handles mirrored = f.handles_of(f.run("mirror", with({{"p1", {0, 0}}, {"p2", {0, 1}}})));
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_EQ(mirrored.size(), 1u);
    // The copy keeps the layer name as its source spells it and so lies on the locked layer
    // itself: the lock does not stop an entity being added.
    EXPECT_EQ((*f.drawing().entity(copies[0]))->common.layer, "FIXED");
    EXPECT_TRUE(near(f.line(mirrored[0])->b, {-2, 0}));
}

TEST(ModifyJson, CopiesStayInTheSpaceOfTheirSource) {
    // Model space is current; the source lives in a layout's paper space.
    for (const char* name : {"copy", "rotate", "scale", "mirror"}) {
        Fixture f;
        const Handle model_line = f.add({{0, 0}, {1, 0}});
        const Handle paper_line = f.add({{1, 0}, {2, 0}}, "0", Space::paper("Layout1"));
        // One set of arguments serves the four commands, since each reads its own names and passes
        // over the rest. `copy` makes ROTATE and SCALE add new entities, and MIRROR does so
        // because `erase` is missing. The paper-space line is named first, so made[0] has to be
        // its copy.
        json args = {{"handles", {paper_line.hex(), model_line.hex()}},
                     {"delta", {0, 1}},
                     {"base", {0, 0}},
                     {"angle", 90},
                     {"factor", 2},
                     {"copy", true},
                     {"p1", {0, 0}},
                     {"p2", {0, 1}}};
        const Handles made = f.handles_of(f.run(name, args));
        ASSERT_EQ(made.size(), 2u) << name;
        EXPECT_EQ(f.drawing().space_of(made[0]), Space::paper("Layout1")) << name;
        EXPECT_EQ(f.drawing().space_of(made[1]), Space::model()) << name;
        // The layout holds the source and its copy; the copy of the model line must not have gone
        // there.
        EXPECT_EQ(f.drawing().layouts[0].entities.size(), 2u) << name;
    }
    // In place, a paper-space entity is changed where it is.
    Fixture f;
    const Handle paper_line = f.add({{1, 0}, {2, 0}}, "0", Space::paper("Layout1"));
    EXPECT_EQ(f.run("move", {{"handles", {paper_line.hex()}}, {"delta", {0, 2}}}),
              (json{{"moved", 1}}));
    EXPECT_TRUE(near(f.line(paper_line)->a, {1, 2}));
    EXPECT_EQ(f.drawing().space_of(paper_line), Space::paper("Layout1"));
}

TEST(ModifyJson, TargetsComeFromTheSelectionAndRepeatsCount) {
    Fixture f;
    const Handle a = f.add({{0, 0}, {1, 0}});
    const Handle b = f.add({{0, 1}, {1, 1}});
    f.s.set_selection({a});
    // Without handles the selection is moved, and the selection stays.
    EXPECT_EQ(f.run("move", {{"delta", {1, 0}}}), (json{{"moved", 1}}));
    EXPECT_TRUE(near(f.line(a)->a, {1, 0}));
    // Run with arguments, MOVE leaves the selection standing, where a typed run that reaches its
    // end clears it.
    EXPECT_EQ(f.s.selection(), (Handles{a}));

    // A handle named twice is moved twice; one that names nothing is skipped.
    EXPECT_EQ(f.run("move", {{"handles", {b.hex(), b.hex(), "FFFF"}}, {"delta", {1, 0}}}),
              (json{{"moved", 2}}));
    EXPECT_TRUE(near(f.line(b)->a, {2, 1}));
    // `handles` null gives way to `handle`, an integer handle included.
    EXPECT_EQ(f.run("move", {{"handles", nullptr}, {"handle", b.value}, {"delta", {0, 1}}}),
              (json{{"moved", 1}}));
    EXPECT_TRUE(near(f.line(b)->a, {2, 2}));

    // Erase clears the selection even when it removes nothing; with nothing
    // removed no undo step is recorded.
    const std::size_t steps = f.undo_steps();
    EXPECT_EQ(f.run("erase", {{"handles", {"FFFF"}}}), (json{{"erased", 0}}));
    EXPECT_TRUE(f.s.selection().empty());
    EXPECT_EQ(f.undo_steps(), steps);
    // Selected again because the erase above emptied the selection, although it found nothing to
    // remove.
    f.s.set_selection({b, a});
    EXPECT_EQ(f.run("erase", json::object()), (json{{"erased", 2}}));
    EXPECT_TRUE(f.s.selection().empty());
    EXPECT_TRUE(f.drawing().model.empty());
    // The step bears the command's name, and undoing it brings both lines back at once.
    ASSERT_EQ(f.s.undo()->value_or(""), "Erase");
    EXPECT_EQ(f.drawing().model.size(), 2u);
}

TEST(ModifyJson, BadArgumentsAreReportedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        json args;
        std::string error;
    };
    // The common end of the messages about handles; each case puts the argument's name and the
    // refused value in front of it.
    const std::string hex_words = R"( is not an object handle (a hex string such as "1A2"))";
    // A `delta` that cannot be read as a point is passed over, so the complaint is about the
    // missing `from`. The targets are checked before the other arguments: the MOVE with a bare
    // string for `handles` has no displacement either, yet the message is about the handles.
    const std::vector<Case> cases = {
        {"move", json::object(), "invalid parameters for `move`: `from` ([x, y]) is required"},
        {"move",
         {{"delta", "nowhere"}, {"to", {1, 1}}},
         "invalid parameters for `move`: `from` ([x, y]) is required"},
        {"move", {{"from", {0, 0}}}, "invalid parameters for `move`: `to` ([x, y]) is required"},
        {"copy",
         {{"from", {1}}, {"to", {1, 1}}},
         "invalid parameters for `copy`: `from` ([x, y]) is required"},
        {"rotate", {{"angle", 90}}, "invalid parameters for `rotate`: `base` ([x, y]) is required"},
        {"rotate",
         {{"base", {0, 0}}, {"angle", "90"}},
         "invalid parameters for `rotate`: `angle` (number) is required"},
        {"scale",
         {{"base", {"a", 1}}, {"factor", 2}},
         "invalid parameters for `scale`: `base` ([x, y]) is required"},
        {"scale",
         {{"base", {0, 0}}},
         "invalid parameters for `scale`: `factor` (number) is required"},
        {"scale",
         {{"base", {0, 0}}, {"factor", 0}},
         "invalid parameters for `scale`: factor must be positive"},
        {"scale",
         {{"base", {0, 0}}, {"factor", -2}},
         "invalid parameters for `scale`: factor must be positive"},
        {"mirror", {{"p2", {0, 1}}}, "invalid parameters for `mirror`: `p1` ([x, y]) is required"},
        {"mirror",
         {{"p1", {0, 1}}, {"p2", {0, 1}}},
         "invalid parameters for `mirror`: mirror line points coincide"},
        // Targets are read first.
        {"move",
         {{"handles", "1A2"}},
         R"(`handles` must be an array of object handles, got "1A2")"},
        {"erase", {{"handles", {"1A2", true}}}, "`handles`: true" + hex_words},
        {"rotate", {{"handle", "xyz"}}, R"(`handle`: "xyz")" + hex_words},
        {"copy", {{"handle", -3}, {"delta", {1, 1}}}, "`handle`: -3" + hex_words},
    };
    for (const Case& c : cases) {
        Fixture f;
        const Handle h = f.add({{1, 0}, {2, 0}});
        // The selection is a valid target, so the cases without handles fail because of their
        // other arguments and not for want of something to change.
        f.s.set_selection({h});
        const auto before = f.s.docs[f.s.current].drawing;
        EXPECT_EQ(f.fails(c.name, c.args), c.error) << c.name << " " << c.args.dump();
        // Compares pointers: a refused run has to leave the same drawing object in place, not an
        // equal one.
        EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << c.name;
        EXPECT_EQ(f.s.selection(), (Handles{h})) << c.name;
        EXPECT_EQ(f.undo_steps(), 0u);
    }
}

TEST(ModifyJson, RunningOutOfHandlesHalfWayChangesNothing) {
    // Room for one more handle (none is free below the counter): the first
    // copy is made, the second fails, and the run is taken back whole.
    const std::vector<std::pair<const char*, json>> cases = {
        {"copy", {{"delta", {0, 5}}}},
        {"rotate", {{"base", {0, 0}}, {"angle", 90}, {"copy", true}}},
        {"scale", {{"base", {0, 0}}, {"factor", 2}, {"copy", true}}},
        {"mirror", {{"p1", {0, 0}}, {"p2", {0, 1}}}},
    };
    for (const auto& [name, args] : cases) {
        Fixture f;
        const Handle a = f.add({{1, 0}, {2, 0}});
        const Handle b = f.add({{3, 0}, {4, 0}});
        // Set after the two lines are added, because adding them would use up the room. With the
        // counter one short of the largest 64-bit value, the copy of a takes the last handle and
        // the copy of b finds none.
        make_mut(f.s.docs[f.s.current].drawing).next_handle =
            std::numeric_limits<std::uint64_t>::max() - 1;
        make_mut(f.s.docs[f.s.current].drawing).free_from = std::numeric_limits<std::uint64_t>::max();
        // Just a is selected while a and b are the targets, so a run that replaced the selection
        // with its targets or its copies would be noticed.
        f.s.set_selection({a});
        const auto before = f.s.docs[f.s.current].drawing;
        const std::uint64_t revision = f.s.docs[f.s.current].revision;
        json with_targets = args;
        with_targets["handles"] = {a.hex(), b.hex()};
        EXPECT_EQ(f.fails(name, with_targets), "no handle is left for a new entity") << name;
        // The first copy had already been added when the second failed, so this shows that the
        // drawing from before the run is put back as the same object.
        EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << name;
        EXPECT_EQ(f.drawing().model.size(), 2u) << name;
        EXPECT_EQ(f.s.selection(), (Handles{a})) << name;
        EXPECT_EQ(f.undo_steps(), 0u) << name;
        // The revision has to be as before too, since a run that was taken back counts as no
        // change.
        EXPECT_EQ(f.s.docs[f.s.current].revision, revision) << name;
    }
}

TEST(ModifyJson, WithoutADrawingTheCommandsAreRefused) {
    Session s = Session::empty();
    for (const char* name : {"erase", "move", "copy", "rotate", "scale", "mirror"}) {
        // The arguments are empty, yet the answer is that no drawing is open and not that a
        // parameter is missing: whether a command is available is decided before its arguments are
        // read.
        auto r = s.execute(name, json::object());
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error().text(), "command `" + std::string(name) +
                                        "` is not available right now: no drawing open");
    }
    // The operations themselves refuse too.
    EXPECT_EQ(zendral_engine::cmd::modify::erase(s, {}).error().text(), "no active document");
    EXPECT_EQ(zendral_engine::cmd::modify::transform_entities(s, {}, {}, true).error().text(),
              "no active document");
}

} // namespace
