// Editing a block in place through a reference: opening the edit on placed,
// rotated, scaled, mirrored, nested and paper-space references with the
// refusals that change nothing; the working set; saving and discarding; the
// check after other commands; undo and redo; and the typed commands.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "../../error_text.hpp"
#include "cmd/blocks/refedit.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::block_test::BlockSheet;
using zendral_engine::block_test::ref_kind;
using zendral_engine::edit_test::line_kind;
using zendral_engine::edit_test::near;
using zendral_geom::Vec2;
using zendral_model::Circle;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::Line;
using zendral_model::Space;
using zendral_model::Transparency;
namespace refedit = zendral_engine::cmd::blocks::refedit;

using zendral_geom::kPi;
// The full refusal of the check that follows other commands. The tests meet it in three places: as
// the error of a JSON run, in the typed session's messages, and as the result of `after_command`.
constexpr const char* kOnlyWorkingSet =
    "Only the working set can be edited during REFEDIT (REFSET adds objects, REFCLOSE ends the "
    "edit).";

// Gives a reference a placement of its own. The z factor stays 1 whatever x and y are, and
// `rotation` is in radians.
EntityKind placed(const std::string& block, Vec2 at, double sx, double sy, double rotation) {
    EntityKind kind = ref_kind(block, at);
    Insert* ins = kind.get<Insert>();
    ins->scale = {sx, sy, 1.0};
    ins->rotation = rotation;
    return kind;
}

// Block "Door": two lines and a circle; one reference at (10, 5) turned a
// quarter and scaled 2, so block (1, 0) shows at (10, 7) and block (0, 1) at
// (8, 5); a second reference at the origin; and one line of the drawing.
struct RefEditSheet : BlockSheet {
    Handle door_ref, other_ref, bystander;
    std::vector<Handle> parts; // the block's entities, in store order

    // The placement of `door_ref` takes a block point (x, y) to (10 - 2y, 5 + 2x), and back with x
    // = (Y - 5) / 2 and y = (10 - X) / 2. Most expected coordinates below come from these two.
    // `parts` is read right after the definition is stored, so it holds the handles the block had
    // before an edit.
    RefEditSheet() {
        define("Door", {line_kind({0, 0}, {1, 0}), line_kind({0, 0}, {0, 1}),
                        EntityKind{Circle{{0.5, 0.5, 0}, 0.25}}});
        parts = block("Door")->entities.handles();
        door_ref = add(placed("Door", {10, 5}, 2, 2, kPi / 2));
        other_ref = add(ref_kind("Door", {-20, 0}));
        bystander = line({50, 50}, {60, 50});
    }

    // Aims at `door_ref` unless the test names a target itself, so `objects` can be added without
    // losing the default. The arguments are taken by value because the handle is written into
    // them.
    json open(json args = json::object()) {
        if (!args.contains("handle") && !args.contains("name") && !args.contains("handles"))
            args["handle"] = door_ref.hex();
        return result("refedit", args);
    }
    // May be called only while an edit is open, since the optional is dereferenced unchecked.
    const zendral_model::RefEdit& edit() const { return *drawing().refedit; }
    // Host handles are those of the copies in the drawing; `source` on the same record is the
    // block's entity they came from.
    std::vector<Handle> working() const {
        std::vector<Handle> out;
        for (const auto& w : edit().working) out.push_back(w.host);
        return out;
    }
    // `h` has to be a handle of a line in "Door". The points are in block coordinates, not where a
    // reference shows them.
    std::pair<Vec2, Vec2> block_line(Handle h) const {
        const EntityPtr* e = block("Door")->entities.get(h);
        EXPECT_NE(e, nullptr) << h.hex();
        if (!e) return {};
        const Line* l = (*e)->kind.get<Line>();
        return {l->a.xy(), l->b.xy()};
    }
    // Comparing two of these compares pointers: equal means that the document still holds the same
    // drawing, or got exactly that one back.
    zendral_engine::DrawingPtr snapshot() const { return s.docs[s.current].drawing; }
};

// --- Opening an edit ---

TEST(RefEditOpen, CopiesTheBlockAtTheReferencesPlacementAndHidesIt) {
    RefEditSheet t;
    // Read before opening: the copies take the next free handles in the store order of the block,
    // so their handles can be foretold.
    const std::uint64_t first = t.drawing().next_handle;
    const json r = t.open();

    const json expected_working = {Handle{first}.hex(), Handle{first + 1}.hex(),
                                   Handle{first + 2}.hex()};
    EXPECT_EQ(r, (json{{"block", "Door"},
                       {"insert", t.door_ref.hex()},
                       {"working", expected_working},
                       {"faded", 0}}));
    const std::vector<Handle> work = t.working();
    ASSERT_EQ(work.size(), 3u);
    // Opening also selects the copies, ready for the next command.
    EXPECT_EQ(t.s.selection(), work);

    // With (x, y) shown at (10 - 2y, 5 + 2x), the circle's centre (0.5, 0.5) comes to (9, 6) and
    // its radius doubles from 0.25 to 0.5.
    const auto [a, b] = t.ends(work[0]);
    EXPECT_TRUE(near(a, {10, 5}));
    EXPECT_TRUE(near(b, {10, 7}));
    EXPECT_TRUE(near(t.ends(work[1]).second, {8, 5}));
    const Circle* c = t.kind<Circle>(work[2]);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(near(c->center.xy(), {9, 6}));
    EXPECT_NEAR(c->radius, 0.5, 1e-12);

    // The copies stand in for the edited reference, which would otherwise be drawn underneath
    // them. The other reference of the same block stays visible and goes on showing the stored
    // definition.
    EXPECT_FALSE(t.get(t.door_ref)->common.visible);
    EXPECT_TRUE(t.get(t.other_ref)->common.visible);
    const zendral_model::RefEdit& e = t.edit();
    EXPECT_EQ(e.block, "Door");
    EXPECT_EQ(e.insert, t.door_ref);
    EXPECT_TRUE(e.space.is_model());
    // The earlier visibility is noted on the edit, because the reference is hidden from now on and
    // closing has to put it back.
    EXPECT_TRUE(e.was_visible);
    // The link to the source is what lets a save write each copy back under the handle of its
    // entity in the block.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(e.working[i].source, t.parts[i]);
    // The block itself is not touched while the edit is open.
    EXPECT_EQ(t.block("Door")->entities.handles(), t.parts);
}

TEST(RefEditOpen, ObjectsNotChosenAreFadedCopiesInterleavedInHandleOrder) {
    RefEditSheet t;
    const std::uint64_t first = t.drawing().next_handle;
    // One part is chosen, here by its number instead of hex text. Copies are still made of the
    // other two, in the same run of handles, so the chosen one gets the middle handle, first + 1.
    const json r = t.open({{"handle", t.door_ref.hex()}, {"objects", {t.parts[1].value}}});
    EXPECT_EQ(r["faded"], 2);
    EXPECT_EQ(r["working"], json::array({Handle{first + 1}.hex()}));
    const auto& faded = t.edit().faded;
    ASSERT_EQ(faded.size(), 2u);
    // Each pair is the copy in the drawing first and the block's entity second.
    EXPECT_EQ(faded[0], std::make_pair(Handle{first}, t.parts[0]));
    EXPECT_EQ(faded[1], std::make_pair(Handle{first + 2}, t.parts[2]));
    // Fading is done with the copy's own transparency of 70 percent; the working copy keeps the
    // value of its source.
    for (const auto& [copy, shown] : faded)
        EXPECT_EQ(t.get(copy)->common.transparency, Transparency::of_percent(70));
    EXPECT_EQ(t.get(Handle{first + 1})->common.transparency, Transparency::by_layer());
}

TEST(RefEditOpen, ObjectsArgument) {
    // A null `objects` stands for leaving the argument out. The word "all" counts in any case, but
    // as an element of an array it is read as a handle and refused. A well-formed handle that the
    // block does not hold is an error too, not skipped.
    const struct {
        json objects;
        std::string outcome; // the working count, or the error
    } cases[] = {
        {nullptr, "3"},
        {"ALL", "3"},
        {json::array({"all"}), "invalid parameters for `refedit`: `objects`: \"all\" is not an object handle"},
        {json::array(), "invalid parameters for `refedit`: `objects` is empty"},
        {json::array({-1}), "invalid parameters for `refedit`: `objects`: -1 is not an object handle"},
        {json::array({"FFFF"}), "invalid parameters for `refedit`: object FFFF is not in block \"Door\""},
        {5, "invalid parameters for `refedit`: `objects` must be \"all\" or an array of handles, got 5"},
        {"some", "invalid parameters for `refedit`: `objects` must be \"all\" or an array of handles, got \"some\""},
    };
    for (const auto& c : cases) {
        RefEditSheet t;
        json args = {{"handle", t.door_ref.hex()}};
        if (!c.objects.is_null()) args["objects"] = c.objects;
        const auto before = t.snapshot();
        auto r = t.s.execute("refedit", args);
        // `outcome` serves both ways: the number of working copies when the edit opens, the error
        // text when it does not, and then the drawing must be untouched too.
        if (r) {
            EXPECT_EQ(std::to_string(r->get()["working"].size()), c.outcome) << c.objects.dump();
        } else {
            EXPECT_EQ(r.error().text(), c.outcome) << c.objects.dump();
            EXPECT_EQ(t.snapshot(), before) << c.objects.dump();
        }
    }
    // Repeats count once.
    RefEditSheet t;
    // The same part is given once as hex text and once as a number; both forms name one entity, so
    // one copy works and two are faded.
    const json r = t.open({{"handle", t.door_ref.hex()},
                           {"objects", {t.parts[0].hex(), t.parts[0].value}}});
    EXPECT_EQ(r["working"].size(), 1u);
    EXPECT_EQ(r["faded"], 2);
}

TEST(RefEditOpen, PlacementsThatCanAndCannotBeUndone) {
    const char* refused = "invalid parameters for `refedit`: the reference must be scaled equally "
                          "in X and Y (and not flat) to be edited in place";
    // Saving takes the objects back through the inverse of the placement, so it has to exist, and
    // the two factors must agree in size. Signs may differ: 2 and -2 open, 2 and 2.0000001 do not.
    // Equal factors alone are not enough, as the zero, tiny and infinite rows show.
    const struct {
        double sx, sy, rotation;
        bool opens;
    } cases[] = {
        {2, -2, 0, true},
        {-1, 1, 0, true}, // mirrored
        {1, 1, kPi / 2, true},
        {2, 2.0000001, 0, false},
        {0, 0, 0, false},
        {1e-7, 1e-7, 0, false}, // determinant 1e-14
        {INFINITY, INFINITY, 0, false},
    };
    for (const auto& c : cases) {
        RefEditSheet t;
        // A third reference of "Door", given by handle, because `open` would fall back to the
        // evenly scaled one.
        const Handle h = t.add(placed("Door", {1, 1}, c.sx, c.sy, c.rotation));
        const std::string r = t.run("refedit", {{"handle", h.hex()}});
        if (c.opens) {
            EXPECT_TRUE(t.drawing().refedit) << c.sx << " " << c.sy << ": " << r;
        } else {
            EXPECT_EQ(r, refused) << c.sx << " " << c.sy;
            EXPECT_FALSE(t.drawing().refedit);
        }
    }
}

TEST(RefEditOpen, Refusals) {
    RefEditSheet t;
    t.define("Xr", {line_kind({0, 0}, {1, 1})});
    {
        // The stored definition is copied, changed and put back under its key. A path is what
        // makes it an external reference.
        auto xr = std::make_shared<zendral_model::Block>(*t.block("Xr"));
        xr->path = "other.dwg";
        t.setup().blocks["Xr"] = xr;
    }
    t.define("*U1", {line_kind({0, 0}, {1, 1})});
    // Three references that can be found but not edited: to an external block, to one with a
    // generated name, and to a name without a definition. Each has its own message.
    const Handle xref = t.add(ref_kind("Xr"));
    const Handle anon = t.add(ref_kind("*U1"));
    const Handle missing = t.add(ref_kind("Gone"));
    const struct {
        json args;
        // The line `bystander` and an empty list give the same text, since neither yields a
        // reference. A `name` that matches nothing is not rescued by the good handle beside it.
        std::string error;
    } cases[] = {
        {{{"handles", {t.bystander.hex()}}}, "invalid parameters for `refedit`: select a block reference"},
        {{{"handles", json::array()}}, "invalid parameters for `refedit`: select a block reference"},
        {{{"handle", "ZZ"}}, "`handle`: \"ZZ\" is not an object handle (a hex string such as \"1A2\")"},
        // `name` alone decides.
        {{{"name", "Nothing"}, {"handles", {t.door_ref.hex()}}}, "invalid parameters for `refedit`: select a block reference"},
        {{{"handle", missing.hex()}}, "invalid parameters for `refedit`: block \"Gone\" not found"},
        {{{"handle", xref.hex()}}, "invalid parameters for `refedit`: \"Xr\" is an external reference: editing it in place would write its source drawing, which is not available yet. Open it with XOPEN, edit and save it, then reload."},
        {{{"handle", anon.hex()}}, "invalid parameters for `refedit`: \"*U1\" is generated geometry and can't be edited in place"},
    };
    for (const auto& c : cases) {
        const auto before = t.snapshot();
        EXPECT_EQ(t.run("refedit", c.args), c.error) << c.args.dump();
        EXPECT_EQ(t.snapshot(), before);
    }
    // Without arguments the command turns to the selection, so it is cleared to make sure that
    // nothing is found.
    t.s.set_selection({});
    EXPECT_EQ(t.run("refedit", json::object()), "invalid parameters for `refedit`: select a block reference");
}

TEST(RefEditOpen, TargetsPassOverOtherObjectsAndANameFindsTheFirstReference) {
    RefEditSheet t;
    // The line comes first and is passed over. Of the two references the first in the selection is
    // taken, although `door_ref` was added to the drawing earlier.
    t.s.set_selection({t.bystander, t.other_ref, t.door_ref});
    EXPECT_EQ(t.result("refedit", json::object())["insert"], t.other_ref.hex());

    RefEditSheet n;
    // The name matches in any case and outweighs the handle given with it; `door_ref` is the first
    // "Door" in the drawing.
    EXPECT_EQ(n.result("refedit", {{"name", "dOOR"}, {"handle", n.other_ref.hex()}})["insert"],
              n.door_ref.hex());
}

TEST(RefEditOpen, ASecondEditIsRefused) {
    RefEditSheet t;
    t.define("Window", {line_kind({0, 0}, {2, 0})});
    const Handle window = t.add(ref_kind("Window", {30, 0}));
    t.open();
    const char* refused =
        "invalid parameters for `refedit`: a reference is already being edited; finish with REFCLOSE";
    // The last of these is a working copy, a plain line. It gets the same message, so the open
    // edit is checked before the target is looked at.
    for (Handle h : {window, t.other_ref, t.working()[0]})
        EXPECT_EQ(t.run("refedit", {{"handle", h.hex()}}), refused) << h.hex();
}

TEST(RefEditOpen, AnEmptyBlockOpensWithNothingToEdit) {
    RefEditSheet t;
    t.define("Empty", {});
    const Handle h = t.add(ref_kind("Empty"));
    // The edit opens even with no objects, so that something can be drawn into an empty block. Its
    // reference is hidden as usual.
    const json r = t.open({{"handle", h.hex()}});
    EXPECT_EQ(r["working"], json::array());
    EXPECT_EQ(r["faded"], 0);
    EXPECT_FALSE(t.get(h)->common.visible);
}

TEST(RefEditOpen, AReferenceInALayoutGetsItsCopiesThere) {
    RefEditSheet t;
    const Space paper = Space::paper("Layout1");
    const Handle h = t.add(ref_kind("Door", {3, 3}), paper);
    const std::size_t model_count = t.count();
    // The copies go into the space of the reference, not into model space: the layout goes from 1
    // entity to 4, the reference and its three copies.
    t.open({{"handle", h.hex()}});
    EXPECT_EQ(t.count(), model_count);
    EXPECT_EQ(t.count(paper), 4u);
    EXPECT_EQ(t.edit().space, paper);
    for (Handle w : t.working()) EXPECT_EQ(t.drawing().space_of(w), paper);

    // Discarding removes the copies from the layout as well and shows the reference again.
    EXPECT_EQ(t.result("refclose", {{"option", "discard"}})["saved"], false);
    EXPECT_EQ(t.count(paper), 1u);
    EXPECT_TRUE(t.get(h)->common.visible);
}

TEST(RefEditOpen, NestedReferencesAreCopiedAndSavedLikeAnyEntity) {
    RefEditSheet t;
    // "Frame" holds a reference of "Door" at (4, 0); Frame is placed at
    // (100, 0) turned a quarter, so the nested door shows at (100, 4).
    t.define("Frame", {ref_kind("Door", {4, 0}), line_kind({0, 0}, {8, 0})});
    // This placement takes a block point (x, y) to (100 - y, x). The nested reference at (4, 0) is
    // copied as a reference, not as its contents, and takes on the quarter turn.
    const Handle frame = t.add(placed("Frame", {100, 0}, 1, 1, kPi / 2));
    t.open({{"handle", frame.hex()}});
    const Handle nested = t.working()[0];
    const Insert* copy = t.kind<Insert>(nested);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(near(copy->insert.xy(), {100, 4}));
    EXPECT_NEAR(copy->rotation, kPi / 2, 1e-12);

    // Moved in the drawing by (0, 1): in the block that is (1, 0) further along.
    t.result("move", {{"handles", {nested.hex()}}, {"delta", {0, 1}}});
    EXPECT_EQ(t.result("refclose", json::object())["objects"], 2);
    const EntityPtr* saved = t.block("Frame")->entities.get(t.block("Frame")->entities.handles()[0]);
    ASSERT_NE(saved, nullptr);
    const Insert* back = (*saved)->kind.get<Insert>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->block, "Door");
    EXPECT_TRUE(near(back->insert.xy(), {5, 0}, 1e-9));
    EXPECT_NEAR(back->rotation, 0.0, 1e-9);
}

TEST(RefEditOpen, LayersMadeForTheCopiesGoAgainWhenTheEditIsDiscarded) {
    for (const bool save : {false, true}) {
        RefEditSheet t;
        t.define("Sign", {line_kind({0, 0}, {1, 0})});
        {
            // Gives the block's line a layer that the drawing has no entry for. The definition is
            // copied first and then replaced whole.
            auto sign = std::make_shared<zendral_model::Block>(*t.block("Sign"));
            const Handle part = sign->entities.handles()[0];
            sign->entities.modify(part, [](Entity& e) { e.common.layer = "Signage"; });
            t.setup().blocks["Sign"] = sign;
        }
        const Handle h = t.add(ref_kind("Sign"));
        ASSERT_EQ(t.drawing().layer("Signage"), nullptr);
        t.open({{"handle", h.hex()}});
        // Opening puts an entity on "Signage" into the drawing, so the layer has to exist by then.
        // After a save it stays; after a discard it must leave no trace.
        EXPECT_NE(t.drawing().layer("Signage"), nullptr);
        t.result("refclose", {{"save", save}});
        EXPECT_EQ(t.drawing().layer("Signage") != nullptr, save) << save;
    }
}

// --- The working set ---

TEST(RefSet, ListsAddsAndRemoves) {
    RefEditSheet t;
    t.open({{"handle", t.door_ref.hex()}, {"objects", {t.parts[0].hex()}}});
    const Handle work = t.working()[0];
    const Handle fade1 = t.edit().faded[0].first;
    const auto before = t.snapshot();
    // Without handles REFSET just reports. It must not even replace the drawing, or a query would
    // count as a change.
    EXPECT_EQ(t.result("refset", json::object()),
              (json{{"working", {work.hex()}}, {"added", 0}, {"removed", 0}}));
    EXPECT_EQ(t.snapshot(), before);

    // The reference itself and members count nothing; the bystander joins as
    // it is, where it is.
    const std::uint64_t next = t.drawing().next_handle;
    // Four handles are given and two count. `bystander` joins under its own handle. The faded copy
    // is replaced by a new working copy with the next free handle, which is why `fade1` no longer
    // exists afterwards.
    const json r = t.result(
        "refset", {{"add", {t.door_ref.hex(), work.hex(), t.bystander.hex(), fade1.hex()}}});
    EXPECT_EQ(r["added"], 2);
    EXPECT_EQ(r["working"], (json{work.hex(), t.bystander.hex(), Handle{next}.hex()}));
    EXPECT_EQ(t.get(fade1), nullptr);
    EXPECT_EQ(t.drawing().model.handles().back(), Handle{next}) << "on top of the draw order";
    // The new copy stays tied to the same entity of the block, so a save writes to that one
    // instead of adding another.
    EXPECT_EQ(t.edit().working.back().source, t.parts[1]);
    EXPECT_EQ(t.get(Handle{next})->common.transparency, Transparency::by_layer());
    // Two parts were faded when the edit opened; one of them has just become a working copy.
    EXPECT_EQ(t.edit().faded.size(), 1u);

    // Removing the bystander leaves it in the drawing as it is.
    const EntityPtr bystander = *t.drawing().entity(t.bystander);
    EXPECT_EQ(t.result("refset", {{"handles", {t.bystander.hex()}}, {"mode", "Remove"}})["removed"], 1);
    // The entity pointer itself is compared: taking an object out drops it from the list without
    // rewriting it. It did not come from the block, so no faded copy takes its place.
    EXPECT_EQ(*t.drawing().entity(t.bystander), bystander);
}

TEST(RefSet, AnEditedMemberTakenOutAndBackKeepsItsEdits) {
    RefEditSheet t;
    t.open();
    const Handle work = t.working()[0];
    t.result("move", {{"handles", {work.hex()}}, {"delta", {1, 0}}});
    // The moved copy is replaced by a faded one that shows the edited place, (11, 5), and not the
    // block's line at (10, 5). The edited state is held in `kept` under the block's handle, since
    // the block must not change before a save.
    const json removed = t.result("refset", {{"remove", {work.hex()}}});
    EXPECT_EQ(removed["removed"], 1);
    EXPECT_EQ(t.get(work), nullptr);
    const auto [copy, shown] = t.edit().faded.back();
    EXPECT_EQ(shown, t.parts[0]);
    EXPECT_EQ(t.get(copy)->common.transparency, Transparency::of_percent(70));
    EXPECT_TRUE(near(t.ends(copy).first, {11, 5}));
    ASSERT_EQ(t.edit().kept.size(), 1u);
    EXPECT_EQ(t.edit().kept[0].handle, t.parts[0]);

    // Adding the faded copy back uses up the `kept` entry. A copy read afresh from the block would
    // stand at (10, 5) to (10, 7), and the move by (1, 0) would be lost.
    t.result("refset", {{"add", {copy.hex()}}});
    EXPECT_TRUE(t.edit().kept.empty());
    EXPECT_TRUE(near(t.ends(t.working().back()).first, {11, 5}));
    EXPECT_TRUE(near(t.ends(t.working().back()).second, {11, 7}));
}

TEST(RefSet, ModeDecidesWhereHandlesGo) {
    const struct {
        json mode;
        bool removes;
    } cases[] = {{"Remove", true}, {"r", true}, {"delete", false}, {"", false}, {3, false}};
    for (const auto& c : cases) {
        RefEditSheet t;
        t.open();
        const Handle work = t.working()[1];
        const json r = t.result("refset", {{"handles", {work.hex()}}, {"mode", c.mode}});
        EXPECT_EQ(r["removed"], c.removes ? 1 : 0) << c.mode.dump();
        EXPECT_EQ(r["working"].size(), c.removes ? 2u : 3u) << c.mode.dump();
    }
}

TEST(RefSet, RefusalsChangeNothing) {
    RefEditSheet t;
    t.open({{"handle", t.door_ref.hex()}, {"objects", {t.parts[0].hex()}}});
    const Handle fade = t.edit().faded[0].first;
    // The last two rows mix good and bad handles. One bad handle refuses the whole call, so
    // `bystander` must not have joined, and a valid `add` does not go through next to a failing
    // `remove`. A faded copy belongs to the edit but is no member of the working set.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"add", "1F"}}, "invalid parameters for `refset`: `add` must be an array of object handles, got \"1F\""},
        {{{"remove", {true}}}, "invalid parameters for `refset`: `remove`: true is not an object handle"},
        {{{"handles", {1.5}}}, "invalid parameters for `refset`: `handles`: 1.5 is not an object handle"},
        {{{"add", {t.bystander.hex(), "FFFFF"}}}, "invalid parameters for `refset`: no object FFFFF"},
        {{{"add", {t.bystander.hex()}}, {"remove", {t.working()[0].hex(), fade.hex()}}},
         "invalid parameters for `refset`: object " + fade.hex() + " is not in the working set"},
    };
    for (const auto& c : cases) {
        const auto before = t.snapshot();
        EXPECT_EQ(t.run("refset", c.args), c.error) << c.args.dump();
        EXPECT_EQ(t.snapshot(), before);
    }

    // Turning a faded copy into a working one needs the block's definition, so its absence is
    // reported together with the way out.
    t.setup().blocks.erase("Door");
    EXPECT_EQ(t.run("refset", {{"add", {fade.hex()}}}),
              "invalid parameters for `refset`: block \"Door\" is gone; REFCLOSE Discard");
    auto& edit = *t.setup().refedit;
    // A scale of zero on both axes has no inverse. Now even the plain listing is refused, and it
    // is the transform that is reported although the definition is still gone.
    edit.xform = zendral_geom::Mat3::scale(0, 0);
    EXPECT_EQ(t.run("refset", json::object()),
              "invalid parameters for `refset`: the reference can't be inverted");
}

TEST(RefSet, AnObjectOfAnotherLayoutIsTakenIntoTheBlockOnSave) {
    RefEditSheet t;
    const Handle paper_line = t.line({0, 0}, {0, 2}, Space::paper("Layout1"));
    t.open();
    // Joining does not move the object: until the save it stays in its layout, while the edit
    // itself is in model space.
    t.result("refset", {{"add", {paper_line.hex()}}});
    EXPECT_EQ(t.drawing().space_of(paper_line), Space::paper("Layout1"));
    // Three copies and the line make 4. The line leaves the layout and becomes the block's last
    // entity, as it has no source to go back to. Its points go through the same inverse although
    // it lies in another space: (0, 0) gives x = (0 - 5) / 2 = -2.5 and y = (10 - 0) / 2 = 5.
    EXPECT_EQ(t.result("refclose", json::object())["objects"], 4);
    EXPECT_EQ(t.get(paper_line), nullptr);
    const Handle last = t.block("Door")->entities.handles().back();
    // Host (0, 2) back through the quarter turn and the scale of 2: (-1.5, 5).
    const auto [a, b] = t.block_line(last);
    EXPECT_TRUE(near(a, {-2.5, 5}));
    EXPECT_TRUE(near(b, {-1.5, 5}));
}

TEST(RefSet, NotAvailableWithoutAnEdit) {
    RefEditSheet t;
    for (const char* cmd : {"refset", "refclose"}) {
        EXPECT_EQ(t.run(cmd, json::object()),
                  std::string("command `") + cmd +
                      "` is not available right now: no block reference is being edited (REFEDIT)");
    }
    // `editing` returns the reason against running the command, so an empty result is the good
    // case and means that an edit is open.
    EXPECT_EQ(zendral_engine::tests::reason_text(refedit::editing(t.s)),
              std::optional<std::string>("no block reference is being edited (REFEDIT)"));
    t.open();
    EXPECT_EQ(refedit::editing(t.s), std::nullopt);
}

// --- Saving and discarding ---

TEST(RefClose, SavingWithoutChangesKeepsTheBlockAsItWas) {
    RefEditSheet t;
    const auto old_block = t.block("Door")->entities.handles();
    t.open();
    const std::size_t host_count = t.count();
    EXPECT_EQ(t.result("refclose", json::object()),
              (json{{"block", "Door"}, {"saved", true}, {"objects", 3}}));
    // The entities keep both their handles and their order, so a save without edits does not
    // renumber the block.
    EXPECT_EQ(t.block("Door")->entities.handles(), old_block);
    const auto [a, b] = t.block_line(t.parts[0]);
    // The points have gone out through the placement and back through its inverse, hence the
    // tolerance.
    EXPECT_TRUE(near(a, {0, 0}, 1e-12));
    EXPECT_TRUE(near(b, {1, 0}, 1e-12));
    // Counted while the edit was open, so closing takes away exactly the three copies. They were
    // also the selection, which would otherwise name objects that are gone.
    EXPECT_EQ(t.count(), host_count - 3);
    EXPECT_FALSE(t.drawing().refedit);
    EXPECT_TRUE(t.get(t.door_ref)->common.visible);
    EXPECT_TRUE(t.s.selection().empty());
}

TEST(RefClose, SaveWritesEditsErasuresAndNewObjectsIntoTheBlock) {
    RefEditSheet t;
    t.open();
    const std::vector<Handle> work = t.working();
    // A host shift of (2, 0) is (0, -1) in the block, because y = (10 - X) / 2: the start at (10,
    // 5) goes to (12, 5), and (0, 0) becomes (0, -1).
    t.result("move", {{"handles", {work[0].hex()}}, {"delta", {2, 0}}});
    t.result("erase", {{"handles", {work[2].hex()}}});
    const Handle drawn = t.handle_of(t.result("line", {{"points", {{10, 5}, {12, 5}}}})["handles"][0]);
    EXPECT_EQ(t.edit().working.back().host, drawn) << "a new object joins the working set";
    // An empty `source` marks an object that the block does not have yet; the save has to give it
    // a handle there.
    EXPECT_FALSE(t.edit().working.back().source);

    // Read just before the save: the drawn line enters the block under a fresh handle, not under
    // the one it had in the drawing.
    const std::uint64_t next = t.drawing().next_handle;
    EXPECT_EQ(t.result("refclose", {{"option", "Save"}})["objects"], 3);
    const auto handles = t.block("Door")->entities.handles();
    // The two survivors keep their handles and places, the erased circle is gone, and the new line
    // is appended: 3 objects.
    EXPECT_EQ(handles, (std::vector<Handle>{t.parts[0], t.parts[1], Handle{next}}));
    EXPECT_TRUE(near(t.block_line(t.parts[0]).first, {0, -1}));
    // Host (10, 5)–(12, 5) is block (0, 0)–(0, -1).
    EXPECT_TRUE(near(t.block_line(Handle{next}).second, {0, -1}));
    EXPECT_EQ(t.get(drawn), nullptr);
    // Every reference of the block names it, so the other one shows the same.
    EXPECT_EQ(t.kind<Insert>(t.other_ref)->block, "Door");
    EXPECT_EQ((*t.drawing().block("Door"))->entities.size(), 3u);
}

TEST(RefClose, DiscardLeavesTheBlockAndKeepsObjectsDrawnDuringTheEdit) {
    RefEditSheet t;
    // The pointer to the definition is kept, so the check below asks for the same block and not
    // for one that was rebuilt alike.
    const auto block_before = *t.drawing().block("Door");
    t.open();
    t.result("erase", {{"handles", {t.working()[0].hex()}}});
    const Handle drawn = t.handle_of(t.result("line", {{"points", {{0, 0}, {1, 1}}}})["handles"][0]);
    EXPECT_EQ(t.result("refclose", {{"save", false}}),
              (json{{"block", "Door"}, {"saved", false}, {"objects", 0}}));
    EXPECT_EQ(*t.drawing().block("Door"), block_before);
    // The line had joined the working set, but it did not come from the block. Discarding removes
    // the copies and leaves such an object where it was drawn.
    EXPECT_NE(t.get(drawn), nullptr);
    EXPECT_TRUE(t.get(t.door_ref)->common.visible);
    // Two references, `bystander` and the drawn line.
    EXPECT_EQ(t.count(), 4u);
}

TEST(RefClose, OptionsAndTheirRefusals) {
    const struct {
        json args;
        std::string outcome; // "saved", "discarded" or the error
    } cases[] = {
        {{{"option", "S"}}, "saved"},
        {{{"option", "discard"}}, "discarded"},
        {{{"option", "Dx"}}, "discarded"},
        {{{"option", "x"}}, "invalid parameters for `refclose`: unknown option \"x\" (save or discard)"},
        {{{"option", ""}}, "invalid parameters for `refclose`: unknown option \"\" (save or discard)"},
        {{{"option", 1}, {"save", false}}, "discarded"},
        {{{"save", false}}, "discarded"},
        {{{"save", "no"}}, "saved"},
        {json::object(), "saved"},
    };
    for (const auto& c : cases) {
        RefEditSheet t;
        t.open();
        auto r = t.s.execute("refclose", c.args);
        const std::string got = !r ? r.error().text() : r->get()["saved"] == true ? "saved" : "discarded";
        EXPECT_EQ(got, c.outcome) << c.args.dump();
        // The edit has to be closed after either outcome and still open after a refusal, so that a
        // mistyped option does not lose the work.
        EXPECT_EQ(t.drawing().refedit.has_value(), !r.ok()) << c.args.dump();
    }
}

TEST(RefClose, ASelfReferenceRefusesSaveButDiscardCloses) {
    RefEditSheet t;
    t.open();
    // A new reference to "Door" joins the working set like any drawn object. Saving it would make
    // the block contain itself, so the save is refused with the edit left as it was; discarding
    // never writes the block and can still close.
    const Handle self = t.handle_of(
        t.result("insert", {{"name", "Door"}, {"at", {40, 40}}})["handle"]);
    ASSERT_EQ(t.edit().working.back().host, self);
    const auto before = t.snapshot();
    EXPECT_EQ(t.run("refclose", json::object()),
              "invalid parameters for `refclose`: Block \"Door\" would reference itself; remove "
              "that reference or use REFCLOSE Discard.");
    EXPECT_EQ(t.snapshot(), before);
    EXPECT_EQ(t.result("refclose", {{"option", "d"}})["saved"], false);
}

TEST(RefClose, SaveRefusalsKeepTheEditOpen) {
    RefEditSheet t;
    t.open();
    // A zero X factor makes the placement flat, so the objects can't be taken back into the block.
    t.setup().refedit->xform = zendral_geom::Mat3::scale(0, 1);
    EXPECT_EQ(t.run("refclose", json::object()),
              "invalid parameters for `refclose`: the reference can't be inverted; use REFCLOSE "
              "Discard");
    // The flat transform is still in place, yet the missing block is what gets reported: the
    // definition is looked up before the inverse is needed.
    t.setup().blocks.erase("Door");
    EXPECT_EQ(t.run("refclose", json::object()),
              "invalid parameters for `refclose`: block \"Door\" is gone; use REFCLOSE Discard");
    EXPECT_TRUE(t.drawing().refedit);
    // Discarding needs neither the definition nor the inverse, so it is the way out of both
    // states.
    EXPECT_TRUE(t.result("refclose", {{"option", "discard"}}).is_object());
}

TEST(RefClose, ReplacesTheDefinitionUnderItsOwnKey) {
    RefEditSheet t;
    t.define("gate", {line_kind({0, 0}, {3, 0})});
    const Handle gate = t.add(ref_kind("gate"));
    t.open({{"handle", gate.hex()}});
    // The edit now spells the name differently from the key of the block table. The save has to
    // find "gate" in any case and write under that key; writing under the edit's own spelling
    // would leave two definitions.
    t.setup().refedit->block = "GATE";
    t.result("erase", {{"handles", {t.working()[0].hex()}}});
    // Erasing the one line empties the block. The definition stays, since a reference still names
    // it.
    EXPECT_EQ(t.result("refclose", json::object())["objects"], 0);
    EXPECT_EQ(t.block_keys(), (std::vector<std::string>{"Door", "gate"}));
    EXPECT_TRUE(t.block("gate")->entities.empty());
}

// --- The check after other commands ---

TEST(RefEditHook, ChangingAnObjectOutsideTheWorkingSetIsUndoneWhole) {
    RefEditSheet t;
    t.open();
    const auto before = t.snapshot();
    const std::size_t steps = t.s.docs[t.s.current].undo.size();
    // One target is a member and one is not. The command runs and is then taken back as a whole,
    // so the working copy must not keep the new layer either, and no undo step may be left.
    EXPECT_EQ(t.run("properties.set",
                    {{"handles", {t.working()[0].hex(), t.bystander.hex()}}, {"layer", "Moved"}}),
              kOnlyWorkingSet);
    EXPECT_EQ(t.snapshot(), before);
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps);

    // The working copy alone may change.
    EXPECT_TRUE(t.s.execute("properties.set", {{"handles", {t.working()[0].hex()}}, {"layer", "Moved"}}));
    EXPECT_EQ(t.get(t.working()[0])->common.layer, "Moved");
}

// MOVE and ERASE of an object outside the working set are refused as every
// other change is: the whole command is undone with the message, typed or
// run with JSON, working copies included; nothing is skipped without a word.
TEST(RefEditHook, MoveAndEraseOutsideTheWorkingSetFailWhole) {
    for (const char* command : {"erase", "move"}) {
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(command) + (typed ? " typed" : " with JSON"));
            RefEditSheet t;
            t.open();
            const auto before = t.snapshot();
            const std::size_t steps = t.s.docs[t.s.current].undo.size();
            const std::vector<Handle> targets{t.working()[0], t.bystander};
            if (typed) {
                // Opening leaves the working copies selected. The selection is cleared so that the
                // typed command asks for its objects and gets exactly the mixed pair.
                t.s.set_selection({});
                t.type({command});
                ASSERT_TRUE(t.s.input(Input{Input::Selection{targets}}).ok());
                // Enter ends the selection. ERASE then runs at once, while MOVE still needs its
                // two points.
                t.type({""});
                if (std::string(command) == "move") t.type({"0,0", "5,5"});
                EXPECT_TRUE(t.said(kOnlyWorkingSet));
                EXPECT_EQ(t.h.prompt(), "Command:");
            } else {
                json args = {{"handles", {targets[0].hex(), targets[1].hex()}}};
                if (std::string(command) == "move") args["delta"] = {5, 5};
                EXPECT_EQ(t.run(command, args), kOnlyWorkingSet);
            }
            EXPECT_EQ(t.snapshot(), before);
            // The number of undo steps is compared too: a refused command must not leave an empty
            // step that the user would have to undo.
            EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps);
        }
    }

    // The working copies alone may go.
    RefEditSheet t;
    t.open();
    const Handle work = t.working()[0];
    const auto [a, b] = t.ends(work);
    t.result("move", {{"handles", {work.hex()}}, {"delta", {5, 5}}});
    EXPECT_TRUE(near(t.ends(work).first, a + Vec2{5, 5}));
    t.result("erase", {{"handles", {work.hex()}}});
    EXPECT_EQ(t.get(work), nullptr);
}

TEST(RefEditHook, FadedCopiesAndTheReferenceMayChangeAndDoNotReachTheBlock) {
    RefEditSheet t;
    t.open({{"handle", t.door_ref.hex()}, {"objects", {t.parts[0].hex()}}});
    const Handle fade = t.edit().faded[0].first;
    // Faded copies and the hidden reference are outside the working set, yet changing them is
    // allowed, as they belong to the edit. The save does not read the faded copy, so the block's
    // entity keeps layer "0".
    EXPECT_TRUE(t.s.execute("properties.set", {{"handles", {fade.hex(), t.door_ref.hex()}}, {"layer", "X"}}));
    EXPECT_EQ(t.get(fade)->common.layer, "X");
    t.result("refclose", json::object());
    EXPECT_EQ((*t.block("Door")->entities.get(t.parts[1]))->common.layer, "0");
}

TEST(RefEditHook, CopiesOfWorkingObjectsJoinTheWorkingSet) {
    RefEditSheet t;
    t.open();
    const std::uint64_t next = t.drawing().next_handle;
    t.result("copy", {{"handles", {t.working()[0].hex()}}, {"delta", {0, 3}}});
    // What a command creates during the edit is added at the end of the working set, so the save
    // writes the three parts and the copy, 4 objects.
    EXPECT_EQ(t.working().back(), Handle{next});
    EXPECT_EQ(t.result("refclose", json::object())["objects"], 4);
}

TEST(RefEditHook, WhatItLeavesAlone) {
    RefEditSheet t;
    const auto plain = t.snapshot();
    // No edit before the command.
    t.setup().model.remove(t.bystander);
    EXPECT_EQ(refedit::after_command(t.s, plain, "erase"), std::nullopt);
    EXPECT_EQ(t.get(t.bystander), nullptr);

    RefEditSheet u;
    u.open();
    const auto open = u.snapshot();
    u.setup().model.remove(u.bystander);
    const auto changed = u.snapshot();
    // Commands of the edit, rows that are not undoable and unknown names.
    for (const char* name : {"refset", "refclose", "refedit", "zoom", "nonesuch"}) {
        EXPECT_EQ(refedit::after_command(u.s, open, name), std::nullopt) << name;
        EXPECT_EQ(u.snapshot(), changed) << name;
    }
    EXPECT_EQ(refedit::after_command(u.s, open, "erase"), kOnlyWorkingSet);
    EXPECT_EQ(u.snapshot(), open);
}

// --- Undo and redo ---

TEST(RefEditUndo, EachCommandIsOneStep) {
    RefEditSheet t;
    const auto start = t.snapshot();
    t.open();
    // One step takes back everything that opening did: the copies, the hidden reference and the
    // edit itself.
    t.result("u", json::object());
    EXPECT_FALSE(t.drawing().refedit);
    EXPECT_TRUE(t.get(t.door_ref)->common.visible);
    EXPECT_EQ(t.count(), start->model.size());
    t.result("redo", json::object());
    EXPECT_TRUE(t.drawing().refedit);
    EXPECT_EQ(t.working().size(), 3u);

    t.result("erase", {{"handles", {t.working()[0].hex()}}});
    t.result("refclose", json::object());
    EXPECT_EQ(t.block("Door")->entities.size(), 2u);
    t.result("u", json::object());
    ASSERT_TRUE(t.drawing().refedit) << "undoing the save reopens the edit";
    // The block has its third entity again, while the erase inside the edit still stands. The
    // working list counts 3 nevertheless: an erased member keeps its entry, and that is how
    // undoing the erase finds it in place.
    EXPECT_EQ(t.block("Door")->entities.size(), 3u);
    EXPECT_EQ(t.working().size(), 3u);
    t.result("u", json::object());
    EXPECT_EQ(t.working().size(), 3u);
    EXPECT_NE(t.get(t.working()[0]), nullptr) << "the erase is undone";
}

// --- Typed ---

TEST(RefEditTyped, PickedAtThePromptOrPreselected) {
    RefEditSheet t;
    t.s.set_selection({});
    t.type({"refedit"});
    EXPECT_EQ(t.h.prompt(), "REFEDIT Select reference:");
    // A single pick opens the edit; no Enter is needed to end the selection.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.door_ref}}}).ok());
    EXPECT_TRUE(t.drawing().refedit);
    EXPECT_TRUE(t.s.selection().empty()) << "picked at the prompt: cleared";
    // The empty line accepts the offered <Save>.
    t.type({"refclose", ""});
    EXPECT_TRUE(t.said("Reference changes saved."));
    EXPECT_FALSE(t.drawing().refedit);

    // With a reference already selected the prompt is skipped and the edit opens straight away.
    t.s.set_selection({t.door_ref});
    t.type({"refedit"});
    EXPECT_TRUE(t.drawing().refedit);
    EXPECT_EQ(t.s.selection(), t.working()) << "preselected: the working copies stay selected";
}

TEST(RefEditTyped, RefsetRemovesAndAdds) {
    RefEditSheet t;
    t.open();
    const std::vector<Handle> work = t.working();
    // Cleared because opening selects the three copies and a preselection would be taken in place
    // of the picks below.
    t.s.set_selection({});
    t.type({"refset"});
    EXPECT_EQ(t.h.prompt(), "REFSET Enter an option [Add/Remove] <Add>");
    t.type({"R"});
    EXPECT_EQ(t.h.prompt(), "REFSET Select objects to remove:");
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{work[0], work[1]}}}).ok());
    // Here several objects may be picked, so Enter is needed to finish. Two of the three copies
    // leave, and the circle remains.
    t.type({""});
    EXPECT_TRUE(t.said("1 object(s) in the working set."));
    EXPECT_EQ(t.working(), (std::vector<Handle>{work[2]}));
    EXPECT_TRUE(t.s.selection().empty());

    t.s.set_selection({t.bystander});
    // Enter accepts <Add>, and the preselected `bystander` is taken without asking for objects.
    t.type({"refset", ""});
    EXPECT_TRUE(t.said("2 object(s) in the working set."));
    EXPECT_EQ(t.working().back(), t.bystander);
}

TEST(RefEditTyped, RefcloseDiscardAndCancel) {
    RefEditSheet t;
    t.open();
    t.type({"refclose"});
    EXPECT_EQ(t.h.prompt(), "REFCLOSE Enter option [Save/Discard reference changes] <Save>");
    // Escape cancels REFCLOSE itself and not the edit, which can then be closed by a second call.
    t.h.escape();
    EXPECT_TRUE(t.drawing().refedit) << "cancelled: nothing changed";
    t.type({"refclose", "d"});
    EXPECT_TRUE(t.said("Reference changes discarded."));
    EXPECT_FALSE(t.drawing().refedit);
}

} // namespace
