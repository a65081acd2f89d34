// DIMINSPECT: shapes, labels and rates set and removed through the JSON
// runner, its errors, the typed command, and the mark as the renderer shows
// it.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit_cmds.hpp"
#include "dim_fixture.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {
namespace {

using nlohmann::json;
using zendral_model::Inspection;

// Changes a stored entity as set-up, outside any command.
template <class F>
void tweak_inspect(DimSheet& sheet, Handle h, F&& f) {
    // A failed edit is recorded without stopping, so the calling test runs on after it.
    EXPECT_TRUE(sheet.setup().modify_entity(h, std::forward<F>(f)).ok());
}

// Member initializers run in declaration order once the DimSheet base is built, so each sheet
// starts with the same two dimensions and one line. The line is there as an object the command
// cannot mark.
struct InspectSheet : DimSheet {
    Handle dim1 = linear({0, 0}, {100, 0}, {50, 5});
    Handle dim2 = aligned({0, 20}, {30, 20}, {15, 25});
    Handle line1 = line({0, -20}, {10, -20});
    EngineResult<JsonValue> run(json args) { return s.execute("diminspect", args); }
    std::optional<Inspection> mark(Handle h) const { return dim(h).marks.inspect; }
};

// A failed run gives -1, which no expected count equals, so the caller's check fails without
// reading a value that is not there.
std::int64_t inspect_changed(const EngineResult<JsonValue>& r) {
    return r.ok() ? r->get().at("changed").get<std::int64_t>() : -1;
}

// With no handle in the arguments the command works on the selection. The line is passed over
// without an error: three objects are selected and two are counted.
TEST(DimInspectRun, SetsTheMarkOnTheSelectedDimensions) {
    InspectSheet sheet;
    sheet.s.set_selection({sheet.dim1, sheet.line1, sheet.dim2});
    const auto r = sheet.run(json::object());
    EXPECT_EQ(inspect_changed(r), 2) << error_text(r);
    EXPECT_EQ(sheet.mark(sheet.dim1), (Inspection{0, "", "100%"}));
    EXPECT_EQ(sheet.mark(sheet.dim2), (Inspection{0, "", "100%"}));
}

TEST(DimInspectRun, ShapesLabelsAndRates) {
    const std::string long_label(300, 'x');
    std::string wide; // 300 two-byte characters
    // The string is 600 bytes long, and its case expects 512 of them, which is 256 characters: the
    // limit counts characters, so no two-byte character is split.
    for (int i = 0; i < 300; ++i) wide += "\xC3\xA9";
    struct Case {
        json args;
        Inspection expected;
    };
    // The first number of the expected mark is the shape: 0 round, 1 angular, 2 none. The mixed
    // spellings show that case does not matter in a shape's name.
    const Case cases[] = {
        {{{"shape", "ANGULAR"}, {"label", "A1"}, {"rate", "25%"}}, {1, "A1", "25%"}},
        {{{"shape", "None"}}, {2, "", "100%"}},
        // Values of the wrong type fall back to the defaults.
        {{{"shape", 5}, {"label", 7}, {"rate", 50}}, {0, "", "100%"}},
        {{{"label", long_label}}, {0, std::string(256, 'x'), "100%"}},
        {{{"rate", wide}}, {0, "", wide.substr(0, 512)}},
        // Only the JSON value true removes.
        {{{"remove", "true"}, {"rate", "5%"}}, {0, "", "5%"}},
    };
    for (const Case& c : cases) {
        // A fresh sheet for each case keeps a mark set by one case from passing for the result of
        // the next.
        InspectSheet sheet;
        json args = c.args;
        args["handle"] = sheet.dim1.hex();
        const auto r = sheet.run(args);
        EXPECT_EQ(inspect_changed(r), 1) << args << ": " << error_text(r);
        EXPECT_EQ(sheet.mark(sheet.dim1), c.expected) << args;
    }
}

TEST(DimInspectRun, RemoveCountsOnlyMarkedDimensionsAndASecondRunReplaces) {
    InspectSheet sheet;
    const json both = json::array({sheet.dim1.hex(), sheet.dim2.hex()});
    auto r = sheet.run(json{{"handle", sheet.dim1.hex()}, {"label", "A"}});
    EXPECT_EQ(inspect_changed(r), 1);
    // Marking a marked dimension again still counts as one change, and the new label takes the
    // place of the old.
    r = sheet.run(json{{"handle", sheet.dim1.hex()}, {"label", "B"}});
    EXPECT_EQ(inspect_changed(r), 1);
    EXPECT_EQ(sheet.mark(sheet.dim1), (Inspection{0, "B", "100%"}));

    // This block name tells whether the removal below writes to dim2, which has no mark: it has to
    // come through as it is.
    tweak_inspect(sheet, sheet.dim2,
                  [](zendral_model::Entity& e) { e.kind.get<Dimension>()->block = "*D7"; });
    // Remove reads no other argument, not even a wrong shape.
    r = sheet.run(json{{"handles", both}, {"remove", true}, {"shape", "square"}});
    // Two handles go in, but only dim1 held a mark, so the count is 1.
    EXPECT_EQ(inspect_changed(r), 1) << error_text(r);
    EXPECT_FALSE(sheet.mark(sheet.dim1));
    EXPECT_EQ(sheet.dim(sheet.dim2).block, "*D7");
}

TEST(DimInspectRun, ErrorsChangeNothing) {
    struct Case {
        json args;
        std::string error;
    };
    // The probe only supplies the line's handle for the table. Using it on the other sheets relies
    // on every InspectSheet giving line1 the same handle.
    InspectSheet probe;
    const Case cases[] = {
        {{{"shape", "square"}},
         "invalid parameters for `diminspect`: unknown shape `square` (round, angular, none)"},
        {{{"handle", probe.line1.hex()}}, "invalid parameters for `diminspect`: select dimensions"},
        {{{"handle", -1}}, "`handle`: -1 is not an object handle (a hex string such as \"1A2\")"},
    };
    for (const Case& c : cases) {
        InspectSheet sheet;
        // The first case names no handle and so needs this selection to get as far as its shape.
        // In the other two, a bad handle must fail rather than fall back to the selected
        // dimension.
        sheet.s.set_selection({sheet.dim1});
        // Taken after the selection is set, so only the command itself can make the comparison
        // fail.
        const auto before = sheet.s.docs[sheet.s.current].drawing;
        EXPECT_EQ(error_text(sheet.run(c.args)), c.error) << c.args;
        EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << c.args;
    }
}

// The renderer shows the label and rate beside the measured value and frames
// the text for the round and angular shapes.
TEST(DimInspectRun, TheRendererShowsTheMark) {
    InspectSheet sheet;
    const auto plain = zendral_render::dim::dimension_in(sheet.drawing(), sheet.dim(sheet.dim1));
    ASSERT_TRUE(
        sheet.run(json{{"handle", sheet.dim1.hex()}, {"label", "A1"}, {"rate", "25%"}}).ok());
    // The dimension is fetched again because the mark was set after the first layout. No shape was
    // given, so it is the round one, whose frame adds lines.
    const auto marked = zendral_render::dim::dimension_in(sheet.drawing(), sheet.dim(sheet.dim1));
    EXPECT_NE(marked.plain.find("A1"), std::string::npos) << marked.plain;
    EXPECT_NE(marked.plain.find("25%"), std::string::npos) << marked.plain;
    EXPECT_GT(marked.lines.size(), plain.lines.size());
}

// --- Typed ---

TEST(DimInspectTyped, EnterAtEveryPromptOnAPickFirstSelection) {
    InspectSheet sheet;
    sheet.s.set_selection({sheet.dim1});
    // Objects are already selected, so the first prompt is for the shape and not for objects.
    sheet.type({"diminspect"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMINSPECT Enter inspection shape or [Round/Angular/None/Remove] <Round>:");
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMINSPECT Enter label (press ENTER for none):");
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMINSPECT Enter inspection rate <100%>:");
    sheet.type({""});
    EXPECT_FALSE(sheet.s.running.has_value());
    EXPECT_EQ(sheet.mark(sheet.dim1), (Inspection{0, "", "100%"}));
    // The command uses up the selection it started with.
    EXPECT_TRUE(sheet.s.selection().empty());
}

TEST(DimInspectTyped, SelectedThenAnswered) {
    InspectSheet sheet;
    sheet.type({"diminspect"});
    EXPECT_EQ(sheet.h.prompt(), "DIMINSPECT Select objects:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.dim1, sheet.line1, sheet.dim2}}}).ok());
    // The empty entry ends the selecting; the rest answer shape, label and rate in turn, with "a"
    // enough for Angular.
    sheet.type({"", "a", "B-2", "50%"});
    EXPECT_EQ(sheet.mark(sheet.dim1), (Inspection{1, "B-2", "50%"}));
    EXPECT_EQ(sheet.mark(sheet.dim2), (Inspection{1, "B-2", "50%"}));

    // Remove at the first prompt ends at once.
    sheet.type({"diminspect"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.dim2}}}).ok());
    sheet.type({"", "remove"});
    EXPECT_FALSE(sheet.s.running.has_value());
    EXPECT_FALSE(sheet.mark(sheet.dim2));
    // Only dim2 was selected for the removal, so dim1 keeps the mark from the first run.
    EXPECT_TRUE(sheet.mark(sheet.dim1));
}

TEST(DimInspectTyped, NoDimensionsAmongTheObjects) {
    InspectSheet sheet;
    sheet.type({"diminspect"});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.line1}}}).ok());
    // The line is accepted while selecting; the message comes once Enter closes the selection and
    // no dimension is found in it.
    sheet.type({""});
    EXPECT_TRUE(sheet.said("No dimensions selected."));
    EXPECT_FALSE(sheet.s.running.has_value());

    // A pick-first selection without dimensions ends without a word.
    sheet.s.set_selection({sheet.line1});
    sheet.type({"diminspect"});
    EXPECT_FALSE(sheet.s.running.has_value());
    // The first run did print this message, so the check holds only while said() leaves out what
    // came before the second run.
    EXPECT_FALSE(sheet.said("No dimensions selected."));
}

} // namespace
} // namespace zendral_engine::dim_test
