// GEOMCONSTRAINT and the gc* commands, with JSON arguments and typed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/constraints/geometric.hpp"
#include "constraint_fixture.hpp"

namespace geomconstraint_test {

using constraint_fixture::SolverSheet;
using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::ConstraintType;
using zendral_model::Handle;
using zendral_model::SubKind;

// The commands' results are compared as whole JSON values, so both spellings count: the handle
// goes out as hexadecimal text, the part as a name such as "whole", "end" or "v2".
json ref(Handle h, const char* sub) {
    return {{"handle", h.hex()}, {"sub", sub}};
}

// Signed area spanned by the two directions: zero when they run parallel or opposite. It is not
// normalised, so it grows with both lengths. For the lines (0,0)-(10,0) and (0,5)-(10,7) it is 10
// * 2 - 0 * 10 = 20. It is also zero for a line shrunk to a point, so zero alone does not prove
// that both lines kept their length.
double cross(const zendral_model::Line& a, const zendral_model::Line& b) {
    const Vec2 u = (a.b - a.a).xy();
    const Vec2 v = (b.b - b.a).xy();
    return u.x * v.y - u.y * v.x;
}

TEST(GeomConstraint, ParallelMovesTheSecondLineAndReturnsTheRecord) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0});
    const Handle b = sheet.line({0, 5}, {10, 7});
    // Read ahead of the command, because the solve writes new geometry and the check below needs
    // the end point as it was drawn.
    const auto before = sheet.line_of(a);
    const json out = sheet.ok("gcparallel", {{"h1", a.hex()}, {"h2", b.hex()}});
    // The whole record is compared, so an extra field, another id or swapped refs would fail. The
    // refs follow the order of "h1" and "h2".
    EXPECT_EQ(
        out, (json{{"id", 1}, {"type", "Parallel"}, {"refs", {ref(a, "whole"), ref(b, "whole")}}}));
    // The first object is held; the second gave way.
    EXPECT_NEAR(sheet.line_of(a).b.y, before.b.y, 1e-5);
    // The first line lies level, so parallel means that the second line's ends share one y; as
    // drawn they differ by 7 - 5 = 2.
    EXPECT_NEAR(sheet.line_of(b).b.y - sheet.line_of(b).a.y, 0, 1e-5);
    EXPECT_NEAR(cross(sheet.line_of(a), sheet.line_of(b)), 0, 1e-5);
    ASSERT_EQ(sheet.now().constraints.size(), 1u);
    EXPECT_EQ(sheet.now().constraints[0].kind.type, ConstraintType::parallel);

    // One undo step takes back the constraint and the move together.
    auto undone = sheet.s.undo();
    // This has to stop the test on failure, since the next line dereferences the result. The value
    // inside is itself optional and carries the label of the step taken back.
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Parallel"));
    EXPECT_TRUE(sheet.now().constraints.empty());
    // Compared without a tolerance: undo has to bring back the stored 7, where solving backwards
    // would merely come near it.
    EXPECT_EQ(sheet.line_of(b).b.y, 7);
}

TEST(GeomConstraint, HandleFormsAndPartsOfOneObject) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0.5});
    const Handle p = sheet.polyline({{0, 5}, {4, 6}, {8, 5}}, false);
    // A number is the handle's value, a text its hexadecimal digits.
    const json by_number = sheet.ok("geomconstraint", {{"type", "GCHORIZONTAL"}, {"h1", a.value}});
    // The type was given as a command name in capitals, "GCHORIZONTAL", and is taken like the
    // plain name. With no part named, the reference is to the whole line.
    EXPECT_EQ(by_number["refs"], json::array({ref(a, "whole")}));
    EXPECT_NEAR(sheet.line_of(a).b.y, sheet.line_of(a).a.y, 1e-9);
    // "p1" and "p2" without "h2": two parts of the first object.
    const json parts = sheet.ok("gchorizontal", {{"h1", p.hex()}, {"p1", "v0"}, {"p2", "v2"}});
    // Vertex names count from zero, so "v0" and "v2" are the two ends of this three-point
    // polyline. Both already lie at y = 5; a condition that holds beforehand is still recorded.
    EXPECT_EQ(parts["refs"], json::array({ref(p, "v0"), ref(p, "v2")}));
    // "42" is hexadecimal: no such object.
    EXPECT_EQ(sheet.error("gcfix", {{"h1", "42"}}),
              "invalid parameters for `geomconstraint`: no such object 42");
}

TEST(GeomConstraint, CoincidentWithoutPartsJoinsTheNearestEnds) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0});
    // The gap from the first line's end (10, 0) to this start (10.5, 1) is about 1.12. The next
    // closest pair of ends is more than 10 apart, so the choice is clear.
    const Handle b = sheet.line({10.5, 1}, {20, 5});
    const json out = sheet.ok("gccoincident", {{"h1", a.hex()}, {"h2", b.hex()}});
    EXPECT_EQ(out["refs"], json::array({ref(a, "end"), ref(b, "start")}));
    // The join is not made halfway: the first line's end stays at (10, 0) and the second line's
    // start moves there, by (-0.5, -1).
    EXPECT_NEAR(sheet.line_of(a).b.x, 10, 1e-5);
    EXPECT_NEAR(sheet.line_of(a).b.y, 0, 1e-5);
    EXPECT_NEAR(sheet.line_of(b).a.x, 10, 1e-5);
    EXPECT_NEAR(sheet.line_of(b).a.y, 0, 1e-5);
}

TEST(GeomConstraint, ArgumentErrorsChangeNothing) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0});
    const Handle c = sheet.circle({3, 3}, 1);
    // The address is kept, not a copy of the contents. A refusal must leave this very drawing in
    // the session, so putting an equal copy in its place would fail as well.
    const auto* before = sheet.s.docs[sheet.s.current].drawing.get();
    // Each row pins one refusal. Arguments in an array count as having no `type`; "fixed" is not
    // accepted for "fix"; "zz" and -3 cannot be handles and read as a missing `h1`, not as an
    // unknown object. Two objects are too few for symmetric, and a circle cannot take part in
    // parallel.
    const std::pair<json, const char*> cases[] = {
        {json{{"h1", a.hex()}}, "invalid parameters for `geomconstraint`: `type` is required"},
        {json::array({"fix", a.hex()}),
         "invalid parameters for `geomconstraint`: `type` is required"},
        {json{{"type", "fixed"}, {"h1", a.hex()}},
         "invalid parameters for `geomconstraint`: unknown constraint type `fixed`"},
        {json{{"type", "fix"}, {"h1", "zz"}},
         "invalid parameters for `geomconstraint`: `h1` is required"},
        {json{{"type", "fix"}, {"h1", -3}},
         "invalid parameters for `geomconstraint`: `h1` is required"},
        {json{{"type", "symmetric"}, {"h1", a.hex()}, {"h2", c.hex()}},
         "invalid parameters for `geomconstraint`: Symmetric needs 3 object(s)"},
        {json{{"type", "parallel"}, {"h1", a.hex()}, {"h2", c.hex()}},
         "invalid parameters for `geomconstraint`: Select a line or polyline segment"},
        {json{{"type", "fix"}, {"h1", a.hex()}, {"p1", "nowhere"}},
         "invalid parameters for `geomconstraint`: `p1`: unknown point `nowhere`"},
    };
    // The rows share one sheet, which works because a refusal leaves nothing behind for the next
    // row. The pointer check after the loop covers them together.
    for (const auto& [args, text] : cases) EXPECT_EQ(sheet.error("geomconstraint", args), text);
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing.get(), before);
}

TEST(GeomConstraint, ARedundantConstraintIsRefusedWithTheSolversSentence) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 1});
    sheet.ok("gchorizontal", {{"h1", a.hex()}});
    const auto* before = sheet.s.docs[sheet.s.current].drawing.get();
    // Counted after the first, successful command. The pointer check alone would not show a step
    // that was pushed for the refused one.
    const std::size_t steps = sheet.s.docs[sheet.s.current].undo.size();
    // The line is already level, so repeating the constraint would move nothing. It is refused all
    // the same, and "#1" is the id of the constraint that already says it.
    EXPECT_EQ(sheet.error("gchorizontal", {{"h1", a.hex()}}),
              "constraint would over-constrain the geometry (redundant with #1)");
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing.get(), before);
    EXPECT_EQ(sheet.s.docs[sheet.s.current].undo.size(), steps);
}

TEST(GeomConstraint, HorizontalThenVerticalNeverTurnsALineIntoAPoint) {
    SolverSheet sheet;
    // Slanted, with length 10. Horizontal asks for equal y and vertical for equal x at both ends,
    // so the two together hold only at length zero.
    const Handle a = sheet.line({0, 0}, {6, 8});
    sheet.ok("geomconstraint", {{"type", "horizontal"}, {"h1", a.hex()}});
    const auto* before = sheet.s.docs[sheet.s.current].drawing.get();
    const std::size_t steps = sheet.s.docs[sheet.s.current].undo.size();
    EXPECT_EQ(sheet.error("geomconstraint", {{"type", "vertical"}, {"h1", a.hex()}}),
              "constraint would over-constrain the geometry (redundant with #1)");
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing.get(), before);
    EXPECT_EQ(sheet.s.docs[sheet.s.current].undo.size(), steps);
    // The pointer checked above is still the session's drawing, so this counts the horizontal
    // constraint and nothing from the refused vertical.
    EXPECT_EQ(before->constraints.size(), 1u);
}

TEST(GeomConstraint, AHugePolylineGivesAnErrorNotAHang) {
    SolverSheet sheet;
    std::vector<Vec2> points;
    // Lays out 200 rows of 1000 points; the integer division picks the row. For example, i = 1234
    // gives (234, 1).
    for (int i = 0; i < 200000; ++i) points.push_back({double(i % 1000), double(i / 1000)});
    const Handle p = sheet.polyline(std::move(points), true);
    // Squaring 1e300 overflows a double to infinity, so a search that compares squared distances
    // gets no finite value for this circle.
    const Handle c = sheet.circle({1e300, -1e300}, 1);
    const auto* before = sheet.s.docs[sheet.s.current].drawing.get();
    // Both a far-away object and a vertex past the cut are refused cleanly.
    EXPECT_NE(sheet.error("gccoincident", {{"h1", p.hex()}, {"h2", c.hex()}}), "");
    // The vertex exists, as the indices run to 199999, and yet it is refused. The wording is left
    // open; the test asks for some error text and an unchanged drawing.
    EXPECT_NE(sheet.error("gcfix", {{"h1", p.hex()}, {"p1", "v150000"}}), "");
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing.get(), before);
}

TEST(GeomConstraint, NoDrawing) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    // No object 100 can exist without a drawing. The refusal speaks of the missing drawing, so
    // availability is settled before the handle is looked up.
    auto r = s.execute("gcfix", {{"h1", "100"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "command `gcfix` is not available right now: no drawing open");
    // Called directly, the runner says so itself.
    auto direct =
        zendral_engine::cmd::constraints::run_gc(s, {{"h1", "100"}}, {ConstraintType::fix});
    // The direct call goes past the availability check in execute(), which is why its message
    // differs from the one above.
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.error().text(), "no active document");
}

// --- Typed ---

std::string prompt_of(SolverSheet& sheet) {
    // With no prompt pending this gives an empty text, so a comparison fails with a readable
    // message where a dereference would go wrong.
    auto p = sheet.s.current_prompt();
    return p ? p->display() : std::string();
}

TEST(GeomConstraintTyped, TypeChoiceByKeywordNameOrEnter) {
    SolverSheet sheet;
    ASSERT_TRUE(sheet.h.type("gcon"));
    EXPECT_EQ(prompt_of(sheet),
              "Enter constraint type or "
              "[Horizontal/Vertical/Perpendicular/PArallel/Tangent/SMooth/Coincident/CONcentric/"
              "COLlinear/Symmetric/Equal/Fix] <Horizontal>:");
    sheet.h.echoed();
    (void)sheet.h.type("bogus");
    EXPECT_EQ(sheet.h.echoed().back(), "Invalid option keyword.");
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The bad keyword keeps the command running and asks again.
    EXPECT_EQ(prompt_of(sheet).rfind("Enter constraint type", 0), 0u);
    ASSERT_TRUE(sheet.h.type("PA"));
    EXPECT_EQ(prompt_of(sheet), "Select first object:");
    // Ends the command while it waits for an object; otherwise the next typed name would be taken
    // as an answer to that prompt.
    sheet.h.escape();

    ASSERT_TRUE(sheet.h.type("geomconstraint"));
    ASSERT_TRUE(sheet.h.type("GCPARALLEL"));
    EXPECT_EQ(prompt_of(sheet), "Select first object:");
    sheet.h.escape();

    ASSERT_TRUE(sheet.h.type("geomconstraint"));
    // An empty answer takes the default shown in angle brackets, Horizontal. Its first prompt also
    // offers 2Points, which tells it apart from the Parallel prompt above.
    ASSERT_TRUE(sheet.h.enter());
    EXPECT_EQ(prompt_of(sheet), "Select an object or [2Points]:");
}

TEST(GeomConstraintTyped, ClicksResolveAndTheSelectionFollows) {
    SolverSheet sheet;
    const Handle a = sheet.line({0, 0}, {10, 0});
    const Handle b = sheet.line({0, 5}, {10, 7});
    const Handle c = sheet.circle({30, 0}, 2);
    ASSERT_TRUE(sheet.h.type("gcparallel"));
    // Nothing lies near this point. The miss is reported and the command goes on asking, so the
    // next click still counts as the first object.
    ASSERT_TRUE(sheet.h.click({50, 50}));
    EXPECT_EQ(sheet.h.echoed().back(), "*Invalid selection*");
    // The click is 0.1 above the line and still finds it. The pick is selected at once, before the
    // second object is asked for.
    ASSERT_TRUE(sheet.h.click({5, 0.1}));
    EXPECT_EQ(sheet.s.selection(), std::vector<Handle>{a});
    EXPECT_EQ(prompt_of(sheet), "Select second object:");
    // On the second line as drawn: at x = 5 its y is 5 + 2 * 5 / 10 = 6.
    ASSERT_TRUE(sheet.h.click({5, 6}));
    EXPECT_EQ(sheet.h.echoed().back(), "Parallel constraint #1 applied.");
    EXPECT_TRUE(sheet.s.selection().empty());
    EXPECT_NEAR(cross(sheet.line_of(a), sheet.line_of(b)), 0, 1e-5);
    EXPECT_EQ(sheet.h.prompt(), "Command:");

    // A circle is no line: the message ends the command, nothing is added.
    ASSERT_TRUE(sheet.h.type("gcparallel"));
    ASSERT_TRUE(sheet.h.click({5, 0}));
    // A point on the circle's rim, at centre 30 plus radius 2.
    ASSERT_TRUE(sheet.h.click({32, 0}));
    EXPECT_EQ(sheet.h.echoed().back(), "Select a line or polyline segment");
    EXPECT_EQ(sheet.now().constraints.size(), 1u);
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    (void)c;

    // Enter after the first pick ends and leaves that pick selected.
    ASSERT_TRUE(sheet.h.type("gcperpendicular"));
    ASSERT_TRUE(sheet.h.click({5, 0}));
    ASSERT_TRUE(sheet.h.enter());
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.s.selection(), std::vector<Handle>{a});
}

TEST(GeomConstraintTyped, VerticalOnASegmentOrThroughTwoPoints) {
    SolverSheet sheet;
    const Handle p = sheet.polyline({{0, 0}, {10, 0}, {11, 8}}, false);
    ASSERT_TRUE(sheet.h.type("gcvertical"));
    // Midway between (10, 0) and (11, 8), so the second segment is meant, which has index 1. This
    // one click completes the constraint.
    ASSERT_TRUE(sheet.h.click({10.5, 4}));
    ASSERT_EQ(sheet.now().constraints.size(), 1u);
    EXPECT_EQ(sheet.now().constraints[0].refs[0].sub, (zendral_model::Sub{SubKind::segment, 1}));

    const Handle a = sheet.line({20, 0}, {25, 0});
    const Handle b = sheet.line({21, 10}, {30, 10});
    ASSERT_TRUE(sheet.h.type("gcvertical"));
    ASSERT_TRUE(sheet.h.type("2P"));
    EXPECT_EQ(prompt_of(sheet), "Select first point:");
    // The click is 0.1 from the line's start and 4.9 from its end, so it resolves to the start
    // point and not to the whole line.
    ASSERT_TRUE(sheet.h.click({20.1, 0}));
    EXPECT_EQ(prompt_of(sheet), "Select second point:");
    ASSERT_TRUE(sheet.h.click({21.1, 10}));
    ASSERT_EQ(sheet.now().constraints.size(), 2u);
    const auto& refs = sheet.now().constraints[1].refs;
    EXPECT_EQ(refs[0], (zendral_model::GeomRef{a, {SubKind::start}}));
    EXPECT_EQ(refs[1], (zendral_model::GeomRef{b, {SubKind::start}}));
    // The second point gives way: the start of the second line moves from x = 21 to x = 20, in
    // line with the first pick.
    EXPECT_NEAR(sheet.line_of(b).a.x, 20, 1e-5);
    (void)p;
}

TEST(GeomConstraintTyped, SymmetricAsksForTheLineThird) {
    SolverSheet sheet;
    sheet.circle({-5, 0}, 1);
    sheet.circle({6, 0}, 1);
    sheet.line({0, -10}, {0, 10});
    ASSERT_TRUE(sheet.h.type("gcsymmetric"));
    EXPECT_EQ(prompt_of(sheet), "Select first object:");
    // On the rim of the left circle. The centres are 5 and 6 away from the line x = 0, so the pair
    // is not yet symmetric when the constraint is applied.
    ASSERT_TRUE(sheet.h.click({-4, 0}));
    EXPECT_EQ(prompt_of(sheet), "Select second object:");
    ASSERT_TRUE(sheet.h.click({5, 0}));
    EXPECT_EQ(prompt_of(sheet), "Select symmetry line:");
    ASSERT_TRUE(sheet.h.click({0, 5}));
    EXPECT_EQ(sheet.h.echoed().back(), "Symmetric constraint #1 applied.");
}

TEST(GeomConstraintTyped, CoincidentVerticesOfOnePolyline) {
    SolverSheet sheet;
    const Handle p = sheet.polyline({{0, 0}, {10, 0}, {10, 10}, {0.5, 0.2}}, false);
    ASSERT_TRUE(sheet.h.type("gccoincident"));
    EXPECT_EQ(prompt_of(sheet), "Select first point:");
    ASSERT_TRUE(sheet.h.click({0.1, 0}));
    // About 0.11 from vertex 3 and 0.65 from vertex 0. The two vertices lie close together, so the
    // click has to resolve to the nearer one.
    ASSERT_TRUE(sheet.h.click({0.6, 0.25}));
    ASSERT_EQ(sheet.now().constraints.size(), 1u);
    // Both references carry the same handle and differ only in the vertex index, in the order of
    // the clicks.
    EXPECT_EQ(sheet.now().constraints[0].refs,
              (std::vector<zendral_model::GeomRef>{{p, {SubKind::vertex, 0}},
                                                   {p, {SubKind::vertex, 3}}}));
}

} // namespace geomconstraint_test
