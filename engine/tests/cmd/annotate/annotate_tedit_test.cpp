// DIMTEDIT and the Align Text rows: the text moved to a point with the
// dimension line following it, the modes, the argument errors, and the typed
// command with its preview.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_edit.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_geom::Vec3;
using zendral_model::HVal;
constexpr double kTEditPi = std::numbers::pi;

// A horizontal dimension from (0,0) to (10,0), its line at y = 5, text placed
// above the line (DIMTAD 1: the line runs 0.18 × scale below the text) and
// an earlier block.
struct TEditSheet : DimSheet {
    // The base sheet is built before this member, so `add_dimension` can already be used here. The
    // first point is the definition point on the dimension line, and the next two are the measured
    // points. The block name "*D3" serves as a marker: a later test that still finds exactly this
    // name knows the command has not touched the dimension.
    Handle d = add_dimension([] {
        Dimension dim = dimension_of(DimKind{DimKind::Linear{0.0}}, {5, 5}, {0, 0}, {10, 0});
        dim.overrides = zendral_base::JsonBox(json{{"textAbove", 1}});
        dim.block = "*D3";
        return dim;
    }());

    // `args` is a copy, so writing `handles` into it leaves the caller's value alone. The key
    // replaces one a caller might give, so a test that needs other handles calls `execute`
    // directly.
    EngineResult<JsonValue> tedit(json args) {
        args["handles"] = {d.hex()};
        return s.execute("dimtedit", args);
    }
    const json& overrides() const { return dim(d).overrides.get(); }
};

TEST(DimTEdit, PlacesTheTextAndMovesTheLineAfterIt) {
    TEditSheet sheet;
    // Only the part of the move across the measured direction reaches the line. For the point (3,
    // 8) the line goes to y = 8 - 0.18 = 7.82, while the definition point keeps its x of 5.
    auto r = sheet.tedit({{"at", {3, 8}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"changed", 1}}));
    const Dimension& d = sheet.dim(sheet.d);
    EXPECT_EQ(d.textMid, (Vec3{3, 8, 0}));
    EXPECT_TRUE(d.userTextPos);
    EXPECT_TRUE(near(d.defpt.xy(), {5, 8 - 0.18}, 1e-12));
    EXPECT_TRUE(d.block); // drawn again

    // An unknown mode is ignored; the point still counts.
    r = sheet.tedit({{"at", "1,9"}, {"mode", "up"}});
    // The point may be an array of numbers, as above, or a typed string such as "1,9"; both end as
    // the same kind of `textMid`.
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(sheet.dim(sheet.d).textMid, (Vec3{1, 9, 0}));
    EXPECT_TRUE(sheet.dim(sheet.d).userTextPos);
}

TEST(DimTEdit, ModesJustifyTurnAndSendHome) {
    TEditSheet sheet;
    // The text is first placed by hand so that `userTextPos` is true; otherwise the check that
    // centring clears it would prove nothing.
    ASSERT_TRUE(sheet.tedit({{"at", {3, 8}}}).ok());
    // The row's name carries the mode, so the arguments hold only the handles.
    ASSERT_TRUE(sheet.s.execute("dimtedit.center", {{"handles", {sheet.d.hex()}}}).ok());
    // The justification is merged into the overrides. Writing a fresh object instead would lose
    // `textAbove`, and with it the offset between text and line.
    EXPECT_EQ(sheet.overrides(), json({{"textAbove", 1}, {"textJust", 0}}));
    EXPECT_FALSE(sheet.dim(sheet.d).userTextPos);

    struct Case {
        const char* row;
        json just; // the textJust override afterwards; null: none
    };
    // The order matters: `textJust` is 0 when the loop starts and then goes 1, 2, 0. Each row must
    // change the value left by the one before, so a row that did nothing would fail.
    const Case justified[] = {{"dimtedit.left", 1}, {"dimtedit.right", 2}, {"dimtedit.center", 0}};
    for (const Case& c : justified) {
        ASSERT_TRUE(sheet.s.execute(c.row, {{"handles", {sheet.d.hex()}}}).ok()) << c.row;
        EXPECT_EQ(sheet.overrides().at("textJust"), c.just) << c.row;
    }

    // Modes are matched ignoring case. The angle comes in degrees and is stored in radians: 30
    // becomes π/6.
    auto turned = sheet.tedit({{"mode", "ANGLE"}, {"angle", 30}});
    ASSERT_TRUE(turned.ok()) << error_text(turned);
    EXPECT_NEAR(sheet.dim(sheet.d).textRotation, kTEditPi / 6, 1e-15);
    // The new angle replaces the old one. Added to the 30° already there, -45 would give -15° and
    // not the -π/4 expected below.
    ASSERT_TRUE(
        sheet.s.execute("dimtedit.angle", {{"handles", {sheet.d.hex()}}, {"angle", -45}}).ok());
    EXPECT_NEAR(sheet.dim(sheet.d).textRotation, -kTEditPi / 4, 1e-15);

    // Home has three things to undo here: the `textJust` of the last centring, the -45° rotation
    // and the placed-by-hand flag. It removes the `textJust` key rather than setting it to 0, and
    // leaves `textAbove`, which it does not own.
    ASSERT_TRUE(sheet.s.execute("dimtedit.home", {{"handles", {sheet.d.hex()}}}).ok());
    EXPECT_EQ(sheet.overrides(), json({{"textAbove", 1}}));
    EXPECT_EQ(sheet.dim(sheet.d).textRotation, 0.0);
    EXPECT_FALSE(sheet.dim(sheet.d).userTextPos);

    // Home on a dimension without textJust, and a point with a mode: the
    // mode comes last.
    ASSERT_TRUE(sheet.tedit({{"at", {2, 7}}, {"mode", "left"}}).ok());
    // The point is kept in `textMid` although the flag below is false. That pair of results shows
    // the order: had the mode run first, the point would have set `userTextPos` again.
    EXPECT_EQ(sheet.dim(sheet.d).textMid, (Vec3{2, 7, 0}));
    EXPECT_FALSE(sheet.dim(sheet.d).userTextPos);
    EXPECT_EQ(sheet.overrides().at("textJust"), 1);
}

TEST(DimTEdit, ChangesOnlyDimensionsAndRefusesBadArguments) {
    TEditSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 1});
    // One dimension among the handles is enough for the command to succeed. The line and "FFFF",
    // which names no object, are skipped without an error and left out of the count.
    auto r = sheet.s.execute("dimtedit",
                             {{"handles", {line.hex(), sheet.d.hex(), "FFFF"}}, {"mode", "home"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"changed", 1}}));
    EXPECT_NE(sheet.kind<zendral_model::Line>(line), nullptr);

    // The rows report their errors under the name of the base command, so `dimtedit.home` and
    // `dimtedit.angle` share this prefix too. The error for a wrong type of `handles` comes
    // without it.
    const std::string p = "invalid parameters for `dimtedit`: ";
    struct Case {
        const char* row;
        json args;
        std::string error;
    };
    // Two refusals are covered: no dimension left after filtering, whether the list holds only a
    // line or is empty, and an angle that is not a number. A missing angle, the string "30" and
    // null all give the same message, so text is not converted to a number here.
    const Case cases[] = {
        {"dimtedit", {{"handles", {line.hex()}}, {"mode", "home"}}, p + "select dimensions"},
        {"dimtedit.home", {{"handles", json::array()}}, p + "select dimensions"},
        {"dimtedit",
         {{"handles", {sheet.d.hex()}}, {"mode", "angle"}},
         p + "`angle` (degrees) is required"},
        {"dimtedit",
         {{"handles", {sheet.d.hex()}}, {"mode", "Angle"}, {"angle", "30"}},
         p + "`angle` (degrees) is required"},
        {"dimtedit.angle",
         {{"handles", {sheet.d.hex()}}, {"angle", nullptr}},
         p + "`angle` (degrees) is required"},
        {"dimtedit.center",
         {{"handles", 7.5}},
         "`handles` must be an array of object handles, got 7.5"},
    };
    // The row and its arguments are added to the failure message because several cases share a row
    // or an error text.
    for (const Case& c : cases)
        EXPECT_EQ(error_text(sheet.s.execute(c.row, c.args)), c.error) << c.row << c.args.dump();
    EXPECT_TRUE(sheet.dim(sheet.d).block); // drawn again
    // The refused angle cases must not have written a rotation; the one run that succeeded was
    // Home, which leaves it at 0.
    EXPECT_EQ(sheet.dim(sheet.d).textRotation, 0.0);

    // The Align Text rows take the selection and read the mode they are for.
    sheet.s.set_selection({sheet.d});
    // With null arguments the handles come from the session's selection, and the mode still comes
    // from the row's name.
    ASSERT_TRUE(sheet.s.execute("dimtedit.right", nullptr).ok());
    EXPECT_EQ(sheet.overrides().at("textJust"), 2);
}

TEST(DimTEdit, DimensionWithoutItsStyleFollowsTheDefaultRule) {
    TEditSheet sheet;
    // The style name is changed directly in the entity to one that the lookup cannot find. The
    // dimension's own `textAbove` override stays, so the line is still expected 0.18 below the
    // text.
    ASSERT_TRUE(sheet.setup().modify_entity(
        sheet.d, [](zendral_model::Entity& e) { e.kind.get<Dimension>()->style = "Gone"; }));
    ASSERT_TRUE(sheet.tedit({{"at", {3, 8}}}).ok());
    EXPECT_TRUE(near(sheet.dim(sheet.d).defpt.xy(), {5, 8 - 0.18}, 1e-12));

    // A style that keeps the line where it is (DIMTMOVE 2), found ignoring case.
    zendral_model::DimStyle still;
    still.name = "Still";
    still.textMove = 2;
    sheet.setup().dim_styles.push_back(still);
    // The name differs from "Still" only in case. Were the lookup strict, the style would count as
    // missing and the line would follow the text as it did above.
    ASSERT_TRUE(sheet.setup().modify_entity(
        sheet.d, [](zendral_model::Entity& e) { e.kind.get<Dimension>()->style = "STILL"; }));
    ASSERT_TRUE(sheet.tedit({{"at", {1, 12}}}).ok());
    // The line is still at 7.82, where the first move left it. Had it followed the text it would
    // be at 12 - 0.18 = 11.82.
    EXPECT_TRUE(near(sheet.dim(sheet.d).defpt.xy(), {5, 8 - 0.18}, 1e-12));
    EXPECT_EQ(sheet.dim(sheet.d).textMid, (Vec3{1, 12, 0}));
}

// --- The typed command ---

TEST(DimTEditTyped, PickFirstDimensionStartsAtTheLocation) {
    TEditSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 1});
    // The selection holds exactly one dimension, so the command takes it and skips the prompt to
    // select one. The line beside it does not count.
    sheet.s.set_selection({line, sheet.d});
    sheet.type({"dimtedit"});
    EXPECT_EQ(sheet.h.prompt(), "DIMTEDIT Specify new location for dimension text or "
                                "[Left/Right/Center/Home/Angle]:");
    // Starting the command leaves the selection as it was, the line included.
    EXPECT_EQ(sheet.s.selection(), (std::vector<Handle>{line, sheet.d}));
    // One click both gives the point and ends the command.
    ASSERT_TRUE(sheet.h.click({4, 9}).ok());
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.dim(sheet.d).textMid, (Vec3{4, 9, 0}));
    EXPECT_TRUE(near(sheet.dim(sheet.d).defpt.xy(), {5, 9 - 0.18}, 1e-12));
}

TEST(DimTEditTyped, ChoosesTheFirstOfSeveralAndIgnoresOtherObjects) {
    TEditSheet sheet;
    const Handle other = sheet.linear({0, 0}, {4, 0}, {2, 2});
    const Handle line = sheet.line({0, 0}, {1, 1});
    // With two dimensions selected the choice is not clear, so the command asks instead of taking
    // one of them.
    sheet.s.set_selection({sheet.d, other});
    sheet.type({"dimtedit"});
    EXPECT_EQ(sheet.h.prompt(), "DIMTEDIT Select dimension:");
    // A pick without a dimension is reported and the same prompt comes again; the command goes on.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{line}}}).ok());
    EXPECT_TRUE(sheet.said("Object selected is not a dimension."));
    EXPECT_EQ(sheet.h.prompt(), "DIMTEDIT Select dimension:");
    // The first dimension in the order of the pick wins: the line is passed over, `other` is
    // taken, and `sheet.d` after it is left out.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{line, other, sheet.d}}}).ok());
    sheet.type({"left"});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    // `other` was made without the `textAbove` override of the fixture, so the justification is
    // its only entry.
    EXPECT_EQ(sheet.dim(other).overrides.get(), json({{"textJust", 1}}));
    EXPECT_EQ(sheet.dim(sheet.d).block, "*D3"); // not the one chosen
}

TEST(DimTEditTyped, EnterCancelsAndKeywordsSendModes) {
    TEditSheet sheet;
    sheet.s.set_selection({sheet.d});
    // The empty string is Enter at the location prompt. It cancels the command, and the marker
    // block below shows that the dimension was not changed.
    sheet.type({"dimtedit", ""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_EQ(sheet.dim(sheet.d).block, "*D3");

    // Keywords work by their first letter or as the whole word, in either case. The expected
    // values are those of the JSON modes: left 1, right 2, centre 0.
    const struct {
        const char* typed;
        json just;
    } cases[] = {{"l", 1}, {"Right", 2}, {"c", 0}};
    for (const auto& c : cases) {
        // The selection is set again in each round so that every run starts at the location
        // prompt, whatever the run before left selected.
        sheet.s.set_selection({sheet.d});
        sheet.type({"dimtedit", c.typed});
        EXPECT_EQ(sheet.h.prompt(), "Command:") << c.typed;
        EXPECT_EQ(sheet.overrides().at("textJust"), c.just) << c.typed;
    }
    sheet.s.set_selection({sheet.d});
    sheet.type({"dimtedit", "h"});
    // The last round left `textJust` at 0, so the key was there to remove. The test asks for its
    // absence because 0 would mean centred, not home.
    EXPECT_FALSE(sheet.overrides().contains("textJust"));
}

TEST(DimTEditTyped, AngleAsksForDegrees) {
    TEditSheet sheet;
    sheet.type({"dimtedit"});
    // Nothing was selected beforehand, so here the dimension is given at the first prompt and the
    // location prompt follows.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d}}}).ok());
    sheet.type({"a"});
    EXPECT_EQ(sheet.h.prompt(), "DIMTEDIT Specify angle for dimension text:");
    EXPECT_EQ(sheet.dim(sheet.d).block, "*D3"); // nothing sent yet
    // Text that is not a number is reported and asked for again, without leaving the angle step or
    // sending anything.
    sheet.type({"north"});
    EXPECT_TRUE(sheet.said("Requires a valid angle."));
    EXPECT_EQ(sheet.h.prompt(), "DIMTEDIT Specify angle for dimension text:");
    sheet.type({"90"});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_NEAR(sheet.dim(sheet.d).textRotation, kTEditPi / 2, 1e-12);

    // The Align Text row's machine goes from the pick straight to the angle.
    sheet.type({"dimtedit.angle"});
    EXPECT_EQ(sheet.h.prompt(), "DIMTEDIT.ANGLE Select dimension:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d}}}).ok());
    EXPECT_EQ(sheet.h.prompt(), "DIMTEDIT.ANGLE Specify angle for dimension text:");
    sheet.type({"45"});
    // The second angle replaces the first: 45° gives π/4, not the sum with the earlier 90°.
    EXPECT_NEAR(sheet.dim(sheet.d).textRotation, kTEditPi / 4, 1e-12);
}

TEST(DimTEditTyped, PreviewFollowsTheCursorWithTheScale) {
    struct Case {
        const char* what;
        std::optional<double> dimscale; // none: no DIMSCALE at all
        double drop;                    // text to line
    };
    // The dimension's own scale is 0, so DIMSCALE decides the offset.
    const Case cases[] = {{"absent", std::nullopt, 0.18}, {"two", 2.0, 0.36}};
    for (const Case& c : cases) {
        TEditSheet sheet;
        // A scale of 0 on the dimension hands the choice to the header. The expected drop is then
        // 0.18 × DIMSCALE: 0.36 for 2, and 0.18 when the variable is absent and counts as 1.
        ASSERT_TRUE(sheet.setup().modify_entity(sheet.d, [](zendral_model::Entity& e) {
            e.kind.get<Dimension>()->overrides.get()["scale"] = 0;
        }));
        // The variable is removed first in both cases, so the absent case does not depend on what
        // the sheet was set up with.
        sheet.setup().header.remove("DIMSCALE");
        if (c.dimscale) sheet.set("DIMSCALE", HVal::Real{*c.dimscale});
        EXPECT_TRUE(sheet.s.preview({1, 1}).empty()) << c.what; // nothing running
        sheet.s.set_selection({sheet.d});
        sheet.type({"dimtedit"});
        // The preview is one changed copy of the dimension. For the cursor at (6, 11) its line
        // lies at y = 10.82 in the first case and 10.64 in the second, with the same rule as the
        // final command.
        const auto shown = sheet.s.preview({6, 11});
        ASSERT_EQ(shown.size(), 1u) << c.what;
        const auto* d = shown[0].kind.get<Dimension>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->textMid, (Vec3{6, 11, 0}));
        EXPECT_TRUE(d->userTextPos);
        EXPECT_TRUE(near(d->defpt.xy(), {5, 11 - c.drop}, 1e-12)) << c.what;
        // The copy carries no block, while the stored dimension still has "*D3" with the picture
        // of the old position.
        EXPECT_FALSE(d->block);
        // The stored dimension is untouched until the point is given.
        EXPECT_EQ(sheet.dim(sheet.d).defpt, (Vec3{5, 5, 0}));
        EXPECT_EQ(sheet.dim(sheet.d).block, "*D3");

        // At the angle step the cursor no longer places the text, so there is nothing to preview.
        sheet.type({"a"});
        EXPECT_TRUE(sheet.s.preview({6, 11}).empty()) << c.what;
        sheet.h.escape();
    }
}

TEST(DimTEditTyped, RunnerRefusalChangesNothing) {
    // A non-finite angle reaches the runner as null, which it refuses; the
    // machine hands the error back and the dimension stays as it was.
    TEditSheet sheet;
    // The machine's `run` is called directly, because typed text that is no valid angle is already
    // stopped at the prompt and would not get this far.
    auto step = an::TEditM::run(sheet.d, sheet.s, {{"mode", "angle"}, {"angle", nullptr}});
    ASSERT_FALSE(step.ok());
    EXPECT_EQ(step.error().text(),
              "invalid parameters for `dimtedit`: `angle` (degrees) is required");
    EXPECT_EQ(sheet.dim(sheet.d).block, "*D3");
}

} // namespace
} // namespace zendral_engine::dim_test
