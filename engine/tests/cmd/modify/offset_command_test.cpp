// OFFSET from JSON and typed: the copy's place and properties, erasing the
// source, the distance and its options, Through, Multiple and Undo.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/modify/offset.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::Session;

// A line along the x axis from 0 to 10, on layer "Walls" in red.
struct Offsets : Sheet {
    // The source of each test. It runs from x 0 to 10 at y 0, so the typed point "5,0" picks it,
    // and the y of a copy is its signed distance from the source. It is added after the Sheet base
    // is built, so the drawing is ready by then.
    Handle a =
        add(line_kind({0, 0}, {10, 0}), Space::model(), "Walls", zendral_model::Color::Index{1});

    Offsets() { h.echoed(); }
    // The lines of model space other than the source, in draw order, as y values.
    std::vector<double> copies() const {
        // Only the start point's y is kept, which is enough because the source is horizontal and
        // its copies run parallel to it. Objects other than lines are skipped. The tests compare
        // the whole vector, so the order in which the copies were made counts too.
        std::vector<double> ys;
        for (const auto& e : *drawing().space(Space::model()))
            if (e->handle != a)
                if (const auto* l = e->kind.get<zendral_model::Line>()) ys.push_back(l->a.y);
        return ys;
    }
};

// Checks the reply of a successful offset and returns the handle of the copy. The checks are
// EXPECT and not ASSERT because a fatal GoogleTest assertion can only stand in a function that
// returns void.
Handle handle_of(const zendral_engine::EngineResult<zendral_engine::JsonValue>& r) {
    EXPECT_TRUE(r.ok()) << error_text(r);
    // A failed result has no JSON to read, so the null handle goes back and the failure is already
    // recorded.
    if (!r.ok()) return {};
    const json& out = r->get();
    // The reply holds `handle` and nothing else. A field added to it fails each test that comes
    // through here.
    EXPECT_EQ(out.size(), 1u);
    const std::string text = out.at("handle").get<std::string>();
    const auto h = Handle::parse_hex(text);
    EXPECT_TRUE(h);
    EXPECT_EQ(text, h->hex());
    return h.value_or(Handle{});
}

TEST(OffsetJson, CopiesToTheSide) {
    struct Case {
        json args;
        double y;
    };
    // The side point only decides the sign. "3,-4" lies 4 below the line, yet the copy lands at
    // -1.5, because the distance sets how far. That row also shows that a point may be given as
    // text.
    const Case cases[] = {
        {{{"distance", 2}, {"side", {5, 1}}}, 2},
        {{{"distance", -2}, {"side", {5, 1}}}, 2}, // the size of the distance counts
        {{{"distance", 2}, {"side", {5, -1}}}, -2},
        {{{"distance", 0}, {"side", {5, -1}}}, 0}, // a coincident copy
        {{{"distance", 1.5}, {"side", "3,-4"}}, -1.5},
    };
    for (const Case& c : cases) {
        Offsets t;
        // The rows are const, and the source's handle is known only once this row's sheet exists,
        // so it goes into a copy of the arguments.
        json args = c.args;
        args["handle"] = t.a.hex();
        const Handle h = handle_of(t.s.execute("offset", args));
        // Fatal, because the lines below dereference the copy. A failure here also skips the
        // remaining rows.
        ASSERT_NE(t.get(h), nullptr) << args.dump();
        EXPECT_EQ(t.ends(h), (std::pair<Vec2, Vec2>{{0, c.y}, {10, c.y}})) << args.dump();
        // The copy has the source's properties; the source stays.
        EXPECT_EQ(t.get(h)->common, t.get(t.a)->common);
        EXPECT_NE(t.get(t.a), nullptr);
    }
}

TEST(OffsetJson, LayerAndErase) {
    struct Case {
        json extra;
        const char* layer; // of the copy
        bool source_kept;
    };
    // `layer` is matched without regard to case, and `erase` counts only as a JSON true: the text
    // "yes" leaves the source in place. The last row sets both, so the copy must land on "Doors"
    // even though its source goes.
    const Case cases[] = {
        {json::object(), "Walls", true},
        {{{"layer", "source"}}, "Walls", true},
        {{{"layer", "Current"}}, "Doors", true},
        {{{"layer", 5}}, "Walls", true}, // not a text: the default
        {{{"erase", true}}, "Walls", false},
        {{{"erase", "yes"}}, "Walls", true},
        {{{"erase", true}, {"layer", "current"}}, "Doors", false},
    };
    for (const Case& c : cases) {
        Offsets t;
        t.set("CLAYER", HVal::Str{"Doors"}); // a layer that does not exist
        json args = {{"handle", t.a.hex()}, {"distance", 1}, {"side", {0, 1}}};
        // The row's keys are merged over the common ones. The row without extras is json::object()
        // and not a null value, since update throws when its argument is not an object.
        args.update(c.extra);
        const Handle h = handle_of(t.s.execute("offset", args));
        ASSERT_NE(t.get(h), nullptr);
        EXPECT_EQ(t.get(h)->common.layer, c.layer) << c.extra.dump();
        EXPECT_EQ(t.get(t.a) != nullptr, c.source_kept) << c.extra.dump();
        // Putting the copy on the current layer does not create that layer.
        EXPECT_EQ(t.drawing().layer("Doors"), nullptr);
    }

    // A source on a locked layer is offset but not erased.
    Offsets t;
    t.lock("Walls");
    // The handle is not needed, but handle_of still checks that the call succeeds: a locked layer
    // drops the erasing without an error. The count of 2 below is the source and its copy.
    handle_of(t.s.execute(
        "offset", {{"handle", t.a.hex()}, {"distance", 1}, {"side", {0, 1}}, {"erase", true}}));
    EXPECT_NE(t.get(t.a), nullptr);
    EXPECT_EQ(t.count(), 2u);
}

TEST(OffsetJson, TargetsAndErrors) {
    Offsets t;
    const Handle b = t.line({0, 5}, {10, 5});
    const Handle point = t.add(EntityKind{zendral_model::Point{{1, 1, 0}, 0}});
    // With no handle given, the first selected object is the source. Here that is b at y 5, so a
    // copy 1 above it lies at y 6; starting from the other line it would lie at y 1.
    t.s.set_selection({b, t.a});
    const Handle from_selection =
        handle_of(t.s.execute("offset", {{"distance", 1}, {"side", {0, 9}}}));
    EXPECT_EQ(t.ends(from_selection).first, (Vec2{0, 6}));

    struct Case {
        json args;
        const char* error;
    };
    const std::string a = t.a.hex();
    // The point row also has a bad `layer`, yet the object is what gets reported, so the order of
    // the checks is part of what is tested. An empty `handles` array counts as no handle at all.
    const Case cases[] = {
        {{{"handles", json::array()}, {"distance", 1}, {"side", {0, 1}}},
         "invalid parameters for `offset`: `handle` is required"},
        {{{"handles", "1A"}, {"distance", 1}, {"side", {0, 1}}},
         "`handles` must be an array of object handles, got \"1A\""},
        {{{"handle", a}, {"side", {0, 1}}},
         "invalid parameters for `offset`: `distance` (number) is required"},
        {{{"handle", a}, {"distance", "2"}, {"side", {0, 1}}},
         "invalid parameters for `offset`: `distance` (number) is required"},
        {{{"handle", a}, {"distance", 1}},
         "invalid parameters for `offset`: `side` ([x, y]) is required"},
        {{{"handle", "FFFF"}, {"distance", 1}, {"side", {0, 1}}},
         "invalid parameters for `offset`: no such object"},
        {{{"handle", point.hex()}, {"distance", 1}, {"side", {0, 1}}, {"layer", "model"}},
         "invalid parameters for `offset`: cannot offset that object"},
        {{{"handle", a}, {"distance", 1}, {"side", {0, 1}}, {"layer", "model"}},
         "invalid parameters for `offset`: `layer` is \"source\" or \"current\""},
    };
    for (const Case& c : cases) {
        // Taken anew for each row, so that a change made by a refused call is pinned to that row.
        const auto before = t.s.docs[t.s.current].drawing;
        EXPECT_EQ(error_text(t.s.execute("offset", c.args)), c.error) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }

    // Calls the command function directly with a session that has no document. This message
    // carries no "invalid parameters" prefix.
    Session empty = Session::empty();
    EXPECT_EQ(error_text(zendral_engine::cmd::modify::run_offset(
                  empty, {{"handle", 1}, {"distance", 1}, {"side", {0, 1}}})),
              "no active document");
}

TEST(OffsetJson, CopyOfAnObjectInALayoutGoesToTheCurrentSpace) {
    Sheet t;
    const Space paper = Space::paper("Layout2");
    const Handle src = t.line({0, 0}, {10, 0}, paper);
    // The case means something only while the session is in model space although the source lies
    // in the layout. Otherwise both spaces would be the same one.
    ASSERT_TRUE(t.s.space().is_model());
    const Handle h = handle_of(
        t.s.execute("offset", {{"handle", src.hex()}, {"distance", 1}, {"side", {0, 1}}}));
    EXPECT_EQ(t.drawing().space_of(h), Space::model());
    EXPECT_EQ(t.count(paper), 1u);
}

// --- Typed ---

TEST(OffsetTyped, SettingsLineAndDistancePrompt) {
    struct Case {
        std::optional<HVal> dist;
        const char* prompt;
    };
    // A missing or negative distance is offered as Through. A zero is still shown as a number, and
    // the row that stores it as text shows that text is read as well.
    const Case cases[] = {
        {std::nullopt, "OFFSET Specify offset distance or [Through/Erase/Layer] <Through>:"},
        {HVal{HVal::Real{-1}},
         "OFFSET Specify offset distance or [Through/Erase/Layer] <Through>:"},
        {HVal{HVal::Real{2.5}},
         "OFFSET Specify offset distance or [Through/Erase/Layer] <2.5000>:"},
        {HVal{HVal::Str{"0"}}, "OFFSET Specify offset distance or [Through/Erase/Layer] <0.0000>:"},
    };
    for (const Case& c : cases) {
        Offsets t;
        // Removed first so that the row without a value really has none, whatever the sheet starts
        // with.
        t.setup().header.remove("OFFSETDIST");
        if (c.dist) t.set("OFFSETDIST", *c.dist);
        t.set("OFFSETLAYER", HVal::Int{1});
        t.type({"offset"});
        EXPECT_TRUE(t.said("Current settings: Erase source=No  Layer=Current  OFFSETGAPTYPE=0"));
        EXPECT_EQ(t.h.prompt(), c.prompt);
    }
}

TEST(OffsetTyped, EnterTakesTheStoredDistanceOrThrough) {
    struct Case {
        std::optional<double> dist;
        bool through;
    };
    // Zero goes with Through here, unlike in the prompt, which still shows it as a number. The
    // click at "5,3" tells the two ways apart: a stored 2.5 puts the copy at 2.5, while Through
    // puts it at 3, where the point is.
    for (const Case c :
         {Case{2.5, false}, Case{-1, true}, Case{0, true}, Case{std::nullopt, true}}) {
        Offsets t;
        t.setup().header.remove("OFFSETDIST");
        if (c.dist) t.set("OFFSETDIST", HVal::Real{*c.dist});
        t.type({"o", "", "5,0"});
        EXPECT_EQ(t.h.prompt(), c.through
                                    ? "OFFSET Specify through point or [Exit/Multiple/Undo] <Exit>:"
                                    : "OFFSET Specify point on side to offset or "
                                      "[Exit/Multiple/Undo] <Exit>:");
        t.type({"5,3"});
        EXPECT_EQ(t.copies(), std::vector<double>{c.through ? 3.0 : 2.5});
        EXPECT_EQ(t.h.prompt(), "OFFSET Select object to offset or [Exit/Undo] <Exit>:");
    }
}

TEST(OffsetTyped, DistanceAnswers) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<const char*> error;
        double offsetdist;
    };
    // A distance may be typed in feet, 1' being 12 units, or shown by two points: from 1,1 to 4,5
    // is 3 across and 4 up, so 5. The same point twice gives 0 and is refused like a typed 0.
    const Case cases[] = {
        {{"offset", "2"}, std::nullopt, 2},
        {{"offset", "1'"}, std::nullopt, 12},
        {{"offset", "0"}, "Requires a positive distance.", -1},
        {{"offset", "-3"}, "Requires a positive distance.", -1},
        {{"offset", "abc"}, "Requires a positive distance.", -1},
        {{"offset", "1,1", "4,5"}, std::nullopt, 5},
        {{"offset", "1,1", "1,1"}, "Requires a positive distance.", -1},
        // Through leaves OFFSETDIST alone.
        {{"offset", "t"}, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        Offsets t;
        // No accepted distance is negative, so finding -1 afterwards proves that the answer stored
        // nothing.
        t.set("OFFSETDIST", HVal::Real{-1});
        t.type(c.lines);
        if (c.error) {
            EXPECT_TRUE(t.said(*c.error)) << c.lines.back();
        }
        EXPECT_EQ(t.real("OFFSETDIST"), c.offsetdist) << c.lines.back();
    }
    Offsets t;
    t.type({"offset", "1,1"});
    EXPECT_EQ(t.h.prompt(), "OFFSET Specify second point:");
    // The first point becomes the base of the prompt for the second one.
    EXPECT_EQ(t.s.current_prompt()->base, (std::optional<Vec2>(Vec2{1, 1})));
}

TEST(OffsetTyped, EraseAndLayerOptions) {
    struct Case {
        std::vector<std::string> lines;
        const char* var;
        std::int64_t value;
        const char* prompt;
    };
    const char* distance = "OFFSET Specify offset distance or [Through/Erase/Layer] <Through>:";
    const char* erase = "OFFSET Erase source object after offsetting? [Yes/No] <Yes>:";
    // Yes and No are accepted in short forms, even "nah", but "maybe" is not an answer and the
    // same question comes again. A bare Enter returns to the distance prompt without writing the
    // variable.
    const Case cases[] = {
        {{"offset", "e", "y"}, "OFFSETERASE", 1, distance},
        {{"offset", "e", "Yes"}, "OFFSETERASE", 1, distance},
        {{"offset", "e", "nah"}, "OFFSETERASE", 0, distance},
        {{"offset", "e", "maybe"}, "OFFSETERASE", 7, erase},
        {{"offset", "e", ""}, "OFFSETERASE", 7, distance},
        {{"offset", "l", "c"}, "OFFSETLAYER", 1, distance},
        {{"offset", "l", "Source"}, "OFFSETLAYER", 0, distance},
        {{"offset", "l", "x"},
         "OFFSETLAYER",
         7,
         "OFFSET Enter layer option for offset objects or "
         "[Current/Source] <Current>:"},
    };
    for (const Case& c : cases) {
        Offsets t;
        // 7 is neither of the values an answer stores, so it shows whether the variable was
        // written. The prompts treat it like 1 and offer Yes and Current.
        t.set("OFFSETERASE", HVal::Int{7});
        t.set("OFFSETLAYER", HVal::Int{7});
        t.type(c.lines);
        EXPECT_EQ(t.integer(c.var), c.value) << c.lines.back();
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.lines.back();
    }
}

TEST(OffsetTyped, SingleModeAsksForTheNextObject) {
    Offsets t;
    // Distance, pick and side make one copy, and then the next object is asked for. The distance
    // stays in force, so the second pair of points needs no new one and gives -2.
    t.type({"offset", "2", "5,0", "5,1"});
    EXPECT_EQ(t.h.prompt(), "OFFSET Select object to offset or [Exit/Undo] <Exit>:");
    EXPECT_TRUE(t.s.selection().empty());
    t.type({"5,0", "5,-1"});
    EXPECT_EQ(t.copies(), (std::vector<double>{2, -2}));
    // Nothing lies at this point. The miss is reported, and the command goes on until the Enter
    // below.
    t.type({"50,50"});
    EXPECT_TRUE(t.said("*Invalid selection*"));
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    // One undo takes back both copies, so the whole run of the command is a single step named
    // "Offset".
    EXPECT_EQ(*t.s.undo(), std::optional<std::string>("Offset"));
    EXPECT_TRUE(t.copies().empty());
}

TEST(OffsetTyped, MultipleOffsetsTheLastCopyAndUndoStepsBack) {
    Offsets t;
    // Each click offsets the newest copy and not the source, which gives 1, 2, 3 instead of three
    // lines at 1. The clicks at y 9 stay above every copy, so the side never flips.
    t.type({"offset", "1", "5,0", "m", "5,9", "5,9", "5,9"});
    EXPECT_EQ(t.copies(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(t.h.prompt(), "OFFSET Specify point on side to offset or [Exit/Undo] <next object>:");
    t.type({"u"});
    EXPECT_EQ(t.copies(), (std::vector<double>{1, 2}));
    // The second copy is picked again: the next click offsets it.
    ASSERT_EQ(t.s.selection().size(), 1u);
    EXPECT_EQ(t.ends(t.s.selection()[0]).first, (Vec2{0, 2}));
    t.type({"5,9"});
    EXPECT_EQ(t.copies(), (std::vector<double>{1, 2, 3}));
    // Enter leaves Multiple for the object prompt; Enter again ends.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "OFFSET Select object to offset or [Exit/Undo] <Exit>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(OffsetTyped, UndoKeepsSettingsAndBringsBackAnErasedSource) {
    Offsets t;
    // The "u" comes before anything has been offset. It only gives a message, and the command
    // still waits for an object.
    t.type({"offset", "e", "y", "2", "u"});
    EXPECT_TRUE(t.said("Nothing to undo."));
    t.type({"5,0", "5,1"});
    EXPECT_EQ(t.get(t.a), nullptr);
    EXPECT_EQ(t.copies(), std::vector<double>{2});
    // Undo inside the command takes back the copy and the erasing together. The variables set
    // along the way keep their new values, as checked below.
    t.type({"u"});
    EXPECT_NE(t.get(t.a), nullptr);
    EXPECT_TRUE(t.copies().empty());
    EXPECT_EQ(t.integer("OFFSETERASE"), 1);
    EXPECT_EQ(t.real("OFFSETDIST"), 2.0);
    t.type({"exit"});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(OffsetTyped, ObjectsThatCannotBeOffset) {
    Offsets t;
    t.add(EntityKind{zendral_model::Point{{20, 20, 0}, 0}});
    // The test holds whether the pick or the side point draws the refusal, since the object prompt
    // follows in both cases. The count of 2 is the source line and the point, with no copy.
    t.type({"offset", "1", "20,20", "21,21"});
    EXPECT_TRUE(t.said("Cannot offset that object."));
    EXPECT_EQ(t.h.prompt(), "OFFSET Select object to offset or [Exit/Undo] <Exit>:");
    EXPECT_EQ(t.count(), 2u);
}

TEST(OffsetTyped, PreviewFollowsTheCursor) {
    Offsets t;
    t.type({"offset", "1,1"});
    // Before the second point is given, the preview is a line from the first point to the cursor.
    auto rubber = t.s.preview({4, 5});
    ASSERT_EQ(rubber.size(), 1u);
    EXPECT_EQ(*rubber[0].kind.get<zendral_model::Line>(), (zendral_model::Line{{1, 1, 0}, {4, 5, 0}}));
    // The two points make the distance 5, so the preview lies at y -5 although the cursor is only
    // 2 below the line.
    t.type({"4,5", "5,0"});
    auto copy = t.s.preview({3, -2});
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(*copy[0].kind.get<zendral_model::Line>(), (zendral_model::Line{{0, -5, 0}, {10, -5, 0}}));
    // Ends the running command, so that the next "offset" starts a new one instead of answering
    // its prompt.
    t.h.escape();
    // Through: the distance is the cursor's own.
    t.type({"offset", "t", "5,0"});
    copy = t.s.preview({3, 4});
    ASSERT_EQ(copy.size(), 1u);
    // The cursor at 3,4 is 4 above the line, and its x plays no part. The distance is worked out
    // from the cursor here, hence the tolerance.
    EXPECT_NEAR(copy[0].kind.get<zendral_model::Line>()->a.y, 4.0, 1e-9);
}

} // namespace
