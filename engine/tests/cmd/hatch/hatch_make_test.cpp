// HATCH and GRADIENT: internal points and selected objects, one hatch or one
// per area, the argument checks, the draw order of new hatches, pattern files
// given with the arguments, a failing add that takes everything back, and the
// typed machine with its questions, modes and preview.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/hatch/hatch_commands.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Hatch;
using zendral_model::HVal;
namespace patfile = zendral_engine::cmd::hatch::patfile;

// A drawing with two squares of four lines each, (0,0)-(10,10) and
// (20,0)-(30,10), a circle of radius 2 at (50,5) and a closed polyline
// (60,0)-(70,10).
struct HatchSheet : Sheet {
    // Four line handles for each square, in the order bottom, right, top, left. Tests compare a
    // loop's sources with the whole vector, so the order matters as much as the members.
    std::vector<Handle> left, right;
    Handle circle, box;

    HatchSheet() {
        left = square({0, 0});
        right = square({20, 0});
        circle = add(EntityKind{zendral_model::Circle{{50, 5, 0}, 2}});
        zendral_model::LwPolyline pl;
        for (Vec2 p : {Vec2{60, 0}, Vec2{70, 0}, Vec2{70, 10}, Vec2{60, 10}})
            pl.vertices.push_back(PolyVertex::make(p));
        // The flag closes the box, so its first corner is not repeated at the end of the four
        // vertices.
        pl.closed = true;
        box = add(EntityKind{std::move(pl)});
    }
    // Sides run head to tail, counterclockwise from the lower left corner. For o = (20,0) they are
    // (20,0)-(30,0), (30,0)-(30,10), (30,10)-(20,10) and (20,10)-(20,0). A braced list is
    // evaluated left to right, so the handles are made in that order too.
    std::vector<Handle> square(Vec2 o) {
        return {line(o, o + Vec2{10, 0}), line(o + Vec2{10, 0}, o + Vec2{10, 10}),
                line(o + Vec2{10, 10}, o + Vec2{0, 10}), line(o + Vec2{0, 10}, o)};
    }

    zendral_engine::EngineResult<zendral_engine::JsonValue> run(const char* cmd, json args) {
        return s.execute(cmd, args);
    }
    // The hatches of model space, in draw order.
    std::vector<const Hatch*> hatches() const {
        // The pointers are taken from the drawing as it stands at the call, so ask again after an
        // undo or another command instead of keeping an earlier list.
        std::vector<const Hatch*> out;
        for (Handle h : drawing().model.handles())
            if (const Hatch* hatch = kind<Hatch>(h)) out.push_back(hatch);
        return out;
    }
    // Turns the hex strings of a reply back into handles and keeps their order, which is the order
    // the hatches were made in. A reply without "handles" makes at() throw, so check that the run
    // succeeded first.
    std::vector<Handle> result_handles(const json& result) const {
        std::vector<Handle> out;
        for (const json& h : result.at("handles"))
            out.push_back(*Handle::parse_hex(h.get<std::string>()));
        return out;
    }
};

// --- JSON runs ---

TEST(HatchMake, PointInsideSquareUsesHeaderSettingsAndGoesFirst) {
    HatchSheet t;
    // The arguments below name neither a pattern nor a scale, so the values checked on the hatch
    // must come from these two header settings.
    t.set("HPNAME", HVal::Str{"ANSI37"});
    t.set("HPSCALE", HVal::Real{2.5});
    // The nested braces become [[5,5]], a list holding one point. The JSON library turns a braced
    // list into an object when each element is a pair starting with a string, so number pairs stay
    // arrays.
    auto r = t.run("hatch", {{"points", {{5, 5}}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const json& result = r.value().get();
    const std::vector<Handle> made = t.result_handles(result);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(result.at("handle"), made[0].hex());

    // Beneath everything that was drawn before it.
    EXPECT_EQ(t.drawing().model.handles().front(), made[0]);
    const Hatch* hatch = t.kind<Hatch>(made[0]);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->pattern, "ANSI37");
    EXPECT_FALSE(hatch->solid);
    EXPECT_DOUBLE_EQ(hatch->scale, 2.5);
    ASSERT_EQ(hatch->loops.size(), 1u);
    EXPECT_TRUE(hatch->loops[0].outer);
    EXPECT_EQ(hatch->loops[0].sources, t.left);
    // Four sides give four corners; the corner where the outline closes is not stored twice.
    EXPECT_EQ(hatch->loops[0].vertices.size(), 4u);
}

TEST(HatchMake, PicksBecomeOneHatchOrOnePerArea) {
    struct Case {
        const char* what;
        json points;
        bool separate;
        // One entry for each expected hatch, in the order made, so the length is also the expected
        // number of hatches: {1, 1} is two hatches of one loop each, {2} is one hatch with two
        // loops.
        std::vector<std::size_t> loops_per_hatch;
    };
    // In the first two cases both picks fall in the left square, whose outline must be taken once
    // whether or not the hatches are separate.
    const std::vector<Case> cases = {
        {"same square, separate", {{5, 5}, {6, 6}}, true, {1}},
        {"same square, together", {{5, 5}, {6, 6}}, false, {1}},
        {"two squares, separate", {{5, 5}, {25, 5}}, true, {1, 1}},
        {"two squares, together", {{5, 5}, {25, 5}}, false, {2}},
    };
    for (const Case& c : cases) {
        HatchSheet t;
        auto r = t.run("hatch", {{"points", c.points}, {"separate", c.separate}});
        ASSERT_TRUE(r.ok()) << c.what << ": " << error_text(r);
        const std::vector<Handle> made = t.result_handles(r.value().get());
        // Has to stop the test on a mismatch, because the loop below uses positions in `made` to
        // index loops_per_hatch.
        ASSERT_EQ(made.size(), c.loops_per_hatch.size()) << c.what;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const Hatch* hatch = t.kind<Hatch>(made[i]);
            ASSERT_NE(hatch, nullptr) << c.what;
            EXPECT_EQ(hatch->loops.size(), c.loops_per_hatch[i]) << c.what;
            // The squares stand side by side with neither inside the other, so both loops are
            // outer even when one hatch holds them.
            for (const auto& loop : hatch->loops) EXPECT_TRUE(loop.outer) << c.what;
        }
    }
}

// The reply and the draw order run in opposite directions. Picks at (5,5) and (25,5) are reported
// as left, right, but the drawing then begins with right, left, because the second hatch is also
// moved to the front.
TEST(HatchMake, SeparateHatchesComeInPickOrderAllBeneathTheRest) {
    HatchSheet t;
    auto r = t.run("hatch", {{"points", {{5, 5}, {25, 5}}}, {"separate", true}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const std::vector<Handle> made = t.result_handles(r.value().get());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(t.kind<Hatch>(made[0])->loops[0].sources, t.left);
    EXPECT_EQ(t.kind<Hatch>(made[1])->loops[0].sources, t.right);
    // Each new hatch went to the front: the last one made is drawn first.
    const std::vector<Handle> order = t.drawing().model.handles();
    EXPECT_EQ(order[0], made[1]);
    EXPECT_EQ(order[1], made[0]);
}

TEST(HatchMake, InAPaperSpaceTheHatchGoesFirstInItsLayout) {
    Sheet t;
    const zendral_model::Space paper = zendral_model::Space::paper("Layout1");
    // This line encloses nothing. It is the oldest entity of the layout, so finding it at order[1]
    // shows that the hatch was put ahead of what was already there.
    const Handle first = t.line({50, 50}, {60, 60}, paper);
    // Just the first element names its type. The braced lists after it play no part in the
    // deduction and are converted to the same pair type.
    for (auto [a, b] : {std::pair<Vec2, Vec2>{{0, 0}, {10, 0}},
                        {{10, 0}, {10, 10}},
                        {{10, 10}, {0, 10}},
                        {{0, 10}, {0, 0}}})
        t.line(a, b, paper);
    // The run below names no space, so the current layout is what directs both the boundary search
    // and the new hatch to paper. Model space must come out with the same count as before.
    t.s.docs[t.s.current].layout = "Layout1";
    const std::size_t model_before = t.count();
    auto r = t.s.execute("hatch", {{"points", {{5, 5}}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Handle made = *Handle::parse_hex(r.value().get().at("handle").get<std::string>());
    const std::vector<Handle> order = t.drawing().space(paper)->handles();
    // The loose line, the four sides of the square and the new hatch make six.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], made);
    EXPECT_EQ(order[1], first);
    EXPECT_EQ(t.count(), model_before);
}

TEST(HatchMake, SelectedObjects) {
    struct Case {
        const char* what;
        json args;
        bool select_circle;
        std::size_t hatches;
        std::size_t loops; // in all of them
    };
    // Supplies handle text for the table. This relies on each HatchSheet adding the same objects
    // in the same order, so that a handle read here names the same object in the sheet built for
    // each case.
    const HatchSheet shape;
    const std::vector<Case> cases = {
        {"the selection", json::object(), true, 1, 1},
        // One element that is no point throws the whole list away.
        {"bad points list", {{"points", {{5, 5}, "nowhere"}}}, true, 1, 1},
        {"one handle", {{"handle", shape.circle.hex()}}, false, 1, 1},
        {"two objects, separate",
         {{"handles", {shape.circle.hex(), shape.box.hex()}}, {"separate", true}},
         false,
         2,
         2},
        {"two objects, together",
         {{"handles", {shape.circle.hex(), shape.box.hex()}}},
         false,
         1,
         2},
    };
    for (const Case& c : cases) {
        HatchSheet t;
        // Cases that pass handles leave the selection empty, so their boundaries can come from the
        // arguments alone.
        if (c.select_circle) t.s.set_selection({t.circle});
        auto r = t.run("hatch", c.args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << error_text(r);
        const std::vector<Handle> made = t.result_handles(r.value().get());
        ASSERT_EQ(made.size(), c.hatches) << c.what;
        // Summed over the hatches because two objects give two loops either way: 1 + 1 when
        // separate, 2 in a single hatch.
        std::size_t loops = 0;
        for (Handle h : made) {
            const Hatch* hatch = t.kind<Hatch>(h);
            ASSERT_NE(hatch, nullptr) << c.what;
            loops += hatch->loops.size();
            // A hatch of its own makes each object's loop an outer one.
            if (c.hatches > 1) {
                EXPECT_TRUE(hatch->loops.at(0).outer) << c.what;
            }
        }
        EXPECT_EQ(loops, c.loops) << c.what;
    }
    // The circle is the one source of a selection made of it alone.
    HatchSheet t;
    t.s.set_selection({t.circle});
    auto r = t.run("hatch", json::object());
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Hatch* hatch = t.kind<Hatch>(t.result_handles(r.value().get()).at(0));
    ASSERT_EQ(hatch->loops.size(), 1u);
    EXPECT_EQ(hatch->loops[0].sources, std::vector<Handle>{t.circle});
    // Two vertices are enough for a full circle because each piece may be an arc. A bulge is the
    // tangent of a quarter of the arc's angle, so a half circle has tan 45° = 1.
    EXPECT_EQ(hatch->loops[0].vertices.size(), 2u);
}

TEST(HatchMake, RefusalsLeaveTheDrawingAsItWas) {
    // The refusal lists the names in exactly this order, so a change to the gradient names or
    // their order has to be made here as well.
    const std::string kNames =
        "LINEAR, CYLINDER, CURVED, SPHERICAL, HEMISPHERICAL, INVLINEAR, INVCYLINDER, INVCURVED, "
        "INVSPHERICAL, INVHEMISPHERICAL";
    struct Case {
        const char* cmd;
        json args;
        // Compared as a whole. Bad arguments are reported with a prefix naming the command, while
        // a boundary search that finds nothing gives a bare sentence.
        std::string error;
    };
    // An empty `points` list is a bad argument, but arguments with neither key fall back to the
    // selection, which is empty here. When `handles` is present it decides even if it is empty:
    // the usable point (5,5) beside it is not tried.
    const std::vector<Case> cases = {
        {"hatch",
         {{"points", json::array()}},
         "invalid parameters for `hatch`: give internal `points` or boundary `handles`"},
        {"gradient",
         {{"points", json::array()}},
         "invalid parameters for `gradient`: give internal `points` or boundary `handles`"},
        {"hatch",
         {{"points", {{5, 5}}}, {"scale", 0}},
         "invalid parameters for `hatch`: `scale` must be positive"},
        {"hatch",
         {{"points", {{5, 5}}}, {"scale", -1}},
         "invalid parameters for `hatch`: `scale` must be positive"},
        {"gradient",
         {{"points", {{5, 5}}}, {"scale", "2"}},
         "invalid parameters for `gradient`: `scale` must be positive"},
        {"hatch",
         {{"points", {{5, 5}}}, {"pattern", "nosuch"}},
         "invalid parameters for `hatch`: unknown pattern NOSUCH"},
        {"hatch",
         {{"points", {{5, 5}}}, {"style", "outside"}},
         "invalid parameters for `hatch`: `style` is \"normal\", \"outer\" or \"ignore\""},
        {"hatch",
         {{"points", {{5, 5}}}, {"originMode", "middle"}},
         "invalid parameters for `hatch`: unknown `originMode`"},
        {"gradient",
         {{"points", {{5, 5}}}, {"name", "linearx"}},
         "invalid parameters for `gradient`: unknown gradient `name`; use one of " + kNames},
        {"hatch", json::object(), "No closed boundary objects selected."},
        {"hatch",
         {{"points", {{5, 5}}}, {"handles", json::array()}},
         "No closed boundary objects selected."},
        // The first point found its square; the second finds nothing.
        {"hatch", {{"points", {{5, 5}, {500, 500}}}}, "Valid hatch boundary not found."},
    };
    for (const Case& c : cases) {
        HatchSheet t;
        // Compared after the refusal. This matters most in the last case, where one area was
        // already found when the second point failed.
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = t.run(c.cmd, c.args);
        ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.args.dump();
    }
}

// A null scale counts as not given, unlike 0, -1 or the text "2", which are refused. With HPSCALE
// unset the scale is then 1. The pattern name is matched without regard to letter case and stored
// in capitals.
TEST(HatchMake, NullScaleAndKnownPatternInLowerCase) {
    HatchSheet t;
    auto r = t.run("hatch", {{"points", {{5, 5}}}, {"scale", nullptr}, {"pattern", "ansi32"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Hatch* hatch = t.kind<Hatch>(t.result_handles(r.value().get()).at(0));
    EXPECT_EQ(hatch->pattern, "ANSI32");
    EXPECT_DOUBLE_EQ(hatch->scale, 1.0);
}

TEST(HatchMake, GradientFillsWithTheNamedShape) {
    HatchSheet t;
    // Spaces around the name and its letter case are ignored, so " invCurved " has to be stored as
    // INVCURVED.
    auto r = t.run("gradient", {{"handles", {t.circle.hex()}}, {"name", " invCurved "}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Hatch* hatch = t.kind<Hatch>(t.result_handles(r.value().get()).at(0));
    ASSERT_NE(hatch, nullptr);
    // A gradient is kept as a SOLID hatch with the shape added to it, so the pattern, the solid
    // flag and the gradient have to agree.
    EXPECT_EQ(hatch->pattern, "SOLID");
    EXPECT_TRUE(hatch->solid);
    ASSERT_TRUE(hatch->gradient.has_value());
    EXPECT_EQ(hatch->gradient->name, "INVCURVED");
}

TEST(HatchMake, AFailingAddTakesBackTheHatchesBeforeIt) {
    // One handle is left: the first of two separate hatches gets it, the
    // second cannot be added.
    HatchSheet t;
    // The counter stands at 2^64 - 2, one below the largest 64-bit value. It is changed after the
    // sheet is built, since the squares, circle and box need handles of their own.
    t.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    t.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // Taken after the two handle settings are changed, because they have to be part of the state
    // that the failed run is compared with.
    const auto before = t.s.docs[t.s.current].drawing;
    auto r = t.run("hatch", {{"points", {{5, 5}, {25, 5}}}, {"separate", true}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no handle is left for a new entity");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // Called directly, outside a command run, it takes them back itself.
    auto loops_a = zendral_engine::cmd::hatch::loops_at(t.s, {5, 5});
    auto loops_b = zendral_engine::cmd::hatch::loops_at(t.s, {25, 5});
    ASSERT_TRUE(loops_a.ok() && loops_b.ok());
    zendral_engine::cmd::hatch::HatchSettings settings;
    // Needed for the failure. Without it the two areas would go into one hatch, which needs a
    // single handle, and one is still left.
    settings.separate = true;
    auto made = zendral_engine::cmd::hatch::add_hatches(t.s, settings, {*loops_a, *loops_b});
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_TRUE(t.hatches().empty());
}

TEST(HatchMake, NoGroupsAddNothing) {
    HatchSheet t;
    auto made = zendral_engine::cmd::hatch::add_hatches(t.s, {}, {});
    // Having nothing to add is a success with an empty list, not an error. The second call passes
    // two groups without loops, and they must not become hatches without an outline.
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(made->empty());
    made = zendral_engine::cmd::hatch::add_hatches(t.s, {}, {{}, {}});
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(made->empty());
    EXPECT_TRUE(t.hatches().empty());
}

TEST(HatchMake, PatternTextGivenWithTheArguments) {
    // Loaded patterns are shared by the whole process rather than held by a sheet. Clearing them
    // before and after keeps MYDASH from being known to other tests, and their patterns from being
    // known here.
    patfile::clear();
    HatchSheet t;
    // The star line gives the name and a description. The next line is one family of lines: angle
    // 0, base point 0,0, offset 0,0.25, then a dash of 0.5 and a gap of 0.25. One family gives the
    // single entry expected in patternLines.
    const std::string pat = "*MYDASH, dashes\n0, 0,0, 0,0.25, 0.5,-0.25\n";
    // The text has to be read before the pattern name is looked up; otherwise "mydash" would be
    // refused as unknown.
    auto r = t.run("hatch", {{"points", {{5, 5}}}, {"patternText", pat}, {"pattern", "mydash"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const Hatch* hatch = t.kind<Hatch>(t.result_handles(r.value().get()).at(0));
    EXPECT_EQ(hatch->pattern, "MYDASH");
    EXPECT_EQ(hatch->patternLines.size(), 1u);

    // Text with no pattern in it is refused, naming where it came from.
    const auto before = t.s.docs[t.s.current].drawing;
    r = t.run("hatch", {{"points", {{5, 5}}}, {"patternText", ";; only a comment\n"}});
    ASSERT_FALSE(r.ok());
    // Just the start is compared, because the reader's own reason follows the colon.
    EXPECT_TRUE(r.error().text().starts_with(
        "invalid parameters for `hatch`: no hatch pattern could be read from the given text: "))
        << r.error().text();
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    patfile::clear();
}

// --- The typed machine ---

// HPNAME as stored: "(none)" when unset, "(not a text)" for another kind.
std::string hpname_of(const Sheet& t) {
    const HVal* v = t.drawing().header.get("HPNAME");
    if (v == nullptr) return "(none)";
    const auto* text = std::get_if<HVal::Str>(&v->value);
    return text ? text->value : std::string("(not a text)");
}

std::string hatch_prompt_of(const Sheet& t) {
    // With no prompt open this returns a marker text, so a failed comparison shows something
    // readable instead of reading an empty optional.
    auto p = t.s.current_prompt();
    return p ? p->display() : std::string("(none)");
}

TEST(HatchTyped, PickAndEnterMakesOneHatch) {
    HatchSheet t;
    t.type({"hatch"});
    EXPECT_TRUE(t.said("Current pattern: ANSI31  Scale: 1.0000  Angle: 0"));
    EXPECT_EQ(hatch_prompt_of(t),
              "Pick internal point or "
              "[Select objects/Undo/seTtings/Pattern/sCale/Angle/Origin/sEparate]:");
    EXPECT_EQ(t.s.current_prompt()->pattern, std::nullopt)
        << "the area prompt asks for no pattern name";
    t.type({"5,5"});
    EXPECT_TRUE(t.said("Analyzing the selected data... 1 loop(s)"));
    // A pick that finds nothing is reported, but the command goes on and keeps the area picked
    // before it. The two loops checked below come from the first and third picks.
    t.type({"500,500"});
    EXPECT_TRUE(t.said("Valid hatch boundary not found."));
    t.type({"25,5"});

    // Both picks show as one hatch while the command runs.
    const auto preview = t.s.preview({0, 0});
    ASSERT_EQ(preview.size(), 1u);
    const Hatch* shown = preview[0].kind.get<Hatch>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->loops.size(), 2u);

    // An empty line stands for Enter, which ends the picking and builds the hatch.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    const auto hatches = t.hatches();
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0]->loops.size(), 2u);
    // The whole command is one undo step, so a single undo removes the hatch with both of its
    // loops.
    EXPECT_EQ(t.s.undo().value(), std::optional<std::string>("Hatch..."));
    EXPECT_TRUE(t.hatches().empty());
}

TEST(HatchTyped, SeparateUndoAndEmptyEnter) {
    HatchSheet u;
    // The `e` option flips the setting and stores it in the header at once, without waiting for
    // the command to finish.
    u.type({"hatch", "e"});
    EXPECT_TRUE(u.said("Separate hatches: on"));
    EXPECT_EQ(u.integer("HPSEPARATE"), 1);
    u.type({"e"});
    EXPECT_TRUE(u.said("Separate hatches: off"));
    EXPECT_EQ(u.integer("HPSEPARATE"), 0);

    // One `u` drops more than the last pick: after three picks and a single undo, Enter finds no
    // area left and ends without a hatch.
    u.type({"5,5", "25,5", "6,6", "u", ""});
    EXPECT_EQ(u.h.prompt(), "Command:");
    EXPECT_TRUE(u.hatches().empty());
}

TEST(HatchTyped, SeparateOnMakesOneHatchPerArea) {
    HatchSheet t;
    // Three picks make two hatches, since (5,5) and (6,6) lie in the same square.
    t.type({"hatch", "e", "5,5", "6,6", "25,5", ""});
    EXPECT_EQ(t.hatches().size(), 2u);
}

TEST(HatchTyped, ScaleAngleAndOriginQuestions) {
    HatchSheet t;
    t.type({"hatch", "c"});
    EXPECT_EQ(hatch_prompt_of(t), "Specify a scale for the hatch pattern <1.0000>:");
    t.type({"0"});
    // The value -999 is what the sheet's real() gives for a header variable that is not set; it is
    // not a scale. Seeing it again after "-2" shows that neither refused answer was stored.
    EXPECT_EQ(t.real("HPSCALE"), -999.0); // refused without a word, nothing stored
    EXPECT_TRUE(hatch_prompt_of(t).starts_with("Pick internal point"));
    t.type({"c", "-2"});
    EXPECT_EQ(t.real("HPSCALE"), -999.0);
    t.type({"c", "2.5"});
    EXPECT_DOUBLE_EQ(t.real("HPSCALE"), 2.5);
    t.type({"c"});
    EXPECT_EQ(hatch_prompt_of(t), "Specify a scale for the hatch pattern <2.5000>:");
    // An empty answer accepts the value in angle brackets, so the scale stays 2.5 and is found on
    // the hatch at the end.
    t.type({""});

    t.type({"a"});
    EXPECT_EQ(hatch_prompt_of(t), "Specify an angle for the hatch pattern <0>:");
    t.type({"45"});
    // The angle is typed in degrees and stored in radians: 45 × π / 180 = 0.785398.
    EXPECT_NEAR(t.real("HPANG"), 0.7853981633974483, 1e-12);

    t.type({"o"});
    EXPECT_EQ(hatch_prompt_of(t),
              "Specify the pattern origin or [Bottom left/bottom Right/Top left/top riGht/Center/"
              "Use current] <Use current>:");
    // The same letter has another meaning here: `c` is Center at this question but sCale at the
    // area prompt. The capitals in each prompt show which letter picks an option.
    t.type({"c"});
    EXPECT_EQ(t.integer("HPORIGINMODE"), 5);
    t.type({"o", "3,4"});
    // A typed point is stored in HPORIGIN and sets the mode back from 5 to 0, so the Center choice
    // made before no longer applies.
    EXPECT_EQ(t.integer("HPORIGINMODE"), 0);
    const HVal* origin = t.drawing().header.get("HPORIGIN");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(*origin, (HVal{HVal::Point{{3, 4, 0}}}));

    // The hatch is built with what was answered.
    t.type({"o", "b", "5,5", ""});
    const auto hatches = t.hatches();
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_DOUBLE_EQ(hatches[0]->scale, 2.5);
    EXPECT_NEAR(hatches[0]->angle, 0.7853981633974483, 1e-12);
    // The last origin answer was Bottom left, so the origin is the lower left corner of the picked
    // square, (0,0), and not the point (3,4) still stored from before.
    EXPECT_EQ(hatches[0]->origin, (Vec2{0, 0}));
}

TEST(HatchTyped, PatternNames) {
    HatchSheet t;
    t.type({"hatch", "ansi37"});
    EXPECT_EQ(hpname_of(t), "ANSI37");
    EXPECT_EQ(t.s.current_prompt()->pattern, std::nullopt);

    // Empties the collected output, so that `said` holds just the reply to the next line typed.
    t.h.echoed();
    t.type({"nosuch"});
    const std::vector<std::string> said = t.h.echoed();
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said.back().starts_with("Unknown pattern NOSUCH. Available: SOLID, "))
        << said.back();
    // An unknown name is reported and leaves the earlier choice in place.
    EXPECT_EQ(hpname_of(t), "ANSI37");

    t.type({"p"});
    EXPECT_EQ(hatch_prompt_of(t), "Enter a pattern name <ANSI37>:");
    // The prompt carries a pattern name just while this question is open, which tells it apart
    // from the area prompt, where a name can be typed as well.
    EXPECT_EQ(t.s.current_prompt()->pattern, std::optional<std::string>("ANSI37"));
    t.type({" solid "});
    EXPECT_EQ(hpname_of(t), "SOLID");
    EXPECT_EQ(t.s.current_prompt()->pattern, std::nullopt) << "answered: back at the area prompt";
    t.type({"5,5", ""});
    ASSERT_EQ(t.hatches().size(), 1u);
    EXPECT_TRUE(t.hatches()[0]->solid);
}

TEST(HatchTyped, PatternFileTypedAtThePrompt) {
    patfile::clear();
    // The process id in the folder name keeps test runs going on at the same time from sharing or
    // deleting each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hatch_make_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "Kerbstone.PAT";
    {
        // The inner block ends the stream's life, which writes out and closes the file before the
        // command reads it.
        std::ofstream out(file);
        // FIRST has one family of lines and kerbstone has two, so the two patternLines on the
        // finished hatch prove that the second pattern was used. Its name differs from the file
        // name in letter case on purpose, to test the match.
        out << "*FIRST, one\n0, 0,0, 0,1\n*kerbstone, two\n0, 0,0, 0,0.5\n90, 0,0, 0,1, 0.5,-0.5\n";
    }
    HatchSheet t;
    t.type({"hatch", "p"});
    t.h.echoed();
    t.type({file.string()});
    const std::vector<std::string> loaded = t.h.echoed();
    EXPECT_EQ(loaded, std::vector<std::string>{"2 pattern(s) loaded from " + file.string() +
                                               ": FIRST, KERBSTONE"});
    // The pattern named like the file, whatever its letter case.
    EXPECT_EQ(hpname_of(t), "KERBSTONE");
    t.type({"5,5", ""});
    ASSERT_EQ(t.hatches().size(), 1u);
    EXPECT_EQ(t.hatches()[0]->patternLines.size(), 2u);

    // A file that cannot be read is reported and the pattern stays.
    HatchSheet u;
    // A new sheet has no HPNAME, so "(none)" at the end shows that the failed load stored nothing.
    u.type({"hatch", "p"});
    u.h.echoed();
    u.type({(dir / "missing.pat").string()});
    const std::vector<std::string> said = u.h.echoed();
    EXPECT_FALSE(said.empty());
    EXPECT_EQ(hpname_of(u), "(none)");
    std::filesystem::remove_all(dir);
    patfile::clear();
}

TEST(HatchTyped, ObjectsModeIsRemembered) {
    HatchSheet t;
    t.type({"hatch", "s"});
    EXPECT_TRUE(t.s.hatch_objects_mode);
    EXPECT_EQ(hatch_prompt_of(t),
              "Select objects or [picK internal point/Undo/seTtings/sCale/Angle/Origin/sEparate]:");
    // The message counts both selected objects, although the single line closes no outline and
    // adds nothing to the hatch.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.circle, t.left[0]}}}).ok());
    EXPECT_TRUE(t.said("2 found"));
    // A selection with no closed object in it is refused with a message, yet the command stays
    // open and keeps the circle from the selection before. That is why Enter still makes a hatch,
    // with the circle as its one source.
    ASSERT_TRUE(t.s.input(Input{Input::Selection{{t.left[1]}}}).ok());
    EXPECT_TRUE(t.said("No closed boundary objects selected."));
    t.type({""});
    ASSERT_EQ(t.hatches().size(), 1u);
    EXPECT_EQ(t.hatches()[0]->loops[0].sources, std::vector<Handle>{t.circle});

    // The next run starts in objects mode, and switching back is remembered.
    t.type({"hatch"});
    EXPECT_TRUE(hatch_prompt_of(t).starts_with("Select objects or [picK"));
    t.type({"k"});
    EXPECT_FALSE(t.s.hatch_objects_mode);
    EXPECT_TRUE(hatch_prompt_of(t).starts_with("Pick internal point"));
    t.h.escape();
}

TEST(HatchTyped, AFailingAddEndsTheCommandWithNothingAdded) {
    HatchSheet t;
    t.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    // No free handle is left below the counter either.
    t.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // Separate hatches are switched on so that the two areas need two handles when just one is
    // left.
    t.type({"hatch", "e", "5,5", "25,5"});
    t.h.echoed();
    t.type({""});
    EXPECT_TRUE(t.said("no handle is left for a new entity"));
    EXPECT_EQ(t.h.prompt(), "Command:");
    // The first hatch had already received the last handle when the second failed, so it has to be
    // taken back as well.
    EXPECT_TRUE(t.hatches().empty());
    EXPECT_EQ(t.integer("HPSEPARATE"), 1); // answered settings stay
}

TEST(HatchTyped, GradientIgnoresWordsAndFillsWithItsShape) {
    HatchSheet t;
    t.type({"gradient"});
    EXPECT_TRUE(t.said("Current pattern: ANSI31  Scale: 1.0000  Angle: 0"));
    EXPECT_FALSE(t.s.current_prompt()->pattern.has_value());
    // In the hatch command this word would set HPNAME. Here it changes nothing, and the command
    // goes on to accept the pick that follows.
    t.type({"ansi37"});
    EXPECT_EQ(hpname_of(t), "(none)");
    t.type({"5,5", ""});
    const auto hatches = t.hatches();
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_TRUE(hatches[0]->solid);
    ASSERT_TRUE(hatches[0]->gradient.has_value());
    // No shape was named anywhere, so this is the default one.
    EXPECT_EQ(hatches[0]->gradient->name, "LINEAR");
}

} // namespace
