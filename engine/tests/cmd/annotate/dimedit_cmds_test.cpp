// DIMEDIT and its oblique entry: the four modes of the JSON runner with their
// argument errors, and the typed command with its prompts and echoes.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit_cmds.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

using nlohmann::json;
// Arguments and typed answers are in degrees, stored rotations and slants in radians, so the
// expected values are written as fractions of this constant.
constexpr double kDimEditPi = std::numbers::pi;

// Changes a stored entity as set-up, outside any command.
template <class F>
void tweak_edit(DimSheet& sheet, Handle h, F&& f) {
    // The check reports a set-up that failed but does not stop the test. Its failure is shown at
    // this line, so look at the callers when it appears.
    EXPECT_TRUE(sheet.setup().modify_entity(h, std::forward<F>(f)).ok());
}

// Two linear dimensions, an aligned and a radius dimension, and a line, all
// with a geometry block so that a change shows as the block dropped.
struct EditSheet : DimSheet {
    Handle lin1, lin2, ali, rad, line1;
    // The four dimensions and the line are added in a fixed order, and the kinds are mixed on
    // purpose: linear and aligned dimensions can be slanted, the radius dimension cannot, and the
    // line is no dimension at all.
    EditSheet() {
        lin1 = with_block(dimension_of(DimKind{DimKind::Linear{0.0}}, {5, 5}, {0, 0}, {10, 0}));
        lin2 = with_block(dimension_of(DimKind{DimKind::Linear{0.0}}, {5, -5}, {0, -2}, {10, -2}));
        ali = with_block(dimension_of(DimKind{DimKind::Aligned{}}, {5, 8}, {0, 3}, {10, 3}));
        rad = with_block(dimension_of(DimKind{DimKind::Radius{}}, {30, 0}, {}, {}, {33, 0}));
        line1 = line({0, 20}, {10, 20});
    }
    // The dimension comes in by value so that the block name can be set before it is stored. The
    // same name goes to every dimension of the sheet, so equal names here do not mean that two
    // dimensions share a drawn block.
    Handle with_block(Dimension d) {
        d.block = "*D1";
        return add_dimension(std::move(d));
    }
    EngineResult<JsonValue> run(const json& args) { return s.execute("dimedit", args); }
    // Handles travel in the JSON arguments as hex text. Starting from an explicit array keeps an
    // empty list an empty array and not null.
    static json ids(std::initializer_list<Handle> hs) {
        json a = json::array();
        for (Handle h : hs) a.push_back(h.hex());
        return a;
    }
};

// A failed run gives -1, which no count can equal, so one comparison checks both the success and
// the number. The callers print the error text beside it.
std::int64_t dimedit_changed(const EngineResult<JsonValue>& r) {
    return r.ok() ? r->get().at("changed").get<std::int64_t>() : -1;
}

// Home clears the flag and the rotation but leaves the stored text midpoint alone. The second
// dimension has nothing to put back and is counted all the same, hence 2.
TEST(DimEditRun, HomePutsTheTextBackAndDropsOnlyTheJustification) {
    EditSheet sheet;
    const Handle h = sheet.lin1;
    tweak_edit(sheet, h, [](zendral_model::Entity& e) {
        auto* d = e.kind.get<Dimension>();
        d->userTextPos = true;
        d->textRotation = 1.0;
        d->textMid = {4, 9, 0};
        // Two overrides are set so that the test can tell the removal of `textJust` from the loss
        // of the whole set: `arrowSize` has to survive.
        d->overrides = zendral_base::JsonBox(json{{"textJust", 1}, {"arrowSize", 3.0}});
    });
    // No handles are passed to the run below, so the objects come from this selection.
    sheet.s.set_selection({sheet.lin1, sheet.lin2});
    // The mode is read in any case.
    const auto r = sheet.run(json{{"mode", "HOME"}});
    EXPECT_EQ(dimedit_changed(r), 2) << error_text(r);
    const Dimension& d = sheet.dim(h);
    EXPECT_FALSE(d.userTextPos);
    EXPECT_EQ(d.textRotation, 0.0);
    EXPECT_EQ(d.textMid, (zendral_geom::Vec3{4, 9, 0}));
    EXPECT_EQ(d.overrides.get(), (json{{"arrowSize", 3.0}}));
    EXPECT_TRUE(d.block); // drawn again
    EXPECT_TRUE(sheet.dim(sheet.lin2).block); // drawn again
}

TEST(DimEditRun, ModesTextsAndAngles) {
    struct Case {
        json args;
        std::string text; // expected text of lin1
        double rotation;  // expected textRotation of lin1
    };
    // Degrees are brought into one turn before they are stored: 450 becomes 90, or pi/2, -90
    // becomes 270, or 3 pi/2, and 360 becomes 0. For New, a text that is just `<>` between blanks
    // is stored empty, as are a missing text and a number, while the blanks around `abc` are kept.
    const Case cases[] = {
        {{{"mode", "new"}, {"text", "  <>  "}}, "", 0.25},
        {{{"mode", "new"}, {"text", "  abc  "}}, "  abc  ", 0.25},
        {{{"mode", "new"}}, "", 0.25},
        {{{"mode", "new"}, {"text", 12}}, "", 0.25},
        {{{"mode", "rotate"}, {"angle", 450}}, "old", 1.5707963267948966},
        {{{"mode", "rotate"}, {"angle", -90}}, "old", 3 * kDimEditPi / 2},
        {{{"mode", "rotate"}, {"angle", 360}}, "old", 0.0},
        {{{"mode", "Rotate"}, {"angle", 30.5}}, "old", 30.5 * 0.017453292519943295},
        // A mode that is not text counts as absent: Home.
        {{{"mode", 3}}, "old", 0.0},
    };
    for (const Case& c : cases) {
        EditSheet sheet;
        // The starting text and rotation differ from what the modes produce, so each row also
        // shows what its mode leaves alone: New keeps 0.25, Rotate and Home keep "old".
        tweak_edit(sheet, sheet.lin1, [](zendral_model::Entity& e) {
            auto* d = e.kind.get<Dimension>();
            d->text = "old";
            d->textRotation = 0.25;
        });
        json args = c.args;
        args["handle"] = sheet.lin1.hex();
        const auto r = sheet.run(args);
        // A failed run ends the test here, so the fields below are read only after a run that
        // changed the dimension.
        ASSERT_EQ(dimedit_changed(r), 1) << args << ": " << error_text(r);
        EXPECT_EQ(sheet.dim(sheet.lin1).text, c.text) << args;
        EXPECT_DOUBLE_EQ(sheet.dim(sheet.lin1).textRotation, c.rotation) << args;
        EXPECT_TRUE(sheet.dim(sheet.lin1).block) << args; // drawn again
    }
}

TEST(DimEditRun, ArgumentErrorsChangeNothing) {
    struct Case {
        json args; // the dimensions selected unless handles are given
        std::string error;
    };
    // A null angle counts as missing, while text or a boolean is a wrong type. The unknown mode is
    // echoed in lower case, so `Tilt` is reported as `tilt`. The handle FFFFF is well formed but
    // names no object, which ends in the same message as an empty choice.
    const Case cases[] = {
        {{{"mode", "rotate"}}, "invalid parameters for `dimedit`: `angle` (degrees) is required"},
        {{{"mode", "rotate"}, {"angle", nullptr}},
         "invalid parameters for `dimedit`: `angle` (degrees) is required"},
        // The angle is checked before the mode, whatever the mode.
        {{{"mode", "home"}, {"angle", "30"}},
         "invalid parameters for `dimedit`: `angle` must be a number (degrees)"},
        {{{"mode", "tilt"}, {"angle", true}},
         "invalid parameters for `dimedit`: `angle` must be a number (degrees)"},
        {{{"mode", "Tilt"}},
         "invalid parameters for `dimedit`: unknown mode `tilt` (home, new, "
         "rotate, oblique)"},
        {{{"handles", json::array({"FFFFF"})}},
         "invalid parameters for `dimedit`: select dimensions"},
        {{{"handles", 7}}, "`handles` must be an array of object handles, got 7"},
    };
    for (const Case& c : cases) {
        EditSheet sheet;
        // Two valid dimensions are selected so that the rows without handles fail for their mode
        // or angle and not for want of objects.
        sheet.s.set_selection({sheet.lin1, sheet.ali});
        const auto before = sheet.s.docs[sheet.s.current].drawing;
        const auto r = sheet.run(c.args);
        EXPECT_EQ(error_text(r), c.error) << c.args;
        EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << c.args;
    }
    // An object that exists but is no dimension gives the same message as a handle without an
    // object.
    EditSheet sheet;
    const auto r = sheet.run(json{{"handles", EditSheet::ids({sheet.line1})}});
    EXPECT_EQ(error_text(r), "invalid parameters for `dimedit`: select dimensions");
}

TEST(DimEditRun, ObliqueSlantsOnlyLinearAndAlignedDimensions) {
    EditSheet sheet;
    const json all = EditSheet::ids({sheet.lin1, sheet.ali, sheet.rad, sheet.line1});
    // Four handles go in and two are counted. The angle -30 is stored as 330 degrees, which is 2
    // pi - pi/6.
    auto r = sheet.run(json{{"handles", all}, {"mode", "oblique"}, {"angle", -30}});
    EXPECT_EQ(dimedit_changed(r), 2) << error_text(r);
    EXPECT_DOUBLE_EQ(*sheet.dim(sheet.lin1).marks.oblique, 2 * kDimEditPi - kDimEditPi / 6);
    EXPECT_DOUBLE_EQ(*sheet.dim(sheet.ali).marks.oblique, 2 * kDimEditPi - kDimEditPi / 6);
    EXPECT_TRUE(sheet.dim(sheet.lin1).block); // drawn again
    // The radius dimension is skipped: its marks are as they were. (The
    // sheet's dimensions all name one block "*D1" that the drawing lacks; the
    // first to be drawn takes that name, the others blocks of their own.)
    EXPECT_TRUE(sheet.dim(sheet.rad).marks.empty());
    EXPECT_TRUE(sheet.dim(sheet.rad).block);
    EXPECT_NE(sheet.dim(sheet.rad).block, sheet.dim(sheet.lin1).block);

    // No angle takes the slant away again, and still counts.
    r = sheet.run(json{{"handles", all}, {"mode", "oblique"}});
    EXPECT_EQ(dimedit_changed(r), 2) << error_text(r);
    EXPECT_FALSE(sheet.dim(sheet.lin1).marks.oblique);
    EXPECT_FALSE(sheet.dim(sheet.ali).marks.oblique);
}

TEST(DimEditRun, TheObliqueEntryAlwaysRunsTheObliqueMode) {
    EditSheet sheet;
    // The mode `home` in the arguments is overridden by the entry. If it were obeyed, no slant
    // would be stored and the check of pi/6 would fail.
    auto r = sheet.s.execute("dimedit.oblique",
                             json{{"mode", "home"}, {"angle", 30}, {"handle", sheet.lin1.hex()}});
    EXPECT_EQ(dimedit_changed(r), 1) << error_text(r);
    EXPECT_DOUBLE_EQ(*sheet.dim(sheet.lin1).marks.oblique, kDimEditPi / 6);
    // Without arguments it works on the selection, and without an angle it
    // removes the slant: never the Home mode of plain DIMEDIT.
    tweak_edit(sheet, sheet.lin1,
               [](zendral_model::Entity& e) { e.kind.get<Dimension>()->textRotation = 0.5; });
    sheet.s.set_selection({sheet.lin1});
    r = sheet.s.execute("dimedit.oblique", nullptr);
    EXPECT_EQ(dimedit_changed(r), 1) << error_text(r);
    EXPECT_FALSE(sheet.dim(sheet.lin1).marks.oblique);
    // The rotation set above is the marker: Home would have reset it to 0, so 0.5 shows that the
    // oblique mode ran.
    EXPECT_EQ(sheet.dim(sheet.lin1).textRotation, 0.5);
    // Its errors name `dimedit`.
    r = sheet.s.execute("dimedit.oblique", json{{"angle", "x"}});
    EXPECT_EQ(error_text(r),
              "invalid parameters for `dimedit`: `angle` must be a number (degrees)");
}

// --- Typed ---

TEST(DimEditTyped, RotateAsksTheAngleBeforeTheObjects) {
    EditSheet sheet;
    sheet.type({"dimedit"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMEDIT Enter type of dimension editing or [Home/New/Rotate/Oblique] <Home>:");
    sheet.type({"r"});
    EXPECT_EQ(sheet.h.prompt(), "DIMEDIT Specify angle for dimension text:");
    // A wrong angle is reported and the same question stays open, so the next answer is taken as
    // the angle again.
    sheet.type({"abc"});
    EXPECT_TRUE(sheet.said("Requires a valid angle."));
    sheet.type({"30"});
    EXPECT_EQ(sheet.h.prompt(), "DIMEDIT Select objects:");
    // Picked objects arrive as a selection input and not as text. The empty line after it closes
    // the selection and starts the run; the line object is passed over and the count is 1.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.lin1, sheet.line1}}}).ok());
    sheet.type({""});
    EXPECT_TRUE(sheet.said("1 dimension(s) changed."));
    // Typed degrees go out as degrees and come back as radians.
    EXPECT_DOUBLE_EQ(sheet.dim(sheet.lin1).textRotation, kDimEditPi / 6);
    EXPECT_TRUE(sheet.s.selection().empty());
    EXPECT_FALSE(sheet.s.running.has_value());
}

TEST(DimEditTyped, EnterAtTheTypePromptRunsHomeOnThePickFirstSelection) {
    EditSheet sheet;
    tweak_edit(sheet, sheet.lin2,
               [](zendral_model::Entity& e) { e.kind.get<Dimension>()->userTextPos = true; });
    sheet.s.set_selection({sheet.lin1, sheet.lin2});
    // With objects selected beforehand the object prompt is skipped, so the empty answer takes the
    // default Home and finishes the command at once.
    sheet.type({"dimedit", ""});
    EXPECT_TRUE(sheet.said("2 dimension(s) changed."));
    EXPECT_FALSE(sheet.dim(sheet.lin2).userTextPos);
    EXPECT_TRUE(sheet.s.selection().empty());
}

TEST(DimEditTyped, NewTextAndItsEmptyAnswer) {
    EditSheet sheet;
    tweak_edit(sheet, sheet.lin1,
               [](zendral_model::Entity& e) { e.kind.get<Dimension>()->text = "old"; });
    sheet.s.set_selection({sheet.lin1});
    sheet.type({"dimedit", "n"});
    EXPECT_EQ(sheet.h.prompt(), "DIMEDIT Enter new dimension text <<>>:");
    // The empty answer is a valid text here and not a cancel: it replaces "old" with the empty
    // text.
    sheet.type({""});
    EXPECT_EQ(sheet.dim(sheet.lin1).text, "");
    EXPECT_TRUE(sheet.said("1 dimension(s) changed."));

    sheet.s.set_selection({sheet.ali});
    // The typed text is stored character for character; `%%c` is not translated on the way in.
    sheet.type({"dimedit", "new", "%%c<>"});
    EXPECT_EQ(sheet.dim(sheet.ali).text, "%%c<>");
}

TEST(DimEditTyped, ObliqueEntryAsksOnlyForTheAngle) {
    EditSheet sheet;
    tweak_edit(sheet, sheet.lin1,
               [](zendral_model::Entity& e) { e.kind.get<Dimension>()->marks.oblique = 1.0; });
    sheet.s.set_selection({sheet.lin1, sheet.ali});
    sheet.type({"dimedit.oblique"});
    EXPECT_EQ(sheet.h.prompt(), "DIMEDIT.OBLIQUE Enter obliquing angle (press ENTER for none):");
    // An empty answer means no slant. The aligned dimension had none to lose, yet both are
    // counted.
    sheet.type({""});
    EXPECT_TRUE(sheet.said("2 dimension(s) changed."));
    EXPECT_FALSE(sheet.dim(sheet.lin1).marks.oblique);

    // The run above left nothing selected, so the objects are asked for now. Oblique asks for them
    // before the angle, the reverse of Rotate.
    sheet.type({"dimedit", "o"});
    EXPECT_EQ(sheet.h.prompt(), "DIMEDIT Select objects:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.ali}}}).ok());
    sheet.type({"", "15"});
    EXPECT_DOUBLE_EQ(*sheet.dim(sheet.ali).marks.oblique, kDimEditPi / 12);
}

TEST(DimEditTyped, WrongAnswersAndSelectionsWithoutDimensions) {
    EditSheet sheet;
    sheet.type({"dimedit", "sideways"});
    EXPECT_TRUE(sheet.said("Invalid option keyword."));
    EXPECT_EQ(sheet.h.prompt(),
              "DIMEDIT Enter type of dimension editing or [Home/New/Rotate/Oblique] <Home>:");
    sheet.type({"h"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.line1}}}).ok());
    // The drawing is taken after the pick, so the comparison covers just the step that finishes
    // the command.
    const auto before = sheet.s.docs[sheet.s.current].drawing;
    // Closing a selection without a dimension ends the command; it does not ask for objects again,
    // as a wrong keyword does for the mode.
    sheet.type({""});
    EXPECT_TRUE(sheet.said("No dimensions selected."));
    EXPECT_FALSE(sheet.s.running.has_value());
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before);

    // Enter while the text angle is asked cancels.
    sheet.type({"dimedit", "rotate", ""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_FALSE(sheet.s.running.has_value());
}

TEST(DimEditTyped, TheRunSendsTheMachinesAnswers) {
    // DimEditM::run on its own: degrees out, null for a missing slant.
    EditSheet sheet;
    cmd::annotate::DimEditM m;
    m.mode = cmd::annotate::DimEditM::Mode::Oblique;
    // The machine holds its angle in radians and the runner wants degrees, so pi/4 goes out as 45
    // and has to come back as pi/4.
    auto step = m.run(sheet.s, {sheet.lin1}, true, kDimEditPi / 4);
    ASSERT_TRUE(step.ok()) << step.error().text();
    EXPECT_EQ(*step, Step::Done);
    EXPECT_DOUBLE_EQ(*sheet.dim(sheet.lin1).marks.oblique, kDimEditPi / 4);
    // The mode is read when `run` is called, so changing the field is enough to use the same
    // machine for another mode.
    m.mode = cmd::annotate::DimEditM::Mode::Rotate;
    step = m.run(sheet.s, {sheet.lin1}, false, 0.0);
    ASSERT_TRUE(step.ok());
    EXPECT_EQ(sheet.dim(sheet.lin1).textRotation, 0.0);
    EXPECT_TRUE(sheet.said("1 dimension(s) changed."));
}

} // namespace
} // namespace zendral_engine::dim_test
