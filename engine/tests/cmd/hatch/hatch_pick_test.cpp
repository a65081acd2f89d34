// HATCHPICK: the JSON run checks every point and object before it stores
// anything in the session's slot; the typed machine asks what to pick, then
// collects internal points or objects (with Undo and the pick limit), takes
// one origin or a hatch selection, previews the picked loops as one hatch,
// and never touches the drawing.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/hatch/hatch_pick.hpp"
#include "zendral_model/entity/hatch.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::cmd::hatch::pick::HatchPickKind;
using zendral_engine::cmd::hatch::pick::HatchPicks;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

EntityKind hpick_circle(Vec2 c, double r) {
    return EntityKind{zendral_model::Circle{{c.x, c.y, 0.0}, r}};
}

// The sheet the picks are made on: a square of four lines from (0,0) to
// (10,10), two circles outside it and a hatch.
struct PickSheet : Sheet {
    // The sides in the order bottom, right, top, left. They close a region only together: a point
    // inside finds a boundary, while the handle of a single side is refused as not closed.
    std::vector<Handle> square;
    Handle circle_a, circle_b, hatch;
    PickSheet() {
        const Vec2 a{0, 0}, b{10, 0}, c{10, 10}, e{0, 10};
        // Each line starts where the one before it ends and the last returns to `a`, which is what
        // closes the square.
        square = {line(a, b), line(b, c), line(c, e), line(e, a)};
        circle_a = add(hpick_circle({30, 5}, 2));
        circle_b = add(hpick_circle({40, 5}, 2));
        // The hatch is given no loops. The tests use it for its kind: it is what the Hatch mode
        // accepts, and it counts as not closed where boundary objects are wanted.
        zendral_model::Hatch h;
        h.pattern = "SOLID";
        h.solid = true;
        hatch = add(EntityKind{std::move(h)});
    }
    // The typed machine's current prompt message.
    std::string asked() const {
        const auto p = s.current_prompt();
        return p ? p->message : std::string("(none)");
    }
    void select(std::vector<Handle> handles) {
        auto r = s.input(Input{Input::Selection{std::move(handles)}});
        // ASSERT leaves just this helper on failure; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
};

// Put into the slot before a run to show what the run did to it. It has an origin and the kind
// Origin, which no stored result in the tests that use it has, so a kept slot, a replaced one and
// an emptied one all look different.
const HatchPicks kEarlierPicks{Vec2{1, 2}, {}, {}, HatchPickKind::Origin};

// --- The JSON run ---

TEST(HatchPickJson, StoresPointsAndObjects) {
    PickSheet d;
    const auto drawing_before = d.s.docs[d.s.current].drawing;
    // The kind depends on `points`: any array there, even an empty one or one given beside
    // handles, stores Points. Objects is stored when `points` is missing or null. A point may be a
    // pair or a text such as "2.5,7", which comes back as numbers, and handles keep the caller's
    // order, here b before a.
    const struct {
        json args;
        json result;
        HatchPicks stored;
    } cases[] = {
        {{{"handles", {d.circle_a.hex()}}},
         {{"points", json::array()}, {"handles", {d.circle_a.hex()}}},
         {std::nullopt, {}, {d.circle_a}, HatchPickKind::Objects}},
        {{{"points", json::array()}},
         {{"points", json::array()}, {"handles", json::array()}},
         {std::nullopt, {}, {}, HatchPickKind::Points}},
        {{{"points", {{5, 5}, "2.5,7"}}, {"handles", {d.circle_b.hex(), d.circle_a.hex()}}},
         {{"points", {{5.0, 5.0}, {2.5, 7.0}}}, {"handles", {d.circle_b.hex(), d.circle_a.hex()}}},
         {std::nullopt, {{5, 5}, {2.5, 7}}, {d.circle_b, d.circle_a}, HatchPickKind::Points}},
        {{{"points", nullptr}, {"handles", json::array()}},
         {{"points", json::array()}, {"handles", json::array()}},
         {std::nullopt, {}, {}, HatchPickKind::Objects}},
    };
    for (const auto& c : cases) {
        // The slot is filled anew for each case, so a match also proves that the run replaced it
        // whole: the earlier origin (1,2) has to be gone, not merged with the new picks.
        d.s.hatch_picks = kEarlierPicks;
        auto r = d.s.execute("hatchpick", c.args);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << error_text(r);
        EXPECT_EQ(r->get(), c.result) << c.args.dump();
        EXPECT_EQ(d.s.hatch_picks, c.stored) << c.args.dump();
    }
    EXPECT_EQ(d.s.docs[d.s.current].drawing, drawing_before);
}

TEST(HatchPickJson, ErrorsLeaveTheSlotAsItWas) {
    PickSheet d;
    json many_points = json::array();
    // Points in no boundary: refusing the count must come before any search.
    for (int i = 0; i < 1001; ++i) many_points.push_back({500 + i, 500});
    json many_handles = json::array();
    // The same circle 1001 times is one over the limit; the count is taken from the array as
    // given, without joining repeats.
    for (int i = 0; i < 1001; ++i) many_handles.push_back(d.circle_a.hex());
    // One side of the square exists in the drawing but is open, so it is refused as a boundary
    // object.
    const std::string line = d.square[0].hex();
    // Several cases put a good point or handle before the bad one. One bad entry fails the whole
    // run, and the good ones before it must not reach the slot. ABCDE reads as a handle but names
    // no object, and it gets the same message as an open object.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {json::object(),
         "invalid parameters for `hatchpick`: give internal `points` or boundary `handles`"},
        {nullptr,
         "invalid parameters for `hatchpick`: give internal `points` or boundary `handles`"},
        {{{"points", nullptr}, {"handles", nullptr}},
         "invalid parameters for `hatchpick`: give internal `points` or boundary `handles`"},
        {{{"points", "5,5"}}, "invalid parameters for `hatchpick`: `points` is an array of [x, y]"},
        {{{"points", {{5, 5}, {true, 1}}}},
         "invalid parameters for `hatchpick`: `points` is an array of [x, y]"},
        {{{"points", many_points}}, "invalid parameters for `hatchpick`: at most 1000 points"},
        {{{"points", {{5, 5}, {100, 2.5}}}},
         "invalid parameters for `hatchpick`: no closed boundary around [100, 2.5]"},
        // The points are looked at before the handles.
        {{{"points", {{-1, 0.1}}}, {"handles", "junk"}},
         "invalid parameters for `hatchpick`: no closed boundary around [-1, 0.1]"},
        {{{"handles", many_handles}}, "invalid parameters for `hatchpick`: at most 1000 objects"},
        {{{"handles", {d.circle_a.hex(), line}}},
         "invalid parameters for `hatchpick`: " + line + " is not a closed object"},
        {{{"handles", {"ABCDE"}}},
         "invalid parameters for `hatchpick`: ABCDE is not a closed object"},
        {{{"points", {{5, 5}}}, {"handles", {d.hatch.hex()}}},
         "invalid parameters for `hatchpick`: " + d.hatch.hex() + " is not a closed object"},
    };
    for (const auto& c : cases) {
        d.s.hatch_picks = kEarlierPicks;
        auto r = d.s.execute("hatchpick", c.args);
        EXPECT_EQ(error_text(r), c.error) << c.args.dump();
        EXPECT_EQ(d.s.hatch_picks, kEarlierPicks) << c.args.dump();
    }
    // The handle reader's own message passes through unchanged.
    auto malformed = d.s.execute("hatchpick", {{"handles", "1A"}});
    EXPECT_EQ(error_text(malformed).rfind("`handles` must be an array of object handles, got ", 0),
              0u)
        << error_text(malformed);
}

TEST(HatchPickJson, WithoutADrawing) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    for (const json& args : {json{{"points", {{5, 5}}}}, json{{"handles", {"1A"}}}}) {
        // The function is called directly and not through `execute`, so the error checked is the
        // one it gives itself. Both kinds of argument end in the same message, and the slot stays
        // unset.
        auto r = zendral_engine::cmd::hatch::pick::run_hatchpick(s, args);
        EXPECT_EQ(error_text(r), "no active document") << args.dump();
    }
    EXPECT_FALSE(s.hatch_picks.has_value());
}

// --- The typed machine ---

TEST(HatchPickTyped, TheFirstAnswerChoosesTheMode) {
    // The capital in a keyword marks its short form. Objects has the O, so oRigin answers to R:
    // "o" leads to the objects question and "r" to the origin one. Full words work in any letter
    // case.
    const struct {
        const char* typed;
        const char* asked;
    } cases[] = {
        {"p", "Pick internal point"},
        {"POINTS", "Pick internal point"},
        {"o", "Select objects"},
        {"objects", "Select objects"},
        {"r", "Specify the pattern origin"},
        {"ORIGIN", "Specify the pattern origin"},
        {"h", "Select hatch object"},
        {"Hatch", "Select hatch object"},
    };
    for (const auto& c : cases) {
        // A new sheet for each case, because the answer leaves the command waiting at its next
        // question.
        PickSheet d;
        d.type({"hatchpick"});
        EXPECT_EQ(d.h.prompt(), "HATCHPICK Enter what to pick or [Points/Objects/oRigin/Hatch]:");
        d.type({c.typed});
        EXPECT_EQ(d.asked(), c.asked) << c.typed;
    }
}

TEST(HatchPickTyped, AnythingElseKeepsAskingAndEnterCancels) {
    PickSheet d;
    d.s.hatch_picks = kEarlierPicks;
    d.type({"hatchpick", "nonsense"});
    EXPECT_EQ(d.asked(), "Enter what to pick");
    // The click lies inside the square and would be a valid pick later on, but at this question it
    // is accepted as input and chooses nothing.
    ASSERT_TRUE(d.h.click({5, 5}).ok());
    EXPECT_EQ(d.asked(), "Enter what to pick");
    // An empty line stands for Enter. At the first question it cancels with a message, while
    // inside a mode it finishes the command.
    d.type({""});
    EXPECT_TRUE(d.said("*Cancel*"));
    EXPECT_EQ(d.h.prompt(), "Command:");
    EXPECT_EQ(d.s.hatch_picks, kEarlierPicks);
}

TEST(HatchPickTyped, PointsWithUndo) {
    PickSheet d;
    const auto drawing_before = d.s.docs[d.s.current].drawing;
    d.type({"hatchpick", "p"});
    EXPECT_EQ(d.h.prompt(), "HATCHPICK Pick internal point or [Undo]:");
    ASSERT_TRUE(d.h.click({5, 5}).ok());
    EXPECT_TRUE(d.said("Analyzing the selected data... 1 loop(s)"));
    // No boundary surrounds (100,100). The miss is reported and the command goes on, but it is no
    // pick, so Undo does not have to step over it.
    ASSERT_TRUE(d.h.click({100, 100}).ok());
    EXPECT_TRUE(d.said("Valid hatch boundary not found."));
    ASSERT_TRUE(d.h.click({30, 5}).ok());
    // This is the square that (5,5) already picked. It counts as a pick of its own and needs its
    // own Undo.
    ASSERT_TRUE(d.h.click({2, 2}).ok());
    // Three picks were made: the fourth Undo finds none.
    d.type({"u", "u", "u"});
    EXPECT_FALSE(d.said("Nothing to undo."));
    d.type({"u"});
    EXPECT_TRUE(d.said("Nothing to undo."));
    // An Undo with nothing left does not end the command: picks made after it are collected as
    // usual.
    ASSERT_TRUE(d.h.click({6, 4}).ok());
    ASSERT_TRUE(d.h.click({40, 5}).ok());
    d.type({""});
    EXPECT_EQ(d.h.prompt(), "Command:");
    // The slot holds the points clicked, not the boundaries found around them. Neither the three
    // undone picks nor the miss at (100,100) appear.
    EXPECT_EQ(d.s.hatch_picks,
              (HatchPicks{std::nullopt, {{6, 4}, {40, 5}}, {}, HatchPickKind::Points}));
    EXPECT_EQ(d.s.docs[d.s.current].drawing, drawing_before);
}

TEST(HatchPickTyped, ObjectsCountWhatIsNotClosedAndUndoTakesAWholeSelection) {
    PickSheet d;
    d.type({"hatchpick", "o"});
    EXPECT_EQ(d.h.prompt(), "HATCHPICK Select objects or [Undo]:");
    // Five objects are selected: the two circles are closed, while the two lines and the hatch are
    // not, hence 2 found and 3 not closed. The open ones are left out without refusing the rest.
    d.select({d.circle_a, d.square[0], d.circle_b, d.square[1], d.hatch});
    EXPECT_TRUE(d.said("2 found, 3 not closed"));
    // The circle was picked before and is still counted as found. The Undo that follows takes back
    // this second selection alone, so the pick of the same circle from the first one must remain.
    d.select({d.circle_b});
    EXPECT_TRUE(d.said("1 found"));
    d.type({"u"});
    // An empty selection is valid input: it reports 0 and the command keeps asking.
    d.select({});
    EXPECT_TRUE(d.said("0 found"));
    d.type({""});
    EXPECT_EQ(d.s.hatch_picks,
              (HatchPicks{std::nullopt, {}, {d.circle_a, d.circle_b}, HatchPickKind::Objects}));
}

TEST(HatchPickTyped, TheLimitCountsEveryPickedObject) {
    PickSheet d;
    std::vector<Handle> many;
    // Radius 1 at a spacing of 5 keeps the circles apart. 998 of them leave two places below the
    // limit of 1000.
    for (int i = 0; i < 998; ++i) many.push_back(d.add(hpick_circle({100.0 + i * 5.0, 0}, 1)));
    d.type({"hatchpick", "o"});
    d.select(many);
    EXPECT_TRUE(d.said("998 found"));
    std::vector<Handle> more;
    for (int i = 0; i < 5; ++i) more.push_back(d.add(hpick_circle({100.0 + i * 5.0, 50}, 1)));
    d.select(more);
    // 998 + 2 reaches 1000. The other three are closed circles too, but objects over the limit are
    // reported under the same count as open ones.
    EXPECT_TRUE(d.said("2 found, 3 not closed"));
    d.select({d.circle_a});
    EXPECT_TRUE(d.said("0 found, 1 not closed"));
    d.type({""});
    ASSERT_TRUE(d.s.hatch_picks.has_value());
    EXPECT_EQ(d.s.hatch_picks->handles.size(), 1000u);
    // When a selection does not fit, its first objects are kept in their order: the last one
    // stored is the second of the five.
    EXPECT_EQ(d.s.hatch_picks->handles.back(), more[1]);
}

TEST(HatchPickTyped, ThePointLimit) {
    PickSheet d;
    d.type({"hatchpick", "p"});
    // The same point is entered each time. Repeats are not joined, so a thousand of them fill the
    // limit and the next click is refused with a message while the command stays open.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(d.s.input(Input{Input::Point{{5, 5}}}).ok());
    d.h.echoed();
    ASSERT_TRUE(d.h.click({5, 5}).ok());
    EXPECT_TRUE(d.said("At most 1000 picks."));
    d.type({""});
    ASSERT_TRUE(d.s.hatch_picks.has_value());
    EXPECT_EQ(d.s.hatch_picks->points.size(), 1000u);
}

TEST(HatchPickTyped, EnterStoresEvenNoPicksButNotForOriginOrHatch) {
    for (const char* mode : {"p", "o"}) {
        PickSheet d;
        d.s.hatch_picks = kEarlierPicks;
        d.type({"hatchpick", mode, ""});
        const HatchPickKind kind =
            std::string(mode) == "p" ? HatchPickKind::Points : HatchPickKind::Objects;
        // Enter without a pick still stores a value: empty lists under the chosen kind replace the
        // earlier picks. That is different from a slot that holds nothing.
        EXPECT_EQ(d.s.hatch_picks, (HatchPicks{std::nullopt, {}, {}, kind})) << mode;
    }
    for (const char* mode : {"r", "h"}) {
        PickSheet d;
        d.s.hatch_picks = kEarlierPicks;
        d.type({"hatchpick", mode, ""});
        EXPECT_EQ(d.h.prompt(), "Command:") << mode;
        // In the origin and hatch modes Enter ends the command quietly and leaves the slot alone,
        // unlike Enter at the first question, which says `*Cancel*`.
        EXPECT_FALSE(d.said("*Cancel*")) << mode;
        EXPECT_EQ(d.s.hatch_picks, kEarlierPicks) << mode;
    }
}

TEST(HatchPickTyped, OriginTakesOnePoint) {
    PickSheet d;
    d.type({"hatchpick", "r"});
    EXPECT_EQ(d.h.prompt(), "HATCHPICK Specify the pattern origin:");
    // One click finishes the command, with no Enter after it. The point lies below the square and
    // outside both circles, which is accepted because an origin needs no boundary around it.
    ASSERT_TRUE(d.h.click({3, -4.5}).ok());
    EXPECT_EQ(d.h.prompt(), "Command:");
    EXPECT_EQ(d.s.hatch_picks, (HatchPicks{Vec2{3, -4.5}, {}, {}, HatchPickKind::Origin}));
}

TEST(HatchPickTyped, HatchKeepsOnlyHatches) {
    PickSheet d;
    d.type({"hatchpick", "h"});
    EXPECT_EQ(d.h.prompt(), "HATCHPICK Select hatch object:");
    // With no hatch among the selected objects the command says so and asks the same question
    // again.
    d.select({d.circle_a, d.square[0]});
    EXPECT_TRUE(d.said("No hatch selected."));
    EXPECT_EQ(d.asked(), "Select hatch object");
    // One hatch is enough to finish. The circle and the handle that names no object are dropped
    // without a message, and the hatch alone is stored.
    d.select({d.circle_a, d.hatch, Handle{0xFFFFF}});
    EXPECT_EQ(d.h.prompt(), "Command:");
    EXPECT_EQ(d.s.hatch_picks, (HatchPicks{std::nullopt, {}, {d.hatch}, HatchPickKind::Hatch}));
}

TEST(HatchPickTyped, EscapeStoresNothing) {
    PickSheet d;
    d.s.hatch_picks = kEarlierPicks;
    d.type({"hatchpick", "p"});
    // The point is a valid pick, but picks reach the slot on Enter. Escape drops them and the
    // earlier value stays.
    ASSERT_TRUE(d.h.click({5, 5}).ok());
    d.h.escape();
    EXPECT_EQ(d.h.prompt(), "Command:");
    EXPECT_EQ(d.s.hatch_picks, kEarlierPicks);
}

TEST(HatchPickTyped, PreviewIsOneHatchOfEveryPickedLoop) {
    PickSheet d;
    d.set("HPNAME", zendral_model::HVal{zendral_model::HVal::Str{"ANSI37"}});
    // An associative hatch keeps the source objects of its loops, and the checks below read those
    // sources to see which circle made which loop.
    d.set("HPASSOC", zendral_model::HVal{zendral_model::HVal::Int{1}});
    d.type({"hatchpick", "o"});
    EXPECT_TRUE(d.s.preview({0, 0}).empty());
    d.select({d.circle_a, d.circle_b});
    const auto shown = d.s.preview({0, 0});
    // Two closed objects give a single entity with two loops, in the order they were picked, and
    // not one hatch for each object.
    ASSERT_EQ(shown.size(), 1u);
    const auto* h = shown[0].kind.get<zendral_model::Hatch>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->pattern, "ANSI37");
    ASSERT_EQ(h->loops.size(), 2u);
    EXPECT_EQ(h->loops[0].sources, (std::vector<Handle>{d.circle_a}));
    EXPECT_EQ(h->loops[1].sources, (std::vector<Handle>{d.circle_b}));
    // Both circles came from one selection, so one Undo takes both. With no pick left the preview
    // is empty, not a hatch without loops.
    d.type({"u"});
    EXPECT_TRUE(d.s.preview({0, 0}).empty());
}

} // namespace
