// ISOLATEOBJECTS, HIDEOBJECTS and UNISOLATEOBJECTS (JSON and typed, undo,
// what survives a save) and SELECTSIMILAR (the similarity test bit by bit,
// its arguments and errors, and the typed command with its SEttings option).
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/edit/selecttools.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::selecttools_test {

using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Lineweight;
using zendral_model::Space;
using Handles = std::vector<Handle>;
namespace st = cmd::selecttools;

const Space kLayout1 = Space::paper("Layout1");

// A drawing with three lines in model space and one on Layout1.
struct IsolateSheet : edit_test::Sheet {
    // The model space lines lie one unit apart in y, which lets the pick test below hit one of
    // them without touching its neighbours. Objects are created in the order of these members, and
    // the expected lists rely on it.
    Handle a = line({0, 0}, {1, 0});
    Handle b = line({0, 1}, {1, 1});
    Handle c = line({0, 2}, {1, 2});
    Handle p = line({0, 0}, {5, 0}, kLayout1);

    // Copies the hidden set into a vector so that it compares with a plain list. The order is that
    // of the set, so expected lists have to be written in ascending handle order.
    Handles hidden() const { return {drawing().hidden.begin(), drawing().hidden.end()}; }
    // Tests read this before and after a command: an unchanged number means the command left no
    // undo step.
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    // A failing command is recorded as a test failure with its arguments and error text, and null
    // comes back. Tests that expect an error therefore call execute themselves.
    json run(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": " << edit_test::error_text(r);
        return r.ok() ? r->get() : json();
    }
    // Commands take handles as hexadecimal strings in an array under "handles". The nested braces
    // on return make a JSON object, because the inner list is a pair that starts with a string.
    json handles(const Handles& list) const {
        json out = json::array();
        for (Handle h : list) out.push_back(h.hex());
        return {{"handles", out}};
    }
};

// Only 1 takes the singular; 0 is worded like the larger counts.
TEST(HiddenMessage, CountsObjects) {
    EXPECT_EQ(st::hidden_message(0), "0 objects hidden");
    EXPECT_EQ(st::hidden_message(1), "1 object hidden");
    EXPECT_EQ(st::hidden_message(12), "12 objects hidden");
}

TEST(HideObjects, AddsExistingHandlesOnceAndEmptiesTheSelection) {
    struct Case {
        const char* what;
        std::vector<int> hidden_before; // indexes into a, b, c, p
        std::vector<int> given;         // -1: a handle of nothing
        // Counts the objects newly hidden, not the handles given: hiding {1, 1} gives 1, and
        // hiding an object that is already hidden gives 0.
        std::size_t count;
        std::vector<int> hidden_after;
    };
    const Case cases[] = {
        {"one object", {}, {0}, 1, {0}},
        {"two objects", {}, {0, 1}, 2, {0, 1}},
        {"the same object twice counts once", {}, {1, 1}, 1, {1}},
        {"an object already hidden counts 0", {0}, {0}, 0, {0}},
        {"unknown handles are dropped", {}, {-1, 2}, 1, {2}},
        {"only unknown handles: no error, 0", {}, {-1}, 0, {}},
        {"an object of another layout", {}, {3}, 1, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sheet for each row keeps hidden objects, selection and undo steps of one row out
        // of the next.
        IsolateSheet t;
        // The numbers in the table index this list, so its order must stay a, b, c, p.
        const Handles all{t.a, t.b, t.c, t.p};
        const auto pick = [&](const std::vector<int>& at) {
            Handles out;
            // A negative index becomes the handle FFFF, which no object of this small drawing has.
            for (int i : at)
                out.push_back(i < 0 ? Handle{0xFFFF} : all[static_cast<std::size_t>(i)]);
            return out;
        };
        // The starting set is written straight into the drawing, without a command, and the undo
        // steps are counted after it. The difference measured below then belongs to the command
        // alone.
        for (Handle h : pick(c.hidden_before)) t.setup().hidden.insert(h);
        // The selection differs from the handles given in most rows. It shows that explicit
        // handles win over it, and that it is emptied even when nothing new was hidden.
        t.s.set_selection({t.a, t.b});
        const std::size_t steps = t.undo_steps();

        const json r = t.run("hideobjects", t.handles(pick(c.given)));
        EXPECT_EQ(r["hidden"], c.count);
        EXPECT_EQ(r["message"], st::hidden_message(c.count));
        // The rows list objects by index, while hidden() gives ascending handles, so the expected
        // list is sorted before the two are compared.
        Handles expected = pick(c.hidden_after);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(t.hidden(), expected);
        EXPECT_TRUE(t.s.selection().empty());
        // Only a run that changed the set is an undo step.
        EXPECT_EQ(t.undo_steps(), steps + (c.count > 0 ? 1 : 0));
    }
}

// The target a stays, b and c are hidden, and p is left alone because it lies on Layout1 while
// model space is current.
TEST(IsolateObjects, HidesTheRestOfTheCurrentSpace) {
    IsolateSheet t;
    json r = t.run("isolateobjects", t.handles({t.a}));
    EXPECT_EQ(r, (json{{"hidden", 2}, {"message", "2 objects hidden"}}));
    EXPECT_EQ(t.hidden(), (Handles{t.b, t.c}));
    // Undo returns the label of the step it took back, so this checks the name of the step as well
    // as its effect.
    EXPECT_EQ(t.s.undo().value(), "Isolate Objects");
    EXPECT_TRUE(t.hidden().empty());

    // Targets in another space: every object of the current one goes.
    r = t.run("isolateobjects", t.handles({t.p}));
    // The undo above emptied the set, so a, b and c all count as newly hidden. The target p
    // protects none of them, being in another space.
    EXPECT_EQ(r["hidden"], 3);
    EXPECT_EQ(t.hidden(), (Handles{t.a, t.b, t.c}));
}

TEST(IsolateObjects, OnlyEverAddsToTheSet) {
    IsolateSheet t;
    // A second isolation counts only what it newly hides.
    EXPECT_EQ(t.run("isolateobjects", t.handles({t.a, t.b}))["hidden"], 1);
    // Object c is hidden since the first run and a is the target, so b is the one addition and the
    // count is 1, not 2.
    EXPECT_EQ(t.run("isolateobjects", t.handles({t.a}))["hidden"], 1);
    EXPECT_EQ(t.hidden(), (Handles{t.b, t.c}));
    // Isolating a hidden object leaves it hidden.
    EXPECT_EQ(t.run("isolateobjects", t.handles({t.b}))["hidden"], 1);
    // Isolating b added a to the set, but b itself was not taken out, so the whole of model space
    // is now hidden.
    EXPECT_EQ(t.hidden(), (Handles{t.a, t.b, t.c}));
}

TEST(IsolateObjects, EveryObjectOfTheSpaceHidesNothing) {
    IsolateSheet t;
    // The targets cover all of model space, so there is nothing left to hide. The run still
    // succeeds and empties the selection, but leaves no undo step.
    t.s.set_selection({t.a, t.b, t.c});
    const std::size_t steps = t.undo_steps();
    const json r = t.run("isolateobjects", json::object()); // the selection
    EXPECT_EQ(r, (json{{"hidden", 0}, {"message", "0 objects hidden"}}));
    EXPECT_TRUE(t.hidden().empty());
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.undo_steps(), steps);
}

TEST(IsolateObjects, InALayoutHidesThatLayoutOnly) {
    IsolateSheet t;
    const Handle q = t.line({1, 1}, {2, 2}, kLayout1);
    // Makes Layout1 the current space. With model space current, the target q would hide a, b and
    // c instead of p.
    t.s.docs[t.s.current].layout = "Layout1";
    EXPECT_EQ(t.run("isolateobjects", t.handles({q}))["hidden"], 1);
    EXPECT_EQ(t.hidden(), (Handles{t.p}));
}

TEST(IsolationErrors, LeaveSetAndSelectionAsTheyWere) {
    struct Case {
        const char* command;
        json args;
        std::string error;
    };
    // The first two rows rely on the empty selection of a new sheet: without handles there is
    // nothing to fall back on. Unknown handles are an error for isolateobjects, whereas
    // hideobjects accepts them with a count of 0, as the table further up shows.
    const Case cases[] = {
        {"hideobjects", json::object(),
         "invalid parameters for `hideobjects`: select objects to hide"},
        {"isolateobjects", json::object(),
         "invalid parameters for `isolateobjects`: select objects to isolate"},
        {"isolateobjects",
         {{"handles", {"FFFF", "FFFE"}}},
         "invalid parameters for `isolateobjects`: none of the given objects exist"},
        {"hideobjects", {{"handles", 5}}, "`handles` must be an array of object handles, got 5"},
        {"isolateobjects", {{"handles", 5}}, "`handles` must be an array of object handles, got 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        IsolateSheet t;
        // One object is hidden beforehand, so a failing command that cleared the set would be
        // noticed as well as one that added to it.
        t.setup().hidden.insert(t.c);
        auto r = t.s.execute(c.command, c.args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(t.hidden(), (Handles{t.c}));
        EXPECT_TRUE(t.s.selection().empty());
    }
    // With a selection the empty argument object takes it; the failing
    // isolation keeps that selection.
    IsolateSheet t;
    // The selected handle belongs to no object, so the command does find a target list in the
    // selection but no existing object in it, and has to refuse.
    t.s.set_selection({Handle{0xFFFF}});
    EXPECT_FALSE(t.s.execute("isolateobjects", json::object()).ok());
    EXPECT_EQ(t.s.selection(), (Handles{Handle{0xFFFF}}));
}

TEST(IsolationErrors, NoDrawingOpen) {
    Session s = Session::empty();
    const json args = {{"handles", {"1A"}}};
    // Called directly, the command functions report the missing document themselves. Going through
    // execute, as in the last check, the availability test answers first with a different text.
    EXPECT_EQ(st::run_hide(s, args).error().text(), "no active document");
    EXPECT_EQ(st::run_isolate(s, args).error().text(), "no active document");
    EXPECT_EQ(st::run_unisolate(s, json::object()).error().text(), "no active document");
    EXPECT_EQ(s.execute("unisolateobjects", json::object()).error().text(),
              "command `unisolateobjects` is not available right now: no drawing open");
}

TEST(UnisolateObjects, ShowsEverySpaceAgain) {
    IsolateSheet t;
    t.run("isolateobjects", t.handles({t.a}));
    t.run("hideobjects", t.handles({t.p}));
    t.s.set_selection({t.a});
    // The 3 objects are b and c from the isolation and p from the hide. Since p lies on Layout1,
    // the command reaches beyond the current space.
    EXPECT_EQ(t.run("unisolateobjects", json::object()),
              (json{{"shown", 3}, {"message", "3 objects shown"}}));
    EXPECT_TRUE(t.hidden().empty());
    EXPECT_EQ(t.s.selection(), (Handles{t.a})); // not changed

    const std::size_t steps = t.undo_steps();
    // Null arguments are accepted like an empty object. With nothing hidden the command succeeds
    // with a message of its own, and the undo count stays the same.
    EXPECT_EQ(t.run("unisolateobjects", nullptr),
              (json{{"shown", 0}, {"message", "No objects are isolated or hidden."}}));
    EXPECT_EQ(t.undo_steps(), steps);

    t.run("hideobjects", t.handles({t.b}));
    EXPECT_EQ(t.run("unisolateobjects", json::object())["message"], "1 object shown");
}

TEST(Isolation, UndoBringsThePreviousSetBack) {
    IsolateSheet t;
    t.run("hideobjects", t.handles({t.a}));
    // Object a is hidden already, so this step adds c alone. Undoing it must lead back to {a}, not
    // to an empty set, which tells restoring the previous set from simply clearing it.
    t.run("isolateobjects", t.handles({t.b}));
    EXPECT_EQ(t.hidden(), (Handles{t.a, t.c}));
    EXPECT_EQ(t.s.undo().value(), "Isolate Objects");
    EXPECT_EQ(t.hidden(), (Handles{t.a}));
    EXPECT_EQ(t.s.undo().value(), "Hide Objects");
    EXPECT_TRUE(t.hidden().empty());
    // After both undos the first redo repeats the older step, so "Hide Objects" comes back before
    // the isolation.
    EXPECT_EQ(t.s.redo().value(), "Hide Objects");
    EXPECT_EQ(t.hidden(), (Handles{t.a}));
}

TEST(Isolation, HiddenObjectsAreNeitherPickedNorSelected) {
    IsolateSheet t;
    t.run("hideobjects", t.handles({t.b}));
    const Session& s = t.s;
    // The point lies exactly on the hidden line b. The shown lines a and c are a full unit away,
    // far beyond the 0.1 tolerance, so nothing is found.
    EXPECT_FALSE(s.aids.pick(s, {0.5, 1}, 0.1));
    EXPECT_EQ(s.aids.pick(s, {0.5, 0}, 0.1), t.a);
    // The window, the fence and the polygon each reach all three model space lines, so b is
    // missing from the results because it is hidden and not because of its position.
    EXPECT_EQ(s.aids.select_window(s, {-1, -1}, {2, 3}, false), (Handles{t.a, t.c}));
    EXPECT_EQ(s.aids.select_fence(s, {{0.5, -1}, {0.5, 3}}), (Handles{t.a, t.c}));
    EXPECT_EQ(s.aids.select_polygon(s, {{-1, -1}, {2, -1}, {2, 3}, {-1, 3}}, true),
              (Handles{t.a, t.c}));
    // Two objects remain: b is hidden, and p lies on a layout that is not current.
    EXPECT_EQ(t.run("selectall", json::object())["selected"], 2);
    EXPECT_EQ(t.s.selection(), (Handles{t.a, t.c}));
}

TEST(Isolation, TypedCommandsSelectThenRun) {
    IsolateSheet t;
    t.type({"isolateobjects"});
    EXPECT_EQ(t.h.prompt(), "ISOLATEOBJECTS Select objects:");
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.a}}}));
    // An empty line stands for Enter. It ends the object selection and lets the command run on
    // what was gathered.
    t.type({""});
    EXPECT_TRUE(t.said("2 objects hidden"));
    EXPECT_EQ(t.hidden(), (Handles{t.b, t.c}));
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.s.undo().value(), "Isolate Objects");
    EXPECT_TRUE(t.hidden().empty());

    // A pick-first selection is taken at once.
    t.s.set_selection({t.c});
    // No Enter follows here: with objects already selected the command skips its prompt, runs, and
    // returns to "Command:" within this single line of input.
    t.type({"hideobjects"});
    EXPECT_TRUE(t.said("1 object hidden"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.hidden(), (Handles{t.c}));

    // "all" at the prompt passes over the hidden object.
    t.type({"hideobjects", "all", ""});
    EXPECT_TRUE(t.said("2 objects hidden"));
    EXPECT_EQ(t.hidden(), (Handles{t.a, t.b, t.c}));

    // Clears what two separate hide runs built up: c from the first, a and b from the second.
    t.type({"unisolateobjects"});
    EXPECT_TRUE(t.said("3 objects shown"));
    EXPECT_TRUE(t.hidden().empty());
}

TEST(Isolation, SavingAndReopeningShowsEveryObject) {
    file_test::Routed io;
    file_test::TempDir dir;
    IsolateSheet t;
    t.run("isolateobjects", t.handles({t.a}));
    t.run("hideobjects", t.handles({t.p}));
    // The three are b and c from the isolation and p from the hide. This must hold before saving,
    // or the checks on the reopened copy would prove nothing.
    ASSERT_EQ(t.hidden().size(), 3u);
    const std::string path = dir.file("isolated.dxf");
    t.run("saveas", {{"path", path}});
    EXPECT_EQ(t.hidden().size(), 3u); // the session keeps hiding them
    // Opened afresh under another name (the saved one is still open).
    const std::string copy = dir.file("copy.dxf");
    std::filesystem::copy_file(path, copy);
    t.run("open", {{"path", copy}});
    // Taken after the open command, so it is the copy and not the first drawing, whose objects
    // stay hidden.
    const Drawing& reopened = t.drawing();
    EXPECT_TRUE(reopened.hidden.empty());
    std::size_t shown = 0;
    // Visibility is asked of each object too, so an object that came back from the file marked
    // invisible would also lower the count. Model space gives 3 and Layout1 gives 1, which makes
    // the 4 expected below.
    for (const auto& e : reopened.model) shown += reopened.is_visible(*e) ? 1 : 0;
    for (const auto& e : reopened.layout("Layout1")->entities) shown += reopened.is_visible(*e);
    EXPECT_EQ(shown, 4u);
}

// --- SELECTSIMILAR ---

struct SimilarDrawing {
    // These tests call similar_objects on a plain drawing, with no session, selection or variable
    // involved.
    Drawing d = Drawing::bare();

    Handle put(EntityKind kind, Common c = {}, const Space& space = Space::model()) {
        // The layer is created before the object that refers to it. This has to come before the
        // next line, which moves the properties away and with them the layer name.
        d.ensure_layer(c.layer);
        auto h = d.add(space, std::move(c), std::move(kind));
        EXPECT_TRUE(h);
        // If adding fails, the test is marked as failed and a default handle is returned, so the
        // empty result is not read.
        return h ? *h : Handle{};
    }
    Handle line(std::string layer = "0") {
        Common c;
        c.layer = std::move(layer);
        return put(edit_test::line_kind({0, 0}, {1, 1}), c);
    }
    // The geometry is the same for each line made here, so two of them differ only in the common
    // properties under test.
    Handle with(Common c) { return put(edit_test::line_kind({0, 0}, {1, 1}), std::move(c)); }
    // Searches model space. Tests that search a layout call similar_objects directly with that
    // space.
    Handles similar(Handles refs, std::uint32_t mode) const {
        return st::similar_objects(d, Space::model(), refs, mode);
    }
};

Common on_layer(std::string layer) {
    Common c;
    c.layer = std::move(layer);
    return c;
}

EntityKind circle_kind() {
    return EntityKind{zendral_model::Circle{{0, 0, 0}, 1}};
}
// Sets just the block name and defines no block, as the similarity test is about the names.
EntityKind insert_of(std::string block) {
    zendral_model::Insert i;
    i.block = std::move(block);
    return EntityKind{std::move(i)};
}
EntityKind text_styled(std::string style) {
    zendral_model::Text t;
    t.style = std::move(style);
    return EntityKind{std::move(t)};
}
EntityKind hatch_of(std::string pattern) {
    zendral_model::Hatch h;
    h.pattern = std::move(pattern);
    return EntityKind{std::move(h)};
}
// Name and path are given separately so that a test can leave the name empty and make the path
// take its place.
EntityKind image_named(std::string name, std::string path) {
    zendral_model::Image i;
    i.name = std::move(name);
    i.path = std::move(path);
    return EntityKind{std::move(i)};
}
// An object of a kind the model does not know; it carries its type as a recorded string.
EntityKind proxy(std::string type) {
    zendral_model::Unknown u;
    u.dxf_type = std::move(type);
    return EntityKind{std::move(u)};
}

TEST(DxfTypeName, EveryKindHasItsRecordName) {
    EXPECT_EQ(st::dxf_type_name(edit_test::line_kind({0, 0}, {1, 0})), "LINE");
    EXPECT_EQ(st::dxf_type_name(EntityKind{zendral_model::LwPolyline{}}), "LWPOLYLINE");
    // Both polyline kinds must keep different names, because the similarity test tells types apart
    // by them. An unknown object answers with its own recorded name.
    EXPECT_EQ(st::dxf_type_name(EntityKind{zendral_model::Polyline3d{}}), "POLYLINE");
    EXPECT_EQ(st::dxf_type_name(insert_of("D")), "INSERT");
    EXPECT_EQ(st::dxf_type_name(EntityKind{zendral_model::Table{}}), "ACAD_TABLE");
    EXPECT_EQ(st::dxf_type_name(EntityKind{zendral_model::Face3d{}}), "3DFACE");
    EXPECT_EQ(st::dxf_type_name(proxy("ACDBZOMBIE")), "ACDBZOMBIE");
}

TEST(SimilarObjects, TypeAndEachPropertyBit) {
    struct Case {
        const char* what;
        // The mode is a bit code: 1 colour, 2 layer, 4 linetype, 8 linetype scale, 16 lineweight,
        // 32 plot style. The next test adds 64 for object style and 128 for name. Bits add up, and
        // the type is compared even when the mode is 0.
        std::uint32_t mode;
        Common reference;
        Common candidate;
        bool matches;
    };
    Common red;
    red.color = Color::Index{1};
    Common red_true;
    // A true colour never equals an index colour, even where both show as red: the kind of colour
    // is part of the comparison.
    red_true.color = Color::True{{255, 0, 0}};
    Common red_true_too = red_true;
    Common dashed;
    dashed.linetype = "Dashed";
    Common dashed_upper;
    dashed_upper.linetype = "DASHED";
    Common scale_a;
    scale_a.ltscale = 1.0;
    Common scale_b;
    // Differs from scale_a by 0.0000000005, half the tolerance of 1e-9, while scale_c is off by
    // 0.00001 and so counts as different.
    scale_b.ltscale = 1.0000000005;
    Common scale_c;
    scale_c.ltscale = 1.00001;
    Common weight_25;
    weight_25.lineweight = Lineweight::of_mm100(25);
    Common weight_30;
    weight_30.lineweight = Lineweight::of_mm100(30);
    Common weight_default;
    weight_default.lineweight = Lineweight::default_weight();
    Common thin;
    thin.plotStyle = std::string("Thin");
    Common thin_upper;
    thin_upper.plotStyle = std::string("THIN");
    const Case cases[] = {
        {"mode 0: any line", 0, red, on_layer("X"), true},
        {"colour: index against by layer", 1, red, Common{}, false},
        {"colour: the same index", 1, red, red, true},
        {"colour: a true colour is no index", 1, red, red_true, false},
        {"colour: the same true colour", 1, red_true, red_true_too, true},
        {"layer ignores ASCII case", 2, on_layer("Walls"), on_layer("WALLS"), true},
        {"layer differs", 2, on_layer("Walls"), on_layer("Doors"), false},
        {"linetype ignores case", 4, dashed, dashed_upper, true},
        {"linetype differs", 4, dashed, Common{}, false},
        {"linetype scale within 1e-9", 8, scale_a, scale_b, true},
        {"linetype scale beyond", 8, scale_a, scale_c, false},
        {"lineweight: same value", 16, weight_25, weight_25, true},
        {"lineweight: other value", 16, weight_25, weight_30, false},
        {"lineweight: default is not by layer", 16, weight_default, Common{}, false},
        {"plot style ignores case", 32, thin, thin_upper, true},
        {"plot style differs", 32, thin, Common{}, false},
        {"bits not set are not checked", 2, red, red_true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimilarDrawing t;
        const Handle ref = t.with(c.reference);
        const Handle cand = t.with(c.candidate);
        // The reference is itself a shown object of the searched space and matches itself. A row
        // without a match therefore expects the reference alone, not an empty list.
        const Handles expected = c.matches ? Handles{ref, cand} : Handles{ref};
        EXPECT_EQ(t.similar({ref}, c.mode), expected);
    }
}

TEST(SimilarObjects, StylesNamesAndTypes) {
    SimilarDrawing t;
    // All objects share one drawing, so each search also has to pass over the other types. They
    // are created in draw order, which is the order of the results.
    const Handle text_std = t.put(text_styled("Standard"));
    const Handle text_std_upper = t.put(text_styled("STANDARD"));
    const Handle text_other = t.put(text_styled("Other"));
    const Handle hatch_a = t.put(hatch_of("ANSI31"));
    const Handle hatch_b = t.put(hatch_of("SOLID"));
    // The two Door references lie on different layers. A search with mode 128 finds both, as the
    // layer bit 2 is not set.
    const Handle door_x = t.put(insert_of("Door"), on_layer("X"));
    const Handle door_y = t.put(insert_of("DOOR"), on_layer("Y"));
    const Handle window = t.put(insert_of("Window"));
    // Without a name this image goes by its path "a.png". That equals the name of the next image,
    // whose own path is different and plays no part.
    const Handle image_by_path = t.put(image_named("", "a.png"));
    const Handle image_named_a = t.put(image_named("a.png", "elsewhere.png"));
    const Handle line_x = t.line("X");
    const Handle line_y = t.line("Y");
    const Handle lw = t.put(EntityKind{zendral_model::LwPolyline{}});
    const Handle poly3d = t.put(EntityKind{zendral_model::Polyline3d{}});
    const Handle proxy_a = t.put(proxy("ACAD_PROXY_ENTITY"));
    const Handle proxy_b = t.put(proxy("acad_proxy_entity"));
    const Handle proxy_c = t.put(proxy("OTHER_THING"));

    // Object style.
    EXPECT_EQ(t.similar({text_std}, 64), (Handles{text_std, text_std_upper}));
    EXPECT_EQ(t.similar({hatch_a}, 64), (Handles{hatch_a}));
    EXPECT_EQ(t.similar({line_x}, 64), (Handles{line_x, line_y})); // lines have no style
    // Name: block references by block, regardless of layer; images by name
    // or, without one, by path.
    EXPECT_EQ(t.similar({door_x}, 128), (Handles{door_x, door_y}));
    EXPECT_EQ(t.similar({window}, 128), (Handles{window}));
    EXPECT_EQ(t.similar({image_by_path}, 128), (Handles{image_by_path, image_named_a}));
    // Lines have no name to compare, so bit 128 rules none of them out and the type alone decides,
    // just as with bit 64 for styles.
    EXPECT_EQ(t.similar({line_x}, 128), (Handles{line_x, line_y}));
    // Types by DXF name: the two polyline kinds differ; proxies by their
    // recorded name in any case.
    EXPECT_EQ(t.similar({lw}, 0), (Handles{lw}));
    EXPECT_EQ(t.similar({poly3d}, 0), (Handles{poly3d}));
    EXPECT_EQ(t.similar({proxy_a}, 0), (Handles{proxy_a, proxy_b}));
    EXPECT_EQ(t.similar({proxy_c}, 0), (Handles{proxy_c}));
    // Several references: a candidate matching any of them, in draw order.
    EXPECT_EQ(t.similar({hatch_b, text_other, Handle{0xFFFF}}, 64), (Handles{text_other, hatch_b}));
}

TEST(SimilarObjects, OnlyShownObjectsOfTheSpaceMatch) {
    SimilarDrawing t;
    t.d.ensure_layer("Off");
    // The layer has to exist before it can be switched off, hence the ensure_layer call above.
    t.d.layer_mut("Off")->on = false;
    const Handle off = t.line("Off");
    const Handle plain = t.line();
    const Handle hidden = t.line();
    Common invisible;
    invisible.visible = false;
    // The handle is not kept: the object is there to be passed over, and its absence from the
    // expected lists is the check.
    t.with(invisible);
    t.d.hidden.insert(hidden);
    const Handle paper = t.put(edit_test::line_kind({0, 0}, {1, 1}), Common{}, kLayout1);
    // A reference on a layer that is off serves but is not selected.
    EXPECT_EQ(t.similar({off}, 0), (Handles{plain}));
    // A reference in another layout finds the objects of this space.
    EXPECT_EQ(t.similar({paper}, 0), (Handles{plain}));
    // The space argument decides where to search, not where the reference lies: a model space line
    // finds the line on Layout1.
    EXPECT_EQ(st::similar_objects(t.d, kLayout1, Handles{plain}, 0), (Handles{paper}));
    // An unknown layout gives an empty result and no error.
    EXPECT_TRUE(st::similar_objects(t.d, Space::paper("Nowhere"), Handles{plain}, 0).empty());
}

// Adds a circle and three lines on layer A to the four lines of the base, one of them with the
// layer written in lower case. Model space then holds six lines: a search by type finds 6, and one
// that also compares the layer finds 3.
struct SimilarSheet : IsolateSheet {
    Handle circle = add(circle_kind(), Space::model(), "A");
    Handle line_a = line({5, 5}, {6, 6}, Space::model(), "A");
    Handle line_a2 = line({7, 5}, {8, 6}, Space::model(), "A");
    Handle line_lower = line({9, 5}, {9, 6}, Space::model(), "a");
};

TEST(SelectSimilar, DefaultModeMatchesLayerAndName) {
    SimilarSheet t;
    // The default 130 is 2 + 128, layer and name. Lines have no name, so for them the layer
    // decides.
    EXPECT_EQ(t.s.settings.selectsimilarmode, 130u);
    const json r = t.run("selectsimilar", t.handles({t.line_a}));
    const Handles expected{t.line_a, t.line_a2, t.line_lower};
    EXPECT_EQ(r, (json{{"selected", 3},
                       {"handles", {t.line_a.hex(), t.line_a2.hex(), t.line_lower.hex()}},
                       {"message", "3 found"}}));
    EXPECT_EQ(t.s.selection(), expected);
    EXPECT_EQ(t.undo_steps(), 0u); // only the selection changed

    // The variable decides when `mode` is absent or null.
    t.s.settings.selectsimilarmode = 0;
    EXPECT_EQ(
        t.run("selectsimilar", {{"handles", {t.line_a.hex()}}, {"mode", nullptr}})["selected"], 6);
    // A mode given in the arguments wins over the variable, which is still 0 here: 2 brings the
    // layer back into the test and the count drops from 6 to 3.
    EXPECT_EQ(t.run("selectsimilar", {{"handles", {t.line_a.hex()}}, {"mode", 2}})["selected"], 3);
    // The selection is the default target list.
    t.s.set_selection({t.circle});
    // The circle shares its layer with the lines but is the one circle in model space, so it finds
    // just itself.
    EXPECT_EQ(t.run("selectsimilar", json::object())["handles"], json({t.circle.hex()}));
}

TEST(SelectSimilar, RefusedArgumentsLeaveTheSelection) {
    struct Case {
        json args;
        std::string error;
    };
    const std::string bad_mode =
        "invalid parameters for `selectsimilar`: `mode` must be a SELECTSIMILARMODE bit code "
        "from 0 to 255";
    // The rows also fix the order of the checks: the form of the handles, then the mode, then
    // whether the targets exist. A mode must be a JSON integer, so 2.0 is refused although its
    // value is whole.
    const Case cases[] = {
        {{{"mode", 256}}, bad_mode},
        {{{"mode", -1}}, bad_mode},
        {{{"mode", 2.5}}, bad_mode},
        {{{"mode", 2.0}}, bad_mode},
        {{{"mode", "2"}}, bad_mode},
        {{{"mode", true}}, bad_mode},
        {{{"mode", json::array()}}, bad_mode},
        {{{"mode", json::object()}}, bad_mode},
        // Malformed handles are reported before the mode.
        {{{"handles", "2A"}, {"mode", 300}},
         "`handles` must be an array of object handles, got \"2A\""},
        // The mode is checked before the targets.
        {{{"handles", json::array()}, {"mode", 300}}, bad_mode},
        {{{"handles", json::array()}},
         "invalid parameters for `selectsimilar`: select objects to match"},
        {{{"handles", {"FFFF"}}},
         "invalid parameters for `selectsimilar`: none of the given objects exist in the current "
         "space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        SimilarSheet t;
        // The selected circle is not among the targets of the rows, so a refused command that
        // changed the selection would show.
        t.s.set_selection({t.circle});
        json args = c.args;
        // Rows that test the mode alone get a valid target here, so the mode is the one thing
        // wrong with them.
        if (!args.contains("handles")) args["handles"] = {t.line_a.hex()};
        auto r = t.s.execute("selectsimilar", args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(t.s.selection(), (Handles{t.circle}));
    }
    // Nothing of the type in the current space.
    SimilarSheet t;
    // The circle exists, but it is hidden and no other circle is in model space. The search comes
    // out empty, which is reported with the same text as unknown handles.
    t.setup().hidden.insert(t.circle);
    auto r = t.s.execute("selectsimilar", t.handles({t.circle}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid parameters for `selectsimilar`: none of the given "
                                "objects exist in the current space");
    Session none = Session::empty();
    EXPECT_EQ(st::run_selectsimilar(none, {{"handles", {"1A"}}}).error().text(),
              "no active document");
}

TEST(SelectSimilar, TypedWithSettings) {
    SimilarSheet t;
    t.type({"selectsimilar"});
    EXPECT_EQ(t.h.prompt(), "SELECTSIMILAR Select objects or [SEttings]:");
    // The capitals in [SEttings] mark the shortest form that has to be typed; further down the
    // whole word is used.
    t.type({"se"});
    EXPECT_EQ(t.h.prompt(),
              "SELECTSIMILAR Enter properties to match (SELECTSIMILARMODE bit code) <130>:");
    // A refused value keeps the question.
    t.type({"300"});
    EXPECT_TRUE(t.said("SETVAR: invalid value for SELECTSIMILARMODE"));
    // The variable keeps its value after the refusal, and the "0" typed next still answers the
    // same question.
    EXPECT_EQ(t.s.settings.selectsimilarmode, 130u);
    t.type({"0"});
    EXPECT_EQ(t.h.prompt(), "SELECTSIMILAR Select objects or [SEttings]:");
    // Objects are picked after the settings question has returned to the selection prompt, so the
    // new mode 0 already applies to this run.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.line_a}}}));
    t.type({""});
    EXPECT_TRUE(t.said("6 found")); // mode 0: every line of model space
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.selection().size(), 6u);

    // The value stays for later runs; Enter at the question changes nothing.
    t.s.set_selection({});
    t.type({"selectsimilar", "settings"});
    EXPECT_EQ(t.h.prompt(),
              "SELECTSIMILAR Enter properties to match (SELECTSIMILARMODE bit code) <0>:");
    // Enter accepts the value shown in angle brackets, now 0 from the run before, and goes back to
    // selecting objects.
    t.type({""});
    EXPECT_EQ(t.s.settings.selectsimilarmode, 0u);
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.circle}}}));
    t.type({""});
    EXPECT_TRUE(t.said("1 found"));

    // A pick-first selection runs at once.
    t.s.settings.selectsimilarmode = 130;
    // Starts from the line on layer "a" and still finds the two on "A", so the match works from
    // either spelling.
    t.s.set_selection({t.line_lower});
    t.type({"selectsimilar"});
    EXPECT_TRUE(t.said("3 found"));
    EXPECT_EQ(t.h.prompt(), "Command:");

    // Enter without objects ends the command with nothing done.
    t.s.set_selection({});
    t.type({"selectsimilar", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.s.selection().empty());
}

} // namespace zendral_engine::selecttools_test
